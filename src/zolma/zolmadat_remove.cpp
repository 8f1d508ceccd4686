// Removal of listed constraints, variables, cones and matrix variables.
//
// The scheme: the listed items are moved behind the kept ones (the kept
// ones keep their order) by one removal order applied to every store of the
// family, and then the tail is dropped. Removing only the last item skips
// the reordering. All arguments are checked before the first change; a
// repeated index is refused with ZLM_RES_ERR_NON_UNIQUE_ARRAY.
//
// Items before the smallest listed index keep their places, so every store
// is reordered from there on only, and what refers to the items (matrix
// entries, cone members) is rewritten only where it refers to an item from
// there on: a removal costs in proportion to the tail behind its first item
// and what touches it, not to the whole task. The exceptions: a matrix held
// the other way (by columns for constraints, by rows for variables) has its
// entries visited until the store turns (see sprmat32_removerows), the
// quadratic terms of a task that has any are all visited, and so are the
// semidefinite terms.
#include <algorithm>

#include "cpub/ivec.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

void zolmadat_removalperm(zlmtaskt *task, int32_t n, int32_t num, const int32_t *subset,
                          int32_t *perm, int32_t *marks)
{
  for (int32_t k = 0; k < num; ++k) marks[subset[k]] = 1;
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!marks[i]) perm[at++] = i;
  for (int32_t i = 0; i < n; ++i)
    if (marks[i]) perm[at++] = i;
  for (int32_t k = 0; k < num; ++k) marks[subset[k]] = 0;
  zolmasys_assert(task, __FILE__, __LINE__, at == n);
}

namespace {

// The work arrays of one removal over n items: the sorted list, the
// removal order, its inverse, int32, int64 and double scratch. Taken from
// the task's pool.
//
// Items before the smallest listed index keep their places, so the order
// and its inverse cover only the tail from there (start): perm[k] and
// inverse[k] are relative to start, over len = n - start items.
struct removal {
  zlmtaskt *task;
  int32_t start = 0;
  int32_t len = 0;
  int32_t *sorted = nullptr;
  int32_t *perm = nullptr;
  int32_t *inverse = nullptr;
  int32_t *iwork = nullptr;
  int64_t *lwork = nullptr;
  double *dwork = nullptr;

  explicit removal(zlmtaskt *t) : task(t) {}
  ~removal()
  {
    zolmabuf_releaset(task, 0, &dwork);
    zolmabuf_releaset(task, 0, &lwork);
    zolmabuf_releaset(task, 0, &iwork);
    zolmabuf_releaset(task, 0, &inverse);
    zolmabuf_releaset(task, 0, &perm);
    zolmabuf_releaset(task, 0, &sorted);
  }

  // The uniqueness test (argument name arg), work space and the order from
  // the smallest listed index on.
  int32_t prepare(int32_t n, int32_t num, const int32_t *subset, const char *arg)
  {
    int32_t r = ZLM_RES_OK;
    ZOLMABUF_GET(task, num, 0, &sorted, &r);
    if (r != ZLM_RES_OK) return r;
    std::copy(subset, subset + num, sorted);
    if (ivec_sortunique32(num, sorted) < num)
      return resreport_err_non_unique_array(__FILE__, __LINE__, task, arg);
    start = sorted[0];
    len = n - start;
    ZOLMABUF_GET(task, len, 0, &perm, &r);
    ZOLMABUF_GET(task, len, 0, &inverse, &r);
    ZOLMABUF_GET(task, len, 0, &iwork, &r);
    ZOLMABUF_GET(task, len, 0, &lwork, &r);
    ZOLMABUF_GET(task, len, 0, &dwork, &r);
    if (r != ZLM_RES_OK) return r;
    int32_t *marks = ZOLMABUF_ALLOC2(task, len, int32_t, &r);
    if (r != ZLM_RES_OK) return r;
    std::fill(marks, marks + len, 0);
    for (int32_t k = 0; k < num; ++k) sorted[k] -= start;
    zolmadat_removalperm(task, len, num, sorted, perm, marks);
    for (int32_t k = 0; k < len; ++k) inverse[perm[k]] = k;
    ZOLMABUF_FREE2(task, marks);
    return r;
  }

  // The new index of old item i.
  int32_t renumbered(int32_t i) const { return i < start ? i : start + inverse[i - start]; }

  template <class T>
  void apply(T *a, T *work)
  {
    if (a) zolmadat_permute(len, a + start, perm, work);
  }
};

// 1221 / 1222 for an entry outside [0, n), naming its position.
int32_t checkentry(zlmtaskt *task, const int32_t *subset, int32_t k, int32_t n, const char *arg)
{
  if (subset[k] < 0)
    return resreport_err_index_arr_is_too_small(__FILE__, __LINE__, task, subset[k], arg, k, 0);
  if (subset[k] >= n)
    return resreport_err_index_arr_is_too_large(__FILE__, __LINE__, task, subset[k], arg, k, n);
  return ZLM_RES_OK;
}

// Whether removing variable j keeps its cone valid: a quadratic cone needs
// its first member, rotated quadratic and power cones their first two, the
// exponential cones all three; a zero cone loses members freely.
bool removablemember(const zlmtaskt *task, int32_t j, int32_t k)
{
  const int32_t *first = task->conemem + task->conebeg[k];
  const int32_t *last = task->conemem + task->coneend[k];
  const auto position = static_cast<int32_t>(std::find(first, last, j) - first);
  switch (task->conetype[k]) {
  case ZLM_CT_QUAD: return position >= 1;
  case ZLM_CT_RQUAD:
  case ZLM_CT_PPOW:
  case ZLM_CT_DPOW: return position >= 2;
  case ZLM_CT_PEXP:
  case ZLM_CT_DEXP: return false;
  default: return true;
  }
}

}  // namespace

// ---- Constraints ------------------------------------------------------------------------

namespace {

// The semidefinite constraint terms take the whole inverse order, rows
// before the removal's start included.
int32_t renumberbarcons(zlmtaskt *task, const removal &w)
{
  int32_t r = ZLM_RES_OK;
  const int32_t n = w.start + w.len;
  int32_t *map = ZOLMABUF_ALLOC(task, n, int32_t, &r);
  if (r != ZLM_RES_OK) return r;
  for (int32_t i = 0; i < w.start; ++i) map[i] = i;
  for (int32_t k = 0; k < w.len; ++k) map[w.start + k] = w.start + w.inverse[k];
  zolmabarcnbara_renumbercons(task, map);
  ZOLMABUF_FREE(task, map);
  return r;
}

}  // namespace

ZLMrescodee ZLM_removecons(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subset)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t n = task->numcon;
  if (num > n) return resreport_err_argument_is_too_large(__FILE__, __LINE__, task, num, "num");
  if (num < 1) return ZLM_RES_OK;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subset, "subset"}})) return r;
  for (int32_t k = 0; k < num; ++k)
    if (const int32_t r = checkentry(task, subset, k, n, "subset")) return r;
  // Pending changes of the matrix are merged first: nothing fails after the
  // first change.
  if (const int32_t r = zolmaa_commit(task)) return r;
  if (num > 1 || subset[0] != n - 1) {
    removal w(task);
    if (const int32_t r = w.prepare(n, num, subset, "subset")) return r;
    if (task->numbarvar > 0 && task->bara)
      if (const int32_t r = renumberbarcons(task, w)) return r;
    w.apply(task->bkc, w.iwork);
    w.apply(task->blc, w.dwork);
    w.apply(task->buc, w.dwork);
    zolmaa_removerows(task, w.start, w.inverse, n - num);
    zolmanam_onremovecons(task, w.start, n, w.perm, w.lwork);
    w.apply(task->qconbeg, w.iwork);
    w.apply(task->qconend, w.iwork);
    zolmasol_permutecons(task, w.start, w.len, w.perm);
  }
  zolmadat_dropcons(task, num);
  return ZLM_RES_OK;
}

// ---- Variables -----------------------------------------------------------------------------

namespace {

// Quadratic terms through the new indexes, kept in the lower triangle. A
// term refers to any variable, so every range is visited; a task without
// terms skips them.
void renumberqterms(zlmtaskt *task, const removal &w)
{
  if (task->maxnumqnz - task->qnzfree <= 0) return;
  auto range = [&](int32_t b, int32_t e) {
    for (int32_t t = b; t < e; ++t) {
      if (task->qsubi[t] < w.start) continue;  // qsubj <= qsubi: both stay
      const int32_t i = w.renumbered(task->qsubi[t]), j = w.renumbered(task->qsubj[t]);
      task->qsubi[t] = std::max(i, j);
      task->qsubj[t] = std::min(i, j);
    }
  };
  range(task->qobjbeg, task->qobjend);
  if (task->qconbeg)
    for (int32_t i = 0; i < task->numcon; ++i) range(task->qconbeg[i], task->qconend[i]);
}

// The cones with a member from the removal's start on have their members
// rewritten through the new indexes, each cone once; the cone marks move
// with their variables.
int32_t renumberconemembers(zlmtaskt *task, removal &w)
{
  if (task->numcone <= 0 || !task->conemark) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  int32_t *cones = ZOLMABUF_ALLOC(task, w.len, int32_t, &r);
  if (r != ZLM_RES_OK) return r;
  int32_t count = 0;
  for (int32_t j = w.start; j < w.start + w.len; ++j)
    if (task->conemark[j] > 0) cones[count++] = task->conemark[j] - 1;
  count = ivec_sortunique32(count, cones);
  for (int32_t q = 0; q < count; ++q)
    for (int32_t t = task->conebeg[cones[q]]; t < task->coneend[cones[q]]; ++t)
      task->conemem[t] = w.renumbered(task->conemem[t]);
  ZOLMABUF_FREE(task, cones);
  w.apply(task->conemark, w.iwork);
  return r;
}

int32_t permutevars(zlmtaskt *task, removal &w, int32_t keep)
{
  if (const int32_t r = renumberconemembers(task, w)) return r;
  zolmaa_removecols(task, w.start, w.inverse, keep);
  zolmaafe_removecols(task, w.start, w.inverse, keep, w.lwork);
  w.apply(task->c, w.dwork);
  w.apply(task->bkx, w.iwork);
  w.apply(task->blx, w.dwork);
  w.apply(task->bux, w.dwork);
  w.apply(task->vartype, w.iwork);
  renumberqterms(task, w);
  zolmasol_permutevars(task, w.start, w.len, w.perm);
  zolmanam_onremovevars(task, w.start, w.start + w.len, w.perm, w.lwork);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_removevars(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subset)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  const int32_t n = task->numvar;
  if (num > n) return resreport_err_argument_is_too_large(__FILE__, __LINE__, task, num, "num");
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subset, "subset"}})) return r;
  for (int32_t k = 0; k < num; ++k) {
    if (const int32_t r = checkentry(task, subset, k, n, "subset")) return r;
    const int32_t j = subset[k];
    const int32_t cone = task->conemark ? task->conemark[j] - 1 : -1;
    if (cone >= 0 && !removablemember(task, j, cone))
      return resreport_err_remove_cone_variable(__FILE__, __LINE__, task, j,
                                                zolmanam_getvarname(task, j), cone,
                                                zolmanam_getconename(task, cone));
  }
  // Pending changes of the matrices are merged first: nothing fails after
  // the first change.
  if (const int32_t r = zolmaa_commit(task)) return r;
  if (const int32_t r = zolmaf_commit(task)) return r;
  if (num > 1 || subset[0] != n - 1) {
    removal w(task);
    if (const int32_t r = w.prepare(n, num, subset, "subset")) return r;
    if (const int32_t r = permutevars(task, w, n - num)) return r;
  }
  zolmadat_dropvars(task, num);
  return ZLM_RES_OK;
}

// ---- Cones ------------------------------------------------------------------------------------

ZLMrescodee ZLM_removecones(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subset)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t n = task->numcone;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subset, "subset"}})) return r;
  for (int32_t k = 0; k < num; ++k)
    if (subset[k] < 0 || subset[k] >= n)
      return resreport_err_cone_index(__FILE__, __LINE__, task, subset[k]);
  if (num < 1) return ZLM_RES_OK;
  if (num > 1 || subset[0] != n - 1) {
    removal w(task);
    if (const int32_t r = w.prepare(n, num, subset, "subset")) return r;
    w.apply(task->conetype, w.iwork);
    w.apply(task->conebeg, w.iwork);
    w.apply(task->coneend, w.iwork);
    zolmanam_onremovecones(task, w.start, n, w.perm, w.lwork);
    w.apply(task->conepar, w.dwork);
    for (int32_t k = w.start; k < n; ++k)
      for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t)
        task->conemark[task->conemem[t]] = k + 1;
  }
  for (int32_t k = n - num; k < n; ++k)
    for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t)
      task->conemark[task->conemem[t]] = 0;
  zolmasol_resetstatus(task);
  task->numcone = n - num;
  zolmanam_dropconeindex(task);
  return ZLM_RES_OK;
}

// ---- Matrix variables --------------------------------------------------------------------------

namespace {

// The semidefinite terms, the barF store and the packed solution values
// take the order and its inverse over all n matrix variables.
int32_t permutebarvars(zlmtaskt *task, const removal &w, int32_t keep)
{
  int32_t r = ZLM_RES_OK;
  const int32_t n = w.start + w.len;
  int32_t *perm = ZOLMABUF_ALLOC(task, n, int32_t, &r);
  int32_t *map = ZOLMABUF_ALLOC(task, n, int32_t, &r);
  if (r != ZLM_RES_OK) {
    ZOLMABUF_FREE(task, perm);
    return r;
  }
  for (int32_t j = 0; j < n; ++j) {
    perm[j] = j < w.start ? j : w.start + w.perm[j - w.start];
    map[j] = w.renumbered(j);
  }
  zolmabarcnbara_renumberbarvars(task, map);
  zolmaafe_renumberbarvars(task, map);
  zolmasol_permutebarvars(task, perm, keep);
  ZOLMABUF_FREE(task, map);
  ZOLMABUF_FREE(task, perm);
  return r;
}

}  // namespace

ZLMrescodee ZLM_removebarvars(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subset)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  const int32_t n = task->numbarvar;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{subset, "sub"}})) return r;
  int32_t last = ZLM_RES_OK;
  for (int32_t k = 0; k < num; ++k)
    if (const int32_t r = checkentry(task, subset, k, n, "sub")) last = r;
  if (last != ZLM_RES_OK) return last;
  removal w(task);
  if (const int32_t r = w.prepare(n, num, subset, "sub")) return r;
  if (const int32_t r = permutebarvars(task, w, n - num)) return r;
  zolmanam_onremovebarvars(task, w.start, n, w.perm, w.lwork);
  w.apply(task->barvardim, w.iwork);
  int64_t offset =
      w.start > 0 ? task->barvaroffset[w.start - 1] + zolmadat_getlenbarvar(task, w.start - 1) : 0;
  for (int32_t j = w.start; j < n; ++j) {
    task->barvaroffset[j] = offset;
    offset += zolmadat_getlenbarvar(task, j);
  }
  zolmasol_resetstatus(task);
  zolmabarcnbara_dropbarvars(task, num);
  zolmaafe_dropbarvars(task, n - num);
  zolmanam_dropbarvarindex(task);
  task->numbarvar = n - num;
  return ZLM_RES_OK;
}
