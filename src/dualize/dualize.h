// The dual of a linear problem in the classic simplex's own form, for the
// classic simplex driver that solves a problem by running its simplex on the
// dual. For the primal
//   minimize cᵀx + cfix  subject to  xc = A x,  bl ≤ xc ≤ bu,  blx ≤ x ≤ bux
// (bounds by key; r the constants of the constraints) the dual has m + n rows
// and 3m + 2n columns y, slc, suc (per constraint) and slx, sux (per
// variable):
//   minimize  −Σ blc_i slc_i + Σ buc_i suc_i − Σ blx_j slx_j + Σ bux_j sux_j − cfix
//   subject to  Σ_i a_ij y_i + slx_j − sux_j = c_j           (row j < n)
//               −y_i + slc_i − suc_i = r_i                   (row n + i)
// with the multiplier columns of missing bounds fixed at 0. The standard
// method (0) substitutes the multipliers that a one-sided or equality bound
// makes redundant and numbers the kept rows and columns first; the plain
// method (1) hands out the full dual. The primal x_j is the negated
// multiplier of dual row j and xc_i that of dual row n + i.
//
// The dualizer keeps references to the caller's primal arrays: dualize_getdual
// reads the primal solution and basis from them for a starting point, and
// dualize_getprimal writes the primal solution and basis into them.
#ifndef ZOLMA_DUALIZE_DUALIZE_H
#define ZOLMA_DUALIZE_DUALIZE_H

#include <cstdint>

struct sysenvt;
struct mathenvt;
struct spmatt;
struct systimert;

// What the dualizer reads of the classic simplex's object and state record.
struct dualize_simplexlink {
  double *tol;            // the eight tolerances: primal t, dual 4 + t
  int32_t timing;         // charge the calls to the timer table
  int32_t *hotstartflag;  // raised by a start of hot-start code 4 (may be none)
  int32_t solution;       // the run on the dual left a solution to map back
  int32_t firstword;      // 0 lets a superbasic primal item raise the status word
  // Adds the time since start to a slot of a group of the timer table.
  void (*timer_add)(void *handle, int32_t group, int32_t slot, const systimert *start);
  void *timerhandle;
};

// The primal problem and its solution arrays (the caller's; referred to).
struct dualize_primal {
  int32_t m = 0, n = 0;
  spmatt *a = nullptr;    // the columns of A
  spmatt **at = nullptr;  // its row-wise copy, (re)filled by dualize_create
  const int32_t *bkc = nullptr;
  const double *blc = nullptr, *buc = nullptr;
  const double *r = nullptr;  // the constants of the constraints (none: 0)
  const int32_t *bkx = nullptr;
  const double *blx = nullptr, *bux = nullptr, *c = nullptr;
  double cfix = 0.0;
  int32_t *skc = nullptr, *skx = nullptr;
  double *xc = nullptr, *xx = nullptr, *y = nullptr, *slc = nullptr, *suc = nullptr;
  double *slx = nullptr, *sux = nullptr;
};

// The dual as dualize_getdual hands it out: the first numrow rows and numcol
// columns of every array are those in use. The simplex leaves its solution
// of the dual in the status, activity, multiplier, value and reduced-cost
// arrays for dualize_getprimal.
struct dualize_dual {
  int32_t numrow, numcol;
  spmatt *a, *at;  // columns of the dual matrix and its rows
  int32_t *rowbk, *rowsk;
  double *rowbl, *rowbu, *rowcost;
  int32_t *colbk, *colsk;
  double *colbl, *colbu, *colcost;
  double cfix;
  double *rowact, *rowmult, *rowpos, *rowneg, *rowspare, *rowscale;
  double *colval, *colpos, *colneg, *colscale;
};

struct dualizet;

// The size of the dual the method gives (0 standard, 1 plain): numrow and
// numcol, numnz = nnz(A) + numcol, numnzA = nnz(A); numfixedvar counts the
// fixed variables and singletons[i] the columns of A with one nonzero, in
// row i. Returns nnz(A). rowsize (the room of singletons) must be at least m.
int64_t dualize_size(sysenvt *sys, int32_t method, int32_t m, int32_t n, int32_t *numfixedvar,
                     const spmatt *a, const int32_t *bkc, const int32_t *bkx, int32_t *numrow,
                     int32_t *numcol, int64_t *numnz, int64_t *numnzA, int32_t rowsize,
                     int32_t *singletons);

// Forms the dual; 0, or 1 when memory is short (nothing is left allocated).
// An unknown method is fatal.
int32_t dualize_create(sysenvt *sys, mathenvt *mathenv, dualizet **dualizer,
                       dualize_simplexlink *sim, int32_t method, int32_t hotstart,
                       const dualize_primal &primal);
void dualize_free(dualizet **dualizer);
// The names the classic simplex driver calls the forming and the freeing of
// the dual by.
inline constexpr auto &dualize_formdual = dualize_create;
inline constexpr auto &dualize_freedual = dualize_free;

// The dual and, by the hot-start code, its starting point from the primal
// solution (0 none; 1 from a basis; 4, 5, 6 from a solution with statuses;
// 7, 8, 9 from a point without a basis). Maps the statuses to the dual's,
// exchanges the simplex's primal and dual tolerances and maps the hot-start
// code. Returns 0.
int32_t dualize_getdual(sysenvt *sys, dualizet *d, dualize_simplexlink *sim, int32_t t,
                        int32_t *prosta, int32_t *solsta, dualize_dual *out);

// The primal solution and basis from the simplex's solution of the dual;
// solsta is the dual's solution status on entry and the primal's on exit.
// Exchanges the tolerances back. Returns 0.
int32_t dualize_getprimal(sysenvt *sys, dualizet *d, dualize_simplexlink *sim, int32_t t,
                          int32_t *prosta, int32_t *solsta);

// 7 when the last dualize_getprimal left a superbasic primal item, else 0.
int32_t dualize_getstatusword(const dualizet *d);
// The current hot-start code (mapped to the dual's by dualize_getdual).
int32_t dualize_gethotstart(const dualizet *d);

// Permutations: work[perm[i]] = x[i] for i < n, then x = work.
void simplex_scatter32(int32_t n, const int32_t *perm, int32_t *x, int32_t *work);
void simplex_scatter64(int32_t n, const int32_t *perm, double *x, double *work);

#endif
