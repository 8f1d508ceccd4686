// The iteration loop of the classic dual simplex over the routine form of
// its steps: the run works on split arrays (rows and columns apart) with
// status keys, keeps one pricing weight per variable and lets the update
// routines of dsimplexupdate carry each pivot (dual step, basis change,
// primal step, weights, the primal infeasibility list and the row-wise
// copy of the nonbasic columns).
//
// Two phases by the solution status: 0 while reduced costs have the wrong
// sign (the auxiliary problem of dsimplexupdate, whose basic values measure
// the dual infeasibility), 3 once the basis is dual feasible (the dual
// simplex on the working bounds). Each iteration prices the leaving
// position by the rule of the settings' select method (1 a short list of
// the worst violations refilled by partial scans, 2 the largest violation,
// 3 and 4 the violation over the root of the weight: approximate and dual
// steepest edge weights; 0 and 5 dual steepest edge on a cold start),
// solves for rho and the pivot row, runs the bound-flipping ratio test of
// dsimplexratio, checks the recomputed leaving value, updates the
// factorization and then the values through the update routine of its
// phase. Values are recomputed from the factorization when it is renewed,
// at the latest every min(max(0.3 m, 300), 20000) updates. A cold start
// perturbs the working costs once against dual degeneracy (each nonbasic
// item's cost moved into the direction its status keeps dual feasible);
// at the optimum of the perturbed costs the saved costs come back, and the
// loop goes on only when their reduced costs keep the signs the statuses
// ask for. The run ends with the working costs it was given.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXSELECT_H
#define ZOLMA_SIMPLEX_DSIMPLEXSELECT_H

#include <cstdint>

#include "simplex/dsimplexupdate.h"

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// The problem a pass works on: costs, the matrix with its row-wise copy
// (rebuilt by the loop, left as the full transpose), the working bounds
// and the problem's own bounds (the pricing of the feasible phase).
struct dsimplexpasst {
  int32_t m, n;
  double objscale, cfix;
  double *cc, *c;
  const spmatt *a;
  spmatt *acolt;
  dsimplexboundsett work;
  dsimplexboundsett problem;
};

// The solution a pass reads and writes.
struct dsimplexpasssolt {
  int32_t *prosta, *solsta;
  int32_t *skc, *skx;
  double *xc, *xx, *y, *slc, *suc, *slx, *sux;
  int32_t *basis;
  double *xb;
  int32_t *weightstate;
  double *roww, *colw;
};

// The place of a variable that a singular renewal of the factorization
// removed from the basis, by its key and its reduced cost d: LO at its
// lower bound, UP at its upper one, FX fixed at its lower bound, RA at the
// upper bound when d <= -T and else at the lower one, FR superbasic at 0.
void dsimplex_placeleaving(double T, int32_t bk, double lo, double up, double d, int32_t *sk,
                           double *x);

// The renewal of the factorization of the heading s.basis inside the loop
// (the LU handler's code 14). A singular heading is completed with the
// logicals of its unpivoted rows; each variable removed so is placed by
// dsimplex_placeleaving with its reduced cost from y (cc(i) + y(i) for a
// logical, c(j) - A(:,j)'y for a structural) and takes that reduced cost.
// When a basic variable then has a reduced cost beyond max(tols, 1e-6)
// (the inserted logicals keep theirs), the push loop runs on the new basis
// with bound flips and T as its threshold, and tells the phase (5 with its
// certificate, which then carries its bound duals). Returns the number of
// removed variables; *pushed tells whether the push loop ran. The outcome
// of the factorization is in stat->trmcode.
int32_t dsimplex_renew(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                       const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu, double T,
                       bool *pushed);

// The main loop, from a factored basis (lu) whose basic reduced costs are
// zero. Ends with solsta 1 (optimal, prosta 1), 2 (primal feasible,
// prosta 2: the saved costs, back after the perturbation, leave wrong
// signs that the caller removes), 5 (certificate of primal
// infeasibility in y, slc and slx, prosta 4), 6 (certificate of dual
// infeasibility in xc and xx, prosta 5), or with stat->trmcode set (2 the
// iteration limit of the slot, 7 numerical trouble, 27 too many bad
// events, or the progress function's code). On return the reduced costs
// are split into slc/suc and slx/sux and the basic values written into xc
// and xx.
void dsimplex_select(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                     const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu);

#endif
