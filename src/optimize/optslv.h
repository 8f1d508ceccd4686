// The deprecated interior-point path for linear problems: the problem
//
//   minimize cᵀx + ccᵀxc + cfix  subject to  xc = A x,
//            blc <= xc <= buc,  blx <= x <= bux
//
// (bounds by their keys) is checked for crossing bounds, analysed from the
// side of its dual (column singletons turn into bounds on their row's
// dual, columns that touch only rows with a fixed dual are settled or
// prove dual infeasibility), brought into the compressed primal or the
// dual standard form of the homogeneous LP iteration (optdat.h), solved,
// and the interior solution mapped back with its statuses. An optimal
// status and a certificate are reported only once they hold on the problem
// itself.
//
// Bound keys 0 LO, 1 UP, 2 FX, 3 FR, 4 RA; status keys 0 UN, 1 BS, 2 SB,
// 3 LO, 4 UP, 5 FX, 6 IF. Problem status 0 UNKNOWN, 1 PDFEAS, 4 PINFEAS, 5
// DINFEAS; solution status 0 UNKNOWN, 1 OPTIMAL, 5 PRIINFEASCER, 6
// DUAINFEASCER. Termination code 0 NORMAL, 1 OUT OF SPACE, 2 MAX
// ITERATIONS, 5 USER BREAK, 6 STALLED, 8 FACTOR ERROR.
#ifndef ZOLMA_OPTIMIZE_OPTSLV_H
#define ZOLMA_OPTIMIZE_OPTSLV_H

#include <cstdint>
#include <vector>

#include "basic/purif.h"
#include "optimize/homoptlp.h"
#include "prslv/optdef.h"

struct spmatt;
struct sysenvt;

struct optlpt {
  int32_t m, n;
  double cfix;
  const double *c;     // n
  const spmatt *A;     // n columns of length m
  const int32_t *bkc;  // m
  const double *blc, *buc;
  const int32_t *bkx;  // n
  const double *blx, *bux;
  // Costs of the row activities (none: zero) and the environment that
  // reports broken invariants (none: the solve's own).
  const double *cc = nullptr;
  sysenvt *env = nullptr;
};

// The interior solution, caller-sized (m or n entries).
struct optitrsolt {
  int32_t prosta, solsta;
  int32_t *skc, *skx;
  double *xc, *xx, *y, *slc, *suc, *slx, *sux;
};

// The basic solution: the same vectors, every status key one of BS, LO,
// UP, FX (SB for a free column left at zero).
using optbassolt = optitrsolt;

// Statistics of a run. The measures of the last iterate are −1 until the
// iteration reports (not available).
struct optslvinfot {
  int32_t term;  // termination code of the whole run
  int32_t iter;  // iterations of the homogeneous solve
  double pobj, dobj;
  int32_t dualform;  // 1 when the dual problem was solved
  int32_t solved;    // 1 once the homogeneous solve has returned
  int32_t hterm;     // its termination code
  double cgap, mu, pfeas, dfeas, gfeas;
  int32_t numcor;        // centrality correctors of the homogeneous solve
  int32_t hsizes[5];     // rows, columns, bounded below, upper-bounded, free
  int32_t presolved;     // 1 when presolve ran
  int32_t rejected;      // 1 when an optimal status missed the tolerances on the problem itself
  int32_t certrejected;  // 1 when an infeasibility certificate missed the check on it
  int32_t relaxed;       // 1 when the iteration's optimal status came from its relaxed test
  int32_t settled;       // 1 when presolve answered the problem itself (no iteration ran)
  // The factorization's set-up (homoptlp_result): dense columns, entries
  // of the normal matrix and of its factor, flops of one factorization.
  int32_t factdense;
  int64_t factnzbefore, factnz;
  double factflops;
  // The basis identification: 1 when it ran to its end, its termination
  // code, and its statistics.
  int32_t bidone, biresult;
  purif_info biinfo;
};

// Progress of a run: code 0 at entry (no statistics), 1 and 2 when the
// iteration's set-up begins and ends, 3 after each iteration, 4 at exit.
// A nonzero answer to codes 1 to 3 stops the run with termination code 5.
// Presolve's events (codes 43 to 49 and 90; the ends 45, 47 and 49 with
// the statistics) come in between; an answer 1, 2 or 3 to them stops the
// run with termination code 3, 4 or 5.
typedef int32_t (*optslv_progressfunc)(void *handle, int32_t code, const optslvinfot *info);

// Progress of the basis identification: code 9 at its start and 27 at its
// end, the purification's own codes in between; dualform tells that the
// purification's primal side is the problem's dual one. The answer is that
// of optslv_progressfunc's presolve events.
typedef int32_t (*optslv_biprogressfunc)(void *handle, int32_t code, const purif_info *info,
                                         int32_t dualform);

// Returns the termination code; the statuses in sol say what was found.
// An optimal status is kept only when the solution meets the tolerances on
// lp itself (primal residuals relative to the solution's size, dual ones
// relative to the costs, and the gap); otherwise the statuses are cleared
// and a run that ended normally ends with code 6. With sett->presolveuse
// the problem is presolved first and the interior solution postsolved.
//
// With bassol and bsett (whose basis switch asks for it, after an end of
// the iteration that switch allows) the basis identification runs on the
// primal standard form that was solved, and its basic solution is mapped
// back and postsolved into bassol; its statuses are kept only when they
// hold on lp itself (the checks of the interior solution, one basic entry
// per row), else they are cleared. info->bidone tells whether it ran.
int32_t optslv_optimize(const homoptlp_env *env, const homoptlp_settings *sett, const optlpt *lp,
                        optitrsolt *sol, optslvinfot *info, optslv_progressfunc progress = nullptr,
                        void *handle = nullptr, optbassolt *bassol = nullptr,
                        const optslvsettingst *bsett = nullptr,
                        optslv_biprogressfunc biprogress = nullptr, void *bihandle = nullptr);

// The purification's defaults on this path: mode 0, objective sign 1,
// smallest magnitude and absolute pivot tolerance 1e-8, relative pivot
// tolerance 0.1, primal and dual tolerances 1e-8, their relative ones
// 1e-12, the clean-up simplex of the driver's choice, 1000 iterations.
void optslv_initsettings(purif_settings *param);

// The iteration's settings from the driver's: the tolerances, the limit,
// the form, the centering weight, the correctors' band, the neighbourhood
// constant (the path tolerance), the ordering, the scaling switch, the
// start (the record's constant start 2 is the plain one), the
// regularization switch, the centrality correctors per attempt, the fast
// termination (allowed when a basis is to be identified) and the fast
// predictor's threshold, the log level,
// the tolerance of crossing bounds and the presolve switch. The rest keep
// the iteration's own defaults.
void optslv_homsettings(const optslvsettingst *sett, homoptlp_settings *hsett);

// The basis identification's settings from the driver's: the defaults
// above, then its smallest magnitude, the absolute pivot tolerance 1e-8,
// the relative one (at least 0.01), its primal and dual tolerances and
// their relative ones, the clean-up choice (not negative), the log
// frequency and the iteration limit.
void optslv_purifsettings(const optslvsettingst *sett, purif_settings *param);

// Whether a certificate (solution status 5 or 6) holds on the problem
// itself by the path's own test at the iteration's infeasibility
// tolerance: a Farkas vector's bound value positive with its residuals
// within the tolerance of it, a ray's objective negative with its
// violations (of the activities of its columns) within the tolerance of
// it, each sum carried in twice the working precision. An optimal basic
// solution (status 1) holds when its nonbasic items sit at their bounds
// and it meets the path's feasibility and gap tolerances on the problem.
// Any other status holds. A Farkas vector becomes its row duals
// y = slc − suc with the bound duals they call for (the ones judged).
bool optslv_certified(const optlpt *lp, const homoptlp_settings *sett, optitrsolt *sol);

struct optdatt;

// The basis identification on the record's standard form from the
// homogeneous solve's results in od (prosta its problem status): the
// basic solution of the form in od's bsk, bx, by, bw1 and bw2, and the
// rows of the form whose slack is basic in rowlist. Returns the
// termination code (0, 1 out of space, or a stop of the progress
// function at the start or the end).
int32_t optslv_basisident(sysenvt *env, const optslvsettingst *sett, int32_t prosta, optdatt *od,
                          std::vector<int32_t> *rowlist, purif_info *biinfo,
                          optslv_biprogressfunc progress, void *handle);

// The purification's progress to the basis identification's: its own
// start and end codes (9, 27) and a missing function answer 0.
int32_t optslv_bi_relay(void *context, int32_t code, const purif_info *info);

// A fatal error unless 0 <= code < 40 (the internal termination codes).
void optslv_checkterm(sysenvt *env, int32_t code);

// Whether the termination code ends the run: out of space (1) or a stop
// (3 time, 4 ticks, 5 the user); the iteration limit and numerical
// trouble leave room for what follows.
inline bool optslv_endsrun(int32_t code)
{
  return code == 1 || code == 3 || code == 4 || code == 5;
}

// Returns code when it is 0 (success) or 1 (out of space); any other code
// is a fatal error.
int32_t optslv_checkspace(sysenvt *env, int32_t code);

// The homogeneous solve's statistics into the run's (nothing for a null
// hinfo); the objective values and residuals are exchanged pairwise when
// the dual problem was solved.
void optslv_copyhomslvinfo(sysenvt *env, optslvinfot *info, const homoptlp_result *hinfo);

#endif
