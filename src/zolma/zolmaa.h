// The task's linear constraint matrix A (one row per constraint, one column
// per variable) in a 32-bit constraint-matrix store, and the operations the
// task record code, the optimizers and the solution code use on it. The
// exported functions that put and get A live in zolmaa.cpp.
//
// The store exists from the first positive room for constraints or
// variables until both rooms are set to 0 or the task is cleared. Elements
// of magnitude at or below the task's truncation tolerance are not kept;
// single-element writes are pending updates that reads see at once.
//
// Operations returning a code report their failures (store results go
// through zolmasys_storeerrtores); the others treat a failure as a broken
// internal consistency condition of the task (fatal stop).
#ifndef ZOLMA_ZOLMA_ZOLMAA_H
#define ZOLMA_ZOLMA_ZOLMAA_H

#include <cstdint>

struct zlmtaskt;
struct spmatt;

// Frees the store; astore becomes null.
void zolmaa_freestore(zlmtaskt *task);
// Creates the store when absent, with room for maxnumcon rows and maxnumvar
// columns, the task's current rows and columns, and room for nonzeros as by
// ZLM_putmaxnumanz with 0.
int32_t zolmaa_ensurestore(zlmtaskt *task);
// Room changes of the store: a positive room is set (rows also get it as
// the store's reserve), creating the store first when needed; 0 frees the
// store when the other room is 0 too; a negative room changes nothing.
int32_t zolmaa_setmaxnumcon(zlmtaskt *task, int32_t maxnumcon);
int32_t zolmaa_setmaxnumvar(zlmtaskt *task, int32_t maxnumvar);
// n empty rows / columns (n <= 0: nothing).
int32_t zolmaa_appendrows(zlmtaskt *task, int32_t n);
int32_t zolmaa_appendcols(zlmtaskt *task, int32_t n);
// Keeps only the first n rows / columns.
void zolmaa_droprows(zlmtaskt *task, int32_t n);
void zolmaa_dropcols(zlmtaskt *task, int32_t n);
// Removal of constraints (variables): every stored row (column) index r >=
// first becomes first + map[r - first] (those before first keep their
// numbers) and only the first keep rows (columns) remain, so that the
// zolmaa_droprows (zolmaa_dropcols) that follows finds nothing left to drop.
// The cost follows the rows (columns) from first on when the store is held
// that way; see sprmat32_removerows. Cannot fail once the store is flushed
// (zolmaa_commit).
void zolmaa_removerows(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep);
void zolmaa_removecols(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep);
// Room of the store for nonzeros; 0 without a store.
int64_t zolmaa_getmaxnumanz(const zlmtaskt *task);
double zolmaa_getatruncatetol(const zlmtaskt *task);
// Merges the pending updates (and, for makecolumnwise, switches the store
// to column orientation).
int32_t zolmaa_commit(zlmtaskt *task);
int32_t zolmaa_makecolumnwise(zlmtaskt *task);
// After an operation that may have changed the room: logs a growth from
// oldroom and counts any change in ZLM_IINF_STO_NUM_A_REALLOC.
void zolmaa_notegrowth(zlmtaskt *task, int64_t oldroom);

// The operations behind ZLM_putmaxnumanz, ZLM_putatruncatetol,
// ZLM_getacolnumnz, ZLM_getacol and ZLM_putacol without the task check,
// reporting as those do (for the task's dimension and input code).
int32_t zolmaa_putmaxnumanz(zlmtaskt *task, int64_t maxnumanz);
int32_t zolmaa_putatruncatetol(zlmtaskt *task, double tolzero);
int32_t zolmaa_getcolnumnz(zlmtaskt *task, int32_t j, int32_t *nzj);
int32_t zolmaa_getcol(zlmtaskt *task, int32_t j, int32_t *nzj, int32_t *subj, double *valj);
int32_t zolmaa_putcol(zlmtaskt *task, int32_t j, int32_t nzj, const int32_t *subj,
                      const double *valj);

// ZLM_putacolslice64 of columns first .. last-1 (within the task) whose
// values the caller has found finite and below the large-value limit: their
// values are not classified again.
int32_t zolmaa_putcheckedcolslice(zlmtaskt *task, int32_t first, int32_t last, const int64_t *ptrb,
                                  const int64_t *ptre, const int32_t *asub, const double *aval);

// A column-wise copy of A in four new arrays: starts and ends of ncols
// columns (ncols >= numvar, the first numvar filled), row indices and
// values with room for the nonzeros plus extra, packed from 0. total and
// surplus receive the room and what is left of it. Null arrays and zeros
// without a store.
int32_t zolmaa_getcolumnarrays(zlmtaskt *task, int32_t ncols, int64_t extra, int64_t *total,
                               int64_t *surplus, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                               double **val);
void zolmaa_releasecolumnarrays(zlmtaskt *task, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                                double **val);
// A read in place, without a copy: column j's row indices and values are
// sub[ptrb[j]] .. sub[ptre[j] - 1] and the same positions of val, valid
// until A changes. Null arrays without a store (no column has entries).
int32_t zolmaa_getcolumnview(zlmtaskt *task, const int64_t **ptrb, const int64_t **ptre,
                             const int32_t **sub, const double **val);
// Fills the caller's record with a column-wise copy of A (ncols column
// slots, numcon rows); with sorted set every column lists its rows in
// increasing order. zolmaa_freespmat frees the arrays and clears the record.
int32_t zolmaa_makespmat(zlmtaskt *task, int32_t sorted, int32_t ncols, spmatt *a);
void zolmaa_freespmat(zlmtaskt *task, spmatt *a);

#endif
