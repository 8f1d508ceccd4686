// Bit vectors held in caller arrays of 32-bit words, without a header: bit i
// is bit (i mod 32), counted from the least significant, of word i/32. An
// n-bit vector occupies n/32 + 1 words for n > 0 and none for n = 0 (a
// multiple of 32 bits takes one spare word). Vectors can be carved out of a
// caller's pool of words; a pool too small for the request is fatal.
#ifndef ZOLMA_CPUB_BITVEC_H
#define ZOLMA_CPUB_BITVEC_H

#include <cstdint>

struct sysenvt;

// Words occupied by an n-bit vector.
int64_t bitvec_numwords(int64_t n);

// Returns pool + *position and advances *position by the words of an n-bit
// vector; asserts that the new position stays within capacity. The carved
// words are not cleared.
int32_t *bitvec_carve(sysenvt *env, int64_t n, int32_t *position, int32_t capacity,
                      int32_t *pool);
int32_t *bitvec_carve64(sysenvt *env, int32_t n, int64_t *position, int64_t capacity,
                        int32_t *pool);

void bitvec_zero(int64_t n, int32_t *words);    // clears every word of the vector
void bitvec_setall(int64_t n, int32_t *words);  // sets every bit of those words
void bitvec_clearwords(int32_t first, int32_t last, int32_t *words);  // words [first, last)
void bitvec_clearrange(int64_t first, int64_t last, int32_t *words);  // bits [first, last)
void bitvec_setlisted(int32_t n, int32_t *words, const int32_t *list);
void bitvec_clearlisted(int32_t n, int32_t *words, const int32_t *list);
void bitvec_clearlisted64(int64_t n, int32_t *words, const int64_t *list);
// Copies bits 0 .. n-1; the other bits of dst's words keep their values.
void bitvec_copy(int64_t n, const int32_t *src, int32_t *dst);
// True when none of bits 0 .. n-1 is set (true for n = 0, false for n < 0).
bool bitvec_isclear(int64_t n, const int32_t *words);

inline bool bitvec_get(const int32_t *words, int64_t i)
{
  return (static_cast<uint32_t>(words[i >> 5]) >> (i & 31)) & 1u;
}

#endif
