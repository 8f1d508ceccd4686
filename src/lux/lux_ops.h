// The kernel table of a lux object: the operations that do arithmetic on
// values, bound when the object is created. The double object uses the
// double kernels; the double-double object uses the kernels compiled for the
// fused multiply-add instruction when the processor has it, else kernels that
// go through the dispatching double-double functions.
#ifndef ZOLMA_LUX_LUX_OPS_H
#define ZOLMA_LUX_LUX_OPS_H

#include "lux/lux.h"

// Solve kinds of the simplex-engine solves sharing one kernel entry.
enum { LUX_LCOL = 0, LUX_LROW = 1, LUX_UCOL = 2, LUX_UROW = 3 };

template <class V>
struct luxops {
  int32_t (*getminpivot)(const luxt<V> *lu, V *out);
  int32_t (*getpivot)(const luxt<V> *lu, int32_t column, int32_t *row, V *pivot);
  int32_t (*factor)(luxt<V> *lu, int64_t *work);
  int32_t (*pivotsingletons)(luxt<V> *lu, int32_t count, const int32_t *columns, int64_t *work);
  int32_t (*buildfactors)(luxt<V> *lu, int64_t *work);
  int32_t (*densefactor)(int32_t m, int32_t n, V *a, int32_t lda, V *diag, V *invdiag,
                         int32_t *rowswap, int32_t *colswap, luxt<V> *lu, int64_t workdone,
                         int64_t *lastcall, int64_t *work, double tol);
  int32_t (*repairsingular)(luxt<V> *lu, const V *pivots, int32_t *count, int32_t *rows,
                            int32_t *columns, int64_t *work);
  int32_t (*replacecol)(luxt<V> *lu, int32_t k, int32_t t, const V *yval, const int32_t *yrow,
                        int32_t m, const V *sval, const int32_t *srow, uint64_t vsize,
                        void *vwork, bool packed, int64_t *work);
  int32_t (*estcond)(luxt<V> *lu, double *estimate, uint64_t vsize, void *vwork, uint64_t isize,
                     void *iwork, int64_t *work);
  int32_t (*solvedense)(luxt<V> *lu, int32_t flag, const V *b, V *x, uint64_t size, void *buffer,
                        int64_t *work);
  int32_t (*lsolve)(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                    const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                    void *iwork, uint64_t asize, void *acc, int64_t *work);
  int32_t (*usolve)(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                    const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx, uint64_t isize,
                    void *iwork, uint64_t asize, void *acc, int64_t *work);
  int32_t (*solvesparse)(luxt<V> *lu, int32_t flag, double tol, int32_t nb, const V *bval,
                         const int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx,
                         uint64_t dsize, void *dwork, uint64_t asize, void *acc, int64_t *work);
  int32_t (*simplexsolve)(luxt<V> *lu, int32_t kind, int32_t flag, double tol, int32_t *nb,
                          V *bval, int32_t *bidx, int32_t *nx, V *xval, int32_t *xidx,
                          uint64_t isize, void *iwork, uint64_t msize, void *marks,
                          int64_t *work);
  int32_t (*usolvepartial)(luxt<V> *lu, int32_t flag, double tol, const V *y, int32_t nwant,
                           const int32_t *want, int32_t *nx, V *xval, int32_t *xidx,
                           uint64_t size1, void *buf1, uint64_t size2, void *buf2,
                           int64_t *work);
};

extern const luxops<double> luxops_double;
extern const luxops<ddnum> luxops_ddcall;
extern const luxops<ddnum> luxops_ddfma;

#endif
