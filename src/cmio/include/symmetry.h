// Symmetries of a linear mixed-integer problem: permutations of the
// variables, with a matching permutation of the rows, that map the bounds,
// types, costs, row sides and coefficients onto themselves.
//
// The problem becomes a coloured graph: a vertex per variable (coloured by
// type, bounds and cost), a vertex per row (coloured by its sides) and a
// vertex per coefficient (coloured by its value) joined to its variable and
// its row. The generators found on the graph are checked once more on the
// problem itself, so every generator the record keeps is a symmetry.
#ifndef ZOLMA_CMIO_SYMMETRY_H
#define ZOLMA_CMIO_SYMMETRY_H

#include <cstdint>
#include <utility>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/symcomponent.h"

// A generator over the whole problem, in variable ids and row ids.
struct ZLMI_symprobperm {
  std::vector<int32_t> varimage;  // image of each variable
  std::vector<int32_t> rowimage;  // image of each row
};

struct ZLMI_symmetry {
  std::vector<ZLMI_symprobperm> generators;
  std::vector<int32_t>
      path;  // the search's first path: a variable per level, -1 for other vertices
  std::vector<int32_t> orbit;  // per variable, the smallest variable of its orbit
  double factor = 0.0;         // share of the variables in an orbit of two or more
  int64_t work = 0;            // refinement work of the detection

  // Components of the generators, and per variable id its local index in
  // its component and the component's number (-1 for none).
  std::vector<ZLMI_symcomponent> components;
  std::vector<int32_t> localindex;
  std::vector<int32_t> componentof;
  // Orbitope membership per variable id: the id of the orbitope holding it
  // and its row there, -1 for none; made on the first registration.
  std::vector<int32_t> orbitopeof;
  std::vector<int32_t> orbitoperow;
  int32_t nextcomponent = 0;
  char branching = 1;    // symmetry branching stays on while set
  char integeronly = 1;  // only integer variables are relevant to the search
  int64_t worklimit = 0;
  int32_t orbitopelevel = 0;  // 0 no orbitope detection; 1 and 2 classification variants
};

// The work limit of a symmetry level (settings' symmetrylevel, 0 to 4) and
// whether only integer variables count; false for a level outside 0..4.
bool ZLMI_symmetry_levellimits(int32_t level, int64_t *worklimit, bool *integeronly);

// Fills the record for the problem at the settings' symmetry level. Level
// 0, a level outside 0..4 and a problem with nonlinear parts give an empty
// record. Returns the number of generators.
int32_t ZLMI_symmetry_detect(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_symmetry *sym);

// Symmetry-breaking pairs (v, u), each meaning x_u <= x_v. Order the
// variables by the first path, the others after them; every solution has a
// symmetric image that is lexicographically largest in its orbit, and that
// image satisfies x_v >= x_u for the path variable v of each level and each
// u in v's orbit under the generators of that level and deeper ones (they
// fix the path above the level, so v is the first variable they move). At
// most limit pairs, for integer v only.
void ZLMI_symmetry_leaderpairs(const ZLMI_prob &p, const ZLMI_symmetry &sym, int32_t limit,
                               std::vector<std::pair<int32_t, int32_t>> *pairs);

// Appends the rows x_u - x_v <= 0 of the pairs to the problem.
void ZLMI_symmetry_addrows(ZLMI_prob *p, const std::vector<std::pair<int32_t, int32_t>> &pairs);

// Whether the permutations map the problem onto itself.
bool ZLMI_symmetry_isproblemsymmetry(const ZLMI_prob &p, const ZLMI_symprobperm &g);

#endif
