// The solution and simplex-state services of zolmadat_hooks.h as far as a
// task without a defined solution needs them: statuses have nothing to
// reset, vectors nothing to resize or move, copies nothing to copy.
#include "zolma/zolmadat_hooks.h"

#include "zolma/zolmatask.h"

// ---- Solutions: none is ever defined -----------------------------------------------------

int32_t zolmasol_isdefined(const zlmtaskt *, int32_t) { return 0; }
void zolmasol_resetstatus(zlmtaskt *) {}
void zolmasol_invalidateonaij(zlmtaskt *) {}
bool zolmasol_resizedoty(zlmtaskt *, int64_t) { return true; }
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
