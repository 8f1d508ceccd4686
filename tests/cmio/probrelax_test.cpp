// What a relaxation leaves in the problem's variables and rows: the
// solution status, values and reduced costs of an answer of the simplex
// engine, the basis statuses read from the engine or a child task, stored
// into a node's packed basis and taken back, given to the engine or to
// another child as a start, and the reference values taken from the best
// solution of a pool chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miosol.h"
#include "cmio/include/miotree.h"
#include "cmio/include/opti.h"
#include "common/checker.h"
#include "mioload.h"
#include "randomrelax.h"
#include "simng/simcodes.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The engine's statuses of 4 columns and 3 rows (slacks, then logicals)
// read as basis statuses, packed into a node's basis, taken back and given
// to the engine again; malformed statuses and records of fewer columns
// leave the record alone, and so does a missing stored basis.
TEST(MioProbRelax, EngineBasisThroughAStoredBasisAndBack)
{
  const std::vector<uint8_t> sta = {SIM_SB, SIM_UL, SIM_EQ, SIM_BM,  // columns
                                    SIM_BS, SIM_LL, SIM_UL,          // slacks
                                    SIM_EQ, SIM_EQ, SIM_BS};         // logicals
  ZLMI_probrelax rel;
  ASSERT_EQ(ZLMI_prob_loadbasissim(sta, 4, &rel), 0);
  EXPECT_EQ(rel.varsta, (std::vector<int32_t>{2, 4, 3, 1}));
  EXPECT_EQ(rel.consta, (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(rel.logicalrows, (std::vector<int32_t>{2}));

  ZLMI_nodebasis stored;
  ASSERT_EQ(ZLMI_prob_storebasis(rel, &stored), 0);
  EXPECT_EQ(stored.numrows, 3);
  ZLMI_probrelax back;
  bool restored = false;
  ASSERT_EQ(ZLMI_prob_restorebasis(&stored, 4, &back, &restored), 0);
  ASSERT_TRUE(restored);
  EXPECT_EQ(back.varsta, rel.varsta);
  EXPECT_EQ(back.consta, rel.consta);
  EXPECT_EQ(back.logicalrows, rel.logicalrows);
  std::vector<uint8_t> start;
  ASSERT_EQ(ZLMI_prob_putbasissim(back, &start), 0);
  // A fixed column comes back at its lower bound and a basic one without
  // its side: the engine takes both from the bounds of its next solve.
  EXPECT_EQ(start, (std::vector<uint8_t>{SIM_SB, SIM_UL, SIM_LL, SIM_BS, SIM_BS, SIM_LL, SIM_UL,
                                         SIM_EQ, SIM_EQ, SIM_BS}));
  // The packed record says the same to the node code that reads it.
  std::vector<uint8_t> fromnode;
  ASSERT_EQ(ZLMI_nodebasis_torelax(stored, 4, &fromnode), 0);
  EXPECT_EQ(fromnode, start);

  const struct {
    std::vector<uint8_t> sta;
    int32_t numcols;
  } refused[] = {{sta, 5}, {sta, 11}, {sta, -1}, {{SIM_BS}, 2}};
  for (const auto &c : refused) {
    EXPECT_EQ(ZLMI_prob_loadbasissim(c.sta, c.numcols, &rel), 1) << c.numcols;
    EXPECT_EQ(rel.varsta, (std::vector<int32_t>{2, 4, 3, 1}));
    EXPECT_EQ(rel.consta, (std::vector<int32_t>{1, 3, 4}));
  }
  // Without a stored basis, or with one of fewer columns, nothing changes.
  for (const ZLMI_nodebasis *b : {static_cast<const ZLMI_nodebasis *>(nullptr),
                                  static_cast<const ZLMI_nodebasis *>(&stored)}) {
    restored = true;
    ASSERT_EQ(ZLMI_prob_restorebasis(b, b ? 40 : 4, &rel, &restored), 0);
    EXPECT_FALSE(restored);
    EXPECT_EQ(rel.varsta, (std::vector<int32_t>{2, 4, 3, 1}));
    EXPECT_EQ(rel.logicalrows, (std::vector<int32_t>{2}));
  }
}

// The solution status of every kind of answer.
TEST(MioProbRelax, SolutionStatusOfEachAnswer)
{
  const ZLMI_prob p =
      mioload::makeprob({{1.0, 1.0}}, {-inf}, {4.0}, {0.0, 0.0}, {3.0, 3.0}, {1, 0});
  const struct {
    int32_t status, childsta;
    bool dualbound;
    int32_t expected;
  } cases[] = {
      {ZLMI_RELAX_OPTIMAL, 0, false, ZLM_SOL_STA_OPTIMAL},
      {ZLMI_RELAX_INFEAS, 0, false, ZLM_SOL_STA_PRIM_INFEAS_CER},
      {ZLMI_RELAX_UNBOUNDED, 0, false, ZLM_SOL_STA_DUAL_INFEAS_CER},
      {ZLMI_RELAX_UNKNOWN, 0, true, ZLM_SOL_STA_DUAL_FEAS},
      {ZLMI_RELAX_UNKNOWN, 0, false, ZLM_SOL_STA_UNKNOWN},
      {ZLMI_RELAX_CONEVIOLATED, 0, false, ZLM_SOL_STA_UNKNOWN},
      // An answer of the child task keeps the child's own status.
      {ZLMI_RELAX_UNKNOWN, ZLM_SOL_STA_PRIM_FEAS, false, ZLM_SOL_STA_PRIM_FEAS},
  };
  for (const auto &c : cases) {
    ZLMI_relaxsol sol;
    sol.status = c.status;
    sol.solsta = c.childsta;
    sol.dualbound = c.dualbound;
    sol.x = {1.0};  // shorter than the variables: the rest reads 0
    ZLMI_probrelax rel;
    ASSERT_EQ(ZLMI_prob_loadrelaxsolsim(p, sol, &rel), 0);
    EXPECT_EQ(ZLMI_prob_getrelaxsolsta(rel), c.expected) << c.status << " " << c.childsta;
    EXPECT_EQ(rel.x, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(rel.redcost, (std::vector<double>{0.0, 0.0}));
  }
  ZLMI_probrelax none;
  EXPECT_FALSE(ZLMI_prob_relaxsolinbounds(p, none, 1e-9));
}

class ProbRelaxEngine : public RandomRelaxTest {};

// An optimal answer of the engine loaded into the problem: its point meets
// the task's rows and bounds (judged by the checker), its objective is the
// answer's, and its basis, stored in a node and taken back, starts the
// same problem at the optimum and a child (one variable branched on) as
// the engine's own statuses do. An infeasible box loads the certificate
// status.
TEST_F(ProbRelaxEngine, AnswerAndBasisOfTheSimplexEngine)
{
  int32_t optimal = 0, children = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    load(seed, 20, 12);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ZLMI_relaxsol root;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &root), 0);
    ZLMI_probrelax rel;
    ASSERT_EQ(ZLMI_prob_loadrelaxsolsim(prob, root, &rel), 0);
    if (root.status != ZLMI_RELAX_OPTIMAL) {
      EXPECT_NE(ZLMI_prob_getrelaxsolsta(rel), ZLM_SOL_STA_OPTIMAL);
      ZLMI_relax_free(&relax);
      ZLM_deletetask(&task);
      continue;
    }
    ++optimal;
    EXPECT_EQ(ZLMI_prob_getrelaxsolsta(rel), ZLM_SOL_STA_OPTIMAL);
    EXPECT_TRUE(ZLMI_prob_relaxsolinbounds(prob, rel, 1e-9));
    for (int32_t j = 0; j < prob.numvar; ++j) {
      EXPECT_EQ(ZLMI_var_getrelaxval(rel, j), root.x[j]);
      EXPECT_EQ(ZLMI_var_getredcost(rel, j), root.redcost[j]);
    }
    const zolmatest::Problem data = zolmatest::gather(task);
    zolmatest::Solution point;
    point.xx = rel.x;
    point.xc.assign(static_cast<size_t>(prob.numcon), 0.0);
    ZLMI_prob_activities(prob, rel.x.data(), point.xc.data());
    point.y.assign(static_cast<size_t>(prob.numcon), 0.0);
    point.slc = point.suc = point.y;
    point.slx = point.sux = point.snx = std::vector<double>(static_cast<size_t>(prob.numvar), 0.0);
    const zolmatest::Check judged = zolmatest::check(data, point, 1.0, 1e-8);
    EXPECT_LE(judged.pviol, 1e-7) << "seed " << seed;
    EXPECT_NEAR(judged.pobj, root.objval, 1e-7 * (1.0 + std::fabs(root.objval)));

    ASSERT_TRUE(root.hasbasis);
    ASSERT_EQ(ZLMI_prob_loadbasissim(root.basis, prob.numvar, &rel), 0);
    ASSERT_EQ(rel.varsta.size(), static_cast<size_t>(prob.numvar));
    ASSERT_EQ(rel.consta.size(), static_cast<size_t>(prob.numcon));
    ZLMI_nodebasis stored;
    ASSERT_EQ(ZLMI_prob_storebasis(rel, &stored), 0);
    ZLMI_probrelax child;
    bool restored = false;
    ASSERT_EQ(ZLMI_prob_restorebasis(&stored, prob.numvar, &child, &restored), 0);
    ASSERT_TRUE(restored);
    ZLMI_relaxbasis start;
    ASSERT_EQ(ZLMI_prob_putbasissim(child, &start), 0);
    ASSERT_EQ(start.size(), root.basis.size());
    ZLMI_relaxsol again;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &start, &again), 0);
    ASSERT_EQ(again.status, ZLMI_RELAX_OPTIMAL);
    EXPECT_EQ(again.simplexiterations, 0) << "seed " << seed;

    for (int32_t j = 0; j < prob.numvar; ++j) {
      const double f = root.x[j] - std::floor(root.x[j]);
      if (f < 1e-6 || f > 1.0 - 1e-6) continue;
      std::vector<double> u(ub);
      u[j] = std::floor(root.x[j]);
      ZLMI_relaxsol fromstored, fromengine;
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), u.data(), -1.0, &start, &fromstored), 0);
      ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), u.data(), -1.0, &root.basis, &fromengine),
                0);
      ASSERT_EQ(fromstored.status, fromengine.status);
      EXPECT_EQ(fromstored.simplexiterations, fromengine.simplexiterations);
      if (fromengine.status == ZLMI_RELAX_OPTIMAL)
        EXPECT_NEAR(fromstored.objval, fromengine.objval, 1e-7);
      ++children;
    }

    // A cut row no point of the bounds meets: the certificate status.
    std::vector<int32_t> all(static_cast<size_t>(prob.numvar));
    std::vector<double> ones(all.size(), 1.0);
    for (int32_t j = 0; j < prob.numvar; ++j) all[j] = j;
    ASSERT_EQ(ZLMI_relax_addcut(relax, prob.numvar, all.data(), ones.data(), -inf, -1000.0),
              ZLMI_RES_OK);
    ZLMI_relaxsol none;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &none), 0);
    ASSERT_EQ(none.status, ZLMI_RELAX_INFEAS);
    ASSERT_EQ(ZLMI_prob_loadrelaxsolsim(prob, none, &rel), 0);
    EXPECT_EQ(ZLMI_prob_getrelaxsolsta(rel), ZLM_SOL_STA_PRIM_INFEAS_CER) << "seed " << seed;
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
  }
  EXPECT_GE(optimal, 3);
  EXPECT_GT(children, 3);
}

class ProbRelaxChild : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    settings.nodeoptimizer = ZLM_OPTIMIZER_FREE;
    ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
  }
  void TearDown() override
  {
    ZLMI_opti_free(&first);
    ZLMI_opti_free(&second);
    ZLMI_optienv_free(&optienv);
    ZLM_deleteenv(&env);
  }

  // A linear child of the problem (no integer types).
  void makechild(const ZLMI_prob &p, ZLMI_opti **out)
  {
    ASSERT_EQ(ZLMI_opti_create(optienv, out), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_prob_syncopti(p, *out, false, false, true), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putrelaxparams(*out, !p.cones.empty()), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putnodeparams(*out, !p.cones.empty()), ZLMI_RES_OK);
  }

  static int32_t iterations(ZLMI_opti *o)
  {
    int32_t dual = 0, primal = 0;
    EXPECT_EQ(ZLM_getintinf(o->task, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
    EXPECT_EQ(ZLM_getintinf(o->task, ZLM_IINF_SIM_PRIMAL_ITER, &primal), 0);
    return dual + primal;
  }

  // minimize -x0 - 2 x1 - x2 - x3 subject to x0 + x1 + x2 + x3 <= 5,
  // x0 - x1 >= -2, x1 + 2 x2 <= 6, x in [0, 3].
  static ZLMI_prob lp()
  {
    ZLMI_prob p = mioload::makeprob({{1, 1, 1, 1}, {1, -1, 0, 0}, {0, 1, 2, 0}}, {-inf, -2.0, -inf},
                                    {5.0, inf, 6.0}, {0, 0, 0, 0}, {3, 3, 3, 3}, {1, 0, 1, 0});
    p.c = {-1.0, -2.0, -1.0, -1.0};
    return p;
  }

  ZLMenv_t env = nullptr;
  ZLMI_settings settings;
  ZLMI_optienv *optienv = nullptr;
  ZLMI_opti *first = nullptr, *second = nullptr;
};

// A child's optimal basis loaded into the problem is a valid basis of the
// child (judged by the checker), and given to another child of the same
// problem starts it at the optimum; given to a child with a row more, that
// row's slack is basic.
TEST_F(ProbRelaxChild, BasisFromOneChildStartsAnother)
{
  ZLMI_prob p = lp();
  makechild(p, &first);
  ASSERT_EQ(ZLMI_opti_optimize(first), ZLMI_RES_OK);
  ASSERT_GT(iterations(first), 0);
  ZLMI_probrelax rel;
  ASSERT_EQ(ZLMI_prob_loadbasis(p, first, &rel), ZLMI_RES_OK);
  ASSERT_EQ(rel.varsta.size(), 4u);
  ASSERT_EQ(rel.consta.size(), 3u);
  const zolmatest::Problem data = zolmatest::gather(first->task);
  const zolmatest::Solution bas = zolmatest::fetch(first->task, data, ZLM_SOL_BAS);
  EXPECT_EQ(zolmatest::check_basis(data, rel.consta, rel.varsta, bas, 1e-9), "");
  double obj = 0.0;
  ASSERT_EQ(ZLMI_opti_getprimalobj(first, &obj), ZLMI_RES_OK);
  // The child's answer: optimal, within the bounds, at the child's
  // objective, and the reduced costs those of the checker's duals.
  ZLMI_probrelax answer;
  ASSERT_EQ(ZLMI_prob_loadrelaxsol(p, first, &answer), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_prob_getrelaxsolsta(answer), ZLM_SOL_STA_OPTIMAL);
  EXPECT_TRUE(ZLMI_prob_relaxsolinbounds(p, answer, 1e-9));
  EXPECT_NEAR(ZLMI_prob_linobj(p, answer.x.data()), obj, 1e-9);
  const zolmatest::Check judged = zolmatest::check(data, bas, 1.0, 1e-9);
  EXPECT_LE(judged.pviol, 1e-9);
  EXPECT_LE(judged.dviol, 1e-9);
  for (int32_t j = 0; j < p.numvar; ++j)
    EXPECT_NEAR(ZLMI_var_getredcost(answer, j), bas.slx[j] - bas.sux[j], 1e-12) << j;

  for (int32_t j = 0; j < p.numvar; ++j) EXPECT_EQ(ZLMI_var_getbasisstatus(rel, j), rel.varsta[j]);
  // A status changed by hand goes into the stored basis.
  ZLMI_probrelax changed = rel;
  ZLMI_con_setbasisstatus(&changed, 0, ZLM_SK_SUPBAS);
  ZLMI_nodebasis other;
  ASSERT_EQ(ZLMI_prob_storebasis(changed, &other), 0);
  std::vector<int32_t> rows(3), vars(4);
  ZLMI_nodebasis_unpack(other, rows.data(), 3, vars.data(), 4);
  EXPECT_EQ(rows[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(ZLMI_con_getbasisstatus(changed, 1), rows[1]);

  // Through a node's stored basis, as the search hands it on.
  ZLMI_nodebasis stored;
  ASSERT_EQ(ZLMI_prob_storebasis(rel, &stored), 0);
  ZLMI_probrelax back;
  bool restored = false;
  ASSERT_EQ(ZLMI_prob_restorebasis(&stored, p.numvar, &back, &restored), 0);
  ASSERT_TRUE(restored);
  makechild(p, &second);
  ASSERT_EQ(ZLMI_prob_putbasis(p, back, second), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_optimize(second), ZLMI_RES_OK);
  EXPECT_EQ(iterations(second), 0);
  double again = 0.0;
  ASSERT_EQ(ZLMI_opti_getprimalobj(second, &again), ZLMI_RES_OK);
  EXPECT_NEAR(again, obj, 1e-9);

  // A row more (x0 + x3 <= 10, slack at the optimum): basic in the start.
  ZLMI_opti_free(&second);
  const int32_t ind[2] = {0, 3};
  const double val[2] = {1.0, 1.0};
  ZLMI_prob more = p;
  ZLMI_prob_addcon(&more, ind, val, 2, -inf, 10.0);
  makechild(more, &second);
  ASSERT_EQ(ZLMI_prob_putbasis(more, back, second), ZLMI_RES_OK);
  std::vector<int32_t> skc(4);
  ASSERT_EQ(ZLM_getskc(second->task, ZLM_SOL_BAS, skc.data()), 0);
  EXPECT_EQ(skc, (std::vector<int32_t>{rel.consta[0], rel.consta[1], rel.consta[2], ZLM_SK_BAS}));
  ASSERT_EQ(ZLMI_opti_optimize(second), ZLMI_RES_OK);
  EXPECT_EQ(iterations(second), 0);
}

// A problem with a cone gives the child no basis.
TEST_F(ProbRelaxChild, NoBasisIsPutForAProblemWithCones)
{
  ZLMI_prob p = lp();
  makechild(p, &first);
  ASSERT_EQ(ZLMI_opti_optimize(first), ZLMI_RES_OK);
  ZLMI_probrelax rel;
  ASSERT_EQ(ZLMI_prob_loadbasis(p, first, &rel), ZLMI_RES_OK);
  ZLMI_probcone cone;
  cone.type = ZLMI_PROBCONE_QUAD;
  cone.members = {0, 1, 2};
  p.cones = {cone};
  p.conic = true;
  p.incone = {1, 1, 1, 0};
  makechild(p, &second);
  ASSERT_EQ(ZLMI_prob_putbasis(p, rel, second), ZLMI_RES_OK);
  ZLMbooleant def = 1;
  ASSERT_EQ(ZLM_solutiondef(second->task, ZLM_SOL_BAS, &def), 0);
  EXPECT_EQ(def, 0);
}

// Reference values come from the best solution of the first pool of the
// chain that has one; a chain without a solution changes nothing.
TEST(MioProbRelax, ReferenceValuesFromThePoolChain)
{
  ZLMI_prob p =
      mioload::makeprob({{1.0, 1.0, 1.0}}, {-inf}, {4.0}, {0, 0, 0}, {3, 3, 3}, {1, 1, 0});
  p.c = {-1.0, -2.0, 1.0};
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_solpool parent, pool;
  ZLMI_solpool_init(&parent, -1, nullptr);
  ZLMI_solpool_init(&pool, -1, &parent);
  ZLMI_probrelax rel;
  rel.refval = {7.0, 7.0, 7.0};
  ASSERT_EQ(ZLMI_prob_setrefvalsfrompool(p, &pool, &rel), 0);
  EXPECT_EQ(rel.refval, (std::vector<double>{7.0, 7.0, 7.0}));

  const double first[3] = {1.0, 1.0, 0.5}, better[3] = {1.0, 3.0, 0.0};
  for (const double *x : {first, better}) {
    ZLMI_sol *sol = nullptr;
    ASSERT_EQ(ZLMI_sol_create(p, x, &sol), 0);
    int32_t verdict = 0;
    ASSERT_EQ(ZLMI_sol_checkfeas(*sol, s, p, &verdict), 0);
    EXPECT_EQ(verdict, 1);
    bool inserted = false;
    ASSERT_EQ(ZLMI_solpool_offer(&parent, s, p, *sol, &inserted), 0);
    EXPECT_TRUE(inserted);
    ZLMI_sol_free(&sol);
  }
  ASSERT_EQ(ZLMI_prob_setrefvalsfrompool(p, &pool, &rel), 0);
  EXPECT_EQ(rel.refval, (std::vector<double>{1.0, 3.0, 0.0}));
  EXPECT_EQ(ZLMI_var_getrefval(rel, 1), 3.0);
  // One value set by hand in a record without reference values: the
  // others read 0.
  ZLMI_probrelax fresh;
  EXPECT_EQ(ZLMI_var_getrefval(fresh, 2), 0.0);
  ZLMI_var_setrefval(p, &fresh, 2, 0.5);
  EXPECT_EQ(fresh.refval, (std::vector<double>{0.0, 0.0, 0.5}));
}

}  // namespace
