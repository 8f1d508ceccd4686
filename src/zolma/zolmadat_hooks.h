// Services of the task's other problem-data families that the dimension,
// bound, objective, cone and life-cycle code calls: the constraint matrix
// store (zolmaa), the affine expressions with their semidefinite part
// (zolmaafe), domains, affine conic and disjunctive constraints (their own
// headers), the three solutions (zolmasol) and the simplex states kept for
// hot starts.
//
// Each function here is the single place where one such service is reached.
// The solutions and simplex states do not exist yet: every function states
// what its owner will do and what it does until then, which is the truth
// for a task without a defined solution.
#ifndef ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H
#define ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H

#include <cstdint>

struct zlmtaskt;

// The constraint matrix store, the affine expressions with their
// semidefinite part, domains, affine conic and disjunctive constraints.
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"

// ---- The three solutions (interior 0, basic 1, integer 2) ----------------------------
int32_t zolmasol_isdefined(const zlmtaskt *task, int32_t whichsol);
void zolmasol_resetstatus(zlmtaskt *task);
// The statuses of each defined solution set to unknown after a change of a
// single element of A.
void zolmasol_invalidateonaij(zlmtaskt *task);
// The interior solution's dual vector of the affine conic constraints
// resized to n entries (when that solution exists); false when the
// allocation fails.
bool zolmasol_resizedoty(zlmtaskt *task, int64_t n);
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
