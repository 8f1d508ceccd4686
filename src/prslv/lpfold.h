// Folding of a linear problem with ranged rows and bounded columns (bound
// keys ZLM_BK_LO 0, UP 1, FX 2, FR 3, RA 4, row bounds blc ≤ Ax ≤ buc, column
// bounds blx ≤ x ≤ bux) by the coarsest equitable partition of its rows and
// columns (prslv/foldpart), for the legacy LP optimizer.
//
// lpfold_fold splits first by bound keys, bounds, costs and row weights,
// refines to the equitable partition, and builds the folded problem in one
// of four forms (cells headed by their smallest members j_C and r_R, sizes
// |C| and |R|, s = Σ_{j∈C} a[r_R, j]):
//   form 0: column bounds of j_C, cost |C|·c, row bounds of r_R, weight
//           |R|·w, coefficient s;
//   form 2: column bounds of j_C, cost |C|·c, row bounds |R|·b, weight |R|·w,
//           coefficient |R|·s;
//   form 3: column bounds |C|·l and |C|·u, cost c, row bounds and weight of
//           r_R, coefficient s / |C|;
//   form 4: nothing merged; every further member k of a column cell headed
//           by h gets a fixed row x_k − x_h = 0.
// The objective constant is carried over. lpfold_unfold lifts a folded
// solution slot back (each row and column takes the values of its cell,
// scaled back by the form). Results: 0; 1 out of memory (status 7); 2, 4, 5
// stopped by the progress function (status 7). Statuses are the folding
// statuses of prslv/foldlo.h: 2 too small, 3 too many distinct
// coefficients, 5 fold factor too big, 8 applied.
#ifndef ZOLMA_PRSLV_LPFOLD_H
#define ZOLMA_PRSLV_LPFOLD_H

#include <cstdint>
#include <vector>

struct sysenvt;
struct mathenvt;

struct lpfoldsett {
  sysenvt *sys = nullptr;
  mathenvt *mathenv = nullptr;
  void *env1 = nullptr, *env2 = nullptr;  // the caller's, not read here
  int32_t form = 3;                       // 0, 2, 3 or 4
  int32_t factorbasis = 1;                // 0: rows + columns; 1: those with a nonzero
  int32_t reportfactor = 1;               // selected factor: 0 plain, 1 non-empty based
  double tol_eq = 1e-9;
  double factorlimit = 0.8;
  double uniquefraction = 0.15;
  double tol_drop = 1e-12;
  double tol1 = 1e-6, tol2 = 1e-6;  // not read here
  int32_t ignorelimits = 0;
  int32_t slackroom = 0;  // size the folded columns for column + row cells
  int32_t uniquecheck = 0;
  int32_t splitidentical = 0;
  int32_t keepsol[2] = {0, 0};
};

// A solution slot: statuses and values of rows and columns.
struct lpfoldsolt {
  int32_t present = 0;
  std::vector<int32_t> rowsta, colsta;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
};

// The caller's problem. Entries of column j are start[j] .. start[j] +
// count[j] (or end[j] when count is empty). The row-wise copy is made and
// released by lpfold_fold and must be empty on entry.
struct lpfoldprobt {
  int32_t n = 0, m = 0;
  const int32_t *bkc = nullptr, *bkx = nullptr;
  const double *blx = nullptr, *bux = nullptr, *blc = nullptr, *buc = nullptr, *c = nullptr;
  const double *weight = nullptr;  // row weights, or null
  double cfix = 0.0;
  int64_t nz = 0;                  // computed by lpfold_fold
  const int32_t *count = nullptr;  // column entry counts, or null
  const int64_t *start = nullptr, *end = nullptr;
  const int32_t *sub = nullptr;
  const double *val = nullptr;
  std::vector<int32_t> rowcount, rowsub;
  std::vector<int64_t> rowstart;
  std::vector<double> rowval;
  const int32_t *coltake = nullptr, *rowtake = nullptr;  // 0 keeps it alone
  lpfoldsolt sol[2];
};

struct lpfoldedt {
  int32_t n = 0, m = 0;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blx, bux, c, blc, buc, weight;
  double cfix = 0.0;
  int64_t nz = 0;
  std::vector<int32_t> count;
  std::vector<int64_t> start, end;
  std::vector<int32_t> sub;
  std::vector<double> val;
  lpfoldsolt sol[2];
  int32_t form = 0;
  std::vector<int32_t> rowcell, colcell;          // cell of every given row and column
  std::vector<int32_t> rowcellsize, colcellsize;  // size of every cell
};

struct lpfoldstatt {
  int32_t failure = 0, status = 0;
  double plainfactor = 0.0, nonemptyfactor = 0.0, nzfactor = 0.0, factor = 0.0;
  double uniqueratio = 0.0;
  int64_t nz = 0, foldednz = 0;
  int32_t cols = 0, colcells = 0, rows = 0, rowcells = 0;
  int64_t ticks = 0;
  int64_t work[5] = {};  // counters 1 to 5
};

// Progress: phase 0 at the start, 1 after the refinement, 2 at the end. A
// reply of 1 or 2 stops with result 2, 3 with 4, 4 with 5.
using lpfoldprogress = int32_t (*)(void *data, int32_t phase, const lpfoldstatt *stat);

int32_t lpfold_init_settings(lpfoldsett *sett);
int32_t lpfold_fold(const lpfoldsett *sett, lpfoldprobt *lp, int32_t *status, lpfoldedt *folded,
                    lpfoldstatt *stat, void *progressdata, lpfoldprogress progress);
int32_t lpfold_unfold(const lpfoldsett *sett, lpfoldprobt *lp, const lpfoldedt *folded,
                      int32_t slot);
void lpfold_freefolded(const lpfoldsett *sett, lpfoldedt *folded);

#endif
