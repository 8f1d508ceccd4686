// Disjunctive constraints of a task (see zolmadjc.h): the per-DJC ranges
// over three append-only pools, their growth with compaction, the exported
// functions that build and read DJCs, and the task-side operations.
//
// A write checks everything first (index, domains, AFEs, term sizes and the
// two sums), then makes room in the pools (a pool rebuilt there stays
// rebuilt if a later pool fails), then stores; nothing can fail once room
// was made.
#include "zolma/zolmadjc.h"

#include <algorithm>
#include <limits>

#include "zolma/messages/resreport.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

zolmadjc_list &listof(zlmtaskt *task) { return task->djcs; }
const zolmadjc_list &listof(const zlmtaskt *task) { return task->djcs; }

// A range is a pair in a flat array: entry 2i holds the first slot, entry 2i + 1 the slot after
// the last. The pair (12, 17) means 5 items; equal entries mean an empty list.
int64_t lengthof(const int64_t *range, int64_t i) { return range[2 * i + 1] - range[2 * i]; }

void freevalues(zlmtaskt *task, double **values) { zolmaframe_freevalues(task, values); }

void freepool(zlmtaskt *task, zolmadjc_pool *p)
{
  SYSENV_FREE(task->sys, p->items);
  freevalues(task, &p->values);
  *p = zolmadjc_pool{};
}

// Room for r more slots in pool p (ranges over it in range, constants too
// when withvalues): rebuilt with capacity c + max(c, r), the live ranges
// of every DJC copied one after another in DJC order.
int32_t makeroom(zlmtaskt *task, zolmadjc_pool *p, int64_t *range, bool withvalues, int64_t r)
{
  // Room is demanded for the whole new list even if it would fit into the DJC's old range, so a
  // rebuild can happen for a write that storelist then does in place.
  if (p->free >= r) return ZLM_RES_OK;
  const zolmadjc_list &d = listof(task);
  // The capacity at least doubles: from 10, a request of 4 gives 20 and one of 15 gives 25. The
  // live lists fill at most the old capacity, so at least r slots are free after the rebuild.
  const int64_t c = p->capacity + std::max(p->capacity, r);
  auto *items = SYSENV_ALLOC(task->sys, c, int64_t);
  double *values = withvalues ? zolmaframe_allocvalues(task, c) : nullptr;
  // Both arrays are obtained before anything is changed, so a failed allocation leaves the pool
  // and its ranges as they were.
  if (!items || (withvalues && !values)) {
    SYSENV_FREE(task->sys, items);
    freevalues(task, &values);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // Slots left behind by lists that moved, shrank or were removed are not copied, which is how
  // they are recovered. Ranges (0, 3) and (7, 9) become (0, 3) and (3, 5).
  int64_t pos = 0;
  for (int64_t i = 0; i < d.num; ++i) {
    const int64_t n = lengthof(range, i);
    std::copy_n(p->items + range[2 * i], n, items + pos);
    if (withvalues) std::copy_n(p->values + range[2 * i], n, values + pos);
    range[2 * i] = pos;
    range[2 * i + 1] = pos + n;
    pos += n;
  }
  // Pointers handed out earlier by zolmadjc_getdomidx and its siblings refer to the old arrays of
  // this pool and are invalid from here on.
  SYSENV_FREE(task->sys, p->items);
  freevalues(task, &p->values);
  p->items = items;
  p->values = values;
  p->capacity = c;
  p->free = c - pos;
  return ZLM_RES_OK;
}

// Writes a list into DJC i's range of pool p: in place when it fits, else
// in a fresh range at the end of the pool's used part.
void storelist(zolmadjc_pool *p, int64_t *range, int64_t i, int64_t n, const int64_t *items,
               const double *values, bool withvalues)
{
  // A list that moves leaves its old slots unused until the next rebuild. With capacity 20 and 8
  // free, a list of 5 starts at slot 12 and leaves 3 free. makeroom must have run before, as no
  // bound is tested here.
  if (n > lengthof(range, i)) {
    range[2 * i] = p->capacity - p->free;
    p->free -= n;
  }
  range[2 * i + 1] = range[2 * i] + n;
  std::copy_n(items, n, p->items + range[2 * i]);
  if (!withvalues) return;
  // Null constants mean zeros; they must be written because the slots may still hold values of an
  // earlier list.
  if (values)
    std::copy_n(values, n, p->values + range[2 * i]);
  else
    std::fill_n(p->values + range[2 * i], n, 0.0);
}

// Moves the ranges to arrays for m constraints. m must not be below the current count, which both
// callers ensure by growing only above maxnum. The pools are not touched; they grow by need in
// makeroom.
int32_t grow(zlmtaskt *task, int64_t m)
{
  // The name slot and the three ranges of each constraint.
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, 7 * sizeof(int64_t)))
    return r;
  zolmadjc_list &d = listof(task);
  auto *slots = SYSENV_CALLOC(task->sys, m, int64_t);
  auto *dom = SYSENV_ALLOC(task->sys, 2 * m, int64_t);
  auto *afe = SYSENV_ALLOC(task->sys, 2 * m, int64_t);
  auto *term = SYSENV_ALLOC(task->sys, 2 * m, int64_t);
  if (!slots || !dom || !afe || !term) {
    SYSENV_FREE(task->sys, slots);
    SYSENV_FREE(task->sys, dom);
    SYSENV_FREE(task->sys, afe);
    SYSENV_FREE(task->sys, term);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // Only the entries in use are carried over; those beyond them stay unset until ZLM_appenddjcs
  // zeroes them.
  std::copy_n(d.domrange, 2 * d.num, dom);
  std::copy_n(d.aferange, 2 * d.num, afe);
  std::copy_n(d.termrange, 2 * d.num, term);
  SYSENV_FREE(task->sys, d.domrange);
  SYSENV_FREE(task->sys, d.aferange);
  SYSENV_FREE(task->sys, d.termrange);
  d.domrange = dom;
  d.aferange = afe;
  d.termrange = term;
  zolmanam_onmaxnumdjc(task, slots);
  d.maxnum = m;
  return ZLM_RES_OK;
}

// The checks 2 to 6 of a write of whole lists.
int32_t checklists(zlmtaskt *task, int64_t numdomidx, const int64_t *domidxlist, int64_t numafeidx,
                   const int64_t *afeidxlist, int64_t numterms, const int64_t *termsizelist)
{
  // The indices are checked first because zolmadomain_sumsizes below works on the same domain
  // list.
  if (const int32_t r = zolmadomain_checkidxlist(task, numdomidx, domidxlist)) return r;
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afeidxlist)) return r;
  int64_t termsum = 0;
  for (int64_t t = 0; t < numterms; ++t) {
    if (termsizelist[t] < 0)
      return resreport_err_djc_invalid_term_size(__FILE__, __LINE__, task, termsizelist[t]);
    // An overflowing sum is held at the largest value, so it fails the comparison with numdomidx
    // instead of wrapping round to a number that might match.
    if (__builtin_add_overflow(termsum, termsizelist[t], &termsum))
      termsum = std::numeric_limits<int64_t>::max();
  }
  // Each domain takes as many AFEs as its size, and each term as many domains as its term size.
  // Domains of sizes 3 and 2 need 5 AFEs, and term sizes {1, 1} or {2} both account for the 2
  // domains.
  const int64_t dimsum = zolmadomain_sumsizes(task, numdomidx, domidxlist);
  if (dimsum != numafeidx)
    return resreport_err_djc_afe_domain_mismatch(__FILE__, __LINE__, task, numafeidx, dimsum);
  if (termsum != numdomidx)
    return resreport_err_djc_domain_termsize_mismatch(__FILE__, __LINE__, task, numdomidx, termsum);
  return ZLM_RES_OK;
}

int32_t makepoolroom(zlmtaskt *task, int64_t numdomidx, int64_t numafeidx, int64_t numterms)
{
  zolmadjc_list &d = listof(task);
  if (const int32_t r = makeroom(task, &d.dom, d.domrange, false, numdomidx)) return r;
  if (const int32_t r = makeroom(task, &d.afe, d.aferange, true, numafeidx)) return r;
  return makeroom(task, &d.term, d.termrange, false, numterms);
}

// Relies on checklists and makepoolroom having succeeded, which is why it has no result to return.
// The previous lists of DJC i are replaced as a whole.
void store(zlmtaskt *task, int64_t i, int64_t numdomidx, const int64_t *domidxlist,
           int64_t numafeidx, const int64_t *afeidxlist, const double *b, int64_t numterms,
           const int64_t *termsizelist)
{
  zolmadjc_list &d = listof(task);
  storelist(&d.dom, d.domrange, i, numdomidx, domidxlist, nullptr, false);
  storelist(&d.afe, d.aferange, i, numafeidx, afeidxlist, b, true);
  storelist(&d.term, d.termrange, i, numterms, termsizelist, nullptr, false);
}

int32_t checkdjc(zlmtaskt *task, int64_t i)
{
  const int64_t num = listof(task).num;
  if (i >= 0 && i < num) return ZLM_RES_OK;
  return resreport_err_djc_invalid_index(__FILE__, __LINE__, task, i, num);
}

// out must have room for the whole list, whose length the matching count function gives. With a
// null out only the checks run.
template <class T>
int32_t copylist(zlmtaskt *task, int64_t djcidx, const int64_t *range, const T *pool, T *out)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkdjc(task, djcidx)) return r;
  if (out) std::copy_n(pool + range[2 * djcidx], lengthof(range, djcidx), out);
  return ZLM_RES_OK;
}

// The exported callers pass a null range for a null task, so the task check has to come before any
// use of range.
int32_t getcount(zlmtaskt *task, int64_t djcidx, const int64_t *range, int64_t *count)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkdjc(task, djcidx)) return r;
  if (count) *count = lengthof(range, djcidx);
  return ZLM_RES_OK;
}

// Summed anew at each call over the current DJCs, so writes have no running total to keep up to
// date.
int64_t totalof(const zlmtaskt *task, const int64_t *range)
{
  int64_t total = 0;
  for (int64_t i = 0; i < listof(task).num; ++i) total += lengthof(range, i);
  return total;
}

}  // namespace

// ---- Task side ------------------------------------------------------------------------

int64_t zolmadjc_getnumdjc(const zlmtaskt *task) { return listof(task).num; }
int32_t zolmadjc_checkidx(zlmtaskt *task, int64_t i) { return checkdjc(task, i); }

int32_t zolmadjc_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list)
{
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, "djcidx"}})) return r;
  for (int64_t k = 0; k < n; ++k)
    if (const int32_t r = checkdjc(task, list[k])) return r;
  return ZLM_RES_OK;
}

int64_t zolmadjc_getnumdomain(const zlmtaskt *task, int64_t i)
{
  return lengthof(listof(task).domrange, i);
}

int64_t zolmadjc_getnumafe(const zlmtaskt *task, int64_t i)
{
  return lengthof(listof(task).aferange, i);
}

int64_t zolmadjc_getnumterm(const zlmtaskt *task, int64_t i)
{
  return lengthof(listof(task).termrange, i);
}

int64_t zolmadjc_getnumdomaintot(const zlmtaskt *task)
{
  return totalof(task, listof(task).domrange);
}
int64_t zolmadjc_getnumafetot(const zlmtaskt *task) { return totalof(task, listof(task).aferange); }
int64_t zolmadjc_getnumtermtot(const zlmtaskt *task)
{
  return totalof(task, listof(task).termrange);
}

// Points into the pool itself, with no copy and no index check. The pointer may go stale at the
// next write to this task, because that can rebuild the pool.
const double *zolmadjc_getb(const zlmtaskt *task, int64_t i)
{
  return listof(task).afe.values + listof(task).aferange[2 * i];
}

const int64_t *zolmadjc_getdomidx(const zlmtaskt *task, int64_t i)
{
  return listof(task).dom.items + listof(task).domrange[2 * i];
}

const int64_t *zolmadjc_getafeidx(const zlmtaskt *task, int64_t i)
{
  return listof(task).afe.items + listof(task).aferange[2 * i];
}

const int64_t *zolmadjc_gettermsize(const zlmtaskt *task, int64_t i)
{
  return listof(task).term.items + listof(task).termrange[2 * i];
}

// Copies DJC by DJC through the exported functions. Indices are taken over unchanged and checked
// against the new task, so its domains and AFEs must be there already. A failure part way leaves
// the appended DJCs in place, some of them still empty.
int32_t zolmadjc_clone(zlmtaskt *task, zlmtaskt *source)
{
  SYSENV_ASSERT(task->sys, listof(task).num == 0);
  const int64_t num = listof(source).num;
  if (num == 0) return ZLM_RES_OK;
  if (const int32_t r = ZLM_putmaxnumdjc(task, num)) return r;
  if (const int32_t r = ZLM_appenddjcs(task, num)) return r;
  // An empty target and a non-empty source must be two different tasks, so the writes cannot move
  // the arrays that are being read.
  for (int64_t i = 0; i < num; ++i) {
    const int32_t r = ZLM_putdjc(task, i, zolmadjc_getnumdomain(source, i),
                                 zolmadjc_getdomidx(source, i), zolmadjc_getnumafe(source, i),
                                 zolmadjc_getafeidx(source, i), zolmadjc_getb(source, i),
                                 zolmadjc_getnumterm(source, i), zolmadjc_gettermsize(source, i));
    if (r) return r;
  }
  return ZLM_RES_OK;
}

void zolmadjc_removelast(zlmtaskt *task, int64_t n)
{
  zolmadjc_list &d = listof(task);
  SYSENV_ASSERT(task->sys, n >= 0 && n <= d.num);
  // The pools are left alone: the slots of removed DJCs are recovered when makeroom next copies
  // only the first num lists.
  d.num -= n;
  zolmanam_dropdjcindex(task);
}

void zolmadjc_destroy(zlmtaskt *task)
{
  zolmadjc_list &d = listof(task);
  SYSENV_FREE(task->sys, d.domrange);
  SYSENV_FREE(task->sys, d.aferange);
  SYSENV_FREE(task->sys, d.termrange);
  freepool(task, &d.dom);
  freepool(task, &d.afe);
  freepool(task, &d.term);
  // Clears the freed pointers and the counts. zolmadjc_setmaxnumdjc needs this, as the task goes
  // on using the list afterwards.
  d = zolmadjc_list{};
}

// ---- Exported functions ---------------------------------------------------------------

ZLMrescodee ZLM_appenddjcs(ZLMtask_t task, ZLMint64t num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaframe_checkappend(task, num, "disjunctive constraints")) return r;
  if (num == 0) return ZLM_RES_OK;
  zolmadjc_list &d = listof(task);
  int64_t room = 0;
  if (const int32_t r = zolmasys_growth(__FILE__, __LINE__, task, d.num, d.maxnum, num, &room))
    return r;
  if (room > d.maxnum)
    if (const int32_t r = grow(task, room)) return r;
  zolmanam_onappenddjcs(task, num);
  // These entries may be unset or left over from removed DJCs. Empty ranges make the first write
  // of a non-empty list take fresh slots instead of overwriting those of another DJC.
  for (int64_t i = d.num; i < d.num + num; ++i) {
    d.domrange[2 * i] = d.domrange[2 * i + 1] = 0;
    d.aferange[2 * i] = d.aferange[2 * i + 1] = 0;
    d.termrange[2 * i] = d.termrange[2 * i + 1] = 0;
  }
  d.num += num;
  return ZLM_RES_OK;
}

// Lowering the capacity, or 0 while DJCs exist, is ignored: the list only
// grows.
ZLMrescodee ZLM_putmaxnumdjc(ZLMtask_t task, ZLMint64t maxnumdjc)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return zolmadjc_setmaxnumdjc(task, maxnumdjc);
}

int32_t zolmadjc_setmaxnumdjc(zlmtaskt *task, int64_t maxnumdjc)
{
  zolmadjc_list &d = listof(task);
  if (maxnumdjc == d.maxnum) return ZLM_RES_OK;
  // Only with no DJCs left does 0 release everything, the pools included.
  if (maxnumdjc == 0 && d.num == 0) {
    zolmadjc_destroy(task);
    zolmanam_onmaxnumdjc(task, nullptr);
    return ZLM_RES_OK;
  }
  if (maxnumdjc < d.maxnum) return ZLM_RES_OK;
  return grow(task, maxnumdjc);
}

// Replaces the whole content of one DJC. The lists must not point into this task's own pools,
// because makepoolroom may free those arrays before store reads them.
ZLMrescodee ZLM_putdjc(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t numdomidx,
                       const ZLMint64t *domidxlist, ZLMint64t numafeidx,
                       const ZLMint64t *afeidxlist, const ZLMrealt *b, ZLMint64t numterms,
                       const ZLMint64t *termsizelist)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkdjc(task, djcidx)) return r;
  if (const int32_t r =
          checklists(task, numdomidx, domidxlist, numafeidx, afeidxlist, numterms, termsizelist))
    return r;
  if (const int32_t r = makepoolroom(task, numdomidx, numafeidx, numterms)) return r;
  store(task, djcidx, numdomidx, domidxlist, numafeidx, afeidxlist, b, numterms, termsizelist);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putdjcslice(ZLMtask_t task, ZLMint64t idxfirst, ZLMint64t idxlast,
                            ZLMint64t numdomidx, const ZLMint64t *domidxlist, ZLMint64t numafeidx,
                            const ZLMint64t *afeidxlist, const ZLMrealt *b, ZLMint64t numterms,
                            const ZLMint64t *termsizelist, const ZLMint64t *termsindjc)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = checkdjc(task, idxfirst)) return r;
  // idxfirst must be an existing DJC even for an empty slice; the upper end is checked only when
  // the slice has members.
  if (idxfirst < idxlast)
    if (const int32_t r = checkdjc(task, idxlast - 1)) return r;
  if (const int32_t r =
          checklists(task, numdomidx, domidxlist, numafeidx, afeidxlist, numterms, termsizelist))
    return r;
  int64_t sum = 0;
  for (int64_t j = 0; j < idxlast - idxfirst; ++j) {
    if (termsindjc[j] < 0)
      return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, termsindjc[j], "termsindjc");
    sum += termsindjc[j];
  }
  // For an empty slice the sum is 0, so numterms must be 0 too.
  if (sum != numterms)
    return resreport_err_djc_total_num_terms_mismatch(__FILE__, __LINE__, task, numterms, sum);
  if (idxfirst >= idxlast) return ZLM_RES_OK;
  // One request covers the slice, since the shares of its DJCs add up to the three totals.
  if (const int32_t r = makepoolroom(task, numdomidx, numafeidx, numterms)) return r;
  // Positions in the caller's lists. With termsindjc {2, 1} and termsizelist {1, 2, 1}, the first
  // DJC takes terms 0 and 1 and with them domains 0 to 2; the second takes term 2 and domain 3.
  // The sizes of those domains tell how many AFEs and constants each DJC takes.
  int64_t term = 0, dom = 0, afe = 0;
  for (int64_t j = 0; j < idxlast - idxfirst; ++j) {
    const int64_t nterm = termsindjc[j];
    int64_t ndom = 0;
    for (int64_t t = term; t < term + nterm; ++t) ndom += termsizelist[t];
    const int64_t nafe = zolmadomain_sumsizes(task, ndom, domidxlist + dom);
    // A null b is passed on without an offset, so that storelist still recognizes it and writes
    // zeros.
    store(task, idxfirst + j, ndom, domidxlist + dom, nafe, afeidxlist + afe, b ? b + afe : nullptr,
          nterm, termsizelist + term);
    term += nterm;
    dom += ndom;
    afe += nafe;
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumdjc(ZLMtask_t task, ZLMint64t *num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num) *num = listof(task).num;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdjcnumdomain(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *numdomain)
{
  // This argument is evaluated before getcount checks the task, so a null task must be kept away
  // from listof here.
  return getcount(task, djcidx, task ? listof(task).domrange : nullptr, numdomain);
}

ZLMrescodee ZLM_getdjcnumafe(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *numafe)
{
  return getcount(task, djcidx, task ? listof(task).aferange : nullptr, numafe);
}

ZLMrescodee ZLM_getdjcnumterm(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *numterm)
{
  return getcount(task, djcidx, task ? listof(task).termrange : nullptr, numterm);
}

ZLMrescodee ZLM_getdjcdomainidxlist(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *domidxlist)
{
  // Tested here because the arguments of copylist already read the task.
  if (!task) return ZLM_RES_ERR_NULL_TASK;
  return copylist(task, djcidx, listof(task).domrange, listof(task).dom.items, domidxlist);
}

ZLMrescodee ZLM_getdjcafeidxlist(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *afeidxlist)
{
  if (!task) return ZLM_RES_ERR_NULL_TASK;
  return copylist(task, djcidx, listof(task).aferange, listof(task).afe.items, afeidxlist);
}

ZLMrescodee ZLM_getdjcb(ZLMtask_t task, ZLMint64t djcidx, ZLMrealt *b)
{
  if (!task) return ZLM_RES_ERR_NULL_TASK;
  return copylist(task, djcidx, listof(task).aferange,
                  static_cast<const double *>(listof(task).afe.values), b);
}

ZLMrescodee ZLM_getdjctermsizelist(ZLMtask_t task, ZLMint64t djcidx, ZLMint64t *termsizelist)
{
  if (!task) return ZLM_RES_ERR_NULL_TASK;
  return copylist(task, djcidx, listof(task).termrange, listof(task).term.items, termsizelist);
}

ZLMrescodee ZLM_getdjcnumdomaintot(ZLMtask_t task, ZLMint64t *numdomaintot)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numdomaintot) *numdomaintot = zolmadjc_getnumdomaintot(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdjcnumafetot(ZLMtask_t task, ZLMint64t *numafetot)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numafetot) *numafetot = zolmadjc_getnumafetot(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getdjcnumtermtot(ZLMtask_t task, ZLMint64t *numtermtot)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numtermtot) *numtermtot = zolmadjc_getnumtermtot(task);
  return ZLM_RES_OK;
}

// Writes the lists of all DJCs one after another; each output may be null. numterms gets one count
// per DJC, which a caller needs to split termsizelist, and through it the other lists. The layout
// is the one ZLM_putdjcslice takes, with numterms as its termsindjc.
ZLMrescodee ZLM_getdjcs(ZLMtask_t task, ZLMint64t *domidxlist, ZLMint64t *afeidxlist, ZLMrealt *b,
                        ZLMint64t *termsizelist, ZLMint64t *numterms)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t dom = 0, afe = 0, term = 0;
  for (int64_t i = 0; i < listof(task).num; ++i) {
    const int64_t nd = zolmadjc_getnumdomain(task, i);
    const int64_t na = zolmadjc_getnumafe(task, i);
    const int64_t nt = zolmadjc_getnumterm(task, i);
    if (domidxlist) std::copy_n(zolmadjc_getdomidx(task, i), nd, domidxlist + dom);
    if (afeidxlist) std::copy_n(zolmadjc_getafeidx(task, i), na, afeidxlist + afe);
    if (b) std::copy_n(zolmadjc_getb(task, i), na, b + afe);
    if (termsizelist) std::copy_n(zolmadjc_gettermsize(task, i), nt, termsizelist + term);
    if (numterms) numterms[i] = nt;
    dom += nd;
    afe += na;
    term += nt;
  }
  return ZLM_RES_OK;
}
