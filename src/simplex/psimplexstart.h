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
// so. *count receives the number of variables brought in; *sbflag (when
// given) is raised when an item that is not free is superbasic. Work: at
// least 5m + 2n + 1 integers; with lu, what the refactorization and the
// value computation need (2m doubles at least).
void psimplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                    int32_t n, const double *cc, const double *c, const spmatt *a,
                    const spmatt *at, const int32_t *bkc, const double *blc, const double *buc,
                    const int32_t *bkx, const double *blx, const double *bux, int32_t *skc,
                    int32_t *skx, double *xc, double *xx, int32_t *basis, double *xb, lut *lu,
                    int32_t *count, int32_t *sbflag, int64_t iwsize, int32_t *iwork,
                    int64_t dwsize, double *dwork);

#endif
