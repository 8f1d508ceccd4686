// Progress reporting: information items, the integer solution of the task,
// the log lines and the user's progress callback for each optimizer event.
#include "cmio/include/mioreport.h"

#include <cmath>
#include <vector>

#include "cmio/include/decomp.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "zolma.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// Event code to the log router's code (-1: no log) and the user's code.
struct eventcodes {
  // Brace initialisers in the table below fill these by position, log code first, so swapping the
  // two fields would swap every pair without an error.
  int32_t log, user;
};

// A pure lookup shared by the two exported accessors and the callback, so all three agree on the
// mapping. The events that give -1 for the log still reach the user.
eventcodes codes(int32_t event)
{
  switch (event) {
  case 0: return {ZLM_CALLBACK_BEGIN_MIO, ZLM_CALLBACK_BEGIN_MIO};
  case 2:
  case 16: return {-1, ZLM_CALLBACK_IM_MIO};
  case 4: return {ZLM_CALLBACK_NEW_INT_MIO, ZLM_CALLBACK_NEW_INT_MIO};
  case 5: return {ZLM_CALLBACK_END_MIO, ZLM_CALLBACK_END_MIO};
  case 7: return {ZLM_CALLBACK_BEGIN_PRESOLVE, ZLM_CALLBACK_BEGIN_PRESOLVE};
  case 8: return {ZLM_CALLBACK_HEARTBEAT, ZLM_CALLBACK_HEARTBEAT};
  case 9: return {ZLM_CALLBACK_END_PRESOLVE, ZLM_CALLBACK_END_PRESOLVE};
  case 10: return {ZLM_CALLBACK_BEGIN_ROOT_CUTGEN, ZLM_CALLBACK_BEGIN_ROOT_CUTGEN};
  case 11: return {ZLM_CALLBACK_IM_ROOT_CUTGEN, ZLM_CALLBACK_IM_ROOT_CUTGEN};
  case 12: return {-1, ZLM_CALLBACK_IM_ROOT_CUTGEN};
  case 13: return {ZLM_CALLBACK_END_ROOT_CUTGEN, ZLM_CALLBACK_END_ROOT_CUTGEN};
  case 14: return {ZLM_CALLBACK_BEGIN_SOLVE_ROOT_RELAX, ZLM_CALLBACK_BEGIN_SOLVE_ROOT_RELAX};
  case 15: return {ZLM_CALLBACK_END_SOLVE_ROOT_RELAX, ZLM_CALLBACK_END_SOLVE_ROOT_RELAX};
  case 17: return {ZLM_CALLBACK_RESTART_MIO, ZLM_CALLBACK_RESTART_MIO};
  case 18: return {ZLM_CALLBACK_DECOMP_MIO, ZLM_CALLBACK_DECOMP_MIO};
  // Codes without a case, such as 1, 3 and 6, count as intermediate progress. Unlike 2 and 16,
  // they are logged too.
  default: return {ZLM_CALLBACK_IM_MIO, ZLM_CALLBACK_IM_MIO};
  }
}

// Writes the incumbent into the task's integer solution: values with status
// super-basic, and the rows' activities computed by the task.
int32_t writesolution(zlmtaskt *task, const ZLMI_zlmi *o)
{
  // Allocation happens once; later incumbents overwrite the same integer solution.
  if (!zolmasol_isdefined(task, ZLM_SOL_ITG))
    if (int32_t r = zolmasol_alloc(task, ZLM_SOL_ITG)) return r;
  // The incumbent of a presolved problem is mapped back to the task's.
  std::vector<double> x(o->incx);
  // The expansion works in place on the copy, so the optimizer's own incumbent stays in presolved
  // form. The loop below reads numvar entries of x, so incx must hold at least that many.
  ZLMI_presolve_expand(o->presolved.stack, x.data());
  const int32_t n = o->prob.numvar;
  int32_t m = 0;
  // The row count comes from the task, since the activities are computed for and stored in the
  // task's own rows.
  if (int32_t r = ZLM_getnumcon(task, &m)) return r;
  for (int32_t j = 0; j < n; ++j)
    if (int32_t r = zolmasol_setvarsol(task, j, ZLM_SOL_ITG, ZLM_SK_SUPBAS, x[j], 0, 0, 0))
      return r;
  // The call below is given no point, only the solution's name, so the variable values must be
  // stored before it. With no variables it is skipped and each row gets activity 0.
  std::vector<double> act(m, 0.0);
  if (m > 0 && n > 0)
    if (int32_t r =
            zolmasol_evalactivities(task, ZLM_SOL_ITG, act.data(), nullptr, 1.0, nullptr, nullptr))
      return r;
  for (int32_t i = 0; i < m; ++i)
    if (int32_t r = zolmasol_setconsol(task, i, ZLM_SOL_ITG, ZLM_SK_SUPBAS, act[i], 0, 0)) return r;
  return ZLM_RES_OK;
}

// Runs after the solution and bound items are set and before the log line and the final user
// callback, so both come after fresh counters.
void putcounters(zlmtaskt *task, const ZLMI_zlmi *o)
{
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_ACTIVE_NODES,
                    static_cast<int32_t>(ZLMI_nodestore_count(&o->store)));
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NODE_DEPTH, o->stats.depth);
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_RESTARTS, o->restart.count);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_ROOT_OPTIMIZER_TIME, zlmi_getrootoptimizertime(o));
  zolmainfo_putdinf(task, ZLM_DINF_MIO_ROOT_TIME, zlmi_getroottime(o));
  zolmainfo_putdinf(task, ZLM_DINF_OPTIMIZER_TIME, zlmi_elapsed(o));
  // Read back rather than measured again, so the two time items hold the same number. The
  // optimizer time must therefore be put first.
  zolmainfo_putdinf(task, ZLM_DINF_MIO_TIME, zolmainfo_getdinf(task, ZLM_DINF_OPTIMIZER_TIME));
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_RELAX, static_cast<int32_t>(zlmi_getnumrelaxs(o)));
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_BRANCH, static_cast<int32_t>(zlmi_getnumbranches(o)));
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_SOLVED_NODES,
                    static_cast<int32_t>(zlmi_getnumsolvednodes(o)));
  zolmainfo_putliinf(task, ZLM_LIINF_MIO_SIMPLEX_ITER, zlmi_getsimplexiters(o));
  zolmainfo_putliinf(task, ZLM_LIINF_MIO_INTPNT_ITER, zlmi_getintpntiters(o));
  zolmainfo_putliinf(task, ZLM_LIINF_MIO_NUM_PRIM_ILLPOSED_CER, zlmi_getnumprimillposedcer(o));
  zolmainfo_putliinf(task, ZLM_LIINF_MIO_NUM_DUAL_ILLPOSED_CER, zlmi_getnumdualillposedcer(o));
  zolmainfo_putiinf(task, ZLM_IINF_MIO_CLIQUE_TABLE_SIZE,
                    static_cast<int32_t>(ZLMI_cliquetable_getnumcliques(o->cliques)));
  // Without a decomposition the pointer is null and the item is 0.
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB,
                    o->decomp ? o->decomp->bbblocks : 0);
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_PRESOLVE,
                    ZLMI_decomp_getnumpresolvedblocks(o->decomp));
}

// Problem statistics: the problem as given at the start, as presolved at
// the end of the presolve.
void ZLMI_mainreporting_putprobstats(zlmtaskt *task, const ZLMI_zlmi *o, int32_t event)
{
  // Any event other than the begin event selects the presolved counts; the callback calls this
  // only for the begin and end-of-presolve events.
  const bool start = event == ZLMI_EVENT_BEGIN;
  const ZLMI_probcounts &c = start ? o->stats.original : o->stats.presolved;
  // One row pairs the item for the original problem with the one for the presolved problem. With
  // 100 variables reduced to 60, the start puts 100 in the first; the end of presolve puts 60 in
  // the second and in the final item below.
  struct item {
    int32_t first, second;
    int32_t value;
  };
  const item items[] = {
      {ZLM_IINF_MIO_NUMVAR, ZLM_IINF_MIO_PRESOLVED_NUMVAR, c.numvar},
      {ZLM_IINF_MIO_NUMCON, ZLM_IINF_MIO_PRESOLVED_NUMCON, c.numcon},
      {ZLM_IINF_MIO_NUMINT, ZLM_IINF_MIO_PRESOLVED_NUMINT, c.numint},
      {ZLM_IINF_MIO_NUMBIN, ZLM_IINF_MIO_PRESOLVED_NUMBIN, c.numbin},
      {ZLM_IINF_MIO_NUMCONT, ZLM_IINF_MIO_PRESOLVED_NUMCONT, c.numcont},
  };
  for (const item &it : items) zolmainfo_putiinf(task, start ? it.first : it.second, it.value);
  zolmainfo_putliinf(task, start ? ZLM_LIINF_MIO_ANZ : ZLM_LIINF_MIO_PRESOLVED_ANZ, c.anz);
  if (start) return;
  // Only the first id is read in this table; the 0 fills the unused place.
  const item finals[] = {{ZLM_IINF_MIO_FINAL_NUMVAR, 0, c.numvar},
                         {ZLM_IINF_MIO_FINAL_NUMCON, 0, c.numcon},
                         {ZLM_IINF_MIO_FINAL_NUMINT, 0, c.numint},
                         {ZLM_IINF_MIO_FINAL_NUMBIN, 0, c.numbin},
                         {ZLM_IINF_MIO_FINAL_NUMCONT, 0, c.numcont}};
  for (const item &it : finals) zolmainfo_putiinf(task, it.first, it.value);
  zolmainfo_putliinf(task, ZLM_LIINF_MIO_FINAL_ANZ, c.anz);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_ROOT_PRESOLVE_TIME, zlmi_getrootpresolvetime(o));
  zolmainfo_putdinf(task, ZLM_DINF_MIO_PROBING_TIME, zlmi_getprobingtime(o));
  zolmainfo_putdinf(task, ZLM_DINF_MIO_SYMMETRY_DETECTION_TIME, o->stats.symmetrytime);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_SYMMETRY_FACTOR, o->stats.symmetryfactor);
}

}  // namespace

// Can return -1, which callers must take as no log line.
int32_t ZLMI_mainreporting_logcode(int32_t event) { return codes(event).log; }
int32_t ZLMI_mainreporting_usercode(int32_t event) { return codes(event).user; }

// The optimizer keeps a callback holding the raw pointer rep, so rep must stay alive and at the
// same address as long as events can arrive. The written version and the log state are left as
// they are.
void ZLMI_mainreporting_attach(ZLMI_mainreporting *rep, ZLMI_zlmi *optimizer, zlmtaskt *task)
{
  rep->task = task;
  rep->optimizer = optimizer;
  zlmi_setcallback(optimizer,
                   [rep](int32_t event) { return ZLMI_mainreporting_callback(rep, event); });
}

// Passes a nonzero result back to the optimizer when the user asks to stop or the solution cannot
// be written. Items are put before the closing user callback so that the user can query current
// values there.
int32_t ZLMI_mainreporting_callback(ZLMI_mainreporting *rep, int32_t event)
{
  zlmtaskt *task = rep->task;
  const ZLMI_zlmi *o = rep->optimizer;
  // Turns internal objective values into the task's sense: with sign -1, an internal -42 is
  // reported as 42. The gaps are put without it.
  const double sigma = o->prob.sign;
  double absgap = 0.0, relgap = 0.0;
  // When no gap is available, the four items keep their earlier values. A gap equal to its
  // tolerance counts as satisfied.
  if (zlmi_getgap(o, &absgap, &relgap)) {
    zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_REL_GAP, relgap);
    zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_ABS_GAP, absgap);
    zolmainfo_putiinf(task, ZLM_IINF_MIO_ABSGAP_SATISFIED, o->s.absgaptol >= absgap);
    zolmainfo_putiinf(task, ZLM_IINF_MIO_RELGAP_SATISFIED, o->s.relgaptol >= relgap);
  }
  // Copying the solution is costly, so it is done only for a newer incumbent; several found
  // between two events lead to one write. The version is recorded only after success, so a failed
  // write is tried again at the next event.
  if (rep->written < o->incversion) {
    zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_INT, sigma * o->incobj);
    if (int32_t r = writesolution(task, o)) return ZLMI_res_from_taskres(r, __FILE__, __LINE__);
    rep->written = o->incversion;
  }
  // Happens on whichever event comes first after the find, once the solution is in the task. If
  // the task holds 2 and the optimizer has 4, the user gets one call, not two.
  if (zolmainfo_getiinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS) < o->numsols) {
    // The count is recorded before the user hears of the solution, so that a
    // stop request does not announce the same solution again.
    zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, o->numsols);
    if (zolmalog_callback(task, ZLM_CALLBACK_NEW_INT_MIO) != 0) return ZLMI_RES_TRM_USER_CB;
  }
  // Also covers a task count above the optimizer's, which the test above passes over: 5 against 0
  // becomes 0.
  zolmainfo_putiinf(task, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, o->numsols);
  zolmainfo_putiinf(task, ZLM_IINF_MIO_CONSTRUCT_SOLUTION, o->stats.construct);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_CONSTRUCT_SOLUTION_OBJ, sigma * o->stats.constructobj);
  zolmainfo_putiinf(task, ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION, o->stats.initialfound);
  zolmainfo_putdinf(task, ZLM_DINF_MIO_INITIAL_FEASIBLE_SOLUTION_OBJ, sigma * o->stats.initialobj);
  double bound = 0.0;
  // An infinite bound is stored but flagged as not defined. With no bound at all only the flag is
  // cleared, and the old value remains, so readers must check the flag first.
  if (zlmi_getbestbound(o, &bound)) {
    zolmainfo_putdinf(task, ZLM_DINF_MIO_OBJ_BOUND, sigma * bound);
    zolmainfo_putiinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, std::isfinite(bound));
  } else {
    zolmainfo_putiinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, 0);
  }
  putcounters(task, o);
  if (event == ZLMI_EVENT_BEGIN || event == ZLMI_EVENT_END_PRESOLVE)
    ZLMI_mainreporting_putprobstats(task, o, event);
  const eventcodes c = codes(event);
  // Logged before the user is called, so the line appears even if the user then stops the run.
  if (c.log >= 0) zolmalog_logcallbackcode_mio(task, &rep->log, c.log);
  if (event == ZLMI_EVENT_NEW_SOLUTION) return ZLMI_RES_OK;  // the user heard of it above
  return zolmalog_callback(task, c.user) != 0 ? ZLMI_RES_TRM_USER_CB : ZLMI_RES_OK;
}
