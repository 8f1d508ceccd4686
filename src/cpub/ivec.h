// Integer vector kernels: fills, copies, sums, searches, permutations, sorts,
// prefix sums, bucket lists, integer logarithms and roots, and the grouping of
// items by 8-byte keys, over caller-owned arrays of signed bytes, 32-bit and
// 64-bit integers.
//
// Contract shared by every kernel: the arrays belong to the caller, no kernel
// allocates or keeps a pointer, and every index handed in must lie inside the
// arrays. Counts are 64-bit unless the name ends in `i` or the declaration says
// int32_t. A count of zero or below does nothing (or gives 0). Copies require
// disjoint ranges except where stated.
#ifndef ZOLMA_CPUB_IVEC_H
#define ZOLMA_CPUB_IVEC_H

#include <cstdint>

struct sysenvt;

// Scalars.
int64_t ivec_clampneg(int64_t a);      // -1 for a < 0, else a
int32_t ivec_log2ceil32(int32_t a);    // -1 for a < 0; 0 for 0 and 1; else min k with 2^k >= a
int32_t ivec_log2ceil64(int64_t a);    // the same for a 64-bit value
int32_t ivec_sqrtceil(int64_t a);      // ceil(sqrt(a)) in double precision, a >= 0
int32_t ivec_isqrtexact(int64_t a);    // r when a = r*r, else -1 (also for a < 0)
int32_t ivec_pow2(int32_t n);          // 2^n for 0 <= n <= 30; 1 for n <= 0
int64_t ivec_pow2_64(int32_t n);       // 2^n for 0 <= n <= 62; 1 for n <= 0

// Bytes.
void ivec_fillbytes(int64_t n, int32_t value, void *bytes);  // low 8 bits of value
void ivec_zerobytes(int64_t n, void *bytes);
void ivec_scatterbyte(int64_t n, int32_t value, int8_t *bytes, const int32_t *idx);
void ivec_zerobytesindexed(int64_t n, int8_t *bytes, const int32_t *idx);
int32_t ivec_sum8(int64_t n, const int8_t *x);

// 32-bit integers.
void ivec_zero32(int64_t n, int32_t *x);
void ivec_fill32(int64_t n, int32_t value, int32_t *x);
void ivec_fill32b(int64_t n, int32_t value, int32_t *x);
void ivec_copy32(int64_t n, const int32_t *src, int32_t *dst);
// y[i] += x[i]; x and y may overlap, then updated element by element from the first.
void ivec_add32(int64_t n, const int32_t *x, int32_t *y);
void ivec_incr32(int64_t n, int32_t *x);
void ivec_incrindexed32(int32_t n, int32_t *x, const int32_t *idx);
void ivec_decrindexed32(int32_t n, int32_t *x, const int32_t *idx);
void ivec_countindexed32(int64_t n, int32_t *counts, const int32_t *idx);
void ivec_scatter32(int64_t n, int32_t value, int32_t *x, const int32_t *idx);
void ivec_scatter32i(int32_t n, int32_t value, int32_t *x, const int32_t *idx);
void ivec_zeroindexed32(int64_t n, int32_t *x, const int32_t *idx);
int32_t ivec_sum32(int64_t n, const int32_t *x);  // wraps modulo 2^32
int32_t ivec_sum32i(int32_t n, const int32_t *x);
int64_t ivec_sum32to64(int64_t n, const int32_t *x);
int32_t ivec_sumindexed32(int32_t n, const int32_t *x, const int32_t *idx);
int32_t ivec_max32(int64_t n, const int32_t *x);  // 0 for n <= 0
int32_t ivec_min32(int64_t n, const int32_t *x);  // 0 for n <= 0
int32_t ivec_max32i(int32_t n, const int32_t *x);
// First position holding value; n when absent; 0 for n <= 0.
int32_t ivec_find32(int32_t n, int32_t value, const int32_t *x);
// out[0] = 0, out[k] = x[0] + ... + x[k-1] for 1 <= k < n (x[n-1] is not read).
void ivec_cumsum32(int64_t n, const int32_t *x, int32_t *out);
void ivec_cumsum32to64(int64_t n, const int32_t *x, int64_t *out);
void ivec_swap32(int64_t i, int64_t j, int32_t *x);
void ivec_swap32i(int32_t i, int32_t j, int32_t *x);
// Gathers: work[i] = x[perm[i]] for i < n, then x[0..n) = work[0..n).
void ivec_permute32(int32_t n, int32_t *x, const int32_t *perm, int32_t *work);
void ivec_permute32by64(int64_t n, int32_t *x, const int64_t *perm, int32_t *work);
// dst[perm[i]] = src[i].
void ivec_scatterperm32(int32_t n, const int32_t *src, const int32_t *perm, int32_t *dst);
void ivec_sort32(int32_t n, int32_t *x);
// Three-way comparison of two int32 values (qsort form): -1, 0 or 1.
int ivec_cmp32(const void *a, const void *b);
// Sorts ascending, keeps one of each value packed from position 0, returns their number.
int64_t ivec_sortunique32(int32_t n, int32_t *x);
// Bucket lists by key: head[0..maxkey] start at n (empty); each item i with
// keys[i] <= maxkey is put in front of its bucket (next[i] = old head), so a
// bucket lists its items by decreasing index and ends in n. Items whose key
// exceeds maxkey are left out and their next entries untouched.
void ivec_buildbuckets32(int32_t n, int32_t maxkey, const int32_t *keys, int32_t *head,
                         int32_t *next);

// 64-bit integers.
void ivec_zero64(int64_t n, int64_t *x);
void ivec_fill64(int64_t n, int64_t value, int64_t *x);
void ivec_fill64b(int64_t n, int64_t value, int64_t *x);
void ivec_copy64(int64_t n, const int64_t *src, int64_t *dst);
// Copy that tolerates overlap as long as dst does not lie after src.
void ivec_move64(int64_t n, const int64_t *src, int64_t *dst);
void ivec_incrindexed64(int32_t n, int64_t *x, const int32_t *idx);
void ivec_countindexed64(int64_t n, int64_t *counts, const int64_t *idx);
int64_t ivec_sum64(int64_t n, const int64_t *x);
int64_t ivec_max64(int64_t n, const int64_t *x);  // 0 for n < 1
int64_t ivec_min64(int64_t n, const int64_t *x);  // 0 for n < 1
int32_t ivec_find64(int32_t n, int64_t value, const int64_t *x);
void ivec_permute64(int32_t n, int64_t *x, const int32_t *perm, int64_t *work);
void ivec_permute64by64(int64_t n, int64_t *x, const int64_t *perm, int64_t *work);
void stkbuf_gather64(int32_t n, int64_t *x, const int32_t *perm, int64_t *work);
// Copies n 64-bit values; the ranges may overlap in either direction.
void stkbuf_copy64(int64_t n, const int64_t *src, int64_t *dst);
void pqueue_swap(int32_t i, int32_t j, int64_t *x);

// Groups the n items whose keys are the 8-byte blocks keys[8i .. 8i+7] (bytes
// compared from the most significant one down, by radix distribution). On
// return *ngroups is the number of distinct keys, heads[0..*ngroups) holds one
// item of each group, and next chains the items of a group, ending in n.
// heads and next hold n entries; work holds 2n entries. An item number out of
// range met while distributing is an internal fault (fatal error).
void ivec_groupbykey64(sysenvt *env, int32_t n, const void *keys, int32_t *ngroups,
                       int32_t *heads, int32_t *next, int32_t *work);

#endif
