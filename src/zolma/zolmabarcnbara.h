// Semidefinite objective and constraint terms of a task: the C store (one
// row, the objective) and the A store (one row per constraint), each a
// hyposm with one column per matrix variable whose entries name stored
// symmetric matrices with weights. The latest entry of a (row, column)
// pair is its coefficient; earlier ones stay stored without effect.
//
// Both stores exist exactly while maxnumbarvar > 0. The operations below
// serve the size management, copy and clear of the task; none checks the
// task handle.
#ifndef ZOLMA_ZOLMA_ZOLMABARCNBARA_H
#define ZOLMA_ZOLMA_ZOLMABARCNBARA_H

#include <cstdint>

struct zlmtaskt;
struct hyposmt;

// On a change of maxnumbarvar to n: creates both stores when the capacity
// was 0, else gives them column lists of n. 0 or ZLM_RES_ERR_SPACE.
int32_t zolmabarcnbara_setmaxnumbarvar(zlmtaskt *task, int32_t n);
int32_t zolmabarcnbara_create(zlmtaskt *task, int32_t n);
void zolmabarcnbara_setmaxnumcon(zlmtaskt *task, int32_t n);
void zolmabarcnbara_appendbarvars(zlmtaskt *task, int32_t n, const int32_t *dims);
void zolmabarcnbara_appendcons(zlmtaskt *task, int32_t n);
void zolmabarcnbara_renumbercons(zlmtaskt *task, const int32_t *map);
void zolmabarcnbara_dropcons(zlmtaskt *task, int32_t n);
void zolmabarcnbara_renumberbarvars(zlmtaskt *task, const int32_t *map);
void zolmabarcnbara_dropbarvars(zlmtaskt *task, int32_t n);
// Frees both stores.
void zolmabarcnbara_destroy(zlmtaskt *task);
// The source's store copied into task (bound to task's matrix store).
int32_t zolmabarcnbara_clonebarc(zlmtaskt *task, zlmtaskt *source);
int32_t zolmabarcnbara_clonebara(zlmtaskt *task, zlmtaskt *source);

// Result of a term store put: 0 stays 0, 1 gives ZLM_RES_ERR_SPACE without
// a report, anything else is a fatal consistency failure of the task.
int32_t zolmabarcnbara_checkhr(zlmtaskt *task, int32_t hr);
int32_t zolmabarcnbara_checksr(zlmtaskt *task, int32_t sr);

int64_t zolmabarcnbara_getnumbarcnz(const zlmtaskt *task);
int64_t zolmabarcnbara_getnumbaranz(const zlmtaskt *task);
// The largest number of weighted matrices in one barC (barA) entry; 0
// without entries.
int64_t zolmabarcnbara_maxbarcterms(const zlmtaskt *task);
int64_t zolmabarcnbara_maxbaraterms(const zlmtaskt *task);
hyposmt *zolmabarcnbara_getbarcstore(const zlmtaskt *task);
hyposmt *zolmabarcnbara_getbarastore(const zlmtaskt *task);
int64_t zolmabarcnbara_getnumsymmat(const zlmtaskt *task);

#endif
