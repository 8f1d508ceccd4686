// The presolved LO object: one linear problem in the LO layer's standard
// form (minimize cᵀx + cfix subject to A x = b, blx ≤ x ≤ bux) is appended
// column by column, presolved once, and then read by the optimizers as the
// LO problem: the rows and columns that presolve kept, plus a slack column
// for every row that presolve turned into an inequality. Unless the setting
// PRESOLVEDLO_IPAR_DETECT_CHAINS is 0, parallel columns that can act as the
// consecutive pieces of one convex piecewise-linear column become a chain:
// scaled to one common column, ordered by increasing cost and placed first.
// Solutions of the LO problem are mapped back to the appended problem
// through postsolve.
//
// Calling order: presolvedlo_create, the put/append calls, presolvedlo_run,
// the accessors, presolvedlo_postsolve (or presolvedlo_getsolvedsol when
// the presolve solved the problem), presolvedlo_free.
//
// Result codes of run and postsolve: 0 success, 1 out of space, 2 stopped
// through the progress function, 3 time limit, 5/6/7 the presolve's check
// recommends dualizing, folding or both (the LO problem is built then too).
#ifndef ZOLMA_LO_PRESOLVEDLO_H
#define ZOLMA_LO_PRESOLVEDLO_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;
struct presolvedlo;
struct prslv_stats;

enum : int32_t {
  PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS = 0,
  PRESOLVEDLO_IPAR_LINDEP_USE = 3,
  PRESOLVEDLO_IPAR_DUALIZE = 4,
  PRESOLVEDLO_IPAR_FOLDING = 5,
  PRESOLVEDLO_IPAR_ELIMINATOR_MAX_FILL = 6,
  PRESOLVEDLO_IPAR_ELIMINATOR_MAX_NUM_TRIES = 7,
  PRESOLVEDLO_IPAR_DETECT_CHAINS = 8,
  PRESOLVEDLO_NUM_IPAR = 9,
};

enum : int32_t {
  PRESOLVEDLO_DPAR_TOL_X = 0,
  PRESOLVEDLO_DPAR_TOL_S = 1,
  PRESOLVEDLO_DPAR_TOL_PRIMAL_INFEAS_PERTURBATION = 2,
  PRESOLVEDLO_DPAR_TOL_DUAL_INFEAS_PERTURBATION = 3,
  PRESOLVEDLO_DPAR_TOL_ABS_LINDEP = 4,
  PRESOLVEDLO_DPAR_TOL_REL_LINDEP = 5,
  PRESOLVEDLO_NUM_DPAR = 6,
};

// Progress events: 0 start, 1 end, 2/3 eliminator begin/end, 4/5 linear
// dependency check begin/end, 6 anything else. A nonzero answer stops.
typedef int32_t (*presolvedlo_progressfunc)(void *data, int32_t event);

// A presolve response as a result code of the run: 0, 1 and 3 stay, 5 and
// 33 (stopped) give 2, the requests to dualize, to fold or both (37, 38,
// 39) give 5, 6 and 7; any other response fails an assertion.
int32_t presolvedlo_mapprslvres(sysenvt *sys, int32_t r);

// The progress function the run hands to the presolve (handle: the
// record): presolve events ',' '-' '.' '/' become events 2 to 5, any other
// 6. On '-' statistics slot 1 takes the constraints the eliminator freed
// and slot 8 is cleared; on '/' slots 4 and 7 take the primal and dual
// linear dependencies. Answers the record's progress function (0 without
// one); nonzero asks the presolve to stop.
int32_t presolvedlo_relayprogress(void *handle, int32_t code, prslv_stats *stats);

presolvedlo *presolvedlo_create(sysenvt *sys, bufenv *bufenv0, bufenv *bufenv1, mathenvt *mathenv,
                                int32_t maxnumcon, int32_t maxnumvar, int64_t maxnumanz);
void presolvedlo_free(presolvedlo **rec);

void presolvedlo_putipar(presolvedlo *rec, int32_t slot, int64_t value);
void presolvedlo_putdpar(presolvedlo *rec, int32_t slot, double value);
void presolvedlo_putprogress(presolvedlo *rec, presolvedlo_progressfunc fn, void *data);

int32_t presolvedlo_appendrhs(presolvedlo *rec, double b);
int32_t presolvedlo_appendcol(presolvedlo *rec, double c, int32_t nnz, const int32_t *sub,
                              const double *val, double lower, double upper);
int32_t presolvedlo_putcfix(presolvedlo *rec, double cfix);

int32_t presolvedlo_run(presolvedlo *rec);

int64_t presolvedlo_getstat(const presolvedlo *rec, int32_t slot);
int32_t presolvedlo_issolved(const presolvedlo *rec);
const prslv_stats *presolvedlo_getprslvstats(const presolvedlo *rec);

// The appended problem's sizes (valid at any time).
int32_t presolvedlo_getnumappendedcon(const presolvedlo *rec);
int32_t presolvedlo_getnumappendedvar(const presolvedlo *rec);

// The LO problem, valid after a run that returned 0 or 5 to 7. Its costs
// and bounds are read from the presolved arrays, which postsolve changes:
// they are not to be asked for after the first postsolve.
int32_t presolvedlo_getnumcon(const presolvedlo *rec);
int32_t presolvedlo_getnumvar(const presolvedlo *rec);
int64_t presolvedlo_getnumanz(const presolvedlo *rec);
double presolvedlo_getb(const presolvedlo *rec, int32_t i);
// The size of the terms folded into b_i: Σ |a_ij x_j| over the columns
// fixed and removed, plus the row's own bound where its slack went.
double presolvedlo_getbsize(const presolvedlo *rec, int32_t i);
double presolvedlo_getc(const presolvedlo *rec, int32_t j);
double presolvedlo_getcfix(const presolvedlo *rec);
double presolvedlo_getblx(const presolvedlo *rec, int32_t j);
double presolvedlo_getbux(const presolvedlo *rec, int32_t j);
// The pieces of the chain from LO column j on: L − k for the member at
// position k of a chain of L columns, 1 for a column in no chain.
int32_t presolvedlo_getnumpieces(const presolvedlo *rec, int32_t j);
// Column j's entries in LO row numbering; either output may be null.
// Answers the LO row count.
int32_t presolvedlo_getcol(const presolvedlo *rec, int32_t j, int32_t *count, int32_t *sub,
                           double *val);

// The presolve's own solution (basic or interior) in LO numbering: that of
// its reduced problem, which presolvedlo_postsolve completes.
int32_t presolvedlo_getsolvedsol(presolvedlo *rec, int32_t basic, int32_t *solsta, int32_t *rowsta,
                                 int32_t *colsta, double *x, double *y, double *slx, double *sux);
// Maps an LO solution to the appended problem (rows m, columns n).
int32_t presolvedlo_postsolve(presolvedlo *rec, int32_t basic, int32_t solsta,
                              const int32_t *rowsta, const int32_t *colsta, const double *x,
                              const double *y, const double *slx, const double *sux,
                              int32_t *solsta_out, int32_t *rowsta_out, int32_t *colsta_out,
                              double *xx, double *y_out, double *slx_out, double *sux_out);

#endif
