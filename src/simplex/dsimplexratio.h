// The dual ratio test of the classic dual simplex in the routine form of its
// loops, with the small steps around it: the choice among ratio-test ties,
// the push step's pivot decision, the check of a primal infeasibility ray,
// the loosening of the LU pivot threshold and the sparse dot product.
//
// The ratio test (minratio) chooses, for a leaving row with rho = B^-T e_r
// and the pivot row alpha_j = rho' a_j, the entering variable q and the dual
// step theta. dsimplex_minratio_con passes over the logicals (entry
// a = -rho(i)), dsimplex_minratio_var over the structurals (a = alpha(j))
// and makes the choice; both share the running values and the candidate
// arrays of a dsimplexminratiot. Mode 3 is the dual feasible phase (Harris
// ratios, the two best candidates by a randomized score, bound flips of boxed
// candidates by the bisection of simplexflip), mode 0 the dual infeasible
// phase (every candidate a breakpoint of the phase-1 slope, no flips). A
// logical is a candidate only with |a| > P, a structural with |a| >= P.
// Every random draw comes from stat->seed, so a run repeats from the same
// records. A mode other than 0 and 3 is the fatal error
// "Unknown solsta in minratio\n".
#ifndef ZOLMA_SIMPLEX_DSIMPLEXRATIO_H
#define ZOLMA_SIMPLEX_DSIMPLEXRATIO_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// A sparse vector: values of dimension d, its list, markers and count.
struct dsimplexspvect {
  const int32_t *list;
  const double *value;
  int32_t count;
};

// Sum of x(i) y(i): over the list when count != n and count < 0.3 n, over
// all n entries otherwise; 0 for n <= 0.
double simplex_sparsedot(const int32_t *list, const int32_t *marker, const double *x,
                         const int32_t *count, int32_t n, const double *y);

// Picks among b candidates (variables var, ratios ratio) those with a ratio
// up to limit (raised to 1e-18): the score winner (short column, large
// pivot |rows[v]| or |cols[v - m]|) unless the largest pivot is more than
// twice its pivot (1.1 times below 0.001). The walk starts at a random
// position in a random direction. *chosen is m + n when nothing is within
// the limit, else the variable with *chosenratio max(its ratio, 0).
void dsimplex_choose_tie(simplexstatt *stat, int32_t m, int32_t n, int32_t b, const int32_t *var,
                         const double *ratio, const double *rows, const double *cols,
                         const spmatt *a, double limit, int32_t *chosen, double *chosenratio);

// The push step's decision for the basic variable of position r with
// reduced cost d (slc or slx of basis[r]) after the ratio test gave theta
// and q (m + n for none). With *test set, or outside phase 3 without q, a
// step that reaches |d| (unless the target side keeps d beyond T) makes no
// pivot: theta = |d|, q = m + n, new reduced cost 0. Otherwise the new
// reduced cost is d + theta towards a lower target and d - theta towards
// an upper one. *pivot is 0 when no pivot is made.
void dsimplex_pushstep(double t, int32_t m, int32_t n, int32_t solsta, const double *slc,
                       const double *slx, const int32_t *basis, int32_t lea_on_low, int32_t r,
                       double *theta, int32_t *q, double *newd, int32_t *pivot,
                       const int32_t *test);

// Whether the row of leaving position r (rho over the rows, alpha the pivot
// row over the columns) with orientation sigma (1: the entry of the leaving
// variable is +1) proves the problem primal infeasible: no entry moves a
// nonbasic variable off its bound the wrong way or a basic one across the
// side it is bounded on (tolerance 10 t), and the bound sum is positive.
// fixedact: the pivot row omits the nonbasic fixed columns, whose share
// (A(:,j)' rho) l_j is taken from the sum. 0 when accepted, 2 otherwise.
int32_t dsimplex_checkray(int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, const int32_t *skc,
                          const int32_t *skx, const int32_t *basis, dsimplexspvect rho,
                          dsimplexspvect row, int32_t sigma, int32_t r, double t, int32_t fixedact);

// Reports to the progress function (nothing without one): the value goes
// to priminf (maximize set) or dualinf, the objective to both objectives;
// at a log point (logfreq of the slot f > 0 and the slot's iteration count
// a multiple of f, or f >= 2 and *noiter -1) after an iteration the code is
// 60 (prepared by simplex_prepare_callback) and *noiter becomes 0, else 90.
// The mapped answer goes to stat->trmcode.
void dsimplex_progress(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, double value,
                       double objective, int32_t iterated, int32_t *noiter);

// LU relative pivot threshold := min(1.5 threshold, 0.1).
void dsimplex_relaxlu(lut *lu);

// The candidate arrays (n entries each, the group arrays too) and the running values that the
// two passes of the ratio test share. Ordinary candidates fill the arrays
// from the front, bound-flip candidates (in mode 0 all) from the back.
struct dsimplexminratiot {
  // Set by the caller before the row pass.
  int32_t mode;                      // 3 duals feasible, 0 not
  double tolx, t, p;                 // primal and dual tolerance, pivot tolerance
  double delta;                      // Harris tolerance
  double theta0;                     // the caller's step: slope limit max(10 theta0, 1e-5)
  double dx;                         // |primal step| of the leaving variable
  int32_t allowflips;                // mode 3: bound-flip candidates allowed
  int32_t noflip;                    // mode 0: the caller repairs no sign by a flip
  int32_t fixedact;                  // the pivot row omits fixed columns (fixvec)
  const double *fixvec;              // the fixed columns' activity by row
  int32_t lea_on_low;                // the leaving variable goes to its lower bound
  double leavelo, leaveup;           // its bounds
  const int32_t *rowmark, *colmark;  // mode 0: direction marks 0, 1, 2
  double value, value2;              // leaving value (mode 3) / phase-1 value (mode 0)
  double rate, rate2;                // mode 0: phase-1 rate
  // Candidate arrays.
  int32_t *index;
  double *harris, *exact, *slope;
  int32_t *flips;  // out: the variables to flip (mode 3)
  int32_t nflips;
  int32_t *gstart, *gend;  // the groups of the bound-flipping selection
  // Running values.
  int32_t nfront, nback;
  double y, x, w;  // smallest Harris ratio, smallest flip ratio, largest
  int32_t best, second;
  double beste, seconde, bests, seconds, besta, seconda;
  int32_t harrismin;
  double slopesum;
  int32_t tiny;
  double norm2;
};

// Clears the running values (before the row pass); the caller's settings
// and arrays stay.
// The pivot-size rule of the infeasible phases' long steps (the dual
// infeasible phase, the primal phase one): a pick p much smaller than the
// largest pivot big met on the way is rejected.
bool dsimplex_pivot_passes_phase1(double p, double big);

void dsimplex_minratio_init(dsimplexminratiot *mr);

// The row pass over the logicals, entries -rho(i).
void dsimplex_minratio_con(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                           int32_t n, const int32_t *bkc, const double *blc, const double *buc,
                           const double *xc, const int32_t *skc, const double *slc,
                           const int32_t *rholist, const double *rho, int32_t rhocount,
                           dsimplexminratiot *mr);

// The column pass over the structurals, entries alpha(j), and the choice:
// *q the entering variable (m + n for none) and *theta >= 0 its step.
void dsimplex_minratio_var(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                           int32_t n, const spmatt *a, const int32_t *bkc, const double *blc,
                           const double *buc, const int32_t *bkx, const double *blx,
                           const double *bux, const double *xx, const int32_t *skx,
                           const double *slx, const double *rho, const int32_t *rowlist,
                           const double *alpha, int32_t rowcount, int32_t *q, double *theta,
                           dsimplexminratiot *mr);

#endif
