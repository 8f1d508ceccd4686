// Dominated columns: for each variable x and direction s_x in which some
// row blocks it, the partners are the other entries of the shortest such
// row (every blocking row must hold the partner). For each partner y and
// direction s_y the admissible ratios lambda >= 0 form an interval, cut by
// the objective and by each row of y's column; rows of x's column without
// y must not block x. A surviving pair fixes y or x at its bound, or moves
// the other bound of one of them towards it (see the header).
#include "cmio/include/presol_domcols.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The pass stops paying off after this much work with fewer than one fixing
// per yieldwork units.
constexpr int64_t worklimit = 20000000;
constexpr int64_t yieldwork = 5000;
// The most units one integer of a pair moves per step.
constexpr int64_t maxstep = 10000000;

struct interval {
  double lo = 0.0, hi = inf;
  // Restricts lambda >= 0 to alpha + lambda * beta <= 0; false when empty.
  bool restrict(double alpha, double beta)
  {
    if (beta == 0.0) {
      if (alpha > 0.0) hi = -1.0;
    } else if (beta > 0.0) {
      hi = std::min(hi, -alpha / beta);
    } else {
      lo = std::max(lo, -alpha / beta);
    }
    return lo <= hi;
  }
  bool holds(double v) const { return lo <= v && v <= hi; }
};

// Activity range of a row: the finite parts of its least and largest
// activity and the number of infinite bounds in each.
struct activity {
  double mn = 0.0, mx = 0.0;
  int32_t mninf = 0, mxinf = 0;
  // Adds the term v·x with x in [l, u].
  void add(double v, double l, double u)
  {
    const double lo = v > 0 ? l : u, hi = v > 0 ? u : l;
    if (std::isinf(lo))
      ++mninf;
    else
      mn += v * lo;
    if (std::isinf(hi))
      ++mxinf;
    else
      mx += v * hi;
  }
};

class domcols {
public:
  domcols(const ZLMI_domcols_problem &p, const ZLMI_settings &s, ZLMI_domcols_state *st,
          std::vector<int32_t> *fixed)
      : p_(p), s_(s), st_(st), fixed_(fixed), xrow_(p.rind->size(), 0.0)
  {}

  void run()
  {
    for (int32_t x = 0; x < p_.n && st_->enabled; ++x) {
      if (!live(x) || fixedvar(x)) continue;
      for (const double sx : {1.0, -1.0}) {
        if (fixedvar(x) || !st_->enabled) break;
        ZLMI_presolve_domcol_row(x, sx);
      }
    }
  }

private:
  const ZLMI_domcols_problem &p_;
  const ZLMI_settings &s_;
  ZLMI_domcols_state *st_;
  std::vector<int32_t> *fixed_;
  std::vector<double> xrow_;  // x's coefficient per row while x is examined, else 0

  bool live(int32_t j) const { return (*p_.colalive)[j] != 0; }
  bool fixedvar(int32_t j) const { return (*p_.lb)[j] == (*p_.ub)[j]; }
  bool integer(int32_t j) const { return (*p_.isint)[j] != 0; }
  double bound(int32_t j, double dir) const { return dir > 0 ? (*p_.ub)[j] : (*p_.lb)[j]; }

  double coef(int32_t i, int32_t j) const
  {
    const auto &ind = (*p_.rind)[i];
    for (size_t k = 0; k < ind.size(); ++k)
      if (ind[k] == j) return (*p_.rval)[i][k];
    return 0.0;
  }

  // Whether row i (coefficient a of the variable) blocks the variable's move
  // in direction dir.
  bool blocks(int32_t i, double a, double dir) const
  {
    const double t = dir * a;
    return (t > 0.0 && std::isfinite((*p_.rup)[i])) || (t < 0.0 && std::isfinite((*p_.rlo)[i]));
  }

  // Whether the rows alone keep x within its bound in direction dir, every
  // other variable within its bounds.
  bool implied(int32_t x, double dir) const
  {
    const double bx = bound(x, dir);
    for (int32_t i : (*p_.colrows)[x]) {
      if (!(*p_.rowalive)[i]) continue;
      const auto &ind = (*p_.rind)[i];
      const auto &val = (*p_.rval)[i];
      double a = 0.0;
      activity act;
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t j = ind[k];
        if (j == x) {
          a = val[k];
          continue;
        }
        act.add(val[k], (*p_.lb)[j], (*p_.ub)[j]);
      }
      if (a == 0.0) continue;
      // The bound of x in direction dir that each finite side gives.
      const double up = (*p_.rup)[i], lo = (*p_.rlo)[i];
      double v = inf;
      if (dir > 0 && a > 0.0 && std::isfinite(up) && act.mninf == 0) v = (up - act.mn) / a;
      if (dir > 0 && a < 0.0 && std::isfinite(lo) && act.mxinf == 0) v = (lo - act.mx) / a;
      if (dir < 0 && a > 0.0 && std::isfinite(lo) && act.mxinf == 0) v = (lo - act.mx) / a;
      if (dir < 0 && a < 0.0 && std::isfinite(up) && act.mninf == 0) v = (up - act.mn) / a;
      if (std::isinf(v)) continue;
      if (integer(x)) v = dir > 0 ? std::floor(v + s_.zerotol) : std::ceil(v - s_.zerotol);
      if (dir > 0 ? v <= bx : v >= bx) return true;
    }
    return false;
  }

  // Whether x at the end of its move in sx (xend; else at its start) and y
  // at the start of its move in sy (xend; else at its end) share a clique.
  // Literal 0 of a binary is its value 1, literal 1 its value 0.
  bool cliquepair(int32_t x, double sx, bool xend, int32_t y, double sy) const
  {
    if (!p_.cliques) return false;
    const bool xone = (sx > 0) == xend, yone = (sy > 0) != xend;
    return ZLMI_var_shareclique(*p_.cliques, x, xone ? 0 : 1, y, yone ? 0 : 1);
  }

  void fix(int32_t j, double v)
  {
    (*p_.lb)[j] = (*p_.ub)[j] = v;
    fixed_->push_back(j);
    ++st_->fixed;
  }

  // Some optimum has variable j within distance d of its bound in direction
  // dir: the other bound moves there when that is tighter by more than the
  // zero tolerance; distance 0 fixes j.
  void narrow(int32_t j, double dir, double d)
  {
    const double b = bound(j, dir), t = b - dir * d;
    if (d == 0.0) {
      fix(j, b);
      return;
    }
    double &o = dir > 0 ? (*p_.lb)[j] : (*p_.ub)[j];
    if (dir > 0 ? !(t > o + s_.zerotol) : !(t < o - s_.zerotol)) return;
    o = t;
    ++st_->moved;
  }

  // The step of two integers moving together, p units of x and q of y
  // with q / p in the interval, the simplest such fraction, with p at most
  // maxp and q at most maxq; false when there is none. The fraction is
  // checked against the interval itself, as its ends are approximated.
  static bool ZLMI_presolve_dom_stepfraction(const interval &r, int64_t maxp, int64_t maxq,
                                             int64_t *p, int64_t *q)
  {
    constexpr double tol = 1e-9;
    constexpr int64_t searchlimit = 10000000;
    if (maxp <= 0 || maxq <= 0) return false;
    if (!ZLMI_simplestfraction(r.lo, r.hi, q, p, maxp, tol, searchlimit) || *p <= 0 || *q <= 0 ||
        *p > maxp || *q > maxq)
      return false;
    const auto pd = static_cast<double>(*p), qd = static_cast<double>(*q);
    return qd >= r.lo * pd * (1.0 - tol) && qd <= r.hi * pd * (1.0 + tol);
  }

  // The largest step limit of variable j: its range rounded, at most 10000.
  int64_t steplimit(int32_t j) const
  {
    constexpr double limit = 10000.0;
    const double range = std::fabs((*p_.ub)[j] - (*p_.lb)[j]);
    return static_cast<int64_t>(std::min(std::round(range), limit));
  }

  void ZLMI_presolve_domcol_row(int32_t x, double sx)
  {
    // x's blocking rows, the shortest of them, and x's coefficients.
    int32_t shortest = -1, nblock = 0;
    const auto &xrows = (*p_.colrows)[x];
    for (int32_t i : xrows) {
      if (!(*p_.rowalive)[i]) continue;
      const double a = coef(i, x);
      xrow_[i] = a;
      if (!blocks(i, a, sx)) continue;
      ++nblock;
      if (shortest < 0 || (*p_.rind)[i].size() < (*p_.rind)[shortest].size()) shortest = i;
    }
    if (shortest >= 0) {
      const auto partners = (*p_.rind)[shortest];  // a copy: fixings do not change rows
      for (int32_t y : partners) {
        if (y == x || !live(y) || fixedvar(y)) continue;
        for (const double sy : {-1.0, 1.0}) {
          if (fixedvar(y) || fixedvar(x)) break;
          pair(x, sx, nblock, y, sy);
        }
        if (fixedvar(x)) break;
        if (st_->work >= worklimit && st_->work > yieldwork * (st_->fixed + st_->moved)) {
          st_->enabled = false;
          break;
        }
      }
    }
    for (int32_t i : xrows) xrow_[i] = 0.0;
  }

  void pair(int32_t x, double sx, int32_t nblock, int32_t y, double sy)
  {
    interval r;
    ++st_->work;
    if (!r.restrict(sx * (*p_.c)[x], sy * (*p_.c)[y])) return;
    for (int32_t i : (*p_.colrows)[y]) {
      if (!(*p_.rowalive)[i]) continue;
      st_->work += static_cast<int64_t>((*p_.rind)[i].size());
      const double ax = xrow_[i], ay = coef(i, y);
      if (ax != 0.0 && blocks(i, ax, sx)) --nblock;
      if (std::isfinite((*p_.rup)[i]) && !r.restrict(sx * ax, sy * ay)) return;
      if (std::isfinite((*p_.rlo)[i]) && !r.restrict(-sx * ax, -sy * ay)) return;
    }
    if (nblock > 0) return;  // a row blocks x without holding y
    const double bx = bound(x, sx), by = bound(y, sy);
    const bool xint = integer(x), yint = integer(y), bothint = xint && yint;
    // y towards its bound, x following without reaching its own: y moves
    // while it is at least one step of its own away from its bound, so some
    // optimum has it less than a step away. A continuous x follows any
    // move of y; an integer x moves by whole units, y by lambda per unit
    // (continuous y) or by q units per p of x (both integer, q / p an
    // admissible ratio).
    // With lambda = 1 a clique of x at its bound (the end of its move) and
    // y at the start of its move does as well as an implied bound: both
    // are binaries, and an optimum with x at its bound has y at its own.
    const bool unit = bothint && r.holds(1.0);
    if (std::isfinite(by) &&
        (std::isinf(bx) || implied(x, sx) || (unit && cliquepair(x, sx, true, y, sy)))) {
      if ((!xint && r.hi > 0.0) || (bothint && r.holds(1.0))) {
        fix(y, by);
        return;
      }
      if (bothint) {
        int64_t p = 0, q = 0;
        if (ZLMI_presolve_dom_stepfraction(r, maxstep, steplimit(y), &p, &q))
          narrow(y, sy, static_cast<double>(q - 1));
      } else if (r.hi > 0.0) {
        // Steps of y between lo and hi per unit of x bring it within lo.
        narrow(y, sy, r.lo);
      }
      if (fixedvar(y)) return;
    }
    // x towards its bound, y following without reaching its own: per unit
    // of y, x moves 1 / lambda.
    if (std::isfinite(bx) &&
        (std::isinf(by) || implied(y, sy) || (unit && cliquepair(x, sx, false, y, sy)))) {
      if (!yint || (bothint && r.holds(1.0))) {
        fix(x, bx);
        return;
      }
      if (bothint) {
        int64_t p = 0, q = 0;
        if (ZLMI_presolve_dom_stepfraction(r, steplimit(x), maxstep, &p, &q))
          narrow(x, sx, static_cast<double>(p - 1));
      } else if (r.hi > 0.0) {
        // Steps of x between 1 / hi and 1 / lo per unit of y bring it
        // within 1 / hi (any distance closes when hi is infinite).
        narrow(x, sx, std::isinf(r.hi) ? 0.0 : 1.0 / r.hi);
      }
      if (fixedvar(x)) return;
    }
    // Both finite bounds: moving both until one of them stops leaves some
    // optimum with x within dx of bx or y within dy of by, dx and dy the
    // least distances a further move needs (0 for a continuous move or
    // integers at the ratio 1; an integer x moving one unit per lo units
    // of a continuous y, or the other way round, 1 / hi units of x per
    // unit of y; q - 1 and p - 1 for integers moving q units of y per p of
    // x). With y within dy of by the rows shared with x keep x within the
    // bound they imply, so x's other bound moves to that bound or to
    // bx - dx, whichever is further out, and likewise for y. One optimum
    // meets both, the one with x near bx or the one with y near by. Only
    // the integers of a pair are tightened: a continuous bound moved here
    // needs a margin for the rows' rounding, and such bounds made the
    // searches longer.
    if (!std::isfinite(bx) || !std::isfinite(by) || r.hi <= 0.0 || (!xint && !yint)) return;
    if ((xint && bx != std::round(bx)) || (yint && by != std::round(by))) return;
    double dx = 0.0, dy = 0.0;
    if (bothint && !r.holds(1.0)) {
      int64_t p = 0, q = 0;
      if (!ZLMI_presolve_dom_stepfraction(r, steplimit(x), steplimit(y), &p, &q)) return;
      dx = static_cast<double>(p - 1);
      dy = static_cast<double>(q - 1);
    } else if (xint && !yint) {
      dy = r.lo;
    } else if (!xint && yint) {
      dx = std::isinf(r.hi) ? 0.0 : 1.0 / r.hi;
    }
    if (xint) ZLMI_presolve_domtighten(x, sx, dx, y, by, by - sy * dy);
    if (yint && !fixedvar(x) && !fixedvar(y))
      ZLMI_presolve_domtighten(y, sy, dy, x, bx, bx - sx * dx);
  }

  // Moves the bound of u opposite to dir up to the bound that the rows
  // holding both u and w (x's rows, xrow_) imply with w between wa and wb,
  // every other variable within its bounds; never beyond du units short of
  // u's bound in dir. When moving u alone in dir does not worsen the
  // objective, u also goes as far in dir as no row of its column blocks
  // (every row that blocks it holds w, see pair), w again between wa and
  // wb: the bound moves to that point as well.
  void ZLMI_presolve_domtighten(int32_t u, double dir, double du, int32_t w, double wa, double wb)
  {
    const double wlo = std::max(std::min(wa, wb), (*p_.lb)[w]);
    const double wup = std::min(std::max(wa, wb), (*p_.ub)[w]);
    if (wlo > wup) return;
    const bool push = dir * (*p_.c)[u] <= 0.0;
    double t = dir > 0 ? -inf : inf, reach = -t;
    for (int32_t i : (*p_.colrows)[u]) {
      if (!(*p_.rowalive)[i] || (xrow_[i] == 0.0 && !push)) continue;
      const auto &ind = (*p_.rind)[i];
      const auto &val = (*p_.rval)[i];
      st_->work += static_cast<int64_t>(ind.size());
      double cu = 0.0;
      activity act;
      bool shared = false;
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t j = ind[k];
        const double v = val[k];
        if (j == u) {
          cu = v;
          continue;
        }
        if (j == w) shared = true;
        act.add(v, j == w ? wlo : (*p_.lb)[j], j == w ? wup : (*p_.ub)[j]);
      }
      const double up = (*p_.rup)[i], lo = (*p_.rlo)[i];
      if (push && blocks(i, cu, dir)) {
        // The farthest point in dir that keeps the row's blocking side
        // whatever the others take.
        double v = dir > 0 ? -inf : inf;
        if ((cu > 0.0) == (dir > 0)) {
          if (act.mxinf == 0) v = (up - act.mx) / cu;
        } else if (act.mninf == 0) {
          v = (lo - act.mn) / cu;
        }
        reach = dir > 0 ? std::min(reach, v) : std::max(reach, v);
      }
      if (!shared || xrow_[i] == 0.0 || std::fabs(cu) <= s_.zerotol) continue;
      // The lower bound of u (dir > 0) or its upper bound (dir < 0) that a
      // finite side gives.
      const bool fromup = (dir > 0) == (cu < 0);
      double v = dir > 0 ? -inf : inf;
      if (fromup && std::isfinite(up) && act.mninf == 0) v = (up - act.mn) / cu;
      if (!fromup && std::isfinite(lo) && act.mxinf == 0) v = (lo - act.mx) / cu;
      t = dir > 0 ? std::max(t, v) : std::min(t, v);
    }
    const double b = bound(u, dir);
    double &o = dir > 0 ? (*p_.lb)[u] : (*p_.ub)[u];
    if (push && std::isfinite(reach)) {
      if (integer(u))
        reach = dir > 0 ? std::floor(reach + s_.zerotol) : std::ceil(reach - s_.zerotol);
      t = dir > 0 ? std::max(t, std::min(reach, b)) : std::min(t, std::max(reach, b));
    } else if (push && reach == dir * inf) {
      t = b;
    }
    if (std::isinf(t)) return;
    // Integers round inwards; a continuous bound keeps a margin for the
    // sum's rounding.
    if (integer(u))
      t = dir > 0 ? std::ceil(t - s_.zerotol) : std::floor(t + s_.zerotol);
    else
      t -= dir * 1e-9 * std::max(1.0, std::fabs(t));
    t = dir > 0 ? std::min(t, b - du) : std::max(t, b + du);
    if (dir > 0 ? !(t > o + s_.zerotol) : !(t < o - s_.zerotol)) return;
    if (t == b) {
      fix(u, b);
      return;
    }
    o = t;
    ++st_->moved;
  }
};

}  // namespace

bool ZLMI_var_shareclique(const ZLMI_relations &rels, int32_t x, int32_t litx, int32_t y,
                          int32_t lity)
{
  const int32_t nx = ZLMI_var_getnumcliques(rels, x, litx != 0);
  const int32_t ny = ZLMI_var_getnumcliques(rels, y, lity != 0);
  for (int32_t i = 0, k = 0; i < nx && k < ny;) {
    const int32_t a = ZLMI_var_getclique(rels, x, i, litx != 0);
    const int32_t b = ZLMI_var_getclique(rels, y, k, lity != 0);
    if (a == b) return true;
    if (a < b)
      ++i;
    else
      ++k;
  }
  return false;
}

void ZLMI_presolve_domcols(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                           ZLMI_domcols_state *state, std::vector<int32_t> *fixed)
{
  if (!state->enabled) return;
  domcols(p, s, state, fixed).run();
}
