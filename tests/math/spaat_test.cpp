// The sparse product A·D·Aᵀ: compiled programs evaluated into block panels
// against a dense product, the program's special structures (dense columns,
// singletons, dense tails, tail runs), exact work counts and chunks, and the
// evaluation's failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "cpub/memman.h"
#include "math/math_fixture.h"
#include "math/spaat.h"
#include "math/spaat_loader.h"

namespace {

struct SpaatDeleter {
  void operator()(spaatt *p) const { spaat_free(&p); }
};
using SpaatPtr = std::unique_ptr<spaatt, SpaatDeleter>;

SpaatPtr compile(sysenvt *env, const ProductInput &in, const std::vector<int32_t> &blocks,
                 int32_t nthreads, const PanelStore *lists)
{
  const int32_t nb = static_cast<int32_t>(blocks.size());
  return SpaatPtr(spaat_create(
      env, nullptr, nullptr, nullptr, 0, nthreads, in.m, in.n, ProductInput::ptr(in.colcount),
      ProductInput::ptr(in.colstart), ProductInput::ptr(in.rowidx), in.nterms,
      ProductInput::ptr(in.count1), ProductInput::ptr(in.start1), ProductInput::ptr(in.rows1),
      ProductInput::ptr(in.t1count), ProductInput::ptr(in.t1start), ProductInput::ptr(in.t1list),
      ProductInput::ptr(in.count2), ProductInput::ptr(in.start2), ProductInput::ptr(in.rows2),
      ProductInput::ptr(in.t2count), ProductInput::ptr(in.t2start), ProductInput::ptr(in.t2list),
      nb, blocks.data(), lists ? lists->rowcount() : nullptr, lists ? lists->rowstart() : nullptr,
      lists ? lists->rows() : nullptr));
}

// Lower triangle of sum_c sign_c a_c a_cᵀ + sum_x (u vᵀ + v uᵀ), dense.
std::vector<double> dense_product(const ProductInput &in)
{
  const int64_t m = in.m;
  std::vector<double> M(m * m, 0.0);
  for (int32_t c = 0; c < in.n; ++c) {
    const int32_t *r = &in.rowidx[in.colstart[c]];
    const double *v = &in.values[in.colstart[c]];
    for (int32_t a = 0; a < in.colcount[c]; ++a)
      for (int32_t b = a; b < in.colcount[c]; ++b) M[r[a] * m + r[b]] += in.sign(c) * v[a] * v[b];
  }
  for (int32_t x = 0; x < in.nterms; ++x)
    for (int32_t a = 0; a < in.count1[x]; ++a)
      for (int32_t b = 0; b < in.count2[x]; ++b) {
        int32_t i = in.rows1[in.start1[x] + a], j = in.rows2[in.start2[x] + b];
        double v = in.vals1[in.start1[x] + a] * in.vals2[in.start2[x] + b];
        M[std::min(i, j) * m + std::max(i, j)] += i == j ? 2 * v : v;
      }
  return M;  // entry (i, j), i >= j, at j*m + i
}

// Every entry of the loaded panels matches the dense product, and every
// non-zero of the product lies in the row lists.
void expect_matches_dense(const ProductInput &in, const PanelStore &ps)
{
  std::vector<double> M = dense_product(in);
  double worst = 0.0;
  for (int32_t j = 0; j < in.m; ++j)
    for (int32_t i = j; i < in.m; ++i) {
      double ref = M[int64_t(j) * in.m + i];
      if (ref != 0.0) {
        ASSERT_TRUE(ps.listed(i, j)) << i << "," << j;
      }
      worst = std::max(worst, std::fabs(ps.entry(i, j) - ref) / std::max(1.0, std::fabs(ref)));
    }
  EXPECT_LT(worst, 1e-12);
}

// Kinds of the global operations and of the block operations.
std::multiset<int32_t> global_kinds(const spaatt *rec)
{
  std::multiset<int32_t> kinds;
  for (int32_t g = 0; g < rec->nglobal; ++g) kinds.insert(rec->program[rec->globalpos[g]]);
  return kinds;
}

std::multiset<int32_t> block_kinds(const spaatt *rec)
{
  std::multiset<int32_t> kinds;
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
        int32_t runs = op[1];
        op += 2;
        for (int32_t r = 0; r < runs; ++r) op += 2 + op[0];
      }
    }
  }
  return kinds;
}

// Columns named by the block programs.
std::set<int32_t> block_columns(const spaatt *rec)
{
  std::set<int32_t> cols;
  for (int32_t k = 0; k < rec->nblocks; ++k) {
    const int32_t *op = rec->program + rec->blockpos[k];
    int32_t n = *op++;
    for (int32_t o = 0; o < n; ++o) {
      if (op[0] == SB_COLUMNS) {
        for (int32_t i = 0; i < op[1]; ++i) cols.insert(op[2 + 2 * i]);
        op += 2 + 2 * op[1];
      } else if (op[0] == SB_DENSE) {
        cols.insert(op + 3, op + 3 + op[1]);
        op += 3 + op[1];
      } else {
        int32_t runs = op[1];
        op += 2;
        for (int32_t r = 0; r < runs; ++r) {
          cols.insert(op + 2, op + 2 + op[0]);
          op += 2 + op[0];
        }
      }
    }
  }
  return cols;
}

std::vector<double> random_values(std::mt19937_64 &rng, size_t n)
{
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double &x : v) x = d(rng);
  return v;
}

std::vector<int32_t> random_rows(std::mt19937_64 &rng, int32_t m, int32_t from, int32_t count)
{
  std::vector<int32_t> all;
  for (int32_t r = from; r < m; ++r) all.push_back(r);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(std::min<size_t>(all.size(), count));
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<int32_t> random_blocks(std::mt19937_64 &rng, int32_t m, int32_t maxw)
{
  std::vector<int32_t> b;
  std::uniform_int_distribution<int32_t> w(0, maxw);
  for (int32_t left = m; left > 0;) {
    int32_t s = std::min(left, w(rng));
    b.push_back(s);
    left -= s;
  }
  return b;
}

// A random shape: sparse columns, some columns sharing suffixes of a common
// row set (so that tail groups form), dense columns, singletons and
// doubletons, optional paired terms and signs.
struct Shape {
  const char *name;
  int32_t m, n, maxcount, suffixcols, suffixlen, densecols, maxblock, nterms;
  bool lists, signs;
  int32_t nthreads;
};

ProductInput random_input(const Shape &sh, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::vector<std::vector<int32_t>> cols;
  std::uniform_int_distribution<int32_t> cnt(0, sh.maxcount);
  for (int32_t j = 0; j < sh.n; ++j) cols.push_back(random_rows(rng, sh.m, 0, cnt(rng)));
  std::vector<int32_t> common = random_rows(rng, sh.m, 0, sh.suffixlen);
  std::uniform_int_distribution<int32_t> cut(0, std::max(0, sh.suffixlen / 4));
  for (int32_t j = 0; j < sh.suffixcols; ++j)
    cols.emplace_back(common.begin() + (j % 3 == 0 ? 0 : cut(rng)), common.end());
  for (int32_t j = 0; j < sh.densecols; ++j)
    cols.push_back(random_rows(rng, sh.m, 0, sh.m - sh.m / 8));
  std::shuffle(cols.begin(), cols.end(), rng);
  ProductInput in;
  in.m = sh.m;
  for (const auto &r : cols) in.add_column(r, random_values(rng, r.size()));
  for (int32_t x = 0; x < sh.nterms; ++x) {
    std::vector<int32_t> r1 = random_rows(rng, sh.m, 0, 1 + x % 4);
    std::vector<int32_t> r2 = random_rows(rng, sh.m, 0, 1 + (x + 2) % 5);
    in.add_term(r1, random_values(rng, r1.size()), r2, random_values(rng, r2.size()));
  }
  in.finish_terms();
  if (sh.signs) {
    in.signbits.assign(in.n / 32 + 1, 0);
    for (int32_t j = 0; j < in.n; ++j)
      if (rng() % 3 != 0) in.signbits[j >> 5] |= 1 << (j & 31);
  }
  return in;
}

TEST(SpaatProduct, MatchesDenseProductOnRandomShapes)
{
  const Shape shapes[] = {
      {"tiny blocks, terms", 40, 60, 5, 0, 0, 0, 3, 12, true, true, 1},
      {"no row lists", 50, 70, 6, 10, 20, 0, 4, 0, false, true, 4},
      {"long suffix groups", 400, 40, 6, 60, 220, 0, 30, 6, true, true, 1},
      {"dense columns", 300, 80, 4, 0, 0, 40, 25, 0, true, false, 1},
      {"everything, four threads", 360, 150, 8, 45, 200, 36, 20, 20, true, true, 4},
  };
  MathEnv me;
  Cotton cotton(4);
  for (const Shape &sh : shapes) {
    SCOPED_TRACE(sh.name);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      ProductInput in = random_input(sh, seed);
      std::mt19937_64 rng(seed * 77);
      std::vector<int32_t> blocks = random_blocks(rng, in.m, sh.maxblock);
      PanelStore ps(in, blocks);
      SpaatPtr rec = compile(me.env(), in, blocks, sh.nthreads, sh.lists ? &ps : nullptr);
      ASSERT_NE(rec, nullptr);
      ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), sh.nthreads), 0);
      expect_matches_dense(in, ps);
      // Counter 1 is the sum of the other two.
      bigint sum;
      bigint_copy(&sum, spaat_getworkcounter(rec.get(), 2));
      bigint_add(&sum, spaat_getworkcounter(rec.get(), 3));
      EXPECT_EQ(bigint_compare(&sum, spaat_getworkcounter(rec.get(), 1)), 0);
      // A second evaluation adds the same product again.
      ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), sh.nthreads), 0);
      ProductInput twice = in;
      for (double &v : twice.vals1) v *= 2;
      for (double &v : twice.values) v *= std::sqrt(2.0);
      expect_matches_dense(twice, ps);
    }
  }
}

TEST(SpaatProduct, ShapesExerciseEveryOperationKind)
{
  MathEnv me;
  const Shape shapes[] = {{"everything", 360, 150, 8, 45, 200, 36, 20, 20, true, true, 1},
                          {"small groups", 200, 60, 5, 20, 90, 0, 20, 0, true, true, 1}};
  std::multiset<int32_t> globals, blocks;
  for (const Shape &sh : shapes) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      ProductInput in = random_input(sh, seed);
      std::mt19937_64 rng(seed * 77);
      std::vector<int32_t> b = random_blocks(rng, in.m, sh.maxblock);
      PanelStore ps(in, b);
      SpaatPtr rec = compile(me.env(), in, b, 1, &ps);
      auto g = global_kinds(rec.get()), k = block_kinds(rec.get());
      globals.insert(g.begin(), g.end());
      blocks.insert(k.begin(), k.end());
    }
  }
  for (int32_t kind : {SB_DENSECOLS, SB_SINGLETONS}) EXPECT_GT(globals.count(kind), 0u) << kind;
  EXPECT_GT(globals.count(SB_DENSE) + globals.count(SB_TAILRUNS), 0u);
  for (int32_t kind : {SB_COLUMNS, SB_RUNS}) EXPECT_GT(blocks.count(kind), 0u) << kind;
}

TEST(SpaatSetup, EmptyMatrixGivesEmptyPrograms)
{
  MathEnv me;
  ProductInput in;
  in.m = 5;
  for (int j = 0; j < 3; ++j) in.add_column({}, {});
  std::vector<int32_t> blocks = {2, 0, 3};
  SpaatPtr rec = compile(me.env(), in, blocks, 2, nullptr);
  ASSERT_NE(rec, nullptr);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(rec->program[rec->blockpos[k]], 0);
  EXPECT_EQ(rec->nglobal, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(bigint_todouble(spaat_getworkcounter(rec.get(), i)), 0.0);
}

// nd full columns over m rows, nthreads given: dense columns or not.
TEST(SpaatSetup, DenseColumnThresholds)
{
  struct Case {
    int32_t m, nd, span, nthreads;
    bool dense;
  } cases[] = {
      {1000, 31, 1000, 1, false},  // W far above 10^6 but fewer than 32 columns
      {8, 40, 8, 1, false},        // W = 8*9*40 = 2880 < 10^6
      {300, 100, 299, 4, true},    // s = 300, T = 225, W = 300*301*100 >= 4*10^6
  };
  MathEnv me;
  for (const Case &c : cases) {
    ProductInput in;
    in.m = c.m;
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < c.span; ++r) rows.push_back(r);
    for (int32_t j = 0; j < c.nd; ++j)
      in.add_column(rows, std::vector<double>(rows.size(), 1.0 + j));
    if (c.span < c.m) in.add_column({c.m - 1}, {2.0});  // stretches the span to m rows
    std::vector<int32_t> blocks(c.m / 4 > 0 ? 4 : 1, c.m / 4 > 0 ? c.m / 4 : c.m);
    PanelStore ps(in, blocks);
    SpaatPtr rec = compile(me.env(), in, blocks, c.nthreads, &ps);
    ASSERT_NE(rec, nullptr);
    bool hasdense = rec->nglobal > 0 && rec->program[0] == SB_DENSECOLS;
    EXPECT_EQ(hasdense, c.dense) << c.m << " " << c.nd;
    if (c.dense) {
      EXPECT_EQ(rec->program[1], c.nd);
      EXPECT_EQ(rec->program[2], c.span);
      // The dense columns appear in no block program.
      for (int32_t col : block_columns(rec.get())) EXPECT_GE(col, c.nd);
    }
    Cotton cotton(1);
    ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), 1), 0);
    expect_matches_dense(in, ps);
  }
}

TEST(SpaatSetup, SingletonsSeparatedOnlyWithRowLists)
{
  MathEnv me;
  ProductInput in;
  in.m = 6;
  in.add_column({1}, {3.0});           // singleton
  in.add_column({0, 4}, {1.0, 2.0});   // doubleton starting in a one-row block
  in.add_column({2, 5}, {1.5, -1.0});  // doubleton in a two-row block
  in.add_column({3, 5}, {0.5, 4.0});
  in.add_column({1, 2, 4}, {1.0, 1.0, 1.0});
  std::vector<int32_t> blocks = {1, 1, 2, 2};
  PanelStore ps(in, blocks);
  Cotton cotton(1);
  for (bool lists : {false, true}) {
    SCOPED_TRACE(lists);
    SpaatPtr rec = compile(me.env(), in, blocks, 1, lists ? &ps : nullptr);
    ASSERT_NE(rec, nullptr);
    const int32_t *b1 = rec->program + rec->blockpos[1];
    if (!lists) {
      EXPECT_EQ(rec->nglobal, 0);
      // Block 1 (row 1): the singleton and the three-entry column as pairs.
      EXPECT_EQ(std::vector<int32_t>(b1, b1 + 7),
                (std::vector<int32_t>{1, SB_COLUMNS, 2, 0, 0, 4, 0}));
    } else {
      ASSERT_EQ(rec->nglobal, 1);
      const int32_t *op = rec->program + rec->globalpos[0];
      // 6, ns = 1, nblocks = 4, (0, 0); block 0 (one row): the triple of
      // column 1; block 1: none; block 2: the quadruples of columns 2 and 3
      // (equal second rows, so by first row); block 3: none.
      std::vector<int32_t> expect = {
          SB_SINGLETONS, 1, 4, 0, 0, 0, 1, 1, 0, 1, 1, 0, 2, 2, 2, 0, 3, 0, 3, 0, 3, 1, 3, 0};
      ASSERT_EQ(std::vector<int32_t>(op, op + expect.size()), expect);
      EXPECT_EQ(b1[0], 1);  // only the three-entry column remains
      // 2 per singleton, 6 per doubleton entry.
      EXPECT_EQ(bigint_todouble(spaat_getworkcounter(rec.get(), 3)), 2.0 + 6.0 * 3);
    }
    ps.clear();
    ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), 1), 0);
    expect_matches_dense(in, ps);
  }
}

// Suffixes of one row set: lengths 80 (150 columns), 88, 89, 90 and 100, the
// longest with the highest index, so that all share one tree. Their runs
// weigh 1,006,132 >= 10^6: one global SB_TAILRUNS cut by length.
TEST(SpaatSetup, TailRunsAreCutByLength)
{
  MathEnv me;
  ProductInput in;
  in.m = 130;
  auto suffix = [&](int32_t len) {
    std::vector<int32_t> r;
    for (int32_t i = 130 - len; i < 130; ++i) r.push_back(i);
    in.add_column(r, std::vector<double>(r.size(), 0.5 + len / 100.0));
  };
  for (int j = 0; j < 150; ++j) suffix(80);
  for (int32_t len : {88, 89, 90, 100}) suffix(len);
  in.add_column({0}, {1.0});  // widens the row span so that none is dense
  std::vector<int32_t> blocks = {60, 70};
  SpaatPtr rec = compile(me.env(), in, blocks, 1, nullptr);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->nglobal, 1);
  const int32_t *op = rec->program + rec->globalpos[0];
  ASSERT_EQ(op[0], SB_TAILRUNS);
  ASSERT_EQ(op[1], 2);
  EXPECT_EQ(op[2], 3);  // (100, 90, 89)
  EXPECT_EQ(op[3], 100);
  EXPECT_EQ(std::vector<int32_t>(op + 4, op + 10), (std::vector<int32_t>{153, 0, 152, 0, 151, 0}));
  const int32_t *run2 = op + 10;
  EXPECT_EQ(run2[0], 151);  // 88 and the 150 columns of 80
  EXPECT_EQ(run2[1], 88);
  EXPECT_EQ(bigint_todouble(spaat_getworkcounter(rec.get(), 3)), 100.0 * 101 * 3 + 88.0 * 89 * 151);
  // Block 1 no longer mentions the group's columns.
  EXPECT_EQ(rec->program[rec->blockpos[1]], 0);
  PanelStore ps(in, blocks);
  Cotton cotton(1);
  ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), 1), 0);
  expect_matches_dense(in, ps);
}

// Three blocks of 402 rows, each holding 31 identical full columns: a block
// SB_DENSE of work 31 * 402 * 403 = 5,022,186 per block.
TEST(SpaatSetup, ChunksCloseWhenTheirWorkReachesTenMillion)
{
  MathEnv me;
  ProductInput in;
  in.m = 3 * 402;
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < 402; ++i) r.push_back(402 * k + i);
    for (int j = 0; j < 31; ++j) in.add_column(r, std::vector<double>(402, 1.0));
  }
  std::vector<int32_t> blocks = {402, 402, 402};
  struct Case {
    int32_t nthreads, nchunks;
    std::vector<int32_t> starts;
  } cases[] = {{1, 1, {0, 3}}, {2, 2, {0, 2, 3}}};
  for (const Case &c : cases) {
    SpaatPtr rec = compile(me.env(), in, blocks, c.nthreads, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->nchunks, c.nchunks);
    EXPECT_EQ(std::vector<int32_t>(rec->chunkstart, rec->chunkstart + c.nchunks + 1), c.starts);
    EXPECT_EQ(block_kinds(rec.get()), (std::multiset<int32_t>{SB_DENSE, SB_DENSE, SB_DENSE}));
    EXPECT_EQ(bigint_todouble(spaat_getworkcounter(rec.get(), 2)), 3.0 * 5022186);
  }
  ProductInput none;
  SpaatPtr empty = compile(me.env(), none, {}, 3, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->nchunks, 0);
}

TEST(SpaatSetup, PairedTermTriplesCarryCursorsAtTheBlockStart)
{
  MathEnv me;
  ProductInput in;
  in.m = 6;
  in.add_term({1, 4}, {1.0, 2.0}, {0, 5}, {3.0, 4.0});  // term 0
  in.add_term({5}, {1.0}, {5}, {1.0});                  // term 1
  in.finish_terms();
  std::vector<int32_t> blocks = {2, 2, 2};
  SpaatPtr rec = compile(me.env(), in, blocks, 1, nullptr);
  ASSERT_NE(rec, nullptr);
  auto triples = [&](int32_t k) {
    const int32_t *t = rec->termtriples + rec->termpos[k];
    return std::vector<int32_t>(t, t + 3 * rec->termcount[k]);
  };
  EXPECT_EQ(triples(0), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(triples(1), (std::vector<int32_t>{}));
  EXPECT_EQ(triples(2), (std::vector<int32_t>{0, 1, 1, 1, 0, 0}));
  // count1 (count2 + 1) + count2 (count1 + 1) per term.
  EXPECT_EQ(bigint_todouble(spaat_getworkcounter(rec.get(), 2)), 2.0 * 3 + 2 * 3 + 1 * 2 + 1 * 2);
  PanelStore ps(in, blocks);
  Cotton cotton(1);
  ASSERT_EQ(ps.evaluate(rec.get(), cotton.get(), 1), 0);
  expect_matches_dense(in, ps);
}

// Evaluation rules on a program whose chunks are laid out by hand.
struct CallLog {
  std::vector<int32_t> calls;
  int32_t failblock = -1, failcode = 0, failblock2 = -1, failcode2 = 0;
  int32_t globalcalls = 0;
};

int32_t logging_block(void *user, cottont *, int32_t, int32_t k, int32_t, const int32_t *,
                      const int32_t *, const int32_t *, const int64_t *, const int32_t *,
                      const double *, int32_t, int32_t, const int32_t *, const int32_t *,
                      const int64_t *, const int32_t *, const double *, const int32_t *,
                      const int64_t *, const int32_t *, const double *)
{
  CallLog *log = static_cast<CallLog *>(user);
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  log->calls.push_back(k);
  if (k == log->failblock) return log->failcode;
  if (k == log->failblock2) return log->failcode2;
  return 0;
}

int32_t logging_global(void *user, cottont *, int32_t, int32_t, int32_t, const int64_t *,
                       const int32_t *, const int32_t *, const int32_t *, const int64_t *,
                       const int32_t *, const double *)
{
  static_cast<CallLog *>(user)->globalcalls += 1;
  return 17;
}

TEST(SpaatEvaluate, FirstFailureWinsAndSkipsTheGlobalPhase)
{
  MathEnv me;
  ProductInput in;
  in.m = 8;
  std::vector<int32_t> blocks(8, 1);
  SpaatPtr rec = compile(me.env(), in, blocks, 1, nullptr);
  ASSERT_NE(rec, nullptr);
  int32_t starts[] = {0, 6, 8};
  rec->nchunks = 2;
  std::copy(starts, starts + 3, rec->chunkstart);
  auto run = [&](CallLog &log, int32_t nthreads, int32_t nglobal) {
    Cotton cotton(nthreads);
    rec->nglobal = nglobal;
    int32_t r =
        spaat_evaluate(rec.get(), cotton.get(), nthreads, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, &log, logging_block, logging_global, nullptr);
    std::sort(log.calls.begin(), log.calls.end());
    return r;
  };
  {
    CallLog log;  // block 3 of chunk 0 fails; chunk 1 runs to its end
    log.failblock = 3;
    log.failcode = 9;
    EXPECT_EQ(run(log, 4, 1), 9);
    EXPECT_EQ(log.calls, (std::vector<int32_t>{0, 1, 2, 3, 6, 7}));
    EXPECT_EQ(log.globalcalls, 0);
  }
  {
    CallLog log;  // both chunks fail, serially: chunk 0's code is stored first
    log.failblock = 1;
    log.failcode = 7;
    log.failblock2 = 6;
    log.failcode2 = 5;
    EXPECT_EQ(run(log, 1, 1), 7);
    EXPECT_EQ(log.calls, (std::vector<int32_t>{0, 1, 6}));
  }
  {
    CallLog log;  // success: the global function's code is returned
    EXPECT_EQ(run(log, 2, 1), 17);
    EXPECT_EQ(log.calls.size(), 8u);
    EXPECT_EQ(log.globalcalls, 1);
  }
  {
    CallLog log;  // no global operations: never called
    EXPECT_EQ(run(log, 2, 0), 0);
    EXPECT_EQ(log.globalcalls, 0);
  }
  {
    CallLog log;  // no chunks: only the global phase
    rec->nchunks = 0;
    EXPECT_EQ(run(log, 2, 1), 17);
    EXPECT_TRUE(log.calls.empty());
  }
}

}  // namespace

namespace {

// The allocation limit as fault injector: every failing step of the set-up
// returns none and leaves no block behind.
TEST(SpaatSetup, AllocationFailuresLeaveNothingBehind)
{
  Shape sh = {"everything", 120, 60, 6, 40, 80, 34, 10, 8, true, false, 1};
  ProductInput in = random_input(sh, 3);
  std::mt19937_64 rng(5);
  std::vector<int32_t> blocks = random_blocks(rng, in.m, sh.maxblock);
  PanelStore ps(in, blocks);
  bool built = false;
  for (int64_t limit = 0; limit < 200 && !built; ++limit) {
    sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    env->mm->alloclimit = limit;
    // Limits count the environment's own blocks as well.
    SpaatPtr rec = compile(env, in, blocks, 1, &ps);
    built = rec != nullptr;
    rec.reset();
    EXPECT_EQ(sysenv_destroy(&env), 0) << limit;
  }
  EXPECT_TRUE(built);
}

}  // namespace
