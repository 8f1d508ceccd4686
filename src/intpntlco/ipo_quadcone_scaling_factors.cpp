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

// σ₁ and v₁ = D⁻¹w on P (modes 1 and 2).
double firstvector(const iposcalsett *s, column c, int32_t co, const double *wv)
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
      column c1 = col1(w, v, 2 * i), c2 = col1(w, v, 2 * i + 1);
      for (int32_t k = 0; k < c1.n; ++k) {
        int32_t l = c1.pos[k] - co;
        c1.val[k] = l == 0 ? wv[0] / eta : -wv[l] / eta;
      }
      for (int32_t k = 0; k < c2.n; ++k) c2.val[k] = kSqrt2;
      pairs[2 * i] = 1.0;
      pairs[2 * i + 1] = -1.0 / eta;
    } else if (mode == 1) {
      pairs[i] = firstvector(s, col1(w, v, i), co, wv);
    } else {
      column c1 = col1(w, v, 2 * i), c2 = col1(w, v, 2 * i + 1);
      double s1 = firstvector(s, c1, co, wv);
      double c = kSqrt2 * c1.val[0] * s1;
      for (int32_t k = 0; k < c2.n; ++k) c2.val[k] = c * c1.val[k];
      c2.val[0] += kSqrt2 * s->dinv[c1.pos[0]];
      pairs[2 * i] = s1;
      pairs[2 * i + 1] = eta / (1.0 - kSqrt2 * c2.val[0] * eta);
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
    column c1 = col1(w, v, mode == 1 ? i : 2 * i);
    const double *ds = s->dinvsqrt;
    double g11 = 0.0;
    for (int32_t k = 0; k < c1.n; ++k) {
      int32_t q = c1.pos[k];
      double wk = wv[q - co];
      g11 += wk * wk * s->dinv[q];
    }
    if (mode == 1) {
      double m = 1.0 / (std::sqrt(1.0 + g11) + 1.0);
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
      continue;
    }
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
      column c1 = col1(w, v, i);
      double g = 0.0;
      for (int32_t k = 0; k < c1.n; ++k) g += c1.val[k] * c1.val[k] / s->dinv[c1.pos[k]];
      double m = ipo_factor_sqrtcoef1(pairs[i], g);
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
      continue;
    }
    column c1 = col1(w, v, 2 * i), c2 = col1(w, v, 2 * i + 1);
    ipo_factor_mulfactorinv2(flag, s->dinv, s->dinvsqrt, pairs[2 * i], c1.n, c1.pos, c1.val,
                             pairs[2 * i + 1], c2.n, c2.pos, c2.val, co, n, p);
  }
}
