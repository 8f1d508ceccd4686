// An exhaustive solver of tiny linear problems in the fixture's form
//
//   min cx'x + cc'(Ax) + cfix,  blc <= Ax <= buc,  blx <= x <= bux,
//
// used to give the reduced problems of the presolve tests an optimal basic
// solution with its status keys, and to know the optimum of the problems
// handed in. With slacks s = Ax the problem is [A -I](x, s) = 0; every
// choice of m basic columns and of a bound for each nonbasic one (the value
// 0 for a nonbasic column without bounds) is tried, and the first primal
// and dual feasible one is answered. Only for a handful of rows and columns.
#ifndef ZOLMA_TESTS_PRSLV_TINY_LP_H
#define ZOLMA_TESTS_PRSLV_TINY_LP_H

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "prslv_fixture.h"
#include "zolma.h"

namespace tinylp {

// Solves B z = r in place (B n-by-n, row-major); false when B is singular.
inline bool dense_solve(std::vector<double> b, std::vector<double> &r, int n)
{
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int i = c + 1; i < n; ++i)
      if (std::fabs(b[i * n + c]) > std::fabs(b[piv * n + c])) piv = i;
    if (std::fabs(b[piv * n + c]) < 1e-10) return false;
    for (int k = 0; k < n; ++k) std::swap(b[c * n + k], b[piv * n + k]);
    std::swap(r[c], r[piv]);
    for (int i = 0; i < n; ++i) {
      if (i == c) continue;
      double f = b[i * n + c] / b[c * n + c];
      for (int k = 0; k < n; ++k) b[i * n + k] -= f * b[c * n + k];
      r[i] -= f * r[c];
    }
  }
  for (int c = 0; c < n; ++c) r[c] /= b[c * n + c];
  return true;
}

struct Column {
  std::vector<double> a;  // entries over the m rows
  double cost;
  int32_t bk;
  double lo, up;
};

// The optimal basic solution of lp, or none when no basis is optimal
// (infeasible or unbounded problems).
inline std::optional<Solution> solve(const Lp &lp, double tol = 1e-9)
{
  const int m = lp.m(), n = lp.n(), total = n + m;
  std::vector<Column> cols(total);
  for (int j = 0; j < n; ++j) {
    cols[j] = {std::vector<double>(m, 0.0), lp.cx[j], lp.bkx[j], lp.blx[j], lp.bux[j]};
    for (const auto &e : lp.cols[j]) cols[j].a[e.first] += e.second;
  }
  for (int i = 0; i < m; ++i) {
    cols[n + i] = {std::vector<double>(m, 0.0), lp.cc[i], lp.bkc[i], lp.blc[i], lp.buc[i]};
    cols[n + i].a[i] = -1.0;
  }
  // Nonbasic choices of a column: 0 lower, 1 upper, 2 zero (no bounds).
  auto choices = [&](int k) {
    std::vector<int> c;
    if (prslv_haslower(cols[k].bk)) c.push_back(0);
    if (prslv_hasupper(cols[k].bk) && cols[k].bk != BK_FX) c.push_back(1);
    if (c.empty()) c.push_back(2);
    return c;
  };
  std::vector<int> basis;
  std::optional<Solution> best;
  std::function<bool(int)> pick_basis;
  auto try_basis = [&]() -> bool {
    std::vector<char> isbasic(total, 0);
    for (int k : basis) isbasic[k] = 1;
    std::vector<int> nonbasic;
    for (int k = 0; k < total; ++k)
      if (!isbasic[k]) nonbasic.push_back(k);
    std::vector<double> bmat(static_cast<size_t>(m) * m), btmat(static_cast<size_t>(m) * m);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < m; ++c) {
        bmat[r * m + c] = cols[basis[c]].a[r];
        btmat[c * m + r] = cols[basis[c]].a[r];
      }
    std::vector<double> y(m);
    for (int c = 0; c < m; ++c) y[c] = cols[basis[c]].cost;
    if (m > 0 && !dense_solve(btmat, y, m)) return false;
    std::vector<int> at(nonbasic.size(), 0);
    std::function<bool(size_t)> pick = [&](size_t q) -> bool {
      if (q < nonbasic.size()) {
        for (int c : choices(nonbasic[q])) {
          at[q] = c;
          if (pick(q + 1)) return true;
        }
        return false;
      }
      std::vector<double> z(total, 0.0), rhs(m, 0.0);
      for (size_t t = 0; t < nonbasic.size(); ++t) {
        const Column &col = cols[nonbasic[t]];
        double v = at[t] == 0 ? col.lo : at[t] == 1 ? col.up : 0.0;
        z[nonbasic[t]] = v;
        for (int r = 0; r < m; ++r) rhs[r] -= col.a[r] * v;
      }
      if (m > 0 && !dense_solve(bmat, rhs, m)) return false;
      for (int c = 0; c < m; ++c) {
        const Column &col = cols[basis[c]];
        z[basis[c]] = rhs[c];
        if (prslv_haslower(col.bk) && rhs[c] < col.lo - tol) return false;
        if (prslv_hasupper(col.bk) && rhs[c] > col.up + tol) return false;
      }
      Solution s(m, n);
      for (size_t t = 0; t < nonbasic.size(); ++t) {
        int k = nonbasic[t];
        const Column &col = cols[k];
        double d = col.cost;
        for (int r = 0; r < m; ++r) d -= col.a[r] * y[r];
        int32_t key = col.bk == BK_FX ? ZLM_SK_FIX
                      : at[t] == 0    ? ZLM_SK_LOW
                      : at[t] == 1    ? ZLM_SK_UPR
                                      : ZLM_SK_SUPBAS;
        if ((key == ZLM_SK_LOW && d < -tol) || (key == ZLM_SK_UPR && d > tol) ||
            (key == ZLM_SK_SUPBAS && std::fabs(d) > tol))
          return false;
        double sl = std::max(d, 0.0), su = std::max(-d, 0.0);
        if (k < n) {
          s.skx[k] = key, s.slx[k] = sl, s.sux[k] = su;
        } else {
          s.skc[k - n] = key, s.slc[k - n] = sl, s.suc[k - n] = su;
        }
      }
      for (int c = 0; c < m; ++c) {
        if (basis[c] < n)
          s.skx[basis[c]] = ZLM_SK_BAS;
        else
          s.skc[basis[c] - n] = ZLM_SK_BAS;
      }
      for (int j = 0; j < n; ++j) s.xx[j] = z[j];
      for (int i = 0; i < m; ++i) {
        s.xc[i] = z[n + i];
        s.y[i] = y[i];
      }
      best = s;
      return true;
    };
    return pick(0);
  };
  pick_basis = [&](int from) -> bool {
    if (static_cast<int>(basis.size()) == m) return try_basis();
    for (int k = from; k < total; ++k) {
      basis.push_back(k);
      if (pick_basis(k + 1)) return true;
      basis.pop_back();
    }
    return false;
  };
  pick_basis(0);
  return best;
}

// The objective of lp at x.
inline double objective(const Lp &lp, const std::vector<double> &x)
{
  double v = lp.cfix;
  for (int32_t j = 0; j < lp.n(); ++j) {
    v += lp.cx[j] * x[j];
    for (const auto &e : lp.cols[j]) v += lp.cc[e.first] * e.second * x[j];
  }
  return v;
}

// The basic solution with every basic key turned superbasic, as an
// interior-point solution would come.
inline Solution interior(Solution s)
{
  for (auto &k : s.skc)
    if (k == ZLM_SK_BAS) k = ZLM_SK_SUPBAS;
  for (auto &k : s.skx)
    if (k == ZLM_SK_BAS) k = ZLM_SK_SUPBAS;
  return s;
}

}  // namespace tinylp

#endif
