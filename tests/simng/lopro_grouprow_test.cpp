// The pivot rows over a view with piecewise-linear groups: each group's
// product is formed once and given to its pieces, and the rows equal those
// of the same view without groups, column-wise and row-wise, over all
// columns or a selection, with and without a basic piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Three rows; column 0 ordinary, group A the pieces 1..3 (rows 0 and 2),
// column 4 ordinary, group B the pieces 5 and 6 (row 1), column 7 one
// entry; the logicals 8..10.
struct group_data {
  std::vector<int64_t> ptr{0, 2, 4, 6, 8, 11, 12, 13, 14};
  std::vector<int32_t> sub{0, 1, 0, 2, 0, 2, 0, 2, 0, 1, 2, 1, 1, 2};
  std::vector<double> val{2.0, 1.0, 1.5, -2.0, 1.5, -2.0, 1.5, -2.0, 1.0, 1.0, 1.0, 3.0, 3.0, 4.0};
  std::vector<double> c{1.0, 1.0, 2.0, 3.0, 0.5, -1.0, 1.0, 3.0};
  std::vector<double> b{3.0, -2.0, 1.5};
  std::vector<double> bl{0.0, 0.0, 0.0, 0.0, -INF, 0.0, 0.0, -INF};
  std::vector<double> bu{4.0, 1.0, 1.0, INF, INF, 2.0, INF, 5.0};
  lopro build(bool groups, bool rowwise)
  {
    lopro lp;
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, ptr, sub, val, c, b, bl, bu), false));
    if (groups) {
      const std::vector<int32_t> first{1, 5}, size{3, 2};
      int64_t t = 0;
      EXPECT_TRUE(lopro_set_groups(lp, 2, first.data(), size.data(), t));
    }
    if (rowwise) lp.make_rowwise();
    return lp;
  }
};

struct row_case {
  bool rowwise;
  int64_t hint;
  bool select;
  bool basic_piece;
};

// The primal row (α_j = ρᵀa_j, lopro::pivot_row) of the view for ρ.
template <class R>
std::vector<double> primal_row(const lopro &lp, const row_case &rc, const std::vector<R> &rho0,
                               std::vector<uint8_t> &listed)
{
  const int32_t nt = lp.ntot;
  const std::vector<int32_t> head{0, rc.basic_piece ? 2 : 4, 7};
  std::vector<uint8_t> colsta(nt, SIM_LL);
  std::vector<int32_t> where(nt, -1);
  for (int32_t i = 0; i < 3; ++i) {
    colsta[head[i]] = SIM_BS;
    where[head[i]] = i;
  }
  std::vector<R> rho = rho0;
  const std::vector<int32_t> list{0, 1, 2};
  std::vector<int32_t> prodlist(nt), prodmap(nt, 0), outlist;
  std::vector<R> prodval(nt), out(nt, R(0.0));
  lopro_pivot_work<R> work;
  // The selection: the slack prefix, then columns 1, 3, 4 and 6.
  std::vector<int32_t> sel_list;
  for (int32_t j = 0; j < lp.idslack; ++j) sel_list.push_back(j);
  for (int32_t j : {1, 3, 4, 6}) sel_list.push_back(j);
  std::vector<uint8_t> marks(nt, 0);
  int64_t nnz = 0;
  for (int32_t j : sel_list) {
    marks[j] = 1;
    nnz += lp.cbeg[j + 1] - lp.cbeg[j];
  }
  lopro_pivot_cols sel;
  sel.count = static_cast<int32_t>(sel_list.size());
  sel.list = sel_list.data();
  sel.marks = marks.data();
  sel.nnz = nnz;
  TestEnv env = make_test_env();
  int64_t hint = rc.hint, ticks = 0;
  // A selection without group B.
  std::vector<uint8_t> marks_a = marks;
  marks_a[6] = 0;
  lopro_pivot_cols sel_a = sel;
  sel_a.count -= 1;
  sel_a.marks = marks_a.data();
  sel_a.nnz -= lp.cbeg[7] - lp.cbeg[6];
  // A later call clears the row of the one before; a row over every column
  // after one over a selection takes every group again. The largest switch
  // point holds for the groups' product too after the first call.
  const std::vector<const lopro_pivot_cols *> calls =
      rc.select ? std::vector<const lopro_pivot_cols *>{&sel, &sel}
                : std::vector<const lopro_pivot_cols *>{nullptr, &sel_a, nullptr};
  for (const lopro_pivot_cols *over : calls) {
    lp.pivot_row(env.get(), hint, false, true, colsta.data(), where.data(), 3, 3, list.data(),
                 rho.data(), over, work, prodlist.data(), prodval.data(), prodmap.data(), outlist,
                 out.data(), ticks);
    if (rc.hint == INT64_MAX && lp.numpwl > 0) work.hint_pwl = INT64_MAX;
  }
  // Both switch points come from the model over the listed columns while
  // unset.
  int32_t npiece = lp.numpwlcol;
  if (rc.select) {
    npiece = 0;
    for (int32_t j : sel_list) npiece += lp.colpwl[j] >= 0;
  }
  const int64_t model =
      lopro_pivot_row_hint(env.get(), lp, rc.select ? lp.m + sel.count : nt, npiece, lp.m);
  if (rc.hint < 0) EXPECT_EQ(hint, model);
  EXPECT_EQ(work.hint_pwl, lp.numpwl == 0 ? -1 : rc.hint == INT64_MAX ? INT64_MAX : model);
  listed.assign(nt, 0);
  for (int32_t j : outlist) {
    EXPECT_EQ(listed[j], 0) << "listed twice: " << j;
    listed[j] = 1;
  }
  std::vector<double> row(nt);
  for (int32_t j = 0; j < nt; ++j) {
    row[j] = tov(out[j]);
    if (listed[j] == 0) EXPECT_EQ(row[j], 0.0) << j;
    if (rc.select && j < lp.n && marks[j] == 0) EXPECT_EQ(listed[j], 0) << j;
  }
  return row;
}

// The dual row's product (α_j = −ρᵀa_j, lopro::vecmatmul_trm).
template <class R>
std::vector<double> dual_row(const lopro &lp, const row_case &rc, const std::vector<R> &rho,
                             std::vector<uint8_t> &listed)
{
  const int32_t nt = lp.ntot;
  const std::vector<int32_t> head{0, rc.basic_piece ? 2 : 4, 7};
  std::vector<uint8_t> colsta(nt, SIM_LL);
  for (int32_t j : head) colsta[j] = SIM_BS;
  const std::vector<int32_t> list{0, 1, 2};
  std::vector<int32_t> alist(nt), map(nt, 0);
  std::vector<R> aval(nt);
  TestEnv env = make_test_env();
  int64_t hint = rc.hint, ticks = 0;
  int32_t cnt = 0;
  lp.vecmatmul_trm(env.get(), hint, false, true, colsta.data(), 3, list.data(), rho.data(), &cnt,
                   alist.data(), aval.data(), map.data(), ticks);
  listed.assign(nt, 0);
  std::vector<double> row(nt, 0.0);
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = alist[k];
    EXPECT_EQ(listed[j], 0) << "listed twice: " << j;
    EXPECT_EQ(colsta[j] & 4, 0) << j;
    listed[j] = 1;
    row[j] = tov(aval[k]);
  }
  return row;
}

template <class R>
void compare_rows()
{
  group_data d;
  const std::vector<R> rho{R(0.5), R(-1.25), R(2.0)};
  for (const bool rowwise : {false, true})
    for (const int64_t hint : {int64_t{-1}, int64_t{0}, INT64_MAX})
      for (const bool select : {false, true})
        for (const bool basic_piece : {false, true}) {
          const row_case rc{rowwise, hint, select, basic_piece};
          SCOPED_TRACE(testing::Message() << rowwise << " " << hint << " " << select << " "
                                          << basic_piece << " " << sizeof(R));
          const lopro plain = d.build(false, rowwise), grouped = d.build(true, rowwise);
          std::vector<uint8_t> lp_, lg;
          const std::vector<double> p = primal_row(plain, rc, rho, lp_);
          const std::vector<double> g = primal_row(grouped, rc, rho, lg);
          for (int32_t j = 0; j < plain.ntot; ++j) {
            EXPECT_EQ(lp_[j], lg[j]) << "primal " << j;
            EXPECT_NEAR(p[j], g[j], 1e-14) << "primal " << j;
          }
          // The pieces of a group take one value.
          EXPECT_EQ(g[1], g[3]);
          EXPECT_NEAR(g[3], 1.5 * 0.5 - 2.0 * 2.0, 1e-14);
          if (select) continue;
          EXPECT_EQ(g[5], g[6]);
          const std::vector<double> dp = dual_row(plain, rc, rho, lp_);
          const std::vector<double> dg = dual_row(grouped, rc, rho, lg);
          for (int32_t j = 0; j < plain.ntot; ++j) {
            EXPECT_EQ(lp_[j], lg[j]) << "dual " << j;
            EXPECT_NEAR(dp[j], dg[j], 1e-14) << "dual " << j;
          }
          EXPECT_EQ(dg[5], dg[6]);
          EXPECT_NEAR(dg[5], 3.0 * 1.25, 1e-14);
        }
}

TEST(LoproGroupRow, PivotRowsOverGroupsEqualThePlainProducts)
{
  compare_rows<R64>();
  compare_rows<R128>();
}

// Two rows behind a leading identity slack block: columns 0 and 1 are −e_0
// and −e_1, column 2 is ordinary, the group the pieces 3 and 4, column 5
// one entry; the logicals 6 and 7. The products leave the block out of
// their row ranges and give it ρ directly, so the block the group setup
// found is the one every later row must use, over all columns and over a
// selection, row after row.
TEST(LoproGroupRow, RowsBehindASlackBlockEqualTheDenseProducts)
{
  const std::vector<int64_t> ptr{0, 1, 2, 4, 6, 8, 9};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1, 0, 1, 1};
  const std::vector<double> val{-1.0, -1.0, 2.0, -3.0, 1.5, 0.5, 1.5, 0.5, 4.0};
  const std::vector<double> c{0.0, 0.0, 1.0, 1.0, 2.0, -1.0}, b{1.0, 2.0};
  const std::vector<double> bl{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, bu{1.0, 1.0, 2.0, 1.0, INF, INF};
  const std::vector<int32_t> first{3}, size{2};
  const std::vector<int32_t> selected{0, 1, 2, 4};
  for (const bool groups : {false, true})
    for (const bool rowwise : {false, true})
      for (const int64_t hint0 : {int64_t{0}, INT64_MAX}) {
        SCOPED_TRACE(testing::Message() << groups << " " << rowwise << " " << hint0);
        lopro lp;
        ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
        if (groups) {
          int64_t t = 0;
          ASSERT_TRUE(lopro_set_groups(lp, 1, first.data(), size.data(), t));
        }
        if (rowwise) lp.make_rowwise();
        ASSERT_EQ(lp.idslack, 2);
        const int32_t nt = lp.ntot;
        // Column 2 and the logical of row 1 are basic.
        std::vector<uint8_t> colsta(nt, SIM_LL);
        std::vector<int32_t> where(nt, -1);
        colsta[2] = colsta[7] = SIM_BS;
        where[2] = 0;
        where[7] = 1;
        std::vector<uint8_t> marks(nt, 0);
        for (int32_t j : selected) marks[j] = 1;
        lopro_pivot_cols sel;
        sel.count = static_cast<int32_t>(selected.size());
        sel.list = selected.data();
        sel.marks = marks.data();
        sel.nnz = 6;  // the entries of the selected columns
        std::vector<int32_t> prodlist(nt), prodmap(nt, 0), outlist;
        std::vector<R64> prodval(nt), out(nt, R64(0.0));
        lopro_pivot_work<R64> work;
        TestEnv env = make_test_env();
        int64_t hint = hint0, ticks = 0;
        const std::vector<int32_t> list{0, 1};
        const std::vector<std::vector<double>> rhos{{0.5, -1.25}, {-2.0, 0.75}, {1.0, 3.0}};
        for (size_t call = 0; call < rhos.size(); ++call) {
          const lopro_pivot_cols *over = call == 1 ? &sel : nullptr;
          std::vector<R64> rho{R64(rhos[call][0]), R64(rhos[call][1])};
          lp.pivot_row(env.get(), hint, false, true, colsta.data(), where.data(), 3, 2, list.data(),
                       rho.data(), over, work, prodlist.data(), prodval.data(), prodmap.data(),
                       outlist, out.data(), ticks);
          if (groups) work.hint_pwl = hint0;
          std::vector<uint8_t> listed(nt, 0);
          for (int32_t j : outlist) listed[j] = 1;
          for (int32_t j = 0; j < nt; ++j) {
            SCOPED_TRACE(testing::Message() << "call " << call << " column " << j);
            const bool wanted = where[j] < 0 && (!over || j >= lp.n || marks[j] != 0);
            double a = 0.0;
            if (j >= lp.n)
              a = rhos[call][j - lp.n];
            else
              for (int64_t k = ptr[j]; k < ptr[j + 1]; ++k) a += val[k] * rhos[call][sub[k]];
            EXPECT_EQ(listed[j], wanted ? 1 : 0);
            if (wanted) EXPECT_NEAR(tov(out[j]), a, 1e-14);
          }
        }
      }
}

}  // namespace
