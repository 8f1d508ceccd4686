// What the conic driver lets an answer's residuals move its objective by,
// measured where each residual meets its own dual, and an improving ray's
// rows judged by their own terms. An optimal answer holds when the gap plus
// sum_r |r_r| |y_r| over the rows of a linear ACC, and |r|_2 |y|_2 over a
// cone, stays within the near gap tolerance; an answer whose objective is
// really off is refused however its residuals are spread. A ray holds when
// each row misses its recession cone by little beside its own terms. A
// reduced cost that meets a column where the point cannot say how far the
// optimum lies is charged that column's reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/zolmasol.h"

namespace {

using zolmatest::Check;
using zolmatest::check;

const double kSqrt2 = std::sqrt(2.0);

// min c'x over free x with one ACC F x + g in a domain, and an answer to
// store as optimal: the point and the ACC's duals (no other duals).
struct GapCase {
  const char *name;
  bool quadratic;  // the domain: a quadratic cone, else the zero domain
  std::vector<double> c;
  std::vector<std::vector<double>> f;  // one row per affine expression
  std::vector<double> g;
  std::vector<double> x, doty;
  double pobj;  // the answer's objective
  bool holds;
};

std::ostream &operator<<(std::ostream &os, const GapCase &c) { return os << c.name; }

const GapCase kGapCases[] = {
    // min 1e-3 x0 + x1 with x = (1, 1), doty = (1e-3, 1): a residual of
    // 1e-3 on the row of dual 1e-3 moves the objective by 1e-6, within
    // 1e-5 of it. Its largest residual times the sum of the duals said 1e-3.
    {"ResidualOnARowOfSmallDual",
     false,
     {1e-3, 1.0},
     {{1.0, 0.0}, {0.0, 1.0}},
     {-1.0, -1.0},
     {1.0 + 1e-3, 1.0},
     {1e-3, 1.0},
     1.001001,
     true},
    // The same with 1e-4 short on the row of dual 1: the objective is 1e-4
    // below the optimum 1.001.
    {"ResidualOnARowOfLargeDual",
     false,
     {1e-3, 1.0},
     {{1.0, 0.0}, {0.0, 1.0}},
     {-1.0, -1.0},
     {1.0, 1.0 - 1e-4},
     {1e-3, 1.0},
     1.0009,
     false},
    // min t with (t, 1, 1) in the quadratic cone: optimum sqrt(2), doty =
    // (1, -1/sqrt(2), -1/sqrt(2)). A t 1e-4 short misses the cone by
    // 1e-4/sqrt(2), which the dual of norm sqrt(2) turns into the whole
    // error of the objective.
    {"ConeMissedAlongItsDual",
     true,
     {1.0},
     {{1.0}, {0.0}, {0.0}},
     {0.0, 1.0, 1.0},
     {kSqrt2 - 1e-4},
     {1.0, -1.0 / kSqrt2, -1.0 / kSqrt2},
     kSqrt2 - 1e-4,
     false},
    {"ConeMissedWithinTheTolerance",
     true,
     {1.0},
     {{1.0}, {0.0}, {0.0}},
     {0.0, 1.0, 1.0},
     {kSqrt2 - 1e-7},
     {1.0, -1.0 / kSqrt2, -1.0 / kSqrt2},
     kSqrt2 - 1e-7,
     true},
    // min x0 + x1 with x0 = 1, x1 = 1 and x0 + x1 = 2: the rows depend, and
    // doty = (1 - t, 1 - t, t) for any t. At t = 1e6 the residuals 1e-10,
    // -1e-10 met duals of 1e6 and were charged 2e-4 beside an objective on
    // its optimum 2; the least-norm duals along the same combination
    // charge them 1e-10.
    {"DualsAlongDependentRows",
     false,
     {1.0, 1.0},
     {{1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}},
     {-1.0, -1.0, -2.0},
     {1.0 + 1e-10, 1.0 - 1e-10},
     {1.0 - 1e6, 1.0 - 1e6, 1e6},
     2.0,
     true},
    // The same rows with x0 1e-4 beyond its row: the objective is 1e-4
    // above the optimum, whatever duals stand for the combination.
    {"DependentRowsMissedBeyondTheTolerance",
     false,
     {1.0, 1.0},
     {{1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}},
     {-1.0, -1.0, -2.0},
     {1.0 + 1e-4, 1.0},
     {1.0 - 1e6, 1.0 - 1e6, 1e6},
     2.0001,
     false},
};

class CoObjectiveError : public EnvTaskTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(CoObjectiveError, ResidualsMeetTheirOwnDuals)
{
  const GapCase &c = GetParam();
  const auto n = static_cast<int32_t>(c.c.size());
  const auto d = static_cast<int64_t>(c.g.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putcj(task, j, c.c[j]), 0);
  }
  ASSERT_EQ(ZLM_appendafes(task, d), 0);
  std::vector<int64_t> afe(static_cast<size_t>(d));
  for (int64_t i = 0; i < d; ++i) {
    afe[i] = i;
    ASSERT_EQ(ZLM_putafeg(task, i, c.g[i]), 0);
    for (int32_t j = 0; j < n; ++j)
      if (c.f[i][j] != 0.0) ASSERT_EQ(ZLM_putafefentry(task, i, j, c.f[i][j]), 0);
  }
  int64_t dom = -1;
  ASSERT_EQ(c.quadratic ? ZLM_appendquadraticconedomain(task, d, &dom)
                        : ZLM_appendrzerodomain(task, d, &dom),
            0);
  ASSERT_EQ(ZLM_appendacc(task, dom, d, afe.data(), nullptr), 0);
  const std::vector<int32_t> skx(n, ZLM_SK_SUPBAS);
  const std::vector<double> zeros(n, 0.0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, skx.data(), nullptr, nullptr, c.x.data(),
                            nullptr, nullptr, nullptr, zeros.data(), zeros.data(), zeros.data()),
            0);
  ASSERT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 0, c.doty.data()), 0);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  double pobj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &pobj), 0);
  EXPECT_NEAR(pobj, c.pobj, 1e-12);
  EXPECT_EQ(zolmaco_gapholds(task, false), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Answers, CoObjectiveError, ::testing::ValuesIn(kGapCases));

// min c'x over bounded columns, with a quadratic cone over the first cone
// of them, and an answer to store as optimal: the point and its bound
// and cone duals. A reduced cost that meets a column at 0, or at the bound
// it points away from, says nothing of where that column is at the
// optimum: its reach is the distance to the bound it points to, or the
// answer's size.
struct ReachCase {
  const char *name;
  std::vector<int32_t> bk;
  std::vector<double> lo, up, c, x, slx, sux, snx;
  int32_t cone;
  bool holds;
  // The first acc columns form an ACC of the quadratic cone domain (F = I)
  // with the dual doty, in place of a legacy cone.
  int32_t acc = 0;
  std::vector<double> doty = {};
  // With barc, a 2 x 2 (or, with six entries, 3 x 3) semidefinite X of
  // cost barc, with the rows <E11, X> + rowa'x = 1e5 and <E22, X> <= 1e5
  // of dual 0, its value barx and its dual bars (lower triangles packed
  // column by column: 11, 21, 22).
  std::vector<double> barc = {}, barx = {}, bars = {};
  std::vector<double> rowa = {};
  // The rows' duals y (slc and suc their positive and negative parts).
  std::vector<double> y = {};
};

std::ostream &operator<<(std::ostream &os, const ReachCase &c) { return os << c.name; }

const ReachCase kReachCases[] = {
    // min 1e-9 x over x >= -1e5: the optimum -1e-4 at the bound. At 0 with
    // no bound dual the residual 1e-9, within the dual tolerance, met x = 0
    // and the answer passed 1e-4 above the optimum.
    {"ResidualAtZeroFarFromItsBound",
     {ZLM_BK_LO},
     {-1e5},
     {1e30},
     {1e-9},
     {0.0},
     {0.0},
     {0.0},
     {0.0},
     0,
     false},
    // The same residual pushes the column to its bound 0, where it is.
    {"ResidualAtZeroOnItsBound",
     {ZLM_BK_RA},
     {0.0},
     {1e5},
     {1e-9},
     {0.0},
     {0.0},
     {0.0},
     {0.0},
     0,
     true},
    // min -1e-9 x over 0 <= x <= 1e5 at x = 0 with a lower-bound dual of
    // the wrong sign: no residual, a miss that meets x = 0, and the
    // optimum -1e-4 at the upper bound.
    {"WrongSignedDualAtItsBound",
     {ZLM_BK_RA},
     {0.0},
     {1e5},
     {-1e-9},
     {0.0},
     {-1e-9},
     {0.0},
     {0.0},
     0,
     false},
    // min 1e-9 x1 with (x0, x1) in the quadratic cone and x0 fixed at 1e5:
    // the optimum -1e-4 at x1 = -1e5. At x1 = 0 with a zero cone dual the
    // free member's residual meets 0; the answer's size, 1e5, bounds x1's
    // reach.
    {"ConeMemberAtZeroBesideALargeHead",
     {ZLM_BK_FX, ZLM_BK_FR},
     {1e5, -1e30},
     {1e5, 1e30},
     {0.0, 1e-9},
     {1e5, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     2,
     false},
    // min x0 + 1e-9 x1 with (x0, x1) in the quadratic cone is 0 at the
    // origin, whose cone dual (1, 0) takes in x1's residual 1e-9: (1, 1e-9)
    // is still in the cone, and x2 = 1e5 beside it is no reach for x1.
    {"ConeMemberAtZeroHeldByItsDual",
     {ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FX},
     {-1e30, -1e30, 1e5},
     {1e30, 1e30, 1e5},
     {1.0, 1e-9, 0.0},
     {0.0, 0.0, 1e5},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0, 0.0, 0.0},
     2,
     true},
    // The same with the cone an ACC: its dual (1, 0) takes in x1's
    // residual as well, and the answer is held.
    {"AccMemberAtZeroHeldByItsDual",
     {ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FX},
     {-1e30, -1e30, 1e5},
     {1e30, 1e30, 1e5},
     {1.0, 1e-9, 0.0},
     {0.0, 0.0, 1e5},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     0,
     true,
     2,
     {1.0, 0.0}},
    // An ACC whose dual is 0 cannot: (0, 1e-9) leaves the cone, and x1's
    // reach to the answer's size 1e5 stays, as for the legacy cone.
    {"AccMemberAtZeroBesideALargeHead",
     {ZLM_BK_FX, ZLM_BK_FR},
     {1e5, -1e30},
     {1e5, 1e30},
     {0.0, 1e-9},
     {1e5, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     {0.0, 0.0},
     0,
     false,
     2,
     {0.0, 0.0}},
    // min -1e-9 X22 with X11 = 1e5 and X22 <= 1e5: the optimum -1e-4 at
    // X22 = 1e5. At X = diag(1e5, 0) with y = 0 and barS = 0 the residual
    // diag(0, -1e-9) meets X only on its kernel e2, where X22 reaches to
    // the answer's size.
    {"SemidefiniteResidualOnTheKernel",
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     0,
     false,
     0,
     {},
     {0.0, 0.0, -1e-9},
     {1e5, 0.0, 0.0},
     {0.0, 0.0, 0.0}},
    // With the cost 1 - 1e-9 on X22 and barS = diag(0, 1) the same residual
    // is taken in by barS: diag(0, 1 - 1e-9) is a feasible dual, and X22 =
    // 0 is the optimum.
    {"SemidefiniteResidualHeldByItsDual",
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     0,
     true,
     0,
     {},
     {0.0, 0.0, 1.0 - 1e-9},
     {1e5, 0.0, 0.0},
     {0.0, 0.0, 1.0}},
    // min -1e-9 X11 with X11 + x = 1e5, x >= 0: the optimum -1e-4 at X11 =
    // 1e5. At X = 0, x = 1e5 with y = 0 and barS = 0 the whole of X is its
    // kernel and X has no size of its own: the residual diag(-1e-9, 0)
    // reaches to the answer's size, x's 1e5.
    {"SemidefiniteAtZeroBesideALargeColumn",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {1e5},
     {0.0},
     {0.0},
     {0.0},
     0,
     false,
     0,
     {},
     {-1e-9, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0}},
    // With the cost +1e-9 on X11 the residual has the sign that keeps X at
    // 0, the optimum.
    {"SemidefiniteAtZeroPushedToZero",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {1e5},
     {0.0},
     {0.0},
     {0.0},
     0,
     true,
     0,
     {},
     {1e-9, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0}},
    // min -1e-9 x with X11 + x = 1e5, x >= 0: the optimum -1e-4 at x =
    // 1e5. At x = 0, X = diag(1e5, 0) the residual of x meets 0, and its
    // reach is the answer's size, X's 1e5.
    {"ColumnAtZeroBesideALargeSemidefinite",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {-1e-9},
     {0.0},
     {0.0},
     {0.0},
     {0.0},
     0,
     false,
     0,
     {},
     {0.0, 0.0, 0.0},
     {1e5, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0}},
    // min -1e-9 X11 with X11 + x = 1e5, answered at X = I, x = 1e5 - 1 with
    // y = 0 and barS = diag(1e-9, 2e-9): X has no kernel, but c = barC is
    // negative along e1 by all of its terms, and no barS repairs it; the
    // optimum -1e-4 lies at X11 = 1e5, the answer's size.
    {"SemidefiniteResidualBeyondItsTerms",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {1e5 - 1.0},
     {0.0},
     {0.0},
     {0.0},
     0,
     false,
     0,
     {},
     {-1e-9, 0.0, 0.0},
     {1.0, 0.0, 1.0},
     {1e-9, 0.0, 2e-9},
     {1.0}},
    // The kernel case in a 3 x 3 X = diag(1e5, 0, 0), whose eigenvalues
    // the order-3 solver gives as 1e5, 0, 0.
    {"SemidefiniteResidualOnTheKernelOfAThreeByThree",
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     {},
     0,
     false,
     0,
     {},
     {0.0, 0.0, 0.0, -1e-9, 0.0, 0.0},
     {1e5, 0.0, 0.0, 0.0, 0.0, 0.0},
     {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    // X = diag(1, 1, 1) with x = 1e5 - 1 beside c = diag(0, -1e-9, 0), a
    // negative eigenvalue that the order-3 solver gives second.
    {"SemidefiniteResidualBeyondItsTermsInAThreeByThree",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {1e5 - 1.0},
     {0.0},
     {0.0},
     {0.0},
     0,
     false,
     0,
     {},
     {0.0, 0.0, 0.0, -1e-9, 0.0, 0.0},
     {1.0, 0.0, 0.0, 1.0, 0.0, 1.0},
     {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
     {1.0}},
    // min X11 - 1e-9 X22 with X11 + x = 1e5 and X22 <= 1e5, answered at X
    // = diag(0, 1), x = 1e5 with y = 0 and barS = diag(1, 0): the residual
    // -1e-9 on X22 is within 1e-8 of the cost 1 on X11, but all of the
    // terms along e2; the optimum -1e-4 lies at X22 = 1e5.
    {"SemidefiniteResidualBesideALargeCost",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {1e5},
     {0.0},
     {0.0},
     {0.0},
     0,
     false,
     0,
     {},
     {1.0, 0.0, -1e-9},
     {0.0, 0.0, 1.0},
     {1.0, 0.0, 0.0},
     {1.0}},
    // Its optimum X = diag(1e5, 0), x = 0 with the dual y = (-1e-9, 0),
    // whose c = barC - y0 E11 is 0, and x's bound dual 1e-9.
    {"SemidefiniteOptimumWithItsDual",
     {ZLM_BK_LO},
     {0.0},
     {1e30},
     {0.0},
     {0.0},
     {1e-9},
     {0.0},
     {0.0},
     0,
     true,
     0,
     {},
     {-1e-9, 0.0, 0.0},
     {1e5, 0.0, 0.0},
     {0.0, 0.0, 0.0},
     {1.0},
     {-1e-9, 0.0}},
};

class CoObjectiveReach : public EnvTaskTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(CoObjectiveReach, ReducedCostsMeetWhereTheOptimumCanBe)
{
  const ReachCase &c = GetParam();
  const auto n = static_cast<int32_t>(c.c.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, c.bk[j], c.lo[j], c.up[j]), 0);
    ASSERT_EQ(ZLM_putcj(task, j, c.c[j]), 0);
  }
  if (c.cone > 0) {
    std::vector<int32_t> members(static_cast<size_t>(c.cone));
    for (int32_t j = 0; j < c.cone; ++j) members[j] = j;
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, c.cone, members.data()), 0);
  }
  if (c.acc > 0) {
    ZLMint64t dom = 0;
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, c.acc, &dom), 0);
    ASSERT_EQ(ZLM_appendafes(task, c.acc), 0);
    std::vector<ZLMint64t> afe(static_cast<size_t>(c.acc));
    for (int32_t j = 0; j < c.acc; ++j) {
      ASSERT_EQ(ZLM_putafefentry(task, j, j, 1.0), 0);
      afe[j] = j;
    }
    ASSERT_EQ(ZLM_appendacc(task, dom, c.acc, afe.data(), nullptr), 0);
  }
  std::vector<double> xc;
  if (!c.barc.empty()) {
    // Packed 11, 21, 22 or 11, 21, 31, 22, 32, 33.
    const int32_t dim = c.barc.size() == 6 ? 3 : 2, len = dim == 3 ? 6 : 3, at22 = dim == 3 ? 3 : 2;
    ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
    const int32_t sub2[] = {0, 1, 1}, subl2[] = {0, 0, 1};
    const int32_t sub3[] = {0, 1, 2, 1, 2, 2}, subl3[] = {0, 0, 0, 1, 1, 2};
    const int32_t *sub = dim == 3 ? sub3 : sub2, *subl = dim == 3 ? subl3 : subl2;
    int64_t cidx = 0, e11 = 0, e22 = 0;
    ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, len, sub, subl, c.barc.data(), &cidx), 0);
    const double one = 1.0;
    ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, 1, sub, subl, &one, &e11), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, 1, sub + at22, subl + at22, &one, &e22), 0);
    ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &cidx, &one), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &e11, &one), 0);
    ASSERT_EQ(ZLM_putbaraij(task, 1, 0, 1, &e22, &one), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 1e5, 1e5), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 1e5), 0);
    xc = {c.barx[0], c.barx[at22]};
    for (size_t j = 0; j < c.rowa.size(); ++j) {
      ASSERT_EQ(ZLM_putaij(task, 0, static_cast<int32_t>(j), c.rowa[j]), 0);
      xc[0] += c.rowa[j] * c.x[j];
    }
  }
  std::vector<double> slc, suc;
  for (double yi : c.y) {
    slc.push_back(std::fmax(yi, 0.0));
    suc.push_back(std::fmax(-yi, 0.0));
  }
  const std::vector<int32_t> skx(n, ZLM_SK_SUPBAS);
  const bool duals = !c.y.empty();
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, skx.data(), nullptr, xc.data(), c.x.data(),
                            duals ? c.y.data() : nullptr, duals ? slc.data() : nullptr,
                            duals ? suc.data() : nullptr, c.slx.data(), c.sux.data(), c.snx.data()),
            0);
  if (c.acc > 0) ASSERT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 0, c.doty.data()), 0);
  if (!c.barc.empty()) {
    ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, c.barx.data()), 0);
    ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 0, c.bars.data()), 0);
  }
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmaco_gapholds(task, false), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Answers, CoObjectiveReach, ::testing::ValuesIn(kReachCases));

// A 2 x 2 X of cost barc (packed 11, 21, 22) with fixed rows <A_i, X> +
// a_i'x = b_i over columns x >= 0, answered at barx, x with y = 0 and
// barS = 0. C has a negative eigenvalue along a direction that X may grow
// in, which is charged to the answer's size unless one row's dual cancels
// it at a price the answer meets.
struct RepairCase {
  const char *name;
  std::vector<double> barc;
  std::vector<std::vector<double>> rowbar, rowa;
  std::vector<double> b, barx, x;
  bool holds;
};

std::ostream &operator<<(std::ostream &os, const RepairCase &c) { return os << c.name; }

const RepairCase kRepairCases[] = {
    // min 2e-9 X21 with 2 X21 = 1 and X22 + x = 1e5, X11 free of rows and
    // cost: every feasible X has the objective 1e-9, but C's eigenvalue
    // -1e-9 along (1, -1) was charged 1e-4. The first row's dual 1e-9
    // cancels C and moves the dual objective to 1e-9.
    {"OffDiagonalCostThatARowFixes",
     {0.0, 1e-9, 0.0},
     {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
     {{0.0}, {1.0}},
     {1.0, 1e5},
     {1.0, 0.5, 1.0},
     {1e5 - 1.0},
     true},
    // min -1e-9 X11 with X11 - x = 0 and x + z = 1e5: the optimum -1e-4 at
    // X11 = x = 1e5. The first row's dual -1e-9 cancels C at no cost to the
    // dual objective but leaves the residual -1e-9 on x, which may grow
    // to 1e5 with X11.
    {"RepairOntoAColumnInsideItsBounds",
     {-1e-9, 0.0, 0.0},
     {{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
     {{-1.0, 0.0}, {1.0, 1.0}},
     {0.0, 1e5},
     {1.0, 0.0, 1.0},
     {1.0, 1e5 - 1.0},
     false},
};

class CoObjectiveRepair : public EnvTaskTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(CoObjectiveRepair, ARowsDualCancelsADirectionOfDescentOnlyAtItsPrice)
{
  const RepairCase &c = GetParam();
  const auto n = static_cast<int32_t>(c.x.size()), m = static_cast<int32_t>(c.b.size());
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  const int32_t sub[] = {0, 1, 1}, subl[] = {0, 0, 1};
  const double one = 1.0;
  // A packed matrix of the task as a sum of its nonzero entries.
  auto put = [&](const std::vector<double> &packed, int32_t row) {
    std::vector<int32_t> si, sl;
    std::vector<double> v;
    for (int32_t p = 0; p < 3; ++p)
      if (packed[p] != 0.0) {
        si.push_back(sub[p]);
        sl.push_back(subl[p]);
        v.push_back(packed[p]);
      }
    if (v.empty()) return true;
    int64_t idx = 0;
    if (ZLM_appendsparsesymmat(task, dim, static_cast<int64_t>(v.size()), si.data(), sl.data(),
                               v.data(), &idx) != 0)
      return false;
    return (row < 0 ? ZLM_putbarcj(task, 0, 1, &idx, &one)
                    : ZLM_putbaraij(task, row, 0, 1, &idx, &one)) == 0;
  };
  ASSERT_TRUE(put(c.barc, -1));
  std::vector<double> xc(static_cast<size_t>(m), 0.0);
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_TRUE(put(c.rowbar[i], i));
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_FX, c.b[i], c.b[i]), 0);
    xc[i] =
        c.rowbar[i][0] * c.barx[0] + 2.0 * c.rowbar[i][1] * c.barx[1] + c.rowbar[i][2] * c.barx[2];
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putaij(task, i, j, c.rowa[i][j]), 0);
      xc[i] += c.rowa[i][j] * c.x[j];
    }
  }
  const std::vector<double> zm(static_cast<size_t>(m), 0.0), zn(static_cast<size_t>(n), 0.0);
  const std::vector<double> zbar(3, 0.0);
  const std::vector<int32_t> skx(static_cast<size_t>(n), ZLM_SK_SUPBAS);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, skx.data(), nullptr, xc.data(), c.x.data(),
                            zm.data(), zm.data(), zm.data(), zn.data(), zn.data(), zn.data()),
            0);
  ASSERT_EQ(ZLM_putbarxj(task, ZLM_SOL_ITR, 0, c.barx.data()), 0);
  ASSERT_EQ(ZLM_putbarsj(task, ZLM_SOL_ITR, 0, zbar.data()), 0);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmaco_gapholds(task, false), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Answers, CoObjectiveRepair, ::testing::ValuesIn(kRepairCases));

// Problems whose right optimal answer or improving ray the driver once
// withdrew, solved by the conic optimizer and judged by the shared checker.
struct FileCase {
  const char *file;
  bool presolve;
  int32_t solsta;
  double optimum;  // for an optimal answer
  double reltol;   // the answer's objective within reltol of it
};

std::ostream &operator<<(std::ostream &os, const FileCase &c) { return os << c.file; }

const FileCase kFileCases[] = {
    // Its L= rows carried residuals from 1e-11 to 3e-7 beside duals from
    // 1e-3 to 22: the answer, 7e-10 from the planted optimum, was withdrawn
    // by a bound of 1.35e-5 on its objective's error, whose true size is
    // 2.5e-9.
    {"conicgap/mixscaled68.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, 0.06630186249933402, 1e-7},
    // An SDP whose dual optimum is not attained (a dual entry of -3e8): its
    // ACC's residuals met their duals with 6.3e-8 and were bounded by 2.6e-5.
    // The optimum is csdp's, to its eight digits.
    {"conicgap/sdpnonstrict14.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, 0.18920708, 2e-6},
    // Costs of 1e-9 to 1e-7 on a 2 x 2 X beside a column that a row fixes
    // at 7e5 (3e5), answered within 2e-9 of the planted optimum: C - sum_i
    // y_i A_i kept a negative eigenvalue of 5.8e-10 (5.1e-11) along an
    // entry that no row bounds and no cost moves, which was charged to the
    // answer's size and withdrew the answer. One constraint's dual moved
    // by 1e-9 or less cancels it.
    {"conicgap/tinycostsdp8688.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, 0.2329903707861283, 1e-8},
    {"conicgap/tinycostsdp8692.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, -0.03400953998672175, 2e-7},
    // A 2 x 2 and a 3 x 3 X beside four columns, a point of size 5e8,
    // answered 2.4e-10 off its planted optimum: the negative eigenvalues of
    // C - sum_i y_i A_i (1.3e-13) were charged 6.8e-5. The best single dual
    // leaves 5.1e-5, a second dual after it 6.5e-6.
    {"conicgap/tinycostsdp10628.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, 2.729832388300122e-04, 2e-6},
    // A 2 x 2 X beside four columns with six L= rows, one a combination of
    // two others, stalled on its planted optimum with duals along that
    // combination whose product with the rows' residuals (1e-10 of their
    // bounds) was charged beyond the limit 1e-5. The least-norm duals of
    // the same combination hold it.
    {"conicgap/dependentsdp10425.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, -8.900052168357009e-04, 1e-8},
    // A 4 x 4 X beside one column, four L= rows (one a combination of
    // others) and one L+ row whose dual of -4e-14 the least-norm move
    // would push further below 0. Held there, the others fall from 4.4e3
    // to 7e-9 and the charge from 2.7e-5 to 3e-17.
    {"conicgap/dependentsdp11140.cbf.gz", true, ZLM_SOL_STA_OPTIMAL, -7.469040521277821e-05, 1e-5},
    // A badly scaled LP's ray of objective -8.8 that misses a row by
    // 1.15e-5, 3e-9 of that row's terms.
    {"badscale/lp634.mps.gz", false, ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0, 0.0},
};

class CoObjectiveErrorFile : public EnvTaskTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(CoObjectiveErrorFile, AnswerHeldAndVerified)
{
  const FileCase &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + c.file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
  if (!c.presolve)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, c.solsta);
  if (c.solsta == ZLM_SOL_STA_OPTIMAL) {
    // The L= rows of the first file carry entries up to 58 and residuals up
    // to 3e-7, which the checker measures without the rows' scale.
    const Check r = check(p, s, 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, r);
    EXPECT_NEAR(r.pobj, c.optimum, c.reltol * std::fabs(c.optimum));
    EXPECT_LE(rel.primal, 1e-7);
    EXPECT_LE(rel.dual, 1e-7);
    EXPECT_TRUE(r.pcone);
    EXPECT_TRUE(r.dcone);
    return;
  }
  // The ray: an improving objective, its columns in their bounds'
  // recession cones, and each row's move A_i x in its own within 1e-6 of
  // the row's terms sum_j |a_ij x_j|.
  const Check r = check(p, s, 0.0, 1e-7);
  EXPECT_LT(r.pobj, -1.0);
  const auto haslower = [](int32_t bk) {
    return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  };
  const auto hasupper = [](int32_t bk) {
    return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
  };
  const auto recession = [&](int32_t bk, double v) {
    return std::fmax(haslower(bk) ? -v : 0.0, hasupper(bk) ? v : 0.0);
  };
  for (int32_t j = 0; j < p.numvar; ++j)
    EXPECT_LE(recession(p.bkx[j], s.xx[j]), 1e-9 * std::fabs(r.pobj)) << "column " << j;
  std::vector<double> ax(p.numcon, 0.0), terms(p.numcon, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) {
    ax[p.asubi[t]] += p.aval[t] * s.xx[p.asubj[t]];
    terms[p.asubi[t]] += std::fabs(p.aval[t] * s.xx[p.asubj[t]]);
  }
  for (int32_t i = 0; i < p.numcon; ++i)
    EXPECT_LE(recession(p.bkc[i], ax[i]), 1e-6 * terms[i]) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, CoObjectiveErrorFile, ::testing::ValuesIn(kFileCases));

// Answers outside their cones whose objective fell below the optimum, with
// duals feasible but not optimal: optimal only on the optimum.
struct FarCase {
  const char *file;
  int32_t form;
  bool presolve;
  double optimum;
};

std::ostream &operator<<(std::ostream &os, const FarCase &c)
{
  return os << c.file << " form " << c.form << (c.presolve ? " presolve" : "");
}

// All six cone families with ACC rows scaled by 1e-6 to 1e6 and constants up
// to 2.2e6. The free and the dual form without presolve stalled at 26.3226,
// 7% below the optimum, a power-cone ACC of rows near 5e-6 missed by
// 4.2e-6 (all of it outside) beside its answer's dual of norm 1.07; at the
// optimum that dual is 6e5.
const FarCase kFarCases[] = {
    {"conicgap/rowscaled_pow_far.cbf", ZLM_SOLVE_FREE, false, 28.44499305869684},
    {"conicgap/rowscaled_pow_far.cbf", ZLM_SOLVE_DUAL, false, 28.44499305869684},
    // The same families and scaling, answers whose largest entry lies in a
    // column the missed ACC does not touch, so that the rows' scale at the
    // answer's size priced the miss at little. The primal form with
    // presolve converged to -3.71901, 0.6% below the optimum, a rotated ACC
    // of size 4.2e-6 missed by 1.8e-8 beside its answer's dual of norm 270
    // and an answer of size 983.
    {"conicgap/rowscaled_rotated_converged_far.cbf", ZLM_SOLVE_PRIMAL, true, -3.6953186560014153},
    // The free and the dual form without presolve stalled at 8670.55, 1e-3
    // below the optimum, a quadratic ACC of two members and size 8.8e-5
    // missed by 5.7e-5 beside its answer's dual of norm 11 (1.6e5 at the
    // optimum), the answer's size 1.3e5.
    {"conicgap/rowscaled_quad_stalled_far.cbf", ZLM_SOLVE_FREE, false, 8679.418643648973},
    {"conicgap/rowscaled_quad_stalled_far.cbf", ZLM_SOLVE_DUAL, false, 8679.418643648973},
};

class CoObjectiveErrorFar : public EnvTaskTest, public ::testing::WithParamInterface<FarCase> {};

TEST_P(CoObjectiveErrorFar, AMissPricedByTheRowsScaleWithdrawsTheAnswer)
{
  const FarCase &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  if (!c.presolve)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  if (s.solsta != ZLM_SOL_STA_OPTIMAL) return;
  const Check r = check(p, s, 1.0, 1e-6);
  EXPECT_NEAR(r.pobj, c.optimum, 1e-6 * (1.0 + std::fabs(c.optimum)));
}

INSTANTIATE_TEST_SUITE_P(Files, CoObjectiveErrorFar, ::testing::ValuesIn(kFarCases));

// A second-order-cone problem whose eliminator freed 3 + 2 rows, solved in
// its dual form: presolve left a rotated cone over three columns without
// rows, whose duals the interior point's last iterate held 3.5e-7 (over
// tau) off their equations, within a tolerance measured against the largest
// cost (53). The way back solves the task's members of that cone from its
// rows; they ended 3.5e-7 outside the cone and moved the primal objective by
// 1.2e-6 from a last iterate of gap 4e-11, an answer the driver could only
// call unknown. With the cone's duals taken from the projected dual slack
// the answer is optimal at the planted objective, both cones held. Both
// forms, as the front end may hand either to the optimizer.
class CoObjectiveErrorWayBack : public EnvTaskTest {};

TEST_F(CoObjectiveErrorWayBack, ConeDualsOffTheirEquationsDoNotMoveTheAnswer)
{
  const double planted = -0.17835923065;
  for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_DUAL}) {
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/conicgap/socpeliminated8479.cbf.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << form;
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << form;
    const Check r = check(p, s, 1.0, 1e-7);
    const zolmatest::Relative rel = zolmatest::relative(p, r);
    EXPECT_NEAR(r.pobj, planted, 1e-7 * (1.0 + std::fabs(planted))) << form;
    EXPECT_LE(rel.gap, 1e-7) << form;
    EXPECT_TRUE(r.pcone) << form;
    EXPECT_TRUE(r.dcone) << form;
  }
}

}  // namespace
