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

}  // namespace

void purif_primal_check(const purif_settings *param, const purif_problem *prob,
                        const purif_result *res, purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  const bool ray = info->prosta == 5;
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
  for (int32_t i = 0; i < m; ++i) {
    const double bl = ray ? 0.0 : prob->blc[i], bu = ray ? 0.0 : prob->buc[i];
    viol.add(purif_boundviolation(prob->bkc[i], bl, bu, res->xc[i]), param->tolx);
    if (res->skc[i] == PURIF_SK_BS) r[i] -= res->xc[i];
  }
  double xbsum = 0.0;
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
}
