// Symmetry components: groups of generators that move disjoint sets of
// variables, each generator kept as a compact permutation of its
// component's own variables and rows.
#ifndef ZOLMA_CMIO_SYMCOMPONENT_H
#define ZOLMA_CMIO_SYMCOMPONENT_H

#include <cstdint>
#include <vector>

#include "cmio/include/orbitope.h"

// A set of variable ids whose visits walk only its non-zero words.
struct ZLMI_sparsebitset {
  int64_t numbits = 0;
  int64_t numwords = 0;
  std::vector<uint64_t> words;
  std::vector<int64_t> nonzero;  // indices of the non-zero words, in the order they became so
};

// A generator in component-local indices; variables and rows it fixes map
// to themselves.
struct ZLMI_symgenerator {
  std::vector<int32_t> varperm;
  std::vector<int32_t> rowperm;
  std::vector<int32_t> varinv;  // inverse of varperm
};

struct ZLMI_symcomponent {
  int32_t numvar = 0;  // variables the component moves
  int32_t numrow = 0;  // rows its generators move
  std::vector<ZLMI_symgenerator> generators;
  std::vector<int32_t> variables;  // variable ids by local index, ascending
  std::vector<int32_t> rows;       // row ids by local index
  ZLMI_sparsebitset moved;         // variable ids its generators move, while grouping
  char allcontinuous = 0;
  char alllinear = 1;
  int32_t number = -1;
  std::vector<char> touched;  // one byte per job, set when a variable of the component changes
  std::vector<ZLMI_orbitope> orbitopes;
  char hasorbitopes = 0;  // keeps an orbitope of a propagated kind
};

#endif
