// Partition refinement of rows and columns: the numbering rules of a split,
// tolerance classes, the split by sums and its retired entries, canonical
// renumbering and identical vectors; and, through the folding record, that
// the refinement finds the coarsest partition of random problems with
// planted symmetry that is equitable in sums and in which cells each
// element reaches (checked against a plain fixpoint refinement).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "common/planted_symmetry.h"
#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/math_fixture.h"
#include "math/mathenv.h"
#include "prslv/foldlo.h"
#include "prslv/foldpart.h"

namespace {

using Cells = std::vector<std::set<int32_t>>;

// The cells of a partition in cell-number order; checks the list invariants.
Cells cellsof(const foldpartt &P)
{
  Cells out(P.ncells);
  for (int32_t c = 0; c < P.ncells; ++c) {
    int32_t count = 0;
    for (int32_t e = P.head[c], prev = -1; e >= 0; prev = e, e = P.next[e]) {
      EXPECT_EQ(P.cell[e], c);
      EXPECT_EQ(P.prev[e], prev);
      out[c].insert(e);
      ++count;
    }
    EXPECT_EQ(count, P.size[c]) << "cell " << c;
    EXPECT_GT(count, 0) << "cell " << c;
  }
  for (int32_t c = P.ncells; c <= P.n; ++c) EXPECT_EQ(P.size[c], 0);
  return out;
}

struct SplitCase {
  const char *name;
  int32_t n;
  std::vector<int32_t> elems;
  std::vector<double> values;  // per element
  double tol;
  Cells expected;
};

TEST(FoldPart, SplitNumbersTheLargestPieceWithTheOldCell)
{
  const SplitCase cases[] = {
      {"all touched, one value", 4, {0, 1, 2, 3}, {2, 2, 2, 2}, 0.0, {{0, 1, 2, 3}}},
      {"all touched, two equal classes", 4, {0, 1, 2, 3}, {5, 7, 5, 7}, 0.0, {{0, 2}, {1, 3}}},
      {"class 0 smaller than class 1", 3, {0, 1, 2}, {5, 7, 7}, 0.0, {{1, 2}, {0}}},
      {"remainder ties with the largest class", 4, {0, 1}, {3, 3, 0, 0}, 0.0, {{2, 3}, {0, 1}}},
      {"remainder smaller than the largest class",
       4,
       {0, 1, 2},
       {3, 3, 3, 0},
       0.0,
       {{0, 1, 2}, {3}}},
      {"three classes, all touched, the last takes the largest's number",
       6,
       {0, 1, 2, 3, 4, 5},
       {3, 3, 3, 1, 2, 2},
       0.0,
       {{0, 1, 2}, {4, 5}, {3}}},
      {"within the tolerance", 2, {0, 1}, {1.0, 1.0 + 5e-10}, 1e-9, {{0, 1}}},
      {"beyond the tolerance", 2, {0, 1}, {1.0, 1.0 + 2e-9}, 1e-9, {{0}, {1}}},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.name);
    foldpartt P;
    foldsplitt w;
    foldsplit_init(w, c.n);
    w.tree.tol = c.tol;
    foldpart_reset(P, c.n);
    const int32_t before =
        foldpart_split(P, w, static_cast<int32_t>(c.elems.size()), c.elems.data(), c.values.data());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(cellsof(P), c.expected);
  }
}

TEST(FoldPart, SplitIntoMoreClassesThanTheTreeFirstHolds)
{
  // 500 elements, all touched, with 300 distinct values in scrambled
  // order: one cell per value, whatever room the key tree starts with.
  const int32_t n = 500, values = 300;
  std::mt19937 rng(11);
  std::vector<int32_t> elems(n);
  std::iota(elems.begin(), elems.end(), 0);
  std::shuffle(elems.begin(), elems.end(), rng);
  std::vector<double> value(n);
  for (int32_t e = 0; e < n; ++e) value[e] = (e * 7) % values;
  foldpartt P;
  foldsplitt w;
  foldsplit_init(w, n);
  foldpart_reset(P, n);
  foldpart_split(P, w, n, elems.data(), value.data());
  const Cells cells = cellsof(P);
  ASSERT_EQ(static_cast<int32_t>(cells.size()), values);
  for (const std::set<int32_t> &c : cells)
    for (int32_t e : c) EXPECT_EQ(value[e], value[*c.begin()]);
}

TEST(FoldPart, KeyTreeKeepsOneClassPerToleranceWindow)
{
  // Many values handled in a scrambled order: the classes are the groups
  // of values within 1e-9 of one another (groups 1e-3 apart).
  std::mt19937 rng(7);
  foldkeytree T;
  T.tol = 1e-9;
  const int32_t groups = 300, per = 5;
  T.key.assign(groups + 1, 0.0);
  T.left.assign(groups + 1, -1);
  T.right.assign(groups + 1, -1);
  std::vector<std::pair<int32_t, double>> v;
  for (int32_t g = 0; g < groups; ++g)
    for (int32_t k = 0; k < per; ++k) v.emplace_back(g, g * 1e-3 + k * 1e-10);
  std::shuffle(v.begin(), v.end(), rng);
  T.key[0] = v[0].second;
  T.root = 0;
  T.nclasses = 1;
  std::map<int32_t, int32_t> classof{{v[0].first, 0}};
  for (size_t t = 1; t < v.size(); ++t) {
    const int32_t k = foldkeytree_find(T, v[t].second);
    EXPECT_EQ(T.root, k);
    auto [it, fresh] = classof.emplace(v[t].first, k);
    EXPECT_EQ(it->second, k) << "value " << v[t].second;
    if (fresh) EXPECT_EQ(k, T.nclasses - 1);
  }
  EXPECT_EQ(T.nclasses, groups);
  EXPECT_GT(T.steps, 0);
}

// The partition after splitting two cells of a shuffled n-element set by
// value, with or without the exact classes for large cells; cell numbers
// and lists are compared, not only the cells as sets.
struct SplitResult {
  int32_t ncells;
  foldvec<int32_t> cell, head, size;
  int64_t treesteps;
};

SplitResult splittwocells(const std::vector<double> &value, bool exact, double tol)
{
  const int32_t n = static_cast<int32_t>(value.size());
  std::mt19937 rng(3);
  std::vector<int32_t> elems(n);
  std::iota(elems.begin(), elems.end(), 0);
  std::shuffle(elems.begin(), elems.end(), rng);
  foldpartt P;
  foldsplitt w;
  foldsplit_init(w, n);
  w.tree.tol = tol;
  w.exactclasses = exact;
  foldpart_reset(P, n);
  // A first split into two cells (elements below and above n/3), then the
  // split by value of all but a few elements.
  std::vector<double> half(n);
  for (int32_t e = 0; e < n; ++e) half[e] = e < n / 3 ? 0.0 : 1.0;
  foldpart_split(P, w, n, elems.data(), half.data());
  foldpart_split(P, w, n - 7, elems.data(), value.data());
  cellsof(P);
  return {P.ncells, P.cell, P.head, P.size, w.tree.steps};
}

TEST(FoldPart, ExactClassesOfLargeCellsAgreeWithTheKeyTree)
{
  // Large cells whose distinct values are well apart (signed zeros are
  // one value) take the exact classes; values within twice the tolerance
  // of another, infinite values and too many distinct values leave the
  // decision to the key tree. Either way the split is the one the tree
  // alone makes. The larger cell has 40000 elements.
  const int32_t n = 60000;
  const double tol = 1e-9;
  struct Case {
    const char *name;
    double (*value)(int32_t e, std::mt19937 &rng);
    bool exact;  // whether every large cell takes the exact classes
  };
  const Case cases[] = {
      {"few integers", [](int32_t, std::mt19937 &r) { return double(r() % 101); }, true},
      {"one value", [](int32_t, std::mt19937 &) { return 2.5; }, true},
      {"many distinct", [](int32_t e, std::mt19937 &) { return (e % 30000) * 0.25 - 100.0; }, true},
      {"signed zeros", [](int32_t e, std::mt19937 &) { return e % 3 == 0 ? -0.0 : e % 3; }, true},
      {"within the tolerance",
       [](int32_t, std::mt19937 &r) { return double(r() % 50) + (r() % 2) * 4e-10; }, false},
      {"within twice the tolerance",
       [](int32_t, std::mt19937 &r) { return double(r() % 50) + (r() % 2) * 1.5e-9; }, false},
      {"infinite values",
       [](int32_t e, std::mt19937 &r) {
         return e % 97 == 0 ? std::numeric_limits<double>::infinity() : double(r() % 20);
       },
       false},
      {"more distinct values than the exact classes hold",
       [](int32_t e, std::mt19937 &) { return e * 0.5; }, false},
  };
  for (const Case &c : cases) {
    std::mt19937 rng(19);
    std::vector<double> value(n);
    for (int32_t e = 0; e < n; ++e) value[e] = c.value(e, rng);
    const SplitResult tree = splittwocells(value, false, tol);
    const SplitResult exact = splittwocells(value, true, tol);
    EXPECT_EQ(exact.ncells, tree.ncells) << c.name;
    EXPECT_EQ(exact.cell, tree.cell) << c.name;
    EXPECT_EQ(exact.head, tree.head) << c.name;
    EXPECT_EQ(exact.size, tree.size) << c.name;
    // Only the half split searches the tree when every large cell took
    // the exact classes.
    if (c.exact)
      EXPECT_LT(exact.treesteps, 10) << c.name;
    else
      EXPECT_GT(exact.treesteps, 1000) << c.name;
  }
}

TEST(FoldPart, CanonicalNumbersCellsBySmallestMember)
{
  // {3,1}, {5,0,2}, {4} become {0,5,2} = 0, {1,3} = 1, {4} = 2.
  foldpartt P;
  foldsplitt w;
  foldsplit_init(w, 6);
  foldpart_reset(P, 6);
  const int32_t elems[] = {3, 1, 5, 0, 2, 4};
  const double values[] = {2, 1, 2, 1, 3, 2};  // per element 0..5
  foldpart_split(P, w, 6, elems, values);
  ASSERT_EQ(P.ncells, 3);
  foldpart_canonical(P);
  EXPECT_EQ(cellsof(P), (Cells{{0, 2, 5}, {1, 3}, {4}}));
  EXPECT_EQ(P.head[0], 0);
  EXPECT_EQ(P.head[1], 1);
  EXPECT_EQ(P.head[2], 4);
}

// A view of a dense matrix by rows (vector i lists the columns of row i).
foldviewt rowview(const std::vector<std::vector<double>> &a)
{
  foldviewt v;
  for (const auto &row : a) {
    v.start.push_back(static_cast<int64_t>(v.idx.size()));
    int32_t cnt = 0;
    for (size_t j = 0; j < row.size(); ++j)
      if (row[j] != 0.0) {
        v.idx.push_back(static_cast<int32_t>(j));
        v.val.push_back(row[j]);
        ++cnt;
      }
    v.count.push_back(cnt);
  }
  return v;
}

TEST(FoldPart, SplitBySumsRetiresEntriesOfOneElementCells)
{
  // Columns 0, 1 are singletons, so row 0's entries all retire and nothing
  // splits; row 1 splits columns {2,3,4} by their entries.
  const std::vector<std::vector<double>> a = {{1, 2, 0, 0, 0}, {3, 0, 1, 1, 2}};
  foldviewt rows = rowview(a);
  foldpartt cols, rowp;
  foldsplitt w;
  foldsplit_init(w, 5);
  foldpart_reset(cols, 5);
  foldpart_reset(rowp, 2);
  const int32_t el[] = {0, 1};
  const double val[] = {1, 2, 0, 0, 0};
  foldpart_split(cols, w, 2, el, val);
  ASSERT_EQ(cellsof(cols), (Cells{{2, 3, 4}, {0}, {1}}));
  const int32_t r1[] = {1};
  const double rv[] = {0, 1};
  foldpart_split(rowp, w, 1, r1, rv);
  ASSERT_EQ(cellsof(rowp), (Cells{{0}, {1}}));
  EXPECT_EQ(foldpart_splitbysums(cols, w, rowp, 0, rows), 3);
  EXPECT_EQ(cols.ncells, 3);
  EXPECT_EQ(rows.count[0], 0);
  EXPECT_EQ(foldpart_splitbysums(cols, w, rowp, 1, rows), 3);
  EXPECT_EQ(cellsof(cols), (Cells{{2, 3}, {0}, {1}, {4}}));
  EXPECT_EQ(rows.count[1], 3);  // the entry of column 0 retired
  EXPECT_GT(w.work.counter[3], 0);
}

TEST(FoldPart, IdenticalVectorsAndTheirDissolving)
{
  // Columns 0, 2, 3 are identical over the rows, 1 and 4 differ.
  const std::vector<std::vector<double>> a = {{1, 1, 1, 1, 0}, {2, 0, 2, 2, 2}};
  const foldviewt rows = rowview(a);
  foldpartt P;
  foldsplitt w;
  foldsplit_init(w, 5);
  std::vector<int32_t> cls(5, -1);
  MathEnv m;
  ASSERT_EQ(foldpart_identical(m.menv(), P, w, 5, 2, rows, cls.data()), 0);
  EXPECT_EQ(cls[0], cls[2]);
  EXPECT_EQ(cls[0], cls[3]);
  EXPECT_NE(cls[0], cls[1]);
  EXPECT_NE(cls[0], cls[4]);
  EXPECT_NE(cls[1], cls[4]);
  // A partition {0,2,3}, {1,4}: the first cell is all one class and
  // dissolves into one-element cells, the mixed one stays.
  foldpart_reset(P, 5);
  const int32_t el[] = {1, 4};
  const double v[] = {0, 1, 0, 0, 1};
  foldpart_split(P, w, 2, el, v);
  ASSERT_EQ(cellsof(P), (Cells{{0, 2, 3}, {1, 4}}));
  ASSERT_EQ(foldpart_dissolveidentical(P, cls.data()), 0);
  EXPECT_EQ(cellsof(P), (Cells{{0}, {1, 4}, {2}, {3}}));
}

// --- the coarsest equitable partition of planted-symmetry problems ---

struct Lp {
  int32_t m = 0, n = 0;
  std::vector<std::vector<double>> a;  // m x n
  std::vector<double> b, c, l, u;
};

// A problem with a planted cyclic symmetry of order t, costs, bounds and
// right-hand sides per orbit. Entries are small integers so that every sum
// is exact.
Lp planted(std::mt19937 &rng, int32_t m0, int32_t n0, int32_t t, double density)
{
  std::uniform_int_distribution<int32_t> coef(-3, 3), small(0, 2);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const zolmatest::CyclicProblem cp = zolmatest::cyclic_problem(
      rng, m0, n0, t, [&] { return unit(rng) < density ? double(coef(rng)) : 0.0; });
  Lp p;
  p.m = cp.m;
  p.n = cp.n;
  p.a = cp.a;
  p.b.resize(p.m);
  p.c.resize(p.n);
  p.l.assign(p.n, 0.0);
  p.u.resize(p.n);
  for (int32_t i = 0; i < m0; ++i) {
    const double b = small(rng);
    for (int32_t s = 0; s < t; ++s) p.b[cp.row[i * t + s]] = b;
  }
  for (int32_t j = 0; j < n0; ++j) {
    const double c = coef(rng);
    const double u = unit(rng) < 0.3 ? std::numeric_limits<double>::infinity() : 1 + small(rng);
    for (int32_t s = 0; s < t; ++s) {
      p.c[cp.col[j * t + s]] = c;
      p.u[cp.col[j * t + s]] = u;
    }
  }
  return p;
}

// Relabels by first occurrence, so that equal relations give equal vectors.
std::vector<int32_t> normal(const std::vector<int32_t> &x)
{
  std::map<int32_t, int32_t> id;
  std::vector<int32_t> out;
  for (int32_t v : x) out.push_back(id.emplace(v, static_cast<int32_t>(id.size())).first->second);
  return out;
}

// The coarsest equitable refinement of the initial colouring (rows by b,
// columns by cost and bounds) by plain fixpoint iteration: each element's
// new colour is its old colour with its sums over each cell of the other
// side, until no colour class splits. With `reach` an element also tells
// whether it has entries in a cell: the refinement splits off the elements
// it touches even when their entries cancel to 0, so it finds the coarsest
// partition that is equitable in both sums and reach.
void bruteforce(const Lp &p, bool reach, std::vector<int32_t> &rc, std::vector<int32_t> &cc)
{
  std::vector<std::vector<double>> rk(p.m), ck(p.n);
  for (int32_t i = 0; i < p.m; ++i) rk[i] = {p.b[i]};
  for (int32_t j = 0; j < p.n; ++j) ck[j] = {p.c[j], p.l[j], p.u[j]};
  auto colour = [](const std::vector<std::vector<double>> &keys) {
    std::map<std::vector<double>, int32_t> id;
    std::vector<int32_t> out;
    for (const auto &k : keys)
      out.push_back(id.emplace(k, static_cast<int32_t>(id.size())).first->second);
    return out;
  };
  rc = colour(rk);
  cc = colour(ck);
  for (;;) {
    const int32_t nr = *std::max_element(rc.begin(), rc.end()) + 1;
    const int32_t nc = *std::max_element(cc.begin(), cc.end()) + 1;
    std::vector<std::vector<double>> rk2(p.m, std::vector<double>(2 * nc + 1, 0.0));
    std::vector<std::vector<double>> ck2(p.n, std::vector<double>(2 * nr + 1, 0.0));
    for (int32_t i = 0; i < p.m; ++i) {
      rk2[i][2 * nc] = rc[i];
      for (int32_t j = 0; j < p.n; ++j) {
        rk2[i][cc[j]] += p.a[i][j];
        if (reach && p.a[i][j] != 0.0) rk2[i][nc + cc[j]] = 1.0;
      }
    }
    for (int32_t j = 0; j < p.n; ++j) {
      ck2[j][2 * nr] = cc[j];
      for (int32_t i = 0; i < p.m; ++i) {
        ck2[j][rc[i]] += p.a[i][j];
        if (reach && p.a[i][j] != 0.0) ck2[j][nr + rc[i]] = 1.0;
      }
    }
    std::vector<int32_t> rc2 = colour(rk2), cc2 = colour(ck2);
    const bool stable = *std::max_element(rc2.begin(), rc2.end()) + 1 == nr &&
                        *std::max_element(cc2.begin(), cc2.end()) + 1 == nc;
    rc = rc2;
    cc = cc2;
    if (stable) return;
  }
}

// Every cell of x lies inside one cell of y.
bool refines(const std::vector<int32_t> &x, const std::vector<int32_t> &y)
{
  std::map<int32_t, int32_t> inside;
  for (size_t e = 0; e < x.size(); ++e)
    if (inside.emplace(x[e], y[e]).first->second != y[e]) return false;
  return true;
}

// Every row cell has equal sums over every column cell and vice versa.
bool equitable(const Lp &p, const std::vector<int32_t> &rc, int32_t nr,
               const std::vector<int32_t> &cc, int32_t nc)
{
  std::vector<std::vector<double>> rs(p.m, std::vector<double>(nc, 0.0)),
      cs(p.n, std::vector<double>(nr, 0.0));
  for (int32_t i = 0; i < p.m; ++i)
    for (int32_t j = 0; j < p.n; ++j) {
      rs[i][cc[j]] += p.a[i][j];
      cs[j][rc[i]] += p.a[i][j];
    }
  std::map<int32_t, std::vector<double>> rfirst, cfirst;
  for (int32_t i = 0; i < p.m; ++i)
    if (rfirst.emplace(rc[i], rs[i]).first->second != rs[i]) return false;
  for (int32_t j = 0; j < p.n; ++j)
    if (cfirst.emplace(cc[j], cs[j]).first->second != cs[j]) return false;
  return true;
}

// The dense value array comes from the math environment: with the
// allocation limit at every step, a failed allocation answers 1 and leaks
// nothing (the debug memory manager checks at release), and every run that
// gets its array finds the same classes.
TEST(FoldPart, IdenticalVectorsUnderAnAllocationLimit)
{
  const foldviewt rows = rowview({{1, 1, 1, 1, 0}, {2, 0, 2, 2, 2}});
  bool failed = false, passed = false;
  for (int64_t limit = 0; limit < 64 && !passed; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;
    mathenvt *menv = mathenv_create(env, nullptr);
    if (menv) {
      foldpartt P;
      foldsplitt w;
      foldsplit_init(w, 5);
      std::vector<int32_t> cls(5, -1);
      const int32_t r = foldpart_identical(menv, P, w, 5, 2, rows, cls.data());
      if (r == 1) {
        failed = true;
      } else {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(cls[0], cls[2]);
        EXPECT_EQ(cls[0], cls[3]);
        EXPECT_NE(cls[0], cls[1]);
        passed = true;
      }
      mathenv_free(&menv);
    }
    sysenv_destroy(&env);
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(passed);
}
TEST(FoldPart, RefinementFindsTheCoarsestEquitablePartition)
{
  std::mt19937 rng(2024);
  struct Shape {
    int32_t m0, n0, t;
    double density;
  };
  const Shape shapes[] = {{1, 1, 2, 1.0}, {2, 3, 3, 0.5}, {3, 2, 4, 0.4}, {4, 5, 5, 0.3},
                          {3, 3, 7, 0.2}, {5, 4, 1, 0.6}, {2, 6, 6, 0.25}};
  int32_t folded = 0, coarser = 0;
  for (const Shape &s : shapes)
    for (int32_t rep = 0; rep < 6; ++rep) {
      const Lp p = planted(rng, s.m0, s.n0, s.t, s.density);
      SCOPED_TRACE(testing::Message() << p.m << "x" << p.n << " rep " << rep);
      int64_t nz = 0;
      for (const auto &row : p.a)
        for (double v : row) nz += v != 0.0;
      foldlot *f = foldlo_create(nullptr, nullptr, p.m, p.n, nz);
      ASSERT_NE(f, nullptr);
      foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
      foldlo_putintparam(f, FOLDLO_IPAR_MIRROR_UPPER, 0);
      for (double v : p.b) ASSERT_EQ(foldlo_addrow(f, v), 0);
      for (int32_t j = 0; j < p.n; ++j) {
        std::vector<int32_t> sub;
        std::vector<double> val;
        for (int32_t i = 0; i < p.m; ++i)
          if (p.a[i][j] != 0.0) {
            sub.push_back(i);
            val.push_back(p.a[i][j]);
          }
        ASSERT_EQ(foldlo_addcol(f, p.c[j], static_cast<int32_t>(sub.size()), sub.data(), val.data(),
                                p.l[j], p.u[j]),
                  0);
      }
      int32_t applied = 0;
      ASSERT_EQ(foldlo_run(f, &applied), 0);
      if (nz == 0) {
        EXPECT_EQ(applied, 0);
        foldlo_free(&f);
        continue;
      }
      ASSERT_EQ(applied, 1);
      int32_t nr = 0, nc = 0;
      std::vector<int32_t> rc(p.m), cc(p.n);
      foldlo_getpartition(f, &nr, rc.data(), &nc, cc.data());
      foldlo_free(&f);
      EXPECT_TRUE(equitable(p, rc, nr, cc, nc));
      std::vector<int32_t> brc, bcc;
      bruteforce(p, true, brc, bcc);
      EXPECT_EQ(normal(rc), normal(brc));
      EXPECT_EQ(normal(cc), normal(bcc));
      // ... which refines the coarsest partition equitable in sums alone.
      bruteforce(p, false, brc, bcc);
      EXPECT_TRUE(refines(rc, brc));
      EXPECT_TRUE(refines(cc, bcc));
      coarser += normal(rc) != normal(brc) || normal(cc) != normal(bcc);
      // The planted symmetry bounds the cell counts.
      EXPECT_LE(nr, s.m0);
      EXPECT_LE(nc, s.n0);
      folded += nr + nc < p.m + p.n;
    }
  EXPECT_GT(folded, 20);
  // Entries that cancel make the sums-only partition coarser now and then.
  EXPECT_GT(coarser, 0);
}

}  // namespace

namespace {

// A transportation problem with costs in three classes (folds).
foldlot *transportrecord(sysenvt *env, mathenvt *menv)
{
  constexpr int32_t S = 4, T = 6;
  foldlot *f = foldlo_create(env, menv, S + T, S * T, 2 * S * T);
  EXPECT_NE(f, nullptr);
  foldlo_putintparam(f, FOLDLO_IPAR_IGNORE_FACTOR_LIMIT, 1);
  for (int32_t i = 0; i < S + T; ++i) EXPECT_EQ(foldlo_addrow(f, i < S ? 0.0 : 2.0), 0);
  for (int32_t s = 0; s < S; ++s)
    for (int32_t t = 0; t < T; ++t) {
      const int32_t sub[2] = {s, S + t};
      const double val[2] = {1.0, 1.0};
      EXPECT_EQ(foldlo_addcol(f, 1.0 + (s + t) % 3, 2, sub, val, 0.0,
                              std::numeric_limits<double>::infinity()),
                0);
    }
  return f;
}

std::vector<int32_t> partitionof(foldlot *f)
{
  int32_t folded = 0, nr = 0, nc = 0;
  EXPECT_EQ(foldlo_run(f, &folded), 0);
  EXPECT_EQ(folded, 1);
  std::vector<int32_t> cells(4 + 6 + 4 * 6 + 2);
  EXPECT_EQ(foldlo_getpartition(f, &nr, cells.data(), &nc, cells.data() + 10), 0);
  cells[34] = nr;
  cells[35] = nc;
  return cells;
}

}  // namespace

// A record made inside a pool scope takes its arrays from the buffer
// environment, folds as one on the heap does, and may be freed after the
// scope has ended: each array goes back to where it came from.
TEST(FoldPool, RecordInAPoolScopeFoldsAsOnTheHeapAndOutlivesTheScope)
{
  MathEnv m;
  foldlot *heap = transportrecord(m.env(), m.menv());
  const std::vector<int32_t> expected = partitionof(heap);
  foldlo_free(&heap);
  bufenv *pool = bufenv_create(m.env(), 64, 0);
  ASSERT_NE(pool, nullptr);
  foldlot *f = nullptr;
  {
    foldpoolscope scope(pool);
    EXPECT_EQ(foldpool_current(), pool);
    {
      foldpoolscope inner(nullptr);
      EXPECT_EQ(foldpool_current(), nullptr);
    }
    EXPECT_EQ(foldpool_current(), pool);
    f = transportrecord(m.env(), m.menv());
    EXPECT_EQ(partitionof(f), expected);
  }
  EXPECT_EQ(foldpool_current(), nullptr);
  foldlo_free(&f);
  bufenv_destroy(&pool);
}
