// Column replacement, condition estimate, partial U solve and singular
// bases of the lux object: a sequence of replacements whose solves stay
// right against the current matrix, refused unstable updates that leave the
// factor intact, the estimate against the exact ‖B⁻¹‖₁, rank-deficient
// factorizations with their repair, and the progress function.
#include "cpub/fatal_expect.h"
#include "lux_fixture.h"

namespace {

template <class V>
class LuxUpdate : public ::testing::Test {};
using ValueTypes = ::testing::Types<double, ddnum>;
TYPED_TEST_SUITE(LuxUpdate, ValueTypes);

// Replaces column k of the factored basis by column a (dense by row).
template <class V>
int32_t replace(luxholder<V> &h, luxbuffers<V> &buf, int32_t k, const std::vector<double> &a,
                std::vector<unsigned char> &vwork, bool packed = false)
{
  const int32_t n = h.lu->dim;
  const V zero = fromdouble<V>(0.0);
  int64_t work = 0;
  // y: Uᵀ y = e_k (right-hand side by column, result by row).
  std::vector<V> ek(n, zero), y(n, zero);
  std::vector<int32_t> kidx{k}, yidx(n);
  ek[k] = fromdouble<V>(1.0);
  int32_t ny = 0;
  lux_usolve(h.lu, 0, 0.0, 1, ek.data(), kidx.data(), &ny, y.data(), yidx.data(), buf.index.size(),
             buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work);
  // Spike: L and the etas applied to a.
  std::vector<V> av(n, zero), spike(n, zero);
  std::vector<int32_t> aidx, sidx(n);
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != 0.0) {
      av[i] = fromdouble<V>(a[i]);
      aidx.push_back(i);
    }
  int32_t ns = 0;
  lux_lsolve(h.lu, 1, 0.0, static_cast<int32_t>(aidx.size()), av.data(), aidx.data(), &ns,
             spike.data(), sidx.data(), buf.index.size(), buf.index.data(), buf.zeroed.size(),
             buf.zeroed.data(), &work);
  if (!packed)
    return lux_replacecol(h.lu, k, ny, y.data(), yidx.data(), ns, spike.data(), sidx.data(), 0,
                          nullptr, vwork.size(), vwork.data(), &work);
  std::vector<V> yp(ny), sp(ns);
  for (int32_t t = 0; t < ny; ++t) yp[t] = y[yidx[t]];
  for (int32_t t = 0; t < ns; ++t) sp[t] = spike[sidx[t]];
  return lux_replacecolpacked(h.lu, k, ny, yp.data(), yidx.data(), ns, sp.data(), sidx.data(), 0,
                              nullptr, vwork.size(), vwork.data(), &work);
}

template <class V>
double worst_residual(luxholder<V> &h, luxbuffers<V> &buf, const testmatrix &B)
{
  const int32_t n = B.n;
  double worst = 0.0;
  std::vector<double> b(n);
  for (int32_t i = 0; i < n; ++i) b[i] = std::sin(1.0 + i);
  std::vector<V> bv(n), x(n);
  std::vector<int32_t> all(n);
  for (int32_t i = 0; i < n; ++i) {
    bv[i] = fromdouble<V>(b[i]);
    all[i] = i;
  }
  int64_t work = 0;
  for (int32_t flag : {1, 0}) {
    lux_solvedense(h.lu, flag, bv.data(), x.data(), buf.dense.size(), buf.dense.data(), &work);
    worst = std::max(worst, residual(B, x, b, flag != 1));
    std::vector<V> xs(n, fromdouble<V>(0.0));
    std::vector<int32_t> xidx(n);
    int32_t nx = 0;
    lux_solvesparse(h.lu, flag, 0.0, n, bv.data(), all.data(), &nx, xs.data(), xidx.data(),
                    buf.sparse.size(), buf.sparse.data(), buf.zeroed.size(), buf.zeroed.data(),
                    &work);
    worst = std::max(worst, residual(B, xs, b, flag != 1));
  }
  return worst;
}

// With a drop tolerance the sparse solves drop values that the transposed
// eta step had already put into the result: outside its list the result
// must be zero all the same.
template <class V>
bool drops_leave_zeros(luxholder<V> &h, luxbuffers<V> &buf, int32_t n)
{
  std::vector<V> b(n), x(n, fromdouble<V>(0.0));
  std::vector<int32_t> all(n), xidx(n);
  for (int32_t i = 0; i < n; ++i) {
    b[i] = fromdouble<V>(std::sin(1.0 + i));
    all[i] = i;
  }
  bool zero = true;
  for (double tol : {0.05, 0.5})
    for (int32_t flag : {1, 0}) {
      int32_t nx = 0;
      int64_t work = 0;
      lux_solvesparse(h.lu, flag, tol, n, b.data(), all.data(), &nx, x.data(), xidx.data(),
                      buf.sparse.size(), buf.sparse.data(), buf.zeroed.size(), buf.zeroed.data(),
                      &work);
      std::vector<char> listed(n, 0);
      for (int32_t t = 0; t < nx; ++t) listed[xidx[t]] = 1;
      for (int32_t i = 0; i < n; ++i)
        if (!listed[i] && todouble(x[i]) != 0.0) zero = false;
      for (int32_t t = 0; t < nx; ++t) x[xidx[t]] = fromdouble<V>(0.0);
    }
  return zero;
}

// A column-dominant replacement of column k: the dominant row of the old
// column keeps the basis nonsingular.
std::vector<double> new_column(const testmatrix &B, int32_t k, std::mt19937 &gen)
{
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> row(0, B.n - 1);
  int32_t d = B.rows[k][0];
  double big = 0.0;
  for (size_t q = 0; q < B.rows[k].size(); ++q)
    if (std::fabs(B.vals[k][q]) > big) {
      big = std::fabs(B.vals[k][q]);
      d = B.rows[k][q];
    }
  std::vector<double> a(B.n, 0.0);
  double sum = 0.0;
  for (int32_t t = 0; t < 4; ++t) {
    int32_t i = row(gen);
    if (i == d) continue;
    sum -= std::fabs(a[i]);
    a[i] = val(gen);
    sum += std::fabs(a[i]);
  }
  a[d] = 1.5 + sum;
  return a;
}

void set_column(testmatrix &B, int32_t k, const std::vector<double> &a)
{
  B.rows[k].clear();
  B.vals[k].clear();
  for (int32_t i = 0; i < B.n; ++i)
    if (a[i] != 0.0) B.add(i, k, a[i]);
}

TYPED_TEST(LuxUpdate, ReplacementSequenceKeepsSolvesRight)
{
  using V = TypeParam;
  testmatrix B = random_matrix(150, 3, 0.4, 7);
  luxholder<V> h(B.n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  luxbuffers<V> buf(h.lu);
  std::vector<unsigned char> vwork(static_cast<size_t>(lux_replacecolworksize(h.lu)), 0);
  std::mt19937 gen(99);
  std::uniform_int_distribution<int32_t> col(0, B.n - 1);
  for (int32_t u = 1; u <= 25; ++u) {
    int32_t k = col(gen);
    std::vector<double> a = new_column(B, k, gen);
    ASSERT_EQ(replace(h, buf, k, a, vwork, u % 2 == 0), LUX_OK) << "update " << u;
    set_column(B, k, a);
    EXPECT_TRUE(std::all_of(vwork.begin(), vwork.end(), [](unsigned char c) { return c == 0; }));
    // The log holds ten pairs; the eleventh update rebuilds the order.
    EXPECT_EQ(h.lu->npivextra, u % 11) << "update " << u;
    EXPECT_LT(worst_residual(h, buf, B), 1e-10) << "update " << u;
    EXPECT_TRUE(drops_leave_zeros(h, buf, B.n)) << "update " << u;
    EXPECT_TRUE(buf.zeroed_clean());
  }
  int32_t nupd = 0;
  EXPECT_EQ(lux_getnumupdates(h.lu, &nupd), 0);
  EXPECT_EQ(nupd, 25);
  // A fresh factorization of the final matrix agrees with the updated one.
  luxholder<V> fresh(B.n);
  ASSERT_EQ(fresh.factor(B), LUX_OK);
  luxbuffers<V> fbuf(fresh.lu);
  EXPECT_LT(worst_residual(fresh, fbuf, B), 1e-10);
}

// Replacing a column by a copy of another makes B singular; a huge
// stability factor refuses any update. Either way the factor stays usable.
TYPED_TEST(LuxUpdate, RefusedUpdatesLeaveTheFactorIntact)
{
  using V = TypeParam;
  const testmatrix B = random_matrix(80, 3, 0.3, 17);
  struct refusal {
    const char *name;
    double stability;
    bool copy;
  } cases[] = {{"singular", 0.0, true}, {"unstable", 1e30, false}};
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.name);
    luxholder<V> h(B.n);
    ASSERT_EQ(h.factor(B), LUX_OK);
    lux_putdparam(h.lu, 4, c.stability);
    luxbuffers<V> buf(h.lu);
    std::vector<unsigned char> vwork(static_cast<size_t>(lux_replacecolworksize(h.lu)), 0);
    std::vector<double> a(B.n, 0.0);
    std::mt19937 gen(3);
    if (c.copy)
      for (size_t q = 0; q < B.rows[9].size(); ++q) a[B.rows[9][q]] = B.vals[9][q];
    else
      a = new_column(B, 4, gen);
    EXPECT_EQ(replace(h, buf, 4, a, vwork), LUX_REFUSED);
    EXPECT_TRUE(std::all_of(vwork.begin(), vwork.end(), [](unsigned char v) { return v == 0; }));
    EXPECT_EQ(h.lu->netas, 0);
    EXPECT_LT(worst_residual(h, buf, B), 1e-10);
  }
}

// The estimate is a lower bound of ‖B⁻¹‖₁ within a small factor; the
// identity of dimension 2 gives exactly 1.
TYPED_TEST(LuxUpdate, ConditionEstimateBoundsTheInverseNorm)
{
  using V = TypeParam;
  testmatrix I2(2);
  I2.add(0, 0, 1.0);
  I2.add(1, 1, 1.0);
  std::vector<testmatrix> cases{I2, random_matrix(60, 3, 0.3, 5), dense_matrix(12, 8),
                                staircase_matrix(90, 6, 2)};
  for (const testmatrix &B : cases) {
    luxholder<V> h(B.n);
    ASSERT_EQ(h.factor(B), LUX_OK);
    luxbuffers<V> buf(h.lu);
    std::vector<unsigned char> dw(static_cast<size_t>(lux_conddworksize(h.lu)), 0x5A);
    std::vector<unsigned char> iw(static_cast<size_t>(lux_condiworksize(h.lu)), 0);
    double est = -1.0;
    int64_t work = 0;
    ASSERT_EQ(lux_estcond(h.lu, &est, dw.size(), dw.data(), iw.size(), iw.data(), &work), 0);
    EXPECT_TRUE(std::all_of(iw.begin(), iw.end(), [](unsigned char c) { return c == 0; }));
    // Exact ‖B⁻¹‖₁: the largest column sum of B⁻¹.
    double exact = 0.0;
    for (int32_t j = 0; j < B.n; ++j) {
      std::vector<V> e(B.n, fromdouble<V>(0.0)), x(B.n);
      e[j] = fromdouble<V>(1.0);
      lux_solvedense(h.lu, 1, e.data(), x.data(), buf.dense.size(), buf.dense.data(), &work);
      double s = 0.0;
      for (const V &v : x) s += std::fabs(todouble(v));
      exact = std::max(exact, s);
    }
    EXPECT_LE(est, exact * (1.0 + 1e-12)) << "n " << B.n;
    EXPECT_GE(est, exact / 10.0) << "n " << B.n;
    if (B.n == 2) {
      EXPECT_DOUBLE_EQ(est, 1.0);
    }
  }
}

// The partial U solve gives the wanted entries of U⁻¹y, with buffers sized
// by the size functions; modes that are not provided say so, report 13 and
// leave the vectors as they were.
TYPED_TEST(LuxUpdate, PartialSolveAndModesNotProvided)
{
  using V = TypeParam;
  const testmatrix B = random_matrix(200, 3, 0.3, 23);
  const int32_t n = B.n;
  const V zero = fromdouble<V>(0.0);
  luxholder<V> h(n);
  ASSERT_EQ(h.factor(B), LUX_OK);
  luxbuffers<V> buf(h.lu);
  std::vector<V> y(n);
  std::vector<int32_t> all(n);
  for (int32_t i = 0; i < n; ++i) {
    y[i] = fromdouble<V>(std::cos(0.3 * i));
    all[i] = i;
  }
  std::vector<V> full(n, zero);
  std::vector<int32_t> fidx(n);
  int32_t nf = 0;
  int64_t work = 0;
  lux_usolve(h.lu, 1, 0.0, n, y.data(), all.data(), &nf, full.data(), fidx.data(),
             buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(), &work);
  std::vector<int32_t> want{5, 77, 5, 140};
  std::vector<V> part(n, zero);
  std::vector<int32_t> pidx(n);
  int32_t np = 0;
  ASSERT_EQ(lux_usolvepartial(h.lu, 1, 0.0, n, y.data(), nullptr, 4, want.data(), &np,
                              part.data(), pidx.data(), buf.partial.size(), buf.partial.data(),
                              buf.partial2.size(), buf.partial2.data(), &work),
            0);
  for (int32_t c : want) EXPECT_NEAR(todouble(part[c]), todouble(full[c]), 1e-12);
  EXPECT_EQ(std::count(pidx.begin(), pidx.begin() + np, 5), 1);
  EXPECT_TRUE(std::all_of(buf.partial2.begin(), buf.partial2.end(),
                          [](unsigned char c) { return c == 0; }));

  std::string log;
  sysenv_setprintfunc(h.env.get(), 0, &log, [](void *handle, const char *text) {
    *static_cast<std::string *>(handle) += text;
  });
  std::vector<V> b(n, zero), x(n, zero);
  std::vector<int32_t> bidx{3}, xidx(n);
  b[3] = fromdouble<V>(2.0);
  int32_t nb = 1, nx = -7;
  EXPECT_EQ(lux_lsolverow(h.lu, 1, 0.0, &nb, b.data(), bidx.data(), &nx, x.data(), xidx.data(),
                          buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(),
                          &work),
            LUX_NOTPROVIDED);
  EXPECT_EQ(lux_usolverow(h.lu, 0, 0.0, &nb, b.data(), bidx.data(), &nx, x.data(), xidx.data(),
                          buf.index.size(), buf.index.data(), buf.zeroed.size(), buf.zeroed.data(),
                          &work),
            LUX_NOTPROVIDED);
  EXPECT_EQ(lux_usolvepartial(h.lu, 0, 0.0, n, y.data(), nullptr, 4, want.data(), &np, part.data(),
                              pidx.data(), buf.partial.size(), buf.partial.data(),
                              buf.partial2.size(), buf.partial2.data(), &work),
            LUX_NOTPROVIDED);
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(nx, -7);
  EXPECT_EQ(todouble(b[3]), 2.0);
  EXPECT_EQ(log, "\nnot implemented yet\n\nnot implemented yet\n\nnot implemented yet\n");
  sysenv_setprintfunc(h.env.get(), 0, nullptr, nullptr);
}

TEST(LuxPreferPartial, ChoosesByCounts)
{
  struct {
    int32_t flag, nb, nwant, expected;
  } cases[] = {{0, 100, 1, 0}, {1, 8, 4, 0}, {1, 9, 4, 1}, {1, 0, 0, 0}};
  for (const auto &c : cases) {
    int64_t work = -1;
    EXPECT_EQ(lux_preferpartial(c.flag, c.nb, nullptr, c.nwant, nullptr, &work), c.expected);
    EXPECT_EQ(work, 0);
  }
}

// Rank-deficient bases: the factorization reports 2 with the rank, and the
// repair completes it with unit columns of the lowest unpivoted rows.
TYPED_TEST(LuxUpdate, SingularBasesAreRepaired)
{
  using V = TypeParam;
  testmatrix empty = random_matrix(50, 3, 0.3, 2);
  empty.rows[7].clear();
  empty.vals[7].clear();
  testmatrix dependent = dense_matrix(20, 4);  // column 5 = column 2 + column 3
  for (int32_t i = 0; i < 20; ++i) dependent.vals[5][i] = dependent.vals[2][i] + dependent.vals[3][i];
  testmatrix twins(6);  // two columns with the same single row, row 5 empty
  for (int32_t j = 0; j < 6; ++j) twins.add(j == 5 ? 4 : j, j, 1.0 + j);
  struct singular {
    const char *name;
    testmatrix B;
    int32_t rank;
  } cases[] = {{"empty column", empty, 49}, {"dependent dense", dependent, 19}, {"twins", twins, 5}};
  for (singular &c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = c.B.n;
    luxholder<V> h(n);
    ASSERT_EQ(h.factor(c.B), LUX_RANKDEF);
    EXPECT_EQ(lux_getstat(h.lu, 3), c.rank);
    EXPECT_FALSE(lux_isfactored(h.lu));
    std::vector<int32_t> prow, pcol;
    for (int32_t i = 0; i < n; ++i)
      if (h.lu->rowactive[i]) prow.push_back(i);
    for (int32_t j = 0; j < n; ++j)
      if (h.lu->colactive[j]) pcol.push_back(j);
    std::vector<V> pivots(n, fromdouble<V>(-2.0));
    std::vector<int32_t> rows(n), cols(n);
    int32_t count = 0;
    int64_t work = 0;
    ASSERT_EQ(lux_repairsingular(h.lu, pivots.data(), &count, rows.data(), cols.data(), &work), 0);
    ASSERT_EQ(count, n - c.rank);
    EXPECT_TRUE(lux_isfactored(h.lu));
    EXPECT_EQ(lux_getstat(h.lu, 16), count);
    // Lowest unpivoted row with lowest unpivoted column, in order.
    testmatrix R = c.B;
    for (int32_t t = 0; t < count; ++t) {
      EXPECT_EQ(rows[t], prow[t]);
      EXPECT_EQ(cols[t], pcol[t]);
      R.rows[cols[t]] = {rows[t]};
      R.vals[cols[t]] = {-2.0};
    }
    luxbuffers<V> buf(h.lu);
    EXPECT_LT(worst_residual(h, buf, R), 1e-10);
    // A second repair finds nothing to do.
    int32_t again = -1;
    EXPECT_EQ(lux_repairsingular(h.lu, pivots.data(), &again, rows.data(), cols.data(), &work), 0);
    EXPECT_EQ(again, -1);
  }
}

int32_t answer_stop(void *, int32_t, int64_t *) { return 1; }
int32_t answer_bad(void *, int32_t, int64_t *) { return 2; }

TEST(LuxProgress, StopAndInvalidAnswer)
{
  const testmatrix B = dense_matrix(30, 1);
  {
    luxholder<double> h(B.n);
    lux_putdparam(h.lu, 10, 0.0);
    lux_putprogressfunc(h.lu, answer_stop, nullptr);
    EXPECT_EQ(h.factor(B), LUX_STOP1);
    EXPECT_EQ(h.lu->state, LUX_RUNNING);
  }
  luxholder<double> h(B.n);
  lux_putdparam(h.lu, 10, 0.0);
  lux_putprogressfunc(h.lu, answer_bad, nullptr);
  EXPECT_FATAL(h.factor(B), "Assertion failed");
}

}  // namespace
