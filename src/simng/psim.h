// Pieces of the engine's primal simplex loop: pricing entries, leave
// counters and the guard that puts the unperturbed bounds back.
//
// Every ordinary column is a pricing unit with an entry (reference weight
// ω and score factor f), and so is every term: its pieces share their
// matrix column and so one entry (psim_unit). A nonbasic column's score is
// its squared merit (the reduced cost in a direction its status allows,
// beyond the dual tolerance) over its unit's ω, times f².
//
// Columns that keep leaving the basis have their unit's factor lowered:
// each leave counts per column, and once the running average of the
// counts passes 32, every 32nd leave of a column divides the factor by 16.
//
// (A score d·r with r ≈ 0.875·f/√W from the bit patterns of f and of the
// effective weight W = ((n + w)/w)²·ω, w growing with the density of the
// factor, was measured against the squared merit: it took 16% more primal
// iterations over netlib, 8% from the approximation of 1/√W alone, and
// degen3 2.5 times as many. That score, with its bucket queue, its weight
// scale, its static start weights and its rebuilds, stays at hand below:
// the setting GRADSCORERECIPE 1 (approximate steepest edge) prices by it.
// Measured so over netlib: 64972 primal iterations against 39083, and
// 45079 with W = ω, so the count term costs the most.)
#ifndef ZOLMA_SIMNG_PSIM_H
#define ZOLMA_SIMNG_PSIM_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "cpub/sysenv.h"
#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "simng/simstate.h"

struct bqueue;

// The pricing entry of a unit.
struct psim_pricentry {
  double weight = 1.0;  // reference weight ω
  int32_t count = 0;    // entries of the unit's column
  float scale = 1.0f;   // score factor f
};
static_assert(sizeof(psim_pricentry) == 16);

// The pricing unit of column j: a term prices as one unit, all its
// pieces by the entry of its first piece; every other column by its own.
inline int32_t psim_unit(const lopro &lp, int32_t j)
{
  const int32_t g = j < static_cast<int32_t>(lp.colpwl.size()) ? lp.colpwl[j] : -1;
  return g >= 0 ? lp.pwlfirst[g] : j;
}

// The weight scale w of the pricing weights: q·F·a^(1/4) for the average
// leave count a and the complexity factor q, where F = 1.5 times the fill
// of the factor ((nnz L + nnz U − m) over m, diagonals counted once) grown
// by the ratio of the basis entries now to those factored. F = 1.5 when
// the factor is not factored or there are no rows.
template <class R>
double psim_weight_scale(const simstate<R> &st, double a, double q);
// The complexity factor q = 0.15·(log10(avg) + 1)³ of a view, avg being
// its mean column count outside the identity-ordered slack prefix (1 when
// no column lies outside).
double psim_complexity(const lopro &lp);

// The basis factorized anew for the primal loops (simstate::refactor,
// which puts logicals into the positions it finds singular), and the
// columns that left that way re-statused by psim_repair_singular with tol.
// Returns the number of repaired positions (0: the basis factorized as it
// stood); outside, when given, tells whether a column that left lay
// outside one of its finite bounds by more than tol.
template <class R>
int32_t psim_factorize(simstate<R> &st, double tol, bool *outside = nullptr);

// After a factorization that replaced columns by logicals: the heads
// before it (head0) and the basic values then (x0, by position) name the
// columns that left. Each takes the status its value suggests: EQ when
// fixed; else, with v its value clamped into its finite bounds, LL when v
// lies within TOL_X of the lower bound and not of the upper, UL the other
// way round, and within both the bound with the larger gap on the far
// side (LL on a tie). The engine keeps no superbasic columns, so one
// within neither takes the nearer finite bound by the same rule (SB when
// free). The pairs (entering logical, leaving column) are appended at
// entering[count], leaving[count] (either may be null). True when a
// leaving column lay beyond a finite bound by more than tol. The point is
// not recomputed; a logical equal to the column it replaces is an
// internal fault.
template <class R>
bool psim_repair_singular(simstate<R> &st, double tol, const int32_t *head0, const R *x0,
                          int32_t &count, int32_t *entering, int32_t *leaving);

// The static start of the primal loops' reference weights, once per
// state (while the state holds none): column j gets √((n_j + d)/d), n_j
// its entries and d the weight scale of a fresh run (a = 1, the view's
// complexity factor). Adds 12 ticks per column to ticks.
template <class R>
void psim_column_weights(simstate<R> &st, int64_t &ticks);

// The multiplier r ≈ 0.875·f/√W of a score, from the bit patterns of f and
// W alone (no root, no division): the double whose pattern is
// ((F >> 21) − (B >> 51))·2⁵⁰ + 0x57F4000000000000 in two's complement,
// F and B the patterns of f and W.
double psim_score_ratio(float f, double w_eff);
// The score of a nonbasic column with reduced cost s and status sta in a
// unit with entry e, under the dual tolerance tol, for 1/w = winv: the
// violation d in a direction the status allows (SB both, LL up, UL down)
// times psim_score_ratio(f, ((n + w)/w)²·ω); −1 when d ≤ tol or the column
// may not move (EQ, basic) or s is NaN.
double psim_column_score(double s, uint8_t sta, double tol, const psim_pricentry &e, double winv);
// Pulls the reference weight ω of entry e towards the static weight of
// its entry count n: ω becomes the fourth root of (1 + n/w)·max(ω, 1)³,
// for 1/w = winv.
void psim_smooth_weight(psim_pricentry &e, double w, double winv);

// Rebuilds the pricing queue over the columns order[0 .. end − 1] (null:
// columns 0 .. end − 1), whose pricing entries are units[psim_unit(j)].
// Every unit is refreshed once first (an ordinary column when nonbasic and
// unfixed, a term, at its first piece, when none of its pieces is basic):
// f = 1 when reset, else √f; with refresh, ω becomes the fourth root of
// (1 + n/w)·max(ω, 1)³ for the weight scale w of (a, q). Then each column
// is scored by psim_column_score under its own tolerance (coltol, or tol
// for all when null), the others get the removal mark. Returns the number
// of linked items; adds its work (and the queue's) to ticks.
template <class R>
int32_t psim_rescore(const simstate<R> &st, double tol, const double *coltol,
                     std::vector<psim_pricentry> &units, bqueue &queue, bool refresh, bool reset,
                     double q, double a, int32_t end, const int32_t *order, int64_t &ticks);

// When the pricing weights and factors are rebuilt. Between rebuilds the
// stamps t0 (last full rebuild), t1 (last rebuild of any kind) and the
// work c of the last full rebuild decide, once per iteration at work
// counter now:
//   - while 1% of the work since t0 is at most c: nothing (d_iter counts);
//   - else when the drift ratio d2/d1 exceeds 10: a full rebuild with a
//     weight re-estimate (both drift sums are square-rooted);
//   - else when c is below 0.5% of the work since t1: a rebuild without
//     re-estimate;
//   - else nothing.
// A rebuild resets the factors when 1001 iterations passed since the last
// factor reset, and else square-roots them.
struct psim_gradreset {
  enum action : int32_t { NONE = 0, COUNTED = 1, FULL = 2, LIGHT = 3 };
  int64_t t0 = 0, t1 = 0, c = 0;
  int64_t d_iter = 0;
  int64_t reset_iter = 0;  // iteration of the last factor reset
  // The decision at work counter now and iteration iter; FULL square-roots
  // d1 and d2. reset_factors tells the rebuild's factor rule (and records
  // iter as the last factor reset when set).
  action due(int64_t now, int64_t iter, double &d1, double &d2, bool &reset_factors);
  // A rebuild that started at work counter before and cost work: a full
  // one (or any of the rebuilds outside this rule) sets every stamp, a
  // light one only t1.
  void rebuilt(action kind, int64_t before, int64_t work);
};

// The sections of partial pricing: the columns of the column order (P
// piece columns first, then a slack block of S, then the ordinary ones)
// are priced one section at a time. The first section count k grows with
// the ratio r of columns (and piecewise-linear groups) beyond the slack
// block to rows as ⌊(2r)^(3/4)⌋, capped so that a section holds at least
// 100 of them; numcon = 0 gives one section. The fine blocks split the
// ordinary columns from index F on (and the groups) into nb blocks of L
// (nbp of Lp), at most 16 or 8k of them, with at least m (mp) candidates
// making a block dense.
struct psim_sections {
  int32_t k = 1;
  int32_t nb = 0, len = 0, nbp = 0, lenp = 0;
  int32_t dense = 2, densep = 2;
  // The plan for numvar columns, numpwl groups, P piece columns, a slack
  // block of S columns of which S1 form an identity, F and numcon rows.
  static psim_sections plan(int32_t numvar, int32_t numpwl, int32_t npiece, int32_t slack,
                            int32_t slackid, int32_t first, int32_t numcon);
  // Section c's ordinary positions [pos0, pos1) and groups [grp0, grp1):
  // equal shares, the last section taking the rest.
  void range(int32_t c, int32_t numvar, int32_t numpwl, int32_t npiece, int32_t slack,
             int32_t &pos0, int32_t &pos1, int32_t &grp0, int32_t &grp1) const;
};

// The least pivot magnitude the primal step accepts, its working pivot
// tolerance (the start of pivtol_abs, which every iteration resets): 1e-8
// in double, 1e-16 in double-double. (The engine's pivot setting, 1e-7,
// took 39083 primal iterations over netlib against 39027, perold 1412
// against 1356; no other instance changed.)
template <class R>
constexpr double psim_tol_pivot()
{
  return sizeof(R) == sizeof(double) ? 1e-8 : 1e-16;
}

// The argument record of the primal iteration step: the state it works
// on, what the step hands back (stop reason, conclusion, leaving column),
// the pivot tolerances of the call and the running counts the loop keeps
// across calls (degeneracy, bound perturbation, step lengths).
template <class R>
struct psim_stepargs {
  simstate<R> &state;
  int32_t stopreason = SIM_TRME_OK;  // set when the result is 1 and the loop must stop
  int32_t solsta = SIM_SOLSTA_UNKNOWN;
  int32_t leaving = -1;  // the leaving column, -1 after a bound flip
  // Set by the loop before the step: the basic columns within their
  // bounds stay so (but for those the step names to the loop). The step
  // clears it when it cannot promise that.
  bool feas_kept = false;
  // Least accepted pivot magnitude (relative to the largest entry of the
  // solved column, at most 1) and its factor; reset after every iteration.
  double pivtol_abs = 0.0, pivtol_rel = 1.0;
  int32_t degen_run = 0, perturb_level = 0, perturb_repeats = 0, since_perturb = 0;
  double degen_sum = 0.0, nondegen_sum = 0.0;
  double last_dj = 0.0;   // reduced cost of the last entering column
  double step_avg = 0.0;  // running average (0.99/0.01) of the step length
  // The Harris tolerance of the ratio test on the scale of the primal
  // tolerance tolx (a column's own relaxation is its feasibility tolerance
  // times harris / tolx), the largest one used so far, the iterations
  // since it last changed, the net number of its raises and the step
  // average at the last raise. It starts at its cap tolx, so that it
  // changes only after a stall lowered it. (Starting lower and raising it
  // as the steps allow was measured over netlib: from 0.005·tolx 1.3%
  // more primal iterations, from 0.1·tolx 3.2%, from 0.25·tolx 20% (qap8
  // three times as many), from 0.5·tolx 0.2% fewer; the results swing
  // with the start, the full tolerance is the steady choice.)
  double harris = 0.0, harris_max = 0.0;
  int32_t tol_iters = 0, tol_raises = 0;
  double step_avg_mark = 0.0;
  // Running averages (0.99/0.01) of the number of ties in the second ratio
  // pass and of that number over the candidates of the pass.
  double ties_avg = 1.0, tiefrac_avg = 0.001;
  // Running averages (0.9/0.1) of the relative error of the entering
  // column's reference weight against the exact one: relative to the
  // weight (werr_w) and to the exact value (werr_g).
  double werr_w = 0.0, werr_g = 0.0;
  // The score exponent of the last selected column and its running
  // average (0.95/0.05; the key itself while the average is 0).
  double last_key = 0.0, key_avg = 0.0;
  // The basis-change list: one (entering, leaving) pair per exchange since
  // the loop last consumed it; a bound flip empties it.
  int32_t chg_count = 0;
  std::vector<int32_t> chg_enter, chg_leave;
  // Lux double options 3 and 6 as they were before the step first
  // tightened them (0: not saved); the loop puts them back.
  double saved_luopt3 = 0.0, saved_luopt6 = 0.0;
  // Degenerate iterations (a step below 1e-10) and progress stalls (bound
  // perturbations) of the run.
  int64_t degen_iters = 0, stalls = 0;
  explicit psim_stepargs(simstate<R> &st)
      : state(st), pivtol_abs(psim_tol_pivot<R>()), harris(st.tp), harris_max(st.tp)
  {}
  void chg_append(int32_t enter, int32_t leave)
  {
    if (static_cast<size_t>(chg_count) == chg_enter.size()) {
      chg_enter.push_back(enter);
      chg_leave.push_back(leave);
    } else {
      chg_enter[chg_count] = enter;
      chg_leave[chg_count] = leave;
    }
    ++chg_count;
  }
};

// After a ratio test: the Harris tolerance doubles, up to its cap (just
// below tolx in phase 1, tolx in phase 2), after 1001 iterations since it
// last changed, or after 251 when the step average grew by 80% since the
// last raise, unless ties or degenerate steps are frequent against
// 0.015·0.9^raises (each raise makes a further one less likely). Else the
// iteration counts. True when it was raised.
template <class R>
bool psim_adapt_harris(psim_stepargs<R> &a, bool phase1);
// At a degenerate stall with many ties: halves the Harris tolerance (down
// to 0.005·tolx). A basic column (other than the one at position skip)
// that lies beyond a finite bound by more than its new relaxation but
// within its old one gets the bound moved to its value plus the new
// relaxation, so that it stays within it; true when a bound moved (the
// loop's true bounds then come back with the perturbation's).
template <class R>
bool psim_lower_harris(psim_stepargs<R> &a, int32_t skip);

// Tightens lux double options 3 (relative pivot threshold) and 6 of the
// factor for its next factorization: each becomes min(1, 3.4 · value),
// their values before the first tightening kept in saved3 / saved6 (when
// those are still 0). False when option 3 is already 1.
template <class R>
bool psim_tighten_lu(simfactor<R> &fac, double &saved3, double &saved6);
// Puts back the options a tightening saved (those with a positive saved
// value) and clears the saved values.
template <class R>
void psim_restore_lu(simfactor<R> &fac, double &saved3, double &saved6);

// The transposed solve of the primal loops, Bᵀ z = r (−r with negate
// set), for the right-hand side r by basis position given as its n
// positions idx with their values val: dense (m values, zero on entry)
// gets z by row, and the factor lists z's nonzeros (result(), nresult()).
// A unit right-hand side leaves its first stage with the factor for the
// next basis exchange. Adds 76 ticks per scattered entry (132 negated; 84
// plain in double-double) to ticks.
template <class R>
void psim_btran(simfactor<R> &fac, bool negate, int32_t n, const int32_t *idx, const R *val,
                R *dense, int64_t &ticks);

// The primal simplex on the state, booking into the information record,
// when one is given, its degenerate iterations, progress stalls and
// singular bases, the checks of its optimality claims (fresh x within its
// bounds or not, fresh reduced costs right or not), the claims undone by a
// lost primal feasibility and those undone by columns whose reduced costs
// stayed inconsistent.
//
// With a record and the step stack's stamp (stack_stamp, null: none), the
// record's working tolerances start afresh when the stamp differs from
// PAR_RESET_CALLSTACKSTAMP (psim_reset_tolerances; the loop itself keeps
// psim_tol_pivot of its number type). At entry the record's duals are
// marked stale and PRIMAL_OBJ is that of the start point; each iteration
// books LASTITER_TICKS, and x computed from the factor books
// FRESHPRIMAL_ITERSTAMP. The primal tolerances start shrunk by the lost
// and held claims the record counts from earlier runs.
template <class R>
simloop psim_primal(simstate<R> &st, simtask_info *info, const int64_t *stack_stamp = nullptr);

// The dual bound measure of s: the largest of 0, of s_j over the columns
// whose status lacks the lower-bound bit and of −s_j over those that lack
// the upper-bound bit (a basic or SB column counts |s_j|, LL −s_j, UL
// s_j, EQ nothing; a NaN never raises it). With a record it becomes
// DUAL_COLSTAFEAS (its unavailable mark cleared). 9 ticks per column (17
// in double-double), also to the record's CHECK_DUAL.
template <class R>
double simstate_dual_colstafeas(simstate<R> &st, simtask_info *info);

// Whether nonbasic column j is superbasic and must leave its place for a
// basic solution: status SB with a finite bound, or free and farther than
// tol from 0.
template <class R>
bool psim_purify_candidate(const simstate<R> &st, int32_t j, double tol);

// Primal purification of an optimal point with superbasic columns
// (psim_purify_candidate under TOL_X): each, in the order of
// psim_purify_queue (the highest index first while no column was
// demoted for leaving the basis again and again), moves toward its only
// finite bound, else down when its value is
// not negative (to the lower bound, or to 0 when free), and from beyond
// that target back to it. The ratio test (Harris share 0.005·TOL_X of the
// feasibility tolerances) either lets it reach the target (it rests there,
// LL, UL, EQ or free at 0) or brings it into the basis for the basic
// column that blocks, which leaves at its bound; y and s follow each
// exchange. A move the factor cannot block is tried again on a fresh
// factor; after 50 in a row the remaining columns go to a bound.
// Certification: the point reached is measured, refined once
// (psim_purify_refine) and measured again; a side still failing asks for a
// fresh factor and point (one the 50 failed moves left with columns at a
// bound is certified on that alone). OPTIMAL when x is within its bounds
// and no reduced cost is wrong, else SIMLOOP_TROUBLE with claim
// PRIMAL_FEAS, DUAL_FEAS or UNKNOWN (a setback; the record counts a lost
// feasibility or gradient). TOL_PSYS of the record widens to the largest
// row residual of a feasible x, TOL_DSYS to the largest dual residual of
// feasible reduced costs. SIMLOOP_LIMIT when a limit or the poll stops
// the run, the claim left as it was. With a record and the step stack's
// stamp the working tolerances start afresh as in the primal loops. A
// record has its duals marked unavailable, and PRIMAL_OBJ is that of the
// start point and of every point made anew from a fresh factor (16 ticks
// per column, also to OBJVAL).
//
// Work charged besides the steps: 21 ticks per column and 5 per term for
// the set-up's column order and unit maps, n + 320 per superbasic column
// + 64 per unit of queue work for the first candidates (also to GRADIENT),
// 64 + 64 per unit of queue work for each demotion (also to GRADIENT),
// and the measures of the certification.
template <class R>
simloop psim_purify(simstate<R> &st, simtask_info *info, const int64_t *stack_stamp,
                    int32_t &claim);

// The refinement of a point claimed optimal, pf and df telling whether x
// and s passed their measures, counted in the record's refinement
// counters (or in counters of this call without a record), which no run
// resets. The primal side: when x failed, or REFINEATTEMPT_FEAS_PRIMALVAR_
// PHASE2 is below 2, that counter (x feasible) or REFINEATTEMPT_INFEAS_
// PRIMALVAR_PHASE2 grows and x is refreshed from the factor with the
// nonbasic values put into the bounds their statuses name, tolerance
// tol_psys; else, while the counter is 2 or 3, it grows, a superbasic
// value is held within 0.999999999·TOL_X of its bounds and x is refreshed
// without moves at tolerance 0; above 3 x stays. The dual side likewise
// with REFINEATTEMPT_FEAS_DUALVAR and REFINEATTEMPT_INFEAS_DUALVAR: y and
// s refreshed at tolerance tol_dsys, the first form zeroing the wrongly
// signed basic reduced costs, the second not. A refresh that corrected
// its residual quadruples its tolerance. A failed solve prints "FACTOR
// RES: " with its code and raises SIM_RES_INTERNAL.
template <class R>
void psim_purify_refine(simstate<R> &st, simtask_info *info, bool pf, bool df, double &tol_psys,
                        double &tol_dsys);

// The working tolerances of the record afresh when the step stack's stamp
// differs from PAR_RESET_CALLSTACKSTAMP (which then takes it): TOL_DSYS
// and TOL_PSYS from the settings, TOL_PIVOT = psim_tol_pivot, TOL_ZERO =
// max(1e-12, 0.001·min(TOL_PSYS, TOL_DSYS, TOL_PIVOT)) in double, the
// same with 1e-24 in double-double.
template <class R>
void psim_reset_tolerances(simtask_info &info, const simtask_settings &set, int64_t stack_stamp);

// The results of the step.
enum psim_stepres : int32_t {
  PSIM_STEP_DONE = 0,        // an iteration was made (leaving tells which kind)
  PSIM_STEP_END = 1,         // the phase ends: solsta or stopreason tells why
  PSIM_STEP_REFACTORED = 2,  // refactorized after a rejected or mismatched pivot
  PSIM_STEP_REFRESHED = 5,   // refactorized after an inconsistent reduced cost
};

// Zeroes the listed entries of a dense work vector on every way out of a
// scope (exceptions included) while armed, adding 68 ticks per entry to
// the tick counter when one is given. The list is read when the scope is
// left, so it may grow inside it.
template <class R>
struct work_clear_guard {
  const std::vector<int32_t> &list;
  R *vec;
  int64_t *ticks = nullptr;
  bool armed = true;
  work_clear_guard(const std::vector<int32_t> &idx, R *v, int64_t *t = nullptr)
      : list(idx), vec(v), ticks(t)
  {}
  work_clear_guard(const work_clear_guard &) = delete;
  work_clear_guard &operator=(const work_clear_guard &) = delete;
  ~work_clear_guard()
  {
    if (!armed) return;
    for (int32_t i : list) vec[i] = R(0.0);
    if (ticks) *ticks += 68 * static_cast<int64_t>(list.size());
  }
};

// Writes the reference weights of a primal loop's pricing entries back
// into the state's column weights on every way out while armed: the entry
// at list position k belongs to column list[k] (list null: column k). The
// next primal loop on the state starts from them.
struct psim_store_weights_guard {
  const std::vector<psim_pricentry> &entries;
  const int32_t *list;
  std::vector<double> &colw;
  int32_t ncols;
  bool *valid;  // the weights' valid flag, set once they are written back (null: none)
  bool armed = true;
  psim_store_weights_guard(const std::vector<psim_pricentry> &e, const int32_t *l,
                           std::vector<double> &w, int32_t n, bool *v = nullptr)
      : entries(e), list(l), colw(w), ncols(n), valid(v)
  {}
  psim_store_weights_guard(const psim_store_weights_guard &) = delete;
  psim_store_weights_guard &operator=(const psim_store_weights_guard &) = delete;
  ~psim_store_weights_guard()
  {
    if (!armed) return;
    colw.resize(ncols, 1.0);
    for (size_t k = 0; k < entries.size(); ++k) colw[list ? list[k] : k] = entries[k].weight;
    if (valid) *valid = true;
  }
};

// Sets lux double option 4 (the stability test of the column replacement:
// a replacement whose new pivot is small against the spike and the row it
// eliminates is refused) for a primal loop's run, and puts back the value
// it found on every way out. A failed restore cannot happen for a valid
// option and is fatal.
template <class R>
struct psim_luopt4_guard {
  simfactor<R> &fac;
  double saved = 0.0;
  bool armed = false;
  psim_luopt4_guard(simfactor<R> &f, double value) : fac(f)
  {
    if (!fac.lu) return;
    saved = lux_getdparam(fac.lu, 4);
    armed = lux_putdparam(fac.lu, 4, value) == 0;
  }
  psim_luopt4_guard(const psim_luopt4_guard &) = delete;
  psim_luopt4_guard &operator=(const psim_luopt4_guard &) = delete;
  ~psim_luopt4_guard()
  {
    if (!armed) return;
    const int32_t res = lux_putdparam(fac.lu, 4, saved);
    sysenv_assert(fac.sys, "src/simng/psim", __LINE__, res == 0);
  }
};

// The leave counters of the columns (c₁, c₂ and their running averages)
// and the penalty on columns that keep leaving.
struct psim_leavecount {
  std::vector<int32_t> c1, c2;
  double a1 = 1.0, a2 = 1.0;
  explicit psim_leavecount(int32_t ncols) : c1(ncols, 0), c2(ncols, 0) {}
  // Column j left the basis: its counts and the averages grow; on every
  // 32nd leave of j while a₂ > 32 its factor f is divided by 16. Returns
  // true when that factor falls below 1e-35 (a setback). demoted, when
  // given, tells whether the factor was divided.
  bool left(int32_t j, float &f, bool *demoted = nullptr);
};

// The candidates of the primal purification and their order: each
// candidate carries a key, the class of its pricing unit's scale when it
// was last keyed (the classes 0..135 of the pricing queue, scale 1 in class
// 68; a term is one unit, psim_unit); the next candidate is one of the
// highest key, the highest index among them. Columns that leave the basis
// count their leaves as in the primal loops (psim_leavecount): once the
// running average passes 32, every 32nd leave of a column divides its
// unit's scale by 16 and keys the column anew (four classes down, joining
// the candidates when it was none), so a column that keeps coming back
// waits for the others. The queue work of those keyings counts 1 for a key
// set in place, 3 for a column that joins.
struct psim_purify_queue {
  std::vector<int32_t> unit;  // the pricing unit of each column
  std::vector<float> scale;   // per unit
  std::vector<int16_t> keys;  // per column, while queued
  std::vector<uint8_t> queued;
  std::vector<int32_t> members;  // in the order they joined
  psim_leavecount leaves;
  int32_t demoted = 0;  // members below class 68
  int64_t work = 0;     // queue work of the keyings since it was last zeroed
  // Every column its own unit.
  explicit psim_purify_queue(int32_t ncols);
  // The units of the view's columns.
  explicit psim_purify_queue(const lopro &lp);
  // The class of a scale: its biased exponent less 955 (as a double),
  // within 0..135.
  static int32_t key(float f);
  // j joins with the key of its unit's scale (nothing when it is a
  // member).
  void add(int32_t j);
  bool empty() const { return members.empty(); }
  // The next candidate (-1 when none); it stays a member until removed.
  int32_t top() const;
  void remove(int32_t j);
  // Column j left the basis. True when its unit's scale fell below 1e-35
  // (a setback).
  bool left(int32_t j);
};

// The best of n scored columns kept current while few scores change: each
// column's merit (-inf when it is no candidate), the best column of each
// block of columns, the columns touched since the last update (their merit
// may have changed) or a touch of all, the blocks whose best must be
// searched again, and the columns whose merit is NaN. The best is the
// first column with the largest merit above -1, the one a scan in index
// order keeps; the candidates are the columns with a merit above -1.
struct psim_meritset {
  static constexpr int32_t BLOCK = 64;
  int32_t n = 0, nnan = 0, best = -1, ncand = 0;
  bool all = true;
  std::vector<double> merit;
  std::vector<int32_t> block_best, touched, dirty_blocks;
  std::vector<uint8_t> is_touched, is_nan, block_dirty;

  void init(int32_t ncols)
  {
    n = ncols;
    const int32_t nb = (n + BLOCK - 1) / BLOCK;
    merit.assign(n, -std::numeric_limits<double>::infinity());
    is_nan.assign(n, 0);
    is_touched.assign(n, 0);
    block_best.assign(nb, -1);
    block_dirty.assign(nb, 0);
    touched.clear();
    all = true;
    ncand = 0;
  }
  void touch(int32_t j)
  {
    if (all || is_touched[j]) return;
    is_touched[j] = 1;
    touched.push_back(j);
  }
  void touch_all() { all = true; }
  // Column j's merit is now v (nan: its merit is NaN): the best of its
  // block follows at once, or its block is searched at the next update.
  // Nothing happens while a touch of all is pending.
  void set(int32_t j, double v, bool nan)
  {
    if (all) return;
    const double old = merit[j];
    // An unchanged merit leaves the block's best as it is.
    if (v == old && static_cast<uint8_t>(nan) == is_nan[j]) return;
    rescore(j, v, nan);
    const int32_t b = j / BLOCK;
    if (block_dirty[b]) return;
    const int32_t k = block_best[b];
    if (k == j ? v >= old : v > -1.0 && (k < 0 || v > merit[k] || (v == merit[k] && j < k))) {
      block_best[b] = j;
    } else if (k == j) {
      block_dirty[b] = 1;
      dirty_blocks.push_back(b);
    }
  }
  // Scores the touched columns (all of them after a touch of all) by
  // score(j, nan), which gives the merit and sets nan for a NaN one, and
  // finds the best anew.
  template <class F>
  void update(F &&score);

private:
  void rescore(int32_t j, double v, bool nan)
  {
    ncand += static_cast<int32_t>(v > -1.0) - static_cast<int32_t>(merit[j] > -1.0);
    merit[j] = v;
    nnan += static_cast<int32_t>(nan) - is_nan[j];
    is_nan[j] = nan;
  }
  void search(int32_t b)
  {
    int32_t q = -1;
    double top = -1.0;
    const int32_t end = std::min(n, (b + 1) * BLOCK);
    for (int32_t j = b * BLOCK; j < end; ++j)
      if (merit[j] > top) {
        top = merit[j];
        q = j;
      }
    block_best[b] = q;
  }
};

template <class F>
void psim_meritset::update(F &&score)
{
  const int32_t nb = static_cast<int32_t>(block_best.size());
  if (static_cast<int64_t>(touched.size()) * 4 > n) all = true;
  if (all) {
    for (int32_t j : touched) is_touched[j] = 0;
    touched.clear();
    for (int32_t j = 0; j < n; ++j) {
      bool nan = false;
      const double v = score(j, nan);
      rescore(j, v, nan);
    }
    for (int32_t b : dirty_blocks) block_dirty[b] = 0;
    dirty_blocks.clear();
    for (int32_t b = 0; b < nb; ++b) search(b);
    all = false;
  } else {
    for (int32_t j : touched) {
      is_touched[j] = 0;
      bool nan = false;
      const double v = score(j, nan);
      set(j, v, nan);
    }
    touched.clear();
    for (int32_t b : dirty_blocks) {
      block_dirty[b] = 0;
      search(b);
    }
    dirty_blocks.clear();
  }
  best = -1;
  double top = -1.0;
  for (int32_t b = 0; b < nb; ++b) {
    const int32_t j = block_best[b];
    if (j >= 0 && merit[j] > top) {
      top = merit[j];
      best = j;
    }
  }
}

// Reduced costs s_j = c_j − a_jᵀy of the nonbasic columns (where[j] < 0)
// among the nlist listed columns (list null: columns 0 .. nlist − 1, where
// the view's identity-ordered slack prefix gets c_k + y_k without reading
// the matrix); cost null stands for zero costs. Basic columns keep their s.
// Adds its work to ticks.
template <class R>
void psim_price_cands(const lopro &lp, const int32_t *where, const double *cost, const R *y, R *s,
                      int32_t nlist, const int32_t *list, int64_t &ticks);

// The factor's work since it was made, for the rule that refactorizes for
// speed: the mean work per iteration (the factorization's own work
// included) and the same per basis nonzero, their best values since the
// factorization and the streak of rising means. Work is the lux object's
// count (simfactor::work). The rule stays off until a factorization's own
// work is known (armed).
struct psim_luwork {
  static constexpr double HUGE_MEAN = 1.7976931348623157e308;
  bool armed = false;
  int64_t iter_since_refactor = 0;
  int64_t work_at_iter = 0;  // simfactor::work when the iteration's solves began
  double ticks_since_refactor = 0.0, ticks_per_anz_since_refactor = 0.0;
  double last_tickmean = HUGE_MEAN, best_tickmean = HUGE_MEAN;
  double last_tickmean_per_anz = HUGE_MEAN, best_tickmean_per_anz = HUGE_MEAN;
  int32_t refac4speed_streak = 0;
  // A fresh factor whose factorization did work units of work.
  void fresh(int64_t work);
  // The exchange's part of the rule: e the work of the iteration, nnz the
  // basis nonzeros before it and dnnz their change. True when the factor
  // should keep the update, false when refactorizing pays.
  bool keep_update(double e, int64_t nnz, int64_t dnnz, bool no_refactor_gain);
};

// The basis exchange in the factor: the column of the last column solve
// with its spike kept replaces the basis column at position r (head
// already holds it, and basis_nnz counts it). When the factor refuses the
// replacement, or when the work rule says a new factorization pays, the
// basis is factored anew and x, y and s recomputed from it. True when the
// factor was made anew. lw null: no work rule.
template <class R>
bool psim_update_factor(simstate<R> &st, int32_t r, psim_luwork *lw = nullptr, int64_t dnnz = 0);

// The bounds lo0, up0 back in the state: each nonbasic column returns onto
// them (EQ when they meet); the basic values follow at the next
// refactorization, which recomputes the point.
template <class R>
void psim_unperturb_bounds(simstate<R> &st, const std::vector<double> &lo0,
                           const std::vector<double> &up0);

// Puts the unperturbed bounds back on every way out of a primal loop,
// exceptions included, while the loop's perturbed flag is set (the flag is
// then cleared). A loop that ends normally has put them back itself.
template <class R>
struct psim_restore_bounds_guard {
  simstate<R> &st;
  const std::vector<double> &lo0, &up0;
  bool &perturbed;
  psim_restore_bounds_guard(simstate<R> &state, const std::vector<double> &lo,
                            const std::vector<double> &up, bool &flag)
      : st(state), lo0(lo), up0(up), perturbed(flag)
  {}
  psim_restore_bounds_guard(const psim_restore_bounds_guard &) = delete;
  psim_restore_bounds_guard &operator=(const psim_restore_bounds_guard &) = delete;
  ~psim_restore_bounds_guard()
  {
    if (!perturbed) return;
    psim_unperturb_bounds(st, lo0, up0);
    perturbed = false;
  }
};

// The progress callback of a running engine, as the loops meet it:
// func(handle, code, ticks, copy) with the OPTIMIZER ticks of the
// information record. Code SIM_CB_PROGRESS gives a progress row (refresh,
// when given, brings the view items of the record up to date first; the
// callback gets a copy of the record) when one is due: the step stack's
// stamp differs from PROGRESSLOG_CALLSTACKSTAMP, or PROGRESSLOG_FREQ_ITER
// iterations or PROGRESSLOG_FREQ_TICKS ticks (when set) have passed since
// the last row; the row stamps follow. Without a row due it goes on as
// SIM_CB_POLL, which calls back (without a copy) only once
// PROGRESSALIVE_FREQ_TICKS ticks (when set) have passed since the last
// call. SIM_CB_BEGIN, SIM_CB_END and SIM_CB_STATETYPE call back at once;
// other codes, or no func, never. A non-zero answer sets stopreason to
// SIM_TRME_USERCALLBACK and TRM_USERCALLBACK_EXITCODE to the answer, and
// the result is true.
using simstate_progress_func = int32_t (*)(void *handle, int32_t code, int64_t ticks,
                                           const simtask_infoout *copy);
bool simstate_progress_event(simtask_info &info, const simtask_settings &set,
                             simstate_progress_func func, void *handle, int64_t stack_stamp,
                             int32_t code, int32_t &stopreason,
                             void (*refresh)(simtask_info &) = nullptr);

#endif
