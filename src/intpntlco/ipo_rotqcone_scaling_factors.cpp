// Factors of the rotated quadratic cone blocks of the `ipo` normal-equation
// scaling, by the group's mode:
//   0: H = W², F = W; H⁻¹ with D⁻¹ = 1/η, v₁ = Jw/η, v₂ = (1, 1) on the
//      roots, (σ₁, σ₂) = (1, −1/η) (store 1, two columns per cone);
//   1: H = D + w_P·w_Pᵀ − η·e_P·e_Pᵀ (P the store-2 pattern) with the
//      inverse D⁻¹ + v₂v₃ᵀ + v₃v₂ᵀ (cross signature, stores 2 and 3);
//   2: the same H with P the store-1 pattern and two rank-one terms.
// The factor side of modes 1 and 2 uses (σ₁, σ₂) = (1, −η), y₁ = w_P and
// y₂ = e_P. A root place is a pattern place at cone-local position 0 or 1.
#include <cmath>

#include "cpub/spm32.h"
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

using column = ipo_lrcol;

column col1(const ipoauxt *w, const iposcalviewt *v, int32_t c) { return ipo_scalview_col(w, v, 1, c); }
column col2(const ipoauxt *w, const iposcalviewt *v, int32_t c) { return ipo_scalview_col(w, v, 2, c); }
column col3(const ipoauxt *w, const iposcalviewt *v, int32_t c) { return ipo_scalview_col(w, v, 3, c); }

bool isroot(int32_t pos, int32_t co) { return pos - co < 2; }

// M of the factor side for the pattern c of one cone.
void factorcoef(const iposcalsett *s, column c, int32_t co, const double *wv, double eta,
                double M[3])
{
  double g11 = 0.0, g12 = 0.0, g22 = 0.0;
  for (int32_t k = 0; k < c.n; ++k) {
    int32_t q = c.pos[k];
    double wk = wv[q - co];
    g11 += wk * wk * s->dinv[q];
    if (isroot(q, co)) {
      g12 += wk * s->dinv[q];
      g22 += s->dinv[q];
    }
  }
  ipo_factor_sqrtcoef2(1.0, -eta, g11, g12, g22, M);
}

// Modes 1 and 2: p := F·p (flag 0) or Fᵀ·p, c the factor-side pattern.
void ipo_rotqcone_mulfactor(const iposcalsett *s, int32_t flag, column c, int32_t co, int32_t n,
                            const double *wv, double eta, double *p)
{
  const double *ds = s->dinvsqrt;
  double M[3];
  factorcoef(s, c, co, wv, eta, M);
  double c1 = 0.0, c2 = 0.0;
  for (int32_t k = 0; k < c.n; ++k) {
    int32_t q = c.pos[k];
    c1 += flag ? wv[q - co] * p[q] : wv[q - co] * p[q] * ds[q];
    if (isroot(q, co)) c2 += flag ? p[q] : p[q] * ds[q];
  }
  for (int32_t k = 0; k < n; ++k) p[co + k] /= ds[co + k];
  double a1 = M[0] * c1 + M[1] * c2, a2 = M[1] * c1 + M[2] * c2;
  for (int32_t k = 0; k < c.n; ++k) {
    int32_t q = c.pos[k];
    p[q] += flag ? a1 * wv[q - co] * ds[q] : a1 * wv[q - co];
    if (isroot(q, co)) p[q] += flag ? a2 * ds[q] : a2;
  }
}

// Mode 0: v₁ = Jw/η, v₂ = (1, 1) on the roots, (σ₁, σ₂) = (1, −1/η).
void ipo_rotqcone_factorinv0(column c1, column c2, int32_t co, const double *wv, double eta,
                             double *pair)
{
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t l = c1.pos[k] - co;
    c1.val[k] = (l == 0 ? wv[1] : l == 1 ? wv[0] : -wv[l]) / eta;
  }
  for (int32_t k = 0; k < c2.n; ++k) c2.val[k] = 1.0;
  pair[0] = 1.0;
  pair[1] = -1.0 / eta;
}

// Mode 2: the inverse of D + w_Pw_Pᵀ − η·e_Pe_Pᵀ by two rank-one updates.
void ipo_rotqcone_factorinv2(const iposcalsett *s, column c1, column c2, int32_t co,
                             const double *wv, double eta, double *pair)
{
  double sum = 0.0, rootsum = 0.0;
  for (int32_t k = 0; k < c1.n; ++k) {
    int32_t q = c1.pos[k];
    c1.val[k] = s->dinv[q] * wv[q - co];
    sum += wv[q - co] * c1.val[k];
  }
  double s1 = -1.0 / (sum + 1.0);
  for (int32_t k = 0; k < c1.n; ++k)
    if (isroot(c1.pos[k], co)) rootsum += c1.val[k];
  double eps = s1 * rootsum;
  double c = 0.0;
  for (int32_t k = 0; k < c2.n; ++k) {
    c2.val[k] = eps * c1.val[k];
    if (isroot(c2.pos[k], co)) {
      c2.val[k] += s->dinv[c2.pos[k]];
      c += c2.val[k];
    }
  }
  pair[0] = s1;
  pair[1] = eta / (1.0 - eta * c);
}

// Mode 1: D⁻¹ + v₂v₃ᵀ + v₃v₂ᵀ, the inverse of D + w_Pw_Pᵀ − D_f·e_fe_fᵀ with f
// the first place of the store-2 pattern c2 and v₃ the single value at f.
void ipo_rotqcone_factorinv1(const iposcalsett *s, column c2, column c3, int32_t co,
                             const double *wv)
{
  double b = 1.0;
  for (int32_t k = 0; k < c2.n; ++k) {
    int32_t q = c2.pos[k];
    b += wv[q - co] * wv[q - co] * s->dinv[q];
  }
  int32_t f = c2.pos[0];
  double delta = s->dinv[f], c = wv[f - co] * delta;
  for (int32_t k = 0; k < c2.n; ++k) {
    int32_t q = c2.pos[k];
    c2.val[k] = -wv[q - co] * s->dinv[q] / c;
  }
  c2.val[0] += delta * b / (2.0 * c * c);
  c3.val[0] = delta;
}

// Mode 1: p := F⁻¹·p (flag 0) or F⁻ᵀ·p for the cross representation.
void ipo_rotqcone_mulfactorinv1(const iposcalsett *s, int32_t flag, column c2, column c3,
                                int32_t co, int32_t n, double *p)
{
  double s22 = 0.0, s33 = 0.0;
  for (int32_t k = 0; k < c2.n; ++k) s22 += c2.val[k] * c2.val[k] / s->dinv[c2.pos[k]];
  for (int32_t k = 0; k < c3.n; ++k) s33 += c3.val[k] * c3.val[k] / s->dinv[c3.pos[k]];
  double s23 = ipo_sparse_mergedot(c2.n, c2.pos, c2.val, c3.n, c3.pos, c3.val, s->dinv);
  double M[3];
  ipo_rotqcone_crosscoef(s22, s23, s33, M);
  const double *ds = s->dinvsqrt;
  double a = 0.0, b = 0.0;
  for (int32_t k = 0; k < c2.n; ++k)
    a += flag ? p[c2.pos[k]] * c2.val[k] / ds[c2.pos[k]] : c2.val[k] * p[c2.pos[k]];
  for (int32_t k = 0; k < c3.n; ++k)
    b += flag ? p[c3.pos[k]] * c3.val[k] / ds[c3.pos[k]] : c3.val[k] * p[c3.pos[k]];
  for (int32_t k = 0; k < n; ++k) p[co + k] *= ds[co + k];
  double a2 = M[0] * a + M[1] * b, a3 = M[1] * a + M[2] * b;
  for (int32_t k = 0; k < c2.n; ++k)
    p[c2.pos[k]] += flag ? a2 * c2.val[k] : a2 * c2.val[k] / ds[c2.pos[k]];
  for (int32_t k = 0; k < c3.n; ++k)
    p[c3.pos[k]] += flag ? a3 * c3.val[k] : a3 * c3.val[k] / ds[c3.pos[k]];
}

}  // namespace

// The 2 × 2 coefficients for the cross signature S = [[0, 1], [1, 0]].
void ipo_rotqcone_crosscoef(double s22, double s23, double s33, double M[3])
{
  double d = 1.0 + s23;
  double e = (2.0 * d + s22 + s33) / 2.0;
  double f = std::sqrt(e);
  double g = std::sqrt(d * d - s33 * s22) / f;
  double h = (s22 - s33) / (2.0 * f);
  double l0 = (g + f + h) / 2.0, l1 = (g + f - h) / 2.0;
  double o = std::sqrt(l0 / l1);
  double t = l1 * o + 1.0;
  double u = (f - h - g) / (2.0 * o);
  double q = (f + h - g) * o / 2.0;
  double V = q * u - t * t;
  M[0] = u / V;
  M[1] = -t / V;
  M[2] = q / V;
}

void ipo_rotqcone_scalingview(iposcalviewt *view, ipoauxt *w, iposcalsett *set, int32_t g)
{
  IPO_ASSERT(w->prob->env, w->prob->type[g] == IPO_CONE_ROTQ);
  *view = {g, 0, set};
}

void ipo_rotqcone_buildfactors(ipoauxt *w, int32_t n, int32_t ncones, const double *r,
                               const iposcalviewt *v)
{
  uint32_t mode = w->groupmode[v->g];
  iposcalsett *s = v->set;
  double *pairs = ipo_scalview_pair(w, v);
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    double eta = *ipo_scalview_coneeta(w, v, i);
    const double *wv = ipo_scalview_conevec(w, v, i);
    if (mode == 1) {
      column c2 = col2(w, v, i), c3 = col3(w, v, i);
      IPO_ASSERT(w->prob->env, c3.n == 1 && c2.n >= 1);
      if (n < 2) continue;
      ipo_scalview_setdiag(v, co, n, r, eta, true);
      ipo_rotqcone_factorinv1(s, c2, c3, co, wv);
      continue;
    }
    if (n < 2) continue;
    ipo_scalview_setdiag(v, co, n, r, eta, mode != 0);
    if (mode == 0)
      ipo_rotqcone_factorinv0(col1(w, v, 2 * i), col1(w, v, 2 * i + 1), co, wv, eta, pairs + 2 * i);
    else
      ipo_rotqcone_factorinv2(s, col1(w, v, 2 * i), col1(w, v, 2 * i + 1), co, wv, eta,
                              pairs + 2 * i);
  }
}

void ipo_rotqcone_buildshiftedfactors(ipoauxt *w, int32_t n, int32_t ncones, double xi,
                                      const double *r, const iposcalviewt *src,
                                      const iposcalviewt *dst)
{
  const mathenvt *me = w->prob->menv;
  for (int32_t i = 0; i < ncones; ++i) {
    const double *ws = ipo_scalview_conevec(w, src, i);
    double *wt = ipo_scalview_conevec(w, dst, i);
    me->k.scalcopy(n, 1.0 / (xi + 1.0), ws, 1, wt, 1);
    if (n >= 2) {
      wt[0] += xi / (xi + 1.0);
      wt[1] += xi / (xi + 1.0);
    }
    *ipo_scalview_coneeta(w, dst, i) = ipo_rotqcone_det(me, n, wt);
  }
  ipo_rotqcone_buildfactors(w, n, ncones, r, dst);
}

void ipo_rotqcone_applyfactor(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                              const iposcalviewt *v, double *p)
{
  uint32_t mode = w->groupmode[v->g];
  const mathenvt *me = w->prob->menv;
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    double eta = *ipo_scalview_coneeta(w, v, i);
    const double *wv = ipo_scalview_conevec(w, v, i);
    if (mode == 0) ipo_rotqcone_mulw(me, n, 1.0, eta, wv, p + co);
    else
      ipo_rotqcone_mulfactor(v->set, flag, mode == 1 ? col2(w, v, i) : col1(w, v, 2 * i), co, n, wv,
                             eta, p);
  }
}

void ipo_rotqcone_applyfactorinv(ipoauxt *w, int32_t flag, int32_t n, int32_t ncones,
                                 const iposcalviewt *v, double *p)
{
  uint32_t mode = w->groupmode[v->g];
  const iposcalsett *s = v->set;
  const mathenvt *me = w->prob->menv;
  const double *pairs = ipo_scalview_pair(w, v);
  for (int32_t i = 0; i < ncones; ++i) {
    int32_t co = ipo_scalview_coneoffset(w, v, i);
    if (mode == 0) {
      ipo_rotqcone_mulwinv(me, n, *ipo_scalview_coneeta(w, v, i), ipo_scalview_conevec(w, v, i), p + co);
      continue;
    }
    if (mode == 2) {
      column c1 = col1(w, v, 2 * i), c2 = col1(w, v, 2 * i + 1);
      ipo_factor_mulfactorinv2(flag, s->dinv, s->dinvsqrt, pairs[2 * i], c1.n, c1.pos, c1.val,
                               pairs[2 * i + 1], c2.n, c2.pos, c2.val, co, n, p);
      continue;
    }
    if (n < 2) continue;
    ipo_rotqcone_mulfactorinv1(s, flag, col2(w, v, i), col3(w, v, i), co, n, p);
  }
}
