// Value -> text functions of the interface for problem types, problem and
// solution statuses, information items and callback codes. Each writes into
// a caller's buffer of ZLM_MAX_STR_LEN bytes (a null buffer is skipped) and
// returns a response code without reporting it. Values are tested as
// unsigned, so a negative value is outside every range. The forms that need
// a task's reporting (bound keys, status keys, cone types) build on the same
// tables from the task code.
#include "zolma/messages/zolmaenumtext.h"

#include "zolma.h"
#include "zolma/messages/constnames.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr const char *kProbtypeText[] = {
    "LO (linear optimization problem)",
    "QO (quadratic optimization problem)",
    "QCQO (quadratically constrained optimization problem)",
    "CONIC (conic optimization problem)",
    "MIXED (mixed nonlinear and conic optimization problem)",
};

constexpr const char *kProstaText[] = {
    "UNKNOWN",           "PRIMAL_AND_DUAL_FEASIBLE",   "PRIMAL_FEASIBLE",
    "DUAL_FEASIBLE",     "PRIMAL_INFEASIBLE",          "DUAL_INFEASIBLE",
    "PRIMAL_AND_DUAL_INFEASIBLE", "ILL_POSED",         "PRIMAL_INFEASIBLE_OR_UNBOUNDED",
};

constexpr const char *kSolstaText[] = {
    "UNKNOWN",         "OPTIMAL",               "PRIMAL_FEASIBLE",
    "DUAL_FEASIBLE",   "PRIMAL_AND_DUAL_FEASIBLE", "PRIMAL_INFEASIBLE_CER",
    "DUAL_INFEASIBLE_CER", "PRIMAL_ILLPOSED_CER", "DUAL_ILLPOSED_CER",
    "INTEGER_OPTIMAL",
};

template <size_t N>
const char *pick(const char *const (&texts)[N], int32_t value)
{
  return static_cast<uint32_t>(value) < N ? texts[value] : nullptr;
}

void puttext(char *buffer, const char *text)
{
  if (buffer) std::snprintf(buffer, ZLM_MAX_STR_LEN, "%s", text);
}

// Item name without prefix, or the empty text and the item's error code.
ZLMrescodee itemname(const char *name, ZLMrescodee invalid, char *buffer)
{
  puttext(buffer, name ? name : "");
  return name ? ZLM_RES_OK : invalid;
}

}  // namespace

const char *zolmaenum_probtypetext(int32_t probtype)
{
  const char *text = pick(kProbtypeText, probtype);
  return text ? text : "INVALID";
}

ZLMrescodee ZLM_prostatostr(ZLMtask_t, ZLMint32t problemsta, char *str)
{
  const char *text = pick(kProstaText, problemsta);
  if (str == nullptr) return ZLM_RES_OK;
  if (text)
    puttext(str, text);
  else
    std::snprintf(str, ZLM_MAX_STR_LEN, "INVALID CODE(%d)", static_cast<int>(problemsta));
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_solstatostr(ZLMtask_t, ZLMint32t solutionsta, char *str)
{
  const char *text = pick(kSolstaText, solutionsta);
  if (str == nullptr) return ZLM_RES_OK;
  if (text)
    puttext(str, text);
  else
    std::snprintf(str, ZLM_MAX_STR_LEN, "INVALID code(%d)", static_cast<int>(solutionsta));
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_dinfitemtostr(ZLMint32t item, char *str)
{
  return itemname(constnames_dinfitem_name(item), ZLM_RES_ERR_INV_DINF, str);
}

ZLMrescodee ZLM_iinfitemtostr(ZLMint32t item, char *str)
{
  return itemname(constnames_iinfitem_name(item), ZLM_RES_ERR_INV_IINF, str);
}

ZLMrescodee ZLM_liinfitemtostr(ZLMint32t item, char *str)
{
  return itemname(constnames_liinfitem_name(item), ZLM_RES_ERR_INV_LIINF, str);
}

ZLMrescodee ZLM_callbackcodetostr(ZLMint32t code, char *str)
{
  if (str) constnames_callbackcode_fullname(code, str);
  return ZLM_RES_OK;
}
