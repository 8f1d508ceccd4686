// Small routines shared by the purification's driver, crash, checks and
// clean phase.
#ifndef ZOLMA_BASIC_PURIFEXT_H
#define ZOLMA_BASIC_PURIFEXT_H

#include <cstdint>

#include "basic/purif.h"

struct lut;
struct spmatt;

// For every column whose status is SB, puts back its saved status when that
// one is neither BS nor SB.
void purif_restorestatus(int32_t n, const int32_t *saved, int32_t *skx);
// For each listed basis position in turn, while the entry there is a slack
// or an artificial of another row, swaps it with the entry at its own row.
// No two slack or artificial entries may name the same row.
void purif_sortbasisbyrow(int32_t count, const int32_t *positions, purif_basisentry *basis);
// The entries of vector j of a whose index r has map[r] < bound.
int32_t purif_countactiverows(const spmatt *a, int32_t j, int32_t bound, const int32_t *map);
// Per row, its entries in columns not fixed (status FX excluded): for the
// count listed rows when count < m, else for every row. arows holds A by
// rows.
void purif_countrownnz(int32_t m, const spmatt *arows, const int32_t *skx, int32_t count,
                       const int32_t *rows, int32_t *counts);
// Per row, the basis columns that touch it. With nrowc < m only the first
// nrowc listed positions take part (their rows are the active ones, iinv[r]
// < nrowc): their counters are cleared, a slack or an artificial counts in
// its own row and a structural column in each of its active rows. With
// nrowc = m every position and every row. nrowc > m and a basis entry of
// an unknown kind are fatal.
void purif_countbasisrows(int32_t m, const spmatt *acols, const purif_basisentry *basis,
                          int32_t nrowc, const int32_t *positions, const int32_t *iinv,
                          int32_t *counts);
// When the settings' prlev is at least level and the factor is there with
// full rank: one line with the smallest and largest pivot magnitudes and
// the largest magnitudes in L and U. A rank-deficient or invalidated factor
// prints nothing.
void purif_printfactorstats(sysenvt *sys, const purif_settings *param, const lut *lu,
                            int32_t level);
// When level is below the settings' prlev and the factor is there with full
// rank: one line each for the smallest and largest pivot magnitudes and the
// largest magnitudes in L and U.
void purif_printlufactorstats(sysenvt *sys, const purif_settings *param, int32_t level,
                              const lut *lu);
// Adds ticks, count and work to stage k.
void purif_addstagetime(purif_info *info, int32_t k, int64_t ticks, int64_t count, int64_t work);
// The summary of a run (statuses, set sizes, iterations, infeasibilities),
// printed when level is at least 1.
void purif_printsummary(sysenvt *sys, int32_t level, const purif_info *info);
// Asserts 0 <= termcode < 40.
void purif_checktermcode(sysenvt *sys, int32_t termcode);
// The termcode of the hook's answer at code (0 without a hook): 0, 1, 2, 3
// give 0, 3 (time limit), 4 (ticks limit), 5 (stop asked); any other
// answer is fatal.
int32_t purif_callhook(sysenvt *sys, void *handle, purif_hookfunc hook, int32_t code,
                       const purif_info *info);
// Whether a termcode is one of the hook's stops.
inline bool purif_isstop(int32_t termcode) { return termcode >= 3 && termcode <= 5; }

// The bound violation of a value against a key and two bounds: the larger of
// the shortfall below a lower bound and the excess above an upper bound.
double purif_boundviolation(int32_t bk, double bl, double bu, double v);
bool purif_haslower(int32_t bk);
bool purif_hasupper(int32_t bk);
// Bounds of column j, a null array reading as 0 (lower) or +infinity (upper).
double purif_collower(const purif_problem *prob, int32_t j);
double purif_colupper(const purif_problem *prob, int32_t j);

// The primal check: with r the right-hand side that the nonbasic rows and
// columns leave for the basic variables (prhssum and pnorm its sum and
// largest magnitude), the basic slots' values xb are checked against their
// bounds and taken off r; what remains is the residual of A x - xc = 0
// (presidsum, pfeasieq). pmaxviol is the larger of the basic variables'
// largest violation and the largest residual, pnumviol counts violations
// above tolx, pxbsum is the sum of |xb|; violations and residuals are in
// the problem's own units (its unit factors), pnorm in those of the form.
// With prosta 5 the solution is a
// ray: every row and column against its recession cone, cfix left out,
// pnorm 0. The settings' checkprint prints the check's lines (positive:
// also the bound lines of the violating basic variables, with their
// interior values ixx, which may be null). The work holds r (m doubles;
// null: the check takes its own); statuses that disagree with their keys
// and basis entries outside the problem are fatal.
void purif_primal_check(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                        const double *ixx, const purif_result *res, purif_info *info,
                        int64_t dworksize = 0, double *dwork = nullptr);
// The dual check: the dual infeasibilities of c - A'y against the column
// and row statuses, the basic residuals and the dual objective, into info's
// dual fields.
// At print level above 0 the figures are printed ("prf_duainflp." line).
void purif_dual_check(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                      const purif_result *res, purif_info *info);

// Whether the certificate in res holds on the problem itself, whatever the
// statuses say, relative to the certificate's size. Primal infeasibility
// (prosta 4): with v = -A'y the duals of the columns and y those of the
// rows, a dual of a sign whose bound is missing violates by its size (at
// most tols times the largest dual or the bound part may be left), and the
// bound part of the dual objective, the sum of max(v,0) bl - max(-v,0) bu
// over columns and rows, is positive. Dual infeasibility (prosta 5): the
// ray x and its activities A x lie in the recession cone of every bound
// (within tolx times the larger of max|x| and -c'x) and c'x < 0. Any other
// prosta holds no certificate.
bool purif_certificateholds(const purif_settings *param, const purif_problem *prob,
                            const purif_result *res, int32_t prosta);

// The clean phase: the classic simplex from the basis in res (hot start);
// statuses, values, duals and basis come back into res and info. Each of
// the simplex's iterations reaches the hook as code 90, whose answers 1 to 3
// end the simplex with termcode 3 to 5.
void purif_clean(sysenvt *sys, const purif_settings *param, const purif_problem *prob,
                 purif_result *res, purif_info *info, void *hookhandle = nullptr,
                 purif_hookfunc hook = nullptr);

#endif
