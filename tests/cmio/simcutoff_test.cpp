// The objective cutoff of the simplex-engine relaxation: a solve whose dual
// objective passes MAX_DUAL_OBJ stops dual feasible with a valid bound, and
// the node relaxation turns such a stop into a bounding answer of that one
// solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/simopt.h"
#include "cpub/sysenv.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// K covers: minimize sum_k 2 x_k + z_k subject to x_k + z_k >= 3, x_k >= 0,
// z_k in [0, 4] (variables x_0, z_0, x_1, z_1, ...): optimum 3K with every
// z_k = 3 basic; with every z_k fixed at 0 each row takes a dual pivot and
// the optimum is 6K.
constexpr int32_t K = 4;

ZLMI_prob coverprob()
{
  ZLMI_prob p;
  p.numvar = 2 * K;
  p.numcon = K;
  for (int32_t k = 0; k < K; ++k) {
    p.c.insert(p.c.end(), {2.0, 1.0});
    p.lb.insert(p.lb.end(), {0.0, 0.0});
    p.ub.insert(p.ub.end(), {inf, 4.0});
    p.isint.insert(p.isint.end(), {0, 0});
    p.rlo.push_back(3.0);
    p.rup.push_back(inf);
    p.rowlinear.push_back(1);
    p.rowbeg.push_back(2 * k);
    p.rowind.insert(p.rowind.end(), {2 * k, 2 * k + 1});
    p.rowval.insert(p.rowval.end(), {1.0, 1.0});
    p.colbeg.insert(p.colbeg.end(), {2 * k, 2 * k + 1});
    p.colind.insert(p.colind.end(), {k, k});
    p.colval.insert(p.colval.end(), {1.0, 1.0});
  }
  p.rowbeg.push_back(2 * K);
  p.colbeg.push_back(2 * K);
  return p;
}

// From the optimal basis, every z_k is fixed at 0 and solved under each
// limit: a limit below the new optimum 6K stops the dual simplex dual
// feasible with a dual objective between the limit and 6K; a limit at or
// above that optimum, or none, gives the optimum.
TEST(SimCutoff, DualObjectiveLimitStopsWithABound)
{
  sysenvt *sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const ZLMI_prob prob = coverprob();
  const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  struct Case {
    double limit;
    bool stops;
  };
  const double best = 6.0 * K;
  // Also with the fixed nonbasic z_k left out of the engine: the limit
  // then holds for the engine's objective without their constant.
  for (const uint8_t elim : {0, 1})
    for (const Case c : {Case{3.0 * K + 1.0, true}, Case{best - 1.0, true}, Case{best, false},
                         Case{best + 1.0, false}, Case{inf, false}}) {
      ZLMI_simopt so;
      ZLMI_simopt_init(&so, sys, prob, settings);
      so.elim_fixed = elim;
      ZLMI_simopt_solve(&so, -1.0);
      ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
      ASSERT_NEAR(so.pobj, 3.0 * K, 1e-9);
      for (int32_t k = 0; k < K; ++k) ASSERT_EQ(ZLMI_simopt_putbound(&so, 2 * k + 1, 0.0, 0.0), 0);
      ZLMI_simopt_putdparam(&so, 10, c.limit);
      ZLMI_simopt_solve(&so, -1.0);
      if (c.stops) {
        EXPECT_EQ(so.res, SIM_RES_OBJECTIVE_RANGE) << c.limit;
        EXPECT_EQ(so.trm, ZLMI_SIMTRM_OBJECTIVE_RANGE);
        EXPECT_STREQ(ZLMI_simopt_trmtext(so.trm), "Objective range reached");
        ASSERT_EQ(so.solsta, SIM_SOLSTA_DUAL_FEAS) << c.limit;
        EXPECT_GT(ZLMI_simopt_getdualobj(&so), c.limit);
        EXPECT_LE(ZLMI_simopt_getdualobj(&so), best + 1e-9);
        // No optimal basis is claimed for the stopped solve.
        std::vector<int32_t> head;
        EXPECT_FALSE(ZLMI_simopt_getbasis(&so, &head));
        // Without the limit it goes on to the optimum.
        ZLMI_simopt_putdparam(&so, 10, inf);
        ZLMI_simopt_solve(&so, -1.0);
      }
      EXPECT_EQ(so.res, SIM_RES_OK) << c.limit;
      EXPECT_EQ(so.trm, ZLMI_SIMTRM_OK);
      ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL) << c.limit;
      EXPECT_NEAR(ZLMI_simopt_getprimalobj(&so), best, 1e-9);
      EXPECT_NEAR(ZLMI_simopt_getdualobj(&so), best, 1e-9);
      ZLMI_simopt_destroy(&so);
    }
  sysenv_destroy(&sys);
}

int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// A random boxed problem with an objective constant: n variables, m rows
// of mixed senses.
ZLMtask_t randomtask(ZLMenv_t env, std::mt19937 &rng, int32_t n, int32_t m)
{
  std::uniform_int_distribution<int32_t> coef(-6, 9), kind(0, 2);
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_appendvars(t, n), 0);
  EXPECT_EQ(ZLM_appendcons(t, m), 0);
  EXPECT_EQ(ZLM_putcfix(t, 2.5), 0);
  std::vector<double> lb(n), ub(n);
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = j % 3 == 2 ? -2.0 : 0.0;
    ub[j] = j % 4 == 1 ? 10.0 : 4.0;
    EXPECT_EQ(ZLM_putcj(t, j, coef(rng)), 0);
    EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, lb[j], ub[j]), 0);
    if (j % 2 == 0) EXPECT_EQ(ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT), 0);
  }
  for (int32_t i = 0; i < m; ++i) {
    std::vector<int32_t> sub;
    std::vector<double> val;
    double mid = 0.0;
    for (int32_t j = 0; j < n; ++j)
      if (rng() % 3 != 0) {
        sub.push_back(j);
        val.push_back(coef(rng));
        mid += val.back() * 0.25 * (lb[j] + ub[j]);
      }
    EXPECT_EQ(ZLM_putarow(t, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
    const int32_t k = kind(rng);
    const double lo = k == 1 ? -inf : mid - 3.0, up = k == 0 ? inf : mid + 4.0;
    EXPECT_EQ(ZLM_putconbound(t, i, boundkey(lo, up), lo, up), 0);
  }
  return t;
}

// Branchings of random problems, each solved from the root's basis without
// a cutoff, with one halfway between the root's objective and the branch's
// optimum, and with one above that optimum. A stopped solve bounds the
// branch from below by at least the cutoff, and its duals give that bound;
// the cutoff holds for one solve only and never for a trial.
TEST(SimCutoff, NodeSolvesStopAtTheCutoffWithAValidBound)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  int32_t stopped = 0;
  for (uint32_t seed : {3u, 11u, 29u}) {
    std::mt19937 rng(seed);
    ZLMtask_t task = randomtask(env, rng, 40, 25);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ZLMI_relax *relax = nullptr;
    ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
    ZLMI_relaxsol root;
    ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, &root), 0);
    ASSERT_EQ(root.status, ZLMI_RELAX_OPTIMAL);
    for (int32_t j = 0; j < prob.numvar; ++j) {
      if (root.x[j] - prob.lb[j] < 0.5) continue;
      std::vector<double> ub(prob.ub);
      ub[j] = std::floor(root.x[j] - 0.5);
      ZLMI_relaxsol full, cut;
      ASSERT_EQ(ZLMI_relax_solve_from(relax, prob.lb.data(), ub.data(), -1.0, &root.basis, &full),
                0);
      if (full.status != ZLMI_RELAX_OPTIMAL || full.objval < root.objval + 1e-3) continue;
      const double tol = 1e-6 * (1.0 + std::fabs(full.objval));
      const double half = 0.5 * (root.objval + full.objval);
      for (const double cutoff : {half, full.objval + 1.0}) {
        ZLMI_relax_setcutoff(relax, cutoff);
        ASSERT_EQ(ZLMI_relax_solve_from(relax, prob.lb.data(), ub.data(), -1.0, &root.basis, &cut),
                  0);
        if (ZLMI_babjob_relaxhitcutoff(cut)) {
          ++stopped;
          EXPECT_EQ(cut.status, ZLMI_RELAX_UNKNOWN);
          ASSERT_TRUE(cut.dualbound);
          EXPECT_LT(cutoff, full.objval);
          EXPECT_GE(cut.bound, cutoff);
          EXPECT_LE(cut.bound, full.objval + tol);
          double got = 0.0;
          EXPECT_TRUE(ZLMI_babjob_getobjval(cut, &got));
          EXPECT_EQ(got, cut.bound);
          // The duals' Lagrangian bound over the branch's box is the bound.
          ASSERT_EQ(cut.y.size(), static_cast<size_t>(prob.numcon));
          double lag = prob.cfix;
          for (int32_t i = 0; i < prob.numcon; ++i) {
            // A dual on an infinite side is a dual infeasibility within
            // the tolerance.
            const double y = cut.y[i], side = y > 0.0 ? prob.rlo[i] : prob.rup[i];
            if (std::isfinite(side))
              lag += y * side;
            else
              EXPECT_LE(std::fabs(y), 1e-7);
          }
          for (int32_t k = 0; k < prob.numvar; ++k) {
            double d = prob.c[k];
            for (int64_t e = prob.colbeg[k]; e < prob.colbeg[k + 1]; ++e)
              d -= prob.colval[e] * cut.y[prob.colind[e]];
            lag += d * (d > 0.0 ? prob.lb[k] : ub[k]);
          }
          EXPECT_NEAR(lag, cut.bound, 1e-6 * (1.0 + std::fabs(cut.bound)));
        } else {
          ASSERT_EQ(cut.status, ZLMI_RELAX_OPTIMAL);
          EXPECT_NEAR(cut.objval, full.objval, tol);
        }
      }
      // Set for a trial, the cutoff is not used and is gone afterwards.
      ZLMI_relax_setcutoff(relax, half);
      ZLMI_relaxsol trial, after;
      ASSERT_EQ(
          ZLMI_relax_solvetrial(relax, prob.lb.data(), ub.data(), -1.0, &root.basis, 500, &trial),
          0);
      EXPECT_FALSE(ZLMI_babjob_relaxhitcutoff(trial));
      ASSERT_EQ(ZLMI_relax_solve_from(relax, prob.lb.data(), ub.data(), -1.0, &root.basis, &after),
                0);
      ASSERT_EQ(after.status, ZLMI_RELAX_OPTIMAL);
      EXPECT_NEAR(after.objval, full.objval, tol);
    }
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
  }
  EXPECT_GT(stopped, 0);
  ZLM_deleteenv(&env);
}

}  // namespace
