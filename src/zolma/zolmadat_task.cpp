// Whole-task operations on the problem data: emptying a task in place (used
// by resizing and deletion) and copying a task into a new one.
//
// Emptying removes every item and sets every capacity to 0, keeping the
// parameters, the task name, the channels, handlers and callbacks; a failure
// inside it is a consistency failure of the task. A copy is built through
// the exported put functions, so the copy's data passes the same checks and
// warnings as the source's did; a copy that fails part-way stays with the
// caller, who deletes it.
#include <algorithm>

#include "cpub/sossm.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmabarcnbara.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmadat_hooks.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Does nothing on ZLM_RES_OK. Otherwise the code is reported as fatal and, as nothing is returned,
// the caller gets no sign of it: zolmadat_cleartask has to test r itself where a later step
// depends on it.
void mustsucceed(zlmtaskt *task, int32_t r)
{
  if (r != ZLM_RES_OK)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "Clearing the task failed: %d", r);
}

// Resets the marks by walking the members of the current cones, so it needs conebeg, coneend and
// numcone still intact. A mark holds the cone index plus one, so members of cone 2 carry 3, and 0
// means no cone. With no cones the loop never touches the arrays.
void clearcones(zlmtaskt *task)
{
  for (int32_t k = 0; k < task->numcone; ++k)
    for (int32_t t = task->conebeg[k]; t < task->coneend[k]; ++t)
      task->conemark[task->conemem[t]] = 0;
  task->numcone = 0;
  zolmanam_dropconeindex(task);
}

// The first failing call ends the chain and its code is returned; the capacities after it then
// stay as they were.
int32_t zerocapacities(zlmtaskt *task)
{
  int32_t r = ZLM_putmaxnumcon(task, 0);
  if (!r) r = ZLM_putmaxnumvar(task, 0);
  if (!r) r = ZLM_putmaxnumcone(task, 0);
  if (!r) r = ZLM_putmaxnumbarvar(task, 0);
  if (!r) r = zolmaacc_setmaxnumacc(task, 0);
  if (!r) r = zolmadjc_setmaxnumdjc(task, 0);
  if (!r) r = zolmaafe_setmaxnumafe(task, 0);
  return r;
}

}  // namespace

// Accepts null. The order matters: cones go while their variables still exist, items go before
// their capacities are set to 0, and the stores are cleared after that.
void zolmadat_cleartask(zlmtaskt *task)
{
  if (!task) return;
  zolmasol_deleteall(task);
  bsimplex_free(task);
  zolmasimng_freestate(task);

  zolmasol_resetstatus(task);
  // Equal ends make the objective's range of quadratic terms empty.
  task->qobjbeg = task->qobjend = 0;
  zolmadat_release(task, task->qconbeg);
  zolmadat_release(task, task->qconend);
  zolmadomain_clear(task);
  // Must precede zolmadat_dropvars, since the marks are indexed by variable.
  clearcones(task);
  zolmadat_dropvars(task, task->numvar);
  zolmadat_dropcons(task, task->numcon);
  // The same tail drop as in ZLM_removebarvars, here for all matrix variables. The two drop calls
  // count differently: the first takes the number removed, the second the number kept. With 3
  // matrix variables they get 3 and 0.
  if (task->numbarvar > 0) {
    zolmasol_resetstatus(task);
    zolmabarcnbara_dropbarvars(task, task->numbarvar);
    zolmaafe_dropbarvars(task, 0);
    zolmanam_dropbarvarindex(task);
    task->numbarvar = 0;
  }
  zolmaacc_removelast(task, zolmaacc_getnumacc(task));
  zolmadjc_removelast(task, zolmadjc_getnumdjc(task));

  const int32_t r = zerocapacities(task);
  mustsucceed(task, r);
  zolmaafe_clear(task);
  zolmaa_freestore(task);
  if (task->symmat) sossm_clear(task->symmat);
  zolmabarcnbara_destroy(task);
  // Tried only when the capacities were set, so one failure is not followed by a second report
  // from here.
  if (r == ZLM_RES_OK) mustsucceed(task, zolmadat_resizeqnz(task, 0, 0));

  zolmabuf_releaseall(task);
  zolmadat_release(task, task->vartype);
  task->numintvar = 0;
  zolmainfo_clear(task);
}

// ---- Copying ---------------------------------------------------------------------------------

namespace {

// Capacities and sizes of the copy.
int32_t copysizes(zlmtaskt *copy, zlmtaskt *source)
{
  // The tolerance is set before copylinear puts the first column. ZLM_clonetask already passed the
  // constraint and variable capacities to ZLM_maketask, so only the others are set here.
  int32_t r = zolmaa_putatruncatetol(copy, zolmaa_getatruncatetol(source));
  if (!r) r = zolmaa_putmaxnumanz(copy, zolmaa_getmaxnumanz(source));
  if (!r) r = ZLM_putmaxnumcone(copy, source->maxnumcone);
  if (!r) r = zolmadat_resizeqnz(copy, 0, source->maxnumqnz);
  // The items must exist before copylinear fills them by slice and by column.
  if (!r) r = ZLM_appendvars(copy, source->numvar);
  if (!r) r = ZLM_appendcons(copy, source->numcon);
  return r;
}

// Objective, bounds, types, matrix columns and sense.
int32_t copylinear(zlmtaskt *copy, zlmtaskt *source)
{
  const int32_t m = source->numcon, n = source->numvar;
  int32_t r = ZLM_putcslice(copy, 0, n, source->c);
  if (!r) r = ZLM_putcfix(copy, source->cfix);
  if (!r) r = ZLM_putconboundslice(copy, 0, m, source->bkc, source->blc, source->buc);
  if (!r) r = ZLM_putvarboundslice(copy, 0, n, source->bkx, source->blx, source->bux);
  // Both start as null because the releases below run whatever r is. One pair of arrays serves
  // every column, and a column has no more than numcon entries.
  int32_t *sub = nullptr;
  double *val = nullptr;
  ZOLMABUF_GET(source, std::max(source->maxnumcon, source->maxnumvar), 0, &sub, &r);
  ZOLMABUF_GET(source, std::max(source->maxnumcon, source->maxnumvar), 0, &val, &r);
  for (int32_t j = 0; !r && j < n; ++j) {
    r = ZLM_putvartype(copy, j, zolmadat_getvartype(source, j));
    int32_t nz = 0;
    if (!r) r = zolmaa_getcol(source, j, &nz, sub, val);
    if (!r) r = zolmaa_putcol(copy, j, nz, sub, val);
  }
  zolmabuf_releaset(source, 0, &val);
  zolmabuf_releaset(source, 0, &sub);
  if (!r) r = ZLM_putobjsense(copy, source->objsense);
  return r;
}

// One set of arrays, as long as the largest single group of terms, serves the objective and each
// constraint in turn. With 4 objective terms and constraints of 2 and 7 terms, most is 7.
int32_t copyquadratic(zlmtaskt *copy, zlmtaskt *source)
{
  int64_t most = zolmadat_getnumqobjnz(source);
  if (source->qconbeg)
    for (int32_t i = 0; i < source->numcon; ++i)
      most = std::max<int64_t>(most, source->qconend[i] - source->qconbeg[i]);
  if (most == 0) return ZLM_RES_OK;
  auto *si = zolmadat_alloc<int32_t>(source, most);
  auto *sj = zolmadat_alloc<int32_t>(source, most);
  auto *v = zolmadat_alloc<double>(source, most);
  // zolmadat_alloc gives no code, so a null pointer is turned into the space error here. The
  // releases at the end run on this path too.
  int32_t r = si && sj && v ? ZLM_RES_OK : resreport_err_space(__FILE__, __LINE__, source);
  int32_t count = 0;
  if (!r) r = ZLM_getqobj(source, static_cast<int32_t>(most), &count, si, sj, v);
  if (!r && count > 0) r = ZLM_putqobj(copy, count, si, sj, v);
  // Without qconbeg no constraint has quadratic terms and the loop is skipped.
  for (int32_t i = 0; !r && source->qconbeg && i < source->numcon; ++i) {
    int64_t nz = 0;
    r = ZLM_getqconk64(source, i, most, &nz, si, sj, v);
    // The 64-bit count is narrowed with a check, because ZLM_putqconk is given a 32-bit one.
    if (!r) r = zolmasys_toint32(source, __FILE__, __LINE__, &count, nz);
    if (!r && count > 0) r = ZLM_putqconk(copy, i, count, si, sj, v);
  }
  zolmadat_release(source, v);
  zolmadat_release(source, sj);
  zolmadat_release(source, si);
  return r;
}

// Cones are appended in index order, so cone k of the source becomes cone k of the copy. A
// variable has a single cone mark, hence numvar places hold the members of any cone.
int32_t copycones(zlmtaskt *copy, zlmtaskt *source)
{
  if (source->numcone == 0) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  auto *members = ZOLMABUF_ALLOC(source, source->numvar, int32_t, &r);
  for (int32_t k = 0; !r && k < source->numcone; ++k) {
    int32_t ct = 0, nummem = 0;
    double par = 0;
    r = ZLM_getcone(source, k, &ct, &par, &nummem, members);
    if (!r) r = ZLM_appendcone(copy, ct, par, nummem, members);
  }
  ZOLMABUF_FREE(source, members);
  return r;
}

int32_t copysemidefinite(zlmtaskt *copy, zlmtaskt *source)
{
  if (source->symmat) {
    // Cloned with the copy's own sys and bufa, not the source's. The copy's present store is
    // destroyed only once the clone exists, so running out of space leaves it in place.
    sossm *store = sossm_clone(copy->sys, copy->bufa, source->symmat);
    if (!store) return resreport_err_space(__FILE__, __LINE__, copy);
    sossm_destroy(&copy->symmat);
    copy->symmat = store;
  }
  // Matrix variables are appended one at a time in index order, before the terms that refer to
  // them are cloned.
  for (int32_t j = 0; j < source->numbarvar; ++j)
    if (const int32_t r = ZLM_appendbarvars(copy, 1, source->barvardim + j)) return r;
  int32_t r = zolmabarcnbara_clonebarc(copy, source);
  if (!r) r = zolmabarcnbara_clonebara(copy, source);
  return r;
}

// Names and solutions come last, when the items they belong to are all in the copy.
int32_t copyrest(zlmtaskt *copy, zlmtaskt *source)
{
  int32_t r = zolmadomain_clone(copy, source);
  if (!r) r = zolmaafe_clone(copy, source);
  if (!r) r = zolmaacc_clone(copy, source);
  if (!r) r = zolmadjc_clone(copy, source);
  if (!r) r = zolmanam_clonenames(copy, source);
  if (!r) r = zolmasol_cloneall(copy, source);
  if (!r) r = zolmasol_clonesolsta(copy, source);
  if (!r) r = zolmasol_cloneprosta(copy, source);
  return r;
}

}  // namespace

ZLMrescodee ZLM_clonetask(ZLMtask_t task, ZLMtask_t *clonedtask)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  if (!clonedtask) return resreport_err_null_pointer(__FILE__, __LINE__, task, "clonedtask");
  *clonedtask = nullptr;
  // The copy lives in the source's environment. From here on *clonedtask is set, even if a later
  // step fails.
  if (const int32_t r = ZLM_maketask(task->env, task->maxnumcon, task->maxnumvar, clonedtask))
    return r;
  zlmtaskt *copy = *clonedtask;
  int32_t r = copysizes(copy, task);
  // Parameters go in before any data, so put functions that read tolerances from the task see the
  // source's values rather than the defaults.
  if (!r) r = zolmaparam_copy(&copy->param, &task->param);
  if (!r) r = copylinear(copy, task);
  if (!r) r = copyquadratic(copy, task);
  if (!r) r = copycones(copy, task);
  if (!r) r = copysemidefinite(copy, task);
  if (!r) r = copyrest(copy, task);
  return r;
}
