// Graph record of the partitioner: creation with fixed per-node capacities,
// entries, partial copies (permuted, induced and component subgraphs),
// connected components, breadth-first orders and the text dump; the
// partitioning parameters with their defaults and the statistics reset.
//
// Failure: creators return null after freeing what they obtained; a degree
// above the node count is a fatal broken invariant.
#include "order/graph.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Relies on zeroed memory: totalcap is summed from 0, start[0] stays 0, and arrays not yet
// obtained are null when graph_free cleans up after a partial failure. With n == 0 the record
// comes back with null arrays, which is a valid empty graph and not an error.
grapht *allocgraph(sysenvt *env, bufenv *scratch, int32_t n, const int32_t *caplist) {
  grapht *g = SYSENV_CALLOC(env, 1, grapht);
  if (!g) return nullptr;
  g->env = env;
  g->scratch = scratch;
  g->ncreated = g->n = n;
  if (n == 0) return g;
  for (int32_t v = 0; v < n; ++v) g->totalcap += caplist[v];
  g->start = SYSENV_CALLOC(env, n, int64_t);
  g->deg = SYSENV_CALLOC(env, n, int32_t);
  g->cap = SYSENV_CALLOC(env, n, int32_t);
  g->nodewgt = SYSENV_CALLOC(env, n, int32_t);
  if (g->totalcap > 0) {
    g->adj = SYSENV_CALLOC(env, g->totalcap, int32_t);
    g->edgewgt = SYSENV_CALLOC(env, g->totalcap, int32_t);
  }
  if (!g->start || !g->deg || !g->cap || !g->nodewgt ||
      (g->totalcap > 0 && (!g->adj || !g->edgewgt))) {
    graph_free(&g);
    return nullptr;
  }
  for (int32_t v = 0; v < n; ++v) {
    g->cap[v] = caplist[v];
    g->nodewgt[v] = 1;
    // The lists lie back to back with their full capacity reserved: capacities 2, 3, 1 give starts
    // 0, 2, 5.
    if (v + 1 < n) g->start[v + 1] = g->start[v] + caplist[v];
  }
  return g;
}

}  // namespace

grapht *graph_create(sysenvt *env, bufenv *scratch, int32_t n, const int32_t *caplist) {
  return allocgraph(env, scratch, n, caplist);
}

grapht *graph_createweighted(sysenvt *env, bufenv *scratch, int32_t n, const int32_t *caplist,
                             const int32_t *weights) {
  grapht *g = allocgraph(env, scratch, n, caplist);
  // Replaces the unit weights set by allocgraph; the values are copied, so the caller keeps its
  // array.
  if (g)
    for (int32_t v = 0; v < n; ++v) g->nodewgt[v] = weights[v];
  return g;
}

// Stores one direction only, so an undirected edge takes a second call with v and u exchanged.
// Nothing is checked here: deg[v] must be below cap[v] on entry, or the entry lands in the slots
// of the next node. Duplicates are kept as separate entries.
void graph_addedge(grapht *g, int32_t v, int32_t u, int32_t w)
{
  int64_t p = g->start[v] + g->deg[v];
  g->adj[p] = u;
  g->edgewgt[p] = w;
  ++g->deg[v];
  ++g->nentries;
}

void graph_free(grapht **g) {
  if (!g || !*g) return;
  // Read before the record goes, since the last release below still needs it. The scratch
  // allocator is only borrowed and stays with its owner.
  sysenvt *env = (*g)->env;
  SYSENV_FREE(env, (*g)->start);
  SYSENV_FREE(env, (*g)->deg);
  SYSENV_FREE(env, (*g)->cap);
  SYSENV_FREE(env, (*g)->adj);
  SYSENV_FREE(env, (*g)->nodewgt);
  SYSENV_FREE(env, (*g)->edgewgt);
  SYSENV_FREE(env, *g);
  *g = nullptr;
}

// Copies the capacities, not the entries or the node weights.
grapht *graph_createlike(const grapht *g) {
  return graph_create(g->env, g->scratch, g->ncreated, g->cap);
}

void graph_subgraph(const grapht *src, int32_t k, const int32_t *order, const int32_t *pos,
                    grapht *target)
{
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) {
    int32_t x = order[i], p = pos[x];
    // Lists are packed in the sequence of order, while each start is filed under the node's new
    // number p - 1. The total cannot exceed the source's entries if order has no duplicates, so a
    // target with the source's capacities has room.
    target->start[p - 1] = total;
    int32_t d = 0;
    for (int64_t q = src->start[x]; q < src->start[x] + src->deg[x]; ++q) {
      int32_t y = src->adj[q];
      if (pos[y] < 1 || pos[y] > k) continue;
      // Places are 1-based and stored nodes 0-based: a neighbour with pos 3 is written as node 2.
      target->adj[total] = pos[y] - 1;
      target->edgewgt[total] = src->edgewgt[q];
      ++total;
      ++d;
    }
    target->deg[p - 1] = d;
  }
  target->n = k;
  target->nentries = total;
  for (int32_t i = 0; i < k; ++i) {
    // Packing leaves no slack behind a list, so the capacity shrinks to the degree.
    target->cap[i] = target->deg[i];
    target->nodewgt[i] = 1;
  }
}

void graph_getdegrees(const grapht *g, int32_t *out) {
  for (int32_t v = 0; v < g->n; ++v) out[v] = g->deg[v];
}

int32_t graph_getnumnodes(const grapht *g) { return g->n; }

void graph_getneighbours(const grapht *g, int32_t v, int32_t *count, int32_t *out) {
  // Tested before the copy, so that an output array of n entries cannot be overrun.
  if (g->deg[v] > g->n)
    sysenv_fatal(g->env, __FILE__, __LINE__, "numnodes: %d adsize: %d\n", g->n, g->deg[v]);
  *count = g->deg[v];
  std::memcpy(out, g->adj + g->start[v], sizeof(int32_t) * (size_t)g->deg[v]);
}

// Depth-first flood from each unlabelled node. Excluded nodes keep label -1 and also block the
// way, so removing a separator can split a component; a null part excludes nothing.
int32_t graph_componentsexcept(const grapht *g, int32_t *label, const int32_t *part,
                               int32_t excluded, int32_t *stack) {
  int32_t n = g->n, ncomp = 0;
  for (int32_t v = 0; v < n; ++v) label[v] = -1;
  for (int32_t s = 0; s < n; ++s) {
    if (label[s] >= 0 || (part && part[s] == excluded)) continue;
    int32_t top = 0;
    stack[top++] = s;
    label[s] = ncomp;
    while (top > 0) {
      int32_t x = stack[--top];
      for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q) {
        int32_t y = g->adj[q];
        if (label[y] >= 0 || (part && part[y] == excluded)) continue;
        // Labelled when pushed, not when popped, so a node enters the stack at most once and n
        // slots suffice.
        label[y] = ncomp;
        stack[top++] = y;
      }
    }
    ++ncomp;
  }
  return ncomp;
}

int32_t graph_components(const grapht *g, int32_t *label, int32_t *stack) {
  return graph_componentsexcept(g, label, nullptr, 0, stack);
}

// The caller's map needs n + k entries: the first n become the old-to-new numbering, with -1 for
// nodes left out, and the next k hold the capacities.
grapht *graph_inducedsubgraph(const grapht *g, int32_t k, const int32_t *list, int32_t *map) {
  int32_t n = g->n, *c = map + n;
  for (int32_t x = 0; x < n; ++x) map[x] = -1;
  for (int32_t i = 0; i < k; ++i) {
    map[list[i]] = i;
    // Counting from 1 leaves one spare slot per node: with two listed neighbours the capacity is
    // 3.
    c[i] = 1;
  }
  for (int32_t i = 0; i < k; ++i) {
    int32_t x = list[i];
    for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q)
      if (map[g->adj[q]] != -1) ++c[i];
  }
  grapht *s = graph_create(g->env, g->scratch, k, c);
  if (!s) return nullptr;
  for (int32_t i = 0; i < k; ++i) {
    int32_t x = list[i];
    s->nodewgt[i] = g->nodewgt[x];
    for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q) {
      int32_t y = map[g->adj[q]];
      if (y != -1) graph_addedge(s, i, y, g->edgewgt[q]);
    }
  }
  return s;
}

// The list must be closed under adjacency, as a whole component is. Map is filled only for listed
// nodes and not cleared, so a neighbour outside the list would pick up a stale number. This saves
// the pass over all nodes and the counting done by graph_inducedsubgraph.
grapht *graph_componentsubgraph(const grapht *g, int32_t k, const int32_t *list, int32_t *map) {
  int32_t *c = map + g->n;
  for (int32_t i = 0; i < k; ++i) {
    map[list[i]] = i;
    c[i] = g->deg[list[i]] + 1;
  }
  grapht *s = graph_create(g->env, g->scratch, k, c);
  if (!s) return nullptr;
  for (int32_t i = 0; i < k; ++i) {
    int32_t x = list[i];
    s->nodewgt[i] = g->nodewgt[x];
    for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q)
      graph_addedge(s, i, map[g->adj[q]], g->edgewgt[q]);
  }
  return s;
}

// The output array doubles as the queue: entries between head and tail are reached but not yet
// expanded. Marking on entry keeps each node to one place, so order needs at most n slots.
int32_t graph_bfs(const grapht *g, int32_t *order, int32_t startnode, int32_t *mark) {
  for (int32_t v = 0; v < g->n; ++v) mark[v] = 0;
  int32_t head = 0, tail = 0;
  order[tail++] = startnode;
  mark[startnode] = 1;
  while (head < tail) {
    int32_t x = order[head++];
    for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q) {
      int32_t y = g->adj[q];
      if (mark[y]) continue;
      mark[y] = 1;
      order[tail++] = y;
    }
  }
  return tail;
}

void graph_safename(const char *name, int32_t size, char *out) {
  int32_t m = 0;
  // The size includes the terminator: with size 4, "a.bcd" becomes "abc". A null name gives an
  // empty string.
  for (const char *c = name ? name : ""; *c && m + 1 < size; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
        u == '-')
      out[m++] = *c;
  }
  if (size > 0) out[m] = 0;
}

void graph_dump(const char *filename, const grapht *g, int32_t all) {
  sysfilet *f = nullptr;
  int32_t status = 0;
  sysfile_open(g->env, filename, 1, 0, 1, 0, SYSFILE_GZIP, 0, &f, &status);
  if (status != 0 || !f) {
    sysenv_printf(g->env, "ERROR OPENING FILE: %s\n", filename);
    return;
  }
  // Without all, each edge is written once, from its higher-numbered end. The halved count matches
  // those lines when every edge is stored in both directions and no node neighbours itself.
  sysfile_printf(f, "%d\n%lld\n", g->n, (long long)(all ? g->nentries : g->nentries / 2));
  for (int32_t v = 0; v < g->n; ++v)
    for (int64_t q = g->start[v]; q < g->start[v] + g->deg[v]; ++q)
      if (all || v > g->adj[q]) sysfile_printf(f, "%d %d %d\n", v, g->adj[q], g->edgewgt[q]);
  for (int32_t v = 0; v < g->n; ++v) sysfile_printf(f, "%d\n", g->nodewgt[v]);
  sysfile_close(&f);
}

void graph_setdefaultparams(graphparamt *p) {
  p->verbose = 0;
  p->printflags = 11;
  p->parallel = 0;
  p->maxdepth = 2147483647;
  p->coarsento = 100;
  p->mincoarsenratio = 0.05;
  p->numsubtries = 5;
  p->numinittries = 20;
  p->numpasses = 10;
  p->minmovelimit = 100;
  p->balancetol = 0.2;
  p->minndcomp = 200;
  p->constrainedmd = 1;
  p->numtries = 0;
  p->dumpname[0] = 0;
}

// Must run before any time or count is added, as the helpers below only accumulate.
void graph_initstats(sysenvt *env, graphstatt *s)
{
  for (int32_t k = 0; k < GRAPHSTAT_NTIMERS; ++k) sysenv_timerzero(env, &s->timers[k]);
  s->topsep[0] = s->topsep[1] = s->topsep[2] = 0;
  s->numcomp = s->maxcomp = s->maxdepth = s->numnodes = 0;
  s->klmoved = s->klbadmoved = s->kliterations = 0;
  s->callback = nullptr;
  s->userdata = nullptr;
}

void graphstat_addtime(graphstatt *s, int32_t timer, const systimert *start) {
  // Intervals of threads running at once are summed, so a timer can exceed the elapsed time.
  std::atomic_ref<int64_t>(s->timers[timer].ticks).fetch_add(osutil_now() - start->ticks);
}

void graphstat_add(int64_t *counter, int64_t amount) {
  std::atomic_ref<int64_t>(*counter).fetch_add(amount);
}
