// The domain list of a task (see zolmadomain.h): appends with the
// dimension rule of each type, the power-cone parameters, the capacity
// (0 -> 1 -> 2 -> 4 ...), queries, cloning, clearing, the export for the
// JSON task writer and the projection of a point onto a domain.
//
// Append order of steps: task check; capacity growth when the list is full
// (so a rejected append may leave a grown capacity); the dimension check;
// the new domain's name marked unset; the domain stored.
#include "zolma/zolmadomain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zolma/messages/resreport.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Hands back a reference into the task itself, so writes through it change the task's list
// directly and no copy has to be stored back.
zolmadomain_list &listof(zlmtaskt *task) { return task->domains; }
const zolmadomain_list &listof(const zlmtaskt *task) { return task->domains; }

// Takes the address of the list slot so that it can null the slot once the record is gone. Slots
// of domains without parameters hold null and are left as they are.
void freepower(zlmtaskt *task, zolmadomain_power **power)
{
  if (!*power) return;
  // The weights go first because their pointer lives in the record that the next line frees. They
  // came from zolmaframe_allocvalues and the record from the task's system environment, so each
  // goes back by its own route.
  zolmaframe_freevalues(task, &(*power)->alpha);
  SYSENV_FREE(task->sys, *power);
  *power = nullptr;
}

// Capacity m > maxnum: four zero-filled arrays, the current domains copied,
// the name slots handed to the name store.
int32_t grow(zlmtaskt *task, int64_t m)
{
  // Name slot, type, size and parameter record of each domain.
  constexpr size_t domainbytes = 2 * sizeof(int64_t) + sizeof(int32_t) + sizeof(void *);
  // Runs before any allocation, so a refused capacity leaves the list as it was. With 8-byte
  // pointers the figure is 2 * 8 + 4 + 8 = 28 bytes for each domain.
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, domainbytes)) return r;
  zolmadomain_list &d = listof(task);
  sysenvt *sys = task->sys;
  auto *slots = SYSENV_CALLOC(sys, m, int64_t);
  auto *types = SYSENV_CALLOC(sys, m, int32_t);
  auto *sizes = SYSENV_CALLOC(sys, m, int64_t);
  auto *params = SYSENV_CALLOC(sys, m, zolmadomain_power *);
  // The old arrays are still in place here. If one of the four allocations fails, the others are
  // released and the list keeps its previous contents and capacity.
  if (!slots || !types || !sizes || !params) {
    SYSENV_FREE(sys, slots);
    SYSENV_FREE(sys, types);
    SYSENV_FREE(sys, sizes);
    SYSENV_FREE(sys, params);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // Only the first num entries carry data. The slots after them stay zero from the allocation, so
  // their parameter pointers are null until store fills them.
  std::copy_n(d.types, d.num, types);
  std::copy_n(d.sizes, d.num, sizes);
  std::copy_n(d.params, d.num, params);
  SYSENV_FREE(sys, d.types);
  SYSENV_FREE(sys, d.sizes);
  SYSENV_FREE(sys, d.params);
  d.types = types;
  d.sizes = sizes;
  d.params = params;
  // slots is not freed in this function, unlike the arrays it replaces: from here on it belongs to
  // the name store.
  zolmanam_onmaxnumdomain(task, slots);
  d.maxnum = m;
  return ZLM_RES_OK;
}

// Doubling keeps the total copying proportional to the number of appends. The count equals the
// capacity whenever this grows, so after a reserved capacity of 10 the eleventh append makes it
// 20.
int32_t makeroom(zlmtaskt *task)
{
  const zolmadomain_list &d = listof(task);
  return d.num == d.maxnum ? grow(task, std::max<int64_t>(1, 2 * d.num)) : ZLM_RES_OK;
}

// Whole d with d(d+1)/2 = n, by the integer square root of 8n + 1.
bool istriangular(int64_t n)
{
  // The upper bound keeps 8n + 1 within 64 bits.
  if (n <= 0 || n > (INT64_MAX - 1) / 8) return false;
  // If n = d(d+1)/2 then 8n + 1 = (2d+1)^2, an odd square, and any square of this form gives a
  // whole d back. For n = 6 it is 49 = 7 * 7, so d = 3; for n = 5 it is 41, which lies between 36
  // and 49, so 5 is rejected.
  const int64_t m = 8 * n + 1;
  // The floating-point root is only a starting guess, since a large m may be rounded when
  // converted to double. The two loops move it to the whole root using integer products.
  int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(m)));
  while (s * s > m) --s;
  while ((s + 1) * (s + 1) <= m) ++s;
  return s * s == m;
}

// Returns 0 when the dimension fits the type, else the code of the failure it has reported. Power
// cones are checked in appendpower instead, because their rule also involves nleft and the
// weights.
int32_t checkdimension(zlmtaskt *task, int32_t type, int64_t n)
{
  const char *f = __FILE__;
  switch (type) {
  case ZLM_DOMAIN_R:
  case ZLM_DOMAIN_RZERO:
  case ZLM_DOMAIN_RPLUS:
  case ZLM_DOMAIN_RMINUS:
    // Zero is accepted for these four types only; every other branch needs at least one
    // coordinate.
    return n < 0 ? resreport_err_domain_dimension(f, __LINE__, task, n, "at least", 0) : 0;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE:
  case ZLM_DOMAIN_DUAL_EXP_CONE:
    return n != 3 ? resreport_err_domain_dimension(f, __LINE__, task, n, "exactly", 3) : 0;
  case ZLM_DOMAIN_SVEC_PSD_CONE:
    // Tested apart from the triangular rule so that zero and negative sizes get the plain
    // dimension report, while a positive size such as 5 gets the PSD one.
    if (n <= 0) return resreport_err_domain_dimension(f, __LINE__, task, n, "at least", 1);
    return istriangular(n) ? 0 : resreport_err_domain_dimension_psd(f, __LINE__, task, n);
  default: return n <= 0 ? resreport_err_domain_dimension(f, __LINE__, task, n, "at least", 1) : 0;
  }
}

// The last step of every append, which cannot fail. The caller must have made room and validated
// the values, and the list takes over power, which zolmadomain_clear later frees.
void store(zlmtaskt *task, int32_t type, int64_t n, zolmadomain_power *power, int64_t *domidx)
{
  zolmadomain_list &d = listof(task);
  // Called while num is still the old count, which is also the index of the domain being added.
  zolmanam_onappenddomains(task, 1);
  if (domidx) *domidx = d.num;
  d.types[d.num] = type;
  d.sizes[d.num] = n;
  d.params[d.num] = power;
  d.num += 1;
}

// Does not check the task itself; the exported callers do that first. Everything is validated
// before the parameter record is allocated, so a rejected call has no record to release.
int32_t appendpower(zlmtaskt *task, int32_t type, int64_t n, int64_t nleft, const double *alpha,
                    int64_t *domidx)
{
  const char *f = __FILE__;
  if (const int32_t r = makeroom(task)) return r;
  if (n <= 0) return resreport_err_domain_dimension(f, __LINE__, task, n, "at least", 1);
  // Both sides of the cone need at least one coordinate. With n = 3, nleft may be 1 or 2, while 0
  // and 3 are rejected.
  if (nleft <= 0 || nleft >= n)
    return resreport_err_domain_power_nleft(f, __LINE__, task, nleft, n);
  if (const int32_t r = zolmaframe_checkarrays(task, nleft, {{alpha, "alpha"}})) return r;
  for (int64_t k = 0; k < nleft; ++k) {
    // Must come before the sign test: a NaN compares false with <= 0.0 and would pass it.
    if (!zolmaframe_isfinite(alpha[k]))
      return resreport_err_domain_power_invalid_alpha(f, __LINE__, task, k);
    // A zero weight is rejected too, not just a negative one. Strictly positive weights also keep
    // their sum above zero, which the projection divides by.
    if (alpha[k] <= 0.0) return resreport_err_domain_power_negative_alpha(f, __LINE__, task, k);
  }
  // The record keeps nleft in 32 bits although the interface passes 64, so the value is converted
  // before anything is allocated.
  int32_t nleft32 = 0;
  if (const int32_t r = zolmaframe_toint32(task, nleft, &nleft32)) return r;
  auto *power = SYSENV_CALLOC(task->sys, 1, zolmadomain_power);
  double *weights = zolmaframe_allocvalues(task, nleft);
  // Either allocation may have failed alone, so both are released before the failure is reported.
  if (!power || !weights) {
    SYSENV_FREE(task->sys, power);
    zolmaframe_freevalues(task, &weights);
    return resreport_err_space(f, __LINE__, task);
  }
  // The list keeps its own copy of the weights, so the caller may change or free alpha after the
  // call.
  std::copy_n(alpha, nleft, weights);
  power->nleft = nleft32;
  power->alpha = weights;
  store(task, type, n, power, domidx);
  return ZLM_RES_OK;
}

// Adds the task check that zolmadomain_append leaves out, since that function is also called from
// inside the library, as by zolmadomain_clone.
int32_t appendplain(zlmtaskt *task, int32_t type, int64_t n, int64_t *domidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmadomain_append(task, type, n, domidx);
}

// The weights of all cones lie end to end in alpha. Domains are appended one at a time, so when
// one is rejected those before it stay in the list and their indexes have already been written to
// domidx.
int32_t appendpowerseq(zlmtaskt *task, int32_t type, int64_t num, const int64_t *n,
                       const int64_t *nleft, const double *alpha, int64_t *domidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{n, "n"}, {nleft, "nleft"}})) return r;
  int64_t offset = 0;
  for (int64_t i = 0; i < num; ++i) {
    if (const int32_t r =
            appendpower(task, type, n[i], nleft[i], alpha + offset, domidx ? domidx + i : nullptr))
      return r;
    // Advances only after appendpower has accepted nleft[i] as positive. For nleft = 2, 1, 3 the
    // cones read alpha from offsets 0, 2 and 3.
    offset += nleft[i];
  }
  return ZLM_RES_OK;
}

// A domain of the power types: 0, or the code of its report.
int32_t checkpower(zlmtaskt *task, int64_t d)
{
  // The index is checked first because the type lookup below does not check it.
  if (const int32_t r = zolmadomain_checkidx(task, d)) return r;
  const int32_t type = listof(task).types[d];
  if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) return 0;
  return resreport_err_not_power_domain(__FILE__, __LINE__, task, d);
}

}  // namespace

// ---- Task side ----------------------------------------------------------------------

int64_t zolmadomain_getnumdomain(const zlmtaskt *task) { return listof(task).num; }
int64_t zolmadat_getmaxnumdomain(const zlmtaskt *task) { return listof(task).maxnum; }
// This getter and the three after it index the arrays directly, so d must already be valid, for
// instance through zolmadomain_checkidx.
int32_t zolmadomain_gettype(const zlmtaskt *task, int64_t d) { return listof(task).types[d]; }
int64_t zolmadomain_getsize(const zlmtaskt *task, int64_t d) { return listof(task).sizes[d]; }

int32_t zolmadomain_getparamlen(const zlmtaskt *task, int64_t d)
{
  const zolmadomain_power *p = listof(task).params[d];
  // Zero for a domain without parameters, which lets projectcone size its weight buffer without
  // looking at the type.
  return p ? p->nleft : 0;
}

const zolmadomain_power *zolmadomain_getparams(const zlmtaskt *task, int64_t d)
{
  return listof(task).params[d];
}

int32_t zolmadomain_checkidx(zlmtaskt *task, int64_t d)
{
  const int64_t num = listof(task).num;
  if (d >= 0 && d < num) return ZLM_RES_OK;
  return resreport_err_domain_invalid_index(__FILE__, __LINE__, task, d, num);
}

// Duplicates are allowed, and an empty list passes the loop without a check.
int32_t zolmadomain_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list)
{
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, "domidx"}})) return r;
  for (int64_t k = 0; k < n; ++k)
    if (const int32_t r = zolmadomain_checkidx(task, list[k])) return r;
  return ZLM_RES_OK;
}

// A domain listed twice counts twice. Stored sizes are never negative, so the sum can only
// overflow upwards and the INT64_MAX result cannot be mistaken for a wrapped value.
int64_t zolmadomain_sumsizes(const zlmtaskt *task, int64_t n, const int64_t *list)
{
  int64_t total = 0;
  for (int64_t k = 0; k < n; ++k)
    if (__builtin_add_overflow(total, listof(task).sizes[list[k]], &total))
      return std::numeric_limits<int64_t>::max();
  return total;
}

// type must not be a power cone: the parameter slot is stored as null, while checkpower goes by
// the type alone and its callers then read the parameters.
int32_t zolmadomain_append(zlmtaskt *task, int32_t type, int64_t n, int64_t *domidx)
{
  if (const int32_t r = makeroom(task)) return r;
  if (const int32_t r = checkdimension(task, type, n)) return r;
  store(task, type, n, nullptr, domidx);
  return ZLM_RES_OK;
}

// Appending in order to an empty list gives each copy the index it had in source, so indexes taken
// from source mean the same domain here. On a failure the domains copied so far remain in the
// task.
int32_t zolmadomain_clone(zlmtaskt *task, zlmtaskt *source)
{
  SYSENV_ASSERT(task->sys, listof(task).num == 0);
  const zolmadomain_list &s = listof(source);
  for (int64_t d = 0; d < s.num; ++d) {
    const int32_t type = s.types[d];
    int32_t r = ZLM_RES_OK;
    if (type == ZLM_DOMAIN_PRIMAL_POWER_CONE || type == ZLM_DOMAIN_DUAL_POWER_CONE) {
      int64_t n = 0, nleft = 0;
      // The getters run on source, so their failures are reported there, whereas a failed append
      // is reported on the receiving task.
      r = ZLM_getpowerdomaininfo(source, d, &n, &nleft);
      double *alpha = r ? nullptr : ZOLMABUF_ALLOC(task, nleft, double, &r);
      if (r == 0) r = ZLM_getpowerdomainalpha(source, d, alpha);
      if (r == 0) r = appendpower(task, type, n, nleft, alpha, nullptr);
      // Reached on success and on failure alike, before r is tested, so the temporary weights do
      // not outlive the iteration.
      ZOLMABUF_FREE(task, alpha);
    } else {
      r = zolmadomain_append(task, type, s.sizes[d], nullptr);
    }
    if (r) return r;
  }
  return ZLM_RES_OK;
}

void zolmadomain_clear(zlmtaskt *task)
{
  zolmadomain_list &d = listof(task);
  if (d.maxnum == 0) return;
  // Has to run before num is reset and the params array is freed, as it needs both to find the
  // records.
  for (int64_t k = 0; k < d.num; ++k) freepower(task, &d.params[k]);
  d.num = d.maxnum = 0;
  SYSENV_FREE(task->sys, d.types);
  SYSENV_FREE(task->sys, d.sizes);
  SYSENV_FREE(task->sys, d.params);
  d.types = nullptr;
  d.sizes = nullptr;
  d.params = nullptr;
  // Passing null tells the name store that there are no domain slots any more, matching the
  // capacity of zero.
  zolmanam_onmaxnumdomain(task, nullptr);
}

// Sizes the arrays for zolmadomain_fill, and both must skip the same types. For R with n = 5, an
// exponential cone, and a power cone with n = 4 and nleft = 2, it gives 1 + 0 + 2 = 3 integers and
// 2 weights.
int32_t zolmadomain_collect(zlmtaskt *task, void **list, int64_t *numint, int64_t *numweight)
{
  const zolmadomain_list &d = listof(task);
  if (list) *list = nullptr;
  int64_t ints = 0, weights = 0;
  for (int64_t k = 0; k < d.num; ++k) {
    if (d.types[k] == ZLM_DOMAIN_PRIMAL_EXP_CONE || d.types[k] == ZLM_DOMAIN_DUAL_EXP_CONE)
      continue;
    ints += d.params[k] ? 2 : 1;
    if (d.params[k]) weights += d.params[k]->nleft;
  }
  *numint = ints;
  *numweight = weights;
  return ZLM_RES_OK;
}

// The caller provides num types and the integer and weight counts from zolmadomain_collect, with
// the list unchanged in between. In the example given there, ints becomes 5, 4, 2.
int32_t zolmadomain_fill(zlmtaskt *task, int32_t *types, int64_t *ints, double *weights)
{
  const zolmadomain_list &d = listof(task);
  int64_t ni = 0, nw = 0;
  for (int64_t k = 0; k < d.num; ++k) {
    types[k] = d.types[k];
    // The type is still written for exponential cones; only the size is left out, because it is
    // always 3.
    if (d.types[k] == ZLM_DOMAIN_PRIMAL_EXP_CONE || d.types[k] == ZLM_DOMAIN_DUAL_EXP_CONE)
      continue;
    ints[ni++] = d.sizes[k];
    if (const zolmadomain_power *p = d.params[k]) {
      ints[ni++] = p->nleft;
      std::copy_n(p->alpha, p->nleft, weights + nw);
      nw += p->nleft;
    }
  }
  return ZLM_RES_OK;
}

// ---- Exported functions ---------------------------------------------------------------

ZLMrescodee ZLM_appendrdomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_R, n, domidx);
}

ZLMrescodee ZLM_appendrzerodomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_RZERO, n, domidx);
}

ZLMrescodee ZLM_appendrplusdomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_RPLUS, n, domidx);
}

ZLMrescodee ZLM_appendrminusdomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_RMINUS, n, domidx);
}

ZLMrescodee ZLM_appendquadraticconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_QUADRATIC_CONE, n, domidx);
}

ZLMrescodee ZLM_appendrquadraticconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_RQUADRATIC_CONE, n, domidx);
}

ZLMrescodee ZLM_appendprimalexpconedomain(ZLMtask_t task, ZLMint64t *domidx)
{
  // The caller gives no dimension: 3 is the only one checkdimension accepts for this type.
  return appendplain(task, ZLM_DOMAIN_PRIMAL_EXP_CONE, 3, domidx);
}

ZLMrescodee ZLM_appenddualexpconedomain(ZLMtask_t task, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_DUAL_EXP_CONE, 3, domidx);
}

ZLMrescodee ZLM_appendprimalpowerconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t nleft,
                                            const ZLMrealt *alpha, ZLMint64t *domidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return appendpower(task, ZLM_DOMAIN_PRIMAL_POWER_CONE, n, nleft, alpha, domidx);
}

ZLMrescodee ZLM_appenddualpowerconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t nleft,
                                          const ZLMrealt *alpha, ZLMint64t *domidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return appendpower(task, ZLM_DOMAIN_DUAL_POWER_CONE, n, nleft, alpha, domidx);
}

// num counts the cones, and alpha must hold the sum of all nleft entries.
ZLMrescodee ZLM_appendprimalpowerconedomainseq(ZLMtask_t task, ZLMint64t num, const ZLMint64t *n,
                                               const ZLMint64t *nleft, const ZLMrealt *alpha,
                                               ZLMint64t *domidx)
{
  return appendpowerseq(task, ZLM_DOMAIN_PRIMAL_POWER_CONE, num, n, nleft, alpha, domidx);
}

ZLMrescodee ZLM_appenddualpowerconedomainseq(ZLMtask_t task, ZLMint64t num, const ZLMint64t *n,
                                             const ZLMint64t *nleft, const ZLMrealt *alpha,
                                             ZLMint64t *domidx)
{
  return appendpowerseq(task, ZLM_DOMAIN_DUAL_POWER_CONE, num, n, nleft, alpha, domidx);
}

ZLMrescodee ZLM_appendprimalgeomeanconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE, n, domidx);
}

ZLMrescodee ZLM_appenddualgeomeanconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_DUAL_GEO_MEAN_CONE, n, domidx);
}

ZLMrescodee ZLM_appendsvecpsdconedomain(ZLMtask_t task, ZLMint64t n, ZLMint64t *domidx)
{
  return appendplain(task, ZLM_DOMAIN_SVEC_PSD_CONE, n, domidx);
}

// A value below the capacity is ignored: the list only grows.
ZLMrescodee ZLM_putmaxnumdomain(ZLMtask_t task, ZLMint64t maxnumdomain)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumdomain <= listof(task).maxnum) return ZLM_RES_OK;
  // Reserves exactly the requested capacity, without the doubling that appends use.
  return grow(task, maxnumdomain);
}

ZLMrescodee ZLM_getnumdomain(ZLMtask_t task, ZLMint64t *numdomain)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numdomain) *numdomain = listof(task).num;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdomaintype(ZLMtask_t task, ZLMint64t domidx, ZLMint32t *domtype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadomain_checkidx(task, domidx)) return r;
  if (domtype) *domtype = listof(task).types[domidx];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdomainn(ZLMtask_t task, ZLMint64t domidx, ZLMint64t *n)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadomain_checkidx(task, domidx)) return r;
  if (n) *n = listof(task).sizes[domidx];
  return ZLM_RES_OK;
}

// Either output may be null.
ZLMrescodee ZLM_getpowerdomaininfo(ZLMtask_t task, ZLMint64t domidx, ZLMint64t *n, ZLMint64t *nleft)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkpower(task, domidx)) return r;
  if (n) *n = listof(task).sizes[domidx];
  // checkpower has confirmed a power type, and appendpower stores a record with each of those, so
  // the pointer can be followed without a null test.
  if (nleft) *nleft = listof(task).params[domidx]->nleft;
  return ZLM_RES_OK;
}

// alpha must have room for nleft values, which ZLM_getpowerdomaininfo returns. The weights come
// back as they were given, not divided by their sum.
ZLMrescodee ZLM_getpowerdomainalpha(ZLMtask_t task, ZLMint64t domidx, ZLMrealt *alpha)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkpower(task, domidx)) return r;
  const zolmadomain_power *p = listof(task).params[domidx];
  if (alpha) std::copy_n(p->alpha, p->nleft, alpha);
  return ZLM_RES_OK;
}
