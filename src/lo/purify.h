// Basis identification (crossover): from an interior solution of a linear
// problem in equality form
//
//   minimize cᵀx  subject to  A x = b,  l ≤ x ≤ u,
//
// to an optimal basic solution, in three steps:
//
//  1. The starting statuses: the caller's classification of the interior
//     point (purify_classified: the set-up's trial factorization picks the
//     basis among the columns between their bounds), or, without one,
//     purify_crashstatuses, which ranks the columns by how clearly the interior
//     point places them strictly between their bounds (primal distance to
//     the nearest bound against the size of the reduced cost) and proposes
//     the best ranked columns, at most m, as the basis; every other column
//     is to go on the bound that its reduced cost (or, when that is too
//     small to tell, its value) points to.
//  2. purify_primal moves those columns from their interior values
//     onto their bounds, the basic columns following, exchanging a basic
//     column that reaches a bound first: a primal feasible basis results
//     even where the optimal face is more than a vertex.
//  3. purify_optimize cleans up from the pushed basis with the parametric
//     primal-dual simplex (purify_optimize_pds), else hot-starts the simplex
//     engine from it; the engine judges the final basis on the caller's
//     data, so that only a verified basis counts.
//
// The driver's glue (the task's parameters, progress codes and information
// items) is lo_identifybasis in src/zolma/zolmalo_bi.cpp.
#ifndef ZOLMA_LO_PURIFY_H
#define ZOLMA_LO_PURIFY_H

#include <cstdint>
#include <memory>
#include <vector>

#include "simng/import/number.h"

// The problem (borrowed; A by columns, ±infinity for a missing bound).
template <class I>
struct purify_problem {
  I m = 0, n = 0;
  const int64_t *colptr = nullptr;
  const I *sub = nullptr;
  const double *val = nullptr;
  const double *c = nullptr, *b = nullptr, *bl = nullptr, *bu = nullptr;
};

// An interior point of the problem: values and the bound duals (the reduced
// cost of column j is slx[j] − sux[j]).
struct purify_point {
  const double *x = nullptr, *slx = nullptr, *sux = nullptr;
};

// Statistics of a proposal.
struct purify_crashinfo {
  int64_t basic = 0;           // columns proposed basic
  int64_t interior = 0;        // columns judged strictly interior
  int64_t moved = 0;           // nonbasic columns not at their bound in the point
  double maxmove = 0.0;        // largest distance such a column moves
  int64_t pushes = 0;          // columns pushed towards their bounds
  int64_t pushpivots = 0;      // pushes that ended in a basis change
  int64_t pushmoves = 0;       // pushes that took their column onto its bound by a step
  double pushtime = 0.0;       // seconds of the push
  int64_t dualpushes = 0;      // dual-interior basic columns handled by the dual push
  int64_t dualpivots = 0;      // of them, those that left the basis
  int64_t dualsingletons = 0;  // dual pushes taken alone in a row of the basis, without a factor
  int64_t dualparts = 0;       // parts of the basis factored on their own by the dual push
  int64_t dualinparts = 0;     // dual pushes taken on such a part
  int64_t dualpartpairs = 0;   // of those parts, the ones of two rows
  int64_t dualpartsingles = 0;   // parts of one row taken along that row of A
  int64_t dualpartrepairs = 0;   // factors of parts found singular and repaired
  int64_t dualpartreplaced = 0;  // basic columns those repairs replaced by row logicals
  int64_t primalparts = 0;     // parts of the basis factored on their own by the primal push
  int64_t primalgroups = 0;    // factors of groups of such parts, merged
  int64_t primalskipped = 0;   // groups not factored: their basic columns do not match their rows
  int64_t primalemptied = 0;   // groups whose rows were all finished (peeled) after their push
  int64_t primalinparts = 0;   // columns pushed on such a part
  int64_t primalrepairs = 0;   // repairs of such parts found singular
  int64_t primalreplaced = 0;  // basic columns those repairs replaced by row logicals
  double maxstep = 0.0;        // largest step of a pushed column (primal update)
  int64_t pushwork = 0;        // work units of the push's primal updates and factors
  // The primal push in detail: nonbasic columns off their bounds (free ones
  // off zero) at its start; the triangular head and tail of the basis its
  // push on the whole basis starts from; at its end the largest residual
  // of A x = b, the largest bound violation of a basic column, the largest
  // distance of a nonbasic column from its bound, and the nonbasic columns
  // with a bound left between their bounds.
  int64_t primalnontrivial = 0;
  // Nonbasic columns found on or beyond one of their bounds at the start
  // and given that bound (taken off the count above; one beyond its bound
  // is still moved onto it).
  int64_t primalsettled = 0;
  // At its start: the columns (logicals included) with two finite unequal
  // bounds and with one finite bound, the basic columns with a single
  // entry, the triangular head and tail of the basis, and, with condition
  // and a factor handed over for that basis, its condition estimate (+∞
  // when unavailable).
  int64_t primalboxed = 0, primalonesided = 0, primalstartsingletons = 0;
  int64_t primalstarthead = 0, primalstarttail = 0;
  double primalstartcond = 0.0;
  int64_t primalremaining = 0;  // columns still to push (while it runs)
  int64_t primalhead = 0, primaltail = 0;
  double primalresidual = 0.0, primalviolation = 0.0, primaldistance = 0.0;
  int64_t primalleft = 0;
  // At the push's end: basic columns with a single entry, and basic
  // columns whose two bounds are equal.
  int64_t primalbasicsingletons = 0, primalbasicfixed = 0;
  // The factor the primal push ends on: the entries of its L and U factors
  // (−1 when unavailable) and, with condition set by the caller (it costs
  // a few solves), the condition estimate of the basis (+∞ when
  // unavailable, purify_lux_estcond).
  bool condition = false;
  int64_t primallnnz = -1, primalunnz = -1;
  double primalcond = 0.0;
  double dualtime = 0.0;       // seconds of the dual push
  // The dual push in detail: dual-interior basic columns at its start, of
  // them those left for the steps on the whole basis, its steps without
  // an exchange, its failed steps (no acceptable step, or an exchange the
  // pivot check refused), its steps of length at most 1e-12, its
  // refactorizations after updates (of them, those a refused pivot forced),
  // the ratio tests' tolerance at its end, and at its end the basic columns
  // still with a reduced cost beyond the tolerance and the largest dual
  // infeasibility of the nonbasic ones.
  int64_t dualinterior = 0;
  int64_t dualrays = 0;       // dual rays the ray search found (0 or 1)
  int64_t primalrays = 0;     // primal rays the primal push's ray search found (0 or 1)
  int64_t dualremaining = 0;  // of them, those still to push (while it runs)
  int64_t duallisted = 0;
  int64_t dualsteps = 0;
  int64_t dualfailed = 0;
  int64_t dualtiny = 0;
  int64_t dualrefactors = 0;
  int64_t dualforced = 0;
  double dualtol = 0.0;
  int64_t dualbasicleft = 0;
  double dualinfeas = 0.0;
  // At its end also: the largest reduced cost beyond the tolerance of a
  // basic column (0 when none), the basic columns with a single entry, the
  // size of the row-singleton triangular part of the basis, the nonbasic
  // columns left between their bounds that have a bound, and, when it
  // factored the whole basis, the entries of L and U and, with condition,
  // the condition estimate (as for the primal push).
  double dualbasicmax = 0.0;
  int64_t dualbasicsingletons = 0, dualrowsingletons = 0, dualleft = 0;
  int64_t duallnnz = -1, dualunnz = -1;
  double dualcond = 0.0;
};

// The simplex engine's codes (SIM_SB, SIM_UL, SIM_LL, SIM_EQ, SIM_BS) for
// the n columns followed by m row logicals (all nonbasic, SIM_EQ): the
// starting basis proposed by the interior point. tol_x and tol_s are the
// basis tolerances on primal distances and reduced costs.
template <class I>
void purify_crashstatuses(const purify_problem<I> &p, const purify_point &pt, double tol_x,
                          double tol_s, std::vector<uint8_t> &status, purify_crashinfo &info);

// The primal push: moves every nonbasic column of the engine's scaled view
// lp from its value in x (n + m entries, logicals included) onto the bound
// its status names, the basic columns head (m positions) following, with
// a basis change whenever a basic column reaches a bound first (tolerance
// tol). Updates x, status and head; false when the factor fails for
// another reason than rank deficiency.
struct sysenvt;
struct lopro;
template <class R>
struct simfactor;
// The factor one step of the identification hands to the next (head
// owned by the caller): current tells whether fac is factored for the
// basis the first step ended on (in head, position by position), so that
// the next one starts without factoring again. The type is complete where
// a handover is made (simng/factor.h).
struct purify_handover {
  std::unique_ptr<simfactor<double>> fac;
  bool current = false;
  const std::vector<int32_t> *head = nullptr;
};
// With a priority (n + m entries), the columns are pushed in order of
// rising priority (ties by index); without one, in the reversed triangular
// order of the basis (purify_triangular): the nonbasic columns of its tail
// rows first, those of its head rows after, columns without entries last.
// Without a handed factor and with more than PURIFY_PRIMAL_PARTS_MIN
// columns far from their bounds, those that move within closed parts of
// the basis are pushed first on factors of those parts alone.
constexpr int64_t PURIFY_PRIMAL_PARTS_MIN = 1000;
// With prog, the push reports its progress (PURIFY_EVENT_PRIMAL) and ends
// early when asked to stop. With ray (declared below), a ray search
// follows the push: a few primal simplex steps (at most 200) until a
// nonbasic column whose reduced cost lowers the objective along a side
// without a bound, its move blocked by no basic column, gives the primal
// ray in ray->x; its steps count against prog's budget. With objective,
// every nonbasic column strictly between two finite bounds is sent to the
// bound its reduced cost on the starting basis points to (the one that
// does not raise the objective) instead of the one its status names.
struct purify_ray;
struct purify_progressstate;
bool purify_primal(sysenvt *sys, const lopro &lp, std::vector<double> &x,
                   std::vector<uint8_t> &status, std::vector<int32_t> &head, double tol,
                   purify_crashinfo &info, const std::vector<double> *priority = nullptr,
                   purify_handover *hand = nullptr, purify_progressstate *prog = nullptr,
                   purify_ray *ray = nullptr, bool objective = false);

// The primal update of a step t along the column of the entering q: x_q
// += t and, for each of the count listed positions pos[k], the basic
// column head[pos[k]] falls by direction[pos[k]]·t (direction indexed by
// position: the column through the basis). *maxstep becomes the larger of
// itself and |t|; *work receives 132 units per listed position plus 64.
// The primal phase's steps call it purify_primal_step.
void purify_primalupdate(const int32_t *head, int32_t count, const double *direction,
                         const int32_t *pos, double t, int32_t q, double *x, double *maxstep,
                         int64_t *work);

// The dual push: removes from the basis head the columns whose reduced
// cost in d (n + m entries of the scaled view; the logicals' are updated
// but not judged) is beyond tol with the sign that sends them to a bound,
// by dual steps that keep the nonbasic reduced costs correctly signed; a
// column that leaves takes the status of that bound, the column entering
// in its place gets a zero reduced cost. Updates d, status and head; false
// when the factor fails for another reason than rank deficiency. With at
// least PURIFY_DUAL_SINGLETON_MIN dual-interior basic columns, those that
// are (or become) the only basic column in a row are pushed first along
// that row of A.
constexpr int64_t PURIFY_DUAL_SINGLETON_MIN = 1000;
// A ray of the view the pushes' ray search found. The dual push's (a
// primal infeasibility certificate): row duals y (m) and reduced costs s
// (n + m) with Aᵀy + s = 0 over the view's columns and logicals, each s_j
// of the sign its status allows at a bound, and bᵀy + Σ bound_j·s_j > 0.
// The primal push's (a dual infeasibility certificate): values x (n + m)
// with A x = 0 that move no column towards a bound it has and cᵀx < 0.
struct purify_ray {
  bool found = false;
  std::vector<double> y, s, x;
};
// With prog, the push reports its progress (PURIFY_EVENT_DUAL) and ends
// early when asked to stop. With ray, the steps search a dual ray: each one
// moves the duals in the direction that raises the dual objective (the
// sign of the leaving column's primal distance, towards zero when that is
// nil), and the first step that nothing blocks ends the push with the ray
// in *ray (found set; d then keeps the steps before it). When the steps
// end without one, the rows of the basic columns that lie beyond a bound
// (the nonbasic ones at the bounds their statuses name) are tried as the
// dual simplex tries a primal infeasible row, without changing the basis.
// A basic column counts as beyond a bound by more than tol_x·(1 + |bound|)
// (the primal tolerance).
bool purify_dual(sysenvt *sys, const lopro &lp, std::vector<double> &d,
                 std::vector<uint8_t> &status, std::vector<int32_t> &head, double tol,
                 purify_crashinfo &info, purify_handover *hand = nullptr,
                 purify_progressstate *prog = nullptr, purify_ray *ray = nullptr,
                 double tol_x = 1e-9);

// The settings of the dual push's steps: tiny drops entries of solves
// and pivot rows, small is the smallest pivot a step takes, tol the
// tolerance that tells a dual-interior column, tol_cur the tolerance of
// the ratio tests, raised by growth (up to tol_max) after every
// raise_every failed steps.
struct purify_dualset {
  double tiny = 1e-12, small = 1e-8, tol = 1e-7, tol_max = 1e-5, growth = 10.0, tol_cur = 1e-7;
  int64_t last_raise = 0, raise_every = 10, failures = 0;
  purify_dualset() = default;
  explicit purify_dualset(double t) : tol(t), tol_max(100.0 * t), tol_cur(t) {}
  // Counts a failed step and relaxes tol_cur when failures are due.
  void fail();
};

// Outcomes of the dual ratio test: a step that raises (UP) or lowers
// (DOWN) the leaving column's reduced cost to zero, the same blocked by an
// entering column, no blocking column in that direction (a dual ray), or
// no acceptable step.
enum : int32_t {
  PURIFY_DRT_UP = 0,
  PURIFY_DRT_DOWN = 1,
  PURIFY_DRT_BLOCKED_UP = 4,
  PURIFY_DRT_BLOCKED_DOWN = 5,
  PURIFY_DRT_RAY_UP = 6,
  PURIFY_DRT_RAY_DOWN = 7,
  PURIFY_DRT_NONE = 8,
};
// The classification of a column for the dual push: held at its lower
// bound (reduced cost ≥ 0), at its upper bound (≤ 0), fixed (any), or
// between its bounds (zero).
enum : int32_t {
  PURIFY_CODE_LOWER = 0,
  PURIFY_CODE_UPPER = 1,
  PURIFY_CODE_FIXED = 2,
  PURIFY_CODE_FREE = 4,
};
// The code of a nonbasic column of the engine's status st.
int32_t purify_statuscode(uint8_t st);

// The dual ratio test of the basic column leaving (classified code) with
// reduced cost s[leaving]: a step h in direction dir moves s[leaving] by
// dir·h and s[j] by dir·h·alpha[j] for the count columns vars (alpha dense,
// by column; status their engine statuses, basic ones never listed). The
// direction is the sign of the primal distance delta when it is nonzero,
// else towards zero. Among the columns whose reduced cost would reach the
// wrong sign first (Harris' two passes with tolerance tol, pivots below
// small ignored) and, towards zero, before s[leaving] does, the entering
// one is taken among those with a pivot of at least 1% of the largest:
// the fewest entries in its column (lp), then the largest pivot. A row
// logical (leaving ≥ lp.n, code fixed, delta zero) is not held at zero:
// both directions are searched without that limit and the side with the
// larger pivot taken (equal pivots: the increasing side);
// it stops at zero when neither side blocks, or when its blocker beyond
// zero has a pivot below 100·small or a step with small·step ≥ tol. Out:
// the step (+∞ for a ray), the entering column (−1 when none) and its
// pivot. The dual phase's steps call it purify_dual_ratiotest.
int32_t purify_dualratiotest(const lopro &lp, double small, double tol, const uint8_t *status,
                             const double *s, double delta, int32_t leaving, int32_t code,
                             int32_t count, const double *alpha, const int32_t *vars, double *step,
                             int32_t *entering, double *pivot, int64_t *work);

// The refactorization rule of the pushes. W is the work since the last
// factorization (the factorization's own included), k the checks since
// then and A the least W/k seen: a check after a basis update asks for a
// new factorization once W reaches k·f·A (f = 1.5 while k < 11, else 1.2),
// that is once the average cost of an update, the factorization shared
// among them, has grown by f over its best; force asks at once. The first
// check after a factorization only sets A, even when forced.
struct purify_refactor {
  uint64_t work = 0;     // W
  uint64_t updates = 0;  // k
  double least = 0.0;    // A
};
// A factorization of work w took place.
void purify_factored(purify_refactor *r, uint64_t w);
// The check after an update, w the work since the previous check; true
// when the basis is to be factored anew (the caller does so and calls
// purify_factored).
bool purify_checkrefactor(purify_refactor *r, bool force, uint64_t w);

// The 1-norm condition estimate of the basis head (m columns of lp)
// factored in fac: the largest absolute column sum of the basis times the
// lux estimate of the norm of its inverse. 0, or 8 (estimate −1, work 0)
// when fac holds no factor, 3 when scratch space is short and 5 when the
// estimate fails (estimate −1 for both). The double-double side's
// description calls the double routine purify_condest.
int32_t purify_lux_estcond(simfactor<double> &fac, const lopro &lp, const int32_t *head,
                           double *estimate, int64_t *work);
// The same in double-double: the norm of the basis and the product in
// R128 (estimate −1 when unavailable; work 20 per entry of the basis).
int32_t purify_condest_dd(simfactor<R128> &fac, const lopro &lp, const int32_t *head,
                          R128 *estimate, int64_t *work);
// The entries of the L and U factors of fac, each −1 when unavailable (no
// factor held).
void purify_factornnz(const simfactor<double> &fac, int64_t *lnnz, int64_t *unnz);
// One step of iterative refinement of the duals y (m, by row) and the
// reduced costs s (ntot) of the basis head of the view lp factored in fac,
// in the number type R (double, or R128 for the double-double side):
// rho_k = c_j − s_j − a_jᵀy over the basic positions k (j = head[k]),
// Bᵀ·d = rho, y += d, and s_j = c_j − a_jᵀy for every nonbasic j (status
// not SIM_BS); basic reduced costs are left as they are. *resid receives
// max |rho_k|, *corr max |d_i|. Work 76 per row (84 in double-double).
// 0; 8 without a factor; a factor failure gives its response
// (purify_luxresp) with y and s unchanged. The optimize entry's steps call
// it purify_lux_refinedual.
template <class R>
int32_t purify_refinedual(simfactor<R> &fac, const lopro &lp, const int32_t *head,
                          const uint8_t *status, R *y, R *s, double *resid, double *corr,
                          int64_t *work);

// The measures of one primal refinement step, each −1 until computed.
struct purify_refinestats {
  double before = -1.0;      // max |b − A x| before the correction
  double correction = -1.0;  // max |d_k| of the correction
  int64_t interior = -1;     // nonbasic columns between their bounds (SIM_SB) with a bound
  double after = -1.0;       // max |b − A x| after it
  double violation = -1.0;   // largest bound violation over all columns, at least 0
  double distance = -1.0;    // largest distance of an at-bound nonbasic column from its bound
};
// One step of iterative refinement of the primal values x (ntot) of the
// basis head of lp factored in fac: with snap, the nonbasic columns at a
// bound go onto it first (SIM_LL and SIM_EQ their lower, SIM_UL their
// upper bound; SIM_SB ones keep their values); then r = b − A x, B·d = r
// and x[head[k]] += d_k. Work 76 per row (84 in double-double). 0; 8
// without a factor; a factor failure gives its response with x unchanged
// (but for the snap). The primal phase's and the entries' steps call it
// purify_lux_primalsol.
template <class R>
int32_t purify_refineprimal(simfactor<R> &fac, const lopro &lp, const int32_t *head,
                            const uint8_t *status, bool snap, R *x, purify_refinestats *out,
                            int64_t *work);

// The double-double kernels of the refinement and the statistics: the
// largest distance of a nonbasic at-bound column of the ntot of status
// from its finite bound (0 when none; *flag is set to 0), the largest
// violation of a finite bound (at least 0), each exact in double-double
// and reported rounded to double, and x[p[i]] += alpha·v[i] for i < count.
void purify_nonbasicbounddist_dd(int32_t ntot, const uint8_t *status, const double *l,
                                 const double *u, const R128 *x, double *dist, int32_t *flag);
void purify_boundviolation_dd(int32_t ntot, const double *l, const double *u, const R128 *x,
                              double *violation);
void purify_scatteraxpy_dd(int32_t count, const R128 &alpha, const R128 *v, const int32_t *p,
                           R128 *x);
// The largest absolute entry of b − A x in double-double.
R128 purify_primalresidual_dd(const lopro &lp, const R128 *x);

// The entries of L and U together (−1 when either is unavailable).
void purify_lux_getnnz(const simfactor<double> &fac, int64_t *count);

// The purification's response for a result of the lux object: 0 → 0,
// 1 (space) → 3, 2 (singular) → 5, 3 (unstable) → 7, 6 (time limit) → 11,
// 7 (stopped by the progress function) → 10, 8 → 13. Any other result is
// an internal error: the fatal error "lux_resp: %d\n".
int32_t purify_luxresp(sysenvt *sys, int32_t lux_resp);

// The check of an exchange's pivot: given, the pivot through the factor's
// solve of the entering column, against recomputed, the dot product of the
// basis inverse's row with that column, whose products have the absolute
// sum sumabs. They agree when accuracy·max(|recomputed|, |given|) is at
// least their difference, and the size is sound when cancellation did not
// make the pivot: |recomputed| ≥ cancel·sumabs. True when both hold.
struct purify_pivottol {
  double accuracy = 0.0001220703125;      // 2^-13
  double cancel = 3.666852862501036e-11;  // about 2^-34.7
};
bool purify_pivotcheck(double given, double recomputed, double sumabs, const purify_pivottol &tol,
                       bool *agree, bool *sizeok);

// The triangular structure of the basis heading (m columns of the view lp,
// row-wise copy built): rows and cols receive an order of the rows and the
// basic columns, first the nhead pairs a basic column alone in a row
// gives, peeled one after another (row singletons), last the ntail pairs
// of basic columns alone in the rows left (column singletons), the bump
// between them (rows in increasing order, columns in heading order).
// Returns the work units. The double-double side's description calls the
// double routine purify_triangularorder.
int64_t purify_triangular(sysenvt *sys, const lopro &lp, const int32_t *heading, int32_t *nhead,
                          int32_t *ntail, int32_t *rows, int32_t *cols);

// The block triangular form of the basis heading (m columns of the view
// lp, row-wise copy built): the head pairs of purify_triangular as
// blocks of one, the bump split into the diagonal blocks of its own block
// triangular form (one block when it has no perfect structural matching),
// the tail pairs as blocks of one. Block b pairs rows[t] with cols[t] for
// start[b] ≤ t < start[b + 1] (start[0] = 0, start[nblocks] = m), and the
// basis permuted so is block lower triangular: a column's entries lie in
// the rows of its own block or of later ones. 0, or 3 when scratch space
// is short; work receives the work units.
int32_t purify_blocktriangular(sysenvt *sys, const lopro &lp, const int32_t *heading,
                               int32_t *nblocks, std::vector<int32_t> &start, int32_t *rows,
                               int32_t *cols, int64_t *work);

// Reorders the nb blocks of a block triangular form (purify_blocktriangular)
// for the dual push: every block after all blocks whose columns have
// entries in its rows, and among the blocks ready to come next the one
// whose rows reach the fewest distinct columns of the view; among equals,
// blocks holding a flagged column (flag: ntot entries) first, the most
// recently readied of them first, then the others in the order they
// became ready. Rows and columns keep their order within a block; when
// the dependencies admit no such order, nothing changes. 0, or 3 when
// scratch space is short; work receives the work units.
int32_t purify_orderblocks(sysenvt *sys, const lopro &lp, const uint8_t *flag, int32_t nb,
                           std::vector<int32_t> &start, int32_t *rows, int32_t *cols,
                           int64_t *work);

// The largest absolute entry of b − A x over the rows of the view lp (x:
// its n columns and m row logicals); 0 without rows. The set-up's steps
// call it purify_primal_residual.
double purify_primalresidual(const lopro &lp, const double *x);

// The whole identification (purify_c_optimize.cpp).
struct simlp_input;
struct simtask_result;

// The basis tolerances judge the proposal and the clean-up; the pushes
// hold a tenth of them.
struct purify_settings {
  double tol_x = 1e-6, tol_s = 1e-6;  // basis tolerances
  int32_t scale = 1;                  // the engine scales its view
  int64_t max_iter = -1;              // clean-up iterations (−1: no limit)
  int32_t boost = 1;                  // double-double retry of a failed clean-up
  int32_t dualpush = 1;               // the dual push after the primal one
  int32_t pdsclean = 1;               // the primal-dual simplex cleans up first
  // Work units between the pushes' progress reports and between their
  // heartbeats.
  int64_t progress_interval = 1000000000;
  int64_t heartbeat_interval = 1000000;
};

// Which pushes run, by the solution status w the interior point stands for
// (the LO solution status codes, 0 to 5): unknown or optimal (0, 1) both,
// the primal push moving its columns towards the bounds their statuses name
// and the dual push without ray search; primal feasible or a dual
// infeasibility certificate (2, 5) only the primal push, which sends a
// column with both bounds to the bound its reduced cost on the current
// basis does not raise the objective towards (objective), and searches a
// primal ray; dual feasible or a primal infeasibility certificate (3, 4)
// only the dual push, with its ray search. The primal push goes first. Any
// other w runs neither. A ray found and proven on the problem is the
// answer: a dual infeasibility certificate from the primal push, a primal
// infeasibility certificate from the dual push.
struct purify_phaseplan {
  bool primal = false, objective = false;
  bool dual = false, raysearch = false;
};
purify_phaseplan purify_phases(int32_t w);
// The LO solution status of an engine solution status (unknown for any
// the LO codes do not have).
int32_t purify_lostatus(int32_t solsta);

// Progress events, in this order: begin and end of the proposal, begin and
// end of the primal push, begin and end of the dual push, begin and end of
// the clean-up (the pushes as purify_phases chooses them).
enum : int32_t {
  PURIFY_EVENT_BEGIN_INIT = 0,
  PURIFY_EVENT_END_INIT = 2,
  PURIFY_EVENT_BEGIN_PRIMAL = 3,
  PURIFY_EVENT_END_PRIMAL = 5,
  PURIFY_EVENT_BEGIN_DUAL = 6,
  PURIFY_EVENT_END_DUAL = 8,
  PURIFY_EVENT_BEGIN_OPTIMIZER = 9,
  PURIFY_EVENT_END_OPTIMIZER = 13,
};
// Progress of the pushes: reports of the primal and the dual push, and the
// heartbeat (the same code as the primal-dual simplex's).
enum : int32_t {
  PURIFY_EVENT_PRIMAL = 4,
  PURIFY_EVENT_DUAL = 7,
};
// The answer: 0 goes on; 1 (time limit), 2 (tick limit) and 3 (a stop
// asked for) stop the identification, as does any other nonzero answer
// (taken as a stop asked for).
using purify_progressfn = int32_t (*)(void *handle, int32_t event);

// The progress budget of the pushes: their work units are added up, and
// every interval of them the function gets the push's event, every
// heartbeat interval the heartbeat; a stop answer ends the push (and the
// identification) with status, the code of the first stop.
struct purify_progressstate {
  purify_progressfn fn = nullptr;
  void *handle = nullptr;
  int64_t interval = 1000000000, heartbeat = 1000000;
  int64_t work = 0, beat = 0;
  int32_t status = 0;  // 0, or PURIFY_RES_TIME_LIMIT, _TICK_LIMIT or _STOPPED
  bool stopped() const { return status != 0; }
};
// Adds work for event and, when an interval is full, asks the function;
// true when the identification is to stop (now or before). A status once
// set is never overwritten. Without a function the work is only counted.
// The phases' steps call it purify_progress_update.
bool purify_progress(purify_progressstate *prog, int32_t event, int64_t work);
// The status code of an answer of the function (0 for going on).
int32_t purify_progresscode(int32_t answer);
// The progress function of the lux object while a push factors, with the
// push's budget as handle (none: 0): the function gets the heartbeat, and
// its answer goes to lux as 0 (go on; also for the tick limit, which the
// next check outside the factorization sees), 1 (time limit) or 3 (stop);
// a stop is recorded in the budget's status.
int32_t purify_luxprogress(void *handle, int32_t npiv, int64_t *work);

// The events of the primal-dual simplex optimizer and the state they
// carry (purify_optimize_pds, below).
enum : int32_t {
  PURIFY_EVENT_BEGIN_PDS = 10,
  PURIFY_EVENT_PDS = 11,
  PURIFY_EVENT_END_PDS = 12,
  PURIFY_EVENT_HEARTBEAT = 14,
};
struct purify_pds_progress {
  int32_t event = PURIFY_EVENT_PDS;
  int64_t primaliter = 0, dualiter = 0, npinf = 0, ndinf = 0;
  double lambda = 0.0;
  int32_t restarts = 0;
  int64_t work = 0;   // work units of the run so far
  int64_t ticks = 0;  // ticks since the begin of the run
};
using purify_pds_progressfn = int32_t (*)(void *handle, const purify_pds_progress &state);

// The pushes' iterations as the information items count them: after the
// plain problem and after unfolding every primal push (pushes) and every
// dual push (dualpushes) is one; after undualizing only the steps count, the
// primal ones that changed the basis or moved their column onto its bound
// (pushpivots + pushmoves), the dual ones that changed the basis or zeroed
// a reduced cost without a change (dualpivots + dualsteps).
struct purify_pushiter {
  int64_t primal = 0, dual = 0;
};
purify_pushiter purify_pushiterations(const purify_crashinfo &info, bool undualized);

// The objective and feasibility report of a solution of the problem (the
// caller's units, its objective without a constant): each figure with its
// flag telling whether it is available. The primal figures need the
// values x; the dual ones the row duals y, the reduced costs s and the
// statuses. Primal objective cᵀx, primal infeasibility the larger of the
// largest residual of A x = b and the largest bound violation; dual
// objective bᵀy + Σ bound·s over the nonbasic columns at a bound (the bound
// their statuses name), dual infeasibility the largest reduced cost of the
// wrong sign for its status (of either sign for a basic column with
// unequal bounds and for one between its bounds; none for a fixed one).
struct purify_objreport {
  bool primalobj = false, dualobj = false, primalfeas = false, dualfeas = false;
  double pobj = 0.0, dobj = 0.0, pinf = 0.0, dinf = 0.0;
};
void purify_objectivereport(const simlp_input &in, const simtask_result &res,
                            purify_objreport *out);

struct purify_stats {
  purify_crashinfo crash;
  double inittime = 0.0, pushtime = 0.0, time64 = 0.0, time128 = 0.0;
  int64_t iter64 = 0, iter128 = 0;
  // The primal-dual simplex clean-up as its last report left it (its
  // events reach the caller's function as PURIFY_EVENT_BEGIN_PDS,
  // PURIFY_EVENT_PDS, PURIFY_EVENT_END_PDS and PURIFY_EVENT_HEARTBEAT).
  purify_pds_progress pds;
  // The pushes that ran, in their order (PURIFY_EVENT_BEGIN_PRIMAL,
  // PURIFY_EVENT_BEGIN_DUAL).
  std::vector<int32_t> phases;
  // The final solution's objectives and infeasibilities, once the clean-up
  // has ended with a basic solution (none for a certificate).
  purify_objreport report;
};

enum : int32_t {
  PURIFY_RES_OK = 0,
  PURIFY_RES_SPACE = 3,
  PURIFY_RES_INVALID = 4,  // the engine cannot hold the problem
  PURIFY_RES_SINGULAR = 5,
  PURIFY_RES_UNSTABLE = 7,   // an unstable factorization, numerical trouble
  PURIFY_RES_NO_FACTOR = 8,  // the factor is not ready
  PURIFY_RES_MAX_ITER = 9,
  PURIFY_RES_STOPPED = 10,
  PURIFY_RES_TIME_LIMIT = 11,
  PURIFY_RES_TICK_LIMIT = 12,
  PURIFY_RES_LUX_OTHER = 13,  // a stop of the lux object the purification never asks for
};

// Identifies a basis of the problem from the point: pointstatus is the
// engine's solution status the point stands for (SIM_SOLSTA_UNKNOWN or
// OPTIMAL for an interior iterate, the certificate statuses for a
// certificate). res receives the engine's last outcome (statuses, values,
// duals; empty when no run ended); verified tells whether res.solsta holds
// (an optimal basis, or the certificate asked for). A PURIFY_RES code.
int32_t purify_optimize(sysenvt *sys, const simlp_input &in, const purify_settings &set,
                        const purify_point &pt, int32_t pointstatus, purify_progressfn progress,
                        void *handle, simtask_result &res, bool *verified, purify_stats &stats);

// A starting point that the caller classified (the LO driver's activity
// statuses of the interior solution): over the caller's view (n columns and
// m row logicals, the rows' slacks), whose costs, right-hand side and bounds
// are those of a problem the point satisfies exactly, the class of every
// column (0 at its lower bound, 1 at its upper, 2 fixed, 4 between its
// bounds and free to move; the logicals fixed), the basis candidates (none:
// every column of class 4), and the point's values x and reduced costs d
// (n + m entries, the view's units). The set-up picks the starting basis
// among the candidates by a trial factorization (purify_initialize), the
// pushes run on the view, and before the clean-up the view takes the
// problem's own costs c, right-hand side b and bounds l, u (ntot, m, ntot,
// ntot entries in the view's units). The clean-up and the engine's check
// then run on the caller's problem in as purify_optimize's do; in must
// have the view's statuses (same columns, same rows).
struct purify_classified {
  lopro *view = nullptr;
  std::vector<int32_t> codes;
  // Per row the column serving as its slack (a column of the view with a
  // single entry of magnitude 1 in that row, or the row's logical): the
  // rows that the candidates leave uncovered take it. Empty: the logicals.
  std::vector<int32_t> slack;
  std::vector<int32_t> cand;
  std::vector<double> x, d;
  std::vector<double> c, b, l, u;
  // The view's scales against the caller's problem (null: 1): row i of
  // the view is rowscale[i] times row i of the problem, column j's value
  // in the view is the problem's divided by colscale[j]. A certificate
  // found on the view is taken to the problem by them.
  const double *rowscale = nullptr, *colscale = nullptr;
};
// The identification from a classified start; the start's arrays are
// taken over and released as soon as they are used up (the set-up's codes,
// candidates and slacks after the set-up, the point after the pushes, the
// problem's data once the view holds it), so that the clean-up and the
// engine's check do not run beside them. The same outcomes as
// purify_optimize (PURIFY_RES_INVALID also when the set-up finds crossed
// bounds; the set-up's numerical failures as its responses). For a
// certificate (pointstatus) the set-up is followed by one push with its
// ray search: the dual push's for a primal infeasibility certificate, the
// primal push's for a dual infeasibility certificate; a ray taken to the
// problem that purify_certificateholds accepts is the result (verified,
// with the pushed basis's statuses). Without one, a primal infeasibility
// certificate is searched by the engine's dual simplex without costs from
// the pushed basis; failing that, the engine decides the certificate from
// its crash basis, as purify_optimize does.
int32_t purify_optimize(sysenvt *sys, const simlp_input &in, const purify_settings &set,
                        purify_classified &start, int32_t pointstatus, purify_progressfn progress,
                        void *handle, simtask_result &res, bool *verified, purify_stats &stats);

// Whether the certificate in res (res.solsta: SIM_SOLSTA_PRIMAL_INFEAS_CER
// with its row duals in y, or SIM_SOLSTA_DUAL_INFEAS_CER with its ray in
// x) holds on the problem, by the simplex engine's rules for its own
// certificates: the vector is scaled to largest entry 1; a Farkas vector
// y has s = −Aᵀy (stored), a dual objective bᵀy + Σ bound·s over the bounds
// each s_j leans on that is positive, above the rounding of its terms
// (1e-10 of their sizes), and parts leaning on missing bounds at most 1e-6
// of it; a ray x has cᵀx < 0 (beyond 1e-10 of the sizes of its terms), and
// its residual A x and its moves towards bounds the columns have at most
// 1e-6 of −cᵀx. The figures go to res.dobj, dviol (pobj, pviol).
bool purify_certificateholds(const simlp_input &in, simtask_result &res);

// The write-back of a basic solution: the LO activity statuses
// (LO_ACT_STA_*) of the first n engine statuses in colsta (basic, at the
// lower or upper bound, fixed, else between the bounds).
void purify_enginestatuses(const std::vector<uint8_t> &colsta, int32_t n, int32_t *var_act_sta);
// The bound duals by status from the reduced costs s: a basic column
// splits s by its sign (slx the positive part, sux the negative), one at
// its lower bound takes s in slx, at its upper bound −s in sux, one
// between its bounds none; a fixed one whose bounds (bl, bu) differ goes
// to its lower bound when abs(bu) ≥ abs(bl), else to its upper one, its
// duals split as a basic column's. False at a status outside these.
bool purify_splitduals(int32_t n, const double *bl, const double *bu, const double *s,
                       int32_t *var_act_sta, double *slx, double *sux);
// Both on an engine result of n columns (statuses and reduced costs s),
// unless it is a certificate, whose bound duals keep their split by sign
// (the bounds each one leans on), or carries no reduced costs: then
// nothing changes. False as purify_splitduals.
bool purify_writeback(const simtask_result &res, int32_t n, const double *bl, const double *bu,
                      int32_t *var_act_sta, double *slx, double *sux);

// The primal-dual simplex optimizer (purify_primaldualsimplex.cpp): a parametric
// primal-dual simplex from the slack basis of the engine's scaled view.
// Bounds and costs are perturbed in proportion to a parameter λ so that the
// slack basis is feasible at λ = 1; λ is driven to zero breakpoint by
// breakpoint, each giving a primal or a dual simplex step. A run that
// fails numerically in double is repeated in double-double (boost on). The
// simplex engine then judges the final basis on the caller's data and
// finishes from it should rounding have left work: only a verified basis
// counts as optimal or as a certificate.
// Events of the run, each with the state below: the begin of the run (a
// stop answer ends it before anything is computed), a progress report (at
// the first iteration, then whenever the work count has passed the report
// interval, and once more at the end of the parametric run), the end of the
// run (after the engine's check), and a heartbeat whenever the work count
// has passed the heartbeat interval. The state shows the steps so far, the
// conditions that fail at λ = 0 (primal: basic variables beyond a bound,
// dual: reduced costs of the wrong sign), λ itself, the double-double
// restarts, the work units counted and the ticks since the begin.
// Answers: 0 goes on; 1, 2 and 3 stop the run (time limit, tick limit, a
// stop asked for: PURIFY_RES_TIME_LIMIT, PURIFY_RES_TICK_LIMIT,
// PURIFY_RES_STOPPED, no solution); any other answer stops it as 3 does.
// An answer to the end turns a finished run into the stop it asks for; a
// run that failed keeps its response. (The events and the state:
// PURIFY_EVENT_BEGIN_PDS and purify_pds_progress, above.)

struct purify_pds_settings {
  double tol_x = 1e-9, tol_s = 1e-9;  // primal and dual tolerances in the scaled view
  int32_t scale = 1;                  // scale the view
  int32_t statetype = 0;              // number type of the run and the check (SIM_STATETYPE_*)
  int64_t max_iter = -1;              // iterations of each run (−1: no limit)
  int32_t boost = 1;                  // double-double repetition of a failed run
  // Work units between two progress reports and between two heartbeats
  // (one unit is roughly an indexed operation: a pivot-row candidate costs
  // 148, an entry of the entering column 196, a breakpoint 64).
  int64_t report = 100000000;
  int64_t heartbeat = 100000000;
  // Conditions are kept a margin inside their limits (relative to λ), so
  // that λ keeps falling; off, only violations are moved inside, which
  // suits a start near the optimum.
  int32_t margin = 1;
  // Writes the dump of the variable whose condition ends a run in
  // numerical trouble (a refused pivot that cannot be moved inside) to the
  // environment's print sinks.
  int32_t printtrouble = 0;
  purify_pds_progressfn progress = nullptr;
  void *handle = nullptr;
};

constexpr int32_t PURIFY_PDS_SECTION0 = 59, PURIFY_PDS_NSECTIONS = 7;

struct purify_pds_stats {
  int64_t iter64 = 0, iter128 = 0;       // parametric iterations in double and double-double
  int64_t primaliter = 0, dualiter = 0;  // of them, primal and dual steps (bound flips included)
  int64_t flips = 0;                     // bound flips
  int64_t shifts = 0;                    // perturbations enlarged to keep a condition at λ
  int64_t refactors = 0;                 // factorizations of the basis
  int64_t repairs = 0;                   // of them, singular ones repaired by row logicals
  int64_t replaced = 0;                  // basic columns those repairs replaced
  int64_t setups = 0;                    // parametric set-ups (one per run, two after trouble)
  int64_t degenerate = 0;                // breakpoints taken at the λ of the step before
  int64_t checkiter = 0;                 // iterations of the engine's check from the final basis
  int64_t work = 0;                      // work units of the parametric runs
  double time64 = 0.0, time128 = 0.0, checktime = 0.0;
  int32_t outcome = 0;   // the parametric run's conclusion (PURIFY_PDS_*)
  int32_t restarts = 0;  // double-double repetitions
  // The profile of the runs' operations, for the purification's sections
  // PURIFY_PDS_SECTION0 + k: the primal ratio test, the primal move, the
  // pivot row, the gathering of its reduced costs, the dual ratio test,
  // the dual move and the breakpoint heap's updates (elapsed ticks, calls,
  // work units).
  int64_t sec_ticks[PURIFY_PDS_NSECTIONS] = {}, sec_calls[PURIFY_PDS_NSECTIONS] = {},
          sec_work[PURIFY_PDS_NSECTIONS] = {};
};

// Conclusions of the parametric run.
enum : int32_t {
  PURIFY_PDS_GO_ON = 0,
  PURIFY_PDS_OPTIMAL,
  PURIFY_PDS_PRIMAL_INFEASIBLE,
  PURIFY_PDS_DUAL_INFEASIBLE,
  PURIFY_PDS_TROUBLE,
  PURIFY_PDS_MAX_ITER,
  PURIFY_PDS_STOPPED
};

// Solves the problem from the basis in from (the engine's statuses of the
// n columns and m row logicals; null: the slack basis); res receives the
// engine's verified outcome (its solsta holds), with PURIFY_RES_MAX_ITER
// the last basis as the engine read it (solsta unknown unless it holds).
// view, when given, is the engine's view of in built already with the
// settings' scaling; the run empties it before the engine's check builds
// its own, so that the two are never held at once. hand, when current,
// holds a factor of view for from's basis in the order of its head; the
// run releases it with the view.
int32_t purify_optimize_pds(sysenvt *sys, const simlp_input &in, const purify_pds_settings &set,
                            simtask_result &res, purify_pds_stats &stats,
                            const uint8_t *from = nullptr, lopro *view = nullptr,
                            purify_handover *hand = nullptr);

#endif
