// Orbitope detection inside one symmetry component.
//
// The generators are involutions of the component's elements. A set of
// them forms an orbitope when each swaps two adjacent columns of one
// matrix, element by element along the rows, and the swaps chain the
// columns 0-1, 1-2, ... without branching. The chain test unions the two
// elements of every two-cycle into one row (ROWS) and all elements a chain
// touches into one block (BLOCKS), and counts per element the generators
// that move it: 1 in the two outer columns, 2 in the inner ones. Each
// block whose generator count is one less than its column count becomes a
// matrix: column 0 is an outer column, column 1 its swap partner, and each
// further column follows the generator that does not lead back.
#include <algorithm>
#include <new>

#include "cmio/include/miores.h"
#include "cmio/include/orbitalpartition.h"
#include "cmio/include/orbitope.h"

namespace {

struct triple {
  int32_t e, row, block;
};

struct chains {
  const std::vector<const int32_t *> &perms;
  int32_t r, n;
  ZLMI_orbitalpartition rows, blocks;
  std::vector<int32_t> deg, last, pos;
  std::vector<triple> triples;
};

// The two-cycles (a, b), a < b, of perm in increasing a.
void twocycles(const int32_t *perm, int32_t n, std::vector<std::pair<int32_t, int32_t>> *cyc)
{
  cyc->clear();
  for (int32_t a = 0; a < n; ++a)
    if (perm[a] > a) cyc->emplace_back(a, perm[a]);
}

bool samerow(chains *w, int32_t a, int32_t b) { return ZLMI_orbitalpartition_same(&w->rows, a, b); }

bool sameblock(chains *w, int32_t a, int32_t b)
{
  return ZLMI_orbitalpartition_same(&w->blocks, a, b);
}

// Phase 1 for generator g: false when it breaks the chain structure.
bool chaintest(chains *w, int32_t g, std::vector<std::pair<int32_t, int32_t>> *cyc)
{
  const int32_t *perm = w->perms[static_cast<size_t>(g)];
  twocycles(perm, w->n, cyc);
  if (cyc->empty()) return false;
  int32_t a0 = -1, b0 = -1, d0 = 0, d1 = 0;
  for (size_t t = 0; t < cyc->size(); ++t) {
    const auto [a, b] = (*cyc)[t];
    if (perm[b] != a) return false;  // not an involution
    if (samerow(w, a, b) || sameblock(w, a, b)) return false;
    const int32_t ra = ZLMI_orbitalpartition_getrep(&w->rows, a);
    const int32_t rb = ZLMI_orbitalpartition_getrep(&w->rows, b);
    if (w->last[static_cast<size_t>(ra)] == g || w->last[static_cast<size_t>(rb)] == g)
      return false;
    const int32_t da = w->deg[static_cast<size_t>(a)], db = w->deg[static_cast<size_t>(b)];
    if (t == 0) {
      if (da == 2 || db == 2) return false;
      a0 = a, b0 = b, d0 = da, d1 = db;
    } else {
      if (!((da == d0 && db == d1) || (da == d1 && db == d0))) return false;
      if (d0 > 0 && !sameblock(w, a, a0) && !sameblock(w, b, a0)) return false;
      if (d1 > 0 && !sameblock(w, a, b0) && !sameblock(w, b, b0)) return false;
    }
    w->last[static_cast<size_t>(ra)] = g;
    w->last[static_cast<size_t>(rb)] = g;
  }
  for (const auto &[a, b] : *cyc) {
    ++w->deg[static_cast<size_t>(a)];
    ++w->deg[static_cast<size_t>(b)];
    ZLMI_orbitalpartition_join(&w->rows, a, b);
    ZLMI_orbitalpartition_join(&w->blocks, a, a0);
    ZLMI_orbitalpartition_join(&w->blocks, b, a0);
  }
  return true;
}

// Puts generator g into the first free of the two slots of a first-row
// position; false when both are taken.
bool putslot(std::vector<int32_t> *slota, std::vector<int32_t> *slotb, int32_t q, int32_t g)
{
  auto &a = (*slota)[static_cast<size_t>(q)];
  auto &b = (*slotb)[static_cast<size_t>(q)];
  if (a < 0)
    a = g;
  else if (b < 0)
    b = g;
  else
    return false;
  return true;
}

// Phase 3 for the block of triples [s, k): the matrix, or false when the
// block is no orbitope.
bool assemble(chains *w, size_t s, size_t k, std::vector<int32_t> *matrix, int32_t *ncols)
{
  const int32_t r = w->r;
  const auto cols = static_cast<int32_t>((k - s) / static_cast<size_t>(r));
  size_t f = s;
  while (f < k && w->triples[f].row == w->triples[s].row) ++f;
  const auto nfirst = static_cast<int32_t>(f - s);
  if (nfirst > cols || cols < 2) return false;
  // First-row position of an element of this block's first row, or -1.
  auto firstpos = [&](int32_t e) {
    const int32_t q = w->pos[static_cast<size_t>(e)] - static_cast<int32_t>(s);
    return q >= 0 && q < nfirst ? q : -1;
  };
  std::vector<int32_t> slota(static_cast<size_t>(nfirst), -1), slotb(slota);
  int32_t endpos = -1, count = 0;
  for (size_t g = 0; g < w->perms.size(); ++g) {
    const int32_t *perm = w->perms[g];
    int32_t e = -1;
    for (size_t t = s; t < f; ++t)
      if (perm[w->triples[t].e] != w->triples[t].e) {
        e = w->triples[t].e;
        break;
      }
    if (e < 0) continue;
    const int32_t ge = perm[e], qe = firstpos(e), qg = firstpos(ge);
    if (qe < 0 || qg < 0) return false;
    if (w->deg[static_cast<size_t>(e)] == 1)
      endpos = qe;
    else if (w->deg[static_cast<size_t>(ge)] == 1)
      endpos = qg;
    if (!putslot(&slota, &slotb, qe, static_cast<int32_t>(g)) ||
        !putslot(&slota, &slotb, qg, static_cast<int32_t>(g)))
      return false;
    ++count;
  }
  if (count + 1 != cols || endpos < 0) return false;
  matrix->assign(static_cast<size_t>(r) * static_cast<size_t>(cols), -1);
  auto at = [&](int32_t i, int32_t j) -> int32_t & {
    return (*matrix)[static_cast<size_t>(i) + static_cast<size_t>(r) * static_cast<size_t>(j)];
  };
  const int32_t d = w->triples[s + static_cast<size_t>(endpos)].e;
  const int32_t *P = w->perms[static_cast<size_t>(slota[static_cast<size_t>(endpos)])];
  at(0, 0) = d;
  at(0, 1) = P[d];
  int32_t i = 1;
  for (int32_t x = 0; x < w->n; ++x) {
    const int32_t y = P[x];
    if (y <= x || x == d || y == d) continue;
    if (i >= r) return false;
    const bool xouter = w->deg[static_cast<size_t>(x)] == 1;
    at(i, 0) = xouter ? x : y;
    at(i, 1) = xouter ? y : x;
    ++i;
  }
  if (i != r) return false;
  for (int32_t c = 1; c + 1 < cols; ++c) {
    const int32_t t = at(0, c), q = firstpos(t);
    if (q < 0) return false;
    int32_t G = slota[static_cast<size_t>(q)];
    if (G >= 0 && w->perms[static_cast<size_t>(G)][t] == at(0, c - 1))
      G = slotb[static_cast<size_t>(q)];
    if (G < 0) return false;
    for (int32_t row = 0; row < r; ++row)
      at(row, c + 1) = w->perms[static_cast<size_t>(G)][at(row, c)];
  }
  // Every element at most once: the chain test promises it, the matrix
  // keeps it.
  std::vector<char> seen(static_cast<size_t>(w->n), 0);
  for (const int32_t e : *matrix) {
    if (e < 0 || e >= w->n || seen[static_cast<size_t>(e)]) return false;
    seen[static_cast<size_t>(e)] = 1;
  }
  *ncols = cols;
  return true;
}

int32_t detect(const std::vector<const int32_t *> &perms, int32_t r, int32_t n,
               std::vector<ZLMI_orbitope> *list)
{
  if (r < 1 || n < 2) return ZLMI_RES_OK;
  chains w{perms, r, n, {}, {}, {}, {}, {}, {}};
  ZLMI_orbitalpartition_init(&w.rows, n);
  ZLMI_orbitalpartition_init(&w.blocks, n);
  w.deg.assign(static_cast<size_t>(n), 0);
  w.last.assign(static_cast<size_t>(n), -1);
  w.pos.assign(static_cast<size_t>(n), -1);
  std::vector<std::pair<int32_t, int32_t>> cyc;
  for (size_t g = 0; g < perms.size(); ++g)
    if (!chaintest(&w, static_cast<int32_t>(g), &cyc)) return ZLMI_RES_OK;

  for (int32_t e = 0; e < n; ++e)
    if (w.deg[static_cast<size_t>(e)] > 0)
      w.triples.push_back({e, ZLMI_orbitalpartition_getrep(&w.rows, e),
                           ZLMI_orbitalpartition_getrep(&w.blocks, e)});
  if (w.triples.size() % static_cast<size_t>(r) != 0) return ZLMI_RES_OK;
  std::stable_sort(w.triples.begin(), w.triples.end(), [](const triple &a, const triple &b) {
    return a.block != b.block ? a.block < b.block : a.row < b.row;
  });
  for (size_t t = 0; t < w.triples.size(); ++t)
    w.pos[static_cast<size_t>(w.triples[t].e)] = static_cast<int32_t>(t);

  if (w.triples.size() < 2) return ZLMI_RES_OK;
  std::vector<int32_t> matrix;
  for (size_t s = 0, k = 0; s < w.triples.size(); s = k) {
    k = s;
    while (k < w.triples.size() && w.triples[k].block == w.triples[s].block) ++k;
    int32_t cols = 0;
    if (!assemble(&w, s, k, &matrix, &cols)) continue;
    ZLMI_orbitope o;
    ZLMI_orbitope_init(&o, r, cols);
    o.matrix = matrix;
    list->push_back(std::move(o));
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_orbitope_detect(const std::vector<const int32_t *> &perms, int32_t r, int32_t n,
                             std::vector<ZLMI_orbitope> *list)
{
  try {
    return detect(perms, r, n, list);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}
