#include "cmio/include/graph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

namespace {

// One entry of the refinement trace: the count the piece's vertices had,
// the piece's first position and its size.
struct traceentry {
  int32_t count, first, size;
  bool operator==(const traceentry &o) const
  {
    return count == o.count && first == o.first && size == o.size;
  }
};

// Where the refinement compares its trace: the first leaf's trace and the
// end of the current level's part of it (absent before the first leaf).
struct tracecheck {
  const std::vector<traceentry> *reference = nullptr;
  size_t end = 0;
  bool ok = true;
};

}  // namespace

// ---- The ordered partition ------------------------------------------------------------------

void ZLMI_sympartition_init(ZLMI_sympartition *p, int32_t n)
{
  const auto un = static_cast<size_t>(n);
  p->n = n;
  p->elem.resize(un);
  p->pos.resize(un);
  for (int32_t v = 0; v < n; ++v)
    p->elem[static_cast<size_t>(v)] = p->pos[static_cast<size_t>(v)] = v;
  p->cell.assign(un, 0);
  p->cells.assign(un, ZLMI_symcell());
  if (n > 0) p->cells[0].size = n;
  p->splits.clear();
  p->numsingletons = n == 1 ? 1 : 0;
  p->queue.clear();
  p->count.assign(un, 0);
}

int32_t ZLMI_sympartition_split(ZLMI_sympartition *p, int32_t c, int32_t a)
{
  ZLMI_symcell &cell = p->cells[static_cast<size_t>(c)];
  const int32_t q = c + a;
  ZLMI_symcell &piece = p->cells[static_cast<size_t>(q)];
  piece = ZLMI_symcell();
  piece.size = cell.size - a;
  cell.size = a;
  p->splits.push_back(q);
  if (a == 1) ++p->numsingletons;
  if (piece.size == 1) ++p->numsingletons;
  for (int32_t k = q; k < q + piece.size; ++k)
    p->cell[static_cast<size_t>(p->elem[static_cast<size_t>(k)])] = q;
  return q;
}

void ZLMI_sympartition_backtrack(ZLMI_sympartition *p, size_t depth)
{
  while (p->splits.size() > depth) {
    const int32_t q = p->splits.back();
    p->splits.pop_back();
    const int32_t c = p->cell[static_cast<size_t>(p->elem[static_cast<size_t>(q) - 1])];
    ZLMI_symcell &cell = p->cells[static_cast<size_t>(c)];
    const int32_t size = p->cells[static_cast<size_t>(q)].size;
    if (cell.size == 1) --p->numsingletons;
    if (size == 1) --p->numsingletons;
    for (int32_t k = q; k < q + size; ++k)
      p->cell[static_cast<size_t>(p->elem[static_cast<size_t>(k)])] = c;
    cell.size += size;
  }
}

namespace {

void swappositions(ZLMI_sympartition *p, int32_t a, int32_t b)
{
  const int32_t u = p->elem[static_cast<size_t>(a)], w = p->elem[static_cast<size_t>(b)];
  p->elem[static_cast<size_t>(a)] = w;
  p->elem[static_cast<size_t>(b)] = u;
  p->pos[static_cast<size_t>(w)] = a;
  p->pos[static_cast<size_t>(u)] = b;
}

// Queues a cell once; singletons go in front, they split fastest.
void enqueue(ZLMI_sympartition *p, int32_t c)
{
  ZLMI_symcell &cell = p->cells[static_cast<size_t>(c)];
  if (cell.inqueue) return;
  cell.inqueue = 1;
  if (cell.size == 1)
    p->queue.push_front(c);
  else
    p->queue.push_back(c);
}

}  // namespace

int32_t ZLMI_sympartition_individualize(ZLMI_sympartition *p, int32_t v)
{
  const int32_t c = p->cell[static_cast<size_t>(v)];
  const int32_t last = c + p->cells[static_cast<size_t>(c)].size - 1;
  swappositions(p, p->pos[static_cast<size_t>(v)], last);
  return ZLMI_sympartition_split(p, c, last - c);
}

void ZLMI_sympartition_splittouched(ZLMI_sympartition *p, int32_t c)
{
  ZLMI_symcell &cell = p->cells[static_cast<size_t>(c)];
  const auto nt = static_cast<int32_t>(cell.touched.size());
  const int32_t boundary = c + cell.size - nt;
  int32_t scan = boundary;
  for (const int32_t w : cell.touched) {
    if (p->pos[static_cast<size_t>(w)] >= boundary) continue;
    while (p->count[static_cast<size_t>(p->elem[static_cast<size_t>(scan)])] > 0) ++scan;
    swappositions(p, p->pos[static_cast<size_t>(w)], scan);
  }
}

void ZLMI_sympartition_splitbycount(ZLMI_sympartition *p, int32_t c, std::vector<int32_t> *pieces,
                                    int64_t *work)
{
  pieces->assign(1, c);
  ZLMI_symcell &cell = p->cells[static_cast<size_t>(c)];
  std::vector<int32_t> &touched = cell.touched;
  const auto nt = static_cast<int32_t>(touched.size());
  const auto countof = [&](int32_t w) { return p->count[static_cast<size_t>(w)]; };
  std::sort(touched.begin(), touched.end(), [&](int32_t a, int32_t b) {
    return countof(a) < countof(b) || (countof(a) == countof(b) && a < b);
  });
  const int32_t size = cell.size;
  if (nt < size || countof(touched.front()) != countof(touched.back())) {
    // Untouched vertices first, then the touched ones by ascending count.
    ZLMI_sympartition_splittouched(p, c);
    const int32_t boundary = c + size - nt;
    for (int32_t k = 0; k < nt; ++k) {
      const int32_t w = touched[static_cast<size_t>(k)];
      p->elem[static_cast<size_t>(boundary + k)] = w;
      p->pos[static_cast<size_t>(w)] = boundary + k;
    }
    int32_t current = c;
    if (nt < size) {
      ++*work;
      current = ZLMI_sympartition_split(p, c, size - nt);
      pieces->push_back(current);
    }
    for (int32_t k = 1; k < nt; ++k)
      if (countof(touched[static_cast<size_t>(k)]) !=
          countof(touched[static_cast<size_t>(k) - 1])) {
        current = ZLMI_sympartition_split(p, current, boundary + k - current);
        pieces->push_back(current);
      }
  }
  // The pieces' counts, for the trace: 0 for the untouched ones.
  p->piececount.clear();
  for (const int32_t q : *pieces) p->piececount.push_back(countof(p->elem[static_cast<size_t>(q)]));
  for (const int32_t w : touched) p->count[static_cast<size_t>(w)] = 0;
  touched.clear();
}

namespace {

// Refines the partition from the queued cells to the coarsest equitable
// one finer than it. With a trace, every piece a touched cell leaves is
// recorded and, with a check, compared with the first leaf's trace: on a
// difference the refinement stops (the check's ok cleared) with the queue
// emptied and all counts reset.
void ZLMI_sympartition_refine(const ZLMI_symgraph &g, ZLMI_sympartition *p,
                              std::vector<traceentry> *trace, tracecheck *check, int64_t *work)
{
  std::vector<int32_t> touchedcells, pieces;
  bool stop = false;
  while (!p->queue.empty() && !stop) {
    const int32_t s = p->queue.front();
    p->queue.pop_front();
    p->cells[static_cast<size_t>(s)].inqueue = 0;
    ++*work;
    touchedcells.clear();
    const int32_t end = s + p->cells[static_cast<size_t>(s)].size;
    for (int32_t k = s; k < end; ++k)
      for (const int32_t w : g.adj[static_cast<size_t>(p->elem[static_cast<size_t>(k)])]) {
        ++*work;
        const int32_t x = p->cell[static_cast<size_t>(w)];
        ZLMI_symcell &cell = p->cells[static_cast<size_t>(x)];
        if (cell.size == 1) continue;
        if (p->count[static_cast<size_t>(w)]++ == 0) {
          if (cell.touched.empty()) touchedcells.push_back(x);
          cell.touched.push_back(w);
        }
      }
    // Cells in position order, so that the trace does not depend on
    // vertex numbers.
    std::sort(touchedcells.begin(), touchedcells.end());
    for (const int32_t x : touchedcells) {
      ZLMI_symcell &cell = p->cells[static_cast<size_t>(x)];
      if (stop) {
        for (const int32_t w : cell.touched) p->count[static_cast<size_t>(w)] = 0;
        cell.touched.clear();
        continue;
      }
      const bool queued = cell.inqueue != 0;
      ZLMI_sympartition_splitbycount(p, x, &pieces, work);
      if (trace) {
        for (size_t k = 0; k < pieces.size() && !stop; ++k) {
          const traceentry e{p->piececount[k], pieces[k],
                             p->cells[static_cast<size_t>(pieces[k])].size};
          if (check && check->reference) {
            const size_t at = trace->size();
            if (at >= check->end || !((*check->reference)[at] == e)) {
              check->ok = false;
              stop = true;
              break;
            }
          }
          trace->push_back(e);
        }
      }
      if (pieces.size() < 2) continue;
      if (queued) {
        for (size_t k = 1; k < pieces.size(); ++k) enqueue(p, pieces[k]);
        continue;
      }
      // Hopcroft's rule: all pieces but the largest.
      size_t largest = 0;
      for (size_t k = 1; k < pieces.size(); ++k)
        if (p->cells[static_cast<size_t>(pieces[k])].size >
            p->cells[static_cast<size_t>(pieces[largest])].size)
          largest = k;
      for (size_t k = 0; k < pieces.size(); ++k)
        if (k != largest || p->cells[static_cast<size_t>(pieces[k])].size == 1)
          enqueue(p, pieces[k]);
    }
  }
  for (const int32_t c : p->queue) p->cells[static_cast<size_t>(c)].inqueue = 0;
  p->queue.clear();
}

// The first cell of two or more vertices in position order, -1 when the
// partition is discrete.
int32_t firstnonsingleton(const ZLMI_sympartition &p)
{
  if (p.numsingletons == p.n) return -1;
  for (int32_t c = 0; c < p.n; c += p.cells[static_cast<size_t>(c)].size)
    if (p.cells[static_cast<size_t>(c)].size > 1) return c;
  return -1;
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
  const auto un = static_cast<size_t>(n);
  generators->clear();
  path->clear();
  ZLMI_orbitalpartition_init(orbits, n);
  if (n == 0) return;
  // Initial partition: relevant vertices first, then by colour, then by
  // the number of neighbours; every cell queued and refined.
  ZLMI_sympartition p;
  ZLMI_sympartition_init(&p, n);
  const auto key = [&](int32_t v) {
    const auto u = static_cast<size_t>(v);
    return std::tuple<int32_t, int32_t, size_t>(relevant[u] ? 0 : 1, colour[u], g.adj[u].size());
  };
  std::stable_sort(p.elem.begin(), p.elem.end(),
                   [&](int32_t a, int32_t b) { return key(a) < key(b); });
  int32_t first = 0;
  for (int32_t k = 0; k <= n; ++k) {
    if (k < n) p.pos[static_cast<size_t>(p.elem[static_cast<size_t>(k)])] = k;
    if (k == n ||
        (k > 0 && key(p.elem[static_cast<size_t>(k) - 1]) < key(p.elem[static_cast<size_t>(k)]))) {
      p.cells[static_cast<size_t>(first)] = ZLMI_symcell();
      p.cells[static_cast<size_t>(first)].size = k - first;
      for (int32_t m = first; m < k; ++m)
        p.cell[static_cast<size_t>(p.elem[static_cast<size_t>(m)])] = first;
      first = k;
    }
  }
  p.numsingletons = 0;
  for (int32_t c = 0; c < n; c += p.cells[static_cast<size_t>(c)].size) {
    if (p.cells[static_cast<size_t>(c)].size == 1) ++p.numsingletons;
    enqueue(&p, c);
  }
  ZLMI_sympartition_refine(g, &p, nullptr, nullptr, work);
  const int32_t root = firstnonsingleton(p);
  if (root < 0) return;

  // The search tree, depth first. A node individualizes the vertices of
  // its target's cell one after the other, smallest first.
  struct firstpathlevel {
    int32_t candidate, start, length;
  };
  std::vector<ZLMI_symnode> stack;
  std::vector<traceentry> trace, reference;
  std::vector<firstpathlevel> firstpath;
  std::vector<int32_t> referencelabels, perm(un);
  bool haveleaf = false, tail = false;
  constexpr int32_t never = std::numeric_limits<int32_t>::max();
  const int32_t roottarget = p.elem[static_cast<size_t>(root)];
  // Below the first level whose target is irrelevant, every relevant
  // vertex is fixed: that part of the tree is searched only for the first
  // leaf and where the first path needs it.
  int32_t relevancedepth = relevant[static_cast<size_t>(roottarget)] ? never : 0;
  auto prunedepth = static_cast<size_t>(n);
  int64_t searchwork = 0;
  // A graph that is regular without being symmetric leads paths to leaves
  // whose labellings are no automorphism: the search gives up after 100
  // such leaves in a row.
  int32_t misses = 0;
  stack.push_back({roottarget, -1, p.splits.size(), 0, 0, 0});
  while (!stack.empty() && searchwork <= worklimit && misses < 100) {
    const size_t t = stack.size() - 1;
    if (haveleaf) {
      if (static_cast<int64_t>(stack.size()) == relevancedepth) {
        tail = true;
      } else if (!tail && static_cast<int64_t>(stack.size()) > relevancedepth) {
        stack.pop_back();
        continue;
      }
    }
    if (stack[t].done) {
      stack.pop_back();
      continue;
    }
    ZLMI_sympartition_backtrack(&p, stack[t].splitdepth);
    const int32_t c = p.cell[static_cast<size_t>(stack[t].target)];
    const int32_t csize = p.cells[static_cast<size_t>(c)].size;
    int32_t candidate = -1;
    for (int32_t k = c; k < c + csize; ++k) {
      const int32_t v = p.elem[static_cast<size_t>(k)];
      if (v <= stack[t].last || (candidate >= 0 && v >= candidate)) continue;
      if (stack[t].orbitpruned && !ZLMI_orbitalpartition_isrep(orbits, v)) continue;
      candidate = v;
    }
    if (candidate < 0) {
      if (stack[t].orbitpruned && stack.size() == prunedepth &&
          ZLMI_orbitalpartition_getsize(orbits, firstpath[t].candidate) == csize)
        prunedepth = t;
      stack.pop_back();
      continue;
    }
    stack[t].last = candidate;
    trace.resize(stack[t].tracelength);
    tracecheck check;
    if (haveleaf) {
      check.reference = &reference;
      check.end =
          static_cast<size_t>(firstpath[t].start) + static_cast<size_t>(firstpath[t].length);
    }
    const int32_t single = ZLMI_sympartition_individualize(&p, candidate);
    if (p.cells[static_cast<size_t>(c)].size == 1) enqueue(&p, c);
    enqueue(&p, single);
    ZLMI_sympartition_refine(g, &p, &trace, &check, &searchwork);
    const int32_t next = firstnonsingleton(p);
    const auto pushchild = [&] {
      const int32_t target = p.elem[static_cast<size_t>(next)];
      if (!relevant[static_cast<size_t>(target)])
        relevancedepth = std::min(relevancedepth, static_cast<int32_t>(stack.size()));
      stack.push_back({target, -1, p.splits.size(), trace.size(), 0, 0});
    };
    if (!haveleaf) {
      if (next >= 0) {
        pushchild();
        continue;
      }
      // The first leaf.
      firstpath.resize(stack.size());
      for (size_t i = 0; i < stack.size(); ++i) {
        const size_t end = i + 1 < stack.size() ? stack[i + 1].tracelength : trace.size();
        firstpath[i] = {stack[i].last, static_cast<int32_t>(stack[i].tracelength),
                        static_cast<int32_t>(end - stack[i].tracelength)};
        stack[i].orbitpruned = 1;
        path->push_back(stack[i].last);
      }
      reference = trace;
      referencelabels = p.elem;
      prunedepth = stack.size();
      haveleaf = true;
      continue;
    }
    if (!check.ok ||
        trace.size() - stack[t].tracelength < static_cast<size_t>(firstpath[t].length)) {
      // Diverged from the first path's trace: no leaf below is its image.
      if (stack.size() > prunedepth)
        for (size_t i = prunedepth; i < stack.size(); ++i) stack[i].done = 1;
      continue;
    }
    if (next >= 0) {
      if (t + 1 < firstpath.size()) pushchild();
      continue;
    }
    // A leaf with the first leaf's trace: the map of the first leaf's
    // labelling onto this one, kept when it is an automorphism.
    bool moves = false;
    for (size_t k = 0; k < un; ++k) {
      const int32_t from = referencelabels[k], to = p.elem[k];
      perm[static_cast<size_t>(from)] = to;
      if (from != to && relevant[static_cast<size_t>(from)]) moves = true;
    }
    if (!ZLMI_symgraph_isautomorphism(g, colour, perm)) {
      ++misses;
      continue;
    }
    misses = 0;
    size_t deepest = 0;
    for (size_t i = stack.size(); i-- > 0;)
      if (stack[i].orbitpruned) {
        deepest = i;
        break;
      }
    if (moves) {
      for (int32_t v = 0; v < n; ++v)
        if (perm[static_cast<size_t>(v)] != v)
          ZLMI_orbitalpartition_join(orbits, v, perm[static_cast<size_t>(v)]);
      generators->push_back({perm, static_cast<int32_t>(deepest)});
    }
    // Every other leaf below the deepest first-path node is the image of
    // one seen under the group found.
    for (size_t i = deepest + 1; i < stack.size(); ++i) stack[i].done = 1;
  }
  *work += searchwork;
}
