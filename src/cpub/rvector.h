// Level-1 kernels on double vectors: scaled additions over dense, packed
// sparse and index-listed vectors, copies and scatters, dot products and
// norms, fills and scalings, a two-sided step-length rule and the sparse
// matrix-vector product over compressed columns; and the carving of aligned
// slices out of a caller's work buffer.
//
// Conventions: counts are 32-bit unless declared 64-bit; a count of at most 0
// does nothing (reductions give 0). A packed sparse vector is val[0..n) at
// positions idx[0..n); an index list idx[0..n) selects elements of dense
// vectors. Where a value of a has its own path (0, 1 or -1, compared exactly,
// so -0.0 counts as 0), that case is exact and skips work; every other a, NaN
// included, takes the general path x*a + y with the product and the sum
// rounded separately. No kernel fuses a multiply with an add, so results are
// the same on every processor. Sums accumulate in one double from 0 in
// increasing index order (list order for index lists).
//
// Failure meaning: only the slice reservation fails, fatally.
#ifndef ZOLMA_CPUB_RVECTOR_H
#define ZOLMA_CPUB_RVECTOR_H

#include <cstdint>

struct sysenvt;

// Hands out in *slice the next slicesize doubles of buf[0..size), of which
// *use are already handed out: 16-byte aligned, or on the same 16-byte phase
// as ref when ref is given, at the cost of at most one pad double. file and
// line name the caller in the fatal message when the buffer is too small. No
// buffer and slicesize 0 gives none.
void rvector_reserveslice(const char *file, int line, sysenvt *sys, uint64_t *use, uint64_t size,
                          double *buf, const double *ref, uint64_t slicesize, double **slice);

// y[i] = x[i]*a + y[i].                                        own: 0, 1, -1
void rvec_axpy(int32_t n, double a, const double *x, double *y);
// y[idx[k]] = val[k]*a + y[idx[k]].                            own: 0, 1, -1
void rvec_axpysparse(int32_t n, double a, const double *val, const int32_t *idx, double *y);
// y[j] = x[j]*a + y[j] for j = idx[k].                         own: 0, 1, -1
void rvec_axpyindexed(int32_t n, double a, const double *x, const int32_t *idx, double *y);
// For j = idx[k]: y[j] = w[j]*a + y[j], then w[j] = 0 (a = 0 only clears w).
void rvec_axpyindexedclear(int32_t n, double a, double *w, const int32_t *idx, double *y);
// For j = idx[k]: y[j] = w[j]*a + y[j] (not for a = 0); w[j] = 0; mark[j] = 0;
// list[*count] = base + j; *count += 1.
void rvec_axpyindexedcollect(int32_t n, double a, double *w, const int32_t *idx, int32_t *mark,
                             double *y, int32_t *count, int32_t *list, int32_t base);
// y[i] = x[i]*a; a = 0 writes zeros whatever x holds.          own: 0, 1, -1
void rvec_scalecopy(int32_t n, double a, const double *x, double *y);
void rvec_copy(int32_t n, const double *x, double *y);
// y[j] = x[j]*a for j = idx[k].                                own: 1, -1
void rvec_scaleindexed(int32_t n, double a, const double *x, const int32_t *idx, double *y);
// y[i] = x[i] with its sign bit flipped (zeros and NaNs too).
void rvec_negate(int32_t n, const double *x, double *y);
// y[j] = x[j] for j = idx[k].
void rvec_copyindexed(int32_t n, const double *x, const int32_t *idx, double *y);
// y[idx[k]] = x[k].
void rvec_scatter(int32_t n, const double *x, const int32_t *idx, double *y);
// y[idx[k]] = x[k], skipping positions idx[k] >= limit.
void rvec_scatterlimited(int32_t n, double *y, const double *x, int32_t limit, const int32_t *idx);
void rvec_fill(int32_t n, double v, double *x);
// x[idx[k]] = v.
void rvec_fillindexed(int32_t n, double v, double *x, const int32_t *idx);
// x[i] = a*x[i]; a = 0 writes zeros whatever x holds.          own: 0, 1
void rvec_scale(int64_t n, double a, double *x);
void rvec_swap(int32_t i, int32_t j, double *x);
double rvec_dot(int64_t n, const double *x, const double *y);
// Sum of x[j]*y[j] for j = idx[k].
double rvec_dotindexed(int32_t n, const double *x, const double *y, const int32_t *idx);
double rvec_sumabs(int32_t n, const double *x);
double rvec_sumsquares(int64_t n, const double *x);
double rvec_maxabs(int32_t n, const double *x);
double rvec_maxabsindexed(int32_t n, const double *x, const int32_t *idx);

// Shortens the step lengths of two lanes (x, dx, alphax) and (s, ds, alphas)
// over the positions idx[k] (or 0..n-1 without idx) so that, for non-negative
// x and s, x + alphax*dx and s + alphas*ds stay non-negative: a running
// minimum of the ratios -x[j]/dx[j] over the positions that would turn
// negative, starting from the given length.
void rvec_steplengthpair(int32_t n, const double *x, const double *s, const int32_t *idx,
                         const double *dx, const double *ds, double *alphax, double *alphas);

// y = beta*y + alpha*op(A)*x for A with ncol compressed columns: column i
// holds the entries ptrb[i] <= k < ptre[i] of (sub, val). trans != 0: y has
// ncol elements, y[i] gets column i's dot product with x. trans = 0: y has
// nrow elements and A*x is accumulated column by column. beta = 0 ignores
// y's old contents (NaNs included); beta = 1 keeps them. The first argument
// is not used.
void rvec_matvec(const void *unused, int32_t trans, double alpha, int32_t ncol, int32_t nrow,
                 const int64_t *ptrb, const int64_t *ptre, const int32_t *sub, const double *val,
                 const double *x, double beta, double *y);

#endif
