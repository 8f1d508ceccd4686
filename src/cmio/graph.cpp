#include "cmio/include/graph.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

using colouring = std::vector<int32_t>;

int32_t numcolours(const colouring &c)
{
  return c.empty() ? 0 : *std::max_element(c.begin(), c.end()) + 1;
}

// Renumbers vertices by their keys in ascending key order.
template <typename Key>
colouring renumber(const std::vector<Key> &key)
{
  std::vector<int32_t> order(key.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
  });
  colouring c(key.size(), 0);
  int32_t next = -1;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || key[static_cast<size_t>(order[k - 1])] < key[static_cast<size_t>(order[k])])
      ++next;
    c[static_cast<size_t>(order[k])] = next;
  }
  return c;
}

// The colouring by (c, h) in ascending order: each colour of c split by
// the values h of its vertices, colours numbered in that order. A counting
// sort by colour, then a sort of each cell of two or more by h.
colouring splitcells(const colouring &c, const std::vector<uint64_t> &h,
                     std::vector<int32_t> *order, std::vector<int32_t> *start)
{
  const auto nc = static_cast<size_t>(numcolours(c));
  start->assign(nc + 1, 0);
  for (int32_t k : c) ++(*start)[static_cast<size_t>(k) + 1];
  for (size_t k = 0; k < nc; ++k) (*start)[k + 1] += (*start)[k];
  order->resize(c.size());
  std::vector<int32_t> next(start->begin(), start->end() - 1);
  for (size_t v = 0; v < c.size(); ++v)
    (*order)[static_cast<size_t>(next[static_cast<size_t>(c[v])]++)] = static_cast<int32_t>(v);
  colouring out(c.size(), 0);
  int32_t colour = -1;
  for (size_t k = 0; k < nc; ++k) {
    const auto b = order->begin() + (*start)[k], e = order->begin() + (*start)[k + 1];
    if (e - b > 1)
      std::sort(b, e, [&](int32_t x, int32_t y) {
        const uint64_t hx = h[static_cast<size_t>(x)], hy = h[static_cast<size_t>(y)];
        return hx < hy || (hx == hy && x < y);
      });
    for (auto it = b; it != e; ++it) {
      if (it == b || h[static_cast<size_t>(*(it - 1))] != h[static_cast<size_t>(*it)]) ++colour;
      out[static_cast<size_t>(*it)] = colour;
    }
  }
  return out;
}

// A well-mixed 64-bit image of a colour; sums of images stand for multisets
// of colours.
uint64_t colourimage(int32_t colour)
{
  uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(colour)) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The coarsest equitable refinement of c; a coarser one when the work
// passes the limit (the search then ends, and generators are checked anyway).
// Each round splits the colours by the multiset of the neighbours' colours,
// kept as the sum of their images (two different multisets with one sum
// would merge cells: a coarser colouring, which can only cost generators).
colouring refine(const ZLMI_symgraph &g, colouring c, int64_t *work, int64_t limit)
{
  int32_t count = numcolours(c);
  std::vector<uint64_t> h(c.size());
  std::vector<int32_t> order, start;
  for (;;) {
    for (size_t v = 0; v < c.size(); ++v) {
      uint64_t sum = 0;
      for (int32_t w : g.adj[v]) sum += colourimage(c[static_cast<size_t>(w)]);
      h[v] = sum;
      *work += static_cast<int64_t>(g.adj[v].size()) + 1;
    }
    colouring next = splitcells(c, h, &order, &start);
    const int32_t nextcount = numcolours(next);
    c = std::move(next);
    if (nextcount == count || *work > limit) return c;
    count = nextcount;
  }
}

// Vertex v made a colour of its own (placed right after the rest of its
// colour), then refined; v's colour holds two or more vertices.
colouring individualize(const ZLMI_symgraph &g, const colouring &c, int32_t v, int64_t *work,
                        int64_t limit)
{
  const int32_t cv = c[static_cast<size_t>(v)];
  colouring d(c.size());
  for (size_t u = 0; u < c.size(); ++u)
    d[u] = c[u] + (c[u] > cv ? 1 : 0) + (static_cast<int32_t>(u) == v ? 1 : 0);
  return refine(g, std::move(d), work, limit);
}

// The vertices of the smallest colour held by two or more (empty when the
// colouring is discrete), ascending.
std::vector<int32_t> targetcell(const colouring &c)
{
  std::vector<int32_t> size(static_cast<size_t>(numcolours(c)), 0);
  for (int32_t k : c) ++size[static_cast<size_t>(k)];
  std::vector<int32_t> cell;
  const auto it = std::find_if(size.begin(), size.end(), [](int32_t s) { return s >= 2; });
  if (it == size.end()) return cell;
  const auto k = static_cast<int32_t>(it - size.begin());
  for (size_t v = 0; v < c.size(); ++v)
    if (c[v] == k) cell.push_back(static_cast<int32_t>(v));
  return cell;
}

// Whether two colourings have the same number of vertices in each colour.
// Refinement is invariant under automorphisms and numbers its colours
// canonically, so the colourings along the image of a path under an
// automorphism have the sizes of the path's colourings.
bool sameprofile(const colouring &a, const colouring &b)
{
  if (numcolours(a) != numcolours(b)) return false;
  std::vector<int32_t> size(static_cast<size_t>(numcolours(a)), 0);
  for (int32_t k : a) ++size[static_cast<size_t>(k)];
  for (int32_t k : b) --size[static_cast<size_t>(k)];
  return std::all_of(size.begin(), size.end(), [](int32_t v) { return v == 0; });
}

// Continues a path from c, at depth depth of the first path (whose
// colourings are path), by the first-path rule down to a discrete colouring
// (leaf). false when the path leaves the first path's profile, which no
// image of the first path does, or the work runs out.
bool descend(const ZLMI_symgraph &g, colouring c, const std::vector<colouring> &path, size_t depth,
             int64_t *work, int64_t limit, colouring *leaf)
{
  for (;; ++depth) {
    if (depth >= path.size() || !sameprofile(c, path[depth])) return false;
    if (targetcell(c).empty()) {
      *leaf = std::move(c);
      return true;
    }
    if (*work > limit) return false;
    c = individualize(g, c, targetcell(c)[0], work, limit);
  }
}

}  // namespace

int32_t ZLMI_symgraph_addvertex(ZLMI_symgraph *g)
{
  g->adj.emplace_back();
  return static_cast<int32_t>(g->adj.size()) - 1;
}

void ZLMI_symgraph_addedge(ZLMI_symgraph *g, int32_t a, int32_t b)
{
  g->adj[static_cast<size_t>(a)].push_back(b);
  g->adj[static_cast<size_t>(b)].push_back(a);
}

int32_t ZLMI_symgraph_getnumvertices(const ZLMI_symgraph &g)
{
  return static_cast<int32_t>(g.adj.size());
}

bool ZLMI_symgraph_isautomorphism(const ZLMI_symgraph &g, const std::vector<int32_t> &colour,
                                  const std::vector<int32_t> &perm)
{
  const size_t n = g.adj.size();
  if (perm.size() != n) return false;
  std::vector<char> seen(n, 0);
  for (size_t v = 0; v < n; ++v) {
    const int32_t w = perm[v];
    if (w < 0 || static_cast<size_t>(w) >= n || seen[static_cast<size_t>(w)]) return false;
    seen[static_cast<size_t>(w)] = 1;
    if (colour[v] != colour[static_cast<size_t>(w)]) return false;
  }
  std::vector<int32_t> a, b;
  for (size_t v = 0; v < n; ++v) {
    const auto &adjv = g.adj[v];
    const auto &adjw = g.adj[static_cast<size_t>(perm[v])];
    if (adjv.size() != adjw.size()) return false;
    a.clear();
    for (int32_t u : adjv) a.push_back(perm[static_cast<size_t>(u)]);
    b.assign(adjw.begin(), adjw.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return false;
  }
  return true;
}

void ZLMI_symgraph_findgenerators(const ZLMI_symgraph &g, const std::vector<int32_t> &colour,
                                  const std::vector<char> &relevant, int64_t worklimit,
                                  int64_t *work, std::vector<ZLMI_symperm> *generators,
                                  ZLMI_orbitalpartition *orbits, std::vector<int32_t> *path)
{
  const auto n = static_cast<int32_t>(g.adj.size());
  generators->clear();
  path->clear();
  ZLMI_orbitalpartition_init(orbits, n);
  // Relevant vertices first, then by colour.
  std::vector<std::pair<int32_t, int32_t>> key(static_cast<size_t>(n));
  for (size_t v = 0; v < key.size(); ++v) key[v] = {relevant[v] ? 0 : 1, colour[v]};
  colouring c = refine(g, renumber(key), work, worklimit);
  // The first path; its colourings are kept, within a memory bound.
  constexpr int64_t maxkept = 50000000;
  std::vector<colouring> level;
  std::vector<std::vector<int32_t>> cells;
  for (;;) {
    std::vector<int32_t> cell = targetcell(c);
    if (cell.empty()) break;
    if (*work > worklimit || static_cast<int64_t>(level.size() + 1) * n > maxkept) return;
    level.push_back(c);
    path->push_back(cell[0]);
    c = individualize(g, c, cell[0], work, worklimit);
    cells.push_back(std::move(cell));
  }
  const colouring first = c;
  level.push_back(first);  // the first path's colourings, down to its leaf
  std::vector<int32_t> firstvertex(static_cast<size_t>(n)), leafvertex(static_cast<size_t>(n));
  for (int32_t v = 0; v < n; ++v)
    firstvertex[static_cast<size_t>(first[static_cast<size_t>(v)])] = v;
  std::vector<int32_t> perm(static_cast<size_t>(n));
  colouring leaf;
  // A graph that is regular without being symmetric leads every path to a
  // leaf that is no automorphism: the search gives up after 100 such
  // leaves in a row.
  int32_t misses = 0;
  for (size_t l = cells.size(); l-- > 0;) {
    const int32_t chosen = cells[l][0];
    for (size_t k = 1; k < cells[l].size(); ++k) {
      if (*work > worklimit || misses >= 100) return;
      const int32_t w = cells[l][k];
      if (ZLMI_orbitalpartition_same(orbits, w, chosen)) continue;
      if (!descend(g, individualize(g, level[l], w, work, worklimit), level, l + 1, work, worklimit,
                   &leaf)) {
        if (*work > worklimit) return;
        ++misses;
        continue;
      }
      for (int32_t v = 0; v < n; ++v)
        leafvertex[static_cast<size_t>(leaf[static_cast<size_t>(v)])] = v;
      bool movesrelevant = false;
      for (int32_t k2 = 0; k2 < n; ++k2) {
        const int32_t from = firstvertex[static_cast<size_t>(k2)],
                      to = leafvertex[static_cast<size_t>(k2)];
        perm[static_cast<size_t>(from)] = to;
        if (from != to && relevant[static_cast<size_t>(from)]) movesrelevant = true;
      }
      if (!movesrelevant || !ZLMI_symgraph_isautomorphism(g, colour, perm)) {
        ++misses;
        continue;
      }
      misses = 0;
      for (int32_t v = 0; v < n; ++v)
        ZLMI_orbitalpartition_join(orbits, v, perm[static_cast<size_t>(v)]);
      generators->push_back({perm, static_cast<int32_t>(l)});
    }
  }
}
