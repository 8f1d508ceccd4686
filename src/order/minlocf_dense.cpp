// Unconstrained minimum local fill ordering with dense-node removal.
//
// Nodes whose degree exceeds the average by 40 log2(r) or more (r nodes
// remaining) are set aside from the most connected down, cut off every
// list, and ordered last in the order they were found; the rest is ordered
// by the elimination step of the priority entry without classes, in passes
// that order groups of untouched twins of the least score together.
//
// Failure: 1 when a moved list does not fit the store; "No nodes
// available", a broken order ("p", "p error") and short work are fatal.
#include <algorithm>
#include <cstring>

#include "order/minlocf.h"

namespace {

int64_t ceillog2(int64_t r) {
  int64_t k = 0;
  while ((int64_t{1} << k) < r) ++k;
  return r < 2 ? 0 : k;
}

// Finds the dense nodes (listed in dense); returns their number.
int32_t finddense(sgrapht *g, int32_t *dense, int32_t *heads, int32_t *next, int32_t *deg) {
  int32_t n = g->n;
  int64_t s = 0;
  for (int32_t k = 0; k <= n; ++k) heads[k] = n;
  for (int32_t i = 0; i < n; ++i) {
    deg[i] = g->iuse[i];
    s += deg[i];
    next[i] = heads[deg[i]];
    heads[deg[i]] = i;
  }
  if (g->nodense) return 0;
  int32_t j = 0;
  for (int32_t k = n; k >= 1; --k) {
    int32_t b = heads[k];
    heads[k] = n;
    while (b != n) {
      int32_t nb = next[b];
      int64_t d = deg[b], r = n - j;
      if (d > 0 && r * d >= s + 40 * r * ceillog2(r)) {
        dense[j++] = b;
        const int32_t *l = g->ilist + g->ifir[b];
        for (int32_t t = 0; t < g->iuse[b]; ++t)
          if (deg[l[t]] >= 0) --deg[l[t]];
        deg[b] = -1;
        s -= 2 * d;
      } else if (d > 0 && d < k) {
        next[b] = heads[d];
        heads[d] = b;
      }
      b = nb;
    }
  }
  return j;
}


// Ordering passes. A pass eliminates least-score nodes one by one while the
// least score stays at or below its threshold t (0 at the start). When the
// least score s exceeds t, t becomes s and the untouched variables of bucket
// s (no element entries) form a batch: among them, nodes with identical
// lists (twins: the same neighbours, not adjacent) are ordered together
// without re-scoring in between. All but the last twin of a group are
// ordered directly, as the pivots they are: each has the group's neighbours
// below it, and eliminating it adds no fill beyond the clique that the last
// twin's elimination step makes. A group that an earlier group's step has
// reached (its twins now lie in an element) is left to the ordinary steps.
// A batch that ordered nodes ends the pass; one that found no group lets
// the pass go on (t = s, so the node that raised it comes up again and is
// eliminated). Untouched nodes keep their scores, so every group of twins
// is met by the first batch of its score whichever pass that falls in.

// Cuts x's list to its live entries: unmarked elements that are not dead,
// then variables of status 1.
void cutlist(minlocf_work *w, int32_t x) {
  sgrapht *g = w->g;
  int32_t *l = g->ilist + g->ifir[x], m = 0;
  for (int32_t k = 0; k < g->inel[x]; ++k)
    if (w->status[l[k]] != SG_DEAD && !w->mark[l[k]]) l[m++] = l[k];
  int32_t nel = m;
  for (int32_t k = g->inel[x]; k < g->iuse[x]; ++k)
    if (w->status[l[k]] == SG_VARIABLE) l[m++] = l[k];
  g->inel[x] = nel;
  g->iuse[x] = m;
}

// Orders untouched x directly: its column count is its ssize plus the
// weight of its (live) neighbours.
void orderdirectly(minlocf_work *w, int32_t x) {
  sgrapht *g = w->g;
  const int32_t *l = g->ilist + g->ifir[x];
  int64_t y = w->ssize[x];
  for (int32_t k = 0; k < g->iuse[x]; ++k) y += w->ssize[l[k]] + 1;
  if (w->queue.queued[x]) pqueue_remove(&w->queue, x);
  minlocf_appendpivot(w, x, y);
  w->status[x] = SG_DEAD;
  w->mark[x] = 1;
  g->iuse[x] = 0;
}

bool untouched(const minlocf_work *w, int32_t x) {
  return w->status[x] == SG_VARIABLE && w->g->inel[x] == 0;
}

// The distinct neighbours of the batch (dlist[0..nb) before the grouping
// rewrote it, kept in order in bnodes) go to dmark[0..): returns their
// number. mark flags them while they are collected.
int32_t collectneighbours(minlocf_work *w, const int32_t *bnodes, int32_t nb) {
  sgrapht *g = w->g;
  int32_t nc = 0;
  for (int32_t b = 0; b < nb; ++b) {
    const int32_t *l = g->ilist + g->ifir[bnodes[b]];
    for (int32_t k = 0; k < g->iuse[bnodes[b]]; ++k)
      if (!w->mark[l[k]]) {
        w->mark[l[k]] = 1;
        w->dmark[nc++] = l[k];
      }
  }
  for (int32_t k = 0; k < nc; ++k) w->mark[w->dmark[k]] = 0;
  return nc;
}

// Forms and orders the batch of bucket s: 1 when it ordered nodes (the
// collected neighbours are then in dmark[0..*nc)), 0 when it found no group,
// -1 when a moved list did not fit the store.
int32_t orderbatch(minlocf_work *w, int32_t s, int32_t *nc) {
  int32_t n = w->n, nb = 0, *bnodes = w->count;
  int32_t x;
  for (int32_t more = pqueue_head(&w->queue, s, &x); more; more = pqueue_next(&w->queue, x, &x))
    if (untouched(w, x)) {
      cutlist(w, x);
      w->dlist[nb] = x;
      bnodes[nb++] = x;
    }
  if (nb < 2) return 0;
  sgrapht *g = w->g;
  int32_t classes = nb;
  dupsub_find(g->sysenv, n, n, g->ifir, g->iuse, g->ilist, w->status, &classes, w->dlist,
              w->dlink, n, w->dcursor, n, w->dmark);
  bool grouped = false;
  for (int32_t k = 0; k < classes && !grouped; ++k) grouped = w->dlink[w->dlist[k]] != n;
  if (!grouped) return 0;
  *nc = collectneighbours(w, bnodes, nb);
  for (int32_t k = 0; k < classes; ++k) {
    // Twins still untouched (an earlier group's elimination step may have
    // reached a whole group: then it is left to the ordinary steps).
    int32_t m = 0, *group = w->touched;
    for (int32_t y = w->dlist[k]; y != n; y = w->dlink[y])
      if (untouched(w, y)) group[m++] = y;
    if (m < 2) continue;
    for (int32_t j = 0; j + 1 < m; ++j) orderdirectly(w, group[j]);
    minlocf_eliminate(w, 0, group[m - 1]);
    if (w->failed) return -1;
  }
  return 1;
}

// End of a pass: the collected neighbours' lists are cut to their live
// entries, and every element made in the pass is an element entry of each
// of its members' lists.
void endpass(minlocf_work *w, int32_t start, int32_t nc) {
  sgrapht *g = w->g;
  for (int32_t k = 0; k < nc; ++k) {
    int32_t x = w->dmark[k];
    w->dmark[k] = 0;
    if (w->status[x] == SG_VARIABLE) cutlist(w, x);
  }
  for (int32_t k = start; k < w->nordered; ++k) {
    int32_t e = w->order[k];
    if (w->status[e] != SG_ELEMENT) continue;
    const int32_t *le = g->ilist + g->ifir[e];
    for (int32_t j = 0; j < g->iuse[e]; ++j) {
      int32_t x = le[j];
      if (w->status[x] != SG_VARIABLE) continue;
      int32_t *l = g->ilist + g->ifir[x];
      if (std::find(l, l + g->inel[x], e) != l + g->inel[x]) continue;
      if (g->iuse[x] + 1 > g->isze[x])
        sysenv_fatal(g->sysenv, __FILE__, __LINE__, "iuse[%d]>isze[%d] %d>%d", x, x,
                     g->iuse[x] + 1, g->isze[x]);
      std::memmove(l + g->inel[x] + 1, l + g->inel[x],
                   sizeof(int32_t) * (size_t)(g->iuse[x] - g->inel[x]));
      l[g->inel[x]++] = e;
      ++g->iuse[x];
    }
  }
}

// One pass; 1 when a moved list did not fit the store.
int32_t orderpass(minlocf_work *w) {
  int32_t n = w->n, start = w->nordered, t = 0, nc = 0, batch = 0;
  while (w->nordered < n && batch == 0) {
    int32_t e, s;
    if (!pqueue_peekmin(&w->queue, &e, &s))
      sysenv_fatal(w->g->sysenv, __FILE__, __LINE__, "No nodes available");
    if (w->status[e] != SG_VARIABLE) {
      pqueue_remove(&w->queue, e);
    } else if (s <= t) {
      minlocf_eliminate(w, 0, e);
    } else {
      t = s;
      int64_t m = n - w->nordered;
      if (s < (m - 1) * m) batch = orderbatch(w, s, &nc);
      if (batch < 0) return 1;
    }
    if (w->failed) return 1;
  }
  endpass(w, start, nc);
  return 0;
}

}  // namespace

void minlocf_insertdiagonal(sgrapht *g) {
  sysenvt *sys = g->sysenv;
  systimert t0, t1;
  sysenv_timerstart(sys, &t0);
  sysenv_printbegin(sys, "Insert diagonal", 1, g->printlevel);
  for (int32_t i = 0; i < g->n; ++i) {
    SYSENV_ASSERT(sys, g->inel[i] == 0 && g->iuse[i] < g->isze[i]);
    int32_t *l = g->ilist + g->ifir[i];
    bool found = false;
    for (int32_t k = 0; k < g->iuse[i] && !found; ++k) found = l[k] == i;
    if (!found) l[g->iuse[i]++] = i;
  }
  sysenv_timerelapsed(sys, &t1, nullptr, &t0);
  sysenv_printend(sys, "Insert diagonal", 1, g->printlevel, &t1);
}

int32_t minlocf_unconstrained(sgrapht *g, const int32_t *map, int32_t *order, int64_t *nnzl,
                              bigint *flops, int64_t wsize, int32_t *work) {
  int32_t n = g->n;
  if (n == 0) return 0;
  sysenvt *sys = g->sysenv;
  systimert t0, t1;
  sysenv_timerstart(sys, &t0);
  sysenv_checkspace(sys, __FILE__, __LINE__, 17 * static_cast<uint64_t>(n), wsize);
  sysenv_checkspace(sys, __FILE__, __LINE__, 19 * static_cast<uint64_t>(n), wsize);
  minlocf_work w{};
  w.g = g;
  w.n = n;
  w.order = order;
  w.nnzl = nnzl;
  w.flops = flops;
  if (nnzl) *nnzl = 0;
  if (flops) bigint_zero(flops);
  sysenv_printbegin(sys, "Setup", 1, g->printlevel);
  if (g->printlevel >= 2) {
    int64_t half = 0;
    for (int32_t i = 0; i < n; ++i) half += g->iuse[i];
    sysenv_printf(sys, "%-12s: %-10d\n", "Order type", g->otype);
    sysenv_printf(sys, "%-12s: %-10d  %-12s: %-10d\n", "n", n, "num(edges)/2", (int)(half / 2));
  }
  sysenv_printend(sys, "Setup", 1, g->printlevel, nullptr);
  minlocf_insertdiagonal(g);
  for (int32_t i = 0; i < n; ++i) g->inel[i] = 0;
  minlocf_setupwork(&w, g, work, SG_VARIABLE);
  // Supervariables: from the map, or from identical lists.
  if (map) {
    for (int32_t x = 0; x < n; ++x)
      if (map[x] != x) minlocf_merge(&w, map[x], x);
  } else {
    for (int32_t i = 0; i < n; ++i) w.dlist[i] = i;
    int32_t classes = n;
    dupsub_find(sys, n, n, g->ifir, g->iuse, g->ilist, w.status, &classes, w.dlist, w.dlink, n,
                w.dcursor, n, w.dmark);
    for (int32_t k = 0; k < classes; ++k) {
      int32_t rep = w.dlist[k];
      for (int32_t x = w.dlink[rep]; x != n;) {
        int32_t nx = w.dlink[x];
        minlocf_merge(&w, rep, x);
        x = nx;
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (w.status[i] != SG_VARIABLE) continue;
    int64_t degree;
    int32_t s = minlocf_score(&w, i, &degree);
    SYSENV_ASSERT(sys, s >= 0);
    pqueue_insert(&w.queue, i, s);
  }
  while (w.nordered < n)
    if (orderpass(&w) != 0) return 1;
  int32_t *seen = w.emark;
  for (int32_t k = 0; k < n; ++k) {
    if (order[k] < 0 || order[k] >= n) sysenv_fatal(sys, __FILE__, __LINE__, "p");
    seen[order[k]] = 1;
  }
  for (int32_t k = 0; k < n; ++k) {
    if (!seen[k]) sysenv_fatal(sys, __FILE__, __LINE__, "p error");
    seen[k] = 0;
  }
  sysenv_timerelapsed(sys, &t1, nullptr, &t0);
  sysenv_printend(sys, "Approximate min. local fill", 1, g->printlevel, &t1);
  return 0;
}

int32_t minlocf_densefirst(sgrapht *g, int32_t *order, int64_t off, int64_t wsize,
                           int32_t *work) {
  int32_t n = g->n;
  sysenvt *sys = g->sysenv;
  SYSENV_ASSERT(sys, off + 4 * static_cast<int64_t>(n) < wsize);
  if (n == 0) {
    g->stat.val[SYMORD_STAT_NDENSE] = 0;
    return 0;
  }
  int32_t *dense = work + off, *heads = dense + n, *next = heads + n + 1, *deg = next + n;
  int32_t j = finddense(g, dense, heads, next, deg);
  if (j > 0) {
    // deg < 0 marks a dense node.
    for (int32_t i = 0; i < n; ++i) {
      int32_t *l = g->ilist + g->ifir[i];
      if (deg[i] < 0) {
        g->iuse[i] = 0;
        continue;
      }
      int32_t m = 0;
      for (int32_t k = 0; k < g->iuse[i]; ++k)
        if (deg[l[k]] >= 0) l[m++] = l[k];
      g->iuse[i] = m;
    }
  }
  int32_t result = minlocf_unconstrained(g, nullptr, order, nullptr, nullptr, wsize - off - n,
                                         work + off + n);
  if (result != 0) return result;
  if (j > 0) {
    // The dense nodes were ordered as isolated nodes; they go last.
    int32_t *isdense = work + off + n;
    for (int32_t i = 0; i < n; ++i) isdense[i] = 0;
    for (int32_t k = 0; k < j; ++k) isdense[dense[k]] = 1;
    int32_t m = 0;
    for (int32_t k = 0; k < n; ++k)
      if (!isdense[order[k]]) order[m++] = order[k];
    SYSENV_ASSERT(sys, m + j == n);
    for (int32_t k = 0; k < j; ++k) order[m + k] = dense[k];
  }
  g->stat.val[SYMORD_STAT_NDENSE] = j;
  return 0;
}
