// Folding of a linear problem with bound keys for the legacy LP optimizer:
// the initial splits, the distinct-coefficient check, the refinement with
// its fold-factor limit, the folded problem in forms 0, 2, 3 and the linked
// form 4, and the lift of solution slots back to the given problem.
#include "prslv/lpfold.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "prslv/foldlo.h"
#include "prslv/foldpart.h"

namespace {

enum : int32_t { BK_LO = 0, BK_UP = 1, BK_FX = 2, BK_FR = 3, BK_RA = 4 };

// Tells whether the lower bound value takes part at all; for the keys BK_UP and BK_FR the stored
// number is never compared.
bool haslower(int32_t bk) { return bk == BK_LO || bk == BK_FX || bk == BK_RA; }
bool hasupper(int32_t bk) { return bk == BK_UP || bk == BK_FX || bk == BK_RA; }

// The progress reply as a result: 1 and 2 give 2, 3 gives 4, 4 gives 5.
int32_t stopcode(int32_t reply)
{
  switch (reply) {
  case 1:
  case 2: return 2;
  case 3: return 4;
  case 4: return 5;
  default: return 0;
  }
}

// State of one folding, passed through all the steps. The two partitions share the workspace w, so
// only one split may be in progress at a time.
struct run {
  const lpfoldsett *sett;
  lpfoldprobt *lp;
  lpfoldstatt *stat;
  void *pdata;
  lpfoldprogress progress;
  std::vector<int32_t> colnz;  // entry counts per column
  foldpartt colpart, rowpart;
  foldsplitt w;
  foldviewt cols, rows;

  // Reports a phase and turns the reply into a result; without a callback the run just goes on.
  int32_t call(int32_t phase) const
  {
    return progress ? stopcode(progress(pdata, phase, stat)) : 0;
  }
  // Refers to the counters inside the split workspace, so the work charged here adds up with what
  // the foldpart operations charge themselves.
  int64_t &work(int32_t k) { return w.work.counter[k]; }
};

// Distinct coefficient values, 0.0 counted, until U = trunc(nz · fraction)
// + 2 keys exist; answers whether the limit was met.
bool toomanyunique(run &r)
{
  const lpfoldprobt &lp = *r.lp;
  // With nz = 1000 and a fraction of 0.25, U is 252: the scan gives up at the 252nd class, the
  // seeded zero included.
  const int64_t U = static_cast<int64_t>(static_cast<double>(lp.nz) * r.sett->uniquefraction) + 2;
  foldkeytree T;
  T.tol = r.sett->tol_eq;
  // U + 1 slots are enough because the scan ends as soon as U classes exist. Slot 0 is made the
  // root by hand with key 0.0, which is how zero gets counted before any coefficient is read.
  T.key.assign(static_cast<size_t>(U) + 1, 0.0);
  T.left.assign(static_cast<size_t>(U) + 1, -1);
  T.right.assign(static_cast<size_t>(U) + 1, -1);
  T.root = 0;
  T.nclasses = 1;
  for (int32_t j = 0; j < lp.n; ++j)
    for (int64_t k = lp.start[j]; k < lp.start[j] + r.colnz[j]; ++k) {
      foldkeytree_find(T, lp.val[k]);
      if (T.nclasses >= U) {
        // The key-tree work is charged on both ways out, as the tree and its step counts are
        // local.
        r.work(2) += 2 * T.steps + 3 * T.rotations;
        return true;
      }
    }
  r.stat->uniqueratio = T.nclasses / static_cast<double>(lp.nz + 1);
  r.work(2) += 2 * T.steps + 3 * T.rotations;
  return false;
}

// The row-wise copy of the given columns (rows list their columns in
// increasing order).
void transpose(run &r)
{
  // A counting sort: count the entries per row, turn the counts into offsets, then drop each entry
  // at its row's cursor. Row counts 2, 0, 3 give the starts 0, 2, 2, 5.
  lpfoldprobt &lp = *r.lp;
  lp.rowcount.assign(lp.m, 0);
  lp.rowstart.assign(static_cast<size_t>(lp.m) + 1, 0);
  for (int32_t j = 0; j < lp.n; ++j)
    for (int64_t k = lp.start[j]; k < lp.start[j] + r.colnz[j]; ++k) ++lp.rowcount[lp.sub[k]];
  for (int32_t i = 0; i < lp.m; ++i) lp.rowstart[i + 1] = lp.rowstart[i] + lp.rowcount[i];
  lp.rowsub.resize(lp.rowstart[lp.m]);
  lp.rowval.resize(lp.rowstart[lp.m]);
  // Cursors are a copy because rowstart has to keep the beginnings while entries are placed.
  std::vector<int64_t> at(lp.rowstart.begin(), lp.rowstart.end() - 1);
  for (int32_t j = 0; j < lp.n; ++j)
    for (int64_t k = lp.start[j]; k < lp.start[j] + r.colnz[j]; ++k) {
      const int32_t i = lp.sub[k];
      lp.rowsub[at[i]] = j;
      lp.rowval[at[i]++] = lp.val[k];
    }
}

// A packed working copy of vectors given by start and count.
foldviewt viewof(int32_t nvec, const int64_t *start, const int32_t *count, const int32_t *sub,
                 const double *val)
{
  // Splitting by sums retires entries from its view, so the refinement gets this copy and the
  // arrays of the given problem stay whole. Gaps between the source vectors are closed: counts 3
  // and 2 start at 0 and 3, wherever they began before.
  foldviewt v;
  v.start.resize(nvec);
  v.count.assign(count, count + nvec);
  int64_t total = 0;
  for (int32_t e = 0; e < nvec; ++e) total += count[e];
  v.idx.resize(total);
  v.val.resize(total);
  int64_t at = 0;
  for (int32_t e = 0; e < nvec; ++e) {
    v.start[e] = at;
    std::copy(sub + start[e], sub + start[e] + count[e], v.idx.begin() + at);
    std::copy(val + start[e], val + start[e] + count[e], v.val.begin() + at);
    at += count[e];
  }
  return v;
}

// Splits P by value(e) over the elements that pass `take`; work counter 1
// grows by the elements plus the touched ones (plus none for keys).
template <class Take, class Value>
void splitby(run &r, foldpartt &P, std::vector<double> &v, bool keys, Take take, Value value)
{
  // v is indexed by element and reused between calls. Only the entries of the elements taken here
  // are fresh, and only those are handed to the split, so stale values elsewhere do no harm.
  std::vector<int32_t> elems;
  for (int32_t e = 0; e < P.n; ++e)
    if (take(e)) {
      elems.push_back(e);
      v[e] = value(e);
    }
  foldpart_split(P, r.w, static_cast<int32_t>(elems.size()), elems.data(), v.data());
  r.work(1) += P.n + (keys ? 0 : static_cast<int64_t>(elems.size()));
}

void isolateflagged(run &r, foldpartt &P, const int32_t *take)
{
  // A flag of 0 gives the element a cell of its own, so it is merged with nothing; a null array
  // flags nobody. Work is charged only for elements that really moved.
  if (!take) return;
  for (int32_t e = 0; e < P.n; ++e)
    if (take[e] == 0 && foldpart_isolate(P, e)) r.work(5) += 8;
}

void initialsplits(run &r)
{
  const lpfoldprobt &lp = *r.lp;
  // Sized by the larger dimension because the row and column splits share it.
  std::vector<double> v(static_cast<size_t>(std::max(lp.n, lp.m)) + 1, 0.0);
  auto all = [](int32_t) { return true; };
  // The bound keys go first. Afterwards the members of a cell share one key, as long as the
  // tolerance is below the key distance of 1, so the bound splits below take either all members of
  // a cell or none.
  splitby(r, r.colpart, v, true, all, [&](int32_t j) { return double(lp.bkx[j]); });
  splitby(
      r, r.colpart, v, false, [&](int32_t j) { return haslower(lp.bkx[j]); },
      [&](int32_t j) { return lp.blx[j]; });
  splitby(
      r, r.colpart, v, false, [&](int32_t j) { return hasupper(lp.bkx[j]); },
      [&](int32_t j) { return lp.bux[j]; });
  splitby(r, r.rowpart, v, true, all, [&](int32_t i) { return double(lp.bkc[i]); });
  splitby(
      r, r.rowpart, v, false, [&](int32_t i) { return haslower(lp.bkc[i]); },
      [&](int32_t i) { return lp.blc[i]; });
  splitby(
      r, r.rowpart, v, false, [&](int32_t i) { return hasupper(lp.bkc[i]); },
      [&](int32_t i) { return lp.buc[i]; });
  // Zero costs are left untouched rather than passed as 0.0. Since a split keeps touched and
  // untouched members apart, a tiny nonzero cost is not merged with an exact zero even when it
  // lies within the tolerance.
  splitby(
      r, r.colpart, v, false, [&](int32_t j) { return lp.c[j] != 0.0; },
      [&](int32_t j) { return lp.c[j]; });
  if (lp.weight)
    splitby(
        r, r.rowpart, v, false, [&](int32_t i) { return lp.weight[i] != 0.0; },
        [&](int32_t i) { return lp.weight[i]; });
}

// The refinement to the equitable partition; answers the status (1 while
// the stack is not empty cannot be left, so 5 or 8).
int32_t refine(run &r)
{
  // Works through a stack of cells whose sums have yet to split the other side. Each popped cell
  // splits the opposite partition, and the cells this creates are pushed in turn; an empty stack
  // means that no cell can split another any more.
  const lpfoldprobt &lp = *r.lp;
  int64_t basis = int64_t{lp.m} + lp.n;
  // With this basis, empty rows and columns do not count towards the allowed number of cells.
  if (r.sett->factorbasis == 1) {
    basis = 0;
    for (int32_t j = 0; j < lp.n; ++j) basis += r.colnz[j] > 0;
    for (int32_t i = 0; i < lp.m; ++i) basis += lp.rowcount[i] > 0;
  }
  // For a basis of 100 and a factor limit of 0.5 the limit is 51, so the run gives up when rows
  // and columns together reach 52 cells.
  const int64_t limit = static_cast<int64_t>(static_cast<double>(basis) * r.sett->factorlimit) + 1;
  r.cols = viewof(lp.n, lp.start, r.colnz.data(), lp.sub, lp.val);
  r.rows = viewof(lp.m, lp.rowstart.data(), lp.rowcount.data(), lp.rowsub.data(), lp.rowval.data());
  std::vector<int32_t> stack;
  // Each cell number is pushed once, when it is first seen, so the stack never holds more than n +
  // m entries.
  stack.reserve(static_cast<size_t>(lp.n) + lp.m);
  // Column cell c is stored as c + 1 and row cell q as -(q + 1), so the sign tells the side and 0
  // does not occur: 3 is column cell 2 and -3 is row cell 2.
  for (int32_t c = 0; c < r.colpart.ncells; ++c) stack.push_back(c + 1);
  for (int32_t q = 0; q < r.rowpart.ncells; ++q) stack.push_back(-(q + 1));
  r.work(1) += static_cast<int64_t>(stack.size());
  while (!stack.empty()) {
    const int32_t top = stack.back();
    stack.pop_back();
    if (top < 0) {
      // Once every column has its own cell there is nothing left to split, so the popped row cell
      // is simply dropped; the row side below is treated alike.
      if (r.colpart.ncells < lp.n) {
        // A row cell splits the columns, so the row-wise view is needed: its vectors are the
        // members of the popped cell.
        const int32_t old = foldpart_splitbysums(r.colpart, r.w, r.rowpart, -top - 1, r.rows);
        for (int32_t c = old; c < r.colpart.ncells; ++c) stack.push_back(c + 1);
      }
    } else if (r.rowpart.ncells < lp.m) {
      const int32_t old = foldpart_splitbysums(r.rowpart, r.w, r.colpart, top - 1, r.cols);
      for (int32_t q = old; q < r.rowpart.ncells; ++q) stack.push_back(-(q + 1));
    }
    r.work(4) += 2;
    if (!r.sett->ignorelimits && int64_t{r.colpart.ncells} + r.rowpart.ncells > limit)
      return FOLDLO_STATUS_FACTOR_TOO_BIG;
  }
  return FOLDLO_STATUS_APPLIED;
}

// Every member after the first of each class of identical vectors leaves
// its cell for a cell of its own.
void splitidentical(run &r, foldpartt &P, int32_t nvec, const foldviewt &view)
{
  // With identical elements 2, 5 and 7 in one class, 2 stays where it is while 5 and 7 are
  // isolated. Scanning by index makes the smallest member the one that stays. An element already
  // alone in its cell does not move and costs no work.
  std::vector<int32_t> cls(P.n);
  foldpartt classes;
  // The exception reaches the handler in lpfold_fold, which turns it into failure code 1.
  if (foldpart_identical(r.sett->mathenv, classes, r.w, P.n, nvec, view, cls.data()))
    throw std::bad_alloc();
  std::vector<uint8_t> seen(static_cast<size_t>(P.n) + 1, 0);
  for (int32_t e = 0; e < P.n; ++e) {
    if (!seen[cls[e]]) {
      seen[cls[e]] = 1;
      continue;
    }
    if (foldpart_isolate(P, e)) r.work(1) += 8;
  }
}

void allocsolutions(const lpfoldsett &s, lpfoldedt &f)
{
  // Sized by the folded dimensions, so f.m and f.n must be set before this runs. A slot nobody
  // asked to keep stays without arrays, and lpfold_unfold then refuses it.
  for (int32_t k = 0; k < 2; ++k) {
    lpfoldsolt &sol = f.sol[k];
    sol.present = s.keepsol[k] != 0;
    if (!sol.present) continue;
    sol.rowsta.assign(f.m, 0);
    sol.colsta.assign(f.n, 0);
    for (auto *v : {&sol.xc, &sol.y, &sol.slc, &sol.suc}) v->assign(f.m, 0.0);
    for (auto *v : {&sol.xx, &sol.slx, &sol.sux}) v->assign(f.n, 0.0);
  }
}

// Infinite bounds are passed through unscaled.
double scaled(double b, double k) { return std::isfinite(b) ? b * k : b; }

// Forms 0, 2 and 3: one row per row cell, one column per column cell.
void buildmerged(run &r, lpfoldedt &f)
{
  // The forms differ in what a folded row and column stand for. Form 0 keeps the head row and one
  // common value per column cell. Form 2 adds up the rows of a cell, so coefficients and row
  // bounds grow by the row cell size. In form 3 a column carries the sum over its cell, so column
  // bounds grow by the cell size and coefficients shrink by it. Cells share their bounds and costs
  // up to the tolerance, so the head's data stand for all members.
  const lpfoldprobt &lp = *r.lp;
  const int32_t form = r.sett->form;
  const foldpartt &C = r.colpart, &R = r.rowpart;
  f.n = C.ncells;
  f.m = R.ncells;
  for (int32_t q = 0; q < f.m; ++q) {
    const int32_t h = R.head[q];
    const double size = R.size[q], w = lp.weight ? lp.weight[h] : 0.0;
    const double k = form == 2 ? size : 1.0;
    // These arrays are appended to, so the folded problem has to arrive empty.
    f.bkc.push_back(lp.bkc[h]);
    f.blc.push_back(scaled(lp.blc[h], k));
    f.buc.push_back(scaled(lp.buc[h], k));
    f.weight.push_back(form == 3 ? w : w * size);
  }
  // With slackroom the column arrays get one further zeroed slot per row, while f.n still counts
  // only the real columns.
  const size_t ncolslots = static_cast<size_t>(f.n) + (r.sett->slackroom ? f.m : 0);
  f.count.assign(ncolslots, 0);
  f.start.assign(ncolslots, 0);
  f.end.assign(ncolslots, 0);
  foldsplitt &w = r.w;
  for (int32_t c = 0; c < f.n; ++c) {
    const int32_t h = C.head[c];
    const double size = C.size[c];
    f.bkx.push_back(lp.bkx[h]);
    f.blx.push_back(form == 3 ? scaled(lp.blx[h], size) : lp.blx[h]);
    f.bux.push_back(form == 3 ? scaled(lp.bux[h], size) : lp.bux[h]);
    f.c.push_back(form == 3 ? lp.c[h] : lp.c[h] * size);
    // Sums of the members' entries in head rows, in order of first touch.
    ++w.sumcounter;
    w.touched.clear();
    for (int32_t j = h; j >= 0; j = C.next[j])
      for (int64_t k = lp.start[j]; k < lp.start[j] + r.colnz[j]; ++k) {
        const int32_t i = lp.sub[k], q = R.cell[i];
        // One row per cell is enough: the partition is equitable, so every row of a cell has the
        // same sum over this column cell.
        if (R.head[q] != i) continue;
        if (w.sumstamp[q] != w.sumcounter) {
          w.sumstamp[q] = w.sumcounter;
          w.sum[q] = 0.0;
          w.touched.push_back(q);
        }
        w.sum[q] += lp.val[k];
      }
    f.start[c] = static_cast<int64_t>(f.sub.size());
    for (const int32_t q : w.touched) {
      const double s = w.sum[q];
      // Two columns with 3 each in the head row of a 4-row cell give s = 6: form 0 stores 6, form
      // 2 stores 24 and form 3 stores 3.
      const double v = form == 0 ? s : (form == 2 ? R.size[q] * s : s / size);
      // Sums that cancel are dropped here; with a tolerance of 0 only exact zeros go.
      if (std::fabs(v) <= r.sett->tol_drop) continue;
      f.sub.push_back(q);
      f.val.push_back(v);
    }
    f.end[c] = static_cast<int64_t>(f.sub.size());
    f.count[c] = static_cast<int32_t>(f.end[c] - f.start[c]);
  }
  f.nz = static_cast<int64_t>(f.sub.size());
  // Holds because each stored coefficient comes from at least one entry of the given problem, and
  // no entry adds to two of them.
  SYSENV_ASSERT(r.sett->sys, f.nz <= lp.nz);
  r.work(5) += 8 * int64_t{f.n} + 5 * int64_t{f.m} + 4 * int64_t{lp.n} + 4 * lp.nz + 6 * f.nz;
}

// Form 4: the given problem with x_k - x_h = 0 for every further member k
// of a column cell headed by h.
void buildlinked(run &r, lpfoldedt &f)
{
  const lpfoldprobt &lp = *r.lp;
  const foldpartt &C = r.colpart;
  f.n = lp.n;
  // One link row per member that is not a head: 5 columns in the cells {0, 1, 2} and {3, 4} need 5
  // - 2 = 3 rows, numbered m to m + 2.
  f.m = lp.m + lp.n - C.ncells;
  f.bkx.assign(lp.bkx, lp.bkx + lp.n);
  f.blx.assign(lp.blx, lp.blx + lp.n);
  f.bux.assign(lp.bux, lp.bux + lp.n);
  f.c.assign(lp.c, lp.c + lp.n);
  f.bkc.assign(lp.bkc, lp.bkc + lp.m);
  f.blc.assign(lp.blc, lp.blc + lp.m);
  f.buc.assign(lp.buc, lp.buc + lp.m);
  // resize keeps the given rows in front and fills just the link rows, which become equalities
  // with 0 on both sides.
  f.bkc.resize(f.m, BK_FX);
  f.blc.resize(f.m, 0.0);
  f.buc.resize(f.m, 0.0);
  // The link rows, cell by cell, members in list order after the head.
  std::vector<std::vector<std::pair<int32_t, double>>> extra(lp.n);
  int32_t row = lp.m;
  for (int32_t c = 0; c < C.ncells; ++c)
    for (int32_t k = C.next[C.head[c]]; k >= 0; k = C.next[k], ++row) {
      // The head collects a -1 for every link row of its cell, each other member a single 1. All
      // row numbers are at least m and ascend within a column, so they can follow the given
      // entries directly.
      extra[C.head[c]].emplace_back(row, -1.0);
      extra[k].emplace_back(row, 1.0);
    }
  f.count.assign(lp.n, 0);
  f.start.assign(lp.n, 0);
  f.end.assign(lp.n, 0);
  for (int32_t j = 0; j < lp.n; ++j) {
    f.start[j] = static_cast<int64_t>(f.sub.size());
    f.sub.insert(f.sub.end(), lp.sub + lp.start[j], lp.sub + lp.start[j] + r.colnz[j]);
    f.val.insert(f.val.end(), lp.val + lp.start[j], lp.val + lp.start[j] + r.colnz[j]);
    for (const auto &[i, v] : extra[j]) {
      f.sub.push_back(i);
      f.val.push_back(v);
    }
    f.end[j] = static_cast<int64_t>(f.sub.size());
    f.count[j] = static_cast<int32_t>(f.end[j] - f.start[j]);
  }
  f.nz = static_cast<int64_t>(f.sub.size());
}

void buildfolded(run &r, lpfoldedt &f)
{
  const lpfoldprobt &lp = *r.lp;
  // Must come before building: both builders read the heads, and the cell numbers become the
  // folded row and column numbers. Afterwards each head is the smallest member and the cells
  // follow the order of those heads.
  r.work(5) += 12 * int64_t{foldpart_canonical(r.colpart)};
  r.work(5) += 12 * int64_t{foldpart_canonical(r.rowpart)};
  f.form = r.sett->form;
  f.cfix = lp.cfix;
  if (f.form == 4)
    buildlinked(r, f);
  else
    buildmerged(r, f);
  f.rowcell.assign(r.rowpart.cell.begin(), r.rowpart.cell.end());
  f.colcell.assign(r.colpart.cell.begin(), r.colpart.cell.end());
  // The size array of a partition has n + 1 slots, of which only the first ncells describe cells.
  f.rowcellsize.assign(r.rowpart.size.begin(), r.rowpart.size.begin() + r.rowpart.ncells);
  f.colcellsize.assign(r.colpart.size.begin(), r.colpart.size.begin() + r.colpart.ncells);
  allocsolutions(*r.sett, f);
}

void foldstatistics(run &r, const lpfoldedt &f)
{
  const lpfoldprobt &lp = *r.lp;
  lpfoldstatt &s = *r.stat;
  // Reads the row counts of the transposed copy, so it must run before lpfold_fold releases them.
  int64_t nonempty = 0;
  for (int32_t j = 0; j < lp.n; ++j) nonempty += r.colnz[j] > 0;
  for (int32_t i = 0; i < lp.m; ++i) nonempty += lp.rowcount[i] > 0;
  const double cells = double(r.colpart.ncells) + r.rowpart.ncells;
  // The added ones keep the ratio defined for empty counts: 24 cells for 99 rows and columns give
  // 25 / 100 = 0.25.
  s.plainfactor = (cells + 1) / (double(lp.m) + lp.n + 1);
  s.nonemptyfactor = (cells + 1) / (double(nonempty) + 1);
  s.nzfactor = (double(f.nz) + 1) / (double(lp.nz) + 1);
  s.factor = r.sett->reportfactor == 0 ? s.plainfactor : s.nonemptyfactor;
  s.nz = lp.nz;
  s.foldednz = f.nz;
  s.cols = lp.n;
  s.colcells = r.colpart.ncells;
  s.rows = lp.m;
  s.rowcells = r.rowpart.ncells;
}

// Steps 3 to 14 of a folding; answers 0 or a failure or stop code.
int32_t foldrun(run &r, lpfoldedt &f)
{
  lpfoldprobt &lp = *r.lp;
  lpfoldstatt &s = *r.stat;
  SYSENV_ASSERT(r.sett->sys, lp.count || lp.end);
  r.colnz.resize(lp.n);
  lp.nz = 0;
  for (int32_t j = 0; j < lp.n; ++j) {
    // An explicit count wins over end when both are given.
    r.colnz[j] = lp.count ? lp.count[j] : static_cast<int32_t>(lp.end[j] - lp.start[j]);
    lp.nz += r.colnz[j];
  }
  if (lp.n == 0 || lp.m == 0 || lp.nz == 0) {
    // Declining to fold is not a failure: the result is 0, the reason stands in the status and
    // nothing is built.
    s.status = FOLDLO_STATUS_TOO_SMALL;
    return 0;
  }
  if (!r.sett->ignorelimits && r.sett->uniquecheck && toomanyunique(r)) {
    // toomanyunique leaves before it writes a ratio, so -1 marks it as not measured.
    s.uniqueratio = -1.0;
    s.status = FOLDLO_STATUS_TOO_MANY_UNIQUE;
    return 0;
  }
  // lpfold_fold empties the row copy at its end, so leftovers here mean that lp was filled by
  // someone else.
  SYSENV_ASSERT(r.sett->sys, lp.rowcount.empty() && lp.rowsub.empty());
  try {
    transpose(r);
    foldpart_reset(r.colpart, lp.n);
    foldpart_reset(r.rowpart, lp.m);
    foldsplit_init(r.w, std::max(lp.n, lp.m));
    r.w.tree.tol = r.sett->tol_eq;
    isolateflagged(r, r.colpart, lp.coltake);
    isolateflagged(r, r.rowpart, lp.rowtake);
    initialsplits(r);
    s.status = refine(r);
  } catch (const std::bad_alloc &) {
    // Phase 1 is reported on this path too, but the reply is ignored because the run has failed
    // already. Memory failures after this block go to the handler in lpfold_fold, when phase 1 has
    // been reported.
    r.call(1);
    return 1;
  }
  if (const int32_t stop = r.call(1)) return stop;
  if (s.status != FOLDLO_STATUS_APPLIED) return 0;
  if (r.sett->splitidentical) {
    // Fresh views: the refinement retired entries of the working ones.
    const foldviewt cols = viewof(lp.n, lp.start, r.colnz.data(), lp.sub, lp.val);
    splitidentical(r, r.rowpart, lp.n, cols);
    const foldviewt rows =
        viewof(lp.m, lp.rowstart.data(), lp.rowcount.data(), lp.rowsub.data(), lp.rowval.data());
    splitidentical(r, r.colpart, lp.m, rows);
  }
  buildfolded(r, f);
  foldstatistics(r, f);
  return 0;
}

}  // namespace

int32_t lpfold_init_settings(lpfoldsett *sett)
{
  *sett = lpfoldsett{};
  return 0;
}

int32_t lpfold_fold(const lpfoldsett *sett, lpfoldprobt *lp, int32_t *status, lpfoldedt *folded,
                    lpfoldstatt *stat, void *progressdata, lpfoldprogress progress)
{
  const int64_t t0 = osutil_now();
  *stat = lpfoldstatt{};
  stat->status = FOLDLO_STATUS_IN_PROGRESS;
  // The initializers follow the member order of run. The partitions, the workspace and the views
  // pick up the pool in force on this thread right here, so a foldpoolscope has to be open before
  // this call to have any effect.
  run r{sett, lp, stat, progressdata, progress, {}, {}, {}, {}, {}, {}};
  int32_t failure = r.call(0);
  if (failure == 0) {
    try {
      failure = foldrun(r, *folded);
    } catch (const std::bad_alloc &) {
      failure = 1;
    }
  }
  // Done on success and failure alike. Assigning fresh vectors gives the memory back, and the next
  // folding of lp finds the copy empty as foldrun asserts.
  lp->rowcount = std::vector<int32_t>();
  lp->rowsub = std::vector<int32_t>();
  lp->rowstart = std::vector<int64_t>();
  lp->rowval = std::vector<double>();
  // Counter 0 is not exported: counters 1 to 5 land in work[0] to work[4].
  for (int32_t k = 1; k <= 5; ++k) stat->work[k - 1] = r.w.work.counter[k];
  stat->ticks = osutil_elapsed(t0);
  if (failure) {
    // No half-built folding is handed out: whatever foldrun stored is dropped before the failure
    // is reported.
    lpfold_freefolded(sett, folded);
    stat->status = FOLDLO_STATUS_ERROR;
    stat->failure = failure;
    *status = stat->status;
    r.call(2);
    return failure;
  }
  *status = stat->status;
  // A stop reply to the last phase is returned as the result, but the status and the folded
  // problem stay as they are.
  return r.call(2);
}

namespace {

// Row and column values of one slot lifted by the form's scale factors.
void liftslot(const lpfoldedt &f, const lpfoldsolt &from, lpfoldsolt &to, int32_t slot, int32_t m,
              int32_t n)
{
  to.present = 1;
  to.rowsta.resize(m);
  to.colsta.resize(n);
  for (auto *v : {&to.xc, &to.y, &to.slc, &to.suc}) v->resize(m);
  for (auto *v : {&to.xx, &to.slx, &to.sux}) v->resize(n);
  // In form 4 rows and columns keep their numbers, so values are copied one to one and those of
  // the link rows behind row m are left out.
  const bool linked = f.form == 4;
  auto status = [&](int32_t s) { return slot == 1 && s == 1 ? 2 : s; };
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = linked ? i : f.rowcell[i];
    const double size = linked ? 1.0 : f.rowcellsize[q];
    // A folded row of form 2 is the sum of its cell, so the activity is shared out and the
    // multiplier is kept; the other merged forms do the opposite. For a cell of 4 with xc = 20 and
    // y = 3, form 2 gives 5 and 3, form 0 gives 20 and 0.75.
    const double act = f.form == 2 ? size : 1.0, dual = f.form == 2 ? 1.0 : size;
    to.rowsta[i] = status(from.rowsta[q]);
    to.xc[i] = from.xc[q] / act;
    to.y[i] = from.y[q] / dual;
    to.slc[i] = from.slc[q] / dual;
    to.suc[i] = from.suc[q] / dual;
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = linked ? j : f.colcell[j];
    const double size = linked ? 1.0 : f.colcellsize[c];
    // The same for columns, with form 3 as the summed one: xx = 12 over a cell of 3 gives each
    // member 4, and the bound duals are kept.
    const double val = f.form == 3 ? size : 1.0, dual = f.form == 3 ? 1.0 : size;
    to.colsta[j] = status(from.colsta[c]);
    to.xx[j] = from.xx[c] / val;
    to.slx[j] = from.slx[c] / dual;
    to.sux[j] = from.sux[c] / dual;
  }
}

}  // namespace

int32_t lpfold_unfold(const lpfoldsett *sett, lpfoldprobt *lp, const lpfoldedt *folded,
                      int32_t slot)
{
  // Only slots requested through keepsol when folding exist, and the cell maps inside folded must
  // still be in place.
  SYSENV_ASSERT(sett->sys, (slot == 0 || slot == 1) && folded->sol[slot].present);
  liftslot(*folded, folded->sol[slot], lp->sol[slot], slot, lp->m, lp->n);
  return 0;
}

void lpfold_freefolded(const lpfoldsett *, lpfoldedt *folded)
{
  // Accepts null, and leaves an empty object that a later folding can append to.
  if (folded) *folded = lpfoldedt{};
}
