/*
 * Checks a seeded generator of 32-bit numbers against fixed outputs. The fixture builds one
 * environment per test and destroys it afterwards; each generator is created from it, read through
 * draw and destroyed before that teardown. Because draws advance the generator's state, the
 * expected values depend on how many numbers were taken before.
 */
#include "order/randomgen.h"

#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> draw(randomgen *gen, int n)
{
  std::vector<uint32_t> v(n);
  for (uint32_t &x : v) x = randomgen_next(gen);
  return v;
}

class Randomgen : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override { sysenv_destroy(&sys); }
  sysenvt *sys = nullptr;
};

TEST_F(Randomgen, ReproducesTheReferenceOutputForTheReferenceKey)
{
  // Outputs 0-9, 620-627 (across the first regeneration) and 995-999 of
  // MT19937 initialized by the array {0x123, 0x234, 0x345, 0x456}.
  const std::vector<uint32_t> first = {1067595299, 955945823,  477289528,  4107218783,
                                       4228976476, 3344332714, 3355579695, 227628506,
                                       810200273,  2591290167};
  const std::vector<uint32_t> across = {318974657,  3146202484, 853571438, 144400272,
                                        3768408841, 782634401,  2161109003, 570039522};
  const std::vector<uint32_t> last = {2643151863, 3896204135, 2416995901, 1397735321, 3460025646};
  randomgen *a = randomgen_create(sys);
  // Both generators must give the same output, so the key that randomgen_create uses is pinned to
  // this explicit one.
  randomgen *b = randomgen_createseeded(sys, 0x123, 0x234, 0x345, 0x456);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (randomgen *gen : {a, b}) {
    std::vector<uint32_t> v = draw(gen, 1000);
    EXPECT_EQ(std::vector<uint32_t>(v.begin(), v.begin() + 10), first);
    EXPECT_EQ(std::vector<uint32_t>(v.begin() + 620, v.begin() + 628), across);
    EXPECT_EQ(std::vector<uint32_t>(v.begin() + 995, v.end()), last);
  }
  randomgen_destroy(&a);
  randomgen_destroy(&b);
  EXPECT_EQ(a, nullptr);
  // The first destroy cleared a, so this call checks that a pointer holding null is accepted.
  randomgen_destroy(&a);
}

TEST_F(Randomgen, TheKeyAndReseedingDecideTheSequence)
{
  randomgen *gen = randomgen_createseeded(sys, 1, 2, 3, 0xdeadbeef);
  EXPECT_EQ(draw(gen, 3), (std::vector<uint32_t>{1384645419, 127866246, 1907672408}));
  // With the three draws above this makes 703, past the 624-word state, so reseeding is tested
  // after a regeneration.
  draw(gen, 700);
  randomgen_seedbyarray(gen);
  EXPECT_EQ(draw(gen, 3), (std::vector<uint32_t>{1384645419, 127866246, 1907672408}));
  randomgen_destroy(&gen);
}

}  // namespace
