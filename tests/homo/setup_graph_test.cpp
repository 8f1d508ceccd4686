// Row patterns of the low-rank columns and pairs, and the graph of the
// normal matrix, checked against brute-force unions and A·Aᵀ patterns.
#include "homo_fixture.h"

namespace {

std::vector<int32_t> list(const int32_t *idx, int64_t start, int32_t cnt) {
  return std::vector<int32_t>(idx + start, idx + start + cnt);
}

void expectpattern(const Problem &p, const IntLists &set, const ipfac_pattern &pat,
                   const std::vector<int32_t> &amask, const std::vector<int32_t> &setmask) {
  IntLists byrow(p.m);
  for (size_t i = 0; i < set.size(); ++i) {
    std::set<int32_t> rows;
    if (setmask[i] == 0) rows = imagerows(p, set[i], &amask);
    std::vector<int32_t> want(rows.begin(), rows.end());
    EXPECT_EQ(want, list(pat.colrows, pat.colstart[i], pat.colcnt[i])) << "set column " << i;
    for (int32_t r : rows) byrow[r].push_back(static_cast<int32_t>(i));
  }
  for (int32_t r = 0; r < p.m; ++r)
    EXPECT_EQ(byrow[r], list(pat.rowcols, pat.rowstart[r], pat.rowcnt[r])) << "row " << r;
}

TEST(SetupPatterns, FullPatternsAreSortedUnionsWithTheirTransposes) {
  Problem p = randomproblem(11, 30, 40, 5, 2, 12, 6, 0);
  p.W.push_back({});             // lists no A column
  p.acols.push_back({});         // an empty A column
  p.W.push_back({p.n() - 1});    // lists only the empty column
  p.W.push_back({0, 1, 0});      // shared rows listed once
  Fac s(p);
  s.patterns();
  auto none = flags(p.n()), nonew = flags(p.nw()), nonep = flags(p.np());
  expectpattern(p, p.W, s.f->grp1, none, nonew);
  expectpattern(p, p.P, s.f->grp2, none, nonep);
  expectpattern(p, p.Q, s.f->grp3, none, nonep);
  EXPECT_EQ(0, s.f->grp1.colcnt[p.nw() - 3]);
  EXPECT_EQ(0, s.f->grp1.colcnt[p.nw() - 2]);
}

TEST(SetupPatterns, EmptySetsAndNoRows) {
  Problem p;
  p.m = 0;
  p.acols = {{}, {}};
  p.W = {{0, 1}, {1}};
  Fac s(p);
  s.patterns();
  EXPECT_EQ(0, s.f->grp1.total);
  EXPECT_EQ(0, s.f->grp1.colcnt[0]);
  EXPECT_EQ(0, s.f->grp1.colcnt[1]);
  EXPECT_EQ(nullptr, s.f->grp2.colcnt);  // no pairs: nothing allocated
}

TEST(SetupPatterns, RecomputedUnderMasksAndInRowOrder) {
  Problem p = randomproblem(12, 25, 30, 4, 0, 10, 5, 0);
  Fac s(p);
  s.patterns();
  std::mt19937_64 gen(5);
  std::vector<int32_t> amask(p.n()), wmask(p.nw()), pmask(p.np()), order(p.m);
  for (int32_t &x : amask) x = gen() % 4 == 0;
  for (int32_t &x : wmask) x = gen() % 3 == 0;
  for (int32_t &x : pmask) x = gen() % 3 == 0;
  for (int32_t i = 0; i < p.m; ++i) order[i] = p.m - 1 - i;
  ASSERT_EQ(0, ipfacsetup_lowrankpatterns(s.f, s.W, s.P, s.Q, s.A, amask.data(), wmask.data(),
                                          pmask.data(), order.data()));
  // Column lists follow the row order (here: decreasing rows).
  for (int32_t k = 0; k < p.nw(); ++k) {
    std::set<int32_t> rows;
    if (wmask[k] == 0) rows = imagerows(p, p.W[k], &amask);
    std::vector<int32_t> want(rows.rbegin(), rows.rend());
    EXPECT_EQ(want, list(s.f->grp1.colrows, s.f->grp1.colstart[k], s.f->grp1.colcnt[k]));
  }
  for (int32_t j = 0; j < p.np(); ++j)
    if (pmask[j] != 0) {
      EXPECT_EQ(0, s.f->grp2.colcnt[j]);
      EXPECT_EQ(0, s.f->grp3.colcnt[j]);
    }
  // Back to no masks and no order: the full patterns again.
  ASSERT_EQ(0, ipfacsetup_lowrankpatterns(s.f, s.W, s.P, s.Q, s.A, nullptr, nullptr, nullptr,
                                          nullptr));
  expectpattern(p, p.W, s.f->grp1, flags(p.n()), flags(p.nw()));
}

// The graph built for the flags equals the brute-force pattern, every list
// sorted with the row itself in its place; the compressed graph groups rows
// of equal lists.
void checkgraph(const Problem &p, const std::vector<int32_t> &adense,
                const std::vector<int32_t> &wdense, const std::vector<int32_t> &pdense) {
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  ipfacgrapht g{};
  ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, adense.data(), wdense.data(), pdense.data(), 1, &g));
  auto want = normalpattern(p, adense, wdense, pdense);
  int64_t lower = 0;
  ASSERT_EQ(p.m, g.order);
  for (int32_t r = 0; r < p.m; ++r) {
    std::set<int32_t> s2 = want[r];
    s2.insert(r);
    std::vector<int32_t> w(s2.begin(), s2.end());
    EXPECT_EQ(w, list(g.adj, g.start[r], g.deg[r])) << "row " << r;
    lower += static_cast<int64_t>(want[r].size());
  }
  EXPECT_EQ(lower / 2, g.lower);
  if (p.m > 0) {
    ASSERT_EQ(g.ncomp, g.ncomp2);
    std::vector<int32_t> seen(p.m, 0);
    int64_t weight = 0;
    for (int32_t c = 0; c < g.ncomp; ++c) {
      int32_t members = 0, first = g.cfirst[c];
      for (int32_t x = first; x != p.m; x = g.cnext[x]) {
        ++members;
        ++seen[x];
        EXPECT_EQ(list(g.adj, g.start[first], g.deg[first]), list(g.adj, g.start[x], g.deg[x]));
      }
      EXPECT_EQ(g.cweight[c], members);
      weight += members;
    }
    EXPECT_EQ(p.m, weight);
    for (int32_t r = 0; r < p.m; ++r) EXPECT_EQ(1, seen[r]);
  }
  ipfacsetup_freegraph(s.sys, &g);
}

TEST(SetupGraph, MatchesTheBruteForcePattern) {
  struct Case {
    uint64_t seed;
    int32_t m, n, maxlen, nw, np, nb;
  } cases[] = {{1, 20, 25, 4, 0, 0, 0},   {2, 40, 60, 5, 6, 0, 0}, {3, 35, 50, 3, 4, 5, 0},
               {4, 30, 20, 4, 0, 0, 4},   {5, 50, 80, 6, 8, 6, 3}, {6, 12, 6, 2, 2, 2, 1},
               {7, 300, 500, 6, 20, 10, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    Problem p = randomproblem(c.seed, c.m, c.n, c.maxlen, 0, c.nw, c.np, c.nb);
    std::mt19937_64 gen(c.seed + 100);
    auto a = flags(p.n()), w = flags(p.nw()), q = flags(p.np());
    checkgraph(p, a, w, q);
    for (int32_t j = 0; j < p.n(); ++j) a[j] = gen() % 6 == 0;
    for (int32_t k = 0; k < p.nw(); ++k) w[k] = gen() % 3 == 0;
    for (int32_t k = 0; k < p.np(); ++k) q[k] = gen() % 3 == 0;
    checkgraph(p, a, w, q);
  }
}

TEST(SetupGraph, EdgeCases) {
  // A pair joins its p rows with its q rows only; diag 0 and dense columns
  // add nothing; untouched rows are alone.
  Problem p;
  p.m = 8;
  p.acols = {{0, 1}, {2, 3}, {4, 5, 6}, {0, 7}};
  p.diag = {1, 1, 0, 1};
  p.P = {{0, 1}};
  p.Q = {{1}};
  checkgraph(p, flags(4, {3}), flags(0), flags(1));
  Fac s(p);
  s.patterns();
  ipfacsetup_data d = s.data();
  ipfacgrapht g{};
  auto a = flags(4, {3}), w = flags(0), q = flags(1);
  ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 0, &g));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), list(g.adj, g.start[0], g.deg[0]));
  EXPECT_EQ((std::vector<int32_t>{4}), list(g.adj, g.start[4], g.deg[4]));
  EXPECT_EQ(0, g.ncomp);  // no compression asked
  EXPECT_EQ(12.0, bigint_todouble(&g.work));  // the two sparse columns of 2 rows: 2·3 each
  ipfacsetup_freegraph(s.sys, &g);

  // One item over every row: the complete graph.
  Problem full;
  full.m = 6;
  full.acols = {{0, 1, 2, 3, 4, 5}, {1, 2}};
  checkgraph(full, flags(2), flags(0), flags(0));

  // No rows.
  Problem none;
  none.m = 0;
  none.acols = {{}};
  Fac s0(none);
  s0.patterns();
  ipfacsetup_data d0 = s0.data();
  ipfacgrapht g0{};
  auto a0 = flags(1);
  ASSERT_EQ(0, ipfacsetup_normalgraph(s0.f, &d0, a0.data(), a0.data(), a0.data(), 1, &g0));
  EXPECT_EQ(0, g0.order);
  EXPECT_EQ(nullptr, g0.adj);
}

// The forming-work sums gather their terms in a machine word: terms that
// carry out of it go into the big integer first, and the total is the one
// a big-integer addition per term gives, also past 2^64.
TEST(SetupGraph, WorkSumsCarryIntoTheBigInteger)
{
  const uint64_t big = UINT64_MAX / 3;
  const std::vector<std::vector<uint64_t>> cases = {
      {}, {0}, {5, 7}, {UINT64_MAX}, {big, big, big, 1}, {UINT64_MAX, UINT64_MAX, 2, big}};
  for (const auto &terms : cases) {
    bigint want, got;
    bigint_setuint64(&want, 11);
    bigint_setuint64(&got, 11);
    for (uint64_t t : terms) bigint_adduint64(&want, t);
    {
      ipfacsetup_bigsum sum(&got);
      for (uint64_t t : terms) sum.add(t);
    }
    EXPECT_EQ(0, bigint_compare(&want, &got)) << terms.size() << " terms";
  }
}

// With profiling on, the build keeps one timer for the whole call and one
// per phase; the complete graph skips the pattern phases.
TEST(SetupGraph, ProfiledPhases)
{
  Problem p;
  p.m = 8;
  p.acols = {{0, 1}, {2, 3}, {4, 5, 6}, {0, 7}};
  p.P = {{0, 1}};
  p.Q = {{1}};
  Problem full;
  full.m = 6;
  full.acols = {{0, 1, 2, 3, 4, 5}, {1, 2}};
  struct Case {
    const Problem *problem;
    int32_t phases;
  } cases[] = {{&p, 1}, {&full, 0}};
  for (const Case &c : cases) {
    Fac s(*c.problem);
    s.patterns();
    ipfac_putintparam(s.f, IPFAC_IPAR_PROFILE, 1);
    ipfacsetup_data d = s.data();
    auto a = flags(c.problem->n()), w = flags(c.problem->nw()), q = flags(c.problem->np());
    std::vector<int32_t> before(s.f->timercounts + 102, s.f->timercounts + 109);
    ipfacgrapht g{};
    ASSERT_EQ(0, ipfacsetup_normalgraph(s.f, &d, a.data(), w.data(), q.data(), 1, &g));
    EXPECT_EQ(before[0] + 1, s.f->timercounts[102]);
    for (int32_t t = 103; t <= 108; ++t)
      EXPECT_EQ(before[t - 102] + c.phases, s.f->timercounts[t]) << t;
    ipfacsetup_freegraph(s.sys, &g);
  }
}

}  // namespace
