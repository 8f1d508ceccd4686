// The fixed problem of an integer solution: every integer variable fixed at
// its value in the integer solution and made continuous, so that a
// continuous optimizer can give duals and sensitivity at that point.
// ZLM_IPAR_FIXING_METHOD chooses whether the values are rounded first and
// whether the other bounds (variables, constraints, affine conic
// constraints) are widened so that the integer solution satisfies them; the
// sum and the largest of the changes go to the information items
// ZLM_DINF_FIXING_TOTAL_PERTURBATION and ZLM_DINF_FIXING_MAX_PERTURBATION.
#include <cmath>
#include <vector>

#include "zolma.h"
#include "zolma/drivers/zolmamiofixed.h"
#include "zolma/messages/resreport.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

struct Perturbation {
  double total = 0.0;
  double max = 0.0;
  void add(double change) {
    change = std::fabs(change);
    total += change;
    if (change > max) max = change;
  }
};

int32_t refuse(zlmtaskt *task, const char *reason)
{
  return resreport_err_fixing_not_possible(__FILE__, __LINE__, task, reason);
}

int32_t fixing_method(zlmtaskt *task)
{
  ZLMint32t method = ZLM_FIXING_PERTURB;
  ZLM_getintparam(task, ZLM_IPAR_FIXING_METHOD, &method);
  return method;
}

bool rounds(int32_t method) { return method == ZLM_FIXING_ROUND || method == ZLM_FIXING_ROUND_AND_PERTURB; }
bool perturbs(int32_t method) { return method == ZLM_FIXING_PERTURB || method == ZLM_FIXING_ROUND_AND_PERTURB; }

// Widens one bound pair so that the value v satisfies it; the key stays.
// Returns true when the bounds changed.
bool widen(int32_t bk, double &bl, double &bu, double v, Perturbation &p)
{
  if ((bk == ZLM_BK_UP || bk == ZLM_BK_RA) && v > bu) {
    p.add(v - bu);
    bu = v;
    return true;
  }
  if ((bk == ZLM_BK_LO || bk == ZLM_BK_RA) && v < bl) {
    p.add(v - bl);
    bl = v;
    return true;
  }
  if (bk == ZLM_BK_FX && !(v == bl)) {
    p.add(v - bl);
    bl = bu = v;
    return true;
  }
  return false;
}

int32_t perturb_variables(zlmtaskt *task, const std::vector<double> &x, Perturbation &p)
{
  for (int32_t j = 0; j < task->numvar; ++j) {
    ZLMint32t bk;
    double bl, bu;
    if (int32_t r = ZLM_getvarbound(task, j, &bk, &bl, &bu)) return r;
    if (widen(bk, bl, bu, x[j], p))
      if (int32_t r = ZLM_putvarbound(task, j, bk, bl, bu)) return r;
  }
  return ZLM_RES_OK;
}

int32_t perturb_constraints(zlmtaskt *task, const std::vector<double> &x, Perturbation &p)
{
  std::vector<double> activity(static_cast<size_t>(task->numcon));
  if (int32_t r = zolmasol_pointactivities(task, x.data(), nullptr, activity.data())) return r;
  for (int32_t i = 0; i < task->numcon; ++i) {
    ZLMint32t bk;
    double bl, bu;
    if (int32_t r = ZLM_getconbound(task, i, &bk, &bl, &bu)) return r;
    if (widen(bk, bl, bu, activity[static_cast<size_t>(i)], p))
      if (int32_t r = ZLM_putconbound(task, i, bk, bl, bu)) return r;
  }
  return ZLM_RES_OK;
}

// Moves every ACC's b by the part of its activity F x + g - b outside the
// domain, so that x satisfies each ACC exactly.
int32_t perturb_accs(zlmtaskt *task, const std::vector<double> &x, Perturbation &p)
{
  const int64_t numacc = zolmaacc_getnumacc(task);
  const int64_t dimtot = zolmaacc_getdimtot(task);
  if (numacc == 0) return ZLM_RES_OK;
  std::vector<double> activity(static_cast<size_t>(dimtot), 0.0);
  std::vector<double> projection(static_cast<size_t>(dimtot), 0.0);
  std::vector<double> b(static_cast<size_t>(dimtot), 0.0);
  zolmaacc_gatherb(task, b.data());
  for (int64_t k = 0; k < numacc; ++k) {
    const size_t at = static_cast<size_t>(zolmaacc_getoffset(task, k));
    if (int32_t r = zolmaacc_evalactivity(task, k, 1.0, 1.0, 1.0, x.data(), nullptr, nullptr, 0.0,
                                          activity.data() + at))
      return r;
    double distance = 0.0;
    if (int32_t r = zolmadomain_project(task, zolmaacc_getdomidx(task, k), activity.data() + at,
                                        projection.data() + at, &distance))
      return r;
    p.add(distance);
  }
  for (size_t l = 0; l < b.size(); ++l) b[l] += activity[l] - projection[l];
  for (int64_t k = 0; k < numacc; ++k) {
    const int64_t dim = zolmaacc_getdim(task, k);
    if (int32_t r = ZLM_putaccb(task, k, dim, b.data() + zolmaacc_getoffset(task, k))) return r;
  }
  return ZLM_RES_OK;
}

}  // namespace

// The preconditions of fixing, in order, each refused with its reason.
int32_t zolmamiofixed_checktask(zlmtaskt *task)
{
  ZLMint64t numdjc = 0;
  ZLM_getnumdjc(task, &numdjc);
  if (numdjc > 0) return refuse(task, "There are disjunctive constraints");
  if (task->numcone > 0 && perturbs(fixing_method(task)))
    return refuse(task, "There are deprecated cones");
  if (task->numbarvar > 0) return refuse(task, "There are semidefinite variables");
  if (task->numintvar == 0) return refuse(task, "There are no integer variables");
  return ZLM_RES_OK;
}

namespace {

// The integer solution must exist and, when asked for, be feasible.
int32_t check_solution(zlmtaskt *task)
{
  if (!zolmasol_isdefined(task, ZLM_SOL_ITG)) return refuse(task, "Missing integer solution");
  ZLMint32t require = 0;
  ZLM_getintparam(task, ZLM_IPAR_FIXING_REQUIRE_FEAS, &require);
  if (require == 1 && zolmasol_getprosta(task, ZLM_SOL_ITG) != ZLM_PRO_STA_PRIM_FEAS)
    return refuse(task, "Integer solution status is not feasible");
  return ZLM_RES_OK;
}

int32_t check_all(zlmtaskt *task)
{
  if (int32_t r = zolmamiofixed_checktask(task)) return r;
  return check_solution(task);
}

}  // namespace

int32_t zolmamiofixed_fix(zlmtaskt *task)
{
  const int32_t method = fixing_method(task);
  std::vector<double> x(static_cast<size_t>(task->numvar));
  if (int32_t r = ZLM_getxx(task, ZLM_SOL_ITG, x.data())) return r;
  Perturbation p;

  for (int32_t j = 0; j < task->numvar; ++j) {
    ZLMint32t type;
    if (int32_t r = ZLM_getvartype(task, j, &type)) return r;
    if (type != ZLM_VAR_TYPE_INT) continue;
    double &v = x[static_cast<size_t>(j)];
    if (rounds(method)) {
      const double rounded = std::nearbyint(v);
      p.add(rounded - v);
      v = rounded;
    }
    if (int32_t r = ZLM_putvarbound(task, j, ZLM_BK_FX, v, v)) return r;
    if (int32_t r = ZLM_putvartype(task, j, ZLM_VAR_TYPE_CONT)) return r;
  }

  if (perturbs(method)) {
    if (int32_t r = perturb_variables(task, x, p)) return r;
    if (int32_t r = perturb_constraints(task, x, p)) return r;
    if (int32_t r = perturb_accs(task, x, p)) return r;
  }
  zolmainfo_putdinf(task, ZLM_DINF_FIXING_TOTAL_PERTURBATION, p.total);
  zolmainfo_putdinf(task, ZLM_DINF_FIXING_MAX_PERTURBATION, p.max);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_getfixedproblem(ZLMtask_t task, ZLMtask_t *fixedtask)
{
  if (int32_t r = zolmadat_checktask(task)) return static_cast<ZLMrescodee>(r);
  if (fixedtask) *fixedtask = nullptr;
  if (int32_t r = check_all(task)) return static_cast<ZLMrescodee>(r);
  ZLMtask_t clone = nullptr;
  if (ZLMrescodee r = ZLM_clonetask(task, &clone)) return r;
  if (int32_t r = zolmamiofixed_fix(clone)) {
    ZLM_deletetask(&clone);
    return static_cast<ZLMrescodee>(r);
  }
  zolmasol_deleteall(clone);
  if (fixedtask)
    *fixedtask = clone;
  else
    ZLM_deletetask(&clone);
  return ZLM_RES_OK;
}

ZLMrescodee ZLM_tofixedproblem(ZLMtask_t task)
{
  if (int32_t r = zolmadat_checktask(task)) return static_cast<ZLMrescodee>(r);
  if (int32_t r = check_all(task)) return static_cast<ZLMrescodee>(r);
  const int32_t r = zolmamiofixed_fix(task);
  zolmasol_setprosta(task, ZLM_SOL_ITG, ZLM_PRO_STA_UNKNOWN);
  zolmasol_setsolsta(task, ZLM_SOL_ITG, ZLM_SOL_STA_UNKNOWN);
  return static_cast<ZLMrescodee>(r);
}
