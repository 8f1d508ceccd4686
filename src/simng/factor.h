// The basis factor of the simplex engine: B = L·U from the lux object,
// kept up to date through the basis changes by the lux column replacement
// (Forrest–Tomlin: each change appends one row eta to the factor and moves
// the changed pivot to the end of U's order). Positions 0..m-1 of the basis
// are the columns of B in the order they were loaded; a vector "by row" is
// indexed by the rows of A, a vector "by position" by the positions of B.
//
//   ftran: B x = b   (b by row in, x by position out, in place)
//   btran: Bᵀ x = b  (b by position in, x by row out, in place)
//
// The solves take dense vectors but work sparsely: the right-hand side's
// nonzeros are listed and the lux solves visit only the positions they
// reach when that is cheaper than a sweep (hypersparse solves).
//
// An ftran with keep set saves the entering column after L and the etas
// (the spike); update() then replaces the basis column at a position by
// it. A replacement the factor judges unstable is refused: update()
// returns false and the caller factors again.
//
// A rank-deficient basis is repaired: each unpivoted position gets the
// logical column of an unpivoted row, and factor() reports the exchanges.
// Failures of the lux object other than rank deficiency throw
// simfactor_error with the lux code.
#ifndef ZOLMA_SIMNG_FACTOR_H
#define ZOLMA_SIMNG_FACTOR_H

#include <cstdint>
#include <limits>
#include <vector>

#include "lux/lux.h"
#include "simng/import/number.h"
#include "simng/lopro.h"

struct sysenvt;

struct simfactor_error {
  int32_t code;
};

// The basis columns as the factor was last loaded with them, in two
// buffers: the current one holds at position i the whole column head[i]
// of the view (length[i] entries from start[i], the columns back to back
// in position order from entry 0, a logical as its single +1). A refresh
// for a new basis list fills the other buffer, copying the columns of
// unchanged positions from the current one in runs and gathering only the
// changed ones from the view, and makes it current. The first refresh
// reserves both buffers for the largest basis the view can have (the
// basis-cache bound) and gathers every column.
struct simfactor_cache {
  struct buffer {
    std::vector<int32_t> basis, length;
    std::vector<int64_t> start;
    std::vector<int32_t> rows;
    std::vector<double> values;
  };
  int32_t current = 0;
  buffer buf[2];
  // The view the buffers were filled from (another view, or one of other
  // sizes, starts the buffers afresh).
  const lopro *view = nullptr;
  int32_t view_n = -1;
  int64_t view_nz = -1;
  // The work of the refreshes in ticks (44 per copied and 160 per gathered
  // position, 24 per entry moved).
  int64_t ticks = 0;

  void refresh(const lopro &lp, const int32_t *head);
  const buffer &now() const { return buf[current]; }
};

// The basis-cache bound of a view: the entries of its m longest columns
// (logicals counting one each), which no basis exceeds.
int64_t simfactor_cache_bound(const lopro &lp);

// The factor work object of the two-stage solves through it: the solve
// leaves its intermediate (the column after L, or the row after Uᵀ) in vec,
// its nonzeros listed in list (count of them), where the caller may read
// it until the next solve through the object.
template <class R>
struct simfactor_work {
  std::vector<R> vec;  // kept zero outside its list
  std::vector<int32_t> list;
  int32_t count = 0;

  void init(int32_t dim)
  {
    vec.assign(static_cast<size_t>(dim > 0 ? dim : 1), R(0.0));
    list.assign(vec.size(), 0);
    count = 0;
  }
  // Releases the storage; a released object may be released again.
  void release()
  {
    std::vector<R>().swap(vec);
    std::vector<int32_t>().swap(list);
    count = 0;
  }
};

// Entries below this magnitude are dropped from the results of the
// factor's sparse solves: far below anything the loops can act on in
// either number type.
template <class R>
constexpr double simfactor_solve_drop()
{
  return sizeof(R) == sizeof(double) ? 1e-14 : 1e-30;
}

// Gives a vector's memory back (clear() keeps it).
template <class T>
void sim_release_vector(std::vector<T> &v)
{
  std::vector<T>().swap(v);
}

// Empties the listed entries of a solve's intermediate on every way out,
// also when a stage fails, so that the next solve finds it all zero.
template <class R>
struct simfactor_clearguard {
  std::vector<R> &mid;
  const std::vector<int32_t> &list;
  int32_t &count;
  ~simfactor_clearguard()
  {
    for (int32_t k = 0; k < count; ++k) mid[list[k]] = 0.0;
    count = 0;
  }
};

// The problem data the engine factors and prices are the view's doubles,
// known to a unit in their last place: a value below SIM_ROUNDING_ULPS
// such units of the largest term it is made of is their rounding, not a
// number the engine may act on (a double-double factor or ratio test can
// compute it to many more digits, but the digits are those of the
// rounding). sim_rounding_floor gives that floor for the largest term.
constexpr double SIM_ROUNDING_ULPS = 16.0;
inline double sim_rounding_floor(double largest)
{
  return SIM_ROUNDING_ULPS * std::numeric_limits<double>::epsilon() * largest;
}

template <class R>
struct simfactor {
  using V = typename simlux_value<R>::type;

  sysenvt *sys = nullptr;
  luxt<V> *lu = nullptr;
  int32_t m = 0;
  int32_t nupdates = 0;  // column replacements since the last factor
  int64_t work = 0;      // work units the lux object reported
  simfactor_cache cache;  // the columns of the basis last loaded
  // The pivot-tolerance control's counters (a raise is pending after
  // raise_countdown factors; raise_period grows with each raise in a
  // streak) and the lux options as the set-up left them, so that raised
  // options can be restored: integer option 4, the relative pivot
  // threshold (double option 3) and double option 6.
  int32_t raise_countdown = 0, raise_period = 1, raise_streak = 0;
  int32_t lux_iopt4 = 0;
  double pivtol = 0.0, lux_dopt6 = 0.0;
  // Byte sizes of the solves' value and index work areas.
  int64_t vwork_size = 0, iwork_size = 0;
  // Sparse-solve buffers: index work (the largest the solves ask for, 16
  // bytes per row plus 128 for the stage solves through the column
  // storage), accumulator (kept zero; the marks of the stage solves), an
  // intermediate vector (kept zero) with its list, and the list of a
  // right-hand side.
  std::vector<unsigned char> iwork, acc, vwork;
  std::vector<R> mid, unit;
  std::vector<int32_t> midlist, xlist, rhslist;
  int32_t nres = 0;  // entries of xlist the last solve listed
  // The spike of the last ftran with keep set (kept zero outside its list).
  std::vector<R> spike;
  std::vector<int32_t> spikelist;
  bool havespike = false;
  // Uᵀy = e_upos from the last btran of a unit vector (kept zero outside
  // its list; upos -1 when there is none).
  std::vector<R> urow;
  std::vector<int32_t> ulist;
  int32_t upos = -1;

  simfactor() = default;
  simfactor(const simfactor &) = delete;
  simfactor &operator=(const simfactor &) = delete;
  ~simfactor();

  void create(sysenvt *env, int32_t dim);
  // Factors the columns head[0..m-1] of the view. Positions that had to be
  // repaired get logical columns: their old columns are appended to
  // *dropped, and head is updated.
  void factor(const lopro &lp, int32_t *head, std::vector<int32_t> *dropped);
  // Factors the columns head[0..m-1] of the view without a repair; the
  // lux code (LUX_RANKDEF for a rank-deficient basis, whose factor the
  // caller may complete with lux_repairsingular).
  int32_t factor_only(const lopro &lp, const int32_t *head);
  // One factorization of head[0..m-1] (a position holding −1 loads an
  // empty column) with strict pivoting (relative
  // threshold 1, absolute tolerance 0.01, lux integer option 4 set; the
  // options are restored on every way out) and no repair: a rank-deficient
  // basis returns SIM_TRM_SINGULAR, for repair_singular. Returns the
  // termination code.
  int32_t recompute_strict(const lopro &lp, const int32_t *head);
  // After a factorization that returned SIM_TRM_SINGULAR: completes the
  // factor with the logical column of each unpivoted row at each unpivoted
  // position, both in increasing order. *count gets the number of pairs,
  // positions[k] the position and slacks[k] the logical now standing there
  // (m entries each); the caller puts them into its basis list. Returns the
  // termination code of the repair.
  int32_t repair_singular(const lopro &lp, int32_t *count, int32_t *positions, int32_t *slacks);
  // True when no column has been replaced since the last factorization, or
  // when the factor's L part, the replacements' rows included, is empty.
  bool is_fresh() const;
  void ftran(R *x, bool keep = false);
  // ftran of a right-hand side whose nonzeros are listed (nb positions of
  // list, every other entry of x zero), which spares the sweep for them.
  void ftran(R *x, const int32_t *list, int32_t nb, bool keep = false);
  void btran(R *x);
  // btran of a right-hand side whose nonzeros are listed, as for ftran.
  void btran(R *x, const int32_t *list, int32_t nb);
  // The nonzeros of the last solve's result, by position (ftran) or row.
  const int32_t *result() const { return xlist.data(); }
  int32_t nresult() const { return nres; }
  // Replaces the basis column at position r by the column of the last
  // ftran with keep set. False when the factor refused the replacement
  // (unstable) or ran out of room: the caller must factor again.
  // update_trm tells which: SIM_TRM_OK after a replacement,
  // SIM_TRM_NUMERICAL_PROBLEM for an unstable one, SIM_TRM_RECOMPUTE when
  // the update file is full, SIM_TRM_NOFACTOR without a kept spike.
  bool update(int32_t r);
  int32_t update_trm = 0;
  // The lux call of update(): replaces the column at position r with the
  // row of U⁻¹ in urow/ulist and the spike in spike/spikelist, and clears
  // both vectors. Returns the termination code: OK, NUMERICAL_PROBLEM for
  // a replacement lux refuses as unstable, RECOMPUTE when its update file
  // is full (a fresh factor makes room).
  int32_t replace_column(int32_t r);
  // Forgets the spike of the last ftran with keep set: an update() before
  // the next such ftran is refused.
  void drop_spike();
  // Two-stage solves with the intermediate in the work object: B x = b
  // (ftran_via; b by row in x, its nonzeros listed in list, nb of them;
  // x by position out) and Bᵀ y = c (btran_via; c by position in, y by row
  // out). The result's nonzeros are listed by result(). Returns the
  // termination code.
  int32_t ftran_via(R *x, const int32_t *list, int32_t nb, simfactor_work<R> &wk);
  int32_t btran_via(R *y, const int32_t *list, int32_t nb, simfactor_work<R> &wk);
  // B x = b where only the entries that the nwant positions of want need
  // are computed (b by row in the dense b, its nonzeros listed in list, nb
  // of them, left as it is): x (by position, zero on entry) gets them,
  // xidx the *nx computed positions whose values pass the drop tolerance.
  // The intermediate after L goes to wk when given. Returns the
  // termination code.
  int32_t ftran_partial(const R *b, const int32_t *list, int32_t nb, int32_t nwant,
                        const int32_t *want, int32_t *nx, R *x, int32_t *xidx,
                        simfactor_work<R> *wk);
  // Dense solves over all n positions: B x = b (ftran_dense) and Bᵀ y = c
  // (btran_dense), the input left as it is. n must be the dimension of the
  // factored basis, else SIM_RES_INTERNAL. Returns the termination code of
  // the solve (SIM_TRM_OK, or SIM_TRM_NOFACTOR before the first factor).
  int32_t ftran_dense(int32_t n, const R *b, R *x);
  int32_t btran_dense(int32_t n, const R *c, R *y);
  int32_t netas() const { return nupdates; }
  // Exchanges everything but the work counter with another factor of the
  // same number type (a hot start takes over the factor of another
  // state's basis). Neither column cache is trusted afterwards: the next
  // factorization of each gathers its columns from its own view.
  void exchange(simfactor &other) noexcept;

  // The refactorization-for-speed rule of the dual loops. Each iteration
  // is charged with the factor work of its solves and its update beyond
  // that of the first iteration after the factorization; the mean over the
  // iterations since the factorization, the factorization's own work
  // included, falls while the factorization is paid off and rises once
  // the grown factor costs more per solve than a new one would. The third
  // update at which the mean lies more than 3 % above its best value, with
  // no new best in between, says that a new factorization pays. Counted in
  // the lux object's work units, so the decision does not depend on timing.
  struct speed_rule {
    static constexpr double HUGE_MEAN = 1.7976931348623157e308;
    int64_t ticks_at_fresh_factor = 0, ticks_at_fresh_iter = 0;
    int64_t ticks_since_refactor = 0, iter_since_refactor = 0;
    int64_t work_at_iter = 0;  // work when the iteration's solves began
    double best_tickmean = HUGE_MEAN;
    int32_t streak = 0;
  } speed;
  // An iteration of a dual loop starts: its factor work counts from here.
  void iteration_start() { speed.work_at_iter = work; }
  // After a successful update(): the iteration's work enters the rule;
  // true when the rule says a new factorization pays.
  bool refactor_pays();

private:
  // A factorization that did w work units starts the speed rule afresh.
  void fresh_speed(int64_t w);
  // flag 1: B x = b, else Bᵀ x = b; keep saves the spike of B x = b.
  // list (nb entries) lists b's nonzeros; null: b is swept for them.
  void solve(int32_t flag, R *x, bool keep, const int32_t *list = nullptr, int32_t nb = 0);
  int32_t solve_dense(int32_t flag, int32_t n, const R *in, R *out, long long line);
  int32_t solve_via(int32_t flag, R *x, const int32_t *list, int32_t nb, simfactor_work<R> &wk,
                    long long line);
  // Loads head[0..m-1] and factors it; returns the lux code. load_cached
  // hands over the columns of the cache after refreshing it for head (a
  // complete basis); load_direct gathers them from the view into scratch
  // arrays, a position holding −1 giving an empty column, and leaves the
  // cache as it is (for the incomplete bases of the crash start).
  int32_t load_cached(const lopro &lp, const int32_t *head, int64_t &w);
  int32_t load_direct(const lopro &lp, const int32_t *head, int64_t &w);
  // The pivot-threshold control after a factorization attempt (good: no
  // rank deficiency): a factor whose largest L entry or U ratio (the
  // largest |u_ij / u_jj|) exceeds 1e6 is badly scaled, its solves wrong by
  // far more than rounding (a banded basis of 19599 rows factored at the
  // default threshold 0.01 had a U ratio of 1.5e18 and solved B x = b to
  // a residual of 3). A first detection raises the thresholds (lux options
  // 3 and 6, and 4 for the singleton phases) for a period of factors, the
  // repeat included; inside the period a factor still badly scaled raises
  // them further. Each detection lengthens the next period, each clean
  // factor at the defaults shortens it; the period's last factor restores
  // the defaults. True when the attempt is to be repeated.
  bool raise_thresholds(bool good);
  // The columns handed to lux are the view's doubles: a pivot below the
  // rounding floor of the largest basis entry is their rounding, not a
  // rank of the basis. A double factor's absolute tolerance lies above
  // that floor on any view of moderate entries; a double-double one
  // accepts pivots down to 1e-20 and took the rounding of a column made
  // twice another basic one (the two scaled apart) for a pivot of 8e-17,
  // which left a singular basis regular. rounding_floor gives the floor of
  // the columns' values; below_rounding tells whether the factor just made
  // has a pivot under a floor that lies above its absolute tolerance (the
  // factor is then made again with the tolerance at the floor, and
  // repaired).
  double rounding_floor(const std::vector<double> &values);
  bool below_rounding(const std::vector<double> &values);
  // Puts the packed columns to lux, ends the input and factors.
  int32_t load_columns(const int32_t *length, const std::vector<int32_t> &rows,
                       const std::vector<double> &values, int64_t &w);
};

// The engine's set-up of a basis factor for capacity rows: the lux object
// with the engine's pivot thresholds and work areas (simfactor::create),
// and lux double option 10, the work between two progress calls of the
// lux object, from the engine's progress-alive interval in ticks.
template <class R>
void simfactor_create(simfactor<R> &fac, sysenvt *sys, int32_t capacity, int64_t alive_ticks);
// Releases the lux object and every buffer of the factor, which may then
// be created again. Never fails; a released factor may be released again.
template <class R>
void simfactor_release(simfactor<R> &fac) noexcept;

// The stages of a solve through the column storage of the factor's L part
// (L and the etas) and U part. The right-hand side (*nb listed positions of
// b) is consumed: it comes back all zero with *nb 0. The result is
// scattered into x, its *nx positions listed in xidx; values below tol in
// magnitude are dropped. Flag 1 solves with the factor's part, any other
// value with its transpose. The work the lux object reports is added to
// *ticks (when given) and to the factor's work. Returns the termination
// code (a lux failure other than those with a termination code raises).
template <class R>
int32_t simfactor_lstage(simfactor<R> &fac, int32_t flag, double tol, int32_t *nb, R *b,
                         int32_t *bidx, int32_t *nx, R *x, int32_t *xidx, int64_t *ticks);
template <class R>
int32_t simfactor_ustage(simfactor<R> &fac, int32_t flag, double tol, int32_t *nb, R *b,
                         int32_t *bidx, int32_t *nx, R *x, int32_t *xidx, int64_t *ticks);
// B x = b through both stages (L, then U, each with flag 1), the
// intermediate in the factor's own work vector (left all zero). b is
// consumed as by the stages; x may be b itself.
template <class R>
int32_t simfactor_ftran(simfactor<R> &fac, double tol, int32_t *nb, R *b, int32_t *bidx,
                        int32_t *nx, R *x, int32_t *xidx, int64_t *ticks);

#endif
