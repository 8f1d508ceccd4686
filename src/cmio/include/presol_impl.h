// The presolve's reductions on implications and variable-bound relations
// (miorel.h), over the bounds lb, ub of the problem's variables:
//
// - model implications (table 1) that the bounds already satisfy are
//   dropped; a literal whose implication the bounds contradict cannot hold,
//   and its variable is fixed to the other value; the implications of a
//   fixed indicator are applied to the bounds and dropped, those of its dead
//   literal discarded; implications whose big-M is small enough become rows
//   y + d x >= lb(y) (or <= ub(y), and the mirrored forms for x = 0) named
//   "impl_bigm_c<id>";
// - rows with few integers and a binary yield derived implications
//   (table 0) of the binary on each other variable of the row, the bounds
//   that the row leaves that variable at each value of the binary;
// - derived implications and variable-bound relations whose partner has
//   left the problem are dropped, and the relations are rebuilt from the
//   two-entry rows by the variable-bound detection level.
//
// Literal 0 of x stands for x = 1 and literal 1 for x = 0; direction 1 is
// an implied lower bound y >= v and direction 0 an implied upper bound
// y <= v. A list is walked from its last implication to its first, so that
// removing the current one (which moves the last into its place) leaves
// the walk intact. The feasibility tolerance of the settings decides what
// counts as satisfied or contradicted.
#ifndef ZOLMA_CMIO_PRESOL_IMPL_H
#define ZOLMA_CMIO_PRESOL_IMPL_H

#include <cstdint>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"

// The default limit on the big-M coefficient of a linearized implication.
constexpr double ZLMI_PRESOLVE_DEFAULT_BIGM = 1e6;

// Drops the implications of list (literal, direction) of x's model table
// that the bounds satisfy: y >= v when lb(y) - v >= -tol, y <= v when
// ub(y) - v <= tol. Answers the number dropped.
int64_t ZLMI_presolve_dropsatisfiedimpls(ZLMI_relations *rels, const ZLMI_settings &s,
                                         const double *lb, const double *ub, int32_t x,
                                         int32_t literal, int32_t direction);

// The first implication of the list (from the end) that the bounds
// contradict (y >= v with ub(y) - v < -tol, y <= v with lb(y) - v > tol)
// makes its literal impossible: x is fixed to the other value (ub(x) = 0
// for literal 0, lb(x) = 1 for literal 1) and, with remove, that
// implication removed. Nothing without such an implication.
void ZLMI_presolve_impossibleliteral(ZLMI_relations *rels, const ZLMI_settings &s, double *lb,
                                     double *ub, int32_t x, int32_t literal, int32_t direction,
                                     bool remove);

// Applies the implications of the list to the bounds, from the last: y >= v
// raises lb(y) to v, y <= v lowers ub(y) to v; one that the bounds
// contradict sets infeasible and ends the list. With remove, each applied
// implication is removed.
void ZLMI_presolve_applyimpls(ZLMI_relations *rels, const ZLMI_settings &s, double *lb, double *ub,
                              int32_t x, int32_t literal, int32_t direction, bool remove,
                              bool *infeasible);

// The fixed-indicator reduction of x. An unfixed x is first tested for an
// impossible literal in the lists (0, 1), (0, 0), (1, 1), (1, 0), stopping
// once x is fixed (with remove, a fixing adds one to fixedcount); an x
// still unfixed is left. A fixed x (at 0: the live literal is 1; at 1: 0;
// any other value ends the operation) has, with remove, all its model
// implications added to removedcount and those of the dead literal
// removed; then the live literal's implications are applied (direction 1,
// then 0 unless infeasible was found), and removed with remove. The
// counters may be null without remove; removals off change only bounds.
void ZLMI_presolve_fixedindicator(ZLMI_relations *rels, const ZLMI_settings &s, double *lb,
                                  double *ub, int32_t x, bool remove, int64_t *removedcount,
                                  int64_t *fixedcount, bool *infeasible);

// A row of two entries made from an implication.
struct ZLMI_presolve_bigmrow {
  std::string name;
  int32_t vars[2] = {-1, -1};  // the implied variable y, then the indicator x
  double coefs[2] = {0.0, 0.0};
  double lo = 0.0, up = 0.0;  // one of them infinite
};

// Turns the implications of the list of an unfixed x into rows. With
// d = lb(y) - v (direction 1) or ub(y) - v (direction 0) and M = |d|: an
// implication with M above bigmlimit stays; one with M of at least the
// settings' small tolerance becomes the row y + d x >= lb(y) (literal 0;
// <= ub(y) for direction 0) or y - d x >= v (literal 1; <= v for direction
// 0), named with the prefix "impl_bigm_", the letter c and its row id
// (firstid, then counting up over the rows already in rows made from it);
// one with a smaller M is implied by y's bound alone and needs no row. Both
// of the latter are removed. Answers the number removed; a row that cannot
// be stored ends the walk with *space set.
int64_t ZLMI_presolve_linearizeimpls(ZLMI_relations *rels, const ZLMI_settings &s, const double *lb,
                                     const double *ub, int32_t x, int32_t literal,
                                     int32_t direction, double bigmlimit, int32_t firstid,
                                     std::vector<ZLMI_presolve_bigmrow> *rows, bool *space);

// The derived implications that one row a_s s + a_y y + rest <= b gives a
// binary s (unfixed, integer in [0, 1] at the bounds) on a variable y, with
// rmin the row's least activity without y (s's share min(a_s, 0)
// included): at s = 0 the row leaves a_y y <= b - (rmin - e) and at s = 1
// a_y y <= b - a_s - (rmin - e), e = min(a_s, 0). The bound on y that this
// gives at each value enters s's derived table when it improves y's bound
// by more than the feasibility tolerance. Nothing when s is fixed or rmin
// infinite. A row's lower side enters negated (coefficients, side, and the
// negated largest activity without y). 1 when out of space.
int32_t ZLMI_presolve_rowimplications(ZLMI_relations *rels, const ZLMI_settings &s,
                                      const double *lb, const double *ub, double as, int32_t sv,
                                      double ay, int32_t y, double b, double rmin);

// The derived implications of every row with at most 10 integer variables
// and at least one other: for every binary s and every other variable y of
// the row that is no binary (both in entry order), those of each finite
// side (ZLMI_presolve_rowimplications). 1 when out of space.
int32_t ZLMI_presolve_detectvbs(ZLMI_relations *rels, const ZLMI_prob &prob, const ZLMI_settings &s,
                                const double *lb, const double *ub);

// A variable counts as active without a status array, else when its
// status is ZLMI_VARSTA_ACTIVE (0).
inline bool ZLMI_presolve_isactive(const int8_t *status, int32_t j)
{
  return !status || status[j] == 0;
}

// Removes the derived implications of every variable whose implied
// variable is no longer active, lists (0, 0), (0, 1), (1, 0), (1, 1), each
// from the last; answers the number removed.
int64_t ZLMI_presolve_dropstaleimpls(ZLMI_relations *rels, const int8_t *status);

// Removes the variable-bound relations of x whose partner is no longer
// active, both lists from the last; answers the number removed.
int64_t ZLMI_presolve_dropstalevbs(ZLMI_relations *rels, int32_t x, const int8_t *status);

// The upkeep of the variable-bound relations by the detection level: 1
// rebuilds every variable's relations from its two-entry rows with an
// integer partner (ZLMI_var_derivevbs); 2 drops a variable's stale
// relations when it has some and derives them for one without; 0 leaves
// them. 1 when out of space.
int32_t ZLMI_presolve_updatevbs(ZLMI_relations *rels, const ZLMI_prob &prob, int32_t level,
                                const int8_t *status);

#endif
