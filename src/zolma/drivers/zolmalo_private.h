// The LO driver's chain of problem forms (levels), shared by the driver
// and its dual path. Level 0 is the root LO taken from the task; each
// further level is derived from the presolved problem of the level below:
// its dual or a re-presolved copy. Every level owns a presolved LO object
// and two solution slots of its presolved problem.
#ifndef ZOLMA_ZOLMA_ZOLMALO_PRIVATE_H
#define ZOLMA_ZOLMA_ZOLMALO_PRIVATE_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lo/dualizelo.h"
#include "lo/lodata.h"
#include "lo/presolvedlo.h"
#include "lux/lux.h"
#include "prslv/foldlo.h"
#include "zolma/drivers/zolmalo.h"

enum : int32_t {
  LO_LEVEL_ROOT = 0,
  LO_LEVEL_DUAL = 2,
  LO_LEVEL_FOLDED = 3,
  LO_LEVEL_REPRESOLVED = 4,
  LO_MAX_LEVELS = 10,
};

// A solution slot: its vectors are sized for the level's problem while
// defined, and hold a solution of the level only while mapped.
struct lolevelsol {
  bool defined = false;
  bool mapped = false;
  losolt sol;
};

// A dual level's record: the copy of the problem below (all rows
// equalities) that the dualizer reads, and the dualizer.
struct lodual {
  std::vector<double> c, b, blx, bux;
  std::vector<int32_t> colnz, sub;
  std::vector<int64_t> colptr;
  std::vector<double> val;
  dualizelo_problem problem;
  dualizelo *dlo = nullptr;
  ~lodual() { dualizelo_free(&dlo); }
};

// A folded level's record: the folding record that lifts the level's
// solutions to the level below.
struct lofoldt {
  foldlot *fold = nullptr;
  ~lofoldt() { foldlo_free(&fold); }
};

// How the bound duals of a column with bounds l and u take its dual
// residual d = c_j − a_jᵀy − slx_j + sux_j: first the dual of the bound on
// the wrong side gives way as far as it stays nonnegative, then the dual
// of the bound on the right side grows. What a column without a bound on
// the needed side cannot take is left. The dual objective moves by
// dl·l − du·u.
struct dualshare {
  double dl = 0.0, du = 0.0, left = 0.0;
  double objective(double l, double u) const
  {
    return (dl != 0.0 ? dl * l : 0.0) - (du != 0.0 ? du * u : 0.0);
  }
};

inline dualshare sharedual(double d, double slx, double sux, double l, double u)
{
  dualshare t;
  if (d > 0.0) {
    if (std::isfinite(u)) t.du = -std::fmin(sux, d);
    if (std::isfinite(l)) t.dl = d + t.du;
  } else if (d < 0.0) {
    if (std::isfinite(l)) t.dl = -std::fmin(slx, -d);
    if (std::isfinite(u)) t.du = t.dl - d;
  }
  t.left = d - t.dl + t.du;
  return t;
}

// Release of the records a level or a basis repair owns: each gives the
// record and everything it holds back and nulls the handle; a null handle
// is left alone.
void lo_freedual(zlmtaskt *task, std::unique_ptr<lodual> &rec);
void lo_freefold(zlmtaskt *task, std::unique_ptr<lofoldt> &rec);

struct lolevelt {
  double sign = 1.0;
  int32_t dualized = 0;
  int32_t solved = 0;
  int32_t kind = LO_LEVEL_ROOT;
  std::unique_ptr<lodual> dual;
  std::unique_ptr<lofoldt> fold;
  presolvedlo *plo = nullptr;
  lolevelsol itr, bas;
  lolevelsol &slot(int32_t which) { return which ? bas : itr; }
  ~lolevelt() { presolvedlo_free(&plo); }
  // Gives back the level's problem, its records and its solutions.
  void release()
  {
    presolvedlo_free(&plo);
    lo_freedual(nullptr, dual);
    lo_freefold(nullptr, fold);
    itr = lolevelsol{};  // as lo_levelsol_free
    bas = lolevelsol{};
  }
};

// The level's slots (which: 0 interior, 1 basic). lo_levelsol_alloc sizes a
// slot that is not defined for the level's presolved problem and keeps a
// defined one as it is (mapped untouched); ZLM_RES_ERR_SPACE leaves the slot
// undefined. lo_levelsol_free releases the vectors and clears both flags.
// lo_storesolution hands an optimizer's solution of the level's problem to
// the slot, which then is defined and mapped.
int32_t lo_levelsol_alloc(zlmtaskt *task, lolevelt &level, int32_t which);
void lo_levelsol_free(zlmtaskt *task, lolevelt &level, int32_t which);
int32_t lo_storesolution(zlmtaskt *task, lolevelt &level, int32_t which, losolt &&sol);

struct lodrivert {
  int64_t starttick = 0;
  lolevelt levels[LO_MAX_LEVELS];
  int32_t numlevels = 0;
  // Presolve removes nothing on any level (the retry of a run whose
  // reduced problem the optimizer could not finish).
  bool noreduce = false;
  // The simplex runs round their scales to powers of two (the retry of a
  // run whose basic solution failed its check on the task).
  bool exactscales = false;
  // A simplex run starts from the task's basic solution (the hot-started
  // simplex); rowof maps the task's constraints to the root's rows.
  bool hotstart = false;
  // The simplex run is announced to the callback (the presolve path of the
  // hot-started simplex).
  bool announce = false;
  // The concurrent run's simplex members left their figures in the task's
  // items as they ended, after the interior point's end.
  bool simplexfigures = false;
  std::vector<int32_t> rowof;
  // The problem the optimizer ran on while it is the root's unchanged
  // (held for the root's basis identification), else null.
  std::unique_ptr<loproblem> optproblem;
  lolevelt &top() { return levels[numlevels - 1]; }
};

// The presolve settings of a level's object from the task's parameters;
// the requests: dualization 0 dual, 1 primal, 2 free; folding 0 force,
// 1 off, 2 free.
void lo_presolve_settings(zlmtaskt *task, presolvedlo *plo, int32_t dualreq, int32_t foldreq);
// Presolves a level; dual and fold receive the presolve's requests. A
// problem the presolve solves fills the level's slots.
int32_t lo_presolve_level(zlmtaskt *task, lolevelt &level, int32_t *dual, int32_t *fold);
// A presolved LO result code as response code (line of the caller).
int32_t lo_presolvedlo_code(int line, zlmtaskt *task, int32_t r);
// Folds the top level's problem into a new level when it folds; applied
// tells whether a level was pushed.
int32_t lo_fold(zlmtaskt *task, lodrivert &ctx, int32_t *applied);
// Pushes a level holding a copy of the top level's presolved problem and
// presolves it (nothing when the top level is solved).
int32_t lo_represolve(zlmtaskt *task, lodrivert &ctx, int32_t *dual, int32_t *fold);
// Lifts the solution in slot is_basic of a folded level to the problem
// below it (an interior solution).
int32_t lo_unfoldsolution(zlmtaskt *task, lolevelt &level, int32_t is_basic, losolt &out);
// Pushes a dual level for the solve form when it asks for one.
int32_t lo_dualize(zlmtaskt *task, int32_t solveform, lodrivert &ctx);
// Maps the solution in slot is_basic of a level to the problem below it
// (the appended problem of the level's object).
int32_t lo_mapsolution(zlmtaskt *task, lolevelt &level, int32_t is_basic, losolt &out);
// The natural slack of each row of p: the first column in column order
// with a single entry of magnitude 1 (within 1e-6) in that row and zero
// cost; −1 for a row without one.
std::vector<int32_t> lo_naturalslacks(const loproblem &p);
// The scaled basis-identification problem of a level's presolved problem:
// every row with a slack column (natural or artificial, nart of those), row
// scales r and column scales s (m + n entries). The caller frees out.
int32_t lo_bi_makelodata(zlmtaskt *task, const lolevelt &level, lodatat<double> **out,
                         int32_t *nart, std::vector<double> &r, std::vector<double> &s);
// The same from the level's LO problem as lo_toproblem gives it.
int32_t lo_bi_makelodata(zlmtaskt *task, const loproblem &p, lodatat<double> **out, int32_t *nart,
                         std::vector<double> &r, std::vector<double> &s);
// An interior point classified for basis identification, in the scaled
// basis-identification problem: values, duals and activity statuses.
struct lobiclass {
  int32_t solsta = 0;
  std::vector<double> x, y, sl, su;
  std::vector<int32_t> conact, varact;
};
// Classifies the interior solution (x, y, sl, su, act) of a presolved
// problem with m rows and nvar columns by the basis tolerances, in the
// scaled problem lo of lo_bi_makelodata (scales r, s, nart artificials).
int32_t lo_bi_classify(zlmtaskt *task, int32_t m, int32_t nvar, int32_t solsta, const double *x,
                       const double *y, const double *sl, const double *su, const int32_t *act,
                       int32_t nart, const std::vector<double> &r, const std::vector<double> &s,
                       const lodatat<double> &lo, lobiclass &out);
// Basis-identification kinds: which callback codes and items a basis
// identification reports under.
enum : int32_t { BI_KIND_PLAIN = 0, BI_KIND_UNFOLD = 1, BI_KIND_UNDUALIZE = 2 };

// The basis-identification record: the scaled problem (borrowed), the
// classified point (borrowed; x is rewritten onto the chosen bounds), and
// the consistent problem that the point satisfies exactly: its own
// objective c (reduced costs d), right-hand side b and bounds, the
// purification's class of every column, the starting basis list and the
// basis factor object.
struct lobirec {
  int32_t dualized = 0;
  double sign = 1.0;
  int32_t kind = BI_KIND_PLAIN;
  const lodatat<double> *lo = nullptr;
  int32_t *var_act_sta = nullptr;
  double *xx = nullptr, *y = nullptr, *slx = nullptr, *sux = nullptr;
  std::vector<double> c, b, blx, bux, d;
  std::vector<int32_t> var_domain, basis;
  int32_t basislen = 0;
  int32_t *solsta = nullptr;
  luxt<double> *lux = nullptr;
  ~lobirec();
};
// Gives a basis repair's record back (its own vectors and its basis factor
// object; the borrowed problem and point stay) and nulls the handle; a
// null handle is left alone.
void lo_biinput_free(zlmtaskt *task, std::unique_ptr<lobirec> &rec);
// Builds the record from a classified point (lo_bi_classify); out stays
// empty when crossed bounds prove the problem primal infeasible (solsta 4,
// every row basic, the crossed columns at their lower bound).
int32_t lo_bi_makerec(zlmtaskt *task, int32_t kind, int32_t dualized, double sign,
                      const lodatat<double> &lo, const int32_t *basislist, int32_t basislen,
                      int32_t *solsta, double *x, double *y, double *sl, double *su,
                      int32_t *conact, int32_t *varact, std::unique_ptr<lobirec> &out);
// The LO problem of a presolved object as the optimizers' record.
void lo_toproblem(const presolvedlo *plo, double sign, loproblem &p);

// The interior-point factorization's statistics after its set-up as the
// task's information items, and the optimizer's at the end of a run (solve
// dual: the problem solved is the dual form): its iterations, times and
// the factorization's counts of factorizations and solves.
struct ipfact;
struct ipoprobt;
void lo_ipfac_info(zlmtaskt *task, ipfact *fac);
void lo_intpnt_info(zlmtaskt *task, int32_t solvedual, const ipoprobt &ip);
// The interior-point run's work in the simplex engine's units: the
// factorization work of its iterations so far plus, per iteration,
// itercost, which lo_intpnt_itercost gives from the factor's nonzeros, the
// matrix's and the problem's sizes.
int64_t lo_intpnt_itercost(int64_t numnz, int64_t anz, int32_t m, int32_t n);
int64_t lo_intpnt_work(int64_t factorwork, int32_t iterations, int64_t itercost);

#endif
