// Products of the `ipo` optimizer with its three constraint blocks: A₁
// (m₁ rows over the main entries), the link block B₂ (m₂ rows; in its
// slack form row i is e_i + e_{offset[linkgroup] + i}) and A₃ (m₃ rows,
// by columns), and the products with A₃ restricted to the coordinate lists
// of the quadratic and rotated cones, which carry the cone scaling.
// Internal consistency only: violated invariants are fatal assertions.
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }

// Calls f(position, η of the cone) for every listed position of every
// quadratic or rotated main cone, in walk order.
template <typename F>
void walklisted(const ipoauxt *w, F f)
{
  const ipoprobt *p = w->prob;
  for (int32_t g = p->g0; g < p->G; ++g) {
    uint32_t t = p->type[g];
    // Types up to IPO_CONE_LINEAR are passed over; the linear kernels scale with w alone and take
    // no η.
    if (t <= IPO_CONE_LINEAR) continue;
    IPO_ASSERT(p->env, t <= IPO_CONE_ROTQ);
    // The list is relative to a cone's first entry and shared by the cones of the group, so the
    // full position is rebuilt for each cone: with offset 10, dim 4, cone j = 2 and list entry 1,
    // f gets 10 + 2·4 + 1 = 19. η is stored per cone, counted from firstcone[g].
    const int32_t *L = ipo_aux_list(w, g);
    int32_t len = ipo_aux_listlen(w, g);
    for (int32_t j = 0; j < p->count[g]; ++j) {
      double eta = w->eta[w->firstcone[g] + j];
      int32_t base = p->offset[g] + j * p->dim[g];
      for (int32_t e = 0; e < len; ++e) f(base + L[e], eta);
    }
  }
}

// The column view starts at 0, so col is a position in the full vector, as walklisted hands it
// out, not one relative to a cone.
double a3coldot(const ipoauxt *w, int32_t col, const double *y)
{
  return ipo_coldot(ME(w), ipo_cols_at(w->prob, 0), col, y);
}

}  // namespace

// Forms q = α·A₁·p + β·q for a = 0 and the same with A₁ᵀ otherwise. A₁ has no columns for the m₂
// slack entries, so the vector on its column side has n − m₂ entries.
void ipo_mul_a1(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q)
{
  // A₁ products run on the factorization object's chunks of A₁.
  const ipoprobt *pr = w->prob;
  ipfact *fac = pr->ipfac;
  if (a == 0) {
    int32_t st = fac->ops->mulmatrix(fac, pr->A1, pr->A1t, 1, alpha, p, pr->n - pr->m2, beta, q, pr->m1);
    IPO_ASSERT(pr->env, st == 0);
  } else {
    fac->ops->mulblock(fac, pr->A1, 1, alpha, p, pr->m1, beta, q, pr->n - pr->m2);
  }
}

void ipo_mul_b2(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  int32_t m2 = pr->m2;
  if (m2 < 1) {
    // With no link rows the plain product has an empty result, while the transposed one still has
    // n entries that owe their factor β.
    if (a != 0 && beta != 1.0) ipo_scaleby(me, pr->n, beta, q);
    return;
  }
  // The slack form needs no stored matrix: with m₂ = 2 and o = 5 the plain product gives q[0] =
  // α·(p[0] + p[5]) + β·q[0]. β goes in with the first addend only, so it is applied once.
  if (w->linkflag) {
    int32_t o = pr->offset[w->linkgroup];
    if (a == 0) {
      me->k.axpby(m2, alpha, p, 1, beta, q, 1);
      me->k.axpy(m2, alpha, p + o, 1, q, 1);
    } else {
      me->k.axpby(m2, alpha, p, 1, beta, q, 1);
      me->k.axpby(m2, alpha, p, 1, beta, q + o, 1);
    }
    return;
  }
  const iposparset &B = pr->b2col;
  me->k.spmv(const_cast<mathenvt *>(me), MATHENV_COLMAJOR, a == 0 ? MATHENV_NOTRANS : MATHENV_TRANS,
             m2, pr->n, alpha, B.count, B.start, B.idx, B.val, p, beta, q);
}

void ipo_mul_b2struct(ipoauxt *w, int32_t a, double alpha, const double *p, double beta,
                      double *q)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  int32_t m2 = pr->m2;
  int32_t o0 = pr->offset[pr->g0];
  if (m2 < 1) {
    if (a != 0 && beta != 1.0) ipo_scaleby(me, pr->n - o0, beta, q);
    return;
  }
  // The shifts by m₂ below hold only if the main groups begin directly after the slack entries.
  IPO_ASSERT(pr->env, o0 == m2);
  if (w->linkflag) {
    int32_t o = pr->offset[w->linkgroup] - m2;
    if (a == 0) {
      // The e_i half of each row lies in the dropped slack columns, so only the link half
      // contributes.
      ipo_scaleby(me, m2, beta, q);
      me->k.axpy(m2, alpha, p + o, 1, q, 1);
    } else {
      me->k.axpby(m2, alpha, p, 1, beta, q + o, 1);
    }
    return;
  }
  const iposparset &B = pr->b2col;
  // Advancing count and start by m₂ skips the slack columns; idx and val stay put because start
  // holds positions in the whole arrays.
  me->k.spmv(const_cast<mathenvt *>(me), MATHENV_COLMAJOR, a == 0 ? MATHENV_NOTRANS : MATHENV_TRANS,
             m2, pr->n - m2, alpha, B.count + m2, B.start + m2, B.idx, B.val, p, beta, q);
}

void ipo_mul_a3(ipoauxt *w, int32_t a, double alpha, const double *p, double beta, double *q)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  if (pr->m3 < 1) {
    if (a != 0 && beta != 1.0) ipo_scaleby(me, pr->n, beta, q);
    return;
  }
  const iposparset &A = pr->a3col;
  me->k.spmv(const_cast<mathenvt *>(me), MATHENV_COLMAJOR, a == 0 ? MATHENV_NOTRANS : MATHENV_TRANS,
             pr->m3, pr->n, alpha, A.count, A.start, A.idx, A.val, p, beta, q);
}

// Product with the columns of A₃ from m₂ on, taken one by one. The column-side vector (p for a =
// 0, q otherwise) is indexed from entry m₂; the other one has m₃ entries.
void ipo_mul_a3struct(ipoauxt *w, int32_t a, double alpha, const double *p, double beta,
                      double *q)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  const iposparset &A = pr->a3col;
  int32_t m2 = pr->m2, ncol = pr->n - m2;
  if (a == 0) {
    ipo_scaleby(me, pr->m3, beta, q);
    if (pr->m3 < 1) return;
    for (int32_t j = 0; j < ncol; ++j) {
      int32_t c = m2 + j;
      if (A.count[c] > 0) me->k.axpyi(A.count[c], alpha * p[j], A.val + A.start[c], A.idx + A.start[c], q);
    }
  } else {
    for (int32_t j = 0; j < ncol; ++j) {
      int32_t c = m2 + j;
      // Without rows the sum counts as 0, which leaves q scaled by β. For β = 0 the old q[j] is
      // not read, so a NaN or unset value there cannot carry over.
      double s = pr->m3 < 1 ? 0.0 : me->k.doti(A.count[c], A.val + A.start[c], A.idx + A.start[c], p);
      q[j] = beta == 0.0 ? alpha * s : alpha * s + beta * q[j];
    }
  }
}

void ipo_mul_sqscale(ipoauxt *w, double alpha, const double *p, double beta, double *q)
{
  // The W² product serves the back-substitution and the residual changes
  // of every problem, with or without a third block.
  ipo_cones_sqscalemul(w, alpha, w->eta, w->w, p, beta, q);
}

// Passes β = 1, so the product is added to q, and returning early without a third block equals
// adding zero.
void ipo_mul_a3sqscaleat(ipoauxt *w, double alpha, const double *y, double *q)
{
  if (w->prob->m3 < 1) return;
  ipo_cones_sqscaleatmul(w, alpha, w->eta, w->w, y, 1.0, q);
}

void ipo_mul_a3cross(ipoauxt *w, double alpha, const double *v, double *q)
{
  if (w->prob->m3 < 1) return;
  ipo_cones_crossmul(w, alpha, w->eta, w->w, v, q);
}

void ipo_mul_a3normal(ipoauxt *w, double alpha, const double *y, double *q)
{
  if (w->prob->m3 < 1) return;
  ipo_cones_normalmul(w, alpha, w->eta, w->w, y, q);
}

double ipo_a3_normaldot(ipoauxt *w, const double *y)
{
  if (w->prob->m3 < 1) return 0.0;
  return ipo_cones_normaldot(w, w->eta, w->w, y);
}

// Adds only the η part of W² at the listed positions, α·η·(A₃ᵀp); the ww ᵀ part is left out and
// linear groups are not touched.
void ipo_mul_a3listdiag(ipoauxt *w, double alpha, const double *p, double *v)
{
  if (w->prob->m3 < 1) return;
  walklisted(w, [&](int32_t idx, double eta) { v[idx] += eta * alpha * a3coldot(w, idx, p); });
}

void ipo_zero_listed(ipoauxt *w, double *v)
{
  if (w->prob->m3 < 1) return;
  walklisted(w, [&](int32_t idx, double) { v[idx] = 0.0; });
}

// Equals ipo_a3_listbilin with q = p up to rounding, at one column product per position instead of
// two.
double ipo_a3_listnorm(ipoauxt *w, const double *p)
{
  double sum = 0.0;
  if (w->prob->m3 < 1) return sum;
  walklisted(w, [&](int32_t idx, double eta) {
    double l = a3coldot(w, idx, p);
    sum += eta * l * l;
  });
  return sum;
}

double ipo_a3_listbilin(ipoauxt *w, const double *p, const double *q)
{
  double sum = 0.0;
  if (w->prob->m3 < 1) return sum;
  walklisted(w, [&](int32_t idx, double eta) { sum += a3coldot(w, idx, p) * eta * a3coldot(w, idx, q); });
  return sum;
}

// Carries no η of its own. If v was cleared by ipo_zero_listed and filled by ipo_mul_a3listdiag
// from q, the result is α times ipo_a3_listbilin(p, q).
double ipo_a3_listdot(ipoauxt *w, const double *p, const double *v)
{
  double sum = 0.0;
  if (w->prob->m3 < 1) return sum;
  walklisted(w, [&](int32_t idx, double) { sum += a3coldot(w, idx, p) * v[idx]; });
  return sum;
}
