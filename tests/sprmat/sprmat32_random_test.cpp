// The 32-bit constraint-matrix store under random sequences of changes,
// against a dense-map reference: pending puts (newest wins, tiny values and
// exact zeros remove, NaN stays), vector replacement, merges, orientation
// switches, growth, truncation, removal, renumbering and permutation.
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

// Applies each random change both to the store and to a simple reference model, then compares them
// position by position. The dimensions in the model are advanced by hand next to each call, so a
// new operation has to update both sides.
class Sprmat32Random : public ::testing::Test {
 protected:
  TestEnv env = make_test_env();
  sprmat32t *s = nullptr;
  MatrixModel m;
  std::mt19937 rng{12345};

  void TearDown() override { sprmat32_destroy(&s); }

  // Uniform in 0..n-1. n must be at least 1, so callers guard empty dimensions or add one.
  int32_t pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }

  // Half of the draws are special values: both zeros, a tiny one and NaN.
  double somevalue()
  {
    switch (pick(8)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return 1e-12;  // at or below the tolerance used
      case 3: return std::numeric_limits<double>::quiet_NaN();
      default: return std::uniform_real_distribution<double>(-4.0, 4.0)(rng);
    }
  }

  // Every position read through the store (pending values included) equals
  // the reference; the storage stays sound.
  void expect_matches()
  {
    expect_storage_sound(s);
    for (int32_t i = 0; i < s->numrows; ++i)
      for (int32_t j = 0; j < s->numcols; ++j) {
        // Lies outside all values the test stores, so a read that fails to write v shows up as a
        // mismatch.
        double v = -99.0;
        ASSERT_EQ(sprmat32_getentry(s, i, j, &v), SPRMAT_OK);
        ASSERT_TRUE(same_value(v, m.at(i, j))) << "(" << i << "," << j << ") " << v << " vs "
                                                << m.at(i, j);
      }
  }

  void putlist(double tol)
  {
    if (s->numrows == 0 || s->numcols == 0) return;
    const int32_t n = 1 + pick(7);
    std::vector<int32_t> rows(n), cols(n);
    std::vector<double> vals(n);
    for (int32_t k = 0; k < n; ++k) {
      // Positions may repeat within one list; seven puts into a 3 by 2 matrix must repeat one. The
      // reference replays them in list order, so the last put wins there.
      rows[k] = pick(s->numrows);
      cols[k] = pick(s->numcols);
      vals[k] = somevalue();
    }
    ASSERT_EQ(sprmat32_putlist(s, tol, n, rows.data(), cols.data(), vals.data()), SPRMAT_OK);
    for (int32_t k = 0; k < n; ++k) m.put(rows[k], cols[k], vals[k], tol);
  }

  void putvec()
  {
    const bool rowflag = pick(2) == 1;
    const int32_t nv = rowflag ? s->numrows : s->numcols;
    const int32_t dim = rowflag ? s->numcols : s->numrows;
    if (nv == 0) return;
    const int32_t j = pick(nv);
    std::vector<int32_t> idx(dim);
    std::iota(idx.begin(), idx.end(), 0);
    std::shuffle(idx.begin(), idx.end(), rng);
    // A prefix of the shuffled indices gives distinct positions in random order. It may be empty,
    // which replaces the vector by nothing.
    idx.resize(pick(dim + 1));
    std::vector<double> vals(idx.size());
    // Values 1 to 9 are never zero, so the zero tolerance below drops none of them.
    for (double &v : vals) v = 1.0 + pick(9);
    ASSERT_EQ(sprmat32_putvec(s, rowflag, j, static_cast<int32_t>(idx.size()), idx.data(),
                              vals.data()),
              SPRMAT_OK);
    // Replacement means old entries missing from the new vector vanish, so the reference clears
    // before it puts.
    rowflag ? m.clearrow(j) : m.clearcol(j);
    for (size_t k = 0; k < idx.size(); ++k)
      rowflag ? m.put(j, idx[k], vals[k], 0.0) : m.put(idx[k], j, vals[k], 0.0);
  }

  void grow()
  {
    if (pick(2)) {
      const int32_t n = pick(3);
      // Capacity is raised only when the append would not fit. With 3 of 3 rows used and n = 2,
      // the new limit is 5 to 8.
      if (s->numrows + n > s->maxrows) {
        ASSERT_EQ(sprmat32_setmaxrows(s, s->numrows + n + pick(4)), SPRMAT_OK);
      }
      ASSERT_EQ(sprmat32_appendrows(s, n), SPRMAT_OK);
      m.numrows += n;
    } else {
      const int32_t n = pick(3);
      if (s->numcols + n > s->maxcols) {
        ASSERT_EQ(sprmat32_setmaxcols(s, s->numcols + n + pick(4)), SPRMAT_OK);
      }
      ASSERT_EQ(sprmat32_appendcols(s, n), SPRMAT_OK);
      m.numcols += n;
    }
  }

  void removelast()
  {
    if (pick(2)) {
      // Removes 0 to 2 rows and never more than exist; with no rows the draw is from a single
      // value, 0.
      const int32_t n = pick(std::min<int32_t>(s->numrows, 2) + 1);
      ASSERT_EQ(sprmat32_removelastrows(s, n), SPRMAT_OK);
      m.numrows -= n;
      const int64_t keep = m.numrows;
      // Without this, entries of removed rows would reappear in the reference when a later append
      // brings the same row numbers back.
      m.keepif([keep](auto pos, double) { return pos.first < keep; });
    } else {
      const int32_t n = pick(std::min<int32_t>(s->numcols, 2) + 1);
      ASSERT_EQ(sprmat32_removelastcols(s, n), SPRMAT_OK);
      m.numcols -= n;
      const int64_t keep = m.numcols;
      m.keepif([keep](auto pos, double) { return pos.second < keep; });
    }
  }

  // Rows renumbered through a permutation, columns moved by another.
  void permute()
  {
    std::vector<int32_t> rmap(s->numrows), cperm(s->numcols);
    std::iota(rmap.begin(), rmap.end(), 0);
    std::iota(cperm.begin(), cperm.end(), 0);
    std::shuffle(rmap.begin(), rmap.end(), rng);
    std::shuffle(cperm.begin(), cperm.end(), rng);
    std::vector<int64_t> work(s->numcols);
    ASSERT_EQ(sprmat32_makecolwise(s), SPRMAT_OK);
    ASSERT_EQ(sprmat32_renumberrows(s, rmap.data()), SPRMAT_OK);
    ASSERT_EQ(sprmat32_permutecols(s, cperm.data(), work.data()), SPRMAT_OK);
    std::vector<int32_t> newcol(s->numcols);
    // The two maps run in opposite directions: rmap gives the new number of an old row, cperm the
    // old column at a new place. So cperm must be inverted: {2, 0, 1} yields newcol {1, 2, 0}.
    for (int32_t i = 0; i < s->numcols; ++i) newcol[cperm[i]] = i;
    MatrixModel next = m;
    next.a.clear();
    // Filled into a fresh map, since moving entries in place could overwrite ones not yet moved.
    for (const auto &[pos, v] : m.a) next.a[{rmap[pos.first], newcol[pos.second]}] = v;
    m = next;
  }

  void step()
  {
    const double tol = 1e-9;
    switch (pick(14)) {
      case 0: case 1: case 2: case 3: putlist(tol); break;
      case 4: putlist(-1.0); break;
      case 5: putvec(); break;
      case 6: ASSERT_EQ(sprmat32_flush(s), SPRMAT_OK); break;
      case 7: ASSERT_EQ(sprmat32_reorient(s), SPRMAT_OK); break;
      case 8: grow(); break;
      case 9: removelast(); break;
      case 10: {
        ASSERT_EQ(sprmat32_truncate(s, -0.5), SPRMAT_OK);  // |tol| is used
        // Written as a negated comparison so that NaN is kept; v > 0.5 in magnitude would be false
        // for NaN and drop it.
        m.keepif([](auto, double v) { return !(std::fabs(v) <= 0.5); });
        break;
      }
      case 11: {
        int64_t nnz = -1;
        ASSERT_EQ(sprmat32_getnnz(s, &nnz), SPRMAT_OK);
        ASSERT_EQ(nnz, static_cast<int64_t>(m.a.size()));
        // Asks for at most two spare entries, so later puts soon meet a nearly full store.
        ASSERT_EQ(sprmat32_setmaxsize(s, nnz + pick(3)), SPRMAT_OK);
        break;
      }
      case 12: permute(); break;
      case 13: {
        const int32_t rowflag = pick(2);
        const int32_t nv = rowflag ? s->numrows : s->numcols;
        if (nv == 0) break;
        const int32_t j = pick(nv);
        const int32_t dim = rowflag ? s->numcols : s->numrows;
        // One extra slot keeps the arrays nonempty even when the vector has length zero.
        std::vector<int32_t> idx(dim + 1);
        std::vector<double> val(dim + 1);
        int32_t n = -1;
        ASSERT_EQ(sprmat32_getvec(s, rowflag, j, &n, idx.data(), val.data()), SPRMAT_OK);
        // Collected by index, because the comparison does not depend on the order in which the
        // store returns entries.
        std::map<int64_t, double> got;
        for (int32_t k = 0; k < n; ++k) got[idx[k]] = val[k];
        const auto want = m.vec(rowflag, j);
        ASSERT_EQ(got.size(), want.size());
        for (const auto &[k, v] : want) ASSERT_TRUE(same_value(got[k], v));
        break;
      }
    }
  }
};

TEST_F(Sprmat32Random, RandomSequencesMatchTheReference)
{
  for (int run = 0; run < 40; ++run) {
    // Each run has its own seed, so the run number in a failure message is enough to repeat its
    // sequence.
    rng.seed(1000 + run);
    s = sprmat32_create(env.get(), 3, 2);
    ASSERT_NE(s, nullptr);
    m = MatrixModel{};
    ASSERT_EQ(sprmat32_appendrows(s, 3), SPRMAT_OK);
    ASSERT_EQ(sprmat32_appendcols(s, 2), SPRMAT_OK);
    m.numrows = 3;
    m.numcols = 2;
    for (int k = 0; k < 300; ++k) {
      // A failed ASSERT returns only from the helper it is in. This wrapper ends the test as well,
      // before further steps run on a store and reference that no longer agree.
      ASSERT_NO_FATAL_FAILURE(step()) << "run " << run << " step " << k;
      ASSERT_NO_FATAL_FAILURE(expect_matches()) << "run " << run << " step " << k;
    }
    sprmat32_destroy(&s);
  }
}

}  // namespace
