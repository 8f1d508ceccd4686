// The packed bases that nodes hand to their children: the simplex engine's
// statuses of a relaxation as two-bit codes and back, and the hot start a
// child takes from the packed basis of its parent against the one it took
// from the engine's own statuses.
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
#include "cmio/include/miotree.h"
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

int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

class NodeBasisRelax : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override
  {
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // A random bounded problem of n integer variables (a third fixed) and m
  // rows of mixed senses (a fifth equations).
  void load(uint32_t seed, int32_t n, int32_t m)
  {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> coef(-6, 9);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    for (int32_t j = 0; j < n; ++j) {
      const double lo = j % 3 == 2 ? -2.0 : 0.0, up = j % 7 == 3 ? lo : 6.0;
      ASSERT_EQ(ZLM_putcj(task, j, coef(rng)), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lo, up), lo, up), 0);
      ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      double mid = 0.0;
      for (int32_t j = 0; j < n; ++j)
        if (rng() % 3 != 0) {
          sub.push_back(j);
          val.push_back(coef(rng));
          mid += val.back();
        }
      ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
      const double lo = i % 5 == 4 ? mid : i % 2 ? -inf : mid - 8.0;
      const double up = i % 5 == 4 ? mid : i % 2 ? mid + 8.0 : inf;
      ASSERT_EQ(ZLM_putconbound(task, i, boundkey(lo, up), lo, up), 0);
    }
    prob = ZLMI_prob{};
    ASSERT_EQ(ZLMI_prob_build(task, &prob), ZLMI_RES_OK);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_prob prob;
  ZLMI_settings settings;
  ZLMI_relax *relax = nullptr;
};

// The packed basis of an optimal answer starts its own problem at the
// optimum, and a child hot-started from it needs no more iterations than
// from the engine's own statuses and reaches the same optimum; so it does
// when cut rows were added after the basis was stored.
TEST_F(NodeBasisRelax, PackedBasisStartsChildrenAsTheEngineStatusesDo)
{
  int64_t packediter = 0, plainiter = 0, children = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    load(seed, 24, 14);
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

}  // namespace
