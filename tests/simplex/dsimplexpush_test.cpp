// The push loop's candidates and dual infeasibility count: the candidate
// order by key (huge reduced costs first, then long columns, logicals
// last), the threshold taken inclusively, and the count with its marks and
// the flip repair by status, key and sign.
#include "simplex/dsimplexpush.h"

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
#include "simplex/simplexclean.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Env;

TEST(DualPushCandidates, OrderedByKeyWithHugeReducedCostsFirst)
{
  Env env;
  const int32_t m = 5;
  // Columns with 1, 3 and 2 entries.
  Columns a(env.sys, m, {{{0, 1.0}}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{3, 1.0}, {4, 1.0}}});
  // Positions: logical 0, column 0, column 1, column 2, logical 4.
  const std::vector<int32_t> basis = {0, m + 0, m + 1, m + 2, 4};
  struct Case {
    std::vector<double> slc, slx;
    double threshold;
    std::vector<int32_t> order;
  };
  const std::vector<Case> cases = {
      // Every one a candidate: column 1 (3 entries), column 2, column 0, then logicals.
      {{1.0, 0, 0, 0, 1.0}, {1.0, 1.0, 1.0}, 1e-9, {2, 3, 1, -1, -1}},
      // A reduced cost exactly at the threshold counts, below it not.
      {{0.5, 0, 0, 0, 0.4}, {0.0, 0.5, 0.0}, 0.5, {2, 0}},
      // Above 1e8 the logical goes first.
      {{0.0, 0, 0, 0, 2e8}, {1.0, 1.0, 0.0}, 1e-9, {4, 2, 1}},
      // Nothing above the threshold.
      {{0.0, 0, 0, 0, 0.0}, {1e-12, 0.0, 0.0}, 1e-9, {}},
  };
  for (const Case &cs : cases) {
    std::vector<int32_t> list(m, -7), marker(m, 0), keys(m, 0);
    int32_t count = -1;
    dsimplex_pushcandidates(cs.threshold, m, a.a, cs.slc.data(), cs.slx.data(), basis.data(),
                            &count, list.data(), marker.data(), keys.data());
    ASSERT_EQ(count, static_cast<int32_t>(cs.order.size()));
    std::vector<int32_t> listed(m, 0);
    for (int32_t t = 0; t < count; ++t) {
      if (cs.order[t] >= 0) EXPECT_EQ(list[t], cs.order[t]) << "place " << t;
      listed[list[t]] = 1;
    }
    // The logicals 0 and 4 of the first case come last in either order.
    for (int32_t j = 0; j < m; ++j) EXPECT_EQ(marker[j], listed[j]) << "position " << j;
  }
}

TEST(DualPushDualInfeas, CountsMarksAndFlipsByStatusKeyAndSign)
{
  simplexparamt par;
  simplex_default_settings(&par);
  par.tols[2] = 1e-6;
  const double tol = 1e-6;
  struct Case {
    int32_t sk, bk;
    double r;
    int32_t flip;
    int32_t mark, newsk;  // expected mark and status
    double newx;          // expected value (the start is 0.5)
  };
  const std::vector<Case> cases = {
      // Basic: only a side the key leaves open counts.
      {ZLM_SK_BAS, ZLM_BK_LO, 1.0, 0, 0, ZLM_SK_BAS, 0.5},
      {ZLM_SK_BAS, ZLM_BK_UP, 1.0, 0, 2, ZLM_SK_BAS, 0.5},
      {ZLM_SK_BAS, ZLM_BK_LO, -1.0, 0, 1, ZLM_SK_BAS, 0.5},
      {ZLM_SK_BAS, ZLM_BK_FR, -1.0, 0, 1, ZLM_SK_BAS, 0.5},
      {ZLM_SK_BAS, ZLM_BK_RA, -1.0, 0, 0, ZLM_SK_BAS, 0.5},
      // Exactly tols is not an infeasibility.
      {ZLM_SK_LOW, ZLM_BK_LO, -tol, 0, 0, ZLM_SK_LOW, 0.5},
      {ZLM_SK_LOW, ZLM_BK_LO, -2 * tol, 0, 1, ZLM_SK_LOW, 0.5},
      // A flip repairs when the other bound is finite.
      {ZLM_SK_LOW, ZLM_BK_RA, -1.0, 1, 0, ZLM_SK_UPR, 2.0},
      {ZLM_SK_LOW, ZLM_BK_LO, -1.0, 1, 1, ZLM_SK_LOW, 0.5},
      {ZLM_SK_UPR, ZLM_BK_RA, 1.0, 1, 0, ZLM_SK_LOW, -1.0},
      {ZLM_SK_UPR, ZLM_BK_RA, 1.0, 0, 2, ZLM_SK_UPR, 0.5},
      {ZLM_SK_SUPBAS, ZLM_BK_FR, 1.0, 1, 2, ZLM_SK_SUPBAS, 0.5},
      {ZLM_SK_SUPBAS, ZLM_BK_UP, -1.0, 1, 0, ZLM_SK_UPR, 2.0},
      // Right signs and fixed statuses count nothing.
      {ZLM_SK_LOW, ZLM_BK_LO, 1.0, 0, 0, ZLM_SK_LOW, 0.5},
      {ZLM_SK_FIX, ZLM_BK_FX, -1.0, 1, 0, ZLM_SK_FIX, 0.5},
  };
  for (int32_t asrow = 0; asrow < 2; ++asrow) {
    for (const Case &cs : cases) {
      int32_t bk = cs.bk, sk = cs.sk, mark = -1, phase = -1, num = -1;
      int32_t obk = ZLM_BK_FR, osk = ZLM_SK_SUPBAS, omark = -1;
      double lo = -1.0, up = 2.0, x = 0.5, r = cs.r, sum = -1.0;
      double olo = 0.0, oup = 0.0, ox = 0.0, orc = 0.0;
      if (asrow)
        dsimplex_dualinfeas(2, &par, &phase, &sum, &num, 1, 1, &bk, &obk, &lo, &up, &olo, &oup, &sk,
                            &osk, &x, &ox, &r, &orc, &mark, &omark, cs.flip);
      else
        dsimplex_dualinfeas(2, &par, &phase, &sum, &num, 1, 1, &obk, &bk, &olo, &oup, &lo, &up,
                            &osk, &sk, &ox, &x, &orc, &r, &omark, &mark, cs.flip);
      EXPECT_EQ(mark, cs.mark) << "case sk " << cs.sk << " bk " << cs.bk << " r " << cs.r;
      EXPECT_EQ(omark, 0);
      EXPECT_EQ(sk, cs.newsk);
      EXPECT_EQ(x, cs.newx);
      EXPECT_EQ(num, cs.mark ? 1 : 0);
      EXPECT_DOUBLE_EQ(sum, cs.mark ? std::fabs(cs.r) : 0.0);
      EXPECT_EQ(phase, cs.mark ? 0 : 3);
    }
  }
}

// Compares the objective the push loop reports, while the reduced costs are
// dual feasible, with the dual objective computed afresh from the arrays it
// works on (over the objective scale).
struct Watch {
  sysenvt *sys;
  const simplexparamt *par;
  const int32_t *solsta;
  int32_t m, n;
  const double *cc, *c;
  const spmatt *a;
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux, *y;
  const int32_t *skc;
  const double *slc;
  const int32_t *skx;
  const double *slx, *xc, *xx;
  int32_t reports = 0, checked = 0;
  double worst = 0.0;
  static int32_t report(void *h, int32_t, const simplexstatt *st)
  {
    Watch *w = static_cast<Watch *>(h);
    ++w->reports;
    if (*w->solsta != 3) return 0;
    simplexstatt scratch = *st;
    const double fresh = simplex_dualobj(
        w->sys, 2, w->par, &scratch, 3, w->m, w->n, w->par->tols[2], w->cc, w->c, 0.0, w->a, w->bkc,
        w->blc, w->buc, w->bkx, w->blx, w->bux, w->y, w->skc, w->slc, w->skx, w->slx, w->xc, w->xx);
    // The run's objective scale is 2.
    w->worst = std::max(w->worst, std::fabs(0.5 * fresh - st->dualobj) / (1.0 + std::fabs(fresh)));
    ++w->checked;
    return 0;
  }
};

// From a factored basis with duals that are not its own (so the basic
// reduced costs are not zero), the push leaves every basic reduced cost
// zero, the reduced costs those of its duals, the basic values those of the
// final basis, and with phase word 3 every nonbasic reduced cost of the
// sign its status allows.
TEST(DualPush, ZeroesTheBasicReducedCostsAndKeepsTheDualsConsistent)
{
  int32_t ran = 0, feasible = 0, checked = 0;
  for (uint32_t seed = 1; seed < 120; ++seed) {
    // Odd seeds: every item ranged, so that the flips keep the reduced
    // costs dual feasible and each candidate is pushed to zero; even seeds
    // mix in one-sided items, where a candidate may be left standing (no
    // entering variable on the side it must leave to, with a rejected
    // ray), so only the consistency of the values is checked.
    const bool boxed = seed % 2 == 1;
    Env env;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int32_t m = 6, n = 10;
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(u(gen)) < 0.5) cols[j].push_back({i, std::round(8.0 * u(gen)) / 4.0 + 0.1});
    Columns a(env.sys, m, cols);
    Acolt at(env.sys, m, n, cols);
    std::vector<int32_t> bkc(m, ZLM_BK_RA), bkx(n, ZLM_BK_RA);
    std::vector<double> blc(m), buc(m), blx(n), bux(n), cc(m), c(n);
    for (int32_t i = 0; i < m; ++i) {
      bkc[i] = (!boxed && gen() % 3 == 0) ? ZLM_BK_LO : ZLM_BK_RA;
      blc[i] = std::round(3.0 * u(gen));
      buc[i] = blc[i] + 2.0;
      cc[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j) {
      bkx[j] = (!boxed && gen() % 3 == 0) ? ZLM_BK_LO : ZLM_BK_RA;
      blx[j] = 0.0;
      bux[j] = 1.0 + (gen() % 3);
      c[j] = std::round(8.0 * u(gen)) / 2.0;
    }
    // Heading: columns 0..2 and the logicals 3..5.
    std::vector<int32_t> basis = {m + 0, m + 1, m + 2, 3, 4, 5};
    std::vector<int32_t> skc(m, ZLM_SK_LOW), skx(n, ZLM_SK_LOW);
    std::vector<double> xc(m), xx(n), xb(m, 0.0), y(m), slc(m), suc(m, 0.0), slx(n), sux(n, 0.0),
        roww(m, 1.0), colw(n, 1.0);
    for (int32_t i = 0; i < m; ++i) xc[i] = blc[i];
    for (int32_t j = 0; j < n; ++j) xx[j] = blx[j];
    for (int32_t k : basis) (k < m ? skc[k] : skx[k - m]) = ZLM_SK_BAS;
    lut *lu = nullptr;
    ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
    if (simplex_lufactor(env.sys, m, n, a.a, basis.data(), lu, 0, nullptr, 0, nullptr) != 0) {
      ludat_free(&lu);
      continue;
    }
    for (int32_t i = 0; i < m; ++i) {
      y[i] = std::round(4.0 * u(gen)) / 2.0;
      slc[i] = cc[i] + y[i];
    }
    for (int32_t j = 0; j < n; ++j) {
      slx[j] = c[j];
      for (const auto &[i, v] : cols[j]) slx[j] -= v * y[i];
    }
    simplexparamt par;
    simplex_default_settings(&par);
    simplexstatt stat{};
    stat.slot = 2;
    stat.seed = 23456;
    int32_t prosta = 0, solsta = 0, ws = 2;
    // At every report the objective reported is the dual objective of the
    // arrays as they stand, while the reduced costs are dual feasible.
    Watch watch{env.sys,  &par,       &solsta,    m,          n,          cc.data(),  c.data(),
                a.a,      bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(),
                y.data(), skc.data(), slc.data(), skx.data(), slx.data(), xc.data(),  xx.data()};
    stat.progresshandle = &watch;
    stat.progress = Watch::report;
    const int32_t i1 = 23 * m + 10 * n, d1 = 3 * m + 3 * n + 8 * m, i2 = 7 * m + 2 * n,
                  d2 = 8 * m + n;
    std::vector<int32_t> iw1(i1 + 16 * m, 0), iw2(i2, 0);
    std::vector<double> dw1(d1 + 16 * m, 0.0), dw2(d2, 0.0);
    dsimplex_push(env.sys, &par, &stat, m, n, 2.0, 0.0, cc.data(), c.data(), a.a, at.acolt,
                  bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(), &prosta,
                  &solsta, skc.data(), skx.data(), xc.data(), xx.data(), y.data(), slc.data(),
                  suc.data(), slx.data(), sux.data(), basis.data(), xb.data(), &ws, roww.data(),
                  colw.data(), lu, nullptr, nullptr, nullptr, 1, static_cast<int32_t>(iw1.size()),
                  iw1.data(), i2, iw2.data(), static_cast<int32_t>(dw1.size()), dw1.data(), d2,
                  dw2.data());
    ASSERT_EQ(stat.trmcode, 0) << "seed " << seed;
    ++ran;
    EXPECT_EQ(ws, 4);
    const double tols = par.tols[2];
    // The heading and the statuses agree; the LU factors the heading.
    std::vector<int32_t> inhead(m + n, 0);
    for (int32_t k : basis) inhead[k] = 1;
    for (int32_t k = 0; k < m + n; ++k)
      EXPECT_EQ(inhead[k] == 1, (k < m ? skc[k] : skx[k - m]) == ZLM_SK_BAS) << "seed " << seed;
    if (boxed) EXPECT_TRUE(solsta == 3 || solsta == 5) << "seed " << seed;
    const bool zeroed = boxed && solsta == 3;
    // Reduced costs from y, basic ones zero.
    for (int32_t i = 0; i < m; ++i) {
      if (zeroed && skc[i] == ZLM_SK_BAS) {
        EXPECT_NEAR(cc[i] + y[i], 0.0, 10 * tols) << "seed " << seed;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      double d = c[j];
      for (const auto &[i, v] : cols[j]) d -= v * y[i];
      if (zeroed && skx[j] == ZLM_SK_BAS) EXPECT_NEAR(d, 0.0, 10 * tols) << "seed " << seed;
      // With the duals split at the end only on a certificate, slx holds d.
      if (solsta != 5) EXPECT_NEAR(slx[j], d, 1e-9) << "seed " << seed;
      if (solsta == 3 && skx[j] == ZLM_SK_LOW) EXPECT_GE(d, -10 * tols) << "seed " << seed;
      if (solsta == 3 && skx[j] == ZLM_SK_UPR) EXPECT_LE(d, 10 * tols) << "seed " << seed;
    }
    if (zeroed) ++feasible;
    EXPECT_GT(watch.reports, 0) << "seed " << seed;
    EXPECT_LT(watch.worst, 1e-7) << "seed " << seed;
    checked += watch.checked;
    if (solsta == 5) {
      // A certificate of primal infeasibility: with d = -M'y for M = [-I A],
      // the smallest value of d'(xc, xx) over the bounds is positive, while
      // it is 0 at every point with A xx = xc.
      EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
      double bound = 0.0, scale = 0.0;
      auto add = [&](double dk, int32_t bk, double lo, double up) {
        scale = std::max(scale, std::fabs(dk));
        if (dk > 0.0) {
          ASSERT_TRUE(bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX);
          bound += dk * lo;
        } else if (dk < 0.0) {
          ASSERT_TRUE(bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX);
          bound += dk * up;
        }
      };
      for (int32_t i = 0; i < m; ++i) add(y[i], bkc[i], blc[i], buc[i]);
      for (int32_t j = 0; j < n; ++j) {
        double dj = 0.0;
        for (const auto &[i, v] : cols[j]) dj -= v * y[i];
        add(dj, bkx[j], blx[j], bux[j]);
      }
      EXPECT_GT(bound, 1e-9 * std::max(scale, 1.0)) << "seed " << seed;
    }
    // The basic values are those of the final basis: A xx - xc = 0.
    if (solsta != 5)
      for (int32_t i = 0; i < m; ++i) {
        double r = -xc[i];
        for (int32_t j = 0; j < n; ++j)
          for (const auto &[ii, v] : cols[j])
            if (ii == i) r += v * xx[j];
        EXPECT_NEAR(r, 0.0, 1e-9) << "seed " << seed;
      }
    for (int32_t v : iw2) EXPECT_EQ(v, 0);
    ludat_free(&lu);
  }
  EXPECT_GT(ran, 20);
  EXPECT_GT(feasible, 20);
  EXPECT_GT(checked, 20);
}

}  // namespace
