// Affine expressions (AFEs) of a task: AFE i is row i of F x + barF . X + g,
// with a sparse row of the F matrix over the scalar variables (a 64-bit
// constraint-matrix store, rows = AFEs, columns = variables), semidefinite
// terms (the barF store, zolmabarf.h) and a constant g (an array from the
// task's math environment). AFEs are only appended; they are removed only
// all together.
//
// Elements of F follow the rules of A: zero elements are not kept, a single
// write of magnitude at or below the task's truncation tolerance removes the
// element, and single writes are pending updates (the last write wins).
//
// Operations returning a code report their failures; the others treat a
// failure as a broken internal consistency condition (fatal stop).
#ifndef ZOLMA_ZOLMA_ZOLMAAFE_H
#define ZOLMA_ZOLMA_ZOLMAAFE_H

#include <cstdint>

struct zlmtaskt;

// ZLM_RES_ERR_AFE_INVALID_INDEX (reported) unless 0 <= i < numafe.
int32_t zolmaafe_checkidx(zlmtaskt *task, int64_t i);
// The entries in order, stopping at the first bad one; with unique set a
// repeated entry is ZLM_RES_ERR_DUPLICATE_INDEX_IN_AFEIDX_LIST.
int32_t zolmaafe_checkidxlist(zlmtaskt *task, int32_t unique, int64_t n, const int64_t *list);

int64_t zolmaafe_getnumafe(const zlmtaskt *task);
double zolmaafe_getg(const zlmtaskt *task, int64_t i);
// The room of AFEs (ZLM_putmaxnumafe without the task check).
int32_t zolmaafe_setmaxnumafe(zlmtaskt *task, int64_t n);
// Removes all AFEs (the task must have no ACCs and no DJCs) and frees F, g
// and the semidefinite terms.
void zolmaafe_clear(zlmtaskt *task);
// Copies every AFE of source (g, F rows, semidefinite entries) into the
// task, which has none.
int32_t zolmaafe_clone(zlmtaskt *task, zlmtaskt *source);

// Variables and matrix variables of the task changing: F's columns and the
// barF store's columns follow.
int32_t zolmaafe_onappendvars(zlmtaskt *task, int32_t n);
int32_t zolmaafe_onmaxnumvar(zlmtaskt *task, int32_t maxnumvar);
int32_t zolmaafe_onappendbarvars(zlmtaskt *task, int32_t n);
int32_t zolmaafe_onmaxnumbarvar(zlmtaskt *task, int32_t maxnumbarvar);
int32_t zolmaafe_makecolumnwise(zlmtaskt *task);
// Variable removal in F: a column j >= first becomes first + map[j - first]
// and only the first keep columns remain (before zolmaafe_dropcols, which
// then finds nothing to drop); scratch holds numvar - first int64. The cost
// follows the columns from first on when F is held by columns; see
// sprmat32_removerows. Cannot fail once F is flushed (zolmaf_commit).
void zolmaafe_removecols(zlmtaskt *task, int32_t first, const int32_t *map, int32_t keep,
                         int64_t *scratch);
// Matrix variable j of the barF store becomes matrix variable map[j] (a
// permutation of the store's columns; before zolmaafe_dropbarvars).
void zolmaafe_renumberbarvars(zlmtaskt *task, const int32_t *map);
// Keeps the first n variables / matrix variables.
void zolmaafe_dropcols(zlmtaskt *task, int32_t n);
void zolmaafe_dropbarvars(zlmtaskt *task, int32_t n);

// out[k] = c out[k] + b g[l_k] + a (F[l_k] x + barF[l_k] . barX) for the n
// listed AFEs l_k (c = 0 ignores the old out); barx holds each matrix
// variable packed at its offset (both may be null without matrix variables).
int32_t zolmaafe_eval(zlmtaskt *task, double a, double b, int64_t n, const int64_t *list,
                      const double *x, const double *barx, const int64_t *barvaroffset, double c,
                      double *out);
// x += s y[k] F[l_k] and the semidefinite parts into barx.
int32_t zolmaafe_evaltrans(zlmtaskt *task, int64_t n, const int64_t *list, double s,
                           const double *y, double *x, double *barx, const int64_t *barvaroffset);

// The lower-triangle triplets of one semidefinite entry written from *pos
// of the outputs (any may be null) with the given row label; *pos advances.
// ZLM_RES_ERR_ARG_IS_TOO_SMALL (reported) when they would pass maxnum.
int32_t zolmaafe_barftriplets(zlmtaskt *task, int64_t entry, int64_t row, int64_t maxnum,
                              int64_t *pos, int64_t *rowout, int32_t *barvar, int32_t *subk,
                              int32_t *subl, double *valkl);
// The number of block triplets of one semidefinite entry.
int32_t zolmaafe_barfpatternlen(zlmtaskt *task, int64_t entry, int64_t *len);

// F store accessors: counts (0 without a store), a row (32-bit variable
// indexes), a column (the AFEs in which variable j occurs; either output
// may be null), the merge of pending writes, and the marks of one row's
// variables (marks[j] = 1).
int64_t zolmaf_getnumrows(const zlmtaskt *task);
int32_t zolmaf_getnumcols(const zlmtaskt *task);
int32_t zolmaf_getrow(zlmtaskt *task, int64_t i, int32_t *n, int32_t *varidx, double *val);
int32_t zolmaf_getcol(zlmtaskt *task, int32_t j, int64_t *n, int64_t *afeidx, double *val);
int32_t zolmaf_commit(zlmtaskt *task);
int32_t zolmaf_marknzcols(zlmtaskt *task, int64_t i, int32_t *marks);

#endif
