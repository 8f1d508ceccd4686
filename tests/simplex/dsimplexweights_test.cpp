// The dual pricing weights after a basis change: the exact update agrees
// with the weights of the new basis computed afresh (the entering one
// kept one above its exact value), the approximate one
// resets after 200 updates, and written weights stay inside [1, 1e20].
#include "simplex/dsimplexweights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "columns.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"

namespace {

using simplextest::Env;

// |e_i' B^-1|^2 of every position of the factored heading, by variable.
void exact_weights(lut *lu, int32_t m, const std::vector<int32_t> &heading,
                   std::vector<double> *roww, std::vector<double> *colw)
{
  for (int32_t i = 0; i < m; ++i) {
    std::vector<double> c(m, 0.0), y(m, 0.0);
    c[i] = 1.0;
    lubslv_solvedense(lu, c.data(), y.data());
    double w = 0.0;
    for (double v : y) w += v * v;
    const int32_t k = heading[i];
    (k < m ? (*roww)[k] : (*colw)[k - m]) = w;
  }
}

TEST(DualWeights, ExactUpdateGivesTheWeightsOfTheNewBasis)
{
  Env env;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  simplexparamt par;
  simplex_default_settings(&par);
  int32_t checked = 0;
  int32_t listedchecks = 0;
  for (int32_t trial = 0; trial < 160; ++trial) {
    // Odd trials: a larger sparse basis whose rho is handed over by its
    // list, which the update solves sparse on rho itself.
    const bool listed = trial % 2 == 1;
    const int32_t m = listed ? 24 : 6, n = listed ? 26 : 8;
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(u(gen)) < (listed ? 0.12 : 0.5)) cols[j].push_back({i, 2.0 * u(gen)});
    // (The sparse basis gets a diagonal for its columns.)
    for (int32_t j = 0; listed && j < 3; ++j) {
      bool has = false;
      for (auto &[i, v] : cols[j])
        if (i == j) {
          v = 1.5;
          has = true;
        }
      if (!has) cols[j].insert(cols[j].begin(), {j, 1.5});
      std::sort(cols[j].begin(), cols[j].end());
    }
    Columns a(env.sys, m, cols);
    // Old heading: columns 0..2 and the logicals of the other rows.
    std::vector<int32_t> heading(m);
    for (int32_t i = 0; i < m; ++i) heading[i] = i < 3 ? m + i : i;
    lut *lu = nullptr;
    ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
    if (simplex_lufactor(env.sys, m, n, a.a, heading.data(), lu, 0, nullptr, 0, nullptr) != 0) {
      ludat_free(&lu);
      continue;
    }
    std::vector<double> roww(m, 1.0), colw(n, 1.0);
    exact_weights(lu, m, heading, &roww, &colw);
    // alpha = B^-1 a_q for q = column 5 + trial % 3, leaving at the position
    // of its largest entry.
    const int32_t q = m + 5 + trial % 3;
    std::vector<double> aq(m, 0.0), alpha(m, 0.0);
    for (const auto &[i, v] : cols[q - m]) aq[i] = v;
    lufslv_solvedense(lu, aq.data(), alpha.data());
    int32_t r = 0;
    for (int32_t i = 1; i < m; ++i)
      if (std::fabs(alpha[i]) > std::fabs(alpha[r])) r = i;
    if (std::fabs(alpha[r]) < 0.1) {
      ludat_free(&lu);
      continue;
    }
    std::vector<double> er(m, 0.0), rho(m, 0.0);
    er[r] = 1.0;
    lubslv_solvedense(lu, er.data(), rho.data());
    double wr = 0.0;
    for (double v : rho) wr += v * v;
    heading[r] = q;
    ludat_invalidate(lu);
    ASSERT_EQ(simplex_lufactor(env.sys, m, n, a.a, heading.data(), lu, 0, nullptr, 0, nullptr), 0);
    std::vector<int32_t> rholist(m), rhomark(m, 1), alist(m), amark(m, 0), tlist(m), imark(m, 1);
    for (int32_t i = 0; i < m; ++i) rholist[i] = alist[i] = i;
    int32_t rhocount = m;
    if (listed) {
      rhocount = 0;
      for (int32_t i = 0; i < m; ++i) {
        rhomark[i] = rho[i] != 0.0;
        if (rho[i] != 0.0) rholist[rhocount++] = i;
      }
      if (rhocount >= 0.3 * m) {
        ludat_free(&lu);
        continue;
      }
    }
    std::vector<double> tau(m, 0.0), dwork(2 * m);
    std::vector<int32_t> iwork(2 * m);
    int32_t acount = m, tcount = 0, refcount = 0;
    const std::vector<double> alpha0 = alpha;
    simplexstatt stat{};
    simplex_stat_init(env.sys, &stat);
    // (A period of sparse solves so far: the listed rho is solved sparse.)
    if (listed) stat.dse_iters = 2;
    dsimplex_update_weights(env.sys, &par, &stat, r, 4, imark.data(), m, heading.data(), lu, q, 0,
                            alpha[r], wr, {rholist.data(), rhomark.data(), rho.data(), &rhocount},
                            {tlist.data(), nullptr, tau.data(), &tcount},
                            {alist.data(), amark.data(), alpha.data(), &acount}, 0.5, &refcount,
                            roww.data(), colw.data(), 2 * m, iwork.data(), 2 * m, dwork.data());
    std::vector<double> xroww(m, 0.0), xcolw(n, 0.0);
    exact_weights(lu, m, heading, &xroww, &xcolw);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = heading[i];
      const double got = k < m ? roww[k] : colw[k - m];
      // The entering weight is K + 1, one above |rho_r|^2 / alpha_r^2.
      const double want = (k < m ? xroww[k] : xcolw[k - m]) + (i == r ? 1.0 : 0.0);
      if (alpha0[i] == 0.0 && i != r) {
        EXPECT_NEAR(got, want, 1e-12 * want) << trial << " untouched position " << i;
      } else if (want >= 1.0 + 1e-6) {
        EXPECT_NEAR(got, want, 1e-9 * want) << trial << " position " << i;
      } else {
        EXPECT_GE(got, 1.0);
        EXPECT_LE(got, std::max(want, 1.0 + 1e-8) + 1e-9);
      }
      if (alpha0[i] != 0.0) EXPECT_EQ(amark[i], 1);
      EXPECT_EQ(alpha[i], 0.5 * alpha0[i]);
    }
    EXPECT_EQ(rhocount, 0);
    if (listed) {
      // rho is consumed by the sparse solve: values and markers zero.
      EXPECT_EQ(rho, std::vector<double>(m, 0.0));
      EXPECT_EQ(rhomark, std::vector<int32_t>(m, 0));
      ++listedchecks;
    }
    EXPECT_EQ(refcount, 1);
    EXPECT_EQ(stat.dse_exact_on, 1);
    EXPECT_GT(stat.dse_upd, 0);
    EXPECT_EQ(stat.dse_listupd, stat.dse_upd);
    ++checked;
    ludat_free(&lu);
  }
  EXPECT_GT(checked, 30);
  EXPECT_GT(listedchecks, 10);
}

// Type 3: the reset after 200 updates, the clamping into [1, 1e20], and a
// logical entering weight stored as it is.
TEST(DualWeights, ApproximateUpdateResetsAndClamps)
{
  Env env;
  simplexparamt par;
  simplex_default_settings(&par);
  const int32_t m = 2;
  const std::vector<int32_t> heading = {2, 1};  // column 0 at 0, logical 1 at 1
  for (const auto &[ref, reset] : {std::pair{200, false}, std::pair{201, true}}) {
    simplexstatt stat{};
    simplex_stat_init(env.sys, &stat);
    std::vector<double> roww = {5.0, 7.0}, colw = {9.0};
    // alpha_1 = 2 with w_r = 0.5 and alpha_r = 1: K = 0.5; w_1 + 4 (K - 2)
    // = 7 - 6 = 1 without reset, 2 - 6 < 1 (clamped) after it.
    std::vector<double> alpha = {1.0, 2.0}, rho = {0.0, 0.0}, tau(2, 0.0);
    std::vector<int32_t> alist = {0, 1}, amark(2, 0), rlist(2), tlist(2);
    int32_t acount = 2, rcount = 0, tcount = 0, refcount = ref;
    std::vector<int32_t> iwork(4);
    std::vector<double> dwork(4);
    dsimplex_update_weights(env.sys, &par, &stat, 0, 3, nullptr, m, heading.data(), nullptr, 0, 0,
                            1.0, 0.5, {rlist.data(), nullptr, rho.data(), &rcount},
                            {tlist.data(), nullptr, tau.data(), &tcount},
                            {alist.data(), amark.data(), alpha.data(), &acount}, 1.0, &refcount,
                            roww.data(), colw.data(), 4, iwork.data(), 4, dwork.data());
    EXPECT_EQ(refcount, reset ? 1 : ref + 1);
    EXPECT_EQ(roww[0], 1.5);  // the entering logical 0: K + 1, unclamped
    if (reset) {
      EXPECT_GT(roww[1], 1.0);
      EXPECT_LT(roww[1], 1.0 + 1e-8);
    } else {
      EXPECT_EQ(roww[1], 1.0);
    }
  }
}

}  // namespace
