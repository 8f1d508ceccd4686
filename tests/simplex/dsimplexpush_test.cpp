// The push loop's candidates and dual infeasibility count: the candidate
// order by key (huge reduced costs first, then long columns, logicals
// last), the threshold taken inclusively, and the count with its marks and
// the flip repair by status, key and sign.
#include "simplex/dsimplexpush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "columns.h"
#include "rowproblem.h"
#include "simplex/simplexparam.h"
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

}  // namespace
