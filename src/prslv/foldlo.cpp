// Folding of a linear problem: partition refinement of rows and columns to
// their coarsest equitable partition (prslv/foldpart), the folded problem
// and unfolding.
#include "prslv/foldlo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "prslv/foldlo_impl.h"
#include "prslv/foldpart.h"
#include "prslv/lo.h"

namespace {

// Loads a linear problem by rows and columns, splits both into cells of interchangeable elements,
// and then serves the smaller problem with one row and one column per cell. The phase field orders
// the calls: 0 while loading, 1 inside the run, 2 when the folded problem can be read, 3 once only
// unfolding remains, and 4 for a record that discarded its matrix. A folded column stands for the
// sum of its cell's variables and a folded row for one row of its cell, and the scalings in the
// getters and in foldlo_unfold follow from that. Refusals are reported through status, and running
// out of memory through return codes.
constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

// The texts are indexed by status code, so their order must match the codes; a value outside 0 to
// 8 gives an empty string.
const char *foldlo_statustext(int32_t status)
{
  static const char *const text[] = {"Not invoked",         "In progress",
                                     "Problem too small",   "Too many unique nonzeros",
                                     "Other reason",        "Fold factor too big",
                                     "Work limit exceeded", "Error",
                                     "Applied successfully"};
  return status >= 0 && status <= 8 ? text[status] : "";
}

foldlot *foldlo_create(sysenvt *sys, mathenvt *mathenv, int32_t maxrows, int32_t maxcols,
                       int64_t maxnz)
{
  foldlot *f = new (std::nothrow) foldlot;
  if (!f) return nullptr;
  f->sys = sys;
  f->mathenv = mathenv;
  f->maxrows = maxrows;
  f->maxcols = maxcols;
  f->maxnz = maxnz;
  // Reserving the full declared sizes here reports a shortage of memory at creation.
  try {
    f->cols.start.reserve(maxcols);
    f->cols.count.reserve(maxcols);
    f->colnz.reserve(maxcols);
    f->cols.idx.reserve(maxnz);
    f->cols.val.reserve(maxnz);
    f->c.reserve(maxcols);
    f->l.reserve(maxcols);
    f->u.reserve(maxcols);
    f->b.reserve(maxrows);
  } catch (const std::bad_alloc &) {
    delete f;
    return nullptr;
  }
  return f;
}

void foldlo_free(foldlot **f)
{
  if (!f || !*f) return;
  delete *f;
  *f = nullptr;
}

// Parameters are fixed once the run starts, because refine and the getters read them from the
// record.
void foldlo_putintparam(foldlot *f, int32_t index, int32_t value)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && index >= 0 && index < 5);
  f->ipar[index] = value;
}

void foldlo_putdouparam(foldlot *f, int32_t index, double value)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && index >= 0 && index < 3);
  f->dpar[index] = value;
}

int32_t foldlo_addrow(foldlot *f, double b)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && f->status == 0);
  SYSENV_ASSERT(f->sys, static_cast<int32_t>(f->b.size()) < f->maxrows);
  try {
    f->b.push_back(b);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// The values in sub are row numbers in the order of the foldlo_addrow calls. Each must be below
// the final row count when the run starts, since transpose indexes its counters with them.
int32_t foldlo_addcol(foldlot *f, double c, int32_t nz, const int32_t *sub, const double *val,
                      double lower, double upper)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && f->status == 0);
  SYSENV_ASSERT(f->sys, static_cast<int32_t>(f->c.size()) < f->maxcols);
  SYSENV_ASSERT(f->sys, static_cast<int64_t>(f->cols.idx.size()) + nz <= f->maxnz);
  try {
    // Only starts are stored, without a closing end; the loops here end at start plus colnz.
    f->cols.start.push_back(static_cast<int64_t>(f->cols.idx.size()));
    f->cols.count.push_back(nz);
    f->colnz.push_back(nz);
    f->cols.idx.insert(f->cols.idx.end(), sub, sub + nz);
    f->cols.val.insert(f->cols.val.end(), val, val + nz);
    f->c.push_back(c);
    f->l.push_back(lower);
    f->u.push_back(upper);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

namespace {

// The row copy of the m x n matrix held by columns.
void transpose(foldlot *f, int32_t m, int32_t n)
{
  // Two passes over the columns: the first counts the entries of each row, the second places them.
  foldviewt &r = f->rows;
  r.count.assign(m, 0);
  r.start.assign(m + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->colnz[j]; ++k)
      ++r.count[f->cols.idx[k]];
  // Running sums turn counts into starts: counts 2, 0, 3 give starts 0, 2, 2, 5.
  for (int32_t i = 0; i < m; ++i) r.start[i + 1] = r.start[i] + r.count[i];
  r.idx.resize(r.start[m]);
  r.val.resize(r.start[m]);
  // A separate write cursor per row keeps start intact. Columns are visited in ascending order, so
  // each row lists its columns in ascending order too.
  std::vector<int64_t> at(r.start.begin(), r.start.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->colnz[j]; ++k) {
      const int32_t i = f->cols.idx[k];
      r.idx[at[i]] = j;
      r.val[at[i]++] = f->cols.val[k];
    }
}

// Initial split of a partition by one value per element; infinite values
// stay with the untouched remainder. One finite value shared by every
// element touches every cell whole with a single class: nothing splits.
void splitfinite(foldpartt &P, foldsplitt &w, const foldvec<double> &v)
{
  if (!v.empty() && std::isfinite(v[0]) &&
      std::all_of(v.begin(), v.end(), [&](double x) { return x == v[0]; }))
    return;
  foldvec<int32_t> elems;
  elems.reserve(static_cast<size_t>(P.n));
  // For values 0, -INF, 0, 2 the list holds elements 0, 2 and 3, and element 1 is left out.
  for (int32_t e = 0; e < P.n; ++e)
    if (std::isfinite(v[e])) elems.push_back(e);
  foldpart_split(P, w, static_cast<int32_t>(elems.size()), elems.data(), v.data());
}

// Classes of identical columns (over the rows) and of identical rows (over
// the columns), exact (tolerance 0), in a partition of their own.
int32_t identicalclasses(foldlot *f, int32_t m, int32_t n)
{
  const int64_t t = osutil_now();
  f->colclass.assign(n, 0);
  f->rowclass.assign(m, 0);
  foldpartt P;
  const double tol = f->work.tree.tol;
  // The key tree is shared with the refinement, so its tolerance is lowered only for these two
  // calls and restored before returning, also when one of them fails.
  f->work.tree.tol = 0.0;
  int32_t r = foldpart_identical(f->mathenv, P, f->work, n, m, f->rows, f->colclass.data());
  if (r == 0) r = foldpart_identical(f->mathenv, P, f->work, m, n, f->cols, f->rowclass.data());
  f->work.tree.tol = tol;
  f->dstat[3] = osutil_tickstosec(osutil_elapsed(t));
  return r;
}

// The outcome is left in status, and each early return has set its final code by then. The order
// is fixed: split by values, build the row copy, refine by sums, and only then treat identical
// elements and renumber.
void refine(foldlot *f)
{
  f->status = FOLDLO_STATUS_IN_PROGRESS;
  const int32_t m = static_cast<int32_t>(f->b.size()), n = static_cast<int32_t>(f->c.size());
  foldpart_reset(f->colpart, n);
  foldpart_reset(f->rowpart, m);
  if (m == 0 || n == 0 || f->cols.idx.empty()) {
    f->status = FOLDLO_STATUS_TOO_SMALL;
    return;
  }
  const int64_t t = osutil_now();
  // The sum is formed in 64 bits and the product is truncated. With 100 rows, 300 columns and a
  // factor of 0.5, up to 200 cells are accepted.
  const int64_t limit = static_cast<int64_t>((int64_t{m} + n) * f->dpar[FOLDLO_DPAR_FACTOR_LIMIT]);
  // One workspace serves both partitions, so it is sized for the larger of them.
  foldsplit_init(f->work, std::max(m, n));
  f->work.tree.tol = f->dpar[FOLDLO_DPAR_TOL_EQ];
  // A record that keeps only the partition never reads the key tree's
  // work counters.
  f->work.exactclasses = f->ipar[FOLDLO_IPAR_DISCARD] != 0;
  // Columns stay together only if cost and both bounds agree, and rows only if their right-hand
  // sides do. The folded getters depend on this when they read the values of a cell's head alone.
  splitfinite(f->colpart, f->work, f->c);
  splitfinite(f->colpart, f->work, f->l);
  splitfinite(f->colpart, f->work, f->u);
  splitfinite(f->rowpart, f->work, f->b);
  // Cells are only ever split: a count over the limit already now stays
  // over it, and the refinement would end there after its first step.
  if (!f->ipar[FOLDLO_IPAR_IGNORE_FACTOR_LIMIT] &&
      int64_t{f->rowpart.ncells} + f->colpart.ncells > limit) {
    f->status = FOLDLO_STATUS_FACTOR_TOO_BIG;
    f->dstat[4] = osutil_tickstosec(osutil_elapsed(t));
    return;
  }
  // A record that keeps only the partition reads the values no more: they
  // go before the row copy is made, which lowers the peak of a large run.
  if (f->ipar[FOLDLO_IPAR_DISCARD]) {
    f->c = foldvec<double>();
    f->l = foldvec<double>();
    f->u = foldvec<double>();
    f->b = foldvec<double>();
  }
  const int64_t tt = osutil_now();
  transpose(f, m, n);
  f->dstat[2] = osutil_tickstosec(osutil_elapsed(tt));
  if (f->ipar[FOLDLO_IPAR_SPLIT_IDENTICAL] && identicalclasses(f, m, n) != 0) {
    f->status = FOLDLO_STATUS_ERROR;
    return;
  }
  // The active counts start as the entry counts; a discarding record
  // needs no second copy of them unless the analysis reads them.
  if (f->ipar[FOLDLO_IPAR_DISCARD] && !f->ipar[FOLDLO_IPAR_ANALYZE])
    f->colnz = foldvec<int32_t>();
  else
    f->cols.count = f->colnz;
  // The sign tells the two kinds of cell apart: column cell c is stored as c + 1 and row cell r as
  // -(r + 1). The shift by one is needed because cell 0 would have no sign.
  foldvec<int32_t> stack;
  stack.reserve(static_cast<size_t>(m) + n);
  for (int32_t c = 0; c < f->colpart.ncells; ++c) stack.push_back(c + 1);
  for (int32_t r = 0; r < f->rowpart.ncells; ++r) stack.push_back(-(r + 1));
  // Each popped cell splits the other side by coefficient sums. The pieces this creates are pushed
  // in turn, so splits bounce between rows and columns until nothing is pending or the limit is
  // passed.
  while (!stack.empty() && f->status == FOLDLO_STATUS_IN_PROGRESS) {
    const int32_t top = stack.back();
    stack.pop_back();
    if (top < 0) {
      // With one column per cell there is nothing left to split, so the costly sums are skipped;
      // the row side has the same test.
      if (f->colpart.ncells < n) {
        const int32_t old =
            foldpart_splitbysums(f->colpart, f->work, f->rowpart, -top - 1, f->rows);
        for (int32_t c = old; c < f->colpart.ncells; ++c) stack.push_back(c + 1);
      }
    } else if (f->rowpart.ncells < m) {
      const int32_t old = foldpart_splitbysums(f->rowpart, f->work, f->colpart, top - 1, f->cols);
      for (int32_t r = old; r < f->rowpart.ncells; ++r) stack.push_back(-(r + 1));
    }
    if (!f->ipar[FOLDLO_IPAR_IGNORE_FACTOR_LIMIT] &&
        int64_t{f->rowpart.ncells} + f->colpart.ncells > limit)
      f->status = FOLDLO_STATUS_FACTOR_TOO_BIG;
  }
  // Reached with the status unchanged only if the stack ran empty within the limit.
  if (f->status == FOLDLO_STATUS_IN_PROGRESS) f->status = FOLDLO_STATUS_APPLIED;
  // The row copy and the identical classes have their own timers, so their share is taken out
  // here.
  f->dstat[4] = osutil_tickstosec(osutil_elapsed(t)) - f->dstat[2] - f->dstat[3];
  if (f->status != FOLDLO_STATUS_APPLIED) return;
  if (f->ipar[FOLDLO_IPAR_SPLIT_IDENTICAL] &&
      (foldpart_dissolveidentical(f->colpart, f->colclass.data()) != 0 ||
       foldpart_dissolveidentical(f->rowpart, f->rowclass.data()) != 0)) {
    f->status = FOLDLO_STATUS_ERROR;
    return;
  }
  if (!f->ipar[FOLDLO_IPAR_DISCARD]) {
    const int64_t tc = osutil_now();
    foldpart_canonical(f->colpart);
    foldpart_canonical(f->rowpart);
    f->dstat[5] = osutil_tickstosec(osutil_elapsed(tc));
  }
}

// A refused folding is still a normal result: it returns 0 with folded cleared and the reason in
// istat[4]. Allocation failures pass through as exceptions to foldlo_run.
int32_t runfold(foldlot *f, int32_t *folded)
{
  const int64_t t = osutil_now();
  // Read before refine, which may release c and b and so lose both sizes.
  const int32_t n = static_cast<int32_t>(f->c.size()), m = static_cast<int32_t>(f->b.size());
  f->mirror.assign(n, 0);
  if (f->ipar[FOLDLO_IPAR_MIRROR_UPPER]) {
    for (int32_t j = 0; j < n; ++j) {
      // A column with only an upper bound is replaced by its negative, so it can share a cell with
      // columns that have only a lower bound. Upper bound 5, cost 2 and entry 3 become lower bound
      // -5, cost -2 and entry -3. The mirror flag lets foldlo_unfold turn it back.
      if (!(f->l[j] == -INF && std::isfinite(f->u[j]))) continue;
      f->l[j] = -f->u[j];
      f->u[j] = INF;
      f->c[j] = -f->c[j];
      for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->colnz[j]; ++k)
        f->cols.val[k] = -f->cols.val[k];
      f->mirror[j] = 1;
      ++f->istat[5];
    }
  }
  refine(f);
  // Must come before the count below, which asserts phase 1 or 2.
  f->phase = 1;
  *folded = f->status == FOLDLO_STATUS_APPLIED;
  if (*folded && !f->ipar[FOLDLO_IPAR_DISCARD]) foldlo_countfoldednz(f);
  f->dstat[0] = osutil_tickstosec(osutil_elapsed(t));
  // Total time relative to the time of the row copy; the small constant prevents a division by
  // zero when that copy is too quick to measure.
  f->dstat[1] = (f->dstat[0] + 1e-6) / (f->dstat[2] + 1e-6);
  f->istat[0] = n;
  f->istat[1] = m;
  f->istat[2] = f->colpart.ncells;
  f->istat[3] = f->rowpart.ncells;
  f->istat[4] = f->status;
  f->lstat[0] = static_cast<int64_t>(f->cols.idx.size());
  f->lstat[1] = f->foldednz;
  f->lstat[2] = f->work.tree.steps;
  // The share of cells that remain: 30 cells for 120 rows and columns give 0.25.
  f->dstat[9] =
      m + n > 0 ? static_cast<double>(f->rowpart.ncells + f->colpart.ncells) / (m + n) : 1.0;
  f->dstat[10] = static_cast<double>(f->foldednz + 1) / static_cast<double>(f->lstat[0] + 1);
  // The analysis only describes the folding; its result is not needed.
  if (*folded && f->ipar[FOLDLO_IPAR_ANALYZE]) foldlo_analyze(f);
  // The matrix may go only now, since the statistics and the analysis above still read it.
  if (f->ipar[FOLDLO_IPAR_DISCARD]) {
    f->phase = 4;
    f->cols = foldviewt{};
    f->rows = foldviewt{};
  } else {
    f->phase = 2;
    // The row copy served the refinement only; the folded columns are built from the column view,
    // which stays.
    f->rows = foldviewt{};
  }
  return 0;
}

}  // namespace

// A record can run once. After a memory failure the status is no longer 0, so another attempt
// trips the assertion.
int32_t foldlo_run(foldlot *f, int32_t *folded)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && f->status == 0);
  *folded = 0;
  try {
    return runfold(f, folded);
  } catch (const std::bad_alloc &) {
    f->status = FOLDLO_STATUS_ERROR;
    f->istat[4] = f->status;
    *folded = 0;
    return 1;
  }
}

// A negative foldednz means not yet counted; later calls return the stored number.
int64_t foldlo_countfoldednz(foldlot *f)
{
  SYSENV_ASSERT(f->sys, (f->phase == 1 || f->phase == 2) && f->status == FOLDLO_STATUS_APPLIED);
  if (f->foldednz >= 0) return f->foldednz;
  int64_t nz = 0;
  // A folded column has at most one entry per row cell, so this length is enough for each of them.
  std::vector<int32_t> sub(f->rowpart.ncells + 1);
  std::vector<double> val(f->rowpart.ncells + 1);
  for (int32_t c = 0; c < f->colpart.ncells; ++c)
    nz += foldlo_getfoldedcol(f, c, sub.data(), val.data());
  // Each folded entry is a sum of at least one original entry, and no original entry is used
  // twice.
  SYSENV_ASSERT(f->sys, nz <= static_cast<int64_t>(f->cols.idx.size()));
  f->foldednz = nz;
  return nz;
}

// What remains, the partitions and the mirror flags, is all that foldlo_unfold needs. The folded
// values and columns must therefore be read before this call.
void foldlo_dropdata(foldlot *f)
{
  SYSENV_ASSERT(f->sys, f->phase == 2);
  f->cols = foldviewt{};
  f->rows = foldviewt{};
  f->c = foldvec<double>();
  f->l = foldvec<double>();
  f->u = foldvec<double>();
  f->b = foldvec<double>();
  f->work = foldsplitt{};
  f->phase = 3;
}

int32_t foldlo_getnumrows(const foldlot *f)
{
  // Once the partition exists its size is used, because b may have been released.
  return f->rowpart.n ? f->rowpart.n : static_cast<int32_t>(f->b.size());
}
int32_t foldlo_getnumcols(const foldlot *f)
{
  return f->colpart.n ? f->colpart.n : static_cast<int32_t>(f->c.size());
}

int32_t foldlo_getnumfoldedrows(const foldlot *f)
{
  SYSENV_ASSERT(f->sys, f->phase >= 1 && f->phase <= 3 && f->status == FOLDLO_STATUS_APPLIED);
  return f->rowpart.ncells;
}

int32_t foldlo_getnumfoldedcols(const foldlot *f)
{
  SYSENV_ASSERT(f->sys, f->phase >= 1 && f->phase <= 3 && f->status == FOLDLO_STATUS_APPLIED);
  return f->colpart.ncells;
}

// Not scaled: the folded row is a single row of its cell. The cost is not scaled either, since a
// common cost times the sum of the variables is already the cell's total cost.
double foldlo_getfoldedrhs(const foldlot *f, int32_t r) { return f->b[f->rowpart.head[r]]; }
double foldlo_getfoldedcost(const foldlot *f, int32_t c) { return f->c[f->colpart.head[c]]; }

// The bound applies to the sum over the cell: 3 columns with lower bound 2 give 6. Infinite bounds
// pass through unscaled.
double foldlo_getfoldedlower(const foldlot *f, int32_t c)
{
  const double l = f->l[f->colpart.head[c]];
  return std::isfinite(l) ? f->colpart.size[c] * l : l;
}

double foldlo_getfoldedupper(const foldlot *f, int32_t c)
{
  const double u = f->u[f->colpart.head[c]];
  return std::isfinite(u) ? f->colpart.size[c] * u : u;
}

// Mirroring only flips signs and shifts nothing, so no constant arises.
double foldlo_getfoldedconstant(const foldlot *) { return 0.0; }

// Adds up the cell's entries in the head row of each row cell and divides by the cell size.
// Entries 1 and 3 in a cell of two columns give 2. Both sub and val need room for one entry per
// row cell, and the shared workspace is overwritten.
int32_t foldlo_getfoldedcol(foldlot *f, int32_t c, int32_t *sub, double *val)
{
  SYSENV_ASSERT(f->sys, (f->phase == 1 || f->phase == 2) && f->status == FOLDLO_STATUS_APPLIED);
  const foldpartt &R = f->rowpart;
  foldsplitt &w = f->work;
  // A new counter value makes all older sums stale at once, so the arrays need no clearing between
  // calls.
  ++w.sumcounter;
  foldvec<int32_t> &order = w.touched;
  order.clear();
  for (int32_t j = f->colpart.head[c]; j >= 0; j = f->colpart.next[j]) {
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->colnz[j]; ++k) {
      const int32_t i = f->cols.idx[k];
      const int32_t r = R.cell[i];
      // One row per cell suffices, since refinement left rows of the same cell with matching sums
      // over each column cell.
      if (R.head[r] != i) continue;
      if (w.sumstamp[r] != w.sumcounter) {
        w.sumstamp[r] = w.sumcounter;
        w.sum[r] = 0.0;
        order.push_back(r);
      }
      w.sum[r] += f->cols.val[k];
    }
  }
  int32_t k = 0;
  const double size = f->colpart.size[c];
  for (int32_t r : order) {
    const double v = w.sum[r] / size;
    // Entries that cancel, such as 1 and -1, are dropped here, so the result can be shorter than
    // the list of touched cells.
    if (std::fabs(v) <= f->dpar[FOLDLO_DPAR_TOL_DROP]) continue;
    sub[k] = r;
    val[k++] = v;
  }
  return k;
}

int32_t foldlo_getpartition(const foldlot *f, int32_t *nrowcells, int32_t *rowcell,
                            int32_t *ncolcells, int32_t *colcell)
{
  SYSENV_ASSERT(f->sys, (f->phase == 1 || f->phase == 2) && f->status == FOLDLO_STATUS_APPLIED);
  if (nrowcells) *nrowcells = f->rowpart.ncells;
  if (rowcell) std::copy(f->rowpart.cell.begin(), f->rowpart.cell.end(), rowcell);
  if (ncolcells) *ncolcells = f->colpart.ncells;
  if (colcell) std::copy(f->colpart.cell.begin(), f->colpart.cell.end(), colcell);
  return 0;
}

// Primal values and row duals are shared out evenly over a cell, while bound multipliers are
// copied unchanged. Dividing the duals by the row cell size leaves each column with the same
// reduced cost as its folded column, which is why sl and su need no scaling.
int32_t foldlo_unfold(const foldlot *f, int32_t solsta, const int32_t *frowsta,
                      const int32_t *fcolsta, const double *fx, const double *fy, const double *fsl,
                      const double *fsu, int32_t *solsta_out, int32_t *rowsta, int32_t *colsta,
                      double *x, double *y, double *sl, double *su)
{
  SYSENV_ASSERT(f->sys, (f->phase == 2 || f->phase == 3) && f->status == FOLDLO_STATUS_APPLIED);
  *solsta_out = solsta;
  const foldpartt &R = f->rowpart, &C = f->colpart;
  for (int32_t i = 0; i < R.n; ++i) {
    const int32_t r = R.cell[i];
    rowsta[i] = frowsta[r];
    // A folded dual of 6 on a cell of 2 rows gives 3 to each.
    y[i] = fy[r] / R.size[r];
  }
  for (int32_t j = 0; j < C.n; ++j) {
    const int32_t c = C.cell[j];
    const bool mir = f->mirror[j] != 0;
    colsta[j] = fcolsta[c];
    // Only this direction is needed, because a mirrored column has an infinite upper bound in the
    // folded problem.
    if (mir && colsta[j] == LO_ACT_STA_ON_LOW) colsta[j] = LO_ACT_STA_ON_UP;
    x[j] = fx[c] / C.size[c];
    if (mir) x[j] = -x[j];
    // The lower bound of the negated variable is the upper bound of the original, so the two
    // multipliers change places.
    sl[j] = mir ? fsu[c] : fsl[c];
    su[j] = mir ? fsl[c] : fsu[c];
  }
  return 0;
}

int32_t foldlo_getintstat(const foldlot *f, int32_t index) { return f->istat[index]; }
int64_t foldlo_getlintstat(const foldlot *f, int32_t index) { return f->lstat[index]; }
double foldlo_getdoustat(const foldlot *f, int32_t index) { return f->dstat[index]; }
