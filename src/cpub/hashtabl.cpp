// Name hash table (see hashtabl.h). The slot of a name is its 64-bit name
// hash masked to the slot count; each slot heads a chain of items linked
// through links[], the most recently inserted first, each link carrying the
// hash of its item's name.
#include "cpub/hashtabl.h"

#include "cpub/sysenv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

int64_t slotcount(int64_t capacity, int64_t factor)
{
  if (capacity <= 0 || factor <= 0) return 2;
  constexpr int64_t kMaxSlots = int64_t{1} << 60;
  if (capacity > kMaxSlots / 4 / factor) return -1;
  int64_t want = 4 * capacity * factor;
  int64_t slots = 4;
  while (slots < want) slots *= 2;
  return slots;
}

// A slot head packs the chain's first item (low 32 bits, the capacity when
// the chain is empty) with the upper half of that item's name hash, so that
// a lookup whose name sits first in its chain, the common case at the
// table's load, reads no link.
constexpr uint64_t kItemBits = 0xffffffffull;

int64_t packhead(int64_t item, uint64_t hash)
{
  return static_cast<int64_t>((hash & ~kItemBits) | static_cast<uint64_t>(item));
}
int64_t headitem(int64_t head)
{
  return static_cast<int64_t>(static_cast<uint64_t>(head) & kItemBits);
}

int64_t *slothead(const hashtablt *t, uint64_t hash)
{
  return &t->heads[hash & static_cast<uint64_t>(t->mask)];
}

bool named(const int64_t *offsets, const char *pool, int64_t item, const char *name)
{
  return std::strcmp(pool + offsets[item], name) == 0;
}

// The item of the chain of hash whose name equals name, or capacity when
// there is none; *before is its predecessor in the chain (capacity for the
// first item). Names are compared only where the stored hashes agree.
int64_t findname(const hashtablt *t, const int64_t *offsets, const char *pool, const char *name,
                 uint64_t hash, int64_t *before)
{
  const int64_t head = *slothead(t, hash);
  int64_t item = headitem(head);
  int64_t previous = t->capacity;
  if (item != t->capacity && ((static_cast<uint64_t>(head) ^ hash) & ~kItemBits) == 0 &&
      named(offsets, pool, item, name)) {
    if (before) *before = previous;
    return item;
  }
  while (item != t->capacity) {
    previous = item;
    item = t->links[item].next;
    if (item != t->capacity && t->links[item].hash == hash && named(offsets, pool, item, name))
      break;
  }
  if (before) *before = previous;
  return item;
}

bool inrange(const hashtablt *t, int32_t item) { return item >= 0 && item < t->capacity; }

}  // namespace

uint64_t hashtabl_namehash(const char *name)
{
  if (!name || name[0] == '\0') return 0;
  uint64_t h = 14695981039346656037ull;
  for (const char *c = name; *c; ++c) {
    h ^= static_cast<unsigned char>(*c);
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

hashtablt *hashtabl_create(sysenvt *env, int64_t capacity, int64_t factor)
{
  int64_t slots = slotcount(capacity, factor);
  // Items are 32-bit numbers: a larger capacity could not be used.
  if (slots < 0 || capacity > INT32_MAX) return nullptr;
  hashtablt *t = SYSENV_CALLOC(env, 1, hashtablt);
  if (!t) return nullptr;
  t->env = env;
  t->nslots = slots;
  t->mask = slots - 1;
  t->capacity = std::max<int64_t>(capacity, 0);
  t->heads = SYSENV_ALLOC(env, slots, int64_t);
  if (t->capacity > 0) t->links = SYSENV_CALLOC(env, t->capacity, hashtabl_link);
  if (!t->heads || (t->capacity > 0 && !t->links)) {
    hashtabl_destroy(&t);
    return nullptr;
  }
  std::fill(t->heads, t->heads + slots, packhead(t->capacity, 0));
  return t;
}

void hashtabl_destroy(hashtablt **table)
{
  hashtablt *t = *table;
  if (!t) return;
  if (t->links) SYSENV_FREE(t->env, t->links);
  if (t->heads) SYSENV_FREE(t->env, t->heads);
  SYSENV_FREE(t->env, t);
  *table = nullptr;
}

int32_t hashtabl_insert(hashtablt *t, const int64_t *offsets, const char *pool, int32_t item)
{
  if (!inrange(t, item)) return 0;
  const char *name = pool + offsets[item];
  const uint64_t hash = hashtabl_namehash(name);
  if (findname(t, offsets, pool, name, hash, nullptr) != t->capacity) return 0;
  int64_t *head = slothead(t, hash);
  t->links[item] = {headitem(*head), hash};
  *head = packhead(item, hash);
  return 1;
}

int32_t hashtabl_remove(hashtablt *t, const int64_t *offsets, const char *pool, int32_t item)
{
  if (!inrange(t, item)) return 0;
  const char *name = pool + offsets[item];
  const uint64_t hash = hashtabl_namehash(name);
  int64_t before = t->capacity;
  const int64_t found = findname(t, offsets, pool, name, hash, &before);
  if (found == t->capacity) return 0;
  const int64_t next = t->links[found].next;
  if (before != t->capacity)
    t->links[before].next = next;
  else
    *slothead(t, hash) = packhead(next, next != t->capacity ? t->links[next].hash : 0);
  return 1;
}

int32_t hashtabl_contains(const hashtablt *t, const int64_t *offsets, const char *pool,
                          const char *name)
{
  return findname(t, offsets, pool, name, hashtabl_namehash(name), nullptr) != t->capacity;
}

void hashtabl_prefetch(const hashtablt *t, const char *name)
{
  __builtin_prefetch(slothead(t, hashtabl_namehash(name)));
}

int32_t hashtabl_lookup(const hashtablt *t, const int64_t *offsets, const char *pool,
                        const char *name, int32_t *item)
{
  const int64_t found = findname(t, offsets, pool, name, hashtabl_namehash(name), nullptr);
  if (found == t->capacity) return 0;
  *item = static_cast<int32_t>(found);
  return 1;
}
