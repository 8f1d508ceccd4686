// Right-hand sides into which a caller folded the terms of fixed columns.
//
// The rows, after a column fixed at 4 with an entry of 1e7 went into b:
//
//   -3e-6 x0            = 39999999.999996997 - 4e7   (about -3.0026e-6)
//         x0 + 0.5 x1   = 2.5,   x0 >= -2, x1 >= 3,
//
// and a free column x2 of cost -1 that no row holds. The first row pins x0
// at 1.00087, above the 1 the second allows: a miss of 8.7e-4 in x0, but
// only 2.6e-9 on a row whose terms were 4e7 before the fold, a third of
// an ulp of them. On the data as given the problem is infeasible and a
// Farkas vector holds; with the folded terms' sizes (bsize) that vector is
// rounding of them, and the primal simplex goes on to the ray along x2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

struct foldedproblem {
  std::vector<int64_t> ptr{0, 2, 3, 3};
  std::vector<int32_t> sub{0, 1, 1};
  std::vector<double> val{-3e-6, 1.0, 0.5};
  std::vector<double> c{0.0, 0.0, -1.0};
  std::vector<double> bl{-2.0, 3.0, -INFINITY}, bu{INFINITY, INFINITY, INFINITY};
  std::vector<double> b{39999999.999996997 - 4e7, 2.5};
  // The fixed column's term and the row's own bound, both 4e7.
  std::vector<double> bsize{8e7, 0.0};
  simlp_input in;
  explicit foldedproblem(bool sizes) : in(zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu))
  {
    if (sizes) in.bsize = bsize.data();
  }
};

// Both loops, in double and double-double: without the sizes the Farkas
// vector of the folded data holds; with them it is refused on its own data,
// and the run ends with the ray, never with that vector.
TEST(SimtaskFoldedRhs, FoldedTermsTurnTheFarkasVectorIntoRounding)
{
  for (const int32_t algorithm : {SIM_ALG_PRIMAL, SIM_ALG_DUAL})
    for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
      SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " state " +
                   std::to_string(statetype));
      TestEnv env = make_test_env();
      simtask_settings set;
      set.algorithm = algorithm;
      set.statetype = statetype;
      {
        const foldedproblem p(false);
        simtask_result res;
        ASSERT_EQ(simtask_optimize(env.get(), p.in, set, nullptr, res), SIM_RES_OK);
        if (res.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER) {
          simtask_result again = res;
          EXPECT_TRUE(simtask_check_farkas(p.in, again));
        }
      }
      const foldedproblem p(true);
      simtask_result res;
      ASSERT_EQ(simtask_optimize(env.get(), p.in, set, nullptr, res), SIM_RES_OK);
      ASSERT_EQ(res.solsta, SIM_SOLSTA_DUAL_INFEAS_CER);
      EXPECT_GT(res.x[2], 0.0);
      simtask_result again = res;
      EXPECT_TRUE(simtask_check_ray(p.in, again));
    }
}

// The check itself: the vector that proves the folded rows infeasible (one
// on the first row, 3e-6 on the second, so that x0's reduced cost
// vanishes) has a dual objective of 2.6e-9, far above the rounding of the
// folded b and far below that of the 4e7 it was folded from.
TEST(SimtaskFoldedRhs, FarkasCheckCountsTheFoldedTerms)
{
  for (const bool sizes : {false, true}) {
    SCOPED_TRACE(sizes);
    const foldedproblem p(sizes);
    simtask_result res;
    res.y = {-1.0, -3e-6};
    EXPECT_EQ(simtask_check_farkas(p.in, res), !sizes);
    EXPECT_GT(res.dobj, 2e-9);
    EXPECT_LT(res.dobj, 3e-9);
  }
}

}  // namespace
