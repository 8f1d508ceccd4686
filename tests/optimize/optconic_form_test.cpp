// Automatic choice of the solved form: the quick decisions for wide and
// tall structures, singleton columns that do not count, and the
// elimination estimate on a structure that passes both quick tests.
#include <gtest/gtest.h>

#include <vector>

#include "math/math_fixture.h"
#include "optimize/optconic.h"
#include "prslv/afcoco.h"
#include "zolma.h"

namespace {

struct Pattern {
  int32_t m, n;
  std::vector<std::vector<int32_t>> cols;
  std::vector<int32_t> bkc, bkx;
  std::vector<std::vector<int64_t>> cones;

  int32_t choose(const MathEnv &me) const
  {
    std::vector<int64_t> b, e;
    std::vector<int32_t> sub;
    for (const auto &c : cols) {
      b.push_back(static_cast<int64_t>(sub.size()));
      sub.insert(sub.end(), c.begin(), c.end());
      e.push_back(static_cast<int64_t>(sub.size()));
    }
    int64_t dim = 0;
    for (const auto &k : cones) dim += static_cast<int64_t>(k.size());
    afcocot *list = afcoco_create(me.env(), me.menv(), n, static_cast<int64_t>(cones.size()), dim);
    for (const auto &k : cones)
      afcoco_append(list, AFCOCO_TYPE_QUAD, static_cast<int64_t>(k.size()), nullptr, k.data());
    int32_t answer = 99;
    EXPECT_EQ(optconic_chooseform(me.env(), m, n, b.data(), e.data(), sub.data(), bkc.data(),
                                  bkx.data(), list, &answer),
              0);
    afcoco_free(&list);
    return answer;
  }
};

Pattern dense(int32_t m, int32_t n, int32_t bk)
{
  Pattern p{m, n, {}, std::vector<int32_t>(m, bk), std::vector<int32_t>(n, ZLM_BK_LO), {}};
  for (int32_t j = 0; j < n; ++j) {
    p.cols.emplace_back();
    for (int32_t i = 0; i < m; ++i) p.cols.back().push_back(i);
  }
  return p;
}

TEST(OptconicForm, QuickDecisions)
{
  MathEnv me;
  // Many short columns over few rows: the primal.
  EXPECT_EQ(dense(2, 20, ZLM_BK_LO).choose(me), 1);
  // Few long columns over many rows: the dual.
  EXPECT_EQ(dense(20, 2, ZLM_BK_LO).choose(me), -1);
}

TEST(OptconicForm, LoneAndFixedColumnsDoNotCount)
{
  MathEnv me;
  // 20 rows, 2 dense columns, plus 40 singleton slack columns in inequality
  // rows and 40 fixed columns: only the two dense columns count, so the
  // structure still answers the dual.
  Pattern p = dense(20, 2, ZLM_BK_UP);
  for (int32_t k = 0; k < 40; ++k) {
    p.cols.push_back({k % 20});
    p.bkx.push_back(ZLM_BK_LO);
    p.cols.push_back({0, 1, 2});
    p.bkx.push_back(ZLM_BK_FX);
  }
  p.n = static_cast<int32_t>(p.cols.size());
  EXPECT_EQ(p.choose(me), -1);
}

TEST(OptconicForm, EliminationEstimate)
{
  MathEnv me;
  // A cycle: every row and column has two entries, so neither quick test
  // applies, both estimates are equal and the primal is kept.
  Pattern cycle{10, 10, {}, std::vector<int32_t>(10, ZLM_BK_FX),
                std::vector<int32_t>(10, ZLM_BK_FR), {}};
  for (int32_t j = 0; j < 10; ++j) cycle.cols.push_back({j, (j + 1) % 10});
  EXPECT_EQ(cycle.choose(me), 1);

  // Ten columns of three rows over fifteen rows of two: the column form's
  // estimate (P = 30) exceeds the row form's (D = 15), so the dual.
  Pattern wide{15, 10, {}, std::vector<int32_t>(15, ZLM_BK_LO),
               std::vector<int32_t>(10, ZLM_BK_LO), {}};
  for (int32_t j = 0; j < 10; ++j) wide.cols.push_back({j % 5, j % 5 + 5, j % 5 + 10});
  EXPECT_EQ(wide.choose(me), -1);
}

TEST(OptconicForm, ConeMemberSubstitutedThroughEqualityPair)
{
  MathEnv me;
  // Row 0: x0 + x1 = b with x0 in a cone and x1 free of cones; x0 has no
  // other entry. The analysis must replace x0 by x1 in the cone without
  // tripping its consistency checks.
  Pattern p{3, 4, {{0}, {0, 1}, {1, 2}, {2, 1}}, {ZLM_BK_FX, ZLM_BK_LO, ZLM_BK_LO},
            std::vector<int32_t>(4, ZLM_BK_FR), {{0, 2}}};
  const int32_t a = p.choose(me);
  EXPECT_TRUE(a == 1 || a == 0 || a == -1);
}

}  // namespace
