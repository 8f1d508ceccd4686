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

#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_sortpairs.h"
#include "lo/purify_subbasis.h"
#include "simng/factor.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The kinds of step of one pushed column (step_status): it rises or falls
// onto the bound its status names, a free one onto zero (not taken by this
// push: a free column stays where it is unless a basic column blocks), it
// rises or falls until a basic column reaches a bound and the two are
// exchanged, it may rise or fall without limit (a primal ray; not taken
// either), or no step.
enum : int32_t {
  PURIFY_STEP_RISE_TO_BOUND = 0,
  PURIFY_STEP_FALL_TO_BOUND = 1,
  PURIFY_STEP_FREE_RISE_TO_ZERO = 2,
  PURIFY_STEP_FREE_FALL_TO_ZERO = 3,
  PURIFY_STEP_RISE_BLOCKED = 4,
  PURIFY_STEP_FALL_BLOCKED = 5,
  PURIFY_STEP_RAY_UP = 6,
  PURIFY_STEP_RAY_DOWN = 7,
  PURIFY_STEP_NONE = 8,
};
// A group move may leave basic columns this many tolerances beyond their
// bounds (never farther than they were): on degenerate bases the many tiny
// moves of a group add up past the tolerance, and the clean-up simplex
// removes such small infeasibilities at less cost than pushing every column
// alone.
constexpr double GROUP_SLACK = 100.0;
// A factor pushed on is factored again after this many replacements.
constexpr int32_t PUSH_REFACTOR = 100;
// Columns farther than this (relative) from their bounds count as far.
constexpr double PART_FAR = 1e-6;
// The sign of a reduced cost that decides where a column goes for the
// objective, by the push's own measure: the primal tolerance the caller
// gives is for the bounds.
constexpr double REDUCED_COST_TOL = 1e-9;
// Parts of the basis are merged into groups of up to this many rows that
// share one factor. Groups stay small: the solves and updates of a factor
// grow with its dimension, and a group is factored again after 100
// replacements among all its parts.
constexpr size_t PART_MERGE = 16;

// The groups of rows the primal push treats on factors of their own, with
// the columns that belong to them. Groups are numbered from 0; NOGROUP
// marks rows and columns outside every group and END ends a group's row
// and column lists (singly linked, through rownext and colnext).
struct purify_groups {
  static constexpr int32_t NOGROUP = -1, END = -1;
  std::vector<int32_t> rowgroup, rowhead, rowcount, rownext;
  std::vector<int32_t> colgroup, colhead, coltail, colcount, colnext;
  // 1 while a row still needs work, while a column is still part of it.
  std::vector<uint8_t> rowact, colact;
  // Per row: t counts the active columns in it that are basic or listed
  // in a group (a group's nonbasic row logicals aside: its step gathers
  // them itself), u those of them that are basic.
  std::vector<int32_t> t, u;
  // Position of a column in the list of the group being stepped (ntot
  // outside it), and the lists of that step.
  std::vector<int32_t> colpos, rowlist, collist;

  purify_groups(int32_t m, int32_t ntot)
      : rowgroup(static_cast<size_t>(m), NOGROUP),
        rownext(static_cast<size_t>(m), END),
        colgroup(static_cast<size_t>(ntot), NOGROUP),
        colnext(static_cast<size_t>(ntot), END),
        rowact(static_cast<size_t>(m), 1),
        colact(static_cast<size_t>(ntot), 1),
        t(static_cast<size_t>(m), 0),
        u(static_cast<size_t>(m), 0),
        colpos(static_cast<size_t>(ntot), ntot)
  {}
  int32_t groups() const { return static_cast<int32_t>(rowhead.size()); }
  // A new group, empty.
  int32_t create()
  {
    rowhead.push_back(END);
    rowcount.push_back(0);
    colhead.push_back(END);
    coltail.push_back(END);
    colcount.push_back(0);
    return groups() - 1;
  }
  // Row i, column j at the head of group g's list; a column also at its
  // tail.
  void pushrow(int32_t g, int32_t i)
  {
    rowgroup[i] = g;
    rownext[i] = rowhead[g];
    rowhead[g] = i;
    ++rowcount[g];
  }
  void pushcol(int32_t g, int32_t j)
  {
    colgroup[j] = g;
    colnext[j] = colhead[g];
    if (colhead[g] == END) coltail[g] = j;
    colhead[g] = j;
    ++colcount[g];
  }
  void appendcol(int32_t g, int32_t j)
  {
    colgroup[j] = g;
    colnext[j] = END;
    if (colhead[g] == END)
      colhead[g] = j;
    else
      colnext[coltail[g]] = j;
    coltail[g] = j;
    ++colcount[g];
  }
  void emptyrows(int32_t g)
  {
    rowhead[g] = END;
    rowcount[g] = 0;
  }
  void emptycols(int32_t g)
  {
    colhead[g] = coltail[g] = END;
    colcount[g] = 0;
  }
};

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
  // While a part of the basis is pushed on: its factor, the whole basis's
  // position of each of its positions and the inverse (−1 outside).
  purify_subbasis *part = nullptr;
  std::vector<int32_t> partpos, partof, plist;
  std::vector<double> partcol;
  // The push's tolerances: pivots below pivot are passed over by the
  // ratio tests (the smallest pivot the dual push takes as well), basic
  // columns may lie primal beyond their bounds, and the first pass of the
  // ratio test relaxes the bounds by harris_tol (the primal tolerance too:
  // the push never relaxes it further). The caller gives the primal
  // tolerance.
  struct primal_tol {
    double pivot = 1e-8;
    double primal = 0.0;
    double harris_tol = 0.0;
  } ptol;
  int32_t m, n;
  sysenvt *sys = nullptr;
  purify_progressstate *prog = nullptr;  // the progress budget, reaching the factorizations too
  explicit pushstate(const lopro &l, std::vector<double> &xx, std::vector<uint8_t> &st,
                     std::vector<int32_t> &h, double t, simfactor<double> *shared)
      : lp(l),
        x(xx),
        status(st),
        head(h),
        fac(shared ? *shared : own),
        alpha(l.m, 0.0),
        mark(l.m, 0),
        m(l.m),
        n(l.n)
  {
    ptol.primal = t;
    ptol.harris_tol = t;
  }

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
  // recomputed from the nonbasic ones. The factor's work counts in the
  // push's, as that of the factors of parts of the basis does.
  // With current, the factor is that of head already.
  void refactor(std::vector<int32_t> &again, purify_crashinfo &info, bool current = false)
  {
    stale = false;
    initresid();
    std::vector<int32_t> dropped;
    if (!current) {
      const int64_t before = fac.work;
      purify_factor(fac, lp, head.data(), &dropped, prog);
      info.pushwork += fac.work - before;
    }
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

  void initresid()
  {
    if (!resid.empty()) return;
    resid.assign(lp.b.begin(), lp.b.end());
    for (int32_t j = 0; j < lp.ntot; ++j)
      if (status[j] != SIM_BS) shift(j, x[j]);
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

  // Whether every basic column lies within its bounds (tolerance ptol.primal).
  bool basisfeasible() const
  {
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head[p];
      if (x[k] < lp.l[k] - ptol.primal || x[k] > lp.u[k] + ptol.primal) return false;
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
    const double PIVOT = ptol.pivot;
    double bound = INF;
    for (int32_t p : alist) {
      const double a = alpha[p];
      if (std::fabs(a) < PIVOT) continue;
      const int32_t k = head[p];
      const double dx = -dir * a;  // change of x_k per unit step
      // The relaxation counts from the bound, not from the column: one
      // already beyond its bound by the relaxation or more blocks at once,
      // so that steps never carry a violation farther.
      const double room =
          std::fmax((dx < 0.0 ? x[k] - lp.l[k] : lp.u[k] - x[k]) + ptol.harris_tol, 0.0);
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

  void move(int32_t j, int32_t dir, double t, purify_crashinfo &info)
  {
    shift(j, dir * t);
    int64_t work = 0;
    purify_primalupdate(head.data(), static_cast<int32_t>(alist.size()), alpha.data(), alist.data(),
                        dir * t, j, x.data(), &info.maxstep, &work);
    info.pushwork += work;
  }

  // alpha = B⁻¹a_j, its nonzeros listed in alist (a sparse solve: the work
  // follows the column's reach in the factor, not the number of rows).
  // On a part of the basis (part set), the solve is the part's, its
  // positions mapped to those of the whole basis.
  void solvecolumn(int32_t j)
  {
    if (part) {
      part->column(j, partcol.data(), plist);
      alist.clear();
      for (int32_t p : plist) {
        alpha[partpos[p]] = partcol[p];
        partcol[p] = 0.0;
        alist.push_back(partpos[p]);
      }
      return;
    }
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
      const double lo = lp.l[k] - GROUP_SLACK * ptol.primal,
                   hi = lp.u[k] + GROUP_SLACK * ptol.primal;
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
      info.pushmoves += static_cast<int64_t>(grp.size());
    }
    clearcolumn();
    return ok;
  }

  // Pushes column j towards its target; true when it entered the basis.
  // A column with a target is tried in its direction, a free one upwards,
  // then downwards: the step it takes is the first of the tries that
  // gives one (step_status).
  bool push(int32_t j, purify_crashinfo &info)
  {
    const double goal = target(j);
    const bool free = status[j] == SIM_SB;
    if (!free && x[j] == goal) return false;
    ++info.pushes;
    solvecolumn(j);
    int32_t step_status = PURIFY_STEP_NONE, dir = 0, pos = -1;
    double t = 0.0;
    for (int32_t attempt = 0; attempt < (free ? 2 : 1); ++attempt) {
      dir = free ? (attempt == 0 ? 1 : -1) : (goal > x[j] ? 1 : -1);
      const double dist = free ? INF : std::fabs(goal - x[j]);
      t = ratio(dir, &pos);
      if (!free && dist <= t) {
        step_status = dir > 0 ? PURIFY_STEP_RISE_TO_BOUND : PURIFY_STEP_FALL_TO_BOUND;
        t = dist;
        break;
      }
      if (pos >= 0) {
        step_status = dir > 0 ? PURIFY_STEP_RISE_BLOCKED : PURIFY_STEP_FALL_BLOCKED;
        break;
      }
    }
    bool entered = false;
    switch (step_status) {
    case PURIFY_STEP_RISE_TO_BOUND:
    case PURIFY_STEP_FALL_TO_BOUND:
      move(j, dir, t, info);
      shift(j, goal - x[j]);
      x[j] = goal;
      ++info.pushmoves;
      break;
    case PURIFY_STEP_RISE_BLOCKED:
    case PURIFY_STEP_FALL_BLOCKED: {
      move(j, dir, t, info);
      const int32_t k = head[pos];
      const double dx = -dir * alpha[pos];
      status[k] = nonbasic(k, dx < 0.0 ? -1 : 1);
      x[k] = status[k] == SIM_UL ? lp.u[k] : (status[k] == SIM_SB ? x[k] : lp.l[k]);
      shift(k, x[k]);
      if (part)
        part->replace(partof[pos], j);
      else
        stale = !fac.update(pos);
      head[pos] = j;
      status[j] = SIM_BS;
      shift(j, -x[j]);
      ++info.pushpivots;
      entered = true;
      break;
    }
    case PURIFY_STEP_NONE: break;  // a free column nothing blocks stays
    default:
      if (sys) sysenv_printf(sys, "step_status: %d\n", step_status);
      broken(__LINE__);
    }
    clearcolumn();
    return entered;
  }

  template <class F>
  void forrow(int32_t r, F f) const
  {
    purify_forrow(lp, r, f);
  }
  template <class F>
  void forcolumn(int32_t j, F f) const
  {
    if (j >= lp.n) {
      f(j - lp.n);
      return;
    }
    for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) f(lp.cidx[e]);
  }

  // A broken invariant of the group structures.
  [[noreturn]] void broken(long long line) const
  {
    throw sim_res_error<SIM_RES_INTERNAL>(sys, __FILE__, line);
  }
  void check(bool ok, long long line) const
  {
    if (!ok) broken(line);
  }

  // Peels the rows on the stack: a row that only one column of t touches,
  // a basic one (t = u = 1), forces that column's direction B⁻¹a_j to zero
  // for every column j moved on the rows still active, so the row and the
  // column drop out (inactive); the rows that column leaves with one
  // column of t follow.
  void peel(purify_groups &gs, std::vector<int32_t> &stack) const
  {
    while (!stack.empty()) {
      const int32_t r = stack.back();
      stack.pop_back();
      check(gs.rowact[r] && gs.t[r] < 2, __LINE__);
      if (gs.t[r] != 1 || gs.u[r] != 1) continue;
      int32_t k = -1;
      forrow(r, [&](int32_t c) {
        if (k < 0 && gs.colact[c] && status[c] == SIM_BS) k = c;
      });
      check(k >= 0 && status[k] == SIM_BS, __LINE__);
      gs.rowact[r] = 0;
      gs.colact[k] = 0;
      forcolumn(k, [&](int32_t i) {
        check(gs.t[i] > 0 && (gs.rowact[i] || i == r), __LINE__);
        --gs.u[i];
        if (--gs.t[i] == 1) stack.push_back(i);
      });
    }
  }

  // Whether column j is still to be moved on its group: nonbasic off its
  // target, a free column off zero.
  bool interior(int32_t j) const
  {
    if (status[j] == SIM_BS) return false;
    if (status[j] == SIM_SB) return std::fabs(x[j]) > ptol.primal;
    return x[j] != target(j);
  }

  // The shape of the problem and of the basis the push starts from: the
  // columns with two finite unequal bounds and those with one finite
  // bound, the basic columns with a single entry, the triangular head and
  // tail of the basis and, with info.condition and the factor of this
  // basis at hand (current), its condition estimate (+∞ otherwise).
  void purify_primal_start(purify_crashinfo &info, bool current) const
  {
    for (int32_t j = 0; j < lp.ntot; ++j) {
      const bool lo = lp.l[j] > -INF, up = lp.u[j] < INF;
      if (lo && up && lp.l[j] != lp.u[j])
        ++info.primalboxed;
      else if (lo != up)
        ++info.primalonesided;
    }
    for (int32_t p = 0; p < m; ++p)
      if (lopro_colnnz(lp, head[p]) == 1) ++info.primalstartsingletons;
    std::vector<int32_t> rows(static_cast<size_t>(m)), cols(static_cast<size_t>(m));
    int32_t nh = 0, nt = 0;
    purify_triangular(sys, lp, head.data(), &nh, &nt, rows.data(), cols.data());
    info.primalstarthead = nh;
    info.primalstarttail = nt;
    info.primalstartcond = INF;
    if (!current || !info.condition) return;
    double est = -1.0;
    int64_t w = 0;
    if (purify_lux_estcond(fac, lp, head.data(), &est, &w) == 0) info.primalstartcond = est;
  }

  // Settles the nonbasic columns that already lie on or beyond one of
  // their bounds (exact comparisons, no tolerance): a fixed column on its
  // value, one at or below its finite lower bound on that bound, else one
  // at or above its finite upper bound on that one, whatever bound the
  // start gave it. A column exactly on the bound then needs no step at
  // all; one beyond it is still moved onto it, the basic columns
  // following, but never across to the other bound. Free columns stay.
  // Returns the columns settled.
  int64_t purify_primal_settle()
  {
    int64_t settled = 0;
    for (int32_t j = 0; j < lp.ntot; ++j) {
      if (status[j] == SIM_BS || status[j] == SIM_SB || x[j] == target(j)) continue;
      const double l = lp.l[j], u = lp.u[j];
      if (l == u) {
        status[j] = SIM_EQ;
      } else if (l > -INF && x[j] <= l) {
        status[j] = SIM_LL;
      } else if (u < INF && x[j] >= u) {
        status[j] = SIM_UL;
      } else {
        continue;
      }
      ++settled;
    }
    return settled;
  }

  // One pass over group g: gathers its rows and columns, factors the
  // square basis of its rows (a singular one after its repair), pushes its
  // interior columns on that factor, then peels the rows that are finished
  // and rebuilds the group from what is left; a group whose basic columns
  // do not match its rows is only rebuilt. where maps each basic column
  // to its position in the whole basis and rowmap (all −1) is the row
  // position map the sub-basis sets while it lives.
  // The double-double side's description calls this purify_primalgroupstep.
  void purify_primal_group(purify_groups &gs, int32_t g, const std::vector<int32_t> &where,
                           std::vector<int32_t> &rowmap, purify_crashinfo &info)
  {
    check(g != purify_groups::NOGROUP, __LINE__);
    const int32_t ntot = lp.ntot;
    std::vector<int32_t> &rows = gs.rowlist, &cols = gs.collist;
    rows.clear();
    cols.clear();
    auto list = [&](int32_t j) {
      gs.colpos[j] = static_cast<int32_t>(cols.size());
      cols.push_back(j);
    };
    // The rows, with their nonbasic logicals.
    for (int32_t i = gs.rowhead[g]; i != purify_groups::END; i = gs.rownext[i]) {
      rows.push_back(i);
      if (status[lp.n + i] != SIM_BS) {
        ++gs.t[i];
        list(lp.n + i);
      }
    }
    const int32_t k = static_cast<int32_t>(rows.size());
    int32_t walked = 0;
    for (int32_t j = gs.colhead[g]; j != purify_groups::END; j = gs.colnext[j], ++walked) {
      check(gs.colact[j] != 0, __LINE__);
      if (gs.colpos[j] == ntot) list(j);
    }
    check(walked == gs.colcount[g] && k == gs.rowcount[g], __LINE__);
    for (size_t q = 0; q < cols.size(); ++q) {
      const int32_t j = cols[q];
      if (gs.colpos[j] != static_cast<int32_t>(q)) {
        if (sys)
          sysenv_printf(sys, "subj: %d j: %d var_idx_map[j]: %d\n", static_cast<int32_t>(q), j,
                        gs.colpos[j]);
        broken(__LINE__);
      }
      forcolumn(j, [&](int32_t i) {
        check(gs.rowact[i] && gs.t[i] > 0, __LINE__);
        --gs.t[i];
      });
    }
    std::vector<int32_t> heading, moving;
    for (int32_t j : cols) {
      if (status[j] == SIM_BS)
        heading.push_back(j);
      else if (interior(j))
        moving.push_back(j);
    }
    if (static_cast<int32_t>(heading.size()) != k) {
      ++info.primalskipped;
    } else if (!moving.empty()) {
      purify_subbasis sb(sys, lp, rowmap, rows, std::move(heading));
      partpos.resize(static_cast<size_t>(k));
      partcol.assign(static_cast<size_t>(k), 0.0);
      for (int32_t p = 0; p < k; ++p) {
        partpos[p] = where[sb.heading[p]];
        partof[partpos[p]] = p;
      }
      part = &sb;
      ++info.primalgroups;
      refactorpart(moving, info);
      for (size_t q = 0; q < moving.size(); ++q) {
        const int32_t j = moving[q];
        if (!interior(j)) continue;
        ++info.primalinparts;
        push(j, info);
        purify_luxupdatecheck(moving, info);
      }
      for (int32_t p = 0; p < k; ++p) partof[partpos[p]] = -1;
      part = nullptr;
    }
    // Rebuild: the basic listed columns count again, the finished rows are
    // peeled and the group keeps what is left.
    for (int32_t i : rows) gs.u[i] = 0;
    for (int32_t j : cols)
      if (status[j] == SIM_BS) forcolumn(j, [&](int32_t i) { ++gs.t[i], ++gs.u[i]; });
    gs.emptyrows(g);
    if (k > 0) {
      std::vector<int32_t> stack;
      for (int32_t i : rows)
        if (gs.t[i] == 1) stack.push_back(i);
      peel(gs, stack);
      for (int32_t i : rows) {
        if (gs.rowact[i])
          gs.pushrow(g, i);
        else
          gs.rowgroup[i] = purify_groups::NOGROUP;
      }
    }
    gs.emptycols(g);
    for (int32_t j : cols) {
      if (gs.colact[j] && status[j] == SIM_BS)
        gs.pushcol(g, j);
      else
        gs.colgroup[j] = purify_groups::NOGROUP;
    }
    if (gs.rowcount[g] == 0) {
      ++info.primalemptied;
      for (int32_t j = gs.colhead[g]; j != purify_groups::END; j = gs.colnext[j])
        gs.colgroup[j] = purify_groups::NOGROUP;
      gs.emptycols(g);
    }
    for (int32_t j : cols) gs.colpos[j] = ntot;
  }

  // The pass on parts of the basis, before the basis is factored, for the
  // columns of moving (in push order) that are far from their bounds.
  //
  // Peeling: a row that no moving column and only one basic column k
  // touch forces k's direction B⁻¹a_j to zero for every moving j, so the
  // row and k drop out (inactive); the rows then touched by one such
  // column follow. The active rows fall into parts, the connected parts of
  // the pattern of the active basic and moving columns on them: each part
  // holds as many rows R as basic columns H, and every moving column of
  // it has its entries in R, so B⁻¹a_j is B_RH⁻¹a_j on H and zero
  // elsewhere, and an exchange keeps the parts apart. The parts whose
  // moving columns are at least an eighth of their rows and whose rows are
  // at most half the basis's form the groups (purify_groups), each pushed
  // on its own factor (purify_subbasis) by a group step; what is left goes
  // to the pushes on the whole basis.
  void partpass(const std::vector<int32_t> &moving, purify_crashinfo &info)
  {
    const int32_t ntot = lp.ntot;
    purify_groups gs(m, ntot);
    std::vector<uint8_t> mv(static_cast<size_t>(ntot), 0);
    for (int32_t j : moving) mv[j] = 1;
    auto counts = [&](int32_t c) { return gs.colact[c] && (status[c] == SIM_BS || mv[c]); };
    for (int32_t j = 0; j < ntot; ++j)
      if (counts(j))
        forcolumn(j, [&](int32_t i) {
          ++gs.t[i];
          if (status[j] == SIM_BS) ++gs.u[i];
        });
    std::vector<int32_t> stack;
    for (int32_t i = 0; i < m; ++i)
      if (gs.t[i] == 1) stack.push_back(i);
    peel(gs, stack);
    // Parts: the active rows joined by the active basic and moving columns.
    purify_rowsets sets(m);
    for (int32_t j = 0; j < ntot; ++j)
      if (counts(j)) sets.join(lp, j, gs.rowact);
    std::vector<int32_t> pof(static_cast<size_t>(m), -1);
    std::vector<std::vector<int32_t>> rows, basic, cols;
    auto partofrow = [&](int32_t i) {
      const int32_t r = sets.root(i);
      if (pof[r] < 0) {
        pof[r] = static_cast<int32_t>(rows.size());
        rows.emplace_back();
        basic.emplace_back();
        cols.emplace_back();
      }
      return pof[r];
    };
    for (int32_t i = 0; i < m; ++i)
      if (gs.rowact[i]) rows[partofrow(i)].push_back(i);
    auto firstrow = [&](int32_t j) {
      int32_t r = -1;
      forcolumn(j, [&](int32_t i) {
        if (r < 0 && gs.rowact[i]) r = i;
      });
      return r;
    };
    for (int32_t p = 0; p < m; ++p) {
      const int32_t k = head[p];
      const int32_t r = gs.colact[k] ? firstrow(k) : -1;
      if (r >= 0) basic[partofrow(r)].push_back(k);
    }
    for (int32_t j : moving) {
      const int32_t r = firstrow(j);
      if (r >= 0) cols[partofrow(r)].push_back(j);
    }
    std::vector<int32_t> where(static_cast<size_t>(ntot), -1), rowmap(static_cast<size_t>(m), -1);
    for (int32_t p = 0; p < m; ++p) where[head[p]] = p;
    partof.assign(static_cast<size_t>(m), -1);
    // A part of more than half the rows costs about what the whole basis
    // does, which is factored next anyway.
    auto qualifies = [&](size_t g) {
      const size_t k = rows[g].size();
      return !cols[g].empty() && basic[g].size() == k && 8 * cols[g].size() >= k &&
             2 * k <= static_cast<size_t>(m);
    };
    // The parts that qualify are merged, in the order of their first rows,
    // into groups of up to PART_MERGE rows (a larger part alone), each
    // factored once: the factor of a group is block diagonal, a block per
    // part, and a push on it touches only the block of the pushed column,
    // so a group of small parts costs their pushes with the set-up of one
    // factor rather than one each. A group lists its rows in the order of
    // its parts, then its columns: each part's basic ones, then its moving
    // ones but the row logicals (which the group step gathers from its
    // rows), in push order.
    for (size_t g = 0; g < rows.size();) {
      int32_t grp = purify_groups::NOGROUP;
      size_t nrows = 0;
      std::vector<int32_t> grows;
      for (; g < rows.size(); ++g) {
        if (!qualifies(g)) continue;
        if (nrows > 0 && nrows + rows[g].size() > PART_MERGE) break;
        if (grp == purify_groups::NOGROUP) grp = gs.create();
        nrows += rows[g].size();
        grows.insert(grows.end(), rows[g].begin(), rows[g].end());
        for (int32_t j : basic[g]) gs.appendcol(grp, j);
        for (int32_t j : cols[g])
          if (j < lp.n || status[j] == SIM_BS) gs.appendcol(grp, j);
        ++info.primalparts;
      }
      if (grp == purify_groups::NOGROUP) break;
      for (size_t q = grows.size(); q-- > 0;) {
        const int32_t i = grows[q];
        gs.pushrow(grp, i);
        // The row's nonbasic logical is gathered by the step, not listed.
        if (status[lp.n + i] != SIM_BS && mv[lp.n + i]) --gs.t[i];
      }
    }
    for (int32_t g = 0; g < gs.groups(); ++g) purify_primal_group(gs, g, where, rowmap, info);
  }

  // Factors the part of the basis being pushed on. A rank-deficient part is
  // repaired on its own: each column its factor drops leaves the basis at
  // its value and the logical of an unpivoted row of the part enters, at
  // its value too, so the point is unchanged. The part stays closed (the
  // logical's one entry lies in its rows), and the dropped column, whose
  // entries all lie there as well, is appended to list to be pushed on the
  // part again.
  void refactorpart(std::vector<int32_t> &list, purify_crashinfo &info)
  {
    std::vector<int32_t> dropped;
    part->factor(dropped, prog);
    info.pushwork += part->work;
    if (dropped.empty()) return;
    ++info.primalrepairs;
    info.primalreplaced += static_cast<int64_t>(dropped.size());
    for (size_t p = 0; p < partpos.size(); ++p) {
      const int32_t pos = partpos[p], in = part->heading[p], out = head[pos];
      if (in == out) continue;
      status[out] = nonbasic(out, 0);
      shift(out, x[out]);
      status[in] = SIM_BS;
      shift(in, -x[in]);
      head[pos] = in;
    }
    list.insert(list.end(), dropped.begin(), dropped.end());
  }

  // After a basis change: the factor pushed on (the part's while one is
  // pushed on, else the whole basis's) is factored again when it refused
  // the last replacement or holds PUSH_REFACTOR of them; columns a repair
  // drops are appended to again. True when it factored.
  bool purify_luxupdatecheck(std::vector<int32_t> &again, purify_crashinfo &info)
  {
    if (part) {
      if (!part->stale && part->replacements() < PUSH_REFACTOR) return false;
      refactorpart(again, info);
      return true;
    }
    if (!stale && fac.netas() < PUSH_REFACTOR) return false;
    refactor(again, info);
    return true;
  }

  // The columns to push, in the order the triangular structure of the
  // basis gives: the nonbasic columns without entries first, then, row by
  // row in triangular order (head, bump, tail), the nonbasic columns of
  // each row not listed yet; the whole list reversed, so that the columns
  // of the tail rows go first and those without entries last.
  void candidates(std::vector<int32_t> &list, purify_crashinfo &info)
  {
    std::vector<int32_t> rows(static_cast<size_t>(m)), cols(static_cast<size_t>(m));
    int32_t nh = 0, nt = 0;
    purify_triangular(sys, lp, head.data(), &nh, &nt, rows.data(), cols.data());
    info.primalhead = nh;
    info.primaltail = nt;
    std::vector<uint8_t> listed(static_cast<size_t>(lp.ntot), 0);
    list.clear();
    for (int32_t j = 0; j < lp.ntot; ++j)
      if (status[j] != SIM_BS && lopro_colnnz(lp, j) == 0) {
        listed[j] = 1;
        list.push_back(j);
      }
    for (int32_t r : rows)
      forrow(r, [&](int32_t c) {
        if (status[c] == SIM_BS || listed[c]) return;
        listed[c] = 1;
        list.push_back(c);
      });
    std::reverse(list.begin(), list.end());
  }

  // Pushes the columns of todo, in that order, onto their targets.
  //
  // Columns are moved in groups, each onto its bound with one solve, as
  // long as no basic column is pushed beyond its bounds; a group that
  // would do so is halved, down to the single column that is pushed with
  // a ratio test. Most columns block nothing, so the solves number about
  // the groups and the blocking columns, not the columns. The size of the
  // next group follows how often groups block: halved after one that had
  // to be split, doubled after one that moved at once, so that the
  // columns a split gathers again stay few where blocking is frequent.
  // Where nearly every column blocks, the size falls to one: the columns
  // are then pushed alone without a group solve before each, and the size
  // only grows again after a column that moved onto its bound.
  // A column a repair drops is appended to todo again; one that the
  // repairs keep dropping after PUSH_TRIES pushes is left where it is (at
  // its value, nonbasic), so that a column the factor cannot keep does
  // not make the list grow without end.
  void purify_primal_push(std::vector<int32_t> &todo, purify_crashinfo &info,
                          purify_progressstate *prog)
  {
    int64_t reported = info.pushwork;
    constexpr size_t GROUP_MAX = 1024;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<int32_t> grp;
    size_t group = GROUP_MAX;
    constexpr uint8_t PUSH_TRIES = 4;
    std::vector<uint8_t> tries(static_cast<size_t>(lp.ntot), 0);
    const auto spent = [&](int32_t j) { return tries[j] >= PUSH_TRIES; };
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
          if (status[j] != SIM_BS && status[j] != SIM_SB && x[j] != target(j)) grp.push_back(j);
        }
        const bool moved = grp.size() > 1 && pushgroup(grp, info);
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
          if (status[j] == SIM_BS || (moved && status[j] != SIM_SB) || spent(j)) continue;
          if (push(j, info)) {
            ++tries[j];
            split = split || e - b == 1;
            purify_luxupdatecheck(todo, info);
          }
        }
      }
      group = split ? std::max(size_t{1}, group / 2) : std::min(GROUP_MAX, 2 * group);
      // The work of the updates, and of the columns looked at.
      const int64_t work = info.pushwork - reported + 16 * static_cast<int64_t>(hi - lo);
      reported = info.pushwork;
      lo = hi;
      info.primalremaining = static_cast<int64_t>(todo.size() - hi);
      if (purify_progress(prog, PURIFY_EVENT_PRIMAL, work)) return;
    }
  }

  // The measures of the point the push ends on: the largest residual of
  // A x = b, the largest bound violation of a basic column, the largest
  // distance of a nonbasic column from its bound, and the nonbasic columns
  // left between their bounds that have a bound; the basic columns with a
  // single entry and those with equal bounds.
  // The double-double side's description calls this purify_primalstats.
  void purify_primal_finish(purify_crashinfo &info) const
  {
    info.primalresidual = purify_primalresidual(lp, x.data());
    for (int32_t j = 0; j < lp.ntot; ++j) {
      const double l = lp.l[j], u = lp.u[j];
      if (status[j] == SIM_BS) {
        if (lopro_colnnz(lp, j) == 1) ++info.primalbasicsingletons;
        if (l == u) ++info.primalbasicfixed;
        if (l > -INF) info.primalviolation = std::fmax(info.primalviolation, l - x[j]);
        if (u < INF) info.primalviolation = std::fmax(info.primalviolation, x[j] - u);
      } else if (status[j] == SIM_SB) {
        if (l > -INF || u < INF) ++info.primalleft;
      } else {
        info.primaldistance = std::fmax(info.primaldistance, std::fabs(x[j] - target(j)));
      }
    }
    // The factor the push ends on, unless a refused replacement left it
    // behind the basis.
    info.primalcond = INF;
    if (stale) return;
    purify_factornnz(fac, &info.primallnnz, &info.primalunnz);
    if (!info.condition) return;
    double est = -1.0;
    int64_t w = 0;
    if (purify_lux_estcond(fac, lp, head.data(), &est, &w) == 0) info.primalcond = est;
  }

  // The ray search after the push (a dual infeasibility certificate): a
  // few primal simplex steps from the pushed basis. With y from
  // Bᵀy = c_B, the nonbasic columns whose reduced cost c_j − a_jᵀy lowers
  // the objective in a direction their status allows are the candidates,
  // the largest reduced costs first; the first of RAY_TRIES of them whose
  // move along a side without a bound no basic column blocks gives the ray
  // x = dir·(e_j − B⁻¹a_j). Otherwise the largest one takes its step (onto
  // its own bound, or exchanged with the basic column that blocks) and the
  // search goes on, for at most RAY_STEPS steps.
  void purify_primal_raysearch(purify_ray &ray, purify_crashinfo &info)
  {
    constexpr size_t RAY_TRIES = 5;
    constexpr int32_t RAY_STEPS = 200;
    std::vector<int32_t> again;
    refactor(again, info);
    std::vector<double> y(static_cast<size_t>(m), 0.0);
    std::vector<std::pair<double, int32_t>> cand;
    for (int32_t steps = 0; steps < RAY_STEPS; ++steps) {
      if (stale) refactor(again, info);
      if (prog && prog->stopped()) return;
      for (int32_t p = 0; p < m; ++p) y[p] = lp.c[head[p]];
      fac.btran(y.data());
      cand.clear();
      for (int32_t j = 0; j < lp.ntot; ++j) {
        const uint8_t st = status[j];
        if (st == SIM_BS || st == SIM_EQ) continue;
        double dj = lp.c[j];
        if (j >= n)
          dj -= y[j - n];
        else
          for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) dj -= lp.cval[e] * y[lp.cidx[e]];
        const double tol = REDUCED_COST_TOL * (1.0 + std::fabs(lp.c[j]));
        const bool up = st != SIM_UL && x[j] < lp.u[j], down = st != SIM_LL && x[j] > lp.l[j];
        if (dj < -tol && up) cand.emplace_back(dj, j);
        if (dj > tol && down) cand.emplace_back(-dj, -1 - j);
      }
      if (cand.empty()) return;
      purify_sortpairs(cand);
      for (size_t k = 0; k < cand.size() && k < RAY_TRIES; ++k) {
        const int32_t code = cand[k].second;
        const int32_t dir = code >= 0 ? 1 : -1, j = code >= 0 ? code : -1 - code;
        const double side = dir > 0 ? lp.u[j] : lp.l[j];
        if (std::isfinite(side)) continue;
        solvecolumn(j);
        int32_t pos = -1;
        const double t = ratio(dir, &pos);
        if (pos < 0 && t == INF) {
          ray.found = true;
          ray.x.assign(static_cast<size_t>(lp.ntot), 0.0);
          ray.x[j] = dir;
          for (int32_t p : alist) ray.x[head[p]] = -dir * alpha[p];
          ++info.primalrays;
        }
        clearcolumn();
        if (ray.found) return;
      }
      // The step of the largest candidate.
      const int32_t code = cand[0].second;
      const int32_t dir = code >= 0 ? 1 : -1, j = code >= 0 ? code : -1 - code;
      const double goal = dir > 0 ? lp.u[j] : lp.l[j];
      solvecolumn(j);
      int32_t pos = -1;
      const double t = ratio(dir, &pos);
      const double dist = std::fabs(goal - x[j]);
      if (dist <= t) {
        move(j, dir, dist, info);
        shift(j, goal - x[j]);
        x[j] = goal;
        status[j] = dir > 0 ? SIM_UL : SIM_LL;
      } else {
        move(j, dir, t, info);
        const int32_t k = head[pos];
        const double dx = -dir * alpha[pos];
        status[k] = nonbasic(k, dx < 0.0 ? -1 : 1);
        x[k] = status[k] == SIM_UL ? lp.u[k] : (status[k] == SIM_SB ? x[k] : lp.l[k]);
        shift(k, x[k]);
        stale = !fac.update(pos);
        head[pos] = j;
        status[j] = SIM_BS;
        shift(j, -x[j]);
      }
      clearcolumn();
      // Each step's pricing pass, solves and update count against the
      // push's budget: a limit reached ends the search.
      const int64_t work = 16 * (int64_t{lp.ntot} + static_cast<int64_t>(lp.cidx.size())) +
                           132 * static_cast<int64_t>(m) + 64;
      if (purify_progress(prog, PURIFY_EVENT_PRIMAL, work)) return;
    }
  }

  // The targets by the objective: every nonbasic column strictly between
  // its two finite bounds goes to the bound its reduced cost on the
  // current basis (c_j − a_jᵀy, Bᵀy = c_B) does not raise the objective
  // towards; a reduced cost within tol keeps the target its status names.
  void objectivetargets(double tol)
  {
    std::vector<double> y(static_cast<size_t>(m), 0.0);
    for (int32_t p = 0; p < m; ++p) y[p] = lp.c[head[p]];
    fac.btran(y.data());
    for (int32_t j = 0; j < lp.ntot; ++j) {
      const uint8_t st = status[j];
      if (st != SIM_LL && st != SIM_UL) continue;
      const double l = lp.l[j], u = lp.u[j];
      if (!std::isfinite(l) || !std::isfinite(u) || !(x[j] > l && x[j] < u)) continue;
      double dj = lp.c[j];
      if (j >= n)
        dj -= y[j - n];
      else
        for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) dj -= lp.cval[e] * y[lp.cidx[e]];
      if (dj > tol) status[j] = SIM_LL;
      if (dj < -tol) status[j] = SIM_UL;
    }
  }
};

}  // namespace

void purify_primalupdate(const int32_t *head, int32_t count, const double *direction,
                         const int32_t *pos, double t, int32_t q, double *x, double *maxstep,
                         int64_t *work)
{
  *maxstep = std::fmax(*maxstep, std::fabs(t));
  x[q] += t;
  for (int32_t k = 0; k < count; ++k) x[head[pos[k]]] -= direction[pos[k]] * t;
  *work = 132 * int64_t{count} + 64;
}

bool purify_primal(sysenvt *sys, const lopro &lp, std::vector<double> &x,
                   std::vector<uint8_t> &status, std::vector<int32_t> &head, double tol,
                   purify_crashinfo &info, const std::vector<double> *priority,
                   purify_handover *hand, purify_progressstate *prog, purify_ray *ray,
                   bool objective)
{
  const bool current = hand && hand->current;
  if (hand) hand->current = false;
  if (ray) ray->found = false;
  try {
    pushstate s(lp, x, status, head, tol, hand ? hand->fac.get() : nullptr);
    s.sys = sys;
    s.prog = prog;
    if (!s.fac.lu) s.fac.create(sys, lp.m);
    // By rising priority, ties by index.
    auto byprio = [&](std::vector<int32_t> &list) {
      if (!priority) return;
      std::vector<std::pair<double, int32_t>> keyed(list.size());
      for (size_t k = 0; k < list.size(); ++k) keyed[k] = {(*priority)[list[k]], list[k]};
      purify_sortpairs(keyed);
      for (size_t k = 0; k < list.size(); ++k) list[k] = keyed[k].second;
    };
    s.purify_primal_start(info, current);
    for (int32_t j = 0; j < lp.ntot; ++j)
      if (s.interior(j)) ++info.primalnontrivial;
    const int64_t settled = s.purify_primal_settle();
    info.primalsettled += settled;
    info.primalnontrivial -= settled;
    if (!current) {
      // Without a factor yet, many columns far from their bounds go first
      // on parts of the basis where they can.
      std::vector<int32_t> far;
      for (int32_t j = 0; j < lp.ntot; ++j)
        if (status[j] != SIM_BS && status[j] != SIM_SB &&
            std::fabs(x[j] - s.target(j)) > PART_FAR * (1.0 + std::fabs(s.target(j))))
          far.push_back(j);
      if (static_cast<int64_t>(far.size()) > PURIFY_PRIMAL_PARTS_MIN) {
        byprio(far);
        s.initresid();
        s.partpass(far, info);
      }
    }
    std::vector<int32_t> todo;
    s.refactor(todo, info, current);
    todo.clear();
    if (objective && !s.stale) s.objectivetargets(REDUCED_COST_TOL);
    if (priority) {
      for (int32_t j = 0; j < lp.ntot; ++j)
        if (status[j] != SIM_BS) todo.push_back(j);
      byprio(todo);
    } else {
      s.candidates(todo, info);
    }
    s.purify_primal_push(todo, info, prog);
    s.purify_primal_finish(info);
    if (ray && !(prog && prog->stopped())) s.purify_primal_raysearch(*ray, info);
    if (hand) hand->current = !s.stale;
  } catch (const simfactor_error &) {
    return false;
  }
  return true;
}
