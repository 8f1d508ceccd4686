// Closed-form checks of the `ipo` parameter block, profile and per-cone
// kernels: the linear, quadratic and rotated quadratic algebra (identity,
// determinant, Nesterov-Todd scaling, scaled products, steps to the
// boundary) against direct dense evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "ipo_fixture.h"

namespace {

using Vec = std::vector<double>;

// Dense reference algebra of one quadratic (rotated = false) or rotated cone.
struct Ref {
  bool rot;
  Vec J(const Vec &v) const
  {
    Vec r(v.size());
    if (rot) {
      r[0] = v[1];
      r[1] = v[0];
      for (size_t i = 2; i < v.size(); ++i) r[i] = -v[i];
    } else {
      r[0] = v[0];
      for (size_t i = 1; i < v.size(); ++i) r[i] = -v[i];
    }
    return r;
  }
  Vec e(size_t n) const
  {
    Vec r(n, 0.0);
    if (rot) r[0] = r[1] = 1.0;
    else r[0] = std::sqrt(2.0);
    return r;
  }
  static double dot(const Vec &a, const Vec &b)
  {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
  }
  double det(const Vec &x) const { return 0.5 * dot(x, J(x)); }
  // x∘y = ½[(eᵀx)y + (eᵀy)x − (xᵀJy)e].
  Vec jordan(const Vec &x, const Vec &y) const
  {
    Vec ee = e(x.size()), r(x.size());
    double ex = dot(ee, x), ey = dot(ee, y), xjy = dot(x, J(y));
    for (size_t i = 0; i < x.size(); ++i) r[i] = 0.5 * (ex * y[i] + ey * x[i] - xjy * ee[i]);
    return r;
  }
  // W²·v = w·wᵀv − η·Jv.
  Vec w2(double eta, const Vec &w, const Vec &v) const
  {
    Vec jv = J(v), r(v.size());
    double c = dot(w, v);
    for (size_t i = 0; i < v.size(); ++i) r[i] = c * w[i] - eta * jv[i];
    return r;
  }
};

void expectnear(const Vec &a, const Vec &b, double tol)
{
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

TEST(IpoParam, DefaultsAndUtilities)
{
  ipoparamt p;
  ipo_param_setdefaults(&p);
  const int32_t ip[] = {100, -1, 0, 0, 0};
  const double dp[] = {1e-6, 1e-6, 1e-8, 1e-10, 1.0, 0.95, 1.0};
  for (int k = 0; k < IPO_NUMIPAR; ++k) EXPECT_EQ(ip[k], p.ipar[k]);
  for (int k = 0; k < IPO_NUMDPAR; ++k) EXPECT_EQ(dp[k], p.dpar[k]);
  EXPECT_EQ(0.0, ipo_relgap(0, 0));
  EXPECT_EQ(1.0, ipo_relgap(1, -1));
  EXPECT_TRUE(std::isnan(ipo_relgap(NAN, 2)));
  const int32_t resp[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 2}, {5, 2}, {-1, 2}};
  for (auto &r : resp) EXPECT_EQ(r[1], ipo_factorresp(r[0])) << r[0];
}

TEST(IpoProfile, NestingSumsAndReuse)
{
  IpoEnv e;
  int64_t A[IPO_NUMSECTIONS], B[IPO_NUMSECTIONS], C[IPO_NUMSECTIONS];
  ipo_profile prof;
  ASSERT_EQ(0, ipo_profile_create(e.sys, &prof, B, C, A));
  for (int it = 0; it < 2; ++it) {
    ASSERT_EQ(0, ipo_profile_start(e.sys, &prof, IPO_SEC_ITER));
    ASSERT_EQ(0, ipo_profile_start(e.sys, &prof, IPO_SEC_PREDICTOR));
    ASSERT_EQ(0, ipo_profile_start(e.sys, &prof, IPO_SEC_AFFINESOLVE));
    EXPECT_EQ(IPO_SEC_AFFINESOLVE, ipo_profile_stop(&prof, 5));
    EXPECT_EQ(IPO_SEC_PREDICTOR, ipo_profile_stop(&prof, 0));
    EXPECT_EQ(IPO_SEC_ITER, ipo_profile_stop(&prof, 0));
  }
  EXPECT_EQ(IPO_NUMSECTIONS, ipo_profile_stop(&prof, 0));
  EXPECT_EQ(2, B[IPO_SEC_PREDICTOR]);
  EXPECT_EQ(10, C[IPO_SEC_PREDICTOR]);
  EXPECT_EQ(0, prof.secexclwork[IPO_SEC_PREDICTOR]);
  EXPECT_EQ(10, C[IPO_SEC_ITER]);
  EXPECT_EQ(3, prof.nodecount);  // the second iteration reuses the nodes
  EXPECT_EQ(0, B[IPO_SEC_RUN]);
  EXPECT_GE(A[IPO_SEC_ITER], A[IPO_SEC_PREDICTOR]);
  // Many sections under many parents grow the node tables by doubling.
  for (int s = 0; s < IPO_NUMSECTIONS; ++s) {
    ASSERT_EQ(0, ipo_profile_start(e.sys, &prof, s));
    for (int t = 0; t < IPO_NUMSECTIONS; ++t) {
      ASSERT_EQ(0, ipo_profile_start(e.sys, &prof, t));
      ipo_profile_stop(&prof, 1);
    }
  }
  for (int s = IPO_NUMSECTIONS - 1; s >= 0; --s) EXPECT_EQ(s, ipo_profile_stop(&prof, 0));
  EXPECT_GT(prof.nodecap, 64);
  ipo_profile_free(e.sys, &prof);
}

TEST(IpoProfile, SummaryPrintsPositiveCounters)
{
  IpoEnv e;
  ipoprobt p;
  std::memset(&p, 0, sizeof(p));
  p.env = e.sys;
  ipo_printsummary(&p);
  EXPECT_EQ(std::string("\nIPO summary\nI32INF") + std::string(19 + 3 + 12, ' ') + "\n\n", e.printed);
  e.printed.clear();
  p.counters[2] = 7;
  p.counters[4] = 4;
  ipo_printsummary(&p);
  EXPECT_NE(std::string::npos, e.printed.find("# iterations              : 7           \n"));
  EXPECT_NE(std::string::npos, e.printed.find("# (max) mul. cor.         : 4"));
  EXPECT_EQ(std::string::npos, e.printed.find("# factors"));
}

// The step to the boundary taken entry by entry, x then s of each entry,
// each test at the step reached so far.
double maxstepbyentry(const Vec &x, const Vec &s, const Vec &dx, const Vec &ds, double alpha)
{
  for (size_t i = 0; i < x.size(); ++i) {
    for (const auto &[v, d] : {std::pair{x[i], dx[i]}, std::pair{s[i], ds[i]}}) {
      if (alpha * d + v < 0) {
        double r = -v / d;
        if (std::isnan(alpha) || r < alpha) alpha = r;
      }
    }
  }
  return alpha;
}

// Lengths around the block size, hits in every block, in few blocks or in
// none, ratios that tie with the running step to the last bit, and NaN
// entries and steps: the answer is the entry-by-entry one exactly.
TEST(IpoLinCone, MaxStepIsTheEntryByEntryStep)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.1, 2.0), v(-1.0, 1.0);
  for (int32_t n : {1, 15, 16, 17, 33, 250, 1000}) {
    for (double hits : {1.0, 0.05, 0.0}) {
      Vec x(n), s(n), dx(n), ds(n);
      for (int32_t i = 0; i < n; ++i) {
        x[i] = u(rng);
        s[i] = u(rng);
        dx[i] = std::fabs(v(rng)) < hits ? -4.0 * u(rng) : u(rng);
        ds[i] = std::fabs(v(rng)) < hits ? -4.0 * u(rng) : u(rng);
      }
      // Entries whose ratio lies one rounding on either side of another's.
      if (n > 20) {
        dx[n - 1] = -x[n - 1] * (1.0 + 1e-16) / 0.3;
        dx[n / 2] = -x[n / 2] / 0.3;
        ds[3] = -s[3] / std::nextafter(0.3, 1.0);
      }
      for (double a0 : {1.0, 0.3, 1e-9, 0.0, double{NAN}}) {
        const double got = ipo_lincone_maxstep(n, a0, x.data(), s.data(), dx.data(), ds.data());
        const double want = maxstepbyentry(x, s, dx, ds, a0);
        EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
            << n << " " << hits << " " << a0;
      }
      // The smallest ratio planted at each entry in turn, on x or on s.
      for (int32_t at = 0; at < n; ++at) {
        Vec &d = at % 2 ? ds : dx;
        const double keep = d[at];
        d[at] = -(at % 2 ? s : x)[at] / 1e-3;
        EXPECT_EQ(maxstepbyentry(x, s, dx, ds, 1.0),
                  ipo_lincone_maxstep(n, 1.0, x.data(), s.data(), dx.data(), ds.data()))
            << n << " " << at;
        d[at] = keep;
      }
      dx[n - 1] = NAN;
      EXPECT_EQ(maxstepbyentry(x, s, dx, ds, 1.0),
                ipo_lincone_maxstep(n, 1.0, x.data(), s.data(), dx.data(), ds.data()));
    }
  }
}

TEST(IpoLinCone, EdgeCases)
{
  IpoEnv e;
  const mathenvt *me = e.menv;
  Vec x = {2, 1}, s = {1, 4}, dx = {-4, 1}, ds = {1, 1};
  EXPECT_DOUBLE_EQ(0.5, ipo_lincone_maxstep(2, 1.0, x.data(), s.data(), dx.data(), ds.data()));
  EXPECT_DOUBLE_EQ(1.0, ipo_lincone_maxstep(2, 1.0, x.data(), s.data(), ds.data(), ds.data()));
  EXPECT_EQ(7.0, ipo_lincone_maxstep(0, 7.0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(INFINITY, ipo_lincone_mincompl(0, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(2.0, ipo_lincone_mincompl(2, x.data(), s.data()));
  Vec zero = {0, 0};
  EXPECT_TRUE(ipo_lincone_nbhdtest(2, 0.0, x.data(), s.data(), zero.data(), zero.data(), 2.0));
  EXPECT_FALSE(ipo_lincone_nbhdtest(2, 0.0, x.data(), s.data(), zero.data(), zero.data(), 2.0001));
  Vec w(2), lam(2);
  ipo_lincone_setscaling(2, x.data(), s.data(), w.data(), lam.data());
  expectnear(w, {std::sqrt(0.5), 2.0}, 1e-15);
  expectnear(lam, {std::sqrt(2.0), 2.0}, 1e-15);
  Vec out = {NAN, NAN};
  ipo_lincone_sqscalemul(me, 2, 0.0, w.data(), x.data(), 0.0, out.data());
  expectnear(out, {0, 0}, 0);
  ipo_lincone_sqscalemul(me, 2, 2.0, w.data(), x.data(), 1.0, out.data());
  expectnear(out, {2.0 * 2 * 0.5, 2.0 * 1 * 4}, 1e-14);  // 2·W²·x = 2·s
  Vec v = {1, 2};
  ipo_lincone_addident(2, 0.0, v.data());
  expectnear(v, {1, 2}, 0);
  ipo_lincone_addident(2, 1.5, v.data());
  expectnear(v, {2.5, 3.5}, 0);
  EXPECT_DOUBLE_EQ(6.0, ipo_lincone_identdot(me, 2, v.data()));
}

// Long free and linear groups run their elementwise kernels in pieces on the
// parallel context: with four threads each dispatcher gives exactly what one
// pass of the kernel gives, and the neighbourhood test still finds a single
// failing entry at the end of the last piece; the largest step is the one
// pass's wherever the smallest ratio lies.
TEST(IpoLinCone, LongGroupsInPiecesMatchOnePass)
{
  IpoEnv e(4);
  const mathenvt *me = e.menv;
  const int32_t nf = 150001, nl = 300007, n = nf + nl;
  IpoProblem pb(e, {{IPO_CONE_FREE, nf, 1, {}}, {IPO_CONE_LINEAR, nl, 1, {}}}, 0, 0, 0, 0, {}, {},
                {}, {}, {});
  ipoauxt *w = nullptr;
  ASSERT_EQ(0, ipo_aux_create(&pb.p, &w));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(0.5, 2.0), u(-1.0, 1.0);
  Vec x(n), s(n), v(n), wv(n);
  for (int32_t i = 0; i < n; ++i) {
    x[i] = pos(rng);
    s[i] = pos(rng);
    v[i] = u(rng);
    wv[i] = pos(rng);
  }
  auto at = [&](Vec &a) { return a.data() + nf; };
  auto cat = [&](const Vec &a) { return a.data() + nf; };

  Vec out(n, 0.25), ref = out;
  ipo_cones_sqscalemul(w, 1.5, nullptr, wv.data(), v.data(), 0.5, out.data());
  me->k.scal(nf, 0.5, ref.data(), 1);
  ipo_lincone_sqscalemul(me, nl, 1.5, cat(wv), cat(v), 0.5, at(ref));
  EXPECT_EQ(ref, out);

  out.assign(n, 0.25);
  ref = out;
  ipo_cones_arrowsolve(w, 1.5, nullptr, wv.data(), nullptr, x.data(), v.data(), 0.5, out.data());
  ipo_lincone_arrowsolve(me, nl, 1.5, cat(x), cat(v), 0.5, at(ref));
  EXPECT_EQ(ref, out);

  Vec w1(n, 0.0), l1(n, 0.0), w2(n, 0.0), l2(n, 0.0);
  ipo_cones_setscaling(w, x.data(), s.data(), nullptr, w1.data(), l1.data());
  ipo_lincone_setscaling(nl, cat(x), cat(s), at(w2), at(l2));
  EXPECT_EQ(w2, w1);
  EXPECT_EQ(l2, l1);

  out.assign(n, 0.0);
  ref = out;
  ipo_cones_inverse(w, x.data(), out.data());
  ipo_lincone_inverse(nl, cat(x), at(ref));
  EXPECT_EQ(ref, out);

  out.assign(n, 3.0);
  ref.assign(n, 0.0);
  ipo_cones_scaledprod(w, nullptr, wv.data(), x.data(), s.data(), out.data());
  ipo_lincone_scaledprod(nl, cat(x), cat(s), at(ref));
  EXPECT_EQ(ref, out);

  out = v;
  ref = v;
  ipo_cones_addident(w, 0.75, out.data());
  ipo_lincone_addident(nl, 0.75, at(ref));
  EXPECT_EQ(ref, out);

  // The largest step: random directions, then the smallest ratio early,
  // late or in the middle, and a negative entry that takes the one pass.
  Vec dx(n), ds(n);
  for (int32_t i = 0; i < n; ++i) {
    dx[i] = 4.0 * u(rng);
    ds[i] = 4.0 * u(rng);
  }
  auto onepass = [&](double a0) {
    return ipo_lincone_maxstep(nl, a0, cat(x), cat(s), cat(dx), cat(ds));
  };
  for (double a0 : {1.0, 0.9, 1e-3, 0.0, 1e300}) {
    EXPECT_EQ(onepass(a0), ipo_cones_maxstep(w, a0, x.data(), s.data(), dx.data(), ds.data()))
        << a0;
  }
  for (int32_t at : {nf + 3, nf + nl / 2, n - 1}) {
    Vec dxa = dx;
    dxa[at] = -1e6;
    std::swap(dx, dxa);
    EXPECT_EQ(onepass(1.0), ipo_cones_maxstep(w, 1.0, x.data(), s.data(), dx.data(), ds.data()))
        << at;
    std::swap(dx, dxa);
  }
  // A step: the free block moves, the linear block moves and rescales.
  {
    Vec x1 = x, s1 = s, w1(n, 0.0), l1(n, 0.0), x2 = x, s2 = s, w2(n, 0.0), l2(n, 0.0);
    EXPECT_EQ(0, ipo_cones_takestep(w, 0.01, dx.data(), ds.data(), x1.data(), s1.data(), nullptr,
                                    w1.data(), l1.data()));
    me->k.axpy(nf, 0.01, dx.data(), 1, x2.data(), 1);
    ipo_lincone_takestep(me, nl, 0.01, cat(dx), cat(ds), at(x2), at(s2), at(w2), at(l2));
    EXPECT_EQ(x2, x1);
    EXPECT_EQ(s2, s1);
    EXPECT_EQ(w2, w1);
    EXPECT_EQ(l2, l1);
  }
  const double xkeep = x[n - 5];
  x[n - 5] = -1e-3;
  EXPECT_EQ(onepass(1.0), ipo_cones_maxstep(w, 1.0, x.data(), s.data(), dx.data(), ds.data()));
  x[n - 5] = xkeep;

  Vec zero(n, 0.0);
  double theta = INFINITY;
  for (int32_t i = nf; i < n; ++i) theta = std::min(theta, x[i] * s[i]);
  EXPECT_TRUE(ipo_cones_nbhdtest(w, 0.0, x.data(), s.data(), zero.data(), zero.data(), theta));
  x[n - 1] = 0.5 * theta / s[n - 1];
  EXPECT_FALSE(ipo_cones_nbhdtest(w, 0.0, x.data(), s.data(), zero.data(), zero.data(), theta));
  ipo_aux_free(&w);
}

class IpoConeKernels : public ::testing::TestWithParam<bool> {};

// Calls the kernel of the cone type under test.
struct K {
  bool rot;
  const mathenvt *me;
  double det(const Vec &x) const
  {
    return rot ? ipo_rotqcone_det(me, (int)x.size(), x.data()) : ipo_quadcone_det(me, (int)x.size(), x.data());
  }
  void setscaling(const Vec &x, const Vec &s, double *eta, Vec &w, Vec &lam) const
  {
    int n = (int)x.size();
    if (rot) ipo_rotqcone_setscaling(me, n, x.data(), s.data(), eta, w.data(), lam.data());
    else ipo_quadcone_setscaling(me, n, x.data(), s.data(), eta, w.data(), lam.data());
  }
  void mulw(double b, double eta, const Vec &w, Vec &v) const
  {
    int n = (int)v.size();
    if (rot) ipo_rotqcone_mulw(me, n, b, eta, w.data(), v.data());
    else ipo_quadcone_mulw(me, n, b, eta, w.data(), v.data());
  }
  void mulwinv(double eta, const Vec &w, Vec &v) const
  {
    int n = (int)v.size();
    if (rot) ipo_rotqcone_mulwinv(me, n, eta, w.data(), v.data());
    else ipo_quadcone_mulwinv(me, n, eta, w.data(), v.data());
  }
};

TEST_P(IpoConeKernels, ScalingIdentities)
{
  IpoEnv e;
  bool rot = GetParam();
  Ref ref{rot};
  K k{rot, e.menv};
  const size_t n = 4;
  Vec ident = ref.e(n);
  // x = s = e: η = 1, w = e, λ = e.
  double eta;
  Vec w(n), lam(n);
  k.setscaling(ident, ident, &eta, w, lam);
  EXPECT_NEAR(1.0, eta, 1e-15);
  expectnear(w, ident, 1e-15);
  expectnear(lam, ident, 1e-15);

  Vec x = rot ? Vec{2.0, 1.5, 0.3, -0.7} : Vec{3.0, 0.5, -1.0, 1.2};
  Vec s = rot ? Vec{0.8, 2.5, -0.4, 0.2} : Vec{2.0, -0.3, 0.6, 0.9};
  k.setscaling(x, s, &eta, w, lam);
  EXPECT_NEAR(ref.det(w), eta, 1e-12);
  // W²x = s and W·x = λ = W⁻¹·s.
  expectnear(ref.w2(eta, w, x), s, 1e-12);
  Vec wx = x, winvs = s;
  k.mulw(1.0, eta, w, wx);
  k.mulwinv(eta, w, winvs);
  expectnear(wx, lam, 1e-12);
  expectnear(winvs, lam, 1e-12);
  // W·W⁻¹·v = v and b·W·v scales.
  Vec v = {0.3, -1.1, 2.0, 0.5}, t = v;
  k.mulwinv(eta, w, t);
  k.mulw(1.0, eta, w, t);
  expectnear(t, v, 1e-12);
  Vec t2 = v, t3 = v;
  k.mulw(2.5, eta, w, t2);
  k.mulw(1.0, eta, w, t3);
  for (auto &q : t3) q *= 2.5;
  expectnear(t2, t3, 1e-12);
  // W² product kernel with β.
  Vec out = {1, 1, 1, 1};
  if (rot) ipo_rotqcone_sqscalemul(e.menv, n, 2.0, eta, w.data(), v.data(), 0.5, out.data());
  else ipo_quadcone_sqscalemul(e.menv, n, 2.0, eta, w.data(), v.data(), 0.5, out.data());
  Vec expect = ref.w2(eta, w, v);
  for (size_t i = 0; i < n; ++i) expect[i] = 2.0 * expect[i] + 0.5;
  expectnear(out, expect, 1e-12);
  // Scaled Jordan product (W a)∘(W⁻¹ b).
  Vec a = {0.7, 0.1, -0.2, 0.4}, b = {1.3, 0.2, 0.5, -0.6};
  Vec wa = a, wib = b;
  k.mulw(1.0, eta, w, wa);
  k.mulwinv(eta, w, wib);
  Vec prod(n, NAN);
  if (rot) ipo_rotqcone_scaledprod(e.menv, n, eta, w.data(), a.data(), b.data(), prod.data());
  else ipo_quadcone_scaledprod(e.menv, n, eta, w.data(), a.data(), b.data(), prod.data());
  expectnear(prod, ref.jordan(wa, wib), 1e-12);
  // Arrow solve: out = α·W·z with λ∘z = v.
  Vec arrow(n, NAN);
  if (rot) ipo_rotqcone_arrowsolve(e.menv, n, 1.5, eta, w.data(), lam.data(), v.data(), 0.0, arrow.data());
  else ipo_quadcone_arrowsolve(e.menv, n, 1.5, eta, w.data(), lam.data(), v.data(), 0.0, arrow.data());
  Vec z = arrow;
  k.mulwinv(eta, w, z);
  for (auto &q : z) q /= 1.5;
  expectnear(ref.jordan(lam, z), v, 1e-11);
  // Inverse: x∘x⁻¹ = e.
  Vec inv(n);
  if (rot) ipo_rotqcone_inverse(e.menv, n, x.data(), inv.data());
  else ipo_quadcone_inverse(e.menv, n, x.data(), inv.data());
  expectnear(ref.jordan(x, inv), ident, 1e-12);
}

TEST_P(IpoConeKernels, StepsAndMeasures)
{
  IpoEnv e;
  bool rot = GetParam();
  Ref ref{rot};
  const mathenvt *me = e.menv;
  const int n = 3;
  Vec x = ref.e(n), s = ref.e(n);
  auto maxstep = [&](double a, const Vec &dx, const Vec &ds) {
    return rot ? ipo_rotqcone_maxstep(me, n, a, x.data(), s.data(), dx.data(), ds.data())
               : ipo_quadcone_maxstep(me, n, a, x.data(), s.data(), dx.data(), ds.data());
  };
  Vec zero(n, 0.0);
  // A direction that stays inside keeps the step.
  EXPECT_EQ(5.0, maxstep(5.0, ref.e(n), zero));
  // A direction towards the boundary stops where det(x + α·dx) = 0.
  Vec dx = rot ? Vec{0.0, 0.0, 1.0} : Vec{0.0, 1.0, 0.0};
  double a = maxstep(100.0, dx, zero);
  Vec xa = x;
  for (int i = 0; i < n; ++i) xa[i] += a * dx[i];
  EXPECT_NEAR(0.0, ref.det(xa), 1e-12);
  EXPECT_GT(a, 0.5);
  // A root driven to zero stops there.
  Vec dr = rot ? Vec{0.0, -2.0, 0.0} : Vec{-2.0, 0.0, 0.0};
  EXPECT_NEAR(rot ? 0.5 : std::sqrt(2.0) / 2, maxstep(10.0, dr, zero), 1e-14);
  // Neighbourhood test equals the direct evaluation at the new point.
  Vec dxs = {0.1, -0.2, 0.3}, dss = {-0.1, 0.05, 0.2};
  double alpha = 0.7;
  Vec xn = x, sn = s;
  for (int i = 0; i < n; ++i) {
    xn[i] += alpha * dxs[i];
    sn[i] += alpha * dss[i];
  }
  double q = 2 * ref.det(xn) * ref.det(sn) / Ref::dot(xn, sn);
  auto nbhd = [&](double theta) {
    return rot ? ipo_rotqcone_nbhdtest(me, n, alpha, x.data(), s.data(), dxs.data(), dss.data(), theta)
               : ipo_quadcone_nbhdtest(me, n, alpha, x.data(), s.data(), dxs.data(), dss.data(), theta);
  };
  EXPECT_TRUE(nbhd(q * (1 - 1e-12)));
  EXPECT_FALSE(nbhd(q * (1 + 1e-12)));
  double mc = rot ? ipo_rotqcone_mincompl(me, n, xn.data(), sn.data())
                  : ipo_quadcone_mincompl(me, n, xn.data(), sn.data());
  EXPECT_NEAR(q, mc, 1e-12);
  // A step that leaves the cone reports a numerical failure.
  Vec eta(1), w(n), lam(n);
  Vec bad = rot ? Vec{0.0, 0.0, 5.0} : Vec{0.0, 5.0, 0.0};
  int32_t r = rot ? ipo_rotqcone_takestep(e.sys, me, n, 1.0, bad.data(), zero.data(), x.data(), s.data(),
                                          eta.data(), w.data(), lam.data())
                  : ipo_quadcone_takestep(e.sys, me, n, 1.0, bad.data(), zero.data(), x.data(), s.data(),
                                          eta.data(), w.data(), lam.data());
  // A point outside the cone gives a NaN η, which fails the step.
  EXPECT_EQ(IPO_RESP_NUMERICAL_FAILURE, r);
  EXPECT_TRUE(std::isnan(eta[0]));
}

INSTANTIATE_TEST_SUITE_P(Types, IpoConeKernels, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Rotated" : "Quadratic"; });

TEST(IpoConeKernels, DeterminantsAndDimensionOne)
{
  IpoEnv e;
  Vec a = {1, 1, 0}, b = {1, 0, 0}, c = {-1, 1, 0};
  EXPECT_DOUBLE_EQ(1.0, ipo_rotqcone_det(e.menv, 3, a.data()));
  EXPECT_DOUBLE_EQ(0.0, ipo_rotqcone_det(e.menv, 3, b.data()));
  EXPECT_DOUBLE_EQ(-1.0, ipo_rotqcone_det(e.menv, 3, c.data()));
  Vec x1 = {4.0}, inv1(1);
  EXPECT_DOUBLE_EQ(8.0, ipo_quadcone_det(e.menv, 1, x1.data()));
  ipo_quadcone_inverse(e.menv, 1, x1.data(), inv1.data());
  EXPECT_DOUBLE_EQ(0.5, inv1[0]);
  Vec dx1 = {-2.0}, s1 = {1.0}, ds1 = {0.0};
  EXPECT_DOUBLE_EQ(2.0, ipo_quadcone_maxstep(e.menv, 1, 9.0, x1.data(), s1.data(), dx1.data(), ds1.data()));
  // A dual point on the boundary gives η = 0: the step prints and fails.
  Vec x = {std::sqrt(2.0), 0.0, 0.0}, s = {1.0, 1.0, 0.0}, d0 = {0.0, 0.0, 0.0};
  Vec w(3), lam(3);
  double eta;
  EXPECT_EQ(IPO_RESP_NUMERICAL_FAILURE, ipo_quadcone_takestep(e.sys, e.menv, 3, 0.0, d0.data(), d0.data(),
                                                              x.data(), s.data(), &eta, w.data(), lam.data()));
  EXPECT_NE(std::string::npos,
            e.printed.find("src\\intpntlco\\ipo_quadcone(1574): det(w) = 0, setting resp to IPO_RESP_NUMERICAL_FAILURE"));
  Vec xr = {1.0, 1.0, 0.0}, sr = {2.0, 0.0, 0.0};
  EXPECT_EQ(IPO_RESP_NUMERICAL_FAILURE, ipo_rotqcone_takestep(e.sys, e.menv, 3, 0.0, d0.data(), d0.data(),
                                                              xr.data(), sr.data(), &eta, w.data(), lam.data()));
  EXPECT_NE(std::string::npos, e.printed.find("ipo_rotqcone(606)"));
}

}  // namespace
