// Quality measures of a stored solution (see zolmasol.h): objective values,
// activities and dual residuals, and the violations of bounds, constraints,
// domains, legacy cones, affine conic and disjunctive constraints and
// matrix variables.
//
// Notation for solution k: x = xx, w its certificate weight, s = +1 when
// minimizing and -1 when maximizing. The bound violation of a value v
// against key, l, u is bv = max(l - v, 0) for a key with a lower side, then
// the larger of that and v - u for a key with an upper side. Every "larger
// of" passes over a NaN operand (std::fmax). The distance of (a, z) with
// |z| = r to the quadratic cone is q(a, r) = 0 for r <= a, (r - a)/sqrt(2)
// for -r <= a < r, sqrt(a^2 + r^2) for a < -r.
//
// The linear, conic and semidefinite parts of activities and residuals come
// from the conic evaluation (zolmaco_eval.h); quadratic terms are added
// here. Failures are reported and returned; scratch comes from the task's
// first buffer environment.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "math/mathext.h"
#include "zolma/drivers/zolmaco_eval.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

double boundviolation(double v, int32_t bk, double l, double u)
{
  const double lower = haslower(bk) ? std::fmax(l - v, 0.0) : 0.0;
  return hasupper(bk) ? std::fmax(v - u, lower) : lower;
}

double sensefactor(const zlmtaskt *task)
{
  return zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
}

double quaddistance(double a, double r)
{
  if (r <= a) return 0.0;
  if (-r <= a) return (r - a) / kSqrt2;
  return std::sqrt(a * a + r * r);
}

// ---- Quadratic terms (lower-triangle triplets in [b, e)) ------------------------------

// 1/2 x'Qx in extended precision (see zolmasol_halfquadform).
double halfquadform(const zlmtaskt *task, int32_t b, int32_t e, const double *x)
{
  return zolmasol_halfquadform(e - b, task->qsubi + b, task->qsubj + b, task->qval + b, x);
}

bool hasqcon(const zlmtaskt *task, int32_t i)
{
  return task->qconbeg && task->qconend[i] > task->qconbeg[i];
}

// The quadratic parts of the activities and residuals: act_i += 1/2 x'Q_i x,
// rx += w Q0 x - sum_i y_i Q_i x. The products go onto rx in extended
// precision and are rounded once: at an optimum the gradients of the terms
// cancel c - A'y, and each of their entries, a sum of terms far larger than
// itself when Q nearly annihilates x, would otherwise carry the double
// rounding of those terms into the residual it is measured by.
int32_t addquadraticterms(zlmtaskt *task, int32_t k, double *act, double w, double *rx)
{
  const double *x = zolmasol_getxx(task, k), *y = zolmasol_gety(task, k);
  for (int32_t i = 0; act && i < task->numcon; ++i)
    if (hasqcon(task, i)) act[i] += halfquadform(task, task->qconbeg[i], task->qconend[i], x);
  if (!rx || task->numvar == 0) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  long double *acc = ZOLMABUF_ALLOC(task, task->numvar, long double, &r);
  if (r != ZLM_RES_OK) return r;
  std::copy_n(rx, task->numvar, acc);
  auto add = [&](int32_t b, int32_t e, double alpha) {
    zolmasol_accumqx(e - b, task->qsubi + b, task->qsubj + b, task->qval + b, alpha, x, acc);
  };
  add(task->qobjbeg, task->qobjend, w);
  for (int32_t i = 0; zolmasol_hasduals(k) && i < task->numcon; ++i)
    if (hasqcon(task, i)) add(task->qconbeg[i], task->qconend[i], -y[i]);
  for (int32_t j = 0; j < task->numvar; ++j) rx[j] = static_cast<double>(acc[j]);
  ZOLMABUF_FREE(task, acc);
  return ZLM_RES_OK;
}

// The packed semidefinite values of solution k for evaluation: the interior
// solution's barx at the current packed length, or zeros (from the zeroed
// scratch environment, given back untouched) for a type without barx.
struct barview {
  zlmtaskt *task;
  const double *values = nullptr;
  double *zeros = nullptr;

  int32_t take(int32_t k)
  {
    if (task->numbarvar == 0) return ZLM_RES_OK;
    if (zolmasol_hasconic(k)) {
      if (const int32_t r = zolmasol_syncbarx(task, k)) return r;
      values = zolmasol_getbarx(task, k);
      return ZLM_RES_OK;
    }
    int32_t r = ZLM_RES_OK;
    zeros = ZOLMABUF_ALLOC2(task, zolmadat_getlenbarvartot(task), double, &r);
    values = zeros;
    return r;
  }
  ~barview() { ZOLMABUF_FREE2(task, zeros); }
};

}  // namespace

// ---- Quadratic forms in extended precision ------------------------------------------------

// Along a direction that Q (or nearly) annihilates, the terms can be far
// larger than the form: a rank-one Q at x of size 1e8 has terms of 2.25e16
// whose double products and sum are each rounded by a few units, which put
// the objective 4 off where the form itself is 1e-16.
double zolmasol_halfquadform(int64_t count, const int32_t *qi, const int32_t *qj, const double *qv,
                             const double *x, double *terms)
{
  long double sum = 0.0L, size = 0.0L;
  for (int64_t t = 0; t < count; ++t) {
    const int32_t i = qi[t], j = qj[t];
    long double v = static_cast<long double>(qv[t]) * x[i] * x[j];
    if (i == j) v *= 0.5L;
    sum += v;
    size += std::fabs(v);
  }
  if (terms) *terms = static_cast<double>(size);
  return static_cast<double>(sum);
}

void zolmasol_accumqx(int64_t count, const int32_t *qi, const int32_t *qj, const double *qv,
                      double alpha, const double *x, long double *acc)
{
  for (int64_t t = 0; t < count; ++t) {
    const int32_t i = qi[t], j = qj[t];
    const long double q = static_cast<long double>(alpha) * qv[t];
    acc[i] += q * x[j];
    if (i != j) acc[j] += q * x[i];
  }
}

// ---- Objective values ---------------------------------------------------------------------

int32_t zolmasol_primalobj(zlmtaskt *task, int32_t k, double *pobj)
{
  if (zolmadat_hasnoq(task)) return zolmaco_primalobj(task, k, pobj);
  const double *x = zolmasol_getxx(task, k);
  *pobj = task->math->k.dot(task->numvar, task->c, 1, x, 1) +
          halfquadform(task, task->qobjbeg, task->qobjend, x) +
          zolmasol_isprimalfeaslike(task, k) * task->cfix;
  return ZLM_RES_OK;
}

int32_t zolmasol_dualobj(zlmtaskt *task, int32_t k, double *dobj)
{
  double obj = 0.0;
  if (const int32_t r = zolmaco_dualobj(task, k, &obj)) return r;
  if (!zolmadat_hasnoq(task)) {
    const double *x = zolmasol_getxx(task, k), *y = zolmasol_gety(task, k);
    obj -= halfquadform(task, task->qobjbeg, task->qobjend, x);
    for (int32_t i = 0; i < task->numcon; ++i)
      if (hasqcon(task, i))
        obj += y[i] * halfquadform(task, task->qconbeg[i], task->qconend[i], x);
  }
  *dobj = obj;
  return ZLM_RES_OK;
}

// ---- Activities and per-item violations -----------------------------------------------------

int32_t zolmasol_evalactivities(zlmtaskt *task, int32_t k, double *act, double *ycopy, double w,
                                double *rx, double *rbar)
{
  if (const int32_t r = zolmaco_evalactivities(task, k, act, w, ycopy, rx, rbar)) return r;
  if (zolmadat_hasnoq(task)) return ZLM_RES_OK;
  return addquadraticterms(task, k, act, w, rx);
}

namespace {

// The dual violation of one item: its residual and the sign conditions of
// its bound duals (-s sl for a lower side, |sl| without one; likewise su).
double dualitem(double residual, int32_t bk, double s, double sl, double su)
{
  const double l = haslower(bk) ? -s * sl : std::fabs(sl);
  const double u = hasupper(bk) ? -s * su : std::fabs(su);
  return std::fmax(std::fabs(residual), std::fmax(l, u));
}

int32_t dualbarvars(zlmtaskt *task, int32_t k, const double *rbar, double *dbarvar)
{
  if (const int32_t r = zolmaco_dviolbarvar(task, k, task->numbarvar, nullptr, dbarvar)) return r;
  const double *bars = zolmasol_getbars(task, k);
  for (int32_t j = 0; j < task->numbarvar; ++j) {
    const int64_t b = task->barvaroffset[j], e = b + zolmadat_getlenbarvar(task, j);
    double most = 0.0;
    for (int64_t p = b; p < e; ++p) most = std::fmax(most, std::fabs(rbar[p] - bars[p]));
    dbarvar[j] = std::fmax(dbarvar[j], most);
  }
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmasol_itemviolations(zlmtaskt *task, int32_t k, double *pcon, double *pvar,
                                double *pbarvar, double *dcon, double *dvar, double *dbarvar)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double w = zolmasol_isprimalfeaslike(task, k), s = sensefactor(task);
  const bool duals = zolmasol_hasduals(k), conic = zolmasol_hasconic(k);
  int32_t r = ZLM_RES_OK;
  double *rbar = nullptr;
  if (dbarvar && conic && task->numbarvar > 0)
    rbar = ZOLMABUF_ALLOC(task, zolmadat_getlenbarvartot(task), double, &r);
  if (r == ZLM_RES_OK && (pcon || dcon || dvar || rbar))
    r = zolmasol_evalactivities(task, k, pcon, duals ? dcon : nullptr, w, duals ? dvar : nullptr,
                                rbar);
  if (r == ZLM_RES_OK && conic && dbarvar && task->numbarvar > 0)
    r = dualbarvars(task, k, rbar, dbarvar);
  ZOLMABUF_FREE(task, rbar);
  if (r != ZLM_RES_OK) return r;

  const zolmasol_solution &v = task->sol[k];
  for (int32_t i = 0; pcon && i < m; ++i)
    pcon[i] = std::fmax(std::fabs(pcon[i] - v.xc[i]),
                        boundviolation(v.xc[i], task->bkc[i], w * task->blc[i], w * task->buc[i]));
  for (int32_t j = 0; pvar && j < n; ++j)
    pvar[j] = boundviolation(v.xx[j], task->bkx[j], w * task->blx[j], w * task->bux[j]);
  if (pbarvar) {
    std::fill_n(pbarvar, task->numbarvar, 0.0);
    if (conic && task->numbarvar > 0)
      if ((r = zolmaco_pviolbarvar(task, k, task->numbarvar, nullptr, pbarvar))) return r;
  }
  for (int32_t i = 0; dcon && i < m; ++i)
    dcon[i] = duals ? dualitem(dcon[i] - v.slc[i] + v.suc[i], task->bkc[i], s, v.slc[i], v.suc[i])
                    : 0.0;
  for (int32_t j = 0; dvar && j < n; ++j) {
    const double snx = conic ? v.snx[j] : 0.0;
    dvar[j] = duals ? dualitem(dvar[j] - v.slx[j] + v.sux[j] - snx, task->bkx[j], s, v.slx[j],
                               v.sux[j])
                    : 0.0;
  }
  if (dbarvar && !conic) std::fill_n(dbarvar, task->numbarvar, 0.0);
  return ZLM_RES_OK;
}

// ---- Semidefinite, domain and cone violations ------------------------------------------------

int32_t zolmasol_psdviolation(zlmtaskt *task, int32_t d, double t, double offscale,
                              const double *packed, double *viol)
{
  int32_t r = ZLM_RES_OK;
  const int64_t dd = static_cast<int64_t>(d) * d;
  double *a = ZOLMABUF_ALLOC(task, dd, double, &r);
  if (r != ZLM_RES_OK) return r;
  for (int32_t j = 0, p = 0; j < d; ++j)
    for (int32_t i = j; i < d; ++i, ++p)
      a[i + static_cast<int64_t>(j) * d] = t * (i == j ? packed[p] : offscale * packed[p]);
  mathenvt *math = task->math;
  int32_t status = 0;
  double lmin = 0.0;
  math->k.statusinit(math, 0, &status);
  math->k.mineig(math, MATHENV_LOWER, &lmin, d, a, d, &status);
  ZOLMABUF_FREE(task, a);
  if (status == MATHENV_ERR_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  if (status != 0)
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the smallest eigenvalue could not be computed");
  *viol = std::fmax(0.0, -lmin);
  return ZLM_RES_OK;
}

namespace {

enum class cone { exp, dualexp, pow, dualpow, geo, dualgeo };

// The Euclidean distance of u (n entries) to one of the nonlinear cones;
// nleft weights alpha (summing to 1) for the power cones. A heuristic
// projection of the exponential cones (no root bracket) still bounds the
// distance and is accepted.
int32_t conedistance(zlmtaskt *task, cone c, int32_t n, int32_t nleft, const double *alpha,
                     const double *u, double *dist)
{
  int32_t r = ZLM_RES_OK;
  double *proj = ZOLMABUF_ALLOC(task, n, double, &r);
  double *residual = ZOLMABUF_ALLOC(task, n, double, &r);
  int32_t status = MATHEXT_OK;
  sysenvt *sys = task->sys;
  mathenvt *math = task->math;
  if (r == ZLM_RES_OK) {
    switch (c) {
    case cone::exp: status = mathext_projexpcone(sys, u, proj, residual, dist); break;
    case cone::dualexp: status = mathext_projdualexpcone(sys, u, proj, residual, dist); break;
    case cone::pow:
      status = mathext_projpowcone(sys, math, n, nleft, alpha, u, proj, residual, dist);
      break;
    case cone::dualpow:
      status = mathext_projdualpowcone(sys, math, n, nleft, alpha, u, proj, residual, dist);
      break;
    case cone::geo:
      status = mathext_projgeomeancone(sys, task->bufa, math, n, u, proj, residual, dist);
      break;
    case cone::dualgeo:
      status = mathext_projdualgeomeancone(sys, task->bufa, math, n, u, proj, residual, dist);
      break;
    }
  }
  ZOLMABUF_FREE(task, residual);
  ZOLMABUF_FREE(task, proj);
  if (r != ZLM_RES_OK) return r;
  if (status == MATHEXT_ERR_SCRATCH) return resreport_err_space(__FILE__, __LINE__, task);
  if (status == MATHEXT_ERR_BRACKET) return ZLM_RES_OK;
  return zolmalog_checkmr(task, status, __FILE__, __LINE__);
}

double rotateddistance(int64_t n, const double *u)
{
  const double a = (u[0] + u[1]) / kSqrt2, b = (u[0] - u[1]) / kSqrt2;
  double sq = b * b;
  for (int64_t i = 2; i < n; ++i) sq += u[i] * u[i];
  return quaddistance(a, std::sqrt(sq));
}

double linearviolation(int32_t type, bool primal, int64_t n, const double *u)
{
  double most = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    switch (type) {
    case ZLM_DOMAIN_R:
      if (!primal) most = std::fmax(most, std::fabs(u[i]));
      break;
    case ZLM_DOMAIN_RZERO:
      if (primal) most = std::fmax(most, std::fabs(u[i]));
      break;
    case ZLM_DOMAIN_RPLUS: most = std::fmax(most, -u[i]); break;
    default: most = std::fmax(most, u[i]); break;
    }
  }
  return most;
}

// The nonlinear cone measured for a domain type: the domain's own cone on
// its primal side, its dual on the dual side.
cone conefor(int32_t type, bool primal)
{
  switch (type) {
  case ZLM_DOMAIN_PRIMAL_EXP_CONE: return primal ? cone::exp : cone::dualexp;
  case ZLM_DOMAIN_DUAL_EXP_CONE: return primal ? cone::dualexp : cone::exp;
  case ZLM_DOMAIN_PRIMAL_POWER_CONE: return primal ? cone::pow : cone::dualpow;
  case ZLM_DOMAIN_DUAL_POWER_CONE: return primal ? cone::dualpow : cone::pow;
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE: return primal ? cone::geo : cone::dualgeo;
  default: return primal ? cone::dualgeo : cone::geo;
  }
}

// The order d of a vectorized semidefinite block of n = d(d+1)/2 entries.
int32_t svecorder(int64_t n)
{
  return static_cast<int32_t>((std::sqrt(8.0 * static_cast<double>(n) + 1.0) - 1.0) / 2.0 + 0.5);
}

int32_t powerdomain(zlmtaskt *task, int64_t d, cone c, int32_t n, const double *u, double *viol)
{
  const zolmadomain_power *p = zolmadomain_getparams(task, d);
  int32_t r = ZLM_RES_OK;
  double *alpha = ZOLMABUF_ALLOC(task, std::max(p->nleft, 1), double, &r);
  if (r != ZLM_RES_OK) return r;
  double sum = 0.0;
  for (int32_t k = 0; k < p->nleft; ++k) sum += p->alpha[k];
  for (int32_t k = 0; k < p->nleft; ++k) alpha[k] = p->alpha[k] / sum;
  r = conedistance(task, c, n, p->nleft, alpha, u, viol);
  ZOLMABUF_FREE(task, alpha);
  return r;
}

int32_t domainof(zlmtaskt *task, int64_t d, bool primal, const double *u, double *viol)
{
  const int32_t type = zolmadomain_gettype(task, d);
  const int64_t n = zolmadomain_getsize(task, d);
  switch (type) {
  case ZLM_DOMAIN_R:
  case ZLM_DOMAIN_RZERO:
  case ZLM_DOMAIN_RPLUS:
  case ZLM_DOMAIN_RMINUS: *viol = linearviolation(type, primal, n, u); return ZLM_RES_OK;
  case ZLM_DOMAIN_QUADRATIC_CONE:
    *viol = quaddistance(u[0], task->math->k.nrm264(n - 1, u + 1, 1));
    return ZLM_RES_OK;
  case ZLM_DOMAIN_RQUADRATIC_CONE: *viol = rotateddistance(n, u); return ZLM_RES_OK;
  case ZLM_DOMAIN_PRIMAL_EXP_CONE:
  case ZLM_DOMAIN_DUAL_EXP_CONE:
  case ZLM_DOMAIN_PRIMAL_GEO_MEAN_CONE:
  case ZLM_DOMAIN_DUAL_GEO_MEAN_CONE:
    return conedistance(task, conefor(type, primal), static_cast<int32_t>(n), 0, nullptr, u,
                        viol);
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
  case ZLM_DOMAIN_DUAL_POWER_CONE:
    return powerdomain(task, d, conefor(type, primal), static_cast<int32_t>(n), u, viol);
  case ZLM_DOMAIN_SVEC_PSD_CONE:
    return zolmasol_psdviolation(task, svecorder(n), 1.0, 1.0 / kSqrt2, u, viol);
  default:
    ZLM_echotask(task, ZLM_STREAM_MSG, "domain type: %d\n", type);
    zolmasys_assert(task, __FILE__, __LINE__, 0);
    return ZLM_RES_ERR_INTERNAL;
  }
}

}  // namespace

int32_t zolmasol_domainviolation(zlmtaskt *task, int64_t d, int32_t primal, double t,
                                 const double *v, double *viol)
{
  const int64_t n = zolmadomain_getsize(task, d);
  int32_t r = ZLM_RES_OK;
  double *u = ZOLMABUF_ALLOC(task, std::max<int64_t>(n, 1), double, &r);
  if (r != ZLM_RES_OK) return r;
  for (int64_t i = 0; i < n; ++i) u[i] = t * v[i];
  r = domainof(task, d, primal != 0, u, viol);
  ZOLMABUF_FREE(task, u);
  return r;
}

int32_t zolmasol_coneviolation(zlmtaskt *task, int32_t k, int32_t primal, double t,
                               const double *vector, double *viol)
{
  const int32_t n = zolmadat_getconesize(task, k), type = zolmadat_getconetype(task, k);
  const int32_t *members = zolmadat_getconemembers(task, k);
  int32_t r = ZLM_RES_OK;
  double *u = ZOLMABUF_ALLOC(task, std::max(n, 1), double, &r);
  if (r != ZLM_RES_OK) return r;
  for (int32_t i = 0; i < n; ++i) u[i] = t * vector[members[i]];
  const double par = zolmadat_getconepar(task, k);
  const double alpha[2] = {par, 1.0 - par};
  switch (type) {
  case ZLM_CT_QUAD: *viol = quaddistance(u[0], task->math->k.nrm2(n - 1, u + 1, 1)); break;
  case ZLM_CT_RQUAD: *viol = rotateddistance(n, u); break;
  case ZLM_CT_PEXP:
    r = conedistance(task, primal ? cone::exp : cone::dualexp, n, 0, nullptr, u, viol);
    break;
  case ZLM_CT_DEXP:
    r = conedistance(task, primal ? cone::dualexp : cone::exp, n, 0, nullptr, u, viol);
    break;
  case ZLM_CT_PPOW:
    r = conedistance(task, primal ? cone::pow : cone::dualpow, n, 2, alpha, u, viol);
    break;
  case ZLM_CT_DPOW:
    r = conedistance(task, primal ? cone::dualpow : cone::pow, n, 2, alpha, u, viol);
    break;
  default: *viol = primal ? linearviolation(ZLM_DOMAIN_RZERO, true, n, u) : 0.0; break;
  }
  ZOLMABUF_FREE(task, u);
  if (r == ZLM_RES_OK && *viol < 0.0)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "viol: %e", *viol);
  return r;
}

// ---- Affine conic and disjunctive constraints ------------------------------------------------

namespace {

int64_t largestaccdim(const zlmtaskt *task)
{
  int64_t most = 1;
  for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i)
    most = std::max(most, zolmaacc_getdim(task, i));
  return most;
}

}  // namespace

int32_t zolmasol_accviolations(zlmtaskt *task, int32_t k, int64_t num, const int64_t *list,
                               double *viol)
{
  const int64_t count = list ? num : zolmaacc_getnumacc(task);
  if (count <= 0) return ZLM_RES_OK;
  const double w = zolmasol_isprimalfeaslike(task, k);
  barview bar{task};
  int32_t r = bar.take(k);
  double *act = ZOLMABUF_ALLOC(task, largestaccdim(task), double, &r);
  for (int64_t q = 0; r == ZLM_RES_OK && q < count; ++q) {
    const int64_t a = list ? list[q] : q;
    std::fill_n(act, zolmaacc_getdim(task, a), 0.0);
    r = zolmaacc_evalactivity(task, a, 1.0, w, w, zolmasol_getxx(task, k), bar.values,
                              task->barvaroffset, 0.0, act);
    if (r == ZLM_RES_OK)
      r = zolmasol_domainviolation(task, zolmaacc_getdomidx(task, a), 1, 1.0, act, viol + q);
  }
  ZOLMABUF_FREE(task, act);
  return r;
}

int32_t zolmasol_accdualviolations(zlmtaskt *task, int64_t num, const int64_t *list,
                                   double *viol)
{
  const int64_t count = list ? num : zolmaacc_getnumacc(task);
  const double s = sensefactor(task);
  for (int64_t q = 0; q < count; ++q) {
    const int64_t a = list ? list[q] : q;
    if (const int32_t r = zolmasol_domainviolation(task, zolmaacc_getdomidx(task, a), 0, s,
                                                   zolmasol_getdoty(task, ZLM_SOL_ITR, a),
                                                   viol + q))
      return r;
  }
  return ZLM_RES_OK;
}

namespace {

// The violation of one DJC at the point (x, barx): the smallest over its
// terms of the largest violation among the term's domains (0 for a term
// without domains and for a DJC without terms).
int32_t djcviolation(zlmtaskt *task, int64_t i, const double *x, const double *barx,
                     double *values, double *viol)
{
  const int64_t numafe = zolmadjc_getnumafe(task, i), numterm = zolmadjc_getnumterm(task, i);
  const int64_t *domains = zolmadjc_getdomidx(task, i), *sizes = zolmadjc_gettermsize(task, i);
  const double *b = zolmadjc_getb(task, i);
  if (const int32_t r = zolmaafe_eval(task, 1.0, 1.0, numafe, zolmadjc_getafeidx(task, i), x,
                                      barx, task->barvaroffset, 0.0, values))
    return r;
  for (int64_t e = 0; e < numafe; ++e) values[e] -= b[e];
  double least = 0.0;
  int64_t dom = 0, row = 0;
  for (int64_t t = 0; t < numterm; ++t) {
    double term = 0.0;
    for (int64_t q = 0; q < sizes[t]; ++q, ++dom) {
      double v = 0.0;
      if (const int32_t r = zolmasol_domainviolation(task, domains[dom], 1, 1.0, values + row, &v))
        return r;
      term = std::fmax(term, v);
      row += zolmadomain_getsize(task, domains[dom]);
    }
    least = t == 0 ? term : std::fmin(least, term);
  }
  *viol = least;
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmasol_djcviolations(zlmtaskt *task, int32_t k, int64_t num, const int64_t *list,
                               double *viol)
{
  const int64_t count = list ? num : zolmadjc_getnumdjc(task);
  if (count <= 0) return ZLM_RES_OK;
  int64_t most = 1;
  for (int64_t q = 0; q < count; ++q)
    most = std::max(most, zolmadjc_getnumafe(task, list ? list[q] : q));
  barview bar{task};
  int32_t r = bar.take(k);
  double *values = ZOLMABUF_ALLOC(task, most, double, &r);
  for (int64_t q = 0; r == ZLM_RES_OK && q < count; ++q)
    r = djcviolation(task, list ? list[q] : q, zolmasol_getxx(task, k), bar.values, values,
                     viol + q);
  ZOLMABUF_FREE(task, values);
  return r;
}
