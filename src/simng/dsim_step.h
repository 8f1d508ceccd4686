// The long-step dual ratio test with bound flipping. Given the leaving row's
// pivot row (entries signed for the direction of the leaving variable) the
// test chooses the entering column: the breakpoints of the dual objective
// along the dual ray, each relaxed by TOL_HARRIS over its pivot size; boxed
// columns whose breakpoints come early are passed by flipping them to their
// other bound while the budget (a share of the slope, which starts at the
// leaving row's infeasibility) lasts; among the breakpoints within the
// smallest relaxed one that cannot be flipped, the best score
// 100^(θ/u)·|α|/‖a‖ enters.
//
// The record lives for one test (dsim_step::select); its arrays are the
// caller's work storage, kept between tests so that a test allocates
// nothing once they are large enough.
#ifndef ZOLMA_SIMNG_DSIM_STEP_H
#define ZOLMA_SIMNG_DSIM_STEP_H

#include <cstdint>
#include <vector>

#include "simng/simcodes.h"

// A flip candidate of the heap that dsim_step::init keeps: its relaxed
// breakpoint beside its position, so that the heap's comparisons read the
// entries they move.
struct dsim_flip_entry {
  double relaxed;
  int32_t i;
};

// The work arrays of the test, one entry per candidate.
struct dsim_step_work {
  std::vector<double> theta, drop, relaxed;
  std::vector<int32_t> fliplist;
  // The heap of dsim_step::init, a max-heap by relaxed breakpoint.
  std::vector<dsim_flip_entry> heap;
  // Every flip candidate (the first dsim_step::nall entries), of which
  // fliplist may keep only the first ones by relaxed breakpoint
  // (dsim_step::init).
  std::vector<int32_t> allflips;
  // The candidates whose breakpoint the test kept (theta set), in order:
  // the first dsim_step::nkept entries. Both arrays only grow, so that a
  // test writes its entries without a check of their room.
  std::vector<int32_t> kept;
  // The ranges still to be sorted of the lazy ordering of the flip list.
  std::vector<int32_t> ranges;
};

// Emits the positions of list (n entries) in ascending key order, sorting
// only as far as the caller reads: an introspective quicksort taking the
// left part first, insertion sort below 24 entries, the ninther as pivot
// above 128 entries and heapsort after ⌊log2 n⌋ unbalanced partitions.
// Equal keys come in no defined order. ranges is scratch.
class dsim_lazy_order {
public:
  dsim_lazy_order(int32_t *list, int32_t n, const double *key, std::vector<int32_t> &ranges);
  // The next entry in key order, or -1 after the last one.
  int32_t next();

private:
  int32_t *a;
  const double *key;
  std::vector<int32_t> &ranges;  // (lo, hi, depth) triples, the leftmost range last
  int32_t done = 0, ready = 0;
  void prepare();
  void insertion(int32_t lo, int32_t hi);
  void heapsort(int32_t lo, int32_t hi);
  int32_t median3(int32_t i, int32_t j, int32_t k) const;
};

// The inputs of one test.
struct dsim_step_input {
  const uint8_t *colsta = nullptr;            // statuses per column
  const double *lo = nullptr, *up = nullptr;  // bounds per column
  const double *norm = nullptr;               // column norms (null: 1 each)
  double leaving_s = 0.0;                     // the leaving variable's reduced cost
  double tol_harris = 0.0, tol_breakpoint = 0.0, tol_s_ray = 0.0;
  int32_t leaving = -1;   // the leaving variable
  int32_t direction = 0;  // 1: it lies above its upper limit
  int32_t ncand = 0;
  // The entries of the pivot row the candidates were taken from, which the
  // tick charge counts (−1: ncand); the caller may leave out entries that
  // cannot be breakpoints.
  int32_t nrow = -1;
  // Every candidate may break (dsim_step::may_break holds for its status
  // and pivot; the caller left out the others): the statuses are not read
  // again.
  bool breakable = false;
  const int32_t *index = nullptr;  // the candidates' columns
  const double *pivot = nullptr;   // their pivots, signed for the direction
  const double *dj = nullptr;      // their reduced costs
};

// The result of a test: the entering column (−1: none), its pivot and the
// columns to flip, by the sign of their signed pivots.
struct dsim_step_result {
  int32_t entering = -1;
  double pivot = 0.0;
  double theta = 0.0;  // the entering breakpoint
  double slope = 0.0;  // what is left of the budget after the flips
  std::vector<int32_t> flip_pos, flip_neg;
};

struct dsim_step {
  const dsim_step_input &in;
  dsim_step_work &w;
  double largest = 0.0;   // v: the largest eligible |pivot|
  double smallest = 0.0;  // the smallest breakpoint met
  double bound = 0.0;     // u: the Harris bound
  double budget = 0.0;    // S'
  double self_theta = 0.0;
  bool self = false;  // the leaving variable offers its own breakpoint
  int32_t nflips = 0;
  int32_t nkept = 0, nall = 0;     // the entries of w.kept and w.allflips
  const int32_t *flips = nullptr;  // the walked list: its first nflips entries flip
  int64_t ticks = 0;

  dsim_step(const dsim_step_input &input, dsim_step_work &work) : in(input), w(work) {}
  // Whether an entry with signed pivot a of a column with status sta can
  // be a breakpoint (its size aside): a nonbasic column that may move off
  // the bound it lies at (EQ never, SB both ways). A caller may leave out
  // the other entries.
  static bool may_break(uint8_t sta, double a)
  {
    if (sta == SIM_EQ || sim_colsta_basic(sta)) return false;
    return a < 0.0 ? !sim_colsta_atupper(sta) : !sim_colsta_atlower(sta);
  }
  // The breakpoints, the bound and the kept flip list for the budget S'.
  void init(double budget_s);
  bool walk(int32_t *list, int32_t n, bool watch);
  // The test for the initial slope S (budget 0.95·S − 0.01): the entering
  // column and the flips into res; rand is the state's generator word,
  // drawn from only when the bound is not positive.
  static int32_t select(const dsim_step_input &in, dsim_step_work &work, double slope,
                        uint64_t &rand, dsim_step_result &res, int64_t *ticks);

  // 100^x approximated from the exponent bits (x·log2 100 split into its
  // integer part n, clamped to −1023..1024, and fraction f; (1 + f·(ln 2 +
  // f·0.2402265069591007))·2^n).
  static double pow100(double x);
};

#endif
