/*
 * Checks the order test, the in-place sort and the duplicate search on sets of sparse vectors.
 * Each test writes its vectors as lists of index and value pairs, which VecSet flattens into the
 * arrays the routines take, and Env supplies the environment and the two buffers they work with.
 * Results are compared with standard library sorts or with sets of vector numbers. Several tests
 * also fix the reported work count, so a change in how a routine counts its work breaks them even
 * if its results stay right.
 */
#include "math/sparsematrix.h"

#include "cpub/bufenv.h"
#include "cpub/memman.h"
#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Vectors laid out with a gap of two unused positions after each one, which
// the routines must neither read as entries nor write.
struct VecSet {
  std::vector<int32_t> lengths;
  std::vector<int64_t> starts;
  std::vector<int32_t> indices;
  std::vector<double> values;

  explicit VecSet(const std::vector<std::vector<std::pair<int32_t, double>>> &vecs)
  {
    for (const auto &v : vecs) {
      starts.push_back(static_cast<int64_t>(indices.size()));
      lengths.push_back(static_cast<int32_t>(v.size()));
      for (auto [i, x] : v) indices.push_back(i), values.push_back(x);
      // The negative fillers can't pass for valid indices. Since whole arrays are compared later,
      // a write into a gap shows up as well.
      indices.insert(indices.end(), {-5, -6});
      values.insert(values.end(), {-50.0, -60.0});
    }
  }
  int32_t n() const { return static_cast<int32_t>(lengths.size()); }
};

struct Env {
  // Members are initialized in the order of declaration, so sys has to stay ahead of the buffers
  // created from it; the destructor goes the other way.
  sysenvt *sys = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  bufenv *b1 = bufenv_create(sys, 8, 0);
  bufenv *b2 = bufenv_create(sys, 8, 0);
  ~Env()
  {
    bufenv_destroy(&b2);
    bufenv_destroy(&b1);
    EXPECT_EQ(sysenv_destroy(&sys), 0);
  }
};

int32_t issorted(Env &e, const VecSet &s, int64_t *work)
{
  return sparsematrix_issorted(e.sys, e.b1, s.n(), s.lengths.data(), s.starts.data(),
                               s.indices.data(), work);
}

TEST(Sparsematrix, OrderCheckStopsAtTheFirstUnsortedVector)
{
  Env e;
  // The expected work fits eight per adjacent pair compared. {0, 2, 5} has two pairs, giving 16;
  // in the last case the first vector costs 8 and the second stops at its first pair, 2 before 1,
  // for another 8.
  struct Case {
    std::vector<std::vector<std::pair<int32_t, double>>> vecs;
    int32_t sorted;
    int64_t work;
  } cases[] = {
      {{}, 1, 0},
      {{{}, {{4, 1}}, {{0, 1}, {2, 1}, {5, 1}}}, 1, 16},
      {{{{1, 1}, {1, 2}}, {{0, 1}, {2, 1}}}, 0, 8},  // repeated index; the second vector unread
      {{{{0, 1}, {3, 1}}, {{2, 1}, {1, 1}, {0, 1}}}, 0, 16},
  };
  for (const Case &c : cases) {
    VecSet s(c.vecs);
    int64_t work = -1;
    EXPECT_EQ(issorted(e, s, &work), c.sorted);
    EXPECT_EQ(work, c.work);
  }
}

TEST(Sparsematrix, SortOrdersEachVectorStablyAndLeavesTheRestAlone)
{
  Env e;
  std::mt19937 rng(3);
  const int32_t dim = 12;
  std::vector<std::vector<std::pair<int32_t, double>>> vecs(25);
  int64_t unsorted = 0;
  for (size_t j = 0; j < vecs.size(); ++j) {
    int32_t len = static_cast<int32_t>(rng() % 7);
    // Values rise with k, so entries with equal indices can be told apart and a change in their
    // order is visible.
    for (int32_t k = 0; k < len; ++k) vecs[j].emplace_back(rng() % dim, k + 10.0 * j);
    if (j % 3 == 0) std::sort(vecs[j].begin(), vecs[j].end());
    bool strict = true;
    // Equal neighbours count as unsorted, as in the order check, so even a vector sorted above may
    // add its length here.
    for (int32_t k = 1; k < len; ++k) strict = strict && vecs[j][k].first > vecs[j][k - 1].first;
    if (!strict) unsorted += len;
  }
  ASSERT_GT(unsorted, 0);
  VecSet s(vecs);
  int64_t work = -1;
  ASSERT_EQ(sparsematrix_sortvecs(e.sys, e.b1, dim, s.n(), s.lengths.data(), s.starts.data(),
                                  s.indices.data(), s.values.data(), &work), 0);
  // With dim 12 and 25 vectors the fixed part is 288 + 275 = 563; each entry of an unsorted vector
  // adds 320.
  EXPECT_EQ(work, 24 * dim + 11 * s.n() + 320 * unsorted);
  // Equal indices keep their relative order: a stable sort by index.
  for (auto &v : vecs)
    std::stable_sort(v.begin(), v.end(), [](auto &x, auto &y) { return x.first < y.first; });
  VecSet want(vecs);
  EXPECT_EQ(s.indices, want.indices);
  EXPECT_EQ(s.values, want.values);

  // Sorted input: nothing changes.
  VecSet sorted({{{0, 1}, {4, 2}}, {}, {{3, 3}}});
  VecSet copy = sorted;
  ASSERT_EQ(sparsematrix_sortvecs(e.sys, e.b1, 5, sorted.n(), sorted.lengths.data(),
                                  sorted.starts.data(), sorted.indices.data(),
                                  sorted.values.data(), &work), 0);
  // The formula above would give at least 24*5 + 11*3 = 153, so sorted input must take a cheaper
  // path.
  EXPECT_EQ(work, 15);
  EXPECT_EQ(sorted.indices, copy.indices);
  EXPECT_EQ(sparsematrix_sortvecs(e.sys, e.b1, 5, 0, nullptr, nullptr, nullptr, nullptr, &work), 0);
}

TEST(Sparsematrix, MissingScratchLeavesTheVectorsUnchanged)
{
  Env e;
  VecSet s({{{3, 1}, {1, 2}}, {{2, 3}, {0, 4}}});
  VecSet copy = s;
  int64_t work;
  std::vector<int32_t> list(2), next(2);
  int32_t ngroups = -1;
  // The limit is set only after Env has created its buffers, so it hits the scratch requests of
  // the two calls. Both must return 1.
  e.sys->mm->alloclimit = 0;
  EXPECT_EQ(sparsematrix_sortvecs(e.sys, e.b1, 4, s.n(), s.lengths.data(), s.starts.data(),
                                  s.indices.data(), s.values.data(), &work), 1);
  EXPECT_EQ(sparsematrix_findduplicates(e.sys, e.b1, e.b2, 1e-9, 4, s.n(), s.lengths.data(),
                                        s.starts.data(), s.indices.data(), s.values.data(),
                                        &ngroups, list.data(), next.data(), &work), 1);
  e.sys->mm->alloclimit = -1;
  EXPECT_EQ(s.indices, copy.indices);
  EXPECT_EQ(s.values, copy.values);
}

std::set<std::set<int32_t>> groups_of(Env &e, const VecSet &s, int32_t dim, double tol)
{
  std::vector<int32_t> list(s.n()), next(s.n());
  int32_t ngroups = -1;
  int64_t work = -1;
  EXPECT_EQ(sparsematrix_findduplicates(e.sys, e.b1, e.b2, tol, dim, s.n(), s.lengths.data(),
                                        s.starts.data(), s.indices.data(), s.values.data(),
                                        &ngroups, list.data(), next.data(), &work), 0);
  EXPECT_EQ(work, 0);
  std::set<std::set<int32_t>> g;
  for (int32_t k = 0; k < ngroups; ++k) {
    std::set<int32_t> members;
    // list[k] is the first vector of group k and next links to the following one. The chain ends
    // at the number of vectors, not at -1.
    for (int32_t v = list[k]; v != s.n(); v = next[v]) members.insert(v);
    g.insert(members);
  }
  return g;
}

// Values 1e-10 apart after scaling are one group under tolerance 1e-9 and
// two under 1e-12: the tolerance argument is the one used.
TEST(Sparsematrix, DuplicatesUseTheGivenTolerance)
{
  Env e;
  // Vector 1 is -2 times vector 0, vector 3 has a different index pattern, and the empty vector
  // forms a group of its own.
  VecSet s({{{0, 1}, {2, 4}}, {{0, -2}, {2, -8}}, {{0, 1 + 1e-10}, {2, 4}}, {{0, 1}, {3, 4}}, {}});
  EXPECT_EQ(groups_of(e, s, 4, 1e-9), (std::set<std::set<int32_t>>{{0, 1, 2}, {3}, {4}}));
  EXPECT_EQ(groups_of(e, s, 4, 1e-12), (std::set<std::set<int32_t>>{{0, 1}, {2}, {3}, {4}}));
}

}  // namespace
