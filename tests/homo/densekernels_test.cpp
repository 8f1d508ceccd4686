// Kernels of the dense-column part: C = YᵀY through the product set-up's
// operation lists (column blocks, dense rows, tail runs) against a dense
// product, on staircase patterns like those of L⁻¹V.
#include <algorithm>

#include "homo_fixture.h"
#include "math/spaat.h"

namespace {

struct YPattern {
  int32_t m = 0, g = 0;
  std::vector<int32_t> cnt, ranks;
  std::vector<int64_t> start;
  std::vector<double> val;
};

// Rows of three kinds: trailing staircases (all ranks from a first one),
// nearly full rows and short random rows.
YPattern staircase(uint64_t seed, int32_t m, int32_t g, int32_t nfull) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  YPattern y;
  y.m = m;
  y.g = g;
  for (int32_t r = 0; r < m; ++r) {
    std::set<int32_t> s;
    if (r < nfull) {
      for (int32_t k = 0; k < g; ++k)
        if (gen() % 10 != 0) s.insert(k);
    } else if (r % 3 != 0) {
      for (int32_t k = static_cast<int32_t>(gen() % g); k < g; ++k) s.insert(k);
    } else {
      for (int32_t t = 0; t < 3; ++t) s.insert(static_cast<int32_t>(gen() % g));
    }
    y.start.push_back(static_cast<int64_t>(y.ranks.size()));
    y.cnt.push_back(static_cast<int32_t>(s.size()));
    for (int32_t k : s) {
      y.ranks.push_back(k);
      y.val.push_back(u(gen));
    }
  }
  y.ranks.push_back(0);
  y.val.push_back(0);
  return y;
}

// The operation kinds of the compiled program: block kinds, then global.
std::set<int32_t> opkinds(const spaatt *rec) {
  std::set<int32_t> kinds;
  for (int32_t k = 0; k < rec->nblocks; ++k) {
    const int32_t *op = rec->program + rec->blockpos[k];
    int32_t n = *op++;
    for (int32_t o = 0; o < n; ++o) {
      kinds.insert(op[0]);
      if (op[0] == SB_COLUMNS) {
        op += 2 + 2 * op[1];
      } else if (op[0] == SB_DENSE) {
        op += 3 + op[1];
      } else {
        const int32_t *g = op + 2;
        for (int32_t r = 0; r < op[1]; ++r) g += 2 + g[0];
        op = g;
      }
    }
  }
  for (int32_t q = 0; q < rec->nglobal; ++q) kinds.insert(100 + rec->program[rec->globalpos[q]]);
  return kinds;
}

// Checks C = YᵀY and returns the operation kinds that formed it.
std::set<int32_t> checkproduct(const YPattern &y, int32_t threads, int32_t blocksize) {
  Problem p;
  p.m = y.m;
  Fac s(p, threads);
  int32_t g = y.g, nb = (g + blocksize - 1) / blocksize;
  std::vector<int32_t> bsize(nb), remain(nb), ident(g);
  std::vector<int64_t> bstart(nb);
  for (int32_t k = 0; k < nb; ++k) {
    bstart[k] = static_cast<int64_t>(k) * blocksize;
    bsize[k] = std::min(blocksize, g - k * blocksize);
    remain[k] = g - k * blocksize;
  }
  for (int32_t i = 0; i < g; ++i) ident[i] = i;
  spaatt *rec = spaat_create(s.sys, s.menv, s.buf, s.buf2, 1, threads, g, y.m, y.cnt.data(),
                             y.start.data(), y.ranks.data(), 0, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nb, bsize.data(), remain.data(), nullptr, nullptr);
  EXPECT_NE(nullptr, rec);
  if (!rec) return {};
  std::set<int32_t> kinds = opkinds(rec);
  std::vector<double> c(static_cast<size_t>(g) * g, 0.0);
  ipfacnextgen2_prodctx ctx{s.f,          s.sys,         s.menv,       g, remain.data(),
                            bsize.data(), bstart.data(), ident.data(), c.data()};
  EXPECT_EQ(0, spaat_evaluate(rec, s.cotton, threads, 0, nullptr, y.cnt.data(), y.start.data(),
                              y.ranks.data(), y.val.data(), nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &ctx, ipfac_densecb_a,
                              ipfac_densecb_b, reinterpret_cast<const void *>(&ipfac_densecb_c)));
  std::vector<double> dense(static_cast<size_t>(g) * g, 0.0);
  for (int32_t r = 0; r < y.m; ++r)
    for (int64_t a = y.start[r]; a < y.start[r] + y.cnt[r]; ++a)
      for (int64_t b = y.start[r]; b < y.start[r] + y.cnt[r]; ++b)
        if (y.ranks[a] >= y.ranks[b])
          dense[static_cast<size_t>(y.ranks[b]) * g + y.ranks[a]] += y.val[a] * y.val[b];
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j; i < g; ++i)
      EXPECT_NEAR(dense[static_cast<size_t>(j) * g + i], c[static_cast<size_t>(j) * g + i], 1e-10)
          << i << " " << j;
  spaat_free(&rec);
  return kinds;
}

TEST(DenseColumnKernels, GramOfYMatchesTheDenseProduct) {
  std::set<int32_t> kinds;
  for (int32_t threads : {1, 4}) {
    auto add = [&](const std::set<int32_t> &k) { kinds.insert(k.begin(), k.end()); };
    add(checkproduct(staircase(1, 120, 90, 0), threads, 64));
    add(checkproduct(staircase(2, 200, 70, 3), threads, 64));
    // Large enough for global operations: dense rows and long tail runs.
    add(checkproduct(staircase(3, 900, 300, 40), threads, 64));
    add(checkproduct(staircase(4, 900, 300, 40), threads, 64));
  }
  // Block kinds (one row, dense tails, runs) and global kinds (tail runs,
  // dense rows) all took part.
  for (int32_t k : std::initializer_list<int32_t>{SB_COLUMNS, SB_DENSE, SB_RUNS, 100 + SB_TAILRUNS,
                                                   100 + SB_DENSECOLS})
    EXPECT_EQ(1u, kinds.count(k)) << k;
}

TEST(DenseColumnKernels, SingleRowsAndEmptyLists) {
  YPattern y;
  y.m = 3;
  y.g = 4;
  y.cnt = {1, 0, 2};
  y.start = {0, 1, 1};
  y.ranks = {2, 0, 3, 0};
  y.val = {2.0, 1.5, -1.0, 0.0};
  checkproduct(y, 1, 64);
}

// The Gram callback adds the Gram matrix V·Vᵀ of a dense block (rows on
// the given ranks, column-major with its leading dimension) into the lower
// triangle of C; a row-major block is an internal fault.
TEST(DenseColumnKernels, GramCallbackAddsTheBlockOnItsRanks)
{
  Problem p;
  p.m = 2;
  Fac s(p);
  const int32_t g = 5;
  std::vector<int32_t> bsize = {g}, remain = {g}, ident = {0, 1, 2, 3, 4};
  std::vector<int64_t> bstart = {0};
  std::vector<double> c(g * g, 1.0);
  ipfacnextgen2_prodctx ctx{s.f,          s.sys,         s.menv,       g,       remain.data(),
                            bsize.data(), bstart.data(), ident.data(), c.data()};
  int32_t ranks[] = {0, 2, 3};
  const int32_t ld = 4;  // 3 rows, 2 columns
  double v[] = {1.0, -2.0, 0.5, 9.0, 3.0, 0.25, -1.5, 9.0};
  ASSERT_EQ(0, ipfac_densecb_c(&ctx, s.cotton, 1, 7, 1, 3, 2, 2, ranks, v, ld));
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j; i < g; ++i) {
      double want = 1.0;
      const int32_t *ri = std::find(ranks, ranks + 3, i), *rj = std::find(ranks, ranks + 3, j);
      if (ri != ranks + 3 && rj != ranks + 3)
        want += v[ri - ranks] * v[rj - ranks] + v[ld + (ri - ranks)] * v[ld + (rj - ranks)];
      EXPECT_DOUBLE_EQ(want, c[static_cast<size_t>(j) * g + i]) << i << " " << j;
    }
  EXPECT_DEATH(ipfac_densecb_c(&ctx, s.cotton, 1, 0, 0, 3, 2, 2, ranks, v, ld), "Assertion failed");
}

TEST(DenseColumnKernelsDeathTest, UnknownOperationIsFatal) {
  Problem p;
  p.m = 2;
  Fac s(p);
  std::vector<int32_t> bsize = {2}, remain = {2}, ident = {0, 1};
  std::vector<int64_t> bstart = {0};
  std::vector<double> c(4);
  ipfacnextgen2_prodctx ctx{s.f, s.sys, s.menv, 2, remain.data(), bsize.data(), bstart.data(),
                            ident.data(), c.data()};
  int32_t ops[] = {1, 3, 0};
  int32_t cnt[] = {0}, ranks[] = {0};
  int64_t start[] = {0};
  double val[] = {0};
  EXPECT_DEATH(ipfacnextgen2_blockops(&ctx, s.cotton, 1, 0, ops, 0, cnt, start, ranks, val, 0),
               "Unhandled type: 3");
  EXPECT_EQ(4, ipfacnextgen2_mapmres(__LINE__, s.f, 3));
  EXPECT_DEATH(ipfacnextgen2_mapmres(__LINE__, s.f, 7), "mres: 7");
}

}  // namespace
