// Factors of the quadratic cone blocks of the `ipo` normal-equation
// scaling. Per cone, by the group's mode:
//   0: H = W², F = W, H⁻¹ = D⁻¹ + σ₁v₁v₁ᵀ + σ₂v₂v₂ᵀ with D⁻¹ = 1/η,
//      v₁ = Jw/η, v₂ = √2·e₀, (σ₁, σ₂) = (1, −1/η);
//   1: H = D + w_P·w_Pᵀ, F = D^½(I + m·uuᵀ), H⁻¹ = D⁻¹ + σ₁v₁v₁ᵀ;
//   2: H = D + w_P·w_Pᵀ − 2η·e₀e₀ᵀ with two rank-one terms.
// D = r + η (r the cone's slice of the shift), P the store-1 pattern.
// Vectors and shifts are main-block vectors indexed by main position.
#include <cmath>

#include "cpub/spm32.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

using column = ipo_lrcol;

column col1(const ipoauxt *w, const iposcalviewt *v, int32_t c) { return ipo_scalview_col(w, v, 1, c); }

// Mode 1: D⁻¹ := 1/D is set by the caller; v₁ = D⁻¹w on P, returns
// σ₁ = −1/(1 + Σ_P w_k²·D⁻¹_k) (−1 for an empty pattern).
double ipo_quadcone_factorinv1(const iposcalsett *s, column c, int32_t co, const double *wv)
{
  double sum = 0.0;
  for (int32_t k = 0; k < c.n; ++k) {
    int32_t p = c.pos[k];
    double wk = wv[p - co];
    c.val[k] = wk * s->dinv[p];
    sum += wk * wk * s->dinv[p];
  }
  return -1.0 / (1.0 + sum);
}

// Mode 0: v₁ = Jw/η on the cone, v₂ = √2 at the root, (σ₁, σ₂) = (1, −1/η).
void ipo_quadcone_factorinv0(column c1, column c2, int32_t co, const double *wv, double eta,
                             double *pair)
{
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t l = c1.pos[k] - co;
    c1.val[k] = l == 0 ? wv[0] / eta : -wv[l] / eta;
  }
  for (int32_t k = 0; k < c2.n; ++k) c2.val[k] = kSqrt2;
  pair[0] = 1.0;
  pair[1] = -1.0 / eta;
}

// Mode 2: v₁ and σ₁ as in mode 1, then v₂ = H₁⁻¹(√2·e₀) on v₁'s places (the
// first place being the root) and σ₂ = η/(1 − √2·η·v₂,root).
void ipo_quadcone_factorinv2(const iposcalsett *s, column c1, column c2, int32_t co,
                             const double *wv, double eta, double *pair)
{
  double s1 = ipo_quadcone_factorinv1(s, c1, co, wv);
  double c = kSqrt2 * c1.val[0] * s1;
  for (int32_t k = 0; k < c2.n; ++k) c2.val[k] = c * c1.val[k];
  c2.val[0] += kSqrt2 * s->dinv[c1.pos[0]];
  pair[0] = s1;
  pair[1] = eta / (1.0 - kSqrt2 * c2.val[0] * eta);
}

double patterng11(const iposcalsett *s, column c1, int32_t co, const double *wv)
{
  double g11 = 0.0;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    double wk = wv[q - co];
    g11 += wk * wk * s->dinv[q];
  }
  return g11;
}

// Mode 1: F = D^½(I + m·uuᵀ) with u = D^−½w_P, m = 1/(√(1 + g) + 1);
// p := F·p (flag 0) or Fᵀ·p.
void ipo_quadcone_mulfactor1(const iposcalsett *s, int32_t flag, column c1, int32_t co, int32_t n,
                             const double *wv, double *p)
{
  const double *ds = s->dinvsqrt;
  double m = 1.0 / (std::sqrt(1.0 + patterng11(s, c1, co, wv)) + 1.0);
  double c = 0.0;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    c += flag ? wv[q - co] * p[q] : wv[q - co] * p[q] * ds[q];
  }
  for (int32_t k = 0; k < n; ++k) p[co + k] /= ds[co + k];
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    p[q] += flag ? m * c * wv[q - co] * ds[q] : m * c * wv[q - co];
  }
}

// Mode 2: y₁ = w_P, y₂ = √2·e₀ with (σ₁, σ₂) = (1, −η); p := F·p (flag 0)
// or Fᵀ·p.
void ipo_quadcone_mulfactor2(const iposcalsett *s, int32_t flag, column c1, int32_t co, int32_t n,
                             const double *wv, double eta, double *p)
{
  const double *ds = s->dinvsqrt;
  double g11 = patterng11(s, c1, co, wv);
  bool rootfirst = c1.n > 0 && c1.pos[0] == co;
  double droot = 1.0 / s->dinv[co];
  double g22 = 2.0 / droot, g12 = rootfirst ? kSqrt2 * wv[0] / droot : 0.0;
  double M[3];
  ipo_factor_sqrtcoef2(1.0, -eta, g11, g12, g22, M);
  double c1v = 0.0, c2v;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    c1v += flag ? wv[q - co] * p[q] : wv[q - co] * p[q] * ds[q];
  }
  c2v = flag ? kSqrt2 * p[co] : std::sqrt(2.0 / droot) * p[co];
  for (int32_t k = 0; k < n; ++k) p[co + k] /= ds[co + k];
  double a1 = M[0] * c1v + M[1] * c2v, a2 = M[1] * c1v + M[2] * c2v;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    p[q] += flag ? a1 * wv[q - co] * ds[q] : a1 * wv[q - co];
  }
  p[co] += flag ? std::sqrt(2.0 / droot) * a2 : kSqrt2 * a2;
}

// Mode 1: the stored σ₁ and v₁ give m̃; p := F⁻¹·p (flag 0) or F⁻ᵀ·p.
void ipo_quadcone_mulfactorinv1(const iposcalsett *s, int32_t flag, column c1, double sigma,
                                int32_t co, int32_t n, double *p)
{
  double g = 0.0;
  for (int32_t k = 0; k < c1.n; ++k) g += c1.val[k] * c1.val[k] / s->dinv[c1.pos[k]];
  double m = ipo_factor_sqrtcoef1(sigma, g);
  double c = 0.0;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    c += flag ? p[q] * c1.val[k] / s->dinvsqrt[q] : c1.val[k] * p[q];
  }
  for (int32_t k = 0; k < n; ++k) p[co + k] *= s->dinvsqrt[co + k];
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    p[q] += flag ? m * c * c1.val[k] : m * c * c1.val[k] / s->dinvsqrt[q];
  }
}

}  // namespace

void ipo_quadcone_scalingview(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g)
{
  IPO_ASSERT(w->prob->env, w->prob->type[g] == IPO_CONE_QUAD);
  *view = {g, 0, set};
}

void ipo_quadcone_buildfactors(ipoauxt *w, int32_t n, int32_t ncones, const double *r,
                               const iposcalviewt *v)
{
  uint32_t mode = w->groupmode[v->g];
  iposcalsett *s = v->set;
  double *pairs = ipo_scalview_pair(w, v);
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    double eta = *ipo_scalview_coneeta(w, v, i);
    const double *wv = ipo_scalview_conevec(w, v, i);
    ipo_scalview_setdiag(v, co, n, r, eta, mode != 0);
    if (mode == 0) {
      ipo_quadcone_factorinv0(col1(w, v, 2 * i), col1(w, v, 2 * i + 1), co, wv, eta, pairs + 2 * i);
    } else if (mode == 1) {
      pairs[i] = ipo_quadcone_factorinv1(s, col1(w, v, i), co, wv);
    } else {
      ipo_quadcone_factorinv2(s, col1(w, v, 2 * i), col1(w, v, 2 * i + 1), co, wv, eta,
                              pairs + 2 * i);
    }
  }
}

void ipo_quadcone_buildshiftedfactors(ipoauxt *w, int32_t n, int32_t ncones, double xi,
                                      const double *r, const iposcalviewt *src,
                                      const iposcalviewt *dst)
{
  const mathenvt *me = w->prob->menv;
  for (int32_t i = 0; i < ncones; ++i) {
    const double *ws = ipo_scalview_conevec(w, src, i);
    double *wt = ipo_scalview_conevec(w, dst, i);
    me->k.scalcopy(n, 1.0 / (xi + 1.0), ws, 1, wt, 1);
    double t = kSqrt2 * xi / (xi + 1.0);
    if (t != 0.0) wt[0] += t;
    *ipo_scalview_coneeta(w, dst, i) = ipo_quadcone_det(me, n, wt);
  }
  ipo_quadcone_buildfactors(w, n, ncones, r, dst);
}

void ipo_quadcone_applyfactor(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                              const iposcalviewt *v, double *p)
{
  uint32_t mode = w->groupmode[v->g];
  const iposcalsett *s = v->set;
  const mathenvt *me = w->prob->menv;
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    double eta = *ipo_scalview_coneeta(w, v, i);
    const double *wv = ipo_scalview_conevec(w, v, i);
    if (mode == 0) {
      ipo_quadcone_mulw(me, n, 1.0, eta, wv, p + co);
      continue;
    }
    if (mode == 1)
      ipo_quadcone_mulfactor1(s, flag, col1(w, v, i), co, n, wv, p);
    else
      ipo_quadcone_mulfactor2(s, flag, col1(w, v, 2 * i), co, n, wv, eta, p);
  }
}

void ipo_quadcone_applyfactorinv(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                                 const iposcalviewt *v, double *p)
{
  uint32_t mode = w->groupmode[v->g];
  const iposcalsett *s = v->set;
  const mathenvt *me = w->prob->menv;
  const double *pairs = ipo_scalview_pair(w, v);
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    if (mode == 0) {
      ipo_quadcone_mulwinv(me, n, *ipo_scalview_coneeta(w, v, i), ipo_scalview_conevec(w, v, i), p + co);
      continue;
    }
    if (mode == 1) {
      ipo_quadcone_mulfactorinv1(s, flag, col1(w, v, i), pairs[i], co, n, p);
      continue;
    }
    column c1 = col1(w, v, 2 * i), c2 = col1(w, v, 2 * i + 1);
    ipo_factor_mulfactorinv2(flag, s->dinv, s->dinvsqrt, pairs[2 * i], c1.n, c1.pos, c1.val,
                             pairs[2 * i + 1], c2.n, c2.pos, c2.val, co, n, p);
  }
}
