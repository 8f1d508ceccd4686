// The ratio test of the primal simplex step. Given the solved entering
// column α (a unit step of the entering column changes the basic value of
// row i by −dir·αᵢ) the test chooses how far the entering column moves and
// which basic column leaves:
//
//   - pass 1 gives the Harris bound: the least ratio at which a basic
//     column within its bounds reaches its bound relaxed by its share of
//     the Harris tolerance; in phase 1 it also lists the breakpoints, the
//     ratios at which infeasible basic columns return to the bound they
//     violate (an infeasible column blocks only at its far bound);
//   - with breakpoints (phase 1, long step) the step passes them, within
//     the Harris bound, while the phase-1 slope (the entering reduced cost
//     plus the pivot magnitudes passed) stays below −slope_tol; the
//     breakpoint that ends it leaves, or the latest one before it whose
//     pivot is at least 1% of the largest passed (the largest passed
//     itself took 2.4% more primal iterations over netlib; passing the
//     bounds of feasible columns too, which then leave them, 5.5% more);
//     the passing ends, by the same rule for the breakpoint that leaves,
//     once the work of the test reaches its budget;
//   - else the entering column's own bound, when it lies within the Harris
//     bound, wins (a bound flip, ties included);
//   - else pass 2 takes, among the rows whose exact ratio lies within the
//     Harris bound, the one with the largest pivot (the first of equals);
//     those rows are the ties.
//
// Entries below the pivot tolerance are passed over and listed (their
// basic columns are not vouched for: the caller may check a step against
// them). No bound at all is an unbounded
// direction; a bound with no row within it (pass 2 finding none) is the
// caller's trouble.
//
// The record lives for one test; its lists are the caller's work storage,
// kept between tests so that a test allocates nothing once they are large
// enough.
#ifndef ZOLMA_SIMNG_PSIM_STEP_H
#define ZOLMA_SIMNG_PSIM_STEP_H

#include <cstdint>
#include <limits>
#include <vector>

// The inputs of one test.
template <class R>
struct psim_step_input {
  int32_t nlist = 0;
  const int32_t *list = nullptr;  // the rows of α's nonzeros
  const R *col = nullptr;         // α by row
  const int32_t *head = nullptr;  // basic column of each row
  const R *x = nullptr;           // values per column
  const double *lo = nullptr, *up = nullptr;
  // A column's feasibility tolerance: tol[j]·scale1·scale2 (in this order).
  const double *tol = nullptr;
  double scale1 = 1.0, scale2 = 1.0;
  // The share of a column's feasibility tolerance that relaxes its bound.
  double harris_share = 1.0;
  double piv = 0.0;  // least pivot magnitude
  int32_t dir = 1;   // +1: the entering column increases
  // The distance of the entering column to the bound it moves toward (∞:
  // none) and the magnitude of its reduced cost (the phase-1 slope).
  double delta = std::numeric_limits<double>::infinity();
  double dj = 0.0;
  // The long step stops once the phase-1 slope is no longer below
  // −slope_tol.
  double slope_tol = 1e-12;
  // The work the test may spend before the long step stops passing
  // breakpoints, in ticks (negative: no limit). Its work: 16 ticks per
  // entry of α in pass 1 and in pass 2; for the long step 8·⌈log₂(b + 1)⌉
  // per breakpoint b for their order, and 12 per breakpoint passed.
  int64_t budget = -1;
};

// A phase-1 breakpoint: an infeasible basic column that becomes feasible
// after a step of ratio, at the bound it returns to, with its pivot
// magnitude and row.
struct psim_breakpoint {
  double ratio;
  double mag;
  int32_t pos;
};

// The work lists of the test.
struct psim_step_work {
  std::vector<psim_breakpoint> bps;
  // The rows passed over for their entries below the pivot tolerance.
  std::vector<int32_t> watch;
};

// The outcome of a test: the leaving row with the step length and the
// bound its column leaves at, and the counts of pass 2 when it ran.
struct psim_step_result {
  enum outcome : int32_t {
    EXCHANGE = 0,   // row pos leaves after a step theta, at target
    FLIP = 1,       // the entering column moves to its other bound
    UNBOUNDED = 2,  // no bound blocks the direction
    NO_ROW = 3,     // pass 2 found no row within the Harris bound
  };
  outcome kind = NO_ROW;
  int32_t pos = -1;
  double theta = 0.0, target = 0.0;
  double bound = 0.0;  // the Harris bound (∞: none)
  bool pass2 = false;  // pass 2 ran: ties of ncand candidates
  int32_t ncand = 0, nties = 0;
  int64_t work = 0;            // ticks the test spent
  bool out_of_budget = false;  // the budget ended the long step
  // The running averages (0.99/0.01) of the ties of pass 2 and of their
  // share of its candidates, when pass 2 ran.
  void count_ties(double &ties_avg, double &tiefrac_avg) const;
};

template <class R>
struct psim_step {
  const psim_step_input<R> &in;
  psim_step_work &w;
  double bound = std::numeric_limits<double>::infinity();

  psim_step(const psim_step_input<R> &input, psim_step_work &work) : in(input), w(work) {}
  // The test: res tells its outcome.
  static void select(const psim_step_input<R> &in, psim_step_work &work, psim_step_result &res);
  // Whether an entry passed over for its size, of magnitude at least least,
  // takes its basic column across a bound (beyond its tolerance) within a
  // step theta: the step is then not vouched for. For an unbounded
  // direction (theta ∞) that is a column moving toward a finite bound: the
  // direction is blocked after all.
  static bool small_entry_blocks(const psim_step_input<R> &in,
                                 double theta = std::numeric_limits<double>::infinity(),
                                 double least = 0.0);
  // The change of the basic columns' sum of bound violations over a finite
  // step theta.
  static double infeas_change(const psim_step_input<R> &in, double theta);

private:
  // −dir·αᵢ: the change of row i's basic value per unit step.
  static double rate(const psim_step_input<R> &in, int32_t i);
  static double tolerance(const psim_step_input<R> &in, int32_t j)
  {
    return in.tol[j] * in.scale1 * in.scale2;
  }
  double tolerance(int32_t j) const { return tolerance(in, j); }
  void pass1();
  bool long_step(psim_step_result &res);
  void pass2(psim_step_result &res);
};

#endif
