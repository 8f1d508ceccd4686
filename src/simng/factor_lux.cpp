// The basis factor on the lux LU: loading the basis columns, factoring with
// repair of rank deficiency, the dense solves and the product-form eta file
// of the basis changes.
#include "simng/factor.h"

#include <cmath>

template <class R>
simfactor<R>::~simfactor()
{
  if (lu) lux_free(&lu);
}

template <class R>
void simfactor<R>::create(sysenvt *env, int32_t dim)
{
  sys = env;
  m = dim;
  if (int32_t r = lux_create<V>(sys, nullptr, nullptr, dim > 0 ? dim : 1, &lu))
    throw simfactor_error{r};
  // Pivot thresholds of the engine's factor (absolute and drop tolerance).
  const bool dd = sizeof(V) != sizeof(double);
  lux_putdparam(lu, 2, dd ? 1e-20 : 1e-10);
  lux_putdparam(lu, 1, dd ? 1e-24 : 1e-12);
  lux_putdparam(lu, 4, 0.0);
  lux_putdparam(lu, 3, 0.01);
  tmp.assign(dim, R(0.0));
}

template <class R>
void simfactor<R>::factor(const lopro &lp, int32_t *head, std::vector<int32_t> *dropped)
{
  etapos.clear();
  etapiv.clear();
  etabeg.assign(1, 0);
  etaidx.clear();
  etaval.clear();
  if (m == 0) return;
  int64_t work = 0;
  std::vector<int32_t> counts(m), rows;
  std::vector<double> vals;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t j = head[p];
    counts[p] = lopro_colnnz(lp, j);
    if (j >= lp.n) {
      rows.push_back(j - lp.n);
      vals.push_back(1.0);
    } else {
      rows.insert(rows.end(), lp.cidx.begin() + lp.cbeg[j], lp.cidx.begin() + lp.cbeg[j + 1]);
      vals.insert(vals.end(), lp.cval.begin() + lp.cbeg[j], lp.cval.begin() + lp.cbeg[j + 1]);
    }
  }
  int32_t r = lux_startinput(lu, m, static_cast<int64_t>(rows.size()), &work);
  if (!r) r = lux_putcolsd(lu, m, counts.data(), rows.data(), vals.data(), &work);
  if (!r) r = lux_endinput(lu, &work);
  if (!r) r = lux_factor(lu, &work);
  if (r == LUX_RANKDEF) {
    const std::vector<R> pivots(m, R(1.0));
    int32_t count = 0;
    std::vector<int32_t> prow(m), pcol(m);
    r = lux_repairsingular(lu, reinterpret_cast<const V *>(pivots.data()), &count, prow.data(),
                           pcol.data(), &work);
    for (int32_t k = 0; !r && k < count; ++k) {
      if (dropped) dropped->push_back(head[pcol[k]]);
      head[pcol[k]] = lp.n + prow[k];
    }
  }
  if (r) throw simfactor_error{r};
  densebuf.assign(static_cast<size_t>(lux_solvedenseworksize(lu)), 0);
}

template <class R>
void simfactor<R>::ftran(R *x)
{
  if (m == 0) return;
  int64_t work = 0;
  V *t = reinterpret_cast<V *>(tmp.data());
  const int32_t r = lux_solvedense(lu, 1, reinterpret_cast<const V *>(x), t, densebuf.size(),
                                   densebuf.data(), &work);
  if (r) throw simfactor_error{r};
  for (int32_t i = 0; i < m; ++i) x[i] = tmp[i];
  const int32_t ne = netas();
  for (int32_t e = 0; e < ne; ++e) {
    const int32_t p = etapos[e];
    if (x[p] == R(0.0)) continue;
    const R xp = x[p] / etapiv[e];
    x[p] = xp;
    for (int64_t k = etabeg[e]; k < etabeg[e + 1]; ++k) x[etaidx[k]] -= etaval[k] * xp;
  }
}

template <class R>
void simfactor<R>::btran(R *x)
{
  if (m == 0) return;
  for (int32_t e = netas() - 1; e >= 0; --e) {
    R s = x[etapos[e]];
    for (int64_t k = etabeg[e]; k < etabeg[e + 1]; ++k) s -= etaval[k] * x[etaidx[k]];
    x[etapos[e]] = s / etapiv[e];
  }
  int64_t work = 0;
  V *t = reinterpret_cast<V *>(tmp.data());
  const int32_t r = lux_solvedense(lu, 0, reinterpret_cast<const V *>(x), t, densebuf.size(),
                                   densebuf.data(), &work);
  if (r) throw simfactor_error{r};
  for (int32_t i = 0; i < m; ++i) x[i] = tmp[i];
}

template <class R>
void simfactor<R>::update(int32_t r, const R *alpha)
{
  etapos.push_back(r);
  etapiv.push_back(alpha[r]);
  for (int32_t i = 0; i < m; ++i)
    if (i != r && std::fabs(tov(alpha[i])) > (sizeof(V) == sizeof(double) ? 1e-14 : 1e-30)) {
      etaidx.push_back(i);
      etaval.push_back(alpha[i]);
    }
  etabeg.push_back(static_cast<int64_t>(etaidx.size()));
}

template struct simfactor<R64>;
template struct simfactor<R128>;
