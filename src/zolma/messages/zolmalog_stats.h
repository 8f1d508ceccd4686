// Optimizer statistics into a task's information items. Presolve, the
// interior-point optimizers and the basis identification of the legacy
// interior-point path keep their statistics in the records below; before a
// phase's progress code is logged and reported, the statistics are copied
// into the task's public and private information items, so that the log,
// the progress callback and the caller see them.
//
// Conventions of every copy: times are timer values and are stored as
// seconds; objective values are stored with the sign of the task's
// objective sense (negated when it maximizes); flags are stored as 0 or 1.
// The copies overwrite the items; nothing is accumulated.
#ifndef ZOLMA_ZOLMA_ZOLMALOG_STATS_H
#define ZOLMA_ZOLMA_ZOLMALOG_STATS_H

#include <cstdint>

#include "cpub/osutil.h"

struct zlmtaskt;

// Problem sizes by bound kind, in the order of their items: constraints
// free, fixed, lower, none-linear, all, ranged, upper; the nonzeros of A;
// variables all, free, fixed, lower, none-linear, ranged, upper.
struct zolmalog_presolvesizest {
  int32_t cfr, cfx, clo, cnl, con, cra, cup, nza, var, vfr, vfx, vlo, vnl, vra, vup;
};

struct zolmalog_presolvestatst {
  int32_t primalperturbations;     // ZLM_IINF_PRESOLVE_NUM_PRIMAL_PERTURBATIONS
  double totalprimalperturbation;  // ZLM_DINF_PRESOLVE_TOTAL_PRIMAL_PERTURBATION
  // Stage times.
  systimert acolttime, setuptime, checkprotime, dupcontime, elitime, lindeptime, primallindeptime,
      duallindeptime, finaltime, time, subdomvartime, subrelaxtime;
  // Counts of the eliminator and the linear-dependency check.
  int32_t numelimns, elinumtries, elinumfreedcon, elinumfreedcontotal, lindepnumtries;
  int32_t numprimallindepattempts, numprimallindepsuccessattempts;
  int32_t numduallindepattempts, numduallindepsuccessattempts;
  int32_t numprimallindeps, numduallindeps, lindeppivots, lindepwork;
  // Forcing constraints and variables.
  int32_t forceconnum, forceconnumvar, forcevarnum, forcevarnumcon;
  int32_t pivonconnum, numdoublocks, numsimplifieddoublocks, sizesimplifieddoublocks;
  int32_t accnumdupvarinnrmtwo, accnumdoubletonchaininnrmtwo;
  zolmalog_presolvesizest before, after;
  int32_t lindepnumtrunctries;
  int64_t stacksize;
  int32_t lindepskipped;
  int32_t outofspace;
};

struct zolmalog_intpntstatst {
  systimert start;         // when the optimizer started
  int32_t solutionstatus;  // a ZLM_SOL_STA_ value, or anything else for none
  // Graph-partitioning order.
  int64_t gpordersavednzs;
  double gpordersavedflops;
  int32_t gporderemployed;
  int32_t solvedual;
  // Sizes of the problem the optimizer solves.
  int32_t numcon, numvar, numblo, numbup, numbfr, numcone, numconevar;
  // Factorization.
  int32_t factordim, factorldim, factornum, factornumsolve, factororderglmaxheight,
      factororderllmaxheight, factorschurmaxblkdim, factorschurminblkdim, factorschurnumblk,
      factorschurnumdup;
  int64_t factornumnz;        // ZLM_LIINF_INTPNT_FACTOR_NUM_NZ
  int32_t factordimdense;     // ZLM_IINF_INTPNT_FACTOR_DIM_DENSE
  int64_t factornumnzbefore;  // before and after the fill
  int64_t factornumnzafter;
  double factornumflops;  // ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS
  double densedotaflops, densedotatdotaflops, denselflops, gpordersparselflops, hatschurflops,
      hatschurpullflops, hatschurpushflops, mlordersparselflops, schurflops, sparselflops;
  // Times.
  systimert factorsetuptime, setupdetectdensetime, inititertime, factortime, initsearchtime,
      formsearchtime, ordertime, setupmlordertime, setupgpordertime, setupgporderposttime,
      schurtime, hatschurpushtime, hatschurpulltime, sparseltime, denseltime, densedotatime,
      densedotatdotatime, solvetime, correctortime;
  // The present iterate.
  int32_t iter;
  double primalobj, dualobj, primalfeas, dualfeas, gfeas, optstatus, mu;
  int32_t firrefiter, numrefsteps;
  // The statistics of the presolve that ran before the optimizer.
  zolmalog_presolvestatst presolve;
};

struct zolmalog_bistatst {
  // Purification counts in the order of their items: crash L11 rows, L22
  // rows, L33 columns, L33 rows, crash singularity, dual initial basis column
  // singletons, basis row singletons, superbasic row singletons,
  // superbasics, dual bypasses, rows, variables, null rows, singleton
  // columns, primal initial superbasics, primal bypasses.
  int32_t purify[16];
  int64_t primaliter, dualiter, cleaniter;
  // Whether each measure below is available.
  int32_t dualfeasinfo, dualinfo, primalfeasinfo, primalinfo;
  double primalfeas, dualfeas, primalobj, dualobj;
  double initialbasiscond;
  systimert cleantime, inittime, primaltime, dualtime, time;
};

// Nothing when no record is given.
void zolmalog_storepresolvestats(zlmtaskt *task, const zolmalog_presolvestatst *stats);
// Also sets ZLM_DINF_OPTIMIZER_TIME (from the optimizer clock) and
// ZLM_DINF_INTPNT_TIME (from the record's start) to the seconds up to now.
void zolmalog_storeintpntstats(zlmtaskt *task, const zolmalog_intpntstatst *stats,
                               const systimert *now);
// The progress functions of the legacy interior-point optimizer and of its
// basis identification (handle: the task): copy what belongs to the
// internal code, then route it (zolmalog_logcallbackcode_drv) and answer the
// router's stop reason.
int32_t zolmalog_intpntcallback(void *handle, int32_t internalcode,
                                const zolmalog_intpntstatst *stats);
int32_t zolmalog_bicallback(void *handle, int32_t internalcode, const zolmalog_bistatst *stats);

#endif
