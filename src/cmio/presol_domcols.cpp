// Dominated columns: for each variable x and direction s_x in which some
// row blocks it, the partners are the other entries of the shortest such
// row (every blocking row must hold the partner). For each partner y the
// admissible ratios lambda >= 0 of two relations, y moving the other way
// (D1) and the same way (D2), form intervals cut by the objective and by
// each row of y's column; rows of x's column without y must not block x.
// Two 32-bit masks of each variable's blocking rows and its lock counts
// reject most pairs before a coefficient is read. A surviving pair fixes y
// or x at its bound, or moves the other bound of one of them towards it,
// or tightens both from the rows they share (see the header).
#include "cmio/include/presol_domcols.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "cmio/include/mioprob.h"
#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The pass stops paying off after this much work with fewer than one bound
// change per yieldwork units.
constexpr int64_t worklimit = 20000000;
constexpr int64_t yieldwork = 5000;
// The search limit of the fractions, and the range that stands for an
// infinite one in the integer steps.
constexpr int64_t searchlimit = 10000000;
// The most units a partner's bound moves by one step of a fixing.
constexpr double maxfixstep = 10000.0;
constexpr double fractol = 1e-9;

// Bit h(r) of a row's position in the 32-bit lock masks.
uint32_t ZLMI_hashint(uint32_t v)
{
  v ^= v >> 16;
  v *= 1431655765u;
  return (v ^ (v >> 16)) * 0xCC0F8E27u;
}

bool subset(uint32_t a, uint32_t b) { return (a & ~b) == 0; }

// 1 / v with 1 / 0 read as +inf.
double inverse(double v) { return v == 0.0 ? inf : 1.0 / v; }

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
    if (std::isnan(lo) || std::isnan(hi)) hi = -1.0;
    return lo <= hi;
  }
  bool holds(double v) const { return lo <= v && v <= hi; }
};

// The simplest fraction num / den in [lo, hi] with den <= maxden and
// num <= maxnum; false when there is none. It is checked against the
// interval itself, as the search approximates the ends.
bool fraction(double lo, double hi, int64_t maxden, int64_t maxnum, int64_t *num, int64_t *den)
{
  if (maxden <= 0 || maxnum <= 0 || !(lo <= hi) || lo < 0.0) return false;
  if (!ZLMI_simplestfraction(lo, hi, num, den, maxden, fractol, searchlimit) || *num <= 0 ||
      *den <= 0 || *den > maxden || *num > maxnum)
    return false;
  const auto n = static_cast<double>(*num), d = static_cast<double>(*den);
  return n >= lo * d * (1.0 - fractol) && n <= hi * d * (1.0 + fractol);
}

class domcols {
public:
  domcols(const ZLMI_domcols_problem &p, const ZLMI_settings &s, ZLMI_domcols_state *st,
          std::vector<int32_t> *fixed)
      : p_(p), s_(s), st_(st), fixed_(fixed), rowmap_(p.rind->size(), 0.0)
  {}

  void run()
  {
    build();
    // The rows by ascending length: each variable is examined at the
    // shortest row that blocks it in a direction.
    std::vector<int32_t> order(p_.rind->size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
      return (*p_.rind)[a].size() < (*p_.rind)[b].size();
    });
    for (int32_t i : order) {
      if (!(*p_.rowalive)[i] || (*p_.rind)[i].size() < 2) continue;
      const auto &ind = (*p_.rind)[i];
      const auto &val = (*p_.rval)[i];
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t x = ind[k];
        if (!live(x) || fixedvar(x)) continue;
        const bool down = locks(i, val[k], -1.0, 0.0) && !(visited_[x] & 2);
        const bool up = locks(i, val[k], 1.0, 0.0) && !(visited_[x] & 1);
        if (!down && !up) continue;
        for (const entry &e : column(x)) rowmap_[e.row] = e.val;
        if (down) ZLMI_presolve_domcol_row(x, i, downlocks_[x], 1);
        if (up && !fixedvar(x)) ZLMI_presolve_domcol_row(x, i, uplocks_[x], 0);
        for (const entry &e : column(x)) rowmap_[e.row] = 0.0;
        if (st_->work >= worklimit && st_->work > yieldwork * (st_->fixed + st_->moved)) {
          st_->enabled = false;
          return;
        }
      }
    }
  }

private:
  const ZLMI_domcols_problem &p_;
  const ZLMI_settings &s_;
  ZLMI_domcols_state *st_;
  std::vector<int32_t> *fixed_;
  // x's coefficient per row while x is examined, else 0.
  std::vector<double> rowmap_;
  // The columns of the live rows, as row and coefficient.
  struct entry {
    int32_t row;
    double val;
  };
  std::vector<int64_t> colbeg_;
  std::vector<entry> colent_;
  struct span {
    const entry *b, *e;
    const entry *begin() const { return b; }
    const entry *end() const { return e; }
  };
  span column(int32_t j) const
  {
    return {colent_.data() + colbeg_[j], colent_.data() + colbeg_[j + 1]};
  }
  // Per variable: the masks of the rows that block decreasing and
  // increasing it, the numbers of such rows, the implied flags (bit 1: the
  // lower bound is absent or implied by the rows, bit 2 the upper one) and
  // the visited flags (bit 1: examined moving up, bit 2 moving down).
  std::vector<uint32_t> downmask_, upmask_;
  std::vector<int32_t> downlocks_, uplocks_;
  std::vector<uint8_t> implied_, visited_;

  bool live(int32_t j) const { return (*p_.colalive)[j] != 0; }
  bool fixedvar(int32_t j) const { return (*p_.lb)[j] == (*p_.ub)[j]; }
  bool integer(int32_t j) const { return (*p_.isint)[j] != 0; }
  double bound(int32_t j, double dir) const { return dir > 0 ? (*p_.ub)[j] : (*p_.lb)[j]; }
  double range(int32_t j) const { return (*p_.ub)[j] - (*p_.lb)[j]; }

  // Whether row i, where the variable has coefficient a, blocks moving it
  // in direction dir, the coefficient beyond tol.
  bool locks(int32_t i, double a, double dir, double tol) const
  {
    const double t = dir * a;
    return (t > tol && std::isfinite((*p_.rup)[i])) || (t < -tol && std::isfinite((*p_.rlo)[i]));
  }

  // The least and largest activity of row i over the current bounds.
  void activities(int32_t i, ZLMI_conact *mn, ZLMI_conact *mx) const
  {
    *mn = ZLMI_conact();
    *mx = ZLMI_conact();
    const auto &ind = (*p_.rind)[i];
    const auto &val = (*p_.rval)[i];
    for (size_t k = 0; k < ind.size(); ++k) {
      const double v = val[k], l = (*p_.lb)[ind[k]], u = (*p_.ub)[ind[k]];
      const double lo = v > 0 ? l : u, hi = v > 0 ? u : l;
      if (std::isinf(lo)) {
        ++mn->ninf;
      } else {
        mn->finite += v * lo;
        mn->magnitude += std::fabs(v * lo);
      }
      if (std::isinf(hi)) {
        ++mx->ninf;
      } else {
        mx->finite += v * hi;
        mx->magnitude += std::fabs(v * hi);
      }
    }
  }

  // Signatures, lock counts and implied flags of every variable.
  void build()
  {
    const auto n = static_cast<size_t>(p_.n);
    downmask_.assign(n, 0);
    upmask_.assign(n, 0);
    downlocks_.assign(n, 0);
    uplocks_.assign(n, 0);
    visited_.assign(n, 0);
    implied_.assign(n, 0);
    colbeg_.assign(n + 1, 0);
    for (size_t i = 0; i < p_.rind->size(); ++i)
      if ((*p_.rowalive)[i])
        for (int32_t j : (*p_.rind)[i]) ++colbeg_[static_cast<size_t>(j) + 1];
    for (size_t j = 0; j < n; ++j) colbeg_[j + 1] += colbeg_[j];
    colent_.resize(static_cast<size_t>(colbeg_[n]));
    std::vector<int64_t> next(colbeg_.begin(), colbeg_.end() - 1);
    std::vector<double> impl(n, -inf), impu(n, inf), amax(n, 0.0);
    const double eps = s_.zerotol;
    ZLMI_conact mn, mx;
    for (size_t i = 0; i < p_.rind->size(); ++i) {
      if (!(*p_.rowalive)[i]) continue;
      const auto ii = static_cast<int32_t>(i);
      const uint32_t bit = 1u << (ZLMI_hashint(static_cast<uint32_t>(i)) & 31u);
      const auto &ind = (*p_.rind)[i];
      const auto &val = (*p_.rval)[i];
      activities(ii, &mn, &mx);
      const double up = (*p_.rup)[i], lo = (*p_.rlo)[i];
      for (size_t k = 0; k < ind.size(); ++k) {
        const int32_t j = ind[k];
        const double a = val[k];
        colent_[static_cast<size_t>(next[j]++)] = {ii, a};
        amax[j] = std::max(amax[j], std::fabs(a));
        if (locks(ii, a, -1.0, 0.0)) downmask_[j] |= bit;
        if (locks(ii, a, 1.0, 0.0)) upmask_[j] |= bit;
        if (locks(ii, a, -1.0, eps)) ++downlocks_[j];
        if (locks(ii, a, 1.0, eps)) ++uplocks_[j];
        const double l = (*p_.lb)[j], u = (*p_.ub)[j];
        if (std::isinf(l) && std::isinf(u)) continue;
        const double rmin = ZLMI_con_residualminact(mn, s_, a, l, u);
        const double rmax = ZLMI_con_residualmaxact(mx, s_, a, l, u);
        const double supper = std::isinf(up) ? inf : up - rmin;
        const double slower = std::isinf(lo) ? -inf : lo - rmax;
        // The rounding to five digits that a row of several entries takes
        // may pass the unrounded bound by up to 1e-10: the looser of the
        // two counts.
        double ol = -inf, ou = inf, el = -inf, eu = inf;
        ZLMI_var_impliedbounds(s_, integer(j), -inf, inf, a, slower, supper, ind.size() > 1,
                               nullptr, &ol, &ou);
        ZLMI_var_impliedbounds(s_, integer(j), -inf, inf, a, slower, supper, false, nullptr, &el,
                               &eu);
        impl[j] = std::max(impl[j], std::min(ol, el));
        impu[j] = std::min(impu[j], std::max(ou, eu));
      }
    }
    // An implied bound that falls short of the bound by d leaves points
    // that need the variable d beyond it, which its largest coefficient
    // turns into a miss of |a| d in that row: the bound counts as implied
    // when that miss stays within the zero tolerance. -3e6 x6 + 1e6 x7 +
    // ... = 4750000.000009 implies x6 >= -1.5 - 3.7e-12 from x7 >= 0.25;
    // taken as implied, x7 was fixed at 0.25 and the row missed by 1.1e-5.
    for (size_t j = 0; j < n; ++j) {
      const double l = (*p_.lb)[j], u = (*p_.ub)[j];
      const double give = eps / std::max(1.0, amax[j]);
      if (std::isinf(l) || impl[j] >= l - give) implied_[j] |= 1;
      if (std::isinf(u) || impu[j] <= u + give) implied_[j] |= 2;
    }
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

  // Moves the lower (upper) bound of j to t when that is tighter by more
  // than the zero tolerance and does not pass the other bound; a variable
  // whose bounds meet is fixed. The moved bound is no longer known to be
  // implied.
  void setbound(int32_t j, bool upper, double t)
  {
    double &b = upper ? (*p_.ub)[j] : (*p_.lb)[j];
    const double other = upper ? (*p_.lb)[j] : (*p_.ub)[j];
    if (std::isnan(t) || (upper ? !ZLMI_tol_lt(s_, t, b) : !ZLMI_tol_gt(s_, t, b))) return;
    if (upper ? t < other : t > other) {
      if (std::fabs(t - other) > s_.zerotol) return;  // conflicting bounds: left to propagation
      t = other;
    }
    b = t;
    implied_[j] &= static_cast<uint8_t>(upper ? ~2u : ~1u);
    if (fixedvar(j)) {
      fixed_->push_back(j);
      ++st_->fixed;
    } else {
      ++st_->moved;
    }
  }
  // The bound of j opposite to dir moves to t.
  void moveopposite(int32_t j, double dir, double t) { setbound(j, dir < 0, t); }

  bool impliedflag(int32_t j, double dir) const { return (implied_[j] & (dir > 0 ? 2 : 1)) != 0; }

  void ZLMI_presolve_domcol_row(int32_t x, int32_t row, int32_t k, int32_t delta)
  {
    visited_[x] |= delta == 0 ? 1 : 2;
    const double sx = delta == 0 ? 1.0 : -1.0;
    const std::vector<uint32_t> &P = delta == 1 ? upmask_ : downmask_;
    const std::vector<uint32_t> &Q = delta == 1 ? downmask_ : upmask_;
    const std::vector<int32_t> &U = uplocks_, &N = downlocks_;
    const uint8_t same = delta == 0 ? 1 : 2, other = delta == 0 ? 2 : 1;
    const auto partners = (*p_.rind)[row];  // a copy: the pass keeps the rows
    for (int32_t y : partners) {
      if (y == x) continue;
      ++st_->work;
      bool d1 = subset(P[y], P[x]) && subset(Q[x], Q[y]) && !(visited_[y] & other);
      bool d2 = subset(Q[y], P[x]) && subset(Q[x], P[y]) && !(visited_[y] & same);
      if (!d1 && !d2) continue;
      if (!live(y) || fixedvar(y)) continue;
      if (delta == 1) {
        d1 = d1 && U[y] <= U[x] && N[x] <= N[y];
        d2 = d2 && N[y] <= U[x] && N[x] <= U[y];
      } else {
        d1 = d1 && N[y] <= N[x] && U[x] <= U[y];
        d2 = d2 && U[y] <= N[x] && U[x] <= N[y];
      }
      if (d1 || d2) pair(x, sx, delta, k, y, d1, d2);
      if (fixedvar(x)) break;
    }
  }

  // x moving in sx against partner y: the relations D1 (y the other way)
  // and D2 (y the same way) that pass the filters.
  void pair(int32_t x, double sx, int32_t delta, int32_t k, int32_t y, bool d1, bool d2)
  {
    interval r1, r2;
    const double cx = sx * (*p_.c)[x], cy = sx * (*p_.c)[y];
    d1 = d1 && r1.restrict(cx, -cy);
    d2 = d2 && r2.restrict(cx, cy);
    // An integer partner moves at least one unit, so x at most its range
    // per move; an integer x moves one unit, so y at most its range.
    const double rx = range(x), ry = range(y);
    if (integer(y) && std::isfinite(rx) && rx > 0.0) {
      r1.lo = std::max(r1.lo, 1.0 / rx);
      r2.lo = std::max(r2.lo, 1.0 / rx);
    }
    if (integer(x) && std::isfinite(ry)) {
      r1.hi = std::min(r1.hi, ry);
      r2.hi = std::min(r2.hi, ry);
    }
    d1 = d1 && r1.lo <= r1.hi;
    d2 = d2 && r2.lo <= r2.hi;
    for (const entry &e : column(y)) {
      if (!d1 && !d2) return;
      const int32_t i = e.row;
      const double ax = rowmap_[i], ay = e.val;
      if (ax != 0.0 && locks(i, ax, sx, s_.zerotol)) --k;
      if (std::isfinite((*p_.rup)[i])) {
        d1 = d1 && r1.restrict(sx * ax, -sx * ay);
        d2 = d2 && r2.restrict(sx * ax, sx * ay);
      }
      if (std::isfinite((*p_.rlo)[i])) {
        d1 = d1 && r1.restrict(-sx * ax, sx * ay);
        d2 = d2 && r2.restrict(-sx * ax, -sx * ay);
      }
    }
    if (k >= 1 || (!d1 && !d2)) return;  // a row blocks x without holding y
    if (d1) relation(x, sx, delta, y, -sx, r1, false);
    if (d2 && !fixedvar(x) && !fixedvar(y)) relation(x, sx, delta, y, sx, r2, true);
  }

  // The three actions of one relation, y moving in sy, lambda in r.
  void relation(int32_t x, double sx, int32_t delta, int32_t y, double sy, const interval &r,
                bool d2)
  {
    const double bx = bound(x, sx), by = bound(y, sy);
    const double ox = bound(x, -sx), oy = bound(y, -sy);
    const bool xint = integer(x), yint = integer(y), bothint = xint && yint;
    const bool unit = r.holds(1.0);
    // y towards its bound, x following without reaching its own: a
    // continuous x follows any move of y; an integer x moves by whole
    // units, y by lambda per unit (continuous y) or by q units per p of x
    // (both integer, q / p an admissible ratio), so y ends within a step.
    // With lambda = 1 a clique of x at the end of its move and y at the
    // start of its own does as well as an implied bound.
    if (std::isfinite(by) && r.hi > 0.0 &&
        (impliedflag(x, sx) || (unit && cliquepair(x, sx, true, y, sy)))) {
      if (!xint || (bothint && unit)) {
        moveopposite(y, sy, by);
      } else if (bothint) {
        const double cap = std::min(std::round(std::fabs(by - oy)), maxfixstep);
        int64_t num = 0, den = 0;
        if (fraction(1.0 / r.hi, inverse(r.lo), static_cast<int64_t>(cap), searchlimit, &num, &den))
          moveopposite(y, sy, by - sy * static_cast<double>(den - 1));
      } else {
        moveopposite(y, sy, by - sy * r.lo);
      }
      if (fixedvar(y)) return;
    }
    // x towards its bound, y following: per unit of y, x moves 1 / lambda.
    if (std::isfinite(bx) && std::isfinite(r.lo) &&
        (impliedflag(y, sy) || (unit && cliquepair(x, sx, false, y, sy)))) {
      if (!yint || (bothint && unit)) {
        moveopposite(x, sx, bx);
      } else if (bothint) {
        const double cap = std::min(std::round(std::fabs(bx - ox)), maxfixstep);
        int64_t num = 0, den = 0;
        if (fraction(r.lo, r.hi, static_cast<int64_t>(cap), searchlimit, &num, &den))
          moveopposite(x, sx, bx - sx * static_cast<double>(den - 1));
      } else {
        moveopposite(x, sx, bx - sx * inverse(r.hi));
      }
      if (fixedvar(x)) return;
    }
    // Both bounds finite: moving both until one of them stops leaves some
    // optimum with x near bx or y near by; each is tightened from the rows
    // they share with the partner held near its bound.
    if (!std::isfinite(bx) || !std::isfinite(by) || !(r.hi > 0.0) || fixedvar(x) || fixedvar(y))
      return;
    const double hi = delta == 0 ? r.hi : inverse(r.lo), lo = delta == 0 ? r.lo : 1.0 / r.hi;
    const int32_t opposite = d2 ? 1 : 0;
    ZLMI_presolve_domtighten(x, y, by, 1, opposite, 1 - delta, hi, lo);
    if (fixedvar(x) || fixedvar(y)) return;
    if (!d2)
      ZLMI_presolve_domtighten(y, x, bx, 0, 0, delta, hi, lo);
    else
      ZLMI_presolve_domtighten(y, x, bx, 0, 1, 1 - delta, inverse(lo), inverse(hi));
  }

  // The bound of u that the rows shared by x and y imply with w at a (the
  // upper one when upper, else the lower one): the rows of y's column (w's
  // when walk, else u's) that hold x, where w's coefficient has u's sign
  // (opposite 0) or the other sign (opposite 1). With worst, each row gives
  // the point that u reaches moving alone whatever the others take, and a
  // row without one ends the search (the least bound, -inf or +inf).
  double sharedbound(int32_t u, int32_t w, double a, int32_t walk, int32_t opposite, bool upper,
                     bool worst) const
  {
    const double eps = s_.zerotol;
    double best = upper ? inf : -inf;
    ZLMI_conact mn, mx;
    for (const entry &e : column(walk ? w : u)) {
      const int32_t i = e.row;
      const double L = walk ? rowmap_[i] : e.val, M = walk ? e.val : rowmap_[i];
      const double up = (*p_.rup)[i], lo = (*p_.rlo)[i];
      // The side that bounds u in the direction asked.
      const bool fromup = upper == (L > 0);
      if (L == 0.0 || (fromup ? std::isinf(up) : std::isinf(lo))) continue;
      if (!(std::fabs(L) > eps) || !(std::fabs(M) > eps) ||
          ((L > 0) == (M > 0)) != (opposite == 0)) {
        // A row that stops u without being one of those: u cannot be
        // shown to move alone.
        if (worst) return upper ? -inf : inf;
        continue;
      }
      activities(i, &mn, &mx);
      const double lu = (*p_.lb)[u], uu = (*p_.ub)[u], lw = (*p_.lb)[w], uw = (*p_.ub)[w];
      const bool usemin = fromup != worst;
      const double res = usemin ? ZLMI_con_residualminact2(mn, s_, L, lu, uu, M, lw, uw, a)
                                : ZLMI_con_residualmaxact2(mx, s_, L, lu, uu, M, lw, uw, a);
      if (std::isinf(res)) {
        if (worst) return upper ? -inf : inf;
        continue;
      }
      // The residual of a row of huge entries carries rounding noise that a
      // tiny L magnifies; a point that misses the side by the feasibility
      // tolerance still counts, so the bound gives way by that much, against
      // the direction in which it tightens.
      const double side = fromup ? up : lo;
      const double slack =
          s_.feastol * std::max({1.0, std::fabs(side), std::fabs(res)}) / std::fabs(L);
      const double give = (upper != worst) ? slack : -slack;
      const double v = (side - res) / L + give;
      best = upper ? std::min(best, v) : std::max(best, v);
    }
    return best;
  }
  double ZLMI_presolve_dom_impliedub(int32_t u, int32_t w, double a, int32_t walk,
                                     int32_t opposite) const
  {
    return sharedbound(u, w, a, walk, opposite, true, false);
  }
  double ZLMI_presolve_dom_impliedlb(int32_t u, int32_t w, double a, int32_t walk,
                                     int32_t opposite) const
  {
    return sharedbound(u, w, a, walk, opposite, false, false);
  }

  // The rounded ranges of u and w for the integer steps, defaults for an
  // infinite one.
  static int64_t steprange(double r, int64_t dflt)
  {
    return std::isfinite(r) ? static_cast<int64_t>(std::round(r)) : dflt;
  }

  // Some optimum has u within den - 1 units of ub or w within num - 1 of
  // its bound, num / den in [lo, hi] the units of w per unit of u (den at
  // most ru, num at most rw): the lower bound value of u found with w at
  // its bound loses the part of w's last step.
  double ZLMI_presolve_dom_steplower(double ub, double value, double lo, double hi, int64_t rw,
                                     int64_t ru) const
  {
    const double eps = s_.zerotol;
    if (ZLMI_tol_le(s_, lo, 1.0) && ZLMI_tol_le(s_, 1.0, hi))
      return std::min(std::ceil(value - eps), ub);
    int64_t num = 0, den = 0;
    if (!fraction(lo, hi, ru, rw, &num, &den)) return -inf;
    const auto n = static_cast<double>(num), d = static_cast<double>(den);
    return std::min(std::ceil(value - d * (1.0 - 1.0 / n) - eps), ub - (d - 1.0));
  }
  // The mirror image, num / den in [1 / hi, 1 / lo] the units of w per
  // unit of u.
  double ZLMI_presolve_dom_stepupper(double lb, double value, double lo, double hi, int64_t rw,
                                     int64_t ru) const
  {
    const double eps = s_.zerotol;
    if (ZLMI_tol_le(s_, lo, 1.0) && ZLMI_tol_le(s_, 1.0, hi))
      return std::max(std::floor(value + eps), lb);
    int64_t num = 0, den = 0;
    if (!fraction(inverse(hi), inverse(lo), ru, rw, &num, &den)) return inf;
    const auto n = static_cast<double>(num), d = static_cast<double>(den);
    return std::max(std::floor(value + d * (1.0 - 1.0 / n) + eps), lb + (d - 1.0));
  }
  // The step num / den in [lo, hi] with den within p's range and num
  // within q's.
  bool ZLMI_presolve_dom_stepfraction(double lo, double hi, int32_t p, int32_t q, int64_t *num,
                                      int64_t *den) const
  {
    if (ZLMI_tol_le(s_, lo, 1.0) && ZLMI_tol_le(s_, 1.0, hi)) {
      *num = *den = 1;
      return true;
    }
    const int64_t rp = std::min(steprange(range(p), searchlimit), searchlimit);
    const int64_t rq = std::min(steprange(range(q), searchlimit), searchlimit);
    return fraction(lo, hi, rp, rq, num, den);
  }

  // Tightens u with its partner w held at a (its bound in its move): side
  // 1 when u moves up in the relation, 0 when it moves down. The bound
  // opposite to u's move goes to the bound the shared rows imply with w
  // near a, or to the edge of u's last step, whichever is further out;
  // when u's cost lets it move alone, further to where the shared rows
  // stop it (every row that blocks it holds w). The rows' true implied
  // bounds of u, with w at a, tighten its other bound.
  void ZLMI_presolve_domtighten(int32_t u, int32_t w, double a, int32_t walk, int32_t opposite,
                                int32_t side, double hi, double lo)
  {
    const double eps = s_.zerotol;
    const bool uint = integer(u), wint = integer(w);
    const double lbu = (*p_.lb)[u], ubu = (*p_.ub)[u];
    const double F = inverse(hi), opp = opposite == 0 ? 1.0 : -1.0, cu = (*p_.c)[u];
    // The step ranges: u moves den units per step, w num.
    const int64_t ru = steprange(range(u), 1000), rw = steprange(range(w), searchlimit);
    double lower = -inf, upper = inf;
    if (side == 1) {
      upper = ZLMI_presolve_dom_impliedub(u, w, a, walk, opposite);
      if (uint) upper = std::floor(upper + eps);
      double L = ZLMI_presolve_dom_impliedlb(u, w, a, walk, opposite);
      if (uint && wint)
        L = ZLMI_presolve_dom_steplower(ubu, L, lo, hi, rw, ru);
      else if (uint)
        L = std::floor(L + eps);
      else if (wint)
        L -= std::max(F - (ubu - L), 0.0);
      lower = std::min(ubu, L);
      if (cu <= 0.0) {
        double top = ubu, ap = a;
        bool ok = true;
        if (uint && wint) {
          int64_t num = 0, den = 0;
          ok = ZLMI_presolve_dom_stepfraction(lo, hi, u, w, &num, &den);
          top = ubu - static_cast<double>(den - 1);
          ap = a + opp * static_cast<double>(num - 1);
        } else if (uint) {
          ap = a + opp * lo;
        } else if (wint) {
          top = ubu - F;
        }
        if (ok) {
          double v = sharedbound(u, w, ap, walk, opposite, true, true);
          if (uint) v = std::floor(v + eps);
          lower = std::max(lower, std::min(v, top));
        }
      }
    } else {
      lower = ZLMI_presolve_dom_impliedlb(u, w, a, walk, opposite);
      if (uint) lower = std::ceil(lower - eps);
      double H = ZLMI_presolve_dom_impliedub(u, w, a, walk, opposite);
      if (uint && wint)
        H = ZLMI_presolve_dom_stepupper(lbu, H, lo, hi, rw, ru);
      else if (uint)
        H = std::ceil(H - eps);
      else if (wint)
        H += std::max(lo - (H - lbu), 0.0);
      upper = std::max(lbu, H);
      if (cu >= 0.0) {
        double bot = lbu, ap = a;
        bool ok = true;
        if (uint && wint) {
          int64_t num = 0, den = 0;
          ok = ZLMI_presolve_dom_stepfraction(lo, hi, w, u, &num, &den);
          bot = lbu + static_cast<double>(num - 1);
          ap = a - opp * static_cast<double>(den - 1);
        } else if (uint) {
          ap = a - opp * F;
        } else if (wint) {
          bot = lbu + lo;
        }
        if (ok) {
          double t = sharedbound(u, w, ap, walk, opposite, false, true);
          if (uint) t = std::ceil(t - eps);
          upper = std::min(upper, std::max(t, bot));
        }
      }
    }
    if (lower > lbu + eps) setbound(u, false, lower);
    if (upper < (*p_.ub)[u] - eps) setbound(u, true, upper);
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
