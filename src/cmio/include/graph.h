// The coloured graph of the symmetry detection and the search for
// generators of its colour-preserving automorphisms.
//
// The search individualizes and refines on one ordered partition that is
// changed in place and undone through its split stack. Refinement is
// equitable (each splitter cell splits every cell by the number of
// neighbours its vertices have in it; singletons first, Hopcroft's rule for
// the pieces queued) and leaves a trace of its splits. The first path takes
// the smallest vertex of the first cell of two or more vertices at every
// level down to a discrete partition, the first leaf. Every other node
// tries the vertices of its cell in ascending order, at first-path levels
// only the smallest of each orbit found so far; a branch whose trace leaves
// the first leaf's is cut, and a leaf with the first leaf's trace maps the
// first leaf onto it position by position. That map is kept as a generator
// only when it preserves the colours and every edge and moves a relevant
// vertex; after one, the search goes back to the deepest first-path level.
#ifndef ZOLMA_CMIO_GRAPH_H
#define ZOLMA_CMIO_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "cmio/include/orbitalpartition.h"

struct ZLMI_symgraph {
  std::vector<std::vector<int32_t>> adj;
};

int32_t ZLMI_symgraph_addvertex(ZLMI_symgraph *g);
void ZLMI_symgraph_addedge(ZLMI_symgraph *g, int32_t a, int32_t b);
int32_t ZLMI_symgraph_getnumvertices(const ZLMI_symgraph &g);

// A cell of the ordered partition, known by its first position.
struct ZLMI_symcell {
  int32_t size = 0;
  char inqueue = 0;
  std::vector<int32_t> touched;  // vertices counted by the current splitter
};

// An ordered partition of the vertices, changed in place: every split is
// stacked (the first position of the new cell) and undone in reverse order.
struct ZLMI_sympartition {
  int32_t n = 0;
  std::vector<int32_t> elem, pos;   // vertex at each position, position of each vertex
  std::vector<int32_t> cell;        // first position of each vertex's cell
  std::vector<ZLMI_symcell> cells;  // by first position
  std::vector<int32_t> splits;
  int32_t numsingletons = 0;
  std::deque<int32_t> queue;  // cells that still split others
  std::vector<int32_t> count, piececount;
};

// A node of the search: the cell of target is the one whose vertices it
// individualizes in turn; last is the latest of them (-1 before the first).
struct ZLMI_symnode {
  int32_t target, last;
  size_t splitdepth, tracelength;
  char orbitpruned, done;
};

// One cell of all n vertices.
void ZLMI_sympartition_init(ZLMI_sympartition *p, int32_t n);
// Splits cell c at offset a (0 < a < size); returns the new cell's first
// position.
int32_t ZLMI_sympartition_split(ZLMI_sympartition *p, int32_t c, int32_t a);
// Undoes the splits past the first depth ones.
void ZLMI_sympartition_backtrack(ZLMI_sympartition *p, size_t depth);
// Gives v a cell of its own at the end of its cell's range; returns it.
int32_t ZLMI_sympartition_individualize(ZLMI_sympartition *p, int32_t v);
// Moves the touched vertices of cell c behind its untouched ones.
void ZLMI_sympartition_splittouched(ZLMI_sympartition *p, int32_t c);
// Splits cell c by the counts of its vertices, untouched ones first, then
// by ascending count; pieces gets c and the new cells in position order.
void ZLMI_sympartition_splitbycount(ZLMI_sympartition *p, int32_t c, std::vector<int32_t> *pieces,
                                    int64_t *work);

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
