// The common check of a linear presolve history: after the reductions the
// work record must agree with a recomputation; the reduced problem (the
// matrix cleaned of the entries the reductions left in place) is solved
// exhaustively, its optimum checked against its own optimality conditions,
// mapped back by the interior and, where every record has a basic undo, the
// basic postsolve, and the result must satisfy the optimality conditions of
// the problem as handed in with the same objective.
#ifndef ZOLMA_TESTS_PRSLV_REDUCE_CHECK_H
#define ZOLMA_TESTS_PRSLV_REDUCE_CHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "cpub/spmat.h"
#include "prslv/postsolv.h"
#include "prslv_fixture.h"
#include "tiny_lp.h"
#include "zolma.h"

inline int32_t run_postsolve(PresolveFixture &f, Solution &s, bool basic, int32_t solsta)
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

// Replaces column j of the object's matrix and refreshes the row-wise copy
// (as a caller of the reductions that hand back a new column does).
inline void put_column(PresolveFixture &f, int32_t j,
                       const std::vector<std::pair<int32_t, double>> &entries)
{
  spmatt *a = f.p()->a;
  int32_t n = static_cast<int32_t>(entries.size());
  if (n > a->end[j] - a->begin[j]) ASSERT_EQ(spmat_reservevec(a, j, n), 1);
  for (int32_t k = 0; k < n; ++k) {
    a->index[a->begin[j] + k] = entries[k].first;
    a->value[a->begin[j] + k] = entries[k].second;
  }
  ASSERT_EQ(spmat_truncvec(a, j, n), 1);
  spmatt *at = f.acolt();
  ASSERT_EQ(spmat_transpose(a, nullptr, 0, 0, &at), 1);
}

// The reduced problem as an optimizer sees it.
inline Lp reduced_problem(PresolveFixture &f)
{
  int64_t nnz = 0;
  prslv_clean_a(f.p(), 0, f.work().varnz, &nnz, nullptr);
  spmatt *at = f.acolt();
  spmat_transpose(f.p()->a, nullptr, 0, 0, &at);
  return f.current();
}

// Solves the reduced problem, postsolves with the drivers asked for, and
// checks the result against the original problem and its optimum.
inline void expect_recovers(PresolveFixture &f, const Lp &original, bool basic_too,
                            const std::string &label, double tol = 1e-9)
{
  f.expect_consistent();
  Lp reduced = reduced_problem(f);
  std::optional<Solution> opt = tinylp::solve(original);
  std::optional<Solution> red = tinylp::solve(reduced);
  ASSERT_TRUE(opt.has_value()) << label;
  ASSERT_TRUE(red.has_value()) << label;
  ASSERT_LE(kkt_violation(reduced, *red), tol) << label;
  double best = tinylp::objective(original, opt->xx);
  EXPECT_NEAR(tinylp::objective(reduced, red->xx), best, std::max(tol, 1e-9)) << label;
  for (bool basic : {false, true}) {
    if (basic && !basic_too) continue;
    Solution s = basic ? *red : tinylp::interior(*red);
    ASSERT_EQ(run_postsolve(f, s, basic, ZLM_SOL_STA_OPTIMAL), 0) << label;
    EXPECT_LE(kkt_violation(original, s), tol) << label << (basic ? " basic" : " interior");
    EXPECT_NEAR(tinylp::objective(original, s.xx), best, std::max(tol, 1e-9)) << label;
    if (basic) {
      // A basis of the original problem: as many basic keys as rows.
      int32_t nbasic = 0;
      for (int32_t k : s.skc) nbasic += k == ZLM_SK_BAS;
      for (int32_t k : s.skx) nbasic += k == ZLM_SK_BAS;
      EXPECT_EQ(nbasic, original.m()) << label;
    }
  }
}

// A primal infeasibility certificate of lp in s: the residual of
// A'y + slx - sux = 0 and y = slc - suc with bound duals only on bounds that
// exist (0 for a certificate), and its value
// blc'slc - buc'suc + blx'slx - bux'sux (positive for a certificate).
struct CertCheck {
  double residual, value;
};
inline CertCheck primal_certificate(const Lp &lp, const Solution &s)
{
  CertCheck c{0.0, 0.0};
  std::vector<double> aty(lp.n(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j)
    for (const auto &e : lp.cols[j]) aty[j] += e.second * s.y[e.first];
  auto side = [&](int32_t bk, double l, double u, double sl, double su) {
    c.residual = std::max({c.residual, -sl, -su});
    if (prslv_haslower(bk))
      c.value += l * sl;
    else
      c.residual = std::max(c.residual, std::fabs(sl));
    if (prslv_hasupper(bk))
      c.value -= u * su;
    else
      c.residual = std::max(c.residual, std::fabs(su));
  };
  for (int32_t i = 0; i < lp.m(); ++i) {
    c.residual = std::max(c.residual, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
    side(lp.bkc[i], lp.blc[i], lp.buc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < lp.n(); ++j) {
    c.residual = std::max(c.residual, std::fabs(aty[j] + s.slx[j] - s.sux[j]));
    side(lp.bkx[j], lp.blx[j], lp.bux[j], s.slx[j], s.sux[j]);
  }
  return c;
}

#endif
