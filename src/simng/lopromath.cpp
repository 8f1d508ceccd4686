// Problem arithmetic of the view: the row activity A x, the primal
// residual check, the bound gap of a basic column and the nonbasic status a
// reduced cost asks for. Problem data stay double; values take the engine's
// number type.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/import/number.h"
#include "simng/import/sparsemat.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/siminit.h"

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
  return siminit_colsta_from_s(l[j], u[j], s, tol_s);
}

template <class R>
void lopro::vecmatmul_trm(sysenvt *sys, int64_t &hint, bool debuglog, bool useset,
                          const uint8_t *colsta, int32_t rhonz, const int32_t *rholist,
                          const R *rho, int32_t *anz, int32_t *alist, R *aval, int32_t *map,
                          int64_t &ticks) const
{
  if (hint < 0) hint = sparsemat_maxsparsexnz_trm(sys, debuglog, m, ntot, numanz_col, sizeof(R));
  int32_t cnt = 0;
  if (rowwise_built == 2 && static_cast<int32_t>(rhonz) <= static_cast<int32_t>(hint)) {
    const sparsemat_rows rows{m, rbeg.data(), ridx.data(), rval.data()};
    const int32_t *set = useset && rowset_built == 2 ? rowset_bits.data() : nullptr;
    sparsemat_rowwise_trm(n, rows, set, rhonz, rholist, rho, colsta, &cnt, alist, aval, map, ticks);
    ticks += 64 * static_cast<int64_t>(cnt);
  } else {
    const sparsemat_colsummary sum{0, idslack, static_cast<int32_t>(snippet.size()),
                                   snippet.data()};
    sparsemat_colwise_trm(n, cbeg.data(), cidx.data(), cval.data(), sum, rhonz, rholist, rho,
                          colsta, &cnt, alist, aval, ticks);
  }
  // The logicals +e_i: α = −ρ_i.
  for (int32_t k = 0; k < rhonz; ++k) {
    const int32_t i = rholist[k], j = n + i;
    if ((colsta[j] & 4) != 0) continue;
    const R v = -rho[i];
    if (std::fabs(tov(v)) < SPARSEMAT_DROP) continue;
    alist[cnt] = j;
    aval[cnt++] = v;
  }
  ticks += 12 * static_cast<int64_t>(rhonz);
  *anz = cnt;
}

#define LOPRO_MATH_INSTANCE(R)                                                                     \
  template void lopro::row_activity<R>(const R *, R *) const;                                      \
  template R lopro::check_primal<R>(const R *) const;                                              \
  template void lopro::vecmatmul_trm<R>(sysenvt *, int64_t &, bool, bool, const uint8_t *,         \
                                        int32_t, const int32_t *, const R *, int32_t *, int32_t *, \
                                        R *, int32_t *, int64_t &) const;
LOPRO_MATH_INSTANCE(R64)
LOPRO_MATH_INSTANCE(R128)
