// The dual push of basis identification.
//
// Start: a basis B (m positions) and the interior point's reduced costs d
// of the engine's scaled view, every nonbasic column carrying the status of
// the bound its reduced cost points to. A basic column whose reduced cost is
// clearly nonzero with the sign its bounds allow at a bound is dual
// interior: it belongs at that bound rather than in the basis. Each one is
// removed by a dual step along the row ρ = B⁻ᵀe_k of its position k: the
// duals move by θρ, the reduced costs by −θα with α_q = ρᵀa_q, until
//
//   - its reduced cost reaches zero first: it stays basic (a row logical
//     goes on past zero, in either direction, when a column blocks there);
//   - a nonbasic column's reduced cost reaches zero first (two-pass ratio
//     test, the largest pivot among the near ties): that column enters the
//     basis at position k and the dual-interior one leaves to its bound.
//
// The basis that results has (up to the point's accuracy) zero reduced
// costs on its basic columns and correctly signed ones elsewhere; the primal
// push then moves the columns that left onto their bounds. A step with no
// blocking column is simply taken to zero: the clean-up judges the rest.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "lo/purify.h"
#include "lo/purify_pivotrow.h"
#include "lo/purify_subbasis.h"
#include "simng/factor.h"
#include "simng/simtask.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}  // namespace

void purify_dualset::fail()
{
  ++failures;
  if (failures >= raise_every + last_raise && tol_max > tol_cur) {
    last_raise = failures;
    tol_cur = std::fmin(tol_cur * growth, tol_max);
  }
}

int32_t purify_statuscode(uint8_t st)
{
  switch (st) {
  case SIM_LL: return PURIFY_CODE_LOWER;
  case SIM_UL: return PURIFY_CODE_UPPER;
  case SIM_EQ: return PURIFY_CODE_FIXED;
  default: return PURIFY_CODE_FREE;
  }
}

int32_t purify_dualratiotest(const lopro &lp, double small, double tol, const uint8_t *status,
                             const double *s, double delta, int32_t leaving, int32_t code,
                             int32_t count, const double *alpha, const int32_t *vars, double *step,
                             int32_t *entering, double *pivot, int64_t *work)
{
  *step = 0.0;
  *entering = -1;
  *pivot = 0.0;
  *work += 16 + 2 * 24 * static_cast<int64_t>(count);
  const double sl = s[leaving];
  // The sign that takes the leaving reduced cost towards zero, 0 when it
  // is zero already or its code allows it no sign.
  int32_t towards = 0;
  switch (code) {
  case PURIFY_CODE_LOWER: towards = sl > 0.0 ? -1 : 0; break;
  case PURIFY_CODE_UPPER: towards = sl < 0.0 ? 1 : 0; break;
  case PURIFY_CODE_FIXED: towards = sl > 0.0 ? -1 : (sl < 0.0 ? 1 : 0); break;
  default: break;
  }
  if (towards == 0 && !(delta != 0.0 && code <= PURIFY_CODE_FIXED)) return PURIFY_DRT_NONE;
  // How far the reduced cost of nonbasic column j may move by change per
  // unit step before its sign is wrong; +∞ when it never blocks.
  auto room = [&](int32_t j, double change) {
    switch (purify_statuscode(status[j])) {
    case PURIFY_CODE_LOWER: return change < 0.0 ? std::fmax(s[j], 0.0) : INF;
    case PURIFY_CODE_UPPER: return change > 0.0 ? std::fmax(-s[j], 0.0) : INF;
    case PURIFY_CODE_FIXED: return INF;
    default: return s[j] * change < 0.0 ? std::fabs(s[j]) : 0.0;
    }
  };
  // The blocking column of direction dir whose step stays below target:
  // best (−1 when none), its pivot and its step.
  struct blocker {
    int32_t best = -1;
    double pivot = 0.0, step = 0.0;
  };
  auto side = [&](int32_t dir, double target) {
    blocker out;
    // First pass: the largest step that keeps every blocking reduced cost
    // within tol of its sign.
    double bound = INF;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t j = vars[k];
      const double a = alpha[j];
      if (j == leaving || std::fabs(a) < small) continue;
      const double r = room(j, dir * a);
      if (r < INF) bound = std::fmin(bound, (r + tol) / std::fabs(a));
    }
    if (bound == INF) return out;
    // Second pass: the candidates within that step (and below target),
    // then the choice among the large pivots.
    auto within = [&](auto &&take) {
      for (int32_t k = 0; k < count; ++k) {
        const int32_t j = vars[k];
        const double a = alpha[j];
        if (j == leaving || std::fabs(a) < small) continue;
        const double r = room(j, dir * a);
        if (r == INF) continue;
        const double t = r / std::fabs(a);
        if (t <= bound && t < target) take(j, a, t);
      }
    };
    double amax = 0.0;
    within([&](int32_t, double a, double) { amax = std::fmax(amax, std::fabs(a)); });
    if (amax == 0.0) return out;
    int32_t bestnz = 0;
    within([&](int32_t j, double a, double t) {
      if (std::fabs(a) < 0.01 * amax) return;
      const int32_t nz = lopro_colnnz(lp, j);
      if (out.best < 0 || nz < bestnz || (nz == bestnz && std::fabs(a) > std::fabs(out.pivot))) {
        out.best = j;
        bestnz = nz;
        out.pivot = a;
        out.step = t;
      }
    });
    return out;
  };
  auto blocked = [&](const blocker &b, int32_t dir) {
    *entering = b.best;
    *pivot = b.pivot;
    *step = b.step;
    return dir > 0 ? PURIFY_DRT_BLOCKED_UP : PURIFY_DRT_BLOCKED_DOWN;
  };
  // A row logical has no place in a final basis (a basis of the problem's
  // own columns maps back through a dual form) and no sign to keep: its
  // step passes zero in either direction until a column blocks, the side
  // with the larger pivot taken (equal pivots: the increasing side; the
  // shorter step first measured 647 clean-up steps on netlib against 696,
  // not worth leaving the rule of the artificial's ratio test for). It
  // stays basic at zero only when
  // neither side blocks, or when its blocker beyond zero has a small pivot
  // or a large step (then zero comes first: steps beyond zero of up to
  // tol/small, rather than absolute ones, take greenbea's clean-up from
  // 317 to 865 steps). Stopped at zero, the logical was left basic with a
  // zero reduced cost for the clean-up to exchange by a dual step of its
  // own. (Netlib, default optimizer: clean-up steps 247 -> 185 with
  // presolve, 853 -> 462 without; woodw without presolve 177 -> 0,
  // greenbea 407 -> 275, degen3 198 -> 124.)
  if (leaving >= lp.n && code == PURIFY_CODE_FIXED && delta == 0.0 && towards != 0) {
    const blocker up = side(1, INF), down = side(-1, INF);
    const bool takeup =
        up.best >= 0 && (down.best < 0 || !(std::fabs(up.pivot) < std::fabs(down.pivot)));
    const blocker &b = takeup ? up : down;
    const int32_t dir = takeup ? 1 : -1;
    if (b.best >= 0) {
      const bool sound = std::fabs(b.pivot) > 100.0 * small && small * b.step < tol;
      if (sound || dir != towards || b.step < std::fabs(sl)) return blocked(b, dir);
    }
    *step = std::fabs(sl);
    return towards > 0 ? PURIFY_DRT_UP : PURIFY_DRT_DOWN;
  }
  const int32_t dir = delta > 0.0 ? 1 : (delta < 0.0 ? -1 : towards);
  const double target = dir == towards ? std::fabs(sl) : INF;
  const blocker b = side(dir, target);
  if (b.best >= 0) return blocked(b, dir);
  if (target < INF) {
    *step = target;
    return dir > 0 ? PURIFY_DRT_UP : PURIFY_DRT_DOWN;
  }
  *step = INF;
  return dir > 0 ? PURIFY_DRT_RAY_UP : PURIFY_DRT_RAY_DOWN;
}

int32_t purify_orderblocks(sysenvt *sys, const lopro &lp, const uint8_t *flag, int32_t nb,
                           std::vector<int32_t> &start, int32_t *rows, int32_t *cols, int64_t *work)
{
  const int32_t m = lp.m, ntot = lp.ntot;
  *work = 0;
  const int32_t inrows = start[nb];
  try {
    // Block numbers of rows and columns (nb outside every block).
    std::vector<int32_t> rowblock(static_cast<size_t>(m), nb),
        colblock(static_cast<size_t>(ntot), nb);
    for (int32_t b = 0; b < nb; ++b)
      for (int32_t t = start[b]; t < start[b + 1]; ++t) {
        SYSENV_ASSERT(sys, rows[t] >= 0 && rows[t] < m && cols[t] >= 0 && cols[t] < ntot);
        rowblock[rows[t]] = b;
        colblock[cols[t]] = b;
      }
    // Keys, flags and wait counts; mark is the last block that counted a
    // column (or an owner block) so that each counts once.
    std::vector<int32_t> key(static_cast<size_t>(nb), 0), wait(static_cast<size_t>(nb), 0),
        mark(static_cast<size_t>(ntot), -1), seen(static_cast<size_t>(nb) + 1, -1);
    std::vector<uint8_t> flagged(static_cast<size_t>(nb), 0);
    for (int32_t b = 0; b < nb; ++b) {
      for (int32_t t = start[b]; t < start[b + 1]; ++t) {
        if (flag[cols[t]]) flagged[b] = 1;
        purify_forrow(lp, rows[t], [&](int32_t c) {
          if (mark[c] == b) return;
          mark[c] = b;
          ++key[b];
          const int32_t owner = colblock[c];
          if (owner < nb && seen[owner] != b) {
            seen[owner] = b;
            ++wait[b];
          }
        });
      }
    }
    // Buckets by key: flagged blocks at the head, the others at the tail.
    std::vector<int32_t> bhead(static_cast<size_t>(ntot) + 1, -1),
        btail(static_cast<size_t>(ntot) + 1, -1), next(static_cast<size_t>(nb), -1);
    int32_t low = ntot + 1;
    auto insert = [&](int32_t b) {
      const int32_t k = key[b];
      if (bhead[k] < 0) {
        bhead[k] = btail[k] = b;
        next[b] = -1;
      } else if (flagged[b]) {
        next[b] = bhead[k];
        bhead[k] = b;
      } else {
        next[b] = -1;
        next[btail[k]] = b;
        btail[k] = b;
      }
      low = std::min(low, k);
    };
    for (int32_t b = 0; b < nb; ++b)
      if (wait[b] == 1) insert(b);
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(nb));
    std::fill(seen.begin(), seen.end(), -1);
    while (true) {
      while (low <= ntot && bhead[low] < 0) ++low;
      if (low > ntot) break;
      const int32_t b = bhead[low];
      bhead[low] = next[b];
      if (bhead[low] < 0) btail[low] = -1;
      if (wait[b] != 1) break;
      order.push_back(b);
      seen[b] = b;
      // The blocks whose rows the placed block's columns reach wait for
      // one block less.
      for (int32_t t = start[b]; t < start[b + 1]; ++t) {
        const int32_t j = cols[t];
        auto reach = [&](int32_t i) {
          const int32_t q = rowblock[i];
          if (q >= nb || seen[q] == b) return;
          seen[q] = b;
          SYSENV_ASSERT(sys, wait[q] > 0);
          if (--wait[q] == 1) insert(q);
        };
        if (j >= lp.n)
          reach(j - lp.n);
        else
          for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) reach(lp.cidx[e]);
      }
    }
    if (static_cast<int32_t>(order.size()) == nb) {
      std::vector<int32_t> nrows(static_cast<size_t>(inrows)), ncols(static_cast<size_t>(inrows)),
          nstart(static_cast<size_t>(nb) + 1, 0);
      int32_t t = 0;
      for (int32_t k = 0; k < nb; ++k) {
        const int32_t b = order[k];
        for (int32_t u = start[b]; u < start[b + 1]; ++u, ++t) {
          nrows[t] = rows[u];
          ncols[t] = cols[u];
        }
        nstart[k + 1] = t;
      }
      std::copy(nrows.begin(), nrows.end(), rows);
      std::copy(ncols.begin(), ncols.end(), cols);
      start.assign(nstart.begin(), nstart.end());
    }
  } catch (const std::bad_alloc &) {
    return 3;
  }
  *work = 4 * static_cast<int64_t>(m) + 4 * static_cast<int64_t>(ntot) + std::max(m, ntot) +
          136 * static_cast<int64_t>(inrows);
  return 0;
}

namespace {

struct dualstate {
  const lopro &lp;
  std::vector<double> &d;
  std::vector<uint8_t> &status;
  std::vector<int32_t> &head;
  simfactor<double> own;
  simfactor<double> &fac;
  // ρ by row (zero outside the solve's list), α by column (zero outside
  // alist) and the entering column by position (zero outside its list).
  std::vector<double> rho, alpha, col;
  std::vector<int32_t> rlist, alist, clist, rhs;
  std::vector<uint8_t> mark;
  std::vector<int32_t> where;  // position of a basic column, −1 otherwise
  bool stale = false;
  purify_dualset set;
  purify_pivottol pivottol;
  int64_t work = 0, reported = 0;
  purify_progressstate *prog = nullptr;
  sysenvt *sys = nullptr;
  // The ray search (set by the caller): the steps then move the duals in
  // the direction that raises the dual objective, and a step that nothing
  // blocks ends the push with the ray in it.
  purify_ray *ray = nullptr;
  bool rayfound() const { return ray && ray->found; }
  // Reports the work since the last report; true when asked to stop.
  bool progress(int64_t remaining, purify_crashinfo &info)
  {
    info.dualremaining = remaining;
    const bool stop = purify_progress(prog, PURIFY_EVENT_DUAL, work - reported);
    reported = work;
    return stop;
  }
  int32_t m;
  dualstate(const lopro &l, std::vector<double> &dd, std::vector<uint8_t> &st,
            std::vector<int32_t> &h, double t, simfactor<double> *shared)
      : lp(l),
        d(dd),
        status(st),
        head(h),
        fac(shared ? *shared : own),
        rho(l.m, 0.0),
        alpha(l.ntot, 0.0),
        col(l.m, 0.0),
        mark(l.ntot, 0),
        where(l.ntot, -1),
        set(t),
        m(l.m)
  {}

  // The sign a reduced cost must not have for the column to stay basic:
  // +1 when d > tol sends it to its lower bound, −1 when d < −tol sends it
  // to its upper one, 0 when it is not dual interior.
  int32_t interior(int32_t j) const
  {
    const double l = lp.l[j], u = lp.u[j];
    if (l == -INF && u == INF) return 0;
    if (d[j] > set.tol && l > -INF) return 1;
    if (d[j] < -set.tol && u < INF) return -1;
    return 0;
  }

  // The code of a dual-interior basic column of sign sigma: the bound it
  // leaves to.
  int32_t leavecode(int32_t j, int32_t sigma) const
  {
    if (lp.l[j] == lp.u[j]) return PURIFY_CODE_FIXED;
    return sigma > 0 ? PURIFY_CODE_LOWER : PURIFY_CODE_UPPER;
  }
  uint8_t leavestatus(int32_t j, int32_t sigma) const
  {
    if (lp.l[j] == lp.u[j]) return SIM_EQ;
    return sigma > 0 ? SIM_LL : SIM_UL;
  }

  // The status of a column a repair of the factor drops: the bound its
  // reduced cost points to.
  uint8_t dropstatus(int32_t j) const
  {
    const double l = lp.l[j], u = lp.u[j];
    if (l == u) return SIM_EQ;
    if (l == -INF && u == INF) return SIM_SB;
    if (u == INF || (l > -INF && d[j] >= 0.0)) return SIM_LL;
    return SIM_UL;
  }

  // Factors the whole basis; positions the factor found singular hold the
  // logicals of unpivoted rows then, their old columns in dropped.
  void purify_lux_factor(std::vector<int32_t> &dropped)
  {
    stale = false;
    const int64_t before = fac.work;
    purify_factor(fac, lp, head.data(), &dropped, prog);
    work += fac.work - before;
  }

  // Brings statuses and positions in line with the heading after a
  // factorization: the columns it dropped leave for the bound their
  // reduced cost points to, the heading's columns are basic.
  void purify_lux_repairbasis(const std::vector<int32_t> &dropped)
  {
    for (int32_t j : dropped) {
      where[j] = -1;
      status[j] = dropstatus(j);
    }
    for (int32_t p = 0; p < m; ++p) {
      status[head[p]] = SIM_BS;
      where[head[p]] = p;
    }
  }

  void refactor()
  {
    std::vector<int32_t> dropped;
    purify_lux_factor(dropped);
    purify_lux_repairbasis(dropped);
  }

  // α = ρᵀA over the nonbasic columns reached by ρ's rows.
  void pivotrow()
  {
    const int32_t *list = fac.result();
    const int32_t nr = fac.nresult();
    rlist.assign(list, list + nr);
    purify_pivotrow(
        lp, rho.data(), rlist, [&](int32_t q) { return status[q] == SIM_BS; }, alpha.data(),
        mark.data(), alist);
  }

  void clear()
  {
    for (int32_t i : rlist) rho[i] = 0.0;
    rlist.clear();
    for (int32_t q : alist) alpha[q] = 0.0;
    alist.clear();
  }

  // The bound the status of nonbasic column c names (0 for a free one):
  // the weight of its reduced cost in the dual objective.
  double statusbound(int32_t c) const
  {
    double v = 0.0;
    switch (status[c]) {
    case SIM_LL:
    case SIM_EQ: v = lp.l[c]; break;
    case SIM_UL: v = lp.u[c]; break;
    default: break;
    }
    return std::isfinite(v) ? v : 0.0;
  }

  // The primal distance of the leaving column j of sign sigma with its row
  // of B⁻¹ in rho and its pivot row in alpha: the rate at which the dual
  // objective bᵀy + Σ bound·s rises per unit rise of s_j along the row
  // (y falls by ρ, s_c rises by α_c); 0 when it is at most 1e-12 in size.
  double distance(int32_t j, int32_t sigma) const
  {
    const double own = leavecode(j, sigma) == PURIFY_CODE_UPPER ? lp.u[j] : lp.l[j];
    double delta = std::isfinite(own) ? own : 0.0;
    for (int32_t i : rlist) delta -= rho[i] * lp.b[i];
    for (int32_t c : alist) delta += alpha[c] * statusbound(c);
    return std::fabs(delta) <= 1e-12 ? 0.0 : delta;
  }

  // The ray of a step of direction dir that nothing blocks: y = −dir·ρ,
  // s_j = dir and s_c = dir·α_c on the pivot row.
  void keepray(int32_t j, int32_t dir)
  {
    ray->found = true;
    ray->y.assign(static_cast<size_t>(m), 0.0);
    ray->s.assign(static_cast<size_t>(lp.ntot), 0.0);
    for (int32_t i : rlist) ray->y[i] = -dir * rho[i];
    for (int32_t c : alist) ray->s[c] = dir * alpha[c];
    ray->s[j] = dir;
  }

  // Removes basic column j from the dual interior; true when it left.
  bool push(int32_t j, purify_crashinfo &info)
  {
    if (rayfound()) return false;
    const int32_t sigma = interior(j);
    const int32_t k = where[j];
    if (sigma == 0 || k < 0) return false;
    rho[k] = 1.0;
    fac.btran(rho.data(), &k, 1);
    pivotrow();
    return step(j, sigma, k, true, info);
  }

  // The pivot check of column q entering with pivot a (ρᵀa_q, ρ in rho)
  // against given, its pivot through the factor.
  bool pivotcheck(double given, double a, int32_t q) const
  {
    double sumabs = 0.0;
    if (q >= lp.n)
      sumabs = std::fabs(rho[q - lp.n]);
    else
      for (int64_t e = lp.cbeg[q]; e < lp.cbeg[q + 1]; ++e)
        sumabs += std::fabs(rho[lp.cidx[e]] * lp.cval[e]);
    bool agree = false, sizeok = false;
    return purify_pivotcheck(given, a, sumabs, pivottol, &agree, &sizeok);
  }

  // The dual step of basic column j at position k with its pivot row in
  // alpha; true when j left. With checked, the entering column's pivot
  // through the factor (of the whole basis, or of the part sb at its
  // position sp) must agree with the pivot row's; a disagreement fails
  // the step and calls for a fresh factor.
  bool step(int32_t j, int32_t sigma, int32_t k, bool checked, purify_crashinfo &info,
            purify_subbasis *sb = nullptr, int32_t sp = -1)
  {
    int32_t q = -1;
    double t = 0.0, a = 0.0;
    if (rayfound()) {
      clear();
      return false;
    }
    const double delta = ray ? distance(j, sigma) : 0.0;
    const int32_t outcome = purify_dualratiotest(
        lp, set.small, set.tol_cur, status.data(), d.data(), delta, j, leavecode(j, sigma),
        static_cast<int32_t>(alist.size()), alpha.data(), alist.data(), &t, &q, &a, &work);
    if (outcome == PURIFY_DRT_RAY_UP || outcome == PURIFY_DRT_RAY_DOWN) {
      // Only the ray search's distance gives a direction away from zero.
      SYSENV_ASSERT(sys, ray);
      keepray(j, outcome == PURIFY_DRT_RAY_UP ? 1 : -1);
      ++info.dualrays;
      clear();
      return false;
    }
    if (outcome == PURIFY_DRT_NONE) {
      ++info.dualfailed;
      set.fail();
      clear();
      return false;
    }
    const bool exchange = outcome == PURIFY_DRT_BLOCKED_UP || outcome == PURIFY_DRT_BLOCKED_DOWN;
    bool agreed = true;
    if (exchange && checked && sb) {
      agreed = pivotcheck(sb->pivot(q, sp), a, q);
      if (!agreed) sb->stale = true;
    } else if (exchange && checked) {
      // The entering column through the basis: its pivot must agree with
      // the pivot row's, or the factor is too far off for this exchange.
      rhs.clear();
      if (q >= lp.n) {
        col[q - lp.n] = 1.0;
        rhs.push_back(q - lp.n);
      } else {
        for (int64_t e = lp.cbeg[q]; e < lp.cbeg[q + 1]; ++e) {
          if (col[lp.cidx[e]] == 0.0) rhs.push_back(lp.cidx[e]);
          col[lp.cidx[e]] += lp.cval[e];
        }
      }
      fac.ftran(col.data(), rhs.data(), static_cast<int32_t>(rhs.size()), true);
      const double piv = col[k];
      for (int32_t p = 0; p < fac.nresult(); ++p) col[fac.result()[p]] = 0.0;
      agreed = pivotcheck(piv, a, q);
      if (!agreed) {
        stale = true;
        ++info.dualforced;
      }
    }
    if (!agreed) {
      ++info.dualfailed;
      set.fail();
      clear();
      return false;
    }
    if (t <= 1e-12) ++info.dualtiny;
    // The step's direction: towards zero (−sigma), or, in a ray search,
    // the one that raises the dual objective.
    const int32_t dir = outcome == PURIFY_DRT_DOWN || outcome == PURIFY_DRT_BLOCKED_DOWN ? -1 : 1;
    if (t > 0.0) {
      for (int32_t c : alist) d[c] += dir * t * alpha[c];
      d[j] += dir * t;
    }
    work += 76 * static_cast<int64_t>(alist.size() + rlist.size());
    if (exchange) {
      if (checked && sb)
        sb->replace(sp, q);
      else if (checked && !fac.update(k))
        stale = true;
      status[j] = leavestatus(j, sigma);
      where[j] = -1;
      head[k] = q;
      status[q] = SIM_BS;
      where[q] = k;
      // q keeps the reduced cost the step left it: zero when it blocked
      // within its sign, its own infeasibility when it was already of the
      // wrong sign and blocked at once. Clearing it would leave the duals
      // no longer those of the costs, and the clean-up, which takes its
      // duals from the basis, would find the difference spread over the
      // columns q's row reaches.
      ++info.dualpivots;
    } else {
      d[j] = 0.0;
      ++info.dualsteps;
    }
    clear();
    return exchange;
  }

  // Positions of the basic columns.
  void place()
  {
    for (int32_t p = 0; p < m; ++p) where[head[p]] = p;
  }

  template <class F>
  void forcolumn(int32_t j, F f) const
  {
    if (j >= lp.n) {
      f(j - lp.n, 1.0);
      return;
    }
    for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) f(lp.cidx[e], lp.cval[e]);
  }

  // The row-singleton pass, before any factor exists: a dual-interior
  // basic column that is the only basic one in some row r has the pivot
  // row ρ = e_r / a_rj (ρᵀB = e_kᵀ), so its step needs nothing but that row
  // of A. An exchange changes the rows' basic counts, and a row whose count
  // falls or rises to one is visited (again), so that singletons the pass
  // creates are used as well.
  // The step of the basic column j alone in row r (its entry a there):
  // its row of B⁻¹ is e_r / a, its pivot row that row of A. True when j
  // left the basis (head[where of the entering column] holds it then).
  // The dual phase's steps call this purify_dual_singletonstep.
  bool purify_dualsingletonpivot(int32_t r, int32_t j, double a, purify_crashinfo &info)
  {
    const int32_t sigma = interior(j);
    if (sigma == 0) return false;
    // The step is the whole basis's only when j is the one basic column of
    // row r.
    SYSENV_ASSERT(sys, status[j] == SIM_BS);
    purify_forrow(lp, r, [&](int32_t c) {
      if (c != j && status[c] == SIM_BS)
        sysenv_fatal(sys, __FILE__, __LINE__, "i: %d j_leaving: %d j: %d\n", r, j, c);
    });
    ++info.dualpushes;
    ++info.dualsingletons;
    const int32_t k = where[j];
    rho[r] = 1.0 / a;
    rlist.assign(1, r);
    purify_pivotrow(
        lp, rho.data(), rlist, [&](int32_t c) { return status[c] == SIM_BS; }, alpha.data(),
        mark.data(), alist);
    return step(j, sigma, k, false, info);
  }

  // The row-singleton pass over the flagged columns (flags cleared as they
  // are handled).
  void singletonpass(std::vector<uint8_t> &flag, purify_crashinfo &info)
  {
    std::vector<int32_t> count(static_cast<size_t>(m), 0), stack;
    std::vector<uint8_t> onstack(static_cast<size_t>(m), 0);
    for (int32_t p = 0; p < m; ++p) forcolumn(head[p], [&](int32_t i, double) { ++count[i]; });
    for (int32_t i = 0; i < m; ++i)
      if (count[i] == 1) {
        stack.push_back(i);
        onstack[i] = 1;
      }
    auto visit = [&](int32_t i) {
      if (!onstack[i]) {
        onstack[i] = 1;
        stack.push_back(i);
      }
    };
    while (!stack.empty() && !rayfound()) {
      if (progress(static_cast<int64_t>(stack.size()), info)) return;
      const int32_t r = stack.back();
      stack.pop_back();
      onstack[r] = 0;
      if (count[r] != 1) continue;
      int32_t j = lp.n + r;
      double a = 1.0;
      if (status[j] != SIM_BS) {
        j = -1;
        for (int64_t e = lp.rbeg[r]; e < lp.rbeg[r + 1] && j < 0; ++e)
          if (status[lp.ridx[e]] == SIM_BS) {
            j = lp.ridx[e];
            a = lp.rval[e];
          }
      }
      if (j < 0 || !flag[j]) continue;
      flag[j] = 0;
      const int32_t k = where[j];
      if (!purify_dualsingletonpivot(r, j, a, info)) continue;
      forcolumn(j, [&](int32_t i, double) {
        if (--count[i] == 1) visit(i);
      });
      forcolumn(head[k], [&](int32_t i, double) {
        if (++count[i] == 1) visit(i);
      });
    }
  }

  template <class F>
  void forrow(int32_t r, F f) const
  {
    purify_forrow(lp, r, f);
  }

  // The blocks of the active part of the basis: the active rows joined by
  // the active basic columns (union-find), each as many rows as basic
  // columns. Block b holds the rows brows[bstart[b]] to
  // brows[bstart[b + 1] − 1], in increasing order; returns the number of
  // blocks.
  int32_t purify_blockorder(const std::vector<uint8_t> &rowact, const std::vector<uint8_t> &colact,
                            std::vector<int32_t> &bstart, std::vector<int32_t> &brows)
  {
    purify_rowsets sets(m);
    for (int32_t p = 0; p < m; ++p)
      if (colact[head[p]]) sets.join(lp, head[p], rowact);
    std::vector<int32_t> bof(static_cast<size_t>(m), -1), bsize;
    int32_t nb = 0;
    for (int32_t i = 0; i < m; ++i) {
      if (!rowact[i]) continue;
      const int32_t r = sets.root(i);
      if (bof[r] < 0) {
        bof[r] = nb++;
        bsize.push_back(0);
      }
      ++bsize[bof[r]];
    }
    bstart.assign(static_cast<size_t>(nb) + 1, 0);
    for (int32_t b = 0; b < nb; ++b) bstart[b + 1] = bstart[b] + bsize[b];
    brows.assign(static_cast<size_t>(bstart[nb]), -1);
    std::vector<int32_t> fill(bstart.begin(), bstart.end() - 1);
    for (int32_t i = 0; i < m; ++i)
      if (rowact[i]) brows[fill[bof[sets.root(i)]]++] = i;
    work += 68 * static_cast<int64_t>(m);
    return nb;
  }

  // The order in which the blocks are visited: those whose rows touch the
  // fewest active columns first (the groups they start stay small), among
  // equals those that hold flagged columns, then in block order.
  void purify_dual_blockprep(const std::vector<uint8_t> &flag, const std::vector<uint8_t> &colact,
                             int32_t nb, const std::vector<int32_t> &bstart,
                             const std::vector<int32_t> &brows, std::vector<int32_t> &order)
  {
    std::vector<int32_t> touch(static_cast<size_t>(nb), 0), seen(static_cast<size_t>(lp.ntot), -1);
    std::vector<uint8_t> flagged(static_cast<size_t>(nb), 0);
    for (int32_t b = 0; b < nb; ++b)
      for (int32_t t = bstart[b]; t < bstart[b + 1]; ++t)
        forrow(brows[t], [&](int32_t c) {
          if (!colact[c] || seen[c] == b) return;
          seen[c] = b;
          ++touch[b];
          if (flag[c] && status[c] == SIM_BS) flagged[b] = 1;
        });
    order.resize(static_cast<size_t>(nb));
    for (int32_t b = 0; b < nb; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      if (touch[a] != touch[b]) return touch[a] < touch[b];
      return flagged[a] > flagged[b];
    });
  }

  // The block pass, after the row-singleton pass and before any factor of
  // the whole basis, for the dual-interior basic columns flag marks.
  //
  // Peeling: a basic column that is not flagged and has a single entry in
  // the rows still active forces every row of B⁻¹ at another position to
  // vanish in that row, so the row and the column drop out (they are
  // inactive), and the rows of B⁻¹ that the steps use are zero on every
  // inactive row. The active basic columns then fall into blocks, the
  // connected parts of their pattern on the active rows, each as many rows
  // as columns (B is nonsingular).
  //
  // Groups: the blocks are visited smallest first; every active column
  // with an entry in a block's rows joins the block, or links the group it
  // already belongs to, and linked groups merge. A group holds every column
  // with an entry in its rows, so its basic columns, restricted to its
  // rows, are a part of the basis whose rows of the inverse are those of
  // the whole basis, and whose pivot rows reach exactly the columns that
  // could enter: its flagged columns are pushed on the factor of that part
  // alone (purify_subbasis). A group is solved when it is formed or grows
  // while its rows are fewer than eight times its flagged columns; a group
  // of one row takes the step along that row of A. A group left unsolved
  // lets its columns go (they may join a later block's group) and keeps
  // its rows. When the groups still hold many flagged columns at the end,
  // every group is solved that is still closed: its rows reached by no
  // basic column outside it. What is left goes to the steps on the whole
  // basis.
  void blockpass(sysenvt *sys, std::vector<uint8_t> &flag, purify_crashinfo &info)
  {
    const int32_t ntot = lp.ntot;
    std::vector<uint8_t> rowact(static_cast<size_t>(m), 1), colact(static_cast<size_t>(ntot), 1);
    std::vector<int32_t> cnt(static_cast<size_t>(ntot)), stack;
    for (int32_t j = 0; j < ntot; ++j) cnt[j] = lopro_colnnz(lp, j);
    auto peelable = [&](int32_t j) {
      return status[j] == SIM_BS && colact[j] && !flag[j] && cnt[j] == 1;
    };
    // Peels from the columns on the stack; fn(r) sees every row peeled.
    auto peel = [&](auto fn) {
      while (!stack.empty()) {
        const int32_t j = stack.back();
        stack.pop_back();
        if (!peelable(j)) continue;
        int32_t r = -1;
        forcolumn(j, [&](int32_t i, double) {
          if (rowact[i]) r = i;
        });
        colact[j] = 0;
        if (r < 0) continue;
        rowact[r] = 0;
        fn(r);
        forrow(r, [&](int32_t c) {
          if (--cnt[c] == 1 && peelable(c)) stack.push_back(c);
        });
      }
    };
    for (int32_t p = 0; p < m; ++p)
      if (peelable(head[p])) stack.push_back(head[p]);
    peel([](int32_t) {});

    // Blocks of the active part of the basis, then their order.
    std::vector<int32_t> bstart, brows, order;
    const int32_t nb = purify_blockorder(rowact, colact, bstart, brows);
    purify_dual_blockprep(flag, colact, nb, bstart, brows, order);

    struct group {
      std::vector<int32_t> rows, cols;
      int32_t nrows = 0;  // active ones
      int64_t flagged = 0;
    };
    std::vector<group> groups;
    std::vector<int32_t> gof(static_cast<size_t>(ntot), -1), gup,
        rgroup(static_cast<size_t>(m), -1);
    auto groot = [&](int32_t g) {
      while (gup[g] != g) g = gup[g] = gup[gup[g]];
      return g;
    };
    // A row peeled leaves the active count of the group it belongs to.
    auto unrow = [&](int32_t r) {
      if (rgroup[r] >= 0) --groups[groot(rgroup[r])].nrows;
    };
    std::vector<int32_t> rowmap(static_cast<size_t>(m), -1), linked, joined;
    std::vector<uint8_t> inh(static_cast<size_t>(ntot), 0);

    // Solves group g (number gi) on the factor of its part of the basis;
    // false when it is not closed (it is left to later steps). checked:
    // its flagged columns are counted in g.flagged.
    auto solve = [&](group &g, int32_t gi, bool checked) -> bool {
      std::vector<int32_t> rows, hd;
      for (int32_t r : g.rows)
        if (rowact[r]) rows.push_back(r);
      for (int32_t j : g.cols)
        if (status[j] == SIM_BS && colact[j] && !inh[j]) {
          inh[j] = 1;
          hd.push_back(j);
        }
      bool closed = rows.size() == hd.size() && !rows.empty();
      for (size_t t = 0; closed && t < rows.size(); ++t)
        forrow(rows[t], [&](int32_t c) {
          if (status[c] == SIM_BS && colact[c] && !inh[c]) closed = false;
        });
      for (int32_t j : hd) inh[j] = 0;
      if (!closed) return false;
      if (static_cast<int32_t>(rows.size()) != g.nrows)
        sysenv_fatal(sys, __FILE__, __LINE__,
                     "block_idx: %d block_num: %d block_row_num[block_idx]: %d", gi,
                     static_cast<int32_t>(groups.size()), g.nrows);
      // The flagged columns, in heading order, are the part's to push.
      std::vector<int32_t> list;
      for (int32_t j : hd)
        if (flag[j]) list.push_back(j);
      if (checked && static_cast<int64_t>(list.size()) > g.flagged) {
        sysenv_printf(sys, "sub_m: %d num_bas: %d\n", static_cast<int32_t>(rows.size()),
                      static_cast<int32_t>(hd.size()));
        sysenv_printf(sys, "block_idx                         : %d\n", gi);
        sysenv_printf(sys, "block_dual_num_interior[block_idx]: %d\n",
                      static_cast<int32_t>(g.flagged));
        sysenv_printf(sys, "pivot_list_len                    : %d\n",
                      static_cast<int32_t>(list.size()));
        sysenv_printf(sys, "sub_row_list:");
        for (int32_t r : rows) sysenv_printf(sys, " %d", r);
        sysenv_printf(sys, "\nbasis:");
        for (int32_t j : hd) sysenv_printf(sys, " %d", j);
        sysenv_printf(sys, "\n");
        SYSENV_ASSERT(sys, false);
      }
      ++info.dualparts;
      if (rows.size() == 2) ++info.dualpartpairs;
      purify_subbasis sb(sys, lp, rowmap, std::move(rows), std::move(hd));
      // Repairs exchange columns of the whole basis too: head follows.
      std::vector<int32_t> pos(sb.heading.size());
      for (size_t p = 0; p < sb.heading.size(); ++p) pos[p] = where[sb.heading[p]];
      auto refactorpart = [&] {
        std::vector<int32_t> dropped;
        sb.factor(dropped, prog);
        work += sb.work;
        if (!dropped.empty()) {
          ++info.dualpartrepairs;
          info.dualpartreplaced += static_cast<int64_t>(dropped.size());
        }
        for (int32_t j : dropped) {
          where[j] = -1;
          status[j] = dropstatus(j);
        }
        for (size_t p = 0; p < pos.size(); ++p) {
          const int32_t j = sb.heading[p];
          head[pos[p]] = j;
          where[j] = pos[p];
          status[j] = SIM_BS;
        }
      };
      refactorpart();
      for (int32_t j : list) flag[j] = 0;
      for (int32_t j : list) {
        // A column the repair dropped, or one no longer dual interior.
        if (status[j] != SIM_BS) continue;
        const int32_t sigma = interior(j);
        if (sigma == 0) continue;
        int32_t sp = 0;
        while (sb.heading[sp] != j) ++sp;
        ++info.dualpushes;
        ++info.dualinparts;
        sb.inverserow(sp, rho.data(), rlist);
        purify_pivotrow(
            lp, rho.data(), rlist, [&](int32_t c) { return status[c] == SIM_BS; }, alpha.data(),
            mark.data(), alist);
        step(j, sigma, where[j], true, info, &sb, sp);
        if (sb.stale || sb.replacements() >= 100) refactorpart();
      }
      g.flagged = 0;
      // The part's columns are unflagged now: peel what they make
      // irrelevant.
      for (int32_t j : sb.heading)
        if (peelable(j)) stack.push_back(j);
      peel(unrow);
      return true;
    };

    // A group of one active row whose basic column is flagged: that
    // column's row of B⁻¹ is the row of A divided by its entry, when it is
    // the only active basic column there (the inactive ones have none).
    auto single = [&](group &g) -> bool {
      int32_t r = -1;
      for (int32_t i : g.rows)
        if (rowact[i]) r = i;
      if (r < 0) return false;
      int32_t k = -1, nbas = 0;
      forrow(r, [&](int32_t c) {
        if (status[c] == SIM_BS && colact[c]) {
          k = c;
          ++nbas;
        }
      });
      if (nbas != 1 || !flag[k]) return false;
      double a = 1.0;
      if (k < lp.n)
        for (int64_t e = lp.cbeg[k]; e < lp.cbeg[k + 1]; ++e)
          if (lp.cidx[e] == r) a = lp.cval[e];
      flag[k] = 0;
      g.flagged = 0;
      ++info.dualpartsingles;
      purify_dualsingletonpivot(r, k, a, info);
      return true;
    };

    for (int32_t b : order) {
      linked.clear();
      joined.clear();
      // The block's rows still active: a peel after a part's steps may have
      // reached rows of blocks still to come (through a column that entered
      // there).
      int32_t nact = 0;
      for (int32_t t = bstart[b]; t < bstart[b + 1]; ++t) {
        if (!rowact[brows[t]]) continue;
        ++nact;
        forrow(brows[t], [&](int32_t c) {
          // −2: joined the block already.
          if (!colact[c] || gof[c] == -2) return;
          if (gof[c] == -1) {
            gof[c] = -2;
            joined.push_back(c);
          } else {
            const int32_t g = groot(gof[c]);
            if (std::find(linked.begin(), linked.end(), g) == linked.end()) linked.push_back(g);
          }
        });
      }
      if (linked.empty() && nact == 0) continue;
      int32_t g;
      if (linked.empty()) {
        g = static_cast<int32_t>(groups.size());
        groups.emplace_back();
        gup.push_back(g);
      } else {
        g = linked[0];
        for (int32_t h : linked) {
          const group &a = groups[h], &c = groups[g];
          if (a.nrows + a.cols.size() > c.nrows + c.cols.size()) g = h;
        }
        for (int32_t h : linked) {
          if (h == g) continue;
          group &a = groups[h], &c = groups[g];
          c.rows.insert(c.rows.end(), a.rows.begin(), a.rows.end());
          c.cols.insert(c.cols.end(), a.cols.begin(), a.cols.end());
          c.nrows += a.nrows;
          c.flagged += a.flagged;
          a = group{};
          gup[h] = g;
        }
      }
      group &grp = groups[g];
      for (int32_t t = bstart[b]; t < bstart[b + 1]; ++t) {
        if (!rowact[brows[t]]) continue;
        grp.rows.push_back(brows[t]);
        rgroup[brows[t]] = g;
        ++grp.nrows;
      }
      for (int32_t c : joined) {
        gof[c] = g;
        grp.cols.push_back(c);
        if (flag[c] && status[c] == SIM_BS) ++grp.flagged;
      }
      if (grp.flagged > 0 && grp.nrows == 1 && single(grp)) continue;
      if (grp.flagged > 0 && grp.nrows < 8 * grp.flagged) {
        solve(grp, g, true);
      } else if (grp.flagged > 0) {
        // Unsolved: its columns go and may join a later block's group.
        for (int32_t c : grp.cols) gof[c] = -1;
        grp.cols.clear();
      }
    }
    int64_t left = 0;
    for (int32_t g = 0; g < static_cast<int32_t>(groups.size()); ++g)
      if (gup[g] == g) left += groups[g].flagged;
    if (left >= PURIFY_DUAL_SINGLETON_MIN) {
      for (int32_t g = 0; g < static_cast<int32_t>(groups.size()); ++g) {
        group &grp = groups[g];
        if (gup[g] != g || grp.flagged == 0) continue;
        // The group's columns again: those of its active rows.
        for (int32_t c : grp.cols) gof[c] = -1;
        grp.cols.clear();
        for (int32_t r : grp.rows) {
          if (!rowact[r]) continue;
          forrow(r, [&](int32_t c) {
            if (colact[c] && gof[c] != g) {
              gof[c] = g;
              grp.cols.push_back(c);
            }
          });
        }
        // Flagged columns are basic and dual interior until their step.
        for (int32_t c : grp.cols) {
          if (!flag[c]) continue;
          if (status[c] != SIM_BS) {
            sysenv_printf(sys, "var_is_dual_interior[%d]: %d but not basic\n", c, flag[c]);
            SYSENV_ASSERT(sys, false);
          }
          if (interior(c) == 0) {
            sysenv_printf(sys, "%d is not dual interior\n", c);
            SYSENV_ASSERT(sys, false);
          }
        }
        solve(grp, g, false);
      }
    }
    // Every step kept one basic column per row.
    int32_t nbasic = 0;
    for (int32_t j = 0; j < ntot; ++j) nbasic += status[j] == SIM_BS;
    if (nbasic != m) {
      sysenv_checkmemory(sys, __FILE__, __LINE__, 0);
      sysenv_fatal(sys, __FILE__, __LINE__, "Invalid number of basic variables: %d (m: %d)\n",
                   nbasic, m);
    }
  }

  // Flags the basic columns that are dual interior; their number.
  int64_t purify_dual_countinterior(std::vector<uint8_t> &flag) const
  {
    int64_t count = 0;
    for (int32_t p = 0; p < m; ++p)
      if (interior(head[p]) != 0) {
        flag[head[p]] = 1;
        ++count;
      }
    return count;
  }

  // The steps that need no factor of the whole basis, when at least
  // PURIFY_DUAL_SINGLETON_MIN columns are flagged: the row singletons,
  // then, with still as many flagged, the small parts of the basis.
  void purify_dual_blocks(sysenvt *sys, std::vector<uint8_t> &flag, int64_t flagged,
                          purify_crashinfo &info)
  {
    if (flagged < PURIFY_DUAL_SINGLETON_MIN) return;
    singletonpass(flag, info);
    if (prog && prog->stopped()) return;
    std::fill(flag.begin(), flag.end(), 0);
    if (purify_dual_countinterior(flag) >= PURIFY_DUAL_SINGLETON_MIN) blockpass(sys, flag, info);
  }

  // The dual-interior basic columns in the triangular order of the basis
  // (head, bump, tail), so that a step disturbs the columns still to come
  // as little as the structure allows.
  void purify_dual_collectinterior(sysenvt *sys, std::vector<int32_t> &list)
  {
    list.clear();
    std::vector<int32_t> rows(static_cast<size_t>(m)), cols(static_cast<size_t>(m));
    int32_t nh = 0, nt = 0;
    work += purify_triangular(sys, lp, head.data(), &nh, &nt, rows.data(), cols.data());
    for (int32_t p = 0; p < m; ++p) {
      SYSENV_ASSERT(sys, cols[p] >= 0 && cols[p] < lp.ntot && status[cols[p]] == SIM_BS);
      if (interior(cols[p]) != 0) list.push_back(cols[p]);
    }
  }

  // The steps on the whole basis for the columns of list, in list order;
  // the factor is renewed by the update count, and after a refused pivot
  // (that column is tried once more on the new factor). A column that
  // entered dual interior (at a bound its reduced cost has the wrong sign
  // for, it blocked the step at once) is listed once more: its own step
  // then sends it to the bound its reduced cost points to.
  void purify_dual_pivots(std::vector<int32_t> &list, purify_crashinfo &info)
  {
    constexpr int32_t REFACTOR = 100;
    std::vector<uint8_t> tried(static_cast<size_t>(lp.ntot), 0),
        relisted(static_cast<size_t>(lp.ntot), 0);
    for (size_t k = 0; k < list.size() && !rayfound(); ++k) {
      if (progress(static_cast<int64_t>(list.size() - k), info)) return;
      const int32_t j = list[k];
      if (status[j] != SIM_BS) continue;
      ++info.dualpushes;
      const int32_t at = where[j];
      const bool left = push(j, info);
      if (left) {
        const int32_t q = head[at];
        if (!relisted[q] && interior(q) != 0) {
          relisted[q] = 1;
          list.push_back(q);
        }
      }
      if (stale && !left && !tried[j]) {
        tried[j] = 1;
        list.push_back(j);
      }
      if (stale || fac.netas() >= REFACTOR) {
        ++info.dualrefactors;
        refactor();
      }
    }
    progress(0, info);
  }

  // The rows of primal infeasible basic columns as ray starts, when the
  // steps found no ray: with the nonbasic columns at the bounds their
  // statuses name, x_B = B⁻¹(b − N x_N); a basic column beyond a bound by
  // more than tol_x·(1 + |bound|) leaves towards it, its primal distance
  // (bound − x_j) sends its reduced cost away from zero, and a ratio test
  // that nothing blocks gives the ray (the dual simplex's test of an
  // infeasible row). The RAY_TRIES farthest beyond their bounds are tried;
  // duals, basis and statuses stay as they are.
  void purify_dual_rayrows(sysenvt *sys, double tol_x, purify_crashinfo &info)
  {
    constexpr size_t RAY_TRIES = 50;
    if (!fac.lu) fac.create(sys, m);
    refactor();
    std::vector<double> r(lp.b.begin(), lp.b.end());
    for (int32_t c = 0; c < lp.ntot; ++c)
      if (status[c] != SIM_BS && statusbound(c) != 0.0)
        lopro_addcol(lp, c, -statusbound(c), r.data());
    fac.ftran(r.data());
    struct start {
      double beyond;
      int32_t pos, code;
    };
    std::vector<start> rows;
    for (int32_t p = 0; p < m; ++p) {
      const int32_t j = head[p];
      const double l = lp.l[j], u = lp.u[j], x = r[p];
      const int32_t fixed = l == u ? PURIFY_CODE_FIXED : -1;
      if (l > -INF && x < l - tol_x * (1.0 + std::fabs(l)))
        rows.push_back({l - x, p, fixed >= 0 ? fixed : PURIFY_CODE_LOWER});
      else if (u < INF && x > u + tol_x * (1.0 + std::fabs(u)))
        rows.push_back({x - u, p, fixed >= 0 ? fixed : PURIFY_CODE_UPPER});
    }
    std::sort(rows.begin(), rows.end(),
              [](const start &a, const start &b) { return a.beyond > b.beyond; });
    if (rows.size() > RAY_TRIES) rows.resize(RAY_TRIES);
    for (const start &st : rows) {
      const int32_t k = st.pos, j = head[k];
      rho[k] = 1.0;
      fac.btran(rho.data(), &k, 1);
      pivotrow();
      double delta = st.code == PURIFY_CODE_UPPER ? lp.u[j] : lp.l[j];
      for (int32_t i : rlist) delta -= rho[i] * lp.b[i];
      for (int32_t c : alist) delta += alpha[c] * statusbound(c);
      int32_t q = -1;
      double t = 0.0, a = 0.0;
      // The ray does not depend on the basic column's own reduced cost
      // (zero up to the tolerance): the test starts it from zero.
      const double dj = d[j];
      d[j] = 0.0;
      const int32_t outcome =
          std::fabs(delta) <= 1e-12
              ? PURIFY_DRT_NONE
              : purify_dualratiotest(lp, set.small, set.tol_cur, status.data(), d.data(), delta, j,
                                     st.code, static_cast<int32_t>(alist.size()), alpha.data(),
                                     alist.data(), &t, &q, &a, &work);
      d[j] = dj;
      if (outcome == PURIFY_DRT_RAY_UP || outcome == PURIFY_DRT_RAY_DOWN) {
        keepray(j, outcome == PURIFY_DRT_RAY_UP ? 1 : -1);
        ++info.dualrays;
      }
      clear();
      if (rayfound()) return;
    }
  }

  // The statistics of the end: the tolerance reached, the basic columns
  // still with a reduced cost beyond it and the largest such, the largest
  // dual infeasibility of the nonbasic ones, the nonbasic ones left
  // between their bounds that have a bound, the basic columns with one
  // entry, the row-singleton triangular part of the basis, and the factor
  // of the whole basis when there is one.
  // The dual phase's steps call this purify_dual_finish.
  void purify_dualstats(sysenvt *sys, purify_crashinfo &info)
  {
    info.dualtol = set.tol_cur;
    for (int32_t j = 0; j < lp.ntot; ++j) {
      const double s = d[j];
      switch (status[j]) {
      case SIM_BS:
        if (std::fabs(s) > set.tol) {
          ++info.dualbasicleft;
          info.dualbasicmax = std::fmax(info.dualbasicmax, std::fabs(s));
        }
        if (lopro_colnnz(lp, j) == 1) ++info.dualbasicsingletons;
        break;
      case SIM_LL: info.dualinfeas = std::fmax(info.dualinfeas, -s); break;
      case SIM_UL: info.dualinfeas = std::fmax(info.dualinfeas, s); break;
      case SIM_SB:
        info.dualinfeas = std::fmax(info.dualinfeas, std::fabs(s));
        if (lp.l[j] > -INF || lp.u[j] < INF) ++info.dualleft;
        break;
      default: break;
      }
    }
    std::vector<int32_t> rows(static_cast<size_t>(m)), cols(static_cast<size_t>(m));
    int32_t nh = 0, nt = 0;
    work += purify_triangular(sys, lp, head.data(), &nh, &nt, rows.data(), cols.data());
    info.dualrowsingletons = nh;
    info.dualcond = INF;
    if (stale) return;
    purify_factornnz(fac, &info.duallnnz, &info.dualunnz);
    if (!info.condition) return;
    double est = -1.0;
    int64_t w = 0;
    if (purify_lux_estcond(fac, lp, head.data(), &est, &w) == 0) info.dualcond = est;
  }
};

}  // namespace

bool purify_dual(sysenvt *sys, const lopro &lp, std::vector<double> &d,
                 std::vector<uint8_t> &status, std::vector<int32_t> &head, double tol,
                 purify_crashinfo &info, purify_handover *hand, purify_progressstate *prog,
                 purify_ray *ray, double tol_x)
{
  // A push with nothing to do leaves the factor handed to it as it was.
  const bool current = hand && hand->current;
  if (hand) hand->current = false;
  if (ray) ray->found = false;
  try {
    dualstate s(lp, d, status, head, tol, hand ? hand->fac.get() : nullptr);
    s.prog = prog;
    s.sys = sys;
    s.ray = ray;
    s.place();
    // The columns dual interior at the start.
    std::vector<uint8_t> flag(static_cast<size_t>(lp.ntot), 0);
    const int64_t flagged = s.purify_dual_countinterior(flag);
    info.dualinterior += flagged;
    if (flagged == 0 && !ray) {
      s.purify_dualstats(sys, info);
      if (hand) hand->current = current;
      return true;
    }
    // With many, those alone in a row of the basis go first, by steps that
    // need no factor, then those of small parts of the basis.
    s.purify_dual_blocks(sys, flag, flagged, info);
    // What is left, on the factor of the whole basis; with nothing left,
    // that factor is left to the primal push (which may first take parts of
    // the basis on their own).
    bool left = false;
    for (int32_t p = 0; p < lp.m && !left && !s.rayfound() && !(prog && prog->stopped()); ++p)
      left = s.interior(head[p]) != 0;
    if (left) {
      std::vector<int32_t> todo;
      if (!s.fac.lu) s.fac.create(sys, lp.m);
      s.refactor();
      s.purify_dual_collectinterior(sys, todo);
      info.duallisted += static_cast<int64_t>(todo.size());
      s.purify_dual_pivots(todo, info);
      if (hand) hand->current = true;
    }
    if (ray && !ray->found && !(prog && prog->stopped())) {
      s.purify_dual_rayrows(sys, tol_x, info);
      if (hand) hand->current = true;
    }
    s.purify_dualstats(sys, info);
  } catch (const simfactor_error &) {
    return false;
  }
  return true;
}
