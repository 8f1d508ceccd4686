// Shared helpers of the ordering tests: an environment with two scratch
// allocators, small graph builders, and a brute-force symbolic Cholesky
// factorization that the fast routines are checked against.
#ifndef ZOLMA_TESTS_ORDER_ORDFIXTURE_H
#define ZOLMA_TESTS_ORDER_ORDFIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "order/ordsvc.h"

struct OrdEnv {
  sysenvt *sys = nullptr;
  bufenv *buf = nullptr;
  bufenv *buf2 = nullptr;
  OrdEnv() {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    buf = bufenv_create(sys, 8, 0);
    buf2 = bufenv_create(sys, 8, 1);
  }
  ~OrdEnv() {
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf);
    sysenv_destroy(&sys);
  }
};

// Undirected graph as sorted neighbour sets (no self entries).
struct Graph {
  int32_t n = 0;
  std::vector<std::set<int32_t>> nb;
  explicit Graph(int32_t nodes) : n(nodes), nb(nodes) {}
  void edge(int32_t a, int32_t b) {
    if (a == b) return;
    nb[a].insert(b);
    nb[b].insert(a);
  }
  int64_t edges() const {
    int64_t s = 0;
    for (auto &x : nb) s += static_cast<int64_t>(x.size());
    return s / 2;
  }
};

inline Graph gridgraph(int32_t nx, int32_t ny) {
  Graph g(nx * ny);
  for (int32_t y = 0; y < ny; ++y)
    for (int32_t x = 0; x < nx; ++x) {
      int32_t v = y * nx + x;
      if (x + 1 < nx) g.edge(v, v + 1);
      if (y + 1 < ny) g.edge(v, v + nx);
    }
  return g;
}

inline Graph randomgraph(int32_t n, int32_t m, uint32_t seed) {
  Graph g(n);
  std::mt19937 rng(seed);
  for (int32_t k = 0; k < m; ++k) g.edge(rng() % n, rng() % n);
  return g;
}

inline Graph randomtree(int32_t n, uint32_t seed) {
  Graph g(n);
  std::mt19937 rng(seed);
  for (int32_t v = 1; v < n; ++v) g.edge(v, rng() % v);
  return g;
}

// Column-wise lists; with self entries when diag is set (ascending).
struct Lists {
  std::vector<int32_t> len;
  std::vector<int64_t> start;
  std::vector<int32_t> adj;
};

inline Lists tolists(const Graph &g, bool diag) {
  Lists l;
  for (int32_t v = 0; v < g.n; ++v) {
    l.start.push_back(static_cast<int64_t>(l.adj.size()));
    std::set<int32_t> s = g.nb[v];
    if (diag) s.insert(v);
    for (int32_t u : s) l.adj.push_back(u);
    l.len.push_back(static_cast<int32_t>(s.size()));
  }
  return l;
}

inline bool ispermutation(const std::vector<int32_t> &p, int32_t n) {
  if (static_cast<int32_t>(p.size()) != n) return false;
  std::vector<char> seen(n, 0);
  for (int32_t x : p) {
    if (x < 0 || x >= n || seen[x]) return false;
    seen[x] = 1;
  }
  return true;
}

// Symbolic elimination in the order perm (perm[k] = k-th node): returns the
// strictly lower column counts of L (by new position) and the parents.
struct Symbolic {
  std::vector<int32_t> counts, parent;
  int64_t nnzl = 0;
};

inline Symbolic bruteforcesymbolic(const Graph &g, const std::vector<int32_t> &perm) {
  int32_t n = g.n;
  std::vector<int32_t> inv(n);
  for (int32_t k = 0; k < n; ++k) inv[perm[k]] = k;
  std::vector<std::set<int32_t>> s(n);
  for (int32_t v = 0; v < n; ++v)
    for (int32_t u : g.nb[v])
      if (inv[u] > inv[v]) s[inv[v]].insert(inv[u]);
  Symbolic r;
  r.counts.assign(n, 0);
  r.parent.assign(n, n);
  for (int32_t k = 0; k < n; ++k) {
    r.counts[k] = static_cast<int32_t>(s[k].size());
    r.nnzl += r.counts[k];
    if (s[k].empty()) continue;
    int32_t p = *s[k].begin();
    r.parent[k] = p;
    for (int32_t i : s[k])
      if (i != p) s[p].insert(i);
  }
  return r;
}

inline int64_t fillof(const Graph &g, const std::vector<int32_t> &perm) {
  return bruteforcesymbolic(g, perm).nnzl;
}

#endif
