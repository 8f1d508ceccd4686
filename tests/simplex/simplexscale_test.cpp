// Scale factors of the classic simplex problem on small problems with known
// factors, and scale/unscale round trips of the problem and the solution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexscale.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using Vecs = std::vector<std::vector<std::pair<int32_t, double>>>;

// Print callback that collects output: the handle registered together with it must be the address
// of a live std::string.
void append(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// A problem with both copies of A, free rows and columns unless changed.
struct ScaleProblem {
  // Declared ahead of the matrices and vectors because members are initialized in declaration
  // order, and the sizes of all of them are taken from m and n.
  int32_t m, n;
  Columns cols, rows;
  double objconst = 3.0;
  std::vector<double> cc, c, blc, buc, blx, bux;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  std::vector<double> r, s, work;
  // The 7.0 here and in r and s, like the -1 in scaled, is a marker: a test can tell a factor that
  // was written from one that was left alone.
  double sigma = 7.0;
  int32_t scaled = -1;
  simplexscaleprobt prob{};
  simplexscalesolt sol{};

  // The row copy is built as a second column matrix, of the transpose, so n takes the place of the
  // row count there.
  ScaleProblem(sysenvt *env, int32_t rowcount, const Vecs &columns)
      : m(rowcount), n(static_cast<int32_t>(columns.size())), cols(env, m, columns),
        rows(env, n, transposed(m, columns)), cc(m, 0.0), c(n, 0.0), blc(m, 0.0), buc(m, 0.0),
        blx(n, 0.0), bux(n, 0.0), bkc(m, ZLM_BK_FR), bkx(n, ZLM_BK_FR), xc(m, 1.0), xx(n, 2.0),
        y(m, 3.0), slc(m, 4.0), suc(m, 5.0), slx(n, 6.0), sux(n, 7.0), r(m, 7.0), s(n, 7.0),
        work(3 * m + 2 * n, 0.0)
  {
    // prob and sol hold raw pointers into this object's own members. A test may assign new values
    // of the same length, but growing a vector or copying the struct would leave the pointers
    // aimed at the wrong storage. The initializers are positional and must follow the field order
    // of the structs.
    prob = {m,          n,          &objconst,  cc.data(),  c.data(),  cols.a,
            rows.a,     bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(),
            bux.data()};
    sol = {xc.data(), xx.data(), y.data(), slc.data(), suc.data(), slx.data(), sux.data()};
  }
  void compute(sysenvt *env, const simplexparamt *par, simplexstatt *stat)
  {
    simplex_computescaling(env, par, stat, &prob, &scaled, &sigma, r.data(), s.data(),
                           static_cast<int64_t>(work.size()), work.data());
  }
  // Flattens everything that scaling may change, including both matrix copies, into one vector, so
  // that states can be compared with a single ==. The factors themselves are not part of it.
  std::vector<double> snapshot() const
  {
    std::vector<double> all{objconst};
    for (const auto *v : {&cc, &c, &blc, &buc, &blx, &bux, &xc, &xx, &y, &slc, &suc, &slx, &sux})
      all.insert(all.end(), v->begin(), v->end());
    all.insert(all.end(), cols.value.begin(), cols.value.end());
    all.insert(all.end(), rows.value.begin(), rows.value.end());
    return all;
  }
};

// Each test gets a fresh fixture, so settings changed in one test do not reach the next; within a
// test they persist until reset.
struct ScaleFixture : ::testing::Test {
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
  }
};

TEST_F(ScaleFixture, ScalingOffLeavesFactorsUntouched)
{
  ScaleProblem p(env.get(), 1, {{{0, 4.0}}, {{0, 8.0}}});
  par.scaling = 1;
  p.compute(env.get(), &par, &stat);
  // Here scaled is 0 and the markers survive. A balanced problem also reports 0, but has its
  // factors set to 1.
  EXPECT_EQ(p.scaled, 0);
  EXPECT_EQ(p.sigma, 7.0);
  EXPECT_EQ(p.r, (std::vector<double>{7.0}));
  EXPECT_EQ(p.s, (std::vector<double>{7.0, 7.0}));
}

TEST_F(ScaleFixture, BalancedProblemStaysUnscaled)
{
  ScaleProblem p(env.get(), 2, {{{0, 1.0}, {1, -0.5}}, {{0, 0.25}, {1, 1.0}}});
  p.bkc = {ZLM_BK_RA, ZLM_BK_FX};
  p.blc = {0.0, 1e-5};
  p.buc = {1.0, 1e-5};  // a fixed row is never treated as ranged
  p.compute(env.get(), &par, &stat);
  EXPECT_EQ(p.scaled, 0);
  EXPECT_EQ(p.r, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(p.s, (std::vector<double>{1.0, 1.0}));
  const std::vector<double> before = p.snapshot();
  std::string out;
  par.deblev = 1;
  // Output goes to the local string while debugging is on, to show that scaling and unscaling with
  // scaled at 0 print nothing as well as change nothing.
  sysenv_setprintfunc(env.get(), 0, &out, append);
  simplex_scale(env.get(), &par, &stat, &p.prob, &p.sol, p.scaled, 1, p.sigma, p.r.data(),
                p.s.data());
  simplex_unscale(env.get(), &par, &stat, &p.prob, &p.sol, p.scaled, p.sigma, p.r.data(),
                  p.s.data());
  // The environment outlives this test body, so the handle to the local string must be replaced
  // before the string is destroyed.
  sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print);
  EXPECT_EQ(p.snapshot(), before);
  EXPECT_TRUE(out.empty());
}

TEST_F(ScaleFixture, KnownFactors)
{
  {  // One free row [4 8]: the columns are balanced, then rounded up.
    ScaleProblem p(env.get(), 1, {{{0, 4.0}}, {{0, 8.0}}});
    p.compute(env.get(), &par, &stat);
    EXPECT_EQ(p.scaled, 1);
    EXPECT_EQ(p.sigma, 1.0);
    EXPECT_EQ(p.r, (std::vector<double>{1.0}));
    // Both entries end up at 2: 4 * 0.5 and 8 * 0.25.
    EXPECT_EQ(p.s, (std::vector<double>{0.5, 0.25}));
  }
  {  // Hot start: rows [4 -4] and [0.01 0.02].
    ScaleProblem p(env.get(), 2, {{{0, 4.0}, {1, 0.01}}, {{0, -4.0}, {1, 0.02}}});
    par.hotstart = 1;
    p.compute(env.get(), &par, &stat);
    par.hotstart = 0;
    EXPECT_EQ(p.scaled, 1);
    // The rows carry the scaling this time and the columns keep 1: row 0 becomes [2 -2] and row 1
    // becomes [0.64 1.28].
    EXPECT_EQ(p.r, (std::vector<double>{0.5, 64.0}));
    EXPECT_EQ(p.s, (std::vector<double>{1.0, 1.0}));
  }
  {  // A ranged column of width 1e-4 has its factor divided by 1000.
    ScaleProblem p(env.get(), 1, {{{0, 1.0}}});
    p.bkx = {ZLM_BK_RA};
    p.bux = {1e-4};
    p.compute(env.get(), &par, &stat);
    EXPECT_EQ(p.scaled, 1);
    // 1/1000 lies between 2^-10 and 2^-9, so rounding up to a power of two gives 2^-9. Dividing
    // the bound by it widens the range from 1e-4 to 0.0512.
    EXPECT_EQ(p.s, (std::vector<double>{std::ldexp(1.0, -9)}));
  }
}

TEST_F(ScaleFixture, RoundTripRestoresProblemAndSolution)
{
  const Vecs columns = {{{0, 300.0}, {2, 1e-3}},
                        {{0, 2.0}, {1, 5e4}},
                        {{1, 0.07}, {2, 3.0}},
                        {{0, -1e-4}, {2, 40.0}}};
  for (int32_t noround : {0, 1}) {
    ScaleProblem p(env.get(), 3, columns);
    p.bkc = {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_UP};
    p.blc = {-2.0, 5.0, -9.0};
    p.buc = {3.0, 0.0, 11.0};
    p.bkx = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FX};
    p.blx = {1.0, -3.0, 0.5, 2.0};
    p.bux = {0.0, 4.0, 8.0, 2.0};
    p.cc = {1.0, 0.0, -2.0};
    p.c = {10.0, -0.3, 1e-3, 4.0};
    par.scaling_noround = noround;
    par.timing = 1;
    p.compute(env.get(), &par, &stat);
    ASSERT_EQ(p.scaled, 1);
    bool powers = true;
    for (const auto *v : {&p.r, &p.s})
      for (double f : *v) {
        int e = 0;
        // frexp returns a mantissa of exactly 0.5 only for positive powers of two, for example
        // 0.25 = 0.5 * 2^-1. With rounding off, one factor of another form is enough to clear the
        // flag.
        powers &= std::frexp(f, &e) == 0.5;
      }
    EXPECT_EQ(powers, noround == 0);
    const std::vector<double> before = p.snapshot();
    simplex_scale(env.get(), &par, &stat, &p.prob, &p.sol, p.scaled, 1, p.sigma, p.r.data(),
                  p.s.data());
    // Scaled entries agree in both copies: r_i a_ij s_j.
    EXPECT_DOUBLE_EQ(p.cols.value[0], 300.0 * p.r[0] * p.s[0]);
    EXPECT_DOUBLE_EQ(p.rows.value[0], p.cols.value[0]);
    // Column bounds are divided by s while the matrix entries are multiplied by it, so each
    // product a_ij x_j changes by the row factor alone.
    EXPECT_DOUBLE_EQ(p.blx[2], 0.5 / p.s[2]);
    EXPECT_EQ(p.blx[1], -3.0);  // an upper-only column keeps its lower bound
    EXPECT_DOUBLE_EQ(p.y[1], 3.0 / p.r[1]);
    simplex_unscale(env.get(), &par, &stat, &p.prob, &p.sol, p.scaled, p.sigma, p.r.data(),
                    p.s.data());
    const std::vector<double> after = p.snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
      // Multiplying or dividing by a power of two changes just the exponent, so these values must
      // return bit for bit. Unrounded factors leave rounding errors, hence the tolerance, relative
      // for large values and absolute near zero.
      if (noround == 0)
        EXPECT_EQ(after[k], before[k]) << k;
      else
        EXPECT_NEAR(after[k], before[k], 1e-12 * (1.0 + std::fabs(before[k]))) << k;
    }
  }
  EXPECT_GT(stat.timer[0][SIMPLEX_TIMER_SCALING].ticks, 0);
}

// A cold scale leaves the solution alone; scaling the starting solution
// afterwards gives what a hot-start scale gives.
TEST_F(ScaleFixture, StartingSolutionScaledApartAsOnAHotStart)
{
  const Vecs columns = {{{0, 300.0}, {1, 1e-3}}, {{0, 2.0}, {1, 5e4}}, {{1, 0.07}}};
  ScaleProblem cold(env.get(), 2, columns), hot(env.get(), 2, columns);
  for (ScaleProblem *p : {&cold, &hot}) {
    p->xx = {1.5, -2.0, 0.25};
    p->y = {3.0, -0.5};
    p->compute(env.get(), &par, &stat);
    ASSERT_EQ(p->scaled, 1);
  }
  ASSERT_EQ(cold.r, hot.r);
  ASSERT_EQ(cold.s, hot.s);
  const std::vector<double> xx = cold.xx, y = cold.y;
  // The 0 after scaled leaves the solution out; the hot problem below passes 1 instead.
  // par.hotstart is the same for both, so this argument alone makes the difference.
  simplex_scale(env.get(), &par, &stat, &cold.prob, &cold.sol, cold.scaled, 0, cold.sigma,
                cold.r.data(), cold.s.data());
  EXPECT_EQ(cold.xx, xx);
  EXPECT_EQ(cold.y, y);
  simplex_scalesolution(cold.m, cold.n, &cold.sol, cold.sigma, cold.r.data(), cold.s.data());
  simplex_scale(env.get(), &par, &stat, &hot.prob, &hot.sol, hot.scaled, 1, hot.sigma, hot.r.data(),
                hot.s.data());
  EXPECT_EQ(cold.snapshot(), hot.snapshot());
  EXPECT_EQ(cold.xx[0], 1.5 / cold.s[0]);
  // Row duals carry the objective factor sigma as well as the row factor, whereas xx depends on s
  // only.
  EXPECT_EQ(cold.y[1], -0.5 * cold.sigma / cold.r[1]);
}

TEST_F(ScaleFixture, ShortWorkspaceIsFatal)
{
  ScaleProblem p(env.get(), 1, {{{0, 4.0}}});
  // One row and one column give a workspace of 3 + 2 = 5 doubles; compute passes the vector's
  // current size, so the callee is told 2. The death check runs the call in a child process, and
  // the empty pattern accepts any message.
  p.work.resize(2);
  EXPECT_DEATH(p.compute(env.get(), &par, &stat), "");
}

}  // namespace
