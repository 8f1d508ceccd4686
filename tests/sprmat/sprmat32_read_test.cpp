// Reading the 32-bit constraint-matrix store: block counts, vectors, slices
// in the surplus form (32- and 64-bit positions), triplets, column arrays and
// the in-place column view, each against a dense-map reference of a random
// matrix, and the status of an exhausted surplus.
#include "sprmat/sprmat.h"

#include "cpub/test_env.h"
#include "sprmat/sprmat_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Drives the 32-bit store and a map reference through the same random puts, then compares what
// each read function returns with that reference. A build leaves part of the entries merged and
// part pending, so a read that overlooked either part would differ. Several reads change the store
// itself, switching its orientation or settling pending entries, and the tests check those side
// effects on the store's fields too. Reads into caller arrays share one protocol: a surplus counts
// the free places down, and the next free place is the array size minus the surplus.
constexpr int32_t kRows = 9;
constexpr int32_t kCols = 7;

class Sprmat32Read : public ::testing::Test {
 protected:
  // The store is created from env. TearDown runs before the fixture's members are destroyed, so
  // the store is gone before its environment.
  TestEnv env = make_test_env();
  sprmat32t *s = nullptr;
  MatrixModel m;

  // A random matrix with about a third of its positions set, left partly
  // pending, in the given orientation.
  void build(unsigned seed, int32_t orient)
  {
    // Create gives room for the rows and columns but no rows or columns yet; the two appends bring
    // them into being. The switch to row-wise happens while the store is still empty, so the puts
    // below are made in the wanted orientation.
    std::mt19937 rng(seed);
    s = sprmat32_create(env.get(), kRows, kCols);
    ASSERT_EQ(sprmat32_appendrows(s, kRows), 0);
    ASSERT_EQ(sprmat32_appendcols(s, kCols), 0);
    if (orient == SPRMAT_ROWWISE) {
      ASSERT_EQ(sprmat32_reorient(s), 0);
    }
    m = MatrixModel{kRows, kCols, {}};
    // Makes 31 puts into 63 positions. Positions can repeat, and about a third of the values are
    // 0.0, which removes whatever the position held. Other values are whole numbers from 1 to 50,
    // so exact comparison is enough.
    for (int k = 0; k < kRows * kCols / 2; ++k) {
      const int32_t i = rng() % kRows, j = rng() % kCols;
      const double v = (rng() % 3 == 0) ? 0.0 : 1.0 + rng() % 50;
      ASSERT_EQ(sprmat32_putentry(s, 0.0, i, j, v), 0);
      m.put(i, j, v, 0.0);
      // Merges after put number 16 (k = 15); the remaining 15 puts stay pending. A later put may
      // therefore overwrite or remove an entry that is already settled.
      if (k == kRows * kCols / 4) {
        ASSERT_EQ(sprmat32_flush(s), 0);
      }
    }
  }
  void TearDown() override { sprmat32_destroy(&s); }

  // Ranges are half-open, as in the store's calls: rows 4 to 4 count nothing, and columns 6 to 7
  // count column 6 alone.
  int64_t modelcount(int32_t fr, int32_t lr, int32_t fc, int32_t lc) const
  {
    int64_t n = 0;
    for (const auto &e : m.a)
      n += e.first.first >= fr && e.first.first < lr && e.first.second >= fc && e.first.second < lc;
    return n;
  }

  // Vector i of a slice read, checked against the reference.
  template <class P>
  void expect_vector(bool rowflag, int32_t i, P b, P e, const int32_t *sub, const double *val)
  {
    // Collecting into a map makes the comparison independent of the order within the vector. Keys
    // are compared as well, so a zero kept in the store fails, because the reference drops such
    // positions.
    std::map<int64_t, double> got;
    for (P p = b; p < e; ++p) got[sub[p]] = val[p];
    EXPECT_EQ(got, m.vec(rowflag, i)) << (rowflag ? "row " : "col ") << i;
  }
};

TEST_F(Sprmat32Read, BlockCountsMatchInBothOrientations)
{
  for (int32_t orient : {SPRMAT_COLWISE, SPRMAT_ROWWISE}) {
    build(7 + orient, orient);
    const int32_t ranges[][4] = {{0, kRows, 0, kCols}, {0, kRows, 2, 5}, {3, 6, 0, kCols},
                                 {3, 6, 2, 5},         {4, 4, 0, kCols}, {0, kRows, 6, 7}};
    for (const auto &r : ranges) {
      // Starts at -1 so that an output left unwritten cannot pass for the count of the empty
      // block.
      int64_t n = -1;
      ASSERT_EQ(sprmat32_getpiecennz(s, r[0], r[1], r[2], r[3], &n), 0);
      EXPECT_EQ(n, modelcount(r[0], r[1], r[2], r[3]))
          << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
      EXPECT_EQ(s->orient, orient);  // counted without a switch
    }
    // The next build overwrites s, so the current store has to be released here.
    sprmat32_destroy(&s);
  }
}

TEST_F(Sprmat32Read, VectorReadsSwitchOrientationAndSortIndices)
{
  build(11, SPRMAT_COLWISE);
  int32_t n = -1;
  ASSERT_EQ(sprmat32_getrownnz(s, 4, &n), 0);
  // The loop below reads begin, end and index directly as rows, which is meaningful only once the
  // store is row-wise.
  EXPECT_EQ(s->orient, SPRMAT_ROWWISE);
  EXPECT_EQ(n, static_cast<int32_t>(m.vec(true, 4).size()));
  for (int32_t i = 0; i < kRows; ++i)
    for (int64_t p = s->begin[i] + 1; p < s->end[i]; ++p) EXPECT_LT(s->index[p - 1], s->index[p]);
  ASSERT_EQ(sprmat32_getcolnnz(s, 2, &n), 0);
  EXPECT_EQ(s->orient, SPRMAT_COLWISE);
  // One switch to rows and one back; the column-wise build made none itself.
  EXPECT_EQ(s->nreorient, 2u);
  for (int32_t j = 0; j < kCols; ++j) {
    int32_t sub[kRows];
    double val[kRows];
    ASSERT_EQ(sprmat32_getcol(s, j, &n, sub, val), 0);
    expect_vector(false, j, 0, n, sub, val);
    ASSERT_EQ(sprmat32_getcol(s, j, &n, nullptr, nullptr), 0);  // counts only
  }
}

TEST_F(Sprmat32Read, SlicesOfEveryPositionWidthMatchTheReference)
{
  build(13, SPRMAT_COLWISE);
  for (int rowflag : {0, 1}) {
    const int32_t nv = rowflag ? kRows : kCols;
    // Leaves out the first and last vector, so ptrb and ptre are indexed by i - first and not by
    // the vector number.
    const int32_t first = 1, last = nv - 1;
    // 32-bit positions, starting behind 5 places already used by the caller.
    {
      std::vector<int32_t> ptrb(nv), ptre(nv), sub(100);
      std::vector<double> val(100);
      // The read starts at 100 - 95 = 5. If the slice held 12 entries, the last end would be 17
      // and the surplus 83.
      int32_t surp = 95;
      ASSERT_EQ(sprmat32_getslice(s, rowflag, first, last, 100, &surp, ptrb.data(), ptre.data(),
                                  sub.data(), val.data()),
                0);
      EXPECT_EQ(ptrb[0], 5);
      for (int32_t i = first; i < last; ++i) {
        if (i > first) {
          EXPECT_EQ(ptrb[i - first], ptre[i - first - 1]);
        }
        expect_vector(rowflag, i, ptrb[i - first], ptre[i - first], sub.data(), val.data());
      }
      EXPECT_EQ(surp, 100 - ptre[last - first - 1]);
    }
    // 64-bit positions.
    {
      std::vector<int64_t> ptrb(nv), ptre(nv);
      std::vector<int32_t> sub(100);
      std::vector<double> val(100);
      int64_t surp = 100;
      auto read = rowflag ? sprmat32_getrowslice64 : sprmat32_getcolslice64;
      ASSERT_EQ(read(s, first, last, 100, &surp, ptrb.data(), ptre.data(), sub.data(), val.data()),
                0);
      for (int32_t i = first; i < last; ++i)
        expect_vector(rowflag, i, ptrb[i - first], ptre[i - first], sub.data(), val.data());
      // Outputs left out (null) are skipped: the positions alone, and no
      // output at all, count the surplus down the same way.
      std::vector<int64_t> b2(nv), e2(nv);
      int64_t surp2 = 100, surp3 = 100;
      ASSERT_EQ(read(s, first, last, 100, &surp2, b2.data(), e2.data(), nullptr, nullptr), 0);
      ASSERT_EQ(read(s, first, last, 100, &surp3, nullptr, nullptr, nullptr, nullptr), 0);
      EXPECT_EQ(surp2, surp);
      EXPECT_EQ(surp3, surp);
      EXPECT_EQ(b2, ptrb);
      EXPECT_EQ(e2, ptre);
    }
  }
}

TEST_F(Sprmat32Read, AnExhaustedSurplusStopsAfterTheVectorsThatFit)
{
  build(17, SPRMAT_COLWISE);
  int64_t total = 0;
  ASSERT_EQ(sprmat32_getpiecennz(s, 0, kRows, 0, kCols, &total), 0);
  std::vector<int64_t> ptrb(kCols), ptre(kCols);
  std::vector<int32_t> sub(total);
  std::vector<double> val(total);
  int64_t surp = total;
  ASSERT_EQ(sprmat32_getcolslice64(s, 0, kCols, total, &surp, ptrb.data(), ptre.data(), sub.data(),
                                   val.data()),
            0);
  EXPECT_EQ(surp, 0);

  // One place short: the last non-empty column does not fit.
  int32_t lastfull = kCols - 1;
  while (m.vec(false, lastfull).empty()) --lastfull;
  // The columns before lastfull take total - lastlen places, leaving lastlen - 1. With 20 entries
  // and 3 in the last full column, 17 of the 19 places are used and 2 remain: a column that does
  // not fit takes none of them.
  surp = total - 1;
  EXPECT_EQ(sprmat32_getcolslice64(s, 0, kCols, total - 1, &surp, ptrb.data(), ptre.data(),
                                   sub.data(), val.data()),
            SPRMAT_ERR_SURPLUS);
  const int64_t lastlen = static_cast<int64_t>(m.vec(false, lastfull).size());
  EXPECT_EQ(surp, lastlen - 1);
  for (int32_t j = 0; j < lastfull; ++j) expect_vector(false, j, ptrb[j], ptre[j], sub.data(), val.data());

  // Triplets: the surplus runs out after exactly the places given.
  std::vector<int32_t> ti(total), tj(total);
  std::vector<double> tv(total);
  // Unlike the slice read, a triplet read may stop inside a vector, so the surplus reaches 0. This
  // needs a matrix with more than 3 entries.
  surp = 3;
  EXPECT_EQ(sprmat32_getslicetrip(s, 1, 0, kCols, 3, &surp, ti.data(), tj.data(), tv.data()),
            SPRMAT_ERR_SURPLUS);
  EXPECT_EQ(surp, 0);
}

TEST_F(Sprmat32Read, TripletsFollowTheOrientation)
{
  for (int32_t orient : {SPRMAT_COLWISE, SPRMAT_ROWWISE}) {
    build(19, orient);
    const int64_t total = static_cast<int64_t>(m.a.size());
    std::vector<int32_t> ti(total), tj(total);
    std::vector<double> tv(total);
    int64_t surp = total;
    ASSERT_EQ(sprmat32_gettrip(s, total, &surp, ti.data(), tj.data(), tv.data()), 0);
    EXPECT_EQ(surp, 0);
    EXPECT_EQ(s->orient, orient);
    for (int64_t k = 0; k < total; ++k) {
      EXPECT_EQ(tv[k], m.at(ti[k], tj[k]));
      // Neighbours within one vector share the outer index, hence less-or-equal; order inside a
      // vector is not checked.
      if (k > 0) {
        EXPECT_LE(orient == SPRMAT_COLWISE ? tj[k - 1] : ti[k - 1],
                  orient == SPRMAT_COLWISE ? tj[k] : ti[k]);
      }
    }
    // Row triplets of rows 2..5 switch a column-wise store.
    const int64_t want = modelcount(2, 6, 0, kCols);
    surp = total;
    // The flag is 0 for rows and 1 for columns here, the reverse of sprmat32_getslice, where 1
    // selects rows.
    ASSERT_EQ(sprmat32_getslicetrip(s, 0, 2, 6, total, &surp, ti.data(), tj.data(), tv.data()), 0);
    EXPECT_EQ(total - surp, want);
    EXPECT_EQ(s->orient, SPRMAT_ROWWISE);
    for (int64_t k = 0; k < want; ++k) {
      EXPECT_GE(ti[k], 2);
      EXPECT_LT(ti[k], 6);
      EXPECT_EQ(tv[k], m.at(ti[k], tj[k]));
    }
    sprmat32_destroy(&s);
  }
}

TEST_F(Sprmat32Read, ColumnArraysArePackedWithTheExtraRoomLeft)
{
  build(23, SPRMAT_ROWWISE);
  const int64_t nnz = static_cast<int64_t>(m.a.size());
  // The first pass starts from a row-wise, partly pending store; the second finds it column-wise
  // and settled already. With 20 entries and extra 4, total is 24 and surplus 4.
  for (int64_t extra : {0, 4}) {
    int64_t total = -1, surplus = -1, *ptrb = nullptr, *ptre = nullptr;
    int32_t *sub = nullptr;
    double *val = nullptr;
    ASSERT_EQ(sprmat32_getcolarrays(s, kCols + 2, extra, &total, &surplus, &ptrb, &ptre, &sub, &val),
              0);
    EXPECT_EQ(s->orient, SPRMAT_COLWISE);
    // Stronger than empty lists: the pending mode itself has ended, whereas a flush that merged
    // something leaves the mode on.
    EXPECT_EQ(s->pending, 0);
    EXPECT_EQ(total, nnz + extra);
    EXPECT_EQ(surplus, extra);
    EXPECT_EQ(ptrb[0], 0);
    for (int32_t j = 0; j < kCols; ++j) {
      if (j > 0) {
        EXPECT_EQ(ptrb[j], ptre[j - 1]);
      }
      expect_vector(false, j, ptrb[j], ptre[j], sub, val);
    }
    sprmat32_freearrays(s, &ptrb, &ptre, &sub, &val);
    EXPECT_EQ(ptrb, nullptr);
    EXPECT_EQ(val, nullptr);
  }
}

// The in-place view makes a row-wise or partly pending store column-wise
// and settled first: read without that, a column would miss its pending
// entries or show a row.
TEST_F(Sprmat32Read, TheColumnViewReadsEveryColumnInPlace)
{
  for (int32_t orient : {SPRMAT_COLWISE, SPRMAT_ROWWISE}) {
    build(11 + orient, orient);
    // These point into the store's own arrays, so there is nothing to free and they must not be
    // used after the store is destroyed. Columns need not be adjacent, so each one is read from
    // its own begin to its own end.
    const int64_t *ptrb = nullptr, *ptre = nullptr;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    ASSERT_EQ(sprmat32_colview(s, &ptrb, &ptre, &sub, &val), 0);
    EXPECT_EQ(s->orient, SPRMAT_COLWISE);
    EXPECT_EQ(s->cuse, 0);  // nothing left in the pending lists
    for (int32_t j = 0; j < kCols; ++j) expect_vector(false, j, ptrb[j], ptre[j], sub, val);
    sprmat32_destroy(&s);
  }
}

TEST(Sprmat32ReadNone, ANullStoreHasNoEntries)
{
  int64_t n = -1;
  EXPECT_EQ(sprmat32_getnnz(nullptr, &n), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
