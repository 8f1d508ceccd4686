// Implied-bound cuts and the implication table they read.
//
// Probing a binary x at 0 and at 1 and propagating the rows gives bounds
// that y must satisfy on each side. With u the global upper bound of y and
// x = 1 implying y <= v < u, the inequality y + (u - v) x <= u holds on both
// sides; the other three cases are alike (see the table in execute). A cut
// is handed over when it is violated at the relaxation point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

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
  if (ZLMI_relations_derivevbs(rels, p)) throw std::bad_alloc();
  if (infeasible) return false;
  for (const ZLMI_boundchange &c : *fixings) {
    if (c.kind == 0) ub[c.var] = std::min(ub[c.var], c.value);
    if (c.kind == 1) lb[c.var] = std::max(lb[c.var], c.value);
  }
  if (probed && ZLMI_relations_loadprobed(rels, p, lb, ub, *probed, reached))
    throw std::bad_alloc();
  ZLMI_cliquetable_build(cliques, p, lb, ub, rels);
  ZLMI_cliquetable_addimplpairs(cliques, p, lb, ub, rels);
  if (probed) ZLMI_cliquetable_addprobedpairs(cliques, p, lb, ub, rels, *probed, reached);
  return !ZLMI_cliquetable_cleanup(cliques, p, lb, ub, rels, nullptr);
}

namespace {

int32_t execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0 || !d.rels) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const ZLMI_prob &p = *d.prob;
  const double tol = d.s->smalltol;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!p.isint[j] || d.lb[j] != 0.0 || d.ub[j] != 1.0) continue;
    const double xs = d.x[j];
    if (!(xs - std::floor(xs + 1e-6) > 1e-6)) continue;
    for (int v = 0; v < 2; ++v) {
      for (int32_t kind = 0; kind < 2; ++kind) {
        const int32_t count = ZLMI_var_getnumimpls(*d.rels, j, 1 - v, kind, 0);
        for (int32_t q = 0; q < count; ++q) {
          const ZLMI_implentry &im = ZLMI_var_getimpl(*d.rels, j, q, 1 - v, kind, 0);
          const double u = d.ub[im.var], l = d.lb[im.var];
          double cy = 0, cx = 0, rhs = 0;
          if (kind == 0) {
            if (!std::isfinite(u) || !(im.bound < u - tol)) continue;
            cy = 1.0;
            cx = v == 1 ? u - im.bound : im.bound - u;
            rhs = v == 1 ? u : im.bound;
          } else {
            if (!std::isfinite(l) || !(im.bound > l + tol)) continue;
            cy = -1.0;
            cx = v == 1 ? im.bound - l : l - im.bound;
            rhs = v == 1 ? -l : -im.bound;
          }
          const double act = cy * d.x[im.var] + cx * xs;
          if (act - rhs < 1e-6 || std::fabs(cx) >= 1e6) continue;
          const int32_t ind[2] = {im.var, j};
          const double val[2] = {cy, cx};
          if (int32_t r = ZLMI_separator_addcut(sep, ind, val, 2, rhs)) return r;
        }
      }
    }
    if (budget >= 0 && sep->found >= budget) break;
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
struct projtables {
  // Per variable y: (binary, value) entries for x = 1 / x = 0 implying
  // y <= value / y >= value.
  std::vector<std::vector<std::pair<int32_t, double>>> t[2][2];  // [x value][0 upper, 1 lower]
};

const std::pair<int32_t, double> *findentry(const std::vector<std::pair<int32_t, double>> &list,
                                            int32_t x)
{
  for (const auto &e : list)
    if (e.first == x) return &e;
  return nullptr;
}

int32_t projectrow(ZLMI_separator *sep, const ZLMI_sepdata &d, const projtables &pt,
                   const std::vector<std::pair<int32_t, double>> &row, double b, int32_t budget)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double tol = d.s->smalltol;
  for (int cf = 0; cf < 2; ++cf) {
    // The tables through the literal: A (L = 1, upper), B (L = 1, lower),
    // C (L = 0, upper), D (L = 0, lower).
    const int one = cf == 0 ? 1 : 0, zero = 1 - one;
    const auto &A = pt.t[one][0], &B = pt.t[one][1], &C = pt.t[zero][0], &D = pt.t[zero][1];
    std::vector<std::pair<int32_t, int32_t>> count;  // (count, binary)
    for (const auto &[j, a] : row) {
      using table = std::vector<std::vector<std::pair<int32_t, double>>>;
      const table *lists[2] = {a > 0 ? &A : &B, a > 0 ? &D : &C};
      for (const table *lst : lists)
        for (const auto &e : (*lst)[j]) {
          auto it = std::find_if(count.begin(), count.end(),
                                 [&](const auto &c) { return c.second == e.first; });
          if (it == count.end())
            count.push_back({1, e.first});
          else
            ++it->first;
        }
    }
    std::stable_sort(count.begin(), count.end(),
                     [](const auto &p, const auto &q) { return p.first > q.first; });
    int32_t failures = 0;
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (const auto &[cnt, x] : count) {
      const double t = cf == 0 ? d.x[x] : 1.0 - d.x[x];
      double v = b, w = b, s = 0.0;
      ind.clear();
      val.clear();
      bool ok = true;
      for (const auto &[j, a] : row) {
        if (j == x) {
          if (cf == 1) v -= a, w -= a;
          continue;
        }
        const double ys = d.x[j];
        const auto *keep = findentry(a > 0 ? A[j] : B[j], x);
        const auto *proj = findentry(a > 0 ? D[j] : C[j], x);
        double kval = keep ? keep->second : (a > 0 ? d.ub[j] : d.lb[j]);
        double qval = proj ? proj->second : (a > 0 ? d.lb[j] : d.ub[j]);
        const double ks = std::isfinite(kval) ? (a > 0 ? ys - t * kval : t * kval - ys) : -inf;
        const double qs = std::isfinite(qval) ? (a > 0 ? (1 - t) * qval : (t - 1) * qval) : -inf;
        if (ks == -inf && qs == -inf) {
          ok = false;
          break;
        }
        if (qs > ks) {
          v -= a * qval;
          w -= a * qval;
        } else {
          v -= a * kval;
          ind.push_back(j);
          val.push_back(a);
          s += a * ys;
        }
      }
      if (ok && t * v + s - w > tol) {
        const double coef = cf == 0 ? v : -v;
        double rhs = cf == 0 ? w : w - v;
        if (std::fabs(coef) > tol) {
          ind.push_back(x);
          val.push_back(coef);
        } else {
          rhs = std::max(w, w - v);  // without the binary's term: the weaker side
        }
        if (!ind.empty())
          if (int32_t r = ZLMI_separator_addcut(sep, ind.data(), val.data(),
                                                static_cast<int32_t>(ind.size()), rhs))
            return r;
        if (budget >= 0 && sep->found >= budget) return 0;
      } else if (++failures > 10) {
        break;
      }
    }
  }
  return 0;
}

int32_t projexecute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool, int32_t budget, int32_t,
                    int32_t *result)
{
  *result = ZLMI_SEPARATORRES_NO_EXEC;
  if (budget == 0 || !d.rels) return 0;
  *result = ZLMI_SEPARATORRES_EXEC;
  const ZLMI_prob &p = *d.prob;
  const double tol = d.s->smalltol;
  try {
    projtables pt;
    for (auto &a : pt.t)
      for (auto &b : a) b.assign(p.numvar, {});
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (!p.isint[j] || d.lb[j] != 0.0 || d.ub[j] != 1.0) continue;
      const double xs = d.x[j];
      if (!(xs - std::floor(xs + 1e-6) > 1e-6)) continue;
      for (int v = 0; v < 2; ++v)
        for (int32_t kind = 0; kind < 2; ++kind) {
          const int32_t count = ZLMI_var_getnumimpls(*d.rels, j, 1 - v, kind, 0);
          for (int32_t q = 0; q < count; ++q) {
            const ZLMI_implentry &im = ZLMI_var_getimpl(*d.rels, j, q, 1 - v, kind, 0);
            const bool useful =
                kind == 0 ? !(im.bound >= d.ub[im.var] - tol) : !(im.bound <= d.lb[im.var] + tol);
            if (useful) pt.t[v][kind][im.var].push_back({j, im.bound});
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
        if (int32_t r = projectrow(sep, d, pt, row, b, budget)) return r;
        if (budget >= 0 && sep->found >= budget) return 0;
      }
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

}  // namespace

ZLMI_separator *ZLMI_separator_projimpliedbound_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_PROJECTED_IMPLIED_BOUND", ZLMI_SEP_IMPLIED_BOUND,
                               projexecute, nullptr, s);
}

ZLMI_separator *ZLMI_separator_impliedbound_create(const ZLMI_settings &s)
{
  return ZLMI_separator_create("SEPARATOR_IMPLIED_BOUND", ZLMI_SEP_IMPLIED_BOUND, execute, nullptr,
                               s);
}
