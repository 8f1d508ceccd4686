// Small problems that presolve settles alone: no optimizer iterates, and the
// point it maps back must meet the bounds and rows of the problem as given,
// so that the driver keeps it and solves nothing again without presolve.
//
// solvecon_smallentry.mps: after the fixings and a free column substituted
// out, row r1 reads 3.6e-12 x3 - s = 10.4999999979 (x3 in [0, 6] at cost
// 480 per unit of 3.6e-12 x3, s >= -10.5 at cost 0). Solved in the units of
// the row, the single-row solver put s at its bound and 3.6e-12 x3 took the
// remainder -2.1e-9, within the row's tolerance: x3 came back at -576 and
// x1, substituted through x3, at -3.4e-7.
//
// singleton_rows_scale.mps: once x0 and x5 are fixed, three rows hold x4
// alone: 240000 x4 = 0, -4.87e-5 x4 = -1e-11 and -3 x4 = 3.5e-12. Compared
// in the units of x4, the second gave the tightest lower bound 2.05e-7, the
// first was dropped as implied, and x4 = 2.05e-7 missed it by 0.049.
#include <gtest/gtest.h>

#include <string>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

struct SettledCase {
  const char *file;
  double pobj;  // the optimum
};

class SettledPoint : public ::testing::TestWithParam<Setting> {
protected:
  // Solves the file with presolve on and expects the optimum, met on the
  // problem as given, without an iteration of any optimizer.
  void expect_settled(const SettledCase &c)
  {
    SCOPED_TRACE(c.file);
    prslvtest::FileTask t;
    ASSERT_NO_FATAL_FAILURE(t.read(std::string("prslv/") + c.file));
    zolmatest::Solution s;
    ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check k = zolmatest::check(t.problem, s, 1.0, 1e-9);
    EXPECT_LE(k.pviolitem, 1e-8);
    EXPECT_LE(k.dviol, 1e-8);
    EXPECT_NEAR(k.pobj, c.pobj, 1e-7);
    for (int32_t item : {ZLM_IINF_INTPNT_ITER, ZLM_IINF_SIM_PRIMAL_ITER, ZLM_IINF_SIM_DUAL_ITER}) {
      ZLMint32t iterations = -1;
      ASSERT_EQ(ZLM_getintinf(t.task, item, &iterations), 0);
      EXPECT_EQ(iterations, 0) << "information item " << item;
    }
  }
};

constexpr SettledCase kSettledCases[] = {
    {"solvecon_smallentry.mps", -16.0},
    {"singleton_rows_scale.mps", -14.5},
};

TEST_P(SettledPoint, PointMeetsTheProblemAsGiven)
{
  for (const SettledCase &c : kSettledCases) ASSERT_NO_FATAL_FAILURE(expect_settled(c));
}

INSTANTIATE_TEST_SUITE_P(Optimizers, SettledPoint, ::testing::ValuesIn(prslvtest::kEachOptimizer),
                         prslvtest::setting_name);

}  // namespace
