// Character codes and status names of the task format (zolmataskfmt.h):
// one table per kind, read in both directions.
#include "zolma/formats/zolmataskfmt.h"

#include "zolma.h"

namespace {

// Each table is indexed by the enum value itself, so the letters must keep the numeric order of
// the constants; a new constant needs its letter at the same position and a wider range test in
// the function that reads the table.
constexpr char kBoundKeys[] = "luxfr";          // ZLM_BK_LO .. ZLM_BK_RA
constexpr char kConeTypes[] = "qrexpoz";        // ZLM_CT_QUAD .. ZLM_CT_ZERO
constexpr char kDomainTypes[] = "R0+-qrexpogGV";  // ZLM_DOMAIN_R .. ZLM_DOMAIN_SVEC_PSD_CONE
constexpr char kStatusKeys[] = "?bslux*";         // ZLM_SK_UNK .. ZLM_SK_INF

constexpr const char *kProsta[] = {"UNKNOWN",     "PRIM_AND_DUAL_FEAS",  "PRIM_FEAS",
                                   "DUAL_FEAS",   "PRIM_INFEAS",         "DUAL_INFEAS",
                                   "PRIM_AND_DUAL_INFEAS", "ILL_POSED",
                                   "PRIM_INFEAS_OR_UNBOUNDED"};
constexpr const char *kSolsta[] = {"UNKNOWN",          "OPTIMAL",           "PRIM_FEAS",
                                   "DUAL_FEAS",        "PRIM_AND_DUAL_FEAS", "PRIM_INFEAS_CER",
                                   "DUAL_INFEAS_CER",  "PRIM_ILLPOSED_CER",  "DUAL_ILLPOSED_CER",
                                   "INTEGER_OPTIMAL"};

}  // namespace

// A key outside 0..4 gives 'f', the letter of a free bound, so a caller cannot tell the two apart.
char taskfmt_boundkey_code(int32_t bk) { return bk >= 0 && bk <= 4 ? kBoundKeys[bk] : 'f'; }

// The zero character marks a type without a letter; callers must test for it before they put the
// result into text.
char taskfmt_conetype_code(int32_t ct) { return ct >= 0 && ct <= 6 ? kConeTypes[ct] : '\0'; }

char taskfmt_domaintype_code(int32_t type)
{
  return type >= 0 && type <= 12 ? kDomainTypes[type] : '\0';
}

char taskfmt_statuskey_code(int32_t sk) { return sk >= 0 && sk <= 6 ? kStatusKeys[sk] : '?'; }

// Undoes taskfmt_boundkey_code. 'f' has no case of its own: it shares the default with every
// unknown byte, and both read as a free bound.
int32_t taskfmt_boundkey_fromcode(uint8_t c)
{
  switch (c) {
  case 'l': return ZLM_BK_LO;
  case 'u': return ZLM_BK_UP;
  case 'x': return ZLM_BK_FX;
  case 'r': return ZLM_BK_RA;
  default: return ZLM_BK_FR;
  }
}

int32_t taskfmt_statuskey_fromcode(uint8_t c)
{
  switch (c) {
  case 'b': return ZLM_SK_BAS;
  case 's': return ZLM_SK_SUPBAS;
  case 'l': return ZLM_SK_LOW;
  case 'u': return ZLM_SK_UPR;
  case 'x': return ZLM_SK_FIX;
  case '*': return ZLM_SK_INF;
  default: return ZLM_SK_UNK;
  }
}

// The upper limit 8 is the last index of kProsta and must grow with it; other values give nullptr,
// not a text.
const char *taskfmt_prosta_name(int32_t prosta)
{
  return prosta >= 0 && prosta <= 8 ? kProsta[prosta] : nullptr;
}

const char *taskfmt_solsta_name(int32_t solsta)
{
  return solsta >= 0 && solsta <= 9 ? kSolsta[solsta] : nullptr;
}
