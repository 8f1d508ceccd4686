// Folding analysis: the sizes of the cells, the cells that only gather
// duplicated rows or columns, and the kind of block that each pair of a
// column cell and a row cell forms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "prslv/foldlo_impl.h"

namespace {

// Size class of a cell: 1, 2, 3 to 10, 11 to 100, above 100.
int32_t sizeclass(int32_t size)
{
  if (size <= 1) return 0;
  if (size == 2) return 1;
  if (size <= 10) return 2;
  if (size <= 100) return 3;
  return 4;
}

// The (index, value) pairs of vector v, sorted by index, then by value.
void sortedpairs(const foldviewt &view, int32_t v, int64_t count,
                 std::vector<std::pair<int32_t, double>> &out)
{
  out.clear();
  for (int64_t k = view.start[v]; k < view.start[v] + count; ++k)
    out.emplace_back(view.idx[k], view.val[k]);
  std::sort(out.begin(), out.end());
}

bool samepairs(const std::vector<std::pair<int32_t, double>> &a,
               const std::vector<std::pair<int32_t, double>> &b)
{
  if (a.size() != b.size()) return false;
  for (size_t t = 0; t < a.size(); ++t)
    if (a[t].first != b[t].first || !(a[t].second == b[t].second)) return false;
  return true;
}

// Marks the members of every cell whose vectors are all exactly equal;
// vector e has count(e) entries from the view's start. Answers the cells
// marked, adding to the members marked and to the cells of size 2 or more
// left unmarked.
template <class Count>
int32_t markduplicates(const foldpartt &P, const foldviewt &view, Count count,
                       std::vector<uint8_t> &bit, int32_t *members, int32_t *unmarked)
{
  std::vector<std::pair<int32_t, double>> head, other;
  int32_t cells = 0;
  for (int32_t c = 0; c < P.ncells; ++c) {
    if (P.size[c] < 2) continue;
    const int32_t h = P.head[c];
    sortedpairs(view, h, count(h), head);
    bool same = true;
    for (int32_t e = P.next[h]; e >= 0 && same; e = P.next[e]) {
      sortedpairs(view, e, count(e), other);
      same = samepairs(head, other);
    }
    if (!same) {
      ++*unmarked;
      continue;
    }
    for (int32_t e = h; e >= 0; e = P.next[e]) bit[e] = 1;
    ++cells;
    *members += P.size[c];
  }
  return cells;
}

struct blockentry {
  double a;
  int32_t row, col, rowcell, colcell;
};

int32_t analyze(foldlot *f)
{
  foldlo_countfoldednz(f);
  const int64_t t = osutil_now();
  const foldpartt &C = f->colpart, &R = f->rowpart;
  const int32_t n = C.n, m = R.n;
  std::vector<uint8_t> dupcol(n, 0), duprow(m, 0);
  for (int32_t c = 0; c < C.ncells; ++c) ++f->istat[11 + sizeclass(C.size[c])];
  for (int32_t r = 0; r < R.ncells; ++r) ++f->istat[16 + sizeclass(R.size[r])];
  // The column-wise storage keeps every entry of column j in its first
  // colnz[j] places, the row-wise copy those of row i up to the next start.
  f->istat[8] = markduplicates(
      C, f->cols, [f](int32_t j) { return int64_t{f->colnz[j]}; }, dupcol, &f->istat[7],
      &f->istat[21]);
  f->istat[10] = markduplicates(
      R, f->rows, [f](int32_t i) { return f->rows.start[i + 1] - f->rows.start[i]; }, duprow,
      &f->istat[9], &f->istat[22]);
  f->dstat[8] = static_cast<double>(int64_t{f->istat[7]} + f->istat[9] + C.ncells + R.ncells -
                                    f->istat[8] - f->istat[10] + 1) /
                static_cast<double>(int64_t{m} + n + 1);
  std::vector<blockentry> blocks;
  blocks.reserve(f->cols.idx.size());
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = f->cols.start[j]; k < f->cols.start[j] + f->colnz[j]; ++k) {
      const int32_t i = f->cols.idx[k];
      blocks.push_back({f->cols.val[k], i, j, R.cell[i], C.cell[j]});
    }
  std::sort(blocks.begin(), blocks.end(), [](const blockentry &x, const blockentry &y) {
    if (x.colcell != y.colcell) return x.colcell < y.colcell;
    if (x.rowcell != y.rowcell) return x.rowcell < y.rowcell;
    if (x.col != y.col) return x.col < y.col;
    if (x.row != y.row) return x.row < y.row;
    return x.a < y.a;
  });
  for (size_t s = 0; s < blocks.size();) {
    size_t e = s + 1;
    while (e < blocks.size() && blocks[e].colcell == blocks[s].colcell &&
           blocks[e].rowcell == blocks[s].rowcell)
      ++e;
    const blockentry &first = blocks[s];
    const int32_t sc = C.size[first.colcell], sr = R.size[first.rowcell];
    const int64_t k = static_cast<int64_t>(e - s);
    if (sc == 1 || sr == 1 || dupcol[first.col] || duprow[first.row]) {
      ++f->lstat[5];
    } else {
      double sum = 0.0;
      bool uniform = true;
      for (size_t q = s; q < e; ++q) {
        sum += blocks[q].a;
        uniform = uniform && blocks[q].a == first.a;
      }
      if (std::fabs(sum / sc) <= f->dpar[FOLDLO_DPAR_TOL_DROP])
        ++f->lstat[6];
      else if (uniform)
        ++f->lstat[k == sc && k == sr ? 3 : 4];
      else
        ++f->lstat[7];
    }
    s = e;
  }
  f->istat[6] = 1;
  f->dstat[7] = osutil_tickstosec(osutil_elapsed(t));
  return 0;
}

}  // namespace

int32_t foldlo_analyze(foldlot *f)
{
  SYSENV_ASSERT(f->sys, f->phase == 1 && f->status == FOLDLO_STATUS_APPLIED);
  try {
    return analyze(f);
  } catch (const std::bad_alloc &) {
    return 1;
  } catch (...) {
    return 5;
  }
}
