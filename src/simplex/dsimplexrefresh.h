// Refreshing the values of a dual simplex run from its basis: one correction
// of the basic values against A xx - xc = 0, recomputation of the duals and
// all reduced costs from the working costs (with cost shifts that zero the
// basic reduced costs and, once dual feasible, tiny wrong-signed ones), and
// the split of the reduced costs into the duals of the lower and upper
// bounds. Logicals have the column -e_i: d_i = c_i + y_i, d_j = c_j - a_j'y.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXREFRESH_H
#define ZOLMA_SIMPLEX_DSIMPLEXREFRESH_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// A sparse work vector of dimension m: values, index list, markers, count.
struct simplexspvect {
  double *value;
  int32_t *list;
  int32_t *marker;
  int32_t *count;
};

// One correction of xB: residual r = xc - A xx after writing xB into xc and
// xx; entries above 1e-18 are solved densely when more than 0.2 m, else by
// the two-stage sparse solve. Work: isz >= 3m ints, msz >= m marks (zero),
// dsz1 >= 2m and dsz2 >= 2m doubles; the work vector is empty on entry and
// on return.
void dsimplex_refine_xb(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                        int32_t n, const spmatt *a, double *xc, double *xx,
                        const int32_t *heading, double *xb, lut *lu, const simplexspvect *vec,
                        int64_t isz, int32_t *iwork, int64_t msz, int32_t *marks, int64_t dsz1,
                        double *dwork1, int64_t dsz2, double *dwork2);
// Recomputes y (with reset, from the unshifted costs), sc and sx, and with
// shift moves basic reduced costs (and, when dualfeas, wrong-signed ones
// below 100 tols) into the working costs. dwork holds 2m doubles.
void dsimplex_compute_duals(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                            int32_t dualfeas, int32_t m, int32_t n, const int32_t *heading,
                            lut *lu, const double *cc, const double *c, double *wcc, double *wc,
                            const spmatt *a, double *y, const int32_t *skc, const int32_t *skx,
                            double *sc, double *sx, int32_t reset, int32_t shift, int64_t dsz,
                            double *dwork);
// Splits the reduced costs slc and slx into lower parts (in place) and upper
// parts (suc, sux) by status, and writes xB into xc and xx.
void dsimplex_bound_duals(sysenvt *sys, int32_t solsta, int32_t m, int32_t n, const double *wc,
                          const spmatt *a, const int32_t *bkc, const int32_t *bkx, double *xc,
                          double *xx, const double *y, const int32_t *skc, const int32_t *skx,
                          double *slc, double *slx, double *suc, double *sux,
                          const int32_t *heading, const double *xb);

#endif
