// The clean-up run of the classic simplex driver (hot-start kinds 7 primal
// first, 8 dual first, 9 both prepared): a given solution with a basis, for
// instance the one an interior point leaves, is turned into a basic solution
// of the problem. The run works on private copies of the costs and bounds so
// that it can first change the problem into one for which the given basis is
// a good start, run the primal or the dual simplex on it, then restore the
// true costs and bounds and run again:
//
//   given solution status 5 (a certificate of primal infeasibility): the
//     working costs are shifted so that the given duals are exactly dual
//     feasible, and the dual simplex runs first;
//   given solution status 6 (a certificate of dual infeasibility): every
//     finite bound is zeroed, and the primal simplex runs first;
//   otherwise the kind steers the runs.
//
// Between runs the primal and dual infeasibilities of the current solution
// are measured; a solution without either, on the true costs and bounds, is
// reported optimal. Kind 9 lets simplex_cleanchooseoptimizer pick the
// simplex of the next cycle from those measurements.
//
// Outcome: prosta/solsta of the last cycle (1/1 optimal, the certificates
// 4/5 and 5/6 of the inner runs, 0/0 when the measurement left
// infeasibilities and no further run was asked for), the failure in
// stat->trmcode.
#ifndef ZOLMA_SIMPLEX_SIMPLEXCLEAN_H
#define ZOLMA_SIMPLEX_SIMPLEXCLEAN_H

#include <cstdint>

#include "simplex/simplexstat.h"

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexprobt;
struct simplexsolt;

// The caller's progress function and handle that simplex_cleancallback
// forwards to.
struct simplexcleanpairt {
  void *handle;
  simplexprogressf func;
};

// The clean-up run's code of a classic simplex progress code: 52 -> 62,
// 55 -> 63, 56 -> 64, 57 -> 65, 60 -> 66, 61 -> 67, any other 90.
int32_t simplex_cleancode(int32_t code);
// Progress adaptor: handle is a simplexcleanpairt; calls its function with
// the mapped code and returns its answer unchanged (0 without a function).
int32_t simplex_cleancallback(void *handle, int32_t code, const simplexstatt *stat);

// The dual objective of the duals y (start value plus one term per item,
// constraints first, in index order). The dual value D of an item is slc or
// slx when given, else cc + y or c - a_j'y (costs null: zero). Fixed items
// take D times their value when their status is given and not basic and the
// values are given, else D times the lower bound. Nonbasic items at a bound
// take that bound times D (constraints: the part of D of the right sign when
// status is 3; variables: when status is not 3); basic and superbasic items
// and items without a status take the bound D presses on beyond tol. Booked
// to timer 28 of the group.
double simplex_dualobj(sysenvt *sys, int32_t group, const simplexparamt *par, simplexstatt *stat,
                       int32_t status, int32_t numcon, int32_t numvar, double tol, const double *cc,
                       const double *c, double start, const spmatt *a, const int32_t *bkc,
                       const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                       const double *bux, const double *y, const int32_t *skc, const double *slc,
                       const int32_t *skx, const double *slx, const double *xc, const double *xx);
// The same under the name the classic driver's clean-up run knows it by.
inline constexpr auto &simplex_dualobjective = simplex_dualobj;

// The measurement of a solution against costs and bounds (tp, td the primal
// and dual tolerances): a dual infeasibility is s < -td with status BS, SB or
// LO, or s > td with BS, SB or UP, for s = cc + y of a constraint and
// c - a_j'y of a variable; flipsum adds those |s| of items with the opposite
// bound. A primal infeasibility is a value beyond a bound by more than tp.
// The dual values are then split into slc/suc and slx/sux by status.
struct simplexcleanmeasuret {
  double psum, dsum, flipsum;
  int32_t pcount, dcount;
};
simplexcleanmeasuret simplex_cleanmeasure(int32_t m, int32_t n, double tp, double td,
                                          const double *cc, const double *c, const spmatt *a,
                                          const int32_t *bkc, const double *blc, const double *buc,
                                          const int32_t *bkx, const double *blx, const double *bux,
                                          const int32_t *skc, const int32_t *skx, const double *xc,
                                          const double *xx, const double *y, double *slc,
                                          double *suc, double *slx, double *sux);

// The simplex of the next clean-up cycle from a measurement (1 primal, 2
// dual), with ymax the largest |y_i|: the dual simplex when the dual
// infeasibility, less what bound flips repair and weighted by ymax, is below
// td while the primal one is not; the primal when the primal infeasibility
// is within tp or the weighted dual one within td; else by the sums and
// counts.
int32_t simplex_cleanchooseoptimizer(double tp, double td, double ymax,
                                     const simplexcleanmeasuret *ms);

// The superbasic push before a crash of the clean-up start (tau = tols[2]):
// every superbasic variable whose rows are all superbasic (or free with an
// activity within tau of 0) moves, longest columns first, onto a bound as
// far as its superbasic rows allow: a full move puts it on a bound (status
// LO or UP in skx and skx0, the activities follow, the rows' counts fall);
// in a second pass a partial move stops where the first row reaches a
// bound, which that row then takes (status in skc and skc0). Bounds are the
// working bounds; keys those of the problem. Returns the number of moves.
int32_t simplex_cleanpush(double tau, int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                          int32_t *skc0, int32_t *skx0, double *xc, double *xx);

// The clean-up run. par->hotstart (7, 8 or 9) steers it and is set to 1
// after the first cycle's decision (par->cleanoptimizer, the bioptimizer
// word, decides kind 9's next simplex: 0 the chooser, 1 primal, 2 dual).
// solsta is the solution status of the given solution. sol holds the start
// (status keys naming a basis, values, duals) and receives the result. With
// crash not 0 (and no cost shift) the superbasic push runs first, followed
// by a progress report of code 90 whose answer may stop the run.
void simplex_cleanandoptimize(sysenvt *sys, simplexparamt *par, simplexstatt *stat,
                              const simplexprobt *prob, int32_t solsta, int32_t crash,
                              simplexsolt *sol);

#endif
