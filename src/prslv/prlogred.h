// Reductions of the presolve problem, family by family. Each reduction checks
// its preconditions, pushes one record (prslvstk_push), fills it from the
// problem as it was, changes the problem through the edits of prlog.h,
// commits the record and then, under the settings' update flags, updates the
// kept solution. A refused push (36 at the reduction limit, 1 out of memory)
// is answered before anything changes. The undo of every record type is
// declared in postsolv.h and registered in the postsolve dispatch table.
//
// Arguments shared by all: the settings, the presolve object, the kept
// solution (interior part: skc, skx, xc, xx, y, slc, suc, slx, sux, snx),
// the statistics and the work record.
#ifndef ZOLMA_PRSLV_PRLOGRED_H
#define ZOLMA_PRSLV_PRLOGRED_H

#include <cstdint>

#include "prslv/prlog.h"

// ---- Constraint bound drops and constraint fixing (DROPCON, DROPCONLO,
// DROPCONUP, FIXCONLO, FIXCONUP, FIXCONVAL).

// Drops the lower (droplo) and/or upper (dropup) bound of constraint i whose
// row is (n, cols, vals) (fixed variables in it are skipped). Dropping every
// bound it has removes the constraint; its cost moves onto its variables.
// With keep_dual a drop that would make the kept duals infeasible is refused
// (refused = 1, answer 0, nothing changed).
int32_t prslv_dropconbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i, int32_t n,
                           const int32_t *cols, const double *vals, int32_t droplo, int32_t dropup,
                           int32_t *refused);
// Makes constraint i an equality at its lower (atlower) or upper bound.
int32_t prslv_fixconbound(const char *file, int line, const prslv_settings *settings, prslv *p,
                          prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i,
                          int32_t atlower);
// Makes constraint i an equality at value.
int32_t prslv_fixconval(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t i, double value);
// A constraint without active entries: a certificate of primal infeasibility
// when its bounds exclude 0 by more than tolx, else its removal.
int32_t prslv_certemptycon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i);

// ---- Fixed variables (FIXVAR).

// Fixes j at value and takes it out of its constraints (n, rows, vals: the
// entries of column j; entries of free constraints are skipped unless
// includefree is set).
int32_t prslv_removefixvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                           const int32_t *rows, const double *vals, double value,
                           int32_t includefree);

// ---- Columns fixed at a bound (FIXCOLLOWER, FIXCOLUPPER, FIXCOLFREE).

// Fixes j at its lower bound (atlower), its upper bound, or a free j at 0.
// label PRSLV_DUMP_DOMINATED names the dump line "dominated".
int32_t prslv_fixcolbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t label, int32_t j, int32_t n,
                          const int32_t *rows, const double *vals, int32_t atlower,
                          int32_t includefree);
// 1 unless keep_primal is set and the kept xx[j] is off the bound.
int32_t prslv_keptvaratbound(const prslv_settings *settings, const prslv *p, const prslv_sol *sol,
                             const prslv_work *work, int32_t j, int32_t atlower);
// 1 when the kept solution is updated and holds column j basic: fixing j at
// a bound would take a member out of the kept basis without a replacement.
int32_t prslv_keptvarbasic(const prslv_settings *settings, const prslv_sol *sol, int32_t j);
// Primal infeasibility from the bounds (bk, bl, bu) of column j: status 4.
int32_t prslv_infeasvarbound(const prslv_settings *settings, const prslv *p, prslv_stats *stats,
                             int32_t j, int32_t bk, double bl, double bu);

// ---- Dropped column bounds (RELAXCOLLOWER, RELAXCOLUPPER, RELAXCOLBOUNDS).

// Drops the lower and/or upper bound of j (keys only; the values stay).
// With a refusal flag and keep_dual, a drop of a bound whose kept dual is at
// least tols is refused (flag 1, answer 0).
int32_t prslv_relaxcolbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                            const int32_t *rows, const double *vals, int32_t droplower,
                            int32_t dropupper, int32_t *refused);

// ---- Bound perturbations (PERTURBCON, PERTURBVAR).

// Moves a bound of constraint i by x (x >= 0: the upper bound up; x < 0:
// the lower bound down; an equality: both) and counts the perturbation. The
// caller's file and line locate a failed check of the key.
int32_t prslv_perturbcon(const char *file, int line, const prslv_settings *settings, prslv *p,
                         prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i, double x);
// The same for variable j (key FX or RA), which becomes ranged.
int32_t prslv_perturbvar(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                         prslv_work *work, int32_t j, double x);
// A ranged variable whose bounds cross: by at most tol_primal_perturbation
// both bounds move to the midpoint (two PERTURBVAR records); by more than
// tolx the problem is primal infeasible (status 4, certificate). scale is
// the largest factor by which a move of j's bounds moves the bounds they
// were taken from (1 for j's own): the crossing is measured there, for a
// bound that a row of entries near 500 gave x_j carries that row's
// violation magnified 500 times. 0, a push result, or 1 when the
// certificate cannot be set up.
int32_t prslv_chkcrossvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j, double scale = 1.0);

// ---- Singleton constraints (SINGLETONCON).

// Constraint i with one active entry, in variable j (column j: n, rows,
// vals): its bounds become bounds of j where tighter, or it is dropped, and
// j is fixed when they pin it. A contradiction beyond the tolerances sets
// status 4 with a certificate and answers 0.
int32_t prslv_singletoncon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i, int32_t j, int32_t n,
                           const int32_t *rows, const double *vals);
// The certificate of a singleton constraint i (entry a in j) whose implied
// bound crosses a bound of j; line is the caller's. 0, or 1 when the
// certificate cannot be set up.
int32_t prslv_infeascon(int line, prslv *p, const prslv_settings *settings, prslv_sol *sol,
                        prslv_stats *stats, int32_t i, int32_t j, double a);

// ---- Forcing constraints (FORCINGCON).

// Constraint i whose lower bound equals its largest activity (atlower) or
// whose upper bound equals its smallest: its variables are fixed at the
// bounds that give that activity and it is freed. nfixed (may be none)
// receives the number of variables fixed.
int32_t prslv_forcingcon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                         int32_t atlower, int32_t *nfixed);

// ---- Forcing variables (FORCINGVAR).

// Variable j whose reduced cost can keep its sign only with every dual of
// its constraints at a bound: the duals are fixed at their owners' values
// (loowner, upowner: per constraint the owner of its lower and upper dual
// bound, v < numvar a column, numvar + r the constraint, numvar + numcon
// none), the constraints are freed and j is fixed at its lower bound
// (atlower) or upper bound. 0, a push result, or 1 out of memory.
int32_t prslv_forcingvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t j,
                         int32_t atlower, const int32_t *loowner, const int32_t *upowner);

// ---- Duplicate constraints (DUPLICATEROWS).

// Rows i and k with parallel coefficient vectors (normalising coefficients
// b and c, slack indices slacki and slackk: a row itself or numcon + its
// singleton column): row i keeps both bounds on its slack and row k is
// freed. Called while the status is 0.
int32_t prslv_mergeduprows(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                           int32_t k, double b, double c, int32_t slacki, int32_t slackk);
// The certificate of two parallel rows whose bounds contradict each other.
int32_t prslv_duprowsinfeas(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t i, int32_t k, double ai,
                            double ak, int32_t slacki, int32_t slackk);

// ---- Duplicate columns (DUPLICATECOLS; dominated columns by the column
// fixing).

// Column k = lambda column j with parallel costs: j stands for
// x_j + lambda x_k and k is fixed.
int32_t prslv_mergedupcols(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t j, int32_t k,
                           double lambda);
// Removes the dominated column k of the pair at its lower (atlower) or
// upper bound.
int32_t prslv_fixdupcol(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t j, int32_t k, double lambda,
                        int32_t atlower);
// The dual infeasibility certificate of the ray x_j = v, x_k = -lambda v
// (lambda = a_j / a_k; column j's entries given for the basic part).
int32_t prslv_dupcolsinfeas(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t j, int32_t k, int32_t nj,
                            const int32_t *rows, const double *vals, double lambda, double v);

// ---- Column merged into its constraint (DUPLICATECONVAR).

// Column j, whose only live entry b lies in row i and whose cost is -b cc_i,
// is folded into the bounds of row i (the row's entries: nrow, cols, rvals;
// the column's: ncol, rows, cvals). file and line are the caller's.
int32_t prslv_mergeconvardup(const char *file, int line, const prslv_settings *settings, prslv *p,
                             prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i,
                             int32_t j, double b, int32_t nrow, const int32_t *cols,
                             const double *rvals, int32_t ncol, const int32_t *rows,
                             const double *cvals);

// ---- Free column substitution (FREECOLSUBST).

// Substitutes column j out through row i (row entries: nrow, cols, rvals;
// column entries: ncol, rows, cvals). With keep_dual a substitution that
// would need a missing bound for the kept duals is refused (refused = 1,
// answer 0, nothing changed). The caller updates the matrix.
int32_t prslv_substfreecol(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, int32_t *conz, int32_t *varnz, int32_t i, int32_t j,
                           int32_t nrow, const int32_t *cols, const double *rvals, int32_t ncol,
                           const int32_t *rows, const double *cvals, int32_t *refused);

// ---- Doubleton chain elimination (DOUBLETONCHAIN).

// Eliminates the chain of rows chainrows[t] with columns chaincols[t]
// (t < n) into the root row. The rows are read through gather on view. The
// root row comes back as pattern (patcount entries) with its values in the
// dense q; bits (a bit mask over the columns, clear on entry) is clear again
// on return; status is set to 0. The activity bounds of the root are
// rebuilt. stkbuf gives the scratch of numvar + 1 doubles.
int32_t prslv_elimdoubletonchain(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, int32_t *conz, int32_t *varnz,
                                 int32_t *minninf, int32_t *maxninf, double *actmin,
                                 double *actmax, const prslv_gatherview *view,
                                 prslv_gatherfunc gather, int32_t root, int32_t n,
                                 const int32_t *chainrows, const int32_t *chaincols,
                                 int32_t *patcount, int32_t *status, int32_t *pattern, double *q,
                                 int32_t *bits, prslv_marks *marks, stkbuft *stkbuf);

// ==== Doubleton, bulk, pair, solved-constraint and affine conic families.

// ---- Final removal of freed constraints and fixed variables
// (REMOVEFREECONS, REMOVEFIXVARS). The counts conz and varnz still include
// the entries these remove; an empty list records nothing.

// Takes the live entries (acolt: the row-wise live matrix) of the listed
// free constraints out of the counts; their costs move onto the variables.
int32_t prslv_removefreecons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, const spmatt *acolt, int32_t *conz,
                             int32_t *varnz, int32_t q, const int32_t *list, prslv_marks *marks);
// Takes the listed variables (fixed, or ranged within tolx) out of their
// constraints at the midpoint of their bounds; entries are read from p->a.
int32_t prslv_removefixvars(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, int32_t *conz, int32_t *varnz, int32_t count,
                            const int32_t *list);

// ---- Constraint singletons in bulk and empty columns (SINGLETONCONS,
// FIXEMPTYVAR).

// The bounds that singleton constraint (bkc, blc, buc) with entry a implies
// on a variable with (bkx, blx, bux), kept where strictly tighter: the new
// key (BK_FX with both bounds at the lower when they meet within tolx, at
// the variable's own when an implied bound crosses it by a miss of the
// constraint within tolx), the bounds, which sides the constraint gave, and
// whether it contradicts the variable's bounds beyond tolx (then BK_RA with
// the crossed bounds).
struct prslv_sglbounds {
  int32_t bk;
  double lo, up;
  bool lowerbinding, upperbinding;
  bool contradicts;
};
// Whether singleton constraint (bkc, blc, buc) with entry a holds within
// tolx for every value of a variable with (bkx, blx, bux): its activity
// over the variable's range spans no more than tolx and misses the bounds
// by no more than tolx at either end. Such a constraint tells none of the
// variable's values apart; the bounds it implies are its bounds divided by
// a, whose rounding an entry of 9.1e-12 turned into x = -1.2 for a row
// that x = -3 met to 1.6e-11.
bool prslv_singletonvacuous(const prslv_settings *settings, int32_t bkc, double blc, double buc,
                            double a, int32_t bkx, double blx, double bux);
prslv_sglbounds prslv_singletonbounds(const prslv_settings *settings, sysenvt *env, int32_t bkc,
                                      double blc, double buc, double a, int32_t bkx, double blx,
                                      double bux);
// Turns each listed singleton constraint cons[t] (its one live entry vals[t]
// on vars[t]) into bounds of its variable and frees it, in one record. A
// singleton that proves the problem infeasible sets the status and writes
// the certificate instead (answer 0, or 1 when that fails).
int32_t prslv_singletoncons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t q, const int32_t *cons,
                            const int32_t *vars, const double *vals);
// Fixes j, which has no live entry, at its lower bound (atlower), its upper
// bound (atupper) or 0; its cost term moves into cfix.
int32_t prslv_fixemptyvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j, int32_t atlower,
                          int32_t atupper);

// ---- Doubleton equality rows (DOUBLETONSUBST, DOUBLETONSHARED).

// The bounds of x_j1 from its own and those that a1 x_j1 + a2 x_j2 = rhs
// carries over from x_j2, with the source of each side (ties keep j1's own;
// the key is never BK_FX).
enum : int32_t { PRSLV_DS_NONE = 0, PRSLV_DS_J1 = 1, PRSLV_DS_J2 = 2 };
struct prslv_dsbounds {
  int32_t bk;
  double lo, up;
  int32_t lsrc, usrc;
  bool samesign;  // a1 and a2 both >= 0 or both <= 0
};
prslv_dsbounds prslv_doubletonbounds(double rhs, double a1, double a2, int32_t bk1, double bl1,
                                     double bu1, int32_t bk2, double bl2, double bu2);
// Substitutes x_j2 out of equality i (a1 on j1, a2 on j2; j2 in no other
// row); n, rows, vals: the live entries of column j1. Refused (refused = 1,
// nothing changed) when |a1| tol_dblton_ratio > |a2|. A ranged j1 is then
// checked for crossing bounds and fixed when they meet within tolx.
int32_t prslv_doubletonsubst(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t i, int32_t j1,
                             int32_t j2, double a1, double a2, int32_t n, const int32_t *rows,
                             const double *vals, int32_t *refused);
// n equality doubletons alpha_k x_{others[k]} + beta_k x_j = rhs of rows[k]
// sharing x_j: their bounds move onto x_j and the others become free. The
// gather lists a column's live entries. Crossing implied bounds prove the
// problem infeasible (status 4, interior certificate, no record).
int32_t prslv_doubletonshared(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                              const int32_t *rows, const int32_t *others, const double *alpha,
                              const double *beta, const prslv_gatherview *view,
                              prslv_gatherfunc gather);

// ---- Doubleton blocks (DOUBLETONBLOCK, DOUBLETONBLOCKSIMPL).

// The caller's workspace for the root column: a list of rows (numcon
// capacity), the values dense by row (numcon entries) and a bit set of the
// listed rows (numcon bits). On entry the bits must be clear; on return the
// workspace holds the root's new column (only its listed rows have bits),
// which the caller writes back into the matrix.
struct prslv_rootcol {
  int32_t n;
  int32_t *rows;
  double *vals;
  int32_t *bits;
  // Set by the block: the largest factor |b_k / c_k| by which a move of
  // the root's new bounds moves the bound of the L_k it came from (1 for
  // the root's own), the scale prslv_chkcrossvar measures a crossing in.
  double boundscale = 1.0;
};
// Substitutes the m variables ls[k] out through the equalities rows[k],
// each holding the root r and ls[k] only. linear (per variable, may be
// none) only feeds the log. Rows that lose their root entry through
// cancellation are listed in outlist (when given), except free ones.
int32_t prslv_doubletonblock(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t r, int32_t m,
                             const int32_t *rows, const int32_t *ls, const int32_t *linear,
                             const prslv_gatherview *view, prslv_gatherfunc gather,
                             prslv_rootcol *root, int32_t *nout, int32_t *outlist);
// Moves every entry of ls[k] outside rows[k] onto the root; keptvals[k]
// receives the entry ls[k] keeps in rows[k]. touched (numcon capacity) lists
// every row touched; touchbits (numcon bits) must be clear and is cleared
// again. The update flags must be off.
int32_t prslv_simplifydoubletonblock(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                     prslv_stats *stats, prslv_work *work, int32_t r, int32_t m,
                                     const int32_t *rows, const int32_t *ls,
                                     const prslv_gatherview *view, prslv_gatherfunc gather,
                                     double *keptvals, prslv_rootcol *root, int32_t *ntouched,
                                     int32_t *touched, int32_t *touchbits);

// ---- Pairs of opposite parallel columns (DUPVARPAIR, PAIRCHAIN).

// j1 and j2 (m1 col(j1) = m2 col(j2), opposite signs, lower bounds 0) share
// constraint i, which holds only them and has buc <= 0 or blc >= 0: one of
// them is fixed at 0, the other loses the lower bound that i then implies.
// The update flags must be off.
int32_t prslv_dupvarpair(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int32_t j1, double m1, int32_t n1,
                         const int32_t *rows1, const double *vals1, int32_t j2, double m2,
                         int32_t n2, const int32_t *rows2, const double *vals2, int32_t i);
// Merges the k + 1 pairs vars[2l], vars[2l+1] tied by the k homogeneous
// equality rows into the first pair. colrows, colvals: the live entries of
// the 2k + 2 columns in order (varnz[vars[2l]] each for both columns of
// pair l). Answers the merged multiplier (-1), the merged column (count
// entries in outrows, outvals; numcon capacity) that the caller writes back
// for vars[0], and its negative for vars[1]. 1 when scratch memory fails.
// The update flags must be off.
int32_t prslv_pairchain(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t k, const int32_t *vars,
                        const int32_t *rows, const int32_t *colrows, const double *colvals,
                        double *mult, int32_t *count, int32_t *outrows, double *outvals);

// ---- Constraint solved with its singleton columns (SOLVEDCON).

// Constraint i (entries cols, vals) whose non-fixed columns all have i as
// their only live entry is solved as a single-row problem; the columns are
// fixed at the optimum and i is freed. An infeasible small problem gives the
// row certificate when the activity bounds of i confirm it; an unbounded
// one changes nothing; 1 when memory runs out.
int32_t prslv_solvecon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                       prslv_stats *stats, prslv_work *work, int32_t i, int32_t n,
                       const int32_t *cols, const double *vals);

// ---- Affine conic constraints (ACCs). Each reduction takes the ACC index
// (64-bit); the update flags must be off. Results: 0 (also when a reduction
// is skipped or decides the problem), a push refusal, or 1 when memory runs
// out.

// Removal and compression (ACCALLFIXED, ACCPRIMALCOMPRESS, ACCZERORIGHT,
// ACCDUALREDUNDANT). The compression replaces the ACC by one without its
// right members fixed within tolx of 0; the zero-right reduction removes an
// ACC whose right members all are, its left members becoming nonnegative;
// v is a dual direction (the ACC's dimension) showing the ACC redundant.
int32_t prslv_accallfixed(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_acccompress(const char *file, int line, const prslv_settings *settings, prslv *p,
                          prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_acczeroright(const char *file, int line, const prslv_settings *settings, prslv *p,
                           prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_accdualredundant(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                               prslv_stats *stats, prslv_work *work, int64_t acc, const double *v);
// Forcing (ACCPRIMALFORCING, ACCDUALFORCING). s: per member the status key
// at the forced point (ZLM_SK_SUPBAS at 0, ZLM_SK_LOW, ZLM_SK_UPR,
// ZLM_SK_FIX), d the dual direction; f: per member 1 for a free cost-free
// left member that only this ACC holds, d its direction.
int32_t prslv_accprimalforcing(const char *file, int line, const prslv_settings *settings,
                               prslv *p, prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                               int64_t acc, const int32_t *s, const double *d);
int32_t prslv_accdualforcing(const char *file, int line, const prslv_settings *settings,
                             prslv *p, prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                             int64_t acc, const int32_t *f, const double *d);
// Zero left members (ACCQUADZEROLEFT for a quadratic ACC, ACCPOWZEROLEFT
// for power and geometric-mean ACCs): the m left members at positions are
// bounded above by 0, so they and the right part are fixed at 0 and the
// other left members made nonnegative.
int32_t prslv_acczeroleft(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int64_t acc, int32_t m,
                          const int32_t *positions);
// Zero roots of a rotated quadratic ACC. Primal: root r is bounded above by
// 0 (ACCRQUADPRIMALZEROROOT; when the bounds of r or of the right part keep
// them off 0, a certificate of primal infeasibility instead). Dual: root r
// is free of bounds above, of cost and of other constraints
// (ACCRQUADDUALZEROROOT).
int32_t prslv_rquadprimalzeroroot(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work, int64_t acc, int32_t r);
int32_t prslv_rquaddualzeroroot(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, int64_t acc, int32_t r);
// Exponential ACCs (members x0, x1, x2). A member pinned at zero:
// ACCPRIMALEXPZEROX0, ACCPRIMALEXPZEROX1 (code 8), ACCDUALEXPZEROX0,
// ACCDUALEXPZEROX2 (code 9); bounds that leave no point of the cone give a
// certificate instead. A member free of cost, of rows and of other ACCs:
// ACCPRIMALEXPDUALZEROS0, ACCPRIMALEXPDUALZEROS2, ACCDUALEXPDUALZEROS0,
// ACCDUALEXPDUALZEROS1. The ACC becomes bounds on its members; members whose
// bounds then cross or meet are repaired or fixed right after.
int32_t prslv_pexpzerox0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_pexpzerox1(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_dexpzerox0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_dexpzerox2(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_pexpdualzeros0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_pexpdualzeros2(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_dexpdualzeros0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_dexpdualzeros1(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc);
// Singleton ACC (ACCSINGLETON): all members but one are fixed; the ACC
// becomes an interval of the one left, or goes to the zero-root and
// zero-member reductions, or gives a certificate (exponential cone).
int32_t prslv_accsingleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc);
// Primal fixings (ACCPRIMALZERO: every member kept at 0 by the objective;
// ACCPRIMALFIXRQUAD, ACCPRIMALFIXLEFT, ACCPRIMALFIXMERGE: at least two fixed
// left members merged into one fixed member of a new ACC) and free
// objective-only left members (ACCDUALFIXRQUAD, ACCDUALFIXLEFT,
// ACCDUALFIXMERGE: at least two merged into one free member of a new ACC).
int32_t prslv_accprimalzero(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_accprimalfix(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc);
int32_t prslv_accdualfix(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc);
// Dual singleton ACCs (ACCDUALSINGLETON for power cones,
// ACCDUALSINGLETONRQUAD for rotated ones): one linked member, the others
// free and held by nothing but the objective and this ACC (with positive
// costs; otherwise nothing is done).
int32_t prslv_accdualsingleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                               prslv_stats *stats, prslv_work *work, int64_t acc);
// Plane rotations of right members. ACCDUPVAR: the members at positions
// (free, each column ratios[i] times the kept member's) rotate into the kept
// member; norm receives the product P of the rotation norms (the caller
// scales the kept column by P and empties the others). ACCDOUBLETONNRM2: b
// equality rows (rows[i]: g[i] on the member at positions[i], pc[i] on
// column j) rotate so that j keeps an entry in the first row only: keeps
// and newcoef tell whether and with which coefficient.
int32_t prslv_accdupvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int64_t acc, int32_t kept,
                        int32_t a, const int32_t *positions, const double *ratios, double *norm);
int32_t prslv_accdoubleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc, int32_t j, int32_t b,
                           const int32_t *rows, const int32_t *positions, const double *g,
                           const double *pc, int32_t *keeps, double *newcoef);

#endif
