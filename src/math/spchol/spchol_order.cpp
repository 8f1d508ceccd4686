// Ordering step of the sparse Cholesky object: the symmetric permutation
// (none, the caller's or the object's own fill-reducing ordering), the
// elimination tree, postorder and column counts in the permuted numbering,
// relaxed supernodes (chains of at least four columns whose row counts stay
// within 8/9 of their parent's), and the hand-over to the panel split and
// solve blocks. A dense matrix (no pattern) is split into panels of halving
// widths.
//
// Outputs are the caller's; the object's own fields are not changed. Status
// 0, or 1 when scratch memory cannot be obtained (work is returned).
#include <algorithm>
#include <cstring>

#include "cpub/sort.h"
#include "math/spchol/spchol_detail.h"
#include "order/symord.h"
#include "order/symordcore.h"

namespace {

// Dense matrix: panels of e >> k columns for the smallest k that fits the
// columns left; one solve block.
void dense_panels(int32_t n, int32_t e, int32_t *npanels, int32_t *width, int32_t *panelrows,
                  int32_t *toend, int32_t *nblocks, int32_t *blockfirst, int32_t *blockparent)
{
  int32_t count = 0, first = 0, k = 0;
  while (first < n) {
    const int32_t left = n - first;
    while ((e >> k) > left) ++k;
    const int32_t m = e >> k;
    width[count] = m;
    panelrows[count] = left;
    ++count;
    first += m;
  }
  for (int32_t p = 0; p < count; ++p) toend[p] = count - p;
  *npanels = count;
  *nblocks = 1;
  blockfirst[0] = 0;
  blockfirst[1] = count;
  blockparent[0] = 1;
}

// The object's own ordering: the symmetric pattern handed to the ordering
// core as lists that hold every node itself, ascending (the transpose of the
// pattern taken column by column gives them sorted).
int32_t own_ordering(spcholt *chol, int32_t n, const int32_t *cnt, const int64_t *start,
                     const int32_t *rows, int32_t *perm)
{
  sysenvt *env = chol->env;
  int32_t *len = SPCHOL_BUF(chol, n, int32_t);
  int64_t *beg = SPCHOL_BUF(chol, n, int64_t);
  int32_t *weight = SPCHOL_BUF(chol, n, int32_t);
  int64_t total = n;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) total += rows[p] != j;
  int32_t *adj = SPCHOL_BUF(chol, total, int32_t);
  int32_t result = 1;
  if (len && beg && weight && adj) {
    for (int32_t i = 0; i < n; ++i) {
      len[i] = 1;
      weight[i] = 1;
    }
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p)
        if (rows[p] != j) ++len[rows[p]];
    int64_t pos = 0;
    for (int32_t i = 0; i < n; ++i) {
      beg[i] = pos;
      pos += len[i];
      len[i] = 0;
    }
    for (int32_t j = 0; j < n; ++j) {
      adj[beg[j] + len[j]++] = j;
      for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) {
        const int32_t i = rows[p];
        if (i != j) adj[beg[i] + len[i]++] = j;
      }
    }
    SYSENV_ASSERT(env, pos == total);
    symord_iparam iparam;
    symord_initiparam(iparam);
    symord_stat stat;
    const int32_t r = symord_computepermutation(env, chol->buf, chol->buf2, iparam, n, len, beg,
                                                adj, weight, perm, &stat);
    SYSENV_ASSERT(env, r == 0 || r == 1);
    result = r;
  }
  SPCHOL_BUFFREE(chol, adj);
  SPCHOL_BUFFREE(chol, weight);
  SPCHOL_BUFFREE(chol, beg);
  SPCHOL_BUFFREE(chol, len);
  return result;
}

// Higher (q(i) > k) and lower (q(i) < k) neighbours of every column k of the
// permuted pattern.
void permuted_neighbours(int32_t n, const int32_t *cnt, const int64_t *start, const int32_t *rows,
                         const int32_t *perm, const int32_t *inv, int32_t *hcnt, int64_t *hstart,
                         int32_t *hrows, int32_t *lcnt, int64_t *lstart, int32_t *lrows)
{
  int64_t hpos = 0, lpos = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = perm[k];
    hstart[k] = hpos;
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p)
      if (inv[rows[p]] > k) hrows[hpos++] = inv[rows[p]];
    hcnt[k] = static_cast<int32_t>(hpos - hstart[k]);
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = perm[k];
    lstart[k] = lpos;
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p)
      if (inv[rows[p]] < k) lrows[lpos++] = inv[rows[p]];
    lcnt[k] = static_cast<int32_t>(lpos - lstart[k]);
  }
}

}  // namespace

int32_t spchol_order(spcholt *chol, cottont *cotton, int32_t method, int32_t maxwidth, int32_t n,
                     int32_t verbose, const int32_t *cnt, const int64_t *start,
                     const int32_t *rows, int32_t *perm, int32_t *npanels, int32_t *width,
                     int32_t *panelrows, int32_t *toend, int32_t *nblocks, int32_t *blockfirst,
                     int32_t *blockparent)
{
  (void)cotton;
  sysenvt *env = chol->env;
  systimert timer;
  const int32_t level = chol->ipar[SPCHOL_IPAR_PROFILE];
  if (level >= 1) sysenv_timerstart(env, &timer);
  auto finish = [&](int32_t status) {
    if (level > 0) {
      sysenv_timeraccum(env, &chol->tinf[3], nullptr, &timer);
      ++chol->tinfcount[3];
    }
    return status;
  };
  if (n < 1) {
    *npanels = 0;
    return finish(SPCHOL_OK);
  }
  SYSENV_ASSERT(env, n <= chol->capacity);
  const int32_t e = maxwidth > 0 ? maxwidth : 256;
  SYSENV_ASSERT(env, e % 2 == 0);
  if (!cnt) {
    SYSENV_ASSERT(env, start == nullptr && rows == nullptr);
    for (int32_t k = 0; k < n; ++k) perm[k] = k;
    dense_panels(n, e, npanels, width, panelrows, toend, nblocks, blockfirst, blockparent);
    return finish(SPCHOL_OK);
  }
  int64_t h = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) h += rows[p] > j;

  if (method == 0 || method == 1) {
    for (int32_t k = 0; k < n; ++k) perm[k] = k;
  } else if (method != 2 && method != 3) {
    systimert t5;
    spchol_tinfstart(chol, 1, &t5);
    const int32_t r = own_ordering(chol, n, cnt, start, rows, perm);
    spchol_tinfstop(chol, 1, 5, &t5);
    if (r != 0) return finish(SPCHOL_ERR_SPACE);
  }

  int32_t *inv = SPCHOL_BUF(chol, n, int32_t);
  int32_t *hcnt = SPCHOL_BUF(chol, n, int32_t);
  int32_t *lcnt = SPCHOL_BUF(chol, n, int32_t);
  int64_t *hstart = SPCHOL_BUF(chol, n, int64_t);
  int64_t *lstart = SPCHOL_BUF(chol, n, int64_t);
  int32_t *hrows = SPCHOL_BUF(chol, h, int32_t);
  int32_t *lrows = SPCHOL_BUF(chol, h, int32_t);
  int32_t *parent = SPCHOL_BUF(chol, n, int32_t);
  int32_t *post = SPCHOL_BUF(chol, n, int32_t);
  int32_t *colcount = SPCHOL_BUF(chol, n, int32_t);
  int32_t *work = SPCHOL_BUF(chol, 4 * static_cast<int64_t>(n), int32_t);
  int32_t *newperm = SPCHOL_BUF(chol, n, int32_t);
  int32_t *newparent = SPCHOL_BUF(chol, n, int32_t);
  int32_t *swidth = SPCHOL_BUF(chol, n, int32_t);
  int32_t *srows = SPCHOL_BUF(chol, n, int32_t);
  int32_t status = SPCHOL_ERR_SPACE;
  if (inv && hcnt && lcnt && hstart && lstart && hrows && lrows && parent && post && colcount &&
      work && newperm && newparent && swidth && srows) {
    for (int32_t k = 0; k < n; ++k) inv[perm[k]] = k;
    permuted_neighbours(n, cnt, start, rows, perm, inv, hcnt, hstart, hrows, lcnt, lstart, lrows);
    const int64_t wsize = 4 * static_cast<int64_t>(n);
    symord_etree(env, n, lcnt, lstart, lrows, parent, 0, wsize, work);
    symord_postorder(env, n, parent, post, 0, wsize, work);
    symord_colcounts(env, n, hcnt, hstart, hrows, parent, post, colcount, 0, wsize, work);
    int32_t nsuper = 0;
    status = spchol_supernodes(chol, 2, n, perm, colcount, parent, newperm, newparent, &nsuper,
                               swidth, srows);
    if (status == SPCHOL_OK) {
      std::memcpy(perm, newperm, sizeof(int32_t) * n);
      status = spchol_buildapts(chol, e, n, perm, newparent, nsuper, swidth, srows, npanels, width,
                                panelrows, toend, nblocks, blockfirst, blockparent);
      if (status == SPCHOL_OK && verbose) sysenv_printf(env, "rowscore is turned off\n");
    }
  }
  SPCHOL_BUFFREE(chol, srows);
  SPCHOL_BUFFREE(chol, swidth);
  SPCHOL_BUFFREE(chol, newparent);
  SPCHOL_BUFFREE(chol, newperm);
  SPCHOL_BUFFREE(chol, work);
  SPCHOL_BUFFREE(chol, colcount);
  SPCHOL_BUFFREE(chol, post);
  SPCHOL_BUFFREE(chol, parent);
  SPCHOL_BUFFREE(chol, lrows);
  SPCHOL_BUFFREE(chol, hrows);
  SPCHOL_BUFFREE(chol, lstart);
  SPCHOL_BUFFREE(chol, hstart);
  SPCHOL_BUFFREE(chol, lcnt);
  SPCHOL_BUFFREE(chol, hcnt);
  SPCHOL_BUFFREE(chol, inv);
  return finish(status);
}

namespace {

// Work of the supernode partition: the elimination tree's child lists and
// the per-node chain data.
struct chains {
  spcholt *o = nullptr;
  int32_t n = 0;
  const int32_t *colcount = nullptr, *parent = nullptr;
  int32_t *ccnt = nullptr, *cstart = nullptr, *clist = nullptr;
  int32_t *R = nullptr;       // relaxed row counts
  int32_t *S = nullptr;       // length of the chain below a node
  int32_t *pc = nullptr;      // preferred child, n for none
  int32_t *visits = nullptr;
  int32_t *stack = nullptr;
  int32_t *order = nullptr;
  int32_t *roots = nullptr;
  int32_t nroots = 0;
};

// Relaxed row counts, depth first from every root; order receives a
// preorder (parents before children).
void relaxed_counts(chains &c)
{
  sysenvt *env = c.o->env;
  const int32_t n = c.n;
  int32_t norder = 0;
  c.nroots = 0;
  for (int32_t r = 0; r < n; ++r) {
    if (c.parent[r] != n) continue;
    c.roots[c.nroots++] = r;
    c.R[r] = c.colcount[r] + 1;
    int32_t top = 0;
    c.stack[top++] = r;
    while (top > 0) {
      const int32_t u = c.stack[--top];
      c.order[norder++] = u;
      for (int32_t k = c.cstart[u]; k < c.cstart[u] + c.ccnt[u]; ++k) {
        const int32_t v = c.clist[k], cv = c.colcount[v];
        SYSENV_ASSERT(env, c.R[u] >= cv);
        c.R[v] = (cv == c.R[u] || 9LL * cv >= 8LL * c.R[u]) ? c.R[u] + 1 : cv + 1;
        SYSENV_ASSERT(env, top < n);
        c.stack[top++] = v;
      }
    }
  }
  SYSENV_ASSERT(env, norder == n);
}

// Preferred children, children before parents (the reversed preorder): a
// child continues its parent's chain when R(v) = R(u) + 1; of several, the
// first met unless a later one has a strictly longer chain below it.
void preferred_children(chains &c)
{
  const int32_t n = c.n;
  for (int32_t i = 0; i < n; ++i) {
    c.S[i] = 0;
    c.pc[i] = n;
    c.visits[i] = 0;
  }
  for (int32_t k = n - 1; k >= 0; --k) {
    const int32_t v = c.order[k], u = c.parent[v];
    if (u == n) continue;
    if (++c.visits[u] > c.ccnt[u])
      sysenv_fatal(c.o->env, __FILE__, __LINE__, "p: %d numvisit: %d numchild: %d", u,
                   c.visits[u], c.ccnt[u]);
    if (c.visits[u] == 1) c.S[u] = 0;
    SYSENV_ASSERT(c.o->env, c.R[u] + 1 >= c.R[v]);
    if (c.R[v] == c.R[u] + 1 && c.S[v] >= c.S[u]) {
      c.S[u] = c.S[v] + 1;
      c.pc[u] = v;
    }
  }
}

// Trees ordered by their node count, ascending.
void order_trees(chains &c, int32_t *sizes, int32_t *sortwork)
{
  for (int32_t t = 0; t < c.nroots; ++t) {
    int32_t size = 0, top = 0;
    c.stack[top++] = c.roots[t];
    while (top > 0) {
      const int32_t u = c.stack[--top];
      ++size;
      for (int32_t k = c.cstart[u]; k < c.cstart[u] + c.ccnt[u]; ++k) c.stack[top++] = c.clist[k];
    }
    sizes[t] = size;
  }
  sort_intkeys(c.o->env, c.nroots, sizes, c.roots, 0, c.n, sortwork);
}

// Output of the placement: the new order and the supernodes.
struct placement {
  const int32_t *perm;
  int32_t *newperm, *pos, *swidth, *srows;
  int32_t placed, count;
};

// The chain starting at v (v, its preferred child, theirs, ...) takes the
// next positions from its bottom up; four or more columns make one
// supernode, fewer stay single columns.
void place_chain(chains &c, placement &pl, int32_t v, int32_t minchain)
{
  int32_t length = 0;
  for (int32_t x = v; x != c.n; x = c.pc[x]) c.stack[length++] = x;
  for (int32_t i = length - 1; i >= 0; --i) {
    pl.pos[c.stack[i]] = pl.placed;
    pl.newperm[pl.placed++] = pl.perm[c.stack[i]];
  }
  if (length < minchain) {
    for (int32_t i = length - 1; i >= 0; --i) {
      pl.swidth[pl.count] = 1;
      pl.srows[pl.count++] = c.colcount[c.stack[i]] + 1;
    }
  } else {
    pl.swidth[pl.count] = length;
    pl.srows[pl.count++] = c.colcount[v] + length;
  }
}

// Each tree: its leaves depth first; nodes taken up from the last leaf
// back, a parent right after its last child; a node that is a root or not
// its parent's preferred child places its chain.
void place_trees(chains &c, placement &pl, int32_t minchain)
{
  const int32_t n = c.n;
  for (int32_t i = 0; i < n; ++i) c.visits[i] = 0;
  for (int32_t t = 0; t < c.nroots; ++t) {
    int32_t nleaves = 0, top = 0;
    c.stack[top++] = c.roots[t];
    while (top > 0) {
      const int32_t u = c.stack[--top];
      if (c.ccnt[u] == 0) c.order[nleaves++] = u;
      for (int32_t k = c.cstart[u]; k < c.cstart[u] + c.ccnt[u]; ++k) c.stack[top++] = c.clist[k];
    }
    for (int32_t l = nleaves - 1; l >= 0; --l) {
      for (int32_t v = c.order[l];;) {
        const int32_t u = c.parent[v];
        if (u == n || c.pc[u] != v) place_chain(c, pl, v, minchain);
        if (u == n || ++c.visits[u] < c.ccnt[u]) break;
        v = u;
      }
    }
  }
  SYSENV_ASSERT(c.o->env, pl.placed == n);
}

}  // namespace

// Supernodes from chains of preferred children. R(v) is the relaxed row
// count of v's column from v on: R(v) = R(u) + 1 when v's count c(v) equals
// R(u) of its parent u or 9 c(v) >= 8 R(u) (few explicit zeros), else
// c(v) + 1.
int32_t spchol_supernodes(spcholt *chol, int32_t factor, int32_t n, const int32_t *perm,
                          const int32_t *colcount, const int32_t *parent, int32_t *newperm,
                          int32_t *newparent, int32_t *nsuper, int32_t *swidth, int32_t *srows)
{
  chains c;
  c.o = chol;
  c.n = n;
  c.colcount = colcount;
  c.parent = parent;
  c.ccnt = SPCHOL_BUF(chol, n, int32_t);
  c.cstart = SPCHOL_BUF(chol, n, int32_t);
  c.clist = SPCHOL_BUF(chol, n, int32_t);
  c.R = SPCHOL_BUF(chol, n, int32_t);
  c.S = SPCHOL_BUF(chol, n, int32_t);
  c.pc = SPCHOL_BUF(chol, n, int32_t);
  c.visits = SPCHOL_BUF(chol, n, int32_t);
  c.stack = SPCHOL_BUF(chol, n, int32_t);
  c.order = SPCHOL_BUF(chol, n, int32_t);
  c.roots = SPCHOL_BUF(chol, n, int32_t);
  int32_t *pos = SPCHOL_BUF(chol, n, int32_t);
  int32_t *sizes = SPCHOL_BUF(chol, n, int32_t);
  int32_t *sortwork = SPCHOL_BUF(chol, n, int32_t);
  int32_t status = SPCHOL_ERR_SPACE;
  if (c.ccnt && c.cstart && c.clist && c.R && c.S && c.pc && c.visits && c.stack && c.order &&
      c.roots && pos && sizes && sortwork) {
    status = SPCHOL_OK;
    symord_treechildren(chol->env, n, n, parent, c.ccnt, c.cstart, c.clist);
    relaxed_counts(c);
    preferred_children(c);
    order_trees(c, sizes, sortwork);
    placement pl{perm, newperm, pos, swidth, srows, 0, 0};
    place_trees(c, pl, 2 * factor);
    // Parents in the new numbering: inside a chain the next column, at its
    // top the elimination-tree parent of the top (the smallest row of the
    // supernode's structure below it).
    for (int32_t x = 0; x < n; ++x) newparent[pos[x]] = parent[x] == n ? n : pos[parent[x]];
    *nsuper = pl.count;
  }
  SPCHOL_BUFFREE(chol, sortwork);
  SPCHOL_BUFFREE(chol, sizes);
  SPCHOL_BUFFREE(chol, pos);
  SPCHOL_BUFFREE(chol, c.roots);
  SPCHOL_BUFFREE(chol, c.order);
  SPCHOL_BUFFREE(chol, c.stack);
  SPCHOL_BUFFREE(chol, c.visits);
  SPCHOL_BUFFREE(chol, c.pc);
  SPCHOL_BUFFREE(chol, c.S);
  SPCHOL_BUFFREE(chol, c.R);
  SPCHOL_BUFFREE(chol, c.clist);
  SPCHOL_BUFFREE(chol, c.cstart);
  SPCHOL_BUFFREE(chol, c.ccnt);
  return status;
}

int32_t spchol_sortcolumns(spcholt *chol, int32_t nlists, int32_t n, const int32_t *cnt,
                           const int64_t *start, int32_t *entries)
{
  int32_t nunsorted = 0;
  int64_t total = 0;
  for (int32_t l = 0; l < nlists; ++l) {
    const int32_t *e = entries + start[l];
    for (int32_t k = 1; k < cnt[l]; ++k)
      if (e[k] <= e[k - 1]) {
        ++nunsorted;
        total += cnt[l];
        break;
      }
  }
  if (nunsorted == 0) return SPCHOL_OK;
  int32_t *lists = SPCHOL_BUF(chol, nunsorted, int32_t);
  int64_t *fill = SPCHOL_BUF(chol, nunsorted, int64_t);
  int64_t *head = SPCHOL_BUF(chol, static_cast<int64_t>(n) + 1, int64_t);
  int32_t *bucket = SPCHOL_BUF(chol, total, int32_t);
  int32_t status = SPCHOL_ERR_SPACE;
  if (lists && fill && head && bucket) {
    status = SPCHOL_OK;
    nunsorted = 0;
    for (int32_t l = 0; l < nlists; ++l) {
      const int32_t *e = entries + start[l];
      for (int32_t k = 1; k < cnt[l]; ++k)
        if (e[k] <= e[k - 1]) {
          lists[nunsorted++] = l;
          break;
        }
    }
    for (int32_t i = 0; i <= n; ++i) head[i] = 0;
    for (int32_t u = 0; u < nunsorted; ++u) {
      const int32_t l = lists[u];
      for (int64_t p = start[l]; p < start[l] + cnt[l]; ++p) ++head[entries[p] + 1];
    }
    for (int32_t i = 0; i < n; ++i) head[i + 1] += head[i];
    for (int32_t u = 0; u < nunsorted; ++u) {
      const int32_t l = lists[u];
      for (int64_t p = start[l]; p < start[l] + cnt[l]; ++p) bucket[head[entries[p]]++] = u;
      fill[u] = start[l];
    }
    // head[i] is now the end of bucket i, which begins at the end of i - 1.
    int64_t b = 0;
    for (int32_t i = 0; i < n; ++i)
      for (; b < head[i]; ++b) entries[fill[bucket[b]]++] = i;
  }
  SPCHOL_BUFFREE(chol, bucket);
  SPCHOL_BUFFREE(chol, head);
  SPCHOL_BUFFREE(chol, fill);
  SPCHOL_BUFFREE(chol, lists);
  return status;
}
