// Change lists of the dual loops: marked index sets that fall back to
// "every index changed" before they reach their capacity, and the routing
// of a note by its kind and by whether the column is basic.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "simng/simchangelist.h"

namespace {

// With 100 rows the rows list holds at most 94 entries; once it holds 94
// any further add, even of a listed row, overflows it, and later notes are
// ignored until a reader empties it. A row noted twice is listed once; an
// index at or above the limit is not recorded.
TEST(SimChangeList, RowsListOverflowsBeforeItsCapacity)
{
  simchangelist ch;
  ch.open_rows(100, 100);
  ASSERT_TRUE(ch.rows_open);
  EXPECT_EQ(ch.rows.capacity, 95);
  ch.note(7, 3, SIMCHANGE_VALUE);
  ch.note(8, 3, SIMCHANGE_VALUE);
  EXPECT_EQ(ch.rows.list, std::vector<int32_t>{3});
  for (int32_t i = 0; i < 94; ++i) ch.rows.add(i);
  EXPECT_EQ(ch.rows.list.size(), 94u);
  EXPECT_FALSE(ch.rows.every);
  ch.rows.add(5);  // listed already: overflows all the same
  EXPECT_TRUE(ch.rows.every);
  EXPECT_TRUE(ch.rows.list.empty());
  ch.rows.add(6);
  EXPECT_TRUE(ch.rows.list.empty());
  EXPECT_TRUE(ch.rows.every);
  // A reader empties it; opening an open list leaves it as it is.
  ch.rows.empty(false);
  EXPECT_FALSE(ch.rows.every);
  ch.rows.add(9);
  ch.open_rows(100, 100);
  EXPECT_EQ(ch.rows.list, std::vector<int32_t>{9});
  EXPECT_GT(ch.ticks(), 0);
  // Adding a list at once: it fits, or the whole list overflows.
  const std::vector<int32_t> few{1, 2, 2, 9}, many(94, 0);
  ch.rows.add_list(static_cast<int32_t>(few.size()), few.data());
  EXPECT_EQ(ch.rows.list, (std::vector<int32_t>{9, 1, 2}));
  ch.rows.add_list(static_cast<int32_t>(many.size()), many.data());
  EXPECT_TRUE(ch.rows.every);
  simmarkset s;
  s.init(10, 8, 5);
  s.add(4);
  s.add(5);
  EXPECT_EQ(s.list, std::vector<int32_t>{4});
  EXPECT_FALSE(s.marked(5));
}

// A note goes by its kind: a nonbasic column's status or value change to
// the column lists only, a basic one's also to its row; a cost change
// counts and goes to the second columns list, whose first note (capacity
// 0) makes it "every index changed". Closed lists record nothing.
TEST(SimChangeList, NotesGoByKindAndBasicPosition)
{
  simchangelist ch;
  ch.note(1, 0, SIMCHANGE_VALUE);  // nothing open
  EXPECT_TRUE(ch.rows.list.empty());
  ch.open_rows(10, 10);
  ch.open_columns(20, 20);
  ch.note(4, -1, SIMCHANGE_VALUE);
  EXPECT_TRUE(ch.rows.list.empty());
  EXPECT_EQ(ch.cols.list, std::vector<int32_t>{4});
  ch.note(6, 2, SIMCHANGE_STATUS);
  EXPECT_EQ(ch.rows.list, std::vector<int32_t>{2});
  EXPECT_EQ(ch.cols.list, (std::vector<int32_t>{4, 6}));
  ch.note(7, 3, SIMCHANGE_COST);
  EXPECT_EQ(ch.cost_changes, 1);
  EXPECT_EQ(ch.rows.list, std::vector<int32_t>{2});  // a cost change moves no basic value
  ch.note(8, 5, SIMCHANGE_PRIMAL);
  EXPECT_EQ(ch.primal_changes, 1);
  EXPECT_EQ(ch.rows.list, (std::vector<int32_t>{2, 5}));
  ch.open_second_columns(20);
  EXPECT_FALSE(ch.cols2.every);
  ch.note(9, -1, SIMCHANGE_COST);
  EXPECT_TRUE(ch.cols2.every);
  ch.open_second_rows(10, 10);
  ch.note(3, 1, SIMCHANGE_PURIFY);
  EXPECT_EQ(ch.rows2.list, std::vector<int32_t>{1});
  EXPECT_EQ(ch.rows.list, (std::vector<int32_t>{2, 5}));
  ch.release();
  EXPECT_FALSE(ch.rows_open || ch.rows2_open || ch.cols_open || ch.cols2_open);
}

}  // namespace
