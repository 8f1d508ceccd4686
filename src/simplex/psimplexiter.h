// The iteration of the classic primal simplex on the problem's arrays and
// the primal run built on it.
//
// psimplex_iterate runs phase one (the sum of the bound violations of the
// basic items) and phase two (the costs) in one loop from a factored basis:
// it prices (psimplexprice), takes the entering column through the forward
// solve, steps by the ratio test and update of psimplexstep, and keeps the
// duals and reduced costs of the phase up to date along the pivot row
// formed through acolt, the row-wise copy of the nonbasic columns
// (psimplexrow). Each step's entering reduced cost is checked against the
// one its column gives, and a drift asks for fresh duals, a new
// factorization or a rejected pivot (psimplex_accuracycheck). Against
// degeneracy the bounds are perturbed outwards at a cold start and again
// when a share of degenerate steps is watched; the perturbation is removed
// (halved, then taken back entirely) once the perturbed problem is solved,
// and the bounds are always the entry values again on return.
//
// Items are numbered as everywhere in the classic simplex: below numcon a
// constraint activity (its column in the basis is -e_i), numcon + j
// variable j. The reduced cost of constraint i is cc[i] + y[i], that of
// variable j is c[j] - a_j'y.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXITER_H
#define ZOLMA_SIMPLEX_PSIMPLEXITER_H

#include <cstdint>
#include <vector>

#include "simplex/dsimplex.h"
#include "simplex/simplexlist.h"

struct sysenvt;
struct simplexscaleprobt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;
struct simplex_dupgroups;

// The loop. On entry lu holds the factors of the basis named by head, xb
// the basic values by position, and the nonbasic items sit at the values in
// xc and xx that their status keys name; *solsta is 0 (phase one) or 2.
// perturb: 1 perturbs the bounds at the start (a cold start). On return:
//   1/1 optimal, with y the duals;
//   4/5 primal infeasible, y the phase-one duals (the certificate);
//   5/6 unbounded, xc, xx and xb the ray (the entering item +-1, superbasic);
//   2/2 primal feasible with stat->trmcode 15: phase two passed an
//       objective limit of the settings (stat->objbound_hit_lo or _up);
//   0/0 with stat->trmcode (1 memory, 2 iterations, 27 bad events, 31 no
//       progress in phase one, 7 a failed factorization, or the progress
//       function's stop).
// Objective values, reported or compared with the limits, are divided by
// objscale (the factor the costs and cfix were scaled with).
// The bound arrays are changed on the way and restored bit for bit.
// The iterations count in stat->iter of the current slot.
// With selectifmethod 2 (a single target) phase one starts from the target
// the start-up located: target the basic item, targetpos its basis
// position (out of range: none; the position of the largest violation is
// taken then). A selectifmethod other than 0, 1 or 2 is fatal once phase
// one computes its duals.
// groups (null or empty: none): groups of items with parallel columns (a
// constraint with its column singletons, parallel columns); phase two then
// takes the long step of psimplex_grouplongstep when a group's basic item
// blocks the ratio test, flipping the boxed members it passes. On a hot
// start (par->hotstart) a record whose members are more than 0.3 numvar
// has the automatic choice price by method 1.
// rowscale and colscale (null: none): the factors the problem was scaled
// with (rows times rowscale, columns divided by colscale, costs times
// objscale colscale); the cold start's perturbation sizes its steps on the
// problem as given through them.
// A hot start is not perturbed at the start; when its basic values
// violate no bound by more than tolx, but some by more than min(tolx,
// 1e-8), the run takes tolx as its feasibility tolerance from the start.
void psimplex_iterate(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t numcon,
                      int32_t numvar, double objscale, double cfix, const double *cc,
                      const double *c, const spmatt *a, const int32_t *bkc, double *blc,
                      double *buc, const int32_t *bkx, double *blx, double *bux, int32_t perturb,
                      int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx, double *xc,
                      double *xx, double *y, int32_t *head, double *xb, lut *lu,
                      int32_t target = -1, int32_t targetpos = -1,
                      const simplex_dupgroups *groups = nullptr, const double *rowscale = nullptr,
                      const double *colscale = nullptr);

// The adaptive switch of the select method (a run whose requested method
// is 10), judged after a factorization. lutotal is the factorization's
// work so far (its counters 0 to 22), lubtran the share of its backward
// solves (counters 18, 19, 22 and 23); rowwork and btranwork are the
// entries of the pivot rows and of the backward solves' results; z the
// partial-pricing percentage. From 3 or 7, backward solves that cost less
// than a twentieth of the work call for the weights of a reference
// framework: 9 when z >= 50 and the pivot rows cost more than 50 times the
// backward solves, else 5; with dearer backward solves 3 goes to the
// partial list (7) when z >= 41 and the pivot rows cost at least 150 times
// them. From 5 or 9, backward solves that cost more than an eighth of the
// work go back to 7 (z >= 50 and the 50-times test) or 3. Any other method
// stays. Returns the method to use.
int32_t psimplex_adaptivemethod(int32_t effective, double lutotal, double lubtran, double rowwork,
                                double btranwork, int32_t z);

// The degeneracy watch of phase two's partial list: phase-two iterations
// are counted in windows; a window closes after more than 1000 of them and
// asks for the list to be reset to all variables when more than 70% of its
// iterations were degenerate.
struct psimplex_degeneracywindow {
  int32_t iterations = 0, degenerate = 0;
  // One phase-two iteration (degenerate: it made no progress); true when
  // the window closes with the list to be reset.
  bool observe(bool isdegenerate);
};

// The steepest-edge weight of a nonbasic item k after an exchange (methods
// 3, 4, 7 and 8 keep w_k = 1 + ||B^-1 a_k||^2 this way): w its weight
// before, ratio = alpha_rk / alpha_rq its entry in the pivot row over the
// pivot, atau = a_k' B^-T B^-1 a_q, wq the entering item's weight. The
// weight w - 2 ratio atau + ratio^2 wq is kept at least 1 + ratio^2 (the
// part of the leaving row alone, exact for its new entry) and at most 1e20.
double psimplex_edgeweight(double w, double ratio, double atau, double wq);

// The correction of the basic values by a periodic refresh (moved, the
// largest change from the updated values) that should raise the
// factorization's relative pivot threshold: above 10 delta, past the
// run's first pass (sincestart iterations > 0).
bool psimplex_driftalarm(double moved, double delta, int32_t sincestart);

// A dual refresh that finds the point infeasible again: true (a bad
// event) for a periodic refresh (not one requested) that was entered in
// phase two (before) and leaves it in phase one (after), when the run is
// past its first pass (sincestart iterations > 0) and more than one
// iteration past the last perturbation removal (sinceremoval), whose moved
// values are allowed to need a repair.
bool psimplex_lostfeasibility(bool periodic, bool before, bool after, int32_t sincestart,
                              int32_t sinceremoval);

// The bad-event record of the loop: the iteration, the sum of the basic
// items' bound violations and the objective (minimized) of the last bad
// event, or of the start. At the end of every iteration the point is
// judged against it by the progress trend of the classic simplex (the sum
// decides while it is at least 1e-6, else the objective): a setback, a
// rise by more than 1e-6 and by more than a tenth, moves the record to the
// point and counts; a setback more than one iteration after the last bad
// event (lastbad) asks for safer pivots and a new factorization (check
// true). A perturbation removal that moved the point forgets the sum, so
// that the next point is progress whatever its violations.
struct psimplex_badeventrecord {
  simplextrendt trend{0, 1e30, 0.0, 0};
  void start(int32_t iter, double sumpbi, double obj)
  {
    simplex_trend_init(nullptr, &trend, iter, sumpbi, -obj);
  }
  // A bad event at the point: the record moves to it (its count stays).
  void event(int32_t iter, double sumpbi, double obj)
  {
    trend.bestiter = iter;
    trend.infeas = sumpbi;
    trend.objval = -obj;
  }
  void forget() { trend.infeas = 1e30; }
  bool check(int32_t iter, double sumpbi, double obj, int32_t lastbad)
  {
    return simplex_trend_update(nullptr, &trend, iter, sumpbi, -obj) < 0 && iter - lastbad > 1;
  }
};

// An lu update refused as unstable (its result 13). Once the run has
// refreshed its duals at least 5 times: with the stricter factorization
// mode pending (the lu's refactorization flag 2) the flag goes back to 1 and
// a bad event is counted, unless one was counted within the last 10
// iterations; either way a bad event is then recent and the ratio test's
// pivot tolerance grows tenfold (at most 1e-4). The same entering item
// refused again within 100 iterations of its previous refusal, in a run
// whose requested method is 10, has the partial list reset to all
// variables.
struct psimplex_unstableupdate {
  bool countbad = false, resetflag = false, raisetol = false, resetlist = false;
};
struct psimplex_unstableupdates {
  // The entering item and iteration of the previous refusal.
  int32_t lastq = -1, lastiter = -1000000;
  // q: the entering item, iter: the iteration, refreshes: the dual
  // refreshes so far, flag: the lu's refactorization flag, lastbad: the
  // iteration of the last bad event (far below iter when none), adaptive:
  // the requested method is 10.
  psimplex_unstableupdate judge(int32_t q, int32_t iter, int32_t refreshes, int32_t flag,
                                int32_t lastbad, bool adaptive);
};

// The reference period P of the weights' framework (methods 5 and 9) under
// the adaptive choice. The framework counts its exchanges (one per pivot
// row) and those whose kept weight of the entering item was more than twice
// off, either way, the exact one measured over the reference items; phi,
// the second count per pivot row, is the share of estimates the framework
// got wrong. At the end of a period P is adapted by phi: 0.3 P above 0.5,
// 0.5 P above 0.2, 0.7 P above 0.1, 1.2 P below 0.05 (when P < 2000), else
// unchanged, then clamped to [300, 10000]. phi is known after 50 exchanges;
// a P below 301 is not adapted. The counts span the renewals a drifted
// estimate forces within the period and start afresh with the next period.
struct psimplex_framework {
  int32_t period = 10000, exchanges = 0, missed = 0;
  // One exchange: the kept and the exact weight of the entering item
  // (exact 0: not measured, not counted).
  void observe(double kept, double exact);
  bool known() const { return exchanges >= 50; }
  double phi() const { return exchanges > 0 ? static_cast<double>(missed) / exchanges : 0.0; }
  // The end of a period: P adapted by phi (when it is known and P >= 301),
  // the counts started afresh.
  void adapt();
  void restart() { exchanges = missed = 0; }
};

// A progress event of the primal simplex (52 begin, 55 an iteration, 56
// end). The caller's function sees the statistics with the preset
// objective and infeasibility in place of the run's, and, while the primal
// simplex solves the dual of the problem, the event and the primal and dual
// values exchanged for the dual simplex's (simplex_adjustreport). The
// statistics keep their own values, apart from the combined totals that
// the exchange writes. Returns the mapped answer (0 to go on).
int32_t psimplex_progress(sysenvt *sys, simplexstatt *stat, int32_t code);

// The accuracy check of a step. s is the entering reduced cost from the
// duals, sp the one its column gives (the cost less the basic costs along
// B^-1 a_q); age counts the iterations since the duals were computed
// afresh, updates the updates of the factorization. Reduced costs of
// magnitude 0.01 or less are not judged. The discrepancy
// e = |s - sp| / (1 + |s|) falls into a decade c = floor(log10 e) (e below
// 1e-15 counts as 1e-15):
//   c >= -1   refresh; a new factorization too when age < 11 and
//             updates >= 11; with updates >= 21 the pivot is rejected and
//             waits for the new factorization;
//   c = -2    refresh when age >= 16, else a factorization when updates > 20;
//   c = -3    refresh when age >= 31, else a factorization when updates > 50;
//   c = -4,-5 refresh when age >= 101;  c = -6,-7 when age >= 151;
//   c <= -8   nothing.
struct psimplex_accuracy {
  bool refresh = false;   // the duals (and basic values) computed afresh
  bool refactor = false;  // a new factorization first
  bool reject = false;    // the step is not taken
};
psimplex_accuracy psimplex_accuracycheck(double s, double sp, int32_t age, int32_t updates);

// The entering candidates rejected in a row (their reduced cost from the
// duals disagreed with the priced one). The tenth rejection counts a bad
// event, asks for a new factorization and remembers the candidate with its
// reason, which then no longer rejects it; the eleventh in a row takes the
// pivot all the same. A pivot taken starts the count anew.
enum psimplex_verdict { PSIMPLEX_REJECT = 0, PSIMPLEX_REJECT_TENTH = 1, PSIMPLEX_TAKE = 2 };
struct psimplex_rejections {
  int32_t count = 0;
  int32_t item = -1, reason = 0;
  psimplex_verdict judge(int32_t q, int32_t why);
  void taken() { count = 0; }
};

// The primal run of a cold start: the problem is scaled, crashed from the
// slack basis and iterated (psimplex_iterate); the basis it ends on is then
// finished on the problem as given by psimplex_run (which decides the
// status and the certificates). A hot start goes to psimplex_run directly.
void psimplex_solve(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                    const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// A working copy of a problem: its arrays, the matrix by columns (without
// its zero entries) in cbeg, cend, cidx, cval (a) and by rows (at, made
// anew by make_rows). Construction throws std::bad_alloc when memory runs
// out.
struct psimplex_workproblem {
  sysenvt *sys;
  int32_t m, n;
  double cfix;
  std::vector<double> cc, c, blc, buc, blx, bux;
  std::vector<int32_t> bkc, bkx;
  std::vector<int64_t> cbeg, cend, rbeg, rend;
  std::vector<int32_t> cidx, ridx;
  std::vector<double> cval, rval;
  spmatt *a = nullptr, *at = nullptr;

  psimplex_workproblem(sysenvt *s, const simplexprobt *p);
  psimplex_workproblem(const psimplex_workproblem &) = delete;
  psimplex_workproblem &operator=(const psimplex_workproblem &) = delete;
  ~psimplex_workproblem();
  void make_rows();
  // The copy as a problem of the classic simplex.
  simplexprobt problem() const;
  // The copy as the problem the scaling rewrites in place.
  simplexscaleprobt scaleproblem();
};

// An LU object released with its holder.
struct psimplex_luholder {
  lut *lu = nullptr;
  psimplex_luholder() = default;
  psimplex_luholder(const psimplex_luholder &) = delete;
  psimplex_luholder &operator=(const psimplex_luholder &) = delete;
  ~psimplex_luholder();
};

#endif
