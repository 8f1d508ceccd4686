/*
 * Checks bit vectors stored in 32-bit words, mostly by comparing a routine's result with a slow
 * model that handles one bit at a time. Where a length or range is given, the arrays are longer
 * than the bits in play and start with known contents, so a write outside the intended bits shows
 * up too. Carving is checked by the address returned and the position moved.
 */
#include "cpub/bitvec.h"

#include "fatal_expect.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Words = std::vector<int32_t>;
constexpr int32_t kSentinel = 0x5a5a5a5a;

// A plain per-bit model of a word array.
bool bit(const Words &w, int64_t i) { return (static_cast<uint32_t>(w[i / 32]) >> (i % 32)) & 1u; }
void setbit(Words &w, int64_t i, bool v)
{
  // Bit 0 is the lowest bit of word 0, so bit 37 is the mask 1u << 5 in word 1. The work is done
  // unsigned because bit 31 is the sign bit of the stored word.
  uint32_t m = 1u << (i % 32);
  auto u = static_cast<uint32_t>(w[i / 32]);
  w[i / 32] = static_cast<int32_t>(v ? u | m : u & ~m);
}

Words random_words(std::mt19937 &rng, size_t n)
{
  Words w(n);
  for (auto &x : w) x = static_cast<int32_t>(rng());
  return w;
}

TEST(Bitvec, VectorsOccupyOneWordMoreThanWholeWords)
{
  // A positive length takes bits / 32 + 1 words: 31 bits give 1, 32 give 2, 64 give 3. Length 0
  // takes none.
  struct Case {
    int64_t bits, words;
  } cases[] = {{0, 0}, {1, 1}, {31, 1}, {32, 2}, {33, 2}, {63, 2}, {64, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(bitvec_numwords(c.bits), c.words);
    Words w(5, kSentinel);
    bitvec_zero(c.bits, w.data());
    for (int64_t k = 0; k < 5; ++k) EXPECT_EQ(w[k], k < c.words ? 0 : kSentinel);
    Words s(5, kSentinel);
    bitvec_setall(c.bits, s.data());
    for (int64_t k = 0; k < 5; ++k) EXPECT_EQ(s[k], k < c.words ? -1 : kSentinel);
  }
}

TEST(Bitvec, ClearRangeAtWordEdges)
{
  // The end is exclusive, and the reversed range {5, 3} must clear nothing, like {0, 0}. No range
  // passes bit 128, so the fifth word must stay all ones.
  struct Case {
    int64_t first, last;
  } cases[] = {{0, 0},  {5, 3},   {0, 1},   {0, 32},  {31, 32}, {31, 33}, {32, 64},
               {1, 31}, {30, 97}, {0, 128}, {63, 64}, {64, 65}, {33, 95}, {96, 128}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    Words w(5, -1), model(5, -1);
    for (int64_t i = c.first; i < c.last; ++i) setbit(model, i, false);
    bitvec_clearrange(c.first, c.last, w.data());
    EXPECT_EQ(w, model);
  }
  Words w(4, -1);
  bitvec_clearwords(1, 3, w.data());
  bitvec_clearwords(2, 2, w.data());
  EXPECT_EQ(w, (Words{-1, 0, 0, -1}));
}

TEST(Bitvec, CopyKeepsTheBitsBeyondTheLength)
{
  std::mt19937 rng(1);
  for (int64_t n : {0, 1, 5, 31, 32, 33, 64, 70}) {
    SCOPED_TRACE(n);
    Words src = random_words(rng, 4), dst = random_words(rng, 4), before = dst;
    bitvec_copy(n, src.data(), dst.data());
    // With n = 33, bit 32 comes from the source while bits 33 to 63 of the same word keep their
    // old value, so copying whole words would fail.
    for (int64_t i = 0; i < 128; ++i) EXPECT_EQ(bit(dst, i), i < n ? bit(src, i) : bit(before, i)) << i;
  }
}

TEST(Bitvec, IsClearLooksOnlyAtTheFirstBits)
{
  EXPECT_TRUE(bitvec_isclear(0, nullptr));
  Words w(4, 0);
  EXPECT_FALSE(bitvec_isclear(-1, w.data()));
  for (int64_t n : {1, 5, 31, 32, 33, 64, 65}) {
    SCOPED_TRACE(n);
    Words z(4, 0);
    // Bit n is the first one outside the length and must not count; bit n - 1 is the last one
    // inside.
    setbit(z, n, true);
    EXPECT_TRUE(bitvec_isclear(n, z.data()));
    setbit(z, n - 1, true);
    EXPECT_FALSE(bitvec_isclear(n, z.data()));
  }
}

TEST(Bitvec, ListedBitsAgreeWithAModel)
{
  std::mt19937 rng(2);
  Words w(4, 0), model(4, 0);
  std::vector<int32_t> on, off;
  for (int k = 0; k < 60; ++k) on.push_back(static_cast<int32_t>(rng() % 128));
  for (int k = 0; k < 40; ++k) off.push_back(static_cast<int32_t>(rng() % 128));
  for (int32_t i : on) setbit(model, i, true);
  bitvec_setlisted(static_cast<int32_t>(on.size()), w.data(), on.data());
  EXPECT_EQ(w, model);
  for (size_t k = 0; k < 20; ++k) setbit(model, off[k], false);
  bitvec_clearlisted(20, w.data(), off.data());
  EXPECT_EQ(w, model);
  std::vector<int64_t> off64(off.begin() + 20, off.end());
  for (int64_t i : off64) setbit(model, i, false);
  bitvec_clearlisted64(static_cast<int64_t>(off64.size()), w.data(), off64.data());
  EXPECT_EQ(w, model);
  for (int64_t i = 0; i < 128; ++i) EXPECT_EQ(bitvec_get(w.data(), i), bit(model, i));
}

TEST(Bitvec, CarvingAdvancesThroughThePool)
{
  TestEnv env = make_test_env();
  Words pool(10);
  int32_t pos = 0;
  EXPECT_EQ(bitvec_carve(env.get(), 40, &pos, 10, pool.data()), pool.data());
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(bitvec_carve(env.get(), 0, &pos, 10, pool.data()), pool.data() + 2);
  EXPECT_EQ(pos, 2);
  int64_t pos64 = 2;
  // 255 bits take 255 / 32 + 1 = 8 words, which fills the pool exactly from word 2 to its end.
  EXPECT_EQ(bitvec_carve64(env.get(), 255, &pos64, 10, pool.data()), pool.data() + 2);
  EXPECT_EQ(pos64, 10);
  // 32 bits need 2 words, but only word 9 is left.
  EXPECT_FATAL(
      {
        int32_t p = 9;
        bitvec_carve(env.get(), 32, &p, 10, pool.data());
      },
      "Assertion failed at .*bitvec\\.cpp");
}

}  // namespace
