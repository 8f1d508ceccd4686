// Implied-bound cuts and the implication table they read.
//
// Probing a binary x at 0 and at 1 and propagating the rows gives bounds
// that y must satisfy on each side. With u the global upper bound of y and
// x = 1 implying y <= v < u, the inequality y + (u - v) x <= u holds on both
// sides; the other three cases are alike (see the table in execute). A cut
// is handed over when it is violated at the relaxation point. The table's
// bounds are already moved out by the rounding of the propagation that
// found them (ZLMI_relations_roundout), so the cuts read them as they are.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cmio/include/presol_impl.h"
#include "cmio/include/separator.h"

void ZLMI_impltable_build(const ZLMI_prob &p, const ZLMI_settings &s, const double *lb,
                          const double *ub, int64_t budget, ZLMI_relations *rels,
                          std::vector<ZLMI_boundchange> *fixings, bool *infeasible,
                          int32_t *reached)
{
  const int32_t n = p.numvar;
  ZLMI_relations_reset(rels, n);
  fixings->clear();
  *infeasible = false;
  const int64_t probecost = static_cast<int64_t>(p.rowind.size()) + n + p.numcon;
  int64_t work = 0;
  std::vector<double> l(n), u(n);
  int32_t j = 0;
  for (; j < n && work + 2 * probecost <= budget; ++j) {
    if (!p.isint[j] || lb[j] != 0.0 || ub[j] != 1.0) continue;
    bool feasible[2];
    for (int v = 0; v < 2; ++v) {
      l.assign(lb, lb + n);
      u.assign(ub, ub + n);
      l[j] = u[j] = v;
      work += probecost;
      feasible[v] = ZLMI_prob_propagate(p, s, l.data(), u.data(), nullptr);
      if (!feasible[v]) continue;
      // x_j = 1 is the literal flag 0, x_j = 0 the flag 1.
      const int32_t flag = 1 - v;
      for (int32_t y = 0; y < n; ++y) {
        if (y == j) continue;
        if (u[y] < ub[y] - s.smalltol)
          if (ZLMI_var_addimpl(rels, j, y, flag, u[y], 0, 0)) throw std::bad_alloc();
        if (l[y] > lb[y] + s.smalltol)
          if (ZLMI_var_addimpl(rels, j, y, flag, l[y], 1, 0)) throw std::bad_alloc();
      }
    }
    if (!feasible[0] && !feasible[1]) {
      *infeasible = true;
      return;
    }
    if (!feasible[0]) fixings->push_back({1.0, 1, j});
    if (!feasible[1]) fixings->push_back({0.0, 0, j});
  }
  if (reached) *reached = j;
}

namespace {

// The derived implications made sound (ZLMI_relations_roundout); a literal
// they prove impossible fixes its binary at the other value. False when
// both values of a binary are impossible.
bool roundout(ZLMI_relations *rels, const ZLMI_prob &p, const ZLMI_settings &s, double *lb,
              double *ub, std::vector<ZLMI_boundchange> *fixings)
{
  std::vector<std::pair<int32_t, int32_t>> impossible;
  if (ZLMI_relations_roundout(rels, p, s, lb, ub, &impossible)) throw std::bad_alloc();
  for (const auto &[x, value] : impossible) {
    if (value == 1 ? lb[x] > 0.0 : ub[x] < 1.0) return false;
    if (value == 1) {
      ub[x] = 0.0;
      fixings->push_back({0.0, 0, x});
    } else {
      lb[x] = 1.0;
      fixings->push_back({1.0, 1, x});
    }
  }
  return true;
}

}  // namespace

bool ZLMI_relations_build(const ZLMI_prob &p, const ZLMI_settings &s, double *lb, double *ub,
                          int64_t budget, ZLMI_relations *rels, ZLMI_cliquetable *cliques,
                          std::vector<ZLMI_boundchange> *fixings,
                          const ZLMI_probedrelations *probed)
{
  bool infeasible = false;
  int32_t reached = 0;
  ZLMI_impltable_build(p, s, lb, ub, budget, rels, fixings, &infeasible, &reached);
  ZLMI_cliquetable_clear(cliques);
  // The table's size stays in proportion to the problem's.
  cliques->memberlimit = std::min<int64_t>(
      2147483647, std::max<int64_t>(2000000, 10 * static_cast<int64_t>(p.rowind.size())));
  if (s.vbdetectionlevel != 0 && ZLMI_relations_derivevbs(rels, p)) throw std::bad_alloc();
  if (ZLMI_presolve_detectvbs(rels, p, s, lb, ub)) throw std::bad_alloc();
  if (infeasible) return false;
  for (const ZLMI_boundchange &c : *fixings) {
    if (c.kind == 0) ub[c.var] = std::min(ub[c.var], c.value);
    if (c.kind == 1) lb[c.var] = std::max(lb[c.var], c.value);
  }
  if (probed && ZLMI_relations_loadprobed(rels, p, lb, ub, *probed, reached))
    throw std::bad_alloc();
  if (!roundout(rels, p, s, lb, ub, fixings)) return false;
  ZLMI_cliquetable_build(cliques, p, lb, ub, rels);
  ZLMI_cliquetable_addimplpairs(cliques, p, lb, ub, rels);
  if (probed) ZLMI_cliquetable_addprobedpairs(cliques, p, lb, ub, rels, *probed, reached);
  return !ZLMI_cliquetable_cleanup(cliques, p, lb, ub, rels, nullptr);
}

namespace {

// The state of the implied-bound separator: one flag per variable position,
// 1 when the latest execution handed over a cut for that binary; empty
// before the first execution with a nonzero budget.
struct ZLMI_ibstate {
  std::vector<char> flags;
};

void ZLMI_separator_impliedbound_free(ZLMI_separator *sep)
{
  delete static_cast<ZLMI_ibstate *>(sep->user);
  sep->user = nullptr;
}

// A fractional binary of the relaxation: bounds exactly 0 and 1, and a
// value more than 1e-6 away from both.
bool fractionalbinary(const ZLMI_sepdata &d, int32_t j)
{
  if (!d.prob->isint[j] || d.lb[j] != 0.0 || d.ub[j] != 1.0) return false;
  const double xs = d.x[j];
  return xs - std::floor(xs + 1e-6) > 1e-6;
}

int32_t ZLMI_separator_impliedbound_init(ZLMI_separator *sep)
{
  sep->user = new (std::nothrow) ZLMI_ibstate;
  return sep->user ? 0 : 1;
}

// Hands over coef[0] y + coef[1] x <= rhs (y, x at pos[0], pos[1]) when it
// is violated by 1e-6 at the point and the binary's coefficient stays
// below 1e6, and flags the binary x.
int32_t ZLMI_impliedbound_addifviolated(ZLMI_separator *sep, const ZLMI_sepdata &d,
                                        const double *coef, const int32_t *pos, double rhs)
{
  const double act = coef[0] * d.x[pos[0]] + coef[1] * d.x[pos[1]];
  if (act - rhs < 1e-6 || std::fabs(coef[1]) >= 1e6) return 0;
  if (int32_t r = ZLMI_separator_addcut(sep, pos, coef, 2, rhs)) return r;
  static_cast<ZLMI_ibstate *>(sep->user)->flags[pos[1]] = 1;
  return 0;
}

// For each fractional binary x and each implication (y, v) of its table in
// the order (x = 1: y <= v, y >= v), (x = 0: y <= v, y >= v) that improves
// a global bound of y by more than small_tol, the two-nonzero inequality
//   x = 1, y <= v:  y + (u - v) x <= u      x = 1, y >= v:  -y + (v - l) x <= -l
//   x = 0, y <= v:  y + (v - u) x <= v      x = 0, y >= v:  -y + (l - v) x <= -v
// (u, l the global bounds of y) is handed over when violated by 1e-6 at the
// point and the binary's coefficient stays below 1e6.
int32_t ZLMI_separator_impliedbound_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool,
                                            int32_t budget, int32_t, int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0) return 0;
  const ZLMI_prob &p = *d.prob;
  try {
    static_cast<ZLMI_ibstate *>(sep->user)->flags.assign(p.numvar, 0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  if (!d.rels) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const double tol = d.s->smalltol;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!fractionalbinary(d, j)) continue;
    for (int32_t lit = 0; lit < 2; ++lit) {
      for (int32_t dir = 0; dir < 2; ++dir) {
        const int32_t count = ZLMI_var_getnumimpls(*d.rels, j, lit, dir, 0);
        for (int32_t q = 0; q < count; ++q) {
          const ZLMI_implentry &im = ZLMI_var_getimpl(*d.rels, j, q, lit, dir, 0);
          const double u = d.ub[im.var], l = d.lb[im.var], v = im.bound;
          double coef[2], rhs = 0.0;
          if (dir == 0) {
            if (!std::isfinite(u) || !(v < u - tol)) continue;
            coef[0] = 1.0;
            coef[1] = lit == 0 ? u - v : v - u;
            rhs = lit == 0 ? u : v;
          } else {
            if (!std::isfinite(l) || !(v > l + tol)) continue;
            coef[0] = -1.0;
            coef[1] = lit == 0 ? v - l : l - v;
            rhs = lit == 0 ? -l : -v;
          }
          const int32_t pos[2] = {im.var, j};
          if (int32_t r = ZLMI_impliedbound_addifviolated(sep, d, coef, pos, rhs)) return r;
          // A binary has many implications: the budget ends the walk at
          // once, not after the binary.
          if (budget >= 0 && sep->found >= budget) return 0;
        }
      }
    }
  }
  return 0;
}

// Projected implied-bound cuts. For a row sum a_j y_j <= b and a binary x
// with literal L (x, or 1 - x), every other variable is either kept with an
// upper estimate k of a_j y_j valid when L = 1 (an implied bound of L = 1,
// or the global bound), or projected out with a lower estimate q valid when
// L = 0. Then
//   sum_kept a_j y_j + v L <= w,  w = b - sum_proj a_j q,  v = w - sum_kept a_j k
// holds at L = 0 by the row and at L = 1 by the estimates. The choice per
// variable maximizes the violation at the point.
// The context of one projected execution.
struct ZLMI_projib {
  ZLMI_separator *sep;
  const ZLMI_sepdata &d;
  int32_t budget;
  std::vector<std::pair<double, int32_t>> terms;  // (coefficient, variable) of the current cut
  std::vector<int32_t> ind;
  std::vector<double> val;

  bool budgetreached() const { return budget >= 0 && sep->found >= budget; }
};

// Per variable y: the (binary, value) entries of the binaries whose literal
// implies that bound of y.
using projtable = std::vector<std::vector<std::pair<int32_t, double>>>;

struct projtables {
  projtable t[2][2];  // [literal: 0 x = 1, 1 x = 0][direction: 0 upper, 1 lower]
  // Binaries of the current projection with their counts, and their index
  // there per variable (-1 when not listed).
  std::vector<std::pair<int32_t, int32_t>> cands;  // (count, binary)
  ZLMI_separray<int32_t> index;                    // lent by the separator's store
  explicit projtables(ZLMI_bufferstore *store) : index(store) {}
};

const std::pair<int32_t, double> *findentry(const std::vector<std::pair<int32_t, double>> &list,
                                            int32_t x)
{
  for (const auto &e : list)
    if (e.first == x) return &e;
  return nullptr;
}

int32_t ZLMI_projib_project(ZLMI_projib *ctx, const std::vector<std::pair<int32_t, double>> &row,
                            double b, projtables *pt, int32_t cf)
{
  const ZLMI_sepdata &d = ctx->d;
  const double inf = std::numeric_limits<double>::infinity();
  const double tol = d.s->smalltol;
  // The tables through the literal: A (L = 1, upper), B (L = 1, lower),
  // C (L = 0, upper), D (L = 0, lower).
  const int one = cf == 0 ? 0 : 1, zero = 1 - one;
  const projtable &A = pt->t[one][0], &B = pt->t[one][1], &C = pt->t[zero][0], &D = pt->t[zero][1];
  for (const auto &c : pt->cands) pt->index[c.second] = -1;
  pt->cands.clear();
  for (const auto &[j, a] : row) {
    const projtable *lists[2] = {a > 0 ? &A : &B, a > 0 ? &D : &C};
    for (const projtable *lst : lists)
      for (const auto &e : (*lst)[j]) {
        int32_t &at = pt->index[e.first];
        if (at < 0) {
          at = static_cast<int32_t>(pt->cands.size());
          pt->cands.push_back({1, e.first});
        } else {
          ++pt->cands[at].first;
        }
      }
  }
  std::stable_sort(pt->cands.begin(), pt->cands.end(),
                   [](const auto &p, const auto &q) { return p.first > q.first; });
  int32_t failures = 0;
  for (const auto &[cnt, x] : pt->cands) {
    const double t = cf == 0 ? d.x[x] : 1.0 - d.x[x];
    // size: the magnitudes that v and w are summed from, whose rounding
    // each of them keeps.
    double v = b, w = b, s = 0.0, size = std::fabs(b);
    ctx->terms.clear();
    bool ok = true;
    for (const auto &[j, a] : row) {
      if (j == x) {
        if (cf == 1) v -= a, w -= a;
        continue;
      }
      const double ys = d.x[j];
      const auto *keep = findentry(a > 0 ? A[j] : B[j], x);
      const auto *proj = findentry(a > 0 ? D[j] : C[j], x);
      const double kval = keep ? keep->second : (a > 0 ? d.ub[j] : d.lb[j]);
      const double qval = proj ? proj->second : (a > 0 ? d.lb[j] : d.ub[j]);
      const double ks = std::isfinite(kval) ? (a > 0 ? ys - t * kval : t * kval - ys) : -inf;
      const double qs = std::isfinite(qval) ? (a > 0 ? (1 - t) * qval : (t - 1) * qval) : -inf;
      if (ks == -inf && qs == -inf) {
        ok = false;
        break;
      }
      if (qs > ks) {
        v -= a * qval;
        w -= a * qval;
        size += std::fabs(a * qval);
      } else {
        v -= a * kval;
        size += std::fabs(a * kval);
        ctx->terms.push_back({a, j});
        s += a * ys;
      }
    }
    // Where the terms of v and w cancel far below their sizes, the cut moves
    // out by their rounding and is made only where it is violated beyond
    // that: w and v of 1e4 x4 <= -5.4e10 with x4's bound near -5.4e6
    // projected out kept 1.5e-5 of their cancellation, and 2e-6 x1 <= 1.5e-5
    // cut off x1 = 9 of the optimum. A rounding within 1e-12 of v and w
    // themselves is no cancellation and leaves the cut as it is.
    const double rounding = 4.0 * std::numeric_limits<double>::epsilon() * size;
    const double err =
        rounding > 1e-12 * std::max({1.0, std::fabs(v), std::fabs(w)}) ? rounding : 0.0;
    if (ok && t * v + s - w > tol + 2.0 * err) {
      const double coef = cf == 0 ? v : -v;
      double rhs = (cf == 0 ? w : w - v) + 2.0 * err;
      if (std::fabs(coef) > tol)
        ctx->terms.push_back({coef, x});
      else
        rhs = std::max(w, w - v) + 2.0 * err;  // without the binary's term: the weaker side
      if (!ctx->terms.empty()) {
        ctx->ind.clear();
        ctx->val.clear();
        for (const auto &[c, j] : ctx->terms) {
          ctx->ind.push_back(j);
          ctx->val.push_back(c);
        }
        if (int32_t r = ZLMI_separator_addcut(ctx->sep, ctx->ind.data(), ctx->val.data(),
                                              static_cast<int32_t>(ctx->ind.size()), rhs))
          return r;
      }
      if (ctx->budgetreached()) return 0;
    } else if (++failures > 10) {
      break;
    }
  }
  return 0;
}

// The projections of every linear row side: the implications of the
// fractional binaries that the implied-bound separator did not cut with
// (flags, or null) go into the tables by the variable they bound, when
// they improve its global bound by more than small_tol or it has none on
// that side; each row side is then projected with both complementations.
int32_t ZLMI_projib_separate(ZLMI_projib *ctx, const char *flags)
{
  const ZLMI_sepdata &d = ctx->d;
  const ZLMI_prob &p = *d.prob;
  const double tol = d.s->smalltol;
  projtables pt(&ctx->sep->store);
  for (auto &a : pt.t)
    for (auto &b : a) b.assign(p.numvar, {});
  pt.index.assign(p.numvar, -1);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!fractionalbinary(d, j) || (flags && flags[j])) continue;
    for (int32_t lit = 0; lit < 2; ++lit)
      for (int32_t dir = 0; dir < 2; ++dir) {
        const int32_t count = ZLMI_var_getnumimpls(*d.rels, j, lit, dir, 0);
        for (int32_t q = 0; q < count; ++q) {
          const ZLMI_implentry &im = ZLMI_var_getimpl(*d.rels, j, q, lit, dir, 0);
          const bool useful =
              dir == 0 ? !(im.bound >= d.ub[im.var] - tol) : !(im.bound <= d.lb[im.var] + tol);
          if (useful) pt.t[lit][dir][im.var].push_back({j, im.bound});
        }
      }
  }
  std::vector<std::pair<int32_t, double>> row;
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    for (double sign : {1.0, -1.0}) {
      const double b = sign > 0 ? p.rup[i] : -p.rlo[i];
      if (!std::isfinite(b)) continue;
      row.clear();
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        row.push_back({p.rowind[k], sign * p.rowval[k]});
      for (int32_t cf = 0; cf < 2; ++cf) {
        if (int32_t r = ZLMI_projib_project(ctx, row, b, &pt, cf)) return r;
        if (ctx->budgetreached()) return 0;
      }
    }
  }
  return 0;
}

// The flags of the first implied-bound separator of the list, or null.
const char *impliedboundflags(const std::vector<ZLMI_separator *> *list)
{
  if (!list) return nullptr;
  for (const ZLMI_separator *s : *list)
    if (s->name == "SEPARATOR_IMPLIED_BOUND") return ZLMI_separator_impliedbound_getflags(s);
  return nullptr;
}

int32_t ZLMI_separator_projimpliedbound_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool,
                                                int32_t budget, int32_t, int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0 || !d.rels) return 0;
  try {
    ZLMI_projib ctx{sep, d, budget, {}, {}, {}};
    ctx.terms.reserve(d.prob->numvar);
    const auto *list = static_cast<const std::vector<ZLMI_separator *> *>(sep->user);
    if (int32_t r = ZLMI_projib_separate(&ctx, impliedboundflags(list))) return r;
  } catch (const std::bad_alloc &) {
    return 1;
  }
  *result = ZLMI_SEPARATORRES_EXEC;
  return 0;
}

}  // namespace

const char *ZLMI_separator_impliedbound_getflags(const ZLMI_separator *sep)
{
  const ZLMI_ibstate *st = static_cast<const ZLMI_ibstate *>(sep->user);
  return st && !st->flags.empty() ? st->flags.data() : nullptr;
}

ZLMI_separator *ZLMI_separator_projimpliedbound_create(const ZLMI_settings &s,
                                                       const std::vector<ZLMI_separator *> *list)
{
  ZLMI_separator *sep =
      ZLMI_separator_create("SEPARATOR_PROJECTED_IMPLIED_BOUND", ZLMI_SEP_IMPLIED_BOUND,
                            ZLMI_separator_projimpliedbound_execute, nullptr, s);
  if (sep) sep->user = const_cast<std::vector<ZLMI_separator *> *>(list);
  return sep;
}

ZLMI_separator *ZLMI_separator_impliedbound_create(const ZLMI_settings &s)
{
  ZLMI_separator *sep = ZLMI_separator_create("SEPARATOR_IMPLIED_BOUND", ZLMI_SEP_IMPLIED_BOUND,
                                              ZLMI_separator_impliedbound_execute,
                                              ZLMI_separator_impliedbound_free, s);
  if (sep && ZLMI_separator_impliedbound_init(sep)) ZLMI_separator_free(&sep);
  return sep;
}
