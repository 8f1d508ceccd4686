// The breakpoint heap of the parametric primal-dual simplex: its slot
// layout, the rules for equal keys, keys that only rise on update, removal,
// and a seeded random sequence of updates and top changes held against a
// plain map of keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "lo/purify_primaldualsimplex_heap.h"

namespace {

// The layout holds: every occupied slot knows its variable and back, no key
// is 0, and no child's key lies above its parent's.
void expectvalid(const pdsheap &h, int32_t n)
{
  ASSERT_EQ(h.break_heap[0], n);
  int64_t inheap = 0;
  for (int32_t j = 0; j < n; ++j) inheap += h.contains(j) ? 1 : 0;
  ASSERT_EQ(inheap, h.break_next - 1);
  for (int64_t k = 1; k < h.break_next; ++k) {
    const int32_t j = h.break_heap[k];
    ASSERT_EQ(h.break_pos[j], k);
    ASSERT_NE(h.key(j), 0.0);
    if (k >= 2) ASSERT_LE(h.key(j), h.key(h.break_heap[k / 2])) << "slot " << k;
  }
}

TEST(PdsHeap, EmptyHeapLayout)
{
  pdsheap h;
  h.reset(5);
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(h.break_next, 1);
  EXPECT_EQ(h.break_heap[0], 5);
  for (int32_t j = 0; j < 5; ++j) EXPECT_FALSE(h.contains(j));
  // A zero key for a variable outside the heap files nothing.
  h.pds_heapupdate(0.0, 3);
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(h.work, 64);
}

TEST(PdsHeap, EqualKeys)
{
  // Sifting up stops at an equal parent: the first of equal keys stays on
  // top.
  pdsheap h;
  h.reset(4);
  h.pds_heapupdate(2.0, 0);
  h.pds_heapupdate(2.0, 1);
  h.pds_heapupdate(2.0, 2);
  EXPECT_EQ(h.top(), 0);
  EXPECT_EQ(h.break_heap[2], 1);
  EXPECT_EQ(h.break_heap[3], 2);
  // Sifting down between equal children takes the right one: removing the
  // top moves the last element, 3 with key 1, into slot 1, below children
  // 1 and 2 of equal keys 2; the right child (slot 3) rises.
  h.pds_heapupdate(1.0, 3);
  h.remove(0);
  expectvalid(h, 4);
  EXPECT_EQ(h.top(), 2);
  EXPECT_EQ(h.break_heap[2], 1);
  EXPECT_EQ(h.break_heap[3], 3);
}

TEST(PdsHeap, UpdatesOnlyRaiseKeys)
{
  pdsheap h;
  h.reset(3);
  h.pds_heapupdate(4.0, 0);
  h.pds_heapupdate(3.0, 1);
  h.work = 0;
  // A smaller positive key leaves the stored one.
  h.pds_heapupdate(1.0, 0);
  EXPECT_EQ(h.key(0), 4.0);
  EXPECT_EQ(h.work, 128);
  // A larger one raises it and sifts it up.
  h.pds_heapupdate(5.0, 1);
  EXPECT_EQ(h.key(1), 5.0);
  EXPECT_EQ(h.top(), 1);
  // Lowering belongs to the caller, at the top.
  h.lower(1, 0.5);
  EXPECT_EQ(h.top(), 0);
  expectvalid(h, 3);
  // A zero key removes the variable.
  h.pds_heapupdate(0.0, 0);
  EXPECT_FALSE(h.contains(0));
  EXPECT_EQ(h.top(), 1);
  expectvalid(h, 3);
}

TEST(PdsHeap, RemovingTheLastSlotMovesNothing)
{
  pdsheap h;
  h.reset(4);
  for (int32_t j = 0; j < 4; ++j) h.pds_heapupdate(4.0 - j, j);
  const std::vector<int32_t> before(h.break_heap.begin(), h.break_heap.begin() + 4);
  const int32_t last = h.break_heap[4];
  h.work = 0;
  h.remove(last);
  EXPECT_EQ(h.work, 192);
  EXPECT_EQ(h.break_next, 4);
  EXPECT_EQ(std::vector<int32_t>(h.break_heap.begin(), h.break_heap.begin() + 4), before);
  expectvalid(h, 4);
}

// Seeded random updates, removals and top changes against a map of the
// keys the heap should hold: the top always carries the largest.
TEST(PdsHeap, RandomSequenceMatchesAMapOfKeys)
{
  const int32_t n = 60;
  std::mt19937_64 gen(932510);
  std::uniform_int_distribution<int32_t> var(0, n - 1), op(0, 9);
  std::uniform_real_distribution<double> val(0.0, 1.0);
  pdsheap h;
  h.reset(n);
  std::map<int32_t, double> model;
  for (int32_t step = 0; step < 20000; ++step) {
    const int32_t j = var(gen);
    const int32_t o = op(gen);
    if (o < 6) {
      // Few distinct values, so that equal keys are common.
      const double x = o == 0 ? 0.0 : static_cast<double>(static_cast<int32_t>(val(gen) * 8.0) + 1);
      h.pds_heapupdate(x, j);
      auto it = model.find(j);
      if (x == 0.0) {
        if (it != model.end()) model.erase(it);
      } else if (it == model.end()) {
        model[j] = x;
      } else {
        it->second = std::max(it->second, x);
      }
    } else if (!h.empty()) {
      const int32_t t = h.top();
      if (o < 8) {
        h.remove(t);
        model.erase(t);
      } else if (model[t] > 1.0) {
        h.lower(t, model[t] - 1.0);
        model[t] -= 1.0;
      }
    }
    ASSERT_EQ(h.break_next - 1, static_cast<int64_t>(model.size()));
    if (!model.empty()) {
      double best = 0.0;
      for (const auto &kv : model) best = std::max(best, kv.second);
      ASSERT_EQ(h.key(h.top()), best);
    }
    if (step % 97 == 0) expectvalid(h, n);
  }
  for (const auto &kv : model) EXPECT_EQ(h.key(kv.first), kv.second);
}

}  // namespace
