// Directions, regularization boosts and step search of the `ipo`
// optimizer: the predictor with its boost loop on factorization failure,
// the choice between the current and the regularised scaling (δ = 10^(k−9)
// at boost level k > 0), the solves for the predictor and for further
// directions on the iteration's factorization, the step to the boundary of
// the cones and of (τ, κ), and the neighbourhood line search.
// Responses: 0, 1 out of memory, 2 factorization failed after the boosts,
// 4 stop from the factorization object, 7 negative step.
#include <cmath>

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
