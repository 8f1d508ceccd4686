// Progress routers (see zolmalog.h): at each callback code the code's log
// lines, then the optimizer time and tick limits, then the caller's progress
// callback. The limits are ZLM_DPAR_OPTIMIZER_MAX_TIME against
// ZLM_DINF_OPTIMIZER_TIME and ZLM_DPAR_OPTIMIZER_MAX_TICKS against
// ZLM_DINF_OPTIMIZER_TICKS; a limit stops when it is at least 0 and the item
// is greater than it, so NaN on either side never stops.
#include "zolma/messages/zolmalog.h"

#include <cstdint>
#include <initializer_list>

#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

// Takes a progress code through the log lines, the limit tests and the caller's callback, in an
// order that each entry point fixes for itself. zolmalog_logcallbackcode answers with ZLM_RES_
// codes, while the _lo and _drv variants and the two check functions use ZOLMALOG_ stop reasons.
// The routers share the task's dinf items, so the time test is only as fresh as the last
// zolmalog_updateoptimizertime; _drv refreshes it itself, the others test what they find. Internal
// codes become public ones before the exemption test and the callback see them.
constexpr int32_t EXEMPT_FIRST = ZLM_CALLBACK_END_BI;

// The end codes that skip the limit tests, one bit per code from
// ZLM_CALLBACK_END_BI (57) to ZLM_CALLBACK_END_WRITE (110).
constexpr uint64_t exemptmask(std::initializer_list<int32_t> codes)
{
  uint64_t mask = 0;
  // The shift is defined only for codes 0 to 63 above EXEMPT_FIRST: 57 sets bit 0 and 110 sets bit
  // 53. As EXEMPT is constexpr, a listed code outside that range does not compile.
  for (int32_t c : codes) mask |= uint64_t{1} << (c - EXEMPT_FIRST);
  return mask;
}

constexpr uint64_t EXEMPT = exemptmask({
    ZLM_CALLBACK_END_BI, ZLM_CALLBACK_END_BI_DUAL, ZLM_CALLBACK_END_BI_PRIMAL,
    ZLM_CALLBACK_END_CONIC, ZLM_CALLBACK_END_DUAL_SENSITIVITY, ZLM_CALLBACK_END_DUAL_SETUP_BI,
    ZLM_CALLBACK_END_DUAL_SIMPLEX, ZLM_CALLBACK_END_DUAL_SIMPLEX_BI, ZLM_CALLBACK_END_INFEAS_ANA,
    ZLM_CALLBACK_END_INTPNT, ZLM_CALLBACK_END_MIO, ZLM_CALLBACK_END_OPTIMIZER,
    ZLM_CALLBACK_END_PRESOLVE, ZLM_CALLBACK_END_PRIMAL_REPAIR,
    ZLM_CALLBACK_END_PRIMAL_SENSITIVITY, ZLM_CALLBACK_END_PRIMAL_SETUP_BI,
    ZLM_CALLBACK_END_PRIMAL_SIMPLEX, ZLM_CALLBACK_END_PRIMAL_SIMPLEX_BI,
    ZLM_CALLBACK_END_QCQO_REFORMULATE, ZLM_CALLBACK_END_READ, ZLM_CALLBACK_END_SIMPLEX,
    ZLM_CALLBACK_END_SIMPLEX_BI, ZLM_CALLBACK_END_WRITE,
});

// Short names keep the table below aligned by position; H fills the internal codes that have no
// public code of their own.
constexpr int32_t H = ZLM_CALLBACK_HEARTBEAT;
constexpr int32_t UPS = ZLM_CALLBACK_UPDATE_PRIMAL_SIMPLEX;
constexpr int32_t UDS = ZLM_CALLBACK_UPDATE_DUAL_SIMPLEX;
constexpr int32_t IMS = ZLM_CALLBACK_IM_SIMPLEX;

// Public code of each internal progress code 0 to 87.
constexpr int32_t kInternal[ZOLMALOG_MAX_INTERNAL + 1] = {
    ZLM_CALLBACK_BEGIN_INTPNT, ZLM_CALLBACK_BEGIN_INTPNT_SETUP, ZLM_CALLBACK_END_INTPNT_SETUP,
    ZLM_CALLBACK_INTPNT, ZLM_CALLBACK_END_INTPNT,                                      // 0-4
    ZLM_CALLBACK_BEGIN_CONIC, ZLM_CALLBACK_CONIC, ZLM_CALLBACK_CONIC,
    ZLM_CALLBACK_END_CONIC,                                                            // 5-8
    ZLM_CALLBACK_BEGIN_BI, ZLM_CALLBACK_BEGIN_BI_INITIALIZE, ZLM_CALLBACK_END_BI_INITIALIZE,
    ZLM_CALLBACK_BEGIN_BI_PRIMAL, ZLM_CALLBACK_UPDATE_BI_PRIMAL, ZLM_CALLBACK_END_BI_PRIMAL,
    ZLM_CALLBACK_BEGIN_BI_DUAL, ZLM_CALLBACK_UPDATE_BI_DUAL, ZLM_CALLBACK_END_BI_DUAL,  // 9-17
    H, H, H, H, H, H, H, H, H,                                                         // 18-26
    ZLM_CALLBACK_END_BI, ZLM_CALLBACK_BEGIN_FOLDING, ZLM_CALLBACK_END_FOLDING,        // 27-29
    H, H, H, H, H, H, H, H, H, H, H, H, H,                                             // 30-42
    ZLM_CALLBACK_BEGIN_PRESOLVE, H, H, H, H, ZLM_CALLBACK_UPDATE_PRESOLVE,
    ZLM_CALLBACK_END_PRESOLVE,                                                         // 43-49
    ZLM_CALLBACK_BEGIN_SIMPLEX, ZLM_CALLBACK_END_SIMPLEX, ZLM_CALLBACK_BEGIN_PRIMAL_SIMPLEX,
    UPS, UPS, UPS, ZLM_CALLBACK_END_PRIMAL_SIMPLEX, ZLM_CALLBACK_BEGIN_DUAL_SIMPLEX,
    UDS, UDS, UDS, ZLM_CALLBACK_END_DUAL_SIMPLEX,                                      // 50-61
    H, H, H, H, H, H,                                                                  // 62-67
    ZLM_CALLBACK_BEGIN_BI_OPTIMIZER, H, ZLM_CALLBACK_END_BI_OPTIMIZER,                // 68-70
    H, H, H, H, H, H, H, H, H, H, H, H, H,                                             // 71-83
    IMS, IMS, IMS, IMS,                                                                // 84-87
};

double dinf(const zlmtaskt *task, int32_t item) { return task->dinf[item]; }
double dpar(const zlmtaskt *task, int32_t param) { return zolmatask_getdou(task, param); }

// Reaching the limit exactly goes on: with limit 10.0, a value of 10.0 passes and 10.5 stops.
// Limit 0.0 stops at the first positive value, and a negative limit switches the test off.
bool exceeds(double value, double limit) { return limit >= 0.0 && value > limit; }

bool timeexceeded(const zlmtaskt *task)
{
  return exceeds(dinf(task, ZLM_DINF_OPTIMIZER_TIME), dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TIME));
}

bool ticksexceeded(const zlmtaskt *task)
{
  return exceeds(dinf(task, ZLM_DINF_OPTIMIZER_TICKS), dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS));
}

void timemessage(zlmtaskt *task)
{
  // Prints the limit, not the time used: a limit of 12.5 gives "12.50" however late the test came.
  ZLM_echotask(task, ZLM_STREAM_MSG, "Maximum amount of time %.2f is reached.\n",
               dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TIME));
}

}  // namespace

int32_t zolmalog_callback(zlmtaskt *task, int32_t code)
{
  const zlmprogressfunc func = task->progressfunc;
  if (!func) return 0;
  // The scope object lives until the callback has returned, because the result is computed before
  // the scope is destroyed. Without a callback no scope is opened.
  const zolmatask_callbackscope scope(task);
  return func(task, task->progresshandle, code, task->dinf, task->iinf, task->liinf);
}

bool zolmalog_limitexempt(int32_t code)
{
  // Widened to 64 bits so that the subtraction cannot overflow for a very negative code. The range
  // test then keeps the shift valid: code 56 gives -1 and is not exempt.
  const int64_t bit = static_cast<int64_t>(code) - EXEMPT_FIRST;
  return bit >= 0 && bit < 64 && ((EXEMPT >> bit) & 1) != 0;
}

int32_t zolmalog_testlimits(zlmtaskt *task, int32_t code)
{
  if (zolmalog_limitexempt(code)) return ZLM_RES_OK;
  // Time comes before ticks, so when both are exceeded the answer is ZLM_RES_TRM_MAX_TIME. Only
  // the time stop writes a message.
  if (timeexceeded(task)) {
    timemessage(task);
    return ZLM_RES_TRM_MAX_TIME;
  }
  if (ticksexceeded(task)) return ZLM_RES_TRM_MAX_TICKS;
  return ZLM_RES_OK;
}

int32_t zolmalog_logcallbackcode(zlmtaskt *task, int32_t code)
{
  zolmalog_publiclines(task, code, false);
  // Any nonzero result ends here, so the callback is not called once a limit has stopped the task,
  // though the log lines are already written.
  if (const int32_t r = zolmalog_testlimits(task, code)) return r;
  return zolmalog_callback(task, code) != 0 ? ZLM_RES_TRM_USER_CALLBACK : ZLM_RES_OK;
}

int32_t zolmalog_logcallbackcode_lo(zlmtaskt *task, int32_t code)
{
  zolmalog_publiclines(task, code, true);
  // Ticks are tested first and without the exemption, so even an exempt end code can stop here for
  // ticks. zolmalog_testlimits then matters only for its time result and its message.
  if (ticksexceeded(task)) return ZOLMALOG_STOP_TICKS;
  if (zolmalog_testlimits(task, code) == ZLM_RES_TRM_MAX_TIME) return ZOLMALOG_STOP_TIME;
  return zolmalog_callback(task, code) != 0 ? ZOLMALOG_STOP_CALLBACK : ZOLMALOG_GO_ON;
}

int32_t zolmalog_logcallbackcode_drv(zlmtaskt *task, int32_t internalcode)
{
  // Must come before the log lines and the time test, which would otherwise work with the seconds
  // of an earlier update.
  zolmalog_updateoptimizertime(task, nullptr);
  const int32_t code = zolmalog_internalcode(internalcode);
  // Codes 0 to 4 log through their public code; the others need the internal code, since many of
  // them share one public code, as 53 to 55 do.
  if (internalcode >= 0 && internalcode <= 4)
    zolmalog_publiclines(task, code, true);
  else
    zolmalog_internallines(task, internalcode);
  if (ticksexceeded(task)) return ZOLMALOG_STOP_TICKS;
  // Only the time test honours the exemption: internal code 4 becomes ZLM_CALLBACK_END_INTPNT and
  // passes a spent time limit, but not a spent tick limit.
  if (!zolmalog_limitexempt(code) && timeexceeded(task)) {
    timemessage(task);
    return ZOLMALOG_STOP_TIME;
  }
  return zolmalog_callback(task, code) != 0 ? ZOLMALOG_STOP_CALLBACK : ZOLMALOG_GO_ON;
}

int32_t zolmalog_internalcode(int32_t internalcode)
{
  // The unsigned cast folds both range tests into one: -1 becomes 4294967295 and gets the
  // heartbeat, as does 88.
  const auto k = static_cast<uint32_t>(internalcode);
  return k <= ZOLMALOG_MAX_INTERNAL ? kInternal[k] : ZLM_CALLBACK_HEARTBEAT;
}

void zolmalog_checklimits(zlmtaskt *task, double time, double ticks, int32_t *stop)
{
  // A stop reason already set is kept and the callback is not called again, so the first reason
  // wins.
  if (*stop != ZOLMALOG_GO_ON) return;
  // Here the callback comes before the limits, so a user stop wins over a limit exceeded at the
  // same moment.
  if (zolmalog_callback(task, ZLM_CALLBACK_HEARTBEAT) != 0) {
    *stop = ZOLMALOG_STOP_CALLBACK;
    return;
  }
  zolmalog_checktimeandticks(task, time, ticks, stop);
}

void zolmalog_checktimeandticks(zlmtaskt *task, double time, double ticks, int32_t *stop)
{
  if (*stop != ZOLMALOG_GO_ON) return;
  // Tests the caller's own time and ticks, not the task's items, and writes neither a log line nor
  // a message.
  if (exceeds(time, dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TIME))) {
    *stop = ZOLMALOG_STOP_TIME;
    return;
  }
  if (exceeds(ticks, dpar(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS))) *stop = ZOLMALOG_STOP_TICKS;
}

void zolmalog_updateoptimizertime(zlmtaskt *task, const systimert *end)
{
  systimert elapsed;
  // Measures from the task's optimizer clock to end, so the item is the whole time since that
  // clock started and is overwritten, not added to.
  sysenv_timerelapsed(task->sys, &elapsed, end, &task->optclock);
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = sysenv_timersec(task->sys, &elapsed);
}
