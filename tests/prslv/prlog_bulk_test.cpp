// The list reductions: final removal of free constraints and fixed
// variables, constraint singletons in bulk, and empty columns fixed at a
// bound. Each history must map the reduced optimum back to an optimum of the
// problem as handed in (reduce_check.h).
#include <gtest/gtest.h>

#include <functional>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduce_check.h"

namespace {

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

// The counts of the work record against a recomputation.
void expect_counts(PresolveFixture &f)
{
  std::vector<int32_t> conz, varnz;
  f.recount(conz, varnz);
  for (int32_t i = 0; i < f.p()->numcon; ++i)
    if (f.lp().bkc[i] != BK_FR) EXPECT_EQ(f.work().conz[i], conz[i]) << "row " << i;
  for (int32_t j = 0; j < f.p()->numvar; ++j)
    if (f.lp().bkx[j] != BK_FX) EXPECT_EQ(f.work().varnz[j], varnz[j]) << "column " << j;
}

TEST(RemoveFreeCons, CostsMoveOntoTheVariablesAndActivitiesComeBack)
{
  const double inf = kInf;
  // Row 1 is free from the start, with entries and a cost of 0.5.
  Lp lp = lp_of({{BK_LO, 2, inf, 0}, {BK_FR, -inf, inf, 0.5}, {BK_UP, -inf, 6, 0}},
                {{BK_RA, 0, 5, 1}, {BK_RA, 0, 5, -1}, {BK_RA, 0, 3, 0}},
                {{{0, 1}, {1, 2}}, {{0, 1}, {1, -1}, {2, 1}}, {{1, 1}, {2, 1}}});
  PresolveFixture f(lp);
  // The driver's counts still hold the free row's entries.
  f.work().conz[1] = 3;
  for (int32_t j = 0; j < 3; ++j) f.work().varnz[j] += 1;
  int32_t list[2] = {1, 0};
  ASSERT_EQ(prslv_removefreecons(&f.settings(), f.p(), &f.sol(), &f.stats(), f.acolt(),
                                 f.work().conz, f.work().varnz, 1, list, &f.work().marks),
            0);
  EXPECT_EQ(f.p()->stk_num, 1);
  EXPECT_DOUBLE_EQ(f.lp().cx[0], 2.0);
  EXPECT_DOUBLE_EQ(f.lp().cx[1], -1.5);
  EXPECT_DOUBLE_EQ(f.lp().cx[2], 0.5);
  EXPECT_EQ(f.lp().cc[1], 0.5);
  expect_recovers(f, lp, true, "free row");
  // An empty list records nothing.
  EXPECT_EQ(prslv_removefreecons(&f.settings(), f.p(), &f.sol(), &f.stats(), f.acolt(),
                                 f.work().conz, f.work().varnz, 0, list, &f.work().marks),
            0);
  EXPECT_EQ(f.p()->stk_num, 1);
}

TEST(RemoveFixVars, ConstantsMoveIntoTheBoundsAndBack)
{
  const double inf = kInf;
  // x0 = 2 with entry 3 in a LO row (lower 10); x1 ranged within tolx; x2
  // fixed with all its rows free; x3 and x4 carry the rest.
  Lp lp = lp_of({{BK_LO, 10, inf, 0.25}, {BK_RA, -1, 9, 0}, {BK_FR, -inf, inf, 0}},
                {{BK_FX, 2, 2, 1},
                 {BK_RA, 1, 1 + 5e-7, 2},
                 {BK_FX, -1, -1, 3},
                 {BK_RA, 0, 10, 1},
                 {BK_RA, 0, 10, -1}},
                {{{0, 3}, {1, 1}}, {{1, 2}}, {{2, 1}}, {{0, 1}, {1, 1}}, {{1, 1}}});
  PresolveFixture f(lp);
  // The driver's counts include the entries of the fixed variables and of
  // the free row, whose removal comes first.
  f.work().varnz[0] = 2;
  f.work().varnz[2] = 1;
  f.work().conz[0] += 1;
  f.work().conz[1] += 1;
  f.work().conz[2] = 1;
  int32_t freelist[1] = {2};
  ASSERT_EQ(prslv_removefreecons(&f.settings(), f.p(), &f.sol(), &f.stats(), f.acolt(),
                                 f.work().conz, f.work().varnz, 1, freelist, &f.work().marks),
            0);
  int32_t list[3] = {0, 1, 2};
  ASSERT_EQ(prslv_removefixvars(&f.settings(), f.p(), &f.sol(), &f.stats(), f.work().conz,
                                f.work().varnz, 3, list),
            0);
  EXPECT_DOUBLE_EQ(f.lp().blc[0], 4.0);
  EXPECT_DOUBLE_EQ(f.p()->cfix, 0.25 * 6.0);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  EXPECT_DOUBLE_EQ(f.lp().blx[1], 1 + 2.5e-7);
  expect_counts(f);
  f.build_work();  // activities are the driver's business at this stage
  expect_recovers(f, lp, true, "fixed variables", 2e-6);
  EXPECT_EQ(prslv_removefixvars(&f.settings(), f.p(), &f.sol(), &f.stats(), f.work().conz,
                                f.work().varnz, 0, list),
            0);
}

TEST(RemoveFixVars, FixedVariableGetsItsKeyFromItsReducedCost)
{
  // A ranged variable within tolx at a positive reduced cost comes back at
  // its lower bound, one at a negative reduced cost at its upper bound.
  for (double cost : {2.0, -2.0}) {
    Lp lp = lp_of({{BK_UP, -kInf, 8, 0}}, {{BK_RA, 1, 1 + 5e-7, cost}, {BK_RA, 0, 3, -1}},
                  {{{0, 1}}, {{0, 1}}});
    PresolveFixture f(lp);
    int32_t list[1] = {0};
    ASSERT_EQ(prslv_removefixvars(&f.settings(), f.p(), &f.sol(), &f.stats(), f.work().conz,
                                  f.work().varnz, 1, list),
              0);
    f.build_work();
    Solution s = tinylp::interior(*tinylp::solve(reduced_problem(f)));
    ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_EQ(s.skx[0], cost > 0 ? ZLM_SK_LOW : ZLM_SK_UPR);
    EXPECT_DOUBLE_EQ(cost > 0 ? s.slx[0] : s.sux[0], 2.0);
  }
}

int32_t singletons(PresolveFixture &f, std::vector<int32_t> cons, std::vector<int32_t> vars,
                   std::vector<double> vals)
{
  return prslv_singletoncons(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(),
                             static_cast<int32_t>(cons.size()), cons.data(), vars.data(),
                             vals.data());
}

TEST(SingletonCons, SingletonsBecomeBoundsAndMapBack)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    Lp lp;
    std::vector<int32_t> cons, vars;
    std::vector<double> vals;
    int32_t key0;  // x0's key afterwards
    double lo0, up0;
  } cases[] = {
      // 2 x0 <= 6 on [0, 10]: x0 in [0, 3].
      {"upper",
       lp_of({{BK_UP, -inf, 6, 0}, {BK_LO, 1, inf, 0}}, {{BK_RA, 0, 10, -1}, {BK_RA, 0, 5, 1}},
             {{{0, 2}, {1, 1}}, {{1, 1}}}),
       {0},
       {0},
       {2},
       BK_RA,
       0,
       3},
      // -x0 >= -5 with a row cost: an upper bound 5.
      {"negative entry",
       lp_of({{BK_LO, -5, inf, 0.5}, {BK_LO, 1, inf, 0}}, {{BK_RA, 0, 10, -1}, {BK_RA, 0, 5, 1}},
             {{{0, -1}, {1, 1}}, {{1, 1}}}),
       {0},
       {0},
       {-1},
       BK_RA,
       0,
       5},
      // A lower bound from a ranged row, the upper one stays x0's own.
      {"lower",
       lp_of({{BK_RA, 1, 40, -0.25}, {BK_UP, -inf, 8, 0}}, {{BK_RA, 0, 10, 1}, {BK_RA, -2, 5, -1}},
             {{{0, 2}, {1, 1}}, {{1, 1}}}),
       {0},
       {0},
       {2},
       BK_RA,
       0.5,
       10},
      // x0 = 4 on [0, 4 + 5e-7]: fixed in the record, out of row 1.
      {"fixing",
       lp_of({{BK_FX, 4, 4, 0.5}, {BK_UP, -inf, 7, 0}, {BK_LO, -5, inf, 0}},
             {{BK_RA, 0, 4 + 5e-7, 1}, {BK_RA, 0, 10, -1}},
             {{{0, 1}, {1, 1}, {2, 1}}, {{1, 1}, {2, -1}}}),
       {0},
       {0},
       {1},
       BK_FX,
       4,
       4},
      // Two singletons on two variables, one of them free.
      {"two variables",
       lp_of({{BK_UP, -inf, 6, 0}, {BK_LO, 1, inf, 2}, {BK_UP, -inf, 5, 0}},
             {{BK_RA, 0, 10, -1}, {BK_FR, -inf, inf, 1}}, {{{0, 2}, {2, 1}}, {{1, 1}, {2, 1}}}),
       {0, 1},
       {0, 1},
       {2, 1},
       BK_RA,
       0,
       3},
      // Two singletons on one variable: the second tightens further.
      {"one variable twice",
       lp_of({{BK_UP, -inf, 6, 0}, {BK_UP, -inf, 8, 0.5}, {BK_LO, 1, inf, 0}},
             {{BK_RA, 0, 10, -1}, {BK_RA, 0, 5, 1}}, {{{0, 1}, {1, 2}, {2, 1}}, {{2, 1}}}),
       {0, 1},
       {0, 0},
       {1, 2},
       BK_RA,
       0,
       4},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    ASSERT_EQ(singletons(f, c.cons, c.vars, c.vals), 0) << c.label;
    EXPECT_EQ(f.p()->stk_num, 1) << c.label;
    EXPECT_EQ(f.stats().con_singletons, static_cast<int32_t>(c.cons.size()));
    EXPECT_EQ(f.lp().bkx[0], c.key0) << c.label;
    if (prslv_haslower(c.key0)) EXPECT_DOUBLE_EQ(f.lp().blx[0], c.lo0) << c.label;
    if (prslv_hasupper(c.key0)) EXPECT_DOUBLE_EQ(f.lp().bux[0], c.up0) << c.label;
    for (int32_t l : c.cons) EXPECT_EQ(f.lp().bkc[l], BK_FR);
    expect_recovers(f, c.lp, true, c.label, 1e-6);
  }
}

TEST(SingletonCons, BindingSingletonTakesOverTheBound)
{
  // 2 x0 <= 6, x0 in [0, 10], min -x0 + x1 with x0 + x1 >= 1: x0 = 3 on the
  // singleton's bound; the row takes its upper side and x0 turns basic.
  Lp lp = lp_of({{BK_UP, -kInf, 6, 0}, {BK_LO, 1, kInf, 0}}, {{BK_RA, 0, 10, -1}, {BK_RA, 0, 5, 1}},
                {{{0, 2}, {1, 1}}, {{1, 1}}});
  for (bool basic : {false, true}) {
    PresolveFixture f(lp);
    ASSERT_EQ(singletons(f, {0}, {0}, {2}), 0);
    Solution s = *tinylp::solve(reduced_problem(f));
    if (!basic) s = tinylp::interior(s);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_DOUBLE_EQ(s.xc[0], 6.0);
    EXPECT_DOUBLE_EQ(s.y[0], -0.5);
    EXPECT_DOUBLE_EQ(s.suc[0], 0.5);
    EXPECT_EQ(s.skc[0], ZLM_SK_UPR);
    EXPECT_EQ(s.sux[0], 0.0);
  }
}

TEST(SingletonCons, EmptyListAndInfeasibleSingletonRecordNothing)
{
  Lp lp = lp_of({{BK_LO, 3, kInf, 0}}, {{BK_RA, 0, 2, 1}}, {{{0, 1}}});
  PresolveFixture f(lp);
  EXPECT_EQ(singletons(f, {}, {}, {}), 0);
  EXPECT_EQ(f.p()->stk_num, 0);
  // x0 >= 3 on [0, 2].
  EXPECT_EQ(singletons(f, {0}, {0}, {1}), 0);
  EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_LO);
}

// A singleton's bound that crosses one of its variable's by 9e-9, within
// tolx in the variable's units, beside an entry 1e4 misses the row by 9e-5
// in the row's own: the problem is infeasible, x0 is not fixed at its own
// bound (where the row stays missed). Crossings that miss the row within
// tolx fix the variable at its own bound, whatever they are in its units.
TEST(SingletonCons, CrossingIsMeasuredInTheRowsUnits)
{
  struct Case {
    double a;
    int32_t bk;
    double bl, bu, l0, u0;
    bool infeasible;
  } cases[] = {
      {1e4, BK_UP, -kInf, 1e4 - 9e-5, 1.0, 3.0, true},
      {-1e4, BK_LO, -1e4 + 9e-5, kInf, 1.0, 3.0, true},
      {1e4, BK_LO, 1e4 + 9e-5, kInf, 0.0, 1.0, true},
      {1.0, BK_UP, -kInf, 1.0 - 9e-9, 1.0, 3.0, false},
      // A crossing of 1e-5 beside an entry 1e-4 misses the row by 1e-9.
      {1e-4, BK_UP, -kInf, 1e-4 * (1.0 - 1e-5), 1.0, 3.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " bk " << c.bk);
    Lp lp = lp_of({{c.bk, c.bl, c.bu, 0}, {BK_LO, 1, kInf, 0}},
                  {{BK_RA, c.l0, c.u0, -1}, {BK_RA, 0, 10, 1}}, {{{0, c.a}, {1, 1}}, {{1, 1}}});
    PresolveFixture f(lp);
    ASSERT_EQ(singletons(f, {0}, {0}, {c.a}), 0);
    if (c.infeasible) {
      EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
      EXPECT_EQ(f.p()->stk_num, 0);
      continue;
    }
    ASSERT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.lp().bkx[0], BK_FX);
    // The fixed value meets the row and x0's bounds within tolx.
    const double x = f.lp().blx[0];
    EXPECT_LE(c.a * x - c.bu, 1e-8);
    EXPECT_GE(x, c.l0 - 1e-8);
  }
}

// 9.0949e-12 x0 = -1.0914e-11 (what a column fixed at its midpoint left of
// an equation) holds within tolx for every x0 in [-3, 2]: it binds nothing.
// Its bounds divided by the entry, x0 = -1.2, fixed x0 where the row
// -0.5 x0 + x1 >= 1.5 then asks x1 >= 0.9, though x0 = -3 meets the
// singleton to 1.6e-11 with x1 = 0 (once an infeasibility certificate when
// x1 was fixed at 0).
TEST(SingletonCons, TinyEntryHeldThroughoutBindsNothing)
{
  const double a = 9.0949470177292824e-12, b = -1.0913936421275139e-11;
  Lp lp = lp_of({{BK_FX, b, b, 0}, {BK_LO, 1.5, kInf, 0}}, {{BK_RA, -3, 2, 0}, {BK_RA, 0, 10, 1}},
                {{{0, a}, {1, -0.5}}, {{1, 1}}});
  for (bool basic : {false, true}) {
    PresolveFixture f(lp);
    ASSERT_EQ(singletons(f, {0}, {0}, {a}), 0);
    ASSERT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.lp().bkc[0], BK_FR);
    EXPECT_EQ(f.lp().bkx[0], BK_RA);
    EXPECT_EQ(f.lp().blx[0], -3.0);
    EXPECT_EQ(f.lp().bux[0], 2.0);
    Solution s = *tinylp::solve(reduced_problem(f));
    if (!basic) s = tinylp::interior(s);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_DOUBLE_EQ(s.xx[0], -3.0);
    EXPECT_NEAR(s.xx[1], 0.0, 1e-12);
    EXPECT_NEAR(s.xc[0], b, 1e-10);
    EXPECT_LE(kkt_violation(lp, s), 1e-10) << (basic ? "basic" : "interior");
  }
}

TEST(FixEmptyVar, CostMovesIntoTheConstantAndComesBackAsDual)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    int32_t bk;
    double lo, up, cost;
    int32_t atlower, atupper, key;
    double value;
  } cases[] = {
      {"at lower", BK_RA, 1, 5, 2, 1, 0, ZLM_SK_LOW, 1},
      {"at upper", BK_UP, -inf, 4, -3, 0, 1, ZLM_SK_UPR, 4},
      {"at zero", BK_FR, -inf, inf, 0, 0, 0, ZLM_SK_SUPBAS, 0},
  };
  for (const Case &c : cases) {
    Lp lp = lp_of({{BK_UP, -inf, 3, 0}}, {{BK_RA, 0, 5, -1}, {c.bk, c.lo, c.up, c.cost}},
                  {{{0, 1}}, {}});
    PresolveFixture f(lp);
    ASSERT_EQ(prslv_fixemptyvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 1, c.atlower,
                                c.atupper),
              0);
    EXPECT_EQ(f.lp().bkx[1], BK_FX);
    EXPECT_EQ(f.lp().blx[1], c.value);
    EXPECT_EQ(f.lp().cx[1], 0.0);
    EXPECT_DOUBLE_EQ(f.p()->cfix, c.cost * c.value);
    EXPECT_EQ(f.stats().empty_vars, 1);
    expect_recovers(f, lp, false, c.label);
    Solution s = tinylp::interior(*tinylp::solve(reduced_problem(f)));
    ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0);
    EXPECT_EQ(s.skx[1], c.key) << c.label;
  }
}

}  // namespace

// The whole problem as the object holds it, to compare before and after.
struct Snapshot {
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, cc, blx, bux, cx;
  double cfix;
  bool operator==(const Snapshot &o) const
  {
    return bkc == o.bkc && bkx == o.bkx && blc == o.blc && buc == o.buc && cc == o.cc &&
           blx == o.blx && bux == o.bux && cx == o.cx && cfix == o.cfix;
  }
};
Snapshot snapshot(PresolveFixture &f)
{
  const Lp &l = f.lp();
  return {l.bkc, l.bkx, l.blc, l.buc, l.cc, l.blx, l.bux, l.cx, f.p()->cfix};
}

TEST(ReductionLimit, ARefusedPushChangesNothing)
{
  const double inf = kInf;
  // x0 + 2 x1 = 4 (row 0, with a cost), x0 + x2 <= 10, the singleton
  // x0 <= 8, and x4 + x5 >= 1 over two singleton columns; x2 with equal
  // bounds, x3 without entries.
  Lp lp = lp_of({{BK_FX, 4, 4, 0.5}, {BK_UP, -inf, 10, 0}, {BK_UP, -inf, 8, 0}, {BK_LO, 1, inf, 0}},
                {{BK_RA, 0, 10, 1},
                 {BK_RA, 0, 1, 2},
                 {BK_RA, 1, 1, 1},
                 {BK_FR, -inf, inf, 3},
                 {BK_RA, 0, 2, 1},
                 {BK_RA, 0, 2, 2}},
                {{{0, 1}, {1, 1}, {2, 1}}, {{0, 2}}, {{1, 1}}, {}, {{3, 1}}, {{3, 1}}});
  using reduction = std::function<int32_t(PresolveFixture &)>;
  struct Case {
    const char *label;
    reduction run;
  } cases[] = {
      {"removefixvars",
       [](PresolveFixture &f) {
         int32_t list[1] = {2};
         return prslv_removefixvars(&f.settings(), f.p(), &f.sol(), &f.stats(), f.work().conz,
                                    f.work().varnz, 1, list);
       }},
      {"singletoncons", [](PresolveFixture &f) { return singletons(f, {2}, {0}, {1}); }},
      {"fixemptyvar",
       [](PresolveFixture &f) {
         return prslv_fixemptyvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 3, 0, 0);
       }},
      {"solvecon",
       [](PresolveFixture &f) {
         std::vector<int32_t> cols = f.rowcols(3);
         std::vector<double> vals = f.rowvals(3);
         return prslv_solvecon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 3, 2,
                               cols.data(), vals.data());
       }},
  };
  for (const Case &c : cases) {
    PresolveFixture f(lp);
    f.settings().max_num_reductions = 0;
    Snapshot before = snapshot(f);
    EXPECT_EQ(c.run(f), PRSLV_MAXREDUCTIONS) << c.label;
    EXPECT_TRUE(snapshot(f) == before) << c.label;
    EXPECT_EQ(f.p()->stk_num, 0) << c.label;
    f.expect_consistent();
  }
}
