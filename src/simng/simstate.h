// The algorithm state of the simplex engine and its algorithms, written once
// over the number type R (R64 or R128) and instantiated for both.
//
// The state holds the basis (basis_head by position, the position of each
// basic column, one status byte per column), the primal values x, the
// duals y and reduced costs s, the dual steepest-edge weights of the rows,
// the working costs and bounds (which phase 1 and the cost shifts change
// for a while) and the basis factor. Values are those of the scaled view.
//
// Algorithms: dual simplex (phase 1 through the auxiliary box problem,
// phase 2 with steepest-edge pricing and the bound-flipping ratio test with
// Harris tolerances) and primal simplex (composite phase 1 on the sum of
// infeasibilities, phase 2 with Dantzig pricing and a two-pass ratio test).
// Each returns one of the outcomes below; an infeasible outcome leaves a
// Farkas vector in ray_y, an unbounded one a primal ray in ray_x.
#ifndef ZOLMA_SIMNG_SIMSTATE_H
#define ZOLMA_SIMNG_SIMSTATE_H

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "simng/dsim_step.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

// One draw in [0, 1) of the published xorshift64* generator, advancing its
// word w (shifts 12, 25, 27; the top 53 bits of the product with
// 0x2545F4914F6CDD1D).
inline double sim_xorshift_draw(uint64_t &w)
{
  w ^= w >> 12;
  w ^= w << 25;
  w ^= w >> 27;
  return static_cast<double>((w * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

// The share of the size of its row's terms by which the rows that pin a
// basic column may disagree and still be taken to meet: data written in
// decimal carry about 12 significant digits, and rows that fix one column
// twice, each rounded so, agree to no more. (A Farkas vector must clear a
// hundred times that share on the caller's data, so a row that misses by
// more and proves nothing stays apart: a row fixed at 2.4e9 missed by 1.1
// keeps its run without an answer.)
constexpr double SIM_PINNED_DATA_SHARE = 1e-12;

// The size of the terms behind the basic value of row r of the basis
// inverse ρ_r, summed with add(ρ_ri, size of row i's terms): terms =
// Σ_i |ρ_ri|·size_i, whose rounding (ε·terms) the basic value carries, and
// digits = Σ_i min(1, |ρ_ri|)·size_i, each row's terms counted at most
// once: the share of the data's digits that row combination holds. What
// ρ_r adds beyond one is the conditioning of the basis, not the data.
struct simpinned_spread {
  double terms = 0.0, digits = 0.0;
  void add(double rho, double size)
  {
    terms += std::fabs(rho) * size;
    digits += std::fmin(1.0, std::fabs(rho)) * size;
  }
};

// Outcomes of an algorithm loop.
enum simloop : int32_t {
  SIMLOOP_OPTIMAL = 0,
  SIMLOOP_INFEASIBLE = 1,  // primal infeasible, ray_y holds the certificate
  SIMLOOP_UNBOUNDED = 2,   // dual infeasible, ray_x holds the ray
  SIMLOOP_LIMIT = 3,       // iteration limit
  SIMLOOP_DUALINFEAS = 4,  // dual phase 1 found no dual feasible basis
  SIMLOOP_TROUBLE = 5,     // numerical trouble the loop could not overcome
};

// What a dual basis exchange did.
enum dual_exchange_result : int32_t {
  DUAL_EXCHANGE_DONE = 0,   // the basis changed
  DUAL_EXCHANGE_RETRY = 1,  // the pivot disagreed with the fresh solve: factored again
  DUAL_EXCHANGE_TROUBLE = 2,
};

// A candidate of the dual ratio test: column, ratio, Harris bound and
// the pivot's magnitude.
struct simdual_cand {
  int32_t j;
  double ratio, harris, mag;
};

// A set of indices below a capacity: the members in the order they
// joined, and a mark per index.
struct simindexset {
  std::vector<int32_t> list;
  std::vector<uint8_t> marks;
  void reset(int32_t capacity)
  {
    list.clear();
    marks.assign(static_cast<size_t>(capacity), 0);
  }
  bool has(int32_t j) const { return marks[j] != 0; }
  void add(int32_t j)
  {
    marks[j] = 1;
    list.push_back(j);
  }
  // Empties the set; returns the number of members it had.
  int64_t clear()
  {
    for (int32_t j : list) marks[j] = 0;
    const auto n = static_cast<int64_t>(list.size());
    list.clear();
    return n;
  }
  size_t size() const { return list.size(); }
};

template <class R>
struct simstate {
  const lopro &lp;
  const simtask_settings &set;
  int32_t m, nt;
  double tp, td, tpiv;  // primal, dual and pivot tolerances
  // Per-column feasibility tolerances: tp and td held on the caller's
  // unscaled values (relative to one plus the bound or cost), never looser
  // than in the scaled view.
  std::vector<double> tpc, tdc;

  std::vector<double> cost, lo, up, rhs;
  std::vector<int32_t> head, where;
  std::vector<uint8_t> colsta;
  // Per piecewise-linear group of the view: 1 when a piece of the group
  // is basic (empty without groups). Every installation of a basis sets it
  // from head (pwl_basic_sync), every exchange of the loops keeps it
  // (pwl_basic_exchange).
  std::vector<uint8_t> pwl_basic;
  // Entries of the basic columns (a logical counts one), set whenever a
  // basis is installed or the factor's repair changes it.
  int64_t basis_nnz = 0;
  std::vector<R> x, y, s;
  // The dual gradient-score weights by basis position (w_r ≈ ‖ρ_r‖², the
  // divisor of a row's score in the dual pricing).
  std::vector<double> gsw;
  // The primal loops' reference weights by column, built once per state
  // (colweights_valid) and written back by every primal loop.
  std::vector<double> colweights;
  bool colweights_valid = false;
  // The partition of the primal partial pricing (psim_pricing_sections),
  // made once per state: the ordinary columns (index idslack on) in
  // partpric_nblocks blocks of partpric_blocksize columns, the terms in
  // partpric_nrowblocks blocks of partpric_rowblocksize terms. The block
  // starts count from the first ordinary column (term), the last entry
  // being the number of them; for every row r, partpric_cols[r·(blocks + 1)
  // + k] is the offset within the row's entries of the row-wise copy of the
  // first entry whose column lies in block k or later (entry k = blocks:
  // the row's entry count), so that a row's entries inside a range of
  // blocks are contiguous; partpric_rows the same for the terms.
  int32_t partpric_nblocks = 0, partpric_blocksize = 0;
  int32_t partpric_nrowblocks = 0, partpric_rowblocksize = 0;
  std::vector<int32_t> partpric_start, partpric_cols, partpric_rowstart, partpric_rows;
  bool partpric_valid = false;
  // The singleton column of each row as the view's owner registered it
  // (-1 for none), saved once per state by simstate_save_rowlist.
  std::vector<int32_t> consingleton_copy;
  bool consingleton_copy_valid = false;
  // The per-row data of the dual pricing: the row counts of the sparse
  // sprint (sprint_rowcount, c_r an estimate of the nonzeros of the pivot
  // row of row r) with their cap sprint_count, present while sprint_valid;
  // the marks of the weights (bit r of word r/32: w_r is an estimate to
  // recompute before row r is chosen), present while gsw_valid.
  std::vector<int32_t> sprint_rowcount;
  int32_t sprint_count = 0;
  bool sprint_valid = false;
  std::vector<uint32_t> gsw_marks;
  bool gsw_valid = false;
  simfactor<R> fac;
  std::vector<int32_t> fachead;  // head as the factor was made for it (empty: none)

  std::vector<R> rho, col, tau, dx, arow;
  // Outputs of the pivot-row products (ntot entries) and their position
  // map (n int32, kept zero); the products' switch point (negative until
  // the first product computes it) and the work of the products in ticks.
  std::vector<int32_t> prodlist, prodmap;
  std::vector<R> prodval;
  int64_t hint_trm = INT64_MIN;
  int64_t kernel_ticks = 0;
  sysenvt *sys = nullptr;
  std::vector<int32_t> arowlist, rowsel;
  // The row-wise copies the dual pivot row reads (the caller's columns;
  // the ordinary and the group part of the copy split by groups), split by
  // the columns (groups) the row leaves out: made once dense products ask
  // for them, kept through the exchanges of the loops (exchange_marks),
  // synced at the start of the dual loops; rows_split_src and
  // ordinary_split_src name the copies the first two were made from (the
  // group part goes with the ordinary one).
  sparsemat_splitrows rows_split, ordinary_split, groups_split;
  const int32_t *rows_split_src = nullptr, *ordinary_split_src = nullptr;
  // Nonzero positions of rho, col and tau in the dual loops (each vector
  // zero outside its list there; the loops clear them at their start).
  std::vector<int32_t> rholist, collist, taulist;
  // Rows whose basic value the last bound flips moved (dsim_apply_flips).
  std::vector<int32_t> fliprows;
  std::vector<simdual_cand> ratio_cands;  // the ratio test's work list
  // The long-step ratio test (dsim_step) in place of the grouped one
  // (the task state's dual_long_step sets it per run). Off: it took the
  // netlib dual iterations from 37127 to 33652 (pilot87 12850 to 9012 and
  // its profile from 41K samples to 31K, 80bau3b 3149 to 3449; choosing
  // the largest pivot in place of the score gave 36467), but the miplib3
  // searches from 1510 branches to 5260 (enigma 534 to 4153, stein27 118
  // to 260), and still to 2337 when only the runs from a crash take it
  // (the searches' roots). Its work: the candidates' columns, signed
  // pivots and reduced costs, the record's arrays and result, and the
  // column norms (made on first use).
  bool long_step = false;
  std::vector<int32_t> step_index;
  std::vector<double> step_pivot, step_dj, colnorm;
  dsim_step_work step_work;
  dsim_step_result step_res;
  std::vector<R> ray_y, ray_x;
  // Purification marks, one per column (empty when none was given): SIM_BM
  // for a basic column that belongs at its upper bound, SIM_BP at its lower
  // bound, 0 otherwise.
  std::vector<uint8_t> mark;
  // Columns the dual ratio test takes only when no candidate of its group
  // is unmarked (null: none); the purification points it at mark.
  const uint8_t *avoid = nullptr;
  // The dual point is not the basis's own (the dual-ray transform purifies
  // a certificate): refactorizations keep y and s.
  bool keep_dual = false;
  // The dual point of the optimality check's correction (dsim_check_optimal):
  // y and s solved from basic reduced costs that are not all zero, each
  // kept one leaning on the bound its column's value sits at. Any
  // recomputation of the dual point (recompute_dual) ends it; the loops
  // start from the basis's own dual point.
  bool dual_corrected = false;
  // The complementarity tolerance of the correction (TOL_COMP, read with
  // the settings), and its counts, which the task layer keeps in
  // NUM_COMPLEMENTARITY_LOSS (a correction refused although only products
  // |x_j|·d_j above the tolerance had been zeroed; from the first one on,
  // the correction zeroes by the dual tolerance alone) and
  // NUM_FATAL_FEASIBILITY_LOSS (an optimality check that ended with a
  // dual infeasibility neither a correction nor flips could remove).
  double tol_comp = 1e-3;
  // The working dual system tolerance of the dual exits (TOL_DSYS, read
  // with the settings): when a fresh dual point for the problem's own
  // costs moves a reduced cost by more than it, the updated duals had
  // drifted, and the exit widens it and tol_comp fourfold
  // (dsim_widen_dual_tolerances) before the loop goes on.
  double tol_dsys = 1e-9;
  int64_t num_complementarity_loss = 0, num_fatal_feasibility_loss = 0;
  // Dual loops that ended because their frozen rows came back too soon
  // with the pivot tolerance at its floor (NUM_FATAL_GRADIENT_STALL).
  int64_t num_fatal_gradient_stall = 0;

  // The bounds the dual pricing measures the basic columns against (the
  // gradient view): 1 the own bounds; 0 the own bounds while the relaxed
  // set rlo, rup is at hand for a stall; 2 the relaxed set, until no row
  // violates it (the optimum is then confirmed on the own bounds, 1).
  int32_t gradient = 1;
  std::vector<double> rlo, rup;
  // The running dual objective of the dual loop (valid while dobj_valid:
  // the loop sets it at its start and moves it along every step).
  double dobj = 0.0;
  bool dobj_valid = false;
  // The progress watch of the dual loop: the best dual objective so far
  // (raised by a relative 1e-10 when it is reached) and the iteration that
  // reached it, the threshold of violated rows below which a row count is
  // progress (dprogress_limit), the leaving columns met since the last
  // progress (dprogress_set) and the count of stalled iterations; set up
  // by the loop's start (dprogress_valid). progress_stalls counts the
  // stalls the loop met.
  double dprogress_best = -1.7976931348623157e308;
  int64_t dprogress_iter = 2147483647;
  int32_t dprogress_limit = 0, dprogress_count = 0;
  simindexset dprogress_set;
  bool dprogress_valid = false;
  int64_t progress_stalls = 0;
  // Row exclusion of the dual loops. Freeze mode (heat_active, dual
  // phase 2): row i counts as violated only below its lower bound less
  // heat_lo[i] or above its upper bound plus heat_up[i]; heat_count rows
  // carry a shift, heat_iter is ITER at the last thaw. Lock mode
  // (movelock_active, dual purification): the rows whose bit is set in
  // movelock_marks (movelock_count of them) are passed over.
  std::vector<double> heat_lo, heat_up;
  int32_t heat_count = 0;
  int64_t heat_iter = 0;
  bool heat_active = false;
  std::vector<uint32_t> movelock_marks;
  int32_t movelock_count = 0;
  bool movelock_active = false;
  // Counters of the row exclusion and the lazy weights, which the task
  // layer adds to NUM_GRADFREEZE, NUM_MOVELOCK and
  // NUM_PREMATURE_GRADSCOREWEIGHTS_INIT: rows frozen, rows newly locked,
  // and estimated weights made exact because their row reached the top.
  int64_t num_gradfreeze = 0, num_movelock = 0, num_premature_weights = 0;
  bool row_locked(int32_t i) const
  {
    return movelock_active && ((movelock_marks[i >> 5] >> (i & 31)) & 1u) != 0;
  }
  // Cost perturbation at a lasting stall: the shift each column's working
  // cost carries (pert, its nonzeros listed in pert_list), the magnitude
  // factor and its growth per perturbation, the largest shift in force
  // (perturb_c). The optimality check takes the shifts off before it
  // confirms an optimum.
  std::vector<double> pert;  // empty until the first perturbation
  std::vector<int32_t> pert_list;
  double pert_scale = 1.0, pert_heating = 4.0, perturb_c = 0.0;
  // Whether the dual loop has looked at the state's costs for the start
  // perturbation (dsim_phase2): once per state, and not at all on a state
  // made on a given basis (the task layer sets it then).
  bool start_checked = false;
  // The random generator: the seed word, the running word the draws
  // advance (xorshift64*) and a third word; the seed and third words
  // travel with the state unchanged. A seed of 0 starts from all bits set,
  // since the generator never leaves the word 0.
  uint64_t rand_state[3] = {1, 1, 1};
  // The dual step of the last exchange, the slope of the dual objective
  // the ratio test left at its breakpoint, and the gain of the dual
  // objective up to the last breakpoint it passed (at step ratio_at).
  double last_step = 0.0, ratio_slope = 0.0, ratio_gain = 0.0, ratio_at = 0.0;

  int64_t iter = 0, iterlimit = 0, itercap = 0;
  int64_t iter_dual = 0, iter_primal = 0, iter_purify = 0;
  int32_t setbacks = 0;
  bool shifted = false;
  bool stop_limit = false;
  bool stop_stall = false;
  // The caller's poll, asked once per iteration; non-zero stops the run.
  int32_t (*poll)(void *handle, int64_t iter) = nullptr;
  void *pollhandle = nullptr;
  // While the primal loop prices by sections: the columns its current
  // pass lists (a nonzero mark each), whose reduced costs it keeps
  // current; null while it lists every column. For the caller's poll.
  const uint8_t *pricing_listed = nullptr;
  // While a dual loop runs: the count of rows its last pricing found
  // violated (the candidates of NUM_PRICING_CANDIDATES); -1 outside it, where
  // the primal loops publish their own. For the caller's poll.
  int64_t dual_candidates = -1;
  bool stop_user = false;
  // Whether the factor refused the update of the last dual exchange (and
  // the exchange factored the new basis anew), and the count of such
  // refusals; the count of pieces the group normalisation moved and of
  // flipped columns whose cost was shifted. A refusal for instability is a
  // setback and counts as a singular basis (num_singular_bases).
  bool update_refused = false;
  int64_t num_update_refused = 0, num_pwl_normalized = 0, num_flip_shifts = 0;
  int64_t num_singular_bases = 0;
  // The objective range of the dual phase 2 (MAX_DUAL_OBJ, unless
  // MAX_DUAL_OBJ_NA): the loop stops, stop_range set, once a dual feasible
  // point on the view's own data has a dual objective above the setting
  // (less dobj_const, the objective constant the engine's problem leaves
  // out), by more than its errors allow. range_watch: the loop may test
  // (its own bounds, right-hand side and costs; never in dual phase 1,
  // range_off); range_target: the dual objective the next test waits for
  // unless the dual point was recomputed since range_stamp, the iteration
  // of the last test; fresh_dual_iter: the iteration of the last
  // recomputation of y and s.
  bool stop_range = false;
  bool range_watch = false, range_off = false;
  // The objective watch of the bounded-ray problem, present while a
  // bounded-ray transform is in force (its push sets it to the index -1
  // and the value 0, its pop empties it). On the boxed problem (zero
  // right-hand side, every bound 0 or an artificial ±1, ±1000) the point
  // x = 0 is feasible, and it is optimal once no nonbasic column j has
  // v_j·s_j < −TOL_S (v_j the bound it rests on): only an artificial
  // bound can give a negative product, so the reduced costs are then
  // feasible for the true bounds and the dual phase 2 stops early
  // (dsim_early_stop). index: a column that violated at the last look
  // (-1: none); value: its −v_j·s_j (0: none).
  struct bound_opt {
    int32_t index = -1;
    double value = 0.0;
  };
  std::optional<bound_opt> taskview_bound_opt;
  // An optional dual objective value of the point (y, s) on the statuses'
  // bounds, kept up to date by the bound flips of dsim_make_dualfeas and by
  // the dual recovery of a restricted-bound pop, which then publishes it as
  // DUAL_OBJ; every transform's push and pop empties it.
  std::optional<double> dual_obj_opt;
  // Whether the dual phase 2 runs the watch while taskview_bound_opt is
  // present. Off: on netlib it took the dual iterations from 41549 to
  // 47753 (greenbea 4357 to 9499, qap8 3376 to 4293), the basis of the
  // early stop at x = 0 being dual feasible but a poorer start for the
  // dual phase 2 on the true bounds than the boxed optimum.
  bool objective_watch = false;
  // The watch's resume record is the loop's change list (its second
  // columns list). dual_stamp counts the changes of s or of the statuses
  // that no exchange records (a recomputed dual point, flips,
  // perturbations); watch_stamp is its value at the watch's last scan.
  int64_t dual_stamp = 0, watch_stamp = -1;
  double dobj_const = 0.0;
  double range_target = -1.7976931348623157e308;
  int64_t range_stamp = INT64_MIN, fresh_dual_iter = INT64_MIN;

  simstate(const lopro &view, const simtask_settings &settings, sysenvt *sys);
  // The tolerances and the iteration limit from the settings (read again
  // when they changed since the state was made).
  void take_settings();
  // Another run on the state as it stands (its basis, factor and point):
  // the settings read again, the counters and stop flags cleared.
  void restart();

  // Basis set-up: the crash basis, or statuses given per column. The
  // crash basis takes cand[i] (a column with its single entry in row i, or
  // −1 for the logical) as row i's basic column; without cand each row
  // takes the first caller column with a single entry there and a range,
  // else its logical.
  void crash_basis(const int32_t *cand = nullptr);
  // Statuses per column; basic ones beyond the row count are left out
  // (see trim_basis). point, when given, holds the caller's unscaled values
  // of the first lp.n columns: they decide which basic columns are left
  // out and the bound each one takes.
  bool load_basis(const uint8_t *sta, const double *point = nullptr);
  // The state's values of every column from the caller's values of the
  // first lp.n columns (the logicals taking the rows' residuals).
  std::vector<double> point_of(const double *point) const;
  // Reduces the basic set head plus the surplus columns (statuses sta) to
  // a regular basis of m columns, one surplus column at a time against the
  // factor of the current head. v (the state's values of every column, or
  // null) is moved with each exchange so that the row activities stay.
  void trim_basis(const uint8_t *sta, std::vector<int32_t> surplus, double *v);
  // Completes a basis whose first nb positions hold the given basic
  // columns: one strict factorization of them (rows and positions left
  // unpivoted, given columns the strict pivoting rejects included, are
  // paired with logicals by the factor's repair), so that the factor is
  // fresh for the completed head. A repair that fails or puts a column back
  // at its own position raises SIM_RES_INVALID_SINGLETON.
  void complete_basis(int32_t nb);
  // The logicals are the engine's own, fixed at 0: the caller sees its
  // columns only, and a logical left in the basis until the end leaves it
  // a basis short of a column. Each basic logical takes instead its row's
  // first nonbasic caller column with a single entry there (one with a
  // range before a fixed one), none of keepout; the two are parallel, so
  // the basis stays as regular. where must hold head's positions; true
  // when a column traded places (the factor is then not head's).
  bool trade_logicals(const std::vector<int32_t> &keepout);
  // basis_nnz and pwl_basic from the columns in head.
  void count_basis_nnz();
  // pwl_basic from the columns in head.
  void pwl_basic_sync();
  // Keeps pwl_basic when column p leaves the basis and q enters it (a
  // column outside every group, or -1, changes nothing).
  void pwl_basic_exchange(int32_t p, int32_t q);
  // Keeps the records that follow the basis column by column when p leaves
  // and q enters: pwl_basic and the split copies of the dual pivot row.
  void exchange_marks(int32_t p, int32_t q);
  // Whether the installed basis is kept consistently: every position's
  // column has that position in where and a basic status, and no other
  // column has a basic status.
  bool basis_consistent() const;

  // Brings the factor to the basis (a new factorization unless the factor
  // is fresh for it) and computes x, y and s from it (y refined as by
  // recompute_dual when refine_dual is set).
  void refactor(bool refine_dual = false);
  // The repair of a singular basis after the factor put logicals in the
  // place of the dropped columns: each dropped column becomes nonbasic on
  // the side its reduced cost asks for (set_nonbasic, its reduced cost
  // first 0), the weights start afresh and a setback is counted. (The
  // primal loops then restate the dropped columns by their values,
  // psim_repair_singular.)
  void dsim_repair_singular(const std::vector<int32_t> &dropped);
  // True when the factor was made for the basis as it stands (head
  // unchanged since) and no column has been replaced since.
  bool factor_fresh() const;
  // x of the basic columns from the nonbasic values: each nonbasic column
  // on the bound its status names (SB at 0 moved into its bounds), or with
  // keep_superbasic an SB column at its own finite value.
  void recompute_primal(bool keep_superbasic = false);
  // y from the basic costs through the factor and s = c − Aᵀy (0 on the
  // basic columns). With refine, the point a check hands on: when the
  // residual c_B − Bᵀy exceeds tol_dsys (an ill-conditioned basis), one
  // more solve with it as the right-hand side corrects y. The loops'
  // own refreshes go without it.
  void recompute_dual(bool refine = false);
  // α = B⁻¹·a_q into col (zero on entry; a logical's column is its unit
  // row) through the factor's sparse solve, and the rows of α's nonzeros
  // into list.
  void solve_column(int32_t q, std::vector<int32_t> &list);
  void set_nonbasic(int32_t j);
  double nbvalue(int32_t j) const;
  bool boxed(int32_t j) const;
  double primal_viol(int32_t j) const
  {
    const double v = tov(x[j]);
    if (v < lo[j] - tpc[j]) return lo[j] - v;
    if (v > up[j] + tpc[j]) return v - up[j];
    return 0.0;
  }
  // Dual infeasibility of nonbasic j for its status (0 when feasible).
  double dual_viol(int32_t j) const;
  // The largest |c_j − (a_jᵀy + s_j)| over the columns for the working
  // costs (0 without columns): how far s is from the reduced costs of y.
  double dual_residual() const;
  // Per row, the size of its terms at x: |b_i| (or the size of the terms
  // folded into b_i, if larger) plus Σ_k |a_ik·x_k| over the columns and
  // the row's logical; the scale of the rounding a solve leaves on it.
  std::vector<double> row_term_sizes() const;
  // The tolerance that basic column j, which its rows pin delta beyond its
  // bound (the rounding of large terms, or rows that fix it and agree only
  // within the caller's tolerance or the digits of the data), widens to,
  // given the engine's own widening w and the spread of the terms of j's
  // row of the basis inverse: w or twice the rounding of those terms
  // (2ε·spread.terms) when it covers delta; otherwise, when the caller's
  // room for j (lp.room) or SIM_PINNED_DATA_SHARE·spread.digits covers
  // delta, four times delta within the larger of the two; else w. (Through
  // the terms, where large entries of ρ_r count, a column held 1.4e-6
  // beyond its bound by 5e-14 of a spread of 2.9e7 widened, and its answer
  // was 8e-6 of its size off the optimum; its digits are 3.6e5.)
  double pinned_width(int32_t j, double delta, double w, const simpinned_spread &spread) const;
  // The tolerance that covers a violation delta of basic column j within
  // the setting TOL_X (TOL_X_RAY on the bounded-ray problem) in j's units,
  // never wider than the setting itself: four times delta within it, 0
  // when delta lies beyond it (and in a double run that can still go on
  // in double-double). The verification of a phase's end accepts such a
  // violation as feasible, and the read-out then holds the point to TOL_X
  // in the caller's units too.
  double check_cover(int32_t j, double delta) const;
  // The bounds of the gradient view for DUALGRADIENT g: the working bounds
  // for g below 2, the relaxed set for 2 (the working bounds while it is
  // not at hand); a g above 2 is SIM_RES_INTERNAL.
  struct gradient_bounds {
    const double *lo, *up;
  };
  gradient_bounds dsim_gradient_view(int32_t g) const
  {
    if (g > 2) throw sim_res_error<SIM_RES_INTERNAL>(sys, "dsim_price", 884);
    if (g == 2 && !rlo.empty()) return {rlo.data(), rup.data()};
    return {lo.data(), up.data()};
  }
  // The violation of basic j the dual pricing sees (the gradient view).
  double price_viol(int32_t j) const
  {
    const gradient_bounds gv = dsim_gradient_view(gradient);
    const double v = tov(x[j]);
    if (v < gv.lo[j] - tpc[j]) return gv.lo[j] - v;
    if (v > gv.up[j] + tpc[j]) return v - gv.up[j];
    return 0.0;
  }
  // Stall tracking after a dual iteration with leaving column p and
  // nrows violated rows: updates the best dual objective, the fewest rows,
  // the stall list and the stall count.
  void dsim_track_progress(int32_t p, int32_t nrows);
  // The progress watch set up for a new loop: no best objective, no
  // threshold, no leaving column met, no stall.
  void dsim_progress_init();
  // After a stall reaction: the best objective forgotten, the stall count
  // cleared (the leaving columns met stay).
  void dsim_progress_restart();
  // Row exclusion (see heat_lo and movelock_marks). Freeze mode on, lock
  // mode off, no row shifted; lock mode on, freeze mode off, no row
  // locked; both set heat_iter := ITER.
  void dsim_heat_start();
  void dsim_movelock_start();
  // Takes row i out of the pricing. Freeze mode, with the signed violation
  // delta (positive below the lower bound): the shift on that side becomes
  // max(2·shift, |delta|). Lock mode: row i is locked. Neither: nothing.
  void dsim_freeze_row(int32_t i, double delta);
  // Releases row r in freeze mode, whose basic column has just left: the
  // shifts were the leaving column's, so its successor starts unshifted.
  void dsim_unfreeze_row(int32_t r);
  // Takes every shift and lock off; heat_iter := ITER.
  void dsim_thaw_rows();
  // Puts row r back under freeze with the violation its basic column has
  // now (after a refused factor update made the exchange's point anew):
  // the signed violation h of x_{head r} against the gradient view's
  // bounds for BS, and for B+ (B-) against the gradient view's lower
  // (upper) bound and the working lower (upper) one; a nonzero h freezes
  // the row as dsim_freeze_row does. Without freeze mode, in lock mode,
  // the row is locked (not counted in num_movelock).
  void dsim_refreeze_row(int32_t r);
  // Cost shifts of the flipped columns of a dual exchange before the dual
  // update: a column going to its lower bound with s_j > 0 or to its upper
  // bound with s_j < 0 has its reduced cost moved into its working cost
  // (dsim_shift_cost). flips holds the columns with their statuses before
  // the flip (LL goes up, UL down).
  void dsim_shift_flipped_costs(const std::vector<int32_t> &flips);
  // The pieces of the piecewise-linear groups that must change bound for
  // every group to be in convex order (the pieces before the active one at
  // their upper bound, those after it at their lower bound): into tolower
  // and toupper (emptied first). A group with a basic piece has that piece
  // active; otherwise the active range is the pieces with |s_k| ≤ TOL_S,
  // where the pieces not yet at a bound are split so as to keep the
  // group's value. A piece whose target bound is infinite is not listed.
  // Adds its work to fac.work.
  void dsim_pwl_flip_lists(std::vector<int32_t> &tolower, std::vector<int32_t> &toupper);
  // Moves the listed pieces of dsim_pwl_flip_lists to their bounds: the
  // statuses set, x of the pieces and of the basic columns updated through
  // one solve. Returns the number of pieces moved.
  int32_t dsim_normalize_pwl();
  // The loop's reaction to the stall count: the relaxed set as the
  // gradient view at the first stall while it waits (gradient 0), else,
  // from ten stalled iterations on, the piecewise-linear groups put in
  // convex order and a cost perturbation (unless the setting STALLSTRATEGY
  // turns them off) whose magnitude then grows. Returns true when basic
  // values moved (the pricing must score every row again).
  bool stall_reaction();
  // A draw in [0, 1) from the running word of rand_state.
  double rand01();
  // rand_state from the setting RANDOMSEED, or copied from a generator
  // state when one is given.
  void seed_random(const uint64_t *from = nullptr);
  // Shifts the working cost (and s) of every nonbasic column at a bound
  // that is neither fixed nor free by a small random amount within its
  // dual-feasible range, of magnitude about scale·1e-8 (1e-16 in
  // double-double), pushed at least half that away from 0.
  void dsim_perturb_costs(double scale);
  // Takes the perturbation off the working costs and s; true when there
  // was one.
  bool dsim_unperturb_costs();
  // Flips boxed columns with wrong-signed reduced costs to their other
  // bound and shifts the cost of the others; true when x changed.
  bool dsim_make_dualfeas();
  // Makes s_j zero by moving it into the working cost of j.
  void dsim_shift_cost(int32_t j);
  // The largest dual infeasibility of the nonbasic columns by their
  // statuses (at least 0).
  double sim_max_dual_infeasibility() const;
  // The pivot row ρᵀA over the nonbasic columns into arow / arowlist;
  // list (nlist entries) lists ρ's nonzeros, null: ρ is swept for them.
  // True when the product went over the view's copy split by groups
  // (pivot_row_groups), which leaves out the groups with a basic piece.
  bool pivot_row(const int32_t *list = nullptr, int32_t nlist = 0);
  bool pivot_row_groups();
  // The split copy of the dual pivot row for the row-wise copy (the
  // caller's columns, or the ordinary part with grouped) whose column
  // indices are ridx: reset when it was made from another copy.
  sparsemat_splitrows *split_for(const int32_t *ridx, bool grouped);
  void restore_costs();

  simloop dual_phase1();
  simloop dual_phase2();
  // Pivots marked basic columns out to their bounds by dual iterations
  // that keep the reduced costs feasible, until at most limit marked rows
  // are left (rows that cannot be purified are skipped); a run on a dual
  // feasible basis. Returns SIMLOOP_LIMIT on a limit, else SIMLOOP_OPTIMAL
  // (the primal values may have left their bounds).
  simloop dsim_purify(int32_t limit);
  // The end of a pass of the dual purification, when no marked row is
  // left to try (none_free) or at most limit are: the rows held by locks
  // (held of them) are thawed and tried again, with their retry counts
  // (retried) cleared, when more than limit are locked and it is the first
  // thaw or fewer than 0.9 rows per iteration since the last thaw were
  // locked (else the locks are a cycle); false then, and the loop goes on.
  // True when the loop ends.
  bool dsim_purify_finish(bool none_free, int32_t held, int32_t limit, bool &first_thaw,
                          std::vector<uint8_t> &retried);
  // Zeroes rho, col and tau and their lists (at the start of a dual loop).
  void dual_clear();
  // The row of B⁻¹ for position r in rho and the pivot row in arow;
  // returns ‖ρ_r‖².
  double dual_row(int32_t r);
  // The exchange of a dual iteration on row r (rho, arow from dual_row)
  // with entering q: leaving column to bound (at its lower bound for σ > 0,
  // else the upper), flips applied, weights and factor updated.
  dual_exchange_result dual_exchange(int32_t r, int32_t q, int32_t sigma, double bound, double wr,
                                     const std::vector<int32_t> &flips);
  // Primal simplex: composite phase 1 on the sum of infeasibilities, then
  // phase 2 on the costs.
  simloop primal();

  // The dual steepest-edge weights after the exchange on row r (pivot
  // α_rq = crq, w_r = wr = ‖ρ_r‖² before it, τ = B⁻¹ρ_r, α_q in col):
  // w_i += f_i·(f_i·w_r − 2τ_i) with f_i = α_iq/α_rq, and the pivot row's
  // w_r/α_rq², each at least 1e-8. (The tighter floors max(f_i²/‖a_p‖²,
  // 1e-4) change the pivots enough to multiply the node counts of
  // sensitive mixed-integer searches, enigma among them.)
  void dsim_update_weights(int32_t r, double crq, double wr);
  // The kernels of a dual exchange on row r (leaving p, entering q, σ the
  // side: +1 when p leaves at its lower bound), in the order the exchange
  // calls them. The dual update by the step t: s += σ·t·α_r, y −= σ·t·ρ_r,
  // s_q := 0 and s_p := σ·t.
  void dsim_update_duals(int32_t p, int32_t q, int32_t sigma, const R &t);
  // The flipped columns to their other bound (statuses only).
  void dsim_flip_statuses(const std::vector<int32_t> &flips);
  // dx := B⁻¹ Σ a_j·(new value − x_j) over the flipped columns.
  void flip_delta_x(const std::vector<int32_t> &flips);
  // x of the flipped columns to their bounds, x_B −= dx; dx cleared; the
  // rows it moved listed in fliprows.
  void dsim_apply_flips(const std::vector<int32_t> &flips);
  // The primal step that puts p on bound: x_B −= θ·α_q, x_q += θ.
  void dsim_update_primals(int32_t r, int32_t p, int32_t q, double bound);
  // τ := B⁻¹ρ_r for the weight update.
  void dsim_weights_solve();
  // q takes p's place in the basis and in the factor (a new factor when
  // the update is refused); p rests on the bound it left at.
  void dsim_swap_basis(int32_t r, int32_t p, int32_t q, int32_t sigma);
  // The leaving row of the dual loop: the largest squared violation in
  // the gradient view over its weight, the first row on ties (-1 when no
  // row violates); nrows counts the violated rows.
  int32_t dsim_price_select(int32_t &nrows) const;
  // The optimality check when no row is priced: true when the phase ends
  // optimal; false when it goes on (the own bounds back as the gradient
  // view, the perturbation taken off, or a fresh factor to confirm on;
  // fresh tells whether the point is the factor's own). On a fresh factor
  // the cost shifts come off and the dual point is computed for the true
  // costs; when that leaves a nonbasic column dual infeasible, the
  // correction solves y and s from the basic reduced costs the shifted
  // dual point left (dsim_correct_dual); failing that, wrong signs of
  // columns with both bounds are flipped and the loop goes on (a
  // setback), and a wrong sign on a missing bound ends the phase without
  // an optimum (dual_lost set; NUM_FATAL_FEASIBILITY_LOSS and a setback):
  // the loop returns SIMLOOP_TROUBLE on the primal feasible point.
  bool dsim_check_optimal(bool &fresh);
  bool dual_lost = false;
  // The correction of the dual point for the true costs, from yold (the
  // dual point of the shifted costs): d_j = c_j − a_jᵀ·yold for each basic
  // column j, zeroed when it leans away from a bound the value x_j does
  // not sit at, by more than j's dual tolerance or (while
  // num_complementarity_loss is 0) with |x_j|·|d_j| above
  // max(|dual objective|, 1)·tol_comp; then y = B⁻ᵀ(c_B − d), s = c − Aᵀy
  // (s_B = d). Taken, dual_corrected set, when no nonbasic column is dual
  // infeasible for its status; otherwise y and s stay as they were and a
  // refusal caused by the complementarity products alone counts in
  // num_complementarity_loss.
  bool dsim_correct_dual(const std::vector<R> &yold);
  // The phase's last resort when the frozen rows come back before enough
  // iterations passed for their freezes to be more than a cycle: the
  // ratio test's pivot tolerance a quarter of what it was, down to 1e-10
  // (1e-20 in double-double), and the loop goes on with every row priced.
  // False, nothing changed, once the tolerance is at that floor. (The
  // Harris width of a column, its own dual tolerance, is beyond a tenth of
  // it, the most such a tightening widens it to, so it stays; the
  // breakpoint tolerance is the pivot tolerance and follows it.)
  bool dsim_tighten_pivot();
  // The largest move of a reduced cost from s0 (the reduced costs before a
  // fresh dual point) to s; 4 ticks per column.
  double dsim_dual_drift(const std::vector<R> &s0);
  // tol_dsys and tol_comp four times what they were.
  void dsim_widen_dual_tolerances();
  // No entering column for row r: true when the row proves infeasibility
  // (ray_y then holds the certificate); false after refactoring a factor
  // with updates, to confirm on the fresh one.
  bool dsim_accept_pinfeascer(int32_t r, int32_t sigma);
  // The entering column of the dual iteration on the leaving row (its row
  // of the basis inverse in rho, its pivot row in arow), -1 when none:
  // dual_ratio_pass chooses it, and dual_ratio takes no entry that
  // pivot_below_rounding finds below the rounding of rhomax (the largest
  // |ρ_i|) times the column's largest entry, or, for an entry below the
  // pivot tolerance, times the largest entry of B⁻¹a_q (left in col).
  int32_t dual_ratio(int32_t sigma, double delta, std::vector<int32_t> &flips);
  int32_t dual_ratio_pass(int32_t sigma, double delta, std::vector<int32_t> &flips);
  bool pivot_below_rounding(int32_t q, double rhomax);
  // The long-step test of dsim_step for the leaving row (its pivot row in
  // arow) with the pivot threshold piv.
  int32_t dual_ratio_long(int32_t sigma, double delta, double piv, std::vector<int32_t> &flips);
  int32_t dual_ratio_at(int32_t sigma, double delta, double piv, std::vector<int32_t> &flips);
  void dual_certificate(int32_t r, int32_t sigma);
  bool limit_reached();
};

// Initialises the row counts (want_counts) and the weights gsw of the dual
// pricing (want_weights) by a recipe: 1 unit values; 2 estimates (for a
// basis of one-entry columns the exact values of sim_slack_rowweights;
// otherwise c_r = the shortest row of the basic column of row r, less
// one, 2147483646 for a column without entries, and w_r = max(1/‖a_r‖²,
// 1e-4) for the view's column of index r, 1e-4 for an empty one, every
// weight marked stale); 3
// the exact values (sim_exact_allrowweights on the state's factor, which
// must be that of the basis), marks cleared. Recipe 0 is SIM_RES_INTERNAL,
// any other recipe computes nothing. Counts not present yet get the cap
// max(0.4·(columns − rows), 1). A failing exact computation logs
// "FACTOR RES: " with its code and raises SIM_RES_INTERNAL. Adds its work
// to ticks.
template <class R>
void simstate_init_weights(simstate<R> &st, int32_t recipe, bool want_counts, bool want_weights,
                           int64_t &ticks);

// Builds the partial-pricing partition of the state (see partpric_start)
// for nb blocks of bs ordinary columns and nbp blocks of bsp terms; block k
// starts at k·bs, the last block taking the rest. The view's row-wise copy
// must be built. Once built, a request of another shape, or a shape whose
// blocks do not fit the columns (a negative count or size, a block start
// beyond the last column), is SIM_RES_INTERNAL. The engine's view holds the
// pieces of terms as columns of their own, so its term part is empty: every
// term block is empty and every term offset 0. Adds to ticks 4 per block
// start, and per row table 12 per row, 64 per row and block and 4 per
// entry up to the row's last offset.
template <class R>
void psim_pricing_sections(simstate<R> &st, int32_t nb, int32_t bs, int32_t nbp, int32_t bsp,
                           int64_t &ticks);
// The work areas of an engine state that outlive a change of the task
// state's number type (simstate_keep_workareas takes them from the old
// engine state, simstate_take_workareas hands them to the first engine
// state of the new one): the dual gradient-score weights with their marks
// and the basis they belong to, the primal reference weights and the
// partition of the primal partial pricing. All of them are doubles or
// integers in both number types. held: the record holds areas to hand on.
struct simstate_workareas {
  std::vector<int32_t> head;  // the basic column of each position of gsw
  std::vector<double> gsw;
  std::vector<uint32_t> gsw_marks;
  bool gsw_valid = false;
  std::vector<double> colweights;
  bool colweights_valid = false;
  int32_t partpric_nblocks = 0, partpric_blocksize = 0;
  int32_t partpric_nrowblocks = 0, partpric_rowblocksize = 0;
  std::vector<int32_t> partpric_start, partpric_cols, partpric_rowstart, partpric_rows;
  bool partpric_valid = false;
  bool held = false;
};
// Moves the work areas of st into w (st keeps none: its flags are
// cleared). Adds to ticks 16 per weight and 8 per basis position and per
// mark word copied (the bytes read plus the bytes written).
template <class R>
void simstate_keep_workareas(simstate<R> &st, simstate_workareas &w, int64_t &ticks);
// Hands the areas of w to st, whose basis is installed and factored, and
// empties w. The reference weights and the partition go over when they fit
// st's columns and rows; the gradient-score weights when they are valid
// and every basic column of st is basic in w's basis too: position i of st
// then takes the weight and mark of its column's position there (16 ticks
// per row). Returns whether st took the gradient-score weights.
template <class R>
bool simstate_take_workareas(simstate<R> &st, simstate_workareas &w, int64_t &ticks);

// Saves the singleton column of each of the state's rows (consingleton,
// m entries, -1 for none) into consingleton_copy, once per state; 8 ticks
// per row.
template <class R>
void simstate_save_rowlist(simstate<R> &st, const int32_t *consingleton, int64_t &ticks);

#endif
