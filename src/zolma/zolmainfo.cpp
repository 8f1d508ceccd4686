// Information items of a task: the three public kinds (double, integer,
// 64-bit) read by index and by name, the names and counts of the items, and
// the internal accessors through which the library records them, also for
// the three private kinds.
//
// An index outside its kind is reported with its kind's code (1219, 1220,
// 1225) by the exported functions and is a fatal consistency failure in the
// internal accessors; an unknown name is reported once (1230, 1231, 1234).
// A failed call leaves the caller's output as it was.
#include <cstring>

#include "cpub/sysenv.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

// Moves single values between callers and six arrays held in the task, one array per kind of item.
// The exported functions check the task handle first, then turn an index or a name into an array
// position and answer a bad request with a response code. Reads by name go through findindex,
// which takes both the name table and the error code from the kind. The internal accessors skip
// the handle check and stop the task on a bad index, without touching the array.
void zolmainfo_clear(zlmtaskt *task)
{
  // The sizes come from the members themselves, so this works only while they are arrays inside
  // the task; for a pointer member, sizeof would give just the size of the pointer.
  std::memset(task->iinf, 0, sizeof task->iinf);
  std::memset(task->liinf, 0, sizeof task->liinf);
  std::memset(task->dinf, 0, sizeof task->dinf);
  std::memset(task->iinfprivate, 0, sizeof task->iinfprivate);
  std::memset(task->liinfprivate, 0, sizeof task->liinfprivate);
  std::memset(task->dinfprivate, 0, sizeof task->dinfprivate);
}

// ---- By index ------------------------------------------------------------------------

ZLMrescodee ZLM_getdouinf(ZLMtask_t task, ZLMint32t whichdinf, ZLMrealt *dvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The cast folds two tests into one: -1 becomes 4294967295 and fails the comparison, so a
  // negative index needs no test of its own.
  if (static_cast<uint32_t>(whichdinf) >= ZOLMA_NUM_DINF)
    return resreport_err_inf_dou_index(__FILE__, __LINE__, task, whichdinf);
  // A null output pointer is accepted; the call then only checks the handle and the index.
  if (dvalue) *dvalue = task->dinf[whichdinf];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getintinf(ZLMtask_t task, ZLMint32t whichiinf, ZLMint32t *ivalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (static_cast<uint32_t>(whichiinf) >= ZOLMA_NUM_IINF)
    return resreport_err_inf_int_index(__FILE__, __LINE__, task, whichiinf);
  if (ivalue) *ivalue = task->iinf[whichiinf];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getlintinf(ZLMtask_t task, ZLMint32t whichliinf, ZLMint64t *ivalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (static_cast<uint32_t>(whichliinf) >= ZOLMA_NUM_LIINF)
    return resreport_err_inf_lint_index(__FILE__, __LINE__, task, whichliinf);
  if (ivalue) *ivalue = task->liinf[whichliinf];
  return ZLM_RES_OK;
}

// ---- By name, names and counts -----------------------------------------------------------

namespace {

// Gives the error reports a text to print when the caller passed a null name.
const char *orempty(const char *text) { return text ? text : ""; }

// The index of a named item of a kind; reported with the kind's code when
// the name is unknown.
int32_t findindex(zlmtaskt *task, int32_t inftype, const char *name, int32_t *index)
{
  // Taken once for the whole function, so each report below carries this position, whichever kind
  // failed.
  const char *f = __FILE__;
  const int l = __LINE__;
  // The lookup writes to this local, and the caller's index is set only after it succeeds.
  int32_t value = 0;
  switch (inftype) {
  case ZLM_INF_DOU_TYPE:
    // The null test must come first: it keeps a null name away from the lookup and reports it as
    // an empty name.
    if (!name || !constnames_dinfitem_fromstr(name, &value))
      return resreport_err_inf_dou_name(f, l, task, orempty(name));
    break;
  case ZLM_INF_INT_TYPE:
    if (!name || !constnames_iinfitem_fromstr(name, &value))
      return resreport_err_inf_int_name(f, l, task, orempty(name));
    break;
  case ZLM_INF_LINT_TYPE:
    if (!name || !constnames_liinfitem_fromstr(name, &value))
      return resreport_err_inf_lint_name(f, l, task, orempty(name));
    break;
  // The kind is judged before the name, so an unknown kind gives this error even when the name is
  // null too.
  default: return resreport_err_inf_type(f, l, task, inftype);
  }
  *index = value;
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getnadouinf(ZLMtask_t task, const char *infitemname, ZLMrealt *dvalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t k = 0;
  // The handle has to be checked before this call, since findindex reports its errors on the task.
  if (const int32_t r = findindex(task, ZLM_INF_DOU_TYPE, infitemname, &k)) return r;
  // The index is not compared with the count here: the name table must yield only positions that
  // exist in this kind's array.
  if (dvalue) *dvalue = task->dinf[k];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnaintinf(ZLMtask_t task, const char *infitemname, ZLMint32t *ivalue)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t k = 0;
  if (const int32_t r = findindex(task, ZLM_INF_INT_TYPE, infitemname, &k)) return r;
  if (ivalue) *ivalue = task->iinf[k];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getinfindex(ZLMtask_t task, ZLMint32t inftype, const char *infname,
                            ZLMint32t *infindex)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t k = 0;
  if (const int32_t r = findindex(task, inftype, infname, &k)) return r;
  // The index counts within its kind, so it is meaningful only to the functions for that same
  // kind.
  if (infindex) *infindex = k;
  return ZLM_RES_OK;
}

// The prefix goes into the buffer first and stays there when the index is
// out of range.
ZLMrescodee ZLM_getinfname(ZLMtask_t task, ZLMint32t inftype, ZLMint32t whichinf, char *infname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const char *f = __FILE__;
  const int l = __LINE__;
  const char *prefix = nullptr;
  const char *name = nullptr;
  // The switch only records an index error; reporting waits until the prefix has been copied.
  int32_t code = ZLM_RES_OK;
  switch (inftype) {
  case ZLM_INF_LINT_TYPE:
    prefix = "ZLM_LIINF_";
    // The table's null answer serves as the range test, so no count is compared here.
    name = constnames_liinfitem_name(whichinf);
    if (!name) code = ZLM_RES_ERR_INF_LINT_INDEX;
    break;
  case ZLM_INF_INT_TYPE:
    prefix = "ZLM_IINF_";
    name = constnames_iinfitem_name(whichinf);
    if (!name) code = ZLM_RES_ERR_INF_INT_INDEX;
    break;
  case ZLM_INF_DOU_TYPE:
    prefix = "ZLM_DINF_";
    name = constnames_dinfitem_name(whichinf);
    if (!name) code = ZLM_RES_ERR_INF_DOU_INDEX;
    break;
  // Leaves before the copy, so an unknown kind does not touch the caller's buffer, while a bad
  // index does.
  default: return resreport_err_inf_type(f, l, task, inftype);
  }
  // No length is passed in, so the caller's buffer must have room for ZLM_MAX_STR_LEN bytes.
  if (infname) sysenv_strlcpy(ZLM_MAX_STR_LEN, infname, prefix);
  switch (code) {
  case ZLM_RES_ERR_INF_LINT_INDEX: return resreport_err_inf_lint_index(f, l, task, whichinf);
  case ZLM_RES_ERR_INF_INT_INDEX: return resreport_err_inf_int_index(f, l, task, whichinf);
  case ZLM_RES_ERR_INF_DOU_INDEX: return resreport_err_inf_dou_index(f, l, task, whichinf);
  default: break;
  }
  if (infname) {
    // The name is joined directly to the prefix: after "ZLM_IINF_" used is 9, so the name starts
    // at infname[9] and the bound shrinks by 9.
    const size_t used = std::strlen(infname);
    sysenv_strlcpy(ZLM_MAX_STR_LEN - used, infname + used, name);
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getinfmax(ZLMtask_t task, ZLMint32t inftype, ZLMint32t *infmax)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t count = 0;
  // Valid indexes run from 0 to the count less one. The private kinds cannot be asked for.
  switch (inftype) {
  case ZLM_INF_LINT_TYPE: count = ZOLMA_NUM_LIINF; break;
  case ZLM_INF_INT_TYPE: count = ZOLMA_NUM_IINF; break;
  case ZLM_INF_DOU_TYPE: count = ZOLMA_NUM_DINF; break;
  default:
    // Here the output is written although the call fails: a loop up to the returned maximum then
    // has nothing to visit.
    if (infmax) *infmax = 0;
    return resreport_err_inf_type(__FILE__, __LINE__, task, inftype);
  }
  if (infmax) *infmax = count;
  return ZLM_RES_OK;
}

// ---- Internal accessors ------------------------------------------------------------------

namespace {

constexpr const char *kSource = "src/zolma/zolmainfo";

// The line is the caller's, so the failure points to the accessor that got the bad index and not
// to this helper. The false result matters if the stop returns: the accessor then skips the array.
bool inrange(zlmtaskt *task, int32_t k, int32_t count, int line)
{
  if (static_cast<uint32_t>(k) < static_cast<uint32_t>(count)) return true;
  zolmasys_fatalstop(task, kSource, line, "Assertion failed");
  return false;
}

}  // namespace

double zolmainfo_getdinf(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_DINF, __LINE__) ? task->dinf[k] : 0.0;
}
int32_t zolmainfo_getiinf(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_IINF, __LINE__) ? task->iinf[k] : 0;
}
int64_t zolmainfo_getliinf(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_LIINF, __LINE__) ? task->liinf[k] : 0;
}
void zolmainfo_putdinf(zlmtaskt *task, int32_t k, double v)
{
  if (inrange(task, k, ZOLMA_NUM_DINF, __LINE__)) task->dinf[k] = v;
}
void zolmainfo_putiinf(zlmtaskt *task, int32_t k, int32_t v)
{
  if (inrange(task, k, ZOLMA_NUM_IINF, __LINE__)) task->iinf[k] = v;
}
void zolmainfo_putliinf(zlmtaskt *task, int32_t k, int64_t v)
{
  if (inrange(task, k, ZOLMA_NUM_LIINF, __LINE__)) task->liinf[k] = v;
}
void zolmainfo_adddinf(zlmtaskt *task, int32_t k, double v)
{
  if (inrange(task, k, ZOLMA_NUM_DINF, __LINE__)) task->dinf[k] += v;
}
void zolmainfo_addiinf(zlmtaskt *task, int32_t k, int32_t v)
{
  // Adding as unsigned makes an overflow wrap where a signed sum would be undefined: 2147483647
  // plus 1 is stored as -2147483648.
  if (inrange(task, k, ZOLMA_NUM_IINF, __LINE__))
    task->iinf[k] = static_cast<int32_t>(static_cast<uint32_t>(task->iinf[k]) +
                                         static_cast<uint32_t>(v));
}
// The private kinds have arrays and counts of their own, so the same k means a different item here
// than in zolmainfo_getdinf.
double zolmainfo_getdinfprivate(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_DINF_PRIVATE, __LINE__) ? task->dinfprivate[k] : 0.0;
}
int32_t zolmainfo_getiinfprivate(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_IINF_PRIVATE, __LINE__) ? task->iinfprivate[k] : 0;
}
int64_t zolmainfo_getliinfprivate(zlmtaskt *task, int32_t k)
{
  return inrange(task, k, ZOLMA_NUM_LIINF_PRIVATE, __LINE__) ? task->liinfprivate[k] : 0;
}
void zolmainfo_putdinfprivate(zlmtaskt *task, int32_t k, double v)
{
  if (inrange(task, k, ZOLMA_NUM_DINF_PRIVATE, __LINE__)) task->dinfprivate[k] = v;
}
void zolmainfo_putiinfprivate(zlmtaskt *task, int32_t k, int32_t v)
{
  if (inrange(task, k, ZOLMA_NUM_IINF_PRIVATE, __LINE__)) task->iinfprivate[k] = v;
}
void zolmainfo_putliinfprivate(zlmtaskt *task, int32_t k, int64_t v)
{
  // Tested here and not through inrange, whose message is fixed, because this failure reports the
  // index itself.
  if (static_cast<uint32_t>(k) < static_cast<uint32_t>(ZOLMA_NUM_LIINF_PRIVATE)) {
    task->liinfprivate[k] = v;
    return;
  }
  // Reached only with a bad index, as the valid case has returned above.
  zolmasys_fatalstop(task, kSource, __LINE__, "%d", k);
}
