// The start of the classic primal simplex on the problem arrays in the
// classic form: the repair of a hot start's status keys and basis list and
// the crash of the starting basis. Indices below m are row activities, m + j
// is variable j; the basis list holds one index per position, m + n marking
// an empty one, and xb the basic values by position.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXSTART_H
#define ZOLMA_SIMPLEX_PSIMPLEXSTART_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// The crash of the primal simplex's starting basis (switched off by the
// slot's crash percentage 0). Basic slacks that violate their bounds by more
// than the slot's tolx, or belong to fixed rows, are replaced by variables
// that carry the row activity to a bound: first column singletons of the row
// (the least violation, then the cheapest move, then the tie rule), then,
// when the start has no hot start or is all slacks and at least (100 - pct)%
// of the rows are violated or fixed, sparse columns chosen row by row from
// the rows with the fewest entries up (lowest cost per largest entry among
// pivots not below a hundredth of the largest, then the shortest column
// within twice that cost), each crashed row closing the columns that touch
// it. With lu given, a basis that changed is refactored with artificials
// where it is singular and its values recomputed; without, the caller does
// so. On a cold start (par->hotstart 0) the nonbasic values are then moved
// into the bounds that the rows imply (superbasic unless within 100 tolx of
// a bound of their own) when that does not raise the basic items' bound
// violations by more than tolx; the basic values follow, through lu or a
// factorization made for the purpose (a singular basis is left alone).
// *count receives the number of variables brought in; *sbflag (when given)
// is raised when the values moved or an item that is not free is
// superbasic; a shortage of memory sets stat->trmcode to 1. Work: at least
// 5m + 2n + 1 integers; with lu, what the refactorization and the value
// computation need (2m doubles at least).
void psimplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                    int32_t n, const double *cc, const double *c, const spmatt *a, const spmatt *at,
                    const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
                    const double *blx, const double *bux, int32_t *skc, int32_t *skx, double *xc,
                    double *xx, int32_t *basis, double *xb, lut *lu, int32_t *count,
                    int32_t *sbflag, int64_t iwsize, int32_t *iwork, int64_t dwsize, double *dwork);

// The hot start of a primal simplex solve: turns the settings' hot-start
// kind (par->hotstart) and the given status keys and values into a
// consistent start. Kind 0 is the slack basis (any factorization is
// invalidated first); kinds 1, 7 and 9, and every kind while lu holds a
// valid factorization, keep the basis list and repair the statuses (an
// item at a bound takes that bound's value, basic keys beyond the first m
// and keys that do not fit the bound key become superbasic, clipped into
// the bounds and, except for kinds 7 and 9, snapped to a bound within the
// slot's tolx; fixed items are fixed); kinds 4, 5 and 6 rebuild the list
// from the basic keys (constraints first, positions beyond the basic items
// empty, m + n). Kinds 2, 3, 8 and any other without a factorization are
// fatal. Kind 6 keeps a primal feasible solution status (an optimal one
// becomes primal feasible), every other kind clears both statuses. With a
// primal infeasibility certificate (solsta 5) and the slot's phase-one
// method 2, the basic item with the largest bound dual above 0.1 becomes
// the target (*target1 and *target2 its index; m + n and m otherwise).
// With lu given the basis is then factored when it is not (artificial
// logicals replace dependent or missing columns), the basic values are
// computed and the crash runs (*sbflag from it); without lu the caller
// does this. The slot's start statistics are kept (hotstart_used, the
// initial basis size and rank).
void psimplex_hotstart(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                       int32_t n, const double *cc, const double *c, const spmatt *a,
                       const spmatt *at, const int32_t *bkc, const double *blc, const double *buc,
                       const int32_t *bkx, const double *blx, const double *bux, int32_t *prosta,
                       int32_t *solsta, int32_t *skc, int32_t *skx, double *xc, double *xx,
                       double *y, double *slc, double *suc, double *slx, double *sux,
                       int32_t *basis, double *xb, int32_t *target1, int32_t *target2,
                       int32_t *sbflag, lut *lu, int64_t iwsize, int32_t *iwork, int64_t dwsize,
                       double *dwork);

#endif
