// Exported semidefinite term functions: the setters of C_j and A_ij as
// weighted sums of stored symmetric matrices, the row-list and block-triplet
// setters, and the readers of the term list, its sparsity (the latest entry
// of every pair) and the expanded block triplets.
//
// Every setter checks all its arguments before it adds an entry (weights
// included: NaN 1450, infinite 1451), so a failed single put leaves the
// stores unchanged. The readers that need the latest entries sort the entry
// list each time they are called.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

#include "cpub/hyposm.h"
#include "cpub/sossm.h"
#include "cpub/symmat.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

// Zero passes, so an empty weighted sum is accepted and only a negative count is reported.
int32_t checkcount(zlmtaskt *task, int64_t num, const char *name)
{
  return num < 0 ? resreport_err_arg_is_too_small(__FILE__, __LINE__, task, num, name) : 0;
}

// The latest entry of every (row, column) pair of a store, sorted by
// column, then row: rows, columns and entry numbers of the m pairs.
struct latest {
  zlmtaskt *task;
  int64_t m = 0;
  int32_t *rows = nullptr;
  int32_t *cols = nullptr;
  int64_t *order = nullptr;

  explicit latest(zlmtaskt *t) : task(t) {}
  // The arrays are owned through raw pointers, so an object must not be copied: the copy would
  // free them again. They are still null here when the store was empty.
  ~latest()
  {
    ZOLMABUF_FREE(task, order);
    ZOLMABUF_FREE(task, cols);
    ZOLMABUF_FREE(task, rows);
  }
  // Room is made for all n entries because m is known only after the sort, and it cannot exceed n.
  // Puts for (0,1), (2,0), (0,1) give n = 3 and m = 2, with order holding entry 1, then entry 2.
  // Call it once per object, since it does not free earlier arrays.
  int32_t build(hyposmt *s)
  {
    const int64_t n = hyposm_getnumentries(s);
    if (n == 0) return ZLM_RES_OK;
    int32_t r = ZLM_RES_OK;
    rows = ZOLMABUF_ALLOC(task, n, int32_t, &r);
    cols = ZOLMABUF_ALLOC(task, n, int32_t, &r);
    order = ZOLMABUF_ALLOC(task, n, int64_t, &r);
    if (r != ZLM_RES_OK) return r;
    // Three entries in a store of 4 rows and 10 columns need 5 * 3 + 2 * 10 = 35 elements.
    // Widening before the doubling keeps large dimensions from overflowing a narrower type.
    const int64_t worksize = 5 * n + 2 * int64_t{std::max(s->numrows, s->numcols)};
    auto *work = zolmadat_alloc<int32_t>(task, worksize);
    if (!work) return resreport_err_space(__FILE__, __LINE__, task);
    hyposm_sortentries(s, &m, rows, cols, order, 0, worksize, work);
    zolmadat_release(task, work);
    return ZLM_RES_OK;
  }
};

// The block triplets of entry k: every referenced matrix times its weight;
// with several matrices sorted by (row, column) and equal positions added.
// The arrays are the task's and live until the next load or destruction.
struct triplets {
  zlmtaskt *task;
  int64_t count = 0;
  int32_t *rows = nullptr;
  int32_t *cols = nullptr;
  double *vals = nullptr;

  explicit triplets(zlmtaskt *t) : task(t) {}
  ~triplets() { clear(); }
  void clear()
  {
    zolmadat_release(task, vals);
    zolmadat_release(task, cols);
    zolmadat_release(task, rows);
    count = 0;
  }
  // The entry's head is read first because its number of terms sizes the two temporary arrays that
  // gather fills. Both are released on success and failure alike. A lack of space is reported
  // once, here, since gather returns only the bare code.
  int32_t load(hyposmt *s, int64_t k)
  {
    clear();
    int64_t n = 0;
    hyposm_getentryhead(s, k, nullptr, nullptr, &n);
    auto *idx = zolmadat_alloc<int64_t>(task, n);
    auto *w = zolmadat_alloc<double>(task, n);
    int32_t r = zolmadat_got(idx, n) && zolmadat_got(w, n) ? ZLM_RES_OK : ZLM_RES_ERR_SPACE;
    if (r == ZLM_RES_OK) r = gather(s, k, n, idx, w);
    zolmadat_release(task, w);
    zolmadat_release(task, idx);
    return r == ZLM_RES_ERR_SPACE ? resreport_err_space(__FILE__, __LINE__, task) : r;
  }

private:
  // A first pass adds up the nonzero counts to size the arrays, a second copies each matrix behind
  // the previous one and scales it. Matrices with 3 and 2 nonzeros give total = 5, the second
  // starting at position 3; if they share one position, the merge leaves count = 4.
  int32_t gather(hyposmt *s, int64_t k, int64_t n, int64_t *idx, double *w)
  {
    hyposm_getentry(s, k, nullptr, nullptr, nullptr, idx, w);
    int64_t total = 0;
    for (int64_t t = 0; t < n; ++t) total += sossm_getnnz(task->symmat, idx[t]);
    rows = zolmadat_alloc<int32_t>(task, total);
    cols = zolmadat_alloc<int32_t>(task, total);
    vals = zolmadat_alloc<double>(task, total);
    if (!zolmadat_got(rows, total) || !zolmadat_got(cols, total) || !zolmadat_got(vals, total))
      return ZLM_RES_ERR_SPACE;
    for (int64_t t = 0; t < n; ++t) {
      int64_t nz = 0;
      sossm_get(task->symmat, idx[t], &nz, rows + count, cols + count, vals + count);
      for (int64_t q = count; q < count + nz; ++q) vals[q] *= w[t];
      count += nz;
    }
    // A single matrix skips the sort, so its triplets keep the order in which sossm_get delivers
    // them.
    if (n > 1 && !symmat_sortsum(task->sys, task->bufa, task->math, 0, total, rows, cols, vals,
                                 &count))
      return ZLM_RES_ERR_SPACE;
    return ZLM_RES_OK;
  }
};

// ---- Readers shared by the C and A forms -------------------------------------------------

int32_t numnz(zlmtaskt *task, hyposmt *s, int64_t *nz)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (!nz) return ZLM_RES_OK;
  *nz = 0;
  if (task->maxnumbarvar == 0 || !s) return ZLM_RES_OK;
  // The raw number of entries would count a pair once for every put, so the answer comes from the
  // sorted latest entries.
  latest l(task);
  if (const int32_t r = l.build(s)) return r;
  *nz = l.m;
  return ZLM_RES_OK;
}

// Writes entry numbers, which the idx readers below accept, not row or column indexes. A null idx
// fetches just the number, yet maxnumnz must still be large enough. If it is too small, numnz
// stays zero and idx is untouched.
int32_t sparsity(zlmtaskt *task, hyposmt *s, int64_t maxnumnz, int64_t *numnz, int64_t *idx)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (!numnz) return resreport_err_null_pointer(__FILE__, __LINE__, task, "numnz");
  *numnz = 0;
  if (task->maxnumbarvar == 0 || !s) return ZLM_RES_OK;
  latest l(task);
  if (const int32_t r = l.build(s)) return r;
  if (l.m > maxnumnz) return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, maxnumnz, "maxnz");
  *numnz = l.m;
  if (idx) std::copy(l.order, l.order + l.m, idx);
  return ZLM_RES_OK;
}

// An absent store counts as having no entries, so every index fails and the callers never read
// through a null store. Only the range is tested, so an entry that a later put replaced still
// passes.
int32_t checkidx(zlmtaskt *task, hyposmt *s, int64_t idx)
{
  const int64_t n = task->maxnumbarvar > 0 && s ? hyposm_getnumentries(s) : 0;
  if (idx < 0 || idx >= n) return resreport_err_invalid_idx(__FILE__, __LINE__, task, idx);
  return ZLM_RES_OK;
}

// The triplets have to be built to be counted, because equal positions merge: matrices with 3 and
// 2 nonzeros that share a position count as 4, not 5. A null num is allowed, and num is not
// written on failure.
int32_t numblocktriplets(zlmtaskt *task, hyposmt *s, int64_t *num)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  int64_t total = 0;
  if (task->numbarvar > 0 && s) {
    latest l(task);
    if (const int32_t r = l.build(s)) return r;
    triplets t(task);
    for (int64_t p = 0; p < l.m; ++p) {
      if (const int32_t r = t.load(s, l.order[p])) return r;
      total += t.count;
    }
  }
  if (num) *num = total;
  return ZLM_RES_OK;
}

// Writes whole entries only, ordered by the pair's column, then row. With maxnum = 10 and entries
// of 6 and 5 triplets, the first is written, then 5 > 10 - 6 ends the call with num = 6. Null
// output arrays are skipped, which the C form uses for subi.
int32_t blocktriplets(zlmtaskt *task, hyposmt *s, int64_t maxnum, int64_t *num, int32_t *subi,
                      int32_t *subj, int32_t *subk, int32_t *subl, double *val)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  int64_t count = 0;
  if (num) *num = 0;
  if (task->numbarvar == 0 || !s) return ZLM_RES_OK;
  latest l(task);
  if (const int32_t r = l.build(s)) return r;
  triplets t(task);
  for (int64_t p = 0; p < l.m; ++p) {
    if (const int32_t r = t.load(s, l.order[p])) return r;
    const int64_t n = t.count;
    // Comparing with the room left, instead of adding n to count, avoids an overflow, and it
    // happens before any triplet of this entry is written.
    if (n > maxnum - count) {
      if (num) *num = count;
      return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, maxnum - count, "maxnum");
    }
    for (int64_t q = 0; q < n; ++q, ++count) {
      if (subi) subi[count] = l.rows[p];
      if (subj) subj[count] = l.cols[p];
      if (subk) subk[count] = t.rows[q];
      if (subl) subl[count] = t.cols[q];
      if (val) val[count] = t.vals[q];
    }
    if (num) *num = count;
  }
  return ZLM_RES_OK;
}

// ---- Block-triplet setters ------------------------------------------------------------------

// Checks of the positions within the matrix variables.
int32_t checkpositions(zlmtaskt *task, int64_t num, const int32_t *subj, const int32_t *subk,
                       const int32_t *subl)
{
  char name[48];
  const char *f = __FILE__;
  const int l = __LINE__;
  for (int64_t t = 0; t < num; ++t) {
    // The lookup relies on subj having been checked by the callers.
    const int32_t d = task->barvardim[subj[t]];
    const long long tt = t;
    std::snprintf(name, sizeof name, "subk[%lld]", tt);
    if (subk[t] < 0) return resreport_err_index_is_too_small(f, l, task, subk[t], name);
    if (subk[t] >= d) return resreport_err_index_is_too_large(f, l, task, subk[t], name);
    std::snprintf(name, sizeof name, "subl[%lld]", tt);
    if (subl[t] < 0) return resreport_err_index_is_too_small(f, l, task, subl[t], name);
    if (subl[t] >= d) return resreport_err_index_is_too_large(f, l, task, subl[t], name);
    // Only the lower triangle with its diagonal is accepted: (k, l) = (2, 1) passes and (1, 2) is
    // reported.
    if (subk[t] < subl[t]) return resreport_err_upper_triangle(f, l, task, subk[t], subl[t]);
  }
  return ZLM_RES_OK;
}

// Sets the term of every (i, j) group (i < 0 for the objective) to one new
// matrix holding its triplets, sorted by (k, l), with weight 1.
int32_t putblocktriplets(zlmtaskt *task, int64_t num, const int32_t *subi, const int32_t *subj,
                         const int32_t *subk, const int32_t *subl, const double *val)
{
  // The callers return early when num is not positive, so a null pointer here means a failed
  // allocation and not an empty request.
  auto *order = zolmadat_alloc<int64_t>(task, num);
  auto *k = zolmadat_alloc<int32_t>(task, num);
  auto *l = zolmadat_alloc<int32_t>(task, num);
  auto *v = zolmadat_alloc<double>(task, num);
  int32_t r = order && k && l && v ? ZLM_RES_OK : resreport_err_space(__FILE__, __LINE__, task);
  // Without subi every triplet gets row -1, so the objective shares the sorting and grouping of
  // the constraint form.
  auto row = [&](int64_t t) { return subi ? subi[t] : -1; };
  auto key = [&](int64_t t) { return std::make_tuple(row(t), subj[t], subk[t], subl[t]); };
  if (r == ZLM_RES_OK) {
    std::iota(order, order + num, int64_t{0});
    // Ties are broken by input position, so the duplicate report below names the earlier position
    // first.
    std::sort(order, order + num, [&](int64_t a, int64_t b) {
      return key(a) != key(b) ? key(a) < key(b) : a < b;
    });
    // Equal keys are neighbours after the sort, so comparing each with the next finds any
    // duplicate. The scan ends before a matrix is appended, so a duplicate leaves the stores
    // unchanged.
    for (int64_t p = 0; r == ZLM_RES_OK && p + 1 < num; ++p)
      if (key(order[p]) == key(order[p + 1]))
        r = resreport_err_sym_mat_duplicate(__FILE__, __LINE__, task, subk[order[p]],
                                            subl[order[p]], order[p], order[p + 1]);
  }
  // Each pass takes one run of equal (i, j); the inner loop advances p. Keys (0,1,0,0), (0,1,2,1),
  // (3,0,1,1) make runs of 2 and 1. Groups are stored as they are met, so a later failure leaves
  // the earlier terms set.
  for (int64_t p = 0; r == ZLM_RES_OK && p < num;) {
    const int32_t i = row(order[p]), j = subj[order[p]];
    int64_t n = 0;
    for (; p < num && row(order[p]) == i && subj[order[p]] == j; ++p, ++n) {
      k[n] = subk[order[p]];
      l[n] = subl[order[p]];
      v[n] = val[order[p]];
    }
    int64_t idx = 0;
    const double one = 1.0;
    r = ZLM_appendsparsesymmat(task, task->barvardim[j], n, k, l, v, &idx);
    if (r == ZLM_RES_OK)
      r = i < 0 ? ZLM_putbarcj(task, j, 1, &idx, &one) : ZLM_putbaraij(task, i, j, 1, &idx, &one);
  }
  // Failures also arrive here, so the arrays are released on every path.
  zolmadat_release(task, v);
  zolmadat_release(task, l);
  zolmadat_release(task, k);
  zolmadat_release(task, order);
  return r;
}

}  // namespace

// ---- Setters ----------------------------------------------------------------------------------

ZLMrescodee ZLM_putbarcj(ZLMtask_t task, ZLMint32t j, ZLMint64t num, const ZLMint64t *sub,
                         const ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkbarvaridx(task, "barvaridx", j)) return r;
  if (const int32_t r = checkcount(task, num, "num")) return r;
  // The null test has to come before the two checks that read elements of sub and weights, and j
  // must be valid before the matrices are checked against it.
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{sub, "sub"}, {weights, "weights"}}))
    return r;
  if (const int32_t r = zolmadat_checksymmatrefs(task, j, "idx", num, sub)) return r;
  if (const int32_t r = zolmadat_checkdoubles(task, "alpha", num, weights)) return r;
  // The objective has a single row, so its terms are stored under row 0.
  return zolmabarcnbara_checkhr(task, hyposm_putentry(task->barc, 0, j, num, sub, weights));
}

ZLMrescodee ZLM_putbaraij(ZLMtask_t task, ZLMint32t i, ZLMint32t j, ZLMint64t num,
                          const ZLMint64t *sub, const ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "i", i)) return r;
  if (const int32_t r = zolmadat_checkbarvaridx(task, "j", j)) return r;
  if (const int32_t r = checkcount(task, num, "num")) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{sub, "sub"}, {weights, "weights"}}))
    return r;
  if (const int32_t r = zolmadat_checksymmatrefs(task, j, "sub", num, sub)) return r;
  if (const int32_t r = zolmadat_checkdoubles(task, "alpha", num, weights)) return r;
  return zolmabarcnbara_checkhr(task, hyposm_putentry(task->bara, i, j, num, sub, weights));
}

ZLMrescodee ZLM_putbaraijlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subi,
                              const ZLMint32t *subj, const ZLMint64t *alphaptrb,
                              const ZLMint64t *alphaptre, const ZLMint64t *matidx,
                              const ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkarrays(
          task, num,
          {{subi, "subi"}, {subj, "subj"}, {alphaptrb, "alphaptrb"}, {alphaptre, "alphaptre"}}))
    return r;
  // The term arrays are demanded only if some range is non-empty. This pass ends before the first
  // put, so a missing array changes nothing.
  for (int32_t t = 0; t < num; ++t)
    if (alphaptre[t] > alphaptrb[t])
      if (const int32_t r =
              zolmaframe_checkarrays(task, 1, {{matidx, "matidx"}, {weights, "weights"}}))
        return r;
  // Ranges are half-open: alphaptrb = 4 and alphaptre = 7 take terms 4, 5 and 6. An inverted range
  // gives a negative count, which ZLM_putbaraij rejects. A failure leaves the earlier pairs in
  // place, and of a pair listed twice the later one counts.
  for (int32_t t = 0; t < num; ++t)
    if (const int32_t r = ZLM_putbaraij(task, subi[t], subj[t], alphaptre[t] - alphaptrb[t],
                                        matidx + alphaptrb[t], weights + alphaptrb[t]))
      return r;
  return ZLM_RES_OK;
}

// The complete list is checked before the one call that changes the store, unlike
// ZLM_putbaraijlist, which checks and puts pair by pair.
ZLMrescodee ZLM_putbararowlist(ZLMtask_t task, ZLMint32t num, const ZLMint32t *subi,
                               const ZLMint64t *ptrb, const ZLMint64t *ptre, const ZLMint32t *subj,
                               const ZLMint64t *nummat, const ZLMint64t *matidx,
                               const ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checkconidxlist(task, num, subi, "subi")) return r;
  if (const int32_t r = zolmaframe_checkarrays(task, num, {{ptrb, "ptrb"}, {ptre, "ptre"}}))
    return r;
  // Term data are checked back to back in the order the entries are visited: nummat of 2, 1 and 3
  // put their terms at offsets 0, 2 and 3.
  int64_t offset = 0;
  for (int32_t t = 0; t < num; ++t) {
    if (ptrb[t] >= ptre[t]) continue;
    if (const int32_t r = checkcount(task, ptrb[t], "ptrb")) return r;
    if (const int32_t r = zolmaframe_checkarrays(task, 1, {{subj, "subj"}, {nummat, "nummat"}}))
      return r;
    for (int64_t k = ptrb[t]; k < ptre[t]; ++k) {
      if (const int32_t r = zolmadat_checkbarvaridx(task, "subj", subj[k])) return r;
      if (const int32_t r = checkcount(task, nummat[k], "nummat")) return r;
      if (const int32_t r =
              zolmaframe_checkarrays(task, nummat[k], {{matidx, "matidx"}, {weights, "weights"}}))
        return r;
      if (const int32_t r =
              zolmadat_checksymmatrefs(task, subj[k], "matidx", nummat[k], matidx + offset))
        return r;
      if (const int32_t r = zolmadat_checkdoubles(task, "weights", nummat[k], weights + offset))
        return r;
      offset += nummat[k];
    }
  }
  // Without matrix variables no term can pass the checks above, and the
  // listed rows hold no entries to remove.
  if (!task->bara) return ZLM_RES_OK;
  return zolmabarcnbara_checkhr(task, hyposm_putrowlist(task->bara, num, subi, ptrb, ptre, subj,
                                                        nummat, matidx, weights));
}

ZLMrescodee ZLM_putbarcblocktriplet(ZLMtask_t task, ZLMint64t num, const ZLMint32t *subj,
                                    const ZLMint32t *subk, const ZLMint32t *subl,
                                    const ZLMrealt *valjkl)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checkbarvaridxset(task, 0, num, "subj", subj)) return r;
  if (const int32_t r = checkpositions(task, num, subj, subk, subl)) return r;
  // The null subi selects the objective, so each group ends in ZLM_putbarcj.
  return putblocktriplets(task, num, nullptr, subj, subk, subl, valjkl);
}

ZLMrescodee ZLM_putbarablocktriplet(ZLMtask_t task, ZLMint64t num, const ZLMint32t *subi,
                                    const ZLMint32t *subj, const ZLMint32t *subk,
                                    const ZLMint32t *subl, const ZLMrealt *valijkl)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmadat_checkconidxlist(task, num, subi, "subi")) return r;
  if (const int32_t r = zolmadat_checkbarvaridxset(task, 0, num, "subj", subj)) return r;
  if (const int32_t r = checkpositions(task, num, subj, subk, subl)) return r;
  // The term of each listed pair is replaced as a whole, not element by element; pairs that are
  // not listed keep theirs.
  return putblocktriplets(task, num, subi, subj, subk, subl, valijkl);
}

// ---- Readers ---------------------------------------------------------------------------------

ZLMrescodee ZLM_getnumbarcnz(ZLMtask_t task, ZLMint64t *nz)
{
  // The guard avoids reading a field through a null task; the shared reader runs its task check
  // before it uses the store.
  return numnz(task, task ? task->barc : nullptr, nz);
}

ZLMrescodee ZLM_getnumbaranz(ZLMtask_t task, ZLMint64t *nz)
{
  return numnz(task, task ? task->bara : nullptr, nz);
}

ZLMrescodee ZLM_getbarcsparsity(ZLMtask_t task, ZLMint64t maxnumnz, ZLMint64t *numnz,
                                ZLMint64t *idxj)
{
  return sparsity(task, task ? task->barc : nullptr, maxnumnz, numnz, idxj);
}

ZLMrescodee ZLM_getbarasparsity(ZLMtask_t task, ZLMint64t maxnumnz, ZLMint64t *numnz,
                                ZLMint64t *idxij)
{
  return sparsity(task, task ? task->bara : nullptr, maxnumnz, numnz, idxij);
}

ZLMrescodee ZLM_getbarcidxinfo(ZLMtask_t task, ZLMint64t idx, ZLMint64t *num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // The index check also rules out an absent store, so it has to come before the entry is read.
  if (const int32_t r = checkidx(task, task->barc, idx)) return r;
  hyposm_getentryhead(task->barc, idx, nullptr, nullptr, num);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getbaraidxinfo(ZLMtask_t task, ZLMint64t idx, ZLMint64t *num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkidx(task, task->bara, idx)) return r;
  hyposm_getentryhead(task->bara, idx, nullptr, nullptr, num);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getbarcidxj(ZLMtask_t task, ZLMint64t idx, ZLMint32t *j)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkidx(task, task->barc, idx)) return r;
  hyposm_getentryhead(task->barc, idx, nullptr, j, nullptr);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getbaraidxij(ZLMtask_t task, ZLMint64t idx, ZLMint32t *i, ZLMint32t *j)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkidx(task, task->bara, idx)) return r;
  hyposm_getentryhead(task->bara, idx, i, j, nullptr);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getbarcidx(ZLMtask_t task, ZLMint64t idx, ZLMint64t maxnum, ZLMint32t *j,
                           ZLMint64t *num, ZLMint64t *sub, ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkidx(task, task->barc, idx)) return r;
  int64_t n = 0;
  hyposm_getentryhead(task->barc, idx, nullptr, j, &n);
  // Written before the size test, so a caller whose maxnum is too small still learns the length
  // needed.
  if (num) *num = n;
  if (n > maxnum) return resreport_err_invalid_max_num(__FILE__, __LINE__, task, maxnum);
  hyposm_getentry(task->barc, idx, nullptr, nullptr, nullptr, sub, weights);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getbaraidx(ZLMtask_t task, ZLMint64t idx, ZLMint64t maxnum, ZLMint32t *i,
                           ZLMint32t *j, ZLMint64t *num, ZLMint64t *sub, ZLMrealt *weights)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkidx(task, task->bara, idx)) return r;
  int64_t n = 0;
  // i and j are set even when maxnum turns out too small; num, sub and weights are then left
  // alone.
  hyposm_getentryhead(task->bara, idx, i, j, &n);
  if (n > maxnum) return resreport_err_invalid_max_num(__FILE__, __LINE__, task, maxnum);
  if (num) *num = n;
  hyposm_getentry(task->bara, idx, nullptr, nullptr, nullptr, sub, weights);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumbarcblocktriplets(ZLMtask_t task, ZLMint64t *num)
{
  return numblocktriplets(task, task ? task->barc : nullptr, num);
}

ZLMrescodee ZLM_getnumbarablocktriplets(ZLMtask_t task, ZLMint64t *num)
{
  return numblocktriplets(task, task ? task->bara : nullptr, num);
}

ZLMrescodee ZLM_getbarcblocktriplet(ZLMtask_t task, ZLMint64t maxnum, ZLMint64t *num,
                                    ZLMint32t *subj, ZLMint32t *subk, ZLMint32t *subl,
                                    ZLMrealt *valjkl)
{
  // The row array is null because every objective term has the same row.
  return blocktriplets(task, task ? task->barc : nullptr, maxnum, num, nullptr, subj, subk, subl,
                       valjkl);
}

ZLMrescodee ZLM_getbarablocktriplet(ZLMtask_t task, ZLMint64t maxnum, ZLMint64t *num,
                                    ZLMint32t *subi, ZLMint32t *subj, ZLMint32t *subk,
                                    ZLMint32t *subl, ZLMrealt *valijkl)
{
  return blocktriplets(task, task ? task->bara : nullptr, maxnum, num, subi, subj, subk, subl,
                       valijkl);
}
