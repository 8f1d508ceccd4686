// Basis renewal with artificials: a singular heading is completed with
// logicals, the removed variable is placed by the rules for its bound key,
// and the LU update codes reach one handler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/simplexartif.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

// Drives the basis repair and the LU response handler on a basis of three rows, small enough for
// each expected status and value to be worked out by hand. The fixture owns every array, and
// `repair()` packs pointers to them into one argument block, so a call changes the vectors that
// the test then reads. Tests edit those vectors first, then call the code with 2 as the simplex
// index, which also selects the `refactors` counter they check. Where the factors matter, the
// current heading is multiplied back against the solve.
void append(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Three rows; structural 0 = e0 + e1, structural 1 = e2, structural 2 = e1.
struct ArtifFixture : ::testing::Test {
  static constexpr int32_t m = 3, n = 3;
  // Must stay ahead of `cols`: members are initialized in declaration order, and `cols` is built
  // from this environment.
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  Columns cols{env.get(), m, {{{0, 1.0}, {1, 1.0}}, {{2, 1.0}}, {{1, 1.0}}}};
  lut *lu = nullptr;
  std::vector<int32_t> bkc = std::vector<int32_t>(m, ZLM_BK_FR);
  std::vector<double> cs{1.0, 2.0, 3.0}, blc = std::vector<double>(m, 0.0),
                      buc = std::vector<double>(m, 0.0);
  std::vector<int32_t> bkx{ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_LO};
  std::vector<double> c = std::vector<double>(n, 0.0), blx{0.0, 0.0, 0.0}, bux{10.0, 0.0, 0.0};
  std::vector<int32_t> skc = std::vector<int32_t>(m, ZLM_SK_LOW);
  std::vector<int32_t> skx{ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_LOW};
  std::vector<double> xc{5.0, 6.0, 7.0}, xx{9.0, 1.0, 0.0}, y = std::vector<double>(m, 0.0);
  // An entry below `m` is the logical of that row, and an entry k from `m` up is structural k - m.
  // Here 3, 3, 4 hold structural 0 twice, so the basis has rank 2 and a pivot is missing in row 0
  // or 1.
  std::vector<int32_t> heading{m + 0, m + 0, m + 1};
  std::vector<double> xb{9.0, 9.0, 1.0};
  std::vector<int32_t> iwork = std::vector<int32_t>(2 * m, 0), removed = std::vector<int32_t>(m, -1);
  std::vector<double> rhs = std::vector<double>(m, 0.0);
  // The -1 here and in `removed` is no valid count or variable, so a result that was never written
  // shows up in the checks.
  int32_t nart = -1, rhsflag = 0;
  simplexrepairt rep{};

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    ASSERT_EQ(ludat_create(env.get(), m, m, &lu), 0);
  }
  // Runs before the members are destroyed, so the environment still exists when the LU data is
  // freed.
  void TearDown() override { ludat_free(&lu); }
  // Takes the data pointers anew on each call, so tests may reassign the vectors in between. The
  // block stores `resety` before `usey`, the reverse of the parameter order.
  const simplexrepairt *repair(int32_t usey, int32_t resety)
  {
    rep = {m,          n,          cols.a,        bkc.data(),     cs.data(),      blc.data(),
           buc.data(), bkx.data(), c.data(),      blx.data(),     bux.data(),     skc.data(),
           skx.data(), xc.data(),  xx.data(),     y.data(),       heading.data(), xb.data(),
           resety,     usey,       lu,            &nart,          removed.data(), &rhsflag,
           rhs.data(), static_cast<int64_t>(iwork.size()), iwork.data(), 0, nullptr};
    return &rep;
  }
  // B x = b through the LU for b = (1, 2, 3), checked against the columns.
  void expect_factored_heading()
  {
    // With heading 3, 1, 4 the columns are e0 + e1, -e1 and e2, so x = (1, -1, 3) and the product
    // is (1, 1 + 1, 3).
    double b[m] = {1.0, 2.0, 3.0}, x[m] = {0.0, 0.0, 0.0}, ax[m] = {0.0, 0.0, 0.0};
    lufslv_solvedense(lu, b, x);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = heading[i];
      if (k < m) {
        // A logical's column is minus the unit vector of its row, hence the subtraction.
        ax[k] -= x[i];
      } else {
        for (int64_t e = cols.begin[k - m]; e < cols.end[k - m]; ++e)
          ax[cols.index[e]] += cols.value[e] * x[i];
      }
    }
    const double want[m] = {1.0, 2.0, 3.0};
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(ax[i], want[i], 1e-12);
  }
  // The one repaired position, its logical and the removed structural 0.
  int32_t repaired_position() const
  {
    // Stays -1 when no logical is in the heading; with several, the last position would win, so it
    // suits only headings with a single logical.
    int32_t at = -1;
    for (int32_t i = 0; i < m; ++i)
      if (heading[i] < m) at = i;
    return at;
  }
};

TEST_F(ArtifFixture, DuplicateColumnIsReplacedByALogical)
{
  simplex_insert_artificials(env.get(), &par, 2, &stat, repair(1, 0));
  ASSERT_EQ(stat.trmcode, 0);
  EXPECT_EQ(nart, 1);
  EXPECT_EQ(removed[0], m + 0);
  EXPECT_EQ(stat.refactors[2], 1);
  const int32_t at = repaired_position();
  // Which copy is dropped depends on the pivoting, so the test accepts both positions and derives
  // the rest from `at`.
  ASSERT_TRUE(at == 0 || at == 1);  // one of the two equal columns
  EXPECT_EQ(heading[1 - at], m + 0);
  const int32_t r = heading[at];
  EXPECT_TRUE(r == 0 || r == 1);
  EXPECT_EQ(skc[r], ZLM_SK_BAS);
  // The entering logical brings its own activity into the basis: 5 for row 0 or 6 for row 1, not
  // the 9 of the variable it replaces.
  EXPECT_EQ(xb[at], xc[r]);
  expect_factored_heading();
}

TEST_F(ArtifFixture, RemovedVariableIsPlacedByItsKey)
{
  // The duals `y` stay zero throughout, so `cost` is also the d that decides the side when `usey`
  // is 1. With `usey` 0 the value in `xb` decides alone.
  struct Case {
    int32_t bk;
    double lo, up, xbval, cost;
    int32_t usey;
    int32_t status;
    double value;
  } cases[] = {
      {ZLM_BK_RA, 0.0, 10.0, 9.0, 0.0, 1, ZLM_SK_UPR, 10.0},   // d = 0, nearer upper
      {ZLM_BK_RA, 0.0, 10.0, 9.0, 0.0, 0, ZLM_SK_SUPBAS, 9.0}, // clipped value inside
      {ZLM_BK_RA, 0.0, 10.0, 12.0, 0.0, 0, ZLM_SK_UPR, 10.0},
      {ZLM_BK_RA, 0.0, 10.0, 9.0, 1.0, 1, ZLM_SK_LOW, 0.0},    // d > 0
      {ZLM_BK_LO, 2.0, 0.0, 9.0, -1.0, 1, ZLM_SK_SUPBAS, 9.0}, // d < 0: no decision
      {ZLM_BK_LO, 2.0, 0.0, 1.0, -1.0, 0, ZLM_SK_LOW, 2.0},
      {ZLM_BK_UP, 0.0, 5.0, 1.0, -1.0, 1, ZLM_SK_UPR, 5.0},
      {ZLM_BK_FR, 0.0, 0.0, -4.0, 3.0, 1, ZLM_SK_SUPBAS, -4.0},
      {ZLM_BK_FX, 2.0, 2.0, 9.0, -3.0, 1, ZLM_SK_FIX, 2.0},
      {ZLM_BK_FX, 2.0, 2.0, 2.5, 0.0, 0, ZLM_SK_FIX, 2.0},
  };
  for (const Case &t : cases) {
    // The previous repair rewrote the heading and the status keys, so each case has to restore the
    // singular start.
    heading = {m + 0, m + 0, m + 1};
    skc.assign(m, ZLM_SK_LOW);
    skx = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_LOW};
    bkx[0] = t.bk;
    blx[0] = t.lo;
    bux[0] = t.up;
    c[0] = t.cost;
    // Both copies get the same value, so the outcome does not depend on which one is removed.
    xb = {t.xbval, t.xbval, 1.0};
    rhs.assign(m, 0.0);
    rhsflag = 0;
    simplex_insert_artificials(env.get(), &par, 2, &stat, repair(t.usey, 0));
    ASSERT_EQ(stat.trmcode, 0);
    EXPECT_EQ(skx[0], t.status) << t.bk << " " << t.usey << " " << t.xbval;
    EXPECT_EQ(xx[0], t.value) << t.bk << " " << t.usey << " " << t.xbval;
    if (t.bk == ZLM_BK_FX) {
      EXPECT_EQ(rhsflag, 1);
      // A variable fixed at 2 with column e0 + e1 adds 2 * (1, 1, 0) to the right-hand side.
      EXPECT_EQ(rhs, (std::vector<double>{2.0, 2.0, 0.0}));
    } else {
      EXPECT_EQ(rhsflag, 0);
    }
  }
}

TEST_F(ArtifFixture, DuplicateLogicalAndResetDuals)
{
  // Logical 0 twice: row 1 or 2 has no pivot and its logical enters.
  heading = {0, 0, m + 2};
  skx = {ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_BAS};
  skc = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_LOW};
  bkc[0] = ZLM_BK_LO;
  blc[0] = 1.5;
  y = {4.0, 4.0, 4.0};
  xb = {0.0, 0.0, 0.0};
  std::string out;
  par.logartificials = 1;
  par.deblev = 1;
  sysenv_setprintfunc(env.get(), 0, &out, append);
  simplex_insert_artificials(env.get(), &par, 2, &stat, repair(1, 1));
  // Restored before the first ASSERT, which could leave the test early while the environment still
  // pointed at the local `out`.
  sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print);
  ASSERT_EQ(stat.trmcode, 0);
  EXPECT_EQ(nart, 1);
  EXPECT_EQ(removed[0], 0);
  const int32_t r = heading[1];
  EXPECT_EQ(r, 2);  // row 1 is pivoted by structural 2
  // The dual goes from 4 to -3, which makes cs + y zero for the logical that is now basic.
  EXPECT_EQ(y[r], -cs[r]);
  EXPECT_EQ(skc[r], ZLM_SK_BAS);
  // The removed copy of logical 0 is placed at its lower bound (d = cs + y
  // > 0); the heading keeps the other copy.
  EXPECT_EQ(heading[0], 0);
  EXPECT_EQ(skc[0], ZLM_SK_LOW);
  EXPECT_EQ(xc[0], 1.5);
  EXPECT_NE(out.find("Inserted 1 artificials into the basis.\n"), std::string::npos);
  EXPECT_NE(out.find("Reseting y[2]="), std::string::npos);
  expect_factored_heading();
}

TEST_F(ArtifFixture, LuUpdateCodes)
{
  // Columns e0 + e1, e2 and -e1 are independent, so a renewal needs no artificial and must leave
  // the heading as it is.
  heading = {m + 0, m + 1, 1};
  skc = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW};
  int32_t refactored = -1;
  stat.trmcode = 0;
  // Code 19 is passed back and sets a termination code without renewing the factors, while code 0
  // below leaves everything as it was.
  EXPECT_EQ(simplex_handle_lresp(env.get(), &par, 2, &stat, repair(1, 0), 19, &refactored), 19);
  EXPECT_EQ(stat.trmcode, 5);
  EXPECT_EQ(refactored, 0);
  EXPECT_EQ(stat.refactors[2], 0);
  stat.trmcode = 0;
  EXPECT_EQ(simplex_handle_lresp(env.get(), &par, 2, &stat, repair(1, 0), 0, &refactored), 0);
  EXPECT_EQ(stat.trmcode, 0);
  EXPECT_EQ(stat.refactors[2], 0);
  for (int32_t code : {13, 14}) {
    // A stale nonzero code shows that a renewal clears `trmcode` itself.
    stat.trmcode = 7;
    simplex_handle_lresp(env.get(), &par, 2, &stat, repair(1, 0), code, &refactored);
    EXPECT_EQ(refactored, 1);
    EXPECT_EQ(stat.trmcode, 0);
    EXPECT_EQ(nart, 0);
    EXPECT_EQ(heading, (std::vector<int32_t>{m + 0, m + 1, 1}));
  }
  EXPECT_EQ(stat.refactors[2], 2);
  // Possible only after codes 13 and 14, since the earlier calls never factored this heading.
  expect_factored_heading();
  // The statement runs in a child process, so the changed print function does not reach this one.
  // Output goes to stderr because that is where the death test looks for the message.
  EXPECT_DEATH(
      {
        sysenv_setprintfunc(env.get(), 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        simplex_handle_lresp(env.get(), &par, 2, &stat, repair(1, 0), 3, nullptr);
      },
      "Unknown lresp: 3");
}

}  // namespace
