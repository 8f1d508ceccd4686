// The value <-> text functions of the interface that take a task: problem
// types, bound keys, status keys and legacy cone types, and the symbolic
// constants by index. Each checks the task first (1061, nothing written);
// the failures the interface reports go through the task's reporters.
#include "zolma.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmaenumtext.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

#include <cstdio>
#include <cstring>

namespace {

void puttext(char *buffer, const char *text)
{
  if (buffer) std::snprintf(buffer, ZLM_MAX_STR_LEN, "%s", text);
}

}  // namespace

ZLMrescodee ZLM_probtypetostr(ZLMtask_t task, ZLMint32t probtype, char *str)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  puttext(str, zolmaenum_probtypetext(probtype));
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_bktostr(ZLMtask_t task, ZLMint32t bk, char *str)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const char *name = constnames_boundkey_name(bk);
  puttext(str, name ? name : "");
  return name ? ZLM_RES_OK : resreport_err_inv_bk(__FILE__, __LINE__, task, bk);
}

int32_t zolmadef_sk_code(zlmtaskt *task, int32_t key, char *buffer)
{
  const char *code = zolmadef_sk_text(key);
  if (buffer) std::snprintf(buffer, 3, "%s", code ? code : "");
  return code ? ZLM_RES_OK : resreport_err_inv_sk(__FILE__, __LINE__, task, key);
}

ZLMrescodee ZLM_sktostr(ZLMtask_t task, ZLMint32t sk, char *str)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmadef_sk_code(task, sk, str);
}

ZLMrescodee ZLM_strtosk(ZLMtask_t task, const char *str, ZLMint32t *sk)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (zolmadef_sk_fromcode(task, str, sk) == ZLM_RES_OK) return ZLM_RES_OK;
  return resreport_err_inv_sk_str(__FILE__, __LINE__, task, str ? str : "");
}

ZLMrescodee ZLM_conetypetostr(ZLMtask_t task, ZLMint32t ct, char *str)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const char *name = constnames_conetype_name(ct);
  if (!name) return ZLM_RES_ERR_CONE_TYPE;
  puttext(str, name);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_strtoconetype(ZLMtask_t task, const char *str, ZLMint32t *conetype)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t value = 0;
  if (!str || !constnames_conetype_fromstr(str, &value)) return ZLM_RES_ERR_CONE_TYPE_STR;
  if (conetype) *conetype = value;
  return ZLM_RES_OK;
}

int32_t zolmadef_checkitemindex(const char *file, int line, zlmtaskt *task, const char *arg,
                                int32_t item, int32_t index)
{
  int32_t count;
  switch (item) {
  case ZLM_PI_VAR: count = task->numvar; break;
  case ZLM_PI_CON: count = task->numcon; break;
  case ZLM_PI_CONE: count = task->numcone; break;
  default: return resreport_err_pro_item(file, line, task, item);
  }
  if (index < 0) return resreport_err_index_is_too_small(file, line, task, index, arg);
  if (index >= count) return resreport_err_index_is_too_large(file, line, task, index, arg);
  return ZLM_RES_OK;
}

int32_t zolmadef_symmatresult(const char *file, int line, zlmtaskt *task, int32_t result)
{
  if (result == SOSSM_OK) return ZLM_RES_OK;
  if (result == SOSSM_SPACE) return ZLM_RES_ERR_SPACE;
  zolmasys_assert(task, file, line, 0);
  return ZLM_RES_OK;
}

// ---- Symbolic constants by index ------------------------------------------------------

ZLMrescodee ZLM_getsymbcondim(ZLMenv_t env, ZLMint32t *num, size_t *maxlen)
{
  if (num) *num = 0;
  if (maxlen) *maxlen = 0;
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  int32_t n = 0, longest = 0;
  zolmadef_symbcondim(&n, &longest);
  if (num) *num = n;
  if (maxlen) *maxlen = static_cast<size_t>(longest);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getsymbcon(ZLMtask_t task, ZLMint32t i, ZLMint32t sizevalue, char *name,
                           ZLMint32t *value)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int32_t length = 0;
  switch (zolmadef_symbcon(i, sizevalue, name, value, &length)) {
  case ZOLMADEF_SYMBCON_INDEX_TOO_SMALL:
    return resreport_err_index_is_too_small(__FILE__, __LINE__, task, i, "i");
  case ZOLMADEF_SYMBCON_INDEX_TOO_LARGE:
    return resreport_err_index_is_too_large(__FILE__, __LINE__, task, i, "i");
  case ZOLMADEF_SYMBCON_CUT:
    return resreport_wrn_name_max_len(__FILE__, __LINE__, task, length, sizevalue);
  default:
    return ZLM_RES_OK;
  }
}
