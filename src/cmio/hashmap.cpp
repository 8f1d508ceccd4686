// The chained hash map of the mixed-integer optimizer and the hash of the
// variable-pair keys of the quadratic reformulation.
#include "cmio/include/hashmap.h"

#include <cstdlib>
#include <cstring>

#include "cmio/include/miores.h"

namespace {

// Keys and values are held as bare pointers in singly linked nodes; a lookup reduces the caller's
// hash modulo the bucket count and walks that chain with the caller's equality test. Insertion
// overwrites a match or prepends a node, then doubles the table once the load passes the limit.
// Keys that compare equal must hash equally, and a stored key must stay alive and unchanged,
// because later lookups and growth read it again.
constexpr uint32_t initialbuckets = 16;
constexpr double maxload = 0.75;

// Doubles the bucket array and moves every node, chains taken from their
// heads, to the head of its new bucket.
int32_t grow(ZLMI_hashmap *map)
{
  const uint32_t newcount = map->numbuckets * 2;
  // Nothing has moved yet, so a failure here leaves the old table intact and usable.
  auto *fresh = static_cast<ZLMI_slist **>(std::calloc(newcount, sizeof(ZLMI_slist *)));
  if (!fresh) return ZLMI_RES_ERR_SPACE;
  for (uint32_t b = 0; b < map->numbuckets; ++b) {
    ZLMI_slist *node = map->buckets[b];
    while (node) {
      ZLMI_slist *next = node->next;
      // A hash of 21 sits in bucket 5 of 16 and moves to bucket 21 of 32.
      const uint32_t nb = map->hash(node->key) % newcount;
      node->next = fresh[nb];
      fresh[nb] = node;
      node = next;
    }
  }
  std::free(map->buckets);
  map->buckets = fresh;
  map->numbuckets = newcount;
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_hashmap_create(int (*equal)(const void *, const void *),
                            uint32_t (*hash)(const void *), ZLMI_hashmap **out)
{
  *out = nullptr;
  auto *map = static_cast<ZLMI_hashmap *>(std::malloc(sizeof(ZLMI_hashmap)));
  if (!map) return ZLMI_RES_ERR_SPACE;
  map->buckets = static_cast<ZLMI_slist **>(std::calloc(initialbuckets, sizeof(ZLMI_slist *)));
  if (!map->buckets) {
    std::free(map);
    return ZLMI_RES_ERR_SPACE;
  }
  map->numbuckets = initialbuckets;
  map->count = 0;
  map->equal = equal;
  map->hash = hash;
  *out = map;
  return ZLMI_RES_OK;
}

void ZLMI_hashmap_free(ZLMI_hashmap **map)
{
  // Only the nodes and the table are released; keys and values stay with the caller.
  if (!map || !*map) return;
  ZLMI_hashmap *m = *map;
  for (uint32_t b = 0; b < m->numbuckets; ++b) {
    ZLMI_slist *node = m->buckets[b];
    while (node) {
      ZLMI_slist *next = node->next;
      std::free(node);
      node = next;
    }
  }
  std::free(m->buckets);
  std::free(m);
  *map = nullptr;
}

// Returns the address of the value slot, so a stored null differs from a missing key. Growth
// relinks nodes without reallocating them, so the address survives it.
void **ZLMI_hashmap_find(const ZLMI_hashmap *map, const void *key)
{
  for (ZLMI_slist *node = map->buckets[map->hash(key) % map->numbuckets]; node; node = node->next)
    if (map->equal(node->key, key)) return &node->value;
  return nullptr;
}

int32_t ZLMI_hashmap_insert(ZLMI_hashmap *map, const void *key, void *value)
{
  ZLMI_slist **head = &map->buckets[map->hash(key) % map->numbuckets];
  ZLMI_slist *node = *head;
  while (node && !map->equal(node->key, key)) node = node->next;
  if (node) {
    // The key pointer is replaced too, so the map no longer refers to the earlier key object.
    node->key = key;
    node->value = value;
  } else {
    node = static_cast<ZLMI_slist *>(std::malloc(sizeof(ZLMI_slist)));
    if (!node) return ZLMI_RES_ERR_SPACE;
    node->key = key;
    node->value = value;
    node->next = *head;
    *head = node;
    ++map->count;
  }
  // With 16 buckets, 12 entries give exactly 0.75 and stay; the 13th gives 0.8125 and grows the
  // table.
  if (static_cast<double>(map->count) / static_cast<double>(map->numbuckets) > maxload)
    return grow(map);
  return ZLMI_RES_OK;
}

// The pair is ordered: (2, 5) and (5, 2) are different keys.
int ZLMI_qterm_keyequal(const void *a, const void *b)
{
  const auto *x = static_cast<const ZLMI_pairkey *>(a);
  const auto *y = static_cast<const ZLMI_pairkey *>(b);
  return x->i == y->i && x->j == y->j;
}

uint32_t ZLMI_qterm_keyhash(const void *key)
{
  // The bytes as stored on this little-endian platform: i's four from the
  // least significant, then j's.
  unsigned char bytes[sizeof(ZLMI_pairkey)];
  std::memcpy(bytes, key, sizeof bytes);
  uint32_t h = 0;
  for (unsigned char byte : bytes) {
    // Bytes are sign-extended: 0xFF adds 0xFFFFFFFF, which is minus one modulo 2^32, not 255.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}
