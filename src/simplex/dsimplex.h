// The classic dual simplex: solves
//
//   minimize  cc'xc + c'xx + cfix  subject to  A xx - xc = 0,
//             blc <= xc <= buc,  blx <= xx <= bux  (by the bound keys),
//
// to a basic solution. The run scales the problem, finds a dual feasible
// basis (by an auxiliary problem whose variables are all boxed, which also
// yields a ray when the problem is dual infeasible), runs the dual simplex
// with steepest-edge pricing, a bound-flipping ratio test with Harris
// tolerances and cost perturbation, removes the perturbation, and finishes
// on the unscaled problem from the basis found, so that the returned values
// are computed from the problem as given.
//
// Outcome: prosta/solsta with the codes of the classic simplex (1 PDFEAS and
// OPTIMAL; 4 PINFEAS with the certificate PRIINFEASCER 5 in y and the bound
// duals; 5 DINFEAS with the certificate DUAINFEASCER 6 in xc and xx); any
// other end leaves solsta 0 (UNKNOWN) and the reason in stat->trmcode (1 out
// of space, 2 iteration limit, 7 numerical trouble). A solution is labelled
// OPTIMAL only after its residuals were checked on the unscaled problem.
#ifndef ZOLMA_SIMPLEX_DSIMPLEX_H
#define ZOLMA_SIMPLEX_DSIMPLEX_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// The problem; A is stored by columns (numvar vectors of length numcon).
struct simplexprobt {
  int32_t numcon, numvar;
  const spmatt *a;
  const double *cc;  // costs of the row activities, or none (zero)
  const double *c;
  double cfix;
  const int32_t *bkc;
  const double *blc, *buc;
  const int32_t *bkx;
  const double *blx, *bux;
};

// The solution arrays (caller-sized: numcon for rows, numvar for columns).
// basis, when given, receives the heading: the variable of each of the
// numcon basis positions (k < numcon the logical of row k, numcon + j
// column j). A primal run that ends with a certificate of infeasibility
// leaves there the heading its phase one ended on.
struct simplexsolt {
  int32_t prosta, solsta;
  int32_t *skc, *skx;
  double *xc, *xx;
  double *y, *slc, *suc, *slx, *sux;
  int32_t *basis;
  double primobj, dualobj;
};

// Runs the dual simplex from the slack basis, or from the basis given by
// the status keys when hotstart is set (basic items beyond numcon are placed
// at a bound, missing ones are made up by logicals).
// Statistics (iterations of slot 2, trmcode) go to stat.
void dsimplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// The primal simplex: phase one minimizes the sum of bound violations (its
// duals are the certificate when the problem is primal infeasible), phase
// two runs with the problem's costs, and the run finishes on the problem as
// given as the dual simplex does. A cold start with par->colprep set first
// solves, without costs, the problem with the rows that a single variable
// covers freed and that variable fixed (psimplex_coveredrowsfeasible), or
// when no variable covers its rows the problem with its duplicate columns
// merged (psimplex_dupvecfeasible), and starts the main run from the point
// found; otherwise, with par->feasrun above 0, it first looks for a
// feasible basis (psimplex_findfeasible: on implied bounds for 1 and 2, by
// the dual simplex without costs from 3; a certificate of infeasibility
// found there is the answer) and starts the main run from it. Iterations
// of every run are counted in slot 2 and copied to slot 1, whose counters
// and timers are cleared at the entry. The entry raises the progress codes
// 52 before its stages (a stop asked there ends it at once, without a
// status) and 56 after them (its stop counts only when the run left
// trmcode 0). A run stopped by its iteration limit or by the progress
// function leaves the basis it reached in the status keys, values, duals
// and sol->basis, without a status.
void psimplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// The driver: the primal simplex when par->optimizer is 1, the dual when it
// is 2, and with 0 the choice of the optimizer rule (simplexrules) from the
// statistics of the start (a wide problem or a feasible start without
// optimality goes to the primal). A hot start whose keys name a basis that
// factors is judged at the basic solution of that basis. A hot start of
// kind 7, 8 or 9 (par->hotstart) is the clean-up run (simplexclean) from
// the basis of the keys, the given point and sol->solsta, its solution
// status (5 and 6 name certificates). Otherwise the starting basis (that
// of the keys with a hot start, else the slack basis) is first verified
// by factoring it: a singular one passes, another failure of the
// factorization ends the call with its code. A dual run that leaves
// superbasic items is finished by the primal simplex from its basis.
void simplex_optimize(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                      const simplexprobt *prob, int32_t hotstart, simplexsolt *sol);

// Whether a certificate in sol (solution status 5 or 6; true for any
// other status) proves its claim on prob as given, by the tests the
// engines hold their own certificates to: a Farkas vector (the row duals
// slc - suc, or y without them) with the column duals it calls for or
// with those given, or a direction xx, which on success is left as it was
// judged (scaled to largest component one, its moves towards finite
// bounds dropped) with xc its activities.
bool simplex_certificateholds(sysenvt *sys, const simplexprobt *prob, simplexsolt *sol);

// Whether an optimal solution in sol (solution status 1; true for any
// other status or without every solution array) holds on prob as given:
// each value within its bounds and, at the bound its status names, the
// row activities those of the columns, each dual c - A'y (y + cc on the
// rows) of the sign its status allows and equal to the bound duals given,
// values within tolx and duals within tols of the rounding scale of their
// terms; and the primal objective within tols (relative) of the dual one.
bool simplex_optimumholds(sysenvt *sys, const simplexprobt *prob, const simplexsolt *sol,
                          double tolx, double tols);

#endif
