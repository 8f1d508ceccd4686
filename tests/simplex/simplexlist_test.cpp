// The candidate list and the progress trend of the classic simplex.
#include "simplex/simplexlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list over ten indices with its three arrays.
struct List {
  // The list works directly on these arrays, so a copied List would still write to the arrays of
  // the original.
  std::vector<int32_t> items = std::vector<int32_t>(10, 0), marks = std::vector<int32_t>(10, 0);
  std::vector<double> values = std::vector<double>(10, 0.0);
  simplexlistt list{};
  List() { simplex_list_init(3, 4, 10, 0, items.data(), marks.data(), values.data(), &list); }
  std::vector<int32_t> listed() const
  {
    return std::vector<int32_t>(items.begin(), items.begin() + list.count);
  }
};

TEST(SimplexList, InsertKeepsTheBestEntriesInDescendingOrder)
{
  struct Case {
    const char *name;
    std::vector<std::pair<int32_t, double>> inserts;
    int32_t capacity;
    double threshold;
    std::vector<int32_t> expected;
  };
  // The inserts run from left to right. In the fourth case the list is full with 3.0 and 2.0 when
  // 2.5 arrives, so index 2 is pushed out and index 3 takes its place.
  const Case cases[] = {
      {"descending order", {{1, 2.0}, {2, 5.0}, {3, 3.0}}, 5, 0.0, {2, 3, 1}},
      {"equal values keep their order", {{4, 1.0}, {5, 1.0}}, 5, 0.0, {4, 5}},
      {"a full list refuses an equal value", {{1, 3.0}, {2, 2.0}, {3, 2.0}}, 2, 0.0, {1, 2}},
      {"a full list takes a larger value", {{1, 3.0}, {2, 2.0}, {3, 2.5}}, 2, 0.0, {1, 3}},
      {"below the threshold leaves again", {{1, 3.0}, {2, 0.5}}, 5, 1.0, {1}},
  };
  for (const Case &c : cases) {
    List l;
    for (const auto &[i, v] : c.inserts)
      simplex_list_insert(&l.list, i, v, c.capacity, c.threshold);
    EXPECT_EQ(l.listed(), c.expected) << c.name;
    // An index that was refused or pushed out must leave no trace: its mark and its value are both
    // 0 again.
    for (int32_t i = 0; i < 10; ++i) {
      bool in = false;
      for (int32_t k : c.expected) in = in || k == i;
      EXPECT_EQ(l.marks[i], in ? 1 : 0) << c.name << " " << i;
      if (!in) EXPECT_EQ(l.values[i], 0.0) << c.name << " " << i;
    }
  }
}

TEST(SimplexList, PopSortClearAndSetters)
{
  List l;
  for (const auto &[i, v] : std::vector<std::pair<int32_t, double>>{{7, 1.0}, {3, 5.0}, {6, 3.0}})
    simplex_list_insert(&l.list, i, v, 5, 0.0);
  int32_t index = -1;
  double value = 0.0;
  // The list is 3, 6, 7 by descending value. The call reports the head, 3 with 5.0, but the entry
  // that leaves is the tail, 7.
  simplex_list_pop(&l.list, &index, &value);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(value, 5.0);
  EXPECT_EQ(l.listed(), (std::vector<int32_t>{3, 6}));
  EXPECT_EQ(l.marks[7], 0);

  // Unordered setters, then a sort that drops the stale entries but keeps
  // their values.
  simplex_list_set(nullptr, &l.list, 1, -1.0);
  // A value equal to the bound is kept, and one below it is stored as 0: 0.5 against 1.0 leaves
  // index 6 listed with value 0.
  simplex_list_set_if(&l.list, 2, 4.0, 4.0);
  simplex_list_set_if(&l.list, 6, 0.5, 1.0);
  EXPECT_EQ(l.values[6], 0.0);
  EXPECT_EQ(l.marks[6], 1);
  simplex_list_sort(&l.list, -0.5);
  EXPECT_EQ(l.listed(), (std::vector<int32_t>{3, 2, 6}));
  EXPECT_EQ(l.marks[1], 0);
  EXPECT_EQ(l.values[1], -1.0);

  // Three of ten entries count as dense: the clear zeroes every index.
  simplex_list_clear(&l.list);
  EXPECT_EQ(l.list.count, 0);
  // Index 1 still held -1.0 although the sort had dropped it, so clearing only the listed entries
  // would fail here.
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(l.marks[i], 0);
    EXPECT_EQ(l.values[i], 0.0);
  }
  // A clear of an empty list touches nothing.
  l.values[4] = 2.0;
  simplex_list_clear(&l.list);
  EXPECT_EQ(l.values[4], 2.0);
}

TEST(SimplexTrend, ClassifiesImprovementsAndSetbacks)
{
  struct Case {
    double refinfeas, refobj, infeas, obj;
    int32_t verdict;
  };
  // Infeasibility comes first: a rise from 0 to 2e-6 is a setback even though the objective
  // doubles. At equal infeasibility a larger objective is better, and a small loss, from 100 to
  // 95, counts as no change while 80 is a setback.
  const Case cases[] = {
      {1.0, 0.0, 0.5, 0.0, 1},       {1.0, 0.0, 1.05, 0.0, 0},    {1.0, 0.0, 1.2, 0.0, -1},
      {1.0, 0.0, 1e-7, -5.0, 1},     {0.0, 100.0, 0.0, 95.0, 0},  {0.0, 100.0, 0.0, 80.0, -1},
      {0.0, 100.0, 2e-6, 200.0, -1}, {0.0, 100.0, 0.0, 101.0, 1}, {0.0, 0.0, 0.0, 1e-7, 0},
  };
  for (const Case &c : cases) {
    simplextrendt t;
    simplex_trend_init(nullptr, &t, 7, c.refinfeas, c.refobj);
    EXPECT_EQ(simplex_trend_update(nullptr, &t, 9, c.infeas, c.obj), c.verdict)
        << c.refinfeas << " " << c.refobj << " " << c.infeas << " " << c.obj;
    // Only an improvement moves bestiter from the initial 7 to the 9 of this update.
    EXPECT_EQ(t.bestiter, c.verdict == 1 ? 9 : 7);
    EXPECT_EQ(t.setbacks, c.verdict == -1 ? 1 : 0);
    if (c.verdict != 0) {
      EXPECT_EQ(t.infeas, c.infeas);
      EXPECT_EQ(t.objval, c.obj);
    }
    // The reference moved with a setback: the same state again is no change.
    if (c.verdict == -1) EXPECT_EQ(simplex_trend_update(nullptr, &t, 10, c.infeas, c.obj), 0);
  }
}

}  // namespace
