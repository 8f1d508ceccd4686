// Constraint-level tests and small passes of presolve: the forcing-row test,
// the single active entry of a constraint singleton, the passes "Check empty
// constraints", "Check empty variables" and "Simple relax", the implied
// column bounds that the eliminator uses, and the comparison of two ratios.
// The passes change the problem only through the reductions of prlogred.h
// and answer 0 or the first non-zero code of a reduction; a non-zero status
// of the statistics ends them with 0.
#ifndef ZOLMA_PRSLV_CHECKCON_H
#define ZOLMA_PRSLV_CHECKCON_H

#include <cstdint>

#include "prslv/prlog.h"

// onlow: row i must sit at its lower bound, which equals its largest
// activity, with every variable pinned at the bound that gives it; onupr the
// same at the upper bound and the smallest activity. The caller's file and
// line are printed before a failed consistency check.
void prslv_forcing_check(const char *file, int line, const prslv_settings *settings, const prslv *p,
                         const prslv_work *work, const spmatt *acolt, int32_t i, int32_t *onlow,
                         int32_t *onupr);
// The one active entry of row i (fatal when there is none).
void prslv_con_singleton_entry(const prslv *p, const spmatt *acolt, int32_t i, int32_t *j,
                               double *aij);
int32_t prslv_empty_cons(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work);
int32_t prslv_empty_vars(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work);
int32_t prslv_empty_var(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t j);
int32_t prslv_simple_relax(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work);
// Per variable the tightest bound that a single row with use[i] != 0 implies
// on each side. Sources: i for the lower bound of row i, numcon + i for its
// upper bound, 2 (numcon + numvar) for none.
void prslv_implied_col_bounds(const prslv_settings *settings, const prslv *p, const spmatt *acolt,
                              const int32_t *use, const int32_t *minninf, const int32_t *maxninf,
                              const double *actmin, const double *actmax, int32_t *lo_src,
                              int32_t *up_src, double *lo_val, double *up_val);
// How far a bound that rows imply on x_j may miss j's own bound and still
// count as implied: tolx on the scale of j's entries and cost, so that x_j
// sent that far past its bound moves no row and not the objective by more
// than tolx. A column of large entries (small values) gets less than tolx.
double prslv_implied_tolx(const prslv_settings *settings, const prslv *p, int32_t j);
// a/b equals c/d within max(1, |a/b|, |c/d|) tols^1.5.
bool prslv_ratio_eq(const prslv *p, const prslv_settings *settings, double a, double b, double c,
                    double d);

#endif
