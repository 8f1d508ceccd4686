// Enumeration name tables: the small enumerations of the interface and the
// lookups shared by every enumeration (callback codes, information items and
// response codes keep their member lists in files of their own).
//
// Names compare in plain byte order: the common length first, byte by byte;
// when that is equal the shorter text is the smaller. Every function here is
// pure over constant data and may run on any thread.
#include "zolma/messages/constnames.h"

#include <cstring>

namespace {

// Removed by stripprefix only when present, so "ZLM_BK_UP" and "BK_UP" reach the same member. The
// enumeration's own prefix, by contrast, is required there.
constexpr std::string_view kZlmPrefix = "ZLM_";

// First place in [first, last) whose name is not less than key.
const char *const *lowerbound(const char *const *first, const char *const *last,
                              std::string_view key)
{
  // Wrapping the stored pointer in a string_view makes the search compare characters instead of
  // addresses. The range must already be sorted in that same order, or the binary search can miss
  // a name that is present. When each name is less than the key, the result is last, which callers
  // must test before dereferencing.
  return std::lower_bound(first, last, key,
                          [](const char *name, std::string_view k) { return std::string_view(name) < k; });
}

// Strips "ZLM_" (when more follows) and the enumeration's prefix; false when
// the prefix is missing or nothing follows it.
bool stripprefix(const constnames_enum &e, std::string_view &t)
{
  // The strict comparison leaves a text that is exactly "ZLM_" whole instead of reducing it to
  // nothing. The removal happens once, and it stays in t even if the prefix test below then fails,
  // so t is usable only after a true result.
  if (t.size() > kZlmPrefix.size() && t.substr(0, kZlmPrefix.size()) == kZlmPrefix)
    t.remove_prefix(kZlmPrefix.size());
  const std::string_view p(e.prefix);
  // The size test uses <= so that a bare prefix such as "BK_" is refused: it names no member. For
  // "ZLM_BK_UP" the text is "BK_UP" here, 5 characters against a prefix of 3, and "UP" is what
  // remains for the search.
  if (t.size() <= p.size() || t.substr(0, p.size()) != p) return false;
  t.remove_prefix(p.size());
  return true;
}

}  // namespace

// Finds a member by exact, case-sensitive name with a binary search over the sorted names. With
// prefixed set the text must carry the enumeration's prefix; without it the text must be the bare
// member name, so "BK_UP" then fails and "UP" succeeds. The length n bounds the text, so no
// terminator is needed. On failure *value keeps its old content.
bool constnames_lookup(const constnames_enum &e, const char *text, size_t n, bool prefixed,
                       int32_t *value)
{
  // Tested before the string_view is built and regardless of n, so a null text with length 0 is
  // also a plain miss.
  if (text == nullptr) return false;
  std::string_view t(text, n);
  if (prefixed && !stripprefix(e, t)) return false;
  const char *const *last = e.sorted + e.count;
  const char *const *at = lowerbound(e.sorted, last, t);
  // The search yields the first name not less than the text, which need not be equal to it. Among
  // the bound keys, sorted as FR, FX, LO, RA, UP, the text "FP" lands on "FR" and is refused here,
  // while "ZZ" lands on last. The end test must come first because last points past the array.
  if (at == last || std::string_view(*at) != t) return false;
  // sortedvalue runs parallel to sorted, so the index of the name found is also the index of its
  // value. For the bound key "UP" that index is 4 and the value stored there is 1: the index
  // itself is not the answer. A null value pointer turns the call into a pure membership test.
  if (value) *value = e.sortedvalue[at - e.sorted];
  return true;
}

bool constnames_lookupstr(const constnames_enum &e, const char *text, int32_t *value)
{
  // The check in constnames_lookup would come too late for this path, since strlen on a null
  // pointer is undefined and runs before that call.
  if (text == nullptr) return false;
  // Terminated text is looked up with the prefix required, so a bare member name such as "UP" is
  // not accepted through this entry.
  return constnames_lookup(e, text, std::strlen(text), true, value);
}

// Maps a value back to its bare member name, without either prefix, or to null when no member has
// that value. The returned pointer is the one held in the table, so the caller must not free it.
const char *constnames_valuename(const constnames_enum &e, int32_t value)
{
  // When present, position is indexed by value and gives the slot of that value's name in sorted.
  // This path does not depend on the order in which members are declared. That matters for lists
  // such as kOptimizertype, which starts with value 4 and would be searched wrongly by the ordered
  // branch below.
  if (e.position) {
    // The unsigned casts fold two range checks into one: -1 becomes 4294967295 and fails the same
    // comparison as a value at or above count. Valid values here are 0 to count - 1.
    if (static_cast<uint32_t>(value) >= static_cast<uint32_t>(e.count)) return nullptr;
    // For the bound keys, value 1 has position 4, and sorted[4] is "UP".
    return e.sorted[e.position[value]];
  }
  // Values with gaps: the members are declared in ascending value order.
  const constnames_member *first = e.members;
  const constnames_member *last = e.members + e.count;
  // The comparison reads value alone, so a list that reaches this search must keep its members
  // ascending by value. A member added out of order could make other members unreachable.
  const constnames_member *at = std::lower_bound(
      first, last, value, [](const constnames_member &m, int32_t v) { return m.value < v; });
  // A value inside a gap lands on the next larger member: with members 1 and 5, asking for 3 stops
  // at 5 and is refused. A value above the largest member stops at last, which must be ruled out
  // before at is read.
  if (at == last || at->value != value) return nullptr;
  return at->name;
}

// Works on a bare list of names instead of an enumeration, and returns the place of the text in
// that list, not a member value. The list must be sorted in the order lowerbound uses. No prefix
// is stripped, and -1 reports a miss or a null list or text.
int64_t constnames_name_index(const char *const *first, const char *const *last, const char *text,
                              size_t n)
{
  if (first == nullptr || text == nullptr) return -1;
  const std::string_view t(text, n);
  const char *const *lo = lowerbound(first, last, t);
  // Starts at lo because the names before it are already known to be less than the text.
  // upper_bound passes the key first and the element second, the reverse of lower_bound, hence the
  // swapped parameters in this lambda.
  const char *const *hi = std::upper_bound(
      lo, last, t, [](std::string_view k, const char *name) { return k < std::string_view(name); });
  // An empty range between the two bounds means no name equals the text. If a name occurs more
  // than once, the index returned below is that of its first occurrence.
  if (lo == hi) return -1;
  return lo - first;
}

// ---- The small enumerations, members in the order of the constant table ----

namespace {

// In these lists the value is written beside each name and is not implied by the place in the
// list. Names need to be unique only within one list: "FREE" is 1 in kSimdegen, 4 in
// kOptimizertype and 0 in kBranchdir, so a bare name has no meaning until the enumeration is
// chosen.
constexpr constnames_member kBasindtype[] = {
    {"NEVER", 0}, {"ALWAYS", 1}, {"NO_ERROR", 2}, {"IF_FEASIBLE", 3}};
constexpr constnames_member kBoundkey[] = {{"LO", 0}, {"UP", 1}, {"FX", 2}, {"FR", 3}, {"RA", 4}};
// Holds the same names and values as kUplo. The two enumerations are told apart by the prefixes
// given to their views, "MARK_" and "UPLO_".
constexpr constnames_member kMark[] = {{"LO", 0}, {"UP", 1}};
constexpr constnames_member kSimprecision[] = {{"NORMAL", 0}, {"EXTENDED", 1}};
constexpr constnames_member kSimdegen[] = {
    {"NONE", 0}, {"FREE", 1}, {"AGGRESSIVE", 2}, {"MODERATE", 3}, {"MINIMUM", 4}};
constexpr constnames_member kTranspose[] = {{"NO", 0}, {"YES", 1}};
constexpr constnames_member kUplo[] = {{"LO", 0}, {"UP", 1}};
// Declared with ON before OFF, so the values run 1, 0, 2, 3. They still cover 0 to 3 without a
// gap, which is what a lookup indexed by value needs.
constexpr constnames_member kSimreform[] = {
    {"ON", 1}, {"OFF", 0}, {"FREE", 2}, {"AGGRESSIVE", 3}};
constexpr constnames_member kSimdupvec[] = {{"ON", 1}, {"OFF", 0}, {"FREE", 2}};
constexpr constnames_member kSimhotstart[] = {{"NONE", 0}, {"FREE", 1}, {"STATUS_KEYS", 2}};
constexpr constnames_member kIntpnthotstart[] = {
    {"NONE", 0}, {"PRIMAL", 1}, {"DUAL", 2}, {"PRIMAL_DUAL", 3}};
constexpr constnames_member kCompresstype[] = {{"NONE", 0}, {"FREE", 1}, {"GZIP", 2}, {"ZSTD", 3}};
constexpr constnames_member kConetype[] = {{"QUAD", 0}, {"RQUAD", 1}, {"PEXP", 2}, {"DEXP", 3},
                                           {"PPOW", 4}, {"DPOW", 5},  {"ZERO", 6}};
// "R" is also the beginning of several other names, and the shorter text sorts first. In sorted
// order it follows "QUADRATIC_CONE" at index 7, although its value is 0, so index and value must
// not be mixed up.
constexpr constnames_member kDomaintype[] = {
    {"R", 0},
    {"RZERO", 1},
    {"RPLUS", 2},
    {"RMINUS", 3},
    {"QUADRATIC_CONE", 4},
    {"RQUADRATIC_CONE", 5},
    {"PRIMAL_EXP_CONE", 6},
    {"DUAL_EXP_CONE", 7},
    {"PRIMAL_POWER_CONE", 8},
    {"DUAL_POWER_CONE", 9},
    {"PRIMAL_GEO_MEAN_CONE", 10},
    {"DUAL_GEO_MEAN_CONE", 11},
    {"SVEC_PSD_CONE", 12}};
constexpr constnames_member kNametype[] = {{"GEN", 0}, {"MPS", 1}, {"LP", 2}};
constexpr constnames_member kSymmattype[] = {{"SPARSE", 0}};
constexpr constnames_member kDataformat[] = {
    {"EXTENSION", 0}, {"MPS", 1},  {"LP", 2}, {"OP", 3},        {"FREE_MPS", 4},
    {"TASK", 5},      {"PTF", 6},  {"CB", 7}, {"JSON_TASK", 8}};
// Shares names with kDataformat but not their values: "TASK" is 2 here and 5 there, "JSON_TASK" is
// 3 here and 8 there. A value from one list must not be named through the other.
constexpr constnames_member kSolformat[] = {
    {"EXTENSION", 0}, {"B", 1}, {"TASK", 2}, {"JSON_TASK", 3}};
constexpr constnames_member kInftype[] = {{"DOU_TYPE", 0}, {"INT_TYPE", 1}, {"LINT_TYPE", 2}};
constexpr constnames_member kIomode[] = {{"READ", 0}, {"WRITE", 1}, {"READWRITE", 2}};
constexpr constnames_member kBranchdir[] = {{"FREE", 0}, {"UP", 1},      {"DOWN", 2},
                                            {"NEAR", 3}, {"FAR", 4},     {"ROOT_LP", 5},
                                            {"GUIDED", 6}, {"PSEUDOCOST", 7}};
constexpr constnames_member kMiqcqoreformmethod[] = {
    {"FREE", 0},     {"NONE", 1},     {"LINEARIZATION", 2}, {"EIGEN_VAL_METHOD", 3},
    {"DIAG_SDP", 4}, {"RELAX_SDP", 5}};
constexpr constnames_member kMiodatapermmethod[] = {
    {"NONE", 0}, {"CYCLIC_SHIFT", 1}, {"RANDOM", 2}};
constexpr constnames_member kMiocontsoltype[] = {
    {"NONE", 0}, {"ROOT", 1}, {"ITG", 2}, {"ITG_REL", 3}};
constexpr constnames_member kMiomode[] = {{"IGNORED", 0}, {"SATISFIED", 1}};
constexpr constnames_member kMionodeseltype[] = {
    {"FREE", 0}, {"FIRST", 1}, {"BEST", 2}, {"PSEUDO", 3}};
constexpr constnames_member kMiovarseltype[] = {{"FREE", 0}, {"PSEUDOCOST", 1}, {"STRONG", 2}};
constexpr constnames_member kMpsformat[] = {
    {"STRICT", 0}, {"RELAXED", 1}, {"FREE", 2}, {"CPLEX", 3}};
constexpr constnames_member kObjsense[] = {{"MINIMIZE", 0}, {"MAXIMIZE", 1}};
constexpr constnames_member kOnoffkey[] = {{"ON", 1}, {"OFF", 0}};
// The declaration order is neither by value nor by name. The values cover 0 to 9 without a gap and
// happen to follow the byte order of the names, from "CONCURRENT" at 0 to "PRIMAL_SIMPLEX" at 9.
constexpr constnames_member kOptimizertype[] = {
    {"FREE", 4},           {"INTPNT", 6},         {"DEPRECATED_INTPNT", 2},
    {"CONIC", 1},          {"PRIMAL_SIMPLEX", 9}, {"DUAL_SIMPLEX", 3},
    {"PRIMAL_DUAL_SIMPLEX", 8}, {"FREE_SIMPLEX", 5}, {"CONCURRENT", 0},
    {"MIXED_INT", 7}};
constexpr constnames_member kOrderingtype[] = {
    {"FREE", 0},           {"APPMINLOC", 1},        {"EXPERIMENTAL", 2},
    {"TRY_GRAPHPAR", 3},   {"FORCE_GRAPHPAR", 4},   {"NONE", 5}};
constexpr constnames_member kPresolvemode[] = {{"OFF", 0}, {"ON", 1}, {"FREE", 2}};
constexpr constnames_member kFoldingmode[] = {{"OFF", 0}, {"FREE", 1}, {"FORCE", 2}};
constexpr constnames_member kFixingmethod[] = {
    {"PERTURB", 0}, {"ROUND", 1}, {"ROUND_AND_PERTURB", 2}, {"DIRECT", 3}};
constexpr constnames_member kParametertype[] = {
    {"INVALID_TYPE", 0}, {"DOU_TYPE", 1}, {"INT_TYPE", 2}, {"STR_TYPE", 3}};
// "CON" is the beginning of "CONE", yet the two stay distinct because constnames_lookup compares
// the whole text after its search.
constexpr constnames_member kProblemitem[] = {{"VAR", 0}, {"CON", 1}, {"CONE", 2}};
constexpr constnames_member kProblemtype[] = {
    {"LO", 0}, {"QO", 1}, {"QCQO", 2}, {"CONIC", 3}, {"MIXED", 4}};
constexpr constnames_member kProsta[] = {
    {"UNKNOWN", 0},     {"PRIM_AND_DUAL_FEAS", 1},   {"PRIM_FEAS", 2},
    {"DUAL_FEAS", 3},   {"PRIM_INFEAS", 4},          {"DUAL_INFEAS", 5},
    {"PRIM_AND_DUAL_INFEAS", 6}, {"ILL_POSED", 7}, {"PRIM_INFEAS_OR_UNBOUNDED", 8}};
// The order of the severities differs from kStreamtype: "WRN" is 1 and "ERR" is 3 here, while
// there "ERR" is 2 and "WRN" is 3. Converting between the two needs a mapping, not a cast.
constexpr constnames_member kRescodetype[] = {
    {"OK", 0}, {"WRN", 1}, {"TRM", 2}, {"ERR", 3}, {"UNK", 4}};
constexpr constnames_member kScalingtype[] = {{"FREE", 0}, {"NONE", 1}};
constexpr constnames_member kScalingmethod[] = {{"POW2", 0}, {"FREE", 1}};
constexpr constnames_member kSensitivitytype[] = {{"BASIS", 0}};
constexpr constnames_member kSimseltype[] = {{"FREE", 0}, {"FULL", 1}, {"ASE", 2},
                                             {"DEVEX", 3}, {"SE", 4},  {"PARTIAL", 5}};
constexpr constnames_member kSolitem[] = {{"XC", 0},  {"XX", 1},  {"Y", 2},   {"SLC", 3},
                                          {"SUC", 4}, {"SLX", 5}, {"SUX", 6}, {"SNX", 7}};
// Overlaps with kProsta in names, but only partly in values: "PRIM_FEAS" is 2 in both, whereas
// "PRIM_AND_DUAL_FEAS" is 4 here and 1 there.
constexpr constnames_member kSolsta[] = {
    {"UNKNOWN", 0},         {"OPTIMAL", 1},           {"PRIM_FEAS", 2},
    {"DUAL_FEAS", 3},       {"PRIM_AND_DUAL_FEAS", 4}, {"PRIM_INFEAS_CER", 5},
    {"DUAL_INFEAS_CER", 6}, {"PRIM_ILLPOSED_CER", 7}, {"DUAL_ILLPOSED_CER", 8},
    {"INTEGER_OPTIMAL", 9}};
constexpr constnames_member kSoltype[] = {{"BAS", 1}, {"ITR", 0}, {"ITG", 2}};
constexpr constnames_member kSolveform[] = {{"FREE", 0}, {"PRIMAL", 1}, {"DUAL", 2}};
constexpr constnames_member kStakey[] = {{"UNK", 0}, {"BAS", 1}, {"SUPBAS", 2}, {"LOW", 3},
                                         {"UPR", 4}, {"FIX", 5}, {"INF", 6}};
constexpr constnames_member kStartpointtype[] = {{"FREE", 0}, {"GUESS", 1}, {"CONSTANT", 2}};
constexpr constnames_member kStreamtype[] = {{"LOG", 0}, {"MSG", 1}, {"ERR", 2}, {"WRN", 3}};
constexpr constnames_member kVariabletype[] = {{"CONT", 0}, {"INT", 1}};

// Being constexpr, each derived table is computed at compile time from its member list, so the
// search order is not kept by hand. A change to a member list carries through to its table on the
// next build.
constexpr auto tBasindtype = constnames_derive(kBasindtype);
constexpr auto tBoundkey = constnames_derive(kBoundkey);
constexpr auto tMark = constnames_derive(kMark);
constexpr auto tSimprecision = constnames_derive(kSimprecision);
constexpr auto tSimdegen = constnames_derive(kSimdegen);
constexpr auto tTranspose = constnames_derive(kTranspose);
constexpr auto tUplo = constnames_derive(kUplo);
constexpr auto tSimreform = constnames_derive(kSimreform);
constexpr auto tSimdupvec = constnames_derive(kSimdupvec);
constexpr auto tSimhotstart = constnames_derive(kSimhotstart);
constexpr auto tIntpnthotstart = constnames_derive(kIntpnthotstart);
constexpr auto tCompresstype = constnames_derive(kCompresstype);
constexpr auto tConetype = constnames_derive(kConetype);
constexpr auto tDomaintype = constnames_derive(kDomaintype);
constexpr auto tNametype = constnames_derive(kNametype);
constexpr auto tSymmattype = constnames_derive(kSymmattype);
constexpr auto tDataformat = constnames_derive(kDataformat);
constexpr auto tSolformat = constnames_derive(kSolformat);
constexpr auto tInftype = constnames_derive(kInftype);
constexpr auto tIomode = constnames_derive(kIomode);
constexpr auto tBranchdir = constnames_derive(kBranchdir);
constexpr auto tMiqcqoreformmethod = constnames_derive(kMiqcqoreformmethod);
constexpr auto tMiodatapermmethod = constnames_derive(kMiodatapermmethod);
constexpr auto tMiocontsoltype = constnames_derive(kMiocontsoltype);
constexpr auto tMiomode = constnames_derive(kMiomode);
constexpr auto tMionodeseltype = constnames_derive(kMionodeseltype);
constexpr auto tMiovarseltype = constnames_derive(kMiovarseltype);
constexpr auto tMpsformat = constnames_derive(kMpsformat);
constexpr auto tObjsense = constnames_derive(kObjsense);
constexpr auto tOnoffkey = constnames_derive(kOnoffkey);
constexpr auto tOptimizertype = constnames_derive(kOptimizertype);
constexpr auto tOrderingtype = constnames_derive(kOrderingtype);
constexpr auto tPresolvemode = constnames_derive(kPresolvemode);
constexpr auto tFoldingmode = constnames_derive(kFoldingmode);
constexpr auto tFixingmethod = constnames_derive(kFixingmethod);
constexpr auto tParametertype = constnames_derive(kParametertype);
constexpr auto tProblemitem = constnames_derive(kProblemitem);
constexpr auto tProblemtype = constnames_derive(kProblemtype);
constexpr auto tProsta = constnames_derive(kProsta);
constexpr auto tRescodetype = constnames_derive(kRescodetype);
constexpr auto tScalingtype = constnames_derive(kScalingtype);
constexpr auto tScalingmethod = constnames_derive(kScalingmethod);
constexpr auto tSensitivitytype = constnames_derive(kSensitivitytype);
constexpr auto tSimseltype = constnames_derive(kSimseltype);
constexpr auto tSolitem = constnames_derive(kSolitem);
constexpr auto tSolsta = constnames_derive(kSolsta);
constexpr auto tSoltype = constnames_derive(kSoltype);
constexpr auto tSolveform = constnames_derive(kSolveform);
constexpr auto tStakey = constnames_derive(kStakey);
constexpr auto tStartpointtype = constnames_derive(kStartpointtype);
constexpr auto tStreamtype = constnames_derive(kStreamtype);
constexpr auto tVariabletype = constnames_derive(kVariabletype);

}  // namespace

// constinit makes the build fail unless the view is initialized at compile time, so initializers
// in other source files can use it without depending on start-up order. A const object at
// namespace scope is local to its source file unless declared extern beforehand, so a view meant
// for use elsewhere needs such a declaration. The list and the table passed here must belong to
// the same enumeration, since name and value lookups read through both.
constinit const constnames_enum constnames_basindtype = constnames_view("BI_", kBasindtype, tBasindtype);
constinit const constnames_enum constnames_boundkey = constnames_view("BK_", kBoundkey, tBoundkey);
constinit const constnames_enum constnames_mark = constnames_view("MARK_", kMark, tMark);
constinit const constnames_enum constnames_simprecision =
    constnames_view("SIM_PRECISION_", kSimprecision, tSimprecision);
constinit const constnames_enum constnames_simdegen = constnames_view("SIM_DEGEN_", kSimdegen, tSimdegen);
constinit const constnames_enum constnames_transpose =
    constnames_view("TRANSPOSE_", kTranspose, tTranspose);
constinit const constnames_enum constnames_uplo = constnames_view("UPLO_", kUplo, tUplo);
// The prefix is the spelling expected in the text and need not match the group name.
// "SIM_REFORMULATION_AGGRESSIVE" loses 18 characters and resolves to 3.
constinit const constnames_enum constnames_simreform =
    constnames_view("SIM_REFORMULATION_", kSimreform, tSimreform);
constinit const constnames_enum constnames_simdupvec =
    constnames_view("SIM_EXPLOIT_DUPVEC_", kSimdupvec, tSimdupvec);
constinit const constnames_enum constnames_simhotstart =
    constnames_view("SIM_HOTSTART_", kSimhotstart, tSimhotstart);
constinit const constnames_enum constnames_intpnthotstart =
    constnames_view("INTPNT_HOTSTART_", kIntpnthotstart, tIntpnthotstart);
constinit const constnames_enum constnames_compresstype =
    constnames_view("COMPRESS_", kCompresstype, tCompresstype);
constinit const constnames_enum constnames_conetype = constnames_view("CT_", kConetype, tConetype);
constinit const constnames_enum constnames_domaintype =
    constnames_view("DOMAIN_", kDomaintype, tDomaintype);
constinit const constnames_enum constnames_nametype = constnames_view("NAME_TYPE_", kNametype, tNametype);
constinit const constnames_enum constnames_symmattype =
    constnames_view("SYMMAT_TYPE_", kSymmattype, tSymmattype);
constinit const constnames_enum constnames_dataformat =
    constnames_view("DATA_FORMAT_", kDataformat, tDataformat);
constinit const constnames_enum constnames_solformat =
    constnames_view("SOL_FORMAT_", kSolformat, tSolformat);
// The prefix settles which "DOU_TYPE" is meant: "INF_DOU_TYPE" is 0 in this enumeration, while
// "PAR_DOU_TYPE" is 1 in constnames_parametertype.
constinit const constnames_enum constnames_inftype = constnames_view("INF_", kInftype, tInftype);
constinit const constnames_enum constnames_iomode = constnames_view("IOMODE_", kIomode, tIomode);
constinit const constnames_enum constnames_branchdir =
    constnames_view("BRANCH_DIR_", kBranchdir, tBranchdir);
constinit const constnames_enum constnames_miqcqoreformmethod = constnames_view(
    "MIO_QCQO_REFORMULATION_METHOD_", kMiqcqoreformmethod, tMiqcqoreformmethod);
constinit const constnames_enum constnames_miodatapermmethod = constnames_view(
    "MIO_DATA_PERMUTATION_METHOD_", kMiodatapermmethod, tMiodatapermmethod);
constinit const constnames_enum constnames_miocontsoltype =
    constnames_view("MIO_CONT_SOL_", kMiocontsoltype, tMiocontsoltype);
constinit const constnames_enum constnames_miomode = constnames_view("MIO_MODE_", kMiomode, tMiomode);
constinit const constnames_enum constnames_mionodeseltype =
    constnames_view("MIO_NODE_SELECTION_", kMionodeseltype, tMionodeseltype);
constinit const constnames_enum constnames_miovarseltype =
    constnames_view("MIO_VAR_SELECTION_", kMiovarseltype, tMiovarseltype);
constinit const constnames_enum constnames_mpsformat =
    constnames_view("MPS_FORMAT_", kMpsformat, tMpsformat);
constinit const constnames_enum constnames_objsense =
    constnames_view("OBJECTIVE_SENSE_", kObjsense, tObjsense);
constinit const constnames_enum constnames_onoffkey = constnames_view("", kOnoffkey, tOnoffkey);
constinit const constnames_enum constnames_optimizertype =
    constnames_view("OPTIMIZER_", kOptimizertype, tOptimizertype);
constinit const constnames_enum constnames_orderingtype =
    constnames_view("ORDER_METHOD_", kOrderingtype, tOrderingtype);
constinit const constnames_enum constnames_presolvemode =
    constnames_view("PRESOLVE_MODE_", kPresolvemode, tPresolvemode);
constinit const constnames_enum constnames_foldingmode =
    constnames_view("FOLDING_MODE_", kFoldingmode, tFoldingmode);
constinit const constnames_enum constnames_fixingmethod =
    constnames_view("FIXING_", kFixingmethod, tFixingmethod);
constinit const constnames_enum constnames_parametertype =
    constnames_view("PAR_", kParametertype, tParametertype);
constinit const constnames_enum constnames_problemitem =
    constnames_view("PI_", kProblemitem, tProblemitem);
constinit const constnames_enum constnames_problemtype =
    constnames_view("PROBTYPE_", kProblemtype, tProblemtype);
constinit const constnames_enum constnames_prosta = constnames_view("PRO_STA_", kProsta, tProsta);
constinit const constnames_enum constnames_rescodetype =
    constnames_view("RESPONSE_", kRescodetype, tRescodetype);
// This prefix also begins "SCALING_METHOD_". A text such as "SCALING_METHOD_POW2" therefore passes
// the prefix test here, but the remaining "METHOD_POW2" is no member and the lookup fails as it
// should. A new member starting with "METHOD_" would blur that line.
constinit const constnames_enum constnames_scalingtype =
    constnames_view("SCALING_", kScalingtype, tScalingtype);
constinit const constnames_enum constnames_scalingmethod =
    constnames_view("SCALING_METHOD_", kScalingmethod, tScalingmethod);
constinit const constnames_enum constnames_sensitivitytype =
    constnames_view("SENSITIVITY_TYPE_", kSensitivitytype, tSensitivitytype);
constinit const constnames_enum constnames_simseltype =
    constnames_view("SIM_SELECTION_", kSimseltype, tSimseltype);
constinit const constnames_enum constnames_solitem = constnames_view("SOL_ITEM_", kSolitem, tSolitem);
constinit const constnames_enum constnames_solsta = constnames_view("SOL_STA_", kSolsta, tSolsta);
// "SOL_" also begins the prefixes of the solution items, statuses and formats. "SOL_STA_OPTIMAL"
// is stripped to "STA_OPTIMAL" here and then missed, so the separation rests on the member names
// and not on the prefix alone.
constinit const constnames_enum constnames_soltype = constnames_view("SOL_", kSoltype, tSoltype);
constinit const constnames_enum constnames_solveform = constnames_view("SOLVE_", kSolveform, tSolveform);
constinit const constnames_enum constnames_stakey = constnames_view("SK_", kStakey, tStakey);
constinit const constnames_enum constnames_startpointtype =
    constnames_view("STARTING_POINT_", kStartpointtype, tStartpointtype);
constinit const constnames_enum constnames_streamtype =
    constnames_view("STREAM_", kStreamtype, tStreamtype);
constinit const constnames_enum constnames_variabletype =
    constnames_view("VAR_TYPE_", kVariabletype, tVariabletype);

// ---- Lookups by group name -------------------------------------------------

bool constnames_basindtype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  // This and the other fromname functions each bind one table and pass the arguments through
  // unchanged, so the null, prefix and failure rules of constnames_lookup hold for them. Success
  // is told by the return value alone: "NEVER" is found and stores 0, which is not a sign of a
  // miss.
  return constnames_lookup(constnames_basindtype, t, n, p, v);
}
bool constnames_simprecision_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_simprecision, t, n, p, v);
}
bool constnames_simdegen_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_simdegen, t, n, p, v);
}
bool constnames_simhotstart_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_simhotstart, t, n, p, v);
}
bool constnames_intpnthotstart_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  // With p set, "INTPNT_HOTSTART_PRIMAL_DUAL" leaves "PRIMAL_DUAL" and stores 3. The match covers
  // the whole remainder, so it is not mistaken for "PRIMAL" or "DUAL".
  return constnames_lookup(constnames_intpnthotstart, t, n, p, v);
}
bool constnames_compresstype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_compresstype, t, n, p, v);
}
bool constnames_conetype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_conetype, t, n, p, v);
}
bool constnames_branchdir_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_branchdir, t, n, p, v);
}
bool constnames_miqcqoreformmethod_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_miqcqoreformmethod, t, n, p, v);
}
bool constnames_miodatapermmethod_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_miodatapermmethod, t, n, p, v);
}
bool constnames_miomode_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_miomode, t, n, p, v);
}
bool constnames_mionodeseltype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_mionodeseltype, t, n, p, v);
}
bool constnames_miovarseltype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_miovarseltype, t, n, p, v);
}
bool constnames_mpsformat_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_mpsformat, t, n, p, v);
}
bool constnames_onoffkey_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  // The bare text "ON" stores 1 and "OFF" stores 0. Lower-case spellings are refused, as no case
  // folding takes place.
  return constnames_lookup(constnames_onoffkey, t, n, p, v);
}
bool constnames_optimizertype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_optimizertype, t, n, p, v);
}
bool constnames_orderingtype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_orderingtype, t, n, p, v);
}
bool constnames_presolvemode_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_presolvemode, t, n, p, v);
}
bool constnames_foldingmode_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  // The bare text "FREE" gives 1 here but 2 through constnames_presolvemode_fromname, so the two
  // functions are not interchangeable even for names they share.
  return constnames_lookup(constnames_foldingmode, t, n, p, v);
}
bool constnames_fixingmethod_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_fixingmethod, t, n, p, v);
}
bool constnames_scalingtype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_scalingtype, t, n, p, v);
}
bool constnames_scalingmethod_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  // The bare text "FREE" gives 1 here and 0 through constnames_scalingtype_fromname. Calling the
  // wrong one of the pair succeeds silently with a different value.
  return constnames_lookup(constnames_scalingmethod, t, n, p, v);
}
bool constnames_sensitivitytype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_sensitivitytype, t, n, p, v);
}
bool constnames_simseltype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_simseltype, t, n, p, v);
}
bool constnames_solveform_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_solveform, t, n, p, v);
}
bool constnames_startpointtype_fromname(const char *t, size_t n, bool p, int32_t *v)
{
  return constnames_lookup(constnames_startpointtype, t, n, p, v);
}

const char *constnames_boundkey_name(int32_t value)
{
  // Values 0 to 4 give a name and others, such as -1 or 5, give null, so the result must be
  // checked before it is used as a string.
  return constnames_valuename(constnames_boundkey, value);
}
const char *constnames_conetype_name(int32_t value)
{
  // Value 4 gives "PPOW", the bare name without "CT_".
  return constnames_valuename(constnames_conetype, value);
}
bool constnames_conetype_fromstr(const char *text, int32_t *value)
{
  // The prefix is required here, so the result of constnames_conetype_name cannot be passed
  // straight back: "PPOW" fails, while "CT_PPOW" and "ZLM_CT_PPOW" store 4. For bare names,
  // constnames_conetype_fromname with p false is the matching inverse.
  return constnames_lookupstr(constnames_conetype, text, value);
}
