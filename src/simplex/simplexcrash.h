// Crash basis of the classic simplex: logicals of the marked rows, then
// structurals marked as candidates chosen by a triangular crash with a
// conditioning test, a structural matching and a greedy row-count pass
// (the last two for method 6), factorized with dependent columns replaced
// by logicals. Also the check that switches the LU to its second pivoting
// mode after a poor factorization.
#ifndef ZOLMA_SIMPLEX_SIMPLEXCRASH_H
#define ZOLMA_SIMPLEX_SIMPLEXCRASH_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// Marks are status keys: ZLM_SK_SUPBAS marks a row whose logical is basic at
// once and a column that is a candidate. Returns true when the crash's own
// arrays or queues cannot be allocated; otherwise false, with the outcome of
// the factorizations in stat->trmcode. Int work: at least 11m + 2 and what
// the stages need; double work at least 3m.
bool simplex_crash(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                   int32_t n, const spmatt *a, const spmatt *at, const int32_t *bkc,
                   const double *blc, const double *buc, const int32_t *bkx, const double *blx,
                   const double *bux, int32_t *heading, int32_t *skc, int32_t *skx,
                   const double *xx, const int32_t *rowmark, const int32_t *colmark,
                   const int32_t *rowprio, const int32_t *colprio, lut *lu, int64_t iwlen,
                   int32_t *iwork, int64_t dwlen, double *dwork, uint32_t method);
// 1 when the fresh factor of lu is poor: the LU's pivoting mode becomes 2 and
// its relative pivot threshold 0.001. 0 otherwise.
int32_t simplex_improvelu(sysenvt *sys, lut *lu);

#endif
