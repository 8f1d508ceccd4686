// Entries around the ordering core: the plain symmetric ordering that sets
// dense nodes aside (a greedy penalty test from the most connected node
// down) and places them last, supervariable compression of identical
// columns and its expansion, relabeling of a partition by connected
// components, and a bucket sort of small keys.
//
// Results: 0, or 1 when memory ran out (after "%s(%d): Out of space\n") or
// the core failed; inconsistent counts are fatal internal errors.
#include <cmath>
#include <cstring>

#include "order/symordcore.h"

namespace {

constexpr const char *kOutOfSpace = "%s(%d): Out of space\n";

// Smallest k with 2^k >= m, and 0 for m below 2: m = 5 gives 3, m = 8 also gives 3.
int64_t ceillog2(int64_t m) {
  int64_t k = 0;
  while ((int64_t{1} << k) < m) ++k;
  return m < 2 ? 0 : k;
}

// Greedy dense-node test; returns the number of dense nodes listed in dense.
int32_t finddense(sysenvt *sys, int32_t n, const int32_t *adjlen, const int64_t *adjstart,
                  const int32_t *adj, const int32_t *weight, int64_t wtotal, int32_t *f,
                  int32_t *next, int32_t *heads, int32_t g0, int64_t ftotal, int32_t *dense) {
  // heads and next form one linked list per value of f, ended by n, where f[j] is the weight of
  // j's list with j itself included. The lists are scanned from g0 down. f only ever shrinks, so a
  // node's true bucket is never above the one it sits in.
  int32_t ndense = 0;
  int64_t w = wtotal, fsum = ftotal;
  for (int32_t g = g0; g >= 1; --g) {
    for (int32_t j = heads[g]; j != n;) {
      // Read before anything is relinked, because moving j to another bucket overwrites next[j].
      int32_t nj = next[j];
      // Stale entry: removing a dense neighbour lowered f[j] without moving j. It goes to the
      // bucket of its present value, which is below g, so the outer loop meets it again later.
      if (f[j] < g) {
        next[j] = heads[f[j]];
        heads[f[j]] = j;
        j = nj;
        continue;
      }
      int64_t k = weight[j];
      // f[j] counts j's own weight, so a value below k means that the lists or the updates are
      // inconsistent.
      if (g < k) sysenv_fatal(sys, __FILE__, __LINE__, "j: %d penalty: %d weight: %d", j, g, (int)k);
      // fsum is the entry count of the graph with each node expanded to its weight. The
      // subtraction shrinks j from k columns to one: with k = 2 and g = 5 it removes 1 + 2 * 4 = 9
      // entries.
      int64_t mm = fsum - (k - 1) * (k - 1) - 2 * (k - 1) * (g - k + 1);
      if (mm < 0)
        sysenv_fatal(sys, __FILE__, __LINE__, "penalty_total: %d weight: %d penalty: %d",
                     (int)fsum, (int)k, g);
      // m is the remaining size and e the degree of j, both with j counted as a single column.
      int64_t m = w - k + 1, e = g - k + 1;
      SYSENV_ASSERT(sys, m >= 0 && e >= 0);
      // Divided by m, the test compares e with the average degree plus 40 * ceillog2(m). With m =
      // 1000 and mm = 5000 the limit is 5 + 400, so e = 405 is still dense and e = 404 ends the
      // search. The first node that fails ends the whole scan, not just its bucket.
      if (e * m < mm + 40 * m * ceillog2(m)) return ndense;
      dense[ndense++] = j;
      // Removes j's k rows and k columns of g entries each, less the k * k block counted twice: g
      // = 5, k = 2 takes off 16.
      fsum -= (2 * g - k) * k;
      w -= k;
      // Zero marks j as removed. It must be set before the loop, since j is in its own list and
      // would otherwise be reduced by its own weight.
      f[j] = 0;
      for (int64_t p = adjstart[j]; p < adjstart[j] + adjlen[j]; ++p) {
        int32_t x = adj[p];
        if (f[x] > 0) f[x] -= static_cast<int32_t>(k);
      }
      j = nj;
    }
  }
  return ndense;
}

}  // namespace

// Dense nodes are chosen first, then the core orders a private copy of the graph in which they are
// isolated, and last the core's order is packed around their reserved places. perm[k] receives the
// node at position k. With n < 1 perm is left alone and the result is 0.
int32_t symord_computepermutation(sysenvt *sys, bufenv *buf, bufenv *buf2, const int32_t *iparam,
                                  int32_t n, const int32_t *adjlen, const int64_t *adjstart,
                                  const int32_t *adj, const int32_t *weight, int32_t *perm,
                                  symord_stat *stat) {
  int64_t tstart = osutil_now();
  if (iparam[SYMORD_IPAR_PRINT_LEVEL] >= 10) {
    sysenv_printf(sys, "%s(%d)\n", __FILE__, __LINE__);
    sysenv_printf(sys, "iparam[SYMORD_IPAR_PRINT_LEVEL]: %d\n", iparam[SYMORD_IPAR_PRINT_LEVEL]);
  }
  symord_initstat(sys, stat);
  int32_t result = 0;
  int32_t *label = nullptr;
  if (n >= 1) {
    label = ORD_BUFALLOC(buf, n, int32_t);
    int64_t wtotal = 0;
    for (int32_t i = 0; i < n; ++i) wtotal += weight[i];
    int32_t *next = ORD_BUFALLOC(buf, n, int32_t);
    // Indexed by weighted degree, hence one slot for each value 0 .. wtotal. The assertion on g0
    // has to hold before the buckets are filled.
    int32_t *heads = ORD_BUFALLOC(buf, wtotal + 1, int32_t);
    int32_t *mark = ORD_BUFALLOC(buf, n, int32_t);
    int32_t *f = ORD_BUFALLOC(buf, n, int32_t);
    int32_t ndense = 0;
    if (!label || !next || !heads || !mark || !f) {
      sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
      result = 1;
    } else {
      int32_t g0 = 0;
      int64_t ftotal = 0;
      for (int32_t i = 0; i < n; ++i) {
        int64_t s = 0;
        // The list contains i, so its own weight is part of the sum. Two joined nodes of weights 2
        // and 3 both get 5, and ftotal becomes 25, the full 5 by 5 block.
        for (int64_t p = adjstart[i]; p < adjstart[i] + adjlen[i]; ++p) s += weight[adj[p]];
        f[i] = static_cast<int32_t>(s);
        stat->val[5] = std::max<int64_t>(stat->val[5], s);
        ftotal += weight[i] * s;
        g0 = std::max(g0, f[i]);
      }
      SYSENV_ASSERT(sys, g0 <= wtotal);
      for (int32_t g = 0; g <= g0; ++g) heads[g] = n;
      for (int32_t i = 0; i < n; ++i) {
        next[i] = heads[f[i]];
        heads[f[i]] = i;
        mark[i] = 0;
      }
      if (iparam[SYMORD_IPAR_NO_DENSE] == 0)
        ndense = finddense(sys, n, adjlen, adjstart, adj, weight, wtotal, f, next, heads, g0,
                           ftotal, label);
      // label holds the dense list; turn it into the final positions.
      std::sort(label, label + ndense);
      // From here mark tells dense nodes apart. densew sums their weights, so the statistic is a
      // weight and not a node count.
      int64_t densew = 0;
      for (int32_t k = 0; k < ndense; ++k) {
        mark[label[k]] = 1;
        densew += weight[label[k]];
      }
      int32_t nd = 0, pos = 0;
      // Overwrites the dense list, which is no longer needed once mark is set. With n = 5 and
      // dense nodes 1 and 3, label becomes 0, 3, 1, 4, 2; only the dense entries 3 and 4 are used
      // later.
      for (int32_t i = 0; i < n; ++i) label[i] = mark[i] ? n - ndense + nd++ : pos++;
      SYSENV_ASSERT(sys, pos + nd == n);
      stat->val[SYMORD_STAT_NDENSE] = densew;
    }
    // Reduced graph: dense nodes cut off every list and left alone.
    int64_t nnz = 0;
    // Upper bound for the reduced store: lists only lose entries, and a dense node keeps just
    // itself, which its input list already held.
    for (int32_t i = 0; i < n; ++i) nnz += adjlen[i];
    int32_t *rlen = nullptr, *radj = nullptr, *rwgt = nullptr, *order = nullptr;
    int64_t *rstart = nullptr;
    if (result == 0) {
      rlen = SYSENV_ALLOC(sys, n, int32_t);
      rstart = SYSENV_ALLOC(sys, n, int64_t);
      radj = SYSENV_ALLOC(sys, nnz > 0 ? nnz : 1, int32_t);
      rwgt = SYSENV_ALLOC(sys, n, int32_t);
      order = SYSENV_ALLOC(sys, n, int32_t);
      if (!rlen || !rstart || !radj || !rwgt || !order) {
        sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
        result = 1;
      }
    }
    if (result == 0) {
      int64_t pos = 0;
      for (int32_t i = 0; i < n; ++i) {
        rwgt[i] = weight[i];
        rstart[i] = pos;
        if (mark[i]) {
          // A dense node stays in the graph as an isolated node, so node numbers need no
          // translation before or after the core call.
          radj[pos++] = i;
        } else {
          for (int64_t p = adjstart[i]; p < adjstart[i] + adjlen[i]; ++p)
            if (!mark[adj[p]]) radj[pos++] = adj[p];
        }
        rlen[i] = static_cast<int32_t>(pos - rstart[i]);
      }
      // A single part holding all n nodes; nrow equals ncol, so there are no external nodes.
      int32_t one[1] = {n};
      if (symord_computepermutationcore(sys, buf, buf2, iparam, n, n, 1, one, rlen, rstart, radj,
                                        rwgt, order, stat) != 0) {
        result = 1;
      } else {
        // Dense nodes go to their reserved positions wherever the core put them, and the others
        // close up in core order. In the example above, order 3, 4, 0, 1, 2 gives perm 4, 0, 2, 1,
        // 3.
        int32_t front = 0;
        for (int32_t k = 0; k < n; ++k) {
          int32_t x = order[k];
          perm[mark[x] ? label[x] : front++] = x;
        }
      }
    }
    // Reached on success and failure alike; pointers whose allocation was skipped are still null
    // here.
    SYSENV_FREE(sys, order);
    SYSENV_FREE(sys, rwgt);
    SYSENV_FREE(sys, radj);
    SYSENV_FREE(sys, rstart);
    SYSENV_FREE(sys, rlen);
    ORD_BUFFREE(buf, f);
    ORD_BUFFREE(buf, mark);
    ORD_BUFFREE(buf, heads);
    ORD_BUFFREE(buf, next);
    ORD_BUFFREE(buf, label);
  }
  if (iparam[SYMORD_IPAR_TIMING] >= 1) osutil_accumelapsed(&stat->ticks[27], tstart);
  stat->calls[27] = 1;
  stat->work[27] = 0;
  return result;
}

// ---- supervariable compression -------------------------------------------------------

namespace {

// Gathers the six result arrays so that they are released together on failure and handed to the
// caller only on success.
struct compressresult {
  int32_t *cnt = nullptr, *idx = nullptr, *wgt = nullptr, *head = nullptr, *next = nullptr;
  int64_t *start = nullptr;
};

// Also resets the pointers to null, so the struct holds no stale addresses afterwards.
void freecompress(sysenvt *sys, compressresult *r) {
  SYSENV_FREE(sys, r->next);
  SYSENV_FREE(sys, r->head);
  SYSENV_FREE(sys, r->wgt);
  SYSENV_FREE(sys, r->idx);
  SYSENV_FREE(sys, r->start);
  SYSENV_FREE(sys, r->cnt);
  *r = compressresult{};
}

// All or nothing: if one allocation fails, the others are released and false is returned without a
// message, which the caller prints. cnt, start and head have one entry per supervariable, wgt one
// per node including the extra rows, next one per original column.
bool alloccompress(sysenvt *sys, compressresult *r, int32_t nvar, int32_t nnode, int32_t ncols,
                   int64_t nidx) {
  r->cnt = SYSENV_ALLOC(sys, nvar, int32_t);
  r->start = SYSENV_ALLOC(sys, nvar, int64_t);
  // At least one element is requested, so an empty index list is not mistaken for a failed
  // allocation.
  r->idx = SYSENV_ALLOC(sys, nidx > 0 ? nidx : 1, int32_t);
  r->wgt = SYSENV_ALLOC(sys, nnode, int32_t);
  r->head = SYSENV_ALLOC(sys, nvar, int32_t);
  r->next = SYSENV_ALLOC(sys, ncols, int32_t);
  if (r->cnt && r->start && r->idx && r->wgt && r->head && r->next) return true;
  freecompress(sys, r);
  return false;
}

}  // namespace

int32_t symord_compress(sysenvt *sys, bufenv *buf, bufenv *buf2, int32_t nrows, int32_t ncols,
                        const int32_t *colcnt, const int64_t *colstart, const int32_t *rowidx,
                        int32_t *nnode, int32_t *nvar, int32_t **cnt, int64_t **start,
                        int32_t **idx, int32_t **wgt, int32_t **head, int32_t **next)
{
  *nnode = *nvar = 0;
  *cnt = *idx = *wgt = *head = *next = nullptr;
  *start = nullptr;
  // Rows 0 .. ncols-1 correspond to the columns themselves; rows from ncols on are extra nodes
  // that are never merged.
  SYSENV_ASSERT(sys, ncols >= 1 && nrows >= ncols);
  int32_t *reps = ORD_BUFALLOC(buf, ncols, int32_t);
  int32_t *link = ORD_BUFALLOC(buf, ncols, int32_t);
  int32_t *label = ORD_BUFALLOC(buf, std::max(ncols, nrows), int32_t);
  int32_t *cursor = ORD_BUFALLOC(buf, ncols, int32_t);
  int32_t *mark = ORD_BUFALLOC(buf2, nrows, int32_t);
  int32_t result = 0;
  compressresult r;
  if (!reps || !link || !label || !cursor || !mark) {
    sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
    result = 1;
  } else {
    // Counts columns that are at least 80 percent full. If all are, they become one supervariable
    // joined to every extra row, without comparing patterns. With nrows = 10 and ncols = 4 this
    // gives 7 nodes: node 0 of weight 4 and six of weight 1.
    int32_t nfull = 0;
    for (int32_t j = 0; j < ncols; ++j)
      if (10 * static_cast<int64_t>(colcnt[j]) >= 8 * static_cast<int64_t>(nrows)) ++nfull;
    if (nfull == ncols) {
      int32_t nn = nrows - ncols + 1;
      if (!alloccompress(sys, &r, 1, nn, ncols, nn)) {
        result = 1;
      } else {
        r.cnt[0] = nn;
        r.start[0] = 0;
        for (int32_t k = 0; k < nn; ++k) {
          r.idx[k] = k;
          r.wgt[k] = 1;
        }
        r.wgt[0] = ncols;
        r.head[0] = 0;
        // Chains all columns in ascending order; the last link equals ncols, which is the end
        // marker.
        for (int32_t j = 0; j < ncols; ++j) r.next[j] = j + 1;
        *nvar = 1;
        *nnode = nn;
      }
    } else {
      std::memset(mark, 0, sizeof(int32_t) * (size_t)nrows);
      int32_t classes = ncols;
      for (int32_t j = 0; j < ncols; ++j) reps[j] = j;
      dupsub_find(sys, ncols, nrows, colstart, colcnt, rowidx, nullptr, &classes, reps, link,
                  ncols, cursor, nrows, mark);
      // cursor marks the class heads.
      for (int32_t j = 0; j < ncols; ++j) cursor[j] = 0;
      for (int32_t k = 0; k < classes; ++k) cursor[reps[k]] = 1;
      // Class heads are numbered upward in column order and the other columns downward from nrows
      // - 1, so label < nn later tests whether a row is kept. With nrows = 6, ncols = 4 and column
      // 2 merged into 0, the columns get 0, 1, 5, 2, rows 4 and 5 get 3 and 4, and nn is 5. Kept
      // rows keep their relative order, so ascending input lists stay ascending.
      int32_t nv = 0, other = nrows - 1;
      for (int32_t j = 0; j < ncols; ++j) label[j] = cursor[j] ? nv++ : other--;
      SYSENV_ASSERT(sys, nv == classes && other == nrows - 1 - (ncols - nv));
      int32_t nn = nv + (nrows - ncols);
      for (int32_t rr = ncols; rr < nrows; ++rr) label[rr] = nv + (rr - ncols);
      // Counts the kept entries of the class heads first, so that idx can be allocated at its
      // exact size.
      int64_t nidx = 0;
      for (int32_t k = 0; k < classes; ++k) {
        int32_t rep = reps[k];
        for (int64_t p = colstart[rep]; p < colstart[rep] + colcnt[rep]; ++p)
          if (label[rowidx[p]] < nn) ++nidx;
      }
      if (!alloccompress(sys, &r, nv, nn, ncols, nidx)) {
        result = 1;
      } else {
        for (int32_t rr = nv; rr < nn; ++rr) r.wgt[rr] = 1;
        for (int32_t k = 0; k < classes; ++k) {
          // Reverses the link chain while counting it: links 0, 2, 5 become head 5, then 2, then
          // 0, then the end marker ncols. The representative is therefore last.
          int32_t rep = reps[k], s = label[rep], size = 1, chain = rep;
          r.next[rep] = ncols;
          for (int32_t x = link[rep]; x != ncols; x = link[x]) {
            r.next[x] = chain;
            chain = x;
            ++size;
          }
          r.wgt[s] = size;
          r.head[s] = chain;
          int32_t c = 0;
          for (int64_t p = colstart[rep]; p < colstart[rep] + colcnt[rep]; ++p)
            if (label[rowidx[p]] < nn) ++c;
          r.cnt[s] = c;
        }
        // The classes may come in another order than their new numbers, so the starts are summed
        // over s only after all counts are known.
        int64_t pos = 0;
        for (int32_t s = 0; s < nv; ++s) {
          r.start[s] = pos;
          pos += r.cnt[s];
        }
        SYSENV_ASSERT(sys, pos == nidx);
        for (int32_t k = 0; k < classes; ++k) {
          int32_t rep = reps[k], s = label[rep];
          int64_t w = r.start[s];
          for (int64_t p = colstart[rep]; p < colstart[rep] + colcnt[rep]; ++p)
            if (label[rowidx[p]] < nn) r.idx[w++] = label[rowidx[p]];
          SYSENV_ASSERT(sys, w == r.start[s] + r.cnt[s]);
        }
        *nvar = nv;
        *nnode = nn;
      }
    }
    // One message covers a failed alloccompress in either branch.
    if (result) sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
  }
  ORD_BUFFREE(buf2, mark);
  ORD_BUFFREE(buf, cursor);
  ORD_BUFFREE(buf, label);
  ORD_BUFFREE(buf, link);
  ORD_BUFFREE(buf, reps);
  if (result == 0) {
    *cnt = r.cnt;
    *start = r.start;
    *idx = r.idx;
    *wgt = r.wgt;
    *head = r.head;
    *next = r.next;
  }
  return result;
}

// Writes the members of each supervariable side by side, in the order cperm gives. With chains
// 2-0, 1 and 3 for supervariables 0, 1 and 2, cperm 2, 0, 1 yields perm 3, 2, 0, 1. The final
// assertion requires the visited chains to hold ncols columns in total.
int32_t symord_expandperm(sysenvt *sys, int32_t ncols, int32_t nvar, const int32_t *head,
                          const int32_t *next, const int32_t *cperm, int32_t *perm) {
  int32_t w = 0;
  for (int32_t i = 0; i < nvar; ++i)
    for (int32_t x = head[cperm[i]]; x != ncols; x = next[x]) {
      SYSENV_ASSERT(sys, w < ncols);
      perm[w++] = x;
    }
  SYSENV_ASSERT(sys, w == ncols);
  return 0;
}

// Rewrites label in place so that no label is shared by two components, while nodes of one
// component with equal labels still share one. The three statistics pointers may be null. For n <
// 1 they are set to 0 and label is not touched.
int32_t symord_splitcomponents(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *cnt,
                               const int64_t *start, const int32_t *idx, const int32_t *wgt,
                               int32_t *ncomp, int32_t *minweight, int32_t *maxweight,
                               int32_t *label) {
  if (ncomp) *ncomp = 0;
  if (minweight) *minweight = 0;
  if (maxweight) *maxweight = 0;
  if (n < 1) return 0;
  int32_t *comp = ORD_BUFALLOC(buf, n, int32_t);
  if (!comp) {
    sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
    return 1;
  }
  if (symord_components(sys, n, buf, cnt, start, idx, comp) != 0) {
    ORD_BUFFREE(buf, comp);
    return 1;
  }
  int32_t c = 0;
  for (int32_t i = 0; i < n; ++i) c = std::max(c, comp[i]);
  if (ncomp) *ncomp = c + 1;
  // With one component there is nothing to split: label keeps its old values, and both weights are
  // the total.
  if (c == 0) {
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += wgt[i];
    if (minweight) *minweight = static_cast<int32_t>(total);
    if (maxweight) *maxweight = static_cast<int32_t>(total);
    ORD_BUFFREE(buf, comp);
    return 0;
  }
  SYSENV_ASSERT(sys, c < n);
  int32_t nc = c + 1;
  int32_t *cw = ORD_BUFALLOC(buf, nc, int32_t), *corder = ORD_BUFALLOC(buf, nc, int32_t);
  int32_t *chead = ORD_BUFALLOC(buf, nc, int32_t), *cnext = ORD_BUFALLOC(buf, n, int32_t);
  int32_t *nodes = ORD_BUFALLOC(buf, n, int32_t), *keys = ORD_BUFALLOC(buf, n, int32_t);
  int32_t *work = ORD_BUFALLOC(buf, n, int32_t);
  int32_t result = 0;
  if (!cw || !corder || !chead || !cnext || !nodes || !keys || !work) {
    sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
    result = 1;
  } else {
    for (int32_t k = 0; k < nc; ++k) {
      cw[k] = 0;
      corder[k] = k;
      chead[k] = n;
    }
    // Going down while pushing to the front leaves each component's list in ascending node order.
    for (int32_t i = n - 1; i >= 0; --i) {
      cw[comp[i]] += wgt[i];
      cnext[i] = chead[comp[i]];
      chead[comp[i]] = i;
    }
    int32_t lo = cw[0], hi = cw[0];
    for (int32_t k = 1; k < nc; ++k) {
      lo = std::min(lo, cw[k]);
      hi = std::max(hi, cw[k]);
    }
    if (minweight) *minweight = lo;
    if (maxweight) *maxweight = hi;
    // corder carries the component numbers along with their weights, so the loop below takes the
    // components in weight order.
    sort_intkeys(sys, nc, cw, corder, 0, n, work);
    int32_t newlabel = 0;
    for (int32_t k = 0; k < nc; ++k) {
      int32_t m = 0;
      for (int32_t i = chead[corder[k]]; i != n; i = cnext[i]) {
        nodes[m] = i;
        keys[m++] = label[i];
      }
      // Brings equal old labels next to each other, which the comparison of neighbouring keys
      // below relies on.
      sort_intkeys(sys, m, keys, nodes, 0, n, work);
      for (int32_t t = 0; t < m; ++t) {
        if (t > 0 && keys[t] != keys[t - 1]) ++newlabel;
        label[nodes[t]] = newlabel;
      }
      // Steps past the last label used, so the next component starts with a fresh one. If the
      // first component has old labels 4, 4, 7 and the second 4, 7, the new ones are 0, 0, 1 and
      // 2, 3.
      if (m > 0) ++newlabel;
    }
  }
  ORD_BUFFREE(buf, work);
  ORD_BUFFREE(buf, keys);
  ORD_BUFFREE(buf, nodes);
  ORD_BUFFREE(buf, cnext);
  ORD_BUFFREE(buf, chead);
  ORD_BUFFREE(buf, corder);
  ORD_BUFFREE(buf, cw);
  ORD_BUFFREE(buf, comp);
  return result;
}

// Keys must not be negative, and count needs room for the largest key plus one. Nodes come out by
// ascending key, and equal keys by descending index because each is pushed to the front of its
// bucket: keys 1, 0, 1 give order 1, 2, 0 and count 1, 2. For n <= 0 nothing is written.
int32_t symord_bucketsort(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *key,
                          int32_t *count, int32_t *order) {
  if (n <= 0) return 0;
  int32_t kmax = 0;
  for (int32_t i = 0; i < n; ++i) {
    SYSENV_ASSERT(sys, key[i] >= 0);
    kmax = std::max(kmax, key[i]);
  }
  // Cleared before the allocations, so when memory runs out count is all zero and order is
  // unchanged.
  for (int32_t k = 0; k <= kmax; ++k) count[k] = 0;
  int32_t *head = ORD_BUFALLOC(buf, kmax + 1, int32_t), *next = ORD_BUFALLOC(buf, n, int32_t);
  if (!head || !next) {
    ORD_BUFFREE(buf, next);
    ORD_BUFFREE(buf, head);
    sysenv_printf(sys, kOutOfSpace, __FILE__, __LINE__);
    return 1;
  }
  for (int32_t k = 0; k <= kmax; ++k) head[k] = n;
  for (int32_t i = 0; i < n; ++i) {
    ++count[key[i]];
    next[i] = head[key[i]];
    head[key[i]] = i;
  }
  int32_t w = 0;
  for (int32_t k = 0; k <= kmax; ++k)
    for (int32_t x = head[k]; x != n; x = next[x]) order[w++] = x;
  SYSENV_ASSERT(sys, w == n);
  ORD_BUFFREE(buf, next);
  ORD_BUFFREE(buf, head);
  return 0;
}
