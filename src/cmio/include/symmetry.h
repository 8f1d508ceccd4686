// Symmetries of a mixed-integer problem: permutations of the variables,
// with a matching permutation of the rows, that map the bounds, types,
// costs, row sides, coefficients, cones and model implications onto
// themselves.
//
// The problem becomes a coloured graph: a vertex per variable (coloured by
// type, bounds and cost), a vertex per row (coloured by its sides), a
// vertex per cone (by its type) with one vertex per class of members that
// may trade places, the model implications as small gadgets between the
// implying and the implied variable (coloured by literal, direction and
// bound), and the coefficients as edges between variables and rows: those
// of one frequent value directly, the others through a vertex coloured by
// the value, one per value at each row (or at each column, when there are
// fewer columns). The generators
// found on the graph are checked once more on the problem itself, so every
// generator the record keeps is a symmetry.
#ifndef ZOLMA_CMIO_SYMMETRY_H
#define ZOLMA_CMIO_SYMMETRY_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/orbitalpartition.h"
#include "cmio/include/symcomponent.h"

struct ZLMI_symmetry {
  int32_t numvar = 0, numcon = 0;  // the problem's variable-id and row-id spaces
  std::vector<int32_t> orbit;      // per variable, the smallest variable of its orbit
  double factor = 0.0;             // share of the variables in an orbit of two or more
  int64_t work = 0;                // refinement work of the detection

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
  // A component whose generators form no orbitope is searched for one in
  // the subgroup of its involutions of one cycle count, which then becomes
  // its group (orbitope.cpp). Off: on bin packings (bins and items of equal
  // weight in one component) the orbitope of the bins gave smaller trees on
  // about half of the instances and much larger ones on others.
  char subgrouporbitopes = 0;
  // Position in the component list of each component number, made by the
  // search set-up.
  std::vector<int32_t> numberpos;
};

// The record of a symmetry level (settings' symmetrylevel, 0 to 4): its
// work limit, integer-only switch and orbitope level; false for a level
// outside 0..4.
bool ZLMI_symmetry_create(int32_t level, ZLMI_symmetry *sym);

// Fills the record for the problem at the settings' symmetry level: the
// generators found on the graph that map the problem onto itself, grouped
// into components; rels, when given, holds the problem's model
// implications. Level 0, a level outside 0..4 and a problem with quadratic
// or semidefinite parts give an empty record. Returns the number of
// generators.
int32_t ZLMI_symmetry_detect(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_symmetry *sym,
                             const ZLMI_relations *rels = nullptr);

// ---- The graph of the detection ----
//
// Values are compared with a tolerance of 1e-6: x is above y when it
// exceeds a finite y by more than that, or an infinite y at all; values
// neither above nor below each other are equal. Values sorted ascending
// form classes against a leader, the first of each class; a later value
// starts a new class when it is above the leader. Colours come from one
// running counter, so that vertices of different kinds never share one.
struct ZLMI_symgraph;

// Orders variables by objective, lower bound, upper bound, continuous
// before integer; rows by lower side, then upper side. <0, 0 or >0.
int32_t ZLMI_symmetry_cmpvars(const ZLMI_prob &p, int32_t a, int32_t b);
int32_t ZLMI_symmetry_cmprows(const ZLMI_prob &p, int32_t a, int32_t b);
// Vertex j of every variable j, coloured by its class in that order (an
// integer one after a continuous one starts a class); then vertex
// numvar + i of every row i, coloured by the class of its sides. The
// counter ends one past the last class.
void ZLMI_symmetry_colourvars(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                              int32_t *counter);
void ZLMI_symmetry_colourrows(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                              int32_t *counter);
// The coefficients, by classes of their values: with one class only, each
// nonzero joins its variable to its row (addplainedges). Otherwise the
// classes get colours from the counter and the largest class closed
// before the last one is the default: at every row (byrows) or column
// (bycols), the entries of the default class are direct edges, and each
// other class present there gets one vertex of its colour, joined to the
// row (column) and to the other side of each of its entries.
void ZLMI_symmetry_addplainedges(const ZLMI_prob &p, ZLMI_symgraph *g);
// The class of member k of a cone of the type: members of one class may
// trade places. Quadratic: the first, then the others; rotated: the first
// two, then the others; exponential: every member its own; power: the
// first, the second, then the others.
int32_t ZLMI_symmetry_coneclass(int32_t type, int32_t k);
// A vertex per cone coloured by its type (counter + type), then at each
// cone one vertex per class of its members (counter + 6 + class), joined
// to the cone's vertex and to its members' vertices. The counter grows by
// 10, also without cones.
void ZLMI_symmetry_addcones(const ZLMI_prob &p, ZLMI_symgraph *g, std::vector<int32_t> *colour,
                            int32_t *counter);
// The model implications of the implication variables x, lists (literal,
// direction) (0,0), (0,1), (1,0), (1,1), numbered q in that order: a value
// vertex per implication coloured by the class of its bound (from the
// counter on, d one past the last class), then per implication a literal
// vertex (d + literal) joined to x's vertex and the value vertex, and a
// direction vertex (d + 2 + direction) joined to the implied variable's
// vertex and the value vertex. The counter ends at d + 4; nothing without
// implications.
void ZLMI_symmetry_addimplications(const ZLMI_relations &rels, ZLMI_symgraph *g,
                                   std::vector<int32_t> *colour, int32_t *counter);
void ZLMI_symmetry_addcoefsbyrows(const ZLMI_prob &p, ZLMI_symgraph *g,
                                  std::vector<int32_t> *colour, int32_t *counter);
void ZLMI_symmetry_addcoefsbycols(const ZLMI_prob &p, ZLMI_symgraph *g,
                                  std::vector<int32_t> *colour, int32_t *counter);

// Whether the permutations map the problem onto itself: bounds, types,
// costs, rows, the cones (same type, size and parameters, members in the
// same class) and, with rels, the model implications.
bool ZLMI_symmetry_isproblemsymmetry(const ZLMI_prob &p, const ZLMI_symprobperm &g,
                                     const ZLMI_relations *rels = nullptr);

// Orbit statistics of the detection: the symmetry factor (the share of the
// variables in orbits of two or more) and the branching switch, cleared
// unless the five largest orbits of binary variables hold more than 90% of
// the variables. The orbits are those of the variables 0..numvar-1.
void ZLMI_symmetry_orbitstats(ZLMI_symmetry *sym, const ZLMI_prob &p,
                              ZLMI_orbitalpartition *orbits);

// Moves every generator of the list into a component (generators that move
// a common variable share one) and builds the compact form; the list is
// empty afterwards.
void ZLMI_symmetry_buildcomponents(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                   std::vector<ZLMI_symprobperm> *list);

// Total number of generators of the components; 0 for a null record.
int32_t ZLMI_symmetry_getnumgenerators(const ZLMI_symmetry *sym);
// The symmetry factor; 0 for a null record.
double ZLMI_symmetry_getfactor(const ZLMI_symmetry *sym);
// Frees a record made with new, its components with it, and nulls the
// pointer; nothing for null.
void ZLMI_symmetry_free(ZLMI_symmetry **sym);

// Orbits of variables that some optimal solution takes equal, for the
// presolve to replace every member of an orbit by its first: the orbits of
// two or more of each component whose variables are all linear and either
// all continuous (an optimum averaged over the group stays optimal) or such
// that no two of them share a row (each then sees the same choices, given
// the variables the group leaves in place). The test for shared rows looks
// at the rows modulo 32 and so may pass a component over. Every component
// used is dropped from the record. A ZLMI_res_e.
int32_t ZLMI_symmetry_getaggregationorbits(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                           std::vector<std::vector<int32_t>> *orbits);

// Checks every generator against the problem after it changed (bounds
// tightened, variables removed, rows rewritten; the variables keep their
// ids; p with its columns built): removed[j] marks the variables presolve
// took out, derived[i] the
// rows made from cuts (rows past its end are not). A generator stays when
// it still maps the problem onto itself (bounds, costs, types, and every
// row it touches that is not derived onto such a row with the same sides
// and coefficients, within 1e-6) and moves a variable still in the
// problem; a pair of removed variables becomes a fixed point. A component
// that lost a generator loses its orbitopes, one left without generators
// is dropped; the rows of the components and the orbits follow the kept
// generators. A ZLMI_res_e: ZLMI_RES_ERR_SPACE leaves what was decided
// so far.
//
// With cones, a generator must map each cone onto one cone of the same type
// and size, every member onto a member in the same role (ZLMI_var_getconerole);
// with rels, the model implications (table 1) of every variable of the
// component onto those of its image (ZLMI_symcomponent_implicationsmatch).
int32_t ZLMI_symmetry_revalidate(ZLMI_symmetry *sym, const ZLMI_prob &p,
                                 const std::vector<char> &removed, const std::vector<char> &derived,
                                 const ZLMI_relations *rels = nullptr);

// The role of a cone's member at position member of a cone of the given
// type (ZLMI_probconetype_e), which a symmetry must keep: for a quadratic
// cone 0 for the head and 1 for the others; for a rotated quadratic cone 0
// for the two heads and 1 for the others; for the primal exponential and
// primal power cones 0, 1 for the first two members and 2 for the others;
// 3 for any other type (and for a variable in no cone, type -1).
int32_t ZLMI_var_getconerole(int32_t type, int32_t member);
// The role that position member of a cone of the type expects of the
// variable put there: ZLMI_var_getconerole, except that the primal
// exponential cone expects the role member from its third member on.
int32_t ZLMI_cone_expectedrole(int32_t type, int32_t member);

// Whether generator g of component c maps the model implications (table 1
// of rels) of d with the literal flag and direction onto those of e: the
// same number, and for each implication of d one of e on the image of its
// implied variable (the variable itself when it is not in c) with a bound
// within 1e-6. When each has a single implication and g swaps d and e, the
// pair is settled by its other half (e, d), checked with the larger id
// first, and d < e answers true at once.
bool ZLMI_symcomponent_implicationsmatch(const ZLMI_symcomponent &c, const ZLMI_symmetry &sym,
                                         const ZLMI_symgenerator &g, const ZLMI_relations &rels,
                                         int32_t d, int32_t e, int32_t literal, int32_t direction);

// ---- Use in the search ----
//
// Symmetry handling in branch and bound keeps, of every orbit of
// solutions, those whose variables along the branching path E (the
// branching variables from the root down, each at its first branching) are
// lexicographically at least their image under every symmetry. Every node
// thus keeps the solutions of its bounds that satisfy this for its own E;
// a child's E extends its parent's, so its kept set lies in the parent's,
// and every orbit keeps a member in some leaf. Reasoning at a node holds
// for the node's kept set only and never becomes a global bound.

// Makes the touched bytes of the components, one per job (numjobs), all
// clear. Nothing without components.
void zlmi_symmetry_setup(ZLMI_symmetry *sym, int32_t numjobs);
// Clears the job's touched byte of every component.
void ZLMI_symmetry_clearflags(ZLMI_symmetry *sym, int32_t job);
// Sets the job's touched byte of the component of variable j, if any.
void ZLMI_symmetry_touch(ZLMI_symmetry *sym, int32_t job, int32_t j);

// One pass of symmetry propagation on a node's bounds lb, ub of job: path
// holds the node's branching variables from the root's child down, depth
// the node's depth. For every component touched at the node (every one at
// the root): a component that holds propagated orbitopes is propagated
// through them (orbitope.h); any other gets orbital fixing under the
// generators that the path leaves in place, then the lexicographic
// propagation of each generator along the path. *changed counts the
// bounds tightened; *infeasible is set when the node keeps no solution.
void ZLMI_symmetry_propagate(const ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                             double *lb, double *ub, const std::vector<int32_t> &path,
                             int32_t depth, int32_t job, bool *infeasible, int64_t *changed);

// Puts the bounds of the variables of every propagated orbitope (kinds 3
// to 5) back to the snapshot taken when it was classified, component by
// component and orbitope by orbitope in list order, onto b; the first error
// of b's hook. The solve routine does so on the root's bounds once the root
// has been processed: what the orbitope propagation fixed there holds only
// for the representatives the search keeps.
int32_t ZLMI_symmetry_restoreorbitopebounds(const ZLMI_symmetry *sym, const ZLMI_orbitopebounds &b);

// A branching variable from an orbit of binary variables under the
// generators that keep the node's lower bounds (lb, ub the node's bounds,
// x its relaxation values): of each orbit whose members are all binary and
// free, its last fractional member; the one whose fixing at 1 keeps the
// most generators wins. -1 without a proposal (branching switch off, no
// generator or no such orbit).
int32_t ZLMI_symmetry_branch(const ZLMI_symmetry *sym, const ZLMI_settings &s, const ZLMI_prob &p,
                             const double *lb, const double *ub, const double *x);

#endif
