// Linear-algebra entry points of the snake-case interface: the library's
// dense kernels and its sparse Cholesky factorization and triangular solve,
// on the global environment, without a handle or a lock.
//
// Flag arguments are passed as 0 for 0 and 1 for any other value. A sparse
// lower-triangular matrix is given column by column with a count per
// column; the layer makes the library's column starts from the counts and,
// for the factorization, copies the factor into arrays that the caller's
// allocator (or malloc) provides. A factor that cannot be given memory is
// ZLM_RES_ERR_SPACE: with malloc both output pointers are null, with the
// caller's allocator they hold what it returned.
#include <cstdlib>

#include "core/zolmastable12.h"

namespace {

int32_t flag(int32_t value)
{
  return value != 0 ? 1 : 0;
}

ZLMtranspose_enum transpose(int32_t value)
{
  return flag(value) ? ZLM_TRANSPOSE_YES : ZLM_TRANSPOSE_NO;
}

ZLMuplo_enum uplo(int32_t value)
{
  return flag(value) ? ZLM_UPLO_UP : ZLM_UPLO_LO;
}

// The running sums of n counts (the start of each column) and their total.
zlm12_vector<int64_t> columnstarts(int32_t n, const int32_t *counts, int64_t *total)
{
  zlm12_vector<int64_t> starts(static_cast<size_t>(n));
  int64_t sum = 0;
  for (int32_t j = 0; j < n; ++j) {
    starts[j] = sum;
    sum += counts[j];
  }
  *total = sum;
  return starts;
}

// Memory for the factor through the caller's allocator or malloc.
void *obtain(zlm12_alloc_func alloc, void *handle, size_t bytes)
{
  return alloc ? alloc(handle, bytes) : std::malloc(bytes);
}

}  // namespace

ZLMint32t ZLM12_axpy(ZLMint32t n, ZLMrealt alpha, const ZLMrealt *x, ZLMrealt *y)
{
  return ZLM_axpy(nullptr, n, alpha, x, y);
}

ZLMint32t ZLM12_dot(ZLMint32t n, const ZLMrealt *x, const ZLMrealt *y, ZLMrealt *result)
{
  return ZLM_dot(nullptr, n, x, y, result);
}

ZLMint32t ZLM12_gemv(ZLMint32t transa, ZLMint32t m, ZLMint32t n, ZLMrealt alpha, const ZLMrealt *a,
                     const ZLMrealt *x, ZLMrealt beta, ZLMrealt *y)
{
  return ZLM_gemv(nullptr, transpose(transa), m, n, alpha, a, x, beta, y);
}

ZLMint32t ZLM12_gemm(ZLMint32t transa, ZLMint32t transb, ZLMint32t m, ZLMint32t n, ZLMint32t k,
                     ZLMrealt alpha, const ZLMrealt *a, const ZLMrealt *b, ZLMrealt beta,
                     ZLMrealt *c)
{
  return ZLM_gemm(nullptr, transpose(transa), transpose(transb), m, n, k, alpha, a, b, beta, c);
}

ZLMint32t ZLM12_syrk(ZLMint32t uploflag, ZLMint32t trans, ZLMint32t n, ZLMint32t k, ZLMrealt alpha,
                     const ZLMrealt *a, ZLMrealt beta, ZLMrealt *c)
{
  return ZLM_syrk(nullptr, uplo(uploflag), transpose(trans), n, k, alpha, a, beta, c);
}

ZLMint32t ZLM12_potrf(ZLMint32t uploflag, ZLMint32t n, ZLMrealt *a)
{
  return ZLM_potrf(nullptr, uplo(uploflag), n, a);
}

ZLMint32t ZLM12_syeig(ZLMint32t uploflag, ZLMint32t n, const ZLMrealt *a, ZLMrealt *w)
{
  return ZLM_syeig(nullptr, uplo(uploflag), n, a, w);
}

ZLMint32t ZLM12_syevd(ZLMint32t uploflag, ZLMint32t n, ZLMrealt *a, ZLMrealt *w)
{
  return ZLM_syevd(nullptr, uplo(uploflag), n, a, w);
}

ZLMint32t ZLM12_compute_sparse_cholesky(ZLMint32t numthreads, ZLMint32t ordermethod,
                                        ZLMrealt tolsingular, ZLMint32t n,
                                        const ZLMint32t *colcounts, const ZLMint32t *rowidx,
                                        const ZLMrealt *values, ZLMint32t *perm, ZLMrealt *diag,
                                        zlm12_alloc_func alloc, void *allochandle,
                                        ZLMint32t *lcolcounts, ZLMint32t **lrowidx,
                                        ZLMrealt **lvalues)
{
  if (!lrowidx || !lvalues) return ZLM_RES_ERR_NULL_POINTER;
  *lrowidx = nullptr;
  *lvalues = nullptr;
  if (n < 0) return ZLM_RES_ERR_ARG_IS_TOO_SMALL;
  if (n > 0 && (!colcounts || !perm || !diag || !lcolcounts)) return ZLM_RES_ERR_NULL_POINTER;
  zlm12_vector<int64_t> starts;
  try {
    int64_t total = 0;
    starts = columnstarts(n, colcounts, &total);
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  }
  int32_t *lperm = nullptr, *lnzc = nullptr, *lsubc = nullptr;
  double *ldiag = nullptr, *lvalc = nullptr;
  int64_t *lptrc = nullptr, length = 0;
  const int32_t r = ZLM_computesparsecholesky(nullptr, numthreads, ordermethod, tolsingular, n,
                                              colcounts, starts.data(), rowidx, values, &lperm,
                                              &ldiag, &lnzc, &lptrc, &length, &lsubc, &lvalc);
  if (r != ZLM_RES_OK) return r;
  std::copy(lperm, lperm + n, perm);
  std::copy(ldiag, ldiag + n, diag);
  std::copy(lnzc, lnzc + n, lcolcounts);
  int64_t total = 0;
  for (int32_t j = 0; j < n; ++j) total += lnzc[j];
  int32_t *subout = static_cast<int32_t *>(obtain(alloc, allochandle, 4 * total));
  double *valout = static_cast<double *>(obtain(alloc, allochandle, 8 * total));
  int32_t result = ZLM_RES_OK;
  if ((subout && valout) || total == 0) {
    int64_t pos = 0;
    for (int32_t j = 0; j < n; ++j) {
      std::copy(lsubc + lptrc[j], lsubc + lptrc[j] + lnzc[j], subout + pos);
      std::copy(lvalc + lptrc[j], lvalc + lptrc[j] + lnzc[j], valout + pos);
      pos += lnzc[j];
    }
  } else {
    result = ZLM_RES_ERR_SPACE;
    if (!alloc) {
      std::free(subout);
      std::free(valout);
      subout = nullptr;
      valout = nullptr;
    }
  }
  // Memory from the caller's allocator goes back to the caller, also the
  // one block obtained when the other could not be.
  *lrowidx = subout;
  *lvalues = valout;
  for (void *block :
       {static_cast<void *>(lperm), static_cast<void *>(ldiag), static_cast<void *>(lnzc),
        static_cast<void *>(lptrc), static_cast<void *>(lsubc), static_cast<void *>(lvalc)})
    ZLM_freeenv(nullptr, block);
  return result;
}

ZLMint32t ZLM12_sparse_triangular_solve_dense(ZLMint32t transposed, ZLMint32t n,
                                              const ZLMint32t *colcounts, const ZLMint32t *rowidx,
                                              const ZLMrealt *values, ZLMrealt *b)
{
  if (n < 0) return ZLM_RES_ERR_ARG_IS_TOO_SMALL;
  if (n > 0 && !colcounts) return ZLM_RES_ERR_NULL_POINTER;
  try {
    int64_t total = 0;
    const zlm12_vector<int64_t> starts = columnstarts(n, colcounts, &total);
    return ZLM_sparsetriangularsolvedense(nullptr, transpose(transposed), n, colcounts,
                                          n > 0 ? starts.data() : nullptr, total, rowidx, values,
                                          b);
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  }
}
