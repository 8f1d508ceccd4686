// The start step of the classic dual simplex: before the first iteration,
// the duals of an all-logical start are moved so that fewer columns are
// dual infeasible, and structurals whose reduced costs are (near) zero
// replace logicals through the crash basis, so that the start stays dual
// feasible as far as it was.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXCRASH_H
#define ZOLMA_SIMPLEX_DSIMPLEXCRASH_H

#include <cstdint>

#include "simplex/dsimplexupdate.h"

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// Moves the row duals y while the basis stays so that fewer columns are
// dual infeasible (d_j = c_j - A_j'y of the wrong sign for bkx): rows that
// can move one way without making their uncovered columns worse are marked
// in up to five layers and moved, last layer first, just far enough to
// repair their layer's columns; then a coordinate descent over the rows
// whose logical has a (near) zero reduced cost, undone when it ends with
// more infeasible columns or a larger sum of violations. With more than 15
// times as many columns as rows the work runs on relaxed kinds (a boxed or
// fixed column keeps its bound of smaller magnitude) in suc and sux, which
// must be zero on entry and are zero again on return. On return slx =
// c - A'y and slc = cs + y. trmcode 1 when the own arrays cannot be had.
// dwork holds at least m doubles.
void dsimplex_reducedualinf(sysenvt *sys, simplexstatt *stat, double tol, int32_t m, int32_t n,
                            const double *cs, const double *c, const spmatt *a, const spmatt *at,
                            const int32_t *bkc, const int32_t *bkx, const double *blx,
                            const double *bux, double *y, double *slc, double *suc, double *slx,
                            double *sux, int64_t dsz, double *dwork);

// The dual crash: with crash of the slot 0 nothing; on a hot start only the
// count; otherwise (crash 41 or more) dsimplex_reducedualinf first and
// then, on an all-logical heading, rows and columns are marked and given
// priorities for simplex_crash (method 2): columns with a (near) zero
// reduced cost, short ones first, and columns given as free (by the keys
// of given, the bounds as the run received them) enter for rows whose
// logical has a reduced cost or that are equalities. The nonbasic rows get
// the status and value of their key. *count receives the number of
// structurals in the heading. trmcode 1 when the own arrays cannot be had;
// a failed factorization in the crash shows in trmcode too.
void dsimplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, double tol,
                    int32_t m, int32_t n, const double *cc, const double *c, const spmatt *a,
                    const spmatt *at, const dsimplexboundsett &given, const int32_t *bkc,
                    const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                    const double *bux, int32_t *skc, int32_t *skx, double *y, double *slc,
                    double *suc, double *slx, double *sux, double *xc, double *xx, int32_t *heading,
                    lut *lu, int32_t *count, int64_t iwlen, int32_t *iwork, int64_t dwlen,
                    double *dwork);

#endif
