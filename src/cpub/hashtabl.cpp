// Name hash table (see hashtabl.h). A name is looked for from its home
// slot on to the first free slot; a slot agrees with a name when the
// length, the hash tag and the first bytes agree, and a name longer than
// the key bytes is then compared in the text from the key's end on.
#include "cpub/hashtabl.h"

#include "cpub/sysenv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int64_t kMinSlots = 4;

int64_t slotcount(int64_t capacity, int64_t factor)
{
  if (capacity <= 0 || factor <= 0) return kMinSlots;
  constexpr int64_t kMaxSlots = int64_t{1} << 60;
  if (capacity > kMaxSlots / 2 / factor) return -1;
  const int64_t want = 2 * capacity * factor;
  int64_t slots = kMinSlots;
  while (slots < want) slots *= 2;
  return slots;
}

constexpr uint64_t kBasis = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;

uint64_t avalanche(uint64_t h)
{
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// A name as the table sees it: its hash, its length and the slot it would
// fill (item left empty).
struct probe {
  uint64_t hash;
  uint64_t length;
  hashtabl_slot want;
};

probe describe(const char *name)
{
  probe p{};
  p.want.item = HASHTABL_EMPTY;
  uint64_t h = kBasis, n = 0;
  for (const char *c = name; *c; ++c, ++n) {
    h ^= static_cast<unsigned char>(*c);
    h *= kPrime;
    if (n < HASHTABL_KEYBYTES) p.want.key[n] = *c;
  }
  p.hash = n == 0 ? 0 : avalanche(h);
  p.length = n;
  p.want.length = static_cast<uint8_t>(std::min<uint64_t>(n, 255));
  p.want.tag = static_cast<uint8_t>(p.hash >> 56);
  return p;
}

// The name's hash of a held slot: from the key when it holds the whole
// name, else from the text.
uint64_t slothash(const hashtabl_slot &s, const int64_t *offsets, const char *pool)
{
  if (s.length > HASHTABL_KEYBYTES) return hashtabl_namehash(pool + offsets[s.item]);
  if (s.length == 0) return 0;
  uint64_t h = kBasis;
  for (int32_t k = 0; k < s.length; ++k) {
    h ^= static_cast<unsigned char>(s.key[k]);
    h *= kPrime;
  }
  return avalanche(h);
}

bool agrees(const hashtabl_slot &s, const probe &p, const int64_t *offsets, const char *pool,
            const char *name)
{
  if (s.length != p.want.length || s.tag != p.want.tag ||
      std::memcmp(s.key, p.want.key, HASHTABL_KEYBYTES) != 0)
    return false;
  return p.length <= HASHTABL_KEYBYTES ||
         std::strcmp(pool + offsets[s.item] + HASHTABL_KEYBYTES, name + HASHTABL_KEYBYTES) == 0;
}

// The slot holding name, or the free slot where it would go; *held tells
// which. A free slot always exists: at most half the slots are used.
int64_t findslot(const hashtablt *t, const probe &p, const int64_t *offsets, const char *pool,
                 const char *name, bool *held)
{
  for (int64_t k = static_cast<int64_t>(p.hash) & t->mask;; k = (k + 1) & t->mask) {
    const hashtabl_slot &s = t->slots[k];
    if (s.item == HASHTABL_EMPTY) {
      *held = false;
      return k;
    }
    if (agrees(s, p, offsets, pool, name)) {
      *held = true;
      return k;
    }
  }
}

// Puts a slot of a name not held into the first free slot from its home.
void place(hashtabl_slot *slots, int64_t mask, uint64_t hash, const hashtabl_slot &s)
{
  int64_t k = static_cast<int64_t>(hash) & mask;
  while (slots[k].item != HASHTABL_EMPTY) k = (k + 1) & mask;
  slots[k] = s;
}

hashtabl_slot *freeslots(sysenvt *env, int64_t n)
{
  hashtabl_slot *slots = SYSENV_ALLOC(env, n, hashtabl_slot);
  if (!slots) return nullptr;
  hashtabl_slot empty{};
  empty.item = HASHTABL_EMPTY;
  std::fill(slots, slots + n, empty);
  return slots;
}

bool inrange(const hashtablt *t, int32_t item) { return item >= 0 && item < t->capacity; }

}  // namespace

uint64_t hashtabl_namehash(const char *name)
{
  if (!name || name[0] == '\0') return 0;
  uint64_t h = kBasis;
  for (const char *c = name; *c; ++c) {
    h ^= static_cast<unsigned char>(*c);
    h *= kPrime;
  }
  return avalanche(h);
}

hashtablt *hashtabl_create(sysenvt *env, int64_t capacity, int64_t factor)
{
  const int64_t slots = slotcount(capacity, factor);
  // Items are 32-bit numbers: a larger capacity could not be used.
  if (slots < 0 || capacity > INT32_MAX) return nullptr;
  hashtablt *t = SYSENV_CALLOC(env, 1, hashtablt);
  if (!t) return nullptr;
  t->env = env;
  t->nslots = slots;
  t->mask = slots - 1;
  t->capacity = std::max<int64_t>(capacity, 0);
  t->slots = freeslots(env, slots);
  if (!t->slots) {
    hashtabl_destroy(&t);
    return nullptr;
  }
  return t;
}

void hashtabl_destroy(hashtablt **table)
{
  hashtablt *t = *table;
  if (!t) return;
  if (t->slots) SYSENV_FREE(t->env, t->slots);
  SYSENV_FREE(t->env, t);
  *table = nullptr;
}

int32_t hashtabl_resize(hashtablt *t, const int64_t *offsets, const char *pool, int64_t capacity)
{
  const int64_t n = slotcount(capacity, 1);
  if (n < 0 || capacity > INT32_MAX) return 0;
  if (n != t->nslots) {
    hashtabl_slot *slots = freeslots(t->env, n);
    if (!slots) return 0;
    for (int64_t k = 0; k < t->nslots; ++k) {
      const hashtabl_slot &s = t->slots[k];
      if (s.item != HASHTABL_EMPTY) place(slots, n - 1, slothash(s, offsets, pool), s);
    }
    SYSENV_FREE(t->env, t->slots);
    t->slots = slots;
    t->nslots = n;
    t->mask = n - 1;
  }
  t->capacity = std::max<int64_t>(capacity, 0);
  return 1;
}

int32_t hashtabl_insert(hashtablt *t, const int64_t *offsets, const char *pool, int32_t item)
{
  if (!inrange(t, item) || 2 * (t->count + 1) > t->nslots) return 0;
  const char *name = pool + offsets[item];
  const probe p = describe(name);
  bool held = false;
  const int64_t k = findslot(t, p, offsets, pool, name, &held);
  if (held) return 0;
  t->slots[k] = p.want;
  t->slots[k].item = static_cast<uint32_t>(item);
  ++t->count;
  return 1;
}

int32_t hashtabl_remove(hashtablt *t, const int64_t *offsets, const char *pool, int32_t item)
{
  if (!inrange(t, item)) return 0;
  const char *name = pool + offsets[item];
  bool held = false;
  int64_t hole = findslot(t, describe(name), offsets, pool, name, &held);
  if (!held) return 0;
  // Followers whose home is not between the hole and themselves move back
  // into the hole, so that every held name stays reachable from its home.
  t->slots[hole].item = HASHTABL_EMPTY;
  for (int64_t k = (hole + 1) & t->mask; t->slots[k].item != HASHTABL_EMPTY;
       k = (k + 1) & t->mask) {
    const int64_t home = static_cast<int64_t>(slothash(t->slots[k], offsets, pool)) & t->mask;
    const bool stays = hole < k ? home > hole && home <= k : home > hole || home <= k;
    if (stays) continue;
    t->slots[hole] = t->slots[k];
    t->slots[k].item = HASHTABL_EMPTY;
    hole = k;
  }
  --t->count;
  return 1;
}

int32_t hashtabl_contains(const hashtablt *t, const int64_t *offsets, const char *pool,
                          const char *name)
{
  bool held = false;
  findslot(t, describe(name), offsets, pool, name, &held);
  return held ? 1 : 0;
}

void hashtabl_prefetch(const hashtablt *t, const char *name)
{
  __builtin_prefetch(&t->slots[hashtabl_namehash(name) & static_cast<uint64_t>(t->mask)]);
}

int32_t hashtabl_lookup(const hashtablt *t, const int64_t *offsets, const char *pool,
                        const char *name, int32_t *item)
{
  bool held = false;
  const int64_t k = findslot(t, describe(name), offsets, pool, name, &held);
  if (!held) return 0;
  *item = static_cast<int32_t>(t->slots[k].item);
  return 1;
}
