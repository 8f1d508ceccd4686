// Affine conic constraints of a task (see zolmaacc.h): storage with the
// slot rule and the compacting growth, the exported functions that append,
// change and read ACCs, and the task-side operations.
//
// Every append or put first makes room in the entry arrays for all the AFE
// indexes of the call, so the fill loops cannot fail; all argument checks
// come before that.
#include "zolma/zolmaacc.h"

#include <algorithm>

#include "math/mathenv.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmanam.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

zolmaacc_list &listof(zlmtaskt *task) { return task->accs; }
const zolmaacc_list &listof(const zlmtaskt *task) { return task->accs; }

// Number of entries of ACC i, taken from its domain rather than stored. An ACC has domain -1
// between appendempty and assign and then counts as size 0, so loops over all ACCs skip its
// entries.
int64_t dimof(const zlmtaskt *task, int64_t i)
{
  const int64_t d = listof(task).dom[i];
  return d < 0 ? 0 : zolmadomain_getsize(task, d);
}

void freeb(zlmtaskt *task, double **b) { zolmaframe_freevalues(task, b); }

// Room for m more entries: the arrays grow to room + max(room, m) and the
// ACCs are copied in index order from position 0.
int32_t makeentryroom(zlmtaskt *task, int64_t m)
{
  // Must run before the fill loops and before any pointer into the entry arrays is taken, since
  // growing replaces both arrays and moves every start.
  zolmaacc_list &a = listof(task);
  // Unused entries all lie at the end of the arrays, so this one comparison is enough. Gaps left
  // by moved or removed ACCs are not counted in free; they are recovered only by the copy below.
  if (a.free >= m) return ZLM_RES_OK;
  int64_t c = 0;
  if (const int32_t r = zolmasys_growth(__FILE__, __LINE__, task, a.room - a.free, a.room, m, &c))
    return r;
  // Index and constant of each entry.
  constexpr size_t entrybytes = sizeof(int64_t) + sizeof(double);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, c, entrybytes)) return r;
  auto *afeidx = SYSENV_ALLOC(task->sys, c, int64_t);
  double *b = zolmaframe_allocvalues(task, c);
  // All that can fail is tried before the list is touched. The resize comes last, so once it
  // succeeds the rest cannot fail, and it runs while the starts still hold the old positions.
  if (!afeidx || !b || !zolmasol_resizedoty(task, c)) {
    SYSENV_FREE(task->sys, afeidx);
    freeb(task, &b);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  int64_t pos = 0;
  for (int64_t i = 0; i < a.num; ++i) {
    // Only the present size of each ACC is copied, so slack in a slot that now holds a smaller
    // domain disappears too. With room 10, free 1, m 4 and ACCs of sizes 3 and 4, c becomes 20,
    // the starts become 0 and 3, and free becomes 13.
    const int64_t n = dimof(task, i);
    std::copy_n(a.afeidx + a.start[i], n, afeidx + pos);
    std::copy_n(a.b + a.start[i], n, b + pos);
    a.start[i] = pos;
    pos += n;
  }
  SYSENV_FREE(task->sys, a.afeidx);
  freeb(task, &a.b);
  a.afeidx = afeidx;
  a.b = b;
  a.room = c;
  a.free = c - pos;
  return ZLM_RES_OK;
}

// ACC i takes domain d with its AFE indexes (afelist, or afefirst, afefirst
// + 1, ... when the list is null) and b (zeros when null), by the slot rule.
void assign(zlmtaskt *task, int64_t i, int64_t d, const int64_t *afelist, int64_t afefirst,
            const double *b)
{
  zolmaacc_list &a = listof(task);
  const int64_t n = zolmadomain_getsize(task, d);
  // The slot is reused when the present size is at least n; otherwise the ACC moves to the first
  // unused position. With room 10 and free 4, an ACC growing to 3 entries starts at 6 and leaves
  // free at 1. The old slot becomes a gap. This test reads the old domain, so it must come before
  // the new one is stored. The caller must have made room for n entries.
  if (a.dom[i] < 0 || dimof(task, i) < n) {
    a.start[i] = a.room - a.free;
    a.free -= n;
  }
  a.dom[i] = d;
  int64_t *l = a.afeidx + a.start[i];
  // The list may be null also when n is 0; the loop then does nothing.
  for (int64_t k = 0; k < n; ++k) l[k] = afelist ? afelist[k] : afefirst + k;
  if (b)
    std::copy_n(b, n, a.b + a.start[i]);
  else
    std::fill_n(a.b + a.start[i], n, 0.0);
}

}  // namespace

int32_t zolmaacc_setmaxnumacc(zlmtaskt *task, int64_t m)
{
  zolmaacc_list &a = listof(task);
  // Emptying also frees the entry room that an append made before it
  // failed for lack of memory (maxnum still 0).
  if (m == 0 && a.num == 0) {
    // This branch is reached only with no ACCs left, so neither the domains nor the entries are in
    // use any more.
    SYSENV_FREE(task->sys, a.dom);
    SYSENV_FREE(task->sys, a.start);
    SYSENV_FREE(task->sys, a.afeidx);
    freeb(task, &a.b);
    a.dom = a.start = a.afeidx = nullptr;
    a.maxnum = a.room = a.free = 0;
    // Null tells the name side that no slots remain, matching maxnum 0.
    zolmanam_onmaxnumacc(task, nullptr);
    return ZLM_RES_OK;
  }
  // The room is never reduced while ACCs exist: a smaller or negative m is accepted and ignored.
  if (m <= a.maxnum) return ZLM_RES_OK;
  // Domain, entry start and name slot of each constraint.
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, 3 * sizeof(int64_t)))
    return r;
  // All three arrays are allocated before anything is replaced, so running out of memory leaves
  // the list as it was. The name slots start at zero and go to the name side, which takes them
  // over below.
  auto *dom = SYSENV_ALLOC(task->sys, m, int64_t);
  auto *start = SYSENV_ALLOC(task->sys, m, int64_t);
  auto *slots = SYSENV_CALLOC(task->sys, m, int64_t);
  if (!dom || !start || !slots) {
    SYSENV_FREE(task->sys, dom);
    SYSENV_FREE(task->sys, start);
    SYSENV_FREE(task->sys, slots);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // Only the first num elements hold ACCs. The rest of the new room stays unset until appendempty
  // fills it.
  std::copy_n(a.dom, a.num, dom);
  std::copy_n(a.start, a.num, start);
  SYSENV_FREE(task->sys, a.dom);
  SYSENV_FREE(task->sys, a.start);
  a.dom = dom;
  a.start = start;
  a.maxnum = m;
  zolmanam_onmaxnumacc(task, slots);
  return ZLM_RES_OK;
}

namespace {

// n new ACCs without a domain yet (the caller gives each one by the slot
// rule within the same call).
int32_t appendempty(zlmtaskt *task, int64_t n)
{
  if (const int32_t r = zolmaframe_checkappend(task, n, "affine conic constraints")) return r;
  zolmaacc_list &a = listof(task);
  int64_t room = 0;
  // Growth follows the shared rule of zolmasys_growth, so repeated single appends need not
  // reallocate each time.
  if (const int32_t r = zolmasys_growth(__FILE__, __LINE__, task, a.num, a.maxnum, n, &room))
    return r;
  if (room > a.maxnum)
    if (const int32_t r = zolmaacc_setmaxnumacc(task, room)) return r;
  // Called while a.num is still the old count, after the room for the new ACCs is there.
  zolmanam_onappendaccs(task, n);
  for (int64_t i = a.num; i < a.num + n; ++i) {
    // Domain -1 makes assign give the ACC a fresh slot whatever its size, so the start set here is
    // only a placeholder.
    a.dom[i] = -1;
    a.start[i] = 0;
  }
  a.num += n;
  return ZLM_RES_OK;
}

// Null b stands for zeros and needs no check. Otherwise the first non-finite value is reported
// with its position in b.
int32_t checkb(zlmtaskt *task, int64_t n, const double *b)
{
  if (!b) return ZLM_RES_OK;
  for (int64_t k = 0; k < n; ++k)
    if (!zolmaframe_isfinite(b[k])) return resreport_err_invalid_b(__FILE__, __LINE__, task, k);
  return ZLM_RES_OK;
}

// The AFE indexes of a call are the ACCs' lists one after another, so their number must equal the
// sum of the domain sizes. Domains of sizes 3 and 2 need exactly 5. The domain indexes must be
// checked before this, because their sizes are looked up here.
int32_t checkdims(zlmtaskt *task, int64_t numaccs, const int64_t *domidxs, int64_t numafeidx)
{
  const int64_t total = zolmadomain_sumsizes(task, numaccs, domidxs);
  if (total == numafeidx) return ZLM_RES_OK;
  return resreport_err_acc_afe_domain_mismatch(__FILE__, __LINE__, task, numafeidx, total);
}

// Appends numaccs ACCs (checked arguments) with the AFEs of afelist or
// consecutive from afefirst.
int32_t appendchecked(zlmtaskt *task, int64_t numaccs, const int64_t *domidxs, int64_t numafeidx,
                      const int64_t *afelist, int64_t afefirst, const double *b)
{
  // Entry room comes first: if appending the empty ACCs then fails, only spare room is left behind
  // and the number of ACCs is unchanged. After both steps nothing can fail, so no ACC keeps domain
  // -1.
  if (const int32_t r = makeentryroom(task, numafeidx)) return r;
  const int64_t first = listof(task).num;
  if (const int32_t r = appendempty(task, numaccs)) return r;
  int64_t pos = 0;
  for (int64_t k = 0; k < numaccs; ++k) {
    // pos is the offset of ACC k in the stacked input. For sizes 3 and 2 the second ACC reads the
    // list and b from position 3; with afefirst 10 and no list it gets AFEs 13 and 14.
    assign(task, first + k, domidxs[k], afelist ? afelist + pos : nullptr, afefirst + pos,
           b ? b + pos : nullptr);
    pos += zolmadomain_getsize(task, domidxs[k]);
  }
  return ZLM_RES_OK;
}

int32_t appendaccs(zlmtaskt *task, int64_t numaccs, const int64_t *domidxs, int64_t numafeidx,
                   const int64_t *afeidxlist, const double *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // Order matters: the domain indexes are checked before checkdims looks up their sizes, and the
  // number of AFE indexes is confirmed before b is read to that length.
  if (const int32_t r = zolmadomain_checkidxlist(task, numaccs, domidxs)) return r;
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afeidxlist)) return r;
  if (const int32_t r = checkdims(task, numaccs, domidxs, numafeidx)) return r;
  if (const int32_t r = checkb(task, numafeidx, b)) return r;
  return appendchecked(task, numaccs, domidxs, numafeidx, afeidxlist, 0, b);
}

int32_t putacclist(zlmtaskt *task, int64_t numaccs, const int64_t *accidxs, const int64_t *domidxs,
                   int64_t numafeidx, const int64_t *afeidxlist, const double *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkidxlist(task, numaccs, accidxs)) return r;
  if (const int32_t r = zolmadomain_checkidxlist(task, numaccs, domidxs)) return r;
  if (const int32_t r = zolmaafe_checkidxlist(task, 0, numafeidx, afeidxlist)) return r;
  if (const int32_t r = checkdims(task, numaccs, domidxs, numafeidx)) return r;
  if (const int32_t r = checkb(task, numafeidx, b)) return r;
  // Room is made for all entries of the call, even for ACCs that will keep their slots, so the
  // loop holds whatever mix of sizes is given. An ACC listed twice is covered as well, and its
  // last assignment stays.
  if (const int32_t r = makeentryroom(task, numafeidx)) return r;
  int64_t pos = 0;
  for (int64_t k = 0; k < numaccs; ++k) {
    // assign overwrites domain, AFEs and b together, so a null b resets the old constants of the
    // ACC to zero.
    assign(task, accidxs[k], domidxs[k], afeidxlist + pos, 0, b ? b + pos : nullptr);
    pos += zolmadomain_getsize(task, domidxs[k]);
  }
  return ZLM_RES_OK;
}

// The AFE lists of all ACCs, in order, are exactly 0 .. numafe-1: the
// stacked rows are the AFEs themselves.
bool stackisidentity(const zlmtaskt *task)
{
  const zolmaacc_list &a = listof(task);
  // A cheap test first: unless the total size equals numafe the lists cannot match, and the
  // entries need not be read.
  if (zolmaacc_getdimtot(task) != task->numafe) return false;
  int64_t next = 0;
  for (int64_t i = 0; i < a.num; ++i) {
    const int64_t n = dimof(task, i);
    // next runs on across ACCs. Sizes 2 and 3 with lists (0, 1) and (2, 3, 4) match for numafe 5,
    // while (1, 0) in the first fails at once. Exported functions use a match to hand the whole
    // request to the AFE function of the same kind.
    for (int64_t k = 0; k < n; ++k)
      if (a.afeidx[a.start[i] + k] != next++) return false;
  }
  return true;
}

// Calls visit(stacked position, AFE) for every stacked row in order until
// it returns a non-zero code.
template <class Visit>
int32_t forstacked(const zlmtaskt *task, Visit visit)
{
  // row counts stacked positions, not places in the entry arrays: slots may have gaps or lie out
  // of index order. An AFE used by several ACCs is visited once for each use, with a different row
  // each time.
  const zolmaacc_list &a = listof(task);
  int64_t row = 0;
  for (int64_t i = 0; i < a.num; ++i) {
    const int64_t n = dimof(task, i);
    for (int64_t k = 0; k < n; ++k, ++row)
      if (const int32_t r = visit(row, a.afeidx[a.start[i] + k])) return r;
  }
  return ZLM_RES_OK;
}

// The semidefinite entries of one AFE handed to visit(entry).
template <class Visit>
int32_t forbarfentries(zlmtaskt *task, int64_t afe, int64_t *cols, int64_t *entries, Visit visit)
{
  // cols and entries are work arrays from the caller, which allocates them once with numbarvar
  // elements and reuses them for every AFE. Their contents are replaced by each call, so visit
  // must not keep pointers into them.
  int64_t count = 0;
  if (const int32_t r = zolmabarf_getrow(task, afe, &count, cols, entries)) return r;
  for (int64_t e = 0; e < count; ++e)
    if (const int32_t r = visit(entries[e])) return r;
  return ZLM_RES_OK;
}

}  // namespace

// ---- Task side ----------------------------------------------------------------------

int64_t zolmaacc_getnumacc(const zlmtaskt *task) { return listof(task).num; }
int64_t zolmaacc_getmaxnumacc(const zlmtaskt *task) { return listof(task).maxnum; }
int64_t zolmaacc_getdim(const zlmtaskt *task, int64_t i) { return dimof(task, i); }
int64_t zolmaacc_getdomidx(const zlmtaskt *task, int64_t i) { return listof(task).dom[i]; }
// The offset changes when the entry arrays grow or the ACC moves to a new slot, so it should be
// read again after any append or put.
int64_t zolmaacc_getoffset(const zlmtaskt *task, int64_t i) { return listof(task).start[i]; }

int64_t zolmaacc_getdimtot(const zlmtaskt *task)
{
  int64_t total = 0;
  // Summed from the domains because room - free would also count gaps and slack in the slots.
  for (int64_t i = 0; i < listof(task).num; ++i) total += dimof(task, i);
  return total;
}

const int64_t *zolmaacc_getafeidx(const zlmtaskt *task, int64_t i)
{
  // Points into the entry array, so it is valid only until an append or put makes room or moves
  // the ACC.
  return listof(task).afeidx + listof(task).start[i];
}

const double *zolmaacc_getb(const zlmtaskt *task, int64_t i)
{
  return listof(task).b + listof(task).start[i];
}

void zolmaacc_gatherb(const zlmtaskt *task, double *b)
{
  int64_t pos = 0;
  for (int64_t i = 0; i < listof(task).num; ++i) {
    const int64_t n = dimof(task, i);
    // Packs the constants in index order without gaps. The caller's array needs zolmaacc_getdimtot
    // elements.
    std::copy_n(zolmaacc_getb(task, i), n, b + pos);
    pos += n;
  }
}

double zolmaacc_dotg(const zlmtaskt *task, int64_t i, const double *v)
{
  const int64_t *l = zolmaacc_getafeidx(task, i);
  double sum = 0.0;
  // v has one value per entry of the ACC, while l[k] picks the AFE whose constant it multiplies.
  // For AFEs (4, 1) and v = (2, 3) the sum is 2 * g[4] + 3 * g[1].
  for (int64_t k = 0; k < dimof(task, i); ++k) sum += v[k] * task->afeg[l[k]];
  return sum;
}

int32_t zolmaacc_evalactivity(zlmtaskt *task, int64_t i, double a, double bg, double cb,
                              const double *x, const double *barx, const int64_t *barvaroffset,
                              double d, double *r)
{
  const int64_t n = dimof(task, i);
  // r is scaled by d and reduced by cb times the ACC's b first. The evaluation then gets the
  // factor 1.0 for r, so it adds to this result instead of replacing it.
  task->math->k.scal64(n, d, r, 1);
  task->math->k.axpy64(n, -cb, zolmaacc_getb(task, i), 1, r, 1);
  return zolmaafe_eval(task, a, bg, n, zolmaacc_getafeidx(task, i), x, barx, barvaroffset, 1.0, r);
}

int32_t zolmaacc_addtransposed(zlmtaskt *task, int64_t i, double s, const double *y, double *x,
                               double *bars, const int64_t *barvaroffset)
{
  // The ACC's b plays no part here; only the AFEs it lists are used, with y holding one value per
  // entry.
  return zolmaafe_evaltrans(task, dimof(task, i), zolmaacc_getafeidx(task, i), s, y, x, bars,
                            barvaroffset);
}

int32_t zolmaacc_checkindex(zlmtaskt *task, int64_t i)
{
  const int64_t num = listof(task).num;
  if (i >= 0 && i < num) return ZLM_RES_OK;
  return resreport_err_acc_invalid_index(__FILE__, __LINE__, task, i, num);
}

int32_t zolmaacc_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list)
{
  // The array check comes first, so the loop reads the list only once it has been accepted.
  if (const int32_t r = zolmaframe_checkarrays(task, n, {{list, "accidx"}})) return r;
  for (int64_t k = 0; k < n; ++k)
    if (const int32_t r = zolmaacc_checkindex(task, list[k])) return r;
  return ZLM_RES_OK;
}

void zolmaacc_removelast(zlmtaskt *task, int64_t n)
{
  zolmaacc_list &a = listof(task);
  SYSENV_ASSERT(task->sys, n >= 0 && n <= a.num);
  // Only the count drops. The entries of the removed ACCs are not added to free; their places are
  // recovered when the entry arrays next grow, since that copies only the first num ACCs.
  a.num -= n;
  // Runs after the count has dropped, so an index built later covers only the ACCs that remain.
  zolmanam_dropaccindex(task);
}

int32_t zolmaacc_clone(zlmtaskt *task, zlmtaskt *source)
{
  // The target must have no ACCs, so that the copies get the same indexes as in the source.
  SYSENV_ASSERT(task->sys, listof(task).num == 0);
  const zolmaacc_list &s = listof(source);
  if (s.num == 0) return ZLM_RES_OK;
  if (const int32_t r = zolmaacc_setmaxnumacc(task, s.num)) return r;
  int64_t largest = 0;
  // One pair of buffers sized for the largest ACC serves all copies.
  for (int64_t i = 0; i < s.num; ++i) largest = std::max(largest, dimof(source, i));
  int32_t result = 0;
  int64_t *afeidx = ZOLMABUF_ALLOC(task, largest, int64_t, &result);
  double *b = ZOLMABUF_ALLOC(task, largest, double, &result);
  for (int64_t i = 0; i < s.num && result == 0; ++i) {
    const int64_t n = dimof(source, i);
    std::copy_n(zolmaacc_getafeidx(source, i), n, afeidx);
    std::copy_n(zolmaacc_getb(source, i), n, b);
    // Each copy goes through the exported append, which checks domains and AFEs against the target
    // task, so those must be cloned before this. The entries end up packed, without the gaps of
    // the source. The first failure ends the loop and is returned after the buffers are freed.
    result = ZLM_appendaccs(task, 1, &s.dom[i], n, afeidx, b);
  }
  ZOLMABUF_FREE(task, afeidx);
  ZOLMABUF_FREE(task, b);
  return result;
}

void zolmaacc_destroy(zlmtaskt *task)
{
  zolmaacc_list &a = listof(task);
  SYSENV_FREE(task->sys, a.dom);
  SYSENV_FREE(task->sys, a.start);
  SYSENV_FREE(task->sys, a.afeidx);
  freeb(task, &a.b);
  // Resets counts and pointers together, so the list is empty and could be filled again.
  a = zolmaacc_list{};
}

int32_t zolmaacc_markvars(zlmtaskt *task, int32_t *marks)
{
  // Cleared once up front, because forstacked only adds marks: a variable found in several AFEs
  // stays marked, and one found in none stays 0.
  std::fill_n(marks, task->numvar, 0);
  return forstacked(task,
                    [&](int64_t, int64_t afe) { return zolmaf_marknzcols(task, afe, marks); });
}

int32_t zolmaacc_markbarvars(zlmtaskt *task, int32_t *marks)
{
  std::fill_n(marks, task->numbarvar, 0);
  if (task->numbarvar == 0) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  // A failed buffer allocation leaves its code in result, which skips the scan; both buffers are
  // still released on the common path below.
  if (result == 0)
    result = forstacked(task, [&](int64_t, int64_t afe) {
      return forbarfentries(task, afe, cols, entries, [&](int64_t e) {
        // Entries are turned into their semidefinite variable, so repeated use of the same
        // variable just sets the same mark again.
        marks[zolmabarf_getentrybarvar(task, e)] = 1;
        return ZLM_RES_OK;
      });
    });
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  return result;
}

// ---- Exported functions ------------------------------------------------------------------

ZLMrescodee ZLM_appendaccs(ZLMtask_t task, ZLMint64t numaccs, const ZLMint64t *domidxs,
                           ZLMint64t numafeidx, const ZLMint64t *afeidxlist, const ZLMrealt *b)
{
  return appendaccs(task, numaccs, domidxs, numafeidx, afeidxlist, b);
}

ZLMrescodee ZLM_appendacc(ZLMtask_t task, ZLMint64t domidx, ZLMint64t numafeidx,
                          const ZLMint64t *afeidxlist, const ZLMrealt *b)
{
  // A single ACC is a list of length one, so it passes the same checks and its domain size must
  // equal numafeidx.
  return appendaccs(task, 1, &domidx, numafeidx, afeidxlist, b);
}

ZLMrescodee ZLM_appendaccseq(ZLMtask_t task, ZLMint64t domidx, ZLMint64t numafeidx,
                             ZLMint64t afeidxfirst, const ZLMrealt *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadomain_checkidx(task, domidx)) return r;
  if (const int32_t r = checkdims(task, 1, &domidx, numafeidx)) return r;
  if (numafeidx <= 0) return ZLM_RES_OK;
  if (const int32_t r = zolmaafe_checkidx(task, afeidxfirst)) return r;
  // The AFEs are consecutive, so checking both ends covers all of them. With first 4 and 3
  // indexes, 4 and 6 are checked.
  if (const int32_t r = zolmaafe_checkidx(task, afeidxfirst + numafeidx - 1)) return r;
  if (const int32_t r = checkb(task, numafeidx, b)) return r;
  return appendchecked(task, 1, &domidx, numafeidx, nullptr, afeidxfirst, b);
}

ZLMrescodee ZLM_appendaccsseq(ZLMtask_t task, ZLMint64t numaccs, const ZLMint64t *domidxs,
                              ZLMint64t numafeidx, ZLMint64t afeidxfirst, const ZLMrealt *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadomain_checkidxlist(task, numaccs, domidxs)) return r;
  if (const int32_t r = checkdims(task, numaccs, domidxs, numafeidx)) return r;
  if (const int32_t r = zolmaafe_checkidx(task, afeidxfirst)) return r;
  if (numafeidx > 0)
    if (const int32_t r = zolmaafe_checkidx(task, afeidxfirst + numafeidx - 1)) return r;
  if (const int32_t r = checkb(task, numafeidx, b)) return r;
  // The null list makes every ACC continue the run of AFE indexes where the one before it stopped.
  return appendchecked(task, numaccs, domidxs, numafeidx, nullptr, afeidxfirst, b);
}

ZLMrescodee ZLM_putacclist(ZLMtask_t task, ZLMint64t numaccs, const ZLMint64t *accidxs,
                           const ZLMint64t *domidxs, ZLMint64t numafeidx,
                           const ZLMint64t *afeidxlist, const ZLMrealt *b)
{
  return putacclist(task, numaccs, accidxs, domidxs, numafeidx, afeidxlist, b);
}

ZLMrescodee ZLM_putacc(ZLMtask_t task, ZLMint64t accidx, ZLMint64t domidx, ZLMint64t numafeidx,
                       const ZLMint64t *afeidxlist, const ZLMrealt *b)
{
  // The ACC keeps its index even if the new domain is larger and its entries move.
  return putacclist(task, 1, &accidx, &domidx, numafeidx, afeidxlist, b);
}

ZLMrescodee ZLM_putaccb(ZLMtask_t task, ZLMint64t accidx, ZLMint64t lengthb, const ZLMrealt *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  const int64_t n = dimof(task, accidx);
  // The length matters only when b is given. A null b sets all n constants to zero whatever
  // lengthb says.
  if (b && lengthb != n)
    return resreport_err_acc_afe_domain_mismatch(__FILE__, __LINE__, task, lengthb, n);
  if (const int32_t r = checkb(task, n, b)) return r;
  // Written straight into the ACC's slot; its size does not change, so no room is needed.
  double *dst = listof(task).b + listof(task).start[accidx];
  if (b)
    std::copy_n(b, n, dst);
  else
    std::fill_n(dst, n, 0.0);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putaccbj(ZLMtask_t task, ZLMint64t accidx, ZLMint64t j, ZLMrealt bj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  const int64_t n = dimof(task, accidx);
  if (j < 0 || j >= n)
    return resreport_err_acc_invalid_entry_index(__FILE__, __LINE__, task, j, accidx, n);
  if (!zolmaframe_isfinite(bj)) return resreport_err_invalid_b(__FILE__, __LINE__, task, 0);
  listof(task).b[listof(task).start[accidx] + j] = bj;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putmaxnumacc(ZLMtask_t task, ZLMint64t maxnumacc)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // A request below the present room is accepted without effect, except that 0 with no ACCs frees
  // the arrays.
  return zolmaacc_setmaxnumacc(task, maxnumacc);
}

ZLMrescodee ZLM_getnumacc(ZLMtask_t task, ZLMint64t *numacc)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numacc) *numacc = listof(task).num;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccn(ZLMtask_t task, ZLMint64t accidx, ZLMint64t *n)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  if (n) *n = dimof(task, accidx);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccdomain(ZLMtask_t task, ZLMint64t accidx, ZLMint64t *domidx)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  if (domidx) *domidx = listof(task).dom[accidx];
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccafeidxlist(ZLMtask_t task, ZLMint64t accidx, ZLMint64t *afeidxlist)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  // The caller's array needs as many elements as ZLM_getaccn reports for this ACC.
  if (afeidxlist) std::copy_n(zolmaacc_getafeidx(task, accidx), dimof(task, accidx), afeidxlist);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccb(ZLMtask_t task, ZLMint64t accidx, ZLMrealt *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmaacc_checkindex(task, accidx)) return r;
  if (b) std::copy_n(zolmaacc_getb(task, accidx), dimof(task, accidx), b);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccntot(ZLMtask_t task, ZLMint64t *n)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (n) *n = zolmaacc_getdimtot(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccs(ZLMtask_t task, ZLMint64t *domidxlist, ZLMint64t *afeidxlist, ZLMrealt *b)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const zolmaacc_list &a = listof(task);
  int64_t pos = 0;
  for (int64_t i = 0; i < a.num; ++i) {
    const int64_t n = dimof(task, i);
    // Each output may be null on its own. Domains take one element per ACC, while AFE indexes and
    // b are stacked in ACC order and need the total reported by ZLM_getaccntot.
    if (domidxlist) domidxlist[i] = a.dom[i];
    if (afeidxlist) std::copy_n(zolmaacc_getafeidx(task, i), n, afeidxlist + pos);
    if (b) std::copy_n(zolmaacc_getb(task, i), n, b + pos);
    pos += n;
  }
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getaccfnumnz(ZLMtask_t task, ZLMint64t *accfnnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  // When the stacked rows are the AFEs themselves the answer is that of the whole F, without a
  // pass over the rows.
  if (stackisidentity(task)) return ZLM_getafefnumnz(task, accfnnz);
  int64_t total = 0;
  const int32_t r = forstacked(task, [&](int64_t, int64_t afe) {
    int32_t n = 0;
    const int32_t c = ZLM_getafefrownumnz(task, afe, &n);
    // Counts add up per use: an AFE with 4 nonzeros listed in two ACCs gives 8. The sum is 64-bit
    // although each row count is 32-bit.
    total += n;
    return c;
  });
  // The output is written only on success, so a failure leaves the caller's value alone.
  if (r == 0 && accfnnz) *accfnnz = total;
  return r;
}

ZLMrescodee ZLM_getaccftrip(ZLMtask_t task, ZLMint64t *frow, ZLMint32t *fcol, ZLMrealt *fval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (stackisidentity(task)) return ZLM_getafeftrip(task, frow, fcol, fval);
  int64_t pos = 0;
  return forstacked(task, [&](int64_t row, int64_t afe) {
    // An output the caller leaves out (null) is skipped, as in the
    // affine-expression triplets.
    int32_t n = 0;
    const int32_t c =
        ZLM_getafefrow(task, afe, &n, fcol ? fcol + pos : nullptr, fval ? fval + pos : nullptr);
    // The row number is the stacked position, not the AFE index. It can be filled in only after
    // the row has been read, since n is known then.
    if (c == 0 && frow) std::fill_n(frow + pos, n, row);
    // pos advances even when outputs are null, so the arrays that are given stay aligned with each
    // other.
    pos += n;
    return c;
  });
}

ZLMrescodee ZLM_getaccgvector(ZLMtask_t task, ZLMrealt *g)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!g) return ZLM_RES_OK;
  return forstacked(task, [&](int64_t row, int64_t afe) {
    // g is gathered by stacked row, so the constant of an AFE appears once for every entry that
    // uses it.
    g[row] = task->afeg[afe];
    return ZLM_RES_OK;
  });
}

ZLMrescodee ZLM_getaccbarfnumblocktriplets(ZLMtask_t task, ZLMint64t *numtrip)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (stackisidentity(task)) return ZLM_getafebarfnumblocktriplets(task, numtrip);
  // Set to 0 before the allocations, so a failure below leaves 0 rather than a partial count.
  if (numtrip) *numtrip = 0;
  int32_t result = 0;
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t total = 0;
  if (result == 0)
    result = forstacked(task, [&](int64_t, int64_t afe) {
      return forbarfentries(task, afe, cols, entries, [&](int64_t e) {
        int64_t len = 0;
        const int32_t c = zolmaafe_barfpatternlen(task, e, &len);
        // One entry can stand for several block triplets, so pattern lengths are added, not
        // entries.
        total += len;
        return c;
      });
    });
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  if (result == 0 && numtrip) *numtrip = total;
  return result;
}

ZLMrescodee ZLM_getaccbarfblocktriplet(ZLMtask_t task, ZLMint64t maxnumtrip, ZLMint64t *numtrip,
                                       ZLMint64t *acc_afe, ZLMint32t *bar_var, ZLMint32t *blk_row,
                                       ZLMint32t *blk_col, ZLMrealt *blk_val)
{
  // Cleared even before the task check, so every failure detected here returns with the count at
  // 0.
  if (numtrip) *numtrip = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (stackisidentity(task))
    return ZLM_getafebarfblocktriplet(task, maxnumtrip, numtrip, acc_afe, bar_var, blk_row, blk_col,
                                      blk_val);
  int32_t result = 0;
  int64_t *cols = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t *entries = ZOLMABUF_ALLOC(task, task->numbarvar, int64_t, &result);
  int64_t pos = 0;
  if (result == 0)
    result = forstacked(task, [&](int64_t row, int64_t afe) {
      return forbarfentries(task, afe, cols, entries, [&](int64_t e) {
        // pos is passed by address and carries on across entries and rows, so the triplets follow
        // each other in the output. row replaces the AFE index as the first coordinate, and
        // maxnumtrip is the caller's limit on the arrays.
        return zolmaafe_barftriplets(task, e, row, maxnumtrip, &pos, acc_afe, bar_var, blk_row,
                                     blk_col, blk_val);
      });
    });
  ZOLMABUF_FREE(task, cols);
  ZOLMABUF_FREE(task, entries);
  // The number written is reported only when the whole scan succeeded.
  if (result == 0 && numtrip) *numtrip = pos;
  return result;
}
