// Convex QCQPs with a planted optimum run through the optimizer with default
// settings, presolve on and off and both solve forms: an answer called
// optimal must meet the rows, quadratic ones included, have the planted
// optimum's objective and duals that close the gap, as the shared checker
// finds them; these problems have an optimum, so a certificate is always
// wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "qo_planted.h"
#include "zolma.h"

namespace {

struct QcAnswer {
  ZLMrescodee res = ZLM_RES_OK;
  int32_t solsta = -1;
  double error = 0.0;            // |objective - optimum| / max(1, |optimum|)
  double viol = 0.0;             // largest row or bound violation over 1 + |bound|
  double normviol = 0.0;         // largest violation over 1 + the largest finite bound
  double dual = 0.0, gap = 0.0;  // the checker's relative dual residual and gap
};

// The answer s judged by the shared checker on the task's data p.
void judge(const zolmatest::Problem &p, double optimum, const zolmatest::Solution &s, QcAnswer &a)
{
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  const zolmatest::Relative r = zolmatest::relative(p, c);
  a.error = std::fabs(c.pobj - optimum) / std::fmax(1.0, std::fabs(optimum));
  a.viol = c.pviolitem;
  a.normviol = r.primal;
  a.dual = r.dual;
  a.gap = r.gap;
}

// The planted point itself, judged on its task.
QcAnswer judgeplanted(const zolmatest::PlantedQcqp &g)
{
  QcAnswer a;
  EnvTask et;
  EXPECT_EQ(zolmatest::putplanted(et.task, g), ZLM_RES_OK);
  const zolmatest::Problem p = zolmatest::gather(et.task);
  judge(p, g.optimum, zolmatest::atpoint(p, g.qp.x), a);
  return a;
}

// An answer called optimal is at the planted objective, on the rows, and
// its duals meet the dual residuals and close the gap.
void expectright(const QcAnswer &a)
{
  EXPECT_LE(a.error, 1e-7);
  EXPECT_LE(a.normviol, 1e-6);
  EXPECT_LE(a.dual, 1e-6);
  EXPECT_LE(a.gap, 1e-6);
}

bool wrong(const QcAnswer &a)
{
  return a.error > 1e-7 || a.normviol > 1e-6 || a.dual > 1e-6 || a.gap > 1e-6;
}

// The answer of one run, judged when optimal, or with judgeany whatever its
// status.
QcAnswer solveqcqp(const zolmatest::PlantedQcqp &g, int32_t presolve, int32_t form,
                   bool judgeany = false)
{
  QcAnswer a;
  EnvTask et;
  ZLMtask_t task = et.task;
  EXPECT_EQ(zolmatest::putplanted(task, g), ZLM_RES_OK);
  const zolmatest::Problem p = zolmatest::gather(task);
  if (const char *file = std::getenv("ZOLMA_QCQP_WRITE")) ZLM_writedata(task, file);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
  ZLMrescodee trm = ZLM_RES_OK;
  a.res = ZLM_optimizetrm(task, &trm);
  if (a.res == ZLM_RES_OK && ZLM_getsolsta(task, ZLM_SOL_ITR, &a.solsta) == ZLM_RES_OK &&
      (a.solsta == ZLM_SOL_STA_OPTIMAL || judgeany))
    judge(p, g.optimum, zolmatest::fetch(task, p), a);
  return a;
}

struct QcRun {
  int32_t presolve, form;
};
const QcRun kRuns[] = {{ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                       {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                       {ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                       {ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL}};

bool certificate(int32_t solsta)
{
  return solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || solsta == ZLM_SOL_STA_DUAL_INFEAS_CER ||
         solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER || solsta == ZLM_SOL_STA_DUAL_ILLPOSED_CER;
}

std::string describe(uint32_t seed, const zolmatest::PlantedQcqp &g, const QcRun &run)
{
  return "seed " + std::to_string(seed) + " n " + std::to_string(g.qp.n) + " m " +
         std::to_string(g.qp.m) + " quadrows " + std::to_string(g.rows.size()) + " presolve " +
         std::to_string(run.presolve) + " form " + std::to_string(run.form);
}

// Every answer called optimal meets the rows and has the planted objective,
// and none is a certificate. The seeds are those of sizes 3 to 100 with 1
// to 10 quadratic rows, concave rows and maximized objectives among them.
// Seed 21 ended the process in presolve's block elimination, whose root
// entry in a row had cancelled to -1.4e-13 (a fatal error, not a skip).
TEST(QoPlantedQcqp, AnOptimalAnswerHasThePlantedObjective)
{
  int optimal = 0, runs = 0;
  const uint32_t seeds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                            14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  for (const uint32_t seed : seeds) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    // The planted point itself meets every row at its objective.
    const QcAnswer planted = judgeplanted(g);
    EXPECT_LE(planted.error, 1e-12) << "seed " << seed;
    EXPECT_LE(planted.viol, 1e-12) << "seed " << seed;
    for (const QcRun &run : kRuns) {
      SCOPED_TRACE(describe(seed, g, run));
      const QcAnswer a = solveqcqp(g, run.presolve, run.form);
      ++runs;
      EXPECT_EQ(a.res, ZLM_RES_OK);
      EXPECT_FALSE(certificate(a.solsta));
      if (a.solsta != ZLM_SOL_STA_OPTIMAL) continue;
      ++optimal;
      expectright(a);
    }
  }
  EXPECT_GE(4 * optimal, 3 * runs);
}

// The activity of a quadratic row is taken at the answer's x: from the
// cone's members it was up to 2.7e-4 past an active row's bound at the
// optimum (seed 4466), so the objective's bracket refused the optimal
// answers and let one 4e-7 above the optimum pass; seeds 1168 and 2980 had
// optimal answers 2.1e-7 and 1.1e-7 off the same way (primal form). The
// runs of 4466 and 2980 are optimal at the planted objective (with other
// compilers' or BLAS kernels' rounding one of them may end unknown), and
// none of 1168 is wrong.
TEST(QoPlantedQcqp, AQuadraticRowIsMeasuredAtTheAnswersPoint)
{
  for (const uint32_t seed : {4466u, 2980u, 1168u}) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    int optimal = 0;
    for (const QcRun &run : kRuns) {
      SCOPED_TRACE(describe(seed, g, run));
      const QcAnswer a = solveqcqp(g, run.presolve, run.form);
      EXPECT_FALSE(certificate(a.solsta));
      if (a.solsta != ZLM_SOL_STA_OPTIMAL) continue;
      ++optimal;
      expectright(a);
    }
    const int runs = static_cast<int>(std::size(kRuns));
    if (seed != 1168u) EXPECT_GE(optimal, runs - 1) << "seed " << seed;
  }
}

// Presolve called these planted problems ill-posed (primal or dual) at
// once: a linear objective over quadratic rows of low rank (2794: 87
// variables, two rows of rank one; 1099, 4849 one of each form). The run
// without presolve solves them: each answer is optimal at the planted
// objective.
TEST(QoPlantedQcqp, AnIllPosedCertificateOfPresolveIsSolvedAgain)
{
  for (const uint32_t seed : {2794u, 1099u, 4849u, 4261u}) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    for (const QcRun &run : kRuns) {
      SCOPED_TRACE(describe(seed, g, run));
      const QcAnswer a = solveqcqp(g, run.presolve, run.form);
      EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
      expectright(a);
    }
  }
}

// An answer whose x is past an active row's bound where its multiplier is
// 0 is not optimal however small that is against the largest bound: seed
// 3078 (a quadratic row's bound 1.2e5, a linear row's 0.21) was called
// optimal 2.3e-7 off with x 1.5e-5 past the small row.
TEST(QoPlantedQcqp, ARowPastItsBoundOnItsOwnSizeIsNotOptimal)
{
  const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(3078u, zolmatest::qcshapeof(3078u));
  for (const QcRun &run : kRuns) {
    SCOPED_TRACE(describe(3078u, g, run));
    const QcAnswer a = solveqcqp(g, run.presolve, run.form);
    EXPECT_FALSE(certificate(a.solsta));
    if (a.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    expectright(a);
  }
}

// Answers of the conic dual that missed the final test even when refined
// (each ended unknown) are solved once more in the primal form: the runs
// in the dual form are optimal at the planted objective. With other
// compilers' or BLAS kernels' rounding some still end unknown (27 and 733
// with OpenBLAS's Prescott kernels, 574 in the sanitizer build), never
// with another answer; most must be optimal.
TEST(QoPlantedQcqp, ADualAnswerThatFailsIsSolvedInThePrimalForm)
{
  int optimal = 0;
  for (const uint32_t seed : {1228u, 27u, 574u, 675u, 733u}) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    const QcAnswer a = solveqcqp(g, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL);
    if (a.solsta == ZLM_SOL_STA_UNKNOWN) continue;
    ++optimal;
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    expectright(a);
  }
  EXPECT_GE(optimal, 3);
}

// Runs of cases with the presolve mode presolve that ended unknown once:
// an answer that is not unknown is optimal, at the planted objective and on
// the rows. Returns the count of optimal answers.
struct UnknownCase {
  uint32_t seed;
  int32_t form;
};

int optimalruns(std::initializer_list<UnknownCase> cases, int32_t presolve)
{
  int optimal = 0;
  for (const UnknownCase &c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " form " + std::to_string(c.form));
    const QcAnswer a =
        solveqcqp(zolmatest::plantqcqp(c.seed, zolmatest::qcshapeof(c.seed)), presolve, c.form);
    EXPECT_EQ(a.res, ZLM_RES_OK);
    if (a.solsta == ZLM_SOL_STA_UNKNOWN) continue;
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    expectright(a);
    optimal += a.solsta == ZLM_SOL_STA_OPTIMAL ? 1 : 0;
  }
  return optimal;
}

// Seed 2210's presolve called the problem primal infeasible before the
// first iteration in every form, seeds 2556, 3224 and 3582 got refused
// certificates from presolved runs, and seeds 266, 2255 and 3582 stalled
// presolved in both forms (each of these runs ended unknown); they are
// solved again without presolve. Every answer is optimal at the planted
// objective with the default kernels; with another BLAS kernel's rounding a
// run may end unknown, never with another answer, and most must be optimal.
TEST(QoPlantedQcqp, ARefusedCertificateOrAStalledPresolvedRunIsSolvedWithoutPresolve)
{
  EXPECT_GE(optimalruns({{2210, ZLM_SOLVE_FREE},
                         {2210, ZLM_SOLVE_PRIMAL},
                         {2556, ZLM_SOLVE_FREE},
                         {3224, ZLM_SOLVE_DUAL},
                         {3582, ZLM_SOLVE_PRIMAL},
                         {266, ZLM_SOLVE_FREE},
                         {2255, ZLM_SOLVE_PRIMAL},
                         {3582, ZLM_SOLVE_FREE}},
                        ZLM_PRESOLVE_MODE_FREE),
            6);
}

// Runs whose answers, without presolve (and two presolved in the primal
// form), the final test refused after every change and run: the Newton
// steps of their quadratic rows held more rows than the variables that
// move, and ended far off (seed 1121: 26 rows over 19 movers, 1e2 to 1e5
// times the tolerances). On the held rows of independent gradients the
// steps put them on the optimum (as above: most must be optimal, none with
// another answer).
TEST(QoPlantedQcqp, TheNewtonStepsHoldRowsOfIndependentGradients)
{
  EXPECT_GE(
      optimalruns({{276, ZLM_SOLVE_FREE},
                   {869, ZLM_SOLVE_FREE},
                   {1121, ZLM_SOLVE_FREE},
                   {1713, ZLM_SOLVE_FREE},
                   {3426, ZLM_SOLVE_FREE}},
                  ZLM_PRESOLVE_MODE_OFF) +
          optimalruns({{1132, ZLM_SOLVE_PRIMAL}, {2138, ZLM_SOLVE_PRIMAL}}, ZLM_PRESOLVE_MODE_FREE),
      5);
}

// A stalled run without presolve (seed 4869) carried variables that no
// cost or row that holds binds to 1.5e10, and its answer was called optimal
// at the planted objective with a quadratic row's terms at 2.6e19: its
// activity was known only to 6e3 of a norm of 7.8e3, and the checker's own
// sum came 905 off the stored one. Such an answer is refused; every run
// that is optimal meets the rows on the checker's sums.
TEST(QoPlantedQcqp, AnActivityKnownOnlyPastTheToleranceIsNotOptimal)
{
  const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(4869u, zolmatest::qcshapeof(4869u));
  for (const QcRun &run : kRuns) {
    SCOPED_TRACE(describe(4869u, g, run));
    const QcAnswer a = solveqcqp(g, run.presolve, run.form);
    EXPECT_FALSE(certificate(a.solsta));
    if (a.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    expectright(a);
  }
}

// Runs that stalled with the interior point's scaling of the conic form
// (its own residuals far below the tolerances, the answer scaled back 7 to
// 128 times them off on the task: seed 1609 at primal and dual residuals
// of 1.5e-18 and 1e-10) and ended unknown after every other change and run;
// without the scaling they end on the optimum (as above: most must be
// optimal, none with another answer).
TEST(QoPlantedQcqp, AStalledScaledRunIsSolvedAgainWithoutTheScaling)
{
  EXPECT_GE(optimalruns({{1468, ZLM_SOLVE_FREE},
                         {1609, ZLM_SOLVE_FREE},
                         {4830, ZLM_SOLVE_FREE},
                         {5184, ZLM_SOLVE_FREE},
                         {6332, ZLM_SOLVE_FREE},
                         {6999, ZLM_SOLVE_FREE},
                         {7340, ZLM_SOLVE_FREE},
                         {7764, ZLM_SOLVE_FREE},
                         {8247, ZLM_SOLVE_FREE},
                         {8382, ZLM_SOLVE_FREE},
                         {8408, ZLM_SOLVE_FREE},
                         {8653, ZLM_SOLVE_FREE},
                         {10168, ZLM_SOLVE_FREE}},
                        ZLM_PRESOLVE_MODE_OFF) +
                optimalruns({{6457, ZLM_SOLVE_PRIMAL},
                             {8067, ZLM_SOLVE_FREE},
                             {8067, ZLM_SOLVE_PRIMAL},
                             {8499, ZLM_SOLVE_PRIMAL}},
                            ZLM_PRESOLVE_MODE_FREE),
            14);
}

// Runs whose answers had every variable at a bound, or the only ones that
// move without curvature and apart from the rows that hold: the Newton
// steps of the clean-up had a zero system (no place for the rows, no
// curvature on the movers), so no step was made and the reduced costs
// stayed off (seed 8025: 4 variables, 8 of 9 quadratic rows holding,
// 2.3e-4 left on a fixed variable; seed 6408: 3 variables, 1.9e-2 left;
// each run ended unknown). The steps onto the bounds put them on the
// optimum; the problems are too small for a BLAS kernel's rounding to
// matter, and each must be optimal.
TEST(QoPlantedQcqp, ANewtonStepWithoutMoversPutsTheReducedCostsInTheBoundDuals)
{
  EXPECT_GE(
      optimalruns({{8025, ZLM_SOLVE_FREE}, {8025, ZLM_SOLVE_PRIMAL}}, ZLM_PRESOLVE_MODE_FREE) +
          optimalruns({{8025, ZLM_SOLVE_FREE}, {8606, ZLM_SOLVE_FREE}, {6408, ZLM_SOLVE_FREE}},
                      ZLM_PRESOLVE_MODE_OFF),
      5);
}

// Runs without presolve whose answers of the primal form had reduced costs
// 45 times the allowance off, where the correction of the duals on the
// linear rows alone left them further off: the quadratic rows that hold
// take their share along their gradients a_i + Q_i x, and the answers meet
// the final test at the planted objective (4409 and 6671 ended unknown
// before). Of the changes that pass, one that the final test keeps is
// taken before one with a smaller dual violation: 6306's correction had
// the smallest (2.3e-5 of the allowance) with a row past its bound on its
// own size, and ended unknown when taken. As above, none may end with
// another answer, and with another BLAS kernel's rounding one may end
// unknown.
TEST(QoPlantedQcqp, TheQuadraticRowsTakeTheirShareOfTheDualCorrection)
{
  EXPECT_GE(optimalruns({{4409, ZLM_SOLVE_FREE}, {6671, ZLM_SOLVE_FREE}, {6306, ZLM_SOLVE_FREE}},
                        ZLM_PRESOLVE_MODE_OFF),
            2);
}

// A run without presolve that ends unknown after every change and run
// (seed 9445) kept its first run's answer, and a later run's came closer to
// the tolerances (the checker's dual residual 3.4e-6 of the first, 5.3e-7
// of the unscaled run's; with the Prescott kernels 4.3e-6 of the first,
// 1.4e-6 of the one kept now, and with SkylakeX's the first is the
// closest, 9.8e-7). The answer kept is the one closest to them, at the
// planted objective, and when optimal it is right (the last clean-up's fit
// makes it so, see below).
TEST(QoPlantedQcqp, AnAnswerNoRunMakesOptimalIsTheOneClosestToTheTolerances)
{
  const QcAnswer a = solveqcqp(zolmatest::plantqcqp(9445u, zolmatest::qcshapeof(9445u)),
                               ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE, true);
  EXPECT_EQ(a.res, ZLM_RES_OK);
  EXPECT_FALSE(certificate(a.solsta));
  if (a.solsta == ZLM_SOL_STA_OPTIMAL) expectright(a);
  EXPECT_LE(a.error, 1e-7);
  EXPECT_LE(a.dual, 2e-6);
}

// Runs without presolve whose answers no change or run made optimal, where
// the unscaled runs' answers of the conic dual came closer to the
// tolerances than the first run's (seed 6678: primal violation 2.4 and dual
// violation 350 times the allowance, against 1.4 and 2.2e4; 8625: 7.4 and
// 2700, against 1.9 and 3100). The last clean-up's Newton steps, made again
// from the answer kept, put them on the planted optimum (each ended unknown
// before; as above, none may end with another answer, and with another
// BLAS kernel's rounding one may end unknown).
TEST(QoPlantedQcqp, TheLastCleanUpStartsFromTheAnswerClosestToTheTolerances)
{
  EXPECT_GE(optimalruns({{6678, ZLM_SOLVE_FREE}, {8625, ZLM_SOLVE_FREE}}, ZLM_PRESOLVE_MODE_OFF),
            1);
}

// The run of a seed without presolve in the free form, which must end
// optimal at the planted objective and on the rows; its answer.
QcAnswer optimalwithoutpresolve(uint32_t seed)
{
  const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
  const QcRun run = {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE};
  SCOPED_TRACE(describe(seed, g, run));
  const QcAnswer a = solveqcqp(g, run.presolve, run.form);
  EXPECT_EQ(a.res, ZLM_RES_OK);
  EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
  expectright(a);
  return a;
}

// Runs without presolve whose answers stay off the planted optimum after
// every change and run but the last fit, with row duals up to 5.7e6 and
// 7.6e7 (seeds 17848, scaled and maximized, and 28779, scaled and
// degenerate with concave rows): their objectives are 4.8e-7 and 1.4e-6
// off while the checker's violations and gaps relative to the data's norms
// are 7e-9 to 5.3e-6. The objective's bracket, which takes each row's and
// bound's multiplier times its distance from the bound on its own, refuses
// them; the fit of the active set with the quadratic rows, and the Newton
// steps from it, put them on the planted objective (to 1e-8), and each is
// optimal there.
TEST(QoPlantedQcqp, AnAnswerOffTheOptimumWithLargeDualsIsNotOptimal)
{
  for (const uint32_t seed : {17848u, 28779u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_LE(optimalwithoutpresolve(seed).error, 1e-8);
  }
}

// Runs that ended unknown after every change and run: a small row 2e-7 to
// 7e-7 of its size past its bound against an allowance of 1.5e-7 (17840,
// 18723), dual residuals hundreds of times the allowance (11565, 16398),
// fixed rows with duals of 2e8 to 1e9 (13832), an objective's bracket 1.3
// to 1.7 times its tolerance (22885, and 29589 presolved in the primal
// form), where the Newton steps' guesses of the rows that hold, from
// the run's answer or from the point on its rows, went off. The fit of x
// onto the rows that hold, quadratic ones linearised at the point in Newton
// passes and the move taken in the Hessian's metric, with the signed duals
// fitted at the point reached, gives the Newton steps a start from which
// each meets the final test at the planted objective. Of 13886 and 26889 an
// equality row stayed 1.7e-7 to 4.6e-7 past its bound (the allowance
// 1.2e-7 to 1.3e-7): the rows' duals of 1e8 made the systems' shift, taken
// on their largest entry, hide the rows' part, until the factor was made of
// the equilibrated system.
TEST(QoPlantedQcqp, TheFitOntoTheHeldQuadraticRowsPutsTheAnswerOnTheOptimum)
{
  const struct {
    uint32_t seed;
    QcRun run;
  } cases[] = {{17840, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {18723, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {11565, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {16398, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {13832, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {22885, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {13886, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {26889, {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE}},
               {29589, {ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL}}};
  for (const auto &c : cases) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(c.seed, zolmatest::qcshapeof(c.seed));
    SCOPED_TRACE(describe(c.seed, g, c.run));
    const QcAnswer a = solveqcqp(g, c.run.presolve, c.run.form);
    EXPECT_EQ(a.res, ZLM_RES_OK);
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    expectright(a);
    EXPECT_LE(a.error, 1e-8);
  }
}

// Runs without presolve whose first answers, stalled and not called
// optimal by their run (dual violations 138 to 378 times the allowance),
// were closer to the tolerances than the unscaled runs' answers called
// optimal (357 to 2100 times), so that the answer kept was one the last
// clean-up does not start from, and each ended unknown with the AVX-512
// BLAS kernels. The closest answer called optimal is cleaned up then, and
// its fit puts each on the planted optimum; with another kernel's rounding
// a run may end unknown, never with another answer, and most must be
// optimal.
TEST(QoPlantedQcqp, TheLastCleanUpTakesTheClosestAnswerCalledOptimal)
{
  EXPECT_GE(optimalruns({{1370, ZLM_SOLVE_FREE}, {9445, ZLM_SOLVE_FREE}, {16301, ZLM_SOLVE_FREE}},
                        ZLM_PRESOLVE_MODE_OFF),
            2);
}

// Seed 7716 (53 variables, a linear objective over a flat optimal face,
// degenerate and scaled) stalled with the Prescott BLAS kernels with the
// reduced costs 131 times the allowance off. The Newton steps of the
// clean-up held everything their steps carried past a bound, and where the
// guessed sets left a direction without curvature the steps grew from 0.34
// to 3e7; three of its four runs ended unknown. The steps whose passes hold
// what blocks them first put each run on the planted optimum (the other
// kernels reach it without them).
TEST(QoPlantedQcqp, TheNewtonStepsHoldWhatBlocksThemFirst)
{
  const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(7716, zolmatest::qcshapeof(7716));
  for (const QcRun &run : kRuns) {
    const QcAnswer a = solveqcqp(g, run.presolve, run.form);
    SCOPED_TRACE(describe(7716, g, run));
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    expectright(a);
  }
}

// Seed 48335 (68 variables, 90 rows of which 9 quadratic) without presolve:
// under the Haswell BLAS kernels its run in the dual form stalled, and the
// one in the primal form put x on the planted optimum with a fixed
// variable's bound dual of 1.7e14 and row duals of 1.6e10 to match. Every
// fit of the duals nearest to those kept that amount, and the rounding of
// the dual objective's terms left the gap 8 times its tolerance: the run
// ended unknown. The fit nearest to zero drops it and meets the final test
// at the planted objective (the other kernels end optimal without it, two
// of them with bound duals near 1e12).
TEST(QoPlantedQcqp, TheDualsAreFittedNearestToZeroWhenTheRunsAmountIsKept)
{
  EXPECT_LE(optimalwithoutpresolve(48335).error, 1e-8);
}

// Seed 92092 (88 variables, 105 rows of which 1 quadratic) without
// presolve: under the Haswell BLAS kernels its run in the dual form ended
// with rows held at duals far from the optimum's (a fixed row's at 18 for
// 0, an upper-bounded one's at 38 for 19). Every fit of the clean-up kept
// the duals that the movers see only faintly near the run's, and put x on
// the optimum with the reduced costs 6 times the allowance off and the gap
// 1.9e3 times its tolerance; the run ended unknown 2.6e-8 below the
// optimum. The sharp fit lets those duals go and its first Newton step
// meets the final test at the planted objective (the other kernels end
// optimal without it).
TEST(QoPlantedQcqp, TheSharpFitLetsTheRunsFaintDualsGo) { optimalwithoutpresolve(92092); }

// Seed 112419 without presolve (93 variables, 116 rows of which 9
// quadratic): the balancing of its dual conic form gave column factors of
// 2^29, and under the Prescott BLAS kernels every form ended unknown, the
// clean-up leaving a ranged row 3.5e-7 past its bound (its allowance
// 1.64e-7). With the column factors bounded every form ends on the planted
// optimum with the default, Haswell, SkylakeX and Prescott kernels (the
// primal form under Prescott's still ended unknown when the bound came
// in).
TEST(QoPlantedQcqp, ABalancedColumnsFactorIsBounded)
{
  EXPECT_EQ(
      optimalruns({{112419, ZLM_SOLVE_FREE}, {112419, ZLM_SOLVE_PRIMAL}, {112419, ZLM_SOLVE_DUAL}},
                  ZLM_PRESOLVE_MODE_OFF),
      3);
}

// Seed 122202 presolved (92 variables, 127 rows of which 10 quadratic):
// under the Haswell BLAS kernels the free and dual forms stalled, their
// runs without presolve came 1432 times the dual tolerance off (dual form)
// and 192 times the primal one (primal form, stalled), and the clean-up
// from the latter left a row 2.4e-5 past its bound: unknown 3.3e-8 off the
// planted objective. The run without presolve is refined as the first
// run's answer is, and the clean-up from its answer ends every form on the
// planted optimum (with the default, Haswell, SkylakeX and Prescott
// kernels).
TEST(QoPlantedQcqp, ThePresolvedRunsAnswerSolvedWithoutPresolveIsRefined)
{
  EXPECT_EQ(
      optimalruns({{122202, ZLM_SOLVE_FREE}, {122202, ZLM_SOLVE_PRIMAL}, {122202, ZLM_SOLVE_DUAL}},
                  ZLM_PRESOLVE_MODE_FREE),
      3);
}

// The sweep over many seeds (ZOLMA_QCQP_SWEEP=first:last), one line per
// faulty run and the shares at the end; run by hand.
TEST(QoPlantedQcqp, DISABLED_Sweep)
{
  const char *range = std::getenv("ZOLMA_QCQP_SWEEP");
  unsigned first = 1, last = 200;
  if (range) std::sscanf(range, "%u:%u", &first, &last);
  int runs = 0, optimal = 0, wrongs = 0, certs = 0, unknown = 0;
  for (uint32_t seed = first; seed <= last; ++seed) {
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    for (const QcRun &run : kRuns) {
      const QcAnswer a = solveqcqp(g, run.presolve, run.form);
      ++runs;
      if (a.solsta == ZLM_SOL_STA_OPTIMAL) {
        ++optimal;
        if (wrong(a)) {
          ++wrongs;
          std::printf("WRONG %s error %.3g viol %.3g normviol %.3g dual %.3g gap %.3g\n",
                      describe(seed, g, run).c_str(), a.error, a.viol, a.normviol, a.dual, a.gap);
        }
      } else if (certificate(a.solsta)) {
        ++certs;
        std::printf("CERT %s solsta %d\n", describe(seed, g, run).c_str(), a.solsta);
      } else {
        ++unknown;
        std::printf("UNKNOWN %s res %d solsta %d\n", describe(seed, g, run).c_str(),
                    static_cast<int>(a.res), a.solsta);
      }
    }
  }
  std::printf("runs %d optimal %d wrong %d certificates %d unknown %d\n", runs, optimal, wrongs,
              certs, unknown);
}

}  // namespace
