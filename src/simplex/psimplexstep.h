// The step of the classic primal simplex: the ratio test along the column of
// an entering item q and the update of values, statuses and the basis list
// after the step, both on the problem arrays in the classic form (bound keys
// and bounds of the row activities and of the variables, the basis list head
// and the basic values xb by position). Indices below m are row activities,
// m + j is variable j.
//
// The direction is d = B^-1 a_q, given dense by position with the list of
// its nonzero positions (only listed positions are read). Moving q by
// dir = +1 or -1 changes the basic value at position p by -step d[p]; with
// alpha[p] = dir d[p], alpha[p] > 0 means that the basic item falls.
//
// Step kinds, the ratio test's result that the update consumes:
//   0  q reaches its lower bound (or zero, when free and moving down)
//   1  q reaches its upper bound (or zero, when free and moving up)
//   2  nothing stops q: the direction is unbounded
//   3  the basic item at position r leaves at its lower bound
//   4  the basic item at position r leaves at its upper bound
#ifndef ZOLMA_SIMPLEX_PSIMPLEXSTEP_H
#define ZOLMA_SIMPLEX_PSIMPLEXSTEP_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;
struct simplexacoltlistt;
struct simplex_dupgroups;

enum {
  PSIMPLEX_STEP_TOLOWER = 0,
  PSIMPLEX_STEP_TOUPPER = 1,
  PSIMPLEX_STEP_UNBOUNDED = 2,
  PSIMPLEX_STEP_LEAVELOWER = 3,
  PSIMPLEX_STEP_LEAVEUPPER = 4,
};

// The ratio test. tolx: the primal feasibility tolerance; tols: the dual
// tolerance (mode 0); tolpiv: the pivot tolerance; margin: the ratio margin
// by which a bound may be passed. Modes:
//   0  phase one: breakpoints where a feasible basic item reaches a bound
//      and where an infeasible one becomes feasible, selected by the long
//      step while the slope (*dq on entry, the reference slope) lasts;
//      a pivot much smaller than the largest one met is rejected;
//   1  two passes with the margin, ties broken at random preferring larger
//      pivots and denser leaving columns; basic items already outside their
//      bound by more than tolx are ignored;
//   2  as 1, and such items block at step 0.
// Out: the kind, the leaving position r (m when none), the step (negative for
// dir = -1), *dq the reduced cost c_q - sum cost(head[p]) d[p] over the
// listed positions, and *norm2 the sum of alpha[p]^2. Work: at least 6m
// integers and 6m doubles.
void psimplex_ratiotest(sysenvt *sys, const spmatt *a, double tolx, double tols, double tolpiv,
                        double margin, simplexstatt *stat, int32_t m, const double *cc,
                        const double *c, const int32_t *bkc, const double *blc, const double *buc,
                        const int32_t *bkx, const double *blx, const double *bux, int32_t dir,
                        double costq, int32_t nnz, const double *d, const int32_t *dlist, double xq,
                        int32_t bkq, double blq, double buq, int32_t mode, const int32_t *head,
                        const double *xb, int32_t *kind, int32_t *r, double *step, double *dq,
                        double *norm2, int64_t iwsize, int32_t *iwork, int64_t dwsize,
                        double *dwork);

// The long step of phase two over groups of items with parallel columns
// (g, the duplicate-vector groups) at position p, where the ratio test
// stopped at the basic item h = head[p] of a group. groupof[k] is the group
// of item k (-1 none) and factor[k] its column's entry in the group's
// reference row, so that a_k = factor[k] / factor[h] a_h within a group.
// When h reaches its bound, a nonbasic boxed member k at a bound whose
// range pushes h back flips to its other bound instead: B^-1 a_k is
// rho e_p (rho = factor[k] / factor[h]), so the flip moves xb[p] alone and
// lets the step go on by range |rho| / |alpha[p]|. While k moves in h's
// place the objective falls by slope (the magnitude of q's reduced cost)
// less k's rate, its reduced cost c_k - rho c_h per unit of the step in
// the flip's direction. The members are passed cheapest first while that
// stays above tolslope; the step stops there, or when no member is left,
// with h leaving, or at limit (the ratio of the other items and of q's own
// bound). A member whose rate is positive is dual infeasible at its new
// bound while h stays basic, so when limit ends the step, h leaves at the
// first such member's breakpoint instead. q and basic members never flip.
// Returns the number of flips (flipitem, flipdelta: the items and their
// signed moves, room for the group's members). With flips, *r is p with
// *kind 3 or 4 and *step (negative for dir = -1), or m when limit ends the
// step; without, the outputs are untouched.
int32_t psimplex_grouplongstep(int32_t m, const simplex_dupgroups *g, const int32_t *groupof,
                               const double *factor, const double *cc, const double *c,
                               const int32_t *bkc, const double *blc, const double *buc,
                               const int32_t *bkx, const double *blx, const double *bux,
                               const int32_t *skc, const int32_t *skx, int32_t q, int32_t dir,
                               double slope, double tolpiv, double tolslope, int32_t p,
                               const double *d, const int32_t *head, const double *xb, double limit,
                               int32_t *kind, int32_t *r, double *step, int32_t *flipitem,
                               double *flipdelta);

// Applies a step of kind 0, 1, 3 or 4 (kind 2 and any other are fatal):
// q's value and the basic values move, a bound flip sets q's status, and a
// basis exchange stores the leaving item clamped into its bounds widened by
// tol (fixed, at lower or at upper) and makes q basic at position r. The
// slot's bound-flip, degenerate-iteration and last-progress counts are kept
// (a step makes progress when tol < |d[r] step| 1e4, or when an artificial
// leaves; *nartif counts the artificials, FX row activities, in the basis).
// scores, when given, gets 0 at q. The row-wise copy acolt of the nonbasic
// columns is kept by simplex_acolt_update with the entering and leaving
// items, except for the caller types 1 and 11 (none) and 6 to 9 (only when
// flag is set, and a leaving variable only when marked).
void psimplex_update(sysenvt *sys, const simplexparamt *par, double tol, simplexstatt *stat,
                     int32_t type, double *scores, int32_t m, int32_t n, const int32_t *bkc,
                     const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                     const double *bux, int32_t *skc, int32_t *skx, double *xx, double *xc,
                     int32_t *head, double *xb, const spmatt *a, spmatt *acolt, int64_t builtnnz,
                     int32_t q, int32_t nnz, const double *d, const int32_t *dlist, int32_t kind,
                     int32_t r, double step, simplexacoltlistt *listed, int32_t *nartif,
                     int32_t *lastprogress, int32_t flag, const int32_t *marks);

// The bound perturbation of the primal simplex against degeneracy, made
// once at the start of a run that is not hot started. The magnitudes of the
// nonzero finite bounds of the items that are not fixed are sorted (row
// bounds divided by the row scale, variable bounds multiplied by the column
// scale, when scales are given); when they are spread out the size eps
// follows from the largest and average scaled costs, the spread of the
// magnitudes and the share of fixed rows, and each bound closer than tols to
// its neighbour in the sorted order moves outwards by r eps (r random from
// stat->seed; 0.01 r eps for items whose scaled cost is 100 or more; items
// of cost 1e6 or more stay); then every zero bound moves outwards by
// r 0.01 tols (r 1e-4 tols for the costly items). When the nonzero bounds
// are at least half of all bounds and mostly apart from each other, nothing
// moves. pswitch 2 makes eps ten
// times larger. Lower bounds move down and upper bounds up, so the
// perturbed problem is a relaxation of the given one. Returns the number of
// bounds moved.
// The cost magnitude by which the perturbations size the move of item k's
// bounds (k < m a row): a row's |cc| times its row scale and objscale, a
// variable's |c| over its column scale and objscale; the plain magnitude
// where the scale is not given (null). An objscale of 0 counts as 1.
double psimplex_perturbcost(int32_t k, int32_t m, const double *cc, const double *c,
                            const double *rowscale, const double *colscale, double objscale);

int32_t psimplex_perturbbounds(sysenvt *sys, simplexstatt *stat, int32_t m, int32_t n,
                               const double *rowscale, const double *colscale, double objscale,
                               const double *cc, const double *c, const int32_t *bkc, double *blc,
                               double *buc, const int32_t *bkx, double *blx, double *bux,
                               double tols, int32_t pswitch);

#endif
