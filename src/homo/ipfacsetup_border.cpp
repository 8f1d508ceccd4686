// Systems of the normal-matrix rows with column nodes, for ordering and
// counting without forming the normal matrix: every sparse A column (first
// of its group, two or more entries), every semidefinite block and every
// sparse low-rank column becomes a node joined to its rows, so that
// eliminating it forms the clique it adds; column pairs become row-row
// edges. The group-constrained reordering keeps the dense columns as border
// nodes that are never ordered; the augmented system gives them nodes of
// their own, placed last.
//
// Failure: the reordering leaves the permutation as far as it got (grouped
// or untouched) when memory runs out; the augmented system returns 1. Count
// mismatches and unsorted lists are fatal errors.
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/dbg.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"
#include "order/ordsvc.h"
#include "order/symord.h"
#include "order/symordcore.h"

void ipfacsetup_freeaugmented(sysenvt *env, ipfacsetup_augmented *a) {
  SYSENV_FREE(env, a->groupsize);
  SYSENV_FREE(env, a->cnt);
  SYSENV_FREE(env, a->start);
  SYSENV_FREE(env, a->adj);
  *a = ipfacsetup_augmented{};
}

namespace {

// The column nodes of a system: extra nodes (sparse A columns, blocks,
// sparse low-rank columns) and dense nodes (dense A columns taking part,
// dense low-rank columns), each coded c < n an A column, c < n + nb a block,
// else a low-rank column.
struct colnodes {
  ipfact *f;
  const ipfacsetup_data *d;
  int32_t nextra = 0, ndense = 0;
  int32_t *extra = nullptr, *dense = nullptr;
  int32_t *bcnt = nullptr, *brows = nullptr;
  int64_t *bstart = nullptr;
  colnodes(ipfact *fac, const ipfacsetup_data *data) : f(fac), d(data) {}
  ~colnodes() {
    SYSENV_FREE(f->env, extra);
    SYSENV_FREE(f->env, dense);
    SYSENV_FREE(f->env, bcnt);
    SYSENV_FREE(f->env, bstart);
    SYSENV_FREE(f->env, brows);
  }

  bool build(const int32_t *repmap, const int32_t *adense, const int32_t *wdense) {
    int32_t n = f->n, nb = f->nbar, nw = f->ngroup1;
    extra = SYSENV_ALLOC(f->env, static_cast<int64_t>(n) + nb + nw + 1, int32_t);
    dense = SYSENV_ALLOC(f->env, static_cast<int64_t>(n) + nw + 1, int32_t);
    if (!extra || !dense || ipfacsetup_blockrows(f, &bcnt, &bstart, &brows) != 0) return false;
    for (int32_t j = 0; j < n; ++j)
      if (ipfacsetup_iscolumnnode(f, d, repmap, adense, j)) extra[nextra++] = j;
    for (int32_t b = 0; b < nb; ++b) extra[nextra++] = n + b;
    for (int32_t k = 0; k < nw; ++k)
      if (wdense[k] == 0) extra[nextra++] = n + nb + k;
    for (int32_t j = 0; j < n; ++j)
      if (ipfacsetup_indiag(d->diag, j) && adense[j] != 0) dense[ndense++] = j;
    for (int32_t k = 0; k < nw; ++k)
      if (wdense[k] != 0) dense[ndense++] = n + nb + k;
    return true;
  }

  // visit(r) for each row of the coded item; a block's rows once each.
  template <typename Visit>
  void rows(int32_t c, Visit &&visit) const {
    int32_t n = f->n, nb = f->nbar;
    if (c < n) {
      const int32_t *r = ipfacsetup_colrows(d->A, c);
      for (int32_t q = 0, nz = ipfacsetup_colnnz(d->A, c); q < nz; ++q) visit(r[q]);
    } else if (c < n + nb) {
      const int32_t *r = brows + bstart[c - n];
      for (int32_t q = 0; q < bcnt[c - n]; ++q)
        if (q == 0 || r[q] != r[q - 1]) visit(r[q]);
    } else {
      const ipfac_pattern &p = f->grp1;
      const int32_t *r = p.colrows + p.colstart[c - n - nb];
      for (int32_t q = 0; q < p.colcnt[c - n - nb]; ++q) visit(r[q]);
    }
  }
};

// Rows r != v that a pair that is not dense joins with row v (the p rows of
// the pairs whose q half reaches v, the q rows of those whose p half does),
// each once; marks is a bit set over the rows, clear on entry and exit.
int32_t pairneighbours(const ipfact *f, const int32_t *pdense, int32_t v, int32_t *marks,
                       int32_t *out) {
  if (f->ngroup2 == 0) return 0;
  int32_t c = 0;
  auto collect = [&](const ipfac_pattern &holder, const ipfac_pattern &other) {
    for (int64_t q = holder.rowstart[v]; q < holder.rowstart[v] + holder.rowcnt[v]; ++q) {
      int32_t j = holder.rowcols[q];
      if (pdense[j] != 0) continue;
      const int32_t *rows = other.colrows + other.colstart[j];
      for (int32_t t = 0; t < other.colcnt[j]; ++t) {
        int32_t r = rows[t];
        if (r == v || bitvec_get(marks, r)) continue;
        marks[r >> 5] |= static_cast<int32_t>(1u << (r & 31));
        out[c++] = r;
      }
    }
  };
  collect(f->grp3, f->grp2);
  collect(f->grp2, f->grp3);
  bitvec_clearlisted(c, marks, out);
  return c;
}

// Groups the rows by label (lowest first, a label's rows in decreasing row
// number) into perm and the row counts per label into sizes[0 .. Z].
int32_t grouprows(ipfact *f, const int32_t *labels, int32_t *perm, int32_t *sizes) {
  return symord_bucketsort(f->env, f->buf, f->m, labels, sizes, perm);
}

int32_t maxlabel(const ipfact *f, const int32_t *labels) {
  int32_t z = 0;
  for (int32_t r = 0; r < f->m; ++r) {
    SYSENV_ASSERT(f->env, labels[r] >= 0);
    z = std::max(z, labels[r]);
  }
  return z;
}

}  // namespace

void ipfacsetup_borderedorder(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                              const int32_t *adense, const int32_t *wdense,
                              const int32_t *pdense, const int32_t *labels, int32_t *perm) {
  sysenvt *env = f->env;
  int32_t m = f->m;
  if (m < 1) return;
  int64_t t0 = osutil_now();
  int32_t z = maxlabel(f, labels);
  int32_t *groups = SYSENV_ALLOC(env, static_cast<int64_t>(z) + 2, int32_t);
  int32_t *pos = SYSENV_ALLOC(env, m, int32_t);
  if (!groups || !pos || grouprows(f, labels, perm, groups + 1) != 0) {
    SYSENV_FREE(env, pos);
    SYSENV_FREE(env, groups);
    return;
  }
  for (int32_t i = 0; i < m; ++i) pos[perm[i]] = i;
  colnodes cn(f, d);
  int32_t *marks = SYSENV_CALLOC(env, bitvec_numwords(m) + 1, int32_t);
  int32_t *nb = SYSENV_ALLOC(env, m, int32_t);
  int32_t *paircnt = SYSENV_CALLOC(env, m, int32_t);
  int64_t *pairstart = SYSENV_ALLOC(env, m + 1, int64_t);
  int32_t *pairs = nullptr, *cnt = nullptr, *weight = nullptr, *fill = nullptr, *adj = nullptr;
  int32_t *order = nullptr;
  int64_t *start = nullptr;
  bool ok = marks && nb && paircnt && pairstart && cn.build(repmap, adense, wdense);
  int32_t x = cn.nextra, b = cn.ndense;
  int64_t nn = static_cast<int64_t>(x) + m + b;
  SYSENV_ASSERT(env, nn < INT32_MAX);
  // Pair edges between positions i < j, kept in the list of i.
  int64_t npair = 0;
  for (int32_t i = 0; ok && i < m; ++i) {
    int32_t c = pairneighbours(f, pdense, perm[i], marks, nb);
    for (int32_t t = 0; t < c; ++t) paircnt[i] += pos[nb[t]] > i;
    pairstart[i] = npair;
    npair += paircnt[i];
  }
  if (ok) pairs = SYSENV_ALLOC(env, npair + 1, int32_t);
  ok = ok && pairs;
  for (int32_t i = 0; ok && i < m; ++i) {
    int32_t c = pairneighbours(f, pdense, perm[i], marks, nb);
    int64_t w = pairstart[i];
    for (int32_t t = 0; t < c; ++t)
      if (pos[nb[t]] > i) pairs[w++] = pos[nb[t]];
  }
  // Expected adjacency size and the per-node counts.
  int64_t expect = x + static_cast<int64_t>(m) + 2 * npair;
  if (ok) {
    cnt = SYSENV_CALLOC(env, x + m + 1, int32_t);
    weight = SYSENV_ALLOC(env, nn + 1, int32_t);
    start = SYSENV_ALLOC(env, x + m + 1, int64_t);
    fill = SYSENV_CALLOC(env, x + m + 1, int32_t);
    ok = cnt && weight && start && fill;
  }
  if (ok) {
    for (int32_t e = 0; e < x; ++e) {
      cn.rows(cn.extra[e], [&](int32_t r) {
        ++cnt[e];
        ++cnt[x + pos[r]];
        expect += 2;
      });
    }
    for (int32_t e = 0; e < b; ++e)
      cn.rows(cn.dense[e], [&](int32_t r) {
        ++cnt[x + pos[r]];
        ++expect;
      });
    for (int32_t i = 0; i < m; ++i) {
      cnt[x + i] += paircnt[i];
      for (int64_t q = pairstart[i]; q < pairstart[i] + paircnt[i]; ++q) ++cnt[x + pairs[q]];
    }
    int64_t s = 0;
    for (int32_t v = 0; v < x + m; ++v) {
      ++cnt[v];
      start[v] = s;
      s += cnt[v];
    }
    if (s != expect)
      sysenv_fatal(env, __FILE__, __LINE__, "p: %lld f_nnz: %lld\n", static_cast<long long>(s),
                   static_cast<long long>(expect));
    adj = SYSENV_ALLOC(env, s + 1, int32_t);
    order = SYSENV_ALLOC(env, nn + 1, int32_t);
    ok = adj && order;
  }
  if (ok) {
    auto put = [&](int32_t v, int32_t u) { adj[start[v] + fill[v]++] = u; };
    for (int32_t e = 0; e < x; ++e) cn.rows(cn.extra[e], [&](int32_t r) { put(x + pos[r], e); });
    for (int32_t i = 0; i < m; ++i)
      for (int64_t q = pairstart[i]; q < pairstart[i] + paircnt[i]; ++q) put(x + pairs[q], x + i);
    for (int32_t v = 0; v < x + m; ++v) {
      if (v >= x)
        for (int32_t q = 0; q < fill[v]; ++q)
          if (adj[start[v] + q] >= v || (q > 0 && adj[start[v] + q] <= adj[start[v] + q - 1])) {
            dbg_printintarray(env, "", fill[v], adj + start[v]);
            sysenv_fatal(env, __FILE__, __LINE__, "Not strictly upper triangular i: %d j: %d",
                         adj[start[v] + q], v);
          }
      put(v, v);
    }
    for (int32_t l = 0; l < x + m; ++l)
      for (int64_t q = start[l]; adj[q] != l; ++q) put(adj[q], l);
    for (int32_t e = 0; e < b; ++e)
      cn.rows(cn.dense[e], [&](int32_t r) { put(x + pos[r], x + m + e); });
    for (int32_t v = 0; v < x + m; ++v) SYSENV_ASSERT(env, fill[v] == cnt[v]);
    std::fill(weight, weight + nn, 1);
    groups[0] = x;
    int32_t iparam[SYMORD_IPAR_COUNT];
    symord_initiparam(iparam);
    symord_stat stat;
    symord_initstat(env, &stat);
    int32_t r = symord_computepermutationcore(env, f->buf, f->buf2, iparam,
                                              static_cast<int32_t>(nn), x + m, z + 2, groups, cnt,
                                              start, adj, weight, order, &stat);
    if (r == 0) {
      for (int32_t i = 0; i < m; ++i) {
        int32_t p = order[x + i] - x;
        SYSENV_ASSERT(env, p >= 0 && p < m);
        nb[i] = perm[p];
      }
      std::memcpy(perm, nb, sizeof(int32_t) * static_cast<size_t>(m));
    } else if (r != 1) {
      sysenv_fatal(env, __FILE__, __LINE__, "%s", "");
    }
  }
  for (int32_t *p : {order, adj, fill, weight, cnt, pairs, paircnt, nb, marks, pos, groups})
    SYSENV_FREE(env, p);
  SYSENV_FREE(env, start);
  SYSENV_FREE(env, pairstart);
  ipfac_ticksadd(f, 4, t0);
}

int32_t ipfacsetup_augmentedgraph(ipfact *f, const ipfacsetup_data *d, const int32_t *repmap,
                                  const int32_t *adense, const int32_t *wdense,
                                  const int32_t *pdense, const int32_t *labels, int32_t *perm,
                                  ipfacsetup_augmented *out) {
  sysenvt *env = f->env;
  int32_t m = f->m;
  *out = ipfacsetup_augmented{};
  int32_t z = labels ? maxlabel(f, labels) : 0;
  int32_t ng = m == 0 ? 2 : (labels ? z + 3 : 3);
  out->groupsize = SYSENV_CALLOC(env, ng + 1, int32_t);
  int32_t *pos = SYSENV_ALLOC(env, m + 1, int32_t);
  if (!out->groupsize || !pos) {
    SYSENV_FREE(env, pos);
    return 1;
  }
  out->ngroups = ng;
  if (labels && m > 0) {
    if (grouprows(f, labels, perm, out->groupsize + 1) != 0) {
      SYSENV_FREE(env, pos);
      return 1;
    }
  } else {
    for (int32_t i = 0; i < m; ++i) perm[i] = i;
    if (m > 0) out->groupsize[1] = m;
  }
  for (int32_t i = 0; i < m; ++i) pos[perm[i]] = i;
  colnodes cn(f, d);
  int32_t *marks = SYSENV_CALLOC(env, bitvec_numwords(m) + 1, int32_t);
  int32_t *nbr = SYSENV_ALLOC(env, m + 1, int32_t);
  bool ok = marks && nbr && cn.build(repmap, adense, wdense);
  int32_t w = cn.nextra, dd = cn.ndense;
  int64_t tt = static_cast<int64_t>(w) + m + dd;
  SYSENV_ASSERT(env, tt < INT32_MAX);
  int32_t total = static_cast<int32_t>(tt);
  out->groupsize[0] = w;
  out->groupsize[ng - 1] = dd;
  int32_t *smallcnt = nullptr, *small = nullptr, *fill = nullptr;
  int64_t *smallstart = nullptr;
  if (ok) {
    int32_t failed = 0;
    smallcnt = IPFAC_SCRATCH(f, total + 1, int32_t, &failed);
    fill = IPFAC_SCRATCH(f, total + 1, int32_t, &failed);
    smallstart = SYSENV_ALLOC(env, total + 1, int64_t);
    out->cnt = SYSENV_ALLOC(env, total + 1, int32_t);
    out->start = SYSENV_ALLOC(env, total + 1, int64_t);
    ok = !failed && smallstart && out->cnt && out->start;
  }
  // Edges as smaller neighbours: extra node -> row, row -> dense node, and
  // the lower row of every pair edge.
  auto foredges = [&](auto &&edge) {
    for (int32_t e = 0; e < w; ++e) cn.rows(cn.extra[e], [&](int32_t r) { edge(e, w + pos[r]); });
    for (int32_t e = 0; e < dd; ++e)
      cn.rows(cn.dense[e], [&](int32_t r) { edge(w + pos[r], w + m + e); });
    for (int32_t k = 0; k < m; ++k) {
      int32_t c = pairneighbours(f, pdense, k, marks, nbr);
      for (int32_t t = 0; t < c; ++t)
        if (nbr[t] > k) {
          int32_t a = w + pos[k], b = w + pos[nbr[t]];
          edge(std::min(a, b), std::max(a, b));
        }
    }
  };
  int64_t nedge = 0;
  if (ok) {
    std::fill(smallcnt, smallcnt + total, 0);
    std::fill(out->cnt, out->cnt + total, 1);
    foredges([&](int32_t lo, int32_t hi) {
      ++smallcnt[hi];
      ++out->cnt[lo];
      ++out->cnt[hi];
      ++nedge;
    });
    int64_t s = 0, t = 0;
    for (int32_t v = 0; v < total; ++v) {
      smallstart[v] = s;
      s += smallcnt[v];
      smallcnt[v] = 0;
      out->start[v] = t;
      t += out->cnt[v];
    }
    SYSENV_ASSERT(env, t == 2 * nedge + total);
    small = SYSENV_ALLOC(env, nedge + 1, int32_t);
    out->adj = SYSENV_ALLOC(env, t + 1, int32_t);
    ok = small && out->adj;
  }
  if (ok) {
    foredges([&](int32_t lo, int32_t hi) { small[smallstart[hi] + smallcnt[hi]++] = lo; });
    ipfacsetup_sortlists(total, smallcnt, smallstart, small, out->cnt, out->start, out->adj, fill);
  }
  SYSENV_FREE(env, small);
  SYSENV_FREE(env, smallstart);
  IPFAC_SCRATCHFREE(f, fill);
  IPFAC_SCRATCHFREE(f, smallcnt);
  SYSENV_FREE(env, nbr);
  SYSENV_FREE(env, marks);
  SYSENV_FREE(env, pos);
  return ok ? 0 : 1;
}
