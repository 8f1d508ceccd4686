// The quadratic path: every convex quadratic form 1/2 x^T Q x of a task is
// written as a conic constraint on a linear image F x of the variables, with
// F^T F = Q up to small diagonal perturbations and dropped entries.
#ifndef ZOLMA_ZOLMA_ZOLMAQO_H
#define ZOLMA_ZOLMA_ZOLMAQO_H

#include <cstdint>

struct zlmtaskt;
struct cottont;
struct spcholt;

// The factor record. One record serves all the matrices of a task in turn;
// each factorization overwrites the previous factor. Row r of the factor is
// the linear form sum values[k] x[colidx[k]], k = rowptr[r] .. rowptr[r+1]-1,
// and its first stored entry is its pivot variable rowvar[r].
struct qofactort {
  zlmtaskt *task;
  cottont *pool;
  spcholt *chol;
  int32_t n;
  int64_t maxnnz;
  int32_t numrows;
  int32_t *rowvar;   // n
  int64_t *rowptr;   // n + 1
  int64_t capacity;  // room of colidx and values
  int32_t *colidx;
  double *values;    // from the math environment
  int32_t *map;      // n, zero between calls: variable -> position + 1
};

int32_t zolmaqo_makefactor(zlmtaskt *task, int32_t n, int64_t maxnnz, qofactort **factor);
void zolmaqo_freefactor(zlmtaskt *task, qofactort **factor);
// Factorizes the symmetric matrix given by nnz triplets of one triangle.
// ispsd is 1 when Q is positive semidefinite within psdtol; a matrix that is
// not is no error (response 0, ispsd 0, the factor content undefined).
// maxpert receives the largest diagonal perturbation used.
int32_t zolmaqo_factorq(qofactort *factor, double psdtol, double droptol, int32_t dim,
                        int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t *ispsd, double *maxpert);
void zolmaqo_getfactor(qofactort *factor, int32_t *numrows, int32_t **rowvar, int64_t **rowptr,
                       int32_t **colidx, double **values);
int32_t zolmaqo_reservefactor(zlmtaskt *task, qofactort *factor, int64_t count);
// Arranges the triplets by row under the map pos: triplet k goes to row
// min(pos[i], pos[j]) with column max(pos[i], pos[j]); rows keep the order of
// the triplets. ptr has npos + 1 entries.
void zolmaqo_buildupper(zlmtaskt *task, int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t npos, const int32_t *pos, int32_t *count,
                        int64_t *ptr, int32_t *col, double *v);
// Status of the sparse Cholesky object as a response code: 0 stays 0, 1
// becomes ZLM_RES_ERR_SPACE; anything else is an internal failure.
int32_t zolmaqo_cholresult(zlmtaskt *task, int32_t code);


#include <vector>

#include "optimize/optconic.h"

struct afcocot;

// The conic form of a task with quadratic terms: the task's rows and columns
// first, then per quadratic term p new rows y = F x (times a scale) and the
// new columns of its cone (u, t, y_1..y_p; t, y_1..y_p in the norm form).
struct qoconict {
  int32_t numcon = 0, numvar = 0;  // m', n'
  std::vector<double> c;
  double objconst = 0.0;  // sign * objscale * cfix
  double objscale = 1.0;
  int32_t normflag = 0;
  int64_t capacity = 0;  // entries the column store holds
  std::vector<int64_t> ptrb, ptre;
  std::vector<int32_t> sub;
  std::vector<double> val;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux;
  afcocot *cones = nullptr;
  // conemap[0] for the objective, conemap[i+1] for constraint i: cone + 1,
  // or 0 without a term; firstrow and rowcount per constraint with a term.
  std::vector<int32_t> conemap, firstrow, rowcount;
  int32_t objfirstrow = 0, objrowcount = 0;
  std::vector<int64_t> statoffset, dualoffset;
  // Empty, or per task column the factor w of a column placed in the
  // objective's cone: the conic column holds w x_j.
  std::vector<double> colscale;
  optsett sett{};  // the front end's settings with the quadratic tolerances
};

void zolmaqo_freeconic(qoconict *prob);
// Factorizes every quadratic term and writes the task as a conic problem.
// scaleobj allows the objective scaling, normform the norm form of an
// objective without a linear part. direct places the free variables of an
// objective that is a multiple of their squared norm in its cone, scaled
// (no rows y = F x for that term; see placesdirectly in zolmaqo_build.cpp):
// 1 when no other term touches them, 2 also when quadratic rows do.
int32_t zolmaqo_buildconic(zlmtaskt *task, int32_t workpieces, int32_t scaleobj, int32_t normform,
                           qoconict *prob, int32_t direct = 0);
// A new task in conic form (one affine conic constraint per quadratic term),
// with the source's integer solution carried over. On an error after the new
// task was made the handle stays set and the caller deletes it.
int32_t zolmaqo_makeconictask(zlmtaskt *task, zlmtaskt **newtask);

// The front end's answer over the conic problem's rows (m') and columns (n'):
// statuses, status keys, activities, values, duals and the per-cone status
// codes 0..10 of the interior-point optimizer.
struct qosolutiont {
  int32_t prosta = 0, solsta = 0;
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  std::vector<int32_t> conestatus;
  // 1 when the front end solved the conic dual: the task's variables are
  // then that run's dual values (see zolmaqo_mapsolution).
  int32_t solveddual = 0;
  // 1 when the run ended on its stall exit: the near factor as set then
  // widens the checks of an optimal answer (see zolmaqo_mapsolution).
  int32_t stalled = 0;
  // The settings and the iterations of the run that gave the answer.
  optsett sett{};
  int32_t iterations = 0;
  // The duals of the task's rows (lower, upper: 2 i, 2 i + 1) and columns
  // (2 m + 2 j, 2 m + 2 j + 1) as the run gave them, which every change of
  // the answer carries along: the clean-up prices a bound that its steps
  // cross at them.
  std::vector<double> rundual;
};

// Maps the conic answer into the task's interior solution: activities in
// task terms, status keys of the quadratic rows from their cones, duals
// scaled back by the norm-form factor and the objective scale, certificate
// variables recovered from the duals of the quadratic rows. An optimal
// answer whose primal violation or gap on the task misses the tolerances
// widened by the near-optimality factor is stored as unknown.
// The variables are moved towards the objective's epigraph duals
// (F x = -s_y) when that brings the answer closer to the optimum without a
// primal violation (for an answer of the conic dual also with the variables
// that the full move carries past a bound held in place), and an answer of
// the primal form then takes the duals recomputed from its variables (with Q x from the task's Q)
// when they shrink its dual violation on the quadratic problem. An answer
// with quadratic rows (of either form) takes Newton steps on the optimality
// conditions of the quadratic problem when they make it pass the final test;
// one without takes the same steps, on the rows and bounds that hold, only
// when it fails the final test after the other changes.
int32_t zolmaqo_mapsolution(zlmtaskt *task, const qoconict &prob, qosolutiont &sol);
// The task's objective value of the conic objective value v.
double zolmaqo_objective(const zlmtaskt *task, int32_t normflag, double objscale,
                         double objconst, double v);

#endif
