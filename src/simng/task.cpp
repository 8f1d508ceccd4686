// The simplex task: lifecycle, problem input, hot starts and the run over
// the step stack (whose runners are in simalg_runalg.cpp). simtask_optimize
// is one run of a task.
#include "simng/task.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

#include "cpub/ddnum.h"
#include "cpub/sysenv.h"
#include "simng/psim.h"
#include "simng/simalg.h"
#include "simng/siminit.h"
#include "simng/simtransform.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The point of the engine state on the caller's data: x and y scaled back,
// s = c − Aᵀy recomputed in the state's number type.
template <class R>
void point_from_engine(const simstate<R> &alg, const simlp_input &in, std::vector<R> &x,
                       std::vector<R> &y, std::vector<R> &s)
{
  const lopro &lp = alg.lp;
  x.assign(in.n, R(0.0));
  y.assign(in.m, R(0.0));
  s.assign(in.n, R(0.0));
  for (int32_t j = 0; j < in.n; ++j) x[j] = R(lp.cscale[j]) * alg.x[j];
  for (int32_t i = 0; i < in.m; ++i) y[i] = R(lp.rscale[i]) * alg.y[i];
  for (int32_t j = 0; j < in.n; ++j) {
    R d = R(in.c[j]);
    for (int64_t k = in.colptr[j]; k < in.colptr[j + 1]; ++k) d -= R(in.val[k]) * y[in.sub[k]];
    s[j] = d;
  }
}

template <class R>
void widen(const std::vector<double> &from, std::vector<R> &to)
{
  to.assign(from.begin(), from.end());
}

}  // namespace

// The state's figure of a kind (information-record figure kinds): 1 dual
// infeasibility, 2 dual objective, 3 the negated dual objective floored at
// 0, 4 primal infeasibility, 5 primal objective; -1.0 when unavailable.
double simstate_taskview_value(const simtask_info &info, int32_t kind, bool *unavailable)
{
  const int32_t *ii = info.iinf;
  const double *di = info.dinf;
  bool na = true;
  double v = -1.0;
  switch (kind) {
  case 1:
    na = ii[SIM_IINF_DUAL_COLSTAFEAS_NA] != 0;
    v = di[SIM_DINF_DUAL_COLSTAFEAS] + di[SIM_DINF_PERTURB_C];
    break;
  case 2:
    na = ii[SIM_IINF_DUAL_OBJ_NA] != 0;
    v = di[SIM_DINF_DUAL_OBJ];
    break;
  case 3:
    na = ii[SIM_IINF_DUAL_OBJ_NA] != 0;
    v = std::max(-di[SIM_DINF_DUAL_OBJ], 0.0);
    break;
  case 4:
    na = ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] != 0;
    v = di[SIM_DINF_PRIMAL_COLSTAFEAS] +
        std::max(di[SIM_DINF_PERTURB_XLO], di[SIM_DINF_PERTURB_XUP]);
    break;
  case 5:
    na = ii[SIM_IINF_PRIMAL_OBJ_NA] != 0;
    v = di[SIM_DINF_PRIMAL_OBJ];
    break;
  default: break;
  }
  *unavailable = na;
  return na ? -1.0 : v;
}

// The view figures the caller sees, from the kinds the record chooses.
void simalg_publish_views(simtask_info &info)
{
  const int32_t src[4] = {SIM_IINF_TASKINFOSOURCE_DUAL_COLSTAFEAS, SIM_IINF_TASKINFOSOURCE_DUAL_OBJ,
                          SIM_IINF_TASKINFOSOURCE_PRIMAL_COLSTAFEAS,
                          SIM_IINF_TASKINFOSOURCE_PRIMAL_OBJ};
  const int32_t na[4] = {SIM_IINF_TASKVIEW_DUAL_COLSTAFEAS_NA, SIM_IINF_TASKVIEW_DUAL_OBJ_NA,
                         SIM_IINF_TASKVIEW_PRIMAL_COLSTAFEAS_NA, SIM_IINF_TASKVIEW_PRIMAL_OBJ_NA};
  const int32_t val[4] = {SIM_DINF_TASKVIEW_DUAL_COLSTAFEAS, SIM_DINF_TASKVIEW_DUAL_OBJ,
                          SIM_DINF_TASKVIEW_PRIMAL_COLSTAFEAS, SIM_DINF_TASKVIEW_PRIMAL_OBJ};
  for (int32_t k = 0; k < 4; ++k) {
    bool u = true;
    info.dinf[val[k]] = simstate_taskview_value(info, info.iinf[src[k]], &u);
    info.iinf[na[k]] = u ? 1 : 0;
  }
  if (info.iinf[SIM_IINF_INTERNALVIEW] != 0) {
    const int32_t kinds[4] = {1, 2, 4, 5};
    const int32_t ina[4] = {
        SIM_IINF_INTERNALVIEW_DUAL_COLSTAFEAS_NA, SIM_IINF_INTERNALVIEW_DUAL_OBJ_NA,
        SIM_IINF_INTERNALVIEW_PRIMAL_COLSTAFEAS_NA, SIM_IINF_INTERNALVIEW_PRIMAL_OBJ_NA};
    const int32_t ival[4] = {SIM_DINF_INTERNALVIEW_DUAL_COLSTAFEAS, SIM_DINF_INTERNALVIEW_DUAL_OBJ,
                             SIM_DINF_INTERNALVIEW_PRIMAL_COLSTAFEAS,
                             SIM_DINF_INTERNALVIEW_PRIMAL_OBJ};
    for (int32_t k = 0; k < 4; ++k) {
      bool u = true;
      info.dinf[ival[k]] = simstate_taskview_value(info, kinds[k], &u);
      info.iinf[ina[k]] = u ? 1 : 0;
    }
  }
}

namespace {

// A row's unit column left basic (at 0) in a point's basis gives its place
// to the row's registered singleton column of cost 0: both are multiples of
// e_i with cost 0, so x, y and s stay as they are, and the caller's basis
// names a column of the caller's at every position. True when a position
// changed (the factor must follow).
template <class R>
bool hand_rows_to_singletons(simstate<R> &alg, const simtask_problem &p)
{
  bool changed = false;
  for (int32_t k = 0; k < alg.m; ++k) {
    const int32_t j = alg.head[k];
    if (j < p.numvar) continue;
    const int32_t q = p.consingleton[j - p.numvar];
    if (q < 0 || alg.where[q] >= 0 || p.c[q] != 0.0) continue;
    alg.head[k] = q;
    alg.where[q] = k;
    alg.where[j] = -1;
    alg.colsta[q] = SIM_BS;
    alg.colsta[j] = SIM_EQ;
    changed = true;
  }
  return changed;
}

// The poll of a running engine: the limits MAX_TIME (seconds of this run)
// and MAX_TICKS (the work the factor reported, counted with the task's
// ticks), then a progress row when one is due (simstate_progress_event:
// the step stack's stamp moved, or PROGRESSLOG_FREQ_ITER iterations or
// PROGRESSLOG_FREQ_TICKS ticks passed since the last row) and the caller's
// callback with SIM_CB_POLL once per iteration (the heartbeat the drivers
// and user stops rely on). The callback sees the OPTIMIZER ticks of the
// run so far. A stop leaves its reason in the context.
struct poll_context {
  simtask *task;
  int64_t iter0;
  int64_t ticks0;
  const int64_t *work;   // the factor's work counter of the running state
  const int64_t *stamp;  // the step stack's stamp of the running state
  std::chrono::steady_clock::time_point t0;
  // The running state's setback counter and its value when the call began
  // (the information record books the difference when the call ends).
  const int32_t *setbacks;
  int32_t setbacks0;
  // The dual loop's candidate count of the running state (-1 outside it).
  const int64_t *dual_candidates;
  int32_t reason = SIM_TRME_OK;
};

// Hands the progress event's calls on to the caller's callback and keeps
// the code of the last one.
struct poll_relay {
  const simtask_callback *callback;
  int32_t last = -1;
  static int32_t call(void *h, int32_t code, int64_t ticks, const simtask_infoout *copy)
  {
    auto *r = static_cast<poll_relay *>(h);
    r->last = code;
    return r->callback->func(r->callback->handle, code, ticks, copy);
  }
};

int32_t engine_poll(void *handle, int64_t iter)
{
  auto *pc = static_cast<poll_context *>(handle);
  simtask &t = *pc->task;
  t.info.linf[SIM_LINF_ITER] = pc->iter0 + iter;
  if (*pc->dual_candidates >= 0)
    t.info.linf[SIM_LINF_NUM_PRICING_CANDIDATES] = *pc->dual_candidates;
  const double maxtime = t.settings.dpar[SIM_DPAR_MAX_TIME];
  const int64_t maxticks = t.settings.lpar[SIM_LPAR_MAX_TICKS];
  const int64_t live = pc->ticks0 + *pc->work;
  if (maxticks >= 0 && live >= maxticks) {
    pc->reason = SIM_TRME_MAX_TICKS;
    return 1;
  }
  // The setbacks of the run (those booked and those of this call) against
  // the run's allowance: the runner then asks for the precision boost or
  // ends the run.
  const int32_t maxsetbacks = t.info.iinf[SIM_IINF_MAX_SETBACKS];
  if (maxsetbacks >= 0 &&
      static_cast<int64_t>(t.info.iinf[SIM_IINF_SETBACKS]) + *pc->setbacks - pc->setbacks0 >=
          maxsetbacks) {
    pc->reason = SIM_TRME_MAX_SETBACKS;
    return 1;
  }
  if (maxtime >= 0.0 &&
      std::chrono::duration<double>(std::chrono::steady_clock::now() - pc->t0).count() >= maxtime) {
    pc->reason = SIM_TRME_MAX_TIME;
    return 1;
  }
  if (!t.callback.func) return 0;
  // The OPTIMIZER totals are booked when the run's section ends; until then
  // the section's ticks and seconds so far are lent to them for the
  // callback (its log line shows the time spent).
  int64_t &total = t.info.tickstot[SIM_TIMING_OPTIMIZER];
  double &seconds = t.info.timer[SIM_TIMING_OPTIMIZER];
  const int64_t booked = total;
  const double bookedseconds = seconds;
  if (t.timer.running && t.timer.slot == SIM_TIMING_OPTIMIZER) {
    total += live - t.timer.ticks0;
    seconds += t.timer.elapsed();
  }
  poll_relay relay{&t.callback};
  int32_t reason = SIM_TRME_OK;
  bool stop = simstate_progress_event(t.info, t.settings, poll_relay::call, &relay, *pc->stamp,
                                      SIM_CB_PROGRESS, reason, simalg_publish_views);
  if (!stop && relay.last != SIM_CB_POLL) {
    const int32_t r = t.callback.func(t.callback.handle, SIM_CB_POLL, total, nullptr);
    if (r != 0) {
      t.info.iinf[SIM_IINF_TRM_USERCALLBACK_EXITCODE] = r;
      reason = SIM_TRME_USERCALLBACK;
      stop = true;
    }
  }
  total = booked;
  seconds = bookedseconds;
  if (stop) pc->reason = reason;
  return stop ? 1 : 0;
}

}  // namespace

simlp_input simtask_problem::input() const
{
  simlp_input in;
  in.m = numcon;
  in.n = numvar;
  in.colptr = colptr.data();
  in.sub = subi.data();
  in.val = val.data();
  in.c = c.data();
  in.b = b.data();
  in.bl = blx.data();
  in.bu = bux.data();
  if (bsize.size() == static_cast<size_t>(numcon)) in.bsize = bsize.data();
  if (xroom.size() == static_cast<size_t>(numvar) && rroom.size() == static_cast<size_t>(numcon)) {
    in.xroom = xroom.data();
    in.rroom = rroom.data();
  }
  return in;
}

void simtask_problem::make_magnitudes()
{
  if (maxabs_state == 2) return;
  maxabs_b = maxabs_c = maxabs_blx = maxabs_bux = 0.0;
  for (int32_t i = 0; i < numcon; ++i) maxabs_b = std::max(maxabs_b, std::fabs(b[i]));
  for (int32_t j = 0; j < numvar; ++j) {
    maxabs_c = std::max(maxabs_c, std::fabs(c[j]));
    if (lower_finite(j)) maxabs_blx = std::max(maxabs_blx, std::fabs(blx[j]));
    if (upper_finite(j)) maxabs_bux = std::max(maxabs_bux, std::fabs(bux[j]));
  }
  maxabs_data = std::max({maxabs_b, maxabs_blx, maxabs_bux});
  maxabs_state = 2;
}

void simtask_problem::make_colnorms(simtask_info *info)
{
  if (colnorm_state == 2) return;
  colnorm.assign(numvar, 0.0);
  for (int32_t j = 0; j < numvar; ++j) {
    // The largest entry taken out first, so that the squares cannot
    // overflow or underflow.
    double amax = 0.0, sum = 0.0;
    for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) amax = std::max(amax, std::fabs(val[k]));
    if (amax > 0.0) {
      for (int64_t k = colptr[j]; k < colptr[j + 1]; ++k) sum += (val[k] / amax) * (val[k] / amax);
      colnorm[j] = amax * std::sqrt(sum);
    }
  }
  if (info) info->ticks += 16 * numanz + 20 * static_cast<int64_t>(numvar);
  colnorm_state = 2;
}

void simtask_problem::copy_colnorms(const double *norms, const int32_t *map, simtask_info *info)
{
  if (colnorm_state == 2) return;
  colnorm.assign(numvar, 0.0);
  for (int32_t k = 0; k < numvar; ++k) colnorm[k] = norms[map[k]];
  if (info) info->ticks += 76 * static_cast<int64_t>(numvar);
  colnorm_state = 2;
}

void simtask_problem::make_basis_nzbound()
{
  if (basis_nzbound_state == 2) return;
  // Counting by entry count: the numcon largest counts are taken from the
  // top count down.
  std::vector<int64_t> bycount;
  for (int32_t j = 0; j < numvar; ++j) {
    const size_t nz = static_cast<size_t>(colnz(j));
    if (nz >= bycount.size()) bycount.resize(nz + 1, 0);
    ++bycount[nz];
  }
  int64_t left = numcon, total = 0;
  for (size_t nz = bycount.size(); nz-- > 0 && left > 0;) {
    const int64_t take = std::min(left, bycount[nz]);
    total += take * static_cast<int64_t>(nz);
    left -= take;
  }
  basis_nzbound = total;
  basis_nzbound_state = 2;
}

template <class R>
R simtask_problem::check_nonbasic(const uint8_t *colsta, const R *x, simtask_info *info) const
{
  R var = R(0.0);
  int64_t nobit = 0;
  auto raise = [&var](const R &v) {
    if (v > var) var = v;
  };
  for (int32_t j = 0; j < numvar; ++j) {
    if (sim_colsta_atlower(colsta[j]) || sim_colsta_atupper(colsta[j])) {
      const R d = x[j] - R(sim_colsta_atlower(colsta[j]) ? blx[j] : bux[j]);
      raise(d < R(0.0) ? -d : d);
      continue;
    }
    ++nobit;
    if (lower_finite(j)) raise(R(blx[j]) - x[j]);
    if (upper_finite(j)) raise(x[j] - R(bux[j]));
  }
  if (info)
    siminfo_charge(*info, SIM_TIMING_CHECK_PRIMAL, 25 * static_cast<int64_t>(numvar) + 128 * nobit);
  return var;
}

template R64 simtask_problem::check_nonbasic<R64>(const uint8_t *, const R64 *,
                                                  simtask_info *) const;
template R128 simtask_problem::check_nonbasic<R128>(const uint8_t *, const R128 *,
                                                    simtask_info *) const;

simtask::simtask(sysenvt *sysenv, struct bufenv *bufenv, struct bufenv *zbufenv,
                 const simtask_settings *set)
{
  env.sysenv = sysenv;
  env.bufenv = bufenv;
  env.zbufenv = zbufenv;
  if (set) settings = *set;
  siminfo_reset(info, settings);
}

simtask::~simtask() { drop_state(); }

simtask *simtask_create(sysenvt *sysenv, struct bufenv *bufenv, struct bufenv *zbufenv,
                        const char *file, int line, const simtask_settings *settings)
{
  try {
    return new simtask(sysenv, bufenv, zbufenv, settings);
  } catch (...) {
    if (sysenv) sysenv_printf(sysenv, "Allocation error at %s(%i).\n", file, line);
    return nullptr;
  }
}

void simtask_free(simtask **task, const char *, int)
{
  if (!task || !*task) return;
  delete *task;
  *task = nullptr;
}

void simtask::check_type() const
{
  if (holder.statetype != SIM_STATETYPE_R64 && holder.statetype != SIM_STATETYPE_R128)
    SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
}

int32_t simtask::scale_tolerances(double power)
{
  try {
    if (!(power >= 0.0)) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    for (int32_t k = SIM_DPAR_TOL_DSYS; k <= SIM_DPAR_TOL_COMP; ++k)
      settings.dpar[k] = std::pow(settings.dpar[k], power);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

void simtask::new_problem_impl(int32_t maxnumcon, int32_t maxnumvar, int32_t maxnumpwl,
                               int64_t maxnumanz)
{
  if (maxnumcon < 0) SIM_RAISE(env.sysenv, SIM_RES_MAXNUMCON);
  if (maxnumvar < 0) SIM_RAISE(env.sysenv, SIM_RES_MAXNUMVAR);
  if (maxnumpwl < 0) SIM_RAISE(env.sysenv, SIM_RES_MAXNUMPWL);
  if (maxnumanz < 0) SIM_RAISE(env.sysenv, SIM_RES_MAXNUMANZ);
  simtask_problem p;
  p.maxnumcon = maxnumcon;
  p.maxnumvar = maxnumvar;
  p.maxnumpwl = maxnumpwl;
  p.maxnumanz = maxnumanz;
  p.anzroom = maxnumanz;
  // The capacities bound the appends; storage grows with what is appended,
  // so a generous capacity costs nothing.
  problem = std::move(p);
}

int32_t simtask::new_problem(int32_t maxnumcon, int32_t maxnumvar, int32_t maxnumpwl,
                             int64_t maxnumanz)
{
  try {
    new_problem_impl(maxnumcon, maxnumvar, maxnumpwl, maxnumanz);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

void simtask::append_cons_impl(int32_t count, const double *b)
{
  if (count < 0 || static_cast<int64_t>(problem.numcon) + count > problem.maxnumcon)
    SIM_RAISE(env.sysenv, SIM_RES_MAXNUMCON);
  if (count > 0 && !b) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
  for (int32_t k = 0; k < count; ++k)
    if (!std::isfinite(b[k])) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
  for (int32_t k = 0; k < count; ++k) {
    problem.b.push_back(b[k]);
    problem.consingleton.push_back(-1);
  }
  if (count > 0) std::vector<double>().swap(problem.bsize);
  problem.numcon += count;
  problem.maxabs_state = 0;
  problem.invalidate_derived();
  problem.basis_nzbound_state = 0;
  info.ticks += 20 * static_cast<int64_t>(count);
}

int32_t simtask::append_cons(int32_t count, const double *b)
{
  try {
    append_cons_impl(count, b);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

void simtask::append_var_impl(double cost, int32_t count, const int32_t *rows, const double *values,
                              uint8_t haslower, double lower, uint8_t hasupper, double upper,
                              uint8_t singleton, int32_t piece, int32_t npieces)
{
  sysenvt *sys = env.sysenv;
  simtask_problem &p = problem;
  const int32_t j = p.numvar, t = p.numpwl - 1;
  const bool lf = haslower && lower > -INF, uf = hasupper && upper < INF;
  if (p.numvar >= p.maxnumvar) SIM_RAISE(sys, SIM_RES_MAXNUMVAR);
  if (npieces <= 0 || piece < 0 || piece >= npieces) SIM_RAISE(sys, SIM_RES_INVALID_PWL);
  if (piece > 0) {
    // A continuation piece: the next piece of the last term, of the same
    // size, at a cost no lower than the piece before, without entries of
    // its own and with a finite lower bound (a NaN cost is refused below).
    // A cost a few roundings below the piece before is that cost: equal
    // slopes scaled by the pieces' own column scales may differ in their
    // last bits.
    if (j > 0 && cost < p.c[j - 1] &&
        cost >= p.c[j - 1] - 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(p.c[j - 1]))
      cost = p.c[j - 1];
    if (j == 0 || t < 0 || npieces != p.pwlsize[t] || piece != j - p.pwlfirst[t] ||
        cost < p.c[j - 1] || count != 0 || !lf)
      SIM_RAISE(sys, SIM_RES_INVALID_PWL);
  } else {
    // No new column while the last term lacks pieces.
    if (j >= 1 && p.varpwl[j - 1] >= 0 && j != p.pwlfirst[t] + p.pwlsize[t])
      SIM_RAISE(sys, SIM_RES_INVALID_PWL);
  }
  // Every piece but the last of its term has a finite upper bound.
  if (piece < npieces - 1 && !uf) SIM_RAISE(sys, SIM_RES_INVALID_PWL);
  if (haslower && hasupper && lower > upper) SIM_RAISE(sys, SIM_RES_INCONSISTENT_BOUND);
  if ((haslower && std::isnan(lower)) || (hasupper && std::isnan(upper)) || !std::isfinite(cost))
    SIM_RAISE(sys, SIM_RES_INVALID_PARAM);
  if ((haslower && lower == INF) || (hasupper && upper == -INF))
    SIM_RAISE(sys, SIM_RES_INCONSISTENT_BOUND);
  if (count < 0 || (count > 0 && (!rows || !values))) SIM_RAISE(sys, SIM_RES_INVALID_PARAM);
  for (int32_t k = 0; k < count; ++k) {
    if (rows[k] < 0 || rows[k] >= p.numcon) SIM_RAISE(sys, SIM_RES_INVALID_INDEX);
    if (!std::isfinite(values[k])) SIM_RAISE(sys, SIM_RES_INVALID_PARAM);
  }
  // The entries that count for the column: its own, or its term's.
  const int64_t from = piece > 0 ? p.pwlptr[t] : 0;
  const int32_t nz = piece > 0 ? p.pwlnz[t] : count;
  const int32_t *sub = piece > 0 ? p.subi.data() + from : rows;
  const double *vals = piece > 0 ? p.val.data() + from : values;
  if (singleton && (nz != 1 || vals[0] == 0.0 || std::isnan(vals[0])))
    SIM_RAISE(sys, SIM_RES_INVALID_SINGLETON);
  // The capacities last: a new term needs room among the terms.
  if (piece == 0 && npieces > 1 && p.numpwl >= p.maxnumpwl) SIM_RAISE(sys, SIM_RES_MAXNUMPWL);
  if (p.anzroom < count) SIM_RAISE(sys, SIM_RES_MAXNUMANZ);
  const int32_t row = singleton ? sub[0] : -1;
  p.c.push_back(cost);
  p.blx.push_back(haslower ? lower : -INF);
  p.bux.push_back(hasupper ? upper : INF);
  if (piece > 0) {
    // The pieces of a term keep a copy of the term's entries each, so that
    // every column reads as a plain column; the entry store counts them
    // once.
    const std::vector<int32_t> tsub(sub, sub + nz);
    const std::vector<double> tval(vals, vals + nz);
    p.subi.append(tsub.data(), tsub.data() + tsub.size());
    p.val.append(tval.data(), tval.data() + tval.size());
    p.varpwl.push_back(t);
    p.numanz += nz;
  } else {
    const int64_t at = static_cast<int64_t>(p.subi.size());
    p.subi.append(rows, rows + count);
    p.val.append(values, values + count);
    p.anzroom -= count;
    p.numanz += count;
    if (npieces > 1) {
      p.pwlnz.push_back(count);
      p.pwlptr.push_back(at);
      p.pwlfirst.push_back(j);
      p.pwlsize.push_back(npieces);
      p.varpwl.push_back(p.numpwl);
      p.numpwlvar += npieces;
      ++p.numpwl;
      p.numanz_pwl += count;
    } else {
      p.varpwl.push_back(-1);
      p.numanz_trm += count;
    }
  }
  p.colptr.push_back(static_cast<int64_t>(p.subi.size()));
  if (singleton) p.consingleton[row] = j;
  ++p.numvar;
  p.colnorm_state = 0;
  p.basis_nzbound_state = 0;
  p.maxabs_state = 0;
  p.invalidate_derived();
  info.ticks += piece > 0 ? (singleton ? 1024 : 960) : 832 + 24 * static_cast<int64_t>(count);
}

int32_t simtask::append_var(double cost, int32_t count, const int32_t *rows, const double *values,
                            uint8_t haslower, double lower, uint8_t hasupper, double upper,
                            uint8_t singleton, int32_t piece, int32_t npieces)
{
  try {
    append_var_impl(cost, count, rows, values, haslower, lower, hasupper, upper, singleton, piece,
                    npieces);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

// A loaded problem changes only while no state exists: during an open run
// (the step stack not empty) the change is SIM_RES_LOCKED_JOB, otherwise
// SIM_RES_IMMUTABLE until the state is dropped.
void simtask::check_mutable() const
{
  if (!holder.has_state()) return;
  if (step_depth() > 0) SIM_RAISE(env.sysenv, SIM_RES_LOCKED_JOB);
  SIM_RAISE(env.sysenv, SIM_RES_IMMUTABLE);
}

int32_t simtask::put_bound(int32_t j, uint8_t haslower, double lower, uint8_t hasupper,
                           double upper)
{
  try {
    check_mutable();
    // Marked before the checks, so that a refused change has marked them.
    problem.maxabs_state = 0;
    problem.prop_state = 0;
    if (j < 0 || j >= problem.numvar) SIM_RAISE(env.sysenv, SIM_RES_INVALID_INDEX);
    // A NaN or a lower bound of +∞ (upper of −∞) is refused as well: the
    // engine could not tell such a bound from an absent one.
    if ((haslower && hasupper && lower > upper) ||
        (haslower && (std::isnan(lower) || lower == INF)) ||
        (hasupper && (std::isnan(upper) || upper == -INF)))
      SIM_RAISE(env.sysenv, SIM_RES_INCONSISTENT_BOUND);
    // A piece of a term keeps a finite upper bound unless it is the term's
    // last, and a finite lower bound unless it is its first.
    const int32_t t = problem.varpwl[j];
    if (t >= 0) {
      const int32_t first = problem.pwlfirst[t], last = first + problem.pwlsize[t] - 1;
      if ((!(hasupper && upper < INF) && j != last) || (!(haslower && lower > -INF) && j != first))
        SIM_RAISE(env.sysenv, SIM_RES_INCONSISTENT_BOUND);
    }
    problem.blx[j] = haslower ? lower : -INF;
    problem.bux[j] = hasupper ? upper : INF;
    info.ticks += 192;
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::put_rhs(int32_t i, double value)
{
  try {
    check_mutable();
    problem.maxabs_state = 0;
    problem.prop_state = 0;
    if (i < 0 || i >= problem.numcon) SIM_RAISE(env.sysenv, SIM_RES_INVALID_INDEX);
    // As when appended: the engine holds finite right-hand sides only.
    if (!std::isfinite(value)) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    problem.b[i] = value;
    info.ticks += 64;
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::put_feas_room(const double *cols, const double *rows)
{
  try {
    check_mutable();
    if (!cols || !rows) {
      std::vector<double>().swap(problem.xroom);
      std::vector<double>().swap(problem.rroom);
      return SIM_RES_OK;
    }
    const int32_t n = problem.numvar, m = problem.numcon;
    const auto valid = [](double v) { return v >= 0.0 && v < INF; };
    if (!std::all_of(cols, cols + n, valid) || !std::all_of(rows, rows + m, valid))
      SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    problem.xroom.assign(cols, cols + n);
    problem.rroom.assign(rows, rows + m);
    problem.invalidate_derived();
    info.ticks += 8 * static_cast<int64_t>(n + m);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::put_rhs_sizes(const double *sizes)
{
  try {
    check_mutable();
    if (!sizes) {
      std::vector<double>().swap(problem.bsize);
      return SIM_RES_OK;
    }
    const int32_t m = problem.numcon;
    for (int32_t i = 0; i < m; ++i)
      if (!(sizes[i] >= 0.0 && sizes[i] < INF)) SIM_RAISE(env.sysenv, SIM_RES_INVALID_PARAM);
    problem.bsize.assign(sizes, sizes + m);
    problem.invalidate_derived();
    info.ticks += 8 * static_cast<int64_t>(m);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::put_cfix(double cfix)
{
  problem.cfix = cfix;
  return SIM_RES_OK;
}

void simtask::put_callback(void *handle, simtask_cbfunc func)
{
  callback.handle = handle;
  callback.func = func;
  callback.pending = 0;
}

int64_t simtask::step_stamp() const
{
  if (holder.s64) return holder.s64->steps.stamp;
  if (holder.s128) return holder.s128->steps.stamp;
  return 0;
}

int32_t simtask::step_depth() const
{
  if (holder.s64) return holder.s64->steps.depth;
  if (holder.s128) return holder.s128->steps.depth;
  return 0;
}

int32_t simtask::step_code(int32_t i) const
{
  if (holder.s64) return holder.s64->steps.codes[i];
  if (holder.s128) return holder.s128->steps.codes[i];
  return SIMSTEP_NONE;
}

namespace {

// Whether every entry of the matrix has magnitude 1. The geometric scaling
// then finds every row and column factor 1 (each pass meets only entries
// of magnitude 1, and the power of two nearest 1 is 1), so the scaled view
// is the unscaled one, bit for bit, and the passes can be skipped.
bool unit_entries(const simlp_input &in)
{
  if (in.n <= 0 || in.colptr[0] != 0) return false;
  const int64_t nz = in.colptr[in.n];
  for (int64_t k = 0; k < nz; ++k)
    if (std::fabs(in.val[k]) != 1.0) return false;
  return true;
}

}  // namespace

template <class R>
std::unique_ptr<simtask_state<R>> simstate_create(sysenvt *sys, const simtask_problem &problem,
                                                  const simtask_settings &settings,
                                                  simtask_info &info, const uint64_t *rand_from,
                                                  bool rows)
{
  auto st = std::make_unique<simtask_state<R>>();
  st->set = settings;
  if (rand_from) {
    std::copy(rand_from, rand_from + 3, st->rand_state);
  } else {
    const int64_t seed = settings.lpar[SIM_LPAR_RANDOMSEED];
    const uint64_t word = seed != 0 ? static_cast<uint64_t>(seed) : ~0ull;
    st->rand_state[0] = word;
    st->rand_state[1] = word;
    st->rand_state[2] = 1;
  }
  simtask_settings_engine(st->set);
  const simlp_input in = problem.input();
  if (!lopro_build(st->view, in, st->set.scale != 0 && !unit_entries(in), rows))
    SIM_RAISE(sys, SIM_RES_INTERNAL);
  // The terms' pieces: the loops take them as plain columns, the crash
  // chooses one piece per term. A term still short of pieces leaves the
  // view without groups.
  lopro_set_groups(st->view, problem.numpwl, problem.pwlfirst.data(), problem.pwlsize.data(),
                   info.ticks);
  siminfo_charge(info, SIM_TIMING_ROWSET_DISJOINT, st->view.product_ticks);
  // The view's own costs and bounds: 12 ticks per variable; no
  // perturbation of them is in force yet.
  info.ticks += 12 * static_cast<int64_t>(problem.numvar);
  info.dinf[SIM_DINF_PERTURB_C] = 0.0;
  info.dinf[SIM_DINF_PERTURB_XLO] = 0.0;
  info.dinf[SIM_DINF_PERTURB_XUP] = 0.0;
  st->colsta.assign(static_cast<size_t>(problem.numvar) + problem.numcon, SIM_COLSTA_NONE);
  return st;
}

template <class R>
void simstate_destroy(sysenvt *sys, simtask_state<R> &st) noexcept
{
  // Each unwinding pops at least the frame it stops at, so that every
  // transform the frames own is released, also past one that fails.
  while (!simstep_is_empty(st.steps)) {
    try {
      simstate_unwind(sys, st, nullptr);
    } catch (...) {
      // Closing without certification goes on past a failed undo.
    }
  }
  st.steps = simstep_stack{};
  st.alg.reset();
  st.view = lopro{};
  sim_release_vector(st.colsta);
  sim_release_vector(st.head);
  sim_release_vector(st.x);
  sim_release_vector(st.y);
  sim_release_vector(st.s);
  sim_release_vector(st.marks);
  sim_release_vector(st.cert_y);
  sim_release_vector(st.solve_work);
  sim_release_vector(st.crash_rows);
  st.solsta = SIM_SOLSTA_UNKNOWN;
  st.primal_status = 0;
  st.dual_status = 0;
  st.has_basis = false;
  st.prepared = false;
  st.dual_restarts = 0;
  st.stop_reason = SIM_TRME_OK;
}

template <class R>
void simstate_free(sysenvt *sys, std::unique_ptr<simtask_state<R>> &st)
{
  if (!st) return;
  simstate_destroy(sys, *st);
  st.reset();
}

template std::unique_ptr<simtask_state<R64>> simstate_create<R64>(sysenvt *,
                                                                  const simtask_problem &,
                                                                  const simtask_settings &,
                                                                  simtask_info &, const uint64_t *,
                                                                  bool);
template std::unique_ptr<simtask_state<R128>> simstate_create<R128>(sysenvt *,
                                                                    const simtask_problem &,
                                                                    const simtask_settings &,
                                                                    simtask_info &,
                                                                    const uint64_t *, bool);

void simtask_view_rows(lopro &view, simtask_info &info)
{
  if (view.rowwise_built == 2 && view.rowset_built == 2) return;
  const int64_t before = view.product_ticks;
  view.make_rowwise();
  view.rowset_disjoint();
  siminfo_charge(info, SIM_TIMING_ROWSET_DISJOINT, view.product_ticks - before);
}
template void simstate_destroy<R64>(sysenvt *, simtask_state<R64> &) noexcept;
template void simstate_destroy<R128>(sysenvt *, simtask_state<R128> &) noexcept;
template void simstate_free<R64>(sysenvt *, std::unique_ptr<simtask_state<R64>> &);
template void simstate_free<R128>(sysenvt *, std::unique_ptr<simtask_state<R128>> &);

// A state for the current problem and settings, without a basis yet: the
// first run starts from the crash basis.
void simtask::make_state(const uint64_t *rand_from, bool rows)
{
  if (holder.has_state()) drop_state();
  if (holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  holder.statetype = settings.ipar[SIM_IPAR_STATETYPE];
  simtimeit total, part;
  total.start(info, SIM_TIMING_OPTIMIZER);
  part.start(info, SIM_TIMING_OPTIMIZER_MAKE_STATE);
  if (holder.statetype == SIM_STATETYPE_R128 && !ddnum_hasfma(env.sysenv))
    SIM_RAISE(env.sysenv, SIM_RES_UNSUPPORTED_STATETYPE_R128);
  check_type();
  if (holder.statetype == SIM_STATETYPE_R128)
    holder.s128 = simstate_create<R128>(env.sysenv, problem, settings, info, rand_from, rows);
  else
    holder.s64 = simstate_create<R64>(env.sysenv, problem, settings, info, rand_from, rows);
  info.iinf[SIM_IINF_STATETYPE] = holder.statetype;
}

void simtask::end_callback()
{
  if (!callback.pending) return;
  if (callback.func) {
    simtask_infoout copy;
    siminfo_copy(info, copy);
    callback.func(callback.handle, SIM_CB_END, info.tickstot[SIM_TIMING_OPTIMIZER], &copy);
  }
  callback.pending = 0;
}

template <class R>
void simstate_unwind(sysenvt *sys, simtask_state<R> &st, simtask_info *info)
{
  // Closing unwinds the planned steps; a transform an entry owns is undone
  // on the engine state as it is popped (without mapping back).
  bool bounds_back = false;
  while (!simstep_is_empty(st.steps)) {
    simstep_frame &f = st.steps.recs[simstep_top_index(st.steps)];
    const int32_t kind = f.transform_kind;
    auto *tr = static_cast<simtransform *>(f.transform);
    f.transform_kind = SIM_TRANSFORM_NONE;
    f.transform = nullptr;
    simstep_pop(st.steps);
    if (kind == SIM_TRANSFORM_DUALBOUNDEDRAY) {
      delete tr;
      SIM_RAISE(sys, SIM_RES_INTERNAL);
    }
    bounds_back = bounds_back || kind == SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS ||
                  kind == SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR ||
                  sim_transform_restricted(kind);
    try {
      simtransform_pop(st.alg.get(), info, kind, &tr, false, &st.solsta);
    } catch (const simfactor_error &e) {
      simfactor_fail(e.code, sys, __FILE__, __LINE__);
    }
  }
  // A run closed early inside a transform of the bounds (a limit) held
  // the point of the transformed problem: its nonbasic columns rest on
  // bounds the caller's problem may not have. The point handed back is the
  // basis's own on the caller's bounds: each nonbasic column on the bound
  // its status names (a status naming a missing bound is chosen again by
  // the sign of the reduced cost; SB at 0 moved into its bounds), the basic
  // values from them.
  if (info && bounds_back && st.alg && st.has_basis && st.primal_status != 0 &&
      st.solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER && st.solsta != SIM_SOLSTA_DUAL_INFEAS_CER) {
    simstate<R> &alg = *st.alg;
    for (int32_t j = 0; j < alg.nt; ++j) {
      if (alg.where[j] >= 0) continue;
      const uint8_t k = alg.colsta[j];
      const bool named = (k == SIM_LL && alg.lo[j] > -INF) || (k == SIM_UL && alg.up[j] < INF) ||
                         (k == SIM_EQ && alg.lo[j] == alg.up[j]) || k == SIM_SB;
      if (named)
        alg.x[j] = alg.nbvalue(j);
      else
        alg.set_nonbasic(j);
    }
    try {
      alg.recompute_primal();
    } catch (const simfactor_error &e) {
      simfactor_fail(e.code, sys, __FILE__, __LINE__);
    }
    for (size_t j = 0; j < st.x.size(); ++j) st.x[j] = R(alg.lp.cscale[j]) * alg.x[j];
    st.colsta = alg.colsta;
  }
}

void simstate_close(sysenvt *sys, simstate_holder &holder)
{
  try {
    if (holder.s64) simstate_unwind(sys, *holder.s64, nullptr);
    if (holder.s128) simstate_unwind(sys, *holder.s128, nullptr);
  } catch (...) {
    // Closing without certification undoes nothing that can fail here.
  }
}

void simtask::drop_state()
{
  simstate_close(env.sysenv, holder);
  if (holder.has_state()) end_callback();
  simstate_free(env.sysenv, holder.s64);
  simstate_free(env.sysenv, holder.s128);
  siminfo_reset(info, settings);
}

void simtask::finish_impl()
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  try {
    if (holder.s64) simstate_unwind(env.sysenv, *holder.s64, &info);
    if (holder.s128) simstate_unwind(env.sysenv, *holder.s128, &info);
  } catch (...) {
    // The rest of the run is closed without certification.
    simstate_close(env.sysenv, holder);
    end_callback();
    sim_reraise(env.sysenv, __FILE__, __LINE__);
  }
  end_callback();
}

int32_t simtask::finish()
{
  try {
    finish_impl();
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

void simtask::push_step(int32_t code)
{
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  check_type();
  simstep_stack &steps = holder.s64 ? holder.s64->steps : holder.s128->steps;
  if (code < 0 || code >= SIMSTEP_COUNT || steps.depth >= SIMSTEP_MAXDEPTH)
    SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  simstep_frame rec;
  rec.phase = simstep_top_phase(steps);
  simstep_push(steps, code, rec);
}

template <class R>
void simtask::save_rowlist(simstate<R> &alg)
{
  if (problem.consingleton.size() < static_cast<size_t>(alg.m))
    SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  simstate_save_rowlist(alg, problem.consingleton.data(), info.ticks);
}

// The engine state of a run: made once per run, by the crash steps (a
// new state on the crash basis) or by the first step that needs one (the
// engine state of the hot start or of the run before when it holds the
// state's basis, whose factor then serves again; else a new state on the
// state's statuses, or on the crash basis when it has none).
template <class R>
void simtask::engine_prepare(simtask_state<R> &st, bool crash, const int32_t *cand)
{
  if (st.prepared && st.alg && !crash) return;
  st.set.algorithm = st.set.ipar[SIM_IPAR_OPTIMIZER] == 2 ? SIM_ALG_PRIMAL : SIM_ALG_DUAL;
  const bool resume =
      !crash && st.has_basis && st.alg && st.alg->colsta == st.colsta && st.alg->head == st.head;
  try {
    if (resume) {
      st.alg->restart();
    } else {
      // The new engine state draws on where the one before stopped.
      if (st.alg) std::copy(st.alg->rand_state, st.alg->rand_state + 3, st.rand_state);
      simtask_view_rows(st.view, info);
      st.alg = std::make_unique<simstate<R>>(st.view, st.set, env.sysenv);
      st.alg->seed_random(st.rand_state);
      save_rowlist(*st.alg);
      // A restricted-bound transform on the stack gives the new state its
      // bounds.
      for (int32_t i = st.steps.depth - 1; i >= 0; --i) {
        const simstep_frame &f = st.steps.recs[i];
        if (sim_transform_restricted(f.transform_kind) && f.transform) {
          rxbound_apply(*static_cast<const simtransform *>(f.transform), *st.alg);
          break;
        }
      }
      const std::vector<uint8_t> given =
          !crash && st.has_basis ? st.colsta : std::vector<uint8_t>();
      simalg_start(*st.alg, given.empty() ? nullptr : given.data(), crash ? cand : nullptr,
                   &st.carried);
      // The dual loop's start perturbation is for cold starts: a given
      // basis (a warm start, as in the node solves of a search) keeps its
      // costs.
      st.alg->start_checked = !given.empty();
    }
  } catch (const simfactor_error &e) {
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  }
  const int32_t longstep =
      st.dual_long_step >= 0 ? st.dual_long_step : settings.ipar[SIM_IPAR_DUAL_LONG_STEP];
  st.alg->long_step = longstep == 2 || (longstep == 1 && crash);
  st.prepared = true;
}

// One algorithm call on the run's engine state: the poll installed, the
// counters it adds booked (dual iterations by the stage on top: phase 1
// while the stage is D1, else phase 2), a factor failure reported.
template <class R>
simloop simtask::engine_call(simtask_state<R> &st, const std::function<simloop(simstate<R> &)> &fn)
{
  simstate<R> &alg = *st.alg;
  const int64_t iter0 = alg.iter, dual0 = alg.iter_dual, primal0 = alg.iter_primal,
                purify0 = alg.iter_purify, work0 = alg.fac.work, kticks0 = alg.kernel_ticks;
  const int32_t setbacks0 = alg.setbacks;
  const int64_t freeze0 = alg.num_gradfreeze, lock0 = alg.num_movelock,
                premature0 = alg.num_premature_weights, fatal0 = alg.num_fatal_feasibility_loss,
                gstall0 = alg.num_fatal_gradient_stall;
  // The optimality check's complementarity rule follows the run's count.
  alg.num_complementarity_loss = info.linf[SIM_LINF_NUM_COMPLEMENTARITY_LOSS];
  poll_context pc{this,
                  info.linf[SIM_LINF_ITER] - iter0,
                  info.ticks - work0,
                  &alg.fac.work,
                  &st.steps.stamp,
                  std::chrono::steady_clock::now(),
                  &alg.setbacks,
                  setbacks0,
                  &alg.dual_candidates};
  alg.poll = engine_poll;
  alg.pollhandle = &pc;
  alg.dobj_const = problem.cfix;
  simloop out = SIMLOOP_TROUBLE;
  auto book = [&]() {
    alg.poll = nullptr;
    alg.pollhandle = nullptr;
    info.ticks += alg.fac.work - work0;
    siminfo_charge(info, SIM_TIMING_DELTA_S, alg.kernel_ticks - kticks0);
    if (alg.hint_trm >= 0) info.linf[SIM_LINF_HINT_VECMATMUL_MAXSPARSEXNZ_TRMA] = alg.hint_trm;
    info.linf[SIM_LINF_ITER] = pc.iter0 + alg.iter;
    const bool phase1 = info.iinf[SIM_IINF_STAGE] == SIM_PHASE_D1;
    info.linf[phase1 ? SIM_LINF_ITER_DUAL_PHASE1 : SIM_LINF_ITER_DUAL_PHASE2] +=
        alg.iter_dual - dual0;
    info.linf[SIM_LINF_ITER_PRIMAL] += alg.iter_primal - primal0;
    info.linf[SIM_LINF_ITER_DUAL_PURIFY] += alg.iter_purify - purify0;
    info.iinf[SIM_IINF_SETBACKS] += alg.setbacks - setbacks0;
    info.linf[SIM_LINF_NUM_GRADFREEZE] += alg.num_gradfreeze - freeze0;
    info.linf[SIM_LINF_NUM_MOVELOCK] += alg.num_movelock - lock0;
    info.linf[SIM_LINF_NUM_PREMATURE_GRADSCOREWEIGHTS_INIT] +=
        alg.num_premature_weights - premature0;
    info.linf[SIM_LINF_NUM_COMPLEMENTARITY_LOSS] = alg.num_complementarity_loss;
    info.linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS] += alg.num_fatal_feasibility_loss - fatal0;
    info.linf[SIM_LINF_NUM_FATAL_GRADIENT_STALL] += alg.num_fatal_gradient_stall - gstall0;
    st.stop_reason = pc.reason;
  };
  try {
    out = fn(alg);
  } catch (const simfactor_error &e) {
    book();
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  } catch (...) {
    book();
    throw;
  }
  book();
  return out;
}

// The read-out of the run's engine state after an algorithm that ended in
// out: the solution status judged on the caller's data, the point, the
// statuses and the figures in the state and the information record.
// Returns the stop reason of the algorithm's end.
template <class R>
int32_t simtask::engine_publish(simtask_state<R> &st, simloop out)
{
  const simlp_input in = problem.input();
  simstate<R> &alg = *st.alg;
  simtask_result res;
  int32_t code = SIM_RES_INTERNAL;
  try {
    // Without a certificate the point the read-out judged is the state's
    // point on the caller's data.
    code = simalg_readout(alg, in, out, res, &st.x, &st.y, &st.s);
  } catch (const simfactor_error &e) {
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  }
  st.solsta = res.solsta;
  const bool ray_x = res.solsta == SIM_SOLSTA_DUAL_INFEAS_CER;
  const bool ray_y = res.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER;
  if (ray_x || ray_y) {
    widen(res.x, st.x);
    widen(res.y, st.y);
    widen(res.s, st.s);
  }
  if (!ray_x && !ray_y && hand_rows_to_singletons(alg, problem)) {
    try {
      alg.refactor();
    } catch (const simfactor_error &e) {
      simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
    }
  }
  st.colsta = alg.colsta;
  st.head = alg.head;
  st.has_basis = true;
  st.primal_status = ray_y ? 1 : 3;
  st.dual_status = ray_x ? 2 : 3;

  info.dinf[SIM_DINF_PRIMAL_OBJ] = res.pobj + (ray_x ? 0.0 : problem.cfix);
  info.dinf[SIM_DINF_DUAL_OBJ] = res.dobj + (ray_y ? 0.0 : problem.cfix);
  info.dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = res.pviol;
  info.dinf[SIM_DINF_DUAL_COLSTAFEAS] = res.dviol;
  info.iinf[SIM_IINF_PRIMAL_OBJ_NA] = ray_y ? 1 : 0;
  info.iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = ray_y ? 1 : 0;
  info.iinf[SIM_IINF_DUAL_OBJ_NA] = ray_x ? 1 : 0;
  info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = ray_x ? 1 : 0;
  simalg_publish_views(info);
  switch (code) {
  case SIM_RES_OK: return SIM_TRME_OK;
  case SIM_RES_MAX_ITER: return SIM_TRME_MAX_ITERATIONS;
  case SIM_RES_STALL: return SIM_TRME_MAX_SETBACKS;
  case SIM_RES_USER_STOP: return st.stop_reason;
  case SIM_RES_OBJECTIVE_RANGE: return SIM_TRME_OBJECTIVE_RANGE;
  case SIM_RES_SPACE: throw std::bad_alloc();
  default: SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  }
}

#define SIM_TASK_ENGINE_INSTANCE(R)                                                        \
  template void simtask::engine_prepare<R>(simtask_state<R> &, bool, const int32_t *);     \
  template simloop simtask::engine_call<R>(simtask_state<R> &,                             \
                                           const std::function<simloop(simstate<R> &)> &); \
  template int32_t simtask::engine_publish<R>(simtask_state<R> &, simloop);
SIM_TASK_ENGINE_INSTANCE(R64)
SIM_TASK_ENGINE_INSTANCE(R128)

namespace {

// A number in another type: the value within one type, an exact widening
// (low part 0) from double, the sum of both parts from double-double.
template <class To, class From>
To convert_number(const From &v)
{
  if constexpr (std::is_same_v<To, From>)
    return v;
  else
    return To(tov(v));
}

template <class To, class From>
void convert_array(std::vector<To> &to, const std::vector<From> &from)
{
  to.resize(from.size());
  for (size_t k = 0; k < from.size(); ++k) to[k] = convert_number<To>(from[k]);
}

}  // namespace

template <class From, class To>
void simstate_transfer(simtask_state<To> &nw, simtask_state<From> &old, simtask_info &info)
{
  if (static_cast<const void *>(&nw) == static_cast<const void *>(&old)) return;
  nw.view = std::move(old.view);
  nw.set = old.set;
  // The random generator continues its sequence.
  const uint64_t *words = simstate_random(old);
  std::copy(words, words + 3, nw.rand_state);
  // The planned steps move: the old state keeps none.
  nw.steps = old.steps;
  old.steps = simstep_stack{};
  // Restricted-bound transforms name the stages, which now live in the new
  // state's view.
  for (int32_t i = 0; i < nw.steps.depth; ++i) {
    const simstep_frame &f = nw.steps.recs[i];
    if (sim_transform_restricted(f.transform_kind) && f.transform &&
        static_cast<simtransform *>(f.transform)->stages)
      static_cast<simtransform *>(f.transform)->stages = &nw.view.stages;
  }
  nw.solsta = old.solsta;
  nw.primal_status = old.primal_status;
  nw.dual_status = old.dual_status;
  nw.has_basis = old.has_basis;
  nw.colsta = std::move(old.colsta);
  nw.head = std::move(old.head);
  nw.marks = std::move(old.marks);
  convert_array(nw.x, old.x);
  convert_array(nw.y, old.y);
  convert_array(nw.s, old.s);
  // The crash candidates move; the rules of the crash and of the dual
  // ratio test stay those of the state.
  nw.crash_rows = std::move(old.crash_rows);
  nw.dual_crash_rule = old.dual_crash_rule;
  nw.primal_crash_rule = old.primal_crash_rule;
  nw.dual_long_step = old.dual_long_step;
  // The engine's work areas go along for the new state's first engine
  // state (the old engine state keeps none).
  if (old.alg)
    simstate_keep_workareas(*old.alg, nw.carried, info.ticks);
  else
    nw.carried = std::move(old.carried);
  // The bytes read plus the bytes written per number converted.
  info.ticks += static_cast<int64_t>(sizeof(From) + sizeof(To)) *
                static_cast<int64_t>(nw.x.size() + nw.y.size() + nw.s.size());
}

template void simstate_transfer<R64, R64>(simtask_state<R64> &, simtask_state<R64> &,
                                          simtask_info &);
template void simstate_transfer<R64, R128>(simtask_state<R128> &, simtask_state<R64> &,
                                           simtask_info &);
template void simstate_transfer<R128, R64>(simtask_state<R64> &, simtask_state<R128> &,
                                           simtask_info &);
template void simstate_transfer<R128, R128>(simtask_state<R128> &, simtask_state<R128> &,
                                            simtask_info &);

template <class From>
void simstate_switch_from(sysenvt *sys, std::unique_ptr<simtask_state<From>> &old,
                          simstate_holder &holder, int32_t type, simtask_info &info)
{
  if (type == SIM_STATETYPE_R128 && !ddnum_hasfma(sys))
    SIM_RAISE(sys, SIM_RES_UNSUPPORTED_STATETYPE_R128);
  if (type != SIM_STATETYPE_R64 && type != SIM_STATETYPE_R128) SIM_RAISE(sys, SIM_RES_INTERNAL);
  // The new state factors the basis again when it runs (its engine state
  // is made then), in either type.
  auto fill = [&](auto &nw) {
    using To = typename std::remove_reference_t<decltype(*nw)>::number;
    nw = std::make_unique<simtask_state<To>>();
    simstate_transfer<From, To>(*nw, *old, info);
  };
  holder.s64.reset();
  holder.s128.reset();
  if (type == SIM_STATETYPE_R128)
    fill(holder.s128);
  else
    fill(holder.s64);
  holder.statetype = type;
  old.reset();
}

template void simstate_switch_from<R64>(sysenvt *, std::unique_ptr<simtask_state<R64>> &,
                                        simstate_holder &, int32_t, simtask_info &);
template void simstate_switch_from<R128>(sysenvt *, std::unique_ptr<simtask_state<R128>> &,
                                         simstate_holder &, int32_t, simtask_info &);

// The double state hands over to a double-double one: the problem view,
// the planned steps, the statuses and the point (widened exactly); the new
// state factors the basis again when it runs.
void simtask::switch_to_r128()
{
  simstate_holder next;
  simstate_switch_from(env.sysenv, holder.s64, next, SIM_STATETYPE_R128, info);
  holder.s128 = std::move(next.s128);
  holder.statetype = SIM_STATETYPE_R128;
  ++info.iinf[SIM_IINF_NUM_PRECISION_BOOST];
  info.iinf[SIM_IINF_STATETYPE] = SIM_STATETYPE_R128;
  if (callback.func) {
    simtask_infoout copy;
    siminfo_copy(info, copy);
    callback.func(callback.handle, SIM_CB_STATETYPE, info.tickstot[SIM_TIMING_OPTIMIZER], &copy);
  }
}

namespace {

// A state takes the task's settings for a run, with its engine knobs.
template <class R>
void take_run_settings(simtask_state<R> &st, const simtask_settings &settings)
{
  st.set = settings;
  simtask_settings_engine(st.set);
  st.prepared = false;
  st.dual_restarts = 0;
}

}  // namespace

int32_t simtask::optimize_impl()
{
  const bool existed = holder.has_state();
  if (existed) {
    check_type();
    if (step_depth() > 0) finish_impl();
  } else {
    make_state();
  }
  if (!holder.has_state()) SIM_RAISE(env.sysenv, SIM_RES_MISSING_STATE);
  const bool warm = existed && (holder.s64 ? holder.s64->has_basis : holder.s128->has_basis);
  push_run_steps(warm);
  if (!callback.pending) {
    callback.pending = 1;
    if (callback.func) {
      simtask_infoout copy;
      siminfo_copy(info, copy);
      callback.func(callback.handle, SIM_CB_BEGIN, info.tickstot[SIM_TIMING_OPTIMIZER], &copy);
    }
  }
  int32_t r = run_states();
  if (r == SIM_TRME_NUMERICAL_PROBLEM && warm && settings.ipar[SIM_IPAR_PRECISION_BOOST] != 0) {
    // The run from the kept basis gave up even with the boost allowed: on
    // badly scaled data the basis may hold basic slacks off their bounds by
    // rounding alone, which no column can move and whose claim of
    // infeasibility fails its check. The problem is solved once more from a
    // crash basis; the information items keep counting. (Without the boost
    // the run stops at its first trouble, its step kept.)
    simstate_close(env.sysenv, holder);
    simstate_free(env.sysenv, holder.s64);
    simstate_free(env.sysenv, holder.s128);
    make_state();
    push_run_steps(false);
    r = run_states();
  }
  const int32_t opt = settings.ipar[SIM_IPAR_OPTIMIZER];
  if (r == SIM_TRME_NUMERICAL_PROBLEM && opt >= 0 && opt <= 2 &&
      settings.ipar[SIM_IPAR_PRECISION_BOOST] != 0)
    r = other_simplex(r, opt == 2 ? 1 : 2);
  if (step_depth() == 0) end_callback();
  return r;
}

// The simplex of the setting OPTIMIZER gave up even in double-double.
// Rows that pin columns through coefficients of 1e4 and more (or 1e-5 and
// less) give bases whose duals reach 1e8: the basis the dual simplex
// reaches may hold a basic column off its bound by more than TOL_X (1.4e-6
// in the engine's units on a problem whose other rows move that column by
// 2e-7 at most) with no pivot that the ratio test takes and no certificate
// that holds, so the dual ends with no status at -7.749938 where -7.75
// holds within the tolerances; the primal phase 1 may likewise stop 2e-5
// short of feasibility on a problem whose infeasibility the dual simplex
// proves. The other simplex (opt) from a crash basis walks other bases.
// Its answer is taken when it is final (an optimum or a certificate, each
// within the tolerances); otherwise the first run's state is the run's
// again. The first run's steps are unwound as the finish would unwind
// them, first: a status that this makes final stands without a second run.
int32_t simtask::other_simplex(int32_t r, int32_t opt)
{
  struct kept_state {
    sysenvt *sys;
    simstate_holder h;
    ~kept_state()
    {
      simstate_free(sys, h.s64);
      simstate_free(sys, h.s128);
    }
  } first{env.sysenv, {}};
  try {
    if (holder.s64) simstate_unwind(env.sysenv, *holder.s64, &info);
    if (holder.s128) simstate_unwind(env.sysenv, *holder.s128, &info);
  } catch (...) {
    simstate_close(env.sysenv, holder);
    sim_reraise(env.sysenv, __FILE__, __LINE__);
  }
  const auto final = [](const simstate_holder &h) {
    const int32_t solsta = h.s64 ? h.s64->solsta : h.s128->solsta;
    return solsta == SIM_SOLSTA_OPTIMAL || solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER ||
           solsta == SIM_SOLSTA_DUAL_INFEAS_CER;
  };
  if (final(holder)) return r;
  std::swap(first.h, holder);
  make_state();
  push_run_steps(false, opt);
  if (run_states() == SIM_TRME_OK && final(holder)) return SIM_TRME_OK;
  simstate_close(env.sysenv, holder);
  // The dual's state takes the place of a primal first run's: the caller
  // judges the basis left without a status on its own data, and the dual
  // simplex leaves its duals feasible (a primal phase 1 that stopped 1.5e-6
  // short left them 0.98 off, where the dual's basis met the tolerances on
  // the task).
  if (opt != 1) std::swap(first.h, holder);
  return r;
}

// The steps of one run: the seek of an optimum for the chosen optimizer,
// from the basis at hand (warm) or a crash basis, and the purifications
// asked for after it.
void simtask::push_run_steps(bool warm, int32_t opt)
{
  simstep_stack &steps = holder.s64 ? holder.s64->steps : holder.s128->steps;
  if (opt < 0) opt = settings.ipar[SIM_IPAR_OPTIMIZER];
  const bool pd = settings.ipar[SIM_IPAR_PURIFY_DUAL] != 0,
             pp = settings.ipar[SIM_IPAR_PURIFY_PRIMAL] != 0;
  const simstep_frame rec;
  if (opt == 0 || opt == 1) {
    if (pp) simstep_push(steps, SIMSTEP_PRIMALPURIFY_SEEK_OPTIMAL, rec);
    if (pd) simstep_push(steps, SIMSTEP_DUALPURIFY_SEEK_OPTIMAL, rec);
    simstep_push(steps, warm ? SIMSTEP_SEEK_OPTIMAL_DUAL : SIMSTEP_SEEK_OPTIMAL_DUAL_COLDSTART,
                 rec);
  } else if (opt == 2) {
    if (pd) simstep_push(steps, SIMSTEP_DUALPURIFY_SEEK_OPTIMAL, rec);
    if (pp) simstep_push(steps, SIMSTEP_PRIMALPURIFY_SEEK_OPTIMAL, rec);
    simstep_push(steps, warm ? SIMSTEP_SEEK_OPTIMAL_PRIMAL : SIMSTEP_SEEK_OPTIMAL_PRIMAL_COLDSTART,
                 rec);
  }
  // Settings may change between runs; the state's engine knobs follow.
  if (holder.s64) take_run_settings(*holder.s64, settings);
  if (holder.s128) take_run_settings(*holder.s128, settings);
  if (step_depth() == 0) SIM_RAISE(env.sysenv, SIM_RES_MISSING_JOB);
}

// Runs the planned steps on the double state, then (after a boost, or when
// the state is double-double from the start) on the double-double one.
int32_t simtask::run_states()
{
  bool switch_request = false;
  int32_t switch_type = SIM_STATETYPE_R64;
  int32_t r = SIM_TRME_OK;
  if (holder.s64) {
    r = simalg_run(*holder.s64, switch_request, switch_type);
    if (switch_request) {
      switch_to_r128();
      take_run_settings(*holder.s128, settings);
    }
  }
  if (holder.s128) {
    // The double-double state asks for no further switch: its boosts are
    // records of the double machine and pass without effect.
    do {
      switch_request = false;
      r = simalg_run(*holder.s128, switch_request, switch_type);
    } while (switch_request && step_depth() > 0);
  }
  return r;
}

int32_t simtask::optimize(int32_t *stopreason)
{
  if (stopreason) *stopreason = SIM_TRME_END;
  try {
    const int32_t r = optimize_impl();
    if (stopreason) *stopreason = r;
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

namespace {

// The bound a nonbasic variable takes by a handed point: the one nearer
// x[j] (the lower one on a tie); SIM_COLSTA_NONE when the point leaves it
// open (no finite x, or not two finite bounds apart).
uint8_t nearer_bound(const simtask_problem &p, int32_t j, const double *x)
{
  const double l = p.blx[j], u = p.bux[j];
  if (!x || !std::isfinite(x[j]) || !(l > -INF) || !(u < INF) || !(l < u)) return SIM_COLSTA_NONE;
  return x[j] - l <= u - x[j] ? uint8_t{SIM_LL} : uint8_t{SIM_UL};
}

}  // namespace

// Hot start: the engine state loads the statuses (completing and repairing
// the basis), factors it and recomputes x, y and s from it. A handed point
// x decides the bound of the variables the statuses leave nonbasic without
// one: basic ones beyond the row count, and basic ones the factor's repair
// of a singular basis takes out; the basic values then follow from it.
template <class R>
void simtask::hotstart(simtask_state<R> &st, const std::vector<uint8_t> &start,
                       const uint8_t *given, const double *x, const double *y, const double *s,
                       const std::function<void(simstate<R> &)> &adopt,
                       const std::function<void(simstate<R> &)> &after)
{
  const int32_t n = problem.numvar;
  simtask_view_rows(st.view, info);
  auto alg = std::make_unique<simstate<R>>(st.view, st.set, env.sysenv);
  alg->seed_random(simstate_random(st));
  save_rowlist(*alg);
  const std::vector<uint8_t> &sta = start;
  try {
    alg->load_basis(sta.data(), x);
    if (adopt) adopt(*alg);
    alg->refactor();
    if (after) after(*alg);
    bool moved = false;
    for (int32_t j = 0; x && j < n; ++j) {
      if (sta[j] != SIM_BS || alg->where[j] >= 0 || !alg->boxed(j)) continue;
      const uint8_t b = nearer_bound(problem, j, x);
      if (b == SIM_COLSTA_NONE || b == alg->colsta[j]) continue;
      alg->colsta[j] = b;
      alg->x[j] = alg->nbvalue(j);
      moved = true;
    }
    if (moved) alg->recompute_primal();
  } catch (const simfactor_error &e) {
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  }
  siminit_stats stats;
  // B- and B+ mark basic columns that belong at a bound: the dual
  // purification after the next run moves them there.
  st.marks.clear();
  for (int32_t j = 0; j < n && given; ++j) {
    if (given[j] == SIM_COLSTA_NONE) continue;
    if (given[j] == SIM_BM || given[j] == SIM_BP) {
      st.marks.resize(alg->colsta.size(), 0);
      st.marks[j] = given[j];
    }
    const uint8_t want = sim_colsta_basic(given[j]) ? uint8_t{SIM_BS} : given[j];
    ++stats.examined;
    stats.accepted += alg->colsta[j] == want;
    if (want == SIM_BS) {
      ++stats.basic;
      stats.placed += alg->colsta[j] == SIM_BS;
    }
  }
  point_from_engine(*alg, problem.input(), st.x, st.y, st.s);
  st.colsta = alg->colsta;
  st.head = alg->head;
  st.has_basis = true;
  st.alg = std::move(alg);
  st.solsta = SIM_SOLSTA_UNKNOWN;
  st.primal_status = x ? 3 : 0;
  st.dual_status = s ? (y ? 3 : 2) : 0;
  info.iinf[SIM_IINF_HOTSTART] = 1;
  info.iinf[SIM_IINF_HOTSTART_PRIMALPOINT] = st.primal_status != 0;
  info.iinf[SIM_IINF_HOTSTART_DUALPOINT] = st.dual_status != 0;
  info.linf[SIM_LINF_HOTSTART_NUM_COLSTA_INPUT] = stats.examined;
  info.linf[SIM_LINF_HOTSTART_NUM_COLSTA_ACCEPTED] = stats.accepted;
  info.linf[SIM_LINF_HOTSTART_NUM_BAS_INPUT] = stats.basic;
  info.linf[SIM_LINF_HOTSTART_NUM_BAS_ACCEPTED] = stats.placed;
  // A hot start from another task's state reports what it took over after
  // this.
  for (int32_t k = SIM_IINF_HOTSTART_TASKSOURCE; k <= SIM_IINF_HOTSTART_TASKSOURCE_ACOLNORM; ++k)
    info.iinf[k] = 0;
  for (int32_t k = 0; k < 12; ++k)
    info.iinf[SIM_IINF_TASKVIEW_HOTSTART + k] = info.iinf[SIM_IINF_HOTSTART + k];
  for (int32_t k = 0; k < 4; ++k)
    info.linf[SIM_LINF_TASKVIEW_HOTSTART_NUM_COLSTA_INPUT + k] =
        info.linf[SIM_LINF_HOTSTART_NUM_COLSTA_INPUT + k];
}

namespace {

// Start statuses for the engine: the given ones (basic variants as BS),
// the rows' unit columns non-basic; the engine completes a short basis with
// unit columns and demotes basic columns beyond the row count. A missing
// status comes from x when x is given (at a bound: that bound; strictly
// inside: a basic candidate), else it is LL, which the engine moves to a
// bound the column has.
std::vector<uint8_t> start_statuses(const simtask_problem &p, const uint8_t *colsta,
                                    const double *x)
{
  const int32_t n = p.numvar;
  std::vector<uint8_t> start(static_cast<size_t>(n) + p.numcon, SIM_EQ);
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t g = colsta ? colsta[j] : uint8_t{SIM_COLSTA_NONE};
    if (g != SIM_COLSTA_NONE && g <= SIM_BP) {
      start[j] = sim_colsta_basic(g) ? uint8_t{SIM_BS} : g;
      continue;
    }
    start[j] = SIM_LL;
    if (!x || !std::isfinite(x[j])) continue;
    const double l = p.blx[j], u = p.bux[j];
    const bool atl = l > -INF && std::fabs(x[j] - l) <= 1e-9 * (1.0 + std::fabs(l));
    const bool atu = u < INF && std::fabs(x[j] - u) <= 1e-9 * (1.0 + std::fabs(u));
    if (atl && atu)
      start[j] = SIM_EQ;
    else if (atl)
      start[j] = SIM_LL;
    else if (atu)
      start[j] = SIM_UL;
    else
      start[j] = SIM_BS;
  }
  return start;
}

}  // namespace

// The hot start of the holder's new state, timed as making the state; a
// failure leaves no state.
void simtask::hotstart_holder(const std::vector<uint8_t> &start, const uint8_t *given,
                              const double *x, const double *y, const double *s)
{
  simtimeit total, part;
  total.start(info, SIM_TIMING_OPTIMIZER);
  part.start(info, SIM_TIMING_OPTIMIZER_MAKE_STATE);
  try {
    if (holder.s64) hotstart(*holder.s64, start, given, x, y, s);
    if (holder.s128) hotstart(*holder.s128, start, given, x, y, s);
  } catch (...) {
    holder.s64.reset();
    holder.s128.reset();
    sim_reraise(env.sysenv, __FILE__, __LINE__);
  }
}

void simtask::load_hotstart_impl(const uint8_t *colsta, const double *x, const double *y,
                                 const double *s)
{
  make_state();
  std::vector<uint8_t> start = start_statuses(problem, colsta, x);
  hotstart_holder(start, colsta, x, y, s);
}

int32_t simtask::load_hotstart_statuses(const uint8_t *start, const double *x, const double *y,
                                        const double *s)
{
  try {
    const size_t nt = static_cast<size_t>(problem.numvar) + problem.numcon;
    const std::vector<uint8_t> sta(start, start + nt);
    make_state();
    hotstart_holder(sta, nullptr, x, y, s);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

int32_t simtask::load_hotstart(const uint8_t *colsta, const double *x, const double *y,
                               const double *s)
{
  try {
    load_hotstart_impl(colsta, x, y, s);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}

namespace {

// The start statuses of a hot start from a source state: the caller's where
// given, else the counterpart's through map; the rows' unit columns keep
// the source's statuses when the row counts agree. mapped gets the
// statuses of the caller's columns as they were handed on.
std::vector<uint8_t> source_statuses(const simtask_problem &p, const simtask_problem &sp,
                                     const std::vector<uint8_t> &srcsta, const int32_t *map,
                                     const uint8_t *colsta, const double *x,
                                     std::vector<uint8_t> &mapped)
{
  const int32_t n = p.numvar, m = p.numcon, srcn = sp.numvar;
  mapped.assign(static_cast<size_t>(n), SIM_COLSTA_NONE);
  for (int32_t j = 0; j < n; ++j) {
    if (colsta && colsta[j] != SIM_COLSTA_NONE)
      mapped[j] = colsta[j];
    else if (map[j] >= 0 && map[j] < srcn)
      mapped[j] = srcsta[map[j]];
  }
  std::vector<uint8_t> start = start_statuses(p, mapped.data(), x);
  if (sp.numcon == m)
    for (int32_t i = 0; i < m; ++i)
      start[n + i] = srcsta[srcn + i] == SIM_BS ? uint8_t{SIM_BS} : uint8_t{SIM_EQ};
  return start;
}

// The column comparison of a hot start from a source (see
// simstate_load_source): src2new gets the new column of each source column
// found equal.
lopro_colcompare compare_columns(const simtask_problem &np, const simtask_problem &sp,
                                 const int32_t *map, std::vector<int32_t> &src2new,
                                 int64_t &newticks, int64_t &srcticks)
{
  lopro_colcompare cmp;
  const simlp_input nin = np.input(), sin = sp.input();
  const int32_t n = np.numvar, srcn = sp.numvar;
  int32_t stop = -1;
  bool changed = false;
  for (int32_t j = 0; j < n && stop < 0; ++j) {
    const int32_t k = map[j];
    if (k < 0 || k >= srcn || !lopro_same_column(nin, j, sin, k, newticks, srcticks, newticks)) {
      stop = j;
      changed = true;
      break;
    }
    src2new[k] = j;
    // A piece of a term pairs only with a piece of a term.
    if ((np.varpwl[j] < 0) != (sp.varpwl[k] < 0)) stop = j;
  }
  cmp.complete = stop < 0 || stop == n - 1;
  if (cmp.complete) {
    cmp.added = stop < 0 ? 0 : 1;
    cmp.deleted = srcn - n + cmp.added;
    cmp.changed = changed;
  }
  return cmp;
}

// Whether every caller's column of the new view has the scale of its
// counterpart in the source view, and the rows theirs: equal columns are
// then equal in the views too.
bool same_scales(const lopro &nv, const lopro &sv, const int32_t *map)
{
  if (nv.m != sv.m || nv.rscale != sv.rscale) return false;
  for (int32_t j = 0; j < nv.n; ++j)
    if (map[j] < 0 || map[j] >= sv.n || nv.cscale[j] != sv.cscale[map[j]]) return false;
  return true;
}

// Whether the basic columns of head (new view nv) and srchead (source view
// sv), position by position, carry the same scales, the rows too: equal
// columns are then equal basis columns in the views.
bool scales_of_basis(const lopro &nv, const lopro &sv, const std::vector<int32_t> &head,
                     const std::vector<int32_t> &srchead)
{
  if (nv.m != sv.m || nv.rscale != sv.rscale) return false;
  for (int32_t p = 0; p < nv.m; ++p) {
    const int32_t c = head[p], k = srchead[p];
    if ((c < nv.n) != (k < sv.n)) return false;
    if (c < nv.n && nv.cscale[c] != sv.cscale[k]) return false;
  }
  return true;
}

// Drops the engine state of a source state that gave parts of it away; the
// basis, the statuses and the point stay, and the random generator keeps
// its place.
template <class R>
void drop_source_engine(simtask_state<R> &src) noexcept
{
  if (!src.alg) return;
  std::copy(src.alg->rand_state, src.alg->rand_state + 3, src.rand_state);
  src.alg.reset();
  src.prepared = false;
}

// Moves the row-wise copy of the source view sv into the new view nv,
// renumbering each entry's column through src2new and dropping the entries
// of source columns without a new column (the kept entries stay in their
// order, so a map that keeps the order of the columns keeps each row
// sorted). With no column dropped the disjoint row set moves as well. sv
// takes nv's (unbuilt) fields. Returns the ticks: 68 per entry renumbered
// and 64 per entry kept.
int64_t take_rows(lopro &nv, lopro &sv, const std::vector<int32_t> &src2new, bool dropped)
{
  int64_t ticks = 0;
  if (dropped) {
    int64_t put = 0, beg = 0;
    for (int32_t i = 0; i < sv.m; ++i) {
      const int64_t end = sv.rbeg[i + 1];
      for (int64_t k = beg; k < end; ++k) {
        const int32_t c = src2new[sv.ridx[k]];
        if (c < 0) continue;
        sv.ridx[put] = c;
        sv.rval[put++] = sv.rval[k];
      }
      ticks += 68 * (end - beg);
      beg = end;
      sv.rbeg[i + 1] = put;
    }
    ticks += 64 * put;
    sv.ridx.resize(static_cast<size_t>(put));
    sv.rval.resize(static_cast<size_t>(put));
  } else {
    ticks += 132 * (sv.rbeg.empty() ? 0 : sv.rbeg.back());
  }
  std::swap(nv.rbeg, sv.rbeg);
  std::swap(nv.ridx, sv.ridx);
  std::swap(nv.rval, sv.rval);
  nv.rowwise_built = 2;
  sv.rowwise_built = 0;
  // The copy split by groups follows the row-wise copy it comes from.
  nv.grouprows_built = 0;
  nv.make_group_rows();
  if (!dropped && sv.rowset_built == 2) {
    std::swap(nv.rowset_bits, sv.rowset_bits);
    nv.rowset_count = sv.rowset_count;
    nv.rowset_total = sv.rowset_total;
    nv.rowset_built = 2;
  }
  sv.rowset_built = 0;
  return ticks;
}

}  // namespace

template <class RS, class RN>
void simstate_load_source(simtask &task, simtask &source, simtask_state<RS> &src,
                          const int32_t *map, const uint8_t *colsta, const double *x,
                          const double *y, const double *s)
{
  simtask_info &info = task.info;
  const simtask_problem &np = task.problem, &sp = source.problem;
  const int32_t n = np.numvar, m = np.numcon, srcn = sp.numvar, srcm = sp.numcon;
  // 1. The source column of each new one found equal (the rows' logicals
  //    after the caller's columns).
  std::vector<int32_t> src2new(static_cast<size_t>(srcn) + srcm, -1);
  info.ticks += 4 * static_cast<int64_t>(srcn);
  // 2. The comparison of the columns, when the source holds its row-wise
  //    copy.
  lopro_colcompare cmp;
  if (src.view.rowwise_built == 2)
    cmp = compare_columns(np, sp, map, src2new, info.ticks, source.info.ticks);
  // 3. The new state: its view without a row-wise copy yet, its random
  //    generator continuing the source's.
  std::vector<uint8_t> mapped;
  const std::vector<uint8_t> start = source_statuses(np, sp, src.colsta, map, colsta, x, mapped);
  uint64_t words[3];
  const uint64_t *srcrand = simstate_random(src);
  std::copy(srcrand, srcrand + 3, words);
  task.make_state(words, false);
  simtask_state<RN> *stp = nullptr;
  if constexpr (std::is_same_v<RN, R64>)
    stp = task.holder.s64.get();
  else
    stp = task.holder.s128.get();
  if (!stp) SIM_RAISE(task.env.sysenv, SIM_RES_INTERNAL);
  simtask_state<RN> &st = *stp;
  simtimeit total, part;
  total.start(info, SIM_TIMING_OPTIMIZER);
  part.start(info, SIM_TIMING_OPTIMIZER_MAKE_STATE);
  bool touched = false, factor = false, weights = false, rows = false, norms = false;
  bool have_distance = false;
  int32_t distance = 0;
  try {
    // 5. The row-wise copy: the source's when every column equals its
    //    counterpart in the same order with the same scales.
    const bool scales = same_scales(st.view, src.view, map);
    bool ordered = cmp.complete && cmp.added == 0 && scales;
    for (int32_t j = 1; j < n && ordered; ++j) ordered = map[j] > map[j - 1];
    if (ordered) {
      info.ticks += take_rows(st.view, src.view, src2new, cmp.deleted != 0);
      rows = touched = true;
    }
    simtask_view_rows(st.view, info);
    // 3, 4. The basis: the statuses loaded, the distance measured, and at
    //    distance 0 the source's order of the basic columns, its factor and
    //    its weights.
    const simlp_input nin = np.input(), sin = sp.input();
    const bool srcalg = src.alg != nullptr;
    const std::vector<uint8_t> &srcsta = srcalg ? src.alg->colsta : src.colsta;
    const std::vector<int32_t> &srchead = srcalg ? src.alg->head : src.head;
    std::vector<int32_t> head;
    const auto adopt = [&](simstate<RN> &alg) {
      if (static_cast<int32_t>(srchead.size()) != srcm) return;
      have_distance = lopro::basis_distance(sin, srcsta.data(), srchead.data(), nin,
                                            alg.colsta.data(), alg.head.data(), map, src2new.data(),
                                            cmp, source.info.ticks, info.ticks, &distance);
      if (!have_distance || distance != 0) return;
      // The basic columns in the source's order; a position whose source
      // column has no basic counterpart of its own keeps the loaded basis.
      head.assign(static_cast<size_t>(m), -1);
      std::vector<uint8_t> seen(static_cast<size_t>(alg.nt), 0);
      for (int32_t p = 0; p < m; ++p) {
        const int32_t c = src2new[srchead[p]];
        if (c < 0 || alg.where[c] < 0 || seen[c]) {
          head.clear();
          return;
        }
        seen[c] = 1;
        head[p] = c;
      }
      info.ticks += 72 * static_cast<int64_t>(m);
      alg.head = head;
      for (int32_t p = 0; p < m; ++p) alg.where[head[p]] = p;
      if constexpr (std::is_same_v<RS, RN>) {
        if (!srcalg || !src.alg->factor_fresh() || src.alg->fac.m != alg.fac.m ||
            !src.alg->fac.lu || !lux_isfactored(src.alg->fac.lu) ||
            src.alg->fac.sys != alg.fac.sys || source.env.bufenv != task.env.bufenv ||
            source.env.zbufenv != task.env.zbufenv ||
            !scales_of_basis(st.view, src.view, head, srchead))
          return;
        alg.fac.exchange(src.alg->fac);
        alg.fachead = alg.head;
        src.alg->fachead.clear();
        factor = touched = true;
        for (int32_t k = SIM_LINF_MANDATORY_LUWORK_ITER_SINCE_REFACTOR;
             k <= SIM_LINF_MANDATORY_LUWORK_REFAC4SPEED_STREAK; ++k)
          info.linf[k] = source.info.linf[k];
        info.dinf[SIM_DINF_MANDATORY_LUWORK_BESTTICKMEAN] =
            source.info.dinf[SIM_DINF_MANDATORY_LUWORK_BESTTICKMEAN];
      }
    };
    const auto after = [&](simstate<RN> &alg) {
      // 4. The weights by position, when the basis stayed as taken and the
      //    source's weights are in use: built for its basis, or the unit
      //    weights of a loaded basis that its dual loops updated (the
      //    recipe 0 keeps them as they are; another recipe sets the weights
      //    of a loaded basis up anew, so there is nothing to take).
      if (head.empty() || alg.head != head || !srcalg ||
          static_cast<int32_t>(src.alg->gsw.size()) != m)
        return;
      const bool valid = src.alg->gsw_valid;
      if (!valid && alg.set.ipar[SIM_IPAR_GRADSCORERECIPE] != 0) return;
      if constexpr (std::is_same_v<RS, RN>) {
        alg.gsw = std::move(src.alg->gsw);
        alg.gsw_marks = std::move(src.alg->gsw_marks);
        src.alg->gsw.assign(static_cast<size_t>(srcm), 1.0);
        src.alg->gsw_marks.clear();
        src.alg->gsw_valid = false;
        touched = true;
      } else {
        alg.gsw = src.alg->gsw;
        alg.gsw_marks = src.alg->gsw_marks;
      }
      alg.gsw_valid = valid;
      info.ticks += 24 * static_cast<int64_t>(m) + 4 * static_cast<int64_t>(alg.gsw_marks.size());
      weights = true;
    };
    // 6. The column norms.
    const auto norms_after = [&](simstate<RN> &alg) {
      after(alg);
      if (cmp.complete && !cmp.changed && scales && srcalg &&
          src.alg->colnorm.size() == static_cast<size_t>(srcn) + srcm) {
        info.ticks += alg.lp.copy_colnorms(src.alg->colnorm, srcn, map, alg.colnorm);
        norms = true;
      }
    };
    task.hotstart(st, start, mapped.data(), x, y, s, std::function<void(simstate<RN> &)>(adopt),
                  std::function<void(simstate<RN> &)>(norms_after));
  } catch (...) {
    task.holder.s64.reset();
    task.holder.s128.reset();
    if (touched) drop_source_engine(src);
    sim_reraise(task.env.sysenv, __FILE__, __LINE__);
  }
  // The source gave away what its engine state needs: the state goes, its
  // basis and point stay with the task's state.
  if (touched) drop_source_engine(src);
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE] = 1;
  if (have_distance) info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE] = distance;
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_BASIS] = have_distance && distance == 0;
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_FACTOR] = factor;
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS] = weights;
  if (cmp.complete) {
    info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD] = cmp.added;
    info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL] = cmp.deleted;
  }
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_TRANSPOSE] = rows;
  info.iinf[SIM_IINF_HOTSTART_TASKSOURCE_ACOLNORM] = norms;
  for (int32_t k = SIM_IINF_HOTSTART_TASKSOURCE; k <= SIM_IINF_HOTSTART_TASKSOURCE_ACOLNORM; ++k)
    info.iinf[SIM_IINF_TASKVIEW_HOTSTART + k - SIM_IINF_HOTSTART] = info.iinf[k];
}

template void simstate_load_source<R64, R64>(simtask &, simtask &, simtask_state<R64> &,
                                             const int32_t *, const uint8_t *, const double *,
                                             const double *, const double *);
template void simstate_load_source<R128, R128>(simtask &, simtask &, simtask_state<R128> &,
                                               const int32_t *, const uint8_t *, const double *,
                                               const double *, const double *);

void simtask::load_hotstart_basis_impl(simtask *source, const int32_t *map, const uint8_t *colsta,
                                       const double *x, const double *y, const double *s)
{
  const int32_t type = settings.ipar[SIM_IPAR_STATETYPE];
  if (source && source != this && map) {
    if (type == SIM_STATETYPE_R64 && source->holder.s64 && source->holder.s64->has_basis) {
      simstate_load_source<R64, R64>(*this, *source, *source->holder.s64, map, colsta, x, y, s);
      return;
    }
    if (type == SIM_STATETYPE_R128 && source->holder.s128 && source->holder.s128->has_basis) {
      simstate_load_source<R128, R128>(*this, *source, *source->holder.s128, map, colsta, x, y, s);
      return;
    }
  }
  load_hotstart_impl(colsta, x, y, s);
}

int32_t simtask::load_hotstart_basis(simtask *source, const int32_t *map, const uint8_t *colsta,
                                     const double *x, const double *y, const double *s)
{
  try {
    load_hotstart_basis_impl(source, map, colsta, x, y, s);
    return SIM_RES_OK;
  } catch (...) {
    return sim_res_from_exception();
  }
}
