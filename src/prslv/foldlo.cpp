// Folding of a linear problem: partition refinement of rows and columns to
// their coarsest equitable partition, the folded problem and unfolding.
//
// The refinement keeps each partition as doubly linked cell lists. A split
// moves the touched elements of a cell into new cells by tolerance classes
// of their values; the number that existed before the split always holds
// the largest piece, so the work stack only ever receives the new numbers
// (the usual "all but the largest" rule) and the refinement ends in
// O(nnz log n) list moves.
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
#include "prslv/lo.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A partition of n elements into cells held as doubly linked lists.
struct foldpartt {
  int32_t n = 0, ncells = 0;
  std::vector<int32_t> cell, size, head, next, prev;

  void reset(int32_t count)
  {
    n = count;
    cell.assign(n, 0);
    size.assign(n + 1, 0);
    head.assign(n + 1, -1);
    next.resize(n);
    prev.resize(n);
    for (int32_t e = 0; e < n; ++e) {
      next[e] = e + 1 < n ? e + 1 : -1;
      prev[e] = e - 1;
    }
    size[0] = n;
    head[0] = n > 0 ? 0 : -1;
    ncells = n > 0 ? 1 : 0;
  }
  void unlink(int32_t e)
  {
    const int32_t c = cell[e];
    if (prev[e] >= 0)
      next[prev[e]] = next[e];
    else
      head[c] = next[e];
    if (next[e] >= 0) prev[next[e]] = prev[e];
    --size[c];
  }
  void pushfront(int32_t e, int32_t c)
  {
    cell[e] = c;
    prev[e] = -1;
    next[e] = head[c];
    if (head[c] >= 0) prev[head[c]] = e;
    head[c] = e;
    ++size[c];
  }
  // Exchanges the numbers of cells a and b.
  void swapnumbers(int32_t a, int32_t b)
  {
    for (int32_t e = head[a]; e >= 0; e = next[e]) cell[e] = b;
    for (int32_t e = head[b]; e >= 0; e = next[e]) cell[e] = a;
    std::swap(size[a], size[b]);
    std::swap(head[a], head[b]);
  }
};

// A sparse matrix by vectors (columns or rows).
struct vecview {
  std::vector<int64_t> start;
  std::vector<int32_t> count, idx;
  std::vector<double> val;
};

// Work of the splits: stamps per cell and per element, the sums, and flat
// buffers for the touched elements grouped by cell.
struct splitwork {
  std::vector<int32_t> cellstamp, elemstamp, cellpos;
  int32_t stamp = 0;
  std::vector<double> sum;
  std::vector<int32_t> touched, cells, start;
  std::vector<std::pair<double, int32_t>> bucket;
  std::vector<int32_t> cls;
  void size(int32_t n)
  {
    cellstamp.assign(n + 1, 0);
    elemstamp.assign(n + 1, 0);
    cellpos.assign(n + 1, 0);
    sum.assign(n + 1, 0.0);
  }
};

// Splits the cells touched by the listed elements by their values (the
// untouched members of a cell carry one common value of their own).
// Answers the number of cells before the split; the new cells follow it.
int32_t split(foldpartt &P, splitwork &w, const std::vector<int32_t> &elems,
              const std::vector<double> &values, double tol)
{
  const int32_t before = P.ncells;
  ++w.stamp;
  w.cells.clear();
  w.start.clear();
  for (int32_t e : elems) {
    const int32_t c = P.cell[e];
    if (w.cellstamp[c] != w.stamp) {
      w.cellstamp[c] = w.stamp;
      w.cellpos[c] = static_cast<int32_t>(w.cells.size());
      w.cells.push_back(c);
      w.start.push_back(0);
    }
    ++w.start[w.cellpos[c]];
  }
  // Touched elements grouped by cell, in a flat buffer.
  const size_t ncells = w.cells.size();
  int32_t total = 0;
  for (size_t k = 0; k < ncells; ++k) {
    const int32_t cnt = w.start[k];
    w.start[k] = total;
    total += cnt;
  }
  w.start.push_back(total);
  w.bucket.resize(total);
  {
    std::vector<int32_t> &next = w.cls;
    next.assign(w.start.begin(), w.start.end() - 1);
    for (int32_t e : elems) w.bucket[next[w.cellpos[P.cell[e]]]++] = {values[e], e};
  }
  for (size_t k = 0; k < ncells; ++k) {
    const int32_t c = w.cells[k];
    auto first = w.bucket.begin() + w.start[k], last = w.bucket.begin() + w.start[k + 1];
    const int32_t s = P.size[c], kc = static_cast<int32_t>(last - first);
    if (s < 2) continue;
    if (kc == s) {
      // Every member touched and all values within the tolerance of the
      // smallest: one class, nothing moves, no need to sort.
      double lo = first->first, hi = lo;
      bool plain = true;
      for (auto it = first; it != last && plain; ++it) {
        plain = !std::isnan(it->first);
        lo = std::fmin(lo, it->first);
        hi = std::fmax(hi, it->first);
      }
      if (plain && hi - lo <= tol) continue;
    }
    std::sort(first, last);
    w.cls.resize(kc);
    int32_t q = 0;
    double key = 0.0;
    for (int32_t t = 0; t < kc; ++t) {
      const double u = first[t].first;
      if (t == 0 || u - key > tol) {
        key = u;
        ++q;
      }
      w.cls[t] = q - 1;
    }
    const int32_t r = s - kc;
    if (r == 0 && q == 1) continue;
    const int32_t L = P.ncells;
    for (int32_t t = 0; t < kc; ++t) {
      P.unlink(first[t].second);
      P.pushfront(first[t].second, L + w.cls[t]);
    }
    P.ncells = L + q;
    int32_t largest = L;
    for (int32_t t = L + 1; t < L + q; ++t)
      if (P.size[t] > P.size[largest]) largest = t;
    if (r < P.size[largest]) {
      P.swapnumbers(c, largest);
      if (r == 0) {
        const int32_t lastcell = L + q - 1;
        if (largest != lastcell) P.swapnumbers(largest, lastcell);
        P.ncells = L + q - 1;
      }
    }
  }
  return before;
}

// Splits P by the sums, over the members of cell X of the other partition,
// of the coefficients the view stores for them.
int32_t splitbysums(foldpartt &P, splitwork &w, const foldpartt &other, int32_t X,
                    const vecview &view, double tol)
{
  ++w.stamp;
  std::vector<int32_t> &elems = w.touched;
  elems.clear();
  for (int32_t v = other.head[X]; v >= 0; v = other.next[v]) {
    for (int64_t k = view.start[v]; k < view.start[v] + view.count[v]; ++k) {
      const int32_t e = view.idx[k];
      if (w.elemstamp[e] != w.stamp) {
        w.elemstamp[e] = w.stamp;
        w.sum[e] = 0.0;
        elems.push_back(e);
      }
      w.sum[e] += view.val[k];
    }
  }
  return split(P, w, elems, w.sum, tol);
}

// Renumbers the cells by their smallest element.
void canonical(foldpartt &P)
{
  std::vector<int32_t> number(P.ncells, -1);
  int32_t k = 0;
  for (int32_t e = 0; e < P.n; ++e)
    if (number[P.cell[e]] < 0) number[P.cell[e]] = k++;
  std::vector<int32_t> size(P.n + 1, 0), head(P.n + 1, -1);
  for (int32_t e = P.n - 1; e >= 0; --e) {
    const int32_t c = number[P.cell[e]];
    P.cell[e] = c;
    P.prev[e] = -1;
    P.next[e] = head[c];
    if (head[c] >= 0) P.prev[head[c]] = e;
    head[c] = e;
    ++size[c];
  }
  P.size = std::move(size);
  P.head = std::move(head);
}

}  // namespace

struct foldlot {
  sysenvt *sys = nullptr;
  mathenvt *mathenv = nullptr;
  int32_t status = FOLDLO_STATUS_NOT_INVOKED;
  int32_t phase = 0;
  int32_t ipar[5] = {0, 0, 1, 0, 0};
  double dpar[3] = {1e-9, 0.8, 1e-12};
  int32_t istat[23] = {};
  int64_t lstat[8] = {};
  double dstat[11] = {};
  int32_t maxrows = 0, maxcols = 0;
  int64_t maxnz = 0;
  // The problem by columns and rows.
  vecview cols, rows;
  std::vector<double> c, l, u, b;
  std::vector<uint8_t> mirror;
  foldpartt colpart, rowpart;
  splitwork work;
  int64_t foldednz = -1;
};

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
  try {
    f->cols.start.reserve(maxcols);
    f->cols.count.reserve(maxcols);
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

int32_t foldlo_addcol(foldlot *f, double c, int32_t nz, const int32_t *sub, const double *val,
                      double lower, double upper)
{
  SYSENV_ASSERT(f->sys, f->phase == 0 && f->status == 0);
  SYSENV_ASSERT(f->sys, static_cast<int32_t>(f->c.size()) < f->maxcols);
  SYSENV_ASSERT(f->sys, static_cast<int64_t>(f->cols.idx.size()) + nz <= f->maxnz);
  try {
    f->cols.start.push_back(static_cast<int64_t>(f->cols.idx.size()));
    f->cols.count.push_back(nz);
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
  vecview &r = f->rows;
  r.count.assign(m, 0);
  r.start.assign(m + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->cols.count[j]; ++k)
      ++r.count[f->cols.idx[k]];
  for (int32_t i = 0; i < m; ++i) r.start[i + 1] = r.start[i] + r.count[i];
  r.idx.resize(r.start[m]);
  r.val.resize(r.start[m]);
  std::vector<int64_t> at(r.start.begin(), r.start.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->cols.count[j]; ++k) {
      const int32_t i = f->cols.idx[k];
      r.idx[at[i]] = j;
      r.val[at[i]++] = f->cols.val[k];
    }
}

// Initial split of a partition by one value per element; infinite values
// stay with the untouched remainder.
void splitfinite(foldpartt &P, splitwork &w, const std::vector<double> &v, double tol)
{
  std::vector<int32_t> elems;
  for (int32_t e = 0; e < P.n; ++e)
    if (std::isfinite(v[e])) elems.push_back(e);
  split(P, w, elems, v, tol);
}

void refine(foldlot *f)
{
  f->status = FOLDLO_STATUS_IN_PROGRESS;
  const int32_t m = static_cast<int32_t>(f->b.size()), n = static_cast<int32_t>(f->c.size());
  f->colpart.reset(n);
  f->rowpart.reset(m);
  if (m == 0 || n == 0 || f->cols.idx.empty()) {
    f->status = FOLDLO_STATUS_TOO_SMALL;
    return;
  }
  const int64_t t = osutil_now();
  const int64_t limit = static_cast<int64_t>((int64_t{m} + n) * f->dpar[FOLDLO_DPAR_FACTOR_LIMIT]);
  const double tol = f->dpar[FOLDLO_DPAR_TOL_EQ];
  f->work.size(std::max(m, n));
  splitfinite(f->colpart, f->work, f->c, tol);
  splitfinite(f->colpart, f->work, f->l, tol);
  splitfinite(f->colpart, f->work, f->u, tol);
  splitfinite(f->rowpart, f->work, f->b, tol);
  // A record that keeps only the partition reads the values no more: they
  // go before the row copy is made, which lowers the peak of a large run.
  if (f->ipar[FOLDLO_IPAR_DISCARD]) {
    f->c = std::vector<double>();
    f->l = std::vector<double>();
    f->u = std::vector<double>();
    f->b = std::vector<double>();
  }
  const int64_t tt = osutil_now();
  transpose(f, m, n);
  f->dstat[2] = osutil_tickstosec(osutil_elapsed(tt));
  std::vector<int32_t> stack;
  for (int32_t c = 0; c < f->colpart.ncells; ++c) stack.push_back(c + 1);
  for (int32_t r = 0; r < f->rowpart.ncells; ++r) stack.push_back(-(r + 1));
  while (!stack.empty() && f->status == FOLDLO_STATUS_IN_PROGRESS) {
    const int32_t top = stack.back();
    stack.pop_back();
    if (top < 0) {
      if (f->colpart.ncells < n) {
        const int32_t old = splitbysums(f->colpart, f->work, f->rowpart, -top - 1, f->rows, tol);
        for (int32_t c = old; c < f->colpart.ncells; ++c) stack.push_back(c + 1);
      }
    } else if (f->rowpart.ncells < m) {
      const int32_t old = splitbysums(f->rowpart, f->work, f->colpart, top - 1, f->cols, tol);
      for (int32_t r = old; r < f->rowpart.ncells; ++r) stack.push_back(-(r + 1));
    }
    if (!f->ipar[FOLDLO_IPAR_IGNORE_FACTOR_LIMIT] &&
        int64_t{f->rowpart.ncells} + f->colpart.ncells > limit)
      f->status = FOLDLO_STATUS_FACTOR_TOO_BIG;
  }
  if (f->status == FOLDLO_STATUS_IN_PROGRESS) f->status = FOLDLO_STATUS_APPLIED;
  f->dstat[4] = osutil_tickstosec(osutil_elapsed(t)) - f->dstat[2];
  if (f->status != FOLDLO_STATUS_APPLIED) return;
  if (!f->ipar[FOLDLO_IPAR_DISCARD]) {
    canonical(f->colpart);
    canonical(f->rowpart);
  }
}

int32_t runfold(foldlot *f, int32_t *folded)
{
  const int64_t t = osutil_now();
  const int32_t n = static_cast<int32_t>(f->c.size()), m = static_cast<int32_t>(f->b.size());
  f->mirror.assign(n, 0);
  if (f->ipar[FOLDLO_IPAR_MIRROR_UPPER]) {
    for (int32_t j = 0; j < n; ++j) {
      if (!(f->l[j] == -INF && std::isfinite(f->u[j]))) continue;
      f->l[j] = -f->u[j];
      f->u[j] = INF;
      f->c[j] = -f->c[j];
      for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->cols.count[j]; ++k)
        f->cols.val[k] = -f->cols.val[k];
      f->mirror[j] = 1;
      ++f->istat[5];
    }
  }
  refine(f);
  f->phase = 1;
  *folded = f->status == FOLDLO_STATUS_APPLIED;
  if (*folded && !f->ipar[FOLDLO_IPAR_DISCARD]) foldlo_countfoldednz(f);
  f->dstat[0] = osutil_tickstosec(osutil_elapsed(t));
  f->dstat[1] = (f->dstat[0] + 1e-6) / (f->dstat[2] + 1e-6);
  f->istat[0] = n;
  f->istat[1] = m;
  f->istat[2] = f->colpart.ncells;
  f->istat[3] = f->rowpart.ncells;
  f->istat[4] = f->status;
  f->lstat[0] = static_cast<int64_t>(f->cols.idx.size());
  f->lstat[1] = f->foldednz;
  f->dstat[9] =
      m + n > 0 ? static_cast<double>(f->rowpart.ncells + f->colpart.ncells) / (m + n) : 1.0;
  f->dstat[10] = static_cast<double>(f->foldednz + 1) / static_cast<double>(f->lstat[0] + 1);
  if (f->ipar[FOLDLO_IPAR_DISCARD]) {
    f->phase = 4;
    f->cols = vecview{};
    f->rows = vecview{};
  } else {
    f->phase = 2;
    f->rows = vecview{};
  }
  return 0;
}

}  // namespace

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

int64_t foldlo_countfoldednz(foldlot *f)
{
  SYSENV_ASSERT(f->sys, (f->phase == 1 || f->phase == 2) && f->status == FOLDLO_STATUS_APPLIED);
  if (f->foldednz >= 0) return f->foldednz;
  int64_t nz = 0;
  std::vector<int32_t> sub(f->rowpart.ncells + 1);
  std::vector<double> val(f->rowpart.ncells + 1);
  for (int32_t c = 0; c < f->colpart.ncells; ++c)
    nz += foldlo_getfoldedcol(f, c, sub.data(), val.data());
  SYSENV_ASSERT(f->sys, nz <= static_cast<int64_t>(f->cols.idx.size()));
  f->foldednz = nz;
  return nz;
}

void foldlo_dropdata(foldlot *f)
{
  SYSENV_ASSERT(f->sys, f->phase == 2);
  f->cols = vecview{};
  f->rows = vecview{};
  f->c = std::vector<double>();
  f->l = std::vector<double>();
  f->u = std::vector<double>();
  f->b = std::vector<double>();
  f->work = splitwork{};
  f->phase = 3;
}

int32_t foldlo_getnumrows(const foldlot *f)
{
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

double foldlo_getfoldedrhs(const foldlot *f, int32_t r) { return f->b[f->rowpart.head[r]]; }
double foldlo_getfoldedcost(const foldlot *f, int32_t c) { return f->c[f->colpart.head[c]]; }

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

double foldlo_getfoldedconstant(const foldlot *) { return 0.0; }

int32_t foldlo_getfoldedcol(foldlot *f, int32_t c, int32_t *sub, double *val)
{
  SYSENV_ASSERT(f->sys, (f->phase == 1 || f->phase == 2) && f->status == FOLDLO_STATUS_APPLIED);
  const foldpartt &R = f->rowpart;
  splitwork &w = f->work;
  if (static_cast<int32_t>(w.elemstamp.size()) < R.ncells + 1) w.size(std::max(R.n, f->colpart.n));
  ++w.stamp;
  std::vector<int32_t> order;
  for (int32_t j = f->colpart.head[c]; j >= 0; j = f->colpart.next[j]) {
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->cols.count[j]; ++k) {
      const int32_t i = f->cols.idx[k];
      const int32_t r = R.cell[i];
      if (R.head[r] != i) continue;
      if (w.elemstamp[r] != w.stamp) {
        w.elemstamp[r] = w.stamp;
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
    y[i] = fy[r] / R.size[r];
  }
  for (int32_t j = 0; j < C.n; ++j) {
    const int32_t c = C.cell[j];
    const bool mir = f->mirror[j] != 0;
    colsta[j] = fcolsta[c];
    if (mir && colsta[j] == LO_ACT_STA_ON_LOW) colsta[j] = LO_ACT_STA_ON_UP;
    x[j] = fx[c] / C.size[c];
    if (mir) x[j] = -x[j];
    sl[j] = mir ? fsu[c] : fsl[c];
    su[j] = mir ? fsl[c] : fsu[c];
  }
  return 0;
}

int32_t foldlo_getintstat(const foldlot *f, int32_t index) { return f->istat[index]; }
int64_t foldlo_getlintstat(const foldlot *f, int32_t index) { return f->lstat[index]; }
double foldlo_getdoustat(const foldlot *f, int32_t index) { return f->dstat[index]; }
