// Two-row bound tightening of the mixed-integer presolve.
//
// For a pair of rows T and O over bounded variables, every point of the box
// that meets one side of O also meets the linear relaxation "optimize T's
// activity subject to that side of O". With one variable's term left out of
// T's activity, that relaxation is a continuous knapsack over the other
// variables (the one left out may still move to help meet O), and its
// optimum bounds T's residual activity without that term more tightly than
// the box alone does. T is then propagated with these residual activities:
// lo <= a x + rest <= up with rest in [resmin, resmax] gives
// lo - resmax <= a x <= up - resmin. Only integer variables take the new
// bounds, rounded inward with a slack for rounding errors, so every integer
// point that meets both rows keeps its place in the box.
//
// A row of two entries a x + b y (no equation) whose residual activity of
// x's term the pair tightened to [m, M] has b y within [m, M] at every
// point of both rows: the presolve may then bound y so and aggregate x
// dually (its cost pushes it against the row, its only lock that way),
// x = (side - b y) / a, where x within its bounds absorbs every such b y.
//
// Candidate pairs share at least two variables; a row serves as the second
// row of a pair at most ten times without a bound change, and the pass
// stops for good when its pairs stop reaching the relaxation or stop
// tightening bounds, or when its work or its pair count runs out.
#ifndef ZOLMA_CMIO_PRESOL_PAIRWISE_H
#define ZOLMA_CMIO_PRESOL_PAIRWISE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "cmio/include/miosett.h"
#include "cmio/include/presol_domcols.h"

// The pass's state within one presolve: it runs at most once.
struct ZLMI_pairwise_state {
  bool enabled = true;
  // A row whose residual activities the pair tightened has the
  // coefficients of its integers tightened with them (the follow-up).
  bool followup = false;
  // With the follow-up, a row with one side also has the rest of its
  // activity bounded on the side it lacks (the maximization for a "<="
  // row, the minimization for a ">=" row), so that the follow-up can
  // tighten it too.
  bool allsides = false;
  // The residual activities a row's pairs tightened stay with the row for
  // its later pairs (each entry the tightest of them and the box's), else
  // each pair starts from the box's.
  bool keepresiduals = false;
  // A row of two entries (no equation) whose residual activities a pair
  // tightened records, for each entry x, the bounds of the other variable
  // y that the residual activity of x's entry implies (it is the range of
  // y's term) with the row; the presolve takes them for the dual
  // aggregation of x after the pass.
  bool collect = false;
  struct candidate {
    int32_t row = -1, x = -1, y = -1;
    double lb = 0.0, ub = 0.0;
  };
  std::vector<candidate> candidates;
  int64_t pairs = 0;    // pairs examined
  int64_t work = 0;     // the sizes of the pairs' unions
  int64_t changes = 0;  // bound changes made
  int64_t coefs = 0;    // coefficients the follow-up changed
  // A relaxation found that no point of the box meets the other row's
  // side: the problem is infeasible, and the pass stopped.
  bool infeasible = false;
};

// One item of a continuous knapsack: its profit and weight for the share
// y in [0, 1] taken, and the entry of T whose variable it is (-1 for a
// variable of O alone).
struct ZLMI_knapsack_item {
  int32_t tpos = -1;
  double profit = 0.0, weight = 0.0;
};

// The knapsack of one relaxation (ZLMI_presolve_knapsackitems): per union
// slot (variable vars[i]) the item, T's objective coefficient p (negated
// when minimizing) and the variable's value base at y = 0 (its upper bound
// when complemented, p < 0, else its lower one); the constant profit, the
// capacity, the magnitude of the sums (for rounding margins), the items
// left for the greedy solve (positive profit and weight) and the loss
// values (the change of the optimum when an item is taken out).
struct ZLMI_knapsack {
  std::vector<ZLMI_knapsack_item> items;
  std::vector<int32_t> vars, order;
  std::vector<double> p, base, loss;
  double constant = 0.0, cap = 0.0, mag = 0.0;
};

// Builds the knapsack of maximizing T's activity (minimizing with maximize
// off, as the maximum of its negative) subject to O <= beta (O >= beta
// with negate) over the box: x_i = l_i + (u_i - l_i) y_i, or
// u_i - (u_i - l_i) y_i where T's coefficient is negative. Items are
// examined from the last slot to the first: one of weight <= 0 is taken
// whole (the capacity grows by its -weight, the constant by its profit, its
// loss value is -profit), one of profit 0 is left out, the rest join order.
// slot is scratch space of the variables' count, all -1 on entry and on
// return.
void ZLMI_presolve_knapsackitems(const std::vector<int32_t> &tind, const std::vector<double> &tval,
                                 const std::vector<int32_t> &oind, const std::vector<double> &oval,
                                 double beta, bool negate, bool maximize,
                                 const std::vector<double> &lb, const std::vector<double> &ub,
                                 std::vector<int32_t> *slot, ZLMI_knapsack *out);

// The continuous knapsack max sum profit_i y_i subject to
// sum weight_i y_i <= cap, 0 <= y_i <= 1, over the items of order (each of
// positive profit and weight; cap > 0): order is sorted by profit per
// weight descending, items are taken whole while they fit and the critical
// one by the fitting fraction; answers the optimum. For every item taken
// whole or critical, loss_i becomes the optimum without that item minus
// the optimum (the greedy fill again from the critical item on); other
// entries of loss stay as they are.
double ZLMI_presolve_fracknapsack(const std::vector<ZLMI_knapsack_item> &items,
                                  std::vector<int32_t> *order, double cap,
                                  std::vector<double> *loss);

// The residual activities of row T (entries tind, tval) without each of its
// terms, given that the variables (box lb, ub, all finite on both rows)
// meet sum_k oval_k x_{oind_k} <= beta, or >= beta when negate: for
// maximize, resbound_t is raised to no value above the relaxation's maximum
// of T's activity without term t; otherwise lowered to no value below its
// minimum. resbound starts as the box's residual activity and is only
// tightened, by more than tau each time; the answer is the number of
// entries tightened, or -1 when no point of the box meets O's side (O's
// minimum activity passes it by more than 10 tau max(1, |beta|) and a
// margin for rounding: the relaxation is infeasible). slot is scratch space of the
// variables' count, all -1 on entry and on return.
int32_t ZLMI_presolve_pairlp(const std::vector<int32_t> &tind, const std::vector<double> &tval,
                             const std::vector<int32_t> &oind, const std::vector<double> &oval,
                             double beta, bool negate, bool maximize, const std::vector<double> &lb,
                             const std::vector<double> &ub, double tau, std::vector<int32_t> *slot,
                             std::vector<double> *resbound);

// The bounds of an integer x that a row lo <= a x + rest <= up implies
// when the rest lies within [rmin, rmax] (-inf and +inf where none):
// lo - rmax <= a x <= up - rmin, each side moved out by the feasibility
// tolerance, for a point meets the row within it (a small a
// makes that slack wide: 1e-8 x + y >= 1 with y <= 1 - 1e-7 holds at
// x = 0), and a slack 1e-9 mag / |a| for the rounding errors of sums of
// terms of magnitude mag, before the bounds are rounded inward.
void ZLMI_presolve_termbounds(const ZLMI_settings &s, double a, double lo, double up, double rmin,
                              double rmax, double mag, double *nl, double *nu);

// The coefficient tightening of one entry of a row lo <= a x + rest <= up
// (no equation), x an integer in [l, u] and the rest within [m, M] at every
// point that matters: with p = l, q = u for a > 0 (p = u, q = l for a < 0)
// and s the sign of a, d = min(a p + m - lo, up - M - a q) + |a| (a side
// that is infinite leaves its term out; it needs its m or M and its bound
// finite), lowered to |a| - 1e-6 unless a - s d vanishes (within 2^-52
// or so). With d / max(|a|, 1) > 1e-6 and s (a - s d) >= 0, a becomes
// a - s d (0 within zerotol) and the finite sides lo - s d p and
// up - s d q; answers whether it did. At x = p and x = q the row reads as
// before, and in between it holds wherever the rest is within [m, M].
bool ZLMI_presolve_tightencoef(double l, double u, double m, double M, double zerotol, double *a,
                               double *lo, double *up);

// The pattern hash of a sparse vector (coefficients coef at indices pos, n
// entries), shared by every nonzero multiple of it and independent of the
// entries' order: with s the sign of the entry of least index and M the
// largest magnitude, each entry gives r = round(c s 1e5 / M) (halves away
// from zero) and e, the binary exponent of r (frexp; 0 for r = 0), and the
// hash is the product modulo 2^64, from 1, of (2 i + K)(2 e + K)(2 r + K)
// over the entries, K = 1779033703. 1 for n < 1.
uint64_t ZLMI_presolve_patternhash(const double *coef, const int32_t *pos, size_t n);

// The core of a row (entries ind, val): its entries whose variable's column
// length (length, by variable) is not one, in entry order; the number of
// them.
size_t ZLMI_presolve_rowcore(const std::vector<int32_t> &ind, const std::vector<double> &val,
                             const std::vector<int32_t> &length, std::vector<int32_t> *positions,
                             std::vector<double> *coefficients);

// The union of a pair of rows: its number of distinct variables, and the
// number of shared variables whose two coefficients have the same sign and
// opposite signs (coefficients of magnitude at most tiny left out of
// these counts).
struct ZLMI_pairunion {
  int64_t size = 0;
  int32_t same = 0, opposite = 0;
};
// The union of the first row (its n1 coefficients scattered by variable in
// coef1, 0 elsewhere) and the second (entries ind2, val2).
ZLMI_pairunion ZLMI_presolve_pairunion(const std::vector<double> &coef1, size_t n1,
                                       const std::vector<int32_t> &ind2,
                                       const std::vector<double> &val2, double tiny);

// A row's pattern hash and the row.
using ZLMI_hashpair = std::pair<uint64_t, int32_t>;
// Orders hash pairs by hash ascending, then by row ascending: -1, 0 or 1.
// Rows of one hash follow each other in the sorted list.
int32_t ZLMI_presolve_hashpair_compare(const ZLMI_hashpair &a, const ZLMI_hashpair &b);

// Runs the pass once on the presolve's working problem, tightening integer
// bounds in place. Answers the number of bound changes.
//
// With the follow-up on, a row lo <= a x + rest <= up that is no equation,
// whose residual activities [m, M] of an integer entry x in [l, u] (a > 0;
// for a < 0 the roles of l and u exchange) the pair tightened, takes
// d = min(a l + m - lo, up - M - a u) + a (an infinite side leaves its
// term out), bounded by a - 1e-6 unless the coefficient vanishes: with
// d / max(a, 1) > 1e-6 and a - d >= 0 the entry gets a - d and the sides
// lo - d l and up - d u. At x = l and at x = u the row reads as before for
// the points that meet the pair's other row, and in between it holds for
// all of them, so both rows together keep their integer points. The
// entries are taken from the last to the first; after a change the
// residual activities are those of the box again. A coefficient that
// vanishes is left at 0 in the row (the caller takes such entries out).
// Over integers with integral coefficients the rest of the row is integral,
// and m and M round inward (to within 1e-6) first. The number of changed
// coefficients adds to state->coefs. A maximization serves the lower side
// and a minimization the upper one (as for the bounds), so a row with one
// side gains from the follow-up only with allsides.
int64_t ZLMI_presolve_pairbounds(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                                 ZLMI_pairwise_state *state);

// Rows parallel apart from one entry whose variable p has no other row.
// With an equation core = b1 and a row lo <= x core + a p <= up, every
// point meeting the equation meets the row exactly when
// lo - x b1 <= a p <= up - x b1; with an equation core + a p = b1 and a
// row lo <= x core <= up, exactly when lo <= x (b1 - a p) <= up. Either way
// the row becomes bounds on p (rounded inward when p is integer) and is
// redundant. Rows are compared when a hash of their cores (the entries
// whose columns are longer than one) agrees and the cores are multiples of
// each other. Bounds are tightened in place; rows made redundant are
// appended to removed, which the caller clears. A pair whose bounds on p
// would cross is left to the row pass.
void ZLMI_presolve_parallelsingletons(const ZLMI_domcols_problem &p, const ZLMI_settings &s,
                                      std::vector<int32_t> *removed);

// The continuous variables that every optimum takes integral, by a dual
// argument: a variable whose (minimized) cost pushes it up (or down) rests
// at every optimum at its bound in that direction or where a row that
// blocks the move is tight. When that bound is integral (or absent) and
// every blocking row has only integer variables besides, its blocking side
// and its other coefficients integral multiples of the variable's, both
// places are integral. Variables found earlier count as integer for the
// later ones (each is integral at every optimum). Answers the variables
// found, in index order.
std::vector<int32_t> ZLMI_presolve_dualintegers(const ZLMI_domcols_problem &p);
// The test for one continuous variable j, with up when its cost pushes it
// upwards (a negative cost) and isint the variables that count as integer:
// its bound in that direction absent or integral, and every row that locks
// the move (a positive coefficient d with a finite upper side, a negative
// one with a finite lower side, for up; the reverse for down) holding
// integers besides j only, its locking side and its other coefficients
// divided by d integral.
bool ZLMI_presolve_dualintegral(const ZLMI_domcols_problem &p, const std::vector<char> &isint,
                                int32_t j, bool up);

#endif
