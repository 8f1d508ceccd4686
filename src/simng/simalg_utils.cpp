// Problem transforms of the simplex engine (see simtransform.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/simcodes.h"
#include "simng/siminit.h"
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

// Saves the information items a pop restores, maps each information
// source by its table (indexed by the source's value 0..5), makes the
// primal part of the state's status, and with dual the dual part,
// unusable for the task, and marks the sources as changed.
void save_items(simtransform &tr, int32_t *ii, const int32_t (&map)[6], bool dual)
{
  tr.internalview = ii[SIM_IINF_INTERNALVIEW];
  tr.compat_dual = ii[SIM_IINF_TASKCOMPATIBILITY_DUAL];
  tr.compat_primal = ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL];
  for (int32_t k = 0; k < 4; ++k) {
    tr.source[k] = ii[kSources[k]];
    const int32_t v = ii[kSources[k]];
    ii[kSources[k]] = v >= 0 && v < 6 ? map[v] : 0;
  }
  if (dual) ii[SIM_IINF_TASKCOMPATIBILITY_DUAL] = 0;
  ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = 0;
  ++ii[SIM_IINF_TASKINFOSOURCE_STAMP];
}

// The reduced costs of the zero-cost problem for the dual point y:
// s = −Āᵀy over every column, the basic ones included.
template <class R>
void zero_cost_duals(simstate<R> &alg)
{
  for (int32_t j = 0; j < alg.nt; ++j) alg.s[j] = -lopro_dot(alg.lp, j, alg.y.data());
}

// The dual-ray push: the costs zeroed; only the information source 4
// (PRIMAL_COLSTAFEAS) stays valid for the caller.
template <class R>
void dualray_apply(simstate<R> &alg, simtransform &tr, simtask_info &info, int32_t *solsta);

template <class R>
simtransform *dualray_push(simstate<R> &alg, simtask_info &info, int32_t *solsta)
{
  auto *tr = new simtransform;
  tr->kind = SIM_TRANSFORM_DUALRAY;
  tr->cost = alg.cost;
  dualray_apply(alg, *tr, info, solsta);
  return tr;
}

// The zero costs in force, the items saved and the status of the
// zero-cost problem (a certificate's y its dual feasible point).
template <class R>
void dualray_apply(simstate<R> &alg, simtransform &tr, simtask_info &info, int32_t *solsta)
{
  std::fill(alg.cost.begin(), alg.cost.end(), 0.0);
  alg.dual_obj_opt.reset();
  info.ticks += 24 * static_cast<int64_t>(alg.nt);
  int32_t *ii = info.iinf;
  save_items(tr, ii, {0, 0, 0, 0, 4, 0}, true);
  ii[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
  ii[SIM_IINF_DUAL_OBJ_NA] = 1;
  ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
  const int32_t k = solsta ? *solsta : SIM_SOLSTA_UNKNOWN;
  if (k == SIM_SOLSTA_PRIMAL_INFEAS_CER && alg.ray_y.size() == static_cast<size_t>(alg.m)) {
    // A dual ray of the problem is a dual feasible point of the zero-cost one.
    alg.y = alg.ray_y;
    zero_cost_duals(alg);
    *solsta = SIM_SOLSTA_DUAL_FEAS;
    return;
  }
  alg.recompute_dual();
  if (solsta)
    *solsta = k == SIM_SOLSTA_OPTIMAL || k == SIM_SOLSTA_PRIMAL_FEAS ? SIM_SOLSTA_PRIMAL_FEAS
                                                                     : SIM_SOLSTA_UNKNOWN;
}

// The dual-ray pop: the costs back; the dual point becomes the certificate
// when the release test says so, and the engine's duals are those of the
// costs again.
template <class R>
void dualray_pop(simstate<R> &alg, const simtransform &tr, bool map_back, int32_t *solsta,
                 const dualray_result *check, simtask_info *info)
{
  if (map_back && solsta) {
    const dualray_result c = check ? *check : dualray_check(alg, *solsta);
    if (info) info->ticks += 16 * static_cast<int64_t>(alg.m) + 161 * static_cast<int64_t>(alg.nt);
    if (c.answer) {
      alg.ray_y = alg.y;
      *solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
    } else {
      *solsta = SIM_SOLSTA_UNKNOWN;
    }
  } else if (solsta && *solsta == SIM_SOLSTA_DUAL_FEAS) {
    *solsta = SIM_SOLSTA_UNKNOWN;
  }
  alg.cost = tr.cost;
  alg.recompute_dual();
  alg.dual_obj_opt.reset();
}

// Whether status k rests on the bound of side lower (else the upper one).
bool rests_on(uint8_t k, bool lower)
{
  return lower ? sim_colsta_atlower(k) : sim_colsta_atupper(k);
}

// The restricted-bound pop on the engine state: the own bounds back, the
// dual recovery on the dual point or the certificate, the statuses repaired
// for the own bounds and x recomputed.
template <class R>
void rxbound_pop(simstate<R> &alg, const simtransform &tr, bool map_back, int32_t *solsta,
                 simtask_info *info)
{
  const std::vector<double> rlo = alg.lo, rup = alg.up;
  alg.lo = tr.lo;
  alg.up = tr.up;
  int64_t ticks = 32 * static_cast<int64_t>(alg.nt);
  std::vector<uint8_t> touched(alg.nt, 0);
  const int32_t k = map_back && solsta ? *solsta : SIM_SOLSTA_UNKNOWN;
  const bool hd =
      k == SIM_SOLSTA_OPTIMAL || k == SIM_SOLSTA_PRIMAL_INFEAS_CER || k == SIM_SOLSTA_DUAL_FEAS;
  bool recovered = false;  // the recovery ran on the engine's dual point
  // The reduced costs the status repair reads: the certificate's own for a
  // certificate (s = −Āᵀy of the recovered ray), else the dual point's.
  std::vector<R> ray_s;
  if (tr.stages && tr.stages->built && k == SIM_SOLSTA_PRIMAL_INFEAS_CER &&
      alg.ray_y.size() == static_cast<size_t>(alg.m)) {
    // The certificate: s = −Āᵀy over every column, the sign of s_j naming
    // the bound it uses; every lean on an implied bound goes to its row.
    std::vector<R> y = alg.ray_y, s(alg.nt);
    for (int32_t j = 0; j < alg.nt; ++j) s[j] = -lopro_dot(alg.lp, j, y.data());
    rxbound_dual_recovery(alg.lp, *tr.stages, nullptr, nullptr, nullptr, alg.td, y, s, touched,
                          ticks);
    alg.ray_y = y;
    ray_s = std::move(s);
  } else if (tr.stages && tr.stages->built && hd) {
    recovered = true;
    // The basic dual point: every reduced cost that leans on a bound the
    // propagation moved goes to the row that implied it. The basic columns
    // the pivots touch keep y through a shift of their costs, which the
    // clean-up after the dual phase removes again.
    R change = 0.0;
    const int64_t pivots =
        rxbound_dual_recovery(alg.lp, *tr.stages, alg.colsta.data(), nullptr, nullptr, alg.td,
                              alg.y, alg.s, touched, ticks, &change, rlo.data(), rup.data());
    // The dual objective follows the recovery: the held value when there is
    // one (published as DUAL_OBJ), else DUAL_OBJ while it is valid.
    if (alg.dual_obj_opt) {
      *alg.dual_obj_opt += tov(change);
      if (info) {
        info->dinf[SIM_DINF_DUAL_OBJ] = *alg.dual_obj_opt;
        info->iinf[SIM_IINF_DUAL_OBJ_NA] = 0;
      }
    } else if (info && info->iinf[SIM_IINF_DUAL_OBJ_NA] == 0) {
      info->dinf[SIM_DINF_DUAL_OBJ] += tov(change);
    }
    if (pivots > 0) {
      for (int32_t i = 0; i < alg.m; ++i) {
        const int32_t j = alg.head[i];
        if (!touched[j] || alg.s[j] == R(0.0)) continue;
        alg.cost[j] -= tov(alg.s[j]);
        alg.s[j] = 0.0;
        alg.shifted = true;
      }
    }
  }
  // A touched nonbasic column whose reduced cost now asks for the other
  // side moves there on the restricted bounds.
  for (int32_t j = 0; j < alg.nt && recovered; ++j) {
    if (!touched[j] || alg.where[j] >= 0) continue;
    const uint8_t st = alg.colsta[j];
    const bool lower = alg.s[j] > R(alg.td) && !sim_colsta_atlower(st);
    const bool upper = !lower && alg.s[j] < R(-alg.td) && !sim_colsta_atupper(st);
    if ((!lower && !upper) || (lower ? rlo[j] == -INF : rup[j] == INF)) continue;
    alg.colsta[j] = rlo[j] == rup[j] ? SIM_EQ : (lower ? SIM_LL : SIM_UL);
    alg.x[j] = lower ? rlo[j] : rup[j];
  }
  // Status repair on the own bounds: a side that the column lacks, or whose
  // bound the propagation moved, is dropped from the status (LL and UL
  // become SB, EQ becomes LL, UL or SB, B+ and B- become BS); a fixed
  // status of a column that is not fixed of its own first takes the side
  // its reduced cost leans on. A nonbasic column left on no side is
  // superbasic at its value, which lies within the own bounds; the primal
  // purification after the optimum moves it to a bound. A side whose
  // reduced cost still leans on it stays when the column has that bound of
  // its own, the value going there, so that no superbasic column carries a
  // reduced cost. A lean on a bound the column lacks (more than the passes
  // of the recovery could move) takes the dual part of the claim.
  const R tol(alg.td);
  const std::vector<R> &sr = ray_s.empty() ? alg.s : ray_s;
  bool leaning = false;
  for (int32_t j = 0; j < alg.nt; ++j) {
    uint8_t st = alg.colsta[j];
    const double l = alg.lo[j], u = alg.up[j];
    if (st == SIM_EQ && hd && l != u) {
      if (sr[j] > tol) st = SIM_LL;
      if (sr[j] < -tol) st = SIM_UL;
    }
    const bool nb = alg.where[j] < 0;
    const bool lean_lo = hd && sr[j] > tol, lean_up = hd && -sr[j] > tol;
    if (sim_colsta_atlower(st) && (l == -INF || rlo[j] != l)) {
      if (!(l > -INF && lean_lo && nb)) {
        st &= static_cast<uint8_t>(~SIM_LL);
        leaning = leaning || (recovered && nb && lean_lo);
      }
    }
    if (sim_colsta_atupper(st) && (u == INF || rup[j] != u)) {
      if (!(u < INF && lean_up && nb)) {
        st &= static_cast<uint8_t>(~SIM_UL);
        leaning = leaning || (recovered && nb && lean_up);
      }
    }
    alg.colsta[j] = st;
  }
  ticks += 64 * static_cast<int64_t>(alg.nt) + alg.nt;
  if (info) info->ticks += ticks;
  alg.recompute_primal(true);
  // The dual phase 2 below confirms an optimum on the own bounds; a lean
  // left on a bound the column lacks leaves no dual point to confirm.
  if (!solsta || !map_back) return;
  if (k == SIM_SOLSTA_OPTIMAL || k == SIM_SOLSTA_PRIMAL_FEAS)
    *solsta = k == SIM_SOLSTA_OPTIMAL && !leaning ? SIM_SOLSTA_DUAL_FEAS : SIM_SOLSTA_UNKNOWN;
  else if (k == SIM_SOLSTA_DUAL_FEAS && leaning)
    *solsta = SIM_SOLSTA_UNKNOWN;
}

// The bounded-ray record: the problem of the push (bounds, right-hand
// side) and, for the repair form, its statuses.
template <class R>
simtransform *pbray_make(const simstate<R> &alg, int32_t kind)
{
  auto *tr = new simtransform;
  tr->kind = kind;
  tr->lo = alg.lo;
  tr->up = alg.up;
  tr->rhs = alg.rhs;
  if (kind == SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR) tr->colsta = alg.colsta;
  return tr;
}

// The box in force: every finite bound 0, a missing one ±1 (±1000 for a
// free column), the right-hand side 0, the nonbasic columns on their new
// bounds; the items saved.
template <class R>
void pbray_apply(simstate<R> &alg, simtransform &tr, simtask_info &info)
{
  for (int32_t j = 0; j < alg.nt; ++j) {
    const bool hl = tr.lo[j] > -INF, hu = tr.up[j] < INF;
    alg.lo[j] = hl ? 0.0 : (hu ? -1.0 : -1000.0);
    alg.up[j] = hu ? 0.0 : (hl ? 1.0 : 1000.0);
  }
  std::fill(alg.rhs.begin(), alg.rhs.end(), 0.0);
  for (int32_t j = 0; j < alg.nt; ++j)
    if (alg.where[j] < 0) alg.set_nonbasic(j);
  alg.recompute_primal();
  info.ticks += 32 * static_cast<int64_t>(alg.nt);

  // Only the dual infeasibility survives as a figure for the caller: it
  // becomes the bounded negative dual objective; the primal figures of the
  // boxed problem say nothing about the caller's.
  int32_t *ii = info.iinf;
  save_items(tr, ii, {0, 3, 0, 0, 0, 0}, false);
  ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
  ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
  // The dual phase 2 on the boxed problem watches for x = 0 to be optimal.
  if (!alg.taskview_bound_opt) alg.taskview_bound_opt.emplace();
  alg.dual_obj_opt.reset();
}

// The bounded-ray pop on the engine state: the push's problem back and,
// with map_back, the statuses on its bounds.
template <class R>
void pbray_pop(simstate<R> &alg, const simtransform &tr, bool map_back, simtask_info *info)
{
  alg.lo = tr.lo;
  alg.up = tr.up;
  alg.rhs = tr.rhs;
  alg.taskview_bound_opt.reset();
  alg.dual_obj_opt.reset();
  if (!map_back) return;
  // The nonbasic columns rest on the push's bounds again, each on the side
  // its reduced cost asks for; the repair form takes a saved status back
  // where it is nonbasic, on a bound, and no worse for the reduced cost.
  for (int32_t j = 0; j < alg.nt; ++j) {
    if (alg.where[j] >= 0) continue;
    const uint8_t k = alg.colsta[j];
    alg.set_nonbasic(j);
    if (tr.colsta.empty()) continue;
    const uint8_t k0 = tr.colsta[j];
    if (sim_colsta_basic(k0) || k0 == SIM_SB || k0 == SIM_COLSTA_NONE || k0 == k) continue;
    const bool fits = (!sim_colsta_atlower(k0) || alg.lo[j] > -INF) &&
                      (!sim_colsta_atupper(k0) || alg.up[j] < INF);
    if (!fits || (k0 == SIM_EQ) != (alg.lo[j] == alg.up[j])) continue;
    const double d = tov(alg.s[j]);
    const double v0 = status_violation(k0, d);
    if (v0 <= 0.1 * alg.td || v0 <= status_violation(alg.colsta[j], d)) {
      alg.colsta[j] = k0;
      alg.x[j] = alg.nbvalue(j);
    }
  }
  if (info) info->ticks += 10 * static_cast<int64_t>(alg.nt);
  alg.recompute_primal();
}

// The frees of the three record forms: each returns what its form holds
// (the costs of the push; the push's bounds, right-hand side and saved
// statuses; the push's bounds, the stages staying with their view) and
// the record.
void dualray_free(simtransform *tr)
{
  std::vector<double>().swap(tr->cost);
  delete tr;
}

void pbray_free(simtransform *tr)
{
  std::vector<uint8_t>().swap(tr->colsta);
  std::vector<double>().swap(tr->rhs);
  std::vector<double>().swap(tr->lo);
  std::vector<double>().swap(tr->up);
  delete tr;
}

void rxbound_free(simtransform *tr)
{
  tr->stages = nullptr;
  std::vector<double>().swap(tr->lo);
  std::vector<double>().swap(tr->up);
  delete tr;
}

void simtransform_free(simtransform *tr)
{
  if (!tr) return;
  if (tr->kind == SIM_TRANSFORM_DUALRAY)
    dualray_free(tr);
  else if (sim_transform_restricted(tr->kind))
    rxbound_free(tr);
  else
    pbray_free(tr);
}

}  // namespace

template <class R>
int64_t rxbound_dual_recovery(const lopro &lp, const lopro_stages &sg, const uint8_t *colsta,
                              const double *own_lo, const double *own_up, double tol_s,
                              std::vector<R> &y, std::vector<R> &s, std::vector<uint8_t> &touched,
                              int64_t &ticks, R *objchange, const double *v_lo, const double *v_up)
{
  // The bound a column's status rests on (for the objective change).
  const bool want = objchange && colsta && v_lo && v_up;
  const auto rest = [&](int32_t k) {
    if (sim_colsta_atlower(colsta[k])) return v_lo[k];
    if (sim_colsta_atupper(colsta[k])) return v_up[k];
    return 0.0;
  };
  const int64_t count = static_cast<int64_t>(sg.rec_row.size());
  if (!sg.built || count == 0) return 0;
  // Columns marked per side: at the record's bound, or touched by a pivot
  // (their reduced costs changed, so their records are looked at again).
  std::vector<uint8_t> marked_lo(lp.ntot, 0), marked_up(lp.ntot, 0);
  int64_t pivots = 0;
  for (int32_t pass = 0; pass < 4; ++pass) {
    int64_t made = 0;
    for (int64_t q = count - 1; q >= 0; --q) {
      const int32_t j = static_cast<int32_t>(sg.rec_col[q] >> 1);
      const bool lower = (sg.rec_col[q] & 1u) != 0;
      const int32_t r = sg.rec_row[q];
      if (r < 0 || j >= lp.ntot) continue;
      if (own_lo && (lower ? own_lo[j] > -INF : own_up[j] < INF)) continue;
      const double sigma = lower ? tov(s[j]) : -tov(s[j]);
      if (sigma <= tol_s) continue;
      std::vector<uint8_t> &mk = lower ? marked_lo : marked_up;
      ticks += 64;
      if (!mk[j]) {
        if (colsta && !rests_on(colsta[j], lower)) continue;
        mk[j] = 1;
        ticks += 192;
      }
      const double a = lopro_entry(lp, r, j);
      const R e = -s[j] / R(a != 0.0 ? a : 1.0);
      const double ed = tov(e);
      y[r] -= e;
      auto touch = [&](int32_t k, double v) {
        s[k] += R(v) * e;
        touched[k] = 1;
        (v * ed > 0.0 ? marked_lo : marked_up)[k] = 1;
      };
      for (int64_t p = lp.rbeg[r]; p < lp.rbeg[r + 1]; ++p) touch(lp.ridx[p], lp.rval[p]);
      touch(lp.n + r, 1.0);
      if (want) {
        R d = -R(lp.b[r]);
        for (int64_t p = lp.rbeg[r]; p < lp.rbeg[r + 1]; ++p) d += R(lp.rval[p] * rest(lp.ridx[p]));
        d += R(rest(lp.n + r));
        // s_j is set to 0 below (a column missing from the row kept its
        // reduced cost through the pivot).
        *objchange += e * d - R(rest(j)) * s[j];
      }
      s[j] = 0.0;
      ticks += 384 + 76 + 204 * (lp.rbeg[r + 1] - lp.rbeg[r] + 1);
      ++made;
    }
    pivots += made;
    if (made == 0) break;
  }
  return pivots;
}

template <class R>
simtransform *rxbound_push(simstate<R> *alg, const lopro &lp, const lopro_stages *stages,
                           simtask_info &info, int32_t kind)
{
  auto *tr = new simtransform;
  tr->kind = kind;
  tr->lo = alg ? alg->lo : lp.l;
  tr->up = alg ? alg->up : lp.u;
  if (stages && stages->built) tr->stages = stages;
  if (alg) {
    rxbound_apply(*tr, *alg);
    alg->recompute_primal();
    alg->dual_obj_opt.reset();
  }
  info.ticks += 32 * static_cast<int64_t>(lp.ntot);
  int32_t *ii = info.iinf;
  save_items(*tr, ii, {0, 1, 2, 3, 4, 5}, true);
  ii[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
  ii[SIM_IINF_DUAL_OBJ_NA] = 1;
  ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
  ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
  return tr;
}

template <class R>
void rxbound_apply(const simtransform &tr, simstate<R> &alg)
{
  if (!tr.stages) return;
  alg.lo = tr.stages->lo;
  alg.up = tr.stages->up;
  // A nonbasic column rests on its new bound: the side its status names
  // when the restricted set has it, else the one its reduced cost asks for.
  for (int32_t j = 0; j < alg.nt; ++j) {
    if (alg.where[j] >= 0) continue;
    const uint8_t k = alg.colsta[j];
    const bool fits = (!rests_on(k, true) || alg.lo[j] > -INF) &&
                      (!rests_on(k, false) || alg.up[j] < INF) &&
                      (k != SIM_EQ || alg.lo[j] == alg.up[j]) &&
                      (k != SIM_SB || (alg.lo[j] == -INF && alg.up[j] == INF));
    if (fits)
      alg.x[j] = alg.nbvalue(j);
    else
      alg.set_nonbasic(j);
  }
}

template <class R>
dualray_result dualray_check(const simstate<R> &alg, int32_t solsta)
{
  dualray_result out;
  if (solsta != SIM_SOLSTA_UNKNOWN && solsta != SIM_SOLSTA_OPTIMAL &&
      solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER && solsta != SIM_SOLSTA_DUAL_FEAS)
    return out;
  for (int32_t i = 0; i < alg.m; ++i) out.dobj += alg.rhs[i] * tov(alg.y[i]);
  for (int32_t j = 0; j < alg.nt; ++j) {
    const double d = tov(alg.s[j]);
    const uint8_t k = alg.colsta[j];
    const bool lower = sim_colsta_basic(k) ? d > 0.0 : sim_colsta_atlower(k);
    const bool upper = sim_colsta_basic(k) ? d < 0.0 : !lower && sim_colsta_atupper(k);
    if (lower && alg.lo[j] > -INF) out.dobj += alg.lo[j] * d;
    if (upper && alg.up[j] < INF) out.dobj += alg.up[j] * d;
    if (alg.lo[j] == -INF) out.dviol = std::max(out.dviol, d);
    if (alg.up[j] == INF) out.dviol = std::max(out.dviol, -d);
  }
  out.answer = out.dobj > 0.0 && out.dviol <= alg.td;
  return out;
}

template <class R>
simtransform *simtransform_push(sysenvt *sys, simstate<R> &alg, simtask_info &info, int32_t kind,
                                int32_t *solsta, const lopro_stages *stages)
{
  if (kind < SIM_TRANSFORM_DUALRAY || kind > SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY)
    return nullptr;
  if (kind == SIM_TRANSFORM_DUALRAY) return dualray_push(alg, info, solsta);
  if (sim_transform_restricted(kind)) return rxbound_push(&alg, alg.lp, stages, info, kind);
  if (kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS &&
      kind != SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR)
    SIM_RAISE(sys, SIM_RES_INTERNAL);
  simtransform *tr = pbray_make(alg, kind);
  pbray_apply(alg, *tr, info);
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
                      bool map_back, int32_t *solsta, const dualray_result *check)
{
  if (kind < SIM_TRANSFORM_DUALRAY || kind > SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY) return;
  simtransform *tr = *slot;
  *slot = nullptr;
  if (!tr) return;
  // The record goes on every way out, a raising pop included.
  struct release {
    simtransform *tr;
    ~release() { simtransform_free(tr); }
  } guard{tr};
  if (tr->kind == SIM_TRANSFORM_DUALBOUNDEDRAY || kind == SIM_TRANSFORM_DUALBOUNDEDRAY)
    SIM_RAISE(alg ? alg->sys : nullptr, SIM_RES_INTERNAL);
  if (info) {
    int32_t *ii = info->iinf;
    ii[SIM_IINF_INTERNALVIEW] = tr->internalview;
    ii[SIM_IINF_TASKCOMPATIBILITY_DUAL] = tr->compat_dual;
    ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = tr->compat_primal;
    for (int32_t k = 0; k < 4; ++k) ii[kSources[k]] = tr->source[k];
    ++ii[SIM_IINF_TASKINFOSOURCE_STAMP];
    ii[SIM_IINF_DUAL_OBJ_NA] = 1;
    ii[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
    ii[SIM_IINF_PRIMAL_OBJ_NA] = 1;
    info->ticks += 32 * static_cast<int64_t>(alg ? alg->nt : 0);
  }
  if (!alg) return;
  if (tr->kind == SIM_TRANSFORM_DUALRAY) {
    dualray_pop(*alg, *tr, map_back, solsta, check, info);
    return;
  }
  if (sim_transform_restricted(tr->kind)) {
    rxbound_pop(*alg, *tr, map_back, solsta, info);
    return;
  }
  pbray_pop(*alg, *tr, map_back, info);
}

template <class R>
void basis_status_from_s(simstate<R> &alg, int32_t mode)
{
  for (int32_t j = 0; j < alg.nt; ++j) alg.where[j] = -1;
  for (int32_t i = 0; i < alg.m; ++i) alg.where[alg.head[i]] = i;
  for (int32_t j = 0; j < alg.nt; ++j) {
    const double l = alg.lo[j], u = alg.up[j], d = tov(alg.s[j]);
    if (alg.where[j] >= 0) {
      alg.colsta[j] = siminit_basic_status(l, u, d, alg.td);
    } else if (mode != 2) {
      alg.colsta[j] = siminit_colsta_from_s(l, u, d, alg.td);
    } else if (l == u) {
      alg.colsta[j] = SIM_EQ;
    } else {
      double v = d;
      if (l == -INF) v = std::min(v, 0.0);
      if (u == INF) v = std::max(v, 0.0);
      alg.colsta[j] = v > alg.td ? SIM_LL : (v < -alg.td ? SIM_UL : SIM_SB);
    }
  }
  alg.count_basis_nnz();
}

#define SIM_TRANSFORM_INSTANCE(R)                                                                  \
  template simtransform *simtransform_push<R>(sysenvt *, simstate<R> &, simtask_info &, int32_t,   \
                                              int32_t *, const lopro_stages *);                    \
  template simtransform *rxbound_push<R>(simstate<R> *, const lopro &, const lopro_stages *,       \
                                         simtask_info &, int32_t);                                 \
  template void rxbound_apply<R>(const simtransform &, simstate<R> &);                             \
  template int64_t rxbound_dual_recovery<R>(                                                       \
      const lopro &, const lopro_stages &, const uint8_t *, const double *, const double *,        \
      double, std::vector<R> &, std::vector<R> &, std::vector<uint8_t> &, int64_t &, R *,          \
      const double *, const double *);                                                             \
  template void simtransform_pop<R>(simstate<R> *, simtask_info *, int32_t, simtransform **, bool, \
                                    int32_t *, const dualray_result *);                            \
  template dualray_result dualray_check<R>(const simstate<R> &, int32_t);                          \
  template pbray_result pbray_check<R>(const simtransform &, const simstate<R> &, double);         \
  template void basis_status_from_s<R>(simstate<R> &, int32_t);
SIM_TRANSFORM_INSTANCE(R64)
SIM_TRANSFORM_INSTANCE(R128)
