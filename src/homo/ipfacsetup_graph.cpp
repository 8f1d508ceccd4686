// Graph of the sparse part of the normal matrix: one node per row of A, two
// rows adjacent when a sparse contribution touches both (an A column, a
// low-rank column or a semidefinite block joins all its rows; a pair joins
// its p rows with its q rows), optionally compressed into supernodes of rows
// with equal lists. The pattern is counted and filled in an internal row
// numbering that puts the sparsely touched rows first and the rows of the
// largest item last, then returned sorted in the row numbers of A.
//
// Failure: 1 when an array cannot be allocated (the record then holds what
// was stored; ipfacsetup_freegraph releases it); broken counts are fatal.
#include <algorithm>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sort.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"
#include "order/symord.h"
#include "order/symordcore.h"

void ipfacsetup_freegraph(sysenvt *env, ipfacgrapht *g) {
  SYSENV_FREE(env, g->deg);
  SYSENV_FREE(env, g->start);
  SYSENV_FREE(env, g->adj);
  SYSENV_FREE(env, g->cdeg);
  SYSENV_FREE(env, g->cstart);
  SYSENV_FREE(env, g->cadj);
  SYSENV_FREE(env, g->cweight);
  SYSENV_FREE(env, g->cfirst);
  SYSENV_FREE(env, g->cnext);
  g->deg = g->adj = g->cdeg = g->cadj = g->cweight = g->cfirst = g->cnext = nullptr;
  g->start = g->cstart = nullptr;
  g->ncomp = g->ncomp2 = 0;
}

void ipfacsetup_sortlists(int32_t nnode, const int32_t *smallcnt, const int64_t *smallstart,
                          const int32_t *small, const int32_t *cnt, const int64_t *start,
                          int32_t *adj, int32_t *fill) {
  // Larger parts: node v visits its smaller neighbours in increasing v.
  for (int32_t i = 0; i < nnode; ++i) {
    fill[i] = 0;
    adj[start[i] + smallcnt[i]] = i;
  }
  for (int32_t v = 0; v < nnode; ++v)
    for (int64_t q = smallstart[v]; q < smallstart[v] + smallcnt[v]; ++q) {
      int32_t u = small[q];
      adj[start[u] + smallcnt[u] + 1 + fill[u]++] = v;
    }
  // Smaller parts, from the larger parts in increasing u.
  for (int32_t i = 0; i < nnode; ++i) fill[i] = 0;
  for (int32_t u = 0; u < nnode; ++u) {
    int64_t b = start[u] + smallcnt[u] + 1, e = start[u] + cnt[u];
    for (int64_t q = b; q < e; ++q) {
      int32_t v = adj[q];
      adj[start[v] + fill[v]++] = u;
    }
  }
}

int32_t ipfacsetup_blockrows(ipfact *f, int32_t **cnt, int64_t **start, int32_t **rows) {
  int32_t nb = f->nbar, m = f->m;
  *cnt = SYSENV_CALLOC(f->env, nb + 1, int32_t);
  *start = SYSENV_ALLOC(f->env, nb + 1, int64_t);
  int64_t total = 0;
  for (int32_t r = 0; r < m && nb > 0; ++r) total += f->sdprowcount[r];
  *rows = SYSENV_ALLOC(f->env, total + 1, int32_t);
  if (!*cnt || !*start || !*rows) return 1;
  for (int32_t r = 0; r < m && nb > 0; ++r)
    for (int64_t e = f->sdprowstart[r]; e < f->sdprowstart[r] + f->sdprowcount[r]; ++e)
      ++(*cnt)[f->sdprowblock[e]];
  int64_t s = 0;
  for (int32_t b = 0; b < nb; ++b) {
    (*start)[b] = s;
    s += (*cnt)[b];
    (*cnt)[b] = 0;
  }
  for (int32_t r = 0; r < m && nb > 0; ++r)
    for (int64_t e = f->sdprowstart[r]; e < f->sdprowstart[r] + f->sdprowcount[r]; ++e) {
      int32_t b = f->sdprowblock[e];
      (*rows)[(*start)[b] + (*cnt)[b]++] = r;
    }
  return 0;
}

namespace {

// Working arrays of one graph build (system environment).
struct graphwork {
  sysenvt *env;
  int32_t *work = nullptr, *order = nullptr, *ipos = nullptr, *active = nullptr;
  int32_t *itemcnt = nullptr, *rowcnt = nullptr, *itemidx = nullptr, *blockmarks = nullptr;
  int64_t *itemstart = nullptr, *rowstart = nullptr;
  int32_t *lowercnt = nullptr, *loweridx = nullptr;
  int64_t *lowerstart = nullptr;
  // Pair halves in the internal numbering: by pair and by internal row.
  int32_t *pcnt[2] = {nullptr, nullptr}, *pidx[2] = {nullptr, nullptr};
  int32_t *prcnt[2] = {nullptr, nullptr}, *pridx[2] = {nullptr, nullptr};
  int64_t *pstart[2] = {nullptr, nullptr}, *prstart[2] = {nullptr, nullptr};
  explicit graphwork(sysenvt *e) : env(e) {}
  ~graphwork() {
    for (int32_t *p : {work, order, ipos, active, itemcnt, rowcnt, itemidx, blockmarks, lowercnt,
                       loweridx})
      SYSENV_FREE(env, p);
    for (int64_t *p : {itemstart, rowstart, lowerstart}) SYSENV_FREE(env, p);
    for (int h = 0; h < 2; ++h) {
      SYSENV_FREE(env, pcnt[h]);
      SYSENV_FREE(env, pidx[h]);
      SYSENV_FREE(env, prcnt[h]);
      SYSENV_FREE(env, pridx[h]);
      SYSENV_FREE(env, pstart[h]);
      SYSENV_FREE(env, prstart[h]);
    }
  }
};

// Number of distinct blocks in row r's semidefinite list; with out, the
// blocks are also listed. marks (one per block) are clear on entry and exit.
int32_t rowblocks(const ipfact *f, int32_t r, int32_t *marks, int32_t *out) {
  if (f->nbar == 0) return 0;
  int32_t c = 0;
  int64_t b0 = f->sdprowstart[r], b1 = b0 + f->sdprowcount[r];
  for (int64_t e = b0; e < b1; ++e) {
    int32_t b = f->sdprowblock[e];
    if (marks[b]) continue;
    marks[b] = 1;
    if (out) out[c] = b;
    ++c;
  }
  for (int64_t e = b0; e < b1; ++e) marks[f->sdprowblock[e]] = 0;
  return c;
}

// One pair half in the internal numbering, both directions ascending.
bool internalpairs(ipfact *f, const ipfac_pattern &p, const int32_t *ipos, graphwork &w,
                   int h) {
  int32_t m = f->m, np = f->ngroup2;
  int64_t total = 0;
  for (int32_t j = 0; j < np; ++j) total += p.colcnt[j];
  w.pcnt[h] = SYSENV_ALLOC(w.env, np, int32_t);
  w.pstart[h] = SYSENV_ALLOC(w.env, np, int64_t);
  w.pidx[h] = SYSENV_ALLOC(w.env, total + 1, int32_t);
  w.prcnt[h] = SYSENV_ALLOC(w.env, m, int32_t);
  w.prstart[h] = SYSENV_ALLOC(w.env, m, int64_t);
  w.pridx[h] = SYSENV_ALLOC(w.env, total + 1, int32_t);
  if (!w.pcnt[h] || !w.pstart[h] || !w.pidx[h] || !w.prcnt[h] || !w.prstart[h] || !w.pridx[h])
    return false;
  int64_t s = 0;
  for (int32_t j = 0; j < np; ++j) {
    w.pcnt[h][j] = p.colcnt[j];
    w.pstart[h][j] = s;
    for (int32_t q = 0; q < p.colcnt[j]; ++q) w.pidx[h][s + q] = ipos[p.colrows[p.colstart[j] + q]];
    s += p.colcnt[j];
  }
  ipfacsetup_transposepattern(m, np, w.pcnt[h], w.pstart[h], w.pidx[h], nullptr, w.prcnt[h],
                              w.prstart[h], w.pridx[h]);
  ipfacsetup_transposepattern(np, m, w.prcnt[h], w.prstart[h], w.pridx[h], nullptr, w.pcnt[h],
                              w.pstart[h], w.pidx[h]);
  return true;
}

// Every row adjacent to every row.
bool completegraph(sysenvt *env, int32_t m, ipfacgrapht *g) {
  int64_t mm = static_cast<int64_t>(m) * m;
  g->deg = SYSENV_ALLOC(env, m, int32_t);
  g->start = SYSENV_ALLOC(env, m, int64_t);
  g->adj = SYSENV_ALLOC(env, mm, int32_t);
  if (!g->deg || !g->start || !g->adj) return false;
  for (int32_t i = 0; i < m; ++i) {
    g->deg[i] = m;
    g->start[i] = static_cast<int64_t>(i) * m;
    for (int32_t j = 0; j < m; ++j) g->adj[g->start[i] + j] = j;
  }
  g->lower = static_cast<int64_t>(m) * (m - 1) / 2;
  SYSENV_ASSERT(env, 2 * g->lower + m == mm);
  return true;
}

// Sorted lists in A's row numbers from the strictly-lower internal lists.
bool assemble(ipfact *f, graphwork &w, ipfacgrapht *g) {
  sysenvt *env = f->env;
  int32_t m = f->m;
  int64_t lower = g->lower;
  int32_t *smallcnt = SYSENV_CALLOC(env, m, int32_t);
  int64_t *smallstart = SYSENV_ALLOC(env, m, int64_t);
  int32_t *small = SYSENV_ALLOC(env, lower + 1, int32_t);
  int32_t failed = 0;
  int32_t *fill = IPFAC_SCRATCH(f, m, int32_t, &failed);
  g->deg = SYSENV_ALLOC(env, m, int32_t);
  g->start = SYSENV_ALLOC(env, m, int64_t);
  g->adj = SYSENV_ALLOC(env, m + 2 * lower, int32_t);
  bool ok = smallcnt && smallstart && small && !failed && g->deg && g->start && g->adj;
  if (ok) {
    for (int32_t r = 0; r < m; ++r) g->deg[r] = 1;
    auto forpairs = [&](auto &&emit) {
      for (int32_t i = 0; i < m; ++i)
        for (int64_t q = w.lowerstart[i]; q < w.lowerstart[i] + w.lowercnt[i]; ++q) {
          int32_t a = w.order[i], b = w.order[w.loweridx[q]];
          SYSENV_ASSERT(env, a != b);
          emit(std::min(a, b), std::max(a, b));
        }
    };
    forpairs([&](int32_t lo, int32_t hi) {
      ++smallcnt[hi];
      ++g->deg[lo];
      ++g->deg[hi];
    });
    int64_t s = 0, t = 0;
    for (int32_t r = 0; r < m; ++r) {
      smallstart[r] = s;
      s += smallcnt[r];
      smallcnt[r] = 0;
      g->start[r] = t;
      t += g->deg[r];
    }
    forpairs([&](int32_t lo, int32_t hi) { small[smallstart[hi] + smallcnt[hi]++] = lo; });
    ipfacsetup_sortlists(m, smallcnt, smallstart, small, g->deg, g->start, g->adj, fill);
  }
  IPFAC_SCRATCHFREE(f, fill);
  SYSENV_FREE(env, small);
  SYSENV_FREE(env, smallstart);
  SYSENV_FREE(env, smallcnt);
  return ok;
}

// The graph from the items, in the internal numbering (steps 3 to 11).
bool buildgraph(ipfact *f, const ipfacsetup_data *d, const int32_t *adense,
                const int32_t *wdense, ipfacgrapht *g, graphwork &w) {
  sysenvt *env = f->env;
  int32_t m = f->m, n = f->n, nw = f->ngroup1, nb = f->nbar, np = f->ngroup2;
  int32_t nitem = n + nw + nb;
  int64_t wsize = std::max<int64_t>(2 * static_cast<int64_t>(m),
                                    2 * static_cast<int64_t>(np) + 2 * m + nitem);
  w.work = SYSENV_ALLOC(env, wsize, int32_t);
  w.order = SYSENV_ALLOC(env, m, int32_t);
  w.ipos = SYSENV_ALLOC(env, m, int32_t);
  w.active = SYSENV_ALLOC(env, n + 1, int32_t);
  w.itemcnt = SYSENV_CALLOC(env, nitem + 1, int32_t);
  w.itemstart = SYSENV_ALLOC(env, nitem + 1, int64_t);
  w.rowcnt = SYSENV_CALLOC(env, m, int32_t);
  w.rowstart = SYSENV_ALLOC(env, m, int64_t);
  w.blockmarks = SYSENV_CALLOC(env, nb + 1, int32_t);
  int32_t *marks = w.blockmarks;
  if (!w.work || !w.order || !w.ipos || !w.active || !w.itemcnt || !w.itemstart || !w.rowcnt ||
      !w.rowstart || !marks)
    return false;
  // Active columns, forming work and item row counts.
  {
    ipfacsetup_bigsum work(&g->work);
    for (int32_t j = 0; j < n; ++j) {
      w.active[j] = ipfacsetup_indiag(d->diag, j) && adense[j] == 0;
      if (!w.active[j]) continue;
      int32_t c = ipfacsetup_colnnz(d->A, j);
      w.itemcnt[j] = c;
      work.add(static_cast<uint64_t>(c) * (static_cast<uint64_t>(c) + 1));
    }
    for (int32_t k = 0; k < nw; ++k) {
      if (wdense[k] != 0) continue;
      uint64_t c = static_cast<uint64_t>(f->grp1.colcnt[k]);
      w.itemcnt[n + k] = f->grp1.colcnt[k];
      work.add(c * (c + 1));
    }
  }
  // A block's rows are the distinct constraint rows of its matrices.
  int32_t *blist = w.work;
  for (int32_t r = 0; r < m; ++r) {
    int32_t c = rowblocks(f, r, marks, blist);
    for (int32_t e = 0; e < c; ++e) ++w.itemcnt[n + nw + blist[e]];
  }
  // The item of largest row count (a tie among A columns goes to the later).
  int32_t big = -1, bigcnt = -1;
  for (int32_t j = 0; j < n; ++j)
    if (w.active[j] && w.itemcnt[j] >= bigcnt) {
      big = j;
      bigcnt = w.itemcnt[j];
    }
  for (int32_t t = n; t < nitem; ++t)
    if (w.itemcnt[t] > bigcnt) {
      big = t;
      bigcnt = w.itemcnt[t];
    }
  // Row order by the number of item rows on each row.
  int32_t *keys = w.ipos;
  for (int32_t r = 0; r < m; ++r) {
    w.order[r] = r;
    keys[r] = 0;
  }
  auto forrowsofitem = [&](int32_t t, auto &&visit) {
    if (t < n) {
      const int32_t *rows = ipfacsetup_colrows(d->A, t);
      for (int32_t q = 0; q < w.itemcnt[t]; ++q) visit(rows[q]);
    } else if (t < n + nw) {
      const int32_t *rows = f->grp1.colrows + f->grp1.colstart[t - n];
      for (int32_t q = 0; q < w.itemcnt[t]; ++q) visit(rows[q]);
    }
  };
  for (int32_t t = 0; t < n + nw; ++t) forrowsofitem(t, [&](int32_t r) { ++keys[r]; });
  for (int32_t r = 0; r < m; ++r) keys[r] += rowblocks(f, r, marks, nullptr);
  sort_intkeys(env, m, keys, w.order, 0, wsize, w.work);
  if (bigcnt == m) return completegraph(env, m, g);
  // Internal numbering: rows of the largest item last, both parts sorted.
  systimert tphase;
  ipfac_phasebegin(f, &tphase);
  int32_t *mark = w.work;
  for (int32_t r = 0; r < m; ++r) mark[r] = 0;
  if (big >= 0 && big < n + nw) {
    forrowsofitem(big, [&](int32_t r) { mark[r] = 1; });
  } else if (big >= n + nw) {
    for (int32_t r = 0; r < m; ++r)
      for (int64_t e = f->sdprowstart[r]; e < f->sdprowstart[r] + f->sdprowcount[r]; ++e)
        if (f->sdprowblock[e] == big - n - nw) mark[r] = 1;
  }
  int32_t *sorted = w.work + m;
  std::memcpy(sorted, w.order, sizeof(int32_t) * static_cast<size_t>(m));
  int32_t pos = 0;
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < m; ++i)
      if (mark[sorted[i]] == pass) w.order[pos++] = sorted[i];
  SYSENV_ASSERT(env, pos == m);
  for (int32_t i = 0; i < m; ++i) w.ipos[w.order[i]] = i;
  if (np > 0 && (!internalpairs(f, f->grp2, w.ipos, w, 0) || !internalpairs(f, f->grp3, w.ipos, w, 1)))
    return false;
  for (int h = 0; h < 2 && np == 0; ++h) {
    // The pattern product reads the per-row pair lists even without pairs.
    w.prcnt[h] = SYSENV_CALLOC(env, m, int32_t);
    w.prstart[h] = SYSENV_CALLOC(env, m, int64_t);
    if (!w.prcnt[h] || !w.prstart[h]) return false;
  }
  // Item lists in increasing internal order, and their per-row transposes.
  int64_t s = 0;
  for (int32_t t = 0; t < nitem; ++t) {
    w.itemstart[t] = s;
    s += w.itemcnt[t];
  }
  ipfac_phaseend(f, 103, &tphase);
  w.itemidx = SYSENV_ALLOC(env, s + 1, int32_t);
  int32_t *items = SYSENV_ALLOC(env, s + 1, int32_t);
  if (!w.itemidx || !items) {
    SYSENV_FREE(env, items);
    return false;
  }
  ipfac_phasebegin(f, &tphase);
  for (int32_t t = 0; t < nitem; ++t) w.itemcnt[t] = 0;
  auto append = [&](int32_t t, int32_t i) { w.itemidx[w.itemstart[t] + w.itemcnt[t]++] = i; };
  const spmatt *At = d->At;
  for (int32_t i = 0; i < m; ++i) {
    int32_t r = w.order[i];
    for (int64_t q = At->begin[r]; q < At->end[r]; ++q)
      if (w.active[At->index[q]]) append(At->index[q], i);
    if (nw > 0)
      for (int64_t q = f->grp1.rowstart[r]; q < f->grp1.rowstart[r] + f->grp1.rowcnt[r]; ++q)
        if (wdense[f->grp1.rowcols[q]] == 0) append(n + f->grp1.rowcols[q], i);
    int32_t c = rowblocks(f, r, marks, blist);
    for (int32_t e = 0; e < c; ++e) append(n + nw + blist[e], i);
  }
  ipfac_phaseend(f, 104, &tphase);
  ipfac_phasebegin(f, &tphase);
  ipfacsetup_transposepattern(m, nitem, w.itemcnt, w.itemstart, w.itemidx, nullptr, w.rowcnt,
                              w.rowstart, items);
  ipfac_phaseend(f, 105, &tphase);
  // Strictly lower pattern of the normal matrix in internal numbering.
  symord_pattern b{w.itemcnt, w.itemstart, w.itemidx}, bt{w.rowcnt, w.rowstart, items};
  symord_pattern c{w.pcnt[0], w.pstart[0], w.pidx[0]}, ct{w.prcnt[0], w.prstart[0], w.pridx[0]};
  symord_pattern dd{w.pcnt[1], w.pstart[1], w.pidx[1]}, dt{w.prcnt[1], w.prstart[1], w.pridx[1]};
  w.lowercnt = SYSENV_ALLOC(env, m, int32_t);
  w.lowerstart = SYSENV_ALLOC(env, m, int64_t);
  bool ok = w.lowercnt && w.lowerstart;
  if (ok) {
    ipfac_phasebegin(f, &tphase);
    symord_normalcount(env, m, nitem, np, b, bt, c, ct, dd, dt, w.lowercnt, 0, wsize, w.work);
    int64_t lower = 0;
    for (int32_t i = 0; i < m; ++i) lower += w.lowercnt[i];
    SYSENV_ASSERT(env, lower <= static_cast<int64_t>(m) * m);
    g->lower = lower;
    ipfac_phaseend(f, 106, &tphase);
    w.loweridx = SYSENV_ALLOC(env, lower + 1, int32_t);
    ok = w.loweridx != nullptr;
    if (ok) {
      ipfac_phasebegin(f, &tphase);
      symord_normalfill(env, m, nitem, np, b, bt, c, ct, dd, dt, w.lowercnt, w.lowerstart,
                        w.loweridx, 0, wsize, w.work);
      ipfac_phaseend(f, 107, &tphase);
    }
  }
  SYSENV_FREE(env, items);
  if (!ok) return false;
  ipfac_phasebegin(f, &tphase);
  ok = assemble(f, w, g);
  ipfac_phaseend(f, 108, &tphase);
  return ok;
}

}  // namespace

int32_t ipfacsetup_normalgraph(ipfact *f, const ipfacsetup_data *d, const int32_t *adense,
                               const int32_t *wdense, const int32_t *pdense, int32_t compress,
                               ipfacgrapht *g) {
  sysenvt *env = f->env;
  std::memset(g, 0, sizeof *g);
  bigint_zero(&g->work);
  g->order = f->m;
  int32_t r = ipfacsetup_lowrankpatterns(f, d->W, d->P, d->Q, d->A, adense, wdense, pdense,
                                         nullptr);
  if (r != 0) return r;
  if (f->m < 1) return 0;
  systimert t0;
  ipfac_phasebegin(f, &t0);
  bool ok;
  {
    graphwork w(env);
    ok = buildgraph(f, d, adense, wdense, g, w);
  }
  if (ok && compress) {
    int32_t nvar = 0;
    ok = symord_compress(env, f->buf, f->buf2, f->m, f->m, g->deg, g->start, g->adj, &g->ncomp,
                         &nvar, &g->cdeg, &g->cstart, &g->cadj, &g->cweight, &g->cfirst,
                         &g->cnext) == 0;
    SYSENV_ASSERT(env, !ok || nvar == g->ncomp);
    g->ncomp2 = g->ncomp;
  }
  ipfac_phaseend(f, 102, &t0);
  return ok ? 0 : 1;
}
