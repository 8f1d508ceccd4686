// Projections onto the exponential, power and geometric-mean cones and their
// duals. Each family first forms cheap heuristic candidates for the
// projection and for the polar part and stops when one is exact; otherwise
// one safeguarded root search (mathext_saferoot) yields a candidate of each
// kind, which replaces its heuristic counterpart when at least as close.
// Dual cones are reached through the primal ones by sign changes.
//
// Results: 0 done, 1 scratch missing, 2 a required array missing, 3 (the
// exponential cone only) no valid bracket for the root: the heuristic
// candidates, points of the cone and of its polar, stand in the outputs.
#include <cmath>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/mathext.h"

namespace {

constexpr double kDmin = 2.2250738585072014e-308;
constexpr double kDmax = 1.7976931348623157e308;

double norm3(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }

double dist3(const double *v, const double *p)
{
  return norm3(v[0] - p[0], v[1] - p[1], v[2] - p[2]);
}

void copy3(const double *from, double *to)
{
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

bool finite(double x) { return mathext_isfinite(x) != 0; }

// Heuristic projection onto K: the nearest of (x+, 0, z-) and, for y > 0,
// the point straight above v on the surface.
double exp_heuristic_proj(const double *v, double *p)
{
  double x = v[0], y = v[1], z = v[2];
  p[0] = std::fmax(x, 0.0);
  p[1] = 0.0;
  p[2] = std::fmin(z, 0.0);
  double dp = dist3(v, p);
  if (y > 0.0) {
    double xs = std::fmax(x, y * std::exp(z / y));
    if (xs - x < dp) {
      p[0] = xs;
      p[1] = y;
      p[2] = z;
      dp = xs - x;
    }
  }
  return dp;
}

// Heuristic polar part: the nearest of (x-, y-, 0) and, for z > 0, the point
// straight below v on the polar surface.
double exp_heuristic_polar(const double *v, double *d)
{
  double x = v[0], y = v[1], z = v[2];
  d[0] = std::fmin(x, 0.0);
  d[1] = std::fmin(y, 0.0);
  d[2] = 0.0;
  double dd = dist3(v, d);
  if (z > 0.0) {
    double xs = std::fmin(x, -z * std::exp(y / z - 1.0));
    if (x - xs < dd) {
      d[0] = xs;
      d[1] = y;
      d[2] = z;
      dd = x - xs;
    }
  }
  return dd;
}

bool exp_heuristics_final(const double *v, const double *p, const double *d, double dp, double dd)
{
  if (v[1] <= 0.0 && v[2] <= 0.0) return true;
  if (dp <= 1e-12 || dd <= 1e-12) return true;
  double gap = std::fmax(
      std::fmax(std::fabs(p[0] + d[0] - v[0]), std::fabs(p[1] + d[1] - v[1])),
      std::fmax(std::fabs(p[2] + d[2] - v[2]), std::fabs(p[0] * d[0] + p[1] * d[1] + p[2] * d[2])));
  return gap <= 1e-12 * std::fmax(norm3(v[0], v[1], v[2]), 1.0);
}

double exp_h(const double *v, double rho)
{
  double x = v[0], y = v[1], z = v[2];
  return ((rho - 1.0) * z + y) * std::exp(rho) - (z - rho * y) * std::exp(-rho) -
         (rho * (rho - 1.0) + 1.0) * x;
}

// Bracket [lo, hi] for the root of h from the distances of the heuristic
// candidates; false when no valid bracket results.
bool exp_bracket(const double *v, double dp, double dd, double *lo, double *hi)
{
  double x = v[0], y = v[1], z = v[2];
  double fp = std::sqrt(dp * dp - std::fmin(y, 0.0) * std::fmin(y, 0.0));
  double fd = std::sqrt(dd * dd - std::fmin(z, 0.0) * std::fmin(z, 0.0));
  double lo0 = -kDmax, lo1 = -kDmax, hi0 = kDmax, hi1 = kDmax;
  if (x > 0.0 || z > 0.0) {
    double ra = z <= y ? z / y : (z - y + std::sqrt(z * z + y * y - z * y)) / z;
    double k = ((ra - 1.0) * z + y) / (ra * (ra - 1.0) + 1.0);
    if (x > 0.0) lo1 = std::fmax(std::log(x / k), -kDmax);
    if (z > 0.0) {
      lo0 = std::fmax(1.0 - y / z, -kDmax);
      lo1 = std::fmax(lo1, lo0);
      double l = std::isnan(fd) ? x + fp : std::fmin(x + fp, fd);
      l = std::fmax(l, 1e-12);
      double r1 = std::fmax(std::log(l / k), lo1);
      double g = std::exp(r1) / (r1 * (r1 - 1.0) + 1.0);
      if (r1 < 2.0 && g > 2.46301869964355) g = 2.46301869964355;
      hi1 = std::fmin(std::fmax(l / (g * z) + lo0, r1), kDmax);
    }
  }
  if (x < 0.0 || y > 0.0) {
    double rb = y <= z ? 1.0 - y / z : (z - std::sqrt(z * z + y * y - z * y)) / y;
    double k = (z - rb * y) / (rb * (rb - 1.0) + 1.0);
    if (x < 0.0) hi1 = std::fmin(hi1, std::log(k / -x));
    if (y > 0.0) {
      hi0 = std::fmin(z / y, kDmax);
      hi1 = std::fmin(hi1, hi0);
      double l = std::isnan(fp) ? fd - x : std::fmin(fd - x, fp);
      l = std::fmax(l, 1e-12);
      double r2 = std::fmin(std::log(l / k), hi1);
      double g = std::exp(-r2) / (r2 * (r2 - 1.0) + 1.0);
      if (r2 > -1.0 && g > 0.9060939428196817) g = 0.9060939428196817;
      lo1 = std::fmax(lo1, std::fmin(hi0 - l / (g * y), r2));
    }
  }
  if (!(finite(lo0) && finite(hi0) && lo0 <= hi0)) return false;
  double a = finite(lo1) ? std::fmin(lo1, hi0) : lo0;
  double b = finite(hi1) ? std::fmax(hi1, lo0) : hi0;
  *lo = std::fmin(a, b);
  *hi = std::fmax(a, b);
  return finite(*lo) && finite(*hi) && lo0 <= *lo && *lo <= *hi && *hi <= hi0;
}

// The root of h inside [lo, hi], or the end of the bracket that the signs
// of h point to when the bracket does not hold a sign change.
double exp_root(sysenvt *env, const double *v, double lo, double hi)
{
  double hl = exp_h(v, lo), hh = exp_h(v, hi);
  bool nl = std::isnan(hl), nh = std::isnan(hh);
  if (nl && nh) return 0.5 * (lo + hi);
  if (nl) return lo;
  if (nh) return hi;
  if (!(hl <= 0.0 && hh >= 0.0)) {
    if (hl > 0.0 && hh < 0.0) return 0.5 * (lo + hi);
    return hl > 0.0 ? lo : hi;
  }
  if (lo == hi) return lo;
  double start;
  if (std::fabs(lo) < 1.1 * std::fabs(hi))
    start = 0.95 * lo + 0.05 * hi;
  else if (std::fabs(hi) < 1.1 * std::fabs(lo))
    start = 0.05 * lo + 0.95 * hi;
  else
    start = 0.5 * (lo + hi);
  start = std::fmin(std::fmax(start, lo), hi);
  return mathext_saferoot(env, mathext_expconeroot, const_cast<double *>(v), lo, hi, start);
}

// Candidates on the two surfaces from the root rho: each replaces the
// current one when at least as close.
void exp_root_candidates(const double *v, double rho, double *p, double *dp, double *d, double *dd)
{
  double y = v[1], z = v[2];
  double den = rho * (rho - 1.0) + 1.0;
  double ep = std::exp(rho), em = std::exp(-rho);
  if ((rho - 1.0) * z + y > 0.0 && finite(ep)) {
    double s = ((rho - 1.0) * z + y) / den;
    double c[3] = {s * ep, s, rho * s};
    double dc = dist3(v, c);
    if (dc <= *dp) {
      copy3(c, p);
      *dp = dc;
    }
  }
  if (z - rho * y > 0.0 && finite(em)) {
    double s = (z - rho * y) / den;
    double c[3] = {-em * s, (1.0 - rho) * s, s};
    double dc = dist3(v, c);
    if (dc <= *dd) {
      copy3(c, d);
      *dd = dc;
    }
  }
}

}  // namespace

int mathext_expconeroot(void *handle, double rho, double *value, double *derivative)
{
  const double *v = static_cast<const double *>(handle);
  double x = v[0], y = v[1], z = v[2];
  *value = exp_h(v, rho);
  if (derivative)
    *derivative = (rho * z + y) * std::exp(rho) + (z - (rho - 1.0) * y) * std::exp(-rho) -
                  (2.0 * rho - 1.0) * x;
  return 1;
}

int32_t mathext_projexpcone(sysenvt *env, const double *v, double *proj, double *residual,
                            double *dist)
{
  if (!v || !proj || !residual) return MATHEXT_ERR_ARGUMENT;
  double p[3], d[3];
  double dp = exp_heuristic_proj(v, p);
  double dd = exp_heuristic_polar(v, d);
  int32_t result = MATHEXT_OK;
  if (!exp_heuristics_final(v, p, d, dp, dd)) {
    double lo = 0.0, hi = 0.0;
    if (exp_bracket(v, dp, dd, &lo, &hi))
      exp_root_candidates(v, exp_root(env, v, lo, hi), p, &dp, d, &dd);
    else
      result = MATHEXT_ERR_BRACKET;
  }
  copy3(p, proj);
  copy3(d, residual);
  if (dist) *dist = dp;
  return result;
}

int32_t mathext_projdualexpcone(sysenvt *env, const double *v, double *proj, double *residual,
                                double *dist)
{
  if (!v || !proj || !residual) return MATHEXT_ERR_ARGUMENT;
  // The dual cone is -K°: project -v onto K, and P_{K*}(v) = -P_{K°}(-v).
  double w[3] = {-v[0], -v[1], -v[2]};
  int32_t result = mathext_projexpcone(env, w, residual, proj, nullptr);
  if (result != MATHEXT_OK && result != MATHEXT_ERR_BRACKET) return result;
  for (int i = 0; i < 3; ++i) {
    proj[i] = -proj[i];
    residual[i] = -residual[i];
  }
  if (dist) *dist = dist3(v, proj);
  return result;
}

namespace {

// A candidate of the power-cone projection or of its polar part: the left
// part and the factor applied to z.
struct powcand {
  double factor;
  double dist;
};

double pow_weighted_product(int32_t m, const double *alpha, const double *y)
{
  double p = 1.0;
  for (int32_t i = 0; i < m; ++i) p *= std::pow(y[i], alpha[i]);
  return p;
}

double pow_polar_product(int32_t m, const double *alpha, const double *u)
{
  double p = 1.0;
  for (int32_t i = 0; i < m; ++i) p *= std::pow(-u[i] / alpha[i], alpha[i]);
  return p;
}

double sqdist(int32_t m, const double *a, const double *b)
{
  double s = 0.0;
  for (int32_t i = 0; i < m; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// Upper bound on the shrinking steps of the heuristics; each step moves the
// scale geometrically, so the bound is never reached on finite data.
constexpr int32_t kMaxShrink = 200;

// Heuristic projection: raise the entries of x below the scaled point c*s
// and shrink c until the raised point's weighted product no longer exceeds
// ||z|| by more than the raised entries allow.
powcand pow_heuristic_proj(int32_t m, const double *alpha, const double *x, double w,
                           const double *sv, double *y)
{
  double c = 1.0, t = 0.0, p = 0.0, o = 0.0;
  for (int32_t it = 0; it < kMaxShrink; ++it) {
    p = 1.0;
    o = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      double cs = c * sv[i];
      p *= std::pow(std::fmax(x[i], cs), alpha[i]);
      if (x[i] < cs) {
        o += alpha[i];
        t = std::fmax(t, x[i] / cs);
      }
    }
    if (o == 0.0) break;
    double u = std::fmin(std::pow(w / p, 1.0 / o), 1.0);
    c *= u;
    if (!(u < t)) break;
  }
  powcand cand;
  if (o == 0.0) {
    for (int32_t i = 0; i < m; ++i) y[i] = x[i];
    cand.factor = std::fmin(p / w, 1.0);
    cand.dist = (1.0 - cand.factor) * w;
  } else {
    for (int32_t i = 0; i < m; ++i) y[i] = std::fmax(std::fmax(x[i], c * sv[i]), kDmin);
    cand.factor = std::fmin(pow_weighted_product(m, alpha, y) / w, 1.0);
    double r = (1.0 - cand.factor) * w;
    cand.dist = std::sqrt(r * r + sqdist(m, y, x));
  }
  double neg = 0.0;
  for (int32_t i = 0; i < m; ++i) neg += std::fmin(x[i], 0.0) * std::fmin(x[i], 0.0);
  double trivial = std::sqrt(w * w + neg);
  if (trivial < cand.dist) {
    for (int32_t i = 0; i < m; ++i) y[i] = std::fmax(x[i], 0.0);
    cand.factor = 0.0;
    cand.dist = trivial;
  }
  return cand;
}

// Heuristic polar part, the mirror image on the negative side.
powcand pow_heuristic_polar(int32_t m, const double *alpha, const double *x, double w,
                            const double *sv, double *u)
{
  double c = 1.0, t = 0.0, p = 0.0, o = 0.0;
  for (int32_t it = 0; it < kMaxShrink; ++it) {
    p = 1.0;
    o = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      double cs = -alpha[i] * c * sv[i];
      double ui = std::fmin(x[i], cs);
      p *= std::pow(-ui / alpha[i], alpha[i]);
      if (x[i] > cs) {
        o += alpha[i];
        t = std::fmax(t, x[i] / cs);
      }
    }
    if (o == 0.0) break;
    double f = std::fmin(std::pow(w / p, 1.0 / o), 1.0);
    c *= f;
    if (!(f < t)) break;
  }
  powcand cand;
  if (o == 0.0) {
    for (int32_t i = 0; i < m; ++i) u[i] = x[i];
    cand.factor = std::fmin(p / w, 1.0);
    cand.dist = (1.0 - cand.factor) * w;
  } else {
    for (int32_t i = 0; i < m; ++i)
      u[i] = std::fmin(std::fmin(x[i], -alpha[i] * c * sv[i]), -kDmin);
    cand.factor = std::fmin(pow_polar_product(m, alpha, u) / w, 1.0);
    double r = (1.0 - cand.factor) * w;
    cand.dist = std::sqrt(r * r + sqdist(m, u, x));
  }
  double pos = 0.0;
  for (int32_t i = 0; i < m; ++i) pos += std::fmax(x[i], 0.0) * std::fmax(x[i], 0.0);
  double trivial = std::sqrt(w * w + pos);
  if (trivial < cand.dist) {
    for (int32_t i = 0; i < m; ++i) u[i] = std::fmin(x[i], 0.0);
    cand.factor = 0.0;
    cand.dist = trivial;
  }
  return cand;
}

// Candidates from the root rho; each replaces the current one (the left
// part in y or u, and cand) when at least as close.
void pow_root_candidates(int32_t m, const double *alpha, const double *x, double w, double rho,
                         double *y, powcand *py, double *u, powcand *pu, double *ty, double *tu)
{
  for (int32_t i = 0; i < m; ++i) {
    double q = std::sqrt(x[i] * x[i] + 4.0 * alpha[i] * rho * (w - rho));
    ty[i] = std::fmax(0.5 * (x[i] + q), kDmin);
    tu[i] = std::fmin(0.5 * (x[i] - q), -kDmin);
  }
  double g = std::fmin(pow_weighted_product(m, alpha, ty) / w, 1.0);
  double dg = std::sqrt((1.0 - g) * w * (1.0 - g) * w + sqdist(m, ty, x));
  if (dg <= py->dist) {
    for (int32_t i = 0; i < m; ++i) y[i] = ty[i];
    *py = {g, dg};
  }
  double r = std::fmin(pow_polar_product(m, alpha, tu) / w, 1.0);
  double dr = std::sqrt((1.0 - r) * w * (1.0 - r) * w + sqdist(m, tu, x));
  if (dr <= pu->dist) {
    for (int32_t i = 0; i < m; ++i) u[i] = tu[i];
    *pu = {r, dr};
  }
}

// Scratch of 3m doubles for the power-cone kernel: the scale points and the
// two trial candidates of the root.
struct powscratch {
  bufenv *buffers;
  void *block;
  double small[6];
  double *data;
};

bool pow_scratch_get(mathenvt *menv, int32_t m, powscratch *s)
{
  s->buffers = menv->buffers;
  s->block = nullptr;
  if (m <= 2) {
    s->data = s->small;
    return true;
  }
  s->block = bufenv_alloc(__FILE__, __LINE__, s->buffers, sizeof(double) * 3 * m);
  s->data = static_cast<double *>(s->block);
  return s->block != nullptr;
}

void pow_scratch_put(powscratch *s)
{
  if (s->block) bufenv_free(__FILE__, __LINE__, s->buffers, &s->block);
}

}  // namespace

int mathext_powconeroot(void *handle, double rho, double *value, double *derivative)
{
  const mathext_powroot *h = static_cast<const mathext_powroot *>(handle);
  double logsum = 0.0, dsum = 0.0;
  bool deriv = true;
  for (int32_t i = 0; i < h->m; ++i) {
    double xi = h->x[i], ai = h->alpha[i];
    double d = 4.0 * ai * rho * (h->w - rho);
    double f = std::sqrt(xi * xi + d);
    double c = xi >= 0.0 ? 0.5 * (xi + f) : d / (2.0 * (f - xi));
    if (c <= 0.0) {
      *value = rho;
      return 0;
    }
    logsum += ai * std::log(c);
    if (f * c > 0.0)
      dsum += ai * ai / (f * c);
    else
      deriv = false;
  }
  double e = std::exp(logsum);
  *value = rho - e;
  if (!deriv) return 0;
  if (derivative) *derivative = 1.0 - dsum * e * (h->w - 2.0 * rho);
  return 1;
}

int32_t mathext_powconekernel(sysenvt *env, mathenvt *menv, int32_t m, const double *alpha,
                              const double *x, int32_t nz, const double *z, double *proj,
                              double *residual, double *dist)
{
  if (!proj || !residual) return MATHEXT_ERR_ARGUMENT;
  double w = menv->k.nrm2(nz, z, 1);
  double *py = proj, *pz = proj + m, *ru = residual, *rz = residual + m;
  if (w == 0.0) {
    double neg = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      py[i] = std::fmax(x[i], 0.0);
      ru[i] = std::fmin(x[i], 0.0);
      neg += ru[i] * ru[i];
    }
    menv->k.copy(nz, z, 1, pz, 1);
    menv->k.copy(nz, z, 1, rz, 1);
    if (dist) *dist = m < 1 ? 0.0 : std::sqrt(neg);
    return MATHEXT_OK;
  }
  powscratch s;
  if (!pow_scratch_get(menv, m, &s)) return MATHEXT_ERR_SCRATCH;
  double *sv = s.data, *ty = s.data + m, *tu = s.data + 2 * m;
  for (int32_t i = 0; i < m; ++i) sv[i] = std::pow(alpha[i], 1.0 / (2.0 - alpha[i]));
  powcand cy = pow_heuristic_proj(m, alpha, x, w, sv, py);
  powcand cu = pow_heuristic_polar(m, alpha, x, w, sv, ru);
  if (cy.dist > 1e-12 && cu.dist > 1e-12) {
    mathext_powroot h = {x, alpha, w, m};
    double rho = mathext_saferoot(env, mathext_powconeroot, &h, 0.0, w, 0.5 * w);
    pow_root_candidates(m, alpha, x, w, rho, py, &cy, ru, &cu, ty, tu);
  }
  menv->k.scalcopy(nz, cy.factor, z, 1, pz, 1);
  menv->k.scalcopy(nz, cu.factor, z, 1, rz, 1);
  if (dist) *dist = cy.dist;
  pow_scratch_put(&s);
  return MATHEXT_OK;
}

int32_t mathext_projpowcone(sysenvt *env, mathenvt *menv, int32_t n, int32_t m, const double *alpha,
                            const double *x, double *proj, double *residual, double *dist)
{
  if (!x) return MATHEXT_ERR_ARGUMENT;
  return mathext_powconekernel(env, menv, m, alpha, x, n - m, x + m, proj, residual, dist);
}

int32_t mathext_projdualpowcone(sysenvt *env, mathenvt *menv, int32_t n, int32_t m,
                                const double *alpha, const double *x, double *proj,
                                double *residual, double *dist)
{
  if (!x || !proj || !residual) return MATHEXT_ERR_ARGUMENT;
  // The dual cone is -K° (up to the z part, on which K only sees ||z||):
  // project (-x_left, z) onto K and exchange the roles of the outputs.
  double small[2];
  void *block = nullptr;
  double *neg = small;
  if (m != 2 && m > 0) {
    block = bufenv_alloc(__FILE__, __LINE__, menv->buffers, sizeof(double) * m);
    if (!block) return MATHEXT_ERR_SCRATCH;
    neg = static_cast<double *>(block);
  }
  for (int32_t i = 0; i < m; ++i) neg[i] = -x[i];
  int32_t r =
      mathext_powconekernel(env, menv, m, alpha, neg, n - m, x + m, residual, proj, nullptr);
  if (block) bufenv_free(__FILE__, __LINE__, menv->buffers, &block);
  if (r != MATHEXT_OK) return r;
  for (int32_t i = 0; i < m; ++i) {
    proj[i] = -proj[i];
    residual[i] = -residual[i];
  }
  if (dist) {
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) s += (x[i] - proj[i]) * (x[i] - proj[i]);
    *dist = std::sqrt(s);
  }
  return MATHEXT_OK;
}

namespace {

using powfunc = int32_t (*)(sysenvt *, mathenvt *, int32_t, int32_t, const double *, const double *,
                            double *, double *, double *);

int32_t geomean(powfunc f, sysenvt *env, bufenv *buffers, mathenvt *menv, int32_t n,
                const double *x, double *proj, double *residual, double *dist)
{
  if (n < 2) return MATHEXT_ERR_ARGUMENT;
  void *block = bufenv_alloc(__FILE__, __LINE__, buffers, sizeof(double) * (n - 1));
  if (!block) return MATHEXT_ERR_SCRATCH;
  double *alpha = static_cast<double *>(block);
  for (int32_t i = 0; i < n - 1; ++i) alpha[i] = 1.0 / (n - 1);
  int32_t r = f(env, menv, n, n - 1, alpha, x, proj, residual, dist);
  bufenv_free(__FILE__, __LINE__, buffers, &block);
  return r;
}

}  // namespace

int32_t mathext_projgeomeancone(sysenvt *env, bufenv *buffers, mathenvt *menv, int32_t n,
                                const double *x, double *proj, double *residual, double *dist)
{
  return geomean(mathext_projpowcone, env, buffers, menv, n, x, proj, residual, dist);
}

int32_t mathext_projdualgeomeancone(sysenvt *env, bufenv *buffers, mathenvt *menv, int32_t n,
                                    const double *x, double *proj, double *residual, double *dist)
{
  return geomean(mathext_projdualpowcone, env, buffers, menv, n, x, proj, residual, dist);
}
