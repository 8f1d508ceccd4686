// Crash basis: all-logical fallbacks, nonsingular crash bases of full size
// for both methods, repair of dependent candidates, and the poor-factor
// check of the LU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexcrash.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using Vecs = std::vector<std::vector<std::pair<int32_t, double>>>;

// Every instance starts alike: rows fixed at zero with key LOW, columns ranged over [0, 10] with
// key SUPBAS and value 3, and -1 throughout the heading. The marks begin equal to the keys, so a
// test changes only the marks it is about. Member order matters, since cols and rows are built
// from m and n.
struct CrashProblem {
  int32_t m, n;
  Columns cols, rows;
  std::vector<int32_t> bkc, bkx, skc, skx, heading, rowmark, colmark;
  std::vector<double> blc, buc, blx, bux, xx;
  CrashProblem(sysenvt *env, int32_t rowcount, const Vecs &columns)
      : m(rowcount), n(static_cast<int32_t>(columns.size())), cols(env, m, columns),
        rows(env, n, transposed(m, columns)), bkc(m, ZLM_BK_FX), bkx(n, ZLM_BK_RA),
        skc(m, ZLM_SK_LOW), skx(n, ZLM_SK_SUPBAS), heading(m, -1), rowmark(m, ZLM_SK_LOW),
        colmark(n, ZLM_SK_SUPBAS), blc(m, 0.0), buc(m, 0.0), blx(n, 0.0), bux(n, 10.0),
        xx(n, 3.0)
  {
  }
};

struct CrashFixture : ::testing::Test {
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  lut *lu = nullptr;
  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
  }
  void TearDown() override { ludat_free(&lu); }
  // Returns the flag of simplex_crash, which is true on failure. Each call builds a new m by m LU,
  // so a pivoting rule or tolerance set in one case of a loop cannot reach the next. stat is not
  // reset here, so its termination code and counters carry over between calls.
  bool run(CrashProblem &p, uint32_t method)
  {
    ludat_free(&lu);
    EXPECT_EQ(ludat_create(env.get(), p.m, p.m, &lu), 0);
    const int32_t X = std::max(p.m, p.n);
    std::vector<int32_t> iwork(20 * (p.m + p.n) + 8 * X + 16, 0);
    std::vector<double> dwork(8 * p.m + 8, 0.0);
    return simplex_crash(env.get(), &par, &stat, p.m, p.n, p.cols.a, p.rows.a, p.bkc.data(),
                         p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data(),
                         p.heading.data(), p.skc.data(), p.skx.data(), p.xx.data(),
                         p.rowmark.data(), p.colmark.data(), nullptr, nullptr, lu,
                         static_cast<int64_t>(iwork.size()), iwork.data(),
                         static_cast<int64_t>(dwork.size()), dwork.data(), method);
  }
  // The heading is a basis of m distinct variables whose keys say basic, and
  // the LU solves with it.
  void expect_basis(const CrashProblem &p)
  {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(stat.trmcode, 0);
    std::vector<int32_t> sorted = p.heading;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    int32_t basic = 0;
    // A variable k below m is the logical of row k, and from m on it is column k - m: with m = 3,
    // k = 4 is column 1.
    for (int32_t k : p.heading) {
      ASSERT_LT(k, p.m + p.n);
      EXPECT_EQ(k < p.m ? p.skc[k] : p.skx[k - p.m], ZLM_SK_BAS) << k;
    }
    // The loop above shows that the variables in the heading are keyed basic. The count adds the
    // converse, that nothing outside the heading is, which holds only because the entries are
    // distinct.
    for (int32_t s : p.skc) basic += s == ZLM_SK_BAS;
    for (int32_t s : p.skx) basic += s == ZLM_SK_BAS;
    EXPECT_EQ(basic, p.m);
    std::vector<double> b(p.m), x(p.m, 0.0);
    for (int32_t i = 0; i < p.m; ++i) b[i] = 1.0 + i;
    // The solve receives b through a writable pointer, so the comparison uses a copy taken before
    // it.
    const std::vector<double> want = b;
    lufslv_solvedense(lu, b.data(), x.data());
    // Multiplying back through the columns the heading names tests the factor against the matrix
    // itself, so an LU that belongs to another heading would show up here.
    const std::vector<double> ax = basis_product(p.cols, p.m, p.heading.data(), x.data());
    for (int32_t i = 0; i < p.m; ++i) EXPECT_NEAR(ax[i], want[i], 1e-9);
  }
};

TEST_F(CrashFixture, AllLogicalBasisWhenNothingCanEnter)
{
  const Vecs cols = {{{0, 1.0}, {1, 2.0}}, {{1, 1e-4}, {2, -1e-5}}};
  // In the first case the marked rows leave no position for a column, in the second no column is
  // marked SUPBAS, and in the third column 1 is marked but its largest entry is only 1e-4.
  struct Case {
    std::vector<int32_t> rowmark, colmark;
  } cases[] = {
      {{ZLM_SK_SUPBAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS}, {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS}},
      {{ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW}, {ZLM_SK_LOW, ZLM_SK_LOW}},
      {{ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW}, {ZLM_SK_LOW, ZLM_SK_SUPBAS}},  // tiny entries
  };
  for (const Case &c : cases) {
    CrashProblem p(env.get(), 3, cols);
    p.rowmark = c.rowmark;
    p.colmark = c.colmark;
    EXPECT_FALSE(run(p, 6));
    EXPECT_EQ(p.heading, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p.skx, (std::vector<int32_t>{ZLM_SK_SUPBAS, ZLM_SK_SUPBAS}));
    expect_basis(p);
  }
}

TEST_F(CrashFixture, CrashBasesAreNonsingularAndFull)
{
  const Vecs triangular = {{{0, 2.0}, {1, 1.0}, {2, 1.0}}, {{1, 3.0}, {2, 1.0}}, {{2, 4.0}}};
  const Vecs dense = {{{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}},
                      {{0, 1.0}, {1, -1.0}, {2, 2.0}},
                      {{1, 3.0}, {2, 1.0}, {3, -2.0}},
                      {{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}},  // equal to column 0
                      {{3, 5.0}}};
  // min_structurals is a lower bound. For the triangular matrix it equals m, so the basis must
  // consist of columns alone. In the dense one columns 0 and 3 cannot both be basic; method 6 must
  // still place three columns, while one is enough for method 2.
  struct Case {
    const Vecs *cols;
    int32_t m;
    uint32_t method;
    int32_t min_structurals;
  } cases[] = {{&triangular, 3, 2, 3}, {&triangular, 3, 6, 3}, {&dense, 4, 2, 1},
               {&dense, 4, 6, 3}};
  for (const Case &c : cases) {
    CrashProblem p(env.get(), c.m, *c.cols);
    // stat is shared by the cases, so a code left by an earlier one would fail expect_basis.
    stat.trmcode = 0;
    EXPECT_FALSE(run(p, c.method));
    expect_basis(p);
    int32_t structurals = 0;
    for (int32_t k : p.heading) structurals += k >= p.m;
    EXPECT_GE(structurals, c.min_structurals) << c.m << " " << c.method;
    // Keys that are not basic are as on entry.
    for (int32_t s : p.skx) EXPECT_TRUE(s == ZLM_SK_BAS || s == ZLM_SK_SUPBAS);
    for (int32_t s : p.skc) EXPECT_TRUE(s == ZLM_SK_BAS || s == ZLM_SK_LOW);
  }
}

TEST_F(CrashFixture, MarkedRowLogicalComesFirst)
{
  const Vecs cols = {{{0, 2.0}, {1, 1.0}}, {{1, 3.0}}};
  CrashProblem p(env.get(), 3, cols);
  // Neither column has an entry in row 2, so only its own logical can cover that row.
  p.rowmark[2] = ZLM_SK_SUPBAS;
  EXPECT_FALSE(run(p, 6));
  EXPECT_EQ(p.heading[0], 2);
  expect_basis(p);
  EXPECT_EQ(p.skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
  EXPECT_GT(stat.refactors[0], 0);
}

TEST_F(CrashFixture, PoorFactorSwitchesThePivotingMode)
{
  const Vecs cols = {{{0, 0.5}}, {{1, 2e8}}};
  CrashProblem p(env.get(), 2, cols);
  ASSERT_EQ(ludat_create(env.get(), 2, 2, &lu), 0);
  // With m = 2 these are columns 0 and 1, so the basis is diagonal with 0.5 and 2e8, a spread of
  // 4e8. In the second problem below the spread is 4.
  const int32_t heading[2] = {2, 3};
  ASSERT_EQ(simplex_lufactor(env.get(), 2, 2, p.cols.a, heading, lu, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(simplex_improvelu(env.get(), lu), 1);
  EXPECT_EQ(ludat_getpivotrule(lu), 2);
  EXPECT_EQ(ludat_gettol(lu, LU_TOL_RELPIV), 0.001);
  ASSERT_EQ(simplex_lufactor(env.get(), 2, 2, p.cols.a, heading, lu, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(simplex_improvelu(env.get(), lu), 0);  // mode 2 factor under mode 2: not judged
  const Vecs fine = {{{0, 0.5}}, {{1, 2.0}}};
  CrashProblem q(env.get(), 2, fine);
  // The old LU is already in mode 2, where the answer is 0 whatever the factor looks like; only a
  // new one makes the last check depend on the matrix.
  ludat_free(&lu);
  ASSERT_EQ(ludat_create(env.get(), 2, 2, &lu), 0);
  ASSERT_EQ(simplex_lufactor(env.get(), 2, 2, q.cols.a, heading, lu, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(simplex_improvelu(env.get(), lu), 0);
}

}  // namespace

namespace {

TEST_F(CrashFixture, RefusedAllocationsLeaveTheBasisUntouchedAndLeakNothing)
{
  // The allocation limit of a debug environment refuses every allocation
  // after the first few: each step of the crash in turn.
  const Vecs cols = {{{0, 2.0}, {1, 1.0}}, {{1, 3.0}}};
  int32_t refused = 0;
  for (int64_t limit = 0; limit < 40; ++limit) {
    sysenvt *tight = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Under the smallest limits the environment itself may not come up, which says nothing about
    // the crash.
    if (!tight) continue;
    // The problem and the LU come from the unlimited environment, so the limit counts against what
    // is allocated through tight.
    CrashProblem p(env.get(), 2, cols);
    ludat_free(&lu);
    ASSERT_EQ(ludat_create(env.get(), 2, 2, &lu), 0);
    // Both arrays exceed the 112 and 24 that run() would use for m = n = 2, so a failure is not
    // due to short workspace.
    std::vector<int32_t> iwork(200, 0);
    std::vector<double> dwork(40, 0.0);
    const std::vector<int32_t> heading = p.heading, skc = p.skc, skx = p.skx;
    stat.trmcode = 0;
    const bool failed = simplex_crash(
        tight, &par, &stat, p.m, p.n, p.cols.a, p.rows.a, p.bkc.data(), p.blc.data(),
        p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data(), p.heading.data(), p.skc.data(),
        p.skx.data(), p.xx.data(), p.rowmark.data(), p.colmark.data(), nullptr, nullptr, lu,
        static_cast<int64_t>(iwork.size()), iwork.data(), static_cast<int64_t>(dwork.size()),
        dwork.data(), 6);
    if (failed) {
      ++refused;
      EXPECT_EQ(p.heading, heading) << limit;
      EXPECT_EQ(p.skc, skc) << limit;
      EXPECT_EQ(p.skx, skx) << limit;
    }
    // Checked after success and failure alike, since a crash that gives up midway must also
    // release what it had taken.
    EXPECT_EQ(sysenv_destroy(&tight), 0) << limit;
    // The first limit that lets the crash finish ends the search.
    if (!failed) break;
  }
  // Without this the test would pass even if no limit ever made the crash fail.
  EXPECT_GT(refused, 0);
}

}  // namespace
