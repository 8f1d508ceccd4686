// Ordering parameters, statistics and the quotient-graph workspace, and the
// symbolic routines of a symmetric pattern: elimination tree (Liu's
// algorithm with path compression), postorder, column counts of the
// Cholesky factor (Gilbert, Ng and Peyton's skeleton-leaf method), their
// permuted forms, child lists, chains, connected components
// and tree height.
//
// Inputs are column-wise patterns and parent arrays (n marks a root).
// Failure: short work arrays and inconsistent trees are fatal internal
// errors; routines that allocate return 1 when memory runs out.
#include "order/symord.h"

#include <cstring>

void symord_initiparam(int32_t *iparam) {
  for (int32_t k = 0; k < SYMORD_IPAR_COUNT; ++k) iparam[k] = 0;
}

void symord_initstat(sysenvt *sys, symord_stat *stat) { std::memset(stat, 0, sizeof *stat); }

// ---- quotient-graph workspace ----------------------------------------------

sgrapht *sgraph_create(sysenvt *sys, bufenv *buf, int32_t maxn, int64_t extra) {
  sgrapht *g = SYSENV_CALLOC(sys, 1, sgrapht);
  if (!g) return nullptr;
  g->sysenv = sys;
  g->buf = buf;
  g->maxn = maxn;
  g->maxnnz = maxn + extra;
  g->ilist = SYSENV_ALLOC(sys, g->maxnnz, int32_t);
  g->ifir = SYSENV_ALLOC(sys, maxn, int64_t);
  g->iuse = SYSENV_ALLOC(sys, maxn, int32_t);
  g->isze = SYSENV_ALLOC(sys, maxn, int32_t);
  g->inel = SYSENV_ALLOC(sys, maxn, int32_t);
  g->iprv = SYSENV_ALLOC(sys, maxn, int32_t);
  g->inxt = SYSENV_ALLOC(sys, maxn, int32_t);
  // A null pointer counts as failure only for an array that should have a nonzero length.
  bool storeok = g->maxnnz == 0 || g->ilist;
  bool nodesok = maxn == 0 || (g->ifir && g->iuse && g->isze && g->inel && g->iprv && g->inxt);
  if (!storeok || !nodesok) {
    sgraph_free(&g);
    return nullptr;
  }
  return g;
}

void sgraph_free(sgrapht **g) {
  if (!g || !*g) return;
  sgrapht *s = *g;
  // The environment is read out first because the record holding it is freed last.
  sysenvt *sys = s->sysenv;
  SYSENV_FREE(sys, s->ilist);
  SYSENV_FREE(sys, s->ifir);
  SYSENV_FREE(sys, s->iuse);
  SYSENV_FREE(sys, s->isze);
  SYSENV_FREE(sys, s->inel);
  SYSENV_FREE(sys, s->iprv);
  SYSENV_FREE(sys, s->inxt);
  SYSENV_FREE(sys, s);
  *g = nullptr;
}

// Lays the adjacency lists end to end, with deg[i] + 1 slots for node i, and leaves them empty for
// sgraph_addedge to fill. Degrees {2, 1, 1} give sizes {3, 2, 2}, starts {0, 3, 5}, and nnz and
// ffree both 7.
void sgraph_init(sgrapht *g, int32_t n, const int32_t *deg) {
  sysenvt *sys = g->sysenv;
  SYSENV_ASSERT(sys, n <= g->maxn);
  int64_t s = 0;
  for (int32_t i = 0; i < n; ++i) s += deg[i];
  SYSENV_ASSERT(sys, s + (n > 0 ? n : 0) <= g->maxnnz);
  symord_initstat(sys, &g->stat);
  if (n <= 0) return;
  g->n = n;
  g->nnz = s + n;
  for (int32_t i = 0; i < n; ++i) {
    g->inel[i] = 0;
    g->iuse[i] = 0;
    // isze is the capacity of a list, while iuse counts the slots filled so far.
    g->isze[i] = deg[i] + 1;
    g->ifir[i] = i == 0 ? 0 : g->ifir[i - 1] + g->isze[i - 1];
    // The nodes form a doubly linked list in natural order, with n as the end mark on both sides.
    g->iprv[i] = i == 0 ? n : i - 1;
    g->inxt[i] = i + 1;
  }
  g->frow = 0;
  g->lrow = n - 1;
  g->ffree = g->ifir[n - 1] + deg[n - 1] + 1;
  if (g->ffree - 1 >= g->nnz)
    sysenv_fatal(sys, __FILE__, __LINE__, "Out of internal space. ffree: %d nnz: %d",
                 (int)g->ffree, (int)g->nnz);
}

// One call stores both directions, so an undirected edge is added once. The degrees given to
// sgraph_init must have counted it at both ends; a list with more entries would run into its
// neighbour's slots. Self loops are dropped.
void sgraph_addedge(sgrapht *g, int32_t i, int32_t j) {
  if (i == j) return;
  g->ilist[g->ifir[i] + g->iuse[i]++] = j;
  g->ilist[g->ifir[j] + g->iuse[j]++] = i;
}

void sgraph_setprintlevel(sgrapht *g, int32_t level) { g->printlevel = level; }

int64_t sgraph_worksize(const sgrapht *g) { return 22 * static_cast<int64_t>(g->n); }

int64_t sgraph_worksize_unconstrained(const sgrapht *g) {
  int64_t n = g->n;
  // The first term is larger only for n = 0, where it yields 1 instead of 0; for n = 1 it is 19
  // against 22.
  return std::max<int64_t>(18 * n + 1, 22 * n);
}

// ---- elimination tree, postorder, column counts -----------------------------

void symord_etree(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                  const int32_t *row, int32_t *parent, int64_t off, int64_t wsize, int32_t *work) {
  // Reads the entries above the diagonal, column by column; others end the climb at once. Example
  // with n = 3, column 1 holding row 0 and column 2 holding rows 0 and 1: node 0 gets parent 1,
  // then column 2 climbs from 0 to 1 and makes 2 the parent of 1.
  SYSENV_ASSERT(sys, wsize >= off + n);
  int32_t *ancestor = work + off;
  for (int32_t i = 0; i < n; ++i) {
    parent[i] = n;
    ancestor[i] = n;
    for (int64_t p = start[i]; p < start[i] + cnt[i]; ++p) {
      // Climb from r to the root of its virtual tree, linking every node on
      // the way to i.
      for (int32_t r = row[p]; r < i;) {
        // An ancestor of n means r was a root until now, so i becomes its parent. The climb then
        // stops too, since n is not below i. Otherwise only the shortcut is redirected and the
        // true parent stays.
        int32_t next = ancestor[r];
        ancestor[r] = i;
        if (next == n) parent[r] = i;
        r = next;
      }
    }
  }
}

// Needs 3n work entries after off: child list heads, sibling links and the stack. Parents {2, 3,
// 3, 4} with n = 4 give the order 1, 0, 2, 3.
void symord_postorder(sysenvt *sys, int32_t n, const int32_t *parent, int32_t *post, int64_t off,
                      int64_t wsize, int32_t *work) {
  if (n <= 0) return;
  SYSENV_ASSERT(sys, wsize >= off + 3 * static_cast<int64_t>(n));
  int32_t *head = work + off, *next = head + n, *stack = next + n;
  for (int32_t j = 0; j < n; ++j) head[j] = n;
  // Running downward and inserting at the front leaves each child list ascending, so smaller
  // children come first.
  for (int32_t j = n - 1; j >= 0; --j) {
    if (parent[j] == n) continue;
    next[j] = head[parent[j]];
    head[parent[j]] = j;
  }
  int32_t k = 0;
  for (int32_t root = 0; root < n; ++root) {
    if (parent[root] != n) continue;
    int32_t top = 0;
    stack[top++] = root;
    while (top > 0) {
      int32_t x = stack[top - 1];
      int32_t child = head[x];
      if (child == n) {
        post[k++] = x;
        --top;
      } else {
        // Removing the child from the list makes head[x] the resume point when x is on top again.
        head[x] = next[child];
        stack[top++] = child;
      }
    }
  }
  // Nodes on a cycle are reached from no root, so a malformed parent array shows up as a short
  // count.
  SYSENV_ASSERT(sys, k == n);
}

// Computes counts without building the factor: delta receives small corrections at leaves and
// branch points, and summing them up the tree yields the column counts. A null post is allowed
// only when the natural order is already a postorder. For a dense lower pattern with n = 3, delta
// becomes {3, -1, -1}, the sums are {3, 2, 1}, and the results {2, 1, 0}.
void symord_colcounts(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                      const int32_t *row, const int32_t *parent, const int32_t *post,
                      int32_t *counts, int64_t off, int64_t wsize, int32_t *work) {
  if (n < 1) return;
  SYSENV_ASSERT(sys, wsize >= off + 4 * static_cast<int64_t>(n));
  int32_t *first = work + off, *maxfirst = first + n, *prevleaf = maxfirst + n;
  int32_t *ancestor = prevleaf + n, *delta = counts;
  for (int32_t j = 0; j < n; ++j) {
    first[j] = maxfirst[j] = prevleaf[j] = n;
    ancestor[j] = j;
  }
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = post ? post[k] : k;
    delta[j] = first[j] == n ? 1 : 0;
    // first[x] becomes the postorder index of the first descendant of x. The climb stops at a node
    // already labelled, so each node is labelled once. An unlabelled j is a tree leaf, which is
    // why delta starts at 1 for it.
    for (int32_t x = j; x != n && first[x] == n; x = parent[x]) first[x] = k;
  }
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = post ? post[k] : k;
    // Takes off the diagonal entry of child j, which must not reach the parent's count.
    if (parent[j] != n) --delta[parent[j]];
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) {
      int32_t i = row[p];
      if (i <= j) continue;
      // If an earlier leaf of row i lies at or after the first descendant of j, then j is an inner
      // node of that row subtree and adds nothing.
      if (maxfirst[i] != n && maxfirst[i] >= first[j]) continue;
      // j is a leaf of the row subtree of i.
      maxfirst[i] = first[j];
      int32_t jprev = prevleaf[i];
      prevleaf[i] = j;
      ++delta[j];
      if (jprev != n) {
        // q is the least common ancestor of the previous leaf and j. The paths from both leaves
        // overlap from q upward, so one is subtracted there. The second loop points the nodes
        // passed straight at q to shorten later climbs.
        int32_t q = jprev;
        while (ancestor[q] != q) q = ancestor[q];
        for (int32_t s = jprev; s != q;) {
          int32_t t = ancestor[s];
          ancestor[s] = q;
          s = t;
        }
        --delta[q];
      }
    }
    // j is linked to its parent only after its entries are handled; until then it must be the root
    // of its own set for the ancestor search.
    if (parent[j] != n) ancestor[j] = parent[j];
  }
  // Index order suffices for the summation because in an elimination tree a parent has a larger
  // number than its children.
  for (int32_t j = 0; j < n; ++j)
    if (parent[j] != n) delta[parent[j]] += delta[j];
  // Drops the diagonal, so the results count strictly subdiagonal entries.
  for (int32_t j = 0; j < n; ++j) --counts[j];
}

// Runs tree, postorder and counts in that order, since each needs the previous result. The tree
// reads the upper pattern, the counts the lower one. The postorder keeps the first n work entries
// and the three steps reuse the 4n behind it, hence 5n in total.
void symord_symbolic(sysenvt *sys, int32_t n, const int32_t *lcnt, const int64_t *lstart,
                     const int32_t *lrow, const int32_t *ucnt, const int64_t *ustart,
                     const int32_t *urow, int32_t *parent, int32_t *counts, int64_t off,
                     int64_t wsize, int32_t *work) {
  sysenv_checkspace(sys, __FILE__, __LINE__, off + 5 * static_cast<uint64_t>(n > 0 ? n : 0),
                    wsize);
  if (n <= 0) return;
  int32_t *post = work + off;
  symord_etree(sys, n, ucnt, ustart, urow, parent, off + n, wsize, work);
  symord_postorder(sys, n, parent, post, off + n, wsize, work);
  symord_colcounts(sys, n, lcnt, lstart, lrow, parent, post, counts, off + n, wsize, work);
}

void symord_symbolicflops(sysenvt *sys, int32_t n, const int32_t *lcnt, const int64_t *lstart,
                          const int32_t *lrow, const int32_t *ucnt, const int64_t *ustart,
                          const int32_t *urow, int32_t *parent, int64_t *nnzl, bigint *flops,
                          int64_t off, int64_t wsize, int32_t *work) {
  int64_t nn = n > 0 ? n : 0;
  // The counts take n entries and symord_symbolic 5n; a null parent takes another n from the work
  // array, which makes 7n.
  sysenv_checkspace(sys, __FILE__, __LINE__, off + (parent ? 6 : 7) * nn, wsize);
  *nnzl = 0;
  bigint_zero(flops);
  if (n <= 0) return;
  if (!parent) {
    parent = work + off;
    off += n;
  }
  int32_t *counts = work + off;
  symord_symbolic(sys, n, lcnt, lstart, lrow, ucnt, ustart, urow, parent, counts, off + n, wsize,
                  work);
  for (int32_t j = 0; j < n; ++j) {
    uint64_t c = static_cast<uint64_t>(counts[j]);
    *nnzl += counts[j];
    // The count is widened to 64 bits before multiplying. Counts {2, 1, 0} give nnzl 3 and flops 6
    // + 2 + 0 = 8; both leave out the diagonal.
    bigint_adduint64(flops, c * (c + 1));
  }
}

namespace {

// Lower pattern of P A P^T and its transpose, built from the full pattern.
struct permpattern {
  // lrow lists the rows below the diagonal by column and urow the same pairs by row. Together they
  // give symord_symbolic both views it needs.
  int32_t *lcnt = nullptr, *lrow = nullptr, *ucnt = nullptr, *urow = nullptr;
  int64_t *lstart = nullptr, *ustart = nullptr;
};

void freepermpattern(sysenvt *sys, permpattern *p) {
  SYSENV_FREE(sys, p->lcnt);
  SYSENV_FREE(sys, p->lstart);
  SYSENV_FREE(sys, p->lrow);
  SYSENV_FREE(sys, p->ucnt);
  SYSENV_FREE(sys, p->ustart);
  SYSENV_FREE(sys, p->urow);
}

// Expects a symmetric pattern with both triangles stored. Each off-diagonal pair then appears
// twice, and half of them fill each output. On failure the partial arrays are released here and
// the result is 1.
int32_t buildpermpattern(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                         const int32_t *row, const int32_t *perm, const int32_t *invperm,
                         permpattern *p) {
  int64_t e = 0;
  for (int32_t j = 0; j < n; ++j) {
    e += cnt[j];
    for (int64_t q = start[j]; q < start[j] + cnt[j]; ++q)
      if (row[q] == j) --e;
  }
  SYSENV_ASSERT(sys, e % 2 == 0);
  int64_t half = e / 2;
  p->lcnt = SYSENV_ALLOC(sys, n, int32_t);
  p->lstart = SYSENV_ALLOC(sys, n, int64_t);
  p->lrow = SYSENV_ALLOC(sys, half, int32_t);
  p->ucnt = SYSENV_CALLOC(sys, n, int32_t);
  p->ustart = SYSENV_ALLOC(sys, n, int64_t);
  p->urow = SYSENV_ALLOC(sys, half, int32_t);
  // The two index arrays may be null for a purely diagonal pattern, where half is 0.
  if (!p->lcnt || !p->lstart || !p->ucnt || !p->ustart ||
      (half > 0 && (!p->lrow || !p->urow))) {
    freepermpattern(sys, p);
    return 1;
  }
  int64_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t old = perm[k];
    int32_t c = 0;
    for (int64_t q = start[old]; q < start[old] + cnt[old]; ++q) {
      int32_t i = invperm[row[q]];
      // Keeping only i > k in the new numbering takes each pair once. With invperm {2, 0, 1}, the
      // entry between old 0 and 2 joins new 2 and 1, and is stored as row 2 of lower column 1.
      if (i > k) {
        ++c;
        ++p->ucnt[i];
      }
    }
    p->lcnt[k] = c;
    p->lstart[k] = total;
    total += c;
  }
  // An unsymmetric pattern can have an even entry count and still fail here, because its lower
  // part need not be half.
  SYSENV_ASSERT(sys, total == half);
  int64_t s = 0;
  for (int32_t i = 0; i < n; ++i) {
    p->ustart[i] = s;
    s += p->ucnt[i];
    // The counts are reset to serve as fill cursors below, and reach their old values again when
    // filling ends.
    p->ucnt[i] = 0;
  }
  SYSENV_ASSERT(sys, s == half);
  for (int32_t k = 0; k < n; ++k) {
    int32_t old = perm[k];
    int64_t w = p->lstart[k];
    for (int64_t q = start[old]; q < start[old] + cnt[old]; ++q) {
      int32_t i = invperm[row[q]];
      if (i > k) {
        p->lrow[w++] = i;
        p->urow[p->ustart[i] + p->ucnt[i]++] = k;
      }
    }
  }
  return 0;
}

}  // namespace

// parent and counts come out in the permuted numbering. For n <= 0 nothing is written.
int32_t symord_symbolicperm(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                            const int32_t *row, const int32_t *perm, const int32_t *invperm,
                            int32_t *parent, int32_t *counts, int64_t off, int64_t wsize,
                            int32_t *work) {
  if (n <= 0) return 0;
  permpattern p;
  if (buildpermpattern(sys, n, cnt, start, row, perm, invperm, &p)) return 1;
  symord_symbolic(sys, n, p.lcnt, p.lstart, p.lrow, p.ucnt, p.ustart, p.urow, parent, counts, off,
                  wsize, work);
  freepermpattern(sys, &p);
  return 0;
}

int32_t symord_symbolicinvperm(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                               const int32_t *row, const int32_t *invperm, int32_t *parent,
                               int64_t *nnzl, bigint *flops, int64_t off, int64_t wsize,
                               int32_t *work) {
  if (n <= 0) {
    *nnzl = 0;
    bigint_zero(flops);
    return 0;
  }
  SYSENV_ASSERT(sys, wsize >= off + n);
  // The derived permutation keeps the first n work entries until the end, so the later steps are
  // given the space behind it.
  int32_t *perm = work + off;
  for (int32_t j = 0; j < n; ++j) perm[invperm[j]] = j;
  permpattern p;
  if (buildpermpattern(sys, n, cnt, start, row, perm, invperm, &p)) return 1;
  symord_symbolicflops(sys, n, p.lcnt, p.lstart, p.lrow, p.ucnt, p.ustart, p.urow, parent, nnzl,
                       flops, off + n, wsize, work);
  freepermpattern(sys, &p);
  return 0;
}

// ---- tree utilities -------------------------------------------------------------

void symord_treechildren(sysenvt *sys, int32_t n, int32_t root, const int32_t *parent,
                         int32_t *childcnt, int32_t *childstart, int32_t *childlist)
{
  // A counting sort by parent: count, form starts, then fill with childcnt as cursor. Parents {2,
  // 2, 3} with root 3 give counts {0, 0, 2} and the list {0, 1}. Children come out ascending, and
  // root is only the mark for "no parent".
  if (n < 1) return;
  for (int32_t i = 0; i < n; ++i) childcnt[i] = 0;
  for (int32_t i = 0; i < n; ++i)
    if (parent[i] != root) ++childcnt[parent[i]];
  childstart[0] = 0;
  for (int32_t i = 0; i + 1 < n; ++i) childstart[i + 1] = childstart[i] + childcnt[i];
  for (int32_t i = 0; i < n; ++i) childcnt[i] = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t p = parent[i];
    if (p != root) childlist[childstart[p] + childcnt[p]++] = i;
  }
}

// A child can extend the chain of its parent when its column count is exactly one higher. The
// first walk picks the best such child per node, the second numbers the chains. Counts {2, 1, 0}
// on the path 0, 1, 2 give one chain.
int32_t symord_treechains(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *parent,
                          const int32_t *childcnt, const int32_t *childstart,
                          const int32_t *childlist, const int32_t *colcounts, int32_t *chain)
{
  if (n < 1) return 0;
  int32_t *cnt = ORD_BUFALLOC(buf, n, int32_t), *len = ORD_BUFALLOC(buf, n, int32_t);
  int32_t *best = ORD_BUFALLOC(buf, n, int32_t), *visits = ORD_BUFALLOC(buf, n, int32_t);
  int32_t *stack = ORD_BUFALLOC(buf, n, int32_t);
  int32_t result = 1;
  if (cnt && len && best && visits && stack) {
    auto isroot = [n, parent](int32_t c) { return parent[c] < 0 || parent[c] >= n; };
    for (int32_t i = 0; i < n; ++i) {
      cnt[i] = colcounts[i] + 1;
      // The -1 of an inner node is replaced by 1 when its first child is taken.
      len[i] = childcnt[i] == 0 ? 1 : -1;
      best[i] = n;
      visits[i] = 0;
    }
    // Bottom-up walk: every node is taken after all its children; a parent
    // whose last child was taken goes on the stack in that child's place.
    auto walk = [&](auto &&take) {
      int32_t top = 0;
      for (int32_t i = 0; i < n; ++i)
        if (childcnt[i] == 0) stack[top++] = i;
      while (top > 0) {
        int32_t c = stack[--top];
        // take runs before the parent's visit count rises, so inside it a count of 0 identifies
        // the first child.
        take(c);
        if (isroot(c)) continue;
        int32_t p = parent[c];
        if (++visits[p] == childcnt[p]) stack[top++] = p;
      }
    };
    walk([&](int32_t c) {
      if (isroot(c)) return;
      int32_t p = parent[c];
      if (visits[p] >= childcnt[p])
        sysenv_fatal(sys, __FILE__, __LINE__, "p: %d numvisit: %d numchild: %d", p, visits[p],
                     childcnt[p]);
      if (visits[p] == 0) len[p] = 1;
      // After a first fitting child of length L, len[p] is L + 1, so a later child wins only with
      // a strictly longer chain.
      if (cnt[p] + 1 == cnt[c] && len[c] >= len[p]) {
        len[p] = len[c] + 1;
        best[p] = c;
      }
    });
    // The second walk counts visits again and would never reach the parents with the old counts.
    for (int32_t i = 0; i < n; ++i) visits[i] = 0;
    int32_t next = 0;
    walk([&](int32_t c) {
      // A node chosen by its parent is labelled from the top of its chain. Every other node is
      // such a top, so each node gets exactly one label.
      if (!isroot(c) && best[parent[c]] == c) return;
      for (int32_t x = c; x != n; x = best[x]) chain[x] = next;
      ++next;
    });
    result = 0;
  }
  ORD_BUFFREE(buf, stack);
  ORD_BUFFREE(buf, visits);
  ORD_BUFFREE(buf, best);
  ORD_BUFFREE(buf, len);
  ORD_BUFFREE(buf, cnt);
  return result;
}

// The pattern must store both directions of an edge for the labels to describe connected
// components. They are numbered from 0 in order of the smallest node, so the count is the largest
// label plus one.
int32_t symord_components(sysenvt *sys, int32_t n, bufenv *buf, const int32_t *cnt,
                          const int64_t *start, const int32_t *adj, int32_t *component) {
  if (n < 1) return 0;
  int32_t *stack = ORD_BUFALLOC(buf, n, int32_t);
  if (!stack) return 1;
  for (int32_t i = 0; i < n; ++i) component[i] = -1;
  int32_t ncomp = 0;
  for (int32_t s = 0; s < n; ++s) {
    if (component[s] >= 0) continue;
    int32_t top = 0;
    stack[top++] = s;
    component[s] = ncomp;
    while (top > 0) {
      int32_t x = stack[--top];
      for (int64_t p = start[x]; p < start[x] + cnt[x]; ++p) {
        int32_t y = adj[p];
        // Neighbours outside 0..n-1 are skipped. Labelling when pushing, not when popping, keeps a
        // node from being stacked twice, so n stack entries are enough.
        if (y >= 0 && y < n && component[y] < 0) {
          component[y] = ncomp;
          stack[top++] = y;
        }
      }
    }
    ++ncomp;
  }
  ORD_BUFFREE(buf, stack);
  return 0;
}

// Peels the tree from the leaves upward: a node is taken once remain, its number of open children,
// drops to zero. Height counts nodes, so a single node has height 1; parents {2, 2, 3} with n = 3
// give one root and height 2.
void symord_etreestats(sysenvt *sys, int32_t n, const int32_t *parent, int32_t *roots,
                       int32_t *height, int64_t off, int64_t wsize, int32_t *work)
{
  *roots = 0;
  *height = 0;
  if (n <= 0) return;
  SYSENV_ASSERT(sys, wsize >= off + 3 * static_cast<int64_t>(n));
  int32_t *remain = work + off, *stack = remain + n, *h = stack + n;
  for (int32_t i = 0; i < n; ++i) remain[i] = h[i] = 0;
  for (int32_t i = 0; i < n; ++i) {
    SYSENV_ASSERT(sys, parent[i] >= 0 && parent[i] <= n);
    if (parent[i] == n)
      ++*roots;
    else
      ++remain[parent[i]];
  }
  int32_t top = 0;
  for (int32_t i = 0; i < n; ++i)
    if (remain[i] == 0) stack[top++] = i;
  while (top > 0) {
    int32_t x = stack[--top];
    // Until now h[x] held the greatest height among the children; adding one includes x itself.
    h[x] += 1;
    *height = std::max(*height, h[x]);
    int32_t p = parent[x];
    if (p == n) continue;
    SYSENV_ASSERT(sys, remain[p] > 0);
    if (--remain[p] == 0) stack[top++] = p;
    // Updating after the push is in time, since p is popped in a later round at the earliest.
    if (h[p] < h[x]) h[p] = h[x];
  }
}
