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

#endif
