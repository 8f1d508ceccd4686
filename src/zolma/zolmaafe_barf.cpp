// The exported functions on the semidefinite terms of affine expressions:
// entry (afeidx, barvaridx) is a list of terms (index of a stored symmetric
// matrix, weight); its matrix is the weighted sum. Puts replace an entry
// (an entry without terms removes it); reads give the entries of a row in
// the order they were first written, and all entries expanded into
// lower-triangle block triplets.
//
// Term lists given by a start and a count inside a shared array of lenterm
// terms must lie inside it: a negative start or count, or terms past
// lenterm, are refused with ZLM_RES_ERR_ARG_IS_TOO_SMALL before anything is
// read; triplet outputs shorter than the triplets are refused the same way.
#include <algorithm>

#include "zolma/messages/resreport.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmatask.h"

namespace {

// The terms of entry k lie inside the lenterm given terms.
int32_t checktermrange(zlmtaskt *task, int64_t ptr, int64_t num, int64_t lenterm)
{
  const char *f = __FILE__;
  // Nothing here dereferences the term arrays, so a caller can run this check before forming any
  // pointer from ptr.
  if (ptr < 0) return resreport_err_arg_is_too_small(f, __LINE__, task, ptr, "ptrterm");
  if (num < 0) return resreport_err_arg_is_too_small(f, __LINE__, task, num, "numterm");
  // The order of the two tests matters. Once ptr is known to lie in 0..lenterm, lenterm - ptr
  // cannot overflow, whereas ptr + num could. With lenterm 5 and ptr 3, num 2 passes (2 > 2 is
  // false) and num 3 is refused. An entry without terms may start at lenterm itself.
  if (ptr > lenterm || num > lenterm - ptr)
    return resreport_err_arg_is_too_small(f, __LINE__, task, lenterm, "lenterm");
  return ZLM_RES_OK;
}

// Entries k of a list: their term ranges and their terms, in order,
// stopping at the first entry that fails.
int32_t checkentries(zlmtaskt *task, int64_t n, const int32_t *barvaridx, const int64_t *numterm,
                     const int64_t *ptrterm, int64_t lenterm, const int64_t *termidx,
                     const double *termweight)
{
  for (int64_t k = 0; k < n; ++k) {
    // This must come before the term check, which is handed pointers offset by ptrterm[k]; a bad
    // start would take them outside the arrays.
    if (const int32_t r = checktermrange(task, ptrterm[k], numterm[k], lenterm)) return r;
    if (const int32_t r = zolmadat_checkbarfterms(task, barvaridx[k], numterm[k],
                                                  termidx + ptrterm[k], termweight + ptrterm[k]))
      return r;
  }
  return ZLM_RES_OK;
}

// The block triplets of (afe, barvar, k, l), ordered by those keys, the
// input position breaking ties so that a repeat is met at its first place.
struct tripletorder {
  const int64_t *afe;
  const int32_t *var;
  const int32_t *k;
  const int32_t *l;

  // Equality on the four keys alone, without the position. operator() never calls two different
  // positions equal, so repeats have to be found with this test.
  bool same(int64_t a, int64_t b) const
  {
    return afe[a] == afe[b] && var[a] == var[b] && k[a] == k[b] && l[a] == l[b];
  }
  bool operator()(int64_t a, int64_t b) const
  {
    if (afe[a] != afe[b]) return afe[a] < afe[b];
    if (var[a] != var[b]) return var[a] < var[b];
    if (k[a] != k[b]) return k[a] < k[b];
    if (l[a] != l[b]) return l[a] < l[b];
    // Different positions always get a definite order, so the result does not depend on std::sort,
    // which is not stable.
    return a < b;
  }
};

// One group of triplets of the same (afe, barvar) in sorted order becomes
// a new symmetric matrix and the entry's single term with weight 1.
int32_t putgroup(zlmtaskt *task, const tripletorder &key, const double *valkl, const int64_t *perm,
                 int64_t begin, int64_t end, int32_t *subk, int32_t *subl, double *val)
{
  // Every triplet in the range shares its AFE and matrix variable, so the first one supplies both
  // for the whole group.
  const int64_t first = perm[begin];
  const int32_t j = key.var[first];
  for (int64_t p = begin; p < end; ++p) {
    // The group is gathered to the front of the scratch arrays: with begin 2 and end 4, sorted
    // positions 2 and 3 land in slots 0 and 1. The arrays need room for the largest group only,
    // and each call overwrites the last group.
    subk[p - begin] = key.k[perm[p]];
    subl[p - begin] = key.l[perm[p]];
    val[p - begin] = valkl[perm[p]];
  }
  // The append hands back the index of the new matrix here, and that index is then the one term of
  // the entry, so the append has to succeed before the put.
  int64_t idx = 0;
  if (const int32_t r = ZLM_appendsparsesymmat(task, zolmadat_getbarvardims(task)[j], end - begin,
                                              subk, subl, val, &idx))
    return r;
  const double one = 1.0;
  return zolmabarf_putentry(task, key.afe[first], j, 1, &idx, &one);
}

}  // namespace

int32_t zolmaafe_barftriplets(zlmtaskt *task, int64_t entry, int64_t row, int64_t maxnum,
                              int64_t *pos, int64_t *rowout, int32_t *barvar, int32_t *subk,
                              int32_t *subl, double *valkl)
{
  int64_t len = 0;
  int32_t *subi = nullptr, *subj = nullptr;
  double *val = nullptr;
  if (const int32_t r = zolmabarf_entrymatrix(task, entry, &len, &subi, &subj, &val)) return r;
  int32_t result = ZLM_RES_OK;
  // Compared by subtraction so that *pos + len is never formed. With maxnum 10 and *pos 7, three
  // triplets fit and four are refused. A refusal writes nothing for this entry and leaves *pos as
  // it was.
  if (len > maxnum - *pos) {
    result = resreport_err_arg_is_too_small(__FILE__, __LINE__, task, maxnum, "maxnum");
  } else {
    const int32_t j = zolmabarf_getentrybarvar(task, entry);
    for (int64_t t = 0; t < len; ++t) {
      // Written relative to *pos, which moves only after the loop, so successive calls sharing one
      // counter fill the outputs without gaps.
      const int64_t at = *pos + t;
      if (rowout) rowout[at] = row;
      if (barvar) barvar[at] = j;
      if (subk) subk[at] = subi[t];
      if (subl) subl[at] = subj[t];
      if (valkl) valkl[at] = val[t];
    }
    *pos += len;
  }
  // The three arrays were handed over by zolmabarf_entrymatrix and belong to this function; the
  // refused case passes through here too.
  SYSENV_FREE(task->sys, subi);
  SYSENV_FREE(task->sys, subj);
  SYSENV_FREE(task->sys, val);
  return result;
}

int32_t zolmaafe_barfpatternlen(zlmtaskt *task, int64_t entry, int64_t *len)
{
  // The pattern's subscripts are built only to learn their number and are freed at once. Starting
  // from null gives the frees a defined value when the call fails early.
  int32_t *subi = nullptr, *subj = nullptr;
  const int32_t r = zolmabarf_entrypattern(task, entry, len, &subi, &subj);
  SYSENV_FREE(task->sys, subi);
  SYSENV_FREE(task->sys, subj);
  return r;
}

ZLMrescodee ZLM_putafebarfentry(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t barvaridx,
                                ZLMint64t numterm, const ZLMint64t *termidx,
                                const ZLMrealt *termweight)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  // The matrix variable is checked before the terms because the term check takes its index.
  if (const int32_t r = zolmadat_checkbarvaridx(task, "barvaridx", barvaridx)) return r;
  if (numterm < 0)
    return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numterm, "numterm");
  if (const int32_t r = zolmadat_checkbarfterms(task, barvaridx, numterm, termidx, termweight))
    return r;
  return zolmabarf_putentry(task, afeidx, barvaridx, numterm, termidx, termweight);
}

ZLMrescodee ZLM_putafebarfentrylist(ZLMtask_t task, ZLMint64t numafeidx, const ZLMint64t *afeidx,
                                    const ZLMint32t *barvaridx, const ZLMint64t *numterm,
                                    const ZLMint64t *ptrterm, ZLMint64t lenterm,
                                    const ZLMint64t *termidx, const ZLMrealt *termweight)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Repeats are allowed (unique is 0) because one AFE may have entries for several matrix
  // variables.
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afeidx)) return r;
  if (const int32_t r = zolmadat_checkbarvaridxset(task, 0, numafeidx, "barvaridxlist", barvaridx))
    return r;
  // All entries are checked before the put below, so a bad entry late in the list is refused while
  // the store is still unchanged.
  if (const int32_t r =
          checkentries(task, numafeidx, barvaridx, numterm, ptrterm, lenterm, termidx, termweight))
    return r;
  return zolmabarf_putentrylist(task, numafeidx, afeidx, barvaridx, numterm, ptrterm, termidx,
                                termweight);
}

ZLMrescodee ZLM_putafebarfrow(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t numentr,
                              const ZLMint32t *barvaridx, const ZLMint64t *numterm,
                              const ZLMint64t *ptrterm, ZLMint64t lenterm, const ZLMint64t *termidx,
                              const ZLMrealt *termweight)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  // A row holds one entry per matrix variable, so the flag is 1 here, where the list form passes
  // 0.
  if (const int32_t r = zolmadat_checkbarvaridxset(task, 1, numentr, "barvaridx", barvaridx))
    return r;
  if (const int32_t r =
          checkentries(task, numentr, barvaridx, numterm, ptrterm, lenterm, termidx, termweight))
    return r;
  // A row given without entries still replaces the old one, so the row is emptied rather than left
  // alone.
  if (numentr <= 0) {
    zolmabarf_emptyrow(task, afeidx);
    return ZLM_RES_OK;
  }
  return zolmabarf_putrow(task, afeidx, numentr, barvaridx, numterm, ptrterm, termidx, termweight);
}

ZLMrescodee ZLM_putafebarfblocktriplet(ZLMtask_t task, ZLMint64t numtrip, const ZLMint64t *afeidx,
                                       const ZLMint32t *barvaridx, const ZLMint32t *subk,
                                       const ZLMint32t *subl, const ZLMrealt *valkl)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numtrip, afeidx)) return r;
  if (const int32_t r = zolmadat_checkbarvaridxset(task, 0, numtrip, "barvaridx", barvaridx))
    return r;
  // The subscripts are checked against the matrix variables, so this has to follow the check of
  // barvaridx.
  if (const int32_t r = zolmadat_checkbarvarsubs(task, numtrip, barvaridx, "blkidxk", subk))
    return r;
  if (const int32_t r = zolmadat_checkbarvarsubs(task, numtrip, barvaridx, "blkidxl", subl))
    return r;
  if (numtrip < 1) return ZLM_RES_OK;
  const tripletorder key{afeidx, barvaridx, subk, subl};
  int32_t result = 0;
  // The four allocations share one result, so a single test afterwards covers them all and every
  // path reaches the frees at the end.
  int64_t *perm = ZOLMABUF_ALLOC(task, numtrip, int64_t, &result);
  int32_t *gk = ZOLMABUF_ALLOC(task, numtrip, int32_t, &result);
  int32_t *gl = ZOLMABUF_ALLOC(task, numtrip, int32_t, &result);
  double *gv = ZOLMABUF_ALLOC(task, numtrip, double, &result);
  if (result == 0) {
    // The caller's arrays are const and stay in place; only this permutation of positions is
    // sorted.
    for (int64_t p = 0; p < numtrip; ++p) perm[p] = p;
    std::sort(perm, perm + numtrip, key);
    // Sorting puts equal keys next to each other, so comparing neighbours finds every repeat. This
    // finishes before the first group is stored, so a repeat anywhere leaves the task unchanged.
    for (int64_t p = 1; p < numtrip && result == 0; ++p)
      if (key.same(perm[p - 1], perm[p]))
        result = resreport_err_sym_mat_duplicate(__FILE__, __LINE__, task, subk[perm[p]],
                                                 subl[perm[p]], perm[p - 1], perm[p]);
  }
  // Skipped entirely after a failed allocation or a repeat, so perm is read only when it is
  // filled. The step to the next group is begin = end.
  for (int64_t begin = 0; begin < numtrip && result == 0;) {
    // Finds the end of the run of equal (afe, barvar) pairs. Sorted pairs (0,1), (0,1), (2,0) give
    // the groups [0,2) and [2,3).
    int64_t end = begin + 1;
    while (end < numtrip && afeidx[perm[end]] == afeidx[perm[begin]] &&
           barvaridx[perm[end]] == barvaridx[perm[begin]])
      ++end;
    // Each group replaces its whole entry, so elements of the old entry that are not among the
    // triplets are gone. A failure ends the loop, and groups put earlier stay.
    result = putgroup(task, key, valkl, perm, begin, end, gk, gl, gv);
    begin = end;
  }
  ZOLMABUF_FREE(task, perm);
  ZOLMABUF_FREE(task, gk);
  ZOLMABUF_FREE(task, gl);
  ZOLMABUF_FREE(task, gv);
  return result;
}

ZLMrescodee ZLM_emptyafebarfrow(ZLMtask_t task, ZLMint64t afeidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  zolmabarf_emptyrow(task, afeidx);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_emptyafebarfrowlist(ZLMtask_t task, ZLMint64t numafeidx, const ZLMint64t *afelist)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afelist)) return r;
  // The whole list has been checked by now, so a bad index leaves every row as it was.
  for (int64_t k = 0; k < numafeidx; ++k) zolmabarf_emptyrow(task, afelist[k]);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getafebarfnumrowentries(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t *numentr)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  return zolmabarf_getrowinfo(task, afeidx, numentr, nullptr);
}

ZLMrescodee ZLM_getafebarfrowinfo(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t *numentr,
                                  ZLMint64t *numterm)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  return zolmabarf_getrowinfo(task, afeidx, numentr, numterm);
}

ZLMrescodee ZLM_getafebarfrow(ZLMtask_t task, ZLMint64t afeidx, ZLMint32t *barvaridx,
                              ZLMint64t *ptrterm, ZLMint64t *numterm, ZLMint64t *termidx,
                              ZLMrealt *termweight)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidx)) return r;
  int32_t result = 0;
  // A row has at most one entry per matrix variable, so numbarvar slots are enough for any row.
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t count = 0;
  if (result == 0) result = zolmabarf_getrow(task, afeidx, &count, cols, entries);
  // Running start of the next entry's terms: entries with 2, 3 and 1 terms get ptrterm 0, 2 and 5.
  // It advances even when termidx and termweight are null. No output length is passed in, so the
  // caller sizes the arrays beforehand, for instance from ZLM_getafebarfrowinfo.
  int64_t pos = 0;
  for (int64_t e = 0; e < count && result == 0; ++e) {
    const int64_t m = zolmabarf_getentrynumterm(task, entries[e]);
    if (barvaridx) barvaridx[e] = static_cast<int32_t>(cols[e]);
    if (ptrterm) ptrterm[e] = pos;
    if (numterm) numterm[e] = m;
    if (termidx) std::copy_n(zolmabarf_getentrytermidx(task, entries[e]), m, termidx + pos);
    if (termweight)
      std::copy_n(zolmabarf_getentrytermweight(task, entries[e]), m, termweight + pos);
    pos += m;
  }
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  return result;
}

ZLMrescodee ZLM_getafebarfnumblocktriplets(ZLMtask_t task, ZLMint64t *numtrip)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Set early so that an empty store and any later failure both leave 0; the sum is stored only on
  // success.
  if (numtrip) *numtrip = 0;
  int64_t total = 0;
  if (const int32_t r = zolmabarf_getnumentries(task, &total)) return r;
  if (total == 0) return ZLM_RES_OK;
  int32_t result = 0;
  // The row starts are required by zolmabarf_rowindex but not read here; only the entry list is
  // used, and its order does not affect the sum.
  int64_t *starts = ZOLMABUF_ALLOC(task, task->numafe + 1, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, total, int64_t, &result);
  if (result == 0) result = zolmabarf_rowindex(task, starts, entries);
  int64_t sum = 0;
  for (int64_t e = 0; e < total && result == 0; ++e) {
    int64_t len = 0;
    result = zolmaafe_barfpatternlen(task, entries[e], &len);
    sum += len;
  }
  ZOLMABUF_FREE(task, starts);
  ZOLMABUF_FREE(task, entries);
  if (result == 0 && numtrip) *numtrip = sum;
  return result;
}

ZLMrescodee ZLM_getafebarfblocktriplet(ZLMtask_t task, ZLMint64t maxnumtrip, ZLMint64t *numtrip,
                                       ZLMint64t *afeidx, ZLMint32t *barvaridx, ZLMint32t *subk,
                                       ZLMint32t *subl, ZLMrealt *valkl)
{
  if (numtrip) *numtrip = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t total = 0;
  if (const int32_t r = zolmabarf_getnumentries(task, &total)) return r;
  if (total == 0) return ZLM_RES_OK;
  int32_t result = 0;
  // Indexed by matrix variable, unlike the count above, which goes by rows. The cast makes the + 1
  // a 64-bit addition.
  int64_t *starts =
      ZOLMABUF_ALLOC(task, static_cast<int64_t>(task->numbarvar) + 1, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, total, int64_t, &result);
  if (result == 0) result = zolmabarf_colindex(task, starts, entries);
  // Shared by all calls in the loop, each entry continuing where the last one ended. With
  // maxnumtrip 4 and entries of 3 and 2 triplets, the first is written, the second is refused (2 >
  // 4 - 3), and numtrip stays 0 although three slots were filled.
  int64_t pos = 0;
  for (int64_t e = 0; e < total && result == 0; ++e)
    result = zolmaafe_barftriplets(task, entries[e], zolmabarf_getentryafe(task, entries[e]),
                                   maxnumtrip, &pos, afeidx, barvaridx, subk, subl, valkl);
  ZOLMABUF_FREE(task, starts);
  ZOLMABUF_FREE(task, entries);
  if (result == 0 && numtrip) *numtrip = pos;
  return result;
}
