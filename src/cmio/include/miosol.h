// Candidate points of the mixed-integer problem and the pools that keep the
// best of them.
//
// A solution holds one value per variable of a problem (ZLMI_prob: the
// variable's position is its id and every variable is active) with its
// objective kept up to date incrementally: objective = objective sum +
// objective constant, the sum over c_j x_j. The optimizer minimizes, so a
// smaller objective is better.
//
// A pool keeps the best solutions found. Pools form a chain through their
// parents (a job's pool has the optimizer's pool as parent), and every
// acceptance test looks at the best objective of the first pool of the
// chain that holds a solution. Every insertion is a new best and goes to
// the back of the pool's queue: the back holds the best, the front the
// oldest; past the limit the front one is dropped. A pool's best objective
// never rises and its has-solution flag is never cleared, also when its
// solutions are moved away. Pools store copies: an offered solution stays
// with its maker. Pools take no locks.
//
// Every operation that allocates answers 0 or 1 (ZLMI_RES_ERR_SPACE) and
// leaves nothing half made behind.
#ifndef ZOLMA_CMIO_MIOSOL_H
#define ZOLMA_CMIO_MIOSOL_H

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_sol {
  double objsum = 0.0;    // sum of c_j x_j, kept incrementally
  double objconst = 0.0;  // the problem's objective constant at creation or last recompute
  std::vector<double> values;
  int32_t length = 0;   // entries of values
  int32_t idcount = 0;  // the problem's variable count when the solution was made
};

// A new solution for the problem with the values of source (one per
// variable, null for zeros) and their objective sum.
int32_t ZLMI_sol_create(const ZLMI_prob &prob, const double *source, ZLMI_sol **out);
// Objective sum 0, then every variable takes its value from source (null:
// 0) and adds c_j x_j to the sum.
void ZLMI_sol_setfromprob(ZLMI_sol *sol, const ZLMI_prob &prob, const double *source);
// Frees the solution (null accepted) and nulls the reference.
void ZLMI_sol_free(ZLMI_sol **sol);
// A copy made for the problem, whose variable count is at least the
// solution's length: values, objective sum, constant and length.
int32_t ZLMI_sol_clone(const ZLMI_sol &sol, const ZLMI_prob &prob, ZLMI_sol **out);
// Copies values (for the source length), sums, constant and length into
// dst, whose value array is at least that long.
void ZLMI_sol_copyto(const ZLMI_sol &src, ZLMI_sol *dst);
// Resizes the value array to n entries (new ones 0) and sets the length.
int32_t ZLMI_sol_resize(ZLMI_sol *sol, int32_t n);
inline double ZLMI_sol_getvalue(const ZLMI_sol &sol, int32_t j) { return sol.values[j]; }
// Sets x_j, moving the objective sum by c_j (x - old); answers the new sum.
double ZLMI_sol_setvalue(ZLMI_sol *sol, const ZLMI_prob &prob, int32_t j, double x);
// dest[j] = x_j for every variable of the problem; nothing for null dest.
void ZLMI_sol_getactivevalues(const ZLMI_sol &sol, const ZLMI_prob &prob, double *dest);
// dest[i] = the value of vars[i], i < n.
void ZLMI_sol_getvalues(const ZLMI_sol &sol, const int32_t *vars, int32_t n, double *dest);
// Objective sum and constant recomputed for the problem.
void ZLMI_sol_recompute(ZLMI_sol *sol, const ZLMI_prob &prob);
inline double ZLMI_sol_getobj(const ZLMI_sol &sol) { return sol.objsum + sol.objconst; }
// The objective for the problem, computed afresh and stored nowhere.
double ZLMI_sol_objforprob(const ZLMI_sol &sol, const ZLMI_prob &prob);
// The sum of the squared values of vars[0..n).
double ZLMI_sol_sumsquares(const ZLMI_sol &sol, const int32_t *vars, int32_t n);
// Whether every integer variable, in position order, is strictly closer to
// an integer than the integrality tolerance.
bool ZLMI_sol_isintegral(const ZLMI_sol &sol, const ZLMI_settings &s, const ZLMI_prob &prob);
// The largest distance to the nearest integer over the integer variables;
// 0 without any.
double ZLMI_sol_maxfrac(const ZLMI_sol &sol, const ZLMI_prob &prob);

// The activity of a row at the solution, its violation (ZLMI_con_violation)
// and whether it meets the row's bounds within tol.
double ZLMI_con_solactivity(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol);
double ZLMI_con_solviolation(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol);
bool ZLMI_con_issolfeas(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol, double tol);
// Bounds and integrality of variable j at the solution: a continuous value
// within the bounds widened by the feasibility tolerance; an integer value
// strictly closer than the integrality tolerance to an integer and within
// the bounds widened by the integrality tolerance.
bool ZLMI_var_issolfeas(const ZLMI_prob &prob, int32_t j, const ZLMI_sol &sol, double feastol,
                        double inttol);
// The feasibility verdict of a solution (1 feasible, 0 not): every linear
// row within the feasibility tolerance, then every variable as
// ZLMI_var_issolfeas, stopping at the first failure. A problem with
// quadratic rows, conic parts or semidefinite variables gets verdict 0:
// those parts are judged by the relaxations, not here, and a verdict 1 is
// a promise. Answers 0.
int32_t ZLMI_sol_checkfeas(const ZLMI_sol &sol, const ZLMI_settings &s, const ZLMI_prob &prob,
                           int32_t *verdict);

struct ZLMI_solpool {
  ZLMI_solpool() = default;
  ~ZLMI_solpool();  // ZLMI_solpool_destroy
  ZLMI_solpool(const ZLMI_solpool &) = delete;
  ZLMI_solpool &operator=(const ZLMI_solpool &) = delete;
  double bestobj = std::numeric_limits<double>::infinity();
  bool hassol = false;
  ZLMI_solpool *parent = nullptr;
  std::deque<ZLMI_sol *> sols;  // owned; the best at the back
  int32_t limit = -1;           // solutions kept; negative keeps all
  int32_t accepted = 0;         // insertions ever made
};

// An empty pool with the limit and parent (null: none).
void ZLMI_solpool_init(ZLMI_solpool *pool, int32_t limit, ZLMI_solpool *parent);
// Frees every solution of the pool; the chain is not touched.
void ZLMI_solpool_destroy(ZLMI_solpool *pool);
// Offers a solution: rejected (answer 0, *inserted false) unless its
// objective for the problem, computed afresh, is strictly below the best
// objective of the chain. An accepted one is inserted; then its rounded
// variant (every integer value rounded to the nearest integer where that
// lowers c_j x_j) is inserted too when it is feasible and strictly better.
// inserted, when given, tells whether the solution itself went in.
int32_t ZLMI_solpool_offer(ZLMI_solpool *pool, const ZLMI_settings &s, const ZLMI_prob &prob,
                           const ZLMI_sol &sol, bool *inserted);
// Inserts a copy of the solution, recomputed for the problem, as the new
// best without comparing objectives.
int32_t ZLMI_solpool_insert(ZLMI_solpool *pool, const ZLMI_prob &prob, const ZLMI_sol &sol);
// The best objective of the first pool of the chain with a solution into
// obj (when given); false when no pool of the chain has one.
bool ZLMI_solpool_getbestobj(const ZLMI_solpool *pool, double *obj);
// Moves up the chain while the present pool is empty and has a parent,
// writes that pool's best solution into out (null when it is empty) and
// answers the number of its solutions plus those of its parent.
int32_t ZLMI_solpool_getbest(const ZLMI_solpool *pool, const ZLMI_sol **out);
// The number of solutions in the pool and every pool up the chain.
int32_t ZLMI_solpool_countchain(const ZLMI_solpool *pool);
// The i-th best solution of the chain, i below ZLMI_solpool_countchain:
// the pool's solutions best first, then its parent's, and so on.
const ZLMI_sol *ZLMI_solpool_getchainsol(const ZLMI_solpool *pool, int32_t i);
// Offers the pool's best solution to target (when given and the pool has
// solutions) as ZLMI_solpool_offer does, then frees the pool's solutions;
// its best objective and has-solution flag stay. An error of the offer is
// answered before the pool is emptied.
int32_t ZLMI_solpool_moveto(ZLMI_solpool *pool, const ZLMI_settings &s, const ZLMI_prob &prob,
                            ZLMI_solpool *target);

// When the pool's chain has a best solution (ZLMI_solpool_getbest): every
// variable's reference value is its value there (0 beyond the solution's
// length). Otherwise nothing. 1 when out of space.
int32_t ZLMI_prob_setrefvalsfrompool(const ZLMI_prob &prob, const ZLMI_solpool *pool,
                                     ZLMI_probrelax *rel);

#endif
