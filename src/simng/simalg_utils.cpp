// Problem transforms of the simplex engine (see simtransform.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/simcodes.h"
#include "simng/simtransform.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

const int32_t kSources[4] = {
    SIM_IINF_TASKINFOSOURCE_DUAL_COLSTAFEAS, SIM_IINF_TASKINFOSOURCE_DUAL_OBJ,
    SIM_IINF_TASKINFOSOURCE_PRIMAL_COLSTAFEAS, SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ};

// The dual violation of nonbasic column j with status sta for reduced cost
// d: the part of the sign that status does not allow.
double status_violation(uint8_t sta, double d)
{
  double v = 0.0;
  if (!sim_colsta_atlower(sta)) v = std::max(v, d);
  if (!sim_colsta_atupper(sta)) v = std::max(v, -d);
  return v;
}

}  // namespace

template <class R>
simtransform *simtransform_push(sysenvt *sys, simstate<R> &alg, simtask_info &info, int32_t kind)
{
  if (kind < SIM_TRANSFORM_DUALRAY || kind > SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY)
    return nullptr;
  if (kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS &&
      kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR)
    SIM_RAISE(sys, SIM_RES_INTERNAL);
  auto *tr = new simtransform;
  tr->kind = kind;
  tr->lo = alg.lo;
  tr->up = alg.up;
  tr->rhs = alg.rhs;
  if (kind == SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR) tr->colsta = alg.colsta;
  for (int32_t j = 0; j < alg.nt; ++j) {
    const bool hl = tr->lo[j] > -INF, hu = tr->up[j] < INF;
    alg.lo[j] = hl ? 0.0 : (hu ? -1.0 : -1000.0);
    alg.up[j] = hu ? 0.0 : (hl ? 1.0 : 1000.0);
  }
  std::fill(alg.rhs.begin(), alg.rhs.end(), 0.0);
  for (int32_t j = 0; j < alg.nt; ++j)
    if (alg.where[j] < 0) alg.set_nonbasic(j);
  alg.compute_primal();
  info.ticks += 32 * static_cast<int64_t>(alg.nt);

  // Only the dual infeasibility survives as a figure for the caller: it
  // becomes the bounded negative dual objective; the primal figures of the
  // boxed problem say nothing about the caller's.
  int32_t *ii = info.iinf;
  tr->internalview = ii[SIM_IINF_INTERNALVIEW];
  tr->compat_primal = ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL];
  for (int32_t k = 0; k < 4; ++k) {
    tr->source[k] = ii[kSources[k]];
    ii[kSources[k]] = ii[kSources[k]] == 1 ? 3 : 0;
  }
  ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = 0;
  ++ii[SIM_IINF_TASKINFOSOURCE_STAMP];
  ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
  ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
  return tr;
}

template <class R>
pbray_result pbray_check(const simtransform &tr, const simstate<R> &alg, double tol_ray)
{
  pbray_result out;
  for (int32_t j = 0; j < alg.nt; ++j) {
    if (alg.where[j] >= 0) continue;
    const double d = tov(alg.s[j]);
    double v = 0.0;
    if (tr.lo[j] == -INF) v = std::max(v, d);
    if (tr.up[j] == INF) v = std::max(v, -d);
    if (v > alg.tdc[j]) out.dviol = std::max(out.dviol, v);
  }
  if (out.dviol == 0.0) {
    out.dual_feasible = out.answer = true;
    return out;
  }
  for (int32_t j = 0; j < alg.nt; ++j) {
    const double v = tov(alg.x[j]);
    out.cx += alg.lp.c[j] * v;
    if (tr.lo[j] > -INF) out.rviol = std::max(out.rviol, -v);
    if (tr.up[j] < INF) out.rviol = std::max(out.rviol, v);
  }
  out.ray = out.answer = out.cx < 0.0 && out.rviol <= tol_ray;
  return out;
}

template <class R>
void simtransform_pop(simstate<R> *alg, simtask_info *info, int32_t kind, simtransform **slot,
                      bool map_back)
{
  if (kind < SIM_TRANSFORM_DUALRAY || kind > SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY) return;
  simtransform *tr = *slot;
  *slot = nullptr;
  if (!tr) return;
  struct release {
    simtransform *tr;
    ~release() { delete tr; }
  } guard{tr};
  if (info) {
    int32_t *ii = info->iinf;
    ii[SIM_IINF_INTERNALVIEW] = tr->internalview;
    ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = tr->compat_primal;
    for (int32_t k = 0; k < 4; ++k) ii[kSources[k]] = tr->source[k];
    ++ii[SIM_IINF_TASKINFOSOURCE_STAMP];
    ii[SIM_IINF_DUAL_OBJ_NA] = 1;
    ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
    ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
    info->ticks += 32 * static_cast<int64_t>(alg ? alg->nt : 0);
  }
  if (!alg) return;
  alg->lo = tr->lo;
  alg->up = tr->up;
  alg->rhs = tr->rhs;
  if (!map_back) return;
  // The nonbasic columns rest on the push's bounds again, each on the side
  // its reduced cost asks for; the repair form takes a saved status back
  // where it is nonbasic, on a bound, and no worse for the reduced cost.
  for (int32_t j = 0; j < alg->nt; ++j) {
    if (alg->where[j] >= 0) continue;
    const uint8_t k = alg->colsta[j];
    alg->set_nonbasic(j);
    if (tr->colsta.empty()) continue;
    const uint8_t k0 = tr->colsta[j];
    if (sim_colsta_basic(k0) || k0 == SIM_SB || k0 == SIM_COLSTA_NONE || k0 == k) continue;
    const bool fits = (!sim_colsta_atlower(k0) || alg->lo[j] > -INF) &&
                      (!sim_colsta_atupper(k0) || alg->up[j] < INF);
    if (!fits || (k0 == SIM_EQ) != (alg->lo[j] == alg->up[j])) continue;
    const double d = tov(alg->s[j]);
    const double v0 = status_violation(k0, d);
    if (v0 <= 0.1 * alg->td || v0 <= status_violation(alg->colsta[j], d)) {
      alg->colsta[j] = k0;
      alg->x[j] = alg->nbvalue(j);
    }
  }
  if (info) info->ticks += 10 * static_cast<int64_t>(alg->nt);
  alg->compute_primal();
}

#define SIM_TRANSFORM_INSTANCE(R)                                                                 \
  template simtransform *simtransform_push<R>(sysenvt *, simstate<R> &, simtask_info &, int32_t); \
  template void simtransform_pop<R>(simstate<R> *, simtask_info *, int32_t, simtransform **,      \
                                    bool);                                                        \
  template pbray_result pbray_check<R>(const simtransform &, const simstate<R> &, double);
SIM_TRANSFORM_INSTANCE(R64)
SIM_TRANSFORM_INSTANCE(R128)
