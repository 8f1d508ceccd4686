// The 64-bit constraint-matrix store: random sequences of its own changes
// (vector puts that skip zeros and NaN, row lists, clearing rows and columns)
// mixed with pending puts, removal and permutation, against a dense-map
// reference; and the vector kernels that read without merging.
#include "sprmat/sprmat.h"

#include "cpub/test_env.h"
#include "sprmat/sprmat_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Applies random changes to a 64-bit store and to a map reference side by side, and compares them
// row by row after every fifth step. Each step picks one kind of change, so pending puts get mixed
// with vector replacement, clearing, permutation and orientation switches before the next
// comparison. All randomness comes from one generator reseeded per run, which makes a failing run
// and step repeatable. A separate test uses a small fixed matrix to show which functions overlook
// pending puts and which count them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class Sprmat64 : public ::testing::Test {
 protected:
  TestEnv env = make_test_env();
  sprmat64t *s = nullptr;
  MatrixModel m;
  std::mt19937 rng{5};

  void TearDown() override { sprmat64_destroy(&s); }
  // Returns 0 to n - 1, so n must be at least 1.
  int64_t pick(int64_t n) { return std::uniform_int_distribution<int64_t>(0, n - 1)(rng); }

  void expect_matches()
  {
    // Checked before the rows are read, while the storage is still as the steps left it; a read
    // may reorganise it.
    expect_storage_sound(s);
    for (int64_t i = 0; i < m.numrows; ++i) {
      std::vector<int64_t> idx(m.numcols + 1);
      std::vector<double> val(m.numcols + 1);
      int64_t n = -1;
      ASSERT_EQ(sprmat64_getrow(s, i, &n, idx.data(), val.data()), 0);
      std::map<int64_t, double> got;
      for (int64_t k = 0; k < n; ++k) got[idx[k]] = val[k];
      const auto want = m.vec(true, i);
      // Sizes are compared first because got[j] below inserts 0.0 for a missing index. That still
      // fails, as the reference holds no zeros.
      ASSERT_EQ(got.size(), want.size()) << "row " << i;
      for (const auto &[j, v] : want) ASSERT_TRUE(same_value(got[j], v)) << i << "," << j;
    }
  }

  // A random vector over dim with zeros and NaN among its values.
  void randomvector(int64_t dim, std::vector<int64_t> *idx, std::vector<double> *val)
  {
    // Shuffling 0 to dim - 1 and keeping a prefix gives distinct indices in random order. The
    // length runs from 0 to dim, so empty and full vectors both occur.
    idx->resize(dim);
    std::iota(idx->begin(), idx->end(), 0);
    std::shuffle(idx->begin(), idx->end(), rng);
    idx->resize(pick(dim + 1));
    val->clear();
    for (size_t k = 0; k < idx->size(); ++k) {
      const int64_t c = pick(5);
      val->push_back(c == 0 ? 0.0 : c == 1 ? kNaN : static_cast<double>(c));
    }
  }

  void putnz(bool rowflag, int64_t j, const std::vector<int64_t> &idx, const std::vector<double> &val)
  {
    // The vector is replaced, not merged: old entries go even if the new vector is empty. Both
    // comparisons are false for NaN, so NaN is skipped along with zero.
    rowflag ? m.clearrow(j) : m.clearcol(j);
    for (size_t k = 0; k < idx.size(); ++k)
      if (val[k] < 0.0 || val[k] > 0.0) {
        rowflag ? m.put(j, idx[k], val[k], 0) : m.put(idx[k], j, val[k], 0);
      }
  }

  void step()
  {
    // Two of the eight cases are pending puts, making them the most frequent change.
    switch (pick(8)) {
      case 0: case 1: {
        const int64_t n = 1 + pick(5);
        std::vector<int64_t> r(n), c(n);
        std::vector<double> v(n);
        for (int64_t k = 0; k < n; ++k) {
          r[k] = pick(m.numrows);
          c[k] = pick(m.numcols);
          v[k] = pick(3) == 0 ? 0.0 : 1.0 + pick(9);
        }
        ASSERT_EQ(sprmat64_putlist(s, 0.0, n, r.data(), c.data(), v.data()), 0);
        // Applied in list order, so when a position occurs twice the later value wins.
        for (int64_t k = 0; k < n; ++k) m.put(r[k], c[k], v[k], 0.0);
        break;
      }
      case 2: {
        const bool rowflag = pick(2);
        const int64_t j = pick(rowflag ? m.numrows : m.numcols);
        std::vector<int64_t> idx;
        std::vector<double> val;
        randomvector(rowflag ? m.numcols : m.numrows, &idx, &val);
        ASSERT_EQ(sprmat64_putvecnz(s, rowflag, j, static_cast<int64_t>(idx.size()), idx.data(),
                                    val.data()),
                  0);
        putnz(rowflag, j, idx, val);
        break;
      }
      case 3: {
        // Both picks may name the same row; the second vector then replaces the first, as putnz
        // clears the row before writing. Vectors lie packed one after another: lengths 3 and 2
        // give starts 0 and 3.
        std::vector<int64_t> rows = {pick(m.numrows), pick(m.numrows)}, lengths, starts, idx;
        std::vector<double> val;
        for (int64_t r : rows) {
          std::vector<int64_t> ri;
          std::vector<double> rv;
          randomvector(m.numcols, &ri, &rv);
          starts.push_back(static_cast<int64_t>(idx.size()));
          lengths.push_back(static_cast<int64_t>(ri.size()));
          idx.insert(idx.end(), ri.begin(), ri.end());
          val.insert(val.end(), rv.begin(), rv.end());
          putnz(true, r, ri, rv);
        }
        ASSERT_EQ(sprmat64_putrowsnz(s, 2, rows.data(), lengths.data(), starts.data(), idx.data(),
                                     val.data()),
                  0);
        break;
      }
      case 4: {
        const int64_t r = pick(m.numrows), c = pick(m.numcols);
        ASSERT_EQ(sprmat64_clearrows(s, 1, &r), 0);
        ASSERT_EQ(sprmat64_clearcols(s, 1, &c), 0);
        m.clearrow(r);
        m.clearcol(c);
        break;
      }
      case 5: {
        std::vector<int64_t> perm(m.numcols), work(m.numcols);
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), rng);
        ASSERT_EQ(sprmat64_permutecols(s, perm.data(), work.data()), 0);
        // perm[i] names the old column that moves to place i: with perm[0] = 2, new column 0 is
        // old column 2. Building a separate copy keeps columns not yet moved from being
        // overwritten.
        MatrixModel next = m;
        next.a.clear();
        for (int64_t i = 0; i < m.numcols; ++i)
          for (const auto &[r, v] : m.vec(false, perm[i])) next.a[{r, i}] = v;
        m = next;
        break;
      }
      case 6: {
        // The shape ends up unchanged, but the column must come back empty, without its settled or
        // pending entries.
        ASSERT_EQ(sprmat64_removelastcols(s, 1), 0);
        ASSERT_EQ(sprmat64_appendcols(s, 1), 0);
        m.clearcol(m.numcols - 1);
        break;
      }
      case 7:
        ASSERT_EQ(pick(2) ? sprmat64_makerowwise(s) : sprmat64_makecolwise(s), 0);
        break;
    }
  }
};

TEST_F(Sprmat64, RandomSequencesMatchTheReference)
{
  for (int run = 0; run < 20; ++run) {
    rng.seed(50 + run);
    s = sprmat64_create(env.get(), 6, 5);
    ASSERT_EQ(sprmat64_appendrows(s, 6), 0);
    ASSERT_EQ(sprmat64_appendcols(s, 5), 0);
    m = MatrixModel{6, 5, {}};
    for (int k = 0; k < 150; ++k) {
      // A failed ASSERT inside step returns from step alone; this wrapper ends the test as well.
      ASSERT_NO_FATAL_FAILURE(step()) << "run " << run << " step " << k;
      if (k % 5 == 4) {
        ASSERT_NO_FATAL_FAILURE(expect_matches()) << "run " << run << " step " << k;
      }
    }
    sprmat64_destroy(&s);
  }
}

TEST_F(Sprmat64, VectorKernelsReadTheCurrentOrientationWithoutMerging)
{
  s = sprmat64_create(env.get(), 3, 4);
  ASSERT_EQ(sprmat64_appendrows(s, 3), 0);
  ASSERT_EQ(sprmat64_appendcols(s, 4), 0);
  const int64_t idx[] = {3, 0, 2};
  const double val[] = {2.0, -1.0, 0.5};
  ASSERT_EQ(sprmat64_putrownz(s, 1, 3, idx, val), 0);
  const int64_t idx2[] = {1, 2};
  const double val2[] = {4.0, 1.0};
  ASSERT_EQ(sprmat64_putrownz(s, 2, 2, idx2, val2), 0);

  const double x[] = {1.0, 10.0, 100.0, 1000.0};
  // The powers of ten keep the contributions apart: 2000 - 1 + 50 = 2049. Vector 1 means row 1
  // because the store is row-wise after the row puts.
  EXPECT_EQ(sprmat64_dotvec(s, 1, x), 2.0 * 1000.0 - 1.0 + 0.5 * 100.0);
  double y[] = {0.0, 0.0, 0.0, 0.0};
  sprmat64_axpyvec(s, 2.0, 1, y);
  EXPECT_EQ(y[0], -2.0);
  EXPECT_EQ(y[1], 0.0);
  EXPECT_EQ(y[2], 1.0);
  EXPECT_EQ(y[3], 4.0);

  // A pending put is not seen by the kernels until a merge.
  ASSERT_EQ(sprmat64_putentry(s, 0.0, 1, 1, 7.0), 0);
  // Still 2049; with the pending 7.0 in column 1 it would be 2119.
  EXPECT_EQ(sprmat64_dotvec(s, 1, x), 2.0 * 1000.0 - 1.0 + 0.5 * 100.0);

  int64_t counts[4] = {0, 0, 0, 0};
  // Counting does include the pending put: column 1 gets 2, from rows 1 and 2. The calls add to
  // counts without resetting it, so the caller zeroes it first.
  ASSERT_EQ(sprmat64_countvecindexes(s, 1, 1, counts), 0);
  ASSERT_EQ(sprmat64_countvecindexes(s, 1, 2, counts), 0);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(counts[3], 1);

  int32_t n = -1;
  ASSERT_EQ(sprmat64_getcolnnz(s, 2, &n), 0);
  EXPECT_EQ(n, 2);
  int64_t nnz = -1;
  ASSERT_EQ(sprmat64_getnnz(s, &nnz), 0);
  // Three entries in row 1, two in row 2 and the one put later.
  EXPECT_EQ(nnz, 6);
}

}  // namespace
