// The pricing of the classic primal simplex: the choice of the item that
// enters the basis and of the direction in which it moves.
//
// Items are numbered as everywhere in the classic simplex: below numcon a
// constraint activity, numcon + j variable j; N = numcon + numvar means
// none. The reduced cost s of an item is, in phase two, cc[i] + y[i] for a
// constraint and c[j] - a_j'y for a variable (kept up to date in d by the
// iteration), and in phase one y1[i] and -a_j'y1 (kept in d1).
//
// An item is attractive for the tolerance tol
//   (rule A, methods 2 to 9) when superbasic with |s| > tol, at upper with
//     s > tol, or at lower with s < -tol;
//   (rule B, method 1) when at upper with s > tol, at lower with s < -tol,
//     or with any status but basic, fixed, at lower and at upper and
//     |s| > tol.
// Method 1 prices a short sorted list, re-priced at every call and refilled
// by a scan of the index space from a rotating start (the candidate list's
// cursor). Methods 2 to 9 keep a candidate vector of scored items across
// calls (the iteration rescores it after each step; a score 0 marks an item
// no longer attractive) and sample it: the magnitude of s for methods 2 and
// 6, s^2 over the item's weight for the others; methods 6 to 9 price the
// variables of the partial list only. When nothing enters, a superbasic
// item is chosen to move towards a bound.
//
// Every random number is drawn from simplex_random over stat->seed.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXPRICE_H
#define ZOLMA_SIMPLEX_PSIMPLEXPRICE_H

#include <cstdint>

#include "simplex/simplexlist.h"

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

struct simplexacoltlistt;
struct psimplex_partiallist;

// The problem and the point that the pricing reads.
struct psimplex_pricedata {
  int32_t numcon, numvar;
  const double *cc, *c;
  const spmatt *a;
  const int32_t *bkc, *bkx;
  const double *blc, *buc, *blx, *bux;
  const int32_t *skc, *skx;
  const double *xc, *xx;
  const double *y, *d;    // phase-two duals and reduced costs of the variables
  const double *y1, *d1;  // the same of phase one
  const double *wc, *wx;  // weights of the constraints and of the variables
};

// The reduced cost of item k in the phase (0 phase one, else phase two):
// from the duals for a constraint, from the kept reduced costs (recomputed
// when recompute is set) for a variable.
double psimplex_reducedcost(const psimplex_pricedata *p, int32_t phase, int32_t k,
                            int32_t recompute);

// Chooses the entering item. ifmethod: the phase-one method (at least 1);
// method: the select method in use (1 to 9; any other is fatal "select_method:
// %d"); select: the requested method (10 enables method 1's periodic full
// scan); cand: the candidate list over the N items; phase: the solution
// status (0 phase one); tol: the dual tolerance of the phase. acolt, its
// entry count and the exception list serve a rebuild of the partial list
// (methods 6 to 9), whose target size follows primalfreq; iterstart is the
// slot's iteration count when the iteration began. Out: *entering (N when
// none), *redcost (its reduced cost, 0 when none) and *direction (-1 or +1,
// -2 or +2 for a superbasic item); *sbstart is the rotating start of the
// superbasic search.
void psimplex_price(sysenvt *sys, const simplexparamt *par, int32_t ifmethod, int32_t method,
                    int32_t select, simplexstatt *stat, simplex_sparsevec *cand,
                    const psimplex_pricedata *p, spmatt *acolt, int64_t *acoltentries,
                    simplexacoltlistt *exceptions, int32_t phase, double tol, int32_t *entering,
                    double *redcost, int32_t *direction, int32_t *sbstart, int32_t primalfreq,
                    psimplex_partiallist *pl, int32_t iterstart);

#endif
