// The step machine of the simplex task and its step runners.
//
// A run is a stack of steps (simcodes.h). The machine runs the step on top
// once per pass: a runner either finishes its work and pops its entry,
// replaces it by other steps, pushes further steps above it, or stops the
// run with a stop reason (the stack kept, so that the run stays open). The
// routes it plans:
//
//   dual, cold:   DUALPHASE2  DUALPHASE1_SEEK_FEAS  DUALCRASH      (top last)
//   dual, warm:   DUALPHASE2  DUALPHASE1_SEEK_REPAIR
//   with stages:  DUALPHASE2  TRANSFORM_RESTRICTXBOUND_DUALRECOVERY  DUALPHASE2
//                 and then the cold or the warm start's steps
//   primal:       PRIMALPHASE2  PRIMALPHASE1  [PRIMALCRASH]
//   certificate:  TRANSFORM_DUALRAY  DUALPURIFY_SEEK_OPTIMAL
//
// The last replaces the dual purification step when the run ends with a
// certificate of primal infeasibility that leans on two or more basic
// columns: the purification works on the zero-cost problem, and the
// transform's release takes the purified point as the certificate.
//
// With bound stages (the propagation ran), a dual start, cold or warm, runs
// its dual phases on the restricted bounds the rows imply; the transform's
// release maps the answer back, and the dual phase 2 below it confirms it
// on the own bounds (or a certificate is judged at the release).
//
// With bound stages, the pricing of a dual phase 2 on the own bounds or on
// the restricted set (the gradient view) takes the relaxed set, the own
// bounds less those the rows imply, from the loop's first stall until no
// row violates it; the optimum is then confirmed on the working bounds.
//
// Dual phase 1 flips boxed columns to the side their reduced costs ask for;
// when a column without one of its bounds has the wrong sign, it boxes
// every column (the bounded-ray transform) and runs dual phase 2 on that
// problem with the stage D1, above the transform's entry. The transform's
// step then releases it: dual feasible for the true bounds (dual phase 2
// follows), a primal ray (a certificate of dual infeasibility), or neither,
// and then the primal simplex takes over the rest of the route.
//
// Setbacks and precision boost: a double run with PRECISION_BOOST set
// allows MAX_SETBACKS_PRECISION_BOOST setbacks beyond the stamp of the last
// boost; a runner that meets its setback limit, or a phase that ends
// without a certified answer, then pushes PRECISION_BOOST, which ends the
// double machine with a switch request: the task converts the state and
// the double-double machine goes on with the same stack.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "cpub/ddnum.h"
#include "simng/psim.h"
#include "simng/simalg.h"
#include "simng/siminit.h"
#include "simng/simtransform.h"
#include "simng/task.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

bool final_status(int32_t solsta)
{
  return solsta == SIM_SOLSTA_OPTIMAL || solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER ||
         solsta == SIM_SOLSTA_DUAL_INFEAS_CER;
}

// Whether the entry below the top is a bounded-ray transform step (the
// dual phase 2 on top then runs on the boxed problem).
bool inside_box(const simstep_stack &s)
{
  if (s.depth < 2) return false;
  const int32_t below = s.codes[s.depth - 2];
  return below == SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS ||
         below == SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR;
}

// Whether the entry below the top is a restricted-bound transform step
// (the dual phase 2 on top then runs on the restricted bounds).
bool inside_restrict(const simstep_stack &s)
{
  if (s.depth < 2) return false;
  const int32_t below = s.codes[s.depth - 2];
  return below == SIMSTEP_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY ||
         below == SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY;
}

// The largest |c_j − (a_jᵀy + s_j)| over the engine's columns for its
// working costs (0 without columns): how far s is from the reduced costs of
// y. Ticks: 76 per entry and 28 per column, also to CHECK_DUAL.
template <class R>
double lopro_dual_residual(const simstate<R> &a, simtask_info &info)
{
  const double r = a.dual_residual();
  siminfo_charge(
      info, SIM_TIMING_CHECK_DUAL,
      76 * static_cast<int64_t>(a.lp.cidx.size() + a.m) + 28 * static_cast<int64_t>(a.nt));
  return r;
}

// How far v lies outside its finite bounds (0 inside); a value that is not a
// number lies outside every bound it has.
double bound_excess(double lo, double up, double v)
{
  const bool lf = lo > -INF, uf = up < INF;
  if (std::isnan(v)) return lf || uf ? INF : 0.0;
  return std::max({0.0, lf ? lo - v : 0.0, uf ? v - up : 0.0});
}

// Whether the entry below the top is a dual-ray transform step (the dual
// purification on top then works on the zero-cost problem).
bool inside_dualray(const simstep_stack &s)
{
  return s.depth >= 2 && s.codes[s.depth - 2] == SIMSTEP_TRANSFORM_DUALRAY;
}

// The basis statuses of the certificate of primal infeasibility in the
// engine's ray_y: a basic column whose reduced cost in the zero-cost
// problem, s_j = −a_jᵀy, leans on one of its bounds beyond its dual
// tolerance is marked for it (B+ for the lower bound, s_j > 0; B- for the
// upper one). A certificate from a dual iteration (a row of the basis
// inverse) marks its leaving column alone; one built from a single row of
// the problem marks every basic column with an entry in that row. Returns
// the marks (one per column) and the count of marked basic columns.
template <class R>
int32_t certificate_marks(const simstate<R> &a, std::vector<uint8_t> &marks, int64_t &ticks)
{
  marks.assign(a.nt, 0);
  if (a.ray_y.size() != static_cast<size_t>(a.m)) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < a.m; ++i) {
    const int32_t j = a.head[i];
    const double d = -tov(lopro_dot(a.lp, j, a.ray_y.data()));
    if (d > a.tdc[j]) marks[j] = SIM_BP;
    if (d < -a.tdc[j]) marks[j] = SIM_BM;
    count += marks[j] != 0;
  }
  ticks += 68 * static_cast<int64_t>(a.m) + 76 * static_cast<int64_t>(a.m);
  return count;
}

// The certificate's marks on the statuses: each basic column is BS, B+ or
// B- by its mark, in the engine state and in the statuses the task hands
// out (the split reduced costs and the summary read a marked column's
// reduced cost at its bound). A nonbasic column whose reduced cost in the
// zero-cost problem leans on one of its bounds beyond its dual tolerance
// rests on that bound: a boxed column's side need not follow the ray after
// the restricted bounds' release or a purification, and the bound duals
// are split by the side. Returns the count of marked basic columns.
template <class R>
int32_t certificate_statuses(simtask_state<R> &st, int64_t &ticks)
{
  simstate<R> &a = *st.alg;
  std::vector<uint8_t> marks;
  const int32_t count = certificate_marks(a, marks, ticks);
  if (a.ray_y.size() != static_cast<size_t>(a.m)) return count;
  for (int32_t i = 0; i < a.m; ++i) {
    const int32_t j = a.head[i];
    a.colsta[j] = marks[j] != 0 ? marks[j] : uint8_t{SIM_BS};
  }
  bool moved = false;
  for (int32_t j = 0; j < a.nt; ++j) {
    if (a.where[j] >= 0 || a.lo[j] == a.up[j]) continue;
    const double d = -tov(lopro_dot(a.lp, j, a.ray_y.data()));
    if (d > a.tdc[j] && a.lo[j] > -INF && !sim_colsta_atlower(a.colsta[j]))
      a.colsta[j] = SIM_LL;
    else if (d < -a.tdc[j] && a.up[j] < INF && !sim_colsta_atupper(a.colsta[j]))
      a.colsta[j] = SIM_UL;
    else
      continue;
    moved = true;
  }
  ticks += 4 * static_cast<int64_t>(a.m) + 76 * static_cast<int64_t>(a.lp.cidx.size()) +
           28 * static_cast<int64_t>(a.nt);
  if (moved) a.recompute_primal(true);
  st.colsta = a.colsta;
  return count;
}

// After a read-out with stop reason r: a certificate's marks go to the
// statuses. Returns r.
template <class R>
int32_t with_certificate_statuses(simtask_state<R> &st, int64_t &ticks, int32_t r)
{
  if (r == SIM_TRME_OK && st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER && st.alg)
    certificate_statuses(st, ticks);
  return r;
}

// Whether the engine holds an optimal basis in which a column marked for
// the dual purification is basic.
template <class R>
bool marked_basic(const simtask_state<R> &st)
{
  if (!st.alg || st.solsta != SIM_SOLSTA_OPTIMAL || st.marks.size() != st.alg->where.size())
    return false;
  for (size_t j = 0; j < st.marks.size(); ++j)
    if (st.marks[j] != 0 && st.alg->where[j] >= 0) return true;
  return false;
}

}  // namespace

template <class R>
double primal_bound_violation(const simstate<R> &a, simtask_info &info)
{
  double d = 0.0;
  for (int32_t j = 0; j < a.nt; ++j) d = std::max(d, bound_excess(a.lo[j], a.up[j], tov(a.x[j])));
  siminfo_charge(info, SIM_TIMING_CHECK_PRIMAL, 152 * static_cast<int64_t>(a.nt));
  return d;
}

template <class R>
double simalg_primal_colstafeas(const simstate<R> &a, double tol_x, simtask_info &info)
{
  double m = 0.0;
  int64_t ticks = 25 * static_cast<int64_t>(a.nt);
  for (int32_t j = 0; j < a.nt; ++j) {
    const double v = tov(a.x[j]);
    const uint8_t sta = a.colsta[j];
    if (sim_colsta_atlower(sta) || sim_colsta_atupper(sta)) {
      const double d = std::fabs((sim_colsta_atlower(sta) ? a.lo[j] : a.up[j]) - v);
      if (d <= tol_x) {
        m = std::max(m, d);
        continue;
      }
    }
    ticks += 128;
    m = std::max(m, bound_excess(a.lo[j], a.up[j], v));
  }
  siminfo_charge(info, SIM_TIMING_CHECK_PRIMAL, ticks);
  return m;
}

#define SIM_ALG_MEASURE_INSTANCE(R)                                               \
  template double primal_bound_violation<R>(const simstate<R> &, simtask_info &); \
  template double simalg_primal_colstafeas<R>(const simstate<R> &, double, simtask_info &);
SIM_ALG_MEASURE_INSTANCE(R64)
SIM_ALG_MEASURE_INSTANCE(R128)
#undef SIM_ALG_MEASURE_INSTANCE

bool simtask::boost_possible() const
{
  return settings.ipar[SIM_IPAR_PRECISION_BOOST] != 0 && ddnum_hasfma(env.sysenv);
}

template <class R>
void simtask::simalg_push_step(simtask_state<R> &st, int32_t code, int32_t tag, int64_t value)
{
  if (st.steps.depth >= SIMSTEP_MAXDEPTH) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  simstep_frame f;
  f.tag = tag;
  f.value = value;
  f.phase = simstep_top_phase(st.steps);
  simstep_push(st.steps, code, f);
}

template <class R>
void simtask::simalg_pop_step(simtask_state<R> &st, bool release)
{
  simstep_frame &f = st.steps.recs[simstep_top_index(st.steps)];
  const int32_t kind = f.transform_kind;
  f.transform_kind = SIM_TRANSFORM_NONE;
  auto *tr = static_cast<simtransform *>(f.transform);
  f.transform = nullptr;
  simstep_pop(st.steps);
  if (kind == SIM_TRANSFORM_DUALBOUNDEDRAY) {
    delete tr;
    SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  }
  if (kind != SIM_TRANSFORM_NONE) {
    try {
      simtransform_pop(st.alg.get(), &info, kind, &tr, release, &st.solsta);
    } catch (const simfactor_error &e) {
      simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
    }
  }
}

// Nonbasic columns whose bounds are equal rest as fixed (EQ).
template <class R>
void simtask::simalg_mark_fixed(simtask_state<R> &st)
{
  if (!st.alg) return;
  simstate<R> &alg = *st.alg;
  for (int32_t j = 0; j < alg.nt; ++j) {
    if (alg.where[j] >= 0) continue;
    info.ticks += 64;
    if (alg.lo[j] == alg.up[j] && alg.colsta[j] != SIM_EQ) {
      alg.colsta[j] = SIM_EQ;
      alg.x[j] = alg.nbvalue(j);
    }
  }
  info.ticks += alg.nt;
}

// A runner met MAX_SETBACKS: below the run's own limit (a double run that
// may boost) the boost is pushed above the runner, after the dual phase 1
// repair when repair is set; at the limit the run stops with the reason.
template <class R>
int32_t simtask::simalg_setback_or_boost(simtask_state<R> &st, int32_t reason, bool repair)
{
  const bool below = info.iinf[SIM_IINF_MAX_SETBACKS] < settings.ipar[SIM_IPAR_MAX_SETBACKS_TRM];
  if (!std::is_same_v<R, R64> || !below || !boost_possible()) return reason;
  if (repair) {
    st.solsta = SIM_SOLSTA_UNKNOWN;
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_REPAIR, 0, 0);
  }
  simalg_push_step(st, SIMSTEP_PRECISION_BOOST, 1, 0);
  return SIM_TRME_OK;
}

// The engine's dual point recomputed from its factor (y from the basic
// costs, s = c − Aᵀy) unless it is fresh: the engine keeps its point exact
// for its factor through every operation but the iterations, so a point
// with no iteration since its last recomputation (FRESHDUAL_ITERSTAMP) is
// fresh. A factor failure's code is returned (0: done).
template <class R>
int32_t simtask::simalg_fresh_dual(simtask_state<R> &st)
{
  return simalg_fresh_point(st, SIM_LINF_FRESHDUAL_ITERSTAMP, SIM_IINF_DUAL_COLSTAFEAS_NA,
                            [](simstate<R> &a) { a.recompute_dual(); });
}

// The same for the primal point: x of the basic columns from the nonbasic
// values, a superbasic column kept at its value (FRESHPRIMAL_ITERSTAMP).
template <class R>
int32_t simtask::simalg_fresh_primal(simtask_state<R> &st)
{
  return simalg_fresh_point(st, SIM_LINF_FRESHPRIMAL_ITERSTAMP, SIM_IINF_PRIMAL_COLSTAFEAS_NA,
                            [](simstate<R> &a) { a.recompute_primal(true); });
}

template <class R, class F>
int32_t simtask::simalg_fresh_point(simtask_state<R> &st, int32_t stamp, int32_t na, F &&recompute)
{
  const bool made = !st.alg;
  engine_prepare(st, false);
  int64_t *li = info.linf;
  if (made || li[stamp] == li[SIM_LINF_ITER]) return 0;
  try {
    recompute(*st.alg);
  } catch (const simfactor_error &e) {
    return e.code;
  }
  li[stamp] = li[SIM_LINF_ITER];
  info.iinf[na] = 1;
  return 0;
}

// The phase 2 shortcut of both sides: on the view's own bounds and costs, a
// fresh factor whose basic values are feasible and whose reduced costs have
// the signs of their statuses is optimal as it stands (the loop would end
// at once and factor twice more to confirm it). Published when the read-out
// confirms it on the caller's data; otherwise the state keeps the status it
// came with (DUAL_FEAS before the dual loop, PRIMAL_FEAS before the primal
// one).
template <class R>
bool simtask::simalg_phase2_shortcut(simtask_state<R> &st)
{
  const simstate<R> &a = *st.alg;
  const lopro &lp = a.lp;
  const int32_t entry = st.solsta;
  info.ticks += 16 * static_cast<int64_t>(a.nt);
  if (a.lo != lp.l) return false;
  info.ticks += 16 * static_cast<int64_t>(a.nt);
  if (a.up != lp.u) return false;
  info.ticks += 16 * static_cast<int64_t>(a.nt);
  if (a.cost != lp.c || a.fac.netas() != 0) return false;
  for (int32_t i = 0; i < a.m; ++i)
    if (a.primal_viol(a.head[i]) > 0.0) return false;
  if (a.sim_max_dual_infeasibility() > 0.0) return false;
  info.ticks += 24 * static_cast<int64_t>(a.nt);
  if (engine_publish(st, SIMLOOP_OPTIMAL) == SIM_TRME_OK && st.solsta == SIM_SOLSTA_OPTIMAL)
    return true;
  st.solsta = entry;
  return false;
}

// The gradient view of a dual phase 2 on the own bounds or on the restricted
// set, the bounds its pricing measures the basic columns against: the
// information item DUALGRADIENT when set, else the setting, else the relaxed
// set at hand (0: taken at the first stall) when the propagation built the
// stages, else the own bounds (1). Without stages, and in the bounded-ray
// box, the relaxed set is the bounds the loop works on.
template <class R>
void simtask::simalg_gradient_view(simtask_state<R> &st)
{
  simstate<R> &a = *st.alg;
  int32_t g = info.iinf[SIM_IINF_DUALGRADIENT];
  if (g == 0) g = settings.ipar[SIM_IPAR_DUALGRADIENT];
  if (g == 0) g = st.view.stages.built ? 0 : 1;
  if (g > 2) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  const bool own = a.lo == st.view.l && a.up == st.view.u;
  if (!st.view.stages.built || (!own && !inside_restrict(st.steps))) g = 1;
  if (g != 1 && a.rlo.empty()) {
    lopro_relaxed_bounds(st.view, a.rlo, a.rup);
    info.ticks += 16 * static_cast<int64_t>(a.nt);
  }
  a.gradient = g;
}

// A dual phase 2 call fn on the run's engine state with its gradient view:
// the view as the loop leaves it (the working bounds once it confirmed an
// optimum on them) is kept in DUALGRADIENT, the stalls it met are counted,
// and the engine prices on the working bounds again afterwards, on every
// way out.
template <class R>
simloop simtask::simalg_dual_call(simtask_state<R> &st, simloop (*fn)(simstate<R> &))
{
  simalg_gradient_view(st);
  simstate<R> &a = *st.alg;
  struct working_bounds_after {
    simtask &t;
    simstate<R> &a;
    int64_t stalls0, singular0;
    ~working_bounds_after()
    {
      t.info.iinf[SIM_IINF_DUALGRADIENT] = a.gradient;
      t.info.linf[SIM_LINF_NUM_PROGRESS_STALL] += a.progress_stalls - stalls0;
      t.info.linf[SIM_LINF_NUM_SINGULAR_BASES] += a.num_singular_bases - singular0;
      t.info.dinf[SIM_DINF_PERTURBATION_SCALE] = a.pert_scale;
      t.info.dinf[SIM_DINF_PERTURB_C] = a.perturb_c;
      a.gradient = 1;
    }
  } guard{*this, a, a.progress_stalls, a.num_singular_bases};
  // The perturbation's magnitude factor and its growth carry over calls.
  a.pert_scale = info.dinf[SIM_DINF_PERTURBATION_SCALE];
  a.pert_heating = info.dinf[SIM_DINF_PERTURBATION_HEATING];
  return engine_call(st, std::function<simloop(simstate<R> &)>(fn));
}

template <class R>
int32_t simtask::simalg_seek_optimal_dual(simtask_state<R> &st, bool cold)
{
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  simstep_replace(st.steps, SIMSTEP_DUALPHASE2, simstep_frame{});
  // Bound propagation. With stages, the dual phases run on the restricted
  // set of bounds, above the transform's entry and under a dual phase 2 on
  // the own bounds; a crossing of implied bounds settles the problem as
  // infeasible through one row. A warm start's engine state holds its
  // basis, whose nonbasic columns the push moves onto the restricted
  // bounds (where those differ, no feasible point has them there).
  st.view.make_stages(settings.dpar[SIM_DPAR_TOL_X],
                      settings.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION] != 0);
  siminfo_charge(info, SIM_TIMING_BOUND_PROPAGATION, st.view.stages.ticks);
  st.view.stages.ticks = 0;
  if (!cold) engine_prepare(st, false);
  if (st.view.stages.built) {
    const int32_t kind = SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY;
    simstep_frame f;
    f.transform_kind = kind;
    try {
      f.transform = rxbound_push(st.alg.get(), st.view, &st.view.stages, info, kind);
    } catch (const simfactor_error &e) {
      simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
    }
    simstep_push(st.steps, sim_transform_step(kind), f);
    if (propagation_certificate(st)) {
      // The certificate of the restricted problem, mapped back by the
      // transform's release and judged on the caller's data there.
      st.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
      const int32_t r = simalg_release_restrict(st);
      if (r != SIM_TRME_OK) return r;
      if (st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) {
        simalg_pop_step(st, true);
        return SIM_TRME_OK;
      }
      // It did not stand: the dual phases on the own bounds.
      simstep_pop(st.steps);  // the repair step the release planned
      st.solsta = SIM_SOLSTA_UNKNOWN;
    } else {
      simalg_push_step(st, SIMSTEP_DUALPHASE2, 0, 0);
    }
  }
  if (cold) {
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_FEAS, 0, 0);
    simalg_push_step(st, SIMSTEP_DUALCRASH, 0, 0);
  } else {
    simalg_mark_fixed(st);
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_REPAIR, 0, 0);
  }
  return SIM_TRME_OK;
}

// The certificate of a crossing found by the propagation in row r between
// the implied bounds of column j: y = e_r signed so that the row's bound
// on x_j contradicts the one from the other side, s = −Aᵀy over the row's
// entries. Accepted when its size against the gap passes (with
// ISACCEPT_PINFEASCER_STRICT) and the gap is above the rounding level:
// true, with the candidate in the engine state's ray_y. It certifies the
// restricted problem; the caller maps it back and has it judged on the
// caller's data.
template <class R>
bool simtask::propagation_certificate(simtask_state<R> &st)
{
  const lopro_stages &sg = st.view.stages;
  const double tol_x = settings.dpar[SIM_DPAR_TOL_X];
  if (!sg.built || !(sg.gap > tol_x) || sg.conflict_row < 0) return false;
  const lopro &lp = st.view;
  const int32_t r = sg.conflict_row;
  const int32_t j = static_cast<int32_t>(sg.conflict_side >> 1);
  const bool lower = (sg.conflict_side & 1u) != 0;
  const double a = lopro_entry(lp, r, j);
  if (a == 0.0) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  const double o = (lower && a > 0.0) || (!lower && a < 0.0) ? -1.0 : 1.0;
  double size = 1.0;  // the logical of row r
  for (int64_t k = lp.rbeg[r]; k < lp.rbeg[r + 1]; ++k) size += std::fabs(lp.rval[k]);
  siminfo_charge(info, SIM_TIMING_DELTA_S_COMBINE, 24 * (lp.rbeg[r + 1] - lp.rbeg[r]));
  const double eps = std::is_same_v<R, R64> ? 2.220446049250313e-16 : 4.930380657631324e-32;
  const bool strict = info.iinf[SIM_IINF_ISACCEPT_PINFEASCER_STRICT] != 0;
  if ((strict && !(size * tol_x < sg.gap)) || !(sg.gap * settings.dpar[SIM_DPAR_TOL_INFEAS] > eps))
    return false;
  if (settings.ipar[SIM_IPAR_ALTRETURN_INFEAS_CER] != 0) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  engine_prepare(st, false);
  simstate<R> &alg = *st.alg;
  // The state's points are no longer those of the answer: the certificate
  // replaces them, and the read-out after the map back measures it.
  st.dual_status = 0;
  st.primal_status = 0;
  for (const int32_t k : {SIM_IINF_DUAL_COLSTAFEAS_NA, SIM_IINF_DUAL_OBJ_NA,
                          SIM_IINF_PRIMAL_COLSTAFEAS_NA, SIM_IINF_PRIMAL_OBJ_NA})
    info.iinf[k] = 1;
  alg.ray_y.assign(lp.m, R(0.0));
  alg.ray_y[r] = R(-o);
  return true;
}

// The release of the restricted-bound transform on top: popped with the
// dual recovery and the primal correction; a certificate is then judged on
// the caller's data. A status without a dual part leaves the dual phases
// to repair from the start (dual phase 1 above the dual phase 2 below).
template <class R>
int32_t simtask::simalg_release_restrict(simtask_state<R> &st)
{
  const int32_t before = st.solsta;
  simalg_pop_step(st, true);
  if (before == SIM_SOLSTA_PRIMAL_INFEAS_CER && st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER &&
      st.alg) {
    const int32_t r =
        with_certificate_statuses(st, info.ticks, engine_publish(st, SIMLOOP_INFEASIBLE));
    if (r != SIM_TRME_OK) return r;
    if (st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) return SIM_TRME_OK;
    st.solsta = SIM_SOLSTA_UNKNOWN;
  }
  // A primal ray of the restricted problem is one of the own problem too,
  // but its statuses were read out on the restricted bounds: read out again
  // after the repair, so that no nonbasic column rests on an implied bound
  // it lacks.
  if (before == SIM_SOLSTA_DUAL_INFEAS_CER && st.solsta == SIM_SOLSTA_DUAL_INFEAS_CER && st.alg) {
    const int32_t r = engine_publish(st, SIMLOOP_UNBOUNDED);
    if (r != SIM_TRME_OK) return r;
    if (st.solsta == SIM_SOLSTA_DUAL_INFEAS_CER) return SIM_TRME_OK;
    st.solsta = SIM_SOLSTA_UNKNOWN;
  }
  if ((st.solsta == SIM_SOLSTA_UNKNOWN || st.solsta == SIM_SOLSTA_PRIMAL_FEAS) &&
      !simstep_is_empty(st.steps) && simstep_top_code(st.steps) == SIMSTEP_DUALPHASE2)
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_REPAIR, 0, 0);
  return SIM_TRME_OK;
}

template <class R>
int32_t simtask::simalg_seek_optimal_primal(simtask_state<R> &st, bool cold)
{
  info.iinf[SIM_IINF_ATTEMPT_TOL_X_RAY] = 0;
  info.iinf[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY] = 0;
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  simalg_pop_step(st, true);
  simalg_push_step(st, SIMSTEP_PRIMALPHASE2, 0, 0);
  simalg_push_step(st, SIMSTEP_PRIMALPHASE1, 0, 0);
  if (cold) {
    simalg_push_step(st, SIMSTEP_PRIMALCRASH, 0, 0);
  } else {
    engine_prepare(st, false);
    simalg_mark_fixed(st);
  }
  return SIM_TRME_OK;
}

// The crash steps: a new engine state on the basis of one candidate
// column per row (crash_rows), its nonbasic columns on the bounds their
// reduced costs ask for. The candidates come from the rules
// dual_crash_rule and primal_crash_rule name. The dual cost rule (the
// smallest |cost| among the row's singleton columns, its logical
// included, then the widest clipped range) took the netlib dual iterations
// from 38182 to 37127 (greenbea 4972 → 3648, degen3 1980 → 2147) and the
// miplib3 searches from 1497 branches to 1510 (lseu 34 → 106, bell5
// 299 → 234). The primal coefficient rule (the largest |coefficient|
// beyond the slack prefix) took more primal iterations (netlib
// 35884 → 35992: 80bau3b 4467 → 4575, no instance fewer) and is off. Rule
// 0 takes each row's first caller column with a single entry there and a
// range, else the logical (the engine's own crash when the view has no
// piecewise-linear groups). A candidate that is a piece of a group gives
// way to the group's piece of smallest cost whose range lies nearest 0
// (siminit_pwl_piece).
//
// crash_rows is made on first use and filled once with each row's slack
// column, the row's logical (the view gives every row one); the crash
// rules then write their candidates over it.
template <class R>
void simtask::simalg_crash_rows(simtask_state<R> &st)
{
  const int32_t m = st.view.m;
  if (static_cast<int32_t>(st.crash_rows.size()) == m) return;
  st.crash_rows.resize(m);
  for (int32_t i = 0; i < m; ++i) st.crash_rows[i] = st.view.n + i;
  siminfo_charge(info, SIM_TIMING_CRASH_DUAL, 8 * static_cast<int64_t>(m));
}

namespace {

// The bounds the crash of st sees: those of a restricted-bound transform
// on the stack, else the view's own.
template <class R>
std::pair<const double *, const double *> crash_bounds(const simtask_state<R> &st)
{
  for (int32_t i = st.steps.depth - 1; i >= 0; --i) {
    const simstep_frame &f = st.steps.recs[i];
    if (sim_transform_restricted(f.transform_kind) && f.transform) {
      const auto *tr = static_cast<const simtransform *>(f.transform);
      if (tr->stages) return {tr->stages->lo.data(), tr->stages->up.data()};
      break;
    }
  }
  return {st.view.l.data(), st.view.u.data()};
}

}  // namespace

// The candidates of a crash of rule 0 (null while the view has no
// groups: the engine's own crash takes the same ones) or of another rule
// (in crash_rows) with each piece of a group replaced by the group's
// chosen piece; the has-a-basic-piece bytes follow the installed basis.
namespace {

template <class R>
const int32_t *crash_pieces(simtask_state<R> &st, simtask_info &info, const int32_t *cand,
                            int32_t timing)
{
  const lopro &lp = st.view;
  if (lp.numpwl == 0) return cand;
  int64_t ticks = 0;
  const auto [l, u] = crash_bounds(st);
  if (!cand) siminit_singleton_rows(lp, l, u, st.crash_rows.data(), &ticks);
  siminit_pwl_candidates(lp, lp.c.data(), l, u, st.crash_rows.data(), &ticks);
  siminfo_charge(info, timing, ticks);
  return st.crash_rows.data();
}

template <class R>
void crash_groups(simtask_state<R> &st, simtask_info &info, int32_t timing)
{
  const lopro &lp = st.view;
  simstate<R> &alg = *st.alg;
  alg.pwl_basic.assign(lp.numpwl, 0);
  if (lp.numpwl == 0) return;
  int64_t ticks = 0;
  siminit_pwl_basic(lp, alg.head.data(), alg.pwl_basic.data(), &ticks);
  siminfo_charge(info, timing, ticks);
}

}  // namespace

template <class R>
int32_t simtask::simalg_dual_crash(simtask_state<R> &st)
{
  simalg_crash_rows(st);
  const int32_t *cand = nullptr;
  if (st.dual_crash_rule == 1) {
    int64_t ticks = 0;
    const auto [l, u] = crash_bounds(st);
    siminit_dual_crash_rows(st.view, st.view.c.data(), l, u, st.crash_rows.data(), &ticks);
    siminfo_charge(info, SIM_TIMING_CRASH_DUAL, ticks);
    cand = st.crash_rows.data();
  }
  cand = crash_pieces(st, info, cand, SIM_TIMING_CRASH_DUAL);
  engine_prepare(st, true, cand);
  crash_groups(st, info, SIM_TIMING_CRASH_DUAL);
  st.solsta = SIM_SOLSTA_UNKNOWN;
  return SIM_TRME_OK;
}

template <class R>
int32_t simtask::simalg_primal_crash(simtask_state<R> &st)
{
  simalg_crash_rows(st);
  const int32_t *cand = nullptr;
  if (st.primal_crash_rule == 1) {
    int64_t ticks = 0;
    siminit_primal_crash_rows(st.view, st.crash_rows.data(), &ticks);
    siminfo_charge(info, SIM_TIMING_CRASH_PRIMAL, ticks);
    cand = st.crash_rows.data();
  }
  cand = crash_pieces(st, info, cand, SIM_TIMING_CRASH_PRIMAL);
  engine_prepare(st, true, cand);
  crash_groups(st, info, SIM_TIMING_CRASH_PRIMAL);
  st.solsta = SIM_SOLSTA_UNKNOWN;
  return SIM_TRME_OK;
}

template <class R>
int32_t simtask::simalg_dual_phase1(simtask_state<R> &st, int32_t mode)
{
  if (st.solsta != SIM_SOLSTA_UNKNOWN && st.solsta != SIM_SOLSTA_PRIMAL_FEAS) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  engine_prepare(st, false);
  if (const int32_t trm = simalg_fresh_dual(st))
    simfactor_fail(trm, env.sysenv, __FILE__, __LINE__);
  simstate<R> &alg = *st.alg;
  // A wrong sign on a column that lacks the bound to flip to is what no
  // bound flip repairs.
  bool unflippable = false;
  for (int32_t j = 0; j < alg.nt && !unflippable; ++j)
    unflippable = alg.where[j] < 0 && !alg.boxed(j) && alg.dual_viol(j) > 0.0;
  siminfo_charge(info, SIM_TIMING_CHECK_DUAL, 136 * static_cast<int64_t>(alg.nt));
  if (!unflippable) {
    engine_call(st, std::function<simloop(simstate<R> &)>([](simstate<R> &a) {
                  if (a.dsim_make_dualfeas()) a.recompute_primal();
                  return SIMLOOP_OPTIMAL;
                }));
    // Dual feasible when s is still the reduced costs of y; a point that
    // drifted goes to the artificial bounds, which rebuild it.
    if (lopro_dual_residual(alg, info) <= settings.dpar[SIM_DPAR_TOL_DSYS_NEAR]) {
      st.solsta = SIM_SOLSTA_DUAL_FEAS;
      simalg_pop_step(st, true);
      return SIM_TRME_OK;
    }
  }
  // Artificial bounds: dual phase 2 on the boxed problem, in the stage of
  // this step, above the transform's entry.
  const int32_t phase = simstep_phase(st.steps);
  const int32_t kind = mode == 4 ? SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR
                                 : SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS;
  simtransform *tr = nullptr;
  try {
    tr = simtransform_push(env.sysenv, alg, info, kind);
  } catch (const simfactor_error &e) {
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  }
  simalg_pop_step(st, true);
  simstep_frame f;
  f.phase = phase;
  f.transform_kind = kind;
  f.transform = tr;
  simstep_push(st.steps, sim_transform_step(kind), f);
  simstep_frame g;
  g.phase = phase;
  simstep_push(st.steps, SIMSTEP_DUALPHASE2, g);
  st.solsta = SIM_SOLSTA_DUAL_FEAS;
  return SIM_TRME_OK;
}

template <class R>
int32_t simtask::simalg_dual_phase2(simtask_state<R> &st)
{
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  if (st.solsta != SIM_SOLSTA_DUAL_FEAS) SIM_RAISE(env.sysenv, SIM_RES_ALG_PRECONDITION);
  engine_prepare(st, false);
  if (inside_restrict(st.steps)) {
    // The restricted problem: its optimum or certificate goes to the
    // transform's release, and the dual phase 2 below confirms the answer
    // on the own bounds.
    // A loop that ended on a wrong sign at a missing bound hands its
    // primal feasible point to the clean-up, which corrects it there.
    const simloop out = simalg_dual_call<R>(st, [](simstate<R> &a) {
      if (a.dsim_make_dualfeas()) a.recompute_primal();
      const simloop o = a.dual_phase2();
      return a.dual_lost ? simalg_settle(a, o) : o;
    });
    if (out == SIMLOOP_LIMIT) {
      const int32_t r = with_certificate_statuses(st, info.ticks, engine_publish(st, out));
      if (r != SIM_TRME_OK && r != SIM_TRME_MAX_SETBACKS) return r;
    }
    st.solsta = out == SIMLOOP_OPTIMAL      ? SIM_SOLSTA_OPTIMAL
                : out == SIMLOOP_INFEASIBLE ? SIM_SOLSTA_PRIMAL_INFEAS_CER
                                            : SIM_SOLSTA_UNKNOWN;
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  if (const int32_t trm = simalg_fresh_primal(st))
    simfactor_fail(trm, env.sysenv, __FILE__, __LINE__);
  if (!inside_box(st.steps) && simalg_phase2_shortcut(st)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  if (inside_box(st.steps)) {
    // The boxed problem: its optimum goes to the transform's release test.
    const simloop out = engine_call(
        st, std::function<simloop(simstate<R> &)>([](simstate<R> &a) { return a.dual_phase2(); }));
    if (out == SIMLOOP_OPTIMAL) {
      st.solsta = SIM_SOLSTA_OPTIMAL;
      simalg_pop_step(st, true);
      return SIM_TRME_OK;
    }
    if (out == SIMLOOP_LIMIT) {
      // A limit or a stop keeps the step; a stall is no optimum.
      const int32_t r = with_certificate_statuses(st, info.ticks, engine_publish(st, out));
      if (r != SIM_TRME_OK && r != SIM_TRME_MAX_SETBACKS) return r;
    }
    // No optimum of the boxed problem: the release test answers no (a
    // boost is not asked for here, since the box is the double state's).
    st.solsta = SIM_SOLSTA_UNKNOWN;
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  const simloop out = simalg_dual_call<R>(st, [](simstate<R> &a) {
    if (a.dsim_make_dualfeas()) a.recompute_primal();
    return simalg_settle(a, a.dual_phase2());
  });
  const int32_t r = with_certificate_statuses(st, info.ticks, engine_publish(st, out));
  if (r == SIM_TRME_MAX_SETBACKS) return simalg_setback_or_boost(st, r, true);
  if (r != SIM_TRME_OK) return r;
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  // The loop ended without a certified answer: a double run repairs the
  // dual phase in double-double. Otherwise, without a dual feasible point,
  // the dual phases start again from the basis reached (dual phase 1
  // repairs it, this entry stays below), with the cost perturbation's
  // magnitude factor back at 1 and its growth halved towards 1; after
  // SIM_DUAL_RESTARTS such restarts in a run, the run stops, the step kept.
  if (simalg_setback_or_boost(st, SIM_TRME_NUMERICAL_PROBLEM, true) == SIM_TRME_OK)
    return SIM_TRME_OK;
  if ((st.solsta == SIM_SOLSTA_UNKNOWN || st.solsta == SIM_SOLSTA_PRIMAL_FEAS) &&
      st.dual_restarts < SIM_DUAL_RESTARTS) {
    ++st.dual_restarts;
    double *di = info.dinf;
    di[SIM_DINF_PERTURBATION_SCALE] = 1.0;
    di[SIM_DINF_PERTURBATION_HEATING] = (di[SIM_DINF_PERTURBATION_HEATING] + 1.0) * 0.5;
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_REPAIR, 0, 0);
    return SIM_TRME_OK;
  }
  return SIM_TRME_NUMERICAL_PROBLEM;
}

// A certificate of primal infeasibility with two or more marked basic
// columns is purified on the zero-cost problem: the dual-ray transform
// makes it a dual feasible point there, and the purification above the
// transform's entry pivots marked columns out of the basis (to the bounds
// they lean on) until at most arg of them (one when none is given) are
// left; the transform's release judges the result. With fewer marks the
// certificate stands as it is.
template <class R>
int32_t simtask::simalg_dual_purify_certificate(simtask_state<R> &st, int32_t arg)
{
  if (!st.alg) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  simstate<R> &alg = *st.alg;
  std::vector<uint8_t> marks;
  if (certificate_marks(alg, marks, info.ticks) < 2) {
    // The certificate stands: its marks go to the statuses.
    certificate_statuses(st, info.ticks);
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  st.cert_y = alg.ray_y;
  st.marks = std::move(marks);
  simtransform *tr = nullptr;
  try {
    tr = simtransform_push(env.sysenv, alg, info, SIM_TRANSFORM_DUALRAY, &st.solsta);
  } catch (const simfactor_error &e) {
    simfactor_fail(e.code, env.sysenv, __FILE__, __LINE__);
  }
  simalg_pop_step(st, true);
  simstep_frame f;
  f.phase = simstep_top_phase(st.steps);
  f.transform_kind = SIM_TRANSFORM_DUALRAY;
  f.transform = tr;
  simstep_push(st.steps, sim_transform_step(SIM_TRANSFORM_DUALRAY), f);
  simalg_push_step(st, SIMSTEP_DUALPURIFY_SEEK_OPTIMAL, 1, arg < 0 ? 1 : arg);
  return SIM_TRME_OK;
}

// The purification of a certificate on the zero-cost problem (above the
// dual-ray transform's entry): the dual iterations keep y and s a dual
// feasible point there, so refactorizations keep them too; afterwards s is
// made −Aᵀy again (an entering cost the loop shifted is taken back), and
// the transform's release judges the point. A limit or a stop ends the
// purification where it is; the point is still a dual feasible one.
template <class R>
int32_t simtask::simalg_dual_purify_ray(simtask_state<R> &st, int32_t arg)
{
  engine_prepare(st, false);
  simstate<R> &alg = *st.alg;
  alg.mark = st.marks;
  const int32_t limit = arg < 0 ? 0 : arg;
  struct own_dual_after {
    simstate<R> &a;
    ~own_dual_after()
    {
      a.keep_dual = false;
      a.mark.clear();
      std::fill(a.cost.begin(), a.cost.end(), 0.0);
      for (int32_t j = 0; j < a.nt; ++j) a.s[j] = -lopro_dot(a.lp, j, a.y.data());
    }
  } guard{alg};
  alg.keep_dual = true;
  engine_call(st, std::function<simloop(simstate<R> &)>(
                      [limit](simstate<R> &a) { return a.dsim_purify(limit); }));
  info.ticks += 76 * static_cast<int64_t>(alg.lp.cidx.size()) + 28 * static_cast<int64_t>(alg.nt);
  st.marks.clear();
  simalg_pop_step(st, true);
  return SIM_TRME_OK;
}

// The release of the dual-ray transform on top: the pop maps the purified
// point back as the certificate when the release test passes, and the
// read-out judges it on the caller's data. When either refuses it, the
// certificate in hand before the purification is the answer again.
template <class R>
int32_t simtask::simalg_release_dualray(simtask_state<R> &st)
{
  const bool ours =
      st.steps.recs[simstep_top_index(st.steps)].transform_kind == SIM_TRANSFORM_DUALRAY;
  simalg_pop_step(st, true);
  if (!ours || !st.alg) return SIM_TRME_OK;
  std::vector<R> held = std::move(st.cert_y);
  st.cert_y.clear();
  if (st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) {
    const int32_t r =
        with_certificate_statuses(st, info.ticks, engine_publish(st, SIMLOOP_INFEASIBLE));
    if (r != SIM_TRME_OK || st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) return r;
  }
  if (held.size() != static_cast<size_t>(st.alg->m)) return SIM_TRME_OK;
  st.alg->ray_y = std::move(held);
  return with_certificate_statuses(st, info.ticks, engine_publish(st, SIMLOOP_INFEASIBLE));
}

template <class R>
int32_t simtask::simalg_dual_purify(simtask_state<R> &st, bool seek_optimal, int32_t arg)
{
  if (st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) return simalg_dual_purify_certificate(st, arg);
  if (st.solsta == SIM_SOLSTA_DUAL_FEAS && inside_dualray(st.steps) && st.alg)
    return simalg_dual_purify_ray(st, arg);
  // Purification of an optimum needs a marked basic column (68 ticks per
  // basis position looked at).
  if (st.alg) info.ticks += 68 * static_cast<int64_t>(st.alg->m);
  if (!marked_basic(st)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  info.iinf[SIM_IINF_DUALPURIFYMODE] = seek_optimal ? 1 : 0;
  engine_prepare(st, false);
  const int32_t entry = st.solsta;
  st.alg->mark = st.marks;
  const int32_t limit = arg < 0 ? 0 : arg;
  const simloop out =
      engine_call(st, std::function<simloop(simstate<R> &)>([limit](simstate<R> &a) {
                    const simloop o = a.dsim_purify(limit);
                    return o == SIMLOOP_OPTIMAL ? simalg_settle(a, o) : o;
                  }));
  const int32_t r = with_certificate_statuses(st, info.ticks, engine_publish(st, out));
  // The marks serve the run after it; a stopped purification keeps those
  // it has not reached.
  if (r == SIM_TRME_OK)
    st.marks.clear();
  else
    st.marks = st.alg->mark;
  st.alg->mark.clear();
  if (r == SIM_TRME_MAX_SETBACKS) return simalg_setback_or_boost(st, r, false);
  if (r != SIM_TRME_OK) return r;
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  // Lost optimality: the dual phases again, this entry below them.
  if (entry == SIM_SOLSTA_OPTIMAL) {
    simalg_push_step(st, SIMSTEP_DUALPHASE2, 0, 0);
    simalg_push_step(st, SIMSTEP_DUALPHASE1_SEEK_REPAIR, 0, 0);
    return SIM_TRME_OK;
  }
  return SIM_TRME_NUMERICAL_PROBLEM;
}

template <class R>
int32_t simtask::simalg_primal_boundedray(simtask_state<R> &st)
{
  simstep_frame *f = simstep_open(st.steps, simstep_top_index(st.steps));
  const int32_t kind = f->transform_kind;
  auto *tr = static_cast<const simtransform *>(f->transform);
  simstep_close(st.steps, &f);
  if (kind == SIM_TRANSFORM_DUALBOUNDEDRAY) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  if (kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS &&
      kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  pbray_result c;
  const bool testable = st.alg && tr &&
                        (st.solsta == SIM_SOLSTA_UNKNOWN || st.solsta == SIM_SOLSTA_OPTIMAL ||
                         st.solsta == SIM_SOLSTA_DUAL_FEAS);
  if (testable) c = pbray_check(*tr, *st.alg, settings.dpar[SIM_DPAR_TOL_X_RAY]);
  if (c.answer && c.dual_feasible) {
    simalg_pop_step(st, true);
    st.solsta = SIM_SOLSTA_DUAL_FEAS;
    return SIM_TRME_OK;
  }
  if (c.answer && c.ray) {
    st.alg->ray_x = st.alg->x;
    simalg_pop_step(st, true);
    const int32_t r = engine_publish(st, SIMLOOP_UNBOUNDED);
    if (r != SIM_TRME_OK) return r;
    if (st.solsta == SIM_SOLSTA_DUAL_INFEAS_CER) return SIM_TRME_OK;
  } else {
    simalg_pop_step(st, true);
  }
  // Neither: the primal simplex takes over the rest of the dual route, on
  // the own bounds (a restricted-bound run above it ends here).
  st.solsta = SIM_SOLSTA_UNKNOWN;
  if (!simstep_is_empty(st.steps) && simstep_top_code(st.steps) == SIMSTEP_DUALPHASE2 &&
      inside_restrict(st.steps)) {
    simalg_pop_step(st, true);
    simalg_pop_step(st, true);
  }
  if (!simstep_is_empty(st.steps) && simstep_top_code(st.steps) == SIMSTEP_DUALPHASE2)
    simstep_replace(st.steps, SIMSTEP_PRIMALPHASE2, simstep_frame{});
  else
    simalg_push_step(st, SIMSTEP_PRIMALPHASE2, 0, 0);
  simalg_push_step(st, SIMSTEP_PRIMALPHASE1, 0, 0);
  return SIM_TRME_OK;
}

// The primal phase 1 has nothing to do when the point it would start from
// is feasible already: x fresh for the factor, within the tolerance of its
// bounds (TOL_X_RAY while a ray's tolerance is being tried, else TOL_X) and
// with rows whose residual is within TOL_PSYS_NEAR. PRIMAL_COLSTAFEAS is
// measured on the way: by the statuses when the point is within its bounds,
// else as the bound violation found.
template <class R>
bool simtask::simalg_primal_feasible_start(simtask_state<R> &st)
{
  if (const int32_t trm = simalg_fresh_primal(st))
    simfactor_fail(trm, env.sysenv, __FILE__, __LINE__);
  const simstate<R> &a = *st.alg;
  const double *dp = settings.dpar;
  const double tol =
      info.iinf[SIM_IINF_ATTEMPT_TOL_X_RAY] == 1 ? dp[SIM_DPAR_TOL_X_RAY] : dp[SIM_DPAR_TOL_X];
  const double d = primal_bound_violation(a, info);
  const bool within = tol >= d;
  info.dinf[SIM_DINF_PRIMAL_COLSTAFEAS] =
      within ? simalg_primal_colstafeas(a, dp[SIM_DPAR_TOL_X], info) : d;
  info.iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
  if (!within) return false;
  siminfo_charge(info, SIM_TIMING_CHECK_PRIMAL, 76 * static_cast<int64_t>(a.lp.cidx.size() + a.m));
  const double residual = tov(a.lp.check_primal(a.x.data()));
  return residual <= dp[SIM_DPAR_TOL_PSYS_NEAR];
}

// PRIMALPHASE1 and PRIMALPHASE2: the engine's primal loop passes between
// its phases itself (phase 2 goes back to phase 1 when a fresh factor shows
// infeasibility), so the first primal step runs it to its end and the
// second finds the final status. A start within its bounds passes from
// phase 1 to phase 2 without the loop, and an optimal one also leaves phase
// 2 before it.
template <class R>
int32_t simtask::simalg_primal_phase1(simtask_state<R> &st)
{
  return simalg_primal_phase(st, true);
}

template <class R>
int32_t simtask::simalg_primal_phase2(simtask_state<R> &st)
{
  return simalg_primal_phase(st, false);
}

template <class R>
int32_t simtask::simalg_primal_phase(simtask_state<R> &st, bool phase1)
{
  if (final_status(st.solsta) || (phase1 && st.solsta == SIM_SOLSTA_PRIMAL_FEAS)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  if (!phase1 && st.solsta != SIM_SOLSTA_PRIMAL_FEAS)
    SIM_RAISE(env.sysenv, SIM_RES_ALG_PRECONDITION);
  engine_prepare(st, false);
  if (!inside_box(st.steps) && !inside_restrict(st.steps)) {
    // A feasible start leaves phase 1 at once; phase 2 ends before its
    // loop when the start is optimal as well.
    if (phase1 && simalg_primal_feasible_start(st)) {
      st.solsta = SIM_SOLSTA_PRIMAL_FEAS;
      simalg_pop_step(st, true);
      return SIM_TRME_OK;
    }
    if (!phase1) {
      if (const int32_t trm = simalg_fresh_primal(st))
        simfactor_fail(trm, env.sysenv, __FILE__, __LINE__);
      if (const int32_t trm = simalg_fresh_dual(st))
        simfactor_fail(trm, env.sysenv, __FILE__, __LINE__);
      if (simalg_phase2_shortcut(st)) {
        simalg_pop_step(st, true);
        return SIM_TRME_OK;
      }
    }
  }
  const int64_t stamp = simstep_stamp(st.steps);
  const simloop out = engine_call(st, std::function<simloop(simstate<R> &)>([&](simstate<R> &a) {
                                    return simalg_settle(a, psim_primal(a, &info, &stamp));
                                  }));
  const int32_t r = with_certificate_statuses(st, info.ticks, engine_publish(st, out));
  // The retry in double-double. Phase 2 runs on a primal feasible point
  // only, so when its loop stopped short of one, phase 1 runs first.
  auto boosted = [&](int32_t reason) {
    const bool back = !phase1 && st.solsta != SIM_SOLSTA_PRIMAL_FEAS;
    if (back) simalg_push_step(st, SIMSTEP_PRIMALPHASE1, 0, 0);
    if (simalg_setback_or_boost(st, reason, false) == SIM_TRME_OK) return true;
    if (back) simalg_pop_step(st, true);
    return false;
  };
  if (r == SIM_TRME_MAX_SETBACKS && boosted(r)) return SIM_TRME_OK;
  if (r != SIM_TRME_OK) {
    if (phase1) simalg_pop_step(st, true);
    return r;
  }
  if (final_status(st.solsta)) {
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  if (boosted(SIM_TRME_NUMERICAL_PROBLEM)) return SIM_TRME_OK;
  if (phase1) simalg_pop_step(st, true);
  return SIM_TRME_NUMERICAL_PROBLEM;
}

// Primal purification moves superbasic columns (SB with a finite bound, or
// free and away from 0) of an optimal point to a bound or into the basis
// (psim_purify), and the point it reaches is certified. A point without
// such columns only completes the primal objective. A downgraded claim
// plans the phases that win it back above this step, which then finds no
// superbasic column left: PRIMAL_FEAS the primal phase 2, DUAL_FEAS the
// dual phase 2, UNKNOWN the primal phases 1 and 2.
template <class R>
int32_t simtask::simalg_primal_purify(simtask_state<R> &st, int32_t mode)
{
  if (st.solsta == SIM_SOLSTA_OPTIMAL && st.alg) {
    simstate<R> &alg = *st.alg;
    bool any = false;
    for (int32_t j = 0; j < alg.nt; ++j) {
      if (alg.colsta[j] != SIM_SB) continue;
      info.ticks += 64;
      any = any || psim_purify_candidate(alg, j, settings.dpar[SIM_DPAR_TOL_X]);
    }
    if (any && mode == 1) {
      const int64_t stamp = simstep_stamp(st.steps);
      int32_t claim = SIM_SOLSTA_OPTIMAL;
      const simloop out =
          engine_call(st, std::function<simloop(simstate<R> &)>([&](simstate<R> &a) {
                        return psim_purify(a, &info, &stamp, claim);
                      }));
      const int32_t r = engine_publish(st, out);
      if (out == SIMLOOP_LIMIT) return r;
      if (out == SIMLOOP_TROUBLE) st.solsta = claim;
      if (r != SIM_TRME_OK) return r;
      if (st.solsta != SIM_SOLSTA_OPTIMAL) {
        if (st.solsta == SIM_SOLSTA_DUAL_FEAS) {
          simalg_push_step(st, SIMSTEP_DUALPHASE2, 0, 0);
        } else {
          simalg_push_step(st, SIMSTEP_PRIMALPHASE2, 0, 0);
          if (st.solsta != SIM_SOLSTA_PRIMAL_FEAS) {
            st.solsta = SIM_SOLSTA_UNKNOWN;
            simalg_push_step(st, SIMSTEP_PRIMALPHASE1, 0, 0);
          }
        }
        return SIM_TRME_OK;
      }
    }
    if (info.iinf[SIM_IINF_PRIMAL_OBJ_NA] != 0) {
      double obj = problem.cfix;
      for (int32_t j = 0; j < problem.numvar; ++j) obj += problem.c[j] * tov(st.x[j]);
      info.dinf[SIM_DINF_PRIMAL_OBJ] = obj;
      info.iinf[SIM_IINF_PRIMAL_OBJ_NA] = 0;
      info.ticks += 16 * static_cast<int64_t>(problem.numvar);
    }
  }
  simalg_pop_step(st, true);
  return SIM_TRME_OK;
}

template <class R>
int32_t simtask::simalg_runalg(simtask_state<R> &st, bool &switch_request, int32_t &switch_type)
{
  const int32_t code = simstep_top_code(st.steps);
  const simstep_frame &f = st.steps.recs[simstep_top_index(st.steps)];
  switch (code) {
  case SIMSTEP_NONE: simalg_pop_step(st, true); return SIM_TRME_OK;
  case SIMSTEP_BREAKPOINT: {
    // Stops the run once; a resumed run that meets it with no stack
    // operation in between removes it and goes on.
    const int64_t old = info.linf[SIM_LINF_ALG_BREAKPOINT_CALLSTACKSTAMP];
    info.linf[SIM_LINF_ALG_BREAKPOINT_CALLSTACKSTAMP] = st.steps.stamp;
    if (old < st.steps.stamp) return SIM_TRME_ALG_BREAKPOINT;
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  case SIMSTEP_SEEK_OPTIMAL_DUAL: return simalg_seek_optimal_dual(st, false);
  case SIMSTEP_SEEK_OPTIMAL_DUAL_COLDSTART: return simalg_seek_optimal_dual(st, true);
  case SIMSTEP_SEEK_DUALFEAS_FREE:
    if (st.solsta == SIM_SOLSTA_OPTIMAL || st.solsta == SIM_SOLSTA_DUAL_INFEAS_CER) {
      simalg_pop_step(st, true);
      return SIM_TRME_OK;
    }
    if (st.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) st.solsta = SIM_SOLSTA_UNKNOWN;
    // No bound stages here: dual phase 1 on the view's own bounds.
    simstep_replace(st.steps, SIMSTEP_DUALPHASE1_SEEK_FEAS, simstep_frame{});
    return SIM_TRME_OK;
  case SIMSTEP_DUALCRASH:
  case SIMSTEP_PRIMALCRASH: {
    const int32_t r = code == SIMSTEP_DUALCRASH ? simalg_dual_crash(st) : simalg_primal_crash(st);
    simalg_pop_step(st, true);
    return r;
  }
  case SIMSTEP_DUALPHASE1_SEEK_FEAS: return simalg_dual_phase1(st, 0);
  case SIMSTEP_DUALPHASE1_SEEK_REPAIR: return simalg_dual_phase1(st, 4);
  case SIMSTEP_DUALPHASE2: return simalg_dual_phase2(st);
  case SIMSTEP_DUALPURIFY_SEEK_OPTIMAL:
  case SIMSTEP_DUALPURIFY_SEEK_FEAS: {
    const int32_t arg = f.tag == 1 ? sim_int32_from(f.value) : -1;
    return simalg_dual_purify(st, code == SIMSTEP_DUALPURIFY_SEEK_OPTIMAL, arg);
  }
  case SIMSTEP_SEEK_OPTIMAL_PRIMAL: return simalg_seek_optimal_primal(st, false);
  case SIMSTEP_SEEK_OPTIMAL_PRIMAL_COLDSTART: return simalg_seek_optimal_primal(st, true);
  case SIMSTEP_PRIMALPHASE1: return simalg_primal_phase1(st);
  case SIMSTEP_PRIMALPHASE2: return simalg_primal_phase2(st);
  case SIMSTEP_PRIMALPURIFY_SEEK_OPTIMAL: return simalg_primal_purify(st, 1);
  case SIMSTEP_PRECISION_BOOST: {
    // A record of the double machine (0) asks for double-double; one of
    // the other number type passes without effect.
    const int32_t v = sim_enum2_from(f.value);
    if (v == (std::is_same_v<R, R64> ? 0 : 1)) {
      switch_request = true;
      switch_type = SIM_STATETYPE_R128;
      info.iinf[SIM_IINF_PRECISION_BOOST_SETBACKSTAMP] = info.iinf[SIM_IINF_SETBACKS];
    }
    simalg_pop_step(st, true);
    return SIM_TRME_OK;
  }
  case SIMSTEP_TRANSFORM_DUALRAY: return simalg_release_dualray(st);
  case SIMSTEP_TRANSFORM_DUALBOUNDEDRAY: simalg_pop_step(st, true); return SIM_TRME_OK;
  case SIMSTEP_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY:
  case SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY: return simalg_release_restrict(st);
  case SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS:
  case SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR: return simalg_primal_boundedray(st);
  default:
    // SEEK_PRIMALFEAS_FREE and PRIMALPURIFY_SEEK_FEAS have no runner.
    SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
  }
}

template <class R>
int32_t simtask::simalg_run(simtask_state<R> &st, bool &switch_request, int32_t &switch_type)
{
  int32_t *ii = info.iinf;
  const int32_t trm = settings.ipar[SIM_IPAR_MAX_SETBACKS_TRM];
  ii[SIM_IINF_MAX_SETBACKS] = trm;
  if (std::is_same_v<R, R64> && settings.ipar[SIM_IPAR_PRECISION_BOOST] != 0) {
    const int64_t allowed = std::max<int64_t>(ii[SIM_IINF_PRECISION_BOOST_SETBACKSTAMP], 0) +
                            settings.ipar[SIM_IPAR_MAX_SETBACKS_PRECISION_BOOST];
    ii[SIM_IINF_MAX_SETBACKS] = static_cast<int32_t>(std::min<int64_t>(trm, allowed));
  }
  // The run's OPTIMIZER section is the task's own timer, so that the
  // engine's poll can tell the callback the ticks of the run so far.
  struct stop_timer {
    simtimeit &t;
    ~stop_timer() { t.stop(); }
  } guard{timer};
  simtimeit &total = timer;
  simtimeit side;
  total.start(info, SIM_TIMING_OPTIMIZER);
  int32_t category = -1;
  int32_t result = SIM_TRME_OK;
  while (!simstep_is_empty(st.steps) && result == SIM_TRME_OK) {
    if (switch_request) break;
    if (callback.func) {
      const int32_t v =
          callback.func(callback.handle, SIM_CB_POLL, info.tickstot[SIM_TIMING_OPTIMIZER], nullptr);
      if (v != 0) {
        ii[SIM_IINF_TRM_USERCALLBACK_EXITCODE] = v;
        result = SIM_TRME_USERCALLBACK;
        break;
      }
    }
    const int32_t code = simstep_top_code(st.steps);
    if (code < 0 || code >= SIMSTEP_COUNT) SIM_RAISE(env.sysenv, SIM_RES_INTERNAL);
    ii[SIM_IINF_STAGE] = simstep_phase(st.steps);
    const int32_t cat = simstep_side_timing(simstep_side(code));
    if (cat != category) {
      side.stop();
      side.start(info, cat);
      category = cat;
    }
    result = simalg_runalg(st, switch_request, switch_type);
  }
  side.stop();
  total.stop();
  simalg_publish_views(info);
  if (!simstep_is_empty(st.steps)) return result;
  int64_t *li = info.linf;
  const int64_t iter = li[SIM_LINF_ITER];
  const bool reported =
      iter <= li[SIM_LINF_PROGRESSLOG_ITERSTAMP] &&
      li[SIM_LINF_PROGRESSLOG_TASKINFOSOURCESTAMP] >= ii[SIM_IINF_TASKINFOSOURCE_STAMP];
  if (callback.func && iter >= 1 && !reported) {
    const int64_t stamp = st.steps.stamp;
    const int64_t ticks = info.tickstot[SIM_TIMING_OPTIMIZER];
    simalg_publish_views(info);
    simtask_infoout copy;
    siminfo_copy(info, copy);
    callback.func(callback.handle, SIM_CB_PROGRESS, ticks, &copy);
    li[SIM_LINF_PROGRESSLOG_CALLSTACKSTAMP] = stamp;
    li[SIM_LINF_PROGRESSLOG_ITERSTAMP] = iter;
    li[SIM_LINF_PROGRESSLOG_TICKSTAMP] = ticks;
    li[SIM_LINF_PROGRESSLOG_TASKINFOSOURCESTAMP] = ii[SIM_IINF_TASKINFOSOURCE_STAMP];
    li[SIM_LINF_PROGRESSALIVE_TICKSTAMP] = ticks;
  }
  return result;
}

template int32_t simtask::simalg_run<R64>(simtask_state<R64> &, bool &, int32_t &);
template int32_t simtask::simalg_run<R128>(simtask_state<R128> &, bool &, int32_t &);
template void simtask::simalg_pop_step<R64>(simtask_state<R64> &, bool);
template void simtask::simalg_pop_step<R128>(simtask_state<R128> &, bool);
