// The public items a basis identification leaves, per kind (after the plain
// presolved problem, after unfolding, after undualizing): its iterations
// and times go to the items of its own kind, each the same as the kind's
// private statistics, and the other kinds' items stay as they were.
#include "lo_known_fixture.h"
#include "task_fixture.h"

#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"

#include <vector>

namespace {

// A public item and the private statistic it copies.
struct Pair {
  // Both are item indices, not values: for an entry of counts they index task->liinf and
  // task->liinfprivate, for an entry of times task->dinf and task->dinfprivate. The struct itself
  // doesn't record which, so a pair put in the wrong list reads unrelated items.
  int32_t pub, priv;
};

struct Kind {
  int32_t kind;
  std::vector<Pair> counts, times;
  int32_t total;  // the public time of the whole identification
};

// The test sees just the items listed here: one left out is neither required to be filled by its
// own kind nor required to stay untouched by the others. The rows differ in shape: the plain kind
// pairs a single clean-up count with the optimizer's total, while the other two list 64-bit and
// 128-bit counts apart and also an initialization time.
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
  const loproblem p = known_loproblem();
  const losolt itr = known_lointerior();
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.kind);
    // Every kind's public items start unset (−1).
    for (const Kind &o : kinds) {
      // The reset covers all kinds in each round, since the round before has filled its own kind's
      // items. Without it the second round, BI_KIND_UNFOLD, would find the plain items at 0 or
      // more and fail the check for −1.
      for (const Pair &c : o.counts) task->liinf[c.pub] = -1;
      for (const Pair &t : o.times) task->dinf[t.pub] = -1.0;
      task->dinf[o.total] = -1.0;
    }
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, itr, bas, k.kind), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    for (const Kind &o : kinds) {
      // Identity is decided by address, which works because both loops take references into the
      // same array; a loop by value would make own false for every kind.
      const bool own = &o == &k;
      for (const Pair &c : o.counts) {
        if (own) {
          // The equality below would also hold if both items were −1, so this check is what shows
          // that the run wrote a value.
          EXPECT_GE(task->liinf[c.pub], 0) << c.pub;
          EXPECT_EQ(task->liinf[c.pub], task->liinfprivate[c.priv]) << c.pub;
        } else {
          EXPECT_EQ(task->liinf[c.pub], -1) << c.pub;
        }
      }
      for (const Pair &t : o.times) {
        if (own) {
          EXPECT_GE(task->dinf[t.pub], 0.0) << t.pub;
          // Exact equality of doubles is intended: the public time has to be the same number as
          // the private one, not a second measurement close to it.
          EXPECT_EQ(task->dinf[t.pub], task->dinfprivate[t.priv]) << t.pub;
        } else {
          EXPECT_EQ(task->dinf[t.pub], -1.0) << t.pub;
        }
      }
      // One comparison covers both cases: the run's own total must have become 0 or more, and
      // another kind's must still be negative, as −1.0 gives false == false. The total has no
      // private partner in the table, so its value is not compared.
      EXPECT_EQ(task->dinf[o.total] >= 0.0, own) << o.total;
    }
  }
}

}  // namespace
