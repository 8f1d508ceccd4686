// Counts and capacities of a task's constraints, variables, legacy cones and
// matrix variables, the capacity and packing of the shared quadratic-term
// arrays, and the appending of items.
//
// Every per-item store is allocated at its family's capacity, so an append
// within the capacity only writes the new slots; beyond it the capacity
// grows to old + max(old, request) (matrix variables: max(2 count, count +
// request)). A capacity change allocates all fresh arrays first and installs
// them only when every allocation succeeded (ZLM_RES_ERR_SPACE otherwise,
// with the old arrays kept).
#include <algorithm>
#include <climits>

#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

// ---- Internal readers ---------------------------------------------------------------

int32_t zolmadat_getnumcon(const zlmtaskt *task) { return task->numcon; }
int32_t zolmadat_getnumvar(const zlmtaskt *task) { return task->numvar; }
int32_t zolmadat_getnumcone(const zlmtaskt *task) { return task->numcone; }
int32_t zolmadat_getnumbarvar(const zlmtaskt *task) { return task->numbarvar; }
int32_t zolmadat_getmaxnumcon(const zlmtaskt *task) { return task->maxnumcon; }
int32_t zolmadat_getmaxnumvar(const zlmtaskt *task) { return task->maxnumvar; }
int32_t zolmadat_getmaxnumcone(const zlmtaskt *task) { return task->maxnumcone; }
int32_t zolmadat_getmaxnumbarvar(const zlmtaskt *task) { return task->maxnumbarvar; }
int32_t zolmadat_getnumintvar(const zlmtaskt *task) { return task->numintvar; }
const char *zolmadat_gettaskname(const zlmtaskt *task)
{
  // A null name is turned into an empty string, so the result is never null.
  return task->taskname ? task->taskname : "";
}
int32_t zolmadat_getdimbarvar(const zlmtaskt *task, int32_t j) { return task->barvardim[j]; }
const int32_t *zolmadat_getbarvardims(const zlmtaskt *task) { return task->barvardim; }
int64_t zolmadat_getbarvaroffset(const zlmtaskt *task, int32_t j) { return task->barvaroffset[j]; }

// Entries in the packed lower triangle of a symmetric matrix of order d: order 4 gives 10. The
// arithmetic is in 64 bits because order 70000 already gives 2450035000, more than an int32_t
// holds.
int64_t zolmadat_getlenbarvar(const zlmtaskt *task, int32_t j)
{
  const int64_t d = task->barvardim[j];
  return d * (d + 1) / 2;
}

// Summed from the dimensions on every call, so it costs one step per matrix variable.
int64_t zolmadat_getlenbarvartot(const zlmtaskt *task)
{
  int64_t total = 0;
  for (int32_t j = 0; j < task->numbarvar; ++j) total += zolmadat_getlenbarvar(task, j);
  return total;
}

// ---- Constraint capacity -----------------------------------------------------------------

ZLMrescodee ZLM_putmaxnumcon(ZLMtask_t task, ZLMint32t maxnumcon)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t m = maxnumcon, old = task->maxnumcon, n = task->numcon;
  if (m == old) return ZLM_RES_OK;
  // The capacity may shrink, but not below the constraints in use. As the count is not negative,
  // this refuses negative requests as well.
  if (m < n) return resreport_err_maxnumcon(__FILE__, __LINE__, task, m, n);
  // Name slot, bound key and bounds of each constraint, and its start and
  // end in the constraint matrix.
  constexpr size_t conbytes = 3 * sizeof(int64_t) + sizeof(int32_t) + 2 * sizeof(double);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, conbytes)) return r;
  // The matrix store can fail by itself and goes before the allocations below, so returning here
  // leaves no fresh array to free.
  if (const int32_t r = zolmaa_setmaxnumcon(task, m)) return r;
  zolmabarcnbara_setmaxnumcon(task, m);

  // The quadratic ranges of the constraints are optional. Without them qb and qe stay null, which
  // must not be taken for a failed allocation.
  const bool hasq = task->qconbeg != nullptr;
  int32_t *qb = hasq ? zolmadat_alloc<int32_t>(task, m) : nullptr;
  int32_t *qe = hasq ? zolmadat_alloc<int32_t>(task, m) : nullptr;
  auto *slots = zolmadat_alloc<int64_t>(task, m);
  auto *bk = zolmadat_alloc<int32_t>(task, m);
  auto *bl = zolmadat_alloc<double>(task, m);
  auto *bu = zolmadat_alloc<double>(task, m);
  // The capacity goes along with each pointer because m may be 0 here; ZLM_putmaxnumvar handles 0
  // separately and can test the plain pointers.
  const bool got = (!hasq || (zolmadat_got(qb, m) && zolmadat_got(qe, m))) &&
                   zolmadat_got(slots, m) && zolmadat_got(bk, m) && zolmadat_got(bl, m) &&
                   zolmadat_got(bu, m);
  // Resizing the solutions is the last step that can fail, and it is not tried when an array is
  // missing. Up to this point the task's own arrays are untouched, so freeing the fresh ones is
  // enough.
  if (!got || !zolmasol_resizecons(task, m)) {
    for (void *p : {static_cast<void *>(qb), static_cast<void *>(qe),
                    static_cast<void *>(slots), static_cast<void *>(bk),
                    static_cast<void *>(bl), static_cast<void *>(bu)})
      if (p) SYSENV_FREE(task->sys, p);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  if (hasq) {
    // n is the number of existing entries to carry over. Slots from n up to the new capacity hold
    // nothing meaningful until an append fills them.
    zolmadat_install(task, task->qconbeg, qb, n);
    zolmadat_install(task, task->qconend, qe, n);
  }
  zolmanam_onmaxnumcon(task, slots);
  zolmadat_install(task, task->bkc, bk, n);
  zolmadat_install(task, task->blc, bl, n);
  zolmadat_install(task, task->buc, bu, n);
  task->maxnumcon = m;
  if (m > old) logmsg_expandmaxnumcon(task, old, m);
  return ZLM_RES_OK;
}

// ---- Variable capacity ----------------------------------------------------------------------

namespace {

// Packs the members of all cones in cone order to the front of mem.
int32_t packmembers(zlmtaskt *task, int32_t *mem)
{
  // Rewrites conebeg and coneend while it copies, so mem must not be conemem, and the caller must
  // be certain to install mem afterwards. Ranges [5, 8) and [0, 2) become [0, 3) and [3, 5), and
  // the result is 5.
  int32_t top = 0;
  for (int32_t k = 0; k < task->numcone; ++k) {
    const int32_t b = task->conebeg[k], e = task->coneend[k];
    std::copy(task->conemem + b, task->conemem + e, mem + top);
    task->conebeg[k] = top;
    top += e - b;
    task->coneend[k] = top;
  }
  return top;
}

// Reached only with numvar 0, since ZLM_putmaxnumvar refuses a capacity below the count first. No
// values need saving, and the cone member arrays go too because they are sized by the variable
// capacity.
int32_t dropallvars(zlmtaskt *task)
{
  zolmadat_release(task, task->c);
  zolmadat_release(task, task->bkx);
  zolmadat_release(task, task->blx);
  zolmadat_release(task, task->bux);
  zolmadat_release(task, task->vartype);
  zolmadat_release(task, task->conemem);
  zolmadat_release(task, task->conemark);
  task->conememfree = 0;
  zolmanam_onmaxnumvar(task, nullptr);
  zolmasol_resizevars(task, 0);
  task->maxnumvar = 0;
  return zolmaa_setmaxnumvar(task, 0);
}

}  // namespace

ZLMrescodee ZLM_putmaxnumvar(ZLMtask_t task, ZLMint32t maxnumvar)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t m = maxnumvar, old = task->maxnumvar, n = task->numvar;
  if (m == old) return ZLM_RES_OK;
  if (m < n) return resreport_err_maxnumvar(__FILE__, __LINE__, task, m, n);
  if (m == 0) return dropallvars(task);
  // Objective coefficient, name slot, bound key, bounds and type of each
  // variable, and its start and end in the constraint matrix.
  constexpr size_t varbytes = 2 * sizeof(int32_t) + 3 * sizeof(int64_t) + 3 * sizeof(double);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, varbytes)) return r;
  // Both stores that keep their own per-variable data are resized before anything is allocated
  // here, so an error from either can be returned directly.
  if (const int32_t r = zolmaa_setmaxnumvar(task, m)) return r;
  if (const int32_t r = zolmaafe_onmaxnumvar(task, m)) return r;

  // The member and mark arrays exist only while there is cone capacity. Without it they are left
  // out here, and growcones creates them later at the variable capacity then in force.
  const bool cones = task->maxnumcone > 0;
  auto *c = zolmadat_alloc<double>(task, m);
  auto *slots = zolmadat_alloc<int64_t>(task, m);
  auto *bk = zolmadat_alloc<int32_t>(task, m);
  auto *bl = zolmadat_alloc<double>(task, m);
  auto *bu = zolmadat_alloc<double>(task, m);
  // Zeroed because ZLM_appendvars reads the type slot of a new variable before it writes it.
  auto *types = zolmadat_calloc<int32_t>(task, m);
  int32_t *mem = cones ? zolmadat_alloc<int32_t>(task, m) : nullptr;
  int32_t *mark = cones ? zolmadat_calloc<int32_t>(task, m) : nullptr;
  // m is above 0 here, so a null pointer means that the allocation failed.
  const bool got = c && slots && bk && bl && bu && types && (!cones || (mem && mark));
  if (!got || !zolmasol_resizevars(task, m)) {
    for (void *p : {static_cast<void *>(c), static_cast<void *>(slots), static_cast<void *>(bk),
                    static_cast<void *>(bl), static_cast<void *>(bu), static_cast<void *>(types),
                    static_cast<void *>(mem), static_cast<void *>(mark)})
      if (p) SYSENV_FREE(task->sys, p);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  zolmadat_install(task, task->c, c, n);
  zolmanam_onmaxnumvar(task, slots);
  zolmadat_install(task, task->bkx, bk, n);
  zolmadat_install(task, task->blx, bl, n);
  zolmadat_install(task, task->bux, bu, n);
  // The first time there is no old type array, hence nothing to carry over; the same test guards
  // conemark below.
  zolmadat_install(task, task->vartype, types, task->vartype ? n : 0);
  if (cones) {
    // Runs only after everything that can fail has succeeded, because it changes the cone ranges
    // to fit mem. The members are then already in place, so conemem is swapped by hand rather than
    // installed with a copy.
    const int32_t members = packmembers(task, mem);
    zolmadat_release(task, task->conemem);
    task->conemem = mem;
    zolmadat_install(task, task->conemark, mark, task->conemark ? n : 0);
    // After packing there are no gaps, so all slots past the members are free: capacity 20 with 5
    // members leaves 15.
    task->conememfree = m - members;
  }
  task->maxnumvar = m;
  if (m > old) logmsg_expandmaxnumvar(task, old, m);
  return ZLM_RES_OK;
}

// ---- Cone capacity ---------------------------------------------------------------------

namespace {

// Called for capacity 0, which is accepted only when no cone exists. The member arrays go as well,
// so a later first cone starts again through the first branch of growcones.
void dropallcones(zlmtaskt *task)
{
  zolmadat_release(task, task->conetype);
  zolmadat_release(task, task->conebeg);
  zolmadat_release(task, task->coneend);
  zolmadat_release(task, task->conepar);
  zolmanam_onmaxnumcone(task, nullptr);
  zolmadat_release(task, task->conemem);
  zolmadat_release(task, task->conemark);
  task->conememfree = 0;
  task->maxnumcone = 0;
}

// The per-cone arrays at capacity m (and the member arrays when there were
// no cones before); false with nothing changed when memory is short.
bool growcones(zlmtaskt *task, int32_t m)
{
  const int32_t nv = task->maxnumvar, n = task->numcone;
  // Coming from capacity 0, the member arrays must be created along with the per-cone ones. Their
  // length is the variable capacity, which may be 0, so their pointers are checked together with
  // nv; m is above 0 and the others need only a null test.
  const bool first = task->maxnumcone == 0;
  int32_t *mem = first ? zolmadat_alloc<int32_t>(task, nv) : nullptr;
  int32_t *mark = first ? zolmadat_calloc<int32_t>(task, nv) : nullptr;
  auto *type = zolmadat_alloc<int32_t>(task, m);
  auto *beg = zolmadat_alloc<int32_t>(task, m);
  auto *end = zolmadat_alloc<int32_t>(task, m);
  auto *par = zolmadat_alloc<double>(task, m);
  auto *slots = zolmadat_alloc<int64_t>(task, m);
  const bool got = (!first || (zolmadat_got(mem, nv) && zolmadat_got(mark, nv))) && type &&
                   beg && end && par && slots;
  if (!got) {
    for (void *p : {static_cast<void *>(mem), static_cast<void *>(mark),
                    static_cast<void *>(type), static_cast<void *>(beg),
                    static_cast<void *>(end), static_cast<void *>(par),
                    static_cast<void *>(slots)})
      if (p) SYSENV_FREE(task->sys, p);
    return false;
  }
  // No cone holds members yet, so every slot is free and the zeroed marks say that no variable is
  // in a cone.
  if (first) {
    task->conemem = mem;
    task->conemark = mark;
    task->conememfree = nv;
  }
  zolmadat_install(task, task->conetype, type, n);
  zolmadat_install(task, task->conebeg, beg, n);
  zolmadat_install(task, task->coneend, end, n);
  zolmadat_install(task, task->conepar, par, n);
  zolmanam_onmaxnumcone(task, slots);
  task->maxnumcone = m;
  return true;
}

}  // namespace

ZLMrescodee ZLM_putmaxnumcone(ZLMtask_t task, ZLMint32t maxnumcone)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t m = maxnumcone, old = task->maxnumcone;
  if (m == old) return ZLM_RES_OK;
  // Refuses to cut off existing cones, and any negative request with it. ZLM_putcone and the
  // appends rely on every cone index below numcone having a slot.
  if (m < task->numcone) return resreport_err_maxnumcone(__FILE__, __LINE__, task, m);
  // Type, member range, parameter and name slot of each cone.
  constexpr size_t conebytes = 3 * sizeof(int32_t) + sizeof(double) + sizeof(int64_t);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, conebytes)) return r;
  if (m == 0)
    dropallcones(task);
  else if (!growcones(task, m))
    return resreport_err_space(__FILE__, __LINE__, task);
  // Solutions whose cone parts cannot follow are deleted so that none is
  // left inconsistent, and the caller learns of it.
  if (!zolmasol_resizecones(task, m)) {
    // By now the cone arrays already have the new capacity, and they keep it although an error is
    // returned.
    zolmasol_deleteall(task);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  if (m > old) logmsg_expandmaxnumcone(task, old, m);
  return ZLM_RES_OK;
}

// ---- Matrix-variable capacity -----------------------------------------------------------------

ZLMrescodee ZLM_putmaxnumbarvar(ZLMtask_t task, ZLMint32t maxnumbarvar)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int32_t m = maxnumbarvar, old = task->maxnumbarvar, n = task->numbarvar;
  if (m < n) return resreport_err_maxnumbarvar(__FILE__, __LINE__, task, m, n);
  // Tested before the equal-capacity shortcut, so asking for 0 releases the stores even when the
  // capacity is 0 already. The check above ensures that no matrix variable is left.
  if (m == 0) {
    zolmadat_release(task, task->barvardim);
    zolmadat_release(task, task->barvaroffset);
    task->maxnumbarvar = 0;
    zolmabarcnbara_destroy(task);
    zolmaafe_onmaxnumbarvar(task, 0);
    zolmanam_onmaxnumbarvar(task, nullptr);
    return ZLM_RES_OK;
  }
  if (m == old) return ZLM_RES_OK;
  // Name slot, dimension and offset of each matrix variable, and its column
  // count, head and tail in the matrix-variable part of the expressions.
  constexpr size_t barvarbytes = 5 * sizeof(int64_t) + sizeof(int32_t);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, m, barvarbytes)) return r;
  auto *slots = zolmadat_alloc<int64_t>(task, m);
  auto *dim = zolmadat_alloc<int32_t>(task, m);
  auto *offset = zolmadat_alloc<int64_t>(task, m);
  // r keeps the first error, and each later step runs only while it is ZLM_RES_OK, so one cleanup
  // below serves all failures. The task's own arrays are replaced only after that.
  int32_t r = slots && dim && offset ? ZLM_RES_OK : resreport_err_space(__FILE__, __LINE__, task);
  if (r == ZLM_RES_OK) r = zolmabarcnbara_setmaxnumbarvar(task, m);
  if (r == ZLM_RES_OK) r = zolmaafe_onmaxnumbarvar(task, m);
  if (r != ZLM_RES_OK) {
    for (void *p : {static_cast<void *>(slots), static_cast<void *>(dim),
                    static_cast<void *>(offset)})
      if (p) SYSENV_FREE(task->sys, p);
    return r;
  }
  zolmanam_onmaxnumbarvar(task, slots);
  zolmadat_install(task, task->barvardim, dim, n);
  zolmadat_install(task, task->barvaroffset, offset, n);
  task->maxnumbarvar = m;
  if (m > old) logmsg_expandmaxnumbarvar(task, old, m);
  return ZLM_RES_OK;
}

// Narrows a 64-bit request for the 32-bit function. Too large a value gets its own error, and one
// below INT32_MIN is reported as INT32_MIN, the lowest the message can carry. Other negative
// values pass on and are refused there as below the count.
ZLMrescodee ZLM_putmaxnumcon64(ZLMtask_t task, ZLMint64t maxnumcon)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumcon > INT32_MAX) return resreport_err_max_num_con_exceeded(__FILE__, __LINE__, task);
  if (maxnumcon < INT32_MIN)
    return resreport_err_maxnumcon(__FILE__, __LINE__, task, INT32_MIN, task->numcon);
  return ZLM_putmaxnumcon(task, static_cast<int32_t>(maxnumcon));
}

// Follows the same narrowing as ZLM_putmaxnumcon64: a request of -5 reaches ZLM_putmaxnumvar and
// is refused there, while one below INT32_MIN is refused here, since the cast would change its
// value.
ZLMrescodee ZLM_putmaxnumvar64(ZLMtask_t task, ZLMint64t maxnumvar)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (maxnumvar > INT32_MAX) return resreport_err_max_num_var_exceeded(__FILE__, __LINE__, task);
  if (maxnumvar < INT32_MIN)
    return resreport_err_maxnumvar(__FILE__, __LINE__, task, INT32_MIN, task->numvar);
  return ZLM_putmaxnumvar(task, static_cast<int32_t>(maxnumvar));
}

// ---- Quadratic-term arrays ------------------------------------------------------------------

int64_t zolmadat_getqnzused(const zlmtaskt *task)
{
  // Adds up the range lengths instead of subtracting qnzfree from the capacity, so slots that no
  // range covers are not counted as used.
  int64_t used = task->qobjend - task->qobjbeg;
  if (task->qconbeg)
    for (int32_t i = 0; i < task->numcon; ++i) used += task->qconend[i] - task->qconbeg[i];
  return used;
}

namespace {

// Copies the objective's range and then every constraint's to the front of
// the fresh arrays and sets the new ranges; returns the slots filled.
int32_t packq(zlmtaskt *task, int32_t *si, int32_t *sj, double *v)
{
  int32_t top = 0;
  // b and e are references, so moving a range also updates it in the task. The source is read from
  // the old arrays throughout, which is why the target must be separate: objective [4, 6) and
  // constraint 0 at [0, 3) become [0, 2) and [2, 5), and the result is 5.
  auto move = [&](int32_t &b, int32_t &e) {
    const int32_t len = e - b;
    std::copy(task->qsubi + b, task->qsubi + e, si + top);
    std::copy(task->qsubj + b, task->qsubj + e, sj + top);
    std::copy(task->qval + b, task->qval + e, v + top);
    b = top;
    top += len;
    e = top;
  };
  move(task->qobjbeg, task->qobjend);
  if (task->qconbeg)
    for (int32_t i = 0; i < task->numcon; ++i) move(task->qconbeg[i], task->qconend[i]);
  return top;
}

// Goes up to maxnumcon rather than numcon, so slots of constraints not yet appended are set as
// well.
void emptyranges(zlmtaskt *task)
{
  task->qobjbeg = task->qobjend = 0;
  if (task->qconbeg)
    for (int32_t i = 0; i < task->maxnumcon; ++i) task->qconbeg[i] = task->qconend[i] = 0;
}

}  // namespace

// With grow set, n is the room wanted beyond the terms in use; otherwise n is the exact new
// capacity. Either way the terms end up packed. With 30 used of 100, growing by 50 needs 80, so
// the arrays stay and 70 slots become free; growing by 90 needs 120, so they are replaced and 90
// are free.
int32_t zolmadat_resizeqnz(zlmtaskt *task, int32_t grow, int64_t n)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const int64_t used = zolmadat_getqnzused(task);
  int64_t target = n;
  bool replace = false;
  if (grow) {
    target = n + used;
    if (n < 0 || target > INT32_MAX) return resreport_err_space(__FILE__, __LINE__, task);
    replace = task->maxnumqnz < target;
  } else {
    // Terms in use cannot be cut off. An unchanged capacity is no shortcut: the arrays are kept
    // but still packed.
    if (n < used || n > INT32_MAX) return resreport_err_maxnumqnz(__FILE__, __LINE__, task);
    replace = n != task->maxnumqnz;
  }
  // Row, column and value of each term.
  constexpr size_t qnzbytes = 2 * sizeof(int32_t) + sizeof(double);
  if (const int32_t r = zolmasys_checkroom(__FILE__, __LINE__, task, target, qnzbytes)) return r;
  // Possible only with no terms in use, so nothing is lost. The empty ranges are reset because
  // their old positions would point into released arrays.
  if (target == 0) {
    zolmadat_release(task, task->qsubi);
    zolmadat_release(task, task->qsubj);
    zolmadat_release(task, task->qval);
    task->maxnumqnz = task->qnzfree = 0;
    emptyranges(task);
    return ZLM_RES_OK;
  }
  // Fresh arrays are needed even when the old ones are kept, since packing in range order could
  // overwrite terms that have not been moved yet.
  auto *si = zolmadat_alloc<int32_t>(task, target);
  auto *sj = zolmadat_alloc<int32_t>(task, target);
  auto *v = zolmadat_alloc<double>(task, target);
  if (!si || !sj || !v) {
    for (void *p : {static_cast<void *>(si), static_cast<void *>(sj), static_cast<void *>(v)})
      if (p) SYSENV_FREE(task->sys, p);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // From here the ranges describe the fresh arrays, not the old ones. Nothing below can fail, so
  // the two are brought back into agreement in either branch.
  const int32_t top = packq(task, si, sj, v);
  if (replace) {
    // The carry-over count is 0 because packq has already filled the fresh arrays.
    zolmadat_install(task, task->qsubi, si, 0);
    zolmadat_install(task, task->qsubj, sj, 0);
    zolmadat_install(task, task->qval, v, 0);
    task->maxnumqnz = static_cast<int32_t>(target);
  } else {
    // The capacity is enough, so the packed terms are copied back and the fresh arrays serve as
    // scratch.
    std::copy(si, si + top, task->qsubi);
    std::copy(sj, sj + top, task->qsubj);
    std::copy(v, v + top, task->qval);
    for (void *p : {static_cast<void *>(si), static_cast<void *>(sj), static_cast<void *>(v)})
      SYSENV_FREE(task->sys, p);
  }
  task->qnzfree = task->maxnumqnz - top;
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_putmaxnumqnz(ZLMtask_t task, ZLMint64t maxnumqnz)
{
  return zolmadat_resizeqnz(task, 0, maxnumqnz);
}

// ---- Getters ---------------------------------------------------------------------------

namespace {

// Shared body of the count getters. The value is worked out by the caller before the task is
// checked here, so each getter must guard its own read against a null task. A null out is accepted
// and nothing is stored.
template <class T>
int32_t store(zlmtaskt *task, T *out, T value)
{
  if (const int32_t r = zolmadat_checkreadtask(task)) return r;
  if (out) *out = value;
  return ZLM_RES_OK;
}

}  // namespace

// The 0 for a null task only avoids reading through the pointer; whether the call succeeds is up
// to the check in store.
ZLMrescodee ZLM_getmaxnumcon(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->maxnumcon : 0); }
ZLMrescodee ZLM_getmaxnumvar(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->maxnumvar : 0); }
ZLMrescodee ZLM_getmaxnumcone(ZLMtask_t t, ZLMint32t *n)
{
  return store(t, n, t ? t->maxnumcone : 0);
}
ZLMrescodee ZLM_getmaxnumbarvar(ZLMtask_t t, ZLMint32t *n)
{
  return store(t, n, t ? t->maxnumbarvar : 0);
}
ZLMrescodee ZLM_getnumcon(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->numcon : 0); }
ZLMrescodee ZLM_getnumvar(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->numvar : 0); }
ZLMrescodee ZLM_getnumcone(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->numcone : 0); }
ZLMrescodee ZLM_getnumbarvar(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->numbarvar : 0); }
ZLMrescodee ZLM_getnumintvar(ZLMtask_t t, ZLMint32t *n) { return store(t, n, t ? t->numintvar : 0); }

ZLMrescodee ZLM_getdimbarvarj(ZLMtask_t task, ZLMint32t j, ZLMint32t *dimbarvarj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkbarvaridx(task, "j", j)) return r;
  if (dimbarvarj) *dimbarvarj = task->barvardim[j];
  return ZLM_RES_OK;
}

// Returns the packed length in 64 bits, as it can exceed the 32-bit range even though the order
// fits in it. The index is checked first because the internal reader does not check it.
ZLMrescodee ZLM_getlenbarvarj(ZLMtask_t task, ZLMint32t j, ZLMint64t *lenbarvarj)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (const int32_t r = zolmadat_checkbarvaridx(task, "j", j)) return r;
  if (lenbarvarj) *lenbarvarj = zolmadat_getlenbarvar(task, j);
  return ZLM_RES_OK;
}

// ---- Appending --------------------------------------------------------------------------

namespace {

// The capacity after growth for count + num items.
int32_t grown(int32_t capacity, int32_t num)
{
  // Capacity 10 grows to 20 for 3 more items and to 35 for 25 more. The count never exceeds the
  // capacity, so the result covers count + num; the cap at INT32_MAX does not spoil this, as the
  // callers have refused larger sums.
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{capacity} + std::max(capacity, num), INT32_MAX));
}

}  // namespace

ZLMrescodee ZLM_appendcons(ZLMtask_t task, ZLMint32t num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num < 0) return resreport_err_negative_append(__FILE__, __LINE__, task, num, "constraints");
  const int32_t n = task->numcon;
  // Summed in 64 bits, after which the plain 32-bit n + num used below cannot overflow.
  if (int64_t{n} + num > INT32_MAX)
    return resreport_err_max_num_con_exceeded(__FILE__, __LINE__, task);
  if (n + num > task->maxnumcon)
    if (const int32_t r = ZLM_putmaxnumcon(task, grown(task->maxnumcon, num))) return r;
  // The step that can fail comes before the new slots are written and the count is raised, so an
  // error leaves numcon as it was.
  if (const int32_t r = zolmaa_appendrows(task, num)) return r;
  zolmabarcnbara_appendcons(task, num);
  zolmanam_onappendcons(task, num);
  // New constraints start out free, that is, without bounds.
  for (int32_t i = n; i < n + num; ++i) task->bkc[i] = ZLM_BK_FR;
  // Each new constraint gets an empty quadratic range; zolmadat_getqnzused and packq read the
  // ranges of all constraints below numcon and would otherwise meet leftover values.
  if (task->qconbeg)
    for (int32_t i = n; i < n + num; ++i) task->qconbeg[i] = task->qconend[i] = 0;
  // The count is raised after the matrix and name stores have been extended but before the
  // solutions are, so the hooks see different values of numcon and their order matters.
  task->numcon = n + num;
  zolmasol_appendcons(task, num);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_appendvars(ZLMtask_t task, ZLMint32t num)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num < 0) return resreport_err_negative_append(__FILE__, __LINE__, task, num, "variables");
  const int32_t n = task->numvar;
  if (int64_t{n} + num > INT32_MAX)
    return resreport_err_max_num_var_exceeded(__FILE__, __LINE__, task);
  if (n + num > task->maxnumvar)
    if (const int32_t r = ZLM_putmaxnumvar(task, grown(task->maxnumvar, num))) return r;
  // Both calls can fail and run before the per-variable slots are written, so numvar keeps its old
  // value on an error.
  if (const int32_t r = zolmaa_appendcols(task, num)) return r;
  if (const int32_t r = zolmaafe_onappendvars(task, num)) return r;
  zolmanam_onappendvars(task, num);
  // A new variable is fixed at 0 with objective coefficient 0 until its bounds are changed. Its
  // mark must be 0, or the overlap test for cones would take it for a member of one.
  for (int32_t j = n; j < n + num; ++j) {
    task->c[j] = 0.0;
    task->bkx[j] = ZLM_BK_FX;
    task->blx[j] = task->bux[j] = 0.0;
    if (task->conemark) task->conemark[j] = 0;
  }
  task->numvar = n + num;
  for (int32_t j = n; j < n + num; ++j) {
    // A slot that still says integer is taken out of numintvar before it is overwritten as
    // continuous. This reads the slot, hence the zeroed array in ZLM_putmaxnumvar.
    if (task->vartype[j] == ZLM_VAR_TYPE_INT) --task->numintvar;
    task->vartype[j] = ZLM_VAR_TYPE_CONT;
  }
  zolmasol_appendvars(task, num);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_appendbarvars(ZLMtask_t task, ZLMint32t num, const ZLMint32t *dim)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (num < 0)
    return resreport_err_negative_append(__FILE__, __LINE__, task, num, "matrix variables");
  // Returns before dim is looked at, so a null dim is accepted when nothing is appended.
  if (num == 0) return ZLM_RES_OK;
  if (!dim) return resreport_err_null_pointer(__FILE__, __LINE__, task, "dim");
  // The packed lower triangles of all matrix variables are indexed in 64
  // bits: an order that would carry their total length past 2^63 - 1 is
  // refused as well.
  int64_t total = zolmadat_getlenbarvartot(task);
  // The whole list is checked before anything changes, so one bad order refuses all of them.
  for (int32_t k = 0; k < num; ++k) {
    if (dim[k] <= 0) return resreport_err_bar_var_dim(__FILE__, __LINE__, task, dim[k]);
    const int64_t len = int64_t{dim[k]} * (int64_t{dim[k]} + 1) / 2;
    // Compared by subtraction because total + len could itself overflow. len cannot: even the
    // largest 32-bit order gives a length of about 2^61.
    if (len > INT64_MAX - total) return resreport_err_bar_var_dim(__FILE__, __LINE__, task, dim[k]);
    total += len;
  }
  const int32_t n = task->numbarvar;
  if (int64_t{n} + num > INT32_MAX) return resreport_err_space(__FILE__, __LINE__, task);
  if (n + num > task->maxnumbarvar) {
    // Growth follows the count, not the old capacity: 4 matrix variables plus 1 ask for 8, and 4
    // plus 10 ask for 14.
    const int64_t want = std::max<int64_t>(2 * int64_t{n}, int64_t{n} + num);
    if (const int32_t r =
            ZLM_putmaxnumbarvar(task, static_cast<int32_t>(std::min<int64_t>(want, INT32_MAX))))
      return r;
  }
  zolmabarcnbara_appendbarvars(task, num, dim);
  if (const int32_t r = zolmaafe_onappendbarvars(task, num)) return r;
  zolmanam_onappendbarvars(task, num);
  // Offsets are running sums of the packed lengths, continued from the last existing matrix
  // variable. Orders 3 and 2 appended to an empty task get offsets 0 and 6, and the next one would
  // start at 9.
  int64_t offset = n > 0 ? task->barvaroffset[n - 1] + zolmadat_getlenbarvar(task, n - 1) : 0;
  for (int32_t k = 0; k < num; ++k) {
    task->barvardim[n + k] = dim[k];
    task->barvaroffset[n + k] = offset;
    offset += int64_t{dim[k]} * (int64_t{dim[k]} + 1) / 2;
  }
  // Raised last, so that the calls above still find the old count in the task.
  task->numbarvar = n + num;
  return ZLM_RES_OK;
}
