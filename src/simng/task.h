// The simplex task: the handle through which the library drives the simplex
// engine. A caller creates it, adjusts settings, describes a linear problem
// in equality form (rows A x = b, each column with its own bounds; an
// inequality row gets a singleton slack column from the caller), installs a
// progress callback, optimizes, reads back status, basis, column statuses,
// primal and dual values and the information record, and frees it.
//
// Calling order: simtask_create; settings (set_iparam / set_lparam /
// set_dparam by index without checks, or simtask_settings_put by name with
// range checks); new_problem; append_cons and append_var (rows before the
// columns that refer to them); put_cfix; put_callback; optionally
// load_hotstart or load_hotstart_basis; optimize; finish when the stop
// reason was not OK; the getters and get_info; simtask_free.
//
// Every operation that can fail returns a sim_res code and never throws;
// its throwing twin carries the suffix _impl and raises sim_res_error (which
// logs its code, file and line through the system environment) or an
// allocation failure.
//
// optimize keeps the algorithm state: a later optimize continues from its
// basis, a hot start replaces it, drop_state removes it. A run is open while
// the state's step stack is not empty (the last run stopped early); the
// next optimize or finish closes it. A run plans its work on the step stack
// from the settings OPTIMIZER (0 or 1 dual, 2 primal), PURIFY_DUAL and
// PURIFY_PRIMAL: the purification steps, then the seek step on top (its
// cold-start form when the state was made for this run). The dual
// purification moves basic columns the hot start marked B- or B+ to their
// bounds once the run before it is optimal; the engine ends every run on a
// basic solution without superbasic columns, so the primal purification
// finds nothing to move. With the setting PRECISION_BOOST
// on, a double run that ends without a certified answer (or stalls) hands
// its basis to a double-double state, which goes on with the remaining
// steps (NUM_PRECISION_BOOST counts it, the callback hears
// SIM_CB_STATETYPE); the task keeps that state until it is dropped.
// Without the boost such a run stops with NUMERICAL_PROBLEM, its step kept.
// With the boost on, a run from a kept or loaded basis that stops with
// NUMERICAL_PROBLEM is run once more on a state made anew, from a crash
// basis (the information record keeps counting across both).
// The steps and their runners are in simalg_runalg.cpp.
//
// Values read back refer to the caller's problem: every status is judged
// again on the unscaled data before it is reported (OPTIMAL only within the
// tolerances TOL_X and TOL_S), and a certificate is reported only when it
// passes its conditions. A piecewise-linear term (term size above 1) is
// appended piece by piece: the first piece passes the term's entries, the
// others none; costs never decrease from piece to piece, every piece but
// the first has a finite lower bound and every piece but the last a finite
// upper bound. The engine solves the pieces as columns of their own, each
// with the term's entries.
#ifndef ZOLMA_SIMNG_TASK_H
#define ZOLMA_SIMNG_TASK_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "simng/simstate.h"
#include "simng/simtask.h"

struct sysenvt;
struct bufenv;

struct simtask_env {
  sysenvt *sysenv = nullptr;
  struct bufenv *bufenv = nullptr;
  struct bufenv *zbufenv = nullptr;
};

using simtask_cbfunc = int32_t (*)(void *handle, int32_t code, int64_t ticks,
                                   const simtask_infoout *copy);

struct simtask_callback {
  void *handle = nullptr;
  simtask_cbfunc func = nullptr;
  uint8_t pending = 0;  // 1 from the begin call of a run until its end call
};

// Basis figures the solution summary prints when a factored basis is at
// hand.
struct simsummary_basis {
  bool factored = false;
  double invnorm = -1.0;      // estimate of the 1-norm of the basis inverse, < 0: not available
  int64_t lux_remaining = 0;  // basis columns left after the triangular passes
};

// A bound set by columns: two finiteness bits per column (bit 2j mod 32 of
// word j/16 for the lower bound, the next bit for the upper one) and a
// fixed bit (bit j mod 32 of word j/32: both bounds finite and equal), no
// words at all for no columns; blx and bux point at the bound values
// (meaningless where the finiteness bit is clear), either the set's own
// (lo, up) or another set's.
struct lopro_bounds {
  std::vector<uint32_t> bkx, fixx;
  const double *blx = nullptr, *bux = nullptr;
  std::vector<double> lo, up;

  bool lower_finite(int32_t j) const { return (bkx[j / 16] >> (2 * (j % 16))) & 1u; }
  bool upper_finite(int32_t j) const { return (bkx[j / 16] >> (2 * (j % 16) + 1)) & 1u; }
  bool fixed(int32_t j) const { return (fixx[j / 32] >> (j % 32)) & 1u; }
  // Words for n columns, all bits clear.
  void reset(int32_t n);
  // Sets the bits of column j from finiteness flags and values.
  void put(int32_t j, bool haslower, double lower, bool hasupper, double upper);
  void release();
};

// A row-wise copy of one part of the matrix: the free room of the entry
// store (maxnumanz less the entries placed), the entries of each row, the
// first position of each row (numcon + 1 starts), the column (or term) and
// value of each entry; a row's entries come in increasing index order.
struct lopro_rowstore {
  int64_t room = 0;
  std::vector<int32_t> rownz;
  std::vector<int64_t> rowptr;
  std::vector<int32_t> idx;
  std::vector<double> val;
};

// An array of the task's problem: its own elements, or the caller's, read
// in place while the caller keeps them (a one-call run, whose task lives
// no longer than the call). The first change of a borrowed array copies it
// into storage of its own, so a borrowed array never writes to the caller.
template <class T>
class simtask_array {
public:
  simtask_array() = default;
  simtask_array(std::initializer_list<T> init) : own_(init) {}
  // Reads count elements at data from here on; its own elements go.
  void borrow(const T *data, size_t count)
  {
    std::vector<T>().swap(own_);
    ext_ = data;
    extn_ = count;
  }
  bool borrowed() const { return ext_ != nullptr; }
  size_t size() const { return ext_ ? extn_ : own_.size(); }
  bool empty() const { return size() == 0; }
  const T *data() const { return ext_ ? ext_ : own_.data(); }
  T *data()
  {
    unshare();
    return own_.data();
  }
  const T &operator[](size_t k) const { return data()[k]; }
  T &operator[](size_t k)
  {
    unshare();
    return own_[k];
  }
  const T *begin() const { return data(); }
  const T *end() const { return data() + size(); }
  const T &back() const { return data()[size() - 1]; }
  void push_back(const T &v)
  {
    unshare();
    own_.push_back(v);
  }
  void append(const T *first, const T *last)
  {
    unshare();
    own_.insert(own_.end(), first, last);
  }
  void reserve(size_t count)
  {
    unshare();
    own_.reserve(count);
  }
  void assign(size_t count, const T &v)
  {
    ext_ = nullptr;
    extn_ = 0;
    own_.assign(count, v);
  }
  void clear()
  {
    ext_ = nullptr;
    extn_ = 0;
    own_.clear();
  }
  bool operator==(const std::vector<T> &v) const
  {
    return size() == v.size() && std::equal(begin(), end(), v.begin());
  }

private:
  void unshare()
  {
    if (!ext_) return;
    own_.assign(ext_, ext_ + extn_);
    ext_ = nullptr;
    extn_ = 0;
  }
  std::vector<T> own_;
  const T *ext_ = nullptr;
  size_t extn_ = 0;
};

// The caller's problem as appended: minimize cᵀx + cfix subject to A x = b,
// blx ≤ x ≤ bux (±∞ where a bound is absent), A by columns.
//
// The capacities bound the appends, while the arrays grow with what is
// appended (a generous capacity costs nothing); a bound is kept as its
// value, ±∞ when absent, rather than as finiteness bits beside it. Data
// derived on demand (magnitudes, column norms, the basis entry bound)
// carries a state beside it: 2 built and current, anything else not built;
// a bound or right-hand-side change marks the magnitudes as not built.
struct simtask_problem {
  int32_t maxnumcon = 0, maxnumvar = 0, maxnumpwl = 0;
  int64_t maxnumanz = 0;
  int32_t numcon = 0, numvar = 0, numpwl = 0;
  // Entries stored (numanz, each piece of a term counting the term's
  // shared entries), of the columns outside terms and of the terms, and the
  // free room of the entry store (maxnumanz less the entries stored).
  int64_t numanz = 0, numanz_trm = 0, numanz_pwl = 0, anzroom = 0;
  double cfix = 0.0;
  std::vector<double> b;
  // The size of the terms folded into each b (put_rhs_sizes): empty, or
  // one per row; rows appended drop it.
  std::vector<double> bsize;
  // The caller's room for each column and each row (put_feas_room):
  // empty, or one per column and one per row, which count only while the
  // problem keeps the sizes they were given for.
  std::vector<double> xroom, rroom;
  std::vector<int32_t> consingleton;  // singleton column of each row, -1 when none
  // The columns: costs, bounds and the entries by column. A one-call run
  // reads the caller's arrays in place (simtask_array::borrow).
  simtask_array<double> c, blx, bux;
  simtask_array<int64_t> colptr{0};
  simtask_array<int32_t> subi;
  simtask_array<double> val;
  // The piecewise-linear terms: each term's entries (count and position of
  // the first piece's), first column and number of pieces; the term of
  // each column (-1 outside terms); the columns in terms. A piece after the
  // first holds a copy of its term's entries, which the entry store counts
  // once (anzroom), numanz once per piece.
  std::vector<int32_t> pwlnz;
  std::vector<int64_t> pwlptr;
  std::vector<int32_t> pwlfirst, pwlsize, varpwl;
  int32_t numpwlvar = 0;

  // Largest absolute right-hand side, cost, finite lower and finite upper
  // bound, and the largest of the right-hand-side and bound magnitudes.
  double maxabs_b = 0.0, maxabs_c = 0.0, maxabs_blx = 0.0, maxabs_bux = 0.0, maxabs_data = 0.0;
  int32_t maxabs_state = 0;
  // Euclidean norm of each column's entries.
  std::vector<double> colnorm;
  int32_t colnorm_state = 0;
  // Sum of the numcon largest column entry counts: no basis has more
  // entries.
  int64_t basis_nzbound = 0;
  int32_t basis_nzbound_state = 0;

  // The data the products, the bound stages and the slack handling derive
  // from the problem on demand (each with its state beside it, 2 built and
  // current). An append marks all of them as not built; a bound or
  // right-hand-side change the propagation data.
  //
  // Row-wise copies of the TRM part (every column outside terms, idx the
  // column) and of the PWL part (one column per term, idx the term).
  lopro_rowstore trmrows, pwlrows;
  int32_t rows_state = 0;
  // Bound propagation over the rows: propbnd is the relaxed set (finiteness
  // and fixed bits of its own, the problem's own bound values; a bound the
  // rows already imply is dropped), implbnd the restricted set (the bounds
  // the rows imply, all four arrays its own). The work lists record each
  // tightening: prop_list its constraint, prop_list2 twice its column plus
  // 1 for a lower bound; prop_count of them, room for prop_cap (numanz when
  // first made). prop_result is the largest crossing of implied bounds met,
  // prop_result2 its constraint and prop_result3 its column and side
  // (-1 and 0 when none).
  lopro_bounds propbnd, implbnd;
  int64_t prop_count = 0, prop_cap = 0;
  std::vector<int32_t> prop_list, prop_list2;
  double prop_result = 0.0;
  int32_t prop_result2 = -1, prop_result3 = 0;
  int32_t prop_state = 0;
  // The value of the single entry of each constraint's singleton column
  // (0 for a constraint without one).
  std::vector<double> slackcoef;
  int32_t slackcoef_state = 0;
  // numpwl / Σ_t (pwlsize_t − 1) / (c_last − c_first): the mean cost step of
  // the terms (0 without terms, and 0 when the costs of a term do not rise).
  double pwl_meanstep = 0.0;
  int32_t pwl_meanstep_state = 0;
  // Constraints of each part no two of which share a column (a term in the
  // PWL part), as bit words (numcon/32 + 1), their number and entries.
  std::vector<uint32_t> trm_disjoint, pwl_disjoint;
  int32_t trm_disjoint_count = 0, trm_disjoint_nz = 0;
  int32_t pwl_disjoint_count = 0, pwl_disjoint_nz = 0;
  int32_t disjoint_state = 0;
  // The column pattern of the matrix products: the leading columns without
  // TRM entries (pat_lead_empty), then the leading block of fixed
  // one-entry columns of value −1 stored back to back (pat_negslack of
  // them, the first pat_ident in the rows 0, 1, 2, ...; pat_rowcount per
  // constraint; pat_all_fixed always 1 as the block takes fixed columns
  // only; pat_rows_alone when the row-wise copy is built and each row's
  // block entries stand first in it), the columns without TRM entries
  // right after the block (pat_trail_empty), whether the later TRM columns
  // and the terms store their entries back to back (pat_contiguous), and
  // the run codes (pat_runs words of pat_run: twice a run length, plus 1
  // for a run of columns with equal counts below 3).
  uint8_t pat_contiguous = 0;
  int32_t pat_lead_empty = 0, pat_ident = 0, pat_negslack = 0;
  std::vector<int32_t> pat_rowcount;
  uint8_t pat_rows_alone = 0, pat_all_fixed = 0;
  int32_t pat_trail_empty = 0, pat_runs = 0;
  std::vector<uint32_t> pat_run;
  int32_t pat_state = 0;

  simlp_input input() const;
  int32_t colnz(int32_t j) const { return static_cast<int32_t>(colptr[j + 1] - colptr[j]); }
  // Entries of column j outside terms (0 for a piece of a term).
  int32_t trmnz(int32_t j) const { return varpwl[j] < 0 ? colnz(j) : 0; }
  bool lower_finite(int32_t j) const { return blx[j] > -std::numeric_limits<double>::infinity(); }
  bool upper_finite(int32_t j) const { return bux[j] < std::numeric_limits<double>::infinity(); }

  // The builders of the derived data (at once when built); the norms charge
  // their work to info when it is given.
  void make_magnitudes();
  void make_colnorms(simtask_info *info);
  void make_basis_nzbound();
  // The builders of the on-demand data above (at once when built), each
  // charging its work to info when it is given. propagate_bounds tightens
  // with the threshold max(tol_x, 1e-4) relative; make_disjointrows builds
  // the row-wise copies it needs, make_colpattern reads them when built.
  void make_rowwise(simtask_info *info);
  void propagate_bounds(double tol_x, simtask_info *info);
  void make_slackcoef(simtask_info *info);
  void make_pwl_meanstep();
  void make_disjointrows(simtask_info *info);
  void make_colpattern(simtask_info *info);
  // Frees the propagation data and marks it not built.
  void release_propagation();
  // Marks every on-demand datum not built (after an append) and frees the
  // propagation data.
  void invalidate_derived();
  // colnorm[k] := norms[map[k]] for the columns k < numvar (unless built);
  // 76 ticks per column.
  void copy_colnorms(const double *norms, const int32_t *map, simtask_info *info);
  // The largest violation of a point x against the bounds that the column
  // statuses name: |x_j − bound| for a status with a bound bit (the lower
  // one first), else the violations of the column's finite bounds; basic
  // statuses are not skipped. Charges 25 ticks per column and 128 more per
  // column without a bound bit to CHECK_PRIMAL of info (when given).
  template <class R>
  R check_nonbasic(const uint8_t *colsta, const R *x, simtask_info *info = nullptr) const;
  // Prints the "Simplex solution summary" block for a point (or ray) of
  // number type R through the print sinks of sys and charges its work to
  // info (when given). colsta may be null (no status keys); head lists the
  // basic column of each basis position, numvar + i naming the unit column
  // of row i (the engine's logical; it has no status, value or cost here),
  // a negative entry none; basis may be null.
  template <class R>
  void print_solution_summary(sysenvt *sys, simtask_info *info, int32_t solsta,
                              const simsummary_basis *basis, const uint8_t *colsta,
                              const int32_t *head, bool hasprimal, bool hasdual, const R *x,
                              const R *y, const R *s) const;
};

// The share text of a value: 100·v "%" with one decimal from 0.001 up,
// else 1e6·v "ppm" (a NaN included), "0ppm" for zero.
void sim_format_share(char *buf, double value);

// The algorithm state of one number type: the engine's scaled view and its
// state with the basis factor, the step stack, the solution status claim
// and the point on the caller's data.
// The restarts of the dual phases a run allows after a dual phase 2 that
// ended without a certified answer and without a dual feasible point.
constexpr int32_t SIM_DUAL_RESTARTS = 3;

template <class R>
struct simtask_state {
  using number = R;
  lopro view;
  simtask_settings set;
  std::unique_ptr<simstate<R>> alg;  // null until a run or a hot start made one
  simstep_stack steps;
  // The random generator of the state (seed word, running word, third
  // word, see simstate::rand_state): every engine state made for this state
  // draws on from it, and a state made from another one continues its
  // sequence. While an engine state lives its words are the current ones
  // (simstate_random).
  uint64_t rand_state[3] = {1, 1, 1};
  int32_t solsta = SIM_SOLSTA_UNKNOWN;
  // The points the state holds: primal_status 0 none, 1 stale, 3 fresh;
  // dual_status 0 none, 2 stale, 3 fresh.
  int32_t primal_status = 0, dual_status = 0;
  bool has_basis = false;  // colsta and head hold a basis to start from
  std::vector<uint8_t>
      colsta;                 // numvar + numcon: the caller's columns, then the rows' unit columns
  std::vector<int32_t> head;  // numcon, engine columns
  std::vector<R> x, y, s;     // numvar, numcon, numvar
  // Marks for the dual purification, as colsta (empty: none): SIM_BM or
  // SIM_BP for a column the hot start gave as basic at a bound.
  std::vector<uint8_t> marks;
  // The certificate of primal infeasibility in hand (the engine's ray_y)
  // while the dual-ray transform purifies a copy of it (empty otherwise).
  std::vector<R> cert_y;
  // The work vector of the basis solves for callers (simstate_factor_solve):
  // numcon numbers, all zero between solves.
  std::vector<R> solve_work;
  // The run's engine state is made (alg serves the steps of this run).
  bool prepared = false;
  // Restarts of the dual phases after a dual phase 2 that ended without a
  // certified answer, in this run (at most SIM_DUAL_RESTARTS).
  int32_t dual_restarts = 0;
  int32_t stop_reason = SIM_TRME_OK;  // the stop reason of the last engine poll
  // The crash steps' candidates, one column per row (the row's logical,
  // its slack column, until a crash rule chose another), made on first use.
  std::vector<int32_t> crash_rows;
  // The candidate rules of the crash steps (see simalg_dual_crash): 1 the
  // dual crash takes each row's singleton column of smallest |cost| (then
  // widest clipped range), the primal crash the one of largest
  // |coefficient| beyond the slack prefix; 0 each takes the row's first
  // singleton column with a range, else the logical.
  int32_t dual_crash_rule = 1, primal_crash_rule = 0;
  // Where the dual loops take the long-step ratio test (simstate's
  // long_step): 0 nowhere, 1 in the runs that start from a crash, 2 in
  // every run; -1 as the setting DUAL_LONG_STEP says.
  int32_t dual_long_step = -1;
  // Work areas of the engine state of the other number type that this
  // state was made from (simstate_transfer), for its first engine state.
  simstate_workareas carried;
};

// Makes the state of number type R for a problem and the task's settings:
// the engine's scaled view of the problem and no basis yet (every status
// not given), so that the first run starts from the crash basis; input the
// view cannot hold is SIM_RES_INTERNAL. The random generator copies the
// three words of rand_from when given, else it starts from the setting
// RANDOMSEED (seed and running word the seed, all bits set for a seed of 0;
// third word 1). The information items PERTURB_C, PERTURB_XLO and
// PERTURB_XUP become 0, and the view's costs and bounds cost 12 ticks per
// variable. simstate_free closes an open run
// of a state (without certification), frees it and nulls the pointer; a
// null state is ignored.
template <class R>
std::unique_ptr<simtask_state<R>> simstate_create(sysenvt *sys, const simtask_problem &problem,
                                                  const simtask_settings &settings,
                                                  simtask_info &info,
                                                  const uint64_t *rand_from = nullptr,
                                                  bool rows = true);
// Builds the view's row-wise copy and disjoint row set when they are
// missing (a hot start from this state took them), charging the work.
void simtask_view_rows(lopro &view, simtask_info &info);
// The current words of the state's random generator: its engine state's
// while it has one.
template <class R>
const uint64_t *simstate_random(const simtask_state<R> &st)
{
  return st.alg ? st.alg->rand_state : st.rand_state;
}
template <class R>
void simstate_free(sysenvt *sys, std::unique_ptr<simtask_state<R>> &st);
// Releases everything a state owns (its open run closed without
// certification first): the engine state with its basis factor, the view
// and its bound stages, the planned steps, the statuses, basis and points;
// the record stays, as empty as a state before its first run but without a
// view. Never fails; a destroyed state may be destroyed again.
template <class R>
void simstate_destroy(sysenvt *sys, simtask_state<R> &st) noexcept;

struct simstate_holder {
  int32_t statetype = SIM_STATETYPE_R64;
  std::unique_ptr<simtask_state<R64>> s64;
  std::unique_ptr<simtask_state<R128>> s128;
  bool has_state() const { return s64 || s128; }
};

// Fills a fresh state nw of type To from old of type From: the view, the
// bound stages, the settings and the planned steps move (old keeps no
// steps), as do the statuses, the basis and the purification marks; the
// claims are copied; x, y and s are converted (copied within one type,
// widened exactly from double, the sum of both parts from double-double),
// charging the bytes read and written per number. A state onto itself is
// left alone. The new state has no engine state: it factors the basis
// again when it runs.
template <class From, class To>
void simstate_transfer(simtask_state<To> &nw, simtask_state<From> &old, simtask_info &info);
// Builds a state of the given type from old into holder (which must hold
// no state) and frees old, nulling the pointer. A double-double state on a
// processor without fused multiply-add is SIM_RES_UNSUPPORTED_STATETYPE_R128,
// any type but R64 and R128 SIM_RES_INTERNAL, both before old is touched.
template <class From>
void simstate_switch_from(sysenvt *sys, std::unique_ptr<simtask_state<From>> &old,
                          simstate_holder &holder, int32_t type, simtask_info &info);

// Quality measures of get_measure.
enum sim_measure : int32_t {
  SIM_MEASURE_BASIS_COND = 0,
  SIM_MEASURE_DUAL_INFEAS = 1,
  SIM_MEASURE_BASIC_S = 2,
  SIM_MEASURE_DUAL_RESIDUAL = 3,
  SIM_MEASURE_PRIMAL_INFEAS = 4,
  SIM_MEASURE_NONBASIC_X = 5,
  SIM_MEASURE_PRIMAL_RESIDUAL = 6
};

struct simtask;

// The hot start of task from the state src (number type RS) of the source
// task, a state of number type RN for task's problem (the task layer uses
// equal types), in order:
//  1. the columns of task's problem compared with their counterparts
//     through map (when the source's view holds its row-wise copy): equal
//     entries, and a term piece only with a term piece; the comparison
//     stops at the first difference and completes when that is the last
//     column (lopro_colcompare);
//  2. the new state from the caller's statuses (a column without one takes
//     its counterpart's), x, y and s, as load_hotstart makes it, its
//     random generator continuing the source's;
//  3. the basis distance (lopro::basis_distance); at distance 0 the new
//     basis takes the source's order of the basic columns and, for equal
//     types, the source's basis factor when that is fresh (no update since
//     it was made), of the same dimension, of the same system environment,
//     and the basic columns are equal in both views with their scales: the
//     basis is not factored again (the factor's LU work items come along);
//  4. at distance 0 the dual gradient-score weights (moved for equal
//     types, copied otherwise) when the basis stayed as taken;
//  5. the source view's row-wise copy when the comparison completed
//     without an added column, the columns keep their order and every
//     column has its counterpart's scale (the source's entries of columns
//     without a counterpart dropped); otherwise the view builds its own;
//  6. the column norms of the source's engine state when the comparison
//     completed without a changed column and the scales agree.
// The information items HOTSTART_TASKSOURCE to ..._ACOLNORM report the
// findings: BASIS_DISTANCE (unchanged without a distance), BASIS (distance
// 0), FACTOR, DUAL_STEEPEST_EDGE_WEIGHTS, MATRIX_DISTANCE_ADD and _DEL (the
// added count and the source's columns less the new ones plus it;
// unchanged when the comparison did not complete), TRANSPOSE and
// ACOLNORM; their TASKVIEW_ twins follow. The source task stays usable but
// poorer: once anything is taken its engine state goes (its next run
// factors its basis again) and its view builds its row-wise copy again
// when it needs it. A failure leaves task without a state.
template <class RS, class RN>
void simstate_load_source(simtask &task, simtask &source, simtask_state<RS> &src,
                          const int32_t *map, const uint8_t *colsta, const double *x,
                          const double *y, const double *s);

struct simtask {
  simtask_env env;
  simtask_problem problem;
  simtask_settings settings;
  simtask_info info;
  simtask_callback callback;
  simtimeit timer;
  simstate_holder holder;

  // settings null: the defaults.
  simtask(sysenvt *sysenv, struct bufenv *bufenv, struct bufenv *zbufenv,
          const simtask_settings *settings);
  ~simtask();
  simtask(const simtask &) = delete;
  simtask &operator=(const simtask &) = delete;

  // Raises the ten tolerance settings to a power (negative:
  // SIM_RES_INVALID_PARAM, nothing changed).
  int32_t scale_tolerances(double power);
  void set_iparam(int32_t index, int32_t value) { settings.ipar[index] = value; }
  void set_lparam(int32_t index, int64_t value) { settings.lpar[index] = value; }
  void set_dparam(int32_t index, double value) { settings.dpar[index] = value; }
  void get_info(simtask_infoout &out) const { siminfo_copy(info, out); }
  int32_t get_measure(int32_t measure, uint8_t *unavailable, double *value);

  int32_t new_problem(int32_t maxnumcon, int32_t maxnumvar, int32_t maxnumpwl, int64_t maxnumanz);
  void new_problem_impl(int32_t maxnumcon, int32_t maxnumvar, int32_t maxnumpwl, int64_t maxnumanz);
  int32_t append_cons(int32_t count, const double *b);
  void append_cons_impl(int32_t count, const double *b);
  int32_t append_var(double cost, int32_t count, const int32_t *rows, const double *values,
                     uint8_t haslower, double lower, uint8_t hasupper, double upper,
                     uint8_t singleton, int32_t piece, int32_t npieces);
  void append_var_impl(double cost, int32_t count, const int32_t *rows, const double *values,
                       uint8_t haslower, double lower, uint8_t hasupper, double upper,
                       uint8_t singleton, int32_t piece, int32_t npieces);
  // A bound of a loaded problem: refused while a state exists
  // (SIM_RES_LOCKED_JOB during an open run, else SIM_RES_IMMUTABLE).
  int32_t put_bound(int32_t j, uint8_t haslower, double lower, uint8_t hasupper, double upper);
  // A right-hand side of a loaded problem, refused as put_bound is.
  int32_t put_rhs(int32_t i, double value);
  // The sizes of the terms the caller folded into the right-hand sides
  // (one per row, finite and nonnegative), which the certificate checks
  // count with b; null drops them.
  int32_t put_rhs_sizes(const double *sizes);
  // The widest violation the caller's own check of a point allows each
  // column's bounds (numvar values) and each row's equation (numcon
  // values), in the problem's units, finite and nonnegative: the engine's
  // tolerances stay its own, but a basic column that the rounding of large
  // terms pins beyond its bound may widen its tolerance up to that room
  // (the caller judges the point on its own data). Null drops them.
  int32_t put_feas_room(const double *cols, const double *rows);
  int32_t put_cfix(double cfix);
  int32_t get_numcon() const { return problem.numcon; }
  int32_t get_numvar() const { return problem.numvar; }
  void put_callback(void *handle, simtask_cbfunc func);
  int32_t get_callback_exitcode() const { return info.iinf[SIM_IINF_TRM_USERCALLBACK_EXITCODE]; }

  // Hot start from column statuses (one per variable, 255: not given) and
  // optional x, y and s; y is used only with s.
  int32_t load_hotstart(const uint8_t *colsta, const double *x, const double *y, const double *s);
  void load_hotstart_impl(const uint8_t *colsta, const double *x, const double *y, const double *s);
  // The same from the state of another task (simstate_load_source): map[j]
  // is the source's variable for variable j (-1 or past the source's
  // variables: none). A column without a given status takes its
  // counterpart's; the rows' unit columns take the source's when the row
  // counts agree. Whatever of the source's state still fits is taken over
  // rather than made again: its basis factor, its dual gradient-score
  // weights, its row-wise copy of the matrix and its column norms. A
  // source without a state (or one that never had a basis), or with a
  // state of the other number type, gives load_hotstart.
  int32_t load_hotstart_basis(simtask *source, const int32_t *map, const uint8_t *colsta,
                              const double *x, const double *y, const double *s);
  void load_hotstart_basis_impl(simtask *source, const int32_t *map, const uint8_t *colsta,
                                const double *x, const double *y, const double *s);
  // Hot start from the engine's statuses of all numvar + numcon columns
  // (the rows' unit columns after the caller's) as the engine loads them
  // (BS basic), without marks for the dual purification; x, y and s (of
  // the variables, as load_hotstart) optional.
  int32_t load_hotstart_statuses(const uint8_t *start, const double *x = nullptr,
                                 const double *y = nullptr, const double *s = nullptr);
  void drop_state();

  int32_t get_solsta(int32_t *solsta);
  int32_t get_solsta_impl();
  int32_t get_colsta(uint8_t *colsta);
  void get_colsta_impl(uint8_t *colsta);
  int32_t get_basis(int32_t *basis);
  void get_basis_impl(int32_t *basis);
  bool has_primal_impl() const;
  bool has_dual_impl() const;
  bool has_primal() const { return has_primal_impl(); }
  bool has_dual() const { return has_dual_impl(); }
  int32_t get_x(double *x);
  int32_t get_y(double *y);
  int32_t get_s(double *s);
  int32_t get_slx_sux(double *slx, double *sux, double *maxfree);
  template <class T>
  void get_x_impl(T *x);
  template <class T>
  void get_y_impl(T *y);
  template <class T>
  void get_s_impl(T *s);

  void push_step(int32_t code);
  int32_t finish();
  void finish_impl();
  // stopreason receives a sim_stopreason (SIM_TRME_END when the run raised).
  int32_t optimize(int32_t *stopreason);
  int32_t optimize_impl();
  // The steps of a run of the given optimizer (-1: the setting OPTIMIZER)
  // from the state's basis (warm) or a crash basis, and the run of the
  // planned steps through the double and double-double states.
  void push_run_steps(bool warm, int32_t opt = -1);
  // A run of the other simplex (opt: 1 dual, 2 primal) from a crash basis
  // after a run that stopped with r (NUMERICAL_PROBLEM): its stop reason
  // when it ends final, else r with the first run's state back.
  int32_t other_simplex(int32_t r, int32_t opt);
  int32_t run_states();
  // Prints the solution summary of the current state; print_summary
  // raises what print_solution_summary returns as a code.
  int32_t print_solution_summary();
  void print_summary();

  // Internal steps, public for the run and the tests. make_state's
  // generator starts from rand_from when given (see simstate_create).
  // With rows clear the view's row-wise copy is left to the caller
  // (lopro_build).
  void make_state(const uint64_t *rand_from = nullptr, bool rows = true);
  int64_t step_stamp() const;
  int32_t step_depth() const;
  int32_t step_code(int32_t i) const;
  // The step machine of the state's number type: runs the top step until
  // the stack is empty, a step stops the run, or a step asks for the
  // double-double state (switch_request set, switch_type the number type).
  template <class R>
  int32_t simalg_run(simtask_state<R> &st, bool &switch_request, int32_t &switch_type);
  // Runs the top step once; 0: the machine goes on.
  template <class R>
  int32_t simalg_runalg(simtask_state<R> &st, bool &switch_request, int32_t &switch_type);

private:
  // The step runners (0: the machine goes on, else a stop reason).
  template <class R>
  int32_t simalg_seek_optimal_dual(simtask_state<R> &st, bool cold);
  template <class R>
  int32_t simalg_seek_optimal_primal(simtask_state<R> &st, bool cold);
  // The crash steps DUALCRASH and PRIMALCRASH: a new engine state on the
  // basis of crash_rows as the rule of dual_crash_rule, primal_crash_rule
  // fills it (0).
  template <class R>
  int32_t simalg_dual_crash(simtask_state<R> &st);
  template <class R>
  int32_t simalg_primal_crash(simtask_state<R> &st);
  // Makes sure crash_rows exists, filled once with the rows' logicals.
  template <class R>
  void simalg_crash_rows(simtask_state<R> &st);
  template <class R>
  int32_t simalg_dual_phase1(simtask_state<R> &st, int32_t mode);
  template <class R>
  int32_t simalg_dual_phase2(simtask_state<R> &st);
  template <class R>
  int32_t simalg_dual_purify(simtask_state<R> &st, bool seek_optimal, int32_t arg);
  template <class R>
  int32_t simalg_dual_purify_certificate(simtask_state<R> &st, int32_t arg);
  template <class R>
  int32_t simalg_dual_purify_ray(simtask_state<R> &st, int32_t arg);
  template <class R>
  int32_t simalg_release_dualray(simtask_state<R> &st);
  template <class R>
  int32_t simalg_primal_boundedray(simtask_state<R> &st);
  template <class R>
  int32_t simalg_primal_phase1(simtask_state<R> &st);
  template <class R>
  int32_t simalg_primal_phase2(simtask_state<R> &st);
  template <class R>
  int32_t simalg_primal_phase(simtask_state<R> &st, bool phase1);
  template <class R>
  int32_t simalg_primal_purify(simtask_state<R> &st, int32_t mode);
  template <class R>
  bool propagation_certificate(simtask_state<R> &st);
  template <class R>
  int32_t simalg_release_restrict(simtask_state<R> &st);
  template <class R>
  int32_t simalg_fresh_dual(simtask_state<R> &st);
  template <class R>
  int32_t simalg_fresh_primal(simtask_state<R> &st);
  template <class R, class F>
  int32_t simalg_fresh_point(simtask_state<R> &st, int32_t stamp, int32_t na, F &&recompute);
  template <class R>
  bool simalg_phase2_shortcut(simtask_state<R> &st);
  template <class R>
  bool simalg_primal_feasible_start(simtask_state<R> &st);
  template <class R>
  void simalg_gradient_view(simtask_state<R> &st);
  template <class R>
  simloop simalg_dual_call(simtask_state<R> &st, simloop (*fn)(simstate<R> &));
  template <class R>
  int32_t simalg_setback_or_boost(simtask_state<R> &st, int32_t reason, bool repair);
  template <class R>
  void simalg_push_step(simtask_state<R> &st, int32_t code, int32_t tag, int64_t value);
  template <class R>
  void simalg_pop_step(simtask_state<R> &st, bool release);
  template <class R>
  void simalg_mark_fixed(simtask_state<R> &st);
  // Whether a double run may hand over to double-double.
  bool boost_possible() const;
  // The run's engine state (see task.cpp) and the calls on it.
  template <class R>
  void engine_prepare(simtask_state<R> &st, bool crash, const int32_t *cand = nullptr);
  // Gives a new engine state the singleton column of each row
  // (simstate_save_rowlist), its work charged to the tick counter.
  template <class R>
  void save_rowlist(simstate<R> &alg);
  template <class R>
  simloop engine_call(simtask_state<R> &st, const std::function<simloop(simstate<R> &)> &fn);
  template <class R>
  int32_t engine_publish(simtask_state<R> &st, simloop out);
  // adopt runs on the new engine state once its basis is loaded and
  // before it is factored, after once it is factored.
  template <class R>
  void hotstart(simtask_state<R> &st, const std::vector<uint8_t> &start, const uint8_t *given,
                const double *x, const double *y, const double *s,
                const std::function<void(simstate<R> &)> &adopt = {},
                const std::function<void(simstate<R> &)> &after = {});
  template <class RS, class RN>
  friend void simstate_load_source(simtask &task, simtask &source, simtask_state<RS> &src,
                                   const int32_t *map, const uint8_t *colsta, const double *x,
                                   const double *y, const double *s);
  void hotstart_holder(const std::vector<uint8_t> &start, const uint8_t *given, const double *x,
                       const double *y, const double *s);
  void switch_to_r128();
  void end_callback();
  void check_type() const;
  void check_mutable() const;
};

// The end-of-run values: the figures the caller sees (TASKVIEW_*) from the
// information sources the record names, and with INTERNALVIEW set the
// engine's own (INTERNALVIEW_*).
void simalg_publish_views(simtask_info &info);
// One figure of an information source (1 dual infeasibility, 2 dual
// objective, 3 the negated dual objective floored at 0, 4 primal
// infeasibility, 5 primal objective); -1.0 and *unavailable set when the
// figure is not valid (source 0: never).
double simstate_taskview_value(const simtask_info &info, int32_t source, bool *unavailable);

// Closes an open run of a state: the planned steps are unwound (a
// transform the engine cannot undo is SIM_RES_INTERNAL). simstate_close
// does it for the holder's state and never fails.
template <class R>
void simstate_unwind(sysenvt *sys, simtask_state<R> &st, simtask_info *info);
void simstate_close(sysenvt *sys, simstate_holder &holder);

// Creates a task (null on any failure) and frees it (a null task is
// ignored; the pointer is nulled).
simtask *simtask_create(sysenvt *sysenv, struct bufenv *bufenv, struct bufenv *zbufenv,
                        const char *file, int line, const simtask_settings *settings);
void simtask_free(simtask **task, const char *file, int line);

// The run of simtask_optimize on a task made without a problem (its
// settings as simtask_settings_from_knobs gives them): the problem loaded,
// the hot start from start (numvar + numcon statuses) or none, the task's
// optimize, and its state read back into result.
int32_t simtask_optimize_task(simtask &task, const simlp_input &problem, const uint8_t *start,
                              simtask_result &result);

// A solve with the basis of a task's state for callers outside the engine.
// transpose set: Bᵀ z = r, r indexed by basis position, z by row (a unit r
// = e_k gives row k of B⁻¹); clear: B z = r, r by row, z by position. B is
// the basis of the caller's unscaled columns; a position held by a row's
// unit column counts as that unit column. Sparse in and out: the output
// lists the rows (positions) it writes.
struct simfactor_solve_request {
  uint8_t transpose = 0;
  int32_t *result = nullptr;
  int32_t rhs_nz = 0;
  const int32_t *rhs_idx = nullptr;
  const double *rhs_val = nullptr;  // dense, indexed as the right-hand side
  int32_t *out_nz = nullptr;
  int32_t *out_idx = nullptr;
  double *out_val = nullptr;  // dense; entries not listed are left as they were
};

// Returns a sim_trmcode (0 OK, SIM_TRM_NOFACTOR without a factored basis)
// and stores it in *req.result. The solve works in the state's number type
// in two sparse stages, the intermediate in the factor's own work vector:
// the right-hand side enters the state's work vector at its listed entries
// (widened for double-double numbers); doubles take the general sparse
// solve of the first part (Uᵀ, or L) and then the other part through its
// column storage (simfactor_lstage, simfactor_ustage), double-doubles both
// parts through their column storage (forwards simfactor_ftran); and
// simstate_factor_solve_narrow hands the listed result back.
template <class R>
int32_t simstate_factor_solve(simfactor_solve_request &req, simtask_state<R> &st);
// The last step of a solve, on every way out and never raising: with ok
// set, each of the count entries of list (rows or positions of the
// state's work vector) whose value times its scale (scale[i], or 1 without
// scale) is not zero is written to the request's output (narrowed to a
// double) and listed; then the work vector is cleared: at the listed
// entries and at the right-hand side's, or wholly when the solve failed.
template <class R>
void simstate_factor_solve_narrow(simfactor_solve_request &req, simtask_state<R> &st, bool ok,
                                  const int32_t *list, int32_t count,
                                  const std::vector<double> &scale) noexcept;
// Dispatches on the task's number type and adds the work of the solve to
// the task's tick counter; SIM_TRM_NOFACTOR without a state.
int32_t simtask_factor_solve(simtask &task, simfactor_solve_request &req);

#endif
