// Semidefinite problems whose cost on a block entry is far below the
// tolerance of 1 + |C| while the rows let that entry grow to 1e5: the
// optimum lies 1e-4 from the objective at the start point. The interior
// point reached X = I after one step with every residual and the gap
// inside their tolerances, its dual residual on the entry as large as the
// cost itself, and ended there; the driver refused the answer (unknown).
// The run now goes on to the optimum, with and without presolve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
};

// min -1e-9 X11 over a 2 x 2 and a 3 x 3 X with X11 + x = 1e5, x >= 0; and
// min X11 - 1e-9 X22 over a 3 x 3 X with X11 = 1, X22 + x = 1e5, x >= 0.
const Case kCases[] = {
    {"sdpreach2.cbf", -1e-4},
    {"sdpreach3.cbf", -1e-4},
    {"sdpreachmix3.cbf", 1.0 - 1e-4},
};

class SdpReach : public EnvTaskTest,
                 public ::testing::WithParamInterface<std::tuple<Case, ZLMint32t>> {};

TEST_P(SdpReach, GoesOnToTheOptimum)
{
  const Case c = std::get<0>(GetParam());
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, std::get<1>(GetParam())), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << c.file;
  constexpr double kLevel = 1e-6;
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kLevel);
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(k.dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kLevel);
  EXPECT_LE(r.dual, kLevel);
  EXPECT_LE(r.gap, kLevel);
  // The start point's objective lies 1e-4 away; the optimizer's gap
  // tolerance is 1e-8 of 1 + |objective|.
  const double room = 1e-7 * (1.0 + std::fabs(c.optimum));
  EXPECT_NEAR(k.pobj, c.optimum, room) << c.file;
  EXPECT_NEAR(k.dobj, c.optimum, room) << c.file;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, ZLMint32t>> &info)
{
  std::string name = std::get<0>(info.param).file;
  name = name.substr(0, name.find('.'));
  return name + (std::get<1>(info.param) == ZLM_PRESOLVE_MODE_OFF ? "_nopresolve" : "_presolve");
}

INSTANTIATE_TEST_SUITE_P(Problems, SdpReach,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(ZLM_PRESOLVE_MODE_ON,
                                                              ZLM_PRESOLVE_MODE_OFF)),
                         caseName);

}  // namespace
