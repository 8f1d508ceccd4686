// Symmetry components: groups of generators that move disjoint sets of
// variables, each generator kept as a compact permutation of its
// component's own variables and rows.
#ifndef ZOLMA_CMIO_SYMCOMPONENT_H
#define ZOLMA_CMIO_SYMCOMPONENT_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/orbitope.h"

// A generator over the whole problem, in variable ids and row ids.
struct ZLMI_symprobperm {
  std::vector<int32_t> varimage;  // image of each variable
  std::vector<int32_t> rowimage;  // image of each row
};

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
  // Problem-wide generators grouped here, a stack while grouping; empty
  // once the compact form is built.
  std::vector<ZLMI_symprobperm> pending;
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

// The sets work on ids below the number of bits given at construction;
// the operations on two sets need sets of one size.
void ZLMI_sparsebitset_init(ZLMI_sparsebitset *set, int64_t numbits);
void ZLMI_sparsebitset_set(ZLMI_sparsebitset *set, int64_t bit);
bool ZLMI_sparsebitset_test(const ZLMI_sparsebitset &set, int64_t bit);
// Clears every set bit and empties the list of non-zero words.
void ZLMI_sparsebitset_clear(ZLMI_sparsebitset *set);
int64_t ZLMI_sparsebitset_count(const ZLMI_sparsebitset &set);
bool ZLMI_sparsebitset_intersects(const ZLMI_sparsebitset &set, const ZLMI_sparsebitset &other);
// ORs other into set.
void ZLMI_sparsebitset_merge(ZLMI_sparsebitset *set, const ZLMI_sparsebitset &other);
// The set's ids in ascending order.
void ZLMI_sparsebitset_members(const ZLMI_sparsebitset &set, std::vector<int32_t> *ids);
void ZLMI_sparsebitset_release(ZLMI_sparsebitset *set);

// A generator of numvar variables and numrow rows with both permutations
// the identity; the inverse is left empty for the caller.
void ZLMI_symgenerator_create(int32_t numvar, int32_t numrow, ZLMI_symgenerator *g);

struct ZLMI_symmetry;

// An empty component whose moved set spans the record's variable ids; it
// takes the record's next component number.
ZLMI_symcomponent ZLMI_symcomponent_create(ZLMI_symmetry *sym);
// Pushes generator index of the list on the component's pending stack
// (the list's last entry takes its place) and merges its moved set in.
void ZLMI_symcomponent_addperm(ZLMI_symcomponent *c, std::vector<ZLMI_symprobperm> *list,
                               size_t index, const ZLMI_sparsebitset &set);
// Releases everything the component holds.
void ZLMI_symcomponent_clear(ZLMI_symcomponent *c);

// The generators of the component, from the top of its stack down, that
// map every moved integer variable onto one whose lower bound lb holds
// the same value within the comparison tolerance.
void ZLMI_symcomponent_getstabilizers(const ZLMI_symcomponent &c, const ZLMI_settings &s,
                                      const ZLMI_prob &p, const double *lb,
                                      std::vector<const ZLMI_symgenerator *> *list);

#endif
