// MD5 message digest as defined in RFC 1321: four rounds of sixteen steps
// over each 64-byte block, little-endian words, padding with one 0x80 byte,
// zeros and the 64-bit bit count.
#include "cpub/md5.h"

#include <cstring>

namespace {

// Digests a byte stream by folding it, 64 bytes at a time, into four 32-bit chaining words.
// md5_init must come first; md5_update then fills the buffer and runs md5_transform on each full
// block, and md5_final pads through md5_update and writes the words out. The bit count also tells
// how full the buffer is, so no separate fill level is kept.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

inline uint32_t load_le(const uint8_t *p)
{
  // Built byte by byte, so neither the host's byte order nor the alignment of p matters: 01 02 03
  // 04 gives 0x04030201.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void store_le(uint32_t v, uint8_t *p)
{
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

void md5_init(md5t *md5)
{
  md5->count[0] = md5->count[1] = 0;
  md5->state[0] = 0x67452301;
  md5->state[1] = 0xefcdab89;
  md5->state[2] = 0x98badcfe;
  md5->state[3] = 0x10325476;
}

void md5_transform(md5t *md5, const uint8_t block[64])
{
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load_le(block + 4 * i);
  uint32_t a = md5->state[0], b = md5->state[1], c = md5->state[2], d = md5->state[3];
  for (int i = 0; i < 64; ++i) {
    int round = i / 16;
    uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      // For example, i = 17 reads word 86 % 16 = 6.
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    uint32_t rotated = rotl(a + f + kSine[i] + x[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  md5->state[0] += a;
  md5->state[1] += b;
  md5->state[2] += c;
  md5->state[3] += d;
}

void md5_update(md5t *md5, const void *data, int32_t length)
{
  if (length <= 0) return;
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint32_t filled = (md5->count[0] >> 3) & 63;
  uint32_t bits = static_cast<uint32_t>(length) << 3;
  md5->count[0] += bits;
  // A wrapped sum is smaller than what was added, which reveals the carry.
  if (md5->count[0] < bits) ++md5->count[1];
  // These are the top bits that the shift by 3 dropped: 2^29 bytes give bits = 0 and add 1 here.
  md5->count[1] += static_cast<uint32_t>(length) >> 29;

  uint32_t n = static_cast<uint32_t>(length), used = 0;
  if (filled + n >= 64) {
    // With 60 bytes held and 200 new ones, 4 complete the buffer, three blocks are digested in
    // place and the last 4 bytes are kept.
    used = 64 - filled;
    std::memcpy(md5->buffer + filled, bytes, used);
    md5_transform(md5, md5->buffer);
    for (; used + 64 <= n; used += 64) md5_transform(md5, bytes + used);
    filled = 0;
  }
  std::memcpy(md5->buffer + filled, bytes + used, n - used);
}

void md5_final(md5t *md5, uint8_t digest[16])
{
  uint8_t bitcount[8];
  // Saved before padding, because md5_update counts the padding too.
  store_le(md5->count[0], bitcount);
  store_le(md5->count[1], bitcount + 4);
  static const uint8_t padding[64] = {0x80};
  uint32_t filled = (md5->count[0] >> 3) & 63;
  // Fills up to 56 modulo 64 with at least one byte: 55 held gives 1, 56 gives 64. The 8 count
  // bytes then complete a block.
  uint32_t padlength = filled < 56 ? 56 - filled : 120 - filled;
  md5_update(md5, padding, static_cast<int32_t>(padlength));
  md5_update(md5, bitcount, 8);
  for (int k = 0; k < 4; ++k) store_le(md5->state[k], digest + 4 * k);
}
