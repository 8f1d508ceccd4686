// Sorting of the integer and double index arrays of the numerical core, in
// place: key arrays with an optional companion array permuted along, a
// two-level sort of key pairs that switches to counting passes when the key
// range is small against the count, a grouping of positions by several keys,
// and a range-bisection sort of a permutation.
//
// Every routine takes its work space from the caller and allocates nothing;
// the quicksorts keep their pending segments on a caller-given boundary stack
// of n entries. None is stable: the order of equal keys follows exactly from
// the partitioning steps, and callers see it in their companion arrays.
//
// Failure meaning: work space that is too small is a fatal assertion. Double
// keys must not be NaN; keys of a counting or grouping sort must lie in their
// ranges; keys of sort_identityperm must be non-negative.
#ifndef ZOLMA_CPUB_SORT_H
#define ZOLMA_CPUB_SORT_H

#include <cstdint>

struct sysenvt;

// Quicksorts, keys ascending, the companion (when given) permuted along.
// Stack: n int32 words of work from off (asserted off + n <= size).
// Middle pivot; keys equal to an all-dominating pivot gathered from both ends.
void sort_intkeys(sysenvt *sys, int32_t n, int32_t *keys, int32_t *comp, int64_t off, int64_t size,
                  int32_t *work);
// Stack: n int64 entries in the int32 words of work from off (2n words,
// checked against size - off). Median-of-three pivot.
void sort_int64bykeys(sysenvt *sys, int64_t n, int32_t *keys, int64_t *comp, int64_t off,
                      int64_t size, int32_t *work);
// Stack: the given n entries. Median-of-three pivot.
void sort_int64keys(sysenvt *sys, int64_t n, int64_t *keys, int32_t *comp, int64_t *stack);
void sort_int64keysb(sysenvt *sys, int64_t n, int64_t *keys, int64_t *comp, int64_t *stack);
// Stack: n int32 words of work from off; size is not used. Middle pivot.
void sort_doublekeys(sysenvt *sys, int32_t n, double *keys, int32_t *comp, int64_t off,
                     int64_t size, int32_t *work);

// Sorts the pairs (key1[i], key2[i]) ascending, key1 first, with key1 in
// [0, r1) and key2 in [0, r2); q is a companion permuted along (with q =
// 0..n-1 on entry it ends as the input position of each pair). Uses 5n +
// 2 max(r1, r2) int32 words of work from off. When r1/4 >= n the pairs are
// sorted by comparison and q is first set to 0..n-1 (q must then be given);
// otherwise by counting passes, per run of equal key1 by comparison when the
// run is shorter than r2/4.
void sort_intkeyspairs(sysenvt *sys, int32_t r1, int32_t r2, int64_t n, int32_t *key1,
                       int32_t *key2, int64_t *q, int64_t off, int64_t size, int32_t *work);

// Groups the positions 0..n-1 into perm by kcount keys: key array k (indexed
// by position, values in [0, ranges[k])) gathers equal values together, the
// groups in order of the first appearance of their value, positions within a
// group in their relative order, and then each group by key k + 1. Work per
// level: list ranges[k] entries from listoff, counts ranges[k] entries from
// countoff (all zero on entry, all zero again on return), buf n + ranges[k]
// entries from bufoff.
void sort_groupbykeys(sysenvt *sys, int64_t n, int32_t kcount, const int32_t *const *keys,
                      const int32_t *ranges, int64_t *perm, int64_t listoff, int64_t listsize,
                      uint32_t *list, int64_t countoff, int64_t countsize, int32_t *counts,
                      int64_t bufoff, int64_t bufsize, int64_t *buf);
// The same on the given list perm[0..n) of positions.
void sort_groupbykeyslist(sysenvt *sys, int64_t n, int32_t kcount, const int32_t *const *keys,
                          const int32_t *ranges, int64_t *perm, int64_t listoff, int64_t listsize,
                          uint32_t *list, int64_t countoff, int64_t countsize, int32_t *counts,
                          int64_t bufoff, int64_t bufsize, int64_t *buf);

// perm = a permutation of 0..n-1 ordering the non-negative keys ascending,
// by bisecting the key range of each segment. stack holds pairs (2n entries).
void sort_identityperm(int32_t n, const int32_t *keys, int32_t *perm, int32_t *stack);

#endif
