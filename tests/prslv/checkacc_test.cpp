// The affine conic constraint stage: certificates from the box and
// objective points, singleton and all-fixed ACCs, tail members that only the
// cone holds, merges of parallel tail members, and the tests by cone type.
// Reductions that leave no active ACC are postsolved and checked against the
// conic optimality conditions of the problem as handed in (acc_check.h).
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "acc_check.h"
#include "prslv/prslv_acc.h"
#include "prslv/reduce.h"
#include "prslv/prslvstk.h"

namespace {

const double inf = kInf;

// Record types on the stack, first pushed first.
std::vector<int32_t> stack_types(prslv *p)
{
  std::vector<int32_t> types;
  for (int64_t k = 0; k < p->stk_num; ++k) types.push_back(std::abs(p->stk_types[k]));
  return types;
}

int32_t check_acc(PresolveFixture &f)
{
  return prslv_check_acc(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(),
                         nullptr);
}

TEST(CheckAcc, NoListDoesNothing)
{
  Lp lp = acc_columns({{BK_LO, 0, inf, 1}});
  PresolveFixture f(lp);
  EXPECT_EQ(check_acc(f), 0);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.stats().stage_count[19], 1);
}

struct Solved {
  const char *label;
  Lp lp;
  Cone cone;
};

TEST(CheckAcc, ReducedAwayAndRecovered)
{
  Solved cases[] = {
      // Singleton: x0 = 5 with the dual (1, -0.6, -0.8).
      {"quad singleton", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      // Every member fixed, inside the cone.
      {"all fixed", acc_columns({{BK_FX, 5, 5, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      // Free tail members that only the cone holds, without cost: fixed at
      // zero, then the root is a singleton.
      {"free tail", acc_columns({{BK_RA, 1, 10, 1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      // A tail member with a positive lower bound and no cost.
      {"tail at its lower bound", acc_columns({{BK_RA, 0, 10, 1}, {BK_LO, 2, inf, 0}, {BK_FX, 0, 0, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      {"rotated singleton", acc_columns({{BK_FX, 2, 2, 0}, {BK_RA, 0, 10, 1}, {BK_FX, 2, 2, 0}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2})},
      {"exponential singleton", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 1, 1, 0}, {BK_FX, 1, 1, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2})},
      {"power tail", acc_columns({{BK_FX, 4, 4, 0}, {BK_FX, 1, 1, 0}, {BK_RA, -10, 10, -1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5})},
      {"geometric mean tail",
       acc_columns({{BK_FX, 4, 4, 0}, {BK_FX, 1, 1, 0}, {BK_RA, -10, 10, -1}}),
       Cone(AFCOCO_TYPE_PGM, {0, 1, 2})},
      {"zero tail", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 0, 0, 0}, {BK_FX, 0, 0, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      // Fixed members with costs keep their reduced costs through the undo.
      {"zero tail with costs", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 0, 0, 3}, {BK_FX, 0, 0, -2}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})},
      {"dual power root with cost",
       acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 2, 2, -1}, {BK_FX, 1, 1, 0}}),
       Cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5})},
      {"power root with cost", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 2, 2, -1}, {BK_FX, 1, 1, 0}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5})},
  };
  for (Solved &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(check_acc(f), 0) << c.label;
    EXPECT_EQ(f.stats().status, 0) << c.label;
    ConicResult r;
    expect_conic_recovers(f, c.lp, {c.cone}, c.label, &r);
    if (std::string(c.label) == "quad singleton") {
      EXPECT_NEAR(r.s.xx[0], 5.0, 1e-9);
      std::vector<double> d = r.a.block(0, 3);
      EXPECT_NEAR(d[0], 1.0, 1e-7);
      EXPECT_NEAR(d[1], -0.6, 1e-7);
      EXPECT_NEAR(d[2], -0.8, 1e-7);
    }
  }
}

struct Decided {
  const char *label;
  Lp lp;
  Cone cone;
  int32_t status;
};

TEST(CheckAcc, BoundsAndCostsDecideTheProblem)
{
  Decided cases[] = {
      {"negative root", acc_columns({{BK_UP, -inf, -1, 1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), 4},
      {"tail beyond the root", acc_columns({{BK_UP, -inf, 1, 1}, {BK_LO, 2, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), 4},
      {"exponential x1 negative",
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_UP, -inf, -1, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), 4},
      {"free root paid to grow", acc_columns({{BK_FR, -inf, inf, -1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), 5},
      {"rotated negative root",
       acc_columns({{BK_UP, -inf, -1, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}), 4},
      {"power negative root",
       acc_columns({{BK_LO, 0, inf, 0}, {BK_UP, -inf, -2, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}), 4},
      {"dual exponential x0 negative",
       acc_columns({{BK_UP, -inf, -1, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_DEXP, {0, 1, 2}), 4},
      {"exponential x2 paid to fall",
       acc_columns({{BK_FR, -inf, inf, 1}, {BK_LO, 0, inf, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), 5},
  };
  for (Decided &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(check_acc(f), 0) << c.label;
    EXPECT_EQ(f.stats().status, c.status) << c.label;
    if (c.status == 4) {
      EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_PRIM_INFEAS) << c.label;
    } else {
      EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_DUAL_INFEAS) << c.label;
    }
  }
}

TEST(CheckAcc, ParallelTailMembersInOneRowMerge)
{
  // Root x0 >= 0 with cost 1; tail x1, x2 free, only in row 0:
  // 3 x1 + 4 x2 + x3 = 1 with x3 in [0, 1].
  Lp lp;
  lp.bkc = {BK_FX};
  lp.blc = {1.0};
  lp.buc = {1.0};
  lp.cc = {0.0};
  lp.bkx = {BK_LO, BK_FR, BK_FR, BK_RA};
  lp.blx = {0.0, -kInf, -kInf, 0.0};
  lp.bux = {kInf, kInf, kInf, 1.0};
  lp.cx = {1.0, 0.0, 0.0, 0.0};
  lp.cols = {{}, {{0, 3.0}}, {{0, 4.0}}, {{0, 1.0}}};
  PresolveFixture f(lp);
  AccList list(f, {Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})});
  ASSERT_EQ(check_acc(f), 0);
  std::vector<int32_t> types = stack_types(f.p());
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0], ACCDUPVAR);
  // x2 keeps the row with coefficient 5 = 4 * 1.25; x1 left it.
  EXPECT_EQ(f.colrows(2), (std::vector<int32_t>{0}));
  EXPECT_DOUBLE_EQ(f.colvals(2)[0], 5.0);
  EXPECT_TRUE(f.colrows(1).empty());
  EXPECT_EQ(f.rowcols(0).size(), 2u);
  f.expect_consistent();
}

TEST(CheckAcc, RootBoundsAndForcing)
{
  {
    // A ranged root [-1, 5]: the lower bound is dropped (the cone keeps the
    // root nonnegative).
    Lp lp = acc_columns({{BK_RA, -1, 5, 1}, {BK_RA, -1, 1, 1}, {BK_RA, -1, 1, 1}});
    PresolveFixture f(lp);
    AccList list(f, {Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})});
    ASSERT_EQ(check_acc(f), 0);
    std::vector<int32_t> types = stack_types(f.p());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], RELAXCOLLOWER);
  }
  {
    // Root bounded by 6, tail in [-10, 10]: the tail bounds are implied.
    Lp lp = acc_columns({{BK_UP, -inf, 6, -1}, {BK_RA, -10, 10, 1}, {BK_RA, -10, 10, 0.5}});
    lp.cols[1] = {{0, 1.0}};
    lp.cols[2] = {{0, 1.0}};
    lp.bkc = {BK_UP};
    lp.buc = {100.0};
    PresolveFixture f(lp);
    AccList list(f, {Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})});
    ASSERT_EQ(check_acc(f), 0);
    EXPECT_EQ(f.lp().bkx[1], BK_FR);
    EXPECT_EQ(f.lp().bkx[2], BK_FR);
  }
  {
    // Root bounded by 5, tail fixed at 3 and 4: forced to (5, 3, 4).
    Lp lp = acc_columns({{BK_UP, -inf, 5, -1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}, {BK_LO, 0, inf, 1}});
    lp.cols[0] = {{0, 1.0}};
    lp.cols[3] = {{0, 1.0}};
    lp.bkc = {BK_LO};
    lp.blc = {1.0};
    PresolveFixture f(lp);
    AccList list(f, {Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})});
    ASSERT_EQ(check_acc(f), 0);
    std::vector<int32_t> types = stack_types(f.p());
    EXPECT_NE(std::find(types.begin(), types.end(), ACCPRIMALFORCING), types.end());
    EXPECT_EQ(f.lp().bkx[0], BK_FX);
    EXPECT_EQ(f.lp().blx[0], 5.0);
  }
}

TEST(CheckAcc, DualTestsByType)
{
  {
    // A power cone whose roots are free of rows, bounded below by 0 and
    // cost free: the ACC is redundant.
    Lp lp = acc_columns({{BK_LO, 0, inf, 0}, {BK_LO, 0, inf, 0}, {BK_RA, -1, 1, 1}});
    lp.cols[2] = {{0, 1.0}};
    lp.bkc = {BK_UP};
    lp.buc = {5.0};
    PresolveFixture f(lp);
    AccList list(f, {Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5})});
    ASSERT_EQ(check_acc(f), 0);
    EXPECT_FALSE(afcoco_isactive(f.p()->acc, 0));
  }
  {
    // A rotated cone with two unbounded cost-free roots only in the cone:
    // the dual zero-root reduction for root 0.
    Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}, {BK_RA, -1, 1, 1}});
    lp.cols[2] = {{0, 1.0}};
    lp.bkc = {BK_UP};
    lp.buc = {5.0};
    PresolveFixture f(lp);
    AccList list(f, {Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2})});
    ASSERT_EQ(check_acc(f), 0);
    std::vector<int32_t> types = stack_types(f.p());
    EXPECT_TRUE(std::find(types.begin(), types.end(), ACCRQUADDUALZEROROOT) != types.end() ||
                std::find(types.begin(), types.end(), ACCDUALFORCING) != types.end());
  }
}

// The dual tests by cone type, called on one ACC: what each finding records
// (stack) or decides (status and the ray of the certificate).
TEST(CheckAcc, DualTestsFindingsByCase)
{
  struct Case {
    const char *label;
    Lp lp;
    Cone cone;
    std::vector<int32_t> types;  // records pushed, in order
    int32_t status;
    std::vector<double> ray;  // xx of the certificate when status is 5
  };
  Lp root_row = acc_columns({{BK_LO, 0, inf, 2}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}});
  root_row.cols[0] = {{0, 1.0}};
  root_row.bkc = {BK_UP};
  root_row.buc = {3.0};
  root_row.cc = {-2.0};
  // Cost-free free roots beside a tail member with cost -1 in one row
  // (x <= 3): the roots pin the cone's dual slack at zero and the row's dual
  // at -1, yet the problem has its optimum at x = 3; the ACC goes as dual
  // forcing, not as an ill-posed problem.
  auto costed_tail = [](int32_t roots) {
    std::vector<std::tuple<int32_t, double, double, double>> cols(roots, {BK_FR, -inf, inf, 0});
    cols.emplace_back(BK_FR, -inf, inf, -1);
    cols.emplace_back(BK_FR, -inf, inf, 0);
    Lp lp = acc_columns(cols);
    lp.cols[roots] = {{0, 1.0}};
    lp.bkc = {BK_UP};
    lp.buc = {3.0};
    return lp;
  };
  const Case cases[] = {
      // A free root that only the cone holds, with cost -1: dual infeasible
      // along the root.
      {"quad, free root with negative cost",
       acc_columns({{BK_FR, -inf, inf, -1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}),
       {},
       5,
       {1.0, 0.0, 0.0}},
      // The same root without cost and no tail member in one row: forcing.
      {"quad, free root without cost",
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}),
       {ACCDUALFORCING},
       0,
       {}},
      {"quad, cost-free root beside a costed tail member in one row",
       costed_tail(1),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}),
       {ACCDUALFORCING},
       0,
       {}},
      {"rotated, cost-free roots beside a costed tail member in one row",
       costed_tail(2),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2, 3}),
       {ACCDUALFORCING},
       0,
       {}},
      {"power, cost-free roots beside a costed tail member in one row",
       costed_tail(2),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2, 3}, {0.25, 0.75}),
       {ACCDUALFORCING},
       0,
       {}},
      // Two roots unbounded above, cone-only, without cost: both grow.
      {"rotated, two cost-free roots",
       acc_columns({{BK_LO, 0, inf, 0}, {BK_LO, 0, inf, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}),
       {ACCDUALREDUNDANT},
       0,
       {}},
      // One cost-free root; the other is kept away from zero: it alone grows.
      {"rotated, cost-free root beside a positive root",
       acc_columns({{BK_LO, 0, inf, 0}, {BK_LO, 2, inf, 1}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}),
       {ACCRQUADDUALZEROROOT},
       0,
       {}},
      // The other root may be zero, and then so must the tail: no reduction.
      {"rotated, cost-free root beside a root that may be zero",
       acc_columns({{BK_LO, 0, inf, 0}, {BK_LO, 0, inf, 1}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}),
       {},
       0,
       {}},
      // A free cost-free root beside a costed root that may be zero: neither
      // forcing nor redundancy.
      {"power, free cost-free root beside a costed root",
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_LO, 0, inf, 1}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.25, 0.75}),
       {},
       0,
       {}},
      // Both roots free and cost-free: forcing.
      {"power, two free cost-free roots",
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.25, 0.75}),
       {ACCDUALFORCING},
       0,
       {}},
      // Power cone, both roots cone-only and cost-free: one redundancy record.
      {"power, two cost-free roots",
       acc_columns({{BK_LO, 0, inf, 0}, {BK_LO, 0, inf, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}),
       {ACCDUALREDUNDANT},
       0,
       {}},
      // Primal exponential cone whose x2 is free with cost 1: ray (0, 0, -1).
      {"primal exponential, free x2 with positive cost",
       acc_columns({{BK_LO, 0, inf, 1}, {BK_LO, 0, inf, 1}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}),
       {},
       5,
       {0.0, 0.0, -1.0}},
      // Dual exponential cone whose x0 is unbounded above with cost -1.
      {"dual exponential, x0 with negative cost",
       acc_columns({{BK_LO, 0, inf, -1}, {BK_LO, 0, inf, 1}, {BK_LO, 0, inf, 1}}),
       Cone(AFCOCO_TYPE_DEXP, {0, 1, 2}),
       {},
       5,
       {1.0, 0.0, 0.0}},
      // A root in one row: the implied dual cx/a = 2 against cc = -2 makes
      // the row's upper bound active.
      {"quad, root row at its upper bound",
       root_row,
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}),
       {FIXCONUP},
       0,
       {}},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    bool exp = c.cone.type == AFCOCO_TYPE_PEXP || c.cone.type == AFCOCO_TYPE_DEXP;
    int32_t r =
        exp ? prslv_exp_dual_tests(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0)
            : prslv_acc_dual_tests(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0);
    ASSERT_EQ(r, 0) << c.label;
    std::vector<int32_t> types = stack_types(f.p());
    if (!c.types.empty()) {
      ASSERT_GE(types.size(), c.types.size()) << c.label;
      types.resize(c.types.size());
    }
    EXPECT_EQ(types, c.types) << c.label;
    EXPECT_EQ(f.stats().status, c.status) << c.label;
    if (c.status == ZLM_PRO_STA_DUAL_INFEAS) {
      EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_DUAL_INFEAS) << c.label;
      for (size_t t = 0; t < c.ray.size(); ++t) EXPECT_EQ(f.sol().xx[t], c.ray[t]) << c.label << t;
    }
  }
}

// The driver on a conic problem: the ACC of a singleton goes, the rest is
// linear; the postsolved point satisfies the conic optimality conditions.
TEST(CheckAcc, ThroughTheDriver)
{
  // min x0 + x3 with (x0, x1, x2) in the quadratic cone, x1 = 3, x2 = 4,
  // x0 in [0, 10], and c0: x0 + x3 >= 6 with x3 >= 0.
  Lp lp = acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}, {BK_LO, 0, inf, 1}});
  lp.bkc = {BK_LO};
  lp.blc = {6.0};
  lp.cols[0] = {{0, 1.0}};
  lp.cols[3] = {{0, 1.0}};
  PresolveFixture f(lp);
  Cone cone(AFCOCO_TYPE_QUAD, {0, 1, 2});
  AccList list(f, {cone});
  int32_t code = prslv_reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), nullptr, nullptr, 0,
                              nullptr, 0, nullptr);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(f.stats().status == 0 || f.stats().status == 1, true);
  EXPECT_FALSE(afcoco_isactive(f.p()->acc, 0));
  ConicResult r;
  r.s = f.stats().status == 1 ? f.kept() : *tinylp::solve(f.current());
  if (f.stats().status == 0) r.s = tinylp::interior(r.s);
  r.a = AccPart(f.p()->acc);
  r.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  r.solsta = ZLM_SOL_STA_OPTIMAL;
  ASSERT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0);
  EXPECT_LE(conic_kkt_violation(f, lp, {cone}, r.s, r.a), 1e-6);
  EXPECT_NEAR(r.s.xx[0] + r.s.xx[3], 6.0, 1e-8);
}


TEST(CheckAcc, TailDoubletonsSharingAColumnRotate)
{
  // Root x0 (cost 1, >= 0), free tail x1, x2 tied to x3 by c0: x1 + 2 x3 = 1
  // and c1: x2 + 3 x3 = 2; x3 in [0, 5] with cost -1, also in c2: x3 <= 4.
  Lp lp = acc_columns({{BK_LO, 0, inf, 1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0},
                       {BK_RA, 0, 5, -1}});
  lp.bkc = {BK_FX, BK_FX, BK_UP};
  lp.blc = {1.0, 2.0, -kInf};
  lp.buc = {1.0, 2.0, 4.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.cols[1] = {{0, 1.0}};
  lp.cols[2] = {{1, 1.0}};
  lp.cols[3] = {{0, 2.0}, {1, 3.0}, {2, 1.0}};
  PresolveFixture f(lp);
  AccList list(f, {Cone(AFCOCO_TYPE_QUAD, {0, 1, 2})});
  ASSERT_EQ(check_acc(f), 0);
  std::vector<int32_t> types = stack_types(f.p());
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0], ACCDOUBLETONNRM2);
  // x3 keeps one entry among the two doubleton rows; each member has 1.
  int32_t inrows = 0;
  for (int32_t i : f.colrows(3)) inrows += i == 0 || i == 1;
  EXPECT_EQ(inrows, 1);
  EXPECT_EQ(f.colvals(1), (std::vector<double>{1.0}));
  EXPECT_EQ(f.colvals(2), (std::vector<double>{1.0}));
  f.expect_consistent();
}

// Cases where a reduction would need what its record cannot hold: the ACC
// is left to the optimizer, and the counts stay consistent.
TEST(CheckAcc, CasesLeftToTheOptimizer)
{
  const Solved cases[] = {
      // A dual exponential cone with x2 >= 0 (so x2 = 0) needs x1 >= 0.
      {"dual exponential, x1 below zero",
       acc_columns({{BK_FR, -inf, inf, 1}, {BK_UP, -inf, -1, 0}, {BK_LO, 0, inf, 0}}),
       Cone(AFCOCO_TYPE_DEXP, {0, 1, 2})},
      // A geometric-mean cone whose only linked member is its tail.
      {"geometric mean, one linked member",
       acc_columns({{BK_FR, -inf, inf, 1}, {BK_FR, -inf, inf, 1}, {BK_RA, -1, 1, -1}}),
       Cone(AFCOCO_TYPE_PGM, {0, 1, 2})},
      // A rotated cone whose root is 0 while the other root is fixed at 0.
      {"rotated, zero root beside a fixed root",
       acc_columns({{BK_UP, -inf, 0, 2}, {BK_FX, 0, 0, -2}, {BK_UP, -inf, 2, 2}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2})},
  };
  for (const Solved &c : cases) {
    Lp lp = c.lp;
    lp.bkc = {BK_UP};
    lp.buc = {4.0};
    lp.cols[2] = {{0, 1.0}};
    PresolveFixture f(lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(check_acc(f), 0) << c.label;
    if (f.stats().status == 0) f.expect_consistent();
    if (lp.bkx[1] == BK_FX) EXPECT_EQ(f.lp().bkx[1], BK_FX) << c.label;
  }
}

// A seeded problem with one ACC of a random type over its first members:
// columns with random keys, bounds and small integer costs (one or two
// beyond the members), and nrows rows (x = 1, <= 4, >= -3) with random
// small entries.
struct SeededCone {
  Lp lp;
  Cone cone;
};
SeededCone seeded_cone(uint32_t seed, uint32_t salt, int32_t nrows)
{
  static const int32_t types[] = {6, 7, 8, 9, 10, 11, 12, 13};
  static const int32_t keys[] = {BK_FR, BK_LO, BK_UP, BK_RA, BK_FX};
  uint32_t s = seed * 2654435761u + salt;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  int32_t type = types[next() % 8];
  int32_t n = type == AFCOCO_TYPE_PEXP || type == AFCOCO_TYPE_DEXP ? 3 : 3 + next() % 2;
  std::vector<std::tuple<int32_t, double, double, double>> cols;
  for (int32_t j = 0; j <= n + nrows - 2; ++j) {
    int32_t bk = keys[next() % 5];
    double l = static_cast<double>(static_cast<int32_t>(next() % 5) - 2);
    double u = bk == BK_FX ? l : l + static_cast<double>(next() % 4);
    cols.emplace_back(bk, prslv_haslower(bk) ? l : -inf, prslv_hasupper(bk) ? u : inf,
                      static_cast<double>(static_cast<int32_t>(next() % 5) - 2));
  }
  SeededCone out{acc_columns(cols), Cone(type, {})};
  Lp &lp = out.lp;
  const int32_t bkc[3] = {BK_FX, BK_UP, BK_LO};
  const double blc[3] = {1.0, -kInf, -3.0}, buc[3] = {1.0, 4.0, kInf};
  lp.bkc.assign(bkc, bkc + nrows);
  lp.blc.assign(blc, blc + nrows);
  lp.buc.assign(buc, buc + nrows);
  lp.cc.assign(nrows, 0.0);
  for (auto &col : lp.cols)
    for (int32_t i = 0; i < nrows; ++i)
      if (next() % 3 == 0) {
        int32_t v = static_cast<int32_t>(next() % 5) - 2;
        col.push_back({i, static_cast<double>(v == 0 ? 1 : v)});
      }
  for (int32_t j = 0; j < n; ++j) out.cone.members.push_back(j);
  if (type == AFCOCO_TYPE_PPOW || type == AFCOCO_TYPE_DPOW) out.cone.weights = {0.5, 0.5};
  return out;
}

// Seeded cones of every type with random bounds, costs and rows: the stage
// decides or reduces them and keeps the counts consistent.
TEST(CheckAcc, SeededConesKeepTheCountsConsistent)
{
  int32_t decided = 0, kept = 0;
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    SeededCone sc = seeded_cone(seed, 99u, 2);
    const Lp &lp = sc.lp;
    int32_t type = sc.cone.type;
    PresolveFixture f(lp);
    AccList list(f, {sc.cone});
    ASSERT_EQ(check_acc(f), 0) << seed;
    if (f.stats().status) {
      ++decided;
    } else {
      ++kept;
      f.expect_consistent();
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << " type " << type;
      break;
    }
  }
  EXPECT_GT(decided, 100);
  EXPECT_GT(kept, 100);
}

// The primal infeasibility certificate of a problem with one ACC, after
// postsolve: A'y + doty + slx - sux = 0 (doty on the members), y = slc -
// suc, bound duals only on bounds that exist, doty in the dual cone, and a
// positive value.
void expect_conic_certificate(PresolveFixture &f, const Lp &lp, const Cone &cone,
                              const Solution &s, const AccPart &a, uint32_t seed)
{
  double res = 0.0, val = 0.0;
  std::vector<double> g(lp.n(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j)
    for (const auto &e : lp.cols[j]) g[j] += e.second * s.y[e.first];
  std::vector<double> d = a.block(0, static_cast<int64_t>(cone.members.size()));
  for (size_t q = 0; q < cone.members.size(); ++q) g[cone.members[q]] += d[q];
  auto side = [&](int32_t bk, double l, double u, double sl, double su) {
    res = std::max({res, -sl, -su});
    if (prslv_haslower(bk))
      val += l * sl;
    else
      res = std::max(res, std::fabs(sl));
    if (prslv_hasupper(bk))
      val -= u * su;
    else
      res = std::max(res, std::fabs(su));
  };
  for (int32_t i = 0; i < lp.m(); ++i) {
    res = std::max(res, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
    side(lp.bkc[i], lp.blc[i], lp.buc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < lp.n(); ++j) {
    res = std::max(res, std::fabs(g[j] + s.slx[j] - s.sux[j]));
    side(lp.bkx[j], lp.blx[j], lp.bux[j], s.slx[j], s.sux[j]);
  }
  EXPECT_LE(res, 1e-6) << seed;
  EXPECT_LE(cone_distance(f, cone.type, cone.weights, d, true), 1e-6) << seed;
  EXPECT_GT(val, 1e-9) << seed;
}

// The dual infeasibility certificate (a ray x): A x and x within the
// recession cones of the bounds, x's members in the cone, c'x < 0.
void expect_conic_ray(PresolveFixture &f, const Lp &lp, const Cone &cone, const Solution &s,
                      uint32_t seed)
{
  double worst = 0.0, cost = 0.0;
  std::vector<double> ax(lp.m(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j) {
    cost += lp.cx[j] * s.xx[j];
    for (const auto &e : lp.cols[j]) ax[e.first] += e.second * s.xx[j];
  }
  auto recession = [&](int32_t bk, double v) {
    if (prslv_haslower(bk)) worst = std::max(worst, -v);
    if (prslv_hasupper(bk)) worst = std::max(worst, v);
  };
  for (int32_t i = 0; i < lp.m(); ++i) recession(lp.bkc[i], ax[i]);
  for (int32_t j = 0; j < lp.n(); ++j) recession(lp.bkx[j], s.xx[j]);
  std::vector<double> x;
  for (int64_t j : cone.members) x.push_back(s.xx[j]);
  EXPECT_LE(worst, 1e-7) << seed;
  EXPECT_LE(cone_distance(f, cone.type, cone.weights, x, false), 1e-6) << seed;
  EXPECT_LT(cost, -1e-9) << seed;
}

// One seeded problem with one ACC through the driver: a primal
// infeasibility certificate holds for the problem as handed in, a ray is a
// dual infeasibility certificate, and a problem reduced to a linear one
// recovers a conic optimum. Counts the certificates and rays it checked.
void drive_seeded_cone(uint32_t seed, int32_t *certified, int32_t *rays)
{
  SeededCone sc = seeded_cone(seed, 7u, 3);
  const Lp &lp = sc.lp;
  const Cone &cone = sc.cone;
  PresolveFixture f(lp);
  AccList list(f, {cone});
  ASSERT_EQ(prslv_reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), nullptr, nullptr, 0,
                         nullptr, 0, nullptr),
            0)
      << seed;
  if (f.stats().status == 4 && f.sol().itrsolsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    Solution sc = f.kept();
    AccPart a(f.p()->acc);
    for (int64_t k = 0; k < f.p()->acc->count && f.sol().doty; ++k)
      for (int64_t t = 0; t < f.p()->acc->dim[k]; ++t)
        a.doty[a.dotyfirst[k] + t] = f.sol().doty[f.sol().dotystart[k] + t];
    int32_t prosta = ZLM_PRO_STA_PRIM_INFEAS, solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    if (f.p()->stk_num > 0) ASSERT_EQ(run_postsolve_acc(f, sc, a, &prosta, &solsta), 0) << seed;
    if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) return;
    expect_conic_certificate(f, lp, cone, sc, a, seed);
    ++*certified;
  } else if (f.stats().status == 5 && f.sol().itrsolsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
    Solution sc = f.kept();
    AccPart a(f.p()->acc);
    int32_t prosta = ZLM_PRO_STA_DUAL_INFEAS, solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
    if (f.p()->stk_num > 0) ASSERT_EQ(run_postsolve_acc(f, sc, a, &prosta, &solsta), 0) << seed;
    if (solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) return;
    expect_conic_ray(f, lp, cone, sc, seed);
    ++*rays;
  } else if (f.stats().status == 0 && !afcoco_isactive(f.p()->acc, 0) &&
             f.p()->acc->count == 1) {
    std::optional<Solution> red = tinylp::solve(f.current());
    if (!red) return;
    ConicResult r;
    r.s = tinylp::interior(*red);
    r.a = AccPart(f.p()->acc);
    r.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
    r.solsta = ZLM_SOL_STA_OPTIMAL;
    ASSERT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0) << seed;
    if (r.solsta == ZLM_SOL_STA_OPTIMAL)
      EXPECT_LE(conic_kkt_violation(f, lp, {cone}, r.s, r.a), 1e-5) << seed;
  }
}

// Seeded problems with one ACC of every type through the driver.
TEST(CheckAcc, SeededConicProblemsThroughTheDriver)
{
  int32_t certified = 0, rays = 0;
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    drive_seeded_cone(seed, &certified, &rays);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(certified, 500);
  EXPECT_GT(rays, 100);
}

// Seeds beyond the sweep that once failed.
TEST(CheckAcc, SeededConicProblemsFoundBeyondTheSweep)
{
  int32_t certified = 0, rays = 0;
  for (uint32_t seed : {25986u}) drive_seeded_cone(seed, &certified, &rays);
}

}  // namespace
