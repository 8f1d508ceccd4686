// The presolved LO object: the LO problem it builds from an appended one
// (rows kept, fixed columns moved into the right-hand side and the
// constant, slack columns for rows the presolve turned into inequalities)
// and the map of an LO solution back to the appended problem.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/test_env.h"
#include "lo/presolvedlo.h"
#include "math/mathenv.h"
#include "prslv/lo.h"
#include "prslv/prslv.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class PresolvedLo : public ::testing::Test {
protected:
  TestEnv env = make_test_env();
  bufenv *buffers = nullptr;
  mathenvt *menv = nullptr;
  presolvedlo *plo = nullptr;
  void SetUp() override
  {
    buffers = bufenv_create(env.get(), 64, 0);
    menv = mathenv_create(env.get(), buffers);
    ASSERT_NE(menv, nullptr);
  }
  void TearDown() override
  {
    presolvedlo_free(&plo);
    presolvedlo_free(&plo);
    mathenv_free(&menv);
    bufenv_destroy(&buffers);
  }
  // min x0 + 2 x1 + 3 x2 + 1, x0 + x1 + x2 = 4, x0 − x1 = 0 (rows as
  // equalities), x0 ∈ [0, 10], x1 ∈ [0, +inf), x2 fixed at 1.
  void load(int64_t maxreductions)
  {
    plo = presolvedlo_create(env.get(), buffers, buffers, menv, 2, 3, 6);
    ASSERT_NE(plo, nullptr);
    ASSERT_EQ(presolvedlo_appendrhs(plo, 4.0), 0);
    ASSERT_EQ(presolvedlo_appendrhs(plo, 0.0), 0);
    const int32_t s0[] = {0, 1}, s1[] = {0, 1}, s2[] = {0};
    const double v0[] = {1.0, 1.0}, v1[] = {1.0, -1.0}, v2[] = {1.0};
    ASSERT_EQ(presolvedlo_appendcol(plo, 1.0, 2, s0, v0, 0.0, 10.0), 0);
    ASSERT_EQ(presolvedlo_appendcol(plo, 2.0, 2, s1, v1, 0.0, kInf), 0);
    ASSERT_EQ(presolvedlo_appendcol(plo, 3.0, 1, s2, v2, 1.0, 1.0), 0);
    ASSERT_EQ(presolvedlo_putcfix(plo, 1.0), 0);
    for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
      presolvedlo_putipar(plo, slot, 1);
    presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, maxreductions);
  }
};

TEST_F(PresolvedLo, WithoutReductionsFixedColumnsMoveIntoTheRightHandSide)
{
  load(0);
  ASSERT_EQ(presolvedlo_run(plo), 0);
  EXPECT_FALSE(presolvedlo_issolved(plo));
  ASSERT_EQ(presolvedlo_getnumcon(plo), 2);
  ASSERT_EQ(presolvedlo_getnumvar(plo), 2);
  EXPECT_EQ(presolvedlo_getnumanz(plo), 4);
  EXPECT_DOUBLE_EQ(presolvedlo_getb(plo, 0), 3.0);
  EXPECT_DOUBLE_EQ(presolvedlo_getb(plo, 1), 0.0);
  EXPECT_DOUBLE_EQ(presolvedlo_getcfix(plo), 4.0);
  EXPECT_EQ(presolvedlo_getbux(plo, 0), 10.0);
  EXPECT_EQ(presolvedlo_getbux(plo, 1), kInf);
  int32_t cnt = 0, sub[2];
  double val[2];
  EXPECT_EQ(presolvedlo_getcol(plo, 1, &cnt, nullptr, nullptr), 2);
  EXPECT_EQ(cnt, 2);
  presolvedlo_getcol(plo, 1, &cnt, sub, val);
  EXPECT_EQ(val[1], -1.0);

  // The optimum of the LO problem, x = (1.5, 1.5), y = (1.5, −0.5), back in
  // the appended problem: the fixed column returns with its reduced cost.
  const int32_t rowsta[2] = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
  const int32_t colsta[2] = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR};
  const double x[2] = {1.5, 1.5}, y[2] = {1.5, -0.5}, zero[2] = {0.0, 0.0};
  int32_t solsta = -1, rowout[2], colout[3];
  double xx[3], yout[2], slx[3], sux[3];
  ASSERT_EQ(presolvedlo_postsolve(plo, 0, LO_SOL_STA_OPTIMAL, rowsta, colsta, x, y, zero, zero,
                                  &solsta, rowout, colout, xx, yout, slx, sux),
            0);
  EXPECT_EQ(solsta, LO_SOL_STA_OPTIMAL);
  EXPECT_DOUBLE_EQ(xx[0], 1.5);
  EXPECT_DOUBLE_EQ(xx[2], 1.0);
  EXPECT_EQ(colout[2], LO_ACT_STA_FIXED);
  EXPECT_DOUBLE_EQ(yout[0], 1.5);
  EXPECT_DOUBLE_EQ(slx[2] - sux[2], 3.0 - 1.5);
}

TEST_F(PresolvedLo, APresolveThatSolvesTheProblemHandsOutItsSolution)
{
  load(-1);
  ASSERT_EQ(presolvedlo_run(plo), 0);
  if (!presolvedlo_issolved(plo)) GTEST_SKIP() << "the presolve left a problem to optimize";
  const int32_t m = presolvedlo_getnumcon(plo), n = presolvedlo_getnumvar(plo);
  std::vector<int32_t> rowsta(m), colsta(n);
  std::vector<double> x(n), y(m), slx(n), sux(n);
  int32_t solsta = -1;
  ASSERT_EQ(presolvedlo_getsolvedsol(plo, 0, &solsta, rowsta.data(), colsta.data(), x.data(),
                                     y.data(), slx.data(), sux.data()),
            0);
  // The presolve's solution is that of its reduced problem; the postsolve
  // completes it.
  int32_t solout = -1, rowout[2], colout[3];
  double xx[3], yout[2], sl[3], su[3];
  ASSERT_EQ(
      presolvedlo_postsolve(plo, 0, solsta, rowsta.data(), colsta.data(), x.data(), y.data(),
                            slx.data(), sux.data(), &solout, rowout, colout, xx, yout, sl, su),
      0);
  EXPECT_EQ(solout, LO_SOL_STA_OPTIMAL);
  EXPECT_NEAR(xx[0], 1.5, 1e-9);
  EXPECT_NEAR(xx[1], 1.5, 1e-9);
  EXPECT_NEAR(xx[2], 1.0, 1e-9);
  // Dual feasibility: c − Aᵀy = slx − sux.
  EXPECT_NEAR(1.0 - yout[0] - yout[1], sl[0] - su[0], 1e-9);
  EXPECT_NEAR(2.0 - yout[0] + yout[1], sl[1] - su[1], 1e-9);
}

TEST(PresolvedLoCodes, PresolveResponsesMapToRunResults)
{
  TestEnv env = make_test_env();
  const int32_t table[][2] = {{0, 0}, {1, 1}, {3, 3}, {5, 2}, {33, 2}, {37, 5}, {38, 6}, {39, 7}};
  for (const auto &row : table)
    EXPECT_EQ(presolvedlo_mapprslvres(env.get(), row[0]), row[1]) << row[0];
}

TEST_F(PresolvedLo, RelayTurnsPresolveEventsIntoProgressEventsAndStatistics)
{
  load(-1);
  struct Seen {
    std::vector<int32_t> events;
    int32_t answer = 0;
  } seen;
  presolvedlo_putprogress(
      plo,
      [](void *data, int32_t event) {
        auto *s = static_cast<Seen *>(data);
        s->events.push_back(event);
        return s->answer;
      },
      &seen);
  prslv_stats stats{};
  stats.elim_freed_last = 4;
  stats.num_lindep_rows = 2;
  stats.num_lindep_cols = 3;
  for (int32_t code : {',', '-', '.', '/', 'x'})
    EXPECT_EQ(presolvedlo_relayprogress(plo, code, &stats), 0);
  EXPECT_EQ(seen.events, (std::vector<int32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(presolvedlo_getstat(plo, 1), 4);
  EXPECT_EQ(presolvedlo_getstat(plo, 4), 2);
  EXPECT_EQ(presolvedlo_getstat(plo, 7), 3);
  EXPECT_EQ(presolvedlo_getstat(plo, 8), 0);
  // A nonzero answer of the progress function asks the presolve to stop;
  // without a function the relay answers 0.
  seen.answer = 1;
  EXPECT_EQ(presolvedlo_relayprogress(plo, 'x', &stats), 1);
  presolvedlo_putprogress(plo, nullptr, nullptr);
  EXPECT_EQ(presolvedlo_relayprogress(plo, 'x', &stats), 0);
}

}  // namespace

// The LO problem's costs and bounds are read from the presolved problem:
// after the free singleton x3 (cost 2, only in row 0) is substituted out,
// row 0 is gone, its multiple moved into the costs (c_j − 2 a_0j) and the
// constant (2 · 4), and the bound that row 0 implies on x1 is dropped.
TEST_F(PresolvedLo, TheLoProblemCarriesThePresolvedCostsAndBounds)
{
  plo = presolvedlo_create(env.get(), buffers, buffers, menv, 3, 5, 16);
  ASSERT_NE(plo, nullptr);
  for (double b : {4.0, 3.0, 5.0}) ASSERT_EQ(presolvedlo_appendrhs(plo, b), 0);
  const int32_t s012[] = {0, 1, 2}, s0[] = {0}, s12[] = {1, 2};
  const double v0[] = {1.0, 1.0, 1.0}, v1[] = {1.0, -1.0, 2.0}, v2[] = {1.0, 1.0, -1.0},
               v3[] = {1.0}, v4[] = {2.0, 1.0};
  ASSERT_EQ(presolvedlo_appendcol(plo, 1.0, 3, s012, v0, 0.0, 10.0), 0);
  ASSERT_EQ(presolvedlo_appendcol(plo, 2.0, 3, s012, v1, 0.0, 10.0), 0);
  ASSERT_EQ(presolvedlo_appendcol(plo, 3.0, 3, s012, v2, 0.0, 10.0), 0);
  ASSERT_EQ(presolvedlo_appendcol(plo, 2.0, 1, s0, v3, -kInf, kInf), 0);
  ASSERT_EQ(presolvedlo_appendcol(plo, -1.0, 2, s12, v4, 0.0, 5.0), 0);
  for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
    presolvedlo_putipar(plo, slot, 1);
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, -1);
  ASSERT_EQ(presolvedlo_run(plo), 0);
  ASSERT_FALSE(presolvedlo_issolved(plo));
  ASSERT_EQ(presolvedlo_getnumcon(plo), 2);
  ASSERT_EQ(presolvedlo_getnumvar(plo), 4);
  EXPECT_DOUBLE_EQ(presolvedlo_getcfix(plo), 8.0);
  const double c[] = {-1.0, 0.0, 1.0, -1.0}, lower[] = {0.0, 0.0, 0.0, 0.0},
               upper[] = {10.0, kInf, 10.0, 5.0};
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(presolvedlo_getc(plo, j), c[j]) << j;
    EXPECT_EQ(presolvedlo_getblx(plo, j), lower[j]) << j;
    EXPECT_EQ(presolvedlo_getbux(plo, j), upper[j]) << j;
  }
  // The columns in LO row numbering: rows 1 and 2 are now rows 0 and 1.
  int32_t cnt = 0, sub[2];
  double val[2];
  presolvedlo_getcol(plo, 3, &cnt, sub, val);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(sub[0], 0);
  EXPECT_EQ(sub[1], 1);
  EXPECT_EQ(val[0], 2.0);
  EXPECT_EQ(val[1], 1.0);
}
