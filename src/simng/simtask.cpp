// The task layer's optimize: builds the scaled view, the state of the
// requested number type and its first basis (crash or the caller's
// statuses), runs the dual or the primal algorithm, and maps the outcome
// back to the caller's problem. Every reported status is judged again on
// the caller's unscaled data: an optimal basis whose residuals exceed the
// check tolerance is reported UNKNOWN, and a certificate that fails its
// conditions is not reported at all.
#include "simng/simtask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "simng/simalg.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

template <class R>
simloop solve_dual(simstate<R> &st)
{
  bool need1 = false;
  for (int32_t j = 0; j < st.nt; ++j)
    if (st.where[j] < 0 && !st.boxed(j) && st.dual_viol(j) > 0.0) need1 = true;
  if (need1) {
    const simloop r = st.dual_phase1();
    if (r == SIMLOOP_DUALINFEAS) return st.primal();
    if (r != SIMLOOP_OPTIMAL) return r;
  }
  if (st.correct_dual()) st.compute_primal();
  return st.dual_phase2();
}

template <class R>
simloop solve(simstate<R> &st, int32_t algorithm)
{
  return simalg_settle(st, algorithm == SIM_ALG_PRIMAL ? st.primal() : solve_dual(st));
}

// The caller's residuals of a basic point: the largest violation of
// A x = b, of the bounds and of the reduced-cost signs, each relative to
// one plus the size of the data it is measured against.
void check_point(const simlp_input &in, const std::vector<uint8_t> &sta, simtask_result &res)
{
  const int32_t m = in.m, n = in.n;
  std::vector<double> ax(m, 0.0);
  res.pobj = 0.0;
  double pv = 0.0, dv = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) ax[in.sub[k]] += in.val[k] * res.x[j];
    res.pobj += in.c[j] * res.x[j];
    if (in.bl[j] > -INF) pv = std::max(pv, (in.bl[j] - res.x[j]) / (1.0 + std::fabs(in.bl[j])));
    if (in.bu[j] < INF) pv = std::max(pv, (res.x[j] - in.bu[j]) / (1.0 + std::fabs(in.bu[j])));
    const double d = res.s[j] / (1.0 + std::fabs(in.c[j]));
    switch (sta[j]) {
    case SIM_LL: dv = std::max(dv, -d); break;
    case SIM_UL: dv = std::max(dv, d); break;
    case SIM_EQ: break;
    default: dv = std::max(dv, std::fabs(d));
    }
  }
  res.dobj = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    pv = std::max(pv, std::fabs(ax[i] - in.b[i]) / (1.0 + std::fabs(in.b[i])));
    res.dobj += in.b[i] * res.y[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    if (res.s[j] > 0.0 && in.bl[j] > -INF) res.dobj += in.bl[j] * res.s[j];
    if (res.s[j] < 0.0 && in.bu[j] < INF) res.dobj += in.bu[j] * res.s[j];
  }
  res.pviol = pv;
  res.dviol = dv;
}

// s = c·weight − Aᵀy on the caller's data.
void reduced_costs(const simlp_input &in, double weight, simtask_result &res)
{
  res.s.assign(in.n, 0.0);
  for (int32_t j = 0; j < in.n; ++j) {
    double d = weight * in.c[j];
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) d -= in.val[k] * res.y[in.sub[k]];
    res.s[j] = d;
  }
}

// A Farkas vector y (scaled to largest entry 1) holds when the dual
// objective of the ray, bᵀy + Σ l_j s_j⁺ − Σ u_j s_j⁻ over finite bounds,
// is positive and the parts resting on infinite bounds are small beside it.
bool check_farkas(const simlp_input &in, simtask_result &res)
{
  double big = 0.0;
  for (double v : res.y) big = std::max(big, std::fabs(v));
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  for (double &v : res.y) v /= big;
  reduced_costs(in, 0.0, res);
  double val = 0.0, bad = 0.0;
  for (int32_t i = 0; i < in.m; ++i) val += in.b[i] * res.y[i];
  for (int32_t j = 0; j < in.n; ++j) {
    const double d = res.s[j];
    if (d > 0.0) {
      if (in.bl[j] > -INF)
        val += in.bl[j] * d;
      else
        bad = std::max(bad, d);
    } else if (d < 0.0) {
      if (in.bu[j] < INF)
        val += in.bu[j] * d;
      else
        bad = std::max(bad, -d);
    }
  }
  res.dobj = val;
  res.dviol = bad;
  return val > 0.0 && bad <= 1e-6 * val;
}

// A ray x (scaled to largest entry 1) holds when cᵀx < 0, A x ≈ 0 and it
// moves no column towards a finite bound.
bool check_ray(const simlp_input &in, simtask_result &res)
{
  double big = 0.0;
  for (double v : res.x) big = std::max(big, std::fabs(v));
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  for (double &v : res.x) v /= big;
  std::vector<double> ax(in.m, 0.0);
  double cx = 0.0, bad = 0.0;
  for (int32_t j = 0; j < in.n; ++j) {
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) ax[in.sub[k]] += in.val[k] * res.x[j];
    cx += in.c[j] * res.x[j];
    if (res.x[j] > 0.0 && in.bu[j] < INF) bad = std::max(bad, res.x[j]);
    if (res.x[j] < 0.0 && in.bl[j] > -INF) bad = std::max(bad, -res.x[j]);
  }
  for (double v : ax) bad = std::max(bad, std::fabs(v));
  res.pobj = cx;
  res.pviol = bad;
  return cx < 0.0 && bad <= 1e-6 * -cx;
}

}  // namespace

// Cleans up after an algorithm that ended in r until a fresh factor
// confirms the optimum for the true costs: primal infeasibilities go back
// to the dual loop, dual infeasibilities (after removing cost shifts) to
// the primal one.
template <class R>
simloop simalg_settle(simstate<R> &st, simloop r)
{
  for (int32_t round = 0; round < 20 && r == SIMLOOP_OPTIMAL; ++round) {
    st.cost = st.lp.c;
    st.shifted = false;
    st.refactor();
    bool pinf = false, dinf = false;
    for (int32_t i = 0; i < st.m; ++i) pinf = pinf || st.primal_viol(st.head[i]) > 0.0;
    for (int32_t j = 0; j < st.nt; ++j) dinf = dinf || (st.where[j] < 0 && st.dual_viol(j) > 0.0);
    if (!pinf && !dinf) return SIMLOOP_OPTIMAL;
    if (dinf)
      r = st.primal();
    else
      r = st.dual_phase2();
  }
  return r;
}

template <class R>
void simalg_start(simstate<R> &st, const uint8_t *start)
{
  if (start) {
    st.load_basis(start);
  } else {
    st.crash_basis();
  }
  st.refactor();
  if (!start)
    for (int32_t j = 0; j < st.nt; ++j)
      if (st.where[j] < 0) st.set_nonbasic(j);
  st.compute_primal();
}

template <class R>
int32_t simalg_run(simstate<R> &st, const simlp_input &in, const uint8_t *start,
                   simtask_result &res)
{
  simalg_start(st, start);
  return simalg_readout(st, in, solve(st, st.set.algorithm), res);
}

template <class R>
int32_t simalg_resume(simstate<R> &st, const simlp_input &in, simtask_result &res)
{
  return simalg_readout(st, in, solve(st, st.set.algorithm), res);
}

template <class R>
int32_t simalg_dual_purify(simstate<R> &st, const simlp_input &in, int32_t limit,
                           simtask_result &res)
{
  simloop out = st.dsim_purify(limit);
  if (out == SIMLOOP_OPTIMAL) out = simalg_settle(st, out);
  return simalg_readout(st, in, out, res);
}

template <class R>
int32_t simalg_readout(simstate<R> &st, const simlp_input &in, simloop out, simtask_result &res)
{
  const lopro &lp = st.lp;
  const simtask_settings &set = st.set;
  const int32_t m = in.m, n = in.n;
  res.iter = st.iter;
  res.iter_dual = st.iter_dual;
  res.iter_primal = st.iter_primal;
  res.colsta.assign(st.colsta.begin(), st.colsta.end());
  res.x.assign(n, 0.0);
  res.y.assign(m, 0.0);
  res.solsta = SIM_SOLSTA_UNKNOWN;
  if (out == SIMLOOP_INFEASIBLE) {
    for (int32_t i = 0; i < m; ++i) res.y[i] = lp.rscale[i] * tov(st.ray_y[i]);
    if (check_farkas(in, res)) {
      res.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
      return SIM_RES_OK;
    }
    res.y.assign(m, 0.0);
  } else if (out == SIMLOOP_UNBOUNDED) {
    for (int32_t j = 0; j < n; ++j) res.x[j] = lp.cscale[j] * tov(st.ray_x[j]);
    res.s.assign(n, 0.0);
    if (check_ray(in, res)) {
      res.solsta = SIM_SOLSTA_DUAL_INFEAS_CER;
      return SIM_RES_OK;
    }
  }
  for (int32_t j = 0; j < n; ++j) res.x[j] = lp.cscale[j] * tov(st.x[j]);
  for (int32_t i = 0; i < m; ++i) res.y[i] = lp.rscale[i] * tov(st.y[i]);
  reduced_costs(in, 1.0, res);
  check_point(in, res.colsta, res);
  if (out == SIMLOOP_OPTIMAL && res.pviol <= set.tol_check && res.dviol <= set.tol_check)
    res.solsta = SIM_SOLSTA_OPTIMAL;
  if (st.stop_user) return SIM_RES_USER_STOP;
  if (st.stop_limit) return SIM_RES_MAX_ITER;
  return st.stop_stall ? static_cast<int32_t>(SIM_RES_STALL) : static_cast<int32_t>(SIM_RES_OK);
}

#define SIM_SIMALG_INSTANCE(R)                                                             \
  template simloop simalg_settle<R>(simstate<R> &, simloop);                               \
  template void simalg_start<R>(simstate<R> &, const uint8_t *);                           \
  template int32_t simalg_run<R>(simstate<R> &, const simlp_input &, const uint8_t *,      \
                                 simtask_result &);                                        \
  template int32_t simalg_resume<R>(simstate<R> &, const simlp_input &, simtask_result &); \
  template int32_t simalg_dual_purify<R>(simstate<R> &, const simlp_input &, int32_t,      \
                                         simtask_result &);                                \
  template int32_t simalg_readout<R>(simstate<R> &, const simlp_input &, simloop, simtask_result &);
SIM_SIMALG_INSTANCE(R64)
SIM_SIMALG_INSTANCE(R128)

void simtask_settings_engine(simtask_settings &set)
{
  set.algorithm = set.ipar[SIM_IPAR_OPTIMIZER] == 2 ? SIM_ALG_PRIMAL : SIM_ALG_DUAL;
  set.statetype = set.ipar[SIM_IPAR_STATETYPE];
  set.max_iter = set.lpar[SIM_LPAR_MAX_ITER];
  set.tol_x = set.dpar[SIM_DPAR_TOL_PSYS];
  set.tol_s = set.dpar[SIM_DPAR_TOL_DSYS];
  set.tol_check = std::max(set.dpar[SIM_DPAR_TOL_X], set.dpar[SIM_DPAR_TOL_S]);
}

int32_t simtask_optimize(sysenvt *sys, const simlp_input &problem, const simtask_settings &settings,
                         const uint8_t *start, simtask_result &result)
{
  result = simtask_result{};
  try {
    lopro lp;
    if (!lopro_build(lp, problem, settings.scale != 0)) return SIM_RES_INVALID_PROBLEM;
    if (settings.statetype == SIM_STATETYPE_R128) {
      simstate<R128> st(lp, settings, sys);
      return simalg_run(st, problem, start, result);
    }
    simstate<R64> st(lp, settings, sys);
    return simalg_run(st, problem, start, result);
  } catch (const std::bad_alloc &) {
    return SIM_RES_SPACE;
  } catch (const simfactor_error &e) {
    return e.code == LUX_SPACE ? SIM_RES_SPACE : SIM_RES_INTERNAL;
  }
}
