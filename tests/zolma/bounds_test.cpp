// Bounds of constraints and variables: key normalization at the infinity
// threshold, the large-bound warnings, the checks of every put form (the list
// is all-or-nothing, the slice goes entry by entry), changing one side, and
// the bounds as the optimizers read them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data_fixture.h"
#include "zolma/zolmadat.h"

namespace {

// These two stand in for bad or unbounded input. NaN compares unequal even to itself, so the tests
// check for it through result codes or the key a bound ends up with.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Bounds : public DataTest {
protected:
  // Three constraints and three variables make 0 to 2 the valid indices, so 3 is the first one a
  // call must refuse.
  void SetUp() override
  {
    DataTest::SetUp();
    addcons(3);
    addvars(3);
    link(ZLM_STREAM_WRN, warnings);
  }
  struct bound {
    int32_t bk;
    double bl, bu;
    // The doubles are compared exactly, which works because stored bounds come back either as the
    // value put or as plus or minus 1e30.
    bool operator==(const bound &o) const { return bk == o.bk && bl == o.bl && bu == o.bu; }
  };
  bound con(int32_t i)
  {
    // Key -1 is one the put calls refuse, so a getter that wrote nothing cannot pass for a stored
    // bound.
    bound b{-1, 0, 0};
    EXPECT_EQ(ZLM_getconbound(task, i, &b.bk, &b.bl, &b.bu), 0);
    return b;
  }
  bound var(int32_t j)
  {
    bound b{-1, 0, 0};
    EXPECT_EQ(ZLM_getvarbound(task, j, &b.bk, &b.bl, &b.bu), 0);
    return b;
  }
  Sink warnings;
};

TEST_F(Bounds, KeysAreNormalizedAtTheInfinityThreshold)
{
  // A side of size 1e16 already counts as infinite, and the key then follows from the sides left:
  // a range from 1 to 1e16 becomes a lower bound at 1. A side the key does not use is ignored, so
  // the 5 next to ZLM_BK_LO is lost and a free key accepts even NaN. Only the infinite direction
  // is dropped: a lower bound of 1e17 keeps its value.
  struct row {
    int32_t bk;
    double bl, bu;
    bound expected;
  } rows[] = {
      {ZLM_BK_LO, -1e20, 5, {ZLM_BK_FR, -1e30, 1e30}},
      {ZLM_BK_RA, -1e20, 3, {ZLM_BK_UP, -1e30, 3}},
      {ZLM_BK_RA, -1e20, 1e20, {ZLM_BK_FR, -1e30, 1e30}},
      {ZLM_BK_RA, 1, 1e16, {ZLM_BK_LO, 1, 1e30}},
      {ZLM_BK_LO, 1e17, 0, {ZLM_BK_LO, 1e17, 1e30}},
      {ZLM_BK_UP, 0, 1e17, {ZLM_BK_FR, -1e30, 1e30}},
      {ZLM_BK_FX, 2, 2, {ZLM_BK_FX, 2, 2}},
      {ZLM_BK_FR, kNaN, kInf, {ZLM_BK_FR, -1e30, 1e30}},
      {ZLM_BK_RA, -1, 1, {ZLM_BK_RA, -1, 1}},
  };
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_putconbound(task, 0, r.bk, r.bl, r.bu), 0);
    EXPECT_EQ(con(0), r.expected) << r.bk << " " << r.bl << " " << r.bu;
    ASSERT_EQ(ZLM_putvarbound(task, 0, r.bk, r.bl, r.bu), 0);
    EXPECT_EQ(var(0), r.expected) << r.bk << " " << r.bl << " " << r.bu;
  }
}

TEST_F(Bounds, LargeFiniteBoundsDrawWarnings)
{
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 2e8, 0), 0);
  EXPECT_EQ(warnings.all(),
            "ZOLMA warning 52 (ZLM_RES_WRN_LARGE_LO_BOUND): A numerically large lower bound "
            "value  2.0e+08 is specified for variable 'x0' (0).\n");
  // The sink gathers text across calls, so it is emptied before the next exact comparison.
  warnings.pieces.clear();
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FX, 1e9, 1e9), 0);
  EXPECT_EQ(warnings.all(),
            "ZOLMA warning 54 (ZLM_RES_WRN_LARGE_CON_FX): The equality constraint 'c1' (1) is "
            "fixed to numerically large value  1.0e+09.\n");
  warnings.pieces.clear();
  // A fixed variable is warned about once for each side, where the fixed constraint above drew the
  // single warning 54.
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_FX, 1e9, 1e9), 0);
  EXPECT_NE(warnings.all().find("warning 52"), std::string::npos);
  EXPECT_NE(warnings.all().find("warning 53"), std::string::npos);
  // A side at or beyond the threshold that goes away draws nothing.
  warnings.pieces.clear();
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, 0, 1e17), 0);
  // The lower side vanishes and leaves an upper bound of 1e7, which is too small to draw a warning
  // itself.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, -1e17, 1e7), 0);
  EXPECT_EQ(warnings.all(), "");
}

TEST_F(Bounds, InvalidEntriesAreRefused)
{
  // An infinite lower bound of the wrong sign gets the NaN code too. With ZLM_BK_UP both sides are
  // NaN, yet the upper one is reported because the lower one is not used.
  struct row {
    int32_t bk;
    double bl, bu;
    ZLMrescodee code;
  } rows[] = {
      {ZLM_BK_LO, kNaN, 0, ZLM_RES_ERR_LOWER_BOUND_IS_A_NAN},
      {ZLM_BK_RA, kInf, 1, ZLM_RES_ERR_LOWER_BOUND_IS_A_NAN},
      {ZLM_BK_UP, kNaN, kNaN, ZLM_RES_ERR_UPPER_BOUND_IS_A_NAN},
      {ZLM_BK_FX, 1, 2, ZLM_RES_ERR_FIXED_BOUND_VALUES},
      {7, 0, 0, ZLM_RES_ERR_INV_BKC},
      {-1, 0, 0, ZLM_RES_ERR_INV_BKC},
  };
  // A known range is stored first, so that a refused put which changed any part of it would show.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, -3, 3), 0);
  for (const row &r : rows) {
    EXPECT_EQ(ZLM_putconbound(task, 0, r.bk, r.bl, r.bu), r.code) << r.bk;
    EXPECT_EQ(con(0), (bound{ZLM_BK_RA, -3, 3}));
  }
  EXPECT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 1, 2), ZLM_RES_ERR_FIXED_BOUND_VALUES);
  EXPECT_EQ(message(),
            "For a fixed constraint/variable the specified lower bound   1.0000000000000000e+00 "
            "and upper bound   2.0000000000000000e+00 are different.\n");
  EXPECT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_FR, 0, 0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  // The getters report a bad index with the ARG codes, while the put above uses an INDEX code.
  EXPECT_EQ(ZLM_getconbound(task, -1, nullptr, nullptr, nullptr), ZLM_RES_ERR_ARG_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_getvarbound(task, 3, nullptr, nullptr, nullptr), ZLM_RES_ERR_ARG_IS_TOO_LARGE);
}

// The list checks every entry first; the slice stores entry by entry.
TEST_F(Bounds, ListIsAllOrNothingSliceIsNot)
{
  const int32_t sub[] = {0, 1};
  // The second key is invalid and the first is good, so what happens to constraint 0 tells the two
  // forms apart.
  const int32_t bk[] = {ZLM_BK_LO, 7};
  const double bl[] = {1, 1}, bu[] = {2, 2};
  EXPECT_EQ(ZLM_putconboundlist(task, 2, sub, bk, bl, bu), ZLM_RES_ERR_INV_BKC);
  EXPECT_EQ(con(0).bk, ZLM_BK_FR);
  EXPECT_EQ(ZLM_putconboundslice(task, 0, 2, bk, bl, bu), ZLM_RES_ERR_INV_BKC);
  EXPECT_EQ(con(0), (bound{ZLM_BK_LO, 1, 1e30}));

  EXPECT_EQ(ZLM_putvarboundslice(task, -1, 2, bk, bl, bu), ZLM_RES_ERR_FIRST);
  // The end of a slice is exclusive, so 3 would be allowed and 4 is not. The range is judged
  // before the entries, since the bad key 7 is not what gets reported.
  EXPECT_EQ(ZLM_putvarboundslice(task, 0, 4, bk, bl, bu), ZLM_RES_ERR_LAST);
  EXPECT_EQ(ZLM_putvarboundsliceconst(task, 1, 3, ZLM_BK_UP, 0, 4), 0);
  EXPECT_EQ(var(2), (bound{ZLM_BK_UP, -1e30, 4}));
  const int32_t some[] = {2, 0};
  EXPECT_EQ(ZLM_putconboundlistconst(task, 2, some, ZLM_BK_FX, 5, 5), 0);
  EXPECT_EQ(con(2), (bound{ZLM_BK_FX, 5, 5}));

  std::vector<int32_t> keys(3);
  std::vector<double> lo(3), up(3);
  ASSERT_EQ(ZLM_getconboundslice(task, 0, 3, keys.data(), lo.data(), up.data()), 0);
  // Constraint 1 is still free: neither refused call above reached it, and the constant list named
  // only 2 and 0.
  EXPECT_EQ(keys, (std::vector<int32_t>{ZLM_BK_FX, ZLM_BK_FR, ZLM_BK_FX}));
  EXPECT_EQ(lo[1], -1e30);
  EXPECT_EQ(ZLM_getconboundslice(task, 0, 4, nullptr, nullptr, nullptr), ZLM_RES_ERR_LAST);
}

TEST_F(Bounds, ChangingOneSide)
{
  // The arguments after the index are a flag for the lower side, a flag for a finite value, and
  // the value. The key is worked out anew from both sides: free becomes lower at 5, an upper side
  // of 5 makes it fixed, 8 makes it a range, and a cleared finite flag removes the upper side
  // again.
  ASSERT_EQ(ZLM_chgconbound(task, 0, 1, 1, 5), 0);
  EXPECT_EQ(con(0), (bound{ZLM_BK_LO, 5, 1e30}));
  ASSERT_EQ(ZLM_chgconbound(task, 0, 0, 1, 5), 0);
  EXPECT_EQ(con(0), (bound{ZLM_BK_FX, 5, 5}));
  ASSERT_EQ(ZLM_chgconbound(task, 0, 0, 1, 8), 0);
  EXPECT_EQ(con(0), (bound{ZLM_BK_RA, 5, 8}));
  ASSERT_EQ(ZLM_chgconbound(task, 0, 0, 0, 0), 0);
  EXPECT_EQ(con(0), (bound{ZLM_BK_LO, 5, 1e30}));
  ASSERT_EQ(ZLM_chgvarbound(task, 0, 1, 1, -1e20), 0);  // beyond the threshold
  // The upper bound of 0 was there before the change, as a new variable does not start out free.
  EXPECT_EQ(var(0), (bound{ZLM_BK_UP, -1e30, 0}));
  // A NaN removes the side even though the finite flag is set, and no error is returned.
  ASSERT_EQ(ZLM_chgvarbound(task, 0, 0, 1, kNaN), 0);
  EXPECT_EQ(var(0), (bound{ZLM_BK_FR, -1e30, 1e30}));
  EXPECT_EQ(ZLM_chgvarbound(task, 3, 1, 1, 0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);

  // A large value is warned about by the change and again by the put.
  ASSERT_EQ(ZLM_chgconbound(task, 1, 1, 1, 1e9), 0);
  EXPECT_EQ(con(1), (bound{ZLM_BK_LO, 1e9, 1e30}));
  size_t lines = 0;
  // The search resumes one character past each hit, so no warning is counted twice. The sink is
  // not cleared in this test, so the count also shows that the earlier changes drew no warning 52.
  for (size_t at = 0; (at = warnings.all().find("warning 52", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 2u);
}

TEST_F(Bounds, OptimizersSeeInfinitiesAndMidpoints)
{
  const int32_t sub[] = {0, 1, 2};
  const int32_t bk[] = {ZLM_BK_LO, ZLM_BK_FX, ZLM_BK_FR};
  const double bl[] = {-2, 4, 0}, bu[] = {0, 4, 0};
  ASSERT_EQ(ZLM_putconboundlist(task, 3, sub, bk, bl, bu), 0);
  double lo[3], up[3];
  // This internal reader gives real infinities for missing sides, unlike the public getters, which
  // give plus or minus 1e30.
  zolmadat_getconboundslice(task, 0, 3, lo, up);
  EXPECT_EQ(lo[0], -2);
  EXPECT_EQ(up[0], kInf);
  EXPECT_EQ(lo[1], 4);
  EXPECT_EQ(up[1], 4);
  EXPECT_EQ(lo[2], -kInf);
  EXPECT_EQ(up[2], kInf);
}

}  // namespace
