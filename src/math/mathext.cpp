// Special functions and the simple cone projections: integer logarithms,
// non-number tests, plane rotations, Lambert W on both real branches, the
// safeguarded root finder, and the projections onto the quadratic, rotated
// quadratic, infinity-norm and one-norm cones.
//
// Inputs are plain doubles and contiguous vectors; dense operations come from
// the math environment's table. Failures are MATHEXT_* result codes: a bad
// argument of a special function is reported, never fatal; only the root
// finder's bracket check (lo <= hi) is a fatal assertion.
#include "math/mathext.h"

#include <cmath>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"

namespace {

constexpr double kMaxDouble = 1.7976931348623157e308;
constexpr double kEps = 2.220446049250313e-16;
constexpr double kE = 2.718281828459045;
constexpr double kMinusInvE = -0.36787944117144233;

// Counts how often x can be multiplied (above 1) or divided (below 1) by the
// base before passing it: the shared loop of both integer logarithms.
int32_t ilog_count(double x, double base)
{
  if (x == 1.0) return 0;
  double a = 1.0;
  int32_t count = 0;
  if (x > 1.0) {
    while (a <= x) {
      a *= base;
      ++count;
    }
    return count;
  }
  count = 1;
  while (a >= x) {
    a /= base;
    --count;
  }
  return count;
}

int32_t ilog_checked(double x, double base, int32_t *result)
{
  if (!(x > 0.0) || !mathext_isfinite(x)) return MATHEXT_ERR_ARGUMENT;
  *result = ilog_count(x, base);
  return MATHEXT_OK;
}

// Halley's iteration for w e^w = z from the start w: at most 10 steps, done
// when the step falls below 4e-16 (|w| + 1), or afterwards when the residual
// does.
int32_t lambert_halley(double z, double w, double *result)
{
  for (int32_t it = 0; it < 10; ++it) {
    double e = std::exp(w);
    double f = w * e - z;
    double step = f / (e * (w + 1.0) - (w + 2.0) * f / (2.0 * (w + 1.0)));
    w -= step;
    if (4e-16 * (std::fabs(w) + 1.0) > std::fabs(step)) {
      *result = w;
      return MATHEXT_OK;
    }
  }
  if (std::fabs(w * std::exp(w) - z) < 4e-16) {
    *result = w;
    return MATHEXT_OK;
  }
  return MATHEXT_ERR_NOCONV;
}

// sqrt(2 (e z + 1)), the branch-point variable; rounding just below -1/e
// counts as the branch point itself.
double branch_q(double z) { return std::sqrt(2.0 * std::fmax(kE * z + 1.0, 0.0)); }

}  // namespace

int32_t mathext_ilog2(sysenvt *, double x, int32_t *result) { return ilog_checked(x, 2.0, result); }

int32_t mathext_ilog10(sysenvt *, double x, int32_t *result)
{
  return ilog_checked(x, 10.0, result);
}

int mathext_isnan(double x) { return std::isnan(x) ? 1 : 0; }

int mathext_isfinite(double x) { return std::fabs(x) <= kMaxDouble ? 1 : 0; }

double mathext_givens(double a, double b, double *c, double *s, double *r)
{
  *r = std::sqrt(a * a + b * b);
  *c = a / *r;
  *s = -b / *r;
  return *r;
}

int32_t mathext_lambertw(sysenvt *, double z, double *w)
{
  if (!mathext_isfinite(z) || z < kMinusInvE) return MATHEXT_ERR_ARGUMENT;
  if (z == 0.0) {
    *w = 0.0;
    return MATHEXT_OK;
  }
  if (z < -0.36777944117144235) {
    // Series about the branch point in q = sqrt(z + 1/e).
    double p = z + 0.36787944117144233;
    double q = std::sqrt(p);
    *w = -1.0 + 2.331643981597124 * q - 1.8121878856393634 * p + 1.9366311144923598 * q * p -
         2.3535512018816145 * p * p + 3.0668589010506317 * q * p * p -
         4.175335600258177 * p * p * p + 5.858023729874774 * q * p * p * p -
         8.401032217523978 * p * p * p * p;
    return MATHEXT_OK;
  }
  double start;
  if (z < 1.0) {
    double q = branch_q(z);
    start = ((0.1527777777777778 * q - 1.0 / 3.0) * q + 1.0) * q - 1.0;
  } else {
    start = std::log(z);
  }
  if (z > 3.0) start -= std::log(start);
  return lambert_halley(z, start, w);
}

int32_t mathext_lambertwm1(sysenvt *, double z, double *w)
{
  if (!mathext_isfinite(z) || z < kMinusInvE || z >= 0.0) return MATHEXT_ERR_ARGUMENT;
  double start;
  if (z < -1e-6) {
    double q = branch_q(z);
    start = -1.0 - q - q * q / 3.0 - 0.1527777777777778 * q * q * q;
    if (q < 1e-4) {
      *w = start;
      return MATHEXT_OK;
    }
  } else {
    double l1 = std::log(-z);
    double l2 = std::log(-l1);
    start = l1 - l2 + l2 / l1;
  }
  return lambert_halley(z, start, w);
}

namespace {

// Moves the bracket by the sign of an increasing function's value: a value
// >= 0 (or not a number) lies at or above the root.
void move_bracket(double rho, double value, double *lo, double *hi)
{
  if (value >= 0.0 || std::isnan(value))
    *hi = rho;
  else
    *lo = rho;
}

bool settled(double next, double rho, double lo, double hi)
{
  return std::fabs(next - rho) <= kEps * std::fmax(std::fabs(next), 1.0) || next <= lo ||
         next >= hi || !mathext_isfinite(next);
}

// Pulls a Newton point that left the bracket back inside, counting a stall
// when only the midpoint stays inside.
double pull_inside(double rho, double next, double lo, double hi, int32_t *stalls)
{
  if (next >= hi) {
    next = 0.05 * rho + 0.95 * hi;
    if (next >= hi) next = 0.25 * rho + 0.75 * hi;
    if (next >= hi) {
      next = 0.5 * (rho + hi);
      ++*stalls;
    }
  } else if (next <= lo) {
    next = 0.95 * lo + 0.05 * rho;
    if (next <= lo) next = 0.75 * lo + 0.25 * rho;
    if (next <= lo) {
      next = 0.5 * (rho + lo);
      ++*stalls;
    }
  }
  return next;
}

double clamp(double x, double lo, double hi) { return std::fmin(std::fmax(x, lo), hi); }

}  // namespace

double mathext_saferoot(sysenvt *env, mathext_rootfunc f, void *handle, double lo, double hi,
                        double start)
{
  SYSENV_ASSERT(env, lo <= hi);
  double rho = std::isnan(start) ? hi : clamp(start, lo, hi);
  int32_t stalls = 0;
  for (int32_t evals = 1; evals <= 20; ++evals) {
    double value = 0.0, deriv = 0.0;
    int have = f(handle, rho, &value, &deriv);
    move_bracket(rho, value, &lo, &hi);
    if (!have || deriv < 1e-14) break;
    double next = pull_inside(rho, rho - value / deriv, lo, hi, &stalls);
    if (settled(next, rho, lo, hi)) return next;
    rho = next;
    if (stalls >= 2) break;
  }
  SYSENV_ASSERT(env, lo <= hi);
  rho = clamp(rho, lo, hi);
  for (;;) {
    double value = 0.0;
    f(handle, rho, &value, nullptr);
    move_bracket(rho, value, &lo, &hi);
    double next = 0.5 * (lo + hi);
    if (settled(next, rho, lo, hi)) return next;
    rho = next;
  }
}

int32_t mathext_projquadcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                             double *residual, double *dist)
{
  double t = x[0];
  double s = n > 1 ? menv->k.nrm264(n - 1, x + 1, 1) : 0.0;
  if (t >= s) {
    if (proj) menv->k.copy(n, x, 1, proj, 1);
    if (residual) menv->k.zero(n, residual, 1);
    if (dist) *dist = 0.0;
  } else if (-t >= s) {
    if (proj) menv->k.zero(n, proj, 1);
    if (residual) menv->k.copy(n, x, 1, residual, 1);
    if (dist) *dist = std::hypot(t, s);
  } else {
    // Between the cone and its polar: the projection lies on the boundary ray
    // through xbar, at height (t + s)/2.
    if (proj) {
      proj[0] = 0.5 * (t + s);
      menv->k.scalcopy(n - 1, (t + s) / (2.0 * s), x + 1, 1, proj + 1, 1);
    }
    if (residual) {
      residual[0] = 0.5 * (t - s);
      menv->k.scalcopy(n - 1, -((t - s) / (2.0 * s)), x + 1, 1, residual + 1, 1);
    }
    if (dist) *dist = (s - t) / 1.4142135623730951;
  }
  return MATHEXT_OK;
}

int32_t mathext_projrquadcone(bufenv *buffers, mathenvt *menv, int32_t n, const double *x,
                              double *proj, double *residual, double *dist)
{
  if (!x || !proj || !residual || n < 2) return MATHEXT_ERR_ARGUMENT;
  void *block = bufenv_alloc(__FILE__, __LINE__, buffers, sizeof(double) * n);
  if (!block) return MATHEXT_ERR_SCRATCH;
  double *y = static_cast<double *>(block);
  // The map (x0, x1) -> ((x0 + x1) c, (x0 - x1) c) takes the rotated cone onto
  // the quadratic cone and is its own inverse.
  const double c = 0.7071067811865475;
  y[0] = (x[0] + x[1]) * c;
  y[1] = (x[0] - x[1]) * c;
  menv->k.copy(n - 2, x + 2, 1, y + 2, 1);
  mathext_projquadcone(menv, n, y, proj, residual, dist);
  double p0 = proj[0], p1 = proj[1];
  proj[0] = (p0 + p1) * c;
  proj[1] = (p0 - p1) * c;
  double r0 = residual[0], r1 = residual[1];
  residual[0] = (r0 + r1) * c;
  residual[1] = (r0 - r1) * c;
  bufenv_free(__FILE__, __LINE__, buffers, &block);
  return MATHEXT_OK;
}

namespace {

// Moves the entries of v[0..len) below the bound to the front; returns how
// many there are.
int32_t partition_below(double *v, int32_t len, double bound)
{
  int32_t k = 0;
  for (int32_t i = 0; i < len; ++i)
    if (v[i] < bound) {
      double t = v[i];
      v[i] = v[k];
      v[k] = t;
      ++k;
    }
  return k;
}

// The threshold s = (c + sum of the magnitudes above s) / (1 + their count)
// of the projection onto the cone c >= max|xbar_i|, from the magnitudes
// mag[0..n-1) (reordered). a and b are the largest magnitude and the sum.
int32_t infnorm_threshold(mathenvt *menv, int32_t n, double *mag, double a, double b, double c,
                          double *threshold)
{
  double f0 = std::fmax(std::fmax(0.0, c), 0.5 * (a + c));
  int32_t k = partition_below(mag, n - 1, f0);
  if (menv->k.sort(menv, n - 1 - k, mag + k) != 0) return MATHEXT_ERR_SCRATCH;
  double sum = 0.0;
  if (2 * k + 2 >= n) {
    for (int32_t i = k; i < n - 1; ++i) sum += mag[i];
  } else {
    double front = 0.0;
    for (int32_t i = 0; i < k; ++i) front += mag[i];
    sum = b - front;
  }
  double s = (c + sum) / (n - k);
  while (k < n - 2 && mag[k] < s) {
    sum -= mag[k];
    ++k;
    s = (c + sum) / (n - k);
  }
  *threshold = s;
  return MATHEXT_OK;
}

double distance(int32_t n, const double *x, const double *p)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += (x[i] - p[i]) * (x[i] - p[i]);
  return std::sqrt(s);
}

}  // namespace

int32_t mathext_projinfnormkernel(mathenvt *menv, int32_t n, const double *x, double *proj,
                                  double *residual, double *dist, int32_t sigma)
{
  if (!x || !proj || (sigma != 1 && sigma != -1)) return MATHEXT_ERR_ARGUMENT;
  double a = 0.0, b = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    proj[i] = std::fabs(x[i]);
    a = std::fmax(a, proj[i]);
    b += proj[i];
  }
  double c = sigma * x[0];
  if (c >= a) {
    menv->k.copy(n, x, 1, proj, 1);
    if (residual) menv->k.zero(n, residual, 1);
    if (dist) *dist = 0.0;
    return MATHEXT_OK;
  }
  if (c <= -b) {
    menv->k.zero(n, proj, 1);
    if (residual) menv->k.copy(n, x, 1, residual, 1);
    if (dist) *dist = menv->k.nrm2(n, x, 1);
    return MATHEXT_OK;
  }
  double s = 0.0;
  int32_t r = infnorm_threshold(menv, n, proj + 1, a, b, c, &s);
  if (r != MATHEXT_OK) return r;
  proj[0] = sigma * s;
  double cut = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    proj[i] = std::fmin(std::fmax(x[i], -s), s);
    double d = x[i] - proj[i];
    cut += std::fabs(d);
    if (residual) residual[i] = d;
  }
  if (residual) residual[0] = -sigma * cut;
  if (dist) *dist = distance(n, x, proj);
  return MATHEXT_OK;
}

int32_t mathext_projinfnormcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                                double *residual, double *dist)
{
  return mathext_projinfnormkernel(menv, n, x, proj, residual, dist, 1);
}

int32_t mathext_projdualinfnormcone(mathenvt *menv, int32_t n, const double *x, double *proj,
                                    double *residual, double *dist)
{
  // Moreau: the polar part of the projection onto -K_inf is the projection
  // onto the one-norm cone.
  if (!residual || (dist && !proj)) return MATHEXT_ERR_ARGUMENT;
  int32_t r = mathext_projinfnormkernel(menv, n, x, residual, proj, nullptr, -1);
  if (r != MATHEXT_OK) return r;
  if (dist) *dist = distance(n, x, proj);
  return MATHEXT_OK;
}
