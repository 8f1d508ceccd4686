// Dual simplex of the engine. Phase 2 keeps the reduced costs feasible for
// the column statuses and removes primal infeasibilities of the basic
// columns: the leaving row has the largest squared infeasibility over its
// dual steepest-edge weight; the entering column comes from the
// bound-flipping ratio test with Harris tolerances, which passes the
// breakpoints of boxed columns (flipping them to their other bound) while
// the slope of the dual objective stays positive. Phase 1 solves the
// auxiliary problem in which every column is boxed ([-1000, 1000] for a free
// column, [0, 1] or [-1, 0] for a one-sided one, [0, 0] for a boxed one)
// with a zero right-hand side; its optimal basis is dual feasible for the
// problem unless the problem itself has no dual feasible point.
//
// Stalls: after each basis change the loop tracks the dual objective, the
// count of violated rows and the leaving columns. A stall first makes the
// relaxed set of bounds the pricing's view (while it waits); ten stalled
// iterations in a row perturb the costs of the nonbasic columns within their
// dual-feasible ranges, each time by a larger magnitude. The optimality
// check takes the perturbation off, and the loop goes on until the true
// costs confirm the optimum.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "cpub/sysenv.h"
#include "simng/import/bqueue.h"
#include "simng/simchangelist.h"
#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "simng/simstate.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();

// The width of the Harris pass of the dual ratio test in units of a
// column's dual tolerance. (Wider passes let more reduced costs pass the
// tolerance and shift their costs later: 2 took the netlib dual iterations
// from 40640 to 38594, pilot87 12850 to 10703, greenbea 4326 to 4489, but
// the miplib3 searches from 1522 branches to 1536, rgn 3 to 17; 0.5 took
// netlib to 45000.)
constexpr double kHarrisWidth = 1.0;

// The dual objective of st on its working data: bᵀy plus Σ v_j·s_j over the
// nonbasic columns, v_j the value the column rests on.
template <class R>
R dsim_objective(const simstate<R> &st)
{
  R d = 0.0;
  for (int32_t i = 0; i < st.m; ++i) d += R(st.rhs[i]) * st.y[i];
  for (int32_t j = 0; j < st.nt; ++j)
    if (st.where[j] < 0) d += st.x[j] * st.s[j];
  return d;
}

// The objective range: true when the dual objective D of the loop's point
// exceeds the limit M = MAX_DUAL_OBJ (less the objective constant) by more
// than the point's errors, so that every primal point has an objective
// above M. Tested when the running objective passed M and either the dual
// point was recomputed since the last test or D passed that test's target:
//  - with a cost shift or perturbation g in force, or reduced costs off
//    their signs, beyond TOL_S in all, D bounds another problem: the
//    target becomes the largest double (only a recomputed point tests
//    again);
//  - E = (1 + Σ|s_j|)·TOL_X is the objective error of a primal point within
//    TOL_X of its bounds; D − M ≤ E waits for the target 1.05·E + M;
//  - otherwise the dual residual r (at least 2⁻⁵²; 2⁻¹⁰⁴ in double-double)
//    within TOL_DSYS stops, and so does r·(primal magnitude) below
//    (D − M)·max(1, max |c|)·TOL_INFEAS; else the target is what would
//    make the latter hold.
template <class R>
bool dsim_objective_range(simstate<R> &st)
{
  const double *dp = st.set.dpar;
  const double limit = dp[SIM_DPAR_MAX_DUAL_OBJ] - st.dobj_const;
  if (!st.range_watch || !st.dobj_valid || !(st.dobj > limit)) return false;
  if (!(st.range_stamp < st.fresh_dual_iter || st.dobj > st.range_target)) return false;
  const lopro &lp = st.lp;
  st.range_stamp = st.iter;
  double g = 0.0;
  for (int32_t j = 0; j < st.nt; ++j) g = std::max(g, std::fabs(lp.c[j] - st.cost[j]));
  if (dp[SIM_DPAR_TOL_S] < g + st.sim_max_dual_infeasibility()) {
    st.range_target = std::numeric_limits<double>::max();
    return false;
  }
  const double d = tov(dsim_objective(st));
  double e = 1.0;
  for (int32_t j = 0; j < st.nt; ++j) e += std::fabs(tov(st.s[j]));
  e *= dp[SIM_DPAR_TOL_X];
  if (!(d - limit > e)) {
    st.range_target = 1.05 * e + limit;
    return false;
  }
  constexpr double floor = std::is_same_v<R, R64> ? 0x1p-52 : 0x1p-104;
  const double r = std::max(st.dual_residual(), floor);
  double cmax = 0.0, pmag = 0.0;
  for (int32_t j = 0; j < st.nt; ++j) {
    cmax = std::max(cmax, std::fabs(lp.c[j]));
    if (lp.l[j] > -INF) pmag = std::max(pmag, std::fabs(lp.l[j]));
    if (lp.u[j] < INF) pmag = std::max(pmag, std::fabs(lp.u[j]));
  }
  for (int32_t i = 0; i < st.m; ++i) pmag = std::max(pmag, std::fabs(lp.b[i]));
  const double w = std::max(1.0, cmax) * dp[SIM_DPAR_TOL_INFEAS];
  if (r <= dp[SIM_DPAR_TOL_DSYS] || r * pmag < (d - limit) * w) {
    st.stop_range = true;
    return true;
  }
  st.range_target = 1.05 * (r * pmag / w) + limit;
  return false;
}

// The limit test of the dual loops, in this order: the objective range,
// the iteration limit, the iteration cap of the run (a stall), the
// caller's poll (the task's tests the ticks, the run's setbacks against
// its allowance, the time and the callback). True when the loop must
// stop; the state's stop flags tell why.
template <class R>
bool dsim_check_limits(simstate<R> &st)
{
  return dsim_objective_range(st) || st.limit_reached();
}

// The violation of the leaving column p of row r recomputed from the row
// of the basis inverse and the pivot row: x_p = ρ_r·b − Σ α_rj·x_j over the
// nonbasic columns of the row; the result is lo_p − x_p when p leaves at
// its lower bound (σ > 0), x_p − up_p otherwise. A result ≤ 0 says that
// the updated x_p drifted: p is no longer violated.
template <class R>
double dsim_recompute_violation(const simstate<R> &st, int32_t r, int32_t sigma)
{
  R v = 0.0;
  for (int32_t i : st.rholist) v += st.rho[i] * R(st.rhs[i]);
  for (int32_t j : st.arowlist)
    if (st.where[j] < 0) v -= st.arow[j] * st.x[j];
  const int32_t p = st.head[r];
  return sigma > 0 ? st.lo[p] - tov(v) : tov(v) - st.up[p];
}

// The gradient weight of row r from its row of the basis inverse, exact
// whether or not the iteration goes on: w_r := ‖ρ_r‖².
template <class R>
void dsim_weight_from_row(simstate<R> &st, int32_t r, double wr)
{
  st.gsw[r] = std::max(wr, 1e-8);
  if (!st.gsw_marks.empty()) st.gsw_marks[r >> 5] &= ~(1u << (r & 31));
}

// Whether the weight of row r is an estimate still to be made exact.
template <class R>
bool dsim_weight_stale(const simstate<R> &st, int32_t r)
{
  return st.gsw_valid && !st.gsw_marks.empty() && ((st.gsw_marks[r >> 5] >> (r & 31)) & 1u) != 0;
}

// The exact weight of row r, ‖e_rᵀB⁻¹‖², through one transposed solve
// (work a zero-filled scratch of m numbers); clears its mark.
template <class R>
void dsim_refresh_weight(simstate<R> &st, int32_t r, std::vector<R> &work)
{
  work.resize(static_cast<size_t>(st.m), R(0.0));
  const int32_t code =
      sim_exact_rowweights(st.lp, st.fac, st.head.data(), 1, &r, nullptr, work.data(), 2, nullptr,
                           std::numeric_limits<int32_t>::max(), st.fac.work);
  if (code != SIM_TRM_OK) {
    simng_print_line(st.sys, "FACTOR RES: ", sim_trmcode_name(code));
    SIM_RAISE(st.sys, SIM_RES_INTERNAL);
  }
  dsim_weight_from_row(st, r, tov(work[r]));
  work[r] = R(0.0);
  ++st.num_premature_weights;
}

// A dual step that came out negative is taken as 0: the entering column's
// reduced cost moves into its working cost, so that it enters at 0.
template <class R>
void dsim_shift_entering_cost(simstate<R> &st, int32_t q)
{
  st.dsim_shift_cost(q);
}
}  // namespace

template <class R>
bool simstate<R>::pivot_below_rounding(int32_t q, double rhomax)
{
  const double a = std::fabs(tov(arow[q]));
  double amax = 1.0;  // a logical's +1
  if (q < lp.n) {
    amax = 0.0;
    for (int64_t k = lp.cbeg[q]; k < lp.cbeg[q + 1]; ++k)
      amax = std::max(amax, std::fabs(lp.cval[k]));
  }
  if (a < sim_rounding_floor(rhomax * amax)) return true;
  if (!(a < tpiv)) return false;
  // The new basis's inverse holds ρ/α in row r and B⁻¹a_q·ρ/α beside it:
  // a pivot below the pivot tolerance is also judged against the column
  // of the basis inverse (solved again by the exchange, when taken).
  for (int32_t i : collist) col[i] = 0.0;
  solve_column(q, collist);
  double dmax = 0.0;
  for (int32_t i : collist) dmax = std::max(dmax, std::fabs(tov(col[i])));
  return a < sim_rounding_floor(rhomax * dmax);
}

template <class R>
int32_t simstate<R>::dual_ratio(int32_t sigma, double delta, std::vector<int32_t> &flips)
{
  // The pivot row's entry α_q = Σ ρ_i a_iq is made of the view's doubles,
  // and so is ρ, the row of the basis inverse: ρ's entries are known to
  // the rounding of its largest one, and an entry below the rounding of
  // that largest entry times the column's largest is the rounding of the
  // doubles. A double-double test, whose floor lies far below it, took
  // such an entry for a pivot (1e-17, from entries of ρ of 1e-17 beside
  // one of 1.7, the rows of a scaled copy of a row both binding) into a
  // basis the factor found singular and repaired, and again after each
  // repair, until the setbacks stopped the run undecided. Such an entry is
  // no pivot: it counts as 0 and the test runs again without it.
  double rhomax = 0.0;
  for (int32_t i : rholist) rhomax = std::max(rhomax, std::fabs(tov(rho[i])));
  for (;;) {
    const int32_t q = dual_ratio_pass(sigma, delta, flips);
    if (q < 0 || !pivot_below_rounding(q, rhomax)) return q;
    arow[q] = 0.0;
    flips.clear();
  }
}

template <class R>
int32_t simstate<R>::dual_ratio_pass(int32_t sigma, double delta, std::vector<int32_t> &flips)
{
  // (The long step of dsim_step, a budget 0.95·S − 0.01 with the entering
  // column scored by 100^(θ/u)·|α|/‖a‖, takes 9% fewer iterations on
  // netlib, but multiplies the branches of the mixed-integer searches; it
  // serves when long_step is set, see simstate.h.)
  // The pivot tolerance is relative to the row's largest entry when that is
  // below one. When it leaves no entering column, the test runs again down
  // to a floor the number type can still trust before the row counts as a
  // proof of infeasibility.
  const double floor = sizeof(R) == sizeof(double) ? 1e-11 : 1e-18;
  if (long_step && !avoid) return dual_ratio_long(sigma, delta, floor, flips);
  // The pivot row lists nonbasic columns only.
  double amax = 0.0;
  for (int32_t j : arowlist) amax = std::max(amax, std::fabs(tov(arow[j])));
  const double piv = std::max(tpiv * std::min(1.0, amax), floor);
  const int32_t q = dual_ratio_at(sigma, delta, piv, flips);
  if (q >= 0 || piv <= floor) return q;
  flips.clear();
  return dual_ratio_at(sigma, delta, floor, flips);
}

template <class R>
int32_t simstate<R>::dual_ratio_long(int32_t sigma, double delta, double floor,
                                     std::vector<int32_t> &flips)
{
  if (colnorm.empty()) kernel_ticks += lp.make_colnorm(colnorm);
  // One pass over the row finds its largest entry and hands the test only
  // the entries that can be breakpoints at the floor (a pivot above it,
  // towards a bound the column may leave); both tolerances' tests read
  // the same list.
  if (step_index.size() < arowlist.size()) {
    step_index.resize(arowlist.size());
    step_pivot.resize(arowlist.size());
    step_dj.resize(arowlist.size());
  }
  double amax = 0.0;
  // The pivot row lists nonbasic columns only.
  const auto nrow = static_cast<int32_t>(arowlist.size());
  int32_t n = 0;
  // Without a branch per entry: each entry is written at the end of the
  // list and kept there when it may break (a nonbasic column off the
  // bound bit the sign names: status bit 1 for a < 0, bit 2 otherwise,
  // and EQ has both), the test of dsim_step::may_break.
  for (int32_t j : arowlist) {
    const double a = sigma * tov(arow[j]), m = std::fabs(a);
    amax = std::max(amax, m);
    const int32_t bits = a < 0.0 ? SIM_UL | SIM_BS : SIM_LL | SIM_BS;
    const bool keep = (m > floor) & ((colsta[j] & bits) == 0);
    step_index[n] = j;
    step_pivot[n] = a;
    step_dj[n] = tov(s[j]);
    n += keep;
  }
  const double piv = std::max(tpiv * std::min(1.0, amax), floor);
  dsim_step_input in;
  in.colsta = colsta.data();
  in.lo = lo.data();
  in.up = up.data();
  in.norm = colnorm.data();
  in.tol_harris = kHarrisWidth * td;
  in.tol_breakpoint = piv;
  in.tol_s_ray = set.dpar[SIM_DPAR_TOL_S_RAY];
  // The leaving variable lies above its upper limit (σ < 0): direction 1.
  // Its status is BS (the marked statuses of the purification take the
  // grouped test), so it offers no breakpoint of its own.
  in.leaving = -1;
  in.direction = sigma < 0 ? 1 : 0;
  in.nrow = nrow;
  in.breakable = true;
  in.ncand = n;
  in.index = step_index.data();
  in.pivot = step_pivot.data();
  in.dj = step_dj.data();
  int32_t q = dsim_step::select(in, step_work, delta, rand_state[1], step_res, &kernel_ticks);
  if (q < 0 && piv > floor) {
    in.tol_breakpoint = floor;
    q = dsim_step::select(in, step_work, delta, rand_state[1], step_res, &kernel_ticks);
  }
  if (q < 0) return -1;
  flips.insert(flips.end(), step_res.flip_pos.begin(), step_res.flip_pos.end());
  flips.insert(flips.end(), step_res.flip_neg.begin(), step_res.flip_neg.end());
  // The dual objective's gain along the step: the slope the flips left.
  ratio_slope = step_res.slope;
  ratio_gain = 0.0;
  ratio_at = 0.0;
  return q;
}

template <class R>
int32_t simstate<R>::dual_ratio_at(int32_t sigma, double delta, double piv,
                                   std::vector<int32_t> &flips)
{
  // The candidates live in the first nc entries of a work array sized
  // once for the row's longest list; passed groups are squeezed out in
  // place, the others keeping their order.
  if (ratio_cands.size() < arowlist.size()) ratio_cands.resize(arowlist.size());
  simdual_cand *cands = ratio_cands.data();
  size_t nc = 0;
  for (int32_t j : arowlist) {
    const double a = sigma * tov(arow[j]);
    if (std::fabs(a) < piv) continue;
    const double d = tov(s[j]);
    switch (colsta[j]) {
    case SIM_LL:
      if (a < 0.0) cands[nc++] = {j, std::max(d, 0.0) / -a, (d + kHarrisWidth * tdc[j]) / -a, -a};
      break;
    case SIM_UL:
      if (a > 0.0) cands[nc++] = {j, std::max(-d, 0.0) / a, (-d + kHarrisWidth * tdc[j]) / a, a};
      break;
    case SIM_SB: {
      const double r = d * a < 0.0 ? std::fabs(d) / std::fabs(a) : 0.0;
      cands[nc++] = {j, r, r + kHarrisWidth * tdc[j] / std::fabs(a), std::fabs(a)};
      break;
    }
    default: break;
    }
  }
  double slope = delta;
  ratio_slope = slope;
  ratio_gain = 0.0;
  ratio_at = 0.0;
  while (nc > 0) {
    double hmax = INF, rmin = INF;
    for (size_t k = 0; k < nc; ++k) {
      hmax = std::min(hmax, cands[k].harris);
      rmin = std::min(rmin, cands[k].ratio);
    }
    hmax = std::max(hmax, rmin);
    double drop = 0.0;
    bool allboxed = true;
    int32_t best = -1;
    double bestmag = 0.0;
    for (size_t k = 0; k < nc; ++k) {
      const simdual_cand &c = cands[k];
      if (c.ratio > hmax) continue;
      if (boxed(c.j))
        drop += c.mag * (up[c.j] - lo[c.j]);
      else
        allboxed = false;
      const double mag = avoid && avoid[c.j] ? 1e-3 * c.mag : c.mag;
      // Ties go to the smaller ratio, then to the lowest column, whatever
      // order the product gave.
      if (mag > bestmag || (mag == bestmag && best >= 0 &&
                            (c.ratio < cands[best].ratio ||
                             (c.ratio == cands[best].ratio && c.j < cands[best].j)))) {
        bestmag = mag;
        best = static_cast<int32_t>(k);
      }
    }
    // Passing the group must leave the slope clearly positive; a group
    // that uses it up exactly holds the entering column. A passed group's
    // breakpoints lie below every later one, the step among them, so the
    // step leaves each flipped column's reduced cost with the sign of its
    // new bound and no cost shift is needed for them.
    if (allboxed && slope - drop > tp) {
      if (rmin > ratio_at) {
        ratio_gain += slope * (rmin - ratio_at);
        ratio_at = rmin;
      }
      slope -= drop;
      ratio_slope = slope;
      size_t keep = 0;
      for (size_t k = 0; k < nc; ++k) {
        if (cands[k].ratio <= hmax)
          flips.push_back(cands[k].j);
        else
          cands[keep++] = cands[k];
      }
      nc = keep;
      continue;
    }
    return cands[best].j;
  }
  return -1;
}

template <class R>
void simstate<R>::dual_certificate(int32_t r, int32_t sigma)
{
  // y* = -σ ρ_r: moving along it keeps every reduced cost of a one-sided
  // column on its feasible side and raises the dual objective.
  ray_y.assign(m, R(0.0));
  for (int32_t i = 0; i < m; ++i) ray_y[i] = sigma > 0 ? -rho[i] : rho[i];
  (void)r;
}

template <class R>
void simstate<R>::dual_clear()
{
  for (int32_t i = 0; i < m; ++i) {
    rho[i] = 0.0;
    col[i] = 0.0;
    tau[i] = 0.0;
  }
  rholist.clear();
  collist.clear();
  taulist.clear();
  // The split copies follow the exchanges of the loops; other changes of
  // the basis (a new one installed, a factor's repair) are taken up here.
  const auto basic = [this](int32_t j) { return (colsta[j] & 4) != 0; };
  rows_split.sync(basic);
  ordinary_split.sync(basic);
  if (groups_split.ready && static_cast<int32_t>(pwl_basic.size()) == lp.numpwl)
    groups_split.sync([this](int32_t g) { return pwl_basic[g] != 0; });
}

namespace {
// The pieces of a group share one column: when a piece of the group is
// basic, ρ_rᵀa of every other piece is exactly 1 for the group of the
// leaving column (the basic piece of row r) and exactly 0 for any other
// group (its column is that of a basic column at another row). The pivot
// row takes those values in place of the products' rounded ones: the
// listed pieces of groups with a basic piece are dropped, and the other
// pieces of the leaving column's group take 1 (each listed piece and each
// piece of that group looked at once). A row formed by the group products
// (grouped) holds no piece of a group with a basic piece, and the pass
// over its list is only counted.
template <class R>
void dsim_group_pivot_entries(simstate<R> &st, int32_t r, bool grouped)
{
  const lopro &lp = st.lp;
  if (lp.numpwl == 0) return;
  if (static_cast<int32_t>(st.pwl_basic.size()) != lp.numpwl) st.pwl_basic_sync();
  const int32_t p = st.head[r];
  const int32_t gl = lp.colpwl[p];
  st.fac.work += static_cast<int64_t>(st.arowlist.size());
  if (!grouped) {
    size_t n = 0;
    for (const int32_t j : st.arowlist) {
      const int32_t g = lp.colpwl[j];
      if (g >= 0 && g != gl && st.pwl_basic[g] != 0) {
        st.arow[j] = 0.0;
        continue;
      }
      st.arowlist[n++] = j;
    }
    st.arowlist.resize(n);
  }
  if (gl < 0) return;
  const int32_t f = lp.pwlfirst[gl], e = f + lp.pwlsize[gl];
  st.fac.work += e - f;
  for (int32_t k = f; k < e; ++k) {
    if (k == p) continue;
    if (st.arow[k] == R(0.0)) st.arowlist.push_back(k);
    st.arow[k] = 1.0;
  }
}
}  // namespace

template <class R>
double simstate<R>::dual_row(int32_t r)
{
  for (int32_t i : rholist) rho[i] = 0.0;
  rho[r] = 1.0;
  fac.btran(rho.data(), &r, 1);
  rholist.assign(fac.result(), fac.result() + fac.nresult());
  double wr = 0.0;
  for (int32_t i : rholist) {
    const double v = tov(rho[i]);
    wr += v * v;
  }
  const bool grouped = pivot_row(rholist.data(), static_cast<int32_t>(rholist.size()));
  dsim_group_pivot_entries(*this, r, grouped);
  return wr;
}

namespace {
// Exact weights for the rows of an entering column with fewer than three
// nonzeros: one transposed solve per such row in place of the column solve
// of τ. (Switched on: netlib dual iterations unchanged at 41549, but the
// miplib3 searches took 1626 branches instead of 1614, dcmulti 145 to 157.)
constexpr bool kExactRowWeights = false;

// For each row i of rows (other than r): ρ_i = e_iᵀB⁻¹ with the factor of
// the basis before the exchange; w_i := ‖ρ_i‖² and τ_i := ρ_i·ρ_r (over the
// shorter of the two nonzero lists), so that the update of the weights
// starts from the exact value. work is a zero vector of m entries and is
// left so.
template <class R>
void dsim_exact_row_weights(simfactor<R> &fac, const std::vector<int32_t> &rows, int32_t r,
                            const std::vector<R> &rho, const std::vector<int32_t> &rholist,
                            std::vector<double> &w, std::vector<R> &tau,
                            std::vector<int32_t> &taulist, std::vector<R> &work)
{
  for (int32_t i : taulist) tau[i] = 0.0;
  taulist.clear();
  if (work.size() < tau.size()) work.assign(tau.size(), R(0.0));
  for (int32_t i : rows) {
    if (i == r) continue;
    work[i] = 1.0;
    fac.btran(work.data(), &i, 1);
    const int32_t nz = fac.nresult();
    const int32_t *list = fac.result();
    R wi = 0.0, ti = 0.0;
    for (int32_t k = 0; k < nz; ++k) wi += work[list[k]] * work[list[k]];
    if (static_cast<size_t>(nz) < rholist.size()) {
      for (int32_t k = 0; k < nz; ++k) ti += work[list[k]] * rho[list[k]];
    } else {
      for (int32_t k : rholist) ti += work[k] * rho[k];
    }
    for (int32_t k = 0; k < nz; ++k) work[list[k]] = 0.0;
    w[i] = tov(wi);
    tau[i] = ti;
    taulist.push_back(i);
  }
}
}  // namespace

template <class R>
dual_exchange_result simstate<R>::dual_exchange(int32_t r, int32_t q, int32_t sigma, double bound,
                                                double wr, const std::vector<int32_t> &flips)
{
  for (int32_t i : collist) col[i] = 0.0;
  solve_column(q, collist);
  const double arq = tov(arow[q]), crq = tov(col[r]);
  if (std::fabs(arq - crq) > 1e-8 * (1.0 + std::fabs(crq)) || crq == 0.0) {
    ++setbacks;
    if (setbacks > 1000) return DUAL_EXCHANGE_TROUBLE;
    if (fac.netas() > 0) {
      refactor();
      if (dsim_make_dualfeas()) recompute_primal();
      return DUAL_EXCHANGE_RETRY;
    }
    if (crq == 0.0) return DUAL_EXCHANGE_TROUBLE;
  }
  const int32_t p = head[r];
  // Dual step: s_j += t·σ·α_rj, zero at q.
  const R aq = sigma > 0 ? arow[q] : -arow[q];
  R t = -s[q] / aq;
  if (!flips.empty()) dsim_shift_flipped_costs(flips);
  if (t < R(0.0)) {
    dsim_shift_entering_cost(*this, q);
    t = 0.0;
  }
  dsim_update_duals(p, q, sigma, t);
  if (!flips.empty()) {
    dsim_flip_statuses(flips);
    flip_delta_x(flips);
    dsim_apply_flips(flips);
  }
  dsim_update_primals(r, p, q, bound);
  if (kExactRowWeights && collist.size() < 3) {
    static thread_local std::vector<R> work;
    dsim_exact_row_weights(fac, collist, r, rho, rholist, gsw, tau, taulist, work);
  } else {
    dsim_weights_solve();
  }
  dsim_update_weights(r, crq, wr);
  dsim_swap_basis(r, p, q, sigma);
  return DUAL_EXCHANGE_DONE;
}

template <class R>
void simstate<R>::dsim_update_duals(int32_t p, int32_t q, int32_t sigma, const R &t)
{
  if (t != R(0.0)) {
    const R st = sigma > 0 ? t : -t;
    for (int32_t j : arowlist) s[j] += st * arow[j];
    for (int32_t i : rholist) y[i] -= st * rho[i];
  }
  // The leaving column's reduced cost moves by the step: from 0, unless
  // the dual point is a certificate being purified.
  s[q] = 0.0;
  const R sp = sigma > 0 ? t : -t;
  s[p] = keep_dual ? s[p] + sp : sp;
  last_step = tov(t);
}

template <class R>
void simstate<R>::dsim_flip_statuses(const std::vector<int32_t> &flips)
{
  for (int32_t j : flips) colsta[j] = colsta[j] == SIM_LL ? SIM_UL : SIM_LL;
}

// The right-hand side's rows are listed as the flipped columns are added
// (a row whose sum cancelled and grew again comes twice), so that neither
// the solve nor the update sweeps all rows; the list is sorted and freed
// of repeats and of exact zeros, which gives the solve the very list (and
// so the very result) a sweep would. When the columns' entries reach an
// eighth of the rows the sweep is the cheaper way to that list.
template <class R>
void simstate<R>::flip_delta_x(const std::vector<int32_t> &flips)
{
  fliprows.clear();
  for (int32_t j : flips) {
    const R t = R(nbvalue(j)) - x[j];
    if (j >= lp.n) {
      const int32_t i = j - lp.n;
      if (dx[i] == R(0.0)) fliprows.push_back(i);
      dx[i] += t;
      continue;
    }
    for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) {
      const int32_t i = lp.cidx[k];
      if (dx[i] == R(0.0)) fliprows.push_back(i);
      dx[i] += t * R(lp.cval[k]);
    }
  }
  if (8 * fliprows.size() >= static_cast<size_t>(m)) {
    fac.ftran(dx.data());
  } else {
    std::sort(fliprows.begin(), fliprows.end());
    size_t n = 0;
    for (size_t k = 0; k < fliprows.size(); ++k) {
      const int32_t i = fliprows[k];
      if (dx[i] != R(0.0) && (n == 0 || fliprows[n - 1] != i)) fliprows[n++] = i;
    }
    fac.ftran(dx.data(), fliprows.data(), static_cast<int32_t>(n));
  }
  // The solve leaves dx zero outside the rows it lists.
  fliprows.assign(fac.result(), fac.result() + fac.nresult());
}

template <class R>
void simstate<R>::dsim_apply_flips(const std::vector<int32_t> &flips)
{
  for (int32_t j : flips) x[j] = nbvalue(j);
  for (int32_t i : fliprows) {
    x[head[i]] -= dx[i];
    dx[i] = 0.0;
  }
}

template <class R>
void simstate<R>::dsim_update_primals(int32_t r, int32_t p, int32_t q, double bound)
{
  const R theta = (x[p] - R(bound)) / col[r];
  for (int32_t i : collist)
    if (col[i] != R(0.0)) x[head[i]] -= theta * col[i];
  x[q] += theta;
  x[p] = bound;
}

// τ = B⁻¹ρ_r in full. The update reads τ only at the nonzeros of the
// entering column, but the partial forward solve for just those entries
// does not pay here: taken when twice their count is below ρ_r's, it
// served 1066 of pilot87's 12849 weight solves and did slightly more work
// (72.55 against 72.49 G units, same iterations), with looser rules more
// (82.5 G units at wanted < listed, 106 G at wanted < 2·listed); its
// rounding moved degen3 from 1980 to 2031 iterations.
template <class R>
void simstate<R>::dsim_weights_solve()
{
  for (int32_t i : taulist) tau[i] = 0.0;
  for (int32_t i : rholist) tau[i] = rho[i];
  fac.ftran(tau.data(), rholist.data(), static_cast<int32_t>(rholist.size()));
  taulist.assign(fac.result(), fac.result() + fac.nresult());
}

// The factor's refactorization-for-speed rule, on top of the fixed count
// of updates between factorizations (the loop's refactor_freq). Switched
// on, it factored pilot87 anew after 66 updates on average (94 of its
// factorizations) and took the netlib dual set from 38182 to 37946
// iterations (pilot87 12850 -> 12122, but degen3 1980 -> 2078, greenbea
// 4972 -> 5097) and lost time (pilot87 6.0 -> 8.3 s, degen3 0.43 ->
// 0.69 s side by side): per iteration the new factors cost more than the
// work units of the rule say.
constexpr bool kSpeedRefactor = false;

template <class R>
void simstate<R>::dsim_swap_basis(int32_t r, int32_t p, int32_t q, int32_t sigma)
{
  head[r] = q;
  where[q] = r;
  where[p] = -1;
  colsta[q] = SIM_BS;
  colsta[p] = lo[p] == up[p] ? SIM_EQ : (sigma > 0 ? SIM_LL : SIM_UL);
  exchange_marks(p, q);
  update_refused = !fac.update(r);
  if (update_refused) {
    ++num_update_refused;
    // A full update file only asks for a fresh factor; any other refusal
    // is a basis the factor cannot carry on: a setback, counted as a
    // singular basis.
    if (fac.update_trm != SIM_TRM_RECOMPUTE) {
      ++setbacks;
      ++num_singular_bases;
    }
  }
  if (update_refused || (kSpeedRefactor && fac.refactor_pays())) {
    refactor();
    if (dsim_make_dualfeas()) recompute_primal();
  }
}

// The updated weights keep a floor that the exchange proves: the new row i
// of the basis inverse, ρ_i − f_i ρ_r with f_i = α_iq/α_rq, gives −f_i
// against the leaving column a_p, so its weight is at least f_i²/‖a_p‖²
// (never below 1e-8). Updates that lose digits on ill-conditioned bases
// would otherwise leave rows far below their true weight, and the pricing
// takes them too early (netlib dual iterations 41549 -> 40640, pilot87
// 13733 -> 12850; a floor of 1e-4 on top took 48621). The unit weights of a
// loaded basis (not gsw_valid) keep the plain floor: the node solves of the
// mixed-integer searches run on them, and the bound there took the miplib3
// set from 1522 branches to 2147 (enigma 534 to 978).
template <class R>
void simstate<R>::dsim_update_weights(int32_t r, double crq, double wr)
{
  const int32_t p = head[r];
  double a2 = p >= lp.n ? 1.0 : 0.0;
  if (p < lp.n)
    for (int64_t k = lp.cbeg[p]; k < lp.cbeg[p + 1]; ++k) a2 += lp.cval[k] * lp.cval[k];
  const double inva = a2 > 0.0 ? 1.0 / a2 : 0.0;
  for (int32_t i : collist) {
    if (i == r) continue;
    const double f = tov(col[i]) / crq;
    if (f == 0.0) continue;
    const double floor = gsw_valid ? std::max(f * f * inva, 1e-8) : 1e-8;
    gsw[i] = std::max(gsw[i] + f * (f * wr - 2.0 * tov(tau[i])), floor);
  }
  gsw[r] = std::max(wr / (crq * crq), 1e-8);
}

// The stall tracking of the dual loop: the dual objective has not grown
// beyond its best by a relative 1e-10 while the count of violated rows did
// not fall below its smallest, and the leaving column was met before since
// (or too many were met): the stall count rises; a new leaving column
// clears it, a new smallest count of violated rows empties the list.
template <class R>
void simstate<R>::dsim_track_progress(int32_t p, int32_t nrows)
{
  // The dual objective's gain along the step: the slope before each group
  // of flipped breakpoints up to it, the slope left after the last one.
  if (!dprogress_valid) dsim_progress_init();
  if (!dobj_valid) {
    dobj = tov(dsim_objective(*this));
    dobj_valid = true;
  }
  dobj += ratio_gain + ratio_slope * std::max(0.0, last_step - ratio_at);
  if (dobj > dprogress_best) {
    dprogress_best = dobj + 1e-10 * std::max(std::fabs(dobj), 1.0);
    dprogress_iter = iter;
    dprogress_limit = std::numeric_limits<int32_t>::max();
    return;
  }
  if (dprogress_limit >= nrows) {
    dprogress_limit = nrows - 1;
    fac.work += 68 * dprogress_set.clear();
    return;
  }
  fac.work += 64;
  const auto cap = static_cast<size_t>(std::max(500.0, 0.05 * m));
  if (dprogress_set.has(p) || dprogress_set.size() > cap) {
    ++dprogress_count;
  } else {
    dprogress_set.add(p);
    dprogress_count = 0;
  }
}

template <class R>
void simstate<R>::dsim_progress_init()
{
  dprogress_best = -std::numeric_limits<double>::max();
  dprogress_iter = std::numeric_limits<int32_t>::max();
  dprogress_limit = std::numeric_limits<int32_t>::max();
  dprogress_count = 0;
  dprogress_set.reset(nt);
  dprogress_valid = true;
}

template <class R>
void simstate<R>::dsim_progress_restart()
{
  if (set.ipar[SIM_IPAR_SIMDEBUG_LOG] != 0)
    sysenv_printf(sys, "Dual progress stalled at iter %lli (best objective %.12e at iter %lli)\n",
                  static_cast<long long>(iter), dprogress_best,
                  static_cast<long long>(dprogress_iter));
  dprogress_best = -std::numeric_limits<double>::max();
  dprogress_iter = std::numeric_limits<int32_t>::max();
  dprogress_count = 0;
}

template <class R>
bool simstate<R>::stall_reaction()
{
  if (dprogress_count <= 0) return false;
  if (gradient == 0) {
    gradient = 2;
    dsim_progress_restart();
    ++progress_stalls;
    return false;
  }
  if (dprogress_count < 10) return false;
  bool moved = false;
  if (set.ipar[SIM_IPAR_STALLSTRATEGY] == 0) {
    moved = dsim_normalize_pwl() > 0;
    dsim_perturb_costs(pert_scale);
    pert_scale *= pert_heating;
  }
  dsim_progress_restart();
  ++setbacks;
  ++progress_stalls;
  return moved;
}

template <class R>
void simstate<R>::dsim_pwl_flip_lists(std::vector<int32_t> &tolower, std::vector<int32_t> &toupper)
{
  tolower.clear();
  toupper.clear();
  const double t = set.dpar[SIM_DPAR_TOL_S];
  // A nonbasic piece rests on its upper bound with status bit 0 (UL, EQ),
  // on its lower bound with bit 1 (LL, EQ).
  const auto at_upper = [this](int32_t k) { return where[k] < 0 && (colsta[k] & 1) != 0; };
  const auto at_lower = [this](int32_t k) { return where[k] < 0 && (colsta[k] & 2) != 0; };
  if (lp.numpwl > 0 && static_cast<int32_t>(pwl_basic.size()) != lp.numpwl) pwl_basic_sync();
  for (int32_t g = 0; g < lp.numpwl; ++g) {
    const int32_t f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
    // A group with a basic piece (its byte) has that piece as its active
    // one.
    int32_t a = e;
    for (int32_t k = f; pwl_basic[g] != 0 && k < e && a == e; ++k) {
      ++fac.work;
      if (where[k] >= 0) a = k;
    }
    int32_t b = a + 1;
    if (a == e) {
      a = f;
      while (a < e && tov(s[a]) < -t) ++a;
      b = a;
      while (b < e && !(tov(s[b]) > t)) ++b;
      if (b > a + 1) {
        int32_t i = a;
        while (i < b && at_upper(i)) ++i;
        int32_t d = b;
        bool skip = false;
        if (i < b) {
          d = i;
          for (int32_t k = i; k < b; ++k)
            if (!at_lower(k)) d = k + 1;
          if (d == i) {
            a = b = i;
            skip = true;
          }
        }
        if (!skip && d - i >= 2) {
          // The split keeps the group's value: pieces go to their upper
          // bound from i on while that brings Σ l_k + moved widths no
          // farther from Σ x_k. (A piece with an infinite bound in the
          // range gives no split: the range keeps its statuses.)
          double S = 0.0, F = 0.0;
          bool finite = true;
          for (int32_t k = i; k < d; ++k) {
            fac.work += 16;
            S += tov(x[k]);
            F += lo[k];
            finite = finite && lo[k] > -INF && up[k] < INF;
          }
          if (finite) {
            int32_t split = i;
            while (split < d) {
              const double F2 = F + (up[split] - lo[split]);
              if (std::fabs(F2 - S) > std::fabs(F - S)) break;
              F = F2;
              ++split;
            }
            a = b = split;
          } else {
            a = i;
            b = d;
          }
        } else if (!skip) {
          a = i;
          b = d;
        }
      }
    }
    for (int32_t k = f; k < a; ++k)
      if (where[k] < 0 && !at_upper(k) && up[k] < INF) toupper.push_back(k);
    for (int32_t k = b; k < e; ++k)
      if (where[k] < 0 && !at_lower(k) && lo[k] > -INF) tolower.push_back(k);
  }
}

template <class R>
int32_t simstate<R>::dsim_normalize_pwl()
{
  if (lp.numpwl == 0) return 0;
  std::vector<int32_t> tolower, toupper;
  dsim_pwl_flip_lists(tolower, toupper);
  if (tolower.empty() && toupper.empty()) return 0;
  // The pieces take their new statuses first: flip_delta_x and
  // dsim_apply_flips move each column to the bound its status names.
  std::vector<int32_t> moved;
  moved.reserve(tolower.size() + toupper.size());
  for (int32_t k : tolower) {
    colsta[k] = lo[k] == up[k] ? SIM_EQ : SIM_LL;
    moved.push_back(k);
  }
  for (int32_t k : toupper) {
    colsta[k] = lo[k] == up[k] ? SIM_EQ : SIM_UL;
    moved.push_back(k);
  }
  flip_delta_x(moved);
  dsim_apply_flips(moved);
  ++dual_stamp;
  dobj_valid = false;
  num_pwl_normalized += static_cast<int64_t>(moved.size());
  return static_cast<int32_t>(moved.size());
}

template <class R>
double simstate<R>::rand01()
{
  return sim_xorshift_draw(rand_state[1]);
}

// The shift w of s_j keeps its sign feasible for the status: s_j + w ≥ 0 at
// a lower bound, ≤ 0 at an upper one. It is drawn from an interval of
// half-width min(|c_j|, x) + x around the point of that range nearest 0,
// both ends pulled towards 0 by up to x/2, and then pushed x/2 away from 0,
// so that no perturbed reduced cost stays at 0. A column without an upper
// (lower) bound prefers a negative (positive) shift when its mirror image
// is in the range.
//
// The pieces of a group are not perturbed one by one: shifts drawn for
// each piece alone break the order of their costs (a group's costs do not
// decrease from piece to piece), and with it the convex order the loop
// and the group normalisation rely on; nor is a group with a basic piece
// perturbed. A group without a basic piece is perturbed in two runs that
// keep each shifted piece strictly on its side of its neighbour, by a
// margin of 2⁻⁵² of the gap: the pieces at their upper bound before the
// first piece that is not, from the last of them down, below the next
// piece's reduced cost and cost; the pieces at their lower bound after the
// last piece that is not, from the first of them up, above the previous
// piece's. The pieces between the runs keep their costs.
template <class R>
void simstate<R>::dsim_perturb_costs(double scale)
{
  constexpr double BIG = std::numeric_limits<double>::max();
  const double xm = scale * (sizeof(R) == sizeof(double) ? 1e-8 : 1e-16);
  const auto toward0 = [xm](double v) {
    const double d = std::min(std::fabs(v), 0.5 * xm);
    return v < 0.0 ? v + d : v - d;
  };
  // The shift of j drawn in [rlo, rhi] (steps 2 to 4 above), before any
  // mirror of a column without one of its bounds.
  const auto draw = [&](int32_t j, double rlo, double rhi, double &L, double &U) {
    const double b = std::min(std::max(rlo, 0.0), rhi);
    const double h = std::min(std::fabs(cost[j]), xm) + xm;
    L = toward0(std::max(rlo, b - h));
    U = toward0(std::min(rhi, b + h));
    const double w = L + (U - L) * rand01();
    return w + (w < 0.0 ? -0.5 * xm : 0.5 * xm);
  };
  if (pert.empty()) pert.assign(nt, 0.0);  // made on the first perturbation
  // The running dual objective (while the loop keeps one) follows the
  // shift of the term v_j·s_j, v_j the bound j rests on (128 ticks).
  const auto apply = [this](int32_t j, double w) {
    s[j] += w;
    cost[j] += w;
    if (pert[j] == 0.0) pert_list.push_back(j);
    pert[j] += w;
    perturb_c = std::max(perturb_c, std::fabs(pert[j]));
    if (dobj_valid) {
      dobj += w * nbvalue(j);
      fac.work += 128;
    }
  };
  const bool grouped = lp.numpwl > 0 && static_cast<int32_t>(lp.colpwl.size()) >= nt;
  // Ticks: 64 per fixed column, 128 per other column left alone, 192 per
  // perturbed one without an upper bound and 256 with one.
  for (int32_t j = 0; j < nt; ++j) {
    const uint8_t st = colsta[j];
    fac.work += lo[j] == up[j] ? 64 : 128;
    if (where[j] >= 0 || (st != SIM_LL && st != SIM_UL) || lo[j] == up[j]) continue;
    if (grouped && lp.colpwl[j] >= 0) continue;
    const bool hl = lo[j] > -INF, hu = up[j] < INF;
    if (!hl && !hu) continue;
    fac.work += hu ? 128 : 64;
    const double sj = tov(s[j]);
    const double rlo = st == SIM_UL ? -BIG : -sj, rhi = st == SIM_LL ? BIG : -sj;
    double L = 0.0, U = 0.0;
    double w = draw(j, rlo, rhi, L, U);
    if (!hu && w > 0.0 && -w >= L) w = -w;
    if (!hl && w < 0.0 && -w <= U) w = -w;
    apply(j, w);
  }
  if (grouped) {
    if (static_cast<int32_t>(pwl_basic.size()) != lp.numpwl) pwl_basic_sync();
    // A nonbasic piece rests on its upper bound with status bit 0 (UL,
    // EQ), on its lower bound with bit 1 (LL, EQ).
    const auto at_upper = [this](int32_t k) { return where[k] < 0 && (colsta[k] & 1) != 0; };
    const auto at_lower = [this](int32_t k) { return where[k] < 0 && (colsta[k] & 2) != 0; };
    const auto eps = [](double gap) { return 0x1.0p-52 * std::max(1.0, std::fabs(gap)); };
    for (int32_t g = 0; g < lp.numpwl; ++g) {
      if (pwl_basic[g] != 0) continue;
      const int32_t f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
      int32_t a = f;
      while (a < e && at_upper(a)) ++a;
      for (int32_t p = a - 1; p >= f; --p) {
        fac.work += 64;
        double rhi = (colsta[p] & 2) != 0 ? BIG : -tov(s[p]);
        if (p + 1 < e) {
          const double sg = tov(s[p + 1]) - tov(s[p]), cg = cost[p + 1] - cost[p];
          rhi = std::min({rhi, sg - eps(sg), cg - eps(cg)});
        }
        double L = 0.0, U = 0.0;
        double w = draw(p, -BIG, rhi, L, U);
        if (!(lo[p] > -INF) && w < 0.0 && -w <= U) w = -w;
        apply(p, w);
      }
      int32_t b = e;
      while (b > a && at_lower(b - 1)) --b;
      for (int32_t p = b; p < e; ++p) {
        fac.work += 64;
        double rlo = (colsta[p] & 1) != 0 ? -BIG : -tov(s[p]);
        if (p > f) {
          const double sg = tov(s[p - 1]) - tov(s[p]), cg = cost[p - 1] - cost[p];
          rlo = std::max({rlo, sg + eps(sg), cg + eps(cg)});
        }
        double L = 0.0, U = 0.0;
        double w = draw(p, rlo, BIG, L, U);
        if (!(up[p] < INF) && w > 0.0 && -w >= L) w = -w;
        apply(p, w);
      }
    }
  }
  ++dual_stamp;
}

namespace {
// The start perturbation. Costs that take few distinct values (a
// transportation problem's small integers) make nearly every dual step
// degenerate: the reduced costs of a basis are sums and differences of
// the costs, so whole sets of them tie at 0 and the ratio test picks
// among the ties in list order. The stall tracking does not see this,
// since the dual objective still rises every few steps and the leaving
// columns change. Such costs are perturbed once, before the first
// iteration, by a magnitude of 1e-6 of the costs' size; the optimality
// check takes the shifts off as it does after a stall. (Transport 700 x
// 700: 8389 dual iterations, 7.5 s -> 2656, 1.9 s; 1000 x 1000: 3868
// iterations, 6459 with a magnitude of 1e-7 and 11956 with 1e-8; 1500 x
// 500: 4734, 6257 with 1e-7. With every state perturbed at its start,
// netlib took 28569 dual iterations against 28280, the miplib3 searches
// 1482 branches against 1632 but lseu 104 -> 162 and misc03 54 -> 86.)
constexpr int32_t kTiedColumnsPerCost = 64;
constexpr double kStartPerturbation = 1e-6;

// The factor for dsim_perturb_costs when the nonbasic columns that may be
// perturbed share their nonzero costs kTiedColumnsPerCost-fold or more on
// average (at least 1000 of them), else 0. Double-double states (a boost
// after trouble) start unperturbed.
template <class R>
double dsim_start_perturbation(const simstate<R> &st)
{
  if constexpr (!std::is_same_v<R, R64>) return 0.0;
  std::vector<double> c;
  for (int32_t j = 0; j < st.lp.n; ++j) {
    if (st.where[j] >= 0 || st.lo[j] == st.up[j]) continue;
    if (st.colsta[j] != SIM_LL && st.colsta[j] != SIM_UL) continue;
    if (st.cost[j] != 0.0) c.push_back(std::fabs(st.cost[j]));
  }
  const auto n = static_cast<int64_t>(c.size());
  if (n < 1000) return 0.0;
  std::sort(c.begin(), c.end());
  int64_t distinct = 1;
  for (int64_t k = 1; k < n; ++k) distinct += c[k] != c[k - 1];
  if (distinct * kTiedColumnsPerCost > n) return 0.0;
  // dsim_perturb_costs draws within a magnitude of factor·1e-8; the cost
  // it is measured by is the one nine tenths of the way up, so that a few
  // outsized costs do not set it.
  return kStartPerturbation * c[static_cast<size_t>(9 * (n - 1) / 10)] / 1e-8;
}
}  // namespace

template <class R>
bool simstate<R>::dsim_unperturb_costs()
{
  if (pert_list.empty()) return false;
  ++dual_stamp;
  // Without a cost shift besides, each column takes its own cost back
  // exactly (the difference of the sums can be off by a rounding).
  for (int32_t j : pert_list) {
    const double back = shifted ? cost[j] - pert[j] : lp.c[j];
    s[j] -= cost[j] - back;
    cost[j] = back;
    pert[j] = 0.0;
  }
  pert_list.clear();
  perturb_c = 0.0;
  return true;
}

template <class R>
int32_t simstate<R>::dsim_price_select(int32_t &nrows) const
{
  int32_t r = -1;
  double best = 0.0;
  nrows = 0;
  for (int32_t i = 0; i < m; ++i) {
    const double v = price_viol(head[i]);
    if (v <= 0.0) continue;
    ++nrows;
    if (v * v > best * gsw[i]) {
      best = v * v / gsw[i];
      r = i;
    }
  }
  return r;
}

template <class R>
bool simstate<R>::dsim_check_optimal(bool &fresh)
{
  dual_lost = false;
  // Whatever the check decides, the stall tracking starts again after it.
  struct stall_reset {
    simstate &st;
    ~stall_reset()
    {
      st.dprogress_best = -std::numeric_limits<double>::max();
      st.dprogress_iter = std::numeric_limits<int32_t>::max();
      st.dprogress_count = 0;
    }
  } reset{*this};
  // No row violates the relaxed set: the own bounds decide.
  if (gradient == 2) {
    gradient = 1;
    return false;
  }
  // The optimum of perturbed costs: the true ones back, a fresh point on
  // them, wrong signs flipped or shifted, and the loop goes on until no
  // row violates.
  if (dsim_unperturb_costs()) {
    refactor(true);
    if (dsim_make_dualfeas()) recompute_primal();
    fresh = true;
    dprogress_best = -std::numeric_limits<double>::max();
    dprogress_iter = std::numeric_limits<int32_t>::max();
    dprogress_count = 0;
    return false;
  }
  if (!fresh) {
    // The duals of the problem's own costs, made afresh: when they moved a
    // reduced cost beyond tol_dsys the updated ones had drifted, and the
    // dual tolerances widen for the rest of the run.
    const bool own = !shifted && !keep_dual;
    std::vector<R> s0;
    if (own) s0 = s;
    refactor(true);
    if (own && dsim_dual_drift(s0) > tol_dsys) dsim_widen_dual_tolerances();
    if (dsim_make_dualfeas()) recompute_primal();
    fresh = true;
    return false;
  }
  // The optimum of shifted costs: the true costs back and the dual point
  // computed for them on the fresh factor. (A dual point that is not the
  // basis's own keeps its costs.)
  if (keep_dual || !shifted) return true;
  const std::vector<R> yold = y;
  cost = lp.c;
  shifted = false;
  recompute_dual(true);
  fac.work += 9 * static_cast<int64_t>(nt);
  if (sim_max_dual_infeasibility() <= 0.0) return true;
  dprogress_best = -std::numeric_limits<double>::max();
  dprogress_iter = std::numeric_limits<int32_t>::max();
  dprogress_count = 0;
  if (dsim_correct_dual(yold)) return true;
  // Not corrected. A wrong sign on a bound the column lacks (bound-side
  // infeasibility) is what no flip repairs, and no optimum: the phase ends
  // on a point that is primal feasible only (a setback and a fatal
  // feasibility loss), and the run's repair either corrects the dual
  // infeasibility or proves the ray it points to.
  fac.work += 9 * static_cast<int64_t>(nt);
  bool bound_side = false;
  for (int32_t j = 0; j < nt && !bound_side; ++j)
    bound_side = where[j] < 0 && !boxed(j) && dual_viol(j) > 0.0;
  if (bound_side) {
    ++setbacks;
    ++num_fatal_feasibility_loss;
    dual_lost = true;
    return true;
  }
  // Boxed columns only: each goes to its other bound, and the loop goes on
  // from the basic values the flips moved.
  bool flipped = false;
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0 || dual_viol(j) == 0.0) continue;
    colsta[j] = colsta[j] == SIM_LL ? SIM_UL : SIM_LL;
    x[j] = nbvalue(j);
    flipped = true;
  }
  if (flipped) {
    ++dual_stamp;
    recompute_primal();
  }
  ++setbacks;
  return false;
}

template <class R>
bool simstate<R>::dsim_correct_dual(const std::vector<R> &yold)
{
  const double k = std::max(dobj_valid ? std::fabs(dobj) : 0.0, 1.0) * tol_comp;
  const bool by_products = num_complementarity_loss == 0;
  // The corrected point: y from the basic costs less the kept d_j.
  std::vector<R> yc(static_cast<size_t>(m)), sc(static_cast<size_t>(nt), R(0.0));
  bool zeroed_by_tol = false, zeroed_by_product = false;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = head[i];
    R d = R(cost[j]) - lopro_dot(lp, j, yold.data());
    const double dv = tov(d), xv = tov(x[j]), ax = std::fabs(xv);
    const bool atlo = lo[j] > -INF && std::fabs(xv - lo[j]) <= tpc[j];
    const bool atup = up[j] < INF && std::fabs(xv - up[j]) <= tpc[j];
    bool tol = false, product = false;
    if (!atlo) {
      tol = tol || dv > tdc[j];
      product = product || (by_products && ax * dv > k);
    }
    if (!atup) {
      tol = tol || -dv > tdc[j];
      product = product || (by_products && -ax * dv > k);
    }
    if (tol || product) {
      d = 0.0;
      zeroed_by_tol = zeroed_by_tol || tol;
      zeroed_by_product = zeroed_by_product || product;
    }
    sc[j] = d;
    yc[i] = R(cost[j]) - d;
  }
  fac.btran(yc.data());
  for (int32_t j = 0; j < nt; ++j)
    if (where[j] < 0) sc[j] = R(cost[j]) - lopro_dot(lp, j, yc.data());
  fac.work += 9 * static_cast<int64_t>(nt) + 16 * static_cast<int64_t>(m);
  y.swap(yc);
  s.swap(sc);
  if (sim_max_dual_infeasibility() <= 0.0) {
    ++dual_stamp;
    fresh_dual_iter = iter;
    dual_corrected = true;
    return true;
  }
  y.swap(yc);
  s.swap(sc);
  if (zeroed_by_product && !zeroed_by_tol) ++num_complementarity_loss;
  return false;
}

template <class R>
double simstate<R>::dsim_dual_drift(const std::vector<R> &s0)
{
  double d = 0.0;
  for (int32_t j = 0; j < nt; ++j) d = std::max(d, std::fabs(tov(s[j] - s0[j])));
  fac.work += 4 * static_cast<int64_t>(nt);
  return d;
}

template <class R>
void simstate<R>::dsim_widen_dual_tolerances()
{
  tol_dsys *= 4.0;
  tol_comp *= 4.0;
}

template <class R>
bool simstate<R>::dsim_tighten_pivot()
{
  constexpr double floor = sizeof(R) == sizeof(double) ? 1e-10 : 1e-20;
  const double t = std::max(floor, 0.25 * tpiv);
  if (!(t < tpiv)) return false;
  tpiv = t;
  dprogress_best = -std::numeric_limits<double>::max();
  dprogress_iter = std::numeric_limits<int32_t>::max();
  dprogress_count = 0;
  return true;
}

namespace {

// Rows taken out of the dual pricing (the state's freeze and lock modes).
// In freeze mode row i counts as violated only when its basic value lies
// below its lower bound less heat_lo[i] or above its upper bound plus
// heat_up[i]: a row whose certificate of infeasibility fails its residual
// test on a fresh factor is frozen by its violation, so that the loop goes
// on with the other rows; the optimality check thaws them all. In lock mode
// (the purification) a row that cannot be carried out is locked and passed
// over until the locks are lifted.

}  // namespace

template <class R>
void simstate<R>::dsim_heat_start()
{
  heat_lo.assign(static_cast<size_t>(m), 0.0);
  heat_up.assign(static_cast<size_t>(m), 0.0);
  heat_count = 0;
  heat_iter = iter;
  heat_active = true;
  movelock_active = false;
}

template <class R>
void simstate<R>::dsim_movelock_start()
{
  movelock_marks.assign(static_cast<size_t>(m / 32 + 1), 0u);
  movelock_count = 0;
  heat_iter = iter;
  movelock_active = true;
  heat_active = false;
}

template <class R>
void simstate<R>::dsim_freeze_row(int32_t i, double delta)
{
  if (heat_active) {
    if (heat_lo[i] + heat_up[i] == 0.0) ++heat_count;
    if (delta > 0.0)
      heat_lo[i] = std::max(2.0 * heat_lo[i], delta);
    else
      heat_up[i] = std::max(2.0 * heat_up[i], -delta);
    ++num_gradfreeze;
  } else if (movelock_active && !row_locked(i)) {
    movelock_marks[i >> 5] |= 1u << (i & 31);
    ++movelock_count;
    ++num_movelock;
  }
}

template <class R>
void simstate<R>::dsim_unfreeze_row(int32_t r)
{
  if (!heat_active || heat_lo[r] + heat_up[r] == 0.0) return;
  heat_lo[r] = heat_up[r] = 0.0;
  --heat_count;
}

template <class R>
void simstate<R>::dsim_refreeze_row(int32_t r)
{
  if (!heat_active) {
    if (movelock_active && !row_locked(r)) {
      movelock_marks[r >> 5] |= 1u << (r & 31);
      ++movelock_count;
    }
    return;
  }
  const int32_t j = head[r];
  const double v = tov(x[j]);
  const gradient_bounds gv = dsim_gradient_view(gradient);
  fac.work += 192;
  // Each term only where its bound is finite.
  const auto above = [v](double l) { return l > -INF ? std::max(0.0, l - v) : 0.0; };
  const auto below = [v](double u) { return u < INF ? std::min(0.0, u - v) : 0.0; };
  double h = 0.0;
  switch (colsta[j]) {
  case SIM_BS: h = above(gv.lo[j]) + below(gv.up[j]); break;
  case SIM_BP: h = above(gv.lo[j]) + (lo[j] > -INF ? std::min(0.0, lo[j] - v) : 0.0); break;
  case SIM_BM: h = below(gv.up[j]) + (up[j] < INF ? std::max(0.0, up[j] - v) : 0.0); break;
  default: return;
  }
  if (h != 0.0) dsim_freeze_row(r, h);
}

template <class R>
void simstate<R>::dsim_shift_flipped_costs(const std::vector<int32_t> &flips)
{
  for (int32_t j : flips) {
    const double sj = tov(s[j]);
    // UL goes to its lower bound, LL to its upper one.
    if ((colsta[j] == SIM_UL && sj > 0.0) || (colsta[j] == SIM_LL && sj < 0.0)) {
      dsim_shift_cost(j);
      ++num_flip_shifts;
    }
  }
}

template <class R>
void simstate<R>::dsim_thaw_rows()
{
  if (heat_active && heat_count > 0) {
    std::fill(heat_lo.begin(), heat_lo.end(), 0.0);
    std::fill(heat_up.begin(), heat_up.end(), 0.0);
  }
  heat_count = 0;
  if (movelock_active && movelock_count > 0)
    std::fill(movelock_marks.begin(), movelock_marks.end(), 0u);
  movelock_count = 0;
  heat_iter = iter;
}

namespace {

// The violation of row i that the pricing of the loop sees, 0 when the
// row takes no part: the gradient view's, against the shifted bounds when
// the row is frozen.
template <class R>
double dsim_row_viol(const simstate<R> &st, int32_t i)
{
  const double v = st.price_viol(st.head[i]);
  if (v <= 0.0 || !st.heat_active || st.heat_lo[i] + st.heat_up[i] == 0.0) return v > 0.0 ? v : 0.0;
  const int32_t j = st.head[i];
  const double xj = tov(st.x[j]);
  const double u = xj < st.lo[j] ? st.lo[j] - st.heat_lo[i] - xj : xj - st.up[j] - st.heat_up[i];
  return u > st.tpc[j] ? u : 0.0;
}

// dsim_row_viol for the rows of one choice, with the state's arrays and
// modes read once: the pricing evaluates it for most rows in each
// iteration, and the reads of each row's column then overlap those of
// the next. A frozen row takes dsim_row_viol itself.
template <class R>
struct dsim_viol_view {
  const simstate<R> &st;
  const int32_t *head;
  const R *x;
  const double *lo, *up, *tpc;
  const double *heat_lo = nullptr, *heat_up = nullptr;
  explicit dsim_viol_view(const simstate<R> &s)
      : st(s), head(s.head.data()), x(s.x.data()), tpc(s.tpc.data())
  {
    const typename simstate<R>::gradient_bounds gv = s.dsim_gradient_view(s.gradient);
    lo = gv.lo;
    up = gv.up;
    if (s.heat_active) {
      heat_lo = s.heat_lo.data();
      heat_up = s.heat_up.data();
    }
  }
  double operator()(int32_t i) const
  {
    const int32_t j = head[i];
    const double v = tov(x[j]);
    double d = 0.0;
    if (v < lo[j] - tpc[j])
      d = lo[j] - v;
    else if (v > up[j] + tpc[j])
      d = v - up[j];
    if (!(d > 0.0)) return 0.0;
    if (heat_lo && heat_lo[i] + heat_up[i] != 0.0) return dsim_row_viol(st, i);
    return d;
  }
};

// Sparse sprint: while the basis is sparse the pricing also divides each
// row's score by c_i + 1, c_i an estimate of the nonzero count of the row's
// pivot row, so that cheap rows leave first. The estimate starts from the
// length of the row's constraint, becomes the exact count whenever the row
// leaves (the nonbasic entries of its pivot row) and grows by the leaving
// row's count less one in every row the entering column touches; it never
// passes the cap 0.4·(columns − rows). Ten dense rows (c_i at the cap)
// chosen in a row end the sprint for the rest of the loop.
// (The engine's choice, SPARSESPRINT 0, keeps the sprint off unless
// kSprintByDefault is set: see the measurement there.) The counts and
// their cap live in the state (sprint_rowcount, sprint_count, valid while
// the sprint lasts); the pricing keeps the mode and the dense streak.
struct dsim_sprint {
  bool on = false;
  int32_t streak = 0;
};

// The sprint's mode for the loop on st: the setting when it is given (2 on,
// 1 off); else, when the engine's choice is switched on, on for a diagonal
// basis (every basic column with a single entry), off otherwise. (Switched
// on, the engine's choice took 42849 dual iterations on netlib against 41549
// without the sprint: 80bau3b 3116 to 3660, stocfor2 1196 to 1759.)
constexpr bool kSprintByDefault = false;
template <class R>
bool dsim_sparse_sprint_mode(const simstate<R> &st)
{
  const int32_t set = st.set.ipar[SIM_IPAR_SPARSESPRINT];
  if (set != 0 || !kSprintByDefault) return set == 2;
  for (int32_t i = 0; i < st.m; ++i) {
    const int32_t j = st.head[i];
    if (j < st.lp.n && st.lp.cbeg[j + 1] - st.lp.cbeg[j] != 1) return false;
  }
  return true;
}

// The starting counts: the entries of each row's constraint, its logical
// included, capped.
template <class R>
void dsim_init_row_counts(simstate<R> &st, dsim_sprint &sp)
{
  const int32_t cap = std::max(1, static_cast<int32_t>(0.4 * static_cast<double>(st.lp.n)));
  std::vector<int32_t> &count = st.sprint_rowcount;
  st.sprint_count = cap;
  count.assign(st.m, 1);
  for (int64_t k = 0; k < st.lp.cbeg[st.lp.n]; ++k) ++count[st.lp.cidx[k]];
  for (int32_t &c : count) c = std::min(c, cap);
  st.sprint_valid = true;
  sp.streak = 0;
}

// The leaving row of the dual loop: the largest squared violation over
// the row's weight (the setting DUALGRADSCORE 2, and 0 for the engine's
// choice), or the largest squared violation alone (1), in sparse sprint
// also over c_i + 1. The rows' scores are kept in a bucket queue:
// after a basis change only the rows whose basic value or weight the exchange or its bound flips
// moved are scored again, everything else (a fresh factor, another gradient view, a thaw) scores
// every row anew. The best row lies in the highest bucket; the rows there are compared exactly and
// in index order, so the choice is the one a scan over every row makes.
template <class R>
struct dsim_price {
  bqueue queue;
  std::vector<uint8_t> counted;  // row counted as violated
  std::vector<int32_t> items;
  std::vector<uint64_t> itembits;  // all clear between the calls of in_order
  int32_t nrows = 0;
  bool stale = true;
  int32_t gradient = -1;
  int64_t ticks = 0;
  bool weighted = true;
  dsim_sprint sprint;
  std::vector<R> wwork;  // scratch of the lazy weight refresh
  // The rows to rescore before the next choice: the change list's rows
  // list (every index changed: all of them).
  simchangelist &changes;
  dsim_price(simstate<R> &st, simchangelist &ch) : counted(st.m, 0), changes(ch)
  {
    const int32_t score = st.set.ipar[SIM_IPAR_DUALGRADSCORE];
    if (score < 0 || score > 2) SIM_RAISE(st.sys, SIM_RES_INTERNAL);
    weighted = score != 1;
    // Weights the basis does not know yet (a loaded basis) are set up by
    // the recipe GRADSCORERECIPE names: 2 estimates, each made exact when
    // its row first reaches the top, 3 exact values (a diagonal basis gets
    // its exact weights under both). The engine's choice, 0, keeps unit
    // weights: estimates or exact values there took the miplib3 searches
    // from 1614 branches to 3710 (recipe 2) and 3708 (recipe 3), enigma
    // 534 to 2517, whose node solves load their bases.
    const int32_t recipe = st.set.ipar[SIM_IPAR_GRADSCORERECIPE];
    if (weighted && !st.gsw_valid && recipe != 0)
      simstate_init_weights(st, recipe, false, true, st.fac.work);
    queue.init(st.sys, st.m, &ticks, nullptr);
    sprint.on = dsim_sparse_sprint_mode(st);
    if (sprint.on) dsim_init_row_counts(st, sprint);
  }
  // The score of row i with violation v > 0.
  double score(const simstate<R> &st, int32_t i, double v) const
  {
    double g = weighted ? v * v / st.gsw[i] : v * v;
    if (sprint.on) g /= static_cast<double>(st.sprint_rowcount[i]) + 1.0;
    return g;
  }
  void rescore(const simstate<R> &st, const dsim_viol_view<R> &viol, int32_t i)
  {
    const double v = viol(i);
    const uint8_t c = v > 0.0;
    nrows += c - counted[i];
    counted[i] = c;
    queue.set_score(i, c ? score(st, i, v) : -1.0);
  }
  // Takes row i of violation v when its score (v squared over the row's
  // weight when the pricing is weighted) beats the best so far.
  void consider(const simstate<R> &st, int32_t i, double v, double &best, int32_t &r) const
  {
    if (!weighted) {
      if (v * v > best) {
        best = v * v;
        r = i;
      }
    } else if (v * v > best * st.gsw[i]) {
      best = v * v / st.gsw[i];
      r = i;
    }
  }
  // Puts items (distinct rows below m) in increasing order. A long list
  // goes through a bit per row: a top bucket over thousands of violated
  // rows made its sort a few percent of the dual loop's time.
  void in_order(int32_t m)
  {
    if (items.size() < 256) {
      std::sort(items.begin(), items.end());
      return;
    }
    if (itembits.size() < static_cast<size_t>(m / 64 + 1))
      itembits.assign(static_cast<size_t>(m / 64 + 1), 0);
    int32_t first = m / 64, last = 0;
    for (const int32_t i : items) {
      itembits[i >> 6] |= uint64_t{1} << (i & 63);
      first = std::min(first, i >> 6);
      last = std::max(last, i >> 6);
    }
    size_t n = 0;
    for (int32_t w = first; w <= last; ++w) {
      for (uint64_t b = itembits[w]; b != 0; b &= b - 1) items[n++] = 64 * w + std::countr_zero(b);
      itembits[w] = 0;
    }
    items.resize(n);
  }
  int32_t pick(const simstate<R> &st)
  {
    const dsim_viol_view<R> viol(st);
    for (int32_t c = bqueue::TOP_BUCKET; (c = queue.bucket_items(c, items)) >= 0; --c) {
      in_order(st.m);
      int32_t r = -1;
      double best = 0.0;
      for (int32_t i : items) {
        const double v = viol(i);
        if (v <= 0.0) continue;
        if (sprint.on) {
          const double g = score(st, i, v);
          if (g > best) {
            best = g;
            r = i;
          }
        } else {
          consider(st, i, v, best, r);
        }
      }
      if (r >= 0) return r;
    }
    return -1;
  }
  // One pass over every row in index order, with pick's comparisons:
  // the row pick would take from a queue scored anew, and in n the count
  // of violated rows. The queue is left as it is. (Not in sparse sprint.)
  int32_t scan(const simstate<R> &st, int32_t &n) const
  {
    const dsim_viol_view<R> viol(st);
    int32_t r = -1;
    double best = 0.0;
    n = 0;
    for (int32_t i = 0; i < st.m; ++i) {
      const double v = viol(i);
      if (v <= 0.0) continue;
      ++n;
      consider(st, i, v, best, r);
    }
    return r;
  }
  int32_t select(simstate<R> &st, int32_t &n);
};

// Scores every row anew.
template <class R>
void dsim_price_rebuild(dsim_price<R> &pr, const simstate<R> &st)
{
  const dsim_viol_view<R> viol(st);
  for (int32_t i = 0; i < st.m; ++i) pr.rescore(st, viol, i);
  pr.stale = false;
  pr.gradient = st.gradient;
  if (pr.changes.rows_open) pr.changes.rows.empty(false);
}

// Rescores the rows of the change list's rows list, every row when it
// overflowed, and empties it.
template <class R>
void dsim_price_changed(dsim_price<R> &pr, const simstate<R> &st)
{
  simmarkset &rows = pr.changes.rows;
  if (rows.every) {
    dsim_price_rebuild(pr, st);
    return;
  }
  const dsim_viol_view<R> viol(st);
  for (int32_t i : rows.list) pr.rescore(st, viol, i);
  rows.empty(false);
}

// After an exchange on row r: the counts of the rows the entering column
// (solved into col, its nonzeros in collist) touches grow by the leaving
// row's count less one, and those rows and r are scored again.
template <class R>
void dsim_price_update(dsim_price<R> &pr, simstate<R> &st, int32_t r, int32_t count_r)
{
  if (pr.sprint.on) {
    std::vector<int32_t> &count = st.sprint_rowcount;
    const int32_t cap = st.sprint_count;
    for (int32_t i : st.collist)
      if (i != r && st.col[i] != R(0.0))
        count[i] = std::min(cap, std::max(1, count[i] + count_r - 1));
    count[r] = std::min(cap, std::max(1, count_r));
  }
  // Recorded also while the queue is stale: the list then tells whether
  // the next choice scans or builds the queue again.
  pr.changes.rows.add_list(static_cast<int32_t>(st.collist.size()), st.collist.data());
  pr.changes.rows.add(r);
}

template <class R>
int32_t dsim_price<R>::select(simstate<R> &st, int32_t &n)
{
  // Nearly every row changed since the last choice (the change list
  // overflowed, as when the entering column is dense): a plain pass over
  // the rows gives the same row for a fraction of the cost of scoring each
  // into the queue (the pricing's profile samples on fit2p in the primal
  // form 1904 -> 865, pilot87 1497 -> 1308, iterations unchanged). The
  // queue goes stale and is built again once a choice follows sparse
  // changes.
  if (changes.rows.every && !sprint.on) {
    stale = true;
    changes.rows.empty(false);
    int32_t r = scan(st, n);
    while (weighted && r >= 0 && dsim_weight_stale(st, r)) {
      dsim_refresh_weight(st, r, wwork);
      r = scan(st, n);
    }
    return r;
  }
  if (stale || gradient != st.gradient)
    dsim_price_rebuild(*this, st);
  else
    dsim_price_changed(*this, st);
  n = nrows;
  int32_t r = pick(st);
  // A row with an estimated weight is chosen only on its exact weight.
  while (weighted && r >= 0 && dsim_weight_stale(st, r)) {
    dsim_refresh_weight(st, r, wwork);
    rescore(st, dsim_viol_view<R>(st), r);
    r = pick(st);
  }
  if (r < 0 || !sprint.on) return r;
  if (st.sprint_rowcount[r] < st.sprint_count) {
    sprint.streak = 0;
    return r;
  }
  if (sprint.streak++ < 9) return r;
  // The tenth dense row in a row: the sprint ends and every row is scored
  // without its count.
  if (st.set.ipar[SIM_IPAR_SIMDEBUG_LOG] != 0)
    sysenv_printf(st.sys, "Sparse sprint ended (iter %lli)\n", static_cast<long long>(st.iter));
  sprint.on = false;
  st.sprint_valid = false;
  dsim_price_rebuild(*this, st);
  return pick(st);
}

// The count of the leaving row r's pivot row: its nonbasic entries.
template <class R>
int32_t dsim_pivot_row_count(const simstate<R> &st)
{
  int32_t c = 0;
  for (int32_t j : st.arowlist) c += st.where[j] < 0;
  return c;
}

// The spread of the terms of the rows in ρ_r (row r of the basis inverse,
// st.rho over st.rholist) on the basic value of row r: its terms,
// Σ_i |ρ_ri|·(|b_i| + Σ_k |a_ik·x_k|), times ε = 2⁻⁵² (in both number
// types, since the data are doubles) the rounding they leave on it.
template <class R>
simpinned_spread dsim_row_spread(simstate<R> &st)
{
  const lopro &lp = st.lp;
  const std::vector<double> terms = st.row_term_sizes();
  simpinned_spread spread;
  for (int32_t i : st.rholist) spread.add(tov(st.rho[i]), terms[i]);
  st.fac.work += 8 * static_cast<int64_t>(st.nt) + 4 * static_cast<int64_t>(lp.cidx.size()) +
                 4 * static_cast<int64_t>(st.rholist.size());
  return spread;
}

// The loop's last resort before a gradient stall, its frozen rows thawed,
// once the run can no longer go on in double-double: each basic column
// beyond its bound by no more than the setting TOL_X widens its tolerance
// to cover the miss (simstate::check_cover; a setback), as the end of a
// phase accepts that violation as feasible; true when one widened. A row
// frozen for a certificate that no pivot serves and no residual test
// confirms is feasible by the setting then, while a certificate that holds
// on another row, or in double-double, still comes first. (0.037 x5 −
// 0.001 x3 = 0.07400000001 with x5 fixed at 2 holds x3 1e-8 below its
// bound 0: the row stayed frozen until the loop stalled, and every
// simplex ended with status unknown.)
template <class R>
bool dsim_widen_within_check(simstate<R> &st)
{
  bool widened = false;
  for (int32_t i = 0; i < st.m; ++i) {
    const int32_t p = st.head[i];
    const double w = st.check_cover(p, st.primal_viol(p));
    if (w > st.tpc[p]) {
      st.tpc[p] = w;
      widened = true;
    }
  }
  st.fac.work += 4 * static_cast<int64_t>(st.m);
  if (widened) ++st.setbacks;
  return widened;
}

// A leaving row that no column serves and whose certificate fails its
// residual test on a fresh factor, with a violation δ within 16 times the
// basic column p's own primal tolerance or within twice the rounding its
// row's terms leave on it: the rounding of large terms pins p just beyond
// its bound (an equality row whose other columns are fixed holds it there
// in exact arithmetic too), and the only proof of infeasibility is too
// weak to hold. As the working primal tolerance grows fourfold after a
// fresh point that moved, p's tolerance widens to four or 16 times its
// own, or to that rounding when δ needs it, or else to four times δ
// within the room the caller's check allows p or within the digits of the
// rows (simstate::pinned_width; a setback), and the loop goes on without
// the row; true when it widened. A column widens no further than that,
// however often its row comes back.
template <class R>
bool dsim_widen_pinned(simstate<R> &st, int32_t p, double delta)
{
  const double own = p < st.lp.n ? st.tp * std::min(1.0, 1.0 / st.lp.cscale[p]) : st.tp;
  double wide = delta <= 4.0 * own ? 4.0 * own : 16.0 * own;
  if (!(delta <= wide)) wide = st.pinned_width(p, delta, wide, dsim_row_spread(st));
  if (!(delta <= wide) || st.tpc[p] >= wide) return false;
  st.tpc[p] = wide;
  ++st.setbacks;
  return true;
}

// The residual test of the certificate of row r (rho holding row r of the
// basis inverse): ρ_r·a_k must be 1 for the leaving column and 0 for every
// other basic column. It holds when the largest error, at least 2⁻⁵², is
// below d·TOL_INFEAS for the row's violation d. In double-double the error
// is measured in that type, at least 2⁻¹⁰⁴, and the floor no longer stands
// for the rounding of the data, which are doubles: d must also pass the
// size of the row's terms, Σ_i |ρ_ri|·(|b_i| + Σ_k |a_ik·x_k|), times
// TOL_INFEAS, the test the certificate meets on the caller's data. (With
// the double floor no violation below 2.2e-6 passed in double-double: the
// loop froze the row as a rounding and ended without an answer on problems
// infeasible by that much.)
template <class R>
bool dsim_certificate_holds(simstate<R> &st, int32_t r, double d)
{
  const double tol = st.set.dpar[SIM_DPAR_TOL_INFEAS];
  constexpr bool r64 = sizeof(R) == sizeof(double);
  if (!r64 && !(dsim_row_spread(st).terms * tol < d)) return false;
  double w = 0.0;
  for (int32_t i = 0; i < st.m; ++i) {
    const int32_t k = st.head[i];
    const double e = tov(lopro_dot(st.lp, k, st.rho.data()) - R(i == r ? 1.0 : 0.0));
    w = std::max(w, std::fabs(e));
  }
  return std::max(w, r64 ? 0x1p-52 : 0x1p-104) < d * tol;
}

}  // namespace

template <class R>
bool simstate<R>::dsim_accept_pinfeascer(int32_t r, int32_t sigma)
{
  if (fac.netas() > 0) {  // confirm on a fresh factor
    refactor();
    if (dsim_make_dualfeas()) recompute_primal();
    ++setbacks;
    return false;
  }
  dual_certificate(r, sigma);
  return true;
}

namespace {

// The product v_j·s_j of the objective watch: the bound column j rests on
// times its reduced cost; 0 for a basic column.
template <class R>
double dsim_watch_product(const simstate<R> &st, int32_t j)
{
  if (st.where[j] >= 0) return 0.0;
  return st.nbvalue(j) * tov(st.s[j]);
}

// Records for the objective watch the columns an exchange changed: the
// entries of the pivot row (their reduced costs moved, the flipped ones
// their bounds too) and the leaving column p, into the change list's second
// columns list. Its index limit is the scan position of the watch, so only
// columns the last scan passed are recorded; past its capacity (0.4 times
// that position) it becomes "every index changed". The columns whose
// status changed (p, the entering q and the flipped ones) go into the
// columns list, from which the watch brings x̂_N up to date.
template <class R>
void dsim_watch_note(const simstate<R> &st, simchangelist &ch, int32_t p, int32_t q,
                     const std::vector<int32_t> &flips)
{
  if (ch.cols_open) {
    ch.cols.add(p);
    ch.cols.add(q);
    if (!flips.empty()) ch.cols.add_list(static_cast<int32_t>(flips.size()), flips.data());
  }
  simmarkset &w = ch.cols2;
  if (w.every) return;
  w.add(p);
  for (int32_t j : st.arowlist) {
    if (w.every) return;
    w.add(j);
  }
}

// The objective watch (while taskview_bound_opt is present): a column
// violates when v_j·s_j < −TOL_S. The column held from the last look stays
// while it still violates; otherwise, when search is allowed, the columns
// recorded since the last scan (the second columns list) are looked at from
// the last one back, then the scan goes on from where it stopped (the
// list's index limit); none found sets none. The scans read the bound
// values from x̂_N (xhat), brought up to date first from the change list's
// columns list (every column when a change no exchange recorded came since
// the stamp xhat_stamp).
template <class R>
void dsim_check_complementarity(simstate<R> &st, bool search, simchangelist &ch, bool &none,
                                std::vector<double> &xhat, int64_t &xhat_stamp)
{
  auto &w = *st.taskview_bound_opt;
  simmarkset &rec = ch.cols2;
  const double t = -st.set.dpar[SIM_DPAR_TOL_S];
  if (w.index >= 0) {
    st.fac.work += 128;
    const double v = dsim_watch_product(st, w.index);
    if (v < t) {
      w.value = -v;
      return;
    }
  }
  w.index = -1;
  w.value = 0.0;
  if (!search) return;
  if (xhat_stamp != st.dual_stamp) {
    xhat_stamp = st.dual_stamp;
    ch.cols.empty(true);
  }
  st.lp.refresh_nonbasic_x(st.lo.data(), st.up.data(), st.colsta.data(), ch.cols, xhat.data(),
                           st.fac.work);
  // The product v_j·s_j with v_j from x̂_N (0 for a basic column).
  const auto product = [&st, &xhat](int32_t j) { return xhat[j] * tov(st.s[j]); };
  // A change no exchange recorded (a recomputed dual point, flips, a
  // perturbation) asks for a scan from the start.
  if (st.watch_stamp != st.dual_stamp) {
    st.watch_stamp = st.dual_stamp;
    rec.empty(true);
  }
  int32_t k = -1;
  int32_t pos = rec.limit;
  if (rec.every) {
    pos = 0;
    rec.empty(false);
  } else {
    while (!rec.list.empty() && k < 0) {
      const int32_t j = rec.list.back();
      rec.list.pop_back();
      rec.marks[j >> 5] &= ~(1u << (j & 31));
      st.fac.work += 128 + 4 + 68;
      if (product(j) < t) k = j;
    }
  }
  if (k < 0) {
    const int32_t from = pos;
    while (pos < st.nt && !(product(pos) < t)) ++pos;
    st.fac.work += 16 * static_cast<int64_t>(pos - from + 1);
    if (pos < st.nt) k = pos;
    rec.limit = pos;
    rec.capacity = static_cast<int32_t>(0.4 * pos);
  }
  if (k < 0) {
    none = true;
    return;
  }
  w.index = k;
  w.value = -product(k);
}

// The early stop of the bounded-ray problem, when the watch found no
// violating column: the costs unshifted and the dual point recomputed;
// wrong signs of boxed columns flipped (a setback, and the loop goes on);
// on unshifted costs whose fresh dual point moved a reduced cost beyond
// tol_dsys the dual tolerances widen instead of a setback, and the loop
// goes on; with neither a shift nor a flip nor a drift, x := 0 and every
// nonbasic column on a zero bound (LL when its lower bound is 0, else UL
// when its upper bound is 0, else SB), which is optimal for the boxed
// problem. A column without a bound whose reduced cost leans on that side
// (beyond TOL_S) cannot be fixed by a flip: the loop goes on without the
// watch (off).
template <class R>
bool dsim_early_stop(simstate<R> &st, bool &off)
{
  const double tol_s = st.set.dpar[SIM_DPAR_TOL_S];
  const bool unshift = st.shifted || !st.pert_list.empty() || st.cost != st.lp.c;
  if (unshift) {
    st.dsim_unperturb_costs();
    st.cost = st.lp.c;
    st.shifted = false;
  }
  // On the problem's own costs the fresh dual point shows whether the
  // updated one had drifted.
  std::vector<R> s0;
  if (!unshift) s0 = st.s;
  st.recompute_dual(true);
  const bool drifted = !unshift && st.dsim_dual_drift(s0) > st.tol_dsys;
  st.fac.work += 9 * static_cast<int64_t>(st.nt);
  double o = 0.0;
  for (int32_t j = 0; j < st.nt; ++j) {
    const double d = tov(st.s[j]);
    if (!(st.lo[j] > -INF)) o = std::max(o, d);
    if (!(st.up[j] < INF)) o = std::max(o, -d);
  }
  if (o > tol_s) {
    off = true;
    return false;
  }
  bool flipped = false;
  for (int32_t j = 0; j < st.nt; ++j) {
    if (st.where[j] >= 0 || !st.boxed(j) || st.dual_viol(j) == 0.0) continue;
    st.colsta[j] = st.colsta[j] == SIM_LL ? SIM_UL : SIM_LL;
    flipped = true;
  }
  if (flipped) st.recompute_primal();
  // Shifted costs, or flips on the own ones, are a setback; duals that had
  // drifted widen the dual tolerances instead. Either way the loop goes
  // on from the fresh point.
  if (!unshift && drifted) {
    st.dsim_widen_dual_tolerances();
    return false;
  }
  if (unshift || flipped) {
    ++st.setbacks;
    return false;
  }
  for (int32_t j = 0; j < st.nt; ++j) {
    st.x[j] = 0.0;
    if (st.where[j] >= 0) continue;
    const uint8_t k = st.colsta[j];
    const bool atlow = k == SIM_LL || k == SIM_EQ, atup = k == SIM_UL;
    if ((atlow && st.lo[j] != 0.0) || (atup && st.up[j] != 0.0))
      st.colsta[j] = st.lo[j] == 0.0 ? SIM_LL : (st.up[j] == 0.0 ? SIM_UL : SIM_SB);
  }
  ++st.dual_stamp;
  st.fac.work += 16 * static_cast<int64_t>(st.nt);
  return true;
}

// The loop of dual phase 2 (see the head of this file).
template <class R>
simloop dsim_phase2(simstate<R> &st)
{
  // The loop moves the basis's own dual point.
  if (st.dual_corrected) {
    st.recompute_dual();
    if (st.dsim_make_dualfeas()) st.recompute_primal();
  }
  st.dual_lost = false;
  bool fresh = false;
  int32_t reopened = 0;  // fresh factors that found the updated point wrong
  // The row whose certificate was last refused for a drifted point (-1:
  // none); asked again at once, the row stands.
  int32_t rejected = -1;
  std::vector<int32_t> flips;
  st.dsim_heat_start();
  simchangelist changes;
  changes.open_rows(st.m, st.m);
  // The lists' work is charged, and the candidate count withdrawn, on
  // every way out.
  struct charge_changes {
    simstate<R> &st;
    simchangelist &ch;
    ~charge_changes()
    {
      st.fac.work += ch.ticks();
      st.dual_candidates = -1;
    }
  } charge{st, changes};
  dsim_price<R> pricing(st, changes);
  // Whether the last pass through the loop left the scores current but for
  // the rows it rescored (a plain exchange or a freeze).
  bool scored = false;
  st.dual_clear();
  st.dobj = tov(dsim_objective(st));
  st.dobj_valid = true;
  st.range_watch = !st.range_off && st.set.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] == 0 &&
                   st.lo == st.lp.l && st.up == st.lp.u && st.rhs == st.lp.b;
  st.dsim_progress_init();
  if (!st.start_checked) {
    st.start_checked = true;
    const double factor = st.keep_dual || st.avoid || !st.pert_list.empty() ||
                                  st.set.ipar[SIM_IPAR_STALLSTRATEGY] != 0
                              ? 0.0
                              : dsim_start_perturbation(st);
    if (factor > 0.0) st.dsim_perturb_costs(factor);
  }
  // The objective watch starts with every column to scan.
  bool watch_off = false;
  int32_t early_setbacks = 0;
  // x̂_N of the watch, made whole at its first search.
  std::vector<double> xhat;
  int64_t xhat_stamp = st.dual_stamp - 1;
  if (st.objective_watch && st.taskview_bound_opt) {
    changes.open_second_columns(st.nt);
    changes.open_columns(st.nt, st.nt);
    xhat.assign(static_cast<size_t>(st.nt), 0.0);
  }
  for (;;) {
    if (dsim_check_limits(st)) return SIMLOOP_LIMIT;
    if (st.fac.netas() >= st.set.refactor_freq) {
      st.refactor();
      if (st.dsim_make_dualfeas()) st.recompute_primal();
      scored = false;
    }
    st.fac.iteration_start();
    if (!scored) pricing.stale = true;
    scored = false;
    int32_t nrows = 0;
    const int32_t r = pricing.select(st, nrows);
    st.dual_candidates = nrows;
    if (st.objective_watch && st.taskview_bound_opt && !watch_off) {
      bool none = false;
      dsim_check_complementarity(st, r >= 0 && st.dobj >= -st.set.dpar[SIM_DPAR_TOL_S], changes,
                                 none, xhat, xhat_stamp);
      if (none) {
        if (dsim_early_stop(st, watch_off)) return SIMLOOP_OPTIMAL;
        // Three setbacks of the early stop in one loop: the watch rests.
        if (++early_setbacks >= 3) watch_off = true;
        continue;
      }
    }
    if (r < 0) {
      // Frozen rows are priced again when enough iterations passed since
      // the last thaw for the freezes to be more than a cycle; else the
      // loop cannot promise an end on this basis.
      if (st.heat_count > 0) {
        const int32_t n = st.heat_count;
        const bool heat = n <= 0.9 * static_cast<double>(st.iter - st.heat_iter - 1);
        st.dsim_thaw_rows();
        if (heat || st.dsim_tighten_pivot() || dsim_widen_within_check(st)) continue;
        // A gradient stall: no optimum on this basis (a setback).
        ++st.setbacks;
        ++st.num_fatal_gradient_stall;
        return SIMLOOP_TROUBLE;
      }
      if (st.dsim_check_optimal(fresh)) return st.dual_lost ? SIMLOOP_TROUBLE : SIMLOOP_OPTIMAL;
      continue;
    }
    // A basis whose updated point keeps looking optimal until a fresh
    // factor says otherwise is too ill-conditioned for this number type.
    if (fresh && st.fac.netas() == 0 && st.iter > 0 && ++reopened > 50) return SIMLOOP_TROUBLE;
    fresh = false;
    const int32_t p = st.head[r];
    const int32_t sigma = tov(st.x[p]) < st.lo[p] ? 1 : -1;
    const double bound = sigma > 0 ? st.lo[p] : st.up[p];
    const double delta = std::fabs(tov(st.x[p]) - bound);

    const double wr = st.dual_row(r);
    dsim_weight_from_row(st, r, wr);
    const int32_t count_r = pricing.sprint.on ? dsim_pivot_row_count(st) : 0;
    // (Rejecting a row whose violation the row of the basis inverse does
    // not confirm, before the ratio test, measured worse: on greenbea a
    // single such rejection costs 500 iterations. The test guards the
    // certificate below instead.)
    flips.clear();
    const int32_t q = st.dual_ratio(sigma, delta, flips);
    const bool superbasic = q >= 0 && st.colsta[q] == SIM_SB;
    if (q < 0) {
      // A row proves infeasibility only when its violation holds for the
      // values the row of the basis inverse gives; otherwise the updated
      // point drifted and is computed again, once per row.
      if (rejected != r && dsim_recompute_violation(st, r, sigma) <= 0.0) {
        rejected = r;
        if (st.fac.netas() > 0) {
          st.refactor();
          if (st.dsim_make_dualfeas()) st.recompute_primal();
        } else {
          st.recompute_primal();
        }
        continue;
      }
      // On a fresh factor the row of the basis inverse must pass the
      // residual test before it is a certificate. A row that fails it
      // with a violation near its basic column's tolerance widens that
      // tolerance (dsim_widen_pinned); any other is frozen, and the loop
      // goes on with the others.
      if (st.fac.netas() == 0 && !dsim_certificate_holds(st, r, delta)) {
        if (dsim_widen_pinned(st, p, delta)) {
          changes.rows.add(r);
          scored = true;
          continue;
        }
        st.dsim_freeze_row(r, sigma > 0 ? delta : -delta);
        changes.rows.add(r);
        scored = true;
        continue;
      }
      if (st.dsim_accept_pinfeascer(r, sigma)) return SIMLOOP_INFEASIBLE;
      continue;
    }
    rejected = -1;
    const dual_exchange_result ex = st.dual_exchange(r, q, sigma, bound, wr, flips);
    if (ex == DUAL_EXCHANGE_TROUBLE) return SIMLOOP_TROUBLE;
    if (ex == DUAL_EXCHANGE_RETRY) continue;
    if (st.objective_watch && st.taskview_bound_opt) dsim_watch_note(st, changes, p, q, flips);
    st.dsim_unfreeze_row(r);
    // A refused factor update made the point anew: the row goes back under
    // freeze with the violation its new basic column has.
    if (st.update_refused) st.dsim_refreeze_row(r);
    if (st.fac.netas() > 0) {
      // The flips moved the basic values of fliprows only; the factor
      // update kept everything else as it was.
      if (!flips.empty())
        changes.rows.add_list(static_cast<int32_t>(st.fliprows.size()), st.fliprows.data());
      dsim_price_update(pricing, st, r, count_r);
      scored = true;
    } else {
      pricing.stale = true;
      dsim_price_update(pricing, st, r, count_r);
    }
    ++st.iter;
    ++st.iter_dual;
    if (!superbasic) {
      st.dsim_track_progress(p, nrows);
      if (st.stall_reaction()) scored = false;
    }
  }
}

}  // namespace

template <class R>
simloop simstate<R>::dual_phase2()
{
  return dsim_phase2(*this);
}

template <class R>
simloop simstate<R>::dual_phase1()
{
  const std::vector<double> slo = lo, sup = up, srhs = rhs;
  for (int32_t j = 0; j < nt; ++j) {
    const bool hl = slo[j] > -INF, hu = sup[j] < INF;
    lo[j] = hl ? 0.0 : (hu ? -1.0 : -1000.0);
    up[j] = hu ? 0.0 : (hl ? 1.0 : 1000.0);
  }
  for (int32_t i = 0; i < m; ++i) rhs[i] = 0.0;
  dobj_valid = false;  // the objective of the auxiliary problem differs
  for (int32_t j = 0; j < nt; ++j)
    if (where[j] < 0) set_nonbasic(j);
  recompute_primal();
  // The auxiliary problem's dual objective bounds nothing of the problem.
  struct range_guard {
    bool &off;
    explicit range_guard(bool &f) : off(f) { off = true; }
    ~range_guard() { off = false; }
  };
  simloop r = SIMLOOP_TROUBLE;
  {
    const range_guard guard(range_off);
    r = dual_phase2();
  }
  lo = slo;
  up = sup;
  rhs = srhs;
  dobj_valid = false;
  if (r != SIMLOOP_OPTIMAL && r != SIMLOOP_INFEASIBLE) return r;
  bool infeasible = false;
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0) continue;
    set_nonbasic(j);
    if (!boxed(j) && dual_viol(j) > 0.0) infeasible = true;
  }
  recompute_primal();
  return infeasible ? SIMLOOP_DUALINFEAS : SIMLOOP_OPTIMAL;
}

// Dual purification. A marked basic column (B-: it belongs at its upper
// bound, B+: at its lower bound) leaves the basis at that bound by a dual
// iteration on its row: the pivot row and the bound-flipping ratio test
// choose the entering column so that every reduced cost keeps its sign,
// and the primal step puts the marked column exactly on its bound (the
// other basic values follow, and may leave their bounds; the dual simplex
// after the purification removes what it leaves). One marked row at a
// time, in row order; a row without an entering column, or whose pivot
// the factor refuses, is locked until the other marked rows are done: the
// pivots since may have given it an entering column, so the locks are
// lifted and the rows tried again (see below). The loop ends when at most
// limit marked rows are left unlocked; a mark whose bound the column
// does not have is dropped. A column that left is taken back by a later
// ratio test only when no other candidate is as good, and is not purified
// again; at the end only the marks of basic columns never moved remain.
namespace {
constexpr bool kRetryLockedRows = true;
}  // namespace

template <class R>
simloop simstate<R>::dsim_purify(int32_t limit)
{
  if (mark.size() != static_cast<size_t>(nt)) return SIMLOOP_OPTIMAL;
  dual_clear();
  std::vector<uint8_t> retried(m, 0);
  dsim_movelock_start();
  std::vector<int32_t> flips;
  // A column that left keeps its mark (with kLeft added) while the loop
  // runs, so that the ratio tests take it back only when no other
  // candidate is as good; one that came back is not purified again.
  constexpr uint8_t kLeft = 0x80;
  avoid = mark.data();
  // Locked rows are thawed and tried again once the other marked rows are
  // done: the first time always, later only when fewer than 0.9 rows per
  // iteration since the last thaw were locked (else the locks are a cycle).
  bool first_thaw = true;
  for (;;) {
    fac.iteration_start();
    int32_t r = -1, left = 0, held = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      if (mark[j] != SIM_BM && mark[j] != SIM_BP) continue;
      const double bound = mark[j] == SIM_BP ? lo[j] : up[j];
      if (!std::isfinite(bound)) {
        mark[j] = 0;
        continue;
      }
      if (row_locked(i)) {
        ++held;
        continue;
      }
      ++left;
      if (r < 0) r = i;
    }
    if (r < 0 || left <= limit) {
      if (dsim_purify_finish(r < 0, held, limit, first_thaw, retried)) break;
      continue;
    }
    if (limit_reached()) {
      avoid = nullptr;
      movelock_active = false;
      return SIMLOOP_LIMIT;
    }
    const int32_t p = head[r];
    const int32_t sigma = mark[p] == SIM_BP ? 1 : -1;
    const double bound = sigma > 0 ? lo[p] : up[p];
    // The slope the breakpoints of boxed columns use up: the violation the
    // move removes (none when the column lies inside its bounds).
    const double v = tov(x[p]);
    const double delta = std::max(0.0, sigma > 0 ? bound - v : v - bound);
    const double wr = dual_row(r);
    flips.clear();
    const int32_t q = dual_ratio(sigma, delta, flips);
    if (q < 0) {
      dsim_freeze_row(r, 0.0);
      continue;
    }
    const dual_exchange_result ex = dual_exchange(r, q, sigma, bound, wr, flips);
    if (ex == DUAL_EXCHANGE_TROUBLE) {
      dsim_freeze_row(r, 0.0);
      continue;
    }
    if (ex == DUAL_EXCHANGE_RETRY) {
      // A fresh factor: the row is tried once more, then locked.
      if (retried[r]++ > 0) dsim_freeze_row(r, 0.0);
      continue;
    }
    mark[p] |= kLeft;
    ++iter;
    ++iter_purify;
  }
  avoid = nullptr;
  movelock_active = false;
  for (int32_t j = 0; j < nt; ++j)
    if (where[j] < 0 || (mark[j] & kLeft) != 0) mark[j] = 0;
  return SIMLOOP_OPTIMAL;
}

template <class R>
bool simstate<R>::dsim_purify_finish(bool none_free, int32_t held, int32_t limit, bool &first_thaw,
                                     std::vector<uint8_t> &retried)
{
  if (kRetryLockedRows && none_free && held > 0 && held > limit &&
      (first_thaw || held <= 0.9 * static_cast<double>(iter - heat_iter - 1))) {
    first_thaw = false;
    dsim_thaw_rows();
    std::fill(retried.begin(), retried.end(), 0);
    return false;
  }
  return true;
}

#define SIM_DSIM_INSTANCE(R)                                                                      \
  template int32_t simstate<R>::dual_ratio(int32_t, double, std::vector<int32_t> &);              \
  template int32_t simstate<R>::dual_ratio_pass(int32_t, double, std::vector<int32_t> &);         \
  template bool simstate<R>::pivot_below_rounding(int32_t, double);                               \
  template int32_t simstate<R>::dual_ratio_at(int32_t, double, double, std::vector<int32_t> &);   \
  template int32_t simstate<R>::dual_ratio_long(int32_t, double, double, std::vector<int32_t> &); \
  template void simstate<R>::dual_certificate(int32_t, int32_t);                                  \
  template simloop simstate<R>::dual_phase2();                                                    \
  template int32_t simstate<R>::dsim_price_select(int32_t &) const;                               \
  template bool simstate<R>::dsim_check_optimal(bool &);                                          \
  template bool simstate<R>::dsim_correct_dual(const std::vector<R> &);                           \
  template bool simstate<R>::dsim_tighten_pivot();                                                \
  template double simstate<R>::dsim_dual_drift(const std::vector<R> &);                           \
  template void simstate<R>::dsim_widen_dual_tolerances();                                        \
  template bool simstate<R>::dsim_purify_finish(bool, int32_t, int32_t, bool &,                   \
                                                std::vector<uint8_t> &);                          \
  template bool simstate<R>::dsim_accept_pinfeascer(int32_t, int32_t);                            \
  template void simstate<R>::dsim_update_duals(int32_t, int32_t, int32_t, const R &);             \
  template void simstate<R>::dsim_flip_statuses(const std::vector<int32_t> &);                    \
  template void simstate<R>::flip_delta_x(const std::vector<int32_t> &);                          \
  template void simstate<R>::dsim_apply_flips(const std::vector<int32_t> &);                      \
  template void simstate<R>::dsim_update_primals(int32_t, int32_t, int32_t, double);              \
  template void simstate<R>::dsim_weights_solve();                                                \
  template void simstate<R>::dsim_swap_basis(int32_t, int32_t, int32_t, int32_t);                 \
  template void simstate<R>::dsim_update_weights(int32_t, double, double);                        \
  template void simstate<R>::dsim_track_progress(int32_t, int32_t);                               \
  template void simstate<R>::dsim_progress_init();                                                \
  template void simstate<R>::dsim_heat_start();                                                   \
  template void simstate<R>::dsim_movelock_start();                                               \
  template void simstate<R>::dsim_freeze_row(int32_t, double);                                    \
  template void simstate<R>::dsim_unfreeze_row(int32_t);                                          \
  template void simstate<R>::dsim_thaw_rows();                                                    \
  template void simstate<R>::dsim_progress_restart();                                             \
  template bool simstate<R>::stall_reaction();                                                    \
  template void simstate<R>::dsim_refreeze_row(int32_t);                                          \
  template void simstate<R>::dsim_shift_flipped_costs(const std::vector<int32_t> &);              \
  template void simstate<R>::dsim_pwl_flip_lists(std::vector<int32_t> &, std::vector<int32_t> &); \
  template int32_t simstate<R>::dsim_normalize_pwl();                                             \
  template double simstate<R>::rand01();                                                          \
  template void simstate<R>::dsim_perturb_costs(double);                                          \
  template bool simstate<R>::dsim_unperturb_costs();                                              \
  template void simstate<R>::dual_clear();                                                        \
  template double simstate<R>::dual_row(int32_t);                                                 \
  template dual_exchange_result simstate<R>::dual_exchange(int32_t, int32_t, int32_t, double,     \
                                                           double, const std::vector<int32_t> &); \
  template simloop simstate<R>::dsim_purify(int32_t);                                             \
  template simloop simstate<R>::dual_phase1();
SIM_DSIM_INSTANCE(R64)
SIM_DSIM_INSTANCE(R128)
