// Settings table, information record, its copy and the progress line.
#include "simng/siminfo.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cpub/sysenv.h"

namespace {

// Describes the tunable settings in one table and names the entries of the solver's information
// record, so that both can be reached by text or by position. The defaults and the by-name put and
// get all read that table, which ties a name to its slot in ipar, lpar or dpar. siminfo_reset
// prepares the internal record from a settings table, simtimeit adds seconds and ticks to it, and
// siminfo_copy maps it into the outward record through three index tables. The progress line is
// built from the outward record alone.
constexpr double TINY = std::numeric_limits<double>::min();
constexpr double BIG = std::numeric_limits<double>::max();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double I32MAX = 2147483647.0;
// The int64 maximum has no exact double: it rounds up to 2^63, and casting that back to int64 is
// undefined. Stopping at 2^63 - 1024 keeps the cast in the by-name setter defined.
constexpr double I64MAX = 9.2233720368547748e18;  // the largest double below 2^63

// Name, group (0 int32, 1 int64, 2 double), index, default and the range
// the by-name setter accepts.
struct simsetting_entry {
  const char *name;
  int32_t group, index;
  // Doubles serve all three groups; the whole-number int64 defaults used here, such as 68719476736
  // = 2^36, are exact in them. Both ends of the range are allowed, so a lower end of TINY, the
  // smallest positive normal double, refuses 0 and negative tolerances.
  double def, lo, hi;
};

// Row order is visible through simsetting_name, while the slot comes from the index column, so the
// two numbers differ: FACTORSIZEHINT is row 21 but slot 0 of lpar. An index must agree with
// constants used elsewhere, such as SIM_DPAR_TOL_DSYS in siminfo_reset.
const simsetting_entry kSettings[] = {
    {"ALTRETURN_INFEAS_CER", 0, 0, 0, 0, 1},
    {"DUALGRADIENT", 0, 1, 0, 0, 3},
    {"DUALGRADSCORE", 0, 2, 0, 0, 3},
    {"GRADSCORERECIPE", 0, 3, 0, 0, 3},
    {"INTERNALVIEW", 0, 4, 0, 0, 1},
    {"SIMDEBUG_LOG", 0, 5, 4, 0, 10},
    {"MAX_SETBACKS_TRM", 0, 6, 200, 0, I32MAX},
    {"MAX_SETBACKS_PRECISION_BOOST", 0, 7, 40, 0, I32MAX},
    {"OPTIMIZER", 0, 8, 0, 0, 2},
    {"STALLSTRATEGY", 0, 9, 0, 0, 3},
    {"SPARSESPRINT", 0, 10, 0, 0, 1},
    {"STATETYPE", 0, 11, 0, 0, 1},
    {"STATERECIPE", 0, 12, 0, 0, 3},
    {"PRECISION_BOOST", 0, 13, 1, 0, 1},
    {"MIN_PRIMAL_OBJ_NA", 0, 14, 1, 0, 1},
    {"MAX_DUAL_OBJ_NA", 0, 15, 1, 0, 1},
    {"SKIP_BOUNDPROPAGATION", 0, 16, 0, 0, 1},
    {"SKIP_DISJOINT_ROWSET", 0, 17, 0, 0, 1},
    {"PURIFY_DUAL", 0, 18, 1, 0, 1},
    {"PURIFY_PRIMAL", 0, 19, 1, 0, 1},
    {"DUAL_LONG_STEP", 0, 20, 2, 0, 2},
    {"FACTORSIZEHINT", 1, 0, 0, 0, I64MAX},
    {"MAX_ITER", 1, 1, -1, -1, I64MAX},
    {"MAX_TICKS", 1, 2, -1, -1, I64MAX},
    {"PROGRESSLOG_FREQ_ITER", 1, 3, 0, 0, I64MAX},
    {"PROGRESSLOG_FREQ_TICKS", 1, 4, 68719476736.0, 0, I64MAX},
    {"PROGRESSALIVE_FREQ_TICKS", 1, 5, 4294967296.0, 0, I64MAX},
    {"RANDOMSEED", 1, 6, 1, 0, I64MAX},
    {"TOL_DSYS", 2, 0, 1e-9, TINY, 1.0},
    {"TOL_DSYS_NEAR", 2, 1, 0.1, TINY, 1.0},
    {"TOL_PSYS", 2, 2, 1e-9, TINY, 1.0},
    {"TOL_PSYS_NEAR", 2, 3, 0.1, TINY, 1.0},
    {"TOL_X", 2, 4, 1e-6, TINY, 1.0},
    {"TOL_S", 2, 5, 1e-6, TINY, 1.0},
    {"TOL_X_RAY", 2, 6, 1e-9, TINY, 1.0},
    {"TOL_S_RAY", 2, 7, 1e-9, TINY, 1.0},
    {"TOL_INFEAS", 2, 8, 1e-10, TINY, 1.0},
    {"TOL_COMP", 2, 9, 1e-3, TINY, 1.0},
    {"MAX_TIME", 2, 10, -1.0, -1.0, INF},
    {"MIN_PRIMAL_OBJ", 2, 11, -BIG, -BIG, BIG},
    {"MAX_DUAL_OBJ", 2, 12, BIG, -BIG, BIG},
};

// Position is the only link between a name and its SIM_IINF constant, so add or move both
// together. The size checks below notice a missing entry but not two swapped ones.
static const char *const kInt32Names[] = {
    "STATETYPE",
    "STAGE",
    "SETBACKS",
    "NUM_PRECISION_BOOST",
    "TRM_USERCALLBACK_EXITCODE",
    "HOTSTART",
    "HOTSTART_PRIMALPOINT",
    "HOTSTART_DUALPOINT",
    "HOTSTART_TASKSOURCE",
    "HOTSTART_TASKSOURCE_BASIS_DISTANCE",
    "HOTSTART_TASKSOURCE_BASIS",
    "HOTSTART_TASKSOURCE_FACTOR",
    "HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS",
    "HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD",
    "HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL",
    "HOTSTART_TASKSOURCE_TRANSPOSE",
    "HOTSTART_TASKSOURCE_ACOLNORM",
    "TASKVIEW_HOTSTART",
    "TASKVIEW_HOTSTART_PRIMALPOINT",
    "TASKVIEW_HOTSTART_DUALPOINT",
    "TASKVIEW_HOTSTART_TASKSOURCE",
    "TASKVIEW_HOTSTART_TASKSOURCE_BASIS_DISTANCE",
    "TASKVIEW_HOTSTART_TASKSOURCE_BASIS",
    "TASKVIEW_HOTSTART_TASKSOURCE_FACTOR",
    "TASKVIEW_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS",
    "TASKVIEW_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD",
    "TASKVIEW_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL",
    "TASKVIEW_HOTSTART_TASKSOURCE_TRANSPOSE",
    "TASKVIEW_HOTSTART_TASKSOURCE_ACOLNORM",
    "TASKCOMPATIBILITY_DUAL",
    "TASKCOMPATIBILITY_PRIMAL",
    "TASKINFOSOURCE_DUAL_COLSTAFEAS",
    "TASKINFOSOURCE_DUAL_OBJ",
    "TASKINFOSOURCE_PRIMAL_COLSTAFEAS",
    "TASKINFOSOURCE_PRIMAL_OBJ",
    "TASKINFOSOURCE_STAMP",
    "DUAL_COLSTAFEAS_NA",
    "DUAL_OBJ_NA",
    "PRIMAL_COLSTAFEAS_NA",
    "PRIMAL_OBJ_NA",
    "TASKVIEW_DUAL_COLSTAFEAS_NA",
    "TASKVIEW_DUAL_OBJ_NA",
    "TASKVIEW_PRIMAL_COLSTAFEAS_NA",
    "TASKVIEW_PRIMAL_OBJ_NA",
    "INTERNALVIEW",
    "INTERNALVIEW_DUAL_COLSTAFEAS_NA",
    "INTERNALVIEW_DUAL_OBJ_NA",
    "INTERNALVIEW_PRIMAL_COLSTAFEAS_NA",
    "INTERNALVIEW_PRIMAL_OBJ_NA",
    "MAX_SETBACKS",
    "DUALGRADIENT",
    "DUALGRADSCORE",
    "SPARSESPRINT",
    "SPARSESPRINT_DENSESTREAK",
    "DUALPURIFYMODE",
    "ISACCEPT_PINFEASCER_STRICT",
    "REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1",
    "REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2",
    "REFINEATTEMPT_FEAS_DUALVAR",
    "REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE1",
    "REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2",
    "REFINEATTEMPT_INFEAS_DUALVAR",
    "ATTEMPT_TOL_X_RAY",
    "ATTEMPT_NUM_TOL_X_RAY",
    "PRECISION_BOOST_SETBACKSTAMP",
    "ISFRAME_SOLUTIONSUMMARY",
};
static const char *const kInt64Names[] = {
    "ITER",
    "ITER_DUAL_DEGEN",
    "ITER_DUAL_PHASE1",
    "ITER_DUAL_PHASE2",
    "ITER_DUAL_PURIFY",
    "ITER_PRIMAL",
    "ITER_PRIMAL_DEGEN",
    "NUM_PRICING_CANDIDATES",
    "HOTSTART_NUM_COLSTA_INPUT",
    "HOTSTART_NUM_COLSTA_ACCEPTED",
    "HOTSTART_NUM_BAS_INPUT",
    "HOTSTART_NUM_BAS_ACCEPTED",
    "TASKVIEW_HOTSTART_NUM_COLSTA_INPUT",
    "TASKVIEW_HOTSTART_NUM_COLSTA_ACCEPTED",
    "TASKVIEW_HOTSTART_NUM_BAS_INPUT",
    "TASKVIEW_HOTSTART_NUM_BAS_ACCEPTED",
    "NUM_DUAL_ILLPOSED_CER",
    "NUM_PWL_CER",
    "NUM_GRADFREEZE",
    "NUM_MOVELOCK",
    "NUM_PROGRESS_STALL",
    "NUM_REJECT_STEPVALUE",
    "NUM_REJECT_PIVOT",
    "NUM_REJECT_PINFEASCER",
    "NUM_UNSTABLE_BASES",
    "NUM_SINGULAR_BASES",
    "NUM_COMPLEMENTARITY_LOSS",
    "NUM_FATAL_FEASIBILITY_LOSS",
    "NUM_FATAL_GRADIENT_STALL",
    "NUM_FATAL_PURIFICATION_STALL",
    "NUM_PREMATURE_GRADSCOREWEIGHTS_INIT",
    "NUM_SLOW_QUEUE",
    "MANDATORY_LUWORK_ITER_SINCE_REFACTOR",
    "MANDATORY_LUWORK_TICKS_AT_FRESH_FACTOR",
    "MANDATORY_LUWORK_TICKS_AT_FRESH_ITER",
    "MANDATORY_LUWORK_TICKS_SINCE_REFACTOR",
    "MANDATORY_LUWORK_TICKS_SINCE_ITER",
    "MANDATORY_LUWORK_REFAC4SPEED_STREAK",
    "GRADSCOREWEIGHT_RESET_TICKSTAMP",
    "GRADSCOREWEIGHT_RESET1_TICKSTAMP",
    "GRADSCOREWEIGHT_RESET_TICKS",
    "GRADSCOREWEIGHT_RESET_D_ITER",
    "LASTITER_TICKS",
    "HINT_VECMATMUL_MAXSPARSEXNZ_TRMA",
    "HINT_VECMATMUL_MAXSPARSEXNZ_PWLA",
    "ALG_BREAKPOINT_CALLSTACKSTAMP",
    "DUALGRADHEATING_ITERSTAMP",
    "DUALMOVEUNLOCK_ITERSTAMP",
    "FRESHFACTOR_ITERSTAMP",
    "FRESHDUAL_ITERSTAMP",
    "FRESHPRIMAL_ITERSTAMP",
    "PERTURBATION_CALLSTACKSTAMP",
    "PROGRESSLOG_TASKINFOSOURCESTAMP",
    "PROGRESSLOG_CALLSTACKSTAMP",
    "PROGRESSLOG_ITERSTAMP",
    "PROGRESSLOG_ITERSTAMP_DEGDUAL",
    "PROGRESSLOG_TICKSTAMP",
    "PROGRESSALIVE_TICKSTAMP",
    "PAR_RESET_CALLSTACKSTAMP",
    "MAX_DUAL_OBJ_ITERSTAMP",
    "MIN_PRIMAL_OBJ_ITERSTAMP",
};
static const char *const kDoubleNames[] = {
    "DUAL_COLSTAFEAS",
    "DUAL_OBJ",
    "PRIMAL_COLSTAFEAS",
    "PRIMAL_OBJ",
    "PERTURB_C",
    "PERTURB_XLO",
    "PERTURB_XUP",
    "TOL_DSYS",
    "TOL_PSYS",
    "TOL_COMP",
    "TOL_PIVOT",
    "TOL_HARRIS",
    "TOL_BREAKPOINT",
    "TOL_ZERO",
    "TASKVIEW_DUAL_COLSTAFEAS",
    "TASKVIEW_DUAL_OBJ",
    "TASKVIEW_PRIMAL_COLSTAFEAS",
    "TASKVIEW_PRIMAL_OBJ",
    "INTERNALVIEW_DUAL_COLSTAFEAS",
    "INTERNALVIEW_DUAL_OBJ",
    "INTERNALVIEW_PRIMAL_COLSTAFEAS",
    "INTERNALVIEW_PRIMAL_OBJ",
    "MANDATORY_LUWORK_BESTTICKMEAN",
    "PERTURBATION_HEATING",
    "PERTURBATION_SCALE",
    "MAX_DUAL_OBJ_DOBJVALTARGET",
    "MIN_PRIMAL_OBJ_POBJVALTARGET",
    "MANDATORY_LUWORK_TICKS_PER_ANZ_SINCE_REFACTOR",
    "MANDATORY_LUWORK_LAST_TICKMEAN",
    "MANDATORY_LUWORK_LAST_TICKMEAN_PER_ANZ",
    "MANDATORY_LUWORK_BEST_TICKMEAN_PER_ANZ",
};
const char *const kTimingNames[] = {
    "OPTIMIZER",
    "OPTIMIZER_MAKE_STATE",
    "OPTIMIZER_FREE",
    "OPTIMIZER_DUAL",
    "OPTIMIZER_PRIMAL",
    "BOUND_PROPAGATION",
    "TRANSPOSE",
    "ROWSET_DISJOINT",
    "CRASH_DUAL",
    "CRASH_PRIMAL",
    "OBJVAL",
    "GRADIENT",
    "GRADSCOREWEIGHTS_INIT",
    "GRADSCOREWEIGHTS_SOLVE",
    "GRADSCOREWEIGHTS_UPDATE",
    "STEP_S_GRADIENT_GSW_UPDATE",
    "JMOVE",
    "DELTA_Y",
    "DELTA_S_TRM",
    "DELTA_S_PWL",
    "DELTA_S_COMBINE",
    "DELTA_S",
    "JSTOP",
    "FLIPDELTA_X",
    "DELTA_X",
    "FACTOR_UPDATE",
    "FACTOR_RECOMPUTE",
    "STEP",
    "FRESH_PRIMAL",
    "FRESH_DUAL",
    "CHECK_PRIMAL",
    "CHECK_DUAL",
    "PHASE_1_COST_UPDATE",
    "PHASE_1_COST_STEP",
    "PHASE_1_COST_STEP_S_GRADIENT_GSW_UPDATE",
    "PHASE_1_COST_DELTA_Y",
    "PHASE_1_COST_DELTA_S",
    "PART_PRIC_SETUP",
    "SELECTED_SNIPPET",
    "IGNORE_ITER",
};
// Entry i holds the internal slot that feeds outward slot i. The hot start and availability
// figures come from the TASKVIEW_ and INTERNALVIEW_ slots, not from the plain ones.
// SIM_OIINF_COUNT fixes the length, so an entry left out would be 0 and silently copy internal
// slot 0.
const int32_t kOutInt32Source[SIM_OIINF_COUNT] = {
    SIM_IINF_STATETYPE,
    SIM_IINF_STAGE,
    SIM_IINF_SETBACKS,
    SIM_IINF_NUM_PRECISION_BOOST,
    SIM_IINF_TRM_USERCALLBACK_EXITCODE,
    SIM_IINF_TASKVIEW_HOTSTART,
    SIM_IINF_TASKVIEW_HOTSTART_PRIMALPOINT,
    SIM_IINF_TASKVIEW_HOTSTART_DUALPOINT,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_BASIS_DISTANCE,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_BASIS,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_FACTOR,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_TRANSPOSE,
    SIM_IINF_TASKVIEW_HOTSTART_TASKSOURCE_ACOLNORM,
    SIM_IINF_TASKVIEW_DUAL_COLSTAFEAS_NA,
    SIM_IINF_TASKVIEW_DUAL_OBJ_NA,
    SIM_IINF_TASKVIEW_PRIMAL_COLSTAFEAS_NA,
    SIM_IINF_TASKVIEW_PRIMAL_OBJ_NA,
    SIM_IINF_INTERNALVIEW,
    SIM_IINF_INTERNALVIEW_DUAL_COLSTAFEAS_NA,
    SIM_IINF_INTERNALVIEW_DUAL_OBJ_NA,
    SIM_IINF_INTERNALVIEW_PRIMAL_COLSTAFEAS_NA,
    SIM_IINF_INTERNALVIEW_PRIMAL_OBJ_NA,
};
// siminfo_copy and siminfo_get_int64 share this map, so a changed order moves both the copied
// array and the positions that callers pass.
const int32_t kOutInt64Source[SIM_OLINF_COUNT] = {
    SIM_LINF_ITER,
    SIM_LINF_ITER_DUAL_DEGEN,
    SIM_LINF_ITER_DUAL_PHASE1,
    SIM_LINF_ITER_DUAL_PHASE2,
    SIM_LINF_ITER_DUAL_PURIFY,
    SIM_LINF_ITER_PRIMAL,
    SIM_LINF_ITER_PRIMAL_DEGEN,
    SIM_LINF_NUM_PRICING_CANDIDATES,
    SIM_LINF_TASKVIEW_HOTSTART_NUM_COLSTA_INPUT,
    SIM_LINF_TASKVIEW_HOTSTART_NUM_COLSTA_ACCEPTED,
    SIM_LINF_TASKVIEW_HOTSTART_NUM_BAS_INPUT,
    SIM_LINF_TASKVIEW_HOTSTART_NUM_BAS_ACCEPTED,
    SIM_LINF_NUM_DUAL_ILLPOSED_CER,
    SIM_LINF_NUM_PWL_CER,
    SIM_LINF_NUM_GRADFREEZE,
    SIM_LINF_NUM_MOVELOCK,
    SIM_LINF_NUM_PROGRESS_STALL,
    SIM_LINF_NUM_REJECT_STEPVALUE,
    SIM_LINF_NUM_REJECT_PIVOT,
    SIM_LINF_NUM_REJECT_PINFEASCER,
    SIM_LINF_NUM_UNSTABLE_BASES,
    SIM_LINF_NUM_SINGULAR_BASES,
    SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS,
    SIM_LINF_NUM_FATAL_GRADIENT_STALL,
    SIM_LINF_NUM_FATAL_PURIFICATION_STALL,
    SIM_LINF_NUM_PREMATURE_GRADSCOREWEIGHTS_INIT,
};
// PRIMAL_OBJ comes before PRIMAL_COLSTAFEAS here, the reverse of kDoubleNames, so an outward
// position must not be handed to siminfo_double_name.
const int32_t kOutDoubleSource[SIM_ODINF_COUNT] = {
    SIM_DINF_TASKVIEW_DUAL_COLSTAFEAS,     SIM_DINF_TASKVIEW_DUAL_OBJ,
    SIM_DINF_TASKVIEW_PRIMAL_OBJ,          SIM_DINF_TASKVIEW_PRIMAL_COLSTAFEAS,
    SIM_DINF_INTERNALVIEW_DUAL_COLSTAFEAS, SIM_DINF_INTERNALVIEW_DUAL_OBJ,
    SIM_DINF_INTERNALVIEW_PRIMAL_OBJ,      SIM_DINF_INTERNALVIEW_PRIMAL_COLSTAFEAS,
};

constexpr int32_t kNumSettings = static_cast<int32_t>(sizeof(kSettings) / sizeof(kSettings[0]));

// Looks for an exact, case-sensitive match. A null or unknown name gives null, which both by-name
// functions turn into SIM_RES_INVALID_PARAM.
const simsetting_entry *find_setting(const char *name)
{
  if (!name) return nullptr;
  for (const simsetting_entry &e : kSettings)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

// The steady clock does not jump when the system time is set, so differences never go negative. A
// single reading has no meaning of its own.
double now_seconds()
{
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

template <size_t N>
const char *lookup(const char *const (&table)[N], int32_t i)
{
  return i >= 0 && static_cast<size_t>(i) < N ? table[i] : "??";
}

}  // namespace

static_assert(sizeof(kInt32Names) / sizeof(kInt32Names[0]) == SIM_IINF_COUNT);
static_assert(sizeof(kInt64Names) / sizeof(kInt64Names[0]) == SIM_LINF_COUNT);
static_assert(sizeof(kDoubleNames) / sizeof(kDoubleNames[0]) == SIM_DINF_COUNT);

// Writes only the slots that have a row in kSettings and leaves any other as it was. Defaults are
// not checked, so a new row needs one inside its own range, and a whole one in groups 0 and 1.
void simtask_settings_default(simtask_settings_table &set)
{
  for (const simsetting_entry &e : kSettings) {
    if (e.group == 0) set.ipar[e.index] = static_cast<int32_t>(e.def);
    if (e.group == 1) set.lpar[e.index] = static_cast<int64_t>(e.def);
    if (e.group == 2) set.dpar[e.index] = e.def;
  }
}

void simtask_settings_copy(const simtask_settings_table &from, simtask_settings_table &to)
{
  to = from;
}

int32_t simsetting_count() { return kNumSettings; }

// k is a row number from 0 to simsetting_count() - 1, not the index within a group, so counting it
// up lists the settings in table order.
const char *simsetting_name(int32_t k)
{
  return k >= 0 && k < kNumSettings ? kSettings[k].name : "??";
}

// Checks everything before it writes, so a refused value leaves the table unchanged. MAX_ITER with
// 2.5 passes the range but fails the whole-number test, MAX_ITER with -1 is stored, and TOL_X with
// 0 falls below TINY and is refused.
int32_t simtask_settings_put(simtask_settings_table &set, const char *name, double value)
{
  const simsetting_entry *e = find_setting(name);
  // NaN needs its own test because both range comparisons are false for it. The range also has to
  // hold before the casts below, since converting a double that the integer type cannot hold is
  // undefined.
  if (!e || std::isnan(value) || value < e->lo || value > e->hi) return SIM_RES_INVALID_PARAM;
  if (e->group != 2 && value != std::floor(value)) return SIM_RES_INVALID_PARAM;
  if (e->group == 0) set.ipar[e->index] = static_cast<int32_t>(value);
  if (e->group == 1) set.lpar[e->index] = static_cast<int64_t>(value);
  if (e->group == 2) set.dpar[e->index] = value;
  return SIM_RES_OK;
}

int32_t simtask_settings_get(const simtask_settings_table &set, const char *name, double *value)
{
  const simsetting_entry *e = find_setting(name);
  if (!e || !value) return SIM_RES_INVALID_PARAM;
  if (e->group == 0) *value = set.ipar[e->index];
  // Above 2^53 a double cannot hold every int64, so a large value may come back rounded.
  if (e->group == 1) *value = static_cast<double>(set.lpar[e->index]);
  if (e->group == 2) *value = set.dpar[e->index];
  return SIM_RES_OK;
}

const char *siminfo_int32_name(int32_t i) { return lookup(kInt32Names, i); }
const char *siminfo_int64_name(int32_t i) { return lookup(kInt64Names, i); }
const char *siminfo_double_name(int32_t i) { return lookup(kDoubleNames, i); }
const char *sim_timing_name(int32_t i) { return lookup(kTimingNames, i); }

// Clears the whole record, then sets the entries whose starting value is not zero. Stop any
// simtimeit bound to the record first: the memset clears the tick counter its start mark was read
// from, and a later stop would add a wrong difference.
void siminfo_reset(simtask_info &info, const simtask_settings_table &set)
{
  std::memset(&info, 0, sizeof(info));
  info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] = 1;
  info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = 1;
  info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_COLSTAFEAS] = 1;
  info.iinf[SIM_IINF_TASKINFOSOURCE_DUAL_OBJ] = 2;
  info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_COLSTAFEAS] = 4;
  info.iinf[SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ] = 5;
  // Relies on consecutive constants. In the order of kInt32Names the loop covers eight flags, four
  // plain and four TASKVIEW_ ones, where 1 means no value yet; the INTERNALVIEW_ flags lie outside
  // and stay 0. A constant inserted into the span would become 1 too.
  for (int32_t i = SIM_IINF_DUAL_COLSTAFEAS_NA; i <= SIM_IINF_TASKVIEW_PRIMAL_OBJ_NA; ++i)
    info.iinf[i] = 1;
  info.iinf[SIM_IINF_ISACCEPT_PINFEASCER_STRICT] = 1;
  // The lowest integer lies below any real count, so an unset stamp cannot be mistaken for one
  // taken at 0. Subtracting it from 0 or more overflows, so compare with it instead of taking a
  // difference.
  info.iinf[SIM_IINF_PRECISION_BOOST_SETBACKSTAMP] = std::numeric_limits<int32_t>::min();
  // These entries need the same treatment in int64. Stamps left out of the list, such as
  // PERTURBATION_CALLSTACKSTAMP, keep the 0 from the memset.
  const int32_t lowest[] = {SIM_LINF_HINT_VECMATMUL_MAXSPARSEXNZ_TRMA,
                            SIM_LINF_HINT_VECMATMUL_MAXSPARSEXNZ_PWLA,
                            SIM_LINF_DUALGRADHEATING_ITERSTAMP,
                            SIM_LINF_DUALMOVEUNLOCK_ITERSTAMP,
                            SIM_LINF_FRESHFACTOR_ITERSTAMP,
                            SIM_LINF_FRESHDUAL_ITERSTAMP,
                            SIM_LINF_FRESHPRIMAL_ITERSTAMP,
                            SIM_LINF_PROGRESSLOG_TASKINFOSOURCESTAMP,
                            SIM_LINF_PROGRESSLOG_ITERSTAMP,
                            SIM_LINF_PROGRESSLOG_ITERSTAMP_DEGDUAL,
                            SIM_LINF_PROGRESSLOG_TICKSTAMP,
                            SIM_LINF_PROGRESSALIVE_TICKSTAMP,
                            SIM_LINF_MAX_DUAL_OBJ_ITERSTAMP,
                            SIM_LINF_MIN_PRIMAL_OBJ_ITERSTAMP};
  for (int32_t i : lowest) info.linf[i] = std::numeric_limits<int64_t>::min();
  info.dinf[SIM_DINF_PERTURBATION_HEATING] = 4.0;
  info.dinf[SIM_DINF_PERTURBATION_SCALE] = 1.0;
  // The record holds its own copies of the tolerances, so a later simtask_settings_put does not
  // reach them until the next reset.
  info.dinf[SIM_DINF_TOL_DSYS] = set.dpar[SIM_DPAR_TOL_DSYS];
  info.dinf[SIM_DINF_TOL_PSYS] = set.dpar[SIM_DPAR_TOL_PSYS];
  info.dinf[SIM_DINF_TOL_COMP] = set.dpar[SIM_DPAR_TOL_COMP];
  info.dinf[SIM_DINF_MAX_DUAL_OBJ_DOBJVALTARGET] = -BIG;
  info.dinf[SIM_DINF_MIN_PRIMAL_OBJ_POBJVALTARGET] = BIG;
}

// Gathers each outward slot from its internal source. The time of a stopwatch still running is
// missing from the copied totals, since simtimeit adds to them only in stop. The starts counters
// are not copied.
void siminfo_copy(const simtask_info &info, simtask_infoout &out)
{
  for (int32_t i = 0; i < SIM_OIINF_COUNT; ++i) out.iinf[i] = info.iinf[kOutInt32Source[i]];
  for (int32_t i = 0; i < SIM_OLINF_COUNT; ++i) out.linf[i] = info.linf[kOutInt64Source[i]];
  for (int32_t i = 0; i < SIM_ODINF_COUNT; ++i) out.dinf[i] = info.dinf[kOutDoubleSource[i]];
  std::memcpy(out.timer, info.timer, sizeof(out.timer));
  std::memcpy(out.tickstot, info.tickstot, sizeof(out.tickstot));
}

int64_t siminfo_get_int64(sysenvt *sys, const simtask_info &info, int32_t pos)
{
  // The read below relies on SIM_RAISE leaving the function; if it returned, pos would index
  // outside the table.
  if (pos < 0 || pos >= SIM_OLINF_COUNT) SIM_RAISE(sys, SIM_RES_MISSING_INFO);
  return info.linf[kOutInt64Source[pos]];
}

// Reads the plain flags, not the TASKVIEW_ ones that feed the outward copy. After a reset figures
// 0 to 3 have no value until their flag is cleared; any other number counts as available.
bool siminfo_has_value(const simtask_info &info, int32_t figure)
{
  switch (figure) {
  case 0: return info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] == 0;
  case 1: return info.iinf[SIM_IINF_DUAL_OBJ_NA] == 0;
  case 2: return info.iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] == 0;
  case 3: return info.iinf[SIM_IINF_PRIMAL_OBJ_NA] == 0;
  default: return true;
  }
}

// One stopwatch measures one category at a time: starting again first closes and books the old
// interval. It keeps a pointer to the record, which must outlive the measurement, and category
// must be a valid slot because nothing here checks it.
void simtimeit::start(simtask_info &record, int32_t category)
{
  stop();
  info = &record;
  slot = category;
  running = true;
  t0 = now_seconds();
  // Ticks are booked as a difference of the record's running counter: started at 100 and stopped
  // at 350, the slot gains 250.
  ticks0 = record.ticks;
  ++record.starts[category];
}

// Gives 0 once stopped, not the length of the last interval, which by then is only part of the
// timer total.
double simtimeit::elapsed() const { return running ? now_seconds() - t0 : 0.0; }

void simtimeit::stop()
{
  if (!running) return;
  running = false;
  info->timer[slot] += now_seconds() - t0;
  info->tickstot[slot] += info->ticks - ticks0;
}

// Builds the header for SIM_CB_BEGIN, where copy is not used, and one row for SIM_CB_PROGRESS.
// Both repeat the same column widths, so change them together. A width is a minimum: a longer
// number is printed in full and shifts the rest of its row.
std::string simtask_progressline_text(int32_t code, const simtask_infoout *copy)
{
  constexpr size_t kSize = 511;
  std::string line;
  if (code == SIM_CB_BEGIN) {
    line = fmt::format("{:<10}{:<10}{:<12}{:<12}{:<18}{:<18}{:<12}", "Iter", "Ncand", "PFEAS",
                       "DFEAS", "POBJ", "DOBJ", "GTicks");
  } else if (code == SIM_CB_PROGRESS && copy) {
    const auto na = [copy](int32_t item) { return copy->iinf[item] != 0; };
    line = fmt::format("{:<10}{:<10}", copy->linf[SIM_OLINF_ITER],
                       copy->linf[SIM_OLINF_NUM_PRICING_CANDIDATES]);
    // The flag is asked before the value is read, and NA is padded to the same width so that later
    // columns stay aligned.
    line += na(SIM_OIINF_PRIMAL_COLSTAFEAS_NA)
                ? fmt::format("{:<12}", "NA")
                : fmt::format("{:<12.2e}", copy->dinf[SIM_ODINF_PRIMAL_COLSTAFEAS]);
    line += na(SIM_OIINF_DUAL_COLSTAFEAS_NA)
                ? fmt::format("{:<12}", "NA")
                : fmt::format("{:<12.2e}", copy->dinf[SIM_ODINF_DUAL_COLSTAFEAS]);
    line += na(SIM_OIINF_PRIMAL_OBJ_NA)
                ? fmt::format("{:<18}", "NA")
                : fmt::format("{:<18.6e}", copy->dinf[SIM_ODINF_PRIMAL_OBJ]);
    line += na(SIM_OIINF_DUAL_OBJ_NA) ? fmt::format("{:<18}", "NA")
                                      : fmt::format("{:<18.6e}", copy->dinf[SIM_ODINF_DUAL_OBJ]);
    // Shown in units of 1e9 ticks: 2500000000 ticks print as 2.50e+00.
    line +=
        fmt::format("{:<12.2e}", static_cast<double>(copy->tickstot[SIM_TIMING_OPTIMIZER]) * 1e-9);
  } else {
    // Any other code, or progress without a copy, gives an empty string without a line break,
    // which simtask_progressline takes as nothing to print.
    return line;
  }
  if (line.size() >= kSize) return line.substr(0, kSize) + "[trunced]\n";
  return line + "\n";
}

void simtask_progressline(int32_t code, const simtask_infoout *copy)
{
  const std::string line = simtask_progressline_text(code, copy);
  if (!line.empty()) std::fputs(line.c_str(), stdout);
}

// The handle points to a single switch byte: a null handle or a zero byte keeps the output off.
// The result is 0 either way.
int32_t simtask_progress_callback(void *handle, int32_t code, int64_t, const simtask_infoout *copy)
{
  if (handle && *static_cast<const unsigned char *>(handle) != 0) simtask_progressline(code, copy);
  return 0;
}

void simng_print_line(sysenvt *sys, const char *label, const char *text)
{
  if (sys) sysenv_printf(sys, "%s%s\n", label, text);
}
