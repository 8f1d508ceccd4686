// Rows added to the problem in batches: the rows appended in order and the
// columns grown in place to what building them anew from the rows gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

void expectcolumnsasbuilt(const ZLMI_prob &p)
{
  ZLMI_prob fresh = p;
  ZLMI_prob_buildcolumns(&fresh);
  EXPECT_EQ(p.colbeg, fresh.colbeg);
  EXPECT_EQ(p.colind, fresh.colind);
  EXPECT_EQ(p.colval, fresh.colval);
}

// Random problems with a batch of rows (an empty one among them, some on
// the first or last variable only): the rows come after the old ones with
// their bounds, and every column holds its old entries then the new ones.
TEST(MioProbRows, BatchGrowsTheColumnsAsARebuildWould)
{
  std::mt19937 rng(7);
  for (int32_t trial = 0; trial < 20; ++trial) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 9), m = static_cast<int32_t>(rng() % 6);
    std::vector<std::vector<double>> rows(static_cast<size_t>(m), std::vector<double>(n, 0.0));
    for (auto &r : rows)
      for (double &a : r)
        if (rng() % 2) a = static_cast<double>(rng() % 7) - 3.0;
    ZLMI_prob p = mioload::makeprob(rows, std::vector<double>(m, -inf), std::vector<double>(m, 1.0),
                                    std::vector<double>(n, 0.0), std::vector<double>(n, 1.0),
                                    std::vector<char>(n, 1));
    const ZLMI_prob before = p;
    std::vector<int64_t> beg = {0};
    std::vector<int32_t> ind;
    std::vector<double> val, lo, up;
    const int32_t count = 1 + static_cast<int32_t>(rng() % 4);
    for (int32_t r = 0; r < count; ++r) {
      const int32_t kind = static_cast<int32_t>(rng() % 4);
      for (int32_t j = 0; j < n; ++j) {
        const bool take = kind == 0   ? false
                          : kind == 1 ? j == 0
                          : kind == 2 ? j == n - 1
                                      : rng() % 2;
        if (!take) continue;
        ind.push_back(j);
        val.push_back(static_cast<double>(r + 1) + 0.5 * j);
      }
      beg.push_back(static_cast<int64_t>(ind.size()));
      lo.push_back(-static_cast<double>(r));
      up.push_back(kind == 0 ? inf : static_cast<double>(r));
    }
    ASSERT_EQ(
        ZLMI_prob_addcons(&p, count, beg.data(), ind.data(), val.data(), lo.data(), up.data()),
        ZLMI_RES_OK);
    ASSERT_EQ(p.numcon, m + count);
    expectcolumnsasbuilt(p);
    for (int32_t r = 0; r < count; ++r) {
      const int32_t i = m + r;
      EXPECT_EQ(ZLMI_con_getlb(p, i), lo[r]);
      EXPECT_EQ(ZLMI_con_getub(p, i), up[r]);
      ASSERT_EQ(ZLMI_con_getnumnz(p, i), beg[r + 1] - beg[r]);
      for (int64_t k = 0; k < beg[r + 1] - beg[r]; ++k) {
        EXPECT_EQ(ZLMI_con_getvarpos(p, i, k), ind[beg[r] + k]);
        EXPECT_EQ(ZLMI_con_getcoef(p, i, k), val[beg[r] + k]);
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      ASSERT_EQ(ZLMI_con_getnumnz(p, i), ZLMI_con_getnumnz(before, i));
      EXPECT_EQ(ZLMI_con_getub(p, i), 1.0);
    }
    // The old entries of each column come first, in the same order.
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < ZLMI_var_getnumnz(before, j); ++k)
        EXPECT_EQ(ZLMI_var_getcon(p, j, k), ZLMI_var_getcon(before, j, k));
  }
}

// An empty batch changes nothing; a single row is the same as a batch of
// one; columns out of step with the rows are built anew.
TEST(MioProbRows, EmptyBatchSingleRowAndStaleColumns)
{
  ZLMI_prob p = mioload::makeprob({{1, 0, 2}, {0, 3, 0}}, {-inf, 0.0}, {4.0, inf}, {0, 0, 0},
                                  {1, 1, 1}, {1, 1, 0});
  const ZLMI_prob before = p;
  const int64_t none[1] = {0};
  ASSERT_EQ(ZLMI_prob_addcons(&p, 0, none, nullptr, nullptr, nullptr, nullptr), ZLMI_RES_OK);
  EXPECT_EQ(p.numcon, 2);
  EXPECT_EQ(p.colind, before.colind);

  const int32_t ind[2] = {2, 0};
  const double val[2] = {5.0, -1.0};
  EXPECT_EQ(ZLMI_prob_addcon(&p, ind, val, 2, 1.0, 1.0), 2);
  expectcolumnsasbuilt(p);
  EXPECT_EQ(ZLMI_var_getnumnz(p, 0), 2);
  EXPECT_EQ(ZLMI_var_getcon(p, 0, 1), 2);
  EXPECT_EQ(ZLMI_var_getcoef(p, 0, 1), -1.0);

  // The rows edited in place without their columns.
  p.rowind.push_back(1);
  p.rowval.push_back(7.0);
  p.rowbeg.back() += 1;
  const int32_t one[1] = {1};
  const double seven[1] = {7.0};
  EXPECT_EQ(ZLMI_prob_addcon(&p, one, seven, 1, -inf, 0.0), 3);
  expectcolumnsasbuilt(p);
  EXPECT_EQ(ZLMI_var_getnumnz(p, 1), 3);
}

}  // namespace
