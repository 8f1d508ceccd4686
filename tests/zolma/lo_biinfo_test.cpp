// The public items a basis identification leaves, per kind (after the plain
// presolved problem, after unfolding, after undualizing): its iterations
// and times go to the items of its own kind, each the same as the kind's
// private statistics, and the other kinds' items stay as they were.
#include "task_fixture.h"

#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"

#include <limits>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// minimize x0 + 2 x3 − x4 subject to
//   x0 + x1 + x2      + x5 = 3
//        x1 − x2 + x3 + x4 = 0
// x0, x2, x3 ≥ 0, −4 ≤ x1 ≤ 4, x4 ≤ 0, x5 = 1, and an interior solution
// near its optimum x1 = x2 = 1.
loproblem problem()
{
  loproblem p;
  p.m = 2;
  p.n = 6;
  p.c = {1.0, 0.0, 0.0, 2.0, -1.0, 0.0};
  p.b = {3.0, 0.0};
  p.bl = {0.0, -4.0, 0.0, 0.0, -inf, 1.0};
  p.bu = {inf, 4.0, inf, inf, 0.0, 1.0};
  p.colptr = {0, 1, 3, 5, 6, 7, 8};
  p.sub = {0, 0, 1, 0, 1, 1, 1, 0};
  p.val = {1.0, 1.0, 1.0, 1.0, -1.0, 1.0, 1.0, 1.0};
  return p;
}

losolt interior()
{
  losolt itr;
  itr.resize(2, 6);
  itr.status = LO_SOL_STA_OPTIMAL;
  itr.xx = {1e-9, 1.0, 1.0 - 2e-9, 1e-9, -1e-9, 1.0};
  itr.slx = {1.0, 1e-9, 1e-9, 2.0, 0.0, 0.0};
  itr.sux = {0.0, 1e-9, 0.0, 0.0, 1.0, 0.0};
  itr.y = {1e-10, -1e-10};
  itr.var_act_sta = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_UNKNOWN,
                     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR,
                     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_FIXED};
  itr.con_act_sta = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
  return itr;
}

// A public item and the private statistic it copies.
struct Pair {
  int32_t pub, priv;
};

struct Kind {
  int32_t kind;
  std::vector<Pair> counts, times;
  int32_t total;  // the public time of the whole identification
};

const Kind kinds[] = {
    {BI_KIND_PLAIN,
     {{ZLM_LIINF_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_BI_PRIMAL_ITER},
      {ZLM_LIINF_BI_DUAL_ITER, ZOLMA_PLIINF_CURRENT_BI_DUAL_ITER},
      {ZLM_LIINF_BI_CLEAN_ITER, ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_ITER}},
     {{ZLM_DINF_BI_PRIMAL_TIME, ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME},
      {ZLM_DINF_BI_DUAL_TIME, ZOLMA_PDINF_CURRENT_BI_DUAL_TIME},
      {ZLM_DINF_BI_OPTIMIZER_64BIT_TIME, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_64BIT_TIME},
      {ZLM_DINF_BI_OPTIMIZER_128BIT_TIME, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_128BIT_TIME},
      {ZLM_DINF_BI_OPTIMIZER_TIME, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME}},
     ZLM_DINF_BI_TIME},
    {BI_KIND_UNFOLD,
     {{ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_ITER},
      {ZLM_LIINF_UNFOLD_BI_DUAL_ITER, ZOLMA_PLIINF_CURRENT_UNFOLD_BI_DUAL_ITER},
      {ZLM_LIINF_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
       ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_ITER},
      {ZLM_LIINF_UNFOLD_BI_OPTIMIZER_128BIT_ITER,
       ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_ITER}},
     {{ZLM_DINF_UNFOLD_BI_INITIALIZE_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_INIT_TIME},
      {ZLM_DINF_UNFOLD_BI_PRIMAL_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_TIME},
      {ZLM_DINF_UNFOLD_BI_DUAL_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_DUAL_TIME},
      {ZLM_DINF_UNFOLD_BI_OPTIMIZER_64BIT_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_TIME},
      {ZLM_DINF_UNFOLD_BI_OPTIMIZER_128BIT_TIME,
       ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_TIME}},
     ZLM_DINF_UNFOLD_BI_TIME},
    {BI_KIND_UNDUALIZE,
     {{ZLM_LIINF_UNDUALIZE_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_ITER},
      {ZLM_LIINF_UNDUALIZE_BI_DUAL_ITER, ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_DUAL_ITER},
      {ZLM_LIINF_UNDUALIZE_BI_OPTIMIZE_64BIT_ITER,
       ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_ITER},
      {ZLM_LIINF_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER,
       ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER}},
     {{ZLM_DINF_UNDUALIZE_BI_INITIALIZE_TIME, ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_INIT_TIME},
      {ZLM_DINF_UNDUALIZE_BI_PRIMAL_TIME, ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_TIME},
      {ZLM_DINF_UNDUALIZE_BI_DUAL_TIME, ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_DUAL_TIME},
      {ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
       ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME},
      {ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME,
       ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME}},
     ZLM_DINF_UNDUALIZE_BI_TIME},
};

TEST_F(TaskTest, BasisIdentificationFillsThePublicItemsOfItsKind)
{
  const loproblem p = problem();
  const losolt itr = interior();
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.kind);
    // Every kind's public items start unset (−1).
    for (const Kind &o : kinds) {
      for (const Pair &c : o.counts) task->liinf[c.pub] = -1;
      for (const Pair &t : o.times) task->dinf[t.pub] = -1.0;
      task->dinf[o.total] = -1.0;
    }
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, itr, bas, k.kind), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    for (const Kind &o : kinds) {
      const bool own = &o == &k;
      for (const Pair &c : o.counts) {
        if (own) {
          EXPECT_GE(task->liinf[c.pub], 0) << c.pub;
          EXPECT_EQ(task->liinf[c.pub], task->liinfprivate[c.priv]) << c.pub;
        } else {
          EXPECT_EQ(task->liinf[c.pub], -1) << c.pub;
        }
      }
      for (const Pair &t : o.times) {
        if (own) {
          EXPECT_GE(task->dinf[t.pub], 0.0) << t.pub;
          EXPECT_EQ(task->dinf[t.pub], task->dinfprivate[t.priv]) << t.pub;
        } else {
          EXPECT_EQ(task->dinf[t.pub], -1.0) << t.pub;
        }
      }
      EXPECT_EQ(task->dinf[o.total] >= 0.0, own) << o.total;
    }
  }
}

}  // namespace
