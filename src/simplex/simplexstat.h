// Statistics and run record of the classic simplex: the termination code,
// per-slot counters and timers (slot 0 the driver's own work, 1 the primal
// simplex, 2 the dual simplex, 3 the primal and dual counters combined for
// progress reports), the values reported to a progress callback, and the
// run flags that the simplex routines hand each other. Also the operations
// that start and stop a slot, book a timer, prepare a progress report,
// scatter basic values, and print settings, statistics and timers.
#ifndef ZOLMA_SIMPLEX_SIMPLEXSTAT_H
#define ZOLMA_SIMPLEX_SIMPLEXSTAT_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"

struct sysenvt;
struct simplexparamt;

enum { SIMPLEX_SLOTS = 4, SIMPLEX_TIMERS = 35 };

// Timer indices of one slot.
enum {
  SIMPLEX_TIMER_STEPSIZE = 0,
  SIMPLEX_TIMER_UPROW = 1,
  SIMPLEX_TIMER_SELECTION = 2,
  SIMPLEX_TIMER_QUESEARCH = 3,
  SIMPLEX_TIMER_QUEUPD = 4,
  SIMPLEX_TIMER_WEIGHTUPD = 5,
  SIMPLEX_TIMER_FORMS = 6,
  SIMPLEX_TIMER_VACOLT = 7,
  SIMPLEX_TIMER_LUFACTOR = 8,
  SIMPLEX_TIMER_LUUPDATE = 9,
  SIMPLEX_TIMER_FTRAN = 10,
  SIMPLEX_TIMER_FTRAN_L = 11,
  SIMPLEX_TIMER_FTRAN_U = 12,
  SIMPLEX_TIMER_BTRAN = 13,
  SIMPLEX_TIMER_DENSE_FTRAN = 14,
  SIMPLEX_TIMER_DENSE_BTRAN = 15,
  SIMPLEX_TIMER_UPD_INFEAS = 16,
  SIMPLEX_TIMER_UPD_FEAS = 17,
  SIMPLEX_TIMER_UPD_SOLVES = 18,
  SIMPLEX_TIMER_FORMXB = 19,
  SIMPLEX_TIMER_PERTURB = 20,
  SIMPLEX_TIMER_ACOLT = 21,
  SIMPLEX_TIMER_MIXEDSETUP = 22,
  SIMPLEX_TIMER_MIXEDOTHER = 23,
  SIMPLEX_TIMER_CLEANING = 24,
  SIMPLEX_TIMER_CRASH = 25,
  SIMPLEX_TIMER_CRASHLU = 26,
  SIMPLEX_TIMER_SCALING = 27,
  SIMPLEX_TIMER_DUALOBJ = 28,
  SIMPLEX_TIMER_PRIMALOBJ = 29,
  SIMPLEX_TIMER_BOUNDSWAP = 30,
  SIMPLEX_TIMER_UPDATECOL = 31,
  SIMPLEX_TIMER_SETUP = 32,
  SIMPLEX_TIMER_DUALIZER_PRIMAL = 33,
  SIMPLEX_TIMER_DUALIZER_DUAL = 34,
};

struct simplexstatt;

// The caller's progress function of a classic simplex run, called with its
// handle, the code of the event (55 after a primal iteration, 60 after a
// dual one) and the run's statistics. Its answer 0 lets the run go on; 1, 2
// and 3 stop it with trmcode 3 (time limit), 4 (work limit) and 5 (user
// break), leaving no status.
typedef int32_t (*simplexprogressf)(void *handle, int32_t code, const simplexstatt *stat);

struct simplexstatt {
  int32_t trmcode;
  int32_t reserved0[9];
  systimert slot_start[SIMPLEX_SLOTS];
  systimert slot_end[SIMPLEX_SLOTS];
  systimert reserved1[7];
  int32_t iter[SIMPLEX_SLOTS];
  int32_t infiter[SIMPLEX_SLOTS];
  int32_t degiter[SIMPLEX_SLOTS];
  int32_t boundswaps[SIMPLEX_SLOTS];
  int32_t badevents[SIMPLEX_SLOTS];
  int32_t stat_numcon[SIMPLEX_SLOTS];
  int32_t stat_numvar[SIMPLEX_SLOTS];
  double primobj;
  double priminf;
  double dualobj;
  double dualinf;
  int32_t maximize;
  int32_t cleanup;
  int32_t primal_words[2];
  int32_t driverbasis;
  int32_t skip_objbounds;
  int32_t reserved2[5];
  int32_t primobj_preset_on;
  double primobj_preset;
  int32_t objcut_on;
  double objcut;
  int32_t priminf_preset_on;
  double priminf_preset;
  int32_t dualinf_preset_on;
  double dualinf_preset;
  int32_t dualized;
  int32_t swapobjinf;
  int32_t combinestat;
  int32_t primal_word_a;  // starts at 1
  double objpreset;
  int32_t slot;
  int32_t initbas_clear;
  int32_t driver_word_a;
  int32_t coldstart;
  int32_t firstreport;  // starts at 1
  // The driver's last dualization decision: 0 no, 1 yes, 2 undecided, 3
  // none made yet; a later undecided call follows a 1.
  int32_t dualdecision;
  int32_t perturbed;
  // 2 marks a problem with many columns per row: the primal iteration's
  // automatic pricing choice sets it, and its degeneracy watch of a hot
  // start then perturbs by the mildest rule.
  int32_t shape;
  int32_t primalchanged;
  int32_t primal_subrun;
  int32_t subrun;
  int32_t perturb_allowed;
  int32_t primal_word_b;  // starts at 1
  int32_t objbound_hit_up;
  int32_t objbound_hit_lo;
  int32_t keepduals;
  int32_t reserved3[4];
  int32_t primal_word_c;
  int32_t stop_at_dualfeas;
  int32_t ignore_objbounds;
  int32_t flips;
  int32_t compress_mode;
  int32_t driver_words_b[4];
  int64_t quesearch_count[SIMPLEX_SLOTS];
  int64_t quesearch_total[SIMPLEX_SLOTS];
  int32_t lu_free;
  int32_t lu_nnz;
  systimert timer[SIMPLEX_SLOTS][SIMPLEX_TIMERS];
  int64_t reserved4[SIMPLEX_SLOTS];
  int32_t refactors[SIMPLEX_SLOTS];
  int32_t fracsteps;
  int32_t hotstart_used[SIMPLEX_SLOTS];
  int32_t initbas_number[SIMPLEX_SLOTS];
  int32_t initbas_rank[SIMPLEX_SLOTS];
  int32_t initbas_factored[SIMPLEX_SLOTS];
  bigint acolt_work;
  int32_t wstat_iters;
  bigint rho_entries;
  bigint row_entries;
  bigint work_ftran;
  bigint dse_work;
  // The primal partial pricing's work (select method 1): one per constraint
  // priced, the column's entries per variable priced.
  bigint pricework;
  int32_t dse_iters, dse_rho, dse_row, dse_col, dse_tau, dse_upd, dse_listupd;
  int32_t seed;
  int32_t dse_exact_on;
  // The primal simplex's last partial-list rebuild: its iteration, the list
  // size and the candidate count then.
  int32_t lastrebuild;
  int32_t lastlistsize;
  int32_t lastcandcount;
  // The progress function (none: the run is not watched) and its handle.
  simplexprogressf progress;
  void *progresshandle;
};

// Initial state before an optimization: all zero except cleanup 1,
// perturb_allowed 1, the driver words 1 and 3, the primal simplex words that
// start at 1, and seed 23456.
void simplex_stat_init(sysenvt *sys, simplexstatt *stat);
// The same under the name the purification and the dualizer know it by.
inline constexpr auto &simplex_initobject = simplex_stat_init;
// Resets the counters, timers and queue-search statistics of slot s, records
// m and n and the start time; the initial-basis statistics stay.
void simplex_stat_start(sysenvt *sys, simplexstatt *stat, int32_t s, int32_t m, int32_t n);
// The same under the name the classic driver and the primal simplex know it by.
inline constexpr auto &simplex_resetslot = simplex_stat_start;
void simplex_stat_stop(sysenvt *sys, simplexstatt *stat, int32_t s);
// With timing set, adds the time since start to timer k of slot s.
void simplex_timer_add(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t s,
                       int32_t k, const systimert *start);
// Brings the reported values and the callback code into the caller's form
// (objective and infeasibility swap, primal and dual exchange when the
// problem was dualized, combined counters).
void simplex_prepare_callback(simplexstatt *stat, int32_t *code);
// Raises the progress event code (when a progress function is set) and
// returns the stop it asks for: 0 go on, else 3, 4 or 5.
int32_t simplex_progress(sysenvt *sys, const simplexstatt *stat, int32_t code);
// Writes the value of each basis position into xc (logicals) or xx
// (structurals); the heading holds no empty position.
void usimplex_scatter_xb(sysenvt *sys, int32_t m, const int32_t *heading, double *xc, double *xx,
                         const double *xb);

// The primal and the dual objective of a basic solution. Both start at
// cfix; the primal adds cc'xc + c'xx (cc and c may be null: zero). The dual
// value g of an item (yc for a constraint, slc - suc; d for a variable, its
// reduced cost) is split by the item's status into a lower part l and an
// upper part u: FX the positive and negative parts; LO l = g, UP u = -g,
// clipped at 0 when prosta is 3 (dual feasible); any other status gives a
// positive g to the lower bound when the key has one (else -g to the upper)
// and a non-positive g to the upper bound when the key has one (else to the
// lower). The dual adds l bl for a finite lower bound and -u bu for a finite
// upper one. Either out-address may be null. Time goes to the dual
// objective timer of the slot.
void simplex_primaldualobj(sysenvt *sys, int32_t slot, const simplexparamt *par, simplexstatt *stat,
                           int32_t prosta, int32_t numcon, int32_t numvar, double *primobj,
                           double *dualobj, double cfix, const int32_t *bkc, const double *blc,
                           const double *buc, const int32_t *bkx, const double *blx,
                           const double *bux, const int32_t *skc, const double *yc,
                           const int32_t *skx, const double *d, const double *cc, const double *c,
                           const double *xc, const double *xx);

// The three printing routines print when deblev is at least the level. The
// settings of slot s; the run's statuses, counters and (level 1) timers of
// slot s with its queue-search averages; the timers of slot s when timing is
// set.
void simplex_print_settings(sysenvt *sys, const simplexparamt *par, int32_t s, int32_t level);
void simplex_print_statistics(sysenvt *sys, const simplexparamt *par, const simplexstatt *stat,
                              int32_t m, int32_t n, int32_t prosta, int32_t solsta, int32_t s,
                              int32_t level);
// The first two under the names the classic driver and the primal simplex
// know them by.
inline constexpr auto &simplex_printsettings = simplex_print_settings;
inline constexpr auto &simplex_printsummary = simplex_print_statistics;
void simplex_print_timers(sysenvt *sys, const simplexparamt *par, const simplexstatt *stat,
                          int32_t s, int32_t level);

#endif
