// The legacy interior-point entry for linear tasks: an interior solution,
// then the purification from it to a basic one.
//
// The interior point: the deprecated path's own homogeneous LP iteration
// is not in the library yet. In its place this entry runs the linear
// optimizer's interior-point method (a homogeneous interior point as well)
// on the task, without that optimizer's own basis identification, and
// takes its interior solution as it was written into the task. When the
// deprecated iteration is built, it replaces the call in interiorpoint().
//
// The basic solution: the task's columns are classified by the interior
// solution (a column is superbasic when its distance to each of its bounds
// is at least that bound's dual, the complementarity indicator), the
// purification crashes a basis and cleans it with the classic simplex, and
// the basic solution reaches the task only with a status the purification's
// checks confirmed (optimal) or a certificate of the simplex. Otherwise the
// task keeps no basic solution.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "basic/purif.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmalog.h"
#include "zolma/zolmaopt_drivers.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// The linear optimizer's interior point, with the optimizer choice and the
// basis identification setting of the task restored afterwards.
int32_t interiorpoint(zlmtaskt *task)
{
  const int32_t optimizer = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  const int32_t basis = zolmatask_getint(task, ZLM_IPAR_INTPNT_BASIS);
  zolmaparam_putintparam(&task->param, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT);
  zolmaparam_putintparam(&task->param, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER);
  const int32_t r = lo_optimize(task);
  zolmaparam_putintparam(&task->param, ZLM_IPAR_OPTIMIZER, optimizer);
  zolmaparam_putintparam(&task->param, ZLM_IPAR_INTPNT_BASIS, basis);
  return r;
}

// Whether the basis identification runs after the interior point: never
// with ZLM_BI_NEVER, never from an infeasibility certificate (the primal-
// or dual-only purification is not part of this entry), and otherwise only
// from an optimal interior solution unless it is asked for always.
bool identify(const zlmtaskt *task)
{
  const int32_t basis = zolmatask_getint(task, ZLM_IPAR_INTPNT_BASIS);
  if (basis == ZLM_BI_NEVER || !zolmasol_isdefined(task, ZLM_SOL_ITR)) return false;
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) return false;
  return solsta == ZLM_SOL_STA_OPTIMAL || basis == ZLM_BI_ALWAYS;
}

int32_t classify(int32_t bk, double bl, double bu, double v, double sl, double su)
{
  if (bk == ZLM_BK_FX) return ZLM_SK_FIX;
  const bool lo = (bk == ZLM_BK_LO || bk == ZLM_BK_RA) && v - bl < sl;
  const bool up = (bk == ZLM_BK_UP || bk == ZLM_BK_RA) && bu - v < su;
  if (lo && (!up || v - bl <= bu - v)) return ZLM_SK_LOW;
  if (up) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

int32_t toprosta(int32_t prosta)
{
  switch (prosta) {
  case 1: return ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  case 4: return ZLM_PRO_STA_PRIM_INFEAS;
  case 5: return ZLM_PRO_STA_DUAL_INFEAS;
  default: return ZLM_PRO_STA_UNKNOWN;
  }
}

// The purification on the task's problem (minimization form) from its
// interior solution; the basic solution is written when it carries a
// confirmed status.
int32_t purify(zlmtaskt *task)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<int64_t> begin(n + 1, 0), end(n + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcolnumnz(task, j, &nz)) return r;
    begin[j] = static_cast<int64_t>(sub.size());
    sub.resize(sub.size() + nz);
    val.resize(val.size() + nz);
    if (const int32_t r = zolmaa_getcol(task, j, &nz, sub.data() + begin[j], val.data() + begin[j]))
      return r;
    end[j] = begin[j] + nz;
  }
  sub.push_back(0);
  val.push_back(0.0);
  spmatt *a = spmat_createover(task->sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                               static_cast<int64_t>(sub.size()), begin.data(), end.data(),
                               sub.data(), val.data());
  if (!a) return resreport_err_space(__FILE__, __LINE__, task);
  std::vector<double> c(n);
  for (int32_t j = 0; j < n; ++j) c[j] = h * task->c[j];
  const purif_problem prob{m,         n,         c.data(),  h * task->cfix, a,        task->bkc,
                           task->blc, task->buc, task->bkx, task->blx,      task->bux};
  const double *ixx = zolmasol_getxx(task, ZLM_SOL_ITR);
  const double *islx = zolmasol_getslx(task, ZLM_SOL_ITR);
  const double *isux = zolmasol_getsux(task, ZLM_SOL_ITR);
  const double *iy = zolmasol_gety(task, ZLM_SOL_ITR);
  std::vector<int32_t> iskx(n);
  for (int32_t j = 0; j < n; ++j)
    iskx[j] = classify(task->bkx[j], task->blx[j], task->bux[j], ixx[j], h * islx[j], h * isux[j]);
  std::vector<double> yin(m);
  for (int32_t i = 0; i < m; ++i) yin[i] = h * iy[i];
  const purif_interior interior{nullptr, iskx.data(), ixx, yin.data()};
  std::vector<purif_basisentry> basis(m);
  std::vector<int32_t> skc(m), skx(n);
  std::vector<double> xc(m), xx(n), xb(m), y(m), slc(m), suc(m), slx(n), sux(n);
  purif_result res{basis.data(), skc.data(), skx.data(), xc.data(),  xx.data(), xb.data(),
                   y.data(),     slc.data(), suc.data(), slx.data(), sux.data()};
  purif_settings param;
  purif_default_settings(&param);
  param.objsign = h;
  param.tolrelpiv = std::max(zolmatask_getdou(task, ZLM_DPAR_SIM_LU_TOL_REL_PIV), 0.01);
  param.tolx = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  param.tols = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S);
  param.logfreq = zolmatask_getint(task, ZLM_IPAR_LOG_BI_FREQ);
  param.maxiter = zolmatask_getint(task, ZLM_IPAR_BI_MAX_ITERATIONS);
  purif_info info{};
  purif_optimize(task->sys, &param, &prob, &interior, &res, &info);
  spmat_destroy(&a);
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = info.cleaniter;
  task->dinf[ZLM_DINF_BI_CLEAN_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_CLEAN]);
  task->dinf[ZLM_DINF_BI_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_RUN]);
  if (info.solsta != 1 && info.solsta != 5 && info.solsta != 6) {
    zolmasol_delete(task, ZLM_SOL_BAS);
    return ZLM_RES_OK;
  }
  if (const int32_t r = zolmasol_alloc(task, ZLM_SOL_BAS)) return r;
  zolmasol_setprosta(task, ZLM_SOL_BAS, toprosta(info.prosta));
  zolmasol_setsolsta(task, ZLM_SOL_BAS, info.solsta);
  std::copy(skc.begin(), skc.end(), zolmasol_getskc(task, ZLM_SOL_BAS));
  std::copy(skx.begin(), skx.end(), zolmasol_getskx(task, ZLM_SOL_BAS));
  std::copy(xc.begin(), xc.end(), zolmasol_getxc(task, ZLM_SOL_BAS));
  std::copy(xx.begin(), xx.end(), zolmasol_getxx(task, ZLM_SOL_BAS));
  double *ty = zolmasol_gety(task, ZLM_SOL_BAS), *tslc = zolmasol_getslc(task, ZLM_SOL_BAS),
         *tsuc = zolmasol_getsuc(task, ZLM_SOL_BAS), *tslx = zolmasol_getslx(task, ZLM_SOL_BAS),
         *tsux = zolmasol_getsux(task, ZLM_SOL_BAS);
  for (int32_t i = 0; i < m; ++i) {
    ty[i] = h * y[i];
    tslc[i] = h * slc[i];
    tsuc[i] = h * suc[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    tslx[j] = h * slx[j];
    tsux[j] = h * sux[j];
  }
  return ZLM_RES_OK;
}

}  // namespace

int32_t zolmaiplo_legacy_optimize(zlmtaskt *task)
{
  if (!zolmadat_islinear(task) || zolmadat_hasdjc(task))
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the legacy interior-point optimizer takes linear tasks only");
  const int32_t r = interiorpoint(task);
  zolmasol_delete(task, ZLM_SOL_BAS);
  if (r != ZLM_RES_OK || !identify(task)) return r;
  // A stop asked at the begin code leaves the interior solution alone.
  if (const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_BI)) return stop;
  int32_t p = ZLM_RES_OK;
  try {
    p = purify(task);
  } catch (const std::bad_alloc &) {
    p = resreport_err_space(__FILE__, __LINE__, task);
  }
  const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_BI);
  return p == ZLM_RES_OK ? stop : p;
}
