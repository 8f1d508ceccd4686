/*
 * Checks the grouping of sparse vectors in two stages: dupsub_find puts candidates with equal
 * index sequences into classes, and dupsub_refine splits those classes by their values, compared
 * up to a scale factor. VecSet packs the test data, and both stages work in place on one Classes
 * object, so refine starts from what find left there. The results are unpacked by chains and
 * compared either in exact order or, through as_sets, without regard to order.
 */
#include "cpub/bufenv.h"
#include "cpub/dupsub.h"
#include "cpub/memman.h"
#include "cpub/sysenv.h"

#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Vectors packed one after another.
struct VecSet {
  std::vector<int64_t> starts;
  std::vector<int32_t> lengths;
  std::vector<int32_t> indexes;
  std::vector<double> values;

  explicit VecSet(const std::vector<std::vector<int32_t>> &idx,
                  const std::vector<std::vector<double>> &val = {})
  {
    for (size_t v = 0; v < idx.size(); ++v) {
      // For {1, 3}, {1, 3}, {1}, {} the starts are 0, 2, 4, 5 and the lengths 2, 2, 1, 0; an empty
      // vector still gets a start.
      starts.push_back(static_cast<int64_t>(indexes.size()));
      lengths.push_back(static_cast<int32_t>(idx[v].size()));
      indexes.insert(indexes.end(), idx[v].begin(), idx[v].end());
      if (!val.empty()) values.insert(values.end(), val[v].begin(), val[v].end());
    }
  }
  int32_t n() const { return static_cast<int32_t>(starts.size()); }
};

// Each of the count heads in list begins a chain through link, which ends at the number of
// vectors. With four vectors, the classes {1, 0} and {2} have list 1, 2 and link[1] = 0, link[0] =
// link[2] = 4.
struct Classes {
  int32_t count;
  std::vector<int32_t> list, link;
};

// The classes as member lists, in list order, each from its head.
std::vector<std::vector<int32_t>> chains(const Classes &c)
{
  std::vector<std::vector<int32_t>> out;
  int32_t n = static_cast<int32_t>(c.link.size());
  for (int32_t k = 0; k < c.count; ++k) {
    out.emplace_back();
    for (int32_t v = c.list[k]; v != n; v = c.link[v]) out.back().push_back(v);
  }
  return out;
}

std::set<std::set<int32_t>> as_sets(const Classes &c)
{
  std::set<std::set<int32_t>> s;
  for (const auto &m : chains(c)) s.insert(std::set<int32_t>(m.begin(), m.end()));
  return s;
}

Classes find(sysenvt *env, const VecSet &s, int32_t m, const std::vector<int32_t> &candidates,
             const int32_t *mask = nullptr)
{
  int32_t n = s.n();
  // There are at most as many classes as candidates, but list has room for n entries, so
  // candidates may hold no more than n; the copy below would otherwise run past its end.
  Classes c{static_cast<int32_t>(candidates.size()), std::vector<int32_t>(n), std::vector<int32_t>(n)};
  std::copy(candidates.begin(), candidates.end(), c.list.begin());
  std::vector<int32_t> cursor(n), mark(m, 0);
  dupsub_find(env, n, m, s.starts.data(), s.lengths.data(), s.indexes.data(), mask, &c.count,
              c.list.data(), c.link.data(), n, cursor.data(), m, mark.data());
  // The marks go in as zeros and must come back as zeros, so that the array can serve another call
  // without being cleared.
  EXPECT_TRUE(std::all_of(mark.begin(), mark.end(), [](int32_t x) { return x == 0; }));
  return c;
}

std::vector<int32_t> all(int32_t n)
{
  std::vector<int32_t> v(n);
  for (int32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

TEST(Dupsub, FindGivesHeadsInTheOrderClassesFinish)
{
  TestEnv env = make_test_env();
  VecSet s({{1, 3}, {1, 3}, {1}, {}});
  Classes c = find(env.get(), s, 4, all(4));
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(chains(c), (std::vector<std::vector<int32_t>>{{1, 0}, {2}, {3}}));

  // Masked index 3 is skipped: vectors 0, 1 and 2 become equal.
  const int32_t mask[] = {1, 1, 1, 0};
  c = find(env.get(), s, 4, all(4), mask);
  EXPECT_EQ(as_sets(c), (std::set<std::set<int32_t>>{{0, 1, 2}, {3}}));

  c = find(env.get(), s, 4, {});
  EXPECT_EQ(c.count, 0);
}

TEST(Dupsub, FindGroupsExactlyEqualIndexSequences)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    const int32_t m = 6, n = 40;
    // Few short patterns so that classes have several members; the order
    // of indexes matters, not only the set.
    std::vector<std::vector<int32_t>> pool = {{}, {0}, {0, 2}, {2, 0}, {1, 3, 5}, {1, 3}, {4}};
    std::vector<std::vector<int32_t>> idx(n);
    for (auto &v : idx) v = pool[rng() % pool.size()];
    VecSet s(idx);
    std::vector<int32_t> candidates;
    // Leaves out about one vector in four; those must not turn up in a class.
    for (int32_t v = 0; v < n; ++v)
      if (rng() % 4) candidates.push_back(v);
    Classes c = find(env.get(), s, m, candidates);
    std::map<std::vector<int32_t>, std::set<int32_t>> want;
    // The key is the sequence itself, so {0, 2} and {2, 0} are different classes.
    for (int32_t v : candidates) want[idx[v]].insert(v);
    std::set<std::set<int32_t>> want_sets;
    for (auto &[k, members] : want) want_sets.insert(members);
    EXPECT_EQ(as_sets(c), want_sets) << "seed " << seed;
    EXPECT_EQ(c.count, static_cast<int32_t>(want.size()));
  }
}

Classes refine(sysenvt *env, bufenv *buffers, const VecSet &s, double tol, int32_t *result)
{
  // Indexes must stay below 8, the dimension given to both stages.
  Classes c = find(env, s, 8, all(s.n()));
  *result = dupsub_refine(env, buffers, tol, s.n(), 8, s.starts.data(), s.lengths.data(),
                          s.indexes.data(), s.values.data(), &c.count, c.list.data(), c.link.data());
  return c;
}

TEST(Dupsub, RefineSplitsClassesByScaledValues)
{
  TestEnv env = make_test_env();
  bufenv *buffers = bufenv_create(env.get(), 8, 0);
  struct Case {
    std::vector<double> v0, v1;
    double tol;
    bool together;
  } cases[] = {
      {{2, 4}, {-1, -2}, 1e-12, true},   // a factor -1/2
      {{2, 4}, {1, 3}, 1e-12, false},    // not parallel
      {{4, 2}, {4, 3}, 0.25, true},      // scaled 0.5 and 0.75: exactly tol apart
      {{4, 2}, {4, 3}, 0.2499, false},
  };
  for (const Case &k : cases) {
    VecSet s({{1, 3}, {1, 3}}, {k.v0, k.v1});
    // Starts at a value refine is not expected to return, so the 1 below has to come from the
    // call, whether or not the class was split.
    int32_t result = -1;
    Classes c = refine(env.get(), buffers, s, k.tol, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(c.count, k.together ? 1 : 2) << k.v0[0] << "," << k.v0[1] << " vs " << k.v1[0]
                                           << "," << k.v1[1] << " tol " << k.tol;
  }
  // Empty vectors stay one class; NaN values never join a class.
  VecSet s({{}, {}, {2}, {2}, {2}}, {{}, {}, {NAN}, {1}, {3}});
  int32_t result = -1;
  Classes c = refine(env.get(), buffers, s, 1e-12, &result);
  // Find groups vectors 2, 3 and 4 by their common index; refine then takes out the NaN, while 1
  // and 3 are multiples of each other.
  EXPECT_EQ(as_sets(c), (std::set<std::set<int32_t>>{{0, 1}, {2}, {3, 4}}));
  bufenv_destroy(&buffers);
}

TEST(Dupsub, RefineWithoutWorkLeavesClassesAsTheyCame)
{
  sysenvt *env = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(env);
  bufenv *buffers = bufenv_create(env, 8, 0);
  VecSet s({{1, 3}, {1, 3}, {1, 3}}, {{1, 2}, {2, 4}, {1, 5}});
  Classes c = find(env, s, 8, all(3));
  // Refine changes its arguments in place, so the comparison needs a copy. Had it done its work,
  // vector 2 with {1, 5} would have left {1, 2} and {2, 4}.
  const Classes before = c;
  // Set only after the buffers and classes exist, so that the limit strikes refine alone, and
  // lifted again before the cleanup.
  env->mm->alloclimit = 0;
  EXPECT_EQ(dupsub_refine(env, buffers, 1e-12, 3, 8, s.starts.data(), s.lengths.data(), nullptr,
                          s.values.data(), &c.count, c.list.data(), c.link.data()),
            0);
  env->mm->alloclimit = -1;
  EXPECT_EQ(c.count, before.count);
  EXPECT_EQ(c.list, before.list);
  EXPECT_EQ(c.link, before.link);
  bufenv_destroy(&buffers);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

}  // namespace
