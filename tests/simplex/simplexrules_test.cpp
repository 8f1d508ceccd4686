// The driver's strategy: the analysis of a starting point (the optimum of a
// small problem, an empty problem, the status repair) and the keep,
// dualization and optimizer rules on their tables of cases.
#include "simplex/simplexrules.h"

#include <gtest/gtest.h>

#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "zolma.h"

namespace {

constexpr double kInf = 1e30;

TEST(SimplexAnalyzeSolution, OptimumOfTwoRowsAndTheEmptyProblem)
{
  TestEnv env = make_test_env();
  // min -x1 - x2, x1 + 2x2 <= 4, 3x1 + x2 <= 6 at x = (1.6, 1.2), y = (-0.4, -0.2).
  Columns a(env.get(), 2, {{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}});
  std::vector<int32_t> bkc{ZLM_BK_UP, ZLM_BK_UP}, bkx{ZLM_BK_LO, ZLM_BK_LO};
  std::vector<double> blc{-kInf, -kInf}, buc{4, 6}, blx{0, 0}, bux{kInf, kInf}, c{-1, -1};
  std::vector<int32_t> skc{ZLM_SK_UPR, ZLM_SK_UPR}, skx{ZLM_SK_BAS, ZLM_SK_BAS};
  std::vector<double> xc{4, 6}, xx{1.6, 1.2}, y(2), slc{0, 0}, suc{0.4, 0.2}, slx(2), sux(2), r(2);
  simplexanalysist st;
  simplex_analyzesolution(1e-9, 1e-9, 2, 2, 0.0, nullptr, c.data(), a.a, bkc.data(), blc.data(),
                          buc.data(), bkx.data(), blx.data(), bux.data(), skc.data(), skx.data(),
                          xc.data(), xx.data(), y.data(), slc.data(), suc.data(), slx.data(),
                          sux.data(), r.data(), 0, &st);
  EXPECT_NEAR(st.pobj, -2.8, 1e-12);
  EXPECT_NEAR(st.dobj, -2.8, 1e-12);
  EXPECT_NEAR(y[0], -0.4, 1e-15);
  EXPECT_NEAR(y[1], -0.2, 1e-15);
  EXPECT_EQ(st.pinfcount, 0);
  EXPECT_EQ(st.dinfcount, 0);
  EXPECT_EQ(st.basic, 2);
  EXPECT_EQ(st.basicdual, 0);
  EXPECT_NEAR(st.resmax, 0.0, 1e-12);
  EXPECT_NEAR(slx[0] + sux[0] + slx[1] + sux[1], 0.0, 1e-12);
  // With a wrong status and the repair: x1 at 1e-10 with status UN becomes
  // LO at 0 and counts as unknown.
  skx[0] = ZLM_SK_UNK;
  xx[0] = 1e-10;
  simplex_analyzesolution(1e-9, 1e-9, 2, 2, 0.0, nullptr, c.data(), a.a, bkc.data(), blc.data(),
                          buc.data(), bkx.data(), blx.data(), bux.data(), skc.data(), skx.data(),
                          xc.data(), xx.data(), y.data(), slc.data(), suc.data(), slx.data(),
                          sux.data(), r.data(), 1, &st);
  EXPECT_EQ(skx[0], ZLM_SK_LOW);
  EXPECT_EQ(xx[0], 0.0);
  EXPECT_EQ(st.unknown, 1);
  // No rows and no columns: both objectives are the constant.
  Columns none(env.get(), 0, {});
  simplexanalysist e;
  simplex_analyzesolution(1e-9, 1e-9, 0, 0, 7.5, nullptr, nullptr, none.a, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &e);
  EXPECT_EQ(e.pobj, 7.5);
  EXPECT_EQ(e.dobj, 7.5);
  EXPECT_EQ(e.pinfcount + e.dinfcount + e.basic + e.superbasic + e.unknown, 0);
}

TEST(SimplexKeepRule, Table)
{
  struct Case {
    int32_t hotstart, optimizer;
    double ressum;
    int32_t primal, dual;
  } cases[] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {1, 2, 0, 0, 1},
      {2, 0, 0, 0, 0}, {4, 0, 0, 1, 0}, {5, 0, 0, 0, 1}, {6, 0, 1, 0, 1},
      {6, 0, 0, 1, 1}, {6, 3, 1, 1, 1}, {2, 3, 0, 0, 0}, {4, 3, 0, 1, 0},
  };
  for (const Case &c : cases) {
    simplexanalysist st{};
    st.ressum = c.ressum;
    const simplexkeept k = simplex_keeprule(c.hotstart, c.optimizer, 1e-6, &st);
    EXPECT_EQ(k.primal, c.primal) << c.hotstart << " " << c.optimizer;
    EXPECT_EQ(k.dual, c.dual) << c.hotstart << " " << c.optimizer;
    EXPECT_EQ(k.primalfeasible, c.primal) << c.hotstart << " " << c.optimizer;
  }
}

TEST(SimplexCompressRule, ColdStartsTakeOutEverythingHotStartsByShares)
{
  TestEnv env = make_test_env();
  // Ten rows, the first free; two variables, the second fixed and basic.
  Columns a(env.get(), 10, {{{0, 1.0}}, {{1, 1.0}}});
  std::vector<int32_t> bkc(10, ZLM_BK_UP), skc(10, ZLM_SK_BAS), bkx{ZLM_BK_LO, ZLM_BK_FX},
      skx{ZLM_SK_LOW, ZLM_SK_BAS};
  bkc[0] = ZLM_BK_FR;
  int32_t compress = 1, fixed = -1, free = -1;
  simplex_compressrule(0, 0, 1000, 0, 10, 2, a.a, bkc.data(), skc.data(), bkx.data(), skx.data(),
                       &compress, &fixed, &free);
  EXPECT_EQ(compress, 1);
  EXPECT_EQ(fixed, 1);
  EXPECT_EQ(free, 1);
  // A hot start without the presolve: the basic fixed column compresses;
  // the free rows go too while all of them are basic.
  simplex_compressrule(1, 0, 1000, 0, 10, 2, a.a, bkc.data(), skc.data(), bkx.data(), skx.data(),
                       &compress, &fixed, &free);
  EXPECT_EQ(compress, 1);
  EXPECT_EQ(fixed, 1);
  EXPECT_EQ(free, 1);
  skc[0] = ZLM_SK_LOW;
  simplex_compressrule(1, 0, 1000, 0, 10, 2, a.a, bkc.data(), skc.data(), bkx.data(), skx.data(),
                       &compress, &fixed, &free);
  EXPECT_EQ(compress, 1);
  EXPECT_EQ(free, 0);
  // A nonbasic free row and no fixed variable: nothing by the free share.
  bkx[1] = ZLM_BK_LO;
  compress = 1;
  simplex_compressrule(1, 0, 1000, 0, 10, 2, a.a, bkc.data(), skc.data(), bkx.data(), skx.data(),
                       &compress, &fixed, &free);
  EXPECT_EQ(compress, 0);
}

TEST(SimplexDualizeRule, Table)
{
  struct Case {
    int32_t hotstart, optimizer, m, n, want, decision;
  } cases[] = {
      {0, 0, 100, 100, 0, 0},   // as large as the dual
      {0, 0, 1000, 100, 1, 1},  // the dual is a tenth as tall
      {4, 1, 1000, 100, 0, 3},  // a primal start for the primal simplex
      {1, 0, 1000, 100, 1, 1},  // hot: the dual is small
      {1, 0, 100, 100, 0, 0},
  };
  for (const Case &c : cases) {
    int32_t decision = 3;
    EXPECT_EQ(simplex_dualizerule(c.hotstart, c.optimizer, c.m, c.n, 0, 0, 0, &decision), c.want)
        << c.m << " " << c.n;
    EXPECT_EQ(decision, c.decision) << c.m << " " << c.n;
  }
}

TEST(SimplexOptimizerRule, WideColdStartsAndDeclaredHotStartsGoPrimal)
{
  TestEnv env = make_test_env();
  simplexoptstatt st{};
  st.psum = 1.0;
  st.pcount = 1;
  EXPECT_EQ(simplex_optimizerrule(0, 1, 200, &st), 1);
  EXPECT_EQ(simplex_optimizerrule(0, 100, 200, &st), 2);
  // A cold start whose bounds point is feasible and not optimal: primal.
  const simplexoptstatt feasible{0, 1, 0.0, 1.0, 0, 0};
  EXPECT_EQ(simplex_optimizerrule(0, 100, 200, &feasible), 1);
  // Declared primal (4) and dual (5) feasible starts.
  Columns a(env.get(), 1, {{{0, 1.0}}});
  const int32_t bk[] = {ZLM_BK_LO};
  const double bl[] = {0}, bu[] = {kInf}, cost[] = {1};
  const int32_t sk[] = {ZLM_SK_BAS};
  double xc[1], xx[1], l[1], u[1], lx[1], ux[1];
  const double y[] = {0};
  for (int32_t kind : {4, 5}) {
    const simplexoptstatt s =
        simplex_optimizerstats(1e-6, 1e-6, kind, 1, 1, nullptr, cost, a.a, bk, bl, bu, bk, bl, bu,
                               sk, sk, xc, xx, y, l, u, lx, ux);
    EXPECT_EQ(simplex_optimizerrule(kind, 1, 1, &s), kind == 4 ? 1 : 2) << kind;
  }
  // A cold start: x at its bound 0 makes the row x >= 0 feasible, and the
  // positive cost on a variable with a lower bound is no dual trouble.
  const simplexoptstatt cold =
      simplex_optimizerstats(1e-6, 1e-6, 0, 1, 1, nullptr, cost, a.a, bk, bl, bu, bk, bl, bu, sk,
                             sk, xc, xx, y, l, u, lx, ux);
  EXPECT_EQ(cold.pcount, 0);
  EXPECT_EQ(cold.dcount, 0);
}

TEST(SimplexOptimizerRule, HotStartWithAFullBasisIsJudgedAtItsBasicSolution)
{
  TestEnv env = make_test_env();
  // min -x1 - x2 with x1 + 2 x2 and 3 x1 + x2 bounded above by 4 and 6
  // (ranged from 0 in the second table), x >= 0.
  Columns a(env.get(), 2, {{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}});
  const double c[] = {-1, -1}, blx[] = {0, 0}, bux[] = {kInf, kInf};
  const int32_t bkx[] = {ZLM_BK_LO, ZLM_BK_LO};
  struct Case {
    int32_t bkc;
    std::vector<int32_t> skc, skx;
    std::vector<double> xc, xx;
    int32_t result, pcount, dcount, superbasic, optimizer;
    double psum, dsum;
  };
  constexpr int32_t B = ZLM_SK_BAS, U = ZLM_SK_UPR, L = ZLM_SK_LOW, S = ZLM_SK_SUPBAS;
  const Case cases[] = {
      // The optimal basis {x1, x2}: nothing to repair; both counts 0.
      {ZLM_BK_UP, {U, U}, {B, B}, {4, 6}, {0, 0}, 0, 0, 0, 0, 1, 0.0, 0.0},
      // {row 0, x1} with x2 superbasic at 0.5 (not free: it counts): y =
      // (0, -1/3) prices x2 at -2/3, the wrong sign at its lower bound
      // (the superbasic item is priced like the others).
      {ZLM_BK_UP, {B, U}, {B, S}, {0, 6}, {0, 0.5}, 0, 0, 1, 1, 1, 0.0, 2.0 / 3.0},
      // {row 0, x2} with row 1 at 6: x2 = 6 puts row 0 at 12, 8 above its
      // upper bound; the duals fit every bound: the dual simplex.
      {ZLM_BK_RA, {B, U}, {L, B}, {0, 6}, {0, 0}, 0, 1, 0, 0, 2, 8.0, 0.0},
      // Three basic items for two rows: no basis.
      {ZLM_BK_UP, {B, B}, {B, L}, {0, 0}, {0, 0}, 1, 0, 0, 0, 0, 0.0, 0.0},
  };
  for (const Case &t : cases) {
    const int32_t bkc[] = {t.bkc, t.bkc};
    const double blc[] = {t.bkc == ZLM_BK_RA ? 0.0 : -kInf, t.bkc == ZLM_BK_RA ? 0.0 : -kInf};
    const double buc[] = {4, 6};
    simplexoptstatt st{};
    const int32_t r = simplex_optimizerstats_basis(env.get(), 1e-6, 1e-6, 2, 2, nullptr, c, a.a,
                                                   bkc, blc, buc, bkx, blx, bux, t.skc.data(),
                                                   t.skx.data(), t.xc.data(), t.xx.data(), &st);
    EXPECT_EQ(r != 0, t.result != 0);
    EXPECT_EQ(st.pcount, t.pcount);
    EXPECT_NEAR(st.psum, t.psum, 1e-12);
    EXPECT_EQ(st.dcount, t.dcount);
    EXPECT_NEAR(st.dsum, t.dsum, 1e-12);
    EXPECT_EQ(st.superbasic, t.superbasic);
    EXPECT_EQ(st.basicdual, 0);
    if (r == 0) EXPECT_EQ(simplex_optimizerrule(1, 2, 2, &st), t.optimizer);
  }
}

}  // namespace
