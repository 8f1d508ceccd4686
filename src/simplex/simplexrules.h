// The classic simplex driver's strategy: the analysis of a starting point
// (its objectives, primal and dual infeasibilities, residuals and status
// counts) and the rules taken from such statistics: what the presolve keeps
// of a hot start, whether to compress, whether to solve the dual problem
// instead, and whether to run the primal or the dual simplex.
//
// Items are the constraints (value xc) and then the variables (value xx);
// an item has a lower bound with key LO, FX or RA and an upper bound with UP,
// FX or RA. The dual value d of a constraint is slc - suc, of a variable its
// reduced cost c_j - a_j'y with y = slc - suc - cc.
#ifndef ZOLMA_SIMPLEX_SIMPLEXRULES_H
#define ZOLMA_SIMPLEX_SIMPLEXRULES_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;

// The statistics of a starting point.
struct simplexanalysist {
  double pobj, dobj;        // objectives (both start at cfix)
  double pinfsum, pinfmax;  // bound violations beyond tolx
  int32_t pinfcount;
  double nbdist;          // distances of LO and UP items from their bounds
  double ressum, resmax;  // |A xx - xc|: sum beyond tolx, largest
  int32_t superbasic, basic, unknown, fxra;
  double dinfsum, dinfmax;  // dual values of the wrong sign beyond tols
  int32_t dinfcount;
  double wrongsign;   // wrong-signed duals of LO, UP and SB items
  int32_t basicdual;  // basic items with |d| > tols
};

// The analysis of a starting point: writes y, the bound duals split by sign
// (slc/slx the positive, suc/sux the negative part of d) and r = A xx - xc;
// with repair set, the status keys are made consistent with the bound keys
// (unknown or unfitting ones superbasic, snapped to a bound within tolx) and
// values of items at a bound put on it. No failure.
void simplex_analyzesolution(double tolx, double tols, int32_t numcon, int32_t numvar, double cfix,
                             const double *cc, const double *c, const spmatt *a, const int32_t *bkc,
                             const double *blc, const double *buc, const int32_t *bkx,
                             const double *blx, const double *bux, int32_t *skc, int32_t *skx,
                             double *xc, double *xx, double *y, double *slc, double *suc,
                             double *slx, double *sux, double *r, int32_t repair,
                             simplexanalysist *out);

// What the presolve keeps of a hot start of the given kind under the
// optimizer choice (0 automatic, 1 primal, 2 dual, other both by kind);
// kind 6 decides by the analysis. The feasibility flags say that a kept
// point is primal (dual) feasible within 100 tolx.
struct simplexkeept {
  int32_t primal, dual;
  int32_t primalfeasible, dualfeasible;
};
simplexkeept simplex_keeprule(int32_t hotstart, int32_t optimizer, double tolx,
                              const simplexanalysist *st);

// Whether to compress (applied while *compress is set): without a hot start,
// or with one through the presolve, the compression runs and takes out every
// fixed variable and free constraint. With a hot start and no presolve it
// runs when more than 5% of the constraints are free and all of them basic,
// or (with maxiter above 100) when more than 5% of the variables are fixed
// or a basic fixed variable has entries; it then takes out the fixed
// variables when a basic fixed one has entries (and dualrun is 0), and the
// free constraints when, besides, none of them is nonbasic.
void simplex_compressrule(int32_t hotstart, int32_t presolved, int32_t maxiter, int32_t dualrun,
                          int32_t m, int32_t n, const spmatt *a, const int32_t *bkc,
                          const int32_t *skc, const int32_t *bkx, const int32_t *skx,
                          int32_t *compress, int32_t *removefixed, int32_t *removefree);

// Whether to solve the dual problem instead, from the dimensions m and n and
// the counts of ranged constraints, ranged variables and fixed variables
// (the dual has n + ranged constraints rows and m + 2 ranged constraints +
// ranged variables columns). *decision is the decision word kept between
// calls (3 before the first): 0 no, 1 yes, 2 undecided; returns 1 to
// dualize.
int32_t simplex_dualizerule(int32_t hotstart, int32_t optimizer, int32_t m, int32_t n,
                            int32_t rangedcons, int32_t rangedvars, int32_t fixedvars,
                            int32_t *decision);

// The statistics the optimizer rule reads.
struct simplexoptstatt {
  int32_t pcount, dcount;
  double psum, dsum;
  int32_t superbasic, basicdual;
};

// The optimizer statistics of a start without a full factored basis: kind 4
// (primal feasible by declaration), 5 (dual feasible), 6 (the given point,
// its duals from y and the residual of A xx - xc), and otherwise the point
// with every variable at a bound (or 0 when free) and the costs as duals.
// xc, xx, slc, suc, slx, sux are work here for kinds 0 to 3 and 6 (they are
// rewritten).
simplexoptstatt simplex_optimizerstats(double tolx, double tols, int32_t hotstart, int32_t m,
                                       int32_t n, const double *cc, const double *c,
                                       const spmatt *a, const int32_t *bkc, const double *blc,
                                       const double *buc, const int32_t *bkx, const double *blx,
                                       const double *bux, const int32_t *skc, const int32_t *skx,
                                       double *xc, double *xx, const double *y, double *slc,
                                       double *suc, double *slx, double *sux);

// The optimizer statistics of a hot start whose status keys name a full
// basis (numcon basic items): the basis is factored, its duals y solve
// B'y = c_B, the nonbasic statuses are made to fit the bound keys (a free
// item superbasic; an unknown or unfitting status at the bound within tolx
// of its value, else unknown) with the values of bound statuses on the
// bound, and the basic values follow from the nonbasic ones (xc and xx
// given, or zero when null). The counts are those of that point: bound
// violations beyond tolx, nonbasic dual values of the wrong sign for the
// bounds the key has beyond tols, superbasic variables (free ones off zero
// by more than tolx) and basic variables whose reduced cost exceeds tols.
// Nothing of the caller's is written. Returns 0, or non-zero (with *st
// cleared) when the keys do not name numcon basic items, the basis does
// not factor (a code of simplex_lufactor) or memory is short.
int32_t simplex_optimizerstats_basis(sysenvt *sys, double tolx, double tols, int32_t m, int32_t n,
                                     const double *cc, const double *c, const spmatt *a,
                                     const int32_t *bkc, const double *blc, const double *buc,
                                     const int32_t *bkx, const double *blx, const double *bux,
                                     const int32_t *skc, const int32_t *skx, const double *xc,
                                     const double *xx, simplexoptstatt *st);

// The choice of the primal (1) or dual (2) simplex.
int32_t simplex_optimizerrule(int32_t hotstart, int32_t m, int32_t n, const simplexoptstatt *st);

#endif
