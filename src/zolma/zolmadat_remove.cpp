// Removal of listed constraints, variables, cones and matrix variables.
//
// The scheme: the listed items are moved behind the kept ones (the kept
// ones keep their order) by one removal order applied to every store of the
// family, and then the tail is dropped. Removing only the last item skips
// the reordering. All arguments are checked before the first change; a
// repeated index is refused with ZLM_RES_ERR_NON_UNIQUE_ARRAY.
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

// The work arrays of one removal over n items: the removal order, its
// inverse, int32, int64 and double scratch. Taken from the task's pool.
//
// Items before the smallest listed index keep their places, so the order
// and its inverse cover only the tail from there (start): perm[k] and
// inverse[k] are relative to start, over len = n - start items. A removal
// near the end then costs in proportion to the items behind it.
struct removal {
  zlmtaskt *task;
  int32_t start = 0;
  int32_t len = 0;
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
  }

  // Work space, the uniqueness test (argument name arg) and the order; with
  // tail set the order starts at the smallest listed index, else at 0.
  int32_t prepare(int32_t n, int32_t num, const int32_t *subset, const char *arg, bool tail)
  {
    int32_t r = ZLM_RES_OK;
    ZOLMABUF_GET(task, n, 0, &perm, &r);
    ZOLMABUF_GET(task, n, 0, &inverse, &r);
    ZOLMABUF_GET(task, std::max(n, num), 0, &iwork, &r);
    ZOLMABUF_GET(task, n, 0, &lwork, &r);
    ZOLMABUF_GET(task, n, 0, &dwork, &r);
    if (r != ZLM_RES_OK) return r;
    std::copy(subset, subset + num, iwork);
    if (ivec_sortunique32(num, iwork) < num)
      return resreport_err_non_unique_array(__FILE__, __LINE__, task, arg);
    start = tail ? iwork[0] : 0;
    len = n - start;
    int32_t *marks = ZOLMABUF_ALLOC2(task, len, int32_t, &r);
    if (r != ZLM_RES_OK) return r;
    std::fill(marks, marks + len, 0);
    for (int32_t k = 0; k < num; ++k) iwork[k] -= start;
    zolmadat_removalperm(task, len, num, iwork, perm, marks);
    for (int32_t k = 0; k < len; ++k) inverse[perm[k]] = k;
    ZOLMABUF_FREE2(task, marks);
    return r;
  }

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
  int32_t *map = ZOLMABUF_ALLOC2(task, n, int32_t, &r);
  if (r != ZLM_RES_OK) return r;
  for (int32_t i = 0; i < w.start; ++i) map[i] = i;
  for (int32_t k = 0; k < w.len; ++k) map[w.start + k] = w.start + w.inverse[k];
  zolmabarcnbara_renumbercons(task, map);
  ZOLMABUF_FREE2(task, map);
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
  if (num > 1 || subset[0] != n - 1) {
    removal w(task);
    if (const int32_t r = w.prepare(n, num, subset, "subset", true)) return r;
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

// Rewrites every quadratic term and cone member through the inverse order;
// terms stay in the lower triangle.
void renumbervars(zlmtaskt *task, const int32_t *inverse)
{
  auto range = [&](int32_t b, int32_t e) {
    for (int32_t t = b; t < e; ++t) {
      const int32_t i = inverse[task->qsubi[t]], j = inverse[task->qsubj[t]];
      task->qsubi[t] = std::max(i, j);
      task->qsubj[t] = std::min(i, j);
    }
  };
  range(task->qobjbeg, task->qobjend);
  if (task->qconbeg)
    for (int32_t i = 0; i < task->numcon; ++i) range(task->qconbeg[i], task->qconend[i]);
  if (task->numcone > 0) {
    std::fill(task->conemark, task->conemark + task->numvar, 0);
    for (int32_t k = 0; k < task->numcone; ++k)
      for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t) {
        task->conemem[t] = inverse[task->conemem[t]];
        task->conemark[task->conemem[t]] = k + 1;
      }
  }
}

void permutevars(zlmtaskt *task, removal &w)
{
  const int32_t n = task->numvar;
  zolmaa_permute(task, w.perm);
  zolmaafe_permutecols(task, w.perm);
  w.apply(task->c, w.dwork);
  w.apply(task->bkx, w.iwork);
  w.apply(task->blx, w.dwork);
  w.apply(task->bux, w.dwork);
  w.apply(task->vartype, w.iwork);
  renumbervars(task, w.inverse);
  zolmasol_permutevars(task, n, w.perm);
  zolmanam_onremovevars(task, n, w.perm, w.lwork);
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
  if (num > 1 || subset[0] != n - 1) {
    removal w(task);
    if (const int32_t r = w.prepare(n, num, subset, "subset", false)) return r;
    permutevars(task, w);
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
    if (const int32_t r = w.prepare(n, num, subset, "subset", false)) return r;
    w.apply(task->conetype, w.iwork);
    w.apply(task->conebeg, w.iwork);
    w.apply(task->coneend, w.iwork);
    zolmanam_onremovecones(task, n, w.perm, w.lwork);
    w.apply(task->conepar, w.dwork);
    for (int32_t k = 0; k < n; ++k)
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
  if (const int32_t r = w.prepare(n, num, subset, "sub", false)) return r;
  zolmabarcnbara_renumberbarvars(task, w.inverse);
  zolmanam_onremovebarvars(task, n, w.perm, w.lwork);
  zolmaafe_renumberbarvars(task, w.inverse);
  zolmasol_permutebarvars(task, w.perm, n - num);
  w.apply(task->barvardim, w.iwork);
  int64_t offset = 0;
  for (int32_t j = 0; j < n; ++j) {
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
