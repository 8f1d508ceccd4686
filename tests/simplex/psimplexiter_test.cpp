// The primal iteration's choices of how to price: the adaptive switch of
// the select method, the degeneracy watch of the partial list, the
// automatic choice on a hot start with groups of parallel columns, and the
// hot start's feasibility tolerance.
#include "simplex/psimplexiter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "columns.h"
#include "cpub/bigint.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "primalloop_fixture.h"
#include "rowproblem.h"
#include "simplex/psimplex.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Env;

TEST(PrimalAdaptiveMethod, TradesTheMethodByTheWorkOfTheSolves)
{
  struct Case {
    int32_t from;
    double total, btran, rows, btranwork;
    int32_t z, to;
  };
  const Case cases[] = {
      // Cheap backward solves (total >= 20 btran): the framework weights.
      {3, 2000, 100, 10, 1, 50, 5},  // pivot rows not dear enough for 9
      {3, 2000, 100, 51, 1, 50, 9},  // rows > 50 btran and z >= 50
      {3, 2000, 100, 51, 1, 49, 5},  // z below 50
      {3, 2000, 100, 50, 1, 50, 5},  // exactly 50 times is not more
      {7, 2000, 100, 51, 1, 50, 9},  // from the partial list alike
      {7, 2000, 100, 10, 1, 50, 5},
      // Dearer backward solves: 3 takes the partial list on dear pivot rows.
      {3, 1999, 100, 150, 1, 41, 7},   // at least 150 times, z >= 41
      {3, 1999, 100, 149, 1, 41, 3},   // not dear enough
      {3, 1999, 100, 150, 1, 40, 3},   // z below 41
      {7, 1999, 100, 1000, 1, 90, 7},  // 7 stays
      // From the framework methods: back when the backward solves cost
      // more than an eighth of the work.
      {5, 799, 100, 10, 1, 50, 3},
      {5, 799, 100, 51, 1, 50, 7},  // the 50-times test with z >= 50
      {9, 799, 100, 51, 1, 49, 3},  // z below 50
      {9, 800, 100, 51, 1, 50, 9},  // eight times exactly: kept
      {5, 5000, 100, 51, 1, 50, 5},
      // The other methods are kept.
      {4, 2000, 100, 51, 1, 50, 4},
      {6, 2000, 100, 51, 1, 50, 6},
      {8, 10, 100, 51, 1, 50, 8},
      {1, 2000, 100, 51, 1, 50, 1},
  };
  for (const Case &k : cases)
    EXPECT_EQ(psimplex_adaptivemethod(k.from, k.total, k.btran, k.rows, k.btranwork, k.z), k.to)
        << k.from << " " << k.total << " " << k.btran << " " << k.rows << " " << k.z;
}

TEST(PrimalDegeneracyWindow, ResetsAfterMoreThan1000IterationsMostlyDegenerate)
{
  struct Case {
    int32_t degenerate;  // of the 1001 iterations of a window
    bool reset;
  };
  // 0.7 of 1001 is 700.7: 701 degenerate steps are more than 70%.
  for (const Case &k : {Case{1001, true}, Case{701, true}, Case{700, false}, Case{0, false}}) {
    psimplex_degeneracywindow w;
    int32_t resets = 0;
    for (int32_t t = 0; t < 1000; ++t) resets += w.observe(t < k.degenerate);
    EXPECT_EQ(resets, 0) << k.degenerate;  // a window of 1000 stays open
    EXPECT_EQ(w.observe(1000 < k.degenerate), k.reset) << k.degenerate;
    // The window starts anew after it closed.
    EXPECT_EQ(w.iterations, 0);
    EXPECT_EQ(w.degenerate, 0);
  }
}

TEST(PrimalUnstableUpdate, ActsAfterFiveRefreshesOnAPendingModeOrARepeatedItem)
{
  // Each case is one refusal after a first one of item 7 at iteration 100
  // (itself judged with 5 refreshes and flag 1).
  struct Case {
    int32_t q, iter, refreshes, flag, lastbad;
    bool adaptive;
    psimplex_unstableupdate act;
  };
  const Case cases[] = {
      // Fewer than 5 refreshes: nothing, whatever the flag or the item.
      {7, 110, 4, 2, -1000, true, {false, false, false, false}},
      // Pending mode: back to 1, a bad event and a larger pivot tolerance.
      {3, 110, 5, 2, -1000, true, {true, true, true, false}},
      // ... without a new bad event when one was counted within 10
      // iterations, the tolerance still raised.
      {3, 110, 5, 2, 100, true, {false, true, true, false}},
      {3, 111, 5, 2, 100, true, {true, true, true, false}},
      // Mode 1: no bad event, no tolerance.
      {3, 110, 5, 1, -1000, true, {false, false, false, false}},
      // The same item again within 100 iterations under the adaptive
      // choice: the partial list is reset.
      {7, 200, 5, 1, -1000, true, {false, false, false, true}},
      {7, 201, 5, 1, -1000, true, {false, false, false, false}},
      {7, 150, 5, 1, -1000, false, {false, false, false, false}},
      {7, 150, 5, 2, 145, true, {false, true, true, true}},
  };
  for (const Case &k : cases) {
    psimplex_unstableupdates u;
    const psimplex_unstableupdate first = u.judge(7, 100, 5, 1, -1000, true);
    EXPECT_FALSE(first.countbad || first.resetflag || first.raisetol || first.resetlist);
    const psimplex_unstableupdate a =
        u.judge(k.q, k.iter, k.refreshes, k.flag, k.lastbad, k.adaptive);
    EXPECT_EQ(a.countbad, k.act.countbad) << k.q << " " << k.iter << " " << k.flag;
    EXPECT_EQ(a.resetflag, k.act.resetflag) << k.q << " " << k.iter << " " << k.flag;
    EXPECT_EQ(a.raisetol, k.act.raisetol) << k.q << " " << k.iter << " " << k.flag;
    EXPECT_EQ(a.resetlist, k.act.resetlist) << k.q << " " << k.iter << " " << k.flag;
    EXPECT_EQ(u.lastq, k.q);
    EXPECT_EQ(u.lastiter, k.iter);
  }
  // A refusal before the fifth refresh still counts as the previous one
  // of its item.
  psimplex_unstableupdates u;
  u.judge(4, 10, 0, 1, -1000, true);
  EXPECT_TRUE(u.judge(4, 60, 5, 1, -1000, true).resetlist);
}

TEST(PrimalLostFeasibility, APeriodicRefreshLeavingPhaseTwoIsABadEvent)
{
  struct Case {
    bool periodic, before, after;
    int32_t sincestart, sinceremoval;
    bool bad;
  };
  const Case cases[] = {
      {true, true, false, 1, 2, true},
      {false, true, false, 600, 1000, false},  // a requested refresh
      {true, false, false, 600, 1000, false},  // phase one all along
      {true, true, true, 600, 1000, false},    // still feasible
      {true, true, false, 0, 1000, false},     // the first pass
      {true, true, false, 600, 1, false},      // right after a removal
      {true, true, false, 600, 2, true},
  };
  for (const Case &k : cases)
    EXPECT_EQ(psimplex_lostfeasibility(k.periodic, k.before, k.after, k.sincestart, k.sinceremoval),
              k.bad)
        << k.periodic << k.before << k.after << " " << k.sincestart << " " << k.sinceremoval;
}

TEST(PrimalBadEventRecord, ASetbackWellAfterTheLastBadEventActs)
{
  // Each case starts the record at iteration 0 with the sum and objective
  // given, then judges one point at iteration 10.
  struct Case {
    double sum0, obj0, sum, obj;
    int32_t lastbad;
    bool acts;
  };
  const Case cases[] = {
      {1.0, 0.0, 1.2, 0.0, -100, true},       // the sum rose by a fifth
      {1.0, 0.0, 1.05, 0.0, -100, false},     // by 5 %
      {1.0, 0.0, 0.5, 50.0, -100, false},     // the sum fell: progress
      {1.0, 0.0, 1.2, 0.0, 9, false},         // one iteration after a bad event
      {1.0, 0.0, 1.2, 0.0, 8, true},          // two
      {0.0, 100.0, 0.0, 120.0, -100, true},   // feasible: the objective rose
      {0.0, 100.0, 0.0, 105.0, -100, false},  // by 5 %
      {0.0, 100.0, 0.0, 80.0, -100, false},   // it fell
      {0.0, 100.0, 2e-6, 50.0, -100, true},   // feasibility lost
  };
  for (const Case &k : cases) {
    psimplex_badeventrecord r;
    r.start(0, k.sum0, k.obj0);
    EXPECT_EQ(r.check(10, k.sum, k.obj, k.lastbad), k.acts)
        << k.sum0 << " " << k.obj0 << " " << k.sum << " " << k.obj << " " << k.lastbad;
    // A setback moves the record: the same point again is no setback.
    EXPECT_FALSE(r.check(11, k.sum, k.obj, -100));
  }
  // A bad event moves the record to its point; after a perturbation
  // removal any point is progress.
  psimplex_badeventrecord r;
  r.start(0, 1.0, 0.0);
  r.event(5, 10.0, 0.0);
  EXPECT_FALSE(r.check(10, 11.0, 0.0, -100));
  EXPECT_TRUE(r.check(11, 20.0, 0.0, -100));
  r.forget();
  EXPECT_FALSE(r.check(12, 500.0, 0.0, -100));
  EXPECT_EQ(r.trend.infeas, 500.0);
}

TEST(PrimalEdgeWeight, TheUpdateGivesTheEdgesOfTheNewBasis)
{
  // B = I, a_q = (2, 1) enters at row 0 (pivot 2): the new basis is
  // [a_q e_2]. For a_j = (1, 3): w_j = 1 + 10, w_q = 1 + 5, tau = a_q,
  // a_j'tau = 5, ratio 1/2; B'^-1 a_j = (0.5, 2.5), so the new edge is
  // 1 + 6.5 = 7.5.
  EXPECT_DOUBLE_EQ(psimplex_edgeweight(11.0, 0.5, 5.0, 6.0), 7.5);
  // For a_j = e_1: w_j = 2, a_j'tau = 2, ratio 1/2; B'^-1 e_1 = (0.5,
  // -0.5), the new edge 1.5.
  EXPECT_DOUBLE_EQ(psimplex_edgeweight(2.0, 0.5, 2.0, 6.0), 1.5);
  // An estimate that would fall below the leaving row's part, or pass
  // 1e20, is held there.
  EXPECT_DOUBLE_EQ(psimplex_edgeweight(1.0, 2.0, 10.0, 1.0), 5.0);
  EXPECT_DOUBLE_EQ(psimplex_edgeweight(1e20, 1e3, -1e18, 1e15), 1e20);
}

TEST(PrimalDriftAlarm, ACorrectionBeyondTenDeltaPastTheFirstPass)
{
  EXPECT_TRUE(psimplex_driftalarm(1.1e-7, 1e-8, 1));
  EXPECT_FALSE(psimplex_driftalarm(1e-7, 1e-8, 1));  // 10 delta exactly
  EXPECT_FALSE(psimplex_driftalarm(1.0, 1e-8, 0));   // the first pass
  EXPECT_TRUE(psimplex_driftalarm(1.1e-5, 1e-6, 500));
  EXPECT_FALSE(psimplex_driftalarm(1e-6, 1e-6, 500));
}

TEST(PrimalFramework, AdaptsThePeriodByTheShareOfMissedEstimates)
{
  struct Case {
    int32_t period, exchanges, missed, after;
  };
  const Case cases[] = {
      {10000, 100, 51, 3000},                        // phi 0.51
      {10000, 100, 50, 5000},                        // phi 0.5 is not above 0.5
      {10000, 100, 21, 5000},                        // above 0.2
      {10000, 100, 11, 7000},                        // above 0.1
      {10000, 100, 10, 10000},                       // 0.1: unchanged
      {10000, 100, 4, 10000},                        // below 0.05, but P not below 2000
      {1000, 100, 4, 1200},                          // below 0.05 with P < 2000
      {1000, 100, 5, 1000},                          // 0.05 is not below
      {9000, 100, 0, 9000},    {500, 100, 60, 300},  // 150 clamped up to 300
      {301, 100, 60, 300},     {300, 100, 60, 300},  // below 301: not adapted
      {10000, 49, 49, 10000},                        // phi not known before 50 exchanges
  };
  for (const Case &k : cases) {
    psimplex_framework f;
    f.period = k.period;
    for (int32_t t = 0; t < k.exchanges; ++t)
      f.observe(1.0, t < k.missed ? (t % 2 == 0 ? 0.49 : 2.01) : 1.5);
    EXPECT_EQ(f.exchanges, k.exchanges);
    EXPECT_EQ(f.missed, k.missed);
    f.adapt();
    EXPECT_EQ(f.period, k.after) << k.period << " " << k.missed << "/" << k.exchanges;
    EXPECT_EQ(f.exchanges, 0);
    EXPECT_EQ(f.missed, 0);
  }
  // Estimates within a factor 2 either way are right; an exchange without
  // an exact weight is not counted.
  psimplex_framework f;
  f.observe(2.0, 1.0);
  f.observe(0.5, 1.0);
  f.observe(5.0, 0.0);
  EXPECT_EQ(f.exchanges, 2);
  EXPECT_EQ(f.missed, 0);
}

// Collects what the run prints.
struct Printed {
  sysenvt *sys;
  std::string text;
  explicit Printed(sysenvt *s) : sys(s)
  {
    sysenv_setprintfunc(sys, 0, &text,
                        [](void *h, const char *t) { *static_cast<std::string *>(h) += t; });
  }
  ~Printed() { sysenv_setprintfunc(sys, 0, nullptr, nullptr); }
  Printed(const Printed &) = delete;
  Printed &operator=(const Printed &) = delete;
};

// The loop on a small problem from the slack basis with every variable at
// its lower bound.
struct LoopFixture : PrimalLoopFixture {
  // The problem afresh (a test may make several), xc at the slack basis's
  // row activities.
  void make(const std::vector<std::vector<std::pair<int32_t, double>>> &columns,
            std::vector<double> cost, std::vector<int32_t> rowkeys, std::vector<double> lo,
            std::vector<double> up, std::vector<int32_t> varkeys, std::vector<double> vlo,
            std::vector<double> vup)
  {
    ludat_free(&lu);
    simplex_stat_init(env.sys, &stat);
    stat.slot = 1;
    prosta = -1;
    solsta = 0;
    PrimalLoopFixture::make(columns, std::move(cost), std::move(rowkeys), std::move(lo),
                            std::move(up), std::move(varkeys), std::move(vlo), std::move(vup));
    xc = xb;
  }
  void iterate(int32_t perturb, const simplex_dupgroups *groups = nullptr,
               const double *rowscale = nullptr, const double *colscale = nullptr)
  {
    psimplex_iterate(env.sys, &par, &stat, m, n, 1.0, 0.0, nullptr, c.data(), cols->a, bkc.data(),
                     blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(), perturb, &prosta,
                     &solsta, skc.data(), skx.data(), xc.data(), xx.data(), y.data(), head.data(),
                     xb.data(), lu, -1, -1, groups, rowscale, colscale);
  }
};

TEST_F(LoopFixture, HotStartWithinTheFeasibilityToleranceIsFeasible)
{
  // min x with x >= 1 as a row and x in [1 - 1e-7, 10]: the slack basis
  // violates the row by 1e-7, beyond min(tolx, 1e-8) but within tolx. A
  // hot start takes that as feasible and is optimal at once; a cold run
  // repairs the violation in phase one.
  for (int32_t hot : {0, 1}) {
    make({{{0, 1.0}}}, {1}, {ZLM_BK_LO}, {1}, {inf}, {ZLM_BK_RA}, {1 - 1e-7}, {10});
    par.hotstart = hot;
    iterate(0);
    EXPECT_EQ(stat.trmcode, 0) << hot;
    EXPECT_EQ(prosta, 1) << hot;
    ASSERT_EQ(solsta, 1) << hot;
    if (hot) {
      EXPECT_EQ(stat.iter[1], 0);
      EXPECT_EQ(stat.infiter[1], 0);
      EXPECT_EQ(xx[0], 1 - 1e-7);
      EXPECT_EQ(skc[0], ZLM_SK_BAS);
    } else {
      EXPECT_GT(stat.infiter[1], 0);
      EXPECT_NEAR(xx[0], 1.0, 1e-12);
    }
  }
}

TEST_F(LoopFixture, HotStartViolatingBeyondTolxStaysInPhaseOne)
{
  // The same with the violation 1e-5 above tolx: phase one repairs it.
  make({{{0, 1.0}}}, {1}, {ZLM_BK_LO}, {1}, {inf}, {ZLM_BK_RA}, {1 - 1e-5}, {10});
  par.hotstart = 1;
  iterate(0);
  EXPECT_EQ(prosta, 1);
  ASSERT_EQ(solsta, 1);
  EXPECT_GT(stat.infiter[1], 0);
  EXPECT_NEAR(xx[0], 1.0, 1e-12);
}

TEST_F(LoopFixture, HotStartIsNotPerturbed)
{
  // max x0 + x1 over x0 + x1 <= 3 with both in [0, 2]: a cold start asked
  // to perturb moves the bounds (zero ones among them), a hot start does
  // not; the optimum is the same.
  for (int32_t hot : {0, 1}) {
    make({{{0, 1.0}}, {{0, 1.0}}}, {-1, -1}, {ZLM_BK_UP}, {-inf}, {3}, {ZLM_BK_RA, ZLM_BK_RA},
         {0, 0}, {2, 2});
    par.hotstart = hot;
    par.deblev = 2;
    Printed out(env.sys);
    iterate(1);
    EXPECT_EQ(prosta, 1) << hot;
    ASSERT_EQ(solsta, 1) << hot;
    EXPECT_NEAR(xx[0] + xx[1], 3.0, 1e-9) << hot;
    // The perturbation removed on the way is what the cold run reports.
    EXPECT_EQ(out.text.find("Num. bounds reset") != std::string::npos, hot == 0) << hot;
  }
}

TEST_F(LoopFixture, PerturbationMeasuresTheBoundsAsGivenThroughTheScales)
{
  // min x0 + x1 over -x0 <= 1, -x1 <= 1, -x0 - x1 <= 1 with x >= 1: the
  // optimum is the start. The five nonzero bounds are all 1 as scaled, so
  // close together, and perturbed; through the scales (rows 1, 2, 4 and
  // columns 8, 16) they are 1, 0.5, 0.25, 8 and 16 as given, far apart and
  // as many as half the bounds, and nothing moves.
  const double rowscale[] = {1, 2, 4}, colscale[] = {8, 16};
  for (bool scaled : {false, true}) {
    make({{{0, -1.0}, {2, -1.0}}, {{1, -1.0}, {2, -1.0}}}, {1, 1},
         {ZLM_BK_UP, ZLM_BK_UP, ZLM_BK_UP}, {-inf, -inf, -inf}, {1, 1, 1}, {ZLM_BK_LO, ZLM_BK_LO},
         {1, 1}, {inf, inf});
    par.deblev = 2;
    Printed out(env.sys);
    iterate(1, nullptr, scaled ? rowscale : nullptr, scaled ? colscale : nullptr);
    EXPECT_EQ(prosta, 1) << scaled;
    ASSERT_EQ(solsta, 1) << scaled;
    EXPECT_EQ(xx, (std::vector<double>{1, 1})) << scaled;
    EXPECT_EQ(out.text.find("Num. bounds reset") != std::string::npos, !scaled) << scaled;
  }
}

TEST_F(LoopFixture, ManyGroupedItemsPriceAHotStartPartially)
{
  // max the sum of seven variables in [0, 2] over their sum <= 3: the
  // columns are parallel. On a hot start the automatic choice prices by
  // the partial sorted list (method 1, its work counted in pricework) when
  // the group record holds more than 0.3 n = 2.1 items, else by the
  // candidate vector (its selections counted in quesearch_count).
  const int32_t member[] = {1, 2, 3};
  const int32_t begin[] = {0}, end2[] = {2}, end3[] = {3};
  const simplex_dupgroups two{2, 1, begin, end2, member};
  const simplex_dupgroups three{3, 1, begin, end3, member};
  struct Case {
    const simplex_dupgroups *groups;
    bool partial;
  };
  for (const Case &k : {Case{&three, true}, Case{&two, false}, Case{nullptr, false}}) {
    const int32_t members = k.groups ? k.groups->members : 0;
    make(std::vector<std::vector<std::pair<int32_t, double>>>(7, {{0, 1.0}}),
         std::vector<double>(7, -1.0), {ZLM_BK_UP}, {-inf}, {3}, std::vector<int32_t>(7, ZLM_BK_RA),
         std::vector<double>(7, 0.0), std::vector<double>(7, 2.0));
    par.hotstart = 1;
    par.select_method[1] = 0;
    iterate(0, k.groups);
    EXPECT_EQ(prosta, 1) << members;
    ASSERT_EQ(solsta, 1) << members;
    double sum = 0.0;
    for (double v : xx) sum += v;
    EXPECT_NEAR(sum, 3.0, 1e-9) << members;
    EXPECT_EQ(bigint_todouble(&stat.pricework) > 0.0, k.partial) << members;
    EXPECT_EQ(stat.quesearch_count[1] > 0, !k.partial) << members;
  }
}

// A netlib problem solved by the primal run of a cold start with the
// select method given, through the primal simplex's entry when asked;
// what the run printed at debug level 2.
struct NetlibRun {
  int32_t solsta = 0;
  double objective = 0.0;
  std::string text;
};
NetlibRun solve_netlib(const char *name, int32_t select, bool entry = false)
{
  const zolmatest::Problem p =
      simplextest::read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
  Env env;
  Columns a(env.sys, p.numcon, simplextest::columns_of(p));
  simplexprobt prob = simplextest::simplex_problem(p, a.a, p.c.data(), p.cfix);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  zolmatest::Solution s = simplextest::zero_solution(p.numcon, p.numvar);
  simplexsolt sol = simplextest::solution_record(skc, skx, s, nullptr);
  simplexparamt par;
  simplex_default_settings(&par);
  par.select_method[1] = select;
  par.deblev = 2;
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  NetlibRun r;
  {
    Printed out(env.sys);
    if (entry)
      psimplex_optimize(env.sys, &par, &stat, &prob, 0, &sol);
    else
      psimplex_solve(env.sys, &par, &stat, &prob, 0, &sol);
    r.text = out.text;
  }
  r.solsta = sol.solsta;
  r.objective = sol.primobj;
  return r;
}

TEST_F(LoopFixture, RefusedUpdatesRefactorAndStayRight)
{
  // min -x1 - x2 - x3 with x1 + x2 <= 4, x2 + x3 <= 5, x1 + x3 <= 6: an lu
  // whose update tolerance refuses every column replacement with
  // elimination multipliers as unstable has such an exchange followed by a
  // factorization (without refusals the first one would serve the whole
  // run), and the run still ends at the optimum (2.5, 1.5, 3.5). Refusals
  // with the normal mode of the factorization count no bad event.
  for (int32_t select : {0, 3, 5}) {
    make({{{0, 1.0}, {2, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {-1, -1, -1},
         {ZLM_BK_UP, ZLM_BK_UP, ZLM_BK_UP}, {-inf, -inf, -inf}, {4, 5, 6},
         {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0}, {inf, inf, inf});
    ludat_puttol(lu, LU_TOL_UPD, 1e30);
    par.select_method[1] = select;
    iterate(0);
    EXPECT_EQ(stat.trmcode, 0) << select;
    ASSERT_EQ(solsta, 1) << select;
    EXPECT_NEAR(xx[0], 2.5, 1e-9) << select;
    EXPECT_NEAR(xx[1], 1.5, 1e-9) << select;
    EXPECT_NEAR(xx[2], 3.5, 1e-9) << select;
    EXPECT_GE(stat.iter[1], 3) << select;
    EXPECT_GE(stat.refactors[1], 2) << select;
    EXPECT_EQ(stat.badevents[1], 0) << select;
  }
}

TEST_F(LoopFixture, ABasicValueThatDriftsIsRepairedByTheProgressCheck)
{
  // min -x1 - x2 - x3 with x1 + x2 <= 4, x2 + x3 <= 5, x1 + x3 <= 6 and a
  // fourth row in [0, 1] that no column meets. At the head of iteration 1
  // the progress function moves that row's basic value to 50, beyond its
  // bound: the point after the step is a setback against the record of the
  // feasible start, so the loop raises the lu's relative pivot threshold
  // and factors anew, and the values derived afresh are right again.
  // Without the check nothing is factored again in this run.
  make({{{0, 1.0}, {2, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {-1, -1, -1},
       {ZLM_BK_UP, ZLM_BK_UP, ZLM_BK_UP, ZLM_BK_RA}, {-inf, -inf, -inf, 0}, {4, 5, 6, 1},
       {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0}, {inf, inf, inf});
  par.logfreq[1] = 1;
  par.deblev = 2;
  struct Drift {
    std::vector<double> *xb;
    bool done;
  } drift{&xb, false};
  stat.progresshandle = &drift;
  stat.progress = [](void *h, int32_t code, const simplexstatt *st) -> int32_t {
    auto *d = static_cast<Drift *>(h);
    if (code == 55 && st->iter[1] == 1 && !d->done) {
      (*d->xb)[3] = 50.0;
      d->done = true;
    }
    return 0;
  };
  const double threshold = ludat_gettol(lu, LU_TOL_RELPIV);
  Printed out(env.sys);
  iterate(0);
  ASSERT_TRUE(drift.done);
  EXPECT_EQ(stat.trmcode, 0);
  ASSERT_EQ(solsta, 1);
  EXPECT_NEAR(xx[0], 2.5, 1e-9);
  EXPECT_NEAR(xx[1], 1.5, 1e-9);
  EXPECT_NEAR(xx[2], 3.5, 1e-9);
  EXPECT_EQ(xc[3], 0.0);
  EXPECT_NE(out.text.find("No progress         : 1"), std::string::npos) << out.text;
  EXPECT_GT(ludat_gettol(lu, LU_TOL_RELPIV), threshold);
  EXPECT_GE(stat.refactors[1], 2);
}

TEST(PrimalAdaptiveMethod, SwitchesOnANetlibProblem)
{
  // The automatic choice on e226 asks for the adaptive method (starting
  // with the framework weights, 5); the work of the solves makes it trade
  // the method on the way (to 3 once the backward solves cost more than an
  // eighth of the factorization's work).
  // The primal simplex's entry reaches that choice for a cold start with
  // select method 0 as well (it once ran the main run instead).
  for (bool entry : {false, true}) {
    const NetlibRun r = solve_netlib("e226", 0, entry);
    ASSERT_EQ(r.solsta, 1) << entry;
    EXPECT_NEAR(r.objective, -11.6389290724, 1e-8) << entry;
    const size_t at = r.text.find("select_method       : ");
    ASSERT_NE(at, std::string::npos) << entry;
    EXPECT_NE(r.text.find(" -> ", at), std::string::npos) << entry;
  }
}

TEST(PrimalEdgeWeight, TheWeightedMethodsSolveANetlibProblem)
{
  // The steepest-edge methods over all variables (3, 4) and over the
  // partial list (7, 8) end at e226's optimum.
  for (int32_t select : {3, 4, 7, 8}) {
    const NetlibRun r = solve_netlib("e226", select);
    ASSERT_EQ(r.solsta, 1) << select;
    EXPECT_NEAR(r.objective, -11.6389290724, 1e-8) << select;
  }
}

TEST(PrimalDegeneracyWindow, ResetsThePartialListOnANetlibProblem)
{
  // fit2p priced by the partial list (method 6) runs into more than 1000
  // phase-two iterations with over 70% degenerate ones.
  const NetlibRun r = solve_netlib("fit2p", 6);
  ASSERT_EQ(r.solsta, 1);
  EXPECT_NEAR(r.objective, 68464.293232, 1e-4);
  EXPECT_NE(r.text.find("Partial list reset"), std::string::npos);
}

}  // namespace
