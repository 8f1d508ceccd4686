// The value kernels of the sparse vector set, in one place: the value-array
// allocation and release, copies, the sparse scaled addition, the sparse dot
// product, the largest magnitude, scaling and the compressed product. They
// belong to the matrix's math environment; until every matrix carries one,
// they run on the system environment and the real-vector kernels, which
// compute the same results (no fused multiply-adds, sums in stored order).
// Only the sparse vector-set sources include this header.
#ifndef ZOLMA_CPUB_SPMAT_KERNELS_H
#define ZOLMA_CPUB_SPMAT_KERNELS_H

#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include <cstring>

namespace spmat_kernels {

// count doubles, not zero-filled; none when memory is short or count is 0.
inline double *allocvalues(const spmatt *m, const char *file, int line, int64_t count)
{
  if (count <= 0) return nullptr;
  return static_cast<double *>(
      sysenv_alloc(m->sysenv, file, line, static_cast<size_t>(count), sizeof(double)));
}

inline void freevalues(const spmatt *m, const char *file, int line, double **values)
{
  if (*values) sysenv_free(m->sysenv, file, line, *values);
  *values = nullptr;
}

// y[k] = x[k] for k < n; the ranges may overlap only when y precedes x.
inline void copyvalues(int64_t n, const double *x, double *y)
{
  if (n > 0 && x != y) std::memmove(y, x, static_cast<size_t>(n) * sizeof(double));
}

inline void axpysparse(int32_t n, double alpha, const double *value, const int32_t *index,
                       double *y)
{
  rvec_axpysparse(n, alpha, value, index, y);
}

// Sum of value[k] * x[index[k]] for k < n, in index order; 0 for n <= 0.
inline double sparsedot(int32_t n, const double *value, const int32_t *index, const double *x)
{
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += value[k] * x[index[k]];
  return s;
}

inline double maxabs(int32_t n, const double *x) { return rvec_maxabs(n, x); }

inline void scale(int32_t n, double alpha, double *x) { rvec_scale(n, alpha, x); }

// y = beta y + alpha op(A) x over the ncol compressed vectors of A.
inline void matvec(int32_t trans, double alpha, int32_t ncol, int32_t nrow, const int64_t *begin,
                   const int64_t *end, const int32_t *index, const double *value, const double *x,
                   double beta, double *y)
{
  rvec_matvec(nullptr, trans, alpha, ncol, nrow, begin, end, index, value, x, beta, y);
}

}  // namespace spmat_kernels

#endif
