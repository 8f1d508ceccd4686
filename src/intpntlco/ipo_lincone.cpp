// Kernels of the linear cone (the nonnegative orthant) for the cone-group
// dispatchers of the `ipo` optimizer. A linear group is one contiguous
// block; its algebra is elementwise: identity (1, …, 1), product x∘y,
// inverse 1/x, scaling W = diag(w) with w = √s/√x, scaled point
// λ = √x·√s and W² = diag(s/x). The kernels keep no state and allocate
// nothing; a block of length n ≤ 0 leaves every output unchanged.
#include <cmath>

#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

void ipo_lincone_addident(int32_t n, double alpha, double *v)
{
  if (alpha == 0.0 || n <= 0) return;
  for (int32_t i = 0; i < n; ++i) v[i] += alpha;
}

double ipo_lincone_identdot(const mathenvt *me, int32_t n, const double *v)
{
  return me->k.sum(n, v, 1);
}

namespace {

// out := (scaled v) + β·out in the five cases of the diagonal products.
template <typename Term>
void diagaxpby(const mathenvt *me, int32_t n, double alpha, double beta, double *out, Term term)
{
  if (alpha == 0.0 && beta == 1.0) return;
  if (alpha == 0.0 && beta == 0.0) {
    me->k.zero(n, out, 1);
    return;
  }
  if (alpha == 0.0) {
    me->k.scal(n, beta, out, 1);
    return;
  }
  if (n < 1) return;
  if (beta == 0.0) {
    for (int32_t i = 0; i < n; ++i) out[i] = term(i);
    return;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = term(i) + beta * out[i];
}

}  // namespace

void ipo_lincone_sqscalemul(const mathenvt *me, int32_t n, double alpha, const double *w,
                            const double *v, double beta, double *out)
{
  diagaxpby(me, n, alpha, beta, out, [&](int32_t i) { return ((alpha * w[i]) * v[i]) * w[i]; });
}

void ipo_lincone_arrowsolve(const mathenvt *me, int32_t n, double alpha, const double *x,
                            const double *v, double beta, double *out)
{
  diagaxpby(me, n, alpha, beta, out, [&](int32_t i) { return (alpha * v[i]) / x[i]; });
}

void ipo_lincone_setscaling(int32_t n, const double *x, const double *s, double *w,
                            double *lambda)
{
  for (int32_t i = 0; i < n; ++i) {
    double a = std::sqrt(x[i]), b = std::sqrt(s[i]);
    w[i] = b / a;
    lambda[i] = a * b;
  }
}

void ipo_lincone_inverse(int32_t n, const double *x, double *out)
{
  for (int32_t i = 0; i < n; ++i) out[i] = 1.0 / x[i];
}

void ipo_lincone_scaledprod(int32_t n, const double *p, const double *q, double *out)
{
  for (int32_t i = 0; i < n; ++i) out[i] = p[i] * q[i];
}

namespace {

// The step over entries [first, last), x and s of each entry in turn: an
// entry that α·d + v < 0 finds on the boundary lowers α to −v/d.
double maxstepentries(int32_t first, int32_t last, double alpha, const double *x, const double *s,
                      const double *dx, const double *ds)
{
  const double *vs[2] = {x, s};
  const double *ds2[2] = {dx, ds};
  for (int32_t i = first; i < last; ++i) {
    for (int32_t k = 0; k < 2; ++k) {
      double v = vs[k][i], d = ds2[k][i];
      if (alpha * d + v < 0) {
        double r = -v / d;
        if (std::isnan(alpha) || r < alpha) alpha = r;
      }
    }
  }
  return alpha;
}

}  // namespace

double ipo_lincone_maxstep(int32_t n, double alpha, const double *x, const double *s,
                           const double *dx, const double *ds)
{
  // A block of entries none of which meets the boundary at the step it
  // starts from leaves that step as it is, and so every test inside the
  // block is made at it: one test of the whole block without branches
  // passes it over, and only a block with a hit runs entry by entry.
  constexpr int32_t kBlock = 16;
  int32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    bool hit = false;
    for (int32_t j = i; j < i + kBlock; ++j)
      hit |= (alpha * dx[j] + x[j] < 0) | (alpha * ds[j] + s[j] < 0);
    if (hit) alpha = maxstepentries(i, i + kBlock, alpha, x, s, dx, ds);
  }
  return maxstepentries(i, n, alpha, x, s, dx, ds);
}

double ipo_lincone_mincompl(int32_t n, const double *x, const double *s)
{
  double m = INFINITY;
  for (int32_t i = 0; i < n; ++i) {
    double p = x[i] * s[i];
    if (std::isnan(m) || p < m) m = p;
  }
  return m;
}

bool ipo_lincone_nbhdtest(int32_t n, double alpha, const double *x, const double *s,
                          const double *dx, const double *ds, double theta)
{
  for (int32_t i = 0; i < n; ++i) {
    double t = (x[i] + alpha * dx[i]) * (s[i] + alpha * ds[i]);
    if (!(theta <= t)) return false;
  }
  return true;
}

int32_t ipo_lincone_takestep(const mathenvt *me, int32_t n, double alpha, const double *dx,
                             const double *ds, double *x, double *s, double *w, double *lambda)
{
  me->k.axpy(n, alpha, dx, 1, x, 1);
  me->k.axpy(n, alpha, ds, 1, s, 1);
  ipo_lincone_setscaling(n, x, s, w, lambda);
  return 0;
}

void ipo_lincone_sqscaleatmul(const mathenvt *me, int32_t n, double alpha, const double *w,
                              const int32_t *list, int32_t listlen, const ipo_cols &cols,
                              const double *y3, double beta, double *out)
{
  if (n <= 0) return;
  ipo_scaleby(me, n, beta, out);
  for (int32_t k = 0; k < listlen; ++k) {
    int32_t m = list[k];
    out[m] += ((alpha * w[m]) * w[m]) * ipo_coldot(me, cols, m, y3);
  }
}

void ipo_lincone_normalmul(const mathenvt *me, int32_t n, double alpha, const double *w,
                           const int32_t *list, int32_t listlen, const ipo_cols &cols,
                           const double *y3, double *out)
{
  if (n <= 0) return;
  for (int32_t k = 0; k < listlen; ++k) {
    int32_t m = list[k];
    double delta = ipo_coldot(me, cols, m, y3);
    ipo_colaxpy(me, cols, m, ((alpha * w[m]) * w[m]) * delta, out);
  }
}

double ipo_lincone_normaldot(const mathenvt *me, int32_t n, const double *w,
                             const int32_t *list, int32_t listlen, const ipo_cols &cols,
                             const double *y3)
{
  if (n < 1) return 0.0;
  double sum = 0.0;
  for (int32_t k = 0; k < listlen; ++k) {
    int32_t m = list[k];
    double delta = ipo_coldot(me, cols, m, y3);
    sum += ((w[m] * w[m]) * delta) * delta;
  }
  return sum;
}

void ipo_lincone_sdivx(int32_t n, const double *x, const double *s, double *out)
{
  for (int32_t i = 0; i < n; ++i) out[i] = s[i] / x[i];
}

double ipo_freecone_zero() { return 0.0; }

void ipo_freecone_scaleout(const mathenvt *me, int32_t n, double beta, double *out)
{
  me->k.scal(n, beta, out, 1);
}

void ipo_freecone_zeroout(const mathenvt *me, int32_t n, double *out) { me->k.zero(n, out, 1); }

double ipo_freecone_keepstep(double alpha) { return alpha; }

double ipo_freecone_inf() { return INFINITY; }

int32_t ipo_freecone_takestep(const mathenvt *me, int32_t n, double alpha, const double *dx,
                              double *x)
{
  me->k.axpy(n, alpha, dx, 1, x, 1);
  return 0;
}

void ipo_freecone_scaleout2(const mathenvt *me, int32_t n, double beta, double *out)
{
  ipo_scaleby(me, n, beta, out);
}
