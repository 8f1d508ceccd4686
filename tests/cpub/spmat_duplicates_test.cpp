/*
 * Checks spmat_duplicates, which groups vectors that are multiples of each other within a
 * tolerance, against a slow pairwise reference. planted builds matrices with known scaled copies,
 * duplicates runs the function under test and turns its linked lists into sets of sets, and
 * reference computes the same sets from scaled entries. As both sides are sets, neither the order
 * of groups nor that of their members matters. Fixed small cases and calls with too little work
 * space complete the tests.
 */
#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include "cpub/fatal_expect.h"
#include "cpub/spmat_fixture.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using Groups = std::set<std::set<int32_t>>;

// Work arrays of the sizes the call demands: three positions and two scales per vector and one
// bucket per index. The buckets must be zero on entry.
struct Work {
  std::vector<int32_t> pos, bucket;
  std::vector<double> scale;
  Work(int32_t nvec, int32_t vlen) : pos(3 * nvec), bucket(vlen, 0), scale(2 * nvec) {}
};

Groups duplicates(const spmatt *m, double tol, const std::vector<int32_t> &candidates,
                  const int32_t *mask = nullptr)
{
  Work w(m->nvec, m->vlen);
  std::vector<int32_t> list(m->nvec), next(m->nvec);
  std::copy(candidates.begin(), candidates.end(), list.begin());
  // ngroups goes in as the number of candidates in list and comes out as the number of groups.
  int32_t ngroups = static_cast<int32_t>(candidates.size());
  spmat_duplicates(tol, m, mask, &ngroups, list.data(), next.data(), w.pos.data(),
                   static_cast<int64_t>(w.pos.size()), w.bucket.data(),
                   static_cast<int64_t>(w.bucket.size()), w.scale.data(),
                   static_cast<int64_t>(w.scale.size()));
  // The buckets must be handed back zeroed, so that a caller can use them again without clearing.
  EXPECT_TRUE(std::all_of(w.bucket.begin(), w.bucket.end(), [](int32_t x) { return x == 0; }));
  Groups g;
  for (int32_t k = 0; k < ngroups; ++k) {
    std::set<int32_t> members;
    // list[k] is the first member of group k and next links to the following one; nvec, which is
    // no valid vector number, ends the chain. The insertion fails if a vector turns up twice in a
    // group.
    for (int32_t v = list[k]; v != m->nvec; v = next[v]) EXPECT_TRUE(members.insert(v).second);
    g.insert(members);
  }
  return g;
}

// Vector j as its considered (index, value) pairs in stored order.
std::vector<std::pair<int32_t, double>> considered(const spmatt *m, int32_t j, const int32_t *mask)
{
  std::vector<std::pair<int32_t, double>> e;
  for (int64_t p = m->begin[j]; p < m->end[j]; ++p)
    if (!mask || mask[m->index[p]]) e.emplace_back(m->index[p], m->value[p]);
  return e;
}

// Reference: same considered index sequence and scaled values within tol
// (the planted data keep near and far values well apart).
Groups reference(const spmatt *m, double tol, const std::vector<int32_t> &candidates,
                 const int32_t *mask)
{
  // Divides by the entry of largest magnitude with its sign, so parallel vectors become equal even
  // for negative factors: (1, 3) and (-2, -6) both give (1/3, 1). A vector without considered
  // entries leaves big at 0, but then there is nothing to divide.
  auto scaled = [&](int32_t j) {
    auto e = considered(m, j, mask);
    double big = 0;
    for (auto &[i, x] : e)
      if (std::fabs(x) > std::fabs(big)) big = x;
    for (auto &[i, x] : e) x /= big;
    return e;
  };
  std::vector<std::vector<int32_t>> groups;
  for (int32_t v : candidates) {
    auto sv = scaled(v);
    bool placed = false;
    for (auto &g : groups) {
      // A candidate is compared with the first member of a group only, so tolerances do not add up
      // along a chain of members.
      auto sg = scaled(g[0]);
      bool same = sg.size() == sv.size();
      for (size_t k = 0; same && k < sv.size(); ++k)
        same = sg[k].first == sv[k].first && std::fabs(sg[k].second - sv[k].second) <= tol;
      if (same) {
        g.push_back(v);
        placed = true;
        break;
      }
    }
    if (!placed) groups.push_back({v});
  }
  Groups out;
  for (auto &g : groups) out.insert(std::set<int32_t>(g.begin(), g.end()));
  return out;
}

// A random matrix in which some vectors are planted as copies of others:
// scaled by a factor, possibly with a tiny (inside tol) or a large (outside
// tol) change of one value.
SpmatPtr planted(sysenvt *env, std::mt19937 &rng, int32_t nvec, int32_t vlen)
{
  SpmatPtr m = random_spmat(env, rng, nvec, vlen, 0.3, 4 * nvec * vlen, 0);
  std::uniform_int_distribution<int32_t> pick(0, nvec - 1);
  const double factors[] = {-2.0, 0.5, 3.0, -1.0, 1.0};
  for (int32_t j = nvec / 2; j < nvec; ++j) {
    // Sources come from the first half and copies go to the second, so a source is not
    // overwritten: with 30 vectors, 0 to 14 are sources and 15 to 29 targets.
    int32_t src = pick(rng) % (nvec / 2);
    int32_t len = static_cast<int32_t>(m->end[src] - m->begin[src]);
    if (!spmat_reservevec(m.get(), j, len)) continue;  // no room: j stays random
    double f = factors[rng() % 5];
    for (int32_t k = 0; k < len; ++k) {
      // The positions are read through begin each time, since spmat_reservevec may have moved
      // vector j.
      m->index[m->begin[j] + k] = m->index[m->begin[src] + k];
      m->value[m->begin[j] + k] = f * m->value[m->begin[src] + k];
    }
    // A factor of 1 + 1e-14 stays inside the tolerance of 1e-9 used below, while 1.25 breaks the
    // match. A copy with a single entry remains a duplicate either way, because it scales to 1.
    if (len > 0 && rng() % 3 == 0) m->value[m->begin[j]] *= rng() % 2 ? 1 + 1e-14 : 1.25;
  }
  return m;
}

TEST(SpmatDuplicates, PlantedDuplicatesAreFoundWithAndWithoutMask)
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    const int32_t nvec = 30, vlen = 6;
    SpmatPtr m = planted(env.get(), rng, nvec, vlen);
    std::vector<int32_t> candidates;
    for (int32_t v = 0; v < nvec; ++v)
      if (rng() % 5) candidates.push_back(v);
    std::vector<int32_t> mask(vlen, 1);
    mask[rng() % vlen] = 0;
    for (const int32_t *mk : {(const int32_t *)nullptr, (const int32_t *)mask.data()}) {
      Groups got = duplicates(m.get(), 1e-9, candidates, mk);
      EXPECT_EQ(got, reference(m.get(), 1e-9, candidates, mk))
          << "seed " << seed << (mk ? " masked" : "");
    }
  }
}

// Two parallel vectors, one not, one with only a masked entry and one
// empty: the empty ones form one group whatever the mask.
TEST(SpmatDuplicates, SmallCasesFromTheContract)
{
  TestEnv env = make_test_env();
  SpmatPtr m(spmat_create(env.get(), nullptr, 5, 4));
  spmat_setnvec(m.get(), 5);
  spmat_setvlen(m.get(), 4);
  ASSERT_EQ(spmat_reservennz(__FILE__, __LINE__, m.get(), 7), 1);
  // Vector j ends at ends[j] and starts where the one before ended, so the repeated 7 makes vector
  // 4 empty.
  const int64_t ends[] = {2, 4, 6, 7, 7};
  const int32_t index[] = {0, 2, 0, 2, 0, 2, 3};
  const double value[] = {1, 3, -2, -6, 1, 3.5, 9};
  spmat_load(m.get(), ends, index, value);
  EXPECT_EQ(duplicates(m.get(), 1e-12, {0, 1, 2, 3, 4}), (Groups{{0, 1}, {2}, {3}, {4}}));
  // Scaled by their largest entries, vectors 0 and 2 start with 1/3 and 1/3.5, which differ by
  // about 0.048. That is below the tolerance of about 0.143, so vector 2 now joins.
  EXPECT_EQ(duplicates(m.get(), 0.5 / 3.5, {0, 1, 2, 3, 4}), (Groups{{0, 1, 2}, {3}, {4}}));
  // Index 3 is ignored, which leaves vector 3 without entries and puts it together with the empty
  // vector 4.
  const int32_t mask[] = {1, 1, 1, 0};
  EXPECT_EQ(duplicates(m.get(), 1e-12, {0, 1, 2, 3, 4}, mask), (Groups{{0, 1}, {2}, {3, 4}}));
  // Vectors 0 and 1 are parallel to each other but not candidates, so they must not show up.
  EXPECT_EQ(duplicates(m.get(), 1e-12, {4, 2}), (Groups{{2}, {4}}));
}

TEST(SpmatDuplicatesDeathTest, TooLittleWorkIsFatal)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(1);
  SpmatPtr m = random_spmat(env.get(), rng, 4, 3, 0.5);
  Work w(4, 3);
  std::vector<int32_t> list = {0, 1, 2, 3}, next(4);
  int32_t ngroups = 4;
  // Four vectors need 3 * 4 = 12 positions, and the call is told of 11. The second call passes 12
  // but only 7 of the 2 * 4 = 8 scales, so that the other check is reached.
  EXPECT_FATAL(spmat_duplicates(1e-9, m.get(), nullptr, &ngroups, list.data(), next.data(),
                                w.pos.data(), 11, w.bucket.data(), 3, w.scale.data(), 8),
               "Space. demand: 12 supply: 11");
  EXPECT_FATAL(spmat_duplicates(1e-9, m.get(), nullptr, &ngroups, list.data(), next.data(),
                                w.pos.data(), 12, w.bucket.data(), 3, w.scale.data(), 7),
               "Space. demand: 8 supply: 7");
}

}  // namespace
