// Triangular crash: column singletons, then row singletons with a ratio test,
// then row singletons with the magnitude test only. Counts are kept
// incrementally; the open rows are first sorted by count with a bucket sort.
// Short work space and broken singleton invariants are fatal.
#include <cmath>

#include "cpub/ivec.h"
#include "cpub/prque.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/simplexcrashmatch.h"
#include "simplex/simplexstat.h"

namespace {

// Working state of the triangular crash. Row positions 0..p-1 hold pivoted rows, p..r-1 open ones,
// and those from r on are out of play; candidate positions below p are paired with the same row
// positions. colcount holds a candidate's entries in open rows, rowcount an open row's entries in
// candidates not yet pivoted. Counts only fall, so a column or row becomes a singleton at most
// once.
struct tricrash {
  sysenvt *sys;
  const spmatt *a, *at;
  int32_t m, n, r, G, X;
  int32_t *roworder, *rowpos, *cand;
  const int32_t *rowprio, *colprio;
  int32_t *stack, *rowcount, *colcount, *colpos;
  int32_t top = 0;
  prquet *queue = nullptr;
  double tri_t1 = 0.0;  // pivot tolerance of the column singletons

  // Columns outside the list hold position G and fail here. Pivoted columns still pass, but their
  // count has already dropped to 0 and cannot come back to 1.
  bool is_candidate(int32_t j) const { return colpos[j] < G; }
  // Queues x; its partner y completes the pair whose priority orders it.
  void push(int32_t x, int32_t col, int32_t row)
  {
    if (!queue) {
      // Needs no bound test: a column or row is pushed when its count reaches 1, so it takes one
      // of the X = max(m, n) slots only once per stage.
      stack[top++] = x;
      return;
    }
    const int32_t prio = colprio[col] + rowprio[row];
    SYSENV_ASSERT(sys, prio >= 0 && prio <= X);
    prque_insert(queue, x, prio);
  }
  bool pop(int32_t *x)
  {
    if (!queue) {
      if (top == 0) return false;
      *x = stack[--top];
      return true;
    }
    int32_t p = 0;
    if (!prque_first(queue) || !prque_current(queue, x, &p)) return false;
    prque_remove(queue, *x);
    return true;
  }
  // Takes a position and a row index, not two positions, and keeps rowpos the inverse of roworder.
  void swap_rows(int32_t p, int32_t row)
  {
    const int32_t q = rowpos[row];
    ivec_swap32i(p, q, roworder);
    rowpos[roworder[p]] = p;
    rowpos[roworder[q]] = q;
  }
  void swap_cols(int32_t p, int32_t col)
  {
    const int32_t q = colpos[col];
    ivec_swap32i(p, q, cand);
    colpos[cand[p]] = p;
    colpos[cand[q]] = q;
  }
  // First stored row of column j with position in [lo, hi); -1 when none.
  int64_t col_entry(int32_t j, int32_t lo, int32_t hi) const
  {
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int32_t q = rowpos[a->index[e]];
      if (q >= lo && q < hi) return e;
    }
    return -1;
  }
  // First column of row i with candidate position in [lo, G); -1 when none.
  int64_t row_entry(int32_t i, int32_t lo) const
  {
    for (int64_t e = at->begin[i]; e < at->end[i]; ++e) {
      const int32_t q = colpos[at->index[e]];
      if (q >= lo && q < G) return e;
    }
    return -1;
  }
  // Lowers the counts of the candidate columns of row k, queueing those
  // that fall from 2 to 1 (partner k); true when one was queued.
  bool lower_columns_of_row(int32_t k)
  {
    bool pushed = false;
    for (int64_t e = at->begin[k]; e < at->end[k]; ++e) {
      const int32_t j = at->index[e];
      if (!is_candidate(j)) continue;
      // The test is for equality so that a column going 3, 2, 1, 0 is queued on the second step
      // only.
      if (--colcount[j] == 1) {
        push(j, j, k);
        pushed = true;
      }
    }
    return pushed;
  }
  // Lowers the counts of the rows of column c at positions [lo, r), queueing
  // those that fall from 2 to 1 (partner c).
  void lower_rows_of_column(int32_t c, int32_t lo)
  {
    for (int64_t e = a->begin[c]; e < a->end[c]; ++e) {
      const int32_t i = a->index[e];
      const int32_t q = rowpos[i];
      // The position tests come first, so rows outside the range keep their counts. A pivot row
      // inside it goes from 1 to 0 and is not queued.
      if (q >= lo && q < r && --rowcount[i] == 1) push(i, c, i);
    }
  }

  void count_and_sort(int32_t *keys, int32_t *head, int32_t *links);
  int32_t column_singletons();
  void queue_row_singletons(int32_t p);
  int32_t row_singletons(int32_t p, double t1, double t2, bool ratio);
};

void tricrash::count_and_sort(int32_t *keys, int32_t *head, int32_t *links)
{
  for (int32_t i = 0; i < G; ++i) {
    const int32_t j = cand[i];
    colpos[j] = i;
    int32_t first = -1;
    for (int64_t e = a->begin[j]; e < a->end[j]; ++e) {
      const int32_t row = a->index[e];
      if (rowpos[row] >= r) continue;
      ++rowcount[row];
      ++colcount[j];
      // When the count ends at 1 this is the column's only open row, hence the partner whose
      // priority counts.
      if (first < 0) first = row;
    }
    if (colcount[j] == 1) push(j, j, first);
  }
  for (int32_t p = 0; p < r; ++p) keys[p] = rowcount[roworder[p]];
  ivec_buildbuckets32(r, G, keys, head, links);
  // The counts are now in the buckets, so keys is reused to save the old order while roworder is
  // overwritten. Counts 3, 1, 2 at positions 0, 1, 2 give the order 1, 2, 0, which puts the
  // fullest row at the back, where rows are dropped first.
  for (int32_t p = 0; p < r; ++p) keys[p] = roworder[p];
  int32_t w = 0;
  for (int32_t h = 0; h <= G; ++h)
    for (int32_t p = head[h]; p != r; p = links[p]) {
      roworder[w] = keys[p];
      rowpos[keys[p]] = w;
      ++w;
    }
}

// A singleton's other entries lie in rows already pivoted or dropped, so the pivots taken here
// form an upper triangular block in position order.
int32_t tricrash::column_singletons()
{
  int32_t p = 0;
  for (;;) {
    int32_t c = 0;
    if (!pop(&c)) {
      bool pushed = false;
      while (r > 0 && !pushed) pushed = lower_columns_of_row(roworder[--r]);
      if (!pushed) return p;
      continue;
    }
    // Stale entry: if two queued columns share their only open row, pivoting the first lowers the
    // second to 0.
    if (colcount[c] != 1) continue;
    SYSENV_ASSERT(sys, colpos[c] >= p && colpos[c] < G);
    const int64_t e = col_entry(c, p, r);
    if (e < 0) sysenv_fatal(sys, __FILE__, __LINE__, "No pivot element found. pivj: %d\n", c);
    const int32_t k = a->index[e];
    // A column refused here stays in the list unpaired and is not queued again.
    if (std::fabs(a->value[e]) < tri_t1) continue;
    lower_columns_of_row(k);
    // Row counts are lowered without queueing, because the pending entries of this stage are
    // columns; queue_row_singletons finds such rows by a scan.
    for (int64_t f = a->begin[c]; f < a->end[c]; ++f)
      if (rowpos[a->index[f]] < r) --rowcount[a->index[f]];
    swap_rows(p, k);
    swap_cols(p, c);
    ++p;
  }
}

void tricrash::queue_row_singletons(int32_t p)
{
  for (int32_t q = p; q < r; ++q) {
    const int32_t k = roworder[q];
    if (rowcount[k] != 1) continue;
    const int64_t e = row_entry(k, p);
    if (e < 0) sysenv_fatal(sys, __FILE__, __LINE__, "No pivot element found. i: %d\n", k);
    push(k, at->index[e], k);
  }
}

int32_t tricrash::row_singletons(int32_t p, double t1, double t2, bool ratio)
{
  queue_row_singletons(p);
  int32_t k = 0;
  while (pop(&k)) {
    if (rowcount[k] != 1) continue;
    const int64_t e = row_entry(k, p);
    if (e < 0) sysenv_fatal(sys, __FILE__, __LINE__, "No pivot element found. pivi: %d\n", k);
    const int32_t c = at->index[e];
    const double piv = std::fabs(at->value[e]);
    // A refused row keeps its count of 1, so a later call queues it again.
    if (piv < t1) continue;
    int32_t l = 0;
    double v = 0.0;
    for (int64_t f = a->begin[c]; f < a->end[c]; ++f) {
      const int32_t q = rowpos[a->index[f]];
      if (q < p || q >= r) continue;
      ++l;
      v = std::fmax(v, std::fabs(a->value[f]));
    }
    // With t2 = 0.1, a pivot of 0.05 in a column whose largest open entry is 2 fails, since 0.05 <
    // 0.2.
    if (ratio && (l == 0 || piv < t2 * v)) continue;
    // With l = 1 the pivot row is the column's only open row, and its count is cleared below
    // anyway.
    if (!ratio || l > 1) lower_rows_of_column(c, p);
    swap_rows(p, k);
    swap_cols(p, c);
    rowcount[k] = 0;
    ++p;
  }
  return p;
}

}  // namespace

int32_t simplex_crash_triangular(sysenvt *sys, simplexstatt *stat, const spmatt *a,
                                 const spmatt *at, int32_t m, int32_t n, int32_t r,
                                 int32_t *roworder, int32_t *rowpos, int32_t G, int32_t *cand,
                                 const int32_t *rowprio, const int32_t *colprio, double t1,
                                 double t2, int64_t iwlen, int32_t *iwork)
{
  const int32_t X = m > n ? m : n;
  // Bounds the stack, counts, positions and sort arrays, given G <= n and r <= m; the queue starts
  // behind them. For m = 3 and n = 5 it is 5 + 9 + 15 + 1 = 30.
  const int64_t fixed = static_cast<int64_t>(X) + 3 * static_cast<int64_t>(m) + 3 * n + 1;
  sysenv_checkspace(sys, __FILE__, __LINE__,
                    3 * static_cast<uint64_t>(m) + 3 * static_cast<uint64_t>(n) +
                        2 * static_cast<uint64_t>(X) + 1,
                    static_cast<uint64_t>(iwlen < 0 ? 0 : iwlen));
  tricrash tc{sys,    a,        at,      m,       n,       r,     G,
              X,      roworder, rowpos,  cand,    rowprio, colprio,
              iwork,  iwork + X, iwork + X + m, iwork + X + m + n};
  int32_t *keys = tc.colpos + n, *head = keys + m, *links = head + G + 1;
  ivec_zero32(m, tc.rowcount);
  ivec_zero32(n, tc.colcount);
  // Must precede count_and_sort, which sets positions for listed columns only.
  ivec_fill32(n, G, tc.colpos);
  // With just one of the two priority arrays given, the plain stack is used.
  if (rowprio && colprio) {
    tc.queue = prque_create(sys);
    if (!tc.queue) {
      stat->trmcode = 1;
      return 0;
    }
    if (!prque_init(tc.queue, X, X, iwlen - fixed, iwork + fixed))
      sysenv_fatal(sys, __FILE__, __LINE__, "error in space requirements\n");
  }
  int32_t p = 0;
  if (stat->trmcode == 0 && m > 0) {
    tc.count_and_sort(keys, head, links);
    tc.tri_t1 = t1;
    p = tc.column_singletons();
    if (p < m && p < tc.r) {
      p = tc.row_singletons(p, t1, t2, true);
      if (p < tc.r) p = tc.row_singletons(p, t1, t2, false);
    }
  }
  if (tc.queue) prque_destroy(&tc.queue);
  return p;
}
