// Helpers for presolve histories: a solution of a reduced problem completed
// from its primal values and constraint duals (the rest follows from the
// optimality conditions), both postsolve drivers behind one call, and the
// record types on the reduction stack.
#ifndef ZOLMA_TESTS_PRSLV_REDUCTION_HISTORY_H
#define ZOLMA_TESTS_PRSLV_REDUCTION_HISTORY_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "prslv/postsolv.h"
#include "prslv/prslvstk.h"
#include "prslv_fixture.h"
#include "zolma.h"

// The status of a value v under key bk: FIX for a fixed key, LOW or UPR at
// a bound (within 1e-9), otherwise basic (superbasic in an interior
// solution).
inline int32_t status_at(int32_t bk, double l, double u, double v, bool basic)
{
  if (bk == BK_FX) return ZLM_SK_FIX;
  if (prslv_haslower(bk) && std::fabs(v - l) <= 1e-9) return ZLM_SK_LOW;
  if (prslv_hasupper(bk) && std::fabs(v - u) <= 1e-9) return ZLM_SK_UPR;
  return basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
}

// The solution of lp with variable values x and constraint duals y: the
// activities, the bound duals from the reduced costs (cx - A'y for the
// columns, cc + y for the rows) and the statuses by where the values sit.
inline Solution complete(const Lp &lp, const std::vector<double> &x, const std::vector<double> &y,
                         bool basic)
{
  int32_t m = lp.m(), n = lp.n();
  Solution s(m, n);
  s.xx = x;
  s.y = y;
  for (int32_t j = 0; j < n; ++j) {
    double d = lp.cx[j];
    for (const auto &e : lp.cols[j]) {
      s.xc[e.first] += e.second * x[j];
      d -= e.second * y[e.first];
    }
    s.slx[j] = std::max(d, 0.0);
    s.sux[j] = std::max(-d, 0.0);
    s.skx[j] = status_at(lp.bkx[j], lp.blx[j], lp.bux[j], x[j], basic);
  }
  for (int32_t i = 0; i < m; ++i) {
    double r = lp.cc[i] + y[i];
    s.slc[i] = std::max(r, 0.0);
    s.suc[i] = std::max(-r, 0.0);
    s.skc[i] = status_at(lp.bkc[i], lp.blc[i], lp.buc[i], s.xc[i], basic);
  }
  return s;
}

// Runs the basic or the interior postsolve on s.
inline int32_t run_postsolve(PresolveFixture &f, Solution &s, bool basic,
                             int32_t solsta = ZLM_SOL_STA_OPTIMAL)
{
  int32_t prosta = 1;
  if (basic)
    return prslv_postsolve_bas(&f.settings(), f.p(), &f.stats(), prosta, solsta, s.skc.data(),
                               s.skx.data(), s.xc.data(), s.xx.data(), s.y.data(), s.slc.data(),
                               s.suc.data(), s.slx.data(), s.sux.data());
  return prslv_postsolve_itr(&f.settings(), f.p(), &f.stats(), &prosta, &solsta, s.skc.data(),
                             s.skx.data(), nullptr, nullptr, s.xc.data(), s.xx.data(), s.y.data(),
                             nullptr, nullptr, s.slc.data(), s.suc.data(), s.slx.data(),
                             s.sux.data());
}

// The record types on the stack, oldest first.
inline std::vector<int32_t> stack_types(prslv *p)
{
  std::vector<int32_t> types;
  prslvstk_pop_begin(p);
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  while (prslvstk_pop(p, &type, &ints, &dbls)) types.insert(types.begin(), type);
  return types;
}

// The reduced problem: entries of free rows and fixed columns removed.
inline Lp reduced(PresolveFixture &f)
{
  int64_t nnz = 0;
  prslv_clean_a(f.p(), 0, f.work().varnz, &nnz, nullptr);
  return f.current();
}

// Number of basic entries (for a basic solution: one per constraint).
inline int32_t count_basic(const Solution &s)
{
  return static_cast<int32_t>(std::count(s.skc.begin(), s.skc.end(), ZLM_SK_BAS) +
                              std::count(s.skx.begin(), s.skx.end(), ZLM_SK_BAS));
}

// Runs the undo steps of the driver on a copy of s and checks that the
// working copies end as the problem that was handed to presolve: every
// undo must put back what its reduction changed.
inline void expect_problem_restored(PresolveFixture &f, Solution s, bool basic,
                                    const Lp &original)
{
  prslv_postctx ctx{};
  ctx.settings = &f.settings();
  ctx.p = f.p();
  ctx.stats = &f.stats();
  ctx.mode = basic ? 1 : 0;
  int32_t prosta = 1, solsta = ZLM_SOL_STA_OPTIMAL;
  ctx.prosta = &prosta;
  ctx.solsta = &solsta;
  ctx.skc = s.skc.data();
  ctx.skx = s.skx.data();
  ctx.xc = s.xc.data();
  ctx.xx = s.xx.data();
  ctx.y = s.y.data();
  ctx.slc = s.slc.data();
  ctx.suc = s.suc.data();
  ctx.slx = s.slx.data();
  ctx.sux = s.sux.data();
  ASSERT_EQ(prslv_postsetup(&ctx, solsta), 0);
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  while (prslvstk_pop(f.p(), &type, &ints, &dbls)) {
    prslv_undoentry e = prslv_undo_lookup(type);
    prslv_undofunc undo = basic ? e.bas : e.itr;
    ASSERT_NE(undo, nullptr) << type;
    ASSERT_EQ(undo(&ctx, type, ints, dbls), 0) << type;
  }
  auto same = [](int32_t bk, double l, double u, double l0, double u0) {
    return (!prslv_haslower(bk) || std::fabs(l - l0) <= 1e-9) &&
           (!prslv_hasupper(bk) || std::fabs(u - u0) <= 1e-9);
  };
  for (int32_t i = 0; i < original.m(); ++i) {
    EXPECT_EQ(ctx.bkc[i], original.bkc[i]) << "row " << i;
    EXPECT_TRUE(same(original.bkc[i], ctx.blc[i], ctx.buc[i], original.blc[i], original.buc[i]))
        << "row " << i << ": " << ctx.blc[i] << " " << ctx.buc[i];
    EXPECT_NEAR(ctx.cc[i], original.cc[i], 1e-9) << "row " << i;
  }
  for (int32_t j = 0; j < original.n(); ++j) {
    EXPECT_EQ(ctx.bkx[j], original.bkx[j]) << "column " << j;
    EXPECT_TRUE(same(original.bkx[j], ctx.blx[j], ctx.bux[j], original.blx[j], original.bux[j]))
        << "column " << j << ": " << ctx.blx[j] << " " << ctx.bux[j];
    EXPECT_NEAR(ctx.cx[j], original.cx[j], 1e-9) << "column " << j;
  }
  prslv_postfree(&ctx);
}

// Largest violation of the conditions of a primal infeasibility certificate
// of lp (A'y + slx - sux = 0, y = slc - suc, bound duals non-negative and
// only on bounds that exist); value receives its dual value, which must be
// positive.
inline double farkas_violation(const Lp &lp, const Solution &s, double *value)
{
  double worst = 0.0, v = 0.0;
  std::vector<double> aty(lp.n(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j)
    for (const auto &e : lp.cols[j]) aty[j] += e.second * s.y[e.first];
  auto side = [&](int32_t bk, double l, double u, double sl, double su) {
    worst = std::max({worst, -sl, -su});
    if (prslv_haslower(bk))
      v += l * sl;
    else
      worst = std::max(worst, std::fabs(sl));
    if (prslv_hasupper(bk))
      v -= u * su;
    else
      worst = std::max(worst, std::fabs(su));
  };
  for (int32_t i = 0; i < lp.m(); ++i) {
    worst = std::max(worst, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
    side(lp.bkc[i], lp.blc[i], lp.buc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < lp.n(); ++j) {
    worst = std::max(worst, std::fabs(aty[j] + s.slx[j] - s.sux[j]));
    side(lp.bkx[j], lp.blx[j], lp.bux[j], s.slx[j], s.sux[j]);
  }
  *value = v;
  return worst;
}

// The basic part of the kept solution record over a second Solution.
inline void bind_basic(prslv_sol *sol, Solution *b)
{
  sol->baswanted = 1;
  sol->basskc = b->skc.data();
  sol->basskx = b->skx.data();
  sol->basxc = b->xc.data();
  sol->basxx = b->xx.data();
  sol->basy = b->y.data();
  sol->basslc = b->slc.data();
  sol->bassuc = b->suc.data();
  sol->basslx = b->slx.data();
  sol->bassux = b->sux.data();
}

// Writes s into the kept solution's arrays (which the solution record of
// the fixture points at).
inline void set_kept(PresolveFixture &f, const Solution &s)
{
  Solution &k = f.kept();
  std::copy(s.skc.begin(), s.skc.end(), k.skc.begin());
  std::copy(s.skx.begin(), s.skx.end(), k.skx.begin());
  std::copy(s.xc.begin(), s.xc.end(), k.xc.begin());
  std::copy(s.xx.begin(), s.xx.end(), k.xx.begin());
  std::copy(s.y.begin(), s.y.end(), k.y.begin());
  std::copy(s.slc.begin(), s.slc.end(), k.slc.begin());
  std::copy(s.suc.begin(), s.suc.end(), k.suc.begin());
  std::copy(s.slx.begin(), s.slx.end(), k.slx.begin());
  std::copy(s.sux.begin(), s.sux.end(), k.sux.begin());
}

// Largest violation of the conditions of a dual infeasibility certificate
// of lp (a direction xx with activities xc = A xx that keeps every bound);
// value receives its cost cx'xx + cc'xc, which must be negative.
inline double ray_violation(const Lp &lp, const Solution &s, double *value)
{
  double worst = 0.0, v = 0.0;
  std::vector<double> ax(lp.m(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j) {
    for (const auto &e : lp.cols[j]) ax[e.first] += e.second * s.xx[j];
    v += lp.cx[j] * s.xx[j];
    if (prslv_haslower(lp.bkx[j])) worst = std::max(worst, -s.xx[j]);
    if (prslv_hasupper(lp.bkx[j])) worst = std::max(worst, s.xx[j]);
  }
  for (int32_t i = 0; i < lp.m(); ++i) {
    v += lp.cc[i] * ax[i];
    worst = std::max(worst, std::fabs(ax[i] - s.xc[i]));
    if (prslv_haslower(lp.bkc[i])) worst = std::max(worst, -ax[i]);
    if (prslv_hasupper(lp.bkc[i])) worst = std::max(worst, ax[i]);
  }
  *value = v;
  return worst;
}

#endif
