// Dense-column components and the dense-column record: duplicate groups of
// A columns (scalar multiples of each other), the connected components of
// the dense items over shared A columns with their types, the global order
// of the dense items (duplicates, kept dense columns, low-rank vectors,
// empty low-rank columns) and the record arrays that the numeric
// factorization fills.
//
// Inputs: the final dense flags (closure done), the low-rank columns W, the
// pair halves P, Q, A by columns and the duplicate map of the dense columns.
// Failure: 1 when an array cannot be allocated; components of a shape the
// dense part cannot handle are failed internal checks or the fatal errors
// "j=%d nil: %d" and "s: %d j: %d diag: %d".
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"

// An empty list gives 1, so "no column is both sparse and nonempty" holds vacuously.
// typeofcomponent uses the answer to tell the two one-low-rank types apart.
int32_t ipfacnextgen2_allemptyordense(const spmatt *A, int32_t count, const int32_t *list,
                                      const int32_t *adense) {
  for (int32_t t = 0; t < count; ++t) {
    int32_t j = list[t];
    if (adense[j] == 0 && ipfacsetup_colnnz(A, j) > 0) return 0;
  }
  return 1;
}

// On success dupmap[j] is the head of j's group, or n when j is a head itself, has no partner, is
// empty or was not listed. On failure the result is 1 and dupmap is left untouched, so a caller
// must not read it then.
int32_t ipfac_duplicatecolumns(ipfact *f, const spmatt *A, int32_t count, const int32_t *list,
                               int32_t *dupmap) {
  sysenvt *env = f->env;
  int32_t n = f->n, m = f->m;
  systimert t0;
  ipfac_phasebegin(f, &t0);
  int32_t *copy = SYSENV_ALLOC(env, n + 1, int32_t);
  int32_t *next = SYSENV_ALLOC(env, n + 1, int32_t);
  int32_t *pos = SYSENV_CALLOC(env, 3 * static_cast<int64_t>(n) + 1, int32_t);
  int32_t *bucket = SYSENV_CALLOC(env, m + 1, int32_t);
  double *scale = f->mathenv->k.calloc(f->mathenv, __FILE__, __LINE__, 2 * static_cast<int64_t>(n) + 1);
  int32_t result = 1;
  if (copy && next && pos && bucket && scale) {
    for (int32_t t = 0; t < count; ++t) {
      SYSENV_ASSERT(env, list[t] >= 0 && list[t] < n);
      // The search gets a writable copy because the group heads are read back from that array,
      // while the caller's list is const.
      copy[t] = list[t];
    }
    int32_t ngroups = count;
    spmat_duplicates(1e-15, A, nullptr, &ngroups, copy, next, pos, 3 * static_cast<int64_t>(n),
                     bucket, m, scale, 2 * static_cast<int64_t>(n));
    // n serves as "none" throughout, both in the chains of next and in the maps built here, since
    // valid column indices end at n - 1.
    std::fill(dupmap, dupmap + n, n);
    for (int32_t g = 0; g < ngroups; ++g) {
      int32_t c = copy[g];
      // Groups of one need no map. Empty columns are left out as well, because a duplicate is
      // later described by the ratio of first values, which an empty column does not have.
      if (c == n || next[c] == n || ipfacsetup_colnnz(A, c) == 0) continue;
      // The walk starts after the head, so the head keeps n. A chain 4, 7, 9 gives dupmap[7] =
      // dupmap[9] = 4 and dupmap[4] = n.
      for (int32_t x = next[c]; x != n; x = next[x]) dupmap[x] = c;
    }
    result = 0;
  }
  void *s = scale;
  f->mathenv->k.freebuf(f->mathenv, __FILE__, __LINE__, &s);
  SYSENV_FREE(env, bucket);
  SYSENV_FREE(env, pos);
  SYSENV_FREE(env, next);
  SYSENV_FREE(env, copy);
  ipfac_phaseend(f, 70, &t0, 2);
  return result;
}

// A null handle or an empty one is accepted, and the caller's pointer is cleared at the end, so a
// second call does nothing.
void ipfacnextgen2_free(ipfact *f, ipfacnextgen2t **rec) {
  if (!rec || !*rec) return;
  ipfacnextgen2t *r = *rec;
  sysenvt *env = f->env;
  for (int32_t *p : {r->type, r->colcount, r->itemcount, r->dupcount, r->densecount, r->colstart,
                     r->itemstart, r->items, r->cols, r->itemcolcnt, r->itemcolstart, r->itemcols,
                     r->storestart, r->posmap, r->posinv, r->colplace, r->dupstart, r->duphead,
                     r->vecorder, r->vecinv, r->vecwork1, r->vecwork2, r->ycolcnt, r->ycolrows,
                     r->yrowcnt, r->yrowranks, r->plan1, r->plan2, r->scatterslot, r->columns})
    SYSENV_FREE(env, p);
  for (int64_t *p : {r->ycolstart, r->yrowstart, r->scatterstart}) SYSENV_FREE(env, p);
  for (double *p : {r->itemval, r->itemcoef, r->store, r->dupratio, r->dupwork1, r->dupwork2,
                    r->scatterval})
    SYSENV_FREE(env, p);
  // These four arrays belong to the math environment and have to go back through its own free
  // function; mixing them into the SYSENV_FREE lists above would hand them to the wrong allocator.
  for (double *p : {r->keptval, r->mixed, r->lowrank, r->yval}) {
    void *v = p;
    f->mathenv->k.freebuf(f->mathenv, __FILE__, __LINE__, &v);
  }
  if (r->prodplan) f->mathenv->k.spblasfree(f->mathenv, &r->prodplan);
  // The kept-column factor is reached through the record, so it has to be released before the
  // record itself.
  ipfacnextgen2_freekeptchol(f, r);
  SYSENV_FREE(env, r);
  *rec = nullptr;
}

namespace {

// Scratch of the component analysis (first scratch allocator).
struct compwork {
  ipfact *f;
  // Shared by the scratch requests as a failure flag, so several arrays can be requested in a row
  // and checked once.
  int32_t failed = 0;
  // newhead and pos serve twice: newhead first holds replacement heads in restrictdupmap, then
  // both are per-component fill counters in listcomponents. label holds component numbers from 1,
  // with 0 for nodes outside the components.
  int32_t *marks = nullptr, *rmap = nullptr, *newhead = nullptr, *label = nullptr,
          *stack = nullptr, *pos = nullptr;
  int32_t *wcnt = nullptr, *wlist = nullptr, *pcnt = nullptr, *plist = nullptr,
          *qcnt = nullptr, *qlist = nullptr;
  int64_t *wstart = nullptr, *pstart = nullptr, *qstart = nullptr;
  explicit compwork(ipfact *fac) : f(fac) {}
  // Releasing in the destructor covers the early returns of ipfacnextgen2_components as well as
  // its normal end.
  ~compwork() {
    for (int32_t **p : {&marks, &rmap, &newhead, &label, &stack, &pos, &wcnt, &wlist, &pcnt,
                        &plist, &qcnt, &qlist})
      IPFAC_SCRATCHFREE(f, *p);
    for (int64_t **p : {&wstart, &pstart, &qstart}) IPFAC_SCRATCHFREE(f, *p);
  }
};

// For each A column, the set columns that list it.
void usebuild(compwork &w, const spm32t *set, int32_t k, int32_t **cnt, int64_t **start,
              int32_t **list) {
  // The result is the transposed pattern of the set: the entries for column j are list[start[j]]
  // up to start[j] + cnt[j] - 1. labelcomponents needs it to step from an A column to the low-rank
  // columns or pairs that use it.
  ipfact *f = w.f;
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) total += set->colnnz[i];
  *cnt = IPFAC_SCRATCH(f, f->n + 1, int32_t, &w.failed);
  *start = IPFAC_SCRATCH(f, f->n + 1, int64_t, &w.failed);
  *list = IPFAC_SCRATCH(f, total + 1, int32_t, &w.failed);
  if (!w.failed)
    ipfacsetup_transposepattern(f->n, k, set->colnnz, set->colstart, set->rowidx, nullptr, *cnt,
                                *start, *list);
}

// Duplicate map restricted to the columns that no dense low-rank column and
// no dense pair uses; a marked head hands its group to its lowest member.
void restrictdupmap(compwork &w, const spm32t *W, const spm32t *P, const spm32t *Q,
                    const int32_t *wdense, const int32_t *pdense, const int32_t *dupmap) {
  ipfact *f = w.f;
  int32_t n = f->n;
  // A column used by a dense low-rank column or pair shares a component with it and cannot be
  // treated as a stand-alone multiple of another column, so marked columns drop out of the
  // duplicate map.
  bitvec_zero(n, w.marks);
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (wdense[k] != 0) bitvec_setlisted(W->colnnz[k], w.marks, W->rowidx + W->colstart[k]);
  for (int32_t p = 0; p < f->ngroup2; ++p)
    if (pdense[p] != 0) {
      bitvec_setlisted(P->colnnz[p], w.marks, P->rowidx + P->colstart[p]);
      bitvec_setlisted(Q->colnnz[p], w.marks, Q->rowidx + Q->colstart[p]);
    }
  for (int32_t j = 0; j < n; ++j) w.rmap[j] = w.newhead[j] = n;
  // Ascending j makes the first unmarked member the new head when the old one is marked. With head
  // 2, members 5, 8, 9 and columns 2 and 5 marked, column 8 becomes newhead[2] and keeps rmap n,
  // and rmap[9] becomes 8. An unmarked head simply stays.
  for (int32_t j = 0; j < n; ++j) {
    int32_t h = dupmap[j];
    if (h == n || bitvec_get(w.marks, j)) continue;
    if (!bitvec_get(w.marks, h))
      w.rmap[j] = h;
    else if (w.newhead[h] == n)
      w.newhead[h] = j;
    else
      w.rmap[j] = w.newhead[h];
  }
}

// Components of the dense items over shared A columns: labels 1 .. e.
int32_t labelcomponents(compwork &w, const spm32t *W, const spm32t *P, const spm32t *Q,
                        const int32_t *adense, const int32_t *wdense, const int32_t *pdense) {
  ipfact *f = w.f;
  // Nodes are numbered A columns first, then low-rank columns, then pairs; a pair is one node here
  // although it later yields two items. nil = n + 1 is the temporary label of a node that waits on
  // the stack.
  int32_t n = f->n, nw = f->ngroup1, np = f->ngroup2, total = n + nw + np, nil = n + 1;
  std::fill(w.label, w.label + total, 0);
  int32_t comp = 0, top = 0;
  auto visit = [&](int32_t y) {
    SYSENV_ASSERT(f->env, y >= 0 && y < total);
    if (w.label[y] == 0) {
      // Labelling at the push keeps a node from being pushed twice, which bounds the stack by the
      // number of nodes.
      w.label[y] = nil;
      w.stack[top++] = y;
    } else {
      // Use is symmetric between a set and its columns, so a node finished under an earlier label
      // would mean that two components should have been one.
      SYSENV_ASSERT(f->env, w.label[y] == nil || w.label[y] == comp);
    }
  };
  auto visitcols = [&](const spm32t *set, int32_t k) {
    const int32_t *cols = set->rowidx + set->colstart[k];
    for (int32_t q = 0; q < set->colnnz[k]; ++q) visit(cols[q]);
  };
  auto visituse = [&](const int32_t *cnt, const int64_t *start, const int32_t *list, int32_t j,
                      int32_t offset) {
    // Neighbours are followed without looking at their dense flags, so the flags must already be
    // closed over shared columns; otherwise a sparse low-rank column would be drawn into the
    // component.
    for (int64_t p = start[j]; p < start[j] + cnt[j]; ++p) visit(offset + list[p]);
  };
  for (int32_t s = 0; s < total; ++s) {
    bool dense = s < n        ? adense[s] != 0
                 : s < n + nw ? wdense[s - n] != 0
                              : pdense[s - n - nw] != 0;
    // Only dense nodes start a search. Sparse A columns get a label just when a dense item reaches
    // them, and the rest stay 0.
    if (w.label[s] != 0 || !dense) continue;
    ++comp;
    w.label[s] = nil;
    w.stack[top++] = s;
    while (top > 0) {
      int32_t x = w.stack[--top];
      if (w.label[x] != nil) continue;
      w.label[x] = comp;
      if (x < n) {
        if (nw > 0) visituse(w.wcnt, w.wstart, w.wlist, x, n);
        if (np > 0) {
          visituse(w.pcnt, w.pstart, w.plist, x, n + nw);
          visituse(w.qcnt, w.qstart, w.qlist, x, n + nw);
        }
      } else if (x < n + nw) {
        visitcols(W, x - n);
      } else {
        // Both halves belong to the same node, so columns of P and of Q end up in one component.
        visitcols(P, x - n - nw);
        visitcols(Q, x - n - nw);
      }
    }
  }
  // The bound also keeps the component numbers apart from nil, which is n + 1.
  SYSENV_ASSERT(f->env, comp <= n);
  for (int32_t j = 0; j < total; ++j)
    if (w.label[j] == nil) sysenv_fatal(f->env, __FILE__, __LINE__, "j=%d nil: %d", j, nil);
  return comp;
}

// At least one element is requested, so a null pointer can only mean failure and not a zero count.
// The memory is zeroed, which the counters in listcomponents rely on. ok is cleared on failure and
// not set again, so one test covers a run of calls.
template <typename T>
T *recordarray(ipfact *f, int64_t count, bool *ok) {
  T *p = SYSENV_CALLOC(f->env, count > 0 ? count : 1, T);
  if (!p) *ok = false;
  return p;
}

// Same contract as recordarray, but the memory comes from the math environment and must be
// released through its freebuf.
double *mathenvarray(ipfact *f, int64_t count, bool *ok) {
  double *p = f->mathenv->k.calloc(f->mathenv, __FILE__, __LINE__, count > 0 ? count : 1);
  if (!p) *ok = false;
  return p;
}

// Counts and lists of each component (Data model orders).
bool listcomponents(compwork &w, ipfacnextgen2t *r, const int32_t *adense) {
  ipfact *f = w.f;
  int32_t n = f->n, nw = f->ngroup1, np = f->ngroup2, e = r->ncomp;
  bool ok = true;
  r->type = recordarray<int32_t>(f, e, &ok);
  r->colcount = recordarray<int32_t>(f, e, &ok);
  r->itemcount = recordarray<int32_t>(f, e, &ok);
  r->dupcount = recordarray<int32_t>(f, e, &ok);
  r->densecount = recordarray<int32_t>(f, e, &ok);
  r->colstart = recordarray<int32_t>(f, e, &ok);
  r->itemstart = recordarray<int32_t>(f, e, &ok);
  if (!ok) return false;
  for (int32_t x = 0; x < n + nw + np; ++x) {
    // Unlabelled nodes become -1 and are skipped here and in the loops below.
    int32_t c = w.label[x] - 1;
    if (c < 0) continue;
    if (x < n) {
      ++r->colcount[c];
      if (adense[x] != 0) {
        ++r->itemcount[c];
        ++r->densecount[c];
        if (w.rmap[x] != n) ++r->dupcount[c];
      }
    } else {
      // A pair contributes two vectors, hence two items for its single node.
      r->itemcount[c] += x < n + nw ? 1 : 2;
    }
  }
  // Starts carry no closing entry; the totals go to ncompcol and nitem instead. Column counts 2,
  // 1, 3 give starts 0, 2, 3 and ncompcol 6.
  int32_t cs = 0, is = 0;
  for (int32_t c = 0; c < e; ++c) {
    r->colstart[c] = cs;
    r->itemstart[c] = is;
    cs += r->colcount[c];
    is += r->itemcount[c];
  }
  r->ncompcol = cs;
  r->nitem = is;
  r->cols = recordarray<int32_t>(f, cs, &ok);
  r->items = recordarray<int32_t>(f, is, &ok);
  if (!ok) return false;
  // Three passes over the A columns (duplicates, other dense, sparse) and
  // one over the low-rank columns and pairs fill both lists in order.
  int32_t *cfill = w.pos, *ifill = w.newhead;
  // The scratch arrays can be reused because restrictdupmap has finished with newhead; only rmap
  // is still needed from it.
  for (int32_t c = 0; c < e; ++c) cfill[c] = ifill[c] = 0;
  for (int32_t pass = 0; pass < 3; ++pass)
    for (int32_t j = 0; j < n; ++j) {
      int32_t c = w.label[j] - 1;
      if (c < 0) continue;
      bool dense = adense[j] != 0, dup = dense && w.rmap[j] != n;
      // Each labelled column passes the filter in exactly one pass: duplicates in 0, other dense
      // columns in 1, sparse ones in 2.
      if ((pass == 0 && !dup) || (pass == 1 && (!dense || dup)) || (pass == 2 && dense)) continue;
      r->cols[r->colstart[c] + cfill[c]++] = j;
      // Dense columns enter both lists in the same order, so items[t] equals cols[t] for t below
      // densecount, and the low-rank items start at items[densecount]. typeofcomponent depends on
      // this.
      if (dense) r->items[r->itemstart[c] + ifill[c]++] = j;
    }
  for (int32_t x = n; x < n + nw + np; ++x) {
    int32_t c = w.label[x] - 1;
    if (c < 0) continue;
    if (x < n + nw) {
      r->items[r->itemstart[c] + ifill[c]++] = x;
    } else {
      int32_t p = x - n - nw;
      // With n = 10, nw = 3 and p = 1 the node is 14 and its items are 15 and 16; itemcolumns
      // recovers p by halving the offset.
      r->items[r->itemstart[c] + ifill[c]++] = n + nw + 2 * p;
      r->items[r->itemstart[c] + ifill[c]++] = n + nw + 2 * p + 1;
    }
  }
  return true;
}

// True when low-rank column k uses at least one A column that is dense or
// has entries in A.
bool hasdenseorentries(const spmatt *A, const spm32t *W, int32_t k, const int32_t *adense) {
  const int32_t *cols = W->rowidx + W->colstart[k];
  for (int32_t t = 0; t < W->colnnz[k]; ++t)
    if (adense[cols[t]] || A->end[cols[t]] > A->begin[cols[t]]) return true;
  return false;
}

// Type of component c by the rules tried in the order 7, 6, one extra item,
// two extra items.
int32_t typeofcomponent(ipfact *f, const ipfacnextgen2t *r, int32_t c, const int32_t *diag,
                        const spm32t *W, const spm32t *P, const spm32t *Q, const spmatt *A,
                        const int32_t *adense) {
  // Requires the lists and counts of listcomponents. The order of the tests matters, since the
  // later ones assume that a diagonal part exists and that the component is not a lone dense
  // column.
  sysenvt *env = f->env;
  int32_t n = f->n, nw = f->ngroup1;
  const int32_t *cols = r->cols + r->colstart[c], *items = r->items + r->itemstart[c];
  int32_t ncol = r->colcount[c], nitem = r->itemcount[c], ndense = r->densecount[c];
  bool anydiag = false;
  // A null diag means that each column counts as having a diagonal part.
  for (int32_t s = 0; s < ncol; ++s) anydiag = anydiag || (diag ? diag[cols[s]] != 0 : true);
  if (!anydiag) {
    // Without a diagonal part there must be as many low-rank columns as A columns. itemcolumns and
    // colplace then pair item t with column t, and the storage block is square.
    SYSENV_ASSERT(env, nitem == ncol);
    for (int32_t t = 0; t < nitem; ++t) SYSENV_ASSERT(env, items[t] >= n && items[t] < n + nw);
    return IPFACNG2_NODIAG;
  }
  if (ncol == 1 && nitem == 1 && items[0] == cols[0]) return IPFACNG2_SINGLE;
  // The number of vectors beyond the dense A columns. It is 2 both for a pair and for two low-rank
  // columns, which are told apart further down by their item numbers.
  int32_t extra = nitem - ndense;
  if (extra == 1) {
    int32_t k = items[ndense] - n;
    SYSENV_ASSERT(env, k >= 0 && k < nw);
    bool empty = ipfacnextgen2_allemptyordense(A, W->colnnz[k], W->rowidx + W->colstart[k], adense);
    // With ndense 0 none of the A columns is dense, so the test then says that all of them are
    // empty. One dense column is enough to make it the general low-rank type.
    return ndense == 0 && empty ? IPFACNG2_EMPTYLOWRANK : IPFACNG2_LOWRANK;
  }
  SYSENV_ASSERT(env, extra == 2);
  // Both two-vector types need a positive diagonal entry in each A column, so any other value ends
  // the run here; a null diag skips the check.
  for (int32_t s = 0; s < ncol && diag; ++s)
    if (diag[cols[s]] <= 0)
      sysenv_fatal(env, __FILE__, __LINE__, "s: %d j: %d diag: %d", s, cols[s], diag[cols[s]]);
  int32_t u = items[ndense] - n, v = items[ndense + 1] - n;
  if (u < nw) {
    SYSENV_ASSERT(env, v < nw);
    SYSENV_ASSERT(env, hasdenseorentries(A, W, u, adense));
    return IPFACNG2_TWOLOWRANK;
  }
  int32_t p = (u - nw) / 2;
  SYSENV_ASSERT(env, u == nw + 2 * p && v == u + 1);
  // The Q half must be a single column that the P half lists too. itemcolumns uses that column to
  // form the second vector of the pair.
  SYSENV_ASSERT(env, Q->colnnz[p] == 1);
  int32_t qcol = Q->rowidx[Q->colstart[p]];
  const int32_t *pcols = P->rowidx + P->colstart[p];
  SYSENV_ASSERT(env, std::find(pcols, pcols + P->colnnz[p], qcol) != pcols + P->colnnz[p]);
  return IPFACNG2_PAIR;
}

// The A columns of dense item `item` (component c, place t among its items),
// sparse ones first; returns the count written (out may be none to count).
void itemcolumns(ipfact *f, const ipfacnextgen2t *r, int32_t c, int32_t t, const spm32t *W,
                 const spm32t *P, const spm32t *Q, const int32_t *adense, const int32_t *rmap,
                 int32_t *sparse, int32_t *dense, int32_t *out) {
  // Called twice per item: first without out to get the counts, then with out to write the list.
  // Both calls must see the same flags and types, or the second would overrun the slots sized by
  // the first.
  int32_t n = f->n, nw = f->ngroup1, item = r->items[r->itemstart[c] + t];
  *sparse = *dense = 0;
  auto add = [&](int32_t j, int pass) {
    bool isdense = adense[j] != 0;
    // Pass 0 takes sparse columns and pass 1 dense ones, so the write place *sparse + *dense puts
    // the dense columns after the sparse ones.
    if ((pass == 0) == isdense) return;
    if (out) out[*sparse + *dense] = j;
    ++(isdense ? *dense : *sparse);
  };
  if (item < n) {
    // A dense A column lists just itself, counted in the first slot although it is dense. A
    // duplicate lists nothing and keeps both counts 0, because its head stands for it.
    if (!(r->type[c] == IPFACNG2_SINGLE && rmap[item] != n)) {
      if (out) out[0] = item;
      *sparse = 1;
    }
    return;
  }
  if (r->type[c] == IPFACNG2_NODIAG) {
    // Here the item is the low-rank column at place t and takes the A column at the same place
    // instead of its full pattern.
    if (out) out[0] = r->cols[r->colstart[c] + t];
    *sparse = 1;
    return;
  }
  const int32_t *cols;
  int32_t cnt, skip = -1;
  if (item < n + nw) {
    cols = W->rowidx + W->colstart[item - n];
    cnt = W->colnnz[item - n];
  } else {
    int32_t p = (item - n - nw) / 2;
    cols = P->rowidx + P->colstart[p];
    cnt = P->colnnz[p];
    // The even item has all of P's columns, the odd one leaves out Q's column. For P = 3, 5, 8, Q
    // = 5 and only column 3 dense, the even item lists 5, 8, 3 with counts 2 and 1, and the odd
    // item 8, 3 with counts 1 and 1.
    if ((item - n - nw) % 2 == 1) skip = Q->rowidx[Q->colstart[p]];
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t q = 0; q < cnt; ++q)
      if (cols[q] != skip) add(cols[q], pass);
}

// Number of doubles reserved in store for one component.
int64_t storagesize(const ipfacnextgen2t *r, int32_t c) {
  switch (r->type[c]) {
    case IPFACNG2_EMPTYLOWRANK:
    case IPFACNG2_LOWRANK:
      return r->colcount[c] + 2;
    case IPFACNG2_PAIR:
    case IPFACNG2_TWOLOWRANK:
      return r->colcount[c] + 9;
    case IPFACNG2_SINGLE:
      return 1;
    default:
      // Only the type without a diagonal part gets here; its item and column counts agree, so 4
      // items take 16 values. The cast comes before the product to keep it from overflowing 32
      // bits.
      return static_cast<int64_t>(r->itemcount[c]) * r->colcount[c];
  }
}

// Group of an item: 0 duplicate, 1 kept dense column, 2 low-rank vector, 3
// empty low-rank column.
int32_t itemgroup(const ipfact *f, const ipfacnextgen2t *r, int32_t c, int32_t t,
                  const int32_t *rmap) {
  int32_t item = r->items[r->itemstart[c] + t];
  switch (r->type[c]) {
    case IPFACNG2_SINGLE:
      return rmap[item] != f->n ? 0 : 1;
    case IPFACNG2_NODIAG:
      // These items are low-rank columns by number but are placed among the kept dense columns, so
      // a position in that group does not imply an item below n.
      return 1;
    case IPFACNG2_EMPTYLOWRANK:
      return 3;
    default:
      return item < f->n ? 1 : 2;
  }
}

}  // namespace

int32_t ipfacnextgen2_components(ipfact *f, const int32_t *diag, const spm32t *W,
                                 const spm32t *P, const spm32t *Q, const spmatt *A,
                                 const int32_t *adense, const int32_t *wdense,
                                 const int32_t *pdense, const int32_t *dupmap) {
  sysenvt *env = f->env;
  ipfacnextgen2t *r = f->ng2;
  // The record must arrive zeroed: sum2, total, aa and ab are only incremented below. When 1 is
  // returned, arrays already made stay in the record, where ipfacnextgen2_free finds them.
  SYSENV_ASSERT(env, r != nullptr);
  int32_t n = f->n, nw = f->ngroup1, np = f->ngroup2, nnode = n + nw + np;
  compwork w(f);
  w.marks = IPFAC_SCRATCH(f, bitvec_numwords(n) + 1, int32_t, &w.failed);
  w.rmap = IPFAC_SCRATCH(f, n + 1, int32_t, &w.failed);
  w.newhead = IPFAC_SCRATCH(f, std::max(n, nnode) + 1, int32_t, &w.failed);
  w.pos = IPFAC_SCRATCH(f, std::max(n, nnode) + 1, int32_t, &w.failed);
  w.label = IPFAC_SCRATCH(f, nnode + 1, int32_t, &w.failed);
  w.stack = IPFAC_SCRATCH(f, n + nw + 2 * static_cast<int64_t>(np) + 1, int32_t, &w.failed);
  if (!w.failed && nw > 0) usebuild(w, W, nw, &w.wcnt, &w.wstart, &w.wlist);
  if (!w.failed && np > 0) usebuild(w, P, np, &w.pcnt, &w.pstart, &w.plist);
  if (!w.failed && np > 0) usebuild(w, Q, np, &w.qcnt, &w.qstart, &w.qlist);
  if (w.failed) return 1;
  // Has to run before listcomponents, which reads rmap and overwrites newhead.
  restrictdupmap(w, W, P, Q, wdense, pdense, dupmap);
  r->ncomp = labelcomponents(w, W, P, Q, adense, wdense, pdense);
  r->m = f->m;
  if (!listcomponents(w, r, adense)) return 1;
  int32_t e = r->ncomp;
  for (int32_t c = 0; c < e; ++c) r->type[c] = typeofcomponent(f, r, c, diag, W, P, Q, A, adense);

  // Item column counts, lists and component storage.
  bool ok = true;
  int32_t a = r->nitem;
  r->itemcolcnt = recordarray<int32_t>(f, 2 * static_cast<int64_t>(a), &ok);
  r->itemcolstart = recordarray<int32_t>(f, a, &ok);
  r->storestart = recordarray<int32_t>(f, e, &ok);
  if (!ok) return 1;
  // Running sums are kept in 64 bits although the stored starts are 32-bit. Since they never
  // decrease, the one check after the loop covers each start cast before it.
  int64_t x = 0, store = 0;
  for (int32_t c = 0; c < e; ++c) {
    r->storestart[c] = static_cast<int32_t>(store);
    store += storagesize(r, c);
    for (int32_t t = 0; t < r->itemcount[c]; ++t) {
      int32_t i = r->itemstart[c] + t;
      itemcolumns(f, r, c, t, W, P, Q, adense, w.rmap, &r->itemcolcnt[2 * i],
                  &r->itemcolcnt[2 * i + 1], nullptr);
      r->itemcolstart[i] = static_cast<int32_t>(x);
      x += r->itemcolcnt[2 * i] + r->itemcolcnt[2 * i + 1];
    }
  }
  SYSENV_ASSERT(env, x < INT32_MAX && store < INT32_MAX);
  r->nitemcol = x;
  r->nstore = store;
  r->itemcols = recordarray<int32_t>(f, x, &ok);
  r->itemcoef = recordarray<double>(f, x, &ok);
  r->store = recordarray<double>(f, store, &ok);
  r->itemval = recordarray<double>(f, a, &ok);
  if (!ok) return 1;
  for (int32_t c = 0; c < e; ++c)
    for (int32_t t = 0; t < r->itemcount[c]; ++t) {
      int32_t i = r->itemstart[c] + t, s, d;
      // s and d repeat the counts of the first pass and are not needed again.
      itemcolumns(f, r, c, t, W, P, Q, adense, w.rmap, &s, &d, r->itemcols + r->itemcolstart[i]);
    }

  // Group sizes.
  for (int32_t c = 0; c < e; ++c) switch (r->type[c]) {
      case IPFACNG2_EMPTYLOWRANK:
        ++r->ab;
        break;
      case IPFACNG2_LOWRANK:
        r->total += r->densecount[c];
        ++r->aa;
        break;
      case IPFACNG2_PAIR:
      case IPFACNG2_TWOLOWRANK:
        r->total += r->densecount[c];
        r->aa += 2;
        break;
      case IPFACNG2_SINGLE:
        // A lone column has dupcount 0 or 1, so it goes either to the duplicates or to the kept
        // columns.
        ++(r->dupcount[c] > 0 ? r->sum2 : r->total);
        break;
      default:
        r->total += r->colcount[c];
    }
  // Each item must fall into exactly one of the four groups, or the position ranges below would
  // overlap or leave gaps.
  SYSENV_ASSERT(env, a == r->sum2 + r->total + r->aa + r->ab);
  // Duplicates and empty low-rank columns have global positions but are not among the dense
  // vectors.
  r->nvec = r->total + r->aa;

  // Global positions, group by group, component by component.
  r->posmap = recordarray<int32_t>(f, a, &ok);
  r->posinv = recordarray<int32_t>(f, a, &ok);
  r->colplace = recordarray<int32_t>(f, n, &ok);
  if (!ok) return 1;
  // -1 marks a column without a place; the zero from the allocation would be a valid place.
  std::fill(r->colplace, r->colplace + n, -1);
  // Next free position of each group, indexed by itemgroup. With sum2 = 2, total = 3 and aa = 1
  // the groups start at 0, 2, 5 and 6.
  int32_t next[4] = {0, r->sum2, r->sum2 + r->total, r->sum2 + r->total + r->aa};
  for (int32_t c = 0; c < e; ++c)
    for (int32_t t = 0; t < r->itemcount[c]; ++t) {
      int32_t i = r->itemstart[c] + t, p = next[itemgroup(f, r, c, t, w.rmap)]++;
      // posmap and posinv are written together and stay inverse to each other.
      r->posmap[p] = i;
      r->posinv[i] = p;
      int32_t item = r->items[i];
      if (item < n) r->colplace[item] = t;
      // The items are low-rank here, so the test above does not record the A column; it takes the
      // place of the item it is paired with.
      if (r->type[c] == IPFACNG2_NODIAG) r->colplace[r->cols[r->colstart[c] + t]] = t;
    }

  // Duplicates: the position of their head and the ratio of first values.
  r->dupstart = recordarray<int32_t>(f, e, &ok);
  if (!ok) return 1;
  int32_t ndup = 0;
  for (int32_t c = 0; c < e; ++c) {
    r->dupstart[c] = ndup;
    ndup += r->dupcount[c];
  }
  r->ndup = ndup;
  r->duphead = recordarray<int32_t>(f, ndup, &ok);
  r->dupratio = recordarray<double>(f, ndup, &ok);
  r->dupwork1 = recordarray<double>(f, ndup, &ok);
  r->dupwork2 = recordarray<double>(f, ndup, &ok);
  if (!ok) return 1;
  for (int32_t c = 0; c < e; ++c) {
    if (r->dupcount[c] == 0) continue;
    // A component with a duplicate is a lone column, so its first item is the duplicate and one
    // slot is filled. The head comes from rmap, not dupmap, because a marked head may have been
    // replaced.
    int32_t d = r->items[r->itemstart[c]], h = w.rmap[d], k = r->dupstart[c];
    // The head must not be a duplicate itself, so one step always reaches a kept column.
    SYSENV_ASSERT(env, h != n && w.rmap[h] == n && adense[d] != 0 && adense[h] != 0);
    SYSENV_ASSERT(env, !diag || (diag[d] == 1 && diag[h] == 1));
    int32_t nz = ipfacsetup_colnnz(A, d);
    SYSENV_ASSERT(env, nz > 0 && nz == ipfacsetup_colnnz(A, h));
    double vd = A->value[A->begin[d]], vh = A->value[A->begin[h]];
    SYSENV_ASSERT(env, vd != 0.0);
    int32_t hc = w.label[h] - 1;
    // The head lies in another component: its label gives that component, colplace its item there,
    // and posinv the global position. This is why the positions are assigned before the duplicates
    // are handled.
    int32_t hp = r->posinv[r->itemstart[hc] + r->colplace[h]];
    SYSENV_ASSERT(env, hp >= r->sum2 && hp < r->sum2 + r->total);
    r->duphead[k] = hp;
    // First values 6 for the duplicate and 2 for its head give 3, meaning the duplicate is three
    // times its head.
    r->dupratio[k] = vd / vh;
  }

  // Arrays of the vector order and the numeric blocks.
  int32_t g = r->nvec;
  // Only sized and zeroed here; the order itself is not computed in this function.
  r->vecorder = recordarray<int32_t>(f, g, &ok);
  r->vecinv = recordarray<int32_t>(f, g, &ok);
  r->vecwork1 = recordarray<int32_t>(f, g, &ok);
  r->vecwork2 = recordarray<int32_t>(f, g, &ok);
  r->keptval = mathenvarray(f, r->sum2 + r->total, &ok);
  r->mixed = mathenvarray(f, static_cast<int64_t>(r->total) * r->aa, &ok);
  r->lowrank = mathenvarray(f, static_cast<int64_t>(r->aa) * r->aa, &ok);
  // One test covers the seven requests above.
  return ok ? 0 : 1;
}
