// The caller's room for a basic column pinned beyond its bound.
//
// Two rows fix one column x0 >= -1.2e5 of cost -6, as a task's equalities
// 4.87e-5 x0 - 3·2 = -6.0000065 and -6770 x0 - 5·2 + 5·2 = 910 do once the
// terms of their fixed columns are folded into the right-hand sides: the
// second row puts x0 at -0.13441, where the first misses by 3.4e-10, far
// inside the 1e-8 the caller's own check allows it. Scaled, the first row's
// entry is near 1 and the miss grows to 4e-6, hundreds of times the
// engine's tolerance and far beyond the rounding of its terms; the folded
// terms' sizes refuse the Farkas vector. Without the room both loops ended
// with status unknown in both number types; with it they widen the pinned
// row's tolerance and end at the optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "simng/task_fixture.h"

namespace {

struct twicefixed {
  std::vector<int64_t> ptr{0, 2};
  std::vector<int32_t> sub{0, 1};
  std::vector<double> val{4.869515013390391e-05, -6770.366068173142};
  std::vector<double> c{-6.0};
  std::vector<double> bl{-123215.69043857977}, bu{INFINITY};
  std::vector<double> b{-6.0000065447592705 + 6.0, 910.0};
  std::vector<double> bsize{6.0, 20.0};
  std::vector<double> xroom{1e-8}, rroom{1e-8, 1e-8};
  simlp_input in;
  explicit twicefixed(bool room) : in(zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu))
  {
    in.bsize = bsize.data();
    if (!room) return;
    in.xroom = xroom.data();
    in.rroom = rroom.data();
  }
};

TEST(SimtaskFeasRoom, PinnedRowWidensWithinTheCallersRoom)
{
  const double optimum = -6.0 * (910.0 / -6770.366068173142);
  for (const int32_t algorithm : {SIM_ALG_PRIMAL, SIM_ALG_DUAL})
    for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
      for (const bool room : {false, true}) {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " state " +
                     std::to_string(statetype) + " room " + std::to_string(room));
        TestEnv env = make_test_env();
        simtask_settings set;
        set.algorithm = algorithm;
        set.statetype = statetype;
        const twicefixed p(room);
        simtask_result res;
        ASSERT_EQ(simtask_optimize(env.get(), p.in, set, nullptr, res), SIM_RES_OK);
        if (!room) {
          EXPECT_NE(res.solsta, SIM_SOLSTA_OPTIMAL);
          EXPECT_NE(res.solsta, SIM_SOLSTA_PRIMAL_INFEAS_CER);
          continue;
        }
        ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
        EXPECT_NEAR(res.pobj, optimum, 1e-12);
        // The row misses by its rounding alone, within the room.
        EXPECT_LE(std::fabs(p.val[0] * res.x[0] - p.b[0]), 1e-9);
      }
}

// The room is refused unless every value is finite and nonnegative, and a
// refusal keeps what was given before; null drops it. The view scales it
// as it scales the values it bounds: a column's by its column scale, a
// row's by its row scale on the row's logical.
TEST(SimtaskFeasRoom, RoomIsCheckedAndScaledWithItsItems)
{
  simtask_test::Env env;
  simtask_test::TaskPtr t(env.sys);
  const twicefixed p(true);
  ASSERT_EQ(t->new_problem(2, 1, 0, 2), SIM_RES_OK);
  ASSERT_EQ(t->append_cons(2, p.b.data()), SIM_RES_OK);
  ASSERT_EQ(t->append_var(p.c[0], 2, p.sub.data(), p.val.data(), 1, p.bl[0], 0, 0.0, 0, 0, 1),
            SIM_RES_OK);
  ASSERT_EQ(t->put_feas_room(p.xroom.data(), p.rroom.data()), SIM_RES_OK);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double bad : {-1e-9, nan, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    const double rows[2] = {1e-8, bad}, cols[1] = {bad};
    EXPECT_EQ(t->put_feas_room(p.xroom.data(), rows), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->put_feas_room(cols, p.rroom.data()), SIM_RES_INVALID_PARAM);
  }
  const simlp_input in = t->problem.input();
  ASSERT_NE(in.xroom, nullptr);
  ASSERT_NE(in.rroom, nullptr);
  EXPECT_EQ(in.rroom[1], 1e-8);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, true));
  ASSERT_EQ(lp.room.size(), 3u);
  EXPECT_EQ(lp.room[0], 1e-8 / lp.cscale[0]);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(lp.room[1 + i], 1e-8 * lp.rscale[i]);
  EXPECT_NE(lp.rscale[0], lp.rscale[1]);
  ASSERT_EQ(t->put_feas_room(nullptr, nullptr), SIM_RES_OK);
  EXPECT_EQ(t->problem.input().xroom, nullptr);
  ASSERT_TRUE(lopro_build(lp, t->problem.input(), true));
  EXPECT_TRUE(lp.room.empty());
}

}  // namespace
