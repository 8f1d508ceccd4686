// The basis factor's pivot-threshold control on the optimal basis of a
// banded LP (the problem of the interface benchmark, in a small size): at
// the default relative threshold 0.01 lux factors that basis with U ratios
// beyond 1e19 and solves B x = b to residuals in the thousands. The
// control makes the factor again with raised thresholds, so that a run
// hot-started from the basis confirms it at once, scaled or not. (The
// interior point's clean-up of such an LP of 20000 rows handed the engine
// its optimal basis; the scaled run went 86 iterations to a point 2e-2 off
// the data, and the basis was found again only from scratch, 18348
// iterations.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/banded_lp.h"
#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

// The benchmark's banded LP of m rows (zolmatest::bandedlp) in the engine's
// form: a slack column per row (-1, bounded below by the row's lower
// bound) makes the rows equations.
struct Banded {
  int32_t m = 0;
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;

  simlp_input input() const { return zolmatest::simlpinput(m, colptr, sub, val, c, b, bl, bu); }
};

Banded banded(int32_t m)
{
  const zolmatest::BandedLp lp = zolmatest::bandedlp(m);
  Banded q;
  q.m = m;
  q.c = lp.c;
  q.bl.assign(m, 0.0);
  q.bu.assign(m, 10.0);
  std::vector<std::vector<std::pair<int32_t, double>>> cols(m);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t k = 0; k < zolmatest::BandedLp::PER; ++k) {
      const size_t at = static_cast<size_t>(zolmatest::BandedLp::PER) * i + k;
      cols[lp.sub[at]].emplace_back(i, lp.val[at]);
    }
  for (auto &col : cols) {
    std::sort(col.begin(), col.end());
    for (const auto &[i, v] : col) {
      q.sub.push_back(i);
      q.val.push_back(v);
    }
    q.colptr.push_back(static_cast<int64_t>(q.sub.size()));
  }
  for (int32_t i = 0; i < m; ++i) {
    q.sub.push_back(i);
    q.val.push_back(-1.0);
    q.colptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(0.0);
    q.bl.push_back(lp.lower[i]);
    q.bu.push_back(INFINITY);
  }
  q.b.assign(m, 0.0);
  return q;
}

// The basic columns of an optimum the dual simplex finds from scratch.
std::vector<uint8_t> optimal_statuses(sysenvt *env, const simlp_input &in)
{
  simtask_result res;
  EXPECT_EQ(simtask_optimize(env, in, simtask_settings{}, nullptr, res), SIM_RES_OK);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  return res.colsta;
}

std::vector<int32_t> basic_columns(const std::vector<uint8_t> &colsta)
{
  std::vector<int32_t> head;
  for (int32_t j = 0; j < static_cast<int32_t>(colsta.size()); ++j)
    if (colsta[j] == SIM_BS) head.push_back(j);
  return head;
}

// ‖B x − B·1‖∞ for the x the factor solves.
template <class R>
double residual(simfactor<R> &f, const lopro &lp, const std::vector<int32_t> &head)
{
  const int32_t m = lp.m;
  std::vector<R> b(m, R(0.0));
  for (int32_t p = 0; p < m; ++p) lopro_addcol(lp, head[p], R(1.0), b.data());
  std::vector<R> x = b;
  f.ftran(x.data());
  for (int32_t p = 0; p < m; ++p) lopro_addcol(lp, head[p], -x[p], b.data());
  double r = 0.0;
  for (const R &v : b) r = std::max(r, std::fabs(tov(v)));
  return r;
}

template <class R>
void expect_controlled(sysenvt *env, const lopro &lp, std::vector<int32_t> head, double tol)
{
  simfactor<R> f;
  f.create(env, lp.m);
  std::vector<int32_t> dropped;
  f.factor(lp, head.data(), &dropped);
  EXPECT_TRUE(dropped.empty());
  double uratio = 0.0;
  ASSERT_EQ(lux_geturatiomax(f.lu, &uratio), LUX_OK);
  EXPECT_LE(uratio, 1e6);
  EXPECT_LE(residual(f, lp, head), tol);
  // The first detection's period was the repeat alone: the defaults are
  // back, and the next detection holds the raise for two factors.
  EXPECT_EQ(lux_getdparam(f.lu, 3), f.pivtol);
  EXPECT_EQ(lux_getdparam(f.lu, 6), f.lux_dopt6);
  EXPECT_EQ(lux_getiparam(f.lu, 4), f.lux_iopt4);
  EXPECT_EQ(f.raise_countdown, 0);
  EXPECT_EQ(f.raise_period, 2);
  f.factor(lp, head.data(), &dropped);
  EXPECT_EQ(f.raise_countdown, 1);
  EXPECT_GT(lux_getdparam(f.lu, 3), f.pivtol);
  EXPECT_LE(residual(f, lp, head), tol);
  f.factor(lp, head.data(), &dropped);
  EXPECT_EQ(f.raise_countdown, 0);
  EXPECT_EQ(lux_getdparam(f.lu, 3), f.pivtol);
  EXPECT_LE(residual(f, lp, head), tol);
}

}  // namespace

TEST(SimFactorThresholds, ABadlyScaledFactorIsMadeAgainWithRaisedThresholds)
{
  TestEnv env = make_test_env();
  const Banded q = banded(1000);
  const simlp_input in = q.input();
  const std::vector<int32_t> head = basic_columns(optimal_statuses(env.get(), in));
  ASSERT_EQ(static_cast<int32_t>(head.size()), q.m);
  for (const bool scale : {false, true}) {
    SCOPED_TRACE(scale ? "scaled" : "unscaled");
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, scale));
    // At the default thresholds, without the control, the factor is far
    // off: the case the control is for.
    simfactor<R64> plain;
    plain.create(env.get(), q.m);
    ASSERT_EQ(plain.factor_only(lp, head.data()), LUX_OK);
    double uratio = 0.0;
    ASSERT_EQ(lux_geturatiomax(plain.lu, &uratio), LUX_OK);
    EXPECT_GT(uratio, 1e6);
    EXPECT_GT(residual(plain, lp, head), 1.0);
    expect_controlled<R64>(env.get(), lp, head, 1e-9);
    expect_controlled<R128>(env.get(), lp, head, 1e-20);
  }
}

TEST(SimFactorThresholds, AGivenOptimalBasisIsConfirmedScaledOrNot)
{
  TestEnv env = make_test_env();
  const Banded q = banded(1000);
  const simlp_input in = q.input();
  const std::vector<uint8_t> start = optimal_statuses(env.get(), in);
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
    for (const int32_t alg : {SIM_ALG_DUAL, SIM_ALG_PRIMAL})
      for (const int32_t scale : {0, 1}) {
        SCOPED_TRACE(::testing::Message()
                     << "statetype " << statetype << " algorithm " << alg << " scale " << scale);
        simtask_settings set;
        set.statetype = statetype;
        set.algorithm = alg;
        set.scale = scale;
        simtask_result res;
        ASSERT_EQ(simtask_optimize(env.get(), in, set, start.data(), res), SIM_RES_OK);
        EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
        EXPECT_LE(res.iter, 2);
        EXPECT_LE(res.pviol, 1e-9);
        EXPECT_LE(res.dviol, 1e-9);
        EXPECT_EQ(res.colsta, start);
      }
}
