// Orbits of a permutation group given by generators: a partition of the
// points 0..n-1 into classes, each kept as a list of nodes from a head
// node that holds the class's smallest point and its size.
#ifndef ZOLMA_CMIO_ORBITALPARTITION_H
#define ZOLMA_CMIO_ORBITALPARTITION_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZLMI_orbitalpartition {
  int32_t n = 0;
  std::vector<int32_t> slot;  // per point, the head node of its class
  // Per node: the point it holds, the next node of its class (-1 ends the
  // list) and the class size (in the head node only, 0 elsewhere).
  std::vector<int32_t> id, next, size;
};

// n singleton orbits.
void ZLMI_orbitalpartition_init(ZLMI_orbitalpartition *op, int32_t n);
// A new partition of n singleton orbits in *out; ZLMI_RES_ERR_SPACE (with
// *out null) when out of space.
int32_t ZLMI_orbitalpartition_create(int32_t n, ZLMI_orbitalpartition **out);
// Frees the partition and nulls the pointer; nothing for null.
void ZLMI_orbitalpartition_free(ZLMI_orbitalpartition **op);
// The smallest point of v's orbit stands for the orbit.
int32_t ZLMI_orbitalpartition_getrep(const ZLMI_orbitalpartition *op, int32_t v);
bool ZLMI_orbitalpartition_same(const ZLMI_orbitalpartition *op, int32_t a, int32_t b);
bool ZLMI_orbitalpartition_isrep(const ZLMI_orbitalpartition *op, int32_t v);
int32_t ZLMI_orbitalpartition_getsize(const ZLMI_orbitalpartition *op, int32_t v);
// Writes the members of v's orbit into members (room for the orbit's
// size), the smallest first, then in list order; *count gets their number.
void ZLMI_orbitalpartition_getmembers(const ZLMI_orbitalpartition *op, int32_t v, int32_t *members,
                                      int32_t *count);
// Joins the orbits of a and b: the smaller class (a's on equal sizes) is
// spliced in behind the other's head; false when they were one already.
bool ZLMI_orbitalpartition_join(ZLMI_orbitalpartition *op, int32_t a, int32_t b);

#endif
