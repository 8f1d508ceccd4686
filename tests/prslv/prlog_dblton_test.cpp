// Doubleton equality rows and doubleton blocks: each history is reduced,
// the reduced problem solved exhaustively, and postsolve must give back an
// optimum of the problem as handed in (reduce_check.h); plus the refusals,
// the infeasibility certificate and the workspace contracts.
#include <gtest/gtest.h>

#include "cpub/bitvec.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduce_check.h"

namespace {

// Rows, then columns: key, bounds and cost each; entries per column.
Lp lp_of(std::vector<std::tuple<int32_t, double, double, double>> rows,
         std::vector<std::tuple<int32_t, double, double, double>> vars,
         std::vector<std::vector<std::pair<int32_t, double>>> cols)
{
  Lp lp;
  for (auto [bk, bl, bu, c] : rows) {
    lp.bkc.push_back(bk);
    lp.blc.push_back(bl);
    lp.buc.push_back(bu);
    lp.cc.push_back(c);
  }
  for (auto [bk, bl, bu, c] : vars) {
    lp.bkx.push_back(bk);
    lp.blx.push_back(bl);
    lp.bux.push_back(bu);
    lp.cx.push_back(c);
  }
  lp.cols = std::move(cols);
  return lp;
}

prslv_gatherview view_of(PresolveFixture &f)
{
  prslv *p = f.p();
  return {p->sysenv, f.work().conz, f.work().varnz, p->bkc, p->bkx, p->a, f.acolt()};
}

int32_t subst(PresolveFixture &f, int32_t i, int32_t j1, int32_t j2, double a1, double a2,
              int32_t *refused)
{
  std::vector<int32_t> rows = f.colrows(j1);
  std::vector<double> vals = f.colvals(j1);
  return prslv_doubletonsubst(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), i, j1, j2, a1,
                              a2, static_cast<int32_t>(rows.size()), rows.data(), vals.data(),
                              refused);
}

struct SubstCase {
  const char *label;
  Lp lp;
  double a1, a2;  // entries of x0 and x1 in row 0, which x0 keeps
  int32_t key;    // x0's key afterwards
  double lo, up;
};

TEST(DoubletonSubst, ReducedOptimumMapsBackInBothDrivers)
{
  const double inf = kInf;
  SubstCase cases[] = {
      // x0 + 2 x1 = 4, x0 + x2 <= 10; min x0 + x2: x0 in [2, 4] from x1 in [0, 1].
      {"same signs",
       lp_of({{BK_FX, 4, 4, 0}, {BK_UP, -inf, 10, 0}},
             {{BK_RA, 0, 10, 1}, {BK_RA, 0, 1, 0}, {BK_LO, 0, inf, 1}},
             {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}}),
       1, 2, BK_RA, 2, 4},
      // x0 - 2 x1 = 1 with a row cost and a cost on x1: x0 in [1, 7].
      {"opposite signs with costs",
       lp_of({{BK_FX, 1, 1, 0.5}, {BK_UP, -inf, 6, 0}, {BK_LO, -2, inf, 0}},
             {{BK_RA, -5, 20, -1}, {BK_RA, 0, 3, 1.5}, {BK_RA, 0, 4, 1}},
             {{{0, 1}, {1, 1}, {2, 1}}, {{0, -2}}, {{1, 1}, {2, -1}}}),
       1, -2, BK_RA, 1, 7},
      // x0's own lower bound 2 ties the implied one and stays its source.
      {"tie keeps the own bound",
       lp_of({{BK_FX, 4, 4, 0}, {BK_LO, 3, inf, 0}},
             {{BK_RA, 2, 10, -1}, {BK_RA, 0, 1, 0}, {BK_RA, 0, 5, 2}},
             {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}}),
       1, 2, BK_RA, 2, 4},
      // x1 >= 0 only: x0 gets an upper bound, keeps no lower one.
      {"one side",
       lp_of({{BK_FX, 4, 4, 0}, {BK_LO, -3, inf, 0}},
             {{BK_FR, -inf, inf, -1}, {BK_LO, 0, inf, 0.25}, {BK_RA, -1, 5, 1}},
             {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}}),
       1, 2, BK_UP, -inf, 4},
  };
  for (const SubstCase &c : cases) {
    PresolveFixture f(c.lp);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    int32_t refused = -1;
    ASSERT_EQ(subst(f, 0, 0, 1, c.a1, c.a2, &refused), 0) << c.label;
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(f.lp().bkx[0], c.key) << c.label;
    if (prslv_haslower(c.key)) EXPECT_DOUBLE_EQ(f.lp().blx[0], c.lo) << c.label;
    if (prslv_hasupper(c.key)) EXPECT_DOUBLE_EQ(f.lp().bux[0], c.up) << c.label;
    EXPECT_EQ(f.lp().bkc[0], BK_FR);
    EXPECT_EQ(f.lp().bkx[1], BK_FX);
    EXPECT_EQ(f.stats().doubleton_substs, 1);
    expect_recovers(f, c.lp, true, c.label);
  }
}

TEST(DoubletonSubst, AcceptanceValuesAndKeys)
{
  const double inf = kInf;
  Lp lp = lp_of({{BK_FX, 4, 4, 0}, {BK_UP, -inf, 10, 0}},
                {{BK_RA, 0, 10, 1}, {BK_RA, 0, 1, 0}, {BK_LO, 0, inf, 1}},
                {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}});
  for (bool basic : {false, true}) {
    PresolveFixture f(lp);
    int32_t refused = -1;
    ASSERT_EQ(subst(f, 0, 0, 1, 1, 2, &refused), 0);
    Solution s = *tinylp::solve(reduced_problem(f));
    if (!basic) s = tinylp::interior(s);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_DOUBLE_EQ(s.xx[0], 2.0);
    EXPECT_DOUBLE_EQ(s.xx[1], 1.0);
    EXPECT_DOUBLE_EQ(s.y[0], 1.0);
    EXPECT_DOUBLE_EQ(s.y[1], 0.0);
    EXPECT_EQ(s.skc[0], ZLM_SK_FIX);
    EXPECT_EQ(s.skx[1], ZLM_SK_UPR);
    EXPECT_DOUBLE_EQ(s.sux[1], 2.0);
    EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
  }
}

TEST(DoubletonSubst, KeptSolutionFollowsTheReduction)
{
  // The kept optimum of the problem handed in, updated by the reduction,
  // must be an optimum of the reduced problem.
  const double inf = kInf;
  Lp lp = lp_of({{BK_FX, 4, 4, 0}, {BK_UP, -inf, 10, 0}},
                {{BK_RA, 0, 10, 1}, {BK_RA, 0, 1, 0}, {BK_LO, 0, inf, 1}},
                {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}});
  PresolveFixture f(lp);
  f.settings().update_primal = f.settings().update_dual = 1;
  // Copied element-wise: the solution record points into the kept arrays.
  Solution s = *tinylp::solve(lp);
  Solution &kept = f.kept();
  for (auto [to, from] : {std::pair{&kept.xc, &s.xc},
                          {&kept.xx, &s.xx},
                          {&kept.y, &s.y},
                          {&kept.slc, &s.slc},
                          {&kept.suc, &s.suc},
                          {&kept.slx, &s.slx},
                          {&kept.sux, &s.sux}})
    std::copy(from->begin(), from->end(), to->begin());
  std::copy(s.skc.begin(), s.skc.end(), kept.skc.begin());
  std::copy(s.skx.begin(), s.skx.end(), kept.skx.begin());
  ASSERT_LE(kkt_violation(lp, kept), 1e-12);
  int32_t refused = -1;
  ASSERT_EQ(subst(f, 0, 0, 1, 1, 2, &refused), 0);
  EXPECT_LE(kkt_violation(reduced_problem(f), kept), 1e-12);
  EXPECT_EQ(kept.skx[0], ZLM_SK_LOW);
  EXPECT_EQ(kept.skx[1], ZLM_SK_FIX);
}

TEST(DoubletonSubst, RefusedByTheRatioTest)
{
  Lp lp = lp_of({{BK_FX, 1, 1, 0}}, {{BK_RA, 0, 10, 1}, {BK_RA, 0, 1, 0}}, {{{0, 1}}, {{0, 1e-7}}});
  PresolveFixture f(lp);
  int32_t refused = -1;
  ASSERT_EQ(subst(f, 0, 0, 1, 1.0, 1e-7, &refused), 0);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FX);
  EXPECT_EQ(f.lp().bkx[1], BK_RA);
}

TEST(DoubletonSubst, NarrowResultIsFixedRightAfter)
{
  // x1 in [1, 1 + 2e-7] leaves x0 in [2 - 4e-7, 2]: fixed by a FIXVAR record.
  Lp lp = lp_of({{BK_FX, 4, 4, 0}, {BK_UP, -kInf, 10, 0}},
                {{BK_RA, 0, 10, 1}, {BK_RA, 1, 1 + 2e-7, 0}, {BK_LO, 0, kInf, 1}},
                {{{0, 1}, {1, 1}}, {{0, 2}}, {{1, 1}}});
  PresolveFixture f(lp);
  int32_t refused = -1;
  ASSERT_EQ(subst(f, 0, 0, 1, 1, 2, &refused), 0);
  EXPECT_EQ(f.p()->stk_num, 2);
  EXPECT_EQ(f.lp().bkx[0], BK_FX);
  expect_recovers(f, lp, true, "narrow", 1e-6);
}

TEST(DoubletonSubst, CrossingIsMeasuredInTheUnitsOfTheBoundItCameFrom)
{
  // 500 x0 + x1 = 0 with x1 <= -500 - 1e-4 gives x0 >= 1 + 2e-7 beside its
  // own x0 <= 1: a crossing of 2e-7 in x0's units, within the perturbation
  // tolerance, but x1's bound is missed by 1e-4. The problem is infeasible.
  Lp lp = lp_of({{BK_FX, 0, 0, 0}}, {{BK_RA, 0, 1, 1}, {BK_RA, -1000, -500 - 1e-4, 0}},
                {{{0, 500}}, {{0, 1}}});
  PresolveFixture f(lp);
  int32_t refused = -1;
  ASSERT_EQ(subst(f, 0, 0, 1, 500, 1, &refused), 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(f.stats().primal_perturbations, 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  Solution cert = f.kept();
  ASSERT_EQ(run_postsolve(f, cert, false, ZLM_SOL_STA_PRIM_INFEAS_CER), 0);
  CertCheck c = primal_certificate(lp, cert);
  EXPECT_LE(c.residual, 1e-12);
  EXPECT_GT(c.value, 0.0);
}

TEST(DoubletonSubst, ReductionLimitChangesNothing)
{
  Lp lp = lp_of({{BK_FX, 4, 4, 0}}, {{BK_RA, 0, 10, 1}, {BK_RA, 0, 1, 0}}, {{{0, 1}}, {{0, 2}}});
  PresolveFixture f(lp);
  f.settings().max_num_reductions = 0;
  int32_t refused = -1;
  EXPECT_EQ(subst(f, 0, 0, 1, 1, 2, &refused), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().bkc[0], BK_FX);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().blx[0], 0.0);
  EXPECT_EQ(f.p()->cfix, 0.0);
}

int32_t shared(PresolveFixture &f, int32_t j, std::vector<int32_t> rows,
               std::vector<int32_t> others, std::vector<double> alpha, std::vector<double> beta)
{
  prslv_gatherview view = view_of(f);
  return prslv_doubletonshared(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), j,
                               static_cast<int32_t>(rows.size()), rows.data(), others.data(),
                               alpha.data(), beta.data(), &view, prslv_gather_col);
}

TEST(DoubletonShared, BoundsMoveOntoTheSharedVariable)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    Lp lp;
    int32_t pa, pb;
  } cases[] = {
      // x0 + x2 = 5 (x0 in [1, 4]) and x1 - x2 = 0 (x1 in [0, 3]) give
      // x2 in [1, 3]; min -x2 + 0.5 x0 + 0.2 x1 with a third row on x2.
      {"both sides",
       lp_of({{BK_FX, 5, 5, 0}, {BK_FX, 0, 0, 0.1}, {BK_UP, -inf, 8, 0}},
             {{BK_RA, 1, 4, 0.5}, {BK_RA, 0, 3, 0.2}, {BK_RA, 0, 10, -1}, {BK_LO, 0, inf, 1}},
             {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, -1}, {2, 1}}, {{2, 1}}}),
       0, 1},
      // The same rows, minimizing x2: its lower bound comes from row 0.
      {"lower side bites",
       lp_of({{BK_FX, 5, 5, 0}, {BK_FX, 0, 0, 0}},
             {{BK_RA, 1, 4, 0}, {BK_RA, -2, 3, 0}, {BK_RA, 0, 10, 1}},
             {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, -1}}}),
       0, 1},
      // x2's own bounds [2, 2.5] are tighter: only the others become free.
      {"own bounds win",
       lp_of({{BK_FX, 5, 5, 0}, {BK_FX, 0, 0, 0}},
             {{BK_RA, 1, 4, 0}, {BK_RA, 0, 3, 0}, {BK_RA, 2, 2.5, -1}},
             {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, -1}}}),
       2, 2},
      // Two rows imply the same lower bound 1: the earlier one is the source.
      {"tie of rows",
       lp_of({{BK_FX, 5, 5, 0}, {BK_FX, 4, 4, 0}},
             {{BK_RA, 1, 4, 0}, {BK_RA, 1, 3, 0}, {BK_RA, 0, 10, 1}},
             {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, 1}}}),
       0, 1},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    std::vector<double> beta = {c.lp.cols[2][0].second, c.lp.cols[2][1].second};
    ASSERT_EQ(shared(f, 2, {0, 1}, {0, 1}, {1, 1}, beta), 0) << c.label;
    ASSERT_EQ(f.p()->stk_num, 1) << c.label;
    int32_t type = 0;
    const int32_t *ints = nullptr;
    const double *dbls = nullptr;
    prslvstk_pop_begin(f.p());
    ASSERT_EQ(prslvstk_pop(f.p(), &type, &ints, &dbls), 1);
    EXPECT_EQ(type, DOUBLETONSHARED);
    EXPECT_EQ(ints[1], c.pa) << c.label;
    EXPECT_EQ(ints[2], c.pb) << c.label;
    EXPECT_EQ(f.lp().bkx[0], BK_FR);
    EXPECT_EQ(f.lp().bkx[1], BK_FR);
    expect_recovers(f, c.lp, false, c.label);
  }
}

TEST(DoubletonShared, CrossingBoundsGiveACertificate)
{
  // x0 + x2 = 5 with x0 <= 3 gives x2 >= 2; x1 - x2 = 0 with x1 <= 1 gives
  // x2 <= 1; and once with x2's own upper bound 1.5 closing the proof.
  const double inf = kInf;
  struct Case {
    const char *label;
    Lp lp;
    std::vector<int32_t> rows, others;
  } cases[] = {
      {"both from rows",
       lp_of({{BK_FX, 5, 5, 0}, {BK_FX, 0, 0, 0}},
             {{BK_RA, 0, 3, 0}, {BK_RA, -1, 1, 0}, {BK_FR, -inf, inf, 0}},
             {{{0, 1}}, {{1, 1}}, {{0, 1}, {1, -1}}}),
       {0, 1},
       {0, 1}},
      {"lower from a row",
       lp_of({{BK_FX, 5, 5, 0}}, {{BK_RA, 0, 3, 0}, {BK_RA, 0, 1.5, 0}}, {{{0, 1}}, {{0, 1}}}),
       {0},
       {0}},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    int32_t j = c.lp.n() - 1;
    std::vector<double> alpha, beta;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      alpha.push_back(1.0);
      beta.push_back(c.lp.cols[j][k].second);
    }
    ASSERT_EQ(shared(f, j, c.rows, c.others, alpha, beta), 0) << c.label;
    EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS) << c.label;
    EXPECT_EQ(f.p()->stk_num, 0);
    EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    CertCheck cert = primal_certificate(c.lp, f.kept());
    EXPECT_LE(cert.residual, 1e-12) << c.label;
    EXPECT_GT(cert.value, 1e-9) << c.label;
  }
}

// The root column handed back by a block reduction, as (row, value) pairs.
std::vector<std::pair<int32_t, double>> root_entries(const prslv_rootcol &root)
{
  std::vector<std::pair<int32_t, double>> e;
  for (int32_t k = 0; k < root.n; ++k) e.emplace_back(root.rows[k], root.vals[root.rows[k]]);
  return e;
}

struct RootSpace {
  std::vector<int32_t> rows, bits;
  std::vector<double> vals;
  prslv_rootcol col{};
  explicit RootSpace(int32_t m) : rows(m), bits(m / 32 + 1, 0), vals(m, 0.0)
  {
    col = {0, rows.data(), vals.data(), bits.data()};
  }
};

TEST(DoubletonBlock, BlocksMapBackInBothDrivers)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    Lp lp;
    int32_t root;
    std::vector<int32_t> rows, ls;
    std::vector<int32_t> dropped;  // rows expected in the out list
  } cases[] = {
      // 2 xr + xL = 4 with xL in [0, 2]: xr in [1, 2]; xL also in row 1,
      // where its entry moves onto the root.
      {"one row",
       lp_of({{BK_FX, 4, 4, 0.5}, {BK_UP, -inf, 6, 0}, {BK_LO, -3, inf, 0}},
             {{BK_RA, 0, 10, 1}, {BK_RA, 0, 2, -1}, {BK_RA, 0, 5, -0.5}},
             {{{0, 2}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {2, -1}}}),
       0,
       {0},
       {1},
       {}},
      // Two rows with opposite signs; the second L has no other entry.
      {"two rows",
       lp_of({{BK_FX, 3, 3, 0}, {BK_FX, 1, 1, 0}, {BK_UP, -inf, 7, 0}},
             {{BK_LO, 0, inf, -1}, {BK_RA, 0, 2, 1}, {BK_RA, -4, 1, 0.5}, {BK_RA, 0, 3, 1}},
             {{{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {2, 2}}, {{1, -1}}, {{2, 1}}}),
       0,
       {0, 1},
       {1, 2},
       {}},
      // xL's entry in row 1 cancels the root's there: row 1 loses the root.
      {"cancellation",
       lp_of({{BK_FX, 4, 4, 0}, {BK_UP, -inf, 6, 0}},
             {{BK_RA, 0, 10, -1}, {BK_RA, 0, 2, 1}, {BK_RA, 0, 5, -1}},
             {{{0, 2}, {1, 2}}, {{0, 1}, {1, 1}}, {{1, 1}}}),
       0,
       {0},
       {1},
       {1}},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    RootSpace root(c.lp.m());
    std::vector<int32_t> out(c.lp.m());
    int32_t nout = 0;
    prslv_gatherview view = view_of(f);
    ASSERT_EQ(prslv_doubletonblock(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), c.root,
                                   static_cast<int32_t>(c.rows.size()), c.rows.data(), c.ls.data(),
                                   nullptr, &view, prslv_gather_col, &root.col, &nout, out.data()),
              0)
        << c.label;
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + nout), c.dropped) << c.label;
    EXPECT_EQ(f.stats().doubleton_blocks, 1);
    EXPECT_EQ(f.stats().doubleton_cons_removed, static_cast<int32_t>(c.rows.size()));
    EXPECT_EQ(f.work().varnz[c.root], root.col.n);
    for (int32_t k = 0; k < c.lp.m(); ++k)
      EXPECT_EQ(bitvec_get(root.bits.data(), k),
                std::find(root.rows.begin(), root.rows.begin() + root.col.n, k) !=
                    root.rows.begin() + root.col.n);
    put_column(f, c.root, root_entries(root.col));
    expect_recovers(f, c.lp, true, c.label);
  }
}

TEST(DoubletonBlock, OneRowBoundsAndCosts)
{
  // 2 xr + xL = 4, xL in [0, 2], xr in [0, 10]: xr in [1, 2] from xL; cfix
  // gains cx[L] 4 + 4 cc, cx[r] loses 2 cx[L].
  Lp lp = lp_of({{BK_FX, 4, 4, 0.5}}, {{BK_RA, 0, 10, 1}, {BK_RA, 0, 2, -1}}, {{{0, 2}}, {{0, 1}}});
  PresolveFixture f(lp);
  RootSpace root(1);
  prslv_gatherview view = view_of(f);
  int32_t rows[1] = {0}, ls[1] = {1};
  ASSERT_EQ(prslv_doubletonblock(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1, rows,
                                 ls, nullptr, &view, prslv_gather_col, &root.col, nullptr, nullptr),
            0);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_DOUBLE_EQ(f.lp().blx[0], 1.0);
  EXPECT_DOUBLE_EQ(f.lp().bux[0], 2.0);
  EXPECT_DOUBLE_EQ(f.p()->cfix, -4.0 + 2.0);
  EXPECT_DOUBLE_EQ(f.lp().cx[0], 1.0 + 2.0);
  EXPECT_EQ(root.col.n, 0);
  EXPECT_EQ(f.work().varnz[0], 0);
  put_column(f, 0, {});
  expect_recovers(f, lp, true, "one row");
}

TEST(DoubletonBlock, SimplifiedBlockKeepsTheRowsAndMapsBack)
{
  const double inf = kInf;
  // Rows 0 and 1 tie L0 = x1 and L1 = x2 to the root x0; their entries in
  // rows 2 and 3 move onto the root.
  Lp lp = lp_of(
      {{BK_FX, 3, 3, 0.2}, {BK_FX, 1, 1, 0}, {BK_UP, -inf, 7, 0.1}, {BK_LO, -2, inf, 0}},
      {{BK_RA, 0, 4, -1}, {BK_RA, 0, 2, 1}, {BK_RA, -4, 1, 0.5}, {BK_RA, 0, 3, 1}},
      {{{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {2, 1}, {3, 2}}, {{1, -1}, {3, 1}}, {{2, 1}, {3, -1}}});
  PresolveFixture f(lp);
  RootSpace root(lp.m());
  std::vector<int32_t> touched(lp.m()), touchbits(1, 0);
  int32_t ntouched = 0;
  double kept[2] = {0, 0};
  int32_t rows[2] = {0, 1}, ls[2] = {1, 2};
  prslv_gatherview view = view_of(f);
  ASSERT_EQ(prslv_simplifydoubletonblock(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0,
                                         2, rows, ls, &view, prslv_gather_col, kept, &root.col,
                                         &ntouched, touched.data(), touchbits.data()),
            0);
  EXPECT_EQ(kept[0], 1.0);
  EXPECT_EQ(kept[1], -1.0);
  EXPECT_EQ(ntouched, 4);
  EXPECT_EQ(touchbits[0], 0);
  EXPECT_EQ(f.work().varnz[1], 1);
  EXPECT_EQ(f.work().varnz[2], 1);
  EXPECT_EQ(f.stats().simpl_blocks, 1);
  EXPECT_EQ(f.stats().simpl_block_cons, 2);
  put_column(f, 0, root_entries(root.col));
  put_column(f, 1, {{0, 1.0}});
  put_column(f, 2, {{1, -1.0}});
  expect_recovers(f, lp, false, "simplified");
}

}  // namespace
