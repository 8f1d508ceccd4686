// Result codes, exceptions and the small enumerations every part of the
// simplex engine shares, with their name tables, and the step stack: the
// engine's record of planned work.
//
// Inside the engine a failure is a typed exception: sim_res_error<code>,
// whose constructor logs "ZOLMA ERROR: <name> emitted at <file>(<line>)."
// through the system environment's print sinks (the file without its
// directory and extension). Every public task operation catches everything
// and turns it into a sim_res code with sim_res_from_exception: the
// engine's own exceptions give their code, an allocation failure
// SIM_RES_SPACE, anything else SIM_RES_INTERNAL.
#ifndef ZOLMA_SIMNG_SIMCODES_H
#define ZOLMA_SIMNG_SIMCODES_H

#include <cstdint>
#include <exception>

struct sysenvt;

// Result codes of the task operations; 0 is success.
enum sim_res : int32_t {
  SIM_RES_OK = 0,
  SIM_RES_SPACE = 1,
  SIM_RES_FINAL_SOLUTION = 2,
  SIM_RES_INTERNAL = 3,
  SIM_RES_UNSUPPORTED_STATETYPE_R128 = 4,
  SIM_RES_ALG_PRECONDITION = 5,
  SIM_RES_IMMUTABLE = 6,
  SIM_RES_INCONSISTENT_BOUND = 7,
  SIM_RES_INVALID_BOUNDFLIP = 8,
  SIM_RES_INVALID_COLSTA = 9,
  SIM_RES_INVALID_INDEX = 10,
  SIM_RES_INVALID_PARAM = 11,
  SIM_RES_INVALID_PIVOT = 12,
  SIM_RES_INVALID_PWL = 13,
  SIM_RES_INVALID_SINGLETON = 14,
  SIM_RES_INVALID_TRANSFORM = 15,
  SIM_RES_INVALID_X_COLSTA = 16,
  SIM_RES_INVALID_S_COLSTA = 17,
  SIM_RES_LOCKED_JOB = 18,
  SIM_RES_MAXNUMANZ = 19,
  SIM_RES_MAXNUMCON = 20,
  SIM_RES_MAXNUMVAR = 21,
  SIM_RES_MAXNUMPWL = 22,
  SIM_RES_MISSING_BASIS = 23,
  SIM_RES_MISSING_COLSTATUS = 24,
  SIM_RES_MISSING_JOB = 25,
  SIM_RES_MISSING_FACTOR = 26,
  SIM_RES_MISSING_PROBLEM = 27,
  SIM_RES_MISSING_SOLUTION = 28,
  SIM_RES_MISSING_STATE = 29,
  SIM_RES_MISSING_INFO = 30,
  SIM_RES_COUNT = 31
};

// The code's name ("??" outside the table).
const char *sim_res_name(int32_t code);

// Base of the engine's exceptions; res_code() is the sim_res value.
class sim_res_errorbase : public std::exception {
public:
  ~sim_res_errorbase() override = default;
  const char *what() const noexcept override { return "simplex engine error"; }
  virtual int32_t res_code() const = 0;
};

// Writes the line every raised code leaves behind.
void sim_res_log(sysenvt *sys, int32_t code, const char *file, long long line);

template <int32_t C>
class sim_res_error : public sim_res_errorbase {
public:
  sim_res_error(sysenvt *sys, const char *file, long long line) { sim_res_log(sys, C, file, line); }
  sim_res_error(const sim_res_error &) = default;
  int32_t res_code() const override { return C; }
};

// Raises code C at the place of the call.
#define SIM_RAISE(sys, C) throw sim_res_error<C>((sys), __FILE__, __LINE__)

// Inside a handler: the code of the exception being handled.
int32_t sim_res_from_exception();
// Inside a clean-up handler: re-raises the exception being handled; all but
// an allocation failure are first logged as re-emitted at file(line).
[[noreturn]] void sim_reraise(sysenvt *sys, const char *file, int line);

// Phases: primal start, phase 1, phase 2, purification, then the same four
// of the dual side.
enum sim_phase : int32_t {
  SIM_PHASE_NONE = 0,
  SIM_PHASE_P0 = 1,
  SIM_PHASE_P1 = 2,
  SIM_PHASE_P2 = 3,
  SIM_PHASE_P3 = 4,
  SIM_PHASE_D0 = 5,
  SIM_PHASE_D1 = 6,
  SIM_PHASE_D2 = 7,
  SIM_PHASE_D3 = 8
};
const char *sim_phase_name(int32_t phase);

// Step codes of the step stack.
enum simstep : int32_t {
  SIMSTEP_NONE = 0,
  SIMSTEP_BREAKPOINT = 1,
  SIMSTEP_SEEK_OPTIMAL_DUAL = 2,
  SIMSTEP_SEEK_OPTIMAL_DUAL_COLDSTART = 3,
  SIMSTEP_SEEK_DUALFEAS_FREE = 4,
  SIMSTEP_DUALCRASH = 5,
  SIMSTEP_DUALPHASE1_SEEK_FEAS = 6,
  SIMSTEP_DUALPHASE1_SEEK_REPAIR = 7,
  SIMSTEP_DUALPHASE2 = 8,
  SIMSTEP_DUALPURIFY_SEEK_OPTIMAL = 9,
  SIMSTEP_DUALPURIFY_SEEK_FEAS = 10,
  SIMSTEP_SEEK_OPTIMAL_PRIMAL = 11,
  SIMSTEP_SEEK_OPTIMAL_PRIMAL_COLDSTART = 12,
  SIMSTEP_SEEK_PRIMALFEAS_FREE = 13,
  SIMSTEP_PRIMALCRASH = 14,
  SIMSTEP_PRIMALPHASE1 = 15,
  SIMSTEP_PRIMALPHASE2 = 16,
  SIMSTEP_PRIMALPURIFY_SEEK_OPTIMAL = 17,
  SIMSTEP_PRIMALPURIFY_SEEK_FEAS = 18,
  SIMSTEP_PRECISION_BOOST = 19,
  SIMSTEP_TRANSFORM_DUALRAY = 20,
  SIMSTEP_TRANSFORM_DUALBOUNDEDRAY = 21,
  SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS = 22,
  SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR = 23,
  SIMSTEP_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY = 24,
  SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY = 25,
  SIMSTEP_COUNT = 26
};
const char *simstep_name(int32_t code);
// Side of a step (0 neither, 1 dual, 2 primal), its default phase and the
// timing category its time is booked in. An argument outside the table ends
// the process.
int32_t simstep_side(int32_t code);
int32_t simstep_default_phase(int32_t code);
int32_t simstep_side_timing(int32_t side);

// Transforms carried by step records.
enum sim_transform : int32_t {
  SIM_TRANSFORM_NONE = 0,
  SIM_TRANSFORM_DUALRAY = 1,
  SIM_TRANSFORM_DUALBOUNDEDRAY = 2,
  SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS = 3,
  SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR = 4,
  SIM_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY = 5,
  SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY = 6
};
int32_t sim_transform_step(int32_t kind);

// Why a run stopped; SIM_TRME_END is the count and the value before a run
// produced one.
enum sim_stopreason : int32_t {
  SIM_TRME_OK = 0,
  SIM_TRME_NUMERICAL_PROBLEM = 1,
  SIM_TRME_USERCALLBACK = 2,
  SIM_TRME_ALG_BREAKPOINT = 3,
  SIM_TRME_MAX_TIME = 4,
  SIM_TRME_MAX_TICKS = 5,
  SIM_TRME_MAX_ITERATIONS = 6,
  SIM_TRME_MAX_SETBACKS = 7,
  SIM_TRME_OBJECTIVE_RANGE = 8,
  SIM_TRME_END = 9
};
const char *sim_stopreason_name(int32_t reason);

// Results of the factor and step routines.
enum sim_trmcode : int32_t {
  SIM_TRM_OK = 0,
  SIM_TRM_USER_CALLBACK = 1,
  SIM_TRM_MAX_WORK = 2,
  SIM_TRM_UNSTABLE = 3,
  SIM_TRM_SINGULAR = 4,
  SIM_TRM_NUMERICAL_PROBLEM = 5,
  SIM_TRM_NOFACTOR = 6,
  SIM_TRM_RECOMPUTE = 7
};
const char *sim_trmcode_name(int32_t code);

// A result of the lux factor as a termination code: 0 OK, 2 SINGULAR,
// 3 NUMERICAL_PROBLEM, 4 RECOMPUTE, 6 to 8 TRM_USER_CALLBACK, 12 NOFACTOR;
// 1 (no memory) raises the allocation failure, any other value
// SIM_RES_INTERNAL at file(line).
int32_t sim_factor_trmcode(int32_t luxcode, sysenvt *sys, const char *file, long long line);
// A factor result a routine cannot go on from: logs "FACTOR RES: " with the
// code's name and raises SIM_RES_INTERNAL at file(line) (the allocation
// failure for no memory).
[[noreturn]] void simfactor_fail(int32_t luxcode, sysenvt *sys, const char *file, long long line);

// Solution statuses.
enum sim_solsta : int32_t {
  SIM_SOLSTA_UNKNOWN = 0,
  SIM_SOLSTA_OPTIMAL = 1,
  SIM_SOLSTA_PRIMAL_FEAS = 2,
  SIM_SOLSTA_PRIMAL_INFEAS_CER = 3,
  SIM_SOLSTA_DUAL_FEAS = 4,
  SIM_SOLSTA_DUAL_INFEAS_CER = 5,
};
const char *sim_solsta_name(int32_t solsta);
// A primal point or ray (OPTIMAL, PRIMAL_FEAS, DUAL_INFEAS_CER); a dual
// point or ray (OPTIMAL, PRIMAL_INFEAS_CER, DUAL_FEAS).
bool sim_solsta_has_primal(int32_t solsta);
bool sim_solsta_has_dual(int32_t solsta);
// The status that remains when the primal (dual) part is lost.
int32_t sim_solsta_drop_primal(int32_t solsta);
int32_t sim_solsta_drop_dual(int32_t solsta);
inline bool sim_status_present(int32_t status) { return status != 0; }

// Column statuses, one byte per column. As bits: 1 at upper, 2 at lower,
// 4 basic; B- is basic with the upper bit, B+ basic with the lower bit.
// SIM_COLSTA_NONE marks a status not given.
enum sim_colsta : uint8_t {
  SIM_SB = 0,
  SIM_UL = 1,
  SIM_LL = 2,
  SIM_EQ = 3,
  SIM_BS = 4,
  SIM_BM = 5,
  SIM_BP = 6,
  SIM_COLSTA_NONE = 255
};
const char *sim_colsta_name(int32_t colsta);
inline bool sim_colsta_atupper(int32_t sta) { return (sta & 1) != 0; }
inline bool sim_colsta_atlower(int32_t sta) { return (sta & 2) != 0; }
inline bool sim_colsta_basic(int32_t sta) { return (sta & 4) != 0; }

// Number types of a state.
enum sim_statetype : int32_t { SIM_STATETYPE_R64 = 0, SIM_STATETYPE_R128 = 1 };
const char *sim_statetype_name(int32_t type);

// The step stack: planned steps, the last pushed on top. Callers keep
// 0 < depth before reading the top and depth < SIMSTEP_MAXDEPTH before
// pushing; the stamp counts every push, replace and pop, so that
// algorithms can tell whether the stack changed in between.
//
// A step's record: tag 1 when value holds the step's argument (the
// purification parameter of the dual purification steps, the number type
// of a precision boost); the phase shown while the step is on top (0: the
// code's default phase); the problem transform the entry owns, released
// when the entry is popped.
struct simstep_frame {
  int32_t tag = 0;
  int64_t value = 0;
  int32_t phase = 0;
  int32_t transform_kind = SIM_TRANSFORM_NONE;
  void *transform = nullptr;
};

constexpr int32_t SIMSTEP_MAXDEPTH = 32;

struct simstep_stack {
  int32_t depth = 0;
  int32_t codes[SIMSTEP_MAXDEPTH] = {};
  simstep_frame recs[SIMSTEP_MAXDEPTH];
  int32_t current = -1;
  int64_t stamp = 0;
};

inline bool simstep_is_empty(const simstep_stack &s) { return s.depth == 0; }
inline int32_t simstep_top_index(const simstep_stack &s) { return s.depth - 1; }
inline int32_t simstep_top_code(const simstep_stack &s) { return s.codes[s.depth - 1]; }
inline int32_t simstep_top_phase(const simstep_stack &s)
{
  return s.depth == 0 ? 0 : s.recs[s.depth - 1].phase;
}
inline const simstep_frame &simstep_top_arg(const simstep_stack &s) { return s.recs[s.depth - 1]; }
int32_t simstep_phase(const simstep_stack &s);
void simstep_push(simstep_stack &s, int32_t code, const simstep_frame &rec);
void simstep_replace(simstep_stack &s, int32_t code, const simstep_frame &rec);
void simstep_pop(simstep_stack &s);
simstep_frame *simstep_open(simstep_stack &s, int32_t i);
void simstep_close(simstep_stack &s, simstep_frame **rec);
inline int64_t simstep_stamp(const simstep_stack &s) { return s.stamp; }

#endif
