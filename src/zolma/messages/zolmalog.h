// Progress routers and the optimizer log of a task.
//
// Every optimizer, driver, reader and writer reports its progress as a
// sequence of callback codes. At each code a router (1) writes the log lines
// that belong to the code to the task's message channel, (2) tests the
// optimizer time and tick limits and (3) calls the caller's progress
// callback with the code and the task's information items; a non-zero
// answer asks the run to stop. The routers keep no state of their own: the
// limits, the items, the callback and the log parameters are read from the
// task at each call. Nothing here reports a failure or raises.
//
// Three routers differ in the codes they take and what they answer:
//   zolmalog_logcallbackcode      public codes   response code (0 or ZLM_RES_TRM_*)
//   zolmalog_logcallbackcode_lo   public codes   stop reason (zolmalog_stop)
//   zolmalog_logcallbackcode_drv  internal codes stop reason
// The 23 end codes of the limit-exempt set skip the limit tests in the
// general router and the router of internal codes; the linear optimizer's
// router tests the tick limit at every code, before the time limit.
#ifndef ZOLMA_ZOLMA_ZOLMALOG_H
#define ZOLMA_ZOLMA_ZOLMALOG_H

#include <cstdint>

#include "cpub/osutil.h"

struct zlmtaskt;

// Stop reasons of the linear optimizer's router and the router of internal
// codes; the drivers map them to ZLM_RES_TRM_MAX_TIME, ZLM_RES_TRM_MAX_TICKS
// and ZLM_RES_TRM_USER_CALLBACK.
enum zolmalog_stop : int32_t {
  ZOLMALOG_GO_ON = 0,
  ZOLMALOG_STOP_TIME = 1,
  ZOLMALOG_STOP_TICKS = 2,
  ZOLMALOG_STOP_CALLBACK = 3,
};

// Largest internal progress code; codes above it map to ZLM_CALLBACK_HEARTBEAT.
constexpr int32_t ZOLMALOG_MAX_INTERNAL = 87;

// ---- Routers ------------------------------------------------------------------------

// The progress callback with the code and the task's items; its answer, or 0
// without a callback. No log line, no limit test.
int32_t zolmalog_callback(zlmtaskt *task, int32_t code);
// Whether a public code is one of the end codes that skip the limit tests.
bool zolmalog_limitexempt(int32_t code);
// The limit test of a public code: 0, ZLM_RES_TRM_MAX_TIME (with the message
// "Maximum amount of time %.2f is reached." on the message channel) or
// ZLM_RES_TRM_MAX_TICKS. A negative or NaN limit is no limit; equality does
// not stop.
int32_t zolmalog_testlimits(zlmtaskt *task, int32_t code);
int32_t zolmalog_logcallbackcode(zlmtaskt *task, int32_t code);
int32_t zolmalog_logcallbackcode_lo(zlmtaskt *task, int32_t code);
int32_t zolmalog_logcallbackcode_drv(zlmtaskt *task, int32_t internalcode);
// Public code of an internal progress code (a negative code reads as a large
// unsigned one, so it gives ZLM_CALLBACK_HEARTBEAT too).
int32_t zolmalog_internalcode(int32_t internalcode);
// The heartbeat test of the concurrent runs with their own time and tick
// count (-1: no ticks): does nothing when *stop is set already; otherwise
// the callback with ZLM_CALLBACK_HEARTBEAT, then the time and tick limits,
// writing the first stop reason found into *stop. No message.
void zolmalog_checklimits(zlmtaskt *task, double time, double ticks, int32_t *stop);
// The same test without the callback, for a thread other than the one the
// user's callback belongs to.
void zolmalog_checktimeandticks(zlmtaskt *task, double time, double ticks, int32_t *stop);
// ZLM_DINF_OPTIMIZER_TIME := seconds from the optimizer clock's start to end
// (the present moment when end is null).
void zolmalog_updateoptimizertime(zlmtaskt *task, const systimert *end);

// ---- Optimizer log ----------------------------------------------------------------------

// The level gate: the smaller of ZLM_IPAR_LOG and level must exceed the cut,
// which is 0 in the first optimization of the task and
// ZLM_IPAR_LOG_CUT_SECOND_OPT from the second on.
bool zolmalog_loglevelon(const zlmtaskt *task, int32_t level);
// The lines of a public code as the general router (lo false) or the linear
// optimizer's router (lo true) writes them.
void zolmalog_publiclines(zlmtaskt *task, int32_t code, bool lo);
// The problem header, written while the task's problem-header marker is 0
// (which it then sets to 1) and ZLM_IPAR_LOG is not 0.
void zolmalog_problemheader(zlmtaskt *task);
// The presolve statistics block (its caller applies the level gate).
void zolmalog_presolvestats(zlmtaskt *task);
// "Optimizer - solved problem : the dual" (or "the primal").
void zolmalog_solvedform(zlmtaskt *task, int32_t dual);
// A count as "%lld" within [-10000, 10000], else "%.2e"; buffer of 64 bytes.
void zolmalog_counttext(const zlmtaskt *task, char *buffer, int64_t value);
// The concurrent optimizer's summary of n runs (optimizer kind, run time as a
// timer value, tick count each); winner is n or more when no run won.
void zolmalog_ticktable(zlmtaskt *task, int32_t deterministic, int32_t n, const int32_t *kinds,
                        const systimert *times, const uint64_t *ticks, int32_t winner);
// "Read %lld number of %s in %.2f seconds." with ZLM_IPAR_LOG and
// ZLM_IPAR_LOG_FILE both non-zero.
void zolmalog_readstats(zlmtaskt *task, int64_t count, const char *what, double seconds);
// A fatal stop "mr: <code>" naming the call site when code is not 0; 0.
int32_t zolmalog_checkmr(zlmtaskt *task, int32_t code, const char *file, int line);

// ---- Lines of the internal progress codes ---------------------------------------------

// The lines of an internal code 5 to 80 (codes 0 to 4 write the lines of
// their public code through the linear optimizer's table).
void zolmalog_internallines(zlmtaskt *task, int32_t internalcode);
void zolmalog_foldingresult(zlmtaskt *task);
void zolmalog_eliminatorfreed(zlmtaskt *task);
void zolmalog_simplexsize(zlmtaskt *task);
void zolmalog_primalhotstart(zlmtaskt *task);
void zolmalog_dualhotstart(zlmtaskt *task);

// ---- Mixed-integer optimizer log ------------------------------------------------------

// The progress-table state of one run of the mixed-integer optimizer, owned
// by the optimizer and handed to every call.
struct zolmalog_miostate {
  int64_t lastrelax;      // relaxations solved when the last table line was written
  int64_t lastsolutions;  // integer solutions when the last table line was written
  int32_t restartmark;    // restart count seen by the last presolve start
  int64_t lines;          // table lines since the table header
};

// Writes the lines of a callback code of the mixed-integer optimizer (behind
// the level gate of ZLM_IPAR_LOG_MIO) and returns 0; the optimizer calls the
// progress callback itself through zolmalog_callback.
int32_t zolmalog_logcallbackcode_mio(zlmtaskt *task, zolmalog_miostate *state, int32_t code);
// One line of the branch-and-bound table, counted in the state.
void zolmalog_mioline(zlmtaskt *task, zolmalog_miostate *state);

#endif
