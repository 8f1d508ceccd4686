// Newton-step layer of the `ipo` optimizer: the direction and corrector
// records, the measures of a direction (complementarity coefficients,
// residual model, predictor test), the right-hand side of the reduced
// homogeneous Newton system (ds, dκ, the leading block and the third block
// eliminated), the back-substitution, and the normal-equation scaling D
// that the interior-point factorization object factors and solves with:
//   −D·dx + A₁ᵀ·dy₁ − s·(c − g)·τ̃ = r_x,  A₁·dx − s·b₁·τ̃ = r_y,
//   −s·(c + g)ᵀ·dx + s·b₁ᵀ·dy₁ + (1 + s²β²)·τ̃ = s·(r_τ + t),
// s = √(τ/κ), β² the cross sum of the eliminated blocks, dτ = s·τ̃.
// Scratch shortages give 1; the object's statuses map through
// ipo_factorresp (2 means the factorization failed).
#include <cmath>
#include <initializer_list>

#include "cpub/bigint.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacops.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {
const mathenvt *ME(const ipoauxt *w) { return w->prob->menv; }
}  // namespace

// On a nonzero result the callers here return at once without ipo_secclose; after a zero result
// each exit has to close the section, error exits included.
int32_t ipo_secopen(ipoauxt *w, int32_t section)
{
  return ipo_profile_start(w->prob->env, &w->profile, section) ? IPO_RESP_SPACE : 0;
}

// The stop reports which section it ended, so sections must be closed in the reverse order of
// opening; a missed close shows up here as a mismatch.
void ipo_secclose(ipoauxt *w, int32_t section, int64_t work)
{
  IPO_ASSERT(w->prob->env, ipo_profile_stop(&w->profile, work) == section);
}

// All five requests share one status and nothing is released on a shortage, so after a nonzero
// result the caller still has to pass the record to ipo_dir_free.
int32_t ipo_dir_alloc(ipoauxt *w, ipodirt *D)
{
  ipoprobt *p = w->prob;
  *D = ipodirt{};
  int32_t st = 0;
  D->dx = ipo_scratch_alloc(p, p->n, &st);
  D->dy1 = ipo_scratch_alloc(p, p->m1, &st);
  D->dy2 = ipo_scratch_alloc(p, p->m2, &st);
  D->dy3 = ipo_scratch_alloc(p, p->m3, &st);
  D->ds = ipo_scratch_alloc(p, p->n, &st);
  return st;
}

void ipo_dir_free(ipoauxt *w, ipodirt *D)
{
  for (double **v : {&D->dx, &D->dy1, &D->dy2, &D->dy3, &D->ds}) ipo_scratch_free(w->prob, v);
}

// Copies contents into vectors the target already owns; both records must have been allocated for
// the same problem.
void ipo_dir_copy(ipoauxt *w, const ipodirt *src, ipodirt *dst)
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  ipo_copy(p->cotton, p->n, src->dx, dst->dx);
  me->k.copy64(p->m1, src->dy1, 1, dst->dy1, 1);
  me->k.copy64(p->m2, src->dy2, 1, dst->dy2, 1);
  me->k.copy64(p->m3, src->dy3, 1, dst->dy3, 1);
  ipo_copy(p->cotton, p->n, src->ds, dst->ds);
  dst->dtau = src->dtau;
  dst->dkappa = src->dkappa;
}

// D := a·P + b·D for the vectors and both scalars. With a = 2, b = −1, P->dtau = 3 and D->dtau = 1
// the new value is 5.
void ipo_dircombine(ipoauxt *w, double a, const ipodirt *P, double b, ipodirt *D)
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  ipo_axpby(p->cotton, me, p->n, a, P->dx, b, D->dx);
  me->k.axpby(p->m1, a, P->dy1, 1, b, D->dy1, 1);
  me->k.axpby(p->m2, a, P->dy2, 1, b, D->dy2, 1);
  me->k.axpby(p->m3, a, P->dy3, 1, b, D->dy3, 1);
  ipo_axpby(p->cotton, me, p->n, a, P->ds, b, D->ds);
  // The scalar cases avoid reading what a zero factor cancels, since 0 times an infinity or NaN
  // would be NaN. Here neither record is read.
  if (a == 0.0 && b == 0.0) {
    D->dtau = D->dkappa = 0.0;
  } else if (a != 0.0 || b == 1.0) {
    // With b = 0 the old scalars of D are not read, so they may hold anything.
    if (b == 0.0) {
      D->dtau = a * P->dtau;
      D->dkappa = a * P->dkappa;
    } else {
      D->dtau = a * P->dtau + b * D->dtau;
      D->dkappa = a * P->dkappa + b * D->dkappa;
    }
  } else {
    // Reached only for a = 0 with b neither 0 nor 1; the scalars of P stay unread.
    D->dtau *= b;
    D->dkappa *= b;
  }
}

int32_t ipo_corr_alloc(ipoauxt *w, ipocorrt *q)
{
  int32_t st = 0;
  q->q = ipo_scratch_alloc(w->prob, w->prob->n, &st);
  q->qtk = 0.0;
  return st;
}

void ipo_corr_free(ipoauxt *w, ipocorrt *q) { ipo_scratch_free(w->prob, &q->q); }

// Forms the second-order term of a direction: the scaled product of dx and ds for the cones and
// dτ·dκ for the homogenizing pair. q must come from ipo_corr_alloc, because its vector is written
// in place.
void ipo_corr_fromdir(ipoauxt *w, const ipodirt *D, ipocorrt *q)
{
  ipo_res_scaledprod(w, D->dx, D->ds, q->q);
  q->qtk = D->dtau * D->dkappa;
}

// Moves the correction by Z/ν₁ along the cone identity and adds the same amount to the τκ part, so
// both stay on one centering level. It returns the negated amount: Z = −6 and ν₁ = 3 shift by −2
// and return 2. Calling it twice shifts twice.
double ipo_compshift(ipoauxt *w, double X, double Y, double Z, ipocorrt *q)
{
  (void)X;
  (void)Y;
  double t = -Z / w->nu1;
  ipo_cones_addident(w, Z / w->nu1, q->q);
  q->qtk += Z / w->nu1;
  return t;
}

// Coefficients of the complementarity along a step α: its value is the present one plus α(X + Y) +
// α²Z. With x = 2, s = 3, dx = −1, ds = 1 and no τκ part, X = 2, Y = −3 and Z = −1, so a full step
// gives 6 − 1 − 1 = 4 = 1·4.
void ipo_compcoef(ipoauxt *w, const ipodirt *D, double *X, double *Y, double *Z)
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  *X = me->k.dot(p->n, p->x, 1, D->ds, 1) + p->tau * D->dkappa;
  *Y = me->k.dot(p->n, p->s, 1, D->dx, 1) + p->kappa * D->dtau;
  *Z = me->k.dot(p->n, D->dx, 1, D->ds, 1) + D->dtau * D->dkappa;
}

// Fills the terms of a quadratic model of the residuals along the direction. Entries 0 to 6 are
// products of the present residuals with their changes, entries 7 to 13 squared norms of the
// changes, so the total squared residual after a step α is its present value plus 2α·out[6] +
// α²·out[13]. On a scratch shortage out is left untouched.
int32_t ipo_resmodel(ipoauxt *w, const ipodirt *D, double out[14])
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  int32_t st = 0;
  double *rd = ipo_scratch_alloc(p, p->n, &st);
  double *r1 = ipo_scratch_alloc(p, p->m1, &st);
  double *r2 = ipo_scratch_alloc(p, p->m2, &st);
  double *r3 = ipo_scratch_alloc(p, p->m3, &st);
  if (st == 0) {
    ipo_res_dualdir(w, 1.0, D, 0.0, rd);
    ipo_res_primal1dir(w, 1.0, D, 0.0, r1);
    ipo_res_primal2dir(w, 1.0, D, 0.0, r2);
    ipo_res_primal3dir(w, 1.0, D, 0.0, r3);
    double drg = ipo_res_gapdir(w, D);
    out[0] = me->k.dot(p->n, w->rd, 1, rd, 1);
    out[1] = me->k.dot(p->m1, w->rp1, 1, r1, 1);
    out[2] = me->k.dot(p->m2, w->rp2, 1, r2, 1);
    out[3] = me->k.dot(p->m3, w->rp3, 1, r3, 1);
    // Primal subtotal of the three row blocks; the full sum in out[6] builds on it.
    out[4] = out[1] + out[2] + out[3];
    out[5] = w->rg * drg;
    out[6] = out[0] + out[4] + out[5];
    out[7] = me->k.sumsq(p->n, rd, 1);
    out[8] = me->k.sumsq(p->m1, r1, 1);
    out[9] = me->k.sumsq(p->m2, r2, 1);
    out[10] = me->k.sumsq(p->m3, r3, 1);
    out[11] = out[8] + out[9] + out[10];
    out[12] = drg * drg;
    // out[11] is missing here on purpose, as its three terms are already added one by one.
    out[13] = out[7] + out[8] + out[9] + out[10] + out[12];
  }
  // Runs after a shortage as well, because some of the four vectors may have been obtained before
  // the failing request.
  for (double **v : {&rd, &r1, &r2, &r3}) ipo_scratch_free(p, v);
  return st;
}

bool ipo_predtest(ipoauxt *w, double X, double Y, double Z, double alpha, ipo_predflags *f)
{
  (void)X;
  (void)Y;
  double a = w->comptotal, C = std::fabs(Z);
  f->secondorder = true;
  f->spare = false;
  f->shift = false;
  f->corrpass = w->boosts < 2 && w->prob->counters[4] > 0;
  bool accept;
  bool clear = false;
  if (w->boosts != 0) {
    if (C >= 0.9 * a) {
      accept = false;
      // clear is applied after the branches, so it overrides the defaults set above and leaves no
      // correction flag on.
      clear = true;
    } else if (C >= 0.1 * a && alpha <= 0.01) {
      // After a boost, a tiny step with a noticeable second-order term still counts as accepted,
      // but its correction is dropped altogether.
      accept = true;
      clear = true;
    } else {
      accept = true;
      f->shift = C >= 0.1 * a;
    }
  } else {
    if (C >= 2.0 * a) {
      accept = false;
      clear = true;
    } else {
      accept = true;
      f->shift = C >= 0.1 * a;
    }
  }
  if (clear) f->secondorder = f->shift = f->corrpass = false;
  return accept;
}

// Uses D as workspace: on return its fields hold right-hand sides, not a direction. The
// factorization then replaces the main part of dx, dy1 and dτ, and ipo_searchdir_complete turns
// the remainder into the direction. It therefore relies on dx[0..m2), dy2, dy3, ds and dκ staying
// as they are left here. a weights the linear residuals, while b, c and d are passed on to the
// complementarity terms. q may be null when d is 0.
int32_t ipo_searchdir_rhs(ipoauxt *w, ipodirt *D, double a, double b, double c, double d,
                          const ipocorrt *q)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  int32_t r = ipo_secopen(w, IPO_SEC_RHSCOMPL);
  if (r) return r;
  ipo_res_compl(w, b, c, d, d != 0.0 ? q->q : nullptr, 0.0, D->ds);
  D->dkappa = ipo_res_tk(w, b, c, d, d != 0.0 ? q->qtk : 0.0);
  ipo_secclose(w, IPO_SEC_RHSCOMPL, 0);
  if ((r = ipo_secopen(w, IPO_SEC_RHSREST))) return r;
  me->k.scalcopy(p->m1, a, w->rp1, 1, D->dy1, 1);
  // For this one weighting the dual and gap parts are written straight from τ·c, Aᵀy, cᵀx and bᵀy,
  // so rd, rg and the ds and dκ just formed do not enter them. The comparison is exact, so the
  // weights must be passed as these very values; others take the general branch.
  if (a == -1.0 && b == 0.0 && c == 1.0 && d == 0.0) {
    me->k.scalcopy(p->n, p->tau, p->c, 1, D->dx, 1);
    me->k.axpy(p->n, -1.0, w->Aty, 1, D->dx, 1);
    D->dtau = w->cx - w->by;
  } else {
    me->k.scalcopy(p->n, a, w->rd, 1, D->dx, 1);
    me->k.axpy(p->n, -1.0, D->ds, 1, D->dx, 1);
    D->dtau = a * w->rg + D->dkappa;
  }
  if (p->m2 > 0) {
    me->k.scalcopy(p->m2, a, w->rp2, 1, D->dy2, 1);
    // Eliminates the leading block: the scaled primal residual and the dual part are gathered in
    // dy2 and then taken out of the main part through the transposed product. For a·rp2 = 6, s =
    // 2, x = 4 and dx = 1, dy2 becomes 3 + 1 = 4. dx[i] itself is kept, since the
    // back-substitution needs it again.
    for (int32_t i = 0; i < p->m2; ++i) D->dy2[i] = p->s[i] * D->dy2[i] / p->x[i] + D->dx[i];
    ipo_mul_b2struct(w, 1, -1.0, D->dy2, 1.0, D->dx + p->m2);
  }
  if (p->m3 > 0) {
    double g = a;
    const double *p3 = w->rp3;
    ipo_mul_a3sqscaleat(w, g, p3, D->dx);
    // dy3 has to take its product from dx before the next two calls rewrite dx. What is stored
    // here is the start value to which ipo_searchdir_complete adds.
    ipo_mul_a3struct(w, 0, 1.0, D->dx + p->m2, 0.0, D->dy3);
    ipo_zero_listed(w, D->dx);
    ipo_mul_a3listdiag(w, -g, p3, D->dx);
    // Eliminating the third block also moves its residual into the τ row, once through the cost
    // vector and once, with the opposite sign, through b3.
    D->dtau += g * ipo_a3_listdot(w, p3, p->c);
    D->dtau -= g * ipo_a3_listbilin(w, p->b3, p3);
  }
  ipo_secclose(w, IPO_SEC_RHSREST, 0);
  return 0;
}

// Expects the main part of dx, dy1 and dτ to be solved and the other fields to be as
// ipo_searchdir_rhs left them. It can run only once per right-hand side, because it overwrites the
// stored parts with the final direction.
int32_t ipo_searchdir_complete(ipoauxt *w, ipodirt *D)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_COMPLETE);
  if (r) return r;
  int32_t st = 0;
  double *B = ipo_scratch_alloc(p, p->m2, &st);
  if (st) {
    ipo_secclose(w, IPO_SEC_COMPLETE, 0);
    return st;
  }
  if (p->m3 > 0) {
    ipo_mul_a3cross(w, 1.0, D->dx, D->dy3);
    ipo_mul_a3normal(w, D->dtau, p->b3, D->dy3);
    ipo_mul_a3(w, 0, D->dtau, p->c, 1.0, D->dy3);
  }
  if (p->m2 > 0) {
    ipo_mul_b2struct(w, 0, 1.0, D->dx + p->m2, 0.0, B);
    for (int32_t i = 0; i < p->m2; ++i) {
      double u = B[i] - p->b2[i] * D->dtau;
      // dy2 must be updated first, as the next line combines the new dy2 with the old right-hand
      // side in dx[i]. Continuing the case s = 2, x = 4, dy2 = 4, dx = 1 with u = 2 gives dy2 = 3
      // and dx = (3 − 1)·4/2 = 4, so that dx + u = 6, the scaled primal residual of that row.
      D->dy2[i] = D->dy2[i] - u * p->s[i] / p->x[i];
      D->dx[i] = (D->dy2[i] - D->dx[i]) * p->x[i] / p->s[i];
    }
  }
  // Needs dx complete, the leading block included, and so has to follow the loop above.
  ipo_mul_sqscale(w, -1.0, D->dx, 1.0, D->ds);
  // Solves the linearised τκ row for dκ with the final dτ: τ = 2, κ = 4, dτ = 1 and a stored dκ of
  // 3 give 3 − 4/2 = 1.
  D->dkappa -= p->kappa * D->dtau / p->tau;
  ipo_scratch_free(p, &B);
  ipo_secclose(w, IPO_SEC_COMPLETE, 0);
  return 0;
}

// ds := ds − W²·dx above solves the complementarity rows exactly and leaves
// the dual rows to the factorization. Near the end of a conic run the cone
// scaling W² is so ill-conditioned that the rounding of the solve alone
// (refinement cannot remove it) leaves a dual error of several times the
// dual residual in the cone entries: every step then raises the dual
// residual, is undone, and the boosts that follow only enlarge the error.
// There the cone entries of ds come from the dual equation instead, which
// moves the error into the complementarity of the cones, where the
// centering of the next iterations absorbs it. Unrefined solves are left as
// they are: a step undone there turns the refinement on (main loop).
int32_t ipo_searchdir_conedual(ipoauxt *w, ipodirt *D, double a)
{
  ipoprobt *p = w->prob;
  if (w->nq == 0 || w->factormode == 0) return 0;
  const mathenvt *me = ME(w);
  int32_t st = 0;
  double *e = ipo_scratch_alloc(p, p->n, &st);
  if (st) return st;
  // e becomes the dual change of the direction minus its target a·rd, so a has to be the weight
  // given to ipo_searchdir_rhs. An exact solve would leave zero.
  ipo_res_dualdir(w, 1.0, D, 0.0, e);
  me->k.axpy(p->n, -a, w->rd, 1, e, 1);
  // Acts only when the error exceeds the stored dual residual norm; smaller errors leave ds alone.
  // The norm runs over all n entries, though just the quadratic and rotated groups are changed.
  if (std::sqrt(me->k.sumsq(p->n, e, 1)) > w->rdnorm) {
    for (int32_t g = p->g0; g < p->G; ++g) {
      if (p->type[g] != IPO_CONE_QUAD && p->type[g] != IPO_CONE_ROTQ) continue;
      int32_t o = p->offset[g];
      me->k.axpy(p->count[g] * p->dim[g], -1.0, e + o, 1, D->ds + o, 1);
    }
  }
  ipo_scratch_free(p, &e);
  return 0;
}

namespace {

// Dispatches the groups g0 to G − 1 by type, with free and linear groups sharing one handler. The
// leading groups before g0 are not visited, so callers deal with the m2 entries themselves.
template <typename Lin, typename Quad, typename Rot>
void walkmain(ipoauxt *w, Lin lin, Quad quad, Rot rot)
{
  const ipoprobt *p = w->prob;
  for (int32_t g = p->g0; g < p->G; ++g) {
    switch (p->type[g]) {
      case IPO_CONE_FREE:
      case IPO_CONE_LINEAR: lin(g); break;
      case IPO_CONE_QUAD: quad(g); break;
      case IPO_CONE_ROTQ: rot(g); break;
      default: IPO_ASSERT(p->env, false);
    }
  }
}

}  // namespace

// Rebuilds the current scaling from x, s, τ, κ and the cone scaling. The cone routines read η and
// the cone vectors through the set, so these must be up to date first. cur needs its three scalar
// pointers, which a regularised set lacks.
double *ipo_factor_setscaling(ipoauxt *w, iposcalsett *cur)
{
  ipoprobt *p = w->prob;
  IPO_ASSERT(p->env, p->offset[p->g0] == p->m2);
  // Without the accumulator (nonnegative entries alone, no bound rows) the
  // shift is zero throughout.
  double *acc = w->linkacc;
  IPO_ASSERT(p->env, acc || p->m2 == 0);
  if (acc) ipo_zero(p->cotton, p->n, acc);
  for (int32_t g = 0; acc && g < p->g0; ++g) {
    IPO_ASSERT(p->env, p->type[g] == IPO_CONE_LINEAR);
    int32_t o = p->offset[g];
    // For the bound rows the accumulator starts as s/x, the diagonal that the elimination leaves
    // behind.
    ipo_lincone_sdivx(p->count[g] * p->dim[g], p->x + o, p->s + o, acc + o);
  }
  double sigma = 0.0;
  for (int32_t i = 0; i < p->m2; ++i) {
    if (p->b2row.count[i] >= 2) {
      int64_t k = p->b2row.start[i] + 1;
      // The second entry of the row is its link to another variable, which receives the eliminated
      // diagonal times the squared coefficient. With s/x = 0.5, f = 2 and b2 = 3, acc[j] grows by
      // 2 and sigma by 4.5. A row with a single entry adds to sigma alone.
      int32_t j = p->b2row.idx[k];
      double f = p->b2row.val[k];
      acc[j] += acc[i] * f * f;
    }
    sigma += (acc[i] * p->b2[i]) * p->b2[i];
  }
  // Rebased to the main block to match the cone positions, while the linear handler below indexes
  // acc by problem-wide offset.
  const double *shift = acc ? acc + p->m2 : nullptr;
  walkmain(
      w,
      [&](int32_t g) {
        iposcalviewt v;
        ipo_lincone_view(&v, w, cur, g);
        int32_t o = p->offset[g];
        // A free group has no s/x of its own, so its D consists of the accumulated shift alone and
        // cannot be formed without acc.
        IPO_ASSERT(p->env, acc || p->type[g] == IPO_CONE_LINEAR);
        if (p->type[g] == IPO_CONE_FREE)
          ipo_lincone_setdiag(w, acc + o, &v);
        else
          ipo_lincone_setdiagxs(w, acc ? acc + o : nullptr, p->x + o, p->s + o, &v);
      },
      [&](int32_t g) {
        iposcalviewt v;
        ipo_quadcone_scalingview(&v, w, cur, g);
        ipo_quadcone_buildfactors(w, p->dim[g], p->count[g], shift, &v);
      },
      [&](int32_t g) {
        iposcalviewt v;
        ipo_rotqcone_scalingview(&v, w, cur, g);
        ipo_rotqcone_buildfactors(w, p->dim[g], p->count[g], shift, &v);
      });
  *cur->tauratio = p->tau / p->kappa;
  *cur->tauscale = std::sqrt(*cur->tauratio);
  double rho = p->m3 > 0 ? ipo_a3_listnorm(w, p->b3) : 0.0;
  // Cone share of β², taken with the unregularised η and cone vectors; the bound rows and the
  // listed entries contribute sigma and rho.
  double psi = ipo_cones_normaldot(w, w->eta, w->w, p->b3);
  *cur->crosssum = psi + (sigma + rho);
  // The pointer leads into the work record, so the value it shows changes with the next call.
  return cur->crosssum;
}

// Derives reg from cur by a shift delta: linear groups add it to D, and cone groups build a
// shifted scaling and new factors from it. The shift in linkacc is the one left by
// ipo_factor_setscaling, so that call has to come first, with linkacc unchanged in between.
void ipo_factor_regularize(ipoauxt *w, iposcalsett *cur, double delta, iposcalsett *reg)
{
  ipoprobt *p = w->prob;
  IPO_ASSERT(p->env, p->offset[p->g0] == p->m2);
  const double *shift = w->linkacc ? w->linkacc + p->m2 : nullptr;
  walkmain(
      w,
      [&](int32_t g) {
        iposcalviewt vc, vr;
        ipo_lincone_view(&vc, w, cur, g);
        ipo_lincone_view(&vr, w, reg, g);
        ipo_lincone_regularize(w, delta, &vc, &vr);
      },
      [&](int32_t g) {
        iposcalviewt vc, vr;
        ipo_quadcone_scalingview(&vc, w, cur, g);
        ipo_quadcone_scalingview(&vr, w, reg, g);
        ipo_quadcone_buildshiftedfactors(w, p->dim[g], p->count[g], delta, shift, &vc, &vr);
      },
      [&](int32_t g) {
        iposcalviewt vc, vr;
        ipo_rotqcone_scalingview(&vc, w, cur, g);
        ipo_rotqcone_scalingview(&vr, w, reg, g);
        ipo_rotqcone_buildshiftedfactors(w, p->dim[g], p->count[g], delta, shift, &vc, &vr);
      });
}

// Applies the block scaling in place to a vector over the main block. direction nonzero means F,
// zero means F⁻¹, and selector 0 means the current set, any other value the regularised one. It is
// handed to the factorization as a callback with the work record as handle, so w->cur and w->reg
// must stay valid as long as that object may call it.
void ipo_factor_applyscaling(void *handle, int32_t selector, int32_t direction,
                             int32_t transposed, double *v)
{
  ipoauxt *w = static_cast<ipoauxt *>(handle);
  ipoprobt *p = w->prob;
  iposcalsett *set = selector == 0 ? &w->cur : &w->reg;
  walkmain(
      w,
      [&](int32_t g) {
        iposcalviewt view;
        ipo_lincone_view(&view, w, set, g);
        // The linear routines expect the group's first entry, whereas the cone routines below take
        // v whole and add the cone offsets themselves. transposed is ignored here because D^½ is
        // symmetric.
        double *seg = v + p->offset[g] - p->m2;
        if (direction) ipo_lincone_scaleup(w, &view, seg);
        else ipo_lincone_scaledown(w, &view, seg);
      },
      [&](int32_t g) {
        iposcalviewt view;
        ipo_quadcone_scalingview(&view, w, set, g);
        if (direction) ipo_quadcone_applyfactor(w, transposed, p->dim[g], p->count[g], &view, v);
        else ipo_quadcone_applyfactorinv(w, transposed, p->dim[g], p->count[g], &view, v);
      },
      [&](int32_t g) {
        iposcalviewt view;
        ipo_rotqcone_scalingview(&view, w, set, g);
        if (direction) ipo_rotqcone_applyfactor(w, transposed, p->dim[g], p->count[g], &view, v);
        else ipo_rotqcone_applyfactorinv(w, transposed, p->dim[g], p->count[g], &view, v);
      });
}

// Computes the values of the extra column at the listed main entries, from the cone scaling
// applied to b3 and from the eliminated bound rows. η and the cone vectors must be those of the
// present iterate, and the result has to be ready before ipo_factor_factorsolve passes it on.
int32_t ipo_factor_extracol(ipoauxt *w)
{
  ipoprobt *p = w->prob;
  const mathenvt *me = ME(w);
  int32_t r = ipo_secopen(w, IPO_SEC_EXTRACOL);
  if (r) return r;
  // Both parts below add to the values, so old ones must be cleared even when m3 and m2 are zero.
  me->k.zero(w->listedcount, w->listedval, 1);
  if (p->m3 > 0) {
    for (int32_t g = p->g0; g < p->G; ++g) {
      uint32_t t = p->type[g];
      int32_t len = ipo_aux_listlen(w, g);
      // Only cone groups that have listed entries contribute here; the rest keep their zeros.
      if ((t != IPO_CONE_QUAD && t != IPO_CONE_ROTQ) || len == 0) continue;
      for (int32_t j = 0; j < p->count[g]; ++j) {
        int32_t o = p->offset[g] + j * p->dim[g];
        double *out = w->listedval + w->groupfirstlisted[g] + j * p->dim[g];
        double eta = w->eta[w->firstcone[g] + j];
        ipo_cols cols = ipo_cols_at(p, o);
        if (t == IPO_CONE_QUAD)
          ipo_quadcone_splitmul(me, p->dim[g], 1.0, ipo_aux_list(w, g), len, cols, eta, w->w + o, p->b3, 1.0, out);
        else
          ipo_rotqcone_splitmul(me, p->dim[g], 1.0, ipo_aux_list(w, g), len, cols, eta, w->w + o, p->b3, 1.0, out);
      }
    }
  }
  if (p->m2 > 0) {
    int32_t st = 0;
    double *u = ipo_scratch_alloc(p, p->m2, &st);
    if (st) {
      ipo_secclose(w, IPO_SEC_EXTRACOL, 0);
      return st;
    }
    // Weights b2 by the eliminated diagonal s/x: s = 2, b2 = 3 and x = 4 give 1.5. The loop below
    // multiplies this by the matching columns of the bound rows.
    for (int32_t i = 0; i < p->m2; ++i) u[i] = (p->s[i] * p->b2[i]) / p->x[i];
    for (int64_t i = 0; i < w->listedcount; ++i) {
      // Listed positions count from the main block, but the columns of b2col are numbered over the
      // whole problem.
      int32_t col = p->m2 + w->listedpos[i];
      const iposparset &B = p->b2col;
      w->listedval[i] += me->k.doti(B.count[col], B.val + B.start[col], B.idx + B.start[col], u);
    }
    ipo_scratch_free(p, &u);
  }
  ipo_secclose(w, IPO_SEC_EXTRACOL, 0);
  return 0;
}

namespace {

// The closed form of a problem without main entries and with one row.
bool tinycase(ipoauxt *w, double t, double *dy1, double *dtau)
{
  ipoprobt *p = w->prob;
  // False leaves the arguments unchanged, so the caller can go on to the factorization with them.
  if (p->n - p->m2 != 0 || p->m1 != 1) return false;
  *dtau += t;
  double b = p->b1[0], h = b * b;
  // dy1 is overwritten before dτ is formed from its right-hand side, hence the copy. With s = 2,
  // β² = 0.75, b = 2, a right-hand side of 4 and a τ value of 6, dy1 = (4 + 12)/4 = 4 and the last
  // value is −2·4/(4·2) = −1. That is τ̃ of the reduced system, not dτ = s·τ̃. b must not be zero.
  double old = dy1[0];
  dy1[0] = ((1.0 / w->tauratio + w->crosssum) * dy1[0] + *dtau * b) / h;
  *dtau = -b * old / (h * w->tauscale);
  return true;
}

}  // namespace

// Factors the regularised scaling and solves in one call, overwriting the right-hand sides in dx,
// dy1 and dtau. The set must be built and the extra column computed beforehand. The tiny case
// returns without touching the factorization object.
int32_t ipo_factor_factorsolve(ipoauxt *w, int32_t rhsflag, double t, double *dx, double *dy1,
                               double *dtau, double *scratch)
{
  ipoprobt *p = w->prob;
  if (tinycase(w, t, dy1, dtau)) return 0;
  // No absolute regularization up to one boost, then h grows by √10 per boost. At boosts = 3, h is
  // 1e-6·10 = 1e-5, and the parameter receives its square, 1e-10.
  double h = w->boosts < 2 ? 0.0 : 1e-6 * std::pow(3.1622776601683795, w->boosts - 1);
  ipfac_putdouparam(p->ipfac, IPFAC_RTOL_ABSSREGU, h * h);
  ipfac_putintparam(p->ipfac, IPFAC_IPAR_REFINE, w->factormode);
  // The object takes t through a pointer, so it gets a local copy.
  double aux = t;
  int32_t st = p->ipfac->ops->factor(
      p->ipfac, w->boosted, w->reg.dinv, w->reg.store1, w->reg.pairs, w->reg.store2, w->reg.store3,
      nullptr, w, ipo_factor_applyscaling, nullptr, std::sqrt(w->crosssum), NAN, w->tauscale,
      p->A1, p->A1t, nullptr, w->cfactor + p->m2, nullptr, static_cast<int32_t>(w->listedcount),
      w->listedpos, w->listedval, p->b1, rhsflag, &aux, 0, dx, nullptr, dy1, dtau, scratch, 0);
  return ipo_factorresp(st);
}

// Reuses the last factorization for a new right-hand side, so ipo_factor_factorsolve must have
// succeeded on the same scaling. The tiny case is tested here too, because no factorization exists
// for it. The refinement setting is passed again, as factormode may have changed since the
// factorization.
int32_t ipo_factor_solve(ipoauxt *w, double t, double *dx, double *dy1, double *dtau,
                         double *scratch, double *work)
{
  ipoprobt *p = w->prob;
  if (tinycase(w, t, dy1, dtau)) return 0;
  ipfac_putintparam(p->ipfac, IPFAC_IPAR_REFINE, w->factormode);
  double aux = t;
  int32_t st = p->ipfac->ops->solve(p->ipfac, &aux, 0, dx, nullptr, dy1, dtau, scratch, work);
  return ipo_factorresp(st);
}

// The count passes through a double, so values above 2⁵³ lose their lowest digits.
int64_t ipo_factor_work(ipoauxt *w)
{
  return static_cast<int64_t>(bigint_todouble(ipfac_getbigint(w->prob->ipfac, 2)));
}
