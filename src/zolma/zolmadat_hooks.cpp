// The services of the task's other problem-data families as far as a task
// without those families needs them (see zolmadat_hooks.h). A task here
// holds no matrix entries, affine expressions, domains, conic or disjunctive
// constraints and no defined solution, so counts are 0, room changes and
// drops have nothing to move, and copies have nothing to copy. The matrix
// capacity and truncation tolerance are kept on the task record; a column
// with entries cannot be stored and is refused.
#include "zolma/zolmadat_hooks.h"

#include <cmath>

#include "zolma/resreport.h"
#include "zolma/zolmatask.h"

// ---- Constraint matrix store ------------------------------------------------------

int32_t zolmaa_setmaxnumcon(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
int32_t zolmaa_setmaxnumvar(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
int32_t zolmaa_appendrows(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
int32_t zolmaa_appendcols(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
void zolmaa_droprows(zlmtaskt *, int32_t) {}
void zolmaa_dropcols(zlmtaskt *, int32_t) {}
void zolmaa_permute(zlmtaskt *, const int32_t *) {}
void zolmaa_renumber(zlmtaskt *, const int32_t *) {}
int32_t zolmaa_commit(zlmtaskt *) { return ZLM_RES_OK; }
void zolmaa_freestore(zlmtaskt *task) { task->maxnumanz = 0; }
int64_t zolmaa_getmaxnumanz(const zlmtaskt *task) { return task->maxnumanz; }

int32_t zolmaa_putmaxnumanz(zlmtaskt *task, int64_t maxnumanz)
{
  if (maxnumanz < 0)
    return resreport_err_too_small_maxnumanz(__FILE__, __LINE__, task, maxnumanz);
  if (task->maxnumcon > 0 || task->maxnumvar > 0) task->maxnumanz = maxnumanz;
  return ZLM_RES_OK;
}

int32_t zolmaa_putatruncatetol(zlmtaskt *task, double tolzero)
{
  constexpr double least = 1e-14;
  if (std::isnan(tolzero) || tolzero < least)
    return resreport_err_too_small_a_truncation_value(__FILE__, __LINE__, task, tolzero, least);
  task->atruncatetol = tolzero;
  return ZLM_RES_OK;
}

double zolmaa_getatruncatetol(const zlmtaskt *task) { return task->atruncatetol; }

int32_t zolmaa_getcolnumnz(zlmtaskt *, int32_t, int32_t *nzj)
{
  if (nzj) *nzj = 0;
  return ZLM_RES_OK;
}

int32_t zolmaa_getcol(zlmtaskt *, int32_t, int32_t *nzj, int32_t *, double *)
{
  if (nzj) *nzj = 0;
  return ZLM_RES_OK;
}

int32_t zolmaa_putcol(zlmtaskt *task, int32_t, int32_t nzj, const int32_t *, const double *)
{
  if (nzj <= 0) return ZLM_RES_OK;
  return resreport_err_internal(__FILE__, __LINE__, task,
                                "the constraint matrix store is not available yet");
}

// ---- Affine expressions --------------------------------------------------------------

int32_t zolmaafe_onmaxnumvar(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
int32_t zolmaafe_onappendvars(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
void zolmaafe_permutecols(zlmtaskt *, const int32_t *) {}
void zolmaafe_dropcols(zlmtaskt *, int32_t) {}
int32_t zolmaafe_onmaxnumbarvar(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
int32_t zolmaafe_onappendbarvars(zlmtaskt *, int32_t) { return ZLM_RES_OK; }
void zolmaafe_renumberbarvars(zlmtaskt *, const int32_t *) {}
void zolmaafe_dropbarvars(zlmtaskt *, int32_t) {}
int64_t zolmaafe_getnumafe(const zlmtaskt *) { return 0; }
void zolmaafe_clear(zlmtaskt *) {}
int32_t zolmaafe_setmaxnumafe(zlmtaskt *, int64_t) { return ZLM_RES_OK; }
int32_t zolmaafe_clone(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }

// ---- Domains, affine conic and disjunctive constraints ---------------------------------

int64_t zolmadomain_getnumdomain(const zlmtaskt *) { return 0; }
void zolmadomain_clear(zlmtaskt *) {}
int32_t zolmadomain_clone(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }
int64_t zolmaacc_getnumacc(const zlmtaskt *) { return 0; }
void zolmaacc_removelast(zlmtaskt *, int64_t) {}
int32_t zolmaacc_setmaxnumacc(zlmtaskt *, int64_t) { return ZLM_RES_OK; }
int32_t zolmaacc_clone(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }
int64_t zolmadjc_getnumdjc(const zlmtaskt *) { return 0; }
void zolmadjc_removelast(zlmtaskt *, int64_t) {}
int32_t zolmadjc_setmaxnumdjc(zlmtaskt *, int64_t) { return ZLM_RES_OK; }
int32_t zolmadjc_clone(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }

// ---- Solutions: none is ever defined -----------------------------------------------------

int32_t zolmasol_isdefined(const zlmtaskt *, int32_t) { return 0; }
void zolmasol_resetstatus(zlmtaskt *) {}
void zolmasol_invalidatestructure(zlmtaskt *) {}
void zolmasol_invalidateobjective(zlmtaskt *) {}
void zolmasol_adjustconbound(zlmtaskt *, int32_t, int32_t, double, double) {}
void zolmasol_appendcons(zlmtaskt *, int32_t) {}
void zolmasol_appendvars(zlmtaskt *, int32_t) {}
bool zolmasol_resizecons(zlmtaskt *, int32_t) { return true; }
bool zolmasol_resizevars(zlmtaskt *, int32_t) { return true; }
bool zolmasol_resizecones(zlmtaskt *, int32_t) { return true; }
void zolmasol_permutecons(zlmtaskt *, int32_t, const int32_t *) {}
void zolmasol_permutevars(zlmtaskt *, int32_t, const int32_t *) {}
void zolmasol_deleteall(zlmtaskt *) {}
int32_t zolmasol_cloneall(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }
int32_t zolmasol_clonesolsta(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }
int32_t zolmasol_cloneprosta(zlmtaskt *, zlmtaskt *) { return ZLM_RES_OK; }
void bsimplex_free(zlmtaskt *) {}
void zolmasimng_freestate(zlmtaskt *) {}
