// The basic part of presolve's certificate of an empty constraint: the
// constraint has no entries left, so a basis covers it by its own logical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "prslv/prlogred.h"
#include "prslv_fixture.h"
#include "reduction_history.h"
#include "zolma.h"

namespace {

// Row 1 lost its entries (its column is fixed) and its bounds exclude zero
// on the lower side, row 3 on the upper side; rows 0 and 2 keep theirs.
// With every column nonbasic, the basis is the rows' logicals: as many
// basic entries as rows, the empty row's among them, and the Farkas
// multiplier on the row's bound that excludes zero.
TEST(PrslvCertificateBasis, EmptyInfeasibleRowStaysBasic)
{
  Lp lp;
  lp.bkc = {BK_UP, BK_LO, BK_RA, BK_UP};
  lp.blc = {-kInf, 1.0, -1.0, -kInf};
  lp.buc = {4.0, kInf, 1.0, -2.0};
  lp.cc = std::vector<double>(4, 0.0);
  lp.bkx = {BK_RA, BK_LO, BK_FX};
  lp.blx = {0.0, 0.0, 3.0};
  lp.bux = {2.0, kInf, 3.0};
  lp.cx = {1.0, -1.0, 0.0};
  lp.cols = {{{0, 1.0}, {2, 1.0}}, {{0, 2.0}}, {{1, 1.0}, {3, 1.0}}};
  for (int32_t row : {1, 3}) {
    PresolveFixture f(lp);
    Solution basic(lp.m(), lp.n());
    bind_basic(&f.sol(), &basic);
    ASSERT_EQ(prslv_certemptycon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), row), 0);
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS) << row;
    EXPECT_EQ(f.sol().bassolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const int32_t basics =
        static_cast<int32_t>(std::count(basic.skc.begin(), basic.skc.end(), ZLM_SK_BAS) +
                             std::count(basic.skx.begin(), basic.skx.end(), ZLM_SK_BAS));
    EXPECT_EQ(basics, lp.m()) << row;
    EXPECT_EQ(basic.skc[row], ZLM_SK_BAS) << row;
    for (int32_t j = 0; j < lp.n(); ++j) EXPECT_NE(basic.skx[j], ZLM_SK_BAS) << row << " " << j;
    // y on the row alone: its sign is the side that excludes zero, and the
    // bound's dual carries it.
    for (int32_t i = 0; i < lp.m(); ++i)
      if (i != row) EXPECT_EQ(basic.y[i], 0.0) << row << " " << i;
    if (row == 1) {
      EXPECT_GT(basic.y[row], 0.0);
      EXPECT_EQ(basic.slc[row], basic.y[row]);
    } else {
      EXPECT_LT(basic.y[row], 0.0);
      EXPECT_EQ(basic.suc[row], -basic.y[row]);
    }
    // The interior part is unchanged: the row sits at the bound it violates.
    EXPECT_EQ(f.kept().skc[row], row == 1 ? ZLM_SK_LOW : ZLM_SK_UPR);
  }
}

}  // namespace
