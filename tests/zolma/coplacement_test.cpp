// ACCs whose cone holds free variables themselves (every expression one
// variable with coefficient 1 and nothing added): the conic driver puts
// those variables in the cone list without rows or slack columns; any other
// ACC keeps its rows. The solution maps back with the ACC duals from the
// cones.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/checker.h"
#include "cotask_fixture.h"
#include "prslv/afcoco.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"

namespace {

struct Placed : CoTask {
  zolmacoprobt prob{};
  bool built = false;
  Placed(int32_t numcon, int32_t numvar) : CoTask(numcon, numvar)
  {
    for (int32_t j = 0; j < numvar; ++j)
      EXPECT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
  }
  ~Placed()
  {
    if (built) zolmaco_freeproblem(task, &prob);
  }
  int32_t build()
  {
    built = true;
    return zolmaco_buildproblem(task, &prob);
  }
  std::vector<int64_t> members(int64_t i) const
  {
    const int64_t *m = afcoco_getfrows(prob.cones, i);
    return std::vector<int64_t>(m, m + prob.cones->dim[i]);
  }
  // An ACC over the given variables with coefficient v and constant g.
  void acc(const std::vector<int32_t> &vars, double v, double g)
  {
    const int64_t n = static_cast<int64_t>(vars.size());
    int64_t numafe = 0, dom = 0;
    ASSERT_EQ(ZLM_getnumafe(task, &numafe), 0);
    ASSERT_EQ(ZLM_appendafes(task, n), 0);
    for (int64_t t = 0; t < n; ++t) {
      ASSERT_EQ(ZLM_putafefentry(task, numafe + t, vars[t], v), 0);
      ASSERT_EQ(ZLM_putafeg(task, numafe + t, g), 0);
    }
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, n, &dom), 0);
    ASSERT_EQ(ZLM_appendaccseq(task, dom, n, numafe, nullptr), 0);
  }
};

TEST(CoPlacement, FreeVariablesSitInTheirCone)
{
  Placed t(1, 4);
  ASSERT_EQ(ZLM_putaij(t.task, 0, 3, 1.0), 0);
  t.acc({2, 0, 1}, 1.0, 0.0);
  ASSERT_EQ(t.build(), 0);
  EXPECT_EQ(t.prob.numrow, 1);
  EXPECT_EQ(t.prob.numcol, 4);
  ASSERT_EQ(t.prob.cones->count, 1);
  EXPECT_EQ(t.prob.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_QUAD));
  EXPECT_EQ(t.members(0), (std::vector<int64_t>{2, 0, 1}));
  EXPECT_EQ(t.prob.accplaced[0], 1);
  EXPECT_EQ(t.prob.aptre[2] - t.prob.aptrb[2], 0);  // no entries of its own
}

TEST(CoPlacement, OtherAccsKeepTheirRows)
{
  struct Case {
    const char *what;
    double v, g;
    bool bounded, twice;
  };
  const Case cases[] = {
      {"coefficient 2", 2.0, 0.0, false, false},
      {"a constant", 1.0, 0.5, false, false},
      {"a bounded variable", 1.0, 0.0, true, false},
      {"a variable of an earlier cone", 1.0, 0.0, false, true},
  };
  for (const Case &c : cases) {
    Placed t(0, 3);
    if (c.bounded) ASSERT_EQ(ZLM_putvarbound(t.task, 1, ZLM_BK_LO, 0.0, 0.0), 0);
    if (c.twice) t.acc({1, 2}, 1.0, 0.0);
    t.acc({0, 1}, c.v, c.g);
    ASSERT_EQ(t.build(), 0) << c.what;
    const int32_t first = c.twice ? 1 : 0;  // the ACC under test
    EXPECT_EQ(t.prob.accplaced[first], 0) << c.what;
    EXPECT_EQ(t.prob.numrow, 2) << c.what;
    EXPECT_EQ(t.prob.numcol, 5) << c.what;
    EXPECT_EQ(t.members(first), (std::vector<int64_t>{3, 4})) << c.what;
  }
}

// minimize x0 subject to x0 >= |(x1, x2)|, x1 + x2 = 2 over free x: the
// optimum is sqrt(2) at x1 = x2 = 1, with the ACC dual (1, -1/sqrt2,
// -1/sqrt2) in the dual cone. The answer is judged by the checker with the
// duals the driver maps from the cone, with and without presolve, in the
// primal and the dual form and under both interior-point optimizers.
TEST(CoPlacement, SolvedAndMappedBack)
{
  for (int32_t run = 0; run < 8; ++run) {
    const int32_t presolve = run & 1 ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF;
    Placed t(1, 3);
    ASSERT_EQ(
        ZLM_putintparam(t.task, ZLM_IPAR_SOLVE_FORM, run & 2 ? ZLM_SOLVE_DUAL : ZLM_SOLVE_PRIMAL),
        0);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_INTPNT_NOT_IN_USE, run & 4 ? 1 : 0), 0);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(t.task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(t.task, 0, 2, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
    t.acc({0, 1, 2}, 1.0, 0.0);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    const zolmatest::Problem p = zolmatest::gather(t.task);
    ASSERT_EQ(ZLM_optimize(t.task), 0);
    const zolmatest::Solution s = zolmatest::fetch(t.task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << run;
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(c.pviol, 1e-7) << run;
    EXPECT_LE(c.dviol, 1e-7) << run;
    EXPECT_TRUE(c.pcone && c.dcone) << run;
    EXPECT_NEAR(c.pobj, std::sqrt(2.0), 1e-7) << run;
    EXPECT_NEAR(c.dobj, std::sqrt(2.0), 1e-7) << run;
    ASSERT_EQ(s.doty.size(), 3u);
    EXPECT_NEAR(s.doty[0], 1.0, 1e-6) << run;
    EXPECT_NEAR(s.doty[1], -std::sqrt(0.5), 1e-6) << run;
  }
}

}  // namespace
