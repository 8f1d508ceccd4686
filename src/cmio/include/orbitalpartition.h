// Orbits of a permutation group given by generators: a union-find over the
// points, joined along every generator's moves.
#ifndef ZOLMA_CMIO_ORBITALPARTITION_H
#define ZOLMA_CMIO_ORBITALPARTITION_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZLMI_orbitalpartition {
  std::vector<int32_t> parent, size;
};

// n singleton orbits.
void ZLMI_orbitalpartition_init(ZLMI_orbitalpartition *op, int32_t n);
// The smallest point of v's orbit stands for the orbit.
int32_t ZLMI_orbitalpartition_find(ZLMI_orbitalpartition *op, int32_t v);
bool ZLMI_orbitalpartition_isrep(ZLMI_orbitalpartition *op, int32_t v);
int32_t ZLMI_orbitalpartition_getsize(ZLMI_orbitalpartition *op, int32_t v);
// Joins the orbits of a and b; false when they were one already.
bool ZLMI_orbitalpartition_join(ZLMI_orbitalpartition *op, int32_t a, int32_t b);

#endif
