// The presolved LO object: the LO problem it builds from an appended one
// (rows kept, fixed columns moved into the right-hand side and the
// constant, slack columns for rows the presolve turned into inequalities)
// and the map of an LO solution back to the appended problem.
#include <gtest/gtest.h>

#include <limits>
#include <string>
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

namespace {

// Parallel columns: x1, x2 and x3 are multiples of (1, 2) in rows r0 and
// r1, with cost ratios (cost over first coefficient) 1, 3 and 5:
//   x1: cost 1, column (1, 2),   0 ≤ x1 ≤ 2
//   x2: cost 6, column (2, 4),   0 ≤ x2 ≤ 1.5
//   x3: cost −5, column (−1, −2),     x3 ≤ 0
//   w:  cost 4, column (1, 0),   w ≥ 0
//   v:  cost 0.1, column (0, −1), v ≥ 0
// rows r0 = 7, r1 = 0, appended in the order w, x3, v, x2, x1. The three
// are the consecutive pieces of z = x1 + 2 x2 − x3 at 1, 3 and 5 per unit
// (each unit of z costs 0.2 more through v = 2 z): the optimum buys z up to
// 5 (x1 = 2, x2 = 1.5) and the rest as w = 2, objective 20.
struct ChainCol {
  double c;
  double a0, a1;
  double l, u;
};

void appendcols(presolvedlo *plo, const std::vector<ChainCol> &cols, bool rowsdown = false)
{
  ASSERT_EQ(presolvedlo_appendrhs(plo, 7.0), 0);
  ASSERT_EQ(presolvedlo_appendrhs(plo, 0.0), 0);
  for (const ChainCol &col : cols) {
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t i = rowsdown ? 1 - k : k;
      const double a = i == 0 ? col.a0 : col.a1;
      if (a == 0.0) continue;
      sub.push_back(i);
      val.push_back(a);
    }
    ASSERT_EQ(presolvedlo_appendcol(plo, col.c, static_cast<int32_t>(sub.size()), sub.data(),
                                    val.data(), col.l, col.u),
              0);
  }
  for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
    presolvedlo_putipar(plo, slot, 1);
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
}

const ChainCol kW{4.0, 1.0, 0.0, 0.0, kInf}, kX3{-5.0, -1.0, -2.0, -kInf, 0.0},
    kV{0.1, 0.0, -1.0, 0.0, kInf}, kX2{6.0, 2.0, 4.0, 0.0, 1.5}, kX1{1.0, 1.0, 2.0, 0.0, 2.0};

}  // namespace

// The chain comes first in ratio order, scaled to the common column (2, 4)
// (first coefficient max(1, |a_k|) = 2): scales 2, 1 and −2, so x̃3 = −x3/2
// has the bounds [0, +∞) and the scaled costs 2, 6, 10 increase. The other
// columns follow in their order. An optimal LO point, basic or interior
// (the interior point solves the same LO problem), maps back through the
// scales, the negative one exchanging the bound duals and statuses. The
// columns' entries may come in either row order.
TEST_F(PresolvedLo, ParallelColumnsOfIncreasingRatioFormAChain)
{
  for (int32_t run = 0; run < 4; ++run) {
    const int32_t basic = run % 2;
    const bool rowsdown = run >= 2;
    SCOPED_TRACE(run);
    presolvedlo_free(&plo);
    plo = presolvedlo_create(env.get(), buffers, buffers, menv, 2, 5, 10);
    ASSERT_NE(plo, nullptr);
    appendcols(plo, {kW, kX3, kV, kX2, kX1}, rowsdown);
    ASSERT_EQ(presolvedlo_run(plo), 0);
    ASSERT_EQ(presolvedlo_getnumcon(plo), 2);
    ASSERT_EQ(presolvedlo_getnumvar(plo), 5);
    EXPECT_EQ(presolvedlo_getnumanz(plo), 8);
    const struct {
      int32_t pieces;
      double c, l, u, a0, a1;
    } lo[] = {{3, 2.0, 0.0, 1.0, 2.0, 4.0},
              {2, 6.0, 0.0, 1.5, 2.0, 4.0},
              {1, 10.0, 0.0, kInf, 2.0, 4.0},
              {1, 4.0, 0.0, kInf, 1.0, 0.0},
              {1, 0.1, 0.0, kInf, 0.0, -1.0}};
    for (int32_t j = 0; j < 5; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(presolvedlo_getnumpieces(plo, j), lo[j].pieces);
      EXPECT_DOUBLE_EQ(presolvedlo_getc(plo, j), lo[j].c);
      EXPECT_EQ(presolvedlo_getblx(plo, j), lo[j].l);
      EXPECT_EQ(presolvedlo_getbux(plo, j), lo[j].u);
      int32_t cnt = 0, sub[2] = {-1, -1};
      double val[2] = {0.0, 0.0};
      presolvedlo_getcol(plo, j, &cnt, sub, val);
      double dense[2] = {0.0, 0.0};
      for (int32_t k = 0; k < cnt; ++k) dense[sub[k]] = val[k];
      EXPECT_DOUBLE_EQ(dense[0], lo[j].a0);
      EXPECT_DOUBLE_EQ(dense[1], lo[j].a1);
    }

    // The LO optimum: x̃ = (1, 1.5, 0, 2, 10), w and v basic, y = (4, −0.1);
    // reduced costs of x̃1, x̃2, x̃3: −5.6, −1.6, 2.4.
    const int32_t rowsta[2] = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
    const int32_t colsta[5] = {LO_ACT_STA_ON_UP, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW,
                               LO_ACT_STA_BASIC, LO_ACT_STA_BASIC};
    const double x[5] = {1.0, 1.5, 0.0, 2.0, 10.0}, y[2] = {4.0, -0.1};
    const double slx[5] = {0.0, 0.0, 2.4, 0.0, 0.0}, sux[5] = {5.6, 1.6, 0.0, 0.0, 0.0};
    int32_t solsta = -1, rowout[2], colout[5];
    double xx[5], yout[2], sl[5], su[5];
    ASSERT_EQ(presolvedlo_postsolve(plo, basic, LO_SOL_STA_OPTIMAL, rowsta, colsta, x, y, slx, sux,
                                    &solsta, rowout, colout, xx, yout, sl, su),
              0);
    EXPECT_EQ(solsta, LO_SOL_STA_OPTIMAL);
    // Appended order w, x3, v, x2, x1.
    const ChainCol cols[5] = {kW, kX3, kV, kX2, kX1};
    const double xwant[5] = {2.0, 0.0, 10.0, 1.5, 2.0};
    const int32_t stawant[5] = {LO_ACT_STA_BASIC, LO_ACT_STA_ON_UP, LO_ACT_STA_BASIC,
                                LO_ACT_STA_ON_UP, LO_ACT_STA_ON_UP};
    double obj = 0.0;
    for (int32_t j = 0; j < 5; ++j) {
      SCOPED_TRACE(j);
      EXPECT_NEAR(xx[j], xwant[j], 1e-12);
      EXPECT_EQ(colout[j], stawant[j]);
      // Dual feasibility on the appended problem: c − aᵀy = slx − sux, each
      // bound dual nonnegative.
      const double d = cols[j].c - cols[j].a0 * yout[0] - cols[j].a1 * yout[1];
      EXPECT_NEAR(d, sl[j] - su[j], 1e-12);
      EXPECT_GE(sl[j], 0.0);
      EXPECT_GE(su[j], 0.0);
      obj += cols[j].c * xx[j];
    }
    EXPECT_NEAR(obj, 20.0, 1e-12);
    EXPECT_NEAR(su[1], 1.2, 1e-12);  // x3 at its upper bound 0
  }
}

// Groups that form no chain, or a chain only in part: members whose ratios
// tie, a first member unbounded in the direction of the common column, a
// next one unbounded against it. A group member that cannot be linked ends
// the run, and the ones after it may still form a chain; columns in no
// chain keep scale 1 and their order after all chains.
TEST_F(PresolvedLo, ParallelColumnsChainOnlyAsConsecutivePieces)
{
  const ChainCol x1{1.0, 1.0, 2.0, 0.0, 2.0};
  const struct {
    const char *what;
    std::vector<ChainCol> cols;
    std::vector<int32_t> pieces;  // per LO column
    std::vector<double> c;        // LO costs
  } cases[] = {
      {"equal ratios", {x1, {1.0, 1.0, 2.0, 0.0, 3.0}, kW}, {1, 1, 1}, {1.0, 1.0, 4.0}},
      {"first member without an upper bound",
       {{1.0, 1.0, 2.0, 0.0, kInf}, {2.0, 1.0, 2.0, 0.0, 3.0}},
       {1, 1},
       {1.0, 2.0}},
      {"next member without a lower bound", {x1, {2.0, 1.0, 2.0, -kInf, 5.0}}, {1, 1}, {1.0, 2.0}},
      {"a free member between",
       {kW, x1, {2.0, 1.0, 2.0, -kInf, kInf}, kX2, kX3},
       {2, 1, 1, 1, 1},
       {6.0, 10.0, 4.0, 1.0, 2.0}},
      {"chains off", {kX2, kX1}, {1, 1}, {6.0, 1.0}},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.what);
    presolvedlo_free(&plo);
    const auto n = static_cast<int32_t>(t.cols.size());
    plo = presolvedlo_create(env.get(), buffers, buffers, menv, 2, n, 2 * n);
    ASSERT_NE(plo, nullptr);
    appendcols(plo, t.cols);
    if (std::string(t.what) == "chains off")
      presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_DETECT_CHAINS, 0);
    ASSERT_EQ(presolvedlo_run(plo), 0);
    ASSERT_EQ(presolvedlo_getnumvar(plo), n);
    for (int32_t j = 0; j < n; ++j) {
      EXPECT_EQ(presolvedlo_getnumpieces(plo, j), t.pieces[j]) << j;
      EXPECT_DOUBLE_EQ(presolvedlo_getc(plo, j), t.c[j]) << j;
    }
  }
}

// At this size the presolved matrix moves to storage of its own length
// after the run (the room for fill and the column ends go back): every LO
// column and the postsolve of the fixed column read the moved entries.
TEST_F(PresolvedLo, ALargeProblemReadsItsColumnsFromTheCompactedMatrix)
{
  constexpr int32_t n = 150000;
  plo = presolvedlo_create(env.get(), buffers, buffers, menv, 2, n + 1, 2 * int64_t{n} + 1);
  ASSERT_NE(plo, nullptr);
  ASSERT_EQ(presolvedlo_appendrhs(plo, 1.0), 0);
  ASSERT_EQ(presolvedlo_appendrhs(plo, 2.0), 0);
  // Column 0 fixed at 0.25 with one entry; column j > 0 with entries 1 and
  // 1 + j mod 7 in rows 0 and 1.
  const int32_t s0[] = {0}, s01[] = {0, 1};
  const double v0[] = {2.0};
  ASSERT_EQ(presolvedlo_appendcol(plo, 3.0, 1, s0, v0, 0.25, 0.25), 0);
  for (int32_t j = 1; j <= n; ++j) {
    const double v[] = {1.0, 1.0 + j % 7};
    ASSERT_EQ(presolvedlo_appendcol(plo, 1.0 + j % 3, 2, s01, v, 0.0, kInf), 0);
  }
  for (int32_t slot : {PRESOLVEDLO_IPAR_DUALIZE, PRESOLVEDLO_IPAR_FOLDING})
    presolvedlo_putipar(plo, slot, 1);
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
  ASSERT_EQ(presolvedlo_run(plo), 0);
  ASSERT_EQ(presolvedlo_getnumvar(plo), n);
  EXPECT_EQ(presolvedlo_getnumanz(plo), 2 * int64_t{n});
  EXPECT_DOUBLE_EQ(presolvedlo_getb(plo, 0), 0.5);
  EXPECT_DOUBLE_EQ(presolvedlo_getcfix(plo), 0.75);
  int32_t bad = 0;
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0, sub[2] = {-1, -1};
    double val[2] = {0.0, 0.0};
    presolvedlo_getcol(plo, j, &cnt, sub, val);
    const double v1 = 1.0 + (j + 1) % 7;
    bad += cnt != 2 || sub[0] != 0 || sub[1] != 1 || val[0] != 1.0 || val[1] != v1;
  }
  EXPECT_EQ(bad, 0);

  // y = (1.5, -0.5): the fixed column's reduced cost 3 − 2 × 1.5 comes from
  // its entry in the matrix.
  std::vector<int32_t> colsta(n, LO_ACT_STA_ON_LOW), colout(n + 1);
  std::vector<double> x(n, 0.0), zero(n, 0.0), xx(n + 1), slx(n + 1), sux(n + 1);
  const int32_t rowsta[2] = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
  const double y[2] = {1.5, -0.5};
  int32_t solsta = -1, rowout[2];
  double yout[2];
  ASSERT_EQ(presolvedlo_postsolve(plo, 0, LO_SOL_STA_OPTIMAL, rowsta, colsta.data(), x.data(), y,
                                  zero.data(), zero.data(), &solsta, rowout, colout.data(),
                                  xx.data(), yout, slx.data(), sux.data()),
            0);
  EXPECT_DOUBLE_EQ(xx[0], 0.25);
  EXPECT_EQ(colout[0], LO_ACT_STA_FIXED);
  EXPECT_DOUBLE_EQ(slx[0] - sux[0], 0.0);
  EXPECT_DOUBLE_EQ(xx[n], 0.0);
}
