// The triangular structure of a basis of the engine's view: the rows that
// a single basic column reaches (the head, found by peeling row
// singletons) and the basic columns with a single entry in the rows left
// (the tail, found by peeling column singletons); what neither peels is
// the bump between them.
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_subbasis.h"
#include "order/ordc.h"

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

int64_t purify_triangular(sysenvt *sys, const lopro &lp, const int32_t *heading, int32_t *nhead,
                          int32_t *ntail, int32_t *rows, int32_t *cols)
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

int32_t purify_blocktriangular(sysenvt *sys, const lopro &lp, const int32_t *heading,
                               int32_t *nblocks, std::vector<int32_t> &start, int32_t *rows,
                               int32_t *cols, int64_t *work)
{
  const int32_t m = lp.m;
  *nblocks = 0;
  *work = 0;
  int32_t nh = 0, nt = 0;
  int64_t w = 0;
  try {
    start.assign(1, 0);
    w = purify_triangular(sys, lp, heading, &nh, &nt, rows, cols);
    for (int32_t t = 0; t < nh; ++t) start.push_back(t + 1);
    const int32_t k = m - nh - nt;
    if (k > 0) {
      // The bump's pattern on its own rows, rows and columns numbered by
      // their place in it, by columns and by rows.
      std::vector<int32_t> local(static_cast<size_t>(m), -1);
      for (int32_t t = 0; t < k; ++t) local[rows[nh + t]] = t;
      std::vector<int32_t> ccnt(static_cast<size_t>(k), 0), cbeg(static_cast<size_t>(k) + 1, 0),
          cidx, rcnt(static_cast<size_t>(k), 0), rbeg(static_cast<size_t>(k) + 1, 0), ridx;
      for (int32_t t = 0; t < k; ++t) {
        const int32_t j = cols[nh + t];
        auto add = [&](int32_t i) {
          if (local[i] < 0) return;
          cidx.push_back(local[i]);
          ++rcnt[local[i]];
        };
        if (j >= lp.n)
          add(j - lp.n);
        else
          for (int64_t e = lp.cbeg[j]; e < lp.cbeg[j + 1]; ++e) add(lp.cidx[e]);
        cbeg[t + 1] = static_cast<int32_t>(cidx.size());
        ccnt[t] = cbeg[t + 1] - cbeg[t];
      }
      for (int32_t r = 0; r < k; ++r) rbeg[r + 1] = rbeg[r] + rcnt[r];
      ridx.resize(cidx.size());
      std::vector<int32_t> fill(rbeg.begin(), rbeg.end() - 1);
      for (int32_t t = 0; t < k; ++t)
        for (int32_t e = cbeg[t]; e < cbeg[t + 1]; ++e) ridx[fill[cidx[e]]++] = t;
      w += 20 * static_cast<int64_t>(cidx.size()) + 8 * static_cast<int64_t>(k);
      std::vector<int32_t> list(static_cast<size_t>(k)), bstart(static_cast<size_t>(k) + 1),
          rout(static_cast<size_t>(k)), cout(static_cast<size_t>(k));
      std::iota(list.begin(), list.end(), 0);
      bufenv *buf = bufenv_create(sys, 64, 0), *zbuf = bufenv_create(sys, 64, 1);
      int32_t nb = 0, r = 1;
      int64_t bw = 0;
      if (buf && zbuf)
        r = ordc_btf<int32_t>(sys, buf, zbuf, k, k, ccnt.data(), cbeg.data(), cidx.data(),
                              rcnt.data(), rbeg.data(), ridx.data(), k, list.data(), list.data(),
                              &nb, bstart.data(), rout.data(), cout.data(), &bw);
      bufenv_destroy(&buf);
      bufenv_destroy(&zbuf);
      w += bw;
      if (r == 1) return 3;
      if (r != 0 && r != 2) sysenv_fatal(sys, __FILE__, __LINE__, "ord_resp: %d", r);
      if (r == 0) {
        SYSENV_ASSERT(sys, nb > 0 && bstart[0] == 0 && bstart[nb] == k);
      }
      if (r == 0 && nb > 1) {
        // The blocks in the ordering's order, its pairs within them.
        std::vector<int32_t> brow(static_cast<size_t>(k)), bcol(static_cast<size_t>(k));
        for (int32_t t = 0; t < k; ++t) {
          brow[t] = rows[nh + rout[t]];
          bcol[t] = cols[nh + cout[t]];
        }
        std::copy(brow.begin(), brow.end(), rows + nh);
        std::copy(bcol.begin(), bcol.end(), cols + nh);
        for (int32_t b = 1; b <= nb; ++b) start.push_back(nh + bstart[b]);
      } else {
        start.push_back(nh + k);
      }
    }
    for (int32_t t = m - nt; t < m; ++t) start.push_back(t + 1);
  } catch (const std::bad_alloc &) {
    *work = w;
    return 3;
  }
  *nblocks = static_cast<int32_t>(start.size()) - 1;
  *work = w;
  return 0;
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
