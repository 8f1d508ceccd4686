// The exported functions that put and get the linear constraint matrix A:
// single elements, element lists, whole columns and rows by slice or list,
// counts, slices in the packed form, triplets, the room for nonzeros and
// the truncation tolerance.
//
// Value rule of every put, for A[i,j] = v: v not finite is
// ZLM_RES_ERR_INVALID_AIJ; |v| >= ZLM_DPAR_DATA_TOL_AIJ_HUGE is
// ZLM_RES_ERR_HUGE_AIJ; |v| >= ZLM_DPAR_DATA_TOL_AIJ_LARGE is the warning
// ZLM_RES_WRN_LARGE_AIJ and the element is kept. Each element is checked
// once per call. A change of A resets the statuses of the task's solutions,
// also when a call stops part-way.
#include "zolma/zolmaa.h"

#include <cmath>

#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

int32_t storeres(zlmtaskt *task, int status)
{
  return zolmasys_storeerrtores(__FILE__, __LINE__, task, status);
}

const char *conname(const zlmtaskt *task, int32_t i) { return zolmanam_getconname(task, i); }
const char *varname(const zlmtaskt *task, int32_t j) { return zolmanam_getvarname(task, j); }

// The value rule above for A[i,j] = v: 0 (a large value reported as a
// warning) or the code of the error reported.
int32_t checkaij(zlmtaskt *task, int32_t i, int32_t j, double v)
{
  const char *f = __FILE__;
  switch (zolmaframe_classify(task, v)) {
  case ZOLMAFRAME_VALUE_INVALID:
    return resreport_err_invalid_aij(f, __LINE__, task, conname(task, i), i, varname(task, j), j);
  case ZOLMAFRAME_VALUE_HUGE:
    return resreport_err_huge_aij(f, __LINE__, task, v, conname(task, i), i, varname(task, j), j);
  case ZOLMAFRAME_VALUE_LARGE:
    return resreport_wrn_large_aij(f, __LINE__, task, v, conname(task, i), i, varname(task, j), j);
  default: return ZLM_RES_OK;
  }
}

// Vectors (rows or columns) of a put: vector k is vecs[k] when a list is
// given, first + k otherwise, and holds the entries ptrb[k] .. ptre[k]-1.
struct vectorput {
  bool rowwise;
  int64_t count;
  const int32_t *vecs;
  int32_t first;
  const int64_t *ptrb;
  const int64_t *ptre;
  const int32_t *sub;
  const double *val;

  int32_t vec(int64_t k) const { return vecs ? vecs[k] : first + static_cast<int32_t>(k); }
};

// Scratch of the general path over the index dimension: a mark per index
// and the kept indices and values.
struct keepwork {
  int32_t *mark;
  int32_t *idx;
  double *val;
};

// Replaces one vector: the indices and values of its entries checked
// (values only when not checked before), repeats refused, small entries
// dropped with the zeros warning, the rest stored in input order.
int32_t putvector(zlmtaskt *task, const vectorput &in, int64_t k, bool checked, keepwork &w)
{
  const int32_t v = in.vec(k);
  const int64_t b = in.ptrb[k], e = in.ptre[k];
  const int32_t dim = in.rowwise ? task->numvar : task->numcon;
  const double tol = task->atruncatetol;
  auto at = [&](int32_t idx, int32_t *i, int32_t *j) {
    *i = in.rowwise ? v : idx;
    *j = in.rowwise ? idx : v;
  };
  for (int64_t p = b; p < e; ++p) {
    const int32_t idx = in.sub[p];
    if (idx < 0 || idx >= dim) {
      const char *name = in.rowwise ? "j" : "i";
      return idx < 0 ? resreport_err_index_is_too_small(__FILE__, __LINE__, task, idx, name)
                     : resreport_err_index_is_too_large(__FILE__, __LINE__, task, idx, name);
    }
    int32_t i = 0, j = 0;
    at(idx, &i, &j);
    if (!checked)
      if (const int32_t r = checkaij(task, i, j, in.val[p])) return r;
  }
  for (int64_t p = b; p < e; ++p) w.mark[in.sub[p]] = 0;
  int32_t kept = 0;
  int64_t dropped = 0;
  for (int64_t p = b; p < e; ++p) {
    const int32_t idx = in.sub[p];
    if (w.mark[idx]) {
      int32_t i = 0, j = 0;
      at(idx, &i, &j);
      return resreport_err_duplicate_aij(__FILE__, __LINE__, task, conname(task, i), i,
                                         varname(task, j), j);
    }
    w.mark[idx] = 1;
    if (std::fabs(in.val[p]) > tol) {
      w.idx[kept] = idx;
      w.val[kept] = in.val[p];
      ++kept;
    } else {
      ++dropped;
    }
  }
  if (dropped > 0) {
    const int32_t r = in.rowwise ? resreport_wrn_zeros_in_sparse_row(
                                       __FILE__, __LINE__, task, dropped, conname(task, v), v, "A")
                                 : resreport_wrn_zeros_in_sparse_col(
                                       __FILE__, __LINE__, task, dropped, varname(task, v), v, "A");
    if (r) return r;
  }
  return storeres(task, sprmat32_putvec(task->astore, in.rowwise ? 1 : 0, v, kept, w.idx, w.val));
}

// The index and value arrays must be given once any vector has entries.
int32_t checkentryarrays(zlmtaskt *task, const vectorput &in)
{
  for (int64_t k = 0; k < in.count; ++k)
    if (in.ptre[k] > in.ptrb[k])
      return zolmaframe_checkarrays(task, 1, {{in.sub, "asub"}, {in.val, "aval"}});
  return ZLM_RES_OK;
}

// The general path: vector by vector, the first failure stops (the vectors
// before it stay replaced); statuses are reset on every path.
int32_t putvectors(zlmtaskt *task, const vectorput &in, bool checked)
{
  if (const int32_t r = checkentryarrays(task, in)) return r;
  const int64_t dim = in.rowwise ? task->numvar : task->numcon;
  int32_t result = 0;
  keepwork w{};
  w.mark = ZOLMABUF_ALLOC(task, dim, int32_t, &result);
  w.idx = ZOLMABUF_ALLOC(task, dim, int32_t, &result);
  w.val = ZOLMABUF_ALLOC(task, dim, double, &result);
  if (result == 0) result = zolmaa_ensurestore(task);
  for (int64_t k = 0; k < in.count && result == 0; ++k) result = putvector(task, in, k, checked, w);
  zolmasol_resetstatus(task);
  ZOLMABUF_FREE(task, w.mark);
  ZOLMABUF_FREE(task, w.idx);
  ZOLMABUF_FREE(task, w.val);
  return result;
}

// Every row of the slice has strictly increasing column indices within
// [0, numvar).
bool rowsincanonicalorder(const zlmtaskt *task, const vectorput &in)
{
  for (int64_t k = 0; k < in.count; ++k) {
    const int64_t b = in.ptrb[k], e = in.ptre[k];
    if (e <= b) continue;
    if (in.sub[b] < 0 || in.sub[e - 1] >= task->numvar) return false;
    for (int64_t p = b + 1; p < e; ++p)
      if (in.sub[p] <= in.sub[p - 1]) return false;
  }
  return true;
}

// Rows first .. last-1 of checked arguments. Rows already in canonical
// order are value-checked row by row (an error stores nothing); when no
// value is at or below the tolerance they are stored one store call per
// row. Otherwise the general path runs, without checking values again.
int32_t putrowslice(zlmtaskt *task, const vectorput &in)
{
  if (const int32_t r = checkentryarrays(task, in)) return r;
  if (!rowsincanonicalorder(task, in)) return putvectors(task, in, false);
  bool small = false;
  for (int64_t k = 0; k < in.count; ++k) {
    const int32_t i = in.vec(k);
    for (int64_t p = in.ptrb[k]; p < in.ptre[k]; ++p) {
      if (const int32_t r = checkaij(task, i, in.sub[p], in.val[p])) return r;
      if (std::fabs(in.val[p]) <= task->atruncatetol) small = true;
    }
  }
  if (small) return putvectors(task, in, true);
  int32_t result = zolmaa_ensurestore(task);
  for (int64_t k = 0; k < in.count && result == 0; ++k) {
    const int64_t b = in.ptrb[k];
    const int32_t n = in.ptre[k] > b ? static_cast<int32_t>(in.ptre[k] - b) : 0;
    result = storeres(task, sprmat32_putvec(task->astore, 1, in.vec(k), n, in.sub + b, in.val + b));
  }
  zolmasol_resetstatus(task);
  return result;
}

// The slice forms with 32-bit positions widen them (after the slice check)
// and run as the 64-bit forms.
template <class P>
int32_t putslice(zlmtaskt *task, bool rowwise, int32_t first, int32_t last, const P *ptrb,
                 const P *ptre, const int32_t *asub, const double *aval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t count = rowwise ? task->numcon : task->numvar;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, count, false)) return r;
  if (first >= last) return ZLM_RES_OK;
  const int64_t n = static_cast<int64_t>(last) - first;
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{ptrb, "ptrb"}, {ptre, "ptre"}})) return r;
  int32_t result = 0;
  const int64_t *b = nullptr, *e = nullptr;
  int64_t *wb = nullptr, *we = nullptr;
  if constexpr (sizeof(P) == sizeof(int64_t)) {
    b = ptrb;
    e = ptre;
  } else {
    b = wb = zolmaframe_widen(task, n, ptrb, &result);
    e = we = zolmaframe_widen(task, n, ptre, &result);
  }
  if (result == 0) {
    const vectorput in{rowwise, n, nullptr, first, b, e, asub, aval};
    result = rowwise ? putrowslice(task, in) : putvectors(task, in, false);
  }
  ZOLMABUF_FREE(task, wb);
  ZOLMABUF_FREE(task, we);
  return result;
}

template <class P>
int32_t putlist(zlmtaskt *task, bool rowwise, int32_t num, const int32_t *sub, const P *ptrb,
                const P *ptre, const int32_t *asub, const double *aval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(
          task, num, {{sub, rowwise ? "asub" : "sub"}, {ptrb, "ptrb"}, {ptre, "ptre"}}))
    return r;
  const int32_t r = rowwise ? zolmadat_checkconidxlist(task, num, sub, "asub")
                            : zolmadat_checkvaridxlist(task, num, sub, "sub");
  if (r) return r;
  if (num <= 0) return ZLM_RES_OK;
  int32_t result = 0;
  const int64_t *b = nullptr, *e = nullptr;
  int64_t *wb = nullptr, *we = nullptr;
  if constexpr (sizeof(P) == sizeof(int64_t)) {
    b = ptrb;
    e = ptre;
  } else {
    b = wb = zolmaframe_widen(task, num, ptrb, &result);
    e = we = zolmaframe_widen(task, num, ptre, &result);
  }
  if (result == 0) result = putvectors(task, {rowwise, num, sub, 0, b, e, asub, aval}, false);
  ZOLMABUF_FREE(task, wb);
  ZOLMABUF_FREE(task, we);
  return result;
}

template <class N>
int32_t putaijlist(zlmtaskt *task, N num, const int32_t *subi, const int32_t *subj,
                   const double *valij)
{
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r =
          zolmaframe_checkarrays(task, num, {{subi, "subi"}, {subj, "subj"}, {valij, "valij"}}))
    return r;
  if (const int32_t r = zolmadat_checkconidxlist(task, num, subi, "subi")) return r;
  if (const int32_t r = zolmadat_checkvaridxlist(task, num, subj, "subj")) return r;
  for (N k = 0; k < num; ++k)
    if (const int32_t r = checkaij(task, subi[k], subj[k], valij[k])) return r;
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  zolmasol_resetstatus(task);
  return storeres(task, sprmat32_putlist(task->astore, task->atruncatetol, num, subi, subj, valij));
}

// Reads of one vector: its count or its entries; nothing without a store.
int32_t getvector(zlmtaskt *task, bool rowwise, int32_t v, int32_t *n, int32_t *sub, double *val)
{
  int32_t count = 0;
  int32_t result = ZLM_RES_OK;
  if (task->astore)
    result = storeres(task, sprmat32_getvec(task->astore, rowwise ? 1 : 0, v, &count, sub, val));
  if (n) *n = count;
  return result;
}

int32_t slicenumnz(zlmtaskt *task, bool rowwise, int32_t first, int32_t last, int64_t *numnz)
{
  const int32_t count = rowwise ? task->numcon : task->numvar;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, count, true)) return r;
  int64_t n = 0;
  if (first < last && task->astore) {
    const int status = rowwise
                           ? sprmat32_getpiecennz(task->astore, first, last, 0, task->numvar, &n)
                           : sprmat32_getpiecennz(task->astore, 0, task->numcon, first, last, &n);
    if (const int32_t r = storeres(task, status)) return r;
  }
  *numnz = n;
  return ZLM_RES_OK;
}

template <class P>
int32_t getslice(zlmtaskt *task, bool rowwise, int32_t first, int32_t last, P maxnumnz, P *ptrb,
                 P *ptre, int32_t *sub, double *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t count = rowwise ? task->numcon : task->numvar;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, count, true)) return r;
  if (first >= last || !task->astore) return ZLM_RES_OK;
  P surplus = maxnumnz;
  int status = SPRMAT_OK;
  if constexpr (sizeof(P) == sizeof(int64_t)) {
    status = rowwise ? sprmat32_getrowslice64(task->astore, first, last, maxnumnz, &surplus, ptrb,
                                              ptre, sub, val)
                     : sprmat32_getcolslice64(task->astore, first, last, maxnumnz, &surplus, ptrb,
                                              ptre, sub, val);
  } else {
    status = sprmat32_getslice(task->astore, rowwise ? 1 : 0, first, last, maxnumnz, &surplus, ptrb,
                               ptre, sub, val);
  }
  return storeres(task, status);
}

int32_t getslicetrip(zlmtaskt *task, bool rowwise, int32_t first, int32_t last, int64_t maxnumnz,
                     int32_t *subi, int32_t *subj, double *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t count = rowwise ? task->numcon : task->numvar;
  if (const int32_t r = zolmaframe_checkslice(task, first, last, count, false)) return r;
  if (first >= last || !task->astore) return ZLM_RES_OK;
  int64_t surplus = maxnumnz;
  return storeres(task, sprmat32_getslicetrip(task->astore, rowwise ? 0 : 1, first, last, maxnumnz,
                                              &surplus, subi, subj, val));
}

}  // namespace

ZLMrescodee ZLM_putaij(ZLMtask_t task, ZLMint32t i, ZLMint32t j, ZLMrealt aij)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (const int32_t r = checkaij(task, i, j, aij)) return r;
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  const int64_t room = zolmaa_getmaxnumanz(task);
  zolmasol_invalidateonaij(task);
  const int32_t r = storeres(task, sprmat32_putentry(task->astore, task->atruncatetol, i, j, aij));
  zolmaa_notegrowth(task, room);
  return r;
}

ZLMrescodee ZLM_putaijlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subi,
                           const ZLMint32t *subj, const ZLMrealt *valij)
{
  return putaijlist(task, num, subi, subj, valij);
}

ZLMrescodee ZLM_putaijlist64(ZLMtask_t task, ZLMint64t num, const ZLMint32t *subi,
                             const ZLMint32t *subj, const ZLMrealt *valij)
{
  return putaijlist(task, num, subi, subj, valij);
}

ZLMrescodee ZLM_putacol(ZLMtask_t task, ZLMint32t j, ZLMint32t nzj, const ZLMint32t *subj,
                        const ZLMrealt *valj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_putcol(task, j, nzj, subj, valj);
}

int32_t zolmaa_putcol(zlmtaskt *task, int32_t j, int32_t nzj, const int32_t *subj,
                      const double *valj)
{
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, nzj, {{subj, "subj"}, {valj, "valj"}}))
    return r;
  const int64_t b = 0, e = nzj;
  return putvectors(task, {false, 1, nullptr, j, &b, &e, subj, valj}, false);
}

ZLMrescodee ZLM_putarow(ZLMtask_t task, ZLMint32t i, ZLMint32t nzi, const ZLMint32t *subi,
                        const ZLMrealt *vali)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, nzi, {{subi, "subi"}, {vali, "vali"}}))
    return r;
  const int64_t b = 0, e = nzi;
  return putrowslice(task, {true, 1, nullptr, i, &b, &e, subi, vali});
}

ZLMrescodee ZLM_putacolslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, const ZLMint32t *ptrb,
                             const ZLMint32t *ptre, const ZLMint32t *asub, const ZLMrealt *aval)
{
  return putslice(task, false, first, last, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putacolslice64(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                               const ZLMint64t *ptrb, const ZLMint64t *ptre, const ZLMint32t *asub,
                               const ZLMrealt *aval)
{
  return putslice(task, false, first, last, ptrb, ptre, asub, aval);
}

int32_t zolmaa_putcheckedcolslice(zlmtaskt *task, int32_t first, int32_t last, const int64_t *ptrb,
                                  const int64_t *ptre, const int32_t *asub, const double *aval)
{
  if (first >= last) return ZLM_RES_OK;
  const vectorput in{false, int64_t{last} - first, nullptr, first, ptrb, ptre, asub, aval};
  return putvectors(task, in, true);
}

ZLMrescodee ZLM_putarowslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, const ZLMint32t *ptrb,
                             const ZLMint32t *ptre, const ZLMint32t *asub, const ZLMrealt *aval)
{
  return putslice(task, true, first, last, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putarowslice64(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                               const ZLMint64t *ptrb, const ZLMint64t *ptre, const ZLMint32t *asub,
                               const ZLMrealt *aval)
{
  return putslice(task, true, first, last, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putacollist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                            const ZLMint32t *ptrb, const ZLMint32t *ptre, const ZLMint32t *asub,
                            const ZLMrealt *aval)
{
  return putlist(task, false, num, sub, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putacollist64(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                              const ZLMint64t *ptrb, const ZLMint64t *ptre, const ZLMint32t *asub,
                              const ZLMrealt *aval)
{
  return putlist(task, false, num, sub, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putarowlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                            const ZLMint32t *ptrb, const ZLMint32t *ptre, const ZLMint32t *asub,
                            const ZLMrealt *aval)
{
  return putlist(task, true, num, sub, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_putarowlist64(ZLMtask_t task, ZLMint32t num, const ZLMint32t *sub,
                              const ZLMint64t *ptrb, const ZLMint64t *ptre, const ZLMint32t *asub,
                              const ZLMrealt *aval)
{
  return putlist(task, true, num, sub, ptrb, ptre, asub, aval);
}

ZLMrescodee ZLM_getaij(ZLMtask_t task, ZLMint32t i, ZLMint32t j, ZLMrealt *aij)
{
  if (aij) *aij = 0.0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  double v = 0.0;
  if (task->astore) sprmat32_getentry(task->astore, i, j, &v);
  if (aij) *aij = v;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getacolnumnz(ZLMtask_t task, ZLMint32t j, ZLMint32t *nzj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_getcolnumnz(task, j, nzj);
}

int32_t zolmaa_getcolnumnz(zlmtaskt *task, int32_t j, int32_t *nzj)
{
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  return getvector(task, false, j, nzj, nullptr, nullptr);
}

ZLMrescodee ZLM_getarownumnz(ZLMtask_t task, ZLMint32t i, ZLMint32t *nzi)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  return getvector(task, true, i, nzi, nullptr, nullptr);
}

ZLMrescodee ZLM_getacol(ZLMtask_t task, ZLMint32t j, ZLMint32t *nzj, ZLMint32t *subj,
                        ZLMrealt *valj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_getcol(task, j, nzj, subj, valj);
}

int32_t zolmaa_getcol(zlmtaskt *task, int32_t j, int32_t *nzj, int32_t *subj, double *valj)
{
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  return getvector(task, false, j, nzj, subj, valj);
}

ZLMrescodee ZLM_getarow(ZLMtask_t task, ZLMint32t i, ZLMint32t *nzi, ZLMint32t *subi,
                        ZLMrealt *vali)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  return getvector(task, true, i, nzi, subi, vali);
}

ZLMrescodee ZLM_getacolslicenumnz64(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                    ZLMint64t *numnz)
{
  if (numnz) *numnz = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  const int32_t r = slicenumnz(task, false, first, last, &n);
  if (numnz && r == 0) *numnz = n;
  return r;
}

ZLMrescodee ZLM_getarowslicenumnz64(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                    ZLMint64t *numnz)
{
  if (numnz) *numnz = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  const int32_t r = slicenumnz(task, true, first, last, &n);
  if (numnz && r == 0) *numnz = n;
  return r;
}

ZLMrescodee ZLM_getacolslicenumnz(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t *numnz)
{
  if (numnz) *numnz = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  if (const int32_t r = slicenumnz(task, false, first, last, &n)) return r;
  int32_t n32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, n, &n32)) return r;
  if (numnz) *numnz = n32;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getarowslicenumnz(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t *numnz)
{
  if (numnz) *numnz = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  if (const int32_t r = slicenumnz(task, true, first, last, &n)) return r;
  int32_t n32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, n, &n32)) return r;
  if (numnz) *numnz = n32;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getacolslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t maxnumnz,
                             ZLMint32t *ptrb, ZLMint32t *ptre, ZLMint32t *sub, ZLMrealt *val)
{
  return getslice(task, false, first, last, maxnumnz, ptrb, ptre, sub, val);
}

ZLMrescodee ZLM_getacolslice64(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint64t maxnumnz,
                               ZLMint64t *ptrb, ZLMint64t *ptre, ZLMint32t *sub, ZLMrealt *val)
{
  return getslice(task, false, first, last, maxnumnz, ptrb, ptre, sub, val);
}

ZLMrescodee ZLM_getarowslice(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint32t maxnumnz,
                             ZLMint32t *ptrb, ZLMint32t *ptre, ZLMint32t *sub, ZLMrealt *val)
{
  return getslice(task, true, first, last, maxnumnz, ptrb, ptre, sub, val);
}

ZLMrescodee ZLM_getarowslice64(ZLMtask_t task, ZLMint32t first, ZLMint32t last, ZLMint64t maxnumnz,
                               ZLMint64t *ptrb, ZLMint64t *ptre, ZLMint32t *sub, ZLMrealt *val)
{
  return getslice(task, true, first, last, maxnumnz, ptrb, ptre, sub, val);
}

ZLMrescodee ZLM_getacolslicetrip(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                 ZLMint64t maxnumnz, ZLMint32t *subi, ZLMint32t *subj,
                                 ZLMrealt *val)
{
  return getslicetrip(task, false, first, last, maxnumnz, subi, subj, val);
}

ZLMrescodee ZLM_getarowslicetrip(ZLMtask_t task, ZLMint32t first, ZLMint32t last,
                                 ZLMint64t maxnumnz, ZLMint32t *subi, ZLMint32t *subj,
                                 ZLMrealt *val)
{
  return getslicetrip(task, true, first, last, maxnumnz, subi, subj, val);
}

ZLMrescodee ZLM_getatrip(ZLMtask_t task, ZLMint64t maxnumnz, ZLMint32t *subi, ZLMint32t *subj,
                         ZLMrealt *val)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!task->astore) return ZLM_RES_OK;
  int64_t surplus = maxnumnz;
  return storeres(task, sprmat32_gettrip(task->astore, maxnumnz, &surplus, subi, subj, val));
}

ZLMrescodee ZLM_getapiecenumnz(ZLMtask_t task, ZLMint32t firsti, ZLMint32t lasti, ZLMint32t firstj,
                               ZLMint32t lastj, ZLMint32t *numnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numnz) *numnz = 0;
  const char *f = __FILE__;
  if (firsti < 0) return resreport_err_firsti(f, __LINE__, task, firsti);
  if (lasti > task->numcon) return resreport_err_lasti(f, __LINE__, task, lasti);
  if (firstj < 0) return resreport_err_firstj(f, __LINE__, task, firstj);
  if (lastj > task->numvar) return resreport_err_lastj(f, __LINE__, task, lastj);
  int64_t n = 0;
  if (task->astore)
    if (const int32_t r =
            storeres(task, sprmat32_getpiecennz(task->astore, firsti, lasti, firstj, lastj, &n)))
      return r;
  int32_t n32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, n, &n32)) return r;
  if (numnz) *numnz = n32;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumanz64(ZLMtask_t task, ZLMint64t *numanz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  if (const int32_t r = storeres(task, sprmat32_getnnz(task->astore, &n))) return r;
  if (numanz) *numanz = n;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumanz(ZLMtask_t task, ZLMint32t *numanz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t n = 0;
  if (const int32_t r = storeres(task, sprmat32_getnnz(task->astore, &n))) return r;
  int32_t n32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, n, &n32)) return r;
  if (numanz) *numanz = n32;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getmaxnumanz64(ZLMtask_t task, ZLMint64t *maxnumanz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumanz) *maxnumanz = zolmaa_getmaxnumanz(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getmaxnumanz(ZLMtask_t task, ZLMint32t *maxnumanz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t n32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, zolmaa_getmaxnumanz(task), &n32)) return r;
  if (maxnumanz) *maxnumanz = n32;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putmaxnumanz(ZLMtask_t task, ZLMint64t maxnumanz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_putmaxnumanz(task, maxnumanz);
}

int32_t zolmaa_putmaxnumanz(zlmtaskt *task, int64_t maxnumanz)
{
  if (maxnumanz < 0) return resreport_err_too_small_maxnumanz(__FILE__, __LINE__, task, maxnumanz);
  if (task->maxnumcon <= 0 && task->maxnumvar <= 0) return ZLM_RES_OK;
  // Index and value of each nonzero.
  constexpr size_t nzbytes = sizeof(int32_t) + sizeof(double);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, maxnumanz, nzbytes)) return r;
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  const int64_t room = zolmaa_getmaxnumanz(task);
  const int32_t r = storeres(task, sprmat32_setmaxsize(task->astore, maxnumanz + task->maxnumcon));
  zolmaa_notegrowth(task, room);
  return r;
}

ZLMrescodee ZLM_getatruncatetol(ZLMtask_t task, ZLMrealt *tolzero)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  if (tolzero) *tolzero = task->atruncatetol;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putatruncatetol(ZLMtask_t task, ZLMrealt tolzero)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmaa_putatruncatetol(task, tolzero);
}

int32_t zolmaa_putatruncatetol(zlmtaskt *task, double tolzero)
{
  constexpr double lowest = 1e-14;
  if (!(tolzero >= lowest))
    return resreport_err_too_small_a_truncation_value(__FILE__, __LINE__, task, tolzero, lowest);
  if (tolzero > task->atruncatetol && task->astore)
    if (const int32_t r = storeres(task, sprmat32_truncate(task->astore, tolzero))) return r;
  task->atruncatetol = tolzero;
  return ZLM_RES_OK;
}
