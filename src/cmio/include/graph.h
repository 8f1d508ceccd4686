// The coloured graph of the symmetry detection and the search for
// generators of its colour-preserving automorphisms.
//
// The search individualizes and refines: the colouring is refined to an
// equitable one (a vertex's new colour is its old colour with the multiset
// of its neighbours' colours, numbered in sorted order, so that the result
// does not depend on vertex numbers), then the smallest vertex of the first
// cell of two or more vertices gets a colour of its own, and so on down to a
// discrete colouring, the first leaf. At every level of that first path,
// each other vertex of the level's cell not yet in the chosen vertex's orbit
// is individualized instead and the path continued by the same rule; the
// leaf reached maps the first leaf onto it colour by colour, and the map is
// kept as a generator only when it preserves the colours and every edge and
// moves a relevant vertex. A generator is therefore always an automorphism;
// a group whose leaves need deeper backtracking may be found only in part.
#ifndef ZOLMA_CMIO_GRAPH_H
#define ZOLMA_CMIO_GRAPH_H

#include <cstdint>
#include <vector>

#include "cmio/include/orbitalpartition.h"

struct ZLMI_symgraph {
  std::vector<std::vector<int32_t>> adj;
};

int32_t ZLMI_symgraph_addvertex(ZLMI_symgraph *g);
void ZLMI_symgraph_addedge(ZLMI_symgraph *g, int32_t a, int32_t b);
int32_t ZLMI_symgraph_getnumvertices(const ZLMI_symgraph &g);

// A generator: the image of every vertex, and the level of the first path
// it was found at; it fixes every vertex individualized above that level.
struct ZLMI_symperm {
  std::vector<int32_t> image;
  int32_t level = 0;
};

// Generators of the automorphisms that keep the colours, each moving at
// least one relevant vertex, the orbits of all vertices under them, and the
// first path's individualized vertex at each level.
// work grows by the refinement effort (one unit per adjacency entry read);
// once it passes worklimit, or the first path grows too long to keep, the
// search ends with the generators found so far.
void ZLMI_symgraph_findgenerators(const ZLMI_symgraph &g, const std::vector<int32_t> &colour,
                                  const std::vector<char> &relevant, int64_t worklimit,
                                  int64_t *work, std::vector<ZLMI_symperm> *generators,
                                  ZLMI_orbitalpartition *orbits, std::vector<int32_t> *path);

// Whether perm keeps the colours and maps every edge onto an edge.
bool ZLMI_symgraph_isautomorphism(const ZLMI_symgraph &g, const std::vector<int32_t> &colour,
                                  const std::vector<int32_t> &perm);

#endif
