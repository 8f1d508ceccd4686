// The homogeneous LP iteration: a primal-dual interior-point method on the
// homogeneous and self-dual embedding of the standard form
//
//   minimize cᵀx  subject to  A x = b,  0 <= x,  x_j <= u_j (j with finite u_j).
//
// With w the slacks of the upper bounds, y the row duals, s and v the duals of
// the lower and upper bounds and τ, κ the homogenizing pair, the embedding is
//
//   A x − b τ = 0,   x + w − u τ = 0,   Aᵀy + s − v − c τ = 0,
//   −cᵀx + bᵀy − uᵀv − κ = 0,   x, w, s, v, τ, κ >= 0,
//
// and every iteration takes a Mehrotra predictor-corrector Newton step on it,
// starting from one predictor step off a uniform point balanced by the data
// norms; each predictor also updates a guess of the basic variables. The
// centering weight follows the predictor's step, centrality correctors pull
// the products that leave a band around the target back into it, and the
// step is the longest along a factor table that keeps every product in a
// neighbourhood of the central path (different primal and dual lengths
// while τ dominates κ and the gap is large); a short step is retried once
// without the corrector. A step is kept only when it lowers both a merit
// of the residuals (their 2-norm with the gap row weighted by τ/κ, or
// their largest entry) and the gap by a share of its length; a rejected or
// stalled step, a failed factorization or a second-order term as large as
// the gap raises a regularization level (a dual regularization of the
// pivots growing with the level, and relaxed termination tests), and beyond
// level 4 the run ends as stalled.
// The normal equations A·D⁻¹·Aᵀ (D = S X⁻¹ + V W⁻¹) are factored by the
// interior-point factorization object. The cone of the free variables
// takes the Nesterov–Todd scaling, a diagonal plus a rank-one term in the
// normal matrix; the rank-one term is applied in the solves. The result is an optimal solution
// (divided by τ) when the tolerances hold, a certificate of primal or dual
// infeasibility when the ray is good to the infeasibility tolerance, and
// otherwise the last iterate with an unknown status.
#ifndef ZOLMA_OPTIMIZE_HOMOPTLP_H
#define ZOLMA_OPTIMIZE_HOMOPTLP_H

#include <cstdint>
#include <vector>

struct sysenvt;
struct bufenv;
struct mathenvt;
struct cottont;
struct spmatt;

struct homoptlp_env {
  sysenvt *sys;
  bufenv *buf, *buf2;
  mathenvt *mathenv;
  cottont *cotton;
  int32_t numthreads;
};

struct homoptlp_settings {
  double tolpfeas = 1e-8;
  double toldfeas = 1e-8;
  double tolrelgap = 1e-8;
  double tolinfeas = 1e-10;
  double tolstepsize = 1e-10;
  double tolrelstep = 0.9999;
  int32_t maxiter = 400;
  int32_t ordermethod = 0;
  int32_t scaling = 1;        // geometric scaling of rows and columns
  int32_t startingpoint = 0;  // 0 the least-squares start, else the plain one
  int32_t solveform = 0;      // 0 free choice, 1 the primal, 2 the dual
  int32_t loglevel = 0;       // diagnostic lines of the iteration: 0 none, 1 summary, up to 11
  double tolx = 1e-8;         // crossing bounds within it are accepted
  double gammabase = 0.1;     // centering weight: γ = gammabase·(1 − α_aff)²
  double betal = 1e-8;        // neighbourhood constant of the step choice
  double corband = 0.001;     // band [μ·corband, μ/corband] of the centrality correctors
  // Centrality correctors per attempt; negative: chosen from the work of a
  // solve against that of a factorization (1 to 10, none when solves are
  // most of the work).
  int32_t maxncorset = 10;
  // Nonzero: the regularization level may rise (to at most 4) when the
  // factorization fails, a step is rejected or stalls; 0: such a run ends
  // as stalled.
  int32_t allowregu = 1;
  // Nonzero: a fast predictor (1 − α at most fastaalp and few changes of
  // the basis guess) followed by κ <= τ·√tolinfeas ends the run when the
  // hundredfold tolerances hold; without a fast predictor the gap is asked
  // tighter.
  int32_t usefast = 0;
  double fastaalp = 0.1;
  // Nonzero: with the cone of the free variables every solve refines both
  // equations of the reduced system, not only the primal one. The driver
  // sets it for the dual form, whose free variables are the problem's
  // free duals and whose primal residuals are the problem's dual ones.
  int32_t conerefine = 0;
  // Nonzero: an infeasibility certificate is found by its residuals alone
  // (the infeasibility tolerance against its objective); the test that
  // takes a τ below the tolerance for an answer, which does not bound the
  // residuals, is left out while the iteration goes on (the last test of
  // a stalled run keeps it). The driver sets it for the run after a
  // certificate that the problem refused.
  int32_t residualcert = 0;
  // Nonzero: the deprecated path's driver presolves the problem first (with
  // the presolve settings of its record when it has one) and postsolves the
  // interior solution.
  int32_t presolveuse = 0;
};

// The standard form: A column-wise (m × n; its row copy is made here), u of
// length n with +infinity for no upper bound. The last conedim columns (0:
// none, else at least 2) hold the free variables in one quadratic cone
// x_r >= ‖x_b‖₂ whose root r is the last column: an artificial column with
// no entries, cost 0 and no upper bound, so that a free variable costs one
// cone instead of a pair of nonnegative parts that may both grow without
// end. The cone's columns take no upper bounds.
struct homoptlp_problem {
  int32_t m, n;
  spmatt *A;
  const double *b, *c, *u;
  double cfix = 0.0;      // objective constant, added to both objective values
  double objsense = 1.0;  // 1 or −1: multiplies the objective values reported
  int32_t conedim = 0;
};

// Termination codes: 0 normal, 1 out of space, 2 iteration limit, 6 stall
// (the regularization level passed its largest value), 8 factorization
// failure, 12 a cone that breaks the rules above. Problem status: 0 unknown, 1 primal and dual
// feasible, 4 primal infeasible, 5 dual infeasible. Solution status: 0
// unknown, 1 optimal, 5 primal infeasibility certificate (y, s, v), 6 dual
// infeasibility certificate (x).
struct homoptlp_result {
  int32_t term = 0, prosta = 0, solsta = 0, iter = 0;
  // 1 when the optimal status came from a relaxed test: feasibility
  // tolerances a hundred times wider or a gap beyond its tolerance. Such an
  // answer is only near optimal.
  int32_t relaxed = 0;
  // Objective values (objsense × (cfix + cᵀx/τ) and of bᵀy − uᵀv), the
  // residuals relative to τ, the gap residual, the complementarity and its
  // average.
  double pobj = 0.0, dobj = 0.0, pfeas = 0.0, dfeas = 0.0, gfeas = 0.0, cgap = 0.0, mu = 0.0;
  std::vector<double> x, y, s, v;
  // The basis guess of each column and of its upper-bound slack (2 basic,
  // 3 nonbasic, 0 none) and the number of basic guesses.
  std::vector<int32_t> xstatus, ustatus;
  int32_t nbasic = 0;
  // Centrality correctors computed in the run, and the steps taken without
  // the second-order corrector (counted before their acceptance test).
  int32_t numcor = 0, nocoriter = 0;
  // The factorization's set-up: the dense columns kept out of the sparse
  // factor, the entries of the normal matrix and of the factor, and the
  // predicted flops of one factorization (0 until the set-up has run).
  int32_t factdense = 0;
  int64_t factnzbefore = 0, factnz = 0;
  double factflops = 0.0;
};

struct ipfact;

// The factorization object's statistics after its set-up into res.
void homslv_copyfactstats(ipfact *fac, homoptlp_result *res);

// Fills the settings with their defaults.
void homslv_setdefaults(homoptlp_settings *sett);

// Brings the settings into the ranges the iteration works with: the
// fraction of the step to the boundary into [0.1, 0.999995], the smallest
// step taken to at least 1e-10, the iteration limit and the log level to
// at least 0, the centering weight into [1e-6, 0.9999], the neighbourhood
// constant into [1e-10, 0.5], the corrector band into [1e-10, 1] and the
// fast-convergence threshold to at least 0.
void homoptlp_clampsettings(homoptlp_settings *sett);

// Progress of a run: code 1 when the set-up begins, 2 when it ends, 3 after
// the measurement of each iterate (res holds iter and the measures). A
// nonzero answer stops the run with termination code 5.
typedef int32_t (*homoptlp_progress)(void *data, int32_t code, const homoptlp_result *res);

// Solves the standard form; the vectors of res are sized here.
// Termination code 5: stopped through the progress function.
int32_t homoptlp_optimize(const homoptlp_env *env, const homoptlp_settings *sett,
                          const homoptlp_problem *prob, homoptlp_result *res,
                          homoptlp_progress progress = nullptr, void *data = nullptr);

#endif
