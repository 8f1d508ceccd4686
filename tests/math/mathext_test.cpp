// Special functions against reference values and their argument errors;
// cone projections against the conditions that define a projection: p lies
// in the cone K, x - p lies in the polar cone, p is orthogonal to x - p, a
// second projection keeps p, and points of K come back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "math/math_fixture.h"
#include "math/mathext.h"

namespace {

// Checks the special functions against tabulated values and the cone projections against geometric
// conditions, so no second projection code is needed. Small membership predicates describe the
// cones and their polars, and cones() pairs them with a call into the library in one list. Both
// the random and the hand-picked points go through check_projection, which takes a Cone and a
// point. The remaining tests cover rejected arguments, the root finder with a counting callback,
// and the Givens rotation.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TEST(MathextIlog, ValuesAndArgumentErrors)
{
  MathEnv me;
  // Above 1 the result is the logarithm rounded down plus one: 10 has log2 3.32 and gives 4, and
  // 1024 gives 11. At 1 and below it is rounded toward zero: 0.05 has log2 -4.32 and gives -4.
  struct Case {
    double x;
    int32_t log2, log10;
  } cases[] = {
      {1, 0, 0},
      {2, 2, 1},
      {1.5, 1, 1},
      {1024, 11, 4},
      {0.5, -1, 0},
      {0.3, -1, 0},
      {0.75, 0, 0},
      {10, 4, 2},
      {9.99, 4, 1},
      {0.1, -3, -1},
      {0.05, -4, -1},
      {2e300, 998, 301},
      {4.9e-324, -1074, -323},
  };
  for (const Case &c : cases) {
    int32_t r2 = -99, r10 = -99;
    ASSERT_EQ(mathext_ilog2(me.env(), c.x, &r2), MATHEXT_OK) << c.x;
    ASSERT_EQ(mathext_ilog10(me.env(), c.x, &r10), MATHEXT_OK) << c.x;
    EXPECT_EQ(r2, c.log2) << c.x;
    EXPECT_EQ(r10, c.log10) << c.x;
  }
  // Bad arguments are reported instead of ending the process or looping.
  for (double x : {0.0, -1.0, -kInf, kInf, kNaN}) {
    // The preset 42 shows that a rejected argument leaves the output untouched.
    int32_t r = 42;
    EXPECT_EQ(mathext_ilog2(me.env(), x, &r), MATHEXT_ERR_ARGUMENT) << x;
    EXPECT_EQ(mathext_ilog10(me.env(), x, &r), MATHEXT_ERR_ARGUMENT) << x;
    EXPECT_EQ(r, 42);
  }
}

TEST(MathextLambertW, ReferenceValuesAndDefiningEquation)
{
  MathEnv me;
  // minv is -1/e, the branch point: both branches start there with the value -1, and below it the
  // equation has no real solution.
  const double e = std::exp(1.0), minv = -0.36787944117144233;
  struct Ref {
    double z, w;
    bool lower;
  } refs[] = {
      {0.0, 0.0, false},
      {e, 1.0, false},
      {minv, -1.0, false},
      {1.0, 0.5671432904097838, false},
      {10.0, 1.7455280027406994, false},
      {-0.2, -0.2591711018190737, false},
      {1e6, 11.383358086140053, false},
      {minv, -1.0, true},
      {-0.2, -2.5426413577735265, true},
      {-0.1, -3.577152063957297, true},
      {-1e-9, -23.89701958453166, true},
  };
  for (const Ref &r : refs) {
    double w = 0.0;
    int32_t code =
        r.lower ? mathext_lambertwm1(me.env(), r.z, &w) : mathext_lambertw(me.env(), r.z, &w);
    ASSERT_EQ(code, MATHEXT_OK) << r.z;
    // The tolerance is absolute up to |w| = 1 and relative beyond, so w = -23.9 may be off by
    // about 2.4e-11.
    EXPECT_NEAR(w, r.w, 1e-12 * std::max(1.0, std::fabs(r.w))) << r.z << (r.lower ? " W-1" : " W0");
  }
  // A sweep over both branches: w e^w = z on the right branch.
  for (double t = -0.3678; t < 50; t = t < 0 ? t + 0.01 : t * 1.5 + 0.01) {
    // While negative, t climbs by 0.01 from just above -1/e; after that it grows by half plus
    // 0.01, as in 0.0022, 0.0133, 0.02995. The sweep is dense near the branch point and still
    // reaches large values in few steps.
    double w = 0.0;
    ASSERT_EQ(mathext_lambertw(me.env(), t, &w), MATHEXT_OK) << t;
    // For negative t both branches solve w e^w = t, so the residual alone cannot tell them apart;
    // the side of -1 does.
    EXPECT_GE(w, -1.0);
    EXPECT_NEAR(w * std::exp(w), t, 1e-12 * std::max(1.0, std::fabs(t))) << t;
    if (t < 0) {
      ASSERT_EQ(mathext_lambertwm1(me.env(), t, &w), MATHEXT_OK) << t;
      EXPECT_LE(w, -1.0);
      EXPECT_NEAR(w * std::exp(w), t, 1e-12) << t;
    }
  }
  // The upper branch rejects only what lies below -1/e or is not finite. The lower one also
  // rejects 0 and positive values, as it exists only on [-1/e, 0).
  struct Bad {
    double z;
    bool lower;
  } bad[] = {{-0.4, false}, {kInf, false}, {-kInf, false}, {kNaN, false},
             {-0.4, true},  {0.0, true},   {0.5, true},    {kNaN, true}};
  for (const Bad &b : bad) {
    double w = 7.0;
    int32_t code =
        b.lower ? mathext_lambertwm1(me.env(), b.z, &w) : mathext_lambertw(me.env(), b.z, &w);
    EXPECT_EQ(code, MATHEXT_ERR_ARGUMENT) << b.z;
    EXPECT_EQ(w, 7.0);
  }
}

// Callback state: whether a derivative is offered, and how often the root finder has evaluated the
// function.
struct Cubic {
  bool derivative;
  int calls = 0;
};

// f(rho) = rho^3 - 2. The return value tells the root finder whether *deriv was written: 1 for
// yes, 0 for the value alone. deriv may be null, so it is tested before use.
int cubic(void *h, double rho, double *value, double *deriv)
{
  Cubic *c = static_cast<Cubic *>(h);
  c->calls += 1;
  *value = rho * rho * rho - 2.0;
  if (!c->derivative || !deriv) return 0;
  *deriv = 3.0 * rho * rho;
  return 1;
}

TEST(MathextSaferoot, NewtonAndBisectionFindTheRoot)
{
  MathEnv me;
  const double root = std::cbrt(2.0);
  // A start below lo is clamped to lo = 0, where f' = 0: bisection alone.
  struct Case {
    bool derivative;
    double lo, hi, start;
    // Upper bound on evaluations. Halving a width of 4 down to 1e-14 takes about 49 steps, so a
    // limit of 20 can be met only if the derivative is really used; 200 leaves room for bisection.
    int maxcalls;
  } cases[] = {{true, 0, 4, 3, 20},   {true, 0, 4, -10, 200},  {true, 0, 4, kNaN, 20},
               {false, 0, 4, 1, 200}, {false, -5, 9, 20, 200}, {true, 1.25, 1.26, 1.0, 20}};
  for (const Case &c : cases) {
    Cubic h{c.derivative};
    double r = mathext_saferoot(me.env(), cubic, &h, c.lo, c.hi, c.start);
    EXPECT_NEAR(r, root, 1e-14) << c.lo << " " << c.start;
    EXPECT_LE(h.calls, c.maxcalls) << c.lo << " " << c.start;
  }
}

// Cone membership with a tolerance relative to the point's size.
using Member = std::function<bool(const std::vector<double> &, double tol)>;

// from skips leading entries, so norm(x, 1) measures a cone point without its axis entry.
double norm(const std::vector<double> &v, size_t from = 0)
{
  double s = 0;
  for (size_t i = from; i < v.size(); ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

std::vector<double> negated(const std::vector<double> &v)
{
  std::vector<double> r(v);
  for (double &x : r) x = -x;
  return r;
}

bool in_quad(const std::vector<double> &x, double tol) { return x[0] >= norm(x, 1) - tol; }

bool in_rquad(const std::vector<double> &x, double tol)
{
  double s = 0;
  for (size_t i = 2; i < x.size(); ++i) s += x[i] * x[i];
  // Both sides are quadratic in x, so an error of tol in one entry shifts them by tol times the
  // size of the point; the factor 1 + sqrt(s) allows for that.
  return x[0] >= -tol && x[1] >= -tol && 2 * x[0] * x[1] >= s - tol * (1 + std::sqrt(s));
}

bool in_inf(const std::vector<double> &x, double tol)
{
  double a = 0;
  for (size_t i = 1; i < x.size(); ++i) a = std::max(a, std::fabs(x[i]));
  return x[0] >= a - tol;
}

bool in_one(const std::vector<double> &x, double tol)
{
  double b = 0;
  for (size_t i = 1; i < x.size(); ++i) b += std::fabs(x[i]);
  return x[0] >= b - tol;
}

bool in_exp(const std::vector<double> &v, double tol)
{
  double x = v[0], y = v[1], z = v[2];
  // Dividing by y is allowed only away from zero; the boundary face y = 0 with x >= 0, z <= 0 is
  // tested separately below.
  if (y > tol) return x >= y * std::exp(z / y) - tol * (1 + std::fabs(x));
  return std::fabs(y) <= tol && x >= -tol && z <= tol;
}

// Polar of the exponential cone: x <= -z exp(y/z - 1), z > 0, closed by
// x <= 0, y <= 0, z = 0.
bool in_exp_polar(const std::vector<double> &v, double tol)
{
  double x = v[0], y = v[1], z = v[2];
  // (-2, 0, 1) passes since -2 <= -exp(-1), about -0.37, which is why that point is expected to
  // project to the origin.
  if (z > tol) return x <= -z * std::exp(y / z - 1) + tol * (1 + std::fabs(x));
  return std::fabs(z) <= tol && x <= tol && y <= tol;
}

// Power cone with weights alpha over the first m entries.
Member in_pow(std::vector<double> alpha)
{
  // alpha is captured by copy, so the predicate stays valid after in_pow returns.
  return [alpha](const std::vector<double> &x, double tol) {
    size_t m = alpha.size();
    double p = 1;
    for (size_t i = 0; i < m; ++i) {
      if (x[i] < -tol) return false;
      // Entries down to -tol were let through above; clipping them at 0 keeps pow from returning
      // NaN for a negative base with a fractional exponent.
      p *= std::pow(std::max(x[i], 0.0), alpha[i]);
    }
    std::vector<double> z(x.begin() + m, x.end());
    return p >= norm(z) - tol;
  };
}

Member in_pow_polar(std::vector<double> alpha)
{
  return [alpha](const std::vector<double> &x, double tol) {
    size_t m = alpha.size();
    double p = 1;
    for (size_t i = 0; i < m; ++i) {
      if (x[i] > tol) return false;
      // The polar turns the signs round and divides by the weights. With weights 0.5, 0.5 the
      // point (-1, -1) gives sqrt(2) * sqrt(2) = 2, so the tail may have norm up to 2.
      p *= std::pow(std::max(-x[i], 0.0) / alpha[i], alpha[i]);
    }
    std::vector<double> z(x.begin() + m, x.end());
    return p >= norm(z) - tol;
  };
}

// The polar of K* = -K° is -K.
Member dual_of(Member k)
{
  // Tests -x in k. Given a cone, this is the polar of its dual; given a polar, it is the dual cone
  // itself. The list in cones() uses it both ways.
  return [k](const std::vector<double> &x, double tol) { return k(negated(x), tol); };
}

// n must match the size built into project: the checks size their vectors by n but do not pass it
// on.
struct Cone {
  const char *name;
  size_t n;
  Member inside, polar;
  std::function<int32_t(const std::vector<double> &, std::vector<double> &, std::vector<double> &,
                        double *)>
      project;
};

// Meant for any point, inside or outside the cone. Its ASSERT lines return from this function
// only, so a caller that wants to stop has to look at the failure state itself.
void check_projection(const Cone &c, const std::vector<double> &x)
{
  std::vector<double> p(c.n), r(c.n);
  // No distance is negative, so a projection that never writes dist is caught.
  double dist = -1;
  ASSERT_EQ(c.project(x, p, r, &dist), MATHEXT_OK) << c.name;
  double scale = std::max(1.0, norm(x));
  double tol = 1e-8 * scale;
  EXPECT_TRUE(c.inside(p, tol)) << c.name;
  std::vector<double> d(c.n);
  for (size_t i = 0; i < c.n; ++i) {
    d[i] = x[i] - p[i];
    EXPECT_NEAR(r[i], d[i], tol) << c.name << " residual " << i;
  }
  EXPECT_TRUE(c.polar(d, tol)) << c.name;
  // An inner product grows with the square of the size, hence the extra factor: a point of norm
  // 1000 has tol 1e-5 and is allowed 1e-2 here.
  EXPECT_NEAR(std::inner_product(p.begin(), p.end(), d.begin(), 0.0), 0.0, tol * scale) << c.name;
  EXPECT_NEAR(dist, norm(d), tol) << c.name;
  // Idempotence.
  std::vector<double> p2(c.n), r2(c.n);
  double dist2 = -1;
  ASSERT_EQ(c.project(p, p2, r2, &dist2), MATHEXT_OK);
  for (size_t i = 0; i < c.n; ++i) EXPECT_NEAR(p2[i], p[i], tol) << c.name;
  EXPECT_NEAR(dist2, 0.0, tol);
}

// The closures copy the raw environment pointers, so me must outlive the returned list.
std::vector<Cone> cones(MathEnv &me, bufenv *buffers)
{
  mathenvt *menv = me.menv();
  sysenvt *env = me.env();
  std::vector<double> a3 = {0.2, 0.5, 0.3}, a2 = {0.7, 0.3};
  // n is the full dimension and m the number of weights; the remaining n - m entries form the part
  // measured by the norm.
  auto pow = [=](std::vector<double> alpha, size_t n, bool dual) {
    return [=](const std::vector<double> &x, std::vector<double> &p, std::vector<double> &r,
               double *d) {
      int32_t m = static_cast<int32_t>(alpha.size());
      return dual ? mathext_projdualpowcone(env, menv, n, m, alpha.data(), x.data(), p.data(),
                                            r.data(), d)
                  : mathext_projpowcone(env, menv, n, m, alpha.data(), x.data(), p.data(), r.data(),
                                        d);
    };
  };
  // The geometric mean cone is the power cone with equal weights, so the power predicates with
  // three weights of 1/3 check it.
  std::vector<double> g4(3, 1.0 / 3);
  return {
      {"quadratic", 5, in_quad, dual_of(in_quad),
       [=](auto &x, auto &p, auto &r, double *d) {
         // This cone and the rotated one are their own duals, so their polar is simply the negated
         // membership test.
         return mathext_projquadcone(menv, 5, x.data(), p.data(), r.data(), d);
       }},
      {"rotated", 5, in_rquad, dual_of(in_rquad),
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projrquadcone(buffers, menv, 5, x.data(), p.data(), r.data(), d);
       }},
      {"infinity-norm", 6, in_inf, dual_of(in_one),
       [=](auto &x, auto &p, auto &r, double *d) {
         // The infinity-norm and one-norm cones are dual to each other, so each takes its polar
         // from the other's predicate.
         return mathext_projinfnormcone(menv, 6, x.data(), p.data(), r.data(), d);
       }},
      {"one-norm", 6, in_one, dual_of(in_inf),
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projdualinfnormcone(menv, 6, x.data(), p.data(), r.data(), d);
       }},
      {"exponential", 3, in_exp, in_exp_polar,
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projexpcone(env, x.data(), p.data(), r.data(), d);
       }},
      {"dual exponential", 3, dual_of(in_exp_polar), dual_of(in_exp),
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projdualexpcone(env, x.data(), p.data(), r.data(), d);
       }},
      {"power 3+2", 5, in_pow(a3), in_pow_polar(a3), pow(a3, 5, false)},
      {"power 2+1", 3, in_pow(a2), in_pow_polar(a2), pow(a2, 3, false)},
      {"dual power 3+2", 5, dual_of(in_pow_polar(a3)), dual_of(in_pow(a3)), pow(a3, 5, true)},
      {"dual power 2+1", 3, dual_of(in_pow_polar(a2)), dual_of(in_pow(a2)), pow(a2, 3, true)},
      {"geometric mean", 4, in_pow(g4), in_pow_polar(g4),
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projgeomeancone(env, buffers, menv, 4, x.data(), p.data(), r.data(), d);
       }},
      {"dual geometric mean", 4, dual_of(in_pow_polar(g4)), dual_of(in_pow(g4)),
       [=](auto &x, auto &p, auto &r, double *d) {
         return mathext_projdualgeomeancone(env, buffers, menv, 4, x.data(), p.data(), r.data(), d);
       }},
  };
}

TEST(MathextProjection, OptimalityConditionsOnRandomPoints)
{
  MathEnv me;
  bufenv *buffers = me.menv()->buffers;
  std::mt19937_64 rng(2024);
  std::normal_distribution<double> g(0.0, 1.0);
  std::uniform_real_distribution<double> scale(-3, 3);
  for (const Cone &c : cones(me, buffers)) {
    for (int t = 0; t < 300; ++t) {
      std::vector<double> x(c.n);
      // Sizes from 0.001 to 1000, spread evenly by order of magnitude.
      double s = std::pow(10.0, scale(rng));
      for (double &v : x) v = s * g(rng);
      SCOPED_TRACE(t);
      check_projection(c, x);
      // Stops at the first bad point, which the trace number identifies, instead of repeating the
      // failure for later ones.
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }
}

TEST(MathextProjection, PointsInsideAndInThePolarCone)
{
  MathEnv me;
  bufenv *buffers = me.menv()->buffers;
  // Projections known in closed form. For the infinity norm, t = 0 and the entry 3 meet halfway at
  // 1.5, while -1 already fits under that bound and stays.
  struct Case {
    const char *cone;
    std::vector<double> x, proj;
  } cases[] = {
      {"quadratic", {5, 3, 4, 0, 0}, {5, 3, 4, 0, 0}},   // on the boundary
      {"quadratic", {-5, 3, 4, 0, 0}, {0, 0, 0, 0, 0}},  // t = -||xbar||
      {"infinity-norm", {0, 3, -1, 0, 0, 0}, {1.5, 1.5, -1, 0, 0, 0}},
      {"one-norm", {4, 1, -2, 1, 0, 0}, {4, 1, -2, 1, 0, 0}},
      {"exponential", {1, 1, 0}, {1, 1, 0}},
      {"exponential", {-1, -1, -1}, {0, 0, -1}},
      {"exponential", {-2, 0, 1}, {0, 0, 0}},
      {"geometric mean", {4, 1, 2, 0}, {4, 1, 2, 0}},
      {"power 2+1", {2, 3, 0}, {2, 3, 0}},
      {"power 2+1", {-2, 3, 0}, {0, 3, 0}},  // z = 0: the left part clipped
  };
  std::vector<Cone> all = cones(me, buffers);
  for (const Case &c : cases) {
    const Cone *cone = nullptr;
    for (const Cone &k : all)
      if (std::string(k.name) == c.cone) cone = &k;
    // Catches a case whose name matches no entry of the list.
    ASSERT_NE(cone, nullptr);
    std::vector<double> p(cone->n), r(cone->n);
    double dist = -1;
    ASSERT_EQ(cone->project(c.x, p, r, &dist), MATHEXT_OK);
    // Far tighter than the 1e-8 of check_projection, since these results need no iteration to
    // write down.
    for (size_t i = 0; i < cone->n; ++i) EXPECT_NEAR(p[i], c.proj[i], 1e-14) << c.cone << " " << i;
    check_projection(*cone, c.x);
  }
  // The residual of the infinity-norm example.
  std::vector<double> x = {0, 3, -1}, p(3), r(3);
  ASSERT_EQ(mathext_projinfnormcone(me.menv(), 3, x.data(), p.data(), r.data(), nullptr), 0);
  // x - p = (0 - 1.5, 3 - 1.5, -1 + 1); all values are exact in binary, so plain equality works.
  // The call also shows that dist may be null.
  EXPECT_EQ(r, (std::vector<double>{-1.5, 1.5, 0}));
  // One entry: kept when t >= 0, zero otherwise.
  for (double t : {2.0, -2.0}) {
    // With one entry the norm part is empty and the cone is the half-line t >= 0. The preset 9
    // differs from both expected results, 2 and 0.
    double q = 9, rr = 9;
    mathext_projquadcone(me.menv(), 1, &t, &q, &rr, nullptr);
    EXPECT_EQ(q, std::max(t, 0.0));
    mathext_projinfnormcone(me.menv(), 1, &t, &q, &rr, nullptr);
    EXPECT_EQ(q, std::max(t, 0.0));
  }
}

TEST(MathextProjection, MissingArgumentsAreReported)
{
  MathEnv me;
  mathenvt *menv = me.menv();
  sysenvt *env = me.env();
  bufenv *buffers = menv->buffers;
  double x[4] = {1, 2, 3, 4}, p[4], r[4], d;
  double alpha[2] = {0.5, 0.5};
  EXPECT_EQ(mathext_projrquadcone(buffers, menv, 4, x, nullptr, r, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projinfnormcone(menv, 4, nullptr, p, r, &d), MATHEXT_ERR_ARGUMENT);
  // All pointers are given here; it is the last argument, 2, that is rejected.
  EXPECT_EQ(mathext_projinfnormkernel(menv, 4, x, p, r, &d, 2), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projdualinfnormcone(menv, 4, x, p, nullptr, &d), MATHEXT_ERR_ARGUMENT);
  // proj may be left out only when dist is not asked for either; compare the last call of this
  // test.
  EXPECT_EQ(mathext_projdualinfnormcone(menv, 4, x, nullptr, r, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projexpcone(env, x, p, nullptr, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projdualexpcone(env, nullptr, p, r, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projpowcone(env, menv, 4, 2, alpha, nullptr, p, r, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projpowcone(env, menv, 4, 2, alpha, x, p, nullptr, &d), MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projdualpowcone(env, menv, 4, 2, alpha, x, nullptr, r, &d),
            MATHEXT_ERR_ARGUMENT);
  EXPECT_EQ(mathext_projgeomeancone(env, buffers, menv, 4, nullptr, p, r, &d),
            MATHEXT_ERR_ARGUMENT);
  // The one-norm projection without proj but without dist is fine.
  EXPECT_EQ(mathext_projdualinfnormcone(menv, 4, x, nullptr, r, nullptr), MATHEXT_OK);
}

TEST(MathextGivens, RotatesThePairOntoTheAxis)
{
  double c, s, r;
  EXPECT_DOUBLE_EQ(mathext_givens(3, 4, &c, &s, &r), 5.0);
  // Fixes the sign convention: c = 0.6 and s = -0.8 give 1.8 + 3.2 = 5 here and -2.4 + 2.4 = 0 on
  // the next line.
  EXPECT_DOUBLE_EQ(c * 3 - s * 4, 5.0);
  EXPECT_NEAR(s * 3 + c * 4, 0.0, 1e-15);
  // The largest finite double must still count as finite.
  EXPECT_EQ(mathext_isfinite(1.7976931348623157e308), 1);
  EXPECT_EQ(mathext_isfinite(kInf), 0);
  EXPECT_EQ(mathext_isfinite(kNaN), 0);
  EXPECT_NE(mathext_isnan(kNaN), 0);
}

}  // namespace
