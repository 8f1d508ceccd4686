// Linear dependency checks of the equality rows (dependency checker and
// general sparse LU) and of free columns: dependent rows removed,
// inconsistent ones certified, dependent free columns fixed or certified.
#include <gtest/gtest.h>

#include "math/mosm.h"
#include "prslv/prslv_lindep.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

// Equalities over x0, x1 >= 0 (min x0 + 2 x1): rows[k] holds (coef of x0,
// coef of x1, rhs).
Lp equalities(const std::vector<std::array<double, 3>> &rows)
{
  Lp lp;
  for (const auto &r : rows) {
    lp.bkc.push_back(BK_FX);
    lp.blc.push_back(r[2]);
    lp.buc.push_back(r[2]);
    lp.cc.push_back(0.0);
  }
  lp.bkx = {BK_LO, BK_LO, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, 4.0};
  lp.cx = {1.0, 2.0, 1.0};
  lp.cols.resize(3);
  for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i) {
    if (rows[i][0] != 0.0) lp.cols[0].emplace_back(i, rows[i][0]);
    if (rows[i][1] != 0.0) lp.cols[1].emplace_back(i, rows[i][1]);
  }
  // x2 keeps the problem from being only the equalities.
  lp.bkc.push_back(BK_UP);
  lp.blc.push_back(-kInf);
  lp.buc.push_back(10.0);
  lp.cc.push_back(0.0);
  int32_t last = lp.m() - 1;
  lp.cols[0].emplace_back(last, 1.0);
  lp.cols[2].emplace_back(last, 1.0);
  return lp;
}

struct Events {
  std::vector<int32_t> seen;
  int32_t answer46 = 0;
};

int32_t on_event(void *handle, int32_t code, prslv_stats *)
{
  Events *e = static_cast<Events *>(handle);
  e->seen.push_back(code);
  return code == 46 ? e->answer46 : 0;
}

int32_t check(PresolveFixture &f, bool glu, Events *ev = nullptr)
{
  if (glu)
    return prslv_lindep_glu(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), ev,
                            ev ? on_event : nullptr);
  return prslv_lindep(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), nullptr, ev,
                      ev ? on_event : nullptr);
}

TEST(PrslvLindep, DependentRowsRemoved)
{
  struct Case {
    const char *name;
    std::vector<std::array<double, 3>> rows;
  } cases[] = {
      {"identical rows", {{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}}},
      {"sum of two rows", {{1.0, 0.0, 1.0}, {0.0, 1.0, 2.0}, {1.0, 1.0, 3.0}}},
      {"scaled row", {{1.0, 2.0, 3.0}, {-2.0, -4.0, -6.0}}},
  };
  for (bool glu : {false, true})
    for (const Case &c : cases) {
      Lp lp = equalities(c.rows);
      PresolveFixture f(lp);
      ASSERT_EQ(check(f, glu), 0) << c.name << glu;
      EXPECT_EQ(f.stats().status, 0) << c.name;
      EXPECT_EQ(f.stats().num_lindep_rows, 1) << c.name << glu;
      expect_recovers(f, lp, true, c.name);
    }
}

TEST(PrslvLindep, InconsistentRowsCertified)
{
  for (bool glu : {false, true}) {
    Lp lp = equalities({{1.0, 1.0, 1.0}, {1.0, 1.0, 3.0}});
    PresolveFixture f(lp);
    ASSERT_EQ(check(f, glu), 0) << glu;
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS) << glu;
    EXPECT_EQ(f.stats().num_lindep_rows, 0);
    EXPECT_NE(f.lp().bkc[0], BK_FR);
    EXPECT_NE(f.lp().bkc[1], BK_FR);
    CertCheck c = primal_certificate(lp, f.kept());
    EXPECT_LE(c.residual, 1e-9) << glu;
    EXPECT_NEAR(c.value, 2.0, 1e-9) << glu;
  }
}

// x0 + x1 = 1 and x0 + (1 + 1e-9) x1 = 1 + 2e-6 with x0 free and
// 0 <= x1 <= 1e4: feasible at x1 = 2000. To the checker's tolerance the
// second row repeats the first with a right-hand side off by 2e-6, yet
// y = (-1, 1) leaves s_1 = -1e-9, and the bound 1e4 it needs turns
// y'b = 2e-6 into a dual objective of -8e-6: no certificate, and the rows
// stay.
TEST(PrslvLindep, NearlyDependentRowsOfAFeasibleProblemStay)
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX};
  lp.blc = lp.buc = {1.0, 1.0 + 2e-6};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA};
  lp.blx = {-kInf, 0.0};
  lp.bux = {kInf, 1e4};
  lp.cx = {0.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0 + 1e-9}}};
  for (bool glu : {false, true}) {
    PresolveFixture f(lp);
    ASSERT_EQ(check(f, glu), 0) << glu;
    if (f.stats().status == ZLM_PRO_STA_PRIM_INFEAS) {
      CertCheck c = primal_certificate(lp, f.kept());
      ADD_FAILURE() << "certificate of a feasible problem, glu " << glu << ": value " << c.value
                    << ", residual " << c.residual;
    }
    EXPECT_EQ(f.stats().status, 0) << glu;
    EXPECT_EQ(f.stats().num_lindep_rows, 0) << glu;
    EXPECT_EQ(f.lp().bkc[0], BK_FX) << glu;
    EXPECT_EQ(f.lp().bkc[1], BK_FX) << glu;
  }
}

TEST(PrslvLindep, NoRowsStillBracketsTheCheck)
{
  for (bool glu : {false, true}) {
    Lp lp;
    lp.bkx = {BK_LO};
    lp.blx = {0.0};
    lp.bux = {kInf};
    lp.cx = {1.0};
    lp.cols = {{}};
    PresolveFixture f(lp);
    Events ev;
    ASSERT_EQ(check(f, glu, &ev), 0);
    EXPECT_EQ(ev.seen, (std::vector<int32_t>{46, 47}));
    EXPECT_EQ(f.stats().num_lindep_checks, 1);
  }
}

TEST(PrslvLindep, StopAskedAtTheStart)
{
  Lp lp = equalities({{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}});
  PresolveFixture f(lp);
  Events ev;
  ev.answer46 = 3;
  EXPECT_EQ(check(f, false, &ev), 5);
  EXPECT_EQ(f.stats().num_lindep_rows, 0);
  EXPECT_EQ(ev.seen.back(), 47);
}

// Free columns x0, x1, x2 over two rows; x2's column is x0's plus x1's.
Lp free_columns(double c2)
{
  Lp lp;
  lp.bkc = {BK_RA, BK_RA};
  lp.blc = {-1.0, -2.0};
  lp.buc = {1.0, 2.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_FR, BK_FR};
  lp.blx = {-kInf, -kInf, -kInf};
  lp.bux = {kInf, kInf, kInf};
  lp.cx = {1.0, 2.0, c2};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}, {{0, 2.0}}};
  return lp;
}

TEST(PrslvLindep, DependentFreeColumns)
{
  {
    Lp lp = free_columns(3.0);
    PresolveFixture f(lp);
    ASSERT_EQ(prslv_lindep_glu_cols(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
    EXPECT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.stats().num_lindep_cols, 1);
    expect_recovers(f, lp, true, "dependent free column");
  }
  Lp lp = free_columns(4.0);
  PresolveFixture f(lp);
  ASSERT_EQ(prslv_lindep_glu_cols(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS);
  const Solution &s = f.kept();
  EXPECT_LE(ray_violation(lp,
                          [&] {
                            Solution r = s;
                            for (int32_t i = 0; i < lp.m(); ++i) r.xc[i] = 0.0;
                            for (int32_t j = 0; j < lp.n(); ++j)
                              for (const auto &e : lp.cols[j]) r.xc[e.first] += e.second * s.xx[j];
                            return r;
                          }()),
            1e-9);
  EXPECT_LT(tinylp::objective(lp, s.xx), 0.0);
}

TEST(PrslvLindep, RandomProblemsRecover)
{
  int32_t solved = 0, removed[2] = {0, 0}, certified[2] = {0, 0};
  for (uint32_t seed = 4000; seed < 4300; ++seed) {
    Lp lp = random_lp(seed, 4, 4);
    // Row 3 becomes row 0 + row 1 as an equality, its right-hand side
    // matching or not.
    std::vector<double> r3(lp.n(), 0.0);
    for (int32_t j = 0; j < lp.n(); ++j) {
      std::vector<std::pair<int32_t, double>> kept;
      double v = 0.0;
      for (const auto &e : lp.cols[j]) {
        if (e.first == 0 || e.first == 1) v += e.second;
        if (e.first != 3) kept.push_back(e);
      }
      if (v != 0.0) kept.emplace_back(3, v);
      lp.cols[j] = kept;
    }
    for (int32_t i : {0, 1}) {
      lp.bkc[i] = BK_FX;
      lp.buc[i] = lp.blc[i] = std::isinf(lp.blc[i]) ? 1.0 : lp.blc[i];
    }
    lp.bkc[3] = BK_FX;
    lp.blc[3] = lp.buc[3] = lp.blc[0] + lp.blc[1] + (seed % 3 == 0 ? 1.0 : 0.0);
    for (bool glu : {false, true}) {
      PresolveFixture f(lp);
      std::string label = "seed " + std::to_string(seed) + (glu ? " glu" : "");
      ASSERT_EQ(check(f, glu), 0) << label;
      removed[glu] += f.stats().num_lindep_rows > 0;
      certified[glu] += f.stats().status == ZLM_PRO_STA_PRIM_INFEAS;
      solved += expect_outcome(f, lp, label);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(solved, 30);
  for (int32_t glu : {0, 1}) {
    EXPECT_GT(removed[glu], 30) << glu;
    EXPECT_GT(certified[glu], 10) << glu;
  }
}

}  // namespace

namespace {

// s: x = 1, r1: x + z + w = b1, r2: z + w = 5. r1 - r2 - s = 0, so the
// rows are consistent exactly when b1 = 6. A check that set s aside as a
// row singleton and judged r1 and r2 on z and w alone would call b1 = 6
// inconsistent and b1 = 2 consistent.
Lp singleton_and_pair(double b1)
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX, BK_FX};
  lp.blc = {1.0, b1, 5.0};
  lp.buc = {1.0, b1, 5.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {-10.0, 0.0, 0.0};
  lp.bux = {10.0, 10.0, 10.0};
  lp.cx = {1.0, 1.0, 2.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}};
  return lp;
}

TEST(PrslvLindep, RowSingletonTakesPartInTheVerdict)
{
  for (bool glu : {false, true}) {
    {
      Lp lp = singleton_and_pair(6.0);
      PresolveFixture f(lp);
      ASSERT_EQ(check(f, glu), 0) << glu;
      EXPECT_EQ(f.stats().status, 0) << glu;
      EXPECT_EQ(f.stats().num_lindep_rows, 1) << glu;
      expect_recovers(f, lp, true, glu ? "consistent, glu" : "consistent");
    }
    Lp lp = singleton_and_pair(2.0);
    PresolveFixture f(lp);
    ASSERT_EQ(check(f, glu), 0) << glu;
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS) << glu;
    CertCheck c = primal_certificate(lp, f.kept());
    EXPECT_LE(c.residual, 1e-9) << glu;
    EXPECT_GT(c.value, 0.0) << glu;
  }
}

}  // namespace

namespace {

// Two equality rows on one 2 x 2 semidefinite variable only: <A, X> = 1
// and <2A, X> = b1 with A = [[1, 0.5], [0.5, 0]], and a scalar column
// that takes part in neither.
TEST(PrslvLindep, SemidefiniteEntriesAreColumns)
{
  for (double b1 : {2.0, 3.0}) {
    Lp lp;
    lp.bkc = {BK_FX, BK_FX};
    lp.blc = {1.0, b1};
    lp.buc = {1.0, b1};
    lp.cc = {0.0, 0.0};
    lp.bkx = {BK_LO};
    lp.blx = {0.0};
    lp.bux = {kInf};
    lp.cx = {1.0};
    lp.cols = {{}};
    PresolveFixture f(lp);
    mosmt *bm = mosm_create(f.env(), f.menv(), 2, 1, 2, 4);
    ASSERT_NE(bm, nullptr);
    mosm_addrows(bm, 2);
    mosm_beginblock(bm, 2);
    const int32_t rows[2] = {0, 1}, cols[2] = {0, 0};
    const double one[2] = {1.0, 0.5}, two[2] = {2.0, 1.0};
    mosm_addmat(bm, 0, 2, rows, cols, one);
    mosm_addmat(bm, 1, 2, rows, cols, two);
    mosm_endblock(bm);
    int32_t dims[1] = {2};
    f.p()->numbarvar = 1;
    f.p()->barvardim = dims;
    f.p()->barmat = bm;
    f.sol().baswanted = 0;
    std::vector<double> barx(3, 0.0), bars(3, 0.0);
    f.sol().barx = barx.data();
    f.sol().bars = bars.data();
    ASSERT_EQ(
        prslv_lindep_glu_rows(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt()), 0);
    if (b1 == 2.0) {
      EXPECT_EQ(f.stats().status, 0);
      EXPECT_EQ(f.stats().num_lindep_rows, 1);
    } else {
      EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
      EXPECT_EQ(f.stats().num_lindep_rows, 0);
      // y combines the rows so that the matrices cancel: y1 = -y0 / 2,
      // and y'b > 0.
      EXPECT_NEAR(f.kept().y[1], -f.kept().y[0] / 2.0, 1e-12);
      EXPECT_GT(f.kept().y[0] * 1.0 + f.kept().y[1] * b1, 0.0);
    }
    f.p()->numbarvar = 0;
    f.p()->barmat = nullptr;
    mosm_free(&bm);
  }
}

}  // namespace

namespace {

// The basic part of the row certificate: the same y, every listed row
// basic.
TEST(PrslvLindep, BasicCertificate)
{
  for (bool glu : {false, true}) {
    Lp lp = equalities({{1.0, 1.0, 1.0}, {1.0, 1.0, 3.0}});
    PresolveFixture f(lp);
    Solution b(lp.m(), lp.n());
    prslv_sol &sol = f.sol();
    bind_basic(sol, b);
    ASSERT_EQ(check(f, glu), 0);
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(sol.basprosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(sol.bassolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_EQ(b.y, f.kept().y) << glu;
    CertCheck c = primal_certificate(lp, b);
    EXPECT_LE(c.residual, 1e-9) << glu;
    EXPECT_NEAR(c.value, 2.0, 1e-9) << glu;
  }
}

}  // namespace
