// Primal simplex of the engine.
//
// Phase 1 works on the sum of the bound violations of the basic columns
// (cost −1 below the lower bound, +1 above the upper bound, 0 otherwise,
// and 0 for every nonbasic column); phase 2 on the problem's costs. The
// run hands over between them on its own: whenever a basic column leaves
// its bounds (after a fresh factor, for instance) phase 1 is back. Only the
// basis positions the last step moved are looked at again for their
// phase-1 cost, and the step works on the nonzeros of the solved column.
//
// Duals and reduced costs follow every basis change through the pivot row.
// When the phase-1 costs change, only the basis positions whose cost
// changed are solved for (a sparse Bᵀ solve) and the reduced costs follow
// through the row product of that solve; a switch between phases or a
// fresh factor recomputes them.
//
// Pricing takes the largest squared reduced-cost violation over the
// column's reference weight: the exact steepest-edge weight 1 + ‖B⁻¹a_j‖²
// of each entering column, carried to the other columns of the pivot row
// as lower estimates. The entering column's reduced cost is checked against
// the one its solved column gives; an inconsistent one refreshes the duals
// or the factor, or sets the column aside for a while.
//
// The ratio test (psim_step.h) has two passes with Harris tolerances; the
// entering column's own bound wins a tie (a bound flip, no basis change).
// In phase 1 the step passes the breakpoints at which infeasible basic
// columns become feasible as long as the phase-1 objective keeps falling
// and a tenth of the work of the last iteration is not spent (long step).
// The pivot is confirmed against the pivot row before the factor exchange;
// a disagreement means a factor that lost accuracy, and a fresh one.
//
// Long runs of degenerate steps, and long runs of phase 1 without a new
// least sum of infeasibilities, perturb the bounds of the basic columns by
// small random amounts; the true bounds come back before the loop reports
// an end, and the loop goes on from there until the end holds on them. A
// feasible end of phase 1 holds only on the true bounds and a fresh point.
//
// A phase-1 end with infeasibility left gives the Farkas certificate in
// ray_y; an unbounded phase-2 step gives the ray in ray_x.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "simng/psim.h"
#include "simng/psim_step.h"
#include "simng/simtask.h"

#include "simng/import/bqueue.h"
#include "simng/import/sparsemat.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A phase loop's answer that the other phase is due (the simloop outcomes
// are not negative).
constexpr int32_t PSIM_SWITCH = -1;
// The pricing's answer for a nonbasic column whose reduced cost is NaN.
constexpr int32_t PSIM_NAN = -2;

// Whether the score pricing (GRADSCORERECIPE 1) forms again only the
// scores of the columns whose figures changed since the last pricing, the
// others keeping their keys and the weight scale of their last scoring
// (all of them anew once that scale moved by 1%). Off: over netlib it
// took 57540 primal iterations against 54371 with every score formed
// anew at each pricing (58422 without the 1% rule; degen3 10213 against
// 9014, pilot87 14552 against 12927), for no gain in time.
constexpr bool PSIM_QUEUE_INCREMENTAL = false;

// Whether the primal tolerances shrink by 0.9 with each lost claim of
// phase 2 after the first.
constexpr bool PSIM_REFINE_TOLERANCES = true;

// Whether a feasible end of phase 1 is checked on the true bounds and a
// fresh point before phase 2 takes it. Over netlib 34674 primal
// iterations against 35787 without (greenbea 5010 against 5604, pilot87
// 8447 against 8861, degen3 2699 against 2767).
constexpr bool PSIM_VERIFY_PHASE1 = true;

// The ratio test's input over the state's column α (its nonzeros in
// clist), basic columns, values, bounds and feasibility tolerances; the
// caller sets the scales, the pivot floor and the move.
template <class R>
psim_step_input<R> psim_step_over(const simstate<R> &st, const std::vector<int32_t> &clist)
{
  psim_step_input<R> in;
  in.nlist = static_cast<int32_t>(clist.size());
  in.list = clist.data();
  in.col = st.col.data();
  in.head = st.head.data();
  in.x = st.x.data();
  in.lo = st.lo.data();
  in.up = st.up.data();
  in.tol = st.tpc.data();
  return in;
}

// Whether every basic column is a logical: B⁻¹a_j then has the entries
// of a_j (up to sign).
template <class R>
bool psim_logical_basis(simstate<R> &st)
{
  st.kernel_ticks += 4 * static_cast<int64_t>(st.m);
  for (int32_t i = 0; i < st.m; ++i)
    if (st.head[i] < st.lp.n) return false;
  return true;
}

// A wide problem: at least 16 columns per row beyond the slack prefix (a
// transportation problem of s supplies and s demands has s/2). There the
// primal loop's phase 1 weighs in the costs: among the many columns that
// lower the infeasibility alike (every arc into a demand not met) the
// cheap ones enter, and phase 2 starts near the optimum. Transportation
// 300 x 300: 2698 primal iterations (1.4 s) against 1136 (0.29 s);
// 700 x 700: 6273 (29.7 s) against 2119 (4.8 s); 100 x 2000: 7750
// against 3143; 1500 x 60: 5091 against 2096. Netlib has at most 9
// columns per row, and there the costs in phase 1 moved the iterations
// both ways (34502 against 34847 with presolve, 47368 against 46576
// without). Sections on by default for wide problems took the 700 x 700
// transport to 3813 iterations in 1.1 s, but a random 500 x 20000
// problem with 4 entries per column from 5668 to 33162 (3.1 s to 5.1 s).
bool psim_wide(const lopro &lp)
{
  const int64_t m = lp.m;
  return m > 0 && static_cast<int64_t>(lp.n - lp.idslack) >= 16 * m;
}

// A very wide problem: at least 64 columns per row beyond the slack
// prefix. There the full pricing's work per iteration (the pivot row over
// every column, the weight update over its nonzeros, a score for each
// column) dwarfs the solves, and the loop prices by sections unless the
// settings ask for them anyway. Transportation 700 x 700 (490000 columns,
// pivot rows of 46000 entries on average): 3813 primal iterations in
// 0.94 s against 2119 in 3.9 s; 1000 x 1000: 4609 in 2.4 s against 2659
// in 7.0 s; 300 x 300: 0.13 s against 0.25 s; 100 x 2000: 0.68 s
// against 1.1 s. Random problems with 4 entries per column: 200 x 20000
// 0.52 s against 0.70 s, 300 x 30000 (3 entries) 0.94 s against 1.4 s;
// but at 20 columns per row sections lose (1000 x 20000: 45255
// iterations in 22 s against 10810 in 6.4 s), and at 40 (500 x 20000,
// above).
bool psim_very_wide(const lopro &lp)
{
  const int64_t m = lp.m;
  return m > 0 && static_cast<int64_t>(lp.n - lp.idslack) >= 64 * m;
}

// ‖a_j‖² of column j of the view (1 for a logical).
double psim_colnorm2(const lopro &lp, int32_t j)
{
  if (j >= lp.n) return 1.0;
  double v = 0.0;
  for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k) v += lp.cval[k] * lp.cval[k];
  return v;
}

template <class R>
struct psim_loop {
  simstate<R> &st;
  const int32_t m, nt;
  // The pricing entry of each column (reference weight, entry count and
  // the score factor against columns that keep leaving), the rejection
  // scale of columns set aside (below 1 until the next basis change) and
  // the leave counters.
  std::vector<psim_pricentry> entry;
  // The pricing unit of each column (psim_unit: a piece prices by the
  // entry of its term), and per unit the pass of the weight update that
  // last reached it.
  std::vector<int32_t> unit_of;
  std::vector<int64_t> unit_pass;
  int64_t weight_pass = 0;
  // Without terms every column is its own unit.
  const bool own_units;
  int32_t unit(int32_t j) const { return own_units ? j : unit_of[j]; }
  psim_pricentry &ent(int32_t j) { return entry[unit(j)]; }
  const psim_pricentry &ent(int32_t j) const { return entry[unit(j)]; }
  std::vector<double> scale;
  psim_leavecount leaves;
  std::vector<int32_t> scaled;
  // Columns whose unbounded direction improves the objective by no more
  // than rounding of the costs and of the direction: they leave pricing
  // until the basis changes.
  std::vector<int32_t> flat;
  // The costs by basis position the duals y and reduced costs s belong to,
  // and whether the nonbasic costs are those of phase 1 (pc) or the
  // problem's.
  std::vector<double> cb;
  std::vector<int32_t> changed;
  // The state's ρ and τ vectors between the loop's solves: a solve leaves
  // its result zero outside the rows it lists, so the next solve clears
  // those rows alone instead of all m; until the first solve of the loop
  // has listed them (or after a solve that did not come back) all m.
  struct solved_rows {
    std::vector<int32_t> rows;
    bool all = true;
  };
  solved_rows rho_rows, tau_rows;
  void clear_solved(solved_rows &sr, std::vector<R> &v)
  {
    if (sr.all) {
      for (int32_t i = 0; i < m; ++i) v[i] = 0.0;
    } else {
      for (int32_t i : sr.rows) v[i] = 0.0;
    }
    sr.rows.clear();
    sr.all = true;
  }
  void note_solved(solved_rows &sr)
  {
    sr.rows.assign(st.fac.result(), st.fac.result() + st.fac.nresult());
    sr.all = false;
  }
  // Phase 1 minimises the sum of infeasibilities plus cost_weight times
  // the problem's objective (pcost: the costs so weighted), so that the
  // feasible point it ends in is a cheap one; the weight falls to 0 once
  // no column lowers that sum, and only then does an end of phase 1 prove
  // infeasibility.
  double cost_weight = 0.0;
  std::vector<double> pcost;
  void set_cost_weight(double w)
  {
    cost_weight = w;
    if (w > 0.0) {
      pcost.resize(st.cost.size());
      for (size_t j = 0; j < pcost.size(); ++j) pcost[j] = w * st.cost[j];
    }
  }
  // The cost of column j in the present phase, and all of them (null: all
  // zero).
  double pc(int32_t j) const { return phase1 ? (cost_weight > 0.0 ? pcost[j] : 0.0) : st.cost[j]; }
  const double *pcosts() const
  {
    return phase1 ? (cost_weight > 0.0 ? pcost.data() : nullptr) : st.cost.data();
  }
  // Phase-1 cost of each basis position for the current x (-1 below the
  // lower bound, +1 above the upper one), their number of nonzeros, and the
  // positions whose basic value moved since the costs were last looked at
  // (all of them after a fresh factor).
  std::vector<int8_t> infeas;
  int32_t ninfeas = 0;
  std::vector<int32_t> dirty;
  // The infeasible list: the positions with a phase-1 cost, each with its
  // place in the list (-1 when not listed; a removal moves the last member
  // into the freed place), the largest bound violation the cost update met
  // (kept between iterations) and the position of the last exchange.
  std::vector<int32_t> ilist, iplace;
  double maxviol = 0.0;
  int32_t last_pos = -1;
  std::vector<int32_t> ichecked;
  void ilist_set(int32_t i, int8_t c)
  {
    if ((c != 0) == (iplace[i] >= 0)) return;
    if (c != 0) {
      iplace[i] = static_cast<int32_t>(ilist.size());
      ilist.push_back(i);
    } else {
      const int32_t k = iplace[i], last = ilist.back();
      ilist[k] = last;
      iplace[last] = k;
      ilist.pop_back();
      iplace[i] = -1;
    }
  }
  // Nonzero positions of the solved entering column (col is kept zero
  // outside them).
  std::vector<int32_t> clist;
  bool phase1 = false;
  bool stale = true;         // y and s must be computed anew
  bool fresh_duals = false;  // y and s computed anew since the last iteration
  // The step's argument record with the degeneracy tracking and the
  // bound perturbation's counts; the restores of the true bounds.
  psim_stepargs<R> sa;
  psim_luwork luwork;
  int32_t restores = 0;
  uint64_t rng = 0x2545F4914F6CDD1Dull;
  // Bounds perturbed, and whether phase 1 perturbed them (a perturbation of
  // phase 2 alone outlives a return to phase 1, see psim_phase1_verify).
  bool perturbed = false;
  bool p1_perturbed = false;
  std::vector<double> lo0, up0;
  int32_t troubles = 0;
  // The checks of phase 2's optimality claims: a claim on a stale factor
  // or stale duals is checked on fresh ones (verifying until it is settled)
  // and holds when x stays within its bounds and no reduced cost is wrong.
  // Their outcomes, the claims undone by columns set aside for good and
  // the singular bases met, for the information record.
  bool verifying = false;
  // Whether the claim being checked was already judged once more on a
  // factor made with tighter pivoting (see psim_phase).
  bool verify_tight = false;
  int32_t refine_feas_p = 0, refine_infeas_p = 0, refine_feas_d = 0, refine_infeas_d = 0;
  int64_t feas_losses = 0, gradient_stalls = 0, singular_bases = 0;
  // The ratio test's work lists; its rows passed over for their small
  // entries are those the step does not vouch for.
  psim_step_work ratio_work;
  // The work of the last iteration (LASTITER_TICKS), which bounds the
  // work of the phase-1 long step.
  int64_t last_iter_work = 0;
  // The work of the pivot-row product (lopro::pivot_row).
  lopro_pivot_work<R> pivot_work;
  // The information record of the run (null: none) and the iteration at
  // which x was last computed from the factor (-1: not in this run).
  simtask_info *info = nullptr;
  int64_t fresh_x_iter = -1;
  // The record's iteration count less the state's (the record counts the
  // iterations of every run on the task).
  int64_t iter_offset = 0;
  // x computed from the factor in this iteration: FRESHPRIMAL_ITERSTAMP
  // and the stale mark of PRIMAL_COLSTAFEAS follow.
  void mark_fresh_x()
  {
    fresh_x_iter = st.iter;
    if (!info) return;
    info->linf[SIM_LINF_FRESHPRIMAL_ITERSTAMP] = iter_offset + st.iter;
    info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 1;
  }
  // The scale of the primal feasibility tolerances (tpc): 1, or the ratio
  // of TOL_X_RAY to TOL_X while a ray's start point is being made feasible
  // to that size. The ray checks of the run: how many were made and
  // whether the tight tolerance is in force (ATTEMPT_NUM_TOL_X_RAY and
  // ATTEMPT_TOL_X_RAY of the information record).
  double xs = 1.0;
  int32_t ray_attempts = 0, ray_tight = 0;
  // The refinement scale xr of the primal tolerances: 0.9 for each claim
  // of the run's phase 2 beyond the first whose fresh point left the
  // bounds, so that phase 1 leaves the next point further inside them.
  double xr = 1.0;
  int32_t refine_base = 0;  // the claims of earlier runs (the record's)
  // The checks of phase 1's feasible ends on a fresh point (the record's
  // REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1: those of earlier runs and of this
  // one, which counts the first two of all) and the record's phase-2
  // claims whose fresh point held.
  int32_t refine_p1_base = 0, refine_p1 = 0, refine_p2_held = 0;
  bool psim_phase1_verify();
  // The largest shifts of the lower and upper bounds of the run's
  // perturbations from the true ones (PERTURB_XLO and PERTURB_XUP).
  double pert_lo = 0.0, pert_up = 0.0;
  // The record's STAGE while a primal phase step runs follows the phase
  // the loop is in, and on entering phase 2 PRIMAL_COLSTAFEAS becomes the
  // largest bound violation of the basic columns (the figure of phase 1
  // looked at the infeasible ones only).
  void publish_phase()
  {
    if (!info) return;
    int32_t &stage = info->iinf[SIM_IINF_STAGE];
    if (stage == SIM_PHASE_P1 || stage == SIM_PHASE_P2)
      stage = phase1 ? SIM_PHASE_P1 : SIM_PHASE_P2;
    if (phase1) return;
    double viol = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t h = st.head[i];
      const double v = tov(st.x[h]);
      viol = std::max(viol, std::max(st.lo[h] - v, v - st.up[h]));
    }
    info->dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = viol;
    info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
  }
  void publish_perturbation()
  {
    if (!info) return;
    info->dinf[SIM_DINF_PERTURB_XLO] = pert_lo;
    info->dinf[SIM_DINF_PERTURB_XUP] = pert_up;
  }
  double tol(int32_t j) const { return st.tpc[j] * xs * xr; }
  // The scale of the dual feasibility tolerances (tdc) in phase 1: 1, or
  // the ratio of TOL_S_RAY to the loop's own (td) once a claim of
  // infeasibility had a reduced cost beyond that share of its tolerance;
  // the phase then goes on, held to the tight tolerances, until its claim
  // holds on them. The tolerances are lowered once per run (and not at
  // all with the defaults, where td is TOL_DSYS and equals TOL_S_RAY).
  double ds = 1.0;
  bool ds_lowered = false;
  double dtol(int32_t j) const { return phase1 ? st.tdc[j] * ds : st.tdc[j]; }
  bool psim_certificate_holds();
  // The ray tolerance over the loop's own (tp): TOL_X_RAY's share of it
  // on a run's first check, TOL_X's afterwards.
  double ray_scale(bool first) const
  {
    const double t = st.set.dpar[first ? SIM_DPAR_TOL_X_RAY : SIM_DPAR_TOL_X];
    return st.tp > 0.0 ? t / st.tp : 1.0;
  }
  int32_t psim_ray_feasible(psim_stepargs<R> &a);
  bool psim_ray_descends(int32_t q, double dq) const;
  bool psim_dj_rounding(int32_t q, double dq) const;

  explicit psim_loop(simstate<R> &state)
      : st(state),
        m(state.m),
        nt(state.nt),
        entry(state.nt),
        unit_of(state.nt),
        unit_pass(state.nt, -1),
        own_units(state.lp.numpwl == 0),
        scale(state.nt, 1.0),
        leaves(state.nt),
        cb(state.m, 0.0),
        infeas(state.m, 0),
        iplace(state.m, -1),
        sa(state),
        lo0(state.lo),
        up0(state.up),
        by_score(state.set.ipar[SIM_IPAR_GRADSCORERECIPE] == 1)
  {
    for (int32_t i = 0; i < m; ++i) st.col[i] = 0.0;
    for (int32_t j = 0; j < nt; ++j) unit_of[j] = psim_unit(st.lp, j);
    is_held.assign(nt, 0);
  }

  simloop run();
  int32_t psim_phase(bool want1);
  int32_t psim_phase1() { return psim_phase(true); }
  int32_t psim_phase2() { return psim_phase(false); }
  void psim_fresh_point();
  void psim_fresh_measures();
  void unscale();
  void psim_phase1_cost();
  void primal_fresh_dual();
  int32_t psim_price();
  int32_t psim_price_once();
  // The factor resets of the squared merit (psim_merit_resets) have
  // their rule's stamps set.
  bool resets_armed = false;
  void psim_merit_resets();
  // Pricing by the score d·r through the bucket queue (setting
  // GRADSCORERECIPE 1): the queue, its random word, the complexity factor,
  // the rebuild rule, each column's current score and the items of the
  // top bucket.
  const bool by_score;
  bqueue queue;
  uint32_t queue_word = 2463534242u;
  double complexity = 1.0;
  psim_gradreset resets;
  std::vector<double> qscore;
  std::vector<int32_t> qitems;
  bool queue_made = false;
  // The columns whose score must be formed again (all of them when qall
  // is set); the others keep their score and key from the weight scale of
  // their last scoring.
  std::vector<int32_t> qtouched;
  std::vector<uint8_t> qis_touched;
  bool qall = true;
  double qwinv = 0.0;  // the weight scale's 1/w of the last full scoring
  void qtouch(int32_t j)
  {
    if (qall || qis_touched[j]) return;
    qis_touched[j] = 1;
    qtouched.push_back(j);
  }
  int32_t psim_price_scored();
  // The squared merit of every column, scored again only where it changed.
  psim_meritset merits;
  void touch(int32_t j)
  {
    merits.touch(j);
    if (by_score) qtouch(j);
  }
  // Column j's merit anew, while its figures are at hand.
  [[gnu::always_inline]] void rescore(int32_t j)
  {
    bool nan = false;
    const double v = psim_merit(j, nan);
    merits.set(j, v, nan);
    if (by_score) qtouch(j);
  }
  void touch_all()
  {
    merits.touch_all();
    qall = true;
  }
  // Columns of the step's pivot row held back from scoring because the
  // term passes' dual shift that follows changes them once more: the
  // shift scores those of its own row, rescore_held the rest (each once).
  std::vector<int32_t> held;
  std::vector<uint8_t> is_held;
  void hold_back(int32_t j)
  {
    if (is_held[j]) return;
    is_held[j] = 1;
    held.push_back(j);
  }
  void rescore_held()
  {
    for (int32_t j : held)
      if (is_held[j]) {
        is_held[j] = 0;
        rescore(j);
      }
    held.clear();
  }
  // Inlined into the passes over a pivot row, which call it once per entry.
  [[gnu::always_inline]] double psim_merit(int32_t j, bool &nan) const;
  void psim_queue_rebuild(psim_gradreset::action kind, bool reset);
  // The score exponent (the biased binary exponent of the score) of the
  // column the last pricing chose.
  int32_t best_key = 0;
  int32_t psim_iteration(psim_stepargs<R> &a);
  // The pieces of the entering column's term that one step passes: the
  // entering piece first, then each next piece in its direction while that
  // one sits at the bound the previous piece leaves for and its reduced
  // cost still improves; walk_end[i] is the step at which piece walk[i]
  // reaches its far bound (∞ for a last piece without one).
  std::vector<int32_t> walk;
  std::vector<double> walk_end;
  double psim_term_walk(int32_t q, int32_t dir, double d, double delta);
  // The breakpoints of the basic terms along the step: a basic piece that
  // reaches its bound hands its row to the next piece of its term when
  // that one sits at the same breakpoint, without a change of the basis
  // matrix; the objective's rate then grows by rise, the pivot's magnitude
  // mag times the cost step (0 in phase 1, whose costs of feasible basic
  // columns are zero). Each breakpoint names its row and the piece that
  // becomes basic there; the ratio test sees the basic piece's bound moved
  // to the far end of its chain of pieces (text holds the bounds moved,
  // with their old values, to put back).
  struct term_bp {
    double ratio, rise, mag;
    int32_t pos, piece;
  };
  std::vector<term_bp> tbps;
  struct term_ext {
    int32_t col;
    bool upper;
    double bound, ext;
  };
  std::vector<term_ext> text;
  std::vector<int32_t> tpassed;  // rows whose basic piece changed in this step
  std::vector<R> tdcost;
  void psim_term_chains(int32_t q, int32_t dir, double piv);
  void psim_term_unextend();
  void psim_term_pass(int32_t i, int32_t last, int32_t side, bool keep_x);
  // The rows (other than the leaving one) whose basic piece the step
  // hands on, with the piece that takes over and the direction.
  struct term_move {
    int32_t pos, piece, side;
  };
  std::vector<term_move> tmoves;
  std::vector<int32_t> tslot;
  void psim_term_finish();
  // Sets the weight of every nonbasic piece of column j's term (when it
  // belongs to one) to w and prices it anew.
  void psim_term_weights(int32_t j, double w);
  bool psim_doubt(int32_t q);
  // After a fresh factor that did not help: res, or the end of the phase
  // with NUMERICAL_PROBLEM once this has happened 50 times in a row.
  int32_t psim_trouble(psim_stepargs<R> &a, int32_t res)
  {
    if (++troubles <= 50) return res;
    a.stopreason = SIM_TRME_NUMERICAL_PROBLEM;
    return PSIM_STEP_END;
  }
  void psim_pivot_row(const int32_t *list, int32_t nlist);
  void psim_dual_shift(const std::vector<int32_t> &pos, const std::vector<R> &dc);
  std::vector<R> dcost;  // the phase-1 cost changes of the positions in changed
  // Partial pricing: the columns beyond the identity-ordered slack prefix
  // are priced one section at a time (psim_sections), together with the
  // best candidates kept from the section before and the columns that
  // left the basis since. Only the listed columns have their reduced costs
  // and weights kept current between fresh duals; the prefix and the
  // logicals are always listed. A section whose candidates are all
  // priced out hands over to the next; when every section came back empty
  // all columns are listed again (their reduced costs are then current),
  // so that an end is always judged over every column. The section count
  // follows the split of the work between pricing and the rest.
  //
  // On for very wide problems (psim_very_wide), else only when the
  // partial selection setting asks for it: over netlib it took 8% more
  // primal iterations (38885 against 35884; greenbea 6389 against 5604)
  // for no gain in time; on a transport problem of 2000 rows and 10^6
  // columns 14866 iterations against 8848, but 89 s against 195 s. On for
  // every problem with rows, the first section count from the shape (two
  // sections from 2 columns per row on) and adapting from there, netlib
  // took 43169 primal iterations in 6.4 s against 34465 in 4.4 s with
  // presolve and 51559 against 47743 without; random problems with 4
  // entries per column, 500 x 8000 14001 against 5657 (2.5 s against
  // 1.3 s), 2000 x 10000 28556 against 18516 (19.0 s against 11.5 s).
  struct partial_state {
    bool on = false;  // the setting or the problem's shape allows it
    bool all = true;  // every column is listed
    psim_sections sec;
    int32_t c = 0;      // the next section
    int32_t empty = 0;  // sections in a row that came back empty
    std::vector<uint8_t> listed;
    std::vector<int32_t> list;  // listed columns: the prefix first, then the rest
    int64_t list_nnz = 0;       // their entries
    std::vector<int32_t> keep, prev;
    // The work of the pivot-row products and weight updates (pricing) and
    // the total work, their last snapshot, the smoothed split, its
    // threshold and the evidence of empty sections.
    int64_t work_pricing = 0, work_weights = 0;
    int64_t snap_pricing = 0, snap_total = 0;
    double x_other = 0.0, x_pricing = 0.0, thresh = 1.0, evidence = 0.0;
    int64_t plan_iter = 0, plan_at = 0, plan_cost = 0, start_iter = 0;
    int64_t plans = 0, passes = 0;
  } pp;
  int64_t psim_total_work() const { return st.kernel_ticks + st.fac.work + pp.work_weights; }
  bool psim_pp_sample(double &ratio, int64_t &dpricing);
  void psim_pp_setup();
  void psim_pp_tick();
  void psim_pp_plan(bool adapt);
  void psim_pp_pass();
  void psim_pp_list_all();
  void psim_pp_join(int32_t j);
  // The list changed: the pivot row's switch points are made anew for it.
  void psim_pp_rehint()
  {
    st.hint_trm = -1;
    pivot_work.hint_pwl = -1;
  }
  void psim_perturb();
  void psim_count_step(psim_stepargs<R> &a, double theta, int32_t r);
  // The phase-1 progress watch: the least sum of infeasibilities of the
  // phase so far, the phase-1 iterations since it was met and the length
  // of the present run of phase 2; true when phase 1 stalls for good.
  double p1_best = INF;
  int64_t p1_since = 0;
  int64_t p2_run = 0;
  // The watch perturbed the bounds once: a stall that outlives that
  // perturbation is for good.
  bool watch_perturbed = false;
  // The entering column of the last iteration when it was a phase-2
  // exchange that took a column passed over for its small entry across a
  // bound, for the objective it gained (else -1), and the last such column
  // whose exchange sent the run back to phase 1: that one trades no more
  // feasibility for objective.
  int32_t crossed = -1;
  int32_t undone = -1;
  bool psim_watch_phase1();
  void psim_restore_bounds();
  double rand01();
};

template <class R>
void psim_loop<R>::unscale()
{
  for (int32_t j : scaled) {
    scale[j] = 1.0;
    touch(j);
  }
  scaled.clear();
  for (int32_t j : flat) {
    scale[j] = 1.0;
    touch(j);
  }
  flat.clear();
}

// The factor made anew for the basis (singular positions repaired with
// logicals) and x, y and s recomputed from it, after a setback or when
// the updates are many: the work rule, the duals' bookkeeping and the
// columns set aside start afresh.
template <class R>
void psim_loop<R>::psim_fresh_point()
{
  const int64_t w0 = st.fac.work;
  const int32_t sb = st.setbacks;
  psim_factorize(st, st.tp * xs * xr);
  mark_fresh_x();
  if (st.setbacks > sb) ++singular_bases;  // columns were replaced by logicals
  luwork.fresh(st.fac.work - w0);
  stale = true;
  touch_all();
  unscale();
  psim_fresh_measures();
}

// The record's figures of the fresh point: the duals are those of the
// problem's costs (the factorization made them, unless the state keeps
// its own), PRIMAL_OBJ = cᵀx with the objective constant (16 ticks per
// column), PRIMAL_COLSTAFEAS the largest bound violation of x and
// DUAL_COLSTAFEAS the largest s_j of a column whose status lacks the
// lower-bound bit and −s_j of one that lacks the upper-bound bit, never
// below 0 (9 ticks per column).
template <class R>
void psim_loop<R>::psim_fresh_measures()
{
  if (!info) return;
  R obj = R(st.dobj_const);
  double pv = 0.0;
  for (int32_t j = 0; j < nt; ++j) {
    const double v = tov(st.x[j]);
    obj += R(st.cost[j]) * st.x[j];
    pv = std::max(pv, std::max(st.lo[j] - v, v - st.up[j]));
  }
  st.kernel_ticks += 16 * static_cast<int64_t>(nt);
  info->dinf[SIM_DINF_PRIMAL_OBJ] = tov(obj);
  info->iinf[SIM_IINF_PRIMAL_OBJ_NA] = 0;
  info->dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = pv;
  info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
  if (st.keep_dual) {
    st.kernel_ticks += 9 * static_cast<int64_t>(nt);
    return;
  }
  info->linf[SIM_LINF_FRESHDUAL_ITERSTAMP] = iter_offset + st.iter;
  simstate_dual_colstafeas(st, info);
}

// y = B⁻ᵀ cb and s for the nonbasic costs of the phase.
template <class R>
void psim_loop<R>::primal_fresh_dual()
{
  for (int32_t i = 0; i < m; ++i) st.y[i] = R(cb[i]);
  st.fac.btran(st.y.data());
  for (int32_t i = 0; i < m; ++i) st.s[st.head[i]] = 0.0;
  psim_price_cands(st.lp, st.where.data(), pcosts(), st.y.data(), st.s.data(), nt, nullptr,
                   st.kernel_ticks);
  stale = false;
  fresh_duals = true;
  touch_all();
  // The record's duals are those of the problem in phase 2 only; a stamp
  // of this iteration would vouch for phase-1 duals.
  if (!info) return;
  int64_t &stamp = info->linf[SIM_LINF_FRESHDUAL_ITERSTAMP];
  if (!phase1)
    stamp = iter_offset + st.iter;
  else if (stamp == iter_offset + st.iter)
    stamp = -1;
  info->iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
}

// The phase-1 costs of the basic columns for the current x (or the
// problem's costs when no basic column is infeasible), and the duals for
// them: anew after a phase switch or a fresh factor, else through the
// positions whose cost changed.
//
// The positions looked at again are those the last step moved. When the
// step promised that the basic columns within their bounds stayed so
// (phase 1 only: its ratio test keeps them within), only the infeasible
// ones among them can change their cost: when the infeasible list is the
// shorter, its members are looked at in place of the moved positions,
// with the position of the exchange and those the step could not vouch
// for. The largest violation met goes to PRIMAL_COLSTAFEAS: after a full
// pass or a pass over the list, and else when it grew.
template <class R>
void psim_loop<R>::psim_phase1_cost()
{
  double viol = 0.0;
  auto examine = [&](int32_t i) {
    const int32_t h = st.head[i];
    const double v = tov(st.x[h]), t = tol(h);
    int8_t c = 0;
    if (v < st.lo[h] - t) {
      c = -1;
      viol = std::max(viol, st.lo[h] - v);
    } else if (v > st.up[h] + t) {
      c = 1;
      viol = std::max(viol, v - st.up[h]);
    }
    ninfeas += (c != 0) - (infeas[i] != 0);
    infeas[i] = c;
    ilist_set(i, c);
  };
  auto publish = [&](bool always) {
    const bool grew = viol > maxviol;
    maxviol = viol;
    if (!info || !(always || grew)) return;
    info->dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = viol;
    info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
  };
  if (stale) {
    ninfeas = 0;
    for (int32_t i : ilist) iplace[i] = -1;
    ilist.clear();
    for (int32_t i = 0; i < m; ++i) {
      infeas[i] = 0;
      examine(i);
    }
    publish(true);
  } else if (phase1 && sa.feas_kept) {
    if (ilist.size() + ratio_work.watch.size() < dirty.size()) {
      ichecked.assign(ilist.begin(), ilist.end());
      for (int32_t i : ichecked) examine(i);
      for (int32_t i : ratio_work.watch) examine(i);
      if (last_pos >= 0) examine(last_pos);
      publish(true);
      // Only the positions looked at can have changed their cost.
      dirty.swap(ichecked);
      dirty.insert(dirty.end(), ratio_work.watch.begin(), ratio_work.watch.end());
      if (last_pos >= 0) dirty.push_back(last_pos);
    } else {
      for (int32_t i : dirty)
        if (infeas[i] != 0 || i == last_pos) examine(i);
      for (int32_t i : ratio_work.watch) examine(i);
      publish(false);
    }
  } else {
    for (int32_t i : dirty) examine(i);
    publish(false);
  }
  last_pos = -1;
  if (PSIM_VERIFY_PHASE1 && phase1 && ninfeas == 0 && (p1_perturbed || fresh_x_iter != st.iter) &&
      psim_phase1_verify())
    return;
  const bool p1 = ninfeas > 0;
  if (p1 && !phase1 && crossed >= 0) undone = crossed;
  crossed = -1;
  if (stale || p1 != phase1) {
    dirty.clear();
    if (!p1) ds = 1.0;
    phase1 = p1;
    publish_phase();
    for (int32_t i = 0; i < m; ++i) cb[i] = (p1 ? infeas[i] : 0.0) + pc(st.head[i]);
    primal_fresh_dual();
    return;
  }
  changed.clear();
  if (p1)
    for (int32_t i : dirty)
      if (infeas[i] + pc(st.head[i]) != cb[i]) changed.push_back(i);
  dirty.clear();
  if (changed.empty()) return;
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (4 * changed.size() > static_cast<size_t>(m)) {
    for (int32_t i = 0; i < m; ++i) cb[i] = infeas[i] + pc(st.head[i]);
    primal_fresh_dual();
    return;
  }
  dcost.clear();
  for (int32_t i : changed) {
    const double c = infeas[i] + pc(st.head[i]);
    dcost.push_back(R(c - cb[i]));
    cb[i] = c;
  }
  psim_dual_shift(changed, dcost);
}

// The duals after the basic costs of the positions pos changed by dc:
// Δy = B⁻ᵀΔc, y += Δy and s_j −= a_jᵀΔy over the nonbasic columns (through
// the pivot row of Δy), each of them priced anew.
template <class R>
void psim_loop<R>::psim_dual_shift(const std::vector<int32_t> &pos, const std::vector<R> &dc)
{
  clear_solved(rho_rows, st.rho);
  psim_btran(st.fac, false, static_cast<int32_t>(pos.size()), pos.data(), dc.data(), st.rho.data(),
             st.kernel_ticks);
  note_solved(rho_rows);
  for (int32_t i : rho_rows.rows) st.y[i] += st.rho[i];
  psim_pivot_row(st.fac.result(), st.fac.nresult());
  for (int32_t j : st.arowlist) {
    st.s[j] -= st.arow[j];
    is_held[j] = 0;
    rescore(j);
  }
}

// Phase 1 found no basic column out of its bounds on the updated point.
// Before phase 2 takes it, the end is checked on a fresh point: the true
// bounds come back when phase 1 perturbed them, x is computed from the
// factor (the nonbasic columns on their bounds), and the phase-1 costs are
// looked at anew (true). A point still within the bounds goes on to phase
// 2; else phase 1 goes on from it (a setback), on a fresh factor when the
// factor had updates. The bounds that phase 2 perturbed stay: its fresh
// points leave them by rounding (1e-8 on a degenerate LP of 2000 columns
// after 100 updates) and phase 1 takes the point back in a few steps;
// restoring them there gave the degeneracy back to phase 2 every few
// hundred iterations, and after the fourth restore, which ends the
// perturbations of the run, phase 2 pivoted at its optimum for minutes
// without a step. Those few steps cost little: greenbea without presolve
// leaves phase 2 this way 28 times (basic values 1e-9 to 2.5e-8 beyond
// bounds of 0, against a tolerance of 1e-9, on columns that entered after
// the perturbation), for about 60 phase-1 iterations of its 8959; taking
// such a value into the perturbed bound instead (up to 1000 tolerances)
// took 9495, woodw 1854 against 1863, pilot87 unchanged. Each of a
// task's first two checks counts as a
// refinement attempt; after more than two (of this kind, or of phase 2's
// held claims) the rays are no longer held to TOL_X_RAY.
template <class R>
bool psim_loop<R>::psim_phase1_verify()
{
  if (p1_perturbed) psim_restore_bounds();
  if (refine_p1_base + refine_p1 <= 1 && refine_p2_held + refine_feas_p <= 1) ++refine_p1;
  if (refine_p1_base + refine_p1 > 2 || refine_p2_held + refine_feas_p > 2) {
    ray_tight = 0;
    xs = 1.0;
  }
  st.recompute_primal();
  mark_fresh_x();
  stale = true;
  psim_phase1_cost();
  if (ninfeas == 0) return true;
  ++st.setbacks;
  if (st.fac.netas() > 0) {
    psim_fresh_point();
    psim_phase1_cost();
  }
  return true;
}

template <class R>
void psim_loop<R>::psim_queue_rebuild(psim_gradreset::action kind, bool reset)
{
  const int64_t before = st.kernel_ticks;
  psim_rescore(st, 0.0, st.tdc.data(), entry, queue, kind == psim_gradreset::FULL, reset,
               complexity, leaves.a1, nt, nullptr, st.kernel_ticks);
  resets.rebuilt(kind, before, st.kernel_ticks - before);
}

// As psim_price, by the score d·r: every column's score is brought up to
// date in the queue (times the square root of its rejection scale), the
// best of the top bucket is taken, and the rebuild rule may refresh the
// weights and factors afterwards.
template <class R>
int32_t psim_loop<R>::psim_price_scored()
{
  if (!queue_made) {
    queue.init(st.sys, nt, &st.kernel_ticks, &queue_word);
    qscore.assign(nt, -1.0);
    for (int32_t j = 0; j < nt; ++j) entry[j].count = lopro_colnnz(st.lp, j);
    complexity = psim_complexity(st.lp);
    resets.reset_iter = st.iter;
    psim_queue_rebuild(psim_gradreset::FULL, true);
    queue_made = true;
  }
  const double w = psim_weight_scale(st, leaves.a1, complexity);
  const double winv = w > 0.0 ? 1.0 / w : 1.0;
  const uint8_t *sta = st.colsta.data();
  // Column j scored again; false when its reduced cost is NaN.
  auto score = [&](int32_t j) {
    double g = -1.0;
    if (sta[j] <= SIM_LL && (pp.all || pp.listed[j])) {
      const double sj = tov(st.s[j]);
      if (std::isnan(sj)) return false;
      g = psim_column_score(sj, sta[j], dtol(j), ent(j), winv);
      if (g > 0.0 && scale[j] < 1.0) g = scale[j] < 1e-30 ? -1.0 : g * std::sqrt(scale[j]);
    }
    qscore[j] = g;
    queue.set_score(j, g);
    return true;
  };
  if (PSIM_QUEUE_INCREMENTAL && !qall && std::fabs(winv - qwinv) > 0.01 * qwinv) qall = true;
  if (PSIM_QUEUE_INCREMENTAL && !qall) {
    // A NaN leaves the list as it is for the next pricing.
    for (int32_t j : qtouched)
      if (!score(j)) return PSIM_NAN;
    st.kernel_ticks += 16 * static_cast<int64_t>(qtouched.size());
  } else {
    for (int32_t j = 0; j < nt; ++j)
      if (!score(j)) return PSIM_NAN;
    st.kernel_ticks += 16 * static_cast<int64_t>(nt);
    qall = false;
    qwinv = winv;
    qis_touched.assign(nt, 0);
  }
  for (int32_t j : qtouched) qis_touched[j] = 0;
  qtouched.clear();
  queue.charge();
  if (info) info->linf[SIM_LINF_NUM_PRICING_CANDIDATES] = queue.count;
  int32_t q = -1;
  if (queue.bucket_items(bqueue::TOP_BUCKET, qitems) >= 0) {
    double best = -1.0;
    for (int32_t j : qitems)
      if (qscore[j] > best) {
        best = qscore[j];
        q = j;
      }
    const double sq = best * best;
    uint64_t bits;
    std::memcpy(&bits, &sq, sizeof bits);
    best_key = static_cast<int32_t>(bits >> 52);
  }
  queue.charge();
  double d1 = 1.0, d2 = 1.0;  // the step keeps no drift sums
  bool reset = false;
  const psim_gradreset::action kind = resets.due(st.kernel_ticks, st.iter, d1, d2, reset);
  if (kind == psim_gradreset::FULL || kind == psim_gradreset::LIGHT) {
    // The rebuild changed every unit's entry: every score anew.
    psim_queue_rebuild(kind, reset);
    qall = true;
  }
  return q;
}

// The nonbasic column with the largest squared reduced-cost violation over
// its weight (times its rejection scale and its squared score factor); -1
// when none is wrong, PSIM_NAN when a column that may move has a NaN
// reduced cost (no end can be promised then). The merits
// are kept between iterations: the loop touches every column whose
// reduced cost, weight, status or scale it changes.
template <class R>
int32_t psim_loop<R>::psim_price()
{
  int32_t q = psim_price_once();
  if (pp.all || q != -1) return q;
  // The listed columns are priced out: the next sections, and every
  // column once they all came back empty. Each empty section counts
  // against the section count, and the plan of the next one may adapt it.
  for (int32_t t = 1; t < pp.sec.k && q == -1; ++t) {
    ++pp.empty;
    pp.evidence += 1.0;
    psim_pp_plan(true);
    if (pp.all) break;
    q = psim_price_once();
  }
  if (q != -1) return q;
  psim_pp_list_all();
  return psim_price_once();
}

template <class R>
int32_t psim_loop<R>::psim_price_once()
{
  if (by_score) return psim_price_scored();
  if (merits.n != nt) merits.init(nt);
  psim_merit_resets();
  merits.update([this](int32_t j, bool &nan) { return psim_merit(j, nan); });
  if (info) info->linf[SIM_LINF_NUM_PRICING_CANDIDATES] = merits.ncand;
  if (merits.nnan > 0) return PSIM_NAN;
  const int32_t q = merits.best;
  if (q < 0) return -1;
  uint64_t bits;
  std::memcpy(&bits, &merits.merit[q], sizeof bits);
  best_key = static_cast<int32_t>(bits >> 52);
  return q;
}

// The score factors that columns which keep leaving were given wear off
// as the queue of the score pricing is rebuilt: by the rebuild rule of
// psim_gradreset, taking a rebuild to cost a pass over every column's
// merit, each factor goes back to 1 once 1001 iterations passed since
// the last such reset, else to its square root. (Kept for good, the
// penalties starved the columns the end needs: random 2000 x 10000 from
// weights of 1 divided 2740 factors in 179933 primal iterations; with
// the resets 96221.)
template <class R>
void psim_loop<R>::psim_merit_resets()
{
  const int64_t cost = 16 * static_cast<int64_t>(nt);
  if (!resets_armed) {
    resets.reset_iter = st.iter;
    resets.rebuilt(psim_gradreset::FULL, st.kernel_ticks, cost);
    resets_armed = true;
    return;
  }
  double d1 = 1.0, d2 = 1.0;  // the step keeps no drift sums
  bool reset = false;
  const psim_gradreset::action kind = resets.due(st.kernel_ticks, st.iter, d1, d2, reset);
  if (kind != psim_gradreset::FULL && kind != psim_gradreset::LIGHT) return;
  const int64_t before = st.kernel_ticks;
  bool changed = false;
  for (psim_pricentry &e : entry) {
    if (e.scale == 1.0f) continue;
    e.scale = reset ? 1.0f : std::sqrt(e.scale);
    changed = true;
  }
  if (changed) merits.touch_all();
  st.kernel_ticks += cost;
  resets.rebuilt(kind, before, st.kernel_ticks - before);
}

// The squared merit of column j (-inf when it may not enter; a score
// factor worn down to 0 keeps it a candidate), nan set when its status
// lets it move and its reduced cost is NaN.
template <class R>
inline double psim_loop<R>::psim_merit(int32_t j, bool &nan) const
{
  nan = false;
  if (!pp.all && !pp.listed[j]) return -INF;
  double v;
  switch (st.colsta[j]) {
  case SIM_LL: v = -tov(st.s[j]); break;
  case SIM_UL: v = tov(st.s[j]); break;
  case SIM_SB: v = std::fabs(tov(st.s[j])); break;
  default: return -INF;
  }
  if (std::isnan(v)) {
    nan = true;
    return -INF;
  }
  if (!(v > dtol(j)) || scale[j] < 1e-30) return -INF;
  const psim_pricentry &e = ent(j);
  const double f = e.scale;
  const double score = v * v / e.weight * scale[j] * (f * f);
  return std::isnan(score) ? -INF : score;
}

// The pivot row ρᵀA over the nonbasic columns into arow / arowlist for ρ
// in rho with its nonzeros listed (list, nlist), by the view's product
// (lopro::pivot_row) over the columns the partial pricing lists while it
// lists some; the product's work counts as pricing work.
template <class R>
void psim_loop<R>::psim_pivot_row(const int32_t *list, int32_t nlist)
{
  lopro_pivot_cols sel;
  if (!pp.all) {
    sel.count = static_cast<int32_t>(pp.list.size());
    sel.list = pp.list.data();
    sel.marks = pp.listed.data();
    sel.nnz = pp.list_nnz;
  }
  pp.work_pricing +=
      st.lp.pivot_row(st.sys, st.hint_trm, st.set.ipar[SIM_IPAR_SIMDEBUG_LOG] != 0,
                      st.set.ipar[SIM_IPAR_SKIP_DISJOINT_ROWSET] == 0, st.colsta.data(),
                      st.where.data(), st.basis_nnz, nlist, list, st.rho.data(),
                      pp.all ? nullptr : &sel, pivot_work, st.prodlist.data(), st.prodval.data(),
                      st.prodmap.data(), st.arowlist, st.arow.data(), st.kernel_ticks);
}

// The work split since the last sample: the differences of the pricing
// work and of the rest (each at least 1) smoothed into x_pricing and
// x_other; ratio = x_pricing / x_other, dpricing the pricing difference.
template <class R>
bool psim_loop<R>::psim_pp_sample(double &ratio, int64_t &dpricing)
{
  const int64_t total = psim_total_work();
  int64_t dp = pp.work_pricing - pp.snap_pricing;
  int64_t dother = total - pp.snap_total - dp;
  dpricing = dp;
  if (dp < 2) dp = 1;
  if (dother < 2) dother = 1;
  pp.x_pricing = 0.7 * pp.x_pricing + (1.0 - 0.7) * static_cast<double>(dp);
  pp.x_other = 0.7 * pp.x_other + (1.0 - 0.7) * static_cast<double>(dother);
  pp.snap_pricing = pp.work_pricing;
  pp.snap_total = total;
  ratio = pp.x_pricing / pp.x_other;
  return true;
}

// The first plan of the run: the section count from the shape of the view
// (one section without rows or when partial pricing is off).
template <class R>
void psim_loop<R>::psim_pp_setup()
{
  const lopro &lp = st.lp;
  pp.listed.assign(nt, 1);
  pp.all = true;
  st.pricing_listed = nullptr;
  pp.list.resize(lp.idslack);
  for (int32_t j = 0; j < lp.idslack; ++j) pp.list[j] = j;
  pp.sec = psim_sections{};
  if (!pp.on || m == 0) return;
  pp.sec = psim_sections::plan(lp.n, 0, 0, lp.idslack, lp.idslack, lp.idslack, m);
  pp.start_iter = st.iter;
  pp.snap_pricing = pp.work_pricing;
  pp.snap_total = psim_total_work();
  pp.c = 0;
  if (pp.sec.k >= 2) psim_pp_plan(false);
}

// Once per iteration: with one section, every 1024th iteration a work
// sample that may call for two; with more, a new plan when the last one
// is old (1000 iterations) or its work was repaid 20 times over (an
// empty section adapts as well, see psim_price).
template <class R>
void psim_loop<R>::psim_pp_tick()
{
  if (!pp.on || m == 0) return;
  if (pp.sec.k < 2) {
    if ((st.iter - pp.start_iter) % 1024 != 1023) return;
    double ratio = 0.0;
    int64_t dp = 0;
    psim_pp_sample(ratio, dp);
    if (ratio > 0.8 * pp.thresh) {
      pp.sec.k = 2;
      pp.c = 0;
      pp.empty = 0;
      psim_pp_plan(false);
    }
    return;
  }
  if (psim_total_work() - pp.plan_at > 20 * pp.plan_cost || st.iter - pp.plan_iter > 999)
    psim_pp_plan(true);
}

// A plan: after a full rotation the section count adapts to the work
// split and to the sections that came back empty; then the best listed
// candidates are kept and the next section is priced with them.
template <class R>
void psim_loop<R>::psim_pp_plan(bool adapt)
{
  const lopro &lp = st.lp;
  const int64_t before = psim_total_work();
  ++pp.plans;
  pp.plan_iter = st.iter;
  if (adapt && pp.c == 0) {
    double ratio = 0.0;
    int64_t dp = 0;
    psim_pp_sample(ratio, dp);
    int32_t k = pp.sec.k;
    const int32_t k0 = k, kmax = std::max(2, 2 * pp.sec.nb);
    if (dp >= 2 && k < kmax && ratio > 0.8 * pp.thresh) k = std::min(k + k / 2, kmax);
    if (ratio < 0.6) k = 3 * k < 8 ? 1 : 3 * k / 4;
    if (k > 1) {
      if (pp.evidence > 0.8 * k) {
        k = std::max(1, k / 2);
        pp.thresh *= 1.4;
      } else if (pp.evidence > 0.5 * k) {
        k = std::max(1, 3 * k / 4);
        pp.thresh *= 1.2;
      }
    }
    if (k != k0) pp.empty = 0;
    if (pp.thresh > 1.0 && 0.15 * k > pp.evidence) pp.thresh = std::max(0.8 * pp.thresh, 1.0);
    pp.evidence = 0.0;
    pp.sec.k = k;
    if (k < 2) {
      psim_pp_list_all();
      return;
    }
  }
  // The best ⌊n/(4k)⌋ candidates among the listed columns beyond the
  // prefix (none while the duals are due afresh).
  pp.keep.clear();
  if (!stale) {
    const size_t want = static_cast<size_t>(lp.n / (4 * pp.sec.k));
    std::vector<std::pair<double, int32_t>> best;
    auto consider = [&](int32_t j) {
      bool nan = false;
      const double v = psim_merit(j, nan);
      if (v > -INF) best.push_back({v, j});
    };
    if (pp.all) {
      for (int32_t j = lp.idslack; j < lp.n; ++j) consider(j);
    } else {
      for (size_t t = lp.idslack; t < pp.list.size(); ++t) consider(pp.list[t]);
    }
    if (best.size() > want) {
      std::nth_element(best.begin(), best.begin() + want, best.end(),
                       [](const auto &a, const auto &b) { return a.first > b.first; });
      best.resize(want);
    }
    for (const auto &b : best) pp.keep.push_back(b.second);
    st.kernel_ticks += 16 * static_cast<int64_t>(pp.all ? lp.n : pp.list.size());
  }
  psim_pp_pass();
  pp.plan_at = psim_total_work();
  pp.plan_cost = pp.plan_at - before;
}

// The pass of the next section: the columns listed before leave the list,
// the section's columns and the kept candidates join it, and their reduced
// costs are computed from y.
template <class R>
void psim_loop<R>::psim_pp_pass()
{
  const lopro &lp = st.lp;
  ++pp.passes;
  // The columns listed before are marked 2 until the new list is made.
  const bool was_all = pp.all;
  pp.prev.swap(pp.list);
  if (was_all) {
    for (int32_t j = lp.idslack; j < lp.n; ++j) {
      pp.listed[j] = 2;
      touch(j);
    }
  } else {
    for (size_t t = lp.idslack; t < pp.prev.size(); ++t) {
      pp.listed[pp.prev[t]] = 2;
      touch(pp.prev[t]);
    }
  }
  pp.all = false;
  pp.list.assign(pp.prev.begin(), pp.prev.begin() + lp.idslack);
  int32_t pos0, pos1, grp0, grp1;
  pp.sec.range(pp.c, lp.n, 0, 0, lp.idslack, pos0, pos1, grp0, grp1);
  for (int32_t j = pos0; j < pos1; ++j) pp.list.push_back(j);
  // Bit 4 marks the kept candidates and row singletons that joined.
  auto join = [&](int32_t j) {
    if ((j >= pos0 && j < pos1) || (pp.listed[j] & 4) != 0) return;
    pp.listed[j] |= 4;
    pp.list.push_back(j);
  };
  for (int32_t j : pp.keep) join(j);
  pp.keep.clear();
  // Every tenth section also the nonbasic singleton column of each row
  // that may move (the logicals and the prefix are always listed).
  if (pp.c % 10 == 0 && st.consingleton_copy_valid)
    for (const int32_t j : st.consingleton_copy)
      if (j >= lp.idslack && j < lp.n && st.colsta[j] <= SIM_LL) join(j);
  pp.list_nnz = 0;
  for (int32_t j : pp.list) pp.list_nnz += lopro_colnnz(lp, j);
  const int32_t nnew = static_cast<int32_t>(pp.list.size()) - lp.idslack;
  // A column that joins the list starts again from the reference weight
  // 1: its weight missed the updates while it was out, and a stale one
  // misleads the choice. A column that stays has its weight smoothed, as
  // a full rebuild does: the updates of its weight only saw the pivot
  // rows over the listed columns. With sections forced on (primal, netlib
  // with presolve / without, a 300 x 300 and a 700 x 700 transportation
  // problem, a random 2000 x 10000 problem with 4 entries per column):
  //   joiners at 1, stayers smoothed   38954 / 50147, 8517, 19782, 23083
  //   joiners at 1, nothing smoothed   37020 / 52421, 7782, 20397, 36064
  //   last weights kept and smoothed   46036, 8965, 27880 (random)
  //   last weights kept                69115, 9411, > 3x slower (random)
  //   joiners at 1 + ‖a_j‖²            41673, 8513
  //   joiners at their static weight   41618, 8743
  // (full pricing: 34502 / 47368, 2698, 6273, 19084 iterations). Since an
  // empty section may adapt the section count, the first row reads
  // 39150 / 50327, 8193, 20161, 23083.
  const double w = psim_weight_scale(st, leaves.a1, complexity);
  const double winv = w > 0.0 ? 1.0 / w : 1.0;
  ++weight_pass;  // the pieces of a term share their unit: it is set once
  for (size_t t = lp.idslack; t < pp.list.size(); ++t) {
    const int32_t j = pp.list[t];
    if (unit_pass[unit_of[j]] != weight_pass) {
      unit_pass[unit_of[j]] = weight_pass;
      if ((pp.listed[j] & 3) == 0)
        ent(j).weight = 1.0;
      else
        psim_smooth_weight(ent(j), w, winv);
    }
    pp.listed[j] = 1;
    touch(j);
  }
  if (was_all) {
    for (int32_t j = lp.idslack; j < lp.n; ++j)
      if (pp.listed[j] == 2) pp.listed[j] = 0;
  } else {
    for (size_t t = lp.idslack; t < pp.prev.size(); ++t)
      if (pp.listed[pp.prev[t]] == 2) pp.listed[pp.prev[t]] = 0;
  }
  if (!stale)
    psim_price_cands(lp, st.where.data(), pcosts(), st.y.data(), st.s.data(), nnew,
                     pp.list.data() + lp.idslack, st.kernel_ticks);
  pp.c = (pp.c + 1) % pp.sec.k;
  st.pricing_listed = pp.listed.data();
  psim_pp_rehint();
}

// Every column listed again, the reduced costs of those that were not
// computed from y.
template <class R>
void psim_loop<R>::psim_pp_list_all()
{
  if (pp.all) return;
  const lopro &lp = st.lp;
  pp.keep.clear();
  for (int32_t j = lp.idslack; j < lp.n; ++j)
    if (!pp.listed[j]) pp.keep.push_back(j);
  if (!stale)
    psim_price_cands(lp, st.where.data(), pcosts(), st.y.data(), st.s.data(),
                     static_cast<int32_t>(pp.keep.size()), pp.keep.data(), st.kernel_ticks);
  for (int32_t j : pp.keep) {
    pp.listed[j] = 1;
    touch(j);
  }
  pp.keep.clear();
  pp.all = true;
  st.pricing_listed = nullptr;
  psim_pp_rehint();
}

// Column j (just out of the basis) joins the list of the current pass.
template <class R>
void psim_loop<R>::psim_pp_join(int32_t j)
{
  if (pp.all || pp.listed[j]) return;
  pp.listed[j] = 1;
  pp.list.push_back(j);
  pp.list_nnz += lopro_colnnz(st.lp, j);
}

template <class R>
double psim_loop<R>::rand01()
{
  return sim_xorshift_draw(rng);
}

// Widens the finite bounds of every basic column by a random amount that
// grows with the perturbation level.
template <class R>
void psim_loop<R>::psim_perturb()
{
  if (sa.since_perturb < 1501 || sa.perturb_repeats > 3) {
    ++sa.perturb_level;
    sa.perturb_repeats = 0;
  }
  ++sa.perturb_repeats;
  const double base = std::ldexp(5e-9, std::min(sa.perturb_level, 20));
  for (int32_t i = 0; i < m; ++i) {
    const int32_t h = st.head[i];
    const double r = rand01() * base;
    if (st.lo[h] > -INF) st.lo[h] -= r * std::max(1.0, std::fabs(lo0[h]));
    if (st.up[h] < INF) st.up[h] += r * std::max(1.0, std::fabs(up0[h]));
    // The shifts of the Harris lowering before count as well.
    if (lo0[h] > -INF) pert_lo = std::max(pert_lo, std::fabs(lo0[h] - st.lo[h]));
    if (up0[h] < INF) pert_up = std::max(pert_up, std::fabs(st.up[h] - up0[h]));
  }
  publish_perturbation();
  perturbed = true;
  p1_perturbed = p1_perturbed || phase1;
  stale = true;
  ++sa.stalls;
  sa.degen_run = 0;
  sa.since_perturb = 0;
  sa.degen_sum *= 0.1;
  sa.nondegen_sum *= 0.1;
}

// The true bounds back: nonbasic columns sit on them again and the basic
// values follow from a fresh factor.
// The step theta of an exchange at position r in the step average and the
// degeneracy counts: below 1e-12
// it extends the degenerate run, below 1e-10 it still counts as
// degenerate. A long degenerate run, or degenerate steps outweighing the
// others for long since the last perturbation, perturbs the bounds, after
// lowering the Harris tolerance when ties are many.
template <class R>
void psim_loop<R>::psim_count_step(psim_stepargs<R> &a, double theta, int32_t r)
{
  a.step_avg = 0.99 * a.step_avg + 0.01 * theta;
  if (theta < 1e-12) {
    ++a.degen_run;
    ++a.degen_sum;
    ++a.degen_iters;
  } else {
    a.degen_run = 0;
    if (theta < 1e-10) {
      ++a.degen_sum;
      ++a.degen_iters;
    } else {
      ++a.nondegen_sum;
    }
  }
  ++a.since_perturb;
  a.degen_sum *= 0.995;
  a.nondegen_sum *= 0.995;
  const double g = 0.7 * std::pow(1.18, a.perturb_level);
  if (restores < 4 &&
      (a.degen_run >= 500 || (a.since_perturb > 749 && g * a.nondegen_sum < a.degen_sum))) {
    if (a.tol_iters > 1000 && a.ties_avg > 50.0 &&
        a.degen_sum / std::max(a.nondegen_sum, 1e-12) > 0.5 && 0.005 * st.tp < a.harris)
      if (psim_lower_harris(a, r)) perturbed = true;
    psim_perturb();
  }
}

// Steps that the ratio test takes for progress can still leave phase 1
// where it was: on values far beyond the tolerances the fresh points undo
// them, and the sum of infeasibilities comes back to the same few values
// for ever (a generated LP with values up to 1e10 cycled over 3000
// iterations between sums of 1e-9 and 6e-7, none of its steps
// degenerate). 5000 iterations without a sum below the least one of the
// phase are a stall like a long degenerate run: the bounds are perturbed.
// Once the run perturbs no more, or when the stall outlives the watch's
// own perturbation, such a stall ends the phase in trouble: a generated LP
// with values up to 4e9 without presolve, its bases factored with the
// thresholds raised where the factors came out badly scaled, circled
// between a phase-2 exchange that left rows 1.6e-2 out of their bounds
// and the phase-1 exchange that undid it; each perturbation and restore
// came back to the circle, and the fourth restore was near 52000
// iterations, now the second watch ends it near 22000.
// The watch goes on over short runs of phase 2: on a presolved LP with
// values up to 8e10 a phase-2 exchange passed over entries of 1e-7 of its
// column's largest and left two rows 6.3 out of their bounds, the next
// phase-1 exchange undid it, and the pair repeated for 500000 iterations
// (205 s) before the run ended in trouble all the same.
template <class R>
bool psim_loop<R>::psim_watch_phase1()
{
  if (!phase1) {
    if (++p2_run > 100) {
      p1_best = INF;
      p1_since = 0;
    }
    return false;
  }
  p2_run = 0;
  double sum = 0.0;
  for (int32_t i : ilist) {
    const int32_t h = st.head[i];
    const double v = tov(st.x[h]);
    sum += std::max(st.lo[h] - v, v - st.up[h]);
  }
  st.kernel_ticks += 8 * static_cast<int64_t>(ilist.size());
  if (sum < p1_best) {
    p1_best = sum;
    p1_since = 0;
    return false;
  }
  if (++p1_since < 5000) return false;
  if (restores >= 4 || watch_perturbed) return true;
  watch_perturbed = true;
  psim_perturb();
  p1_best = INF;
  p1_since = 0;
  return false;
}

template <class R>
void psim_loop<R>::psim_restore_bounds()
{
  if (!perturbed) return;
  psim_unperturb_bounds(st, lo0, up0);
  touch_all();
  perturbed = false;
  p1_perturbed = false;
  ++restores;
  pert_lo = pert_up = 0.0;
  publish_perturbation();
}

// A step of column q that cannot be trusted: the duals are computed afresh,
// then the basis is factored afresh (true: the step must end), and only
// then is q's reduced cost scaled down so that pricing prefers other
// columns until the next factorization.
template <class R>
bool psim_loop<R>::psim_doubt(int32_t q)
{
  if (!fresh_duals) {
    primal_fresh_dual();
    return false;
  }
  // On a fresh factor the next one is made with tighter pivoting, as long
  // as the pivot threshold can still grow.
  const bool fresh = st.fac.netas() == 0;
  if (!fresh || psim_tighten_lu(st.fac, sa.saved_luopt3, sa.saved_luopt6)) {
    if (fresh) st.fachead.clear();
    psim_fresh_point();
    return true;
  }
  scale[q] /= 16.0;
  scaled.push_back(q);
  touch(q);
  return false;
}

// Whether the unbounded direction of column q (reduced cost dq, formed
// from the solved column in clist) lowers the objective clearly beyond
// rounding: the slope |dq| against TOL_INFEAS times its terms, |c_q| and
// |col_i · cb_i| over the rows the column moves (simtask_ray_descends).
// A column the direction leaves alone has no say, however costly.
template <class R>
bool psim_loop<R>::psim_ray_descends(int32_t q, double dq) const
{
  double terms = std::fabs(pc(q));
  for (int32_t i : clist) terms += std::fabs(tov(st.col[i]) * cb[i]);
  return simtask_ray_descends(-std::fabs(dq), terms, st.set.dpar[SIM_DPAR_TOL_INFEAS]);
}

// Whether the reduced cost dq of column q, formed from its solved column
// in clist, lies within the rounding of its terms |c_q| and |col_i · cb_i|:
// 64 units of rounding of the terms in double. The tolerances of a column
// that scaling shrank can lie below that level: a scaled column of
// 2.4e-4 has a tolerance of 5.6e-13, while its terms reach 1.4e5 and their
// difference is noise of 1e-11. (Pricing on such noise took the dual of a
// 152 x 36 LP from its optimum at iteration 149 round a loop of three
// exchanges of rounding size and fresh points for 117000 iterations.)
template <class R>
bool psim_loop<R>::psim_dj_rounding(int32_t q, double dq) const
{
  if (sizeof(R) != 8) return false;
  double terms = std::fabs(pc(q));
  for (int32_t i : clist) terms += std::fabs(tov(st.col[i]) * cb[i]);
  return std::fabs(dq) <= 64.0 * std::numeric_limits<double>::epsilon() * terms;
}

// Whether the point an unbounded direction starts from is primal feasible,
// as a ray proves unboundedness only from a feasible point: -1 when it is
// (the ray may be stored), else the step's result. On perturbed bounds the
// true ones come back first and the loop goes on from there. Otherwise x
// is computed from the factor (unless it was in this iteration: the
// updated x drifts from the one the basis gives) and every column's bound
// violation is held against its tolerance scaled from tp to TOL_X_RAY on
// the run's first check and to TOL_X afterwards. A first check that fails
// sends the loop back to phase 1, with the primal tolerances scaled down
// to TOL_X_RAY where that is below tp, so that the next ray starts from a
// point feasible to that size; a later one ends the phase in trouble
// (NUMERICAL_PROBLEM, a fatal loss of feasibility).
template <class R>
int32_t psim_loop<R>::psim_ray_feasible(psim_stepargs<R> &a)
{
  if (perturbed) {
    psim_restore_bounds();
    psim_fresh_point();
    return psim_trouble(a, PSIM_STEP_REFRESHED);
  }
  if (fresh_x_iter != st.iter) {
    st.recompute_primal();
    mark_fresh_x();
    stale = true;
  }
  const bool first = ray_attempts == 0;
  const double scale = ray_scale(first);
  ray_attempts = 1;
  ray_tight = first ? 1 : 0;
  double viol = 0.0;
  bool bad = false;
  for (int32_t j = 0; j < nt; ++j) {
    const double v = tov(st.x[j]);
    const double e = std::max(st.lo[j] - v, v - st.up[j]);
    if (!(e > 0.0)) continue;
    viol = std::max(viol, e);
    bad = bad || e > st.tpc[j] * scale;
  }
  st.kernel_ticks += 9 * static_cast<int64_t>(nt);
  if (info) {
    info->dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = viol;
    info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
  }
  xs = ray_tight ? std::min(1.0, scale) : 1.0;
  if (!bad) return -1;
  ++st.setbacks;
  if (first) {
    stale = true;
    touch_all();
    return PSIM_STEP_REFRESHED;
  }
  ++feas_losses;
  a.solsta = SIM_SOLSTA_UNKNOWN;
  a.stopreason = SIM_TRME_NUMERICAL_PROBLEM;
  return PSIM_STEP_END;
}

// The walk of the entering column q over its term for a move in direction
// dir with reduced cost d (fresh from the solved column) and bound
// distance delta: the pieces share one matrix column, so a step that
// carries q to its far bound can go on with the next piece at the same
// rate for the basic columns. The next piece joins when it is nonbasic at
// the bound q leaves for (its lower one when the term grows) and its
// reduced cost d + c_k − c_q still improves beyond its dual tolerance (in
// phase 1, whose costs of nonbasic columns are zero, d itself: the term
// moves as one column there). Returns the step at which the last piece of
// the walk reaches its far bound. (Over netlib through the linear
// optimizer's primal: 38940 iterations against 39954 with phase 2's walk
// only.)
template <class R>
double psim_loop<R>::psim_term_walk(int32_t q, int32_t dir, double d, double delta)
{
  walk.assign(1, q);
  walk_end.assign(1, delta);
  const lopro &lp = st.lp;
  if (delta == INF || q >= static_cast<int32_t>(lp.colpwl.size()) || lp.colpwl[q] < 0) return delta;
  const int32_t g = lp.colpwl[q], f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
  const uint8_t near = dir > 0 ? SIM_LL : SIM_UL;
  double end = delta;
  for (int32_t k = q + dir; k >= f && k < e && end < INF; k += dir) {
    if (st.colsta[k] != near) break;
    const double dk = phase1 ? d : d + (st.cost[k] - st.cost[q]);
    if (!(dir > 0 ? dk < -dtol(k) : dk > dtol(k))) break;
    end += st.up[k] - st.lo[k];
    walk.push_back(k);
    walk_end.push_back(end);
  }
  return end;
}

// The chains of the basic terms along a step of the entering column q in
// direction dir (pivots of at least piv): the basic piece h, within its
// bounds, of a term other than q's that moves toward its upper bound,
// with the next piece at its lower bound, passes that breakpoint, and so
// on along the term while the next piece waits at its near bound (the
// same downward). Fills tbps and extends h's bound to the chain's far end
// for the ratio test. In phase 1 the breakpoints cost nothing: a basic
// term then blocks only at the end of its chain. (Over netlib through the
// linear optimizer's primal: 40130 iterations against 41145 with the
// chains in phase 2 only and 40366 without terms in the step.)
template <class R>
void psim_loop<R>::psim_term_chains(int32_t q, int32_t dir, double piv)
{
  tbps.clear();
  text.clear();
  const lopro &lp = st.lp;
  if (lp.numpwl == 0) return;
  const int32_t ncol = static_cast<int32_t>(lp.colpwl.size());
  const int32_t gq = q < ncol ? lp.colpwl[q] : -1;
  for (int32_t i : clist) {
    const double a = -dir * tov(st.col[i]);
    if (std::fabs(a) < piv) continue;
    const int32_t h = st.head[i];
    if (h >= ncol || lp.colpwl[h] < 0 || lp.colpwl[h] == gq) continue;
    const int32_t g = lp.colpwl[h], f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
    const int32_t side = a > 0.0 ? 1 : -1;
    const uint8_t near = side > 0 ? SIM_LL : SIM_UL;
    const double xh = tov(st.x[h]);
    if (xh < st.lo[h] - tol(h) || xh > st.up[h] + tol(h)) continue;
    double dist = std::max(0.0, side > 0 ? st.up[h] - xh : xh - st.lo[h]);
    double ext = side > 0 ? st.up[h] : st.lo[h];
    int32_t prev = h;
    for (int32_t k = h + side; k >= f && k < e && std::fabs(ext) < INF; k += side) {
      if (st.colsta[k] != near) break;
      tbps.push_back({dist / std::fabs(a),
                      phase1 ? 0.0 : std::fabs(a) * side * (st.cost[k] - st.cost[prev]),
                      std::fabs(a), i, k});
      const double range = st.up[k] - st.lo[k];
      dist += range;
      ext += side * range;
      prev = k;
    }
    if (prev == h) continue;
    text.push_back({h, side > 0, side > 0 ? st.up[h] : st.lo[h], ext});
    (side > 0 ? st.up[h] : st.lo[h]) = ext;
  }
}

template <class R>
void psim_loop<R>::psim_term_unextend()
{
  for (const term_ext &t : text) (t.upper ? st.up[t.col] : st.lo[t.col]) = t.bound;
}

// Row i's basic piece hands its row over to piece last of its term (side
// +1: upward); the pieces from the basic one up to the one before last
// rest at their far bounds. With keep_x the basic value, moved already,
// is split: the pieces passed take their ranges, last the rest; else
// last's value is left to the caller. The old basic piece h becomes a
// nonbasic column with its reduced cost against the duals as they stand:
// they price the column the pieces share at row i's basic cost, so s_h =
// c_h − cb_i (c_h its phase's cost, 0 in phase 1), zero while cb_i is
// still h's own. The caller's dual update then gives it its new value:
// the pivot row's for the leaving row, the shift of the basic costs for
// the others.
template <class R>
void psim_loop<R>::psim_term_pass(int32_t i, int32_t last, int32_t side, bool keep_x)
{
  const int32_t h = st.head[i];
  R v = st.x[h];
  for (int32_t k = h; k != last; k += side) {
    st.colsta[k] = side > 0 ? SIM_UL : SIM_LL;
    const double b = side > 0 ? st.up[k] : st.lo[k];
    if (k != h) v += R(side > 0 ? st.lo[k] : st.up[k]);
    v -= R(b);
    st.x[k] = b;
    touch(k);
  }
  if (keep_x) st.x[last] = v + R(side > 0 ? st.lo[last] : st.up[last]);
  st.s[h] = R(pc(h) - cb[i]);
  st.head[i] = last;
  st.where[last] = i;
  st.where[h] = -1;
  // h has left the basis: under partial pricing it joins the list like
  // any column that leaves, so that the dual updates that follow (the
  // pivot row's, the shift of the basic costs) reach it and it may enter
  // again.
  psim_pp_join(h);
  st.colsta[last] = SIM_BS;
  st.exchange_marks(h, last);
  pivot_work.split.exchange(h, last);
  st.s[last] = 0.0;
  touch(last);
  if (!st.fachead.empty() && st.fachead[i] == h) st.fachead[i] = last;
  // The nonbasic pieces of a term with a basic piece p have the exact
  // weight 1 + ‖B⁻¹a_p‖² = 2.
  psim_term_weights(last, 2.0);
}

template <class R>
void psim_loop<R>::psim_term_weights(int32_t j, double w)
{
  ent(j).weight = w;
  const lopro &lp = st.lp;
  if (j >= static_cast<int32_t>(lp.colpwl.size()) || lp.colpwl[j] < 0) return;
  const int32_t g = lp.colpwl[j], f = lp.pwlfirst[g], e = f + lp.pwlsize[g];
  for (int32_t k = f; k < e; ++k)
    if (k != j && st.where[k] < 0) touch(k);
}

// After the step: the other rows' pieces hand on (their basic values moved
// already), and y and s follow the new basic costs: Δy = B⁻ᵀΔc over those
// rows (on the factor of the new basis), unless the duals are to be made
// afresh anyway.
template <class R>
void psim_loop<R>::psim_term_finish()
{
  if (tmoves.empty()) return;
  tpassed.clear();
  tdcost.clear();
  for (const term_move &t : tmoves) {
    psim_term_pass(t.pos, t.piece, t.side, true);
    if (phase1) continue;
    tpassed.push_back(t.pos);
    tdcost.push_back(R(st.cost[t.piece] - cb[t.pos]));
    cb[t.pos] = st.cost[t.piece];
  }
  tmoves.clear();
  if (!stale && !tpassed.empty()) psim_dual_shift(tpassed, tdcost);
  rescore_held();
}

// One primal iteration: selection of the entering column, its column
// solve and reduced-cost check, the ratio test, and the bound flip or the
// basis exchange with the updates of x, y, s, the weights and the factor.
// A candidate that cannot be trusted is set aside or the duals refreshed
// and the selection goes on inside the call; the call returns when an
// iteration was made (PSIM_STEP_DONE, a.leaving tells which kind), when
// the factor was made anew without one (PSIM_STEP_REFACTORED after a
// rejected or mismatched pivot, PSIM_STEP_REFRESHED after an inconsistent
// reduced cost, an unbounded phase-1 direction or a NaN reduced cost), or
// when the phase ends (PSIM_STEP_END: solsta OPTIMAL when no candidate is
// left, DUAL_INFEAS_CER with the ray in ray_x, or a stop reason).
template <class R>
int32_t psim_loop<R>::psim_iteration(psim_stepargs<R> &a)
{
  simstate<R> &S = st;
  for (;;) {
    int32_t q = psim_price();
    if (q == PSIM_NAN) {
      // Once more on a fresh factor and fresh duals; then the phase ends in
      // trouble.
      ++S.setbacks;
      if (S.fac.netas() > 0 || !fresh_duals) {
        psim_fresh_point();
        return PSIM_STEP_REFRESHED;
      }
      a.solsta = SIM_SOLSTA_UNKNOWN;
      a.stopreason = SIM_TRME_NUMERICAL_PROBLEM;
      return PSIM_STEP_END;
    }
    if (q < 0) {
      a.solsta = SIM_SOLSTA_OPTIMAL;
      return PSIM_STEP_END;
    }
    a.last_key = best_key;
    a.key_avg = a.key_avg == 0.0 ? a.last_key : 0.95 * a.key_avg + 0.05 * a.last_key;
    luwork.work_at_iter = S.fac.work;
    const int32_t dir = tov(S.s[q]) < 0.0 ? 1 : -1;  // +1: q increases
    // The solved column is kept zero outside clist between passes.
    const work_clear_guard<R> colclear(clist, S.col.data());
    S.solve_column(q, clist);
    // The reduced cost from the solved column, and the exact weight.
    R d = R(pc(q));
    double gamma = 1.0;
    for (int32_t i : clist) {
      d -= S.col[i] * R(cb[i]);
      const double a = tov(S.col[i]);
      gamma += a * a;
    }
    {
      const double w = ent(q).weight, e = std::fabs(gamma - w);
      a.werr_w = 0.9 * a.werr_w + 0.1 * (w != 0.0 ? e / w : 0.1);
      a.werr_g = 0.9 * a.werr_g + 0.1 * (gamma != 0.0 ? e / gamma : 0.1);
    }
    ent(q).weight = gamma;
    touch(q);
    const double dq = tov(d), sq = tov(S.s[q]);
    if (!(dq * sq > 0.0 && dq / sq >= 0.5 && dq / sq <= 2.0)) {
      if (psim_doubt(q)) return PSIM_STEP_REFRESHED;
      continue;
    }
    S.s[q] = d;
    a.last_dj = dq;
    if (psim_dj_rounding(q, dq)) {
      // Its reduced cost is the rounding of the products it is the
      // difference of: no step on it lowers the objective, and the column
      // drops out of pricing until the basis changes.
      scale[q] = 0.0;
      flat.push_back(q);
      touch(q);
      continue;
    }

    // Change of x_B(i) per unit step: -dir·col[i].
    // The least entry that may block is relative to the column's largest:
    // 30 · pivtol_abs of it (3e-7 in double), in phase 1 100 · pivtol_abs
    // (1e-6). A bound of 1e-8 · min(1, max) let pilot87 pivot on entries
    // that small beside large ones: 11907 primal iterations, against 10916
    // with 30 in both phases and 8184 with 100 in phase 1 (70 to 300 there
    // gave 8184 to 10553); no other netlib instance moved. At 100 in phase
    // 2 greenbea took one iteration more, at 1000 in both 391983.
    double amax = 0.0;
    for (int32_t i : clist) amax = std::max(amax, std::fabs(tov(S.col[i])));
    const double piv_rel = phase1 ? 100.0 : 30.0;
    // The retries below lower the tolerance (pivtol_rel) down to a floor,
    // which never lies below the noise of the direction: an entry that the
    // check of a ray counts as rounding of the solve (SIM_RAY_NOISE beside
    // its largest entry, the entering column's one) blocks no step, and the
    // floor never lies above the tolerance a first try uses. (In
    // double-double a presolved LP of entries 1e-7 to 1e12 had its ray
    // blocked by an entry of 7e-17 beside 17: a step of 2.3e19 ended in an
    // "optimum" of norm 4e25 whose values, rounded to double, broke rows by
    // 1e7.)
    const double piv_abs_floor = sizeof(R) == 8 ? 1e-11 : 1e-18;
    const double piv_first = std::max(piv_rel * a.pivtol_abs * amax, piv_abs_floor);
    const double piv_noise = std::max(piv_abs_floor, SIM_RAY_NOISE * std::max(1.0, amax));
    const double piv_floor = std::min(piv_first, piv_noise);
    const double piv = std::max(piv_rel * a.pivtol_abs * a.pivtol_rel * amax, piv_floor);
    const double xq = tov(S.x[q]);
    const double delta0 = dir > 0 ? S.up[q] - xq : xq - S.lo[q];  // ∞ without a bound
    const double delta = psim_term_walk(q, dir, dq, delta0);
    psim_step_input<R> rin = psim_step_over(S, clist);
    rin.scale1 = xs;
    rin.scale2 = xr;
    rin.harris_share = S.tp > 0.0 ? std::min(1.0, a.harris / S.tp) : 1.0;
    rin.piv = piv;
    rin.dir = dir;
    rin.delta = delta;
    rin.dj = dq;
    // The long step goes on while the phase-1 objective falls by more
    // than √TOL_S per unit step. (A slope below −1e-12 took 34674 primal
    // iterations over netlib against 34347, pilot87 8447 against 8148.)
    rin.slope_tol = std::sqrt(S.set.dpar[SIM_DPAR_TOL_S]);
    // Its passing may spend a tenth of the work of the last iteration (no
    // limit before the first one has been measured): over netlib 34271
    // primal iterations against 34347 without the limit (pilot87 8072
    // against 8148, no other instance moved).
    rin.budget = last_iter_work > 0 ? last_iter_work / 10 : -1;
    psim_step_result rres;
    psim_term_chains(q, dir, piv);
    psim_step<R>::select(rin, ratio_work, rres);
    if (!tbps.empty() && rres.kind != psim_step_result::EXCHANGE &&
        rres.kind != psim_step_result::FLIP) {
      // The chains decide only a step the plain bounds bound.
      psim_term_unextend();
      tbps.clear();
      psim_step<R>::select(rin, ratio_work, rres);
    }
    S.kernel_ticks += rres.work;
    rres.count_ties(a.ties_avg, a.tiefrac_avg);
    int32_t r = -1;
    double theta = 0.0, rtarget = 0.0;
    // The term breakpoints the step passes: in order of their ratio while
    // the objective still falls (its rate −|d| grows by each one's rise);
    // the one at which it no longer falls by more than slope_tol ends the
    // step, its row leaving there (or, when its pivot is below 1% of the
    // largest passed, the latest one before it with a pivot that large).
    int32_t tstop = -1;  // the breakpoint that ends the step
    size_t tcount = 0;   // breakpoints passed
    if (!tbps.empty()) {
      std::sort(tbps.begin(), tbps.end(),
                [](const term_bp &x, const term_bp &y) { return x.ratio < y.ratio; });
      const double theta_res = rres.kind == psim_step_result::EXCHANGE
                                   ? rres.theta
                                   : (rres.kind == psim_step_result::FLIP ? delta : INF);
      double slope = -std::fabs(dq), bigmag = 0.0;
      size_t k = 0;
      for (; k < tbps.size() && tbps[k].ratio < theta_res; ++k) {
        slope += tbps[k].rise;
        bigmag = std::max(bigmag, tbps[k].mag);
        if (slope >= -rin.slope_tol) {
          tstop = static_cast<int32_t>(k);
          break;
        }
      }
      S.kernel_ticks += 12 * static_cast<int64_t>(k) + 16 * static_cast<int64_t>(tbps.size());
      if (tstop >= 0) {
        while (tbps[tstop].mag < 1e-2 * bigmag && tstop > 0) --tstop;
        tcount = static_cast<size_t>(tstop);
        rres.kind = psim_step_result::EXCHANGE;
        rres.pos = tbps[tstop].pos;
        rres.theta = tbps[tstop].ratio;
      } else {
        tcount = k;
      }
    }
    // The test passed over the entries below the pivot tolerance, yet one
    // of them of a size the step may pivot on (at least pivtol_abs) can
    // take its basic column across a bound within the step. The test runs
    // again with the tolerance lowered, while it lies above pivtol_abs, when
    // that does harm: a flip in phase 2 (it leaves the bounds, and phase 1 flips
    // it back), an exchange in phase 2 that puts more out of the bounds
    // than it gains in the objective, and a step in phase 1 that does not
    // lower the sum of infeasibilities (a flip that raises it, undone by
    // the next flip, for ever). (Rerunning every phase-2 exchange with such
    // a crossing took greenbea 8688 primal iterations against 8529 without
    // presolve, pilot87 8204 against 8184.) A column whose crossing
    // exchange sent the run back to phase 1 runs the test again whenever it
    // would cross beyond the primal tolerance once more: on a generated LP
    // with costs up to 8e5 and entries from 1e-7 to 3e8, without presolve,
    // a phase-2 exchange gained 4e4 for rows 0.14 out of their bounds, the
    // phase-1 exchange after it undid it, and the pair repeated for 20000
    // iterations. (Rerunning every crossing of phase 2 once one had been
    // undone led a generated LP with values up to 4e9 to a basis where two
    // columns traded places for ever on reduced costs of 2e-12.) The bounds
    // the chains moved still stand here: a basic piece that passes its own
    // hands its row on.
    const double piv_least = a.pivtol_abs;
    if ((rres.kind == psim_step_result::FLIP || rres.kind == psim_step_result::EXCHANGE) &&
        piv > std::max(piv_floor, piv_least) && !ratio_work.watch.empty()) {
      const double step = rres.kind == psim_step_result::FLIP ? delta : rres.theta;
      S.kernel_ticks += 16 * static_cast<int64_t>(clist.size());
      if (psim_step<R>::small_entry_blocks(rin, step, piv_least)) {
        const double rise = psim_step<R>::infeas_change(rin, step);
        if (phase1 ? rise >= 0.0
                   : rres.kind == psim_step_result::FLIP || rise >= std::fabs(dq) * step ||
                         (q == undone && rise > S.tp * xs * xr)) {
          psim_term_unextend();
          a.pivtol_rel *= 0.01;
          continue;
        }
        if (!phase1) crossed = q;
      }
    }
    psim_term_unextend();
    switch (rres.kind) {
    case psim_step_result::FLIP: r = -2; break;
    case psim_step_result::EXCHANGE:
      r = rres.pos;
      theta = rres.theta;
      rtarget = rres.target;
      break;
    case psim_step_result::NO_ROW: psim_fresh_point(); return psim_trouble(a, PSIM_STEP_REFACTORED);
    case psim_step_result::UNBOUNDED: {
      if (phase1) {
        // The sum of infeasibilities is bounded below, so the direction
        // lowers it only through rows whose entries the test passed over
        // as too small: one of them that takes its basic column across a
        // bound blocks the step after all, and the test runs again with
        // the pivot tolerance lowered, down to the floor. Only a direction
        // that nothing blocks casts doubt on q. (Doubting at once made the
        // factor anew in every iteration of a generated LP with values up
        // to 4e9: q, set aside, came back after the next exchange, and two
        // columns of one row traded places for ever, each exchange undone
        // by the fresh point of the next.)
        if (piv > piv_floor && psim_step<R>::small_entry_blocks(rin, INF, piv_floor)) {
          a.pivtol_rel *= 0.01;
          continue;
        }
        if (psim_doubt(q)) return PSIM_STEP_REFRESHED;
        continue;
      }
      if (S.fac.netas() > 0) {
        psim_fresh_point();
        return psim_trouble(a, PSIM_STEP_REFRESHED);
      }
      // The ratio test passes over entries below the pivot tolerance; one
      // that moves its basic column toward a finite bound blocks the
      // direction after all. The test runs again with the tolerance
      // lowered, down to the floor, before a ray is claimed.
      if (piv > piv_floor && psim_step<R>::small_entry_blocks(rin, INF, piv_floor)) {
        a.pivtol_rel *= 0.01;
        continue;
      }
      // A reduced cost this close to zero on duals that were not made
      // afresh is checked on fresh ones first.
      if (std::fabs(dq) < S.set.dpar[SIM_DPAR_TOL_S] && !fresh_duals) {
        primal_fresh_dual();
        continue;
      }
      if (const int32_t res = psim_ray_feasible(a); res >= 0) return res;
      if (!psim_ray_descends(q, dq)) {
        // Its reduced cost is rounding along its direction: the column
        // drops out of pricing; the end is judged on the point.
        scale[q] = 0.0;
        flat.push_back(q);
        touch(q);
        continue;
      }
      S.ray_x.assign(nt, R(0.0));
      S.ray_x[walk.back()] = R(dir);
      for (int32_t i : clist) S.ray_x[S.head[i]] = dir > 0 ? -S.col[i] : S.col[i];
      a.solsta = SIM_SOLSTA_DUAL_INFEAS_CER;
      return PSIM_STEP_END;
    }
    }
    psim_adapt_harris(a, phase1);
    // The basic pieces that hand their rows on: the leaving row's first
    // (its leaving column is then the piece the step ends in), the others
    // after the step.
    tmoves.clear();
    int32_t rpiece = -1, rside = 1;
    if (!tbps.empty()) {
      if (tslot.size() < static_cast<size_t>(m)) tslot.assign(m, -1);
      for (size_t k = 0; k < tcount; ++k) {
        const term_bp &b = tbps[k];
        if (b.pos == r) continue;
        const int32_t side = -dir * tov(S.col[b.pos]) > 0.0 ? 1 : -1;
        if (tslot[b.pos] < 0) {
          tslot[b.pos] = static_cast<int32_t>(tmoves.size());
          tmoves.push_back({b.pos, b.piece, side});
        } else {
          term_move &t = tmoves[tslot[b.pos]];
          if ((b.piece - t.piece) * side > 0) t.piece = b.piece;
        }
      }
      for (const term_move &t : tmoves) tslot[t.pos] = -1;
      if (r >= 0) {
        const int32_t side = -dir * tov(S.col[r]) > 0.0 ? 1 : -1, h = S.head[r];
        int32_t cur = -1;
        if (tstop >= 0) {
          cur = tbps[tstop].piece - side;
        } else {
          for (const term_ext &t : text)
            if (t.col == h && rtarget == t.ext)
              for (const term_bp &b : tbps)
                if (b.pos == r && (cur < 0 || (b.piece - cur) * side > 0)) cur = b.piece;
        }
        if (cur >= 0) {
          if (cur != h) rpiece = cur;
          rside = side;
          rtarget = side > 0 ? S.up[cur] : S.lo[cur];
        }
      }
    }
    // The pieces of the walk that the step carries beyond their far bound
    // rest there; the one the step ends in enters (all of them after a
    // flip).
    size_t npass = walk.size();
    if (r != -2) {
      npass = 0;
      while (npass + 1 < walk.size() && theta > walk_end[npass]) ++npass;
    }
    for (size_t i = 0; i < npass && walk.size() > 1; ++i) {
      const int32_t k = walk[i];
      S.colsta[k] = dir > 0 ? SIM_UL : SIM_LL;
      S.x[k] = S.nbvalue(k);
      touch(k);
    }
    if (r == -2) {
      // Bound flip: the entering column moves to its other bound.
      const R stp = dir > 0 ? R(delta) : R(-delta);
      for (int32_t i : clist) S.x[S.head[i]] -= stp * S.col[i];
      dirty.insert(dirty.end(), clist.begin(), clist.end());
      S.colsta[q] = dir > 0 ? SIM_UL : SIM_LL;
      S.x[q] = S.nbvalue(q);
      fresh_duals = false;
      ++S.iter;
      ++S.iter_primal;
      // A flip ends a degenerate run and counts as a step that made
      // progress; it does not advance the stall watch. (Counting flips by
      // their length like exchanges, and watching for stalls after them,
      // took 2.4% more primal iterations over netlib, greenbea 11% more.)
      ++a.nondegen_sum;
      a.degen_run = 0;
      a.step_avg = 0.99 * a.step_avg + 0.01 * delta;
      if (delta < 1e-10) ++a.degen_iters;
      a.leaving = -1;
      a.chg_count = 0;
      a.pivtol_abs = psim_tol_pivot<R>();
      a.pivtol_rel = 1.0;
      psim_term_finish();
      return PSIM_STEP_DONE;
    }

    // The step ends within piece walk[npass], which enters in q's place
    // (the same matrix column, the reduced cost shifted by the costs).
    double theta_q = theta;
    if (npass > 0) {
      const int32_t k = walk[npass];
      if (!phase1) d += R(S.cost[k] - S.cost[q]);
      theta_q = theta - walk_end[npass - 1];
      q = k;
      S.s[q] = d;
      touch(q);
      // Under partial pricing the piece may be out of the list: it joins,
      // so that the pivot row below holds its entry.
      psim_pp_join(q);
    }
    // B⁻ᵀα for the steepest-edge update, solved before the row so that the
    // factor keeps the row's first stage for the exchange.
    clear_solved(tau_rows, S.tau);
    for (int32_t i : clist) S.tau[i] = S.col[i];
    S.fac.btran(S.tau.data(), clist.data(), static_cast<int32_t>(clist.size()));
    note_solved(tau_rows);
    // Row solve and pivot check.
    int32_t p = S.head[r];
    clear_solved(rho_rows, S.rho);
    const R unit = 1.0;
    psim_btran(S.fac, false, 1, &r, &unit, S.rho.data(), S.kernel_ticks);
    note_solved(rho_rows);
    psim_pivot_row(S.fac.result(), S.fac.nresult());
    const R arq = S.col[r];
    if (std::fabs(tov(S.arow[q]) - tov(arq)) > 1e-6 * (std::fabs(tov(arq)) + 0.01)) {
      // A stale factor is made anew; a fresh one with tighter pivoting
      // while its threshold can grow, else the pivot stands.
      const bool fresh = S.fac.netas() == 0;
      if (!fresh || psim_tighten_lu(S.fac, a.saved_luopt3, a.saved_luopt6)) {
        ++S.setbacks;
        if (fresh) S.fachead.clear();
        psim_fresh_point();
        return psim_trouble(a, PSIM_STEP_REFACTORED);
      }
    }
    // The leaving row's basic piece hands on to the piece the step ends in,
    // which leaves in its place (the same matrix column).
    const int32_t hold = p;
    if (rpiece >= 0) {
      psim_term_pass(r, rpiece, rside, false);
      p = rpiece;
    }
    // The pieces of a term share their column and so its reference weight:
    // the entering one's is exact, and the weights that follow from it are
    // exact for its nonbasic siblings too.
    psim_term_weights(q, gamma);
    // Duals and weights through the pivot row.
    const R mult = S.s[q] / arq;
    const double arqd = tov(arq);
    // Steepest-edge update: γ_j − 2 ã_j a_jᵀ B⁻ᵀα + ã_j² γ_q, at least
    // 1 + ã_j², with ã_j = α_rj / α_rq and α the entering column.
    // The pieces of a term share their unit, which takes the update once.
    int64_t sew = 0;
    ++weight_pass;
    // When the step's term passes shift the duals below (phase 2), the
    // columns of this row change once more there, nearly all of them
    // (fit2p's dual: 3609 of 3689 on average): they are held and scored
    // once, after the shift (psim_term_finish).
    const bool shift_follows = !phase1 && !tmoves.empty();
    for (int32_t j : S.arowlist) {
      if (j == q) continue;
      S.s[j] -= mult * S.arow[j];
      if (S.colsta[j] == SIM_EQ) continue;
      if (own_units || unit_pass[unit_of[j]] != weight_pass) {
        if (!own_units) unit_pass[unit_of[j]] = weight_pass;
        const double ratio = tov(S.arow[j]) / arqd;
        const double ajv = tov(lopro_dot(S.lp, j, S.tau.data()));
        sew += 76 * static_cast<int64_t>(lopro_colnnz(S.lp, j)) + 33;
        psim_pricentry &e = ent(j);
        e.weight =
            std::max(e.weight - 2.0 * ratio * ajv + ratio * ratio * gamma, 1.0 + ratio * ratio);
      }
      if (shift_follows)
        hold_back(j);
      else
        rescore(j);
    }
    // The piece that handed row r on was basic when the pivot row was
    // formed, so the row left it out; its column is row r's basic column,
    // whose entry is ρᵀa = 1: its reduced cost falls by mult, as p's does.
    if (hold != p) {
      S.s[hold] -= mult;
      rescore(hold);
    }
    pp.work_pricing += sew;
    pp.work_weights += sew;
    psim_term_weights(p, std::max(gamma / (arqd * arqd), 1.0));
    psim_pp_join(p);
    touch(p);
    a.chg_append(q, p);
    // ρ is zero outside the rows its solve listed.
    for (int32_t i : rho_rows.rows) S.y[i] += mult * S.rho[i];
    S.s[p] = R(pc(p) - cb[r]) - mult;
    S.s[q] = 0.0;
    cb[r] = pc(q);
    // Primal step.
    const R stp = dir > 0 ? R(theta) : R(-theta);
    if (theta != 0.0) {
      for (int32_t i : clist) S.x[S.head[i]] -= stp * S.col[i];
      dirty.insert(dirty.end(), clist.begin(), clist.end());
    }
    dirty.push_back(r);
    last_pos = r;
    S.x[q] += dir > 0 ? R(theta_q) : R(-theta_q);
    S.x[p] = rtarget;
    S.head[r] = q;
    S.where[q] = r;
    S.where[p] = -1;
    S.colsta[q] = SIM_BS;
    S.colsta[p] = S.lo[p] == S.up[p] ? SIM_EQ : (rtarget == S.lo[p] ? SIM_LL : SIM_UL);
    S.exchange_marks(p, q);
    pivot_work.split.exchange(p, q);
    const int64_t dnnz = lopro_colnnz(S.lp, q) - lopro_colnnz(S.lp, p);
    S.basis_nnz += dnnz;
    // Pieces of one term share their matrix column: an exchange between
    // two of them leaves the basis matrix, and so its factor, as it was.
    const int32_t ncol = static_cast<int32_t>(S.lp.colpwl.size());
    const int32_t gq = q < ncol ? S.lp.colpwl[q] : -1;
    if (gq >= 0 && p < ncol && S.lp.colpwl[p] == gq) {
      if (!S.fachead.empty() && S.fachead[r] == p) S.fachead[r] = q;
    } else if (psim_update_factor(S, r, &luwork, dnnz)) {
      stale = true;
    }
    unscale();
    fresh_duals = false;
    troubles = 0;
    ++S.iter;
    ++S.iter_primal;
    psim_count_step(a, theta, r);
    a.leaving = p;
    a.pivtol_abs = psim_tol_pivot<R>();
    a.pivtol_rel = 1.0;
    psim_term_finish();
    return PSIM_STEP_DONE;
  }
}

// The end of phase 1 with basic columns still beyond their bounds, on a
// fresh factor and fresh duals, before its claim of infeasibility: when
// one of them misses its bound by at most 16 times its own primal
// tolerance, or by at most twice the rounding that its row's terms leave
// on its value (ε·Σ_i |ρ_ri|·(|b_i| + Σ_k |a_ik·x_k|) over row r of the
// basis inverse, ε = 2⁻⁵² since the data are doubles), the rounding of
// large terms pins them there and the claim would not hold on the data.
// So it is when a miss lies within the room the caller's own check of the
// point allows the column or within the digits of its rows
// (simstate::pinned_width): two rows that fix one column agree only to
// their rounding, which the scaling of the rows can blow up far past the
// engine's tolerance, or to the digits they were written with, a share of
// their terms far too small for the data to prove them apart. The
// tolerance of each such column widens to cover its miss (four or 16 times
// its own, that rounding, or four times the miss within the larger room; a
// setback), as in the dual loop, and phase 1 goes on; true when one
// widened. The others stay, and phase 1 ends again on them alone, its
// duals no longer mixing in the pinned rows (phase-1 duals that combined a
// truly infeasible row with a pinned one failed the check on the data).
// A miss within the setting TOL_X widens to cover it in any case once the
// run can no longer go on in double-double (simstate::check_cover): the
// verification accepts that much as feasible before it looks at a
// certificate. (143 x0 − 143 x4 = −429.00000004862 over two fixed columns,
// missed by 4.9e-8 beyond the LO driver's room, ended phase 1 in both
// number types on a claim of infeasibility that the check on the data
// refused: status unknown.)
// Only a few such rows are looked at, and a column widens no further than
// that.
template <class R>
bool psim_widen_pinned(simstate<R> &st)
{
  constexpr size_t kMaxRows = 16;
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < st.m; ++i)
    if (st.primal_viol(st.head[i]) > 0.0) {
      if (rows.size() == kMaxRows) return false;
      rows.push_back(i);
    }
  if (rows.empty()) return false;
  const lopro &lp = st.lp;
  const std::vector<double> terms = st.row_term_sizes();
  st.fac.work += 8 * static_cast<int64_t>(st.nt) + 4 * static_cast<int64_t>(lp.cidx.size());
  std::vector<R> rho(static_cast<size_t>(st.m));
  std::vector<double> wide(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const int32_t r = rows[k], p = st.head[r];
    const double own = p < lp.n ? st.tp * std::min(1.0, 1.0 / lp.cscale[p]) : st.tp;
    const double delta = st.primal_viol(p);
    double w = delta <= 4.0 * own ? 4.0 * own : 16.0 * own;
    if (!(delta <= w)) {
      std::fill(rho.begin(), rho.end(), R(0.0));
      rho[r] = 1.0;
      st.fac.btran(rho.data());
      simpinned_spread spread;
      for (int32_t i = 0; i < st.m; ++i) spread.add(tov(rho[i]), terms[i]);
      st.fac.work += 4 * static_cast<int64_t>(st.m);
      w = st.pinned_width(p, delta, w, spread);
    }
    if (!(delta <= w)) w = std::max(w, st.check_cover(p, delta));
    if (delta <= w && st.tpc[p] < w) wide[k] = w;
  }
  bool widened = false;
  for (size_t k = 0; k < rows.size(); ++k)
    if (wide[k] > 0.0) {
      st.tpc[st.head[rows[k]]] = wide[k];
      widened = true;
    }
  if (widened) ++st.setbacks;
  return widened;
}

// One phase of the primal simplex: phase 1 while some basic column is out
// of its bounds, phase 2 once none is. Returns PSIM_SWITCH when the other
// phase is due, else the outcome of the run.
template <class R>
int32_t psim_loop<R>::psim_phase(bool want1)
{
  for (;;) {
    if (st.limit_reached()) {
      psim_restore_bounds();
      st.refactor();
      return SIMLOOP_LIMIT;
    }
    if (st.fac.netas() >= st.set.refactor_freq) psim_fresh_point();
    psim_phase1_cost();
    if (verifying && phase1) {
      // The fresh point of a claimed optimum left the bounds, where the
      // updated factor had kept it. A factor of loose pivoting may be the
      // one that errs: the point is made once more on a factor with
      // tighter pivoting (restored after the next iteration), and only a
      // point that leaves the bounds on that one too undoes the claim.
      // (Without it a generated banded LP of 20000 rows went round for
      // minutes: phase 1 moved off the claimed basis to one whose loose
      // factor was far off, a fresh point with tight pivoting put it back
      // in phase 2, phase 2 went back to the claim, and its loose fresh
      // point left the bounds again, each round shrinking the tolerances.)
      if (!verify_tight && psim_tighten_lu(st.fac, sa.saved_luopt3, sa.saved_luopt6)) {
        verify_tight = true;
        st.fachead.clear();
        psim_fresh_point();
        continue;
      }
      verify_tight = false;
      ++refine_infeas_p;
      ++feas_losses;
      verifying = false;
      if (PSIM_REFINE_TOLERANCES && refine_base + refine_feas_p + refine_infeas_p > 1) {
        xr = std::pow(0.9, refine_base + refine_feas_p + refine_infeas_p - 1);
        stale = true;
        continue;
      }
    }
    if (phase1 != want1) return PSIM_SWITCH;
    if (psim_watch_phase1()) {
      psim_restore_bounds();
      st.refactor();
      return SIMLOOP_TROUBLE;
    }
    psim_pp_tick();
    sa.feas_kept = true;
    sa.stopreason = SIM_TRME_OK;
    sa.solsta = SIM_SOLSTA_UNKNOWN;
    const int64_t work0 = psim_total_work();
    const int32_t res = psim_iteration(sa);
    last_iter_work = psim_total_work() - work0;
    if (info) info->linf[SIM_LINF_LASTITER_TICKS] = last_iter_work;
    // The tightened pivoting served the factorization it was made for.
    if (res <= PSIM_STEP_END) psim_restore_lu(st.fac, sa.saved_luopt3, sa.saved_luopt6);
    // The columns that left the basis count their leaves.
    for (int32_t k = 0; k < sa.chg_count; ++k) {
      const int32_t p = sa.chg_leave[k];
      if (leaves.left(p, ent(p).scale)) ++st.setbacks;
      touch(p);
    }
    sa.chg_count = 0;
    if (verifying && res == PSIM_STEP_DONE) {
      // A reduced cost of the fresh duals was wrong.
      ++refine_infeas_d;
      verifying = false;
    }
    if (res != PSIM_STEP_END) continue;
    if (sa.stopreason != SIM_TRME_OK) {
      psim_restore_bounds();
      st.refactor();
      return SIMLOOP_TROUBLE;
    }
    if (sa.solsta == SIM_SOLSTA_DUAL_INFEAS_CER) {
      if (perturbed) {
        psim_restore_bounds();
        st.refactor();
      }
      return SIMLOOP_UNBOUNDED;
    }
    if (phase1 && cost_weight > 0.0) {
      // No column lowers the weighted sum: on with the infeasibilities
      // alone.
      set_cost_weight(0.0);
      stale = true;
      continue;
    }
    {
      // The end holds only on a fresh factor with fresh duals.
      if (st.fac.netas() > 0 || !fresh_duals) {
        psim_fresh_point();
        verifying = !phase1;
        verify_tight = false;
        continue;
      }
      if (!phase1) {
        ++refine_feas_p;
        ++refine_feas_d;
      }
      verifying = false;
      // Columns set aside because their reduced costs disagreed with their
      // solved columns even on a fresh factor: the end cannot be promised.
      for (int32_t j : scaled)
        if (st.dual_viol(j) > 0.0) {
          ++gradient_stalls;
          psim_restore_bounds();
          st.refactor();
          return SIMLOOP_TROUBLE;
        }
      if (phase1 && xs < 1.0) {
        // Held to the tight tolerances of a ray's start point, a rest of
        // infeasibility within the plain ones proves nothing: the plain
        // ones come back, and the next ray is checked against them.
        bool plain = true;
        for (int32_t i = 0; i < m && plain; ++i) plain = st.primal_viol(st.head[i]) == 0.0;
        if (plain) {
          xs = 1.0;
          ray_tight = 0;
          stale = true;
          touch_all();
          continue;
        }
      }
      if (phase1 && psim_widen_pinned(st)) {
        stale = true;
        touch_all();
        continue;
      }
      if (phase1 && !psim_certificate_holds()) {
        touch_all();
        continue;
      }
      if (phase1) {
        // No column lowers the sum of infeasibilities: the phase-1 duals
        // prove infeasibility, also for the true bounds, which are no
        // wider than the perturbed ones.
        ds = 1.0;
        st.ray_y = st.y;
        if (perturbed) {
          psim_restore_bounds();
          st.refactor();
        }
        return SIMLOOP_INFEASIBLE;
      }
      // An optimum on perturbed bounds: the true bounds back, and on from
      // there until the optimum holds on them.
      if (perturbed) {
        psim_restore_bounds();
        psim_fresh_point();
        continue;
      }
      return SIMLOOP_OPTIMAL;
    }
  }
}

// The test of a phase-1 claim of infeasibility on fresh duals: the first
// claim of the run holds only when no nonbasic column's phase-1 reduced
// cost passes the tolerances lowered to TOL_S_RAY's share of td in a
// direction its status allows; otherwise the lowered tolerances stay for
// the rest of phase 1 and the claim fails. A later claim holds (its
// pricing ran on the lowered tolerances). The largest such reduced cost
// goes to DUAL_COLSTAFEAS.
template <class R>
bool psim_loop<R>::psim_certificate_holds()
{
  const double ratio = !ds_lowered && st.td > 0.0 ? st.set.dpar[SIM_DPAR_TOL_S_RAY] / st.td : 1.0;
  double g = 0.0;
  bool fails = false;
  for (int32_t j = 0; j < nt; ++j) {
    const double d = tov(st.s[j]);
    double v = 0.0;
    switch (st.colsta[j]) {
    case SIM_LL: v = -d; break;
    case SIM_UL: v = d; break;
    case SIM_SB: v = std::fabs(d); break;
    default: continue;
    }
    if (!(v > 0.0)) continue;
    g = std::max(g, v);
    fails = fails || (ratio < 1.0 && v > st.tdc[j] * ratio);
  }
  st.kernel_ticks += 9 * static_cast<int64_t>(nt);
  if (info) {
    info->dinf[SIM_DINF_DUAL_COLSTAFEAS] = g;
    info->iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 0;
  }
  if (ratio < 1.0) ds_lowered = true;
  if (!fails) return true;
  ds = ratio;
  return false;
}

template <class R>
simloop psim_loop<R>::run()
{
  // Priced by the score, the weights start from their static values
  // (64972 primal iterations over netlib against 68110 from 1). Under the
  // squared merit they start from 1: the static values took 40940
  // iterations against 39083, and their squares 40098. But on a basis of
  // logicals the exact weights 1 + ‖a_j‖² cost one pass over the matrix:
  // weights of 1, far below them, and updates that take them for exact
  // misled the pricing for long (random 2000 x 10000 with 4 entries per
  // column: 179933 primal iterations against 19084; netlib starts from
  // crash bases and does not move; on bases of unit columns as well,
  // degen3 took 2837 against 2642).
  if (by_score) psim_column_weights(st, st.kernel_ticks);
  if (st.colweights_valid)
    for (int32_t j = 0; j < nt; ++j) entry[j].weight = st.colweights[j];
  else if (psim_logical_basis(st)) {
    for (int32_t j = 0; j < nt; ++j) entry[j].weight = 1.0 + psim_colnorm2(st.lp, j);
    st.kernel_ticks += 4 * st.lp.cbeg[st.lp.n] + 8 * static_cast<int64_t>(nt);
  }
  const psim_store_weights_guard weights{entry, nullptr, st.colweights, nt, &st.colweights_valid};
  const psim_restore_bounds_guard<R> guard{st, lo0, up0, perturbed};
  const psim_luopt4_guard<R> luopt4{st.fac, 1e-10};
  // Tightened pivot options go back on every way out.
  struct luopt_guard {
    psim_loop &l;
    ~luopt_guard() { psim_restore_lu(l.st.fac, l.sa.saved_luopt3, l.sa.saved_luopt6); }
  } const luopts{*this};
  // The list the poll may look at lives with the loop.
  struct listed_guard {
    simstate<R> &s;
    ~listed_guard() { s.pricing_listed = nullptr; }
  } const listed{st};
  pp.on = st.set.primal_partial != 0 || psim_very_wide(st.lp);
  psim_pp_setup();
  if (psim_wide(st.lp) && st.lp.numpwl == 0) {
    double cmax = 0.0;
    for (int32_t j = 0; j < nt; ++j) cmax = std::max(cmax, std::fabs(st.cost[j]));
    st.kernel_ticks += 4 * static_cast<int64_t>(nt);
    if (cmax > 0.0) set_cost_weight(1e-3 / cmax);
  }
  bool first = true;
  for (;;) {
    const int32_t r = first ? psim_phase1() : psim_phase2();
    if (r != PSIM_SWITCH) {
      // The reduced costs of every column current on the way out.
      psim_pp_list_all();
      return static_cast<simloop>(r);
    }
    first = !first;
  }
}

}  // namespace

template <class R>
void psim_price_cands(const lopro &lp, const int32_t *where, const double *cost, const R *y, R *s,
                      int32_t nlist, const int32_t *list, int64_t &ticks)
{
  // The identity-ordered slack prefix (column k is −e_k) when the list is
  // every column: s_k = c_k + y_k without reading the matrix.
  int32_t k0 = 0;
  if (!list) {
    for (; k0 < lp.idslack && k0 < nlist; ++k0)
      if (where[k0] < 0) s[k0] = R(cost ? cost[k0] : 0.0) + y[k0];
    ticks += 12 * static_cast<int64_t>(k0);
  }
  for (int32_t k = k0; k < nlist; ++k) {
    const int32_t j = list ? list[k] : k;
    if (where[j] >= 0) continue;
    s[j] = R(cost ? cost[j] : 0.0) - lopro_dot(lp, j, y);
    ticks += 76 * static_cast<int64_t>(lopro_colnnz(lp, j)) + 33;
  }
}

template void psim_price_cands<R64>(const lopro &, const int32_t *, const double *, const R64 *,
                                    R64 *, int32_t, const int32_t *, int64_t &);
template void psim_price_cands<R128>(const lopro &, const int32_t *, const double *, const R128 *,
                                     R128 *, int32_t, const int32_t *, int64_t &);

void psim_luwork::fresh(int64_t work)
{
  armed = true;
  iter_since_refactor = 0;
  ticks_since_refactor = static_cast<double>(work);
  ticks_per_anz_since_refactor = 0.0;
  last_tickmean = best_tickmean = HUGE_MEAN;
  last_tickmean_per_anz = best_tickmean_per_anz = HUGE_MEAN;
  refac4speed_streak = 0;
}

bool psim_luwork::keep_update(double e, int64_t nnz, int64_t dnnz, bool no_refactor_gain)
{
  const double k = static_cast<double>(++iter_since_refactor);
  const double nz = static_cast<double>(std::max<int64_t>(nnz, 1));
  double prev_last, prev_best, base;
  if (ticks_per_anz_since_refactor == 0.0) {
    best_tickmean_per_anz = best_tickmean / nz;
    prev_last = last_tickmean / nz;
    prev_best = best_tickmean / nz;
    base = ticks_since_refactor / nz;
  } else {
    prev_last = last_tickmean_per_anz;
    prev_best = best_tickmean_per_anz;
    base = ticks_per_anz_since_refactor;
  }
  ticks_per_anz_since_refactor = e / static_cast<double>(std::max<int64_t>(nnz + dnnz, 1)) + base;
  ticks_since_refactor += e;
  const double old_last = last_tickmean;
  last_tickmean = ticks_since_refactor / k;
  last_tickmean_per_anz = ticks_per_anz_since_refactor / k;
  const double mean = last_tickmean_per_anz;
  if (best_tickmean > last_tickmean) {
    best_tickmean = last_tickmean;
    refac4speed_streak = 0;
  }
  if (mean < prev_best) {
    best_tickmean_per_anz = mean;
    refac4speed_streak = 0;
  } else if (mean <= prev_last) {
    refac4speed_streak = 0;
  } else if (old_last >= last_tickmean) {
    refac4speed_streak = 1;
  } else {
    refac4speed_streak += 2;
  }
  return mean <= 1.03 * prev_best || no_refactor_gain || refac4speed_streak < 3;
}

template <class R>
bool psim_repair_singular(simstate<R> &st, double tol, const int32_t *head0, const R *x0,
                          int32_t &count, int32_t *entering, int32_t *leaving)
{
  const double tx = st.set.dpar[SIM_DPAR_TOL_X];
  bool outside = false, self = false;
  int32_t repaired = 0;
  for (int32_t k = 0; k < st.m; ++k) {
    const int32_t j = head0[k], i = st.head[k];
    if (i == j) continue;
    if (st.where[j] >= 0) {
      self = true;
      continue;
    }
    ++repaired;
    const double l = st.lo[j], u = st.up[j], xj = tov(x0[k]);
    const bool hl = l > -INF, hu = u < INF;
    uint8_t sta;
    if (hl && hu && l == u) {
      sta = SIM_EQ;
    } else {
      double v = xj;
      if (hl) v = std::max(l, v);
      if (hu) v = std::min(u, v);
      const bool near_lo = hl && v - l <= tx, near_up = hu && u - v <= tx;
      if (near_lo != near_up)
        sta = near_lo ? SIM_LL : SIM_UL;
      else if (hl && hu)
        sta = u - v >= v - l ? SIM_LL : SIM_UL;
      else
        sta = hl ? SIM_LL : (hu ? SIM_UL : SIM_SB);
    }
    if (st.colsta[j] != sta) {
      st.colsta[j] = sta;
      st.x[j] = st.nbvalue(j);
      ++st.dual_stamp;
    }
    if (entering) entering[count] = i;
    if (leaving) leaving[count] = j;
    ++count;
    if ((hu && xj - u > tol) || (hl && l - xj > tol)) outside = true;
  }
  st.kernel_ticks += 4 * static_cast<int64_t>(st.m) + 64 * static_cast<int64_t>(repaired);
  if (self) SIM_RAISE(st.sys, SIM_RES_INTERNAL);
  return outside;
}

template <class R>
int32_t psim_factorize(simstate<R> &st, double tol, bool *outside)
{
  const std::vector<int32_t> head0 = st.head;
  std::vector<R> x0(st.m);
  for (int32_t k = 0; k < st.m; ++k) x0[k] = st.x[head0[k]];
  st.refactor();
  const auto stamp0 = st.dual_stamp;
  int32_t count = 0;
  const bool out = psim_repair_singular(st, tol, head0.data(), x0.data(), count,
                                        static_cast<int32_t *>(nullptr), nullptr);
  if (outside) *outside = out;
  // A column the repair put at another bound than the factorization gave
  // it moves the basic values.
  if (st.dual_stamp != stamp0) st.recompute_primal();
  return count;
}

template <class R>
bool psim_update_factor(simstate<R> &st, int32_t r, psim_luwork *lw, int64_t dnnz)
{
  const bool gain = st.fac.netas() > 0;
  if (st.fac.update(r)) {
    if (!lw || !lw->armed) return false;
    const double e = static_cast<double>(st.fac.work - lw->work_at_iter);
    if (lw->keep_update(e, st.basis_nnz - dnnz, dnnz, !gain)) return false;
  }
  const int64_t w0 = st.fac.work;
  psim_factorize(st, st.tp);
  if (lw) lw->fresh(st.fac.work - w0);
  return true;
}

template bool psim_repair_singular<R64>(simstate<R64> &, double, const int32_t *, const R64 *,
                                        int32_t &, int32_t *, int32_t *);
template bool psim_repair_singular<R128>(simstate<R128> &, double, const int32_t *, const R128 *,
                                         int32_t &, int32_t *, int32_t *);
template int32_t psim_factorize<R64>(simstate<R64> &, double, bool *);
template int32_t psim_factorize<R128>(simstate<R128> &, double, bool *);
template bool psim_update_factor<R64>(simstate<R64> &, int32_t, psim_luwork *, int64_t);
template bool psim_update_factor<R128>(simstate<R128> &, int32_t, psim_luwork *, int64_t);

template <class R>
void psim_unperturb_bounds(simstate<R> &st, const std::vector<double> &lo0,
                           const std::vector<double> &up0)
{
  st.lo = lo0;
  st.up = up0;
  for (int32_t j = 0; j < st.nt; ++j) {
    if (st.where[j] >= 0) continue;
    if (st.lo[j] == st.up[j]) st.colsta[j] = SIM_EQ;
    st.x[j] = st.nbvalue(j);
  }
}

template void psim_unperturb_bounds<R64>(simstate<R64> &, const std::vector<double> &,
                                         const std::vector<double> &);
template void psim_unperturb_bounds<R128>(simstate<R128> &, const std::vector<double> &,
                                          const std::vector<double> &);

bool psim_leavecount::left(int32_t j, float &f, bool *demoted)
{
  const double keep = 0.995, take = 1.0 - 0.995;
  a1 = keep * a1 + take * ++c1[j];
  a2 = keep * a2 + take * ++c2[j];
  const bool demote = a2 > 32.0 && c2[j] % 32 == 0;
  if (demoted) *demoted = demote;
  if (!demote) return false;
  f *= 0.0625f;
  return f < 1e-35f;
}

psim_purify_queue::psim_purify_queue(int32_t ncols)
    : unit(ncols), scale(ncols, 1.0f), keys(ncols, 0), queued(ncols, 0), leaves(ncols)
{
  for (int32_t j = 0; j < ncols; ++j) unit[j] = j;
}

psim_purify_queue::psim_purify_queue(const lopro &lp) : psim_purify_queue(lp.ntot)
{
  for (int32_t j = 0; j < lp.ntot; ++j) unit[j] = psim_unit(lp, j);
}

int32_t psim_purify_queue::key(float f)
{
  uint64_t bits = 0;
  const double d = f;
  std::memcpy(&bits, &d, sizeof bits);
  const auto e = static_cast<int32_t>((bits >> 52) & 0x7ff) - 955;
  return std::min(std::max(e, 0), 135);
}

void psim_purify_queue::add(int32_t j)
{
  if (queued[j]) return;
  queued[j] = 1;
  keys[j] = static_cast<int16_t>(key(scale[unit[j]]));
  members.push_back(j);
  demoted += keys[j] < 68;
}

int32_t psim_purify_queue::top() const
{
  if (members.empty()) return -1;
  // The members joined in index order (later ones only by a leave): the
  // last one is the highest index unless a key says otherwise.
  if (demoted == 0) return members.back();
  int32_t best = -1, bestkey = -1;
  for (int32_t j : members) {
    const int32_t k = keys[j];
    if (k > bestkey || (k == bestkey && j > best)) {
      best = j;
      bestkey = k;
    }
  }
  return best;
}

void psim_purify_queue::remove(int32_t j)
{
  if (!queued[j]) return;
  queued[j] = 0;
  demoted -= keys[j] < 68;
  if (members.back() == j) {
    members.pop_back();
    return;
  }
  members.erase(std::find(members.begin(), members.end(), j));
}

bool psim_purify_queue::left(int32_t j)
{
  float &f = scale[unit[j]];
  bool demotion = false;
  const bool setback = leaves.left(j, f, &demotion);
  if (!demotion) return setback;
  // A demotion: j keyed anew from its unit's scale (a lower key in place,
  // or j joins).
  if (!queued[j]) {
    work += 3;
    add(j);
    return setback;
  }
  ++work;
  const int16_t k = static_cast<int16_t>(key(f));
  demoted += static_cast<int32_t>(k < 68) - static_cast<int32_t>(keys[j] < 68);
  keys[j] = k;
  return setback;
}

template <class R>
double psim_weight_scale(const simstate<R> &st, double a, double q)
{
  double f = 1.5;
  int64_t nnzb = 0, nnzl = 0, nnzu = 0;
  if (st.fac.lu && lux_isfactored(st.fac.lu)) {
    lux_getannz(st.fac.lu, &nnzb);
    lux_getlnnz(st.fac.lu, &nnzl);
    lux_getunnz(st.fac.lu, &nnzu);
  }
  if (nnzb > 0 && st.m > 0) {
    const double m = st.m;
    f = 1.5 *
        ((static_cast<double>(nnzl + nnzu) - m) *
         (static_cast<double>(st.basis_nnz) / static_cast<double>(nnzb))) /
        m;
  }
  return q * f * std::sqrt(std::sqrt(a));
}

template double psim_weight_scale<R64>(const simstate<R64> &, double, double);
template double psim_weight_scale<R128>(const simstate<R128> &, double, double);

double psim_complexity(const lopro &lp)
{
  const int32_t s = std::min(lp.idslack, lp.n);
  const double avg = lp.n > s ? static_cast<double>(lp.cbeg[lp.n] - s) / (lp.n - s) : 1.0;
  const double l = std::log10(avg) + 1.0;
  return 0.15 * l * l * l;
}

template <class R>
void psim_column_weights(simstate<R> &st, int64_t &ticks)
{
  if (st.colweights_valid) return;
  const double d = psim_weight_scale(st, 1.0, psim_complexity(st.lp));
  const double dinv = d > 0.0 ? 1.0 / d : 1.0;
  st.colweights.resize(st.nt);
  for (int32_t j = 0; j < st.nt; ++j)
    st.colweights[j] = std::sqrt((lopro_colnnz(st.lp, j) + d) * dinv);
  st.colweights_valid = true;
  ticks += 12 * static_cast<int64_t>(st.nt);
}

template void psim_column_weights<R64>(simstate<R64> &, int64_t &);
template void psim_column_weights<R128>(simstate<R128> &, int64_t &);

psim_sections psim_sections::plan(int32_t numvar, int32_t numpwl, int32_t npiece, int32_t slack,
                                  int32_t slackid, int32_t first, int32_t numcon)
{
  psim_sections p;
  if (numcon > 0) {
    const int64_t u = static_cast<int64_t>(numvar) + numpwl - npiece;
    const int64_t r = (u - slack) / numcon;
    const double r2 = 2.0 * static_cast<double>(r >= 2 ? r : 1);
    const int64_t gamma =
        std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(std::sqrt(r2 * r2 * r2))));
    const int64_t h = (u - slack) / gamma;
    p.k = static_cast<int32_t>(
        std::max<int64_t>(1, std::min(gamma, (u - slackid) / std::max<int64_t>(h, 100))));
  }
  const int32_t b = 8 * p.k < 24 ? 16 : 8 * p.k;
  const int32_t n = std::max(numvar - first, 0);
  p.nb = std::min(b, std::max(n / 8, 1));
  p.len = n / p.nb;
  if (p.len > 0) p.nb = n / p.len;
  p.nbp = std::min(b, std::max(numpwl / 8, 1));
  p.lenp = numpwl / p.nbp;
  if (p.lenp > 0) p.nbp = numpwl / p.lenp;
  p.dense = std::min(std::max(p.len / 4, 2), 8);
  p.densep = std::min(std::max(p.lenp / 4, 2), 8);
  return p;
}

void psim_sections::range(int32_t c, int32_t numvar, int32_t numpwl, int32_t npiece, int32_t slack,
                          int32_t &pos0, int32_t &pos1, int32_t &grp0, int32_t &grp1) const
{
  const int32_t base = npiece + slack, g = (numvar - base) / k, gp = numpwl / k;
  const bool last = c == k - 1;
  pos0 = base + c * g;
  pos1 = last ? numvar : pos0 + g;
  grp0 = c * gp;
  grp1 = last ? numpwl : grp0 + gp;
}

double psim_score_ratio(float f, double w_eff)
{
  uint32_t fb;
  uint64_t wb;
  std::memcpy(&fb, &f, sizeof fb);
  std::memcpy(&wb, &w_eff, sizeof wb);
  const int64_t k = static_cast<int64_t>(fb >> 21) - static_cast<int64_t>(wb >> 51);
  const uint64_t bits = static_cast<uint64_t>(k) * (uint64_t{1} << 50) + 0x57F4000000000000ull;
  double r;
  std::memcpy(&r, &bits, sizeof r);
  return r;
}

double psim_column_score(double s, uint8_t sta, double tol, const psim_pricentry &e, double winv)
{
  double d = -1.0;
  if ((sta & 6) == 0 && s > tol) d = s;                 // SB or UL: may decrease
  if ((sta & 5) == 0 && -s > tol) d = std::max(d, -s);  // SB or LL: may increase
  if (d < 0.0) return -1.0;
  const double g = static_cast<double>(e.count) * winv + 1.0;  // (n + w)/w
  return d * psim_score_ratio(e.scale, g * g * e.weight);
}

void psim_smooth_weight(psim_pricentry &e, double w, double winv)
{
  const double om = std::max(e.weight, 1.0);
  e.weight = std::sqrt(std::sqrt((e.count + w) * (om * om * om) * winv));
}

template <class R>
int32_t psim_rescore(const simstate<R> &st, double tol, const double *coltol,
                     std::vector<psim_pricentry> &units, bqueue &queue, bool refresh, bool reset,
                     double q, double a, int32_t end, const int32_t *order, int64_t &ticks)
{
  const lopro &lp = st.lp;
  const double w = psim_weight_scale(st, a, q);
  const double winv = w > 0.0 ? 1.0 / w : 1.0;
  int64_t visited = 0;
  for (int32_t p = 0; p < end; ++p) {
    const int32_t j = order ? order[p] : p;
    const int32_t u = psim_unit(lp, j);
    if (u != j) continue;  // a term is visited at its first piece
    const int32_t g = j < static_cast<int32_t>(lp.colpwl.size()) ? lp.colpwl[j] : -1;
    const bool basic_piece =
        g >= 0 && static_cast<size_t>(g) < st.pwl_basic.size() && st.pwl_basic[g] != 0;
    if (g >= 0 ? basic_piece : st.colsta[j] > SIM_LL) continue;
    psim_pricentry &e = units[u];
    e.scale = reset ? 1.0f : std::sqrt(e.scale);
    if (refresh) psim_smooth_weight(e, w, winv);
    ++visited;
  }
  ticks += 16 * visited + 9 * static_cast<int64_t>(end);
  queue.steps = 0;
  queue.extra = 0;
  constexpr int64_t per_unit = std::is_same_v<R, R128> ? 16 : 8;
  int64_t scored = 0;
  for (int32_t p = 0; p < end; ++p) {
    const int32_t j = order ? order[p] : p;
    const uint8_t sta = st.colsta[j];
    if (sta > SIM_LL) {
      queue.set_score(j, -1.0);
      continue;
    }
    queue.set_score(j, psim_column_score(tov(st.s[j]), sta, coltol ? coltol[j] : tol,
                                         units[psim_unit(lp, j)], winv));
    ++scored;
  }
  ticks += 9 * static_cast<int64_t>(end) + (per_unit + 16) * scored +
           64 * static_cast<int64_t>(queue.steps) + static_cast<int64_t>(queue.extra);
  queue.steps = 0;
  queue.extra = 0;
  return queue.count;
}

template int32_t psim_rescore<R64>(const simstate<R64> &, double, const double *,
                                   std::vector<psim_pricentry> &, bqueue &, bool, bool, double,
                                   double, int32_t, const int32_t *, int64_t &);
template int32_t psim_rescore<R128>(const simstate<R128> &, double, const double *,
                                    std::vector<psim_pricentry> &, bqueue &, bool, bool, double,
                                    double, int32_t, const int32_t *, int64_t &);

psim_gradreset::action psim_gradreset::due(int64_t now, int64_t iter, double &d1, double &d2,
                                           bool &reset_factors)
{
  reset_factors = false;
  if (0.01 * static_cast<double>(now - t0) <= static_cast<double>(c)) {
    ++d_iter;
    return COUNTED;
  }
  action kind = NONE;
  if (d2 / d1 > 10.0) {
    d1 = std::sqrt(d1);
    d2 = std::sqrt(d2);
    kind = FULL;
  } else if (static_cast<double>(c) < 0.005 * static_cast<double>(now - t1)) {
    kind = LIGHT;
  }
  if (kind != NONE && iter - reset_iter >= 1001) {
    reset_factors = true;
    reset_iter = iter;
  }
  return kind;
}

void psim_gradreset::rebuilt(action kind, int64_t before, int64_t work)
{
  t1 = before;
  if (kind == LIGHT) return;
  t0 = before;
  c = work;
  d_iter = 0;
}

template <class R>
bool psim_adapt_harris(psim_stepargs<R> &a, bool phase1)
{
  const double cap = (phase1 ? 0.99 : 1.0) * a.state.tp;
  const double rho = 0.015 * std::pow(0.9, a.tol_raises);
  if ((a.tol_iters > 1000 || (a.tol_iters >= 251 && a.step_avg > 1.8 * a.step_avg_mark)) &&
      rho > std::sqrt(a.ties_avg) * a.tiefrac_avg &&
      rho > a.degen_sum / std::max(a.nondegen_sum, 1e-12) && cap > a.harris) {
    a.harris = std::min(2.0 * a.harris, cap);
    a.harris_max = std::max(a.harris_max, a.harris);
    a.tol_iters = 0;
    ++a.tol_raises;
    if (!phase1) a.step_avg_mark = a.step_avg;
    return true;
  }
  ++a.tol_iters;
  return false;
}

template <class R>
bool psim_lower_harris(psim_stepargs<R> &a, int32_t skip)
{
  simstate<R> &st = a.state;
  const double tp = st.tp;
  const double old = a.harris, now = std::max(0.5 * old, 0.005 * tp);
  const double so = std::min(1.0, old / tp), sn = std::min(1.0, now / tp);
  a.harris = now;
  a.tol_iters = 0;
  --a.tol_raises;
  bool moved = false;
  for (int32_t i = 0; i < st.m; ++i) {
    if (i == skip) continue;
    const int32_t h = st.head[i];
    const double v = tov(st.x[h]), to = st.tpc[h] * so, tn = st.tpc[h] * sn;
    if (st.lo[h] > -INF && v < st.lo[h] - tn && v >= st.lo[h] - to) {
      st.lo[h] = v + tn;
      moved = true;
    }
    if (st.up[h] < INF && v > st.up[h] + tn && v <= st.up[h] + to) {
      st.up[h] = v - tn;
      moved = true;
    }
  }
  return moved;
}

template bool psim_adapt_harris<R64>(psim_stepargs<R64> &, bool);
template bool psim_adapt_harris<R128>(psim_stepargs<R128> &, bool);
template bool psim_lower_harris<R64>(psim_stepargs<R64> &, int32_t);
template bool psim_lower_harris<R128>(psim_stepargs<R128> &, int32_t);

template <class R>
bool psim_tighten_lu(simfactor<R> &fac, double &saved3, double &saved6)
{
  if (!fac.lu) return false;
  const double o3 = lux_getdparam(fac.lu, 3), o6 = lux_getdparam(fac.lu, 6);
  if (!(o3 < 1.0)) return false;
  if (saved3 == 0.0) saved3 = o3;
  if (saved6 == 0.0) saved6 = o6;
  int32_t res = lux_putdparam(fac.lu, 3, std::min(1.0, 3.4 * o3));
  sysenv_assert(fac.sys, "src/simng/psim", __LINE__, res == 0);
  res = lux_putdparam(fac.lu, 6, std::min(1.0, 3.4 * o6));
  sysenv_assert(fac.sys, "src/simng/psim", __LINE__, res == 0);
  return true;
}

template <class R>
void psim_restore_lu(simfactor<R> &fac, double &saved3, double &saved6)
{
  if (!fac.lu) return;
  if (saved3 > 0.0) {
    const int32_t res = lux_putdparam(fac.lu, 3, saved3);
    sysenv_assert(fac.sys, "src/simng/psim", __LINE__, res == 0);
    saved3 = 0.0;
  }
  if (saved6 > 0.0) {
    const int32_t res = lux_putdparam(fac.lu, 6, saved6);
    sysenv_assert(fac.sys, "src/simng/psim", __LINE__, res == 0);
    saved6 = 0.0;
  }
}

template <class R>
void psim_btran(simfactor<R> &fac, bool negate, int32_t n, const int32_t *idx, const R *val,
                R *dense, int64_t &ticks)
{
  for (int32_t k = 0; k < n; ++k) dense[idx[k]] = negate ? R(-val[k]) : val[k];
  const int64_t plain = sizeof(R) == sizeof(double) ? 76 : 84;
  ticks += (negate ? 132 : plain) * static_cast<int64_t>(n);
  fac.btran(dense, idx, n);
}

template void psim_btran<R64>(simfactor<R64> &, bool, int32_t, const int32_t *, const R64 *, R64 *,
                              int64_t &);
template void psim_btran<R128>(simfactor<R128> &, bool, int32_t, const int32_t *, const R128 *,
                               R128 *, int64_t &);
template bool psim_tighten_lu<R64>(simfactor<R64> &, double &, double &);
template bool psim_tighten_lu<R128>(simfactor<R128> &, double &, double &);
template void psim_restore_lu<R64>(simfactor<R64> &, double &, double &);
template void psim_restore_lu<R128>(simfactor<R128> &, double &, double &);

template <class R>
void psim_reset_tolerances(simtask_info &info, const simtask_settings &set, int64_t stack_stamp)
{
  int64_t &stamp = info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP];
  if (stack_stamp == stamp) return;
  double *di = info.dinf;
  di[SIM_DINF_TOL_DSYS] = set.dpar[SIM_DPAR_TOL_DSYS];
  di[SIM_DINF_TOL_PSYS] = set.dpar[SIM_DPAR_TOL_PSYS];
  const double piv = psim_tol_pivot<R>();
  di[SIM_DINF_TOL_PIVOT] = piv;
  const double floor = sizeof(R) == sizeof(double) ? 1e-12 : 1e-24;
  di[SIM_DINF_TOL_ZERO] =
      std::max(floor, 0.001 * std::min({di[SIM_DINF_TOL_PSYS], di[SIM_DINF_TOL_DSYS], piv}));
  stamp = stack_stamp;
}

template void psim_reset_tolerances<R64>(simtask_info &, const simtask_settings &, int64_t);
template void psim_reset_tolerances<R128>(simtask_info &, const simtask_settings &, int64_t);

template <class R>
simloop psim_primal(simstate<R> &st, simtask_info *info, const int64_t *stack_stamp)
{
  if (info && stack_stamp) psim_reset_tolerances<R>(*info, st.set, *stack_stamp);
  // The loop prices with the basis's own dual point.
  if (st.dual_corrected) st.recompute_dual();
  psim_loop<R> loop(st);
  // The run's counts are booked on every way out.
  struct book_counts {
    const psim_loop<R> &l;
    simtask_info *info;
    ~book_counts()
    {
      if (!info) return;
      info->linf[SIM_LINF_ITER_PRIMAL_DEGEN] += l.sa.degen_iters;
      info->linf[SIM_LINF_NUM_PROGRESS_STALL] += l.sa.stalls;
      info->linf[SIM_LINF_NUM_SINGULAR_BASES] += l.singular_bases;
      info->linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS] += l.feas_losses;
      info->linf[SIM_LINF_NUM_FATAL_GRADIENT_STALL] += l.gradient_stalls;
      int32_t *ii = info->iinf;
      ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2] += l.refine_feas_p;
      ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1] += l.refine_p1;
      // The true bounds are back on every way out.
      info->dinf[SIM_DINF_PERTURB_XLO] = 0.0;
      info->dinf[SIM_DINF_PERTURB_XUP] = 0.0;
      ii[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2] += l.refine_infeas_p;
      ii[SIM_IINF_REFINEATTEMPT_FEAS_DUALVAR] += l.refine_feas_d;
      ii[SIM_IINF_REFINEATTEMPT_INFEAS_DUALVAR] += l.refine_infeas_d;
      ii[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY] = l.ray_attempts;
      ii[SIM_IINF_ATTEMPT_TOL_X_RAY] = l.ray_tight;
    }
  } const book{loop, info};
  loop.info = info;
  if (info) {
    // The loop's duals are not yet made, and the objective is that of the
    // start point.
    loop.iter_offset = info->linf[SIM_LINF_ITER] - st.iter;
    const int32_t *ii = info->iinf;
    loop.refine_base = ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2] +
                       ii[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2];
    loop.refine_p1_base = ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1];
    loop.refine_p2_held = ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2];
    if (PSIM_REFINE_TOLERANCES && loop.refine_base > 1)
      loop.xr = std::pow(0.9, loop.refine_base - 1);
    info->iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
    info->iinf[SIM_IINF_DUAL_OBJ_NA] = 1;
    R obj = R(st.dobj_const);
    for (int32_t j = 0; j < st.nt; ++j) obj += R(st.cost[j]) * st.x[j];
    st.kernel_ticks += 16 * static_cast<int64_t>(st.nt);
    info->dinf[SIM_DINF_PRIMAL_OBJ] = tov(obj);
    info->iinf[SIM_IINF_PRIMAL_OBJ_NA] = 0;
    loop.ray_attempts = info->iinf[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY] != 0 ? 1 : 0;
    loop.ray_tight = info->iinf[SIM_IINF_ATTEMPT_TOL_X_RAY] != 0 ? 1 : 0;
    if (loop.ray_tight) loop.xs = std::min(1.0, loop.ray_scale(true));
  }
  return loop.run();
}

template simloop psim_primal<R64>(simstate<R64> &, simtask_info *, const int64_t *);
template simloop psim_primal<R128>(simstate<R128> &, simtask_info *, const int64_t *);

template <class R>
double simstate_dual_colstafeas(simstate<R> &st, simtask_info *info)
{
  double dv = 0.0;
  for (int32_t j = 0; j < st.nt; ++j) {
    const double d = tov(st.s[j]);
    if (!sim_colsta_atlower(st.colsta[j])) dv = std::max(dv, d);
    if (!sim_colsta_atupper(st.colsta[j])) dv = std::max(dv, -d);
  }
  const int64_t ticks = (sizeof(R) == sizeof(double) ? 9 : 17) * static_cast<int64_t>(st.nt);
  st.kernel_ticks += ticks;
  if (info) {
    info->tickstot[SIM_TIMING_CHECK_DUAL] += ticks;
    info->dinf[SIM_DINF_DUAL_COLSTAFEAS] = dv;
    info->iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 0;
  }
  return dv;
}

template double simstate_dual_colstafeas<R64>(simstate<R64> &, simtask_info *);
template double simstate_dual_colstafeas<R128>(simstate<R128> &, simtask_info *);

template <class R>
bool psim_purify_candidate(const simstate<R> &st, int32_t j, double tol)
{
  if (st.where[j] >= 0 || st.colsta[j] != SIM_SB) return false;
  return st.lo[j] > -INF || st.up[j] < INF || std::fabs(tov(st.x[j])) > tol;
}

namespace {

// The status of nonbasic column j resting at v: EQ when fixed, LL or UL
// on the bound v equals, else SB (free at v).
template <class R>
uint8_t psim_rest_status(const simstate<R> &st, int32_t j, double v)
{
  if (st.lo[j] == st.up[j]) return SIM_EQ;
  if (st.lo[j] > -INF && v == st.lo[j]) return SIM_LL;
  if (st.up[j] < INF && v == st.up[j]) return SIM_UL;
  return SIM_SB;
}

}  // namespace

template <class R>
void psim_purify_refine(simstate<R> &st, simtask_info *info, bool pf, bool df, double &tol_psys,
                        double &tol_dsys)
{
  // The counters of the record, or of this call without one.
  int32_t none[4] = {0, 0, 0, 0};
  int32_t *ii = info ? info->iinf : nullptr;
  int32_t &feas_p = ii ? ii[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2] : none[0];
  int32_t &infeas_p = ii ? ii[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2] : none[1];
  int32_t &feas_d = ii ? ii[SIM_IINF_REFINEATTEMPT_FEAS_DUALVAR] : none[2];
  int32_t &infeas_d = ii ? ii[SIM_IINF_REFINEATTEMPT_INFEAS_DUALVAR] : none[3];
  const lopro &lp = st.lp;
  bool changed = false;
  int32_t code = SIM_TRM_OK;
  if (!pf || feas_p < 2) {
    ++(pf ? feas_p : infeas_p);
    code = lp.fresh_primal(st.fac, st.head.data(), st.colsta.data(), st.x.data(),
                           static_cast<R *>(nullptr), tol_psys, true, nullptr, &changed,
                           st.kernel_ticks);
  } else if (feas_p <= 3) {
    ++feas_p;
    // A superbasic value just beyond a bound comes back to within a hair
    // of it; the other nonbasic values rest on their bounds already.
    const double k = 0.999999999 * st.set.dpar[SIM_DPAR_TOL_X];
    for (int32_t j = 0; j < st.nt; ++j) {
      if (st.where[j] >= 0 || st.colsta[j] != SIM_SB) continue;
      if (st.lo[j] > -INF && st.x[j] < R(st.lo[j] - k)) st.x[j] = st.lo[j] - k;
      if (st.up[j] < INF && st.x[j] > R(st.up[j] + k)) st.x[j] = st.up[j] + k;
      st.kernel_ticks += 128;
    }
    code =
        lp.fresh_primal(st.fac, st.head.data(), st.colsta.data(), st.x.data(),
                        static_cast<R *>(nullptr), 0.0, false, nullptr, &changed, st.kernel_ticks);
  }
  if (code != SIM_TRM_OK) simfactor_fail(code, st.sys, __FILE__, __LINE__);
  if (changed) tol_psys *= 4.0;
  changed = false;
  if (!df || feas_d < 2) {
    ++(df ? feas_d : infeas_d);
    code = lp.fresh_dual(st.fac, st.head.data(), st.colsta.data(), st.y.data(), 2, st.s.data(),
                         true, tol_dsys, 0.0, nullptr, &changed, st.kernel_ticks);
  } else if (feas_d <= 3) {
    ++feas_d;
    code = lp.fresh_dual(st.fac, st.head.data(), st.colsta.data(), st.y.data(), 2, st.s.data(),
                         false, tol_dsys, 0.0, nullptr, &changed, st.kernel_ticks);
  }
  if (code != SIM_TRM_OK) simfactor_fail(code, st.sys, __FILE__, __LINE__);
  if (changed) tol_dsys *= 4.0;
}

template <class R>
simloop psim_purify(simstate<R> &st, simtask_info *info, const int64_t *stack_stamp, int32_t &claim)
{
  claim = SIM_SOLSTA_OPTIMAL;
  if (info && stack_stamp) psim_reset_tolerances<R>(*info, st.set, *stack_stamp);
  const psim_luopt4_guard<R> luopt4{st.fac, 1e-10};
  const int32_t nt = st.nt;
  const double tolx = st.set.dpar[SIM_DPAR_TOL_X];
  // The candidates joined in index order; the last one goes first.
  psim_purify_queue queue(st.lp);
  // The queue's work: 1 for each column marked as none, 3 for each that
  // joins.
  int64_t nsb = 0;
  for (int32_t j = 0; j < nt; ++j) {
    const bool sb = st.where[j] < 0 && st.colsta[j] == SIM_SB;
    nsb += sb;
    if (psim_purify_candidate(st, j, tolx)) {
      queue.add(j);
      queue.work += 3;
    } else if (!sb) {
      ++queue.work;
    }
  }
  auto charge = [&](int32_t category, int64_t t) {
    st.kernel_ticks += t;
    if (info) info->tickstot[category] += t;
  };
  auto charge_gradient = [&](int64_t t) { charge(SIM_TIMING_GRADIENT, t); };
  // The set-up's column order and pricing maps: 12 ticks per column for
  // the order, 9 per column and 5 per term for the maps to the units.
  st.kernel_ticks += 21 * static_cast<int64_t>(nt) + 5 * static_cast<int64_t>(st.lp.numpwl);
  // The record's objective of the point as it stands (16 ticks per
  // column, also to OBJVAL); the duals are not the record's until a
  // certification measures them.
  auto primal_objective = [&]() {
    if (!info) return;
    R obj = R(st.dobj_const);
    for (int32_t j = 0; j < nt; ++j) obj += R(st.cost[j]) * st.x[j];
    charge(SIM_TIMING_OBJVAL, 16 * static_cast<int64_t>(nt));
    info->dinf[SIM_DINF_PRIMAL_OBJ] = tov(obj);
    info->iinf[SIM_IINF_PRIMAL_OBJ_NA] = 0;
  };
  if (info) {
    info->iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
    info->iinf[SIM_IINF_DUAL_OBJ_NA] = 1;
  }
  primal_objective();
  charge_gradient(nt + 320 * nsb + 64 * queue.work);
  if (info)
    info->linf[SIM_LINF_NUM_PRICING_CANDIDATES] = static_cast<int64_t>(queue.members.size());
  int64_t singular = 0;
  // Columns that left the basis count their leaves (a setback when one
  // keeps leaving; a demotion costs 64 ticks and 64 per unit of queue
  // work) and come back as candidates when they are superbasic.
  auto note_leave = [&](int32_t j) {
    queue.work = 0;
    if (queue.left(j)) ++st.setbacks;
    if (queue.work > 0) charge_gradient(64 + 64 * queue.work);
    if (psim_purify_candidate(st, j, tolx)) queue.add(j);
  };
  // The columns of head0 a factorization's repair took out of the basis.
  auto note_repair = [&](const std::vector<int32_t> &head0) {
    for (int32_t j : head0)
      if (st.where[j] < 0) note_leave(j);
  };
  // The superbasic values stay where they are when the factor is made anew
  // (which puts every nonbasic column on its status's bound).
  std::vector<R> xsb;
  auto restore_superbasic = [&]() {
    for (int32_t j = 0; j < nt; ++j)
      if (st.where[j] < 0 && st.colsta[j] == SIM_SB) st.x[j] = xsb[j];
    st.recompute_primal(true);
    primal_objective();
  };
  // A basis the factor cannot take is repaired with logicals.
  auto factorize = [&]() {
    xsb = st.x;
    const std::vector<int32_t> head0 = st.head;
    if (psim_factorize(st, st.tp) > 0) {
      ++st.setbacks;
      ++singular;
      note_repair(head0);
    }
    restore_superbasic();
  };
  if (!queue.empty()) factorize();
  std::vector<int32_t> clist;
  for (int32_t i = 0; i < st.m; ++i) st.col[i] = 0.0;
  psim_step_work work;
  const R unit = 1.0;
  const double piv_floor = sizeof(R) == 8 ? 1e-11 : 1e-18;
  int32_t troubles = 0;
  bool lost = false;
  while (!queue.empty()) {
    const int32_t q = queue.top();
    if (!psim_purify_candidate(st, q, tolx)) {
      queue.remove(q);
      continue;
    }
    if (st.limit_reached()) {
      if (info) info->linf[SIM_LINF_NUM_SINGULAR_BASES] += singular;
      return SIMLOOP_LIMIT;
    }
    // The direction: toward the only finite bound, else down when x ≥ 0
    // (to the lower bound, or to 0 when free); from beyond its target the
    // column comes back to it.
    const double xq = tov(st.x[q]);
    const bool hl = st.lo[q] > -INF, hu = st.up[q] < INF;
    int32_t dir = hl && !hu ? -1 : (!hl && hu ? 1 : (xq >= 0.0 ? -1 : 1));
    const double target = dir < 0 ? (hl ? st.lo[q] : 0.0) : (hu ? st.up[q] : 0.0);
    double delta = dir < 0 ? xq - target : target - xq;
    if (delta < 0.0) {
      dir = -dir;
      delta = -delta;
    }
    const work_clear_guard<R> colclear(clist, st.col.data());
    st.solve_column(q, clist);
    double amax = 0.0;
    for (int32_t i : clist) amax = std::max(amax, std::fabs(tov(st.col[i])));
    st.kernel_ticks += 144 * static_cast<int64_t>(clist.size()) + 64;
    psim_step_input<R> rin = psim_step_over(st, clist);
    rin.harris_share = st.tp > 0.0 ? std::min(1.0, 0.005 * tolx / st.tp) : 1.0;
    rin.piv = std::max(psim_tol_pivot<R>() * std::min(1.0, amax), piv_floor);
    rin.dir = dir;
    rin.delta = delta;
    psim_step_result rres;
    psim_step<R>::select(rin, work, rres);
    st.kernel_ticks += rres.work;
    if (rres.kind == psim_step_result::NO_ROW || rres.kind == psim_step_result::UNBOUNDED) {
      // A finite move without a row to block it: the factor lost accuracy.
      // Once more on a fresh one; then the remaining columns go to a bound
      // and the claim is lost.
      ++st.setbacks;
      if (++troubles <= 50) {
        factorize();
        continue;
      }
      lost = true;
      break;
    }
    if (rres.kind == psim_step_result::FLIP) {
      const R stp = dir > 0 ? R(delta) : R(-delta);
      for (int32_t i : clist) st.x[st.head[i]] -= stp * st.col[i];
      st.x[q] = target;
      st.colsta[q] = psim_rest_status(st, q, target);
    } else {
      const int32_t r = rres.pos, p = st.head[r];
      for (int32_t i = 0; i < st.m; ++i) st.rho[i] = 0.0;
      psim_btran(st.fac, false, 1, &r, &unit, st.rho.data(), st.kernel_ticks);
      const R stp = dir > 0 ? R(rres.theta) : R(-rres.theta);
      for (int32_t i : clist) st.x[st.head[i]] -= stp * st.col[i];
      st.x[q] += stp;
      st.x[p] = rres.target;
      st.head[r] = q;
      st.where[q] = r;
      st.where[p] = -1;
      st.colsta[q] = SIM_BS;
      st.colsta[p] = psim_rest_status(st, p, rres.target);
      if (st.colsta[p] == SIM_SB) st.colsta[p] = rres.target == st.lo[p] ? SIM_LL : SIM_UL;
      st.exchange_marks(p, q);
      const int64_t dnnz = lopro_colnnz(st.lp, q) - lopro_colnnz(st.lp, p);
      st.basis_nnz += dnnz;
      xsb = st.x;
      const std::vector<int32_t> head0 = st.head;
      if (psim_update_factor(st, r, nullptr, dnnz)) {
        restore_superbasic();
        note_repair(head0);
      }
      note_leave(p);
      // The basic costs changed: y and s for the new basis.
      st.recompute_dual();
    }
    troubles = 0;
    ++st.iter;
    ++st.iter_primal;
  }
  if (lost)
    for (int32_t j = 0; j < nt; ++j)
      if (psim_purify_candidate(st, j, tolx)) st.set_nonbasic(j);
  // Certification, judged by the engine's own tolerances per column; the
  // record gets the measures.
  bool pf = true, df = true;
  auto measure = [&]() {
    pf = true;
    double pv = 0.0;
    for (int32_t j = 0; j < nt; ++j) {
      const double v = tov(st.x[j]);
      pv = std::max(pv, std::max(st.lo[j] - v, v - st.up[j]));
      pf = pf && st.primal_viol(j) == 0.0;
    }
    st.kernel_ticks += 9 * static_cast<int64_t>(nt);
    if (info) {
      info->dinf[SIM_DINF_PRIMAL_COLSTAFEAS] = pv;
      info->iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA] = 0;
    }
    simstate_dual_colstafeas(st, info);
    df = st.sim_max_dual_infeasibility() <= 0.0;
  };
  // A fresh factor and a fresh point (a singular basis repaired, the
  // columns it takes out on the bounds their values lie at).
  auto fresh_point = [&]() {
    if (psim_factorize(st, st.tp) > 0) {
      ++st.setbacks;
      ++singular;
    }
    primal_objective();
  };
  double tol_psys = info ? info->dinf[SIM_DINF_TOL_PSYS] : st.set.dpar[SIM_DPAR_TOL_PSYS];
  double tol_dsys = info ? info->dinf[SIM_DINF_TOL_DSYS] : st.set.dpar[SIM_DPAR_TOL_DSYS];
  if (lost) {
    // The columns left over went to a bound: only a fresh point tells.
    fresh_point();
    measure();
  } else {
    measure();
    psim_purify_refine(st, info, pf, df, tol_psys, tol_dsys);
    measure();
    if (!pf || !df) {
      fresh_point();
      measure();
    }
  }
  if (info) info->linf[SIM_LINF_NUM_SINGULAR_BASES] += singular;
  // The working system tolerances widen to what the point reached shows.
  if (pf) tol_psys = std::max(tol_psys, std::fabs(tov(st.lp.check_primal(st.x.data()))));
  if (df) tol_dsys = std::max(tol_dsys, st.dual_residual());
  if (info) {
    info->dinf[SIM_DINF_TOL_PSYS] = tol_psys;
    info->dinf[SIM_DINF_TOL_DSYS] = tol_dsys;
  }
  if (pf && df) return SIMLOOP_OPTIMAL;
  claim = pf ? SIM_SOLSTA_PRIMAL_FEAS : (df ? SIM_SOLSTA_DUAL_FEAS : SIM_SOLSTA_UNKNOWN);
  ++st.setbacks;
  if (info) {
    if (!pf) ++info->linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS];
    if (!df) ++info->linf[SIM_LINF_NUM_FATAL_GRADIENT_STALL];
  }
  return SIMLOOP_TROUBLE;
}

template void psim_purify_refine<R64>(simstate<R64> &, simtask_info *, bool, bool, double &,
                                      double &);
template void psim_purify_refine<R128>(simstate<R128> &, simtask_info *, bool, bool, double &,
                                       double &);
template bool psim_purify_candidate<R64>(const simstate<R64> &, int32_t, double);
template bool psim_purify_candidate<R128>(const simstate<R128> &, int32_t, double);
template simloop psim_purify<R64>(simstate<R64> &, simtask_info *, const int64_t *, int32_t &);
template simloop psim_purify<R128>(simstate<R128> &, simtask_info *, const int64_t *, int32_t &);

bool simstate_progress_event(simtask_info &info, const simtask_settings &set,
                             simstate_progress_func func, void *handle, int64_t stack_stamp,
                             int32_t code, int32_t &stopreason, void (*refresh)(simtask_info &))
{
  if (!func || code < SIM_CB_BEGIN || code > SIM_CB_STATETYPE) return false;
  int64_t *li = info.linf;
  const int64_t ticks = info.tickstot[SIM_TIMING_OPTIMIZER];
  auto answer = [&](int32_t r) {
    if (r == 0) return false;
    stopreason = SIM_TRME_USERCALLBACK;
    info.iinf[SIM_IINF_TRM_USERCALLBACK_EXITCODE] = r;
    return true;
  };
  if (code == SIM_CB_PROGRESS) {
    const int64_t fi = set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER];
    const int64_t ft = set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS];
    const bool due = stack_stamp != li[SIM_LINF_PROGRESSLOG_CALLSTACKSTAMP] ||
                     (fi != 0 && li[SIM_LINF_ITER] >= fi + li[SIM_LINF_PROGRESSLOG_ITERSTAMP]) ||
                     (ft != 0 && ticks >= ft + li[SIM_LINF_PROGRESSLOG_TICKSTAMP]);
    if (due) {
      const int32_t source = info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP];
      if (refresh) refresh(info);
      simtask_infoout copy;
      siminfo_copy(info, copy);
      const bool stop = answer(func(handle, SIM_CB_PROGRESS, ticks, &copy));
      li[SIM_LINF_PROGRESSLOG_CALLSTACKSTAMP] = stack_stamp;
      li[SIM_LINF_PROGRESSLOG_ITERSTAMP] = li[SIM_LINF_ITER];
      li[SIM_LINF_PROGRESSLOG_TICKSTAMP] = ticks;
      li[SIM_LINF_PROGRESSLOG_TASKINFOSOURCESTAMP] = source;
      li[SIM_LINF_PROGRESSALIVE_TICKSTAMP] = ticks;
      return stop;
    }
    code = SIM_CB_POLL;
  }
  if (code == SIM_CB_POLL) {
    const int64_t fa = set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS];
    if (fa == 0 || ticks < fa + li[SIM_LINF_PROGRESSALIVE_TICKSTAMP]) return false;
  }
  const bool stop = answer(func(handle, code, ticks, nullptr));
  li[SIM_LINF_PROGRESSALIVE_TICKSTAMP] = ticks;
  return stop;
}

template <class R>
simloop simstate<R>::primal()
{
  return psim_primal(*this, nullptr);
}

template simloop simstate<R64>::primal();
template simloop simstate<R128>::primal();
