// Kernels of the quadratic cone x₀ ≥ ‖x̄‖ for the cone-group dispatchers
// of the `ipo` optimizer, with the Nesterov-Todd scaling: one point w per
// cone with det(w) = η such that W·x = W⁻¹·s = λ.
//
// Algebra: e = (√2, 0, …, 0), J = diag(1, −1, …, −1),
// det(x) = ½(x₀ + ‖x̄‖)(x₀ − ‖x̄‖), x∘y = (xᵀy, x₀ȳ + y₀x̄)/√2,
// x⁻¹ = Jx/det(x); with d = √η
//   W·v  = −d·Jv + κ·(w + d·e),  κ = (wᵀv + √2·d·v₀)/(√2·w₀ + 2d),
//   W⁻¹v = −Jv/d + κ′·(Jw + d·e), κ′ = (w₀v₀ − w̄ᵀv̄ + √2·d·v₀)/(η(√2·w₀ + 2d)),
//   W² = wwᵀ − η·J.
// The kernels trust their input: negative square roots give NaN and zero
// determinants infinities; only the step reports a failure (status 7).
#include <cmath>

#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

// The head of e; with it x∘e = x under the product's factor 1/√2.
constexpr double kSqrt2 = 1.4142135623730951;

// Looks at the first element only, so a list that contains position 0 must have it in front.
bool listed0(const int32_t *list, int32_t len) { return len > 0 && list[0] == 0; }

// (p₀ + ‖p̄‖)(p₀ − ‖p̄‖), or p₀² for n = 1.
double twodet(const mathenvt *me, int32_t n, const double *p)
{
  // Twice the determinant. The factored form keeps accuracy near the boundary, where p₀² − ‖p̄‖²
  // would cancel: p = (5, 3, 0) gives 8·2 = 16.
  if (n == 1) return p[0] * p[0];
  double nb = me->k.nrm2(n - 1, p + 1, 1);
  return (p[0] + nb) * (p[0] - nb);
}

// Lowers α to the first t at which p + t·q reaches the boundary of the cone, for p inside it; a
// direction that never gets there leaves α as it is.
double boundarystep(const mathenvt *me, int32_t n, double alpha, const double *p,
                    const double *q)
{
  // The determinant is also positive in the opposite cone, so the sign of the head needs a test of
  // its own.
  if (p[0] + alpha * q[0] < 0) {
    double r = -p[0] / q[0];
    if (r < alpha || std::isnan(alpha)) alpha = r;
  }
  double A = 0.5 * twodet(me, n, p);
  double B = 0.5 * twodet(me, n, q);
  // det(p + t·q) = A + c·t + B·t². The two root formulas add numbers of like sign in c ± √g, which
  // avoids cancellation. For p = (2, 0), q = (0, 1): A = 2, B = −0.5, c = 0, g = 4 and t = −4/(0 −
  // 2) = 2, where (2, 2) lies on the boundary.
  double c = 2.0 * p[0] * q[0] - me->k.dot(n, p, 1, q, 1);
  double g = c * c - 4.0 * B * A;
  double t = c > 0 ? -(c + std::sqrt(g)) / (2.0 * B) : -2.0 * A / (c - std::sqrt(g));
  // A negative root lies behind the start, and a negative g makes t NaN, meaning no crossing; both
  // fail this test. A NaN α is replaced by any root that passes.
  if (t >= 0) {
    if (std::isnan(alpha) || t < alpha) alpha = t;
  }
  return alpha;
}

}  // namespace

double ipo_quadcone_det(const mathenvt *me, int32_t n, const double *x)
{
  if (n < 1) return 0.0;
  return 0.5 * twodet(me, n, x);
}

void ipo_quadcone_setident(int32_t n, double *x)
{
  if (n < 1) return;
  x[0] = kSqrt2;
  for (int32_t i = 1; i < n; ++i) x[i] = 0.0;
}

double ipo_quadcone_identdot(int32_t n, const double *x) { return n <= 0 ? 0.0 : kSqrt2 * x[0]; }

void ipo_quadcone_addident(int32_t n, double alpha, double *x)
{
  if (n >= 1 && alpha != 0.0) x[0] += kSqrt2 * alpha;
}

void ipo_quadcone_invert(const mathenvt *me, int32_t n, double *x)
{
  if (n < 1) return;
  double det = ipo_quadcone_det(me, n, x);
  x[0] = x[0] / det;
  for (int32_t i = 1; i < n; ++i) x[i] = -x[i] / det;
}

void ipo_quadcone_inverse(const mathenvt *me, int32_t n, const double *x, double *out)
{
  if (n < 1) return;
  me->k.copy(n, x, 1, out, 1);
  ipo_quadcone_invert(me, n, out);
}

// With g = √det(s) and l = √det(x), r = g/l is η and w = (r·Jx + s)/m. Dividing by m makes det(w)
// equal r, which the formulas for W and W⁻¹ assume. For x = s this gives r = 1 and w = e, so W is
// the identity.
void ipo_quadcone_ntpoint(const mathenvt *me, int32_t n, const double *x, const double *s,
                          double *rho, double *w)
{
  double a = me->k.dot(n, x, 1, s, 1);
  double P = twodet(me, n, x), Q = twodet(me, n, s);
  double g = std::sqrt(Q / 2), l = std::sqrt(P / 2);
  double r = g / l;
  double m = std::sqrt(2.0 * l * g + a);
  w[0] = (r * x[0] + s[0]) / m;
  for (int32_t i = 1; i < n; ++i) w[i] = (s[i] - r * x[i]) / m;
  *rho = r;
}

// Sets η and w from x and s, then λ = W·x: first −d·Jx, then κ·w over the whole vector and κ·d·e,
// which reaches the head only. λ is not formed from s as well, since W⁻¹·s is the same vector.
void ipo_quadcone_setscaling(const mathenvt *me, int32_t n, const double *x, const double *s,
                             double *eta, double *w, double *lambda)
{
  if (n < 1) return;
  ipo_quadcone_ntpoint(me, n, x, s, eta, w);
  double d = std::sqrt(*eta);
  double c = me->k.dot(n, w, 1, x, 1);
  lambda[0] = d == 0.0 ? 0.0 : -d * x[0];
  for (int32_t i = 1; i < n; ++i) lambda[i] = d * x[i];
  double kappa = (kSqrt2 * d * x[0] + c) / (kSqrt2 * w[0] + 2.0 * d);
  me->k.axpy(n, kappa, w, 1, lambda, 1);
  lambda[0] += kappa * kSqrt2 * d;
}

// Moves x and s in place and rebuilds the scaling from them. On failure x, s, η, w and λ already
// hold the values of the rejected point, so a caller that wants the old point must have kept it.
int32_t ipo_quadcone_takestep(sysenvt *env, const mathenvt *me, int32_t n, double alpha,
                              const double *dx, const double *ds, double *x, double *s,
                              double *eta, double *w, double *lambda)
{
  me->k.axpy(n, alpha, dx, 1, x, 1);
  me->k.axpy(n, alpha, ds, 1, s, 1);
  ipo_quadcone_setscaling(me, n, x, s, eta, w, lambda);
  // A NaN η (the new point left the cone) fails like a non-positive one, so
  // that the caller shrinks the step instead of going on from a NaN point.
  if (!(*eta > 0)) {
    sysenv_printf(env, "%s(%lu): det(w) = %g, setting resp to IPO_RESP_NUMERICAL_FAILURE\n",
                  "src\\intpntlco\\ipo_quadcone", 1574UL, *eta);
    return IPO_RESP_NUMERICAL_FAILURE;
  }
  return 0;
}

double ipo_quadcone_maxstep(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *s, const double *dx, const double *ds)
{
  if (n <= 0) return alpha;
  // The step allowed by x is the starting bound for s, so the result is the smaller of the two:
  // limits 0.8 and 0.5 give 0.5.
  alpha = boundarystep(me, n, alpha, x, dx);
  return boundarystep(me, n, alpha, s, ds);
}

// In terms of the two eigenvalues of λ this is the harmonic mean of their squares, so it lies
// between the smaller square and twice that. For x = s = e it is 2·1·1/2 = 1. An empty cone
// returns infinity, which cannot lower a minimum over cones.
double ipo_quadcone_mincompl(const mathenvt *me, int32_t n, const double *x, const double *s)
{
  if (n <= 0) return INFINITY;
  double dx = 0.5 * twodet(me, n, x), dsv = 0.5 * twodet(me, n, s);
  return 2.0 * dx * dsv / me->k.dot(n, x, 1, s, 1);
}

// Applies the measure of ipo_quadcone_mincompl to the point after a step α. Both determinants and
// xᵀs are quadratics in α, so they are evaluated from inner products and the trial point needs no
// storage. A NaN measure answers false.
bool ipo_quadcone_nbhdtest(const mathenvt *me, int32_t n, double alpha, const double *x,
                           const double *s, const double *dx, const double *ds, double theta)
{
  if (n <= 0) return true;
  double detx = ipo_quadcone_det(me, n, x) +
                alpha * (2.0 * x[0] * dx[0] - me->k.dot(n, x, 1, dx, 1)) +
                alpha * alpha * ipo_quadcone_det(me, n, dx);
  double dets = ipo_quadcone_det(me, n, s) +
                alpha * (2.0 * s[0] * ds[0] - me->k.dot(n, s, 1, ds, 1)) +
                alpha * alpha * ipo_quadcone_det(me, n, ds);
  double xs = me->k.dot(n, x, 1, s, 1) +
              alpha * (me->k.dot(n, x, 1, ds, 1) + me->k.dot(n, s, 1, dx, 1)) +
              alpha * alpha * me->k.dot(n, dx, 1, ds, 1);
  double q = 2.0 * detx * dets / xs;
  return q >= theta;
}

// Applies wwᵀ first and −η·J after it: α·η·v is added everywhere and twice its head taken off,
// which turns the sign of the head only. out is written before v is read again, so the two must
// not overlap. With w = e and η = 1 the result is α·v + β·out.
void ipo_quadcone_sqscalemul(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *v, double beta, double *out)
{
  if (n <= 0) return;
  double c = me->k.dot(n, w, 1, v, 1);
  me->k.axpby(n, alpha * c, w, 1, beta, out, 1);
  me->k.axpy(n, alpha * eta, v, 1, out, 1);
  double t = 2.0 * alpha * eta * v[0];
  if (t != 0.0) out[0] -= t;
}

// Forms (W·a)∘(W⁻¹·b) with out as the only workspace. out holds W⁻¹·b halfway through while a is
// still needed, so out must not overlap a, b or w.
void ipo_quadcone_scaledprod(const mathenvt *me, int32_t n, double eta, const double *w,
                             const double *a, const double *b, double *out)
{
  if (n <= 0) return;
  double d = std::sqrt(eta);
  // u := W⁻¹·b into out.
  double t1 = w[0] * b[0] - me->k.dot(n - 1, w + 1, 1, b + 1, 1) + kSqrt2 * d * b[0];
  double v1 = t1 / (eta * (2.0 * d + kSqrt2 * w[0]));
  me->k.scalcopy(n, 1.0 / d, b, 1, out, 1);
  // scalcopy gave the head the sign of the tail; −Jb/d needs it negative, hence the subtraction of
  // 2·b₀/d.
  out[0] = out[0] - 2.0 * b[0] / d + v1 * (kSqrt2 * d + w[0]);
  me->k.axpy(n - 1, -v1, w + 1, 1, out + 1, 1);
  // (W·a)∘u.
  double f = out[0];
  double t2 = me->k.dot(n, w, 1, out, 1);
  double h = me->k.dot(n, w, 1, a, 1);
  double k = me->k.dot(n - 1, a + 1, 1, out + 1, 1);
  // W·a is never stored: it is −d·Ja + κ·(w + d·e), with o = κ/√2 and t = d/√2 taking in the 1/√2
  // of the product. The inner products with out must come before the loop, which overwrites the
  // tail.
  double o = (h + kSqrt2 * d * a[0]) / ((2.0 * d + kSqrt2 * w[0]) * kSqrt2);
  double t = d / kSqrt2;
  double a0 = a[0];
  double root = o * (t2 + kSqrt2 * d * f) + t * (k - f * a0);
  for (int32_t i = 1; i < n; ++i)
    out[i] = o * ((w[0] + kSqrt2 * d) * out[i] + w[i] * f) + t * (f * a[i] - a0 * out[i]);
  out[0] = root;
}

// Solves λ∘y = v and forms α·W·y + β·out without storing y. Here h = λ₀² − ‖λ̄‖², y₀ = √2·r/h and
// ȳ = (√2·v̄ − y₀·λ̄)/λ₀, while t is α·κ for W·y. λ must lie inside the cone, since both h and λ₀
// are divisors. With w = λ = e and η = 1 the added term is α·v.
void ipo_quadcone_arrowsolve(const mathenvt *me, int32_t n, double alpha, double eta,
                             const double *w, const double *lambda, const double *v,
                             double beta, double *out)
{
  if (n <= 0) return;
  double l0 = lambda[0];
  double h = n == 1 ? l0 * l0 : l0 * l0 - me->k.sumsq(n - 1, lambda + 1, 1);
  double u = me->k.dot(n - 1, lambda + 1, 1, v + 1, 1);
  double d = std::sqrt(eta);
  double o = me->k.dot(n - 1, w + 1, 1, lambda + 1, 1);
  double tp = me->k.dot(n - 1, w + 1, 1, v + 1, 1);
  double r = l0 * v[0] - u;
  double t = alpha * kSqrt2 * (tp * h / l0 + r * (w[0] + kSqrt2 * d - o / l0)) /
             (h * (kSqrt2 * w[0] + 2.0 * d));
  double ap = kSqrt2 * alpha * d / h;
  double o0 = (kSqrt2 * d + w[0]) * t - ap * r;
  // This branch does not read out, so its old contents may be unset.
  if (beta == 0.0) {
    out[0] = o0;
    for (int32_t i = 1; i < n; ++i)
      out[i] = w[i] * t + ap * (h / l0) * v[i] - ap * (r / l0) * lambda[i];
  } else {
    out[0] = beta * out[0] + o0;
    for (int32_t i = 1; i < n; ++i)
      out[i] = beta * out[i] + w[i] * t + ap * (h / l0) * v[i] - ap * (r / l0) * lambda[i];
  }
}

// Applies W² to a vector that is A₃ᵀy at the listed positions and zero elsewhere. The η term stays
// on the list, but wwᵀ is dense, so the axpy reaches all n entries.
void ipo_quadcone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, double eta,
                               const double *w, const int32_t *list, int32_t listlen,
                               const ipo_cols &cols, const double *y, double beta, double *out)
{
  ipo_scaleby(me, n, beta, out);
  if (n < 1 || listlen == 0) return;
  double sum = 0.0, l0 = 0.0;
  for (int32_t k = 0; k < listlen; ++k) {
    int32_t j = list[k];
    double l = ipo_coldot(me, cols, j, y);
    out[j] += alpha * eta * l;
    sum += w[j] * l;
    // Kept apart because out[0] also holds the scaled old value and the wwᵀ term by the time the
    // sign of J is corrected.
    if (j == 0) l0 = l;
  }
  me->k.axpy(n, alpha * sum, w, 1, out, 1);
  if (listed0(list, listlen)) out[0] -= 2.0 * alpha * eta * l0;
}

// Couples the unlisted entries of v to the listed columns through W². J is diagonal and joins no
// two different positions, so only wwᵀ contributes and η is not needed.
void ipo_quadcone_crossmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *w, const double *v, double beta, double *out)
{
  ipo_scaleby(me, m, beta, out);
  if (n < 1 || listlen == 0) return;
  double e = 0.0;
  ipo_forunlisted(n, list, listlen, [&](int32_t k) {
    e += w[k] * v[k];
  });
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    ipo_colaxpy(me, cols, j, alpha * w[j] * e, out);
  }
}

// Adds α·A·W²·Aᵀ·y over the listed columns. The wwᵀ term needs σ from the complete list, hence the
// second pass. The first pass already writes out while later columns still read y, so y and out
// must not overlap.
void ipo_quadcone_normalmul(const mathenvt *me, int32_t m, int32_t n, double alpha,
                            const int32_t *list, int32_t listlen, const ipo_cols &cols,
                            double eta, const double *w, const double *y, double beta,
                            double *out)
{
  ipo_scaleby(me, m, beta, out);
  if (n < 1 || listlen == 0) return;
  double sigma = 0.0, l0 = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    ipo_colaxpy(me, cols, j, alpha * eta * l, out);
    sigma += w[j] * l;
    if (j == 0) l0 = l;
  }
  for (int32_t p = 0; p < listlen; ++p) ipo_colaxpy(me, cols, list[p], alpha * sigma * w[list[p]], out);
  if (listed0(list, listlen)) ipo_colaxpy(me, cols, 0, -2.0 * alpha * eta * l0, out);
}

double ipo_quadcone_normaldot(const mathenvt *me, int32_t m, int32_t n, const int32_t *list,
                              int32_t listlen, const ipo_cols &cols, double eta,
                              const double *w, const double *y)
{
  (void)m;
  if (n <= 0 || listlen == 0) return 0.0;
  double sq = 0.0, sigma = 0.0, l0 = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    sq += l * l;
    sigma += w[j] * l;
    if (j == 0) l0 = l;
  }
  // The quadratic form of W² in l = Aᵀy. With w = e, η = 1, list {0} and l₀ = 3 it is 9 + 18 − 18
  // = 9.
  double r = eta * sq + sigma * sigma;
  if (listed0(list, listlen)) r -= 2.0 * eta * l0 * l0;
  return r;
}

// Listed positions receive α·η·l, the same term as in ipo_mul_a3listdiag, and unlisted ones
// −α·σ·w. The second part is the transpose of the coupling in ipo_quadcone_crossmul with its sign
// reversed.
void ipo_quadcone_splitmul(const mathenvt *me, int32_t n, double alpha, const int32_t *list,
                           int32_t listlen, const ipo_cols &cols, double eta, const double *w,
                           const double *y, double beta, double *out)
{
  ipo_scaleby(me, n, beta, out);
  if (n < 1 || listlen == 0) return;
  double sigma = 0.0;
  for (int32_t p = 0; p < listlen; ++p) {
    int32_t j = list[p];
    double l = ipo_coldot(me, cols, j, y);
    out[j] += alpha * eta * l;
    sigma += w[j] * l;
  }
  ipo_forunlisted(n, list, listlen, [&](int32_t k) {
    out[k] -= alpha * sigma * w[k];
  });
}

// Replaces v by b·W·v. The inner product and the old head are saved first because κ depends on the
// unscaled v.
void ipo_quadcone_mulw(const mathenvt *me, int32_t n, double b, double eta, const double *w,
                       double *v)
{
  if (n < 1) return;
  double d = std::sqrt(eta);
  double c = me->k.dot(n, w, 1, v, 1);
  double f = v[0];
  double bd = b * d;
  // A zero factor clears v instead of multiplying it, so infinite entries do not turn into NaN at
  // this step. The κ term below still applies when η = 0 but b is not.
  if (bd == 0.0) me->k.zero(n, v, 1);
  v[0] = -bd * f;
  if (bd == 0.0) v[0] = 0.0;
  else me->k.scal(n - 1, bd, v + 1, 1);
  double k = b * (kSqrt2 * d * f + c) / (kSqrt2 * w[0] + 2.0 * d);
  me->k.axpy(n, k, w, 1, v, 1);
  v[0] += k * kSqrt2 * d;
}

// Undoes ipo_quadcone_mulw with b = 1. κ′ is computed before v is overwritten, and its vector Jw +
// d·e gives the head w₀ + √2·d and the tail −w̄.
void ipo_quadcone_mulwinv(const mathenvt *me, int32_t n, double eta, const double *w, double *v)
{
  if (n < 1) return;
  double d = std::sqrt(eta);
  double f = -1.0 / d;
  double b0 = v[0];
  double kk = (kSqrt2 * d * b0 + w[0] * b0 - me->k.dot(n - 1, w + 1, 1, v + 1, 1)) /
              (eta * (kSqrt2 * w[0] + 2.0 * d));
  // f is zero only when d is infinite.
  if (f == 0.0) me->k.zero(n, v, 1);
  else {
    v[0] = f * v[0];
    me->k.scal(n - 1, -f, v + 1, 1);
  }
  v[0] += (kSqrt2 * d + w[0]) * kk;
  me->k.axpy(n - 1, -kk, w + 1, 1, v + 1, 1);
}

double ipo_cone_det(const mathenvt *me, uint32_t type, int32_t n, const double *x)
{
  // Any type other than IPO_CONE_QUAD goes to the rotated kernel, so callers must pass one of
  // these two types only.
  return type == IPO_CONE_QUAD ? ipo_quadcone_det(me, n, x) : ipo_rotqcone_det(me, n, x);
}
