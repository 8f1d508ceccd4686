// Quadratic terms of the objective and the constraints: lower-triangle
// entries (row >= column) over the variables, kept in the task's shared
// arrays qsubi, qsubj, qval, where the objective and each constraint own one
// contiguous range.
//
// A bulk put checks every entry (indexes, triangle, finite values) before it
// touches the store, so a refused call leaves every term as it was; then it
// reuses the owner's range when the new entries fit and otherwise moves the
// owner to the top of the arrays, growing and packing them when short. The
// accepted entries whose absolute value exceeds ZLM_DPAR_DATA_TOL_QIJ are
// copied and normalized: grouped by column in order of first occurrence and
// duplicates added. A negative count is refused with 1226.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/symmat.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmaframe.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// False for NaN as well as for both infinities, since a comparison with NaN does not hold.
bool isfinitevalue(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// First slot of the free tail. With maxnumqnz = 100 and qnzfree = 30 it is 70, and slots 70 to 99
// are free. Slots below it may still be gaps left by owners that moved or shrank; qnzfree does not
// count those.
int32_t top(const zlmtaskt *task) { return task->maxnumqnz - task->qnzfree; }

// The normalization work of the bulk puts: 4 numvar int32 and numvar doubles.
struct qwork {
  zlmtaskt *task;
  int32_t *iwork = nullptr;
  double *dwork = nullptr;

  explicit qwork(zlmtaskt *t) : task(t) {}
  // Releasing in the destructor lets the puts return from any point after take. Both pointers
  // start as null, so the destructor also runs on an object whose take was not reached or failed.
  ~qwork()
  {
    zolmabuf_releaset(task, 0, &dwork);
    zolmabuf_releaset(task, 0, &iwork);
  }
  int32_t take()
  {
    int32_t r = ZLM_RES_OK;
    // The product is formed in 64 bits, as 4 * numvar overflows int32 from 536870912 variables on.
    // normalize passes the same two lengths on, so the sizes here and there must change together.
    ZOLMABUF_GET(task, 4 * int64_t{task->numvar}, 0, &iwork, &r);
    ZOLMABUF_GET(task, task->numvar, 0, &dwork, &r);
    return r;
  }
  // Normalizes [b, e) and returns the new end.
  int32_t normalize(int32_t b, int32_t e)
  {
    // The end goes through a 64-bit local because symmat_normalize takes its address as int64.
    // Adding duplicates can only shorten the range, so the result is not above e and narrows back
    // without loss.
    int64_t end = e;
    const int64_t n = task->numvar;
    symmat_normalize(task->sys, task->numvar, b, e, &end, task->qsubi, task->qsubj, task->qval,
                     4 * n, iwork, n, dwork);
    return static_cast<int32_t>(end);
  }
};

// Copies the entries above the tolerance to the slots from at; the count.
int32_t copyentries(zlmtaskt *task, int32_t at, int32_t num, const int32_t *subi,
                    const int32_t *subj, const double *val, double tol)
{
  int32_t out = at;
  for (int32_t t = 0; t < num; ++t) {
    // Strict and written as a negation: a value whose size equals the tolerance is dropped. With a
    // tolerance of 0 exactly the zeros go.
    if (!(std::fabs(val[t]) > tol)) continue;
    task->qsubi[out] = subi[t];
    task->qsubj[out] = subj[t];
    task->qval[out] = val[t];
    ++out;
  }
  return out - at;
}

// Reports the first bad entry with its position t and does not change the store. Both indexes are
// tested before the triangle, so the triangle error is given for valid variables only. Diagonal
// entries, subi equal to subj, pass.
int32_t checkobjentries(zlmtaskt *task, int32_t num, const int32_t *subi, const int32_t *subj,
                        const double *val)
{
  const char *f = __FILE__;
  const int l = __LINE__;
  const int32_t n = task->numvar;
  if (const int32_t r =
          zolmaframe_checkarrays(task, num, {{subi, "qosubi"}, {subj, "qosubj"}, {val, "qoval"}}))
    return r;
  for (int32_t t = 0; t < num; ++t) {
    if (subi[t] < 0) return resreport_err_index_arr_is_too_small(f, l, task, subi[t], "qosubi", t, 0);
    if (subi[t] >= n) return resreport_err_index_arr_is_too_large(f, l, task, subi[t], "qosubi", t, n);
    if (subj[t] < 0) return resreport_err_index_arr_is_too_small(f, l, task, subj[t], "qosubj", t, 0);
    if (subj[t] >= n) return resreport_err_index_arr_is_too_large(f, l, task, subj[t], "qosubj", t, n);
    if (subj[t] > subi[t]) return resreport_err_qobj_upper_triangle(f, l, task, subi[t], subj[t]);
    if (!isfinitevalue(val[t])) return resreport_err_inv_qobj_val(f, l, task, val[t], t);
  }
  return ZLM_RES_OK;
}

// Same tests as checkobjentries with the argument names and errors of a constraint; k is used for
// the reports alone and must have been checked by the caller.
int32_t checkconkentries(zlmtaskt *task, int32_t k, int32_t num, const int32_t *subi,
                         const int32_t *subj, const double *val)
{
  const char *f = __FILE__;
  const int l = __LINE__;
  const int32_t n = task->numvar;
  if (const int32_t r =
          zolmaframe_checkarrays(task, num, {{subi, "qcsubi"}, {subj, "qcsubj"}, {val, "qcval"}}))
    return r;
  for (int32_t t = 0; t < num; ++t) {
    if (subi[t] < 0) return resreport_err_index_arr_is_too_small(f, l, task, subi[t], "qcsubi", t, 0);
    if (subi[t] >= n) return resreport_err_index_arr_is_too_large(f, l, task, subi[t], "qcsubi", t, n);
    if (subj[t] < 0) return resreport_err_index_arr_is_too_small(f, l, task, subj[t], "qcsubj", t, 0);
    if (subj[t] >= n) return resreport_err_index_arr_is_too_large(f, l, task, subj[t], "qcsubj", t, n);
    if (subj[t] > subi[t])
      return resreport_err_qcon_upper_triangle(f, l, task, subi[t], subj[t], k);
    if (!isfinitevalue(val[t])) return resreport_err_inv_qcon_val(f, l, task, k, subi[t], subj[t]);
  }
  return ZLM_RES_OK;
}

// The per-constraint ranges, zero-filled, when they are absent.
int32_t makeranges(zlmtaskt *task)
{
  // The two arrays exist together or not at all, which is why the rest of the code tests qconbeg
  // alone. With maxnumcon at 0 the call succeeds and they stay absent, so success does not by
  // itself mean that they are there.
  if (task->qconbeg || task->maxnumcon <= 0) return ZLM_RES_OK;
  task->qconbeg = zolmadat_calloc<int32_t>(task, task->maxnumcon);
  task->qconend = zolmadat_calloc<int32_t>(task, task->maxnumcon);
  if (task->qconbeg && task->qconend) return ZLM_RES_OK;
  // One of the two allocations may have succeeded; both are released so that no half pair remains.
  zolmadat_release(task, task->qconbeg);
  zolmadat_release(task, task->qconend);
  return resreport_err_space(__FILE__, __LINE__, task);
}

// Room for num entries at the top for the owner whose range is [b, e): the
// range is emptied for the growth and restored when it fails.
int32_t movetotop(zlmtaskt *task, int32_t &b, int32_t &e, int32_t num, int64_t growth)
{
  if (num > task->qnzfree) {
    const int32_t oldb = b, olde = e;
    // b and e are references into the task, so the resize sees this owner as empty and need not
    // keep its old entries when it packs. The caller is about to replace them anyway.
    b = e = 0;
    if (const int32_t r = zolmadat_resizeqnz(task, 1, growth)) {
      b = oldb;
      e = olde;
      return r;
    }
  }
  // top is read after the resize, which can change both the capacity and the free count. qnzfree
  // is not lowered here: the caller does that once it knows how many slots to charge. Without a
  // resize the old range simply becomes a gap.
  b = e = top(task);
  return ZLM_RES_OK;
}

}  // namespace

// ---- Bulk puts -------------------------------------------------------------------------------

ZLMrescodee ZLM_putqobj(ZLMtask_t task, ZLMint32t numqonz, const ZLMint32t *qosubi,
                        const ZLMint32t *qosubj, const ZLMrealt *qoval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numqonz < 0)
    return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numqonz, "numqonz");
  const double tol = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_QIJ);
  zolmasol_resetstatus(task);
  if (numqonz == 0) {
    // An empty range is enough to drop the terms. The slots are not given back to qnzfree.
    task->qobjbeg = task->qobjend = 0;
    return ZLM_RES_OK;
  }
  if (const int32_t r = checkobjentries(task, numqonz, qosubi, qosubj, qoval)) return r;
  qwork w(task);
  if (const int32_t r = w.take()) return r;
  // The comparison is strict. With the range [10, 15), four entries give 14 < 15 and are written
  // in place, while five give 15 < 15 and go to the top.
  const bool inplace = task->qobjbeg + numqonz < task->qobjend;
  if (!inplace)
    if (const int32_t r = movetotop(task, task->qobjbeg, task->qobjend, numqonz, numqonz))
      return r;
  const int32_t copied = copyentries(task, task->qobjbeg, numqonz, qosubi, qosubj, qoval, tol);
  task->qobjend = w.normalize(task->qobjbeg, task->qobjbeg + copied);
  // Charges the copied entries, not those left after normalizing: with 6 entries, 1 below the
  // tolerance and 2 of the rest merged, 5 slots are charged and 4 are in use. top then lies at or
  // above qobjend, so no later owner can overlap. In place the slots were charged before, and
  // nothing is taken.
  if (!inplace) task->qnzfree -= copied;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putqconk(ZLMtask_t task, ZLMint32t k, ZLMint32t numqcnz, const ZLMint32t *qcsubi,
                         const ZLMint32t *qcsubj, const ZLMrealt *qcval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numqcnz < 0)
    return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numqcnz, "numqcnz");
  if (const int32_t r = zolmadat_checkconidx(task, "k", k)) return r;
  if (numqcnz == 0) {
    // Without ranges no constraint has terms, so there is nothing to empty and no reason to
    // allocate them.
    if (task->qconbeg) task->qconbeg[k] = task->qconend[k] = 0;
    return ZLM_RES_OK;
  }
  qwork w(task);
  if (const int32_t r = w.take()) return r;
  if (const int32_t r = checkconkentries(task, k, numqcnz, qcsubi, qcsubj, qcval)) return r;
  zolmasol_resetstatus(task);
  if (const int32_t r = makeranges(task)) return r;
  // Bound after makeranges, since the arrays may not exist before it. As references they let
  // movetotop empty and move the range in the task itself.
  int32_t &b = task->qconbeg[k], &e = task->qconend[k];
  if (b + numqcnz < e) {
    e = b;
  } else {
    // Passes at least the current capacity as growth, where ZLM_putqobj passes just its own count.
    // Filling many constraints one after another thus asks for large steps instead of a small one
    // per constraint.
    const int64_t growth = std::max(task->maxnumqnz, numqcnz);
    if (const int32_t r = movetotop(task, b, e, numqcnz, growth)) return r;
    // The full count is charged before copying, including entries that the tolerance will drop;
    // these and merged duplicates remain as a gap behind e.
    task->qnzfree -= numqcnz;
  }
  const double tol = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_QIJ);
  const int32_t copied = copyentries(task, b, numqcnz, qcsubi, qcsubj, qcval, tol);
  e = w.normalize(b, b + copied);
  return ZLM_RES_OK;
}

namespace {

// Checks like the single-constraint version and counts the entries of each constraint on the way.
// nzk needs numcon zeros on entry. The counts include entries that the tolerance will later drop,
// so they are upper bounds for what fillqcon writes. After an error they are incomplete and must
// not be used.
int32_t checkqconentries(zlmtaskt *task, int32_t num, const int32_t *subk, const int32_t *subi,
                         const int32_t *subj, const double *val, int32_t *nzk)
{
  const char *f = __FILE__;
  const int l = __LINE__;
  const int32_t n = task->numvar;
  if (const int32_t r = zolmaframe_checkarrays(
          task, num, {{subk, "qcsubk"}, {subi, "qcsubi"}, {subj, "qcsubj"}, {val, "qcval"}}))
    return r;
  for (int32_t t = 0; t < num; ++t) {
    if (subk[t] < 0 || subk[t] >= task->numcon)
      return resreport_err_inv_qcon_subk(f, l, task, subk[t], t);
    if (subi[t] < 0) return resreport_err_qcon_subi_too_small(f, l, task, subi[t], t, 0);
    if (subi[t] >= n) return resreport_err_qcon_subi_too_large(f, l, task, subi[t], t, n);
    if (subj[t] < 0 || subj[t] >= n) return resreport_err_inv_qcon_subj(f, l, task, subj[t], t);
    if (subj[t] > subi[t])
      return resreport_err_qcon_upper_triangle(f, l, task, subi[t], subj[t], subk[t]);
    if (!isfinitevalue(val[t])) return resreport_err_inv_qcon_val(f, l, task, subk[t], subi[t], subj[t]);
    ++nzk[subk[t]];
  }
  return ZLM_RES_OK;
}

// Gives every constraint k a range of nzk[k] slots from the top and fills
// it with its accepted entries in input order.
void fillqcon(zlmtaskt *task, int32_t num, const int32_t *subk, const int32_t *subi,
              const int32_t *subj, const double *val, const int32_t *nzk)
{
  const double tol = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_QIJ);
  for (int32_t k = 0; k < task->numcon; ++k) {
    // The counts add up to num, for which ZLM_putqcon has just requested room, so this stop guards
    // an internal rule and not user input.
    if (nzk[k] > task->qnzfree)
      zolmasys_fatalstop(task, __FILE__, __LINE__, "Out of q space nzk[%d]=%d numqcnz=%d surpqnz=%d",
                         k, nzk[k], num, task->qnzfree);
    // The start must be read before qnzfree is lowered, because top depends on it. With counts 2,
    // 0, 3 and top at 10 the ranges start at 10, 12 and 12, and top ends at 15.
    task->qconbeg[k] = top(task);
    task->qconend[k] = task->qconbeg[k];
    task->qnzfree -= nzk[k];
  }
  for (int32_t t = 0; t < num; ++t) {
    if (!(std::fabs(val[t]) > tol)) continue;
    // qconend serves as the write position of its constraint: it starts at qconbeg and moves up by
    // one per accepted entry. As nzk counted every entry, it cannot run into the next constraint's
    // range.
    const int32_t at = task->qconend[subk[t]]++;
    task->qsubi[at] = subi[t];
    task->qsubj[at] = subj[t];
    task->qval[at] = val[t];
  }
}

}  // namespace

// Every constraint's terms are replaced; the objective's stay.
ZLMrescodee ZLM_putqcon(ZLMtask_t task, ZLMint32t numqcnz, const ZLMint32t *qcsubk,
                        const ZLMint32t *qcsubi, const ZLMint32t *qcsubj, const ZLMrealt *qcval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (numqcnz < 0)
    return resreport_err_arg_is_too_small(__FILE__, __LINE__, task, numqcnz, "numqcnz");
  zolmasol_resetstatus(task);
  const int32_t m = task->numcon;
  // With no constraints a null result is no error: nothing is counted, as checkqconentries refuses
  // every subk when numcon is 0.
  auto *nzk = zolmadat_calloc<int32_t>(task, m);
  if (m > 0 && !nzk) return resreport_err_space(__FILE__, __LINE__, task);
  // From here on errors are carried in r instead of being returned at once, so that nzk and saved
  // are released at the single exit below.
  int32_t r = checkqconentries(task, numqcnz, qcsubk, qcsubi, qcsubj, qcval, nzk);
  if (!r) r = makeranges(task);
  qwork w(task);
  int32_t *saved = nullptr;
  if (!r) r = w.take();
  if (!r) ZOLMABUF_GET(task, 2 * int64_t{m}, 0, &saved, &r);
  // Holds the old starts in the first m places of saved and the old ends in the next m. The ranges
  // are emptied before the resize so that the replaced terms need not be kept, and are put back if
  // it fails. The objective's range is left alone, which keeps its terms.
  if (!r && task->qconbeg) {
    std::copy(task->qconbeg, task->qconbeg + m, saved);
    std::copy(task->qconend, task->qconend + m, saved + m);
    std::fill(task->qconbeg, task->qconbeg + m, 0);
    std::fill(task->qconend, task->qconend + m, 0);
    r = zolmadat_resizeqnz(task, 1, numqcnz);
    if (r) {
      std::copy(saved, saved + m, task->qconbeg);
      std::copy(saved + m, saved + 2 * m, task->qconend);
    }
  }
  if (!r && task->qconbeg) {
    fillqcon(task, numqcnz, qcsubk, qcsubi, qcsubj, qcval, nzk);
    // A constraint without entries keeps the empty range from fillqcon. One whose entries were all
    // below the tolerance is normalized as an empty range.
    for (int32_t k = 0; k < m; ++k)
      if (nzk[k] > 0) task->qconend[k] = w.normalize(task->qconbeg[k], task->qconend[k]);
  }
  zolmabuf_releaset(task, 0, &saved);
  zolmadat_release(task, nzk);
  return r;
}

// Sets one objective term: it overwrites an existing entry, removes it when the new value is not
// above the tolerance, or appends a new one. The caller must give the lower triangle, i >= j,
// although ZLM_getqobjij accepts both orders.
ZLMrescodee ZLM_putqobjij(ZLMtask_t task, ZLMint32t i, ZLMint32t j, ZLMrealt qoij)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "i", i)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  if (j > i) return resreport_err_qobj_upper_triangle(__FILE__, __LINE__, task, i, j);
  if (!isfinitevalue(qoij)) return resreport_err_inv_qobj_val(__FILE__, __LINE__, task, qoij, 0);
  int32_t found = -1;
  for (int32_t t = task->qobjbeg; t < task->qobjend && found < 0; ++t)
    if ((task->qsubi[t] == i && task->qsubj[t] == j) || (task->qsubi[t] == j && task->qsubj[t] == i))
      found = t;
  const double tol = zolmatask_getdou(task, ZLM_DPAR_DATA_TOL_QIJ);
  if (!(std::fabs(qoij) > tol)) {
    if (found >= 0) {
      // Removes by moving the last entry into the hole, so the order of the terms may change. With
      // the range [10, 14) and the entry at 11, slot 13 is copied to 11 and the end becomes 13. If
      // the entry is itself the last, it is copied onto itself. The freed slot is not returned to
      // qnzfree.
      const int32_t last = --task->qobjend;
      task->qsubi[found] = task->qsubi[last];
      task->qsubj[found] = task->qsubj[last];
      task->qval[found] = task->qval[last];
    }
    return ZLM_RES_OK;
  }
  if (found >= 0) {
    task->qval[found] = qoij;
    return ZLM_RES_OK;
  }
  const int32_t len = task->qobjend - task->qobjbeg;
  // Room for the case below in which the whole range moves: len copies plus the new entry. With
  // len = 3 it needs 4 slots and asks for 8, leaving some for further single puts. Positions are
  // read again afterwards, since the resize may pack the arrays.
  if (const int32_t r = zolmadat_resizeqnz(task, 1, 2 * int64_t{len} + 2)) return r;
  const int32_t at = top(task);
  // The range can grow by one slot only if it ends at the free tail; otherwise it is copied there
  // first. With maxnumqnz = 20, qnzfree = 10 and the range [2, 5), the entries go to 10 to 12, the
  // new one to 13, and qnzfree falls to 6. Source and target do not overlap, as used ranges end at
  // or below top.
  if (task->qobjend != at) {
    std::copy(task->qsubi + task->qobjbeg, task->qsubi + task->qobjend, task->qsubi + at);
    std::copy(task->qsubj + task->qobjbeg, task->qsubj + task->qobjend, task->qsubj + at);
    std::copy(task->qval + task->qobjbeg, task->qval + task->qobjend, task->qval + at);
    task->qobjbeg = at;
    task->qobjend = at + len;
    task->qnzfree -= len;
  }
  const int32_t slot = task->qobjend++;
  --task->qnzfree;
  task->qsubi[slot] = i;
  task->qsubj[slot] = j;
  task->qval[slot] = qoij;
  return ZLM_RES_OK;
}

// ---- Getters -------------------------------------------------------------------------------

namespace {

// Also covers a task whose ranges were not allocated yet: its constraints have no terms.
int32_t qconcount(const zlmtaskt *task, int32_t k)
{
  return task->qconbeg ? task->qconend[k] - task->qconbeg[k] : 0;
}

// The output arrays need e - b places each. It cannot fail; the fixed result lets the caller
// return it directly.
int32_t copyrange(zlmtaskt *task, int32_t b, int32_t e, int32_t *subi, int32_t *subj, double *val)
{
  std::copy(task->qsubi + b, task->qsubi + e, subi);
  std::copy(task->qsubj + b, task->qsubj + e, subj);
  std::copy(task->qval + b, task->qval + e, val);
  return ZLM_RES_OK;
}

}  // namespace

ZLMrescodee ZLM_getnumqobjnz64(ZLMtask_t task, ZLMint64t *numqonz)
{
  if (const int32_t r = zolmadat_checktask(task)) {
    if (numqonz) *numqonz = -1;
    return r;
  }
  if (numqonz) *numqonz = zolmadat_getnumqobjnz(task);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumqobjnz(ZLMtask_t task, ZLMint32t *numqonz)
{
  // Set in advance so that -1 remains on every failure, including a count that does not fit into
  // int32.
  if (numqonz) *numqonz = -1;
  int64_t n = 0;
  if (const int32_t r = ZLM_getnumqobjnz64(task, &n)) return r;
  int32_t narrow = 0;
  if (const int32_t r = zolmasys_toint32(task, __FILE__, __LINE__, &narrow, n)) return r;
  if (numqonz) *numqonz = narrow;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumqconknz64(ZLMtask_t task, ZLMint32t k, ZLMint64t *numqcnz)
{
  if (numqcnz) *numqcnz = 0;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "k", k)) return r;
  if (numqcnz) *numqcnz = qconcount(task, k);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getnumqconknz(ZLMtask_t task, ZLMint32t k, ZLMint32t *numqcnz)
{
  if (numqcnz) *numqcnz = 0;
  int64_t n = 0;
  if (const int32_t r = ZLM_getnumqconknz64(task, k, &n)) return r;
  // The plain cast is enough here: the count is a difference of two int32 positions in the same
  // range.
  if (numqcnz) *numqcnz = static_cast<int32_t>(n);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getqobj64(ZLMtask_t task, ZLMint64t maxnumqonz, ZLMint64t *numqonz,
                          ZLMint32t *qosubi, ZLMint32t *qosubj, ZLMrealt *qoval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int64_t count = zolmadat_getnumqobjnz(task);
  // Written before the capacity test, so a caller whose arrays are too short still learns the size
  // it needs.
  if (numqonz) *numqonz = count;
  if (maxnumqonz < count) return resreport_err_negative_surplus(__FILE__, __LINE__, task);
  if (const int32_t r = zolmaframe_checkarrays(
          task, count, {{qosubi, "qosubi"}, {qosubj, "qosubj"}, {qoval, "qoval"}}))
    return r;
  return copyrange(task, task->qobjbeg, task->qobjend, qosubi, qosubj, qoval);
}

ZLMrescodee ZLM_getqobj(ZLMtask_t task, ZLMint32t maxnumqonz, ZLMint32t *numqonz,
                        ZLMint32t *qosubi, ZLMint32t *qosubj, ZLMrealt *qoval)
{
  int64_t n = 0;
  // The count goes into a local first. If the 64-bit call refuses, for example for lack of room,
  // *numqonz is left as it was.
  if (const int32_t r = ZLM_getqobj64(task, maxnumqonz, &n, qosubi, qosubj, qoval)) return r;
  int32_t narrow = 0;
  if (const int32_t r = zolmasys_toint32(task, __FILE__, __LINE__, &narrow, n)) return r;
  if (numqonz) *numqonz = narrow;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getqconk64(ZLMtask_t task, ZLMint32t k, ZLMint64t maxnumqcnz, ZLMint64t *numqcnz,
                           ZLMint32t *qcsubi, ZLMint32t *qcsubj, ZLMrealt *qcval)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkconidx(task, "k", k)) {
    if (numqcnz) *numqcnz = 0;
    return r;
  }
  const int64_t count = qconcount(task, k);
  if (numqcnz) *numqcnz = count;
  // Must stay ahead of the lines below: a count of 0 can mean that qconbeg is absent, and then
  // reading qconbeg[k] would use a null pointer. It also lets an empty constraint succeed whatever
  // maxnumqcnz is.
  if (count == 0) return ZLM_RES_OK;
  if (maxnumqcnz < count) return resreport_err_negative_surplus(__FILE__, __LINE__, task);
  const int32_t b = task->qconbeg[k], e = task->qconend[k];
  // Each output is optional here, so a caller may fetch, say, the values alone.
  if (qcsubi) std::copy(task->qsubi + b, task->qsubi + e, qcsubi);
  if (qcsubj) std::copy(task->qsubj + b, task->qsubj + e, qcsubj);
  if (qcval) std::copy(task->qval + b, task->qval + e, qcval);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getqconk(ZLMtask_t task, ZLMint32t k, ZLMint32t maxnumqcnz, ZLMint32t *numqcnz,
                         ZLMint32t *qcsubi, ZLMint32t *qcsubj, ZLMrealt *qcval)
{
  int64_t n = 0;
  if (const int32_t r = ZLM_getqconk64(task, k, maxnumqcnz, &n, qcsubi, qcsubj, qcval)) return r;
  int32_t narrow = 0;
  if (const int32_t r = zolmasys_toint32(task, __FILE__, __LINE__, &narrow, n)) return r;
  if (numqcnz) *numqcnz = narrow;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getqobjij(ZLMtask_t task, ZLMint32t i, ZLMint32t j, ZLMrealt *qoij)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "i", i)) return r;
  if (const int32_t r = zolmadat_checkvaridx(task, "j", j)) return r;
  // Adds up all matching entries in either order of the indexes, so (i, j) and (j, i) give the
  // same result. A term that is not stored gives 0.0.
  double sum = 0.0;
  for (int32_t t = task->qobjbeg; t < task->qobjend; ++t)
    if ((task->qsubi[t] == i && task->qsubj[t] == j) || (task->qsubi[t] == j && task->qsubj[t] == i))
      sum += task->qval[t];
  if (qoij) *qoij = sum;
  return ZLM_RES_OK;
}

// Reports the capacity of the arrays shared by the objective and the constraints, free slots and
// gaps included, not the number of stored terms.
ZLMrescodee ZLM_getmaxnumqnz64(ZLMtask_t task, ZLMint64t *maxnumqnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumqnz) *maxnumqnz = task->maxnumqnz;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getmaxnumqnz(ZLMtask_t task, ZLMint32t *maxnumqnz)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumqnz) *maxnumqnz = task->maxnumqnz;
  return ZLM_RES_OK;
}
