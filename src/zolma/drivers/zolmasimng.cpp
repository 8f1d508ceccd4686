// The hot-started simplex driver: a linear task whose basic solution is to
// start the simplex. It checks the optimizer choice, prepares the basic
// solution, answers crossed bounds with a certificate without running
// anything and picks one of the two solve paths of the linear optimizer's
// chain: the presolve path (the simplex run announced to the callback) or
// the direct path.
#include <algorithm>

#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// The engine's algorithm for the task's optimizer: a free choice is the
// free simplex.
int32_t engineoptimizer(const zlmtaskt *task)
{
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  return opt == ZLM_OPTIMIZER_FREE ? ZLM_OPTIMIZER_FREE_SIMPLEX : opt;
}

bool crosses(int32_t bk, double bl, double bu, double tol)
{
  return (bk == ZLM_BK_FX || bk == ZLM_BK_RA) && bl > bu + tol;
}

// A fixed or ranged item whose lower bound exceeds its upper bound by more
// than the basis tolerance makes the problem primal infeasible: the basic
// solution becomes the certificate (on the first crossing constraint, else
// on the first crossing variable). Tells whether one was found.
bool crossedbounds(zlmtaskt *task)
{
  const double tol = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  const int32_t m = task->numcon, n = task->numvar;
  int32_t con = -1, var = -1;
  for (int32_t i = 0; i < m && con < 0; ++i)
    if (crosses(task->bkc[i], task->blc[i], task->buc[i], tol)) con = i;
  for (int32_t j = 0; j < n && var < 0 && con < 0; ++j)
    if (crosses(task->bkx[j], task->blx[j], task->bux[j], tol)) var = j;
  if (con < 0 && var < 0) return false;
  const int32_t s = ZLM_SOL_BAS;
  for (double *v : {zolmasol_getxc(task, s), zolmasol_gety(task, s), zolmasol_getslc(task, s),
                    zolmasol_getsuc(task, s)})
    std::fill(v, v + m, 0.0);
  for (double *v : {zolmasol_getxx(task, s), zolmasol_getslx(task, s), zolmasol_getsux(task, s)})
    std::fill(v, v + n, 0.0);
  std::fill(zolmasol_getskc(task, s), zolmasol_getskc(task, s) + m, ZLM_SK_BAS);
  int32_t *skx = zolmasol_getskx(task, s);
  for (int32_t j = 0; j < n; ++j) {
    switch (task->bkx[j]) {
    case ZLM_BK_LO:
    case ZLM_BK_RA: skx[j] = ZLM_SK_LOW; break;
    case ZLM_BK_UP: skx[j] = ZLM_SK_UPR; break;
    case ZLM_BK_FX: skx[j] = ZLM_SK_FIX; break;
    default: skx[j] = ZLM_SK_SUPBAS;
    }
  }
  if (con >= 0) {
    zolmasol_getslc(task, s)[con] = 1.0;
    zolmasol_getsuc(task, s)[con] = 1.0;
  } else {
    zolmasol_getslx(task, s)[var] = 1.0;
    zolmasol_getsux(task, s)[var] = 1.0;
  }
  zolmasol_setprosta(task, s, ZLM_PRO_STA_PRIM_INFEAS);
  zolmasol_setsolsta(task, s, ZLM_SOL_STA_PRIM_INFEAS_CER);
  return true;
}

}  // namespace

int32_t zolmasimng_presolvepath(zlmtaskt *task, int32_t h)
{
  return lo_optimize_from(task, engineoptimizer(task), h != 0, true);
}

int32_t zolmasimng_presolvedcold(zlmtaskt *task)
{
  task->iinfprivate[ZOLMA_PIINF_FOLDING_STATUS] = 0;
  return zolmasimng_presolvepath(task, 0);
}

int32_t zolmasimng_directpath(zlmtaskt *task, int32_t h)
{
  return lo_optimize_from(task, engineoptimizer(task), h != 0, false);
}

int32_t zolmasimng_solvetask(zlmtaskt *task)
{
  const int32_t opt = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  if (opt != ZLM_OPTIMIZER_DUAL_SIMPLEX && opt != ZLM_OPTIMIZER_FREE &&
      opt != ZLM_OPTIMIZER_FREE_SIMPLEX && opt != ZLM_OPTIMIZER_PRIMAL_SIMPLEX)
    return resreport_err_inv_optimizer(__FILE__, __LINE__, task, opt);
  if (zolmatask_getint(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS)) {
    zolmasol_delete(task, ZLM_SOL_ITR);
    zolmasol_delete(task, ZLM_SOL_ITG);
  }
  int32_t h = 0;
  if (zolmasol_isdefined(task, ZLM_SOL_BAS)) {
    h = zolmatask_getint(task, ZLM_IPAR_SIM_HOTSTART);
  } else {
    const int32_t r = zolmasol_alloc(task, ZLM_SOL_BAS);
    if (r != ZLM_RES_OK) return r;
  }
  if (crossedbounds(task)) return ZLM_RES_OK;
  if (zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM) == ZLM_SOLVE_DUAL)
    resreport_wrn_no_dualizer(__FILE__, __LINE__, task);
  if (zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE) == ZLM_PRESOLVE_MODE_OFF)
    return zolmasimng_directpath(task, h);
  return h != 0 ? zolmasimng_presolvepath(task, h) : zolmasimng_presolvedcold(task);
}

int32_t zolmasimng_optimize(zlmtaskt *task)
{
  const int32_t r = zolmasimng_solvetask(task);
  // Refinement is announced; the optimal basic solution is kept as it is.
  if (r == ZLM_RES_OK && zolmasol_isdefined(task, ZLM_SOL_BAS) &&
      zolmatask_getint(task, ZLM_IPAR_SIM_SOLUTION_REFINEMENT) == 1 &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL)
    ZLM_echotask(task, ZLM_STREAM_MSG, "Simplex solution refinement started.\n");
  return r;
}
