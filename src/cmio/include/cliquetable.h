// The clique table: sets of binary literals of which at most one is true in
// every solution of the problem within the bounds it was built on. Cliques
// come from the rows (the binary knapsack of each row side, its other
// variables at the bound that makes their term smallest) and from probing
// (pairs of literals that cannot both be true). Every variable's relation
// record (miorel.h) lists the cliques that hold its literals; the lists are
// rebuilt by each cleanup, and clique indices are stable only between two
// cleanups.
//
// A literal is x (true when x = 1) or its complement (true when x = 0).
// The table's containers raise std::bad_alloc when memory runs out; the
// caller turns it into its out-of-space result.
#ifndef ZOLMA_CMIO_CLIQUETABLE_H
#define ZOLMA_CMIO_CLIQUETABLE_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"

struct ZLMI_literal {
  uint32_t var : 31;
  uint32_t complemented : 1;
};

struct ZLMI_cliquetable {
  std::vector<std::vector<ZLMI_literal>> cliques;
  std::vector<ZLMI_literal> work;    // the clique being assembled
  int64_t membercount = 0;           // literals added since the last clear
  int64_t memberlimit = 2147483647;  // no clique is added once the count reaches it
};

// Clears the variables' clique lists and the table, then takes the cliques
// of every row side over the bounds lb, ub.
void ZLMI_cliquetable_build(ZLMI_cliquetable *table, const ZLMI_prob &prob, const double *lb,
                            const double *ub, ZLMI_relations *rels);
// The cliques of row i's sides.
void ZLMI_cliquetable_extractfromrow(ZLMI_cliquetable *table, const ZLMI_prob &prob,
                                     const double *lb, const double *ub, ZLMI_relations *rels,
                                     int32_t i);
// The cliques of the binary knapsack sum coef[items[k]] lit(items[k]) <= capacity
// (coef and complemented by variable position, nitems items): the items
// sorted by coefficient, largest first (ties: larger position first), the
// first k + 1 pairwise conflicting ones form a clique, and each later item
// that conflicts with item k - 1 forms one with items 0 .. k - 1.
void ZLMI_cliquetable_findcliques(ZLMI_cliquetable *table, ZLMI_relations *rels, const double *coef,
                                  int32_t *items, const char *complemented, double capacity,
                                  int32_t nitems, double tol);
// Appends a copy of the literals as a new clique and registers it with
// their variables.
void ZLMI_cliquetable_addclique(ZLMI_cliquetable *table, ZLMI_relations *rels,
                                const ZLMI_literal *lits, int32_t n);
void ZLMI_cliquetable_addpair(ZLMI_cliquetable *table, ZLMI_relations *rels, int32_t a,
                              bool complementeda, int32_t b, bool complementedb);
// Adds the pairs of binary literals that the derived implications of the
// binaries exclude (x at a value forcing the binary y to 1 - w: "x at the
// value" and "y = w" are not both true), each pair once, in order.
void ZLMI_cliquetable_addimplpairs(ZLMI_cliquetable *table, const ZLMI_prob &prob, const double *lb,
                                   const double *ub, ZLMI_relations *rels);
// Adds the pairs that probing found (miorel.h) of binaries x >= from, both
// of them binaries in lb, ub, while the table has room.
void ZLMI_cliquetable_addprobedpairs(ZLMI_cliquetable *table, const ZLMI_prob &prob,
                                     const double *lb, const double *ub, ZLMI_relations *rels,
                                     const ZLMI_probedrelations &probed, int32_t from);
// Cleans every clique against the bounds (a literal twice forces it false,
// x beside not x forces every other literal false, a literal true at the
// bounds forces the others false, literals false at the bounds leave, and
// cliques of fewer than two literals or {x, not x} are dropped), tightening
// lb, ub by the fixings, and rebuilds the variables' clique lists. True when
// a clique proves the bounds infeasible. fixed, when given, counts the
// bounds it tightened.
bool ZLMI_cliquetable_cleanup(ZLMI_cliquetable *table, const ZLMI_prob &prob, double *lb,
                              double *ub, ZLMI_relations *rels, int64_t *fixed);
void ZLMI_cliquetable_clear(ZLMI_cliquetable *table);
// Propagates the derived implications and the cliques of the binaries in
// vars that the bounds fix: the implied bounds of the fixed value (integer
// ones rounded inward) and, for each literal that is true, every other
// literal of its cliques set false, by the rules of row propagation
// (mioprob.h), binary after binary while the entries visited stay within
// the budget. False when the bounds become empty;
// changed, when given, grows by the number of tightened bounds.
bool ZLMI_relations_propagate(const ZLMI_relations &rels, const ZLMI_cliquetable &table,
                              const ZLMI_prob &prob, const ZLMI_settings &s,
                              const std::vector<int32_t> &vars, double *lb, double *ub,
                              int64_t budget, int64_t *changed);
inline int64_t ZLMI_cliquetable_getnumcliques(const ZLMI_cliquetable &table)
{
  return static_cast<int64_t>(table.cliques.size());
}
// Clique i, its literal count and its literal j.
inline const std::vector<ZLMI_literal> &ZLMI_vectors_at(const ZLMI_cliquetable &table, int64_t i)
{
  return table.cliques[i];
}
inline int64_t ZLMI_vector_size8(const std::vector<ZLMI_literal> &clique)
{
  return static_cast<int64_t>(clique.size());
}
inline ZLMI_literal ZLMI_literalvec_get(const std::vector<ZLMI_literal> &clique, int64_t j)
{
  return clique[j];
}

#endif
