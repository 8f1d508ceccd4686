// Sorting utilities (see sort.h).
//
// Quicksort without recursion: pending segments are frames [b[f-1], b[f]) of
// a boundary stack b[0] < ... < b[t], the top frame first. A frame is
// partitioned around its pivot p into keys <= p and keys > p; when every key
// is <= p, the keys equal to p are moved to the frame's end, where they are
// final. The exact exchanges fix the order of equal keys, which callers see in
// their companion arrays.
#include "cpub/sort.h"

#include "cpub/sysenv.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

enum class pivotrule { middle, median };

// How the keys equal to the pivot reach the end of a frame.
enum class equalrule {
  fromboth,  // take equal keys from the end first, then move those met from the start
  fromstart  // move each equal key met from the start to the end
};

struct rules {
  pivotrule pivot;
  equalrule equal;
  bool detailedstack;  // a failed stack bound prints the frame instead of asserting
};

template <class T>
struct arraystack {
  T *b;
  int64_t get(int64_t i) const { return b[i]; }
  void set(int64_t i, int64_t v) { b[i] = static_cast<T>(v); }
};

// int64 entries stored in consecutive int32 words, with no alignment demand.
struct wordpairstack {
  int32_t *b;
  int64_t get(int64_t i) const
  {
    int64_t v;
    std::memcpy(&v, b + 2 * i, sizeof v);
    return v;
  }
  void set(int64_t i, int64_t v) { std::memcpy(b + 2 * i, &v, sizeof v); }
};

template <class Key>
Key median3(Key a, Key b, Key c)
{
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

void check_stack(sysenvt *sys, const rules &r, int64_t t, int64_t l, int64_t hi, int64_t n)
{
  if (t < n) return;
  if (r.detailedstack)
    sysenv_fatal(sys, __FILE__, __LINE__, "k: %d p: %d l: %d n: %d", static_cast<int>(t),
                 static_cast<int>(l), static_cast<int>(hi), static_cast<int>(n));
  SYSENV_ASSERT(sys, false);
}

template <class Key, class Comp, class Stack>
void quicksort(sysenvt *sys, int64_t n, Key *keys, Comp *comp, Stack b, const rules &r)
{
  if (n <= 1) return;
  auto exchange = [&](int64_t i, int64_t j) {
    std::swap(keys[i], keys[j]);
    if (comp) std::swap(comp[i], comp[j]);
  };
  b.set(0, 0);
  b.set(1, n);
  int64_t t = 1;
  while (t > 0) {
    int64_t lo = b.get(t - 1);
    int64_t hi = b.get(t);
    if (hi - lo <= 1) {
      --t;
      continue;
    }
    int64_t mid = (lo + hi) / 2;
    Key p = r.pivot == pivotrule::middle ? keys[mid] : median3(keys[lo], keys[mid], keys[hi - 1]);
    int64_t l = lo;
    int64_t e = hi;
    do {
      if (!(keys[l] > p)) {
        ++l;
      } else {
        --e;
        int64_t m = e;
        while (m > l && keys[m] > p) --m;
        e = m;
        exchange(l, e);
      }
    } while (l < e);
    if (l < hi) {
      b.set(t, l);
      if (l + 1 < hi) {
        b.set(++t, hi);
        check_stack(sys, r, t, l, hi, n);
      }
      continue;
    }
    int64_t j = lo;
    int64_t k = hi;
    while (j < k) {
      if (r.equal == equalrule::fromboth && keys[k - 1] == p) {
        --k;
      } else if (keys[j] == p) {
        exchange(j, k - 1);
        --k;
      } else {
        ++j;
      }
    }
    b.set(t, j);
  }
}

constexpr rules kIntKeys{pivotrule::middle, equalrule::fromboth, false};
constexpr rules kMedianKeys{pivotrule::median, equalrule::fromstart, false};
constexpr rules kDoubleKeys{pivotrule::middle, equalrule::fromstart, true};

}  // namespace

void sort_intkeys(sysenvt *sys, int32_t n, int32_t *keys, int32_t *comp, int64_t off, int64_t size,
                  int32_t *work)
{
  SYSENV_ASSERT(sys, off + n <= size);
  quicksort(sys, n, keys, comp, arraystack<int32_t>{work + off}, kIntKeys);
}

void sort_int64bykeys(sysenvt *sys, int64_t n, int32_t *keys, int64_t *comp, int64_t off,
                      int64_t size, int32_t *work)
{
  sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(2 * n),
                    static_cast<uint64_t>(size - off));
  quicksort(sys, n, keys, comp, wordpairstack{work + off}, kMedianKeys);
}

void sort_int64keys(sysenvt *sys, int64_t n, int64_t *keys, int32_t *comp, int64_t *stack)
{
  quicksort(sys, n, keys, comp, arraystack<int64_t>{stack}, kMedianKeys);
}

void sort_int64keysb(sysenvt *sys, int64_t n, int64_t *keys, int64_t *comp, int64_t *stack)
{
  quicksort(sys, n, keys, comp, arraystack<int64_t>{stack}, kMedianKeys);
}

void sort_doublekeys(sysenvt *sys, int32_t n, double *keys, int32_t *comp, int64_t off, int64_t,
                     int32_t *work)
{
  quicksort(sys, n, keys, comp, arraystack<int32_t>{work + off}, kDoubleKeys);
}

namespace {

// Work areas of the counting passes, in int32 words from off: list heads
// (max(r1, r2)), next links (n), key2 (n) and q (2n, int64 in word pairs).
struct pairwork {
  int32_t *heads;
  int32_t *next;
  int32_t *key2;
  wordpairstack q;
};

pairwork pair_areas(int32_t *work, int64_t off, int64_t n, int32_t r1, int32_t r2)
{
  int32_t *w = work + off;
  int64_t r = std::max(r1, r2);
  return pairwork{w, w + r, w + r + n, wordpairstack{w + r + 2 * n}};
}

void sort_pairs_by_comparison(sysenvt *sys, int64_t n, int32_t *key1, int32_t *key2, int64_t *q,
                              int64_t off, int64_t size, int32_t *work)
{
  if (n <= 0) return;
  SYSENV_ASSERT(sys, q != nullptr);
  for (int64_t i = 0; i < n; ++i) q[i] = i;
  sort_int64bykeys(sys, n, key1, q, off, size, work);
  int32_t *moved = work + off;
  for (int64_t i = 0; i < n; ++i) moved[i] = key2[q[i]];
  std::copy(moved, moved + n, key2);
  for (int64_t l = 0; l < n;) {
    int64_t m = l + 1;
    while (m < n && key1[m] == key1[l]) ++m;
    sort_int64bykeys(sys, m - l, key2 + l, q + l, off, size, work);
    l = m;
  }
}

// Orders the pairs by key1 through lists per value: within one value the
// pairs come in the reverse of their input order.
void count_key1(int64_t n, int32_t r1, int32_t *key1, int32_t *key2, int64_t *q, pairwork &w)
{
  std::fill(w.heads, w.heads + r1, static_cast<int32_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    w.next[i] = w.heads[key1[i]];
    w.heads[key1[i]] = static_cast<int32_t>(i);
  }
  int64_t o = 0;
  for (int32_t v = 0; v < r1; ++v) {
    for (int32_t i = w.heads[v]; i != n; i = w.next[i], ++o) {
      key1[o] = v;
      w.key2[o] = key2[i];
      if (q) w.q.set(o, q[i]);
    }
  }
  std::copy(w.key2, w.key2 + n, key2);
  if (q)
    for (int64_t i = 0; i < n; ++i) q[i] = w.q.get(i);
}

// Orders the run [l, m) of equal key1 by key2 through lists per value.
void count_key2(sysenvt *sys, int64_t n, int64_t l, int64_t m, int32_t r2, int32_t *key2,
                int64_t *q, pairwork &w)
{
  std::fill(w.heads, w.heads + r2, static_cast<int32_t>(n));
  for (int64_t i = l; i < m; ++i) {
    w.next[i] = w.heads[key2[i]];
    w.heads[key2[i]] = static_cast<int32_t>(i);
  }
  int64_t o = 0;
  for (int32_t v = 0; v < r2; ++v) {
    for (int32_t i = w.heads[v]; i != n; i = w.next[i], ++o) {
      key2[l + o] = v;
      if (q) w.q.set(o, q[i]);
    }
  }
  SYSENV_ASSERT(sys, o == m - l);
  if (q)
    for (int64_t i = 0; i < o; ++i) q[l + i] = w.q.get(i);
}

}  // namespace

void sort_intkeyspairs(sysenvt *sys, int32_t r1, int32_t r2, int64_t n, int32_t *key1,
                       int32_t *key2, int64_t *q, int64_t off, int64_t size, int32_t *work)
{
  int64_t demand = 5 * n + 2 * static_cast<int64_t>(std::max(r1, r2));
  sysenv_checkspace(sys, __FILE__, __LINE__, static_cast<uint64_t>(demand),
                    static_cast<uint64_t>(size - off));
  if (r1 / 4 >= n) {
    sort_pairs_by_comparison(sys, n, key1, key2, q, off, size, work);
    return;
  }
  pairwork w = pair_areas(work, off, n, r1, r2);
  count_key1(n, r1, key1, key2, q, w);
  for (int64_t l = 0; l < n;) {
    int64_t m = l + 1;
    while (m < n && key1[m] == key1[l]) ++m;
    if (m - l < r2 / 4)
      sort_int64bykeys(sys, m - l, key2 + l, q ? q + l : nullptr, off, size, work);
    else
      count_key2(sys, n, l, m, r2, key2, q, w);
    l = m;
  }
}

namespace {

struct groupwork {
  int64_t listoff, listsize;
  uint32_t *list;
  int64_t countoff, countsize;
  int32_t *counts;
  int64_t bufoff, bufsize;
  int64_t *buf;
};

// Groups positions[0..m) by key (values in [0, range)), groups in order of
// first appearance, positions within a group in their relative order.
void group_one_key(sysenvt *sys, int64_t m, const int32_t *key, int32_t range, int64_t *positions,
                   const groupwork &w)
{
  SYSENV_ASSERT(sys, w.listsize - w.listoff >= range);
  SYSENV_ASSERT(sys, w.bufsize - w.bufoff >= m + range);
  SYSENV_ASSERT(sys, w.countsize - w.countoff >= range);
  uint32_t *distinct = w.list + w.listoff;
  int32_t *count = w.counts + w.countoff;
  int64_t *start = w.buf + w.bufoff;
  int64_t *placed = start + range;
  int64_t ndistinct = 0;
  for (int64_t i = 0; i < m; ++i) {
    int32_t v = key[positions[i]];
    if (count[v]++ == 0) {
      SYSENV_ASSERT(sys, ndistinct < range);
      distinct[ndistinct++] = static_cast<uint32_t>(v);
    }
  }
  int64_t total = 0;
  for (int64_t d = 0; d < ndistinct; ++d) {
    uint32_t v = distinct[d];
    start[v] = total;
    total += count[v];
    count[v] = 0;
  }
  SYSENV_ASSERT(sys, total == m);
  for (int64_t i = 0; i < m; ++i) placed[start[key[positions[i]]]++] = positions[i];
  std::copy(placed, placed + m, positions);
}

void group_by_keys(sysenvt *sys, int64_t m, int32_t kcount, const int32_t *const *keys,
                   const int32_t *ranges, int64_t *positions, const groupwork &w)
{
  for (; kcount > 0 && m > 0; --kcount, ++keys, ++ranges) {
    const int32_t *key = keys[0];
    group_one_key(sys, m, key, ranges[0], positions, w);
    if (kcount == 1) return;
    // Every group but the last by a nested call; the last by this loop.
    int64_t l = 0;
    for (;;) {
      int64_t r = l + 1;
      while (r < m && key[positions[r]] == key[positions[l]]) ++r;
      if (r == m) break;
      group_by_keys(sys, r - l, kcount - 1, keys + 1, ranges + 1, positions + l, w);
      l = r;
    }
    positions += l;
    m -= l;
  }
}

}  // namespace

void sort_groupbykeyslist(sysenvt *sys, int64_t n, int32_t kcount, const int32_t *const *keys,
                          const int32_t *ranges, int64_t *perm, int64_t listoff, int64_t listsize,
                          uint32_t *list, int64_t countoff, int64_t countsize, int32_t *counts,
                          int64_t bufoff, int64_t bufsize, int64_t *buf)
{
  groupwork w{listoff, listsize, list, countoff, countsize, counts, bufoff, bufsize, buf};
  group_by_keys(sys, n, kcount, keys, ranges, perm, w);
}

void sort_groupbykeys(sysenvt *sys, int64_t n, int32_t kcount, const int32_t *const *keys,
                      const int32_t *ranges, int64_t *perm, int64_t listoff, int64_t listsize,
                      uint32_t *list, int64_t countoff, int64_t countsize, int32_t *counts,
                      int64_t bufoff, int64_t bufsize, int64_t *buf)
{
  for (int64_t i = 0; i < n; ++i) perm[i] = i;
  sort_groupbykeyslist(sys, n, kcount, keys, ranges, perm, listoff, listsize, list, countoff,
                       countsize, counts, bufoff, bufsize, buf);
}

void sort_identityperm(int32_t n, const int32_t *keys, int32_t *perm, int32_t *stack)
{
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  // Frame f is the segment [stack[2f], stack[2f + 1]).
  int64_t frames = 1;
  stack[0] = 0;
  stack[1] = n;
  while (frames > 0) {
    int32_t *frame = stack + 2 * (frames - 1);
    int32_t lo = frame[0];
    int32_t hi = frame[1];
    if (lo >= hi) {
      --frames;
      continue;
    }
    int32_t b = keys[perm[lo]];
    int32_t c = b;
    for (int32_t i = lo + 1; i < hi; ++i) {
      b = std::min(b, keys[perm[i]]);
      c = std::max(c, keys[perm[i]]);
    }
    if (b == c) {
      --frames;
      continue;
    }
    int64_t mid = (int64_t{b} + c) / 2;
    int32_t j = lo;
    int32_t k = hi;
    while (j < k) {
      if (keys[perm[j]] > mid) {
        std::swap(perm[j], perm[k - 1]);
        --k;
      } else {
        ++j;
      }
    }
    if (j > lo && j < hi) {
      frame[1] = j;
      frame[2] = j;
      frame[3] = hi;
      ++frames;
    } else {
      --frames;
    }
  }
}
