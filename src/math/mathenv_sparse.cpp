// Sparse matrix kernels: the sparse matrix-vector product (dot or scatter
// form), its parallel form over a reusable handle holding a row partition,
// the transposition of a sparse matrix and the selection of dense columns.
//
// A sparse m x n matrix is a set of sparse vectors, its rows (layout 8) or its
// columns (any other layout): vector i has len[i] entries from position
// start[i] of the shared arrays idx and val; vectors need not be packed.
// Failures: sparseblas_productplan and mathenv_pspmv return 1 when memory runs
// out; a null context in the parallel path and a transposed column selection
// are fatal assertions.
#include <algorithm>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

namespace {

// y := beta*y over n entries: 0 writes zeros without reading y, -1 flips
// signs, any other beta multiplies.
inline void scale_output(int32_t n, double beta, double *y) { mathenv_scal(n, beta, y, 1); }

inline double vector_dot(const mathenv_spblas *h, const double *val, const double *x, int32_t i)
{
  const int64_t s = h->start[i];
  const int32_t *idx = h->idx + s;
  const double *v = val + s;
  double sum = 0.0;
  for (int32_t k = 0; k < h->len[i]; ++k) sum += v[k] * x[idx[k]];
  return sum;
}

struct productargs {
  const mathenv_spblas *h;
  const double *val;
  const double *x;
  double alpha;
  double *y;        // the output (product with A)
  double *scratch;  // per-part blocks of n doubles (product with A^T)
};

// Rows of part p: y_r += alpha * (row r . x).
void part_product(int64_t p, void *user)
{
  const productargs *a = static_cast<const productargs *>(user);
  const mathenv_spblas *h = a->h;
  for (int32_t r = h->bounds[p]; r < h->bounds[p + 1]; ++r)
    a->y[r] = a->alpha * vector_dot(h, a->val, a->x, r) + a->y[r];
}

// Rows of part p scattered into the part's own block: block += alpha*x_r*row r.
void part_transposed(int64_t p, void *user)
{
  const productargs *a = static_cast<const productargs *>(user);
  const mathenv_spblas *h = a->h;
  double *block = a->scratch + p * h->n;
  for (int32_t r = h->bounds[p]; r < h->bounds[p + 1]; ++r)
    if (h->len[r] > 0)
      mathenv_axpyi(h->len[r], a->alpha * a->x[r], a->val + h->start[r], h->idx + h->start[r],
                    block);
}

}  // namespace

void mathenv_spmv(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                  double alpha, const int32_t *len, const int64_t *start, const int32_t *idx,
                  const double *val, const double *x, double beta, double *y)
{
  const bool rows = layout == MATHENV_ROWMAJOR;
  const bool transposed = trans == MATHENV_TRANS;
  const int32_t vectors = rows ? m : n;
  if (rows != transposed) {
    // Dot form: output entry i is stored vector i times x.
    for (int32_t i = 0; i < vectors; ++i) {
      const int32_t *ix = idx + start[i];
      const double *v = val + start[i];
      double s = 0.0;
      for (int32_t k = 0; k < len[i]; ++k) s += v[k] * x[ix[k]];
      y[i] = beta == 0.0 ? alpha * s : beta * y[i] + alpha * s;
    }
    return;
  }
  // Scatter form: stored vector i spreads x_i over the output.
  const int32_t outputs = rows ? n : m;
  if (outputs <= 0) return;
  scale_output(outputs, beta, y);
  for (int32_t i = 0; i < vectors; ++i)
    if (len[i] > 0) mathenv_axpyi(len[i], alpha * x[i], val + start[i], idx + start[i], y);
}

int32_t sparseblas_productplan(mathenvt *menv, cottont *cotton, int32_t parts, int32_t layout,
                               int32_t m, int32_t n, const int32_t *len, const int64_t *start,
                               const int32_t *idx, mathenv_spblas **handle)
{
  mathenv_spblas *h = SYSENV_ALLOC(menv->env, 1, mathenv_spblas);
  *handle = h;
  if (!h) return 1;
  *h = {cotton, parts, layout, m, n, len, start, idx, 0, nullptr};
  if (layout != MATHENV_ROWMAJOR) return 0;
  SYSENV_ASSERT(menv->env, parts >= 1);
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) total += len[i];
  int64_t target = std::max(total / parts, int64_t{8} * n);
  if (target <= 1000000) target = 1000000;
  const int64_t K = std::min<int64_t>(parts, std::max<int64_t>(1, total / target));
  h->bounds = SYSENV_ALLOC(menv->env, K + 1, int32_t);
  if (!h->bounds) return 1;
  int64_t p = 0, count = 0;
  h->bounds[0] = 0;
  for (int32_t i = 1; i < m && p < K - 1; ++i) {
    count += len[i - 1];
    if (count >= target) {
      h->bounds[++p] = i;
      count = 0;
    }
  }
  h->bounds[++p] = m;
  h->numparts = p;
  return 0;
}

int32_t mathenv_pspmv(mathenvt *menv, cottont *cotton, mathenv_spblas *h, int32_t trans,
                      double alpha, const double *val, const double *x, double beta, double *y)
{
  if (h->parts == 1 || h->layout != MATHENV_ROWMAJOR) {
    mathenv_spmv(menv, h->layout, trans, h->m, h->n, alpha, h->len, h->start, h->idx, val, x,
                 beta, y);
    return 0;
  }
  SYSENV_ASSERT(menv->env, cotton != nullptr);
  productargs args = {h, val, x, alpha, y, nullptr};
  const int32_t parallel = h->parts > 1;
  if (trans != MATHENV_TRANS) {
    scale_output(h->m, beta, y);
    return cotton_for64(cotton, parallel, 0, h->numparts, 1, part_product, &args) == COTTON_OK ? 0
                                                                                              : 1;
  }
  const int64_t size = h->numparts * h->n;
  double *scratch = static_cast<double *>(bufenv_alloc(
      __FILE__, __LINE__, menv->buffers, static_cast<size_t>(std::max<int64_t>(size, 1)) * 8));
  if (!scratch) return 1;
  mathenv_zero(size, scratch, 1);
  args.scratch = scratch;
  int32_t rc = cotton_for64(cotton, parallel, 0, h->numparts, 1, part_transposed, &args);
  if (rc == COTTON_OK) {
    scale_output(h->n, beta, y);
    for (int64_t p = 0; p < h->numparts; ++p) menv->k.axpy(h->n, 1.0, scratch + p * h->n, 1, y, 1);
  }
  bufenv_free(__FILE__, __LINE__, menv->buffers, reinterpret_cast<void **>(&scratch));
  return rc == COTTON_OK ? 0 : 1;
}

void mathenv_spblasfree(mathenvt *menv, mathenv_spblas **handle)
{
  if (!*handle) return;
  SYSENV_FREE(menv->env, (*handle)->bounds);
  SYSENV_FREE(menv->env, *handle);
  *handle = nullptr;
}

void mathenv_sptranspose(mathenvt *menv, int32_t targetcount, int32_t sourcecount,
                         const int32_t *len, const int64_t *start, const int32_t *idx,
                         const void *val, int32_t *counts, int64_t *tstart, int32_t *tidx,
                         void *tval)
{
  const uint64_t *v = static_cast<const uint64_t *>(val);
  uint64_t *tv = static_cast<uint64_t *>(tval);
  for (int32_t j = 0; j < targetcount; ++j) counts[j] = 0;
  for (int32_t i = 0; i < sourcecount; ++i)
    for (int64_t k = start[i]; k < start[i] + len[i]; ++k) ++counts[idx[k]];
  int64_t sum = 0;
  for (int32_t j = 0; j < targetcount; ++j) {
    tstart[j] = sum;
    sum += counts[j];
    counts[j] = 0;
  }
  for (int32_t i = 0; i < sourcecount; ++i)
    for (int64_t k = start[i]; k < start[i] + len[i]; ++k) {
      const int32_t j = idx[k];
      const int64_t p = tstart[j] + counts[j]++;
      tidx[p] = i;
      tv[p] = v[k];
    }
}

void mathenv_gthrcols(mathenvt *menv, int32_t m, int32_t mrow, int32_t rowmajor, int32_t n,
                      const int32_t *idx, int32_t trans, const double *A, int32_t lda, double *B,
                      int32_t ldb)
{
  SYSENV_ASSERT(menv->env, trans == MATHENV_NOTRANS);
  if (rowmajor) {
    for (int32_t r = 0; r < mrow; ++r)
      mathenv_gthr(n, A + static_cast<int64_t>(r) * lda, B + static_cast<int64_t>(r) * ldb, idx);
    return;
  }
  if (n <= 0 || m <= 0) return;
  for (int32_t i = 0; i < n; ++i)
    mathenv_copy(m, A + static_cast<int64_t>(idx[i]) * lda, 1, B + static_cast<int64_t>(i) * ldb,
                 1);
}
