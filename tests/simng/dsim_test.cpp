// Dual simplex phase 2 on the engine state: a row whose updated basic value
// drifted out of its bounds, while the values the factor gives keep it
// inside, is no proof of infeasibility; the loop computes the point again
// and ends optimal.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simstate.h"

namespace {

// One row x0 = 0.5 (its logical fixed at 0), x0 in [0, 1], cost 1: the
// basis {x0} is optimal, and the row has no other column that may enter.
lopro single_column_view()
{
  const std::vector<int64_t> ptr{0, 1};
  const std::vector<int32_t> sub{0};
  const std::vector<double> val{1.0}, c{1.0}, b{0.5}, bl{0.0}, bu{1.0};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

template <class R>
void drifted_row_is_no_certificate(double drifted)
{
  TestEnv env = make_test_env();
  const lopro lp = single_column_view();
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[2] = {SIM_BS, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  ASSERT_NEAR(tov(st.x[0]), 0.5, 1e-12);
  // The updated value leaves the box; the row's only other column is
  // fixed, so the ratio test finds nothing to enter.
  st.x[0] = drifted;
  EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_NEAR(tov(st.x[0]), 0.5, 1e-12);
  EXPECT_EQ(st.head[0], 0);
  EXPECT_TRUE(st.basis_consistent());
}

TEST(DualPhase2, DriftedRowWithoutEnteringColumnIsNoCertificate)
{
  for (double drifted : {2.0, -1.0}) {
    SCOPED_TRACE(drifted);
    drifted_row_is_no_certificate<R64>(drifted);
    drifted_row_is_no_certificate<R128>(drifted);
  }
}

}  // namespace
