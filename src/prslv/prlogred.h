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
// tolx the problem is primal infeasible (status 4, certificate). 0, a push
// result, or 1 when the certificate cannot be set up.
int32_t prslv_chkcrossvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j);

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

#endif
