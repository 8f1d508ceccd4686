// The packed bases that nodes hand to their children: the simplex engine's
// statuses of a relaxation as two-bit codes and back, the hot start a
// child takes from the packed basis of its parent against the one it took
// from the engine's own statuses, and a node's basis saved from a child
// task and loaded into another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/opti.h"
#include "randomrelax.h"
#include "simng/simcodes.h"
#include "zolma.h"

namespace {

// Every engine status of a column and of a row's slack, and a row whose
// logical stands in the basis for its slack: the codes kept, and the
// statuses read back (a fixed column reads as at its lower bound, which
// the engine takes as fixed; a basic one loses its side).
TEST(MioNodeBasis, EngineStatusesPackAndReadBack)
{
  // Columns 0..6, then the slacks of rows 0..2, then their logicals.
  const std::vector<uint8_t> sta = {SIM_SB, SIM_UL, SIM_LL, SIM_EQ, SIM_BS, SIM_BM, SIM_BP,
                                    SIM_BS, SIM_UL, SIM_LL, SIM_EQ, SIM_EQ, SIM_BS};
  ZLMI_nodebasis b;
  ASSERT_EQ(ZLMI_nodebasis_fromrelax(&b, 7, sta), 0);
  EXPECT_EQ(b.numrows, 3);
  std::vector<int32_t> vars(7), rows(3);
  ZLMI_nodebasis_unpack(b, rows.data(), 3, vars.data(), 7);
  EXPECT_EQ(vars, (std::vector<int32_t>{2, 4, 3, 3, 1, 1, 1}));
  // The last row's slack is at lower and its logical basic: the row keeps
  // the slack's status and is noted.
  EXPECT_EQ(rows, (std::vector<int32_t>{1, 4, 3}));
  EXPECT_EQ(b.logicalrows, (std::vector<int32_t>{2}));

  std::vector<uint8_t> back;
  ASSERT_EQ(ZLMI_nodebasis_torelax(b, 7, &back), 0);
  EXPECT_EQ(back, (std::vector<uint8_t>{SIM_SB, SIM_UL, SIM_LL, SIM_LL, SIM_BS, SIM_BS, SIM_BS,
                                        SIM_BS, SIM_UL, SIM_LL, SIM_EQ, SIM_EQ, SIM_BS}));
  // A copy keeps the noted rows; statuses stored from a task clear them.
  ZLMI_nodebasis *copy = nullptr;
  ASSERT_EQ(ZLMI_nodebasis_copy(7, b, &copy), 0);
  EXPECT_EQ(copy->logicalrows, b.logicalrows);
  ASSERT_EQ(ZLMI_nodebasis_store(copy, vars.data(), 7, rows.data(), 3), 0);
  EXPECT_TRUE(copy->logicalrows.empty());
  ZLMI_nodebasis_release(&copy, nullptr);

  // Statuses that do not split into the columns and their rows are refused
  // and leave the record; a record of fewer columns gives no start.
  ZLMI_nodebasis kept = b;
  EXPECT_EQ(ZLMI_nodebasis_fromrelax(&b, 8, sta), 1);
  EXPECT_EQ(ZLMI_nodebasis_fromrelax(&b, 14, sta), 1);
  EXPECT_EQ(b.varwords, kept.varwords);
  EXPECT_EQ(b.rowwords, kept.rowwords);
  EXPECT_EQ(ZLMI_nodebasis_torelax(b, 40, &back), 0);
  EXPECT_TRUE(back.empty());
  // No rows at all.
  ZLMI_nodebasis none;
  ASSERT_EQ(ZLMI_nodebasis_fromrelax(&none, 2, {SIM_LL, SIM_UL}), 0);
  ASSERT_EQ(ZLMI_nodebasis_torelax(none, 2, &back), 0);
  EXPECT_EQ(back, (std::vector<uint8_t>{SIM_LL, SIM_UL}));
}

constexpr double inf = std::numeric_limits<double>::infinity();

class NodeBasisRelax : public RandomRelaxTest {};

// The packed basis of an optimal answer starts its own problem at the
// optimum, and a child hot-started from it needs no more iterations than
// from the engine's own statuses and reaches the same optimum; so it does
// when cut rows were added after the basis was stored.
TEST_F(NodeBasisRelax, PackedBasisStartsChildrenAsTheEngineStatusesDo)
{
  int64_t packediter = 0, plainiter = 0, children = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    load(seed, 24, 14, true);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ZLMI_relaxsol root;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &root), 0);
    if (root.status != ZLMI_RELAX_OPTIMAL) {
      ZLMI_relax_free(&relax);
      ZLM_deletetask(&task);
      continue;
    }
    ASSERT_TRUE(root.hasbasis);
    ZLMI_nodebasis packed;
    ASSERT_EQ(ZLMI_nodebasis_fromrelax(&packed, prob.numvar, root.basis), 0);
    ZLMI_relaxbasis start;
    ASSERT_EQ(ZLMI_nodebasis_torelax(packed, prob.numvar, &start), 0);
    ASSERT_EQ(start.size(), root.basis.size());

    ZLMI_relaxsol again;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &start, &again), 0);
    ASSERT_EQ(again.status, ZLMI_RELAX_OPTIMAL);
    EXPECT_EQ(again.simplexiterations, 0) << "seed " << seed;
    EXPECT_NEAR(again.objval, root.objval, 1e-7);

    for (int32_t j = 0; j < prob.numvar; ++j) {
      const double f = root.x[j] - std::floor(root.x[j]);
      if (f < 1e-6 || f > 1.0 - 1e-6) continue;
      for (int32_t dir = 0; dir < 2; ++dir) {
        std::vector<double> l(lb), u(ub);
        if (dir == 0)
          u[j] = std::floor(root.x[j]);
        else
          l[j] = std::ceil(root.x[j]);
        ZLMI_relaxsol frompacked, fromplain;
        ASSERT_EQ(ZLMI_relax_solve_from(relax, l.data(), u.data(), -1.0, &start, &frompacked), 0);
        ASSERT_EQ(ZLMI_relax_solve_from(relax, l.data(), u.data(), -1.0, &root.basis, &fromplain),
                  0);
        ASSERT_EQ(frompacked.status, fromplain.status);
        if (fromplain.status == ZLMI_RELAX_OPTIMAL)
          EXPECT_NEAR(frompacked.objval, fromplain.objval, 1e-6);
        packediter += frompacked.simplexiterations;
        plainiter += fromplain.simplexiterations;
        ++children;
      }
    }

    // A cut row added since: the stored basis is one of fewer rows.
    std::vector<int32_t> ind;
    std::vector<double> val;
    double act = 0.0;
    for (int32_t j = 0; j < prob.numvar; j += 2) {
      ind.push_back(j);
      val.push_back(1.0);
      act += root.x[j];
    }
    ASSERT_EQ(ZLMI_relax_addcut(relax, static_cast<int32_t>(ind.size()), ind.data(), val.data(),
                                -inf, std::floor(act - 0.5)),
              ZLMI_RES_OK);
    ZLMI_relaxsol cutpacked, cutplain;
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &start, &cutpacked), 0);
    ASSERT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &root.basis, &cutplain), 0);
    ASSERT_EQ(cutpacked.status, cutplain.status);
    if (cutplain.status == ZLMI_RELAX_OPTIMAL) {
      EXPECT_NEAR(cutpacked.objval, cutplain.objval, 1e-6);
      EXPECT_GE(cutpacked.objval, root.objval - 1e-7);
    }
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
  }
  ASSERT_GT(children, 10);
  EXPECT_LE(packediter, plainiter);
}

// A child task's optimal basis saved in a node starts another child of the
// same problem at its optimum, also with a row added since (its slack
// basic); the record the node shared before stays as it was.
TEST(MioNodeBasis, SavedInANodeFromAChildTaskAndLoadedIntoAnother)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  settings.nodeoptimizer = ZLM_OPTIMIZER_FREE;
  ZLMI_optienv *optienv = nullptr;
  ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
  // minimize -x0 - 2 x1 - x2 subject to x0 + x1 + x2 <= 5, x0 - x1 >= -2,
  // x1 + 2 x2 <= 6, x in [0, 3]; with more = true also x0 + x2 <= 10.
  const auto make = [&](bool more, ZLMI_opti **out) {
    ASSERT_EQ(ZLMI_opti_create(optienv, out), ZLMI_RES_OK);
    ZLMI_opti *o = *out;
    ASSERT_EQ(ZLM_appendvars(o->task, 3), 0);
    ASSERT_EQ(ZLMI_opti_setnumcon(o, more ? 4 : 3), ZLMI_RES_OK);
    const double c[3] = {-1.0, -2.0, -1.0};
    for (int32_t j = 0; j < 3; ++j) {
      ASSERT_EQ(ZLM_putcj(o->task, j, c[j]), 0);
      ASSERT_EQ(ZLMI_opti_putvarbound(o, j, 0.0, 3.0), ZLMI_RES_OK);
    }
    const std::vector<std::vector<double>> rows = {{1, 1, 1}, {1, -1, 0}, {0, 1, 2}, {1, 0, 1}};
    const double lo[4] = {-inf, -2.0, -inf, -inf}, up[4] = {5.0, inf, 6.0, 10.0};
    const int32_t sub[3] = {0, 1, 2};
    for (int32_t i = 0; i < (more ? 4 : 3); ++i) {
      ASSERT_EQ(ZLM_putarow(o->task, i, 3, sub, rows[static_cast<size_t>(i)].data()), 0);
      ASSERT_EQ(ZLMI_opti_putconbound(o, i, lo[i], up[i]), ZLMI_RES_OK);
    }
    ASSERT_EQ(ZLMI_opti_putrelaxparams(o, false), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putnodeparams(o, false), ZLMI_RES_OK);
  };
  const auto iterations = [](ZLMI_opti *o) {
    int32_t dual = 0, primal = 0;
    EXPECT_EQ(ZLM_getintinf(o->task, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
    EXPECT_EQ(ZLM_getintinf(o->task, ZLM_IINF_SIM_PRIMAL_ITER, &primal), 0);
    return dual + primal;
  };
  ZLMI_opti *first = nullptr;
  make(false, &first);
  ZLMI_node node;
  // Before any solve the child has no basis: the node keeps none.
  ASSERT_EQ(ZLMI_node_savebasis(&node, first), ZLMI_RES_OK);
  EXPECT_FALSE(ZLMI_node_hasbasis(node));
  ASSERT_EQ(ZLMI_opti_optimize(first), ZLMI_RES_OK);
  ASSERT_GT(iterations(first), 0);
  double obj = 0.0;
  ASSERT_EQ(ZLMI_opti_getprimalobj(first, &obj), ZLMI_RES_OK);
  const auto shared = std::make_shared<ZLMI_nodebasis>();
  node.basis = shared;
  ASSERT_EQ(ZLMI_node_savebasis(&node, first), ZLMI_RES_OK);
  ASSERT_TRUE(ZLMI_node_hasbasis(node));
  EXPECT_NE(ZLMI_node_getbasis(node), shared.get());
  EXPECT_TRUE(shared->varwords.empty());
  EXPECT_EQ(node.basis->numrows, 3);
  std::vector<int32_t> con, var, rows(3), vars(3);
  ASSERT_EQ(ZLMI_opti_getbasis(first, &con, &var), ZLMI_RES_OK);
  ZLMI_nodebasis_unpack(*node.basis, rows.data(), 3, vars.data(), 3);
  EXPECT_EQ(rows, con);
  EXPECT_EQ(vars, var);

  for (bool more : {false, true}) {
    ZLMI_opti *second = nullptr;
    make(more, &second);
    ASSERT_EQ(ZLMI_node_loadbasis(node, second), ZLMI_RES_OK);
    std::vector<int32_t> skc(more ? 4 : 3);
    ASSERT_EQ(ZLM_getskc(second->task, ZLM_SOL_BAS, skc.data()), 0);
    EXPECT_TRUE(std::equal(con.begin(), con.end(), skc.begin()));
    if (more) EXPECT_EQ(skc[3], ZLM_SK_BAS);
    ASSERT_EQ(ZLMI_opti_optimize(second), ZLMI_RES_OK);
    EXPECT_EQ(iterations(second), 0) << "more rows " << more;
    double again = 0.0;
    ASSERT_EQ(ZLMI_opti_getprimalobj(second, &again), ZLMI_RES_OK);
    EXPECT_NEAR(again, obj, 1e-9);
    ZLMI_opti_free(&second);
  }
  ZLMI_opti_free(&first);
  ZLMI_optienv_free(&optienv);
  ZLM_deleteenv(&env);
}

}  // namespace
