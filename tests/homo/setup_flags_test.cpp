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
