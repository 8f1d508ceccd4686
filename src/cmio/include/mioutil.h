// Small numeric routines of the mixed-integer optimizer whose exact results
// the rest of the optimizer relies on: the distance to the nearest integer
// of every integrality test, rounding to a 64-bit integer, the pseudo-random
// generators (their sequences decide tie-breaks, shuffles and heuristic
// choices, so they are reproduced bit for bit), arithmetic with infinite
// bounds, the extended Euclidean algorithm, dense and sparse array kernels
// summed in plain index order, and the two-bit packing of basis statuses.
//
// Array lengths are int32; a length n <= 0 is an empty array.
#ifndef ZOLMA_CMIO_MIOUTIL_H
#define ZOLMA_CMIO_MIOUTIL_H

#include <cstdint>

// The distance of x to the nearest integer, in [0, 0.5]: min(f, 1 - f) with
// f the fractional part of |x| (so -2.3 gives 0.3).
double ZLMI_fracpart(double x);
// floor(x + 0.5) into out when |x| < 2^63; false (out untouched) otherwise,
// a NaN included.
bool ZLMI_roundtoint64(double x, int64_t *out);
// |a - b| < max(absolute, relative max(|a|, |b|)), strictly.
bool ZLMI_isclose(double a, double b, double relative, double absolute);

// The linear congruential step s := 1103515245 s + 12345 (mod 2^32);
// answers (s >> 16) mod 32766.
uint32_t ZLMI_rand_lcg(uint32_t *state);
// One xorshift32 step (shifts 13, 17, 5) of state; answers the new state.
uint32_t ZLMI_rand_next(uint32_t state);
// Advances the state by one xorshift32 step and answers state / (2^32 - 1),
// a double in [0, 1] with both ends possible.
double ZLMI_rand_uniform(uint32_t *state);
// One xorshift64* step: the state goes through the shifts 12, 25, 27 and
// keeps that value; answers it times 0x2545F4914F6CDD1D (mod 2^64).
uint64_t ZLMI_rand_next64(uint64_t *state);
// Permutes array[0..n): for i = 0, ..., n - 1 the seed s advances by one
// xorshift32 step and array[i] is exchanged with array[s mod n]. Every
// position draws its partner from the whole array (this is not the
// Fisher-Yates shuffle); the caller's seed is not advanced.
void ZLMI_shuffle(int32_t *array, int32_t n, uint32_t seed);

// a b when both are finite; otherwise sign(a) sign(b) times infinity, with
// sign in {-1, 0, +1}, so that a zero or NaN factor against an infinite one
// gives NaN.
double ZLMI_ext_mul(double a, double b);
// sign(s) times infinity when s, the sum of the signs of the infinite
// operands, is nonzero; otherwise a + b (+inf + -inf is NaN).
double ZLMI_ext_add(double a, double b);

// The extended Euclidean algorithm on a and b with truncating division,
// from the coefficient pairs (1, 0) of a and (0, 1) of b, gives u, v with
// u a + v b = g, g the last nonzero remainder (a when b = 0); answers
// x = u c g and y = v c g. With a, b and c divided by their greatest common
// divisor beforehand, g = 1 and (x, y) solves a x + b y = c.
void ZLMI_bezout(int64_t a, int64_t b, int64_t c, int64_t *x, int64_t *y);

// Mixing steps of the hashes (modulo 2^64 and 2^32): x ^= x >> 32,
// x *= 0x5555555555555555, then (x ^ (x >> 32)) 0xf04eea4971d605c7; the
// 32-bit step with shifts 16, 0x55555555 and 0xcc0f8e27.
uint64_t ZLMI_hashmix64(uint64_t x);
uint32_t ZLMI_hashmix32(uint32_t x);

// values[indices[k]] = 0 for k < n, for int32 values and for 8-byte values.
void ZLMI_sparse_clearint(const int32_t *indices, int32_t *values, int32_t n);
void ZLMI_sparse_clear(const int32_t *indices, double *values, int32_t n);
void ZLMI_sparse_clear(const int32_t *indices, int64_t *values, int32_t n);
// array[i] = i for i < n; adds n to *work, whatever its sign.
void ZLMI_iota(int32_t *array, int32_t n, int64_t *work);
// max |values[i]|; 0 for an empty array.
double ZLMI_maxabs(const double *values, int32_t n);
// The sum of a[i] b[i] in index order with one accumulator.
double ZLMI_dot(const double *a, const double *b, int32_t n);
// The sum of dense[indices[k]] values[k] in k order with one accumulator.
double ZLMI_sparse_dot(const double *dense, const double *values, const int32_t *indices,
                       int32_t n);
// With x = m 2^e, 0.5 <= |m| < 1, multiplies every value by 2^-e, which
// keeps the mantissas exactly (x = 0 leaves the values as they are).
void ZLMI_scalepow2(double *values, int32_t n, double x);

// Basis statuses 1 to 4 packed two bits each, status - 1, 16 to a 32-bit
// word: status 16 w + k in bits 2k and 2k + 1 of word w.
//
// The words reserved for n statuses: n / 16 + 1, one more than the full
// words.
int32_t ZLMI_basis_numwords(int32_t n);
// Fills ceil(n / 16) words; a last partial word has its unused high bits 0.
template <class S>
void ZLMI_basis_pack(const S *statuses, uint32_t *words, int32_t n);
template <class S>
void ZLMI_basis_unpack(const uint32_t *words, S *statuses, int32_t n);

#endif
