// The state of the parametric primal-dual simplex and its operations on one
// variable, in double and double-double: the feasibility flags and their
// counts, the fixed-and-unperturbed test, the activity statuses, the moves
// along a column and a pivot row, the margin and the perturbation factors,
// and the breakpoint heap with double-double keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lo/purify_primaldualsimplex_state.h"
#include "prslv/lo.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

using pdsdetail::pds;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One row and four columns (the last the row's logical): x0 in [0, 4],
// x1 fixed at 1, x2 free, the logical in [0, 0]. Only bounds and costs are
// read by the operations under test.
lopro smallview()
{
  lopro lp;
  lp.m = 1;
  lp.n = 3;
  lp.ntot = 4;
  lp.l = {0.0, 1.0, -INF, 0.0};
  lp.u = {4.0, 1.0, INF, 0.0};
  lp.c = {1.0, 2.0, 0.0, 0.0};
  lp.b = {2.0};
  return lp;
}

template <class R>
class PdsState : public ::testing::Test {};
using NumberTypes = ::testing::Types<double, R128>;
TYPED_TEST_SUITE(PdsState, NumberTypes);

// The flags follow the value at λ = 0 within the tolerance (primal) and
// the sign its status needs (dual); every change moves its count by one,
// a refresh that changes nothing leaves it.
TYPED_TEST(PdsState, FlagsAndCounts)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  struct Case {
    int32_t j;
    uint8_t status;
    double x, d;
    int primal, dual;
  };
  const Case cases[] = {
      {0, SIM_BS, 4.0 + 0.5e-7, 0.0, 1, 1},  // above the upper bound within the tolerance
      {0, SIM_BS, -2e-7, 0.0, 0, 1},         // below the lower bound beyond it
      {0, SIM_LL, 0.0, -2e-7, 1, 0},         // on lower with a negative reduced cost
      {0, SIM_LL, 0.0, -0.5e-7, 1, 1},
      {0, SIM_UL, 4.0, 2e-7, 1, 0},  // on upper needs d ≤ tol
      {0, SIM_UL, 4.0, -5.0, 1, 1},
      {2, SIM_SB, 7.0, 2e-7, 1, 0},  // free between its bounds needs |d| ≤ tol
      {2, SIM_SB, -1e30, -0.5e-7, 1, 1},
      {1, SIM_EQ, 1.0, -3.0, 1, 1},  // fixed: any reduced cost
      {1, SIM_BS, 1.0 - 2e-7, 0.0, 0, 1},
  };
  for (const Case &k : cases) {
    s.status[k.j] = k.status;
    s.x[k.j] = {k.x, 0.0};
    s.d[k.j] = {k.d, 0.0};
    const int64_t p0 = s.num_primal_feas - s.primal_feas[k.j];
    const int64_t d0 = s.num_dual_feas - s.dual_feas[k.j];
    for (int twice = 0; twice < 2; ++twice) {
      s.pds_updateprimalflag(k.j);
      s.pds_updatedualflag(k.j);
      EXPECT_EQ(s.primal_feas[k.j], k.primal) << k.j << " " << k.x;
      EXPECT_EQ(s.dual_feas[k.j], k.dual) << k.j << " " << k.d;
      EXPECT_EQ(s.num_primal_feas, p0 + k.primal);
      EXPECT_EQ(s.num_dual_feas, d0 + k.dual);
    }
  }
  // The counts are the number of set flags, under both names.
  int64_t np = 0, nd = 0;
  for (int32_t j = 0; j < lp.ntot; ++j) {
    np += s.primal_feas[j];
    nd += s.dual_feas[j];
  }
  EXPECT_EQ(s.num_primal_feasible(), np);
  EXPECT_EQ(s.num_dual_feasible(), nd);
}

// The set-up's perturbations with the margin: every condition gets a
// slope in (1, 2] and λ starts where the last violated one holds again,
// the reduced cost of a free column then vanishing exactly there; without
// a violation λ starts at 0, or at 1 with a free column.
TYPED_TEST(PdsState, PerturbationStartsAtTheLargestBreakpoint)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  s.rand_state.s = 932510;
  const uint8_t st[4] = {SIM_BS, SIM_EQ, SIM_SB, SIM_LL};
  for (int32_t j = 0; j < 4; ++j) s.status[j] = st[j];
  s.x[0] = {-3.0, 0.0};  // 3 below its lower bound
  s.d[2] = {0.5, 0.0};
  s.d[3] = {-1.0, 0.0};  // the wrong sign on its lower bound
  const double lam = tov(s.perturb());
  const double rlo = tov(s.hl[0]), rup = tov(s.hu[0]);
  const double rdual = tov(s.d[3].bar);
  for (double r : {rlo, rup, rdual}) {
    EXPECT_GT(r, 1.0);
    EXPECT_LE(r, 2.0);
  }
  EXPECT_EQ(tov(s.hc[3]), rdual);  // the dual residual stays
  EXPECT_EQ(tov(s.hc[1]), 0.0);    // fixed: no condition
  EXPECT_DOUBLE_EQ(lam, std::fmax(3.0 / rlo, 1.0 / rdual));
  // The free column's reduced cost vanishes at λ, its cost perturbation
  // taking the slope.
  EXPECT_DOUBLE_EQ(tov(s.d[2].bar) * lam, -0.5);
  EXPECT_EQ(tov(s.hc[2]), tov(s.d[2].bar));

  pds<R> t(lp, 1e-7, 1e-7, nullptr);
  t.rand_state.s = 932510;
  for (int32_t j = 0; j < 4; ++j) t.status[j] = j == 2 ? uint8_t{SIM_LL} : st[j];
  t.x[0] = {1.0, 0.0};
  EXPECT_EQ(tov(t.perturb()), 0.0);
  t.status[2] = SIM_SB;
  EXPECT_EQ(tov(t.perturb()), 1.0);
}

// A free column needs a zero reduced cost: filed at λ its cost
// perturbation holds it at zero there (the dual residual stays), and one
// away from zero at λ = 0 breaks at λ itself; within the tolerance it has
// no breakpoint. A peek changes nothing.
TYPED_TEST(PdsState, FreeColumnBreaksAtLambda)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  s.status[2] = SIM_SB;
  s.lambda = 0.5;
  s.d[2] = {0.3, 0.2};
  const auto peek = s.pds_breakpoint(2, pds<R>::look::peek);
  EXPECT_EQ(tov(s.d[2].bar), 0.2);
  EXPECT_EQ(peek.j, 2);
  const auto bp = s.pds_breakpoint(2);
  EXPECT_EQ(bp.j, 2);
  EXPECT_EQ(bp.side, 1);  // a positive reduced cost: the column falls
  EXPECT_EQ(tov(bp.lambda), 0.5);
  EXPECT_NEAR(tov(s.d[2].at(s.lambda)), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(tov(s.hc[2]), -0.6 - 0.2);
  s.d[2] = {-0.5e-7, 0.0};
  EXPECT_EQ(s.pds_breakpoint(2).j, -1);
  EXPECT_NEAR(tov(s.d[2].at(s.lambda)), 0.0, 1e-20);
}

// Fixed and unperturbed: equal bounds and both perturbations exactly zero
// (a NaN is never zero; in double-double a nonzero low part is not zero).
TYPED_TEST(PdsState, FixedUnperturbed)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  EXPECT_EQ(s.pds_isfixedunperturbed(1), 1);
  EXPECT_EQ(s.pds_isfixedunperturbed(3), 1);
  EXPECT_EQ(s.pds_isfixedunperturbed(0), 0);
  EXPECT_EQ(s.pds_isfixedunperturbed(2), 0);
  s.hl[1] = 1e-300;
  EXPECT_EQ(s.pds_isfixedunperturbed(1), 0);
  s.hl[1] = 0.0;
  s.hu[1] = NaN;
  EXPECT_EQ(s.pds_isfixedunperturbed(1), 0);
  s.hu[1] = 0.0;
  EXPECT_EQ(s.pds_isfixedunperturbed(1), 1);
  if constexpr (std::is_same_v<R, R128>) {
    s.hu[1] = R128(ddnum{0.0, 1e-40});
    EXPECT_EQ(s.pds_isfixedunperturbed(1), 0);
  }
}

// The run's statuses read as the purification's activity statuses; a
// nonbasic fixed variable is LO_ACT_STA_EQ.
TYPED_TEST(PdsState, ActivityStatuses)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  const std::pair<uint8_t, int32_t> map[] = {{SIM_BS, LO_ACT_STA_BASIC},
                                             {SIM_LL, LO_ACT_STA_ON_LOW},
                                             {SIM_UL, LO_ACT_STA_ON_UP},
                                             {SIM_EQ, pdsdetail::LO_ACT_STA_EQ},
                                             {SIM_SB, LO_ACT_STA_PRIMAL_INTERIOR}};
  for (const auto &[sim, act] : map) {
    s.status[0] = sim;
    EXPECT_EQ(s.pds_varactsta(0), act);
  }
  EXPECT_EQ(pdsdetail::LO_ACT_STA_EQ, 4);
}

// The primal move adds t·α to both parts of every basic variable along the
// column but the skipped row's; the dual move adds t·α to the reduced costs
// of the pivot row but the entering column's, and the forms by the change
// of the entering variable and by θ are their negations.
TYPED_TEST(PdsState, MovesAlongColumnAndRow)
{
  using R = TypeParam;
  lopro lp = smallview();
  lp.m = 3;
  lp.b = {0.0, 0.0, 0.0};
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  s.head = {0, 1, 2};
  s.col = {R(2.0), R(-1.0), R(0.5)};
  s.clist = {0, 1, 2};
  for (int32_t j = 0; j < 3; ++j) s.x[j] = {R(1.0), R(10.0)};
  s.pds_moveprimal({R(3.0), R(-2.0)}, 1);
  EXPECT_EQ(tov(s.x[0].dot), 7.0);
  EXPECT_EQ(tov(s.x[0].bar), 6.0);
  EXPECT_EQ(tov(s.x[1].dot), 1.0);  // skipped
  EXPECT_EQ(tov(s.x[1].bar), 10.0);
  EXPECT_EQ(tov(s.x[2].dot), 2.5);
  EXPECT_EQ(tov(s.x[2].bar), 9.0);
  s.pds_updatebasics({R(3.0), R(-2.0)});
  EXPECT_EQ(tov(s.x[0].dot), 1.0);
  EXPECT_EQ(tov(s.x[1].dot), 4.0);
  EXPECT_EQ(tov(s.x[1].bar), 8.0);

  s.alist = {0, 2, 3};
  s.alpha = {R(1.0), R(0.0), R(-4.0), R(0.25)};
  for (int32_t j = 0; j < 4; ++j) s.d[j] = {R(0.0), R(1.0)};
  s.pds_movedual({R(2.0), R(1.0)}, 2);
  EXPECT_EQ(tov(s.d[0].dot), 2.0);
  EXPECT_EQ(tov(s.d[0].bar), 2.0);
  EXPECT_EQ(tov(s.d[2].dot), 0.0);  // the entering column
  EXPECT_EQ(tov(s.d[3].dot), 0.5);
  EXPECT_EQ(tov(s.d[3].bar), 1.25);
  EXPECT_EQ(tov(s.d[1].bar), 1.0);  // not in the row
  s.pds_updateduals({R(2.0), R(1.0)}, 0);
  EXPECT_EQ(tov(s.d[0].dot), 2.0);
  EXPECT_EQ(tov(s.d[2].dot), 8.0);
  EXPECT_EQ(tov(s.d[3].dot), 0.0);
  s.pds_movedualvar(1, {R(1.0), R(-1.0)}, R(3.0));
  EXPECT_EQ(tov(s.d[1].dot), 3.0);
  EXPECT_EQ(tov(s.d[1].bar), -2.0);
}

// After an exchange the entering and the leaving variable are filed
// without the margin: the entering one just above its lower bound and the
// leaving one with a small reduced cost keep their perturbations, while
// another variable the step reached is moved the margin inside.
TYPED_TEST(PdsState, ExchangedVariablesFiledWithoutMargin)
{
  using R = TypeParam;
  lopro lp = smallview();
  lp.l = {0.0, 0.0, -INF, 0.0};
  lp.u = {4.0, 1.0, INF, INF};
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  const uint8_t st[4] = {SIM_LL, SIM_LL, SIM_SB, SIM_BS};
  for (int32_t j = 0; j < 4; ++j) s.status[j] = st[j];
  s.head = {3};
  s.where[3] = 0;
  s.x[3] = {2.0, 0.0};
  s.d[0] = {1.0, 0.0};
  s.d[1] = {1.0, 0.0};
  s.lambda = 0.5;  // margin 5e-4
  s.rebuild();
  // The loaded column and pivot row of the step, cleared after it as a
  // step clears them (which marks their variables for filing).
  s.col = {R(1.0)};
  s.clist = {0};
  s.alpha[0] = 1.0;
  s.alist = {0};
  s.exchange(0, 0, 0, {R(1e-4), R(0.0)});
  s.clear();
  s.d[3] = {R(1e-4), R(0.0)};
  s.d[1] = {R(1e-4), R(0.0)};
  s.touch(1);
  s.refiletouched();
  EXPECT_EQ(s.status[0], SIM_BS);
  EXPECT_EQ(s.status[3], SIM_LL);
  EXPECT_EQ(tov(s.hl[0]), 0.0);
  EXPECT_EQ(tov(s.hc[3]), 0.0);
  EXPECT_GT(tov(s.d[1].at(s.lambda)), 5e-4);
  EXPECT_GT(tov(s.hc[1]), 0.0);
}

// A pivot changes which flag of each of its two variables later steps
// move: the leaving one's value now stays on its bound, the entering one's
// reduced cost is zero. After the step every flag matches its variable
// (the leaving variable was infeasible below its bound, the entering one
// had a reduced cost of the wrong sign) and the counts are the numbers of
// flags set.
TYPED_TEST(PdsState, ExchangeLeavesEveryFlagExact)
{
  using R = TypeParam;
  lopro lp = smallview();
  lp.l = {0.0, 0.0, -INF, 0.0};
  lp.u = {4.0, 1.0, INF, INF};
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  const uint8_t st[4] = {SIM_LL, SIM_LL, SIM_SB, SIM_BS};
  for (int32_t j = 0; j < 4; ++j) s.status[j] = st[j];
  s.head = {3};
  s.where[3] = 0;
  s.x[3] = {-1.0, 0.0};
  s.d[0] = {-1.0, 0.0};
  s.lambda = 0.5;
  s.rebuild();
  ASSERT_EQ(s.primal_feas[3], pdsdetail::PDS_NO);
  ASSERT_EQ(s.dual_feas[0], pdsdetail::PDS_NO);
  s.col = {R(1.0)};
  s.clist = {0};
  s.alpha[0] = 1.0;
  s.alist = {0};
  s.exchange(0, 0, 0, {R(1.0), R(0.0)});
  s.clear();
  s.refiletouched();
  ASSERT_EQ(s.status[0], SIM_BS);
  ASSERT_EQ(s.status[3], SIM_LL);
  int64_t np = 0, nd = 0;
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_EQ(s.primal_feas[j], s.pds_isprimalfeasible(1e-7, j)) << j;
    EXPECT_EQ(s.dual_feas[j], s.pds_isdualfeasible(1e-7, j)) << j;
    np += s.primal_feas[j];
    nd += s.dual_feas[j];
  }
  EXPECT_EQ(s.primal_feas[3], pdsdetail::PDS_YES);
  EXPECT_EQ(s.dual_feas[0], pdsdetail::PDS_YES);
  EXPECT_EQ(s.num_primal_feasible(), np);
  EXPECT_EQ(s.num_dual_feasible(), nd);
}

// Doubling a primal slack moves the perturbed bound away by the room at λ
// (the room doubles), nothing at λ = 0; a move past the limit is applied
// and reported as trouble. Doubling a reduced-cost slope gives the cost
// perturbation the old slope, so the dual residual stays; a column between
// its bounds keeps its zero at λ.
TYPED_TEST(PdsState, WideningSlacks)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  s.status[0] = SIM_BS;
  s.x[0] = {R(1.0), R(0.0)};
  s.lambda = 0.5;
  EXPECT_EQ(s.pds_widenprimalslack(0, 0), pdsdetail::PDS_GO_ON);
  EXPECT_EQ(tov(s.hl[0]), 2.0);
  EXPECT_EQ(s.pds_distlo(0), 2.0);
  EXPECT_EQ(s.pds_widenprimalslack(0, 1), pdsdetail::PDS_GO_ON);
  EXPECT_EQ(tov(s.hu[0]), 6.0);
  EXPECT_EQ(s.pds_distup(0), 6.0);
  s.lambda = 0.0;
  EXPECT_EQ(s.pds_widenprimalslack(0, 0), pdsdetail::PDS_GO_ON);
  EXPECT_EQ(tov(s.hl[0]), 2.0);
  s.lambda = 1e-12;
  EXPECT_EQ(s.pds_widenprimalslack(0, 1), pdsdetail::PDS_TROUBLE);
  EXPECT_GT(tov(s.hu[0]), pdsdetail::PERTURB_LIMIT);

  s.lambda = 1.0;
  s.status[2] = SIM_LL;
  s.d[2] = {R(-1.0), R(3.0)};
  s.hc[2] = 0.5;
  const double residual = tov(s.d[2].bar - s.hc[2]);
  EXPECT_EQ(s.pds_widendualslack(2), pdsdetail::PDS_GO_ON);
  EXPECT_EQ(tov(s.d[2].bar), 6.0);
  EXPECT_EQ(tov(s.hc[2]), 3.5);
  EXPECT_EQ(tov(s.d[2].bar - s.hc[2]), residual);
  s.status[2] = SIM_SB;
  EXPECT_EQ(s.pds_widendualslack(2), pdsdetail::PDS_GO_ON);
  EXPECT_EQ(tov(s.d[2].bar), 6.0);
  s.status[2] = SIM_UL;
  s.d[2] = {R(1.0), R(-3e10)};
  EXPECT_EQ(s.pds_widendualslack(2), pdsdetail::PDS_TROUBLE);
  EXPECT_EQ(tov(s.d[2].bar), -6e10);
}

// Shifting a bound onto the value at λ: the basic variable sits on that
// perturbed bound there, the other bound keeps its perturbation; nothing
// at λ = 0; a shift past the limit is applied and reported as trouble.
TYPED_TEST(PdsState, ShiftingABoundOntoTheValue)
{
  using R = TypeParam;
  struct shiftcase {
    double dot, bar, lambda;
    int32_t side;
    double hat;  // the shifted side's perturbation afterwards
    int32_t code;
  };
  const shiftcase cases[] = {
      {-1.0, 1.0, 0.5, 0, 1.0, pdsdetail::PDS_GO_ON},
      {5.0, 0.0, 0.5, 1, 2.0, pdsdetail::PDS_GO_ON},
      {5.0, 0.0, 0.0, 1, 7.0, pdsdetail::PDS_GO_ON},
      {5.0, 0.0, 1e-12, 1, 1e12, pdsdetail::PDS_TROUBLE},
  };
  const lopro lp = smallview();
  for (const shiftcase &c : cases) {
    pds<R> s(lp, 1e-7, 1e-7, nullptr);
    s.status[0] = SIM_BS;
    s.x[0] = {R(c.dot), R(c.bar)};
    s.hl[0] = s.hu[0] = 7.0;
    s.lambda = c.lambda;
    EXPECT_EQ(s.pds_shiftbound(0, c.side), c.code);
    EXPECT_DOUBLE_EQ(tov(c.side == 0 ? s.hl[0] : s.hu[0]), c.hat);
    EXPECT_EQ(tov(c.side == 0 ? s.hu[0] : s.hl[0]), 7.0);
    if (c.code == pdsdetail::PDS_GO_ON && c.lambda > 0.0)
      EXPECT_EQ(c.side == 0 ? s.pds_distlo(0) : s.pds_distup(0), 0.0);
  }
}

// The dual ratio test over a gathered pivot row: the column whose reduced
// cost first reaches its wrong side enters; a fixed column never blocks, a
// pivot below the tolerance is skipped, and a row of fixed columns blocks
// nowhere.
TYPED_TEST(PdsState, DualRatioTest)
{
  using R = TypeParam;
  const lopro lp = smallview();
  pds<R> s(lp, 1e-7, 1e-7, nullptr);
  s.lambda = 1.0;
  s.status = {SIM_LL, SIM_EQ, SIM_UL, SIM_LL};
  s.alist = {0, 1, 2, 3};
  s.alpha = {R(-2.0), R(-1e3), R(1.0), R(-1e-12)};
  s.gathered = {{R(0.5), R(0.5)}, {R(0.0), R(0.0)}, {R(-3.0), R(0.0)}, {R(0.0), R(0.0)}};
  double step = -1.0;
  EXPECT_EQ(s.pds_dualratiotest(1.0, &step), 0);
  EXPECT_NEAR(step, 0.5, 1e-15);
  // Downwards the upper-bound column's reduced cost falls away from its
  // side and the lower-bound one's rises: nothing blocks.
  step = -1.0;
  EXPECT_EQ(s.pds_dualratiotest(-1.0, &step), -1);
  // Only the fixed column left in the row.
  s.alist = {1};
  s.gathered = {{R(-5.0), R(0.0)}};
  EXPECT_EQ(s.pds_dualratiotest(1.0, &step), -1);
  EXPECT_EQ(s.pds_dualratio(-1.0, &step), -1);
}

// A ratio test takes the candidate that blocks first, room/|pivot|
// smallest, whatever the size of its pivot; on a tie the earlier one; a
// negative room counts as none; no candidate, no choice.
TEST(PdsRatio, SmallestRatioFirstOnTies)
{
  struct ratiocase {
    std::vector<int32_t> idx;
    std::vector<double> piv, room;
    int32_t chosen;
    double step;
  };
  const ratiocase cases[] = {
      {{4, 7, 9}, {1.0, -1e-6, 2.0}, {3.0, 1e-7, 1.0}, 7, 0.1},
      {{4, 7}, {1.0, 2.0}, {1.0, 2.0}, 4, 1.0},
      {{5, 6}, {1.0, 1.0}, {0.5, -3.0}, 6, 0.0},
      {{}, {}, {}, -1, -2.0},
  };
  for (const ratiocase &c : cases) {
    pdsdetail::pdsratio ratio;
    for (size_t k = 0; k < c.idx.size(); ++k) ratio.add(c.idx[k], c.piv[k], c.room[k]);
    double step = -2.0;
    EXPECT_EQ(ratio.choose(&step), c.chosen);
    EXPECT_DOUBLE_EQ(step, c.step);
  }
}

// The margin is λ·0.001 below λ = 1 and 0.001 from there on; in
// double-double a λ just below 1 by its low part is below 1.
TEST(PdsMargin, BelowAndAboveOne)
{
  EXPECT_EQ(pdsdetail::pds_margin(0.5), 0.5 * 0.001);
  EXPECT_EQ(pdsdetail::pds_margin(1.0), 0.001);
  EXPECT_EQ(pdsdetail::pds_margin(3.0), 0.001);
  const R128 below(ddnum{1.0, -1e-20});
  const R128 m = pdsdetail::pds_margin(below);
  EXPECT_TRUE(m < R128(0.001));
  EXPECT_TRUE(m == below * R128(0.001));
  EXPECT_TRUE(pdsdetail::pds_margin(R128(1.0)) == R128(0.001));
}

// The perturbation factor lies in [1, 2]; the generator seeded alike draws
// the same sequence in both number types.
TEST(PdsRandom, FactorsInBothNumberTypes)
{
  pdsdetail::pdsrandom a{932510}, b{932510};
  for (int k = 0; k < 1000; ++k) {
    const double f = a.factor();
    const R128 g = b.factor<R128>();
    ASSERT_GE(f, 1.0);
    ASSERT_LE(f, 2.0);
    EXPECT_NEAR(tov(g), f, 1e-15);
  }
  EXPECT_EQ(a.s, b.s);
}

// Double-double keys: a key whose high part is 0 and low part is not keeps
// the variable in the heap; only an exact zero removes it; equal high
// parts are ordered by the low parts.
TEST(PdsHeapDoubleDouble, KeysCompareByBothParts)
{
  pdsbreakheap<R128> h;
  h.reset(3);
  h.pds_heapupdate(R128(ddnum{0.0, 1e-30}), 0);
  EXPECT_TRUE(h.contains(0));
  h.pds_heapupdate(R128(ddnum{0.5, -1e-20}), 1);
  h.pds_heapupdate(R128(ddnum{0.5, 1e-20}), 2);
  EXPECT_EQ(h.top(), 2);
  EXPECT_EQ(h.heap_end(), 4);
  h.pds_heapupdate(R128(0.0), 2);
  EXPECT_FALSE(h.contains(2));
  EXPECT_EQ(h.top(), 1);
  EXPECT_EQ(h.heap_pos(1), 1);
  EXPECT_TRUE(h.heap_key(1) == R128(ddnum{0.5, -1e-20}));
  h.pds_heapupdate(R128(0.0), 1);
  EXPECT_EQ(h.top(), 0);
  EXPECT_EQ(h.break_next, 2);
}

}  // namespace
