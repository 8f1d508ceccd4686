// The concurrent optimizer of the linear optimizer: the interior-point, dual
// simplex and primal simplex runs on the top level's problem side by side on
// the task's parallel-loop context, one member per thread up to three, and
// the free simplex with the dual and primal simplex. The members share the
// stop record of the run: the first to finish lowers its work limit, and the
// others stop at their next progress call. The winner is the finished
// member with the least work (the earlier member on a tie).
//
// Only the first member speaks: it runs on the record's owner thread, calls
// the user's callback, checks the task's limits and writes the task's
// information items. The others are silent and touch the task only through
// its buffers and its read-only settings; once the first member has ended
// without stopping them, one of them takes over the limit checks. Their
// simplex items reach the task when the run is over, as if each had written
// them as it ended: a winner's alone, otherwise every simplex member's in
// the order they ended.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "simng/siminfo.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

void lo_stoprec_init(lo_stoprec &rec)
{
  rec.owner.store(sys_thread_id());
  std::lock_guard<std::mutex> hold(rec.lock);
  rec.limit = -1;
  rec.stop.store(0);
}

int64_t lo_stoprec_getlimit(lo_stoprec &rec)
{
  std::lock_guard<std::mutex> hold(rec.lock);
  return rec.limit;
}

void lo_stoprec_lowerlimit(sysenvt *, lo_stoprec &rec, int64_t w)
{
  std::lock_guard<std::mutex> hold(rec.lock);
  if (static_cast<uint64_t>(w) < static_cast<uint64_t>(rec.limit)) rec.limit = w;
}

int32_t lo_stoprec_setstop(lo_stoprec &rec, int32_t r)
{
  int32_t none = 0;
  return rec.stop.compare_exchange_strong(none, r) ? r : none;
}

bool lo_progress_isowner(const lo_progressctx &pc)
{
  if (!pc.rec) return true;
  return !pc.silent && pc.rec->owner.load() == sys_thread_id();
}

bool lo_progress_takeover(lo_progressctx &pc)
{
  if (!pc.rec || !pc.silent) return false;
  if (pc.warden) return true;
  uint64_t free = LO_STOPREC_FREE;
  pc.warden = pc.rec->owner.compare_exchange_strong(free, sys_thread_id());
  return pc.warden;
}

namespace {

// Soft codes of a member that ended on its own, not stopped by a winner,
// the user or a limit: its last solution is still an answer.
bool lo_member_keeps(int32_t r)
{
  return r == ZLM_RES_TRM_NUMERICAL_PROBLEM || r == ZLM_RES_TRM_MAX_ITERATIONS ||
         r == ZLM_RES_TRM_STALL || r == ZLM_RES_TRM_MAX_NUM_SETBACKS ||
         r == ZLM_RES_TRM_OBJECTIVE_RANGE;
}

// The largest violation of a basic solution on the problem: rows
// A x = b and column bounds, then the reduced costs c - A'y - slx + sux
// and the signs of slx and sux, each relative to 1 + the largest size of
// its data. NaN counts as infinite.
double lo_basicviolation(const loproblem &p, const losolt &s)
{
  const double inf = std::numeric_limits<double>::infinity();
  if (p.c.size() != static_cast<size_t>(p.n) || p.b.size() != static_cast<size_t>(p.m) ||
      s.xx.size() != static_cast<size_t>(p.n) || s.y.size() != static_cast<size_t>(p.m))
    return inf;
  std::vector<double> act(p.m, 0.0);
  double pviol = 0.0, dviol = 0.0, bmax = 0.0, cmax = 0.0;
  for (int32_t j = 0; j < p.n; ++j) {
    double d = p.c[j] - s.slx[j] + s.sux[j];
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      act[p.sub[k]] += p.val[k] * s.xx[j];
      d -= p.val[k] * s.y[p.sub[k]];
    }
    pviol = std::fmax(pviol, std::fmax(p.bl[j] - s.xx[j], s.xx[j] - p.bu[j]));
    dviol = std::fmax(dviol, std::fmax(std::fabs(d), std::fmax(-s.slx[j], -s.sux[j])));
    if (std::isfinite(p.bl[j])) bmax = std::fmax(bmax, std::fabs(p.bl[j]));
    if (std::isfinite(p.bu[j])) bmax = std::fmax(bmax, std::fabs(p.bu[j]));
    cmax = std::fmax(cmax, std::fabs(p.c[j]));
  }
  for (int32_t i = 0; i < p.m; ++i) {
    pviol = std::fmax(pviol, std::fabs(act[i] - p.b[i]));
    bmax = std::fmax(bmax, std::fabs(p.b[i]));
  }
  const double v = std::fmax(pviol / (1.0 + bmax), dviol / (1.0 + cmax));
  return std::isnan(v) ? inf : v;
}

// One member's outcome.
struct lo_member {
  int32_t optimizer = 0;
  int32_t response = ZLM_RES_OK;
  systimert elapsed{};
  int64_t work = -1;
  losolt itr, bas;
  bool hasitr = false, hasbas = false;
  // The statistics and figures of a simplex member (kept: it has them),
  // and its place among the members in the order they ended.
  simtask_infoout info{};
  bool kept = false, keptbas = false;
  int32_t solsta = 0, numcon = 0, numvar = 0, pwl = -1, minchain = 0, maxchain = 0;
  int32_t finish = -1;
};

// The arguments of the parallel loop.
struct lo_concurrent_args {
  zlmtaskt *task;
  const loproblem *p;
  const uint8_t *start;  // the free simplex's hot start, or null
  int32_t deterministic;
  double basework;
  lo_member *members;
  int32_t count;
  lo_stoprec *rec;
  std::atomic<int32_t> ended{0};
};

// The first member's thread is the one the user's callback belongs to.
// Once its own run has ended it stays with the members that run on: every
// few milliseconds it asks the callback (a heartbeat) and the time limit,
// and a stop of either ends them all.
void lo_watchmembers(zlmtaskt *task, lo_concurrent_args &a)
{
  while (a.ended.load() < a.count && a.rec->stop.load() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    systimert elapsed;
    sysenv_timerelapsed(task->sys, &elapsed, nullptr, &task->optclock);
    int32_t r = ZOLMALOG_GO_ON;
    zolmalog_checklimits(task, sysenv_timersec(task->sys, &elapsed), -1.0, &r);
    if (r != ZOLMALOG_GO_ON) lo_stoprec_setstop(*a.rec, r);
  }
}

}  // namespace

void lo_concurrent_member(int64_t index, void *arguments)
{
  auto *a = static_cast<lo_concurrent_args *>(arguments);
  zlmtaskt *task = a->task;
  const loproblem &p = *a->p;
  lo_member &m = a->members[index];
  const int32_t i = static_cast<int32_t>(index);
  // The first member speaks for the run: its thread owns the stop record.
  if (i == 0) a->rec->owner.store(sys_thread_id());
  m.response = ZLM_RES_OK;
  m.work = -1;
  lo_progressctx pc{task, nullptr, i > 0, osutil_now()};
  pc.dualized = p.dualized;
  pc.sign = p.sign;
  pc.basework = a->basework;
  pc.rec = a->rec;
  pc.keep = &m.info;
  systimert clock;
  sysenv_timerstart(task->sys, &clock);
  int32_t r;
  switch (m.optimizer) {
  case ZLM_OPTIMIZER_DUAL_SIMPLEX:
  case ZLM_OPTIMIZER_PRIMAL_SIMPLEX:
    r = lo_simplex_run(task, p, i > 0, m.optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                       lo_simplex_progress, &pc, a->start, m.bas);
    m.hasbas = m.bas.xx.size() == static_cast<size_t>(p.n);
    break;
  case ZLM_OPTIMIZER_INTPNT:
    r = lo_intpnt_run(task, p, m.itr, &pc);
    m.hasitr = m.itr.xx.size() == static_cast<size_t>(p.n);
    break;
  case ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
    r = lo_pds_run(task, p, m.bas, pc);
    m.hasbas = m.bas.xx.size() == static_cast<size_t>(p.n);
    break;
  default: zolmasys_fatalstop(task, __FILE__, __LINE__, "optimizer=%d", m.optimizer); return;
  }
  sysenv_timerelapsed(task->sys, &m.elapsed, nullptr, &clock);
  m.response = r;
  m.work = pc.work;
  m.kept = pc.kept;
  m.keptbas = pc.keptbas;
  m.solsta = pc.keptsolsta;
  m.numcon = pc.keptnumcon;
  m.numvar = pc.keptnumvar;
  m.pwl = pc.keptpwl;
  m.minchain = pc.keptminchain;
  m.maxchain = pc.keptmaxchain;
  m.finish = a->ended.fetch_add(1);
  if (r == ZLM_RES_OK) {
    // Every other member stops at its next progress call: at once, or in
    // the deterministic setting once its work passes the winner's.
    lo_stoprec_lowerlimit(task->sys, *a->rec, a->deterministic ? m.work : 0);
  }
  // The member that spoke or watched the limits for the run lets another
  // one that is still running take them over, once the limit above holds.
  if (a->count > 1 && (i == 0 || pc.warden)) a->rec->owner.store(LO_STOPREC_FREE);
  if (i == 0 && a->count > 1) lo_watchmembers(task, *a);
  // A member stopped for the others' sake leaves no partial result; one
  // that ended on its own (numerical trouble, a stall, an iteration limit)
  // keeps its last basic solution, which stands in for the run's answer
  // when no member finishes.
  if (r != ZLM_RES_OK && a->count > 1 && !lo_member_keeps(r)) {
    losol_free(task, m.itr);
    losol_free(task, m.bas);
    m.hasitr = m.hasbas = false;
  }
}

namespace {

// Soft codes a member may end with when the run was stopped for all (a
// user stop, a time or tick limit) or it could not finish (a stall, an
// iteration limit, numerical trouble): no winner, and the first such code
// becomes the run's response when no member wins.
bool lo_member_soft(int32_t r)
{
  return r == ZLM_RES_TRM_USER_CALLBACK || r == ZLM_RES_TRM_NUMERICAL_PROBLEM ||
         r == ZLM_RES_TRM_MAX_TIME || r == ZLM_RES_TRM_MAX_TICKS ||
         r == ZLM_RES_TRM_MAX_ITERATIONS || r == ZLM_RES_TRM_STALL ||
         r == ZLM_RES_TRM_MAX_NUM_SETBACKS || r == ZLM_RES_TRM_OBJECTIVE_RANGE;
}

// The simplex items of the task as member m's run left them: its engine's
// statistics and work, its problem's size and chains, and the status of
// its basic solution.
void lo_publishmember(zlmtaskt *task, const loproblem &p, double basework, const lo_member &m)
{
  if (!m.kept) return;
  task->iinf[ZLM_IINF_SIM_NUMCON] = m.numcon;
  task->iinf[ZLM_IINF_SIM_NUMVAR] = m.numvar;
  if (m.pwl >= 0) {
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_NUM_VARIABLES] = m.pwl;
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MIN_NUM_BREAKPOINTS] = m.minchain;
    task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MAX_NUM_BREAKPOINTS] = m.maxchain;
  }
  lo_simplex_info(task, p.dualized, p.sign, basework, m.info);
  task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS] = m.keptbas ? m.solsta : 0;
}

// The task's simplex items after the run. A winning simplex member on
// another thread left them to the first member: they are the winner's now.
// Otherwise (no winner, or the interior point won) every simplex member's
// run wrote them as it ended, the last one's staying: the simplex members'
// figures in the order they ended (the iterations and the work done until
// the stop, not zeros).
void lo_publishsimplex(zlmtaskt *task, const loproblem &p, double basework,
                       const std::vector<lo_member> &members, int32_t winner)
{
  const int32_t count = static_cast<int32_t>(members.size());
  if (winner < count && (members[winner].optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX ||
                         members[winner].optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX)) {
    if (winner > 0) lo_publishmember(task, p, basework, members[winner]);
    return;
  }
  std::vector<const lo_member *> order;
  for (const lo_member &m : members)
    if (m.kept) order.push_back(&m);
  std::sort(order.begin(), order.end(),
            [](const lo_member *a, const lo_member *b) { return a->finish < b->finish; });
  for (const lo_member *m : order) lo_publishmember(task, p, basework, *m);
}

// Without a winner, the member whose kept basic solution stands in for
// the run's answer: one with a decided status before one without, then
// the smaller violation on the problem, then the earlier member. The
// choice looks at the solutions alone, never at the order the members
// ended in, so that it is the same from run to run. count when none kept
// one.
int32_t lo_standin(const loproblem &p, const std::vector<lo_member> &members)
{
  const int32_t count = static_cast<int32_t>(members.size());
  int32_t best = count;
  bool bestdecided = false;
  double bestviol = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const lo_member &m = members[i];
    if (!m.hasbas || !lo_member_keeps(m.response)) continue;
    const bool decided = m.bas.status != LO_SOL_STA_UNKNOWN;
    const double viol = lo_basicviolation(p, m.bas);
    if (best == count || (decided && !bestdecided) || (decided == bestdecided && viol < bestviol)) {
      best = i;
      bestdecided = decided;
      bestviol = viol;
    }
  }
  return best;
}

// Runs the members of table (count of them) and picks the winner: its index,
// or count when none won. stop: a stop answer that the members start with. *response: 0,
// ZLM_RES_ERR_SPACE, or the first soft code of a run without winner that was stopped for all.
// *standin: without a winner, the member whose basic solution is the run's
// answer (lo_standin), else count.
int32_t lo_runmembers(zlmtaskt *task, const loproblem &p, const uint8_t *start,
                      const int32_t *table, int32_t count, std::vector<lo_member> &members,
                      int32_t *response, bool direct, int32_t stop, int32_t *standin)
{
  *standin = count;
  lo_stoprec rec;
  lo_stoprec_init(rec);
  // No member speaks for the run before the first one starts.
  if (!direct) rec.owner.store(LO_STOPREC_RESERVED);
  // A stop asked before the members start ends each at its first report.
  if (stop != ZOLMALOG_GO_ON) lo_stoprec_setstop(rec, stop);
  members.resize(count);
  for (int32_t i = 0; i < count; ++i) members[i].optimizer = table[i];
  lo_concurrent_args args{task,
                          &p,
                          start,
                          zolmatask_getint(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC),
                          task->dinf[ZLM_DINF_OPTIMIZER_TICKS],
                          members.data(),
                          count,
                          &rec};
  if (direct)
    lo_concurrent_member(0, &args);
  else
    cotton_for64(task->cotton, 1, 0, count, 1, lo_concurrent_member, &args);
  int32_t winner = count;
  *response = ZLM_RES_OK;
  if (count == 1) {
    // A run of one member answers as that member's run does: a soft
    // termination (a stall, a limit) keeps the member's last solution, as
    // the run alone hands it back; a stop asked by the user leaves none.
    const int32_t r = members[0].response;
    *response = r;
    return r == ZLM_RES_OK || (!lo_res_is_error(r) && r != ZLM_RES_TRM_USER_CALLBACK) ? 0 : count;
  }
  int32_t soft = ZLM_RES_OK;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = members[i].response;
    if (r == ZLM_RES_OK) {
      if (members[i].work < 0)
        zolmasys_fatalstop(task, __FILE__, __LINE__, "args.works[index]=%lld\n",
                           static_cast<long long>(members[i].work));
      if (winner == count ||
          static_cast<uint64_t>(members[i].work) < static_cast<uint64_t>(members[winner].work))
        winner = i;
    } else if (r == ZLM_RES_ERR_SPACE) {
      winner = count;
      *response = r;
      break;
    } else if (lo_member_soft(r)) {
      // A member stopped by the winner ends with the user's stop; a stop
      // for all (the user, a limit) is kept for a run without winner.
      if (soft == ZLM_RES_OK && (r != ZLM_RES_TRM_USER_CALLBACK || rec.stop.load() != 0)) soft = r;
    } else {
      // An engine failure of one member is the run's error, reported by
      // the member; the other members' answers are not trusted over it.
      winner = count;
      *response = r;
      break;
    }
  }
  // A run without winner that a stop for all ended (the user, the time or
  // the tick limit) answers with that stop.
  if (winner == count && *response == ZLM_RES_OK)
    *response = rec.stop.load() != 0 ? lo_progress_trmcode(task, rec.stop.load()) : soft;
  if (winner == count && *response != ZLM_RES_ERR_SPACE && !lo_res_is_error(*response))
    *standin = lo_standin(p, members);
  // The task's simplex items are the stand-in's, as a winner's would be.
  lo_publishsimplex(task, p, args.basework, members, winner < count ? winner : *standin);
  return winner;
}

}  // namespace

namespace {

// The run's summary: its time, the tick table and the end code.
void lo_concurrent_summary(zlmtaskt *task, int64_t start, const std::vector<lo_member> &members,
                           int32_t winner)
{
  const int32_t count = static_cast<int32_t>(members.size());
  task->dinf[ZLM_DINF_CONCURRENT_TIME] = osutil_tickstosec(osutil_elapsed(start));
  std::vector<int32_t> kinds(count);
  std::vector<systimert> times(count);
  std::vector<uint64_t> works(count);
  for (int32_t i = 0; i < count; ++i) {
    kinds[i] = members[i].optimizer;
    times[i] = members[i].elapsed;
    works[i] = static_cast<uint64_t>(members[i].work);
  }
  zolmalog_ticktable(task, zolmatask_getint(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC), count,
                     kinds.data(), times.data(), works.data(), winner);
  lo_logcallbackcode(task, ZLM_CALLBACK_END_CONCURRENT);
}

}  // namespace

int32_t lo_concurrent_run(zlmtaskt *task, const loproblem &p, losolt &itr, losolt &bas,
                          bool *hasitr, bool *hasbas, bool *simplexfigures)
{
  const int64_t start = osutil_now();
  *hasitr = *hasbas = false;
  if (simplexfigures) *simplexfigures = false;
  const int32_t begin = lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_CONCURRENT);
  static const int32_t table[3] = {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                                   ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
  int32_t count = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
  count = count < 1 ? 1 : (count > 3 ? 3 : count);
  std::vector<lo_member> members;
  int32_t response = ZLM_RES_OK, standin = count;
  const int32_t winner = lo_runmembers(task, p, nullptr, table, count, members, &response,
                                       task->cotton == nullptr, begin, &standin);
  if (simplexfigures)
    *simplexfigures =
        std::any_of(members.begin(), members.end(), [](const lo_member &m) { return m.kept; });
  if (winner < count) {
    task->iinf[ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER] = members[winner].optimizer;
    lo_member &w = members[winner];
    if (w.hasitr) {
      itr = std::move(w.itr);
      *hasitr = true;
    }
    if (w.hasbas) {
      bas = std::move(w.bas);
      *hasbas = true;
    }
  }
  for (lo_member &m : members) {
    losol_free(task, m.itr);
    losol_free(task, m.bas);
  }
  lo_concurrent_summary(task, start, members, winner);
  return response;
}

int32_t lo_freesimplex_run(zlmtaskt *task, const loproblem &p, const uint8_t *start, losolt &bas)
{
  const int64_t t0 = osutil_now();
  const int32_t begin = lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_CONCURRENT);
  static const int32_t table[2] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
  int32_t count = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
  count = count < 1 ? 1 : (count > 2 ? 2 : count);
  std::vector<lo_member> members;
  int32_t response = ZLM_RES_OK, standin = count;
  // One member runs directly on the calling thread.
  const int32_t winner =
      lo_runmembers(task, p, start, table, count, members, &response, count == 1, begin, &standin);
  // Without a winner, the better of the members' last basic solutions is
  // the run's, with the response of the run that left it undecided.
  const int32_t answer = winner < count ? winner : standin;
  if (answer < count && members[answer].hasbas) bas = std::move(members[answer].bas);
  for (lo_member &m : members) {
    losol_free(task, m.itr);
    losol_free(task, m.bas);
  }
  lo_concurrent_summary(task, t0, members, winner);
  return response;
}
