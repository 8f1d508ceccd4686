// Residual kernels of the `ipo` optimizer: each writes one block of the
// homogeneous residual (primal blocks A·x − τ·b, dual Aᵀy + s − τ·c, gap
// bᵀy − cᵀx − κ, complementarity and the τκ pair), weighted, into a
// caller's vector, from the products of the last residual evaluation or
// from a direction. "a = 0" tests are exact (a NaN counts as non-zero).
#include "cpub/sysenv.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }

// p := a·Ax + b·p − a·τ·rhs over m entries.
void primal(ipoauxt *w, int32_t m, const double *Ax, const double *rhs, double a, double b, double *p)
{
  // An empty block returns before p or either input is touched.
  if (m < 1) return;
  const mathenvt *me = ME(w);
  // With a = 0 the stored product and rhs are not read, so p is only scaled by b.
  if (a == 0.0) {
    ipo_scaleby(me, m, b, p);
    return;
  }
  me->k.axpby(m, a, Ax, 1, b, p, 1);
  // The τ term has to come after axpby, which scales the old p by b; added earlier, it would be
  // scaled too.
  me->k.axpy(m, -a * w->prob->tau, rhs, 1, p, 1);
}

}  // namespace

void ipo_res_primal1(ipoauxt *w, double a, double b, double *p)
{
  primal(w, w->prob->m1, w->Ax1, w->prob->b1, a, b, p);
}

void ipo_res_primal2(ipoauxt *w, double a, double b, double *p)
{
  primal(w, w->prob->m2, w->Ax2, w->prob->b2, a, b, p);
}

void ipo_res_primal3(ipoauxt *w, double a, double b, double *p)
{
  primal(w, w->prob->m3, w->Ax3, w->prob->b3, a, b, p);
}

// Direction counterpart of ipo_res_primal1: A₁·dx is computed afresh and dτ takes the place of τ,
// giving p := a·(A₁·dx − dτ·b₁) + b·p.
void ipo_res_primal1dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p)
{
  const ipoprobt *pr = w->prob;
  if (pr->m1 < 1) return;
  if (a == 0.0) return ipo_scaleby(ME(w), pr->m1, b, p);
  // This block's columns start at position m2 of dx, matching the offset at which atdy writes the
  // transposed product.
  ipo_mul_a1(w, 0, a, D->dx + pr->m2, b, p);
  ME(w)->k.axpy(pr->m1, -a * D->dtau, pr->b1, 1, p, 1);
}

void ipo_res_primal2dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p)
{
  const ipoprobt *pr = w->prob;
  if (pr->m2 < 1) return;
  if (a == 0.0) return ipo_scaleby(ME(w), pr->m2, b, p);
  ipo_mul_b2(w, 0, a, D->dx, b, p);
  ME(w)->k.axpy(pr->m2, -a * D->dtau, pr->b2, 1, p, 1);
}

void ipo_res_primal3dir(ipoauxt *w, double a, const ipodirt *D, double b, double *p)
{
  const ipoprobt *pr = w->prob;
  if (pr->m3 < 1) return;
  if (a == 0.0) return ipo_scaleby(ME(w), pr->m3, b, p);
  ipo_mul_a3(w, 0, a, D->dx, b, p);
  ME(w)->k.axpy(pr->m3, -a * D->dtau, pr->b3, 1, p, 1);
}

// Forms v := a·(Aᵀy + s) + b·v from the stored Aᵀy. The −τ·c part is left to ipo_res_dualtau,
// which adds onto v and so belongs after this call.
void ipo_res_dual(ipoauxt *w, double a, double b, double *v)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  if (a == 0.0) {
    ipo_scaleby(me, pr->n, b, v);
    return;
  }
  // With b = 0 the old v is replaced without being read, so it may hold unset values.
  if (b == 0.0) {
    ipo_scalcopy(pr->cotton, me, pr->n, a, w->Aty, v);
    me->k.axpy(pr->n, a, pr->s, 1, v, 1);
    return;
  }
  ipo_axpby(pr->cotton, me, pr->n, a, w->Aty, b, v);
  me->k.axpy(pr->n, a, pr->s, 1, v, 1);
}

void ipo_res_dualtau(ipoauxt *w, double a, double *v)
{
  if (a == 0.0) return;
  ME(w)->k.axpy(w->prob->n, -a * w->prob->tau, w->prob->c, 1, v, 1);
}

// Aᵀ·dy into the work record's scratch vector.
static void atdy(ipoauxt *w, const ipodirt *D)
{
  const ipoprobt *pr = w->prob;
  double *t = w->scratch;
  const mathenvt *me = ME(w);
  // The first product covers only the places from m2 on and is given weight 0 for old contents.
  // The first m2 places are therefore zeroed here, and the other two products, with weight 1, add
  // onto a fully set vector.
  me->k.zero(pr->m2, t, 1);
  ipo_mul_a1(w, 1, 1.0, D->dy1, 0.0, t + pr->m2);
  if (pr->m2 > 0) ipo_mul_b2(w, 1, 1.0, D->dy2, 1.0, t);
  if (pr->m3 > 0) ipo_mul_a3(w, 1, 1.0, D->dy3, 1.0, t);
}

void ipo_res_dualdir(ipoauxt *w, double a, const ipodirt *D, double b, double *p)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  if (a == 0.0) return ipo_scaleby(me, pr->n, b, p);
  // This overwrites w->scratch, so nothing the caller still needs may be kept there. The a = 0
  // exit above leaves it untouched.
  atdy(w, D);
  ipo_axpby(pr->cotton, me, pr->n, a, w->scratch, b, p);
  me->k.axpy(pr->n, a, D->ds, 1, p, 1);
  me->k.axpy(pr->n, -a * D->dtau, pr->c, 1, p, 1);
}

double ipo_res_gap(ipoauxt *w) { return w->by - w->cx - w->prob->kappa; }

double ipo_res_gapdir(ipoauxt *w, const ipodirt *D)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  IPO_ASSERT(pr->env, D != nullptr);
  return me->k.dot(pr->m1, pr->b1, 1, D->dy1, 1) + me->k.dot(pr->m2, pr->b2, 1, D->dy2, 1) +
         me->k.dot(pr->m3, pr->b3, 1, D->dy3, 1) - me->k.dot(pr->n, pr->c, 1, D->dx, 1) - D->dkappa;
}

// Builds q := a·μ·x⁻¹ − b·s − c·(arrow solve of p). The old q is discarded, a term with zero
// weight is skipped, and p is not read when c = 0. The argument d has to be 0.
void ipo_res_compl(ipoauxt *w, double a, double b, double c, const double *p, double d,
                   double *q)
{
  const ipoprobt *pr = w->prob;
  const mathenvt *me = ME(w);
  IPO_ASSERT(pr->env, d == 0.0);
  ipo_zero(pr->cotton, pr->n, q);
  if (a != 0.0) {
    ipo_cones_inverse(w, pr->x, q);
    ipo_scal(pr->cotton, me, pr->n, a * w->mu, q);
  }
  if (b != 0.0) me->k.axpy(pr->n, -b, pr->s, 1, q, 1);
  // Weight 1 on the old contents keeps the two terms already gathered in q.
  if (c != 0.0) ipo_cones_arrowsolve(w, -c, w->eta, w->w, w->lambda, pr->x, p, 1.0, q);
}

void ipo_res_compldir(ipoauxt *w, double a, const ipodirt *D, double b, double *p)
{
  ipo_mul_sqscale(w, a, D->dx, b, p);
  ME(w)->k.axpy(w->prob->n, a, D->ds, 1, p, 1);
}

// Example: a = b = c = 1, μ = 0.5, τ = 2, κ = 0.1, d = 0.2 gives 0.25 − 0.1 − 0.1 = 0.05.
double ipo_res_tk(ipoauxt *w, double a, double b, double c, double d)
{
  const ipoprobt *pr = w->prob;
  return a * w->mu / pr->tau - b * pr->kappa - c * d / pr->tau;
}

// This is the linear change of τκ, κ·dτ + τ·dκ, divided by τ, the same division that ipo_res_tk
// applies to its μ term.
double ipo_res_tkdir(ipoauxt *w, const ipodirt *D)
{
  const ipoprobt *pr = w->prob;
  return pr->kappa * D->dtau / pr->tau + D->dkappa;
}

void ipo_res_scaledprod(ipoauxt *w, const double *p, const double *q, double *r)
{
  ipo_cones_scaledprod(w, w->eta, w->w, p, q, r);
}
