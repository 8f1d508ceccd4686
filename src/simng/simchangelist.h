// Change lists of the dual loops: which rows and columns an iteration
// touched since their dependent data was last brought up to date, so that
// the loop refreshes only those (the pricing rescores the listed rows, the
// objective watch looks again at the listed columns).
//
// Each list is a marked index set (simmarkset) with a list capacity and an
// index limit: an index at or above the limit is not recorded, and a list
// that would reach its capacity falls back to "every index changed", which
// its reader takes as a full refresh. A list of capacity 0 therefore only
// tells whether anything changed.
#ifndef ZOLMA_SIMNG_SIMCHANGELIST_H
#define ZOLMA_SIMNG_SIMCHANGELIST_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

struct simmarkset {
  std::vector<int32_t> list;    // the recorded indices in the order they came
  std::vector<uint32_t> marks;  // bit i of word i/32: i is recorded
  int32_t capacity = 0;         // the list overflows once it would hold this many
  int32_t limit = std::numeric_limits<int32_t>::max();  // indices from here on are not recorded
  bool every = false;                                   // every index changed
  int64_t ticks = 0;

  // Room for indices below n, empty.
  void init(int32_t n, int32_t list_capacity, int32_t index_limit)
  {
    marks.assign(static_cast<size_t>(n / 32 + 1), 0u);
    list.clear();
    capacity = list_capacity;
    limit = index_limit;
    every = false;
  }
  bool marked(int32_t i) const { return ((marks[i >> 5] >> (i & 31)) & 1u) != 0; }
  // Drops the entries (the bit array cleared whole when that is cheaper
  // than by the list: fewer than 544 bits per entry), 68 ticks each; the
  // list is then "every index changed" when every_after is set.
  void empty(bool every_after)
  {
    if (marks.size() * 32 < 544 * list.size())
      std::fill(marks.begin(), marks.end(), 0u);
    else
      for (int32_t i : list) marks[i >> 5] &= ~(1u << (i & 31));
    ticks += 68 * static_cast<int64_t>(list.size());
    list.clear();
    every = every_after;
  }
  // Records index i (128 ticks); a list that would reach its capacity
  // overflows, even for an index it holds already.
  void add(int32_t i)
  {
    if (every) return;
    ticks += 128;
    if (static_cast<int64_t>(list.size()) + 1 >= capacity) {
      empty(true);
      return;
    }
    if (i >= limit || marked(i)) return;
    marks[i >> 5] |= 1u << (i & 31);
    list.push_back(i);
  }
  // Records count indices at once (72 ticks each offered), or overflows
  // when they may not all fit.
  void add_list(int32_t count, const int32_t *idx)
  {
    if (every) return;
    if (static_cast<int64_t>(list.size()) + count >= capacity) {
      empty(true);
      return;
    }
    ticks += 72 * static_cast<int64_t>(count);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = idx[k];
      if (i >= limit || marked(i)) continue;
      marks[i >> 5] |= 1u << (i & 31);
      list.push_back(i);
    }
  }
  void release()
  {
    std::vector<int32_t>().swap(list);
    std::vector<uint32_t>().swap(marks);
    every = false;
  }
};

// Kinds of a note: bit 2 and 4 a status or value change, 8 a change of the
// primal point, 16 a cost change, 32 a change the pricing must see, 64 a
// change for the purification's rows.
enum simchange_kind : int32_t {
  SIMCHANGE_STATUS = 2,
  SIMCHANGE_VALUE = 4,
  SIMCHANGE_PRIMAL = 8,
  SIMCHANGE_COST = 16,
  SIMCHANGE_PRICE = 32,
  SIMCHANGE_PURIFY = 64,
};

struct simchangelist {
  int64_t primal_changes = 0, cost_changes = 0;
  // Rows whose basic variable changed; rows for the purification; columns
  // whose status or bound value changed; columns whose cost or status
  // changed (the objective watch's record).
  simmarkset rows, rows2, cols, cols2;
  bool rows_open = false, rows2_open = false, cols_open = false, cols2_open = false;

  // Opening an open list does nothing; otherwise the list is made when it
  // has no room yet (list capacity 0.95 times the count in use, index limit
  // the largest int32), emptied and opened.
  void open_columns(int32_t maxnumvar, int32_t numvar)
  {
    open(cols, cols_open, maxnumvar, static_cast<int32_t>(0.95 * numvar),
         std::numeric_limits<int32_t>::max());
  }
  void open_rows(int32_t maxnumcon, int32_t numcon)
  {
    open(rows, rows_open, maxnumcon, static_cast<int32_t>(0.95 * numcon),
         std::numeric_limits<int32_t>::max());
  }
  void open_second_rows(int32_t maxnumcon, int32_t numcon)
  {
    open(rows2, rows2_open, maxnumcon, static_cast<int32_t>(0.95 * numcon),
         std::numeric_limits<int32_t>::max());
  }
  // The objective watch's record: capacity 0 and index limit 0, so that
  // its first note makes it "every index changed" until the watch's scan
  // gives it a limit and a capacity.
  void open_second_columns(int32_t maxnumvar) { open(cols2, cols2_open, maxnumvar, 0, 0); }

  // A change of kind to column j, basic at row pos (-1: nonbasic).
  void note(int32_t j, int32_t pos, int32_t kind)
  {
    if (kind & SIMCHANGE_COST) ++cost_changes;
    if (kind & SIMCHANGE_PRIMAL) ++primal_changes;
    if (pos >= 0) {
      if (rows_open &&
          (kind & (SIMCHANGE_STATUS | SIMCHANGE_VALUE | SIMCHANGE_PRIMAL | SIMCHANGE_PRICE)) != 0)
        rows.add(pos);
      if (rows2_open && (kind & (SIMCHANGE_VALUE | SIMCHANGE_PURIFY)) != 0) rows2.add(pos);
    }
    if (cols_open && (kind & (SIMCHANGE_STATUS | SIMCHANGE_VALUE)) != 0) cols.add(j);
    if (cols2_open && (kind & (SIMCHANGE_STATUS | SIMCHANGE_VALUE | SIMCHANGE_COST)) != 0)
      cols2.add(j);
  }
  int64_t ticks() const { return rows.ticks + rows2.ticks + cols.ticks + cols2.ticks; }
  void release()
  {
    rows.release();
    rows2.release();
    cols.release();
    cols2.release();
    rows_open = rows2_open = cols_open = cols2_open = false;
  }

private:
  static void open(simmarkset &s, bool &is_open, int32_t n, int32_t capacity, int32_t limit)
  {
    if (is_open) return;
    if (s.marks.size() < static_cast<size_t>(n / 32 + 1)) {
      s.init(n, capacity, limit);
    } else {
      s.capacity = capacity;
      s.limit = limit;
      s.empty(false);
    }
    is_open = true;
  }
};

#endif
