// Life cycles of environments and tasks: the global environment, deletion
// with living tasks and with collection (also by tasks deleted from several
// threads at once), creation under an allocation limit
// at every step, the state of a new task, and the guard against a null task.
#include "task_fixture.h"

#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmastrm.h"

#include <barrier>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// The callers append "/name" to the result, so the directory is given without a trailing slash. A
// variable that is set but empty is used as it stands; "/tmp" stands in only when the variable is
// unset.
std::string tmpdir()
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return dir ? dir : "/tmp";
}

// Reads the whole file through its stream buffer. A file that can't be opened gives an empty
// string instead of an error, so a missing file shows up in the callers as a failed comparison or
// search.
std::string readfile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GlobalEnvironment, MadeAtLoadAndNeverDeletedByHandle)
{
  zlmenvt *global = zolmaenv_getglobalenv();
  ASSERT_NE(global, nullptr);

  // A null environment in the creation call selects the global one, which the pointer comparison
  // below confirms.
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeemptytask(nullptr, &task), 0);
  ZLMenv_t env = nullptr;
  EXPECT_EQ(ZLM_getenv(task, &env), 0);
  EXPECT_EQ(env, global);

  // Deletion answers 0 but leaves both the global environment and the handle as they were, whereas
  // the handle of an ordinary environment becomes null once it is deleted.
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
  EXPECT_EQ(env, global);
  // Collection can't be switched on for the global environment: the request is accepted with code
  // 0 while the collect flag stays 0. A null environment gets the same answer.
  EXPECT_EQ(ZLM_enablegarcolenv(env), 0);
  EXPECT_EQ(global->collect, 0);
  EXPECT_EQ(ZLM_enablegarcolenv(nullptr), 0);
  // The task is still usable.
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 3), 0);
  EXPECT_EQ(ZLM_deletetask(&task), 0);
  EXPECT_EQ(task, nullptr);
}

// Finalizing and making the global environment again: ZOLMA_SYS_NUM_CORES
// is read only when no global environment exists.
TEST(GlobalEnvironment, FinalizeAndThreadCountFromTheProcessEnvironment)
{
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeemptytask(nullptr, &task), 0);
  // A living task blocks finalization, and the environment stays in place. The same call succeeds
  // once the task is deleted.
  EXPECT_EQ(ZLM_globalenvfinalize(), ZLM_RES_ERR_LIVING_TASKS);
  EXPECT_NE(zolmaenv_getglobalenv(), nullptr);
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_globalenvfinalize(), 0);
  EXPECT_EQ(zolmaenv_getglobalenv(), nullptr);

  // With no global environment, a null argument has nothing to fall back on, so these calls answer
  // ZLM_RES_ERR_NULL_ENV. Outputs are still written on failure: num starts at -1 and comes back as
  // 0.
  EXPECT_EQ(ZLM_putexitfunc(nullptr, nullptr, nullptr), ZLM_RES_ERR_NULL_ENV);
  EXPECT_EQ(ZLM_makeemptytask(nullptr, &task), ZLM_RES_ERR_NULL_ENV);
  EXPECT_EQ(task, nullptr);
  ZLMint32t num = -1;
  EXPECT_EQ(ZLM_getsymbcondim(nullptr, &num, nullptr), ZLM_RES_ERR_NULL_ENV);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(ZLM_echoenv(nullptr, ZLM_STREAM_LOG, "x\n"), ZLM_RES_ERR_NULL_ENV);

  // A value below 1 or without a number gives one thread, and leading blanks are skipped. The last
  // entry matters beyond the loop, because the checks after it rely on the global environment
  // being left with 12 threads.
  struct Case {
    const char *value;
    int32_t threads;
  } cases[] = {{"8", 8}, {"0", 1}, {"1", 1}, {"-3", 1}, {"abc", 1}, {" 12", 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    setenv("ZOLMA_SYS_NUM_CORES", c.value, 1);
    // From the second pass on, a global environment from the pass before still exists. The call
    // has to put a new one in its place for the new value to show in the count.
    ASSERT_EQ(ZLM_globalenvinitialize(-1, nullptr), 0);
    EXPECT_EQ(sysenv_getnumthreads(zolmaenv_getglobalenv()->sys), c.threads);
  }
  // Later environments take the global one's count, whatever the variable says.
  setenv("ZOLMA_SYS_NUM_CORES", "5", 1);
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(sysenv_getnumthreads(env->sys), 12);

  // The threads of the mixed-integer optimizer: the parameter, else the
  // environment's count capped at 32.
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ZLMint32t threads = 0;
  EXPECT_EQ(ZLM_getmionumthreads(task, &threads), 0);
  EXPECT_EQ(threads, 12);
  // The count is written straight into the environment to get past the cap: 12 was returned
  // unchanged, while 64 comes back as 32.
  env->sys->platform.numthreads = 64;
  EXPECT_EQ(ZLM_getmionumthreads(task, &threads), 0);
  EXPECT_EQ(threads, 32);
  // The cap applies to the environment's count only, so a parameter of 40 is returned as 40.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 40), 0);
  EXPECT_EQ(ZLM_getmionumthreads(task, &threads), 0);
  EXPECT_EQ(threads, 40);
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_deleteenv(&env), 0);

  // The variable is removed before the global environment is made once more, so that tests running
  // later in this process don't inherit a count from this one. The last call shows that a null
  // environment is accepted again.
  unsetenv("ZOLMA_SYS_NUM_CORES");
  ASSERT_EQ(ZLM_globalenvinitialize(-1, nullptr), 0);
  EXPECT_EQ(ZLM_putexitfunc(nullptr, nullptr, nullptr), 0);
}

TEST(EnvironmentDeletion, RefusedWhileTasksLiveAndKeepsItsChannels)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  EXPECT_EQ(env->tasksmade, 0);
  EXPECT_EQ(env->exitfunc, nullptr);
  EXPECT_EQ(env->collect, 0);
  const std::string path = tmpdir() + "/refused_env.txt";
  ASSERT_EQ(ZLM_linkfiletoenvstream(env, ZLM_STREAM_LOG, path.c_str(), 0), 0);
  Sink sink;
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_MSG, &sink, Sink::receive), 0);

  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  // Deletion works on a copy of the handle, since success sets the handle it is given to null and
  // env is still needed for comparison.
  ZLMenv_t handle = env;
  EXPECT_EQ(ZLM_deleteenv(&handle), ZLM_RES_ERR_LIVING_TASKS);
  EXPECT_EQ(handle, env);

  // The refusal leaves the outputs linked.
  EXPECT_EQ(ZLM_echoenv(env, ZLM_STREAM_MSG, "after %d\n", 1), 0);
  EXPECT_EQ(sink.all(), "after 1\n");
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  EXPECT_EQ(ZLM_deleteenv(&handle), 0);
  EXPECT_EQ(handle, nullptr);
  // The file is linked to the log stream, yet it holds the text sent to the message stream, so the
  // log's outputs receive messages too. It is read only after the deletion, when the environment
  // can no longer hold back output.
  EXPECT_EQ(readfile(path), "after 1\n");
}

TEST(EnvironmentDeletion, CollectedWithItsLastTask)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  ASSERT_EQ(ZLM_enablegarcolenv(env), 0);
  Sink sink;
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_LOG, &sink, Sink::receive), 0);
  ZLMtask_t first = nullptr, second = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &first), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &second), 0);

  ZLMenv_t handle = env;
  // With collection enabled, living tasks no longer make the deletion fail. It answers 0 and
  // records the request in deletepending, and the handle stays set because the environment still
  // exists.
  EXPECT_EQ(ZLM_deleteenv(&handle), 0);
  EXPECT_EQ(handle, env);
  EXPECT_EQ(env->deletepending, 1);
  // Still usable; a line without its end waits in the buffer until the
  // deletion asked for again by each task deletion flushes it.
  EXPECT_EQ(ZLM_echoenv(env, ZLM_STREAM_LOG, "pending"), 0);
  EXPECT_TRUE(sink.pieces.empty());
  ASSERT_EQ(ZLM_deletetask(&first), 0);
  EXPECT_EQ(sink.all(), "pending");
  EXPECT_EQ(env->deletepending, 1);
  // The last task takes the environment with it, which passes the rest on.
  EXPECT_EQ(ZLM_echoenv(env, ZLM_STREAM_LOG, " tail"), 0);
  // From here on env points to a deleted environment and must not be used, so only the sink is
  // inspected and there is no ZLM_deleteenv at the end.
  ASSERT_EQ(ZLM_deletetask(&second), 0);
  EXPECT_EQ(sink.all(), "pending tail");
}

// The tasks of a collecting environment deleted from several threads at
// once: the last one to go takes the environment with it, exactly once,
// and the pending text reaches the log once.
TEST(EnvironmentDeletion, CollectedOnceWhenItsTasksGoFromSeveralThreads)
{
  constexpr int kThreads = 8;
  // One round might happen to run the deletions one after another, so the race is repeated with a
  // fresh environment and sink each time.
  for (int round = 0; round < 100; ++round) {
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
    ASSERT_EQ(ZLM_enablegarcolenv(env), 0);
    Sink sink;
    ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_LOG, &sink, Sink::receive), 0);
    std::vector<ZLMtask_t> tasks(kThreads);
    for (ZLMtask_t &t : tasks) ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ZLMenv_t handle = env;
    ASSERT_EQ(ZLM_deleteenv(&handle), 0);
    ASSERT_EQ(ZLM_echoenv(env, ZLM_STREAM_LOG, "pending"), 0);
    // The barrier holds each thread until all eight have arrived, so that the deletions overlap
    // instead of following the order in which the threads were started.
    std::barrier start(kThreads);
    // Each thread writes only its own element, so no lock is needed. The initial -1 can't be
    // mistaken for success.
    std::vector<ZLMrescodee> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
      threads.emplace_back([&, k] {
        start.arrive_and_wait();
        results[k] = ZLM_deletetask(&tasks[k]);
      });
    // All threads must be joined before the results and the sink are read, and before the sink
    // goes out of scope, since the environment writes to it during the deletions.
    for (std::thread &t : threads) t.join();
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(results[k], 0) << round << " " << k;
    EXPECT_EQ(sink.all(), "pending") << round;
  }
}

// Every allocation step of a creation is made to fail in turn: the result
// is ZLM_RES_ERR_SPACE with a null handle, nothing leaks (memory-debug mode
// would turn a leak into ZLM_RES_ERR_SPACE_LEAKING) and no task is counted.
TEST(CreationUnderAllocationLimit, EnvironmentFailsCleanlyAtEveryStep)
{
  int32_t failures = 0;
  // The limit grows by one per pass until a creation succeeds, so the point of failure moves
  // forward through the whole creation.
  for (int64_t limit = 0;; ++limit) {
    // The handle starts as a non-null dummy address that is never followed, so finding null
    // afterwards proves that the failed call wrote it.
    ZLMenv_t env = reinterpret_cast<ZLMenv_t>(&failures);
    const ZLMrescodee r = ZLM_makeenvdebug(&env, limit, "");
    if (r == 0) {
      EXPECT_EQ(ZLM_deleteenv(&env), 0);
      break;
    }
    ASSERT_EQ(r, ZLM_RES_ERR_SPACE) << limit;
    EXPECT_EQ(env, nullptr);
    // The bound ends the test if creation never succeeds, however far the limit is raised.
    ASSERT_LT(++failures, 10000);
  }
  // Without this check the test would also pass if the limit had no effect and the first attempt
  // succeeded.
  EXPECT_GT(failures, 5);
}

TEST(CreationUnderAllocationLimit, TaskFailsCleanlyAtEveryStep)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  int32_t failures = 0;
  for (int64_t limit = 0;; ++limit) {
    // Only the task creation runs under the limit. It is put back to -1 straight after the call,
    // before the checks and deletions that use the same environment.
    env->sys->mm->alloclimit = limit;
    ZLMtask_t task = reinterpret_cast<ZLMtask_t>(&failures);
    const ZLMrescodee r = ZLM_maketask(env, 2, 3, &task);
    env->sys->mm->alloclimit = -1;
    if (r == 0) {
      EXPECT_EQ(task->maxnumcon, 2);
      EXPECT_EQ(task->maxnumvar, 3);
      EXPECT_EQ(ZLM_deletetask(&task), 0);
      break;
    }
    ASSERT_EQ(r, ZLM_RES_ERR_SPACE) << limit;
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(zolmaenv_livingtasks(env), 0);
    ASSERT_LT(++failures, 10000);
  }
  EXPECT_GT(failures, 10);
  // The counter includes failed attempts, unlike the number of living tasks, which stays 0 after
  // each failure. With 12 failures, for example, the one success brings it to 13.
  EXPECT_EQ(env->tasksmade, failures + 1);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

TEST(TaskCreation, SerialNumbersAndMemoryDebugLogs)
{
  const std::string base = tmpdir() + "/dbg";
  ZLMenv_t env = nullptr;
  // A non-empty name makes the environment write its memory log to base.env.txt and each task to
  // base.N.task.txt, where N is the serial number, counted from 0 within the environment. The logs
  // are read after everything is deleted.
  ASSERT_EQ(ZLM_makeenv(&env, base.c_str()), 0);
  ZLMtask_t tasks[3] = {};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &tasks[k]), 0);
    EXPECT_EQ(tasks[k]->serial, k);
  }
  for (ZLMtask_t &t : tasks) EXPECT_EQ(ZLM_deletetask(&t), 0);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
  EXPECT_NE(readfile(base + ".env.txt").find("Header: ZOLMA memory debugging."), std::string::npos);
  for (int k = 0; k < 3; ++k)
    EXPECT_NE(readfile(base + "." + std::to_string(k) + ".task.txt")
                  .find("Header: ZOLMA memory task debugging."),
              std::string::npos)
        << k;
}

TEST(TaskCreation, LeakedBlockIsReportedAtDeletion)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  // The block is never freed, so deleting the task reports the leak. The leak is charged to the
  // task alone: deleting the environment afterwards still answers 0.
  EXPECT_NE(deliberateleak(ZLM_callocdbgtask(task, 1, 8, "f.c", 7)), nullptr);
  EXPECT_EQ(ZLM_deletetask(&task), ZLM_RES_ERR_SPACE_LEAKING);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

class NewTask : public TaskTest {};

TEST_F(NewTask, HoldsTheDefaultsAndNothingElse)
{
  EXPECT_EQ(task->env, env);
  EXPECT_EQ(task->numcon + task->numvar + task->numcone + task->numbarvar, 0);
  EXPECT_STREQ(task->taskname, "");
  EXPECT_EQ(task->logready, 1);
  EXPECT_EQ(task->atruncatetol, 1e-12);
  EXPECT_EQ(env->tasksmade, 1);
  // Both outputs start non-null, so the null values below must have been written by the call.
  zlmprogressfunc func = reinterpret_cast<zlmprogressfunc>(&env);
  void *handle = &env;
  EXPECT_EQ(ZLM_getcallbackfunc(task, &func, &handle), 0);
  EXPECT_EQ(func, nullptr);
  EXPECT_EQ(handle, nullptr);
  const LastResponse last = lastresponse(task);
  EXPECT_EQ(last.code, 0);
  EXPECT_EQ(last.length, 0);
  EXPECT_EQ(last.message, "");
  // Index 133 is the last valid one for double items, as 134 is refused below.
  for (ZLMint32t k : {0, 100, 133}) {
    double d = -1;
    EXPECT_EQ(ZLM_getdouinf(task, k, &d), 0);
    EXPECT_EQ(d, 0.0);
  }
  ZLMint32t i = -1;
  ZLMint64t l = -1;
  EXPECT_EQ(ZLM_getintinf(task, 137, &i), 0);
  EXPECT_EQ(ZLM_getlintinf(task, 27, &l), 0);
  // Both values start at -1, so a sum of 0 shows that each call wrote its output.
  EXPECT_EQ(i + l, 0);
  // The index is checked before the output pointer is used, so the null pointer doesn't change the
  // answer.
  EXPECT_EQ(ZLM_getdouinf(task, 134, nullptr), ZLM_RES_ERR_INF_DOU_INDEX);
  EXPECT_EQ(lastresponse(task).message, "The double information index 134 is out of range.\n");
  EXPECT_EQ(ZLM_getintinf(task, -1, &i), ZLM_RES_ERR_INF_INT_INDEX);
  EXPECT_EQ(ZLM_getlintinf(task, 28, &l), ZLM_RES_ERR_INF_LINT_INDEX);
}

TEST_F(NewTask, CallbackAndRemoteHost)
{
  auto progress = [](ZLMtask_t, void *, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *) -> ZLMint32t { return 0; };
  int h = 0;
  ASSERT_EQ(ZLM_putcallbackfunc(task, progress, &h), 0);
  zlmprogressfunc func = nullptr;
  void *handle = nullptr;
  EXPECT_EQ(ZLM_getcallbackfunc(task, &func, &handle), 0);
  EXPECT_EQ(func, progress);
  EXPECT_EQ(handle, &h);
  // A null function removes the callback, but the handle passed with it is still stored and
  // returned.
  ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, &h), 0);
  EXPECT_EQ(ZLM_getcallbackfunc(task, &func, &handle), 0);
  EXPECT_EQ(func, nullptr);
  EXPECT_EQ(handle, &h);

  char host[64];
  ASSERT_EQ(ZLM_putquorvanehost(task, "example.org:30080"), 0);
  ASSERT_EQ(ZLM_getstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, sizeof host, nullptr, host), 0);
  EXPECT_STREQ(host, "example.org:30080");
  // A null host and an empty one both clear the parameter. The cast gives the two list elements a
  // common type, which the loop needs to deduce one.
  for (const char *none : {static_cast<const char *>(nullptr), ""}) {
    ASSERT_EQ(ZLM_putquorvanehost(task, none), 0);
    ASSERT_EQ(ZLM_getstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, sizeof host, nullptr, host), 0);
    EXPECT_STREQ(host, "");
  }
}

TEST_F(NewTask, ResizeRefusesNegativeCapacities)
{
  EXPECT_EQ(ZLM_resizetask(task, 4, 5, 1, 10, 10), 0);
  EXPECT_EQ(task->maxnumcon, 4);
  EXPECT_EQ(task->maxnumvar, 5);
  // Each call below makes one capacity negative and leaves the others at 0, so the code returned
  // can come only from that argument.
  EXPECT_EQ(ZLM_resizetask(task, -1, 0, 0, 0, 0), ZLM_RES_ERR_MAXNUMCON);
  EXPECT_EQ(ZLM_resizetask(task, 0, -2, 0, 0, 0), ZLM_RES_ERR_MAXNUMVAR);
  // The message quotes the number of variables in use, which is 0, and not the capacity of 5 set
  // above.
  EXPECT_EQ(lastresponse(task).message,
            "Too small maximum number of variables -2 is specified. Currently, the number of "
            "variables is 0.\n");
  EXPECT_EQ(ZLM_resizetask(task, 0, 0, -1, 0, 0), ZLM_RES_ERR_MAXNUMCONE);
  EXPECT_EQ(ZLM_resizetask(task, 0, 0, 0, -1, 0), ZLM_RES_ERR_TOO_SMALL_MAXNUMANZ);
  EXPECT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, -1), ZLM_RES_ERR_MAXNUMQNZ);
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, -1, 0, &t), ZLM_RES_ERR_MAXNUMCON);
  EXPECT_EQ(t, nullptr);
  // The one living task is the fixture's; the refused creation adds none.
  EXPECT_EQ(zolmaenv_livingtasks(env), 1);
}

// Every exported function that takes a task answers a null task with
// ZLM_RES_ERR_NULL_TASK and touches nothing.
TEST(NullTask, EveryFunctionRefusesIt)
{
  ZLMtask_t none = nullptr;
  char buffer[ZLM_MAX_STR_LEN];
  ZLMint32t i32 = 0;
  ZLMint64t i64 = 0;
  double d = 0;
  // Each entry pairs a name with a call, and the name is printed on failure to tell which function
  // broke the rule. A new exported function that takes a task needs an entry here to be covered.
  const std::vector<std::pair<const char *, std::function<ZLMrescodee()>>> calls = {
      {"getlasterror", [&] { return ZLM_getlasterror(none, &i32, 10, &i32, buffer); }},
      {"getlasterror64", [&] { return ZLM_getlasterror64(none, &i32, 10, &i64, buffer); }},
      {"putresponsefunc", [&] { return ZLM_putresponsefunc(none, nullptr, nullptr); }},
      {"getdouinf", [&] { return ZLM_getdouinf(none, 0, &d); }},
      {"getintinf", [&] { return ZLM_getintinf(none, 0, &i32); }},
      {"getlintinf", [&] { return ZLM_getlintinf(none, 0, &i64); }},
      {"echotask", [&] { return ZLM_echotask(none, 0, "x\n"); }},
      {"unlinkfuncfromtaskstream", [&] { return ZLM_unlinkfuncfromtaskstream(none, 0); }},
      {"linkfiletotaskstream", [&] { return ZLM_linkfiletotaskstream(none, 0, "x", 0); }},
      {"linkfunctotaskstream", [&] { return ZLM_linkfunctotaskstream(none, 0, nullptr, nullptr); }},
      {"getenv", [&] {
         ZLMenv_t e = nullptr;
         return ZLM_getenv(none, &e);
       }},
      {"resetparameters", [&] { return ZLM_resetparameters(none); }},
      {"putintparam", [&] { return ZLM_putintparam(none, 0, 0); }},
      {"getstrparam", [&] { return ZLM_getstrparam(none, 0, 10, &i32, buffer); }},
      {"putparam", [&] { return ZLM_putparam(none, "ZLM_IPAR_LOG", "1"); }},
      {"getmemusagetask", [&] { return ZLM_getmemusagetask(none, &i64, &i64); }},
      {"resizetask", [&] { return ZLM_resizetask(none, 0, 0, 0, 0, 0); }},
      {"puttaskname", [&] { return ZLM_puttaskname(none, "t"); }},
      {"probtypetostr", [&] { return ZLM_probtypetostr(none, 0, buffer); }},
      {"bktostr", [&] { return ZLM_bktostr(none, 0, buffer); }},
      {"strtosk", [&] { return ZLM_strtosk(none, "BS", &i32); }},
      {"getsymbcon", [&] { return ZLM_getsymbcon(none, 0, 10, buffer, &i32); }},
      {"putcallbackfunc", [&] { return ZLM_putcallbackfunc(none, nullptr, nullptr); }},
      {"getmionumthreads", [&] { return ZLM_getmionumthreads(none, &i32); }},
  };
  for (const auto &[name, call] : calls) EXPECT_EQ(call(), ZLM_RES_ERR_NULL_TASK) << name;
  // The pointer starts at the buffer to show that this call sets its output to null even when it
  // refuses the task.
  char *copy = buffer;
  EXPECT_EQ(ZLM_getstrparamal(none, 0, 0, &copy), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(copy, nullptr);
  // Deletion is the exception to the rule: a null task, or a null pointer to the handle, counts as
  // already deleted and gives 0. The allocator returns no code, so it answers with a null block.
  EXPECT_EQ(ZLM_deletetask(&none), 0);
  EXPECT_EQ(ZLM_deletetask(nullptr), 0);
  EXPECT_EQ(ZLM_calloctask(none, 1, 8), nullptr);
}

TEST(EnvironmentMemory, StrdupAndFree)
{
  EXPECT_EQ(ZLM_strdup(nullptr, "abc"), nullptr);
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  // The copy is allocated from the environment's memory, so it goes back through ZLM_freeenv with
  // the same environment, before that is deleted. A null environment or a null string gives null
  // instead of a copy.
  char *copy = ZLM_strdup(env, "abc");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  EXPECT_EQ(ZLM_strdup(env, nullptr), nullptr);
  ZLM_freeenv(env, copy);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

}  // namespace
