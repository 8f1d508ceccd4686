// The primal-dual simplex run of the linear optimizer on a badly scaled
// problem: it works on the scaled basis-identification problem and hands
// back a basic optimum in the problem's own units. Its certificates are
// judged with the sizes of the terms folded into b.
#include "task_fixture.h"

#include "prslv/lo.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// min x0 + 2x1 + 3x2 with x0 + x1 + x2 = 4, x1 − x2 = 1, x0, x1 in [0, 3],
// x2 ≥ 0 (optimum 5 at (3, 1, 0)), written with row 0 times 1e4, row 1
// times 1e-3, x1 in units of 1e-3 and a fixed natural slack s of row 1:
//   1e4·x0 + 10·x1' + 1e4·x2 = 4e4,   1e-6·x1' − 1e-3·x2 − s = 1e-3.
// Row 0 has no slack column of its own (x0's singleton has a cost).
loproblem badlyscaled()
{
  loproblem p;
  p.m = 2;
  p.n = 4;
  p.c = {1.0, 2e-3, 3.0, 0.0};
  p.b = {4e4, 1e-3};
  p.bl = {0.0, 0.0, 0.0, 0.0};
  p.bu = {3.0, 3e3, inf, 0.0};
  p.colptr = {0, 1, 3, 5, 6};
  p.sub = {0, 0, 1, 0, 1, 1};
  p.val = {1e4, 10.0, 1e-6, 1e4, -1e-3, -1.0};
  return p;
}

class LoPdsRun : public TaskTest {};

// With the scaling of the LO layer on and off, the run ends optimal with a
// basis and a solution that meets the optimality conditions of the
// problem as given: rows, bounds, reduced costs c − Aᵀy = slx − sux with
// each bound dual on a bound it sits on.
TEST_F(LoPdsRun, BadlyScaledProblemComesBackInItsOwnUnits)
{
  for (const ZLMint32t scaling : {ZLM_SCALING_FREE, ZLM_SCALING_NONE}) {
    SCOPED_TRACE(scaling);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_SCALING, scaling), 0);
    const loproblem p = badlyscaled();
    losolt bas;
    const lo_progressctx silent{task, nullptr, 1, 0};
    ASSERT_EQ(lo_pds_run(task, p, bas, &silent), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    ASSERT_EQ(bas.xx.size(), 4u);
    // n columns and one artificial slack column for row 0.
    EXPECT_EQ(task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_NUMVAR], 5);
    const double want[4] = {3.0, 1e3, 0.0, 0.0};
    double obj = 0.0;
    for (int32_t j = 0; j < 4; ++j) {
      EXPECT_NEAR(bas.xx[j], want[j], 1e-9 * (1.0 + want[j])) << j;
      obj += p.c[j] * bas.xx[j];
    }
    EXPECT_NEAR(obj, 5.0, 1e-12);
    for (int32_t i = 0; i < 2; ++i) {
      double row = -p.b[i];
      for (int32_t j = 0; j < 4; ++j)
        for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
          if (p.sub[k] == i) row += p.val[k] * bas.xx[j];
      EXPECT_NEAR(row, 0.0, 1e-9 * std::fabs(p.b[i])) << i;
    }
    for (int32_t j = 0; j < 4; ++j) {
      double d = p.c[j];
      for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) d -= p.val[k] * bas.y[p.sub[k]];
      EXPECT_NEAR(d, bas.slx[j] - bas.sux[j], 1e-9) << j;
      EXPECT_GE(bas.slx[j], 0.0);
      EXPECT_GE(bas.sux[j], 0.0);
      if (bas.slx[j] > 1e-9) EXPECT_NEAR(bas.xx[j], p.bl[j], 1e-9) << j;
      if (bas.sux[j] > 1e-9) EXPECT_NEAR(bas.xx[j], p.bu[j], 1e-9) << j;
    }
    const int64_t basic =
        std::count(bas.var_act_sta.begin(), bas.var_act_sta.end(), LO_ACT_STA_BASIC) +
        std::count(bas.con_act_sta.begin(), bas.con_act_sta.end(), LO_ACT_STA_BASIC);
    EXPECT_EQ(basic, 2);
  }
}

// min x with 3e-6·x = b, x ≥ −1, where b is what is left of a row
// 1e7·z + 3e-6·x = 39999999.999997 once a column z fixed at 4 is folded
// into it (bsize 4e7, the size of the folded term), plus an offset.
// Without an offset the row asks for x a rounding of 4e7 below −1
// (x = −1.00000025): on the row as given x = −1 meets it within rounding.
loproblem foldedrow(double offset)
{
  loproblem p;
  p.m = 1;
  p.n = 1;
  p.c = {1.0};
  p.b = {39999999.999997 - 4e7 + offset};
  p.bsize = {4e7};
  p.bl = {-1.0};
  p.bu = {inf};
  p.colptr = {0, 1};
  p.sub = {0};
  p.val = {3e-6};
  return p;
}

// The engine that judges the run's last basis counts the folded term in
// the size of the row's Farkas vector, as the task's check does: the miss
// that rounding of 4e7 leaves is no certificate (the run handed one out,
// which the task's check then refused). A miss beyond that rounding is a
// certificate still.
TEST_F(LoPdsRun, CertificateOnAFoldedRowIsJudgedInTheFoldedTermsScale)
{
  for (const double offset : {0.0, -1e-2}) {
    SCOPED_TRACE(offset);
    const loproblem p = foldedrow(offset);
    losolt bas;
    const lo_progressctx silent{task, nullptr, 1, 0};
    ASSERT_EQ(lo_pds_run(task, p, bas, &silent), ZLM_RES_OK);
    if (offset == 0.0) {
      EXPECT_NE(bas.status, LO_SOL_STA_PRIM_INFEAS_CER);
      continue;
    }
    ASSERT_EQ(bas.status, LO_SOL_STA_PRIM_INFEAS_CER);
    // The Farkas vector: y·a·x ≤ y·b fails for every x ≥ −1, by a margin
    // beyond the rounding of the folded term.
    ASSERT_EQ(bas.y.size(), 1u);
    const double y = bas.y[0];
    const double d = -3e-6 * y;  // the column's reduced cost along the ray
    EXPECT_GT(d, 0.0);
    EXPECT_GT(p.b[0] * y + p.bl[0] * d, 1e-10 * 4e7 * std::fabs(y));
  }
}

}  // namespace
