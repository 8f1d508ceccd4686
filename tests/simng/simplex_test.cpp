// The simplex engine through the public interface: netlib instances solved
// by the dual and the primal algorithm in double and double-double, judged
// by the shared checker against the instances' reference objectives with a
// basis check; certificates of small infeasible and unbounded problems;
// Beale's cycling example and random problems with ties everywhere; hot
// start after a bound and a cost change; and an ill-conditioned Hilbert
// system where double-double must be the tighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::Check;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double kTol = 1e-6;
constexpr double kInf = 1e30;

struct Task : EnvTask {
  // The engine on the problem as it stands: presolve off, so that its own
  // arithmetic and certificates are what the tests see.
  void use(int32_t optimizer, int32_t precision = ZLM_SIM_PRECISION_NORMAL)
  {
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, precision), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  }
  int32_t solve()
  {
    int32_t trm = -1;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    return trm;
  }
  int32_t solsta()
  {
    int32_t s = -1;
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &s), 0);
    return s;
  }
  int32_t iterations()
  {
    int32_t d = 0, p = 0;
    EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_DUAL_ITER, &d), 0);
    EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_PRIMAL_ITER, &p), 0);
    return d + p;
  }
};

// A basic solution: as many basic statuses as rows, every nonbasic value on
// the bound its status names.
void expect_valid_basis(ZLMtask_t task, const Problem &p, const Solution &s)
{
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  int32_t basic = 0;
  for (int32_t sk : skc) basic += sk == ZLM_SK_BAS;
  for (int32_t sk : skx) basic += sk == ZLM_SK_BAS;
  EXPECT_EQ(basic, p.numcon);
  auto onbound = [](int32_t sk, double v, double l, double u) {
    switch (sk) {
    case ZLM_SK_LOW: return v == l;
    case ZLM_SK_UPR: return v == u;
    case ZLM_SK_FIX: return v == l && v == u;
    default: return true;
    }
  };
  for (int32_t j = 0; j < p.numvar; ++j)
    EXPECT_TRUE(onbound(skx[j], s.xx[j], p.blx[j], p.bux[j])) << "column " << j;
  for (int32_t i = 0; i < p.numcon; ++i) {
    const double scale = 1.0 + std::fabs(s.xc[i]);
    if (skc[i] == ZLM_SK_LOW) EXPECT_NEAR(s.xc[i], p.blc[i], 1e-9 * scale) << "row " << i;
    if (skc[i] == ZLM_SK_UPR) EXPECT_NEAR(s.xc[i], p.buc[i], 1e-9 * scale) << "row " << i;
  }
}

struct Instance {
  const char *file;
  double reference;
  bool primal;  // also through the primal algorithm (slow on the larger ones)
};

const Instance kInstances[] = {
    {"public/afiro.mps.gz", -4.6475314286e+02, true},
    {"public/adlittle.mps.gz", 2.2549496316e+05, true},
    {"public/sc50a.mps.gz", -6.4575077059e+01, true},
    {"simng/scfxm1.mps.gz", 1.8416759028e+04, true},
    {"simng/e226.mps.gz", -11.6389290724, true},
    {"simng/25fv47.mps.gz", 5.5018458883e+03, true},
};

class Netlib : public ::testing::TestWithParam<std::tuple<Instance, int32_t, int32_t>> {};

// Solves one instance and judges the basic solution against its reference.
void solve_to_reference(const Instance &inst, int32_t optimizer, int32_t precision)
{
  Task t;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + inst.file;
  ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0) << path;
  t.use(optimizer, precision);
  const Problem p = zolmatest::gather(t.task);
  EXPECT_EQ(t.solve(), ZLM_RES_OK);
  ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
  const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
  const Check r = zolmatest::check(p, s, 1.0, kTol);
  // The references carry eleven digits: agreement to 1e-9 relative.
  const double scale = 1e-9 * std::fabs(inst.reference) + 1e-9;
  EXPECT_NEAR(r.pobj, inst.reference, scale);
  EXPECT_NEAR(r.dobj, inst.reference, scale);
  EXPECT_LE(r.pviol, kTol);
  EXPECT_LE(r.dviol, kTol);
  expect_valid_basis(t.task, p, s);
}

TEST_P(Netlib, SolvesToTheReferenceWithAValidBasis)
{
  const auto [inst, optimizer, precision] = GetParam();
  if (optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX && !inst.primal) GTEST_SKIP() << "dual only";
  solve_to_reference(inst, optimizer, precision);
}

INSTANTIATE_TEST_SUITE_P(
    Simplex, Netlib,
    ::testing::Combine(::testing::ValuesIn(kInstances),
                       ::testing::Values(ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX),
                       ::testing::Values(ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED)),
    [](const auto &info) {
      std::string name = std::get<0>(info.param).file;
      name = name.substr(name.find('/') + 1);
      name = name.substr(0, name.find('.'));
      name += std::get<1>(info.param) == ZLM_OPTIMIZER_DUAL_SIMPLEX ? "_dual" : "_primal";
      name += std::get<2>(info.param) == ZLM_SIM_PRECISION_NORMAL ? "_r64" : "_r128";
      return name;
    });

// The netlib instances on which a primal simplex is put to the test:
// degenerate (degen3, greenbea), badly scaled (perold, pilot87), with many
// columns (fit2p) or many bounds (80bau3b). The references of perold and
// fit2p are the optimal values to eleven digits that CLP reaches as well.
const Instance kPrimalInstances[] = {
    {"netlib/degen3.mps.gz", -9.8729400000e+02, true},
    {"netlib/greenbea.mps.gz", -72555248.13, true},
    {"netlib/perold.mps.gz", -9.3807552782e+03, true},
    {"netlib/80bau3b.mps.gz", 987224.1924, true},
    {"netlib/fit2p.mps.gz", 6.8464293294e+04, true},
    {"netlib/pilot87.mps.gz", 301.7103473, true},
};

class PrimalNetlib : public ::testing::TestWithParam<std::tuple<Instance, int32_t>> {};

TEST_P(PrimalNetlib, SolvesToTheReferenceWithAValidBasis)
{
  const auto [inst, precision] = GetParam();
  solve_to_reference(inst, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, precision);
}

INSTANTIATE_TEST_SUITE_P(Simplex, PrimalNetlib,
                         ::testing::Combine(::testing::ValuesIn(kPrimalInstances),
                                            ::testing::Values(ZLM_SIM_PRECISION_NORMAL,
                                                              ZLM_SIM_PRECISION_EXTENDED)),
                         [](const auto &info) {
                           std::string name = std::get<0>(info.param).file;
                           name = name.substr(name.find('/') + 1);
                           name = name.substr(0, name.find('.'));
                           name += std::get<1>(info.param) == ZLM_SIM_PRECISION_NORMAL ? "_r64"
                                                                                       : "_r128";
                           return name;
                         });

// A small problem by rows: bounds per row and column (kInf for none).
struct Small {
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  std::vector<double> c, blx, bux, blc, buc;
  std::vector<std::vector<double>> a;  // dense rows
};

void load(ZLMtask_t task, const Small &q)
{
  const int32_t m = static_cast<int32_t>(q.a.size()), n = static_cast<int32_t>(q.c.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_putobjsense(task, q.sense), 0);
  auto key = [](double l, double u) {
    if (l <= -kInf && u >= kInf) return ZLM_BK_FR;
    if (l <= -kInf) return ZLM_BK_UP;
    if (u >= kInf) return ZLM_BK_LO;
    return l == u ? ZLM_BK_FX : ZLM_BK_RA;
  };
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, q.c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, key(q.blx[j], q.bux[j]), q.blx[j], q.bux[j]), 0);
  }
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, key(q.blc[i], q.buc[i]), q.blc[i], q.buc[i]), 0);
    for (int32_t j = 0; j < n; ++j)
      if (q.a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, q.a[i][j]), 0);
  }
}

struct Outcome {
  const char *name;
  Small problem;
  int32_t solsta;
  double optimum;
  const char *file = nullptr;  // read instead of the problem when given
  int32_t iterations = 0;      // more is a stall (0: no bound)
};

const Outcome kOutcomes[] = {
    // x1 + x2 ≥ 3 with both in [0, 1].
    {"infeasible_row",
     {ZLM_OBJECTIVE_SENSE_MINIMIZE, {1, 1}, {0, 0}, {1, 1}, {3}, {kInf}, {{1, 1}}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     0.0},
    // x1 - x2 = 0, x1 + x2 = 1, x1 - x2 ≥ 0.5 over free columns.
    {"infeasible_free",
     {ZLM_OBJECTIVE_SENSE_MINIMIZE,
      {0, 0},
      {-kInf, -kInf},
      {kInf, kInf},
      {0, 1, 0.5},
      {0, 1, kInf},
      {{1, -1}, {1, 1}, {1, -1}}},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     0.0},
    // minimize -x1 with x1 - x2 ≤ 1, x ≥ 0.
    {"unbounded",
     {ZLM_OBJECTIVE_SENSE_MINIMIZE, {-1, 0}, {0, 0}, {kInf, kInf}, {-kInf}, {1}, {{1, -1}}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     0.0},
    // maximize x1 + x2 with a free x2 and x1 - x2 = 0.
    {"unbounded_max_free",
     {ZLM_OBJECTIVE_SENSE_MAXIMIZE, {1, 1}, {0, -kInf}, {kInf, kInf}, {0}, {0}, {{1, -1}}},
     ZLM_SOL_STA_DUAL_INFEAS_CER,
     0.0},
    // Beale's example, on which the textbook rules cycle.
    {"beale_cycling",
     {ZLM_OBJECTIVE_SENSE_MINIMIZE,
      {-0.75, 20, -0.5, 6},
      {0, 0, 0, 0},
      {kInf, kInf, kInf, kInf},
      {-kInf, -kInf, -kInf},
      {0, 0, 1},
      {{0.25, -8, -1, 9}, {0.5, -12, -0.5, 3}, {0, 0, 1, 0}}},
     ZLM_SOL_STA_OPTIMAL,
     -1.25},
    // Free columns, a ranged row and a maximization.
    {"free_ranged_max",
     {ZLM_OBJECTIVE_SENSE_MAXIMIZE,
      {1, 2, -1},
      {-kInf, 0, -kInf},
      {kInf, 4, 3},
      {-2, 1},
      {5, 1},
      {{1, 1, 0}, {1, 0, 1}}},
     ZLM_SOL_STA_OPTIMAL,
     9.0},
    // Fifteen rows with entries from 1e-5 to 4e6, infeasible by a violation
    // of 1.9e-6 that a single row carries; the dual loop in double-double
    // froze it as a rounding and ended without an answer.
    {"marginal_infeasible",
     {},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     0.0,
     "simng/marginal_infeasible.ptf.gz"},
    // 55 rows with entries from 1e-6 to 1e6 whose rows are infeasible by
    // 3.8e-7 in exact arithmetic, less than the feasibility tolerance: the
    // dual loop in double-double must not take the violation of 7e-18 it
    // sees there for a certificate.
    {"marginal_feasible",
     {},
     ZLM_SOL_STA_OPTIMAL,
     -38.37037037037037,
     "simng/marginal_feasible.ptf.gz"},
    // 13 rows with entries from 1e-7 to 3e8 and costs up to 8e5, unbounded.
    // A primal exchange that gained 4e4 left two rows 0.14 out of their
    // bounds through entries passed over as small, the phase-1 exchange
    // after it undid it, and the pair repeated for 20000 iterations.
    {"phase_cycle", {}, ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0, "simng/primal_phase_cycle.ptf.gz", 200},
    // 30 rows with entries from 3e-5 to 2.5e4, infeasible in exact arithmetic
    // by a Farkas value of 1e-6 at a dual of norm 3e-2; the dual simplex
    // ended on a numerical problem.
    {"scaled_infeasible_margin",
     {},
     ZLM_SOL_STA_PRIM_INFEAS_CER,
     0.0,
     "simng/scaled_infeasible_margin.mps.gz"},
};

class Outcomes : public ::testing::TestWithParam<std::tuple<Outcome, int32_t, int32_t>> {};

TEST_P(Outcomes, StatusAndCertificateHold)
{
  const auto [o, optimizer, precision] = GetParam();
  Task t;
  if (o.file)
    ASSERT_EQ(ZLM_readdata(t.task, (std::string(ZOLMA_TEST_DATA_DIR) + "/" + o.file).c_str()), 0);
  else
    load(t.task, o.problem);
  t.use(optimizer, precision);
  const Problem p = zolmatest::gather(t.task);
  EXPECT_EQ(t.solve(), ZLM_RES_OK);
  ASSERT_EQ(t.solsta(), o.solsta);
  if (o.iterations > 0) EXPECT_LE(t.iterations(), o.iterations);
  const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  if (o.solsta == ZLM_SOL_STA_OPTIMAL) {
    const Check r = zolmatest::check(p, s, 1.0, kTol);
    EXPECT_NEAR(r.pobj, o.optimum, 1e-9);
    EXPECT_NEAR(r.dobj, o.optimum, 1e-9);
    EXPECT_LE(r.pviol, kTol);
    EXPECT_LE(r.dviol, kTol);
    expect_valid_basis(t.task, p, s);
  } else if (o.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    const Check r = zolmatest::check(p, s, 0.0, kTol);
    EXPECT_GT(sgn * r.dobj, kTol);
    EXPECT_LE(r.dviol, kTol * (1.0 + sgn * r.dobj));
  } else {
    const Check r = zolmatest::check(p, s, 0.0, kTol);
    EXPECT_LT(sgn * r.pobj, -kTol);
    EXPECT_LE(r.pviol, kTol * (1.0 + std::fabs(r.pobj)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Simplex, Outcomes,
    ::testing::Combine(::testing::ValuesIn(kOutcomes),
                       ::testing::Values(ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX),
                       ::testing::Values(ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == ZLM_OPTIMIZER_DUAL_SIMPLEX ? "_dual" : "_primal") +
             (std::get<2>(info.param) == ZLM_SIM_PRECISION_EXTENDED ? "_extended" : "");
    });

// An assignment problem with many equal costs: every basis is highly
// degenerate, which is where a primal simplex cycles or stalls. Both
// algorithms in both number types must reach the same optimal value, with
// a valid basis.
TEST(SimplexDegenerate, AssignmentProblemReachesTheSameOptimumEveryWay)
{
  constexpr int32_t n = 24;
  Small q;
  q.c.resize(n * n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) q.c[i * n + j] = (i * 7 + j * 13) % 5 + (i * j) % 3;
  q.blx.assign(n * n, 0.0);
  q.bux.assign(n * n, kInf);
  q.blc.assign(2 * n, 1.0);
  q.buc.assign(2 * n, 1.0);
  q.a.assign(2 * n, std::vector<double>(n * n, 0.0));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      q.a[i][i * n + j] = 1.0;
      q.a[n + j][i * n + j] = 1.0;
    }
  double first = 0.0;
  bool have = false;
  for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
    for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
      Task t;
      load(t.task, q);
      t.use(optimizer, precision);
      const Problem p = zolmatest::gather(t.task);
      EXPECT_EQ(t.solve(), ZLM_RES_OK);
      ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << optimizer << " " << precision;
      const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
      const Check r = zolmatest::check(p, s, 1.0, kTol);
      EXPECT_LE(r.pviol, kTol);
      EXPECT_LE(r.dviol, kTol);
      EXPECT_NEAR(r.pobj, r.dobj, 1e-9);
      expect_valid_basis(t.task, p, s);
      if (!have) first = r.pobj;
      have = true;
      EXPECT_NEAR(r.pobj, first, 1e-9) << optimizer << " " << precision;
    }
}

// The problems on which a simplex method without an anti-cycling device
// goes round in circles: Beale's example (a single degenerate vertex where
// the textbook ratio test and Dantzig's rule return to the first basis
// after six pivots) and random problems whose rows all pass through the
// origin, with coefficients and costs from a handful of values so that
// ratios and reduced costs tie everywhere. Both algorithms, with the
// perturbation of costs and bounds off and on, must reach the one optimum
// within a bound on the iterations that a cycle or a long stall exceeds
// (an iteration limit keeps a cycling run from hanging the test).
struct Degenerate {
  const char *name;
  Small problem;
  int32_t iterations;  // more is a stall
};

Degenerate beale()
{
  const auto o = std::find_if(std::begin(kOutcomes), std::end(kOutcomes), [](const Outcome &c) {
    return std::string(c.name) == "beale_cycling";
  });
  EXPECT_NE(o, std::end(kOutcomes));
  return {"beale", o->problem, 30};
}

// Rows a x ≤ b with b = 0 for most rows (every such row is tight at the
// origin, and every fourth of them is an equation), a few with b = 1, over
// columns in [0, 1] or [0, ∞) and a few free columns, each of them in
// [-5, 5] through a row of its own; one row Σ x ≤ m keeps the rest
// bounded, so the origin is feasible and the problem has an optimum.
// Coefficients from {-2, -1, 0, 1, 2}, costs from {-2, -1, -1, 0, 1}.
Degenerate tied(uint64_t seed, int32_t m, int32_t n)
{
  uint64_t state = seed;
  auto draw = [&state](int32_t k) {
    state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
    return static_cast<int32_t>(((state * 0x2545F4914F6CDD1Dull) >> 11) % static_cast<uint64_t>(k));
  };
  Small q;
  const double costs[] = {-2, -1, -1, 0, 1};
  for (int32_t j = 0; j < n; ++j) {
    q.c.push_back(costs[draw(5)]);
    const int32_t kind = draw(6);
    q.blx.push_back(kind == 0 ? -kInf : 0.0);
    q.bux.push_back(kind == 0 || kind > 2 ? kInf : 1.0);
  }
  auto add_row = [&q](std::vector<double> row, double lo, double up) {
    q.a.push_back(std::move(row));
    q.blc.push_back(lo);
    q.buc.push_back(up);
  };
  for (int32_t i = 0; i < m; ++i) {
    std::vector<double> row(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      if (draw(3) == 0) row[j] = draw(5) - 2;
    const double b = draw(4) == 0 ? 1.0 : 0.0;
    add_row(row, b == 0.0 && draw(4) == 0 ? 0.0 : -kInf, b);
  }
  for (int32_t j = 0; j < n; ++j)
    if (q.blx[j] == -kInf) {
      std::vector<double> row(n, 0.0);
      row[j] = 1.0;
      add_row(row, -5.0, 5.0);
    }
  add_row(std::vector<double>(n, 1.0), -kInf, m);
  return {"tied", q, 40 * (m + n)};
}

TEST(SimplexDegenerate, CyclingProneProblemsEndAtTheOptimumWithPerturbationOffAndOn)
{
  std::vector<Degenerate> cases{beale()};
  for (uint64_t seed = 1; seed <= 12; ++seed)
    cases.push_back(tied(seed * 0x9E3779B97F4A7C15ull, 8 + static_cast<int32_t>(seed % 4) * 6,
                         12 + static_cast<int32_t>(seed % 5) * 8));
  for (size_t k = 0; k < cases.size(); ++k) {
    const Degenerate &d = cases[k];
    double value = 0.0;
    bool have = false;
    for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      for (int32_t degen : {ZLM_SIM_DEGEN_NONE, ZLM_SIM_DEGEN_FREE, ZLM_SIM_DEGEN_AGGRESSIVE})
        for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
          const std::string where = std::string(d.name) + " " + std::to_string(k) + " optimizer " +
                                    std::to_string(optimizer) + " degen " + std::to_string(degen) +
                                    " precision " + std::to_string(precision);
          Task t;
          load(t.task, d.problem);
          t.use(optimizer, precision);
          EXPECT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SIM_DEGEN, degen), 0);
          EXPECT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SIM_MAX_ITERATIONS, 20 * d.iterations), 0);
          const Problem p = zolmatest::gather(t.task);
          EXPECT_EQ(t.solve(), ZLM_RES_OK) << where;
          ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << where;
          EXPECT_LE(t.iterations(), d.iterations) << where;
          const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
          const Check r = zolmatest::check(p, s, 1.0, kTol);
          EXPECT_LE(r.pviol, kTol) << where;
          EXPECT_LE(r.dviol, kTol) << where;
          expect_valid_basis(t.task, p, s);
          if (!have) value = r.pobj;
          have = true;
          EXPECT_NEAR(r.pobj, value, 1e-9 * (1.0 + std::fabs(value))) << where;
          EXPECT_NEAR(r.dobj, value, 1e-9 * (1.0 + std::fabs(value))) << where;
        }
  }
}

// Random sparse problems with every kind of bound, feasible by
// construction around a planted point (unbounded ones stay in the mix):
// the primal simplex must reach the dual simplex's status and optimal
// value in both number types.
TEST(SimplexRandom, PrimalAgreesWithDualOnMixedBounds)
{
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  for (int32_t trial = 0; trial < 40; ++trial) {
    const int32_t m = 6 + trial % 10, n = 10 + (trial * 7) % 15;
    Small q;
    std::vector<double> x0(n);
    for (int32_t j = 0; j < n; ++j) {
      x0[j] = std::floor(10.0 * next()) - 3.0;
      q.c.push_back(std::floor(20.0 * next()) - 8.0);
      switch (static_cast<int32_t>(5.0 * next())) {
      case 0: q.blx.push_back(x0[j] - 2.0), q.bux.push_back(x0[j] + 3.0); break;
      case 1: q.blx.push_back(x0[j] - 1.0), q.bux.push_back(kInf); break;
      case 2: q.blx.push_back(-kInf), q.bux.push_back(x0[j] + 4.0); break;
      case 3: q.blx.push_back(x0[j]), q.bux.push_back(x0[j]); break;
      default: q.blx.push_back(std::min(x0[j], 0.0)), q.bux.push_back(std::max(x0[j], 0.0) + 1);
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<double> row(n, 0.0);
      double act = 0.0;
      for (int32_t j = 0; j < n; ++j)
        if (next() < 0.3) {
          row[j] = std::floor(9.0 * next()) - 4.0;
          act += row[j] * x0[j];
        }
      q.a.push_back(row);
      switch (static_cast<int32_t>(4.0 * next())) {
      case 0: q.blc.push_back(act), q.buc.push_back(act); break;
      case 1: q.blc.push_back(act - 1.0), q.buc.push_back(act + 2.0); break;
      case 2: q.blc.push_back(-kInf), q.buc.push_back(act + 1.0); break;
      default: q.blc.push_back(act - 2.0), q.buc.push_back(kInf);
      }
    }
    int32_t want = -1;
    double value = 0.0;
    for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
        Task t;
        load(t.task, q);
        t.use(optimizer, precision);
        EXPECT_EQ(t.solve(), ZLM_RES_OK);
        const int32_t sta = t.solsta();
        if (want < 0) want = sta;
        EXPECT_EQ(sta, want) << "trial " << trial << " optimizer " << optimizer;
        if (sta != ZLM_SOL_STA_OPTIMAL) continue;
        const Problem p = zolmatest::gather(t.task);
        const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
        const Check r = zolmatest::check(p, s, 1.0, kTol);
        EXPECT_LE(r.pviol, kTol) << "trial " << trial;
        EXPECT_LE(r.dviol, kTol) << "trial " << trial;
        expect_valid_basis(t.task, p, s);
        if (optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX && precision == ZLM_SIM_PRECISION_NORMAL)
          value = r.pobj;
        EXPECT_NEAR(r.pobj, value, 1e-9 * (1.0 + std::fabs(value))) << "trial " << trial;
      }
    EXPECT_NE(want, ZLM_SOL_STA_PRIM_INFEAS_CER) << "trial " << trial;
  }
}

// A cut-off row that asks for an objective below the optimum makes a
// netlib instance infeasible: phase 1 of the primal simplex must end with
// a certificate that holds on the caller's data, in both number types.
TEST(SimplexInfeasible, CutOffBelowTheOptimumGivesACertificate)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/simng/scfxm1.mps.gz";
  for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
    Task t;
    ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0);
    int32_t numvar = 0, numcon = 0;
    ASSERT_EQ(ZLM_getnumvar(t.task, &numvar), 0);
    ASSERT_EQ(ZLM_getnumcon(t.task, &numcon), 0);
    double cfix = 0.0;
    ASSERT_EQ(ZLM_getcfix(t.task, &cfix), 0);
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (int32_t j = 0; j < numvar; ++j) {
      double c = 0.0;
      ASSERT_EQ(ZLM_getcj(t.task, j, &c), 0);
      if (c != 0.0) sub.push_back(j), val.push_back(c);
    }
    ASSERT_EQ(ZLM_appendcons(t.task, 1), 0);
    ASSERT_EQ(ZLM_putarow(t.task, numcon, static_cast<int32_t>(sub.size()), sub.data(), val.data()),
              0);
    // The optimum is 1.8416759028e+04: ask for one percent less.
    ASSERT_EQ(ZLM_putconbound(t.task, numcon, ZLM_BK_UP, -kInf, 0.99 * 1.8416759028e+04 - cfix), 0);
    t.use(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, precision);
    const Problem p = zolmatest::gather(t.task);
    EXPECT_EQ(t.solve(), ZLM_RES_OK);
    ASSERT_EQ(t.solsta(), ZLM_SOL_STA_PRIM_INFEAS_CER);
    const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
    const Check r = zolmatest::check(p, s, 0.0, kTol);
    EXPECT_GT(r.dobj, kTol);
    EXPECT_LE(r.dviol, kTol * (1.0 + r.dobj));
  }
}

// Boxed columns that only move between their bounds: the primal simplex
// flips them to the bounds their costs favour without a basis change, so
// the row's slack stays basic.
TEST(SimplexBoundFlips, BoxedColumnsMoveToTheirOtherBound)
{
  // minimize -x1 - 2 x2 + x3 with x1 + x2 + x3 ≤ 10 and x in [0, 1].
  const Small q{
      ZLM_OBJECTIVE_SENSE_MINIMIZE, {-1, -2, 1}, {0, 0, 0}, {1, 1, 1}, {-kInf}, {10}, {{1, 1, 1}}};
  for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
    Task t;
    load(t.task, q);
    t.use(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, precision);
    const Problem p = zolmatest::gather(t.task);
    EXPECT_EQ(t.solve(), ZLM_RES_OK);
    ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
    EXPECT_EQ(s.xx, (std::vector<double>{1, 1, 0}));
    int32_t skc = -1;
    ASSERT_EQ(ZLM_getskc(t.task, ZLM_SOL_BAS, &skc), 0);
    EXPECT_EQ(skc, ZLM_SK_BAS);
    expect_valid_basis(t.task, p, s);
  }
}

// The dual ratio test's long step on one violated row of boxed columns (a
// continuous knapsack): the breakpoints before the one where the slope of
// the dual objective runs out are passed by flipping their columns, and
// the column at that breakpoint enters, so the slack basis reaches the
// optimum in one dual iteration. The cases vary the row's entries and the
// columns' lengths.
TEST(SimplexBoundFlips, DualLongStepSolvesAKnapsackRowInOneIteration)
{
  struct Case {
    const char *name;
    Small q;
    std::vector<double> x;
  };
  // Ten columns in [0, 1] with costs 1..10 (breakpoints in that order) and
  // Σ x ≥ 5.5: five flip, the sixth enters at 0.5.
  Small unit{ZLM_OBJECTIVE_SENSE_MINIMIZE, {}, {}, {}, {5.5}, {kInf}, {{}}};
  for (int32_t j = 0; j < 10; ++j) {
    unit.c.push_back(j + 1.0);
    unit.blx.push_back(0.0);
    unit.bux.push_back(1.0);
    unit.a[0].push_back(1.0);
  }
  // Entries 2 and 0.5, boxes of other widths and a second row, always
  // slack, that lengthens the columns: breakpoints 0.5, 1, 1.5, 4 (cost
  // over entry); the first two flip and give 2 + 2 of the 6 needed, the
  // third enters at 1 of its box [0, 3].
  Small scaled{ZLM_OBJECTIVE_SENSE_MINIMIZE,
               {1, 0.5, 3, 8},
               {0, 0, 0, 0},
               {1, 4, 3, 1},
               {6, -kInf},
               {kInf, 100},
               {{2, 0.5, 2, 2}, {1, 3, 1, 0}}};
  const Case cases[] = {
      {"unit", unit, {1, 1, 1, 1, 1, 0.5, 0, 0, 0, 0}},
      {"scaled", scaled, {1, 4, 1, 0}},
  };
  for (const Case &k : cases)
    for (int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
      SCOPED_TRACE(k.name);
      Task t;
      load(t.task, k.q);
      t.use(ZLM_OPTIMIZER_DUAL_SIMPLEX, precision);
      const Problem p = zolmatest::gather(t.task);
      EXPECT_EQ(t.solve(), ZLM_RES_OK);
      ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
      EXPECT_EQ(t.iterations(), 1);
      const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
      const Check r = zolmatest::check(p, s, 1.0, kTol);
      EXPECT_LE(r.pviol, kTol);
      EXPECT_LE(r.dviol, kTol);
      EXPECT_NEAR(r.pobj, r.dobj, kTol);
      for (size_t j = 0; j < k.x.size(); ++j) EXPECT_NEAR(s.xx[j], k.x[j], 1e-9) << "column " << j;
      expect_valid_basis(t.task, p, s);
    }
}

// Hot start: after a bound change and after a cost change, the simplex
// optimizers restart from the previous basis and reach the optimum of a
// cold solve of the changed problem in few iterations.
TEST(SimplexHotStart, BoundAndCostChangesReachTheNewOptimumQuickly)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/simng/scfxm1.mps.gz";
  for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
    Task hot;
    ASSERT_EQ(ZLM_readdata(hot.task, path.c_str()), 0);
    hot.use(optimizer);
    EXPECT_EQ(hot.solve(), ZLM_RES_OK);
    ASSERT_EQ(hot.solsta(), ZLM_SOL_STA_OPTIMAL);
    const int32_t cold_iters = hot.iterations();
    ASSERT_GT(cold_iters, 20);
    // Changes: the first basic column with a positive value gets an upper
    // bound at half its value; then the cost of column 0 doubles.
    int32_t numvar = 0;
    ASSERT_EQ(ZLM_getnumvar(hot.task, &numvar), 0);
    std::vector<double> xx(numvar);
    std::vector<int32_t> skx(numvar);
    ASSERT_EQ(ZLM_getxx(hot.task, ZLM_SOL_BAS, xx.data()), 0);
    ASSERT_EQ(ZLM_getskx(hot.task, ZLM_SOL_BAS, skx.data()), 0);
    int32_t k = 0;
    while (k < numvar && !(skx[k] == ZLM_SK_BAS && xx[k] > 1e-3)) ++k;
    ASSERT_LT(k, numvar);
    double c0 = 0.0;
    ASSERT_EQ(ZLM_getcj(hot.task, 0, &c0), 0);
    for (int32_t change = 0; change < 2; ++change) {
      Task cold;
      ASSERT_EQ(ZLM_readdata(cold.task, path.c_str()), 0);
      cold.use(optimizer);
      for (ZLMtask_t t : {hot.task, cold.task}) {
        ASSERT_EQ(ZLM_putvarbound(t, k, ZLM_BK_RA, 0.0, 0.5 * xx[k]), 0);
        if (change == 1) ASSERT_EQ(ZLM_putcj(t, 0, 2.0 * c0 + 1.0), 0);
      }
      EXPECT_EQ(hot.solve(), ZLM_RES_OK);
      EXPECT_EQ(cold.solve(), ZLM_RES_OK);
      ASSERT_EQ(hot.solsta(), ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(cold.solsta(), ZLM_SOL_STA_OPTIMAL);
      double hv = 0.0, cv = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(hot.task, ZLM_SOL_BAS, &hv), 0);
      ASSERT_EQ(ZLM_getprimalobj(cold.task, ZLM_SOL_BAS, &cv), 0);
      EXPECT_NEAR(hv, cv, 1e-9 * (1.0 + std::fabs(cv)));
      EXPECT_LT(hot.iterations(), cold_iters / 4) << "change " << change;
      const Problem p = zolmatest::gather(hot.task);
      const Solution s = zolmatest::fetch(hot.task, p, ZLM_SOL_BAS);
      const Check r = zolmatest::check(p, s, 1.0, kTol);
      EXPECT_LE(r.pviol, kTol);
      EXPECT_LE(r.dviol, kTol);
    }
  }
}

// A badly scaled random LP (row and column scales from 1e-4 to 1e4) solved
// again from its own optimal basis: two basic slacks sit 1e-11 (scaled)
// beyond their bounds by rounding alone, and no column can move them. The
// primal loop claimed infeasibility at once, the claim failed its check in
// double and in double-double, and the run gave up with a numerical
// problem; the cold start reaches the optimum, so the hot start falls back
// to it.
TEST(SimplexHotStart, BasisThatRoundingLeavesInfeasibleFallsBackToACrashBasis)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/simng/hot_rounding_infeasible_basis.mps.gz";
  Task t;
  ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0);
  t.use(ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  EXPECT_EQ(t.solve(), ZLM_RES_OK);
  ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
  double before = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(t.task, ZLM_SOL_BAS, &before), 0);
  EXPECT_EQ(t.solve(), ZLM_RES_OK);
  ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
  const Problem p = zolmatest::gather(t.task);
  const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
  const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, s, 1.0, kTol));
  EXPECT_LE(r.primal, kTol);
  EXPECT_LE(r.dual, kTol);
  EXPECT_LE(r.gap, kTol);
  double after = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(t.task, ZLM_SOL_BAS, &after), 0);
  EXPECT_NEAR(after, before, 1e-9 * (1.0 + std::fabs(before)));
  expect_valid_basis(t.task, p, s);
}

// greenbea with upper bounds on three of its columns, which the optimum of
// the original problem exceeds. Along the primal path entries of the
// solved column a million times smaller than its largest, too small to
// pivot on, still carry basic columns across their bounds: a step (a flip
// above all) that trusts only the larger ones raised the sum of
// infeasibilities, or left phase 2 for phase 1, and the next step undid
// it, for hundreds of thousands of iterations. Cold through the primal
// simplex, and through the dual simplex from the original optimum (which
// hands over to primal phase 1), the run must end at the optimum in a
// few thousand iterations.
TEST(SimplexPrimal, BoundedGreenbeaEndsWithoutGoingRoundInCircles)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  const std::pair<const char *, double> bounds[] = {{"AAL.....", 747272.1109434338},
                                                    {"AD2.....", 1044.37835070745},
                                                    {"AIS.....", 22660.075276648175}};
  constexpr double kOptimum = -6.7054625262e7;
  struct Run {
    const char *name;
    int32_t optimizer;
    bool hot;  // from the optimum of the original problem
    int32_t most;
  };
  for (const Run &run : {Run{"primal", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, false, 30000},
                         Run{"dual_hot", ZLM_OPTIMIZER_DUAL_SIMPLEX, true, 30000}}) {
    SCOPED_TRACE(run.name);
    Task t;
    ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0) << path;
    t.use(run.optimizer);
    if (run.hot) {
      EXPECT_EQ(t.solve(), ZLM_RES_OK);
      ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    }
    for (const auto &[name, up] : bounds) {
      int32_t asgn = 0, j = -1;
      ASSERT_EQ(ZLM_getvarnameindex(t.task, name, &asgn, &j), 0);
      ASSERT_EQ(asgn, 1) << name;
      ASSERT_EQ(ZLM_chgvarbound(t.task, j, 0, 1, up), 0);
    }
    EXPECT_EQ(t.solve(), ZLM_RES_OK);
    ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    EXPECT_LT(t.iterations(), run.most);
    const Problem p = zolmatest::gather(t.task);
    const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
    const Check r = zolmatest::check(p, s, 1.0, kTol);
    EXPECT_NEAR(r.pobj, kOptimum, 1e-8 * std::fabs(kOptimum));
    EXPECT_NEAR(r.dobj, kOptimum, 1e-8 * std::fabs(kOptimum));
    EXPECT_LE(r.pviol, kTol);
    EXPECT_LE(r.dviol, kTol);
    std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(t.task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(t.task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, kTol), "");
    // A nonbasic variable sits exactly on the bound its key names.
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (skx[j] == ZLM_SK_LOW || skx[j] == ZLM_SK_FIX) EXPECT_EQ(s.xx[j], p.blx[j]) << j;
      if (skx[j] == ZLM_SK_UPR) EXPECT_EQ(s.xx[j], p.bux[j]) << j;
    }
  }
}

// An ill-conditioned problem with a planted vertex: rows of the 7×7
// Hilbert matrix times lcm(1..15) (integers, so H·1 is exact in double)
// and scaled by powers of ten, H x ≥ H·1 over free columns,
// minimizing (Hᵀ1)ᵀx. The optimum is x = 1 with every row active, y = 1,
// and its basis holds all columns: the basic values come from a solve with
// H (condition near 1e9), which double-double must get to far more digits
// than double can.
TEST(SimplexPrecision, DoubleDoubleIsTighterOnAScaledHilbertSystem)
{
  const int32_t n = 7;
  Small q;
  q.c.assign(n, 0.0);
  q.blx.assign(n, -kInf);
  q.bux.assign(n, kInf);
  for (int32_t i = 0; i < n; ++i) {
    std::vector<double> row(n);
    double rhs = 0.0;
    const double scale = std::pow(10.0, i % 3);
    for (int32_t j = 0; j < n; ++j) {
      row[j] = scale * (360360.0 / (i + j + 1));
      rhs += row[j];
      q.c[j] += row[j];
    }
    q.a.push_back(row);
    q.blc.push_back(rhs);
    q.buc.push_back(kInf);
  }
  double err[2] = {0.0, 0.0};
  for (int32_t k = 0; k < 2; ++k) {
    Task t;
    load(t.task, q);
    t.use(ZLM_OPTIMIZER_DUAL_SIMPLEX,
          k == 0 ? ZLM_SIM_PRECISION_NORMAL : ZLM_SIM_PRECISION_EXTENDED);
    const Problem p = zolmatest::gather(t.task);
    EXPECT_EQ(t.solve(), ZLM_RES_OK);
    if (k == 1) ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    if (t.solsta() == ZLM_SOL_STA_OPTIMAL) {
      const Solution s = zolmatest::fetch(t.task, p, ZLM_SOL_BAS);
      const Check r = zolmatest::check(p, s, 1.0, kTol);
      EXPECT_LE(r.pviol, kTol);
      EXPECT_LE(r.dviol, kTol);
    }
    std::vector<double> xx(n);
    ASSERT_EQ(ZLM_getxx(t.task, ZLM_SOL_BAS, xx.data()), 0);
    for (double v : xx) err[k] = std::max(err[k], std::fabs(v - 1.0));
  }
  EXPECT_LE(err[1], 1e-12);
  EXPECT_LT(err[1], err[0]);
}

}  // namespace
