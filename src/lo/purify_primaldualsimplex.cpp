// The parametric primal-dual simplex runs: the set-up from the caller's
// basis, the run in double and its repetition in double-double, and the
// final check of the basis reached (the state and its operations are in
// purify_primaldualsimplex_state.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_object.h"
#include "lo/purify_pivotrow.h"
#include "lo/purify_primaldualsimplex_heap.h"
#include "lo/purify_primaldualsimplex_state.h"
#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"

namespace {

using namespace pdsdetail;

// Whether hand holds a factor of a basis head of the statuses in start.
bool handedover(const lopro &lp, const std::vector<uint8_t> &start, const purify_handover *hand)
{
  if (!hand || !hand->fac || !hand->current || !hand->head ||
      hand->head->size() != static_cast<size_t>(lp.m))
    return false;
  int32_t basic = 0;
  for (int32_t j = 0; j < lp.ntot; ++j) basic += start[j] == SIM_BS;
  if (basic != lp.m) return false;
  for (int32_t j : *hand->head)
    if (j < 0 || j >= lp.ntot || start[j] != SIM_BS) return false;
  return true;
}

// The parametric run in the number type R from the statuses in start
// (n + m, SIM_ codes); the final statuses in start. A PDS outcome. A factor
// handed over for start's basis is used (and changed) by the double run.
template <class R>
int32_t purify_pds_solve(sysenvt *sys, const lopro &lp, const purify_pds_settings &set,
                         std::vector<uint8_t> &start, purify_pds_stats &stats, int64_t *iter,
                         purify_handover *hand, int32_t *reply)
{
  bool current = false;
  simfactor<R> *shared = nullptr;
  if constexpr (std::is_same_v<R, double>) {
    current = handedover(lp, start, hand);
    if (current) shared = hand->fac.get();
  }
  if (hand) hand->current = false;
  pds<R> s(lp, set.tol_x, set.tol_s, shared);
  s.withmargin = set.margin != 0;
  s.env = sys;
  if (set.printtrouble) s.sys = sys;
  int32_t k = 0;
  if (current) {
    for (int32_t j : *hand->head) {
      s.head[k++] = j;
      s.status[j] = SIM_BS;
    }
  }
  for (int32_t j = 0; j < lp.ntot; ++j) {
    if (start[j] == SIM_BS && k < lp.m && s.status[j] != SIM_BS) {
      s.head[k++] = j;
      s.status[j] = SIM_BS;
    }
  }
  // Missing basic positions are filled by logicals.
  for (int32_t i = 0; i < lp.m && k < lp.m; ++i)
    if (s.status[lp.n + i] != SIM_BS) {
      s.head[k++] = lp.n + i;
      s.status[lp.n + i] = SIM_BS;
    }
  for (int32_t j = 0; j < lp.ntot; ++j) {
    if (s.status[j] == SIM_BS) continue;
    const double l = lp.l[j], u = lp.u[j];
    if (start[j] == SIM_UL && u < INF)
      s.placenonbasic(j, u);
    else
      s.placenonbasic(j, l > -INF ? l : (u < INF ? u : 0.0));
  }
  int32_t r = PDS_TROUBLE;
  try {
    // The factor's own failure to set up (out of space) is the run's.
    if (!s.fac.lu) s.fac.create(sys, lp.m);
    r = s.run(set, stats, current);
  } catch (const simfactor_error &e) {
    // A failure of the factor ends the run: out of space is the run's
    // failure (the caller reports it), an unstable factor numerical
    // trouble, and a result the factor should never give a fatal error.
    const int32_t resp = purify_luxresp(sys, e.code);
    if (resp == PURIFY_RES_SPACE) throw std::bad_alloc();
    r = PDS_TROUBLE;
    if (resp == PURIFY_RES_TIME_LIMIT || resp == PURIFY_RES_STOPPED ||
        resp == PURIFY_RES_LUX_OTHER) {
      *reply = resp == PURIFY_RES_TIME_LIMIT ? 1 : 3;
      r = PDS_STOPPED;
    }
  }
  *iter += s.iter;
  stats.primaliter += s.primaliter;
  stats.flips += s.flips;
  stats.shifts += s.shifts;
  stats.refactors += s.refactors;
  stats.repairs += s.repairs;
  stats.replaced += s.replaced;
  stats.setups += s.num_setups;
  stats.degenerate += s.degenerate;
  stats.dualiter += s.iter - s.primaliter;
  stats.work += s.work;
  for (int32_t k = 0; k < PURIFY_PDS_NSECTIONS; ++k) {
    stats.sec_ticks[k] += s.sec_ticks[k];
    stats.sec_calls[k] += s.sec_calls[k];
    stats.sec_work[k] += s.sec_work[k];
  }
  if (r == PDS_STOPPED) *reply = s.reply;
  for (int32_t j = 0; j < lp.ntot; ++j) start[j] = s.status[j];
  return r;
}

// The response a stop answer asks for (0 for none).
int32_t stopresponse(int32_t reply)
{
  switch (reply) {
  case 0: return PURIFY_RES_OK;
  case 1: return PURIFY_RES_TIME_LIMIT;
  case 2: return PURIFY_RES_TICK_LIMIT;
  default: return PURIFY_RES_STOPPED;
  }
}

// The begin or end event of the run with the stats so far; the caller's
// answer.
int32_t runevent(const purify_pds_settings &set, const purify_pds_stats &stats, int32_t event,
                 int64_t t0)
{
  if (!set.progress) return 0;
  purify_pds_progress st;
  st.event = event;
  st.primaliter = stats.primaliter;
  st.dualiter = stats.dualiter;
  st.restarts = stats.restarts;
  st.work = stats.work;
  st.ticks = osutil_elapsed(t0);
  return set.progress(set.handle, st);
}

// Whether a solution status is a conclusion of the run: an optimum or a
// certificate of infeasibility.
bool concluded(int32_t solsta)
{
  return solsta == SIM_SOLSTA_OPTIMAL || solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER ||
         solsta == SIM_SOLSTA_DUAL_INFEAS_CER;
}

int32_t optimize(sysenvt *sys, const simlp_input &in, const purify_pds_settings &set,
                 simtask_result &res, purify_pds_stats &stats, const uint8_t *from, lopro *view,
                 purify_handover *hand, int32_t *reply)
{
  lopro own;
  lopro &lp = view ? *view : own;
  if (!view && !lopro_build(lp, in, set.scale != 0)) return PURIFY_RES_INVALID;
  // The caller's basis, else the slack basis: every row's logical.
  std::vector<uint8_t> start(static_cast<size_t>(lp.ntot), SIM_LL);
  if (from)
    start.assign(from, from + lp.ntot);
  else
    for (int32_t i = 0; i < lp.m; ++i) start[lp.n + i] = SIM_BS;
  std::vector<uint8_t> first = start;
  int64_t t0 = osutil_now();
  int32_t out = PDS_TROUBLE;
  try {
    const bool dd = set.statetype == SIM_STATETYPE_R128;
    if (!dd) {
      out = purify_pds_solve<R64>(sys, lp, set, start, stats, &stats.iter64, hand, reply);
      stats.time64 = osutil_tickstosec(osutil_elapsed(t0));
    }
    // In double-double from the start when asked for, or again from the
    // starting basis when the double run failed numerically.
    if (dd || (out == PDS_TROUBLE && set.boost)) {
      t0 = osutil_now();
      stats.restarts = dd ? 0 : 1;
      start = first;
      out = purify_pds_solve<R128>(sys, lp, set, start, stats, &stats.iter128, nullptr, reply);
      stats.time128 = osutil_tickstosec(osutil_elapsed(t0));
    }
  } catch (const std::bad_alloc &) {
    return PURIFY_RES_SPACE;
  }
  stats.outcome = out;
  // The engine builds its own view and factor: these go before it does.
  lp = lopro{};
  if (hand) hand->fac.reset();
  if (out == PDS_STOPPED) return stopresponse(*reply);
  // At the iteration limit the last basis is handed back as the engine
  // reads it without a step of its own: a basic solution with the status
  // the engine can give it.
  const bool limited = out == PDS_MAX_ITER;
  // The engine judges the final basis on the caller's data (and finishes
  // from it where rounding left a little to do): only a verified basis
  // counts. A dual infeasibility is proved by the primal simplex, every
  // other conclusion by the dual one.
  t0 = osutil_now();
  simtask_settings s;
  s.algorithm = out == PDS_DUAL_INFEASIBLE ? SIM_ALG_PRIMAL : SIM_ALG_DUAL;
  s.scale = set.scale;
  s.statetype = set.statetype;
  s.max_iter = limited ? 0 : set.max_iter;
  int32_t r = simtask_optimize(sys, in, s, start.data(), res);
  // A check that ends without a conclusion goes on once by the other
  // algorithm from the basis it reached: rows with entries from 1e-2 to
  // 5e9 and a unique feasible point left the dual check from the run's
  // final basis without a status, the primal simplex from there found the
  // optimum.
  if (!limited && (r == SIM_RES_OK || r == SIM_RES_STALL) && !concluded(res.solsta)) {
    s.algorithm = s.algorithm == SIM_ALG_PRIMAL ? SIM_ALG_DUAL : SIM_ALG_PRIMAL;
    if (s.max_iter >= 0) s.max_iter = std::max<int64_t>(0, s.max_iter - res.iter);
    if (res.colsta.size() == start.size()) start = res.colsta;
    simtask_result again;
    r = simtask_optimize(sys, in, s, start.data(), again);
    again.iter += res.iter;
    again.iter_dual += res.iter_dual;
    again.iter_primal += res.iter_primal;
    res = std::move(again);
  }
  stats.checkiter = res.iter;
  stats.checktime = osutil_tickstosec(osutil_elapsed(t0));
  if (r == SIM_RES_SPACE) return PURIFY_RES_SPACE;
  if (limited || r == SIM_RES_MAX_ITER) return PURIFY_RES_MAX_ITER;
  if (r != SIM_RES_OK && r != SIM_RES_STALL) return PURIFY_RES_INVALID;
  // Success is a conclusion: an optimum or a certificate the engine
  // verified. A check that ended without one (its own numerical trouble or
  // a stall) leaves the basis reached with status unknown, the run's
  // numerical trouble.
  return concluded(res.solsta) ? PURIFY_RES_OK : PURIFY_RES_UNSTABLE;
}

}  // namespace

int32_t purify_optimize_pds(sysenvt *sys, const simlp_input &in, const purify_pds_settings &set,
                            simtask_result &res, purify_pds_stats &stats, const uint8_t *from,
                            lopro *view, purify_handover *hand)
{
  stats = purify_pds_stats{};
  res = simtask_result{};
  const int64_t t0 = osutil_now();
  int32_t r = stopresponse(runevent(set, stats, PURIFY_EVENT_BEGIN_PDS, t0));
  if (r == PURIFY_RES_OK) {
    int32_t reply = 0;
    r = optimize(sys, in, set, res, stats, from, view, hand, &reply);
  } else {
    // Stopped before anything was computed: the view and the factor
    // handed over are released as a run would release them.
    if (view) *view = lopro{};
    if (hand) {
      hand->current = false;
      hand->fac.reset();
    }
  }
  const int32_t end = stopresponse(runevent(set, stats, PURIFY_EVENT_END_PDS, t0));
  if (r == PURIFY_RES_OK && end != PURIFY_RES_OK) {
    r = end;
    res = simtask_result{};
  }
  return r;
}

int32_t purify_optimize_pds(purifyt *obj, const simlp_input &in, const purify_pds_settings &set,
                            simtask_result &res, purify_pds_stats &stats, lopro &view,
                            std::unique_ptr<simfactor<double>> &fac)
{
  SYSENV_ASSERT(obj->sys, obj->lo == &view && obj->lux == fac.get());
  const int32_t m = view.m;
  const int64_t t0 = osutil_now();
  // The set-up's basis: its columns basic position by position, every
  // other column on its lower bound (where it has one) for the run to
  // place; the factor goes over to the run with it.
  std::vector<uint8_t> from(static_cast<size_t>(view.ntot), SIM_LL);
  std::vector<int32_t> head(obj->basis.begin(), obj->basis.begin() + m);
  for (int32_t j : head) from[j] = SIM_BS;
  purify_handover hand;
  hand.fac = std::move(fac);
  hand.current = hand.fac != nullptr;
  hand.head = &head;
  obj->lux = nullptr;
  obj->lo = nullptr;
  const int32_t r = purify_optimize_pds(obj->sys, in, set, res, stats, from.data(), &view, &hand);
  obj->sec_ticks[3] += osutil_elapsed(t0);
  obj->sec_calls[3] += 1;
  obj->sec_work[3] += stats.work;
  for (int32_t k = 0; k < PURIFY_PDS_NSECTIONS; ++k) {
    obj->sec_ticks[PURIFY_PDS_SECTION0 + k] += stats.sec_ticks[k];
    obj->sec_calls[PURIFY_PDS_SECTION0 + k] += stats.sec_calls[k];
    obj->sec_work[PURIFY_PDS_SECTION0 + k] += stats.sec_work[k];
  }
  return r;
}
