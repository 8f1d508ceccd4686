// Vertex-separator refinement of a bisection (part 0, 1, or 2 for the
// separator; no edge joins the two sides): passes in the manner of
// Kernighan-Lin and Fiduccia-Mattheyses that move separator nodes into a
// side, pulling that node's neighbours of the other side into the separator,
// with 2 x 128 logarithmic gain buckets, lock bits and a move log to undo
// back to the best point of a pass; a balancing sweep into the lighter
// side; and reassignment of whole components left by the separator.
//
// Failure: -1 when memory runs out (the part array and weights stay
// consistent with each other).
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "order/graph.h"

struct gainbuckett {
  int32_t n;
  int32_t *gain;       // gain of (v, s) at 2v + s
  int32_t minbucket[2];
  int32_t first[256];  // list of bucket b of side s at 2b + s
  int64_t count[256];
  int32_t *next, *prev;  // entry links, -1 ends
  uint8_t *filed;
};

namespace {

constexpr int32_t kBuckets = 128;

systimert timernow() { return systimert{osutil_now(), 0}; }

int32_t bucketof(int32_t g) {
  int64_t q = static_cast<int64_t>(g) * g;
  int32_t h = q < 2 ? 0 : 63 - __builtin_clzll(static_cast<uint64_t>(q));
  h = std::min(h, 63);
  return g >= 0 ? 63 - h : 64 + h;
}

gainbuckett *createbuckets(sysenvt *env, int32_t n, graphstatt *stat) {
  systimert t0 = timernow();
  gainbuckett *b = SYSENV_CALLOC(env, 1, gainbuckett);
  if (!b) return nullptr;
  b->n = n;
  int64_t m = 2 * static_cast<int64_t>(n > 0 ? n : 1);
  b->gain = SYSENV_CALLOC(env, m, int32_t);
  b->next = SYSENV_ALLOC(env, m, int32_t);
  b->prev = SYSENV_ALLOC(env, m, int32_t);
  b->filed = SYSENV_CALLOC(env, m, uint8_t);
  if (!b->gain || !b->next || !b->prev || !b->filed) {
    SYSENV_FREE(env, b->gain);
    SYSENV_FREE(env, b->next);
    SYSENV_FREE(env, b->prev);
    SYSENV_FREE(env, b->filed);
    SYSENV_FREE(env, b);
    return nullptr;
  }
  graphstat_addtime(stat, 12, &t0);
  return b;
}

void freebuckets(sysenvt *env, gainbuckett **b) {
  if (!*b) return;
  SYSENV_FREE(env, (*b)->gain);
  SYSENV_FREE(env, (*b)->next);
  SYSENV_FREE(env, (*b)->prev);
  SYSENV_FREE(env, (*b)->filed);
  SYSENV_FREE(env, *b);
  *b = nullptr;
}

void resetbuckets(gainbuckett *b, graphstatt *stat) {
  systimert t0 = timernow();
  b->minbucket[0] = b->minbucket[1] = INT_MAX;
  for (int32_t k = 0; k < 256; ++k) {
    b->first[k] = -1;
    b->count[k] = 0;
  }
  std::memset(b->filed, 0, 2 * static_cast<size_t>(b->n > 0 ? b->n : 1));
  graphstat_addtime(stat, 12, &t0);
}

void bucketinsert(gainbuckett *b, int32_t v, int32_t s) {
  int32_t e = 2 * v + s, k = bucketof(b->gain[e]), h = 2 * k + s;
  b->prev[e] = -1;
  b->next[e] = b->first[h];
  if (b->first[h] >= 0) b->prev[b->first[h]] = e;
  b->first[h] = e;
  ++b->count[h];
  b->filed[e] = 1;
  if (k < b->minbucket[s]) b->minbucket[s] = k;
}

void bucketremove(gainbuckett *b, int32_t v, int32_t s) {
  int32_t e = 2 * v + s;
  if (!b->filed[e]) return;
  int32_t h = 2 * bucketof(b->gain[e]) + s;
  if (b->prev[e] >= 0)
    b->next[b->prev[e]] = b->next[e];
  else
    b->first[h] = b->next[e];
  if (b->next[e] >= 0) b->prev[b->next[e]] = b->prev[e];
  --b->count[h];
  b->filed[e] = 0;
}

struct refinestate {
  const grapht *g;
  graphstatt *stat;
  gainbuckett *b;
  int32_t *part;
  partweightt *w;
  uint32_t *lock;
};

bool locked(const refinestate &r, int32_t bit) { return (r.lock[bit >> 5] >> (bit & 31)) & 1u; }
void setlock(refinestate &r, int32_t bit) { r.lock[bit >> 5] |= 1u << (bit & 31); }

// Stores and files the gains of separator node v for the requested sides
// (-1 both).
void updategain(refinestate &r, int32_t v, int32_t which) {
  systimert t0 = timernow();
  const grapht *g = r.g;
  int32_t against[2] = {0, 0};  // weight of neighbours in side 1 and side 0
  for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
    int32_t p = r.part[g->adj[q]];
    if (p < 2) against[p] += g->nodewgt[g->adj[q]];
  }
  for (int32_t s = 0; s < 2; ++s) {
    if (which != -1 && which != s) continue;
    bucketremove(r.b, v, s);
    r.b->gain[2 * v + s] = g->nodewgt[v] - against[1 - s];
    bucketinsert(r.b, v, s);
  }
  graphstat_addtime(r.stat, 13, &t0);
}

void movenode(refinestate &r, int32_t v, int32_t s) {
  systimert t0 = timernow();
  const grapht *g = r.g;
  graphstat_add(&r.stat->klmoved, 1);
  bucketremove(r.b, v, s);
  bucketremove(r.b, v, 1 - s);
  r.part[v] = s;
  setlock(r, 2 * v + s);
  setlock(r, 2 * v);
  r.w->w[2] -= g->nodewgt[v];
  r.w->w[s] += g->nodewgt[v];
  for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
    int32_t u = g->adj[q];
    if (r.part[u] == 1 - s) {
      r.part[u] = 2;
      r.w->w[1 - s] -= g->nodewgt[u];
      r.w->w[2] += g->nodewgt[u];
      setlock(r, 2 * u + (1 - s));
      updategain(r, u, s);
      for (int64_t t = g->start[u]; t < g->start[u] + g->deg[u]; ++t) {
        int32_t y = g->adj[t];
        if (y == u || r.part[y] != 2 || locked(r, 2 * y + s)) continue;
        bucketremove(r.b, y, s);
        r.b->gain[2 * y + s] += g->nodewgt[u];
        bucketinsert(r.b, y, s);
      }
    } else if (r.part[u] == 2) {
      setlock(r, 2 * u + (1 - s));
      bucketremove(r.b, u, 1 - s);
    }
  }
  graphstat_addtime(r.stat, 14, &t0);
}

void recomputeweights(const grapht *g, const int32_t *part, partweightt *w) {
  w->w[0] = w->w[1] = w->w[2] = 0;
  for (int32_t v = 0; v < g->n; ++v) w->w[part[v]] += g->nodewgt[v];
}

int32_t tolerance(const partweightt &w, double balancetol) {
  double t = (static_cast<double>(w.w[0]) + w.w[1] + w.w[2]) * balancetol;
  return static_cast<int32_t>(std::ceil(t));
}

void randomorder(randomgen *gen, int32_t n, int32_t *perm) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = static_cast<int32_t>(randomgen_next(gen) % static_cast<uint32_t>(i + 1));
    perm[i] = perm[j];
    perm[j] = i;
  }
}

// Advances minbucket[s] past empty buckets of side s.
void advance(gainbuckett *b, int32_t s) {
  int32_t k = b->minbucket[s] + 1;
  while (k < kBuckets && b->first[2 * k + s] < 0) ++k;
  b->minbucket[s] = k < kBuckets ? k : kBuckets;
}

struct movelog {
  sysenvt *env;
  int32_t *data;
  int64_t size, cap;
  bool push(int32_t x, int32_t from, int32_t to) {
    if (size + 3 > cap) {
      int64_t ncap = 2 * cap;
      int32_t *nd = SYSENV_ALLOC(env, ncap, int32_t);
      if (!nd) return false;
      std::memcpy(nd, data, sizeof(int32_t) * (size_t)size);
      SYSENV_FREE(env, data);
      data = nd;
      cap = ncap;
    }
    data[size++] = x;
    data[size++] = from;
    data[size++] = to;
    return true;
  }
  void undo(const grapht *g, int32_t *part, partweightt *w, int64_t downto) {
    while (size > downto) {
      int32_t to = data[--size], from = data[--size], x = data[--size];
      w->w[to] -= g->nodewgt[x];
      w->w[from] += g->nodewgt[x];
      part[x] = from;
    }
  }
};

}  // namespace

bool graphpar_better(const partweightt &x, const partweightt &y, int32_t tol) {
  auto degenerate = [](const partweightt &z) { return z.w[0] == 0 || z.w[1] == 0 || z.w[2] == 0; };
  auto imbalance = [](const partweightt &z) { return std::abs(z.w[0] - z.w[1]); };
  if (degenerate(x)) return false;
  if (imbalance(x) > tol) return degenerate(y) || (imbalance(y) > tol && imbalance(x) < imbalance(y));
  return x.w[2] < y.w[2] || imbalance(y) > tol || degenerate(y);
}

int32_t graphpar_refine(const grapht *g, graphstatt *stat, const graphparamt *param,
                        randomgen *gen, int32_t *part, partweightt *weights) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  recomputeweights(g, part, weights);
  partweightt passstart = *weights;
  int32_t tol = tolerance(*weights, param->balancetol);
  refinestate r{g, stat, nullptr, part, weights, nullptr};
  int32_t nwords = (2 * n) / 32 + 1;
  r.lock = SYSENV_ALLOC(env, nwords, uint32_t);
  int32_t *perm = SYSENV_ALLOC(env, n > 0 ? n : 1, int32_t);
  movelog log{env, SYSENV_ALLOC(env, 3 * static_cast<int64_t>(n > 0 ? n : 1), int32_t), 0,
              3 * static_cast<int64_t>(n > 0 ? n : 1)};
  r.b = createbuckets(env, n, stat);
  int32_t result = 0;
  if (!r.lock || !perm || !log.data || !r.b) {
    result = -1;
  } else {
    for (int32_t pass = 0; pass < param->numpasses && result == 0; ++pass) {
      log.size = 0;
      partweightt best = *weights;
      graphstat_add(&stat->kliterations, 1);
      std::memset(r.lock, 0, sizeof(uint32_t) * (size_t)nwords);
      resetbuckets(r.b, stat);
      randomorder(gen, n, perm);
      for (int32_t i = 0; i < n; ++i)
        if (part[perm[i]] == 2) updategain(r, perm[i], -1);
      int64_t counter = 0, moves = 0, movesatbest = 0, logatbest = 0;
      while (result == 0 && (r.b->minbucket[0] < kBuckets || r.b->minbucket[1] < kBuckets)) {
        int32_t s = r.b->minbucket[1] < r.b->minbucket[0] ? 1 : 0;
        if (passstart.w[0] == 0 || passstart.w[1] == 0 || weights->w[0] == 0 ||
            weights->w[1] == 0)
          counter = 0;
        if (counter > std::max<int64_t>(param->minmovelimit, 10 * movesatbest)) break;
        bool moved = false;
        for (int32_t e = r.b->first[2 * r.b->minbucket[s] + s]; e >= 0;) {
          int32_t nx = r.b->next[e], v = e >> 1;
          if (locked(r, e)) {
            bucketremove(r.b, v, s);
            e = nx;
            continue;
          }
          int32_t gain = r.b->gain[e];
          int64_t d = 2 * static_cast<int64_t>(g->nodewgt[v]) + weights->w[s] -
                      weights->w[1 - s] - gain;
          if (d > std::max(std::abs(weights->w[0] - weights->w[1]), tol)) {
            bucketremove(r.b, v, s);
            e = nx;
            continue;
          }
          bool ok = log.push(v, 2, s);
          for (int64_t q = g->start[v]; ok && q < g->start[v] + g->deg[v]; ++q)
            if (part[g->adj[q]] == 1 - s) ok = log.push(g->adj[q], 1 - s, 2);
          if (!ok) {
            // The log cannot grow: stop as things stand (consistent, not undone).
            log.size -= log.size % 3;
            recomputeweights(g, part, weights);
            result = -1;
            break;
          }
          movenode(r, v, s);
          if (gain < 0) graphstat_add(&stat->klbadmoved, 1);
          ++moves;
          counter = weights->w[2] < best.w[2] ? 0 : counter + 1;
          if (graphpar_better(*weights, best, tol)) {
            best = *weights;
            logatbest = log.size;
            movesatbest = moves;
          }
          moved = true;
          break;
        }
        if (result != 0) break;
        if (!moved) advance(r.b, s);
      }
      if (result != 0) break;
      if (graphpar_better(best, passstart, tol)) {
        log.undo(g, part, weights, logatbest);
        passstart = *weights;
      } else {
        log.undo(g, part, weights, 0);
        break;
      }
    }
  }
  freebuckets(env, &r.b);
  SYSENV_FREE(env, log.data);
  SYSENV_FREE(env, perm);
  SYSENV_FREE(env, r.lock);
  graphstat_addtime(stat, 11, &t0);
  return result;
}

int32_t graphpar_balance(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, int32_t *part, partweightt *weights) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  recomputeweights(g, part, weights);
  int32_t tol = tolerance(*weights, param->balancetol);
  if (tol >= std::abs(weights->w[0] - weights->w[1])) return 0;
  refinestate r{g, stat, nullptr, part, weights, nullptr};
  int32_t nwords = (2 * n) / 32 + 1;
  r.lock = SYSENV_CALLOC(env, nwords, uint32_t);
  int32_t *perm = SYSENV_ALLOC(env, n > 0 ? n : 1, int32_t);
  r.b = createbuckets(env, n, stat);
  int32_t result = 0;
  if (!r.lock || !perm || !r.b) {
    result = -1;
  } else {
    resetbuckets(r.b, stat);
    randomorder(gen, n, perm);
    for (int32_t i = 0; i < n; ++i)
      if (part[perm[i]] == 2) updategain(r, perm[i], -1);
    while (r.b->minbucket[0] < kBuckets || r.b->minbucket[1] < kBuckets) {
      int32_t s = r.b->minbucket[1] < r.b->minbucket[0] ? 1 : 0;
      bool moved = false;
      for (int32_t e = r.b->first[2 * r.b->minbucket[s] + s]; e >= 0;) {
        int32_t nx = r.b->next[e], v = e >> 1;
        if (locked(r, e)) {
          bucketremove(r.b, v, s);
          e = nx;
          continue;
        }
        int64_t d = 2 * static_cast<int64_t>(g->nodewgt[v]) + weights->w[s] - weights->w[1 - s] -
                    r.b->gain[e];
        if (d < std::abs(weights->w[0] - weights->w[1])) {
          movenode(r, v, s);
          moved = true;
          break;
        }
        e = nx;
      }
      if (!moved) advance(r.b, s);
    }
  }
  freebuckets(env, &r.b);
  SYSENV_FREE(env, perm);
  SYSENV_FREE(env, r.lock);
  graphstat_addtime(stat, 17, &t0);
  return result;
}

void graphpar_rebalancecomponents(const grapht *g, graphstatt *stat, int32_t *part,
                                  partweightt *weights, int32_t *work) {
  systimert t0 = timernow();
  int32_t n = g->n;
  if (n == 0) return;
  int32_t maxpart = 0;
  for (int32_t v = 0; v < n; ++v) maxpart = std::max(maxpart, part[v]);
  int32_t *label = work, *cw = label + n, *order = cw + n + 1, *stack = order + n;
  int32_t *side = stack;  // free once the components are sorted
  int32_t b = graph_componentsexcept(g, label, part, maxpart, stack);
  if (b > 2) {
    for (int32_t k = 0; k <= b; ++k) cw[k] = 0;
    for (int32_t v = 0; v < n; ++v) {
      if (label[v] < 0) label[v] = b;
      cw[label[v]] += g->nodewgt[v];
    }
    sort_identityperm(b, cw, order, stack);
    int64_t w0 = 0, w1 = 0;
    for (int32_t k = b - 1; k >= 0; --k) {
      int32_t c = order[k];
      side[c] = w0 > w1 ? 1 : 0;
      (side[c] ? w1 : w0) += cw[c];
    }
    for (int32_t v = 0; v < n; ++v)
      if (label[v] < b) part[v] = side[label[v]];
    weights->w[0] = static_cast<int32_t>(w0);
    weights->w[1] = static_cast<int32_t>(w1);
  }
  graphstat_addtime(stat, 17, &t0);
}
