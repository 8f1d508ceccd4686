// The transformation of a task-form linear problem into the simplex engine's
// problem, and the simplex state a task keeps between optimizations.
//
// The engine's problem is in equality form: every constraint whose bound key
// is not FR becomes a row whose activity is carried by a slack column. Items
// 0 .. n-1 are the variables, n .. n+m-1 the slacks of the constraints.
// Row rowmap[i] of the engine is constraint i times rowscale[i]; column
// colmap[k] is item k divided by colscale[k]. Parallel columns that together
// form one convex piecewise-linear variable become consecutive engine columns
// numbered by piece (1, 2, ...).
#ifndef ZOLMA_ZOLMA_ZOLMASIMNG_TRANSFORM_H
#define ZOLMA_ZOLMA_ZOLMASIMNG_TRANSFORM_H

#include <cstdint>

struct simtask;
struct spmatt;
struct zlmtaskt;

// Created zero-filled by the caller, filled by zolmasimng_transform. Bit sets
// are bitvec words (cpub/bitvec.h).
struct simngtransformt {
  int32_t numcon;      // m
  int32_t numvar;      // n
  int32_t numrow;      // engine rows: constraints whose bound key is not FR
  int32_t numcol;      // engine columns
  int64_t numanz;      // nonzeros of the engine problem
  int32_t *fixedrows;  // over m: equality rows (FX, or RA with range <= tol), not hot-start basic
  int32_t *slackrows;  // over m: rows whose slack is an engine column
  int32_t *fixedcols;  // over n: fixed variables, without an engine column
  int32_t *rowmap;     // over m: engine row; free rows numbered from m-1 down (>= numrow)
  int32_t *colmap;     // over n+m: engine column; items without one from n+m-1 down (>= numcol)
  int32_t *piece;      // over n+m, by engine column: piece number (1, 2, ...), 0 ordinary
  int32_t *crash;      // over n+m, by engine column: crash candidates, at most one per row
  double *rowscale;    // over m: r_i (math-environment array)
  double *colscale;    // over n+m: d_k of the items (math-environment array)
};

// Fills rec (zero-filled by the caller) for the problem in minimization form;
// a column of a with unsorted row indices makes a sorted in place. hotcon and
// hotvar are bit sets of hot-start basic constraints and variables. Only
// exhausted memory fails (ZLM_RES_ERR_SPACE); rec then keeps what it holds so
// far and the caller frees it with zolmasimng_freetransform.
int32_t zolmasimng_transform(zlmtaskt *task, double tol, int32_t m, int32_t n,
                             const double *rowcost, const double *c, spmatt *a, const int32_t *bkc,
                             const double *blc, const double *buc, const int32_t *bkx,
                             const double *blx, const double *bux, const int32_t *hotcon,
                             const int32_t *hotvar, simngtransformt *rec);

// Frees the record behind *holder and nulls it; a null record does nothing.
void zolmasimng_freetransform(zlmtaskt *task, simngtransformt **holder);

// The simplex state a task keeps between optimizations (at most one, in the
// task's slot for it): the transformation record and the engine task of the
// last run that ended a solve path with success while ZLM_IPAR_SIM_CACHE was on.
struct simngstatet {
  simngtransformt *transform;
  simtask *engine;
};

// Moves *rec and *engine into a new cached state when ZLM_IPAR_SIM_CACHE is
// on (the previous one released) and nulls both pointers; with the cache off
// returns 0 and leaves both with the caller.
int32_t zolmasimng_keepstate(zlmtaskt *task, simngtransformt **rec, simtask **engine);

// Releases the task's cached state, if any (called when the task is emptied).
void zolmasimng_freestate(zlmtaskt *task);

#endif
