// The dual check of the purification. For a basic solution, with the
// reduced costs v = c - A'y: a column at its lower bound needs v >= 0, at
// its upper bound v <= 0, a basic or superbasic one v = 0; a row at its
// lower bound needs y >= 0, at its upper bound y <= 0, a basic row y = 0.
// The largest and summed shortfall, the largest basic residual, the dual
// objective and the scale of the relative test (the largest |c_j| of the
// basic columns) go into info's dual fields. For a primal infeasibility
// certificate (prosta 4) y is a Farkas ray and v = -A'y. The test of a
// certificate regardless of the statuses closes the file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/purifext.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

namespace {

// The shortfall of a dual value d of a variable with the given status, key
// and (for a fixed or basic variable) no sign condition.
double shortfall(int32_t sk, int32_t bk, double d)
{
  switch (sk) {
  case PURIF_SK_LO: return bk == PURIF_BK_FX ? 0.0 : std::max(-d, 0.0);
  case PURIF_SK_UP: return bk == PURIF_BK_FX ? 0.0 : std::max(d, 0.0);
  case PURIF_SK_FX: return 0.0;
  case PURIF_SK_BS: return 0.0;
  default: break;
  }
  // Superbasic or unknown: the sign allowed by the bounds that exist.
  double u = 0.0;
  if (!purif_haslower(bk)) u = std::max(u, d);
  if (!purif_hasupper(bk)) u = std::max(u, -d);
  return sk == PURIF_SK_SB ? std::fabs(d) : u;
}

}  // namespace

void purif_dual_check(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                      const purif_result *res, purif_info *info)
{
  const int32_t m = prob->m, n = prob->n;
  const bool ray = info->prosta == 4;
  const spmatt *a = prob->acols;
  const double *y = res->y;
  int32_t count = 0;
  double umax = 0.0, usum = 0.0, feasi = 0.0, residsum = 0.0, ysum = 0.0;
  double csum = 0.0, cmax = 0.0, ymax = 0.0, h = ray ? 0.0 : prob->cfix;
  auto take = [&](double u) {
    if (u > param->tols) ++count;
    umax = std::max(umax, u);
    usum += u;
  };
  for (int32_t i = 0; i < m; ++i) {
    ysum += std::fabs(y[i]);
    ymax = std::max(ymax, std::fabs(y[i]));
    const int32_t sk = res->skc[i];
    if (sk == PURIF_SK_BS) {
      feasi = std::max(feasi, std::fabs(y[i]));
      residsum += std::fabs(y[i]);
    }
    take(shortfall(sk, prob->bkc[i], y[i]));
    // The row's part of the dual objective, at the bound its dual faces.
    if (y[i] > 0.0 && purif_haslower(prob->bkc[i])) h += y[i] * prob->blc[i];
    if (y[i] < 0.0 && purif_hasupper(prob->bkc[i])) h += y[i] * prob->buc[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    double v = ray ? 0.0 : prob->c[j];
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) v -= a->value[t] * y[a->index[t]];
    const int32_t sk = res->skx[j];
    // A column carries one of the statuses UN to FX.
    if (sk < PURIF_SK_UN || sk > PURIF_SK_FX) {
      if (ray) {
        sysenv_printf(sys, "%-10s %8d: %e %e\n", "xx", j, purif_collower(prob, j),
                      purif_colupper(prob, j));
        sysenv_fatal(sys, __FILE__, __LINE__, "Unknown variable status %d sj: %e", sk, v);
      }
      sysenv_fatal(sys, __FILE__, __LINE__, "Unknown variable status oskx[%d]: %d", j, sk);
    }
    if (sk == PURIF_SK_BS) {
      feasi = std::max(feasi, std::fabs(v));
      residsum += std::fabs(v);
      csum += std::fabs(prob->c[j]);
      cmax = std::max(cmax, std::fabs(prob->c[j]));
    }
    take(shortfall(sk, prob->bkx[j], v));
    const double bl = purif_collower(prob, j), bu = purif_colupper(prob, j);
    if (v > 0.0 && purif_haslower(prob->bkx[j])) h += v * bl;
    if (v < 0.0 && purif_hasupper(prob->bkx[j])) h += v * bu;
  }
  if (param->prlev > 0) {
    sysenv_printf(sys, "prf_duainflp. max(dbi): %e sum(dbi): %e Feasi: %e  ||y||: %e", umax, usum,
                  feasi, ymax);
    sysenv_printf(sys, "  dobj:  %e wobj: %e\n", h, param->objsign);
  }
  info->dobj = h * param->objsign;
  info->dnumviol = count;
  info->dmaxviol = std::max(umax, feasi);
  info->dsumviol = usum;
  info->dresidsum = residsum;
  info->dfeasieq = feasi;
  info->dysum = ysum;
  info->dcsum = ray ? 1.0 : csum;
  info->dnorm = ray ? 1.0 : cmax;
}

namespace {

// The violation of a ray value v against the recession cone of key bk.
double recession(int32_t bk, double v)
{
  double u = 0.0;
  if (purif_haslower(bk)) u = std::max(u, -v);
  if (purif_hasupper(bk)) u = std::max(u, v);
  return u;
}

}  // namespace

bool purif_certificateholds(const purif_settings *param, const purif_problem *prob,
                            const purif_result *res, int32_t prosta)
{
  const int32_t m = prob->m, n = prob->n;
  const spmatt *a = prob->acols;
  if (prosta == 5) {
    std::vector<double> act(m, 0.0);
    double cx = 0.0, size = 0.0, viol = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      const double x = res->xx[j];
      cx += prob->c[j] * x;
      size = std::max(size, std::fabs(x));
      viol = std::max(viol, recession(prob->bkx[j], x));
      for (int64_t t = a->begin[j]; t < a->end[j]; ++t) act[a->index[t]] += a->value[t] * x;
    }
    for (int32_t i = 0; i < m; ++i) viol = std::max(viol, recession(prob->bkc[i], act[i]));
    return cx < 0.0 && viol <= param->tolx * std::max(size, -cx);
  }
  if (prosta != 4) return false;
  double h = 0.0, viol = 0.0, size = 0.0;
  const auto dual = [&](int32_t bk, double bl, double bu, double v) {
    size = std::max(size, std::fabs(v));
    if (v > 0.0) {
      if (purif_haslower(bk))
        h += v * bl;
      else
        viol = std::max(viol, v);
    } else if (v < 0.0) {
      if (purif_hasupper(bk))
        h += v * bu;
      else
        viol = std::max(viol, -v);
    }
  };
  for (int32_t i = 0; i < m; ++i) dual(prob->bkc[i], prob->blc[i], prob->buc[i], res->y[i]);
  for (int32_t j = 0; j < n; ++j) {
    double v = 0.0;
    for (int64_t t = a->begin[j]; t < a->end[j]; ++t) v -= a->value[t] * res->y[a->index[t]];
    dual(prob->bkx[j], purif_collower(prob, j), purif_colupper(prob, j), v);
  }
  return h > 0.0 && viol <= param->tols * std::max(size, h);
}
