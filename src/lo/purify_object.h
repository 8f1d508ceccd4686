// The purification object of basis identification: the problem (the
// engine's view, whose row logicals are the rows' slacks), the status of
// every column, the basis heading with its factor, the settings, the
// information blocks handed to the progress function and the profile of
// where the work went; and its set-up, which builds the starting basis from
// a classification of the columns by a trial factorization of the
// candidates, the rows it leaves uncovered taking their slacks.
#ifndef ZOLMA_LO_PURIFY_OBJECT_H
#define ZOLMA_LO_PURIFY_OBJECT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "lo/purify.h"

struct sysenvt;
struct lopro;
template <class R>
struct simfactor;

// The progress function: (handle, event, dinf, iinf, sec_ticks, sec_calls,
// sec_work) → 0 to go on, 1 time limit, 2 tick limit, 3 stop asked for.
using purify_objprogressfn = int32_t (*)(void *handle, int32_t code, const double *dinf,
                                         const int64_t *iinf, const int64_t *sec_ticks,
                                         const int64_t *sec_calls, const int64_t *sec_work);

constexpr int32_t PURIFY_NIPARAM = 5, PURIFY_NDPARAM = 13;
constexpr int32_t PURIFY_NDINF = 30, PURIFY_NIINF = 90, PURIFY_NSECTIONS = 68;

// The object in the number type R of its values: double, or R128 for the
// double-double repetition of a failed clean-up (purifyt_dd).
template <class R>
struct purify_object {
  sysenvt *sys = nullptr;
  // Integer settings: 1 the double-double repetition (refused without
  // fused multiply-add), 2 the clean-up's iteration limit (−1 none), 3 the
  // heartbeat and 4 the progress interval in work units.
  int64_t iparam[PURIFY_NIPARAM] = {};
  // Double settings: 0/1 primal and dual tolerance, 2/3 objective bounds,
  // 4/5 small and tiny tolerances, 6 pivot accuracy, 7 the factor's
  // relative pivot threshold, 8 its small-pivot tolerance, 9 the pivot
  // check, 10 the condition threshold, 11 (double-double only), 12 the
  // large-value limit of the clean-up.
  double dparam[PURIFY_NDPARAM] = {};
  int32_t maxm = 0, maxn = 0;
  const lopro *lo = nullptr;  // borrowed
  int64_t nnz = 0;            // entries of the problem's columns
  // Per column (n of the view, logicals included): the caller's code (0 at
  // its lower bound, 1 at its upper, 2 fixed, 3 to 5 between its bounds),
  // and its status (LO_ACT_STA_*); per basis position its column.
  std::vector<int32_t> var_domain, basis, var_act_sta;
  simfactor<R> *lux = nullptr;  // the caller's
  std::vector<R> slack_piv;     // per row, its slack's coefficient
  purify_refactor refactor;     // factor work, updates, least cost per update
  double dinf[PURIFY_NDINF] = {};
  int64_t iinf[PURIFY_NIINF] = {};
  int64_t sec_ticks[PURIFY_NSECTIONS] = {}, sec_calls[PURIFY_NSECTIONS] = {},
          sec_work[PURIFY_NSECTIONS] = {};
  int64_t progress_work = 0, progress_threshold = 0;
  int64_t heartbeat_work = 0, heartbeat_threshold = 0;
  purify_objprogressfn progress_fn = nullptr;
  void *progress_handle = nullptr;
};
using purifyt = purify_object<double>;
using purifyt_dd = purify_object<R128>;

// A purification for problems of at most maxm rows and maxn columns with
// the default settings; null when space is short.
purifyt *purify_create(sysenvt *sys, int32_t maxm, int32_t maxn);
// Releases the object (not its problem nor its factor); nulls *obj.
void purify_free(purifyt **obj);
void purify_putiparam(purifyt *obj, int32_t k, int64_t value);
void purify_putdparam(purifyt *obj, int32_t k, double value);
void purify_putcallback(purifyt *obj, purify_objprogressfn fn, void *handle);
// The statuses of the problem's columns.
void purify_getactstatus(const purifyt *obj, int32_t *out);
// The work per profiling section.
const int64_t *purify_getsectionwork(const purifyt *obj);
// An ordering's result as a response: 0 → 0, 1 → 3; any other is the
// fatal error "ord_resp: %d".
int32_t purify_ordresp(purifyt *obj, int32_t ord_resp);

// The set-up over the view lp with the caller's classification codes (one
// per column) and basis candidates (ncand columns; none: every column with
// code 4): the candidates the trial factorization pivots on form the
// basis in pivot order, the rows left take their slacks; the basis is
// factored in lux (a singular one repaired by slacks), its condition
// estimated. A purification response (0, 1, 3, 4, 10 to 13).
int32_t purify_initialize(purifyt *obj, const lopro &lp, const int32_t *codes, const int32_t *cand,
                          int32_t ncand, simfactor<double> *lux);

// The primal-dual simplex optimizer from the basis that the set-up
// (purify_initialize over view with the factor fac) built: the run of
// purify_optimize_pds (purify.h) on view from that basis and its factor.
// The run takes view and fac over and releases them (the object keeps
// neither); the object's profiling section 3 receives the run's ticks, one
// call and its work. A purification response.
int32_t purify_optimize_pds(purifyt *obj, const simlp_input &in, const purify_pds_settings &set,
                            simtask_result &res, purify_pds_stats &stats, lopro &view,
                            std::unique_ptr<simfactor<double>> &fac);

// The double-double object: the same defaults, precision 128 in iinf 0.
purifyt_dd *purify_create_dd(sysenvt *sys, int32_t maxm, int32_t maxn);
void purify_free(purifyt_dd **obj);

// The double-double copy of a set-up purification for the repetition of a
// failed clean-up: the progress function, the settings, the problem, the
// basis with its statuses, codes, slack coefficients and refactorization
// bookkeeping, a new double-double factor for m columns (in *lux) and x,
// y, s converted (n, m, n entries). 0, or 3 when space is short (what was
// made is handed out all the same, for the caller to release).
int32_t purify_todd(const purifyt *obj, const double *x, const double *y, const double *s,
                    purifyt_dd **dd, std::unique_ptr<simfactor<R128>> *lux, std::vector<R128> *xdd,
                    std::vector<R128> *ydd, std::vector<R128> *sdd);
// Rebuilds the double-double basis from the statuses (the basic columns in
// increasing order; there must be m) and factors it (purify_lux_factor_dd);
// the columns a repair of a singular basis (purify_lux_repair_dd) replaces
// by slacks go between their bounds (status 5), the slacks into the basis.
// A purification response (5 when the repair's lists cannot be had, 3 when
// the factor refuses the repair).
int32_t purify_rebuildbasis_dd(purifyt_dd *obj);

// Factors the object's basis head in its factor (created for m rows when
// it has none) with the pivot threshold and tolerance of dparam 7 and 8
// when positive. A singular basis is repaired by row slacks in the head:
// the columns they replaced come back in dropped, for the caller to give
// statuses. The work (in *work) goes to the profiling sections s1 and s2
// and starts the refactorization bookkeeping afresh. A purification
// response: 0, or the factor's failure (3 space, 7 unstable, 10, 11, 13).
int32_t purify_factor(purifyt *obj, int32_t s1, int32_t s2, std::vector<int32_t> *dropped,
                      int64_t *work);
// The statuses after a factorization of the object's basis that repaired
// it: each column the repair dropped (dropped, as purify_factor gives
// them) leaves with the status of its classification code (0 at its
// lower bound, 1 at its upper one, 2 fixed, others between the bounds),
// and every column of the heading, the slacks that took their positions
// among them, is basic.
void purify_lux_repairbasis(purifyt *obj, const std::vector<int32_t> &dropped);
// After purify_lux_factor answered 5: purify_lux_repair, then for each
// repaired position the column that held it leaves with the status of its
// code and the slack of the row (which must not be basic) takes it as a
// basic column. *count positions were repaired. 0, 2 (the factor refused
// the repair) or 3.
int32_t purify_lux_repairbasis(purifyt *obj, int32_t *count, int64_t *work);
int32_t purify_factor_dd(purifyt_dd *obj, int32_t s1, int32_t s2, std::vector<int32_t> *dropped,
                         int64_t *work);
// The object's basis head factored in its factor (created for m rows when
// it has none) without a repair: the relative pivot threshold and the
// small-pivot tolerance of dparam 7 and 8 when positive, and the object's
// progress function hearing the heartbeat (event 14) while it factors (its
// answers 1 and 3 stop the factorization, 2 waits for the next check).
// The work goes to the profiling sections s1 and s2 and starts the
// refactorization bookkeeping afresh. A purification response: 0; 5 for a
// singular basis, which purify_lux_repair completes; 3, 7, 10, 11 or 13
// for the factor's failures.
int32_t purify_lux_factor(purifyt *obj, int32_t s1, int32_t s2, int64_t *work);
int32_t purify_lux_factor_dd(purifyt_dd *obj, int32_t s1, int32_t s2, int64_t *work);
// After purify_lux_factor answered 5: each unpivoted position of the
// factor takes the unit column of an unpivoted row with the row's slack
// coefficient (slack_piv) as its pivot; the *count (row, position) pairs
// go to rows and positions (m entries each), for the caller to put each
// row's slack into its position. 0, or 2 when the factor refuses.
int32_t purify_lux_repair(purifyt *obj, int32_t *count, int32_t *rows, int32_t *positions,
                          int64_t *work);
int32_t purify_lux_repair_dd(purifyt_dd *obj, int32_t *count, int32_t *rows, int32_t *positions,
                             int64_t *work);
// The check after a basis update that cost w: the factor is made anew by
// purify_factor when the object's refactorization rule (purify_refactor)
// or force asks for it (*refactored 1), else nothing (*refactored 0, work
// 0, dropped empty).
int32_t purify_checkrefactor(purifyt *obj, bool force, int32_t s1, int32_t s2, uint64_t w,
                             int32_t *refactored, std::vector<int32_t> *dropped, int64_t *work);
int32_t purify_checkrefactor_dd(purifyt_dd *obj, bool force, int32_t s1, int32_t s2, uint64_t w,
                                int32_t *refactored, std::vector<int32_t> *dropped, int64_t *work);

// The triangular structure of the basis list (m columns of the object's
// problem): purify_triangular's order, front and back counts. 0, or 3
// when scratch space is short (counts 0, work 0).
int32_t purify_triangularorder(purifyt *obj, const int32_t *basis, int32_t *front, int32_t *back,
                               int32_t *rows, int32_t *cols, int64_t *work);
int32_t purify_triangularorder_dd(purifyt_dd *obj, const int32_t *basis, int32_t *front,
                                  int32_t *back, int32_t *rows, int32_t *cols, int64_t *work);
// The statistics of the primal point x (n of the object's problem) on the
// object's basis, statuses and factor, into its information blocks: iinf
// 15 (basic columns of one entry), 16 and 17 (front and back of the
// triangular order), 33 and 34 (entries of L and U, −1 unknown), 37 (the
// columns between their bounds that have a bound), 38 (basic columns with
// equal bounds); dinf 5 (largest residual of A x = b), 6 (largest bound
// violation), 7 (largest distance of a nonbasic column from the bound its
// status names), 9 (condition estimate, +infinity without one). 0, or 3.
int32_t purify_primalstats(purifyt *obj, const double *x);
int32_t purify_primalstats_dd(purifyt_dd *obj, const R128 *x);
// The statistics of the duals y (m) and reduced costs s (n): iinf 65
// (row-singleton front of the basis), 66 (basic columns of one entry,
// accumulated), 67 (columns between their bounds that have a bound), 68
// (basic columns whose |s| exceeds the dual tolerance dparam 1), 69
// (columns without status), 70 and 71 (entries of L and U); dinf 13
// (largest |y|), 17 (largest |Aᵀy + s − c|), 18 (largest dual
// infeasibility by status; a basic column with equal bounds has none), 19
// (largest |s| of the basis beyond the tolerance), 21 (condition estimate).
// dinf 17 and 18 are +infinity until they are computed. 0, or 3.
int32_t purify_dualstats(purifyt *obj, const double *y, const double *s);
int32_t purify_dualstats_dd(purifyt_dd *obj, const R128 *y, const R128 *s);
// The statistics that end a dual phase or a clean-up: those of
// purify_dualstats.
int32_t purify_dual_finish(purifyt *obj, const double *y, const double *s);
int32_t purify_dual_finish_dd(purifyt_dd *obj, const R128 *y, const R128 *s);

// The conditioning improvement of an ill-conditioned starting basis: while
// the largest entry of B⁻¹ that an alternating search of columns and rows
// finds over the positions holding no slack and the rows no basic slack
// covers is at least dparam 10, the slack of its row takes its position
// (iinf 88) and the basis is factored anew (iinf 89). At most m passes;
// the caller factors and estimates again afterwards.
void purify_improvecond(purifyt *obj, simfactor<double> *fac, int64_t *work);

#endif
