// The LO driver's answers on the cold path where the optimizers' own
// tests pass a point the task does not support.
//
// hot_presolve_gap (shared with the hot-start tests): four rows, one an
// equality of entries from 2e-7 to 1e-5 that no point meets within 1.2e-7
// of its bounds. Presolve takes the rest for rounding and postsolve gives
// that row a dual near 6400: an optimum whose objectives are 4.7e-6 of
// their size apart, inside the tenfold basis tolerance the driver allowed
// the gap. Without presolve the simplex proves the problem infeasible.
//
// hot_presolve_cancellation (shared with the hot-start tests): 46 rows of
// entries from 1e-11 to 2e9. Presolve substitutes a free column of optimal
// value 0.005 through a row whose terms are near 5e7; postsolve gives that
// column the rounding of the terms, the rows it enters miss their bounds
// by 3e-8 and the objectives are 5e-7 of their size apart, inside the gap
// the check allows, while the basic point of the postsolved basis in exact
// arithmetic is the optimum 429.587433939972.
//
// lo_freesimplex_twostops: six rows on which the free simplex's dual and
// primal members, run side by side, both end with a numerical problem.
// Each member dropped its last basic solution, so the run left none,
// where the dual simplex alone keeps its basis with status unknown.
//
// presolved_rounding_infeasible: five rows, two of them alike (terms near
// 2e7) but for an entry of 1e-7 and their sense. The rows presolve leaves
// of them are infeasible by 3e-5 of the simplex's scaled units, which
// double-double confirms, while no certificate holds on the data: the run
// ended with a numerical problem and status unknown. The problem as it
// stands has an optimum (4.71998675e7).
//
// twice_fixed_column: three rows, two of them equalities that fix x6, by
// 4.87e-5 x6 beside -3 x0 and by -6770 x6, consistently to 3e-10 of the
// first row only. The dual simplex's check, in its scaled units, missed the
// first row by 4.6e-8, and the run ended with a numerical problem and
// status unknown at the optimum -39.193544345 (presolve on and off); the
// primal simplex ends the same way at -33.19, with x5 at its wrong bound.
//
// rerun_fixed_column_crossing: unbounded along x0 and x5 (a ray of
// objective -5), and infeasible only within rounding: a row of 1e7 on a
// column fixed at 4 and 3e-6 on another, right-hand side 4e7 - 3e-6, pins
// that other column a few ulps above what a second row allows. Presolve's
// ray fails on the task and the problem is solved again without presolve;
// that rerun's bound propagation found the crossing, on the optimizer's
// data with the fixed column's terms gone into the right-hand side, and
// its certificate (duals of 6e9, dual objective 1e-6) failed the task's
// check: the run ended with status unknown. Presolve off gives the ray.
// The primal simplex met the same crossing at the end of its phase 1.
//
// lo_interior_dual_miss: seven rows whose interior point, without
// presolve, passes the optimizer's scaled tests and misses a column's
// reduced cost on the task by 4.8e-5 of the costs' size, beyond the
// tenfold interior tolerance. lo_basis_row_miss: twelve rows where the
// basis identification of an interior optimum leaves a basis without a
// status whose point misses a row by 3.4e-6 of its own size. Both were
// refused their status without a word in the log.
//
// lo_interior_slack_dual: three rows, one of them free and one holding only
// a fixed column. The remaining row, 1389 x0 + 24.6 x3 + 26.7 x4 >= 107.69
// with x0 and x4 free, is inactive at the optimum -187.496585857: the
// interior point left its slack a bound dual of 1.6e-10 beside the row's
// multiplier -2.8e-12. The task's row took the slack's dual, and x0 a
// reduced cost of -2.2e-7 (2e-7 of the costs' size, twice what the check
// allows): the interior solution was refused its status.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

ZLMtask_t readtask(ZLMenv_t env, const std::string &file)
{
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  EXPECT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/" + file).c_str()), 0) << file;
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  return t;
}

// The task of file set for a cold run of optimizer on one thread with the
// given presolve.
ZLMtask_t coldtask(ZLMenv_t env, const std::string &file, int32_t optimizer, int32_t presolve)
{
  ZLMtask_t t = readtask(env, file);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
  return t;
}

// The basic solution s of task t on p is an optimum: within TOL on the
// checker, its primal objective within reltol of optimum (and its dual one
// too when both is set), with a basis that holds.
void expectbasicoptimum(ZLMtask_t t, const zolmatest::Problem &p, const zolmatest::Solution &s,
                        double optimum, double reltol, bool both)
{
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL);
  EXPECT_NEAR(c.pobj, optimum, reltol * std::fabs(optimum));
  if (both) EXPECT_NEAR(c.dobj, optimum, reltol * std::fabs(optimum));
  std::vector<ZLMint32t> skc(p.blc.size()), skx(p.blx.size());
  ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-6), "");
}

// Cold runs with presolve, the three simplex optimizers and either sense: a basic solution written
// as optimal holds on the checker with its gap within the basis tolerance, else it is a certificate
// that holds.
TEST(LoColdPath, PresolvedOptimumWithAGapIsNotReported)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " sense " + std::to_string(sense));
      ZLMtask_t t =
          coldtask(env, "simng/hot_presolve_gap.task.gz", optimizer, ZLM_PRESOLVE_MODE_ON);
      ASSERT_EQ(ZLM_putobjsense(t, sense), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
        const zolmatest::Relative rel = zolmatest::relative(p, c);
        EXPECT_LE(rel.primal, TOL);
        EXPECT_LE(rel.dual, TOL);
        EXPECT_LE(rel.gap, TOL);
      } else {
        ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
        const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
        const double sign = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        EXPECT_GT(sign * c.dobj, 1e-9);
        EXPECT_LE(c.dviol, TOL * (1.0 + std::fabs(c.dobj)));
      }
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

// Cold runs with presolve, the three simplex optimizers unless a case names
// its own; each answer is the optimum with a basis that holds:
// - hot_presolve_cancellation: an optimum that postsolve gave the rounding of a substitution is
//   the exact basic point of its basis, both objectives to 1e-11 of its size;
// - intpnt_bi_cancellation: so is the basis that the identification found for the interior
//   point, postsolved through a free column's row of terms near 5e7; the simplex makes the
//   point anew from that basis on the problem as it stands, whose seven fixed columns the
//   root LO folds into its right-hand sides (the hot start was dropped for them, and the run
//   took 157 iterations from a crash basis);
// - presolved_rounding_infeasible: a reduced problem the optimizer leaves undecided is solved
//   again as it stands;
// - settled_concurrent_refine: a problem the presolve settles alone, whose point missed the
//   optimum of its basis by 1.4e-8 of the objective (a column of 1e4 in pinned rows): the
//   concurrent run makes it anew from that basis as the interior point does, and its interior
//   solution, the presolve's point, takes the answer made anew.
TEST(LoColdPath, PresolvedOptimumHoldsOnTheTask)
{
  const std::vector<int32_t> simplex = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                                        ZLM_OPTIMIZER_FREE_SIMPLEX};
  const std::vector<int32_t> intpnt = {ZLM_OPTIMIZER_INTPNT};
  const std::vector<int32_t> concurrent = {ZLM_OPTIMIZER_CONCURRENT};
  struct Case {
    const char *file;
    double optimum;
    double reltol;  // of the primal objective, and of the dual one too when exact is set
    bool exact;
    std::vector<int32_t> optimizers;
    int32_t maxiter = -1;  // the most simplex iterations of the whole run, -1 for any
  };
  const Case cases[] = {
      {"simng/hot_presolve_cancellation.task.gz", 429.587433939972, 1e-11, true, simplex},
      {"simng/intpnt_bi_cancellation.mps.gz", 429.587433939972, 1e-11, true, intpnt, 10},
      {"simng/presolved_rounding_infeasible.mps.gz", 4.71998675e7, 1e-6, false, simplex},
      {"lp/settled_concurrent_refine.mps", 15.5, 1e-11, true, concurrent}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : cases)
    for (const int32_t optimizer : k.optimizers) {
      SCOPED_TRACE(std::string(k.file) + " optimizer " + std::to_string(optimizer));
      ZLMtask_t t = coldtask(env, k.file, optimizer, ZLM_PRESOLVE_MODE_ON);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      // The interior point keeps its own solution beside the basis made anew;
      // a settled problem's is the presolve's point, which takes the answer.
      if (optimizer == ZLM_OPTIMIZER_INTPNT || optimizer == ZLM_OPTIMIZER_CONCURRENT) {
        ZLMbooleant itr = 0;
        ASSERT_EQ(ZLM_solutiondef(t, ZLM_SOL_ITR, &itr), 0);
        EXPECT_TRUE(itr);
      }
      if (optimizer == ZLM_OPTIMIZER_CONCURRENT) {
        const zolmatest::Solution i = zolmatest::fetch(t, p, ZLM_SOL_ITR);
        EXPECT_EQ(i.solsta, ZLM_SOL_STA_OPTIMAL);
        EXPECT_EQ(i.xx, s.xx);
      }
      expectbasicoptimum(t, p, s, k.optimum, k.reltol, k.exact);
      if (k.maxiter >= 0) {
        int32_t primal = 0, dual = 0;
        ASSERT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_ITER, &primal), 0);
        ASSERT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
        EXPECT_LE(primal + dual, k.maxiter);
      }
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

// The three simplex optimizers, presolve on and off, on two rows that fix
// one column (4.87e-5 x6 beside -3 x0, and -6770 x6) consistently to
// 3.4e-10 on the task: a basis the optimizer leaves without a status is
// optimal when it meets the basis tolerances on the task, and only then,
// and every one of them reaches the optimum. The primal simplex's phase 1
// ended 1.18e-5 short in its scaled units, far past its own tolerance but
// within the room the task's check allows the row there; it widens the
// row's tolerance into that room (it stopped at -33.19 with status unknown
// and a column at its wrong bound).
TEST(LoColdPath, UndecidedBasisThatHoldsOnTheTaskIsOptimal)
{
  const double optimum = -39.193544345;
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                   std::to_string(presolve));
      ZLMtask_t t = coldtask(env, "simng/twice_fixed_column.ptf.gz", optimizer, presolve);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      expectbasicoptimum(t, p, s, optimum, 1e-8, false);
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

// The dual, primal, free and primal-dual simplex, presolve on and off, on a
// problem whose crossing holds only on the optimizer's folded right-hand
// side: with presolve the rerun without it is the run with presolve off;
// the primal phase 1 (for the primal-dual simplex the engine's check of its
// last basis) ends on the crossing, whose Farkas vector the engine judges
// with the folded terms' sizes and refuses as the task's check does (it
// ended with status unknown). Every run ends with the ray, which holds on
// the checker (rows within their recession cones, objective below zero).
TEST(LoColdPath, FoldedCrossingGivesTheRayToEverySimplex)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                                  ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                   std::to_string(presolve));
      ZLMtask_t t = coldtask(env, "simng/rerun_fixed_column_crossing.mps.gz", optimizer, presolve);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
      EXPECT_LT(c.pobj, -1e-6);
      EXPECT_LE(c.pviol, TOL * std::fabs(c.pobj));
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

void discard(void *, const char *) {}

void gather(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Interior-point runs without presolve on one thread whose interior or
// basic solution fails the check on the task: the solution concerned is
// optimal only within the tolerances on the checker; when the interior
// point called its point optimal and the solution is refused that status,
// the log says which check refused it, with its measures, and that it is
// kept with status unknown. (Some kernels' interior point stalls on the
// first problem and says so itself.)
TEST(LoColdPath, RefusedSolutionIsLoggedWithItsMeasures)
{
  struct refusal {
    const char *file;
    int32_t which;
    const char *why;
  };
  const refusal cases[] = {
      {"zolma/lo_interior_dual_miss.mps", ZLM_SOL_ITR,
       "The interior solution mapped back fails its check on the task: primal "},
      {"zolma/lo_basis_row_miss.mps", ZLM_SOL_BAS,
       "The basis left without a status misses the basis tolerances on the task: primal "}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.file);
    ZLMtask_t t = coldtask(env, c.file, ZLM_OPTIMIZER_INTPNT, ZLM_PRESOLVE_MODE_OFF);
    std::string log;
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 10), 0);
    ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_LOG, &log, gather), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, c.which);
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      const zolmatest::Relative rel = zolmatest::relative(p, zolmatest::check(p, s, 1.0, TOL));
      EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL);
    } else if (log.find("Solution status: OPTIMAL\n") != std::string::npos) {
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
      EXPECT_NE(log.find(c.why), std::string::npos) << log;
      const std::string kept = c.which == ZLM_SOL_ITR
                                   ? "The interior solution is kept with status unknown."
                                   : "The basic solution is kept with status unknown.";
      EXPECT_NE(log.find(kept), std::string::npos) << log;
    }
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

// An interior optimum without presolve, in the primal form and in the one
// the driver picks, whose inactive row's slack keeps a bound dual the size
// of its own tolerance: the row's dual on the task is the multiplier the
// optimizer judged, and the interior solution is optimal within the
// interior tolerances on the checker, at the optimum.
TEST(LoColdPath, InteriorRowDualIsTheMultiplierTheOptimizerJudged)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer : {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_INTPNT})
    for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " form " + std::to_string(form));
      ZLMtask_t t =
          coldtask(env, "zolma/lo_interior_slack_dual.task.gz", optimizer, ZLM_PRESOLVE_MODE_OFF);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, form), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_ITR);
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
      const zolmatest::Relative rel = zolmatest::relative(p, c);
      EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), 1e-7);
      EXPECT_NEAR(c.pobj, -187.496585857, 1e-8 * 187.5);
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

// The free simplex on two threads, without presolve, whose members both
// stop: the run answers with the stop, keeps a basic solution (the
// better member's, not optimal) and gives the same answer whether or not
// a log stream is linked.
TEST(LoColdPath, FreeSimplexWhoseMembersBothStopKeepsABasicSolution)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  double first = NAN;
  for (const bool linked : {false, true, false, true}) {
    SCOPED_TRACE(linked ? "log stream linked" : "no log stream");
    ZLMtask_t t = readtask(env, "zolma/lo_freesimplex_twostops.task.gz");
    if (linked) ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_LOG, nullptr, discard), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 4), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(t, ZLM_SOL_BAS, &defined), 0);
    ASSERT_TRUE(defined);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Relative rel = zolmatest::relative(p, zolmatest::check(p, s, 1.0, TOL));
      EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL);
    } else {
      EXPECT_NE(trm, ZLM_RES_OK);
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
    }
    double pobj = NAN;
    ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &pobj), 0);
    if (std::isnan(first)) first = pobj;
    EXPECT_EQ(pobj, first);
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
