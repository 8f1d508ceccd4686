// Linear dependency detection on matrices with planted dependent rows: the
// rows reported are exactly as many as planted, the rest keeps full rank, and
// the implied right-hand sides match a consistent system; small cases for
// equal rows, sums of rows, rows left out, empty rows, the triangular crash,
// the progress function and the probing limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/memman.h"
#include "cpub/spmat.h"
#include "math/lindep.h"
#include "math/math_fixture.h"

namespace {

struct SpmatDeleter {
  void operator()(spmatt *p) const { spmat_destroy(&p); }
};
using SpmatPtr = std::unique_ptr<spmatt, SpmatDeleter>;

// A dense m x n matrix as the two sparse stores the check reads.
struct Problem {
  int32_t m, n;
  std::vector<double> a;  // row-major
  std::vector<double> rhs;
  double at(int32_t i, int32_t j) const { return a[size_t(i) * n + j]; }
};

SpmatPtr store(sysenvt *env, const Problem &p, bool byrow)
{
  int32_t nvec = byrow ? p.m : p.n, vlen = byrow ? p.n : p.m;
  SpmatPtr s(spmat_create(env, nullptr, std::max(nvec, 1), std::max(vlen, 1)));
  spmat_setnvec(s.get(), nvec);
  spmat_setvlen(s.get(), vlen);
  std::vector<int64_t> ends;
  std::vector<int32_t> index;
  std::vector<double> value;
  for (int32_t v = 0; v < nvec; ++v) {
    for (int32_t k = 0; k < vlen; ++k) {
      double x = byrow ? p.at(v, k) : p.at(k, v);
      if (x == 0.0) continue;
      index.push_back(k);
      value.push_back(x);
    }
    ends.push_back(static_cast<int64_t>(index.size()));
  }
  spmat_alloc(s.get(), std::max<int64_t>(1, index.size()), 1);
  if (nvec > 0) spmat_load(s.get(), ends.data(), index.data(), value.data());
  return s;
}

struct Result {
  int32_t code;
  std::vector<int32_t> status, heading, deps;
  std::vector<double> bv;
  lindepstatt stats;
};

Result run(const Problem &p, std::vector<int32_t> status, const lindepsett &set,
           void *handle = nullptr, lindep_progressfunc progress = nullptr)
{
  MathEnv me;
  sysenvt *env = me.env();
  bufenv *buffers = bufenv_create(env, 64, 0);
  SpmatPtr rows = store(env, p, true), cols = store(env, p, false);
  Result r;
  r.status = status;
  r.heading.assign(p.m, -1);
  r.deps.assign(p.m, -1);
  r.bv.assign(p.m, 0.0);
  int32_t numdep = -1;
  r.code = lindep_check(env, buffers, &set, &r.stats, p.m, p.n, rows.get(), cols.get(),
                        p.rhs.data(), r.status.data(), r.heading.data(), &numdep, r.deps.data(),
                        r.bv.data(), handle, progress);
  r.deps.resize(std::max(numdep, 0));
  bufenv_destroy(&buffers);
  return r;
}

lindepsett defaults()
{
  lindepsett s;
  lindep_initsettings(&s);
  return s;
}

// Rank of the rows listed by Gaussian elimination with partial pivoting.
int32_t rank_of(const Problem &p, const std::vector<int32_t> &rowlist)
{
  std::vector<std::vector<double>> a;
  for (int32_t i : rowlist)
    a.emplace_back(p.a.begin() + size_t(i) * p.n, p.a.begin() + size_t(i + 1) * p.n);
  int32_t rank = 0;
  for (int32_t c = 0; c < p.n && rank < static_cast<int32_t>(a.size()); ++c) {
    size_t best = rank;
    for (size_t r = rank; r < a.size(); ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[best][c])) best = r;
    if (std::fabs(a[best][c]) < 1e-9) continue;
    std::swap(a[best], a[rank]);
    for (size_t r = rank + 1; r < a.size(); ++r) {
      double f = a[r][c] / a[rank][c];
      for (int32_t k = c; k < p.n; ++k) a[r][k] -= f * a[rank][k];
    }
    ++rank;
  }
  return rank;
}

// m0 independent sparse rows (each with a private column), then d rows that
// are combinations of two or three of them, shuffled; rhs = A x0.
Problem planted(int32_t m0, int32_t d, int32_t extra, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> val(-3, 3);
  Problem p;
  p.n = m0 + extra;
  std::vector<std::vector<double>> rows;
  for (int32_t i = 0; i < m0; ++i) {
    std::vector<double> r(p.n, 0.0);
    r[i] = val(rng) + (rng() % 2 ? 4 : -4);
    for (int k = 0; k < 3; ++k) r[m0 + rng() % extra] = val(rng);
    if (rng() % 2) r[rng() % m0] = val(rng);
    rows.push_back(r);
  }
  for (int32_t t = 0; t < d; ++t) {
    std::vector<double> r(p.n, 0.0);
    int32_t terms = 2 + t % 2;
    for (int32_t k = 0; k < terms; ++k) {
      const std::vector<double> &src = rows[rng() % m0];
      double f = val(rng);
      for (int32_t j = 0; j < p.n; ++j) r[j] += f * src[j];
    }
    rows.push_back(r);
  }
  std::shuffle(rows.begin(), rows.end(), rng);
  p.m = static_cast<int32_t>(rows.size());
  std::vector<double> x0(p.n);
  for (double &x : x0) x = val(rng);
  for (const auto &r : rows) {
    p.a.insert(p.a.end(), r.begin(), r.end());
    double b = 0;
    for (int32_t j = 0; j < p.n; ++j) b += r[j] * x0[j];
    p.rhs.push_back(b);
  }
  return p;
}

TEST(Lindep, PlantedDependenciesAreFoundWithTheirRightHandSides)
{
  struct Case {
    int32_t m0, d, extra;
  } cases[] = {{10, 2, 5}, {40, 7, 30}, {120, 25, 60}, {60, 0, 10}};
  for (const Case &c : cases) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << c.m0 << "+" << c.d << " seed " << seed);
      Problem p = planted(c.m0, c.d, c.extra, seed);
      lindepsett set = defaults();
      set.chkwrkabs = 100;
      Result r = run(p, std::vector<int32_t>(p.m, 0), set);
      ASSERT_EQ(r.code, 0);
      EXPECT_EQ(static_cast<int32_t>(r.deps.size()), c.d);
      std::vector<int32_t> kept;
      for (int32_t i = 0; i < p.m; ++i)
        if (std::find(r.deps.begin(), r.deps.end(), i) == r.deps.end()) kept.push_back(i);
      EXPECT_EQ(rank_of(p, kept), static_cast<int32_t>(kept.size()));
      for (int32_t i : r.deps) EXPECT_NEAR(r.bv[i], p.rhs[i], 1e-8 * (1 + std::fabs(p.rhs[i])));
      for (int32_t s : r.status) EXPECT_EQ(s, 0);
    }
  }
}

// Random columns of six entries over few rows: the factors of the basis
// fill far beyond the room sized from its entries, so the refactorizations
// inside the check must enlarge the storage and factor again.
TEST(Lindep, BasisFactorsThatOutgrowTheirRoomAreFactoredAgain)
{
  for (uint64_t seed = 1; seed <= 2; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> val(-1, 1);
    Problem p;
    p.m = 200;
    p.n = 2000;
    p.a.assign(size_t(p.m) * p.n, 0.0);
    for (int32_t j = 0; j < p.n; ++j)
      for (int k = 0; k < 6; ++k) p.a[size_t(rng() % p.m) * p.n + j] = val(rng);
    // The sum of the first two rows added as a last one: one planted
    // dependency.
    p.m += 1;
    p.a.resize(size_t(p.m) * p.n);
    for (int32_t j = 0; j < p.n; ++j)
      p.a[size_t(200) * p.n + j] = p.a[j] + p.a[size_t(1) * p.n + j];
    std::vector<double> x0(p.n);
    for (double &x : x0) x = val(rng);
    for (int32_t i = 0; i < p.m; ++i) {
      double b = 0;
      for (int32_t j = 0; j < p.n; ++j) b += p.at(i, j) * x0[j];
      p.rhs.push_back(b);
    }
    Result r = run(p, std::vector<int32_t>(p.m, 0), defaults());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.deps.size(), 1u);
  }
}

TEST(Lindep, SmallCases)
{
  lindepsett set = defaults();
  // Two equal rows: exactly one is reported, bv = the other's right-hand side.
  Problem eq{3, 3, {1, 2, 0, 0, 1, 1, 1, 2, 0}, {5, 2, 7}};
  Result r = run(eq, {0, 0, 0}, set);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.deps.size(), 1u);
  int32_t other = r.deps[0] == 0 ? 2 : 0;
  EXPECT_TRUE(r.deps[0] == 0 || r.deps[0] == 2);
  EXPECT_DOUBLE_EQ(r.bv[r.deps[0]], eq.rhs[other]);

  // Row 2 = row 0 + row 1.
  Problem sum{3, 4, {1, 0, 2, 0, 0, 3, 0, 1, 1, 3, 2, 1}, {1, 2, 3}};
  r = run(sum, {0, 0, 0}, set);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.deps.size(), 1u);
  // Whichever row is reported, bv is what the other two imply, which for
  // this consistent system is its own right-hand side.
  EXPECT_NEAR(r.bv[r.deps[0]], sum.rhs[r.deps[0]], 1e-12);

  // Rows left out are never reported; statuses come back 0/1, headings i.
  r = run(eq, {5, -1, 1}, set);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.deps.empty());
  EXPECT_EQ(r.status, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(r.heading, (std::vector<int32_t>{0, 1, 2}));

  // A row without entries is never examined nor reported.
  Problem empty{3, 2, {1, 1, 0, 0, 2, 1}, {1, 0, 1}};
  r = run(empty, {0, 0, 0}, set);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(std::find(r.deps.begin(), r.deps.end(), 1) == r.deps.end());
}

// Triangular rows with more columns than rows: every row becomes a
// triangular crash pivot, none is examined, and the heading names the
// pivot columns.
TEST(Lindep, TriangularCrashPivotsEveryRow)
{
  Problem tri{4, 5, {1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}, {1, 1, 1, 1}};
  lindepsett set = defaults();
  Result r = run(tri, {0, 0, 0, 0}, set);
  ASSERT_EQ(r.code, 0);
  EXPECT_TRUE(r.deps.empty());
  EXPECT_EQ(r.stats.numexamined, 0);
  EXPECT_EQ(r.heading, (std::vector<int32_t>{4 + 0, 4 + 1, 4 + 2, 4 + 4}));
  EXPECT_EQ(r.status, (std::vector<int32_t>{0, 0, 0, 0}));

  // As many columns as rows: the completion fills every position in its
  // first try, and the nonsingular basis leaves no row to examine.
  Problem square{4, 4, {4, 1, 0, 0, 0, 3, 1, 0, 1, 0, 5, 1, 0, 2, 0, 6}, {1, 2, 3, 4}};
  r = run(square, {0, 0, 0, 0}, set);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.stats.numexamined, 0);
  std::vector<int32_t> h = r.heading;
  std::sort(h.begin(), h.end());
  EXPECT_EQ(h, (std::vector<int32_t>{4, 5, 6, 7}));
}

struct Stages {
  std::vector<int32_t> seen;
  int32_t stopat = -1, stopvalue = 0;
};

int32_t record_stage(void *handle, int32_t stage)
{
  Stages *s = static_cast<Stages *>(handle);
  s->seen.push_back(stage);
  if (stage == s->stopat) return s->stopvalue;
  return 0;
}

TEST(Lindep, ProgressFunctionStagesAndStops)
{
  lindepsett set = defaults();
  Problem none{0, 3, {}, {}};
  Stages st;
  Result r = run(none, {}, set, &st, record_stage);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.deps.empty());
  EXPECT_EQ(st.seen, (std::vector<int32_t>{0, 2}));

  Problem p = planted(30, 5, 10, 9);
  set.tolcrash = 1e6;  // no crash pivots: every row is examined
  Stages stop1;
  stop1.stopat = 1;
  stop1.stopvalue = 2;
  r = run(p, std::vector<int32_t>(p.m, 0), set, &stop1, record_stage);
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.stats.numexamined, 1);
  Stages stop0;
  stop0.stopat = 0;
  stop0.stopvalue = 3;
  r = run(p, std::vector<int32_t>(p.m, 0), set, &stop0, record_stage);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.stats.numexamined, 0);
  EXPECT_EQ(stop0.seen, (std::vector<int32_t>{0, 2}));
}

TEST(Lindep, ProbingLimitEndsASearchWithoutDependencies)
{
  Problem p = planted(120, 0, 80, 4);
  lindepsett set = defaults();
  set.tolcrash = 1e6;  // keeps every artificial: all rows are examined
  set.chkwrkrel = -1;  // probing on
  set.chkwrkabs = 1;   // limit after 100 * 1 + 1 rows
  Result r = run(p, std::vector<int32_t>(p.m, 0), set);
  EXPECT_EQ(r.code, LINDEP_PROBINGLIMIT);
  EXPECT_TRUE(r.deps.empty());
  EXPECT_EQ(r.stats.numexamined, 101);
}

// The allocation limit as fault injector: a check that runs out of memory
// at any step reports 1 (or finishes), returns all its scratch, and still
// leaves statuses of 0 and 1.
TEST(Lindep, AllocationFailuresAreReportedWithoutLeaks)
{
  Problem p = planted(25, 4, 10, 7);
  lindepsett set = defaults();
  bool finished = false;
  for (int64_t limit = 0; limit < 400 && !finished; ++limit) {
    sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    bufenv *buffers = bufenv_create(env, 64, 0);
    {
      SpmatPtr rows = store(env, p, true), cols = store(env, p, false);
      env->mm->alloclimit = limit;
      std::vector<int32_t> status(p.m, 0), heading(p.m), deps(p.m);
      std::vector<double> bv(p.m);
      int32_t numdep = 0;
      lindepstatt stats;
      int32_t r = lindep_check(env, buffers, &set, &stats, p.m, p.n, rows.get(), cols.get(),
                               p.rhs.data(), status.data(), heading.data(), &numdep, deps.data(),
                               bv.data(), nullptr, nullptr);
      env->mm->alloclimit = -1;
      finished = r == 0;
      if (!finished) EXPECT_EQ(r, LINDEP_ERR_SPACE) << limit;
      if (finished) EXPECT_EQ(numdep, 4);
      for (int32_t st : status) EXPECT_TRUE(st == 0 || st == 1);
    }
    bufenv_destroy(&buffers);
    EXPECT_EQ(sysenv_destroy(&env), 0) << limit;
  }
  EXPECT_TRUE(finished);
}

TEST(Lindep, WorkSize)
{
  int64_t bytes = 0;
  lindep_worksize(0, 0, &bytes);
  EXPECT_EQ(bytes, 4 * (0 + 0 + 0 + 8) + 8 * 0);
  lindep_worksize(10, 3, &bytes);
  // ws1 = 112, ws2 = 30: 4 (10 + 23 + 20 + 448) + 8 (30 + 10).
  EXPECT_EQ(bytes, 4 * (10 + 23 + 20 + 448) + 8 * (30 + 10));
}

}  // namespace
