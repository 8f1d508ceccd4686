// Primal and dual values from the factored basis of the classic simplex.
// The constraints read A xx - xc = 0 (the logical of row k has the column
// -e_k); the heading lists the variable at each basis position (k < m the
// logical of row k, m + j structural j) and the LU factors the basis B of
// those columns. The refinements bring incrementally updated basic values
// and duals back in line with the equations; the reduced costs are
// sc = cs + y for the logicals and sx = c - A'y for the structurals.
#ifndef ZOLMA_SIMPLEX_SIMPLEXVALUES_H
#define ZOLMA_SIMPLEX_SIMPLEXVALUES_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// One refinement step of xB: scatters xB into xc and xx, forms r = xc - A xx
// and, when |r| reaches tol, solves B d = r and adds d to xB (scattered
// again). resnorm and corrnorm (optional) get |r| and |d| in the max norm.
// dwork holds at least 2m doubles; At (row-wise A) may be none.
void simplex_refine_xb(sysenvt *sys, const simplexparamt *par, int32_t slot, double tol,
                       simplexstatt *stat, int32_t m, int32_t n, const spmatt *a,
                       const spmatt *at, double *xc, double *xx, const int32_t *heading,
                       double *xb, lut *lu, double *resnorm, double *corrnorm, int64_t dsz,
                       double *dwork);
// One refinement step of y so that the basic variables' reduced costs equal
// the stored sc and sx: r = cost - stored reduced cost - column' y by
// position, then B' dy = r and y += dy when |r| reaches tol.
void simplex_refine_y(sysenvt *sys, const simplexparamt *par, int32_t slot, double tol,
                      simplexstatt *stat, int32_t m, int32_t n, const double *cs, const double *c,
                      const spmatt *a, double *y, const double *sc, const double *sx,
                      const int32_t *heading, lut *lu, double *resnorm, double *corrnorm,
                      int64_t dsz, double *dwork);
// All reduced costs from y: sc = cs + y, sx = c - A'y (through At when given).
void simplex_dual_slacks(sysenvt *sys, const simplexparamt *par, int32_t m, int32_t n,
                         const double *cs, const double *c, const spmatt *a, const spmatt *at,
                         const double *y, double *sc, double *sx);
// xB[i] = the value of the variable at basis position i.
void simplex_gather_xb(sysenvt *sys, int32_t m, const int32_t *heading, const double *xc,
                       const double *xx, double *xb);

#endif
