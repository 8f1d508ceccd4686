// Callback codes: the progress events an optimizer hands to the progress
// callback, values 0 to 153 in the alphabetical order of their names ('_'
// before every letter and digit). The name tables and the full-name writer
// derive from the one member list below.
#include "zolma/messages/constnames.h"

#include <cstdio>

namespace {

// Joins the progress callback codes and their names in both directions from one constant list. The
// list is sorted by name at compile time into parallel tables, and a view of these tables is what
// the shared lookups work on. The short functions at the end bind that view, so a code can be
// turned into its name, a counted or zero-terminated name into its code, or a code into its full
// constant name. Nothing here changes at run time, so no call has to come before another.
constexpr constnames_member kCallbackcodes[] = {
    {"BEGIN_BI", 0},
    {"BEGIN_BI_DUAL", 1},
    {"BEGIN_BI_INITIALIZE", 2},
    {"BEGIN_BI_OPTIMIZER", 3},
    {"BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 4},
    {"BEGIN_BI_PRIMAL", 5},
    {"BEGIN_BI_PRIMAL_SIMPLEX", 6},
    {"BEGIN_CONCURRENT", 7},
    {"BEGIN_CONIC", 8},
    {"BEGIN_DUAL_SENSITIVITY", 9},
    {"BEGIN_DUAL_SETUP_BI", 10},
    {"BEGIN_DUAL_SIMPLEX", 11},
    {"BEGIN_DUAL_SIMPLEX_BI", 12},
    {"BEGIN_DUALIZER", 13},
    {"BEGIN_FOLDING", 14},
    {"BEGIN_GP_ORDER", 15},
    {"BEGIN_INFEAS_ANA", 16},
    {"BEGIN_INTPNT", 17},
    {"BEGIN_INTPNT_SETUP", 18},
    {"BEGIN_IO_WAIT", 19},
    {"BEGIN_LOCAL_ORDER", 20},
    {"BEGIN_MIO", 21},
    {"BEGIN_OPTIMIZER", 22},
    {"BEGIN_ORDER", 23},
    {"BEGIN_PRESOLVE", 24},
    {"BEGIN_PRESOLVE_ELIMINATOR", 25},
    {"BEGIN_PRESOLVE_LINEAR_DEPENDENCIES", 26},
    {"BEGIN_PRIMAL_DUAL_SIMPLEX", 27},
    {"BEGIN_PRIMAL_REPAIR", 28},
    {"BEGIN_PRIMAL_SENSITIVITY", 29},
    {"BEGIN_PRIMAL_SETUP_BI", 30},
    {"BEGIN_PRIMAL_SIMPLEX", 31},
    {"BEGIN_QCQO_REFORMULATE", 32},
    {"BEGIN_READ", 33},
    {"BEGIN_ROOT_CUTGEN", 34},
    {"BEGIN_SIMPLEX", 35},
    {"BEGIN_SOLVE_ROOT_RELAX", 36},
    {"BEGIN_TO_CONIC", 37},
    {"BEGIN_UNDUALIZE_BI", 38},
    {"BEGIN_UNDUALIZE_BI_DUAL", 39},
    {"BEGIN_UNDUALIZE_BI_INITIALIZE", 40},
    {"BEGIN_UNDUALIZE_BI_OPTIMIZER", 41},
    {"BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 42},
    {"BEGIN_UNDUALIZE_BI_PRIMAL", 43},
    {"BEGIN_UNDUALIZING", 44},
    {"BEGIN_UNFOLD_BI", 45},
    {"BEGIN_UNFOLD_BI_DUAL", 46},
    {"BEGIN_UNFOLD_BI_INITIALIZE", 47},
    {"BEGIN_UNFOLD_BI_OPTIMIZER", 48},
    {"BEGIN_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 49},
    {"BEGIN_UNFOLD_BI_PRIMAL", 50},
    {"BEGIN_UNFOLDING", 51},
    {"BEGIN_WRITE", 52},
    {"BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 53},
    {"CONIC", 54},
    {"DECOMP_MIO", 55},
    {"DUAL_SIMPLEX", 56},
    {"END_BI", 57},
    {"END_BI_DUAL", 58},
    {"END_BI_INITIALIZE", 59},
    {"END_BI_OPTIMIZER", 60},
    {"END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 61},
    {"END_BI_PRIMAL", 62},
    {"END_CONCURRENT", 63},
    {"END_CONIC", 64},
    {"END_DUAL_SENSITIVITY", 65},
    {"END_DUAL_SETUP_BI", 66},
    {"END_DUAL_SIMPLEX", 67},
    {"END_DUAL_SIMPLEX_BI", 68},
    {"END_DUALIZER", 69},
    {"END_FOLDING", 70},
    {"END_GP_ORDER", 71},
    {"END_INFEAS_ANA", 72},
    {"END_INTPNT", 73},
    {"END_INTPNT_SETUP", 74},
    {"END_IO_WAIT", 75},
    {"END_LOCAL_ORDER", 76},
    {"END_MIO", 77},
    {"END_OPTIMIZER", 78},
    {"END_ORDER", 79},
    {"END_PRESOLVE", 80},
    {"END_PRESOLVE_ELIMINATOR", 81},
    {"END_PRESOLVE_LINEAR_DEPENDENCIES", 82},
    {"END_PRIMAL_DUAL_SIMPLEX", 83},
    {"END_PRIMAL_REPAIR", 84},
    {"END_PRIMAL_SENSITIVITY", 85},
    {"END_PRIMAL_SETUP_BI", 86},
    {"END_PRIMAL_SIMPLEX", 87},
    {"END_PRIMAL_SIMPLEX_BI", 88},
    {"END_QCQO_REFORMULATE", 89},
    {"END_READ", 90},
    {"END_ROOT_CUTGEN", 91},
    {"END_SIMPLEX", 92},
    {"END_SIMPLEX_BI", 93},
    {"END_SOLVE_ROOT_RELAX", 94},
    {"END_TO_CONIC", 95},
    {"END_UNDUALIZE_BI", 96},
    {"END_UNDUALIZE_BI_DUAL", 97},
    {"END_UNDUALIZE_BI_INITIALIZE", 98},
    {"END_UNDUALIZE_BI_OPIMIZER_PRIMAL_DUAL_SIMPLEX", 99},
    {"END_UNDUALIZE_BI_OPTIMIZER", 100},
    {"END_UNDUALIZE_BI_PRIMAL", 101},
    {"END_UNDUALIZING", 102},
    {"END_UNFOLD_BI", 103},
    {"END_UNFOLD_BI_DUAL", 104},
    {"END_UNFOLD_BI_INITIALIZE", 105},
    {"END_UNFOLD_BI_OPTIMIZER", 106},
    {"END_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 107},
    {"END_UNFOLD_BI_PRIMAL", 108},
    {"END_UNFOLDING", 109},
    {"END_WRITE", 110},
    {"GP_ORDER", 111},
    {"HEARTBEAT", 112},
    {"IM_DUAL_SENSIVITY", 113},
    {"IM_DUAL_SIMPLEX", 114},
    {"IM_IO_WAIT", 115},
    {"IM_LU", 116},
    {"IM_MIO", 117},
    {"IM_MIO_DUAL_SIMPLEX", 118},
    {"IM_MIO_INTPNT", 119},
    {"IM_MIO_PRIMAL_SIMPLEX", 120},
    {"IM_PRIMAL_SENSIVITY", 121},
    {"IM_PRIMAL_SIMPLEX", 122},
    {"IM_READ", 123},
    {"IM_ROOT_CUTGEN", 124},
    {"IM_SIMPLEX", 125},
    {"INTPNT", 126},
    {"ITERATING_SIMPLEX", 127},
    {"LOCAL_ORDER", 128},
    {"NEW_INT_MIO", 129},
    {"ORDER", 130},
    {"PRECISION_SIMPLEX", 131},
    {"PRIMAL_DUAL_SIMPLEX", 132},
    {"PRIMAL_SIMPLEX", 133},
    {"QO_REFORMULATE", 134},
    {"READ_OPF", 135},
    {"READ_OPF_SECTION", 136},
    {"RESTART_MIO", 137},
    {"SIMPLEX", 138},
    {"SOLVING_REMOTE", 139},
    {"UNDUALIZE_BI_DUAL", 140},
    {"UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 141},
    {"UNDUALIZE_BI_PRIMAL", 142},
    {"UNFOLD_BI_DUAL", 143},
    {"UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX", 144},
    {"UNFOLD_BI_PRIMAL", 145},
    {"UPDATE_BI_DUAL", 146},
    {"UPDATE_BI_PRIMAL", 147},
    {"UPDATE_BI_PRIMAL_SIMPLEX", 148},
    {"UPDATE_DUAL_SIMPLEX", 149},
    {"UPDATE_DUAL_SIMPLEX_BI", 150},
    {"UPDATE_PRESOLVE", 151},
    {"UPDATE_PRIMAL_SIMPLEX", 152},
    {"WRITE_OPF", 153},
};

// Sorted places differ from values, since in byte order '_' comes after the capital letters.
// BEGIN_DUALIZER (13) sorts ahead of BEGIN_DUAL_SENSITIVITY (9), so sorted[9] is "BEGIN_DUALIZER",
// sortedvalue[9] is 13 and position[13] is 9.
constexpr auto tCallbackcodes = constnames_derive(kCallbackcodes);
// With a gap or a repeated value, constnames_view would hand out a null position table. The 154
// members must therefore use each of 0 to 153 once; the build stops otherwise.
static_assert(tCallbackcodes.dense, "callback codes run from 0 without gaps");

// Evaluated only by the compiler, for the buffer check below, so a new longer member is measured
// without anyone updating a number.
constexpr size_t longestname()
{
  size_t longest = 0;
  for (const constnames_member &m : kCallbackcodes)
    longest = std::max(longest, std::string_view(m.name).size());
  return longest;
}
// The longest member, BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, has 48 characters; with
// the 13 of "ZLM_CALLBACK_" that makes 61. The comparison is strict so that the closing zero fits
// as well.
static_assert(std::string_view("ZLM_CALLBACK_").size() + longestname() <
                  CONSTNAMES_CALLBACK_FULLNAME_MAX,
              "the full-name buffer must hold the longest callback-code name");

}  // namespace

// constinit guarantees initialization at compile time, so static initializers in other sources can
// already use the view. The arrays it points to live as long as the program.
constinit const constnames_enum constnames_callbackcode =
    constnames_view("CALLBACK_", kCallbackcodes, tCallbackcodes);

// The result points into the constant table and must not be freed: 116 gives "IM_LU", 154 gives
// null.
const char *constnames_callbackcode_name(int32_t value)
{
  return constnames_valuename(constnames_callbackcode, value);
}

// With prefixed set, "ZLM_CALLBACK_IM_LU" and n = 18 give 116; without it the text must be the
// bare "IM_LU" with n = 5.
bool constnames_callbackcode_fromname(const char *text, size_t n, bool prefixed, int32_t *value)
{
  return constnames_lookup(constnames_callbackcode, text, n, prefixed, value);
}

// Both "CALLBACK_IM_LU" and "ZLM_CALLBACK_IM_LU" give 116, while the bare "IM_LU" is refused.
bool constnames_callbackcode_fromstr(const char *text, int32_t *value)
{
  return constnames_lookupstr(constnames_callbackcode, text, value);
}

void constnames_callbackcode_fullname(int32_t code, char *buffer)
{
  // A null buffer makes the call do nothing; the size of any other buffer cannot be checked here
  // and is the caller's duty.
  if (buffer == nullptr) return;
  const char *name = constnames_callbackcode_name(code);
  // The lookup returns the bare member, so the prefix is put back here; its text must stay the
  // same as in the length assertion above. Code 116 is written as "ZLM_CALLBACK_IM_LU".
  if (name)
    std::snprintf(buffer, CONSTNAMES_CALLBACK_FULLNAME_MAX, "ZLM_CALLBACK_%s", name);
  else
    std::snprintf(buffer, CONSTNAMES_CALLBACK_FULLNAME_MAX, "[UNDEFINED CODE]");
}
