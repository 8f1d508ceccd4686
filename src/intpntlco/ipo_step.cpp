// Directions, regularization boosts and step search of the `ipo`
// optimizer: the predictor with its boost loop on factorization failure,
// the choice between the current and the regularised scaling (δ = 10^(k−9)
// at boost level k > 0), the solves for the predictor and for further
// directions on the iteration's factorization, the step to the boundary of
// the cones and of (τ, κ), and the neighbourhood line search.
// Responses: 0, 1 out of memory, 2 factorization failed after the boosts,
// 4 stop from the factorization object, 7 negative step.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cpub/sysenv.h"
#include "homo/ipfac.h"
#include "homo/ipfacops.h"
#include "intpntlco/ipo_internal.h"
#include "math/mathenv.h"

namespace {

constexpr double kSqrt10 = 3.1622776601683795;

// τ-row value of the eliminated second and third blocks.
double taurow(const ipoauxt *w, const ipodirt *D)
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = p->menv;
  return -(me->k.dot(p->m2, p->b2, 1, D->dy2, 1) + me->k.dot(p->m3, p->b3, 1, D->dy3, 1));
}

int32_t boost(ipoauxt *w, int32_t by)
{
  w->boosts += by;
  w->boosted = w->boosts > 0;
  return ipo_setregularization(w);
}

// The errors of D in the rows the factorization solves: the primal blocks,
// the dual rows and the gap row against their targets a·r. The
// complementarity rows hold by construction (ds and dκ are formed from
// them). Returns the squared errors of the three parts in E.
void direrrors(ipoauxt *w, const ipodirt *D, double a, double *e1, double *e2, double *e3,
               double *ed, double E[3])
{
  const ipoprobt *p = w->prob;
  const mathenvt *me = p->menv;
  me->k.copy64(p->m1, w->rp1, 1, e1, 1);
  me->k.copy64(p->m2, w->rp2, 1, e2, 1);
  me->k.copy64(p->m3, w->rp3, 1, e3, 1);
  ipo_copy(p->cotton, p->n, w->rd, ed);
  ipo_res_primal1dir(w, -1.0, D, a, e1);
  ipo_res_primal2dir(w, -1.0, D, a, e2);
  ipo_res_primal3dir(w, -1.0, D, a, e3);
  ipo_res_dualdir(w, -1.0, D, a, ed);
  double eg = a * w->rg - ipo_res_gapdir(w, D);
  E[0] = me->k.sumsq(p->m1, e1, 1) + me->k.sumsq(p->m2, e2, 1) + me->k.sumsq(p->m3, e3, 1);
  E[1] = me->k.sumsq(p->n, ed, 1);
  E[2] = eg * eg;
}

bool direrrorlarge(const ipoauxt *w, const double E[3])
{
  constexpr double f = 1e-4;  // (1e-2)²: an error of 1% of a residual
  return E[0] > f * w->rp2sq || E[1] > f * w->rd2 || E[2] > f * w->rg * w->rg;
}

// Refinement of a solved direction in the unreduced rows. The solves refine
// the reduced system of the factorization and stop when its corrections no
// longer shrink; near the optimum of a badly scaled problem (greenbea
// without presolve) a factor with lifted pivots, or one whose pivot
// threshold was raised after an undone step, can still leave the primal
// rows an error of a thousand times their residual, and the steps along
// such directions are undone until the run stalls. When an error of more
// than 1% of a residual remains in the primal, dual or gap rows, the error
// becomes the right-hand side of a correction solved with the same factor
// (the residual vectors are exchanged for the errors for the length of that
// solve); a correction is kept while it lowers the error, at most two.
// Unrefined solves (factormode 0) are left alone: an undone step there
// turns the refinement on first (main loop). Cone groups have their own
// repair of the dual rows (ipo_searchdir_conedual).
int32_t refinedirection(ipoauxt *w, ipodirt *D, double a)
{
  ipoprobt *p = w->prob;
  if (w->factormode == 0 || w->nq != 0) return 0;
  int32_t st = 0;
  double *e1 = ipo_scratch_alloc(p, p->m1, &st);
  double *e2 = ipo_scratch_alloc(p, p->m2, &st);
  double *e3 = ipo_scratch_alloc(p, p->m3, &st);
  double *ed = ipo_scratch_alloc(p, p->n, &st);
  ipodirt C{};
  if (!st) st = ipo_dir_alloc(w, &C);
  double E[3], En[3];
  if (!st) direrrors(w, D, a, e1, e2, e3, ed, E);
  for (int32_t pass = 0; !st && pass < 2 && direrrorlarge(w, E); ++pass) {
    double *rp1 = w->rp1, *rp2 = w->rp2, *rp3 = w->rp3, *rd = w->rd, rg = w->rg;
    double eg = a * rg - ipo_res_gapdir(w, D);
    w->rp1 = e1;
    w->rp2 = e2;
    w->rp3 = e3;
    w->rd = ed;
    w->rg = eg;
    st = ipo_searchdir_rhs(w, &C, 1.0, 0.0, 0.0, 0.0, nullptr);
    double t = st ? 0.0 : taurow(w, &C);
    if (!st) st = ipo_factor_solve(w, t, C.dx + p->m2, C.dy1, &C.dtau, w->scratch, nullptr);
    if (!st) {
      C.dtau *= w->tauscale;
      st = ipo_searchdir_complete(w, &C);
    }
    w->rp1 = rp1;
    w->rp2 = rp2;
    w->rp3 = rp3;
    w->rd = rd;
    w->rg = rg;
    if (st) break;
    ipo_dircombine(w, 1.0, D, 1.0, &C);
    direrrors(w, &C, a, e1, e2, e3, ed, En);
    if (!(En[0] + En[1] + En[2] < E[0] + E[1] + E[2])) break;
    ipo_dir_copy(w, &C, D);
    std::copy(En, En + 3, E);
  }
  ipo_dir_free(w, &C);
  for (double **v : {&e1, &e2, &e3, &ed}) ipo_scratch_free(p, v);
  return st;
}

}  // namespace

int32_t ipo_predictor(ipoauxt *w, ipodirt *D)
{
  int32_t r = ipo_secopen(w, IPO_SEC_PREDSOLVE);
  if (r) return r;
  int32_t status = ipo_searchdir_rhs(w, D, -1.0, 0.0, 1.0, 0.0, nullptr);
  double t = status ? 0.0 : taurow(w, D);
  if (!status) status = ipo_factor_extracol(w);
  if (!status) status = ipo_setregularization(w);
  if (!status) status = ipo_affinesolve(w, D, t);
  // A failed factorization first raises the factorization's relative pivot
  // regularization (setting 3) while it is at most 1e-8, whatever the boost
  // level: a level raised by a rejected step leaves that setting untouched,
  // and jumping two levels instead (δ grows a hundredfold) gives directions
  // whose dual residual grows, which the residual cap then answers with
  // more boosts until the run stalls. The setting never decreases, so this
  // costs a few retries per run; after them every failure adds two levels.
  while (status == IPO_RESP_FACTOR) {
    w->factormode = 4;
    if (w->boosts > 11) break;
    status = ipo_raisepivotthreshold(w) ? 0 : boost(w, 2);
    if (status) break;
    status = ipo_affinesolve(w, D, t);
  }
  ipo_secclose(w, IPO_SEC_PREDSOLVE, 0);
  if (status) return status;
  status = ipo_searchdir_complete(w, D);
  if (!status) status = refinedirection(w, D, -1.0);
  return status ? status : ipo_searchdir_conedual(w, D, -1.0);
}

bool ipo_raisepivotthreshold(ipoauxt *w)
{
  ipfact *fac = w->prob->ipfac;
  double s3 = ipfac_getdouparam(fac, IPFAC_DPAR_RELREG);
  if (!(s3 <= 1e-8)) return false;
  ipfac_putdouparam(fac, IPFAC_DPAR_RELREG,
                    std::fmax(100.0 * s3, ipfac_getdouparam(fac, IPFAC_DPAR_RELTOL)));
  return true;
}

int32_t ipo_setregularization(ipoauxt *w)
{
  if (ipo_secopen(w, IPO_SEC_SETREG)) return 0;
  int32_t r = w->boosts > 0 ? ipo_aux_makeregular(w) : 0;
  if (r == 0) {
    ipo_scalset_regular(&w->reg, w);
    if (w->boosts > 0) {
      double d = 1e-4 * std::pow(kSqrt10, w->boosts - 1);
      ipo_factor_regularize(w, &w->cur, d * d, &w->reg);
    }
  }
  ipo_secclose(w, IPO_SEC_SETREG, 0);
  return r;
}

// The solves' work vector (the factorization object's z, which no caller
// reads) is the work record's scratch vector: it is free while they run.
int32_t ipo_affinesolve(ipoauxt *w, ipodirt *D, double t)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_AFFINESOLVE);
  if (r) return r;
  int32_t st = ipo_factor_factorsolve(w, 1, t, D->dx + p->m2, D->dy1, &D->dtau, w->scratch);
  if (!st) D->dtau *= w->tauscale;
  if (w->iter == 0 && ipfac_getcount(p->ipfac, 18) > 0) {
    sysenv_printf(p->env, "Start regularizing num boosts: %d\n", ipfac_getcount(p->ipfac, 18));
    w->factormode = 4;
  }
  ipo_secclose(w, IPO_SEC_AFFINESOLVE, ipo_factor_work(w));
  return st;
}

int32_t ipo_maxstep(ipoauxt *w, const ipodirt *D, double *alpha)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_MAXSTEP);
  if (r) return r;
  double a = ipo_cones_maxstep(w, 1.0, p->x, p->s, D->dx, D->ds);
  if (p->tau + a * D->dtau < 0) a = std::fmin(a, -p->tau / D->dtau);
  if (p->kappa + a * D->dkappa < 0) a = std::fmin(a, -p->kappa / D->dkappa);
  *alpha = a;
  ipo_secclose(w, IPO_SEC_MAXSTEP, 0);
  return a < 0 ? IPO_RESP_NUMERICAL_FAILURE : 0;
}

int32_t ipo_direction(ipoauxt *w, ipodirt *D, double a, double b, double c, double d, ipocorrt *q)
{
  ipoprobt *p = w->prob;
  int32_t r = ipo_secopen(w, IPO_SEC_DIRSOLVE);
  if (r) return r;
  int32_t st = ipo_searchdir_rhs(w, D, a, b, c, d, q);
  double t = st ? 0.0 : taurow(w, D);
  if (!st) {
    st = ipo_factor_solve(w, t, D->dx + p->m2, D->dy1, &D->dtau, w->scratch, q ? q->q : nullptr);
    if (!st) D->dtau *= w->tauscale;
  }
  ipo_secclose(w, IPO_SEC_DIRSOLVE, 0);
  if (st) return st;
  st = ipo_searchdir_complete(w, D);
  if (!st) st = refinedirection(w, D, a);
  return st ? st : ipo_searchdir_conedual(w, D, a);
}

double ipo_nbhdsearch(ipoauxt *w, double gamma, const ipodirt *D, double X, double Y, double Z,
                      double minstep, double alphamax)
{
  static const double frac[12] = {1.0, 0.9999, 0.999, 0.99, 0.9, 0.8, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1};
  ipoprobt *p = w->prob;
  bool open = ipo_secopen(w, IPO_SEC_NBHD) == 0;
  double nu = static_cast<double>(static_cast<int64_t>(w->nu1));
  double a = 0.0;
  for (int32_t i = 0;; ++i) {
    a = i <= 11 ? w->stepfrac * alphamax * frac[i] : a / 10.0;
    if (a < minstep || std::isnan(a)) break;
    double theta = gamma * (w->comptotal + (X + Y) * a + Z * a * a) / nu;
    if ((p->tau + a * D->dtau) * (p->kappa + a * D->dkappa) >= theta &&
        ipo_cones_nbhdtest(w, a, p->x, p->s, D->dx, D->ds, theta))
      break;
  }
  if (open) ipo_secclose(w, IPO_SEC_NBHD, 0);
  return a;
}
