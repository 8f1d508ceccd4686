// Bit vectors over 32-bit words. Bits are manipulated through unsigned views
// of the words; only the bit patterns matter.
#include "cpub/bitvec.h"

#include "cpub/sysenv.h"

#include <cstring>

namespace {

inline uint32_t &word(int32_t *words, int64_t i)
{
  return reinterpret_cast<uint32_t *>(words)[i >> 5];
}

inline uint32_t bit(int64_t i) { return 1u << (i & 31); }

// The bits [lo, hi) of one word, 0 <= lo < hi <= 32.
inline uint32_t mask(int64_t lo, int64_t hi)
{
  uint32_t upto = hi == 32 ? ~0u : (1u << hi) - 1u;
  return upto & ~((1u << lo) - 1u);
}

}  // namespace

int64_t bitvec_numwords(int64_t n) { return n > 0 ? n / 32 + 1 : 0; }

int32_t *bitvec_carve(sysenvt *env, int64_t n, int32_t *position, int32_t capacity,
                      int32_t *pool)
{
  int64_t w = bitvec_numwords(n);
  sysenv_assert(env, __FILE__, __LINE__, w + *position <= capacity);
  int32_t *carved = pool + *position;
  *position += static_cast<int32_t>(w);
  return carved;
}

int32_t *bitvec_carve64(sysenvt *env, int32_t n, int64_t *position, int64_t capacity,
                        int32_t *pool)
{
  int64_t w = bitvec_numwords(n);
  sysenv_assert(env, __FILE__, __LINE__, w + *position <= capacity);
  int32_t *carved = pool + *position;
  *position += w;
  return carved;
}

void bitvec_zero(int64_t n, int32_t *words)
{
  int64_t w = bitvec_numwords(n);
  if (w > 0) std::memset(words, 0, static_cast<size_t>(w) * sizeof(int32_t));
}

void bitvec_setall(int64_t n, int32_t *words)
{
  int64_t w = bitvec_numwords(n);
  if (w > 0) std::memset(words, 0xff, static_cast<size_t>(w) * sizeof(int32_t));
}

void bitvec_clearwords(int32_t first, int32_t last, int32_t *words)
{
  if (last > first)
    std::memset(words + first, 0, static_cast<size_t>(last - first) * sizeof(int32_t));
}

void bitvec_clearrange(int64_t first, int64_t last, int32_t *words)
{
  if (first >= last) return;
  int64_t wfirst = first >> 5, wlast = (last - 1) >> 5;
  auto *w = reinterpret_cast<uint32_t *>(words);
  if (wfirst == wlast) {
    w[wfirst] &= ~mask(first & 31, ((last - 1) & 31) + 1);
    return;
  }
  w[wfirst] &= ~mask(first & 31, 32);
  for (int64_t k = wfirst + 1; k < wlast; ++k) w[k] = 0;
  w[wlast] &= ~mask(0, ((last - 1) & 31) + 1);
}

void bitvec_setlisted(int32_t n, int32_t *words, const int32_t *list)
{
  for (int32_t k = 0; k < n; ++k) word(words, list[k]) |= bit(list[k]);
}

void bitvec_clearlisted(int32_t n, int32_t *words, const int32_t *list)
{
  for (int32_t k = 0; k < n; ++k) word(words, list[k]) &= ~bit(list[k]);
}

void bitvec_clearlisted64(int64_t n, int32_t *words, const int64_t *list)
{
  for (int64_t k = 0; k < n; ++k) word(words, list[k]) &= ~bit(list[k]);
}

void bitvec_copy(int64_t n, const int32_t *src, int32_t *dst)
{
  if (n <= 0) return;
  int64_t full = n >> 5;
  std::memcpy(dst, src, static_cast<size_t>(full) * sizeof(int32_t));
  if (n & 31) {
    uint32_t m = mask(0, n & 31);
    auto s = static_cast<uint32_t>(src[full]);
    auto d = static_cast<uint32_t>(dst[full]);
    dst[full] = static_cast<int32_t>((d & ~m) | (s & m));
  }
}

bool bitvec_isclear(int64_t n, const int32_t *words)
{
  if (n < 0) return false;
  int64_t full = n >> 5;
  for (int64_t k = 0; k < full; ++k)
    if (words[k] != 0) return false;
  if (n & 31) return (static_cast<uint32_t>(words[full]) & mask(0, n & 31)) == 0;
  return true;
}
