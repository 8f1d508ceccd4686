// The mixed-integer presolve of a problem without quadratic terms: rounds of row and column
// reductions until the problem stops changing, a reduced problem over the
// same variables (removed variables keep fixed bounds and no rows), the
// task whose clones solve the reduced problem's relaxations, and the
// postsolve that turns a solution of the reduced problem into one of the
// original.
//
// Every reduction keeps the optimal value, and maps each solution of the
// reduced problem to a solution of the original: fixings, bound and
// coefficient tightening, redundant rows and sides, parallel rows and dual
// fixing keep such a solution feasible as it is; the substitution of a
// free column singleton, the aggregations and the merge of parallel
// columns leave records, which recompute the removed variables; the
// diophantine reduction, the grid of an implied integer and the column
// scaling keep a column that holds a new variable, and their records
// recompute the column's original variable from it. The postsolve walks these records backwards.
//
// Infeasibility found by the reductions is reported through a flag; every
// claim holds with a margin of the feasibility tolerance.
#ifndef ZOLMA_CMIO_PRESOLVE_H
#define ZOLMA_CMIO_PRESOLVE_H

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "cmio/include/conflict.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;
struct ZLMI_relations;

// Statistics kinds of the reductions, numbered as the presolve's counters.
enum ZLMI_presolvetype_e : int32_t {
  ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING = 1,
  ZLMI_PRESOLVETYPE_VAR_FIXING = 2,
  ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED = 3,
  ZLMI_PRESOLVETYPE_VAR_REMOVE_UNUSED = 4,
  ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND = 5,
  ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING = 6,
  ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE = 7,
  ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING = 8,
  ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING = 9,
  ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD = 10,
  ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION = 11,
  ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION = 12,
  ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION = 13,
  ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION = 14,
  ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS = 15,
  ZLMI_PRESOLVETYPE_CON_SCALING = 16,
  ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION = 17,
  ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION = 18,
  ZLMI_PRESOLVETYPE_CON_PROBING = 19,
  ZLMI_PRESOLVETYPE_CON_DUAL_FIXING = 20,
  ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION = 21,
  ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION = 22,
  ZLMI_PRESOLVETYPE_CONE_REDUNDANCY_DETECTION = 23,
  ZLMI_PRESOLVETYPE_CONE_REMOVE_FIXED_VARS = 24,
  ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION = 25,
  ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION = 26,
  ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT = 27,  // its bound changes count as kind 18
  ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS = 28,
  ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REDUNDANCY_DETECTION = 29,
  ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IND_VAR = 30,
  ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IMPL_VAR = 31,
  ZLMI_PRESOLVETYPE_MANDATORY_IMPL_LINEARIZE = 32,
  ZLMI_PRESOLVETYPE_PROBING_BOUND_IMPROVEMENTS = 33,
  ZLMI_PRESOLVETYPE_PROBING_BOUND_FIXED = 34,
  ZLMI_PRESOLVETYPE_PROBING_SUBST = 35,
  ZLMI_PRESOLVETYPE_NUM = 36,
};

// The printed name of a statistics kind ("" for an unused index).
const char *ZLMI_presolvetype_name(int32_t kind);

// The state one presolve run shares between its passes: an enable flag per
// statistics kind (index 0 belongs to no kind), the counts since the last
// statistics print and the run's totals, and the number of completed rounds.
// A pass makes a reduction of a kind only while the kind's flag is set, and
// adds every reduction it makes to both counters of its kind. Kinds 3 and 15
// (fixed variables leaving the rows) are the bookkeeping that the other
// reductions rely on and always run; kind 27 gates the two-row bound
// tightening, whose bound changes count as kind 18; the objective cutoff
// belongs to no kind.
// The presolve object's arrays by statistics kind (index 0 belongs to no
// kind): the enable flags, the counts since the last statistics print and
// the totals of the run; and its queue of modified rows (row positions).
using ZLMI_presolve_enabled = std::array<uint8_t, ZLMI_PRESOLVETYPE_NUM>;
using ZLMI_presolve_roundstats = std::array<int64_t, ZLMI_PRESOLVETYPE_NUM>;
using ZLMI_presolve_totalstats = std::array<uint64_t, ZLMI_PRESOLVETYPE_NUM>;
using ZLMI_presolve_rowqueue = std::deque<int32_t>;

struct ZLMI_presolve {
  ZLMI_presolve_enabled enabled{};
  ZLMI_presolve_roundstats roundstats{};
  ZLMI_presolve_totalstats totalstats{};
  int32_t nsinglecalls = 0;
  // The calls of the parallel-row pass in this run; with parallelrowsonce
  // set it runs in the first only (else in every round).
  int32_t parallelrowcalls = 0;
  // The runs of the two-row bound tightening in this run; with
  // pairboundsonce set it runs once (else in every round that changes
  // nothing else).
  int32_t pairboundcalls = 0;
  bool pairboundsonce = true;
  // With the queue, the two-row bound tightening runs right after the
  // parallel rows (else after the dominated columns).
  bool pairsafterrows = true;
  bool parallelrowsonce = false;
  // The row pass (with the objective cutoff) repeats within a round while
  // it changes the problem, before the column pass; else once a round.
  bool repeatrowpass = false;
  // The two-row bound tightening tightens the coefficients of the rows
  // whose residual activities it tightened (presol_pairwise.h).
  bool pairfollowup = true;
  // The follow-up also bounds the rest of a one-sided row on its other
  // side (presol_pairwise.h); off: on the test instances it cost branches.
  bool pairallsides = false;
  // The residual activities that a row's pairs tightened stay with the row
  // for its later pairs in the two-row bound tightening; off: it changed
  // nothing on the test instances and found fewer bounds on small random
  // models.
  bool pairkeepresiduals = false;
  // The two-row bound tightening hands the rows of two entries whose
  // residual activities it tightened to the row's dual aggregation, with
  // the bounds of the other variable that the pair implies.
  bool pairaggregate = true;
  // The substitution of a column through one of its equations also takes
  // integer columns that the equation keeps integral. Off: on the test
  // instances it removed nothing, and it takes from a restart's presolve
  // the equations that the hull of the open nodes would let it aggregate.
  bool substituteintegers = false;
  // The dominated columns take the cliques of the live rows' binaries,
  // built at the start of each of their passes (presol_domcols.h). Off: a
  // clique of one row gives nothing that the pass's bounds from the rows
  // shared at the ratio 1 do not, and on the test instances it changed no
  // branch and cost presolve time.
  bool domcliques = false;
  // The rows marked modified that wait for the row pass, while the row
  // rounds run: a row that becomes marked joins the front, the row pass
  // takes from the back.
  ZLMI_presolve_rowqueue rowqueue;
  // The row pass takes the rows marked modified since it last saw them from
  // the queue, and the rounds go on while rows become marked (the first
  // round's pass takes every row). Off: every row pass sweeps every row in
  // position order, and the rounds go on while they change the problem (at
  // most 50).
  bool queuerows = true;
  // The run is the first of its solve: with the settings' column-scaling
  // switch on, rows and continuous columns are scaled before the rounds.
  bool firstrun = false;
  // The largest big-M coefficient of a row made from a model implication
  // (the parameter MIO_DJC_MAX_BIGM); one that would need more stays an
  // implication.
  double bigmlimit = 1e6;
};

// A presolve object for a run under the settings: every kind enabled but the
// row scaling (kind 16, off), the row dual fixing (kind 20), which the
// settings' switch sets, and the
// substitution of implied free columns (kind 7), which follows the
// aggregator switch.
void ZLMI_presolve_create(const ZLMI_settings &s, ZLMI_presolve *out);
void ZLMI_presolve_setenabled(ZLMI_presolve *pre, int32_t kind, bool flag);
bool ZLMI_presolve_isenabled(const ZLMI_presolve &pre, int32_t kind);
// Adds n to both counters of the kind.
void ZLMI_presolve_addstat(ZLMI_presolve *pre, int32_t kind, int64_t n);
// Prints "* Presolve nsinglecalls N *" and a line per kind with a nonzero
// count on standard output: the run's totals when totals is set, else the
// counts since the last print. Every count since the last print is reset.
// The presolve prints after each round when the debug token "presolve_stat"
// is present.
void ZLMI_presolve_printstats(ZLMI_presolve *pre, bool totals);

// The dual fixing of a pair of parallel columns, q's column g times p's
// with g = +-1, from their costs cp, cq, bounds and types and the bounds
// their rows imply (p's upper and q's lower one, the zero tolerance as the
// margin). A shift of p by d and of q by -g d leaves every row as it is;
// where the cheaper direction of the shift runs into nothing but a bound
// that the rows imply anyway, some optimum has the other variable at its
// bound. For g = 1: when p's upper bound is implied and c_q >= c_p, q
// goes to its finite lower bound; else when q's lower bound is implied and
// c_q >= c_p, p goes to its finite upper bound. For g = -1: when p's upper
// bound is implied and -c_q >= c_p, q goes to its finite upper bound; else
// when q's lower bound is implied and c_q >= -c_p, p goes to its finite
// lower bound. An integer is never shifted by a continuous variable's
// fractional amount: the first branch needs not (p integer and q
// continuous), the second not (q integer and p continuous). Any other
// ratio fixes nothing.
struct ZLMI_presolve_colpair {
  enum fix_e : int32_t { NONE = 0, Q_AT_LOWER, Q_AT_UPPER, P_AT_LOWER, P_AT_UPPER };
  double ratio = 0.0, zerotol = 1e-9;
  double cp = 0.0, cq = 0.0;
  double lbp = 0.0, ubp = 0.0, lbq = 0.0, ubq = 0.0;
  bool pint = false, qint = false;
  fix_e fixed = NONE;  // the answer
};
void ZLMI_presolve_parallelfix(ZLMI_presolve_colpair *pair, double impliedubp, double impliedlbq);

// A postsolve record. A substitution removed a column singleton or an
// aggregated variable: x_j = (rhs - sum_k val_k x_{ind_k}) / aj. When j is
// itself among ind, x_j's column stays and holds a new variable in x_j's
// place (the diophantine reduction's parameter): the right-hand side reads
// that variable, and the left-hand side is x_j's value. A merge replaced parallel
// columns by z = x_j + ratio x_k, held in x_j: the split gives x_k the
// value that leaves x_j within its bounds lb_j, ub_j (x_k's are lb_k, ub_k).
struct ZLMI_presolve_record {
  enum kind_e : int32_t { SUBSTITUTION = 0, MERGE = 1 };
  int32_t kind = SUBSTITUTION;
  int32_t j = 0, k = -1;
  double aj = 0.0, rhs = 0.0;  // substitution
  std::vector<int32_t> ind;
  std::vector<double> val;
  double ratio = 0.0, lbj = 0.0, ubj = 0.0, lbk = 0.0, ubk = 0.0;  // merge
};

// What became of a variable of the presolved problem: still a column of its
// own (also when fixed in place, or holding the new variable of a grid or a
// merge), replaced by an expression of others or a constant (a substitution,
// an aggregation or the removal of a fixed column; its record recomputes
// it), or merged into a parallel column's new variable (its merge record
// splits that variable's value).
enum ZLMI_varsta_e : int8_t {
  ZLMI_VARSTA_ACTIVE = 0,
  ZLMI_VARSTA_AGGREGATED = 1,
  ZLMI_VARSTA_MERGED = 2,
};

struct ZLMI_presolve_result {
  bool infeasible = false;
  ZLMI_prob reduced;  // over the original variables
  std::vector<ZLMI_presolve_record> stack;
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> stats{};
  int32_t rounds = 0;
  int32_t rowsremoved = 0, colsremoved = 0;
  bool rowschanged = false;  // the rows differ from the original's
  std::vector<int32_t> roworigin;  // per reduced row, its row in the presolved problem
  std::vector<int8_t> varstatus;   // ZLMI_varsta_e per variable
};

// Presolves a problem without quadratic terms (the caller keeps those
// away), with the enable flags of pre and adding its reductions to pre's
// counters (out->stats holds them too); without pre, with a presolve object
// created from the settings. The variables of its conic parts (prob.incone) count as locked both
// ways and keep their columns: they may be fixed and have their bounds
// tightened, but are never substituted, aggregated, merged or put on a
// grid, and the pairwise passes that reason by locks are left out; the
// reduced problem keeps the cones. With
// the settings' objective propagation on and a finite cutoff (the
// objective of a known solution), every round also propagates the
// objective row c'x + cfix <= cutoff: the reduced problem keeps the
// solutions at least as good as the known one, and is infeasible when
// there are none.
// When pre's run is the first of its solve and the settings' column-scaling
// switch is on, the rows and the continuous columns outside the conic
// parts are scaled by powers of two (rows over integers by the multiplier
// that makes their coefficients integral) before the first round; a scaled
// column holds x / b for its variable x, b its scale, and its record gives
// back x = b (x / b).
// With rels, the model implications over p's variables (miorel.h), every
// round also reduces them (presol_impl.h): implications that the bounds
// satisfy are dropped, a fixed indicator's are applied to the bounds and
// discarded, an indicator whose literal the bounds make impossible is
// fixed, and an unfixed indicator's implications with a big-M up to pre's
// limit become rows of the reduced problem (after its other rows; their
// roworigin is their index in the working problem, past p's rows). rels
// then holds the implications of the reduced problem. The variables of the
// implications are locked both ways and keep their columns, like those of
// the cones. Every one of these reductions holds for each point that meets
// the implications, so that no record is needed to undo it.
void ZLMI_presolve_reduce(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_presolve_result *out,
                          double cutoff = std::numeric_limits<double>::infinity(),
                          ZLMI_presolve *pre = nullptr, ZLMI_relations *rels = nullptr);

// Turns a point of the reduced problem into one of the original, in place:
// the substitutions undone from the last to the first.
void ZLMI_presolve_expand(const std::vector<ZLMI_presolve_record> &stack, double *x);

// Rewrites a row lo <= sum val x <= up over the variables before the
// records stack[first..] into one over the variables after them (row
// crushing): every substituted variable is replaced by its expression (in
// the order of the records, so that a substitution's own variables are
// crushed by the later ones), coefficients on one variable are summed, and
// the constants move into the finite sides. Answers whether the row is
// crushable: false, leaving the row partly rewritten and not to be used,
// when it names a variable of a merge, which no row over the variables
// after it can express. work is scratch space kept between calls (all zero
// again on return).
struct ZLMI_presolve_crushwork {
  std::vector<double> coef;
  std::vector<char> mark;
  std::vector<int32_t> list;
};
bool ZLMI_con_crush(ZLMI_conflictrow *row, const std::vector<ZLMI_presolve_record> &stack,
                    size_t first, int32_t numvar, ZLMI_presolve_crushwork *work);

// The point over the variables after the records stack[first..] of one
// before them, in place (the inverse of ZLMI_presolve_expand on those
// records for a point that meets the substituted equations): a substituted
// variable takes its fixed value 0, a merge's kept variable the sum
// x_j + ratio x_k and its removed one 0.
void ZLMI_presolve_crushpoint(const std::vector<ZLMI_presolve_record> &stack, size_t first,
                              double *x);

// A clone of the task whose rows are those of the reduced problem; a
// ZLMI_res_e. The variables keep the task's order, so that the reduced
// problem's variable bounds apply to it directly.
int32_t ZLMI_presolve_maketask(zlmtaskt *task, const ZLMI_prob &reduced, zlmtaskt **out);

// The presolve as the optimizer holds it: the original problem, the
// postsolve records, and the task of the reduced rows (owned; null when the
// rows are the task's own).
struct ZLMI_presolved {
  ZLMI_presolved() = default;
  ZLMI_presolved(const ZLMI_presolved &) = delete;
  ZLMI_presolved &operator=(const ZLMI_presolved &) = delete;
  ~ZLMI_presolved();

  bool active = false;
  ZLMI_prob original;
  std::vector<ZLMI_presolve_record> stack;
  zlmtaskt *task = nullptr;
  int32_t rowsremoved = 0, colsremoved = 0;
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> stats{};
};

// The restricted run for the bounds of an auxiliary problem: the reductions
// of bound rounding and fixing, coefficient tightening, row side rounding
// (also by the common divisor), implied integers, row propagation and the
// two-row bound tightening (kinds 1, 2, 8, 9, 10, 13, 18 and 27) alone, in
// rounds while they change the problem, on the linear relaxation of p: rows
// with quadratic terms count as free and the objective as zero, so that
// what the run learns holds for every point of p. lb, ub (p's numvar
// entries) are narrowed to the bounds it finds and isint gains the implied
// integers; the problem itself is not changed. *infeasible is set when the
// relaxation has no point, and the bounds are then left as they were. A
// problem with semidefinite parts is left alone. A ZLMI_res_e.
int32_t ZLMI_presolve_tightenbounds(const ZLMI_prob &p, const ZLMI_settings &s,
                                    std::vector<double> *lb, std::vector<double> *ub,
                                    std::vector<char> *isint, bool *infeasible);

// Presolves the optimizer's linear problem in place: prob becomes the
// reduced problem and out keeps the original and the way back. Called again
// with out active (after probing tightened prob's bounds), it reduces the
// reduced problem further and adds to the records. infeasible is set when
// the reductions prove that no solution exists. With rels, the model
// implications over prob's variables are reduced with it (as by
// ZLMI_presolve_reduce, the big-M limit the task's MIO_DJC_MAX_BIGM). With
// noparallelrows, parallel rows are not merged (kind 25 off). A
// ZLMI_res_e.
int32_t ZLMI_presolve_reduceinplace(zlmtaskt *task, const ZLMI_settings &s, ZLMI_prob *prob,
                                    ZLMI_presolved *out, bool *infeasible,
                                    ZLMI_relations *rels = nullptr, bool noparallelrows = false);

// The original problem's point of a reduced problem's point and whether it
// meets the original problem within the feasibility tolerance (always true
// without an active presolve); an original problem without integer
// variables is measured relative to the size of its rows.
bool ZLMI_presolve_check(const ZLMI_presolved &pre, const ZLMI_settings &s,
                         const std::vector<double> &x);
// How far the original problem's point of a reduced problem's point misses
// the original problem, measured as ZLMI_presolve_check measures it (0
// without an active presolve).
double ZLMI_presolve_violation(const ZLMI_presolved &pre, const std::vector<double> &x);

#endif
