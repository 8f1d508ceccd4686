// Helpers that the classic dual and primal simplex share: the pseudo-random
// generator used for tie-breaking, the fraction test, the kernels that clear
// or apply sparse work vectors, and the upkeep of acolt, the row-wise copy of
// the nonbasic structural columns, after a basis change.
//
// A sparse work vector is a dense value array of dimension d, a list of its
// indexes, a marker array (1 where an index is listed) and a count; unlisted
// values are 0. The kernels walk the list while the count is not d and below
// 0.3 d, and all d entries otherwise.
#ifndef ZOLMA_SIMPLEX_USIMPLEX_H
#define ZOLMA_SIMPLEX_USIMPLEX_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexparamt;
struct simplexstatt;

// Whether a bound key (ZLM_BK_*) has a lower or an upper bound.
inline bool simplex_haslower(int32_t bk) { return bk == 0 || bk == 2 || bk == 4; }
inline bool simplex_hasupper(int32_t bk) { return bk == 1 || bk == 2 || bk == 4; }

// Moves array[k] to array[map[k]] for k < n through work (n entries, which
// holds the same afterwards). map must be a permutation of 0 .. n-1; neither
// is checked.
void simplex_permuteivec(int32_t n, const int32_t *map, int32_t *array, int32_t *work);
void simplex_permutervec(int32_t n, const int32_t *map, double *array, double *work);

// state = (state * 10278 + 3) mod 32749; returns state / 32749 in [0, 1).
double simplex_random(int32_t *state);
// 1 when x lies less than t above the integer below it.
int32_t simplex_fracbelow(double x, double t);
// With both marker and value arrays the vector is emptied (count 0); with one
// of them only that array is zeroed, and a list walk keeps the count.
void simplex_spvec_clear(const int32_t *list, int32_t *marker, double *value, int32_t *count,
                         int32_t d);
// Adds t * source to both targets when t is not 0; returns t.
double simplex_dual_step(const int32_t *list, const int32_t *marker, const double *source,
                         int32_t count, int32_t d, double t, double *target1, double *target2);
// As simplex_dual_step, and leaves the source values and markers zero; with
// t = 0 the source is cleared and its count reset, otherwise the count stays.
double simplex_dual_step_clear(const int32_t *list, int32_t *marker, double *source,
                               int32_t *count, int32_t d, double t, double *target1,
                               double *target2);

// The columns on which acolt and the basis disagree: a basic column still in
// acolt, or a nonbasic column missing from it. pos[j] is j's place in list
// plus one, 0 when j is not listed.
struct simplexacoltlistt {
  int32_t count;
  int32_t *list;
  int32_t *pos;
};

// Keeps acolt and the list consistent after q entered and p left the basis
// (variable indices over logicals and structurals). An entering structural
// is taken out of the rows of acolt unless that costs more than the
// threshold, in which case it is listed; a leaving structural that is not
// fixed is listed (or unlisted when its removal was deferred). rowlen, when
// given, holds the current row lengths of acolt; otherwise the vector ends
// of acolt are its lengths. builtnnz is the number of entries placed in
// acolt when it was built.
void simplex_acolt_update(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                          int32_t n, const int32_t *skx, const spmatt *a, spmatt *acolt,
                          int64_t builtnnz, int32_t *rowlen, simplexacoltlistt *listed,
                          int32_t q, int32_t p);

#endif
