// Settings of a mixed-integer run read from the task's parameters, and the
// tolerance tests on them.
#include "cmio/include/miosett.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cmio/include/miores.h"
#include "zolma.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmatask.h"

namespace {

// The largest finite double stands for no objective cut, so negating it for the other objective
// sense gives exactly the opposite limit.
constexpr double maxfinite = std::numeric_limits<double>::max();

int32_t ipar(zlmtaskt *task, int32_t k) { return zolmaparam_getint(&task->param, k); }
double dpar(zlmtaskt *task, int32_t k) { return zolmaparam_getdou(&task->param, k); }

// A cut parameter counts as no cut when it reaches its finite threshold.
double uppercut(zlmtaskt *task)
{
  const double v = dpar(task, ZLM_DPAR_UPPER_OBJ_CUT);
  return v >= dpar(task, ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH) ? maxfinite : v;
}

// Mirror of uppercut: the test runs downwards and the missing cut is -maxfinite.
double lowercut(zlmtaskt *task)
{
  const double v = dpar(task, ZLM_DPAR_LOWER_OBJ_CUT);
  return v <= dpar(task, ZLM_DPAR_LOWER_OBJ_CUT_FINITE_TRH) ? -maxfinite : v;
}

double rel(double a, double b)
{
  const double d = a - b;
  // An infinite difference is returned unscaled. Dividing it by an infinite scale would give NaN
  // and lose the sign that ZLMI_reltol_lt and ZLMI_reltol_gt need.
  if (!std::isfinite(d)) return d;
  return d / std::max({std::fabs(a), std::fabs(b), 1.0});
}

}  // namespace

ZLMI_settings ZLMI_settings_create(int32_t seed, int32_t numthreads, bool outerapprox,
                                   int32_t branchdir, int32_t nodeselection)
{
  ZLMI_settings s;
  s.seed = seed;
  s.numthreads = numthreads;
  s.conicouterapprox = outerapprox;
  s.branchdir = branchdir;
  s.nodeselection = nodeselection;
  // Both cuts start out open; ZLMI_settings_fromtask replaces them with the task's own.
  s.upperobjcut = maxfinite;
  s.lowerobjcut = -maxfinite;
  return s;
}

// Same as ZLMI_settings_create, but with symmetry handling and restarts set to zero.
ZLMI_settings ZLMI_settings_createsub(int32_t seed, int32_t numthreads, bool outerapprox,
                                      int32_t branchdir, int32_t nodeselection)
{
  ZLMI_settings s = ZLMI_settings_create(seed, numthreads, outerapprox, branchdir, nodeselection);
  s.symmetrylevel = 0;
  s.restartlimit = 0;
  return s;
}

// Translates the task parameter to the selector codes that ZLMI_nodestore_init switches on; a
// value without a case falls to the automatic selector.
int32_t ZLMI_settings_nodeselection(int32_t parameter)
{
  switch (parameter) {
  case ZLM_MIO_NODE_SELECTION_FIRST: return ZLMI_NODESEL_DEPTH;
  case ZLM_MIO_NODE_SELECTION_BEST: return ZLMI_NODESEL_BEST;
  case ZLM_MIO_NODE_SELECTION_PSEUDO: return ZLMI_NODESEL_PSEUDO;
  default: return ZLMI_NODESEL_AUTO;
  }
}

// The settings start from ZLMI_settings_create and the task's parameters are laid over them.
// Several parameters have a value that means automatic or unset, which is either replaced by a
// fixed level or leaves the field as it was. The sign gives the objective sense and affects the
// two objective cuts.
ZLMI_settings ZLMI_settings_fromtask(zlmtaskt *task, int32_t numthreads, double sign)
{
  ZLMI_settings s = ZLMI_settings_create(
      ipar(task, ZLM_IPAR_MIO_SEED), numthreads,
      ipar(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION) != 0, ipar(task, ZLM_IPAR_MIO_BRANCH_DIR),
      ZLMI_settings_nodeselection(ipar(task, ZLM_IPAR_MIO_NODE_SELECTION)));
  s.inttol = dpar(task, ZLM_DPAR_MIO_TOL_ABS_RELAX_INT);
  s.feastol = dpar(task, ZLM_DPAR_MIO_TOL_FEAS);
  // The stricter of the two tolerances, so it has to be taken after both are read.
  s.combinedtol = std::min(s.feastol, s.inttol);
  s.maxsols = ipar(task, ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS);
  s.maxbranches = ipar(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES);
  s.maxrelaxs = ipar(task, ZLM_IPAR_MIO_MAX_NUM_RELAXS);
  if (dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TIME) >= 0.0)
    s.timelimit = dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TIME);
  // The mixed-integer limit comes second and replaces the general one instead of being combined
  // with it: with 100 for the optimizer and 500 here the limit is 500. A negative value counts as
  // unset, and two negative values keep the field's initial limit.
  if (dpar(task, ZLM_DPAR_MIO_MAX_TIME) >= 0.0) s.timelimit = dpar(task, ZLM_DPAR_MIO_MAX_TIME);
  s.absgaptol = dpar(task, ZLM_DPAR_MIO_TOL_ABS_GAP);
  s.relgaptol = dpar(task, ZLM_DPAR_MIO_TOL_REL_GAP);
  s.relgapconst = dpar(task, ZLM_DPAR_MIO_REL_GAP_CONST);
  if (sign > 0.0) {
    s.upperobjcut = uppercut(task);
    s.lowerobjcut = lowercut(task);
  } else {
    // With the objective negated, the bounds swap roles as well as signs. A task with a lower cut
    // of -50 and an upper cut of 100 gets an upper cut of 50 and a lower cut of -100. A missing
    // cut stays missing, since -(-maxfinite) is maxfinite.
    s.upperobjcut = -lowercut(task);
    s.lowerobjcut = -uppercut(task);
  }
  s.presolve = ipar(task, ZLM_IPAR_PRESOLVE_USE) != 0;
  s.probinglevel = ipar(task, ZLM_IPAR_MIO_PROBING_LEVEL);
  const int32_t vblevel = ipar(task, ZLM_IPAR_MIO_VB_DETECTION_LEVEL);
  // A negative level means automatic and becomes 1.
  s.vbdetectionlevel = vblevel < 0 ? 1 : vblevel;
  s.presolveaggregator = ipar(task, ZLM_IPAR_MIO_PRESOLVE_AGGREGATOR_USE) != 0;
  if (ipar(task, ZLM_IPAR_MIO_PROPAGATE_OBJECTIVE_CONSTRAINT) != 0)
    s.presolveobjprop = s.nodeobjprop = true;
  const int32_t symmetry = ipar(task, ZLM_IPAR_MIO_SYMMETRY_LEVEL);
  // Automatic, -1, becomes level 2; other values pass through unchanged.
  s.symmetrylevel = symmetry == -1 ? 2 : symmetry;
  s.rootoptimizer = ipar(task, ZLM_IPAR_MIO_ROOT_OPTIMIZER);
  const int32_t node = ipar(task, ZLM_IPAR_MIO_NODE_OPTIMIZER);
  // The nodes get the dual simplex when the free simplex choice is asked for; the root optimizer
  // above is taken as given.
  s.nodeoptimizer = node == ZLM_OPTIMIZER_FREE_SIMPLEX ? ZLM_OPTIMIZER_DUAL_SIMPLEX : node;
  s.rootcutrounds = ipar(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS);
  s.cutcmir = ipar(task, ZLM_IPAR_MIO_CUT_CMIR) != 0;
  s.cutgmi = ipar(task, ZLM_IPAR_MIO_CUT_GMI) != 0;
  s.cutclique = ipar(task, ZLM_IPAR_MIO_CUT_CLIQUE) != 0;
  s.cutknapsack = ipar(task, ZLM_IPAR_MIO_CUT_KNAPSACK_COVER) != 0;
  s.cut_implied_bound = s.cut_projected_implied_bound =
      ipar(task, ZLM_IPAR_MIO_CUT_IMPLIED_BOUND) != 0;
  s.cutlipro = ipar(task, ZLM_IPAR_MIO_CUT_LIPRO) != 0;
  s.cutselectionlevel = ipar(task, ZLM_IPAR_MIO_CUT_SELECTION_LEVEL);
  // 0 (the parameter's default) keeps the settings' own tolerance.
  if (const double tol = dpar(task, ZLM_DPAR_MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT); tol != 0.0)
    s.reldualboundimprovement = tol;
  // Here -1 leaves the level that the settings already carry.
  if (ipar(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL) != -1)
    s.heuristiclevel = ipar(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL);
  s.feaspumplevel = ipar(task, ZLM_IPAR_MIO_FEASPUMP_LEVEL);
  // Level 1 gives one run with objective weight 1, a higher level one run with weight 0, and zero
  // or a negative level no run.
  s.feaspump_max_runs = s.feaspumplevel > 0 ? 1 : 0;
  s.feaspump_objweight = s.feaspumplevel == 1 ? 1.0 : 0.0;
  s.rinsnodes = ipar(task, ZLM_IPAR_MIO_RINS_MAX_NODES);
  s.rensnodes = ipar(task, ZLM_IPAR_MIO_RENS_MAX_NODES);
  s.crossovernodes = ipar(task, ZLM_IPAR_MIO_CROSSOVER_MAX_NODES);
  s.constructsol = ipar(task, ZLM_IPAR_MIO_CONSTRUCT_SOL) != 0;
  const int32_t varsel = ipar(task, ZLM_IPAR_MIO_VAR_SELECTION);
  // Only 0 and 2 are kept; any other value, the automatic one included, becomes 1.
  s.varselection = varsel == 0 || varsel == 2 ? varsel : 1;
  s.minreliability = ipar(task, ZLM_IPAR_MIO_MIN_REL);
  s.restartlimit = ipar(task, ZLM_IPAR_MIO_MAX_NUM_RESTARTS);
  const int32_t blocks = ipar(task, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL);
  s.blocklevel = blocks == -1 ? 2 : blocks;
  s.conflictlevel = ipar(task, ZLM_IPAR_MIO_CONFLICT_ANALYSIS_LEVEL);
  s.dualraylevel = ipar(task, ZLM_IPAR_MIO_DUAL_RAY_ANALYSIS_LEVEL);
  // The parameter counts in tens, so 3 gives a frequency of 30. Below 1 the field keeps its
  // initial value.
  if (ipar(task, ZLM_IPAR_LOG_MIO_FREQ) >= 1) s.logfreq = 10 * ipar(task, ZLM_IPAR_LOG_MIO_FREQ);
  s.statpath = ZLMI_settings_lookuppath(ZLMI_STAT_NAME);
  // The null test is needed because assigning a null pointer to a std::string is undefined.
  if (const char *v = zolmaparam_getstr(&task->param, ZLM_SPAR_STAT_NAME)) s.statname = v;
  if (const char *v = zolmaparam_getstr(&task->param, ZLM_SPAR_STAT_KEY)) s.statkey = v;
  return s;
}

// Reads the words in debugswitches, so those have to be filled in first. The three dump flags are
// overwritten by a call, while nodecuts can only be turned off here. The result repeats
// dumppresolve.
bool ZLMI_settings_setdebugflags(ZLMI_settings *s)
{
  s->dump_log = ZLMI_settings_hasdebugswitch(*s, "dumplog");
  s->dump_prob = ZLMI_settings_hasdebugswitch(*s, "dumpprob");
  s->dumppresolve = ZLMI_settings_hasdebugswitch(*s, "dumppresolve");
  if (ZLMI_settings_hasdebugswitch(*s, "nonodecuts")) s->nodecuts = false;
  return s->dumppresolve;
}

bool ZLMI_settings_hasdebugswitch(const ZLMI_settings &s, const char *name)
{
  return ZLMI_debug_hasoption(s.debugswitches, name);
}

// Cuts text at the separator and keeps empty words inside it: with a comma, "a,,b" gives "a", ""
// and "b", and "a," gives "a" and "". One leading separator is skipped without giving a word, and
// empty text gives an empty list.
std::vector<std::string> ZLMI_debug_split(const std::string &text, char separator)
{
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    // The previous round stopped on the separator; stepping over it is what moves the loop
    // forward.
    if (text[at] == separator) ++at;
    const size_t end = std::min(text.find(separator, at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// Whole words are compared, case included, so "dumpp" does not switch on "dumpprob".
bool ZLMI_debug_hasoption(const std::vector<std::string> &words, const char *name)
{
  return std::find(words.begin(), words.end(), name) != words.end();
}

int32_t ZLMI_debug_writestatline(const ZLMI_settings &s, std::FILE *f, const char *name,
                                 const char *value)
{
  std::fprintf(f, "%s,%s,%s,%s\n", s.statname.c_str(), s.statkey.c_str(), name, value);
  return ZLMI_RES_OK;
}

// Appends one line per count and keeps what earlier runs wrote. Without a path or the
// presolve_stat switch nothing is opened and the call succeeds.
int32_t ZLMI_debug_appendstats(const ZLMI_settings &s,
                               const std::vector<std::pair<const char *, int64_t>> &counts)
{
  if (s.statpath.empty() || !ZLMI_settings_hasdebugswitch(s, "presolve_stat")) return ZLMI_RES_OK;
  std::FILE *f = std::fopen(s.statpath.c_str(), "a");
  if (!f) return ZLMI_RES_ERR_FOPEN;
  for (const auto &[name, count] : counts) {
    // A 64-bit count takes at most 20 characters with its sign, so the buffer has room to spare.
    char value[32];
    std::snprintf(value, sizeof value, "%lld", static_cast<long long>(count));
    ZLMI_debug_writestatline(s, f, name, value);
  }
  std::fclose(f);
  return ZLMI_RES_OK;
}

double ZLMI_sign(double x)
{
  if (std::isinf(x)) return x > 0 ? 1.0 : -1.0;
  return 0.0;
}

double ZLMI_tol_floor(const ZLMI_settings &s, double x) { return std::floor(x + s.zerotol); }
double ZLMI_tol_ceil(const ZLMI_settings &s, double x) { return std::ceil(x - s.zerotol); }
double ZLMI_tol_isint(const ZLMI_settings &s, double x)
{
  // A value slightly below an integer gives a negative difference and passes; one slightly above
  // passes up to zerotol.
  return x - std::floor(x + s.zerotol) <= s.zerotol ? 1.0 : 0.0;
}
bool ZLMI_tol_eq(const ZLMI_settings &s, double a, double b)
{
  return std::fabs(a - b) <= s.zerotol;
}
// For finite values exactly one of lt, eq and gt holds, because a difference of exactly zerotol
// belongs to eq. The le and ge tests are the opposites of gt and lt, and a change to one has to
// keep that.
bool ZLMI_tol_lt(const ZLMI_settings &s, double a, double b) { return a - b < -s.zerotol; }
bool ZLMI_tol_gt(const ZLMI_settings &s, double a, double b) { return a - b > s.zerotol; }
bool ZLMI_tol_le(const ZLMI_settings &s, double a, double b) { return a - b <= s.zerotol; }
bool ZLMI_tol_ge(const ZLMI_settings &s, double a, double b) { return a - b >= -s.zerotol; }
double ZLMI_tol_floor_feas(const ZLMI_settings &s, double x) { return std::floor(x + s.feastol); }
bool ZLMI_reltol_eq(const ZLMI_settings &s, double a, double b)
{
  return std::fabs(rel(a, b)) <= s.feastol;
}
bool ZLMI_reltol_lt(const ZLMI_settings &s, double a, double b) { return rel(a, b) < -s.feastol; }
bool ZLMI_reltol_gt(const ZLMI_settings &s, double a, double b) { return rel(a, b) > s.feastol; }
bool ZLMI_reltol_le(const ZLMI_settings &s, double a, double b) { return rel(a, b) <= s.feastol; }
bool ZLMI_reltol_ge(const ZLMI_settings &s, double a, double b) { return rel(a, b) >= -s.feastol; }

// Turns the two analysis levels into the switches for this run, once it is known whether the
// problem is conic. The level fields themselves stay as they were.
bool ZLMI_settings_resolveconflicts(ZLMI_settings *s, bool conic)
{
  // Automatic, -1, becomes 2 for a conic problem and 1 otherwise.
  auto level = [conic](int32_t v) { return v == -1 ? (conic ? 2 : 1) : v; };
  const int32_t dualray = level(s->dualraylevel), conflict = level(s->conflictlevel);
  // The range check comes before the first write, so a false result leaves the settings untouched.
  if (dualray < 0 || dualray > 2 || conflict < 0 || conflict > 2) return false;
  s->dualrayon[0] = s->dualrayon[1] = dualray != 0;
  if (dualray == 2) {
    // Level 2 alters the switch-off and age fields on top of level 1, which keeps their present
    // values.
    s->dualrayswitchoff = -1;
    s->dualrayage = 100;
  }
  s->conflicton = conflict != 0;
  if (conflict == 2) {
    s->conflictswitchoff = -1;
    s->conflictage = 100;
  }
  // This tolerance replaces the set one just when the cones are not handled by outer
  // approximation.
  if (conic && !s->conicouterapprox) s->dualraytol = 1e-6;
  return true;
}
