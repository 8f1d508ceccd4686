// The primal check of the purification: how far the basic solution is from
// primal feasibility. The right-hand side that the nonbasic variables leave
// for the basic ones is r = -A_N x_N (a nonbasic row at its value), the
// basic variables are read slot by slot from xb (a slack of row i is the
// column -e_i, an artificial +e_i), and what is left of r is the residual
// of the row equations A x - xc = 0. It records the bound violations of the
// basic variables, the residual, the sum of |xb| and, as the scale of the
// relative test, the size of that right-hand side. A dual infeasibility
// certificate (prosta 5) is measured as a ray: bounds read as 0, every row
// and column is checked against its recession cone and cfix is left out.
// A solution's violations and residual are measured in the caller's units
// (the problem's row and column unit factors); a ray, whose length is
// arbitrary, as it stands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/optdat.h"

namespace {

constexpr const char *kSource = "src\\basic\\purifpri";

struct violations {
  int32_t count = 0;
  double max = 0.0, sum = 0.0;
  // A violation that is not a number leaves the largest one unchanged.
  void add(double v, double tol)
  {
    if (v > tol) ++count;
    max = std::max(max, v);
    sum += v;
  }
};

double violation(int32_t bk, double bl, double bu, double v)
{
  return optdat_boundviolation(v, static_cast<uint32_t>(bk), bl, bu);
}

double rowunit(const purif_problem *prob, int32_t i)
{
  return prob->rowunit ? prob->rowunit[i] : 1.0;
}

double colunit(const purif_problem *prob, int32_t j)
{
  return prob->colunit ? prob->colunit[j] : 1.0;
}

void subtractcolumn(const spmatt *a, int32_t j, double v, double *r)
{
  if (v == 0.0) return;
  for (int64_t t = a->begin[j]; t < a->end[j]; ++t) r[a->index[t]] -= a->value[t] * v;
}

void sumandmax(const double *r, int32_t m, double *sum, double *max)
{
  *sum = 0.0;
  *max = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    *sum += std::fabs(r[i]);
    *max = std::max(*max, std::fabs(r[i]));
  }
}

void printcolumnbound(sysenvt *sys, const purif_problem *prob, const char *label, int32_t j,
                      double x, double bl, double bu)
{
  optdat_printbound(sys, label, static_cast<uint32_t>(j), x, static_cast<uint32_t>(prob->bkx[j]),
                    bl, bu);
}

// The value a nonbasic row puts on the right-hand side. A row whose slack
// is basic (status BS) puts nothing there: its slack's value comes with the
// basic slots.
double rowvalue(sysenvt *sys, const purif_problem *prob, const purif_result *res, int32_t i)
{
  const int32_t sk = res->skc[i];
  if (sk == PURIF_SK_BS) return 0.0;
  if (prob->bkc[i] == PURIF_BK_FX) return prob->blc ? prob->blc[i] : 0.0;
  switch (sk) {
  case PURIF_SK_LO:
  case PURIF_SK_FX: return prob->blc[i];
  case PURIF_SK_UP: return prob->buc[i];
  // A row between its bounds is read at its activity.
  case PURIF_SK_UN:
  case PURIF_SK_SB: return res->xc[i];
  default: sysenv_fatal(sys, __FILE__, __LINE__, "orsk");
  }
  return 0.0;
}

// The value of a nonbasic column; its status must agree with its key.
double columnvalue(sysenvt *sys, const purif_problem *prob, const purif_result *res, int32_t j)
{
  const int32_t bk = prob->bkx[j];
  switch (res->skx[j]) {
  case PURIF_SK_UN:
  case PURIF_SK_SB: return res->xx[j];
  case PURIF_SK_BS: return 0.0;
  case PURIF_SK_LO:
  case PURIF_SK_FX:
    if (!purif_haslower(bk)) sysenv_fatal(sys, __FILE__, __LINE__, "LO error");
    return purif_collower(prob, j);
  case PURIF_SK_UP:
    if (!purif_hasupper(bk)) {
      printcolumnbound(sys, prob, "x", j, res->xx[j], purif_collower(prob, j),
                       purif_colupper(prob, j));
      sysenv_fatal(sys, __FILE__, __LINE__, "2. UP error");
    }
    return purif_colupper(prob, j);
  default: sysenv_fatal(sys, __FILE__, __LINE__, "2. csk");
  }
  return 0.0;
}

// The basic slots: their violations, and their columns taken off r.
void basicslots(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                const double *ixx, const purif_result *res, double *r, violations *viol)
{
  const bool print = param->checkprint > 0;
  for (int32_t p = 0; p < prob->m; ++p) {
    const purif_basisentry &e = res->basis[p];
    const double xb = res->xb[p];
    switch (e.vt) {
    case PURIF_VT_SLACK: {
      const int32_t i = e.j;
      if (i < 0 || i >= prob->m) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      viol->add(violation(prob->bkc[i], prob->blc[i], prob->buc[i], xb) * rowunit(prob, i),
                param->tolx);
      r[i] += xb;
      break;
    }
    case PURIF_VT_STRUCT: {
      const int32_t j = e.j;
      if (j < 0 || j >= prob->n) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      const double bl = purif_collower(prob, j), bu = purif_colupper(prob, j);
      const double v = violation(prob->bkx[j], bl, bu, xb) * colunit(prob, j);
      if (print && v > param->tolx) {
        printcolumnbound(sys, prob, "ixx", j, ixx ? ixx[j] : 0.0, bl, bu);
        printcolumnbound(sys, prob, "oxx", j, xb, bl, bu);
      }
      viol->add(v, param->tolx);
      subtractcolumn(prob->acols, j, xb, r);
      break;
    }
    case PURIF_VT_ART: {
      const int32_t i = e.j;
      if (i < 0 || i >= prob->m) sysenv_fatal(sys, __FILE__, __LINE__, "Basis error");
      const double v = std::fabs(xb) * rowunit(prob, i);
      if (print && v > param->tolx)
        optdat_printbound(sys, "ax", static_cast<uint32_t>(i), xb, PURIF_BK_FX, 0.0, 0.0);
      viol->add(v, param->tolx);
      r[i] -= xb;
      break;
    }
    default: sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
    }
  }
}

// The solution: r from the nonbasic rows and columns, its size, then the
// basic slots. Returns the objective.
double checksolution(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                     const double *ixx, const purif_result *res, double *r, violations *viol,
                     purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  for (int32_t i = 0; i < m; ++i) r[i] += rowvalue(sys, prob, res, i);
  for (int32_t j = 0; j < n; ++j) subtractcolumn(prob->acols, j, columnvalue(sys, prob, res, j), r);
  sumandmax(r, m, &info->prhssum, &info->pnorm);
  basicslots(sys, param, prob, ixx, res, r, viol);
  double obj = prob->cfix;
  for (int32_t j = 0; j < n; ++j) obj += prob->c[j] * res->xx[j];
  return obj;
}

// The ray: every row and column against its recession cone (bounds 0),
// with r = xc - A x (an FX row's activity read as 0), and the artificials'
// values. A certificate the clean phase could not label on a basis keeps
// unknown statuses; they are read like superbasic ones. A superbasic row
// (a ray whose basis moved a nonbasic row's activity off its bound) is
// measured like any other: its activity against the recession cone of its
// key, so that a ray that leaves the cone fails the check as a violation
// rather than stopping the run. Returns c'x.
double checkray(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                const purif_result *res, double *r, violations *viol, purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = prob->bkc[i];
    if (bk == PURIF_BK_FX) continue;
    r[i] = res->xc[i];
    viol->add(violation(bk, 0.0, 0.0, res->xc[i]), param->tolx);
  }
  double obj = 0.0;
  for (int32_t j = 0; j < n; ++j) {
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
        printcolumnbound(sys, prob, "xx", j, res->xx[j], 0.0, 0.0);
        sysenv_fatal(sys, __FILE__, __LINE__, "1. UP error");
      }
      break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "\nocsk[%d]=%d", j, sk);
    }
    obj += prob->c[j] * res->xx[j];
    subtractcolumn(prob->acols, j, res->xx[j], r);
    viol->add(violation(bk, 0.0, 0.0, res->xx[j]), param->tolx);
  }
  info->prhssum = 0.0;
  info->pnorm = 0.0;
  for (int32_t p = 0; p < m; ++p) {
    const purif_basisentry &e = res->basis[p];
    if (e.vt == PURIF_VT_ART) viol->add(std::fabs(res->xb[p]), param->tolx);
  }
  return obj;
}

}  // namespace

void purif_primal_check(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                        const double *ixx, const purif_result *res, purif_info *info,
                        int64_t dworksize, double *dwork)
{
  const int32_t m = prob->m;
  const bool ray = info->prosta == 5;
  const bool print = param->checkprint != 0;
  if (print) sysenv_printf(sys, "%s(%d). begin prosta: %d\n", kSource, __LINE__, info->prosta);
  std::vector<double> own;
  if (!dwork) {
    own.resize(m);
    dwork = own.data();
    dworksize = m;
  }
  if (dworksize < m) sysenv_fatal(sys, __FILE__, __LINE__, "Work space");
  double *r = dwork;
  std::fill(r, r + m, 0.0);
  violations viol;
  const double obj = ray ? checkray(sys, param, prob, res, r, &viol, info)
                         : checksolution(sys, param, prob, ixx, res, r, &viol, info);
  if (print)
    sysenv_printf(sys, "usrwobj=%e  pobj=%e cf=%e  num(pbi): %d  max(pbi): %e s(pbi): %e\n",
                  param->objsign, obj, prob->cfix, viol.count, viol.max, viol.sum);
  double residsum = 0.0, residmax = 0.0;
  if (!ray && prob->rowunit)
    for (int32_t i = 0; i < m; ++i) r[i] *= prob->rowunit[i];
  sumandmax(r, m, &residsum, &residmax);
  double xbsum = 0.0;
  for (int32_t p = 0; p < m; ++p) xbsum += std::fabs(res->xb[p]);
  info->pobj = obj * param->objsign;
  info->pnumviol = viol.count;
  // The driver does not recompute the basic values before its test: a
  // residual left in the row equations is a primal violation as well.
  info->pmaxviol = std::max(viol.max, residmax);
  info->psumviol = viol.sum;
  info->presidsum = residsum;
  info->pfeasieq = residmax;
  info->pxbsum = xbsum;
  if (print) sysenv_printf(sys, "%s(%d). end\n", kSource, __LINE__);
}
