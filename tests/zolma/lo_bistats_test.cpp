// The private statistics items of a basis identification, per kind (after
// the plain problem, after unfolding, after undualizing), and the order of
// its pushes as the progress codes show it.
#include "lo_known_fixture.h"
#include "task_fixture.h"

#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"

#include <algorithm>
#include <vector>

namespace {

struct Codes {
  std::vector<ZLMint32t> seen;
  static ZLMint32t record(ZLMtask_t, void *handle, ZLMint32t code, const double *,
                          const ZLMint32t *, const int64_t *)
  {
    static_cast<Codes *>(handle)->seen.push_back(code);
    return 0;
  }
  bool has(ZLMint32t code) const { return std::find(seen.begin(), seen.end(), code) != seen.end(); }
  ptrdiff_t at(ZLMint32t code) const
  {
    return std::find(seen.begin(), seen.end(), code) - seen.begin();
  }
};

// Every item of the kind is written by the run (each starts at −1), the
// precision is the double one when no double-double run was needed.
TEST_F(TaskTest, BasisIdentificationWritesTheStatisticsOfItsKind)
{
  const struct {
    int32_t kind;
    std::vector<int32_t> doubles, longs;
  } cases[] = {
      {BI_KIND_PLAIN,
       {ZOLMA_PDINF_CURRENT_BI_INIT_TIME, ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME,
        ZOLMA_PDINF_CURRENT_BI_DUAL_TIME, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME,
        ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_64BIT_TIME, ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_128BIT_TIME,
        ZOLMA_PDINF_CURRENT_BI_TIME},
       {ZOLMA_PLIINF_CURRENT_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_BI_DUAL_ITER,
        ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_64BIT_ITER, ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_128BIT_ITER,
        ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_ITER, ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES_REMAINING,
        ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES_REMAINING}},
      {BI_KIND_UNFOLD,
       {ZOLMA_PDINF_CURRENT_UNFOLD_BI_INIT_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_TIME,
        ZOLMA_PDINF_CURRENT_UNFOLD_BI_DUAL_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_TIME,
        ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_TIME, ZOLMA_PDINF_CURRENT_UNFOLD_BI_TIME},
       {ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_UNFOLD_BI_DUAL_ITER,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_ITER,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_PRIMAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_DUAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_PRIMAL_PUSHES_REMAINING,
        ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_DUAL_PUSHES_REMAINING}},
      {BI_KIND_UNDUALIZE,
       {ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_INIT_TIME, ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_TIME,
        ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_DUAL_TIME,
        ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
        ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME,
        ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_TIME},
       {ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_ITER, ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_DUAL_ITER,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_ITER,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_PRIMAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_DUAL_PUSHES,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_PRIMAL_PUSHES_REMAINING,
        ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_DUAL_PUSHES_REMAINING}},
  };
  const loproblem p = known_loproblem();
  const losolt itr = known_lointerior(LO_SOL_STA_OPTIMAL);
  for (const auto &k : cases) {
    SCOPED_TRACE(k.kind);
    for (int32_t i : k.doubles) task->dinfprivate[i] = -1.0;
    for (int32_t i : k.longs) task->liinfprivate[i] = -1;
    task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = -1;
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, itr, bas, k.kind), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    for (int32_t i : k.doubles) EXPECT_GE(task->dinfprivate[i], 0.0) << i;
    for (int32_t i : k.longs) EXPECT_GE(task->liinfprivate[i], 0) << i;
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], 64);
  }
  // The plain kind's primal push left no column to push.
  EXPECT_EQ(task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES_REMAINING], 0);
}

// The pushes by the status of the interior solution, as the progress
// codes show them: the primal push before the dual one when both run,
// only the primal one for a primal feasible point, only the dual one for a
// dual feasible point. The basic solution is optimal from each.
TEST_F(TaskTest, BasisIdentificationRunsThePushesOfTheStatus)
{
  const struct {
    int32_t status;
    bool primal, dual;
  } cases[] = {
      {LO_SOL_STA_UNKNOWN, true, true},
      {LO_SOL_STA_OPTIMAL, true, true},
      {LO_SOL_STA_PRIM_FEAS, true, false},
      {LO_SOL_STA_DUAL_FEAS, false, true},
  };
  const loproblem p = known_loproblem();
  for (const auto &k : cases) {
    SCOPED_TRACE(k.status);
    Codes codes;
    ASSERT_EQ(ZLM_putcallbackfunc(task, Codes::record, &codes), 0);
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, known_lointerior(k.status), bas), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
    EXPECT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    EXPECT_EQ(codes.has(ZLM_CALLBACK_BEGIN_BI_PRIMAL), k.primal);
    EXPECT_EQ(codes.has(ZLM_CALLBACK_END_BI_PRIMAL), k.primal);
    EXPECT_EQ(codes.has(ZLM_CALLBACK_BEGIN_BI_DUAL), k.dual);
    if (k.primal && k.dual)
      EXPECT_LT(codes.at(ZLM_CALLBACK_END_BI_PRIMAL), codes.at(ZLM_CALLBACK_BEGIN_BI_DUAL));
  }
}

// x1 + x2 = 3 with 0 ≤ x ≤ 1 has no solution. From a dual feasible point
// the dual push's ray search proves it: the basic solution is the primal
// infeasibility certificate (y > 0 on the row: bᵀy = 3y exceeds the 2y the
// upper bounds allow), where the identification
// once ran the clean-up and handed back a basis without a status.
TEST_F(TaskTest, DualFeasiblePointOfAnInfeasibleProblemGivesItsCertificate)
{
  loproblem p;
  p.m = 1;
  p.n = 2;
  p.c = {1.0, 1.0};
  p.b = {3.0};
  p.bl = {0.0, 0.0};
  p.bu = {1.0, 1.0};
  p.colptr = {0, 1, 2};
  p.sub = {0, 0};
  p.val = {1.0, 1.0};
  losolt itr;
  itr.resize(1, 2);
  itr.status = LO_SOL_STA_DUAL_FEAS;
  itr.xx = {1.0, 1.0};
  itr.slx = {1.0, 1.0};
  itr.sux = {0.0, 0.0};
  itr.y = {0.0};
  itr.var_act_sta = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR};
  itr.con_act_sta = {LO_ACT_STA_FIXED};
  losolt bas;
  ASSERT_EQ(lo_identifybasis(task, p, itr, bas), ZLM_RES_OK);
  ASSERT_EQ(bas.status, LO_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(bas.y.size(), 1u);
  EXPECT_GT(bas.y[0], 0.0);
}

}  // namespace
