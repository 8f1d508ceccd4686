// The primal push of basis identification.
//
// Start: a basis B (m positions, columns or row logicals) and a point x of
// the engine's scaled view with A x = b and l ≤ x ≤ u up to the interior
// point's accuracy, every nonbasic column carrying the status of the bound
// it is to end on. Each nonbasic column that is not on that bound yet is
// moved towards it while the basic columns follow (x_B −= t·B⁻¹a_j):
//
//   - it reaches its bound first: it stays nonbasic there;
//   - a basic column reaches one of its bounds first (two-pass ratio test,
//     the largest pivot among the near ties): that column leaves on its
//     bound and the moved one enters the basis;
//   - a free column enters at the first blocking basic column; when
//     nothing blocks in either direction it stays where it is.
//
// Columns are moved in groups with one solve each where nothing blocks;
// only the columns of a group that would push a basic column out of its
// bounds are moved one at a time as above.
//
// The result is a basic point that is as primal feasible as the start up
// to a small slack, with every nonbasic column on a bound (free ones
// aside): the start of the clean-up simplex. Failures of the factor other than rank deficiency are
// reported as false.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "lo/purify.h"
#include "simng/factor.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A group move may leave basic columns this many tolerances beyond their
// bounds (never farther than they were): on degenerate bases the many tiny
// moves of a group add up past the tolerance, and the clean-up simplex
// removes such small infeasibilities at less cost than pushing every column
// alone.
constexpr double GROUP_SLACK = 100.0;

struct pushstate {
  const lopro &lp;
  std::vector<double> &x;
  std::vector<uint8_t> &status;
  std::vector<int32_t> &head;
  simfactor<double> own;
  simfactor<double> &fac;
  // The pushed column through the basis (by position, zero outside alist)
  // and the right-hand side's rows while it is loaded.
  std::vector<double> alpha;
  std::vector<int32_t> alist, rhs;
  std::vector<uint8_t> mark;
  // b − N x_N over the nonbasic columns, kept up to date as they move, enter
  // and leave, so that the basic values after a factorization need one
  // solve rather than a pass over every column.
  std::vector<double> resid;
  bool stale = false;  // the factor refused the last replacement: factor again
  double tol;
  int32_t m, n;
  explicit pushstate(const lopro &l, std::vector<double> &xx, std::vector<uint8_t> &st,
                     std::vector<int32_t> &h, double t, simfactor<double> *shared)
      : lp(l),
        x(xx),
        status(st),
        head(h),
        fac(shared ? *shared : own),
        alpha(l.m, 0.0),
        mark(l.m, 0),
        tol(t),
        m(l.m),
        n(l.n)
  {}

  double target(int32_t j) const
  {
    switch (status[j]) {
    case SIM_LL:
    case SIM_EQ: return lp.l[j];
    case SIM_UL: return lp.u[j];
    default: return x[j];
    }
  }

  // Factors the basis; columns the repair drops become nonbasic at their
  // value and are appended to again for a later push. The basic values are
  // recomputed from the nonbasic ones.
  // With current, the factor is that of head already.
  void refactor(std::vector<int32_t> &again, bool current = false)
  {
    stale = false;
    if (resid.empty()) {
      resid.assign(lp.b.begin(), lp.b.end());
      for (int32_t j = 0; j < lp.ntot; ++j)
        if (status[j] != SIM_BS) shift(j, x[j]);
    }
    std::vector<int32_t> dropped;
    if (!current) fac.factor(lp, head.data(), &dropped);
    for (int32_t j : dropped) {
      status[j] = nonbasic(j, 0.0);
      shift(j, x[j]);
      again.push_back(j);
    }
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head[p];
      if (status[k] != SIM_BS) shift(k, -x[k]);
      status[k] = SIM_BS;
    }
    basicvalues();
  }

  // The nonbasic column j moves by delta (enters with −x_j, leaves with x_j).
  void shift(int32_t j, double delta)
  {
    if (delta != 0.0) lopro_addcol(lp, j, -delta, resid.data());
  }

  // x_B = B⁻¹(b − N x_N).
  void basicvalues()
  {
    std::vector<double> r = resid;
    fac.ftran(r.data());
    for (int32_t p = 0; p < m; ++p) x[head[p]] = r[p];
  }

  // Whether every basic column lies within its bounds (tolerance tol).
  bool basisfeasible() const
  {
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head[p];
      if (x[k] < lp.l[k] - tol || x[k] > lp.u[k] + tol) return false;
    }
    return true;
  }

  // The nonbasic status of a column that leaves the basis moving in
  // direction dir (−1 down, +1 up), or of a dropped one (dir 0).
  uint8_t nonbasic(int32_t j, int32_t dir) const
  {
    const double l = lp.l[j], u = lp.u[j];
    if (l == u) return SIM_EQ;
    if (l == -INF && u == INF) return SIM_SB;
    if (dir < 0) return l > -INF ? SIM_LL : SIM_UL;
    if (dir > 0) return u < INF ? SIM_UL : SIM_LL;
    if (u == INF) return SIM_LL;
    if (l == -INF) return SIM_UL;
    return x[j] - l <= u - x[j] ? SIM_LL : SIM_UL;
  }

  // The largest step in direction dir of the column in alpha that keeps
  // the basic columns within their bounds (Harris' two passes); out pos is
  // the blocking position, −1 when nothing blocks.
  double ratio(int32_t dir, int32_t *pos) const
  {
    constexpr double PIVOT = 1e-9;
    double bound = INF;
    for (int32_t p : alist) {
      const double a = alpha[p];
      if (std::fabs(a) < PIVOT) continue;
      const int32_t k = head[p];
      const double dx = -dir * a;  // change of x_k per unit step
      // A basic column already beyond its bound blocks at once.
      const double room = std::fmax(dx < 0.0 ? x[k] - lp.l[k] : lp.u[k] - x[k], 0.0) + tol;
      if (room < INF) bound = std::fmin(bound, room / std::fabs(dx));
    }
    *pos = -1;
    if (bound == INF) return INF;
    double best = 0.0, step = 0.0;
    for (int32_t p : alist) {
      const double a = alpha[p];
      if (std::fabs(a) < PIVOT) continue;
      const int32_t k = head[p];
      const double dx = -dir * a;
      const double room = dx < 0.0 ? x[k] - lp.l[k] : lp.u[k] - x[k];
      const double t = std::fmax(room, 0.0) / std::fabs(dx);
      if (t <= bound && (std::fabs(a) > best || (std::fabs(a) == best && p < *pos))) {
        best = std::fabs(a);
        *pos = p;
        step = t;
      }
    }
    return step;
  }

  void move(int32_t j, int32_t dir, double t)
  {
    shift(j, dir * t);
    x[j] += dir * t;
    for (int32_t p : alist) x[head[p]] -= dir * t * alpha[p];
  }

  // alpha = B⁻¹a_j, its nonzeros listed in alist (a sparse solve: the work
  // follows the column's reach in the factor, not the number of rows).
  void solvecolumn(int32_t j)
  {
    rhs.clear();
    auto add = [&](int32_t i, double v) {
      if (!mark[i]) {
        mark[i] = 1;
        rhs.push_back(i);
      }
      alpha[i] += v;
    };
    if (j >= lp.n) {
      add(j - lp.n, 1.0);
    } else {
      for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) add(lp.cidx[k], lp.cval[k]);
    }
    for (int32_t i : rhs) mark[i] = 0;
    fac.ftran(alpha.data(), rhs.data(), static_cast<int32_t>(rhs.size()), true);
    alist.assign(fac.result(), fac.result() + fac.nresult());
  }

  // Zeroes alpha again.
  void clearcolumn()
  {
    for (int32_t p : alist) alpha[p] = 0.0;
    alist.clear();
  }

  // Moves the columns of grp onto their targets together, the basic
  // columns following, when no basic column then lies beyond its bounds by
  // more than the group slack (or beyond them farther than before); false,
  // and nothing moved, otherwise.
  bool pushgroup(const std::vector<int32_t> &grp, purify_crashinfo &info)
  {
    rhs.clear();
    for (int32_t j : grp) {
      const double delta = target(j) - x[j];
      auto add = [&](int32_t i, double v) {
        if (!mark[i]) {
          mark[i] = 1;
          rhs.push_back(i);
        }
        alpha[i] += v * delta;
      };
      if (j >= lp.n) {
        add(j - lp.n, 1.0);
      } else {
        for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) add(lp.cidx[k], lp.cval[k]);
      }
    }
    for (int32_t i : rhs) mark[i] = 0;
    fac.ftran(alpha.data(), rhs.data(), static_cast<int32_t>(rhs.size()));
    alist.assign(fac.result(), fac.result() + fac.nresult());
    bool ok = true;
    for (int32_t p : alist) {
      const int32_t k = head[p];
      const double now = x[k], next = now - alpha[p];
      const double lo = lp.l[k] - GROUP_SLACK * tol, hi = lp.u[k] + GROUP_SLACK * tol;
      if ((next < lo && next < now) || (next > hi && next > now)) {
        ok = false;
        break;
      }
    }
    if (ok) {
      for (int32_t p : alist) x[head[p]] -= alpha[p];
      for (int32_t j : grp) {
        shift(j, target(j) - x[j]);
        x[j] = target(j);
      }
      info.pushes += static_cast<int64_t>(grp.size());
    }
    clearcolumn();
    return ok;
  }

  // Pushes column j towards its target; true when it entered the basis.
  bool push(int32_t j, purify_crashinfo &info)
  {
    const double goal = target(j);
    const bool free = status[j] == SIM_SB;
    if (!free && x[j] == goal) return false;
    ++info.pushes;
    solvecolumn(j);
    bool entered = false;
    for (int32_t attempt = 0; attempt < (free ? 2 : 1); ++attempt) {
      const int32_t dir = free ? (attempt == 0 ? 1 : -1) : (goal > x[j] ? 1 : -1);
      const double dist = free ? INF : std::fabs(goal - x[j]);
      int32_t pos = -1;
      const double t = ratio(dir, &pos);
      if (!free && dist <= t) {
        move(j, dir, dist);
        shift(j, goal - x[j]);
        x[j] = goal;
        break;
      }
      if (pos < 0) continue;
      move(j, dir, t);
      const int32_t k = head[pos];
      const double dx = -dir * alpha[pos];
      status[k] = nonbasic(k, dx < 0.0 ? -1 : 1);
      x[k] = status[k] == SIM_UL ? lp.u[k] : (status[k] == SIM_SB ? x[k] : lp.l[k]);
      shift(k, x[k]);
      stale = !fac.update(pos);
      head[pos] = j;
      status[j] = SIM_BS;
      shift(j, -x[j]);
      ++info.pushpivots;
      entered = true;
      break;
    }
    clearcolumn();
    return entered;
  }
};

}  // namespace

bool purify_primalpush(sysenvt *sys, const lopro &lp, std::vector<double> &x,
                       std::vector<uint8_t> &status, std::vector<int32_t> &head, double tol,
                       purify_crashinfo &info, const std::vector<double> *priority,
                       purify_handover *hand)
{
  const bool current = hand && hand->current;
  if (hand) hand->current = false;
  try {
    pushstate s(lp, x, status, head, tol, hand ? hand->fac.get() : nullptr);
    if (!s.fac.lu) s.fac.create(sys, lp.m);
    std::vector<int32_t> todo;
    s.refactor(todo, current);
    for (int32_t j = 0; j < lp.ntot; ++j)
      if (status[j] != SIM_BS) todo.push_back(j);
    if (priority) {
      // By rising priority, ties by index.
      std::vector<std::pair<double, int32_t>> keyed(todo.size());
      for (size_t k = 0; k < todo.size(); ++k) keyed[k] = {(*priority)[todo[k]], todo[k]};
      std::sort(keyed.begin(), keyed.end());
      for (size_t k = 0; k < todo.size(); ++k) todo[k] = keyed[k].second;
    }
    // Columns are moved in groups, each onto its bound with one solve, as
    // long as no basic column is pushed beyond its bounds; a group that
    // would do so is halved, down to the single column that is pushed with
    // a ratio test. Most columns block nothing, so the solves number about
    // the groups and the blocking columns, not the columns. The size of the
    // next group follows how often groups block: halved after one that had
    // to be split, doubled after one that moved at once, so that the
    // columns a split gathers again stay few where blocking is frequent.
    constexpr int32_t REFACTOR = 100;
    constexpr size_t GROUP_MIN = 32, GROUP_MAX = 1024;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<int32_t> grp;
    size_t group = GROUP_MAX;
    for (size_t lo = 0; lo < todo.size();) {
      const size_t hi = std::min(todo.size(), lo + group);
      ranges.emplace_back(lo, hi);
      bool split = false;
      while (!ranges.empty()) {
        const auto [b, e] = ranges.back();
        ranges.pop_back();
        grp.clear();
        for (size_t k = b; k < e; ++k) {
          const int32_t j = todo[k];
          if (status[j] != SIM_BS && status[j] != SIM_SB && x[j] != s.target(j)) grp.push_back(j);
        }
        const bool moved = grp.size() > 1 && s.pushgroup(grp, info);
        if (grp.size() > 1 && !moved) {
          split = true;
          const size_t mid = b + (e - b) / 2;
          ranges.emplace_back(mid, e);
          ranges.emplace_back(b, mid);
          continue;
        }
        // What is left: the single column, and free columns.
        for (size_t k = b; k < e; ++k) {
          const int32_t j = todo[k];
          if (status[j] == SIM_BS || (moved && status[j] != SIM_SB)) continue;
          if (s.push(j, info) && (s.stale || s.fac.netas() >= REFACTOR)) s.refactor(todo);
        }
      }
      group = split ? std::max(GROUP_MIN, group / 2) : std::min(GROUP_MAX, 2 * group);
      lo = hi;
    }
    if (hand) hand->current = !s.stale;
  } catch (const simfactor_error &) {
    return false;
  }
  return true;
}
