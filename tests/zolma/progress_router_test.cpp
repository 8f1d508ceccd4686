// Progress routers: the optimizer time and tick limits, the caller's
// progress callback and its stop answer, the map of internal codes.
#include "task_fixture.h"

#include "zolma/messages/zolmalog.h"

#include <cmath>
#include <limits>

namespace {

// A progress callback that records the codes it sees and answers a fixed
// value.
struct Recorder {
  // The codes stay in order of arrival, and the tests compare the whole list, so a callback made
  // too often fails them as surely as a missing one.
  std::vector<ZLMint32t> codes;
  ZLMint32t answer = 0;
  // Only the address is kept, so a test can check that the callback was given the task's own dinf
  // array.
  const ZLMrealt *douinf = nullptr;

  static ZLMint32t call(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *douinf,
                        const ZLMint32t *, const ZLMint64t *)
  {
    auto *r = static_cast<Recorder *>(handle);
    r->codes.push_back(code);
    r->douinf = douinf;
    return r->answer;
  }
};

class Router : public TaskTest {
protected:
  void SetUp() override
  {
    // The base set-up comes first because the stream link and the callback both need the task.
    TaskTest::SetUp();
    link(ZLM_STREAM_MSG, msg);
    ASSERT_EQ(ZLM_putcallbackfunc(task, Recorder::call, &rec), 0);
  }
  // Optimizer time and ticks so far, and their limits (negative: none).
  void state(double time, double ticks, double maxtime, double maxticks)
  {
    // The two measured items are written straight into the task's array, while the limits go
    // through the parameter setter.
    task->dinf[ZLM_DINF_OPTIMIZER_TIME] = time;
    task->dinf[ZLM_DINF_OPTIMIZER_TICKS] = ticks;
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, maxtime), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS, maxticks), 0);
  }

  Sink msg;
  Recorder rec;
};

// The general router tests this code against both limits; EXEMPT skips those tests there, though
// the linear optimizer's router still checks the ticks.
constexpr int32_t NONEXEMPT = ZLM_CALLBACK_BEGIN_PRIMAL_SIMPLEX;  // writes no log line
constexpr int32_t EXEMPT = ZLM_CALLBACK_END_PRIMAL_SIMPLEX;

TEST_F(Router, TimeLimitStopsBeforeTheCallbackWithItsMessage)
{
  // A limit of 0.0 is a real limit, since just a negative one means none, so 0.5 already exceeds
  // it.
  state(0.5, 0, 0.0, -1);
  EXPECT_EQ(zolmalog_logcallbackcode(task, NONEXEMPT), ZLM_RES_TRM_MAX_TIME);
  EXPECT_EQ(zolmalog_logcallbackcode_lo(task, NONEXEMPT), ZOLMALOG_STOP_TIME);
  // The limit is tested ahead of the callback, so neither stop reaches the recorder.
  EXPECT_TRUE(rec.codes.empty());
  EXPECT_EQ(msg.all(),
            "Maximum amount of time 0.00 is reached.\n"
            "Maximum amount of time 0.00 is reached.\n");

  // The router of internal codes measures the time itself, from the clock.
  msg.pieces.clear();
  sysenv_timerstart(task->sys, &task->optclock);
  // The start is moved back by 100000 milliseconds, so the elapsed time is clearly above the limit
  // of 0 even when the router reads the clock at once.
  task->optclock.ticks -= 1000000000;
  task->optclock.milliseconds -= 100000;
  EXPECT_EQ(zolmalog_logcallbackcode_drv(task, 84), ZOLMALOG_STOP_TIME);
  EXPECT_GT(task->dinf[ZLM_DINF_OPTIMIZER_TIME], 0.0);
  EXPECT_EQ(msg.all(), "Maximum amount of time 0.00 is reached.\n");
  EXPECT_TRUE(rec.codes.empty());
}

// End codes skip the limit tests (the linear optimizer's router still tests
// the ticks there); the callback then decides.
TEST_F(Router, ExemptEndCodesReachTheCallback)
{
  // Time and ticks are both at 10 against limits of 1, so an answer of 0 proves that the tests
  // were skipped and not merely passed.
  state(10, 10, 1, 1);
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_OPTIMIZER), 0);
  // A negative answer stops as well; CallbackStopsWithItsCodeInEachRouter does the same with 7.
  rec.answer = -1;
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_OPTIMIZER), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(rec.codes,
            (std::vector<ZLMint32t>{ZLM_CALLBACK_END_OPTIMIZER, ZLM_CALLBACK_END_OPTIMIZER}));
  EXPECT_EQ(rec.douinf, task->dinf);
  EXPECT_EQ(zolmalog_logcallbackcode_lo(task, EXEMPT), ZOLMALOG_STOP_TICKS);
  // END_CONCURRENT is an end code that is tested.
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_CONCURRENT), ZLM_RES_TRM_MAX_TIME);
}

struct LimitCase {
  const char *what;
  double time, ticks, maxtime, maxticks;
  int32_t code;
  int32_t general;  // answer of the general router
  int32_t lo;       // answer of the linear optimizer's router
};

// When time 3 exceeds 2 and ticks 11 exceed 10, the general router reports the time and the linear
// optimizer's router the ticks. A limit stops only when strictly exceeded, so NaN on either side
// lets the run go on.
TEST_F(Router, LimitAnswersOfBothRouters)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const LimitCase cases[] = {
      {"no limits", 1e9, 1e9, -1, -1, NONEXEMPT, 0, 0},
      {"equal does not stop", 2, 3, 2, 3, NONEXEMPT, 0, 0},
      {"NaN limit is none", 5, 5, nan, nan, NONEXEMPT, 0, 0},
      {"NaN item never exceeds", nan, nan, 1, 1, NONEXEMPT, 0, 0},
      {"ticks only", 0, 11, -1, 10, NONEXEMPT, ZLM_RES_TRM_MAX_TICKS, ZOLMALOG_STOP_TICKS},
      {"both: time first, ticks first", 3, 11, 2, 10, NONEXEMPT, ZLM_RES_TRM_MAX_TIME,
       ZOLMALOG_STOP_TICKS},
      {"both at an exempt code", 3, 11, 2, 10, EXEMPT, 0, ZOLMALOG_STOP_TICKS},
  };
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.what);
    state(c.time, c.ticks, c.maxtime, c.maxticks);
    EXPECT_EQ(zolmalog_logcallbackcode(task, c.code), c.general);
    EXPECT_EQ(zolmalog_logcallbackcode_lo(task, c.code), c.lo);
  }
}

TEST_F(Router, CallbackStopsWithItsCodeInEachRouter)
{
  state(0, 0, -1, -1);
  rec.answer = 7;
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER),
            ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(zolmalog_logcallbackcode_lo(task, ZLM_CALLBACK_INTPNT), ZOLMALOG_STOP_CALLBACK);
  // Internal code 13 reaches the callback as UPDATE_BI_PRIMAL, and 200, which has no public code
  // of its own, as HEARTBEAT.
  EXPECT_EQ(zolmalog_logcallbackcode_drv(task, 13), ZOLMALOG_STOP_CALLBACK);
  EXPECT_EQ(zolmalog_logcallbackcode_drv(task, 200), ZOLMALOG_STOP_CALLBACK);
  // This call hands back the callback's own answer, 7, where the routers turn it into a stop code.
  EXPECT_EQ(zolmalog_callback(task, ZLM_CALLBACK_NEW_INT_MIO), 7);
  EXPECT_EQ(rec.codes, (std::vector<ZLMint32t>{ZLM_CALLBACK_BEGIN_OPTIMIZER, ZLM_CALLBACK_INTPNT,
                                               ZLM_CALLBACK_UPDATE_BI_PRIMAL,
                                               ZLM_CALLBACK_HEARTBEAT, ZLM_CALLBACK_NEW_INT_MIO}));
  // Without a callback every router goes on.
  ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
  EXPECT_EQ(zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER), 0);
  EXPECT_EQ(zolmalog_callback(task, ZLM_CALLBACK_NEW_INT_MIO), 0);
}

// Codes with no public counterpart, such as the gaps at 18 and 69, 88 just past IM_SIMPLEX and the
// negative -1, map to the heartbeat.
TEST(RouterMap, InternalCodesToPublicCodes)
{
  const std::pair<int32_t, int32_t> cases[] = {
      {0, ZLM_CALLBACK_BEGIN_INTPNT},
      {3, ZLM_CALLBACK_INTPNT},
      {7, ZLM_CALLBACK_CONIC},
      {17, ZLM_CALLBACK_END_BI_DUAL},
      {18, ZLM_CALLBACK_HEARTBEAT},
      {27, ZLM_CALLBACK_END_BI},
      {43, ZLM_CALLBACK_BEGIN_PRESOLVE},
      {49, ZLM_CALLBACK_END_PRESOLVE},
      {55, ZLM_CALLBACK_UPDATE_PRIMAL_SIMPLEX},
      {61, ZLM_CALLBACK_END_DUAL_SIMPLEX},
      {68, ZLM_CALLBACK_BEGIN_BI_OPTIMIZER},
      {69, ZLM_CALLBACK_HEARTBEAT},
      {70, ZLM_CALLBACK_END_BI_OPTIMIZER},
      {87, ZLM_CALLBACK_IM_SIMPLEX},
      {88, ZLM_CALLBACK_HEARTBEAT},
      {-1, ZLM_CALLBACK_HEARTBEAT},
  };
  for (const auto &[internal, code] : cases)
    EXPECT_EQ(zolmalog_internalcode(internal), code) << internal;
}

TEST_F(Router, HeartbeatTest)
{
  state(0, 0, 5, 100);
  int32_t stop = ZOLMALOG_STOP_TICKS;
  // Both limits are exceeded here, yet a stop that is already set is kept, and the callback is not
  // called.
  zolmalog_checklimits(task, 10, 1000, &stop);
  EXPECT_EQ(stop, ZOLMALOG_STOP_TICKS);
  EXPECT_TRUE(rec.codes.empty());

  // The last row exceeds both limits and has the callback answer 1: the callback's stop wins. With
  // answer 0 the same numbers give the time, which goes before the ticks.
  const struct {
    double time, ticks;
    ZLMint32t answer;
    int32_t stop;
  } cases[] = {{1, -1, 0, ZOLMALOG_GO_ON},
               {6, 1000, 0, ZOLMALOG_STOP_TIME},
               {1, 101, 0, ZOLMALOG_STOP_TICKS},
               {6, 1000, 1, ZOLMALOG_STOP_CALLBACK}};
  for (const auto &c : cases) {
    rec.answer = c.answer;
    stop = ZOLMALOG_GO_ON;
    zolmalog_checklimits(task, c.time, c.ticks, &stop);
    EXPECT_EQ(stop, c.stop);
  }
  // One heartbeat for each of the four cases, including those stopped by a limit; the first call,
  // with its stop already set, added none.
  EXPECT_EQ(rec.codes, std::vector<ZLMint32t>(4, ZLM_CALLBACK_HEARTBEAT));
  // Unlike the routers, this check writes no message when a limit is reached.
  EXPECT_EQ(msg.all(), "");
}

}  // namespace
