// Copies of optimizer statistics into the task's information items (see
// zolmalog_stats.h), and the two progress functions of the legacy
// interior-point path that copy and then route a progress code.
#include "zolma/messages/zolmalog_stats.h"

#include "zolma.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/messages/zolmalog_facts.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

// The writer of one task's items, with the conversions of every copy.
struct items {
  // Not owned. The methods are const because they change only what the pointer leads to, so a
  // const items can still write.
  zlmtaskt *task;

  double seconds(const systimert &t) const { return sysenv_timersec(task->sys, &t); }
  double sign() const
  {
    // The factor for objective values: when the task maximizes, a stored value of -5.0 becomes
    // 5.0. Any other sense leaves values as they are.
    return zolmalog_objsense(task) == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  }
  // The pd, pdtime, pi and pl writers fill the private arrays, while dtime fills the public dinf
  // that zolmalog_callback hands to the caller. Item numbers of the two kinds index different
  // arrays, so the writer must match the item's prefix. No index is checked.
  void pd(int32_t item, double v) const { task->dinfprivate[item] = v; }
  void pdtime(int32_t item, const systimert &t) const { pd(item, seconds(t)); }
  void pi(int32_t item, int32_t v) const { task->iinfprivate[item] = v; }
  void pl(int32_t item, int64_t v) const { task->liinfprivate[item] = v; }
  void dtime(int32_t item, const systimert &t) const { task->dinf[item] = seconds(t); }
};

// Writes the 15 sizes by bound kind into the items from first on.
void storesizes(const items &to, int32_t first, const zolmalog_presolvesizest &s)
{
  // The position in this array decides the item: s.con is at index 4 and goes to first + 4. The
  // order must follow the item numbering, which has to be consecutive from first on.
  const int32_t v[] = {s.cfr, s.cfx, s.clo, s.cnl, s.con, s.cra, s.cup, s.nza,
                       s.var, s.vfr, s.vfx, s.vlo, s.vnl, s.vra, s.vup};
  // The bound is the length of v written out, so a new size needs a change both here and in the
  // list, besides its item.
  for (int32_t k = 0; k < 15; ++k) to.pi(first + k, v[k]);
}

// Kept apart from the other copies because zolmalog_intpntcallback also runs it alone, for
// internal code 74.
void storegporder(const items &to, const zolmalog_intpntstatst &s)
{
  to.pl(ZOLMA_PLIINF_INTPNT_FACTOR_GP_ORDER_SAVED_NZS, s.gpordersavednzs);
  to.pd(ZOLMA_PDINF_INTPNT_GP_ORDER_SAVED_FLOPS, s.gpordersavedflops);
  to.pi(ZOLMA_PIINF_INTPNT_GP_ORDER_EMPLOYED, s.gporderemployed != 0 ? 1 : 0);
}

void storeintpntsizes(const items &to, const zolmalog_intpntstatst &s)
{
  // The one public item among these sizes; the others go to the private array and do not reach the
  // progress callback's arguments.
  to.task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL] = s.solvedual != 0 ? 1 : 0;
  to.pi(ZOLMA_PIINF_INTPNT_NUMCON, s.numcon);
  to.pi(ZOLMA_PIINF_INTPNT_NUMVAR, s.numvar);
  to.pi(ZOLMA_PIINF_INTPNT_NUMBLO, s.numblo);
  to.pi(ZOLMA_PIINF_INTPNT_NUMBUP, s.numbup);
  to.pi(ZOLMA_PIINF_INTPNT_NUMBFR, s.numbfr);
  to.pi(ZOLMA_PIINF_INTPNT_NUMCONE, s.numcone);
  to.pi(ZOLMA_PIINF_INTPNT_NUMCONEVAR, s.numconevar);
}

void storefactor(const items &to, const zolmalog_intpntstatst &s)
{
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_DIM, s.factordim);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_L_DIM, s.factorldim);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_NUM, s.factornum);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_NUM_SOLVE, s.factornumsolve);
  // Two nearly identical field names: factororderglmaxheight feeds the GP item and
  // factororderllmaxheight the ML item on the next line. Swapping them would compile without
  // notice.
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_ORDER_GP_L_MAX_HEIGHT, s.factororderglmaxheight);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_ORDER_ML_L_MAX_HEIGHT, s.factororderllmaxheight);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_MAX_BLK_DIM, s.factorschurmaxblkdim);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_MIN_BLK_DIM, s.factorschurminblkdim);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_NUM_BLK, s.factorschurnumblk);
  to.pi(ZOLMA_PIINF_INTPNT_FACTOR_SCHUR_NUM_DUP, s.factorschurnumdup);
  // The nonzero count, the dense dimension and the flop count are public and so are assigned
  // directly; the before and after counts around them stay private.
  to.task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ] = s.factornumnz;
  to.task->iinf[ZLM_IINF_INTPNT_FACTOR_DIM_DENSE] = s.factordimdense;
  to.pl(ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE, s.factornumnzbefore);
  to.pl(ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_AFTER, s.factornumnzafter);
  to.task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS] = s.factornumflops;
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_FLOPS, s.densedotaflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTATDOTA_FLOPS, s.densedotatdotaflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_L_FLOPS, s.denselflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_GP_ORDER_SPARSE_L_FLOPS, s.gpordersparselflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_FLOPS, s.hatschurflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PULL_FLOPS, s.hatschurpullflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PUSH_FLOPS, s.hatschurpushflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_ML_ORDER_SPARSE_L_FLOPS, s.mlordersparselflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_SCHUR_FLOPS, s.schurflops);
  to.pd(ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_FLOPS, s.sparselflops);
}

void storeintpnttimes(const items &to, const zolmalog_intpntstatst &s)
{
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SETUP_TIME, s.factorsetuptime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SETUP_DETECT_DENSE_TIME, s.setupdetectdensetime);
  to.pdtime(ZOLMA_PDINF_INTPNT_INIT_ITER_TIME, s.inititertime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_TIME, s.factortime);
  to.pdtime(ZOLMA_PDINF_INTPNT_INIT_SEARCH_TIME, s.initsearchtime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FORM_SEARCH_TIME, s.formsearchtime);
  // The only time of this group that is public, hence dtime instead of pdtime.
  to.dtime(ZLM_DINF_INTPNT_ORDER_TIME, s.ordertime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SETUP_ML_ORDER_TIME, s.setupmlordertime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_TIME, s.setupgpordertime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SETUP_GP_ORDER_POST_TIME, s.setupgporderposttime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SCHUR_TIME, s.schurtime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PUSH_TIME, s.hatschurpushtime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_HAT_SCHUR_PULL_TIME, s.hatschurpulltime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_TIME, s.sparseltime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_L_TIME, s.denseltime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_TIME, s.densedotatime);
  to.pdtime(ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTATDOTA_TIME, s.densedotatdotatime);
  to.pdtime(ZOLMA_PDINF_INTPNT_SOLVE_TIME, s.solvetime);
  to.pdtime(ZOLMA_PDINF_INTPNT_CORRECTOR_TIME, s.correctortime);
}

void storeiterate(const items &to, const zolmalog_intpntstatst &s)
{
  zlmtaskt *task = to.task;
  task->iinf[ZLM_IINF_INTPNT_ITER] = s.iter;
  // Only the two objectives take the sign; the feasibility measures, the status and mu are stored
  // as they come.
  task->dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ] = to.sign() * s.primalobj;
  task->dinf[ZLM_DINF_INTPNT_DUAL_OBJ] = to.sign() * s.dualobj;
  task->dinf[ZLM_DINF_INTPNT_PRIMAL_FEAS] = s.primalfeas;
  task->dinf[ZLM_DINF_INTPNT_DUAL_FEAS] = s.dualfeas;
  to.pd(ZOLMA_PDINF_INTPNT_GFEAS, s.gfeas);
  task->dinf[ZLM_DINF_INTPNT_OPT_STATUS] = s.optstatus;
  to.pd(ZOLMA_PDINF_INTPNT_MU, s.mu);
  to.pi(ZOLMA_PIINF_INTPNT_FIR_REF_ITER, s.firrefiter);
  to.pi(ZOLMA_PIINF_INTPNT_NUM_REF_STEPS, s.numrefsteps);
}

void storebistats(const items &to, const zolmalog_bistatst &s)
{
  zlmtaskt *task = to.task;
  // Relies on 16 consecutive private items starting at ZOLMA_PIINF_PURIFY_CRASH_L11_NUM_ROW, in
  // the order of the purify array: purify[3] lands three items after the first.
  for (int32_t k = 0; k < 16; ++k) to.pi(ZOLMA_PIINF_PURIFY_CRASH_L11_NUM_ROW + k, s.purify[k]);
  task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = s.primaliter;
  task->liinf[ZLM_LIINF_BI_DUAL_ITER] = s.dualiter;
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = s.cleaniter;
  to.pi(ZOLMA_PIINF_BI_DUAL_FEAS_INFO, s.dualfeasinfo != 0 ? 1 : 0);
  to.pi(ZOLMA_PIINF_BI_DUAL_INFO, s.dualinfo != 0 ? 1 : 0);
  to.pi(ZOLMA_PIINF_BI_PRIMAL_FEAS_INFO, s.primalfeasinfo != 0 ? 1 : 0);
  to.pi(ZOLMA_PIINF_BI_PRIMAL_INFO, s.primalinfo != 0 ? 1 : 0);
  // A measure is copied only when its flag is set. Otherwise its item keeps the value of an
  // earlier copy, so a reader must look at the matching INFO item, written just above on every
  // call, before using the number.
  if (s.primalfeasinfo != 0) to.pd(ZOLMA_PDINF_BI_PRIMAL_FEAS, s.primalfeas);
  if (s.dualfeasinfo != 0) to.pd(ZOLMA_PDINF_BI_DUAL_FEAS, s.dualfeas);
  if (s.primalinfo != 0) to.pd(ZOLMA_PDINF_BI_PRIMAL_OBJ, to.sign() * s.primalobj);
  if (s.dualinfo != 0) to.pd(ZOLMA_PDINF_BI_DUAL_OBJ, to.sign() * s.dualobj);
  // Cleanup and initialization times are copied for every code that gets here; the primal, dual
  // and total times are left to storebiphase.
  to.dtime(ZLM_DINF_BI_CLEAN_TIME, s.cleantime);
  to.pdtime(ZOLMA_PDINF_BI_INIT_TIME, s.inittime);
  to.pd(ZOLMA_PDINF_BI_INITIAL_BASIS_COND, s.initialbasiscond);
}

// What the basis identification's codes add to the general copy.
void storebiphase(const items &to, int32_t code, const zolmalog_bistatst &s)
{
  zlmtaskt *task = to.task;
  // These are internal codes, not ZLM_CALLBACK_ values. By the router's table, 11 ends the
  // initialization, 13 and 14 update and end the primal phase, 16 and 17 do so for the dual phase,
  // and 27 ends the whole basis identification.
  switch (code) {
  case 11: to.pdtime(ZOLMA_PDINF_BI_INIT_TIME, s.inittime); break;
  case 13:
  case 14:
    task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = s.primaliter;
    // The primal time changes only at these codes and at 27, so in between the public item shows
    // the last value reported by the primal phase.
    to.dtime(ZLM_DINF_BI_PRIMAL_TIME, s.primaltime);
    break;
  case 16:
  case 17:
    task->liinf[ZLM_LIINF_BI_DUAL_ITER] = s.dualiter;
    to.dtime(ZLM_DINF_BI_DUAL_TIME, s.dualtime);
    break;
  case 21:
  case 22:
  case 24:
  case 25:
  // Codes 21 to 26 reach the caller as plain heartbeats, yet the cleanup time is already current
  // when the callback reads it.
  case 26: to.dtime(ZLM_DINF_BI_CLEAN_TIME, s.cleantime); break;
  case 27:
    to.pdtime(ZOLMA_PDINF_BI_INIT_TIME, s.inittime);
    to.dtime(ZLM_DINF_BI_PRIMAL_TIME, s.primaltime);
    to.dtime(ZLM_DINF_BI_DUAL_TIME, s.dualtime);
    to.dtime(ZLM_DINF_BI_CLEAN_TIME, s.cleantime);
    // The total time is written at the end code only; until then the item holds whatever was there
    // before.
    to.dtime(ZLM_DINF_BI_TIME, s.time);
    break;
  default: break;
  }
}

}  // namespace

void zolmalog_storepresolvestats(zlmtaskt *task, const zolmalog_presolvestatst *stats)
{
  // With no record the items keep their earlier values; they are not cleared.
  if (!stats) return;
  const items to{task};
  const zolmalog_presolvestatst &s = *stats;
  task->iinf[ZLM_IINF_PRESOLVE_NUM_PRIMAL_PERTURBATIONS] = s.primalperturbations;
  task->dinf[ZLM_DINF_PRESOLVE_TOTAL_PRIMAL_PERTURBATION] = s.totalprimalperturbation;
  to.pdtime(ZOLMA_PDINF_PRESOLVE_ACOLT_TIME, s.acolttime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_SETUP_TIME, s.setuptime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_CHECKPRO_TIME, s.checkprotime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_DUPCON_TIME, s.dupcontime);
  to.dtime(ZLM_DINF_PRESOLVE_ELI_TIME, s.elitime);
  to.dtime(ZLM_DINF_PRESOLVE_LINDEP_TIME, s.lindeptime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_PRIMAL_LIN_DEP_TIME, s.primallindeptime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_DUAL_LIN_DEP_TIME, s.duallindeptime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_FINAL_TIME, s.finaltime);
  // The whole presolve time is public, as are the eliminator and linear-dependency times above;
  // the other stage times are private.
  to.dtime(ZLM_DINF_PRESOLVE_TIME, s.time);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_SUB_DOMVAR_TIME, s.subdomvartime);
  to.pdtime(ZOLMA_PDINF_PRESOLVE_SUB_RELAX_TIME, s.subrelaxtime);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_ELIMNS, s.numelimns);
  to.pi(ZOLMA_PIINF_PRESOLVE_ELI_NUM_TRIES, s.elinumtries);
  to.pi(ZOLMA_PIINF_PRESOLVE_ELI_NUM_FREED_CON, s.elinumfreedcon);
  to.pi(ZOLMA_PIINF_PRESOLVE_ELI_NUM_FREED_CON_TOTAL, s.elinumfreedcontotal);
  to.pi(ZOLMA_PIINF_PRESOLVE_LINDEP_NUM_TRIES, s.lindepnumtries);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEP_ATTEMPTS, s.numprimallindepattempts);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEP_SUCCESS_ATTEMPTS, s.numprimallindepsuccessattempts);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEP_ATTEMPTS, s.numduallindepattempts);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEP_SUCCESS_ATTEMPTS, s.numduallindepsuccessattempts);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEPS, s.numprimallindeps);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEPS, s.numduallindeps);
  to.pi(ZOLMA_PIINF_PRESOLVE_LINDEP_PIVOTS, s.lindeppivots);
  to.pi(ZOLMA_PIINF_PRESOLVE_LINDEP_WORK, s.lindepwork);
  to.pi(ZOLMA_PIINF_PRESOLVE_FORCE_CON_NUM, s.forceconnum);
  to.pi(ZOLMA_PIINF_PRESOLVE_FORCE_CON_NUM_VAR, s.forceconnumvar);
  to.pi(ZOLMA_PIINF_PRESOLVE_FORCE_VAR_NUM, s.forcevarnum);
  to.pi(ZOLMA_PIINF_PRESOLVE_FORCE_VAR_NUM_CON, s.forcevarnumcon);
  to.pi(ZOLMA_PIINF_PRESOLVE_PIV_ON_CON_NUM, s.pivonconnum);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_DOU_BLOCKS, s.numdoublocks);
  to.pi(ZOLMA_PIINF_PRESOLVE_NUM_SIMPLIFIED_DOU_BLOCKS, s.numsimplifieddoublocks);
  to.pi(ZOLMA_PIINF_PRESOLVE_SIZE_SIMPLIFIED_DOU_BLOCKS, s.sizesimplifieddoublocks);
  to.pi(ZOLMA_PIINF_PRESOLVE_ACC_NUM_DUP_VAR_IN_NRMTWO, s.accnumdupvarinnrmtwo);
  to.pi(ZOLMA_PIINF_PRESOLVE_ACC_NUM_DOUBLETON_CHAIN_IN_NRMTWO, s.accnumdoubletonchaininnrmtwo);
  // The same 15 sizes are stored twice, before and after presolve, in two blocks of items. Both
  // blocks must follow the field order that storesizes uses.
  storesizes(to, ZOLMA_PIINF_PRESOLVE_NUMCFR, s.before);
  storesizes(to, ZOLMA_PIINF_PRESOLVE_FNUMCFR, s.after);
  to.pi(ZOLMA_PIINF_PRESOLVE_LINDEP_NUM_TRUNC_TRIES, s.lindepnumtrunctries);
  to.pl(ZOLMA_PLIINF_PRESOLVE_STACK_SIZE, s.stacksize);
  to.pi(ZOLMA_PIINF_PRESOLVE_LINDEP_SKIPPED, s.lindepskipped);
  // Any nonzero value becomes 1 here, while lindepskipped on the line above is copied unchanged.
  to.pi(ZOLMA_PIINF_PRESOLVE_OUTOFSPACE, s.outofspace != 0 ? 1 : 0);
}

void zolmalog_storeintpntstats(zlmtaskt *task, const zolmalog_intpntstatst *stats,
                               const systimert *now)
{
  // Returns before the clocks are touched, so without a record the optimizer time is not updated
  // here either.
  if (!stats) return;
  const items to{task};
  systimert elapsed;
  // Both times end at the same now, which keeps them comparable: with the optimizer clock started
  // at second 10, the record's start at 12 and now at 20, the items become 10 and 8 seconds.
  zolmalog_updateoptimizertime(task, now);
  sysenv_timerelapsed(task->sys, &elapsed, now, &stats->start);
  to.dtime(ZLM_DINF_INTPNT_TIME, elapsed);
  storegporder(to, *stats);
  storeintpntsizes(to, *stats);
  storefactor(to, *stats);
  storeintpnttimes(to, *stats);
  storeiterate(to, *stats);
}

int32_t zolmalog_intpntcallback(void *handle, int32_t internalcode,
                                const zolmalog_intpntstatst *stats)
{
  // The cast is unchecked: the handle registered with the optimizer must be the task pointer
  // itself.
  auto *task = static_cast<zlmtaskt *>(handle);
  const items to{task};
  systimert now;
  // By the router's table, 2 to 4 are the end of the setup, an iteration and the end of the
  // optimizer, and 45 to 49 lie in presolve. Codes without a case are routed with no copy.
  switch (internalcode) {
  case 2:
  case 3:
  case 4:
    // The timer value is set only for these codes; the other cases leave now unset and must not
    // read it.
    sysenv_timerstart(task->sys, &now);
    if (stats) {
      const int32_t s = stats->solutionstatus;
      // Values outside 1 to 9 are stored as 0, so 12 and -1 both count as no status.
      to.pi(ZOLMA_PIINF_INTPNT_SOLUTION_STATUS, s >= 1 && s <= 9 ? s : 0);
    }
    // May be called with a null record, because the function tests for it itself.
    zolmalog_storeintpntstats(task, stats, &now);
    break;
  case 45:
  case 48:
  case 49:
    // The test is needed here: the callee sees only the address of a member, so its own null test
    // cannot stand in for one on the enclosing record.
    if (stats) zolmalog_storepresolvestats(task, &stats->presolve);
    break;
  case 74:
    if (stats) storegporder(to, *stats);
    break;
  default: break;
  }
  // Routing comes last so that the log lines and the callback read the items just copied. The
  // result is the stop reason, or ZOLMALOG_GO_ON.
  return zolmalog_logcallbackcode_drv(task, internalcode);
}

int32_t zolmalog_bicallback(void *handle, int32_t internalcode, const zolmalog_bistatst *stats)
{
  auto *task = static_cast<zlmtaskt *>(handle);
  // Code 90 copies nothing even when a record is given. It lies above the router's table, which
  // ends at 87, so the callback sees it as a heartbeat.
  if (internalcode != 90 && stats) {
    const items to{task};
    storebistats(to, *stats);
    // Follows the general copy and adds the phase times. Both read the same record, so an item
    // that both write, such as the cleanup time, gets the same value twice.
    storebiphase(to, internalcode, *stats);
  }
  return zolmalog_logcallbackcode_drv(task, internalcode);
}
