// Presolve object, settings, statistics and the working problem.
//
// A presolve object carries one linear or linear-conic problem through
// presolve. It points at the caller's problem arrays (the working problem is
// never copied in), keeps a saved copy of them for the restore, and owns the
// reduction stack (prslvstk.h). The problem is
//
//   minimize cx'x + cc'(A x) + cfix
//   subject to blc <= A x <= buc, blx <= x <= bux (as far as the bound keys
//   say) and the affine conic constraints of acc.
//
// Presolve never shrinks the problem: a removed constraint becomes BK_FR and a
// removed variable BK_FX at its value. An entry a_ij is active when row i is
// not free and column j not fixed; the counts conz and varnz count active
// entries only.
//
// Protocol of the drivers: prslv_create, prslv_init_settings and overwriting
// of settings, setting the problem fields, reduction, optimization of the
// reduced problem, postsolve, prslv_restore_problem, prslv_free.
//
// Answer codes of presolve and its passes (all below 40): 0 normal, 1 out of
// space, 3/4/5 stopped through the event function, 36 reduction limit
// reached (a success: the problem reduced so far is valid), 37/38/39 the
// caller is asked to dualize, fold, or both. Internal inconsistencies are
// fatal errors, never answer codes.
#ifndef ZOLMA_PRSLV_PRSLV_H
#define ZOLMA_PRSLV_PRSLV_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"

struct sysenvt;
struct bufenv;
struct mathenvt;
struct spmatt;
struct bstot;
struct stkbuft;
struct afcocot;
struct afcocovect;
struct mosmt;
struct prslv_sol;

// Bound keys of constraints and variables (the interface's ZLM_BK_* values).
enum : int32_t { BK_LO = 0, BK_UP = 1, BK_FX = 2, BK_FR = 3, BK_RA = 4 };

inline bool prslv_haslower(int32_t bk) { return bk == BK_LO || bk == BK_FX || bk == BK_RA; }
inline bool prslv_hasupper(int32_t bk) { return bk == BK_UP || bk == BK_FX || bk == BK_RA; }

// Answer codes (see the file header).
enum : int32_t {
  PRSLV_OK = 0,
  PRSLV_SPACE = 1,
  PRSLV_CANNOT_UNDO = 24,  // postsolve met a record type it cannot undo
  PRSLV_MAXREDUCTIONS = 36,
  PRSLV_DUALIZE = 37,
  PRSLV_FOLD = 38,
  PRSLV_DUALIZE_FOLD = 39,
};

// Statistics status values: 0 undecided, 1 solved by presolve, 4 primal
// infeasible, 5 dual infeasible, 7 ill posed.
enum : int32_t { PRSLV_NUMSTAGES = 46 };

// Stage numbers used by the frame and the stack.
enum : int32_t {
  PRSLV_STAGE_TOTAL = 7,
  PRSLV_STAGE_POSTSOLVE = 8,
  PRSLV_STAGE_POSTSOLVE_BAS = 9,
  PRSLV_STAGE_SIMPLE_RELAX = 14,
  PRSLV_STAGE_DOMVAR = 16,
  PRSLV_STAGE_PUSH = 45,
};

typedef const char *(*prslv_namefunc)(int64_t handle, int32_t kind, int32_t k, int32_t flag);

struct prslv_settings {
  int32_t log_level;     // reduction log lines print when their level is below it
  int32_t timing_level;  // at 2 or more every stage is timed
  int32_t initial_checks;
  int32_t doubleton_vars;
  int32_t relax_bounds;
  int32_t lindep_use;
  int32_t lindep_new;  // not written by prslv_init_settings
  int32_t elim_max_num_tries;
  int32_t dualize_mode;
  int32_t fold_mode;
  int32_t max_stage_passes;
  int64_t max_num_reductions;  // negative: no limit
  int32_t log_index_base;
  double tolx;
  double tols;
  double tol_primal_perturbation;
  double tol_dual_perturbation;
  double tolaij;
  double elim_max_aij;
  double tol_dup_group;
  double tol_dblton_ratio;
  double tol_abs_lindep;
  double tol_rel_lindep;
  int32_t elim_max_fill;
  double elim_max_growth;
  double tolaij_rel;
  double lindep_tol_abs_pivot;
  double lindep_tol_rel_pivot;
  int32_t lindep_abs_work_trh;
  int32_t lindep_rel_work_trh;
  int32_t keep_primal;
  int32_t keep_dual;
  int32_t update_primal;
  int32_t update_dual;
  int32_t basis_records;
  int32_t elim_any_status;
  int32_t
      removedconbasic;  // a constraint removed by a reduction gets ZLM_SK_BAS in the kept solution
  // First column of the ACC members that the caller made to stand for one
  // row each (the member times -1 beside the row's affine expression, the
  // row an equation) and whose rows' duals it reports through the members'
  // cone duals doty, not through y; negative: none. Postsolve then first
  // takes the sole row of each such member in the reduced problem from the
  // member's dual equation, so that the undos see the dual that the caller
  // reports.
  int32_t acc_rowmember_first;
};

struct prslv_stats {
  systimert start;
  int32_t status;
  double primal_perturbation;  // total size of the bound perturbations
  int32_t numcon_before, free_con_before, fixed_con_before, lower_con_before, upper_con_before,
      ranged_con_before;
  int32_t numvar_before, numbarvar_before, free_var_before, fixed_var_before, lower_var_before,
      upper_var_before, ranged_var_before;
  int32_t nnz_before;
  int32_t numcon_after, free_con_after, fixed_con_after, lower_con_after, upper_con_after,
      ranged_con_after;
  int32_t numvar_after, numbarvar_after, free_var_after, fixed_var_after, lower_var_after,
      upper_var_after, ranged_var_after;
  int32_t nnz_after;
  // Reduction counters, each kept by the pass or recorder that makes it.
  int32_t con_singletons, forcing_cons, eliminations, elim_runs, elim_freed_last, elim_freed_total;
  int32_t num_lindep_checks;
  // Linear dependency checks: row passes, rows removed, rows probed, the
  // integer log2 of the flops, runs by completion, free-column checks,
  // their factorizations and the free columns fixed.
  int32_t num_lindep_row_passes, num_lindep_rows, num_lindep_probes, lindep_flops_log2;
  int32_t num_lindep_complete, num_lindep_incomplete;
  int32_t num_lindep_col_checks, num_lindep_col_factors, num_lindep_cols;
  int32_t dup_cons, dup_cons_dropped, dup_cons_eliminated, dup_vars;
  int32_t relaxed_lower, relaxed_upper, relaxed_ranged;
  int32_t doubleton_blocks, doubleton_cons_removed;
  // Doubleton substitutions and simplified blocks, empty columns fixed, and
  // the singleton, duplicate and doubleton reductions of affine conic
  // constraints.
  int32_t doubleton_substs, simpl_blocks, simpl_block_cons, empty_vars;
  int32_t acc_singletons, acc_dupvars, acc_doubletons;
  int32_t primal_perturbations;
  int32_t numfixvar;  // FIXVAR records
  int32_t forcing_con_vars;  // variables fixed by forcing constraints
  int32_t forcing_vars, forcing_var_cons;  // forcing variables and the constraints they remove
  int64_t stack_bytes, stack_bytes_end;
  systimert stage_time[PRSLV_NUMSTAGES];
  int32_t stage_count[PRSLV_NUMSTAGES];
  bigint work;
  int32_t lindep_incomplete;
  int32_t out_of_space;
};

// Two first-in first-out queues with membership bits; the sentinel (numcon or
// numvar) ends each chain and marks an empty queue.
struct prslv_marks {
  sysenvt *sysenv;
  int32_t ncon, consent, conhead, contail;
  int32_t *connext;
  int32_t *conbits;
  int32_t nvar, varsent, varhead, vartail;
  int32_t *varnext;
  int32_t *varbits;
};

struct prslv_work {
  int32_t *conz;     // active entries per constraint
  int32_t *varnz;    // active entries per variable
  int32_t *conok;    // 0 when a semidefinite term touches the constraint
  int32_t *varok;    // 0 when the variable belongs to an affine conic constraint
  int64_t *varacc;   // active affine conic constraints per variable
  int32_t *minninf;  // infinite contributions to the smallest activity (may be none)
  int32_t *maxninf;
  double *actmin;  // finite part of the smallest activity
  double *actmax;
  prslv_marks marks;
};

struct prslv {
  bufenv *bufenv1;
  bufenv *bufenv2;
  sysenvt *sysenv;
  mathenvt *mathenv;
  double cfix_saved;
  // The largest cost magnitude (of cc and cx) when reduction began
  // (prslv_save_problem); 0 before.
  double costscale;
  // A bound on the rounding that the substitutions of columns left in each
  // cx (numvar entries, from prslv_save_problem on; none when the array
  // could not be had): a cost moved with the factor f brings f times the
  // bound of the cost it came from, so a small pivot carries the rounding
  // of costs that cancelled before it into the columns of its row.
  double *costerr;
  double *saved_dbl;   // cc, blc, buc, cx, blx, bux
  int32_t *saved_int;  // bkc, bkx
  // The saved copy once compacted (prslv_compact_saved): the positions, in
  // the order cc, blc, buc, cx, blx, bux, bkc, bkx, of the entries presolve
  // changed, ascending, and their saved values (keys as doubles).
  int64_t saved_nchanged;
  int64_t *saved_pos;
  double *saved_val;
  // Reduction stack (prslvstk.h).
  int32_t stk_closed;
  int64_t stk_intcap, stk_dblcap;
  int64_t stk_nint, stk_ndbl;
  int32_t *stk_ints;
  double *stk_dbls;
  int64_t stk_num;
  int64_t stk_typecap;
  int32_t *stk_types;
  int64_t stk_popnum;
  int64_t stk_poppos;
  bstot *stk_store;
  // The working problem: the caller's arrays.
  int32_t numcon;
  int32_t numvar;
  int32_t numbarvar;
  int32_t *barvardim;
  double *cc;
  double *cx;
  double cfix;
  spmatt *a;
  mosmt *barmat;
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
  afcocot *acc;
  // The row of each column from rowmember_first (acc_rowmember_first of
  // the settings) on when reduction began (its one entry; -1 for a column
  // without exactly one); null without such columns. Read by postsolve
  // (prslv_postmemberrows).
  int32_t rowmember_first;
  int32_t *rowmember_rows;
  double *rowmember_entries;  // the entry of each such column in its row
  int64_t namehandle;
  prslv_namefunc namefunc;
};

// Life cycle. prslv_create returns none when the object or its store cannot
// be had; the counts only size the store's blocks.
prslv *prslv_create(sysenvt *sysenv, bufenv *bufenv1, bufenv *bufenv2, mathenvt *mathenv,
                    int32_t numcon, int32_t numvar);
void prslv_free(prslv **p);
void prslv_init_settings(prslv_settings *settings);
// Saves cfix and the bound and cost arrays (done at the start of reduction);
// 0, or 1 when the copies cannot be had.
int32_t prslv_save_problem(prslv *p);
// Records the rows of the columns that stand for rows (acc_rowmember_first)
// and their entries there;
// 0, or 1 when the record cannot be had.
int32_t prslv_save_rowmembers(const prslv_settings *settings, prslv *p);
// The least wrong-signed reduced cost, per unit of the largest column move,
// that proves the problem dual infeasible: tols on the scale 1 + costscale.
// The reductions move costs between columns, and a cost that cancels to a
// small value keeps the rounding of the large ones it came from; below this
// a column's wrong sign may be that rounding, and the column is treated as
// dual feasible.
double prslv_dualinfeas_tol(const prslv_settings *settings, const prslv *p);
// The rounding bound of cx[j] (0 without the array).
double prslv_costerr(const prslv *p, int32_t j);
// Writes the saved copies back, clears the stack and releases its store.
void prslv_restore_problem(const prslv_settings *settings, prslv *p);
// Keeps of the saved copy only the entries that differ (bit for bit) from
// the problem arrays, when that list takes less than half the copy's space;
// the restore then writes back those entries, which gives the same arrays
// as long as the caller has not changed them since. Called when reduction
// ends, so that the copy does not stay at its full size while the reduced
// problem is optimized. Without the space for the list the copy stays.
void prslv_compact_saved(prslv *p);

// Per-key counters of the statistics' "after" counts.
int32_t *prslv_concount(prslv_stats *stats, int32_t bk);
int32_t *prslv_varcount(prslv_stats *stats, int32_t bk);
// Counts by bound key into the given "before" or "after" block.
void prslv_count_keys(const prslv *p, prslv_stats *stats, int32_t after);

// Shared helpers of the passes.
void prslv_col_first_active(const prslv *p, int32_t j, int32_t *i, double *aij);
void prslv_row_activity(const prslv *p, const spmatt *acolt, int32_t i, int32_t *nmin,
                        int32_t *nmax, double *smin, double *smax);
// Adds (sign +1) or removes (sign -1) the contribution of a variable with key
// bk, bounds lo, up and coefficient a to the activity bounds of constraint i.
void prslv_act_update(int32_t sign, int32_t i, int32_t bk, double lo, double up, double a,
                      int32_t *nmin, int32_t *nmax, double *smin, double *smax);
void prslv_act_remove(const prslv *p, prslv_work *work, int32_t i, int32_t bk, double lo, double up,
                      double aij);
void prslv_act_add(const prslv *p, int32_t *nmin, int32_t *nmax, double *smin, double *smax,
                   int32_t i, int32_t bk, double lo, double up, double aij);

// Queues. The link arrays and bit words belong to the caller (numcon, numvar
// ints and numcon/32 + 1, numvar/32 + 1 words).
void prslv_marks_init(const prslv *p, prslv_marks *marks, int32_t *connext, int32_t *conbits,
                      int32_t *varnext, int32_t *varbits);
void prslv_markset_add(prslv_marks *marks, int32_t i);
void prslv_marklist_add(prslv_marks *marks, int32_t j);
// Takes the head member off the queue (its bit cleared); the sentinel when
// the queue is empty.
int32_t prslv_markset_pop(prslv_marks *marks);
int32_t prslv_marklist_pop(prslv_marks *marks);

bool prslv_gt_tol(const prslv *p, const prslv_settings *settings, double a, double b);
bool prslv_eq_tol(const prslv *p, const prslv_settings *settings, double a, double b);
// Whether column j may be fixed inside the box [bl, bu]: its width is within
// tolx in the column's units and in those of its cost and of every row it
// enters that is not free.
bool prslv_narrowbox(const prslv *p, const prslv_settings *settings, int32_t j, double bl,
                     double bu);
// The same judged on the entries given (rows, vals: the column of j where
// p->a does not hold it).
bool prslv_narrowbox_entries(const prslv *p, const prslv_settings *settings, int32_t j, double bl,
                             double bu, int32_t n, const int32_t *rows, const double *vals);

// Stage frame: begin answers whether the stage may run (only stages 14 and
// 16 are limited, by max_stage_passes); end adds the time when timing_level
// is 2 or more and counts the stage always.
int32_t prslv_stage_begin(const prslv *p, const prslv_settings *settings, prslv_stats *stats,
                          int32_t k, systimert *t);
void prslv_stage_end(const prslv *p, const prslv_settings *settings, prslv_stats *stats,
                     const prslv_sol *sol, int32_t k, const systimert *t);
void prslv_add_work(const prslv *p, prslv_stats *stats, int32_t k, int64_t n);
int32_t prslv_check_01(const prslv *p, int32_t v);

// Removes from a (by columns) the entries of free rows and empties fixed
// columns without entries; adds the entries kept to nnz. With rebuild the
// columns are packed again through scratch from stkbuf.
void prslv_clean_a(prslv *p, int32_t rebuild, const int32_t *varnz, int64_t *nnz, stkbuft *stkbuf);
// The same on acolt (by rows): removes entries of fixed variables and empties
// rows with keep[i] = 0; count receives the entries kept.
void prslv_clean_arow(prslv *p, spmatt *acolt, const int32_t *keep, int32_t rebuild, int64_t *count,
                      stkbuft *stkbuf);

// The six rows of the counts table (Fixed, Ranged, Lower, Upper, Free,
// Active): constraints before and after, variables before and after.
struct prslv_count_row {
  const char *label;
  int32_t cb, ca, vb, va;
};
void prslv_count_rows(const prslv_stats *stats, prslv_count_row rows[6]);
// The counts table (when level < log_level), headed by the caller's position.
void prslv_print_counts(const char *file, int line, const prslv_settings *settings, const prslv *p,
                        const prslv_stats *stats, const prslv_sol *sol, int32_t level);

// Number of roots (leading members) of affine conic constraint k.
int64_t prslv_acc_shape(const prslv *p, int64_t k);

// Step search along a direction into the cone of affine conic constraint k
// (primal set) or its dual cone: the smallest tried step m (start step,
// then doubling) with point + m dir within tolx (cone) or tols (dual cone)
// of the set; ok = 0 when no step up to max_step works. 0, or 1 when its
// scratch cannot be had.
int32_t prslv_acc_cone_step(const prslv_settings *settings, const prslv *p, int64_t k,
                            int32_t primal, const double *point, const double *dir, double max_step,
                            int32_t *ok, double *step);
// Shrinks a step found by prslv_acc_cone_step towards the smallest step in
// [lo, step] whose point lies no farther from the set than the found one
// (bisection to a width of 1e-3 of the step); lo is never passed. 0, or 1
// when its scratch cannot be had (step unchanged).
int32_t prslv_acc_cone_step_shrink(const prslv_settings *settings, const prslv *p, int64_t k,
                                   int32_t primal, const double *point, const double *dir,
                                   double lo, double *step);
// Projection of x (dim values) onto the cone of the given type (6..13):
// proj, the residual x - proj (the polar part) and the distance. 0, or 1
// when scratch memory is missing.
int32_t prslv_acc_projection(const prslv *p, int32_t cone, int64_t dim, const afcocovect *weights,
                             const double *x, double *proj, double *residual, double *dist);
// Checks that every status entry of the affine conic constraints (only the
// active ones when active_only) is a valid key 0..10; fatal otherwise.
void prslv_acc_check_status(const char *file, int line, const prslv *p, int32_t active_only,
                            const int32_t *status, const int64_t *first);

// Views read by the gather functions that the doubleton reductions call
// through a pointer. A gather lists the active entries of row or column k
// (isrow) and answers their count; null outputs only count. Columns give
// their row indices contiguously and values scattered by row index; rows give
// both contiguously.
struct prslv_gatherview {
  sysenvt *sysenv;
  const int32_t *conz;
  const int32_t *varnz;
  const int32_t *bkc;
  const int32_t *bkx;
  const spmatt *a;      // by columns
  const spmatt *acolt;  // by rows
};
typedef int32_t (*prslv_gatherfunc)(const prslv_gatherview *view, int32_t isrow, int32_t k,
                                    int32_t *idx, double *val);
int32_t prslv_gather_col(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                         double *val);
int32_t prslv_gather_row(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                         double *val);
int32_t prslv_gather_rowcol(const prslv_gatherview *view, int32_t isrow, int32_t k, int32_t *idx,
                            double *val);

#endif
