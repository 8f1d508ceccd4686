// The optimize entry: the local run's clock, callbacks, information items
// and result, the choice of optimizer by problem class and parameter (a
// failing optimizer must end cleanly without a solution), the refresh of solution information, the
// remote path, the termination split and the batch.
#include "solution_fixture.h"

#include <cmath>
#include <functional>

#include "zolma/drivers/zolmaopt.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmasys.h"

namespace {

void withacc(ZLMtask_t t)
{
  ZLMint64t d = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(t, 1, &d), 0);
  ASSERT_EQ(ZLM_appendafes(t, 1), 0);
  ASSERT_EQ(ZLM_appendaccseq(t, d, 1, 0, nullptr), 0);
}

// A linear task that every linear optimizer run fails on: a cone that only
// a relaxation task of the mixed-integer optimizer may hold.
void withfailure(ZLMtask_t t)
{
  withacc(t);
  zolmadat_setconicallowed(t);
}

class OptimizeRun : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    makelp();
    ASSERT_EQ(ZLM_putcallbackfunc(task, record, &codes), 0);
  }
  static ZLMint32t record(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                          const ZLMint32t *, const ZLMint64t *)
  {
    static_cast<std::vector<ZLMint32t> *>(handle)->push_back(code);
    return 0;
  }
  void set(ZLMint32t param, ZLMint32t value) { ASSERT_EQ(ZLM_putintparam(task, param, value), 0); }
  ZLMint32t iinf(ZLMint32t item)
  {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintinf(task, item, &v), 0);
    return v;
  }
  double dinf(ZLMint32t item)
  {
    double v = -1;
    EXPECT_EQ(ZLM_getdouinf(task, item, &v), 0);
    return v;
  }
  bool nosolution()
  {
    return !defined(ZLM_SOL_ITR) && !defined(ZLM_SOL_BAS) && !defined(ZLM_SOL_ITG);
  }

  std::vector<ZLMint32t> codes;
};

TEST_F(OptimizeRun, FailingOptimizerEndsCleanly)
{
  // Without presolve the problem reaches the linear optimizer, which fails
  // on the cone a relaxation task may hold.
  withfailure(task);
  set(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX);
  set(ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  task->liinf[ZLM_LIINF_RD_NUMANZ] = 5;
  task->liinf[ZLM_LIINF_RD_NUMACC] = 6;
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(only(), "An internal error occurred 'the linear optimizer takes linear tasks only'.");
  EXPECT_TRUE(nosolution());
  EXPECT_EQ(iinf(ZLM_IINF_OPTIMIZE_RESPONSE), ZLM_RES_ERR_INTERNAL);
  EXPECT_GE(dinf(ZLM_DINF_OPTIMIZER_TIME), 0.0);
  EXPECT_EQ(task->numoptimize, 1);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), ZLM_CALLBACK_BEGIN_OPTIMIZER);
  EXPECT_EQ(codes.back(), ZLM_CALLBACK_END_OPTIMIZER);
  // The read statistics of A survive a run, the other 64-bit items do not.
  EXPECT_EQ(task->liinf[ZLM_LIINF_RD_NUMANZ], 5);
  EXPECT_EQ(task->liinf[ZLM_LIINF_RD_NUMACC], 0);
  EXPECT_EQ(task->cotton, nullptr);

  // An error is no termination code: the split passes it through.
  ZLMrescodee trm = -1;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(trm, 0);
  EXPECT_EQ(ZLM_optimizetrm(task, nullptr), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(zolmaopt_optimizelocaltrm(task, &trm), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(ZLM_optimize(nullptr), ZLM_RES_ERR_NULL_TASK);
}

TEST_F(OptimizeRun, ErrorCodesFromTwentyThousandAreNoTerminations)
{
  EXPECT_TRUE(zolmaopt_istermination(ZLM_RES_TRM_MAX_TIME));
  EXPECT_TRUE(zolmaopt_istermination(ZLM_RES_TRM_USER_CALLBACK));
  EXPECT_FALSE(zolmaopt_istermination(ZLM_RES_ERR_ACC_INVALID_INDEX));
  EXPECT_FALSE(zolmaopt_istermination(ZLM_RES_ERR_UNDEF_SOLUTION));
  EXPECT_FALSE(zolmaopt_istermination(ZLM_RES_WRN_LARGE_BOUND));
}

TEST_F(OptimizeRun, UndefinedObjectiveSenseStillRunsBothCallbacks)
{
  zolmadat_setobjsense(task, 5);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_UNDEFINED_OBJECTIVE_SENSE);
  EXPECT_EQ(only(), "The objective sense has not been specified before the optimization.");
  EXPECT_EQ(iinf(ZLM_IINF_OPTIMIZE_RESPONSE), ZLM_RES_ERR_UNDEFINED_OBJECTIVE_SENSE);
  EXPECT_EQ(codes,
            (std::vector<ZLMint32t>{ZLM_CALLBACK_BEGIN_OPTIMIZER, ZLM_CALLBACK_END_OPTIMIZER}));
}

// A task variant, an optimizer with the mixed-integer mode, and the code and
// message the run ends with.
struct Choice {
  const char *what;
  std::function<void(ZLMtask_t)> make;
  ZLMint32t optimizer;
  ZLMint32t miomode;
  ZLMrescodee code;
  std::string message;
};

void integer(ZLMtask_t t) { ASSERT_EQ(ZLM_putvartype(t, 0, ZLM_VAR_TYPE_INT), 0); }
void quadratic(ZLMtask_t t)
{
  const ZLMint32t i[] = {0};
  const double v[] = {1.0};
  ASSERT_EQ(ZLM_putqobj(t, 1, i, i, v), 0);
}
void withbarvar(ZLMtask_t t)
{
  const ZLMint32t dims[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(t, 1, dims), 0);
}
void withcone(ZLMtask_t t)
{
  const ZLMint32t m[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(t, ZLM_CT_QUAD, 0.0, 2, m), 0);
}
void withdjc(ZLMtask_t t)
{
  ZLMint64t d = -1;
  ASSERT_EQ(ZLM_appendrzerodomain(t, 1, &d), 0);
  ASSERT_EQ(ZLM_appendafes(t, 1), 0);
  ASSERT_EQ(ZLM_appenddjcs(t, 1), 0);
  const ZLMint64t doms[] = {d}, afes[] = {0}, terms[] = {1};
  ASSERT_EQ(ZLM_putdjc(t, 0, 1, doms, 1, afes, nullptr, 1, terms), 0);
}
void basic(ZLMtask_t t)
{
  ASSERT_EQ(ZLM_putxx(t, ZLM_SOL_BAS, std::vector<double>(2, 0.0).data()), 0);
}

const char *const kLinearOnly =
    "An internal error occurred 'the linear optimizer takes linear tasks only'.";
const char *const kGlobal =
    "The global optimizer can only be applied to problems without semidefinite variables. This "
    "usually means the user tried to solve a mixed-integer semidefinite problem.";

std::string invalid(int index)
{
  return "An invalid optimizer (index=" + std::to_string(index) +
         ") has been chosen for the problem.";
}

TEST_F(OptimizeRun, ChoiceOfOptimizerByProblemClass)
{
  const Choice choices[] = {
      {"integer, dual simplex, mode on", integer, ZLM_OPTIMIZER_DUAL_SIMPLEX, 1,
       ZLM_RES_ERR_INV_OPTIMIZER, invalid(3)},
      {"ACC, interior point", withacc, ZLM_OPTIMIZER_INTPNT, 1, ZLM_RES_ERR_INV_OPTIMIZER,
       invalid(6)},
      {"matrix variable, mixed integer", withbarvar, ZLM_OPTIMIZER_MIXED_INT, 1,
       ZLM_RES_ERR_GLOBAL_INV_CONIC_PROBLEM, kGlobal},
      {"quadratic and cone, mixed integer",
       [](ZLMtask_t t) {
         quadratic(t);
         withcone(t);
       },
       ZLM_OPTIMIZER_MIXED_INT, 1, ZLM_RES_ERR_MIXED_CONIC_AND_NL,
       "The problem contains both conic and nonlinear constraints."},
      {"quadratic and disjunctive, mixed integer",
       [](ZLMtask_t t) {
         quadratic(t);
         withdjc(t);
       },
       ZLM_OPTIMIZER_MIXED_INT, 1, ZLM_RES_ERR_INV_OPTIMIZER, invalid(7)},
      {"quadratic, primal simplex", quadratic, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, 1,
       ZLM_RES_ERR_INV_OPTIMIZER, invalid(9)},
      {"quadratic, concurrent", quadratic, ZLM_OPTIMIZER_CONCURRENT, 1, ZLM_RES_ERR_INV_OPTIMIZER,
       invalid(0)},
      {"quadratic, legacy interior point", quadratic, ZLM_OPTIMIZER_DEPRECATED_INTPNT, 1,
       ZLM_RES_ERR_INV_OPTIMIZER, invalid(2)},
  };
  // Without presolve every linear run reaches its optimizer.
  set(ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  for (const Choice &c : choices) {
    SCOPED_TRACE(c.what);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &t), 0);
    std::vector<SolReport> got;
    ASSERT_EQ(ZLM_putresponsefunc(t, keep, &got), 0);
    c.make(t);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_MIO_MODE, c.miomode), 0);
    got.clear();
    EXPECT_EQ(ZLM_optimize(t), c.code);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, c.message + "\n");
    EXPECT_FALSE(zolmasol_isdefined(t, ZLM_SOL_ITR) || zolmasol_isdefined(t, ZLM_SOL_ITG));
    EXPECT_EQ(t->cotton, nullptr);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
  // The simplex optimizers solve the linear relaxation with the mixed-integer
  // mode off, and a task with a basic solution hot-started, into the basic
  // solution.
  const struct {
    const char *what;
    void (*make)(ZLMtask_t);
    ZLMint32t miomode, optimizer;
  } solved[] = {
      {"integer, dual simplex, mode off", integer, 0, ZLM_OPTIMIZER_DUAL_SIMPLEX},
      {"basic solution, dual simplex", basic, 1, ZLM_OPTIMIZER_DUAL_SIMPLEX},
      {"basic solution, primal-dual simplex", basic, 1, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX}};
  for (const auto &c : solved) {
    SCOPED_TRACE(c.what);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &t), 0);
    c.make(t);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_MIO_MODE, c.miomode), 0);
    EXPECT_EQ(ZLM_optimize(t), ZLM_RES_OK);
    EXPECT_TRUE(zolmasol_isdefined(t, ZLM_SOL_BAS));
    EXPECT_FALSE(zolmasol_isdefined(t, ZLM_SOL_ITR) || zolmasol_isdefined(t, ZLM_SOL_ITG));
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
  // Without the hot start the simplex optimizers go to the linear optimizer,
  // which now runs the simplex engine.
  basic(task);
  set(ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE);
  set(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX);
  reports.clear();
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  EXPECT_TRUE(zolmasol_isdefined(task, ZLM_SOL_BAS));
  // A relaxation task of the mixed-integer optimizer may hold cones for any
  // optimizer.
  withacc(task);
  zolmadat_setconicallowed(task);
  set(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(only(), kLinearOnly);
}

TEST_F(OptimizeRun, RefreshesSolutionInformationAndClearsIntegerConeKeys)
{
  // A run that fails leaves the solutions as they were.
  withfailure(task);
  set(ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX);
  set(ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  const double x[] = {1.0, 0.0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_BAS, x), 0);
  zolmasol_setsolsta(task, ZLM_SOL_BAS, ZLM_SOL_STA_OPTIMAL);
  ZLM_optimize(task);
  EXPECT_EQ(dinf(ZLM_DINF_SOL_BAS_PRIMAL_OBJ), 0.0);
  set(ZLM_IPAR_AUTO_UPDATE_SOL_INFO, ZLM_ON);
  ZLM_optimize(task);
  EXPECT_EQ(dinf(ZLM_DINF_SOL_BAS_PRIMAL_OBJ), 4.0);
  EXPECT_EQ(dinf(ZLM_DINF_SOL_BAS_PVIOLCON), 1.0);  // xc = 0 below constraint 0's bound 1
  EXPECT_EQ(iinf(ZLM_IINF_SOL_BAS_SOLSTA), ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(dinf(ZLM_DINF_SOL_BAS_NRM_XX), 1.0);

  withcone(task);
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, x), 0);
  zolmasol_getskn(task, ZLM_SOL_ITG)[0] = ZLM_SK_BAS;
  ZLM_optimize(task);
  EXPECT_EQ(zolmasol_getskn(task, ZLM_SOL_ITG)[0], ZLM_SK_UNK);
}

TEST_F(OptimizeRun, RemoteHostSkipsTheLocalRun)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, "http://localhost:1"), 0);
  set(ZLM_IPAR_LOG_INCLUDE_SUMMARY, ZLM_ON);
  // Nothing listens on port 1: the connection is refused.
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_SERVER_CONNECT);
  EXPECT_NE(only().find("http://localhost:1"), std::string::npos);
  EXPECT_EQ(task->numoptimize, 0);
  EXPECT_TRUE(codes.empty());
}

class OptimizeBatch : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &second), 0);
    for (ZLMtask_t t : {task, second}) {
      ASSERT_EQ(ZLM_putresponsefunc(t, silent, nullptr), 0);
      ASSERT_EQ(ZLM_appendvars(t, 1), 0);
      // Every run fails: the linear optimizer meets a cone (presolve,
      // which would settle this problem alone, is off and the variable is
      // not fixed).
      withfailure(t);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
      ASSERT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_LO, 0.0, 0.0), 0);
      ASSERT_EQ(ZLM_putcj(t, 0, 1.0), 0);
      const double x[] = {0.0};
      ASSERT_EQ(ZLM_putxx(t, ZLM_SOL_BAS, x), 0);
    }
  }
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&second), 0);
    TaskTest::TearDown();
  }
  static ZLMrescodee silent(void *, ZLMrescodee code, const char *) { return code; }
  static ZLMint32t never(ZLMtask_t, void *, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
                         const ZLMint64t *)
  {
    return 0;
  }

  ZLMtask_t second = nullptr;
};

TEST_F(OptimizeBatch, RaceAndTimeLimit)
{
  ZLMtask_t tasks[] = {task, second};
  ZLMrescodee trm[2] = {-1, -1}, rc[2] = {-1, -1};
  int handle = 0;
  ASSERT_EQ(ZLM_putcallbackfunc(task, never, &handle), 0);
  zolmasys_clearlogready(task);
  // One thread: the first task runs (and fails), the second has lost.
  ASSERT_EQ(ZLM_optimizebatch(env, 1, -1.0, 1, 2, tasks, trm, rc), 0);
  EXPECT_EQ(trm[0], 0);
  EXPECT_EQ(rc[0], ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(trm[1], ZLM_RES_TRM_LOST_RACE);
  EXPECT_EQ(rc[1], 0);
  EXPECT_EQ(second->numoptimize, 0);
  // The task's own callback, log mark and context are back.
  EXPECT_EQ(task->progressfunc, &never);
  EXPECT_EQ(task->progresshandle, &handle);
  EXPECT_EQ(task->logready, 0);
  EXPECT_EQ(task->cotton, nullptr);

  // No time at all: every task is skipped untouched.
  ASSERT_EQ(ZLM_optimizebatch(env, 0, 0.0, 2, 2, tasks, trm, rc), 0);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(trm[k], ZLM_RES_TRM_MAX_TIME);
    EXPECT_EQ(rc[k], 0);
  }
  EXPECT_EQ(task->numoptimize, 1);
  // A negative or NaN limit is none; without a race both tasks run.
  ASSERT_EQ(ZLM_optimizebatch(env, 0, std::nan(""), 2, 2, tasks, nullptr, rc), 0);
  EXPECT_EQ(rc[0], ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(rc[1], ZLM_RES_ERR_INTERNAL);

  EXPECT_EQ(ZLM_optimizebatch(env, 0, -1.0, 1, 0, tasks, trm, rc), 0);
  EXPECT_EQ(ZLM_optimizebatch(env, 0, -1.0, 1, 2, tasks, trm, nullptr), ZLM_RES_ERR_NULL_POINTER);
  // A task listed twice is refused before any runs (two workers would have
  // optimized it at once); null entries may repeat.
  ZLMtask_t twice[] = {second, nullptr, task, nullptr, second};
  ZLMrescodee trm5[5] = {-1, -1, -1, -1, -1}, rc5[5] = {-1, -1, -1, -1, -1};
  const auto runs = second->numoptimize;
  EXPECT_EQ(ZLM_optimizebatch(env, 0, -1.0, 2, 5, twice, trm5, rc5), ZLM_RES_ERR_IDENTICAL_TASKS);
  EXPECT_EQ(second->numoptimize, runs);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(rc5[k], -1);
}

// The linear optimizer's interior point and simplex runs watch the time
// limit and the user's callback: a limit of 0 or a callback that asks to
// stop ends pilot87 at once with the termination code, and no solution is
// labelled optimal.
TEST(OptimizeStop, LinearOptimizersStopAtTheTimeLimitAndOnTheUsersWord)
{
  const auto stopper = [](ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                          const ZLMint32t *, const ZLMint64t *) -> ZLMint32t {
    return code == ZLM_CALLBACK_HEARTBEAT || code == ZLM_CALLBACK_INTPNT ||
                   code == ZLM_CALLBACK_PRIMAL_SIMPLEX || code == ZLM_CALLBACK_DUAL_SIMPLEX
               ? *static_cast<int *>(handle)
               : 0;
  };
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/pilot87.mps.gz";
  for (const int32_t optimizer : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                                  ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const bool bytime : {true, false}) {
      SCOPED_TRACE(::testing::Message() << optimizer << (bytime ? " time" : " callback"));
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      int stop = 1;
      if (bytime)
        ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 0.0), 0);
      else
        ASSERT_EQ(ZLM_putcallbackfunc(task, stopper, &stop), 0);
      ZLMrescodee trm = 0;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, bytime ? ZLM_RES_TRM_MAX_TIME : ZLM_RES_TRM_USER_CALLBACK);
      for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
        ZLMbooleant defined = 0;
        ASSERT_EQ(ZLM_solutiondef(task, whichsol, &defined), 0);
        int32_t solsta = ZLM_SOL_STA_UNKNOWN;
        if (defined) ASSERT_EQ(ZLM_getsolsta(task, whichsol, &solsta), 0);
        EXPECT_NE(solsta, ZLM_SOL_STA_OPTIMAL) << whichsol;
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
