// The entry of the mixed-integer optimizer: settings from the task's
// parameters, the problem built from the task, the search, and the
// statuses of the task's integer solution. The search's result is mapped to
// a library response code; terminations by the gap tolerances, an exhausted
// tree and an infeasible problem are successes (response 0) that the
// integer solution's statuses tell apart.
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cmio/include/heur.h"
#include "cmio/include/mioacc.h"
#include "cmio/include/miodjc.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/mioreport.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_check.h"
#include "cmio/include/presol_persp.h"
#include "cmio/include/quadreform.h"
#include "zolma.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

int32_t ipar(zlmtaskt *task, int32_t k) { return zolmaparam_getint(&task->param, k); }

// Every mixed-integer item starts at 0, the two gaps at -1.
void resetinfo(zlmtaskt *task)
{
  for (int32_t k = ZLM_DINF_MIO_CLIQUE_SELECTION_TIME; k <= ZLM_DINF_MIO_USER_OBJ_CUT; ++k)
    zolmainfo_putdinf(task, k, 0.0);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_REL_GAP, -1.0);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_ABS_GAP, -1.0);
  for (int32_t k = ZLM_IINF_MIO_ABSGAP_SATISFIED; k <= ZLM_IINF_MIO_USER_OBJ_CUT; ++k)
    zolmainfo_putiinf(task, k, 0);
  for (int32_t k = ZLM_LIINF_MIO_ANZ; k <= ZLM_LIINF_MIO_SIMPLEX_ITER; ++k)
    zolmainfo_putliinf(task, k, 0);
}

// Whether an optimizer code can solve the relaxations of the task.
bool acceptsoptimizer(zlmtaskt *task, int32_t v, bool outerapprox)
{
  if (v == ZLM_OPTIMIZER_FREE) return true;
  const bool linear = zolmadat_hasnoq(task) && !zolmadat_hasconic(task);
  if (linear || outerapprox)
    return v == ZLM_OPTIMIZER_DEPRECATED_INTPNT || v == ZLM_OPTIMIZER_DUAL_SIMPLEX ||
           v == ZLM_OPTIMIZER_FREE_SIMPLEX || v == ZLM_OPTIMIZER_INTPNT ||
           v == ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
  return v == ZLM_OPTIMIZER_CONIC;
}

// Writes the integer solution's statuses for the result; a failure replaces
// the result only when it is a lack of memory.
int32_t writestatus(zlmtaskt *task, int32_t result)
{
  const bool found = zolmainfo_getiinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) > 0;
  int32_t prosta = 0, solsta = 0;
  if (!ZLMI_res_itgstatus(result, found, &prosta, &solsta)) return result;
  if (!zolmasol_isdefined(task, ZLM_SOL_ITG))
    if (int32_t r = zolmasol_alloc(task, ZLM_SOL_ITG))
      return ZLMI_res_from_taskres(r, __FILE__, __LINE__) == ZLMI_RES_ERR_SPACE ? ZLMI_RES_ERR_SPACE
                                                                                : result;
  zolmasol_setsolsta(task, ZLM_SOL_ITG, solsta);
  zolmasol_setprosta(task, ZLM_SOL_ITG, prosta);
  return result;
}

}  // namespace

int32_t miomain_getstartsol(ZLMI_settings *settings, zlmtaskt *task, int32_t n,
                            std::vector<double> *values, bool *defined)
{
  *defined = false;
  ZLMbooleant isdef = 0;
  if (int32_t r = ZLM_solutiondef(task, ZLM_SOL_ITG, &isdef))
    return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
  if (!isdef) {
    values->clear();
    settings->constructsol = false;
    return ZLMI_RES_OK;
  }
  values->resize(static_cast<size_t>(n));
  if (n > 0)
    if (int32_t r = ZLM_getxxslice(task, ZLM_SOL_ITG, 0, n, values->data()))
      return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
  *defined = true;
  return ZLMI_RES_OK;
}

namespace {

int32_t run(zlmtaskt *task, ZLMI_settings &settings)
{
  ZLMI_prob prob;
  std::vector<double> start;
  bool defined = false;
  if (int32_t r = miomain_buildprob(&settings, task, false, &prob, &start, &defined)) return r;
  std::unique_ptr<ZLMI_zlmi> optimizer;
  if (int32_t r = zlmi_create(task, settings, std::move(prob), &optimizer)) return r;
  optimizer->startx = std::move(start);
  ZLMI_mainreporting reporting;
  ZLMI_mainreporting_attach(&reporting, optimizer.get(), task);
  if (int32_t r = zlmi_event(optimizer.get(), ZLMI_EVENT_BEGIN)) return r;
  int32_t result = zlmi_solve(optimizer.get());
  if (ZLMI_settings_hasdebugswitch(settings, "heurstats")) ZLMI_heur_printstats(optimizer.get());
  if (result >= ZLMI_RES_ERR_LAST_ERROR || result == ZLMI_RES_ERR_NUMERIC)
    if (int32_t r = zlmi_polish(optimizer.get()); r == ZLMI_RES_ERR_SPACE) result = r;
  if (result >= ZLMI_RES_ERR_LAST_ERROR || result == ZLMI_RES_ERR_NUMERIC) {
    zlmi_event(optimizer.get(), ZLMI_EVENT_END);
    if (result == ZLMI_RES_TRM_MIO_ABS_GAP)
      zolmainfo_putiinf(task, ZLM_IINF_MIO_ABSGAP_SATISFIED, 1);
    if (result == ZLMI_RES_TRM_MIO_REL_GAP)
      zolmainfo_putiinf(task, ZLM_IINF_MIO_RELGAP_SATISFIED, 1);
  }
  return result;
}

// A quadratic task is searched on its reformulation when the reformulation
// makes one; the outcome is carried back to the task. Otherwise its
// quadratic parts must pass the conic conversion as they are.
int32_t runquadratic(zlmtaskt *task, ZLMI_settings &settings)
{
  const int32_t method = ZLMI_quadreform_method(ipar(task, ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD));
  if (zolmadat_hasnoq(task)) return run(task, settings);
  zlmtaskt *reformed = nullptr;
  int32_t result = method == 1 ? ZLMI_RES_OK
                               : ZLMI_quadreform(settings, std::chrono::steady_clock::now(), task,
                                                 method, &reformed);
  if (result == ZLMI_RES_OK && reformed) {
    result = run(reformed, settings);
    result = ZLMI_quadreform_takeback(task, reformed, settings, result);
  } else if (result == ZLMI_RES_OK) {
    result = ZLMI_quadreform_checkgiven(task);
    if (result == ZLMI_RES_OK) result = run(task, settings);
  }
  if (reformed) reformed->cotton = nullptr;  // borrowed from the task
  ZLM_deletetask(&reformed);
  return result;
}

// A linear conic task whose switched rotated cones take the perspective
// reformulation (with presolve and the reformulation switched on) is
// searched on the clone that has them; the outcome is carried back.
int32_t runperspective(zlmtaskt *task, ZLMI_settings &settings)
{
  if (!settings.presolve || ipar(task, ZLM_IPAR_MIO_PERSPECTIVE_REFORMULATE) == 0 ||
      !zolmadat_hasnoq(task) || !zolmadat_hasconic(task))
    return runquadratic(task, settings);
  zlmtaskt *reformed = nullptr;
  int32_t count = 0;
  if (int32_t r = ZLMI_presolve_perspective(task, &reformed, &count)) return r;
  if (!reformed) return runquadratic(task, settings);
  int32_t result = run(reformed, settings);
  result = ZLMI_quadreform_takeback(task, reformed, settings, result);
  ZLMI_reform_drop(&reformed);
  return result;
}

int32_t respond(zlmtaskt *task, int32_t result)
{
  const int32_t code = ZLMI_res_toresponse(result);
  if (!ZLMI_res_isreported(result)) return code;
  if (code == ZLM_RES_ERR_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  return resreport_err_mio_internal(__FILE__, __LINE__, task);
}

}  // namespace

double miomain_objsign(zlmtaskt *task)
{
  return zolmadat_getobjsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
}

int32_t ZLMI_miomain(zlmtaskt *task)
{
  int32_t threads = 1;
  if (int32_t r = ZLM_getmionumthreads(task, &threads)) return r;
  const double sign = miomain_objsign(task);
  int32_t result = ZLMI_RES_OK;
  try {
    ZLMI_settings settings = ZLMI_settings_fromtask(task, threads, sign);
    resetinfo(task);
    if (!acceptsoptimizer(task, settings.nodeoptimizer, settings.conicouterapprox))
      return resreport_err_mio_invalid_node_optimizer(__FILE__, __LINE__, task);
    if (!acceptsoptimizer(task, settings.rootoptimizer, settings.conicouterapprox))
      return resreport_err_mio_invalid_root_optimizer(__FILE__, __LINE__, task);
    const auto release = [](zlmtaskt *t) {
      if (!t) return;
      t->cotton = nullptr;  // borrowed from the task
      ZLM_deletetask(&t);
    };
    // Affine conic constraints are searched as rows and cones of a
    // reformulation, and so are disjunctions, on that one when there is one.
    zlmtaskt *accform = nullptr;
    if (int32_t r = ZLMI_acc_reformulate(task, &accform)) return respond(task, r);
    std::unique_ptr<zlmtaskt, void (*)(zlmtaskt *)> ownedacc(accform, release);
    zlmtaskt *base = accform ? accform : task;
    zlmtaskt *reformed = nullptr;
    if (zolmadat_hasdjc(base)) {
      bool unsupported = false;
      const double bigm = zolmaparam_getdou(&task->param, ZLM_DPAR_MIO_DJC_MAX_BIGM);
      if (int32_t r = ZLMI_djc_reformulate(base, settings, bigm, &reformed, &unsupported))
        return respond(task, r);
      if (unsupported)
        return resreport_err_internal(__FILE__, __LINE__, task,
                                      "disjunctive constraints with a term that is not linear or "
                                      "needs a big-M above MIO_DJC_MAX_BIGM are not available yet "
                                      "in the mixed-integer optimizer");
    }
    std::unique_ptr<zlmtaskt, void (*)(zlmtaskt *)> owned(reformed, release);
    if (ipar(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS) != 0) {
      zolmasol_delete(task, ZLM_SOL_BAS);
      zolmasol_delete(task, ZLM_SOL_ITR);
    }
    if (const char *debug = zolmaparam_getstr(&task->param, ZLM_SPAR_MIO_DEBUG_STRING)) {
      settings.debugtext.assign(debug, strnlen(debug, 512));
      settings.debugswitches = ZLMI_debug_split(settings.debugtext);
      ZLMI_settings_setdebugflags(&settings);
    }
    if (reformed) {
      result = ZLMI_presolve_withsplitcones(
          reformed, settings, [&settings](zlmtaskt *t) { return runquadratic(t, settings); });
      result = ZLMI_djc_takeback(base, reformed, settings, result);
    } else {
      result = ZLMI_presolve_withsplitcones(
          base, settings, [&settings](zlmtaskt *t) { return runperspective(t, settings); });
    }
    if (accform) result = ZLMI_acc_takeback(task, accform, settings, result);
    if (result == ZLMI_RES_OK || result > ZLMI_RES_ERR_MIO_INTERNAL ||
        result == ZLMI_RES_ERR_NUMERIC)
      result = writestatus(task, result);
  } catch (const std::bad_alloc &) {
    result = ZLMI_RES_ERR_SPACE;
  } catch (...) {
    result = ZLMI_RES_ERR_MIO_INTERNAL;
  }
  return respond(task, result);
}
