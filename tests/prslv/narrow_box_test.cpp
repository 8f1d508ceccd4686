// Columns in boxes narrower than tolx beside large entries.
//
// narrowbox_bigentry: x16 in [0, 1e-8] with 240000 x16 >= 7.2e-6. Presolve
// fixed it at 5e-9, which moved that row by 1.2e-3, and the optimum wants
// it at 3e-11 with the row tight. Mapped back, the whole reduced cost 759
// sat on its lower bound 5e-9 away, and the interior answer failed its
// check on the gap (3.6e-7 of 1e-7). Optimum -10.5.
//
// narrowbox_singleton_row: x1 in [0, 1e-8] with 240000 x1 + 0.5 x2 <= 1.9e-4
// and x2 in [0, 1e-9]. Once x2 was fixed, the row's bound x1 <= 7.9e-10 lay
// within tolx of x1's own and the row was dropped; x1 went to 1e-8 and the
// answer, 2.2e-3 off the row, was called optimal. Optimum -1.5944777883e-6.
//
// narrowbox_doubleton_block: x0 in [0, 1e-9], x4 in [0, 1e-8] beside
// entries of 1000 and 240000. A doubleton block left its root in a box
// narrower than tolx in its own units only, fixed it at the middle, and the
// deprecated interior answer mapped back failed its check and ended
// unknown. Optimum 4.77776531765.
//
// narrowbox_elim_root: x4 in [0, 2e-9] beside 240000 and 1e6, x5 in
// [1, 1 + 2e-9]. The elimination narrowed the root of a block the same
// way, settled it at the middle, and the deprecated interior answer ended
// unknown. Optimum -0.0546043733005.
//
// narrowbox_initial_block: x0 in [1, 1 + 1e-8], x2 in [-2, -2 + 1e-8] and
// x3 in [0, 1e-9] beside entries of 1000 and more. The doubleton blocks of
// the first pass left a root narrow in its own units only and fixed it at
// the middle; the deprecated interior answer ended unknown. Optimum
// -2046.86948158.
//
// narrowbox_doubleton_row: x1 in [0, 2e-9] and x6 in [0, 5e-9] beside
// entries up to 1e6, tied by the equality -3 x1 + 1000 x6 = b. The
// doubleton step left the kept column in a box narrow in its own units only
// and fixed it at the middle; the deprecated interior answer ended unknown.
// Optimum -5.82324815187.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class NarrowBox : public ::testing::TestWithParam<Setting> {};

TEST_P(NarrowBox, PresolvedAnswerHoldsOnTheTask)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {
      {"prslv/narrowbox_bigentry.mps", -10.5},
      {"prslv/narrowbox_singleton_row.mps", -1.5944777883e-6},
      {"prslv/narrowbox_doubleton_block.mps", 4.77776531764742},
      {"prslv/narrowbox_elim_root.mps", -0.0546043733004977},
      {"prslv/narrowbox_initial_block.mps", -2046.86948157988},
      {"prslv/narrowbox_doubleton_row.mps", -5.82324815186786},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    zolmatest::Check k;
    ASSERT_NO_FATAL_FAILURE(prslvtest::expectpresolvedoptimum(GetParam(), c.file, c.optimum, &k));
    EXPECT_NEAR(k.dobj, k.pobj, 1e-7 * (1.0 + std::fabs(k.pobj)));
    EXPECT_LE(k.pviolitem, 1e-8);
    EXPECT_LE(k.dviol, 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, NarrowBox,
    ::testing::Values(Setting{"interior", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"deprecated_interior", ZLM_OPTIMIZER_DEPRECATED_INTPNT, ZLM_SOL_ITR},
                      Setting{"deprecated_basis", ZLM_OPTIMIZER_DEPRECATED_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS}),
    prslvtest::setting_name);

}  // namespace
