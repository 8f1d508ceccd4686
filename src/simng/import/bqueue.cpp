/*
 * Keeps items in circular doubly linked lists, one per bucket, inside a single node array that
 * holds the ring heads after the items. set_score records a key at once but relinks an item only
 * upwards; walk, collect and bucket_items scan down from top_hint and let settle apply the
 * postponed removals and moves. init has to run first, and work gathers in steps and extra until
 * charge posts it.
 */
#include "simng/import/bqueue.h"

#include <algorithm>
#include <cstring>

#include "cpub/sysenv.h"

void bqueue::init(sysenvt *sys, int32_t items, int64_t *tick_counter, uint32_t *random_word)
{
  sysenv_assert(sys, "src/simng/import/bqueue", __LINE__, items >= 0);
  ticks = tick_counter;
  random = random_word;
  slow_pops = steps = extra = 0;
  n = items;
  top_hint = 0;
  count = 0;
  nodes.assign(static_cast<size_t>(n) + BUCKETS, node{});
  // A head that points to itself is an empty ring, so unlink and append need no special case for
  // first or last items.
  for (int32_t b = 0; b < BUCKETS; ++b) nodes[head(b)].prev = nodes[head(b)].next = head(b);
  if (ticks) *ticks += (static_cast<int64_t>(n) + BUCKETS) * 12;
}

int16_t bqueue::key_of(double g)
{
  uint64_t bits;
  std::memcpy(&bits, &g, sizeof bits);
  // The mask drops the sign bit, so -0.0 counts as zero; 1.0 has exponent 1023 and gets key 68.
  return static_cast<int16_t>(static_cast<int32_t>((bits >> 52) & 0x7ff) - OFFSET);
}

// Item i must be linked: a fresh node has prev and next 0, so node 0 would lose its links.
void bqueue::unlink(int32_t i)
{
  node &d = nodes[i];
  nodes[d.prev].next = d.next;
  nodes[d.next].prev = d.prev;
}

void bqueue::append(int32_t i, int32_t b)
{
  const int32_t h = head(b);
  const int32_t last = nodes[h].prev;
  nodes[i].prev = last;
  nodes[i].next = h;
  nodes[last].next = i;
  nodes[h].prev = i;
  nodes[i].bucket = static_cast<int16_t>(b);
}

void bqueue::set_score(int32_t i, double g)
{
  node &d = nodes[i];
  if (g < 0.0) {
    d.key = NONE;
    ++steps;
    return;
  }
  const int16_t key = key_of(g);
  d.key = key;
  // An item in bucket 70 whose key falls to 66 stays put; one rising to 72 is relinked. NONE is
  // below every real key, so unlinked items pass on.
  if (d.bucket >= key) {
    ++steps;
    return;
  }
  if (d.bucket != NONE) {
    unlink(i);
    steps += 5;
  } else {
    ++count;
    steps += 3;
  }
  const int16_t b = bucket_of(key);
  append(i, b);
  if (top_hint < b) top_hint = b;
}

int32_t bqueue::next_bucket(int32_t b) const
{
  while (b >= 0 && empty(b)) --b;
  return b;
}

bool bqueue::settle(int32_t k, int32_t c)
{
  node &d = nodes[k];
  if (d.key == NONE) {
    unlink(k);
    d.bucket = NONE;
    --count;
    steps += 2;
    return false;
  }
  if (d.key < c && c > 0) {
    unlink(k);
    const int16_t b = bucket_of(d.key);
    append(k, b);
    d.key = b;
    steps += 4;
    return false;
  }
  return true;
}

void bqueue::rotate(int32_t b)
{
  uint32_t x = *random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *random = x;
  const int32_t h = head(b);
  int32_t after = nodes[h].next;
  const int32_t sx = static_cast<int32_t>(x);
  if (sx > 0 && (sx & 1) && nodes[after].next != h) after = nodes[after].next;
  if (nodes[after].next == h && nodes[h].next == after) return;  // a single item
  // Moving the head rotates the ring without touching the items' order: A, B, C becomes B, C, A
  // for one place.
  unlink(h);
  // Read only after h is unlinked, because after may have been the last item, with h as its next.
  const int32_t nx = nodes[after].next;
  nodes[h].prev = after;
  nodes[h].next = nx;
  nodes[after].next = h;
  nodes[nx].prev = h;
}

int32_t bqueue::walk(bool randomized)
{
  if (count == 0) return -1;
  int32_t c = next_bucket(top_hint);
  while (c >= 0) {
    top_hint = static_cast<int16_t>(c);
    if (randomized && random) rotate(c);
    const bool saturated = c == 0 || c == TOP_BUCKET;
    if (saturated) ++slow_pops;
    int32_t best = -1;
    const int32_t h = head(c);
    for (int32_t k = nodes[h].next; k != h;) {
      // Saved first, since settle may append k to a lower ring and overwrite its next.
      const int32_t nx = nodes[k].next;
      ++steps;
      if (settle(k, c)) {
        if (!saturated) return k;
        if (best < 0 || nodes[k].key > nodes[best].key) best = k;
      }
      k = nx;
    }
    if (best >= 0) return best;
    c = next_bucket(c - 1);
  }
  top_hint = 0;
  return -1;
}

int32_t bqueue::collect(const uint32_t *marks, int32_t wanted, std::vector<int32_t> &list)
{
  list.clear();
  if (count == 0) return 0;
  const auto want = static_cast<size_t>(wanted < 0 ? 0 : wanted);
  for (int32_t c = next_bucket(top_hint); c >= 0; c = next_bucket(c - 1)) {
    const bool saturated = c == 0 || c == TOP_BUCKET;
    const int32_t h = head(c);
    for (int32_t k = nodes[h].next; k != h;) {
      const int32_t nx = nodes[k].next;
      ++steps;
      // settle runs before the mark test, so unmarked items are tidied too; item 70 is bit 6 of
      // word 2.
      if (settle(k, c) && (!marks || ((marks[k >> 5] >> (k & 31)) & 1u))) {
        list.push_back(k);
        extra += 4;
        if (!saturated && list.size() >= want) return static_cast<int32_t>(list.size());
      }
      k = nx;
    }
    if (list.size() >= want) break;
  }
  return static_cast<int32_t>(list.size());
}

int32_t bqueue::bucket_items(int32_t from, std::vector<int32_t> &list)
{
  list.clear();
  if (count == 0) return -1;
  // Items that settle lowers join a ring further down, so going on from c - 1 still meets them.
  for (int32_t c = next_bucket(std::min<int32_t>(from, top_hint)); c >= 0; c = next_bucket(c - 1)) {
    const int32_t h = head(c);
    for (int32_t k = nodes[h].next; k != h;) {
      const int32_t nx = nodes[k].next;
      ++steps;
      if (settle(k, c)) list.push_back(k);
      k = nx;
    }
    if (!list.empty()) return c;
  }
  return -1;
}

void bqueue::charge()
{
  // Without a tick counter the gathered work is simply dropped.
  if (ticks) *ticks += static_cast<int64_t>(64 * steps + extra);
  steps = extra = 0;
}
