// Services of the task's other problem-data families that the dimension,
// bound, objective, cone and life-cycle code calls: the constraint matrix
// store (zolmaa), the affine expressions with their semidefinite part
// (zolmaafe), domains, affine conic and disjunctive constraints, the three
// solutions (zolmasol) and the simplex states kept for hot starts.
//
// Each function here is the single place where one such service is reached.
// The families behind them do not exist yet: every function states what its
// owner will do and what it does until then, which is the truth for a task
// that cannot hold that data (no matrix entries, no affine expressions, no
// conic or disjunctive constraints, no defined solution). Only the matrix
// column put refuses, since it would otherwise drop data.
#ifndef ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H
#define ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H

#include <cstdint>

struct zlmtaskt;

// ---- Constraint matrix store ------------------------------------------------------
// Row (column) room of the store follows maxnumcon (maxnumvar): created at
// the first positive room, freed when both rooms are 0. 0 or a code.
int32_t zolmaa_setmaxnumcon(zlmtaskt *task, int32_t maxnumcon);
int32_t zolmaa_setmaxnumvar(zlmtaskt *task, int32_t maxnumvar);
// n empty rows (columns); n <= 0 does nothing. 0 or a code.
int32_t zolmaa_appendrows(zlmtaskt *task, int32_t n);
int32_t zolmaa_appendcols(zlmtaskt *task, int32_t n);
// Keeps only the first n rows (columns).
void zolmaa_droprows(zlmtaskt *task, int32_t n);
void zolmaa_dropcols(zlmtaskt *task, int32_t n);
// Column j of the result is the old column perm[j] (variable removal).
void zolmaa_permute(zlmtaskt *task, const int32_t *perm);
// Every stored row index r becomes map[r] (constraint removal).
void zolmaa_renumber(zlmtaskt *task, const int32_t *map);
// Merges pending updates; 0 without a store.
int32_t zolmaa_commit(zlmtaskt *task);
void zolmaa_freestore(zlmtaskt *task);
int64_t zolmaa_getmaxnumanz(const zlmtaskt *task);
// The operations behind ZLM_putmaxnumanz, ZLM_putatruncatetol, ZLM_getacol
// and ZLM_putacol, reporting as those do.
int32_t zolmaa_putmaxnumanz(zlmtaskt *task, int64_t maxnumanz);
int32_t zolmaa_putatruncatetol(zlmtaskt *task, double tolzero);
double zolmaa_getatruncatetol(const zlmtaskt *task);
int32_t zolmaa_getcolnumnz(zlmtaskt *task, int32_t j, int32_t *nzj);
int32_t zolmaa_getcol(zlmtaskt *task, int32_t j, int32_t *nzj, int32_t *subj, double *valj);
int32_t zolmaa_putcol(zlmtaskt *task, int32_t j, int32_t nzj, const int32_t *subj,
                      const double *valj);

// ---- Affine expressions and their semidefinite part ----------------------------------
int32_t zolmaafe_onmaxnumvar(zlmtaskt *task, int32_t maxnumvar);
int32_t zolmaafe_onappendvars(zlmtaskt *task, int32_t n);
void zolmaafe_permutecols(zlmtaskt *task, const int32_t *perm);
void zolmaafe_dropcols(zlmtaskt *task, int32_t n);  // keeps the first n
int32_t zolmaafe_onmaxnumbarvar(zlmtaskt *task, int32_t maxnumbarvar);
int32_t zolmaafe_onappendbarvars(zlmtaskt *task, int32_t n);
void zolmaafe_renumberbarvars(zlmtaskt *task, const int32_t *map);
void zolmaafe_dropbarvars(zlmtaskt *task, int32_t n);  // keeps the first n
int64_t zolmaafe_getnumafe(const zlmtaskt *task);
// Removes all affine expressions and frees their store.
void zolmaafe_clear(zlmtaskt *task);
// The capacity operation behind ZLM_putmaxnumafe.
int32_t zolmaafe_setmaxnumafe(zlmtaskt *task, int64_t n);
int32_t zolmaafe_clone(zlmtaskt *task, zlmtaskt *source);

// ---- Domains, affine conic and disjunctive constraints ---------------------------------
int64_t zolmadomain_getnumdomain(const zlmtaskt *task);
void zolmadomain_clear(zlmtaskt *task);
int32_t zolmadomain_clone(zlmtaskt *task, zlmtaskt *source);
int64_t zolmaacc_getnumacc(const zlmtaskt *task);
void zolmaacc_removelast(zlmtaskt *task, int64_t n);
int32_t zolmaacc_setmaxnumacc(zlmtaskt *task, int64_t n);  // behind ZLM_putmaxnumacc
int32_t zolmaacc_clone(zlmtaskt *task, zlmtaskt *source);
int64_t zolmadjc_getnumdjc(const zlmtaskt *task);
void zolmadjc_removelast(zlmtaskt *task, int64_t n);
int32_t zolmadjc_setmaxnumdjc(zlmtaskt *task, int64_t n);  // behind ZLM_putmaxnumdjc
int32_t zolmadjc_clone(zlmtaskt *task, zlmtaskt *source);

// ---- The three solutions (interior 0, basic 1, integer 2) ----------------------------
int32_t zolmasol_isdefined(const zlmtaskt *task, int32_t whichsol);
void zolmasol_resetstatus(zlmtaskt *task);
void zolmasol_invalidatestructure(zlmtaskt *task);
void zolmasol_invalidateobjective(zlmtaskt *task);
void zolmasol_adjustconbound(zlmtaskt *task, int32_t i, int32_t oldbk, double oldbl,
                             double oldbu);
void zolmasol_appendcons(zlmtaskt *task, int32_t num);
void zolmasol_appendvars(zlmtaskt *task, int32_t num);
bool zolmasol_resizecons(zlmtaskt *task, int32_t capacity);
bool zolmasol_resizevars(zlmtaskt *task, int32_t capacity);
bool zolmasol_resizecones(zlmtaskt *task, int32_t capacity);
// Applies a removal order (entry k takes old entry perm[k]) to the
// constraint (variable) vectors of every defined solution.
void zolmasol_permutecons(zlmtaskt *task, int32_t n, const int32_t *perm);
void zolmasol_permutevars(zlmtaskt *task, int32_t n, const int32_t *perm);
void zolmasol_deleteall(zlmtaskt *task);
int32_t zolmasol_cloneall(zlmtaskt *task, zlmtaskt *source);
int32_t zolmasol_clonesolsta(zlmtaskt *task, zlmtaskt *source);
int32_t zolmasol_cloneprosta(zlmtaskt *task, zlmtaskt *source);
// The simplex states kept with a task for hot starts.
void bsimplex_free(zlmtaskt *task);
void zolmasimng_freestate(zlmtaskt *task);

#endif
