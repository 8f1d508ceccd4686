// The shared checker on quadratic rows: small problems over a disc whose
// optimum, duals and certificates are known by hand. The checker must pass
// the known answers and the optimizer's, and reject a point outside the
// disc, a misreported activity, wrong duals and a certificate whose point
// does not belong to its duals.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::Check;
using zolmatest::Problem;
using zolmatest::Solution;

// Two free variables of cost c each and the one row q1 x1^2 + q2 x2^2 with
// a side of key bk.
void putrow(ZLMtask_t task, int32_t sense, double c, double q1, double q2, int32_t bk, double side)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  for (int32_t j = 0; j < 2; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putcj(task, j, c), 0);
  }
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (const auto &[j, q] : {std::pair{0, q1}, std::pair{1, q2}})
    if (q != 0.0) {
      sub.push_back(j);
      val.push_back(2.0 * q);
    }
  ASSERT_EQ(
      ZLM_putqconk(task, 0, static_cast<int32_t>(sub.size()), sub.data(), sub.data(), val.data()),
      0);
  ASSERT_EQ(
      ZLM_putconbound(task, 0, bk, bk == ZLM_BK_LO ? side : -1e30, bk == ZLM_BK_UP ? side : 1e30),
      0);
  ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
}

// The optimum (1, 1) with its row dual y, in the minimization form.
Solution discoptimum(const Problem &p, double y)
{
  Solution s = zolmatest::atpoint(p, {1.0, 1.0});
  s.y[0] = y;
  (y > 0.0 ? s.slc : s.suc)[0] = y > 0.0 ? y : -y;
  return s;
}

struct Disc {
  const char *name;
  int32_t sense;
  double c, q;
  int32_t bk;
  double side;
  double y;  // the row dual of the optimum (1, 1), minimization form
  double optimum;
};

std::ostream &operator<<(std::ostream &os, const Disc &d) { return os << d.name; }

// Each optimum at (1, 1): c + q y (2, 2) = 0 in the minimization form.
const Disc kDiscs[] = {
    {"MinimizeBelowUpperSide", ZLM_OBJECTIVE_SENSE_MINIMIZE, -1.0, 1.0, ZLM_BK_UP, 2.0, -0.5, -2.0},
    {"MaximizeBelowUpperSide", ZLM_OBJECTIVE_SENSE_MAXIMIZE, 1.0, 1.0, ZLM_BK_UP, 2.0, -0.5, 2.0},
    {"MinimizeAboveLowerSide", ZLM_OBJECTIVE_SENSE_MINIMIZE, -1.0, -1.0, ZLM_BK_LO, -2.0, 0.5,
     -2.0},
};

class CheckerDisc : public EnvTaskTest, public ::testing::WithParamInterface<Disc> {};

TEST_P(CheckerDisc, TheOptimumPassesAndEveryFaultIsCaught)
{
  const Disc &d = GetParam();
  putrow(task, d.sense, d.c, d.q, d.q, d.bk, d.side);
  const Problem p = zolmatest::gather(task);
  ASSERT_TRUE(p.qcon);
  ASSERT_EQ(p.qcval.size(), 2u);

  const Solution known = discoptimum(p, d.y);
  EXPECT_DOUBLE_EQ(known.xc[0], 2.0 * d.q);
  Check c = zolmatest::check(p, known, 1.0, 1e-9);
  EXPECT_LE(c.pviol, 1e-12);
  EXPECT_LE(c.dviol, 1e-12);
  EXPECT_DOUBLE_EQ(c.pobj, d.optimum);
  EXPECT_DOUBLE_EQ(c.dobj, d.optimum);
  EXPECT_DOUBLE_EQ(c.qcxmax, 1.0);

  // A point 1 % out of the disc: its row is 0.0402 past the side, while
  // the row's linear part (none) is within it.
  Solution out = zolmatest::atpoint(p, {1.01, 1.01});
  c = zolmatest::check(p, out, 1.0, 1e-9);
  EXPECT_NEAR(c.pviol, 0.0402, 1e-12);
  EXPECT_NEAR(c.pviolitem, 0.0402 / 3.0, 1e-12);
  // The optimum with the activity of its linear part alone.
  Solution linear = known;
  linear.xc[0] = 0.0;
  EXPECT_NEAR(zolmatest::check(p, linear, 1.0, 1e-9).pviol, 2.0, 1e-12);
  // Twice the row's dual: sum_k y_k Q_k x is off by 1 in each entry.
  Solution twice = discoptimum(p, 2.0 * d.y);
  c = zolmatest::check(p, twice, 1.0, 1e-9);
  EXPECT_NEAR(c.dviol, 1.0, 1e-12);
  EXPECT_NEAR(c.dobj, 2.0 * d.optimum, 1e-12);

  // The optimizer's answer, its duals turned to the minimization form.
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  c = zolmatest::check(p, s, 1.0, 1e-7);
  const zolmatest::Relative r = zolmatest::relative(p, c);
  EXPECT_LE(r.primal, 1e-7);
  EXPECT_LE(r.dual, 1e-7);
  EXPECT_LE(r.gap, 1e-7);
  EXPECT_NEAR(c.pobj, d.optimum, 1e-6);
  EXPECT_NEAR(s.y[0], d.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Senses, CheckerDisc, ::testing::ValuesIn(kDiscs),
                         [](const auto &info) { return info.param.name; });

using CheckerCertificate = EnvTaskTest;

// x1^2 + x2^2 <= 1 beside x1 >= 2. The certificate y = -1, slx1 = 2 holds
// with the point x = (1, 0) that minimizes its Lagrangian: -y Q x = slx,
// and its dual objective 2 slx1 - suc + y x'Qx/2 = 4 - 1 - 1 = 2 is positive.
TEST_F(CheckerCertificate, APrimalCertificateIsJudgedWithItsPoint)
{
  putrow(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, 1.0, 1.0, 1.0, ZLM_BK_UP, 1.0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 2.0, 1e30), 0);
  const Problem p = zolmatest::gather(task);
  Solution cer = zolmatest::atpoint(p, {1.0, 0.0});
  cer.y[0] = -1.0;
  cer.suc[0] = 1.0;
  cer.slx[0] = 2.0;
  Check c = zolmatest::check(p, cer, 0.0, 1e-9);
  EXPECT_LE(c.dviol, 1e-12);
  EXPECT_DOUBLE_EQ(c.dobj, 2.0);
  // The same duals at the origin: slx is left without its -y Q x.
  Solution origin = cer;
  origin.xx = {0.0, 0.0};
  c = zolmatest::check(p, origin, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(c.dviol, 2.0);
  // A bound dual one too large.
  Solution wrong = cer;
  wrong.slx[0] = 3.0;
  EXPECT_DOUBLE_EQ(zolmatest::check(p, wrong, 0.0, 1e-9).dviol, 1.0);

  ASSERT_EQ(ZLM_optimize(task), 0);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  c = zolmatest::check(p, s, 0.0, 1e-7);
  EXPECT_LE(zolmatest::relative(p, c).dual, 1e-7);
  EXPECT_GT(c.dobj, 0.0);
}

// Minimize -x1 over x1 >= 0 and x2^2 <= 1: the ray (1, 0) has the
// objective -1 and meets the row, the ray (1, 0.1) is 0.01 past it.
TEST_F(CheckerCertificate, ARayIsJudgedOnTheQuadraticRows)
{
  putrow(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, 0.0, 0.0, 1.0, ZLM_BK_UP, 1.0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, -1.0), 0);
  const Problem p = zolmatest::gather(task);
  ASSERT_EQ(p.qcval.size(), 1u);
  Check c = zolmatest::check(p, zolmatest::atpoint(p, {1.0, 0.0}), 0.0, 1e-9);
  EXPECT_LE(c.pviol, 1e-12);
  EXPECT_DOUBLE_EQ(c.pobj, -1.0);
  c = zolmatest::check(p, zolmatest::atpoint(p, {1.0, 0.1}), 0.0, 1e-9);
  EXPECT_NEAR(c.pviol, 0.01, 1e-12);

  ASSERT_EQ(ZLM_optimize(task), 0);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  c = zolmatest::check(p, s, 0.0, 1e-7);
  EXPECT_LE(zolmatest::relative(p, c).primal, 1e-7);
  EXPECT_LT(c.pobj, 0.0);
}

}  // namespace
