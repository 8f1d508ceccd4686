// A small chained hash map with untyped keys and values, hashed and compared
// by functions its creator supplies. The map owns its bucket array and its
// nodes; the keys and values the nodes point to stay the caller's.
//
// Buckets start at 16 and double once the load (entries per bucket) passes
// 0.75. Operations answer a ZLMI_res_e: 0, or 1 when memory runs out, in
// which case the map stays usable (see ZLMI_hashmap_insert).
#ifndef ZOLMA_CMIO_HASHMAP_H
#define ZOLMA_CMIO_HASHMAP_H

#include <cstdint>

// One node of a bucket's chain.
struct ZLMI_slist {
  ZLMI_slist *next;
  const void *key;
  void *value;
};

struct ZLMI_hashmap {
  ZLMI_slist **buckets;
  uint32_t numbuckets;
  int32_t count;
  int (*equal)(const void *, const void *);
  uint32_t (*hash)(const void *);
};

// Makes an empty map of 16 buckets; 0 or out of space.
int32_t ZLMI_hashmap_create(int (*equal)(const void *, const void *),
                            uint32_t (*hash)(const void *), ZLMI_hashmap **out);
// Frees the nodes, the buckets and the record; keys and values are left to
// their owners. A null map is ignored.
void ZLMI_hashmap_free(ZLMI_hashmap **map);
// The value slot of the key, or null when the key is absent.
void **ZLMI_hashmap_find(const ZLMI_hashmap *map, const void *key);
// Inserts key -> value, or replaces key and value of an equal key already
// present. When a new node cannot be allocated the map is unchanged; when
// only the growth fails the entry stays in the old buckets. Both answer out
// of space.
int32_t ZLMI_hashmap_insert(ZLMI_hashmap *map, const void *key, void *value);

// Keys of the quadratic reformulation: a pair of variable indices (i, j).
struct ZLMI_pairkey {
  int32_t i, j;
};
// Equality of two pair keys.
int ZLMI_qterm_keyequal(const void *a, const void *b);
// One-at-a-time hash over the eight bytes of a pair key as stored, each byte
// sign-extended.
uint32_t ZLMI_qterm_keyhash(const void *key);

#endif
