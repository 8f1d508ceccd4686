// The start step of the dual simplex: the dual infeasibility reduction on
// small problems whose outcome is worked out by hand, and the dual crash's
// choice of what to crash and what to leave.
#include "simplex/dsimplexcrash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

constexpr double kTol = 1e-6;

// A matrix by columns and by rows over owned arrays, from dense rows.
struct Mat {
  int32_t m = 0, n = 0;
  std::vector<int64_t> cb, ce, rb, re;
  std::vector<int32_t> ci, ri;
  std::vector<double> cv, rv;
  spmatt *a = nullptr, *at = nullptr;

  Mat(sysenvt *sys, const std::vector<std::vector<double>> &dense, int32_t cols)
      : m(static_cast<int32_t>(dense.size())), n(cols)
  {
    cb.assign(n + 1, 0);
    ce.assign(n + 1, 0);
    rb.assign(m + 1, 0);
    re.assign(m + 1, 0);
    for (int32_t j = 0; j < n; ++j) {
      cb[j] = static_cast<int64_t>(ci.size());
      for (int32_t i = 0; i < m; ++i)
        if (dense[i][j] != 0.0) {
          ci.push_back(i);
          cv.push_back(dense[i][j]);
        }
      ce[j] = static_cast<int64_t>(ci.size());
    }
    for (int32_t i = 0; i < m; ++i) {
      rb[i] = static_cast<int64_t>(ri.size());
      for (int32_t j = 0; j < n; ++j)
        if (dense[i][j] != 0.0) {
          ri.push_back(j);
          rv.push_back(dense[i][j]);
        }
      re[i] = static_cast<int64_t>(ri.size());
    }
    ci.push_back(0);
    cv.push_back(0.0);
    ri.push_back(0);
    rv.push_back(0.0);
    a = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                         static_cast<int64_t>(ci.size()), cb.data(), ce.data(), ci.data(),
                         cv.data());
    at = spmat_createover(sys, nullptr, std::max(m, 1), std::max(n, 1), m, n, 0,
                          static_cast<int64_t>(ri.size()), rb.data(), re.data(), ri.data(),
                          rv.data());
  }
  ~Mat()
  {
    spmat_destroy(&a);
    spmat_destroy(&at);
  }
  Mat(const Mat &) = delete;
  Mat &operator=(const Mat &) = delete;
};

struct Env {
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ~Env() { sysenv_destroy(&sys); }
};

// One reduction: the duals and reduced costs it leaves.
struct Reduced {
  std::vector<double> y, slc, slx, suc, sux;
  int32_t trmcode = 0;
};

Reduced reduce(const std::vector<std::vector<double>> &dense, const std::vector<int32_t> &bkc,
               const std::vector<double> &cs, const std::vector<int32_t> &bkx,
               const std::vector<double> &c, std::vector<double> y,
               const std::vector<double> &blx = {}, const std::vector<double> &bux = {})
{
  Env env;
  const int32_t m = static_cast<int32_t>(bkc.size()), n = static_cast<int32_t>(bkx.size());
  Mat A(env.sys, dense, n);
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  Reduced r;
  r.y = std::move(y);
  r.slc.assign(m, 0.0);
  r.suc.assign(m, 0.0);
  r.slx.assign(n, 0.0);
  r.sux.assign(n, 0.0);
  const std::vector<double> lo = blx.empty() ? std::vector<double>(n, 0.0) : blx,
                            up = bux.empty() ? std::vector<double>(n, 1e30) : bux;
  std::vector<double> dwork(std::max(m, 1), 0.0);
  dsimplex_reducedualinf(env.sys, &stat, kTol, m, n, cs.data(), c.data(), A.a, A.at, bkc.data(),
                         bkx.data(), lo.data(), up.data(), r.y.data(), r.slc.data(), r.suc.data(),
                         r.slx.data(), r.sux.data(), static_cast<int64_t>(dwork.size()),
                         dwork.data());
  r.trmcode = stat.trmcode;
  // Whatever the variant, the duals and reduced costs agree on return.
  for (int32_t j = 0; j < n; ++j) {
    double d = c[j];
    for (int32_t i = 0; i < m; ++i) d -= dense[i][j] * r.y[i];
    EXPECT_NEAR(r.slx[j], d, 1e-9 * (1.0 + std::fabs(d))) << "column " << j;
  }
  for (int32_t i = 0; i < m; ++i) EXPECT_DOUBLE_EQ(r.slc[i], cs[i] + r.y[i]) << "row " << i;
  return r;
}

// Worked cases: the marking and adjustment of an UP row over two LO
// columns (step max(2/1, 6/2) = 3), the same row as an LO row (not marked,
// moved by the descent's least-squares step 14/6), a start without dual
// infeasibility (nothing moves), and a dual stopped at 1e15.
TEST(DualInfeasibilityReduction, MovesTheDualsAsWorkedOut)
{
  const std::vector<std::vector<double>> row{{1.0, 2.0}};
  const std::vector<int32_t> lo2{ZLM_BK_LO, ZLM_BK_LO};
  const Reduced up = reduce(row, {ZLM_BK_UP}, {0.0}, lo2, {-2.0, -6.0}, {0.0});
  EXPECT_EQ(up.trmcode, 0);
  EXPECT_DOUBLE_EQ(up.y[0], -3.0);
  EXPECT_DOUBLE_EQ(up.slx[0], 1.0);
  EXPECT_DOUBLE_EQ(up.slx[1], 0.0);

  const Reduced lo = reduce(row, {ZLM_BK_LO}, {0.0}, lo2, {-2.0, -6.0}, {0.0});
  EXPECT_NEAR(lo.y[0], -14.0 / 6.0, 1e-12);
  EXPECT_NEAR(lo.slx[0], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(lo.slx[1], -4.0 / 3.0, 1e-12);

  const Reduced none = reduce(row, {ZLM_BK_UP}, {0.5}, lo2, {2.0, 6.0}, {0.25});
  EXPECT_EQ(none.y[0], 0.25);
  EXPECT_DOUBLE_EQ(none.slx[0], 1.75);

  // An LO row moves its dual up (entry -1 of an LO column); the rise of 10
  // it asks for stops at 1e15.
  const double y0 = 1e15 - 1.0;
  const Reduced big = reduce({{-1.0}}, {ZLM_BK_LO}, {0.0}, {ZLM_BK_LO}, {-10.0 - y0}, {y0});
  EXPECT_EQ(big.y[0], 1e15);
}

// More than 15 times as many columns as rows: the work runs on its own
// vectors (suc and sux, zero again on return) and repairs every column of
// the row here; at exactly 15 times the plain variant gives the same.
TEST(DualInfeasibilityReduction, WideProblemsWorkOnTheirOwnVectors)
{
  for (int32_t n : {29, 40}) {
    std::vector<std::vector<double>> row(1, std::vector<double>(n, 1.0));
    std::vector<double> c(n);
    for (int32_t j = 0; j < n; ++j) c[j] = -1.0 - j;
    const Reduced r = reduce(row, {ZLM_BK_UP}, {0.0}, std::vector<int32_t>(n, ZLM_BK_LO), c, {0.0});
    EXPECT_DOUBLE_EQ(r.y[0], -static_cast<double>(n)) << n;
    for (int32_t j = 0; j < n; ++j) EXPECT_GE(r.slx[j], -kTol) << n << " column " << j;
    EXPECT_EQ(r.suc, std::vector<double>(1, 0.0)) << n;
    EXPECT_EQ(r.sux, std::vector<double>(n, 0.0)) << n;
  }
}

// One dual crash on the problem; the arrays it leaves and the count.
struct Crashed {
  std::vector<int32_t> skc, skx, heading;
  std::vector<double> xc;
  int32_t count = -1, trmcode = 0;
};

Crashed crash(const std::vector<std::vector<double>> &dense, const std::vector<int32_t> &bkc,
              const std::vector<double> &blc, const std::vector<double> &buc,
              const std::vector<double> &slc, const std::vector<double> &slx, int32_t setting,
              int32_t hotstart, std::vector<int32_t> heading)
{
  Env env;
  const int32_t m = static_cast<int32_t>(bkc.size()), n = static_cast<int32_t>(slx.size());
  Mat A(env.sys, dense, n);
  simplexparamt par;
  simplex_default_settings(&par);
  par.crash[2] = setting;
  par.hotstart = hotstart;
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  stat.slot = 2;
  lut *lu = nullptr;
  EXPECT_EQ(ludat_create(env.sys, std::max(m, 1), std::max(m, 1), &lu), 0);
  const std::vector<int32_t> bkx(n, ZLM_BK_LO);
  const std::vector<double> blx(n, 0.0), bux(n, 1e30), cc(m, 0.0), c(n, 0.0);
  const dsimplexboundsett given{bkc.data(), blc.data(), buc.data(),
                                bkx.data(), blx.data(), bux.data()};
  Crashed r;
  r.skc.assign(m, ZLM_SK_BAS);
  r.skx.assign(n, ZLM_SK_LOW);
  for (int32_t k : heading)
    if (k >= m) r.skx[k - m] = ZLM_SK_BAS;
  r.xc.assign(m, 7.0);
  std::vector<double> y(m, 0.0), sc(slc), suc(m, 0.0), sx(slx), sux(n, 0.0), xx(n, 0.0);
  std::vector<int32_t> iwork(4096, 0);
  std::vector<double> dwork(4096, 0.0);
  dsimplex_crash(env.sys, &par, &stat, kTol, m, n, cc.data(), c.data(), A.a, A.at, given,
                 bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(),
                 r.skc.data(), r.skx.data(), y.data(), sc.data(), suc.data(), sx.data(), sux.data(),
                 r.xc.data(), xx.data(), heading.data(), lu, &r.count,
                 static_cast<int64_t>(iwork.size()), iwork.data(),
                 static_cast<int64_t>(dwork.size()), dwork.data());
  r.heading = heading;
  r.trmcode = stat.trmcode;
  ludat_free(&lu);
  return r;
}

// Equality rows with single-entry columns of zero reduced cost: the
// columns replace the logicals, the rows go to their fixed values. With
// crash 0 nothing changes and the count is 0 even with a structural in
// the heading; on a hot start only the count is made; free rows with zero
// logical reduced costs leave the all-logical basis with the rows at 0.
TEST(DualCrash, CrashesOnlyAnAllLogicalColdStart)
{
  const std::vector<std::vector<double>> diag{{2.0, 0.0}, {0.0, 3.0}};
  const std::vector<int32_t> fx{ZLM_BK_FX, ZLM_BK_FX};
  const Crashed eq = crash(diag, fx, {1.0, 2.0}, {1.0, 2.0}, {0.5, 0.5}, {0.0, 0.0}, 1, 0, {0, 1});
  EXPECT_EQ(eq.trmcode, 0);
  EXPECT_EQ(eq.count, 2);
  EXPECT_EQ(eq.skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
  EXPECT_EQ(eq.skc, (std::vector<int32_t>{ZLM_SK_FIX, ZLM_SK_FIX}));
  EXPECT_EQ(eq.xc, (std::vector<double>{1.0, 2.0}));
  std::vector<int32_t> sorted = eq.heading;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int32_t>{2, 3}));

  const Crashed off = crash(diag, fx, {1.0, 2.0}, {1.0, 2.0}, {0.5, 0.5}, {0.0, 0.0}, 0, 0, {2, 1});
  EXPECT_EQ(off.count, 0);
  EXPECT_EQ(off.heading, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(off.xc, (std::vector<double>{7.0, 7.0}));

  const Crashed hot = crash(diag, fx, {1.0, 2.0}, {1.0, 2.0}, {0.5, 0.5}, {0.0, 0.0}, 1, 4, {2, 1});
  EXPECT_EQ(hot.count, 1);
  EXPECT_EQ(hot.heading, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(hot.skc, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));

  const std::vector<int32_t> fr{ZLM_BK_FR, ZLM_BK_FR};
  const Crashed free =
      crash(diag, fr, {-1e30, -1e30}, {1e30, 1e30}, {0.0, 0.0}, {0.0, 0.0}, 1, 0, {0, 1});
  EXPECT_EQ(free.count, 0);
  EXPECT_EQ(free.skc, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
  EXPECT_EQ(free.xc, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(free.heading, (std::vector<int32_t>{0, 1}));
}

}  // namespace
