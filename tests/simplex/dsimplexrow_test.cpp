// The dual simplex's pivot row: acolt rebuilt without basic and fixed
// columns, the row-wise product with its switch to a dense row, the listed
// columns by column products, and the single-entry rho.
#include "simplex/dsimplexrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "columns.h"
#include "cpub/bigint.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Env;
using colvec = std::vector<std::vector<std::pair<int32_t, double>>>;

// Random sparse matrices and rho vectors, sparse and dense: the row holds
// rho' a_j for every nonbasic column that is not fixed, acolt having been
// built for an older status so that the listed columns (those whose status
// changed since) take their column products; a dense row has count n, a
// sparse one lists exactly its marked columns, and the markers of a dense
// one are left clear.
TEST(DualPivotRow, MatchesTheColumnProductsOverTheNonbasicColumns)
{
  Env env;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  simplexparamt par;
  simplex_default_settings(&par);
  par.timing = 1;
  int32_t dense = 0, sparse = 0;
  for (int32_t trial = 0; trial < 200; ++trial) {
    const int32_t m = 5 + trial % 20, n = 10 + trial % 30;
    colvec cols(n);
    const double fill = trial % 3 == 0 ? 0.5 : 0.1;
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (u(gen) < fill) cols[j].push_back({i, u(gen) - 0.5});
    Columns a(env.sys, m, cols);
    Acolt at(env.sys, m, n, cols);
    std::vector<int32_t> built(n), skx(n), rowlen(m);
    const int32_t keys[] = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    for (int32_t j = 0; j < n; ++j) built[j] = skx[j] = keys[static_cast<int32_t>(u(gen) * 5) % 5];
    simplexstatt stat{};
    simplex_stat_init(env.sys, &stat);
    stat.seed = 1 + trial;
    dsimplex_buildacolt(env.sys, &par, &stat, m, n, a.a, at.acolt, rowlen.data(), built.data());
    // Status changes since the build: the changed columns are listed.
    std::vector<int32_t> list;
    for (int32_t j = 0; j < n; ++j)
      if (u(gen) < 0.1) {
        skx[j] = skx[j] == ZLM_SK_BAS ? ZLM_SK_LOW : ZLM_SK_BAS;
        list.push_back(j);
      }
    std::vector<double> rho(m, 0.0);
    std::vector<int32_t> rholist;
    const double rfill = trial % 4 == 0 ? 0.8 : (trial % 4 == 1 ? 0.0 : 0.15);
    for (int32_t i = 0; i < m; ++i)
      if (u(gen) < rfill || (rfill == 0.0 && i == trial % m)) {
        rho[i] = u(gen) - 0.5;
        rholist.push_back(i);
      }
    std::vector<double> res(n, 0.0);
    std::vector<int32_t> reslist(n), marks(n, 0);
    int32_t count = -1, rhocount = static_cast<int32_t>(rholist.size());
    dsimplex_pivotrow(env.sys, &par, &stat, m, n, a.a, at.acolt, skx.data(), rowlen.data(),
                      rholist.data(), rho.data(), &rhocount, reslist.data(), marks.data(),
                      res.data(), &count, static_cast<int32_t>(list.size()), list.data());
    std::vector<int32_t> listed(n, 0);
    if (count == n) {
      ++dense;
      for (int32_t j = 0; j < n; ++j) EXPECT_EQ(marks[j], 0);
    } else {
      ++sparse;
      for (int32_t k = 0; k < count; ++k) listed[reslist[k]] = 1;
      for (int32_t j = 0; j < n; ++j) EXPECT_EQ(marks[j], listed[j]) << trial << " " << j;
    }
    for (int32_t j = 0; j < n; ++j) {
      if (skx[j] == ZLM_SK_BAS || skx[j] == ZLM_SK_FIX) continue;
      double v = 0.0;
      for (const auto &[i, x] : cols[j]) v += rho[i] * x;
      const double got = count == n || listed[j] ? res[j] : 0.0;
      EXPECT_NEAR(got, v, 1e-12) << trial << " column " << j;
    }
  }
  EXPECT_GT(dense, 20);
  EXPECT_GT(sparse, 20);
}

TEST(DualPivotRow, SingleEntryRhoGivesItsAcoltRowAndTinyListedProductsStayOut)
{
  Env env;
  simplexparamt par;
  simplex_default_settings(&par);
  const int32_t m = 3, n = 4;
  const colvec cols = {{{0, 2.0}, {1, 1.0}}, {{0, -1.0}}, {{1, 3.0}}, {{0, 1e-30}, {2, 1.0}}};
  Columns a(env.sys, m, cols);
  Acolt at(env.sys, m, n, cols);
  std::vector<int32_t> skx = {ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_BAS}, rowlen(m);
  simplexstatt stat{};
  simplex_stat_init(env.sys, &stat);
  EXPECT_EQ(
      dsimplex_buildacolt(env.sys, &par, &stat, m, n, a.a, at.acolt, rowlen.data(), skx.data()), 4);
  EXPECT_EQ(rowlen, (std::vector<int32_t>{2, 2, 0}));
  // Column 3 has left the basis since the build: it is listed, and its
  // product with rho = e_0 is 1e-30, stored as 0 and not listed.
  skx[3] = ZLM_SK_LOW;
  const int32_t rholist[] = {0}, list[] = {3};
  const double rho[] = {0.5, 0.0, 0.0};
  std::vector<double> res(n, 7.0);
  res[0] = res[1] = 0.0;
  std::vector<int32_t> reslist(n), marks(n, 0);
  int32_t count = -1, rhocount = 1;
  dsimplex_pivotrow(env.sys, &par, &stat, m, n, a.a, at.acolt, skx.data(), rowlen.data(), rholist,
                    rho, &rhocount, reslist.data(), marks.data(), res.data(), &count, 1, list);
  ASSERT_EQ(count, 2);
  const int64_t b = at.acolt->begin[0];
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t j = at.acolt->index[b + k];
    EXPECT_EQ(reslist[k], j);
    EXPECT_EQ(res[j], 0.5 * at.acolt->value[b + k]);
  }
  EXPECT_EQ(res[3], 0.0);
  EXPECT_EQ(marks[3], 0);
  EXPECT_GT(bigint_todouble(&stat.acolt_work), 0.0);
}

// The entering column of logicals and structurals by both stages agrees
// with the dense solve; the first stage alone leaves its markers clear.
TEST(DualFtran, EnteringColumnsMatchTheDenseSolve)
{
  Env env;
  simplexparamt par;
  simplex_default_settings(&par);
  const int32_t m = 4, n = 3;
  const colvec cols = {{{0, 2.0}, {2, 1.0}}, {{1, -1.0}, {3, 4.0}}, {{0, 1.0}, {1, 1.0}, {3, 1.0}}};
  Columns a(env.sys, m, cols);
  std::vector<int32_t> heading = {m + 0, m + 1, 2, m + 2};
  lut *lu = nullptr;
  ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
  ASSERT_EQ(simplex_lufactor(env.sys, m, n, a.a, heading.data(), lu, 0, nullptr, 0, nullptr), 0);
  simplexstatt stat{};
  simplex_stat_init(env.sys, &stat);
  for (int32_t q = 0; q < m + n; ++q)
    for (int32_t onlyfirst = 0; onlyfirst < 2; ++onlyfirst) {
      std::vector<int32_t> l1(m), k1(m, 0), l2(m), k2(m, 0), rl(m), iwork(4 * m);
      std::vector<double> v1(m, 0.0), v2(m, 0.0), res(m, 0.0), dwork(2 * m);
      int32_t c1 = 0, c2 = 0, rc = 0;
      dsimplex_ftran(env.sys, &par, &stat, m, n, a.a, l1.data(), k1.data(), v1.data(), &c1,
                     l2.data(), k2.data(), v2.data(), &c2, rl.data(), &rc, res.data(), q, lu,
                     onlyfirst, 4 * m, iwork.data(), 2 * m, dwork.data());
      EXPECT_EQ(k1, std::vector<int32_t>(m, 0));
      EXPECT_EQ(k2, std::vector<int32_t>(m, 0));
      if (onlyfirst) {
        EXPECT_GT(c1, 0);
        continue;
      }
      std::vector<double> b(m, 0.0), x(m, 0.0);
      if (q < m)
        b[q] = -1.0;
      else
        for (const auto &[i, v] : cols[q - m]) b[i] = v;
      lufslv_solvedense(lu, b.data(), x.data());
      std::vector<double> got(m, 0.0);
      for (int32_t k = 0; k < rc; ++k) got[rl[k]] = res[rl[k]];
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(got[i], x[i], 1e-12) << q << " " << i;
      EXPECT_EQ(c2, 0);
    }
  EXPECT_GT(bigint_todouble(&stat.work_ftran), 0.0);
  ludat_free(&lu);
}

// A forward solve of a right-hand side with several entries, sparse and
// dense, before and after a basis change in the factorization, agrees with
// the dense solve; the right-hand side and its markers come back zero and
// only the nonzeros of the result are listed.
TEST(DualSolveColumn, SparseAndDenseSolvesAgreeAndLeaveTheRightHandSideClear)
{
  Env env;
  const int32_t m = 4, n = 3;
  const colvec cols = {{{0, 2.0}, {2, 1.0}}, {{1, -1.0}, {3, 4.0}}, {{0, 1.0}, {1, 1.0}, {3, 1.0}}};
  Columns a(env.sys, m, cols);
  std::vector<int32_t> heading = {m + 0, m + 1, 2, 3};
  lut *lu = nullptr;
  ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
  ASSERT_EQ(simplex_lufactor(env.sys, m, n, a.a, heading.data(), lu, 0, nullptr, 0, nullptr), 0);
  const std::vector<std::vector<std::pair<int32_t, double>>> rhss = {
      {{0, 1.0}}, {{3, -2.0}, {1, 0.5}}, {{0, 1.0}, {1, -1.0}, {2, 3.0}, {3, 0.25}}};
  for (int32_t updated = 0; updated < 2; ++updated) {
    if (updated) {
      // Position 3 (the logical of row 3) gets column 2.
      std::vector<double> spike(m, 0.0);
      std::vector<int32_t> spikelist(m + 1), iw(8 * m, 0), marks(8 * m, 0);
      std::vector<double> dw(8 * m, 0.0);
      ASSERT_EQ(dsimplex_replacecolumn(lu, a.a, m, m + 2, 3, 1e-9, spike.data(), spikelist.data(),
                                       8 * m, iw.data(), marks.data(), 8 * m, dw.data()),
                0);
    }
    for (const auto &rhs : rhss)
      for (int32_t sparse = 0; sparse < 2; ++sparse) {
        std::vector<double> b(m, 0.0), want(m, 0.0), x(m, 0.0), dwork(m);
        std::vector<int32_t> blist(m + 1), bmarks(m, 0), xlist(m + 1), iwork(2 * m);
        int32_t blen = 0;
        for (const auto &[i, v] : rhs) {
          b[i] = v;
          bmarks[i] = 1;
          blist[blen++] = i;
        }
        std::vector<double> bd(b);
        lufslv_solvedense(lu, bd.data(), want.data());
        const int32_t xlen =
            dsimplex_solvecolumn(lu, m, sparse != 0, b.data(), blist.data(), blen, bmarks.data(),
                                 x.data(), xlist.data(), iwork.data(), dwork.data());
        EXPECT_EQ(b, std::vector<double>(m, 0.0));
        EXPECT_EQ(bmarks, std::vector<int32_t>(m, 0));
        std::vector<double> got(m, 0.0);
        for (int32_t t = 0; t < xlen; ++t) {
          EXPECT_NE(x[xlist[t]], 0.0);
          got[xlist[t]] = x[xlist[t]];
        }
        for (int32_t i = 0; i < m; ++i) {
          EXPECT_NEAR(got[i], want[i], 1e-12) << updated << " " << sparse << " " << i;
          EXPECT_NEAR(x[i], want[i], 1e-12) << updated << " " << sparse << " " << i;
        }
      }
  }
  ludat_free(&lu);
}

}  // namespace
