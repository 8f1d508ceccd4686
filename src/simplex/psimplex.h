// The classic primal simplex: its entry, the main run and the sifting run
// for problems with many more variables than constraints.
//
// psimplex_optimize (declared with the dual simplex in dsimplex.h) first
// tries psimplex_sift; when the problem is wide the sifting solves a
// sequence of working problems made of the basic variables and the most
// attractive others, and hands its last basis to the main run, which then
// solves the whole problem from it (psimplex_run). The answer is always the
// main run's on the problem as given, so the sifting never decides a
// status by itself. A homogeneous problem without a hot start goes to the
// dual simplex (psimplex_homogeneousdual) first.
//
// A cold start runs the classic iteration (psimplexiter), which prices by
// the select method of the primal slot or, with select method 0, by its
// automatic choice from the problem's shape; the main run then finishes
// its basis on the problem as given. With select method 0 and the
// duplicate-vector setting, the covered-row and duplicate-vector runs
// hand the main run their start instead.
//
// The main run starts from the slack basis, or from the status keys
// repaired by the hot start (psimplexstart); a cold start is crashed and
// its bounds perturbed against degeneracy; phase one and phase two step by
// the ratio test of psimplexstep.
#ifndef ZOLMA_SIMPLEX_PSIMPLEX_H
#define ZOLMA_SIMPLEX_PSIMPLEX_H

#include <cstdint>

#include "simplex/dsimplex.h"

// The main run of the primal simplex: phase one on the sum of the bound
// violations, phase two on the costs, and the finish on the problem as
// given (see dsimplex.h for the outcome). Starts from the basis of the
// status keys when hotstart is set (repaired to numcon basic items as the
// dual simplex does).
void psimplex_run(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                  const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// The dual-simplex shortcut of a homogeneous problem (every finite bound of
// the rows and variables zero, so that the zero point is feasible and the
// problem is optimal there or unbounded): the dual simplex solves it. With
// an objective lower limit above zero on a problem that is neither dualized
// nor negated, the limit is hit at once (trmcode 15, stat->objbound_hit_lo),
// and the zero point is left as primal feasible (solsta 2). Returns 0 and
// does nothing when the problem is not homogeneous.
int32_t psimplex_homogeneousdual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                 const simplexprobt *prob, simplexsolt *sol);

// The feasibility-first run of a cold start: a start for the main run found
// before the costs matter. With zerocost 0 the bounds are tightened to the
// implied ones on working copies (without a random outward move), the main
// run solves the tightened problem, and the tightening is undone, which
// repairs the status keys against the problem's own bounds; with zerocost 1
// the dual simplex solves the problem with every cost zero. On return the
// status keys are the start of a hot start of the main run on the problem
// as given. solsta is then 5 when the problem is primal infeasible (the
// certificate holds for the problem as given, whose bounds the zero-cost
// run keeps; the tightened run's certificate is left to the main run), 2
// when the keys give a primal feasible basis, else 0 (prosta 0 unless 5).
// The run's iterations are booked as phase-one iterations of slot 1
// (stat->infiter[1]); stat->trmcode is the run's. Returns 1 when the undone
// tightening left items between their bounds or duals on basic variables,
// so that the hot start has clean-up to do, else 0. A shortage of memory
// sets stat->trmcode to 1.
int32_t psimplex_findfeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                              const simplexprobt *prob, int32_t zerocost, simplexsolt *sol);

// The duals of the basis an unfinished run reached: when the status keys
// name exactly numcon basic items whose basis factors, y solves B'y = c_B
// (so that the basic items' reduced costs are zero) and every reduced cost
// d (cc[i] + y[i] of a constraint, c[j] - a_j'y of a variable) is split by
// its sign into the bound duals: slc = d, suc = 0 when d > 0, else slc = 0,
// suc = -d (slx and sux alike). Returns 1 when the duals were written, 0
// (nothing written) when the keys name no full basis, it does not factor,
// the solve gives no finite duals or memory is short. The entry applies it
// after a run without a solution status.
int32_t psimplex_refineduals(sysenvt *sys, const simplexprobt *prob, simplexsolt *sol);

// What a sifting run hands on.
struct psimplex_siftresult {
  int32_t ran = 0;         // 1: the problem was sifted
  int32_t passes = 0;      // working problems solved
  int32_t iterations = 0;  // simplex iterations over all passes
  int32_t finished = 0;    // 1: the last pass left no attractive variable out
};

// Decides whether the problem is wide (by par->sift and par->primalfreq)
// and, if so, sifts it. On return with ran set, skc and skx hold the start
// for the main run (exactly numcon basic items when the passes found a
// basis) and *hotstart is 1; otherwise nothing was written. The work
// arrays are allocated here and released before return; a shortage of
// memory sets stat->trmcode to 1.
void psimplex_sift(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                   const simplexprobt *prob, int32_t *hotstart, int32_t *skc, int32_t *skx,
                   psimplex_siftresult *res);

// The dual check of a basic solution. The pricing vector is y (with the
// costs) unless solsta is 0 or 5, when it is the phase-one duals y1 (without
// costs). Every item's reduced cost o is split into the bound duals by its
// status (LO: slc = o; UP: suc = -o; FX and the others: the positive and
// negative parts, a part only where the bound key has that bound), and the
// least of the signed reduced costs m is taken over LO (o), UP (-o) and the
// items between bounds (-|o|). The basic values xb are scattered into xc and
// xx by the basis list, and the objective (cc'xc + c'xx + cfix) / objscale,
// negated for a dualized problem, goes to stat->primobj and stat->dualobj.
// Returns 1 when m >= -max(tols, 1e-16 max|p|) and no superbasic item sits
// off zero or has a bound, else 0; *tol receives tols of the slot.
int32_t psimplex_checkdual(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                           const simplexprobt *prob, double objscale, int32_t solsta,
                           const int32_t *skc, const int32_t *skx, double *xc, double *xx,
                           const double *y, double *slc, double *suc, double *slx, double *sux,
                           const int32_t *basis, const double *xb, const double *y1, double *tol);

// The primal infeasibility of a basis, printed: over the basis positions k
// (item basis[k] with the basic value xb[k]) the number and the sum of the
// violations by more than tol of the bounds the item's key has, with the
// solution status. Prints at every call; the classic iteration calls it at
// the debug levels from 9.
void psimplex_printinfeas(sysenvt *sys, double tol, int32_t numcon, const int32_t *bkc,
                          const double *blc, const double *buc, const int32_t *bkx,
                          const double *blx, const double *bux, int32_t solsta,
                          const int32_t *basis, const double *xb);

#endif
