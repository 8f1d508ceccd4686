// Solutions of the mixed-integer problem and the chained solution pools
// (contracts in miosol.h).
#include "cmio/include/miosol.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "cmio/include/miores.h"
#include "cmio/include/mioutil.h"

namespace {

// The first pool of the chain from pool on that holds a solution, or null.
const ZLMI_solpool *firstwithsolution(const ZLMI_solpool *pool)
{
  // The search stops at the nearest pool with a solution and takes no minimum over the chain. That
  // pool speaks for its ancestors because ZLMI_solpool_offer accepts only what improves on them.
  for (; pool; pool = pool->parent)
    if (pool->hassol) return pool;
  return nullptr;
}

// Whether obj is strictly below the best objective of the chain (true when
// no pool of the chain has a solution).
bool improves(const ZLMI_solpool *pool, double obj)
{
  const ZLMI_solpool *first = firstwithsolution(pool);
  return !first || obj < first->bestobj;
}

// Inserts the rounded variant of sol when it is feasible and improves on
// the chain.
int32_t offerrounded(ZLMI_solpool *pool, const ZLMI_settings &s, const ZLMI_prob &prob,
                     const ZLMI_sol &sol)
{
  // The work is done on a clone, as sol is const and belongs to the caller. The clone is freed on
  // the common path below; ZLMI_solpool_insert stores a copy of its own.
  ZLMI_sol *r = nullptr;
  if (int32_t e = ZLMI_sol_clone(sol, prob, &r)) return e;
  for (int32_t j = 0; j < prob.numvar; ++j) {
    if (!prob.isint[j]) continue;
    const double v = r->values[j], rounded = std::floor(v + 0.5);
    // A value moves to its nearest integer only when that lowers the objective. At cost 2, 2.4
    // goes to 2 but 2.6 stays; at cost -2, 2.6 goes to 3 but 2.4 stays. Zero cost changes nothing.
    if (prob.c[j] * rounded < prob.c[j] * v) ZLMI_sol_setvalue(r, prob, j, rounded);
  }
  int32_t verdict = 0;
  int32_t e = ZLMI_sol_checkfeas(*r, s, prob, &verdict);
  if (e == ZLMI_RES_OK && verdict) {
    // The sum was kept up by increments in ZLMI_sol_setvalue; it is formed afresh so that rounding
    // error does not decide the comparison.
    ZLMI_sol_recompute(r, prob);
    if (improves(pool, ZLMI_sol_getobj(*r))) e = ZLMI_solpool_insert(pool, prob, *r);
  }
  ZLMI_sol_free(&r);
  return e;
}

}  // namespace

// A null source gives the zero solution. On failure *out is null and the result is
// ZLMI_RES_ERR_SPACE.
int32_t ZLMI_sol_create(const ZLMI_prob &prob, const double *source, ZLMI_sol **out)
{
  *out = nullptr;
  try {
    ZLMI_sol *sol = new ZLMI_sol;
    try {
      sol->values.assign(prob.numvar, 0.0);
    } catch (const std::bad_alloc &) {
      // The outer handler cannot see sol, so it is freed here before the exception goes on.
      delete sol;
      throw;
    }
    sol->length = sol->idcount = prob.numvar;
    sol->objconst = prob.cfix;
    ZLMI_sol_setfromprob(sol, prob, source);
    *out = sol;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// Expects sol to hold at least prob.numvar values already. The constant objconst is not touched;
// ZLMI_sol_create and ZLMI_sol_recompute set it.
void ZLMI_sol_setfromprob(ZLMI_sol *sol, const ZLMI_prob &prob, const double *source)
{
  sol->objsum = 0.0;
  for (int32_t j = 0; j < prob.numvar; ++j) {
    sol->values[j] = source ? source[j] : 0.0;
    if (source) sol->objsum += prob.c[j] * source[j];
  }
}

void ZLMI_sol_free(ZLMI_sol **sol)
{
  delete *sol;
  *sol = nullptr;
}

int32_t ZLMI_sol_clone(const ZLMI_sol &sol, const ZLMI_prob &prob, ZLMI_sol **out)
{
  if (int32_t e = ZLMI_sol_create(prob, nullptr, out)) return e;
  ZLMI_sol_copyto(sol, *out);
  return ZLMI_RES_OK;
}

// Nothing is resized, so dst must already have room for src.length values. Values of dst beyond
// that length keep what they held, though the length recorded shrinks to that of src.
void ZLMI_sol_copyto(const ZLMI_sol &src, ZLMI_sol *dst)
{
  std::copy(src.values.begin(), src.values.begin() + src.length, dst->values.begin());
  dst->objsum = src.objsum;
  dst->objconst = src.objconst;
  dst->length = src.length;
}

// New entries are zero. The objective sum is not adjusted for entries cut off, and a failed resize
// leaves values and length as they were.
int32_t ZLMI_sol_resize(ZLMI_sol *sol, int32_t n)
{
  try {
    sol->values.resize(n, 0.0);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  sol->length = n;
  return ZLMI_RES_OK;
}

double ZLMI_sol_setvalue(ZLMI_sol *sol, const ZLMI_prob &prob, int32_t j, double x)
{
  // The sum takes the change alone, so it must be updated before the old value is overwritten.
  // Moving a variable of cost 3 from 1 to 4 adds 9.
  sol->objsum += prob.c[j] * (x - sol->values[j]);
  sol->values[j] = x;
  return sol->objsum;
}

void ZLMI_sol_getactivevalues(const ZLMI_sol &sol, const ZLMI_prob &prob, double *dest)
{
  if (!dest) return;
  for (int32_t j = 0; j < prob.numvar; ++j) dest[j] = sol.values[j];
}

void ZLMI_sol_getvalues(const ZLMI_sol &sol, const int32_t *vars, int32_t n, double *dest)
{
  for (int32_t i = 0; i < n; ++i) dest[i] = sol.values[vars[i]];
}

// Takes both the costs and the constant from prob, which also brings a solution into line after
// the problem's objective has changed.
void ZLMI_sol_recompute(ZLMI_sol *sol, const ZLMI_prob &prob)
{
  sol->objsum = ZLMI_dot(prob.c.data(), sol->values.data(), prob.numvar);
  sol->objconst = prob.cfix;
}

// Same figure as after a recompute, but leaves sol unchanged; ZLMI_solpool_offer uses it to judge
// a candidate before copying it.
double ZLMI_sol_objforprob(const ZLMI_sol &sol, const ZLMI_prob &prob)
{
  return ZLMI_dot(prob.c.data(), sol.values.data(), prob.numvar) + prob.cfix;
}

double ZLMI_sol_sumsquares(const ZLMI_sol &sol, const int32_t *vars, int32_t n)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += sol.values[vars[i]] * sol.values[vars[i]];
  return s;
}

// The negated comparison makes a NaN fraction count as not integral. A fraction equal to inttol
// fails too.
bool ZLMI_sol_isintegral(const ZLMI_sol &sol, const ZLMI_settings &s, const ZLMI_prob &prob)
{
  for (int32_t j = 0; j < prob.numvar; ++j)
    if (prob.isint[j] && !(ZLMI_fracpart(sol.values[j]) < s.inttol)) return false;
  return true;
}

double ZLMI_sol_maxfrac(const ZLMI_sol &sol, const ZLMI_prob &prob)
{
  double m = 0.0;
  for (int32_t j = 0; j < prob.numvar; ++j)
    if (prob.isint[j]) m = std::fmax(m, ZLMI_fracpart(sol.values[j]));
  return m;
}

double ZLMI_con_solactivity(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol)
{
  return ZLMI_con_dot(prob, row, sol.values.data());
}

double ZLMI_con_solviolation(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol)
{
  return ZLMI_con_violation(prob, row, ZLMI_con_solactivity(prob, row, sol));
}

bool ZLMI_con_issolfeas(const ZLMI_prob &prob, int32_t row, const ZLMI_sol &sol, double tol)
{
  return ZLMI_con_isfeasact(prob, row, ZLMI_con_solactivity(prob, row, sol), tol);
}

// An integer variable has to pass the integrality test first, and its bounds are then widened by
// inttol instead of feastol.
bool ZLMI_var_issolfeas(const ZLMI_prob &prob, int32_t j, const ZLMI_sol &sol, double feastol,
                        double inttol)
{
  const double v = sol.values[j];
  double tol = feastol;
  if (prob.isint[j]) {
    if (!(ZLMI_fracpart(v) < inttol)) return false;
    tol = inttol;
  }
  return prob.lb[j] - tol <= v && v <= prob.ub[j] + tol;
}

// The return code tells of errors, the verdict of feasibility. A verdict of 0 can also mean not
// checked: a nonlinear or semidefinite problem gets it at once, as only linear rows and bounds are
// tested here. In such problems offerrounded therefore never inserts a rounded variant.
int32_t ZLMI_sol_checkfeas(const ZLMI_sol &sol, const ZLMI_settings &s, const ZLMI_prob &prob,
                           int32_t *verdict)
{
  *verdict = 0;
  if (prob.nonlinear() || prob.semidefinite) return ZLMI_RES_OK;
  for (int32_t i = 0; i < prob.numcon; ++i)
    if (!ZLMI_con_issolfeas(prob, i, sol, s.feastol)) return ZLMI_RES_OK;
  for (int32_t j = 0; j < prob.numvar; ++j)
    if (!ZLMI_var_issolfeas(prob, j, sol, s.feastol, s.inttol)) return ZLMI_RES_OK;
  *verdict = 1;
  return ZLMI_RES_OK;
}

ZLMI_solpool::~ZLMI_solpool() { ZLMI_solpool_destroy(this); }

// Frees former solutions first, so a used pool can be started again. The parent is merely pointed
// to and must outlive the pool's use of it.
void ZLMI_solpool_init(ZLMI_solpool *pool, int32_t limit, ZLMI_solpool *parent)
{
  ZLMI_solpool_destroy(pool);
  pool->bestobj = std::numeric_limits<double>::infinity();
  pool->hassol = false;
  pool->parent = parent;
  pool->limit = limit;
  pool->accepted = 0;
}

// Frees the solutions but leaves bestobj and hassol as they are, so the pool goes on answering
// with its best objective; ZLMI_solpool_init resets them.
void ZLMI_solpool_destroy(ZLMI_solpool *pool)
{
  for (ZLMI_sol *&sol : pool->sols) ZLMI_sol_free(&sol);
  pool->sols.clear();
  pool->sols.shrink_to_fit();
}

int32_t ZLMI_solpool_offer(ZLMI_solpool *pool, const ZLMI_settings &s, const ZLMI_prob &prob,
                           const ZLMI_sol &sol, bool *inserted)
{
  if (inserted) *inserted = false;
  if (!improves(pool, ZLMI_sol_objforprob(sol, prob))) return ZLMI_RES_OK;
  if (int32_t e = ZLMI_solpool_insert(pool, prob, sol)) return e;
  // Set before the rounding step, so a later error can come with inserted already true: the
  // candidate itself is in the pool by then. The rounded variant must in turn beat that candidate.
  if (inserted) *inserted = true;
  return offerrounded(pool, s, prob, sol);
}

// Stores a copy without comparing objectives: bestobj becomes that of the newest entry, better or
// not. Callers test for improvement first, which keeps the pool ordered from worst to best.
int32_t ZLMI_solpool_insert(ZLMI_solpool *pool, const ZLMI_prob &prob, const ZLMI_sol &sol)
{
  ZLMI_sol *copy = nullptr;
  if (int32_t e = ZLMI_sol_create(prob, nullptr, &copy)) return e;
  ZLMI_sol_copyto(sol, copy);
  ZLMI_sol_recompute(copy, prob);
  try {
    pool->sols.push_back(copy);
  } catch (const std::bad_alloc &) {
    // The pool does not own the copy yet. Its figures are updated after the append, so a failure
    // leaves them unchanged.
    ZLMI_sol_free(&copy);
    return ZLMI_RES_ERR_SPACE;
  }
  ++pool->accepted;
  pool->bestobj = ZLMI_sol_getobj(*copy);
  pool->hassol = true;
  // A negative limit means no limit. With a limit of 2 the third insertion frees the oldest
  // solution, which is also the worst of an improving sequence.
  if (pool->limit >= 0 && pool->sols.size() > static_cast<size_t>(pool->limit)) {
    ZLMI_sol_free(&pool->sols.front());
    pool->sols.pop_front();
  }
  return ZLMI_RES_OK;
}

bool ZLMI_solpool_getbestobj(const ZLMI_solpool *pool, double *obj)
{
  const ZLMI_solpool *first = firstwithsolution(pool);
  if (first && obj) *obj = first->bestobj;
  return first != nullptr;
}

// Moves up past empty pools and hands out the newest solution, still owned by its pool. The count
// covers the pool reached and its direct parent; ZLMI_solpool_countchain sums the whole chain.
int32_t ZLMI_solpool_getbest(const ZLMI_solpool *pool, const ZLMI_sol **out)
{
  while (pool->sols.empty() && pool->parent) pool = pool->parent;
  if (out) *out = pool->sols.empty() ? nullptr : pool->sols.back();
  const size_t n = pool->sols.size() + (pool->parent ? pool->parent->sols.size() : 0);
  return static_cast<int32_t>(n);
}

int32_t ZLMI_solpool_countchain(const ZLMI_solpool *pool)
{
  size_t n = 0;
  for (; pool; pool = pool->parent) n += pool->sols.size();
  return static_cast<int32_t>(n);
}

// Index 0 is the newest solution of the nearest pool, and i must be below ZLMI_solpool_countchain,
// or the walk runs off the chain. With 2 solutions here and 3 in the parent, index 3 becomes 1 in
// the parent and picks its middle one.
const ZLMI_sol *ZLMI_solpool_getchainsol(const ZLMI_solpool *pool, int32_t i)
{
  size_t k = static_cast<size_t>(i);
  while (k >= pool->sols.size()) {
    k -= pool->sols.size();
    pool = pool->parent;
  }
  return pool->sols[pool->sols.size() - 1 - k];
}

// Only the newest solution is offered to target; the rest are freed. A null target simply empties
// the pool, and after an error the solutions stay where they were.
int32_t ZLMI_solpool_moveto(ZLMI_solpool *pool, const ZLMI_settings &s, const ZLMI_prob &prob,
                            ZLMI_solpool *target)
{
  if (target && !pool->sols.empty())
    if (int32_t e = ZLMI_solpool_offer(target, s, prob, *pool->sols.back(), nullptr)) return e;
  ZLMI_solpool_destroy(pool);
  return ZLMI_RES_OK;
}

// Without a pool or a solution the reference values stay as they were and the result is still 0; 1
// means out of space.
int32_t ZLMI_prob_setrefvalsfrompool(const ZLMI_prob &prob, const ZLMI_solpool *pool,
                                     ZLMI_probrelax *rel)
{
  const ZLMI_sol *best = nullptr;
  if (!pool) return 0;
  ZLMI_solpool_getbest(pool, &best);
  if (!best) return 0;
  try {
    rel->refval.assign(static_cast<size_t>(prob.numvar), 0.0);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  // The stored solution may be shorter than the present problem; variables past its end keep the
  // reference value 0.
  const int32_t n = std::min(prob.numvar, best->length);
  for (int32_t j = 0; j < n; ++j) rel->refval[j] = best->values[j];
  return 0;
}
