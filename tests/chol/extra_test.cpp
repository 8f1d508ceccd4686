// Sparse extra columns and border rows: the pattern of W = L^-1 B, W
// computed by the B-only pass, along with the factorization, and by the
// sparse right-hand-side solve, all against dense forward solves; dense
// border rows carried through the factorization.
#include <random>
#include <set>

#include "chol/chol_fixture.h"
#include "cpub/fatal_expect.h"
#include "math/spchol/spchol_detail.h"

namespace {

// A sparse block B (c columns) by rows of the factor, and its W pattern.
struct ExtraColumns {
  int32_t c = 0;
  std::vector<int32_t> owncnt;
  std::vector<int64_t> ownstart;
  std::vector<int32_t> ownidx;
  std::vector<double> ownval;
  // The store in W's pattern.
  std::vector<int32_t> cnt, coltotal;
  std::vector<int64_t> start;
  std::vector<int32_t> idx;
  std::vector<double> val;
  bigint flops;
  int32_t *patoffset = nullptr;
  int32_t *patlist = nullptr;
  sysenvt *env = nullptr;

  ~ExtraColumns()
  {
    if (env) {
      SYSENV_FREE(env, patoffset);
      SYSENV_FREE(env, patlist);
    }
  }

  // B(i, k) as a dense n x c column-major matrix.
  std::vector<double> dense(int32_t n) const
  {
    std::vector<double> D(static_cast<size_t>(n) * c, 0.0);
    for (int32_t i = 0; i < n; ++i)
      for (int64_t t = ownstart[i]; t < ownstart[i] + owncnt[i]; ++t)
        D[i + static_cast<size_t>(ownidx[t]) * n] = ownval[t];
    return D;
  }

  // The store's values as a dense n x c matrix.
  std::vector<double> stored(int32_t n) const
  {
    std::vector<double> D(static_cast<size_t>(n) * c, 0.0);
    for (int32_t i = 0; i < n; ++i)
      for (int64_t t = start[i]; t < start[i] + cnt[i]; ++t)
        D[i + static_cast<size_t>(idx[t]) * n] = val[t];
    return D;
  }

  // Fills the store with B's values in W's pattern (zeros where W fills in).
  void reload(int32_t n)
  {
    const std::vector<double> D = dense(n);
    for (int32_t i = 0; i < n; ++i)
      for (int64_t t = start[i]; t < start[i] + cnt[i]; ++t)
        val[t] = D[i + static_cast<size_t>(idx[t]) * n];
  }
};

// B with per entries in each of c columns, rows drawn at random, analysed
// and patterned by the object.
void make_extra(spcholt *o, int32_t c, int32_t per, uint64_t seed, ExtraColumns &X)
{
  const int32_t n = o->n;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<std::set<int32_t>> rows(n);
  for (int32_t k = 0; k < c; ++k)
    for (int32_t t = 0; t < per; ++t) rows[gen() % n].insert(k);
  X.c = c;
  X.env = o->env;
  for (int32_t i = 0; i < n; ++i) {
    X.ownstart.push_back(static_cast<int64_t>(X.ownidx.size()));
    X.owncnt.push_back(static_cast<int32_t>(rows[i].size()));
    for (int32_t k : rows[i]) {
      X.ownidx.push_back(k);
      X.ownval.push_back(val(gen));
    }
  }
  X.cnt.assign(n, 0);
  X.coltotal.assign(c, 0);
  ASSERT_EQ(o->ops.symbolicsolve(o, 0, c, X.owncnt.data(), X.ownstart.data(), X.ownidx.data(),
                                 X.cnt.data(), X.coltotal.data(), nullptr, nullptr, &X.flops),
            0);
  int64_t total = 0;
  for (int32_t v : X.cnt) total += v;
  int64_t coltotal = 0;
  for (int32_t v : X.coltotal) coltotal += v;
  EXPECT_EQ(total, coltotal);
  X.start.assign(n, 0);
  X.idx.assign(std::max<int64_t>(total, 1), -1);
  X.val.assign(std::max<int64_t>(total, 1), 0.0);
  ASSERT_EQ(
      o->ops.symbolicsolve(o, 0, c, X.owncnt.data(), X.ownstart.data(), X.ownidx.data(),
                           X.cnt.data(), X.coltotal.data(), X.start.data(), X.idx.data(), &X.flops),
      0);
  ASSERT_EQ(o->ops.solvestaircase(o, 0, 0, c, X.cnt.data(), X.start.data(), X.idx.data(),
                                  &X.patoffset, &X.patlist),
            0);
  X.reload(n);
}

// W = L^-1 B by dense forward solves, column by column.
std::vector<double> reference_w(spcholt *o, cottont *cotton, const ExtraColumns &X)
{
  const int32_t n = o->n;
  std::vector<double> W = X.dense(n);
  for (int32_t k = 0; k < X.c; ++k)
    EXPECT_EQ(o->ops.solvel(o, cotton, 1, W.data() + static_cast<size_t>(k) * n), 0);
  return W;
}

double maxdiff(const std::vector<double> &a, const std::vector<double> &b)
{
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

struct Shape {
  const char *what;
  SymMatrix (*make)();
  int32_t maxwidth;
  int32_t c, per;
};

SymMatrix lap2() { return laplacian(24, 2); }
SymMatrix lap3() { return laplacian(12, 3); }
SymMatrix rnd() { return random_spd(500, 3, 13); }

const Shape kShapes[] = {
    {"2-D grid, wide panels", lap2, 0, 6, 3},
    {"3-D grid, narrow panels", lap3, 8, 9, 2},
    {"random, single columns mostly", rnd, 0, 4, 5},
    {"3-D grid, dense extra columns", lap3, 0, 3, 60},
};

// Every entry of W = L^-1 B lies in the analysed pattern, and the three
// ways of computing W agree with the dense forward solves.
TEST(ExtraColumns, ThreeWaysToW)
{
  for (const Shape &s : kShapes)
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << s.what << " threads " << threads);
      CholEnv ce(threads);
      SymMatrix A = s.make();
      Factor f(ce, A.n);
      ASSERT_EQ(f.run(A, 4, s.maxwidth), 0);
      spcholt *o = f.get();
      ExtraColumns X;
      make_extra(o, s.c, s.per, 99, X);
      const std::vector<double> W = reference_w(o, ce.cotton(), X);
      const int32_t n = A.n;
      // The pattern holds every non-zero of W.
      std::vector<char> inpattern(static_cast<size_t>(n) * s.c, 0);
      for (int32_t i = 0; i < n; ++i)
        for (int64_t t = X.start[i]; t < X.start[i] + X.cnt[i]; ++t)
          inpattern[i + static_cast<size_t>(X.idx[t]) * n] = 1;
      for (size_t e = 0; e < W.size(); ++e)
        if (!inpattern[e]) ASSERT_EQ(W[e], 0.0) << e;
      // The B-only pass with the final factor.
      ASSERT_EQ(o->ops.solveb(o, ce.cotton(), threads, 0, 0, s.c, X.cnt.data(), X.start.data(),
                              X.idx.data(), X.val.data(), X.patoffset, X.patlist),
                0);
      EXPECT_LT(maxdiff(X.stored(n), W), 1e-12);
      // The sparse right-hand-side solve.
      X.reload(n);
      ASSERT_EQ(o->ops.solvespmat(o, ce.cotton(), threads, 0, 0, s.c, X.cnt.data(),
                                  X.start.data(), X.idx.data(), X.val.data()),
                0);
      EXPECT_LT(maxdiff(X.stored(n), W), 1e-12);
      // Along with the factorization.
      X.reload(n);
      ASSERT_EQ(f.load(A), 0);
      ASSERT_EQ(o->ops.factorbordered(o, ce.cotton(), nullptr, nullptr, 0, 0, s.c, X.cnt.data(),
                                      X.start.data(), X.idx.data(), X.val.data(), &X.flops,
                                      X.patoffset, X.patlist, 0, 0, 0, 0, nullptr, 0),
                0);
      EXPECT_LT(maxdiff(X.stored(n), W), 1e-12);
      EXPECT_LT(f.dense_error(A), 1e-13);
    }
}

// No extra columns: nothing is built and nothing is done.
TEST(ExtraColumns, NoColumns)
{
  CholEnv ce(1);
  SymMatrix A = laplacian(5, 2);
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 4), 0);
  spcholt *o = f.get();
  int32_t *off = reinterpret_cast<int32_t *>(1), *lists = reinterpret_cast<int32_t *>(1);
  EXPECT_EQ(o->ops.solvestaircase(o, 0, 0, 0, nullptr, nullptr, nullptr, &off, &lists), 0);
  EXPECT_EQ(off, nullptr);
  EXPECT_EQ(lists, nullptr);
  EXPECT_EQ(o->ops.solveb(o, ce.cotton(), 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
            0);
  EXPECT_EQ(o->ops.solvespmat(o, ce.cotton(), 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            0);
}

// Loading B into pattern order and back restores every row.
TEST(ExtraColumns, LoadAndUnloadRestoreRows)
{
  CholEnv ce(1);
  SymMatrix A = laplacian(10, 3);
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 4, 8), 0);
  spcholt *o = f.get();
  ExtraColumns X;
  make_extra(o, 7, 4, 5, X);
  const std::vector<double> before = X.val;
  ASSERT_EQ(spchol_loadb(o, 0, 0, X.c, X.cnt.data(), X.start.data(), X.idx.data(), X.val.data(),
                         X.patoffset, X.patlist),
            0);
  ASSERT_EQ(spchol_unloadb(o, 0, 0, X.c, X.cnt.data(), X.start.data(), X.idx.data(),
                           X.val.data(), X.patoffset, X.patlist),
            0);
  EXPECT_EQ(X.val, before);
}

// Dense border rows: after the factorization they hold L^-1 applied to the
// border columns, row by row, and L is unchanged by them.
TEST(BorderRows, CarriedThroughTheFactorization)
{
  for (int32_t threads : {1, 4}) {
    CholEnv ce(threads);
    SymMatrix A = laplacian(9, 3);
    const int32_t n = A.n, nc = 3, ld = n + 5;
    Factor f(ce, n, nc);
    ASSERT_EQ(f.analyze(A, 4, 16), 0);
    spcholt *o = f.get();
    // Every panel's row list ends with the border entries n, n + 1, n + 2.
    for (int32_t p = 0; p < o->npanels; ++p)
      for (int32_t k = 0; k < nc; ++k)
        ASSERT_EQ(o->rowidx[o->rowoffset[p] + o->rows[p] + k], n + k);
    std::vector<double> border(static_cast<size_t>(nc) * ld);
    for (size_t i = 0; i < border.size(); ++i) border[i] = std::cos(0.3 * i);
    std::vector<double> expect = border;
    ASSERT_EQ(f.load(A), 0);
    ASSERT_EQ(o->ops.factorbordered(o, ce.cotton(), nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nc, nc,
                                    border.data(), ld),
              0);
    EXPECT_LT(f.dense_error(A), 1e-13);
    for (int32_t k = 0; k < nc; ++k)
      ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 1, expect.data() + static_cast<size_t>(k) * ld), 0);
    for (int32_t k = 0; k < nc; ++k)
      for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(border[k * ld + i], expect[k * ld + i], 1e-12);
    // Without border rows the bordered factorization is the plain one.
    ASSERT_EQ(f.load(A), 0);
    ASSERT_EQ(o->ops.factorbordered(o, ce.cotton(), nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                    nullptr, 0),
              0);
    EXPECT_LT(f.dense_error(A), 1e-13);
  }
}

TEST(BorderRowsDeathTest, MoreRowsThanRoomIsFatal)
{
  EXPECT_FATAL(
      {
        CholEnv ce(1);
        SymMatrix A = laplacian(3, 2);
        Factor f(ce, A.n, 2);
        f.analyze(A, 4);
        f.load(A);
        std::vector<double> border(3 * A.n);
        spcholt *o = f.get();
        o->ops.factorbordered(o, ce.cotton(), nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, 3, 3,
                              border.data(), A.n);
      },
      "nc: 3 maxnc: 2");
}

}  // namespace
