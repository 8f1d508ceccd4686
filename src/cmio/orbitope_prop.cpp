// Orbitope propagation at a node: within the node's bounds, every orbit of
// solutions under the column permutations has a representative whose
// columns are in non-increasing lexicographic order, so bounds that every
// such representative satisfies may be tightened and a node without one is
// infeasible.
//
// Lexicographic orbitopes order the columns over the rows branched on, in
// branching order (the order grows along a path of the tree, so the
// fixings of a node stay valid in its subtree). The lexicographically
// smallest feasible column c, LMIN(c), is the smallest vector inside c's
// bounds that is at least LMIN(c+1); the largest, LMAX(c), the largest at
// most LMAX(c-1). Every representative's column c lies between them, so
// each position up to and including the first where they differ is bounded
// by their values there.
//
// Packing and partitioning orbitopes order the columns over rows that hold
// at most (exactly) one 1: the ones then form a staircase where row p uses
// a column at most one past the columns that rows 0..p-1 used. mu[p], the
// greedy largest column reachable by row p, bounds each row from the
// right; alpha[p], the leftmost column row p must use, from the left.
#include <algorithm>
#include <cmath>
#include <new>

#include "cmio/include/miores.h"
#include "cmio/include/orbitope.h"
#include "cmio/include/symcomponent.h"
#include "cmio/include/symmetry.h"

namespace {

// Bound access of one propagation call; a bound written past the opposite
// one (beyond tol) makes the node infeasible.
struct setter {
  const ZLMI_orbitope &o;
  const ZLMI_orbitopebounds &b;
  double tol;
  char *infeasible;

  int32_t var(int32_t i, int32_t j) const
  {
    return o.component->variables[static_cast<size_t>(
        o.matrix[static_cast<size_t>(i) + static_cast<size_t>(o.rows) * static_cast<size_t>(j)])];
  }
  double lb(int32_t i, int32_t j) const { return b.lb[static_cast<size_t>(var(i, j))]; }
  double ub(int32_t i, int32_t j) const { return b.ub[static_cast<size_t>(var(i, j))]; }
  bool isint(int32_t i, int32_t j) const { return b.isint[static_cast<size_t>(var(i, j))] != 0; }

  // Writes a bound; the hook's result, with *infeasible set on a crossing.
  int32_t set(int32_t i, int32_t j, bool lower, double value) const
  {
    const auto v = static_cast<size_t>(var(i, j));
    (lower ? b.lb : b.ub)[v] = value;
    if (b.lb[v] > b.ub[v] + tol) *infeasible = 1;
    return b.changed ? b.changed(b.data, static_cast<int32_t>(v), lower, value) : ZLMI_RES_OK;
  }
};

// Entry (column c, position q) of a cols x m column-major work array.
double &at(std::vector<double> *a, int32_t m, int32_t c, int32_t q)
{
  return (*a)[static_cast<size_t>(c) * static_cast<size_t>(m) + static_cast<size_t>(q)];
}

// The extreme columns: dir = +1 computes LMIN from the last column down,
// dir = -1 LMAX from the first column up (the mirror image, bounds and
// comparisons swapped). Column c is compared with its neighbour c + dir.
int32_t lexextreme(const setter &st, const std::vector<int32_t> &L, double tol, int32_t dir,
                   std::vector<double> *out, std::vector<int32_t> *crit)
{
  const int32_t cols = st.o.cols, m = static_cast<int32_t>(L.size());
  out->assign(static_cast<size_t>(cols) * static_cast<size_t>(m), 0.0);
  crit->assign(static_cast<size_t>(cols), -1);
  const bool min = dir > 0;
  // Value in direction of the search: s * x grows as x moves away from the
  // free end (up for LMIN, down for LMAX).
  const double s = min ? 1.0 : -1.0;
  auto near = [&](int32_t i, int32_t c) { return min ? st.lb(i, c) : st.ub(i, c); };
  auto far = [&](int32_t i, int32_t c) { return min ? st.ub(i, c) : st.lb(i, c); };
  const int32_t first = min ? cols - 1 : 0;
  for (int32_t c = first; c >= 0 && c < cols; c -= dir) {
    bool free = c == first;
    const int32_t nb = c + dir;
    for (int32_t q = 0; q < m;) {
      const int32_t row = L[static_cast<size_t>(q)];
      if (free) {
        at(out, m, c, q) = near(row, c);
        ++q;
        continue;
      }
      const double t = at(out, m, nb, q);
      const double reach = far(row, c);
      const bool critical = (*crit)[static_cast<size_t>(nb)] == q;
      if (s * (reach - t) < -tol || (critical && std::abs(reach - t) <= tol)) {
        // Column c cannot match the neighbour here: it must pass it at an
        // earlier position, the last one where it can.
        int32_t p = q - 1;
        while (p >= 0 && !(s * (far(L[static_cast<size_t>(p)], c) - at(out, m, nb, p)) > tol)) --p;
        if (p < 0) return 1;
        if (st.isint(L[static_cast<size_t>(p)], c))
          at(out, m, c, p) += s;
        else
          (*crit)[static_cast<size_t>(c)] = p;
        free = true;
        q = p + 1;
        continue;
      }
      const double v = min ? std::min(std::max(t, st.lb(row, c)), st.ub(row, c))
                           : std::max(std::min(t, st.ub(row, c)), st.lb(row, c));
      at(out, m, c, q) = v;
      if (s * (v - t) > tol) {
        free = true;
      } else if (critical) {
        (*crit)[static_cast<size_t>(c)] = q;
        free = true;
      }
      ++q;
    }
  }
  return 0;
}

// The rows of the branching path that belong to the orbitope, in branching
// order (the root's child first), each once.
void branchedrows(const ZLMI_orbitope &o, const std::vector<int32_t> &path, std::vector<int32_t> *L)
{
  const auto &of = o.sym->orbitopeof;
  std::vector<char> seen(static_cast<size_t>(o.rows), 0);
  for (size_t k = path.size(); k-- > 0;) {
    const auto v = static_cast<size_t>(path[k]);
    if (path[k] < 0 || v >= of.size() || of[v] != o.id) continue;
    const int32_t i = o.sym->orbitoperow[v];
    if (seen[static_cast<size_t>(i)]) continue;
    seen[static_cast<size_t>(i)] = 1;
    L->push_back(i);
  }
}

int32_t proplex(const ZLMI_orbitope &o, const ZLMI_settings &s, const ZLMI_orbitopebounds &b,
                const std::vector<int32_t> &path, char *infeasible)
{
  const double tol = s.minboundchange;
  std::vector<int32_t> L, crit;
  branchedrows(o, path, &L);
  if (L.empty()) return ZLMI_RES_OK;
  const auto m = static_cast<int32_t>(L.size());
  std::vector<double> lmin, lmax;
  if (ZLMI_orbitope_lexmin(o, s, L, b, &lmin, &crit) ||
      ZLMI_orbitope_lexmax(o, s, L, b, &lmax, &crit)) {
    *infeasible = 1;
    return ZLMI_RES_OK;
  }
  const setter st{o, b, tol, infeasible};
  for (int32_t c = 0; c < o.cols; ++c)
    for (int32_t q = 0; q < m; ++q) {
      const int32_t row = L[static_cast<size_t>(q)];
      const double lo = at(&lmin, m, c, q), up = at(&lmax, m, c, q);
      if (lo - st.lb(row, c) > tol) {
        const int32_t res = st.set(row, c, true, lo);
        if (res || *infeasible) return res;
      }
      if (up - st.ub(row, c) < -tol) {
        const int32_t res = st.set(row, c, false, up);
        if (res || *infeasible) return res;
      }
      if (lo - up < -tol) break;  // the extremes part here: later positions are free
    }
  return ZLMI_RES_OK;
}

// The staircase of packing (exactly == false) or partitioning rows R.
struct staircase {
  const setter &st;
  const std::vector<int32_t> &R;
  bool exactly;
  std::vector<int32_t> alpha, mu, candidates;

  int32_t limit(size_t p) const { return std::min(st.o.cols, static_cast<int32_t>(p) + 1); }
  bool canbeone(size_t p, int32_t j) const { return st.ub(R[p], j) > 0.5; }
  bool isone(size_t p, int32_t j) const { return st.lb(R[p], j) > 0.5; }

  // Leftmost column row p must use (-1: none is forced).
  int32_t leftmost(size_t p) const
  {
    for (int32_t j = 0; j < limit(p); ++j)
      if (canbeone(p, j)) return exactly || isone(p, j) ? j : -1;
    return exactly ? 0 : -1;
  }
  // The greedy rightmost column of row p after rows up to p-1 reached prev.
  int32_t rightmost(size_t p, int32_t prev) const
  {
    return prev + 1 == limit(p) || !canbeone(p, prev + 1) ? prev : prev + 1;
  }

  // Whether row p must use column mu[p]: otherwise rows up to p reach at
  // most mu[p] - 1, and some later row cannot reach its leftmost column.
  bool forced(size_t p) const
  {
    int32_t prev = mu[p] - 1;
    for (size_t q = p + 1; q < R.size(); ++q) {
      prev = rightmost(q, prev);
      if (prev < alpha[q]) return true;
    }
    return false;
  }

  int32_t run(char *infeasible)
  {
    const int32_t cols = st.o.cols;
    const size_t m = R.size();
    if (m == 0) return ZLMI_RES_OK;
    for (size_t p = 0; p < m; ++p)
      for (auto j = static_cast<int32_t>(p) + 1; j < cols; ++j)
        if (isone(p, j)) {
          *infeasible = 1;
          return ZLMI_RES_OK;
        }
    alpha.assign(m, 0);
    mu.assign(m, 0);
    size_t p0 = 0;
    if (exactly) {
      // Row 0 holds its 1 in column 0.
      if (!isone(0, 0)) {
        const int32_t res = st.set(R[0], 0, true, 1.0);
        if (res || *infeasible) return res;
      }
      for (int32_t j = 1; j < cols; ++j)
        if (canbeone(0, j)) {
          const int32_t res = st.set(R[0], j, false, 0.0);
          if (res || *infeasible) return res;
        }
      p0 = 1;
    }
    for (size_t p = p0; p < m; ++p) {
      const int32_t prev = p == 0 ? -1 : mu[p - 1];
      alpha[p] = leftmost(p);
      mu[p] = rightmost(p, prev);
      if (mu[p] > prev) candidates.push_back(p);
      if (mu[p] < alpha[p]) {
        *infeasible = 1;
        return ZLMI_RES_OK;
      }
      for (int32_t j = mu[p] + 1; j < cols; ++j)
        if (canbeone(p, j)) {
          const int32_t res = st.set(R[p], j, false, 0.0);
          if (res || *infeasible) return res;
        }
      if (exactly && alpha[p] == mu[p] && !isone(p, mu[p])) {
        const int32_t res = st.set(R[p], mu[p], true, 1.0);
        if (res || *infeasible) return res;
      }
    }
    for (const size_t p : candidates)
      if (!isone(p, mu[p]) && forced(p)) {
        const int32_t res = st.set(R[p], mu[p], true, 1.0);
        if (res || *infeasible) return res;
      }
    return ZLMI_RES_OK;
  }
};

// The orbitope as the propagation needs it: registered, of a propagated
// kind, with bounds for its variables.
bool usable(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b)
{
  return o.registered && o.sym && o.component && b.lb && b.ub && b.isint &&
         o.matrix.size() == static_cast<size_t>(o.rows) * static_cast<size_t>(o.cols);
}

int32_t propstaircase(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b, bool exactly,
                      char *infeasible)
{
  if (!usable(o, b)) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    const setter st{o, b, 0.5, infeasible};
    staircase sc{st, exactly ? o.partrows : o.packrows, exactly, {}, {}, {}};
    return sc.run(infeasible);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

}  // namespace

int32_t ZLMI_orbitope_lexmin(const ZLMI_orbitope &o, const ZLMI_settings &s,
                             const std::vector<int32_t> &L, const ZLMI_orbitopebounds &b,
                             std::vector<double> *out, std::vector<int32_t> *crit)
{
  char unused = 0;
  const setter st{o, b, s.minboundchange, &unused};
  return lexextreme(st, L, s.minboundchange, 1, out, crit);
}

int32_t ZLMI_orbitope_lexmax(const ZLMI_orbitope &o, const ZLMI_settings &s,
                             const std::vector<int32_t> &L, const ZLMI_orbitopebounds &b,
                             std::vector<double> *out, std::vector<int32_t> *crit)
{
  char unused = 0;
  const setter st{o, b, s.minboundchange, &unused};
  return lexextreme(st, L, s.minboundchange, -1, out, crit);
}

int32_t ZLMI_orbitope_proplex(const ZLMI_orbitope &o, const ZLMI_settings &s,
                              const ZLMI_orbitopebounds &b, const std::vector<int32_t> &path,
                              char *infeasible)
{
  if (!usable(o, b)) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    return proplex(o, s, b, path, infeasible);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

int32_t ZLMI_orbitope_proppartitioning(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b,
                                       char *infeasible)
{
  return propstaircase(o, b, true, infeasible);
}

int32_t ZLMI_orbitope_proppacking(const ZLMI_orbitope &o, const ZLMI_orbitopebounds &b,
                                  char *infeasible)
{
  return propstaircase(o, b, false, infeasible);
}

int32_t ZLMI_orbitope_propagate(const ZLMI_orbitope &o, const ZLMI_settings &s,
                                const ZLMI_orbitopebounds &b, const std::vector<int32_t> &path,
                                char *infeasible)
{
  switch (o.kind) {
  case ZLMI_ORBITOPE_PACKING: return ZLMI_orbitope_proppacking(o, b, infeasible);
  case ZLMI_ORBITOPE_PARTITIONING: return ZLMI_orbitope_proppartitioning(o, b, infeasible);
  case ZLMI_ORBITOPE_LEXICOGRAPHIC: return ZLMI_orbitope_proplex(o, s, b, path, infeasible);
  default: return ZLMI_RES_ERR_MIO_INTERNAL;
  }
}
