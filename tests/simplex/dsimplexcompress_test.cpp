// The compressed start of the classic dual simplex, called directly: the
// basis it leaves and the problem it gives back.
#include "simplex/dsimplexcompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::make;
using zolmatest::Problem;

constexpr double kInf = 1e30;

// The problem's arrays as the compressed start works on them in place.
struct Work {
  sysenvt *sys = nullptr;
  int32_t m = 0, n = 0;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
  spmatt *a = nullptr, *at = nullptr;
  lut *lu = nullptr;
  std::vector<double> cc, c, blc, buc, blx, bux, xc, xx, y, slc, suc, slx, sux, xb, roww, colw;
  std::vector<int32_t> bkc, bkx, skc, skx, basis;
  int32_t prosta = 0, solsta = 0, weightstate = 2;

  explicit Work(const Problem &p) : m(p.numcon), n(p.numvar)
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto cols = simplextest::columns_of(p);
    for (int32_t j = 0; j < n; ++j) {
      begin.push_back(static_cast<int64_t>(index.size()));
      for (const auto &[i, v] : cols[j]) {
        index.push_back(i);
        value.push_back(v);
      }
      end.push_back(static_cast<int64_t>(index.size()));
    }
    const int64_t nnz = static_cast<int64_t>(index.size());
    index.push_back(0);
    value.push_back(0.0);
    begin.push_back(0);
    end.push_back(0);
    spmatt *over = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0, nnz + 1,
                                    begin.data(), end.data(), index.data(), value.data());
    a = spmat_copy(over, nnz + 1);
    spmat_destroy(&over);
    spmat_transpose(a, nullptr, 0, 0, &at);
    ludat_create(sys, std::max(m, 1), std::max(m, 1), &lu);
    cc.assign(m, 0.0);
    c = p.c;
    bkc = p.bkc;
    blc = p.blc;
    buc = p.buc;
    bkx = p.bkx;
    blx = p.blx;
    bux = p.bux;
    for (auto *v : {&xc, &y, &slc, &suc, &xb, &roww}) v->assign(m, 0.0);
    for (auto *v : {&xx, &slx, &sux, &colw}) v->assign(n, 0.0);
    skc.assign(m, 0);
    skx.assign(n, 0);
    basis.assign(m, 0);
  }
  ~Work()
  {
    ludat_free(&lu);
    spmat_destroy(&a);
    spmat_destroy(&at);
    sysenv_destroy(&sys);
  }

  // Runs the compressed start of the given kind; returns the settings'
  // start kind afterwards.
  int32_t run(int32_t compress, simplexstatt *stat)
  {
    simplexparamt par;
    simplex_default_settings(&par);
    simplex_stat_init(sys, stat);
    const simplex_comparrays arr{cc.data(),  c.data(),   bkc.data(), blc.data(), buc.data(),
                                 bkx.data(), blx.data(), bux.data(), skc.data(), skx.data(),
                                 xc.data(),  xx.data(),  y.data(),   slc.data(), suc.data(),
                                 slx.data(), sux.data()};
    const dsimplexcompressedt p{
        m,           n,          1.0,     0.0,          a,         at,
        &arr,        &prosta,    &solsta, basis.data(), xb.data(), &weightstate,
        roww.data(), colw.data()};
    dsimplex_compressedstart(sys, &par, stat, 1, 0, compress != 1, compress >= 3, p, lu);
    return par.hotstart;
  }
};

// Minimize -x0 - 2 x1 + 3 x2 - x4 with boxed x0, x1, fixed x2, free x3, an
// equality, a free row and an upper-bounded row. The slack basis is not
// dual feasible: x4 (key LO) has a negative cost, so the start has to
// pivot.
Problem mixed()
{
  return make(5, {-1, -2, 3, 0, -1},
              {{{{0, 1}, {1, 1}}, ZLM_BK_RA, 0, 3.5},
               {{{0, 1}, {2, 1}, {3, 1}}, ZLM_BK_FX, 2.5, 2.5},
               {{{1, 1}, {3, -1}}, ZLM_BK_FR, -kInf, kInf},
               {{{0, 1}, {1, -1}, {3, 2}, {4, 1}}, ZLM_BK_UP, -kInf, 4}},
              {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FX, ZLM_BK_FR, ZLM_BK_LO}, {0, 0, 1, -kInf, 0},
              {2, 2, 1, kInf, kInf});
}

// The reduced cost d of an item has the sign its status asks for.
bool dual_feasible(int32_t sk, int32_t bk, double d, double tol)
{
  if (sk == ZLM_SK_BAS) return std::fabs(d) <= tol;
  if (sk == ZLM_SK_FIX || bk == ZLM_BK_FX) return true;
  if (sk == ZLM_SK_LOW) return d >= -tol;
  if (sk == ZLM_SK_UPR) return d <= tol;
  return std::fabs(d) <= tol;
}

}  // namespace

TEST(DualCompressedStart, LeavesADualFeasibleBasisOnTheProblemAsGiven)
{
  // Each kind ends dual feasible for the true bounds (status 3; a boxed
  // item after the artificial bounds up to a flip) with the
  // basis in the status keys and a heading that lists exactly the basic
  // items, the bounds and costs back bit for bit, every nonbasic item on a
  // bound of its own key, the start kind 1 and the LU to be factored anew.
  const Problem p = mixed();
  for (int32_t compress : {1, 2, 3}) {
    SCOPED_TRACE(compress);
    Work w(p);
    simplexstatt stat;
    EXPECT_EQ(w.run(compress, &stat), 1);
    EXPECT_EQ(stat.trmcode, 0);
    EXPECT_EQ(w.solsta, ZLM_SOL_STA_DUAL_FEAS);
    EXPECT_EQ(w.bkc, p.bkc);
    EXPECT_EQ(w.blc, p.blc);
    EXPECT_EQ(w.buc, p.buc);
    EXPECT_EQ(w.bkx, p.bkx);
    EXPECT_EQ(w.blx, p.blx);
    EXPECT_EQ(w.bux, p.bux);
    EXPECT_EQ(w.c, p.c);
    EXPECT_EQ(w.cc, std::vector<double>(w.m, 0.0));
    EXPECT_FALSE(ludat_isfactored(w.lu));
    EXPECT_EQ(stat.skip_objbounds, 0);
    EXPECT_EQ(stat.stop_at_dualfeas, 0);
    EXPECT_EQ(stat.swapobjinf, 0);
    EXPECT_GT(stat.iter[2], 0);
    // Every iteration of the call counts as an infeasible-phase one.
    EXPECT_GE(stat.infiter[2], stat.iter[2]);
    std::vector<int32_t> basic;
    for (int32_t i = 0; i < w.m; ++i) {
      if (w.skc[i] == ZLM_SK_BAS) basic.push_back(i);
      if (w.bkc[i] != ZLM_BK_RA || compress == 1)
        EXPECT_TRUE(dual_feasible(w.skc[i], w.bkc[i], w.slc[i] - w.suc[i], 1e-9)) << "row " << i;
      if (w.skc[i] == ZLM_SK_LOW) EXPECT_EQ(w.xc[i], w.blc[i]);
      if (w.skc[i] == ZLM_SK_UPR) EXPECT_EQ(w.xc[i], w.buc[i]);
    }
    for (int32_t j = 0; j < w.n; ++j) {
      if (w.skx[j] == ZLM_SK_BAS) basic.push_back(w.m + j);
      // A boxed column needs only a flip to its other bound; the run with
      // boxed items at zero alone puts it on the bound its sign asks for.
      if (w.bkx[j] != ZLM_BK_RA || compress == 1)
        EXPECT_TRUE(dual_feasible(w.skx[j], w.bkx[j], w.slx[j] - w.sux[j], 1e-9)) << "col " << j;
      if (w.skx[j] == ZLM_SK_LOW) EXPECT_EQ(w.xx[j], w.blx[j]);
      if (w.skx[j] == ZLM_SK_UPR) EXPECT_EQ(w.xx[j], w.bux[j]);
      if (w.skx[j] == ZLM_SK_FIX) EXPECT_EQ(w.bkx[j], ZLM_BK_FX);
    }
    std::vector<int32_t> heading = w.basis;
    std::sort(heading.begin(), heading.end());
    EXPECT_EQ(heading, basic);
  }
}

TEST(DualCompressedStart, DoesNothingWithoutRowsOrColumns)
{
  const Problem p = make(2, {1, -1}, {}, {ZLM_BK_RA, ZLM_BK_LO}, {0, 0}, {1, kInf});
  Work w(p);
  simplexstatt stat;
  EXPECT_EQ(w.run(2, &stat), 0);
  EXPECT_EQ(stat.seed, 23456);
  EXPECT_EQ(stat.skip_objbounds, 0);
  EXPECT_EQ(w.skx, std::vector<int32_t>(2, 0));
}
