// Chained hash table over numbered items whose names are zero-terminated
// strings in a text pool of the caller. The table stores item numbers only:
// item k's name is pool + offsets[k], and every operation takes the offsets
// and the pool, which the caller keeps unchanged while k is in the table.
// A name is held at most once; names compare byte by byte.
//
// The slot of a name is hashtabl_namehash masked to the slot count. The
// hash mixes every byte into 64 bits (FNV-1a with a final avalanche), so
// that the names of real models, which differ in a few trailing digits,
// spread over the slots; the shorter 32-bit text hash of the system
// environment gives the same value to many of them (200,000 names such as
// "FLO0A1B" fall on about 54,000 values), which makes chains long and
// every lookup slow on large files.
//
// Each item's link sits beside the full hash of its name, and each slot
// head carries half the hash of its first item, so that a walk along a
// chain compares names only where the hashes agree: a lookup that misses
// touches no text, one that hits reads one name, and one whose name heads
// its chain reads no link. Capacities above INT32_MAX are refused.
//
// Results: insert 1 (added) or 0 (number out of range, or the name is
// already held); remove 1 (removed) or 0 (number out of range, or no item
// with that name is held); contains and lookup 1 (found) or 0.
#ifndef ZOLMA_CPUB_HASHTABL_H
#define ZOLMA_CPUB_HASHTABL_H

#include <cstdint>

struct sysenvt;

struct hashtabl_link {
  int64_t next;   // the next item of the chain
  uint64_t hash;  // hashtabl_namehash of the item's name while it is held
};

struct hashtablt {
  sysenvt *env;
  int64_t nslots;        // a power of two
  int64_t mask;          // nslots - 1
  int64_t capacity;      // items are 0 .. capacity - 1; capacity ends a chain
  int64_t *heads;        // per slot: the first item of its chain (low 32 bits) and
                         // the upper 32 bits of its name hash
  hashtabl_link *links;  // per item
};

// Slots: the least power of two not below 4 * capacity * factor, at least
// 4; 2 when capacity * factor is 0. None when memory is short.
// The slot hash of a name; 0 for the empty name.
uint64_t hashtabl_namehash(const char *name);
hashtablt *hashtabl_create(sysenvt *env, int64_t capacity, int64_t factor);
void hashtabl_destroy(hashtablt **table);
int32_t hashtabl_insert(hashtablt *table, const int64_t *offsets, const char *pool, int32_t item);
// Removes the item whose name equals item's name.
int32_t hashtabl_remove(hashtablt *table, const int64_t *offsets, const char *pool, int32_t item);
int32_t hashtabl_contains(const hashtablt *table, const int64_t *offsets, const char *pool,
                          const char *name);
// Asks the processor to load the slot head of name ahead of a lookup, so
// that several lookups overlap their memory waits; no other effect.
void hashtabl_prefetch(const hashtablt *table, const char *name);
// 1 and *item when found; 0 with *item untouched.
int32_t hashtabl_lookup(const hashtablt *table, const int64_t *offsets, const char *pool,
                        const char *name, int32_t *item);

#endif
