// The start of the classic primal simplex: the crash's singleton and row
// passes on small problems (which column replaces which slack, the values
// and statuses left behind, when the row pass runs at all) and the
// superbasic flag.
#include "simplex/psimplexstart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "columns.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/psimplexsvc.h"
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
  int32_t count = -1, sbflag = 0, deblev = 0;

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

  void crash(sysenvt *env, int32_t pct, lut *lu = nullptr, simplexstatt *out = nullptr,
             int32_t hotstart = 0)
  {
    Columns a(env, m, cols), at(env, n, transposed(m, cols));
    simplexparamt par{};
    simplex_default_settings(&par);
    simplexstatt stat{};
    simplex_stat_init(env, &stat);
    stat.slot = 1;
    par.crash[1] = pct;
    par.hotstart = hotstart;
    par.deblev = deblev;
    // The crash's own integer area, and room for the LU of its
    // refactorization in both.
    int64_t luint = 0, ludbl = 0;
    simplex_luworkshort(env, m, 0, 0, &luint, &ludbl);
    std::vector<int32_t> iwork(std::max<int64_t>(5 * m + 2 * n + 1, luint));
    std::vector<double> dwork(std::max<int64_t>(2 * m + 1, ludbl));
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

void append_text(void *handle, const char *text)
{
  static_cast<std::string *>(handle)->append(text);
}

TEST(PsimplexCrash, ReportDescribesTheBasisLeftBehind)
{
  TestEnv env = make_test_env();
  // The row pass of the test above crashes x0 (two entries) into row 0;
  // x2 stays out as a singleton, and no basic slack is violated then.
  CrashProblem p(3, {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{2, 1.0}}},
                 {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_UP}, {4, -kInf, -kInf}, {kInf, 10, 5},
                 {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_FR}, {0, 0, -kInf}, {kInf, kInf, kInf}, {1, 1, 0});
  p.deblev = 1;
  std::string out;
  sysenv_setprintfunc(env.get(), 0, &out, append_text);
  p.crash(env.get(), 100);
  sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print);
  ASSERT_EQ(p.count, 1);
  auto line = [](const char *label, int value) {
    char text[96];
    std::snprintf(text, sizeof(text), "%-20s: %-d\n", label, value);
    return std::string(text);
  };
  // Before the crash one slack was violated; after it none.
  EXPECT_NE(out.find(line("Num. crashed", 1) + line("Num. viol", 0) + line("Num. fixed", 0) +
                     line("Nz.  bas   ex. slacks", 2) + line("Singletons ex. slacks", 0) +
                     line("Free       ex. slacks", 0) + line("outside : Singletons ex. slacks", 1) +
                     line("outside : Free       ex. slacks", 1)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(line("Num. viol", 1)), std::string::npos);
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

TEST(PsimplexCrash, ColdStartMovesNonbasicValuesIntoImpliedBoundsWhenThatHelps)
{
  TestEnv env = make_test_env();
  // x0 + x1 <= 4 with x0 <= 10 at its upper bound and x1 >= 0: the slack
  // of row 0 violates its bound by 6, and the row implies x0 <= 4. Row 1
  // is either free (x0 + 2 x1) or 10 x0 - x1 + 1e-11 x2 >= 90, which the
  // tightening cannot use (its tiny entry) and which moving x0 down to 4
  // would violate by 50: that move is taken back.
  auto problem = [](bool hurts) {
    std::vector<std::vector<std::pair<int32_t, double>>> cols = {
        {{0, 1.0}, {1, hurts ? 10.0 : 1.0}}, {{0, 1.0}, {1, hurts ? -1.0 : 2.0}}};
    std::vector<int32_t> bkx = {ZLM_BK_UP, ZLM_BK_LO};
    std::vector<double> blx = {-kInf, 0}, bux = {10, kInf}, c = {0, 0};
    if (hurts) {
      cols.push_back({{1, 1e-11}});
      bkx.push_back(ZLM_BK_LO);
      blx.push_back(0);
      bux.push_back(kInf);
      c.push_back(0);
    }
    CrashProblem p(2, cols, {ZLM_BK_UP, hurts ? ZLM_BK_LO : ZLM_BK_FR}, {-kInf, hurts ? 90 : -kInf},
                   {4, kInf}, bkx, blx, bux, c);
    p.skx[0] = ZLM_SK_UPR;
    return p;
  };
  // The basic values come from the caller's factorization or from one made
  // here.
  for (bool withlu : {false, true}) {
    lut *lu = nullptr;
    if (withlu) {
      ASSERT_EQ(ludat_create(env.get(), 2, 2, &lu), 0);
      CrashProblem q = problem(false);
      Columns a(env.get(), q.m, q.cols);
      ASSERT_EQ(
          simplex_lufactor(env.get(), 2, q.n, a.a, q.basis.data(), lu, 0, nullptr, 0, nullptr), 0);
    }
    CrashProblem helps = problem(false);
    simplexstatt stat{};
    helps.crash(env.get(), 1, lu, &stat);
    EXPECT_EQ(stat.trmcode, 0) << withlu;
    EXPECT_EQ(helps.count, 0) << withlu;
    EXPECT_EQ(helps.skx, (std::vector<int32_t>{ZLM_SK_SUPBAS, ZLM_SK_LOW})) << withlu;
    EXPECT_DOUBLE_EQ(helps.xx[0], 4.0) << withlu;
    EXPECT_NEAR(helps.xb[0], 4.0, 1e-12) << withlu;
    EXPECT_NEAR(helps.xb[1], 4.0, 1e-12) << withlu;
    EXPECT_EQ(helps.sbflag, 1) << withlu;
    ludat_free(&lu);
  }
  CrashProblem hurts = problem(true);
  hurts.crash(env.get(), 1);
  EXPECT_EQ(hurts.skx, (std::vector<int32_t>{ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW}));
  EXPECT_EQ(hurts.xx, (std::vector<double>{10, 0, 0}));
  EXPECT_EQ(hurts.xb, (std::vector<double>{10, 100}));
  EXPECT_EQ(hurts.sbflag, 0);
  // A hot start leaves its nonbasic values alone, and so does a crash
  // switched off.
  for (int32_t hot : {0, 1}) {
    CrashProblem kept = problem(false);
    kept.crash(env.get(), hot ? 1 : 0, nullptr, nullptr, hot);
    EXPECT_EQ(kept.skx, (std::vector<int32_t>{ZLM_SK_UPR, ZLM_SK_LOW})) << hot;
    EXPECT_EQ(kept.xx[0], 10.0) << hot;
    EXPECT_EQ(kept.sbflag, 0) << hot;
  }
}

// One row and four variables (LO, UP, RA [0, 10], FX at 3) with the given
// status keys and values, started by psimplex_hotstart without an LU.
struct HotStart {
  static constexpr int32_t m = 1, n = 4;
  std::vector<int32_t> bkc{ZLM_BK_RA}, bkx{ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FX};
  std::vector<double> blc{-1}, buc{1}, blx{0, -kInf, 0, 3}, bux{kInf, 5, 10, 3};
  std::vector<int32_t> skc{ZLM_SK_BAS}, skx{ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_FIX};
  std::vector<double> xc{0}, xx{0, 5, 0, 3}, y{0}, slc{0}, suc{0}, slx{0, 0, 0, 0}, sux{0, 0, 0, 0},
      xb{0};
  std::vector<int32_t> basis{0};
  int32_t prosta = 1, solsta = 1, target1 = -1, target2 = -1, sbflag = 0;
  simplexstatt stat{};

  void start(sysenvt *env, int32_t kind, int32_t ifmethod = 1)
  {
    Columns a(env, m, {{{0, 1.0}}, {{0, 1.0}}, {{0, 1.0}}, {{0, 1.0}}});
    simplexparamt par{};
    simplex_default_settings(&par);
    simplex_stat_init(env, &stat);
    stat.slot = 1;
    par.hotstart = kind;
    par.selectifmethod[1] = ifmethod;
    psimplex_hotstart(env, &par, &stat, m, n, nullptr, nullptr, a.a, nullptr, bkc.data(),
                      blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(), &prosta, &solsta,
                      skc.data(), skx.data(), xc.data(), xx.data(), y.data(), slc.data(),
                      suc.data(), slx.data(), sux.data(), basis.data(), xb.data(), &target1,
                      &target2, &sbflag, nullptr, 0, nullptr, 0, nullptr);
  }
};

TEST(PsimplexHotStart, SlackBasisWhateverTheKeys)
{
  TestEnv env = make_test_env();
  HotStart h;
  h.skc[0] = ZLM_SK_LOW;
  h.skx = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS};
  h.start(env.get(), 0);
  EXPECT_EQ(h.basis, (std::vector<int32_t>{0}));
  EXPECT_EQ(h.skc[0], ZLM_SK_BAS);
  // RA [0, 10] goes to the bound of smaller magnitude.
  EXPECT_EQ(h.skx, (std::vector<int32_t>{ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_FIX}));
  EXPECT_EQ(h.xx, (std::vector<double>{0, 5, 0, 3}));
  EXPECT_EQ(h.prosta, 0);
  EXPECT_EQ(h.solsta, 0);
}

TEST(PsimplexHotStart, RebuiltListKeepsTheFirstBasicItems)
{
  TestEnv env = make_test_env();
  // Three basic keys for one position: the row stays, the others become
  // superbasic (snapped to a bound within tolx) or fixed.
  HotStart h;
  h.skx = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_BAS};
  h.xx = {0.5, 4.9999999, 10.0 - 1e-8, 3};
  h.start(env.get(), 4);
  EXPECT_EQ(h.basis, (std::vector<int32_t>{0}));
  EXPECT_EQ(h.skc[0], ZLM_SK_BAS);
  // x0 stays inside its range; x1 (LO on an UP key) turns UP at 5; x2
  // snaps to its upper bound; x3 is fixed at 3.
  EXPECT_EQ(h.skx, (std::vector<int32_t>{ZLM_SK_SUPBAS, ZLM_SK_UPR, ZLM_SK_UPR, ZLM_SK_FIX}));
  EXPECT_EQ(h.xx, (std::vector<double>{0.5, 5, 10, 3}));
  EXPECT_EQ(h.stat.initbas_number[1], 1);
  // No basic key: the position is empty.
  HotStart none;
  none.skc[0] = ZLM_SK_LOW;
  none.start(env.get(), 4);
  EXPECT_EQ(none.basis, (std::vector<int32_t>{HotStart::m + HotStart::n}));
  EXPECT_EQ(none.skc[0], ZLM_SK_LOW);
  EXPECT_EQ(none.xc[0], -1.0);
}

TEST(PsimplexHotStart, KeptListDoesNotSnapForTheCleanupKinds)
{
  TestEnv env = make_test_env();
  for (int32_t kind : {1, 7}) {
    HotStart h;
    h.skx[2] = ZLM_SK_SUPBAS;
    h.xx[2] = 1e-9;
    h.start(env.get(), kind);
    EXPECT_EQ(h.skx[2], kind == 7 ? ZLM_SK_SUPBAS : ZLM_SK_LOW) << kind;
    EXPECT_EQ(h.xx[2], kind == 7 ? 1e-9 : 0.0) << kind;
  }
}

TEST(PsimplexHotStart, StatusesByKindAndTheCertificateTarget)
{
  TestEnv env = make_test_env();
  HotStart keep;
  keep.start(env.get(), 6);
  EXPECT_EQ(keep.prosta, 1);
  EXPECT_EQ(keep.solsta, 2);
  HotStart clear;
  clear.start(env.get(), 4);
  EXPECT_EQ(clear.prosta, 0);
  EXPECT_EQ(clear.solsta, 0);
  // A certificate with the row's upper dual 0.5: the row is the target of
  // the single-target phase one; with no dual above 0.1 there is none.
  HotStart cert;
  cert.solsta = 5;
  cert.suc[0] = 0.5;
  cert.start(env.get(), 1, 2);
  EXPECT_EQ(cert.target1, 0);
  EXPECT_EQ(cert.target2, 0);
  HotStart weak;
  weak.solsta = 5;
  weak.suc[0] = 0.05;
  weak.start(env.get(), 1, 2);
  EXPECT_EQ(weak.target1, HotStart::m + HotStart::n);
  EXPECT_EQ(weak.target2, HotStart::m);
}

TEST(PsimplexHotStart, KindWithoutAFactorizationIsFatal)
{
  TestEnv env = make_test_env();
  HotStart h;
  EXPECT_DEATH(
      {
        sysenv_setprintfunc(env.get(), 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        h.start(env.get(), 2);
      },
      "Hot start implement: 2");
}

}  // namespace
