// Dense flags of the set-up: the degree rule, the propagation among A
// columns, duplicate groups, low-rank columns and pairs, and the closure
// over connected components.
#include "homo_fixture.h"

namespace {

Problem star(int32_t m) {
  Problem p;
  p.m = m;
  for (int32_t i = 0; i < m; ++i) p.acols.push_back({std::min(i, (i + 1) % m), std::max(i, (i + 1) % m)});
  std::vector<int32_t> all(m);
  for (int32_t r = 0; r < m; ++r) all[r] = r;
  p.acols.push_back(all);
  return p;
}

// adense followed by wdense after the degree rule.
std::vector<int32_t> degreerule(Fac &s) {
  s.patterns();
  ipfacsetup_data d = s.data();
  auto a = flags(s.prob.n()), w = flags(s.prob.nw());
  EXPECT_EQ(0, ipfacsetup_degreedense(s.f, &d, a.data(), w.data()));
  std::vector<int32_t> all(a.begin(), a.begin() + s.prob.n());
  all.insert(all.end(), w.begin(), w.begin() + s.prob.nw());
  return all;
}

TEST(SetupDegreeRule, FlagsOnlyColumnsFarAboveTheAverageDegree) {
  // A column over every row among short ones.
  {
    Fac s(star(1000));
    auto f = degreerule(s);
    EXPECT_EQ(1, f[1000]);
    EXPECT_EQ(1, std::count(f.begin(), f.end(), 1));
  }
  // The same column taken out of the normal matrix by diag = 0 stays sparse.
  {
    Problem p = star(1000);
    p.diag.assign(p.n(), 1);
    p.diag[1000] = 0;
    Fac s(p);
    auto f = degreerule(s);
    EXPECT_EQ(0, std::count(f.begin(), f.end(), 1));
  }
  // A low-rank column whose image covers every row; A columns of one entry
  // are never dense; a row shared by all columns is removed without a flag.
  {
    Problem p;
    p.m = 1000;
    for (int32_t i = 0; i < p.m; ++i) p.acols.push_back({i});
    for (int32_t i = 1; i < p.m; ++i) p.acols.push_back({0, i});
    std::vector<int32_t> wall(p.m);
    for (int32_t i = 0; i < p.m; ++i) wall[i] = i;
    p.W = {wall, {0, 1}};
    Fac s(p);
    auto f = degreerule(s);
    EXPECT_EQ(1, f[p.n()]);       // the low-rank column over every row
    EXPECT_EQ(0, f[p.n() + 1]);   // a short one
    EXPECT_EQ(1, std::count(f.begin(), f.end(), 1));
  }
  // Semidefinite blocks are never flagged; their matrices raise the average.
  {
    Problem p = star(1000);
    std::vector<int32_t> rows(1000);
    for (int32_t r = 0; r < 1000; ++r) rows[r] = r;
    p.blocks = {rows, rows, rows};
    Fac s(p);
    auto f = degreerule(s);
    EXPECT_EQ(1, f[1000]);
  }
  // Too few nodes to judge.
  {
    Problem p;
    p.m = 1;
    Fac s(p);
    auto f = degreerule(s);
    EXPECT_TRUE(f.empty());
  }
}

// The degree rule by its definition, on A columns only: among the active
// nodes (rows and columns, columns of one entry taken out first) the one of
// largest current degree is removed while its degree is at least the
// average degree plus 20·⌈log2 k⌉, k the number of active nodes; a removed
// column is dense and no longer counts towards its rows. The cases have no
// ties at the top, so the order of equal degrees does not matter.
std::vector<int32_t> degreedefinition(const Problem &p)
{
  const int32_t m = p.m, n = p.n();
  std::vector<int64_t> deg(m + n, 0);
  std::vector<bool> active(m + n, true);
  std::vector<int32_t> dense(n, 0);
  for (int32_t j = 0; j < n; ++j) {
    deg[m + j] = static_cast<int64_t>(p.acols[j].size());
    for (int32_t r : p.acols[j]) ++deg[r];
  }
  auto dropcolumn = [&](int32_t j) {
    active[m + j] = false;
    for (int32_t r : p.acols[j]) --deg[r];
  };
  for (int32_t j = 0; j < n; ++j)
    if (deg[m + j] == 1) dropcolumn(j);
  for (;;) {
    int64_t k = 0, g = 0;
    int32_t x = -1;
    for (int32_t i = 0; i < m + n; ++i) {
      if (!active[i]) continue;
      ++k;
      g += deg[i];
      if (x < 0 || deg[i] > deg[x]) x = i;
    }
    if (x < 0 || deg[x] < 2) break;
    int64_t c = 0;
    while ((int64_t{1} << c) < k) ++c;
    if (k * deg[x] < g + 20 * k * c) break;
    if (x < m) {
      active[x] = false;
      for (int32_t j = 0; j < n; ++j)
        if (std::find(p.acols[j].begin(), p.acols[j].end(), x) != p.acols[j].end()) --deg[m + j];
    } else {
      dense[x - m] = 1;
      dropcolumn(x - m);
    }
  }
  return dense;
}

// k long columns of distinct lengths spread over the rows beside a chain of
// short columns and one-entry slacks: where the rule stops depends on how
// the removals lower the average.
TEST(SetupDegreeRule, LongColumnsAgreeWithTheDefinition)
{
  struct Case {
    const char *name;
    int32_t m, k, longest, step;
  };
  const Case cases[] = {
      {"all long columns far above the average", 2000, 4, 1500, 10},
      {"long columns just below the threshold", 400, 6, 150, 1},
      {"removals lower the average until the shortest is kept", 1200, 40, 1100, 25},
      {"sixty overlapping long columns of close lengths", 900, 60, 420, 3},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Problem p;
    p.m = cs.m;
    for (int32_t r = 0; r + 1 < cs.m; ++r) p.acols.push_back({r, r + 1});
    for (int32_t r = 0; r < cs.m; ++r) p.acols.push_back({r});
    for (int32_t t = 0; t < cs.k; ++t) {
      std::vector<int32_t> rows;
      const int32_t len = cs.longest - t * cs.step;
      for (int32_t q = 0; q < len; ++q) rows.push_back((t * 7 + q * 3) % cs.m);
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      p.acols.push_back(rows);
    }
    Fac s(p);
    auto got = degreerule(s);
    auto want = degreedefinition(p);
    EXPECT_EQ(want, got);
  }
}

struct Flags {
  std::vector<int32_t> a, w, q;
};

Flags propagate(const Problem &p, Flags in, const std::vector<int32_t> &rep) {
  Fac s(p);
  EXPECT_EQ(0, ipfacsetup_propagatedense(s.f, s.diag(), p.exempt.empty() ? nullptr : p.exempt.data(),
                                         s.W, s.P, s.Q, rep.data(), in.a.data(), in.w.data(),
                                         in.q.data()));
  return in;
}

TEST(SetupPropagation, MakesTheFlagsConsistent) {
  Problem p;
  p.m = 6;
  p.acols = {{0, 1}, {1, 2}, {1, 2}, {3}, {4, 5}, {5}};
  std::vector<int32_t> rep = {6, 6, 1, 6, 6, 6};  // column 2 duplicates column 1
  // A sparse low-rank column pins its A columns.
  p.W = {{0, 3}};
  Flags r = propagate(p, {{1, 0, 0, 1, 1, 0}, {0}, {}}, rep);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 1, 0}), r.a);
  // Duplicate groups: a sparse member clears its head; a member dense
  // without its head is cleared.
  p.W = {};
  r = propagate(p, {{0, 1, 0, 0, 0, 0}, {0}, {}}, rep);
  EXPECT_EQ(0, r.a[1]);
  r = propagate(p, {{0, 0, 1, 0, 0, 0}, {0}, {}}, rep);
  EXPECT_EQ(0, r.a[2]);
  r = propagate(p, {{0, 1, 1, 0, 0, 0}, {0}, {}}, rep);
  EXPECT_EQ(1, r.a[1]);
  EXPECT_EQ(1, r.a[2]);
  // Density spreads over shared A columns, but not into exempt columns.
  p.W = {{0}, {0, 1}, {1, 4}, {3}};
  r = propagate(p, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0}, {}}, rep);
  EXPECT_EQ((std::vector<int32_t>{2, 2, 2, 0}), r.w);
  p.exempt = {0, 1, 0, 0};
  r = propagate(p, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0}, {}}, rep);
  EXPECT_EQ((std::vector<int32_t>{2, 0, 0, 0}), r.w);
  // Pairs touching a dense A column or a dense low-rank column's column.
  p.exempt = {};
  p.W = {{5}};
  p.P = {{0, 1}, {2, 3}, {5}};
  p.Q = {{1}, {3}, {5}};
  r = propagate(p, {{1, 0, 0, 0, 0, 0}, {1}, {0, 1, 0}}, rep);
  EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), r.q);
}

TEST(SetupPropagationDeathTest, DenseColumnWithoutDiagonalIsFatal) {
  Problem p;
  p.m = 2;
  p.acols = {{0}, {0, 1}};
  p.diag = {1, 0};
  EXPECT_DEATH(propagate(p, {{0, 1}, {0}, {0}}, {2, 2}), "j: 1 adense: 1 diag: 0");
}

TEST(SetupClosure, LowRankColumnsConnectedToDenseItemsBecomeDense) {
  Problem p;
  p.m = 5;
  p.acols = {{0}, {1}, {2}, {3}, {4}};
  p.W = {{0}, {0, 1}, {2}, {3}};
  p.P = {{1, 4}};
  p.Q = {{4}};
  p.exempt = {0, 1, 0, 0};
  Fac s(p);
  std::vector<int32_t> a = {0, 0, 0, 1, 0}, w = {1, 0, 0, 0}, q = {0};
  ASSERT_EQ(0, ipfacnextgen2_densecomponents(s.f, s.W, s.P, s.Q, a.data(), w.data(), q.data()));
  EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 1}), w);  // exemptions do not count here
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 0}), a);
  EXPECT_EQ(0, q[0]);
  std::vector<int32_t> densepair = {1};
  EXPECT_EQ(1 + 3 + 2, ipfacsetup_countdense(5, 4, 1, a.data(), w.data(), densepair.data()));
}

}  // namespace
