// The table of symbolic constants: every constant of the C interface as a
// full name ("ZLM_" + group prefix + member) and a 32-bit value, group by
// group in a fixed order. The groups are the enumerations of the name tables
// (their members in declaration order) and, for the parameters, the bare
// parameter names in index order. Also here: status-key codes, result-kind
// mapping, optimizer display names and the build information.
//
// The table is constant data; every function may run on any thread. Nothing
// here reports: the task-level wrappers turn results into response codes.
#include "zolma/zolmadef.h"

#include "zolma.h"
#include "zolma/messages/constnames.h"
#include "zolma/zolmaparam_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr constnames_member kMaxstrlen[] = {{"MAX_STR_LEN", ZLM_MAX_STR_LEN}};
constexpr auto tMaxstrlen = constnames_derive(kMaxstrlen);
// kGroups keeps the address of this view, so it needs static storage; constinit makes the compiler
// refuse it if it could not be initialized before run time.
constinit const constnames_enum kMaxstrlenGroup = constnames_view("", kMaxstrlen, tMaxstrlen);

// One group of the table: an enumeration, or a kind of parameters whose
// members are the bare parameter names and whose values are their indices.
struct symgroup
{
  const char *prefix;
  const constnames_enum *e;
  int32_t paramtype;  // a zolmaparam_type when e is null

  int32_t count() const { return e ? e->count : zolmaparam_count(paramtype); }
  const char *member(int32_t k) const
  {
    return e ? e->members[k].name : zolmaparam_barename(paramtype, k);
  }
  // A parameter's value is its own position k, so zolmaparam_barename has to deliver the names in
  // index order.
  int32_t value(int32_t k) const { return e ? e->members[k].value : k; }
};

// Stores the address of e, so the enumeration must outlive the table. The parameter type is only a
// filler here: the accessors do not read it while e is set.
constexpr symgroup enumgroup(const char *prefix, const constnames_enum &e)
{
  return symgroup{prefix, &e, ZOLMAPARAM_TYPE_INVALID};
}

constexpr symgroup paramgroup(const char *prefix, int32_t type)
{
  return symgroup{prefix, nullptr, type};
}

// The order of the rows fixes the flat index of each constant, so a row or member inserted in the
// middle shifts everything after it. It also decides which group zolmadef_symbolvalue tries first
// when several prefixes match a name.
const symgroup kGroups[] = {
    enumgroup("BI_", constnames_basindtype),
    enumgroup("BK_", constnames_boundkey),
    enumgroup("MARK_", constnames_mark),
    enumgroup("SIM_PRECISION_", constnames_simprecision),
    enumgroup("SIM_DEGEN_", constnames_simdegen),
    enumgroup("TRANSPOSE_", constnames_transpose),
    enumgroup("UPLO_", constnames_uplo),
    enumgroup("SIM_REFORMULATION_", constnames_simreform),
    enumgroup("SIM_EXPLOIT_DUPVEC_", constnames_simdupvec),
    enumgroup("SIM_HOTSTART_", constnames_simhotstart),
    enumgroup("INTPNT_HOTSTART_", constnames_intpnthotstart),
    enumgroup("CALLBACK_", constnames_callbackcode),
    enumgroup("COMPRESS_", constnames_compresstype),
    enumgroup("CT_", constnames_conetype),
    enumgroup("DOMAIN_", constnames_domaintype),
    enumgroup("NAME_TYPE_", constnames_nametype),
    enumgroup("SYMMAT_TYPE_", constnames_symmattype),
    enumgroup("DATA_FORMAT_", constnames_dataformat),
    enumgroup("SOL_FORMAT_", constnames_solformat),
    enumgroup("DINF_", constnames_dinfitem),
    paramgroup("DPAR_", ZOLMAPARAM_TYPE_DOU),
    enumgroup("LIINF_", constnames_liinfitem),
    enumgroup("IINF_", constnames_iinfitem),
    enumgroup("INF_", constnames_inftype),
    enumgroup("IOMODE_", constnames_iomode),
    paramgroup("IPAR_", ZOLMAPARAM_TYPE_INT),
    enumgroup("BRANCH_DIR_", constnames_branchdir),
    enumgroup("MIO_QCQO_REFORMULATION_METHOD_", constnames_miqcqoreformmethod),
    enumgroup("MIO_DATA_PERMUTATION_METHOD_", constnames_miodatapermmethod),
    enumgroup("MIO_CONT_SOL_", constnames_miocontsoltype),
    enumgroup("MIO_MODE_", constnames_miomode),
    enumgroup("MIO_NODE_SELECTION_", constnames_mionodeseltype),
    enumgroup("MIO_VAR_SELECTION_", constnames_miovarseltype),
    enumgroup("MPS_FORMAT_", constnames_mpsformat),
    enumgroup("OBJECTIVE_SENSE_", constnames_objsense),
    enumgroup("", constnames_onoffkey),
    enumgroup("OPTIMIZER_", constnames_optimizertype),
    enumgroup("ORDER_METHOD_", constnames_orderingtype),
    enumgroup("PRESOLVE_MODE_", constnames_presolvemode),
    enumgroup("FOLDING_MODE_", constnames_foldingmode),
    enumgroup("FIXING_", constnames_fixingmethod),
    enumgroup("PAR_", constnames_parametertype),
    enumgroup("PI_", constnames_problemitem),
    enumgroup("PROBTYPE_", constnames_problemtype),
    enumgroup("PRO_STA_", constnames_prosta),
    enumgroup("RES_", constnames_rescode),
    enumgroup("RESPONSE_", constnames_rescodetype),
    enumgroup("SCALING_", constnames_scalingtype),
    enumgroup("SCALING_METHOD_", constnames_scalingmethod),
    enumgroup("SENSITIVITY_TYPE_", constnames_sensitivitytype),
    enumgroup("SIM_SELECTION_", constnames_simseltype),
    enumgroup("SOL_ITEM_", constnames_solitem),
    enumgroup("SOL_STA_", constnames_solsta),
    enumgroup("SOL_", constnames_soltype),
    enumgroup("SOLVE_", constnames_solveform),
    paramgroup("SPAR_", ZOLMAPARAM_TYPE_STR),
    enumgroup("SK_", constnames_stakey),
    enumgroup("STARTING_POINT_", constnames_startpointtype),
    enumgroup("STREAM_", constnames_streamtype),
    enumgroup("", kMaxstrlenGroup),
    enumgroup("VAR_TYPE_", constnames_variabletype),
};
constexpr size_t kNumGroups = std::size(kGroups);

constexpr std::string_view kZlm = "ZLM_";

// Where each group starts in the flat numbering, the total and the longest
// full name; computed once.
struct symlayout
{
  // One entry more than there are groups; the last holds the total. Groups of 2 and 3 members give
  // 0, 2, 5.
  int32_t first[kNumGroups + 1];
  int32_t maxlen;
};

const symlayout &layout()
{
  // A local static is built on the first call, and C++ makes other threads wait until it is
  // complete; afterwards it is only read.
  static const symlayout l = [] {
    symlayout s{};
    size_t longest = 0;
    for (size_t g = 0; g < kNumGroups; ++g) {
      const symgroup &grp = kGroups[g];
      s.first[g + 1] = s.first[g] + grp.count();
      for (int32_t k = 0; k < grp.count(); ++k)
        longest = std::max(longest, kZlm.size() + std::strlen(grp.prefix) +
                                        std::strlen(grp.member(k)));
    }
    s.maxlen = static_cast<int32_t>(longest);
    return s;
  }();
  return l;
}

// Group and member of constant i (0 <= i < total).
void locate(int32_t i, const symgroup **grp, int32_t *k)
{
  const symlayout &l = layout();
  // The first start greater than i belongs to the group after the wanted one, hence the step back.
  // With starts 0, 2, 5 and i = 2 the search stops at 5, giving group 1 and member 0. An empty
  // group shares its start with the next one and is skipped.
  const int32_t *at = std::upper_bound(l.first, l.first + kNumGroups + 1, i);
  const size_t g = static_cast<size_t>(at - l.first) - 1;
  *grp = &kGroups[g];
  *k = i - l.first[g];
}

}  // namespace

void zolmadef_symbcondim(int32_t *num, int32_t *maxlen)
{
  const symlayout &l = layout();
  if (num) *num = l.first[kNumGroups];
  if (maxlen) *maxlen = l.maxlen;
}

zolmadef_symbconresult zolmadef_symbcon(int32_t i, int32_t size, char *name, int32_t *value,
                                        int32_t *namelength)
{
  if (i < 0) return ZOLMADEF_SYMBCON_INDEX_TOO_SMALL;
  // locate() relies on this test: an index equal to the total would yield a group past the table.
  if (i >= layout().first[kNumGroups]) return ZOLMADEF_SYMBCON_INDEX_TOO_LARGE;
  const symgroup *grp;
  int32_t k;
  locate(i, &grp, &k);
  char full[ZLM_MAX_STR_LEN];
  // snprintf returns the full length even when it has to cut, and the copy below uses that length,
  // so the full name of a new constant must stay shorter than ZLM_MAX_STR_LEN.
  const int len = std::snprintf(full, sizeof full, "ZLM_%s%s", grp->prefix, grp->member(k));
  if (name && size > 0) {
    // One byte is kept for the closing zero: a name of 15 characters with size 8 leaves 7
    // characters and the zero.
    const size_t n = std::min(static_cast<size_t>(len), static_cast<size_t>(size) - 1);
    std::memcpy(name, full, n);
    name[n] = '\0';
  }
  if (value) *value = grp->value(k);
  if (namelength) *namelength = len;
  // size counts the closing zero, so a 10-character name needs size 11 and is reported as cut at
  // 10. Size 0 also gives CUT, yet value and length have been stored, which allows a length query.
  return len >= size ? ZOLMADEF_SYMBCON_CUT : ZOLMADEF_SYMBCON_OK;
}

bool zolmadef_symbolvalue(const char *name, int32_t *value)
{
  if (name == nullptr) return false;
  std::string_view t(name);
  if (t.substr(0, kZlm.size()) != kZlm) return false;
  t.remove_prefix(kZlm.size());
  for (const symgroup &grp : kGroups) {
    const std::string_view p(grp.prefix);
    // A matching prefix does not settle the group. For a name starting with "ZLM_SCALING_METHOD_"
    // the SCALING_ row matches first and is searched for "METHOD_..."; if no member fits, the loop
    // goes on to the SCALING_METHOD_ row.
    if (t.substr(0, p.size()) != p) continue;
    const std::string_view rest = t.substr(p.size());
    for (int32_t k = 0; k < grp.count(); ++k)
      if (rest == grp.member(k)) {
        if (value) *value = grp.value(k);
        return true;
      }
  }
  return false;
}

ZLMbooleant ZLM_symnamtovalue(const char *name, char *value)
{
  int32_t v = 0;
  const bool found = zolmadef_symbolvalue(name, &v);
  // The number is written as decimal text into at most 7 bytes, closing zero included, so value
  // must have that much room. An unknown name leaves an empty text.
  if (value) {
    if (found)
      std::snprintf(value, 7, "%d", static_cast<int>(v));
    else
      value[0] = '\0';
  }
  return found ? 1 : 0;
}

ZLMrescodee ZLM_getbuildinfo(char *buildstate, char *builddate)
{
  // strncpy fills the rest of the ZLM_MAX_STR_LEN bytes with zeros, so each buffer must have that
  // full size, however short the text.
  if (buildstate) std::strncpy(buildstate, ZOLMADEF_BUILD_STATE, ZLM_MAX_STR_LEN);
  if (builddate) std::strncpy(builddate, ZOLMADEF_BUILD_DATE, ZLM_MAX_STR_LEN);
  return ZLM_RES_OK;
}

// ---- Status keys -----------------------------------------------------------

namespace {
// The position of a code is its key in both directions of the conversion, so the order must not
// change.
constexpr const char *kSkCodes[] = {"UN", "BS", "SB", "LL", "UL", "EQ", "**"};
}

const char *zolmadef_sk_text(int32_t key)
{
  // The cast turns a negative key into a large unsigned number, so one comparison covers both ends
  // of the range.
  if (static_cast<uint32_t>(key) >= std::size(kSkCodes)) return nullptr;
  return kSkCodes[key];
}

int32_t zolmadef_sk_fromcode(zlmtaskt *, const char *text, int32_t *key)
{
  // A null text skips the loop and ends as an unknown code.
  for (size_t k = 0; text && k < std::size(kSkCodes); ++k)
    if (std::strcmp(text, kSkCodes[k]) == 0) {
      if (key) *key = static_cast<int32_t>(k);
      return ZLM_RES_OK;
    }
  // 7 is one past the last code, so zolmadef_sk_text returns null for it.
  if (key) *key = 7;
  return ZLM_RES_ERR_INV_SK_STR;
}

// ---- Result kinds and optimizer names --------------------------------------

int32_t zolmadef_coderesponse(const char *, int, zlmtaskt *, int32_t kind)
{
  // Only kind decides the result. Several kinds can share a code, as 12, 23 and 36 do, and a kind
  // without a case, such as 4, becomes ZLM_RES_ERR_UNKNOWN.
  switch (kind) {
    case 0: return ZLM_RES_OK;
    case 1: return ZLM_RES_ERR_SPACE;
    case 2: return ZLM_RES_TRM_MAX_ITERATIONS;
    case 3: return ZLM_RES_TRM_MAX_TIME;
    case 5: return ZLM_RES_TRM_USER_CALLBACK;
    case 6: return ZLM_RES_TRM_STALL;
    case 7: return ZLM_RES_TRM_NUMERICAL_PROBLEM;
    case 8: return ZLM_RES_ERR_FACTOR;
    case 12:
    case 23:
    case 36: return ZLM_RES_ERR_INTERNAL;
    case 15: return ZLM_RES_TRM_OBJECTIVE_RANGE;
    case 18: return ZLM_RES_ERR_INV_PROBLEM;
    case 20:
    case 21: return ZLM_RES_ERR_BASIS;
    case 24: return ZLM_RES_ERR_POSTSOLVE;
    case 26: return ZLM_RES_ERR_BASIS_SINGULAR;
    case 27: return ZLM_RES_TRM_MAX_NUM_SETBACKS;
    case 29: return ZLM_RES_ERR_LU_MAX_NUM_TRIES;
    case 31: return ZLM_RES_ERR_UNB_STEP_SIZE;
    default: return ZLM_RES_ERR_UNKNOWN;
  }
}

int32_t zolmadef_optimizername(int32_t kind, int32_t size, char *buffer)
{
  const char *name;
  switch (kind) {
    case 1: name = "conic"; break;
    case 3: name = "dual simplex"; break;
    case 4: name = "free"; break;
    case 5: name = "free simplex"; break;
    case 6: name = "interior-point"; break;
    case 7: name = "mixed integer"; break;
    case 9: name = "primal simplex"; break;
    default: name = "unknown"; break;
  }
  // A short buffer gets a cut name: size 5 turns "conic" into "coni". The return value stays 0
  // even then.
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
  return 0;
}
