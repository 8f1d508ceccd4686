// Statistics record of the classic simplex: slot start, progress-report
// preparation, scattering of basic values and the three printouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpub/test_env.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

// The handle is the std::string that was registered along with this function. Text is added to its
// end, so output from several print calls accumulates until a test clears the string.
void append(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

struct StatFixture : ::testing::Test {
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  std::string out;
  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    // The environment keeps a pointer to out, so from here on everything printed through this
    // channel lands in the fixture's string.
    sysenv_setprintfunc(env.get(), 0, &out, append);
  }
  // Members are destroyed in reverse order, so out goes before env. Switching the print function
  // back first keeps the environment from writing into a destroyed string while it shuts down.
  void TearDown() override { sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print); }
  // Counts newline characters, so a last line without one is not counted.
  int lines() const
  {
    int c = 0;
    for (char ch : out) c += ch == '\n';
    return c;
  }
};

TEST_F(StatFixture, InitialStateAndSlotStartKeepInitialBasisStatistics)
{
  EXPECT_EQ(stat.seed, 23456);
  EXPECT_EQ(stat.cleanup, 1);
  EXPECT_EQ(stat.perturb_allowed, 1);
  EXPECT_EQ(stat.firstreport, 1);
  EXPECT_EQ(stat.dualdecision, 3);
  // The work counters start at a zero that compares below one.
  bigint one;
  bigint_setuint64(&one, 1);
  for (const bigint *b : {&stat.acolt_work, &stat.rho_entries, &stat.row_entries, &stat.work_ftran,
                          &stat.dse_work, &stat.pricework}) {
    EXPECT_EQ(bigint_compare(b, &one), -1);
    // The reversed comparison checks that the sign of the result follows the order of the
    // arguments.
    EXPECT_EQ(bigint_compare(&one, b), 1);
  }
  // Slot 2 gets nonzero values so that a reset shows, and slot 1 gets a marker that must survive,
  // which proves that only the started slot is cleared.
  stat.iter[2] = 9;
  stat.badevents[2] = 4;
  stat.quesearch_count[2] = 3;
  stat.initbas_number[2] = 7;
  stat.initbas_rank[2] = 6;
  stat.iter[1] = 5;
  simplex_stat_start(env.get(), &stat, 2, 3, 4);
  EXPECT_EQ(stat.iter[2], 0);
  EXPECT_EQ(stat.badevents[2], 0);
  EXPECT_EQ(stat.quesearch_count[2], 0);
  EXPECT_EQ(stat.stat_numcon[2], 3);
  EXPECT_EQ(stat.stat_numvar[2], 4);
  EXPECT_EQ(stat.initbas_number[2], 7);
  EXPECT_EQ(stat.initbas_rank[2], 6);
  EXPECT_EQ(stat.iter[1], 5);
}

TEST_F(StatFixture, PrepareCallbackMapsCodesAndValues)
{
  // With dualized set, 52 and 56 move up by five to 57 and 61, and 60 moves down by five to 55.
  // Code 90 passes through, and so does 60 when dualized is 0.
  struct Case {
    int dualized, swap, in, out;
  } cases[] = {{1, 0, 60, 55}, {1, 0, 52, 57}, {1, 0, 56, 61}, {1, 0, 90, 90}, {0, 0, 60, 60}};
  for (const Case &c : cases) {
    stat.dualized = c.dualized;
    stat.swapobjinf = c.swap;
    int32_t code = c.in;
    simplex_prepare_callback(&stat, &code);
    EXPECT_EQ(code, c.out) << c.in;
  }
  // Swap first, then the primal/dual exchange.
  stat.dualized = 1;
  stat.swapobjinf = 1;
  stat.primobj = -1.0;
  stat.priminf = 2.0;
  stat.dualobj = -3.0;
  stat.dualinf = 4.0;
  int32_t code = 60;
  // Each value ends up in the field diagonally opposite: dualinf 4 becomes primobj, dualobj -3
  // becomes priminf 3, priminf 2 becomes dualobj, and primobj -1 becomes dualinf 1. The objectives
  // change sign on the way to an infeasibility.
  simplex_prepare_callback(&stat, &code);
  EXPECT_EQ(stat.primobj, 4.0);
  EXPECT_EQ(stat.priminf, 3.0);
  EXPECT_EQ(stat.dualobj, 2.0);
  EXPECT_EQ(stat.dualinf, 1.0);

  stat.dualized = 0;
  stat.swapobjinf = 0;
  // Combining puts the sums of slots 1 and 2 into slot 3: 3 + 4 = 7 iterations and 1 + 2 = 3
  // degenerate ones. Both exchange flags had to be cleared first, since the block above left them
  // set.
  stat.combinestat = 1;
  stat.iter[1] = 3;
  stat.iter[2] = 4;
  stat.degiter[1] = 1;
  stat.degiter[2] = 2;
  // The preset objective replaces the reported one, negated when maximizing: 7.5 is reported as
  // -7.5, and as 7.5 once maximize is 0.
  stat.objpreset = 7.5;
  stat.maximize = 1;
  code = 55;
  simplex_prepare_callback(&stat, &code);
  EXPECT_EQ(stat.iter[3], 7);
  EXPECT_EQ(stat.degiter[3], 3);
  EXPECT_EQ(stat.primobj, -7.5);
  stat.maximize = 0;
  simplex_prepare_callback(&stat, &code);
  EXPECT_EQ(stat.dualobj, 7.5);
}

TEST_F(StatFixture, ScatterWritesEachBasisPositionToItsVariable)
{
  const int32_t heading[3] = {4, 1, 2};
  const double xb[3] = {10.0, 11.0, 12.0};
  std::vector<double> xc(3, 0.0), xx(2, 0.0);
  // Heading entries below the constraint count 3 name constraints, the others name variables
  // offset by 3. Entry 4 is therefore variable 1 and receives 10, while entries 1 and 2 send 11
  // and 12 to those constraints. Items missing from the heading keep their old value, here zero.
  usimplex_scatter_xb(env.get(), 3, heading, xc.data(), xx.data(), xb);
  EXPECT_EQ(xc, (std::vector<double>{0.0, 11.0, 12.0}));
  EXPECT_EQ(xx, (std::vector<double>{0.0, 10.0}));
}

TEST_F(StatFixture, PrintSettingsFollowsTheLevel)
{
  simplex_print_settings(env.get(), &par, 2, 1);
  EXPECT_TRUE(out.empty());
  par.deblev = 1;
  simplex_print_settings(env.get(), &par, 2, 1);
  // The count covers the second call alone because the first one printed nothing.
  EXPECT_EQ(lines(), 9);
  EXPECT_NE(out.find("optimizer           : 2\n"), std::string::npos);
  EXPECT_NE(out.find("tolx                : 1.000000e-06\n"), std::string::npos);
}

TEST_F(StatFixture, TimersOfAnEmptySpanPrintEmptyShares)
{
  par.deblev = 1;
  // Both settings are needed: with timing back at 0 the same call prints nothing, although deblev
  // is still 1.
  par.timing = 1;
  simplex_print_timers(env.get(), &par, &stat, 2, 1);
  EXPECT_EQ(lines(), 36);
  // No time has been recorded, so there is no total to take a share of, and the parentheses stay
  // empty instead of holding a percentage.
  EXPECT_NE(out.find("Crash LU            : 0.0000    ()\n"), std::string::npos);
  EXPECT_NE(out.find("Accounted for       :           ()\n"), std::string::npos);
  out.clear();
  par.timing = 0;
  simplex_print_timers(env.get(), &par, &stat, 2, 1);
  EXPECT_TRUE(out.empty());
}

TEST_F(StatFixture, StatisticsPrintQueueLinesOnlyWhenSearched)
{
  par.deblev = 1;
  stat.trmcode = 26;
  stat.iter[0] = 12;
  simplex_print_statistics(env.get(), &par, &stat, 3, 4, 1, 4, 0, 1);
  EXPECT_NE(out.find("Solver status       : SINGULAR BASIS [26]\n"), std::string::npos);
  EXPECT_NE(out.find("Problem status      : PDFEAS\n"), std::string::npos);
  EXPECT_NE(out.find("Solution status     : UNDEFINED\n"), std::string::npos);
  EXPECT_NE(out.find("Iterations          : 12\n"), std::string::npos);
  // Slot 0 has a search count of zero here, so there is no average to form and the queue lines are
  // left out.
  EXPECT_EQ(out.find("que search"), std::string::npos);
  struct Case {
    // The average is 16 / 2 = 8 in every case, but the relative figure depends on the slot: 200
    // pct. in slot 2 means a base of 4, 100 pct. in slot 1 a base of 8, and slots 0 and 3 report
    // zero.
    int slot;
    const char *rel;
  } cases[] = {{0, "0.00 pct."}, {3, "0.00 pct."}, {2, "200.00 pct."}, {1, "100.00 pct."}};
  for (const Case &c : cases) {
    out.clear();
    stat.quesearch_count[c.slot] = 2;
    stat.quesearch_total[c.slot] = 16;
    simplex_print_statistics(env.get(), &par, &stat, 3, 4, 9, 5, c.slot, 1);
    EXPECT_NE(out.find("Avg. que search     : 8\n"), std::string::npos);
    EXPECT_NE(out.find(std::string("Rel. avg. que search: ") + c.rel), std::string::npos) << c.slot;
    EXPECT_NE(out.find("UNKNOWN STATUS(9)"), std::string::npos);
    EXPECT_NE(out.find("PRIINFEASCER"), std::string::npos);
  }
}

// The dual objective splits each item's dual value by its status: a dual
// feasible problem (prosta 3) clips the wrong-signed parts of items at a
// bound, an item between its bounds gives its value to the bound it points
// to, and a missing bound adds nothing.
TEST_F(StatFixture, PrimalDualObjectiveSplitsDualsByStatus)
{
  // Unless clipped, want is g times the bound that receives it. For an item between its bounds, a
  // positive g goes to the lower bound, as in 2 * -1 = -2, and moves to the upper one only if the
  // lower is missing, as in 2 * 5 = 10.
  struct Case {
    int32_t prosta, bk, sk;
    double bl, bu, g, want;
  } cases[] = {
      {3, ZLM_BK_LO, ZLM_SK_LOW, 1.5, 0.0, -2.0, 0.0},   // clipped when dual feasible
      {1, ZLM_BK_LO, ZLM_SK_LOW, 1.5, 0.0, -2.0, -3.0},  // -2 blx otherwise
      {3, ZLM_BK_UP, ZLM_SK_UPR, 0.0, 4.0, 1.0, 0.0},
      {1, ZLM_BK_UP, ZLM_SK_UPR, 0.0, 4.0, 1.0, 4.0},    // u = -1, adds -u bu
      {1, ZLM_BK_FX, ZLM_SK_FIX, 2.0, 2.0, -3.0, -6.0},  // u = 3
      {1, ZLM_BK_RA, ZLM_SK_BAS, -1.0, 5.0, 0.0, 0.0},   // upper part 0
      {1, ZLM_BK_RA, ZLM_SK_SUPBAS, -1.0, 5.0, 2.0, -2.0},
      {1, ZLM_BK_UP, ZLM_SK_SUPBAS, 0.0, 5.0, 2.0, 10.0},  // no lower: u = -2
      {1, ZLM_BK_FR, ZLM_SK_SUPBAS, 0.0, 0.0, 2.0, 0.0},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.want);
    // The case as a variable (no constraints) and as a constraint.
    const double cfix = 0.5, x = 3.0, cost = 2.0;
    double p = 0.0, d = 0.0;
    simplex_primaldualobj(env.get(), 1, &par, &stat, t.prosta, 0, 1, &p, &d, cfix, nullptr, nullptr,
                          nullptr, &t.bk, &t.bl, &t.bu, nullptr, nullptr, &t.sk, &t.g, nullptr,
                          &cost, nullptr, &x);
    // The primal value is 0.5 + 2 * 3 = 6.5 in every case, since status keys and bounds affect
    // only the dual value.
    EXPECT_DOUBLE_EQ(p, cfix + cost * x);
    EXPECT_DOUBLE_EQ(d, cfix + t.want);
    // p and d still hold the first call's results, so this call must overwrite them: adding to
    // them would give 13 instead of 6.5. The side with a count of zero is passed as null arrays.
    simplex_primaldualobj(env.get(), 1, &par, &stat, t.prosta, 1, 0, &p, &d, cfix, &t.bk, &t.bl,
                          &t.bu, nullptr, nullptr, nullptr, &t.sk, &t.g, nullptr, nullptr, &cost,
                          nullptr, &x, nullptr);
    EXPECT_DOUBLE_EQ(p, cfix + cost * x);
    EXPECT_DOUBLE_EQ(d, cfix + t.want);
  }
  // Without addresses nothing is written.
  simplex_primaldualobj(env.get(), 1, &par, &stat, 1, 0, 0, nullptr, nullptr, 0.0, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
