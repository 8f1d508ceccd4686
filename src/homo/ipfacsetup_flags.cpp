// Dense flags of the normal-matrix columns: the first choice of dense A
// columns and low-rank columns by a greedy degree rule, the propagation that
// makes the flags of A columns, duplicate groups, low-rank columns and pairs
// consistent, and the closure that makes every low-rank column connected to
// a dense item dense itself.
//
// Inputs: flags as int32 arrays (non-zero = dense), the low-rank columns W
// and pair halves P, Q as column stores over A's columns. Failure: 1 when a
// work array cannot be allocated; a dense A column without diagonal part and
// inconsistent labels are fatal errors.
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/ivec.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"

// The count guards keep memset from being called on a null array when a set is empty.
void ipfacsetup_clearflags(int32_t n, int32_t nw, int32_t np, int32_t *adense, int32_t *wdense,
                           int32_t *pdense) {
  if (n > 0) std::memset(adense, 0, sizeof(int32_t) * static_cast<size_t>(n));
  if (nw > 0) std::memset(wdense, 0, sizeof(int32_t) * static_cast<size_t>(nw));
  if (np > 0) std::memset(pdense, 0, sizeof(int32_t) * static_cast<size_t>(np));
}

// A dense pair counts twice, once for each of its halves: one dense A column, no dense low-rank
// column and two dense pairs give 1 + 0 + 4 = 5.
int64_t ipfacsetup_countdense(int32_t n, int32_t nw, int32_t np, const int32_t *adense,
                              const int32_t *wdense, const int32_t *pdense) {
  int64_t c = 0;
  for (int32_t j = 0; j < n; ++j) c += adense[j] != 0;
  for (int32_t k = 0; k < nw; ++k) c += wdense[k] != 0;
  for (int32_t p = 0; p < np; ++p) c += 2 * (pdense[p] != 0);
  return c;
}

namespace {

// For each A column, the set columns that list it (scratch of the object).
struct columnuse {
  int32_t *cnt = nullptr;
  // The users of A column j are list[start[j]] up to list[start[j] + cnt[j] - 1].
  int64_t *start = nullptr;
  int32_t *list = nullptr;
};

// Transposes the column-wise pattern of the first k columns of set. On failure it returns with
// whatever was allocated still in u, so the caller runs freecolumnuse in either case; the null
// initial values cover the arrays not reached.
bool buildcolumnuse(ipfact *f, const spm32t *set, int32_t k, columnuse *u, int32_t *failed) {
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) total += set->colnnz[i];
  u->cnt = IPFAC_SCRATCH(f, f->n + 1, int32_t, failed);
  u->start = IPFAC_SCRATCH(f, f->n + 1, int64_t, failed);
  u->list = IPFAC_SCRATCH(f, total + 1, int32_t, failed);
  if (*failed) return false;
  ipfacsetup_transposepattern(f->n, k, set->colnnz, set->colstart, set->rowidx, nullptr, u->cnt,
                              u->start, u->list);
  return true;
}

void freecolumnuse(ipfact *f, columnuse *u) {
  IPFAC_SCRATCHFREE(f, u->list);
  IPFAC_SCRATCHFREE(f, u->start);
  IPFAC_SCRATCHFREE(f, u->cnt);
}

// Step 3 of the propagation: density spreads among low-rank columns that
// share an A column, except into exempt ones.
int32_t spreadlowrank(ipfact *f, const int32_t *exempt, const spm32t *W, int32_t *wdense) {
  // Depth-first search in which wdense doubles as the visit state: 0 sparse, 1 on the stack, 2
  // expanded. Dense columns therefore leave with the value 2, and readers must test for non-zero.
  // Example: W columns {3,5}, {5,7}, {7} with the first one dense: A column 5 pulls in the second,
  // and A column 7 the third. If the second is exempt it stays sparse, and so does the third.
  int32_t nw = f->ngroup1, failed = 0;
  columnuse u;
  int32_t *stack = IPFAC_SCRATCH(f, nw, int32_t, &failed);
  if (!failed && buildcolumnuse(f, W, nw, &u, &failed)) {
    int32_t top = 0;
    for (int32_t k = 0; k < nw; ++k)
      if (wdense[k] != 0) {
        // Other non-zero input values are reduced to 1, since the loop below expands only entries
        // equal to 1.
        wdense[k] = 1;
        stack[top++] = k;
      }
    while (top > 0) {
      int32_t x = stack[--top];
      if (wdense[x] != 1) continue;
      wdense[x] = 2;
      const int32_t *cols = W->rowidx + W->colstart[x];
      for (int32_t q = 0; q < W->colnnz[x]; ++q) {
        int32_t j = cols[q];
        for (int64_t p = u.start[j]; p < u.start[j] + u.cnt[j]; ++p) {
          int32_t t = u.list[p];
          // Exemption stops a column from being flagged here; an exempt column that came in dense
          // was stacked above and still spreads. Skipping non-zero flags means a column is pushed
          // at most once, so nw stack entries are enough.
          if ((exempt && exempt[t] >= 1) || wdense[t] != 0) continue;
          wdense[t] = 1;
          stack[top++] = t;
        }
      }
    }
  }
  freecolumnuse(f, &u);
  IPFAC_SCRATCHFREE(f, stack);
  return failed;
}

// Tests whether column j of set lists an A column whose bit is set, stopping at the first hit; an
// empty column gives false.
bool anymarked(const spm32t *set, int32_t j, const int32_t *marks) {
  const int32_t *cols = set->rowidx + set->colstart[j];
  for (int32_t q = 0; q < set->colnnz[j]; ++q)
    if (bitvec_get(marks, cols[q])) return true;
  return false;
}

// Step 4: a pair is dense when one of its halves uses a dense A column or an
// A column of a dense low-rank column.
int32_t derivepairflags(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q,
                        const int32_t *adense, const int32_t *wdense, int32_t *pdense) {
  int32_t n = f->n, failed = 0;
  // The pair flags are rebuilt from zero, so values passed in are discarded, even when the
  // allocation below fails.
  std::memset(pdense, 0, sizeof(int32_t) * static_cast<size_t>(f->ngroup2));
  int32_t *marks = IPFAC_SCRATCH(f, bitvec_numwords(n) + 1, int32_t, &failed);
  if (failed) return 1;
  bitvec_zero(n, marks);
  // One bit per A column, 32 to a word: j = 37 sets bit 5 of word 1. Shifting an unsigned 1 keeps
  // bit 31 well defined.
  for (int32_t j = 0; j < n; ++j)
    if (adense[j] != 0) marks[j >> 5] |= static_cast<int32_t>(1u << (j & 31));
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (wdense[k] != 0)
      bitvec_setlisted(W->colnnz[k], marks, W->rowidx + W->colstart[k]);
  for (int32_t p = 0; p < f->ngroup2; ++p)
    if (anymarked(P, p, marks) || anymarked(Q, p, marks)) pdense[p] = 1;
  IPFAC_SCRATCHFREE(f, marks);
  return 0;
}

}  // namespace

// The order matters. A flags are only cleared, first by sparse low-rank columns and then through
// duplicate groups; low-rank flags are only added afterwards, so a low-rank column still sparse at
// the end has no dense A column. Pairs come last because they read the final A and low-rank flags.
// A return of 1 leaves the flags partly updated.
int32_t ipfacsetup_propagatedense(ipfact *f, const int32_t *diag, const int32_t *exempt,
                                  const spm32t *W, const spm32t *P, const spm32t *Q,
                                  const int32_t *repmap, int32_t *adense, int32_t *wdense,
                                  int32_t *pdense) {
  int32_t n = f->n;
  // Sparse low-rank columns pin their A columns.
  for (int32_t k = 0; k < f->ngroup1; ++k) {
    if (wdense[k] != 0) continue;
    const int32_t *cols = W->rowidx + W->colstart[k];
    for (int32_t q = 0; q < W->colnnz[k]; ++q) adense[cols[q]] = 0;
  }
  // Duplicate groups are dense together or not at all.
  for (int32_t j = 0; j < n; ++j)
    if (adense[j] == 0 && repmap[j] != n) adense[repmap[j]] = 0;
  // The first pass carried a cleared flag from any member to its representative; this one carries
  // it back to the other members. With repmap[2] = repmap[5] = 0 and column 5 cleared, the first
  // pass clears 0 and this one clears 2. Both need repmap to name the representative directly, not
  // through a chain; n means the column has none.
  for (int32_t j = 0; j < n; ++j) {
    if (adense[j] == 0) continue;
    int32_t r = repmap[j];
    if (r != n && adense[r] == 0)
      adense[j] = 0;
    else if (diag && diag[j] == 0)
      sysenv_fatal(f->env, __FILE__, __LINE__, "j: %d adense: %d diag: %d", j, adense[j], 0);
  }
  if (f->ngroup1 > 0 && spreadlowrank(f, exempt, W, wdense) != 0) return 1;
  if (f->ngroup2 > 0 && derivepairflags(f, W, P, Q, adense, wdense, pdense) != 0) return 1;
  return 0;
}

// Flood fill over one index space: A columns from 0, low-rank columns from n, pairs from n + nw.
// It starts at dense items but passes through sparse ones too. Example: dense A column 4 is in the
// P half of a pair whose Q half lists A column 7, which low-rank column 2 uses; column 2 becomes
// dense, while the flags of A column 7 and the pair are left alone.
int32_t ipfacnextgen2_densecomponents(ipfact *f, const spm32t *W, const spm32t *P,
                                      const spm32t *Q, const int32_t *adense, int32_t *wdense,
                                      const int32_t *pdense) {
  int32_t n = f->n, nw = f->ngroup1, np = f->ngroup2;
  if (nw == 0) return 0;
  // Labels are 0 for unreached, nil for waiting on the stack, and 1 upwards for components. nil =
  // n + 1 stays distinct as long as there are at most n components, which is asserted after the
  // search.
  int32_t total = n + nw + np, nil = n + 1, failed = 0;
  columnuse wu, pu, qu;
  int32_t *label = IPFAC_SCRATCH(f, total, int32_t, &failed);
  int32_t *stack = IPFAC_SCRATCH(f, n + nw + 2 * static_cast<int64_t>(np), int32_t, &failed);
  if (!failed) buildcolumnuse(f, W, nw, &wu, &failed);
  if (!failed && np > 0) buildcolumnuse(f, P, np, &pu, &failed);
  if (!failed && np > 0) buildcolumnuse(f, Q, np, &qu, &failed);
  if (!failed) {
    std::fill(label, label + total, 0);
    int32_t comp = 0, top = 0;
    auto visit = [&](int32_t y) {
      SYSENV_ASSERT(f->env, y >= 0 && y < total);
      if (label[y] == 0) {
        label[y] = nil;
        stack[top++] = y;
      } else {
        // Edges are followed in both directions, through the sets and their transposes, so a
        // finished component cannot be met again from a later one.
        SYSENV_ASSERT(f->env, label[y] == nil || label[y] == comp);
      }
    };
    auto visitcols = [&](const spm32t *set, int32_t k) {
      const int32_t *cols = set->rowidx + set->colstart[k];
      for (int32_t q = 0; q < set->colnnz[k]; ++q) visit(cols[q]);
    };
    auto visituse = [&](const columnuse &u, int32_t j, int32_t offset) {
      for (int64_t p = u.start[j]; p < u.start[j] + u.cnt[j]; ++p) visit(offset + u.list[p]);
    };
    for (int32_t s = 0; s < total; ++s) {
      // With n = 10 and nw = 3, s = 11 is low-rank column 1 and s = 13 is pair 0.
      bool dense = s < n ? adense[s] != 0 : s < n + nw ? wdense[s - n] != 0 : pdense[s - n - nw] != 0;
      if (label[s] != 0 || !dense) continue;
      ++comp;
      label[s] = nil;
      stack[top++] = s;
      while (top > 0) {
        int32_t x = stack[--top];
        if (label[x] != nil) continue;
        label[x] = comp;
        if (x < n) {
          visituse(wu, x, n);
          if (np > 0) {
            visituse(pu, x, n + nw);
            visituse(qu, x, n + nw);
          }
        } else if (x < n + nw) {
          visitcols(W, x - n);
        } else {
          visitcols(P, x - n - nw);
          visitcols(Q, x - n - nw);
        }
      }
    }
    SYSENV_ASSERT(f->env, comp <= n);
    for (int32_t j = 0; j < total; ++j)
      if (label[j] == nil) sysenv_fatal(f->env, __FILE__, __LINE__, "j=%d nil: %d", j, nil);
    // Flags already non-zero keep their value, so a 2 left by the propagation survives.
    for (int32_t k = 0; k < nw; ++k)
      if (label[n + k] != 0 && wdense[k] == 0) wdense[k] = 1;
  }
  if (np > 0) {
    freecolumnuse(f, &qu);
    freecolumnuse(f, &pu);
  }
  freecolumnuse(f, &wu);
  IPFAC_SCRATCHFREE(f, stack);
  IPFAC_SCRATCHFREE(f, label);
  return failed;
}

// ---- degree rule ------------------------------------------------------------------

namespace {

int64_t ceillog2(int64_t k) { return k < 2 ? 0 : ivec_log2ceil64(k); }

}  // namespace

// Peels a graph of rows, A columns, low-rank columns and blocks from the highest degree down,
// flagging the columns it removes until the rest looks sparse. Flags are only set, so the caller
// must clear them beforehand. Blocks add to the degrees but are not bucketed and so cannot be
// removed.
int32_t ipfacsetup_degreedense(ipfact *f, const ipfacsetup_data *d, int32_t *adense,
                               int32_t *wdense) {
  int32_t m = f->m, n = f->n, nw = f->ngroup1, nb = f->nbar;
  int64_t tt = static_cast<int64_t>(m) + n + nw + nb;
  SYSENV_ASSERT(f->env, tt < INT32_MAX);
  int32_t total = static_cast<int32_t>(tt), bucketed = m + n + nw;
  int32_t *deg = SYSENV_CALLOC(f->env, total + 1, int32_t);
  if (!deg) return 1;
  // Degrees: A columns taking part by their entries, low-rank columns by
  // their patterns, blocks by their matrices; rows by the edges reaching them.
  for (int32_t j = 0; j < n; ++j) {
    if (!ipfacsetup_indiag(d->diag, j)) continue;
    int32_t nz = ipfacsetup_colnnz(d->A, j);
    deg[m + j] = nz;
    const int32_t *rows = ipfacsetup_colrows(d->A, j);
    for (int32_t q = 0; q < nz; ++q) ++deg[rows[q]];
  }
  for (int32_t k = 0; k < nw; ++k) {
    deg[m + n + k] = f->grp1.colcnt[k];
    const int32_t *rows = f->grp1.colrows + f->grp1.colstart[k];
    for (int32_t q = 0; q < f->grp1.colcnt[k]; ++q) ++deg[rows[q]];
  }
  for (int32_t r = 0; r < m && nb > 0; ++r) {
    for (int64_t e = f->sdprowstart[r]; e < f->sdprowstart[r] + f->sdprowcount[r]; ++e)
      ++deg[m + n + nw + f->sdprowblock[e]];
    deg[r] += f->sdprowcount[r];
  }
  // g is the sum of all degrees, counting each edge at both ends; k below is the number of nodes
  // left.
  int64_t g = 0;
  // At least 1, so that head[1] exists even for an empty graph.
  int32_t top = std::max(total, 1);
  for (int32_t i = 0; i < total; ++i) {
    g += deg[i];
    if (i < bucketed) top = std::max(top, deg[i]);
  }
  int64_t k = total;
  int32_t *head = SYSENV_ALLOC(f->env, top + 1, int32_t);
  int32_t *next = SYSENV_ALLOC(f->env, total + 1, int32_t);
  if (!head || !next) {
    SYSENV_FREE(f->env, next);
    SYSENV_FREE(f->env, head);
    SYSENV_FREE(f->env, deg);
    return 1;
  }
  // The index total belongs to no node and marks the end of a bucket list.
  std::fill(head, head + top + 1, total);
  auto push = [&](int32_t x) {
    next[x] = head[deg[x]];
    head[deg[x]] = x;
  };
  for (int32_t i = 0; i < bucketed; ++i) push(i);
  auto dropcolumn = [&](const int32_t *rows, int32_t cnt) {
    for (int32_t q = 0; q < cnt; ++q) --deg[rows[q]];
  };
  auto lowrankrows = [&](int32_t t) { return f->grp1.colrows + f->grp1.colstart[t]; };
  // Columns of degree one do not fill anything: take them out first.
  for (int32_t x = head[1]; x != total; x = next[x]) {
    if (x < m || deg[x] > 1) continue;
    if (x < m + n)
      dropcolumn(ipfacsetup_colrows(d->A, x - m), ipfacsetup_colnnz(d->A, x - m));
    else
      dropcolumn(lowrankrows(x - m - n), f->grp1.colcnt[x - m - n]);
    --k;
    g -= 2 * static_cast<int64_t>(deg[x]);
  }
  if (total < 2) {
    SYSENV_FREE(f->env, next);
    SYSENV_FREE(f->env, head);
    SYSENV_FREE(f->env, deg);
    return 0;
  }
  bool stop = false;
  // Degrees only fall, so a node's bucket is an upper bound on its current degree. Stale nodes are
  // moved when met: they go to a lower bucket, which this descending scan still reaches.
  for (int32_t l = top; l >= 2 && !stop; --l) {
    for (int32_t x = head[l]; x != total && !stop;) {
      // Saved first because push overwrites next[x].
      int32_t nx = next[x];
      SYSENV_ASSERT(f->env, deg[x] <= l);
      if (deg[x] == l) {
        // Stops once the largest remaining degree is below the average g / k plus 20 *
        // ceillog2(k). With k = 1024, g = 8192 and a logarithm of 10 the limit is 8 + 200, so
        // degree 208 is still removed and 207 ends the search. Both k and g shrink with each
        // removal, so the limit moves.
        if (k * deg[x] < g + 20 * k * ceillog2(k)) {
          stop = true;
          break;
        }
        SYSENV_ASSERT(f->env, g >= 2 * static_cast<int64_t>(deg[x]));
        --k;
        g -= 2 * static_cast<int64_t>(deg[x]);
        // A removed row gets no flag; it just lowers the degrees of the columns that hold it,
        // which may save them from being flagged. Block degrees need no update, as they are not
        // read after g is summed.
        if (x < m) {
          const spmatt *At = d->At;
          for (int64_t q = At->begin[x]; q < At->end[x]; ++q) --deg[m + At->index[q]];
          if (nw > 0)
            for (int64_t q = f->grp1.rowstart[x]; q < f->grp1.rowstart[x] + f->grp1.rowcnt[x]; ++q)
              --deg[m + n + f->grp1.rowcols[q]];
        } else if (x < m + n) {
          adense[x - m] = 1;
          dropcolumn(ipfacsetup_colrows(d->A, x - m), ipfacsetup_colnnz(d->A, x - m));
        } else {
          wdense[x - m - n] = 1;
          dropcolumn(lowrankrows(x - m - n), f->grp1.colcnt[x - m - n]);
        }
      } else if (deg[x] > 1) {
        push(x);
      } else {
        --k;
      }
      x = nx;
    }
  }
  SYSENV_FREE(f->env, next);
  SYSENV_FREE(f->env, head);
  SYSENV_FREE(f->env, deg);
  return 0;
}
