// The primal simplex's row-wise copy acolt, backward solve, pivot row in
// its row and column modes, and the partial-list target size.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "columns.h"
#include "cpub/bigint.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/psimplexrow.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

using colvec = std::vector<std::vector<std::pair<int32_t, double>>>;

// Four rows, six variables; column 5 is empty.
colvec six_columns()
{
  // The columns have 2, 1, 3, 2, 2 and 0 entries, 10 in all, and the expected entry counts in the
  // tests are sums of these. Column 1 is the only one with a single entry, which the phase 1 case
  // of the list rebuild relies on.
  return {{{0, 1.0}, {2, -2.0}}, {{1, 3.0}}, {{0, 0.5}, {1, 1.5}, {3, 2.0}}, {{2, 4.0}, {3, -1.0}},
          {{0, -1.0}, {3, 1.0}}, {}};
}

// Member order matters: env and cv are initialized before cols, which is built from both. Expected
// values are computed from cv alone, so they do not depend on the matrix code under test.
struct RowFixture : ::testing::Test {
  static constexpr int32_t m = 4, n = 6;
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  colvec cv = six_columns();
  Columns cols{env.get(), m, cv};
  // acolt laid over the starts of the transpose, with room for every entry.
  std::vector<int64_t> rb, re;
  // acolt uses the storage of rb, re, ri and rv directly, so the vectors must not be resized once
  // SetUp has created it. In return the tests can read a built row i straight from positions rb[i]
  // to re[i] - 1.
  std::vector<int32_t> ri;
  std::vector<double> rv;
  spmatt *acolt = nullptr;
  std::vector<int32_t> skx = std::vector<int32_t>(n, ZLM_SK_LOW);

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    // The timer checks read stat.timer[1], so the slot chosen here must agree with them.
    stat.slot = 1;
    par.timing = 1;
    const colvec rows = transposed(m, cv);
    int64_t at = 0;
    // Each row gets exactly the room its full transpose needs. The rows have 3, 2, 2 and 3
    // entries, so the starts become 0, 3, 5, 7 and the ends 3, 5, 7, 10.
    for (const auto &r : rows) {
      rb.push_back(at);
      at += static_cast<int64_t>(r.size());
      re.push_back(at);
    }
    ri.assign(at + 1, -1);
    rv.assign(at + 1, 0.0);
    acolt = spmat_createover(env.get(), nullptr, m, n, m, n, 0, at + 1, rb.data(), re.data(),
                             ri.data(), rv.data());
  }
  void TearDown() override { spmat_destroy(&acolt); }
  int64_t build(int32_t uselist, const std::vector<int32_t> &list)
  {
    // Starting at -1, which is no valid count, makes a call that never stores its result show up
    // in the comparison.
    int64_t entries = -1;
    psimplex_buildacolt(env.get(), &stat, &par, m, n, cols.a, acolt, &entries, skx.data(), uselist,
                        static_cast<int32_t>(list.size()), list.data());
    return entries;
  }
  // Reference value rho' a_j, summed over the column's own entries. Terms can cancel: rho = (1, 0,
  // 0.5, 0) and j = 0 give 1 * 1 + 0.5 * (-2) = 0.
  double product(const std::vector<double> &rho, int32_t j) const
  {
    double v = 0.0;
    for (const auto &[i, a] : cv[j]) v += rho[i] * a;
    return v;
  }
};

// The cases expect basic and fixed variables to be left out and superbasic ones kept. In the
// second case variables 1, 3, 4 and 5 remain, which gives 1 + 2 + 2 + 0 = 5 entries. Column 5
// counts as active but can add nothing to a row.
TEST_F(RowFixture, BuildAcoltHoldsExactlyTheActiveNonbasicColumns)
{
  struct Case {
    std::vector<int32_t> skx;
    int32_t uselist;
    std::vector<int32_t> list;
    std::set<int32_t> active;
  } cases[] = {
      {{ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW},
       0,
       {},
       {0, 1, 2, 3, 4, 5}},
      {{ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_FIX, ZLM_SK_SUPBAS, ZLM_SK_LOW, ZLM_SK_LOW},
       0,
       {},
       {1, 3, 4, 5}},
      {{ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW},
       1,
       {4, 0, 2},
       {2, 4}},
      // A list that is not used, and an empty list: all variables.
      {{ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW},
       0,
       {3},
       {0, 2, 3, 4, 5}},
      {{ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW},
       1,
       {},
       {0, 2, 3, 4, 5}},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    // Old contents must go: fill the rows with garbage first.
    for (int32_t i = 0; i < m; ++i) re[i] = rb[i] + (re[i] > rb[i] ? 1 : 0);
    // A nonzero start value proves that the build itself resets the work counter to 0, which is
    // checked after the call.
    bigint_setuint64(&stat.acolt_work, 77);
    skx = cases[c].skx;
    const int64_t entries = build(cases[c].uselist, cases[c].list);
    int64_t want = 0;
    for (int32_t j : cases[c].active) want += static_cast<int64_t>(cv[j].size());
    EXPECT_EQ(entries, want) << c;
    EXPECT_EQ(bigint_todouble(&stat.acolt_work), 0.0) << c;
    for (int32_t i = 0; i < m; ++i) {
      // Sets make the comparison independent of the order in which the build stores the entries of
      // a row.
      std::set<std::pair<int32_t, double>> got, expect;
      for (int64_t e = rb[i]; e < re[i]; ++e) got.insert({ri[e], rv[e]});
      for (int32_t j : cases[c].active)
        for (const auto &[r, a] : cv[j])
          if (r == i) expect.insert({j, a});
      EXPECT_EQ(got, expect) << c << " row " << i;
      // A set would hide an entry stored twice, so the row length is also compared with the number
      // of distinct entries.
      EXPECT_EQ(re[i] - rb[i], static_cast<int64_t>(got.size())) << c << " row " << i;
    }
  }
  EXPECT_GT(stat.timer[1][SIMPLEX_TIMER_ACOLT].ticks, 0);
}

TEST_F(RowFixture, BtranSolvesTheTransposedBasisAndLeavesAnEmptyRightHandSide)
{
  // Basis: structurals 0, 2, 3 and the logical of row 1.
  std::vector<int32_t> heading{m + 0, m + 2, m + 3, 1};
  lut *lu = nullptr;
  ASSERT_EQ(ludat_create(env.get(), m, m, &lu), 0);
  ASSERT_EQ(simplex_lufactor(env.get(), m, n, cols.a, heading.data(), lu, 0, nullptr, 0, nullptr),
            0);
  std::vector<int32_t> iwork(3 * m + 8, 0);
  std::vector<double> dwork(2 * m + 8, 0.0);
  for (int32_t r = 0; r < m; ++r) {
    // One solve per unit vector e_r covers every basis position. All the vectors are made anew, so
    // no result or mark carries over to the next solve.
    std::vector<double> rhs(m, 0.0), y(m, 0.0);
    std::vector<int32_t> rhsindex{r}, yindex(m, -1), ymarks(m, 0);
    rhs[r] = 1.0;
    int32_t ycount = 0;
    EXPECT_EQ(
        psimplex_btran(env.get(), &par, &stat, 1, lu, 1, rhs.data(), rhsindex.data(), &ycount,
                       y.data(), yindex.data(), ymarks.data(), static_cast<int32_t>(iwork.size()),
                       iwork.data(), static_cast<int32_t>(dwork.size()), dwork.data()),
        0);
    // (B' y)[p] = y' b_p must be the unit vector e_r.
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = heading[p];
      // A logical's column is minus a unit vector, hence -y[k]. For r = 3 the solution is y =
      // (1/3, -1, 1/6, 2/3): the logical of row 1 gives 1, and variable 0 gives 1/3 - 2/6 = 0.
      const double v = k < m ? -y[k] : product(y, k - m);
      EXPECT_NEAR(v, p == r ? 1.0 : 0.0, 1e-12) << r << " " << p;
    }
    // The index list may name positions whose value is zero, but it must not miss a nonzero one,
    // so the check goes in that direction only.
    std::set<int32_t> listed(yindex.begin(), yindex.begin() + ycount);
    for (int32_t i = 0; i < m; ++i)
      if (y[i] != 0.0) EXPECT_TRUE(listed.count(i)) << r << " " << i;
  }
  EXPECT_GT(stat.timer[1][SIMPLEX_TIMER_BTRAN].ticks, 0);

  // Each output starts with a recognizable value of its own. With no right hand side the call must
  // return 0 and leave all four as they are, so the null arrays are never needed.
  std::vector<double> y(m, 7.0);
  std::vector<int32_t> yindex(m, 9), ymarks(m, 3);
  int32_t ycount = 5;
  EXPECT_EQ(psimplex_btran(env.get(), &par, &stat, 0, lu, 0, nullptr, nullptr, &ycount, y.data(),
                           yindex.data(), ymarks.data(), static_cast<int32_t>(iwork.size()),
                           iwork.data(), static_cast<int32_t>(dwork.size()), dwork.data()),
            0);
  EXPECT_EQ(ycount, 5);
  EXPECT_EQ(y, std::vector<double>(m, 7.0));
  EXPECT_EQ(yindex, std::vector<int32_t>(m, 9));
  EXPECT_EQ(ymarks, std::vector<int32_t>(m, 3));
  ludat_free(&lu);
}

// Row mode from one or more acolt rows, with the exception list, and the
// column mode over the partial list (or over all variables when it is
// empty): every variable the mode covers gets rho' a_j, marked and listed
// once; the others are left untouched.
TEST_F(RowFixture, PivotRowMatchesTheColumnProductsInEveryMode)
{
  struct Case {
    const char *name;
    std::vector<double> rho;
    // Nonzero restricts row mode to the variables of the partial list, while zero covers whatever
    // acolt holds plus the exceptions.
    int32_t weighted;
    std::vector<int32_t> list;    // partial list
    std::vector<int32_t> exlist;  // acolt exceptions
    std::set<int32_t> covered;    // variables whose value is formed
    // The expected mode, which is not passed to the call. It only decides whether the booked
    // exception work is checked.
    bool columnmode;
  } cases[] = {
      // acolt built without the basic variable 2; 2 later left the basis.
      {"single rho from one row", {0.0, 0.0, 0.0, 2.0}, 0, {}, {}, {3, 4}, false},
      {"several rows", {1.0, 0.0, 0.5, 0.0}, 0, {}, {}, {0, 3, 4}, false},
      {"exception joins", {1.0, 0.0, 0.5, 0.0}, 0, {}, {2}, {0, 2, 3, 4}, false},
      // Weighted row mode needs rho sparse: one nonzero of four rows.
      {"weighted: unlisted exception stays out",
       {1.0, 0.0, 0.0, 0.0},
       1,
       {0, 3, 4, 1},
       {2},
       {0, 4},
       false},
      {"weighted: listed exception joins",
       {1.0, 0.0, 0.0, 0.0},
       1,
       {0, 2, 3, 4, 1},
       {2},
       {0, 2, 4},
       false},
      {"column mode, long exception list",
       {0.0, 1.0, 0.0, 0.0},
       1,
       {1, 2},
       {2, 5, 0},
       {1, 2},
       true},
      {"column mode, dense rho", {1.0, 2.0, -1.0, 0.5}, 1, {4, 0, 2}, {}, {0, 2, 4}, true},
      {"column mode, empty list is all",
       {1.0, 2.0, -1.0, 0.5},
       1,
       {},
       {},
       {0, 1, 2, 3, 4, 5},
       true},
  };
  for (const Case &c : cases) {
    skx.assign(n, ZLM_SK_LOW);
    // The statuses must be set before the build, since they decide what acolt holds. Variables 1
    // and 2 are missing from its rows, so 2 can enter a row mode result only through the exception
    // list. Column mode reads the columns themselves and so still covers the fixed variable 1.
    skx[2] = ZLM_SK_BAS;
    skx[1] = ZLM_SK_FIX;
    build(0, {});
    skx[2] = ZLM_SK_LOW;
    std::vector<int32_t> rhoindex;
    for (int32_t i = 0; i < m; ++i)
      if (c.rho[i] != 0.0) rhoindex.push_back(i);
    // listmark must describe the same variables as the list, because both are handed to the call.
    std::vector<int32_t> listmark(n, 0);
    for (int32_t j : c.list) listmark[j] = 1;
    // No product in the table equals 99, so an entry still holding it was not written. It also
    // shows that covered entries are set afresh rather than added to what was there.
    std::vector<double> row(n, 99.0);
    std::vector<int32_t> rowindex(n, -1), rowmark(n, 0);
    int32_t rowcount = 0;
    const double work0 = bigint_todouble(&stat.acolt_work);
    psimplex_pivotrow(env.get(), &par, &stat, m, cols.a, acolt,
                      static_cast<int32_t>(rhoindex.size()), c.rho.data(), rhoindex.data(),
                      &rowcount, row.data(), rowindex.data(), rowmark.data(),
                      static_cast<int32_t>(c.exlist.size()), c.exlist.data(), c.weighted,
                      static_cast<int32_t>(c.list.size()), c.list.data(), listmark.data());
    const std::set<int32_t> listed(rowindex.begin(), rowindex.begin() + rowcount);
    // A variable listed twice would make the set smaller than rowcount.
    EXPECT_EQ(static_cast<int32_t>(listed.size()), rowcount) << c.name;
    for (int32_t j = 0; j < n; ++j) {
      const double want = product(c.rho, j);
      if (c.covered.count(j)) {
        EXPECT_NEAR(row[j], want, 1e-14) << c.name << " " << j;
        // Only nonzero values have to be listed. In the case "several rows" variable 0 is covered,
        // but its product cancels to 0, so it may be listed or not.
        if (want != 0.0) EXPECT_TRUE(listed.count(j)) << c.name << " " << j;
      } else {
        EXPECT_EQ(row[j], 99.0) << c.name << " " << j;
        EXPECT_FALSE(listed.count(j)) << c.name << " " << j;
      }
      EXPECT_EQ(rowmark[j] != 0, listed.count(j) == 1) << c.name << " " << j;
    }
    // Row mode books the column work of the exceptions that took part.
    if (!c.columnmode) {
      // An exception costs the length of its column, and with weights only if it is on the partial
      // list. Variable 2 thus adds 3 when listed and 0 when not.
      double exwork = 0.0;
      for (int32_t v : c.exlist)
        if (!c.weighted || listmark[v]) exwork += static_cast<double>(cv[v].size());
      EXPECT_EQ(bigint_todouble(&stat.acolt_work) - work0, exwork) << c.name;
    }
  }
  EXPECT_GT(stat.timer[1][SIMPLEX_TIMER_VACOLT].ticks, 0);
}

// Groups of rows differ from a common base case in a few inputs, so each shows one rule. The base
// has 1200 candidates and target 2000, and several rows sit right at a limit, such as 499 against
// 500 iterations since the rebuild.
TEST(PsimplexListTarget, SizeRuleTable)
{
  bigint btran, rows;
  struct Case {
    const char *name;
    int32_t count;
    int64_t lunnz;
    // The early rebuild rows double lastlistsize, within limits. 3000 becomes 6000, but only 4000
    // with 8000 variables. With last size 5 and 30 variables, both 10 and 15 lie below the
    // minimum, so 20 results.
    int32_t numcon, numvar, primalfreq, iterations, sincerebuild, lastlistsize;
    // The ratio of rowwork to btranwork selects the cut of lastlistsize. 1500 / 100 = 15 takes a
    // third of 8000, truncated to 2666. With btranwork 1 the floor 1000 / 10 = 100 applies, so 999
    // / 100 stays below 10 and nothing is cut.
    uint64_t btranwork, rowwork;
    int32_t want;
  } cases[] = {
      {"sparse LU, percentage 45 keeps", 1200, 1000, 1000, 100000, 45, 0, 0, 0, 0, 0, 2000},
      {"percentage 50 keeps", 1200, 1000, 1000, 100000, 50, 0, 0, 0, 0, 0, 2000},
      {"percentage 30 doubles", 1200, 1000, 1000, 100000, 30, 0, 0, 0, 0, 0, 4000},
      {"percentage 60 gives 0.4", 1200, 1000, 1000, 100000, 60, 0, 0, 0, 0, 0, 800},
      {"percentage 90 gives 0.8", 1200, 1000, 1000, 100000, 90, 0, 0, 0, 0, 0, 1600},
      {"density below 2", 60000, 1800, 1000, 100000, 50, 0, 0, 0, 0, 0, 6000},
      {"density below 3", 1200, 2500, 1000, 100000, 50, 0, 0, 0, 0, 0, 4000},
      {"density below 5, capped by half the items", 900, 4000, 1000, 9000, 50, 0, 0, 0, 0, 0, 5000},
      {"dense LU", 1200, 10000, 1000, 100000, 50, 0, 0, 0, 0, 0, 1200},
      {"dense LU, few candidates", 10, 10000, 1000, 100000, 50, 0, 0, 0, 0, 0, 500},
      {"share of all items", 1200, 1000, 1000, 8000, 50, 0, 0, 0, 0, 0, 900},
      {"early rebuild doubles the last size", 1200, 1000, 1000, 100000, 50, 5, 100, 3000, 0, 0,
       6000},
      {"early rebuild capped at half the variables", 1200, 1000, 1000, 8000, 50, 5, 499, 3000, 0, 0,
       4000},
      {"early rebuild never below 20", 1200, 1000, 1000, 30, 50, 5, 10, 5, 0, 0, 20},
      {"late rebuild keeps the target", 1200, 1000, 1000, 100000, 50, 5, 500, 3000, 0, 0, 2000},
      {"rows cost 50 times: tenth", 1200, 1000, 1000, 100000, 50, 50, 1000, 8000, 100, 5000, 800},
      {"rows cost 20 times: fifth", 1200, 1000, 1000, 100000, 50, 50, 1000, 8000, 100, 2000, 1600},
      {"rows cost 15 times: third", 1200, 1000, 1000, 100000, 50, 50, 1000, 8000, 100, 1500, 2666},
      {"rows cost 10 times: half", 1200, 1000, 1000, 100000, 50, 50, 1000, 8000, 100, 1000, 4000},
      {"cut never below 500", 1200, 1000, 1000, 100000, 50, 50, 1000, 2000, 100, 5000, 500},
      {"solve work floored at numcon/10", 1200, 1000, 1000, 100000, 50, 50, 1000, 8000, 1, 999,
       2000},
      {"no cut in the first ten iterations", 1200, 1000, 1000, 100000, 50, 10, 1000, 8000, 100,
       5000, 2000},
  };
  for (const Case &c : cases) {
    // The shape holds pointers to these two numbers, so they must be set before the call and
    // outlive it.
    bigint_setuint64(&btran, c.btranwork);
    bigint_setuint64(&rows, c.rowwork);
    const psimplex_listshape s{c.count,      c.lunnz,        c.numcon,       c.numvar, c.primalfreq,
                               c.iterations, c.sincerebuild, c.lastlistsize, &btran,   &rows};
    EXPECT_EQ(psimplex_listtarget(&s), c.want) << c.name;
  }
}

}  // namespace

namespace {

// Rebuilds of the partial list for the given target (tol 1e-9, iteration
// 1000): the list must hold every variable of must and none of never, with
// a size within [least, most]; in every case the complement follows the
// list in increasing order, the marks match, acolt covers the listed (or
// all) nonbasic unfixed columns and the exception list is emptied.
TEST_F(RowFixture, RebuildListKeepsShrinksAndGrows)
{
  constexpr int32_t iter = 1000;
  struct Case {
    const char *name;
    int32_t phase, target;
    std::vector<int32_t> list;                     // before
    // Items are numbered as in a basis heading. In the second case item 1 is therefore the logical
    // of row 1, and its score 9 must not bring variable 1 into the list. The average 3 comes from
    // the scores 5 and 1 of the two variables.
    std::vector<std::pair<int32_t, double>> cand;  // items and scores
    std::vector<int32_t> stale, superbasic, free, fixed;
    std::set<int32_t> must, never;
    // Equal bounds mean the size is fully determined. They differ where the random choice may end
    // with different sizes.
    int32_t least, most;
  } cases[] = {
      {"no candidate empties the list", 2, 5, {0, 2}, {}, {}, {}, {}, {}, {}, {}, 0, 0},
      // G = 1 + 1: stale 2 goes, then 4 scores below the average 3.
      {"phase 2: free variable kept, stale and weak go",
       2,
       1,
       {0, 2, 4},
       {{m + 0, 5.0}, {m + 4, 1.0}, {1, 9.0}},
       {2},
       {},
       {3},
       {},
       {0, 3},
       {1, 2, 4, 5},
       2,
       2},
      // G = 1 (the singleton 1): every stale entry goes but the singleton.
      {"phase 1: column singleton never removed",
       1,
       0,
       {1, 0, 2, 3, 4},
       {{m + 0, 2.0}},
       {0, 1, 2, 3, 4},
       {},
       {},
       {},
       {1},
       {0, 2, 3, 4, 5},
       1,
       1},
      // G = 4: 2 (not attractive for 500 iterations) and superbasic 4 join
      // first, then at random; fixed 5 never.
      {"growing", 2, 4, {}, {{m + 0, 1.0}}, {2}, {4}, {}, {5}, {0, 2, 4}, {5}, 3, 4},
      {"shrinking at random spares the superbasic",
       2,
       1,
       {0, 1, 2, 3, 4},
       {{m + 0, 1.0}, {m + 1, 1.0}, {m + 2, 1.0}, {m + 3, 1.0}, {m + 4, 1.0}},
       {},
       {3},
       {},
       {},
       {3},
       {},
       1,
       5},
  };
  for (const Case &c : cases) {
    // Only the leading part of list is filled, so the complement behind it has to be written by
    // the rebuild. Every variable counts as attractive in the current iteration unless the case
    // names it stale.
    std::vector<int32_t> list(n, -1), mark(n, 0), last(n, iter), bkx(n, ZLM_BK_LO);
    // The weight 7 lies outside [1, 2), so a newly assigned weight can be told from a kept one.
    std::vector<double> wx(n, 7.0), score(m + n, 0.0);
    std::vector<int32_t> candidx;
    skx.assign(n, ZLM_SK_LOW);
    for (size_t k = 0; k < c.list.size(); ++k) {
      list[k] = c.list[k];
      mark[c.list[k]] = 1;
    }
    for (const auto &[k, s] : c.cand) {
      candidx.push_back(k);
      score[k] = s;
    }
    // This puts the last attractive iteration at 499, that is 501 iterations back and just beyond
    // the limit of 500.
    for (int32_t j : c.stale) last[j] = iter - 501;
    for (int32_t j : c.superbasic) skx[j] = ZLM_SK_SUPBAS;
    for (int32_t j : c.free) bkx[j] = ZLM_BK_FR;
    // Only the bound key says fixed here, while the status stays ZLM_SK_LOW, so the rebuild has to
    // look at bkx to keep such a variable out.
    for (int32_t j : c.fixed) bkx[j] = ZLM_BK_FX;
    // expos holds positions counted from 1, with 0 for a variable that is not an exception.
    // Variable 2 is first and variable 0 second, and the rebuild must clear these marks along with
    // the count.
    std::vector<int32_t> exlist{2, 0}, expos(n, 0);
    expos[2] = 1;
    expos[0] = 2;
    simplexacoltlistt exceptions{2, exlist.data(), expos.data()};
    psimplex_partiallist pl{static_cast<int32_t>(c.list.size()), list.data(), mark.data(),
                            last.data(), wx.data()};
    const psimplex_candidates cands{static_cast<int32_t>(candidx.size()), candidx.data(),
                                    score.data()};
    int64_t entries = -1;
    psimplex_rebuildlist(env.get(), &stat, &par, c.phase, m, n, cols.a, acolt, &entries,
                         &exceptions, skx.data(), bkx.data(), &cands, c.target, iter, 1e-9, &pl);
    // pl.size is updated in place, and the list proper is the part before it.
    const std::set<int32_t> listed(list.begin(), list.begin() + pl.size);
    EXPECT_EQ(static_cast<int32_t>(listed.size()), pl.size) << c.name;
    EXPECT_GE(pl.size, c.least) << c.name;
    EXPECT_LE(pl.size, c.most) << c.name;
    for (int32_t j : c.must) EXPECT_TRUE(listed.count(j)) << c.name << " " << j;
    for (int32_t j : c.never) EXPECT_FALSE(listed.count(j)) << c.name << " " << j;
    std::vector<int32_t> rest;
    for (int32_t j = 0; j < n; ++j) {
      EXPECT_EQ(mark[j] != 0, listed.count(j) == 1) << c.name << " " << j;
      if (!listed.count(j)) rest.push_back(j);
    }
    EXPECT_EQ(std::vector<int32_t>(list.begin() + pl.size, list.end()), rest) << c.name;
    // Candidates that joined got a weight in [1, 2); others kept theirs.
    for (const auto &[k, s] : c.cand)
      if (k >= m && listed.count(k - m) && std::count(c.list.begin(), c.list.end(), k - m) == 0) {
        EXPECT_GE(wx[k - m], 1.0) << c.name;
        EXPECT_LT(wx[k - m], 2.0) << c.name;
      }
    // A stale variable that joins without being a candidate keeps its old weight, as variable 2
    // may in the growing case.
    for (int32_t j : c.stale)
      if (listed.count(j) && std::count(c.list.begin(), c.list.end(), j) == 0)
        EXPECT_EQ(wx[j], 7.0) << c.name << " " << j;
    // An empty list means all variables, so the first case expects all 10 entries although pl.size
    // is 0.
    int64_t want = 0;
    for (int32_t j = 0; j < n; ++j)
      if ((pl.size == 0 || listed.count(j)) && bkx[j] != ZLM_BK_FX && skx[j] != ZLM_SK_FIX)
        want += static_cast<int64_t>(cv[j].size());
    EXPECT_EQ(entries, want) << c.name;
    EXPECT_EQ(exceptions.count, 0) << c.name;
    EXPECT_EQ(expos, std::vector<int32_t>(n, 0)) << c.name;
    // The rebuild also records when it ran, the resulting size and the number of candidates, where
    // the candidates include row items.
    EXPECT_EQ(stat.lastrebuild, iter) << c.name;
    EXPECT_EQ(stat.lastlistsize, pl.size) << c.name;
    EXPECT_EQ(stat.lastcandcount, static_cast<int32_t>(candidx.size())) << c.name;
  }
}

}  // namespace
