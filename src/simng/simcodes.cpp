// Name tables and mappings of the simplex engine's codes, the exception
// rules and the step stack.
#include "simng/simcodes.h"

#include <cstdlib>
#include <new>
#include <string>

#include "cpub/sysenv.h"
#include "simng/siminfo.h"

namespace {

// Indexed by the sim_res value, so the order here must follow the enum exactly. The explicit size
// rejects surplus names at compile time, but a forgotten one would leave a null pointer at the
// end, which lookup would hand out instead of its fallback.
const char *const kResNames[SIM_RES_COUNT] = {
    "SIM_RES_OK",
    "SIM_RES_SPACE",
    "SIM_RES_FINAL_SOLUTION",
    "SIM_RES_INTERNAL",
    "SIM_RES_UNSUPPORTED_STATETYPE_R128",
    "SIM_RES_ALG_PRECONDITION",
    "SIM_RES_IMMUTABLE",
    "SIM_RES_INCONSISTENT_BOUND",
    "SIM_RES_INVALID_BOUNDFLIP",
    "SIM_RES_INVALID_COLSTA",
    "SIM_RES_INVALID_INDEX",
    "SIM_RES_INVALID_PARAM",
    "SIM_RES_INVALID_PIVOT",
    "SIM_RES_INVALID_PWL",
    "SIM_RES_INVALID_SINGLETON",
    "SIM_RES_INVALID_TRANSFORM",
    "SIM_RES_INVALID_X_COLSTA",
    "SIM_RES_INVALID_S_COLSTA",
    "SIM_RES_LOCKED_JOB",
    "SIM_RES_MAXNUMANZ",
    "SIM_RES_MAXNUMCON",
    "SIM_RES_MAXNUMVAR",
    "SIM_RES_MAXNUMPWL",
    "SIM_RES_MISSING_BASIS",
    "SIM_RES_MISSING_COLSTATUS",
    "SIM_RES_MISSING_JOB",
    "SIM_RES_MISSING_FACTOR",
    "SIM_RES_MISSING_PROBLEM",
    "SIM_RES_MISSING_SOLUTION",
    "SIM_RES_MISSING_STATE",
    "SIM_RES_MISSING_INFO",
};

// Step name, side, default phase.
struct StepEntry {
  const char *name;
  int32_t side, phase;
};
// Row i belongs to step code i of the simstep enum. Side 0 with phase 0 marks steps tied to
// neither algorithm, such as a breakpoint or a transform, so their default phase prints as "NA".
const StepEntry kSteps[SIMSTEP_COUNT] = {
    {"NONE", 0, 0},
    {"BREAKPOINT", 0, 0},
    {"SEEK_OPTIMAL_DUAL", 1, SIM_PHASE_D0},
    {"SEEK_OPTIMAL_DUAL_COLDSTART", 1, SIM_PHASE_D0},
    {"SEEK_DUALFEAS_FREE", 1, SIM_PHASE_D0},
    {"DUALCRASH", 1, SIM_PHASE_D0},
    {"DUALPHASE1_SEEK_FEAS", 1, SIM_PHASE_D1},
    {"DUALPHASE1_SEEK_REPAIR", 1, SIM_PHASE_D1},
    {"DUALPHASE2", 1, SIM_PHASE_D2},
    {"DUALPURIFY_SEEK_OPTIMAL", 1, SIM_PHASE_D3},
    {"DUALPURIFY_SEEK_FEAS", 1, SIM_PHASE_D3},
    {"SEEK_OPTIMAL_PRIMAL", 2, SIM_PHASE_P0},
    {"SEEK_OPTIMAL_PRIMAL_COLDSTART", 2, SIM_PHASE_P0},
    {"SEEK_PRIMALFEAS_FREE", 2, SIM_PHASE_P0},
    {"PRIMALCRASH", 2, SIM_PHASE_P0},
    {"PRIMALPHASE1", 2, SIM_PHASE_P1},
    {"PRIMALPHASE2", 2, SIM_PHASE_P2},
    {"PRIMALPURIFY_SEEK_OPTIMAL", 2, SIM_PHASE_P3},
    {"PRIMALPURIFY_SEEK_FEAS", 2, SIM_PHASE_P3},
    {"PRECISION_BOOST", 0, 0},
    {"TRANSFORM_DUALRAY", 0, 0},
    {"TRANSFORM_DUALBOUNDEDRAY", 0, 0},
    {"TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS", 0, 0},
    {"TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR", 0, 0},
    {"TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY", 0, 0},
    {"TRANSFORM_RESTRICTXBOUND_DUALRECOVERY", 0, 0},
};

const char *const kPhaseNames[] = {"NA", "P0", "P1", "P2", "P3", "D0", "D1", "D2", "D3"};
const char *const kStopNames[] = {
    "OK",        "NUMERICAL_PROBLEM", "USERCALLBACK", "ALG_BREAKPOINT", "MAX_TIME",
    "MAX_TICKS", "MAX_ITERATIONS",    "MAX_SETBACKS", "OBJECTIVE_RANGE"};
const char *const kTrmNames[] = {"OK",       "TRM_USER_CALLBACK", "TRM_MAX_WORK", "UNSTABLE",
                                 "SINGULAR", "NUMERICAL_PROBLEM", "NOFACTOR",     "RECOMPUTE"};
const char *const kSolstaNames[] = {"UNKNOWN",           "OPTIMAL",   "PRIMAL_FEAS",
                                    "PRIMAL_INFEAS_CER", "DUAL_FEAS", "DUAL_INFEAS_CER"};
const char *const kColstaNames[] = {"SB", "UL", "LL", "EQ", "BS", "B-", "B+"};

// N is deduced from the array itself, so the range test follows the table's length when entries
// are added.
template <size_t N>
const char *lookup(const char *const (&table)[N], int32_t i, const char *other)
{
  return i >= 0 && static_cast<size_t>(i) < N ? table[i] : other;
}

}  // namespace

const char *sim_res_name(int32_t code) { return lookup(kResNames, code, "??"); }

namespace {

// The name of a source file without its directory and extension, as the
// error lines show it ("task" for ".../src/simng/task.cpp").
std::string source_stem(const char *file)
{
  std::string f = file ? file : "";
  const size_t slash = f.find_last_of("/\\");
  // The directory goes first, so that a dot in a directory name can't be mistaken for the start of
  // the extension.
  if (slash != std::string::npos) f.erase(0, slash + 1);
  const size_t dot = f.rfind('.');
  // Only the last extension is cut ("a.b.cpp" gives "a.b"), and a name whose sole dot comes first
  // is kept whole.
  if (dot != std::string::npos && dot > 0) f.erase(dot);
  return f;
}

}  // namespace

void sim_res_log(sysenvt *sys, int32_t code, const char *file, long long line)
{
  if (sys)
    sysenv_printf(sys, "ZOLMA ERROR: %s emitted at %s(%lli).\n", sim_res_name(code),
                  source_stem(file).c_str(), line);
}

// Rethrows the current exception to sort it by type, so it must be called from within a handler;
// with no exception active, the bare throw ends the process. Catching the common base covers every
// sim_res_error<C> without naming the codes.
int32_t sim_res_from_exception()
{
  try {
    throw;
  } catch (const sim_res_errorbase &e) {
    return e.res_code();
  } catch (const std::bad_alloc &) {
    return SIM_RES_SPACE;
  } catch (...) {
    return SIM_RES_INTERNAL;
  }
}

void sim_reraise(sysenvt *sys, const char *file, int line)
{
  try {
    throw;
  } catch (const std::bad_alloc &) {
    throw;
  } catch (...) {
    if (sys)
      sysenv_printf(sys, "ZOLMA ERROR: Reemitted at %s(%i).\n", source_stem(file).c_str(), line);
    // The bare throw passes on the same exception object, so its type and code survive for
    // sim_res_from_exception further out.
    throw;
  }
}

const char *sim_phase_name(int32_t phase) { return lookup(kPhaseNames, phase, "NA"); }

const char *simstep_name(int32_t code)
{
  return code >= 0 && code < SIMSTEP_COUNT ? kSteps[code].name : "??";
}

int32_t simstep_side(int32_t code)
{
  if (code < 0 || code >= SIMSTEP_COUNT) std::abort();
  return kSteps[code].side;
}

int32_t simstep_default_phase(int32_t code)
{
  if (code < 0 || code >= SIMSTEP_COUNT) std::abort();
  return kSteps[code].phase;
}

int32_t simstep_side_timing(int32_t side)
{
  // OPTIMIZER_FREE, OPTIMIZER_DUAL, OPTIMIZER_PRIMAL of the timing table.
  if (side < 0 || side > 2) std::abort();
  // Side 0, 1 or 2 gives category 2, 3 or 4.
  return 2 + side;
}

int32_t sim_transform_step(int32_t kind)
{
  if (kind < 0 || kind > 6) std::abort();
  // Relies on the transform kinds and the TRANSFORM steps being numbered in the same order: kind 3
  // gives 20 + 3 - 1 = 22, the PRIMALBOUNDEDRAY_SEEK_FEAS step.
  return kind == 0 ? SIMSTEP_NONE : SIMSTEP_TRANSFORM_DUALRAY + kind - 1;
}

const char *sim_stopreason_name(int32_t reason) { return lookup(kStopNames, reason, "??"); }
const char *sim_trmcode_name(int32_t code) { return lookup(kTrmNames, code, "??"); }
int32_t sim_factor_trmcode(int32_t luxcode, sysenvt *sys, const char *file, long long line)
{
  switch (luxcode) {
  case 0: return SIM_TRM_OK;
  // Thrown as a plain bad_alloc, not a sim_res_error, so no error line is logged and it ends up as
  // SIM_RES_SPACE.
  case 1: throw std::bad_alloc();
  case 2: return SIM_TRM_SINGULAR;
  case 3: return SIM_TRM_NUMERICAL_PROBLEM;
  case 4: return SIM_TRM_RECOMPUTE;
  case 6:
  case 7:
  case 8: return SIM_TRM_USER_CALLBACK;
  case 12: return SIM_TRM_NOFACTOR;
  default: throw sim_res_error<SIM_RES_INTERNAL>(sys, file, line);
  }
}

void simfactor_fail(int32_t luxcode, sysenvt *sys, const char *file, long long line)
{
  // For no memory or an unknown result this call throws by itself, and the FACTOR RES line is then
  // not printed. Every other result, even 0, goes on to the raise below.
  const int32_t code = sim_factor_trmcode(luxcode, sys, file, line);
  simng_print_line(sys, "FACTOR RES: ", sim_trmcode_name(code));
  throw sim_res_error<SIM_RES_INTERNAL>(sys, file, line);
}

const char *sim_solsta_name(int32_t solsta) { return lookup(kSolstaNames, solsta, "??"); }
const char *sim_colsta_name(int32_t colsta) { return lookup(kColstaNames, colsta, "??"); }

const char *sim_statetype_name(int32_t type)
{
  return type == SIM_STATETYPE_R64 ? "R64" : type == SIM_STATETYPE_R128 ? "R128" : "??";
}

bool sim_solsta_has_primal(int32_t s)
{
  return s == SIM_SOLSTA_OPTIMAL || s == SIM_SOLSTA_PRIMAL_FEAS || s == SIM_SOLSTA_DUAL_INFEAS_CER;
}

bool sim_solsta_has_dual(int32_t s)
{
  return s == SIM_SOLSTA_OPTIMAL || s == SIM_SOLSTA_PRIMAL_INFEAS_CER || s == SIM_SOLSTA_DUAL_FEAS;
}

// OPTIMAL keeps its dual half as DUAL_FEAS; a status that rests on the primal part alone becomes
// UNKNOWN; purely dual statuses and UNKNOWN come back unchanged.
int32_t sim_solsta_drop_primal(int32_t s)
{
  if (s == SIM_SOLSTA_OPTIMAL) return SIM_SOLSTA_DUAL_FEAS;
  if (s == SIM_SOLSTA_PRIMAL_FEAS || s == SIM_SOLSTA_DUAL_INFEAS_CER) return SIM_SOLSTA_UNKNOWN;
  return s;
}

int32_t sim_solsta_drop_dual(int32_t s)
{
  if (s == SIM_SOLSTA_OPTIMAL) return SIM_SOLSTA_PRIMAL_FEAS;
  if (s == SIM_SOLSTA_PRIMAL_INFEAS_CER || s == SIM_SOLSTA_DUAL_FEAS) return SIM_SOLSTA_UNKNOWN;
  return s;
}

// Unlike simstep_top_phase, which returns the stored value as is, this resolves a stored 0: a
// DUALPHASE2 entry pushed with phase 0 reports SIM_PHASE_D2. The stack must not be empty.
int32_t simstep_phase(const simstep_stack &s)
{
  const int32_t phase = s.recs[s.depth - 1].phase;
  return phase != 0 ? phase : simstep_default_phase(s.codes[s.depth - 1]);
}

void simstep_push(simstep_stack &s, int32_t code, const simstep_frame &rec)
{
  if (s.depth >= SIMSTEP_MAXDEPTH) std::abort();
  s.codes[s.depth] = code;
  s.recs[s.depth] = rec;
  ++s.depth;
  // The stamp never goes back, so a pop followed by a push, which restores the old depth, still
  // shows as a change of 2.
  ++s.stamp;
}

// Overwrites the top entry at unchanged depth, so only the stamp reveals it. The former record's
// transform pointer is lost here, and a caller that still needs it must take it first.
void simstep_replace(simstep_stack &s, int32_t code, const simstep_frame &rec)
{
  s.codes[s.depth - 1] = code;
  s.recs[s.depth - 1] = rec;
  ++s.stamp;
}

void simstep_pop(simstep_stack &s)
{
  // Only the depth drops; the slot keeps its code and record until a later push overwrites them.
  --s.depth;
  ++s.stamp;
}

// Gives direct access to the record at index i, counted from the bottom, and notes it in current.
// The pointer stays valid across pushes, since the records sit in a fixed array, but edits made
// through it don't move the stamp. There is one current slot, so a second open replaces the first.
simstep_frame *simstep_open(simstep_stack &s, int32_t i)
{
  s.current = i;
  return &s.recs[i];
}

// Also nulls the caller's pointer, so the record can't be edited through it after closing.
void simstep_close(simstep_stack &s, simstep_frame **rec)
{
  s.current = -1;
  *rec = nullptr;
}
