// The simplex state a task keeps between optimizations: kept only with
// ZLM_IPAR_SIM_CACHE on, replaced by the next one, released when the task
// is emptied or deleted (the fixture's deletion checks that nothing
// leaked); the map of engine columns between two transformation records;
// and the hot start of a new engine task from the kept one. Fatal stops of
// the engine's result codes.
#include "task_fixture.h"

#include <cmath>
#include <vector>

#include "cpub/sysenv.h"
#include "math/mathenv.h"
#include "simng/task.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmasimng_state.h"

namespace {

// A transformation record on the task's memory, as the solve paths make
// it: numvar variables and numcon constraints, every constraint kept with
// its slack; the slacks come first in the engine columns, then the
// variables; the variables listed in fixed have no engine column.
simngtransformt *makerecord(zlmtaskt *task, int32_t numcon, int32_t numvar,
                            const std::vector<int32_t> &fixed = {})
{
  auto *rec = SYSENV_CALLOC(task->sys, 1, simngtransformt);
  const int32_t items = numcon + numvar;
  rec->numcon = numcon;
  rec->numvar = numvar;
  rec->numrow = numcon;
  rec->rowmap = SYSENV_CALLOC(task->sys, numcon, int32_t);
  rec->colmap = SYSENV_CALLOC(task->sys, items, int32_t);
  rec->piece = SYSENV_CALLOC(task->sys, items, int32_t);
  rec->rowscale = mathenv_dalloc(task->math, __FILE__, __LINE__, numcon);
  rec->colscale = mathenv_dalloc(task->math, __FILE__, __LINE__, items);
  for (int32_t i = 0; i < numcon; ++i) {
    rec->rowmap[i] = i;
    rec->rowscale[i] = 1.0;
  }
  int32_t col = 0, last = items - 1;
  for (int32_t i = 0; i < numcon; ++i) rec->colmap[numvar + i] = col++;
  for (int32_t j = 0; j < numvar; ++j) {
    bool isfixed = false;
    for (int32_t f : fixed) isfixed = isfixed || f == j;
    rec->colmap[j] = isfixed ? last-- : col++;
  }
  for (int32_t k = 0; k < items; ++k) rec->colscale[k] = 1.0;
  rec->numcol = col;
  return rec;
}

// min -x0 - 2 x1 - 3 x2 (- 4 x3 with `extra`)  s.t.  x0 + x1 + x2 (+ x3) <= 4,
// x0 + 3 x2 <= 6, x1 + x2 (+ x3) <= 3, 0 <= x <= 10, in the engine's form
// of makerecord: rows a_iᵀx - t_i = 0 with t_i <= b_i, the slacks first.
void loadengine(simtask &t, bool extra)
{
  const int32_t n = extra ? 4 : 3;
  ASSERT_EQ(t.new_problem(3, n + 3, 0, 20), SIM_RES_OK);
  const double zero[3] = {0.0, 0.0, 0.0};
  ASSERT_EQ(t.append_cons(3, zero), SIM_RES_OK);
  const double ub[3] = {4.0, 6.0, 3.0}, minus1 = -1.0;
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(t.append_var(0.0, 1, &i, &minus1, 0, 0.0, 1, ub[i], 1, 0, 1), SIM_RES_OK);
  const std::vector<std::vector<int32_t>> rows = {{0, 1}, {0, 2}, {0, 1, 2}, {0, 2}};
  const std::vector<std::vector<double>> vals = {{1, 1}, {1, 1}, {1, 3, 1}, {1, 1}};
  for (int32_t j = 0; j < n; ++j)
    ASSERT_EQ(t.append_var(-(j + 1.0), static_cast<int32_t>(rows[j].size()), rows[j].data(),
                           vals[j].data(), 1, 0.0, 1, 10.0, 0, 0, 1),
              SIM_RES_OK);
}

int64_t engineiterations(const simtask &t)
{
  simtask_infoout out;
  t.get_info(out);
  return out.linf[SIM_OLINF_ITER];
}

int32_t tasksource(const simtask &t)
{
  simtask_infoout out;
  t.get_info(out);
  return out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE];
}

double engineobjective(simtask &t)
{
  std::vector<double> x(t.get_numvar());
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  double obj = 0.0;
  for (int32_t j = 3; j < t.get_numvar(); ++j) obj -= (j - 2.0) * x[j];
  return obj;
}

class SimngState : public TaskTest {
protected:
  // A solved engine task of the three-variable problem and its record.
  void makesolved(simngtransformt **rec, simtask **engine)
  {
    *rec = makerecord(task, 3, 3);
    *engine = simtask_create(task->sys, nullptr, nullptr, __FILE__, __LINE__, nullptr);
    ASSERT_NE(*engine, nullptr);
    loadengine(**engine, false);
    int32_t reason = -1;
    ASSERT_EQ((*engine)->optimize(&reason), SIM_RES_OK);
    int32_t solsta = -1;
    ASSERT_EQ((*engine)->get_solsta(&solsta), SIM_RES_OK);
    ASSERT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
  }
  void cache(int32_t on) { ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, on), 0); }
};

// With the cache off nothing is kept and an earlier state stays; with it
// on the objects move into the task (the caller's pointers nulled) and
// replace the earlier state.
TEST_F(SimngState, KeptOnlyWithTheCacheOnAndReplacedByTheNextRun)
{
  simngtransformt *rec = nullptr;
  simtask *engine = nullptr;
  makesolved(&rec, &engine);
  cache(0);
  EXPECT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  EXPECT_NE(rec, nullptr);
  EXPECT_NE(engine, nullptr);
  EXPECT_EQ(task->simngstate, nullptr);

  cache(1);
  simngtransformt *const firstrec = rec;
  simtask *const firstengine = engine;
  ASSERT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(engine, nullptr);
  ASSERT_NE(task->simngstate, nullptr);
  EXPECT_EQ(task->simngstate->transform, firstrec);
  EXPECT_EQ(task->simngstate->engine, firstengine);

  // A run with the cache off leaves the kept state.
  makesolved(&rec, &engine);
  cache(0);
  EXPECT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  EXPECT_EQ(task->simngstate->engine, firstengine);

  // The next kept run replaces it (the first one is freed).
  cache(1);
  simtask *const second = engine;
  ASSERT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  EXPECT_EQ(task->simngstate->engine, second);
}

// Emptying the task (resize, a reader) releases the state; a deletion with
// a kept state leaks nothing (checked by the fixture).
TEST_F(SimngState, ReleasedWhenTheTaskIsEmptied)
{
  cache(1);
  simngtransformt *rec = nullptr;
  simtask *engine = nullptr;
  makesolved(&rec, &engine);
  ASSERT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  ASSERT_NE(task->simngstate, nullptr);
  ASSERT_EQ(ZLM_resizetask(task, 3, 3, 0, 10, 0), 0);
  EXPECT_EQ(task->simngstate, nullptr);
  zolmasimng_freestate(task);  // nothing kept: nothing to do
  makesolved(&rec, &engine);
  ASSERT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);
  EXPECT_NE(task->simngstate, nullptr);
}

// No memory for the holder: ZLM_RES_ERR_SPACE, and both objects stay with
// the caller.
TEST_F(SimngState, NoMemoryForTheHolderLeavesTheObjectsWithTheCaller)
{
  cache(1);
  simngtransformt *rec = nullptr;
  simtask *engine = nullptr;
  makesolved(&rec, &engine);
  failallocations(task->sys, true);
  EXPECT_EQ(zolmasimng_keepstate(task, &rec, &engine), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_NE(rec, nullptr);
  EXPECT_NE(engine, nullptr);
  EXPECT_EQ(task->simngstate, nullptr);
  zolmasimng_freetransform(task, &rec);
  simtask_free(&engine, __FILE__, __LINE__);
}

// Variables pair with variables and slacks with the slacks of the same
// constraints, also when a variable was added; an item without an engine
// column in either record gives no counterpart (the kept column count).
TEST_F(SimngState, ColumnMapPairsVariablesAndSlacksByTheirIndex)
{
  simngtransformt *kept = makerecord(task, 3, 3, {1});  // x1 fixed: columns t0 t1 t2 x0 x2
  simngtransformt *rec = makerecord(task, 3, 4, {2});   // x2 fixed: t0 t1 t2 x0 x1 x3
  const std::vector<int32_t> map = zolmasimng_columnmap(*rec, *kept);
  ASSERT_EQ(map.size(), 6u);
  EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2, 3, 5, 5}));
  // A constraint fewer in the new record: the old third slack goes unused.
  simngtransformt *fewer = makerecord(task, 2, 3);  // t0 t1 x0 x1 x2
  EXPECT_EQ(zolmasimng_columnmap(*fewer, *kept), (std::vector<int32_t>{0, 1, 3, 5, 4}));
  for (simngtransformt **r : {&kept, &rec, &fewer}) zolmasimng_freetransform(task, r);
}

// A new engine task with as many rows as the kept one hot-starts from its
// basis (the engine reports the source task) and reaches the optimum of a
// cold solve in fewer iterations; with the cache off, or with another row
// count, it takes the plain hot start.
TEST_F(SimngState, HotStartFromTheKeptEngineTask)
{
  cache(1);
  simngtransformt *rec = nullptr;
  simtask *engine = nullptr;
  makesolved(&rec, &engine);
  ASSERT_EQ(zolmasimng_keepstate(task, &rec, &engine), 0);

  simtask *cold = simtask_create(task->sys, nullptr, nullptr, __FILE__, __LINE__, nullptr);
  loadengine(*cold, true);
  int32_t reason = -1;
  ASSERT_EQ(cold->optimize(&reason), SIM_RES_OK);
  ASSERT_GT(engineiterations(*cold), 0);

  simngtransformt *newrec = makerecord(task, 3, 4);
  for (int32_t on : {1, 0}) {
    SCOPED_TRACE(on);
    cache(on);
    simtask *hot = simtask_create(task->sys, nullptr, nullptr, __FILE__, __LINE__, nullptr);
    loadengine(*hot, true);
    ASSERT_EQ(zolmasimng_loadhotstart(task, newrec, hot, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(tasksource(*hot), on);
    ASSERT_EQ(hot->optimize(&reason), SIM_RES_OK);
    int32_t solsta = -1;
    ASSERT_EQ(hot->get_solsta(&solsta), SIM_RES_OK);
    EXPECT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_NEAR(engineobjective(*hot), engineobjective(*cold), 1e-9);
    if (on) EXPECT_LT(engineiterations(*hot), engineiterations(*cold));
    simtask_free(&hot, __FILE__, __LINE__);
  }

  // Another row count: the kept task does not fit.
  cache(1);
  simtask *other = simtask_create(task->sys, nullptr, nullptr, __FILE__, __LINE__, nullptr);
  ASSERT_EQ(other->new_problem(1, 1, 0, 1), SIM_RES_OK);
  const double zero = 0.0, one = 1.0;
  const int32_t row = 0;
  ASSERT_EQ(other->append_cons(1, &zero), SIM_RES_OK);
  ASSERT_EQ(other->append_var(1.0, 1, &row, &one, 1, 0.0, 1, 1.0, 1, 0, 1), SIM_RES_OK);
  simngtransformt *onerow = makerecord(task, 1, 0);
  ASSERT_EQ(zolmasimng_loadhotstart(task, onerow, other, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(tasksource(*other), 0);
  simtask_free(&other, __FILE__, __LINE__);
  simtask_free(&cold, __FILE__, __LINE__);
  zolmasimng_freetransform(task, &newrec);
  zolmasimng_freetransform(task, &onerow);
}

// The engine's result codes as responses; a failed precondition of an
// engine step is a fatal stop, which an exit function turns into a
// response that is never a success.
ZLMint32t exitwith(void *handle, const char *, ZLMint32t, const char *)
{
  ++*static_cast<int *>(handle);
  return 0;
}

TEST_F(SimngState, EngineResultCodes)
{
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_OK), 0);
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_SPACE), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_FINAL_SOLUTION), ZLM_RES_ERR_FINAL_SOLUTION);
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_INTERNAL), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_MISSING_STATE), ZLM_RES_ERR_INTERNAL);
  int calls = 0;
  ASSERT_EQ(ZLM_putexitfunc(env, exitwith, &calls), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(zolmasimng_simresponse(task, SIM_RES_ALG_PRECONDITION), ZLM_RES_ERR_INTERNAL);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(calls, 1);
  EXPECT_NE(out.find("Msg     : Reached SIM_RES_ALG_PRECONDITION\n"), std::string::npos);
}

void precondition()
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) std::exit(3);
  zolmasimng_simresponse(task, SIM_RES_ALG_PRECONDITION);
  std::exit(4);
}

TEST(SimngStateDeath, AFailedEnginePreconditionEndsTheProcess)
{
  EXPECT_EXIT(precondition(), testing::ExitedWithCode(255), "");
}

}  // namespace
