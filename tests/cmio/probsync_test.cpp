// Child tasks kept in step with the optimizer's problem: the child's
// variables and constraints resized to the problem's (surplus removed from
// the end, missing ones appended), its rows, bounds, objective, integer
// types and cones rewritten; a relaxation's child made from the problem
// solves the rows the problem holds, not those of the task it came from;
// and the answers it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/opti.h"
#include "mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class ProbSync : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
  }
  void TearDown() override
  {
    ZLMI_relax_free(&relax);
    ZLMI_opti_free(&child);
    ZLMI_optienv_free(&optienv);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // A problem of n variables x_j in [0, j + 1] with objective j - 3, the
  // even ones integer, and two rows: x_0 + ... + x_{n-1} <= 10 and
  // 1 <= x_0 - x_1 (free above).
  static ZLMI_prob chain(int32_t n)
  {
    std::vector<double> all(n, 1.0), diff(n, 0.0), lb(n, 0.0), ub(n);
    std::vector<char> isint(n);
    diff[0] = 1.0;
    diff[1] = -1.0;
    for (int32_t j = 0; j < n; ++j) {
      ub[j] = j + 1.0;
      isint[j] = j % 2 == 0;
    }
    ZLMI_prob p = mioload::makeprob({all, diff}, {-inf, 1.0}, {10.0, inf}, lb, ub, isint);
    for (int32_t j = 0; j < n; ++j) p.c[j] = j - 3.0;
    p.cfix = 2.5;
    return p;
  }

  // Checks that the child holds the problem's variables and rows.
  void expectmirrors(const ZLMI_prob &p)
  {
    ZLMtask_t t = child->task;
    int32_t numvar = 0, numcon = 0;
    ASSERT_EQ(ZLM_getnumvar(t, &numvar), 0);
    ASSERT_EQ(ZLM_getnumcon(t, &numcon), 0);
    ASSERT_EQ(numvar, p.numvar);
    ASSERT_EQ(numcon, p.numcon);
    double cfix = 0.0;
    ASSERT_EQ(ZLM_getcfix(t, &cfix), 0);
    EXPECT_EQ(cfix, p.cfix);
    for (int32_t j = 0; j < p.numvar; ++j) {
      double cj = 0.0, bl = 0.0, bu = 0.0;
      int32_t bk = 0;
      ASSERT_EQ(ZLM_getcj(t, j, &cj), 0);
      ASSERT_EQ(ZLM_getvarbound(t, j, &bk, &bl, &bu), 0);
      EXPECT_EQ(cj, p.c[j]) << j;
      EXPECT_EQ(bk, mioload::boundkey(p.lb[j], p.ub[j])) << j;
      EXPECT_EQ(bu, p.ub[j]) << j;
    }
    for (int32_t i = 0; i < p.numcon; ++i) {
      int32_t bk = 0, nz = 0;
      double bl = 0.0, bu = 0.0;
      ASSERT_EQ(ZLM_getconbound(t, i, &bk, &bl, &bu), 0);
      EXPECT_EQ(bk, mioload::boundkey(p.rlo[i], p.rup[i])) << i;
      ASSERT_EQ(ZLM_getarownumnz(t, i, &nz), 0);
      EXPECT_EQ(nz, ZLMI_con_getnumnz(p, i)) << i;
    }
  }

  ZLMenv_t env = nullptr;
  ZLMI_settings settings;
  ZLMI_optienv *optienv = nullptr;
  ZLMI_opti *child = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_relax *relax = nullptr;
};

TEST_F(ProbSync, ChildTakesTheProblemsSizeFromTheEnd)
{
  // A child of 10 named variables and 3 rows synchronized with problems of
  // 8, 12 and 10 variables: surplus variables go from the end (the names
  // of the first ones stay), missing ones are appended.
  const struct {
    int32_t n;
  } cases[] = {{8}, {12}, {10}};
  for (const auto &c : cases) {
    ZLMI_opti_free(&child);
    ASSERT_EQ(ZLMI_opti_create(optienv, &child), ZLMI_RES_OK);
    ASSERT_EQ(ZLM_appendvars(child->task, 10), 0);
    ASSERT_EQ(ZLM_appendcons(child->task, 3), 0);
    for (int32_t j = 0; j < 10; ++j)
      ASSERT_EQ(ZLM_putvarname(child->task, j, ("v" + std::to_string(j)).c_str()), 0);
    // A variable integer in the child and continuous in the problem stays
    // integer: only integer types are sent.
    ASSERT_EQ(ZLM_putvartype(child->task, 1, ZLM_VAR_TYPE_INT), 0);
    const ZLMI_prob p = chain(c.n);
    ASSERT_EQ(ZLMI_prob_syncopti(p, child, true, true, true), ZLMI_RES_OK);
    expectmirrors(p);
    char name[16] = {};
    ASSERT_EQ(ZLM_getvarname(child->task, 7, sizeof(name), name), 0);
    EXPECT_STREQ(name, "v7") << c.n;
    for (int32_t j = 0; j < p.numvar; ++j) {
      int32_t type = 0;
      ASSERT_EQ(ZLM_getvartype(child->task, j, &type), 0);
      const bool integer = p.isint[j] || j == 1;
      EXPECT_EQ(type, integer ? ZLM_VAR_TYPE_INT : ZLM_VAR_TYPE_CONT) << c.n << " " << j;
    }
  }
}

TEST_F(ProbSync, ConesAreReplacedBeforeTheirMembersGo)
{
  // The child has a cone over its last three variables, which the problem
  // of 8 variables no longer has: the cones go first, then the surplus
  // variables, and the problem's cones take their place.
  ZLMI_prob p = chain(8);
  ZLMI_probcone quad, rot;
  quad.type = ZLMI_PROBCONE_QUAD;
  quad.members = {2, 0, 5};
  rot.type = ZLMI_PROBCONE_ROTATED_QUAD;
  rot.members = {1, 3, 4, 6};
  p.cones = {quad, rot};
  p.conic = true;
  ASSERT_EQ(ZLMI_opti_create(optienv, &child), ZLMI_RES_OK);
  ASSERT_EQ(ZLM_appendvars(child->task, 10), 0);
  const int32_t old[3] = {7, 8, 9};
  ASSERT_EQ(ZLM_appendcone(child->task, ZLM_CT_QUAD, 0.0, 3, old), 0);
  ASSERT_EQ(ZLMI_prob_syncopti(p, child, false, false, true), ZLMI_RES_OK);
  expectmirrors(p);
  int32_t numcone = 0;
  ASSERT_EQ(ZLM_getnumcone(child->task, &numcone), 0);
  ASSERT_EQ(numcone, 2);
  for (int32_t k = 0; k < 2; ++k) {
    int32_t ct = -1, nummem = 0;
    double par = 0.0;
    std::vector<int32_t> members(8);
    ASSERT_EQ(ZLM_getcone(child->task, k, &ct, &par, &nummem, members.data()), 0);
    members.resize(nummem);
    EXPECT_EQ(ct, p.cones[k].type);
    EXPECT_EQ(members, p.cones[k].members);
  }
  // Without integer types nothing is made integer.
  int32_t type = -1;
  ASSERT_EQ(ZLM_getvartype(child->task, 0, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  // A made child mirrors the problem with its integer types and cones.
  ZLMI_opti_free(&child);
  ASSERT_EQ(ZLMI_prob_createopti(p, settings, optienv, &child), ZLMI_RES_OK);
  expectmirrors(p);
  ASSERT_EQ(ZLM_getnumcone(child->task, &numcone), 0);
  EXPECT_EQ(numcone, 2);
  ASSERT_EQ(ZLM_getvartype(child->task, 0, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
}

TEST_F(ProbSync, RelaxationChildSolvesTheProblemsRows)
{
  // minimize -x - 2y, x + y <= 4, x, y in [0, 3]: the task's optimum is
  // (1, 3). The problem made from it then has its row tightened to 3,
  // which moves the optimum to (0, 3); the relaxation's child, made from
  // the problem, solves that row as the simplex engine does.
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const double c[2] = {-1.0, -2.0};
  for (int32_t j = 0; j < 2; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 3.0), 0);
    ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
  const int32_t sub[2] = {0, 1};
  const double one[2] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, one), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -inf, 4.0), 0);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  ZLMI_con_setub(&prob, 0, 3.0);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  ZLMI_relaxsol simplex, fromchild;
  ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, &simplex), 0);
  ASSERT_EQ(ZLMI_relax_setmode(relax, ZLMI_RELAXMODE_CHILD), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, &fromchild), 0);
  ASSERT_EQ(simplex.status, ZLMI_RELAX_OPTIMAL);
  ASSERT_EQ(fromchild.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_EQ(fromchild.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_NEAR(simplex.objval, -6.0, 1e-9);
  EXPECT_NEAR(fromchild.objval, -6.0, 1e-6);
  EXPECT_NEAR(fromchild.x[0], 0.0, 1e-6);
  EXPECT_NEAR(fromchild.x[1], 3.0, 1e-6);
  // The reduced costs slx - sux: c - y a with the row's dual y in [-2, -1]
  // (degenerate), so x at its lower bound prices nonnegative, y at its
  // upper bound nonpositive, and they differ by c_x - c_y = 1.
  ASSERT_EQ(fromchild.redcost.size(), 2u);
  EXPECT_GE(fromchild.redcost[0], -1e-6);
  EXPECT_LE(fromchild.redcost[1], 1e-6);
  EXPECT_NEAR(fromchild.redcost[0] - fromchild.redcost[1], 1.0, 1e-6);
  // An infeasible box answers with the child's certificate status.
  std::vector<double> lb(prob.lb), ub(prob.ub);
  lb[0] = lb[1] = 2.0;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &fromchild), 0);
  EXPECT_EQ(fromchild.status, ZLMI_RELAX_INFEAS);
  EXPECT_EQ(fromchild.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
}

TEST_F(ProbSync, ConicChildSolvesTheProblemsRowsAndCones)
{
  // minimize t, (t, x, y) in a quadratic cone, x + y >= 1, x integer in
  // [0, 5], y in [0, 5]: the problem made from it has the row raised to 2,
  // so its relaxation is at x = y = 1 with t = sqrt(2) (the task's at
  // sqrt(1/2)).
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FR, -inf, inf), 0);
  for (int32_t j = 1; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 5.0), 0);
  ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
  const int32_t sub[2] = {1, 2}, members[3] = {0, 1, 2};
  const double one[2] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, one), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1.0, inf), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_prob_getnumcones(prob), 1);
  ZLMI_con_setlb(&prob, 0, 2.0);
  ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, prob.lb.data(), prob.ub.data(), -1.0, &sol), 0);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_NEAR(sol.objval, std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(sol.x[1], 1.0, 1e-5);
  EXPECT_NEAR(sol.x[2], 1.0, 1e-5);
  EXPECT_LE(sol.bound, sol.objval + 1e-7);
}

}  // namespace
