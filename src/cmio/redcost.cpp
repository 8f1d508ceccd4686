// Reduced-cost fixing on a node's optimal linear relaxation: the nonbasic
// pass over the reduced costs and the basic pass over the tableau rows of
// the basic integer variables that sit at a bound (see redcost.h).
#include "cmio/include/redcost.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/miores.h"
#include "simng/simcodes.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

double scale(double v) { return std::max(1.0, std::fabs(v)); }

// How far the objective may rise above z before it reaches the cutoff,
// given that the duals behind z miss by loss (the answer's dualloss): the
// gap widened by a relative margin for the inexact duals, or by the loss
// where it is larger; negative when z already lies beyond the cutoff, +inf
// when the duals prove nothing.
double allowedrise(double z, double loss, double cutoff)
{
  const double gap = cutoff - z;
  return gap + std::max(gap * 1e-6 + 1e-6 * scale(cutoff), loss);
}

// Whether a continuous bound moving from old to v moves far enough to be
// worth a bound change.
bool worthmoving(const ZLMI_settings &s, double old, double v)
{
  return std::isinf(old) ? std::fabs(v) < 1e6 : std::fabs(old - v) > s.minboundchange * scale(old);
}

}  // namespace

int32_t ZLMI_redcost_nonbasic(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                              const double *lb, const double *ub, double cutoff,
                              std::vector<ZLMI_bndchg> *out)
{
  if (!std::isfinite(cutoff) || static_cast<int32_t>(sol.redcost.size()) < p.numvar) return 0;
  const double rise = allowedrise(sol.bound, sol.dualloss, cutoff);
  if (!(rise >= 0 && rise < inf)) return 0;
  int32_t tightened = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (lb[j] == ub[j]) continue;
    const double d = sol.redcost[j];
    const bool integer = p.isint[j] != 0;
    if (d > 1e-7 && std::isfinite(lb[j])) {
      // x_j - lb_j <= rise / d for every point below the cutoff.
      double nu = lb[j] + rise / d;
      if (integer) nu = std::floor(nu + s.roundtol);
      if (integer ? nu < ub[j] : nu < ub[j] && worthmoving(s, ub[j], nu)) {
        out->push_back({j, -inf, nu});
        tightened += integer;
      }
    } else if (d < -1e-7 && std::isfinite(ub[j])) {
      double nl = ub[j] - rise / -d;
      if (integer) nl = std::ceil(nl - s.roundtol);
      if (integer ? nl > lb[j] : nl > lb[j] && worthmoving(s, lb[j], nl)) {
        out->push_back({j, nl, inf});
        tightened += integer;
      }
    }
  }
  return tightened;
}

namespace {

// The ratio test of the basic pass over the tableau row (ind, val) of w,
// whose value sits at a bound, G = +1 at its lower, -1 at its upper: the
// largest H with d_k - H G alpha_k of the sign of each nonbasic position's
// bound (alpha_k = -val_k, the coefficient of x_k in x_w). Stops at 0 once
// H cannot exceed threshold.
//
// A small entry takes part like any other: the position behind it may
// range far enough to move w by a unit all the same (a slack moving a
// variable through a row of 4e6 and 0.5 gave w an entry of 4e-11 and no
// cost). When both the entry and the position's reduced cost are within
// 1e-6 of 0, the row proves no cost at all, and an entry within 1e-10 of 0,
// whose sign is lost in its rounding, limits H in either direction.
double impliedcost(const std::vector<int32_t> &ind, const std::vector<double> &val, int32_t w,
                   double G, const std::vector<uint8_t> &sta, const double *dk, double threshold)
{
  double H = inf;
  for (size_t e = 0; e < ind.size(); ++e) {
    const int32_t k = ind[e];
    if (k == w) continue;
    const double N = -G * val[e];
    const uint8_t st = sta[k];
    if (st == SIM_EQ || N == 0.0) continue;
    if (sim_colsta_basic(st) || st == SIM_SB) return 0.0;
    if (std::fabs(N) <= 1e-6 && std::fabs(dk[e]) <= 1e-6) return 0.0;
    // At its lower bound (moving up) a position with N > 0 lets w leave
    // its bound; at its upper bound one with N < 0.
    const bool up = st == SIM_LL;
    if (std::fabs(N) <= 1e-10 || (up ? N > 0 : N < 0)) {
      const double d = up ? std::max(dk[e], 0.0) : std::max(-dk[e], 0.0);
      H = std::min(H, d / std::fabs(N));
      if (H <= threshold) return 0.0;
    }
  }
  return H;
}

}  // namespace

int32_t ZLMI_redcost_basic(ZLMI_relax *relax, const ZLMI_prob &p, const ZLMI_settings &s,
                           const ZLMI_relaxsol &sol, const double *lb, const double *ub,
                           double threshold, std::vector<ZLMI_redcostbasic> *implied,
                           std::vector<ZLMI_bndchg> *fixed)
{
  const int32_t n = p.numvar;
  if (sol.status != ZLMI_RELAX_OPTIMAL || !sol.hasbasis ||
      static_cast<int32_t>(sol.redcost.size()) < n || static_cast<int32_t>(sol.x.size()) < n)
    return ZLMI_RES_OK;
  std::vector<int32_t> cands;
  for (int32_t j = 0; j < n; ++j)
    if (p.isint[j] && lb[j] < ub[j] && static_cast<size_t>(j) < sol.basis.size() &&
        sim_colsta_basic(sol.basis[j]) &&
        (std::fabs(sol.x[j] - lb[j]) <= 1e-6 || std::fabs(sol.x[j] - ub[j]) <= 1e-6))
      cands.push_back(j);
  if (cands.empty()) return ZLMI_RES_OK;
  std::vector<int32_t> head;
  if (!ZLMI_relax_basishead(relax, &head)) return ZLMI_RES_OK;
  const size_t npos = static_cast<size_t>(n) + head.size();
  if (sol.basis.size() < npos || sol.y.size() < head.size()) return ZLMI_RES_OK;
  // The answer must be that of the last solve, whose basis gives the rows.
  for (int32_t pos : head)
    if (pos >= 0 && (static_cast<size_t>(pos) >= npos || !sim_colsta_basic(sol.basis[pos])))
      return ZLMI_RES_OK;
  // The reduced cost of every position (a row slack's is its row's dual);
  // a basis whose reduced costs have the wrong sign bounds nothing.
  auto redcost = [&](size_t k) {
    return k < static_cast<size_t>(n) ? sol.redcost[k] : sol.y[k - n];
  };
  for (size_t k = 0; k < npos; ++k) {
    const uint8_t st = sol.basis[k];
    if ((st == SIM_LL && redcost(k) < -1e-6) || (st == SIM_UL && redcost(k) > 1e-6))
      return ZLMI_RES_OK;
  }
  std::vector<int32_t> ind;
  std::vector<double> val, dk;
  for (int32_t w : cands) {
    const double x = sol.x[w];
    const double G = std::fabs(x - lb[w]) <= 1e-6 ? 1.0 : -1.0;
    bool ok = false;
    if (int32_t r = ZLMI_relax_tableaurow(relax, w, &ind, &val, &ok)) return r;
    if (!ok) continue;
    dk.resize(ind.size());
    bool inrange = true;
    for (size_t e = 0; e < ind.size(); ++e) {
      inrange = inrange && ind[e] >= 0 && static_cast<size_t>(ind[e]) < npos;
      dk[e] = inrange ? redcost(static_cast<size_t>(ind[e])) : 0.0;
    }
    if (!inrange) continue;
    const double H = impliedcost(ind, val, w, G, sol.basis, dk.data(), threshold);
    if (H <= threshold) continue;
    if (std::isfinite(H)) {
      implied->push_back({w, G * H, x});
      continue;
    }
    // No column lets w leave its bound: G x_w <= G xbar_w, while every
    // nonbasic position whose move pushes w across moves at most
    // |xbar_w - bound| / |N| before w crosses its bound.
    const double room = std::fabs(x - (G > 0 ? lb[w] : ub[w])) + 1e-9;
    if (G > 0)
      fixed->push_back({w, -inf, lb[w]});
    else
      fixed->push_back({w, ub[w], inf});
    for (size_t e = 0; e < ind.size(); ++e) {
      const int32_t k = ind[e];
      if (k == w || k >= n || !p.isint[k] || lb[k] == ub[k]) continue;
      const double N = -G * val[e];
      if (std::fabs(N) <= 1e-6 || room / std::fabs(N) >= 1.0 - s.roundtol) continue;
      if (sol.basis[k] == SIM_LL && N < 0)
        fixed->push_back({k, -inf, lb[k]});
      else if (sol.basis[k] == SIM_UL && N > 0)
        fixed->push_back({k, ub[k], inf});
    }
  }
  return ZLMI_RES_OK;
}

bool ZLMI_redcost_fixvar(const ZLMI_redcostbasic &r, double z, double loss, double cutoff,
                         double lb, double ub, std::vector<ZLMI_bndchg> *out)
{
  if (!std::isfinite(cutoff) || std::fabs(r.a) < 1e-6 || !std::isfinite(r.a)) return false;
  const double rise = allowedrise(z, loss, cutoff);
  if (!(rise >= 0 && rise < inf)) return false;
  if (r.a > 0) {
    // x_w <= xbar_w + rise / a.
    const double o = std::max(std::floor(r.x + rise / r.a + 1e-6), lb);
    if (o < ub - 1e-10) {
      out->push_back({r.j, -inf, o});
      return true;
    }
  } else {
    const double o = std::min(std::ceil(r.x - rise / -r.a - 1e-6), ub);
    if (o > lb + 1e-10) {
      out->push_back({r.j, o, inf});
      return true;
    }
  }
  return false;
}

int32_t ZLMI_redcost_fix(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                         const double *lb, const double *ub, double cutoff,
                         const std::vector<ZLMI_redcostbasic> &implied,
                         const std::vector<ZLMI_bndchg> &fixed, std::vector<ZLMI_bndchg> *out)
{
  const size_t first = out->size();
  ZLMI_redcost_nonbasic(p, s, sol, lb, ub, cutoff, out);
  for (const ZLMI_redcostbasic &r : implied)
    ZLMI_redcost_fixvar(r, sol.bound, sol.dualloss, cutoff, lb[r.j], ub[r.j], out);
  out->insert(out->end(), fixed.begin(), fixed.end());
  return static_cast<int32_t>(out->size() - first);
}

int32_t ZLMI_sparseaccum_init(ZLMI_sparseaccum *acc, int32_t n)
{
  try {
    acc->ind.clear();
    acc->ind.reserve(static_cast<size_t>(std::max(n, 0)));
    acc->val.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
  } catch (const std::bad_alloc &) {
    *acc = ZLMI_sparseaccum{};
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_sparseaccum_add(ZLMI_sparseaccum *acc, double x, int32_t k)
{
  double &v = acc->val[static_cast<size_t>(k)];
  if (v == 0.0) {
    // A new entry (capacity for every position was reserved).
    acc->ind.push_back(k);
    v = x == 0.0 ? std::numeric_limits<double>::min() : x;
    return;
  }
  v += x;
  if (v == 0.0) v = std::numeric_limits<double>::min();
}

void ZLMI_sparseaccum_clear(ZLMI_sparseaccum *acc)
{
  for (int32_t k : acc->ind) acc->val[static_cast<size_t>(k)] = 0.0;
  acc->ind.clear();
}
