// Name hash table (see hashtabl.h). The slot of a name is its 64-bit name
// hash masked to the slot count; each slot heads a chain of items linked
// through links[], the most recently inserted first.
#include "cpub/hashtabl.h"

#include "cpub/sysenv.h"

#include <algorithm>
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

int64_t slotof(const hashtablt *t, const char *name)
{
  return static_cast<int64_t>(hashtabl_namehash(name) & static_cast<uint64_t>(t->mask));
}

// The first item of name's chain with that name, and the link that points
// to it (the slot head or a predecessor's link); capacity when absent.
int64_t findname(const hashtablt *t, const int64_t *offsets, const char *pool, const char *name,
                 int64_t **pointer)
{
  int64_t *at = &t->heads[slotof(t, name)];
  while (*at != t->capacity && std::strcmp(pool + offsets[*at], name) != 0) at = &t->links[*at];
  if (pointer) *pointer = at;
  return *at;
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
  if (slots < 0) return nullptr;
  hashtablt *t = SYSENV_CALLOC(env, 1, hashtablt);
  if (!t) return nullptr;
  t->env = env;
  t->nslots = slots;
  t->mask = slots - 1;
  t->capacity = std::max<int64_t>(capacity, 0);
  t->heads = SYSENV_ALLOC(env, slots, int64_t);
  if (t->capacity > 0) t->links = SYSENV_CALLOC(env, t->capacity, int64_t);
  if (!t->heads || (t->capacity > 0 && !t->links)) {
    hashtabl_destroy(&t);
    return nullptr;
  }
  std::fill(t->heads, t->heads + slots, t->capacity);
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
  if (findname(t, offsets, pool, name, nullptr) != t->capacity) return 0;
  int64_t *head = &t->heads[slotof(t, name)];
  t->links[item] = *head;
  *head = item;
  return 1;
}

int32_t hashtabl_remove(hashtablt *t, const int64_t *offsets, const char *pool, int32_t item)
{
  if (!inrange(t, item)) return 0;
  int64_t *pointer;
  int64_t found = findname(t, offsets, pool, pool + offsets[item], &pointer);
  if (found == t->capacity) return 0;
  *pointer = t->links[found];
  return 1;
}

int32_t hashtabl_contains(const hashtablt *t, const int64_t *offsets, const char *pool,
                          const char *name)
{
  return findname(t, offsets, pool, name, nullptr) != t->capacity;
}

int32_t hashtabl_lookup(const hashtablt *t, const int64_t *offsets, const char *pool,
                        const char *name, int32_t *item)
{
  int64_t found = findname(t, offsets, pool, name, nullptr);
  if (found == t->capacity) return 0;
  *item = static_cast<int32_t>(found);
  return 1;
}
