// The conic dual of a front end problem without semidefinite blocks, and
// the map of the dual's interior solution back to the problem's. Internal
// to the conic front end.
//
// Dual columns, in order: one per row (the row of A as its entries; an
// upper-bounded row negated), one more per ranged row (negated), bound
// columns per column (lower: +1, upper: -1, fixed: +1, free: none), and one
// free column per cone member with +1 in the member's row; dual row k is
// fixed at c_k. The dual's cone list has the dual domain of each entry.
#ifndef ZOLMA_OPTIMIZE_OPTCONIC_DUAL_H
#define ZOLMA_OPTIMIZE_OPTCONIC_DUAL_H

#include <cstdint>

struct sysenvt;
struct mathenvt;
struct afcocot;

// A front end problem's inputs (borrowed).
struct optconic_probview {
  int32_t m, n;
  const double *c;
  double cfix;
  const int64_t *aptrb, *aptre;
  const int32_t *asub;
  const double *aval;
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux;
  afcocot *cones;
};

// The caller's outputs (member duals and statuses at the caller's offsets).
struct optconic_solview {
  int32_t *prosta, *solsta;
  int32_t *skc, *skx, *conesta;
  const int64_t *conestaptr;
  double *xc, *xx, *y, *conedual;
  const int64_t *conedualptr;
  double *slc, *suc, *slx, *sux;
};

// The dual problem and its solution arrays, all owned.
struct optconic_dualt {
  sysenvt *env;
  int32_t m, n;  // m = primal columns, n = dual columns
  int64_t nnz;
  double *c;
  double cfix;
  int64_t *aptrb, *aptre;
  int32_t *asub;
  double *aval;
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
  afcocot *cones;
  // Dual column of each primal row, of the upper side of each ranged row
  // (-1 otherwise), of each primal column's lower, upper and fixed bound
  // (-1 when absent), and the first cone column.
  int32_t *rowcol, *rangecol, *lowcol, *upcol, *fixcol;
  int32_t conecol;
  int32_t prosta, solsta;
  int32_t *skc, *skx, *conesta;
  int64_t *conestaptr, *conedualptr;
  double *xc, *xx, *y, *conedual, *slc, *suc, *slx, *sux;
};

// 0, or 1 when memory ran out (the record is then partly filled and still
// freed with optconic_freedual).
int32_t optconic_builddual(sysenvt *env, mathenvt *mathenv, const optconic_probview *p,
                           optconic_dualt *d);
void optconic_mapdual(const optconic_probview *p, const optconic_dualt *d,
                      const optconic_solview *out);
void optconic_freedual(optconic_dualt *d);

#endif
