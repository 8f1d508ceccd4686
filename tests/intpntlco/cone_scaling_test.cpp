// The rotated-cone range kernel with its closed forms for small cones, and the
// complementarity and step coefficients of a direction written into caller
// arrays, against dense references.
#include <algorithm>

#include "conic_fixture.h"

namespace {

// y := T W T x for one rotated cone, W the dense NT matrix of (eta, w) and T
// the head rotation.
Vec rotatedreference(const Vec &w, double eta, const Vec &x)
{
  const int32_t n = static_cast<int32_t>(w.size());
  const double r = 0.7071067811865475;
  Vec y = x;
  auto turn = [&](Vec &v) {
    const double a = v[0], b = v[1];
    v[0] = (a + b) * r;
    v[1] = (a - b) * r;
  };
  turn(y);
  Vec z(n, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      double Wij;
      if (i == 0 && j == 0)
        Wij = w[0];
      else if (i == 0 || j == 0)
        Wij = w[i + j];
      else
        Wij = (i == j ? 1.0 : 0.0) + w[i] * w[j] / (1.0 + w[0]);
      z[i] += eta * Wij * y[j];
    }
  }
  turn(z);
  return z;
}

// Rotated cones ordered by size class (two of order 2, two of order 3, then
// larger ones): the closed forms that a size record selects give the general
// loop's result and the dense T W T product, also for a range that starts
// inside the run, whose record then counts only the cones of the range.
TEST(ConicScaling, RotatedRunClosedFormsMatchTheGeneralLoop)
{
  Layout l;
  l.numbnd1 = 2;
  l.rot = {2, 2, 3, 3, 5, 4};
  ConicEnv ce(l);
  std::mt19937 g(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int32_t nl = ce.nl(), nc = ce.st.numvar - nl;
  const int32_t *cs = ce.st.conestart;
  Vec w(nc), x(nc), eta(l.rot.size());
  for (size_t k = 0; k < l.rot.size(); ++k) {
    const int32_t p = cs[k] - nl, n = cs[k + 1] - cs[k];
    const Vec wk = hyperpoint(g, n);
    std::copy(wk.begin(), wk.end(), w.begin() + p);
    eta[k] = 0.5 + std::fabs(u(g));
  }
  for (auto &v : x) v = u(g);
  struct Case {
    int32_t first, end;
    int32_t sizes[4];
  };
  const Case cases[] = {
      {0, 6, {0, 0, 2, 2}},  // the whole run
      {1, 5, {0, 0, 1, 2}},  // from the second order-2 cone
      {2, 4, {0, 0, 0, 2}},  // only order-3 cones
      {0, 6, {0, 0, 0, 0}},  // a record without small cones: all general
  };
  for (const Case &c : cases) {
    Vec closed = x, general = x;
    intpntco_rqscale(ce.env.get(), cs, eta.data(), w.data(), closed.data(), c.first, c.end,
                     c.sizes);
    intpntco_rqscale(ce.env.get(), cs, eta.data(), w.data(), general.data(), c.first, c.end,
                     nullptr);
    for (int32_t k = 0; k < static_cast<int32_t>(l.rot.size()); ++k) {
      const int32_t p = cs[k] - nl, n = cs[k + 1] - cs[k];
      const bool inside = k >= c.first && k < c.end;
      const Vec ref = inside ? rotatedreference(Vec(w.begin() + p, w.begin() + p + n), eta[k],
                                                Vec(x.begin() + p, x.begin() + p + n))
                             : Vec(x.begin() + p, x.begin() + p + n);
      for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(closed[p + i], general[p + i], 1e-13) << "cone " << k << " from " << c.first;
        EXPECT_NEAR(closed[p + i], ref[i], 1e-12) << "cone " << k << " from " << c.first;
        if (!inside) EXPECT_EQ(closed[p + i], x[p + i]) << "cone " << k << " outside the range";
      }
    }
    // The inverse twin undoes the closed forms.
    intpntco_rinvscale(ce.env.get(), cs, eta.data(), w.data(), closed.data(), c.first, c.end,
                       nullptr);
    for (int32_t i = 0; i < nc; ++i) EXPECT_NEAR(closed[i], x[i], 1e-12);
  }
  // w = (1, 0) and eta = 1 is the identity, in closed form as in the loop.
  const int32_t st2[2] = {0, 2};
  const int32_t two[4] = {0, 0, 1, 0};
  Vec id = {1.0, 0.0}, r = {0.3, -2.0};
  const double one = 1.0;
  intpntco_rqscale(ce.env.get(), st2, &one, id.data(), r.data(), 0, 1, two);
  EXPECT_NEAR(r[0], 0.3, 1e-15);
  EXPECT_NEAR(r[1], -2.0, 1e-15);
}

TEST(ConicScaling, OneConeForwardAndInverse)
{
  // The one-cone kernel of order 1: eta w0 v0 forward, w0 v0 / eta back.
  const double w1[1] = {1.0};
  double v = 3.0;
  intpntco_qscale(2.0, w1, &v, 1, 0);
  EXPECT_DOUBLE_EQ(v, 6.0);
  intpntco_qscale(2.0, w1, &v, 1, 1);
  EXPECT_DOUBLE_EQ(v, 3.0);
  // Forward then inverse restores a longer vector.
  std::mt19937 g(5);
  const Vec w = hyperpoint(g, 6);
  Vec x = {0.5, -1.0, 2.0, 0.25, -0.75, 1.5}, y = x;
  intpntco_qscale(0.3, w.data(), y.data(), 6, 0);
  intpntco_qscale(0.3, w.data(), y.data(), 6, 1);
  for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(y[i], x[i], 1e-13);
}

// The coefficients land in the caller's arrays: per quadratic or rotated
// cone (rotated ones in the stored coordinates, no rotation) the six terms
// against sums formed here, a cone of one entry, blocks of order 1 and 2,
// and a zero direction that gives zeros everywhere.
TEST(ConicScaling, StepCoefficientsIntoCallerArrays)
{
  Layout l;
  l.numbnd1 = 1;
  l.quad = {1, 3};
  l.rot = {3};
  l.sdp = {1, 2};
  ConicEnv ce(l);
  const int32_t nl = ce.nl(), nc = ce.st.numvar - nl;
  ASSERT_EQ(nc, 7);
  Vec lambda = {2.0, 3.0, 1.0, 0.5, 4.0, 1.0, -2.0}, lambdab = {1.5}, lambdasdp = {2.0, 3.0, 5.0};
  ce.sc.lambda = lambda.data();
  ce.sc.lambdab = lambdab.data();
  ce.sc.lambdasdp = lambdasdp.data();
  ce.sc.taulambda = 0.5;
  const Vec dx = {9.0, 1.0, -1.0, 2.0, 0.5, 1.0, 3.0, -2.0};  // by primal position
  const Vec ds = {0.5, 2.0, 1.0, -1.0, 1.0, 0.25, 4.0};       // over the cone part
  const Vec dX = {2.0, 1.0, -1.0, 3.0}, dS = {3.0, 0.5, 2.0, -1.0};
  const Vec dxb = {0.25}, dzb = {-2.0};
  const double dtau = 1.5, dkappa = -0.5;
  const int32_t nqr = 3;
  struct Run {
    bool zero;
  };
  for (const Run run : {Run{false}, Run{true}}) {
    const double f = run.zero ? 0.0 : 1.0;
    auto scaled = [&](const Vec &v) {
      Vec o = v;
      for (auto &e : o) e *= f;
      return o;
    };
    const Vec x = scaled(dx), s = scaled(ds), X = scaled(dX), S = scaled(dS);
    const Vec xb = scaled(dxb), zb = scaled(dzb);
    double comp1 = -1.0, comp2 = -1.0;
    Vec lin(nqr, -1.0), quad(nqr, -1.0), px(nqr, -1.0), ps(nqr, -1.0), xx(nqr, -1.0), ss(nqr, -1.0),
        slin(2, -1.0), squad(2, -1.0);
    intpntco_stepcoefs(&ce.st, &ce.sc, x.data(), X.data(), xb.data(), s.data(), S.data(), zb.data(),
                       f * dtau, f * dkappa, &comp1, &comp2, lin.data(), quad.data(), px.data(),
                       ps.data(), xx.data(), ss.data(), slin.data(), squad.data());
    // First order: lambda'(dx + ds) over cones, eigenvalues against block
    // diagonals, bounds and the tau-kappa pair.
    double c1 = 0.5 * (f * dtau + f * dkappa) + 1.5 * (xb[0] + zb[0]);
    for (int32_t i = 0; i < nc; ++i) c1 += lambda[i] * (x[nl + i] + s[i]);
    c1 += 2.0 * (X[0] + S[0]) + 3.0 * (X[1] + S[1]) + 5.0 * (X[3] + S[3]);
    EXPECT_DOUBLE_EQ(comp1, c1);
    double c2 = f * dtau * f * dkappa + xb[0] * zb[0];
    for (int32_t i = 0; i < nc; ++i) c2 += x[nl + i] * s[i];
    c2 += X[0] * S[0] + X[1] * S[1] + 2.0 * X[2] * S[2] + X[3] * S[3];
    EXPECT_DOUBLE_EQ(comp2, c2);
    const int32_t *cs = ce.st.conestart;
    for (int32_t k = 0; k < nqr; ++k) {
      const int32_t p = cs[k] - nl, n = cs[k + 1] - cs[k];
      double elin = 0.0, equad = 0.0, epx = 0.0, eps = 0.0, exx = 0.0, ess = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        const double sg = i == 0 ? 1.0 : -1.0;
        elin += lambda[p + i] * (x[nl + p + i] + s[p + i]);
        equad += x[nl + p + i] * s[p + i];
        epx += 2.0 * sg * lambda[p + i] * x[nl + p + i];
        eps += 2.0 * sg * lambda[p + i] * s[p + i];
        exx += sg * x[nl + p + i] * x[nl + p + i];
        ess += sg * s[p + i] * s[p + i];
      }
      EXPECT_DOUBLE_EQ(lin[k], elin) << k;
      EXPECT_DOUBLE_EQ(quad[k], equad) << k;
      EXPECT_DOUBLE_EQ(px[k], epx) << k;
      EXPECT_DOUBLE_EQ(ps[k], eps) << k;
      EXPECT_DOUBLE_EQ(xx[k], exx) << k;
      EXPECT_DOUBLE_EQ(ss[k], ess) << k;
    }
    // The cone of one entry: 2 l0 dx0, 2 l0 ds0, dx0^2, ds0^2.
    EXPECT_DOUBLE_EQ(px[0], 2.0 * 2.0 * x[1]);
    EXPECT_DOUBLE_EQ(xx[0], x[1] * x[1]);
    EXPECT_DOUBLE_EQ(ss[0], s[0] * s[0]);
    // A block of order 1: l0 (dX00 + dS00) and dX00 dS00.
    EXPECT_DOUBLE_EQ(slin[0], 2.0 * (X[0] + S[0]));
    EXPECT_DOUBLE_EQ(squad[0], X[0] * S[0]);
    EXPECT_DOUBLE_EQ(slin[1], 3.0 * (X[1] + S[1]) + 5.0 * (X[3] + S[3]));
    EXPECT_DOUBLE_EQ(squad[1], X[1] * S[1] + 2.0 * X[2] * S[2] + X[3] * S[3]);
    if (run.zero) {
      EXPECT_EQ(comp1, 0.0);
      EXPECT_EQ(comp2, 0.0);
      for (int32_t k = 0; k < nqr; ++k)
        EXPECT_TRUE(lin[k] == 0.0 && quad[k] == 0.0 && px[k] == 0.0 && ps[k] == 0.0 &&
                    xx[k] == 0.0 && ss[k] == 0.0);
    }
  }
}

}  // namespace
