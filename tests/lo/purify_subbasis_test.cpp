// The factor of part of a basis: its solves against the part's own matrix
// B_RH (the heading's entries in the rows R, in the order of R), a part
// that takes every row, the repair of a rank-deficient part with a column
// that has no entry in R, its work count and the row map it borrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/sysenv.h"
#include "lo/purify_subbasis.h"
#include "simng/lopro.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Four rows and four columns:
//   col0: rows 0, 1, 3   col1: rows 0, 1   col2: rows 2, 3   col3: row 3.
struct View {
  std::vector<int64_t> colptr{0, 3, 5, 7, 8};
  std::vector<int32_t> sub{0, 1, 3, 0, 1, 2, 3, 3};
  std::vector<double> val{2.0, 1.0, 5.0, 1.0, 3.0, 4.0, 1.0, 7.0};
  std::vector<double> c{1, 1, 1, 1}, b{1, 1, 1, 1}, bl{0, 0, 0, 0}, bu{INF, INF, INF, INF};
  lopro lp;
  View()
  {
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(4, colptr, sub, val, c, b, bl, bu), false));
  }
  // Entry (row r, column j) of the view, logicals +e_i included.
  double at(int32_t r, int32_t j) const
  {
    if (j >= lp.n) return j - lp.n == r ? 1.0 : 0.0;
    for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e)
      if (lp.cidx[e] == r) return lp.cval[e];
    return 0.0;
  }
};

// Every row of B_RH⁻¹ against every heading column, and B_RH times the
// solved column of q against q's entries in R.
void expectinverse(const View &v, purify_subbasis &sb, int32_t q)
{
  const int32_t k = static_cast<int32_t>(sb.rows.size());
  std::vector<double> rho(static_cast<size_t>(v.lp.m), 0.0);
  std::vector<int32_t> rlist;
  for (int32_t p = 0; p < k; ++p) {
    sb.inverserow(p, rho.data(), rlist);
    for (int32_t t = 0; t < k; ++t) {
      double s = 0.0;
      for (int32_t r : sb.rows) s += rho[r] * v.at(r, sb.heading[t]);
      EXPECT_NEAR(s, p == t ? 1.0 : 0.0, 1e-12) << "row " << p << " column " << t;
    }
    for (int32_t r : rlist) rho[r] = 0.0;
    EXPECT_TRUE(std::all_of(rho.begin(), rho.end(), [](double x) { return x == 0.0; }));
  }
  std::vector<double> out(static_cast<size_t>(k), 0.0);
  std::vector<int32_t> plist;
  sb.column(q, out.data(), plist);
  for (int32_t i = 0; i < k; ++i) {
    double s = 0.0;
    for (int32_t t = 0; t < k; ++t) s += v.at(sb.rows[i], sb.heading[t]) * out[t];
    EXPECT_NEAR(s, v.at(sb.rows[i], q), 1e-12) << "row " << sb.rows[i];
  }
  for (int32_t p = 0; p < k; ++p) EXPECT_NEAR(sb.pivot(q, p), out[p], 1e-12);
}

TEST(PurifySubbasis, SolvesWithThePartsOwnMatrix)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  {
    View v;
    std::vector<int32_t> rowmap(4, -1);
    struct Case {
      std::vector<int32_t> rows, heading;
      int32_t q;
      int64_t loadwork;  // 68 per stored entry, 12 per entry in R
    };
    const Case cases[] = {
        // R = {1, 0} out of order; col0's entry in row 3 is left out.
        {{1, 0}, {0, 1}, 4, 68 * 5 + 12 * 4},
        // A logical in the heading.
        {{3, 2}, {2, 4 + 3}, 3, 68 * 3 + 12 * 3},
        // Every row: the part is the whole basis.
        {{0, 1, 2, 3}, {0, 1, 2, 3}, 4 + 2, 68 * 8 + 12 * 8},
    };
    for (const Case &k : cases) {
      std::vector<int32_t> dropped;
      {
        purify_subbasis sb(sys, v.lp, rowmap, k.rows, k.heading);
        for (size_t i = 0; i < k.rows.size(); ++i)
          EXPECT_EQ(rowmap[k.rows[i]], static_cast<int32_t>(i));
        sb.factor(dropped);
        EXPECT_TRUE(dropped.empty());
        EXPECT_EQ(sb.heading, k.heading);
        // The loading's share and the lux object's own, counted afresh by
        // each call.
        EXPECT_GT(sb.work, k.loadwork);
        const int64_t first = sb.work;
        sb.factor(dropped);
        EXPECT_GT(sb.work, k.loadwork);
        EXPECT_LT(sb.work, first + k.loadwork);
        expectinverse(v, sb, k.q);
      }
      // The borrowed map is handed back clear.
      EXPECT_EQ(rowmap, std::vector<int32_t>(4, -1));
    }
  }
  sysenv_destroy(&sys);
}

// col3 has no entry in R = {0, 1}: it is appended with no entries, the part
// is singular, and the repair puts the logical of the unpivoted row in its
// place and reports col3 dropped.
TEST(PurifySubbasis, ColumnOutsideTheRowsIsRepaired)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  {
    View v;
    std::vector<int32_t> rowmap(4, -1);
    purify_subbasis sb(sys, v.lp, rowmap, {0, 1}, {0, 3});
    std::vector<int32_t> dropped;
    sb.factor(dropped);
    ASSERT_EQ(dropped, std::vector<int32_t>{3});
    EXPECT_EQ(sb.heading[0], 0);
    ASSERT_GE(sb.heading[1], v.lp.n);
    const int32_t row = sb.heading[1] - v.lp.n;
    EXPECT_TRUE(row == 0 || row == 1);
    expectinverse(v, sb, 1);
    // A replacement keeps the solves those of the new heading.
    std::vector<double> out(2, 0.0);
    std::vector<int32_t> plist;
    sb.column(1, out.data(), plist);
    if (std::fabs(out[1]) > 1e-9 && sb.replace(1, 1)) expectinverse(v, sb, 4);
  }
  sysenv_destroy(&sys);
}

}  // namespace
