// The scaling products of the conic interior point over every family at
// once: linear entries, dense and low-rank quadratic and rotated cones, and
// exponential and power cones. The multiplying and the dividing forms undo
// each other in both orders, the two orders are transposes, the factor part
// and its transpose are adjoint, and the low-rank map matches its dense
// matrix form.
#include "conic_fixture.h"

namespace {

double dotv(const Vec &a, const Vec &b)
{
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// 3x3 inverse of a column-order matrix.
void inverse3(const double *M, double *R)
{
  const double a = M[0], b = M[3], c = M[6], d = M[1], e = M[4], f = M[7], g = M[2], h = M[5],
               i = M[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  const double r[9] = {(e * i - f * h),  -(d * i - f * g), (d * h - e * g),
                       -(b * i - c * h), (a * i - c * g),  -(a * h - b * g),
                       (b * f - c * e),  -(a * f - c * d), (a * e - b * d)};
  for (int32_t k = 0; k < 9; ++k) R[k] = r[k] / det;
}

struct ScalingCase {
  Layout layout;
  ConicEnv *ce = nullptr;
  Vec scale, eta, wpoint, lru, lrv, lrcoef, lrcoefinv, fac, fwd, inv, dir;

  explicit ScalingCase(uint32_t seed)
  {
    layout.numbnd1 = 2;
    layout.quad = {3, 4};  // the first dense, the second low-rank
    layout.rot = {3, 4};   // likewise
    layout.numexp = 1;
    layout.pow = {0.4};
    ce = new ConicEnv(layout);
    intpntcot &st = ce->st;
    intpntco_iter &sc = ce->sc;
    st.densequad = 1;
    st.denserot = 1;
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    const int32_t n = st.numvar, nl = ce->nl(), nc = n - nl;
    const int32_t nqr = intpntco_nqr(&st), n3 = st.numexp + st.numpow;
    scale.resize(n);
    for (auto &a : scale) a = pos(g);
    eta.resize(nqr);
    wpoint.assign(nc, 0.0);
    lru.assign(nc, 0.0);
    lrv.assign(nc, 0.0);
    lrcoef.assign(2 * st.numcone, 0.0);
    lrcoefinv.assign(2 * st.numcone, 0.0);
    for (int32_t k = 0; k < nqr; ++k) {
      eta[k] = pos(g);
      const int32_t p = ce->conestart[k] - nl, len = ce->conestart[k + 1] - ce->conestart[k];
      const Vec h = hyperpoint(g, len);
      std::copy(h.begin(), h.end(), wpoint.begin() + p);
      double uu = 0.0, vv = 0.0;
      for (int32_t i = 0; i < len; ++i) {
        lru[p + i] = u(g);
        lrv[p + i] = u(g);
        uu += lru[p + i] * lru[p + i];
        vv += lrv[p + i] * lrv[p + i];
      }
      // (I - a u u') has the inverse I + a/(1 - a u'u) u u'.
      const double a = 0.4 / uu, b = -0.7 / vv;
      lrcoef[2 * k] = a;
      lrcoef[2 * k + 1] = b;
      lrcoefinv[2 * k] = a / (1.0 - a * uu);
      lrcoefinv[2 * k + 1] = b / (1.0 - b * vv);
    }
    fac.resize(9 * n3);
    fwd.resize(9 * n3);
    inv.resize(9 * n3);
    dir.resize(9 * n3);
    for (int32_t c = 0; c < n3; ++c) {
      for (int32_t e = 0; e < 9; ++e) {
        const double diag = e % 4 == 0 ? 3.0 : 0.0;
        fac[9 * c + e] = diag + u(g);
        fwd[9 * c + e] = diag + u(g);
        dir[9 * c + e] = diag + u(g);
      }
      inverse3(fwd.data() + 9 * c, inv.data() + 9 * c);
    }
    // The exponential cone carries a special entry, the power cone none:
    // the factor part skips the power cone.
    ce->cnt4[2 * nqr] = 1;
    sc.scale = scale.data();
    sc.eta = eta.data();
    sc.wpoint = wpoint.data();
    sc.lru = lru.data();
    sc.lrv = lrv.data();
    sc.lrcoef = lrcoef.data();
    sc.lrcoefinv = lrcoefinv.data();
    sc.mat3fac = fac.data();
    sc.mat3fwd = fwd.data();
    sc.mat3inv = inv.data();
    sc.mat3dir = dir.data();
  }
  ~ScalingCase() { delete ce; }
  Vec random(uint32_t seed) const
  {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec x(ce->st.numvar);
    for (auto &a : x) a = u(g);
    return x;
  }
};

TEST(ConicScalingProducts, InversesTransposesAndAdjoints)
{
  for (uint32_t seed : {1u, 2u, 3u}) {
    ScalingCase s(seed);
    const intpntcot *st = &s.ce->st;
    const intpntco_iter *sc = &s.ce->sc;
    const Vec x = s.random(seed + 10), y = s.random(seed + 20);
    const size_t n = x.size();
    for (int32_t order : {0, 1}) {
      Vec z = x;
      intpntco_mulscaling(st, sc, sc->scale, z.data(), 1, order);
      intpntco_mulscaling(st, sc, sc->scale, z.data(), 0, order);
      for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(z[i], x[i], 1e-12) << "order " << order << " " << i;
    }
    // <S1 x, y> = <x, S0 y> with S1, S0 the two orders of the multiplying form.
    Vec a = x, b = y;
    intpntco_mulscaling(st, sc, sc->scale, a.data(), 1, 1);
    intpntco_mulscaling(st, sc, sc->scale, b.data(), 1, 0);
    EXPECT_NEAR(dotv(a, y), dotv(x, b), 1e-12);
    // <F x, y> = <x, F' y>.
    Vec f = x, ft = y;
    intpntco_mulfactor(st, sc, f.data(), 0);
    intpntco_mulfactor(st, sc, ft.data(), 1);
    EXPECT_NEAR(dotv(f, y), dotv(x, ft), 1e-12);
    // The factor part leaves dense cones and the power cone without special
    // entries alone and scales the linear entries.
    const int32_t *cs = st->conestart;
    for (int32_t i = 0; i < st->numbnd1; ++i) EXPECT_DOUBLE_EQ(f[i], x[i] * s.scale[i]);
    for (int32_t k : {0, st->numquad}) {
      for (int32_t i = cs[k]; i < cs[k + 1]; ++i) EXPECT_EQ(f[i], x[i]) << "dense cone " << k;
    }
    const int32_t kp = st->numcone - 1;
    for (int32_t i = cs[kp]; i < cs[kp] + 3; ++i) EXPECT_EQ(f[i], x[i]) << "power cone";
  }
}

// The low-rank map of one cone against its dense form
// (I - b v v')(I - a u u') D, its transpose, the inverse forms, and zero
// coefficients that leave the diagonal product.
TEST(ConicScalingProducts, LowRankMapMatchesItsMatrix)
{
  ScalingCase s(7);
  const intpntcot *st = &s.ce->st;
  intpntco_iter *sc = &s.ce->sc;
  const int32_t k = 1, nl = s.ce->nl();
  const int32_t p = st->conestart[k], len = st->conestart[k + 1] - p;
  const double a = sc->lrcoef[2 * k], b = sc->lrcoef[2 * k + 1];
  const double *u = sc->lru + (p - nl), *v = sc->lrv + (p - nl), *d = sc->scale + p;
  Mat L(static_cast<size_t>(len) * len, 0.0);
  for (int32_t i = 0; i < len; ++i)
    for (int32_t j = 0; j < len; ++j) {
      // ((I - b v v')(I - a u u'))(i, j) D(j)
      double e = (i == j ? 1.0 : 0.0) - a * u[i] * u[j] - b * v[i] * v[j];
      double uv = 0.0;
      for (int32_t t = 0; t < len; ++t) uv += v[t] * u[t];
      e += a * b * v[i] * uv * u[j];
      L[i + j * len] = e * d[j];
    }
  const Vec x = s.random(3);
  auto cone = [&](const Vec &w) { return Vec(w.begin() + p, w.begin() + p + len); };
  for (int32_t order : {1, 0}) {
    Vec z = x;
    intpntco_mullowrank(st->conestart, sc, z.data(), k, 1, order);
    const Vec xc = cone(x);
    for (int32_t i = 0; i < len; ++i) {
      double r = 0.0;
      for (int32_t j = 0; j < len; ++j) r += (order ? L[i + j * len] : L[j + i * len]) * xc[j];
      EXPECT_NEAR(z[p + i], r, 1e-12) << "order " << order;
    }
    // Only the cone's own entries change.
    for (size_t i = 0; i < x.size(); ++i)
      if (static_cast<int32_t>(i) < p || static_cast<int32_t>(i) >= p + len) EXPECT_EQ(z[i], x[i]);
    intpntco_mullowrank(st->conestart, sc, z.data(), k, 0, order);
    for (int32_t i = 0; i < len; ++i) EXPECT_NEAR(z[p + i], x[p + i], 1e-12) << "order " << order;
  }
  // Zero coefficients: the diagonal product and the division.
  sc->lrcoef[2 * k] = sc->lrcoef[2 * k + 1] = 0.0;
  sc->lrcoefinv[2 * k] = sc->lrcoefinv[2 * k + 1] = 0.0;
  for (int32_t order : {1, 0}) {
    Vec z = x, q = x;
    intpntco_mullowrank(st->conestart, sc, z.data(), k, 1, order);
    intpntco_mullowrank(st->conestart, sc, q.data(), k, 0, order);
    for (int32_t i = 0; i < len; ++i) {
      EXPECT_DOUBLE_EQ(z[p + i], x[p + i] * d[i]);
      EXPECT_DOUBLE_EQ(q[p + i], x[p + i] / d[i]);
    }
  }
}

}  // namespace
