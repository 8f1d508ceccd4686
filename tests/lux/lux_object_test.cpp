// The lux object itself: creation state, options checks of the
// factorization with their fixed work counts, loading rules (drop tolerance,
// NaN, reserved space, singleton stack, row order), the file kernels' fixed
// work and line moves, the triangular completion, column singletons fixed in
// advance, accessors in the wrong state, timer slots and the small routines.
#include <limits>

#include "cpub/fatal_expect.h"
#include "lux_fixture.h"

namespace {

TEST(LuxObject, FreshAndEmptyFactorizations)
{
  luxholder<double> h(10);
  EXPECT_TRUE(lux_isfactored(h.lu));
  EXPECT_EQ(lux_getdim(h.lu), 0);
  int64_t work = -1;
  ASSERT_EQ(lux_startinput(h.lu, 0, 0, &work), 0);
  ASSERT_EQ(lux_endinput(h.lu, &work), 0);
  EXPECT_EQ(work, 0);
  EXPECT_EQ(h.lu->state, LUX_LOADED);
  EXPECT_EQ(lux_factor(h.lu, &work), 0);
  EXPECT_EQ(work, 896);
  EXPECT_TRUE(lux_isfactored(h.lu));
  // Every solve of dimension 0 reports no work; the packed U solve runs its
  // empty search.
  luxbuffers<double> buf(h.lu);
  double x = 0.0;
  EXPECT_EQ(lux_solvedense(h.lu, 1, &x, &x, buf.dense.size(), buf.dense.data(), &work), 0);
  EXPECT_EQ(work, 0);
  int32_t nb = 0, nx = -1, idx = 0;
  EXPECT_EQ(lux_usolverow(h.lu, 1, 0.0, &nb, &x, &idx, &nx, &x, &idx, buf.index.size(),
                          buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work),
            0);
  EXPECT_EQ(nb, 0);
  EXPECT_EQ(nx, 0);
  EXPECT_EQ(work, 256);
}

TEST(LuxObject, OptionChecksOfTheFactorization)
{
  const testmatrix B = random_matrix(8, 2, 0.0, 1);
  struct {
    int32_t k;
    double value;
    int32_t expected;
  } cases[] = {{1, 1e-3, LUX_DROPTOL}, {3, 1.5, LUX_BADOPTION}, {3, -0.1, LUX_BADOPTION},
               {6, 2.0, LUX_BADOPTION}, {2, 0.0, LUX_BADOPTION}, {1, 1e-6, LUX_OK}};
  for (const auto &c : cases) {
    luxholder<double> h(B.n);
    lux_putdparam(h.lu, c.k, c.value);
    int64_t work = 0;
    lux_startinput(h.lu, B.n, 0, &work);
    for (int32_t j = 0; j < B.n; ++j)
      lux_putcolsd(h.lu, 1, std::vector<int32_t>{int32_t(B.rows[j].size())}.data(),
                   B.rows[j].data(), B.vals[j].data(), &work);
    lux_endinput(h.lu, &work);
    EXPECT_EQ(lux_factor(h.lu, &work), c.expected) << "option " << c.k << " = " << c.value;
    if (c.expected != LUX_OK) {
      EXPECT_EQ(work, 1280);
      EXPECT_EQ(h.lu->state, LUX_RUNNING);
    }
  }
}

TEST(LuxObject, LoadingRules)
{
  luxholder<ddnum> h(6);
  int64_t work = 0;
  ASSERT_EQ(lux_startinput(h.lu, 4, 0, &work), 0);
  EXPECT_EQ(h.lu->colcap, 40);  // hint 0: ten entries per column
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Column 0: all below the drop tolerance; column 1: one kept entry among a
  // NaN and a tiny one; column 2: three entries given out of row order.
  std::vector<int32_t> counts{2, 3, 3};
  std::vector<int32_t> rows{0, 1, 3, 2, 0, 3, 1, 0};
  std::vector<double> vals{1e-30, -1e-25, nan, 5.0, 1e-30, 4.0, 2.0, 1.0};
  ASSERT_EQ(lux_putcolsd(h.lu, 3, counts.data(), rows.data(), vals.data(), &work), 0);
  EXPECT_EQ(h.lu->colnnz[0], 0);
  EXPECT_EQ(h.lu->colsize[0], 2);
  EXPECT_EQ(h.lu->colnnz[1], 1);
  EXPECT_EQ(h.lu->colsize[1], 4);
  ASSERT_EQ(h.lu->ncolsingles, 1);
  EXPECT_EQ(h.lu->colsingles[0], 1);
  ASSERT_EQ(lux_endinput(h.lu, &work), 0);  // column 3 never loaded: empty
  EXPECT_EQ(h.lu->annz, 4);
  EXPECT_DOUBLE_EQ(h.lu->dstat[3], 1.0);
  EXPECT_DOUBLE_EQ(h.lu->dstat[4], 5.0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t q = 1; q < h.lu->rownnz[i]; ++q)
      EXPECT_LT(h.lu->rowcol[h.lu->rowbeg[i] + q - 1], h.lu->rowcol[h.lu->rowbeg[i] + q]);
  EXPECT_EQ(lux_factor(h.lu, &work), LUX_RANKDEF);
}

TEST(LuxObject, FileKernels)
{
  luxholder<double> h(8);
  int64_t work = -1;
  EXPECT_EQ(lux_growcolfile(h.lu, 0, &work), 0);  // nothing to do
  EXPECT_EQ(work, 0);
  EXPECT_EQ(lux_growrowfile(h.lu, 16, &work), 0);
  EXPECT_EQ(work, 12384);
  EXPECT_EQ(lux_growlcolfile(h.lu, 16, &work), 0);
  EXPECT_EQ(work, 8256);
  EXPECT_EQ(lux_growetafile(h.lu, 16, &work), 0);
  EXPECT_EQ(work, 8256);
  EXPECT_FATAL(lux_growrowfile(h.lu, 16, &work), "Assertion failed");

  // Rows 0, 1, 2 of reserve 1, 2, 4 holding 1, 2, 3 entries.
  std::vector<int32_t> counts{1, 1, 1, 1, 1, 1};
  std::vector<int32_t> rows{0, 1, 1, 2, 2, 2};
  std::vector<double> vals{1, 2, 3, 4, 5, 6};
  lux_startinput(h.lu, 6, 0, &work);
  lux_putcolsd(h.lu, 6, counts.data(), rows.data(), vals.data(), &work);
  lux_endinput(h.lu, &work);
  luxt<double> *lu = h.lu;
  ASSERT_EQ(lu->rowbeg[1], 1);
  lux_growrowfile(lu, 64, &work);
  // Middle row: moves to the end; its room goes to row 0.
  lux_moverow(lu, 1, 8, &work);
  EXPECT_EQ(lu->rowlast, 1);
  EXPECT_EQ(lu->rowsize[0], lu->rowbeg[2] - lu->rowbeg[0]);
  EXPECT_EQ(lu->rowval[lu->rowbeg[1] + 1], 3.0);
  // Last row: only its reserve grows.
  int64_t beg = lu->rowbeg[1];
  lux_moverow(lu, 1, 16, &work);
  EXPECT_EQ(work, 128);
  EXPECT_EQ(lu->rowbeg[1], beg);
  EXPECT_EQ(lu->rowused, beg + 16);
  // First row: its successor slides down to start 0.
  lux_moverow(lu, 0, 4, &work);
  EXPECT_EQ(lu->rowfirst, 2);
  EXPECT_EQ(lu->rowbeg[2], 0);
  EXPECT_EQ(lu->rowval[2], 6.0);
  // Cross references hold through the moves.
  for (int32_t j = 0; j < 6; ++j) {
    int64_t p = lu->colbeg[j];
    int32_t i = lu->colrow[p];
    EXPECT_EQ(lu->rowpos[lu->rowbeg[i] + lu->colpos[p]], 0);
    EXPECT_EQ(lu->rowcol[lu->rowbeg[i] + lu->colpos[p]], j);
  }
}

// A permuted upper triangular basis with option 7: the column file keeps U
// as loaded, L stays empty.
TEST(LuxObject, TriangularCompletionKeepsTheColumnFile)
{
  const int32_t n = 5;
  const int32_t perm[n] = {3, 0, 4, 1, 2};
  testmatrix B(n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i <= j; ++i) B.add(perm[i], j, i == j ? 2.0 : 0.5);
  luxholder<double> h(n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  EXPECT_EQ(lux_getiparam(h.lu, 7), 1);
  int64_t l = 0, u = 0;
  lux_getlnnz(h.lu, &l);
  lux_getunnz(h.lu, &u);
  EXPECT_EQ(l, n);
  EXPECT_EQ(u, B.nnz());
  EXPECT_EQ(lux_getstat(h.lu, 6), n);
  luxbuffers<double> buf(h.lu);
  std::vector<double> b{1, 2, 3, 4, 5}, x(n);
  int64_t work = 0;
  for (int32_t flag : {1, 0}) {
    lux_solvedense(h.lu, flag, b.data(), x.data(), buf.dense.size(), buf.dense.data(), &work);
    EXPECT_LT(residual(B, x, b, flag != 1), 1e-15);
  }
  // A permuted lower triangular basis is column singletons too, taken from
  // the last column; a row singleton over columns of two entries needs the
  // second phase, whose pivot column becomes an L column.
  testmatrix Lt(n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i) Lt.add(perm[i], j, i == j ? 2.0 : 0.5);
  luxholder<double> g(n);
  ASSERT_EQ(g.factor(Lt), LUX_OK);
  EXPECT_EQ(lux_getstat(g.lu, 6), n);
  testmatrix R(3);
  R.add(0, 0, 2.0);
  R.add(1, 0, 1.0);
  R.add(1, 1, 1.0);
  R.add(2, 1, 2.0);
  R.add(1, 2, 3.0);
  R.add(2, 2, 1.0);
  luxholder<double> r(3);
  ASSERT_EQ(r.factor(R), LUX_OK);
  EXPECT_EQ(lux_getiparam(r.lu, 7), 0);
  EXPECT_EQ(lux_getstat(r.lu, 7), 1);
  EXPECT_FALSE(lux_lisempty(r.lu));
  luxbuffers<double> rbuf(r.lu);
  std::vector<double> rb{1, 2, 3}, rx(3);
  lux_solvedense(r.lu, 1, rb.data(), rx.data(), rbuf.dense.size(), rbuf.dense.data(), &work);
  EXPECT_LT(residual(R, rx, rb, false), 1e-15);
}

TEST(LuxObject, PivotSingletonsInAdvance)
{
  testmatrix B(3);
  B.add(0, 0, 2.0);  // singleton
  B.add(1, 1, 3.0);
  B.add(2, 1, 1.0);
  B.add(2, 2, 4.0);
  B.add(1, 2, 1.0);
  luxholder<double> h(3);
  int64_t work = 0;
  lux_startinput(h.lu, 3, 0, &work);
  for (int32_t j = 0; j < 3; ++j) {
    int32_t c = static_cast<int32_t>(B.rows[j].size());
    lux_putcolsd(h.lu, 1, &c, B.rows[j].data(), B.vals[j].data(), &work);
  }
  lux_endinput(h.lu, &work);
  int32_t bad = 1;
  EXPECT_EQ(lux_pivotsingletons(h.lu, 1, &bad, &work), LUX_NOTSINGLETON);
  int32_t good = 0;
  EXPECT_EQ(lux_pivotsingletons(h.lu, 1, &good, &work), 0);
  EXPECT_EQ(lux_getnumpivots(h.lu), 1);
  ASSERT_EQ(lux_factor(h.lu, &work), 0);
  int32_t count = 0, rows[3], cols[3];
  lux_getpivotseq(h.lu, &count, rows, cols);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(cols[0], 0);
  double piv = 0.0;
  int32_t row = -1;
  EXPECT_EQ(lux_getpivot(h.lu, 0, &row, &piv), 0);
  EXPECT_EQ(row, 0);
  EXPECT_DOUBLE_EQ(piv, 2.0);
}

TEST(LuxObject, AccessorsNeedTheFactoredState)
{
  luxholder<double> h(4);
  int64_t work = 0, out = -5;
  double d = -5.0;
  lux_startinput(h.lu, 2, 0, &work);
  EXPECT_EQ(lux_getlnnz(h.lu, &out), LUX_BADSTATE);
  EXPECT_EQ(lux_getannz(h.lu, &out), LUX_BADSTATE);
  EXPECT_EQ(lux_getlmax(h.lu, &d), LUX_BADSTATE);
  EXPECT_EQ(lux_getminpivot(h.lu, &d), LUX_BADSTATE);
  EXPECT_EQ(out, -5);
  EXPECT_EQ(d, -5.0);
  double v = 1.0;
  int32_t r = 0;
  EXPECT_FATAL(lux_putcol(h.lu, 3, &r, &v, &work), "Assertion failed");
}

TEST(LuxSmallRoutines, NextPowerOfTwoSumsAndTimers)
{
  struct {
    int32_t n, p;
  } pow2[] = {{0, 0}, {1, 1}, {5, 8}, {64, 64}, {-3, 1}, {1 << 30, 1 << 30}};
  for (const auto &c : pow2) EXPECT_EQ(lux_nextpow2(nullptr, c.n), c.p) << c.n;
  luxholder<double> h(2);
  const int32_t big[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
  EXPECT_EQ(lux_sumint(h.lu, 3, big), 3 * int64_t{INT32_MAX});
  EXPECT_EQ(lux_sumint(h.lu, -1, big), 0);
  lux_addtimer(h.lu, 0, 5, 1, 7);
  lux_addtimer(h.lu, 9, 5, 3, 7);
  lux_resettimers(h.lu);
  EXPECT_EQ(h.lu->timecalls[0], 1);
  EXPECT_EQ(h.lu->timecalls[9], 0);
  lux_addtimer(h.lu, 9, 11, 1, 40);
  EXPECT_EQ(h.lu->timecalls[9], 1);
  EXPECT_EQ(h.lu->timework[9], 40);
  EXPECT_EQ(h.lu->timeticks[9], 11);
  // With timing on, a factorization records its calls and work.
  lux_putiparam(h.lu, 1, 1);
  const testmatrix B = random_matrix(2, 1, 0.0, 3);
  ASSERT_EQ(h.factor(B), 0);
  EXPECT_EQ(h.lu->timecalls[16], 1);
  EXPECT_GT(h.lu->timework[16], 0);
}

}  // namespace
