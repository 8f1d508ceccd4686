// The algorithm state's random generator: its three words from the setting
// RANDOMSEED (a seed of 0 starts from all bits set, so that the draws never
// stick at 0) or copied from another generator, and draws that continue a
// copied sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simstate.h"

namespace {

lopro one_row_view()
{
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, c{1.0, 2.0}, b{1.0};
  const std::vector<double> bl{0.0, 0.0}, bu{2.0, 3.0};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

TEST(SimStateRandom, WordsFromTheSeedOrCopied)
{
  TestEnv env = make_test_env();
  const lopro lp = one_row_view();
  struct Case {
    int64_t seed;
    uint64_t word;
  };
  for (const Case &k : {Case{0, ~0ull}, Case{1, 1}, Case{12345, 12345}}) {
    simtask_settings set;
    set.lpar[SIM_LPAR_RANDOMSEED] = k.seed;
    simstate<R64> st(lp, set, env.get());
    EXPECT_EQ(st.rand_state[0], k.word) << k.seed;
    EXPECT_EQ(st.rand_state[1], k.word) << k.seed;
    EXPECT_EQ(st.rand_state[2], 1u) << k.seed;
    // The draws move (none sticks at a fixed word) and stay in [0, 1);
    // only the running word advances.
    std::set<double> seen;
    for (int32_t d = 0; d < 100; ++d) {
      const double u = st.rand01();
      EXPECT_GE(u, 0.0);
      EXPECT_LT(u, 1.0);
      seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u) << k.seed;
    EXPECT_EQ(st.rand_state[0], k.word);
    EXPECT_EQ(st.rand_state[2], 1u);
  }
}

TEST(SimStateRandom, ACopiedGeneratorContinuesTheSequence)
{
  TestEnv env = make_test_env();
  const lopro lp = one_row_view();
  simtask_settings set;
  set.lpar[SIM_LPAR_RANDOMSEED] = 7;
  simstate<R64> a(lp, set, env.get());
  for (int32_t d = 0; d < 5; ++d) a.rand01();
  simstate<R128> b(lp, set, env.get());
  b.seed_random(a.rand_state);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(b.rand_state[k], a.rand_state[k]);
  for (int32_t d = 0; d < 20; ++d) EXPECT_EQ(a.rand01(), b.rand01()) << d;
}

}  // namespace
