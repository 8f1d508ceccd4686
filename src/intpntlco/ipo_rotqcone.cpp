// Kernels of the rotated quadratic cone 2·x₀·x₁ ≥ ‖x̄‖², x₀, x₁ ≥ 0 for the
// cone-group dispatchers of the `ipo` optimizer; the twin of the quadratic
// kernels with e = (1, 1, 0, …), Jx = (x₁, x₀, −x̄),
// det(x) = x₀x₁ − ½‖x̄‖² (from b = 2x₀x₁ as ½(√b + ‖x̄‖)(√b − ‖x̄‖) when
// b ≥ 0, else ½(b − ‖x̄‖²)), x∘y = ½[(eᵀx)y + (eᵀy)x − (xᵀJy)e],
// W·v = −d·Jv + κ(w + d·e), κ = (wᵀv + d(v₀ + v₁))/(w₀ + w₁ + 2d),
// W² = wwᵀ + ηI − η·eeᵀ. Most kernels do nothing for n < 2.
#include <cmath>

#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

// pᵀJq = p₀q₁ + p₁q₀ − p̄ᵀq̄.
double jdot(const mathenvt *me, int32_t n, const double *p, const double *q)
{
  // Needs n ≥ 2. With p = q this equals 2·det(p), and it is the linear coefficient when det(p +
  // αq) is expanded in α.
  return p[0] * q[1] + p[1] * q[0] - me->k.dot(n - 2, p + 2, 1, q + 2, 1);
}

// Cuts alpha to the zero −p/q of p + αq if that line is negative at alpha. Example: p = 1, q = −2,
// alpha = 1 gives −1 < 0, so 0.5 is returned.
double rootstep(double alpha, double p, double q)
{
  if (p + alpha * q < 0) {
    double r = -p / q;
    if (r < alpha || std::isnan(alpha)) alpha = r;
  }
  return alpha;
}

double boundarystep(const mathenvt *me, int32_t n, double alpha, const double *p,
                    const double *q)
{
  // The determinant alone cannot tell the cone from its negative, as det(−x) = det(x), so the
  // signs of the first two coordinates limit the step separately.
  alpha = rootstep(alpha, p[0], q[0]);
  alpha = rootstep(alpha, p[1], q[1]);
  double A = ipo_rotqcone_det(me, n, p), B = ipo_rotqcone_det(me, n, q);
  double c = jdot(me, n, p, q);
  double g = c * c - 4.0 * B * A;
  // Solves A + cα + Bα² = 0. Both branches give the same root; the sign of c picks the form that
  // adds numbers of like sign and so avoids cancellation. Example: p = (1, 1, 0), q = (0, 0, 1)
  // has A = 1, B = −½, c = 0, g = 2 and t = √2, where 2·1·1 = t².
  double t = c > 0 ? -(c + std::sqrt(g)) / (2.0 * B) : -2.0 * A / (c - std::sqrt(g));
  // A negative g makes t NaN, which fails this test: det has no real root along the ray and alpha
  // stays as it is.
  if (t >= 0) {
    if (std::isnan(alpha) || t < alpha) alpha = t;
  }
  return alpha;
}

// The root places of a sorted coordinate list: positions 0 and 1 found
// among its first two entries.
void listedroots(const int32_t *list, int32_t len, bool *r0, bool *r1)
{
  *r0 = *r1 = false;
  // Two entries suffice only because the list is ascending without repeats. Example: [1, 5] sets
  // r1 and leaves r0 false.
  for (int32_t k = 0; k < len && k < 2; ++k) {
    if (list[k] == 0) *r0 = true;
    if (list[k] == 1) *r1 = true;
  }
}

}  // namespace

double ipo_rotqcone_det(const mathenvt *me, int32_t n, const double *x)
{
  if (n < 2) return 0.0;
  double b = 2.0 * x[0] * x[1];
  // The factored form keeps accuracy near the boundary, where b and ‖x̄‖² almost cancel. Example:
  // x = (2, 1, 1) gives √b = 2, ‖x̄‖ = 1 and ½·3·1 = 1.5.
  if (b >= 0) {
    double nb = me->k.nrm2(n - 2, x + 2, 1);
    double sb = std::sqrt(b);
    return 0.5 * (sb + nb) * (sb - nb);
  }
  // For b < 0 the square root does not exist, and both terms have the same sign, so the plain
  // difference loses nothing.
  return 0.5 * (b - me->k.sumsq(n - 2, x + 2, 1));
}

void ipo_rotqcone_setident(int32_t n, double *x)
{
  if (n < 2) return;
  x[0] = x[1] = 1.0;
  for (int32_t i = 2; i < n; ++i) x[i] = 0.0;
}

double ipo_rotqcone_identdot(int32_t n, const double *x) { return n < 2 ? 0.0 : x[0] + x[1]; }

void ipo_rotqcone_addident(int32_t n, double alpha, double *x)
{
  if (n < 2 || alpha == 0.0) return;
  x[0] += alpha;
  x[1] += alpha;
}

// Computes Jx/det(x), so det(x) must be non-zero. For n = 2 this is the entrywise reciprocal: x =
// (2, 4) has det 8 and gives (0.5, 0.25).
void ipo_rotqcone_inverse(const mathenvt *me, int32_t n, const double *x, double *out)
{
  if (n < 2) return;
  double f = 1.0 / ipo_rotqcone_det(me, n, x);
  // Both roots are saved before out[0] is written, so the swap also works when out is x itself.
  double x0 = x[0], x1 = x[1];
  out[0] = x1 * f;
  out[1] = x0 * f;
  for (int32_t i = 2; i < n; ++i) out[i] = -x[i] * f;
}

// Finds η = √(det s/det x) and w = (η·Jx + s)/√(2√(det x·det s) + xᵀs), so that W²x = s and det(w)
// = η. It needs n ≥ 2 and both points inside the cone. Example: x = (1, 1), s = (4, 1) gives η =
// 2, divisor √(4 + 5) = 3 and w = (6, 3)/3 = (2, 1).
void ipo_rotqcone_ntpoint(const mathenvt *me, int32_t n, const double *x, const double *s,
                          double *rho, double *w)
{
  double a = me->k.dot(n, x, 1, s, 1);
  double P = 2.0 * ipo_rotqcone_det(me, n, x), Q = 2.0 * ipo_rotqcone_det(me, n, s);
  double g = std::sqrt(Q / 2), l = std::sqrt(P / 2);
  double r = g / l;
  w[0] = r * x[1] + s[0];
  w[1] = r * x[0] + s[1];
  for (int32_t i = 2; i < n; ++i) w[i] = s[i] - r * x[i];
  me->k.scal(n, 1.0 / std::sqrt(2.0 * l * g + a), w, 1);
  *rho = r;
}

void ipo_rotqcone_setscaling(const mathenvt *me, int32_t n, const double *x, const double *s,
                             double *eta, double *w, double *lambda)
{
  if (n < 2) return;
  ipo_rotqcone_ntpoint(me, n, x, s, eta, w);
  double d = std::sqrt(*eta);
  double c = me->k.dot(n, w, 1, x, 1);
  // λ becomes W·x, written as d·x + κw + (κd − d·eᵀx)e because −Jx = x − (eᵀx)e. Continuing the
  // example x = (1, 1), w = (2, 1), η = 2: κ = 1 and λ = (2, 1).
  me->k.scalcopy(n, d, x, 1, lambda, 1);
  double kappa = (c + d * (x[0] + x[1])) / (2.0 * d + w[0] + w[1]);
  me->k.axpy(n, kappa, w, 1, lambda, 1);
  double t = kappa * d - d * (x[0] + x[1]);
  lambda[0] += t;
  lambda[1] += t;
}

int32_t ipo_rotqcone_takestep(sysenvt *env, const mathenvt *me, int32_t n, double alpha,
                              const double *dx, const double *ds, double *x, double *s,
                              double *eta, double *w, double *lambda)
{
  // The points are moved in place before the scaling is rebuilt from them. On a failure return x,
  // s and the scaling have already been overwritten and are not restored.
  me->k.axpy(n, alpha, dx, 1, x, 1);
  me->k.axpy(n, alpha, ds, 1, s, 1);
  ipo_rotqcone_setscaling(me, n, x, s, eta, w, lambda);
  // A NaN η fails like a non-positive one (see the quadratic twin).
  if (n >= 2 && !(*eta > 0)) {
    sysenv_printf(env, "%s(%lu): det(w) = %g, setting resp to IPO_RESP_NUMERICAL_FAILURE\n",
                  "src\\intpntlco\\ipo_rotqcone", 606UL, *eta);
    return IPO_RESP_NUMERICAL_FAILURE;
  }
  return 0;
}

double ipo_rotqcone_maxstep(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *s, const double *dx, const double *ds)
{
  if (n < 2) return alpha;
  // The step already cut for x is the starting bound for s, so the result respects both.
  alpha = boundarystep(me, n, alpha, x, dx);
  return boundarystep(me, n, alpha, s, ds);
}

// For n = 2 this is the harmonic mean of x₀s₀ and x₁s₁: x = (1, 1), s = (4, 1) gives 2·1·4/5 =
// 1.6. An empty cone returns INFINITY, which leaves a minimum over cones unchanged.
double ipo_rotqcone_mincompl(const mathenvt *me, int32_t n, const double *x, const double *s)
{
  if (n < 1) return INFINITY;
  return 2.0 * ipo_rotqcone_det(me, n, x) * ipo_rotqcone_det(me, n, s) / me->k.dot(n, x, 1, s, 1);
}

bool ipo_rotqcone_nbhdtest(const mathenvt *me, int32_t n, double alpha, const double *x,
                           const double *s, const double *dx, const double *ds, double theta)
{
  if (n < 2) return true;
  // Evaluates the ipo_rotqcone_mincompl measure at x + α·dx, s + α·ds by expanding both
  // determinants and xᵀs as quadratics in α, so no trial point is stored. A NaN measure makes the
  // final comparison false.
  double detx = ipo_rotqcone_det(me, n, x) + alpha * jdot(me, n, x, dx) +
                alpha * alpha * ipo_rotqcone_det(me, n, dx);
  double dets = ipo_rotqcone_det(me, n, s) + alpha * jdot(me, n, s, ds) +
                alpha * alpha * ipo_rotqcone_det(me, n, ds);
  double xs = me->k.dot(n, x, 1, s, 1) +
              alpha * (me->k.dot(n, x, 1, ds, 1) + me->k.dot(n, s, 1, dx, 1)) +
              alpha * alpha * me->k.dot(n, dx, 1, ds, 1);
  return 2.0 * detx * dets / xs >= theta;
}

// Computes out := α·W²v + β·out. Example: η = 2, w = (2, 1), v = (1, 1), α = 1, β = 0 has c = 3, e
// = 4 and gives (2 + 6 − 4, 2 + 3 − 4) = (4, 1).
void ipo_rotqcone_sqscalemul(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *v, double beta, double *out)
{
  if (n < 2) return;
  double c = me->k.dot(n, w, 1, v, 1);
  double e = alpha * eta * (v[0] + v[1]);
  me->k.axpby(n, alpha * eta, v, 1, beta, out, 1);
  me->k.axpy(n, alpha * c, w, 1, out, 1);
  out[0] -= e;
  out[1] -= e;
}

// Computes out := c·W⁻¹b + β·out, with W⁻¹b = b/l + (r0/(η·r1))·Jw plus a multiple of e. The Jw
// part is why w[0] and w[1] are crossed and the tail has a minus sign.
void ipo_rotqcone_winvaxpby(const mathenvt *me, int32_t n, double c, double eta,
                            const double *w, const double *b, double beta, double *out)
{
  if (n < 2) return;
  double l = std::sqrt(eta);
  double r0 = w[1] * b[0] + w[0] * b[1] - me->k.dot(n - 2, w + 2, 1, b + 2, 1) + l * (b[0] + b[1]);
  double r1 = w[0] + w[1] + 2.0 * l;
  double k = c * r0 / (eta * r1);
  double bsum = b[0] + b[1];
  me->k.axpby(n, c / l, b, 1, beta, out, 1);
  out[0] += k * w[1];
  out[1] += k * w[0];
  me->k.axpy(n - 2, -k, w + 2, 1, out + 2, 1);
  double t = c * (r0 * l / (eta * r1) - bsum / l);
  out[0] += t;
  out[1] += t;
}

// Forms (W·a)∘(W⁻¹b) without a work vector. Since out is filled with W⁻¹b first and a and w are
// read again later, out must not overlap either.
void ipo_rotqcone_scaledprod(const mathenvt *me, int32_t n, double eta, const double *w,
                             const double *a, const double *b, double *out)
{
  if (n < 2) return;
  ipo_rotqcone_winvaxpby(me, n, 1.0, eta, w, b, 0.0, out);
  const double *u = out;
  double d = std::sqrt(eta);
  double kappa = (me->k.dot(n, w, 1, a, 1) + d * (a[0] + a[1])) / (2.0 * d + w[0] + w[1]);
  double g = d * (kappa - (a[0] + a[1]));
  double h = u[0] + u[1];
  // Here l = (W·a)ᵀu and h = eᵀu. Both need u intact, so they are taken before out is rearranged
  // below.
  double l = g * h + d * me->k.dot(n, a, 1, u, 1) + kappa * me->k.dot(n, w, 1, u, 1);
  double o = -0.5 * (2.0 * g + d * (a[0] + a[1]) + kappa * (w[0] + w[1]));
  // Swapping the roots and negating the tail turns u into Ju, scaled by o = −½·eᵀ(W·a). The
  // remaining lines add ½h·(W·a) and ½l·e.
  me->k.swap(0, 1, out);
  out[0] *= o;
  out[1] *= o;
  me->k.scal(n - 2, -o, out + 2, 1);
  me->k.axpy(n, 0.5 * d * h, a, 1, out, 1);
  me->k.axpy(n, 0.5 * kappa * h, w, 1, out, 1);
  double t = 0.5 * (g * h + l);
  out[0] += t;
  out[1] += t;
}

// Computes out := α·W·y + β·out, where y solves λ∘y = v. It uses y = (2/eᵀλ)v − (q/(eᵀλ·det λ))λ +
// (q/det λ − eᵀv/eᵀλ)e with q = λᵀJv, so eᵀλ and det(λ) must be non-zero. For n = 2, y is v
// divided by λ entrywise.
void ipo_rotqcone_arrowsolve(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *lambda, const double *v,
                             double beta, double *out)
{
  if (n < 2) return;
  double d = std::sqrt(eta);
  double p = 2.0 * d + w[0] + w[1];
  double el = lambda[0] + lambda[1];
  double ev = v[0] + v[1];
  double D = 2.0 * alpha / el;
  double wv = me->k.dot(n, w, 1, v, 1);
  me->k.axpby(n, D * d, v, 1, beta, out, 1);
  me->k.axpy(n, D * (d * ev + wv) / p, w, 1, out, 1);
  double t1 = D * d * (d * ev + wv) / p - D * d * ev;
  out[0] += t1;
  out[1] += t1;
  double q = jdot(me, n, lambda, v);
  double detl = ipo_rotqcone_det(me, n, lambda);
  double I = -alpha * q / (el * detl);
  double wl = me->k.dot(n, w, 1, lambda, 1);
  // Second term, a multiple of W·λ, expanded in the same way as W·v above.
  me->k.axpy(n, I * d, lambda, 1, out, 1);
  me->k.axpy(n, I * (d * el + wl) / p, w, 1, out, 1);
  double t2 = I * d * (d * el + wl) / p - I * d * el;
  out[0] += t2;
  out[1] += t2;
  // The e term needs no expansion because W·e = w.
  me->k.axpy(n, alpha * (q / detl - ev / el), w, 1, out, 1);
}

// Computes out := α·W²(Aᵀy) + β·out, taking Aᵀy as zero outside the listed columns. All n entries
// may change, because the w and e terms spread the listed products over the cone.
void ipo_rotqcone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, double eta,
                               const double *w, const int32_t *list, int32_t listlen,
                               const ipo_cols &cols, const double *y, double beta, double *out)
{
  ipo_scaleby(me, n, beta, out);
  if (n < 1 || listlen == 0) return;
  double sum = 0.0, T = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    out[j] += alpha * eta * l;
    sum += w[j] * l;
    if (j < 2) T += l;
  }
  me->k.axpy(n, alpha * sum, w, 1, out, 1);
  // T goes to both roots even if only one is listed, since −η·eeᵀ couples them.
  out[0] -= alpha * eta * T;
  out[1] -= alpha * eta * T;
}

// Applies the block of W² with listed rows and unlisted columns to v, then multiplies by the
// listed columns. The ηI part drops out because the two sets are disjoint.
void ipo_rotqcone_crossmul(const mathenvt *me, int32_t m, int32_t n, double alpha, double eta,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *w, const double *v, double beta, double *out)
{
  ipo_scaleby(me, m, beta, out);
  if (n < 1 || listlen == 0) return;
  double f = 0.0;
  ipo_forunlisted(n, list, listlen, [&](int32_t k) {
    f += w[k] * v[k];
  });
  bool r0, r1;
  listedroots(list, listlen, &r0, &r1);
  // Only unlisted roots count here. Example: list [1, 4] gives h = v₀, so column 1 gets α(w₁f −
  // ηv₀) and column 4 gets α·w₄f.
  double h = (r0 ? 0.0 : v[0]) + (r1 ? 0.0 : v[1]);
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double coef = j < 2 ? alpha * (w[j] * f - eta * h) : alpha * w[j] * f;
    ipo_colaxpy(me, cols, j, coef, out);
  }
}

// Adds α·A·W²·Aᵀy over the listed columns to β·out. As y is still read while out is being updated,
// the two must not overlap.
void ipo_rotqcone_normalmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                            const int32_t *list, int32_t listlen, const ipo_cols &cols,
                            double eta, const double *w, const double *y, double beta,
                            double *out)
{
  ipo_scaleby(me, m, beta, out);
  if (n < 1 || listlen == 0) return;
  double sigma = 0.0, T = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    ipo_colaxpy(me, cols, j, alpha * eta * l, out);
    sigma += w[j] * l;
    if (j < 2) T += l;
  }
  // A second pass is needed because σ is complete only after the first. The root correction that
  // follows looks at two entries at most, relying on the ascending list.
  for (int32_t p = 0; p < listlen; ++p) ipo_colaxpy(me, cols, list[p], alpha * sigma * w[list[p]], out);
  for (int32_t p = 0; p < listlen && p < 2; ++p)
    if (list[p] < 2) ipo_colaxpy(me, cols, list[p], -alpha * eta * T, out);
}

double ipo_rotqcone_normaldot(const mathenvt *me, int32_t m, int32_t n, const int32_t *list,
                              int32_t listlen, const ipo_cols &cols, double eta,
                              const double *w, const double *y)
{
  (void)m;
  if (n <= 0 || listlen == 0) return 0.0;
  double sq = 0.0, sigma = 0.0, T = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    sq += l * l;
    sigma += w[j] * l;
    if (j < 2) T += l;
  }
  // Equals yᵀ times the ipo_rotqcone_normalmul result for α = 1, β = 0, with no vector written.
  // Example: η = 2, w = (2, 1) and column products (1, 1) give 9 + 2·2 − 2·4 = 5.
  return sigma * sigma + eta * sq - eta * T * T;
}

// Listed places receive only the diagonal part +αη·l. Unlisted places receive −α times the W²
// coupling to the listed products, −α(σw_k − ηT) at a root and −ασw_k elsewhere.
void ipo_rotqcone_splitmul(const mathenvt *me, int32_t n, double alpha, const int32_t *list,
                           int32_t listlen, const ipo_cols &cols, double eta, const double *w,
                           const double *y, double beta, double *out)
{
  ipo_scaleby(me, n, beta, out);
  if (n < 1 || listlen == 0) return;
  double sigma = 0.0, T = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    out[j] += alpha * eta * l;
    sigma += w[j] * l;
    if (j < 2) T += l;
  }
  // This pass must follow the loop above, as it uses the finished sums σ and T.
  ipo_forunlisted(n, list, listlen, [&](int32_t k) {
    out[k] -= alpha * sigma * w[k];
    if (k < 2) out[k] += alpha * eta * T;
  });
}

// Replaces v by b·W·v in place. The sums vs and m are taken from the old v, so they must come
// before the scaling.
void ipo_rotqcone_mulw(const mathenvt *me, int32_t n, double b, double eta, const double *w,
                       double *v)
{
  if (n < 2) return;
  double d = std::sqrt(eta);
  double vs = v[0] + v[1];
  double m = b * (me->k.dot(n, w, 1, v, 1) + d * vs);
  double p = 2.0 * d + w[0] + w[1];
  if (b * d == 0.0) me->k.zero(n, v, 1);
  else me->k.scal(n, b * d, v, 1);
  me->k.axpy(n, m / p, w, 1, v, 1);
  double t = m * d / p - b * d * vs;
  v[0] += t;
  v[1] += t;
}

// Replaces v by W⁻¹v in place, undoing ipo_rotqcone_mulw with b = 1. Example: η = 2, w = (2, 1)
// takes (2, 1) back to (1, 1). As there, vs and g are read before v changes.
void ipo_rotqcone_mulwinv(const mathenvt *me, int32_t n, double eta, const double *w, double *v)
{
  if (n < 2) return;
  double d = std::sqrt(eta);
  double vs = v[0] + v[1];
  double g = w[0] * v[1] + w[1] * v[0] - me->k.dot(n - 2, w + 2, 1, v + 2, 1) + d * vs;
  double p = eta * (2.0 * d + w[0] + w[1]);
  if (1.0 / d == 0.0) me->k.zero(n, v, 1);
  else me->k.scal(n, 1.0 / d, v, 1);
  v[0] += (g / p) * w[1];
  v[1] += (g / p) * w[0];
  me->k.axpy(n - 2, -(g / p), w + 2, 1, v + 2, 1);
  double t = g * d / p - vs / d;
  v[0] += t;
  v[1] += t;
}
