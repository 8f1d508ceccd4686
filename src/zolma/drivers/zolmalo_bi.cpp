// The linear optimizer's basis identification: the task's parameters and
// progress codes around purify_optimize. The interior solution of a
// presolved problem becomes a basic solution of the same problem: the
// scaled problem with a slack column per row (lo_bi_makelodata), the
// solution classified in it by the basis tolerances (lo_bi_classify), the
// record of a problem the classified point satisfies exactly
// (lo_bi_makerec), and the purification from that record, released after
// (lo_biinput_free). The classified point's status chooses the pushes
// (purify_phases). A basis the simplex engine did not verify is handed
// back with status unknown, never as an optimum or certificate; a
// certificate is one the purification's ray search found and checked on
// the problem, or the engine's. A basic solution's bound duals are split
// by status (purify_writeback), a certificate's by their signs.
//
// Information items (lo_bi_stats at every code of its own, lo_storebiinfo
// at the end): the time of the stage, of the proposal, of the primal and
// dual pushes (the primal and dual phases, with their iterations as
// purify_pushiterations counts them) and of the double and double-double
// clean-up runs with their iterations; for the plain kind also the final
// solution's objectives and infeasibilities (lo_bi_report).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "cpub/osutil.h"
#include "lo/lodata.h"
#include "lo/purify.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

constexpr int32_t NONE = -1;

// The callback codes and information items of one kind of basis
// identification (after the plain presolved problem, after unfolding,
// after undualizing). The codes are by purification event 0 to 13, the
// heartbeat where an event has none of its own; NONE marks an item the
// kind does not have.
struct bikind {
  int32_t begin, end;
  int32_t codes[14];
  // Private items of the clean-up's reports.
  int32_t pdsprimaliter, pdsdualiter, pdsprimalinf, pdsdualinf, pdsrestarts;
  int32_t pdsconvergence, pdstime;
  // Private items of the phases and the clean-up.
  int32_t inittime, primaltime, dualtime, optimizertime, time64, time128, total;
  int32_t primaliter, dualiter, iter64, iter128, optimizeriter;
  int32_t dualpushes, dualremaining, primalpushes, primalremaining;
  // Public items.
  int32_t pub_inittime, pub_primaltime, pub_dualtime, pub_time64, pub_time128, pub_optimizertime,
      pub_total;
  int32_t pub_primaliter, pub_dualiter, pub_iter64, pub_iter128, pub_optimizeriter;
};

constexpr int32_t HB = ZLM_CALLBACK_HEARTBEAT;

const bikind kinds[3] = {
    {ZLM_CALLBACK_BEGIN_BI,
     ZLM_CALLBACK_END_BI,
     {ZLM_CALLBACK_BEGIN_BI_INITIALIZE, HB, ZLM_CALLBACK_END_BI_INITIALIZE,
      ZLM_CALLBACK_BEGIN_BI_PRIMAL, ZLM_CALLBACK_UPDATE_BI_PRIMAL, ZLM_CALLBACK_END_BI_PRIMAL,
      ZLM_CALLBACK_BEGIN_BI_DUAL, ZLM_CALLBACK_UPDATE_BI_DUAL, ZLM_CALLBACK_END_BI_DUAL,
      ZLM_CALLBACK_BEGIN_BI_OPTIMIZER, ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_CALLBACK_END_BI_OPTIMIZER},
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
     ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
     ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_TIME,
     ZOLMA_PDINF_CURRENT_BI_INIT_TIME,
     ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME,
     ZOLMA_PDINF_CURRENT_BI_DUAL_TIME,
     ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME,
     ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_64BIT_TIME,
     ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_128BIT_TIME,
     ZOLMA_PDINF_CURRENT_BI_TIME,
     ZOLMA_PLIINF_CURRENT_BI_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_BI_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_64BIT_ITER,
     ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_128BIT_ITER,
     ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_ITER,
     ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES_REMAINING,
     ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES_REMAINING,
     NONE,
     ZLM_DINF_BI_PRIMAL_TIME,
     ZLM_DINF_BI_DUAL_TIME,
     ZLM_DINF_BI_OPTIMIZER_64BIT_TIME,
     ZLM_DINF_BI_OPTIMIZER_128BIT_TIME,
     ZLM_DINF_BI_OPTIMIZER_TIME,
     ZLM_DINF_BI_TIME,
     ZLM_LIINF_BI_PRIMAL_ITER,
     ZLM_LIINF_BI_DUAL_ITER,
     NONE,
     NONE,
     ZLM_LIINF_BI_CLEAN_ITER},
    {ZLM_CALLBACK_BEGIN_UNFOLD_BI,
     ZLM_CALLBACK_END_UNFOLD_BI,
     {ZLM_CALLBACK_BEGIN_UNFOLD_BI_INITIALIZE, HB, ZLM_CALLBACK_END_UNFOLD_BI_INITIALIZE,
      ZLM_CALLBACK_BEGIN_UNFOLD_BI_PRIMAL, ZLM_CALLBACK_UNFOLD_BI_PRIMAL,
      ZLM_CALLBACK_END_UNFOLD_BI_PRIMAL, ZLM_CALLBACK_BEGIN_UNFOLD_BI_DUAL,
      ZLM_CALLBACK_UNFOLD_BI_DUAL, ZLM_CALLBACK_END_UNFOLD_BI_DUAL,
      ZLM_CALLBACK_BEGIN_UNFOLD_BI_OPTIMIZER,
      ZLM_CALLBACK_BEGIN_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_END_UNFOLD_BI_OPTIMIZER},
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_DUAL_SIMPLEX_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_INIT_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_PRIMAL_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_DUAL_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_TIME,
     ZOLMA_PDINF_CURRENT_UNFOLD_BI_TIME,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_OPTIMIZER_128BIT_ITER,
     NONE,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_DUAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_DUAL_PUSHES_REMAINING,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_PRIMAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_UNFOLD_BI_NUM_PRIMAL_PUSHES_REMAINING,
     ZLM_DINF_UNFOLD_BI_INITIALIZE_TIME,
     ZLM_DINF_UNFOLD_BI_PRIMAL_TIME,
     ZLM_DINF_UNFOLD_BI_DUAL_TIME,
     ZLM_DINF_UNFOLD_BI_OPTIMIZER_64BIT_TIME,
     ZLM_DINF_UNFOLD_BI_OPTIMIZER_128BIT_TIME,
     ZLM_DINF_UNFOLD_BI_OPTIMIZER_TIME,
     ZLM_DINF_UNFOLD_BI_TIME,
     ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER,
     ZLM_LIINF_UNFOLD_BI_DUAL_ITER,
     ZLM_LIINF_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
     ZLM_LIINF_UNFOLD_BI_OPTIMIZER_128BIT_ITER,
     ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER},
    // After undualizing the end of the primal-dual simplex has no code of
    // its own: it comes as a heartbeat.
    {ZLM_CALLBACK_BEGIN_UNDUALIZE_BI,
     ZLM_CALLBACK_END_UNDUALIZE_BI,
     {ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_INITIALIZE, HB, ZLM_CALLBACK_END_UNDUALIZE_BI_INITIALIZE,
      ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_PRIMAL, ZLM_CALLBACK_UNDUALIZE_BI_PRIMAL,
      ZLM_CALLBACK_END_UNDUALIZE_BI_PRIMAL, ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_DUAL,
      ZLM_CALLBACK_UNDUALIZE_BI_DUAL, ZLM_CALLBACK_END_UNDUALIZE_BI_DUAL,
      ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER,
      ZLM_CALLBACK_BEGIN_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
      ZLM_CALLBACK_UNDUALIZE_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, HB,
      ZLM_CALLBACK_END_UNDUALIZE_BI_OPTIMIZER},
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_DUAL_SIMPLEX_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_INIT_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_PRIMAL_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_DUAL_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME,
     ZOLMA_PDINF_CURRENT_UNDUALIZE_BI_TIME,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_PRIMAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_DUAL_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_64BIT_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_OPTIMIZER_ITER,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_DUAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_DUAL_PUSHES_REMAINING,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_PRIMAL_PUSHES,
     ZOLMA_PLIINF_CURRENT_UNDUALIZE_BI_NUM_PRIMAL_PUSHES_REMAINING,
     ZLM_DINF_UNDUALIZE_BI_INITIALIZE_TIME,
     ZLM_DINF_UNDUALIZE_BI_PRIMAL_TIME,
     ZLM_DINF_UNDUALIZE_BI_DUAL_TIME,
     ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
     ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME,
     ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_TIME,
     ZLM_DINF_UNDUALIZE_BI_TIME,
     ZLM_LIINF_UNDUALIZE_BI_PRIMAL_ITER,
     ZLM_LIINF_UNDUALIZE_BI_DUAL_ITER,
     ZLM_LIINF_UNDUALIZE_BI_OPTIMIZE_64BIT_ITER,
     ZLM_LIINF_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER,
     NONE},
};

void putd(double *items, int32_t k, double v)
{
  if (k != NONE) items[k] = v;
}
void putl(int64_t *items, int32_t k, int64_t v)
{
  if (k != NONE) items[k] = v;
}

// The kind's private statistics of the identification so far, as every
// code of its own reports them: the precision of the clean-up (a restart
// runs in double-double), the times of the set-up, the pushes and the
// clean-up (by precision), the clean-up's iterations, the pushes and those
// remaining, and the pushes' iterations (purify_pushiterations).
void lo_bi_stats(zlmtaskt *task, const bikind &k, const purify_stats &st)
{
  const bool dd = st.pds.restarts > 0 || st.iter128 > 0;
  task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = dd ? 128 : 64;
  double *pd = task->dinfprivate;
  int64_t *l = task->liinfprivate;
  putd(pd, k.time64, st.time64);
  putd(pd, k.time128, st.time128);
  putl(l, k.iter64, st.iter64);
  putl(l, k.iter128, st.iter128);
  putd(pd, k.inittime, st.inittime);
  putd(pd, k.primaltime, st.pushtime);
  putd(pd, k.dualtime, st.crash.dualtime);
  putd(pd, k.optimizertime, st.time64 + st.time128);
  putl(l, k.optimizeriter, st.iter64 + st.iter128);
  putl(l, k.primalremaining, st.crash.primalremaining);
  putl(l, k.dualremaining, st.crash.dualremaining);
  putl(l, k.primalpushes, st.crash.pushes);
  putl(l, k.dualpushes, st.crash.dualpushes);
  const purify_pushiter it = purify_pushiterations(st.crash, &k == &kinds[BI_KIND_UNDUALIZE]);
  putl(l, k.primaliter, it.primal);
  putl(l, k.dualiter, it.dual);
}

// The objective and feasibility report of the plain kind, in the level's
// sense (sign) and with its objective constant cfix; on a dualized level
// the purification's dual is the problem's primal.
void lo_bi_report(zlmtaskt *task, const purify_objreport &r, double sign, double cfix,
                  bool dualized)
{
  int32_t *pi = task->iinfprivate;
  double *pd = task->dinfprivate;
  const bool pobj = dualized ? r.dualobj : r.primalobj, dobj = dualized ? r.primalobj : r.dualobj;
  const bool pfeas = dualized ? r.dualfeas : r.primalfeas,
             dfeas = dualized ? r.primalfeas : r.dualfeas;
  pi[ZOLMA_PIINF_BI_PRIMAL_INFO] = pobj;
  pi[ZOLMA_PIINF_BI_DUAL_INFO] = dobj;
  pi[ZOLMA_PIINF_BI_PRIMAL_FEAS_INFO] = pfeas;
  pi[ZOLMA_PIINF_BI_DUAL_FEAS_INFO] = dfeas;
  const double s = dualized ? -sign : sign;
  if (pobj) pd[ZOLMA_PDINF_BI_PRIMAL_OBJ] = s * ((dualized ? r.dobj : r.pobj) + cfix);
  if (dobj) pd[ZOLMA_PDINF_BI_DUAL_OBJ] = s * ((dualized ? r.pobj : r.dobj) + cfix);
  if (pfeas) pd[ZOLMA_PDINF_BI_PRIMAL_FEAS] = dualized ? r.dinf : r.pinf;
  if (dfeas) pd[ZOLMA_PDINF_BI_DUAL_FEAS] = dualized ? r.pinf : r.dinf;
}

struct biprogress {
  zlmtaskt *task;
  const purify_stats *stats;
  const bikind *kind;
  double sign = 1.0, cfix = 0.0;
  bool dualized = false;
  int32_t stop = ZOLMALOG_GO_ON;
};

int32_t lo_purify_progress(void *handle, int32_t event)
{
  auto *pr = static_cast<biprogress *>(handle);
  const bikind &k = *pr->kind;
  const int32_t code = event >= 0 && event < 14 ? k.codes[event] : ZLM_CALLBACK_HEARTBEAT;
  // The primal-dual simplex clean-up as its reports and its end show it.
  const purify_pds_progress &ps = pr->stats->pds;
  int64_t *l = pr->task->liinfprivate;
  double *pd = pr->task->dinfprivate;
  if (event == PURIFY_EVENT_PDS) {
    putl(l, k.pdsprimaliter, ps.primaliter);
    putl(l, k.pdsdualiter, ps.dualiter);
    putl(l, k.pdsprimalinf, ps.npinf);
    putl(l, k.pdsdualinf, ps.ndinf);
    putl(l, k.pdsrestarts, ps.restarts);
    putd(pd, k.pdsconvergence, ps.lambda);
  }
  if (event == PURIFY_EVENT_BEGIN_PDS || event == PURIFY_EVENT_PDS || event == PURIFY_EVENT_END_PDS)
    putd(pd, k.pdstime, osutil_tickstosec(ps.ticks));
  if (code != ZLM_CALLBACK_HEARTBEAT) {
    lo_bi_stats(pr->task, k, *pr->stats);
    if (&k == &kinds[BI_KIND_PLAIN])
      lo_bi_report(pr->task, pr->stats->report, pr->sign, pr->cfix, pr->dualized);
  }
  const int32_t r = lo_logcallbackcode(pr->task, code);
  if (r != ZOLMALOG_GO_ON && pr->stop == ZOLMALOG_GO_ON) pr->stop = r;
  return r;
}

void lo_storebiinfo(zlmtaskt *task, const bikind &k, const purify_stats &st, double total)
{
  // Each figure goes to its private and its public item.
  using item = int32_t bikind::*;
  static constexpr item countitems[5][2] = {{&bikind::primaliter, &bikind::pub_primaliter},
                                            {&bikind::dualiter, &bikind::pub_dualiter},
                                            {&bikind::iter64, &bikind::pub_iter64},
                                            {&bikind::iter128, &bikind::pub_iter128},
                                            {&bikind::optimizeriter, &bikind::pub_optimizeriter}};
  static constexpr item timeitems[7][2] = {{&bikind::inittime, &bikind::pub_inittime},
                                           {&bikind::primaltime, &bikind::pub_primaltime},
                                           {&bikind::dualtime, &bikind::pub_dualtime},
                                           {&bikind::time64, &bikind::pub_time64},
                                           {&bikind::time128, &bikind::pub_time128},
                                           {&bikind::optimizertime, &bikind::pub_optimizertime},
                                           {&bikind::total, &bikind::pub_total}};
  const double clean = st.time64 + st.time128;
  const purify_pushiter it = purify_pushiterations(st.crash, &k == &kinds[BI_KIND_UNDUALIZE]);
  const int64_t counts[5] = {it.primal, it.dual, st.iter64, st.iter128, st.iter64 + st.iter128};
  const double times[7] = {st.inittime, st.pushtime, st.crash.dualtime, st.time64, st.time128,
                           clean,       total};
  for (int32_t i = 0; i < 5; ++i) {
    putl(task->liinfprivate, k.*countitems[i][0], counts[i]);
    putl(task->liinf, k.*countitems[i][1], counts[i]);
  }
  for (int32_t i = 0; i < 7; ++i) {
    putd(task->dinfprivate, k.*timeitems[i][0], times[i]);
    putd(task->dinf, k.*timeitems[i][1], times[i]);
  }
  if (&k == &kinds[BI_KIND_PLAIN]) {
    task->dinf[ZLM_DINF_BI_CLEAN_TIME] = clean;
    task->dinfprivate[ZOLMA_PDINF_BI_INIT_TIME] = st.inittime;
  }
}

// The status a column is classified by: the statuses the classification's
// table lists for the column's bounds stand; any other (no status decided,
// dual interior, fixed, or at a bound the column does not have: the
// interior-point run leaves a symmetric column whose side flags are not
// both set undecided, and mapped solutions carry such statuses) counts as
// between its bounds, which the classification then places by the basis
// tolerances.
int32_t classifiable(double l, double u, int32_t a)
{
  const bool lf = std::isfinite(l), uf = std::isfinite(u);
  if ((!lf && !uf) || (lf && uf && l == u)) return a;
  const bool basic = a == LO_ACT_STA_BASIC, interior = a == LO_ACT_STA_PRIMAL_INTERIOR;
  // Dual interior on a column with only an upper bound is taken as at that
  // bound by the classification itself.
  const bool low = a == LO_ACT_STA_ON_LOW && lf;
  const bool up = (a == LO_ACT_STA_ON_UP && uf) || (a == LO_ACT_STA_DUAL_INTERIOR && uf && !lf);
  return basic || interior || low || up ? a : LO_ACT_STA_PRIMAL_INTERIOR;
}

// The purification of a record (lo_bi_makerec) over the columns of the
// scaled problem lo that are p's: the artificial slack columns are the
// view's row logicals. The set-up and the pushes run on the consistent
// problem of the record; the clean-up on lo's own data, the engine judging
// the final basis on p itself (in), so that statuses, values and duals come
// back in p's units.
// The record, the classified point it borrows and the scaled problem are
// released once the view holds what the purification needs of them.
// rs and cs are the scales of lo against the problem in (null: 1), with
// which a certificate the purification finds on the view is taken to in.
int32_t purifyrecord(zlmtaskt *task, std::unique_ptr<lobirec> &record, lobiclass &point,
                     lodata *&scaled, int32_t n, const simlp_input &in, const purify_settings &set,
                     int32_t pointstatus, const double *rs, const double *cs, biprogress &pr,
                     simtask_result &res, bool *verified, purify_stats &stats)
{
  lobirec &rec = *record;
  const lodata &lo = *scaled;
  const int32_t m = lo.numcon;
  const size_t ntot = static_cast<size_t>(n) + static_cast<size_t>(m);
  // Per column of the view: class, value, reduced cost and the problem's
  // own cost and bounds; the logicals are fixed at 0 without cost. The
  // classes, the values (the classified point's, which the record borrows)
  // and the reduced costs are the arrays themselves taken over (past p's
  // columns they are the view's logicals'), so that no second copy of them
  // lives beside the view built next. The reduced costs are
  // those of the consistent problem: zero on the columns between their
  // bounds. (Those of the problem itself at the classified duals instead:
  // Netlib's clean-up iterations 1381, 2574 and 2173 with presolve,
  // without and through the dual, against 1319, 2690 and 2062.)
  std::vector<int32_t> codes = std::move(rec.var_domain), cand;
  std::vector<double> d = std::move(rec.d);
  SYSENV_ASSERT(task->sys, rec.xx == point.x.data());
  std::vector<double> x = std::move(point.x);
  codes.resize(ntot);
  d.resize(ntot);
  x.resize(ntot);
  std::fill(codes.begin() + n, codes.end(), 2);
  std::fill(d.begin() + n, d.end(), 0.0);
  std::fill(x.begin() + n, x.end(), 0.0);
  std::vector<double> c(ntot, 0.0), l(ntot, 0.0), u(ntot, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    c[j] = lo.c[j];
    l[j] = lo.blx[j];
    u[j] = lo.bux[j];
  }
  // What the view needs of the classified point is taken: the rest goes
  // before the view is built, so that neither the view nor the pushes and
  // the clean-up after it hold the point beside them.
  point = lobiclass{};
  std::vector<int64_t> colptr(static_cast<size_t>(n) + 1, 0);
  for (int32_t j = 0; j < n; ++j) colptr[j] = lo.acolptr[j];
  if (n > 0) colptr[n] = lo.acolptr[n - 1] + lo.acolnz[n - 1];
  simlp_input consistent;
  consistent.m = m;
  consistent.n = n;
  consistent.colptr = colptr.data();
  consistent.sub = lo.acolsub;
  consistent.val = lo.acolval;
  consistent.c = rec.c.data();
  consistent.b = rec.b.data();
  consistent.bl = rec.blx.data();
  consistent.bu = rec.bux.data();
  lopro view;
  if (!lopro_build(view, consistent, false)) return PURIFY_RES_INVALID;
  std::vector<int64_t>().swap(colptr);
  // The set-up's candidates: the record's basis list (an artificial slack
  // column is its row's logical), which only the basic columns with just an
  // upper bound of a mapped basic solution give, followed by the other
  // columns between their bounds; without a list the columns between their
  // bounds and, for the rows they leave, columns held at a bound.
  for (int32_t k = 0; k < rec.basislen; ++k) {
    const int32_t j = rec.basis[k];
    cand.push_back(j < n ? j : n + lo.acolsub[lo.acolptr[j]]);
  }
  if (cand.empty()) {
    // The columns between their bounds, then as many columns held at a
    // bound as rows are left: those with the smallest bound duals (the most
    // degenerate ones, ties by index) are offered to the rows the others
    // leave uncovered before their slacks. (Netlib, default optimizer: the
    // clean-up's iterations 2669 with the columns between their bounds
    // alone, 1319 so; without presolve 4554 and 2690, through the dual 4040
    // and 2062. All columns held at a bound as candidates: about 180, 19000
    // and 16300, pilot87 then taking over 15000 clean-up iterations.)
    for (int32_t j = 0; j < n; ++j)
      if (codes[j] == 4) cand.push_back(j);
    std::vector<int32_t> held;
    for (int32_t j = 0; j < n; ++j)
      if (codes[j] == 0 || codes[j] == 1) held.push_back(j);
    const size_t room =
        cand.size() < static_cast<size_t>(m) ? static_cast<size_t>(m) - cand.size() : 0;
    const auto before = [&](int32_t a, int32_t b) {
      const double za = std::fabs(d[a]), zb = std::fabs(d[b]);
      return za != zb ? za < zb : a < b;
    };
    if (held.size() > room) {
      std::nth_element(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(room), held.end(),
                       before);
      held.resize(room);
    }
    std::sort(held.begin(), held.end(), before);
    cand.insert(cand.end(), held.begin(), held.end());
  } else {
    std::vector<uint8_t> listed(ntot, 0);
    for (int32_t j : cand) listed[j] = 1;
    for (int32_t j = 0; j < n; ++j)
      if (codes[j] == 4 && !listed[j]) cand.push_back(j);
  }
  // Per row its slack: the natural slack column where the row has one,
  // else its logical.
  std::vector<int32_t> slack(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) slack[i] = lo.slackcol[i] < n ? lo.slackcol[i] : n + i;
  std::vector<double> b(lo.b, lo.b + m);
  lo_biinput_free(task, record);
  lodata_free(&scaled);
  // The purification takes the start over and releases its parts once
  // used up.
  purify_classified given;
  given.view = &view;
  given.codes = std::move(codes);
  given.slack = std::move(slack);
  given.cand = std::move(cand);
  given.x = std::move(x);
  given.d = std::move(d);
  given.c = std::move(c);
  given.b = std::move(b);
  given.l = std::move(l);
  given.u = std::move(u);
  given.rowscale = rs;
  given.colscale = cs;
  return purify_optimize(task->sys, in, set, given, pointstatus, lo_purify_progress, &pr, res,
                         verified, stats);
}

// The problem in the units of the scaled basis-identification problem
// (lo_bi_makelodata): row i times rs_i, column j's value divided by cs_j.
// A certificate is judged here on it. The purification's certificate
// checks and the engine's are absolute in the units of the problem they
// are given, and rows and columns scaled by up to 1e±6 leave a true ray's
// residuals far above them (entries of 1e12 against a largest ray entry of
// 1), while the scaled problem's entries are near 1.
struct scaledinput {
  std::vector<double> val, c, b, bl, bu;
  simlp_input in;
};

void scaleinput(const simlp_input &p, const std::vector<double> &rs, const std::vector<double> &cs,
                scaledinput &out)
{
  const int32_t m = p.m, n = p.n;
  out.val.assign(p.val, p.val + (n > 0 ? p.colptr[n] : 0));
  out.c.resize(static_cast<size_t>(n));
  out.bl.resize(static_cast<size_t>(n));
  out.bu.resize(static_cast<size_t>(n));
  out.b.resize(static_cast<size_t>(m));
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) out.val[k] *= rs[p.sub[k]] * cs[j];
    out.c[j] = p.c[j] * cs[j];
    out.bl[j] = p.bl[j] / cs[j];
    out.bu[j] = p.bu[j] / cs[j];
  }
  for (int32_t i = 0; i < m; ++i) out.b[i] = p.b[i] * rs[i];
  out.in = p;
  out.in.val = out.val.data();
  out.in.c = out.c.data();
  out.in.b = out.b.data();
  out.in.bl = out.bl.data();
  out.in.bu = out.bu.data();
}

// A result on the scaled problem of scaleinput taken back to p's units.
void unscaleresult(const std::vector<double> &rs, const std::vector<double> &cs,
                   simtask_result &res)
{
  for (size_t j = 0; j < res.x.size(); ++j) res.x[j] *= cs[j];
  for (size_t j = 0; j < res.s.size(); ++j) res.s[j] /= cs[j];
  for (size_t i = 0; i < res.y.size(); ++i) res.y[i] *= rs[i];
}

// The clean-up of an interior point that decided nothing can end in a
// certificate of the engine, which the purification judged in the units
// of p: beside rows and columns scaled by up to 1e±6 a true Farkas vector
// misses that absolute test by far (a dual residual of 1e-3 beside entries
// of 1e6). It is judged again in lo's units, as a certificate point's is;
// the write-back judges it once more on the task.
bool scaledcertificate(const simlp_input &in, const std::vector<double> &rs,
                       const std::vector<double> &cs, const simtask_result &res)
{
  if (res.solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER && res.solsta != SIM_SOLSTA_DUAL_INFEAS_CER)
    return false;
  if (rs.size() < res.y.size() || cs.size() < res.x.size() || cs.size() < res.s.size())
    return false;
  scaledinput scaled;
  scaleinput(in, rs, cs, scaled);
  simtask_result t = res;
  for (size_t j = 0; j < t.x.size(); ++j) t.x[j] /= cs[j];
  for (size_t j = 0; j < t.s.size(); ++j) t.s[j] *= cs[j];
  for (size_t i = 0; i < t.y.size(); ++i) t.y[i] /= rs[i];
  return purify_certificateholds(scaled.in, t);
}

// A clean-up that ended without a status can have passed over a
// certificate of its engine: it seeks an optimum, and its last run, from
// the engine's crash basis, has the last word. The primal simplex goes on
// once more from that run's basis; a certificate it ends with counts when
// it holds in lo's units or on p (the write-back judges it once more on the
// task). A problem infeasible by 1e-4 against rows with entries of 1e5 and
// bounds of 8e3: the engine's runs from the pushed basis each ended with a
// Farkas vector, the one from the crash basis without a status; 42 primal
// iterations from there gave the certificate. Its iterations count as the
// clean-up's.
bool lastcertificate(sysenvt *sys, const simlp_input &in, const std::vector<double> &rs,
                     const std::vector<double> &cs, const purify_settings &set, simtask_result &res,
                     purify_stats &stats)
{
  if (res.solsta != SIM_SOLSTA_UNKNOWN ||
      res.colsta.size() != static_cast<size_t>(in.n) + static_cast<size_t>(in.m))
    return false;
  simtask_settings s;
  s.algorithm = SIM_ALG_PRIMAL;
  s.scale = set.scale;
  s.max_iter = set.max_iter;
  s.tol_x = set.tol_x;
  s.tol_s = set.tol_s;
  const int64_t t0 = osutil_now();
  simtask_result t;
  const int32_t r = simtask_optimize(sys, in, s, res.colsta.data(), t);
  stats.iter64 += t.iter;
  stats.time64 += osutil_tickstosec(osutil_elapsed(t0));
  if (r != SIM_RES_OK) return false;
  if (!scaledcertificate(in, rs, cs, t) && !purify_certificateholds(in, t)) return false;
  res = std::move(t);
  return true;
}

}  // namespace

int32_t lo_identifybasis(zlmtaskt *task, const loproblem &p, const losolt &itr, losolt &bas,
                         int32_t kind)
{
  zolmasys_assert(task, __FILE__, __LINE__, kind >= BI_KIND_PLAIN && kind <= BI_KIND_UNDUALIZE);
  const bikind &k = kinds[kind >= BI_KIND_PLAIN && kind <= BI_KIND_UNDUALIZE ? kind : 0];
  const int64_t t0 = osutil_now();
  bas = losolt{};
  purify_stats stats;
  biprogress pr{task, &stats, &k, p.sign, p.cfix, p.dualized != 0};
  pr.stop = lo_logcallbackcode(task, k.begin);
  const simlp_input in = zolmasimng_loadproblem(p);
  purify_settings set;
  set.tol_x = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  set.tol_s = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S);
  set.scale = zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) != ZLM_SCALING_NONE;
  set.max_iter = zolmatask_getint(task, ZLM_IPAR_BI_MAX_ITERATIONS);
  set.boost = zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION_BOOST) != 0;
  // The scaled basis-identification problem, the interior solution
  // classified in it and the record of the problem the classified point
  // satisfies exactly.
  lodata *lo = nullptr;
  int32_t nart = 0;
  std::vector<double> rs, cs;
  lobiclass cls;
  std::unique_ptr<lobirec> rec;
  int32_t code = lo_bi_makelodata(task, p, &lo, &nart, rs, cs);
  if (code == ZLM_RES_OK) {
    std::vector<int32_t> act(static_cast<size_t>(p.n));
    for (int32_t j = 0; j < p.n; ++j) act[j] = classifiable(p.bl[j], p.bu[j], itr.var_act_sta[j]);
    code = lo_bi_classify(task, p.m, p.n, itr.status, itr.xx.data(), itr.y.data(), itr.slx.data(),
                          itr.sux.data(), act.data(), nart, rs, cs, *lo, cls);
  }
  if (code == ZLM_RES_OK)
    code = lo_bi_makerec(task, kind, p.dualized, p.sign, *lo, nullptr, 0, &cls.solsta, cls.x.data(),
                         cls.y.data(), cls.sl.data(), cls.su.data(), cls.conact.data(),
                         cls.varact.data(), rec);
  // The status the classified point stands for chooses the pushes.
  static const int32_t bylo[6] = {SIM_SOLSTA_UNKNOWN,           SIM_SOLSTA_OPTIMAL,
                                  SIM_SOLSTA_PRIMAL_FEAS,       SIM_SOLSTA_DUAL_FEAS,
                                  SIM_SOLSTA_PRIMAL_INFEAS_CER, SIM_SOLSTA_DUAL_INFEAS_CER};
  zolmasys_assert(task, __FILE__, __LINE__, cls.solsta >= 0 && cls.solsta <= 5);
  const int32_t pointstatus =
      cls.solsta >= 0 && cls.solsta <= 5 ? bylo[cls.solsta] : SIM_SOLSTA_UNKNOWN;
  simtask_result res;
  bool verified = false;
  int32_t r = PURIFY_RES_STOPPED;
  // Crossed bounds (no record) prove infeasibility without a basis: no
  // basic solution is handed back.
  if (code == ZLM_RES_OK && !rec) r = PURIFY_RES_OK;
  const bool certificate =
      pointstatus == SIM_SOLSTA_PRIMAL_INFEAS_CER || pointstatus == SIM_SOLSTA_DUAL_INFEAS_CER;
  if (code == ZLM_RES_OK && rec && pr.stop == ZOLMALOG_GO_ON) {
    try {
      // A certificate is sought on p in lo's units and taken back to p's;
      // the write-back judges it again on the task.
      scaledinput scaled;
      if (certificate) scaleinput(in, rs, cs, scaled);
      r = purifyrecord(task, rec, cls, lo, p.n, certificate ? scaled.in : in, set, pointstatus,
                       certificate ? nullptr : rs.data(), certificate ? nullptr : cs.data(), pr,
                       res, &verified, stats);
      if (certificate) unscaleresult(rs, cs, res);
      if (!certificate && !verified && r == PURIFY_RES_OK)
        verified = scaledcertificate(in, rs, cs, res) ||
                   lastcertificate(task->sys, in, rs, cs, set, res, stats);
    } catch (const std::bad_alloc &) {
      r = PURIFY_RES_SPACE;
    }
  }
  lo_biinput_free(task, rec);
  lodata_free(&lo);
  if (code != ZLM_RES_OK) {
    // The classification's own failure.
  } else if (pr.stop != ZOLMALOG_GO_ON) {
    code = lo_progress_trmcode(task, pr.stop);
  } else if (r == PURIFY_RES_SPACE) {
    code = resreport_err_space(__FILE__, __LINE__, task);
  } else if (r == PURIFY_RES_MAX_ITER && !zolmatask_getint(task, ZLM_IPAR_BI_IGNORE_MAX_ITER)) {
    code = ZLM_RES_TRM_MAX_ITERATIONS;
  } else if (r == PURIFY_RES_SINGULAR || r == PURIFY_RES_UNSTABLE || r == PURIFY_RES_INVALID) {
    // The set-up could not factor a starting basis: no basic solution.
    res = simtask_result{};
  }
  // A certificate point whose certificate the identification did not find
  // leaves the engine's answer to a problem the point proves to have none:
  // a basis whose values are those of its last factor, in a random LP with
  // rows and columns scaled by up to 1e±6 an "optimum" of norm 4e25 that
  // violates the rows by 1e7. The interior certificate stands alone then.
  if (certificate && !verified && res.colsta.size() > 0) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "Basis identification found no basic certificate: no basic solution is "
                 "reported.\n");
    res = simtask_result{};
  }
  // The engine's last basis is handed back also when unverified: a basic
  // solution with status unknown, never an unproven optimum or certificate.
  if ((code == ZLM_RES_OK || code == ZLM_RES_TRM_MAX_ITERATIONS) &&
      res.colsta.size() == static_cast<size_t>(p.n) + static_cast<size_t>(p.m)) {
    if (!verified) res.solsta = SIM_SOLSTA_UNKNOWN;
    zolmasimng_getsolution(p, res, bas);
    // A basic solution's bound duals by status; a certificate's keep the
    // split by sign.
    const bool split = purify_writeback(res, p.n, p.bl.data(), p.bu.data(), bas.var_act_sta.data(),
                                        bas.slx.data(), bas.sux.data());
    zolmasys_assert(task, __FILE__, __LINE__, split);
  }
  lo_storebiinfo(task, k, stats, osutil_tickstosec(osutil_elapsed(t0)));
  lo_logcallbackcode(task, k.end);
  return code;
}
