// Relations between the variables of the mixed-integer problem: the
// implications of binaries (x at 1, or at 0, forces a bound on y), the
// variable-bound relations x >= c z + d and x <= c z + d, and the lists of
// cliques (of the clique table, cliquetable.h) that hold x or its complement.
//
// The problem (ZLMI_prob) keeps bounds and types in its arrays; the
// relations of variable j are the record ZLMI_var at vars[j] of the
// problem's ZLMI_relations. Variables are named by their position in the
// problem. Each variable has two implication tables: table 0 holds the
// derived implications (found by probing; they constrain nothing), table 1
// the model implications (constraints of the model; they count in the
// variable's locks and the implied variable's incoming count).
//
// Every add answers 1 when out of space and leaves the lists unchanged;
// the other operations cannot fail, indexes are the caller's to keep in
// range.
#ifndef ZOLMA_CMIO_MIOREL_H
#define ZOLMA_CMIO_MIOREL_H

#include <cstdint>
#include <utility>
#include <vector>

#include "cmio/include/mioprob.h"

// One implication entry: the implied variable and its bound.
struct ZLMI_implentry {
  int32_t var;
  double bound;
};

// The four implication lists of one variable and table, list 2 l + r for
// literal flag l (0: applies when the variable is 1, 1: when it is 0) and
// direction r (0: var <= bound, 1: var >= bound). Entries are neither
// sorted nor de-duplicated; removal moves the last entry into the gap.
struct ZLMI_impl {
  std::vector<ZLMI_implentry> list[4];
};

int32_t ZLMI_impl_create(ZLMI_impl **out);
void ZLMI_impl_free(ZLMI_impl **impl);
int32_t ZLMI_impl_add(ZLMI_impl *impl, int32_t y, int32_t l, double v, int32_t r);
void ZLMI_impl_remove(ZLMI_impl *impl, int32_t index, int32_t l, int32_t r);
const ZLMI_implentry &ZLMI_impl_get(const ZLMI_impl *impl, int32_t index, int32_t l, int32_t r);
// The count of list (l, r); 0 for a table that does not exist.
int32_t ZLMI_impl_count(const ZLMI_impl *impl, int32_t l, int32_t r);
inline int32_t ZLMI_impl_getvar(const ZLMI_implentry &e) { return e.var; }
inline double ZLMI_impl_getvalue(const ZLMI_implentry &e) { return e.bound; }

// A variable-bound relation: the owner is at least (or at most) c z + d.
// kind tells where it comes from: 0 an implication (or given otherwise),
// r + 1 the upper side of the row with id r, ~r the lower side of that row
// (ZLMI_prob_getconbyid finds it while it is in the problem).
struct ZLMI_vb {
  double coef = 0.0;
  int32_t var = -1;
  double constant = 0.0;
  int32_t kind = 0;
};

inline double ZLMI_vb_getcoef(const ZLMI_vb &vb) { return vb.coef; }
inline double ZLMI_vb_getconst(const ZLMI_vb &vb) { return vb.constant; }
inline int32_t ZLMI_vb_getvar(const ZLMI_vb &vb) { return vb.var; }
inline int32_t ZLMI_vb_getkind(const ZLMI_vb &vb) { return vb.kind; }
inline ZLMI_vb ZLMI_vb_create(double c, int32_t z, double d, int32_t kind)
{
  return ZLMI_vb{c, z, d, kind};
}
// A copy names the same variable z.
inline ZLMI_vb ZLMI_vb_copy(const ZLMI_vb &vb) { return vb; }
// c values[z] + d for a dense vector by position.
inline double ZLMI_vb_eval(const ZLMI_vb &vb, const double *values)
{
  return vb.coef * values[vb.var] + vb.constant;
}

// The relations of one variable.
struct ZLMI_var {
  ZLMI_impl *impl[2] = {nullptr, nullptr};  // table 0 derived, table 1 model
  std::vector<ZLMI_vb> vlbs, vubs;          // x >= c z + d, x <= c z + d
  std::vector<int32_t> cliques[2];          // cliques holding x (0) and not x (1)
  int32_t uplocks = 0, downlocks = 0;       // locks by model implications
  int32_t implin = 0;                       // model implications pointing here
  ZLMI_var() = default;
  ~ZLMI_var();
  ZLMI_var(ZLMI_var &&o) noexcept;
  ZLMI_var &operator=(ZLMI_var &&o) noexcept;
  ZLMI_var(const ZLMI_var &) = delete;
  ZLMI_var &operator=(const ZLMI_var &) = delete;
};

// The relations of all variables of a problem.
struct ZLMI_relations {
  std::vector<ZLMI_var> vars;
  std::vector<int32_t> implvars;  // variables with model implications, in order of the first
  int64_t numderived = 0;         // entries in the derived tables
  int64_t nummodel = 0;           // entries in the model tables
  bool withvbs = false;           // the continuous variables' relations from rows are in
};

// Empties the store and makes room for n variables without relations.
void ZLMI_relations_reset(ZLMI_relations *rels, int32_t n);

// The list of the variables with model implications, in the order of
// their first one (ZLMI_var_addimpl appends). Removing entry i moves the
// last entry into its place.
int32_t ZLMI_prob_addimplvar(ZLMI_relations *rels, int32_t x);
void ZLMI_prob_removeimplvar(ZLMI_relations *rels, int32_t i);
inline int32_t ZLMI_prob_getnumimplvars(const ZLMI_relations &rels)
{
  return static_cast<int32_t>(rels.implvars.size());
}
inline int32_t ZLMI_prob_getimplvar(const ZLMI_relations &rels, int32_t i)
{
  return rels.implvars[static_cast<size_t>(i)];
}
// Adds down and up locks of model implications to x (they are not the
// rows' locks, which the model counts from the bounds).
inline void ZLMI_var_addlocks(ZLMI_relations *rels, int32_t x, int32_t down, int32_t up)
{
  rels->vars[static_cast<size_t>(x)].downlocks += down;
  rels->vars[static_cast<size_t>(x)].uplocks += up;
}
// Copies the relations of variable sx of the store source to variable x of
// rels, implied variables and bound variables named by the same positions:
// the model implications (lists (0,0), (0,1), (1,0), (1,1) in that order,
// through ZLMI_var_addimpl, so the locks, incoming counts and the list of
// implication variables follow), with withderived the derived ones in the
// same order, and with withbounds every variable lower and upper bound in
// list order. 1 when out of space (the relations copied so far stay).
int32_t ZLMI_var_copyrelations(ZLMI_relations *rels, int32_t x, const ZLMI_relations &source,
                               int32_t sx, bool withderived, bool withbounds);
// The relations of a copy of the source's problem (ZLMI_prob_clone: the
// same positions): the store is made anew for the source's variables and
// each takes its source's relations in position order
// (ZLMI_var_copyrelations), so the list of implication variables is in
// position order. The clique lists stay empty: they name cliques of a table
// the copy does not have. 1 when out of space.
int32_t ZLMI_relations_clone(const ZLMI_relations &source, bool withderived, bool withbounds,
                             ZLMI_relations *copy);

// Implications of variable x (table t, literal flag l, direction r).
int32_t ZLMI_var_addimpl(ZLMI_relations *rels, int32_t x, int32_t y, int32_t l, double v, int32_t r,
                         int32_t t);
// Adds the variable bound the implication stands for (when withbound and
// y's bound on that side is finite in lb, ub), then the implication.
int32_t ZLMI_var_addimplvb(ZLMI_relations *rels, const double *lb, const double *ub, int32_t x,
                           int32_t y, int32_t l, double v, int32_t r, int32_t t, bool withbound);
void ZLMI_var_removeimpl(ZLMI_relations *rels, int32_t x, int32_t i, int32_t l, int32_t r,
                         int32_t t);
int32_t ZLMI_var_getnumimpls(const ZLMI_relations &rels, int32_t x, int32_t l, int32_t r,
                             int32_t t);
const ZLMI_implentry &ZLMI_var_getimpl(const ZLMI_relations &rels, int32_t x, int32_t i, int32_t l,
                                       int32_t r, int32_t t);
int32_t ZLMI_var_getnumimplsin(const ZLMI_relations &rels, int32_t x, int32_t t);
int32_t ZLMI_var_getnumimplstotal(const ZLMI_relations &rels, int32_t x);
// True when the model implications of x hold at the point: a value of x
// within inttol of 0 (or 1) activates the lists with literal flag 1 (or 0);
// a fractional value activates nothing.
bool ZLMI_var_checkimpls(const ZLMI_relations &rels, int32_t x, const double *point, double tol,
                         double inttol);

// Variable bounds of x.
int32_t ZLMI_var_addvlb(ZLMI_relations *rels, int32_t x, double c, int32_t z, double d,
                        int32_t kind);
int32_t ZLMI_var_addvub(ZLMI_relations *rels, int32_t x, double c, int32_t z, double d,
                        int32_t kind);
void ZLMI_var_removevlb(ZLMI_relations *rels, int32_t x, int32_t i);
void ZLMI_var_removevub(ZLMI_relations *rels, int32_t x, int32_t i);
inline int32_t ZLMI_var_getnumvlbs(const ZLMI_relations &rels, int32_t x)
{
  return static_cast<int32_t>(rels.vars[static_cast<size_t>(x)].vlbs.size());
}
inline int32_t ZLMI_var_getnumvubs(const ZLMI_relations &rels, int32_t x)
{
  return static_cast<int32_t>(rels.vars[static_cast<size_t>(x)].vubs.size());
}
inline const ZLMI_vb &ZLMI_var_getvlb(const ZLMI_relations &rels, int32_t x, int32_t i)
{
  return rels.vars[static_cast<size_t>(x)].vlbs[static_cast<size_t>(i)];
}
inline const ZLMI_vb &ZLMI_var_getvub(const ZLMI_relations &rels, int32_t x, int32_t i)
{
  return rels.vars[static_cast<size_t>(x)].vubs[static_cast<size_t>(i)];
}
// The first relation (of a binary z when onlybinary), or null.
const ZLMI_vb *ZLMI_var_firstvlb(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const double *lb, const double *ub, int32_t x, bool onlybinary);
const ZLMI_vb *ZLMI_var_firstvub(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const double *lb, const double *ub, int32_t x, bool onlybinary);
// The relation of the largest (smallest) value at the point among those
// with |c|, |d| <= limit (and a binary z when onlybinary); null when none,
// *value -inf (+inf) then.
const ZLMI_vb *ZLMI_var_bestvlb(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                                const double *ub, int32_t x, const double *point, double limit,
                                bool onlybinary, double *value);
const ZLMI_vb *ZLMI_var_bestvub(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                                const double *ub, int32_t x, const double *point, double limit,
                                bool onlybinary, double *value);
// The variable bound chosen to stand for x when a row holding x is
// aggregated, from the lower list (lower) or the upper one: per record its
// slack at the point, h = max(x - (c z + d), 0) (the mirror for an upper
// record), and a score m with a dual weight w. A record of kind 0 scores
// -h; one derived from a row scores, with duals given, 1e-4 when the row
// (by its id) is gone, else (1 - min(1, h / max(0.1, norm))) 0.001 +
// max(1e-4, w / max(1, boundlimit)) with w the row's |dual| when its sign
// fits the side (<= 0 for an upper side, >= 0 for a lower one), else 0;
// without duals it scores 0. A record beats the best so far by a smaller
// slack while that exceeds the zero tolerance, or, with both slacks within
// it, by a larger dual weight; it is taken only when z lies before x and,
// with z and x integer, c and d are integral within the zero tolerance.
// The work counter grows by 4 per record. Answers the record taken (null
// when none) and its slack, score and weight in *choice (1e300, -1e300 and
// 0 when none).
struct ZLMI_vbchoice {
  double slack = 1e300;
  double score = -1e300;
  double weight = 0.0;
};
const ZLMI_vb *ZLMI_var_choosevb(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const ZLMI_settings &s, int32_t x, const double *point,
                                 const double *duals, double boundlimit, bool lower, int64_t *work,
                                 ZLMI_vbchoice *choice);
// Variable bounds of x from its rows with two nonzeros whose other variable
// is integer (kinds by the rows' ids).
int32_t ZLMI_var_derivevbs(ZLMI_relations *rels, const ZLMI_prob &prob, int32_t x);
// The same for every continuous variable (then withvbs is set).
int32_t ZLMI_relations_derivevbs(ZLMI_relations *rels, const ZLMI_prob &prob);
// The variable bound on y that the implication "x at literal l forces
// y >= v (r = 1) or y <= v (r = 0)" stands for, given y's bounds.
int32_t ZLMI_var_addvbfromimpl(ZLMI_relations *rels, const double *lb, const double *ub, int32_t x,
                               int32_t y, int32_t l, double v, int32_t r);
// The binary z with which the continuous x is semicontinuous (z = 0 forces
// x = 0), or -1.
int32_t ZLMI_var_getindicator(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                              const double *ub, int32_t x);

// What probing in the presolve derived for the search (mioprob.h): its
// implications and pairs of literals over the problem's variables, as the
// variables were after the presolve records up to position mark. Records
// added later may give a variable another meaning (a substituted or merged
// variable, a column that holds a new variable); the entries naming such a
// variable are forgotten before the relations take the others.
struct ZLMI_probedrelations {
  std::vector<ZLMI_probeimpl> impls;
  std::vector<ZLMI_probepair> pairs;
  size_t mark = 0;
};

// Drops the entries that name a variable j with changed[j] set.
void ZLMI_probedrelations_forget(ZLMI_probedrelations *probed, const std::vector<char> &changed);
// Adds the implications of the binaries x >= from (unfixed binaries in lb,
// ub) to their derived tables, those that the bounds do not already hold.
int32_t ZLMI_relations_loadprobed(ZLMI_relations *rels, const ZLMI_prob &prob, const double *lb,
                                  const double *ub, const ZLMI_probedrelations &probed,
                                  int32_t from);

// How far a bound that propagation over the bounds lb, ub derives for
// each variable y may lie from the exact one: a row's bound on y is the
// row's side less the other terms' activities, divided by y's coefficient,
// so its rounding is of the order of the terms' magnitudes over that
// coefficient (16 machine epsilons of their sum); the worst row of y is
// taken. A row of integral data whose terms stay below 2^53 rounds
// nothing. One entry per variable.
std::vector<double> ZLMI_relations_propagationerrors(const ZLMI_prob &prob, const double *lb,
                                                     const double *ub);
// The implied bound v of y (an upper one when upper) moved out by err[y]
// where that passes 1e-9 of max(1, |v|), far inside the feasibility
// tolerance that a solution is held to; below that v as it is.
double ZLMI_impl_safebound(const std::vector<double> &err, int32_t y, double v, bool upper);
// Makes the derived implications sound in floating point over the bounds
// lb, ub: each bound is moved out by its propagation's rounding
// (ZLMI_impl_safebound with the errors of lb, ub), and one that then no
// longer tightens y's bound by more than smalltol is dropped, as rounding
// swamps it. A bound that still crosses y's other bound by more than the
// feasibility tolerance (integer bounds rounded inward first) makes its
// literal impossible: (x, value) joins impossible for x = value. 1 when
// out of space.
int32_t ZLMI_relations_roundout(ZLMI_relations *rels, const ZLMI_prob &prob, const ZLMI_settings &s,
                                const double *lb, const double *ub,
                                std::vector<std::pair<int32_t, int32_t>> *impossible);

// Clique lists of x.
int32_t ZLMI_var_addclique(ZLMI_relations *rels, int32_t x, bool complemented, int32_t clique);
void ZLMI_var_clearcliques(ZLMI_relations *rels, int32_t x);
inline int32_t ZLMI_var_getnumcliques(const ZLMI_relations &rels, int32_t x, bool complemented)
{
  return static_cast<int32_t>(rels.vars[x].cliques[complemented ? 1 : 0].size());
}
inline int32_t ZLMI_var_getclique(const ZLMI_relations &rels, int32_t x, int32_t i,
                                  bool complemented)
{
  return rels.vars[x].cliques[complemented ? 1 : 0][i];
}

// Binary at the bounds: integer with bounds within [0, 1].
inline bool ZLMI_isbinary(const ZLMI_prob &prob, const double *lb, const double *ub, int32_t j)
{
  return prob.isint[j] && lb[j] >= 0.0 && ub[j] <= 1.0;
}

#endif
