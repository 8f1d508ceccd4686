// The primal check of the purification: how far the basic solution is from
// primal feasibility. With r the residual of A x - xc = 0, it records the
// largest and summed bound violation of the basic variables (and of any
// variable left off its bounds), the largest and summed |r|, and as the
// scale of the relative test the right-hand side that the nonbasic
// variables leave for the basic ones. A dual infeasibility certificate
// (prosta 5) is measured as a ray: bounds read as 0 and cfix is left out.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/optdat.h"

namespace {

struct violations {
  int32_t count = 0;
  double max = 0.0, sum = 0.0;
  void add(double v, double tol)
  {
    if (!(v > 0.0)) return;
    if (v > tol) ++count;
    max = std::max(max, v);
    sum += v;
  }
};

constexpr const char *kSource = "src\\basic\\purifpri";

// The statuses must agree with the keys: a column at a bound needs that
// bound; the residual reads every nonbasic variable at its value.
void checkstatus(sysenvt *sys, const purif_problem *prob, const purif_result *res, bool ray)
{
  for (int32_t i = 0; i < prob->m; ++i) {
    const int32_t sk = res->skc[i];
    if (sk < PURIF_SK_UN || sk > PURIF_SK_IF) sysenv_fatal(sys, __FILE__, __LINE__, "orsk");
    if (ray && sk == PURIF_SK_SB && prob->bkc[i] != PURIF_BK_FR)
      sysenv_fatal(sys, __FILE__, __LINE__, "Unexpected superbasic row");
  }
  for (int32_t j = 0; j < prob->n; ++j) {
    const int32_t sk = res->skx[j], bk = prob->bkx[j];
    switch (sk) {
    case PURIF_SK_UN:
    case PURIF_SK_BS:
    case PURIF_SK_SB: break;
    case PURIF_SK_LO:
    case PURIF_SK_FX:
      if (!purif_haslower(bk)) sysenv_fatal(sys, __FILE__, __LINE__, "LO error");
      break;
    case PURIF_SK_UP:
      if (!purif_hasupper(bk)) {
        optdat_printbound(sys, ray ? "xx" : "x", static_cast<uint32_t>(j), res->xx[j],
                          static_cast<uint32_t>(bk), purif_collower(prob, j),
                          purif_colupper(prob, j));
        sysenv_fatal(sys, __FILE__, __LINE__, ray ? "1. UP error" : "2. UP error");
      }
      break;
    default:
      if (ray) sysenv_fatal(sys, __FILE__, __LINE__, "\nocsk[%d]=%d", j, sk);
      sysenv_fatal(sys, __FILE__, __LINE__, "2. csk");
    }
  }
}

// Prints the bound lines of the basic variables that violate their bounds
// by more than tolx; a basis entry outside the problem is fatal.
void printbasic(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                const double *ixx, const purif_result *res, bool ray)
{
  for (int32_t p = 0; p < prob->m; ++p) {
    const purif_basisentry &e = res->basis[p];
    const double xb = res->xb ? res->xb[p] : 0.0;
    switch (e.vt) {
    case PURIF_VT_SLACK:
      if (e.j < 0 || e.j >= prob->m) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      break;
    case PURIF_VT_STRUCT: {
      const int32_t j = e.j;
      if (j < 0 || j >= prob->n) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      const double bl = ray ? 0.0 : purif_collower(prob, j);
      const double bu = ray ? 0.0 : purif_colupper(prob, j);
      if (param->checkprint > 0 && purif_boundviolation(prob->bkx[j], bl, bu, xb) > param->tolx) {
        const uint32_t bk = static_cast<uint32_t>(prob->bkx[j]);
        optdat_printbound(sys, "ixx", static_cast<uint32_t>(j), ixx ? ixx[j] : 0.0, bk, bl, bu);
        optdat_printbound(sys, "oxx", static_cast<uint32_t>(j), xb, bk, bl, bu);
      }
      break;
    }
    case PURIF_VT_ART:
      if (e.j < 0 || e.j >= prob->m) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      if (param->checkprint > 0 && std::fabs(xb) > param->tolx)
        optdat_printbound(sys, "ax", static_cast<uint32_t>(e.j), xb, PURIF_BK_FX, 0.0, 0.0);
      break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
    }
  }
}

}  // namespace

void purif_primal_check(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                        const double *ixx, const purif_result *res, purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  const bool ray = info->prosta == 5;
  const bool print = param->checkprint != 0;
  if (print) sysenv_printf(sys, "%s(%d). begin prosta: %d\n", kSource, __LINE__, info->prosta);
  checkstatus(sys, prob, res, ray);
  if (res->basis) printbasic(sys, param, prob, ixx, res, ray);
  const spmatt *a = prob->acols;
  std::vector<double> r(m, 0.0);
  violations viol;
  double obj = ray ? 0.0 : prob->cfix;
  // Nonbasic parts first: they make the right-hand side of the basic ones.
  for (int32_t i = 0; i < m; ++i)
    if (res->skc[i] != PURIF_SK_BS) r[i] -= res->xc[i];
  for (int32_t j = 0; j < n; ++j) {
    obj += prob->c[j] * res->xx[j];
    if (res->skx[j] == PURIF_SK_BS) continue;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) r[a->index[t]] += a->value[t] * res->xx[j];
  }
  double rhssum = 0.0, rhsmax = 0.0;
  for (double v : r) {
    rhssum += std::fabs(v);
    rhsmax = std::max(rhsmax, std::fabs(v));
  }
  // The basic values: basic rows' activities and basic columns' values.
  double xbsum = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const double bl = ray ? 0.0 : prob->blc[i], bu = ray ? 0.0 : prob->buc[i];
    viol.add(purif_boundviolation(prob->bkc[i], bl, bu, res->xc[i]), param->tolx);
    if (res->skc[i] != PURIF_SK_BS) continue;
    r[i] -= res->xc[i];
    xbsum += std::fabs(res->xc[i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    const double bl = ray ? 0.0 : purif_collower(prob, j);
    const double bu = ray ? 0.0 : purif_colupper(prob, j);
    viol.add(purif_boundviolation(prob->bkx[j], bl, bu, res->xx[j]), param->tolx);
    if (res->skx[j] != PURIF_SK_BS) continue;
    xbsum += std::fabs(res->xx[j]);
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) r[a->index[t]] += a->value[t] * res->xx[j];
  }
  double residsum = 0.0, residmax = 0.0;
  for (double v : r) {
    residsum += std::fabs(v);
    residmax = std::max(residmax, std::fabs(v));
  }
  info->pobj = obj * param->objsign;
  info->pnumviol = viol.count;
  // A residual of the row equations is a primal violation as well.
  info->pmaxviol = std::max(viol.max, residmax);
  info->psumviol = viol.sum;
  info->presidsum = residsum;
  info->pfeasieq = residmax;
  info->pxbsum = xbsum;
  info->prhssum = ray ? 0.0 : rhssum;
  info->pnorm = ray ? 0.0 : rhsmax;
  if (print) {
    sysenv_printf(sys, "usrwobj=%e  pobj=%e cf=%e  num(pbi): %d  max(pbi): %e s(pbi): %e\n",
                  param->objsign, obj, prob->cfix, viol.count, viol.max, viol.sum);
    sysenv_printf(sys, "%s(%d). end\n", kSource, __LINE__);
  }
}
