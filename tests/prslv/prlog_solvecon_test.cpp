// A constraint solved with its singleton columns: the small problem's
// optimum is fixed into the problem and comes back with keys and duals in
// both postsolves; an infeasible small problem becomes the row certificate
// when the activity bounds confirm it; an unbounded one changes nothing.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduce_check.h"

namespace {

Lp one_row(int32_t bkc, double blc, double buc, double cc, std::vector<double> a,
           std::vector<std::tuple<int32_t, double, double, double>> vars)
{
  Lp lp;
  lp.bkc = {bkc};
  lp.blc = {blc};
  lp.buc = {buc};
  lp.cc = {cc};
  for (size_t j = 0; j < vars.size(); ++j) {
    auto [bk, bl, bu, c] = vars[j];
    lp.bkx.push_back(bk);
    lp.blx.push_back(bl);
    lp.bux.push_back(bu);
    lp.cx.push_back(c);
    lp.cols.push_back({{0, a[j]}});
  }
  return lp;
}

int32_t solvecon(PresolveFixture &f, int32_t i)
{
  std::vector<int32_t> cols = f.rowcols(i);
  std::vector<double> vals = f.rowvals(i);
  return prslv_solvecon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), i,
                        static_cast<int32_t>(cols.size()), cols.data(), vals.data());
}

TEST(SolveCon, SmallProblemsMapBackInBothDrivers)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    Lp lp;
  } cases[] = {
      {"lower row", one_row(BK_LO, 4, inf, 0, {1, 2}, {{BK_RA, 0, 10, 1}, {BK_RA, 0, 10, 1}})},
      {"equality with a fixed column",
       one_row(BK_FX, 3, 3, 0.5, {1, 1, 1},
               {{BK_RA, 0, 2, 1}, {BK_RA, 0, 2, 2}, {BK_RA, 0.5, 0.5, 7}})},
      {"negative entry",
       one_row(BK_UP, -inf, 1, 0, {-1, 1}, {{BK_LO, 0, inf, 1}, {BK_RA, 0, 4, -2}})},
      {"ranged row with a cost",
       one_row(BK_RA, -2, 5, -1.5, {2, -1}, {{BK_RA, -1, 3, 0.5}, {BK_UP, -inf, 2, 1}})},
      {"basic slack", one_row(BK_RA, 0, 10, 0, {1, 1}, {{BK_RA, 0, 1, -1}, {BK_RA, 0, 2, 1}})},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    // A column with equal bounds leaves its row first, as presolve fixes it.
    int32_t records = 1;
    for (int32_t j = 0; j < c.lp.n(); ++j) {
      if (c.lp.blx[j] != c.lp.bux[j]) continue;
      std::vector<int32_t> rows = f.colrows(j);
      std::vector<double> vals = f.colvals(j);
      ASSERT_EQ(prslv_removefixvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), j, 1,
                                   rows.data(), vals.data(), c.lp.blx[j], 0),
                0);
      ++records;
    }
    ASSERT_EQ(solvecon(f, 0), 0) << c.label;
    ASSERT_EQ(f.p()->stk_num, records) << c.label;
    EXPECT_EQ(f.lp().bkc[0], BK_FR);
    for (int32_t j = 0; j < c.lp.n(); ++j) EXPECT_EQ(f.lp().bkx[j], BK_FX) << c.label;
    expect_recovers(f, c.lp, true, c.label);
  }
}

TEST(SolveCon, AcceptanceValuesAndKeys)
{
  // x0 + 2 x1 >= 4, x in [0, 10]^2 at cost 1 each: z = (0, 4), x = (0, 2).
  Lp lp = one_row(BK_LO, 4, kInf, 0, {1, 2}, {{BK_RA, 0, 10, 1}, {BK_RA, 0, 10, 1}});
  for (bool basic : {false, true}) {
    PresolveFixture f(lp);
    ASSERT_EQ(solvecon(f, 0), 0);
    Solution s = *tinylp::solve(reduced_problem(f));
    if (!basic) s = tinylp::interior(s);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_EQ(s.xx, (std::vector<double>{0, 2}));
    EXPECT_EQ(s.skc[0], ZLM_SK_LOW);
    EXPECT_EQ(s.y[0], 0.5);
    EXPECT_EQ(s.skx[1], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
  }
}

TEST(SolveCon, InfeasibleAndUnboundedRows)
{
  // x0 + x1 >= 5 on [0, 2]^2: the row certificate.
  Lp infeasible = one_row(BK_LO, 5, kInf, 0, {1, 1}, {{BK_RA, 0, 2, 1}, {BK_RA, 0, 2, 1}});
  PresolveFixture f(infeasible);
  ASSERT_EQ(solvecon(f, 0), 0);
  EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(f.p()->stk_num, 0);
  CertCheck cert = primal_certificate(infeasible, f.kept());
  EXPECT_LE(cert.residual, 1e-12);
  EXPECT_GT(cert.value, 0.0);
  // min -x0 with x0 + x1 >= 0, x0 >= 0 unbounded above: nothing changes.
  Lp unbounded = one_row(BK_LO, 0, kInf, 0, {1, 1}, {{BK_LO, 0, kInf, -1}, {BK_RA, 0, 1, 0}});
  PresolveFixture g(unbounded);
  ASSERT_EQ(solvecon(g, 0), 0);
  EXPECT_EQ(g.stats().status, 0);
  EXPECT_EQ(g.p()->stk_num, 0);
  EXPECT_EQ(g.lp().bkc[0], BK_LO);
}

}  // namespace
