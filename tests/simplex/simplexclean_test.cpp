// The clean-up run of the classic simplex driver (hot-start kinds 7 to 9):
// its progress codes, the dual objective, the choice of the next simplex,
// and whole runs from optimal, spoiled and slack starts and from
// certificates, each result judged by the shared checker and the basis
// check.
#include "simplex/simplexclean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "columns.h"
#include "common/checker.h"
#include "cpub/sysenv.h"
#include "rowproblem.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::columns_of;
using simplextest::Env;
using simplextest::make;
using simplextest::read;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double kInfB = 1e30;

struct Point {
  Solution sol;
  std::vector<int32_t> skc, skx, basis;
  int32_t trmcode = -1;
  int32_t iterations = 0;
  std::vector<int32_t> codes;  // progress codes seen
};

int32_t record(void *handle, int32_t code, const simplexstatt *)
{
  static_cast<Point *>(handle)->codes.push_back(code);
  return 0;
}

// Runs the driver on a minimization: cold (optimizer 1 or 2) without a
// start, else the clean-up of the given kind from the start's keys, values
// and duals with the given solution status.
Point solve(const Problem &p, int32_t optimizer, const Point *start = nullptr, int32_t kind = 0,
            int32_t given = 0, int32_t bioptimizer = 0)
{
  Env env;
  const int32_t m = p.numcon, n = p.numvar;
  Columns cols(env.sys, m, columns_of(p));
  simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), p.cfix);
  Point r;
  Solution &s = r.sol;
  if (start) {
    s = start->sol;
    r.skc = start->skc;
    r.skx = start->skx;
  } else {
    s = simplextest::zero_solution(m, n);
    r.skc.assign(m, 0);
    r.skx.assign(n, 0);
  }
  s.snx.assign(n, 0.0);
  r.basis.assign(m, 0);
  simplexsolt sol{
      0,          given,        r.skc.data(), r.skx.data(), s.xc.data(),  s.xx.data(),
      s.y.data(), s.slc.data(), s.suc.data(), s.slx.data(), s.sux.data(), r.basis.data(),
      0.0,        0.0};
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = optimizer;
  par.hotstart = kind;
  par.bioptimizer = bioptimizer;
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  stat.progress = record;
  stat.progresshandle = &r;
  simplex_optimize(env.sys, &par, &stat, &prob, start ? 1 : 0, &sol);
  s.prosta = sol.prosta;
  s.solsta = sol.solsta;
  r.trmcode = stat.trmcode;
  r.iterations = stat.iter[1] + stat.iter[2];
  return r;
}

void expect_optimal(const Problem &p, const Point &r, double optimum, const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, 1) << what << " trmcode " << r.trmcode;
  EXPECT_EQ(r.sol.prosta, 1) << what;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-8 * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, 1e-8 * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-9), "") << what;
}

// min -x1 - x2, x1 + 2x2 <= 4, 3x1 + x2 <= 6, x >= 0: x = (1.6, 1.2).
Problem two_rows()
{
  return make(2, {-1, -1},
              {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
              {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
}

// The slack basis at the point with every variable at its lower bound (0
// when it has none), with zero duals.
Point slack_start(const Problem &p)
{
  Point start;
  start.skc.assign(p.numcon, ZLM_SK_BAS);
  start.skx.assign(p.numvar, ZLM_SK_LOW);
  start.sol.xc.assign(p.numcon, 0.0);
  start.sol.xx.assign(p.numvar, 0.0);
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.bkx[j] != ZLM_BK_FR && p.bkx[j] != ZLM_BK_UP) start.sol.xx[j] = p.blx[j];
  for (size_t e = 0; e < p.aval.size(); ++e)
    start.sol.xc[p.asubi[e]] += p.aval[e] * start.sol.xx[p.asubj[e]];
  start.sol.y.assign(p.numcon, 0.0);
  start.sol.slc.assign(p.numcon, 0.0);
  start.sol.suc.assign(p.numcon, 0.0);
  start.sol.slx.assign(p.numvar, 0.0);
  start.sol.sux.assign(p.numvar, 0.0);
  return start;
}

TEST(SimplexClean, MapsTheProgressCodesOfTheInnerRuns)
{
  const int32_t table[][2] = {{52, 62}, {53, 90}, {54, 90}, {55, 63}, {56, 64}, {57, 65},
                              {58, 90}, {59, 90}, {60, 66}, {61, 67}, {50, 90}, {90, 90}};
  Point seen;
  simplexcleanpairt pair{&seen, record};
  for (const auto &row : table) {
    EXPECT_EQ(simplex_cleancode(row[0]), row[1]) << row[0];
    EXPECT_EQ(simplex_cleancallback(&pair, row[0], nullptr), 0);
    EXPECT_EQ(seen.codes.back(), row[1]);
  }
  // The caller's answer comes back unchanged; no function answers 0.
  simplexcleanpairt stop{nullptr, [](void *, int32_t, const simplexstatt *) { return 3; }};
  EXPECT_EQ(simplex_cleancallback(&stop, 55, nullptr), 3);
  simplexcleanpairt none{nullptr, nullptr};
  EXPECT_EQ(simplex_cleancallback(&none, 55, nullptr), 0);
}

// The dual objective of the optimum of two_rows: y = (-0.4, -0.2) and the
// costs give b'y = -2.8 through the upper bounds of the basic-free rows'
// duals; the status argument decides which parts of a wrong-signed dual
// value count at a bound.
TEST(SimplexClean, DualObjectiveCountsTheBoundsTheDualsPressOn)
{
  Env env;
  const Problem p = two_rows();
  Columns cols(env.sys, 2, columns_of(p));
  simplexparamt par;
  simplex_default_settings(&par);
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  const std::vector<double> y{-0.4, -0.2};
  const std::vector<int32_t> atupper{ZLM_SK_UPR, ZLM_SK_UPR}, basic{ZLM_SK_BAS, ZLM_SK_BAS};
  auto dobj = [&](int32_t status, const std::vector<double> &yy, const int32_t *skc,
                  const int32_t *skx) {
    return simplex_dualobj(env.sys, 0, &par, &stat, status, 2, 2, 1e-9, nullptr, p.c.data(), 1.5,
                           cols.a, p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(),
                           p.blx.data(), p.bux.data(), yy.data(), skc, nullptr, skx, nullptr,
                           nullptr, nullptr);
  };
  // Rows at their upper bounds with duals -0.4 and -0.2, basic columns.
  EXPECT_NEAR(dobj(3, y, atupper.data(), basic.data()), 1.5 - 2.8, 1e-12);
  // Without status keys the same by the signs.
  EXPECT_NEAR(dobj(3, y, nullptr, nullptr), 1.5 - 2.8, 1e-12);
  // A positive row dual at an upper bound: the whole value in phase 0, its
  // (empty) negative part in phase 3.
  const std::vector<double> wrong{0.5, -0.2};
  EXPECT_NEAR(dobj(0, wrong, atupper.data(), basic.data()), 1.5 + 2.0 - 1.2, 1e-12);
  EXPECT_NEAR(dobj(3, wrong, atupper.data(), basic.data()), 1.5 - 1.2, 1e-12);
}

TEST(SimplexClean, ChoosesTheNextSimplexFromTheMeasurement)
{
  struct Case {
    simplexcleanmeasuret ms;
    double ymax;
    int32_t choice;
  };
  const double tp = 1e-6, td = 1e-6;
  const Case cases[] = {
      {{1.0, 0.0, 0.0, 3, 0}, 1.0, 2},   // only primal infeasible: dual
      {{0.0, 1.0, 0.0, 0, 4}, 1.0, 1},   // only dual infeasible: primal
      {{1.0, 2.0, 2.0, 2, 2}, 1.0, 2},   // the dual part is repaired by flips
      {{0.5, 0.2, 0.0, 1, 3}, 1.0, 1},   // small sums, more dual infeasibilities
      {{0.5, 0.2, 0.0, 3, 1}, 1.0, 2},   // small sums, more primal ones
      {{0.5, 0.2, 0.0, 3, 1}, 1e5, 1},   // large duals favour the primal
      {{5.0, 1.0, 0.0, 1, 2}, 1.0, 1},   // 5 * 1 <= 1 * 8
      {{10.0, 1.0, 0.0, 1, 2}, 1.0, 2},  // 10 * 1 > 1 * 8
      {{10.0, 1.0, 0.0, 3, 1}, 1.0, 2},  // 10 * 27 > 1 * 1
      {{10.0, 1.0, 0.0, 3, 1}, 1e7, 1},  // weighted by ymax / 1e4
  };
  for (const Case &c : cases)
    EXPECT_EQ(simplex_cleanchooseoptimizer(tp, td, c.ymax, &c.ms), c.choice);
}

// From the optimum's own basis, values and duals every kind reports the
// optimum without an iteration; from a start whose values are spoiled and
// whose duals are missing, kind 9 recomputes both from the basis, and kinds
// 7 and 8 finish with a run.
TEST(SimplexClean, FinishesFromOptimalAndSpoiledStarts)
{
  struct Named {
    const char *name;
    Problem p;
    double optimum;
  };
  const Named problems[] = {
      {"two rows", two_rows(), -2.8},
      {"afiro", read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz"), -464.753142857},
      {"adlittle", read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/adlittle.mps.gz"),
       225494.963162},
      {"e226", read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/e226.mps.gz"), -11.638929066371},
      {"scfxm1", read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/scfxm1.mps.gz"), 18416.7590283},
  };
  for (const Named &pr : problems) {
    const Point cold = solve(pr.p, 2);
    expect_optimal(pr.p, cold, pr.optimum, std::string(pr.name) + " cold");
    for (int32_t kind : {7, 8, 9}) {
      const std::string what = std::string(pr.name) + " kind " + std::to_string(kind);
      const Point again = solve(pr.p, 0, &cold, kind);
      expect_optimal(pr.p, again, pr.optimum, what + " from the optimum");
      EXPECT_EQ(again.iterations, 0) << what;
      Point spoiled = cold;
      for (double &v : spoiled.sol.xx) v = v * 1.01 + 1e-3;
      for (double &v : spoiled.sol.xc) v = v * 0.99 - 1e-3;
      for (auto *v :
           {&spoiled.sol.y, &spoiled.sol.slc, &spoiled.sol.suc, &spoiled.sol.slx, &spoiled.sol.sux})
        std::fill(v->begin(), v->end(), 0.0);
      const Point fixed = solve(pr.p, 0, &spoiled, kind);
      expect_optimal(pr.p, fixed, pr.optimum, what + " from a spoiled start");
      if (kind == 9) EXPECT_EQ(fixed.iterations, 0) << what;
    }
  }
}

// From the slack basis at the zero point (not optimal) every kind ends at
// the optimum, whichever simplex kind 9 is told to take next.
TEST(SimplexClean, FinishesFromTheSlackBasis)
{
  const Problem problems[] = {two_rows(),
                              read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz")};
  const double optimum[] = {-2.8, -464.753142857};
  for (int32_t t = 0; t < 2; ++t) {
    const Problem &p = problems[t];
    const Point start = slack_start(p);
    for (int32_t kind : {7, 8, 9})
      for (int32_t bi : {0, 1, 2}) {
        const std::string what = "problem " + std::to_string(t) + " kind " + std::to_string(kind) +
                                 " bioptimizer " + std::to_string(bi);
        const Point r = solve(p, 0, &start, kind, 0, bi);
        expect_optimal(p, r, optimum[t], what);
      }
  }
}

// A start with a superbasic variable makes the first cycle run the primal
// simplex, whose progress reaches the caller under the clean-up's codes.
TEST(SimplexClean, ReportsTheFirstCycleUnderItsOwnCodes)
{
  const Problem p = two_rows();
  Point start = slack_start(p);
  start.skx[0] = ZLM_SK_SUPBAS;
  start.sol.xx[0] = 0.5;
  start.sol.xc = {0.5, 1.5};
  const Point r = solve(p, 0, &start, 7);
  expect_optimal(p, r, -2.8, "superbasic start");
  bool clean = false, plain = false;
  for (int32_t code : r.codes) {
    if (code >= 62 && code <= 67) clean = true;
    if (code >= 52 && code <= 61) plain = true;
  }
  EXPECT_TRUE(clean);
  EXPECT_FALSE(plain);
}

// The superbasic push: columns whose rows are all superbasic move onto a
// bound as far as those rows allow, the last recorded of the longest
// columns first; a free column moves part of the way and leaves its row at
// the bound that stopped it; a column touching a basic row stays.
TEST(SimplexClean, PushesSuperbasicColumnsOntoBounds)
{
  Env env;
  const double inf = kInfB;
  {
    // x0 + x1 in [0, 10] at 3, both in [0, 5] at 1 and 2: x1 goes up to 5
    // (the row allows 7), then x0 to 5 (the row allows 4 more).
    Columns cols(env.sys, 1, {{{0, 1.0}}, {{0, 1.0}}});
    const int32_t bkc[] = {ZLM_BK_RA}, bkx[] = {ZLM_BK_RA, ZLM_BK_RA};
    const double blc[] = {0.0}, buc[] = {10.0}, blx[] = {0.0, 0.0}, bux[] = {5.0, 5.0};
    int32_t skc[] = {ZLM_SK_SUPBAS}, skx[] = {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
    int32_t skc0[] = {ZLM_SK_SUPBAS}, skx0[] = {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
    double xc[] = {3.0}, xx[] = {1.0, 2.0};
    EXPECT_EQ(simplex_cleanpush(1e-6, 1, 2, cols.a, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0,
                                skx0, xc, xx),
              2);
    EXPECT_EQ(xx[0], 5.0);
    EXPECT_EQ(xx[1], 5.0);
    EXPECT_EQ(xc[0], 10.0);
    EXPECT_EQ(skx[0], ZLM_SK_UPR);
    EXPECT_EQ(skx0[1], ZLM_SK_UPR);
    EXPECT_EQ(skc[0], ZLM_SK_SUPBAS);
  }
  {
    // A free x0 at 2 alone in a row in [0, 4]: the second pass moves it
    // down by 2 and the row lands on its lower bound.
    Columns cols(env.sys, 1, {{{0, 1.0}}});
    const int32_t bkc[] = {ZLM_BK_RA}, bkx[] = {ZLM_BK_FR};
    const double blc[] = {0.0}, buc[] = {4.0}, blx[] = {-inf}, bux[] = {inf};
    int32_t skc[] = {ZLM_SK_SUPBAS}, skx[] = {ZLM_SK_SUPBAS};
    int32_t skc0[] = {ZLM_SK_SUPBAS}, skx0[] = {ZLM_SK_SUPBAS};
    double xc[] = {2.0}, xx[] = {2.0};
    EXPECT_EQ(simplex_cleanpush(1e-6, 1, 1, cols.a, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0,
                                skx0, xc, xx),
              1);
    EXPECT_EQ(xx[0], 0.0);
    EXPECT_EQ(xc[0], 0.0);
    EXPECT_EQ(skc[0], ZLM_SK_LOW);
    EXPECT_EQ(skx[0], ZLM_SK_SUPBAS);
  }
  {
    // The row is basic: nothing moves.
    Columns cols(env.sys, 1, {{{0, 1.0}}});
    const int32_t bkc[] = {ZLM_BK_RA}, bkx[] = {ZLM_BK_RA};
    const double blc[] = {0.0}, buc[] = {4.0}, blx[] = {0.0}, bux[] = {3.0};
    int32_t skc[] = {ZLM_SK_BAS}, skx[] = {ZLM_SK_SUPBAS};
    int32_t skc0[] = {ZLM_SK_BAS}, skx0[] = {ZLM_SK_SUPBAS};
    double xc[] = {2.0}, xx[] = {2.0};
    EXPECT_EQ(simplex_cleanpush(1e-6, 1, 1, cols.a, bkc, blc, buc, bkx, blx, bux, skc, skx, skc0,
                                skx0, xc, xx),
              0);
    EXPECT_EQ(xx[0], 2.0);
    EXPECT_EQ(skx[0], ZLM_SK_SUPBAS);
  }
}

// An interior start (every row and column superbasic, no basis at all):
// the push, then the runs, end at the optimum.
TEST(SimplexClean, FinishesFromAnInteriorStart)
{
  const Problem p = two_rows();
  for (int32_t kind : {7, 8, 9}) {
    Point start = slack_start(p);
    start.skc.assign(2, ZLM_SK_SUPBAS);
    start.skx.assign(2, ZLM_SK_SUPBAS);
    start.sol.xx = {0.5, 0.5};
    start.sol.xc = {1.5, 2.0};
    const Point r = solve(p, 0, &start, kind);
    expect_optimal(p, r, -2.8, "interior start kind " + std::to_string(kind));
  }
}

// A certificate handed in comes back as a certificate: the cost shift keeps
// the dual simplex on the infeasible problem's ray, the bound zeroing keeps
// the primal simplex on the unbounded problem's direction.
TEST(SimplexClean, ReturnsCertificatesFromCertificates)
{
  struct Case {
    const char *name;
    Problem p;
    int32_t optimizer, solsta;
  };
  const Case cases[] = {
      // x1 + x2 >= 5 with 0 <= x <= 1.
      {"boxed infeasible",
       make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInfB}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1, 1}),
       2, 5},
      // min -x1 with x1 - x2 <= 1, x >= 0: unbounded along (1, 1).
      {"unbounded",
       make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 1}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInfB, kInfB}),
       1, 6},
  };
  for (const Case &c : cases) {
    const Point cold = solve(c.p, c.optimizer);
    ASSERT_EQ(cold.sol.solsta, c.solsta) << c.name;
    const Point r = solve(c.p, 0, &cold, 9, c.solsta);
    EXPECT_EQ(r.sol.prosta, c.solsta == 5 ? 4 : 5) << c.name;
    ASSERT_EQ(r.sol.solsta, c.solsta) << c.name << " trmcode " << r.trmcode;
    const zolmatest::Check k = zolmatest::check(c.p, r.sol, 0.0, 1e-9);
    EXPECT_LE(k.pviol, 1e-9) << c.name;
    EXPECT_LE(k.dviol, 1e-9) << c.name;
    if (c.solsta == 5)
      EXPECT_GT(k.dobj, 1e-9) << c.name;
    else
      EXPECT_LT(k.pobj, -1e-9) << c.name;
  }
}

// A slack basis start at the zero point with zero duals, claimed to be a
// certificate of infeasibility: the shifted costs are all zero, for which
// that start is optimal. The first cycle's measurement is made against the
// shifted costs and must not be reported as the problem's optimum.
TEST(SimplexClean, DoesNotReportTheShiftedProblemOptimal)
{
  const Problem p = two_rows();
  const Point start = slack_start(p);
  for (int32_t kind : {7, 9}) {
    const Point r = solve(p, 0, &start, kind, 5);
    if (r.sol.solsta == 1) {
      expect_optimal(p, r, -2.8, "claimed certificate");
    } else {
      EXPECT_EQ(r.sol.solsta, 0) << kind;
      EXPECT_EQ(r.sol.prosta, 0) << kind;
    }
  }
}

TEST(SimplexCleanDeathTest, RefusesAnUnknownBioptimizer)
{
  const Problem p = two_rows();
  const Point start = slack_start(p);
  EXPECT_DEATH(solve(p, 0, &start, 9, 0, 3), "");
}

}  // namespace
