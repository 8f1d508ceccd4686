// The mixed-integer optimizer's own problem, built from a task: the
// minimized objective, variable bounds and types, the linear rows stored
// by row and by column, and the task's cones over the variables (miocone.h).
// Quadratic terms, affine conic rows and semidefinite parts stay in the
// task; the model records that they exist and which variables the conic
// parts hold, and the relaxations carry them. A child task made from the
// problem (ZLMI_prob_createopti) and kept in step with it
// (ZLMI_prob_syncopti) holds its rows, bounds, objective and cones.
//
// Also the reductions on bounds that need nothing but the rows: the
// preparation of the bounds (inconsistent bounds, integer bounds rounded
// inward) and bound propagation over row activities.
#ifndef ZOLMA_CMIO_MIOPROB_H
#define ZOLMA_CMIO_MIOPROB_H

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/event.h"
#include "cmio/include/miocone.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;
struct ZLMI_relations;
struct ZLMI_propbox;

// The objective as a derived row: every variable with a coefficient other
// than 0 (NaN counts as not 0) in position order, with infinite bounds. It
// is not a row of the problem, but takes its row id from the problem's
// counter; id -1 until it is built.
struct ZLMI_objcon {
  int32_t id = -1;
  std::vector<int32_t> ind;
  std::vector<double> val;
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
};

struct ZLMI_prob {
  int32_t numvar = 0, numcon = 0;
  double sign = 1.0;           // 1 for minimization, -1 for maximization of the task
  double cfix = 0.0;           // constant of the minimized objective
  std::vector<double> c;       // minimized objective
  std::vector<double> lb, ub;  // variable bounds, infinite where absent
  std::vector<char> isint;
  std::vector<double> rlo, rup;  // row bounds, infinite where absent
  std::vector<char> rowlinear;   // 0 for a row with quadratic terms
  std::vector<int64_t> rowbeg;   // rows: numcon + 1 starts into rowind/rowval
  std::vector<int32_t> rowind;
  std::vector<double> rowval;
  std::vector<int64_t> colbeg;  // columns: numvar + 1 starts into colind/colval
  std::vector<int32_t> colind;
  std::vector<double> colval;
  bool quadobj = false, quadcon = false, conic = false;
  bool semidefinite = false;  // the task has semidefinite variables
  std::vector<ZLMI_probcone> cones;
  // By variable, empty when there is no conic part: 1 for a member of a
  // cone or a variable of an affine expression (of a conic row).
  std::vector<char> incone;
  // Ids name variables and rows for good: positions change when the problem
  // is reordered or shrinks, ids do not, and an id is never given twice.
  // varid and conid hold them by position, varpos and conpos the position
  // by id (-1 for an id no longer in the problem). Code that appends rows or
  // variables to the arrays directly leaves the id arrays short: a position
  // p past them has the id nextid + (p - length), which the next operation
  // of the model on that kind makes its own (ZLMI_prob_syncids).
  std::vector<int32_t> varid, conid;
  std::vector<int32_t> varpos, conpos;
  int32_t nextvarid = 0, nextconid = 0;
  // The next cone id (ZLMI_prob_nextconeid); cones carry theirs.
  int32_t nextconeid = 0;
  // Names of the variables and rows by id, an empty text for an item
  // without a name: a name stays with its item whatever its position.
  std::vector<std::string> varname, conname;
  // The objective as a row outside the problem (ZLMI_prob_getobjcon).
  ZLMI_objcon objcon;
  bool objstale = true;

  bool nonlinear() const { return quadobj || quadcon || conic; }
  int32_t numint() const;
};

// Builds the problem from the task; a ZLMI_res_e.
int32_t miomain_buildfromtask(zlmtaskt *task, ZLMI_prob *prob);

// The sizes of the task's conic rows (ACCs) and disjunctions (DJCs): the
// ACCs, their affine expressions and the sum over those of (row nonzeros +
// 1); the DJCs, their terms, twice their affine expressions (the bound
// records of their indicators), their affine expressions and the sum over
// those of (row nonzeros + 1); and the most affine expressions of any one
// ACC or DJC.
struct ZLMI_accdjccounts {
  int64_t numacc = 0, accafe = 0, accnz = 0;
  int64_t numdjc = 0, djcterm = 0, djcimpl = 0, djcafe = 0, djcnz = 0;
  int64_t maxafe = 0;
};
// The task's conic rows that are cones over variables, appended to the
// problem's cones in the task's order, *numcones the number made: a row of
// a cone domain of the model's types (the quadratic, rotated quadratic,
// exponential and power cones of one or two left-hand members, the
// geometric mean cones of two or three members) whose expressions are
// single variables with coefficient 1, no constants and b = 0; single
// names the variable of each expression of the task (-1 for another
// expression). The other rows stay the relaxations' alone (their child is a
// clone of the task). May raise std::bad_alloc; a ZLMI_res_e.
int32_t miomain_convertaccs(zlmtaskt *task, const std::vector<int32_t> &single, ZLMI_prob *prob,
                            int64_t *numcones);
// The counts of the task into *counts; a ZLMI_res_e (all 0 on a failure).
int32_t miomain_countaccdjc(zlmtaskt *task, ZLMI_accdjccounts *counts);

// The problem of a search, built from the task: the model
// (miomain_buildfromtask), the start values of the task's integer solution
// (miomain_getstartsol), the names (miomain_setnames) and the order of the
// problem (miomain_permute with the task's data permutation method and the
// settings' seed). The task's disjunctions must have been turned into rows
// before (the entry's reformulation): a task that still has one is refused
// with ZLMI_RES_ERR_MIO_INTERNAL rather than searched without it.
//
// The search writes its solution and clones the task for its relaxations
// by variable position, so a problem that it is to search keeps the task's
// order: the permutation applies only where the task's method is nonzero
// and permute is set. A ZLMI_res_e.
int32_t miomain_buildprob(ZLMI_settings *settings, zlmtaskt *task, bool permute, ZLMI_prob *prob,
                          std::vector<double> *start, bool *defined);

// Reorders the variables, rows and cones of the problem by the data
// permutation method: 0 leaves them; 1 shifts each of the three cyclically,
// with shifts drawn in that order from one xorshift32 state started at the
// seed (for a count c > 1, the next state r gives the shift (r mod (c -
// 1)) + 1, so nothing stays in place; a single item stays), position i
// taking the item at (shift + i) mod c; any other method shuffles each of
// the three with a generator started afresh from the seed (ZLMI_shuffle).
// The permutations applied (perm[new] = old) go to varperm, conperm and
// coneperm when given. A ZLMI_res_e.
int32_t miomain_permute(ZLMI_prob *prob, int32_t method, uint32_t seed,
                        std::vector<int32_t> *varperm, std::vector<int32_t> *conperm,
                        std::vector<int32_t> *coneperm);
// Whether every conic row of the task becomes a cone of the problem that
// miomain_buildfromtask makes (a conic row over expressions, or of a domain
// without a cone type of the model, stays the relaxation's alone); false
// with semidefinite variables. A ZLMI_res_e.
int32_t ZLMI_prob_conicrowsascones(zlmtaskt *task, bool *all);

// A model implication of the problem's arrays: variable x at the literal
// (0: x = 1, 1: x = 0) forces y >= bound (direction 1) or y <= bound
// (direction 0).
struct ZLMI_modelimpl {
  int32_t x = -1, y = -1;
  int32_t direction = 0;
  double bound = 0.0;
  int32_t literal = 0;
};
// Builds the problem from arrays: m rows, row i with the nonzeros val[k]
// x_{ind[k]} for k from rowstart[i] to rowend[i] (64-bit offsets) and the
// bounds rlo[i], rup[i]; n variables with the objective coefficients obj,
// the bounds lb, ub and the types (0 continuous, else integer); the
// objective constant; the cones (members and lifting variables by
// position); and the model implications, which go into rels (made anew for
// the n variables) when given. Ids follow the positions. A ZLMI_res_e:
// ZLMI_RES_ERR_MIO_INTERNAL for a position outside the variables or
// offsets that run backwards (the problem is then empty).
struct ZLMI_relations;
int32_t ZLMI_prob_load(ZLMI_prob *prob, ZLMI_relations *rels, int32_t m, int32_t n,
                       const double *obj, double cfix, const int64_t *rowstart,
                       const int64_t *rowend, const int32_t *ind, const double *val,
                       const double *rlo, const double *rup, const double *lb, const double *ub,
                       const std::vector<ZLMI_probcone> &cones,
                       const std::vector<ZLMI_modelimpl> &impls, const int32_t *types);

// Ids of the variables and rows. The id arrays are brought in line with the
// positions: positions past them take fresh ids in order, ids past the
// positions (arrays cut short directly) leave the problem. The model's
// own operations call it before they move, add or remove anything.
void ZLMI_prob_syncids(ZLMI_prob *prob);
// The id of the variable (row) at position i.
int32_t ZLMI_prob_getvarid(const ZLMI_prob &prob, int32_t i);
int32_t ZLMI_prob_getconid(const ZLMI_prob &prob, int32_t i);
// The position of the variable (row) with the id; -1 when no variable (row)
// of the problem has it (removed, or never given).
int32_t ZLMI_prob_getvarbyid(const ZLMI_prob &prob, int32_t id);
int32_t ZLMI_prob_getconbyid(const ZLMI_prob &prob, int32_t id);
// The size of the id spaces: every id given so far is below it.
int32_t ZLMI_prob_getnumvarids(const ZLMI_prob &prob);
int32_t ZLMI_prob_getnumconids(const ZLMI_prob &prob);
// Takes the next id of the kind (the counter grows by one); the rows and
// variables of the problem keep theirs.
int32_t ZLMI_prob_nextvarid(ZLMI_prob *prob);
int32_t ZLMI_prob_nextconid(ZLMI_prob *prob);
int32_t ZLMI_prob_nextconeid(ZLMI_prob *prob);

// Names. The raw setters store a copy of the text, or remove the name for
// a null text; ZLMI_var_setname stores ZLMI_var_formatname with the
// prefix, ZLMI_con_setdefaultname the prefix, "c" and the row's id
// ("%sc%d"). 1 when out of space (the name is then as it was). The getters
// answer null for an item without a name.
int32_t ZLMI_var_setrawname(ZLMI_prob *prob, int32_t j, const char *text);
int32_t ZLMI_var_setname(ZLMI_prob *prob, int32_t j, const char *prefix);
const char *ZLMI_var_getname(const ZLMI_prob &prob, int32_t j);
int32_t ZLMI_con_setname(ZLMI_prob *prob, int32_t i, const char *text);
int32_t ZLMI_con_setdefaultname(ZLMI_prob *prob, int32_t i, const char *prefix);
const char *ZLMI_con_getname(const ZLMI_prob &prob, int32_t i);

// Names the items of a problem built from the task (miomain_buildfromtask) by
// the naming mode: 1 the task's own names of its variables, constraints
// and cones (the cones of its conic rows get none); 2 generated names with
// an empty prefix for all of them; 0 no names, except generated names with
// the prefix "acc_aux_" for the cones of the conic rows. A ZLMI_res_e.
int32_t miomain_setnames(zlmtaskt *task, int32_t mode, ZLMI_prob *prob);
// 1 for a task that minimizes, -1 for one that maximizes: the sign of the
// objective cuts of the settings.
double miomain_objsign(zlmtaskt *task);
// The start values of the task's n variables: the task's integer solution
// when it is defined (*defined set); otherwise none, and the settings'
// switch for constructing a solution from them goes off. A ZLMI_res_e.
int32_t miomain_getstartsol(ZLMI_settings *settings, zlmtaskt *task, int32_t n,
                            std::vector<double> *values, bool *defined);

// The objective row: ZLMI_prob_updateobjcon rebuilds it, with a fresh row
// id, when it was marked stale (ZLMI_prob_setobjchanged, ZLMI_var_setobj,
// ZLMI_prob_normalize), was never built or no longer holds the objective
// (code that writes the coefficients directly does not mark it);
// ZLMI_prob_getobjcon updates it and hands it out.
inline void ZLMI_prob_setobjchanged(ZLMI_prob *prob, bool flag) { prob->objstale = flag; }
void ZLMI_prob_updateobjcon(ZLMI_prob *prob);
const ZLMI_objcon &ZLMI_prob_getobjcon(ZLMI_prob *prob);

// The minimized objective of a point, quadratic terms left out.
double ZLMI_prob_linobj(const ZLMI_prob &prob, const double *x);
// Row activities of a point.
void ZLMI_prob_activities(const ZLMI_prob &prob, const double *x, double *act);
// The activity of one row at a point x (by variable position), summed in
// row order.
double ZLMI_con_dot(const ZLMI_prob &prob, int32_t row, const double *x);
// The violation of a row's bounds at an activity: max(act - upper,
// lower - act, 0).
double ZLMI_con_violation(const ZLMI_prob &prob, int32_t row, double act);
// The test of a row's bounds at an activity: act - upper <= tol and
// act - lower >= -tol.
bool ZLMI_con_isfeasact(const ZLMI_prob &prob, int32_t row, double act, double tol);

// Measures of one row. The work counter, when given, grows by the row's
// nonzeros (and 2 more for the norm with bounds).
//
// The Euclidean norm of the coefficients.
double ZLMI_con_norm(const ZLMI_prob &prob, int32_t row, int64_t *work);
// sqrt(sum a^2 + lower^2 + upper^2), each bound counted when finite.
double ZLMI_con_normwithbounds(const ZLMI_prob &prob, int32_t row, int64_t *work);
// The largest |a|; 0 for an empty row.
double ZLMI_con_maxabscoef(const ZLMI_prob &prob, int32_t row, int64_t *work);
// dense[j] = a_j for every nonzero of the row.
void ZLMI_con_scatter(const ZLMI_prob &prob, int32_t row, double *dense);
// The number of the row's nonzeros on integer variables.
int32_t ZLMI_con_getnumintvars(const ZLMI_prob &prob, int32_t row);
// A hash equal for rows that agree up to a positive or negative factor
// (bounds swapped by a negative one): with c the sign of the coefficient
// of the smallest variable position and m the largest |a|, d = 1e5 c / m;
// the sum modulo 2^64 of ZLMI_hashmix64 over every nonzero's key (position
// in the high 32 bits, the low 32 bits of round(a d) in the low ones) and,
// for each finite bound, of a constant of the side plus round(bound d). An
// empty row sums only its bounds, with d = -1e5.
uint64_t ZLMI_con_hash(const ZLMI_prob &prob, int32_t row);

// The integral step of a row's activity over integer points: every value
// the activity takes there is a multiple of it. 0 when a variable of the
// row is continuous; the coefficient itself (sign included) for one
// nonzero; 1 for an empty row; -1 when some |a| <= 1e-10 or no multiplier
// m of at most 1e7 makes every coefficient integral within 1e-10 (rational
// approximation), else 1 / m.
double ZLMI_con_getintstep(const ZLMI_prob &prob, int32_t row);

// Row i of the problem: its bounds and nonzero k (in row order).
inline double ZLMI_con_getlb(const ZLMI_prob &prob, int32_t i) { return prob.rlo[i]; }
inline double ZLMI_con_getub(const ZLMI_prob &prob, int32_t i) { return prob.rup[i]; }
inline bool ZLMI_con_haslb(const ZLMI_prob &prob, int32_t i)
{
  return prob.rlo[i] > -std::numeric_limits<double>::infinity();
}
inline bool ZLMI_con_hasub(const ZLMI_prob &prob, int32_t i)
{
  return prob.rup[i] < std::numeric_limits<double>::infinity();
}
inline bool ZLMI_con_isequality(const ZLMI_prob &prob, int32_t i)
{
  return prob.rlo[i] == prob.rup[i];
}
inline int32_t ZLMI_con_getnumnz(const ZLMI_prob &prob, int32_t i)
{
  return static_cast<int32_t>(prob.rowbeg[i + 1] - prob.rowbeg[i]);
}
// No nonzeros and no finite bound.
inline bool ZLMI_con_isempty(const ZLMI_prob &prob, int32_t i)
{
  return ZLMI_con_getnumnz(prob, i) == 0 && !ZLMI_con_haslb(prob, i) && !ZLMI_con_hasub(prob, i);
}
inline double ZLMI_con_getcoef(const ZLMI_prob &prob, int32_t i, int64_t k)
{
  return prob.rowval[prob.rowbeg[i] + k];
}
// The variable of nonzero k, which the model names by its position.
inline int32_t ZLMI_con_getvarpos(const ZLMI_prob &prob, int32_t i, int64_t k)
{
  return prob.rowind[prob.rowbeg[i] + k];
}
inline int32_t ZLMI_getvar(const ZLMI_prob &prob, int32_t i, int64_t k)
{
  return ZLMI_con_getvarpos(prob, i, k);
}
// Bound changes of a row. The locks are counted from the bounds when asked
// for, so a bound is all there is to change.
inline void ZLMI_con_setlb(ZLMI_prob *prob, int32_t i, double value) { prob->rlo[i] = value; }
inline void ZLMI_con_setub(ZLMI_prob *prob, int32_t i, double value) { prob->rup[i] = value; }
inline void ZLMI_con_addtolb(ZLMI_prob *prob, int32_t i, double delta) { prob->rlo[i] += delta; }
inline void ZLMI_con_addtoub(ZLMI_prob *prob, int32_t i, double delta) { prob->rup[i] += delta; }

// Every variable of the row is integer and every coefficient lies within
// 1e-16 of an integer; true for an empty row.
bool ZLMI_con_isintegral(const ZLMI_prob &prob, int32_t i);
// The widest domain u - l over the row's variables at the bounds lb, ub:
// +inf when one of them lacks a bound, -inf for an empty row.
double ZLMI_con_updatedomwidth(const ZLMI_prob &prob, int32_t i, const double *lb,
                               const double *ub);
// The largest |a| of the row; -1 for an empty row.
double ZLMI_con_updatemaxcoef(const ZLMI_prob &prob, int32_t i);
// The violation of the row's upper bound at x over a norm of the row:
// max(a x - upper, 0) / max(norm, 1e-9). With distance 0 the norm is the
// Euclidean norm of the coefficients; else it counts only the nonzeros
// whose variable lies more than distance inside the bound it would move
// towards at the relaxation point rel (x - lower for a > 0, upper - x for
// a < 0), at the bounds lb, ub.
double ZLMI_con_efficacy(const ZLMI_prob &prob, int32_t i, const double *x, double distance,
                         const double *rel, const double *lb, const double *ub);
// |sum over row i of a_k dense[j_k]| / (norm of row i * othernorm); dense
// holds the other row scattered by variable (ZLMI_con_scatter), othernorm
// its norm. 0 when the dot product is 0.
double ZLMI_con_parallelism(const ZLMI_prob &prob, int32_t i, const double *dense,
                            double othernorm);
// Scales row i in place. With tryintegral and every variable integer, by
// the smallest positive m that makes every coefficient integral (fractions
// of denominator at most 1000 within 1e-14): coefficients times m, a finite
// lower bound to ceil(L m - 1e-6), a finite upper bound to floor(U m + 1e-6);
// nothing when m is 1. Otherwise by c = 2^round(-log2 b), b the largest
// |a| over the continuous variables: coefficients and finite bounds times
// c; nothing when b = 0 or c = 1. A product within the zero tolerance is
// kept as a zero nonzero (the row keeps its shape); the columns follow.
// Answers the factor applied (1 when nothing changed).
double ZLMI_con_scaletointegral(ZLMI_prob *prob, int32_t i, bool tryintegral);

// Removes the negligible nonzeros of row i at the bounds lb, ub, from the
// last to the first, fixed variables left alone: a nonzero a on x in [l, u]
// (both finite) with |a| <= 0.001 and n |a| (u - l) <= 0.01 times the
// feasibility tolerance, n the row's nonzeros at that moment, goes into
// the row's bounds (a finite upper bound less the least of a x, a finite
// lower bound less the largest); otherwise one with |a| within the zero
// tolerance is dropped alone. A removed nonzero's place takes the row's
// last; the columns follow. Answers the number removed.
int32_t ZLMI_con_dropsmallcoefs(ZLMI_prob *prob, int32_t i, const ZLMI_settings &s,
                                const double *lb, const double *ub);

// The problem's counts and measures.
inline int32_t ZLMI_prob_getnumvars(const ZLMI_prob &prob) { return prob.numvar; }
inline int32_t ZLMI_prob_getnumcons(const ZLMI_prob &prob) { return prob.numcon; }
inline int32_t ZLMI_prob_getnumcones(const ZLMI_prob &prob)
{
  return static_cast<int32_t>(prob.cones.size());
}
inline const ZLMI_probcone &ZLMI_prob_getcone(const ZLMI_prob &prob, int32_t i)
{
  return prob.cones[static_cast<size_t>(i)];
}
inline double ZLMI_prob_getobjconst(const ZLMI_prob &prob) { return prob.cfix; }
inline void ZLMI_prob_setobjconst(ZLMI_prob *prob, double value) { prob->cfix = value; }
inline int64_t ZLMI_prob_getnumnz(const ZLMI_prob &prob) { return prob.rowbeg[prob.numcon]; }
// The integer variables, counted now.
inline int32_t ZLMI_prob_countintvars(const ZLMI_prob &prob) { return prob.numint(); }
inline int32_t ZLMI_prob_getnumintvars(const ZLMI_prob &prob) { return prob.numint(); }
// Integer variables with bounds within [0, 1] / variables with lower =
// upper.
int32_t ZLMI_prob_getnumbinvars(const ZLMI_prob &prob);
int32_t ZLMI_prob_getnumfixedvars(const ZLMI_prob &prob);
// The largest nonzero count of a row; 0 without rows.
int32_t ZLMI_prob_maxconlen(const ZLMI_prob &prob);
// The bounds of the variables (rows) by position into lower, upper.
void ZLMI_prob_getvarbounds(const ZLMI_prob &prob, double *lower, double *upper);
void ZLMI_prob_getconbounds(const ZLMI_prob &prob, double *lower, double *upper);
// values[j] = c_j for every variable; for each c_j that is not 0 (NaN
// counts as not 0) flags[j] = 1 and j is appended to list (*count grows);
// the flags of zero coefficients are left as they were.
void ZLMI_prob_getobjnz(const ZLMI_prob &prob, double *values, char *flags, int32_t *list,
                        int32_t *count);
// The Euclidean norm of the objective.
double ZLMI_prob_objnorm(const ZLMI_prob &prob);
// counts[t] = the number of cones of type t, t = 0..5.
void ZLMI_prob_getconetypecounts(const ZLMI_prob &prob, int32_t counts[6]);
// Over all cones: the members, and each member once as binary and
// integer, as integer, or as continuous.
void ZLMI_prob_getconevarcounts(const ZLMI_prob &prob, int32_t *members, int32_t *binary,
                                int32_t *integer, int32_t *continuous);
// Over the variables' relations: the variable lower and upper bounds, and
// the model implications (table 1, all four lists).
int32_t ZLMI_prob_getnumvlbs(const ZLMI_prob &prob, const ZLMI_relations &rels);
int32_t ZLMI_prob_getnumvubs(const ZLMI_prob &prob, const ZLMI_relations &rels);
int32_t ZLMI_prob_getnumimpls(const ZLMI_prob &prob, const ZLMI_relations &rels);
// Prints the problem's statistics to standard output: the variables (with
// general integer, binary, continuous and fixed ones, each variable counted
// once: fixed first, then by type), rows and nonzeros, then, from rels when
// given (else 0), the derived implications (table 0) and the variable
// bounds.
void ZLMI_prob_printstats(const ZLMI_prob &prob, const ZLMI_relations *rels);
// A copy of the problem in *copy (rows, columns, cones and bounds, the ids
// and their counters; not the objective row, which the copy builds anew on
// demand; the model's relations live beside it); 1 when out of space,
// *copy then empty.
int32_t ZLMI_prob_clone(const ZLMI_prob &source, ZLMI_prob *copy);
// The destination's variables take the bounds of the source's variables
// with the same ids (one the destination lacks is skipped), the upper bound
// first, through the box's setters (so its rows are marked and
// its events raised). Answers a handler's error.
int32_t ZLMI_prob_copyboundsto(const ZLMI_prob &source, ZLMI_propbox *destination);
// Child tasks of the problem (opti.h): a child's variables are the
// problem's by position, its constraints the rows and its cones the
// cones; the objective constant is the child's fixed term. A ZLMI_res_e;
// the first failing call of the library ends an operation with its mapped
// code, the child then partly updated (it is synchronized again before its
// next use, or freed).
struct ZLMI_opti;
struct ZLMI_optienv;
// A child task in the optimization environment, logging under the debug
// switch "dumplog", with room for the problem reserved and synchronized
// with integer types and cones; on failure *out is empty.
int32_t ZLMI_prob_createopti(const ZLMI_prob &prob, const ZLMI_settings &s, ZLMI_optienv *optienv,
                             ZLMI_opti **out);
// Brings the child in line with the problem: with cones, the child's cones
// go first (a cone's members cannot be removed); then the child's surplus
// variables and constraints are removed (one list each) or the missing
// ones appended; every row's nonzeros and bounds, every variable's
// objective coefficient and bounds, with inttypes the integer type of an
// integer variable (a continuous one is left as the child has it), the
// objective constant, and with cones ZLMI_prob_synccones; with names the
// problem's names (ZLMI_var_getname, ZLMI_con_getname): when the problem
// names any variable (row), every variable (constraint) of the child takes
// its name, empty for one without.
int32_t ZLMI_prob_syncopti(const ZLMI_prob &prob, ZLMI_opti *child, bool names, bool inttypes,
                           bool cones);
// Replaces every cone of the child by the problem's cones, in order, with
// their type, members and first parameter.
int32_t ZLMI_prob_synccones(const ZLMI_prob &prob, ZLMI_opti *child);

// What the last relaxation loaded into a problem's variables and rows: its
// solution status (the child task's codes: 0 unknown, 1 optimal, 3 dual
// feasible, 5 primal and 6 dual infeasibility certificate), each variable's
// relaxation value and reduced cost, the basis statuses of the columns and
// rows (1 basic, 2 superbasic, 3 at lower bound, 4 at upper bound) and each
// variable's reference value (a point that heuristics steer towards). The
// jobs of a search read one problem at the same time, so the record lives
// beside the problem, one per job or node, and every reader keeps its own.
// The columns of a basis are the problem's variables followed by the
// auxiliary columns of a relaxation's lifted cones; its rows are the
// problem's rows followed by the cut rows the relaxation held. A basis of
// the simplex engine also names the rows, ascending, whose logical stands
// in the basis in place of their slack.
struct ZLMI_probrelax {
  int32_t solsta = 0;
  std::vector<double> x, redcost;  // by variable
  std::vector<int32_t> varsta;     // by column; empty without a basis
  std::vector<int32_t> consta;     // by row
  std::vector<int32_t> logicalrows;
  std::vector<double> refval;  // by variable; empty until set
};

struct ZLMI_relaxsol;
struct ZLMI_nodebasis;

inline int32_t ZLMI_prob_getrelaxsolsta(const ZLMI_probrelax &rel) { return rel.solsta; }
// Plain accessors of the record: a variable's relaxation value, reduced
// cost, basis status and reference value, a row's basis status. Setting a
// reference value sizes the reference values to the problem's variables
// (0 for the others) when they are not yet.
inline double ZLMI_var_getrelaxval(const ZLMI_probrelax &rel, int32_t j) { return rel.x[j]; }
inline double ZLMI_var_getredcost(const ZLMI_probrelax &rel, int32_t j) { return rel.redcost[j]; }
inline int32_t ZLMI_var_getbasisstatus(const ZLMI_probrelax &rel, int32_t j)
{
  return rel.varsta[j];
}
inline void ZLMI_var_setbasisstatus(ZLMI_probrelax *rel, int32_t j, int32_t status)
{
  rel->varsta[j] = status;
}
inline int32_t ZLMI_con_getbasisstatus(const ZLMI_probrelax &rel, int32_t i)
{
  return rel.consta[i];
}
inline void ZLMI_con_setbasisstatus(ZLMI_probrelax *rel, int32_t i, int32_t status)
{
  rel->consta[i] = status;
}
inline double ZLMI_var_getrefval(const ZLMI_probrelax &rel, int32_t j)
{
  return static_cast<size_t>(j) < rel.refval.size() ? rel.refval[j] : 0.0;
}
inline void ZLMI_var_setrefval(const ZLMI_prob &prob, ZLMI_probrelax *rel, int32_t j, double value)
{
  if (rel->refval.size() < static_cast<size_t>(prob.numvar))
    rel->refval.resize(static_cast<size_t>(prob.numvar), 0.0);
  rel->refval[j] = value;
}
// The answer of a relaxation solved by the simplex engine (or by the child
// task through the relaxation, miorelax.h): the solution status (a child's
// own status when the answer came from it; otherwise 1 for an optimal, 5
// for an infeasible and 6 for an unbounded answer, 3 for an unfinished one
// whose dual bound holds, else 0), then every variable's value and reduced
// cost (0 where the answer has none). 1 when out of space.
int32_t ZLMI_prob_loadrelaxsolsim(const ZLMI_prob &prob, const ZLMI_relaxsol &sol,
                                  ZLMI_probrelax *rel);
// The answer of a child task of the problem (ZLMI_prob_loadrelaxsol of
// miorelax.h): the child's solution status, every variable's value and its
// reduced cost slx - sux, from the basic solution when the child has one,
// else from the interior one. A ZLMI_res_e.
int32_t ZLMI_prob_loadrelaxsol(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_probrelax *rel);
// Every variable's relaxation value within [lower - tol, upper + tol]; false
// when no value was loaded.
bool ZLMI_prob_relaxsolinbounds(const ZLMI_prob &prob, const ZLMI_probrelax &rel, double tol);
// The simplex engine's statuses of a linear relaxation (numcols columns,
// then the slack columns of the rows, then their logicals; miorelax.h) as
// basis statuses: column j < numcols gets the code of engine column j, row
// i that of column numcols + i (its slack), and the rows whose logical is
// basic are listed. A basic column loses the side it leans to and a fixed
// one reads as at its lower bound. 1 when sta does not hold numcols columns
// and their rows, or out of space (rel is then left as it was).
int32_t ZLMI_prob_loadbasissim(const std::vector<uint8_t> &sta, int32_t numcols,
                               ZLMI_probrelax *rel);
// The basis status (1 basic, 2 superbasic, 3 at lower, 4 at upper) of one
// engine column status, as ZLMI_prob_loadbasissim reads it.
int32_t ZLMI_prob_statusofsim(uint8_t sta);
// The engine's statuses of the record's basis (the inverse of
// ZLMI_prob_loadbasissim): the logicals of the listed rows basic, the other
// logicals at zero. 1 when out of space (*out is then empty).
int32_t ZLMI_prob_putbasissim(const ZLMI_probrelax &rel, std::vector<uint8_t> *out);
// The child task's basis: every variable's and constraint's status of its
// basic solution. A ZLMI_res_e of the child (ZLMI_RES_ERR_MIO_INTERNAL when
// it has no basic solution).
int32_t ZLMI_prob_loadbasis(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_probrelax *rel);
// Only for a problem without cones: the record's statuses as the child's
// basic solution (the codes 1 to 4 are the library's status keys basic,
// superbasic, at lower and at upper); the child's constraints beyond the
// record's rows are basic. Nothing when the record has fewer columns than
// the child has variables. A ZLMI_res_e.
int32_t ZLMI_prob_putbasis(const ZLMI_prob &prob, const ZLMI_probrelax &rel, ZLMI_opti *child);
// Packs the record's column and row statuses (and logical rows) into the
// stored basis of a node; 1 when out of space (the stored basis is then
// left as it was).
int32_t ZLMI_prob_storebasis(const ZLMI_probrelax &rel, ZLMI_nodebasis *stored);
// When a stored basis is given and it holds at least numcols columns: the
// record's numcols column and its stored row statuses (and logical rows)
// from it, *restored set; otherwise nothing changes and *restored is
// cleared. 1 when out of space (the record is then left as it was).
int32_t ZLMI_prob_restorebasis(const ZLMI_nodebasis *stored, int32_t numcols, ZLMI_probrelax *rel,
                               bool *restored);
// Sorts the nonzeros of row i by |a|, largest first (ties by position), or
// of every row; the columns follow.
void ZLMI_con_sortbycoef(ZLMI_prob *prob, int32_t i);
void ZLMI_prob_sortrowsbycoef(ZLMI_prob *prob);
// Changes of the rows' nonzeros. Each keeps the columns in step (they are
// rebuilt, so a caller changing many rows is better off editing the arrays
// and calling ZLMI_prob_buildcolumns once).
//
// Sets the coefficient of nonzero k of row i; a value within the zero
// tolerance removes the nonzero, the row's last taking its place.
void ZLMI_con_setcoef(ZLMI_prob *prob, int32_t i, int64_t k, double value, const ZLMI_settings &s);
// Appends the nonzero a x_j to row i (a zero is kept as a nonzero).
void ZLMI_con_addnz(ZLMI_prob *prob, int32_t i, int32_t j, double a);
// Appends the nonzeros values[p] x_p for the count positions listed, in
// order, each as ZLMI_con_addnz does (the row must not hold them yet).
void ZLMI_con_addnzs(ZLMI_prob *prob, int32_t i, const double *values, const int32_t *positions,
                     int32_t count);
// Adds values[p] x_p for the count positions listed into row i: a variable
// of the row takes the sum (removed when it is within the zero tolerance),
// another is appended unless its value is within the zero tolerance.
void ZLMI_con_addvec(ZLMI_prob *prob, int32_t i, const double *values, const int32_t *positions,
                     int32_t count, const ZLMI_settings &s);
// Free bounds and no nonzeros.
void ZLMI_con_clear(ZLMI_prob *prob, int32_t i);
// Appends the linear row lo <= sum values[k] x_{indices[k]} <= up; answers
// its position (std::bad_alloc when out of space, nothing added).
int32_t ZLMI_prob_addcon(ZLMI_prob *prob, const int32_t *indices, const double *values, int32_t n,
                         double lo, double up);
// Appends a batch of count linear rows lo[r] <= sum val[k] x_{ind[k]} <=
// up[r], k from beg[r] to beg[r + 1] (offsets into ind and val; distinct
// variables within a row), in order. Room for the rows and for every
// column's new entries is taken first, so out of space (1) adds nothing;
// then the columns grow in place, each new row's entries after the old ones
// (rows ascending), without a rebuild of the columns.
int32_t ZLMI_prob_addcons(ZLMI_prob *prob, int32_t count, const int64_t *beg, const int32_t *ind,
                          const double *val, const double *lo, const double *up);
// Removes row i, the last row taking its position.
void ZLMI_prob_removecon(ZLMI_prob *prob, int32_t i);
// The index of variable j's nonzero inside the row of its column entry k.
int64_t ZLMI_var_getnzpos(const ZLMI_prob &prob, int32_t j, int64_t k);
// ZLMI_con_setcoef on the row of j's column entry k.
void ZLMI_var_setcoef(ZLMI_prob *prob, int32_t j, int64_t k, double value, const ZLMI_settings &s);
// Adds values[r] x_j for the count rows listed into j's column: a row that
// holds j takes the sum (the nonzero removed when it is within the zero
// tolerance), another gets the nonzero appended unless the value is within
// the zero tolerance.
void ZLMI_var_addcolvec(ZLMI_prob *prob, int32_t j, const double *values, const int32_t *rows,
                        int32_t count, const ZLMI_settings &s);
// The position of the first cone with j as a member; -1 when none.
int32_t ZLMI_var_getcone(const ZLMI_prob &prob, int32_t j);
// The type (0 continuous, else integer) and the objective coefficient.
inline void ZLMI_var_settype(ZLMI_prob *prob, int32_t j, int32_t type)
{
  prob->isint[j] = type != 0 ? 1 : 0;
}
inline void ZLMI_var_setobj(ZLMI_prob *prob, int32_t j, double value)
{
  prob->c[j] = value;
  prob->objstale = true;
}

// Variables and cones added and removed. A new variable comes last with
// an empty column; a removed one leaves its rows and the last variable
// takes its position (the rows and cones follow). A variable of a cone is
// not to be removed.
//
// Appends a variable with its bounds, objective coefficient and type (0
// continuous); answers its position.
int32_t ZLMI_prob_newvar(ZLMI_prob *prob, double lower, double upper, double obj, int32_t type);
void ZLMI_prob_removevar(ZLMI_prob *prob, int32_t j);
// Appends a cone of a type (ZLMI_probcone_e), its parameters and members
// (marked conic); answers its position.
int32_t ZLMI_prob_newcone(ZLMI_prob *prob, int32_t type, const double *params, int32_t numparams,
                          const int32_t *members, int32_t nummembers);
// Appends the cone (its members and lifting variables marked conic);
// answers its position, -1 when out of space (nothing changed).
int32_t ZLMI_prob_addcone(ZLMI_prob *prob, ZLMI_probcone cone);
// A copy of the source cone in the target problem: the same type and
// parameters, its members and lifting variables the target's variables at
// the same positions, appended (ZLMI_prob_addcone). Answers its position;
// -1 when out of space, ZLMI_RES_ERR_MIO_INTERNAL negated (-10) when a
// position is not a variable of the target (nothing changed either way).
int32_t ZLMI_cone_clone(const ZLMI_probcone &source, ZLMI_prob *target);
// Gives cone i its lifting variables, once: for a quadratic or rotated
// quadratic cone of at least 4 members without them, one new continuous
// variable in [0, +inf) with no cost per member from the first lifted one
// on (ZLMI_cone_firstlifted), appended to the problem and marked conic.
// Answers the number made; -1 when out of space (nothing made).
int32_t ZLMI_cone_addauxvars(ZLMI_prob *prob, int32_t i);
// The lifted rows of the large quadratic cones: for each quadratic or
// rotated quadratic cone of at least 4 members, in position order, its
// lifting variables (made once, ZLMI_cone_addauxvars) and the row
// sum_k t_k - x_0 / 2 <= 0 (quadratic) or sum_k t_k - x_1 <= 0 (rotated)
// over them. With 2 x_0 t_k >= x_k^2 for each lifted member k (the
// three-member sub-cones, which the relaxations cut) the row makes the
// same set as the cone. Answers 1 when out of space (no row added; the
// lifting variables made stay with their cones).
int32_t ZLMI_prob_addconeliftrows(ZLMI_prob *prob);
// Removes cone i, the last cone taking its position, and hands it to the
// caller in *removed when given. Its members keep their conic mark (they
// may belong to other cones or conic rows).
void ZLMI_prob_removecone(ZLMI_prob *prob, int32_t i, ZLMI_probcone *removed);

// Orders of the problem. The model names variables and rows by their
// positions, so a new order is a permutation perm of positions (perm[new]
// = old): the rows' variable positions, the columns and the cones' members
// follow it; what lives beside the problem by position (relations,
// solutions, flags) is the caller's to carry over with perm.
//
// Applies a permutation of the variables (c, bounds, types, cone
// membership) or of the rows (nonzeros, bounds, linearity).
void ZLMI_prob_permutevars(ZLMI_prob *prob, const int32_t *perm);
void ZLMI_prob_permutecons(ZLMI_prob *prob, const int32_t *perm);
// Exchanges the positions of two variables (rows); nothing when i = j.
void ZLMI_prob_swapvars(ZLMI_prob *prob, int32_t i, int32_t j);
void ZLMI_prob_swapcons(ZLMI_prob *prob, int32_t i, int32_t j);
// Integer variables first: every continuous variable below the integer
// count is exchanged with the next integer variable at or after a pointer
// that starts at the integer count and moves past each one taken. The
// permutation applied goes to perm when given.
void ZLMI_prob_normalize(ZLMI_prob *prob, std::vector<int32_t> *perm);
// Sorts the variables by ascending key (ties keep their order), and the
// rows by theirs, for the key arrays given (null leaves that order); the
// permutations applied go to varperm, rowperm when given.
void ZLMI_prob_permute(ZLMI_prob *prob, const int64_t *varkeys, const int64_t *rowkeys,
                       std::vector<int32_t> *varperm, std::vector<int32_t> *rowperm);
// With vars, the variables by ascending id, with intfirst integer variables
// before continuous ones and by id within each group (the permutation into
// varperm when given); with nonzeros, every row's nonzeros by variable
// position (ZLMI_con_sortbyvarid).
void ZLMI_prob_sort(ZLMI_prob *prob, bool vars, bool nonzeros, bool intfirst,
                    std::vector<int32_t> *varperm);
// Sorts the nonzeros of row i by variable position; the columns follow.
void ZLMI_con_sortbyvarid(ZLMI_prob *prob, int32_t i);
// Moves the rows with nonzeros first, in their order, then removes the
// empty rows with both bounds infinite (empty rows with a finite bound stay
// at the end). origin, when given, receives the old position of each row
// kept. Answers the number removed.
int32_t ZLMI_prob_removeemptyfreecons(ZLMI_prob *prob, std::vector<int32_t> *origin);
// Per row, its widest domain (ZLMI_con_updatedomwidth) at the bounds lb, ub
// and its largest coefficient (ZLMI_con_updatemaxcoef) into out.
void ZLMI_prob_updatedomwidths(const ZLMI_prob &prob, const double *lb, const double *ub,
                               double *out);
void ZLMI_prob_updatemaxcoefs(const ZLMI_prob &prob, double *out);
// Whether the objective takes integral values at integer points: its
// constant and the coefficients of every variable with a coefficient other
// than 0 within 1e-16 of an integer, and all those variables integer.
bool ZLMI_prob_updateobjintegral(const ZLMI_prob &prob);

// x within [lb - tol, ub + tol] for every variable.
bool ZLMI_prob_relaxsolinbounds(const ZLMI_prob &prob, const double *x, double tol);

// Variable j of the problem: its bounds and type, column and locks.
inline double ZLMI_var_getlb(const ZLMI_prob &prob, int32_t j) { return prob.lb[j]; }
inline double ZLMI_var_getub(const ZLMI_prob &prob, int32_t j) { return prob.ub[j]; }
inline bool ZLMI_var_haslb(const ZLMI_prob &prob, int32_t j)
{
  return prob.lb[j] > -std::numeric_limits<double>::infinity();
}
inline bool ZLMI_var_hasub(const ZLMI_prob &prob, int32_t j)
{
  return prob.ub[j] < std::numeric_limits<double>::infinity();
}
inline bool ZLMI_var_isfixed(const ZLMI_prob &prob, int32_t j) { return prob.lb[j] == prob.ub[j]; }
inline bool ZLMI_var_isinteger(const ZLMI_prob &prob, int32_t j) { return prob.isint[j] != 0; }
// Integer with lower bound >= 0 and upper bound <= 1.
inline bool ZLMI_var_isbinary(const ZLMI_prob &prob, int32_t j)
{
  return prob.isint[j] != 0 && prob.lb[j] >= 0.0 && prob.ub[j] <= 1.0;
}
// The row and the coefficient of entry k of j's column (rows ascending).
inline int32_t ZLMI_var_getcon(const ZLMI_prob &prob, int32_t j, int64_t k)
{
  return prob.colind[prob.colbeg[j] + k];
}
inline double ZLMI_var_getcoef(const ZLMI_prob &prob, int32_t j, int64_t k)
{
  return prob.colval[prob.colbeg[j] + k];
}
// The rows of j's column that a move of j downwards (upwards) can violate:
// a linear row with a finite lower bound and a > 0, or a finite upper bound
// and a < 0, locks j downwards; the mirror locks it upwards; a row with
// quadratic terms locks it both ways.
void ZLMI_var_getlocks(const ZLMI_prob &prob, int32_t j, int32_t *down, int32_t *up);
int32_t ZLMI_var_getnlocksdown(const ZLMI_prob &prob, int32_t j);
int32_t ZLMI_var_getnlocksup(const ZLMI_prob &prob, int32_t j);
// Variable j of a cone, or of an affine expression of a conic row.
inline bool ZLMI_var_hascone(const ZLMI_prob &prob, int32_t j)
{
  return !prob.incone.empty() && prob.incone[j] != 0;
}
// Presolve may treat j by its column alone: it is in no cone (the model
// keeps no implications and no auxiliary variables of cones).
inline bool ZLMI_var_isplain(const ZLMI_prob &prob, int32_t j)
{
  return !ZLMI_var_hascone(prob, j);
}
inline bool ZLMI_var_isisolated(const ZLMI_prob &prob, int32_t j)
{
  return ZLMI_var_isplain(prob, j);
}
// The row position of entry k of j's column; the model's rows are their
// positions.
inline int32_t ZLMI_var_getconpos(const ZLMI_prob &prob, int32_t j, int64_t k)
{
  return ZLMI_var_getcon(prob, j, k);
}
inline int32_t ZLMI_var_getnumnz(const ZLMI_prob &prob, int32_t j)
{
  return static_cast<int32_t>(prob.colbeg[j + 1] - prob.colbeg[j]);
}
// The name of variable j with a prefix: "%sbx%d" for a binary-bounded
// (bounds within [0, 1]) integer, "%sgx%d" for another integer, "%scx%d"
// for a continuous variable, the variable's id as the number.
std::string ZLMI_var_formatname(const ZLMI_prob &prob, int32_t j, const char *prefix);
// max(v - upper, lower - v, 0) for variable j.
double ZLMI_var_boundviolation(const ZLMI_prob &prob, int32_t j, double v);

// The bounds (*outl, *outu) that a row implies for a variable x in [l, u]
// with coefficient a: supper = the row's upper bound less the minimal
// activity of the other terms (+inf when unknown), slower = its lower
// bound less their maximal activity (-inf when unknown). With eps the zero
// tolerance, supper / a bounds x above for a > eps and below for a < -eps,
// slower / a the reverse, each kept only where it tightens [l, u]. In a row
// of several nonzeros a tightened bound is loosened to five decimals (a
// lower one rounded down, an upper one up, never past l or u); an integer
// x has its bounds rounded inward with the margin max(|r / a|, r), r the
// rounding tolerance. A pair crossing by no more than the feasibility
// tolerance, and by at least the snap tolerance, fixes x at max(l, *outu);
// one crossing by more is returned as it is: infeasibility for the caller.
// The work counter, when given, grows by 2.
void ZLMI_var_impliedbounds(const ZLMI_settings &s, bool isint, double l, double u, double a,
                            double slower, double supper, bool several, int64_t *work, double *outl,
                            double *outu);
// The bounds on variable j implied by every linear row of its column over
// the bounds lb, ub, j's own bounds left out: the largest lower and the
// smallest upper bound (-inf and +inf when no row gives one).
void ZLMI_var_rowimpliedbounds(const ZLMI_prob &prob, const ZLMI_settings &s, int32_t j,
                               const double *lb, const double *ub, double *outl, double *outu);
// The largest violation of a point's bounds, linear rows and integrality,
// each measured absolutely (the distance to the bound, of the activity to
// the sides beyond the rounding error of its sum, to the nearest integer).
// Relative, the distance of a value to its bound is measured against
// max(1, |bound|), that of a row's activity against max(1, |side|, the sum
// of the row's |a_j x_j|): the measure of a continuous optimizer's answer.
double ZLMI_prob_maxviol(const ZLMI_prob &prob, const double *x, bool relative = false);

// Rounds the integer variables' bounds inward (upper to floor(u + tol),
// lower to ceil(l - tol), tol the integrality tolerance); false when some
// variable's or row's bounds are inconsistent.
bool ZLMI_prob_prepare(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub);

// The minimal (maximal) activity of a row over bounds: each nonzero term
// a x at the bound that makes it smallest (largest), that is the lower bound
// for a > 0 and the upper for a < 0 (the reverse). finite sums the finite
// terms in row order, magnitude their absolute values (the scale of the
// sum's rounding error), ninf counts the infinite ones.
struct ZLMI_conact {
  double finite = 0.0;
  double magnitude = 0.0;
  int32_t ninf = 0;
};

void ZLMI_con_computeminact(const ZLMI_prob &prob, int32_t row, const double *lb, const double *ub,
                            ZLMI_conact *act);
void ZLMI_con_computemaxact(const ZLMI_prob &prob, int32_t row, const double *lb, const double *ub,
                            ZLMI_conact *act);
// Adds delta to the finite part and count to the infinite terms, the
// upkeep of an activity when a bound changes.
inline void ZLMI_con_addtominact(ZLMI_conact *act, double delta, int32_t count)
{
  act->finite += delta;
  act->ninf += count;
}
inline void ZLMI_con_addtomaxact(ZLMI_conact *act, double delta, int32_t count)
{
  act->finite += delta;
  act->ninf += count;
}
// -inf (+inf) while an infinite term is counted, else the finite part.
inline double ZLMI_con_getminact(const ZLMI_conact &act)
{
  return act.ninf > 0 ? -std::numeric_limits<double>::infinity() : act.finite;
}
inline double ZLMI_con_getmaxact(const ZLMI_conact &act)
{
  return act.ninf > 0 ? std::numeric_limits<double>::infinity() : act.finite;
}
// The minimal activity without the term a x of a variable x in [l, u]: the
// activity less a l (a > eps) or a u (a < -eps) when no term is infinite,
// the activity when the only infinite term is x's own, else -inf; -inf too
// for |a| <= eps, eps the zero tolerance.
double ZLMI_con_residualminact(const ZLMI_conact &mn, const ZLMI_settings &s, double a, double l,
                               double u);
// The mirror for the maximal activity, with +inf as the unknown value.
double ZLMI_con_residualmaxact(const ZLMI_conact &mx, const ZLMI_settings &s, double a, double l,
                               double u);
// The minimal (maximal) activity without the terms a x, x in [lx, ux], and
// b y, y in [ly, uy], plus b v: y fixed at v. A coefficient within the zero
// tolerance removes nothing; -inf (+inf) while an infinite term remains.
double ZLMI_con_residualminact2(const ZLMI_conact &mn, const ZLMI_settings &s, double a, double lx,
                                double ux, double b, double ly, double uy, double v);
double ZLMI_con_residualmaxact2(const ZLMI_conact &mx, const ZLMI_settings &s, double a, double lx,
                                double ux, double b, double ly, double uy, double v);

// The bounds that the row implies (ZLMI_var_impliedbounds) for the
// variable of its nonzero k over the bounds lb, ub, from the row's
// activities mn and mx over them; the residual activity of nonzero k comes
// from minres[k] and maxres[k] when given, else from the activities. The
// work counter grows by 4 and 2.
void ZLMI_con_impliedbounds(const ZLMI_prob &prob, const ZLMI_settings &s, int32_t row, int64_t k,
                            const double *lb, const double *ub, const ZLMI_conact &mn,
                            const ZLMI_conact &mx, const double *minres, const double *maxres,
                            int64_t *work, double *outl, double *outu);

// Tightens the bounds lb, ub by the rows' activities until nothing changes
// or the work budget (a multiple of the nonzeros) is spent. Integer bounds
// are rounded inward. Answers false when the bounds are proved infeasible.
// changed, when given, receives the number of tightened bounds.
bool ZLMI_prob_propagate(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub,
                         int64_t *changed);

// The history of a propagation: every bound change in the order made, with
// the row whose propagation made it (-1 for changes made elsewhere, such as
// branching), and the row and variable on which the bounds were found
// infeasible (-1 when none; variable -1 when the row's activity range
// missed its bounds rather than one variable's domain becoming empty).
struct ZLMI_propentry {
  int32_t j;
  double oldbound, newbound;
  bool islower;
  int32_t reason;
};
struct ZLMI_proptrail {
  std::vector<ZLMI_propentry> entries;
  int32_t conflictrow = -1, conflictvar = -1;
};

// The same propagation recording its changes in trail (when given), each
// with its row number plus rowoffset.
bool ZLMI_prob_propagate_trail(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb,
                               double *ub, int64_t *changed, ZLMI_proptrail *trail,
                               int32_t rowoffset);

// The propagation record of a row of a box: the passes that got past the
// redundancy test (a row whose activity range lies within its bounds is
// not propagated), the score (per pass that tightened a bound, the number
// of the problem's variables over the row's nonzeros), the passes since
// the last tightening (-1: not counted; the learned rows count them) and
// whether the row tightens the bounds of integer variables only.
struct ZLMI_conpropstat {
  uint64_t calls = 0;
  double score = 0.0;
  int64_t idlepasses = -1;
  bool intonly = false;
};

// A box of bounds under propagation over the linear rows of a problem and,
// when given, a second row set over the same variables (the learned rows,
// numbered after the problem's rows): the bounds (borrowed), a modified
// flag and a propagation record per row, and the event dispatcher by which
// watchers (conwatch.h) learn of the rows marked modified. A row is marked modified when a bound
// of one of its variables changes; rows with quadratic terms are never
// marked. Every bound change is recorded in trail when given, with its row
// number plus rowoffset as the reason.
struct ZLMI_propbox {
  const ZLMI_prob *prob = nullptr;
  const ZLMI_prob *extra = nullptr;
  double *lb = nullptr, *ub = nullptr;
  std::vector<char> modified;
  std::vector<ZLMI_conpropstat> propstat;
  ZLMI_eventdispatcher events;
  bool changed = false;  // a row was marked modified since this was cleared
  ZLMI_proptrail *trail = nullptr;
  int32_t rowoffset = 0;
  // Whether a row's window of a continuous variable keeps the feasibility
  // tolerance, as an integer's does; false for the exact windows. exact
  // tells whether an exact window moved or crossed a continuous bound.
  bool tolerant = false;
  bool exact = false;
};

// Sets up the box on the bounds, no row marked, every row's record fresh
// (the learned rows counting their idle passes from 0); 1 when out of
// space.
int32_t ZLMI_propbox_init(ZLMI_propbox *box, const ZLMI_prob &prob, const ZLMI_prob *extra,
                          double *lb, double *ub);
int32_t ZLMI_propbox_numrows(const ZLMI_propbox &box);
// Sets the integer-only flag of every learned row (the learned rows of a
// problem whose cones the relaxations hold as cones: their continuous
// values come from an interior point, to a tolerance).
void ZLMI_propbox_setextraintonly(ZLMI_propbox *box, bool flag);
// The propagation record of a row of the box.
void ZLMI_con_setintonly(ZLMI_propbox *box, int32_t row, bool flag);
bool ZLMI_con_getintonly(const ZLMI_propbox &box, int32_t row);
void ZLMI_con_setidlepasses(ZLMI_propbox *box, int32_t row, int64_t n);
int64_t ZLMI_con_getidlepasses(const ZLMI_propbox &box, int32_t row);
double ZLMI_con_getpropscore(const ZLMI_propbox &box, int32_t row);
uint64_t ZLMI_con_getpropcalls(const ZLMI_propbox &box, int32_t row);
// Marking a row (flag 1) marks the box changed, raises the row-modified
// event and then sets the row's flag, so that a watcher sees whether the
// row was marked before; flag 0 only clears it. Answers the first nonzero
// answer of a handler, which leaves the row's flag as it was.
int32_t ZLMI_con_setmodified(ZLMI_propbox *box, int32_t row, int32_t flag);
bool ZLMI_con_ismodified(const ZLMI_propbox &box, int32_t row);
// Marks every linear row of variable j's column, the problem's rows first,
// in column order.
int32_t ZLMI_propbox_markcolumn(ZLMI_propbox *box, int32_t j);
// Sets a lower (upper false) or upper bound of j to value with the reason
// row (-1: none) in the trail, raises the bound-changed event (lower or
// upper, with the old bound) and, with a reason row, right after it the
// domain-reduction event (the row less the box's row offset, and j), then
// marks the rows of j's column.
int32_t ZLMI_propbox_setbound(ZLMI_propbox *box, int32_t j, double value, bool upper,
                              int32_t reason);
// A bound change of variable j with no reason row: nothing when value is
// the present bound; else as ZLMI_propbox_setbound with notify (the rows of
// j's column marked), or, quiet, the bound recorded, stored and its event
// raised with no row marked (probing's tentative changes). Answers a
// handler's error.
int32_t ZLMI_var_setlbx(ZLMI_propbox *box, int32_t j, double value, bool notify);
int32_t ZLMI_var_setubx(ZLMI_propbox *box, int32_t j, double value, bool notify);
inline int32_t ZLMI_var_setlb(ZLMI_propbox *box, int32_t j, double value)
{
  return ZLMI_var_setlbx(box, j, value, true);
}
inline int32_t ZLMI_var_setub(ZLMI_propbox *box, int32_t j, double value)
{
  return ZLMI_var_setubx(box, j, value, true);
}
inline int32_t ZLMI_var_setlbquiet(ZLMI_propbox *box, int32_t j, double value)
{
  return ZLMI_var_setlbx(box, j, value, false);
}
inline int32_t ZLMI_var_setubquiet(ZLMI_propbox *box, int32_t j, double value)
{
  return ZLMI_var_setubx(box, j, value, false);
}
// Applies a bound of j implied by a row (reason as for ZLMI_propbox_setbound)
// at value bound, computed with an error up to error: the bound is loosened
// by the error, then an integer bound is rounded inward with the
// feasibility tolerance, a continuous one loosened by a relative 1e-9. It
// is set only when it tightens by more than the minimal bound change (and
// counts in changes, when given). A bound past the opposite one by more
// than the feasibility tolerance sets *crossed and changes nothing; within
// it, it snaps onto the opposite one. Infinite bounds and bounds beyond 1e9
// are ignored. Answers a handler's error.
int32_t ZLMI_propbox_tighten(ZLMI_propbox *box, const ZLMI_settings &s, int32_t j, double bound,
                             double error, bool upper, int32_t reason, bool *crossed,
                             int64_t *changes);
// Propagates one row of the box (nothing for a row with quadratic terms):
// its bound changes go through ZLMI_propbox_setbound and count in changes,
// its entries in work (both when given). A row that proves the bounds
// infeasible sets *infeasible to 1, records itself (and the variable whose
// domain became empty, or -1) as the trail's conflict and, with
// reportconflict, raises the conflict event. A pass past the redundancy
// test counts in the row's record: a pass that tightened a bound adds to
// its score and sets its idle passes to 0, another adds one to them (both
// only where they are counted). An integer-only row leaves continuous
// variables alone. Answers a handler's error.
int32_t ZLMI_con_propagate(ZLMI_propbox *box, int32_t row, const ZLMI_settings &s, char *infeasible,
                           int64_t *changes, int64_t *work, bool reportconflict);

// A probing node: records the bound changes made through a box (by
// ZLMI_propbox_setbound, so by row propagation too) from ZLMI_probing_begin
// on, and takes them back. A bound's first change is a record: its
// variable and old value, in the order of the changes; at the undo the
// value each recorded bound reached is kept by variable until the next
// begin. The node is sized for the problem's variables by
// ZLMI_probing_create; containers raise std::bad_alloc when memory runs out.
struct ZLMI_probing {
  ZLMI_propbox *box = nullptr;
  ZLMI_proptrail trail;
  std::vector<int32_t> lowerpos, upperpos;         // variable of each record
  std::vector<double> oldlb, oldub;                // old bound of each record
  std::vector<char> lowermark, uppermark;          // by variable: the bound has a record
  std::vector<double> lowerreached, upperreached;  // by variable, where marked, after the undo
};

void ZLMI_probing_create(ZLMI_probing *node, int32_t numvar);
// Forgets the records and starts recording the changes made through box
// (which must have no trail of its own meanwhile).
void ZLMI_probing_begin(ZLMI_probing *node, ZLMI_propbox *box);
// Stops recording; the changes stay.
void ZLMI_probing_end(ZLMI_probing *node);
// Stops recording, keeps the value each recorded bound reached, restores
// the old bounds, and unmarks the rows of the recorded variables' columns
// and the box's changed flag (all rows when allrows is set), so that the
// box is as it was at the begin.
void ZLMI_probing_undo(ZLMI_probing *node, bool allrows);
// The heuristics' words for a tentative change: recording starts before a
// dive's branching or a shift's fixing, and stopping it keeps what the
// change and its propagation did.
inline void ZLMI_probing_startrecord(ZLMI_probing *node, ZLMI_propbox *box)
{
  ZLMI_probing_begin(node, box);
}
inline void ZLMI_probing_stoprecord(ZLMI_probing *node) { ZLMI_probing_end(node); }
inline int32_t ZLMI_probing_getnumlbchanges(const ZLMI_probing &node)
{
  return static_cast<int32_t>(node.lowerpos.size());
}
inline int32_t ZLMI_probing_getnumubchanges(const ZLMI_probing &node)
{
  return static_cast<int32_t>(node.upperpos.size());
}
// The variable of the i-th lower (upper) bound record, in the order of
// the changes.
inline int32_t ZLMI_probing_getlbchangevar(const ZLMI_probing &node, int32_t i)
{
  return node.lowerpos[i];
}
inline int32_t ZLMI_probing_getubchangevar(const ZLMI_probing &node, int32_t i)
{
  return node.upperpos[i];
}
inline double ZLMI_probing_getoldlb(const ZLMI_probing &node, int32_t i) { return node.oldlb[i]; }
inline double ZLMI_probing_getoldub(const ZLMI_probing &node, int32_t i) { return node.oldub[i]; }
// The lower (upper) bound of j as the recording reached it: the kept value
// where j's bound has a record, else current.
inline double ZLMI_probing_reachedlb(const ZLMI_probing &node, int32_t j, double current)
{
  return node.lowermark[j] ? node.lowerreached[j] : current;
}
inline double ZLMI_probing_reachedub(const ZLMI_probing &node, int32_t j, double current)
{
  return node.uppermark[j] ? node.upperreached[j] : current;
}

// Fills the column copy (colbeg, colind, colval) from the rows.
void ZLMI_prob_buildcolumns(ZLMI_prob *prob);

// Probing on the binary variables, within a work budget (in touched
// entries): each binary is set to 0 and to 1 in turn and the rows
// propagated. A side that fails fixes the binary to the other; when both
// fail the bounds are infeasible (false). When both succeed, each integer
// variable keeps only the hull of its two propagated ranges. fixed, when
// given, receives the number of variables fixed plus the number of other
// bounds tightened.
bool ZLMI_prob_probe(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub,
                     int64_t workbudget, int64_t *fixed);

// A substitution found by probing a binary x: the variable y took the
// value c when x = 0 and c + f when x = 1, so y = c + f x at every integer
// point of the bounds (a continuous y: within the sliver about each value
// that propagation leaves it).
struct ZLMI_probesubst {
  int32_t y = -1, x = -1;
  double c = 0.0, f = 0.0;
};

// An implication found by probing a binary x: x = value forces y <= bound
// (upper) or y >= bound at every integer point of the bounds, a bound that
// the other value of x does not force.
struct ZLMI_probeimpl {
  int32_t x = -1, y = -1;
  int32_t value = 0;
  bool upper = false;
  double bound = 0.0;
};

// Two binary literals that probing found never both true: x = xvalue and
// y = yvalue (x = xvalue forces y to 1 - yvalue through more than one row).
struct ZLMI_probepair {
  int32_t x = -1, xvalue = 0, y = -1, yvalue = 0;
};

// What a probing run derived: fixed variables, other tightened bounds, the
// substitutions, the binaries probed, and with implications on, the
// implications (counted in implications) and the pairs of literals.
struct ZLMI_proberesult {
  int64_t fixed = 0, tightened = 0, probes = 0, implications = 0;
  std::vector<ZLMI_probesubst> subst;
  std::vector<ZLMI_probeimpl> impls;
  std::vector<ZLMI_probepair> pairs;
};

// Probing as ZLMI_prob_probe, with the binaries taken in descending order
// of their score ln((D + 1)(U + 1)), D and U the numbers of rows that lock
// the binary downwards and upwards (equal scores by ascending position).
// A side whose fixing cannot tighten anything (x = 1 without up-locks, x = 0
// without down-locks) is not tried and counts as feasible and unchanged.
// Besides the fixings and the hulls of the two sides, a variable fixed at
// different values on the two sides gives a substitution (a continuous
// variable counts as fixed within a relative 1e-8, at the middle), unless
// it is already substituted, or its coefficients times the factor
// would grow by more than the guard theta allows (|f| theta > 1 and theta
// times its largest absolute coefficient > 1). The run ends when the work
// is over budget or 501 probes in a row derived nothing; the budget is
// (5a + 1) times workbudget, a the average number of fixings and
// substitutions per probe so far (at most 1 counted). out receives the
// counts; false when the bounds are proved infeasible.
//
// With implications on, a bound on another variable y that only one value
// of x forces, tighter than y's bound after the probe by more than the
// tolerance (0 for an integer y, the feasibility tolerance otherwise),
// becomes an implication of x, or a pair of literals when y is binary. The
// pairs leave out what a single row of x forces on the bounds the probe
// started from: the clique table takes those from the rows. A probe that
// finds an implication is not fruitless. Entries stop being recorded at
// max(2e6, 10 nonzeros) implications and pairs together.
bool ZLMI_prober_run(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub,
                     int64_t workbudget, double theta, bool implications, ZLMI_proberesult *out);

// The plan of a probing run that a persistent prober (presol_prober.h)
// makes: the binaries in the order to probe them; visits, by variable,
// counts each binary the walk reaches (skipped ones included); the run
// ends before the next binary once overbudget answers true for the run's
// work so far and its result. work receives the run's work.
struct ZLMI_probeplan {
  std::vector<int32_t> order;
  // Implications that earlier runs found, applied in each side of a probe
  // of their variable right after its fixing; a bound one of them sets does
  // not come back as a new implication. Null for none.
  const std::vector<ZLMI_probeimpl> *stored = nullptr;
  std::vector<int32_t> *visits = nullptr;
  std::function<bool(int64_t work, const ZLMI_proberesult &res)> overbudget;
  int64_t work = 0;
};

// Probing as ZLMI_prober_run, in the plan's order and to its budget.
bool ZLMI_prob_probeplanned(const ZLMI_prob &prob, const ZLMI_settings &s, double *lb, double *ub,
                            double theta, bool implications, ZLMI_probeplan *plan,
                            ZLMI_proberesult *out);

#endif
