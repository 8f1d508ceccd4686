// The triangular structure of a basis of the engine's view: the rows that
// a single basic column reaches (the head, found by peeling row
// singletons) and the basic columns with a single entry in the rows left
// (the tail, found by peeling column singletons); what neither peels is
// the bump between them.
#include <cmath>
#include <vector>

#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_subbasis.h"

namespace {

template <class F>
void forcolumn(const lopro &lp, int32_t j, F f)
{
  if (j >= lp.n) {
    f(j - lp.n);
    return;
  }
  for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) f(lp.cidx[e]);
}

}  // namespace

int64_t purify_triangularorder(sysenvt *sys, const lopro &lp, const int32_t *heading,
                               int32_t *nhead, int32_t *ntail, int32_t *rows, int32_t *cols)
{
  const int32_t m = lp.m;
  int64_t work = 8 * static_cast<int64_t>(m);
  // Counts restricted to the basis: rc per row, cc per basic column (0 for
  // every other column, -1 for a basic one once it is placed).
  std::vector<int32_t> rc(static_cast<size_t>(m), 0), cc(static_cast<size_t>(lp.ntot), 0);
  for (int32_t p = 0; p < m; ++p)
    forcolumn(lp, heading[p], [&](int32_t i) {
      ++cc[heading[p]];
      ++rc[i];
      work += 72;
    });
  std::vector<int32_t> stack;
  std::vector<uint8_t> used(static_cast<size_t>(m), 0);
  // Head: rows with one basic entry, taken in increasing order, and those
  // that the peeling leaves with one (the stack's top first).
  for (int32_t i = m - 1; i >= 0; --i)
    if (rc[i] == 1) stack.push_back(i);
  int32_t h = 0;
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    work += 4;
    if (rc[i] != 1) continue;
    int32_t k = -1;
    purify_forrow(lp, i, [&](int32_t c) {
      if (k < 0 && cc[c] > 0) k = c;
    });
    if (k < 0) sysenv_fatal(sys, __FILE__, __LINE__, "i: %d a_nzr: %d", i, rc[i]);
    cc[k] = -1;
    rows[h] = i;
    cols[h] = k;
    ++h;
    used[i] = 1;
    forcolumn(lp, k, [&](int32_t i2) {
      if (rc[i2] > 0 && --rc[i2] == 1) stack.push_back(i2);
    });
    SYSENV_ASSERT(sys, rc[i] == 0);
  }
  // Tail: basic columns with one entry in the rows left, taken in heading
  // order, placed from the last position down.
  for (int32_t p = m - 1; p >= 0; --p)
    if (cc[heading[p]] == 1) stack.push_back(heading[p]);
  int32_t t = 0;
  while (!stack.empty()) {
    const int32_t k = stack.back();
    stack.pop_back();
    if (cc[k] != 1) continue;
    int32_t i = -1;
    forcolumn(lp, k, [&](int32_t r) {
      if (i < 0 && rc[r] > 0) i = r;
    });
    SYSENV_ASSERT(sys, i >= 0);
    rc[i] = 0;
    ++t;
    rows[m - t] = i;
    cols[m - t] = k;
    used[i] = 1;
    cc[k] = -1;
    purify_forrow(lp, i, [&](int32_t k2) {
      if (cc[k2] > 0 && --cc[k2] == 1) stack.push_back(k2);
    });
  }
  // Bump: the rows and basic columns neither peeling placed.
  int32_t r = h, c = h;
  for (int32_t i = 0; i < m; ++i)
    if (!used[i]) rows[r++] = i;
  for (int32_t p = 0; p < m; ++p)
    if (cc[heading[p]] >= 0) cols[c++] = heading[p];
  SYSENV_ASSERT(sys, r == m - t && c == m - t);
  *nhead = h;
  *ntail = t;
  return work;
}

bool purify_pivotcheck(double given, double recomputed, double sumabs, const purify_pivottol &tol,
                       bool *agree, bool *sizeok)
{
  *agree = tol.accuracy * std::fmax(std::fabs(recomputed), std::fabs(given)) >=
           std::fabs(recomputed - given);
  *sizeok = std::fabs(recomputed) >= tol.cancel * sumabs;
  return *agree && *sizeok;
}

double purify_primalresidual(const lopro &lp, const double *x) { return lp.check_primal(x); }
