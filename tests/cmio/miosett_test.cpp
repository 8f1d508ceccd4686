// Settings read from the task's parameters, the tolerance tests, and the
// mapping of the optimizer's results to response codes and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

// Fixture for tests that need a live task. A read() builds a fresh settings object from the task's
// current parameters, so a change shows only after another read(), and a parameter put earlier in
// a test still counts in its later reads.
class MioSettings : public EnvTaskTest {
protected:
  // The sign is 1.0 for a minimization and -1.0 for a maximization; it affects how the objective
  // cuts are read.
  ZLMI_settings read(double sign = 1.0) { return ZLMI_settings_fromtask(task, 1, sign); }
};

// The steps build on each other: the time limits, cuts and threshold put on the way stay in force,
// so moving a block can change what a later one reads.
TEST_F(MioSettings, ParametersAndTheirTransformations)
{
  ZLMI_settings s = read();
  EXPECT_EQ(s.timelimit, -1.0);
  EXPECT_EQ(s.heuristiclevel, 3);
  EXPECT_EQ(s.logfreq, 100);
  // A missing cut is stored as the largest finite double with its sign, not as infinity, so code
  // that looks for "no cut" has to compare with that value.
  EXPECT_EQ(s.upperobjcut, std::numeric_limits<double>::max());
  EXPECT_EQ(s.lowerobjcut, -std::numeric_limits<double>::max());

  ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 60.0);
  EXPECT_EQ(read().timelimit, 60.0);
  // The general limit of 60 is still set here, and the result is 0: a zero limit is a real limit,
  // while no limit at all reads as -1.
  ZLM_putdouparam(task, ZLM_DPAR_MIO_MAX_TIME, 0.0);
  EXPECT_EQ(read().timelimit, 0.0);

  ZLM_putintparam(task, ZLM_IPAR_MIO_NODE_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX);
  EXPECT_EQ(read().nodeoptimizer, ZLM_OPTIMIZER_DUAL_SIMPLEX);
  // Level -1 leaves the choice to the mapping, which gives 3, the same value as the untouched
  // parameter gave above.
  ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, -1);
  EXPECT_EQ(read().heuristiclevel, 3);
  // The parameter is scaled by ten on the way in, so 7 becomes 70.
  ZLM_putintparam(task, ZLM_IPAR_LOG_MIO_FREQ, 7);
  EXPECT_EQ(read().logfreq, 70);
  // The bound improvement that keeps cut rounds going: 0 keeps 0.001.
  EXPECT_EQ(read().reldualboundimprovement, 0.001);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT, 1e-5);
  EXPECT_EQ(read().reldualboundimprovement, 1e-5);
  // Going back from 1e-5 to 0 shows that the fallback depends on the value itself, not on whether
  // the parameter was ever put.
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT, 0.0);
  EXPECT_EQ(read().reldualboundimprovement, 0.001);

  // Objective cuts: a cut at its finite threshold is no cut; a maximization
  // mirrors the cuts into the minimized sense.
  ZLM_putdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT, 1e30);
  // Cut and threshold are both 1e30 here, so equality already counts as no cut. The threshold
  // stays at 1e30, which makes the 50 put next a real cut.
  ZLM_putdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH, 1e30);
  EXPECT_EQ(read().upperobjcut, std::numeric_limits<double>::max());
  ZLM_putdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT, 50.0);
  ZLM_putdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT, -20.0);
  EXPECT_EQ(read().upperobjcut, 50.0);
  // Maximizing f is minimizing -f, so the cuts change both sign and role: f >= -20 turns into -f
  // <= 20, the upper cut, and f <= 50 into -f >= -50, the lower one.
  EXPECT_EQ(read(-1.0).upperobjcut, 20.0);
  EXPECT_EQ(read(-1.0).lowerobjcut, -50.0);
}

TEST_F(MioSettings, NodeAndVariableSelectionCodes)
{
  const std::pair<int32_t, int32_t> nodesel[] = {
      {ZLM_MIO_NODE_SELECTION_FIRST, ZLMI_NODESEL_DEPTH},
      {ZLM_MIO_NODE_SELECTION_BEST, ZLMI_NODESEL_BEST},
      {ZLM_MIO_NODE_SELECTION_PSEUDO, ZLMI_NODESEL_PSEUDO},
      {ZLM_MIO_NODE_SELECTION_FREE, ZLMI_NODESEL_AUTO}};
  for (auto [par, code] : nodesel) EXPECT_EQ(ZLMI_settings_nodeselection(par), code);
  // The pair with 7 is put but not read back: the refused value leaves the 2 of the pass before in
  // place, so a check against 1 would fail.
  for (auto [par, code] : {std::pair{0, 0}, {1, 1}, {2, 2}, {7, 1}}) {
    ZLM_putintparam(task, ZLM_IPAR_MIO_VAR_SELECTION, par);
    if (par <= 2) EXPECT_EQ(read().varselection, code);
  }
  // Out of the parameter's range the setter refuses; the mapping still
  // turns any other value into pseudocost selection.
  task->param.ivalues[ZLM_IPAR_MIO_VAR_SELECTION] = 7;
  EXPECT_EQ(read().varselection, 1);
}

TEST(MioAnalysisLevels, ResolvedPerProblem)
{
  // Level -1 acts as 2 on conic problems and as 1 otherwise; 2 never
  // switches the analysis off; a level outside -1..2 is refused.
  struct Case {
    int32_t dualray, conflict;
    // The members from dualrayon on have defaults because rows with ok false leave them out; they
    // are not compared for a refused level.
    bool conic, outer, ok, dualrayon = false;
    int32_t dualrayswitchoff = 0, dualrayage = 0;
    bool conflicton = false;
    int32_t conflictswitchoff = 0;
    double dualraytol = 0.0;
  };
  // Untouched settings give the expected values for whatever a level leaves alone, so the table
  // need not repeat the default numbers.
  const ZLMI_settings d;
  // Level 2 shows as a switch-off of -1, for dual rays together with an age of 100. The tolerance
  // 1e-6 appears only in the conic row without outer approximation; with it, or for level 2 on a
  // problem that is not conic, the default tolerance stays. Level 0 turns an analysis off but
  // keeps its other defaults.
  const Case cases[] = {
      {-1, -1, false, false, true, true, d.dualrayswitchoff, d.dualrayage, true,
       d.conflictswitchoff, d.dualraytol},
      {-1, -1, true, false, true, true, -1, 100, true, -1, 1e-6},
      {-1, -1, true, true, true, true, -1, 100, true, -1, d.dualraytol},
      {0, 0, false, false, true, false, d.dualrayswitchoff, d.dualrayage, false,
       d.conflictswitchoff, d.dualraytol},
      {2, 1, false, false, true, true, -1, 100, true, d.conflictswitchoff, d.dualraytol},
      {1, 2, false, false, true, true, d.dualrayswitchoff, d.dualrayage, true, -1, d.dualraytol},
      {3, 1, false, false, false},
      {1, 3, false, false, false},
      {-2, 1, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dual ray " << c.dualray << " conflict " << c.conflict
                                    << " conic " << c.conic << " outer " << c.outer);
    ZLMI_settings s;
    s.dualraylevel = c.dualray;
    s.conflictlevel = c.conflict;
    s.conicouterapprox = c.outer;
    ASSERT_EQ(ZLMI_settings_resolveconflicts(&s, c.conic), c.ok);
    if (!c.ok) continue;
    // The flag has two entries, and one level sets both alike.
    EXPECT_EQ(s.dualrayon[0], c.dualrayon);
    EXPECT_EQ(s.dualrayon[1], c.dualrayon);
    EXPECT_EQ(s.dualrayswitchoff, c.dualrayswitchoff);
    EXPECT_EQ(s.dualrayage, c.dualrayage);
    EXPECT_EQ(s.conflicton, c.conflicton);
    EXPECT_EQ(s.conflictswitchoff, c.conflictswitchoff);
    EXPECT_EQ(s.dualraytol, c.dualraytol);
  }
}

TEST(MioTolerances, AbsoluteAndRelativeTests)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  const double inf = std::numeric_limits<double>::infinity();
  // The result is nonzero only for the infinities; a finite value such as 5 gives 0.
  EXPECT_EQ(ZLMI_sign(5.0), 0.0);
  EXPECT_EQ(ZLMI_sign(inf), 1.0);
  EXPECT_EQ(ZLMI_sign(-inf), -1.0);
  // The test returns 1.0 or 0.0 as a double and accepts a distance of 5e-10 on either side of the
  // integer.
  EXPECT_EQ(ZLMI_tol_isint(s, 2.0000000005), 1.0);
  EXPECT_EQ(ZLMI_tol_isint(s, 1.9999999995), 1.0);
  EXPECT_EQ(ZLMI_tol_isint(s, 2.1), 0.0);
  // Values within the tolerance of an integer snap to it first: a plain floor of 2.9999999999
  // would give 2, and a plain ceil of 3.0000000001 would give 4.
  EXPECT_EQ(ZLMI_tol_floor(s, 2.9999999999), 3.0);
  EXPECT_EQ(ZLMI_tol_ceil(s, 3.0000000001), 3.0);
  // The difference of 0.5 is 5e-7 relative to 1e6 and passes as equal, while the same 0.5 against
  // 0 does not.
  EXPECT_TRUE(ZLMI_reltol_eq(s, 1e6 + 0.5, 1e6));
  EXPECT_FALSE(ZLMI_reltol_eq(s, 0.5, 0.0));
  EXPECT_TRUE(ZLMI_reltol_lt(s, 1.0, 2.0));
  EXPECT_FALSE(ZLMI_reltol_lt(s, 1e6, 1e6 + 0.5));
  // The relative difference of 1e6 + 2 and 1e6 is 2e-6, above the
  // feasibility tolerance; at an infinite difference the sign decides.
  EXPECT_TRUE(ZLMI_reltol_gt(s, 1e6 + 2.0, 1e6));
  EXPECT_FALSE(ZLMI_reltol_le(s, 1e6 + 2.0, 1e6));
  EXPECT_TRUE(ZLMI_reltol_le(s, 1e6 + 0.5, 1e6));
  // The left side is smaller, yet "greater or equal" holds, because 0.5 in 1e6 lies within the
  // tolerance; the strict test above is false for the same pair.
  EXPECT_TRUE(ZLMI_reltol_ge(s, 1e6, 1e6 + 0.5));
  EXPECT_FALSE(ZLMI_reltol_ge(s, 1e6, 1e6 + 2.0));
  EXPECT_TRUE(ZLMI_reltol_gt(s, inf, 1e300));
  EXPECT_TRUE(ZLMI_reltol_lt(s, -inf, -1e300));
  EXPECT_TRUE(ZLMI_tol_le(s, 1.0 + 1e-10, 1.0));
  EXPECT_FALSE(ZLMI_tol_gt(s, 1.0 + 1e-10, 1.0));
}

TEST(MioTolerances, DebugSwitchList)
{
  // A leading separator is skipped; every further one ends a word, empty
  // words included.
  const struct {
    const char *text;
    std::vector<std::string> words;
  } splits[] = {
      {"", {}},      {"a:b", {"a", "b"}}, {"a::b", {"a", "", "b"}},
      {":a", {"a"}}, {"a:", {"a", ""}},   {"dumplog::dumpprob:", {"dumplog", "", "dumpprob", ""}},
  };
  // An empty text gives no words at all, while a trailing separator adds an empty one: "a:" gives
  // "a" and "".
  for (const auto &c : splits) EXPECT_EQ(ZLMI_debug_split(c.text), c.words) << c.text;

  const struct {
    const char *text;
    bool dumplog, dumpprob, dumppresolve, presolvestat;
  } cases[] = {
      {"", false, false, false, false},
      {"dumplog:presolve_stat", true, false, false, true},
      {"DUMPLOG:PRESOLVE_STAT", false, false, false, false},
      {"dumplog::dumpprob:", true, true, false, false},
      {":dumppresolve", false, false, true, false},
      {"dumplogs:dumpprobe", false, false, false, false},
  };
  for (const auto &c : cases) {
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    // The list has to be filled before the flags are set, since they are derived from its words.
    s.debugswitches = ZLMI_debug_split(c.text);
    // The presolve dump switch comes back as the return value, while the other two land in fields
    // of the settings. Words must match whole and in case, so neither "dumplogs" nor "DUMPLOG"
    // sets anything.
    EXPECT_EQ(ZLMI_settings_setdebugflags(&s), c.dumppresolve) << c.text;
    EXPECT_EQ(s.dump_log, c.dumplog) << c.text;
    EXPECT_EQ(s.dump_prob, c.dumpprob) << c.text;
    EXPECT_EQ(ZLMI_debug_hasoption(s.debugswitches, "presolve_stat"), c.presolvestat) << c.text;
    // "dump" begins several of the switches but equals none, so a lookup by prefix would fail
    // here.
    EXPECT_FALSE(ZLMI_settings_hasdebugswitch(s, "dump")) << c.text;
  }
}

// The statistics file name and key come from the task; the path of the
// file has no parameter.
TEST_F(MioSettings, StatisticsNameAndKeyFromTheTask)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "nm"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "ky"), 0);
  const ZLMI_settings s = read();
  EXPECT_EQ(s.statname, "nm");
  EXPECT_EQ(s.statkey, "ky");
  EXPECT_EQ(s.statpath, "");
}

// The presolve statistics lines: "name,key,statistic,value", appended to
// the statistics file only with the switch and a path; an unopenable path
// is ZLMI_RES_ERR_FOPEN.
TEST(MioTolerances, StatisticsLines)
{
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  s.statname = "run";
  s.statkey = "k1";
  const std::string path = ::testing::TempDir() + "miosett_stat.csv";
  // Lines are appended, so a file left by an earlier run would spoil the exact comparison below.
  std::remove(path.c_str());
  const std::vector<std::pair<const char *, int64_t>> counts = {{"fixed", 3}, {"removed", -1}};
  // A file that cannot be opened reads as empty text, the same as an empty file.
  auto read = [&path] {
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "r")) {
      // The character is kept as an int so that EOF stays distinct from every byte value.
      for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(ch));
      std::fclose(f);
    }
    return text;
  };
  // Without the switch, or without a path, nothing is written.
  s.statpath = path;
  EXPECT_EQ(ZLMI_debug_appendstats(s, counts), ZLMI_RES_OK);
  EXPECT_EQ(read(), "");
  // The opposite half of the condition: the switch is on now, but the path is empty.
  s.debugswitches = ZLMI_debug_split("presolve_stat");
  s.statpath.clear();
  EXPECT_EQ(ZLMI_debug_appendstats(s, counts), ZLMI_RES_OK);
  EXPECT_EQ(read(), "");
  s.statpath = path;
  EXPECT_EQ(ZLMI_debug_appendstats(s, counts), ZLMI_RES_OK);
  // The second call must keep the two lines of the first and add its own after them.
  EXPECT_EQ(ZLMI_debug_appendstats(s, {{"probing", 12}}), ZLMI_RES_OK);
  EXPECT_EQ(read(), "run,k1,fixed,3\nrun,k1,removed,-1\nrun,k1,probing,12\n");
  std::remove(path.c_str());
  // Opening a file for appending can create the file but not its missing directories, so this open
  // fails.
  s.statpath = ::testing::TempDir() + "no/such/dir/stat.csv";
  EXPECT_EQ(ZLMI_debug_appendstats(s, counts), ZLMI_RES_ERR_FOPEN);
}

TEST(MioResults, ResponseCodesAndIntegerStatuses)
{
  struct Case {
    int32_t res;
    int32_t response;
    bool found;
    int32_t prosta, solsta;  // -1: no status written
  };
  // Whether a point was found matters for some results only: a numerical problem is feasible with
  // a point and unknown without, but an objective range stop stays unknown even with one. Both gap
  // results are normal ends with an optimal status. The last row, 40, gets the same response as
  // the internal error, yet has unknown statuses written where that one writes none.
  const Case cases[] = {
      {ZLMI_RES_OK, ZLM_RES_OK, false, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_OK, ZLM_RES_OK, true, ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS},
      {ZLMI_RES_ERR_SPACE, ZLM_RES_ERR_SPACE, true, -1, -1},
      {ZLMI_RES_ERR_NUMERIC, ZLM_RES_TRM_NUMERICAL_PROBLEM, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_PRIM_FEAS},
      {ZLMI_RES_ERR_NUMERIC, ZLM_RES_TRM_NUMERICAL_PROBLEM, false, ZLM_PRO_STA_UNKNOWN,
       ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_ERR_MIO_INTERNAL, ZLM_RES_ERR_MIO_INTERNAL, false, -1, -1},
      {ZLMI_RES_TRM_USER_CB, ZLM_RES_TRM_USER_CALLBACK, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_PRIM_FEAS},
      {ZLMI_RES_TRM_MIO_REL_GAP, ZLM_RES_OK, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_INTEGER_OPTIMAL},
      {ZLMI_RES_TRM_MIO_ABS_GAP, ZLM_RES_OK, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_INTEGER_OPTIMAL},
      {ZLMI_RES_TRM_MIO_INFEAS, ZLM_RES_OK, false, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_TRM_MIO_INFEAS_OR_UNBOUNDED, ZLM_RES_OK, false,
       ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED, ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_TRM_OBJ_RANGE, ZLM_RES_TRM_OBJECTIVE_RANGE, true, ZLM_PRO_STA_UNKNOWN,
       ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_TRM_MAX_TIME, ZLM_RES_TRM_MAX_TIME, false, ZLM_PRO_STA_UNKNOWN,
       ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RES_TRM_MIO_MAX_BRANCHS, ZLM_RES_TRM_MIO_NUM_BRANCHES, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_PRIM_FEAS},
      {ZLMI_RES_TRM_MIO_MAX_RELAXS, ZLM_RES_TRM_MIO_NUM_RELAXS, true, ZLM_PRO_STA_PRIM_FEAS,
       ZLM_SOL_STA_PRIM_FEAS},
      {ZLMI_RES_TRM_MIO_MAX_SOLS, ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS, true,
       ZLM_PRO_STA_PRIM_FEAS, ZLM_SOL_STA_PRIM_FEAS},
      {40, ZLM_RES_ERR_MIO_INTERNAL, true, ZLM_PRO_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(ZLMI_res_name(c.res));
    EXPECT_EQ(ZLMI_res_toresponse(c.res), c.response);
    int32_t prosta = 0, solsta = 0;
    // The return value tells whether statuses were written; where it is false, the two variables
    // are not looked at.
    EXPECT_EQ(ZLMI_res_itgstatus(c.res, c.found, &prosta, &solsta), c.prosta >= 0);
    if (c.prosta >= 0) {
      EXPECT_EQ(prosta, c.prosta);
      EXPECT_EQ(solsta, c.solsta);
    }
  }
  // The way back from task responses is not a plain inverse: the step size response counts as no
  // error, and an index error becomes an internal one.
  EXPECT_EQ(ZLMI_res_from_taskres(ZLM_RES_ERR_UNB_STEP_SIZE, __FILE__, __LINE__), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_res_from_taskres(ZLM_RES_ERR_SPACE, __FILE__, __LINE__), ZLMI_RES_ERR_SPACE);
  EXPECT_EQ(ZLMI_res_from_taskres(ZLM_RES_ERR_OBJ_Q_NOT_NSD, __FILE__, __LINE__),
            ZLMI_RES_ERR_OBJ_Q_NOT_NSD);
  EXPECT_EQ(ZLMI_res_from_taskres(ZLM_RES_TRM_USER_CALLBACK, __FILE__, __LINE__),
            ZLMI_RES_TRM_USER_CB);
  EXPECT_EQ(ZLMI_res_from_taskres(ZLM_RES_ERR_INDEX, __FILE__, __LINE__),
            ZLMI_RES_ERR_MIO_INTERNAL);
}

}  // namespace
