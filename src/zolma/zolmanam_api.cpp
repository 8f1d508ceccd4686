// Exported name functions of a task (get, length, put and lookup per item
// class, the task and objective names, the longest name, the name analysis
// for the file formats), the generic names of the writers and the copies of
// names between tasks. Index faults are reported before anything is done.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cpub/sysenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmatask.h"

namespace {

int64_t namelength(const char *name) { return static_cast<int64_t>(std::strlen(name)); }

// 1203 / 1204 against the class count, with the index as passed.
int32_t checkitem(zlmtaskt *task, int32_t c, int64_t item, const char *arg)
{
  if (item < 0) return resreport_err_index_is_too_small(__FILE__, __LINE__, task, item, arg);
  if (item >= zolmanam_count(task, c))
    return resreport_err_index_is_too_large(__FILE__, __LINE__, task, item, arg);
  return ZLM_RES_OK;
}

// The index check of the puts of domains, ACCs and DJCs.
int32_t checkputitem(zlmtaskt *task, int32_t c, int64_t item, const char *arg)
{
  const int64_t count = zolmanam_count(task, c);
  const bool bad = item < 0 || item >= count;
  const char *f = __FILE__;
  const int l = __LINE__;
  switch (c) {
  case ZOLMANAM_DOMAIN:
    return bad ? resreport_err_domain_invalid_index(f, l, task, item, count) : ZLM_RES_OK;
  case ZOLMANAM_ACC:
    return bad ? resreport_err_acc_invalid_index(f, l, task, item, count) : ZLM_RES_OK;
  case ZOLMANAM_DJC:
    return bad ? resreport_err_djc_invalid_index(f, l, task, item, count) : ZLM_RES_OK;
  default: return checkitem(task, c, item, arg);
  }
}

// Copies a name when it is shorter than the buffer; else 1750 with the
// buffer's first byte cleared.
int32_t copyname(zlmtaskt *task, const char *name, int32_t size, char *buffer)
{
  const int64_t length = namelength(name);
  if (length >= size) {
    if (size > 0) buffer[0] = '\0';
    return resreport_err_name_max_len(__FILE__, __LINE__, task, name, length, size);
  }
  std::memcpy(buffer, name, static_cast<size_t>(length) + 1);
  return ZLM_RES_OK;
}

int32_t getname(zlmtaskt *task, int32_t c, int64_t item, const char *arg, int32_t size,
                char *buffer)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkitem(task, c, item, arg)) return r;
  if (!buffer) return ZLM_RES_OK;
  return copyname(task, zolmanam_getname(task, c, item), size, buffer);
}

int32_t getnamelen(zlmtaskt *task, int32_t c, int64_t item, const char *arg, int32_t *len)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkitem(task, c, item, arg)) return r;
  if (len) *len = static_cast<int32_t>(namelength(zolmanam_getname(task, c, item)));
  return ZLM_RES_OK;
}

int32_t putname(zlmtaskt *task, int32_t c, int64_t item, const char *arg, const char *name)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkputitem(task, c, item, arg)) return r;
  return zolmanam_putname(task, c, item, name);
}

int32_t getnameindex(zlmtaskt *task, int32_t c, const char *name, int32_t *found,
                     int32_t *index)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t at = 0;
  const int32_t r = zolmanam_lookup(task, c, name, found, &at);
  if (index) *index = static_cast<int32_t>(at);
  return r;
}

// A stored name into a buffer, or 1289 with the size and "maxlen".
int32_t copyorlength(zlmtaskt *task, const char *name, int32_t size, char *buffer)
{
  if (size <= 0 || namelength(name) >= size)
    return resreport_err_max_len_is_too_small(__FILE__, __LINE__, task, size, "maxlen");
  if (buffer) std::memcpy(buffer, name, std::strlen(name) + 1);
  return ZLM_RES_OK;
}

}  // namespace

// ---- Items of the seven classes --------------------------------------------------------

ZLMrescodee ZLM_getconname(ZLMtask_t task, ZLMint32t i, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_CON, i, "i", sizename, name);
}
ZLMrescodee ZLM_getvarname(ZLMtask_t task, ZLMint32t j, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_VAR, j, "j", sizename, name);
}
ZLMrescodee ZLM_getconename(ZLMtask_t task, ZLMint32t k, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_CONE, k, "k", sizename, name);
}
ZLMrescodee ZLM_getbarvarname(ZLMtask_t task, ZLMint32t j, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_BARVAR, j, "j", sizename, name);
}
ZLMrescodee ZLM_getdomainname(ZLMtask_t task, ZLMint64t domidx, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_DOMAIN, domidx, "domidx", sizename, name);
}
ZLMrescodee ZLM_getaccname(ZLMtask_t task, ZLMint64t accidx, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_ACC, accidx, "accidx", sizename, name);
}
ZLMrescodee ZLM_getdjcname(ZLMtask_t task, ZLMint64t djcidx, ZLMint32t sizename, char *name)
{
  return getname(task, ZOLMANAM_DJC, djcidx, "djcidx", sizename, name);
}

ZLMrescodee ZLM_getconnamelen(ZLMtask_t task, ZLMint32t i, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_CON, i, "i", len);
}
ZLMrescodee ZLM_getvarnamelen(ZLMtask_t task, ZLMint32t j, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_VAR, j, "j", len);
}
ZLMrescodee ZLM_getconenamelen(ZLMtask_t task, ZLMint32t k, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_CONE, k, "k", len);
}
ZLMrescodee ZLM_getbarvarnamelen(ZLMtask_t task, ZLMint32t j, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_BARVAR, j, "j", len);
}
ZLMrescodee ZLM_getdomainnamelen(ZLMtask_t task, ZLMint64t domidx, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_DOMAIN, domidx, "domidx", len);
}
ZLMrescodee ZLM_getaccnamelen(ZLMtask_t task, ZLMint64t accidx, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_ACC, accidx, "accidx", len);
}
ZLMrescodee ZLM_getdjcnamelen(ZLMtask_t task, ZLMint64t djcidx, ZLMint32t *len)
{
  return getnamelen(task, ZOLMANAM_DJC, djcidx, "djcidx", len);
}

ZLMrescodee ZLM_putconname(ZLMtask_t task, ZLMint32t i, const char *name)
{
  return putname(task, ZOLMANAM_CON, i, "i", name);
}
ZLMrescodee ZLM_putvarname(ZLMtask_t task, ZLMint32t j, const char *name)
{
  return putname(task, ZOLMANAM_VAR, j, "j", name);
}
ZLMrescodee ZLM_putconename(ZLMtask_t task, ZLMint32t k, const char *name)
{
  return putname(task, ZOLMANAM_CONE, k, "k", name);
}
ZLMrescodee ZLM_putbarvarname(ZLMtask_t task, ZLMint32t j, const char *name)
{
  return putname(task, ZOLMANAM_BARVAR, j, "j", name);
}
ZLMrescodee ZLM_putdomainname(ZLMtask_t task, ZLMint64t domidx, const char *name)
{
  return putname(task, ZOLMANAM_DOMAIN, domidx, "domidx", name);
}
ZLMrescodee ZLM_putaccname(ZLMtask_t task, ZLMint64t accidx, const char *name)
{
  return putname(task, ZOLMANAM_ACC, accidx, "accidx", name);
}
ZLMrescodee ZLM_putdjcname(ZLMtask_t task, ZLMint64t djcidx, const char *name)
{
  return putname(task, ZOLMANAM_DJC, djcidx, "djcidx", name);
}

ZLMrescodee ZLM_getconnameindex(ZLMtask_t task, const char *somename, ZLMint32t *asgn,
                                ZLMint32t *index)
{
  return getnameindex(task, ZOLMANAM_CON, somename, asgn, index);
}
ZLMrescodee ZLM_getvarnameindex(ZLMtask_t task, const char *somename, ZLMint32t *asgn,
                                ZLMint32t *index)
{
  return getnameindex(task, ZOLMANAM_VAR, somename, asgn, index);
}
ZLMrescodee ZLM_getconenameindex(ZLMtask_t task, const char *somename, ZLMint32t *asgn,
                                 ZLMint32t *index)
{
  return getnameindex(task, ZOLMANAM_CONE, somename, asgn, index);
}
ZLMrescodee ZLM_getbarvarnameindex(ZLMtask_t task, const char *somename, ZLMint32t *asgn,
                                   ZLMint32t *index)
{
  return getnameindex(task, ZOLMANAM_BARVAR, somename, asgn, index);
}

// ---- Task and objective names ----------------------------------------------------------

ZLMrescodee ZLM_gettaskname(ZLMtask_t task, ZLMint32t sizetaskname, char *taskname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!task->taskname && sizetaskname > 0) {
    if (taskname) taskname[0] = '\0';
    return ZLM_RES_OK;
  }
  return copyorlength(task, task->taskname ? task->taskname : "", sizetaskname, taskname);
}

ZLMrescodee ZLM_gettasknamelen(ZLMtask_t task, ZLMint32t *len)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (len) *len = task->taskname ? static_cast<int32_t>(namelength(task->taskname)) : 0;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putobjname(ZLMtask_t task, const char *objname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmanam_setobjname(task, objname);
}

ZLMrescodee ZLM_getobjname(ZLMtask_t task, ZLMint32t sizeobjname, char *objname)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return copyorlength(task, zolmanam_getobjname(task), sizeobjname, objname);
}

ZLMrescodee ZLM_getobjnamelen(ZLMtask_t task, ZLMint32t *len)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (len) *len = static_cast<int32_t>(namelength(zolmanam_getobjname(task)));
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getmaxnamelen(ZLMtask_t task, ZLMint32t *maxlen)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t longest = task->taskname ? namelength(task->taskname) : 0;
  longest = std::max(longest, namelength(zolmanam_getobjname(task)));
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    const int64_t count = zolmanam_count(task, c);
    for (int64_t k = 0; k < count; ++k)
      longest = std::max(longest, namelength(zolmanam_getname(task, c, k)));
  }
  if (maxlen) *maxlen = static_cast<int32_t>(longest);
  return ZLM_RES_OK;
}

// ---- Name analysis ------------------------------------------------------------------

namespace {

bool lpbyte(unsigned char b)
{
  return (b >= 33 && b <= 41) || b == 44 || (b >= 46 && b <= 57) || b == 59 ||
         (b >= 63 && b <= 90) || (b >= 95 && b <= 126);
}

// Empty names pass; otherwise no leading digit and only bytes of the LP set.
bool lpname(const char *name)
{
  if (name[0] == '\0') return true;
  if (name[0] >= '0' && name[0] <= '9') return false;
  for (const char *p = name; *p; ++p)
    if (!lpbyte(static_cast<unsigned char>(*p))) return false;
  return true;
}

int32_t analyze(zlmtaskt *task, bool (*valid)(const char *), bool cones)
{
  const char *f = __FILE__;
  const int l = __LINE__;
  const char *obj = zolmanam_getobjname(task);
  if (!valid(obj)) return resreport_err_invalid_obj_name(f, l, task, obj);
  for (int32_t i = 0; i < task->numcon; ++i) {
    const char *name = zolmanam_getconname(task, i);
    if (!valid(name)) return resreport_err_invalid_con_name(f, l, task, name, i);
  }
  for (int32_t j = 0; j < task->numvar; ++j) {
    const char *name = zolmanam_getvarname(task, j);
    if (!valid(name)) return resreport_err_invalid_var_name(f, l, task, name, j);
  }
  for (int32_t k = 0; cones && k < task->numcone; ++k) {
    const char *name = zolmanam_getconename(task, k);
    if (!valid(name)) return resreport_err_invalid_cone_name(f, l, task, name, k);
  }
  return ZLM_RES_OK;
}

bool mpsname(const char *name) { return zolmanam_isvalidname(name) != 0; }

}  // namespace

ZLMrescodee ZLM_analyzenames(ZLMtask_t task, ZLMint32t, ZLMint32t nametype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  switch (nametype) {
  case ZLM_NAME_TYPE_MPS: return analyze(task, mpsname, true);
  case ZLM_NAME_TYPE_LP: return analyze(task, lpname, false);
  default: return ZLM_RES_OK;
  }
}

int32_t zolmanam_isvalidname(const char *name)
{
  return name && name[0] != '\0' && sysenv_isprintname(name, 0) ? 1 : 0;
}

int32_t zolmanam_allvalid(zlmtaskt *task, int32_t objective, const int32_t *classes)
{
  if (objective && !zolmanam_isvalidname(zolmanam_getobjname(task))) return 0;
  for (int32_t t = 0;; ++t) {
    const int32_t c = classes ? classes[t] : t;
    if (c < 0 || c >= ZOLMANAM_NUMCLASSES) break;
    const int64_t count = zolmanam_count(task, c);
    for (int64_t k = 0; k < count; ++k)
      if (!zolmanam_isvalidname(zolmanam_getname(task, c, k))) return 0;
  }
  return 1;
}

// ---- Generic names ----------------------------------------------------------------------

namespace {

int32_t generic(const char *prefix, int64_t item, int32_t size, char *buffer)
{
  if (size > 0) sysenv_snprintf(static_cast<size_t>(size), buffer, "%s%lld", prefix,
                                static_cast<long long>(item + 1));
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmanam_objname_gen(zlmtaskt *task, int32_t flag, int32_t size, char *buffer)
{
  if (flag) {
    if (size > 0) sysenv_strlcpy(static_cast<size_t>(size), buffer, "OBJ");
    return ZLM_RES_OK;
  }
  return ZLM_getobjname(task, size, buffer);
}

int32_t zolmanam_conname_gen(zlmtaskt *task, int32_t flag, int32_t i, int32_t size, char *buffer)
{
  return flag ? generic("C", i, size, buffer) : ZLM_getconname(task, i, size, buffer);
}

int32_t zolmanam_varname_gen(zlmtaskt *task, int32_t flag, int32_t j, int32_t size, char *buffer)
{
  return flag ? generic("X", j, size, buffer) : ZLM_getvarname(task, j, size, buffer);
}

int32_t zolmanam_conename_gen(zlmtaskt *task, int32_t flag, int32_t k, int32_t size, char *buffer)
{
  return flag ? generic("K", k, size, buffer) : ZLM_getconename(task, k, size, buffer);
}

int32_t zolmanam_barvarname_gen(zlmtaskt *task, int32_t flag, int32_t j, int32_t size,
                                char *buffer)
{
  return flag ? generic("BARX", j, size, buffer) : ZLM_getbarvarname(task, j, size, buffer);
}

int32_t zolmanam_accname_gen(zlmtaskt *task, int32_t flag, int64_t k, int32_t size, char *buffer)
{
  return flag ? generic("A", k, size, buffer) : ZLM_getaccname(task, k, size, buffer);
}

const char *zolmanam_genprefixcon() { return "c"; }
const char *zolmanam_genprefixacc() { return "a"; }
const char *zolmanam_genprefixvar() { return "x"; }

// ---- Copies between tasks -----------------------------------------------------------------

int32_t zolmanam_clonenames(zlmtaskt *task, zlmtaskt *source)
{
  if (const int32_t r = ZLM_puttaskname(task, source->taskname ? source->taskname : ""))
    return r;
  if (const int32_t r = zolmanam_setobjname(task, zolmanam_getobjname(source))) return r;
  for (int32_t c = 0; c < ZOLMANAM_NUMCLASSES; ++c) {
    const int64_t count = zolmanam_count(source, c);
    for (int64_t k = 0; k < count; ++k)
      if (const int32_t r = zolmanam_putname(task, c, k, zolmanam_getname(source, c, k)))
        return r;
  }
  return ZLM_RES_OK;
}

int32_t zolmanam_copyobjname(zlmtaskt *target, zlmtaskt *source)
{
  return zolmanam_setobjname(target, zolmanam_getobjname(source));
}

int32_t zolmanam_copyconname(zlmtaskt *target, int32_t i, zlmtaskt *source, int32_t si)
{
  return zolmanam_putnameplain(target, ZOLMANAM_CON, i, zolmanam_getconname(source, si));
}

int32_t zolmanam_copyvarname(zlmtaskt *target, int32_t j, zlmtaskt *source, int32_t sj)
{
  return zolmanam_putnameplain(target, ZOLMANAM_VAR, j, zolmanam_getvarname(source, sj));
}

int32_t zolmanam_copyconename(zlmtaskt *target, int32_t k, zlmtaskt *source, int32_t sk)
{
  return zolmanam_putnameplain(target, ZOLMANAM_CONE, k, zolmanam_getconename(source, sk));
}

int32_t zolmanam_copyvarnames(zlmtaskt *target, zlmtaskt *source)
{
  for (int32_t j = 0; j < source->numvar; ++j)
    if (const int32_t r = zolmanam_copyvarname(target, j, source, j)) return r;
  return ZLM_RES_OK;
}
