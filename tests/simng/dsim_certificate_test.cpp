// Dual simplex phase 2 ends with a certificate of primal infeasibility only
// when the row of the basis inverse passes its residual test; a row that
// fails it is frozen, and a loop that cannot settle its frozen rows reports
// trouble, never infeasibility.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simstate.h"

namespace {

// Rows x0 + x1 = 3 and x0 − x1 = 0 over the box 0 ≤ x ≤ 1, zero costs:
// the first row cannot be met.
struct infeasible_box {
  std::vector<int64_t> ptr{0, 2, 4};
  std::vector<int32_t> sub{0, 1, 0, 1};
  std::vector<double> val{1.0, 1.0, 1.0, -1.0}, c{0.0, 0.0}, b{3.0, 0.0}, bl{0.0, 0.0},
      bu{1.0, 1.0};
  lopro lp;
  infeasible_box()
  {
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  }
};

// y is a Farkas vector of the view: with z = Aᵀy, the bounds give
// min over the box of zᵀx > yᵀb or max over the box < yᵀb.
bool is_farkas(const infeasible_box &p, const std::vector<double> &y)
{
  double yb = 0.0;
  for (int32_t i = 0; i < 2; ++i) yb += y[i] * p.b[i];
  double lo = 0.0, hi = 0.0;
  for (int32_t j = 0; j < 2; ++j) {
    double z = 0.0;
    for (int64_t k = p.ptr[j]; k < p.ptr[j + 1]; ++k) z += y[p.sub[k]] * p.val[k];
    lo += z > 0.0 ? z * p.bl[j] : z * p.bu[j];
    hi += z > 0.0 ? z * p.bu[j] : z * p.bl[j];
  }
  return lo > yb + 1e-9 || hi < yb - 1e-9;
}

template <class R>
simloop run(const infeasible_box &p, double tol_infeas, std::vector<double> &y,
            double *tpiv = nullptr, int64_t *gstall = nullptr)
{
  TestEnv env = make_test_env();
  simtask_settings set;
  set.dpar[SIM_DPAR_TOL_INFEAS] = tol_infeas;
  simstate<R> st(p.lp, set, env.get());
  // The logicals basic, the structurals at their lower bounds (dual
  // feasible for zero costs).
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  sta[0] = sta[1] = SIM_LL;
  EXPECT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  const simloop out = st.dual_phase2();
  y.clear();
  for (const R &v : st.ray_y) y.push_back(tov(v));
  EXPECT_TRUE(st.basis_consistent());
  if (tpiv) *tpiv = st.tpiv;
  if (gstall) *gstall = st.num_fatal_gradient_stall;
  EXPECT_FALSE(st.dual_lost);
  return out;
}

TEST(DualCertificate, AcceptedOnlyWhenTheResidualTestHolds)
{
  const infeasible_box p;
  std::vector<double> y;
  // The default tolerance: a certificate, and a true one.
  EXPECT_EQ(run<R64>(p, 1e-10, y), SIMLOOP_INFEASIBLE);
  ASSERT_EQ(y.size(), 2u);
  EXPECT_TRUE(is_farkas(p, y));
  EXPECT_EQ(run<R128>(p, 1e-10, y), SIMLOOP_INFEASIBLE);
  ASSERT_EQ(y.size(), 2u);
  EXPECT_TRUE(is_farkas(p, y));
  // No residual can pass a zero tolerance: the row is frozen, the loop
  // finds no other row and, with no iterations since, tries again with a
  // quarter of the pivot tolerance each time until it reaches its floor,
  // then gives up: a gradient stall.
  for (double tol : {0.0, 1e-300}) {
    SCOPED_TRACE(tol);
    double tpiv = 0.0;
    int64_t gstall = 0;
    EXPECT_EQ(run<R64>(p, tol, y, &tpiv, &gstall), SIMLOOP_TROUBLE);
    EXPECT_EQ(tpiv, 1e-10);
    EXPECT_EQ(gstall, 1);
    EXPECT_EQ(run<R128>(p, tol, y, &tpiv, &gstall), SIMLOOP_TROUBLE);
    EXPECT_EQ(tpiv, 1e-20);
    EXPECT_EQ(gstall, 1);
  }
}

}  // namespace

// min x0 + 2x1 + 3x2 over x0 + x1 + x2 = 2, x0 − x1 + x3 = 0, 0 ≤ x ≤ 10:
// the optimum x = (1, 1, 0, 0) with objective 3.
struct small_lp {
  std::vector<int64_t> ptr{0, 2, 4, 5, 6};
  std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  std::vector<double> val{1.0, 1.0, 1.0, -1.0, 1.0, 1.0}, c{1.0, 2.0, 3.0, 0.0}, b{2.0, 0.0},
      bl{0.0, 0.0, 0.0, 0.0}, bu{10.0, 10.0, 10.0, 10.0};
  lopro lp;
  small_lp()
  {
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  }
};

template <class R>
void plain_and_weighted_scores_reach_the_optimum(int32_t score)
{
  const small_lp p;
  TestEnv env = make_test_env();
  simtask_settings set;
  set.ipar[SIM_IPAR_DUALGRADSCORE] = score;
  simstate<R> st(p.lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  for (int32_t j = 0; j < 4; ++j) sta[j] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  ASSERT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_TRUE(st.basis_consistent());
  double obj = 0.0, r0 = -p.b[0], r1 = -p.b[1];
  for (int32_t j = 0; j < 4; ++j) {
    const double xj = tov(st.x[j]);
    EXPECT_GE(xj, p.bl[j] - 1e-9);
    EXPECT_LE(xj, p.bu[j] + 1e-9);
    obj += p.c[j] * xj;
    for (int64_t k = p.ptr[j]; k < p.ptr[j + 1]; ++k) (p.sub[k] == 0 ? r0 : r1) += p.val[k] * xj;
  }
  EXPECT_NEAR(r0, 0.0, 1e-9);
  EXPECT_NEAR(r1, 0.0, 1e-9);
  EXPECT_NEAR(obj, 3.0, 1e-9);
}

TEST(DualPricing, ScoreSettingSelectsPlainOrWeightedScores)
{
  for (int32_t score : {0, 1, 2}) {
    SCOPED_TRACE(score);
    plain_and_weighted_scores_reach_the_optimum<R64>(score);
    plain_and_weighted_scores_reach_the_optimum<R128>(score);
  }
  // A score rule the loop does not know is an internal fault.
  const small_lp p;
  TestEnv env = make_test_env();
  simtask_settings set;
  set.ipar[SIM_IPAR_DUALGRADSCORE] = 3;
  simstate<R64> st(p.lp, set, env.get());
  EXPECT_THROW(st.dual_phase2(), sim_res_errorbase);
}
