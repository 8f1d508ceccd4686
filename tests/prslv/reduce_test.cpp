// The presolve driver end to end: small linear problems reduced by
// prslv_reduce, the reduced problem solved exhaustively, the solution
// postsolved by both drivers and checked against the optimality conditions
// and the optimum of the problem as handed in; problems that presolve
// decides by itself (solved, infeasible); the events, the reduction limit
// and the requests to dualize.
#include <gtest/gtest.h>

#include <string>

#include "cpub/bufenv.h"
#include "prslv/prlog.h"
#include "prslv/prslvstk.h"
#include "prslv/reduce.h"
#include "reduce_check.h"
#include "seeded_lp.h"

namespace {

int32_t reduce(PresolveFixture &f, void *handle = nullptr, prslv_progressfunc fn = nullptr)
{
  return prslv_reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), handle, fn, 0, nullptr, 0,
                      nullptr);
}

// Solves the reduced problem and checks the postsolved solutions.
void expect_optimum_recovered(PresolveFixture &f, const Lp &original, const std::string &label)
{
  std::optional<Solution> opt = tinylp::solve(original);
  ASSERT_TRUE(opt.has_value()) << label;
  double best = tinylp::objective(original, opt->xx);
  Lp red = f.current();
  std::optional<Solution> rs = tinylp::solve(red);
  ASSERT_TRUE(rs.has_value()) << label;
  for (bool basic : {false, true}) {
    Solution s = basic ? *rs : tinylp::interior(*rs);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0) << label;
    EXPECT_LE(kkt_violation(original, s), 1e-8) << label << (basic ? " basic" : " interior");
    EXPECT_NEAR(tinylp::objective(original, s.xx), best, 1e-8) << label;
  }
}

// min x0 + x2, c0: x0 + 2 x1 = 4, c1: x0 + x2 <= 10; x0 in [0, 10],
// x1 in [0, 1], x2 >= 0. Optimum x = (2, 1, 0), objective 2.
Lp doubleton_lp()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {4.0, -kInf};
  lp.buc = {4.0, 10.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_LO};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {10.0, 1.0, kInf};
  lp.cx = {1.0, 0.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}}, {{1, 1.0}}};
  return lp;
}

// A forcing row: x0 + x1 >= 2 with x in [0, 1]^2, min x0 + x1.
Lp forcing_lp()
{
  Lp lp;
  lp.bkc = {BK_LO};
  lp.blc = {2.0};
  lp.buc = {kInf};
  lp.cc = {0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {0.0, 0.0};
  lp.bux = {1.0, 1.0};
  lp.cx = {1.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}}};
  return lp;
}

// A free column in an equality and a singleton row:
// min x0 - x2, c0: 2 x0 + x1 = 4, c1: 3 x0 + x2 <= 10, c2: x1 <= 8;
// x0 free, x1, x2 in [0, 10].
Lp elimination_lp()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP, BK_UP};
  lp.blc = {4.0, -kInf, -kInf};
  lp.buc = {4.0, 10.0, 8.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA, BK_RA};
  lp.blx = {-kInf, 0.0, 0.0};
  lp.bux = {kInf, 10.0, 10.0};
  lp.cx = {1.0, 0.0, -1.0};
  lp.cols = {{{0, 2.0}, {1, 3.0}}, {{0, 1.0}, {2, 1.0}}, {{1, 1.0}}};
  return lp;
}

// A redundant row, a nearly fixed ranged row and a fixed column:
// c0: x0 + x1 <= 100 (redundant), c1: x0 - x1 in [1, 1 + 1e-9],
// c2: x1 + x2 >= 1; x0, x1 in [0, 5], x2 fixed at 0.5; min x0 + x1.
Lp mixed_lp()
{
  Lp lp;
  lp.bkc = {BK_UP, BK_RA, BK_LO};
  lp.blc = {-kInf, 1.0, 1.0};
  lp.buc = {100.0, 1.0 + 1e-9, kInf};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_FX};
  lp.blx = {0.0, 0.0, 0.5};
  lp.bux = {5.0, 5.0, 0.5};
  lp.cx = {1.0, 1.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}, {2, 1.0}}, {{2, 1.0}}};
  return lp;
}

TEST(PrslvReduce, SmallProblemsRecoverTheirOptimum)
{
  const struct {
    const char *name;
    Lp (*make)();
  } cases[] = {{"doubleton", doubleton_lp},
               {"forcing", forcing_lp},
               {"elimination", elimination_lp},
               {"mixed", mixed_lp}};
  for (const auto &c : cases) {
    Lp original = c.make();
    PresolveFixture f(original);
    int32_t code = reduce(f);
    ASSERT_TRUE(code == 0 || code == PRSLV_MAXREDUCTIONS) << c.name;
    if (f.stats().status == 1) continue;  // decided by presolve; checked below
    ASSERT_EQ(f.stats().status, 0) << c.name;
    EXPECT_GT(f.p()->stk_num, 0) << c.name;
    expect_optimum_recovered(f, original, c.name);
    prslv_restore_problem(&f.settings(), f.p());
    EXPECT_EQ(f.lp().bkc, original.bkc) << c.name;
    EXPECT_EQ(f.lp().buc, original.buc) << c.name;
  }
}

TEST(PrslvReduce, ForcingRowSolvesTheProblem)
{
  // Every column fixed by the forcing row, the row freed: presolve solves
  // the problem and writes the trivial solution (y = -cc).
  Lp original = forcing_lp();
  PresolveFixture f(original);
  ASSERT_EQ(reduce(f), 0);
  EXPECT_EQ(f.stats().status, 1);
  EXPECT_EQ(f.sol().itrprosta, 1);
  EXPECT_EQ(f.kept().xx, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(f.kept().skx, (std::vector<int32_t>{ZLM_SK_FIX, ZLM_SK_FIX}));
  EXPECT_EQ(f.kept().xc[0], 0.0);  // the freed row's entries are cleaned away
}

TEST(PrslvReduce, SeededProblemsRecoverTheirOptimum)
{
  int32_t checked = 0, solved = 0;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    Lp lp = seeded_lp(seed, SeedShape{3, 0, 4, 0, true, true, 77u});
    if (!tinylp::solve(lp)) continue;
    PresolveFixture f(lp);
    int32_t code = reduce(f);
    ASSERT_EQ(code, 0) << seed;
    ASSERT_EQ(f.stats().status == 0 || f.stats().status == 1, true) << seed;
    if (f.stats().status == 1) {
      // The trivial solution of the reduced problem, postsolved.
      Solution s = f.kept();
      ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0) << seed;
      EXPECT_LE(kkt_violation(lp, s), 1e-8) << seed;
      ++solved;
      continue;
    }
    ++checked;
    expect_optimum_recovered(f, lp, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(checked + solved, 60);
  EXPECT_GT(solved, 5);
}

TEST(PrslvReduce, EmptyProblem)
{
  Lp lp;
  PresolveFixture f(lp);
  EXPECT_EQ(reduce(f), 0);
  EXPECT_EQ(f.stats().numcon_after, 0);
  EXPECT_EQ(f.stats().numvar_after, 0);
  EXPECT_EQ(f.p()->stk_num, 0);
}

TEST(PrslvReduce, CrossedRangedRowIsInfeasible)
{
  Lp lp = forcing_lp();
  lp.bkc = {BK_RA};
  lp.blc = {1.0};
  lp.buc = {1.0 - 2e-6};
  PresolveFixture f(lp);
  ASSERT_EQ(reduce(f), 0);
  EXPECT_EQ(f.stats().status, 4);
  EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(f.kept().skc[0], ZLM_SK_INF);
  EXPECT_EQ(f.kept().slc[0], 1.0);
  EXPECT_EQ(f.kept().suc[0], 1.0);
  CertCheck c = primal_certificate(lp, f.kept());
  EXPECT_LE(c.residual, 1e-12);
  EXPECT_GT(c.value, 0.0);
}

TEST(PrslvReduce, NearlyFixedRangedRowIsFixedAtTheMidpoint)
{
  Lp lp = forcing_lp();
  lp.bkc = {BK_RA};
  lp.blc = {1.0};
  lp.buc = {1.0 + 0.5e-6};
  lp.bux = {3.0, 3.0};
  PresolveFixture f(lp);
  ASSERT_EQ(reduce(f), 0);
  // The later passes may solve the rest; the first record fixes the row
  // (its old bounds kept in the record).
  EXPECT_TRUE(f.stats().status == 0 || f.stats().status == 1);
  prslvstk_pop_begin(f.p());
  int32_t type = 0, first = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  double oldup = 0.0;
  while (prslvstk_pop(f.p(), &type, &ints, &dbls)) {
    first = type;
    oldup = type == FIXCONVAL ? dbls[1] : oldup;
  }
  EXPECT_EQ(first, FIXCONVAL);
  EXPECT_DOUBLE_EQ(oldup, 1.0 + 0.5e-6);
}

// min -x0 + c x1, c0: x0 + a x1 = 1, x0 in [0, 5], x1 in [0, w], and with
// a singleton row s x1 >= r that raises x1's lower bound when s is set.
Lp narrow_lp(double c, double a, double w, double s = 0.0, double r = 0.0)
{
  Lp lp;
  lp.bkc = {BK_FX};
  lp.blc = {1.0};
  lp.buc = {1.0};
  lp.cc = {0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {0.0, 0.0};
  lp.bux = {5.0, w};
  lp.cx = {-1.0, c};
  lp.cols = {{{0, 1.0}}, {{0, a}}};
  if (s != 0.0) {
    lp.bkc.push_back(BK_LO);
    lp.blc.push_back(r);
    lp.buc.push_back(kInf);
    lp.cc.push_back(0.0);
    lp.cols[1].emplace_back(1, s);
  }
  return lp;
}

// A column whose box is narrower than tolx (1e-6 here) is fixed inside it
// only when the box is as narrow in the units of its cost and of its rows:
// its value off the end the optimum takes costs the reduced cost times that
// distance, and x1 fixed at 5e-7 beside an entry 1000 lost 5e-4 of the
// optimum -1. A box that a singleton row narrows is judged the same way,
// and x1 in [0, 1.5e-8] fixed at 7.5e-9 left 1e6 x1 >= 1e-2 unmet: the
// problem was called infeasible.
TEST(PrslvReduce, NarrowBoxIsFixedOnlyWhereItsEntriesKeepItNarrow)
{
  const struct {
    const char *name;
    Lp lp;
  } cases[] = {
      {"large entry", narrow_lp(0.0, 1000.0, 1e-6)},
      {"large cost", narrow_lp(1000.0, 1.0, 1e-6)},
      {"fixing would leave a row unmet", narrow_lp(0.0, 1000.0, 1.5e-8, 1e6, 1e-2)},
      {"singleton row narrows the box", narrow_lp(0.0, 1000.0, 1.5e-6, 1e6, 1.0)},
      {"narrow everywhere", narrow_lp(0.5, 1.0, 5e-9)},
  };
  for (const auto &c : cases) {
    PresolveFixture f(c.lp);
    ASSERT_EQ(reduce(f), 0) << c.name;
    if (f.stats().status == 0) {
      expect_optimum_recovered(f, c.lp, c.name);
      continue;
    }
    ASSERT_EQ(f.stats().status, 1) << c.name;
    Solution s = f.kept();
    ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0) << c.name;
    EXPECT_LE(kkt_violation(c.lp, s), 1e-8) << c.name;
    EXPECT_NEAR(tinylp::objective(c.lp, s.xx), tinylp::objective(c.lp, tinylp::solve(c.lp)->xx),
                1e-8)
        << c.name;
  }
}

TEST(PrslvReduce, RowInfeasibleOnItsActivity)
{
  // x0 + x1 <= -1 with x >= 0; the row test of the initial pass needs the
  // activity bounds, which are built even when the initial checks are off.
  for (int32_t checks : {1, 0}) {
    Lp lp = forcing_lp();
    lp.bkc = {BK_UP};
    lp.blc = {-kInf};
    lp.buc = {-1.0};
    lp.bkx = {BK_LO, BK_LO};
    PresolveFixture f(lp);
    f.settings().initial_checks = checks;
    ASSERT_EQ(reduce(f), 0);
    EXPECT_EQ(f.stats().status, 4);
    CertCheck c = primal_certificate(lp, f.kept());
    EXPECT_LE(c.residual, 1e-12);
    EXPECT_GT(c.value, 0.0);
  }
}

struct Events {
  std::string seen;
  int32_t answer_at_end = 0;
};

int32_t record_events(void *handle, int32_t code, prslv_stats *)
{
  auto *e = static_cast<Events *>(handle);
  e->seen += std::to_string(code) + " ";
  return code == PRSLV_EVENT_END ? e->answer_at_end : 0;
}

TEST(PrslvReduce, EventsAndTheAnswerToTheEnd)
{
  Lp original = elimination_lp();
  {
    PresolveFixture f(original);
    Events e;
    ASSERT_EQ(reduce(f, &e, record_events), 0);
    EXPECT_EQ(e.seen.rfind("43 ", 0), 0u) << e.seen;
    EXPECT_NE(e.seen.find("44 "), std::string::npos) << e.seen;
    EXPECT_EQ(e.seen.substr(e.seen.size() - 3), "49 ") << e.seen;
  }
  {
    PresolveFixture f(original);
    Events e;
    e.answer_at_end = 3;
    EXPECT_EQ(reduce(f, &e, record_events), 5);
  }
}

TEST(PrslvReduce, ReductionLimitKeepsAValidProblem)
{
  for (int64_t limit : {0, 1, 2}) {
    Lp original = elimination_lp();
    PresolveFixture f(original);
    f.settings().max_num_reductions = limit;
    int32_t code = reduce(f);
    EXPECT_TRUE(code == PRSLV_MAXREDUCTIONS || code == 0) << limit;
    EXPECT_LE(f.p()->stk_num, limit);
    if (f.stats().status == 0) expect_optimum_recovered(f, original, "limit");
  }
}

// m rows x_{i mod n} + (1 + i / n) x_{i+1 mod n} + x_{i+2 mod n} >= 1 over n
// columns in [0, 10] with cost 1 (no two rows parallel).
Lp banded_lp(int32_t m, int32_t n)
{
  Lp lp;
  lp.cols.resize(n);
  for (int32_t j = 0; j < n; ++j) {
    lp.bkx.push_back(BK_RA);
    lp.blx.push_back(0.0);
    lp.bux.push_back(10.0);
    lp.cx.push_back(1.0);
  }
  for (int32_t i = 0; i < m; ++i) {
    lp.bkc.push_back(BK_LO);
    lp.blc.push_back(1.0);
    lp.buc.push_back(kInf);
    lp.cc.push_back(0.0);
    for (int32_t d = 0; d < 3; ++d)
      lp.cols[(i + d) % n].emplace_back(i, d == 1 ? 1.0 + i / n : 1.0);
  }
  return lp;
}

TEST(PrslvReduce, DualizeAndFoldRequests)
{
  // Forced requests: the dual wins over the folding. Left to the presolve,
  // the folding check finds the cyclic symmetry of the banded problem.
  const struct {
    int32_t dualize, fold, answer;
  } cases[] = {{2, 0, PRSLV_DUALIZE},
               {2, 2, PRSLV_DUALIZE},
               {0, 2, PRSLV_FOLD},
               {0, 1, PRSLV_FOLD},
               {0, 0, 0}};
  for (const auto &c : cases) {
    Lp lp = banded_lp(30, 20);
    PresolveFixture f(lp);
    f.settings().dualize_mode = c.dualize;
    f.settings().fold_mode = c.fold;
    f.settings().elim_max_num_tries = 0;
    EXPECT_EQ(reduce(f), c.answer) << c.dualize << " " << c.fold;
    EXPECT_EQ(f.stats().status, 0);
  }
}

// Whether the pool holds a kept block of at least 1 MB.
bool holdslargeblock(const bufenv *b)
{
  for (int32_t i = 0; i < b->numbuckets; ++i)
    for (int32_t k = 20; k < BUFENV_NUMCLASSES; ++k)
      if (b->buckets[i].heads[k]) return true;
  return false;
}

TEST(PrslvReduce, FoldCheckGivesTheLargeScratchBlocksBack)
{
  // A large scratch block left in the pool by an earlier stage goes back
  // to the system before the folding check copies the problem; without the
  // check the pool keeps it.
  for (int32_t fold : {1, 0}) {
    Lp lp = banded_lp(30, 20);
    PresolveFixture f(lp);
    f.settings().fold_mode = fold;
    f.settings().elim_max_num_tries = 0;
    bufenv *pool = f.p()->bufenv1;
    void *block = bufenv_alloc(__FILE__, __LINE__, pool, size_t{3} << 20);
    ASSERT_NE(block, nullptr);
    bufenv_free(__FILE__, __LINE__, pool, &block);
    ASSERT_TRUE(holdslargeblock(pool));
    EXPECT_EQ(reduce(f), fold ? PRSLV_FOLD : 0);
    EXPECT_EQ(holdslargeblock(pool), fold == 0) << fold;
  }
}

TEST(PrslvReduce, DualizeWhenWorthIt)
{
  // 1000 active rows against 100 columns asks for the dual (1000 > 800);
  // against 125 it does not (1000 is not above 1000).
  for (int32_t n : {100, 125}) {
    Lp lp = banded_lp(1000, n);
    PresolveFixture f(lp);
    f.settings().dualize_mode = 1;
    f.settings().elim_max_num_tries = 0;
    f.settings().doubleton_vars = 0;
    int32_t code = reduce(f);
    EXPECT_EQ(f.stats().status, 0) << n;
    EXPECT_EQ(code, n == 100 ? PRSLV_DUALIZE : 0) << n;
  }
}


TEST(PrslvReduce, ReportNamesTheAnswerAndTheCounts)
{
  Lp original = mixed_lp();
  PresolveFixture f(original);
  f.settings().log_level = 1;
  f.settings().timing_level = 0;
  captured().clear();
  ASSERT_EQ(reduce(f), 0);
  const std::string &out = captured();
  EXPECT_NE(out.find("Reduce status : NORMAL [0]"), std::string::npos) << out;
  EXPECT_NE(out.find("Problem status: "), std::string::npos) << out;
  EXPECT_NE(out.find("Fixed        "), std::string::npos) << out;
  EXPECT_NE(out.find("Number of eliminations"), std::string::npos) << out;
  EXPECT_EQ(out.find("Timing results"), std::string::npos) << out;
}

TEST(PrslvReduce, TimedReportListsEveryStageAndTheAccountedShare)
{
  Lp original = mixed_lp();
  PresolveFixture f(original);
  f.settings().log_level = 1;
  f.settings().timing_level = 1;
  captured().clear();
  ASSERT_EQ(reduce(f), 0);
  const std::string &out = captured();
  EXPECT_NE(out.find("Reductions\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Timing results\n"), std::string::npos) << out;
  // Stages 0 to 6 with their share, the total with the accounted share, then
  // the stages from 8 on with their seconds only.
  for (const char *label : {"Setup            : ", "Finalize         : ", "Summary          : ",
                            "Ini. var. fix.   : ", "End push stk.    : "})
    EXPECT_NE(out.find(label), std::string::npos) << label << "\n" << out;
  size_t total = out.find("Total            : ");
  ASSERT_NE(total, std::string::npos) << out;
  size_t eol = out.find('\n', total);
  EXPECT_NE(out.substr(total, eol - total).find("(Accounted="), std::string::npos) << out;
  size_t setup = out.find("Setup            : ");
  eol = out.find('\n', setup);
  EXPECT_EQ(out.substr(setup, eol - setup).back(), ')') << out;
  size_t last = out.find("End push stk.    : ");
  eol = out.find('\n', last);
  EXPECT_EQ(out.substr(last, eol - last).find('('), std::string::npos) << out;
  EXPECT_GT(f.stats().stage_count[2], 0);
}

TEST(PrslvReduce, WithoutInitialChecksFixedColumnsStillMoveIntoTheRowBounds)
{
  // mixed_lp has x2 fixed at 0.5 in c1 and c2: its part of their activity
  // must reach their bounds before any pass reads the rows.
  Lp original = mixed_lp();
  PresolveFixture f(original);
  f.settings().initial_checks = 0;
  int32_t code = reduce(f);
  ASSERT_EQ(code, 0);
  if (f.stats().status == 1) {
    Solution s = f.kept();
    ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-8);
  } else {
    ASSERT_EQ(f.stats().status, 0);
    expect_optimum_recovered(f, original, "without initial checks");
  }
}

// Many doubleton blocks x_H + x_s = 1000 whose roots H all meet in one
// dense row sum_k x_H - z = 0: each block alone moves that row's bound by
// 1000, far below the 1e6 that swamps a row of bound 0, but 1500 of them
// together would move it to -1.5e6 and leave the reduced problem's residual
// there to the rounding of that constant. The blocks stop where their shifts
// together reach the row's limit.
TEST(PrslvReduce, DoubletonBlocksIntoOneRowStopAtItsSwampLimit)
{
  constexpr int32_t kBlocks = 1500;
  Lp lp;
  lp.cols.resize(2 * kBlocks + 1);
  for (int32_t k = 0; k < kBlocks; ++k) {
    lp.bkc.push_back(BK_FX);
    lp.blc.push_back(1000.0);
    lp.buc.push_back(1000.0);
    lp.cols[2 * k] = {{k, 1.0}, {kBlocks, 1.0}};
    lp.cols[2 * k + 1] = {{k, 1.0}};
    for (int32_t j = 0; j < 2; ++j) {
      lp.bkx.push_back(BK_RA);
      lp.blx.push_back(0.0);
      lp.bux.push_back(2000.0);
      lp.cx.push_back(j == 0 ? 1.0 : 0.5);
    }
  }
  lp.bkc.push_back(BK_FX);
  lp.blc.push_back(0.0);
  lp.buc.push_back(0.0);
  lp.cols[2 * kBlocks] = {{kBlocks, -1.0}};
  lp.bkx.push_back(BK_RA);
  lp.blx.push_back(-1e7);
  lp.bux.push_back(1e7);
  lp.cx.push_back(-1.0);
  lp.cc.assign(lp.bkc.size(), 0.0);
  PresolveFixture f(lp);
  f.settings().elim_max_num_tries = 0;
  ASSERT_EQ(reduce(f), 0);
  EXPECT_GT(f.stats().doubleton_blocks, 0);
  EXPECT_LE(f.stats().doubleton_blocks, 1000);
}

// Seeded problems without an optimum: when presolve finds them primal or
// dual infeasible, its certificate must hold for the problem as handed in.
TEST(PrslvReduce, SeededInfeasibleProblemsGiveValidCertificates)
{
  int32_t certified = 0, rays = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    Lp lp = seeded_lp(seed, SeedShape{2, 2, 3, 2, true, true, 4242u});
    for (int32_t i = 0; i < lp.m(); ++i)
      if (seed % 3 == 0 && lp.bkc[i] == BK_FX) lp.blc[i] = lp.buc[i] = lp.blc[i] + 7.5;
    if (tinylp::solve(lp)) continue;
    PresolveFixture f(lp);
    ASSERT_EQ(reduce(f), 0) << seed;
    if (f.stats().status == 5 && f.sol().itrsolsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
      // A ray: A x and x within the recession cones of the bounds, c'x < 0.
      Solution s = f.kept();
      if (f.p()->stk_num > 0) ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_DUAL_INFEAS_CER), 0);
      double worst = 0.0, cost = 0.0;
      std::vector<double> ax(lp.m(), 0.0);
      for (int32_t j = 0; j < lp.n(); ++j) {
        cost += lp.cx[j] * s.xx[j];
        for (const auto &e : lp.cols[j]) ax[e.first] += e.second * s.xx[j];
        if (prslv_haslower(lp.bkx[j])) worst = std::max(worst, -s.xx[j]);
        if (prslv_hasupper(lp.bkx[j])) worst = std::max(worst, s.xx[j]);
      }
      for (int32_t i = 0; i < lp.m(); ++i) {
        if (prslv_haslower(lp.bkc[i])) worst = std::max(worst, -ax[i]);
        if (prslv_hasupper(lp.bkc[i])) worst = std::max(worst, ax[i]);
      }
      EXPECT_LE(worst, 1e-7) << seed;
      EXPECT_LT(cost, -1e-9) << seed;
      ++rays;
      continue;
    }
    if (f.stats().status != 4) continue;
    Solution s = f.kept();
    int32_t prosta = 0, solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    if (f.sol().itrsolsta == ZLM_SOL_STA_PRIM_INFEAS_CER && f.p()->stk_num > 0) {
      // The certificate of the reduced problem, postsolved.
      ASSERT_EQ(prslv_postsolve_itr(&f.settings(), f.p(), &f.stats(), &prosta, &solsta,
                                    s.skc.data(), s.skx.data(), nullptr, nullptr, s.xc.data(),
                                    s.xx.data(), s.y.data(), nullptr, nullptr, s.slc.data(),
                                    s.suc.data(), s.slx.data(), s.sux.data()),
                0)
          << seed;
    }
    CertCheck c = primal_certificate(lp, s);
    EXPECT_LE(c.residual, 1e-7) << seed;
    EXPECT_GT(c.value, 1e-9) << seed;
    ++certified;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(certified, 10);
  EXPECT_GT(rays, 10);
}

}  // namespace
