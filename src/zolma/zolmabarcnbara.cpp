// The two term stores of the semidefinite objective (C, one row) and
// constraints (A, one row per constraint) as the task's size management,
// copy and clear see them: creation when the matrix-variable capacity
// becomes positive, rows and columns following the constraints and matrix
// variables, and the mapping of a store put's result to a response code.
// Memory failures are ZLM_RES_ERR_SPACE; a misuse of a store is a fatal
// consistency failure of the task.
#include "zolma/zolmabarcnbara.h"

#include <algorithm>

#include "cpub/hyposm.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadat_arrays.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Gives a store a column capacity of n with a fresh column list.
bool setcols(zlmtaskt *task, hyposmt *s, int32_t n)
{
  auto *values = zolmadat_calloc<int32_t>(task, std::max(n, 1));
  if (!values) return false;
  hyposm_setmaxcols(s, n, values);
  return true;
}

// The column list follows a renumbering of the matrix variables.
void renumberlist(zlmtaskt *task, hyposmt *s, const int32_t *map)
{
  const int32_t n = s->numcols;
  auto *old = zolmadat_alloc<int32_t>(task, n);
  if (n > 0 && !old)
    sysenv_fatal(task->sys, __FILE__, __LINE__, "No space for renumbering %d columns", n);
  std::copy(s->colvalues, s->colvalues + n, old);
  for (int32_t j = 0; j < n; ++j) s->colvalues[map[j]] = old[j];
  zolmadat_release(task, old);
  hyposm_renumbercols(s, map);
}

// A copy of the source's store bound to task, with task's capacities. A
// task without room for matrix variables keeps no store (the source's holds
// no terms then), so that its first append makes its own.
int32_t clonestore(zlmtaskt *task, zlmtaskt *source, hyposmt *&into, const hyposmt *from,
                   int32_t maxrows)
{
  if (task->maxnumbarvar == 0 || !from) return ZLM_RES_OK;
  hyposmt *copy = hyposm_clone(task->sys, task, from);
  if (copy && copy->maxcols != task->maxnumbarvar && !setcols(task, copy, task->maxnumbarvar))
    hyposm_destroy(&copy);
  if (!copy) return resreport_err_space(__FILE__, __LINE__, source);
  if (copy->maxrows != maxrows) hyposm_setmaxrows(copy, std::max(maxrows, copy->numrows));
  hyposm_destroy(&into);
  into = copy;
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmabarcnbara_create(zlmtaskt *task, int32_t n)
{
  task->barc = hyposm_create(task->sys, task, 1, n, 0);
  task->bara = hyposm_create(task->sys, task, task->maxnumcon, n, 0);
  if (!task->barc || !task->bara) {
    hyposm_destroy(&task->barc);
    hyposm_destroy(&task->bara);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  hyposm_appendrows(task->barc, 1);
  hyposm_appendrows(task->bara, task->numcon);
  return ZLM_RES_OK;
}

int32_t zolmabarcnbara_setmaxnumbarvar(zlmtaskt *task, int32_t n)
{
  if (task->maxnumbarvar == 0 || !task->barc) return n > 0 ? zolmabarcnbara_create(task, n) : 0;
  if (!setcols(task, task->barc, n) || !setcols(task, task->bara, n))
    return resreport_err_space(__FILE__, __LINE__, task);
  return ZLM_RES_OK;
}

void zolmabarcnbara_setmaxnumcon(zlmtaskt *task, int32_t n)
{
  if (task->bara) hyposm_setmaxrows(task->bara, n);
}

void zolmabarcnbara_appendbarvars(zlmtaskt *task, int32_t n, const int32_t *dims)
{
  hyposm_appendlist(task->barc, n, dims);
  hyposm_appendlist(task->bara, n, dims);
}

void zolmabarcnbara_appendcons(zlmtaskt *task, int32_t n)
{
  if (task->bara) hyposm_appendrows(task->bara, n);
}

void zolmabarcnbara_renumbercons(zlmtaskt *task, const int32_t *map)
{
  if (task->bara) hyposm_renumberrows(task->bara, map);
}

void zolmabarcnbara_dropcons(zlmtaskt *task, int32_t n)
{
  if (task->bara) hyposm_droprows(task->bara, n);
}

void zolmabarcnbara_renumberbarvars(zlmtaskt *task, const int32_t *map)
{
  if (task->barc) renumberlist(task, task->barc, map);
  if (task->bara) renumberlist(task, task->bara, map);
}

void zolmabarcnbara_dropbarvars(zlmtaskt *task, int32_t n)
{
  if (task->barc) hyposm_dropcols(task->barc, n);
  if (task->bara) hyposm_dropcols(task->bara, n);
}

void zolmabarcnbara_destroy(zlmtaskt *task)
{
  hyposm_destroy(&task->barc);
  hyposm_destroy(&task->bara);
}

int32_t zolmabarcnbara_clonebarc(zlmtaskt *task, zlmtaskt *source)
{
  return clonestore(task, source, task->barc, source->barc, 1);
}

int32_t zolmabarcnbara_clonebara(zlmtaskt *task, zlmtaskt *source)
{
  return clonestore(task, source, task->bara, source->bara, task->maxnumcon);
}

int32_t zolmabarcnbara_checkhr(zlmtaskt *task, int32_t hr)
{
  if (hr == HYPOSM_OK) return ZLM_RES_OK;
  if (hr == HYPOSM_ERR_SPACE) return ZLM_RES_ERR_SPACE;
  return zolmasys_fatalstop(task, __FILE__, __LINE__, "hr: %d", hr);
}

int32_t zolmabarcnbara_checksr(zlmtaskt *task, int32_t sr)
{
  if (sr == 0) return ZLM_RES_OK;
  if (sr == 1) return ZLM_RES_ERR_SPACE;
  return zolmasys_fatalstop(task, __FILE__, __LINE__, "sr: %d", sr);
}

int64_t zolmabarcnbara_getnumbarcnz(const zlmtaskt *task)
{
  return task->maxnumbarvar > 0 && task->barc ? hyposm_getnumentries(task->barc) : 0;
}

int64_t zolmabarcnbara_getnumbaranz(const zlmtaskt *task)
{
  return task->maxnumbarvar > 0 && task->bara ? hyposm_getnumentries(task->bara) : 0;
}

namespace {

int64_t maxterms(const hyposmt *store, int64_t entries)
{
  int64_t most = 0;
  for (int64_t k = 0; k < entries; ++k) {
    int64_t n = 0;
    hyposm_getentryhead(store, k, nullptr, nullptr, &n);
    most = std::max(most, n);
  }
  return most;
}

}  // namespace

int64_t zolmabarcnbara_maxbarcterms(const zlmtaskt *task)
{
  return maxterms(task->barc, zolmabarcnbara_getnumbarcnz(task));
}

int64_t zolmabarcnbara_maxbaraterms(const zlmtaskt *task)
{
  return maxterms(task->bara, zolmabarcnbara_getnumbaranz(task));
}

hyposmt *zolmabarcnbara_getbarcstore(const zlmtaskt *task) { return task->barc; }
hyposmt *zolmabarcnbara_getbarastore(const zlmtaskt *task) { return task->bara; }
int64_t zolmabarcnbara_getnumsymmat(const zlmtaskt *task) { return zolmadat_getnumsymmat(task); }
