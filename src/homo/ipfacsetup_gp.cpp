// Graph partitioning in the set-up: a dense set proposed by cutting the
// graph of the normal matrix with the long columns as nodes of their own
// (by removing nodes of very high degree or a vertex separator), and the
// nested-dissection labels of the compressed normal-matrix graph.
//
// Failure: 1 when memory runs out or the partitioner fails, 2 when the
// progress function stopped the partitioner; unexpected partitioner results
// and broken degree sums are fatal errors.
#include <algorithm>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/cotton.h"
#include "cpub/ivec.h"
#include "cpub/osutil.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"
#include "order/graph.h"
#include "order/symord.h"

namespace {

int64_t ceillog2(int64_t k) { return k < 2 ? 0 : ivec_log2ceil64(k); }

// Rows of candidate code c (A column j < n, low-rank column n + k).
template <typename Visit>
void candidaterows(const ipfact *f, const ipfacsetup_data *d, int32_t c, Visit &&visit) {
  if (c < f->n) {
    const int32_t *r = ipfacsetup_colrows(d->A, c);
    for (int32_t q = 0, nz = ipfacsetup_colnnz(d->A, c); q < nz; ++q) visit(r[q]);
  } else {
    const ipfac_pattern &p = f->grp1;
    const int32_t *r = p.colrows + p.colstart[c - f->n];
    for (int32_t q = 0; q < p.colcnt[c - f->n]; ++q) visit(r[q]);
  }
}

// The candidates: A columns taking part and low-rank columns longer than
// the threshold found from the histogram of their lengths.
int32_t findcandidates(ipfact *f, const ipfacsetup_data *d, int64_t budget, int32_t *hist,
                       int32_t *cand, int32_t *adense, int32_t *wdense) {
  int32_t m = f->m, n = f->n;
  std::fill(hist, hist + m + 1, 0);
  auto len = [&](int32_t c) {
    return std::min(c < n ? ipfacsetup_colnnz(d->A, c) : f->grp1.colcnt[c - n], m);
  };
  for (int32_t j = 0; j < n; ++j)
    if (ipfacsetup_indiag(d->diag, j)) ++hist[len(j)];
  for (int32_t k = 0; k < f->ngroup1; ++k) ++hist[len(n + k)];
  if (m < 9) return 0;
  int64_t v = 0;
  int32_t w = 8;
  for (int32_t t = m; t >= 9; --t) {
    v += hist[t];
    if (2 * v >= m || v > budget) {
      w = t;
      break;
    }
  }
  int32_t c = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ipfacsetup_indiag(d->diag, j) && len(j) > w) {
      adense[j] = 1;
      cand[c++] = j;
    }
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (len(n + k) > w) {
      wdense[k] = 1;
      cand[c++] = n + k;
    }
  return c;
}

// Nodes 0 .. c-1 the candidates, c .. c+m-1 the rows of the normal matrix
// without the candidates.
grapht *candidategraph(ipfact *f, const ipfacsetup_data *d, const ipfacgrapht &local,
                       int32_t c, const int32_t *cand) {
  int32_t m = f->m;
  int32_t *cap = SYSENV_ALLOC(f->env, c + m + 1, int32_t);
  if (!cap) return nullptr;
  for (int32_t r = 0; r < m; ++r) cap[c + r] = local.deg[r] - 1;
  for (int32_t t = 0; t < c; ++t) {
    cap[t] = 0;
    candidaterows(f, d, cand[t], [&](int32_t r) {
      ++cap[t];
      ++cap[c + r];
    });
  }
  grapht *g = graph_create(f->env, f->buf, c + m, cap);
  SYSENV_FREE(f->env, cap);
  if (!g) return nullptr;
  SYSENV_ASSERT(f->env, graph_getnumnodes(g) == c + m);
  for (int32_t t = 0; t < c; ++t)
    candidaterows(f, d, cand[t], [&](int32_t r) {
      graph_addedge(g, t, c + r, 1);
      graph_addedge(g, c + r, t, 1);
    });
  for (int32_t r = 0; r < m; ++r)
    for (int64_t q = local.start[r]; q < local.start[r] + local.deg[r]; ++q)
      if (local.adj[q] != r) graph_addedge(g, c + r, c + local.adj[q], 1);
  return g;
}

// The segment search: components of the remaining graph are cut, largest
// pieces first, until every candidate is selected or nothing is left to cut.
struct segmentsearch {
  ipfact *f;
  const grapht *g;
  int32_t nnode, ncand;
  int32_t *list = nullptr, *bnd = nullptr, *removed = nullptr, *tag = nullptr,
          *queue = nullptr, *selected = nullptr, *map = nullptr, *part = nullptr,
          *head = nullptr, *next = nullptr, *deg = nullptr, *gone = nullptr;
  int32_t top = 0, nselected = 0, token = 0;
  int64_t budget = 0;
  // The subgraph of the segment being cut, rebuilt in place for each one;
  // map[v] holds v's 1-based place in it while it is built, else 0.
  grapht *sub = nullptr;

  segmentsearch(ipfact *fac, const grapht *graph, int32_t c)
      : f(fac), g(graph), nnode(graph_getnumnodes(graph)), ncand(c), budget(c) {}
  ~segmentsearch() {
    for (int32_t *p : {list, bnd, removed, tag, queue, selected, map, part, head, next, deg, gone})
      SYSENV_FREE(f->env, p);
    graph_free(&sub);
  }
  bool alloc() {
    int32_t mm = nnode + 1;
    for (int32_t **p : {&list, &bnd, &removed, &tag, &queue, &selected, &part, &head, &next, &deg,
                        &gone})
      *p = SYSENV_CALLOC(f->env, mm + 1, int32_t);
    map = SYSENV_CALLOC(f->env, mm + 1, int32_t);
    for (int32_t *p : {list, bnd, removed, tag, queue, selected, map, part, head, next, deg, gone})
      if (!p) return false;
    sub = graph_createlike(g);
    return sub != nullptr;
  }
  void remove(int32_t v) {
    SYSENV_ASSERT(f->env, removed[v] == 0);
    removed[v] = nnode + 1;
    selected[nselected++] = v;
    if (v < ncand) --budget;
  }

  // Pops the top segment, drops its removed nodes and pushes its connected
  // components back in the order found (the last one on top).
  void split() {
    systimert t0;
    ipfac_phasebegin(f, &t0);
    int32_t lo = bnd[top - 1], hi = bnd[top], w = lo;
    for (int32_t i = lo; i < hi; ++i)
      if (removed[list[i]] == 0) list[w++] = list[i];
    hi = w;
    int32_t member = ++token, visited = ++token;
    for (int32_t i = lo; i < hi; ++i) tag[list[i]] = member;
    --top;
    int32_t out = 0;
    for (int32_t i = lo; i < hi; ++i) {
      int32_t s = list[i];
      if (tag[s] == visited) continue;
      int32_t qh = out;
      queue[out++] = s;
      tag[s] = visited;
      while (qh < out) {
        int32_t x = queue[qh++];
        for (int64_t q = g->start[x]; q < g->start[x] + g->deg[x]; ++q) {
          int32_t y = g->adj[q];
          if (tag[y] != member) continue;
          tag[y] = visited;
          queue[out++] = y;
        }
      }
      bnd[++top] = lo + out;
    }
    SYSENV_ASSERT(f->env, out == hi - lo);
    if (out > 0) std::memcpy(list + lo, queue, sizeof(int32_t) * static_cast<size_t>(out));
    ipfac_phaseend(f, 88, &t0);
  }

  // Removes nodes of very high degree from the subgraph; true when one went.
  bool degreepass(const grapht *sub, int32_t lo, int32_t k, int64_t tdeg) {
    int32_t maxdeg = 0;
    for (int32_t i = 0; i < k; ++i) maxdeg = std::max(maxdeg, deg[i]);
    std::fill(head, head + maxdeg + 1, k);
    for (int32_t i = 0; i < k; ++i) {
      gone[i] = 0;
      next[i] = head[deg[i]];
      head[deg[i]] = i;
    }
    int64_t kk = k;
    bool any = false;
    for (int32_t l = maxdeg; l >= 0; --l) {
      for (int32_t i = head[l]; i != k;) {
        int32_t ni = next[i];
        if (deg[i] < l) {
          next[i] = head[deg[i]];
          head[deg[i]] = i;
          i = ni;
          continue;
        }
        if (kk * l < std::max(4 * tdeg, tdeg + 20 * kk * ceillog2(kk))) return any;
        if (tdeg < 2 * static_cast<int64_t>(deg[i]))
          sysenv_fatal(f->env, __FILE__, __LINE__, "Degree error. tdeg: %lld degrees[%d]: %d\n",
                       static_cast<long long>(tdeg), i, deg[i]);
        tdeg -= 2 * static_cast<int64_t>(deg[i]);
        --kk;
        for (int64_t q = sub->start[i]; q < sub->start[i] + sub->deg[i]; ++q)
          if (!gone[sub->adj[q]]) --deg[sub->adj[q]];
        deg[i] = 0;
        gone[i] = 1;
        remove(list[lo + i]);
        any = true;
        i = ni;
      }
    }
    return any;
  }

  // Bisection of a sparse enough piece; the separator is removed unless it
  // holds a quarter of the piece or more. Returns -1 on failure, 1 when the
  // segment is to be popped, 0 to keep it.
  int32_t bisect(const grapht *sub, int32_t lo, int32_t k) {
    systimert t0;
    ipfac_phasebegin(f, &t0);
    graphparamt param;
    graph_setdefaultparams(&param);
    param.parallel = 0;
    param.numtries = 1;
    graphstatt stat;
    graph_initstats(f->env, &stat);
    partweightt weights{};
    int32_t r = graphpar_bisect(f->cotton, sub, &stat, &param, part, &weights, 0);
    ipfac_phaseend(f, 90, &t0);
    if (r == -1) return -1;
    if (r != 0) {
      sysenv_printf(f->env, "gpres: %d\n", r);
      SYSENV_ASSERT(f->env, false);
    }
    int32_t sep = 0;
    for (int32_t i = 0; i < k; ++i) sep += part[i] == 2;
    if (4 * static_cast<int64_t>(sep) >= k) return 1;
    for (int32_t i = 0; i < k; ++i)
      if (part[i] == 2) remove(list[lo + i]);
    return 0;
  }

  bool run() {
    for (int32_t v = 0; v < nnode; ++v) list[v] = v;
    bnd[0] = 0;
    bnd[1] = nnode;
    top = 1;
    while (top > 0 && budget > 0) {
      split();
      int32_t lo = bnd[top - 1], k = bnd[top] - lo;
      if (k < 250) {
        --top;
        continue;
      }
      systimert t0;
      ipfac_phasebegin(f, &t0);
      for (int32_t i = 0; i < k; ++i) map[list[lo + i]] = i + 1;
      graph_subgraph(g, k, list + lo, map, sub);
      for (int32_t i = 0; i < k; ++i) map[list[lo + i]] = 0;
      ipfac_phaseend(f, 89, &t0);
      graph_getdegrees(sub, deg);
      int64_t tdeg = 0;
      int32_t gmax = 0;
      for (int32_t i = 0; i < k; ++i) {
        tdeg += deg[i];
        if (list[lo + i] < ncand) gmax = std::max(gmax, deg[i]);
      }
      int32_t action = 0;
      if (gmax <= 11)
        action = 1;
      else if (degreepass(sub, lo, k, tdeg))
        action = 0;
      else if (10 * tdeg < static_cast<int64_t>(k) * k)
        action = bisect(sub, lo, k);
      else
        action = 1;
      if (action < 0) return false;
      if (action == 1) --top;
      SYSENV_ASSERT(f->env, budget >= 0);
    }
    return true;
  }
};

}  // namespace

int32_t ipfacsetup_gpdense(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                           int32_t *adense, int32_t *wdense, int32_t *pdense, int64_t budget) {
  sysenvt *env = f->env;
  int32_t m = f->m, n = f->n, nw = f->ngroup1, np = f->ngroup2;
  SYSENV_ASSERT(env, budget >= 0);
  ipfacsetup_clearflags(n, nw, np, adense, wdense, pdense);
  if (static_cast<int64_t>(n) + nw + f->nbar < 1 || m < 1) return 0;
  systimert t0;
  ipfac_phasebegin(f, &t0);
  int64_t ticks = osutil_now();
  if (ipfacsetup_lowrankpatterns(f, d->W, d->P, d->Q, d->A, nullptr, nullptr, nullptr, nullptr))
    return 1;
  int32_t *hist = SYSENV_ALLOC(env, m + 1, int32_t);
  int32_t *cand = SYSENV_ALLOC(env, static_cast<int64_t>(n) + nw + f->nbar + 1, int32_t);
  int32_t result = 1, c = 0;
  grapht *g = nullptr;
  if (hist && cand) {
    c = findcandidates(f, d, budget, hist, cand, adense, wdense);
    result = 0;
  }
  if (result == 0 && c > 0) {
    ipfacgrapht local{};
    result = ipfacsetup_normalgraph(f, d, adense, wdense, pdense, 0, &local);
    if (result == 0)
      result = ipfacsetup_lowrankpatterns(f, d->W, d->P, d->Q, d->A, nullptr, nullptr, nullptr,
                                          nullptr);
    if (result == 0) {
      g = candidategraph(f, d, local, c, cand);
      if (!g) result = 1;
    }
    ipfacsetup_freegraph(env, &local);
  }
  if (result == 0 && c > 0) {
    segmentsearch search(f, g, c);
    if (graph_getnumnodes(g) > 0 && (!search.alloc() || !search.run())) result = 1;
    if (result == 0) ipfacsetup_clearflags(n, nw, np, adense, wdense, pdense);
    for (int32_t i = 0; result == 0 && i < search.nselected; ++i) {
      int32_t v = search.selected[i];
      if (v >= c) continue;
      int32_t j = cand[v];
      if (j < n) {
        SYSENV_ASSERT(env, ipfacsetup_indiag(d->diag, j));
        adense[j] = 1;
      } else {
        wdense[j - n] = 1;
      }
    }
    if (result == 0)
      result = ipfacsetup_propagatedense(f, d->diag, d->exempt, d->W, d->P, d->Q, repmap, adense,
                                         wdense, pdense);
  }
  graph_free(&g);
  SYSENV_FREE(env, cand);
  SYSENV_FREE(env, hist);
  ipfac_phaseend(f, 87, &t0);
  ipfac_ticksadd(f, 7, ticks);
  return result;
}

namespace {

int32_t progressadapter(void *handle, int32_t) {
  return ipfacsetup_progress(static_cast<ipfact *>(handle));
}

}  // namespace

int32_t ipfacsetup_gpseeds(const ipfact *f)
{
  int32_t seeds = f->iparam[IPFAC_IPAR_GPSEEDS];
  return seeds > 0 ? seeds : std::min(4, cotton_getnumthreads(f->cotton));
}

int32_t ipfacsetup_gppartition(ipfact *f, int32_t parallel, const ipfacgrapht *gr,
                               int32_t *labels) {
  sysenvt *env = f->env;
  SYSENV_ASSERT(env, gr->ncomp == gr->ncomp2);
  int32_t nc = gr->ncomp;
  if (nc == 0) return 0;
  int64_t ticks = osutil_now();
  int32_t *cap = SYSENV_ALLOC(env, nc, int32_t);
  if (!cap) return 1;
  for (int32_t i = 0; i < nc; ++i) cap[i] = gr->cdeg[i] - 1;
  grapht *g = graph_createweighted(env, f->buf, nc, cap, gr->cweight);
  SYSENV_FREE(env, cap);
  if (!g) return 1;
  for (int32_t i = 0; i < nc; ++i)
    for (int64_t q = gr->cstart[i]; q < gr->cstart[i] + gr->cdeg[i]; ++q)
      if (gr->cadj[q] != i) graph_addedge(g, gr->cadj[q], i, 1);
  graphstatt stat;
  graph_initstats(env, &stat);
  stat.callback = progressadapter;
  stat.userdata = f;
  graphparamt param;
  graph_setdefaultparams(&param);
  param.parallel = parallel;
  param.constrainedmd = 0;
  param.numtries = ipfacsetup_gpseeds(f);
  int32_t result = 0;
  if (f->iparam[IPFAC_IPAR_DUMPGP] != 0) {
    sysenv_printf(env, "%s(%d)\n", "ipfacsetup", __LINE__);
    char file[512];
    symord_graphfilename(f->name ? f->name : "order", "-gp", sizeof file, file);
    // A dump that cannot be written fails the partition instead of the process.
    if (symord_writegraph(env, file, nc, gr->cdeg, gr->cstart, gr->cadj, gr->cweight) != 0)
      result = 1;
  }
  if (result == 0) {
    SYSENV_ASSERT(env, param.numtries > 0);
    int32_t r = graphpar_nesteddissection(f->cotton, g, &stat, &param, labels);
    if (r == -1)
      result = 1;
    else if (r == 1)
      result = 2;
    else if (r != 0)
      sysenv_fatal(env, __FILE__, __LINE__, "Unexpected gpres: %d", r);
  }
  graph_free(&g);
  ipfac_ticksadd(f, 5, ticks);
  return result;
}
