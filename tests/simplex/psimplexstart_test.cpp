// The start of the classic primal simplex: the crash's singleton and row
// passes on small problems (which column replaces which slack, the values
// and statuses left behind, when the row pass runs at all) and the
// superbasic flag.
#include "simplex/psimplexstart.h"

#include <gtest/gtest.h>

#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

constexpr double kInf = 1e30;

// A problem with a slack basis: xb are the row activities of the nonbasic
// values.
struct CrashProblem {
  int32_t m, n;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::vector<int32_t> bkc, bkx;
  std::vector<double> blc, buc, blx, bux, cc, c;
  std::vector<int32_t> skc, skx, basis;
  std::vector<double> xc, xx, xb;
  int32_t count = -1, sbflag = 0;

  CrashProblem(int32_t m_, std::vector<std::vector<std::pair<int32_t, double>>> cols_,
               std::vector<int32_t> bkc_, std::vector<double> blc_, std::vector<double> buc_,
               std::vector<int32_t> bkx_, std::vector<double> blx_, std::vector<double> bux_,
               std::vector<double> c_)
      : m(m_),
        n(static_cast<int32_t>(cols_.size())),
        cols(std::move(cols_)),
        bkc(std::move(bkc_)),
        bkx(std::move(bkx_)),
        blc(std::move(blc_)),
        buc(std::move(buc_)),
        blx(std::move(blx_)),
        bux(std::move(bux_)),
        cc(m_, 0.0),
        c(std::move(c_))
  {
    skc.assign(m, ZLM_SK_BAS);
    skx.assign(n, ZLM_SK_LOW);
    xx.assign(n, 0.0);
    xc.assign(m, 0.0);
    xb.assign(m, 0.0);
    basis.resize(m);
    for (int32_t i = 0; i < m; ++i) basis[i] = i;
    for (int32_t j = 0; j < n; ++j) {
      xx[j] = bkx[j] == ZLM_BK_UP ? bux[j] : (bkx[j] == ZLM_BK_FR ? 0.0 : blx[j]);
      for (const auto &[i, v] : cols[j]) xb[i] += v * xx[j];
    }
  }

  void crash(sysenvt *env, int32_t pct, lut *lu = nullptr, simplexstatt *out = nullptr)
  {
    Columns a(env, m, cols), at(env, n, transposed(m, cols));
    simplexparamt par{};
    simplex_default_settings(&par);
    simplexstatt stat{};
    simplex_stat_init(env, &stat);
    stat.slot = 1;
    par.crash[1] = pct;
    std::vector<int32_t> iwork(5 * m + 2 * n + 1);
    std::vector<double> dwork(2 * m + 1);
    psimplex_crash(env, &par, &stat, m, n, cc.data(), c.data(), a.a, at.a, bkc.data(), blc.data(),
                   buc.data(), bkx.data(), blx.data(), bux.data(), skc.data(), skx.data(),
                   xc.data(), xx.data(), basis.data(), xb.data(), lu, &count, &sbflag,
                   static_cast<int64_t>(iwork.size()), iwork.data(),
                   static_cast<int64_t>(dwork.size()), dwork.data());
    if (out) *out = stat;
  }
};

TEST(PsimplexCrash, SingletonReplacesAViolatedSlack)
{
  TestEnv env = make_test_env();
  // x0 >= 2 through the singleton column of x0 in [0, inf).
  CrashProblem p(1, {{{0, 1.0}}}, {ZLM_BK_LO}, {2}, {kInf}, {ZLM_BK_LO}, {0}, {kInf}, {1});
  p.crash(env.get(), 50);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.basis[0], 1);
  EXPECT_DOUBLE_EQ(p.xb[0], 2.0);
  EXPECT_DOUBLE_EQ(p.xx[0], 2.0);
  EXPECT_EQ(p.skx[0], ZLM_SK_BAS);
  EXPECT_EQ(p.skc[0], ZLM_SK_LOW);
  EXPECT_DOUBLE_EQ(p.xc[0], 2.0);
}

TEST(PsimplexCrash, FixedRowWithinToleranceIsCrashedByTheTieRule)
{
  TestEnv env = make_test_env();
  // A fixed row at 0 whose slack sits at 0; the singleton's trial is as good
  // and wins the tie because the best key is FX.
  CrashProblem p(1, {{{0, 2.0}}}, {ZLM_BK_FX}, {0}, {0}, {ZLM_BK_RA}, {0}, {1}, {0});
  p.crash(env.get(), 50);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.basis[0], 1);
  EXPECT_EQ(p.skc[0], ZLM_SK_FIX);
}

TEST(PsimplexCrash, RowPassRunsByThePercentage)
{
  TestEnv env = make_test_env();
  // x0 + x1 >= 4, x0 + x1 <= 10, x2 <= 5 from x = 0: only the first row is
  // violated; its columns have two entries each, so only the row pass helps,
  // and only when enough rows need it.
  auto problem = [] {
    return CrashProblem(3, {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{2, 1.0}}},
                        {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_UP}, {4, -kInf, -kInf}, {kInf, 10, 5},
                        {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0}, {kInf, kInf, kInf},
                        {1, 1, 1});
  };
  CrashProblem few = problem();
  few.crash(env.get(), 1);
  EXPECT_EQ(few.count, 0);
  EXPECT_EQ(few.basis, (std::vector<int32_t>{0, 1, 2}));
  CrashProblem all = problem();
  all.crash(env.get(), 100);
  EXPECT_EQ(all.count, 1);
  EXPECT_EQ(all.basis, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_DOUBLE_EQ(all.xb[0], 4.0);
  EXPECT_DOUBLE_EQ(all.xb[1], 4.0);
  EXPECT_EQ(all.skc[0], ZLM_SK_LOW);
  // With the LU the crashed basis is factored and its values recomputed.
  lut *lu = nullptr;
  ASSERT_EQ(ludat_create(env.get(), 3, 3, &lu), 0);
  CrashProblem factored = problem();
  simplexstatt stat{};
  factored.crash(env.get(), 100, lu, &stat);
  EXPECT_EQ(stat.trmcode, 0);
  EXPECT_EQ(factored.basis, (std::vector<int32_t>{3, 1, 2}));
  for (int32_t p = 0; p < 3; ++p) EXPECT_NEAR(factored.xb[p], (p < 2 ? 4.0 : 0.0), 1e-12);
  ludat_free(&lu);
  CrashProblem off = problem();
  off.crash(env.get(), 0);
  EXPECT_EQ(off.count, 0);
}

TEST(PsimplexCrash, SuperbasicFlagIgnoresFreeItems)
{
  TestEnv env = make_test_env();
  CrashProblem p(1, {{{0, 1.0}}, {{0, 1.0}}}, {ZLM_BK_LO}, {-kInf}, {kInf}, {ZLM_BK_FR, ZLM_BK_RA},
                 {-kInf, 0}, {kInf, 1}, {0, 0});
  p.bkc[0] = ZLM_BK_FR;
  p.skx[0] = ZLM_SK_SUPBAS;
  p.crash(env.get(), 0);
  EXPECT_EQ(p.sbflag, 0);
  p.skx[1] = ZLM_SK_SUPBAS;
  p.crash(env.get(), 0);
  EXPECT_EQ(p.sbflag, 1);
}

}  // namespace
