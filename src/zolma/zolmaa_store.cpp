// The task side of the linear constraint matrix A: the life cycle of its
// 32-bit constraint-matrix store (created at the first positive room for
// constraints or variables, freed when both rooms are 0), the shape changes
// that follow the task's constraints and variables, the room for nonzeros
// with its growth bookkeeping, and the column-wise copies handed to the
// numerical code. See zolmaa.h.
//
// Store results become response codes through zolmasys_storeerrtores; a
// failure where the task's consistency depends on success (permutation,
// renumbering, dropping) is a fatal stop of the task.
#include "zolma/zolmaa.h"

#include <algorithm>

#include "cpub/spmat.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Passes every status through, success included, so a caller can end in one return with the store
// call inside it. The conversion and any report are left to zolmasys_storeerrtores.
int32_t storeres(zlmtaskt *task, int status)
{
  return zolmasys_storeerrtores(__FILE__, __LINE__, task, status);
}

// A store failure where none may happen.
void mustsucceed(zlmtaskt *task, int status, const char *what)
{
  // The text in what names the operation in the stop message, beside the store's own status
  // number.
  if (status != SPRMAT_OK) zolmasys_fatalstop(task, __FILE__, __LINE__, "%s: %d", what, status);
}

}  // namespace

void zolmaa_freestore(zlmtaskt *task) { sprmat32_destroy(&task->astore); }

int32_t zolmaa_ensurestore(zlmtaskt *task)
{
  if (task->astore) return ZLM_RES_OK;
  // The rooms may lag behind the actual counts, so the larger of the two is taken. With maxnumcon
  // 0 and numcon 4 the store is created for 4 rows.
  const int32_t rows = std::max(task->maxnumcon, task->numcon);
  const int32_t cols = std::max(task->maxnumvar, task->numvar);
  sprmat32t *s = sprmat32_create(task->sys, rows, cols);
  if (!s) return resreport_err_space(__FILE__, __LINE__, task);
  // The new store starts with as many empty rows and columns as the task has now, so its indexes
  // agree with the task's. Each step runs only if the one before it succeeded.
  int status = sprmat32_appendrows(s, task->numcon);
  if (status == SPRMAT_OK) status = sprmat32_appendcols(s, task->numvar);
  if (status == SPRMAT_OK) status = sprmat32_setreserve(s, task->maxnumcon);
  if (status == SPRMAT_OK) status = sprmat32_setmaxsize(s, task->maxnumcon);
  if (status != SPRMAT_OK) {
    sprmat32_destroy(&s);
    return storeres(task, status);
  }
  // The task gets the store only once it is complete. A failure above destroys the partial one and
  // leaves astore null, so a later call can start again.
  task->astore = s;
  return ZLM_RES_OK;
}

int32_t zolmaa_setmaxnumcon(zlmtaskt *task, int32_t maxnumcon)
{
  if (maxnumcon < 0) return ZLM_RES_OK;
  if (maxnumcon == 0) {
    // The variable count is tested as well as the room, because a task that still has variables
    // needs the store's columns even when their room is 0.
    if (task->maxnumvar <= 0 && task->numvar == 0) {
      zolmaa_freestore(task);
      return ZLM_RES_OK;
    }
    if (!task->astore) return ZLM_RES_OK;
    return storeres(task, sprmat32_setmaxrows(task->astore, 0));
  }
  // A store created here takes its sizes from the task's present fields, not from the argument.
  // The new room is therefore set explicitly afterwards, and storing it in task->maxnumcon is left
  // to the caller.
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  int status = sprmat32_setmaxrows(task->astore, maxnumcon);
  if (status == SPRMAT_OK) status = sprmat32_setreserve(task->astore, maxnumcon);
  return storeres(task, status);
}

int32_t zolmaa_setmaxnumvar(zlmtaskt *task, int32_t maxnumvar)
{
  if (maxnumvar < 0) return ZLM_RES_OK;
  if (maxnumvar == 0) {
    if (task->maxnumcon <= 0 && task->numcon == 0) {
      zolmaa_freestore(task);
      return ZLM_RES_OK;
    }
    if (!task->astore) return ZLM_RES_OK;
    return storeres(task, sprmat32_setmaxcols(task->astore, 0));
  }
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  return storeres(task, sprmat32_setmaxcols(task->astore, maxnumvar));
}

int32_t zolmaa_appendrows(zlmtaskt *task, int32_t n)
{
  if (n <= 0) return ZLM_RES_OK;
  // Must run before the caller raises task->numcon: a store created here already gets numcon rows,
  // and n more follow. With numcon 2 and n 3 the result is 5 rows; had numcon been raised to 5
  // first, it would be 8.
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  return storeres(task, sprmat32_appendrows(task->astore, n));
}

int32_t zolmaa_appendcols(zlmtaskt *task, int32_t n)
{
  if (n <= 0) return ZLM_RES_OK;
  // As for rows, task->numvar must still be the old count here, or a newly created store would
  // count the new columns twice.
  if (const int32_t r = zolmaa_ensurestore(task)) return r;
  return storeres(task, sprmat32_appendcols(task->astore, n));
}

void zolmaa_droprows(zlmtaskt *task, int32_t n)
{
  sprmat32t *s = task->astore;
  if (!s || n >= s->numrows) return;
  // A negative n counts as 0. With 5 rows, n = 3 removes the last 2 and n = -1 removes all 5.
  mustsucceed(task, sprmat32_removelastrows(s, s->numrows - std::max(n, 0)), "droprows");
}

void zolmaa_dropcols(zlmtaskt *task, int32_t n)
{
  sprmat32t *s = task->astore;
  if (!s || n >= s->numcols) return;
  mustsucceed(task, sprmat32_removelastcols(s, s->numcols - std::max(n, 0)), "dropcols");
}

void zolmaa_removerows(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep)
{
  sprmat32t *s = task->astore;
  // Without a store there are no elements to renumber, so the call has nothing to do.
  if (s) mustsucceed(task, sprmat32_removerows(s, first, map, keep), "removerows");
}

void zolmaa_removecols(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep)
{
  sprmat32t *s = task->astore;
  if (s) mustsucceed(task, sprmat32_removecols(s, first, map, keep), "removecols");
}

int64_t zolmaa_getmaxnumanz(const zlmtaskt *task)
{
  return task->astore ? task->astore->maxsize : 0;
}

double zolmaa_getatruncatetol(const zlmtaskt *task) { return task->atruncatetol; }

int32_t zolmaa_commit(zlmtaskt *task)
{
  return task->astore ? storeres(task, sprmat32_flush(task->astore)) : ZLM_RES_OK;
}

int32_t zolmaa_makecolumnwise(zlmtaskt *task)
{
  return task->astore ? storeres(task, sprmat32_makecolwise(task->astore)) : ZLM_RES_OK;
}

void zolmaa_notegrowth(zlmtaskt *task, int64_t oldroom)
{
  const int64_t room = zolmaa_getmaxnumanz(task);
  // Only a growth is logged, while any difference is counted. Going from 100 to 150 logs and
  // counts; going from 150 to 120 only counts.
  if (room > oldroom) logmsg_expandmaxnumanz(task, oldroom, room);
  if (room != oldroom) task->iinf[ZLM_IINF_STO_NUM_A_REALLOC] += 1;
}

int32_t zolmaa_getcolumnarrays(zlmtaskt *task, int32_t ncols, int64_t extra, int64_t *total,
                               int64_t *surplus, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                               double **val)
{
  *total = *surplus = 0;
  *ptrb = *ptre = nullptr;
  *sub = nullptr;
  *val = nullptr;
  // The outputs were cleared first, so a caller without a store sees a valid empty result and may
  // still pass the arrays to zolmaa_releasecolumnarrays.
  if (!task->astore) return ZLM_RES_OK;
  return storeres(task, sprmat32_getcolarrays(task->astore, ncols, extra, total, surplus, ptrb,
                                              ptre, sub, val));
}

int32_t zolmaa_getcolumnview(zlmtaskt *task, const int64_t **ptrb, const int64_t **ptre,
                             const int32_t **sub, const double **val)
{
  *ptrb = *ptre = nullptr;
  *sub = nullptr;
  *val = nullptr;
  if (!task->astore) return ZLM_RES_OK;
  // The pointers refer to the store's own arrays, so they must not be given to
  // zolmaa_releasecolumnarrays.
  return storeres(task, sprmat32_colview(task->astore, ptrb, ptre, sub, val));
}

void zolmaa_releasecolumnarrays(zlmtaskt *task, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                                double **val)
{
  // Arrays obtained from the store go back through it. Without a store they are freed through the
  // task's environment, and null ones are accepted there.
  if (task->astore) {
    sprmat32_freearrays(task->astore, ptrb, ptre, sub, val);
    return;
  }
  SYSENV_FREE(task->sys, *ptrb);
  SYSENV_FREE(task->sys, *ptre);
  SYSENV_FREE(task->sys, *sub);
  SYSENV_FREE(task->sys, *val);
  *ptrb = *ptre = nullptr;
  *sub = nullptr;
  *val = nullptr;
}

int32_t zolmaa_makespmat(zlmtaskt *task, int32_t sorted, int32_t ncols, spmatt *a)
{
  int64_t total = 0, surplus = 0;
  int64_t *ptrb = nullptr, *ptre = nullptr;
  int32_t *sub = nullptr;
  double *val = nullptr;
  // zolmaa_freespmat repeats this test to choose how to free the arrays, so a record should be
  // freed before the rooms change between zero and positive.
  if (task->maxnumcon > 0 || task->maxnumvar > 0) {
    if (const int32_t r = zolmaa_ensurestore(task)) return r;
    int64_t nnz = 0;
    if (const int32_t r = storeres(task, sprmat32_getnnz(task->astore, &nnz))) return r;
    // The spare room is a third of the nonzeros plus one entry per constraint. With 300 nonzeros
    // and 10 constraints, extra is 300 / 3 + 10 = 110.
    if (const int32_t r = zolmaa_getcolumnarrays(task, ncols, nnz / 3 + task->numcon, &total,
                                                 &surplus, &ptrb, &ptre, &sub, &val))
      return r;
  } else {
    // Zeroed starts and ends make every column slot empty, so the null index and value arrays are
    // not read.
    ptrb = SYSENV_CALLOC(task->sys, ncols, int64_t);
    ptre = SYSENV_CALLOC(task->sys, ncols, int64_t);
    // With ncols 0 a null result is no failure, since there is nothing to hold.
    if (ncols > 0 && (!ptrb || !ptre)) {
      SYSENV_FREE(task->sys, ptrb);
      SYSENV_FREE(task->sys, ptre);
      return resreport_err_space(__FILE__, __LINE__, task);
    }
  }
  *a = spmatt{};
  a->sysenv = task->sys;
  a->mathenv = task->math;
  a->maxnvec = ncols;
  a->maxvlen = std::max(task->numcon, 0);
  a->nvec = task->numvar;
  a->vlen = task->numcon;
  a->size = a->limit = total;
  // Entries are packed from 0, so the room minus what is left is the number in use: 410 - 110 =
  // 300.
  a->used = total - surplus;
  a->borrowed = 1;
  a->begin = ptrb;
  a->end = ptre;
  a->index = sub;
  a->value = val;
  if (!sorted) return ZLM_RES_OK;
  spmatt *t = nullptr;
  // Transposing twice sorts the entries: the first pass lists them by row, and the second visits
  // the rows in increasing order, so each column receives its row indices in that order.
  if (!spmat_transpose(a, nullptr, 0, 0, &t)) {
    zolmaa_freespmat(task, a);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  // The result goes back into a, whose arrays already have room for the same entries; t is only a
  // temporary.
  spmat_transpose(t, nullptr, 0, 1, &a);
  spmat_destroy(&t);
  return ZLM_RES_OK;
}

void zolmaa_freespmat(zlmtaskt *task, spmatt *a)
{
  if (task->maxnumcon > 0 || task->maxnumvar > 0) {
    zolmaa_releasecolumnarrays(task, &a->begin, &a->end, &a->index, &a->value);
  } else {
    SYSENV_FREE(task->sys, a->begin);
    SYSENV_FREE(task->sys, a->end);
    SYSENV_FREE(task->sys, a->index);
    SYSENV_FREE(task->sys, a->value);
  }
  // Clearing the pointers and sizes makes a second call on the same record harmless.
  a->begin = a->end = nullptr;
  a->index = nullptr;
  a->value = nullptr;
  a->nvec = a->vlen = a->maxnvec = a->maxvlen = 0;
  a->size = a->limit = a->used = 0;
}
