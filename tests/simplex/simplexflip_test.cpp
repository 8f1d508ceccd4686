// The bound-flipping selection in both forms: groups passed while the slope
// lasts, the hard bound, the choice of a group's pivot, and the two-array
// form's lookup of logical and structural entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cpub/test_env.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexstat.h"

namespace {

TEST(SimplexFlipselectVec, PassesGroupsWhileTheSlopeLasts)
{
  TestEnv env = make_test_env();
  simplexstatt stat{};
  simplex_stat_init(env.get(), &stat);
  {
    // One candidate whose slope is below the budget: passed, no limit.
    double ratio[] = {1.0}, exact[] = {1.0}, slopes[] = {0.5}, entries[] = {2.0};
    int32_t index[] = {0}, gs[2], ge[2], flipped = 0, groups = 0;
    double slope = 2.0, big = 0.0, step = 1.0;
    simplex_flipselect_vec(env.get(), &stat, 1, ratio, exact, entries, index, slopes, &slope, 1e-9,
                           0.001, 1.0, 1.0, 1.0, &big, &step, &flipped, &groups, gs, ge);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(flipped, 1);
    EXPECT_EQ(step, DBL_MAX);
    EXPECT_DOUBLE_EQ(slope, 1.5);
    EXPECT_DOUBLE_EQ(big, 2.0);
  }
  {
    // Breakpoints at 1, 2, 3, 4 with slope drops 1 each and a budget of
    // 2.5: two are passed and the third stops the step; the candidate at 9
    // lies beyond the hard bound.
    double ratio[] = {3, 1, 4, 2, 9}, exact[] = {3, 1, 4, 2, 9}, slopes[] = {1, 1, 1, 1, 1};
    double entries[] = {1, 1, 1, 1, 1};
    int32_t index[] = {0, 1, 2, 3, 4}, gs[5], ge[5], flipped = 0, groups = 0;
    double slope = 2.5, big = 0.0, step = 1.0;
    simplex_flipselect_vec(env.get(), &stat, 5, ratio, exact, entries, index, slopes, &slope, 1e-9,
                           0.001, 1.0, 4.0, 4.0, &big, &step, &flipped, &groups, gs, ge);
    EXPECT_EQ(flipped, 2);
    EXPECT_DOUBLE_EQ(step, 3.0);
    ASSERT_GE(groups, 1);
    EXPECT_EQ(index[gs[groups - 1]], 0);
    EXPECT_DOUBLE_EQ(slope, 0.5);
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t k = gs[g]; k < ge[g]; ++k) EXPECT_NE(index[k], 4);
  }
}

// Candidates 0 (a logical, entry in rows) and 3 + 1 (a structural, entry in
// cols) at the same ratio: one group, whose chosen candidate is the larger
// pivot while the pivots stay below the threshold, whatever the scores.
TEST(SimplexFlipselect, TakesEntriesOfLogicalsAndStructuralsApart)
{
  TestEnv env = make_test_env();
  struct Case {
    double rowentry, colentry;
    int32_t chosen;
  };
  const Case cases[] = {{1e-4, 5e-4, 4}, {5e-4, -1e-4, 0}, {-9e-4, 2e-4, 0}};
  for (const Case &k : cases) {
    for (int32_t seed : {1, 23456, 777}) {
      simplexstatt stat{};
      simplex_stat_init(env.get(), &stat);
      stat.seed = seed;
      const int32_t m = 3, n = 2;
      double rows[] = {k.rowentry, 9.0, 9.0}, cols[] = {9.0, k.colentry};
      double ratio[] = {1.0, 1.0}, exact[] = {1.0, 1.0}, slopes[] = {1.0, 1.0};
      int32_t index[] = {0, 4}, gs[2], ge[2], flipped = -1, groups = 0;
      double slope = 1.5, big = 0.0, step = 0.0;
      simplex_flipselect(env.get(), &stat, m, n, 2, ratio, exact, rows, cols, index, slopes, &slope,
                         1e-9, 0.001, 0.0, 0.0, DBL_MAX, &big, &step, &flipped, &groups, gs, ge);
      ASSERT_EQ(groups, 1);
      EXPECT_EQ(flipped, 0);
      EXPECT_EQ(ge[0] - gs[0], 2);
      EXPECT_EQ(index[gs[0]], k.chosen);
      EXPECT_DOUBLE_EQ(step, 1.0);
      EXPECT_DOUBLE_EQ(slope, 1.5);
      EXPECT_DOUBLE_EQ(big, std::max(std::fabs(k.rowentry), std::fabs(k.colentry)));
    }
  }
}

// Pivots above the threshold are chosen by their randomized scores, so the
// choice follows the generator: the same seed gives the same choice, and
// over many seeds each of two equal pivots is chosen.
TEST(SimplexFlipselect, EqualPivotsFollowTheGenerator)
{
  TestEnv env = make_test_env();
  int32_t seen[2] = {0, 0};
  for (int32_t seed = 1; seed < 60; ++seed) {
    int32_t pick[2] = {-1, -1};
    for (int32_t rep = 0; rep < 2; ++rep) {
      simplexstatt stat{};
      simplex_stat_init(env.get(), &stat);
      stat.seed = seed;
      double entries[] = {1.0, 1.0};
      double ratio[] = {2.0, 2.0}, exact[] = {2.0, 2.0}, slopes[] = {1.0, 1.0};
      int32_t index[] = {0, 1}, gs[2], ge[2], flipped = 0, groups = 0;
      double slope = 1.0, big = 0.0, step = 0.0;
      simplex_flipselect_vec(env.get(), &stat, 2, ratio, exact, entries, index, slopes, &slope,
                             1e-9, 0.001, 0.0, 0.0, DBL_MAX, &big, &step, &flipped, &groups, gs,
                             ge);
      ASSERT_EQ(groups, 1);
      pick[rep] = index[gs[0]];
    }
    EXPECT_EQ(pick[0], pick[1]);
    ++seen[pick[0]];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

// A trial threshold beyond 1e15 is lowered in the two-array form; the
// result is the same as with the threshold given at 1e15.
TEST(SimplexFlipselect, CapsTheTrialThreshold)
{
  TestEnv env = make_test_env();
  for (double start : {1e15, 1e20}) {
    simplexstatt stat{};
    simplex_stat_init(env.get(), &stat);
    double rows[] = {1.0}, cols[] = {1.0, 2.0, 3.0};
    double ratio[] = {3e15, 1.0, 2e15}, exact[] = {3e15, 1.0, 2e15}, slopes[] = {1, 1, 1};
    int32_t index[] = {1, 2, 3}, gs[3], ge[3], flipped = 0, groups = 0;
    double slope = 2.5, big = 0.0, step = start;
    simplex_flipselect(env.get(), &stat, 1, 3, 3, ratio, exact, rows, cols, index, slopes, &slope,
                       1e-9, 0.001, 0.0, 0.0, DBL_MAX, &big, &step, &flipped, &groups, gs, ge);
    EXPECT_EQ(flipped, 2);
    EXPECT_DOUBLE_EQ(step, 3e15);
    ASSERT_GE(groups, 1);
    EXPECT_EQ(index[gs[groups - 1]], 1);
    EXPECT_DOUBLE_EQ(slope, 0.5);
  }
}

}  // namespace
