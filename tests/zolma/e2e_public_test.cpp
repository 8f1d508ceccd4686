// Public benchmark problems (Maros-Meszaros quadratic problems, CBLIB conic
// problems, SDPLIB semidefinite problems, Netlib linear problems) read from
// their files and optimized with the default settings, with presolve on and
// off. Each answer is compared with the published optimum and judged by the
// shared checker: residuals and cone memberships are recomputed from the
// task's data, relative to the size of that data, and certificates are
// checked by their ray conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "common/accsplit.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

using zolmatest::Check;
using zolmatest::Problem;
using zolmatest::Solution;

const double kQuadraticDualTol = 1e-4;

enum class Answer { optimal, infeasible, unbounded };

struct Instance {
  const char *file;
  Answer answer;
  double optimum;   // the published optimum, for an optimal answer
  double tolerance; // relative: the published digits, at least 1e-6
  bool stalls;      // the run may end on a stall: its answer is then the published one, or
                    // unknown when its violations could move the objective past the near gap
};

std::ostream &operator<<(std::ostream &os, const Instance &c) { return os << c.file; }

// Reads a public instance of the repository's data into the task, with
// presolve off unless presolve is set.
void readpublic(ZLMtask_t task, const std::string &file, bool presolve)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
  // The MPS files of these collections have fixed columns and names with
  // spaces in places the free form does not allow.
  if (file.find(".mps.gz") != std::string::npos || file.find(".QPS") != std::string::npos)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  if (!presolve) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
}

// Test names of the presolve switch.
std::string presolvename(const ::testing::TestParamInfo<bool> &info)
{
  return info.param ? "presolve" : "nopresolve";
}

// An environment and an empty task per test.
template <class Param>
class WithTask : public ::testing::TestWithParam<Param> {
protected:
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
};

class PublicInstances : public WithTask<std::tuple<Instance, bool>> {
protected:
  void read() { readpublic(task, std::get<0>(GetParam()).file, std::get<1>(GetParam())); }
  // Solves the task read and judges the answer against the published one.
  void solvetothepublishedanswer();
};

TEST_P(PublicInstances, SolveToThePublishedAnswer)
{
  ASSERT_NO_FATAL_FAILURE(read());
  solvetothepublishedanswer();
}

// The conic instances with constants on both sides of their ACCs (g and b):
// the same published answer, judged by the checker from g - b.
TEST_P(PublicInstances, SolveToThePublishedAnswerWithConstantsInB)
{
  ASSERT_NO_FATAL_FAILURE(read());
  int64_t numacc = 0, numdjc = 0;
  ASSERT_EQ(ZLM_getnumacc(task, &numacc), 0);
  ASSERT_EQ(ZLM_getnumdjc(task, &numdjc), 0);
  if (numacc == 0) GTEST_SKIP() << "no affine conic constraints";
  ASSERT_EQ(numdjc, 0) << "the shifted expressions would change the disjunctions";
  ASSERT_NO_FATAL_FAILURE(zolmatest::splitaccconstants(task));
  solvetothepublishedanswer();
}

void PublicInstances::solvetothepublishedanswer()
{
  const Instance &c = std::get<0>(GetParam());
  const Problem p = zolmatest::gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  if (c.stalls)
    EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  else
    EXPECT_EQ(trm, ZLM_RES_OK);
  const Solution s = zolmatest::fetch(task, p);
  // An instance that may stall may also end on a point that its check
  // refuses on the task's problem: it is then unknown, never optimal.
  if (c.stalls && s.solsta == ZLM_SOL_STA_UNKNOWN) return;

  // Residuals relative to the size of the right-hand sides and the costs.
  const double bscale = 1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx),
                                        finitemax(p.bux), finitemax(p.g), finitemax(p.b)});
  const double cscale = 1.0 + finitemax(p.c);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double tol = 1e-6;
  switch (c.answer) {
    case Answer::optimal: {
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const Check r = zolmatest::check(p, s, 1.0, tol);
      const double scale = 1.0 + std::fabs(c.optimum);
      EXPECT_NEAR(r.pobj, c.optimum, c.tolerance * scale);
      EXPECT_NEAR(r.dobj, c.optimum, c.tolerance * scale);
      EXPECT_LE(r.pviol, tol * bscale);
      // The duals of a quadratic objective come from the dual of its
      // epigraph cone, which agrees with Qx only as far as the cone's
      // complementarity went down.
      EXPECT_LE(r.dviol, p.qval.empty() ? tol * cscale : kQuadraticDualTol * (cscale + r.qxmax));
      EXPECT_TRUE(r.pcone);
      EXPECT_TRUE(r.dcone);
      double pobj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &pobj), 0);
      EXPECT_NEAR(pobj, r.pobj, tol * scale);
      break;
    }
    case Answer::infeasible: {
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const Check r = zolmatest::check(p, s, 0.0, tol);
      EXPECT_GT(sgn * r.dobj, 0.0);
      EXPECT_LE(r.dviol, tol * (1.0 + sgn * r.dobj) * cscale);
      EXPECT_TRUE(r.dcone);
      break;
    }
    case Answer::unbounded: {
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      const Check r = zolmatest::check(p, s, 0.0, tol);
      EXPECT_LT(sgn * r.pobj, 0.0);
      EXPECT_LE(r.pviol, tol * (1.0 + std::fabs(r.pobj)) * bscale);
      EXPECT_TRUE(r.pcone);
      break;
    }
  }
}

const Instance kInstances[] = {
    // Quadratic problems, solved through their conic form.
    {"HS21.QPS.gz", Answer::optimal, -9.9960000e+01, 1e-6, false},
    {"HS35.QPS.gz", Answer::optimal, 1.1111111e-01, 1e-6, false},
    {"GENHS28.QPS.gz", Answer::optimal, 9.2717369e-01, 1e-6, false},
    {"QAFIRO.QPS.gz", Answer::optimal, -1.5907818e+00, 1e-6, false},
    {"DPKLO1.QPS.gz", Answer::optimal, 3.7009622e-01, 1e-6, false},
    // Its quadratic cone has 87 members (the scaling once stopped at 64).
    {"DUAL1.QPS.gz", Answer::optimal, 3.5012966e-02, 1e-6, false},
    {"CVXQP1_S.QPS.gz", Answer::optimal, 1.1590718e+04, 1e-6, false},
    // Its cone ends close to its boundary, where a step once had to cut the
    // dual residual measured with the trial's own scaled point and stalled.
    {"CONT-050.QPS.gz", Answer::optimal, -4.5638509e+00, 1e-6, false},
    // Conic problems: exponential, quadratic and power cones.
    {"rijc781.cbf.gz", Answer::optimal, -4.41428652, 1e-6, false},
    {"beck751.cbf.gz", Answer::optimal, 7.500951981, 1e-6, false},
    {"sambal.cbf.gz", Answer::optimal, 3.968220355, 1e-6, false},
    // Without presolve both once ended with a closed gap while their
    // residuals, weighted by the iterate, still moved the objective by 1e-6
    // to 3e-6 of it. nql30's published value is itself 5e-6 off: the optimum
    // is the one both forms reach. gp_dave_1's published value is 8e-8 above
    // the optimum (5.5065265165 at tolerances of 1e-12). Without presolve and
    // with its constants in b the run ends 2e-7 above the optimum on a gap of
    // 1e-9: its dual violation on variables, 2.5e-7 on a row the optimizer
    // scaled by 16, weighted by x, leaves the objective open by up to 2.4e-6.
    {"gp_dave_1.cbf.gz", Answer::optimal, 5.506526947, 1e-6, false},
    {"nql30.cbf.gz", Answer::optimal, -0.9460285, 1e-6, false},
    // Dense columns inside power and exponential cones. LogExpCR with its
    // constants moved into b stalls at its optimum with some of OpenBLAS's
    // dense kernels (those of AVX2 and AVX-512 processors).
    {"HMCR-n20-m400.cbf.gz", Answer::optimal, 0.03457451769, 1e-6, false},
    {"LogExpCR-n20-m400.cbf.gz", Answer::optimal, 0.01648143644, 1e-6, true},
    // Semidefinite problems (published with their printed digits).
    {"truss1.cbf.gz", Answer::optimal, -8.999996e+00, 1e-6, false},
    {"qap5.cbf.gz", Answer::optimal, -4.360e+02, 5e-4, false},
    {"theta1.cbf.gz", Answer::optimal, 2.300000e+01, 1e-6, false},
    // With its constants in b the run once stalled 4e-8 off the optimum,
    // every step refused on a scaled dual residual at its noise level, and
    // answered unknown.
    {"hinf1.cbf.gz", Answer::optimal, 2.0326e+00, 5e-5, false},
    {"infp1.cbf.gz", Answer::infeasible, 0.0, 0.0, true},
    {"infd1.cbf.gz", Answer::unbounded, 0.0, 0.0, false},
    // Linear problems.
    {"afiro.mps.gz", Answer::optimal, -4.6475314286E+02, 1e-6, false},
    {"sc50a.mps.gz", Answer::optimal, -6.4575077059E+01, 1e-6, false},
    {"adlittle.mps.gz", Answer::optimal, 2.2549496316E+05, 1e-6, false},
    // Two equality rows and no columns (once a copy from a null array).
    {"norows_nocolumns.mps", Answer::optimal, 0.0, 1e-6, false},
};

// Optimizes the task and holds its answer to the shared checker: optimal
// with the return code OK, both objectives within objtol (1 + |optimum|) of
// the optimum, the residuals within 1e-6 of the data's size and both cones
// kept.
void expectoptimalanswer(ZLMtask_t task, double optimum, double objtol)
{
  const Problem p = zolmatest::gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const double tol = 1e-6, scale = 1.0 + std::fabs(optimum);
  const Check r = zolmatest::check(p, s, 1.0, tol);
  EXPECT_NEAR(r.pobj, optimum, objtol * scale);
  EXPECT_NEAR(r.dobj, optimum, objtol * scale);
  EXPECT_LE(r.pviol, tol * (1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.g)})));
  EXPECT_LE(r.dviol, tol * (1.0 + finitemax(p.c)));
  EXPECT_TRUE(r.pcone);
  EXPECT_TRUE(r.dcone);
}

// hinf1 as it stands: near its optimum the primal block grows to 1e6, and
// the semidefinite dual residual, left to the scaled solve, grew from step
// to step (from 1e-10 to 5e-6) until the run stalled and answered unknown.
// It converges now, with or without presolve, to an answer the checker
// accepts.
class Hinf1 : public WithTask<bool> {};

TEST_P(Hinf1, ConvergesWithoutAStall)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "hinf1.cbf.gz", GetParam()));
  expectoptimalanswer(task, 2.0326, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(Hinf1, Hinf1, ::testing::Bool(), presolvename);

// LISWET1: the interior-point run can end on a point its conic form accepts
// whose objective on the quadratic problem is far from the optimum (once
// 1e-4 with presolve, 30% without, before the free variables were placed in
// the objective's cone), the gap hidden by the form's objective constant.
// Whatever the run reaches, an answer called optimal must be the optimum.
// Its dual equations held only to 7e-6 (1.6e-7 off in the objective) until
// the answer's move onto the epigraph's duals served the placed columns;
// now they hold to the run's dual tolerance.
class NearOptimal : public WithTask<bool> {};

TEST_P(NearOptimal, NeverOptimalAwayFromTheOptimum)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "LISWET1.QPS.gz", GetParam()));
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  int32_t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
  if (solsta != ZLM_SOL_STA_OPTIMAL) return;
  EXPECT_NEAR(obj, 3.6122402e+01, 1e-6 * 3.6122402e+01);
  const Problem p = zolmatest::gather(task);
  const Solution s = zolmatest::fetch(task, p);
  const Check r = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_LE(r.dviol, 1e-8 * (1.0 + finitemax(p.c) + r.qxmax));
}

INSTANTIATE_TEST_SUITE_P(LISWET1, NearOptimal, ::testing::Bool(), presolvename);

// DUAL1 under the linear-conic optimizer with presolve stalls at a point
// whose objectives agree to 2e-6 while the dual on the quadratic problem is
// off by 8e-4 and the objective by 4e-5 of the optimum. An answer that a
// stalled run calls optimal must still be the optimum with a dual that
// holds; otherwise it is unknown.
class StalledQuadratic : public WithTask<bool> {};

TEST_P(StalledQuadratic, OptimalOnlyWithAHoldingDual)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "DUAL1.QPS.gz", GetParam()));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_NOT_IN_USE, 1), 0);
  const Problem p = zolmatest::gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  const Solution s = zolmatest::fetch(task, p);
  if (s.solsta != ZLM_SOL_STA_OPTIMAL) {
    EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
    return;
  }
  const Check r = zolmatest::check(p, s, 1.0, 1e-6);
  const double optimum = 3.5012966e-02;
  EXPECT_NEAR(r.pobj, optimum, 1e-6 * (1.0 + optimum));
  EXPECT_LE(r.dviol, kQuadraticDualTol * (1.0 + finitemax(p.c) + r.qxmax));
}

INSTANTIATE_TEST_SUITE_P(DUAL1, StalledQuadratic, ::testing::Bool(), presolvename);

// LogExpCR-n20-m400: 400 exponential cones tied to the variables by 1200
// equality rows (a zero-domain ACC) whose constants are 1. With FMA kernels
// the unrefined Newton solves let the primal residual rise over the last
// iterations (5e-7 to 3e-6 in the optimizer's scale), and the answer called
// optimal lay 7e-8 off each of 400 rows in the caller's scale, above the
// primal tolerance 1e-8 of the right-hand sides' size 1. Its rows are met to
// that tolerance with every kernel, with presolve and without.
class ExponentialConeRows : public WithTask<bool> {};

TEST_P(ExponentialConeRows, MetToThePrimalTolerance)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "LogExpCR-n20-m400.cbf.gz", GetParam()));
  double tolpfeas = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_CO_TOL_PFEAS, &tolpfeas), 0);
  const Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const Check r = zolmatest::check(p, s, 1.0, tolpfeas);
  EXPECT_TRUE(r.pcone);
  const double bscale = 1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx),
                                        finitemax(p.bux), finitemax(p.g), finitemax(p.b)});
  EXPECT_LE(r.pviol, tolpfeas * bscale);
}

INSTANTIATE_TEST_SUITE_P(LogExpCR, ExponentialConeRows, ::testing::Bool(), presolvename);

// nql30 under the linear-conic optimizer: presolve fixes 899 cone members,
// which that optimizer holds by fixed rows. Its run once ended optimal on a
// closed gap of its own while the dual residual on those columns, each
// within the dual tolerance, added up to 1.1e-5 of the dual objective the
// caller sees (the fixed members are constants there): the primal was
// 1.7e-6 above the optimum. An optimal answer closes the gap the caller
// sees; without presolve its residuals, weighted by the iterate, leave both
// objectives 3e-7 off the optimum.
class LinearConicFixedMembers : public WithTask<bool> {};

TEST_P(LinearConicFixedMembers, OptimalOnBothSides)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "nql30.cbf.gz", GetParam()));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_NOT_IN_USE, 1), 0);
  const Problem p = zolmatest::gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const Check r = zolmatest::check(p, s, 1.0, 1e-6);
  const double optimum = -0.9460285, scale = 1.0 + std::fabs(optimum);
  EXPECT_NEAR(r.pobj, optimum, 1e-6 * scale);
  EXPECT_NEAR(r.dobj, optimum, 1e-6 * scale);
  EXPECT_LE(std::fabs(r.pobj - r.dobj), 1e-7 * scale);
  EXPECT_TRUE(r.pcone);
  EXPECT_TRUE(r.dcone);
}

INSTANTIATE_TEST_SUITE_P(nql30, LinearConicFixedMembers, ::testing::Bool(), presolvename);

// sched_50_50_orig solved in the dual form. There its linear columns, the
// task's dual slacks, carry the column factor 2^-14 and the bound 0. The
// run once ended optimal on its scaled problem with those bound rows
// 1.7e-10 off, which is 6.7e-5 on the columns as handed in but passed
// against the largest right-hand side (9.9e3); the answer missed the task's
// dual by 4e-5 and was withdrawn to unknown. Each bound row is held to its
// own bound now: the run goes on to an optimal answer that meets the task.
class SchedDualForm : public WithTask<bool> {};

TEST_P(SchedDualForm, OptimalAndHeldOnTheTask)
{
  ASSERT_NO_FATAL_FAILURE(readpublic(task, "sched_50_50_orig.cbf.gz", GetParam()));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  expectoptimalanswer(task, 26673.00176078967, 1e-6);
}

// With presolve: without it the dual form stalls short of the optimum for
// other reasons (an unknown answer, which stays honest).
INSTANTIATE_TEST_SUITE_P(sched_50_50_orig, SchedDualForm, ::testing::Values(true), presolvename);

// The same quadratic problems solved in the dual form. QAFIRO there once
// ended optimal one iteration early, 2.3e-6 from the optimum: its last step
// had cut the residuals' estimated effect on the objective from 3e-3 to
// 1e-6, and after a cut that deep the estimate fell short of the distance.
// Without presolve QAFIRO was then called optimal with its dual objective
// 6e-6 off and a dual residual of 1e-5 in its three quadratic variables:
// the variables, the dual run's own duals, agreed with the epigraph cone's
// dual only to the square root of the cone's final complementarity.
// CVXQP2_M stalled there and was called optimal 1.3e-6 from the optimum,
// and CONT-050 stalled to an unknown answer.
// The duals of a dual-form answer are the dual run's own point, and its
// variables are moved onto the epigraph's duals, the constraints and bounds
// that hold taking the rest of the reduced costs: its dual residual on the
// quadratic problem is held to 1e-6 relative. An equality row whose dual
// had to change sign once refused its share (STCQP1 6e-3, CVXQP1_S without
// presolve 2e-2), and the variables held at a bound took their share before
// the rows' duals had changed (CVXQP2_M 7e-3, with duals of 4e3).
class PublicInstancesDualForm : public PublicInstances {};

TEST_P(PublicInstancesDualForm, SolveToThePublishedAnswer)
{
  ASSERT_NO_FATAL_FAILURE(read());
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  solvetothepublishedanswer();
  const Problem p = zolmatest::gather(task);
  const Solution s = zolmatest::fetch(task, p);
  if (s.solsta != ZLM_SOL_STA_OPTIMAL) return;
  const Check r = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_LE(r.dviol, 1e-6 * (1.0 + finitemax(p.c) + r.qxmax));
}

const Instance kDualFormInstances[] = {
    {"QAFIRO.QPS.gz", Answer::optimal, -1.5907818e+00, 1e-6, false},
    {"HS21.QPS.gz", Answer::optimal, -9.9960000e+01, 1e-6, false},
    {"HS35.QPS.gz", Answer::optimal, 1.1111111e-01, 1e-6, false},
    {"GENHS28.QPS.gz", Answer::optimal, 9.2717369e-01, 1e-6, false},
    {"CVXQP2_M.QPS.gz", Answer::optimal, 8.2015543e+05, 1e-6, false},
    {"CONT-050.QPS.gz", Answer::optimal, -4.5638509e+00, 1e-6, true},
    {"CVXQP1_S.QPS.gz", Answer::optimal, 1.1590718e+04, 1e-6, false},
    {"STCQP1.QPS.gz", Answer::optimal, 1.5514356e+05, 1e-6, false},
    {"HS118.QPS.gz", Answer::optimal, 6.6482045e+02, 1e-6, false},
    {"AUG3D.QPS.gz", Answer::optimal, 5.5406773e+02, 1e-6, false},
};

// DUAL1 and DUAL2 in the dual form missed the gap on the quadratic problem
// (3e-8 to 1.3e-7 against 1e-8, dual violations up to 9e-5): the variables,
// the dual run's own duals, agreed with the epigraph cone's dual only to the
// root of the cone's final complementarity, and every answer was solved once
// more in the primal form. With the variables moved towards the epigraph's
// duals (and the duals of the constraints that hold taking the rest) the
// dual form's answer stands by itself: the conic form is built once.
// Without presolve GENHS28 (equality rows only) missed the gap by the dual
// run's own tolerance on those rows (5e-8) until the move also put the
// equality rows at their bounds, and HS118 was solved twice until the duals
// of the rows that hold took their share of the move first.
// QAFIRO and CONT-050 without presolve were solved twice with their moved
// answers 3e-8 and 8e-8 off in the gap, dual equations holding to 2e-9:
// such an answer is now held to the widened gap. CONT-050's run ends on a
// stall there, and its answer is kept as optimal with the stall's code;
// whether that answer stands by itself depends on the rounding of the dense
// kernels (with OpenBLAS's Haswell and SkylakeX cores it is solved once
// more), so it is judged among the dual-form instances only. AUG3D's free
// variables sit in the objective's cone without rows (scaled columns), and
// its dual form was solved twice with a dual residual of 3e-6 and a gap of
// 1e-5 until the move was made on those columns too.
// PRIMAL1 without presolve was solved twice with its moved answer's dual
// equations holding (8e-9 against 2e-8) at a gap 2% wider than before the
// move (4.0e-8 against 3.9e-8): a move that makes a refused answer pass is
// now kept.
// CVXQP2_M without presolve stalled and was solved twice: the duals of the
// epigraph rows and of the equality rows are free variables of the dual
// form (gathered into one quadratic cone, whose dual part goes to zero at
// the optimum); from the sixteenth iteration the Cholesky lifts some 180
// pivots, the directions missed the primal equations by 7e-8 after three
// refinement steps (the step's residual test allows 1.5e-10), and every
// step was cut to a few thousandths. A factor with lifted pivots now gets
// the long refinement, which keeps all its corrections, and the dual run
// ends optimal at its 17th iteration (objective 3e-8 above the optimum).
// CVXQP1_S with presolve ends its dual run optimal with a gap of 1.2e-8 on
// the quadratic problem against 1e-8 and its dual equations 3.2 times the
// tolerance off: within the factor that an optimal answer may miss them by,
// yet it was solved once more in the primal form (26 iterations in all
// instead of 12). Every answer now stands or falls with its one run.
class DualFormOneSolve : public PublicInstances {};

TEST_P(DualFormOneSolve, NoRepeatInThePrimalForm)
{
  ASSERT_NO_FATAL_FAILURE(read());
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  int32_t builds = 0;
  auto cb = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    if (caller == ZLM_CALLBACK_BEGIN_QCQO_REFORMULATE) ++*static_cast<int32_t *>(handle);
    return 0;
  };
  ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &builds), 0);
  solvetothepublishedanswer();
  EXPECT_EQ(builds, 1);
}

// The test name of an instance with or without presolve.
std::string instancename(const ::testing::TestParamInfo<std::tuple<Instance, bool>> &info)
{
  std::string n = std::get<0>(info.param).file;
  for (char &ch : n)
    if (!std::isalnum((unsigned char)ch)) ch = '_';
  return n + (std::get<1>(info.param) ? "" : "_nopresolve");
}

const Instance kDualFormOneSolve[] = {
    {"DUAL1.QPS.gz", Answer::optimal, 3.5012966e-02, 1e-6, false},
    {"DUAL2.QPS.gz", Answer::optimal, 3.3733676e-02, 1e-6, false},
    {"GENHS28.QPS.gz", Answer::optimal, 9.2717369e-01, 1e-6, false},
    {"HS118.QPS.gz", Answer::optimal, 6.6482045e+02, 1e-6, false},
    {"QAFIRO.QPS.gz", Answer::optimal, -1.5907818e+00, 1e-6, false},
    {"AUG3D.QPS.gz", Answer::optimal, 5.5406773e+02, 1e-6, false},
    {"PRIMAL1.QPS.gz", Answer::optimal, -3.5012965e-02, 1e-6, false},
    {"CVXQP2_M.QPS.gz", Answer::optimal, 8.2015543e+05, 1e-6, false},
    {"CVXQP1_S.QPS.gz", Answer::optimal, 1.1590718e+04, 1e-6, false},
};

INSTANTIATE_TEST_SUITE_P(Quadratic, DualFormOneSolve,
                         ::testing::Combine(::testing::ValuesIn(kDualFormOneSolve),
                                            ::testing::Bool()),
                         instancename);

INSTANTIATE_TEST_SUITE_P(Quadratic, PublicInstancesDualForm,
                         ::testing::Combine(::testing::ValuesIn(kDualFormInstances),
                                            ::testing::Bool()),
                         instancename);

INSTANTIATE_TEST_SUITE_P(Collections, PublicInstances,
                         ::testing::Combine(::testing::ValuesIn(kInstances), ::testing::Bool()),
                         instancename);

}  // namespace
