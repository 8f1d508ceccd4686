// The task's F matrix (rows = AFEs, columns = variables) in its 64-bit
// constraint-matrix store: the accessors the snake-case layer, the analysis
// and the solution code use, and the changes that follow the task's
// variables. See zolmaafe.h.
#include <algorithm>

#include "cpub/smov.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmabarf.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Turns a status of the sparse store into a response code. The file and line handed on are those
// of this helper, whichever accessor called it.
int32_t storeres(zlmtaskt *task, int status)
{
  return zolmasys_storeerrtores(__FILE__, __LINE__, task, status);
}

// For changes made by functions that return nothing: a failing status cannot travel up as a code,
// so it goes to the fatal stop with the step's name.
void mustsucceed(zlmtaskt *task, int status, const char *what)
{
  if (status != SPRMAT_OK) zolmasys_fatalstop(task, __FILE__, __LINE__, "%s: %d", what, status);
}

}  // namespace

// A null store stands for an F without rows, so the accessors here answer 0 or succeed without
// work when there is none.
int64_t zolmaf_getnumrows(const zlmtaskt *task) { return task->fstore ? task->fstore->numrows : 0; }

int32_t zolmaf_getnumcols(const zlmtaskt *task)
{
  return task->fstore ? static_cast<int32_t>(task->fstore->numcols) : 0;
}

// The store keeps 64-bit column indices, so the row goes through a scratch array and is narrowed
// into varidx. A null varidx skips the scratch array and the copy. On failure *n stays 0.
int32_t zolmaf_getrow(zlmtaskt *task, int64_t i, int32_t *n, int32_t *varidx, double *val)
{
  *n = 0;
  if (!task->fstore) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *wide = varidx ? ZOLMABUF_ALLOC(task, task->numvar, int64_t, &result) : nullptr;
  int64_t count = 0;
  // A failed allocation left its code in result, so the store is not read without its index array.
  if (result == 0) result = storeres(task, sprmat64_getrow(task->fstore, i, &count, wide, val));
  if (result == 0) {
    if (varidx) std::copy_n(wide, count, varidx);
    *n = static_cast<int32_t>(count);
  }
  ZOLMABUF_FREE(task, wide);
  return result;
}

int32_t zolmaf_getcol(zlmtaskt *task, int32_t j, int64_t *n, int64_t *afeidx, double *val)
{
  *n = 0;
  if (!task->fstore) return ZLM_RES_OK;
  return storeres(task, sprmat64_getcol(task->fstore, j, n, afeidx, val));
}

int32_t zolmaf_commit(zlmtaskt *task)
{
  return task->fstore ? storeres(task, sprmat64_flush(task->fstore)) : ZLM_RES_OK;
}

// Sets marks to 1 for the columns of row i and clears nothing, so the caller zeroes the array
// first and can gather several rows in it. A row with columns 2 and 5 sets marks[2] and marks[5].
int32_t zolmaf_marknzcols(zlmtaskt *task, int64_t i, int32_t *marks)
{
  if (!task->fstore) return ZLM_RES_OK;
  int32_t result = 0;
  int64_t *idx = ZOLMABUF_ALLOC(task, task->numvar, int64_t, &result);
  int64_t count = 0;
  if (result == 0) result = storeres(task, sprmat64_getrow(task->fstore, i, &count, idx, nullptr));
  for (int64_t k = 0; k < count && result == 0; ++k) marks[idx[k]] = 1;
  ZOLMABUF_FREE(task, idx);
  return result;
}

// ---- Changes that follow the variables and matrix variables ---------------------------

int32_t zolmaafe_onappendvars(zlmtaskt *task, int32_t n)
{
  if (!task->fstore || n <= 0) return ZLM_RES_OK;
  return storeres(task, sprmat64_appendcols(task->fstore, n));
}

int32_t zolmaafe_onmaxnumvar(zlmtaskt *task, int32_t maxnumvar)
{
  if (!task->fstore) return ZLM_RES_OK;
  // Store and task must agree on the number of columns before the room changes; a difference stops
  // the task fatally.
  if (task->fstore->numcols != task->numvar)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "fnumcol: %d %d\n",
                       static_cast<int32_t>(task->fstore->numcols), task->numvar);
  // Room never goes below the variables in use: with numvar 10, a request for 4 becomes 10.
  return storeres(task, sprmat64_setmaxcols(task->fstore, std::max(maxnumvar, task->numvar)));
}

int32_t zolmaafe_onappendbarvars(zlmtaskt *task, int32_t n)
{
  zolmabarf_appendbarvars(task, n);
  return ZLM_RES_OK;
}

// Room 0 without matrix variables drops the barF store; a store made later
// takes the task's AFEs.
int32_t zolmaafe_onmaxnumbarvar(zlmtaskt *task, int32_t maxnumbarvar)
{
  if (maxnumbarvar <= 0) {
    if (task->numbarvar == 0) zolmabarf_destroy(task);
    return ZLM_RES_OK;
  }
  return zolmabarf_putmaxnumbarvar(task, std::max(maxnumbarvar, task->numbarvar));
}

int32_t zolmaafe_makecolumnwise(zlmtaskt *task)
{
  return task->fstore ? storeres(task, sprmat64_makecolwise(task->fstore)) : ZLM_RES_OK;
}

// map[k] belongs to column first + k, not to column k. scratch needs room for numcols - first
// entries, because the store takes the map in 64 bits.
void zolmaafe_removecols(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep,
                         int64_t *scratch)
{
  sprmat64t *s = task->fstore;
  if (!s || s->numcols <= first) return;
  const int64_t len = s->numcols - first;
  for (int64_t k = 0; k < len; ++k) scratch[k] = map[k];
  mustsucceed(task, sprmat64_removecols(s, first, scratch, keep), "removecols");
}

void zolmaafe_renumberbarvars(zlmtaskt *task, const int32_t *map)
{
  smovt *s = task->barfstore;
  if (!s || s->numcols == 0) return;
  const int64_t n = s->numcols;
  auto *perm = SYSENV_ALLOC(task->sys, n, int32_t);
  int64_t *scratch = SYSENV_ALLOC(task->sys, n, int64_t);
  if (!perm || !scratch)
    zolmasys_fatalstop(task, __FILE__, __LINE__, "%s", "renumberbarvars: out of space");
  // Inverts the map, as smov_permutecols is given the opposite direction: map {2, 0, 1} becomes
  // perm {1, 2, 0}. map must be a permutation of 0 to n - 1, or entries of perm stay unset.
  for (int64_t j = 0; j < n; ++j) perm[map[j]] = static_cast<int32_t>(j);
  smov_permutecols(s, perm, scratch);
  SYSENV_FREE(task->sys, perm);
  SYSENV_FREE(task->sys, scratch);
}

void zolmaafe_dropcols(zlmtaskt *task, int32_t n)
{
  sprmat64t *s = task->fstore;
  if (!s || n >= s->numcols) return;
  // The store is told how many columns to remove, not how many to keep: 8 columns with n = 5
  // remove 3, and a negative n removes all 8.
  mustsucceed(task, sprmat64_removelastcols(s, s->numcols - std::max(n, 0)), "dropcols");
}

void zolmaafe_dropbarvars(zlmtaskt *task, int32_t n)
{
  const smovt *s = task->barfstore;
  if (s && n < s->numcols) zolmabarf_removelastbarvars(task, s->numcols - std::max(n, 0));
}
