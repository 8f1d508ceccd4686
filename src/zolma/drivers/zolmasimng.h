// The hot-started simplex driver's solve paths.
//
//   zolmasimng_solvetask      the whole run: optimizer check, solutions, crossed
//                             bounds, the problem copied in minimization form,
//                             path choice (response code)
//   zolmasimng_presolvepath   presolve, the engine on the reduced problem and
//                             the basic postsolve; the simplex run announced by
//                             ZLM_CALLBACK_BEGIN_SIMPLEX / ZLM_CALLBACK_END_SIMPLEX,
//                             its status kept in SIMPLEX_SOLUTION_STATUS; h the
//                             hot-start mode (0 none, 1 free, 2 status keys)
//   zolmasimng_presolvedcold  the presolve path without hot start
//   zolmasimng_directpath     the engine on the unreduced problem: transformation,
//                             settings, loading with the hot start, optimize,
//                             write-back into the basic solution's arrays
// zolmasimng_optimize (zolmaopt_drivers.h) runs zolmasimng_solvetask.
#ifndef ZOLMA_ZOLMA_ZOLMASIMNG_H
#define ZOLMA_ZOLMA_ZOLMASIMNG_H

#include <cstdint>

struct simtask;
struct simtask_infoout;
struct simngtransformt;
struct spmatt;
struct zlmtaskt;

// The run timer: its start in performance-counter ticks and the ticks
// already used; the engine's time and tick budgets are what remains.
struct simngtimert {
  int64_t start = 0;
  uint64_t used = 0;
};

// The record behind the engine's progress callback: the response the
// task's router gave when it asked to stop (0 otherwise), the task, the
// dual flag (0 here) and the objective sign.
struct simngcbt {
  int32_t response = 0;
  zlmtaskt *task = nullptr;
  int32_t dual = 0;
  double sign = 1.0;
};

// The share of the objectives' size by which those of a postsolved optimum
// may differ before the point is made anew from its basis on the task's own
// rows, by the hot-started driver and the LO driver alike. Postsolve
// derives a value through the row it was substituted by, and when that
// row's terms are far larger than the value, the value carries their
// rounding into its other rows: a free column of value 0.005 substituted
// through a row of terms near 5e7 came back 2e-9 off, the rows it enters
// missed their bounds by 3e-8, and the objectives of the answer differed by
// 1.5e-7 of their size (6.8e-9 the primal one off the optimum), where the
// run without presolve is exact to 1e-13.
constexpr double ZOLMASIMNG_REFINE_GAP = 1e-9;
// A simplex optimum whose objectives differ on the task by more than this
// share of their size carries what scales that are not powers of two
// rounded away: rows of 2e5 and 2e7 beside entries of 1 left basic values
// 8e-6 off the exact point of an optimal basis (objective 5.000008 for 5,
// both rows held to 1e-16), which a run with exact scales finds.
constexpr double ZOLMASIMNG_EXACT_GAP = 1e-7;

int32_t zolmasimng_solvetask(zlmtaskt *task);

// The direct path over the driver's working copies (minimization form; a
// and the copies have room for the m slack columns). h: 0 none, 1 free,
// 2 status keys. Writes the problem and solution status (0 on entry), the
// basic solution's arrays and the termination code (0 or ZLM_RES_TRM_*).
// Response code.
int32_t zolmasimng_directpath(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                              int32_t n, const double *c, double cfix, spmatt *a,
                              const int32_t *bkc, const double *blc, const double *buc,
                              const int32_t *bkx, const double *blx, const double *bux, int32_t h,
                              int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                              double *xc, double *xx, double *y, double *slc, double *suc,
                              double *slx, double *sux, int32_t *trm);

// The presolve path over the same arguments: presolve reduces copies of the
// arrays, the engine solves the reduced problem and the postsolve maps its
// basic solution back; the run is announced with ZLM_CALLBACK_BEGIN_SIMPLEX /
// ZLM_CALLBACK_END_SIMPLEX and its status kept in SIMPLEX_SOLUTION_STATUS.
// presolvedcold is the path without hot start.
int32_t zolmasimng_presolvepath(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                                int32_t n, const double *c, double cfix, spmatt *a,
                                const int32_t *bkc, const double *blc, const double *buc,
                                const int32_t *bkx, const double *blx, const double *bux, int32_t h,
                                int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                                double *xc, double *xx, double *y, double *slc, double *suc,
                                double *slx, double *sux, int32_t *trm);
int32_t zolmasimng_presolvedcold(zlmtaskt *task, const simngtimert *timer, double sign, int32_t m,
                                 int32_t n, const double *c, double cfix, spmatt *a,
                                 const int32_t *bkc, const double *blc, const double *buc,
                                 const int32_t *bkx, const double *blx, const double *bux,
                                 int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                                 double *xc, double *xx, double *y, double *slc, double *suc,
                                 double *slx, double *sux, int32_t *trm);

// The engine's settings from the task's parameters, the objective cuts
// (minimization form) and the time and ticks left on the run timer.
// Response code: the mapped result of raising the tolerances to the
// precision's power.
int32_t zolmasimng_putsettings(zlmtaskt *task, double lowercut, double uppercut,
                               const simngtimert *timer, simtask *engine);

// Builds the engine's problem from the task-form arrays and rec, and hands
// the engine the hot start in use (status keys, primal and dual values).
int32_t zolmasimng_loadproblem(zlmtaskt *task, int32_t m, int32_t n, const double *rowcost,
                               const double *c, double cfix, const spmatt *a, const int32_t *bkc,
                               const double *blc, const double *buc, const int32_t *bkx,
                               const double *blx, const double *bux, int32_t usekeys,
                               int32_t useprimal, int32_t usedual, const int32_t *skc,
                               const int32_t *skx, const double *xc, const double *xx,
                               const double *y, const double *slc, const double *suc,
                               const double *slx, const double *sux, const simngtransformt *rec,
                               simtask *engine);

// Reads the engine's solution back into task-form status keys and values
// with the problem and solution status.
int32_t zolmasimng_getsolution(zlmtaskt *task, int32_t m, int32_t n, const double *rowcost,
                               const double *c, const spmatt *a, const int32_t *bkc,
                               const double *blc, const int32_t *bkx, const double *blx,
                               const double *bux, const simngtransformt *rec, simtask *engine,
                               int32_t *prosta, int32_t *solsta, int32_t *skc, int32_t *skx,
                               double *xc, double *xx, double *y, double *slc, double *suc,
                               double *slx, double *sux);

// The engine's iteration counts and times, and the statistics only the
// statistics file reports, from its information record into the task's
// items; both simplex drivers write them alike.
void zolmasimng_putengineinfo(zlmtaskt *task, const simtask_infoout &info);

// The engine's statistics into the task's information items.
void zolmasimng_putinfo(zlmtaskt *task, int32_t dual, double sign, const simtask_infoout &info);

// The progress callback installed in the engine (handle: a simngcbt): 0 to
// go on, 3 to stop.
int32_t zolmasimng_enginecallback(void *handle, int32_t code, int64_t ticks,
                                  const simtask_infoout *info);

#endif
