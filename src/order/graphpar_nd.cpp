// Nested dissection: the graph is bisected recursively, every separator
// placed after its two halves, giving an elimination group per node
// (groups eliminated in increasing number). The groups are returned, or
// handed with the graph to the minimum local fill ordering with priority
// classes, which orders the nodes group by group.
//
// Results: 0 done, 1 stopped by the progress callback, -1 out of memory or
// a failed step.
#include <atomic>
#include <cstring>

#include "order/graph.h"
#include "order/minlocf.h"

namespace {

systimert timernow() { return systimert{osutil_now(), 0}; }

// Raises target to at least value without a lock. A failed exchange reloads cur, so the loop ends
// either with value stored or as soon as another thread has stored something as large. If 5 and 7
// race on a target of 3, the result is 7 in either order.
void atomicmax(int32_t *target, int32_t value) {
  std::atomic_ref<int32_t> t(*target);
  int32_t cur = t.load();
  while (cur < value && !t.compare_exchange_weak(cur, value)) {
  }
}

// Arguments of the two concurrent tasks. The sub pointers address disjoint slices of one array, so
// the halves can write their group numbers at the same time. depth is already that of the halves.
struct halves {
  cottont *cotton;
  grapht *g[2];
  int32_t *sub[2];
  graphstatt *stat;
  const graphparamt *param;
  int32_t depth;
  int32_t error;
};

// Task i of the two-task record dissects half i into its sub-results and
// records a failure in the error slot; a missing half answers i.
int32_t graphpar_dissecttask(int32_t i, halves *h)
{
  if (!h->g[i]) return i;
  int32_t r = graphpar_dissect(h->cotton, h->g[i], h->stat, h->param, h->sub[i], h->depth);
  if (r != 0) h->error = r;
  return r;
}

void dissecthalf(int32_t i, void *user) { graphpar_dissecttask(i, static_cast<halves *>(user)); }

// Scratch arrays of one recursion level. The destructor releases them on every return path, which
// is why the functions using them can leave early without cleanup. Each call of graphpar_dissect
// has its own set, so concurrent halves do not share any.
struct dissectwork {
  sysenvt *env;
  int32_t *work = nullptr, *order = nullptr, *label = nullptr, *size = nullptr,
          *bycomp = nullptr, *sub = nullptr;
  ~dissectwork() {
    for (int32_t *p : {work, order, label, size, bycomp, sub}) SYSENV_FREE(env, p);
  }
};

// An empty range gives -1, so adding 1 to the result yields the number of groups in use, 0 for
// none.
int32_t maxof(const int32_t *x, int32_t n) {
  int32_t m = -1;
  for (int32_t i = 0; i < n; ++i) m = std::max(m, x[i]);
  return m;
}

int32_t dissectconnected(cottont *cotton, const grapht *g, graphstatt *stat,
                         const graphparamt *param, int32_t *groups, int32_t depth,
                         dissectwork &w, const systimert &t0) {
  sysenvt *env = g->env;
  int32_t n = g->n;
  if (param->verbose && (param->printflags & 8))
    sysenv_printf(env, "calling multilevel at depth = %d\n", depth);
  partweightt pw{};
  // Only the bisections at depth 0 and 1 may start several tries.
  if (graphpar_bisect(cotton, g, stat, param, groups, &pw, depth < 2 ? 1 : 0) != 0) return -1;
  if (depth == 0) {
    for (int32_t k = 0; k < 3; ++k) stat->topsep[k] = pw.w[k];
    graphstat_addtime(stat, 1, &t0);
  }
  // Counted before the relabelling below, which changes what the values in groups mean.
  int32_t c0 = 0, c1 = 0;
  for (int32_t v = 0; v < n; ++v) {
    if (groups[v] == 0) ++c0;
    if (groups[v] == 1) ++c1;
  }
  // Closes the gap left by an empty side so that the numbers stay consecutive. With side 0 empty,
  // 1 and 2 become 0 and 1. If everything is separator, both steps apply and 2 ends as 0, a single
  // group.
  if (pw.w[0] == 0)
    for (int32_t v = 0; v < n; ++v) --groups[v];
  if (pw.w[1] == 0)
    for (int32_t v = 0; v < n; ++v)
      if (groups[v] > 0) --groups[v];
  int32_t pos[4] = {0, 0, 0, 0};
  // Counting sort by group, increasing node numbers inside each. Groups {2, 0, 1, 0} give start
  // positions 0, 2, 3 and the order {1, 3, 2, 0}: first half 0, then half 1, then the separator.
  // The subgraphs and the write-back below rely on this layout.
  for (int32_t v = 0; v < n; ++v) ++pos[groups[v] + 1];
  for (int32_t k = 1; k < 4; ++k) pos[k] += pos[k - 1];
  for (int32_t v = 0; v < n; ++v) w.order[pos[groups[v]]++] = v;
  // Recursion needs both halves above coarsento. With a limit of 100, halves of 80 and 5000 nodes
  // are left as they are, and the groups set above are the final answer.
  if (std::min(c0, c1) <= param->coarsento || depth >= param->maxdepth) return 0;
  halves h{cotton, {nullptr, nullptr}, {w.sub, w.sub + c0}, stat, param, depth + 1, 0};
  // Both subgraphs are built one after the other before the tasks start, because they use the same
  // w.work.
  h.g[0] = graph_inducedsubgraph(g, c0, w.order, w.work);
  h.g[1] = h.g[0] ? graph_inducedsubgraph(g, c1, w.order + c0, w.work) : nullptr;
  if (!h.g[0] || !h.g[1]) {
    graph_free(&h.g[0]);
    graph_free(&h.g[1]);
    return -1;
  }
  if (cotton_for32(cotton, param->parallel, 0, 2, 1, dissecthalf, &h) != 0) h.error = -1;
  graph_free(&h.g[0]);
  graph_free(&h.g[1]);
  if (h.error != 0) return h.error;
  // Entry i of a half's result belongs to node order[i], as the subgraph was built from that
  // slice.
  for (int32_t i = 0; i < c0; ++i) groups[w.order[i]] = w.sub[i];
  // Half 0 keeps its numbers, half 1 is shifted behind them, and the separator comes last. If the
  // halves use groups 0..4 and 0..3, then a = 5 and b = 4, half 1 occupies 5..8 and the separator
  // gets 9.
  int32_t a = maxof(w.sub, c0) + 1;
  for (int32_t i = 0; i < c1; ++i) groups[w.order[c0 + i]] = a + w.sub[c0 + i];
  int32_t b = maxof(w.sub + c0, c1) + 1;
  for (int32_t i = c0 + c1; i < n; ++i) groups[w.order[i]] = a + b;
  return 0;
}

int32_t dissectcomponents(cottont *cotton, const grapht *g, graphstatt *stat,
                          const graphparamt *param, int32_t *groups, int32_t depth, int32_t ncomp,
                          dissectwork &w) {
  int32_t n = g->n;
  // Nodes component by component, increasing inside each.
  for (int32_t c = 0; c <= ncomp; ++c) w.size[c] = 0;
  // Counts are shifted by one slot so that the prefix sums are start positions, and filling
  // advances each start to the end of its component. Sizes 2 and 3 give {0, 2, 5} and afterwards
  // {2, 5, 5}, so size[c] is the end of component c in the loop below.
  for (int32_t v = 0; v < n; ++v) ++w.size[w.label[v] + 1];
  for (int32_t c = 1; c <= ncomp; ++c) w.size[c] += w.size[c - 1];
  for (int32_t v = 0; v < n; ++v) w.bycomp[w.size[w.label[v]]++] = v;
  int32_t next = 0, begin = 0;
  for (int32_t c = 0; c < ncomp; ++c) {
    int32_t end = w.size[c], k = end - begin;
    const int32_t *x = w.bycomp + begin;
    begin = end;
    if (k == 1) {
      groups[x[0]] = next++;
    } else if (k == 2) {
      // The heavier node of a pair is eliminated first; with equal weights x[1] goes first.
      bool firstheavier = g->nodewgt[x[0]] > g->nodewgt[x[1]];
      groups[x[0]] = firstheavier ? next : next + 1;
      groups[x[1]] = firstheavier ? next + 1 : next;
      next += 2;
    } else if (k == 3) {
      // A triangle has degree sum 6 and its nodes, being all adjacent, share one group. A path has
      // 1 + 2 + 1 = 4 and is ordered node by node.
      int32_t s = g->deg[x[0]] + g->deg[x[1]] + g->deg[x[2]];
      if (s != 4 && s != 5) {
        groups[x[0]] = groups[x[1]] = groups[x[2]] = next++;
      } else {
        // If x[0] is the middle of the path it goes last; otherwise x[0] is an end and goes first.
        // Either way an end node is eliminated first, so the two ends are never joined by a fill
        // edge.
        bool middlefirst = g->deg[x[0]] == 2;
        groups[x[0]] = middlefirst ? next + 2 : next;
        groups[x[1]] = middlefirst ? next : next + 1;
        groups[x[2]] = middlefirst ? next + 1 : next + 2;
        next += 3;
      }
    } else {
      // Larger components are extracted and dissected on their own. Their numbers start at 0 and
      // are shifted by next, so the groups of different components never overlap.
      grapht *s = graph_componentsubgraph(g, k, x, w.work);
      if (!s) return -1;
      int32_t r = graphpar_dissect(cotton, s, stat, param, w.sub, depth + 1);
      graph_free(&s);
      if (r != 0) return r;
      for (int32_t j = 0; j < k; ++j) groups[x[j]] = next + w.sub[j];
      next += maxof(w.sub, k) + 1;
    }
  }
  return 0;
}

}  // namespace

// Mutually recursive with the two functions above: a connected graph is bisected and its halves
// come back here, and a graph in pieces is handled component by component. On success groups holds
// numbers from 0 up, local to this graph, which the caller shifts into place.
int32_t graphpar_dissect(cottont *cotton, const grapht *g, graphstatt *stat,
                         const graphparamt *param, int32_t *groups, int32_t depth) {
  systimert t0 = timernow();
  sysenvt *env = g->env;
  int32_t n = g->n;
  dissectwork w{env};
  int64_t nw = std::max<int64_t>(2 * static_cast<int64_t>(n), g->nentries) + 1;
  w.work = SYSENV_CALLOC(env, nw, int32_t);
  w.order = SYSENV_CALLOC(env, n + 1, int32_t);
  w.label = SYSENV_CALLOC(env, n + 1, int32_t);
  w.size = SYSENV_CALLOC(env, n + 2, int32_t);
  w.bycomp = SYSENV_CALLOC(env, n + 1, int32_t);
  w.sub = SYSENV_CALLOC(env, n + 1, int32_t);
  if (!w.work || !w.order || !w.label || !w.size || !w.bycomp || !w.sub) return -1;
  int32_t a = graph_components(g, w.label, w.bycomp);
  for (int32_t c = 0; c < a; ++c) w.size[c] = 0;
  for (int32_t v = 0; v < n; ++v) ++w.size[w.label[v]];
  int32_t maxc = maxof(w.size, a);
  if (depth == 0 && a == 1) stat->numcomp = 1;
  if (depth == 0 && a >= 2) {
    // The value -1 marks that there was no top-level separator; graphpar_printseparator tests for
    // it. A plain store is enough here, since no task has been started at depth 0.
    stat->topsep[0] = stat->topsep[1] = stat->topsep[2] = -1;
    stat->numcomp = a;
    stat->maxcomp = maxc;
  }
  // The halves of a bisection are dissected concurrently: shared maxima
  // are raised atomically.
  if (depth == 1 && stat->numcomp == 1) atomicmax(&stat->maxcomp, maxc);
  atomicmax(&stat->maxdepth, depth);
  if (param->verbose > 1)
    sysenv_printf(env, "Nested dissection:  # nodes = %10d, # comps = %4d, max comp = %d\n", n, a,
                  maxc);
  // When no component exceeds minndcomp, each one simply becomes a group. Components of 40 and 70
  // nodes with a limit of 100 get groups 0 and 1.
  if (maxc <= param->minndcomp) {
    std::memcpy(groups, w.label, sizeof(int32_t) * (size_t)n);
    return 0;
  }
  if (a == 1) return dissectconnected(cotton, g, stat, param, groups, depth, w, t0);
  return dissectcomponents(cotton, g, stat, param, groups, depth, a, w);
}

namespace {

// The group-constrained (or plain) minimum local fill ordering of the graph.
int32_t orderbygroups(const grapht *g, graphstatt *stat, int32_t *groups, int32_t *out) {
  sysenvt *env = g->env;
  int32_t n = g->n;
  // If all nodes are in group 0 the groups impose no order, and the plain ordering is used.
  bool constrained = maxof(groups, n) > 0;
  systimert t0 = timernow();
  // End of the last node's list, taken as the amount of adjacency storage. It reads node n - 1, so
  // the graph must not be empty; graphpar_nesteddissection returns earlier for n = 0.
  int64_t s = g->start[n - 1] + g->deg[n - 1];
  sgrapht *sg = sgraph_create(env, g->scratch, n, 2 * s);
  if (!sg) return -1;
  // out serves as scratch for the degrees until the ordering overwrites it.
  graph_getdegrees(g, out);
  sgraph_init(sg, n, out);
  // An edge stands in the lists of both its ends; the test on the smaller number passes it exactly
  // once.
  for (int32_t i = 0; i < n; ++i)
    for (int64_t q = g->start[i]; q < g->start[i] + g->deg[i]; ++q)
      if (g->adj[q] < i) sgraph_addedge(sg, i, g->adj[q]);
  sg->otype = 0;
  int64_t wsize = constrained ? sgraph_worksize(sg) : sgraph_worksize_unconstrained(sg);
  int32_t *work = SYSENV_ALLOC(env, wsize, int32_t);
  int32_t r = -1;
  if (work) {
    if (constrained) {
      // Class values must lie in 0 .. n-1: number the groups densely.
      int32_t gmax = maxof(groups, n);
      int32_t *rank = work;
      for (int32_t k = 0; k <= gmax && k < wsize; ++k) rank[k] = 0;
      if (gmax < wsize) {
        // Marks the numbers in use, then turns the marks into ranks. Groups {0, 4, 4, 9} become
        // {0, 1, 1, 2}, so the relative order is unchanged. The table lies in work and is no
        // longer needed when the ordering takes that array over.
        for (int32_t v = 0; v < n; ++v) rank[groups[v]] = 1;
        int32_t next = 0;
        for (int32_t k = 0; k <= gmax; ++k) rank[k] = rank[k] ? next++ : -1;
        for (int32_t v = 0; v < n; ++v) groups[v] = rank[groups[v]];
      }
      bigint flops;
      int64_t nnzl;
      r = minlocf_priorityorder(sg, groups, out, &nnzl, &flops, 0, wsize, work) == 0 ? 0 : -1;
    } else {
      r = minlocf_densefirst(sg, out, 0, wsize, work) == 0 ? 0 : -1;
    }
  }
  SYSENV_FREE(env, work);
  sgraph_free(&sg);
  graphstat_addtime(stat, constrained ? 3 : 2, &t0);
  return r;
}

}  // namespace

int32_t graphpar_nesteddissection(cottont *cotton, const grapht *g, graphstatt *stat,
                                  const graphparamt *param, int32_t *out)
{
  int32_t n = g->n;
  if (n == 0) return 0;
  sysenvt *env = g->env;
  systimert t0 = timernow();
  // A non-zero answer asks to stop. The callback is asked before the work and once more after it;
  // in the second case 1 is returned although out is already filled.
  bool stop = stat->callback && stat->callback(stat->userdata, 1) != 0;
  int32_t *groups = SYSENV_CALLOC(env, n, int32_t);
  stat->numnodes = n;
  if (!groups) return -1;
  if (stop) {
    SYSENV_FREE(env, groups);
    return 1;
  }
  if (param->verbose) {
    double dn = n;
    sysenv_printf(env,
                  "Nested dissection ordering.\n  Number of nodes : %1.2e, Number of edges : "
                  "%1.2e, Density : %1.2e\n",
                  dn, static_cast<double>(g->nentries),
                  n > 1 ? static_cast<double>(g->nentries) / ((dn - 1) * dn) : 0.0);
  }
  int32_t r = graphpar_dissect(cotton, g, stat, param, groups, 0);
  // The content of out depends on this flag: an ordering of the nodes if set, otherwise the group
  // number of each node.
  if (param->constrainedmd)
    r = orderbygroups(g, stat, groups, out);
  else
    std::memcpy(out, groups, sizeof(int32_t) * (size_t)n);
  SYSENV_FREE(env, groups);
  // Recorded before the reports, because they use timer 0 as the base of their percentages.
  graphstat_addtime(stat, 0, &t0);
  if (r != 0) return r;
  if (param->verbose) {
    graphpar_printseparator(env, stat);
    if (param->printflags & 1) graphpar_printtiming(env, stat);
  }
  if (stat->callback && stat->callback(stat->userdata, 1) != 0) return 1;
  return 0;
}

void graphpar_printseparator(sysenvt *env, const graphstatt *stat) {
  if (stat->topsep[2] < 0) {
    sysenv_printf(env, "Graph is not connected. numcomp: %6d, max compsz: %d\n", stat->numcomp,
                  stat->maxcomp);
    return;
  }
  double t1 = osutil_tickstosec(stat->timers[1].ticks), t0 = osutil_tickstosec(stat->timers[0].ticks);
  sysenv_printf(env, "Top-level separator : (%10d, %10d, %10d)\n", stat->topsep[0],
                stat->topsep[1], stat->topsep[2]);
  sysenv_printf(env, "  Graph-split: %6d components,  max compsize: %d\n", stat->numcomp,
                stat->maxcomp);
  sysenv_printf(env, "  Time : %1.2e  (%4.1f%%)\n", t1, t0 > 0 ? 100 * t1 / t0 : 0.0);
}

void graphpar_printtiming(sysenvt *env, const graphstatt *stat) {
  auto sec = [stat](int32_t k) { return osutil_tickstosec(stat->timers[k].ticks); };
  // Timer k as a percentage of timer of, or 0 when the base has recorded no time.
  auto share = [&](int32_t k, int32_t of) { return sec(of) > 0 ? 100 * sec(k) / sec(of) : 0.0; };
  sysenv_printf(env, "Timing summary:\n");
  sysenv_printf(env, "  Total ordering time                 : %1.2e\n", sec(0));
  sysenv_printf(env, "  Multilevel partitioning             : %1.2e  (%4.1f%%)\n", sec(18),
                share(18, 0));
  sysenv_printf(env, "    Coarsening                        : %1.2e    (%4.1f%%)\n", sec(6),
                share(6, 18));
  sysenv_printf(env, "      Coarsening step                 : %1.2e      (%4.1f%%)\n", sec(7),
                share(7, 6));
  sysenv_printf(env, "      Heavy-edge matching             : %1.2e      (%4.1f%%)\n", sec(8),
                share(8, 6));
  sysenv_printf(env, "    Uncoarsening                      : %1.2e    (%4.1f%%)\n", sec(9),
                share(9, 18));
  sysenv_printf(env, "    Graph-growing partitioning        : %1.2e    (%4.1f%%)\n", sec(10),
                share(10, 18));
  sysenv_printf(env, "    Kernighan-Lin refinement          : %1.2e    (%4.1f%%)\n", sec(11),
                share(11, 18));
  sysenv_printf(env, "    Rebalancing                       : %1.2e    (%4.1f%%)\n", sec(17),
                share(17, 18));
  sysenv_printf(env, "    Triming separator                 : %1.2e    (%4.1f%%)\n", sec(19),
                share(19, 18));
  sysenv_printf(env, "  Constrained minimum-degree ordering : %1.2e  (%4.1f%%)\n", sec(3),
                share(3, 0));
  sysenv_printf(env, "  Minimum-degree ordering             : %1.2e  (%4.1f%%)\n", sec(2),
                share(2, 0));
  sysenv_printf(env, "  Factor flop-count calculation       : %1.2e  (%4.1f%%)\n", sec(4),
                share(4, 0));
  // Only the outer timers are added. Timer 18 already spans coarsening, initial partitioning and
  // trimming, so adding those would count them twice. Timer 5 is included although it has no row
  // of its own.
  double acc = sec(5) + sec(18) + sec(3) + sec(2) + sec(4);
  sysenv_printf(env, "  Time accounted for                  : %1.2e  (%4.1f%%)\n", acc,
                sec(0) > 0 ? 100 * acc / sec(0) : 0.0);
  // Guards the divisions below when no refinement iteration was counted.
  if (stat->kliterations > 0) {
    sysenv_printf(env, "KL nodes moved:     %1.2e   (%d / iteration)\n",
                  static_cast<double>(stat->klmoved), (int)(stat->klmoved / stat->kliterations));
    sysenv_printf(env, "KL bad nodes moved: %1.2e   (%d / iteration)\n",
                  static_cast<double>(stat->klbadmoved),
                  (int)(stat->klbadmoved / stat->kliterations));
  }
}
