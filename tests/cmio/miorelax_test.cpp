// The node relaxation of linear problems on the simplex engine: answers
// against the library's interior-point optimizer on the same problem, the
// duals and bases it returns, hot starts from a parent's basis, verdicts of
// infeasible and unbounded nodes and the rows their certificates give, cut
// rows, and the tableau rows that Gomory cuts are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/conflict.h"
#include "cmio/include/cut.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Lp {
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  std::vector<double> c, lb, ub;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup;
  std::vector<char> isint;
};

int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// A random problem with boxed integer and continuous variables and mixed
// row senses; the box makes every relaxation bounded.
Lp randomlp(std::mt19937 &rng, int32_t n, int32_t m)
{
  std::uniform_int_distribution<int32_t> coef(-6, 9), kind(0, 2);
  Lp lp;
  for (int32_t j = 0; j < n; ++j) {
    lp.c.push_back(coef(rng));
    lp.lb.push_back(j % 3 == 2 ? -2.0 : 0.0);
    lp.ub.push_back(j % 4 == 1 ? 10.0 : 4.0);
    lp.isint.push_back(j % 2 == 0);
  }
  for (int32_t i = 0; i < m; ++i) {
    std::vector<double> a(n, 0.0);
    double mid = 0.0;
    for (int32_t j = 0; j < n; ++j)
      if (rng() % 3 != 0) {
        a[j] = coef(rng);
        mid += a[j] * 0.5 * (lp.lb[j] + lp.ub[j]) * 0.5;
      }
    lp.rows.push_back(a);
    const int32_t k = kind(rng);
    lp.rlo.push_back(k == 1 ? -inf : mid - 3.0);
    lp.rup.push_back(k == 0 ? inf : mid + 4.0);
  }
  return lp;
}

class Relax : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override
  {
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  void load(const Lp &lp)
  {
    const int32_t n = static_cast<int32_t>(lp.c.size());
    const int32_t m = static_cast<int32_t>(lp.rows.size());
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    ASSERT_EQ(ZLM_putobjsense(task, lp.sense), 0);
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, lp.c[j]), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lp.lb[j], lp.ub[j]), lp.lb[j], lp.ub[j]), 0);
      if (lp.isint[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      for (int32_t j = 0; j < n; ++j)
        if (lp.rows[i][j] != 0.0) {
          sub.push_back(j);
          val.push_back(lp.rows[i][j]);
        }
      ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
      ASSERT_EQ(ZLM_putconbound(task, i, boundkey(lp.rlo[i], lp.rup[i]), lp.rlo[i], lp.rup[i]), 0);
    }
    prob = ZLMI_prob{};
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  }

  // Adds x0^2 to the loaded problem's objective and builds its relaxation
  // again: a quadratic relaxation, solved on the child task.
  void squarefirst()
  {
    ZLMI_relax_free(&relax);
    ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 2.0), 0);
    prob = ZLMI_prob{};
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  }

  // The optimum of the continuous relaxation with bounds lb, ub by the
  // interior-point optimizer on a copy of the task, in the minimized sense;
  // NaN when it is infeasible.
  double reference(const std::vector<double> &lb, const std::vector<double> &ub)
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_clonetask(task, &t), 0);
    for (int32_t j = 0; j < prob.numvar; ++j) {
      EXPECT_EQ(ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT), 0);
      EXPECT_EQ(ZLM_putvarbound(t, j, boundkey(lb[j], ub[j]), lb[j], ub[j]), 0);
    }
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_optimize(t), 0);
    int32_t solsta = 0;
    EXPECT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta), 0);
    double obj = std::nan("");
    if (solsta == ZLM_SOL_STA_OPTIMAL) EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_ITR, &obj), 0);
    ZLM_deletetask(&t);
    return prob.sign * obj;
  }

  // An optimal answer holds the bounds and rows, its bound lies below its
  // objective, its reduced costs are c - A'y with the signs their bounds
  // allow, and its basis has one basic column per row.
  void expectsound(const ZLMI_relaxsol &sol, const std::vector<double> &lb,
                   const std::vector<double> &ub)
  {
    ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
    const int32_t n = prob.numvar, m = prob.numcon;
    const int32_t q = ZLMI_relax_numcuts(relax);
    for (int32_t j = 0; j < n; ++j) {
      EXPECT_GE(sol.x[j], lb[j] - 1e-7);
      EXPECT_LE(sol.x[j], ub[j] + 1e-7);
    }
    std::vector<double> act(m);
    ZLMI_prob_activities(prob, sol.x.data(), act.data());
    for (int32_t i = 0; i < m; ++i) {
      EXPECT_GE(act[i], prob.rlo[i] - 1e-6);
      EXPECT_LE(act[i], prob.rup[i] + 1e-6);
    }
    EXPECT_NEAR(sol.objval, ZLMI_prob_linobj(prob, sol.x.data()), 1e-6);
    EXPECT_LE(sol.bound, sol.objval + 1e-6);
    ASSERT_TRUE(sol.hasbasis);
    ASSERT_EQ(sol.y.size(), static_cast<size_t>(m + q));
    ASSERT_EQ(sol.basis.size(), static_cast<size_t>(n + 2 * (m + q)));
    int32_t basic = 0;
    for (uint8_t st : sol.basis) basic += st == SIM_BS;
    EXPECT_EQ(basic, m + q);
    for (int32_t j = 0; j < n; ++j) {
      double d = prob.c[j];
      for (int64_t k = prob.colbeg[j]; k < prob.colbeg[j + 1]; ++k)
        d -= prob.colval[k] * sol.y[prob.colind[k]];
      if (q == 0) EXPECT_NEAR(sol.redcost[j], d, 1e-6) << "column " << j;
      if (sol.redcost[j] > 1e-6) EXPECT_NEAR(sol.x[j], lb[j], 1e-6);
      if (sol.redcost[j] < -1e-6) EXPECT_NEAR(sol.x[j], ub[j], 1e-6);
    }
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_prob prob;
  ZLMI_settings settings;
  ZLMI_relax *relax = nullptr;
};

// Random problems and random branchings: each node's answer agrees with
// the interior-point optimizer, from the parent's basis and from scratch.
TEST_F(Relax, NodesAgreeWithInteriorPointFromHotAndColdStarts)
{
  std::mt19937 rng(7);
  int32_t optimal = 0, infeasible = 0;
  for (int32_t trial = 0; trial < 12; ++trial) {
    const Lp lp = randomlp(rng, 8 + trial % 5, 5 + trial % 4);
    load(lp);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ZLMI_relaxsol parent;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, nullptr, &parent), 0);
    const double ref = reference(lb, ub);
    if (std::isnan(ref)) {
      EXPECT_EQ(parent.status, ZLMI_RELAX_INFEAS);
      ++infeasible;
      continue;
    }
    expectsound(parent, lb, ub);
    EXPECT_NEAR(parent.objval, ref, 1e-5 * (1 + std::fabs(ref)));
    // A dive of branchings on fractional variables.
    for (int32_t depth = 0; depth < 6 && parent.status == ZLMI_RELAX_OPTIMAL; ++depth) {
      int32_t j = -1;
      for (int32_t k = 0; k < prob.numvar && j < 0; ++k)
        if (prob.isint[k] && std::fabs(parent.x[k] - std::nearbyint(parent.x[k])) > 1e-6) j = k;
      if (j < 0) break;
      if (rng() % 2)
        ub[j] = std::floor(parent.x[j]);
      else
        lb[j] = std::ceil(parent.x[j]);
      ZLMI_relaxsol hot, cold;
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &parent.basis, &hot), 0);
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, nullptr, &cold), 0);
      const ZLMI_relaxbasis none;
      ZLMI_relaxsol scratch;
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &none, &scratch), 0);
      const double r = reference(lb, ub);
      if (std::isnan(r)) {
        EXPECT_EQ(hot.status, ZLMI_RELAX_INFEAS);
        EXPECT_EQ(scratch.status, ZLMI_RELAX_INFEAS);
        ++infeasible;
        break;
      }
      expectsound(hot, lb, ub);
      expectsound(scratch, lb, ub);
      EXPECT_NEAR(hot.objval, r, 1e-5 * (1 + std::fabs(r)));
      EXPECT_NEAR(cold.objval, r, 1e-5 * (1 + std::fabs(r)));
      EXPECT_NEAR(scratch.objval, r, 1e-5 * (1 + std::fabs(r)));
      ++optimal;
      parent = hot;
    }
  }
  // The table must reach both verdicts to mean something.
  EXPECT_GT(optimal, 10);
  EXPECT_GT(infeasible, 0);
}

// The parent's basis saves iterations: one bound change needs few dual
// simplex steps where a start from scratch needs many.
TEST_F(Relax, HotStartTakesFewIterations)
{
  std::mt19937 rng(11);
  Lp lp = randomlp(rng, 40, 25);
  load(lp);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  ZLMI_relaxsol root;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &root), 0);
  ASSERT_EQ(root.status, ZLMI_RELAX_OPTIMAL);
  int64_t hotiter = 0, colditer = 0, nodes = 0;
  for (int32_t j = 0; j < prob.numvar; ++j) {
    if (root.x[j] - lb[j] < 0.5) continue;
    std::vector<double> u(ub);
    u[j] = std::floor(root.x[j] - 0.5);
    ZLMI_relaxsol hot, scratch;
    const ZLMI_relaxbasis none;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), u.data(), -1.0, &root.basis, &hot), 0);
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), u.data(), -1.0, &none, &scratch), 0);
    ASSERT_EQ(hot.status, scratch.status);
    if (hot.status == ZLMI_RELAX_OPTIMAL) EXPECT_NEAR(hot.objval, scratch.objval, 1e-6);
    hotiter += hot.iterations;
    colditer += scratch.iterations;
    ++nodes;
  }
  ASSERT_GT(nodes, 3);
  EXPECT_LT(2 * hotiter, colditer);
}

// Strong-branching trials keep to their iteration limit: a trial stopped
// there is unknown, and the dual bound it may give lies below the child's
// optimum; a trial given enough iterations agrees with the full solve.
TEST_F(Relax, TrialsKeepToTheirIterationLimit)
{
  std::mt19937 rng(11);
  load(randomlp(rng, 40, 25));
  const std::vector<double> lb(prob.lb);
  ZLMI_relaxsol root;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), prob.ub.data(), -1.0, &root), 0);
  ASSERT_EQ(root.status, ZLMI_RELAX_OPTIMAL);
  int32_t stopped = 0;
  for (int32_t j = 0; j < prob.numvar; ++j) {
    if (root.x[j] - lb[j] < 0.5) continue;
    std::vector<double> ub(prob.ub);
    ub[j] = std::floor(root.x[j] - 0.5);
    ZLMI_relaxsol full, trial;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &root.basis, &full), 0);
    ASSERT_NE(full.status, ZLMI_RELAX_UNKNOWN);
    for (int64_t limit : {int64_t{1}, int64_t{500}}) {
      ASSERT_EQ(
          ZLMI_relax_solvetrial(relax, lb.data(), ub.data(), -1.0, &root.basis, limit, &trial), 0);
      EXPECT_LE(trial.iterations, limit);
      if (trial.status == ZLMI_RELAX_UNKNOWN) {
        ++stopped;
        EXPECT_EQ(trial.iterations, limit);
        EXPECT_TRUE(ZLMI_babjob_relaxhititerlimit(trial));
        EXPECT_FALSE(ZLMI_babjob_relaxnumerical(trial));
        EXPECT_FALSE(ZLMI_babjob_relaxhitcutoff(trial));
        if (trial.dualbound && full.status == ZLMI_RELAX_OPTIMAL)
          EXPECT_LE(trial.bound, full.objval + 1e-6 * (1 + std::fabs(full.objval)));
        continue;
      }
      EXPECT_FALSE(trial.dualbound);
      EXPECT_FALSE(ZLMI_babjob_relaxhititerlimit(trial));
      ASSERT_EQ(trial.status, full.status);
      if (full.status == ZLMI_RELAX_OPTIMAL) EXPECT_NEAR(trial.objval, full.objval, 1e-6);
    }
  }
  EXPECT_GT(stopped, 0);
  // After the trials a full solve finds no leftover limit.
  ZLMI_relaxsol again;
  ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), prob.ub.data(), -1.0, nullptr, &again), 0);
  ASSERT_EQ(again.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_EQ(again.stop, 0u);
  EXPECT_NEAR(again.objval, root.objval, 1e-6);
}

// Infeasible and unbounded relaxations, and a maximization whose values
// come back in the minimized sense.
TEST_F(Relax, VerdictsAndSense)
{
  Lp lp;
  lp.c = {1.0, 1.0};
  lp.lb = {0.0, 0.0};
  lp.ub = {inf, inf};
  lp.isint = {1, 0};
  lp.rows = {{1.0, 1.0}};
  lp.rlo = {2.0};
  lp.rup = {inf};
  lp.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  load(lp);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  EXPECT_EQ(sol.status, ZLMI_RELAX_UNBOUNDED);
  EXPECT_FALSE(sol.hasbasis);
  // Boxed: maximize x + y over x + y >= 2, x <= 1, y <= 3 gives -4 minimized.
  ub = {1.0, 3.0};
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  expectsound(sol, lb, ub);
  EXPECT_NEAR(sol.objval, -4.0, 1e-9);
  EXPECT_NEAR(sol.bound, -4.0, 1e-7);
  // x + y >= 2 with x, y <= 0.5 is infeasible.
  ub = {0.5, 0.5};
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  EXPECT_EQ(sol.status, ZLMI_RELAX_INFEAS);
  EXPECT_FALSE(sol.hasbasis);
}

// A node with every integer fixed whose rows of fixed integers miss their
// sides: by up to 3e-8 the point is within the tolerance and the answer
// optimal (the simplex engine, at its own 1e-9, can neither meet such a
// row nor prove it infeasible, and had left these nodes undecided); by
// 1e-4 no answer may be optimal.
TEST_F(Relax, RowsOfFixedIntegersMissingTheirSidesWithinTheTolerance)
{
  struct Case {
    double miss;  // how far the row of fixed integers misses its side
    bool optimal;
  };
  for (const Case &k : {Case{1e-8, true}, Case{3e-8, true}, Case{-3e-8, true}, Case{1e-4, false}}) {
    SCOPED_TRACE(k.miss);
    // -x0 + 3 x1 - x3 = 3 - miss at x = (1, 1, 0, -1, 1); x5 closes the
    // equation -3 x2 - 2 x4 + x5 = -4.5 and a tiny coefficient of x5 sits
    // in a row of the integers.
    Lp lp;
    lp.c = {1.0, 1.0, -1.0, 3.0, -3.0, 1.5};
    lp.lb = {-2.0, 0.0, 0.0, -1.0, 0.0, -inf};
    lp.ub = {1.0, 1.0, 1.0, 1.0, 1.0, 50.0};
    lp.isint = {1, 1, 1, 1, 1, 0};
    lp.rows = {{3.0, 3.0, 0.0, -1.0, 3.0, 0.0},
               {-1.0, 3.0, 0.0, -1.0, 0.0, 0.0},
               {-1.5, -1.5, 0.0, 0.5, -1.5, -2e-9},
               {0.0, 0.0, -3.0, 0.0, -2.0, 1.0}};
    lp.rlo = {8.0, 3.0 - k.miss, -inf, -4.5};
    lp.rup = {inf, 3.0 - k.miss, -4.0, -4.5};
    load(lp);
    const std::vector<double> x = {1.0, 1.0, 0.0, -1.0, 1.0};
    std::vector<double> lb(prob.lb), ub(prob.ub), plb, pub;
    for (int32_t j = 0; j < 5; ++j) lb[j] = ub[j] = x[j];
    plb = lb;
    pub = ub;
    plb[2] = 0.0;
    pub[2] = 1.0;
    // The node as the relaxation's first solve (from scratch), then hot
    // from the basis of its parent (x2 free).
    ZLMI_relaxsol parent, sol;
    for (int32_t run = 0; run < 2; ++run) {
      const ZLMI_relaxbasis *start = nullptr;
      if (run == 1) {
        ASSERT_EQ(ZLMI_relax_solve(relax, plb.data(), pub.data(), -1.0, &parent), 0);
        if (parent.hasbasis) start = &parent.basis;
      }
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, start, &sol), 0);
      if (!k.optimal) {
        EXPECT_NE(sol.status, ZLMI_RELAX_OPTIMAL);
        continue;
      }
      ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
      // The simplex answered, with the basis the node's children start
      // from (the interior-point fallback leaves none).
      EXPECT_TRUE(sol.hasbasis);
      EXPECT_NEAR(sol.x[5], -2.5, 1e-6);
      EXPECT_NEAR(sol.objval, -7.75, 1e-6);
      EXPECT_LE(sol.bound, sol.objval + 1e-6);
      std::vector<double> act(prob.numcon);
      ZLMI_prob_activities(prob, sol.x.data(), act.data());
      for (int32_t i = 0; i < prob.numcon; ++i) {
        EXPECT_GE(act[i], prob.rlo[i] - 1e-6);
        EXPECT_LE(act[i], prob.rup[i] + 1e-6);
      }
    }
  }
}

// An infeasible node's certificate, from the simplex engine or from the
// child task, taken by the dual-ray analysis, gives a row that every
// integer point of the problem meets and the node's box violates. Pure
// integer problems on small boxes, so that the points can be enumerated;
// nodes are random vertices and half-boxes of the box.
TEST_F(Relax, InfeasibleNodesLeaveValidDualRayRows)
{
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coef(-4, 5), kind(0, 2);
  int32_t infeasiblein[2] = {0, 0}, derivedin[2] = {0, 0};
  for (int32_t trial = 0; trial < 60; ++trial) {
    const int32_t n = 5, m = 3 + trial % 3;
    Lp lp;
    for (int32_t j = 0; j < n; ++j) {
      lp.c.push_back(coef(rng));
      lp.lb.push_back(j % 2 == 0 ? -1.0 : 0.0);
      lp.ub.push_back(lp.lb.back() + 2.0);
      lp.isint.push_back(1);
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<double> a(n);
      for (double &v : a) v = coef(rng);
      lp.rows.push_back(a);
      const int32_t k = kind(rng);
      lp.rlo.push_back(k == 1 ? -inf : -1.0 - static_cast<double>(rng() % 3));
      lp.rup.push_back(k == 0 ? inf : 1.0 + static_cast<double>(rng() % 3));
    }
    load(lp);
    // The integer points that meet the rows.
    std::vector<std::vector<double>> points;
    std::vector<double> x(prob.lb), act(prob.numcon);
    for (;;) {
      ZLMI_prob_activities(prob, x.data(), act.data());
      bool ok = true;
      for (int32_t i = 0; i < prob.numcon; ++i)
        ok = ok && act[i] >= prob.rlo[i] - 1e-9 && act[i] <= prob.rup[i] + 1e-9;
      if (ok) points.push_back(x);
      int32_t j = 0;
      while (j < n && x[j] >= prob.ub[j]) x[j] = prob.lb[j], ++j;
      if (j == n) break;
      x[j] += 1.0;
    }
    for (int32_t node = 0; node < 8; ++node) {
      std::vector<double> lb(prob.lb), ub(prob.ub);
      for (int32_t j = 0; j < n; ++j) {
        const uint32_t pick = rng() % 3;
        if (pick == 0) ub[j] = lb[j] + (node % 2);
        if (pick == 1) lb[j] = ub[j] - (node % 2);
      }
      const int32_t mode = node < 6 ? ZLMI_RELAXMODE_SIMPLEX : ZLMI_RELAXMODE_CHILD;
      ASSERT_EQ(ZLMI_relax_setmode(relax, mode), ZLMI_RES_OK);
      ZLMI_relaxsol sol;
      ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
      if (sol.status != ZLMI_RELAX_INFEAS) continue;
      ++infeasiblein[mode];
      ASSERT_EQ(sol.y.size(), static_cast<size_t>(prob.numcon));
      ZLMI_conflictrow row;
      if (!ZLMI_conflict_dualray(prob, settings, prob.lb.data(), prob.ub.data(), lb.data(),
                                 ub.data(), sol.y, true, 0.0, &row))
        continue;
      ++derivedin[mode];
      for (const auto &p : points) {
        double a = 0.0;
        for (size_t k = 0; k < row.ind.size(); ++k) a += row.val[k] * p[row.ind[k]];
        EXPECT_GE(a, row.lo - 1e-7 * std::max(1.0, std::fabs(a))) << "trial " << trial;
      }
      double maxact = 0.0;
      for (size_t k = 0; k < row.ind.size(); ++k)
        maxact += row.val[k] * (row.val[k] > 0 ? ub[row.ind[k]] : lb[row.ind[k]]);
      EXPECT_LT(maxact, row.lo);
    }
  }
  // Most certificates of either engine must give a row (a wrong sign
  // would give none).
  for (int32_t mode : {ZLMI_RELAXMODE_CHILD, ZLMI_RELAXMODE_SIMPLEX}) {
    EXPECT_GT(infeasiblein[mode], 10) << mode;
    EXPECT_GT(2 * derivedin[mode], infeasiblein[mode]) << mode;
  }
}

// A hot start is solved unscaled; its answer must still be optimal in the
// view of scaled rows and columns. Each case fixes integers one by one at
// the optimum's values, each node hot from the one before: each bounds the
// last, whose optimum is given.
// - A slack: c1 has -6468081.7 x6 and the objective -3.7e-5 x6. With c1
//   tight at x6 = 1.76 the reduced cost of c1's slack is 5.7e-12, within
//   the dual tolerance, yet moving that slack lets x6 reach 2481 and gains
//   0.09 of objective.
// - A variable: x7 enters c2 with 1.1e-5 alone, across [2032677, 2562944].
//   With x1 fixed at -2 the hot start ended with x7 basic and a reduced
//   cost of 8.5e-11 on it, within the dual tolerance, its dual objective
//   4.5e-5 below its primal one, x3 = 0 where x3 = 1 gains 3e-5.
TEST_F(Relax, HotStartsMeetTheDualToleranceOfScaledRowsAndColumns)
{
  struct Case {
    const char *name;
    Lp lp;
    std::vector<std::pair<int32_t, double>> fixings;
    double optimum;
  };
  Case cases[2];
  {
    Case &c = cases[0];
    c.name = "slack";
    c.lp.c = {-1, 4, -2, 6, 3, -4, -3.6966926924165446e-05, 1};
    c.lp.lb = {0, 1, 0, 0, 0, 0, -inf, -inf};
    c.lp.ub = {1, 3, 5, 1, 1, 1, inf, inf};
    c.lp.isint = {1, 1, 1, 1, 1, 1, 0, 0};
    c.lp.rows = {{0, 0, -2.5, -3, 0, 4, 0.5, 2259.2244365975475},
                 {-4, 0, 1, 0, 0, 0, -6468081.736670837, -3},
                 {5, 0, 6.252181920393416e-05, 0, -0.5, 4, 0, -5}};
    c.lp.rlo = {-inf, -inf, -inf};
    c.lp.rup = {1254, -11392654.25, -0.05713085624669212};
    c.fixings = {{0, 0}, {5, 0}, {1, 1}, {2, 5}, {3, 0}, {4, 0}};
    c.optimum = -6.08022954;
  }
  {
    Case &c = cases[1];
    c.name = "variable";
    c.lp.c = {2, 0, 0, -2.9960072528869247e-05, 4, 0, -8.753310799157294e-05, 0};
    c.lp.lb = {0, -3, 0, 0, 0, -inf, 0, 2032676.9821700745};
    c.lp.ub = {1, -2, 0, 1, 1, inf, inf, 2562943.9609193928};
    c.lp.isint = {1, 1, 1, 1, 1, 0, 0, 0};
    c.lp.rows = {{0, 0, 0, 0, 0, 1, -0.0006516576245504135, 0},
                 {-2.5, 0, 0, 0, -4, 3, 5, 0},
                 {2, 5, 0, 4, 5, 0, 0, 1.131512660694889e-05}};
    c.lp.rlo = {-1.1915281685718522, -inf, 19.00001640430159};
    c.lp.rup = {-0.05317344496577053, 18.5, 19.00001640430159};
    c.fixings = {{1, -2}};
    c.optimum = -4.16260429e-04;
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(c.lp);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ZLMI_relaxsol root;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &root), 0);
    ASSERT_EQ(root.status, ZLMI_RELAX_OPTIMAL);
    ZLMI_relaxsol node = root;
    for (const auto &[j, v] : c.fixings) {
      SCOPED_TRACE(j);
      lb[j] = ub[j] = v;
      ZLMI_relaxsol next;
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &node.basis, &next), 0);
      ASSERT_EQ(next.status, ZLMI_RELAX_OPTIMAL);
      EXPECT_LE(next.objval, c.optimum + 1e-6);
      node = next;
    }
    EXPECT_NEAR(node.objval, c.optimum, 1e-6);
    EXPECT_NEAR(node.bound, node.objval, 1e-9);
  }
}

// Cut rows change the relaxation as rows of the problem would, leave with
// their removal, and stored bases of either shape remain valid starts.
TEST_F(Relax, CutRowsActLikeRows)
{
  std::mt19937 rng(5);
  const Lp lp = randomlp(rng, 10, 6);
  // The same problem with two more rows, as the reference.
  Lp withcuts = lp;
  const std::vector<std::vector<double>> cuts = {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                                 {0, 0, 0, 2, -1, 0, 0, 1, 0, 0}};
  const double cutlo[2] = {-inf, 1.0}, cutup[2] = {2.5, 6.0};
  for (int32_t k = 0; k < 2; ++k) {
    withcuts.rows.push_back(cuts[k]);
    withcuts.rlo.push_back(cutlo[k]);
    withcuts.rup.push_back(cutup[k]);
  }
  load(withcuts);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  const double refcut = reference(lb, ub);
  load(lp);
  const double refplain = reference(lb, ub);
  ASSERT_FALSE(std::isnan(refcut));
  ASSERT_FALSE(std::isnan(refplain));

  ZLMI_relaxsol plain;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &plain), 0);
  EXPECT_NEAR(plain.objval, refplain, 1e-6);
  for (int32_t k = 0; k < 2; ++k) {
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (int32_t j = 0; j < 10; ++j)
      if (cuts[k][j] != 0.0) {
        ind.push_back(j);
        val.push_back(cuts[k][j]);
      }
    ASSERT_EQ(ZLMI_relax_addcut(relax, static_cast<int32_t>(ind.size()), ind.data(), val.data(),
                                cutlo[k], cutup[k]),
              ZLMI_RES_OK);
  }
  ASSERT_EQ(ZLMI_relax_numcuts(relax), 2);
  // The last basis was made before the cuts: no tableau rows from it.
  std::vector<int32_t> head;
  EXPECT_FALSE(ZLMI_relax_basishead(relax, &head));
  ZLMI_relaxsol cut;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &cut), 0);
  EXPECT_NEAR(cut.objval, refcut, 1e-6);
  expectsound(cut, lb, ub);
  // The cut rows hold at the answer.
  for (int32_t k = 0; k < 2; ++k) {
    double a = 0.0;
    for (int32_t j = 0; j < 10; ++j) a += cuts[k][j] * cut.x[j];
    EXPECT_GE(a, cutlo[k] - 1e-6);
    EXPECT_LE(a, cutup[k] + 1e-6);
  }
  // The basis from before the cuts is still a start.
  ZLMI_relaxsol old;
  ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &plain.basis, &old), 0);
  EXPECT_NEAR(old.objval, refcut, 1e-6);
  // Removing the first cut renumbers the second as cut 0; removing both
  // gives the problem back.
  const int32_t first = 0;
  ASSERT_EQ(ZLMI_relax_removecuts(relax, 1, &first), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_relax_numcuts(relax), 1);
  const int32_t bad[2] = {0, 0};
  EXPECT_NE(ZLMI_relax_removecuts(relax, 2, bad), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_relax_removecuts(relax, 1, &first), ZLMI_RES_OK);
  ZLMI_relaxsol back;
  ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &cut.basis, &back), 0);
  EXPECT_NEAR(back.objval, refplain, 1e-6);
  // Bad cut rows are refused.
  const int32_t dup[2] = {1, 1};
  const double two[2] = {1.0, 1.0};
  EXPECT_NE(ZLMI_relax_addcut(relax, 2, dup, two, 0.0, 1.0), ZLMI_RES_OK);
  const int32_t out[1] = {10};
  EXPECT_NE(ZLMI_relax_addcut(relax, 1, out, two, 0.0, 1.0), ZLMI_RES_OK);
  EXPECT_NE(ZLMI_relax_addcut(relax, 1, dup, two, 2.0, 1.0), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_relax_numcuts(relax), 0);
}

// Each tableau row is an identity of the rows: it has 1 at its basic
// position, no other basic position, and sums to zero at the answer and at
// any other point with the slacks set to the row activities.
TEST_F(Relax, TableauRowsAreIdentitiesOfTheRows)
{
  std::mt19937 rng(3);
  const Lp lp = randomlp(rng, 12, 7);
  load(lp);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  const int32_t cutind[3] = {0, 4, 9};
  const double cutval[3] = {1.0, -2.0, 1.5};
  ASSERT_EQ(ZLMI_relax_addcut(relax, 3, cutind, cutval, -inf, 7.0), ZLMI_RES_OK);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  const int32_t n = prob.numvar, m = prob.numcon, rows = m + 1;
  std::vector<int32_t> head;
  ASSERT_TRUE(ZLMI_relax_basishead(relax, &head));
  ASSERT_EQ(head.size(), static_cast<size_t>(rows));
  std::vector<char> basic(n + rows, 0);
  for (int32_t p : head)
    if (p >= 0) basic[p] = 1;
  // Points: the answer and a random one, each with its slack activities.
  auto complete = [&](std::vector<double> x) {
    std::vector<double> act(m);
    ZLMI_prob_activities(prob, x.data(), act.data());
    double c = 0.0;
    for (int32_t k = 0; k < 3; ++k) c += cutval[k] * x[cutind[k]];
    x.insert(x.end(), act.begin(), act.end());
    x.push_back(c);
    return x;
  };
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  std::vector<double> random(n);
  for (double &v : random) v = u(rng);
  const std::vector<double> points[2] = {complete(sol.x), complete(random)};
  // Nonbasic positions sit at their bounds, so the answer's identity holds
  // with basic values only as well; the random point tests every entry.
  int32_t rowsseen = 0;
  for (int32_t p : head) {
    if (p < 0) continue;
    std::vector<int32_t> ind;
    std::vector<double> val;
    bool ok = false;
    ASSERT_EQ(ZLMI_relax_tableaurow(relax, p, &ind, &val, &ok), ZLMI_RES_OK);
    ASSERT_TRUE(ok);
    double scale = 0.0;
    for (size_t k = 0; k < ind.size(); ++k) {
      if (ind[k] == p)
        EXPECT_EQ(val[k], 1.0);
      else
        EXPECT_FALSE(basic[ind[k]]) << "basic position " << ind[k] << " in the row of " << p;
      scale = std::max(scale, std::fabs(val[k]));
    }
    for (const std::vector<double> &x : points) {
      double sum = 0.0, size = 1.0;
      for (size_t k = 0; k < ind.size(); ++k) {
        sum += val[k] * x[ind[k]];
        size = std::max(size, std::fabs(val[k] * x[ind[k]]));
      }
      EXPECT_NEAR(sum, 0.0, 1e-9 * size) << "row of position " << p;
    }
    ++rowsseen;
  }
  EXPECT_GT(rowsseen, 0);
  // A nonbasic position has no tableau row.
  int32_t nonbasic = -1;
  for (int32_t j = 0; j < n && nonbasic < 0; ++j)
    if (!basic[j]) nonbasic = j;
  ASSERT_GE(nonbasic, 0);
  std::vector<int32_t> ind;
  std::vector<double> val;
  bool ok = true;
  ASSERT_EQ(ZLMI_relax_tableaurow(relax, nonbasic, &ind, &val, &ok), ZLMI_RES_OK);
  EXPECT_FALSE(ok);
  // After a new cut the old basis gives no tableau rows.
  ASSERT_EQ(ZLMI_relax_addcut(relax, 3, cutind, cutval, -inf, 8.0), ZLMI_RES_OK);
  EXPECT_FALSE(ZLMI_relax_basishead(relax, &head));
  ASSERT_EQ(ZLMI_relax_tableaurow(relax, head.empty() ? 0 : head[0], &ind, &val, &ok), 0);
  EXPECT_FALSE(ok);
}

// The child-task mode answers as the simplex does, checks its own
// certificates of infeasibility, and gives no basis; the simplex mode is
// refused for a quadratic relaxation.
TEST_F(Relax, ChildTaskModeAgreesAndQuadraticStaysOnIt)
{
  std::mt19937 rng(19);
  int32_t infeasible = 0;
  for (int32_t trial = 0; trial < 8; ++trial) {
    load(randomlp(rng, 9, 6));
    std::vector<double> lb(prob.lb), ub(prob.ub);
    // Tight boxes make some of the problems infeasible.
    if (trial % 2) {
      for (int32_t j = 0; j < prob.numvar; j += 2) ub[j] = lb[j];
    }
    ZLMI_relaxsol simplex, child;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &simplex), 0);
    ASSERT_EQ(ZLMI_relax_setmode(relax, ZLMI_RELAXMODE_CHILD), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &child), 0);
    EXPECT_EQ(child.status, simplex.status) << trial;
    EXPECT_FALSE(child.hasbasis);
    std::vector<int32_t> head;
    EXPECT_FALSE(ZLMI_relax_basishead(relax, &head));
    if (simplex.status == ZLMI_RELAX_OPTIMAL && child.status == ZLMI_RELAX_OPTIMAL) {
      EXPECT_NEAR(child.objval, simplex.objval, 1e-5 * (1 + std::fabs(simplex.objval)));
      EXPECT_LE(child.bound, simplex.objval + 1e-6);
    }
    infeasible += simplex.status == ZLMI_RELAX_INFEAS;
    ASSERT_EQ(ZLMI_relax_setmode(relax, ZLMI_RELAXMODE_SIMPLEX), ZLMI_RES_OK);
  }
  EXPECT_GT(infeasible, 0);
  Lp lp;
  lp.c = {1.0, -1.0};
  lp.lb = {0.0, 0.0};
  lp.ub = {4.0, 4.0};
  lp.isint = {1, 0};
  lp.rows = {{1.0, 1.0}};
  lp.rlo = {1.0};
  lp.rup = {inf};
  load(lp);
  squarefirst();
  EXPECT_NE(ZLMI_relax_setmode(relax, ZLMI_RELAXMODE_SIMPLEX), ZLMI_RES_OK);
  const int32_t ind[1] = {0};
  const double val[1] = {1.0};
  EXPECT_NE(ZLMI_relax_addcut(relax, 1, ind, val, 0.0, 1.0), ZLMI_RES_OK);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, &sol), 0);
  // minimize x0^2 + x0 - x1 with x1 <= 4: x0 = 0, x1 = 4, objective -4.
  EXPECT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_NEAR(sol.objval, -4.0, 1e-6);
  EXPECT_FALSE(sol.hasbasis);
}

// A quadratic relaxation (solved on the child task by the interior point)
// with variables pinned in slivers, as propagation leaves them: w1..w3 in
// [0, 2e-9] at cost -1000 and w4 in [1, 1 + 2e-9] at cost 5, beside
// minimize x0^2 + x0 over [0, 4]. The optimum on the slivers is
// 5 - 6e-6 (w1..w3 at their upper, w4 at its lower side); the interior
// point keeps such variables at their middles, 3e-6 above it, which missed
// its gap tolerance and left the relaxation unknown. The answer must be
// optimal, its point within the bounds and its bound at most the optimum on
// the slivers.
TEST_F(Relax, QuadraticAnswerBoundsTheSliversItsPointSitsIn)
{
  const double s = 2e-9;
  Lp lp;
  lp.c = {1.0, -1000.0, -1000.0, -1000.0, 5.0};
  lp.lb = {0.0, 0.0, 0.0, 0.0, 1.0};
  lp.ub = {4.0, s, s, s, 1.0 + s};
  lp.isint = {1, 0, 0, 0, 0};
  lp.rows = {{1.0, 1.0, 1.0, 1.0, 1.0}};
  lp.rlo = {-inf};
  lp.rup = {6.0};
  load(lp);
  squarefirst();
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lp.lb.data(), lp.ub.data(), -1.0, &sol), 0);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  const double optimum = 5.0 - 3000.0 * s;
  EXPECT_LE(sol.bound, optimum + 1e-12);
  EXPECT_GE(sol.bound, optimum - 1e-8);
  EXPECT_NEAR(sol.objval, optimum, 1e-5);
  ASSERT_EQ(sol.x.size(), lp.lb.size());
  for (size_t j = 0; j < sol.x.size(); ++j) {
    EXPECT_GE(sol.x[j], lp.lb[j]) << j;
    EXPECT_LE(sol.x[j], lp.ub[j]) << j;
  }
}

// DTOC3 (Maros-Meszaros) with its first twelve variables integer, at the
// node x2 >= -1, x3 <= -2. Its conic form converges, but the answer mapped
// back has bound duals of the wrong sign by 3e-6 on the quadratic problem,
// with presolve and without: the relaxation was left unknown (a quarter of
// the nodes of the search, which then could not close its gap). The answer
// must be optimal at the continuous optimum of that node, solved on its own
// at tight tolerances.
TEST_F(Relax, QuadraticNodeMissingTheDualToleranceOnceIsSolvedTighter)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/DTOC3.QPS.gz";
  ZLM_deletetask(&task);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ZLMtask_t node = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &node), 0);
  ASSERT_EQ(ZLM_putvarbound(node, 2, ZLM_BK_LO, -1.0, inf), 0);
  ASSERT_EQ(ZLM_putvarbound(node, 3, ZLM_BK_UP, -inf, -2.0), 0);
  ASSERT_EQ(ZLM_putdouparam(node, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, 1e-12), 0);
  ASSERT_EQ(ZLM_optimize(node), 0);
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  ASSERT_EQ(ZLM_getsolsta(node, ZLM_SOL_ITR, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double optimum = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(node, ZLM_SOL_ITR, &optimum), 0);
  ZLM_deletetask(&node);

  for (int32_t j = 0; j < 12; ++j) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  prob = ZLMI_prob{};
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_relax_free(&relax);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  lb[2] = -1.0;
  ub[3] = -2.0;
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_NEAR(sol.objval, optimum, 1e-7 * optimum);
  EXPECT_LE(sol.bound, optimum + 1e-7 * optimum);
  EXPECT_GE(sol.x[2], -1.0 - 1e-7);
  EXPECT_LE(sol.x[3], -2.0 + 1e-7);
}

// Outer approximation by conic cuts at each relaxation point of the task
// until the point meets its cones, with the cones lifted or whole; solves
// receives the number of relaxation solves, sol the last answer.
void approximate(ZLMtask_t task, const ZLMI_settings &settings, bool lift, int32_t numaux,
                 ZLMI_prob *probp, ZLMI_relax **relaxp, int32_t *solves, ZLMI_relaxsol *sol)
{
  ZLMI_prob &prob = *probp;
  ZLMI_relax *&relax = *relaxp;
  ZLMI_relax_free(&relax);
  prob = ZLMI_prob{};
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  ASSERT_NE(ZLMI_relax_cones(relax), nullptr);
  if (lift) ASSERT_EQ(ZLMI_relax_liftcones(relax), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_relax_numaux(relax), lift ? numaux : 0);
  ZLMI_separator *sep = ZLMI_separator_cone_create(settings);
  ASSERT_NE(sep, nullptr);
  const std::vector<ZLMI_cone> &cones = *ZLMI_relax_cones(relax);
  const int32_t n = prob.numvar + ZLMI_relax_numaux(relax);
  for (*solves = 1; *solves <= 500; ++*solves) {
    ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, sol), ZLMI_RES_OK);
    ASSERT_TRUE(sol->status == ZLMI_RELAX_OPTIMAL || sol->status == ZLMI_RELAX_CONEVIOLATED);
    ASSERT_EQ(static_cast<int32_t>(sol->x.size()), prob.numvar);
    ASSERT_EQ(static_cast<int32_t>(sol->aux.size()), ZLMI_relax_numaux(relax));
    std::vector<double> point = sol->x;
    point.insert(point.end(), sol->aux.begin(), sol->aux.end());
    ZLMI_sepdata d;
    d.prob = &prob;
    d.s = &settings;
    d.lb = prob.lb.data();
    d.ub = prob.ub.data();
    d.x = point.data();
    d.cones = &cones;
    int32_t result = 0;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, *solves, &result), 0);
    ZLMI_cutlist added(false);
    ASSERT_EQ(ZLMI_separator_select(sep, point.data(), n, -1, &added), 0);
    if (added.size() == 0) break;
    for (const ZLMI_cut *cut : added.cuts) {
      for (int32_t j : cut->ind) ASSERT_LT(j, n);
      ASSERT_EQ(ZLMI_relax_addcut(relax, static_cast<int32_t>(cut->ind.size()), cut->ind.data(),
                                  cut->val.data(), -inf, cut->up),
                ZLMI_RES_OK);
    }
  }
  ZLMI_separator_free(&sep);
}

// Outer approximation of the cone x_0 >= |x_1..x_4| with x_0 <= 1 and
// x_i in [-2, 2], maximizing x_1 + .. + x_4 (optimum 2 at x_i = 1/2): conic
// cuts at each relaxation point until the point meets the cone. Lifted, the
// relaxation's auxiliary columns stay out of x, its answers give their
// values, the cuts on the sub-cones reach the optimum, and in fewer solves
// than the cuts of the whole cone; the optimizer's variables keep their
// bounds and values, and a lifted relaxation gives no tableau rows. An
// integer variable outside the cone keeps the relaxation from handing the
// continuous problem to the conic optimizer.
TEST_F(Relax, LiftedConesApproximateInFewerSolves)
{
  Lp lp;
  lp.c = {0.0, -1.0, -1.0, -1.0, -1.0, 0.0};
  lp.lb = {0.0, -2.0, -2.0, -2.0, -2.0, 0.0};
  lp.ub = {1.0, 2.0, 2.0, 2.0, 2.0, 3.0};
  lp.isint = {0, 0, 0, 0, 0, 1};
  lp.rows = {{0.0, 1.0, 1.0, 1.0, 1.0, 1.0}};
  lp.rlo = {-inf};
  lp.rup = {10.0};
  load(lp);
  const int32_t members[5] = {0, 1, 2, 3, 4};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 5, members), 0);
  settings = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  int32_t whole = 0, lifted = 0;
  ZLMI_relaxsol a, b;
  approximate(task, settings, false, 4, &prob, &relax, &whole, &a);
  approximate(task, settings, true, 4, &prob, &relax, &lifted, &b);
  EXPECT_NEAR(a.objval, -2.0, 1e-4);
  EXPECT_NEAR(b.objval, -2.0, 1e-4);
  EXPECT_LE(b.bound, -2.0 + 1e-6);
  for (int32_t j = 1; j < 5; ++j) EXPECT_NEAR(b.x[j], 0.5, 1e-2);
  EXPECT_LT(lifted, whole);
  // The linking row holds at the answer: sum t_i <= x_0 / 2.
  double sum = 0.0;
  for (double t : b.aux) sum += t;
  EXPECT_LE(sum, 0.5 * b.x[0] + 1e-6);
  std::vector<int32_t> head;
  EXPECT_FALSE(ZLMI_relax_basishead(relax, &head));
  std::vector<int32_t> ind;
  std::vector<double> val;
  bool ok = true;
  ASSERT_EQ(ZLMI_relax_tableaurow(relax, 0, &ind, &val, &ok), ZLMI_RES_OK);
  EXPECT_FALSE(ok);
  // Lifting once more changes nothing; a relaxation with cut rows, or one
  // that holds its cones itself, is not lifted.
  EXPECT_EQ(ZLMI_relax_liftcones(relax), ZLMI_RES_OK);
  ZLMI_relax_free(&relax);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  const int32_t ind0[1] = {1};
  const double val0[1] = {1.0};
  ASSERT_EQ(ZLMI_relax_addcut(relax, 1, ind0, val0, -inf, 1.0), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_relax_liftcones(relax), ZLMI_RES_ERR_MIO_INTERNAL);
  ZLMI_relax_free(&relax);
  settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_relax_liftcones(relax), ZLMI_RES_ERR_MIO_INTERNAL);
}

// The rotated cone 2 x_0 x_1 >= x_2^2 + x_3^2 + x_4^2 with x_0, x_1 <= 1,
// maximizing x_2 + x_3 + x_4: optimum sqrt 6 at x_i = sqrt(2/3), reached
// with three auxiliary columns linked by sum t_i <= x_1.
TEST_F(Relax, LiftedRotatedConeReachesItsOptimum)
{
  Lp lp;
  lp.c = {0.0, 0.0, -1.0, -1.0, -1.0, 0.0};
  lp.lb = {0.0, 0.0, -2.0, -2.0, -2.0, 0.0};
  lp.ub = {1.0, 1.0, 2.0, 2.0, 2.0, 3.0};
  lp.isint = {0, 0, 0, 0, 0, 1};
  lp.rows = {{0.0, 0.0, 1.0, 1.0, 1.0, 1.0}};
  lp.rlo = {-inf};
  lp.rup = {10.0};
  load(lp);
  const int32_t members[5] = {0, 1, 2, 3, 4};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0.0, 5, members), 0);
  settings = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  int32_t solves = 0;
  ZLMI_relaxsol sol;
  approximate(task, settings, true, 3, &prob, &relax, &solves, &sol);
  EXPECT_NEAR(sol.objval, -std::sqrt(6.0), 1e-4);
  EXPECT_LE(sol.bound, -std::sqrt(6.0) + 1e-6);
  double sum = 0.0;
  for (double t : sol.aux) sum += t;
  EXPECT_LE(sum, sol.x[1] + 1e-6);
}

}  // namespace

// Duals of an optimal answer whose cost of the wrong sign, within the dual
// tolerance, sits on a column that can move without end prove no bound:
// x0 = x1 free with the cost -5e-13 on x0 goes down without end, and the
// answer at x0 = 0 had kept its bound 0.5 (x2 = 0.5), above the point
// x0 = x1 = 1e14 of objective -49.5. With x1 boxed the loss is finite and
// the bound comes down by it.
TEST_F(Relax, WrongSignCostOnAnEndlessColumnProvesNoBound)
{
  const struct {
    double x1lb, x1ub;
    double far;  // x0 = x1 = far is a point of the box
  } cases[] = {{-inf, inf, 1e14}, {-1e13, 1e13, 1e13}};
  for (const auto &c : cases) {
    Lp lp;
    lp.c = {-5e-13, 0.0, 1.0};
    lp.lb = {-inf, c.x1lb, 0.0};
    lp.ub = {inf, c.x1ub, 3.0};
    lp.isint = {0, 0, 1};
    lp.rows = {{1.0, -1.0, 0.0}, {1.0, -1.0, 1.0}};
    lp.rlo = {0.0, 0.5};
    lp.rup = {0.0, inf};
    load(lp);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ZLMI_relaxsol sol;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
    ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL) << c.far;
    EXPECT_LE(sol.bound, 0.5 - 5e-13 * c.far) << c.far;
  }
}
