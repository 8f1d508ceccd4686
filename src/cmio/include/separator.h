// Separators of the mixed-integer optimizer: the plug-in record every cut
// family fills in, the cut selection that decides which candidates a cut
// list takes, and the create functions of the families.
//
// A separator's execute callback reads the relaxation point and the problem
// through a ZLMI_sepdata, hands each cut it finds to ZLMI_separator_addcut
// and may queue global bound changes; it never adds cuts to a cut list
// itself. Every cut must hold for every integer solution of the problem
// within the global bounds: that is the one rule of this module.
#ifndef ZOLMA_CMIO_SEPARATOR_H
#define ZOLMA_CMIO_SEPARATOR_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/cut.h"
#include "cmio/include/miomem.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"

struct ZLMI_relax;
struct zlmtaskt;

enum ZLMI_separatorres_e : int32_t {
  ZLMI_SEPARATORRES_NO_EXEC = 0,  // did not run
  ZLMI_SEPARATORRES_EXEC = 1,     // ran
  ZLMI_SEPARATORRES_CUT_OFF = 2,  // proved the node (the root: the problem) infeasible
};

// The cut families, one per switch.
enum ZLMI_sepfamily_e : int32_t {
  ZLMI_SEP_CMIR = 0,
  ZLMI_SEP_GMI = 1,
  ZLMI_SEP_CLIQUE = 2,
  ZLMI_SEP_KNAPSACK_COVER = 3,
  ZLMI_SEP_IMPLIED_BOUND = 4,
  ZLMI_SEP_LIPRO = 5,
  ZLMI_SEP_CONE = 6,
  ZLMI_SEP_NUMFAMILIES = 7,
};

struct ZLMI_boundchange {
  double value;
  int32_t kind;  // 0 new upper bound, 1 new lower bound
  int32_t var;
};

// Probing for implications: each binary x is set to 0 and to 1 in turn and
// the rows propagated over the bounds lb, ub; the bounds a side implies
// become derived implications of x in rels (x = 1 implying y <= v is the
// entry (y, v) of x's list with literal flag 0 and direction 0). Every entry
// holds for every integer solution within lb, ub. A binary whose one side is
// infeasible is fixed to the other in fixings; infeasible is set when both
// sides of some binary are. Binaries are probed in variable order while the
// work (probes times row nonzeros) stays within the budget; reached, when
// given, receives the position at which the budget ended the walk (the
// number of variables when it did not).
void ZLMI_impltable_build(const ZLMI_prob &prob, const ZLMI_settings &s, const double *lb,
                          const double *ub, int64_t budget, ZLMI_relations *rels,
                          std::vector<ZLMI_boundchange> *fixings, bool *infeasible,
                          int32_t *reached = nullptr);
// The relations the separators read, over the bounds lb, ub: the probing
// above (its fixings applied to lb, ub and listed in fixings), the variable
// bounds of the continuous variables from two-variable rows, then the
// clique table from the rows and from the pairs of binary literals that
// the implications exclude, cleaned against lb, ub (its fixings applied
// too); the table takes at most max(2e6, 10 nonzeros) literals. With
// probed given, the binaries beyond the budget's reach take the
// implications and pairs that the presolve's probing found for them. False
// when probing or the cliques prove the bounds infeasible.
bool ZLMI_relations_build(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub,
                          int64_t budget, ZLMI_relations *rels, ZLMI_cliquetable *cliques,
                          std::vector<ZLMI_boundchange> *fixings,
                          const ZLMI_probedrelations *probed = nullptr);

// A cone of the problem over its variables, in the library's numbering of
// cone types (quadratic: x_0 >= |x_1..|; rotated: 2 x_0 x_1 >= |x_2..|^2 with
// x_0, x_1 >= 0). aux, for a lifted cone of four or more members, pairs x_0
// with member i in the rotated cone 2 x_0 aux[j] >= x_i^2 (i from 1 for a
// quadratic cone, from 2 for a rotated one, j from 0).
enum ZLMI_conetype_e : int32_t {
  ZLMI_CONE_QUADRATIC = 0,
  ZLMI_CONE_ROTATED = 1,
};
struct ZLMI_cone {
  int32_t type = ZLMI_CONE_QUADRATIC;
  std::vector<int32_t> members;
  std::vector<int32_t> aux;
};
inline int32_t ZLMI_cone_getsize(const ZLMI_cone &cone)
{
  return static_cast<int32_t>(cone.members.size());
}
inline const std::vector<int32_t> &ZLMI_cone_getmembers(const ZLMI_cone &cone)
{
  return cone.members;
}
inline const std::vector<int32_t> &ZLMI_cone_getauxvars(const ZLMI_cone &cone) { return cone.aux; }
// Projects the point p of n entries onto a cone of the type in place; its
// distance to the cone. A type other than the two above has no projection:
// p stays as it is and the distance is +inf.
double ZLMI_cone_project(int32_t type, double *p, int32_t n);
double ZLMI_cone_project(int32_t type, std::vector<double> *p);
// The Euclidean distance of the members' values in x (by variable) to the
// cone, with work room for the cone's size (its content is lost); +inf for
// a type without projection.
double ZLMI_cone_dist(const ZLMI_cone &cone, const double *x, double *work);
// Whether the members' values in x lie within tol of the cone.
bool ZLMI_cone_contains(const ZLMI_cone &cone, const double *x, double tol, double *work);
// The largest distance of the point x (by variable) to one of the cones.
double ZLMI_cones_maxdist(const std::vector<ZLMI_cone> &cones, const double *x);

// What a separator reads in one execution: the problem with its global
// bounds and the relaxation point.
struct ZLMI_sepdata {
  const ZLMI_prob *prob = nullptr;
  const ZLMI_settings *s = nullptr;
  const double *lb = nullptr, *ub = nullptr;  // global variable bounds
  const double *x = nullptr;                  // relaxation values of the variables
  const double *act = nullptr;                // row activities at x
  const double *redcost = nullptr;            // reduced costs, or null
  // Duals of the problem's rows at x (positive on an active lower side,
  // negative on an active upper one), or null when the relaxation gives none.
  const double *rowdual = nullptr;
  // Per row of the problem, whether it was derived (a cut that became a
  // row) rather than given; null when every row was given.
  const char *rowderived = nullptr;
  double cutoff = 0.0;  // incumbent cutoff (minimized), +inf without one
  // A lower bound of the objective (with its constant) over the solutions
  // the search still looks for, from the relaxation x came from; -inf when
  // none is known.
  double bound = -std::numeric_limits<double>::infinity();
  int64_t seed = 0;
  const ZLMI_relations *rels = nullptr;           // derived implications, or null
  const ZLMI_cliquetable *cliques = nullptr;      // cliques (lists in rels), or null
  ZLMI_relax *relax = nullptr;                    // the relaxation the point came from, or null
  const ZLMI_cutlist *cutrows = nullptr;          // its cut rows in their order, or null
  zlmtaskt *task = nullptr;                       // the task, for the environment of sub-problems
  const std::vector<ZLMI_cone> *cones = nullptr;  // the problem's cones, or null
  // The optimizer's time check for long executions: a nonzero result (a
  // termination such as the time limit) ends the execution with it; empty
  // when nothing is checked.
  std::function<int32_t()> checkpoint;
};

struct ZLMI_separator;
using ZLMI_sepexec_f = int32_t (*)(ZLMI_separator *sep, const ZLMI_sepdata &d, bool atroot,
                                   int32_t budget, int32_t round, int32_t *result);
using ZLMI_sepfree_f = void (*)(ZLMI_separator *sep);
// Makes the user data; a ZLMI_res_e (1 when out of space).
using ZLMI_sepinit_f = int32_t (*)(ZLMI_separator *sep);
// Moves candidates into the list: at most limit (-1: no limit) more cuts,
// for a point over n positions; a ZLMI_res_e.
using ZLMI_sepselect_f = int32_t (*)(ZLMI_separator *sep, const double *x, int32_t n, int32_t limit,
                                     ZLMI_cutlist *list);

struct ZLMI_separator {
  std::string name;
  int32_t family = -1;
  ZLMI_sepexec_f execute = nullptr;
  ZLMI_sepfree_f free = nullptr;
  ZLMI_sepselect_f select = nullptr;  // null: nothing is selected
  void *user = nullptr;
  int64_t executions = 0, fruitless = 0;
  double lasttime = 0.0, totaltime = 0.0, lastselecttime = 0.0, totalselecttime = 0.0;
  ZLMI_cutlist candidates;
  std::vector<ZLMI_boundchange> boundchanges;
  int32_t selected = 0;  // cuts the last selection added to the list
  int32_t found = 0;     // cuts handed over in the current or last execution
  int64_t totalselected = 0, totalfound = 0;
  double mineff = 0.001, releff = 0.01, minorth = 0.5;
  ZLMI_cutpool *pool = nullptr;
  // A node separator runs every basefreq levels of a path (-1: no node
  // frequency); once it ran more than minexec times, its interval grows
  // with the share of fruitless runs beyond failratio. listindex: its
  // position in its job's node list, -1 for separators of no node list.
  int32_t basefreq = -1;
  double failratio = 1.0;
  int64_t minexec = std::numeric_limits<int64_t>::max();
  int32_t listindex = -1;
  // The scratch of its executions; every buffer is back when one returns.
  ZLMI_bufferstore store;
};

// An array of one execution lent by a separator's buffer store and given
// back by release or when it goes: assign fills count elements, in the
// buffer lent before when there is one (a failed lending throws
// std::bad_alloc, which the execute callbacks answer with out of space).
template <class T>
class ZLMI_separray {
public:
  explicit ZLMI_separray(ZLMI_bufferstore *store) : store_(store) {}
  ~ZLMI_separray() { release(); }
  ZLMI_separray(const ZLMI_separray &) = delete;
  ZLMI_separray &operator=(const ZLMI_separray &) = delete;
  void assign(int64_t count, T value)
  {
    const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
    if (buffer_ ? ZLMI_bufferstore_resize(store_, &buffer_, bytes, false)
                : ZLMI_bufferstore_get(store_, &buffer_, bytes, false))
      throw std::bad_alloc();
    size_ = count;
    std::fill(data(), data() + count, value);
  }
  void release()
  {
    ZLMI_bufferstore_put(store_, &buffer_, false, __FILE__, __LINE__);
    size_ = 0;
  }
  T &operator[](int64_t k) { return data()[k]; }
  const T &operator[](int64_t k) const { return data()[k]; }
  T *data() const { return static_cast<T *>(buffer_); }
  int64_t size() const { return size_; }

private:
  ZLMI_bufferstore *store_;
  void *buffer_ = nullptr;
  int64_t size_ = 0;
};

// The shared select callback: ZLMI_cutsel_select with the separator's
// thresholds.
int32_t ZLMI_separator_selectcuts(ZLMI_separator *sep, const double *x, int32_t n, int32_t limit,
                                  ZLMI_cutlist *list);
// The select callback of the conic separators: takes the candidates from
// the last to the first and adds those whose efficacy at x exceeds the
// separator's minimum efficacy and that the list does not hold; with a
// limit other than -1 only that many, the most efficacious first (a node
// takes few conic cuts at a time). The candidates are released.
int32_t ZLMI_separator_addviolatedcuts(ZLMI_separator *sep, const double *x, int32_t n,
                                       int32_t limit, ZLMI_cutlist *list);
// Makes a separator with the thresholds of the settings and calls init
// (when given); null when out of space or when init fails, the record then
// freed (its free callback included).
ZLMI_separator *ZLMI_separator_create(const char *name, int32_t family, ZLMI_sepexec_f execute,
                                      ZLMI_sepfree_f free, const ZLMI_settings &s,
                                      ZLMI_sepinit_f init = nullptr,
                                      ZLMI_sepselect_f select = ZLMI_separator_selectcuts);
void ZLMI_separator_free(ZLMI_separator **sep);
void ZLMI_separator_setfrequency(ZLMI_separator *sep, int32_t basefreq, double failratio,
                                 int64_t minexec);
void ZLMI_separator_setminefficacy(ZLMI_separator *sep, double value);
void ZLMI_separator_setrelefficacy(ZLMI_separator *sep, double value);
void ZLMI_separator_setminorthogonality(ZLMI_separator *sep, double value);
void ZLMI_separator_setpool(ZLMI_separator *sep, ZLMI_cutpool *pool);
int32_t ZLMI_separator_getfrequency(const ZLMI_separator *sep);
double ZLMI_separator_getlasttime(const ZLMI_separator *sep);
double ZLMI_separator_getlastselecttime(const ZLMI_separator *sep);
// Adds the separator's execution and fruitless counts to the totals and
// sets both counts to 0.
void ZLMI_separator_takecounts(ZLMI_separator *sep, int64_t *executions, int64_t *fruitless);
// Moves the candidates, from the last to the first, to the end of list
// (the references move); 1 when out of space, the cut then released.
int32_t ZLMI_separator_takecandidates(ZLMI_separator *sep, ZLMI_cutlist *list);
// Hands over the cut sum val x <= up of the given rank (ZLMI_cut); a cut
// that cannot be stored is dropped.
int32_t ZLMI_separator_addcut(ZLMI_separator *sep, const int32_t *ind, const double *val,
                              int32_t nz, double up, int32_t rank = 1);
int32_t ZLMI_separator_addboundchange(ZLMI_separator *sep, int32_t var, int32_t kind, double value);
// The timed call of the execute callback.
int32_t ZLMI_separator_execute(ZLMI_separator *sep, const ZLMI_sepdata &d, bool atroot,
                               int32_t budget, int32_t round, int32_t *result);
// Applies the queued bound changes that tighten lb, ub; the number applied.
int32_t ZLMI_separator_applyboundchanges(ZLMI_separator *sep, const ZLMI_prob &prob, double *lb,
                                         double *ub);
// Selects from the separator's candidates into the list through its select
// callback (timed).
int32_t ZLMI_separator_select(ZLMI_separator *sep, const double *x, int32_t n, int32_t limit,
                              ZLMI_cutlist *list);

// Cut selection: candidates by efficacy at x above max(e, r * best) and,
// once a cut is taken, orthogonality above o to every taken cut, until the
// list holds limit (-1: no limit) more cuts. The candidates are released.
int32_t ZLMI_cutsel_select(ZLMI_cutlist *candidates, const double *x, int32_t n, int32_t limit,
                           double e, double r, double o, ZLMI_cutlist *list);

// The families. Each create function answers null when out of space.
// Complemented mixed-integer rounding: at most maxcuts cuts and worklimit
// work units per execution, passes aggregations per start row; an
// aggregation goes on incrementally once its substituted row has
// incrementalnz nonzeros.
ZLMI_separator *ZLMI_separator_cmir_create(const ZLMI_settings &s, int32_t maxcuts,
                                           int64_t worklimit, int32_t passes,
                                           int32_t incrementalnz = 51);
ZLMI_separator *ZLMI_separator_gmi_create(const ZLMI_settings &s);
// A linear row lo <= sum val x_ind <= up.
struct ZLMI_mirrow {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lo = -std::numeric_limits<double>::infinity(),
         up = std::numeric_limits<double>::infinity();
};
// The mixed-integer rounding of one side of row (upperside: row <= up, else
// row >= lo) with every nonzero k complemented at the upper bound of its
// variable (compup[k] set) or at its lower bound: with the complemented
// variables y >= 0 the side reads sum a y <= beta, and with f0 = frac(beta)
//   sum_int (floor(a) + max(0, frac(a) - f0) / (1 - f0)) y
//     + sum_cont min(0, a) / (1 - f0) y <= floor(beta)
// holds for every point within the bounds lb, ub with integral integer
// variables that satisfies the side. It is written back into the variables
// as a row of the same side in out; small coefficients are relaxed into
// the right-hand side with their bounds. made is false when no row
// results: a nonzero at an infinite bound, f0 outside (frac_min, frac_max),
// or a tiny coefficient at an infinite bound. A ZLMI_res_e.
int32_t ZLMI_cmir_roundrow(const ZLMI_settings &s, const ZLMI_prob &prob, const double *lb,
                           const double *ub, const ZLMI_mirrow &row, bool upperside,
                           const char *compup, double frac_min, double frac_max, ZLMI_mirrow *out,
                           bool *made);
ZLMI_separator *ZLMI_separator_knapsackcover_create(const ZLMI_settings &s);
// An item of a binary knapsack sum w x~ <= b: x~ is 1 - x when comp, else
// x; xt is x~ at the relaxation point.
struct ZLMI_knapitem {
  int32_t var;
  bool comp;
  int64_t w;  // >= 0
  double xt;
};
// The lifted cover inequality sum alpha x~ <= rhs (alpha per item) of the
// knapsack from the relaxation point; valid at every binary point of the
// knapsack. An item is at one or at zero within the feasibility tolerance.
// False when there is no cover (no fractional item, or the items off zero
// fit). byratio: items leave the cover by their distance from one per unit
// of weight rather than by the distance alone.
bool ZLMI_knapsack_liftedcover(const std::vector<ZLMI_knapitem> &items, int64_t capacity,
                               bool byratio, const ZLMI_settings &s, std::vector<int64_t> *alpha,
                               int64_t *rhs);
// Hands over the inequality in the variables (a complemented item's
// coefficient turns and moves alpha off the right-hand side) when its
// efficacy at x reaches minefficacy; added tells.
int32_t ZLMI_knapsack_addcut(ZLMI_separator *sep, const double *x,
                             const std::vector<ZLMI_knapitem> &items,
                             const std::vector<int64_t> &alpha, int64_t rhs, double minefficacy,
                             bool *added);
// Implied-bound cuts: two-nonzero cuts from single implications of the
// fractional binaries.
ZLMI_separator *ZLMI_separator_impliedbound_create(const ZLMI_settings &s);
// The binaries (flag per variable position) that the latest execution of an
// implied-bound separator cut with; null before its first execution.
const char *ZLMI_separator_impliedbound_getflags(const ZLMI_separator *sep);
// Projected implied-bound cuts: rows projected onto one fractional binary
// through its implications. The first implied-bound separator of list
// (when given; the list runs it before this one) tells which binaries it
// cut with already, and those are left out.
ZLMI_separator *ZLMI_separator_projimpliedbound_create(
    const ZLMI_settings &s, const std::vector<ZLMI_separator *> *list = nullptr);
ZLMI_separator *ZLMI_separator_clique_create(const ZLMI_settings &s);
ZLMI_separator *ZLMI_separator_lipro_create(const ZLMI_settings &s);
// The positions in the list of nc candidates sorted by fractional part that
// an execution of the lift-and-project separator tries: all of them up to
// 500, else 500 spread evenly (position floor(p + 1/2) for p = s/2, 3s/2,
// ..., s = nc / 500).
std::vector<int32_t> ZLMI_lipro_positions(int32_t nc);
// Conic cuts (for an outer approximation of the cones): secants of rotated
// cones in two members with one integer and one fixed member, cuts of the
// sub-cones of lifted cones and supporting hyperplanes at the projection.
ZLMI_separator *ZLMI_separator_cone_create(const ZLMI_settings &s);

#endif
