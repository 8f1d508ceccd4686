// Orderings of the basis for the primal phase: the triangular ordering of
// the leading block and its reduction to the rows the superbasic set
// touches.
#include "basic/purifblk.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "basic/purifbas.h"
#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "order/ordc.h"

namespace {

bool isunit(const purif_basisentry &e) { return e.vt != PURIF_VT_STRUCT; }

// Exchanges the contents of slots s and r.
void swapslots(purif_basisentry *basis, double *xb, int32_t s, int32_t r)
{
  std::swap(basis[s], basis[r]);
  std::swap(xb[s], xb[r]);
}

// Exchanges the slots at positions p and q.
void swappositions(purif_order *o, int32_t p, int32_t q)
{
  std::swap(o->P[p], o->P[q]);
  o->Pinv[o->P[p]] = p;
  o->Pinv[o->P[q]] = q;
}

// Brings every unit column of a leading slot to the slot of its own row.
void unitstorows(sysenvt *sys, purif_order *o, purif_basisentry *basis, double *xb)
{
  for (int32_t p = 0; p < o->dim; ++p) {
    const int32_t s = o->P[p];
    while (isunit(basis[s]) && basis[s].j != s) {
      const int32_t r = basis[s].j;
      if (isunit(basis[r]) && basis[r].j == r)
        sysenv_fatal(sys, __FILE__, __LINE__, "Singular basis");
      swapslots(basis, xb, s, r);
    }
  }
}

// Moves the leading positions whose slot holds a unit column to the front,
// in their order; returns their number.
int32_t unitstofront(purif_order *o, const purif_basisentry *basis)
{
  int32_t g0 = 0;
  for (int32_t p = 0; p < o->dim; ++p)
    if (isunit(basis[o->P[p]])) swappositions(o, p, g0++);
  return g0;
}

// Closes a section whose time is told: the time since start.
void printendtimed(sysenvt *sys, const char *name, int32_t level, int32_t prlev,
                   const systimert &start)
{
  systimert elapsed;
  sysenv_timerelapsed(sys, &elapsed, nullptr, &start);
  sysenv_printend(sys, name, level, prlev, &elapsed);
}

}  // namespace

void purif_primal_triangularize(sysenvt *sys, const purif_settings *param, int32_t n,
                                purif_order *o, const purif_pattern &a, purif_basisentry *basis,
                                const int32_t *skx, double *xb, int32_t *vout, int32_t *gout)
{
  systimert start;
  sysenv_timerstart(sys, &start);
  sysenv_printbegin(sys, "Triangularization", 3, param->prlev);
  const int32_t m = o->m, dim = o->dim;
  unitstorows(sys, o, basis, xb);
  const int32_t g0 = unitstofront(o, basis);
  // Column singletons. slotof: the slot of each structural column of the
  // kernel, -1 for the others; count: its entries in rows at positions in
  // [g, dim).
  std::vector<int32_t> slotof(n, -1), count(n, 0), stack;
  const auto inrange = [&](int32_t row, int32_t lo, int32_t hi) {
    const int32_t q = o->Pinv[row];
    return q >= lo && q < hi;
  };
  for (int32_t p = g0; p < dim; ++p) {
    const int32_t s = o->P[p];
    if (isunit(basis[s]))
      sysenv_fatal(sys, __FILE__, __LINE__, "Art left utri: %d k: %d i: %d j: %d", g0, p, s,
                   basis[s].j);
    const int32_t j = basis[s].j;
    if (skx[j] != PURIF_SK_BS) sysenv_fatal(sys, __FILE__, __LINE__, "i: %d j: %d", s, j);
    slotof[j] = s;
    for (int64_t t = a.cbeg[j]; t < a.cend[j]; ++t) count[j] += inrange(a.crow[t], g0, dim);
    if (count[j] == 1) stack.push_back(j);
  }
  int32_t g = g0;
  while (!stack.empty()) {
    const int32_t j = stack.back();
    stack.pop_back();
    int32_t b = -1;
    for (int64_t t = a.cbeg[j]; t < a.cend[j] && b < 0; ++t)
      if (inrange(a.crow[t], g, dim)) b = a.crow[t];
    if (b < 0) sysenv_fatal(sys, __FILE__, __LINE__, "No basis singleton");
    const int32_t s = slotof[j];
    if (basis[s].vt != PURIF_VT_STRUCT || basis[s].j != j)
      sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
    if (o->P[o->Pinv[b]] != b) sysenv_fatal(sys, __FILE__, __LINE__, "iinv[k]=!i");
    if (isunit(basis[b])) sysenv_fatal(sys, __FILE__, __LINE__, "Basis is structural singular");
    slotof[basis[b].j] = s;
    swapslots(basis, xb, b, s);
    slotof[j] = b;
    swappositions(o, o->Pinv[b], g);
    ++g;
    count[j] = 0;
    for (int64_t t = a.rbeg[b]; t < a.rbeg[b + 1]; ++t) {
      const int32_t k = a.rcol[t];
      if (k == j || slotof[k] < 0 || o->Pinv[slotof[k]] < g) continue;
      if (--count[k] == 1) stack.push_back(k);
    }
  }
  // Row singletons, from the end: rcount counts the entries of each row at
  // a position in [g, dim - v) in the columns of those positions.
  int32_t v = 0;
  std::vector<int32_t> rcount(m, 0);
  std::vector<char> remaining(n, 0);
  for (int32_t p = g; p < dim; ++p) remaining[basis[o->P[p]].j] = 1;
  for (int32_t p = g; p < dim; ++p) {
    const int32_t j = basis[o->P[p]].j;
    for (int64_t t = a.cbeg[j]; t < a.cend[j]; ++t)
      if (inrange(a.crow[t], g, dim)) ++rcount[a.crow[t]];
  }
  for (int32_t p = g; p < dim; ++p)
    if (rcount[o->P[p]] == 1) stack.push_back(o->P[p]);
  while (!stack.empty()) {
    const int32_t r = stack.back();
    stack.pop_back();
    const int32_t q = o->Pinv[r];
    if (rcount[r] != 1)
      sysenv_fatal(sys, __FILE__, __LINE__, "i: inew[i]: %d nnzi: %d", q, rcount[r]);
    int32_t j = -1;
    for (int64_t t = a.rbeg[r]; t < a.rbeg[r + 1] && j < 0; ++t)
      if (remaining[a.rcol[t]]) j = a.rcol[t];
    if (j < 0)
      sysenv_fatal(sys, __FILE__, __LINE__,
                   "Location error. i: %d nrowc: %d ltri: %d nzi: %d %d sze:%d ", r, dim, g,
                   rcount[r], static_cast<int32_t>(a.rbeg[r + 1] - a.rbeg[r]), v);
    remaining[j] = 0;
    rcount[r] = 0;
    for (int64_t t = a.cbeg[j]; t < a.cend[j]; ++t) {
      const int32_t i = a.crow[t];
      if (i == r || !inrange(i, g, dim - v)) continue;
      if (rcount[i] == 1)
        sysenv_fatal(sys, __FILE__, __LINE__, "Singular: i: %d subj[t]: %d ltri: %d j: %d\n", r, i,
                     g, j);
      if (--rcount[i] == 1) stack.push_back(i);
    }
    if (q < g || q >= dim - v) sysenv_fatal(sys, __FILE__, __LINE__, "Lower triangularization(i)");
    if (o->P[q] != r)
      sysenv_fatal(sys, __FILE__, __LINE__, "k: %d ltri: %d utri: %d nrowc: %d", q, g, v, dim);
    const int32_t s = slotof[j];
    slotof[basis[r].j] = s;
    swapslots(basis, xb, r, s);
    slotof[j] = r;
    ++v;
    swappositions(o, q, dim - v);
    if (o->Pinv[r] != dim - v) sysenv_fatal(sys, __FILE__, __LINE__, "iinv[itemp]!=i");
  }
  *vout = v;
  *gout = g;
  if (param->prlev > 3)
    sysenv_printf(sys, "Tri. |nrow|: %d |B11|: %d |B22|: %d |B33|: %d\n", m, v, dim - g - v, g);
  printendtimed(sys, "Triangularization", 3, param->prlev, start);
}

int32_t purif_primal_reduce(sysenvt *sys, purif_order *o, int32_t nsbrows, const int32_t *sbrows,
                            int32_t nsbcols, const int32_t *sbcols, const purif_pattern &a,
                            purif_basisentry *basis, double *xb, const int32_t *skx)
{
  const int32_t m = o->m, dim = o->dim;
  const std::vector<int32_t> saved(o->P, o->P + dim);
  const auto restore = [&] {
    for (int32_t p = 0; p < dim; ++p) {
      o->P[p] = saved[p];
      o->Pinv[saved[p]] = p;
    }
  };
  // Touches of the rows at leading positions, by position.
  std::vector<int32_t> count(dim, 0);
  const auto touch = [&](int32_t row) {
    const int32_t q = o->Pinv[row];
    if (q < dim) ++count[q];
  };
  const auto touchcolumn = [&](int32_t j) {
    for (int64_t t = a.cbeg[j]; t < a.cend[j]; ++t) touch(a.crow[t]);
  };
  for (int32_t p = 0; p < dim; ++p)
    if (isunit(basis[o->P[p]])) touch(basis[o->P[p]].j);
  for (int32_t k = 0; k < nsbrows; ++k) touch(sbrows[k]);
  for (int32_t k = 0; k < nsbcols; ++k) touchcolumn(sbcols[k]);
  // The touches by row, for the check of the matched rows below.
  std::vector<int32_t> rowtouch(m, 0);
  for (int32_t p = 0; p < dim; ++p) rowtouch[o->P[p]] = count[p];
  // The free rows to the front, in increasing order of position.
  int32_t nfree = 0;
  for (int32_t p = 0; p < dim; ++p)
    if (count[p] == 0) swappositions(o, p, nfree++);
  // The structural columns of the leading slots, matched with the free rows.
  std::vector<int32_t> cols;
  for (int32_t p = 0; p < dim; ++p) {
    const purif_basisentry &e = basis[o->P[p]];
    if (isunit(e)) continue;
    if (skx[e.j] != PURIF_SK_BS)
      sysenv_fatal(sys, __FILE__, __LINE__, "ocsk[%d]: %d", e.j, skx[e.j]);
    cols.push_back(e.j);
  }
  SYSENV_ASSERT(sys, static_cast<int32_t>(cols.size()) <= dim);
  int32_t ncols = 0;
  for (int32_t j : cols) ncols = std::max(ncols, j + 1);
  std::vector<int32_t> rows(o->P, o->P + nfree);
  int32_t t = 0;
  if (nfree > 0 && !cols.empty()) {
    // The transversal reads column j as rows from cbeg[j] with its count.
    std::vector<int32_t> cnt(ncols, 0);
    for (int32_t j : cols) cnt[j] = static_cast<int32_t>(a.cend[j] - a.cbeg[j]);
    bufenv *buf = bufenv_create(sys, 64, 0);
    if (!buf) {
      restore();
      return 1;
    }
    int64_t work = 0;
    const int32_t r =
        ordc_maxtran<int64_t>(sys, buf, m, cnt.data(), a.cbeg, a.crow, nfree, rows.data(),
                              static_cast<int32_t>(cols.size()), cols.data(), &t, &work);
    bufenv_destroy(&buf);
    if (r != 0) {
      restore();
      return 1;
    }
    SYSENV_ASSERT(sys, t <= static_cast<int32_t>(cols.size()));
    // A matched row is one that nothing else touches.
    for (int32_t k = 0; k < t; ++k)
      if (rowtouch[rows[k]] != 0)
        sysenv_fatal(sys, __FILE__, __LINE__, "Row is not zero as expected.");
    // The matched rows first, in the order of their columns.
    for (int32_t k = 0; k < nfree; ++k) swappositions(o, o->Pinv[rows[k]], k);
  }
  // The rows that must lead: those the superbasic rows and columns touch,
  // those without an owner (a unit column of the row or the column matched
  // with it), and, closing the set, every row of a column that leads: the
  // structural columns owning no row and the owners of leading rows.
  // Every other row goes behind with its owner.
  std::vector<int32_t> owner(m, -1), slotof;
  for (int32_t p = 0; p < dim; ++p) {
    const int32_t s = o->P[p];
    if (isunit(basis[s]) && o->Pinv[basis[s].j] < dim) owner[basis[s].j] = s;
  }
  slotof.assign(ncols, -1);
  for (int32_t p = 0; p < dim; ++p) {
    const purif_basisentry &e = basis[o->P[p]];
    if (!isunit(e)) slotof[e.j] = o->P[p];
  }
  for (int32_t k = 0; k < t; ++k) owner[rows[k]] = slotof[cols[k]];
  std::vector<char> leadrow(m, 0), leadslot(m, 0);
  std::vector<int32_t> stack;
  const auto lead = [&](int32_t row) {
    if (o->Pinv[row] < dim && !leadrow[row]) {
      leadrow[row] = 1;
      stack.push_back(row);
    }
  };
  const auto leadcolumn = [&](int32_t s) {
    if (leadslot[s]) return;
    leadslot[s] = 1;
    if (isunit(basis[s])) {
      lead(basis[s].j);
      return;
    }
    for (int64_t q = a.cbeg[basis[s].j]; q < a.cend[basis[s].j]; ++q) lead(a.crow[q]);
  };
  for (int32_t k = 0; k < nsbrows; ++k) lead(sbrows[k]);
  for (int32_t k = 0; k < nsbcols; ++k)
    for (int64_t q = a.cbeg[sbcols[k]]; q < a.cend[sbcols[k]]; ++q) lead(a.crow[q]);
  for (int32_t p = 0; p < dim; ++p)
    if (owner[o->P[p]] < 0) lead(o->P[p]);
  for (size_t k = t; k < cols.size(); ++k) leadcolumn(slotof[cols[k]]);
  while (!stack.empty()) {
    const int32_t row = stack.back();
    stack.pop_back();
    if (owner[row] >= 0) leadcolumn(owner[row]);
  }
  // The new order: leading rows first, the others last, each in its order.
  std::vector<int32_t> order(dim);
  int32_t f = 0, back = dim;
  for (int32_t p = 0; p < dim; ++p)
    if (leadrow[o->P[p]]) order[f++] = o->P[p];
  for (int32_t p = dim - 1; p >= 0; --p)
    if (!leadrow[o->P[p]]) order[--back] = o->P[p];
  // The owners of the trailing rows are marked by slot and move with their
  // slots.
  std::vector<char> mark(m, 0);
  for (int32_t p = f; p < dim; ++p) mark[owner[order[p]]] = 1;
  // Marked entries in leading slots trade places with unmarked entries of
  // trailing slots, taken from the end.
  int32_t tail = dim - 1;
  for (int32_t p = 0; p < f; ++p) {
    const int32_t s = order[p];
    if (!mark[s]) continue;
    while (tail >= f && mark[order[tail]]) --tail;
    if (tail < f) sysenv_fatal(sys, __FILE__, __LINE__, "t error");
    swapslots(basis, xb, s, order[tail]);
    std::swap(mark[s], mark[order[tail]]);
  }
  for (int32_t p = 0; p < f; ++p)
    if (mark[order[p]]) sysenv_fatal(sys, __FILE__, __LINE__, "Basis permutation");
  for (int32_t p = f; p < dim; ++p)
    if (!mark[order[p]]) {
      sysenv_printf(sys, "\n2. Error basis permutation");
      sysenv_printf(sys, "\nk=%d", p);
      sysenv_fatal(sys, __FILE__, __LINE__, "Basis permutation");
    }
  for (int32_t p = 0; p < dim; ++p) {
    o->P[p] = order[p];
    o->Pinv[order[p]] = p;
  }
  o->dim = f;
  return 0;
}

namespace {

// The orderings work on basis entries; the state keeps its own copy.
void toentries(const purif_state &s, std::vector<purif_basisentry> *e)
{
  e->resize(s.m);
  for (int32_t p = 0; p < s.m; ++p) (*e)[p] = {s.basis[p].kind, s.basis[p].index};
}

void fromentries(purif_state *s, const std::vector<purif_basisentry> &e)
{
  for (int32_t p = 0; p < s->m; ++p) s->basis[p] = {e[p].vt, e[p].j};
}

}  // namespace

int32_t purif_primal_decompose(purif_state *s, purif_order *order, const purif_pattern &a,
                               int32_t nsbrows, const int32_t *sbrows, int32_t d, int32_t nready,
                               const int32_t *ready, lut *lu)
{
  sysenvt *sys = s->sys;
  const int32_t prlev = s->param->prlev;
  systimert start;
  sysenv_timerstart(sys, &start);
  sysenv_printbegin(sys, "Decompose", 3, prlev);
  if (prlev > 4) sysenv_printf(sys, "nrowc: %d", d);
  std::vector<purif_basisentry> entries;
  toentries(*s, &entries);
  purif_order sub{order->m, d, order->P, order->Pinv};
  const int32_t r = purif_primal_reduce(sys, &sub, nsbrows, sbrows, nready, ready, a,
                                        entries.data(), s->xb.data(), s->sk.data());
  fromentries(s, entries);
  if (r != 0) {
    printendtimed(sys, "Decompose", 3, prlev, start);
    return 1;
  }
  d = sub.dim;
  ++s->groups;
  if (prlev > 4) sysenv_printf(sys, " -> nrowc: %d\n", d);
  const int32_t *P = order->P, *Pinv = order->Pinv;
  // The parts of the block: its rows (by position) joined by the columns
  // of its slots and by the ready columns. The block is nonsingular, so
  // each part has as many columns as rows.
  std::vector<int32_t> parent(d);
  for (int32_t q = 0; q < d; ++q) parent[q] = q;
  const auto join = [&](int32_t j) {
    int32_t first = -1;
    for (int64_t t = a.cbeg[j]; t < a.cend[j]; ++t) {
      const int32_t q = Pinv[a.crow[t]];
      if (q >= d) sysenv_fatal(sys, __FILE__, __LINE__, "Column leaves the block");
      const int32_t root = purif_findroot(parent, q);
      if (first < 0)
        first = root;
      else if (root != first)
        parent[root] = first;
    }
  };
  for (int32_t q = 0; q < d; ++q)
    if (s->basis[P[q]].kind == BASVAR_VARIABLE) join(s->basis[P[q]].index);
  for (int32_t t = 0; t < nready; ++t) join(ready[t]);
  // Per part: its rows, its slots and its ready columns (a ready column
  // without entries forms a part of no rows).
  const auto partof = [&](const basvar &e) {
    if (e.kind != BASVAR_VARIABLE) return purif_findroot(parent, Pinv[e.index]);
    const int32_t j = e.index;
    return purif_findroot(parent, Pinv[a.crow[a.cbeg[j]]]);
  };
  std::vector<int32_t> nrows(d + 1, 0), ncols(d + 1, 0);
  std::vector<std::vector<int32_t>> groups(d + 1);
  for (int32_t q = 0; q < d; ++q) {
    ++nrows[purif_findroot(parent, q)];
    ++ncols[partof(s->basis[P[q]])];
  }
  for (int32_t t = 0; t < nready; ++t) {
    const int32_t j = ready[t];
    groups[a.cbeg[j] < a.cend[j] ? purif_findroot(parent, Pinv[a.crow[a.cbeg[j]]]) : d].push_back(
        j);
  }
  bool whole = false;
  for (int32_t q = 0; q < d; ++q)
    if (!groups[q].empty() && nrows[q] != ncols[q]) whole = true;
  int32_t termcode = 0;
  std::vector<int32_t> rows, pos, local(s->m, -1);
  const auto solve = [&](const std::vector<int32_t> &cols) {
    purif_view v;
    v.d = static_cast<int32_t>(rows.size());
    v.pos = pos.data();
    v.rows = rows.data();
    v.local = local.data();
    v.lu = lu;
    for (int32_t k = 0; k < v.d; ++k) local[rows[k]] = k;
    termcode = purif_view_factor(s, v);
    ++s->blockfactors;
    if (termcode == 0)
      termcode = purif_primal_block(s, v, static_cast<int32_t>(cols.size()), cols.data());
    for (int32_t row : rows) local[row] = -1;
  };
  if (whole) {
    // Parts that do not square up: the block is solved as one.
    rows.assign(P, P + d);
    pos.assign(P, P + d);
    std::vector<int32_t> all(ready, ready + nready);
    solve(all);
  } else {
    // A part's rows and slots by position, each part alone.
    // (Lists taken before any part is solved: a part's eliminations keep
    // its slots' columns in its rows.)
    std::vector<int32_t> first(d + 1, -1), next(d, -1), firstpos(d + 1, -1), nextpos(d, -1);
    for (int32_t q = d - 1; q >= 0; --q) {
      const int32_t root = purif_findroot(parent, q);
      next[q] = first[root];
      first[root] = q;
      const int32_t part = partof(s->basis[P[q]]);
      nextpos[q] = firstpos[part];
      firstpos[part] = q;
    }
    for (int32_t root = 0; root <= d && termcode == 0; ++root) {
      if (groups[root].empty()) continue;
      rows.clear();
      pos.clear();
      if (root < d) {
        for (int32_t q = first[root]; q >= 0; q = next[q]) rows.push_back(P[q]);
        for (int32_t q = firstpos[root]; q >= 0; q = nextpos[q]) pos.push_back(P[q]);
      }
      solve(groups[root]);
    }
  }
  printendtimed(sys, "Decompose", 3, prlev, start);
  return termcode;
}

int32_t purif_primal_groups(purif_state *s)
{
  sysenvt *sys = s->sys;
  const int32_t m = s->m, n = s->n;
  const spmatt *acols = s->prob->acols;
  const purif_pattern pat{acols->begin, acols->end, acols->index, s->rbeg.data(), s->rcol.data()};
  std::vector<int32_t> P(m), Pinv(m);
  for (int32_t p = 0; p < m; ++p) P[p] = Pinv[p] = p;
  purif_order order{m, m, P.data(), Pinv.data()};
  std::vector<int32_t> sbrows, sbcols;
  for (int32_t i = 0; i < m; ++i)
    if (s->sk[n + i] == PURIF_SK_SB) sbrows.push_back(i);
  for (int32_t j = 0; j < n; ++j)
    if (s->sk[j] == PURIF_SK_SB) sbcols.push_back(j);
  const int32_t nsbrows = static_cast<int32_t>(sbrows.size());
  std::vector<purif_basisentry> entries;
  toentries(*s, &entries);
  if (purif_primal_reduce(sys, &order, nsbrows, sbrows.data(), static_cast<int32_t>(sbcols.size()),
                          sbcols.data(), pat, entries.data(), s->xb.data(), s->sk.data()) != 0)
    return 1;
  int32_t v = 0, g = 0;
  purif_primal_triangularize(sys, s->param, n, &order, pat, entries.data(), s->sk.data(),
                             s->xb.data(), &v, &g);
  fromentries(s, entries);
  // The slots moved: the factor of the whole basis no longer fits it.
  ludat_invalidate(s->lu);
  const int32_t dim = order.dim;
  // cnt: the entries of each superbasic column in rows not walked yet.
  std::vector<int32_t> cnt(n, 0), ready;
  for (int32_t j : sbcols) {
    for (int64_t t = pat.cbeg[j]; t < pat.cend[j]; ++t) cnt[j] += Pinv[pat.crow[t]] < dim;
    if (cnt[j] == 0) ready.push_back(j);
  }
  lut *lu = nullptr;
  if (ludat_create(sys, std::max(m, 1), std::max(m, 1), &lu) != 0) return 1;
  ludat_puttol(lu, LU_TOL_ABSPIV, ludat_gettol(s->lu, LU_TOL_ABSPIV));
  ludat_puttol(lu, LU_TOL_RELPIV, ludat_gettol(s->lu, LU_TOL_RELPIV));
  int32_t termcode = 0;
  const int32_t prlev = s->param->prlev;
  bool last = false;
  for (int32_t p = 0; p < dim && termcode == 0; ++p) {
    if (p == dim - v) {
      sysenv_printbegin(sys, "Last triangular block", 2, prlev);
      last = true;
    }
    // Each row is walked once, and a superbasic column counted its entries
    // in the rows walked here: a count below zero is a row pattern that
    // disagrees with the columns. (A column pushed out of a block's basis
    // by an artificial turns superbasic with count 0, but its rows are
    // behind the walk.)
    const bool kernel = p >= g && p < dim - v;
    const int32_t row = P[p];
    for (int64_t t = pat.rbeg[row]; t < pat.rbeg[row + 1]; ++t) {
      const int32_t j = pat.rcol[t];
      if (s->sk[j] != PURIF_SK_SB) continue;
      if (--cnt[j] == 0) ready.push_back(j);
      if (cnt[j] >= 0) continue;
      if (kernel) sysenv_fatal(sys, __FILE__, __LINE__, "%s", "");
      if (last) {
        sysenv_printf(sys, "\nj=%d", j);
        sysenv_printf(sys, "\nnnz=%d", cnt[j]);
      }
      sysenv_fatal(sys, __FILE__, __LINE__, "nnzj[j]<0");
    }
    // The leading p + 1 positions can be solved alone in the triangular
    // stretches and at the end of the kernel.
    if (static_cast<int32_t>(ready.size()) >= PURIF_GROUPSIZE && (!kernel || p == dim - v - 1)) {
      termcode = purif_primal_decompose(s, &order, pat, nsbrows, sbrows.data(), p + 1,
                                        static_cast<int32_t>(ready.size()), ready.data(), lu);
      ready.clear();
    }
  }
  if (last) sysenv_printend(sys, "Last triangular block", 2, prlev, nullptr);
  ludat_free(&lu);
  return termcode;
}
