// Two-row bound tightening (presol_pairwise.h).
//
// The relaxation of one pair: maximize sum p_i x_i subject to
// sum w_i x_i <= beta over the box (a minimization, or a ">=" side, negates
// p or w and beta). With x_i = l_i + d_i y_i, or x_i = u_i - d_i y_i where
// p_i < 0, and 0 <= y_i <= 1 (d_i = u_i - l_i), every item has a profit
// |p_i| d_i >= 0 and a weight; items of weight <= 0 are taken whole (they
// only free capacity), items of profit 0 are left out, and the rest form a
// continuous knapsack solved greedily by profit per weight. Its optimum
// without one item (taken whole or critical) comes from the prefix sums of
// the sorted items: the greedy fill of the capacity over the others. Each
// residual bound is the relaxation's optimum without the item's profit,
// with the item's variable still free to help meet the capacity.
#include "cmio/include/presol_pairwise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The greedy optimum over the sorted items without the one at position s
// (s <= the critical position), with prefix sums pw and pp of their weights
// and profits.
double greedywithout(const std::vector<ZLMI_knapsack_item> &items,
                     const std::vector<int32_t> &order, const std::vector<double> &pw,
                     const std::vector<double> &pp, size_t s, double cap)
{
  const double ws = items[static_cast<size_t>(order[s])].weight;
  const double ps = items[static_cast<size_t>(order[s])].profit;
  // The longest prefix (s inside it) whose weight without s fits.
  const auto at =
      std::upper_bound(pw.begin() + static_cast<std::ptrdiff_t>(s) + 1, pw.end(), cap + ws);
  const auto k = static_cast<size_t>(at - pw.begin()) - 1;
  double z = pp[k] - ps;
  if (k < order.size()) {
    const ZLMI_knapsack_item &next = items[static_cast<size_t>(order[k])];
    z += next.profit * std::clamp((cap - (pw[k] - ws)) / next.weight, 0.0, 1.0);
  }
  return z;
}

}  // namespace

void ZLMI_presolve_knapsackitems(const std::vector<int32_t> &tind, const std::vector<double> &tval,
                                 const std::vector<int32_t> &oind, const std::vector<double> &oval,
                                 double beta, bool negate, bool maximize,
                                 const std::vector<double> &lb, const std::vector<double> &ub,
                                 std::vector<int32_t> *slot, ZLMI_knapsack *out)
{
  std::vector<int32_t> &at = *slot;
  ZLMI_knapsack &k = *out;
  k.items.clear();
  k.vars.clear();
  k.order.clear();
  k.p.clear();
  std::vector<double> w;
  auto slotof = [&](int32_t j) {
    if (at[static_cast<size_t>(j)] < 0) {
      at[static_cast<size_t>(j)] = static_cast<int32_t>(k.vars.size());
      k.vars.push_back(j);
      k.p.push_back(0.0);
      w.push_back(0.0);
      k.items.push_back({});
    }
    return static_cast<size_t>(at[static_cast<size_t>(j)]);
  };
  for (size_t t = 0; t < tind.size(); ++t) {
    const size_t i = slotof(tind[t]);
    k.p[i] = maximize ? tval[t] : -tval[t];
    k.items[i].tpos = static_cast<int32_t>(t);
  }
  for (size_t t = 0; t < oind.size(); ++t) w[slotof(oind[t])] = negate ? -oval[t] : oval[t];
  for (int32_t j : k.vars) at[static_cast<size_t>(j)] = -1;

  k.constant = 0.0;
  k.cap = negate ? -beta : beta;
  k.mag = std::fabs(beta);
  k.base.assign(k.vars.size(), 0.0);
  for (size_t i = 0; i < k.vars.size(); ++i) {
    const double l = lb[static_cast<size_t>(k.vars[i])], u = ub[static_cast<size_t>(k.vars[i])];
    const double d = u - l;
    const bool complement = k.p[i] < 0.0;
    k.base[i] = complement ? u : l;
    k.items[i].profit = std::fabs(k.p[i]) * d;
    k.items[i].weight = complement ? -w[i] * d : w[i] * d;
    k.constant += k.p[i] * k.base[i];
    k.cap -= w[i] * k.base[i];
    k.mag += (std::fabs(k.p[i]) + std::fabs(w[i])) * (std::fabs(l) + std::fabs(u));
  }
  // Items that only free capacity are taken whole; the residual without
  // such an item loses its profit.
  k.loss.assign(k.vars.size(), 0.0);
  for (size_t i = k.items.size(); i-- > 0;) {
    if (k.items[i].weight <= 0.0) {
      k.cap -= k.items[i].weight;
      k.constant += k.items[i].profit;
      k.loss[i] = -k.items[i].profit;
    } else if (k.items[i].profit > 0.0) {
      k.order.push_back(static_cast<int32_t>(i));
    }
  }
}

double ZLMI_presolve_fracknapsack(const std::vector<ZLMI_knapsack_item> &items,
                                  std::vector<int32_t> *order, double cap,
                                  std::vector<double> *loss)
{
  std::vector<int32_t> &o = *order;
  std::sort(o.begin(), o.end(), [&](int32_t a, int32_t b) {
    const ZLMI_knapsack_item &ia = items[static_cast<size_t>(a)],
                             &ib = items[static_cast<size_t>(b)];
    return ia.profit * ib.weight > ib.profit * ia.weight;
  });
  const size_t m = o.size();
  std::vector<double> pw(m + 1, 0.0), pp(m + 1, 0.0);
  for (size_t k = 0; k < m; ++k) {
    pw[k + 1] = pw[k] + items[static_cast<size_t>(o[k])].weight;
    pp[k + 1] = pp[k] + items[static_cast<size_t>(o[k])].profit;
  }
  size_t crit = 0;
  while (crit < m && pw[crit + 1] <= cap) ++crit;
  double z = pp[crit];
  if (crit < m) {
    const ZLMI_knapsack_item &c = items[static_cast<size_t>(o[crit])];
    z += c.profit * (cap - pw[crit]) / c.weight;
  }
  for (size_t s = 0; s <= crit && s < m; ++s)
    (*loss)[static_cast<size_t>(o[s])] = greedywithout(items, o, pw, pp, s, cap) - z;
  return z;
}

int32_t ZLMI_presolve_pairlp(const std::vector<int32_t> &tind, const std::vector<double> &tval,
                             const std::vector<int32_t> &oind, const std::vector<double> &oval,
                             double beta, bool negate, bool maximize, const std::vector<double> &lb,
                             const std::vector<double> &ub, double tau, std::vector<int32_t> *slot,
                             std::vector<double> *resbound)
{
  ZLMI_knapsack k;
  ZLMI_presolve_knapsackitems(tind, tval, oind, oval, beta, negate, maximize, lb, ub, slot, &k);
  // No point of the box meets O's side: O's minimum activity over the box
  // exceeds the side by more than the presolve's margin for crossing sides
  // (ten times the threshold, relative to the side) and the rounding of the
  // sums. One without room tightens nothing.
  if (k.cap < -10.0 * tau * std::max(1.0, std::fabs(beta)) - 1e-9 * (1.0 + k.mag)) return -1;
  if (k.cap <= tau) return 0;
  const double z = ZLMI_presolve_fracknapsack(k.items, &k.order, k.cap, &k.loss);

  // Rounding errors of the sums move each bound outward.
  const double safety = 1e-9 * (1.0 + k.mag + std::fabs(k.constant) + std::fabs(z));
  int32_t tightened = 0;
  for (size_t i = 0; i < k.vars.size(); ++i) {
    if (k.items[i].tpos < 0) continue;
    const double v = k.constant + z - k.p[i] * k.base[i] + k.loss[i];
    double &r = (*resbound)[static_cast<size_t>(k.items[i].tpos)];
    if (maximize) {
      if (r - (v + safety) > tau) {
        r = v + safety;
        ++tightened;
      }
    } else if (-v - safety - r > tau) {
      r = -v - safety;
      ++tightened;
    }
  }
  return tightened;
}

namespace {

struct pairpass {
  const ZLMI_domcols_problem &p;
  const ZLMI_settings &s;
  std::vector<int32_t> slot;
  std::vector<double> resmin, resmax;
  bool allsides = false;  // the relaxations of the follow-up's other sides
  bool infeasible = false;  // a relaxation found no point of its box

  // The box's residual activities of row i without each term.
  void boxresiduals(int32_t i)
  {
    const auto &ind = (*p.rind)[static_cast<size_t>(i)];
    const auto &val = (*p.rval)[static_cast<size_t>(i)];
    double mn = 0.0, mx = 0.0;
    std::vector<double> tmin(ind.size()), tmax(ind.size());
    for (size_t k = 0; k < ind.size(); ++k) {
      const double l = (*p.lb)[static_cast<size_t>(ind[k])],
                   u = (*p.ub)[static_cast<size_t>(ind[k])];
      tmin[k] = val[k] > 0 ? val[k] * l : val[k] * u;
      tmax[k] = val[k] > 0 ? val[k] * u : val[k] * l;
      mn += tmin[k];
      mx += tmax[k];
    }
    resmin.resize(ind.size());
    resmax.resize(ind.size());
    for (size_t k = 0; k < ind.size(); ++k) {
      resmin[k] = mn - tmin[k];
      resmax[k] = mx - tmax[k];
    }
  }

  // With keep set, the residual activities of every row as the pairs so
  // far tightened them (entries of row i from offset[i]; kept[i] once set).
  bool keep = false;
  std::vector<size_t> offset;
  std::vector<double> keptmin, keptmax;
  std::vector<char> kept;

  // The residual activities of row i: the box's, and with keep those the
  // earlier pairs gave it where they are tighter.
  void load(int32_t i)
  {
    boxresiduals(i);
    const auto ii = static_cast<size_t>(i);
    if (!keep || !kept[ii]) return;
    for (size_t k = 0; k < resmin.size(); ++k) {
      resmin[k] = std::max(resmin[k], keptmin[offset[ii] + k]);
      resmax[k] = std::min(resmax[k], keptmax[offset[ii] + k]);
    }
  }

  // Keeps row i's residual activities for its later pairs (its own
  // coefficients change only in its follow-up, which leaves the box's).
  void store(int32_t i)
  {
    const auto ii = static_cast<size_t>(i);
    if (!keep) return;
    std::copy(resmin.begin(), resmin.end(),
              keptmin.begin() + static_cast<std::ptrdiff_t>(offset[ii]));
    std::copy(resmax.begin(), resmax.end(),
              keptmax.begin() + static_cast<std::ptrdiff_t>(offset[ii]));
    kept[ii] = 1;
  }

  // The largest |t_j / o_j| over the variables of both rows T and O.
  double ratio(const std::vector<int32_t> &tind, const std::vector<double> &tval,
               const std::vector<int32_t> &oind, const std::vector<double> &oval)
  {
    for (size_t k = 0; k < oind.size(); ++k)
      slot[static_cast<size_t>(oind[k])] = static_cast<int32_t>(k);
    double r = 0.0;
    for (size_t k = 0; k < tind.size(); ++k) {
      const int32_t at = slot[static_cast<size_t>(tind[k])];
      if (at >= 0) r = std::max(r, std::fabs(tval[k] / oval[static_cast<size_t>(at)]));
    }
    for (int32_t j : oind) slot[static_cast<size_t>(j)] = -1;
    return r;
  }

  // The four relaxations of T subject to O's sides that can serve T's
  // sides; the number of residual bounds tightened.
  int32_t relax(int32_t t, int32_t o, int32_t same, int32_t opposite)
  {
    const auto ti = static_cast<size_t>(t), oi = static_cast<size_t>(o);
    const auto &tind = (*p.rind)[ti];
    const auto &tval = (*p.rval)[ti];
    const auto &oind = (*p.rind)[oi];
    const auto &oval = (*p.rval)[oi];
    const double tlo = (*p.rlo)[ti], tup = (*p.rup)[ti], olo = (*p.rlo)[oi], oup = (*p.rup)[oi];
    const double tau = s.minboundchange;
    int32_t gain = 0;
    // O holds within the feasibility tolerance, judged absolutely. The
    // relaxation takes O times at most the largest ratio of T's
    // coefficients to O's: up to a thousand, that multiple of O's
    // tolerance is left to the rounding slack of the bounds (a wider side
    // would loosen the bounds of well-scaled pairs, which the dual
    // aggregation needs as they are); beyond, O's side moves out by its
    // tolerance, or the multiple would carry O's rounding as whole units
    // of T's small terms
    // (1e6 times 3e-6 (x + y + z) = 6.00005e-6, a side left by a
    // cancellation, against -3 x - 3e-6 y - 3 z + 2 w = -9.000003 leaves
    // 3 y + 2 w = -2.99995, which cuts off y = 1, w = -3 where both hold).
    const double slack = ratio(tind, tval, oind, oval) > 1e3 ? s.feastol : 0.0;
    auto run = [&](bool cond, double beta, bool negate, bool maximize) {
      if (!cond || !std::isfinite(beta) || infeasible) return;
      beta = negate ? beta - slack : beta + slack;
      const int32_t r = ZLMI_presolve_pairlp(tind, tval, oind, oval, beta, negate, maximize, *p.lb,
                                             *p.ub, tau, &slot, maximize ? &resmax : &resmin);
      if (r < 0)
        infeasible = true;
      else
        gain += r;
    };
    run(same > 0 && std::isfinite(tlo), oup, false, true);
    run(opposite > 0 && std::isfinite(tlo), olo, true, true);
    run(opposite > 0 && std::isfinite(tup), oup, false, false);
    run(same > 0 && std::isfinite(tup), olo, true, false);
    if (allsides) {
      run(same > 0 && !std::isfinite(tlo) && std::isfinite(tup), oup, false, true);
      run(opposite > 0 && !std::isfinite(tlo) && std::isfinite(tup), olo, true, true);
      run(opposite > 0 && !std::isfinite(tup) && std::isfinite(tlo), oup, false, false);
      run(same > 0 && !std::isfinite(tup) && std::isfinite(tlo), olo, true, false);
    }
    return gain;
  }

  // The coefficient tightening of row i's integer entries with the
  // residual activities (presol_pairwise.h); the number of coefficients
  // changed.
  int64_t ZLMI_presolve_pairfollowup(int32_t i)
  {
    const auto ii = static_cast<size_t>(i);
    const auto &ind = (*p.rind)[ii];
    auto &val = (*p.rval)[ii];
    double &lo = (*p.rlo)[ii], &up = (*p.rup)[ii];
    if (lo == up || (std::isinf(lo) && std::isinf(up))) return 0;
    constexpr double r = 1e-6, boundlimit = 1e6;  // rounding slack; largest bound moved by
    // Over integers with integral coefficients the rest of the row is
    // integral: its residual activities round inward. A changed
    // coefficient need not be integral, so the test is made again.
    auto isintegral = [&] {
      for (size_t k = 0; k < ind.size(); ++k)
        if (!(*p.isint)[static_cast<size_t>(ind[k])] || val[k] != std::nearbyint(val[k]) ||
            !(std::fabs(val[k]) < 1e9))
          return false;
      return true;
    };
    bool integral = isintegral();
    int64_t changed = 0;
    for (size_t k = ind.size(); k-- > 0;) {
      const auto j = static_cast<size_t>(ind[k]);
      const double a = val[k], l = (*p.lb)[j], u = (*p.ub)[j];
      if (!(*p.isint)[j] || l == u || !(std::fabs(a) > s.zerotol)) continue;
      if (!(std::fabs(l) <= boundlimit && std::fabs(u) <= boundlimit)) continue;
      double m = resmin[k], M = resmax[k];
      if (integral) {
        m = std::ceil(m - r);
        M = std::floor(M + r);
      }
      if (!ZLMI_presolve_tightencoef(l, u, m, M, s.zerotol, &val[k], &lo, &up)) continue;
      ++changed;
      boxresiduals(i);
      integral = isintegral();
    }
    return changed;
  }

  // For a row i of two entries that is no equation: for each entry (the
  // last first), the bounds of the other variable y that the entry's
  // residual activities [m, M], the range of y's term b y, imply.
  void ZLMI_presolve_aggregatecandidates(int32_t i,
                                         std::vector<ZLMI_pairwise_state::candidate> *out) const
  {
    const auto ii = static_cast<size_t>(i);
    const auto &ind = (*p.rind)[ii];
    const auto &val = (*p.rval)[ii];
    if (ind.size() != 2 || (*p.rlo)[ii] == (*p.rup)[ii]) return;
    for (size_t k = 2; k-- > 0;) {
      const double b = val[1 - k];
      if (!(std::fabs(b) > s.zerotol)) continue;
      double l = resmin[k] / b, u = resmax[k] / b;
      if (b < 0) std::swap(l, u);
      out->push_back({i, ind[k], ind[1 - k], l, u});
    }
  }

  // Tightens the integer bounds of row i by its residual activities; the
  // number of bounds changed.
  int64_t propagate(int32_t i)
  {
    const auto ii = static_cast<size_t>(i);
    const auto &ind = (*p.rind)[ii];
    const auto &val = (*p.rval)[ii];
    const double lo = (*p.rlo)[ii], up = (*p.rup)[ii];
    double mag =
        (std::isfinite(lo) ? std::fabs(lo) : 0.0) + (std::isfinite(up) ? std::fabs(up) : 0.0);
    for (size_t k = 0; k < ind.size(); ++k) mag += std::fabs(resmin[k]) + std::fabs(resmax[k]);
    int64_t changes = 0;
    for (size_t k = 0; k < ind.size(); ++k) {
      const auto j = static_cast<size_t>(ind[k]);
      double &l = (*p.lb)[j], &u = (*p.ub)[j];
      if (!(*p.isint)[j] || l == u) continue;
      double nl = -inf, nu = inf;
      ZLMI_presolve_termbounds(s, val[k], lo, up, resmin[k], resmax[k], mag, &nl, &nu);
      nl = std::max(nl, l);
      nu = std::min(nu, u);
      // Crossing bounds are left to the row pass, which judges them.
      if (nl > nu) continue;
      if (nl > l) {
        l = nl;
        ++changes;
      }
      if (nu < u) {
        u = nu;
        ++changes;
      }
    }
    return changes;
  }
};

}  // namespace

void ZLMI_presolve_termbounds(const ZLMI_settings &s, double a, double lo, double up, double rmin,
                              double rmax, double mag, double *nl, double *nu)
{
  *nl = -inf;
  *nu = inf;
  const double tol = s.feastol;
  // a x <= up - rmin and a x >= lo - rmax, each side moved out by the
  // feasibility tolerance: the row holds within it at the new bound.
  double t1 = -inf, t2 = inf;
  if (std::isfinite(up) && std::isfinite(rmin)) {
    const double t = (up + tol - rmin) / a;
    (a > 0 ? t2 : t1) = t;
  }
  if (std::isfinite(lo) && std::isfinite(rmax)) {
    const double t = (lo - tol - rmax) / a;
    (a > 0 ? t1 : t2) = t;
  }
  // The slack for the sums' rounding errors, relative to the bound and to
  // the row's terms, then the rounding of the integer.
  const double slack = 1e-9 * mag / std::fabs(a);
  if (std::isfinite(t1)) *nl = std::ceil(t1 - 1e-9 * std::max(1.0, std::fabs(t1)) - slack);
  if (std::isfinite(t2)) *nu = std::floor(t2 + 1e-9 * std::max(1.0, std::fabs(t2)) + slack);
}

bool ZLMI_presolve_tightencoef(double l, double u, double m, double M, double zerotol, double *a,
                               double *lo, double *up)
{
  constexpr double r = 1e-6;  // the rounding slack
  const double c = *a;
  if (!(std::fabs(c) > zerotol)) return false;
  if ((std::isfinite(*lo) && !std::isfinite(m)) || (std::isfinite(*up) && !std::isfinite(M)))
    return false;
  const double sg = c > 0 ? 1.0 : -1.0, pb = c > 0 ? l : u, qb = c > 0 ? u : l;
  if ((std::isfinite(*lo) && !std::isfinite(pb)) || (std::isfinite(*up) && !std::isfinite(qb)))
    return false;
  const double sl = std::isfinite(*lo) ? c * pb + m - *lo : inf;
  const double su = std::isfinite(*up) ? *up - M - c * qb : inf;
  double d = std::min(sl, su) + std::fabs(c);
  double na = c - sg * d;
  if (std::fabs(na) >= 2.220446049250313e-14) {
    d = std::min(d, std::fabs(c) - r);
    na = c - sg * d;
  }
  if (!(d / std::max(std::fabs(c), 1.0) > r) || sg * na < 0) return false;
  *a = std::fabs(na) <= zerotol ? 0.0 : na;
  if (std::isfinite(*lo)) *lo -= sg * d * pb;
  if (std::isfinite(*up)) *up -= sg * d * qb;
  return true;
}

uint64_t ZLMI_presolve_patternhash(const double *coef, const int32_t *pos, size_t n)
{
  if (n < 1) return 1;
  constexpr uint64_t K = 1779033703u;
  size_t first = 0;
  double big = 0.0;
  for (size_t k = 0; k < n; ++k) {
    if (pos[k] < pos[first]) first = k;
    big = std::max(big, std::fabs(coef[k]));
  }
  if (!(big > 0.0) || !std::isfinite(big)) return 1;
  const double sg = coef[first] > 0 ? 1.0 : coef[first] < 0 ? -1.0 : 0.0;
  const double scale = sg * 1e5 / big;
  uint64_t h = 1;
  for (size_t k = 0; k < n; ++k) {
    const auto r = static_cast<int64_t>(std::llround(coef[k] * scale));
    int e = 0;
    if (r != 0) std::frexp(static_cast<double>(r), &e);
    h *= 2 * static_cast<uint64_t>(static_cast<int64_t>(pos[k])) + K;
    h *= 2 * static_cast<uint64_t>(static_cast<int64_t>(e)) + K;
    h *= 2 * static_cast<uint64_t>(r) + K;
  }
  return h;
}

size_t ZLMI_presolve_rowcore(const std::vector<int32_t> &ind, const std::vector<double> &val,
                             const std::vector<int32_t> &length, std::vector<int32_t> *positions,
                             std::vector<double> *coefficients)
{
  positions->clear();
  coefficients->clear();
  for (size_t k = 0; k < ind.size(); ++k)
    if (length[static_cast<size_t>(ind[k])] != 1) {
      positions->push_back(ind[k]);
      coefficients->push_back(val[k]);
    }
  return positions->size();
}

int32_t ZLMI_presolve_hashpair_compare(const ZLMI_hashpair &a, const ZLMI_hashpair &b)
{
  if (a.first != b.first) return a.first < b.first ? -1 : 1;
  return a.second < b.second ? -1 : a.second > b.second ? 1 : 0;
}

ZLMI_pairunion ZLMI_presolve_pairunion(const std::vector<double> &coef1, size_t n1,
                                       const std::vector<int32_t> &ind2,
                                       const std::vector<double> &val2, double tiny)
{
  ZLMI_pairunion u;
  int64_t shared = 0;
  for (size_t k = 0; k < ind2.size(); ++k) {
    const double a = coef1[static_cast<size_t>(ind2[k])], b = val2[k];
    if (a == 0.0) continue;
    ++shared;
    if (std::fabs(a) <= tiny || std::fabs(b) <= tiny) continue;
    (a > 0) == (b > 0) ? ++u.same : ++u.opposite;
  }
  u.size = static_cast<int64_t>(n1 + ind2.size()) - shared;
  return u;
}

int64_t ZLMI_presolve_pairbounds(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                                 ZLMI_pairwise_state *state)
{
  if (!state->enabled) return 0;
  state->enabled = false;
  const auto &rind = *p.rind;
  const auto &rval = *p.rval;
  const auto m = static_cast<int32_t>(rind.size());
  const auto n = static_cast<size_t>(p.n);
  // Rows of the pass: alive, at least two entries, a finite side and no
  // variable with an infinite bound (the box's residuals are finite).
  std::vector<char> usable(static_cast<size_t>(m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const auto ii = static_cast<size_t>(i);
    if (!(*p.rowalive)[ii] || rind[ii].size() < 2) continue;
    if (!std::isfinite((*p.rlo)[ii]) && !std::isfinite((*p.rup)[ii])) continue;
    bool ok = true;
    for (int32_t j : rind[ii])
      ok = ok && std::isfinite((*p.lb)[static_cast<size_t>(j)]) &&
           std::isfinite((*p.ub)[static_cast<size_t>(j)]);
    usable[ii] = ok;
  }
  pairpass pass{p,     s,     std::vector<int32_t>(n, -1),
                {},    {},    state->followup && state->allsides,
                false, false, {},
                {},    {},    {}};
  if (state->keepresiduals) {
    pass.keep = true;
    pass.offset.assign(static_cast<size_t>(m) + 1, 0);
    for (size_t i = 0; i < static_cast<size_t>(m); ++i)
      pass.offset[i + 1] = pass.offset[i] + rind[i].size();
    pass.keptmin.assign(pass.offset.back(), 0.0);
    pass.keptmax.assign(pass.offset.back(), 0.0);
    pass.kept.assign(static_cast<size_t>(m), 0);
  }
  std::vector<int32_t> uses(static_cast<size_t>(m), 0), shared(static_cast<size_t>(m), 0);
  std::vector<double> coef1(n, 0.0);
  std::vector<int32_t> cands;
  int64_t reached = 0, recent = 0, changes = 0;
  constexpr int32_t maxuses = 9;
  bool stop = false;
  for (int32_t r1 = 0; r1 < m && !stop; ++r1) {
    const auto i1 = static_cast<size_t>(r1);
    if (!usable[i1]) continue;
    cands.clear();
    for (int32_t j : rind[i1])
      for (int32_t r2 : (*p.colrows)[static_cast<size_t>(j)]) {
        const auto i2 = static_cast<size_t>(r2);
        if (r2 <= r1 || !usable[i2] || !(*p.rowalive)[i2] || uses[i2] > maxuses) continue;
        if (shared[i2]++ == 0) cands.push_back(r2);
      }
    for (size_t k = 0; k < rind[i1].size(); ++k)
      coef1[static_cast<size_t>(rind[i1][k])] = rval[i1][k];
    int32_t unproductive = 0;
    for (int32_t r2 : cands) {
      const auto i2 = static_cast<size_t>(r2);
      if (shared[i2] < 2 || uses[i2] > maxuses) continue;
      // Limits: the work, the pairs, and the pairs' productivity.
      if (state->work > 9999999 || state->pairs > 999999) {
        stop = true;
        break;
      }
      if (state->pairs % 100 == 99) {
        if (reached == 0) {
          stop = true;
          break;
        }
        reached = 0;
      } else if ((reached + 1) % 100 == 0) {
        if (recent == 0) {
          stop = true;
          break;
        }
        recent = 0;
      }
      ++state->pairs;
      const ZLMI_pairunion u =
          ZLMI_presolve_pairunion(coef1, rind[i1].size(), rind[i2], rval[i2], s.zerotol);
      const int32_t same = u.same, opposite = u.opposite;
      state->work += u.size;
      if (same <= 1 && opposite < 2) continue;
      ++reached;
      pass.load(r1);
      const int32_t gain1 = pass.relax(r1, r2, same, opposite);
      if (pass.infeasible) {
        state->infeasible = true;
        stop = true;
        break;
      }
      if (gain1 > 0) {
        const int64_t c = pass.propagate(r1);
        changes += c;
        recent += c;
        if (state->collect) pass.ZLMI_presolve_aggregatecandidates(r1, &state->candidates);
        if (state->followup) {
          const int64_t f = pass.ZLMI_presolve_pairfollowup(r1);
          state->coefs += f;
          recent += f;
          if (f > 0)
            for (size_t k = 0; k < rind[i1].size(); ++k)
              coef1[static_cast<size_t>(rind[i1][k])] = rval[i1][k];
        }
        pass.store(r1);
        if (c == 0 && unproductive++ > maxuses) break;
      }
      pass.load(r2);
      const int32_t gain2 = pass.relax(r2, r1, same, opposite);
      if (pass.infeasible) {
        state->infeasible = true;
        stop = true;
        break;
      }
      if (gain2 > 0) {
        const int64_t c = pass.propagate(r2);
        changes += c;
        recent += c;
        if (state->collect) pass.ZLMI_presolve_aggregatecandidates(r2, &state->candidates);
        if (state->followup) {
          const int64_t f = pass.ZLMI_presolve_pairfollowup(r2);
          state->coefs += f;
          recent += f;
        }
        pass.store(r2);
        if (c == 0) ++uses[i2];
      }
    }
    for (int32_t j : rind[i1]) coef1[static_cast<size_t>(j)] = 0.0;
    for (int32_t r2 : cands) shared[static_cast<size_t>(r2)] = 0;
  }
  state->changes += changes;
  return changes;
}

namespace {

// A row seen as its core (entries whose columns are longer than one) and
// at most one singleton entry.
struct splitrow {
  std::vector<int32_t> ind;  // core, in entry order (sorted by variable)
  std::vector<double> val;
  int32_t single = -1;  // the singleton's variable, -1 when none
  double a = 0.0;       // its coefficient
};

// A hash of a core that multiples of it share.
uint64_t corehash(const splitrow &r)
{
  return ZLMI_presolve_patternhash(r.val.data(), r.ind.data(), r.ind.size());
}

// The ratio x with v's core = x times u's core, 0 when there is none.
double coreratio(const splitrow &u, const splitrow &v)
{
  if (u.ind != v.ind) return 0.0;
  const double x = v.val[0] / u.val[0];
  for (size_t k = 0; k < u.ind.size(); ++k)
    if (std::fabs(v.val[k] - x * u.val[k]) > 1e-12 * std::fabs(v.val[k])) return 0.0;
  return x;
}

}  // namespace

void ZLMI_presolve_parallelsingletons(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                                      std::vector<int32_t> *removed)
{
  const auto &rind = *p.rind;
  const auto &rval = *p.rval;
  const auto m = rind.size();
  std::vector<int32_t> length(static_cast<size_t>(p.n), 0);
  for (size_t i = 0; i < m; ++i)
    if ((*p.rowalive)[i])
      for (int32_t j : rind[i]) ++length[static_cast<size_t>(j)];
  std::vector<splitrow> rows(m);
  std::vector<ZLMI_hashpair> hashes;
  for (size_t i = 0; i < m; ++i) {
    if (!(*p.rowalive)[i] || rind[i].size() < 2) continue;
    splitrow &r = rows[i];
    const size_t core = ZLMI_presolve_rowcore(rind[i], rval[i], length, &r.ind, &r.val);
    if (core + 1 < rind[i].size() || core == 0) continue;
    for (size_t k = 0; k < rind[i].size(); ++k)
      if (length[static_cast<size_t>(rind[i][k])] == 1) {
        r.single = rind[i][k];
        r.a = rval[i][k];
      }
    hashes.push_back({corehash(r), static_cast<int32_t>(i)});
  }
  std::sort(hashes.begin(), hashes.end(), [](const ZLMI_hashpair &a, const ZLMI_hashpair &b) {
    return ZLMI_presolve_hashpair_compare(a, b) < 0;
  });
  std::vector<char> gone(m, 0);
  // R2's core is x times R1's; R1 is an equation and exactly one of them
  // has the singleton. Rows whose scales lie more than a thousandfold apart
  // stay: each holds only to the feasibility tolerance in its own units,
  // which the other's would take as exact (-5e-6 (x1 + x3) = -4.998887e-6,
  // whose 3.4e-10 x6 fell below the zero tolerance, against -5 (x1 + x3) +
  // 3.4e-4 x6 = -4.998887 fixed x6 at 0, and no integer point met the rest).
  auto ZLMI_presolve_parallelsingleton = [&](size_t r1, size_t r2, double x) {
    const splitrow &u = rows[r1], &v = rows[r2];
    const double b1 = (*p.rlo)[r1];
    if (b1 != (*p.rup)[r1] || !std::isfinite(b1) || (u.single < 0) == (v.single < 0)) return;
    if (std::fabs(x) > 1e3 || std::fabs(x) < 1e-3) return;
    // R2's activity is c0 + coef * (the singleton).
    const int32_t j = u.single >= 0 ? u.single : v.single;
    const double coef = u.single >= 0 ? -x * u.a : v.a, c0 = x * b1;
    double nl = -inf, nu = inf;
    const double lo = (*p.rlo)[r2], up = (*p.rup)[r2];
    const auto ju = static_cast<size_t>(j);
    double &l = (*p.lb)[ju], &h = (*p.ub)[ju];
    if ((*p.isint)[ju]) {
      // The row, met within its tolerance, is lo <= coef p + c0 <= up.
      const double mag = std::fabs(c0) + (std::isfinite(lo) ? std::fabs(lo) : 0.0) +
                         (std::isfinite(up) ? std::fabs(up) : 0.0);
      ZLMI_presolve_termbounds(s, coef, lo, up, c0, c0, mag, &nl, &nu);
    } else {
      if (std::isfinite(lo)) (coef > 0 ? nl : nu) = (lo - c0) / coef;
      if (std::isfinite(up)) {
        const double t = (up - c0) / coef;
        if (coef > 0)
          nu = t;
        else
          nl = std::max(nl, t);
      }
    }
    nl = std::max(nl, l);
    nu = std::min(nu, h);
    if (nl > nu) return;
    l = nl;
    h = nu;
    gone[r2] = 1;
    removed->push_back(static_cast<int32_t>(r2));
  };
  for (size_t a = 0; a < hashes.size(); ++a)
    for (size_t b = a + 1; b < hashes.size() && hashes[b].first == hashes[a].first; ++b) {
      const auto v = static_cast<size_t>(hashes[a].second),
                 w = static_cast<size_t>(hashes[b].second);
      if (gone[v] || gone[w]) continue;
      const double x = coreratio(rows[v], rows[w]);
      if (x == 0.0) continue;
      ZLMI_presolve_parallelsingleton(v, w, x);
      if (!gone[w]) ZLMI_presolve_parallelsingleton(w, v, 1.0 / x);
    }
}

bool ZLMI_presolve_dualintegral(const ZLMI_domcols_problem &p, const std::vector<char> &isint,
                                int32_t j, bool up)
{
  auto integral = [](double v) { return std::fabs(v) < 1e9 && v == std::nearbyint(v); };
  const auto ju = static_cast<size_t>(j);
  const double bound = up ? (*p.ub)[ju] : (*p.lb)[ju];
  if (!std::isinf(bound) && !integral(bound)) return false;
  for (int32_t i : (*p.colrows)[ju]) {
    const auto iu = static_cast<size_t>(i);
    if (!(*p.rowalive)[iu]) continue;
    const auto &ind = (*p.rind)[iu];
    const auto &val = (*p.rval)[iu];
    const auto at = static_cast<size_t>(std::find(ind.begin(), ind.end(), j) - ind.begin());
    if (at == ind.size()) continue;
    const double d = val[at];
    // The side that blocks the move, if any.
    const double side = (d > 0) == up ? (*p.rup)[iu] : (*p.rlo)[iu];
    if (std::isinf(side)) continue;
    if (!integral(side / d)) return false;
    for (size_t k = 0; k < ind.size(); ++k)
      if (k != at && (!isint[static_cast<size_t>(ind[k])] || !integral(val[k] / d))) return false;
  }
  return true;
}

std::vector<int32_t> ZLMI_presolve_dualintegers(const ZLMI_domcols_problem &p)
{
  std::vector<char> isint(*p.isint);
  std::vector<int32_t> found;
  for (int32_t j = 0; j < p.n; ++j) {
    const auto ju = static_cast<size_t>(j);
    const double cj = (*p.c)[ju];
    if (!(*p.colalive)[ju] || isint[ju] || cj == 0.0 || (*p.lb)[ju] == (*p.ub)[ju]) continue;
    if (!ZLMI_presolve_dualintegral(p, isint, j, cj < 0.0)) continue;
    isint[ju] = 1;
    found.push_back(j);
  }
  return found;
}
