// Multilevel vertex bisection: coarsening by heavy-edge and twin matching,
// a graph-growing initial partition of the coarsest graph improved by the
// separator refinement, and uncoarsening with refinement on every level.
// Graphs above 9999 nodes are bisected by independent tries (each with its
// own random generator, run in parallel when allowed) and the best wins;
// the separator is trimmed at the end.
//
// Inputs: a connected graph. Output: part (0, 1, 2 = separator) and the
// three weight sums. Failure: -1 when memory runs out or a step failed.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "order/graph.h"

namespace {

systimert timernow() { return systimert{osutil_now(), 0}; }

// Fraction of all possible directed entries that are present, since an edge is listed at both of
// its ends. A path of 5 nodes has 8 entries and gives 8 / 20 = 0.4, and a complete graph gives 1.
// The product is formed in double, so it cannot overflow for large n, and n <= 1 yields 0 instead
// of dividing by zero.
double density(const grapht *g) {
  double n = g->n;
  return n > 1 ? static_cast<double>(g->nentries) / ((n - 1) * n) : 0.0;
}

// Result lies in 0 .. m-1, so m must be positive. The callers rely on the upper bound to stay
// inside their arrays.
int32_t nextmod(randomgen *gen, int64_t m) {
  return static_cast<int32_t>(randomgen_next(gen) % static_cast<uint64_t>(m));
}

// A split with an empty side or an empty separator. When tries are compared, such a result never
// replaces an earlier one, however small its separator is.
bool degenerate(const partweightt &z) { return z.w[0] == 0 || z.w[1] == 0 || z.w[2] == 0; }

// Shuffled visit order, then a stable counting sort by min(degree, avg).
void visitorder(const grapht *g, randomgen *gen, int32_t *order, int32_t *tmp, int32_t *cnt) {
  int32_t n = g->n;
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  auto swap = [order](int32_t a, int32_t b) { std::swap(order[a], order[b]); };
  // Tiny graphs use single random swaps. The block swap below needs room for four consecutive
  // positions, and with very few nodes it would have hardly any places to choose from.
  if (n <= 9) {
    for (int32_t k = 0; k < n; ++k) {
      int32_t a = nextmod(gen, n);
      int32_t b = nextmod(gen, n);
      swap(a, b);
    }
  } else {
    for (int32_t k = 0; k < n / 8; ++k) {
      // Drawing from n - 3 values keeps a + 3 and b + 3 inside the array: for n = 10 the largest
      // draw is 6 and the last index touched is 9. Each round mixes two blocks of four, so n / 8
      // rounds touch about n positions.
      int32_t a = nextmod(gen, n - 3);
      int32_t b = nextmod(gen, n - 3);
      swap(a, b + 2);
      swap(a + 1, b + 3);
      swap(a + 2, b);
      swap(a + 3, b + 1);
    }
  }
  // Entries count both directions, so this is half the average degree. With 100 nodes and 800
  // entries the average degree is 8 and avg is 4: nodes of degree 0 to 3 come first by degree, and
  // all others share the last bucket in their shuffled order. The counter array needs avg + 1
  // slots.
  int64_t avg = g->nentries / (2 * static_cast<int64_t>(n));
  auto key = [&](int32_t v) { return static_cast<int32_t>(std::min<int64_t>(g->deg[v], avg)); };
  for (int64_t k = 0; k <= avg; ++k) cnt[k] = 0;
  for (int32_t i = 0; i < n; ++i) ++cnt[key(order[i])];
  int32_t pos = 0;
  for (int64_t k = 0; k <= avg; ++k) {
    int32_t c = cnt[k];
    cnt[k] = pos;
    pos += c;
  }
  // Going through the shuffled order from front to back keeps the sort stable, which is what
  // preserves the randomness among nodes with the same key.
  for (int32_t i = 0; i < n; ++i) tmp[cnt[key(order[i])]++] = order[i];
  std::memcpy(order, tmp, sizeof(int32_t) * (size_t)n);
}

// Sum of the neighbour numbers, independent of the order of the list and cached in hash, where 0
// means not yet computed. Equal sums are only a strong hint of equal neighbourhoods: {1, 4} and
// {2, 3} both give 5. The cache belongs to one graph and must be zeroed before the next level uses
// it.
int64_t neighbourhash(const grapht *g, int32_t v, int64_t *hash) {
  if (hash[v] == 0) {
    int64_t h = 0;
    for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) h += g->adj[q];
    hash[v] = h;
  }
  return hash[v];
}

// Matches the nodes; returns the coarse node count. map[v] = coarse node;
// member[2c], member[2c+1] the members of coarse node c (-1 for none).
int32_t matchnodes(const grapht *g, randomgen *gen, int32_t maxw, const int32_t *order,
                   int32_t *map, int32_t *member, int64_t *hash) {
  int32_t n = g->n, c = 0;
  for (int32_t v = 0; v < n; ++v) map[v] = -1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = order[i];
    if (map[v] >= 0) continue;
    int32_t wv = g->nodewgt[v], best = -1, bestw = -1;
    // Heavy-edge choice: the free neighbour behind the heaviest edge whose joint weight stays
    // within maxw. The strict comparison lets the first of equally heavy edges win, so ties depend
    // on the adjacency order.
    for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
      int32_t u = g->adj[q];
      if (map[u] >= 0 || g->nodewgt[u] + wv > maxw) continue;
      if (g->edgewgt[q] > bestw) {
        bestw = g->edgewgt[q];
        best = u;
      }
    }
    // No neighbour could be taken, so look two steps away for a node with the same degree and the
    // same neighbour sum. This pairs, for example, the leaves of a star, which share a hub but
    // have no edge between them. The degree limit of 20 bounds the cost of the search.
    if (best < 0 && wv < maxw && g->deg[v] <= 20) {
      int64_t hv = neighbourhash(g, v, hash);
      for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v] && best < 0; ++q) {
        int32_t u = g->adj[q], du = g->deg[u];
        // Long lists are sampled rather than scanned in full: a neighbour of degree 120 is walked
        // with a random step between 1 and 12. A twin may therefore be passed over, which costs
        // some coarsening but not correctness.
        int32_t stride = du < 50 ? 1 : nextmod(gen, du / 10) + 1;
        for (int64_t t = g->start[u]; t < g->start[u] + du; t += stride) {
          int32_t x = g->adj[t];
          if (x == v || map[x] >= 0 || g->deg[x] != g->deg[v] || g->nodewgt[x] + wv > maxw)
            continue;
          if (neighbourhash(g, x, hash) != hv) continue;
          best = x;
          break;
        }
      }
    }
    // Every visited node gets a coarse number even without a partner, so map is complete at the
    // end and the return value never exceeds n. Coarse numbers follow the visit order.
    map[v] = c;
    member[2 * c] = v;
    member[2 * c + 1] = best;
    if (best >= 0) map[best] = c;
    ++c;
  }
  return c;
}

// Builds the coarse graph by merging the adjacency lists of each pair. Node weights add up, edges
// inside a pair vanish, and parallel edges become one: if both members touch the same coarse node
// with weights 2 and 3, a single edge of weight 5 results. Returns null when the graph cannot be
// created.
grapht *contract(const grapht *g, int32_t nc, const int32_t *map, const int32_t *member,
                 int32_t *capw, int64_t *pos) {
  for (int32_t c = 0; c < nc; ++c) {
    // The sum of the members' degrees is an upper bound for the coarse degree, because merging can
    // only drop or join entries. The storage of each coarse node is reserved from it.
    capw[c] = g->deg[member[2 * c]];
    if (member[2 * c + 1] >= 0) capw[c] += g->deg[member[2 * c + 1]];
  }
  grapht *cg = graph_create(g->env, g->scratch, nc, capw);
  if (!cg) return nullptr;
  for (int32_t c = 0; c < nc; ++c) pos[c] = -1;
  for (int32_t c = 0; c < nc; ++c) {
    int32_t w = 0;
    for (int32_t m = 0; m < 2; ++m) {
      int32_t v = member[2 * c + m];
      if (v < 0) continue;
      w += g->nodewgt[v];
      for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) {
        int32_t cc = map[g->adj[q]];
        if (cc == c) continue;
        // pos[cc] remembers where cc was last written, possibly in the list of an earlier coarse
        // node. Testing it against the filled part of c's own list rejects such old positions, so
        // pos need not be reset for every c.
        if (pos[cc] >= cg->start[c] && pos[cc] < cg->start[c] + cg->deg[c] &&
            cg->adj[pos[cc]] == cc) {
          cg->edgewgt[pos[cc]] += g->edgewgt[q];
        } else {
          // The position has to be taken before the edge is added, while the degree still points
          // at the next unused slot.
          pos[cc] = cg->start[c] + cg->deg[c];
          graph_addedge(cg, c, cc, g->edgewgt[q]);
        }
      }
    }
    cg->nodewgt[c] = w;
  }
  return cg;
}

void printlevelrow(sysenvt *env, int32_t level, const grapht *g) {
  sysenv_printf(env, " %2d: [ %8d  %10d  %1.4f  ]\n", level, g->n, (int)g->nentries, density(g));
}

bool wants(const graphparamt *p, int32_t flag) { return p->verbose && (p->printflags & flag); }

}  // namespace

// Releases the maps and the coarse graphs from level 1 up. Level 0 is the caller's graph and stays
// alive. A null hierarchy is accepted, so callers can use this on failure paths, but an existing
// one must have graphs[0] set because the environment is read from it.
void graphpar_freehierarchy(graphhiert **hier) {
  if (!hier || !*hier) return;
  graphhiert *h = *hier;
  sysenvt *env = h->graphs[0]->env;
  for (int32_t l = 0; l < h->levels; ++l) {
    SYSENV_FREE(env, h->maps[l]);
    graph_free(&h->graphs[l + 1]);
  }
  SYSENV_FREE(env, h->graphs);
  SYSENV_FREE(env, h->maps);
  SYSENV_FREE(env, h);
  *hier = nullptr;
}

int32_t graphpar_coarsen(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, graphhiert **hier, int32_t maxlevels, int32_t target) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  *hier = nullptr;
  int32_t n = g->n;
  // Number of levels needed if each one shrinks the graph by just the minimum ratio. For n =
  // 10000, target 100 and ratio 0.2 this is ln 0.01 / ln 0.8 = 20.6, so cap becomes 21. The ratio
  // must lie strictly between 0 and 1. A graph already at the target gives a cap of 1, and the
  // loop then stops before building a level. A maxlevels of 0 means no further limit.
  double ratio = std::log(static_cast<double>(target) / n) / std::log(1 - param->mincoarsenratio);
  int32_t cap = std::max(1, static_cast<int32_t>(std::ceil(ratio)));
  if (maxlevels != 0 && maxlevels < cap) cap = maxlevels;
  graphhiert *h = SYSENV_CALLOC(env, 1, graphhiert);
  if (!h) return -1;
  h->slots = cap + 1;
  h->graphs = SYSENV_CALLOC(env, cap + 1, grapht *);
  h->maps = SYSENV_CALLOC(env, cap + 1, int32_t *);
  int32_t *work = SYSENV_ALLOC(env, 8 * static_cast<int64_t>(n) + 2, int32_t);
  int64_t *hash = SYSENV_CALLOC(env, n + 1, int64_t);
  int32_t result = 0;
  if (!h->graphs || !h->maps || !work || !hash) {
    // Released by hand, because graphs[0] is not set yet and graphpar_freehierarchy would read the
    // environment through it.
    SYSENV_FREE(env, h->graphs);
    SYSENV_FREE(env, h->maps);
    SYSENV_FREE(env, h);
    h = nullptr;
    result = -1;
  } else {
    h->graphs[0] = const_cast<grapht *>(g);
    if (wants(param, 2)) {
      sysenv_printf(env, "Coarsening:\n");
      printlevelrow(env, 0, g);
    }
    int64_t wtotal = 0;
    for (int32_t v = 0; v < n; ++v) wtotal += g->nodewgt[v];
    for (int32_t level = 0; level < cap; ++level) {
      const grapht *cur = h->graphs[level];
      int32_t cn = cur->n;
      if (cn <= target) break;
      if (density(cur) > 0.2) {
        if (param->verbose)
          sysenv_printf(env, "Density exceeded threshold, stopping at level %d\n", level);
        break;
      }
      // Weight limit of a merged node: one and a half times the average node weight a graph of
      // coarsento nodes would have. With total weight 10000 and coarsento 100 the limit is 150. It
      // keeps single coarse nodes from growing so heavy that no balanced split is left.
      int32_t maxw = static_cast<int32_t>((3 * static_cast<int32_t>(wtotal)) /
                                          (2 * param->coarsento));
      // One buffer is carved up anew for each level: order and tmp take cn each, member 2 cn, capw
      // cn, and the counters the rest. Coarse graphs are never larger than the first, so the size
      // computed from n holds for all levels.
      int32_t *order = work, *tmp = work + cn, *member = work + 2 * cn, *capw = work + 4 * cn;
      int32_t *cnt = work + 5 * cn;
      systimert tm = timernow();
      visitorder(cur, gen, order, tmp, cnt);
      int32_t *map = SYSENV_ALLOC(env, cn, int32_t);
      if (!map) {
        result = -1;
        break;
      }
      // contract uses this same array for its positions, so the values left by the previous level
      // must be cleared before they are read as cached sums.
      for (int32_t v = 0; v < cn; ++v) hash[v] = 0;
      int32_t nc = matchnodes(cur, gen, maxw, order, map, member, hash);
      graphstat_addtime(stat, 8, &tm);
      systimert tc = timernow();
      grapht *cg = contract(cur, nc, map, member, capw, hash);
      graphstat_addtime(stat, 7, &tc);
      if (!cg) {
        SYSENV_FREE(env, map);
        result = -1;
        break;
      }
      // The map and the graph are stored together and only then counted in levels, so
      // graphpar_freehierarchy finds a complete pair at every counted level.
      h->maps[level] = map;
      h->graphs[level + 1] = cg;
      h->levels = level + 1;
      if (wants(param, 2)) printlevelrow(env, level + 1, cg);
      // Tested after storing, so the level that shrank too little is still kept as the coarsest.
      // Going from 1000 to 900 nodes is a ratio of 0.1 and ends the loop if the minimum is 0.2.
      if (static_cast<double>(cn - nc) / cn < param->mincoarsenratio) {
        if (param->verbose)
          sysenv_printf(env, "Insufficient coarsing, stopping at level %d\n", level + 1);
        break;
      }
    }
  }
  SYSENV_FREE(env, work);
  SYSENV_FREE(env, hash);
  if (result != 0) graphpar_freehierarchy(&h);
  *hier = h;
  graphstat_addtime(stat, 6, &t0);
  return result;
}

int32_t graphpar_initialpartition(const grapht *g, graphstatt *stat, const graphparamt *param,
                                  randomgen *gen, int32_t *part, partweightt *weights) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  int64_t wtotal = 0;
  for (int32_t v = 0; v < n; ++v) wtotal += g->nodewgt[v];
  int32_t tol = static_cast<int32_t>(std::ceil(static_cast<double>(wtotal) * param->balancetol));
  int32_t *a = SYSENV_ALLOC(env, n, int32_t), *b = SYSENV_ALLOC(env, n, int32_t);
  int32_t *mark = SYSENV_ALLOC(env, n, int32_t), *trial = SYSENV_ALLOC(env, n, int32_t);
  int32_t result = 0;
  partweightt best{{0, 0, 0}};
  if (!a || !b || !mark || !trial) {
    result = -1;
  } else {
    for (int32_t t = 0; t < param->numinittries; ++t) {
      // Each search restarts from the last node reached by the previous one;
      // nodes outside the start's component (a graph that is not connected)
      // stay in the separator.
      int32_t na = graph_bfs(g, a, nextmod(gen, n), mark);
      // Walking to the last node reached, again and again, moves the start towards the rim of the
      // graph. a and b thus end up as breadth-first orders from two nodes that lie far apart.
      na = graph_bfs(g, a, a[na - 1], mark);
      na = graph_bfs(g, a, a[na - 1], mark);
      int32_t nb = graph_bfs(g, b, a[na - 1], mark);
      for (int32_t v = 0; v < n; ++v) trial[v] = -1;
      // Both searches claim nodes in turn and the first claim stands. On the path 0-1-2-3-4 with
      // searches from both ends, a takes 0, 1, 2 and b takes 4, 3.
      for (int32_t j = 0; j < std::max(na, nb); ++j) {
        if (j < na && trial[a[j]] < 0) trial[a[j]] = 0;
        if (j < nb && trial[b[j]] < 0) trial[b[j]] = 1;
      }
      for (int32_t v = 0; v < n; ++v)
        if (trial[v] < 0) trial[v] = 2;
      // Nodes of side 0 that touch side 1 become the separator, after which no edge joins the two
      // sides. In the path example node 2 touches node 3, so the result is 0 0 2 1 1 with weights
      // (2, 2, 1) for unit nodes.
      for (int32_t v = 0; v < n; ++v) {
        if (trial[v] != 1) continue;
        for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q)
          if (trial[g->adj[q]] == 0) trial[g->adj[q]] = 2;
      }
      partweightt tw{{0, 0, 0}};
      for (int32_t v = 0; v < n; ++v) tw.w[trial[v]] += g->nodewgt[v];
      // The first try is taken unconditionally so that part is filled before any comparison is
      // made.
      if (t == 0 || graphpar_better(tw, best, tol)) {
        best = tw;
        std::memcpy(part, trial, sizeof(int32_t) * (size_t)n);
      }
    }
    // A separator without weight is not kept as a split; the whole graph is declared separator
    // instead. This happens for a single node, which both searches claim and side 0 wins.
    if (best.w[2] == 0) {
      best.w[2] = best.w[0] + best.w[1];
      best.w[0] = best.w[1] = 0;
      for (int32_t v = 0; v < n; ++v) part[v] = 2;
    }
    *weights = best;
  }
  SYSENV_FREE(env, a);
  SYSENV_FREE(env, b);
  SYSENV_FREE(env, mark);
  SYSENV_FREE(env, trial);
  graphstat_addtime(stat, 10, &t0);
  return result;
}

namespace {

// Partitions the coarsest graph: grow, refine, rebalance the components, then balance. The steps
// work on the same part and weights in turn, and a failure skips the remaining ones and is
// returned.
int32_t coarsestsequence(const grapht *g, graphstatt *stat, const graphparamt *param,
                         randomgen *gen, int32_t *part, partweightt *weights, int32_t *work) {
  int32_t r = graphpar_initialpartition(g, stat, param, gen, part, weights);
  if (r == 0) r = graphpar_refine(g, stat, param, gen, part, weights);
  if (r == 0) graphpar_rebalancecomponents(g, stat, part, weights, work);
  if (r == 0) r = graphpar_balance(g, stat, param, gen, part, weights);
  if (param->verbose >= 10 && (param->printflags & 8))
    sysenv_printf(g->env, "Initial partition:                        (%10d, %10d, %10d)\n",
                  weights->w[0], weights->w[1], weights->w[2]);
  return r;
}

void dumpgraph(const graphparamt *param, const char *suffix, const grapht *g) {
  char base[64], name[128];
  graph_safename(param->dumpname, sizeof base, base);
  std::snprintf(name, sizeof name, "%s%s", base, suffix);
  sysenv_printf(g->env, "Dumping graph %s.\n", name);
  graph_dump(name, g, 1);
}

// Shared record of the concurrent tries. Graph and parameters are only read, while parts, weights
// and gens have one slot per try so that no try writes into another's result.
struct trialset {
  cottont *cotton;
  const grapht *g;
  graphstatt *stat;
  const graphparamt *param;
  int32_t **parts;
  partweightt *weights;
  randomgen **gens;
  int32_t error;
};

void bisecttrybody(int32_t i, void *user);

}  // namespace

// On entry part describes the coarsest graph, on return the finest, so it must have room for the
// finest node count, as must work. Weights need no recount after projection, because a coarse node
// weighs as much as its members. With no levels nothing changes.
int32_t graphpar_uncoarsen(graphhiert *hier, graphstatt *stat, const graphparamt *param,
                           randomgen *gen, int32_t *part, partweightt *weights, int32_t *work) {
  sysenvt *env = hier->graphs[0]->env;
  if (wants(param, 2)) sysenv_printf(env, "Uncoarsening:\n");
  for (int32_t l = hier->levels - 1; l >= 0; --l) {
    systimert t0 = timernow();
    const grapht *g = hier->graphs[l];
    const int32_t *map = hier->maps[l];
    // Projection goes through work because part is both source and target. With map {1, 0, 0} and
    // part {0, 2} the answer is {2, 0, 0}; writing in place would overwrite part[0] before nodes 1
    // and 2 read it and give {2, 2, 2}.
    for (int32_t i = 0; i < g->n; ++i) work[i] = part[map[i]];
    std::memcpy(part, work, sizeof(int32_t) * (size_t)g->n);
    graphstat_addtime(stat, 9, &t0);
    int32_t r = graphpar_refine(g, stat, param, gen, part, weights);
    if (wants(param, 2))
      sysenv_printf(env, " %2d: [ %8d  %10d  %1.4f       (%10d, %10d, %10d) ]\n", l, g->n,
                    (int)g->nentries, density(g), weights->w[0], weights->w[1], weights->w[2]);
    if (r != 0) return r;
  }
  return 0;
}

// One try of the parallel form: a short first coarsening, then several
// cheap second coarsenings of its coarsest graph; the best is projected back.
static int32_t graphpar_bisecttry(int32_t i, trialset *t) {
  const grapht *g = t->g;
  sysenvt *env = g->env;
  int32_t n = g->n;
  const graphparamt *param = t->param;
  randomgen *gen = t->gens[i];
  int64_t wsize = 6 * static_cast<int64_t>(n) + g->nentries + 1;
  int32_t *local = SYSENV_CALLOC(env, n, int32_t), *work = SYSENV_CALLOC(env, wsize, int32_t);
  if (!local || !work) {
    SYSENV_FREE(env, local);
    SYSENV_FREE(env, work);
    return -1;
  }
  int64_t wtotal = 0;
  for (int32_t v = 0; v < n; ++v) wtotal += g->nodewgt[v];
  graphhiert *h1 = nullptr;
  // At most 7 levels, and an early stop at a hundredth of the total weight: with weight 200000 and
  // coarsento 100 the target is 2000 nodes. The graph left is small enough to be coarsened
  // repeatedly at little cost.
  int32_t r = graphpar_coarsen(g, t->stat, param, gen, &h1, 7,
                               static_cast<int32_t>(std::max<int64_t>(param->coarsento, wtotal / 100)));
  // Points into h1, which must therefore outlive every second hierarchy. Freeing h2 leaves this
  // graph alone, since it is level 0 there.
  const grapht *top = r == 0 ? h1->graphs[h1->levels] : nullptr;
  for (int32_t k = 0; r == 0 && k < param->numsubtries; ++k) {
    graphhiert *h2 = nullptr;
    r = graphpar_coarsen(top, t->stat, param, gen, &h2, 0, param->coarsento);
    if (r != 0) break;
    if (param->dumpname[0]) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "-%d.gz", k);
      dumpgraph(param, suffix, h2->graphs[h2->levels]);
    }
    partweightt lw{};
    r = coarsestsequence(h2->graphs[h2->levels], t->stat, param, gen, local, &lw, work);
    if (r == 0) r = graphpar_uncoarsen(h2, t->stat, param, gen, local, &lw, work);
    graphpar_freehierarchy(&h2);
    if (r != 0) break;
    partweightt &kept = t->weights[i];
    // The first result is kept whatever it looks like. Later ones must be non-degenerate and
    // either replace a degenerate one or have a smaller separator: weight 30 beats 40, but (0,
    // 500, 20) beats nothing.
    if (k == 0 || (!degenerate(lw) && (degenerate(kept) || lw.w[2] < kept.w[2]))) {
      std::memcpy(t->parts[i], local, sizeof(int32_t) * (size_t)top->n);
      kept = lw;
    }
  }
  if (r == 0) r = graphpar_uncoarsen(h1, t->stat, param, gen, t->parts[i], &t->weights[i], work);
  graphpar_freehierarchy(&h1);
  SYSENV_FREE(env, work);
  SYSENV_FREE(env, local);
  return r;
}

namespace {

void bisecttrybody(int32_t i, void *user) {
  trialset *t = static_cast<trialset *>(user);
  int32_t r = graphpar_bisecttry(i, t);
  // Only failures are stored, so a try that succeeds later does not reset the error to 0.
  if (r != 0) t->error = r;
}

int32_t bisectserial(const grapht *g, graphstatt *stat, const graphparamt *param,
                     randomgen *gen, int32_t *part, partweightt *weights) {
  sysenvt *env = g->env;
  int64_t wsize = 6 * static_cast<int64_t>(g->n) + g->nentries + 1;
  int32_t *work = SYSENV_CALLOC(env, wsize, int32_t);
  if (!work) return -1;
  graphhiert *h = nullptr;
  int32_t r = graphpar_coarsen(g, stat, param, gen, &h, 0, param->coarsento);
  if (r == 0 && param->dumpname[0]) {
    dumpgraph(param, "-uncoarsed.gz", g);
    dumpgraph(param, ".gz", h->graphs[h->levels]);
  }
  if (r == 0) r = coarsestsequence(h->graphs[h->levels], stat, param, gen, part, weights, work);
  if (r == 0) r = graphpar_uncoarsen(h, stat, param, gen, part, weights, work);
  graphpar_freehierarchy(&h);
  SYSENV_FREE(env, work);
  return r;
}

int32_t bisectparallel(cottont *cotton, const grapht *g, graphstatt *stat,
                       const graphparamt *param, randomgen **gen, int32_t *part,
                       partweightt *weights, int32_t tryparallel) {
  sysenvt *env = g->env;
  // One try per thread, but no more than numtries: 8 threads and 5 tries give 5. Without
  // permission to run in parallel a single try of the same two-stage form is made.
  int32_t n = g->n, count = 1;
  if (tryparallel && param->parallel && param->numtries > 0)
    count = std::max(1, std::min(cotton_getnumthreads(cotton), param->numtries));
  trialset t{cotton, g, stat, param, nullptr, nullptr, nullptr, 0};
  t.parts = SYSENV_CALLOC(env, count, int32_t *);
  t.weights = SYSENV_CALLOC(env, count, partweightt);
  t.gens = SYSENV_CALLOC(env, count, randomgen *);
  int32_t r = 0;
  if (!t.parts || !t.weights || !t.gens) r = -1;
  for (int32_t i = 0; r == 0 && i < count; ++i) {
    t.parts[i] = SYSENV_CALLOC(env, n, int32_t);
    if (!t.parts[i]) r = -1;
  }
  for (int32_t i = 1; r == 0 && i < count; ++i) {
    // Each further try gets a generator seeded with four draws from the caller's, so the tries
    // follow different random sequences and share no generator state.
    uint32_t d1 = randomgen_next(*gen), d2 = randomgen_next(*gen), d3 = randomgen_next(*gen),
             d4 = randomgen_next(*gen);
    t.gens[i] = randomgen_createseeded(env, d4, d3, d2, d1);
    if (!t.gens[i]) r = -1;
  }
  if (r == 0) {
    // Try 0 runs on a newly created generator, not on the one advanced by the seeding. It is put
    // back through gen, so the caller destroys it, and the cleanup below starts at 1 for that
    // reason.
    randomgen_destroy(gen);
    *gen = randomgen_create(env);
    t.gens[0] = *gen;
    if (!t.gens[0]) r = -1;
  }
  if (r == 0) {
    if (cotton_for32(cotton, param->parallel, 0, count, 1, bisecttrybody, &t) != 0) t.error = -1;
    r = t.error;
  }
  if (r == 0) {
    int32_t keep = 0;
    // Smallest separator among the non-degenerate tries. Ties keep the lower index: separators 50,
    // 40, 40 select try 1.
    for (int32_t j = 1; j < count; ++j)
      if (!degenerate(t.weights[j]) &&
          (degenerate(t.weights[keep]) || t.weights[keep].w[2] > t.weights[j].w[2]))
        keep = j;
    std::memcpy(part, t.parts[keep], sizeof(int32_t) * (size_t)n);
    *weights = t.weights[keep];
  }
  for (int32_t i = 1; t.gens && i < count; ++i) randomgen_destroy(&t.gens[i]);
  for (int32_t i = 0; t.parts && i < count; ++i) SYSENV_FREE(env, t.parts[i]);
  SYSENV_FREE(env, t.parts);
  SYSENV_FREE(env, t.weights);
  SYSENV_FREE(env, t.gens);
  return r;
}

// Separator nodes with no neighbour on one side and at least two separator
// neighbours join the other side.
void trimseparator(const grapht *g, graphstatt *stat, int32_t *part, partweightt *weights) {
  systimert t0 = timernow();
  for (int32_t v = 0; v < g->n; ++v) {
    if (part[v] != 2) continue;
    int32_t c[3] = {0, 0, 0};
    // Counts use the current sides, including moves made earlier in this loop. A node moved to
    // side 0 is seen as such by its separator neighbours, so two adjacent nodes cannot end up on
    // opposite sides. Counts (3, 0, 2) move the node to side 0.
    for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q) ++c[part[g->adj[q]]];
    int32_t to = -1;
    if (c[0] > 0 && c[1] == 0 && c[2] >= 2) to = 0;
    if (c[0] == 0 && c[1] > 0 && c[2] >= 2) to = 1;
    if (to < 0) continue;
    part[v] = to;
    weights->w[2] -= g->nodewgt[v];
    weights->w[to] += g->nodewgt[v];
  }
  graphstat_addtime(stat, 19, &t0);
}

}  // namespace

int32_t graphpar_bisect(cottont *cotton, const grapht *g, graphstatt *stat,
                        const graphparamt *param, int32_t *part, partweightt *weights,
                        int32_t tryparallel) {
  int32_t n = g->n;
  // In a complete graph every two nodes are adjacent, so no separator leaves two non-empty sides.
  // With 4 nodes this is recognised by 12 entries. Everything goes to the separator, which tells
  // the caller that there was no split.
  if (n <= 1 || g->nentries == static_cast<int64_t>(n) * (n - 1)) {
    int64_t w = 0;
    for (int32_t v = 0; v < n; ++v) {
      part[v] = 2;
      w += g->nodewgt[v];
    }
    weights->w[0] = weights->w[1] = 0;
    weights->w[2] = static_cast<int32_t>(w);
    return 0;
  }
  systimert t0 = timernow();
  randomgen *gen = randomgen_create(g->env);
  int32_t r = -1;
  if (gen) {
    // The parallel form takes the address of the generator because it replaces it; the destroy
    // call below then releases the current one.
    r = n <= 9999 ? bisectserial(g, stat, param, gen, part, weights)
                  : bisectparallel(cotton, g, stat, param, &gen, part, weights, tryparallel);
    randomgen_destroy(&gen);
  }
  if (r == 0) trimseparator(g, stat, part, weights);
  if (param->verbose && (param->printflags & 8))
    sysenv_printf(g->env, "Multilevel: nodes = %10d (%10d, %10d, %10d)\n", n, weights->w[0],
                  weights->w[1], weights->w[2]);
  if (param->verbose && (param->printflags & 16))
    sysenv_printf(g->env, "TREEINFO: (%d, %d, %d)", weights->w[0], weights->w[1], weights->w[2]);
  graphstat_addtime(stat, 18, &t0);
  return r;
}
