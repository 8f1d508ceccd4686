/*
 * Checks the basic operations on sparse vector sets: transposing, copying, compacting, extracting,
 * products, resizing and printing, plus failures and fatal errors. Random matrices come from the
 * fixture and are compared with dense or sorted references, which do not depend on where vectors
 * lie in storage. Layout is tested separately, with packed, ascending and expect_valid or with
 * exact positions in small matrices. Tests that create their own environment destroy their
 * matrices first, since the result of sysenv_destroy shows whether a block was left behind.
 */
#include "cpub/memman.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include "cpub/fatal_expect.h"
#include "cpub/spmat_fixture.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Both matrices are row-major: element (r, c) at r * cols + c moves to c * rows + r.
std::vector<double> dense_transpose(const std::vector<double> &d, int32_t rows, int32_t cols)
{
  std::vector<double> t(d.size());
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) t[static_cast<size_t>(c) * rows + r] = d[static_cast<size_t>(r) * cols + c];
  return t;
}

// True if the vectors follow each other by number from position 0 without gaps and used is the end
// of the last one. Empty vectors must start at the running position too. A matrix without vectors
// is packed when used is 0.
bool packed(const spmatt *m)
{
  int64_t pos = 0;
  for (int32_t j = 0; j < m->nvec; ++j) {
    if (m->begin[j] != pos) return false;
    pos = m->end[j];
  }
  return m->used == pos;
}

TEST(Spmat, TransposeMatchesDenseAndTwiceGivesAscendingOriginal)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    // The shapes run from 8 by 10 over 9 by 9 to 13 by 5, so wide, square and tall matrices are
    // covered.
    SpmatPtr a = random_spmat(env.get(), rng, 7 + seed, 11 - seed, 0.35);
    spmatt *t = nullptr;
    ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
    SpmatPtr at(t);
    expect_valid(at.get());
    EXPECT_EQ(at->nvec, a->vlen);
    EXPECT_EQ(at->vlen, a->nvec);
    // The fixture makes the maxima larger than the shape, so a transpose that took them from nvec
    // and vlen would fail here.
    EXPECT_EQ(at->maxnvec, a->maxvlen);
    EXPECT_EQ(at->maxvlen, a->maxnvec);
    EXPECT_TRUE(ascending(at.get()));
    EXPECT_EQ(dense_of(at.get()), dense_transpose(dense_of(a.get()), a->nvec, a->vlen));

    spmatt *back = nullptr;
    ASSERT_EQ(spmat_transpose(at.get(), nullptr, 0, 0, &back), 1);
    SpmatPtr att(back);
    EXPECT_TRUE(ascending(att.get()));
    // Transposing moves values without arithmetic, so the comparison can be exact.
    EXPECT_EQ(entries_of(att.get()), entries_of(a.get()));
  }
}

TEST(Spmat, TransposeWithVisitingOrderStoresPositionsOrNumbers)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(11);
  SpmatPtr a = random_spmat(env.get(), rng, 9, 6, 0.5);
  std::vector<int32_t> order(a->nvec);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<int32_t> position(a->nvec);
  // position is the inverse of order: if order[0] is 4, then position[4] is 0.
  for (int32_t p = 0; p < a->nvec; ++p) position[order[p]] = p;

  // With bypos 0 the target stores the number of the source vector, with 1 the position at which
  // it was visited.
  for (int32_t bypos : {0, 1}) {
    spmatt *t = nullptr;
    ASSERT_EQ(spmat_transpose(a.get(), order.data(), bypos, 0, &t), 1);
    SpmatPtr at(t);
    std::vector<Entry> want;
    for (const auto &[v, i, x] : entries_of(a.get())) want.emplace_back(i, bypos ? position[v] : v, x);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(entries_of(at.get()), want) << "bypos " << bypos;
    // Each target vector lists its sources in visiting order.
    for (int32_t k = 0; k < at->nvec; ++k)
      for (int64_t p = at->begin[k] + 1; p < at->end[k]; ++p) {
        // In both modes the visiting position has to rise strictly. Stored positions can be
        // compared directly, while stored numbers are first translated; their plain values need
        // not ascend.
        int32_t prev = at->index[p - 1], cur = at->index[p];
        EXPECT_LT(bypos ? prev : position[prev], bypos ? cur : position[cur]);
      }
  }
}

TEST(Spmat, TransposeIntoTargetReusesRangesWhenKept)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(5);
  SpmatPtr a = random_spmat(env.get(), rng, 8, 10, 0.4);
  spmatt *t = nullptr;
  ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
  SpmatPtr at(t);
  std::vector<int64_t> begins(at->begin, at->begin + at->nvec);

  // Same pattern, new values: a kept transpose refreshes in place.
  for (int32_t j = 0; j < a->nvec; ++j) spmat_scalevec(-3.0, a.get(), j);
  // The fourth argument asks to keep the ranges of the target. That fits here because scaling
  // changed the values but not the pattern. The target is reused, so t and at still name the same
  // matrix.
  ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 1, &t), 1);
  EXPECT_EQ(std::vector<int64_t>(at->begin, at->begin + at->nvec), begins);
  EXPECT_EQ(entries_of(at.get()), transposed(entries_of(a.get())));

  // Without keep the target is laid out afresh from its base.
  at->base = 3;
  ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
  EXPECT_EQ(at->begin[0], 3);
  expect_valid(at.get());
  EXPECT_EQ(entries_of(at.get()), transposed(entries_of(a.get())));
}

TEST(Spmat, EmptyMatrixTransposesToNoEntries)
{
  TestEnv env = make_test_env();
  SpmatPtr a(spmat_create(env.get(), nullptr, 0, 5));
  spmat_setvlen(a.get(), 5);
  // Without entries the largest magnitude is 0.
  EXPECT_EQ(spmat_maxabs(a.get()), 0.0);
  spmatt *t = nullptr;
  ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
  SpmatPtr at(t);
  EXPECT_EQ(at->nvec, 5);
  EXPECT_EQ(at->vlen, 0);
  EXPECT_EQ(spmat_nnz(at.get()), 0);
}

TEST(Spmat, CopiesAndCompactionPackVectorsInOrder)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(3);
  SpmatPtr a = random_spmat(env.get(), rng, 12, 9, 0.4);
  // If the source were packed already, the checks below would prove nothing about closing gaps.
  ASSERT_FALSE(packed(a.get()));  // the builder leaves gaps
  const auto want = entries_of(a.get());
  const int64_t nnz = spmat_nnz(a.get());

  SpmatPtr c(spmat_copy(a.get(), nnz + 4));
  ASSERT_TRUE(c);
  EXPECT_TRUE(packed(c.get()));
  EXPECT_EQ(c->size, nnz + 4);
  EXPECT_EQ(c->maxnvec, a->maxnvec);
  EXPECT_EQ(c->maxvlen, a->maxvlen);
  EXPECT_EQ(entries_of(c.get()), want);

  SpmatPtr cc(spmat_copycompact(a.get(), 0));
  ASSERT_TRUE(cc);
  EXPECT_TRUE(packed(cc.get()));
  // With 0 as second argument the compact copy has no slot beyond its entries.
  EXPECT_EQ(cc->size, nnz);
  EXPECT_EQ(entries_of(cc.get()), want);

  // Compaction keeps each vector's entry order and reports the old order.
  std::vector<std::vector<std::pair<int32_t, double>>> before(a->nvec);
  for (int32_t j = 0; j < a->nvec; ++j)
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p) before[j].emplace_back(a->index[p], a->value[p]);
  // Records the vectors by their starts before compaction, since spmat_compact keeps the order in
  // storage and not the order by number.
  std::vector<int32_t> byposition(a->nvec);
  std::iota(byposition.begin(), byposition.end(), 0);
  std::stable_sort(byposition.begin(), byposition.end(),
                   [&](int32_t x, int32_t y) { return a->begin[x] < a->begin[y]; });
  std::vector<int32_t> perm(a->nvec);
  std::vector<int64_t> work(2 * a->nvec);
  spmat_compact(a.get(), perm.data(), work.data());
  EXPECT_EQ(a->used, nnz);
  // Starts are compared instead of vector numbers, because empty vectors that share a start can be
  // listed in either order.
  for (int32_t p = 0; p < a->nvec; ++p)
    EXPECT_EQ(a->begin[perm[p]], a->begin[byposition[p]]) << "position " << p;
  for (int32_t j = 0; j < a->nvec; ++j) {
    std::vector<std::pair<int32_t, double>> after;
    for (int64_t p = a->begin[j]; p < a->end[j]; ++p) after.emplace_back(a->index[p], a->value[p]);
    EXPECT_EQ(after, before[j]) << "vector " << j;
  }
  // packed would be too strict here, as it expects the vectors in order of their numbers.
  expect_valid(a.get());
}

TEST(Spmat, ExtractKeepsMarkedVectorsInOrderAndMappedEntries)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    SpmatPtr a = random_spmat(env.get(), rng, 10, 8, 0.4);
    int32_t nvec2, vlen2;
    std::vector<int32_t> vmark = random_map(rng, a->nvec, 0.6, true, &nvec2);
    std::vector<int32_t> imap = random_map(rng, a->vlen, 0.7, true, &vlen2);
    SpmatPtr x(spmat_extract(a.get(), nvec2, vlen2, vmark.data(), imap.data(), 5));
    ASSERT_TRUE(x);
    // vmark only marks: kept vectors are numbered by increasing source number.
    std::vector<int32_t> rank(a->nvec, nvec2);
    for (int32_t i = 0, r = 0; i < a->nvec; ++i)
      if (vmark[i] < nvec2) rank[i] = r++;
    auto want = selected(entries_of(a.get()), rank, nvec2, imap, vlen2);
    EXPECT_EQ(x->nvec, nvec2);
    EXPECT_EQ(x->vlen, vlen2);
    EXPECT_EQ(entries_of(x.get()), want);
    EXPECT_EQ(x->size, static_cast<int64_t>(want.size()) + 5);
    EXPECT_TRUE(packed(x.get()));
  }
}

TEST(Spmat, ProductsMatchDenseWhicheverStorageIsUsed)
{
  TestEnv env = make_test_env();
  // Shapes with vlen < nvec and vlen >= nvec take different storage paths.
  for (auto [nvec, vlen] : {std::pair{9, 5}, std::pair{5, 9}}) {
    std::mt19937 rng(nvec * 100 + vlen);
    SpmatPtr a = random_spmat(env.get(), rng, nvec, vlen, 0.5);
    spmatt *t = nullptr;
    ASSERT_EQ(spmat_transpose(a.get(), nullptr, 0, 0, &t), 1);
    SpmatPtr at(t);
    const std::vector<double> d = dense_of(a.get());  // rows are the vectors
    std::uniform_real_distribution<double> u(-1, 1);
    for (int32_t trans : {0, 1}) {
      // Without trans, x has one factor per vector and y one element per index; with trans the
      // lengths change places.
      int32_t nx = trans ? vlen : nvec, ny = trans ? nvec : vlen;
      std::vector<double> x(nx), y0(ny);
      for (double &v : x) v = u(rng);
      for (double &v : y0) v = u(rng);
      const double alpha = 1.5, beta = -0.5;
      std::vector<double> want(ny);
      for (int32_t r = 0; r < ny; ++r) {
        double s = 0;
        for (int32_t c = 0; c < nx; ++c)
          s += trans ? d[static_cast<size_t>(r) * vlen + c] * x[c] : d[static_cast<size_t>(c) * vlen + r] * x[c];
        want[r] = beta * y0[r] + alpha * s;
      }
      // The product must come out the same from the matrix and its transpose together, or from
      // either one alone with the other null.
      for (auto [ma, mat] : {std::pair{a.get(), at.get()}, std::pair{a.get(), (spmatt *)nullptr},
                             std::pair{(spmatt *)nullptr, at.get()}}) {
        std::vector<double> y = y0;
        spmat_mulvec(trans, alpha, ma, mat, x.data(), beta, y.data());
        for (int32_t r = 0; r < ny; ++r)
          EXPECT_NEAR(y[r], want[r], 1e-12) << "trans " << trans << " a " << (ma != nullptr)
                                            << " at " << (mat != nullptr) << " row " << r;
      }
    }
  }
}

TEST(Spmat, VectorKernelsMatchPlainLoops)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(8);
  SpmatPtr a = random_spmat(env.get(), rng, 6, 12, 0.5);
  const std::vector<double> d = dense_of(a.get());
  std::vector<double> x(12);
  // The values run from -1.25 to 1.5 in steps of a quarter and include a zero at i = 5.
  for (int32_t i = 0; i < 12; ++i) x[i] = 0.25 * (i - 5);
  double largest = 0;
  for (int32_t j = 0; j < a->nvec; ++j) {
    double dot = 0, mx = 0;
    for (int32_t i = 0; i < 12; ++i) {
      dot += d[j * 12 + i] * x[i];
      mx = std::max(mx, std::fabs(d[j * 12 + i]));
    }
    largest = std::max(largest, mx);
    EXPECT_NEAR(spmat_dotvec(a.get(), j, x.data()), dot, 1e-12);
    // A maximum involves no rounding, so equality is exact here, unlike for the dot product.
    EXPECT_EQ(spmat_maxabsvec(a.get(), j), mx);

    std::vector<double> y = x;
    spmat_axpyvec(-2.0, a.get(), j, y.data());
    for (int32_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(y[i], x[i] - 2.0 * d[j * 12 + i]);
  }
  EXPECT_EQ(spmat_maxabs(a.get()), largest);

  // Vector 2 is halved and then swapped into place 0. d still holds the old values, so row 0 must
  // now equal half of its row 2.
  spmat_scalevec(0.5, a.get(), 2);
  spmat_swapvec(a.get(), 0, 2);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(dense_of(a.get())[i], 0.5 * d[2 * 12 + i]);

  // permutevecs: vector i moves to perm[i].
  const auto before = entries_of(a.get());
  // The permutation has the cycle 0, 3, 1, 5, 2 and leaves 4 in place. It differs from its
  // inverse, so moving vectors the wrong way round would be noticed.
  std::vector<int32_t> perm = {3, 5, 0, 1, 4, 2};
  std::vector<int64_t> work(6);
  spmat_permutevecs(a.get(), perm.data(), 6, work.data());
  std::vector<Entry> want;
  for (const auto &[v, i, val] : before) want.emplace_back(perm[v], i, val);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries_of(a.get()), want);
}

TEST(Spmat, VectorResizingTruncatesInPlaceOrMovesToTheEnd)
{
  TestEnv env = make_test_env();
  SpmatPtr m(spmat_create(env.get(), nullptr, 4, 10));
  spmat_setnvec(m.get(), 3);
  spmat_setvlen(m.get(), 10);
  ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, m.get(), 10), 1);
  ASSERT_EQ(spmat_reservevec(m.get(), 0, 3), 1);
  for (int k = 0; k < 3; ++k) m->index[k] = k, m->value[k] = k + 1.0;
  ASSERT_EQ(spmat_reservevec(m.get(), 1, 2), 1);
  EXPECT_EQ(m->begin[1], 3);
  // Vectors 0 and 1 take up 3 + 2 of the 10 slots.
  EXPECT_EQ(spmat_free_room(m.get()), 5);

  // Shrinking stays in place.
  ASSERT_EQ(spmat_reservevec(m.get(), 0, 2), 1);
  EXPECT_EQ(m->begin[0], 0);
  EXPECT_EQ(m->end[0], 2);
  // Growing moves the vector with its first entries to the used end.
  ASSERT_EQ(spmat_reservevec(m.get(), 0, 4), 1);
  EXPECT_EQ(m->begin[0], 5);
  EXPECT_EQ(m->used, 9);
  EXPECT_EQ(m->index[5], 0);
  EXPECT_EQ(m->value[6], 2.0);
  // No room: nothing changes.
  EXPECT_EQ(spmat_reservevec(m.get(), 1, 4), 0);
  EXPECT_EQ(m->begin[1], 3);
  EXPECT_EQ(m->end[1], 5);
  EXPECT_EQ(m->used, 9);

  // Vector 1 has two entries, and truncating cannot lengthen it.
  EXPECT_EQ(spmat_truncvec(m.get(), 1, 3), 0);
  EXPECT_EQ(spmat_truncvec(m.get(), 1, 1), 1);
  int32_t n = -1;
  spmat_getvecnnz(m.get(), 1, &n);
  EXPECT_EQ(n, 1);
  // Four entries of vector 0 and one of vector 1; vector 2 is empty.
  EXPECT_EQ(spmat_nnz(m.get()), 5);

  // The limit stays between used and size.
  EXPECT_EQ(spmat_setlimit(m.get(), 8), 0);
  EXPECT_EQ(spmat_setlimit(m.get(), 11), 0);
  EXPECT_EQ(m->limit, 10);
  EXPECT_EQ(spmat_setlimit(m.get(), 9), 1);
  EXPECT_EQ(spmat_free_room(m.get()), 0);
  // One slot of the storage is still unused, but the limit of 9 rules it out.
  EXPECT_EQ(spmat_reservevec(m.get(), 2, 1), 0);

  // More vectors are empty at position 0; clear empties every vector.
  spmat_setnvec(m.get(), 4);
  EXPECT_EQ(m->begin[3], 0);
  EXPECT_EQ(m->end[3], 0);
  spmat_clear(m.get());
  EXPECT_EQ(m->used, 0);
  EXPECT_EQ(spmat_nnz(m.get()), 0);
}

TEST(Spmat, LoadFillsPackedVectors)
{
  TestEnv env = make_test_env();
  SpmatPtr m(spmat_create(env.get(), nullptr, 3, 4));
  spmat_setnvec(m.get(), 3);
  spmat_setvlen(m.get(), 4);
  ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, m.get(), 5), 1);
  // The equal ends make vector 1 empty: vector 0 takes positions 0 and 1, vector 2 positions 2 to
  // 4.
  const int64_t ends[] = {2, 2, 5};
  const int32_t index[] = {3, 0, 1, 2, 3};
  const double value[] = {1, 2, 3, 4, 5};
  spmat_load(m.get(), ends, index, value);
  EXPECT_EQ(m->used, 5);
  EXPECT_EQ(entries_of(m.get()),
            (std::vector<Entry>{{0, 0, 2}, {0, 3, 1}, {2, 1, 3}, {2, 2, 4}, {2, 3, 5}}));
}

TEST(Spmat, MatrixOverCallerArraysFreesOnlyWhatItAllocates)
{
  // A debug environment counts blocks: a leak or a foreign free shows.
  sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(env);
  {
    std::vector<int64_t> begin = {0, 2}, end = {2, 3};
    std::vector<int32_t> index = {0, 1, 1};
    std::vector<double> value = {1, 2, 3};
    spmatt *m = spmat_createover(env, nullptr, 2, 2, 2, 2, 0, 3, begin.data(), end.data(),
                                 index.data(), value.data());
    ASSERT_TRUE(m);
    // used follows from the given ranges, whose last end is 3.
    EXPECT_EQ(m->used, 3);
    EXPECT_EQ(m->limit, 3);
    EXPECT_EQ(spmat_nnz(m), 3);
    spmat_destroy(&m);
    EXPECT_EQ(m, nullptr);

    m = spmat_createover(env, nullptr, 2, 2, 2, 2, 0, 3, begin.data(), end.data(), index.data(),
                         value.data());
    // Growing past the caller's three slots moves the entries to arrays of the matrix's own, while
    // begin still points to the caller's array. Destroying must then free the new arrays and leave
    // the others alone.
    ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, m, 8), 1);
    EXPECT_NE(m->index, index.data());
    EXPECT_EQ(m->begin, begin.data());
    spmat_destroy(&m);
    EXPECT_EQ(index, (std::vector<int32_t>{0, 1, 1}));
  }
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

// Every allocation failure of the builders gives none (or 0) and leaks
// nothing: the allocation limit fails each request in turn.
TEST(Spmat, AllocationFailuresAreResultsWithoutLeaks)
{
  for (int64_t limit = 0; limit < 40; ++limit) {
    // The limit is the third argument. A small one can stop the environment itself from being
    // created, and then there is nothing to test.
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;
    {
      std::mt19937 rng(1);
      spmatt *a = spmat_create(env, nullptr, 6, 6);
      if (a) {
        spmat_setnvec(a, 5);
        spmat_setvlen(a, 5);
        if (spmat_reservennz(__FILE__, __LINE__, a, 10)) {
          for (int32_t j = 0; j < 5; ++j) {
            // This takes room from the ten slots already reserved, two for each vector, so it has
            // to succeed at any limit.
            ASSERT_EQ(spmat_reservevec(a, j, 2), 1);
            for (int k = 0; k < 2; ++k) a->index[a->begin[j] + k] = (j + k) % 5, a->value[a->begin[j] + k] = j + k;
          }
          spmatt *c = spmat_copycompact(a, 1);
          spmatt *t = nullptr;
          int32_t ok = spmat_transpose(a, nullptr, 0, 0, &t);
          // The result and the target must agree: a failed transpose leaves t null.
          EXPECT_EQ(ok != 0, t != nullptr);
          std::vector<int32_t> all = {0, 1, 2, 3, 4};
          // all is the identity as vector marks and as index map, so a successful extract has the
          // same entries as a.
          spmatt *x = spmat_extract(a, 5, 5, all.data(), all.data(), 0);
          if (c) {
            EXPECT_EQ(entries_of(c), entries_of(a));
          }
          if (x) {
            EXPECT_EQ(entries_of(x), entries_of(a));
          }
          // Any of the three may be null after a failed allocation, and destroying has to accept
          // that.
          spmat_destroy(&x);
          spmat_destroy(&t);
          spmat_destroy(&c);
        } else {
          // A failed reservation leaves the matrix without storage but valid, so it can still be
          // counted and destroyed.
          EXPECT_EQ(a->size, 0);
          EXPECT_EQ(spmat_nnz(a), 0);
        }
        spmat_destroy(&a);
      }
    }
    EXPECT_EQ(sysenv_destroy(&env), 0) << "limit " << limit;
  }
}

// Print function for sysenv_setprintfunc; the handle is the string to fill. It appends, so output
// that arrives in several pieces is joined.
void capture(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

TEST(Spmat, PrintvecWritesEntriesInStoredOrder)
{
  TestEnv env = make_test_env();
  std::string out;
  sysenv_setprintfunc(env.get(), 0, &out, capture);
  SpmatPtr m(spmat_create(env.get(), nullptr, 2, 9));
  spmat_setnvec(m.get(), 2);
  spmat_setvlen(m.get(), 9);
  ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, m.get(), 2), 1);
  ASSERT_EQ(spmat_reservevec(m.get(), 1, 2), 1);
  // Vector 0 is empty, so vector 1 starts at position 0. Its indices 7 and 2 are out of order on
  // purpose, as the printout must not sort them.
  m->index[0] = 7, m->value[0] = 1.5, m->index[1] = 2, m->value[1] = -2;
  spmat_printvec("A", m.get(), 1);
  EXPECT_EQ(out, "A[1] nz: 2: 1.500000e+00[7] -2.000000e+00[2]\n");
}

TEST(SpmatDeathTest, ShapeViolationsAreFatal)
{
  TestEnv env = make_test_env();
  SpmatPtr m(spmat_create(env.get(), nullptr, 3, 3));
  EXPECT_FATAL(spmat_setnvec(m.get(), 4), "nvec=4  maxnvec=3");
  EXPECT_FATAL(spmat_setvlen(m.get(), 4), "Fatal error");
  int64_t b[1] = {0}, e[1] = {0};
  // Two vectors are declared where the maximum is one.
  EXPECT_FATAL(spmat_createover(env.get(), nullptr, 1, 1, 2, 1, 0, 0, b, e, nullptr, nullptr),
               "nvec=2");

  spmat_setnvec(m.get(), 2);
  spmat_setvlen(m.get(), 3);
  spmatt *t = nullptr;
  // m has 2 vectors of dimension 3 here, so the transpose has 3 vectors of dimension 2. The two
  // calls below ask to keep that target after changing one dimension of m at a time, and each must
  // name the pair that no longer fits.
  ASSERT_EQ(spmat_transpose(m.get(), nullptr, 0, 0, &t), 1);
  SpmatPtr at(t);
  spmat_setvlen(m.get(), 2);
  EXPECT_FATAL(spmat_transpose(m.get(), nullptr, 0, 1, &t), "spmat_getvlen\\(a\\)!=spmat_getnvec\\(at\\)");
  // Restores the first dimension, so that only the number of vectors, 3 against 2, is wrong in the
  // last call.
  spmat_setvlen(m.get(), 3);
  spmat_setnvec(m.get(), 3);
  EXPECT_FATAL(spmat_transpose(m.get(), nullptr, 0, 1, &t), "spmat_getnvec\\(a\\)!=spmat_getvlen\\(at\\)");
}

}  // namespace
