// Convex QPs with a planted optimum run through the quadratic driver with
// default settings (presolve and form varied): an answer called optimal must
// have the planted optimum's objective within reach of the gap tolerance,
// whatever the violations' own measures allow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/checker.h"
#include "qo_planted.h"
#include "zolma.h"

namespace {

struct PlantedAnswer {
  int32_t solsta = -1;
  double error = 0.0;  // |objective - optimum| / max(1, |optimum|)
  zolmatest::Relative relative;
  // The largest |xc_i - a_i'x| / (1 + sum_j |a_ij x_j|) of the stored
  // interior solution, whatever its status.
  double activitygap = 0.0;
};

double activitygap(const zolmatest::Problem &p, const zolmatest::Solution &s)
{
  if (s.xc.size() != static_cast<size_t>(p.numcon) || s.xx.size() != static_cast<size_t>(p.numvar))
    return HUGE_VAL;
  std::vector<double> ax(s.xc.size(), 0.0), size(s.xc.size(), 1.0);
  for (size_t t = 0; t < p.aval.size(); ++t) {
    ax[p.asubi[t]] += p.aval[t] * s.xx[p.asubj[t]];
    size[p.asubi[t]] += std::fabs(p.aval[t] * s.xx[p.asubj[t]]);
  }
  double gap = 0.0;
  for (size_t i = 0; i < ax.size(); ++i) gap = std::fmax(gap, std::fabs(s.xc[i] - ax[i]) / size[i]);
  return gap;
}

// The answer is judged by the checker when optimal, or with judgeany
// whatever its status.
PlantedAnswer solveplanted(const zolmatest::PlantedQp &qp,
                           int32_t presolve = ZLM_PRESOLVE_MODE_FREE, int32_t form = ZLM_SOLVE_FREE,
                           bool judgeany = false)
{
  PlantedAnswer a;
  ZLMenv_t env = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
  EXPECT_EQ(zolmatest::putplanted(task, qp), ZLM_RES_OK);
  if (const char *file = std::getenv("ZOLMA_QP_WRITE")) ZLM_writedata(task, file);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  a.solsta = s.solsta;
  a.activitygap = activitygap(p, s);
  if (s.solsta == ZLM_SOL_STA_OPTIMAL ||
      (judgeany && s.xx.size() == static_cast<size_t>(p.numvar))) {
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    a.error = std::fabs(c.pobj - qp.optimum) / std::fmax(1.0, std::fabs(qp.optimum));
    a.relative = zolmatest::relative(p, c);
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return a;
}

// The shape of the generated QP of a seed: 5 to 200 variables, 0.1 to 1.2
// rows per variable, Q of any rank, some draws degenerate or scaled.
zolmatest::PlantedShape shapeof(uint32_t seed)
{
  zolmatest::PlantedDraw d(seed * 7919u);
  zolmatest::PlantedShape shape;
  shape.n = 5 + d.below(196);
  shape.rowshare = d.uniform(0.1, 1.2);
  shape.rankshare = d.chance(0.3) ? d.uniform(0.05, 0.6) : d.uniform(0.6, 1.5);
  shape.degenerate = d.chance(0.4);
  shape.scaled = d.chance(0.4);
  return shape;
}

// One planted run: its seed, presolve mode and solve form.
struct PlantedRun {
  uint32_t seed;
  int32_t presolve, form;
};

// Solves each run; an answer called optimal must have the planted
// objective within 1e-7 and its rows (with checkdual, its reduced costs as
// well) within 1e-7 of the data's size. A run may end unknown, never with
// another answer. Returns how many ended optimal.
int32_t optimalruns(std::initializer_list<PlantedRun> runs, bool checkdual = true)
{
  int32_t optimal = 0;
  for (const PlantedRun &c : runs) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " presolve " + std::to_string(c.presolve) +
                 " form " + std::to_string(c.form));
    const zolmatest::PlantedQp qp = zolmatest::plantqp(c.seed, shapeof(c.seed));
    const PlantedAnswer a = solveplanted(qp, c.presolve, c.form);
    if (a.solsta == ZLM_SOL_STA_UNKNOWN) continue;
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_LE(a.error, 1e-7);
    EXPECT_LE(a.relative.primal, 1e-7);
    if (checkdual) EXPECT_LE(a.relative.dual, 1e-7);
    ++optimal;
  }
  return optimal;
}

// Every answer called optimal has the planted optimum's objective. The
// seeds include those whose answers were called optimal 2.7e-7 and 2.9e-7
// off (62, 204: scaled and degenerate, 22 and 20 variables) with their
// gaps and violations within the tolerances; the others are sizes 5 to 200
// of each kind. Answers that are not optimal are allowed (the run is
// judged on its promise), but most are optimal.
TEST(QoPlanted, AnOptimalAnswerHasThePlantedObjective)
{
  const uint32_t seeds[] = {38, 62, 65, 72, 204, 3, 7, 25, 28, 63, 91, 99};
  const int32_t presolves[] = {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF};
  const int32_t forms[] = {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL};
  int optimal = 0, runs = 0;
  for (const uint32_t seed : seeds) {
    const zolmatest::PlantedShape shape = shapeof(seed);
    const zolmatest::PlantedQp qp = zolmatest::plantqp(seed, shape);
    for (const int32_t presolve : presolves)
      for (const int32_t form : forms) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " n " + std::to_string(qp.n) + " m " +
                     std::to_string(qp.m) + " presolve " + std::to_string(presolve) + " form " +
                     std::to_string(form));
        const PlantedAnswer a = solveplanted(qp, presolve, form);
        ++runs;
        if (a.solsta != ZLM_SOL_STA_OPTIMAL) continue;
        ++optimal;
        EXPECT_LE(a.error, 1e-7);
        EXPECT_LE(a.relative.primal, 1e-7);
        EXPECT_LE(a.relative.dual, 1e-7);
      }
  }
  EXPECT_GE(2 * optimal, runs);
}

// Answers that the run leaves with their bounds and rows that hold a little
// off and their duals a little off there, which the objective's bracket
// refuses (each of these runs but one of seed 13 ended unknown): the
// clean-up on the active set, or a second run at tighter tolerances, makes
// each optimal at the planted objective (within 1e-8 with gcc's rounding,
// 1.1e-8 in the sanitizer build).
TEST(QoPlanted, AnAnswerJustShortOfOptimalIsRefined)
{
  const int32_t presolves[] = {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF};
  const int32_t forms[] = {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL};
  for (const uint32_t seed : {13u, 21u}) {
    const zolmatest::PlantedQp qp = zolmatest::plantqp(seed, shapeof(seed));
    for (const int32_t presolve : presolves)
      for (const int32_t form : forms) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " presolve " + std::to_string(presolve) +
                     " form " + std::to_string(form));
        const PlantedAnswer a = solveplanted(qp, presolve, form);
        EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
        EXPECT_LE(a.error, 2e-8);
      }
  }
}

// Runs that ended unknown with the answer in reach, each now optimal at
// the planted objective: runs of the conic dual that stalled far from the
// optimum (primal residuals 1e-5 of a norm of 1e4) and of the primal form
// that stalled, each solved once more in the other form; and answers of
// the primal form whose clean-up onto the optimum was refused because it
// left the primal violation 4.5e-13 larger (seeds 12 and 103), or whose
// activities kept the run's residual 2e-4 off A x after it. An optimal
// answer is held to its tolerance (Nehalem's kernels leave seed 83's rows
// 6.5e-8 off) and its objective to 1e-7 of the planted one, as above (the
// sanitizer build ends seed 8's dual form 1.7e-8 off with its measures
// within the tolerances); a run that another BLAS kernel or compiler ends elsewhere
// may end unknown, never with another answer, and most end optimal.
TEST(QoPlanted, AStalledOrRefusedRunEndsOptimal)
{
  EXPECT_GE(optimalruns({{8, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {12, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                         {12, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {103, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {103, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {17, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {83, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}},
                        false),
            4);
}

// Answers that the run called optimal and the driver refused: of the conic
// dual with a small objective scale (costs of 1e4 on scaled rows and
// columns), whose variables met Q x through the epigraph's duals to the
// square root of the final complementarity (dual violations and gaps 80 to
// 170 times the allowance on the task, which the near test stored as
// unknown before the clean-up from the active set was tried), and of
// stalled runs of the conic dual whose dual violation met the final test
// but not the stalled one (five times tol_dfeas). Seed 737's primal form
// had a gap of 1.3e-3 on the task. Seeds 3422 and 3511 (dual form) and
// 1715, 3450 and 2303 (primal form), without presolve, have repeated rows:
// the plain test of the rows and bounds that hold guessed a set on which
// the steps went 1e3 past the rows, and the relative test's set puts them
// on the optimum (2303's with the solves that end on the first shift).
// The clean-up puts each on the planted
// optimum (within 1e-10 with the default kernels); an optimal answer is
// held to 1e-7 of the planted objective, as the file's others (Prescott's
// kernels end seed 20 with its rows 1.8e-8 off), and a run that another
// BLAS kernel ends elsewhere may end unknown, never with another answer.
TEST(QoPlanted, ARefusedOptimalAnswerIsCleanedUp)
{
  EXPECT_GE(optimalruns({{788, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL},
                         {872, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL},
                         {76, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {1122, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {20, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {737, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {3422, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {3511, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {1715, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {3450, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {2303, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}),
            8);
}

// Answers that the changes towards the optimum of the quadratic problem
// took below where the run had left them: seed 135's presolved primal form
// met the final test as it came and took a move that left a row past its
// own bound, and seed 327's dual form without presolve, optimal by the near
// test, took one that put its primal violation at 4.9; both ended unknown.
// A change now keeps what the run's answer had, and both end optimal at the
// planted objective (held to 1e-7 of it, as the file's others; a run that
// another BLAS kernel ends elsewhere may end unknown, never with another
// answer).
TEST(QoPlanted, AChangeKeepsWhatTheAnswerHad)
{
  EXPECT_GE(optimalruns({{135, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {327, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL}}),
            1);
}

// Converged runs whose answers the final test refused: of the conic dual
// without presolve (scaled rows and columns), whose gaps on the task, 2e-6
// to 8e-5, the near test refused and whose guesses of the active set the
// clean-up's steps could not hold (a variable 1e-2 from its bound with a
// dual of 5e-2 held there with the row it shares with a fixed one), and of
// the presolved primal form (seeds 12 and 675), whose duals were 7.4e-5
// and 6e-8 off and whose tightened runs stalled, and seed 1984's primal
// form without presolve, whose tightened run stalled with its rows 15
// times the allowance off and whose clean-up step, on the optimum, was
// refused for a dual violation a little larger within the tolerance. They
// ended unknown. Each
// ends optimal at the planted objective, refined at tighter tolerances or
// in the other form (within 1e-9 with the default kernels, 3.6e-8 with
// Sandybridge's: held to 1e-7, as the file's other optimal answers); a run
// that another BLAS kernel ends elsewhere may end unknown, never with
// another answer.
TEST(QoPlanted, ARefusedAnswerOfAConvergedRunIsRefined)
{
  EXPECT_GE(optimalruns({{80, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {398, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {889, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {997, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {12, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {675, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {1984, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}),
            3);
}

// Runs of the conic dual without presolve that stalled, made once more in
// the primal form, whose answers there missed the final test (seed 555:
// dual violation 30 times the allowance): they ended unknown. That answer
// is refined at tighter tolerances, and each ends optimal at the planted
// objective (held to 1e-7 of it, as the file's others; a run that another
// BLAS kernel ends elsewhere may end unknown, never with another answer).
TEST(QoPlanted, AStalledRunsOtherFormIsRefined)
{
  EXPECT_GE(optimalruns({{555, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {2651, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL}}),
            1);
}

// A stalled run of the primal form without presolve (seed 124657: 150
// variables, 190 rows) whose answer the final test refused, its tightened
// run stalled as well, and the dual form's run converged to an answer the
// interior point called optimal and the final test refused (3.7e-8 off,
// gap 6e-8, with Prescott's kernels). That answer was never refined in its
// own form and the run ended unknown; at the tightened tolerances the dual
// form ends on the planted objective.
TEST(QoPlanted, ARefusedAnswerOfTheOtherFormIsRefined)
{
  EXPECT_EQ(optimalruns({{124657, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}), 1);
}

// Runs without presolve whose rows carried large factors in the interior
// point's scaling (scaled draws): the scaled residuals stopped falling above
// what those rows need on the problem as handed in, the run went on until
// its steps failed and its last iterate missed the rows by far more than an
// iterate met before. These ended unknown in every form; the stall's end
// test judges the best iterate seen as well, and since the balancing bounds
// the rows' factors most of them converge. Each answer called optimal has
// the planted objective within what the tolerances allow an optimal answer
// (1e-7, as above: Prescott's kernels end seed 281's converged run 2.4e-8
// off, its gap and violations within the tolerances; seed 35 leaves its
// rows 4.3e-8 off with the SkylakeX kernels). A run that another BLAS
// kernel ends elsewhere may end unknown, never with another answer, and at
// least one ends optimal on every kernel.
TEST(QoPlanted, AStalledRunIsJudgedOnItsBestIterate)
{
  EXPECT_GE(optimalruns({{35, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {243, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {281, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                         {325, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}),
            1);
}

// A converged run of the primal form without presolve (seed 2413: 193
// variables, 227 rows, scaled and degenerate) had its reduced costs on the
// task 146 times the allowance off and its gap 65 times the tolerance, its
// x 3.7e-5 off the rows that hold, and a ranged row at its upper bound
// (dual 46) that the activity test took at its lower one. The Newton steps
// of the clean-up from that answer went 1e8 times the tolerances off, the
// other runs' answers missed the final test as well, and it ended unknown.
// The clean-up's fit on the rows and bounds that hold (x onto them, then
// the duals with their signs) and the Newton steps from there put it on
// the planted optimum.
TEST(QoPlanted, AConvergedAnswerOffItsRowsIsFittedOnTheRowsThatHold)
{
  const zolmatest::PlantedQp qp = zolmatest::plantqp(2413, shapeof(2413));
  const PlantedAnswer a = solveplanted(qp, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL, true);
  EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_LE(a.error, 1e-8);
  EXPECT_LE(a.relative.primal, 1e-7);
  EXPECT_LE(a.relative.dual, 1e-7);
}

// Runs whose conic dual was solved and whose clean-up's Newton step, its
// held set unsettled after its last pass or with a freed variable kept
// free, let a boxed variable that holds at the optimum move past its bound
// (seed 23889: 4e-5, seed 24802: 3.7e-4, seed 264: 1.7e-4, seed 8252:
// 4.8e-5) with its dual taken to zero: the gaps closed below 1e-12, the
// crossings were within 2 times the normwise primal tolerance, and the
// answers were called optimal 7.5e-7, 2.1e-6, 1.1e-7 and 1.6e-7 below the
// planted objective. Priced at the duals the run had there, such a step is
// no answer, and each ends optimal at the planted objective; seeds 6520
// and 22306, whose next steps from such a step put them on their optimum,
// stay optimal (a run that another BLAS kernel ends elsewhere may end
// unknown, never with another answer).
TEST(QoPlanted, ANewtonStepThatCrossesABoundThatHoldsIsNoAnswer)
{
  EXPECT_GE(optimalruns({{23889, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {24802, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {264, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                         {8252, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {6520, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {22306, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}),
            4);
}

// Presolved runs whose answers kept a variable at a bound with a dual of
// the wrong sign (seed 10396: a boxed variable at its lower bound, 1275
// below its value at the optimum, dual -4.6e-6; seed 15729: an upper bound
// 51 above it, dual 1.5e-5), both within 1e-9 of the reduced costs' size:
// the objective's bracket took their terms at the distance from the bound
// they sat at, and the answers were called optimal 2.1e-7 and 1.3e-7 above
// the planted objective. Priced at the other bound, or at the value where
// there is none, they are refused, and the runs end optimal at the planted
// objective (a run that another BLAS kernel ends elsewhere may end
// unknown, never with another answer).
TEST(QoPlanted, ADualOfTheWrongSignIsPricedAtTheFarSide)
{
  EXPECT_GE(optimalruns({{10396, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {10396, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {15729, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {15729, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL}}),
            2);
}

// A degenerate draw with scaled rows and a Q of low rank (seed 8512: 172
// variables, 213 rows, row duals up to 6e7), dual form without presolve:
// the answer kept left a ranged row that holds at the planted optimum 0.017
// above its bound, 3.4e-7 off the objective with the checker's violations
// and gap relative to the norms within 5e-9. The Newton steps from the
// clean-up's fit met the dual equations to 1e-11, but their passes over the
// held set went back and forth (117 to 145 rows held over about 100
// movers) and the last one carried that row 0.021 past its bound. With the
// rows and bounds let go once kept free, the passes settle, and the run
// ends optimal at the planted objective.
TEST(QoPlanted, ARowThatHoldsAtTheOptimumIsMetWhenTheHeldSetCycles)
{
  const zolmatest::PlantedQp qp = zolmatest::plantqp(8512, shapeof(8512));
  const PlantedAnswer a = solveplanted(qp, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL, false);
  EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_LE(a.error, 1e-8);
  EXPECT_LE(a.relative.primal, 1e-7);
  EXPECT_LE(a.relative.dual, 1e-7);
}

// Stalled runs without presolve whose clean-up brings A x onto the rows
// while the activities the run reported stay off them (seed 4 in the primal
// form: A x within 1.2e-5 of a scale of 1.45e4, the run's activities 0.08
// away, 575 times the allowance). The answer's stored activities are those
// of its own x, and these end optimal at the planted objective with the
// default kernels. The run's end moves with the BLAS kernel (SkylakeX ends
// seed 4 unknown, Prescott both seeds): a run may end unknown, never with
// another answer, and on every kernel the stored activities are A x. An
// optimal end is held to the planted objective within 1e-7, as above (the
// SkylakeX and Prescott kernels end seed 4's dual form
// 1.8e-8 off with its residuals within the tolerances).
TEST(QoPlanted, StoredActivitiesAreThoseOfTheAnswer)
{
  struct Case {
    uint32_t seed;
    int32_t form;
  };
  const Case cases[] = {
      {4, ZLM_SOLVE_PRIMAL}, {4, ZLM_SOLVE_DUAL}, {138, ZLM_SOLVE_FREE}, {138, ZLM_SOLVE_PRIMAL}};
  for (const Case &c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " form " + std::to_string(c.form));
    const zolmatest::PlantedQp qp = zolmatest::plantqp(c.seed, shapeof(c.seed));
    const PlantedAnswer a = solveplanted(qp, ZLM_PRESOLVE_MODE_OFF, c.form);
    EXPECT_LE(a.activitygap, 1e-12);
    if (a.solsta == ZLM_SOL_STA_UNKNOWN) continue;
    EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_LE(a.error, 1e-7);
    EXPECT_LE(a.relative.primal, 1e-7);
    EXPECT_LE(a.relative.dual, 1e-7);
  }
}

// A positive semidefinite Q of low rank with its diagonal moved by 1e-10
// either way (so possibly a little indefinite): the run either refuses Q
// with its code, or its answer is honest, optimal only at the planted
// objective and a certificate only when the checker verifies it.
TEST(QoPlanted, SingularQWithATinyPerturbation)
{
  for (const double delta : {1e-10, -1e-10}) {
    for (const uint32_t seed : {11u, 12u, 13u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " delta " + std::to_string(delta));
      zolmatest::PlantedShape shape;
      shape.n = 40;
      shape.rowshare = 0.4;
      shape.rankshare = 0.2;
      zolmatest::PlantedQp qp = zolmatest::plantqp(seed, shape);
      for (size_t t = 0; t < qp.qv.size(); ++t)
        if (qp.qi[t] == qp.qj[t]) qp.qv[t] += delta;
      std::vector<bool> ondiagonal(static_cast<size_t>(qp.n), false);
      for (size_t t = 0; t < qp.qv.size(); ++t)
        if (qp.qi[t] == qp.qj[t]) ondiagonal[qp.qi[t]] = true;
      for (int32_t j = 0; j < qp.n; ++j)
        if (!ondiagonal[j]) qp.qi.push_back(j), qp.qj.push_back(j), qp.qv.push_back(delta);
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(zolmatest::putplanted(task, qp), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      const ZLMrescodee r = ZLM_optimizetrm(task, &trm);
      if (r != ZLM_RES_OK) {
        EXPECT_EQ(r, ZLM_RES_ERR_OBJ_Q_NOT_PSD);
      } else {
        const zolmatest::Solution s = zolmatest::fetch(task, p);
        if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
          const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
          // The perturbation itself moves the optimum by up to 1e-10 |x|^2.
          double moved = 0.0;
          for (const double v : qp.x) moved += 1e-10 * v * v;
          EXPECT_LE(std::fabs(c.pobj - qp.optimum),
                    1.5e-7 * std::fmax(1.0, std::fabs(qp.optimum)) + moved);
        } else if (s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER ||
                   s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
          const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-6);
          if (s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
            EXPECT_LT(c.pobj, 0.0);
            EXPECT_LE(c.pviol, 1e-6 * std::fabs(c.pobj));
            EXPECT_LE(c.qxmax, 1e-6 * std::fabs(c.pobj));
          } else {
            EXPECT_GT(c.dobj, 0.0);
            EXPECT_LE(c.dviol, 1e-6 * std::fabs(c.dobj));
          }
        }
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
  }
}

// A run of the conic dual without presolve (seed 39150: 54 variables,
// scaled) whose tightened run carried variables that no cost or row that
// holds binds to 3e9: the terms c_j x_j came to 1.3e10 and its objective,
// summed with the Haswell kernels, was 5.9e-7 off the exact sum at the
// same x, which is 4.1e-7 of the optimum off the planted one; its bracket
// and measures, on that sum, were within the tolerances, and it was called
// optimal. An objective whose rounding exceeds the tolerance is not known
// to be optimal, and the primal form's answer is taken: optimal at the
// planted objective (a run that another BLAS kernel ends elsewhere may end
// unknown, never with another answer).
TEST(QoPlanted, AnObjectiveKnownOnlyPastTheToleranceIsNotOptimal)
{
  EXPECT_EQ(optimalruns({{39150, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL}}), 1);
}

// Runs without presolve that stalled (seed 19510 in the dual form, 21414
// in the primal form; 189 and 106 variables, scaled and degenerate) with
// the AVX-512 BLAS kernels, whose answers after every other run kept the
// objective's bracket 24 and 28 times the tolerance: the Newton steps of
// the clean-up, holding everything their steps carried past a bound, held
// and freed the sets in turn, and they ended unknown. The steps whose
// passes hold what blocks them first end both optimal at the planted
// objective (the other kernels converge without them; a run that another
// BLAS kernel ends elsewhere may end unknown, never with another answer).
TEST(QoPlanted, TheNewtonStepsHoldWhatBlocksThemFirst)
{
  EXPECT_GE(optimalruns({{19510, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL},
                         {21414, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}),
            2);
}

// Presolved runs whose answers meet the rows but lie above the optimum
// (seed 20221: 1.5e-5, seed 25765: 2.5e-5, in every form; seed 6520:
// 7.9e-6 in the dual form with the Haswell kernels), their duals of the
// wrong sign and the objective's bracket 247 to 277 times the tolerance:
// no change or run with presolve made them optimal, and they ended unknown.
// Solved without presolve, each ends optimal at the planted objective (a
// run that another BLAS kernel ends elsewhere may end unknown, never with
// another answer).
TEST(QoPlanted, APresolvedAnswerThatNoRunKeepsIsSolvedWithoutPresolve)
{
  EXPECT_GE(optimalruns({{20221, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {20221, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {20221, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL},
                         {25765, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {25765, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {25765, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL},
                         {6520, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL}}),
            7);
}

// A run without presolve in the primal form (seed 42633: 190 variables,
// 231 rows) whose clean-up left a fixed variable's bound dual at 3.6e13,
// with row duals to match, under the AVX-512 BLAS kernels: its reduced
// costs held to 3e-12 in the driver's order of summation and were 1.2e-2
// off in another, and it was called optimal with the dual 1.1e-7 of the
// reduced costs' size off. Equations whose rounding alone passes the
// tolerance are not known to hold, and another step of the clean-up is
// taken: optimal at the planted objective (the other kernels never made
// such duals; a run that another BLAS kernel ends elsewhere may end
// unknown, never with another answer).
TEST(QoPlanted, ReducedCostsKnownOnlyPastTheToleranceAreNotOptimal)
{
  EXPECT_GE(optimalruns({{42633, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}), 1);
}

// A run without presolve in the primal form (seed 44960: 197 variables,
// 250 rows) that every step of the clean-up left with its reduced costs
// 1.1e3 off under the AVX-512 BLAS kernels, and that ended unknown: the
// steps that end on the first one that crosses no bound, with the duals
// fitted under their signs and what the fit refuses let go, end optimal
// at the planted objective (the other kernels converge without them).
TEST(QoPlanted, TheCleanUpFitsTheDualsUnderTheirSigns)
{
  EXPECT_GE(optimalruns({{44960, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}), 1);
}

// A run without presolve in the primal form (seed 14469: 80 free variables
// under 105 rows that hold, row duals near 6e8) whose first solve stalled
// with its last iterate 72 and 148 times the primal and dual tolerances
// off, under the default and AVX-512 BLAS kernels, and whose clean-up
// started from guessed sets that did not settle: it ended unknown 3e-8
// below the planted objective. The stalled solve's answer is now the
// iterate that met its end test, and the run ends optimal at the planted
// objective under every kernel.
TEST(QoPlanted, AStalledRunWithMoreHeldRowsThanFreeVariablesEndsOptimal)
{
  EXPECT_GE(optimalruns({{14469, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL}}), 1);
}

// A presolved run in the free form (seed 55220: 235 signed duals over 198
// reduced costs in the fit under their signs) whose fit went round between
// the columns it added and those it stepped back from: 6000 least-squares
// solves in 114 additions, and the run took seven minutes under the
// default and AVX-512 BLAS kernels (2.6 s under Haswell's). With the fit's
// solves counted, the run takes seconds and ends optimal at the planted
// objective.
TEST(QoPlanted, TheFitUnderTheSignsEndsOnADegenerateFit)
{
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_GE(optimalruns({{55220, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE}}), 1);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took.count(), 120.0);
}

// Seed 117529 without presolve (150 variables, 190 rows, scaled): the
// balancing of its dual conic form gave column factors of 2^33, the run
// converged on the scaled problem with rows of the task 9.4e-3 past their
// bounds, and under the Haswell BLAS kernels every form ended unknown
// 7.4e-8 off the planted objective. With the column factors bounded each
// form ends on the planted optimum (with the default, Haswell, SkylakeX
// and Prescott kernels); a run that another kernel ends elsewhere may end
// unknown, never with another answer.
TEST(QoPlanted, ABalancedColumnsFactorIsBounded)
{
  EXPECT_GE(optimalruns({{117529, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                         {117529, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_PRIMAL},
                         {117529, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL}}),
            2);
}

// A presolved run in the primal form (seed 129092: 194 variables, 231
// rows) put a free variable at 0 with no dual on its two rows, both left
// slack, and its cost -4.4e-5 (1e-9 of the reduced costs' size) as its
// reduced-cost residual; the optimum has it at 949 on those rows' bounds.
// The objective's bracket took the variable's value 0 for its distance
// from the optimum, and the answer was called optimal 3e-6 above the
// planted objective with its violations and gap within the tolerances
// (the free and dual forms 3e-9 off, under every kernel). Taken at the
// answer's largest variable, 2622, the bracket refuses it, and every form
// ends on the planted objective (with the default, Haswell, SkylakeX and
// Prescott kernels).
TEST(QoPlanted, AVariableWithoutABoundOnItsSideIsBracketedAtTheAnswersSize)
{
  EXPECT_EQ(optimalruns({{129092, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                         {129092, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                         {129092, ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL}}),
            3);
}

// The sweep over many seeds (ZOLMA_QP_SWEEP=first:last) in both presolve
// modes and the three forms, one line per run that is not optimal or is
// wrong by the measures of optimalruns, and the shares at the end; run by
// hand (ZOLMA_QP_WRITE names a file each task is written to first).
TEST(QoPlanted, DISABLED_Sweep)
{
  const char *range = std::getenv("ZOLMA_QP_SWEEP");
  unsigned first = 1, last = 200;
  if (range) std::sscanf(range, "%u:%u", &first, &last);
  int runs = 0, optimal = 0, wrongs = 0, unknown = 0, other = 0;
  for (uint32_t seed = first; seed <= last; ++seed) {
    const zolmatest::PlantedShape shape = shapeof(seed);
    const zolmatest::PlantedQp qp = zolmatest::plantqp(seed, shape);
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
      for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
        const PlantedAnswer a = solveplanted(qp, presolve, form, true);
        ++runs;
        const char *what = "UNKNOWN";
        if (a.solsta == ZLM_SOL_STA_OPTIMAL) {
          ++optimal;
          if (a.error <= 1e-7 && a.relative.primal <= 1e-7 && a.relative.dual <= 1e-7) continue;
          ++wrongs;
          what = "WRONG";
        } else if (a.solsta == ZLM_SOL_STA_UNKNOWN) {
          ++unknown;
        } else {
          ++other;
          what = "OTHER";
        }
        std::printf(
            "%s seed %u n %d m %d presolve %d form %d solsta %d optimum %.12g error %.3g "
            "primal %.3g dual %.3g gap %.3g\n",
            what, seed, qp.n, qp.m, presolve, form, a.solsta, qp.optimum, a.error,
            a.relative.primal, a.relative.dual, a.relative.gap);
      }
  }
  std::printf("runs %d optimal %d wrong %d unknown %d other %d\n", runs, optimal, wrongs, unknown,
              other);
}

}  // namespace
