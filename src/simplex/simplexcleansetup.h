// The set-up of the clean-up run's first dual simplex: a dual simplex start
// needs every basic entry to have dual value 0, which a handed-over solution
// in general does not have. The set-up moves single duals y_i, one row at a
// time, until a basic slack that is the only basic entry of its row has dual
// value 0 (a one-row dual ratio test over the breakpoints of the row's
// items, within limits on the slope and the rate of the dual objective),
// exchanges such a slack for a nonbasic column of the row whose dual value
// is near 0, or reports a certificate of primal infeasibility on one row
// when the one-row test finds a direction without breakpoint whose slope
// passes the certificate test (only when every dual value fits the sign
// rule of its bound key).
//
// Dual values: slc = cc' + y of a constraint, slx = c' - a_j'y of a
// variable; positive presses on the lower bound, negative on the upper.
#ifndef ZOLMA_SIMPLEX_SIMPLEXCLEANSETUP_H
#define ZOLMA_SIMPLEX_SIMPLEXCLEANSETUP_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// One item's contribution to a direction of the one-row test: d its dual
// value, e +1 (y_i up) or -1 (down), a its coefficient in the row (-1 for
// the row's own slack), so that d moves at the rate g = -e a. The item adds
// to the slope of the dual objective the bound its dual value presses on
// times g, to the rate of change of that slope as it crosses zero, and a
// breakpoint -d/g to step (-1 meaning none yet) where it changes sign.
void simplex_cleanbreakpoint(int32_t bk, double bl, double bu, int32_t sk, double d, double e,
                             double a, double *step, double *slope, double *rate);

// The one-row dual ratio test of row i (at the row-wise matrix, its
// entries in storage order), tolerance t, sign state (0 the dual values
// break a sign rule, 3 they fit them, else certificates may be reported).
// *dir in: 0 both directions, +1 up only, -1 down only; out: +1 or -1 the
// chosen move of y_i with its step, slope and rate, +2 or -2 a certificate
// upward or downward (nothing else written); no move leaves *dir and sets
// *step to -1. A row whose slack or an item of it was superbasic at the
// start (skc0, skx0) with a dual value within t is blocked (steps 0).
// Sign state 0 with neither direction limited is the fatal "Setup error".
void simplex_cleanrowstep(sysenvt *sys, double t, int32_t signstate, const spmatt *at,
                          const int32_t *bkc, const double *blc, const double *buc,
                          const int32_t *bkx, const double *blx, const double *bux,
                          const int32_t *skc, const int32_t *skx, const int32_t *skc0,
                          const int32_t *skx0, const double *slc, const double *slx, int32_t i,
                          int32_t *dir, double *step, double *slope, double *rate);

// The set-up (tau = tols[2], rho = pivottol[2]): the first dual pass over
// the rows whose basic slack is alone in its row, longest rows first; the
// replacement of basic entries away from dual value 0 that are alone in a
// row by nonbasic columns near dual value 0 (or superbasic at the start)
// whose entry in that row exceeds rho, matched singletons first (the
// replaced entries leave to the bound their dual value presses on, their
// values in xcA, xxA); the refinement, a second dual pass with the peel of
// the rows those slacks cover, in which such a slack makes way for the
// shortest candidate of its row touching no row peeled before (no pivot
// tolerance there); then the final pass that exchanges each basic slack
// alone in its row and still away from dual value 0 for the nonbasic
// column of its row with the most entries among those with a dual value
// within tau or a superbasic status. head is the basis list (k < m the
// slack of row k, m + j variable j), rewritten with skc and skx; yA, slc
// and slx are rewritten by the dual moves. A certificate sets *prosta 4
// and *solsta 5, yA to sigma e_v for its row v with slc and slx the ray's
// dual values and superbasic items onto a bound; returns 1 when the basis
// changed, else 0.
int32_t simplex_cleansetup(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                           int32_t *prosta, int32_t *solsta, int32_t m, int32_t n, const spmatt *a,
                           const spmatt *at, const int32_t *bkc, const double *blc,
                           const double *buc, const int32_t *bkx, const double *blx,
                           const double *bux, int32_t *skc, int32_t *skx, const int32_t *skc0,
                           const int32_t *skx0, double *yA, double *slc, double *slx, double *xcA,
                           double *xxA, int32_t *head);

#endif
