// Linear problems whose rows span many orders of magnitude: the scaling
// gives some rows a tiny scale, so the optimizer's termination test, which
// divides by the norms of the scaled data, accepts a point after a few
// iterations that misses those rows, once unscaled, by 8e-4, and whose gap
// to the recovered duals' objective is 5e-7 relative. Such a point is not
// the answer: the iterations go on from it until it holds on the problem
// before scaling, and the task's interior solution is optimal within the
// tolerances on the task's own data. A column whose entries are near 1e-10
// takes a scale of 2e9: the rounding of its bound row, inside its box, is
// no residual of the answer, which leaves that row's slack unread. The
// gap is that of the duals as recovered: beside duals of 2e9 the
// optimizer's own dual objective was 1.2e-5 off theirs, and its point
// whose gap was 5e-9 of the objective was 2.4e-7 off on the task.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

struct Case {
  const char *name;
  const char *file;
  bool presolve;
  bool basis = true;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class IpoUnscaled : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IpoUnscaled, OptimalInteriorSolutionHoldsOnTheTask)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  if (!GetParam().presolve)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  if (!GetParam().basis) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
  // Ten times the default feasibility and gap tolerances, as the driver's
  // own check of the answer allows for postsolve.
  const double bscale =
      1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux)});
  EXPECT_LE(r.pviol, 1e-7 * bscale);
  EXPECT_LE(r.dviol, 1e-7 * (1.0 + finitemax(p.c)));
  EXPECT_LE(std::fabs(r.pobj - r.dobj), 1e-7 * std::max(1.0, std::fabs(r.pobj)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IpoUnscaled,
    ::testing::Values(Case{"Presolved3767", "lpscaled3767.mps.gz", true},
                      Case{"AsItStands2210", "lpscaled2210.mps.gz", false},
                      Case{"AsItStands4554", "lpscaled4554.mps.gz", false},
                      // The presolve's own point misses a row; the
                      // problem is solved again as it stands.
                      Case{"BoxedTinyColumn901502", "lpboxscale901502.mps.gz", true, false},
                      Case{"RecoveredGap901647", "lpgap901647.mps.gz", false},
                      Case{"RecoveredGapNoBasis901647", "lpgap901647.mps.gz", false, false}));

}  // namespace
