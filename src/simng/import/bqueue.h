// The bucket queue of the engine's pricing loops: items 0 .. n − 1 kept in
// 136 buckets, one per binary order of magnitude of the item's score, so
// that linking, raising and taking the best item cost a few list steps.
//
// A score g ≥ 0 has the key (biased binary exponent of g) − 955; its bucket
// is the key clamped to 0 .. 135, so bucket b holds the scores in
// [2^(b−68), 2^(b−67)), bucket 0 also every smaller one (zero included) and
// bucket 135 every larger one (infinity and NaN included). The ordering is
// coarse: any item of the highest non-empty bucket is taken, oldest first;
// in the two saturated buckets, where the bucket does not order the
// scores, the item with the largest key is taken (the oldest on ties).
//
// Lowering a score and removing an item are lazy: the item only records its
// new key (a negative score records "no score") and is moved or unlinked
// when a walk meets it. An item's bucket may thus be higher than its key
// says, never lower.
//
// Work is counted in list steps (64 ticks each) and extra ticks, charged to
// the owner's tick counter by charge().
#ifndef ZOLMA_SIMNG_IMPORT_BQUEUE_H
#define ZOLMA_SIMNG_IMPORT_BQUEUE_H

#include <cstdint>
#include <vector>

struct sysenvt;

struct bqueue {
  static constexpr int32_t OFFSET = 955;  // 1023 − 68
  static constexpr int32_t BUCKETS = 136;
  static constexpr int16_t TOP_BUCKET = BUCKETS - 1;
  static constexpr int16_t NONE = -32768;  // unlinked bucket, or no valid key

  struct node {
    int32_t prev = 0, next = 0;
    int16_t bucket = NONE, key = NONE;
  };

  int64_t *ticks = nullptr;    // the owner's tick counter
  uint32_t *random = nullptr;  // the word of the randomized top (xorshift32)
  uint64_t slow_pops = 0;      // tops that looked at bucket 0 or 135
  uint64_t steps = 0;          // list steps not yet charged
  uint64_t extra = 0;          // ticks not yet charged
  int32_t n = 0;
  int16_t top_hint = 0;     // no bucket above it holds an item
  int32_t count = 0;        // items linked into a bucket
  std::vector<node> nodes;  // the items, then the head of each bucket

  // A queue of n items, all unlinked, every bucket empty; charges
  // (n + 136)·12 ticks. A negative n fails the environment's assertion.
  void init(sysenvt *sys, int32_t items, int64_t *tick_counter, uint32_t *random_word);
  // The key of a score g ≥ 0, and the bucket of a key.
  static int16_t key_of(double g);
  static int16_t bucket_of(int32_t key)
  {
    return static_cast<int16_t>(key < 0 ? 0 : (key > TOP_BUCKET ? TOP_BUCKET : key));
  }
  // Records the score g of item i: g < 0 marks it for removal; otherwise
  // its key is stored and, when its bucket lies below the key, it moves to
  // the tail of the key's bucket (linked in when it was not linked).
  void set_score(int32_t i, double g);
  void raise(int32_t i, double g) { set_score(i, g); }
  // The item to take next (it stays in the queue), or -1 when none is left.
  int32_t top() { return walk(false); }
  // As top(), each visited bucket's ring rotated by one or two places by
  // the next draw of the random word.
  int32_t top_random() { return walk(true); }
  // Lists items of the highest buckets whose bit is set in marks (every
  // item when marks is null), bucket by bucket downwards, until at least
  // wanted items are listed (a saturated bucket is always walked to its
  // end) or bucket 0 was walked. Returns their number.
  int32_t collect(const uint32_t *marks, int32_t wanted, std::vector<int32_t> &list);
  // The items of the highest non-empty bucket at or below bucket from
  // (pending removals unlinked and lowered items moved on the way), in
  // their order there; returns that bucket, or -1 when none is left. An
  // exact pricing picks its best item among them: no item of a lower
  // bucket scores higher.
  int32_t bucket_items(int32_t from, std::vector<int32_t> &list);
  // Adds 64·steps + extra to the tick counter and zeroes both.
  void charge();
  // Whether item i is linked into a bucket (a pending removal still is).
  bool linked(int32_t i) const { return nodes[i].bucket != NONE; }

private:
  int32_t head(int32_t b) const { return n + b; }
  bool empty(int32_t b) const { return nodes[head(b)].next == head(b); }
  void unlink(int32_t i);
  void append(int32_t i, int32_t b);
  // The highest non-empty bucket from b downwards, or -1.
  int32_t next_bucket(int32_t b) const;
  // Unlinks or moves item k met in bucket c when its key says so; true
  // when it stays where it is.
  bool settle(int32_t k, int32_t c);
  void rotate(int32_t b);
  int32_t walk(bool randomized);
};

#endif
