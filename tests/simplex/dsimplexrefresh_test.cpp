// Refresh of a dual simplex run: the sparse and dense corrections of the
// basic values against the plain refinement, duals with cost shifts, and
// the split of reduced costs into bound duals.
#include <gtest/gtest.h>

#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplexrefresh.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"
#include "zolma.h"

namespace {

// Six rows, six structurals: column j has 2 + j in row j and 1 in row j + 1.
std::vector<std::vector<std::pair<int32_t, double>>> bidiagonal()
{
  std::vector<std::vector<std::pair<int32_t, double>>> cols(6);
  for (int32_t j = 0; j < 6; ++j) {
    cols[j].push_back({j, 2.0 + j});
    // The last column has no row below it, so it holds only its diagonal 7 in row 5; the tests
    // rely on this when they move structural 5.
    if (j + 1 < 6) cols[j].push_back({j + 1, 1.0});
  }
  return cols;
}

// Shared basis and scratch space for the refresh routines. In the heading an item k below m is the
// logical of row k and m + j is structural j. A logical enters its row with coefficient -1, hence
// reduced cost cost + y. GoogleTest builds a new fixture for each test, but the cases inside one
// test share the scratch.
struct RefreshFixture : ::testing::Test {
  static constexpr int32_t m = 6, n = 6;
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  Columns cols{env.get(), m, bidiagonal()};
  lut *lu = nullptr;
  // Structurals 0..4 and logical 5 are basic.
  std::vector<int32_t> heading{m + 0, m + 1, m + 2, m + 3, m + 4, 5};
  std::vector<double> vecval = std::vector<double>(m, 0.0);
  std::vector<int32_t> veclist = std::vector<int32_t>(m, 0), vecmark = std::vector<int32_t>(m, 0);
  int32_t veccount = 0;
  // Holds raw pointers into the four members above, so it must be declared after them, and those
  // vectors must not be resized afterwards.
  simplexspvect vec{vecval.data(), veclist.data(), vecmark.data(), &veccount};
  std::vector<int32_t> iwork = std::vector<int32_t>(3 * m, 0), marks = std::vector<int32_t>(m, 0);
  std::vector<double> d1 = std::vector<double>(2 * m, 0.0), d2 = std::vector<double>(2 * m, 0.0);

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    // Set after the initialization of stat; the first test reads its timers under this same index
    // 2, and needs timing on to see ticks.
    stat.slot = 2;
    par.timing = 1;
    ASSERT_EQ(ludat_create(env.get(), m, m, &lu), 0);
    ASSERT_EQ(simplex_lufactor(env.get(), m, n, cols.a, heading.data(), lu, 0, nullptr, 0,
                               nullptr),
              0);
  }
  void TearDown() override { ludat_free(&lu); }
  // Runs the routine under test on the fixture's scratch. The lengths passed (3m, m, 2m, 2m) must
  // match the sizes the members are declared with.
  void refine(std::vector<double> &xc, std::vector<double> &xx, std::vector<double> &xb)
  {
    dsimplex_refine_xb(env.get(), &par, &stat, m, n, cols.a, xc.data(), xx.data(),
                       heading.data(), xb.data(), lu, &vec, 3 * m, iwork.data(), m, marks.data(),
                       2 * m, d1.data(), 2 * m, d2.data());
  }
};

TEST_F(RefreshFixture, SparseAndDenseCorrectionsMatchThePlainRefinement)
{
  // The three cases give different residuals. Moving xx[5] from 0.5 to 1.5 changes row 5 alone, by
  // 7, so only the basic logical there has to follow. Moving positions 0, 2 and 4 by 0.25 disturbs
  // all six rows, since column j also reaches row j + 1: row 0 by 0.5, row 1 by 0.25, row 2 by
  // 1.0. The last case starts from the solution itself.
  struct Case {
    double xx5;                 // nonbasic structural 5 sits in row 5 only
    std::vector<int32_t> off;   // basis positions moved off their values
  } cases[] = {{1.5, {}}, {0.5, {0, 2, 4}}, {0.5, {}}};
  for (const Case &c : cases) {
    std::vector<double> xc{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, xx(n, 0.0), xb(m, 0.0), work(2 * m);
    xx[5] = 0.5;
    // Starting from xb = 0, the plain refinement gives the basic values for xx[5] = 0.5, the point
    // that each case then disturbs.
    simplex_refine_xb(env.get(), &par, 2, 0.0, &stat, m, n, cols.a, nullptr, xc.data(),
                      xx.data(), heading.data(), xb.data(), lu, nullptr, nullptr, 2 * m,
                      work.data());
    const std::vector<double> exact = xb;
    xx[5] = c.xx5;
    for (int32_t i : c.off) xb[i] += 0.25;
    // The reference gets its own copies, taken after the disturbance, so both routines start from
    // the same point and neither sees the other's output.
    std::vector<double> want_xc = xc, want_xx = xx, want_xb = xb;
    simplex_refine_xb(env.get(), &par, 2, 0.0, &stat, m, n, cols.a, nullptr, want_xc.data(),
                      want_xx.data(), heading.data(), want_xb.data(), lu, nullptr, nullptr,
                      2 * m, work.data());
    refine(xc, xx, xb);
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(xb[i], want_xb[i], 1e-12) << i;
    // With xx[5] back at 0.5 the system is the undisturbed one, so the result must also return to
    // the first solution; the 1.5 case has a different solution.
    if (c.xx5 == 0.5)
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(xb[i], exact[i], 1e-12) << i;
    // The work vector and markers must come back clear, because the next case reuses them without
    // resetting them.
    EXPECT_EQ(veccount, 0);
    for (int32_t i = 0; i < m; ++i) {
      EXPECT_EQ(vecval[i], 0.0);
      EXPECT_EQ(vecmark[i], 0);
      EXPECT_EQ(marks[i], 0);
    }
  }
  // Ticks add up over the cases, so these two checks show that both the sparse and the dense solve
  // ran at least once.
  EXPECT_GT(stat.timer[2][SIMPLEX_TIMER_FTRAN_U].ticks, 0);
  EXPECT_GT(stat.timer[2][SIMPLEX_TIMER_DENSE_FTRAN].ticks, 0);
}

TEST_F(RefreshFixture, DualsWithResetAndShifts)
{
  const std::vector<double> cc{0.0, 0.0, 0.0, 0.0, 0.0, 0.5}, c{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  // The working costs start at a stale 9, so the equality with c below can only come from the
  // reset.
  std::vector<double> wcc{9.0, 9.0, 9.0, 9.0, 9.0, 9.0}, wc(n, 9.0), y(m, 0.0), sc(m, 0.0),
      sx(n, 0.0), work(2 * m, 0.0);
  std::vector<int32_t> skc{ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW,
                           ZLM_SK_BAS};
  std::vector<int32_t> skx{ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS,
                           ZLM_SK_LOW};
  stat.perturbed = 1;
  dsimplex_compute_duals(env.get(), &par, &stat, 0, m, n, heading.data(), lu, cc.data(),
                         c.data(), wcc.data(), wc.data(), cols.a, y.data(), skc.data(),
                         skx.data(), sc.data(), sx.data(), 1, 0, 2 * m, work.data());
  EXPECT_EQ(stat.perturbed, 0);
  EXPECT_EQ(wc, c);
  // Duals are right when the reduced cost of each basic item vanishes, whether it is a logical
  // (sc) or a structural (sx).
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = heading[i];
    EXPECT_NEAR(k < m ? sc[k] : sx[k - m], 0.0, 1e-12) << k;
  }
  // Logical 5 is basic with cost 0.5, so 0.5 + y[5] = 0. Structural 5 meets only row 5, which
  // gives 6 + 3.5 = 9.5.
  EXPECT_NEAR(y[5], -0.5, 1e-12);
  EXPECT_NEAR(sx[5], 6.0 - 7.0 * y[5], 1e-12);

  // Small wrong-signed reduced costs of nonbasic logicals: shifted only when
  // dual feasible and below 100 tols.
  const double tols = par.tols[2];
  for (int32_t dualfeas : {0, 1}) {
    std::vector<double> w = cc;
    // d_i = w_i + y_i: choose w to give the wanted reduced costs.
    const double want[3] = {-50.0 * tols, -150.0 * tols, 50.0 * tols};
    // The y of the previous call can be used here: logicals 0 to 2 are nonbasic, so changing their
    // costs leaves the duals as they are.
    for (int32_t i = 0; i < 3; ++i) w[i] = want[i] - y[i];
    std::vector<double> wx = c;
    dsimplex_compute_duals(env.get(), &par, &stat, dualfeas, m, n, heading.data(), lu, cc.data(),
                           c.data(), w.data(), wx.data(), cols.a, y.data(), skc.data(),
                           skx.data(), sc.data(), sx.data(), 0, 1, 2 * m, work.data());
    // -50 tols has the wrong sign for a lower status and is within the limit, so it is shifted to
    // exactly 0, but only when dualfeas is 1. The -150 tols of row 1 is beyond the limit and stays
    // in both rounds.
    EXPECT_EQ(sc[0] == 0.0, dualfeas == 1);
    EXPECT_NEAR(sc[1], -150.0 * tols, 1e-15);
    EXPECT_EQ(sc[2] == 0.0, dualfeas == 1);  // upper status, positive d
    if (!dualfeas) EXPECT_NEAR(sc[0], -50.0 * tols, 1e-15);
    EXPECT_NEAR(w[0] + y[0], sc[0], 1e-15);  // the shift moved into the working cost
  }
}

TEST(DsimplexBoundDuals, SplitByStatus)
{
  TestEnv env = make_test_env();
  // One row, one fixed structural with a stale reduced cost.
  Columns cols(env.get(), 1, {{{0, 2.0}}, {{0, 1.0}}});
  // Here d is the reduced cost on entry, and sl and su are the expected parts. Except where a
  // wrong sign is dropped, sl - su = d: fixed with d = -4 gives 0 and 4. A wrong-signed d at a
  // bound is kept with solsta 0 (lower, -2 gives sl = -2) but becomes zero with solsta 1 or 3.
  struct Case {
    int32_t solsta, sk, bk;
    double d, sl, su;
  } rows[] = {
      {0, ZLM_SK_LOW, ZLM_BK_LO, -2.0, -2.0, 0.0},
      {1, ZLM_SK_LOW, ZLM_BK_LO, -2.0, 0.0, 0.0},
      {0, ZLM_SK_UPR, ZLM_BK_UP, 3.0, 0.0, -3.0},
      {3, ZLM_SK_UPR, ZLM_BK_UP, 3.0, 0.0, 0.0},
      {0, ZLM_SK_FIX, ZLM_BK_FX, -4.0, 0.0, 4.0},
      {0, ZLM_SK_BAS, ZLM_BK_LO, -1.0, -1.0, 0.0},  // basic, lower only, negative
      {0, ZLM_SK_BAS, ZLM_BK_UP, 1.0, 0.0, -1.0},
      {0, ZLM_SK_BAS, ZLM_BK_FR, -1.0, -1.0, 0.0},
      {0, ZLM_SK_BAS, ZLM_BK_RA, 1.0, 1.0, 0.0},
      {0, ZLM_SK_SUPBAS, ZLM_BK_RA, -1.0, 0.0, 1.0},
  };
  for (const Case &t : rows) {
    const int32_t heading[1] = {0}, bkc[1] = {t.bk}, skc[1] = {t.sk};
    const int32_t bkx[2] = {ZLM_BK_FX, ZLM_BK_LO}, skx[2] = {ZLM_SK_FIX, ZLM_SK_LOW};
    const double wc[2] = {5.0, 1.0}, y[1] = {2.0}, xb[1] = {7.0};
    // slc carries d in and its lower part out, while the 9 in suc is stale and must be
    // overwritten. The heading names the logical of row 0 whatever status the case gives, so xc[0]
    // takes xb[0] = 7.
    double xc[1] = {0.0}, xx[2] = {0.0, 0.0}, slc[1] = {t.d}, suc[1] = {9.0};
    // The 99 is the stale value of the fixed structural: the result must be recomputed from cost
    // and duals, not split from what is stored.
    double slx[2] = {99.0, 0.5}, sux[2] = {9.0, 9.0};
    dsimplex_bound_duals(env.get(), t.solsta, 1, 2, wc, cols.a, bkc, bkx, xc, xx, y, skc, skx,
                         slc, slx, suc, sux, heading, xb);
    EXPECT_EQ(slc[0], t.sl) << t.sk << " " << t.bk << " " << t.solsta;
    EXPECT_EQ(suc[0], t.su) << t.sk << " " << t.bk << " " << t.solsta;
    EXPECT_EQ(xc[0], 7.0);
    // Fixed structural: u = 5 - 2 * 2 = 1 from the working cost.
    EXPECT_EQ(slx[0], 1.0);
    EXPECT_EQ(sux[0], 0.0);
  }
  // A certificate leaves the cost out: u = -4.
  const int32_t heading[1] = {0}, bkc[1] = {ZLM_BK_LO}, skc[1] = {ZLM_SK_BAS};
  const int32_t bkx[2] = {ZLM_BK_FX, ZLM_BK_LO}, skx[2] = {ZLM_SK_FIX, ZLM_SK_LOW};
  const double wc[2] = {5.0, 1.0}, y[1] = {2.0}, xb[1] = {7.0};
  double xc[1], xx[2], slc[1] = {0.0}, suc[1], slx[2] = {0.0, 0.0}, sux[2];
  dsimplex_bound_duals(env.get(), ZLM_SOL_STA_PRIM_INFEAS_CER, 1, 2, wc, cols.a, bkc, bkx, xc,
                       xx, y, skc, skx, slc, slx, suc, sux, heading, xb);
  // The negative value goes wholly to the upper part with its sign turned: 0 - 2 * 2 = -4 becomes
  // 0 and 4.
  EXPECT_EQ(slx[0], 0.0);
  EXPECT_EQ(sux[0], 4.0);
}

}  // namespace
