// Problem arithmetic of the view: the row activity A x, the primal
// residual check, the bound gap of a basic column and the nonbasic status a
// reduced cost asks for. Problem data stay double; values take the engine's
// number type.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}  // namespace

template <class R>
void lopro::row_activity(const R *x, R *r) const
{
  for (int32_t i = 0; i < m; ++i) {
    R sum = 0.0;
    for (int64_t k = rbeg[i]; k < rbeg[i + 1]; ++k) sum += R(rval[k]) * x[ridx[k]];
    r[i] = sum + x[n + i];
  }
}

template <class R>
R lopro::check_primal(const R *x) const
{
  std::vector<R> r(m);
  row_activity(x, r.data());
  double worst = 0.0;
  R res = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    const R d = R(b[i]) - r[i];
    const double a = std::fabs(tov(d));
    if (a > worst) {
      worst = a;
      res = d < R(0.0) ? R(0.0) - d : d;
    }
  }
  return res;
}

double lopro::basic_bound_gap(sysenvt *sys, uint8_t status, double v, int32_t j) const
{
  const double lg = l[j] > -INF ? l[j] - v : 0.0, ug = u[j] < INF ? u[j] - v : 0.0;
  switch (status) {
  case SIM_BP: return lg;
  case SIM_BM: return ug;
  case SIM_BS: return std::max(lg, 0.0) + std::min(ug, 0.0);
  default: SIM_RAISE(sys, SIM_RES_INTERNAL);
  }
}

uint8_t lopro::colsta_from_s(double tol_s, int32_t j, double s) const
{
  const bool hl = l[j] > -INF, hu = u[j] < INF;
  if (!hl) s = std::min(s, 0.0);
  if (!hu) s = std::max(s, 0.0);
  if (hl && hu && l[j] == u[j]) return SIM_EQ;
  if (!hl) return hu ? SIM_UL : SIM_SB;
  if (!hu) return SIM_LL;
  const double t = 0.5 * tol_s;
  if (s > t) return SIM_LL;
  if (s < -t) return SIM_UL;
  return u[j] > -l[j] ? SIM_LL : SIM_UL;
}

#define LOPRO_MATH_INSTANCE(R)                                \
  template void lopro::row_activity<R>(const R *, R *) const; \
  template R lopro::check_primal<R>(const R *) const;
LOPRO_MATH_INSTANCE(R64)
LOPRO_MATH_INSTANCE(R128)
