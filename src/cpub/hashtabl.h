// Open-addressing hash table over numbered items whose names are
// zero-terminated strings in a text pool of the caller. The table stores
// item numbers with a short copy of their names: item k's name is
// pool + offsets[k], and every operation takes the offsets and the pool,
// which the caller keeps unchanged while k is in the table. A name is held
// at most once; names compare byte by byte.
//
// The home slot of a name is hashtabl_namehash masked to the slot count;
// collisions go to the next slots (linear probing, removal by shifting the
// followers back, so that no slot is ever marked deleted). The hash mixes
// every byte into 64 bits (FNV-1a with a final avalanche), so that the
// names of real models, which differ in a few trailing digits, spread over
// the slots.
//
// Each slot keeps, beside its item, the name's length, eight more bits of
// its hash and its first HASHTABL_KEYBYTES bytes. A name of at most that
// many bytes (every name of a fixed-form MPS file, most names of real LP
// files) is decided in the slot alone: a lookup reads one cache line and
// never the text, whose random reads dominate the time of reading a large
// problem file. A longer name reads the text of the one item whose slot
// agrees with it. The table grows in place without reading the text for
// such short names.
//
// At most half the slots are used. Capacities above INT32_MAX are refused.
//
// Results: insert 1 (added) or 0 (number out of range, or the name is
// already held); remove 1 (removed) or 0 (number out of range, or no item
// with that name is held); contains and lookup 1 (found) or 0; resize 1, or
// 0 when memory is short (the table is unchanged).
#ifndef ZOLMA_CPUB_HASHTABL_H
#define ZOLMA_CPUB_HASHTABL_H

#include <cstdint>

struct sysenvt;

constexpr int32_t HASHTABL_KEYBYTES = 10;

struct hashtabl_slot {
  uint32_t item;                // HASHTABL_EMPTY when the slot is free
  uint8_t length;               // the name's length, 255 for 255 and more
  uint8_t tag;                  // bits 56-63 of the name's hash
  char key[HASHTABL_KEYBYTES];  // the name's first bytes, zero-filled
};

constexpr uint32_t HASHTABL_EMPTY = 0xffffffffu;

struct hashtablt {
  sysenvt *env;
  int64_t nslots;    // a power of two
  int64_t mask;      // nslots - 1
  int64_t capacity;  // items are 0 .. capacity - 1
  int64_t count;     // items held
  hashtabl_slot *slots;
};

// The slot hash of a name; 0 for the empty name.
uint64_t hashtabl_namehash(const char *name);
// Slots: the least power of two not below 2 * capacity * factor, at least
// 4. None when memory is short.
hashtablt *hashtabl_create(sysenvt *env, int64_t capacity, int64_t factor);
void hashtabl_destroy(hashtablt **table);
// A new capacity (at least the largest item held plus one) with the items
// kept; the slots are laid out anew when their count changes.
int32_t hashtabl_resize(hashtablt *table, const int64_t *offsets, const char *pool,
                        int64_t capacity);
int32_t hashtabl_insert(hashtablt *table, const int64_t *offsets, const char *pool, int32_t item);
// Removes the item whose name equals item's name.
int32_t hashtabl_remove(hashtablt *table, const int64_t *offsets, const char *pool, int32_t item);
int32_t hashtabl_contains(const hashtablt *table, const int64_t *offsets, const char *pool,
                          const char *name);
// Asks the processor to load the home slot of name ahead of a lookup, so
// that several lookups overlap their memory waits; no other effect.
void hashtabl_prefetch(const hashtablt *table, const char *name);
// 1 and *item when found; 0 with *item untouched.
int32_t hashtabl_lookup(const hashtablt *table, const int64_t *offsets, const char *pool,
                        const char *name, int32_t *item);

#endif
