// The semidefinite data-matrix store: packed positions and doubled values,
// round trips through the readers, A(X) and Aᵀ(y) against dense symmetric
// matrices, row views and reordering, scaling and statistics, and the fatal
// capacity checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cpub/fatal_expect.h"
#include "cpub/memman.h"
#include "math/math_fixture.h"
#include "math/mosm.h"

namespace {

struct MosmDeleter {
  void operator()(mosmt *p) const { mosm_free(&p); }
};
using MosmPtr = std::unique_ptr<mosmt, MosmDeleter>;

// A data matrix: lower-triangle triplets of a d x d block for one row.
struct Mat {
  int32_t row;
  std::vector<int32_t> i, l;
  std::vector<double> v;
};

struct Block {
  int32_t d;
  std::vector<Mat> mats;
};

MosmPtr build(const MathEnv &me, int32_t nrows, const std::vector<Block> &blocks)
{
  int64_t nmat = 0, nz = 0;
  for (const Block &b : blocks)
    for (const Mat &m : b.mats) {
      ++nmat;
      nz += static_cast<int64_t>(m.v.size());
    }
  MosmPtr s(mosm_create(me.env(), me.menv(), nrows, static_cast<int32_t>(blocks.size()), nmat, nz));
  mosm_addrows(s.get(), nrows);
  for (const Block &b : blocks) {
    mosm_beginblock(s.get(), b.d);
    for (const Mat &m : b.mats)
      mosm_addmat(s.get(), m.row, static_cast<int64_t>(m.v.size()), m.i.data(), m.l.data(),
                  m.v.data());
    mosm_endblock(s.get());
  }
  return s;
}

// Random blocks with distinct positions per matrix, some empty matrices.
std::vector<Block> random_blocks(std::mt19937_64 &rng, int32_t nrows, std::vector<int32_t> dims)
{
  std::uniform_real_distribution<double> val(-2, 2);
  std::vector<Block> blocks;
  for (int32_t d : dims) {
    Block b{d, {}};
    for (int32_t k = 0; k < 4; ++k) {
      Mat m{static_cast<int32_t>(rng() % nrows), {}, {}, {}};
      for (int32_t l = 0; l < d; ++l)
        for (int32_t i = l; i < d; ++i)
          if (k != 2 && rng() % 3 == 0) {
            m.i.push_back(i);
            m.l.push_back(l);
            m.v.push_back(val(rng));
          }
      b.mats.push_back(m);
    }
    blocks.push_back(b);
  }
  return blocks;
}

int64_t packed(int32_t d) { return int64_t(d) * (d + 1) / 2; }

// Entry (i, j) of the symmetric matrix behind a packed block with
// undoubled values.
double sym(const double *X, int32_t d, int32_t i, int32_t j)
{
  if (i < j) std::swap(i, j);
  return X[int64_t(j) * d + i - int64_t(j) * (j + 1) / 2];
}

double dense_value(const Mat &m, int32_t i, int32_t j)
{
  double s = 0;
  for (size_t e = 0; e < m.v.size(); ++e)
    if ((m.i[e] == i && m.l[e] == j) || (m.i[e] == j && m.l[e] == i)) s += m.v[e];
  return s;
}

TEST(Mosm, PackedPositionsAndTripletRoundTrip)
{
  MathEnv me;
  Block b{3, {{0, {0, 1, 2, 1, 2, 2}, {0, 0, 0, 1, 1, 2}, {1, 2, 3, 4, 0.5, 6}}}};
  MosmPtr s = build(me, 1, {b});
  // Positions of (0,0), (1,0), (2,0), (1,1), (2,1), (2,2) are 0..5; stored
  // off-diagonals are doubled.
  for (int64_t e = 0; e < 6; ++e) EXPECT_EQ(s->pos[e], e);
  EXPECT_EQ(s->val[4], 1.0);
  EXPECT_EQ(s->val[1], 4.0);
  EXPECT_EQ(s->val[3], 4.0);
  std::vector<int32_t> i(6), l(6);
  std::vector<double> v(6);
  EXPECT_EQ(mosm_getmattriplets(s.get(), 0, 0, i.data(), l.data(), v.data()), 3);
  EXPECT_EQ(i, b.mats[0].i);
  EXPECT_EQ(l, b.mats[0].l);
  EXPECT_EQ(v, b.mats[0].v);

  // Larger blocks: every (i, l) comes back, also at the ends of columns.
  std::mt19937_64 rng(5);
  std::vector<Block> blocks = random_blocks(rng, 3, {1, 7, 40});
  MosmPtr big = build(me, 3, blocks);
  EXPECT_EQ(mosm_getmaxdim(big.get()), 40);
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t k = 0; k < 4; ++k) {
      const Mat &m = blocks[j].mats[k];
      int32_t row;
      int64_t nnz;
      mosm_getmat(big.get(), j, k, &row, &nnz);
      EXPECT_EQ(row, m.row);
      ASSERT_EQ(nnz, static_cast<int64_t>(m.v.size()));
      std::vector<int32_t> ri(nnz), rl(nnz);
      std::vector<double> rv(nnz);
      mosm_getmattriplets(big.get(), j, k, ri.data(), rl.data(), rv.data());
      EXPECT_EQ(ri, m.i);
      EXPECT_EQ(rl, m.l);
      for (int64_t e = 0; e < nnz; ++e) EXPECT_DOUBLE_EQ(rv[e], m.v[e]);
    }
}

TEST(Mosm, ProductsMatchDenseSymmetricMatrices)
{
  MathEnv me;
  std::mt19937_64 rng(11);
  const int32_t nrows = 5;
  std::vector<Block> blocks = random_blocks(rng, nrows, {3, 1, 6});
  MosmPtr s = build(me, nrows, blocks);
  int64_t len = 0;
  for (const Block &b : blocks) len += packed(b.d);
  std::vector<double> X = random_vector(len, 3), y0 = random_vector(nrows, 4);

  // y := a y + b A(X) with A(X)_r = sum of <A, X> over row r's matrices.
  std::vector<double> y = y0;
  mosm_mulx(s.get(), 0.5, y.data(), 2.0, X.data());
  std::vector<double> ref(nrows);
  for (int32_t r = 0; r < nrows; ++r) ref[r] = 0.5 * y0[r];
  int64_t base = 0;
  for (const Block &b : blocks) {
    for (const Mat &m : b.mats)
      for (int32_t i = 0; i < b.d; ++i)
        for (int32_t j = 0; j < b.d; ++j)
          ref[m.row] += 2.0 * dense_value(m, i, j) * sym(X.data() + base, b.d, i, j);
    base += packed(b.d);
  }
  for (int32_t r = 0; r < nrows; ++r) EXPECT_NEAR(y[r], ref[r], 1e-12);

  // X := a X + b Aᵀ(y), entry by entry of the symmetric blocks.
  std::vector<double> Z = X;
  mosm_multy(s.get(), -1.5, Z.data(), 0.25, y0.data());
  base = 0;
  for (const Block &b : blocks) {
    for (int32_t i = 0; i < b.d; ++i)
      for (int32_t j = 0; j <= i; ++j) {
        double e = -1.5 * sym(X.data() + base, b.d, i, j);
        for (const Mat &m : b.mats) e += 0.25 * y0[m.row] * dense_value(m, i, j);
        EXPECT_NEAR(sym(Z.data() + base, b.d, i, j), e, 1e-12);
      }
    base += packed(b.d);
  }

  // The identity gives the traces; a = 0 overwrites NaN; a = 1, y = 0 keeps X.
  std::vector<double> I(len, 0.0);
  base = 0;
  for (const Block &b : blocks) {
    for (int32_t i = 0; i < b.d; ++i) I[base + int64_t(i) * b.d - int64_t(i) * (i - 1) / 2] = 1.0;
    base += packed(b.d);
  }
  std::vector<double> tr(nrows, 7.0);
  mosm_mulx(s.get(), 0.0, tr.data(), 1.0, I.data());
  std::vector<double> trace(nrows, 0.0);
  for (const Block &b : blocks)
    for (const Mat &m : b.mats)
      for (int32_t i = 0; i < b.d; ++i) trace[m.row] += dense_value(m, i, i);
  for (int32_t r = 0; r < nrows; ++r) EXPECT_NEAR(tr[r], trace[r], 1e-12);
  std::vector<double> W(len, std::nan("")), zero(nrows, 0.0);
  mosm_multy(s.get(), 0.0, W.data(), 1.0, zero.data());
  for (double w : W) EXPECT_EQ(w, 0.0);
  std::vector<double> K = X;
  mosm_multy(s.get(), 1.0, K.data(), 1.0, zero.data());
  EXPECT_EQ(K, X);
  // mosm_dotpacked is one matrix's share of A(X).
  EXPECT_NEAR(
      mosm_dotpacked(me.menv(), s.get(), 0, 1, X.data()),
      [&] {
        double t = 0;
        for (int32_t i = 0; i < 3; ++i)
          for (int32_t j = 0; j < 3; ++j)
            t += dense_value(blocks[0].mats[1], i, j) * sym(X.data(), 3, i, j);
        return t;
      }(),
      1e-12);
}

TEST(Mosm, RowViewsAndReordering)
{
  MathEnv me;
  std::mt19937_64 rng(17);
  const int32_t nrows = 4;
  std::vector<Block> blocks = random_blocks(rng, nrows, {4, 2, 5});
  MosmPtr s = build(me, nrows, blocks);
  int64_t len = 0;
  for (const Block &b : blocks) len += packed(b.d);
  std::vector<double> X = random_vector(len, 8);

  // Row r of the operator over the concatenated blocks, dotted with X,
  // equals A(X)_r.
  std::vector<int32_t> counts(nrows), fill(nrows);
  mosm_rowcounts(s.get(), counts.data());
  std::vector<int64_t> rowstart(nrows);
  int64_t total = 0;
  for (int32_t r = 0; r < nrows; ++r) {
    rowstart[r] = total;
    total += counts[r];
  }
  std::vector<int32_t> index(total);
  std::vector<double> value(total);
  mosm_torows(s.get(), fill.data(), rowstart.data(), index.data(), value.data());
  std::vector<double> y(nrows, 0.0);
  mosm_mulx(s.get(), 0.0, y.data(), 1.0, X.data());
  for (int32_t r = 0; r < nrows; ++r) {
    double t = 0;
    for (int64_t e = rowstart[r]; e < rowstart[r] + counts[r]; ++e) {
      // Off-diagonal entries count twice in <A, X>.
      int64_t p = index[e];
      int64_t base = 0;
      int32_t d = 0;
      for (const Block &b : blocks) {
        if (p < base + packed(b.d)) {
          d = b.d;
          break;
        }
        base += packed(b.d);
      }
      int64_t q = p - base, col = 0;
      while (q >= d - col) q -= d - col++;
      t += (q == 0 ? 1.0 : 2.0) * value[e] * X[p];
    }
    EXPECT_NEAR(t, y[r], 1e-12) << r;
  }

  // By row, then reversed and renumbered: row t of the result is row
  // nrows - 1 - t of the original, and each block lists its matrices in the
  // new row order.
  std::vector<int64_t> start(s->nmat), count(s->nmat), rs(nrows);
  std::vector<int32_t> block(s->nmat), f(nrows, 0);
  ASSERT_TRUE(mosm_byrow(s.get(), rs.data(), f.data(), block.data(), start.data(), count.data()));
  std::vector<int32_t> order(nrows);
  for (int32_t t = 0; t < nrows; ++t) order[t] = nrows - 1 - t;
  mosm_permuterows(s.get(), rs.data(), f.data(), block.data(), start.data(), count.data(), 1,
                   order.data());
  std::vector<double> y2(nrows, 0.0);
  mosm_mulx(s.get(), 0.0, y2.data(), 1.0, X.data());
  for (int32_t t = 0; t < nrows; ++t) EXPECT_NEAR(y2[t], y[nrows - 1 - t], 1e-12);
  for (int32_t j = 0; j < 3; ++j) {
    const int32_t *rows = mosm_getrowlist(s.get()) + s->blockfirst[j];
    for (int32_t k = 1; k < mosm_getnummat(s.get(), j); ++k) EXPECT_LE(rows[k - 1], rows[k]);
  }
}

TEST(Mosm, PatternsGroupingScalingAndStatistics)
{
  MathEnv me;
  // Block 0 (d = 4) touches indices 0 and 2; block 1 (d = 3) has a matrix
  // with NaN and a matrix without entries.
  std::vector<Block> blocks = {
      {4, {{0, {0, 2}, {0, 0}, {3.0, -1.0}}, {1, {2, 2, 0}, {2, 0, 0}, {-5.0, 8.0, 1.0}}}},
      {3, {{1, {1, 2}, {0, 1}, {std::nan(""), 0.25}}, {0, {}, {}, {}}}},
  };
  MosmPtr s = build(me, 2, blocks);
  EXPECT_EQ(mosm_getnummat(s.get(), 1), 2);

  std::vector<int32_t> work(8, 0);
  EXPECT_EQ(mosm_usedindices(s.get(), 0, 0, 8, work.data()), 2);
  EXPECT_EQ(std::vector<int32_t>(work.begin(), work.begin() + 2), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(mosm_usedindices(nullptr, 0, 0, 8, work.data()), 0);

  // The union of the patterns of block 0's matrices, then cleared.
  std::vector<int32_t> cnt(10, 0), ri(10), ci(10);
  int64_t counter = 0;
  mosm_listnewpattern(s.get(), 0, 0, cnt.data(), &counter, ri.data(), ci.data());
  mosm_listnewpattern(s.get(), 0, 1, cnt.data(), &counter, ri.data(), ci.data());
  EXPECT_EQ(counter, 3);  // (0,0), (2,0), (2,2)
  EXPECT_EQ(std::vector<int32_t>(ri.begin(), ri.begin() + 3), (std::vector<int32_t>{0, 2, 2}));
  EXPECT_EQ(std::vector<int32_t>(ci.begin(), ci.begin() + 3), (std::vector<int32_t>{0, 0, 2}));
  EXPECT_EQ(cnt[2], 2);  // (2,0) twice
  mosm_clearpatternmarks(s.get(), 0, 0, cnt.data());
  mosm_clearpatternmarks(s.get(), 0, 1, cnt.data());
  EXPECT_EQ(cnt, std::vector<int32_t>(10, 0));

  // Grouping by column, in order of first appearance.
  int32_t row, d, ncols, colkey[4], colcount[4], entryrow[3];
  int64_t colstart[4];
  double entryvalue[3];
  std::vector<int32_t> scratch(4, 0);
  mosm_getmatcolumns(s.get(), 0, 1, &row, &d, &ncols, colkey, colstart, colcount, entryrow,
                     entryvalue, 0, 4, scratch.data());
  EXPECT_EQ(row, 1);
  EXPECT_EQ(ncols, 2);
  EXPECT_EQ(colkey[0], 2);
  EXPECT_EQ(colkey[1], 0);
  EXPECT_EQ(colcount[1], 2);
  EXPECT_EQ(entryrow[1], 2);
  EXPECT_EQ(entryvalue[1], 16.0);  // stored value, doubled
  EXPECT_EQ(scratch, std::vector<int32_t>(4, 0));

  // Row statistics use matrix values (off-diagonals halved back).
  EXPECT_EQ(mosm_rowmaxabs(s.get(), 0), 3.0);
  EXPECT_EQ(mosm_rowmaxabs(s.get(), 1), 8.0);
  std::vector<double> mn(2), mx(2);
  mosm_rowminmaxabs(s.get(), mn.data(), mx.data());
  EXPECT_EQ(mn[0], 1.0);
  EXPECT_EQ(mx[0], 3.0);
  EXPECT_EQ(mn[1], 0.25);

  int32_t count = -1, list[8];
  double diag[4];
  std::vector<int32_t> bits(2, 0);
  mosm_blockdiagmax(s.get(), 0, &count, list, diag, bits.data());
  EXPECT_EQ(count, 2);
  EXPECT_EQ(diag[0], 3.0);
  EXPECT_EQ(diag[1], 1.0);
  EXPECT_EQ(diag[2], 5.0);
  EXPECT_EQ(bits, std::vector<int32_t>(2, 0));

  // Scaling: alpha, per row, and s_i s_l within a block.
  double rowscale[2] = {2.0, 10.0};
  mosm_scalerows(s.get(), rowscale);
  mosm_scale(s.get(), 0.5);
  double bs[4] = {1.0, 1.0, 3.0, 1.0};
  mosm_scaleblock(s.get(), 0, bs);
  std::vector<int32_t> i(3), l(3);
  std::vector<double> v(3);
  mosm_getmattriplets(s.get(), 0, 1, i.data(), l.data(), v.data());
  EXPECT_EQ(v, (std::vector<double>{-5.0 * 10 * 0.5 * 9, 8.0 * 10 * 0.5 * 3, 1.0 * 10 * 0.5}));
  mosm_scale(nullptr, 2.0);
}

TEST(MosmDeathTest, CapacityViolationsAreFatal)
{
  MathEnv me;
  int32_t r[2] = {0, 1}, c[2] = {0, 0};
  double v[2] = {1.0, 2.0};
  // A store for one row, one block, one matrix and one entry, block open.
  auto make = [&] {
    mosmt *s = mosm_create(me.env(), me.menv(), 1, 1, 1, 1);
    mosm_addrows(s, 1);
    mosm_beginblock(s, 2);
    return s;
  };
  auto too_many_entries = [&] { mosm_addmat(make(), 0, 2, r, c, v); };
  auto too_many_matrices = [&] {
    mosmt *s = make();
    mosm_addmat(s, 0, 1, r, c, v);
    mosm_addmat(s, 0, 0, r, c, v);
  };
  auto row_not_added = [&] { mosm_addmat(make(), 1, 1, r, c, v); };
  auto too_many_blocks = [&] {
    mosmt *s = make();
    mosm_endblock(s);
    mosm_beginblock(s, 1);
  };
  EXPECT_FATAL(too_many_entries(), "Assertion failed");
  EXPECT_FATAL(too_many_matrices(), "Assertion failed");
  EXPECT_FATAL(row_not_added(), "Assertion failed");
  EXPECT_FATAL(too_many_blocks(), "Assertion failed");
}

}  // namespace

namespace {

TEST(Mosm, CreationFailuresLeaveNothingBehind)
{
  bool built = false;
  for (int64_t limit = 0; limit < 40 && !built; ++limit) {
    sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    env->mm->alloclimit = limit;
    mosmt *s = mosm_create(env, nullptr, 3, 2, 4, 10);
    built = s != nullptr;
    mosm_free(&s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(sysenv_destroy(&env), 0) << limit;
  }
  EXPECT_TRUE(built);
}

}  // namespace
