// The relaxation of a node: the task's problem with every variable
// continuous, the node's variable bounds and the cut rows added so far. A
// linear problem is solved by the simplex engine, hot-started from a basis
// (the parent node's, or the relaxation's last one); a conic or quadratic
// problem, and a linear one the simplex leaves undecided, by a continuous
// optimizer of the library on a child task. This is the one door through
// which the search solves relaxations.
//
// Calling order: ZLMI_relax_create once, ZLMI_relax_solve per node,
// ZLMI_relax_free at the end. Values in and out are in the minimized sense
// of the optimizer's problem.
//
// Positions: position j < n is structural variable j, position n + i the
// slack of constraint row i (its value is the row's activity, its bounds
// the row's bounds) and position n + m + k the slack of cut row k.
#ifndef ZOLMA_CMIO_MIORELAX_H
#define ZOLMA_CMIO_MIORELAX_H

#include <cstdint>
#include <vector>

#include "cmio/include/miocone.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;
struct ZLMI_relax;
struct ZLMI_cone;
struct ZLMI_cut;

enum ZLMI_relaxsta_e : int32_t {
  ZLMI_RELAX_OPTIMAL = 0,    // solved: bound, x and reduced costs valid
  ZLMI_RELAX_INFEAS = 1,     // a certificate of primal infeasibility
  ZLMI_RELAX_UNBOUNDED = 2,  // a certificate of dual infeasibility
  ZLMI_RELAX_UNKNOWN = 3,    // no answer: stall, numerical trouble or a limit
  // An outer-approximated relaxation's optimal point that is integral on
  // the integer variables but violates a cone: no bound of the conic
  // relaxation and no candidate solution, but a point to separate (x and
  // bound are those of the linear relaxation).
  ZLMI_RELAX_CONEVIOLATED = 4,
};

// A basis of the linear relaxation: the simplex engine's column status
// (SIM_SB .. SIM_BS) of every position (variables, row slacks, cut slacks),
// then of the m + q row logicals. A basis made for other cut rows is
// adapted when it is used, so any stored basis is a valid start.
using ZLMI_relaxbasis = std::vector<uint8_t>;

// The rounding of a simplex answer's bound, relative to the bound's size
// (at least 1): what its duals fail to prove within it stays off the bound
// (ZLMI_relaxsol's dualloss), and an answer whose two objectives lie within
// it of each other vouches for its primal objective.
constexpr double ZLMI_RELAX_BOUNDROUNDING = 1e-6;

struct ZLMI_relaxsol {
  int32_t status = ZLMI_RELAX_UNKNOWN;
  double bound = 0.0;   // a lower bound of the relaxation: the smaller of both objectives
  double objval = 0.0;  // primal objective
  std::vector<double> x;
  std::vector<double> redcost;  // reduced costs; empty when not meaningful
  // Duals of the rows then the cut rows; for an infeasible simplex answer
  // the multipliers of its certificate (positive on a lower side). Empty
  // when unknown.
  std::vector<double> y;
  bool hasbasis = false;        // basis holds the optimal basis (simplex answers only)
  // What the duals of an optimal simplex answer fail to prove: every point
  // of the solved bounds that meets the rows has an objective of at least
  // bound - dualloss plus, for each nonbasic column (row slacks: the rows'
  // activities), its reduced cost of the right sign times its move off its
  // bound. The reduced costs of the wrong sign, within the dual tolerance,
  // and those of basic columns count with the farthest move of their
  // columns the other way; +inf when such a column can move without end.
  // A finite loss beyond the rounding of the bound
  // (ZLMI_RELAX_BOUNDROUNDING) is taken off the bound itself and dualloss
  // keeps the loss within it; an infinite one stays here and leaves the
  // bound as the answer gives it. 0 for other answers.
  double dualloss = 0.0;
  bool dualbound = false;       // an unfinished trial whose bound holds (ZLMI_relax_solvetrial)
  // Values of the auxiliary columns of lifted cones (ZLMI_relax_liftcones),
  // aux[k] that of column numvar + k; empty without lifting.
  std::vector<double> aux;
  ZLMI_relaxbasis basis;
  int64_t iterations = 0;         // all iterations of the solve
  int64_t simplexiterations = 0;  // those the simplex engine made
  // The child task's solution status (1 to 8; 0 unknown) of an answer of
  // the child, 0 for a simplex answer.
  int32_t solsta = 0;
  // How the last run of the solve stopped: 0 regularly, else 1 numerical
  // trouble, 4 time limit, 6 iteration limit, 7 too many setbacks, 8 the
  // objective cutoff (the simplex engine's ZLMI_simtrm_e, the child task's
  // terminations mapped onto them).
  uint32_t stop = 0;
  // The node's hot start failed and the relaxation was solved again from
  // the root's basis (ZLMI_relax_solvenode).
  bool fromroot = false;
  // What the runs of an undecided linear answer showed, for a node that no
  // split is left to decide. weakinfeas: a run ended with a certificate of
  // infeasibility whose margin is positive and large beside its violations
  // but small beside its duals, too small to be the answer: the rows are
  // missed by about the tolerances, by every point of the bounds. candx: the
  // point, with primal objective candobj, of the best simplex run that
  // ended regularly without a status (its point failed the engine's check
  // on the unscaled rows); candbound: the best Lagrangian bound of their
  // row duals (ZLMI_simopt_lagrangebound), which holds for the node's every
  // point.
  bool weakinfeas = false;
  std::vector<double> candx;
  double candobj = 0.0;
  double candbound = 0.0;
};

// Makes the relaxation of the task; a ZLMI_res_e. With the settings' outer
// approximation on, a task whose cones are all quadratic or rotated
// quadratic (and which has no other nonlinear part) gets a linear
// relaxation without its cones, solved on the simplex engine and taking cut
// rows. Its optimal answers meet the cones within the feasibility
// tolerance or are fractional: a solve whose integer variables are all
// fixed and whose linear point is not on its cones (within 1e-9) is
// answered by the conic optimizer instead, so that the completion of an
// integer assignment meets the cones themselves, and an integral point
// that violates a cone is ZLMI_RELAX_CONEVIOLATED (so is the fixed one when
// the conic optimizer gives no answer for those integers and the linear
// point violates a cone: the conic cuts then refine it).
// Its large cones may then be lifted (ZLMI_relax_liftcones).
int32_t ZLMI_relax_create(zlmtaskt *task, const ZLMI_prob &prob, const ZLMI_settings &s,
                          ZLMI_relax **out);
void ZLMI_relax_free(ZLMI_relax **relax);
// The conic rows of the power family that the child, a clone of the task,
// solves (ZLMI_powerrow, over the problem's variables; empty for a child
// made from the problem), for the propagation of the node bounds: a node
// that holds a left member at 0 gives the child its right members fixed at
// 0, which the child's cone implies, instead of a cone without an interior
// point whose dual optimum is not attained.
const std::vector<ZLMI_powerrow> &ZLMI_relax_powerrows(const ZLMI_relax *relax);
// Whether the row multipliers y of an infeasible linear answer (ZLMI_relaxsol's
// y: one per row of prob, then one per cut row of cuts, positive on a lower
// side) prove that no point of the box [lb, ub] meets the rows: their
// combination of the rows must stay below its side over the whole box,
// every column counted with its own coefficient, by more than the rounding
// of its sums (in long double). False for multipliers of another size, on
// a row that is not linear or on an infinite side.
bool ZLMI_relax_certificateholds(const ZLMI_prob &prob, const double *lb, const double *ub,
                                 const std::vector<double> &y,
                                 const std::vector<const ZLMI_cut *> &cuts);
// The relaxation mode: which engine solves the relaxations. A linear
// relaxation starts on the simplex engine; conic and quadratic ones have
// only the child task.
enum ZLMI_relaxmode_e : int32_t {
  ZLMI_RELAXMODE_CHILD = 0,    // the library's optimizers on the child task
  ZLMI_RELAXMODE_SIMPLEX = 1,  // the simplex engine with hot starts
};
// A ZLMI_res_e: ZLMI_RES_ERR_MIO_INTERNAL for the simplex on a relaxation
// that is not linear.
int32_t ZLMI_relax_setmode(ZLMI_relax *relax, int32_t mode);
// Switches the relaxation's feasibility tolerances to 1e-12 (precise) or
// back to the task's; a ZLMI_res_e. A precise solve is of a leaf, every
// integer variable fixed: the simplex path leaves the cut rows out of it.
int32_t ZLMI_relax_setprecise(ZLMI_relax *relax, bool precise);
// Solves the relaxation with the variable bounds lb, ub within timelimit
// seconds (negative: none); a ZLMI_res_e for failures of the library (out of
// memory), the outcome in sol.
// A linear relaxation starts from the basis of its last solve.
int32_t ZLMI_relax_solve(ZLMI_relax *relax, const double *lb, const double *ub, double timelimit,
                         ZLMI_relaxsol *sol);
// The objective cutoff of the next ZLMI_relax_solve_from (that solve only,
// not a trial): a linear relaxation on the simplex engine stops once its
// dual objective passes cutoff. Such an answer has status
// ZLMI_RELAX_UNKNOWN, stop 8 (ZLMI_babjob_relaxhitcutoff), dualbound set,
// bound its dual objective (at least cutoff) and the duals in y; other
// relaxations solve as without it. +inf: none.
void ZLMI_relax_setcutoff(ZLMI_relax *relax, double cutoff);
// The same from the basis start (null: the last solve's basis).
int32_t ZLMI_relax_solve_from(ZLMI_relax *relax, const double *lb, const double *ub,
                              double timelimit, const ZLMI_relaxbasis *start, ZLMI_relaxsol *sol);
// The relaxation of a branch-and-bound job's node: as ZLMI_relax_solve_from
// from the node's stored basis start, the hot-start run taking at most
// limit iterations (negative: no limit). When that run ends without a
// solution status or at the limit and root (the root relaxation's basis,
// null or empty: none) is given, the node's relaxation is loaded again
// (ZLMI_simopt_load) and solved from root within ten times the limit, before
// the repairs of a doubtful answer; sol's fromroot tells that it was.
// cutoff is the search's (+inf: none): a conic relaxation solved by the
// child that its answer leaves undecided is solved once more with its
// objective held at most cutoff, and a certificate of that problem that
// proves it on the node's box stops the answer at the cutoff
// (ZLMI_babjob_relaxhitcutoff, dualbound set, bound cutoff).
struct ZLMI_babjob;
struct ZLMI_node;
int32_t ZLMI_relax_solvenode(ZLMI_relax *relax, const ZLMI_babjob &job, const ZLMI_node &node,
                             const double *lb, const double *ub, double timelimit,
                             const ZLMI_relaxbasis *start, const ZLMI_relaxbasis *root,
                             int64_t limit, double cutoff, ZLMI_relaxsol *sol);
// The node solves that were tried again from the root's basis.
int64_t ZLMI_relax_numrootretries(const ZLMI_relax *relax);
// Whether the problem the relaxation was made from holds the whole task:
// its only nonlinear parts are cones, all of them among the problem's
// cones, so that a point meeting the problem's rows, bounds and cones
// meets the task. False when the child is a clone of the task.
bool ZLMI_relax_holdsall(const ZLMI_relax *relax);
// A strong-branching trial: as ZLMI_relax_solve_from, but a linear
// relaxation on the simplex engine takes at most maxiter iterations from
// start and none of the repairs of a doubtful answer. An unfinished trial
// has status ZLMI_RELAX_UNKNOWN; when it stopped with a dual feasible
// basis, dualbound is set and bound is its dual objective, a lower bound of
// the relaxation.
int32_t ZLMI_relax_solvetrial(ZLMI_relax *relax, const double *lb, const double *ub,
                              double timelimit, const ZLMI_relaxbasis *start, int64_t maxiter,
                              ZLMI_relaxsol *sol);

// Cut rows. Only linear relaxations take cuts (ZLMI_RES_ERR_MIO_INTERNAL
// otherwise). A cut row lo <= sum val[k] x[ind[k]] <= up is given over
// structural variables (distinct indices, lo or up may be infinite); the new
// cut row gets the next index, numcuts() - 1. Removing takes a list of cut
// indices in any order; the remaining cut rows keep their order and are
// numbered anew from 0. Either change ends the last solve's basis for
// tableau rows until the next solve.
int32_t ZLMI_relax_numcuts(const ZLMI_relax *relax);
int32_t ZLMI_relax_addcut(ZLMI_relax *relax, int32_t nz, const int32_t *ind, const double *val,
                          double lo, double up);
int32_t ZLMI_relax_removecuts(ZLMI_relax *relax, int32_t num, const int32_t *cuts);

// The basis of the last solve for tableau rows: head receives, for each
// row (constraint rows then cut rows), the position basic in it, or -1 for
// a row whose basic column is its logical. False when the last solve left
// no optimal basis or the relaxation changed since.
bool ZLMI_relax_basishead(const ZLMI_relax *relax, std::vector<int32_t> *head);
// The simplex tableau row of basic position pos in the last solve's basis
// (row r of B^-1 [A -I] over all positions): ind and val receive the
// nonzero coefficients, pos itself with 1 and otherwise only nonbasic
// positions, so that sum val[k] x[ind[k]] = 0 holds for every point
// satisfying the rows, with x of a slack position the activity of its row.
// ok is false when there is no such basis or pos is not basic in it. A
// ZLMI_res_e.
int32_t ZLMI_relax_tableaurow(ZLMI_relax *relax, int32_t pos, std::vector<int32_t> *ind,
                              std::vector<double> *val, bool *ok);

// The cones of an outer-approximated relaxation (variable positions), or
// null when the relaxation holds its cones itself.
const std::vector<ZLMI_cone> *ZLMI_relax_cones(const ZLMI_relax *relax);
// Ends the outer approximation: from now on every solve is the conic one on
// the child task (cut rows are kept but no longer used).
void ZLMI_relax_endouterapprox(ZLMI_relax *relax);

// Lifts the cones of an outer-approximated relaxation. A quadratic cone
// x_0 >= |x_1..x_n| (n >= 3) is the same set as the rotated sub-cones
// 2 x_0 t_i >= x_i^2 (i >= 1) with sum_i t_i <= x_0 / 2, and a rotated cone
// 2 x_0 x_1 >= |x_2..x_n|^2 (n >= 3) as 2 x_0 t_i >= x_i^2 (i >= 2) with
// sum_i t_i <= x_1: the linear relaxation gets one auxiliary column t per
// sub-cone (bounds [0, +inf), no cost; column numvar + k, listed in the
// cone's aux) and one linking row per cone, and the conic cuts then cut the
// three-member sub-cones, whose few facets approximate the large cone far
// better than cuts of the whole cone alone. The auxiliary columns belong to
// the relaxation only: bounds, x, reduced costs and the problem stay those
// of the optimizer's variables, cut rows may use the auxiliary columns, and
// every answer gives their values in aux (computed as x_i^2 / (2 x_0) for
// answers of the conic optimizer). A lifted relaxation gives no tableau
// rows, no basis head and no row duals. Lifting is done once, before any
// cut row; a ZLMI_res_e: ZLMI_RES_ERR_MIO_INTERNAL for a relaxation that is
// not outer-approximated or already has cut rows.
int32_t ZLMI_relax_liftcones(ZLMI_relax *relax);
// The number of auxiliary columns of lifted cones.
int32_t ZLMI_relax_numaux(const ZLMI_relax *relax);

// The answer of a child task (opti.h) of the problem: its solution status,
// and for each variable its value and reduced cost slx - sux, from the
// basic solution when the child has one, else from the interior one. The
// child's variables are the problem's by position.
struct ZLMI_opti;
int32_t ZLMI_prob_loadrelaxsol(const ZLMI_prob &prob, ZLMI_opti *child, ZLMI_relaxsol *sol);

// Reading an answer of a node's relaxation. Rows are the problem's rows
// followed by the cut rows the relaxation held; columns are the
// variables.
//
// Its columns, and its rows (0 when the answer has no basis nor duals).
inline int32_t ZLMI_babjob_getnumcols(const ZLMI_prob &p) { return p.numvar; }
int32_t ZLMI_babjob_getnumrows(const ZLMI_prob &p, const ZLMI_relaxsol &sol);
// The objective bound of the answer, false when it has none (no optimal
// or dual-bounding answer).
bool ZLMI_babjob_getobjval(const ZLMI_relaxsol &sol, double *out);
// Variable values; reduced costs split into the duals of the lower bounds
// (max(d, 0)) and of the upper bounds (max(-d, 0)); row duals. Each writes
// numcols (numrows) values and answers false when the answer lacks them.
bool ZLMI_babjob_getprimal(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out);
bool ZLMI_babjob_getredcostlo(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out);
bool ZLMI_babjob_getredcostup(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out);
bool ZLMI_babjob_getrowdual(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out);
// The basis statuses of the variables, then of the rows (a row's is its
// slack's), in the codes 1 basic, 2 superbasic, 3 at lower bound (fixed
// too), 4 at upper bound: numcols + numrows entries. false without a
// basis.
bool ZLMI_babjob_getbasis(const ZLMI_prob &p, const ZLMI_relaxsol &sol, int32_t *out);
// How the answer's solve stopped: at the objective cutoff, at its
// iteration limit, in numerical trouble.
inline bool ZLMI_babjob_relaxhitcutoff(const ZLMI_relaxsol &sol) { return sol.stop == 8; }
inline bool ZLMI_babjob_relaxhititerlimit(const ZLMI_relaxsol &sol) { return sol.stop == 6; }
inline bool ZLMI_babjob_relaxnumerical(const ZLMI_relaxsol &sol) { return sol.stop == 1; }
// The activities of the linear parts of the problem's rows at the answer's values
// (numcon values); false when the answer has none.
bool ZLMI_babjob_getrowact(const ZLMI_prob &p, const ZLMI_relaxsol &sol, double *out);

#endif
