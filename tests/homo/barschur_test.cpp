// The semidefinite Schur complement: set-up layout (computing order,
// single-entry matrices, pattern prefix, chunks, block lists) and the
// numeric blocks S_j[k, l] = ⟨A_k, W A_l W⟩ against a dense computation.
#include <cmath>

#include "homo/ipfacbarschur.h"
#include "homo_fixture.h"

namespace {

using Matrix = std::vector<double>;  // d x d, column-major

// An entry off the diagonal stands for both (r, c) and (c, r).
struct Entry {
  int32_t r, c;
  double v;
};
using DataMatrix = std::vector<Entry>;  // lower triangle (r >= c)

// A store of the given blocks (per block its order and data matrices, one
// constraint row each, rows counted up).
struct Store {
  // Declared first, so it is destroyed last, after the destructor body has released everything
  // made from it.
  TestEnv env = make_test_env();
  bufenv *buf = nullptr, *buf2 = nullptr;
  mathenvt *menv = nullptr;
  cottont *cotton = nullptr;
  mosmt *store = nullptr;
  ipfact *f = nullptr;
  std::vector<int32_t> dims;
  std::vector<std::vector<DataMatrix>> mats;

  Store(const std::vector<int32_t> &d, const std::vector<std::vector<DataMatrix>> &m,
        int32_t threads)
      : dims(d), mats(m) {
    sysenvt *sys = env.get();
    buf = bufenv_create(sys, 64, 0);
    buf2 = bufenv_create(sys, 64, 0);
    menv = mathenv_create(sys, buf);
    cotton = cotton_create(sys, threads);
    // Matrices and entries are counted beforehand because the store is created with its sizes. The
    // added ones keep those sizes above zero when there are no matrices.
    int64_t nmat = 0, nz = 0;
    for (auto &b : m)
      for (auto &a : b) {
        ++nmat;
        nz += static_cast<int64_t>(a.size());
      }
    store = mosm_create(sys, menv, static_cast<int32_t>(nmat) + 1, static_cast<int32_t>(d.size()),
                        nmat + 1, nz + 1);
    mosm_addrows(store, static_cast<int32_t>(nmat) + 1);
    int32_t row = 0;
    for (size_t j = 0; j < d.size(); ++j) {
      // A block without matrices is still begun and ended, so block numbers stay equal to
      // positions in d.
      mosm_beginblock(store, d[j]);
      for (auto &a : m[j]) {
        std::vector<int32_t> r, c;
        std::vector<double> v;
        for (auto &e : a) {
          r.push_back(e.r);
          c.push_back(e.c);
          v.push_back(e.v);
        }
        mosm_addmat(store, row++, static_cast<int64_t>(a.size()), r.data(), c.data(), v.data());
      }
      mosm_endblock(store);
    }
    f = ipfac_create(sys, cotton, buf, buf2, menv, threads, row + 1, 0,
                     static_cast<int32_t>(d.size()), 0, 0, 0);
  }
  ~Store() {
    // Released in the reverse order of creation, since the factor was given the store's helpers
    // and buffers.
    ipfac_free(&f);
    mosm_free(&store);
    cotton_destroy(&cotton);
    mathenv_free(&menv);
    bufenv_destroy(&buf2);
    bufenv_destroy(&buf);
  }
};

Matrix full(const DataMatrix &a, int32_t d) {
  Matrix x(static_cast<size_t>(d) * d, 0.0);
  for (auto &e : a) {
    x[static_cast<size_t>(e.c) * d + e.r] += e.v;
    // A diagonal entry is not mirrored, or it would count twice. With d = 3, entry (2, 1) goes to
    // index 5 and its mirror to index 7.
    if (e.r != e.c) x[static_cast<size_t>(e.r) * d + e.c] += e.v;
  }
  return x;
}

Matrix mul(const Matrix &a, const Matrix &b, int32_t d) {
  Matrix c(static_cast<size_t>(d) * d, 0.0);
  for (int32_t j = 0; j < d; ++j)
    for (int32_t k = 0; k < d; ++k)
      for (int32_t i = 0; i < d; ++i) c[static_cast<size_t>(j) * d + i] += a[static_cast<size_t>(k) * d + i] * b[static_cast<size_t>(j) * d + k];
  return c;
}

double trace(const Matrix &a, int32_t d) {
  double t = 0;
  for (int32_t i = 0; i < d; ++i) t += a[static_cast<size_t>(i) * d + i];
  return t;
}

// A random symmetric positive definite scaling matrix.
Matrix scaling(int32_t d, std::mt19937_64 &gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix b(static_cast<size_t>(d) * d);
  for (double &x : b) x = u(gen);
  Matrix w(static_cast<size_t>(d) * d, 0.0);
  for (int32_t i = 0; i < d; ++i)
    for (int32_t j = 0; j < d; ++j) {
      // Forms B Bᵀ + d I: the product is positive semidefinite and the shift by d makes the sum
      // positive definite.
      double s = i == j ? d : 0.0;
      for (int32_t k = 0; k < d; ++k) s += b[static_cast<size_t>(k) * d + i] * b[static_cast<size_t>(k) * d + j];
      w[static_cast<size_t>(j) * d + i] = s;
    }
  return w;
}

DataMatrix randommatrix(int32_t d, int32_t nnz, std::mt19937_64 &gen) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::set<std::pair<int32_t, int32_t>> pos;
  int64_t t = static_cast<int64_t>(d) * (d + 1) / 2;
  // The target is capped at the number of lower-triangle positions, 28 for d = 7, since the set
  // holds distinct positions and the loop could not end beyond that.
  while (static_cast<int64_t>(pos.size()) < std::min<int64_t>(nnz, t)) {
    int32_t r = static_cast<int32_t>(gen() % d), c = static_cast<int32_t>(gen() % d);
    pos.insert({std::max(r, c), std::min(r, c)});
  }
  DataMatrix a;
  for (auto &p : pos) a.push_back({p.first, p.second, u(gen)});
  return a;
}

// Checks every block of the store against dense traces.
void checkblocks(Store &s, uint64_t seed) {
  // Set-up must come before any block is computed; the layout checks in the tests read what it
  // leaves behind.
  ASSERT_EQ(0, ipfac_setupbarschur(s.f, s.store));
  std::mt19937_64 gen(seed);
  int32_t nb = static_cast<int32_t>(s.dims.size());
  std::vector<int64_t> wstart(nb + 1, 0);
  std::vector<Matrix> ws;
  for (int32_t j = 0; j < nb; ++j) {
    int32_t d = s.dims[j];
    ws.push_back(scaling(d, gen));
    // Each scaling matrix takes d(d + 1)/2 packed values, so orders 7, 3, 5 and 3 start at 0, 28,
    // 34 and 49, with 55 as the end.
    wstart[j + 1] = wstart[j] + static_cast<int64_t>(d) * (d + 1) / 2;
  }
  std::vector<double> packed(wstart[nb] + 1);
  for (int32_t j = 0; j < nb; ++j) {
    int32_t d = s.dims[j];
    int64_t q = wstart[j];
    // Packs the lower triangle column by column, each column starting at its diagonal entry.
    for (int32_t c = 0; c < d; ++c)
      for (int32_t r = c; r < d; ++r) packed[q++] = ws[j][static_cast<size_t>(c) * d + r];
  }
  for (int32_t j = 0; j < nb; ++j) {
    SCOPED_TRACE(j);
    int32_t d = s.dims[j], b = static_cast<int32_t>(s.mats[j].size());
    // The fill of -7 makes a value that was never written stand out, and the extra element keeps
    // the array non-empty for a block without matrices.
    std::vector<double> out(static_cast<size_t>(b) * (b + 1) / 2 + 1, -7.0);
    ASSERT_EQ(0, ipfac_sdpschurblock(s.f, packed.data(), wstart.data(), s.store, j, out.data()));
    for (int32_t k = 0; k < b; ++k) {
      Matrix awa = mul(mul(ws[j], full(s.mats[j][k], d), d), ws[j], d);
      for (int32_t l = 0; l <= k; ++l) {
        double want = trace(mul(full(s.mats[j][l], d), awa, d), d);
        // Results are packed by rows in the order the matrices were given, not in computing order:
        // k = 2, l = 1 is at 2·3/2 + 1 = 4. The tolerance grows with the size of the expected
        // value.
        EXPECT_NEAR(want, out[static_cast<size_t>(k) * (k + 1) / 2 + l], 1e-9 * (1 + std::fabs(want)))
            << k << " " << l;
      }
    }
  }
}

TEST(BarSchur, SingleEntryPatternAndDenseRoutesMatchDenseTraces) {
  std::mt19937_64 gen(17);
  std::vector<DataMatrix> mixed;
  // Single entries on and off the diagonal come first in computing order.
  mixed.push_back({{2, 2, 1.5}});
  mixed.push_back({{4, 1, -0.75}});
  // The sizes run 1, 4, 7 and repeat, so four of these are single-entry too, which makes six with
  // the two above.
  for (int32_t k = 0; k < 10; ++k) mixed.push_back(randommatrix(7, 1 + (k * 3) % 9, gen));
  mixed.push_back(randommatrix(7, 28, gen));  // a full matrix: dense route
  std::vector<DataMatrix> singles = {{{0, 0, 2.0}}, {{1, 0, 1.0}}, {{2, 1, -3.0}}};
  std::vector<DataMatrix> one = {randommatrix(3, 4, gen)};
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Store s({7, 3, 5, 3}, {mixed, singles, {}, one}, threads);
    checkblocks(s, 5);
    const ipfac_barschur &b = s.f->bar;
    int64_t nsingle = std::count_if(mixed.begin(), mixed.end(),
                                    [](const DataMatrix &a) { return a.size() == 1; });
    EXPECT_LE(2, nsingle);
    EXPECT_EQ(nsingle, b.singlestart[1] - b.singlestart[0]);
    EXPECT_EQ(3, b.singlestart[2] - b.singlestart[1]);
    // All single-entry: one chunk holding them all; no matrices: one empty chunk.
    EXPECT_EQ(1, b.chunkcount[1]);
    EXPECT_EQ(3, b.chunkbound[b.chunkstart[1] + 1]);
    EXPECT_EQ(1, b.chunkcount[2]);
    EXPECT_EQ(0, b.chunkbound[b.chunkstart[2] + 1]);
    // Chunk 0 holds exactly the single-entry matrices.
    EXPECT_EQ(nsingle, b.chunkbound[b.chunkstart[0] + 1]);
    // The first bound ends the one-at-a-time list and the second ends the parallel list, so equal
    // bounds mean that nothing is left for the parallel one.
    EXPECT_EQ(4, b.listbound[1]);  // every block is cheap: all one at a time
    EXPECT_EQ(4, b.listbound[2]);
  }
}

TEST(BarSchur, ExpensiveBlocksGoToTheParallelList) {
  std::mt19937_64 gen(23);
  std::vector<DataMatrix> heavy, light = {randommatrix(4, 3, gen), randommatrix(4, 2, gen)};
  // Each matrix has 500 of the 820 lower-triangle positions at order 40, far more work than the
  // two small ones of order 4.
  for (int32_t k = 0; k < 60; ++k) heavy.push_back(randommatrix(40, 500, gen));
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Store s({4, 40}, {light, heavy}, threads);
    checkblocks(s, 9);
    const ipfac_barschur &b = s.f->bar;
    if (threads == 1) {
      EXPECT_EQ(2, b.listbound[1]);
      EXPECT_EQ(2, b.listbound[2]);
    } else {
      // With four threads only the light block stays in the first list, and the parallel list
      // holds block 1.
      EXPECT_EQ(1, b.listbound[1]);
      EXPECT_EQ(2, b.listbound[2]);
      EXPECT_EQ(1, b.blocklist[1]);
    }
    // The parallel list computed through its loop body equals the serial block.
    std::vector<int64_t> wstart = {0, 10, 10 + 40 * 41 / 2};
    std::vector<double> w(wstart[2], 0.0);
    for (int32_t c = 0, q = 0; c < 4; ++c)
      for (int32_t r = c; r < 4; ++r, ++q) w[q] = r == c ? 2.0 : 0.1;
    // Entries off the diagonal are at most 0.04, so 39 of them add up to no more than 1.56, below
    // the diagonal 3; the matrix is positive definite.
    for (int32_t c = 0, q = 10; c < 40; ++c)
      for (int32_t r = c; r < 40; ++r, ++q) w[q] = r == c ? 3.0 : 0.01 * ((r + c) % 5);
    int32_t list[2] = {0, 1};
    // Block 0 has two matrices and so 3 packed results, which puts block 1 at offset 3 of the
    // shared output.
    int64_t offset[2] = {0, 3};
    std::vector<double> base(3 + 60 * 61 / 2), single(60 * 61 / 2);
    ipfac_barblockrec rec{s.f, w.data(), wstart.data(), s.store, list, offset, base.data(), 0};
    cotton_for32(s.cotton, 1, 0, 2, 1, ipfac_sdpschurtask, &rec);
    // The loop body reports trouble through the shared record, so the flag is read once the loop
    // has finished.
    ASSERT_EQ(0, rec.failed);
    ASSERT_EQ(0, ipfac_sdpschurblock(s.f, w.data(), wstart.data(), s.store, 1, single.data()));
    for (size_t i = 0; i < single.size(); ++i) EXPECT_DOUBLE_EQ(single[i], base[3 + i]);
  }
}

}  // namespace
