// The task's store of sparse symmetric matrices behind the exported append
// and read functions. A matrix comes in as lower-triangle triplets; every
// index fault is reported (so one call may report several), the values are
// checked until the first fault (NaN or infinite: 3943, at or above
// ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE: 1482, at or above ..._LARGE: warning 960),
// a repeated position is refused (3944), and entries at or below
// ZLM_DPAR_DATA_SYM_MAT_TOL are dropped silently. A failed call leaves the
// store unchanged; matrices are never changed or removed one by one.
//
// Before a single entry is read the count itself is checked: a matrix of
// order d has d(d+1)/2 lower-triangle positions, so a larger count must
// repeat a position or leave the triangle and is refused as too large
// (1227, argument "nz"), as is a negative count as too small (1226). The
// index checks visit every entry, so an impossible count would otherwise
// send them through arrays that the caller never sized for it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sort.h"
#include "cpub/sossm.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

bool isfinitevalue(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// The number of lower-triangle positions of a matrix of order dim (0 for a
// non-positive order); at most about 2^61, so it fits in 64 bits.
int64_t maxentries(int32_t dim) { return dim > 0 ? int64_t{dim} * (int64_t{dim} + 1) / 2 : 0; }

// 1226 for a negative count, 1227 for one above the positions of the order.
int32_t checkcount(zlmtaskt *task, int32_t dim, int64_t nz)
{
  if (nz < 0) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, nz, "nz");
  if (nz > maxentries(dim))
    return resreport_err_arg_is_too_large(__FILE__, __LINE__, task, nz, "nz");
  return ZLM_RES_OK;
}

int32_t checkentries(zlmtaskt *task, int32_t dim, int64_t nz, const int32_t *subi,
                     const int32_t *subj, const double *valij)
{
  const double large = zolmatask_getdou(task, ZLM_DPAR_DATA_SYM_MAT_TOL_LARGE);
  const double huge = zolmatask_getdou(task, ZLM_DPAR_DATA_SYM_MAT_TOL_HUGE);
  const char *f = __FILE__;
  const int l = __LINE__;
  int32_t last = ZLM_RES_OK;
  for (int64_t t = 0; t < nz; ++t) {
    const int32_t i = subi[t], j = subj[t];
    int32_t r = ZLM_RES_OK;
    if (i < 0 || i >= dim)
      r = resreport_err_sym_mat_invalid_row_index(f, l, task, i, 0, dim);
    else if (j < 0 || j >= dim)
      r = resreport_err_sym_mat_invalid_col_index(f, l, task, j, 0, dim);
    else if (i < j)
      r = resreport_err_sym_mat_not_lower_tringular(f, l, task, i, j);
    else if (last == ZLM_RES_OK) {
      const double v = valij[t];
      if (!isfinitevalue(v))
        r = resreport_err_sym_mat_invalid_value(f, l, task, i, j);
      else if (std::fabs(v) >= huge)
        r = resreport_err_sym_mat_huge(f, l, task, v, i, j);
      else if (std::fabs(v) >= large)
        r = resreport_wrn_sym_mat_large(f, l, task, v, i, j);
    }
    if (r != ZLM_RES_OK) last = r;
  }
  return last;
}

// 3944 for the first repeated position in (column, row) order, naming the
// two earliest input positions of it.
int32_t checkduplicates(zlmtaskt *task, int32_t dim, int64_t nz, const int32_t *subi,
                        const int32_t *subj)
{
  bool increasing = true;
  for (int64_t t = 1; t < nz && increasing; ++t)
    increasing = int64_t{subj[t]} * dim + subi[t] > int64_t{subj[t - 1]} * dim + subi[t - 1];
  if (increasing) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  // The bucket sort's work grows with the order; a matrix of few entries
  // in a large order is sorted by comparison instead.
  const bool bybuckets = int64_t{dim} <= nz;
  const int64_t worksize = bybuckets ? 5 * nz + 2 * int64_t{dim} : 0;
  auto *rows = ZOLMABUF_ALLOC(task, nz, int32_t, &r);
  auto *cols = ZOLMABUF_ALLOC(task, nz, int32_t, &r);
  auto *pos = ZOLMABUF_ALLOC(task, nz, int64_t, &r);
  auto *work = bybuckets ? ZOLMABUF_ALLOC(task, worksize, int32_t, &r) : nullptr;
  if (r == ZLM_RES_OK) {
    for (int64_t t = 0; t < nz; ++t) pos[t] = t;
    if (bybuckets) {
      std::copy(subi, subi + nz, rows);
      std::copy(subj, subj + nz, cols);
      sort_intkeyspairs(task->sys, dim, dim, nz, cols, rows, pos, 0, worksize, work);
    } else {
      std::sort(pos, pos + nz, [&](int64_t a, int64_t b) {
        return subj[a] != subj[b]   ? subj[a] < subj[b]
               : subi[a] != subi[b] ? subi[a] < subi[b]
                                    : a < b;
      });
      for (int64_t t = 0; t < nz; ++t) {
        rows[t] = subi[pos[t]];
        cols[t] = subj[pos[t]];
      }
    }
    for (int64_t t = 0; t + 1 < nz; ++t) {
      if (rows[t] != rows[t + 1] || cols[t] != cols[t + 1]) continue;
      int64_t e = t + 1;
      while (e < nz && rows[e] == rows[t] && cols[e] == cols[t]) ++e;
      std::sort(pos + t, pos + e);
      r = resreport_err_sym_mat_duplicate(__FILE__, __LINE__, task, rows[t], cols[t], pos[t],
                                          pos[t + 1]);
      break;
    }
  }
  ZOLMABUF_FREE(task, work);
  ZOLMABUF_FREE(task, pos);
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, rows);
  return r;
}

int32_t append(zlmtaskt *task, int32_t dim, int64_t nz, const int32_t *subi, const int32_t *subj,
               const double *valij, int64_t *idx)
{
  int64_t index = 0;
  const int32_t r = sossm_append(task->symmat, dim, nz, subi, subj, valij, &index);
  if (r == SOSSM_SPACE) return ZLM_RES_ERR_SPACE;
  if (r != SOSSM_OK)
    return zolmasys_fatalstop(task, __FILE__, __LINE__, "Symmetric matrix store failed: %d", r);
  if (idx) *idx = index;
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_appendsparsesymmat(ZLMtask_t task, ZLMint32t dim, ZLMint64t nz,
                                   const ZLMint32t *subi, const ZLMint32t *subj,
                                   const ZLMrealt *valij, ZLMint64t *idx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const double tol = zolmatask_getdou(task, ZLM_DPAR_DATA_SYM_MAT_TOL);
  if (const int32_t r = checkcount(task, dim, nz)) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, nz, {{subi, "subi"}, {subj, "subj"}, {valij, "valij"}}))
    return r;
  if (const int32_t r = checkentries(task, dim, nz, subi, subj, valij)) return r;
  if (nz >= 2)
    if (const int32_t r = checkduplicates(task, dim, nz, subi, subj)) return r;
  int64_t kept = 0;
  for (int64_t t = 0; t < nz; ++t)
    if (std::fabs(valij[t]) > tol) ++kept;
  if (kept == nz) return append(task, dim, nz, subi, subj, valij, idx);

  int32_t r = ZLM_RES_OK;
  auto *rows = ZOLMABUF_ALLOC(task, kept, int32_t, &r);
  auto *cols = ZOLMABUF_ALLOC(task, kept, int32_t, &r);
  auto *vals = ZOLMABUF_ALLOC(task, kept, double, &r);
  if (r == ZLM_RES_OK) {
    int64_t out = 0;
    for (int64_t t = 0; t < nz; ++t) {
      if (!(std::fabs(valij[t]) > tol)) continue;
      rows[out] = subi[t];
      cols[out] = subj[t];
      vals[out] = valij[t];
      ++out;
    }
    r = append(task, dim, kept, rows, cols, vals, idx);
  }
  ZOLMABUF_FREE(task, vals);
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, rows);
  return r;
}

ZLMrescodee ZLM_appendsparsesymmatlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *dims,
                                       const ZLMint64t *nz, const ZLMint32t *subi,
                                       const ZLMint32t *subj, const ZLMrealt *valij, ZLMint64t *idx)
{
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{dims, "dims"}, {nz, "nz"}})) return r;
  // Every count, and their sum, is checked before any matrix is read: the
  // offsets of the later matrices are only meaningful when all the counts
  // before them are.
  int64_t total = 0;
  for (int32_t t = 0; t < num; ++t) {
    if (const int32_t r = checkcount(task, dims[t], nz[t])) return r;
    if (nz[t] > std::numeric_limits<int64_t>::max() - total)
      return resreport_err_arg_is_too_large(__FILE__, __LINE__, task, nz[t], "nz");
    total += nz[t];
  }
  int64_t offset = 0;
  for (int32_t t = 0; t < num; ++t) {
    if (const int32_t r = ZLM_appendsparsesymmat(task, dims[t], nz[t], subi + offset, subj + offset,
                                                 valij + offset, idx ? idx + t : nullptr))
      return r;
    offset += nz[t];
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumsymmat(ZLMtask_t task, ZLMint64t *num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num) *num = zolmadat_getnumsymmat(task);
  return ZLM_RES_OK;
}

namespace {

int32_t checkmatrix(zlmtaskt *task, int64_t idx)
{
  if (idx < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, idx, "idx");
  if (idx >= zolmadat_getnumsymmat(task))
    return resreport_err_index_is_too_large(__FILE__, __LINE__, task, idx, "idx");
  if (!sossm_hasstatus(task->symmat, idx, 'E'))
    return zolmasys_fatalstop(task, __FILE__, __LINE__, "Invalid status of symmetric matrix %lld",
                              static_cast<long long>(idx));
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getsymmatinfo(ZLMtask_t task, ZLMint64t idx, ZLMint32t *dim, ZLMint64t *nz,
                              ZLMint32t *type)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkmatrix(task, idx)) return r;
  if (type) *type = ZLM_SYMMAT_TYPE_SPARSE;
  if (nz) *nz = sossm_getnnz(task->symmat, idx);
  if (dim) *dim = sossm_getdim(task->symmat, idx);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getsparsesymmat(ZLMtask_t task, ZLMint64t idx, ZLMint64t maxlen, ZLMint32t *subi,
                                ZLMint32t *subj, ZLMrealt *valij)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkmatrix(task, idx)) return r;
  if (maxlen < sossm_getnnz(task->symmat, idx))
    return resreport_err_max_len_is_too_small(__FILE__, __LINE__, task, maxlen, "maxlen");
  sossm_get(task->symmat, idx, nullptr, subi, subj, valij);
  return ZLM_RES_OK;
}

// ---- Accessors -------------------------------------------------------------------------

sossm *zolmadat_getsymmatstore(const zlmtaskt *task) { return task->symmat; }

int64_t zolmadat_getnumsymmat(const zlmtaskt *task)
{
  return task->symmat ? sossm_getnum(task->symmat) : 0;
}

int32_t zolmadat_getsymmatdim(const zlmtaskt *task, int64_t k)
{
  return sossm_getdim(task->symmat, k);
}
