// Conic front end: its settings record `optsett` (filled by the drivers from
// the task's parameters, read but never changed by the front end), its
// information record `optconicinfot` (owned and zeroed by the calling
// driver, refreshed from the optimizer's record at every progress report),
// and the progress adapters handed to the interior-point optimizer and to
// presolve.
//
// The front end always minimizes. Its information record holds the values
// of the problem the driver posed: when the conic dual was solved, the
// objectives are negated and exchanged and the feasibilities change places.
#ifndef ZOLMA_OPTIMIZE_OPTCONIC_H
#define ZOLMA_OPTIMIZE_OPTCONIC_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"
#include "prslv/prslv.h"

struct sysenvt;
struct optinfot;
struct afcocot;
struct bufenv;
struct mathenvt;
struct cottont;
struct mosmt;
struct intpntsettingst;

enum : int32_t {
  OPTCONIC_NUMMARK = 6,
  OPTCONIC_NUMWORK = 26,
  OPTCONIC_NUMDOU = 8,
  OPTCONIC_NUMINT = 44,
  OPTCONIC_NUMLINT = 6,
  OPTCONIC_NUMTICK = 11,
  OPTCONIC_NUMTIMER = 39,
};

// Progress codes the front end itself reports to the driver's callback.
enum : int32_t {
  OPTCONIC_PROGRESS_BEGIN = 5,
  OPTCONIC_PROGRESS_END = 8,
};

struct optconicinfot {
  int32_t solvedual;                     // 1 when the conic dual was solved
  systimert marks[OPTCONIC_NUMMARK];     // 0 start of the run, 1 its end
  bigint work[OPTCONIC_NUMWORK];         // flop counts
  double douitems[OPTCONIC_NUMDOU];
  int32_t intitems[OPTCONIC_NUMINT];
  int64_t lintitems[OPTCONIC_NUMLINT];
  int64_t ticks[OPTCONIC_NUMTICK];
  int64_t tickcounts[OPTCONIC_NUMTICK];  // zeroed only
  systimert timers[OPTCONIC_NUMTIMER];
  prslv_stats prslvstat;                 // written by presolve
};

// The driver's callback: (handle, progress code, front end record) -> 0 to
// go on, 1 time limit, 2 tick limit, 3 user stop.
typedef int32_t (*optconic_callbackfunc)(void *handle, int32_t code, optconicinfot *info);

// Built on the stack of the front end's entry and handed down to presolve
// and the optimizer.
struct optconic_progressctx {
  sysenvt *env;
  optconicinfot *info;
  void *handle;
  optconic_callbackfunc callback;
};

// Front end record accessors of the drivers' information writers (no range
// test; the caller keeps i in range).
int32_t optconicinfo_getint(const optconicinfot *info, int32_t i);
double optconicinfo_getdouble(const optconicinfot *info, int32_t i);
int64_t optconicinfo_getlong(const optconicinfot *info, int32_t i);
int64_t optconicinfo_getticks(const optconicinfot *info, int32_t i);
const bigint *optconicinfo_getwork(const optconicinfot *info, int32_t i);
const systimert *optconicinfo_gettimer(const optconicinfot *info, int32_t i);

// Zeroes the counters, items, ticks and timers of the record (not the
// solve-dual flag, the time marks or the presolve statistics).
void optconicinfo_clear(sysenvt *env, optconicinfot *info);

// Progress function of the interior-point optimizers: with a record, copies
// the optimizer's statistics into the context's front end record, then
// returns the driver callback's answer (0 without a callback or context).
int32_t optconic_progress(void *ctx, int32_t code, optinfot *info);
// Progress function of presolve: forwards the code, copies nothing.
int32_t optconic_presolveprogress(void *ctx, int32_t code, prslv_stats *stats);

// Structural choice between the problem (answer 1, or 0 for no preference)
// and its conic dual (-1) for m > 0, n > 0 and no semidefinite blocks, from
// the column-stored pattern of A, the bound keys and the cone list (entry
// members are columns). 0, or 1 when memory ran out.
int32_t optconic_chooseform(sysenvt *env, int32_t m, int32_t n, const int64_t *aptrb,
                            const int64_t *aptre, const int32_t *asub, const int32_t *bkc,
                            const int32_t *bkx, const afcocot *cones, int32_t *answer);

// ---------------------------------------------------------------------------
// Settings of one front end run.
struct optsett {
  int32_t max_iterations;
  int32_t reserved0, reserved1;  // passed to the optimizer's two words after its iteration limit
  int32_t num_chunks;
  int32_t use_linear_optimizer;
  int32_t timing_level;
  int32_t solve_form;  // -1 the dual, 1 the primal, 0 let the front end choose
  int32_t order_method;
  int32_t order_gp_num_seeds;
  double fixed_tol_a;
  int32_t off_col_trh;
  int32_t scaling;
  double tol_near_rel;
  double tol_pfeas;
  double tol_dfeas;
  double fixed_tol_b;
  double tol_rel_gap;
  double tol_mu_red;
  double tol_infeas;
  double tol_path;
  double tol_step_size;
  double fixed_factor_a;
  uint8_t check_flag_a;
  uint8_t check_flag_b;
  int32_t start_not_constant;
  double tol_psafe;
  double tol_dsafe;
  double fixed_factor_b;
  double tol_rel_step;
  int32_t max_num_cor;
  int32_t presolve_print_level;
  int32_t presolve_use;
  int32_t presolve_lindep_use;
  int32_t presolve_lindep_new;
  int32_t presolve_lindep_abs_work_trh;
  int32_t presolve_lindep_rel_work_trh;
  int32_t presolve_eliminator_max_num_tries;
  int32_t presolve_eliminator_max_fill;
  int32_t presolve_max_num_pass;
  int64_t presolve_max_num_reductions;
  double presolve_tol_x;
  double presolve_tol_primal_infeas_perturbation;
  double presolve_tol_s;
  double presolve_tol_aij;
  double presolve_tol_abs_lindep;
  double presolve_tol_rel_lindep;
  double presolve_fixed_tol_a;
  double presolve_fixed_tol_b;
  // A constant the caller adds to the objective it reports, in the units of
  // the form's objective (0 when it adds none): the optimizer measures its
  // objectives' accuracy against the objective the caller sees.
  double obj_offset;
  // Positive: the interior point's factorization eliminates its dense
  // columns through its block-Schur record where that applies (0: through
  // its dense-column kernel).
  int32_t blkschur;
  // The number of last columns that stand for one row each, whose duals the
  // caller reports through those columns' cone duals (the conic driver's
  // affine conic rows); 0: none. Presolve is told of them when the problem
  // is solved as given.
  int32_t presolve_row_members;
};

// Stores the defaults; always 0.
int32_t optconic_setdefaults(optsett *sett);
// The interior-point optimizer's settings: its defaults overwritten by the
// front end's fields; with dual_solved the primal and dual feasibility
// tolerances and the primal and dual start factors change places.
void optconic_tooptdat(const optsett *sett, int32_t dual_solved, intpntsettingst *opt);
// The presolve settings: its defaults overwritten by the presolve fields.
void optconic_topresolve(const optsett *sett, prslv_settings *ps);

// ---------------------------------------------------------------------------
// The front end's one entry. Standard form (m rows, n columns, q blocks):
// minimize c'x + <barC, barX> + cfix subject to blc <= Ax + <barA, barX> <=
// buc, blx <= x <= bux, the columns of every cone list entry in its domain
// and every barX_j positive semidefinite. A is column-stored (aptrb/aptre
// into asub/aval; acap entries of room, the last aextra spare). Per-cone
// outputs go to the caller's offsets. Returns an internal result kind: 0
// success, 1 out of memory, 2 iteration limit, 3 time limit, 5 stopped,
// 6 stall, 7 numerical problem, 8 factorization error, 12 internal error.
int32_t optconic_optimize(
    sysenvt *env, cottont *cotton, bufenv *bufenv1, bufenv *bufenv2, mathenvt *mathenv,
    const char *probname, const optsett *sett, int32_t m, int32_t n, int32_t q, const double *c,
    mosmt *barc, double cfix, int64_t acap, int64_t aextra, const int64_t *aptrb,
    const int64_t *aptre, const int32_t *asub, const double *aval, mosmt *bara,
    const int32_t *bkc, const double *blc, const double *buc, const int32_t *bkx,
    const double *blx, const double *bux, afcocot *cones, const int32_t *bardim,
    int32_t startflag, int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
    int32_t *conesta, const int64_t *conestaptr, double *xc, double *xx, double *barx, double *y,
    double *conedual, const int64_t *conedualptr, double *slc, double *suc, double *slx,
    double *sux, double *bars, int32_t spare, int32_t *extra1, int32_t *extra2, void *extraout0,
    void *extraout1, void *extraout2, void *extraout3, void *extraout4, void *extraout5,
    void *extraout6, void *extraout7, void *extraout8, optconicinfot *info, void *handle,
    optconic_callbackfunc callback);

// Entry capacity of the front end's working copy of A: nz + n + nz/3.
int64_t optconic_matrixcapacity(int64_t n, int64_t nz);

#endif
