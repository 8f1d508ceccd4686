// The one-call optimize: a task made for the caller's problem and knobs,
// its hot start from the caller's statuses when given, and its optimize
// over the step stack, read back as a result. Here too are the read-out and
// the clean-up rounds the step runners call. Every reported status is
// judged again on the caller's unscaled data: an optimal basis whose
// residuals exceed the check tolerance is reported UNKNOWN, and a
// certificate that fails its conditions is not reported at all.
#include "simng/simtask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "simng/simalg.h"
#include "simng/task.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The caller's residuals of a basic point x, y (in the caller's scale, in
// the engine's arithmetic R): the largest violation of A x = b, of the
// bounds and of the reduced-cost signs, each relative to one plus the size
// of the data it is measured against. Every sum and difference is formed
// in R: a double rounding of a double-double point cannot show residuals
// below half a unit in the last place of the terms of a row (a row of terms
// near 1e4 reads 1.8e-12 however exact the point is), so a double-double
// run is judged on the point the engine holds. x, y and s of res receive
// the point rounded to double.
template <class R>
void check_point(const simlp_input &in, const std::vector<uint8_t> &sta, const std::vector<R> &x,
                 const std::vector<R> &y, std::vector<R> &s, simtask_result &res)
{
  const int32_t m = in.m, n = in.n;
  const auto rel = [](const R &v, double size) { return tov(v) / (1.0 + std::fabs(size)); };
  std::vector<R> ax(m, R(0.0));
  s.assign(n, R(0.0));
  R pobj(0.0), dobj(0.0);
  double pv = 0.0, dv = 0.0;
  res.s.assign(n, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    R sj(in.c[j]);
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) {
      ax[in.sub[k]] += R(in.val[k]) * x[j];
      sj -= R(in.val[k]) * y[in.sub[k]];
    }
    s[j] = sj;
    res.x[j] = tov(x[j]);
    res.s[j] = tov(sj);
    pobj += R(in.c[j]) * x[j];
    if (in.bl[j] > -INF) pv = std::max(pv, rel(R(in.bl[j]) - x[j], in.bl[j]));
    if (in.bu[j] < INF) pv = std::max(pv, rel(x[j] - R(in.bu[j]), in.bu[j]));
    const double d = rel(sj, in.c[j]);
    switch (sta[j]) {
    case SIM_LL: dv = std::max(dv, -d); break;
    case SIM_UL: dv = std::max(dv, d); break;
    case SIM_EQ: break;
    default: {
      // A column off the statuses' bounds (basic or superbasic) may carry a
      // reduced cost only when its value sits at the bound that cost leans
      // on (within a relative 1e-9): complementarity holds there.
      const double at = d > 0.0 ? in.bl[j] : in.bu[j];
      const bool on =
          std::isfinite(at) && std::fabs(tov(x[j] - R(at))) <= 1e-9 * (1.0 + std::fabs(at));
      if (!on) dv = std::max(dv, std::fabs(d));
    }
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    pv = std::max(pv, std::fabs(rel(ax[i] - R(in.b[i]), in.b[i])));
    dobj += R(in.b[i]) * y[i];
    res.y[i] = tov(y[i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (res.s[j] > 0.0 && in.bl[j] > -INF) dobj += R(in.bl[j]) * s[j];
    if (res.s[j] < 0.0 && in.bu[j] < INF) dobj += R(in.bu[j]) * s[j];
  }
  res.pobj = tov(pobj);
  res.dobj = tov(dobj);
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

}  // namespace

bool simtask_check_farkas(const simlp_input &in, simtask_result &res)
{
  if (res.y.size() != static_cast<size_t>(in.m)) return false;
  double big = 0.0;
  for (double v : res.y) big = std::max(big, std::fabs(v));
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  for (double &v : res.y) v /= big;
  reduced_costs(in, 0.0, res);
  double val = 0.0, size = 0.0, bad = 0.0;
  for (int32_t i = 0; i < in.m; ++i) {
    val += in.b[i] * res.y[i];
    const double terms = in.bsize ? std::fmax(std::fabs(in.b[i]), in.bsize[i]) : in.b[i];
    size += std::fabs(terms * res.y[i]);
  }
  for (int32_t j = 0; j < in.n; ++j) {
    const double d = res.s[j];
    if (d == 0.0) continue;
    const double at = d > 0.0 ? in.bl[j] : in.bu[j];
    if (at > -INF && at < INF) {
      val += at * d;
      size += std::fabs(at * d);
    } else {
      bad = std::max(bad, std::fabs(d));
    }
  }
  res.dobj = val;
  res.dviol = bad;
  return val > 1e-10 * size && bad <= 1e-6 * val;
}

bool simtask_check_ray(const simlp_input &in, simtask_result &res)
{
  if (res.x.size() != static_cast<size_t>(in.n)) return false;
  double big = 0.0;
  for (double v : res.x) big = std::max(big, std::fabs(v));
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  // A move towards a finite bound is no part of a ray: it goes, and what
  // it did to the rows is judged there.
  for (int32_t j = 0; j < in.n; ++j) {
    double &v = res.x[j];
    v /= big;
    if ((v > 0.0 && in.bu[j] < INF) || (v < 0.0 && in.bl[j] > -INF)) v = 0.0;
  }
  std::vector<double> ax(in.m, 0.0), size(in.m, 0.0), coef(in.m, 0.0);
  double cx = 0.0, terms = 0.0;
  for (int32_t j = 0; j < in.n; ++j) {
    const double v = res.x[j];
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) {
      ax[in.sub[k]] += in.val[k] * v;
      size[in.sub[k]] += std::fabs(in.val[k] * v);
      coef[in.sub[k]] += std::fabs(in.val[k]);
    }
    cx += in.c[j] * v;
    terms += std::fabs(in.c[j] * v);
  }
  // The largest row residual beyond the noise floor, as a share of that
  // row's terms.
  double bad = 0.0;
  for (int32_t i = 0; i < in.m; ++i) {
    const double r = std::fabs(ax[i]) - SIM_RAY_NOISE * coef[i];
    if (r > 0.0) bad = std::max(bad, size[i] > 0.0 ? r / size[i] : INF);
  }
  res.pobj = cx;
  res.pviol = bad;
  return simtask_ray_descends(cx, terms, 1e-10) && bad <= SIM_RAY_ROW_ROUNDING;
}

// Cleans up after an algorithm that ended in r until a fresh factor
// confirms the optimum for the true costs: primal infeasibilities go back
// to the dual loop, dual infeasibilities (after removing cost shifts) to
// the primal one, which also takes over a dual loop that ended on a wrong
// sign at a missing bound (dual_lost): it corrects that dual infeasibility
// or proves the ray.
template <class R>
simloop simalg_settle(simstate<R> &st, simloop r)
{
  for (int32_t round = 0; round < 20; ++round) {
    if (r != SIMLOOP_OPTIMAL && !(r == SIMLOOP_TROUBLE && st.dual_lost)) break;
    st.dual_lost = false;
    st.dsim_unperturb_costs();
    st.cost = st.lp.c;
    st.shifted = false;
    // A dual point the optimality check corrected stays (the factor is
    // the basis's own then: only x is computed again).
    const bool keep = st.keep_dual;
    st.keep_dual = keep || st.dual_corrected;
    st.refactor(true);
    st.keep_dual = keep;
    bool pinf = false, dinf = false;
    for (int32_t i = 0; i < st.m; ++i) pinf = pinf || st.primal_viol(st.head[i]) > 0.0;
    dinf = st.sim_max_dual_infeasibility() > 0.0;
    if (!pinf && !dinf) return SIMLOOP_OPTIMAL;
    if (dinf)
      r = st.primal();
    else
      r = st.dual_phase2();
  }
  return r;
}

template <class R>
void simalg_start(simstate<R> &st, const uint8_t *start, const int32_t *cand,
                  simstate_workareas *carry)
{
  if (start) {
    st.load_basis(start);
  } else {
    st.crash_basis(cand);
  }
  st.refactor();
  // A state built anew on the task's basis (not the hot start's own state,
  // which keeps unit weights, see the dual pricing's recipes) starts from
  // exact weights: misc03's search took 50 branches and 2106 iterations
  // with unit weights, 44 and 1821 with these; no other miplib3 search
  // meets this case.
  const bool kept = carry && simstate_take_workareas(st, *carry, st.fac.work);
  if (start && !kept) simstate_init_weights(st, 3, false, true, st.fac.work);
  if (!start)
    for (int32_t j = 0; j < st.nt; ++j)
      if (st.where[j] < 0) st.set_nonbasic(j);
  st.recompute_primal();
}

template <class R>
int32_t simalg_readout(simstate<R> &st, const simlp_input &in, simloop out, simtask_result &res,
                       std::vector<R> *px, std::vector<R> *py, std::vector<R> *ps)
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
    if (simtask_check_farkas(in, res)) {
      res.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
      return SIM_RES_OK;
    }
    res.y.assign(m, 0.0);
  } else if (out == SIMLOOP_UNBOUNDED) {
    for (int32_t j = 0; j < n; ++j) res.x[j] = lp.cscale[j] * tov(st.ray_x[j]);
    res.s.assign(n, 0.0);
    if (simtask_check_ray(in, res)) {
      res.solsta = SIM_SOLSTA_DUAL_INFEAS_CER;
      return SIM_RES_OK;
    }
  }
  {
    // The caller's vectors where given, else the read-out's own.
    std::vector<R> ox, oy, os;
    std::vector<R> &x = px ? *px : ox, &y = py ? *py : oy, &s = ps ? *ps : os;
    x.assign(n, R(0.0));
    y.assign(m, R(0.0));
    for (int32_t j = 0; j < n; ++j) x[j] = R(lp.cscale[j]) * st.x[j];
    for (int32_t i = 0; i < m; ++i) y[i] = R(lp.rscale[i]) * st.y[i];
    check_point(in, res.colsta, x, y, s, res);
  }
  if (out == SIMLOOP_OPTIMAL && res.pviol <= set.tol_check && res.dviol <= set.tol_check)
    res.solsta = SIM_SOLSTA_OPTIMAL;
  if (st.stop_range) {
    if (res.dviol <= set.tol_check) res.solsta = SIM_SOLSTA_DUAL_FEAS;
    return SIM_RES_OBJECTIVE_RANGE;
  }
  if (st.stop_user) return SIM_RES_USER_STOP;
  if (st.stop_limit) return SIM_RES_MAX_ITER;
  return st.stop_stall ? static_cast<int32_t>(SIM_RES_STALL) : static_cast<int32_t>(SIM_RES_OK);
}

#define SIM_SIMALG_INSTANCE(R)                                                             \
  template simloop simalg_settle<R>(simstate<R> &, simloop);                               \
  template void simalg_start<R>(simstate<R> &, const uint8_t *, const int32_t *,           \
                                simstate_workareas *);                                     \
  template int32_t simalg_readout<R>(simstate<R> &, const simlp_input &, simloop,          \
                                     simtask_result &, std::vector<R> *, std::vector<R> *, \
                                     std::vector<R> *);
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

namespace {

// The columns of a one-call run read in place: each column passes the
// checks of appending it as a plain column (no term, no singleton) and is
// charged as that append would be, then the task's column arrays borrow
// the caller's, which hold exactly what the appends would have stored.
bool borrow_columns(simtask &task, const simlp_input &in)
{
  simtask_problem &p = task.problem;
  const int32_t n = in.n;
  const int64_t nz = in.colptr[n];
  if (p.numvar != 0 || n > p.maxnumvar || nz > p.anzroom) return false;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t k0 = in.colptr[j];
    const int64_t count = in.colptr[j + 1] - k0;
    if (count < 0 || count > nz - k0 || count > INT32_MAX) return false;
    const double l = in.bl[j], u = in.bu[j];
    if (std::isnan(l) || std::isnan(u) || !std::isfinite(in.c[j])) return false;
    if (l > u || l == INF || u == -INF) return false;
    if (count > 0 && (!in.sub || !in.val)) return false;
    for (int64_t k = k0; k < k0 + count; ++k)
      if (in.sub[k] < 0 || in.sub[k] >= p.numcon || !std::isfinite(in.val[k])) return false;
    task.info.ticks += 832 + 24 * count;
  }
  p.c.borrow(in.c, static_cast<size_t>(n));
  p.blx.borrow(in.bl, static_cast<size_t>(n));
  p.bux.borrow(in.bu, static_cast<size_t>(n));
  p.colptr.borrow(in.colptr, static_cast<size_t>(n) + 1);
  p.subi.borrow(in.sub, static_cast<size_t>(nz));
  p.val.borrow(in.val, static_cast<size_t>(nz));
  p.varpwl.assign(static_cast<size_t>(n), -1);
  p.numvar = n;
  p.numanz = nz;
  p.numanz_trm = nz;
  p.anzroom -= nz;
  p.colnorm_state = 0;
  p.basis_nzbound_state = 0;
  p.maxabs_state = 0;
  p.invalidate_derived();
  return true;
}

// The problem of a one-call run as the task's own: the rows, then the
// columns with their bounds (no singleton registered, so the basis read
// back names the rows' unit columns as the engine left them). False when
// the data are not a valid problem.
// With borrow set the columns are not copied: the task reads the caller's
// arrays in place (a one-call run, whose task ends with the call), after
// the checks and charges that appending them would make.
bool load_problem(simtask &task, const simlp_input &in, bool borrow)
{
  if (in.m < 0 || in.n < 0 || in.colptr[0] != 0) return false;
  const int64_t nz = in.colptr[in.n];
  if (task.new_problem(in.m, in.n, 0, nz) != SIM_RES_OK) return false;
  if (task.append_cons(in.m, in.b) != SIM_RES_OK) return false;
  if (in.bsize && task.put_rhs_sizes(in.bsize) != SIM_RES_OK) return false;
  simtask_problem &p = task.problem;
  const auto room = [&task, &in] {
    return !in.xroom || !in.rroom || task.put_feas_room(in.xroom, in.rroom) == SIM_RES_OK;
  };
  if (borrow) return borrow_columns(task, in) && room();
  for (auto *v : {&p.c, &p.blx, &p.bux}) v->reserve(in.n);
  p.colptr.reserve(static_cast<size_t>(in.n) + 1);
  if (nz > 0) {
    p.subi.reserve(nz);
    p.val.reserve(nz);
  }
  for (int32_t j = 0; j < in.n; ++j) {
    const int64_t k0 = in.colptr[j];
    const int64_t count = in.colptr[j + 1] - k0;
    if (count < 0 || count > nz - k0) return false;
    const uint8_t hl = in.bl[j] > -INF, hu = in.bu[j] < INF;
    if (std::isnan(in.bl[j]) || std::isnan(in.bu[j])) return false;
    if (task.append_var(in.c[j], static_cast<int32_t>(count), in.sub + k0, in.val + k0, hl,
                        in.bl[j], hu, in.bu[j], 0, 0, 1) != SIM_RES_OK)
      return false;
  }
  return room();
}

}  // namespace

simtask_settings simtask_settings_from_knobs(const simtask_settings &knobs)
{
  simtask_settings set = knobs;
  set.ipar[SIM_IPAR_OPTIMIZER] = knobs.algorithm == SIM_ALG_PRIMAL ? 2 : 1;
  set.ipar[SIM_IPAR_STATETYPE] = knobs.statetype;
  set.lpar[SIM_LPAR_MAX_ITER] = knobs.max_iter;
  set.dpar[SIM_DPAR_TOL_PSYS] = knobs.tol_x;
  set.dpar[SIM_DPAR_TOL_DSYS] = knobs.tol_s;
  set.dpar[SIM_DPAR_TOL_X] = knobs.tol_check;
  set.dpar[SIM_DPAR_TOL_S] = knobs.tol_check;
  // The callers hand over presolved problems and node relaxations whose
  // bounds their own propagation has tightened: the run skips its own.
  set.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION] = 1;
  return set;
}

namespace {

// from rounded to double in size entries (zeros past its end); with take a
// double vector of that size moves over whole.
template <class R>
void narrow(std::vector<R> &from, size_t size, std::vector<double> &to, bool take)
{
  if constexpr (std::is_same_v<R, double>) {
    if (take && from.size() == size) {
      to = std::move(from);
      return;
    }
  }
  to.assign(size, 0.0);
  for (size_t k = 0; k < size && k < from.size(); ++k) to[k] = tov(from[k]);
}

// The task's outcome as a one-call result: the state's status, basis and
// point (a certificate in place of the point when the status is one), and
// the figures of the information record. With take the state's vectors
// may move over (a task that ends with the call).
template <class R>
void result_from_state(const simtask &task, simtask_state<R> &st, simtask_result &res, bool take)
{
  const simlp_input in = task.problem.input();
  const int64_t *li = task.info.linf;
  const double *di = task.info.dinf;
  res.solsta = st.solsta;
  if (take)
    res.colsta = std::move(st.colsta);
  else
    res.colsta = st.colsta;
  res.colsta.resize(static_cast<size_t>(in.n) + in.m, SIM_COLSTA_NONE);
  narrow(st.x, in.n, res.x, take);
  narrow(st.y, in.m, res.y, take);
  narrow(st.s, in.n, res.s, take);
  res.iter = li[SIM_LINF_ITER];
  res.iter_dual = li[SIM_LINF_ITER_DUAL_PHASE1] + li[SIM_LINF_ITER_DUAL_PHASE2];
  res.iter_primal = li[SIM_LINF_ITER_PRIMAL];
  res.pobj = di[SIM_DINF_PRIMAL_OBJ];
  res.dobj = di[SIM_DINF_DUAL_OBJ];
  res.pviol = di[SIM_DINF_PRIMAL_COLSTAFEAS];
  res.dviol = di[SIM_DINF_DUAL_COLSTAFEAS];
}

int32_t res_from_stop(int32_t stop)
{
  switch (stop) {
  case SIM_TRME_OK:
  case SIM_TRME_NUMERICAL_PROBLEM: return SIM_RES_OK;  // the status tells: no certified answer
  case SIM_TRME_MAX_ITERATIONS: return SIM_RES_MAX_ITER;
  case SIM_TRME_MAX_SETBACKS: return SIM_RES_STALL;
  case SIM_TRME_USERCALLBACK:
  case SIM_TRME_MAX_TIME:
  case SIM_TRME_MAX_TICKS: return SIM_RES_USER_STOP;
  case SIM_TRME_OBJECTIVE_RANGE: return SIM_RES_OBJECTIVE_RANGE;
  default: return SIM_RES_INTERNAL;
  }
}

}  // namespace

namespace {

int32_t optimize_task(simtask &task, const simlp_input &problem, const uint8_t *start,
                      const double *const point[3], simtask_result &result, bool borrow)
{
  result = simtask_result{};
  try {
    if (!load_problem(task, problem, borrow)) return SIM_RES_INVALID_PROBLEM;
    if (start) {
      const int32_t h = point ? task.load_hotstart_statuses(start, point[0], point[1], point[2])
                              : task.load_hotstart_statuses(start);
      if (h != SIM_RES_OK) return h == SIM_RES_SPACE ? SIM_RES_SPACE : SIM_RES_INTERNAL;
    }
    int32_t stop = SIM_TRME_END;
    int32_t r = task.optimize(&stop);
    // A run stopped early still holds the point of its transformed problem
    // (shifted or boxed bounds, perturbed costs): closing it first hands
    // back the basis's own point on the caller's problem.
    if (r == SIM_RES_OK && stop != SIM_TRME_OK) r = task.finish();
    if (r != SIM_RES_OK) return r == SIM_RES_SPACE ? SIM_RES_SPACE : SIM_RES_INTERNAL;
    // A one-call run's task ends here: its point moves to the result.
    if (task.holder.s64)
      result_from_state(task, *task.holder.s64, result, borrow);
    else if (task.holder.s128)
      result_from_state(task, *task.holder.s128, result, borrow);
    else
      return SIM_RES_INTERNAL;
    return res_from_stop(stop);
  } catch (const std::bad_alloc &) {
    return SIM_RES_SPACE;
  }
}

}  // namespace

int32_t simtask_optimize_task(simtask &task, const simlp_input &problem, const uint8_t *start,
                              simtask_result &result)
{
  return optimize_task(task, problem, start, nullptr, result, false);
}

int32_t simtask_optimize_warm(sysenvt *sys, const simlp_input &problem,
                              const simtask_settings &settings, const uint8_t *start,
                              const double *x, const double *y, const double *s,
                              simtask_result &result)
{
  result = simtask_result{};
  try {
    const simtask_settings set = simtask_settings_from_knobs(settings);
    simtask task(sys, nullptr, nullptr, &set);
    if (settings.watch) task.put_callback(settings.watchhandle, settings.watch);
    const double *const point[3] = {x, y, s};
    return optimize_task(task, problem, start, x || s ? point : nullptr, result, true);
  } catch (const std::bad_alloc &) {
    return SIM_RES_SPACE;
  }
}

int32_t simtask_optimize(sysenvt *sys, const simlp_input &problem, const simtask_settings &settings,
                         const uint8_t *start, simtask_result &result)
{
  return simtask_optimize_warm(sys, problem, settings, start, nullptr, nullptr, nullptr, result);
}
