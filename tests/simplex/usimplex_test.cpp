// Shared helpers of the classic simplex: the generator sequence, the sparse
// clear and dual-step kernels in both walks, and acolt upkeep with deferred
// removal of entering columns.
#include <gtest/gtest.h>

#include <vector>

#include "cpub/spmat.h"
#include "cpub/test_env.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// Each call replaces state by (10278 state + 3) mod 32749 and returns the new state divided by
// 32749. From 23456 the product plus 3 is 241080771, which leaves 15382.
TEST(SimplexRandom, SequenceFromTheInitialSeedStaysInRange)
{
  int32_t state = 23456;
  EXPECT_DOUBLE_EQ(simplex_random(&state), 15382.0 / 32749.0);
  EXPECT_EQ(state, 15382);
  simplex_random(&state);
  EXPECT_EQ(state, 16776);
  for (int32_t k = 0; k < 100000; ++k) {
    const double r = simplex_random(&state);
    ASSERT_GE(state, 0);
    ASSERT_LE(state, 32748);
    ASSERT_LT(r, 1.0);
  }
  // The largest possible state gives the largest product, 336583944, which still fits in 32 bits.
  // Since 32748 is -1 modulo 32749, the next state is 32749 - 10278 + 3 = 22474.
  state = 32748;
  simplex_random(&state);
  EXPECT_EQ(state, static_cast<int32_t>((32748LL * 10278 + 3) % 32749));
}

// Entry i goes to position map[i]: 10 moves to 2, 11 to 0 and 12 to 1. The second array is scratch
// of the same length and ends up with the permuted entries too.
TEST(SimplexPermute, EntriesMoveToTheirMapPositions)
{
  const std::vector<int32_t> map = {2, 0, 1};
  std::vector<int32_t> iv = {10, 11, 12}, iw(3);
  simplex_permuteivec(3, map.data(), iv.data(), iw.data());
  EXPECT_EQ(iv, (std::vector<int32_t>{11, 12, 10}));
  EXPECT_EQ(iw, iv);
  std::vector<double> rv = {0.5, 1.5, 2.5}, rw(3);
  simplex_permutervec(3, map.data(), rv.data(), rw.data());
  EXPECT_EQ(rv, (std::vector<double>{1.5, 2.5, 0.5}));
  // With length zero the map may be null and the vector stays as it was.
  simplex_permutervec(0, nullptr, rv.data(), rw.data());
  EXPECT_EQ(rv, (std::vector<double>{1.5, 2.5, 0.5}));
}

// The fraction is measured upwards from the floor, also for negative x: -0.95 lies 0.05 above -1
// and passes, while -0.05 lies 0.95 above -1 and fails although it is close to zero.
TEST(SimplexFracBelow, Table)
{
  struct Case {
    double x, t;
    int32_t want;
  } cases[] = {{3.05, 0.1, 1}, {3.2, 0.1, 0}, {-0.95, 0.1, 1}, {-0.05, 0.1, 0}, {2.0, 1e-9, 1}};
  for (const Case &c : cases) EXPECT_EQ(simplex_fracbelow(c.x, c.t), c.want) << c.x;
}

// A vector of dimension d with dense values, a 0/1 marker per position and a list of the nonzero
// positions. Only the first count slots of list mean anything. Entries need distinct indices, as a
// repeated one would be listed twice.
struct SparseVec {
  int32_t d;
  std::vector<int32_t> list, marker;
  std::vector<double> value;
  int32_t count = 0;
  SparseVec(int32_t dim, const std::vector<std::pair<int32_t, double>> &entries)
      : d(dim), list(dim), marker(dim), value(dim)
  {
    for (const auto &[i, v] : entries) {
      list[count++] = i;
      marker[i] = 1;
      value[i] = v;
    }
  }
  // Looks at values and markers only; list and count may still hold old contents.
  bool allzero() const
  {
    for (int32_t i = 0; i < d; ++i)
      if (value[i] != 0.0 || marker[i] != 0) return false;
    return true;
  }
};

TEST(SimplexSpvec, ClearFormsAndWalks)
{
  // List walk with both arrays empties the vector.
  SparseVec a(10, {{2, 1.0}, {7, -2.0}});
  // Two entries of ten are below the limit of 0.3 * 10 = 3, so only listed positions are visited.
  simplex_spvec_clear(a.list.data(), a.marker.data(), a.value.data(), &a.count, a.d);
  EXPECT_EQ(a.count, 0);
  EXPECT_TRUE(a.allzero());
  // Markers only, then values only: the count stays for the solve between.
  SparseVec b(10, {{2, 1.0}, {7, -2.0}});
  simplex_spvec_clear(b.list.data(), b.marker.data(), nullptr, &b.count, b.d);
  EXPECT_EQ(b.count, 2);
  EXPECT_EQ(b.marker[2] + b.marker[7], 0);
  EXPECT_EQ(b.value[7], -2.0);
  // This second half still needs the list and its length, which is why clearing the markers alone
  // must not reset the count.
  simplex_spvec_clear(b.list.data(), nullptr, b.value.data(), &b.count, b.d);
  EXPECT_EQ(b.count, 2);
  EXPECT_TRUE(b.allzero());
  // A count of exactly 0.3 d walks all entries, also unlisted stray values.
  SparseVec c(10, {{0, 1.0}, {4, 2.0}, {9, 3.0}});
  // Neither listed nor marked, so a walk over the list would leave this value behind.
  c.value[5] = 8.0;
  simplex_spvec_clear(c.list.data(), c.marker.data(), c.value.data(), &c.count, c.d);
  EXPECT_EQ(c.count, 0);
  EXPECT_TRUE(c.allzero());
  // Full walk with one array keeps the count.
  SparseVec e(4, {{0, 1.0}, {1, 1.0}, {3, 2.0}});
  // Three entries exceed 0.3 * 4 = 1.2. The markers are not passed and stay set, so allzero()
  // would be false here.
  simplex_spvec_clear(e.list.data(), nullptr, e.value.data(), &e.count, e.d);
  EXPECT_EQ(e.count, 3);
}

// Two entries against 0.3 d choose the walk: 2 < 6 for d = 20, 2 > 0.9 for d = 3. At index 2, y
// goes 1 + 0.5 * -4 = -1, then -1 + 2 * -4 = -9.
TEST(SimplexSpvec, DualStepsAddToBothTargets)
{
  for (int32_t d : {20, 3}) {  // list walk, full walk
    SparseVec v(d, {{0, 1.0}, {2, -4.0}});
    std::vector<double> y(d, 1.0), r(d, 0.0);
    EXPECT_EQ(simplex_dual_step(v.list.data(), v.marker.data(), v.value.data(), v.count, d, 0.5,
                                y.data(), r.data()),
              0.5);
    EXPECT_EQ(y[0], 1.5);
    EXPECT_EQ(y[2], -1.0);
    EXPECT_EQ(r[2], -2.0);
    EXPECT_EQ(y[1], 1.0);
    EXPECT_EQ(v.value[2], -4.0);
    simplex_dual_step_clear(v.list.data(), v.marker.data(), v.value.data(), &v.count, d, 2.0,
                            y.data(), r.data());
    EXPECT_EQ(y[2], -9.0);
    EXPECT_EQ(r[0], 2.5);
    // After a nonzero step the arrays are cleared but the count stays; the zero step below also
    // resets the count and leaves y alone.
    EXPECT_EQ(v.count, 2) << d;
    EXPECT_TRUE(v.allzero());
    SparseVec w(d, {{1, 3.0}});
    simplex_dual_step_clear(w.list.data(), w.marker.data(), w.value.data(), &w.count, d, 0.0,
                            y.data(), r.data());
    EXPECT_EQ(w.count, 0);
    EXPECT_TRUE(w.allzero());
    EXPECT_EQ(y[1], 1.0);
  }
}

// A problem given by its columns, with acolt holding all of them row-wise.
struct AcoltProblem {
  // Declared before list, pos and skx, because members are initialised in declaration order and
  // those three are sized from n.
  int32_t m, n;
  std::vector<int64_t> cb, ce;
  std::vector<int32_t> ci;
  std::vector<double> cv;
  std::vector<int64_t> rb, re;
  std::vector<int32_t> ri;
  std::vector<double> rv;
  // Both matrices work directly on the vectors above, so updates show up in re and ri. The vectors
  // must not be resized once the matrices exist.
  spmatt *a = nullptr, *acolt = nullptr;
  // pos[j] is the place of column j in list plus one, and 0 when it is not listed.
  std::vector<int32_t> list, pos, skx;
  simplexacoltlistt listed{0, nullptr, nullptr};

  AcoltProblem(sysenvt *env, int32_t rows, const std::vector<std::vector<int32_t>> &cols)
      : m(rows), n(static_cast<int32_t>(cols.size())), list(n), pos(n), skx(n, ZLM_SK_LOW)
  {
    std::vector<int32_t> count(m, 0);
    double next = 1.0;
    for (const auto &c : cols) {
      cb.push_back(static_cast<int64_t>(ci.size()));
      for (int32_t i : c) {
        ci.push_back(i);
        // Values count up from 1 over all entries, so each is distinct and a value paired with the
        // wrong index can be noticed.
        cv.push_back(next++);
        ++count[i];
      }
      ce.push_back(static_cast<int64_t>(ci.size()));
    }
    const int64_t nnz = static_cast<int64_t>(ci.size());
    for (int32_t i = 0; i < m; ++i) rb.push_back(i == 0 ? 0 : rb[i - 1] + count[i - 1]);
    // re starts as a copy of the row starts and serves as the fill cursor; each entry stored
    // advances it, so it ends at the row ends.
    re = rb;
    ri.assign(nnz + 1, -1);
    rv.assign(nnz + 1, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = cb[j]; k < ce[j]; ++k) {
        ri[re[ci[k]]] = j;
        rv[re[ci[k]]++] = cv[k];
      }
    // Padding to the nnz + 1 slots declared below. It comes after the column ends are fixed, so no
    // column includes it.
    ci.push_back(0);
    cv.push_back(0.0);
    a = spmat_createover(env, nullptr, n, m, n, m, 0, nnz + 1, cb.data(), ce.data(), ci.data(),
                         cv.data());
    acolt = spmat_createover(env, nullptr, m, n, m, n, 0, nnz + 1, rb.data(), re.data(),
                             ri.data(), rv.data());
    listed = {0, list.data(), pos.data()};
  }
  ~AcoltProblem()
  {
    spmat_destroy(&a);
    spmat_destroy(&acolt);
  }
  bool rowhas(int32_t i, int32_t j) const
  {
    // Scans only the live range, so an entry cut off by a lowered row end counts as gone.
    for (int64_t k = rb[i]; k < re[i]; ++k)
      if (ri[k] == j) return true;
    return false;
  }
};

struct AcoltFixture : ::testing::Test {
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  // Columns: 0 {0,1}, 1 {1,2}, 2 {0,2}, 3 {0,1,2}.
  AcoltProblem pb{env.get(), 3, {{0, 1}, {1, 2}, {0, 2}, {0, 1, 2}}};
  static constexpr int32_t m = 3;

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    par.timing = 1;
  }
  // Variable q enters the basis and leaving goes out, both numbered with logicals first. Without
  // rowlen, removals shorten the row ends themselves.
  void update(AcoltProblem &p, int32_t q, int32_t leaving, int32_t *rowlen = nullptr)
  {
    simplex_acolt_update(env.get(), &par, &stat, p.m, p.n, p.skx.data(), p.a, p.acolt,
                         static_cast<int64_t>(p.ri.size()) - 1, rowlen, &p.listed, q, leaving);
  }
  void update(int32_t q, int32_t leaving) { update(pb, q, leaving); }
};

TEST_F(AcoltFixture, EnteringColumnLeavesItsRowsWithValuesKept)
{
  update(m + 0, 1);  // column 0 enters, a logical leaves
  EXPECT_FALSE(pb.rowhas(0, 0));
  EXPECT_FALSE(pb.rowhas(1, 0));
  EXPECT_EQ(pb.re[0] - pb.rb[0], 2);
  EXPECT_EQ(pb.re[2] - pb.rb[2], 3);
  for (int32_t i = 0; i < m; ++i)
    for (int64_t k = pb.rb[i]; k < pb.re[i]; ++k) {
      const int32_t j = pb.ri[k];
      bool found = false;
      // Finds the row entry in the untouched column copy, which proves that index and value moved
      // together when the gap was closed.
      for (int64_t t = pb.cb[j]; t < pb.ce[j]; ++t) found |= pb.ci[t] == i && pb.cv[t] == pb.rv[k];
      EXPECT_TRUE(found) << i << " " << j;
    }
  // Column 0 lies in two rows of three entries, little enough work to remove it at once instead of
  // listing it.
  EXPECT_EQ(pb.listed.count, 0);
}

TEST_F(AcoltFixture, LeavingColumnIsListedUnlessFixed)
{
  update(m + 0, m + 2);
  EXPECT_EQ(pb.listed.count, 1);
  EXPECT_EQ(pb.list[0], 2);
  EXPECT_EQ(pb.pos[2], 1);
  // It enters again while still in acolt: unlisted, rows untouched.
  update(m + 2, 0);
  EXPECT_EQ(pb.listed.count, 0);
  EXPECT_EQ(pb.pos[2], 0);
  EXPECT_TRUE(pb.rowhas(0, 2));
  // A fixed column that leaves the basis is not listed.
  pb.skx[3] = ZLM_SK_FIX;
  update(1, m + 3);
  EXPECT_EQ(pb.listed.count, 0);
  EXPECT_TRUE(pb.rowhas(2, 3));
}

TEST_F(AcoltFixture, DenseEntryIsDeferredAndCancelledWhenItLeaves)
{
  // 120 columns over 2 rows: removing one costs 240 row entries, above the
  // threshold max((n + 2 e + 2 m) / 50, 100) = 100, so it is listed.
  std::vector<std::vector<int32_t>> cols(120, std::vector<int32_t>{0, 1});
  AcoltProblem dense(env.get(), 2, cols);
  // This problem has two rows, so its structurals start at 2 and not at the fixture's m = 3.
  update(dense, 2 + 5, 0);
  EXPECT_EQ(dense.listed.count, 1);
  EXPECT_EQ(dense.pos[5], 1);
  EXPECT_TRUE(dense.rowhas(0, 5));
  update(dense, 2 + 7, 1);
  EXPECT_EQ(dense.listed.count, 2);
  // Column 5 leaves again: its deferred removal is cancelled, 7 moves up.
  update(dense, 0, 2 + 5);
  EXPECT_EQ(dense.listed.count, 1);
  EXPECT_EQ(dense.pos[5], 0);
  // Taking column 5 out of slot 0 must also update the position of the column that fills the slot.
  EXPECT_EQ(dense.list[0], 7);
  EXPECT_EQ(dense.pos[7], 1);
}

TEST_F(AcoltFixture, RowLengthArrayIsShortenedInsteadOfTheEnds)
{
  std::vector<int32_t> rowlen{3, 3, 3};
  const std::vector<int64_t> ends = pb.re;
  update(pb, m + 1, 0, rowlen.data());
  EXPECT_EQ(rowlen, (std::vector<int32_t>{3, 2, 2}));
  EXPECT_EQ(pb.re, ends);
  // Row 1 held columns 0, 1, 3. Its two live slots must now be free of column 1, so the gap was
  // filled, not just the length lowered.
  EXPECT_NE(pb.ri[pb.rb[1] + 0], 1);
  EXPECT_NE(pb.ri[pb.rb[1] + 1], 1);
}

}  // namespace
