// The primal simplex's sifting and the problem compression it works
// through: compression taken back with nothing solved between gives the
// problem back bit for bit; a compressed problem solved and uncompressed is
// the optimum of the whole one; wide problems solved by sifting reach the
// same optimum (checked by the shared checker and the basis check) as the
// dual simplex, and an infeasible wide problem still ends with a
// certificate.
#include "simplex/psimplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "columns.h"
#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "primalloop_fixture.h"
#include "rowproblem.h"
#include "simplex/psimplexiter.h"
#include "simplex/psimplexsb.h"
#include "simplex/simplexcompress.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::columns_of;
using simplextest::Env;
using zolmatest::Problem;
using zolmatest::Solution;

struct Outcome {
  Solution sol;
  std::vector<int32_t> skc, skx;
  int32_t trmcode = -1;
  psimplex_siftresult sift;
  int32_t iterations = 0;
  std::vector<int32_t> basis;  // the heading handed back
};

// The primal simplex with the given sifting choice (a minimization).
Outcome solve(const Problem &p, int32_t siftmode, int32_t optimizer = 1,
              const std::vector<int32_t> *startc = nullptr,
              const std::vector<int32_t> *startx = nullptr, int32_t crashpct = -1,
              int32_t selectmethod = 0, int32_t maxiter = 0,
              const std::vector<double> *startxx = nullptr, std::string *printed = nullptr,
              int32_t printlevel = 1)
{
  Env env;
  const int32_t m = p.numcon, n = p.numvar;
  Columns cols(env.sys, m, columns_of(p));
  simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), p.cfix);
  Outcome r;
  Solution &s = r.sol;
  s = simplextest::zero_solution(m, n);
  if (startxx) s.xx = *startxx;
  // The constraint activities of the start's values.
  for (size_t t = 0; t < p.aval.size(); ++t) s.xc[p.asubi[t]] += p.aval[t] * s.xx[p.asubj[t]];
  r.skc = startc ? *startc : std::vector<int32_t>(m, 0);
  r.skx = startx ? *startx : std::vector<int32_t>(n, 0);
  r.basis.assign(m, -1);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, s, r.basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;  // the engines on the problem as given
  par.optimizer = optimizer;
  par.sift = siftmode;
  if (crashpct >= 0) par.crash[1] = crashpct;
  par.select_method[1] = selectmethod;
  if (maxiter > 0) par.maxiter[1] = maxiter;
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  if (optimizer == 1 && !startc) {
    // The sifting alone first, to see that it ran, then the whole entry.
    int32_t hot = 0;
    std::vector<int32_t> skc(m), skx(n);
    psimplex_sift(env.sys, &par, &stat, &prob, &hot, skc.data(), skx.data(), &r.sift);
  }
  if (printed) {
    // The debug lines (the driver's at level 1).
    par.deblev = printlevel;
    sysenv_setprintfunc(env.sys, 0, printed,
                        [](void *h, const char *t) { *static_cast<std::string *>(h) += t; });
  }
  simplex_optimize(env.sys, &par, &stat, &prob, startc ? 1 : 0, &sol);
  if (printed) sysenv_setprintfunc(env.sys, 0, nullptr, nullptr);
  s.prosta = sol.prosta;
  s.solsta = sol.solsta;
  r.trmcode = stat.trmcode;
  r.iterations = stat.iter[2];
  return r;
}

// A seeded wide problem: min c'x, A x = b (or <= b), 0 <= x <= u, with a
// planted feasible point so that it is feasible; every column has four
// entries.
Problem wide(int32_t m, int32_t n, uint32_t seed, bool boxed, bool infeasible = false)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), pos(0.1, 2.0);
  std::uniform_int_distribution<int32_t> row(0, m - 1);
  Problem p;
  p.numcon = m;
  p.numvar = n;
  std::vector<double> x0(n), ax(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    x0[j] = j % 3 == 0 ? pos(rng) : 0.0;
    std::vector<int32_t> rows;
    while (rows.size() < 4) {
      const int32_t i = row(rng);
      if (std::find(rows.begin(), rows.end(), i) == rows.end()) rows.push_back(i);
    }
    for (int32_t i : rows) {
      const double v = val(rng);
      p.asubi.push_back(i);
      p.asubj.push_back(j);
      p.aval.push_back(v);
      ax[i] += v * x0[j];
    }
    p.c.push_back(pos(rng));
    p.bkx.push_back(boxed ? ZLM_BK_RA : ZLM_BK_LO);
    p.blx.push_back(0.0);
    p.bux.push_back(boxed ? 3.0 : 0.0);
  }
  for (int32_t i = 0; i < m; ++i) {
    const bool eq = i % 2 == 0;
    p.bkc.push_back(eq ? ZLM_BK_FX : ZLM_BK_RA);
    p.blc.push_back(eq ? ax[i] : ax[i] - 1.0);
    p.buc.push_back(eq ? ax[i] : ax[i] + 1.0);
  }
  if (infeasible) {
    // Row 0 asks for more than the boxes allow.
    double most = 0.0;
    for (size_t t = 0; t < p.aval.size(); ++t)
      if (p.asubi[t] == 0) most += std::fabs(p.aval[t]) * 3.0;
    p.blc[0] = p.buc[0] = most + 1.0;
  }
  return p;
}

void expect_optimal(const Problem &p, const Outcome &r, double optimum, const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, 1) << what << " trmcode " << r.trmcode;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-9 * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-9), "") << what;
}

TEST(PsimplexSift, WideProblemsReachTheDualSimplexOptimum)
{
  struct Case {
    int32_t m, n;
    uint32_t seed;
    bool boxed;
    int32_t siftmode;
  };
  const Case cases[] = {
      {30, 3000, 1, false, 0},  // wide enough for the shape rule
      {40, 2500, 2, true, 0},   // boxed variables held at either bound
      {60, 400, 3, false, 1},   // narrower: sifted only on request
  };
  for (const Case &c : cases) {
    const Problem p = wide(c.m, c.n, c.seed, c.boxed);
    const std::string what = std::to_string(c.m) + "x" + std::to_string(c.n);
    const Outcome dual = solve(p, 0, 2);
    ASSERT_EQ(dual.sol.solsta, 1) << what;
    const double optimum = zolmatest::check(p, dual.sol, 1.0, 1e-6).pobj;
    const Outcome sifted = solve(p, c.siftmode);
    EXPECT_EQ(sifted.sift.ran, 1) << what;
    EXPECT_GT(sifted.sift.passes, 1) << what;
    expect_optimal(p, sifted, optimum, what + " sifted");
    const Outcome plain = solve(p, -1);
    EXPECT_EQ(plain.sift.ran, 0) << what;
    expect_optimal(p, plain, optimum, what + " unsifted");
  }
}

TEST(PsimplexSift, NarrowProblemsAreNotSifted)
{
  const Problem p = wide(100, 300, 4, false);
  const Outcome r = solve(p, 0);
  EXPECT_EQ(r.sift.ran, 0);
  EXPECT_EQ(r.sol.solsta, 1);
}

TEST(PsimplexSift, InfeasibleWideProblemEndsWithACertificate)
{
  const Problem p = wide(30, 3000, 5, true, true);
  const Outcome r = solve(p, 0);
  EXPECT_EQ(r.sift.ran, 1);
  EXPECT_EQ(r.sol.solsta, 5);
  EXPECT_EQ(r.sol.prosta, 4);
}

TEST(PsimplexHotStart, KeysWithTooFewOrTooManyBasicItemsAreRepaired)
{
  const Problem p = wide(40, 300, 7, true);
  const Outcome first = solve(p, -1);
  ASSERT_EQ(first.sol.solsta, 1);
  const double optimum = zolmatest::check(p, first.sol, 1.0, 1e-6).pobj;
  int32_t basic = -1, nonbasic = -1;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (first.skx[j] == ZLM_SK_BAS && basic < 0) basic = j;
    if (first.skx[j] != ZLM_SK_BAS && nonbasic < 0) nonbasic = j;
  }
  ASSERT_GE(basic, 0);
  ASSERT_GE(nonbasic, 0);
  for (int32_t optimizer : {1, 2}) {
    const std::string what = optimizer == 1 ? "primal" : "dual";
    // One basic item short: the start still holds all but one column of
    // the optimal basis.
    std::vector<int32_t> skx = first.skx;
    skx[basic] = ZLM_SK_LOW;
    const Outcome shorter = solve(p, -1, optimizer, &first.skc, &skx);
    expect_optimal(p, shorter, optimum, what + " one short");
    EXPECT_LT(shorter.iterations, first.iterations) << what;
    // One basic item too many.
    skx = first.skx;
    skx[nonbasic] = ZLM_SK_BAS;
    const Outcome longer = solve(p, -1, optimizer, &first.skc, &skx);
    expect_optimal(p, longer, optimum, what + " one over");
    // No basic item at all: the slack basis.
    const std::vector<int32_t> none(p.numcon, ZLM_SK_LOW), nonex(p.numvar, ZLM_SK_LOW);
    expect_optimal(p, solve(p, -1, optimizer, &none, &nonex), optimum, what + " none");
  }
}

TEST(SimplexDriver, StartingBasisIsVerifiedBeforeTheRun)
{
  // The driver factors the basis of the keys before either engine runs: an
  // optimal basis and the slack basis of a cold start factor, a basis one
  // item short is singular and passes (the engines repair it), and every
  // run ends optimal with a basis that factors.
  const Problem p = wide(20, 60, 3, true);
  const Outcome first = solve(p, -1);
  ASSERT_EQ(first.sol.solsta, 1);
  const double optimum = zolmatest::check(p, first.sol, 1.0, 1e-6).pobj;
  // One basic item short of a full basis.
  std::vector<int32_t> shortx = first.skx;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (shortx[j] == ZLM_SK_BAS) {
      shortx[j] = ZLM_SK_LOW;
      break;
    }
  struct Case {
    const char *what;
    const std::vector<int32_t> *skc, *skx;
    const char *lu;
  };
  const Case cases[] = {
      {"optimal", &first.skc, &first.skx, "LU is factored.\n"},
      {"cold", nullptr, nullptr, "LU is factored.\n"},
      {"short", &first.skc, &shortx, "LU is ***NOT*** factored.\n"},
  };
  for (int32_t optimizer : {1, 2}) {
    for (const Case &c : cases) {
      std::string text;
      const Outcome r = solve(p, -1, optimizer, c.skc, c.skx, -1, 0, 0, nullptr, &text);
      expect_optimal(p, r, optimum, c.what);
      const std::string kind = c.skc ? "1" : "0";
      // The factorization's own lines come between the first line and the
      // verdict.
      const size_t begin = text.find("Verify the basis. hotstart: " + kind + "\n");
      const size_t end =
          text.find(std::string("done verifying basis\n") + c.lu + "simplex_verifybasis resp: 0\n");
      EXPECT_NE(begin, std::string::npos) << c.what << " " << optimizer << "\n" << text;
      EXPECT_NE(end, std::string::npos) << c.what << " " << optimizer << "\n" << text;
      EXPECT_LT(begin, end) << c.what << " " << optimizer;
      // The optimal basis handed back factors.
      EXPECT_NE(text.find(": LU isfactored: YES\n"), std::string::npos)
          << c.what << " " << optimizer;
    }
  }
}

TEST(PsimplexRun, IterationLimitLeavesTheBasisReached)
{
  // A limit of a few iterations ends the main run without a status but with
  // the basis it reached: numcon basic items, the activities of the values,
  // and every nonbasic item where its key puts it.
  const Problem p = wide(30, 90, 5, true);
  const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, 0, 4);
  EXPECT_EQ(r.trmcode, 2);
  EXPECT_EQ(r.sol.solsta, 0);
  EXPECT_EQ(r.sol.prosta, 0);
  const int32_t m = p.numcon, n = p.numvar;
  int32_t basic = 0, slacks = 0;
  std::vector<double> act(m, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) act[p.asubi[t]] += p.aval[t] * r.sol.xx[p.asubj[t]];
  for (int32_t i = 0; i < m; ++i) {
    basic += r.skc[i] == ZLM_SK_BAS;
    slacks += r.skc[i] == ZLM_SK_BAS;
    EXPECT_NEAR(r.sol.xc[i], act[i], 1e-9 * (1.0 + std::fabs(act[i]))) << i;
  }
  for (int32_t j = 0; j < n; ++j) {
    basic += r.skx[j] == ZLM_SK_BAS;
    if (r.skx[j] == ZLM_SK_LOW) EXPECT_EQ(r.sol.xx[j], p.blx[j]) << j;
    if (r.skx[j] == ZLM_SK_UPR) EXPECT_EQ(r.sol.xx[j], p.bux[j]) << j;
  }
  EXPECT_EQ(basic, m);
  // Four steps moved some structural into the slack basis.
  EXPECT_LT(slacks, m);
}

// The progress events of a primal run priced by a select method, as the
// caller's function sees them: 52, 55 per iteration and 56 on a problem as
// given; while the primal
// simplex solves a dual problem the dual simplex's 57, 60 and 61 with the
// primal and dual values exchanged, and preset values in place of the
// run's. The statistics the run keeps are the same either way.
TEST(PsimplexOptimize, ProgressEventsAreReportedForTheProblemTheCallerSees)
{
  struct Seen {
    std::vector<int32_t> codes;
    double primobj = 0.0, dualobj = 0.0;
  };
  const Problem p = wide(12, 30, 3, true);
  struct Run {
    Seen seen;
    simplexstatt stat;
    int32_t solsta;
  };
  auto run = [&](int32_t dualized, int32_t preset) {
    Env env;
    const int32_t m = p.numcon, n = p.numvar;
    Columns cols(env.sys, m, columns_of(p));
    simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), p.cfix);
    Solution s = simplextest::zero_solution(m, n);
    std::vector<int32_t> skc(m, 0), skx(n, 0);
    simplexsolt sol = simplextest::solution_record(skc, skx, s, nullptr);
    simplexparamt par;
    simplex_default_settings(&par);
    par.sift = 0;
    par.select_method[1] = 1;
    par.logfreq[1] = 1;
    Run r{};
    simplex_stat_init(env.sys, &r.stat);
    r.stat.dualized = dualized;
    r.stat.primobj_preset_on = preset;
    r.stat.primobj_preset = 123.0;
    r.stat.progresshandle = &r.seen;
    r.stat.progress = [](void *h, int32_t code, const simplexstatt *st) -> int32_t {
      Seen *seen = static_cast<Seen *>(h);
      seen->codes.push_back(code);
      if (code == 56 || code == 61) {
        seen->primobj = st->primobj;
        seen->dualobj = st->dualobj;
      }
      return 0;
    };
    psimplex_optimize(env.sys, &par, &r.stat, &prob, 0, &sol);
    r.solsta = sol.solsta;
    return r;
  };
  const Run plain = run(0, 0), dual = run(1, 0), preset = run(0, 1);
  ASSERT_EQ(plain.solsta, 1);
  ASSERT_EQ(dual.solsta, 1);
  ASSERT_GE(plain.seen.codes.size(), 3u);
  EXPECT_EQ(plain.seen.codes.front(), 52);
  EXPECT_EQ(plain.seen.codes.back(), 56);
  EXPECT_EQ(dual.seen.codes.front(), 57);
  EXPECT_EQ(dual.seen.codes.back(), 61);
  ASSERT_EQ(dual.seen.codes.size(), plain.seen.codes.size());
  // Between them the iterations (55, and 60 for the dual iterations with
  // which the main run finishes the classic iteration's basis on the
  // problem as given), exchanged for the dual problem, and the ends of the
  // runs' phases (90).
  for (size_t t = 1; t + 1 < plain.seen.codes.size(); ++t) {
    const int32_t code = plain.seen.codes[t];
    EXPECT_TRUE(code == 55 || code == 60 || code == 90) << t;
    EXPECT_EQ(dual.seen.codes[t], code == 55 ? 60 : (code == 60 ? 55 : 90)) << t;
  }
  // The run solved the same problem; only the report differs (the
  // objective of a dual problem carries the other sign).
  EXPECT_EQ(dual.stat.iter[1], plain.stat.iter[1]);
  EXPECT_EQ(dual.stat.primobj, -plain.stat.primobj);
  EXPECT_EQ(dual.seen.primobj, dual.stat.dualobj);
  EXPECT_EQ(dual.seen.dualobj, dual.stat.primobj);
  EXPECT_EQ(preset.seen.primobj, 123.0);
  EXPECT_EQ(preset.stat.primobj, plain.stat.primobj);
}

// Hot starts from points inside the bounds reach the optimum of the cold
// start with a valid basis. The primal simplex first moves the superbasic
// items to a bound or into the basis; the dual simplex puts them on a bound
// and keeps the given basis, so that from the optimal basis it needs no
// more than a tenth of a cold start's iterations.
TEST(PsimplexSuperbasic, HotStartsInsideTheBoundsReachTheOptimum)
{
  const Problem p = wide(40, 300, 7, true);
  const Outcome first = solve(p, -1);
  ASSERT_EQ(first.sol.solsta, 1);
  const Outcome colddual = solve(p, -1, 2);
  ASSERT_EQ(colddual.sol.solsta, 1);
  const double optimum = zolmatest::check(p, first.sol, 1.0, 1e-6).pobj;
  const int32_t n = p.numvar;
  struct Case {
    const char *what;
    bool optimalbasis;  // else the slack basis
    double weight;      // start value: weight * optimum + (1 - weight) * 1.5
  };
  const Case cases[] = {{"midway, slack basis", false, 0.0},
                        {"near the optimum, slack basis", false, 0.9},
                        {"near the optimum, optimal basis", true, 0.75}};
  for (const Case &c : cases) {
    std::vector<double> xx(n);
    std::vector<int32_t> skc(p.numcon, ZLM_SK_BAS), skx(n, ZLM_SK_SUPBAS);
    for (int32_t j = 0; j < n; ++j) xx[j] = c.weight * first.sol.xx[j] + (1.0 - c.weight) * 1.5;
    if (c.optimalbasis) {
      skc = first.skc;
      for (int32_t j = 0; j < n; ++j)
        if (first.skx[j] == ZLM_SK_BAS) skx[j] = ZLM_SK_BAS;
    }
    for (int32_t optimizer : {1, 2}) {
      const Outcome r = solve(p, -1, optimizer, &skc, &skx, -1, 0, 0, &xx);
      const std::string what = std::string(c.what) + (optimizer == 1 ? ", primal" : ", dual");
      expect_optimal(p, r, optimum, what);
      if (optimizer == 2 && c.optimalbasis)
        EXPECT_LE(10 * r.iterations, colddual.iterations) << what;
    }
  }
}

// The elimination alone on x1 + x2 + x3 = 2, 0 <= x1, x2 <= 3, x3 free,
// min x1 + 2 x2, from x = (0.5, 1.5, 1e-9) with the row's activity basic:
// x1 (the first candidate) enters with a step of length 0 in place of the
// row, then x2 moves down to 0, pushing x1 to 2; x3 is free at zero and
// stays superbasic.
TEST(PsimplexSuperbasic, EliminationMovesToBoundsOrIntoTheBasis)
{
  Env env;
  Columns cols(env.sys, 1, {{{0, 1.0}}, {{0, 1.0}}, {{0, 1.0}}});
  const std::vector<double> c{1.0, 2.0, 0.0}, blc{2.0}, buc{2.0}, blx{0.0, 0.0, 0.0},
      bux{3.0, 3.0, 0.0};
  const std::vector<int32_t> bkc{ZLM_BK_FX}, bkx{ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FR};
  simplexprobt prob{1,          3,          cols.a,     nullptr,    c.data(),   0.0,
                    bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
  simplexparamt par;
  simplex_default_settings(&par);
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  stat.iter[2] = 0;
  std::vector<int32_t> skc{ZLM_SK_BAS}, skx(3, ZLM_SK_SUPBAS), head{0};
  std::vector<double> xc{2.0}, xx{0.5, 1.5, 1e-9};
  ASSERT_EQ(psimplex_removesuperbasics(env.sys, &par, &stat, &prob, skc.data(), skx.data(),
                                       xc.data(), xx.data(), head.data()),
            0);
  EXPECT_EQ(skc, (std::vector<int32_t>{ZLM_SK_FIX}));
  EXPECT_EQ(skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_SUPBAS}));
  EXPECT_EQ(head, (std::vector<int32_t>{1}));
  EXPECT_NEAR(xx[0], 2.0 - 1e-9, 1e-15);
  EXPECT_EQ(xx[1], 0.0);
  EXPECT_EQ(xx[2], 1e-9);
  EXPECT_EQ(xc[0], 2.0);
  EXPECT_EQ(stat.iter[2], 2);
}

// x1 + x2 = 2 with 0 <= x1, x2 <= 3, x1 superbasic and x2 basic. Without
// costs x1 midway (1.5) moves up by default, x2 leaving at 0; from x1 = 2.5
// (x2 = -0.5 below its bound) the sum of the violations sends x1 down
// until x2 reaches 0. Either way x1 ends basic at 2.
TEST(PsimplexSuperbasic, DirectionFollowsThePhase)
{
  struct Case {
    const char *what;
    double x1, c1;
  };
  const Case cases[] = {{"midway, no cost", 1.5, 0.0}, {"infeasible basic value", 2.5, 1.0}};
  for (const Case &t : cases) {
    Env env;
    Columns cols(env.sys, 1, {{{0, 1.0}}, {{0, 1.0}}});
    const std::vector<double> c{t.c1, 0.0}, blc{2.0}, buc{2.0}, blx{0.0, 0.0}, bux{3.0, 3.0};
    const std::vector<int32_t> bkc{ZLM_BK_FX}, bkx{ZLM_BK_RA, ZLM_BK_RA};
    simplexprobt prob{1,          2,          cols.a,     nullptr,    c.data(),   0.0,
                      bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    simplexparamt par;
    simplex_default_settings(&par);
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    std::vector<int32_t> skc{ZLM_SK_FIX}, skx{ZLM_SK_SUPBAS, ZLM_SK_BAS}, head{2};
    std::vector<double> xc{2.0}, xx{t.x1, 0.0};
    ASSERT_EQ(psimplex_removesuperbasics(env.sys, &par, &stat, &prob, skc.data(), skx.data(),
                                         xc.data(), xx.data(), head.data()),
              0)
        << t.what;
    EXPECT_EQ(skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_LOW})) << t.what;
    EXPECT_EQ(head, (std::vector<int32_t>{1})) << t.what;
    EXPECT_NEAR(xx[0], 2.0, 1e-12) << t.what;
    EXPECT_EQ(xx[1], 0.0) << t.what;
  }
}

TEST(PsimplexCrash, CrashedStartsReachTheSameOptimum)
{
  // Fixed rows with column singletons (the singleton pass) and without
  // (the row pass), solved from the slack basis and from crashed ones.
  Problem p = wide(50, 400, 8, true);
  for (int32_t i = 0; i < p.numcon; i += 5) {
    p.asubi.push_back(i);
    p.asubj.push_back(p.numvar);
    p.aval.push_back(i % 2 ? 2.0 : -0.5);
    p.c.push_back(0.3);
    p.bkx.push_back(ZLM_BK_RA);
    p.blx.push_back(0.0);
    p.bux.push_back(1.0);
    ++p.numvar;
  }
  const Outcome slack = solve(p, -1, 1, nullptr, nullptr, 0);
  ASSERT_EQ(slack.sol.solsta, 1);
  const double optimum = zolmatest::check(p, slack.sol, 1.0, 1e-6).pobj;
  for (int32_t pct : {1, 50, 100}) {
    const Outcome crashed = solve(p, -1, 1, nullptr, nullptr, pct);
    expect_optimal(p, crashed, optimum, "crash " + std::to_string(pct));
  }
}

TEST(PsimplexCheckDual, OptimalDualsPassAndWrongSignsFail)
{
  Problem p = wide(20, 120, 9, true);
  const Outcome r = solve(p, -1);
  ASSERT_EQ(r.sol.solsta, 1);
  Env env;
  Columns cols(env.sys, p.numcon, columns_of(p));
  simplexparamt par;
  simplex_default_settings(&par);
  simplexstatt stat;
  simplex_stat_init(env.sys, &stat);
  stat.slot = 1;
  const int32_t m = p.numcon, n = p.numvar;
  auto check = [&](const std::vector<double> &c, const std::vector<int32_t> &skx, int32_t solsta,
                   const std::vector<double> &y1) {
    simplexprobt prob = simplextest::simplex_problem(p, cols.a, c.data(), p.cfix);
    std::vector<double> xc(r.sol.xc), xx(r.sol.xx), slc(m), suc(m), slx(n), sux(n);
    double tol = 0.0;
    const int32_t ok =
        psimplex_checkdual(env.sys, &par, &stat, &prob, 1.0, solsta, r.skc.data(), skx.data(),
                           xc.data(), xx.data(), r.sol.y.data(), slc.data(), suc.data(), slx.data(),
                           sux.data(), nullptr, nullptr, y1.data(), &tol);
    EXPECT_EQ(tol, par.tols[1]);
    if (ok && solsta == 1)
      for (int32_t j = 0; j < n; ++j)
        EXPECT_NEAR(slx[j] - sux[j], r.sol.slx[j] - r.sol.sux[j], 1e-9) << j;
    return ok;
  };
  const std::vector<double> zero(m, 0.0);
  EXPECT_EQ(check(p.c, r.skx, 1, zero), 1);
  EXPECT_NEAR(stat.primobj, zolmatest::check(p, r.sol, 1.0, 1e-6).pobj, 1e-9);
  // Phase-one pricing with zero duals: every reduced cost is zero.
  EXPECT_EQ(check(p.c, r.skx, 0, zero), 1);
  int32_t atlower = -1;
  for (int32_t j = 0; j < n && atlower < 0; ++j)
    if (r.skx[j] == ZLM_SK_LOW) atlower = j;
  ASSERT_GE(atlower, 0);
  // A reduced cost of -2 tols at the lower bound fails.
  std::vector<double> c = p.c;
  c[atlower] -= r.sol.slx[atlower] - r.sol.sux[atlower] + 2.0 * par.tols[1];
  EXPECT_EQ(check(c, r.skx, 1, zero), 0);
  // A superbasic variable with bounds fails even with a zero reduced cost.
  std::vector<int32_t> skx = r.skx;
  skx[atlower] = ZLM_SK_SUPBAS;
  c = p.c;
  c[atlower] -= r.sol.slx[atlower] - r.sol.sux[atlower];
  EXPECT_EQ(check(c, skx, 1, zero), 0);
}

// The text printed through a system environment while it lives.
class Printed {
public:
  explicit Printed(sysenvt *sys) : sys_(sys)
  {
    sysenv_setprintfunc(sys_, 0, &text_,
                        [](void *h, const char *t) { *static_cast<std::string *>(h) += t; });
  }
  ~Printed() { sysenv_setprintfunc(sys_, 0, nullptr, nullptr); }
  Printed(const Printed &) = delete;
  Printed &operator=(const Printed &) = delete;
  const std::string &text() const { return text_; }

private:
  sysenvt *sys_;
  std::string text_;
};

TEST(PsimplexPrintInfeas, CountsAndSumsTheViolationsBeyondTheTolerance)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Two rows and three variables; the basis holds row 1 and variables 0,
  // 1 and 2 (items 1, 2, 3, 4 of the numbering).
  const std::vector<int32_t> bkc{ZLM_BK_LO, ZLM_BK_RA};
  const std::vector<double> blc{0, 1}, buc{inf, 2};
  const std::vector<int32_t> bkx{ZLM_BK_UP, ZLM_BK_FR, ZLM_BK_FX};
  const std::vector<double> blx{-inf, -inf, 3}, bux{5, inf, 3};
  struct Case {
    std::vector<int32_t> basis;
    std::vector<double> xb;
    const char *sum, *count;
  };
  const Case cases[] = {
      // Row 1 below 1 by 0.5, variable 0 above 5 by 2.
      {{1, 2}, {0.5, 7.0}, "2.500000e+00", "2"},
      // Violations within the tolerance 1e-3 and a free variable count
      // nothing.
      {{1, 3}, {1.0 - 1e-4, -1e9}, "0.000000e+00", "0"},
      // A fixed variable off its value on either side, row 0 below 0.
      {{4, 0}, {2.0, -0.25}, "1.250000e+00", "2"},
  };
  for (const Case &t : cases) {
    Env env;
    Printed out(env.sys);
    psimplex_printinfeas(env.sys, 1e-3, 2, bkc.data(), blc.data(), buc.data(), bkx.data(),
                         blx.data(), bux.data(), 2, t.basis.data(), t.xb.data());
    char expect[256];
    std::snprintf(expect, sizeof(expect), "%-20s: %-12d\n%-20s: %-12s\n%-20s: %s\n", "solsta", 2,
                  "Sum pbi. (ci)", t.sum, "Num inf. (ci)", t.count);
    EXPECT_EQ(out.text(), expect);
  }
}

// The arrays of a small problem, by value, for compression.
struct Arrays {
  std::vector<double> cc, c, blc, buc, blx, bux, xc, xx, y, slc, suc, slx, sux;
  std::vector<int32_t> bkc, bkx, skc, skx;
  simplex_comparrays view()
  {
    return {cc.data(),  c.data(),   bkc.data(), blc.data(), buc.data(), bkx.data(),
            blx.data(), bux.data(), skc.data(), skx.data(), xc.data(),  xx.data(),
            y.data(),   slc.data(), suc.data(), slx.data(), sux.data()};
  }
};

// Three constraints (the first and third free, the second ranged) and four
// variables, two of them fixed.
Arrays small_problem()
{
  Arrays a;
  a.cc = {0.5, -1.0, 2.0};
  a.c = {1.0, -2.0, 3.0, 0.25};
  a.bkc = {ZLM_BK_FR, ZLM_BK_RA, ZLM_BK_FR};
  a.blc = {-1e30, -1.0, -1e30};
  a.buc = {1e30, 4.0, 1e30};
  a.bkx = {ZLM_BK_LO, ZLM_BK_FX, ZLM_BK_RA, ZLM_BK_FX};
  a.blx = {0.0, 1.5, -1.0, -2.0};
  a.bux = {1e30, 1.5, 1.0, -2.0};
  a.xc.assign(3, 0.0);
  a.y = {0.1, 0.2, 0.3};
  a.slc.assign(3, 0.0);
  a.suc.assign(3, 0.0);
  a.xx = {0.0, 1.5, 0.0, -2.0};
  a.slx.assign(4, 0.0);
  a.sux.assign(4, 0.0);
  a.skc = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_BAS};
  a.skx = {ZLM_SK_LOW, ZLM_SK_FIX, ZLM_SK_LOW, ZLM_SK_FIX};
  return a;
}

const std::vector<std::vector<std::pair<int32_t, double>>> kSmallColumns = {
    {{0, 1.0}, {1, 2.0}}, {{1, 3.0}, {2, -1.0}}, {{0, -1.0}, {2, 1.0}}, {{1, 0.5}}};

TEST(SimplexCompress, RoundTripGivesTheProblemBack)
{
  Env env;
  Columns a(env.sys, 3, kSmallColumns);
  Columns at(env.sys, 4, transposed(3, kSmallColumns));
  for (int32_t freecon = 0; freecon <= 1; ++freecon) {
    Arrays arr = small_problem();
    const Arrays before = arr;
    int32_t m = 3, n = 4;
    double cfix = 0.75;
    spmatt *ac = nullptr, *atc = nullptr;
    simplex_compression *rec = nullptr;
    ASSERT_EQ(simplex_compress(env.sys, 0, &m, &n, nullptr, 0, freecon, &cfix, a.a, at.a, &ac, &atc,
                               arr.view(), &rec),
              0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, freecon ? 1 : 3);
    if (freecon) EXPECT_EQ(rec->conmap, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(spmat_getnvec(ac), 2);
    // The fixed values 1.5 (entries 3 and -1) and -2 (entry 0.5) moved the
    // ranged row by -3.5 and cfix by their costs (and the cost of row 2).
    const int32_t r1 = rec->conmap[1];
    EXPECT_DOUBLE_EQ(arr.blc[r1], -1.0 - (3.0 * 1.5 + 0.5 * -2.0));
    EXPECT_DOUBLE_EQ(arr.buc[r1], 4.0 - (3.0 * 1.5 + 0.5 * -2.0));
    EXPECT_DOUBLE_EQ(arr.c[0], 1.0);
    EXPECT_DOUBLE_EQ(arr.c[1], 3.0);
    simplex_uncompress(env.sys, nullptr, 1, 1, n, &cfix, a.a, at.a, &ac, &atc, 0, arr.view(),
                       nullptr, &m, &n, &rec);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(ac, nullptr);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 4);
    EXPECT_NEAR(cfix, 0.75, 1e-12);
    EXPECT_EQ(arr.blc, before.blc);
    EXPECT_EQ(arr.buc, before.buc);
    EXPECT_EQ(arr.bkc, before.bkc);
    EXPECT_EQ(arr.bkx, before.bkx);
    EXPECT_EQ(arr.c, before.c);
    EXPECT_EQ(arr.cc, before.cc);
    // Removed items get their status, value and reduced cost.
    EXPECT_EQ(arr.skx[1], ZLM_SK_FIX);
    EXPECT_EQ(arr.xx[1], 1.5);
    const double d1 = -2.0 - (3.0 * arr.y[1] - 1.0 * arr.y[2]);
    EXPECT_NEAR(arr.slx[1] - arr.sux[1], d1, 1e-15);
    if (freecon) {
      EXPECT_EQ(arr.skc[0], ZLM_SK_BAS);
      EXPECT_DOUBLE_EQ(arr.y[0], -0.5);
      EXPECT_DOUBLE_EQ(arr.xc[0], 1.0 * arr.xx[0] - 1.0 * arr.xx[2]);
    }
  }
}

// The entries of a store as sorted (vector, index, value) triplets.
std::vector<std::tuple<int32_t, int32_t, double>> entries_of(const spmatt *s)
{
  std::vector<std::tuple<int32_t, int32_t, double>> e;
  for (int32_t j = 0; j < s->nvec; ++j)
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) e.emplace_back(j, s->index[p], s->value[p]);
  std::sort(e.begin(), e.end());
  return e;
}

TEST(SimplexCompress, InPlaceRoundTripCutsAndRebuildsTheStores)
{
  Env env;
  for (int32_t freecon = 0; freecon <= 1; ++freecon) {
    SCOPED_TRACE(freecon);
    Columns a(env.sys, 3, kSmallColumns);
    Columns at(env.sys, 4, transposed(3, kSmallColumns));
    const auto acols = entries_of(a.a), arows = entries_of(at.a);
    Arrays arr = small_problem();
    const Arrays before = arr;
    int32_t m = 3, n = 4;
    double cfix = 0.75;
    // A heading of the slacks survives only when no constraint goes.
    std::vector<int32_t> head = {0, 1, 2};
    simplex_compression *rec = nullptr;
    ASSERT_EQ(simplex_compress(env.sys, 0, &m, &n, head.data(), 0, freecon, &cfix, a.a, at.a,
                               arr.view(), &rec),
              0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, freecon ? 1 : 3);
    EXPECT_EQ(spmat_getnvec(a.a), 2);
    EXPECT_EQ(spmat_getnvec(at.a), m);
    if (freecon) {
      EXPECT_EQ(rec->conmap, (std::vector<int32_t>{2, 0, 1}));
      // Kept variables 0 and 2 took the costs of the free rows they meet;
      // only the ranged row is left, with the entries 2 and 0 of them.
      EXPECT_DOUBLE_EQ(arr.c[0], 1.0 + 1.0 * 0.5);
      EXPECT_DOUBLE_EQ(arr.c[1], 3.0 - 1.0 * 0.5 + 1.0 * 2.0);
      EXPECT_EQ(entries_of(a.a), (std::vector<std::tuple<int32_t, int32_t, double>>{{0, 0, 2.0}}));
      EXPECT_EQ(head, (std::vector<int32_t>{3, 3, 3}));  // numcon' + numvar': empty
    } else {
      EXPECT_EQ(head, (std::vector<int32_t>{0, 1, 2}));
      EXPECT_EQ(entries_of(a.a).size(), 4u);
    }
    // Every entry left the stores or stayed, none was lost.
    EXPECT_EQ(static_cast<size_t>(rec->numrem) + entries_of(a.a).size(), acols.size());
    const int32_t r1 = rec->conmap[1];
    EXPECT_DOUBLE_EQ(arr.blc[r1], -1.0 - (3.0 * 1.5 + 0.5 * -2.0));
    EXPECT_DOUBLE_EQ(arr.buc[r1], 4.0 - (3.0 * 1.5 + 0.5 * -2.0));
    simplex_uncompress(env.sys, nullptr, 0, 0, n, &cfix, a.a, at.a, 0, arr.view(), head.data(), &m,
                       &n, &rec);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(entries_of(a.a), acols);
    EXPECT_EQ(entries_of(at.a), arows);
    EXPECT_NEAR(cfix, 0.75, 1e-12);
    EXPECT_EQ(arr.blc, before.blc);
    EXPECT_EQ(arr.buc, before.buc);
    EXPECT_EQ(arr.bkc, before.bkc);
    EXPECT_EQ(arr.bkx, before.bkx);
    EXPECT_EQ(arr.cc, before.cc);
    for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(arr.c[j], before.c[j], 1e-15);
    EXPECT_EQ(head, freecon ? (std::vector<int32_t>{7, 7, 7}) : (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(arr.skx[1], ZLM_SK_FIX);
    EXPECT_EQ(arr.xx[3], -2.0);
    if (freecon) {
      EXPECT_EQ(arr.skc[2], ZLM_SK_BAS);
      EXPECT_DOUBLE_EQ(arr.y[2], -2.0);
      EXPECT_DOUBLE_EQ(arr.xc[2], -1.0 * arr.xx[1] + 1.0 * arr.xx[2]);
    }
  }
}

TEST(SimplexCompress, InPlaceWithNothingToRemoveLeavesNoRecord)
{
  Env env;
  Columns a(env.sys, 3, kSmallColumns);
  Columns at(env.sys, 4, transposed(3, kSmallColumns));
  const auto acols = entries_of(a.a);
  Arrays arr = small_problem();
  arr.bkx = {ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_LO};
  arr.bux = {1e30, 2.0, 1.0, 1e30};
  const Arrays before = arr;
  int32_t m = 3, n = 4;
  double cfix = 0.75;
  simplex_compression *rec = nullptr;
  ASSERT_EQ(simplex_compress(env.sys, 0, &m, &n, nullptr, 0, 0, &cfix, a.a, at.a, arr.view(), &rec),
            0);
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(cfix, 0.75);
  EXPECT_EQ(arr.c, before.c);
  EXPECT_EQ(arr.blc, before.blc);
  EXPECT_EQ(entries_of(a.a), acols);
  simplex_uncompress(env.sys, nullptr, 0, 0, n, &cfix, a.a, at.a, 0, arr.view(), nullptr, &m, &n,
                     &rec);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(entries_of(a.a), acols);
  // A hot start keeps a basic fixed variable, and its cost stays in c.
  Arrays hot = small_problem();
  hot.skx[1] = ZLM_SK_BAS;
  ASSERT_EQ(simplex_compress(env.sys, 1, &m, &n, nullptr, 0, 0, &cfix, a.a, at.a, hot.view(), &rec),
            0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(hot.c[1], -2.0);
  EXPECT_NEAR(cfix, 0.75 + 0.5 * -2.0 * -1.0 + 0.25 * -2.0, 1e-15);
  simplex_uncompress(env.sys, nullptr, 0, 0, n, &cfix, a.a, at.a, 0, hot.view(), nullptr, &m, &n,
                     &rec);
  EXPECT_EQ(entries_of(a.a), acols);
  EXPECT_NEAR(cfix, 0.75, 1e-15);
}

TEST(SimplexCompress, SolvedCompressedProblemIsTheWholeOptimum)
{
  // The wide problem with a third of its variables fixed at a planted
  // value and two rows free: solved whole, and solved compressed then
  // uncompressed, in copy mode and in place (which also takes the free rows
  // out). The activity of a free row taken out counts the fixed variables
  // taken out at their values, whatever value they had before.
  Problem p = wide(20, 200, 6, true);
  for (int32_t j = 0; j < p.numvar; j += 3) {
    p.bkx[j] = ZLM_BK_FX;
    p.blx[j] = p.bux[j] = 0.5;
  }
  // Re-center the rows on a point that respects the fixings.
  std::vector<double> ax(p.numcon, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t)
    ax[p.asubi[t]] += p.aval[t] * (p.asubj[t] % 3 == 0 ? 0.5 : 1.0);
  for (int32_t i = 0; i < p.numcon; ++i) {
    p.blc[i] = p.bkc[i] == ZLM_BK_FX ? ax[i] : ax[i] - 1.0;
    p.buc[i] = p.bkc[i] == ZLM_BK_FX ? ax[i] : ax[i] + 1.0;
  }
  for (int32_t i : {3, 11}) {
    p.bkc[i] = ZLM_BK_FR;
    p.blc[i] = -1e30;
    p.buc[i] = 1e30;
  }
  const Outcome whole = solve(p, -1);
  ASSERT_EQ(whole.sol.solsta, 1);
  const double optimum = zolmatest::check(p, whole.sol, 1.0, 1e-6).pobj;

  for (const bool inplace : {false, true}) {
    SCOPED_TRACE(inplace);
    Env env;
    const int32_t m0 = p.numcon, n0 = p.numvar;
    Columns a(env.sys, m0, columns_of(p));
    Columns at(env.sys, n0, transposed(m0, columns_of(p)));
    const auto acols = entries_of(a.a);
    Arrays arr;
    arr.cc.assign(m0, 0.0);
    arr.c = p.c;
    arr.bkc = p.bkc;
    arr.blc = p.blc;
    arr.buc = p.buc;
    arr.bkx = p.bkx;
    arr.blx = p.blx;
    arr.bux = p.bux;
    arr.xc.assign(m0, 0.0);
    arr.y.assign(m0, 0.0);
    arr.slc.assign(m0, 0.0);
    arr.suc.assign(m0, 0.0);
    arr.xx.assign(n0, 0.0);
    arr.slx.assign(n0, 0.0);
    arr.sux.assign(n0, 0.0);
    arr.skc.assign(m0, 0);
    arr.skx.assign(n0, 0);
    int32_t m = m0, n = n0;
    double cfix = p.cfix;
    spmatt *ac = nullptr, *atc = nullptr;
    simplex_compression *rec = nullptr;
    if (inplace)
      ASSERT_EQ(
          simplex_compress(env.sys, 0, &m, &n, nullptr, 0, 1, &cfix, a.a, at.a, arr.view(), &rec),
          0);
    else
      ASSERT_EQ(simplex_compress(env.sys, 0, &m, &n, nullptr, 0, 0, &cfix, a.a, nullptr, &ac, &atc,
                                 arr.view(), &rec),
                0);
    EXPECT_EQ(n, n0 - (n0 + 2) / 3);
    EXPECT_EQ(m, inplace ? m0 - 2 : m0);
    simplexprobt prob{m,
                      n,
                      inplace ? a.a : ac,
                      arr.cc.data(),
                      arr.c.data(),
                      cfix,
                      arr.bkc.data(),
                      arr.blc.data(),
                      arr.buc.data(),
                      arr.bkx.data(),
                      arr.blx.data(),
                      arr.bux.data()};
    simplexsolt sol{0,
                    0,
                    arr.skc.data(),
                    arr.skx.data(),
                    arr.xc.data(),
                    arr.xx.data(),
                    arr.y.data(),
                    arr.slc.data(),
                    arr.suc.data(),
                    arr.slx.data(),
                    arr.sux.data(),
                    nullptr,
                    0.0,
                    0.0};
    simplexparamt par;
    simplex_default_settings(&par);
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    psimplex_run(env.sys, &par, &stat, &prob, 0, &sol);
    ASSERT_EQ(sol.solsta, 1);
    EXPECT_NEAR(sol.primobj, optimum, 1e-9 * (1.0 + std::fabs(optimum)));
    if (inplace)
      simplex_uncompress(env.sys, &stat, 0, 0, n, &cfix, a.a, at.a, sol.solsta, arr.view(), nullptr,
                         &m, &n, &rec);
    else
      simplex_uncompress(env.sys, &stat, 0, 0, n, &cfix, a.a, nullptr, &ac, &atc, sol.solsta,
                         arr.view(), nullptr, &m, &n, &rec);
    EXPECT_EQ(stat.trmcode, 0);
    EXPECT_EQ(entries_of(a.a), acols);
    Outcome r;
    r.sol.xc = arr.xc;
    r.sol.xx = arr.xx;
    r.sol.y = arr.y;
    r.sol.slc = arr.slc;
    r.sol.suc = arr.suc;
    r.sol.slx = arr.slx;
    r.sol.sux = arr.sux;
    r.sol.snx.assign(n0, 0.0);
    r.sol.solsta = 1;
    r.sol.prosta = 1;
    r.skc = arr.skc;
    r.skx = arr.skx;
    expect_optimal(p, r, optimum, inplace ? "compressed in place" : "compressed");
  }
}

// Reads a problem file of the test data through the library (a
// minimization: a maximization's costs are negated).
Problem read_netlib(const std::string &name)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz";
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  Problem p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  EXPECT_EQ(p.sense, ZLM_OBJECTIVE_SENSE_MINIMIZE) << name;
  return p;
}

// Beale's cycling example: min -3/4 x4 + 150 x5 - 1/50 x6 + 6 x7 over two
// degenerate rows and x6 <= 1 (x >= 0); the optimum is -1/20.
Problem beale()
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  Problem p;
  p.numcon = 3;
  p.numvar = 4;
  p.c = {-0.75, 150, -0.02, 6};
  const std::vector<std::vector<double>> rows = {{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}};
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 4; ++j) {
      p.asubi.push_back(i);
      p.asubj.push_back(j);
      p.aval.push_back(rows[i][j]);
    }
  p.asubi.push_back(2);
  p.asubj.push_back(2);
  p.aval.push_back(1.0);
  p.bkc.assign(3, ZLM_BK_UP);
  p.blc.assign(3, -inf);
  p.buc = {0, 0, 1};
  p.bkx.assign(4, ZLM_BK_LO);
  p.blx.assign(4, 0.0);
  p.bux.assign(4, inf);
  return p;
}

// Every select method of the classic iteration (an explicit select method
// sends the primal simplex there) reaches the dual simplex's optimum with a
// valid basis, on Netlib problems and on a wide random one.
TEST(PsimplexIterate, EverySelectMethodReachesTheOptimum)
{
  std::vector<std::pair<std::string, Problem>> problems;
  for (const char *name : {"afiro", "sc50a", "adlittle", "e226", "scfxm1"})
    problems.emplace_back(name, read_netlib(name));
  problems.emplace_back("wide", wide(40, 400, 11, true));
  problems.emplace_back("beale", beale());
  for (const auto &[name, p] : problems) {
    const Outcome dual = solve(p, -1, 2);
    ASSERT_EQ(dual.sol.solsta, 1) << name;
    const zolmatest::Check k = zolmatest::check(p, dual.sol, 1.0, 1e-6);
    for (int32_t method : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
      const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, method);
      expect_optimal(p, r, k.pobj, name + " method " + std::to_string(method));
    }
  }
}

// The framework weights (select methods 5 and 9) over runs of thousands of
// iterations, where the entering items' exact reference weights renew the
// framework many times, one of them on a degenerate problem.
TEST(PsimplexIterate, FrameworkWeightsCarryLongRunsToTheOptimum)
{
  for (const char *name : {"25fv47", "degen3"}) {
    const Problem p = read_netlib(name);
    const Outcome dual = solve(p, -1, 2);
    ASSERT_EQ(dual.sol.solsta, 1) << name;
    const zolmatest::Check k = zolmatest::check(p, dual.sol, 1.0, 1e-6);
    for (int32_t method : {5, 9}) {
      const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, method);
      expect_optimal(p, r, k.pobj, std::string(name) + " method " + std::to_string(method));
      EXPECT_GT(r.iterations, 1000) << name;
    }
  }
}

TEST(PsimplexIterate, IterationLimitLeavesTheBasisReachedWithoutAStatus)
{
  const Problem p = read_netlib("e226");
  const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, 5, 30);
  EXPECT_EQ(r.trmcode, 2);
  EXPECT_EQ(r.sol.solsta, 0);
  EXPECT_EQ(r.iterations, 30);
  int32_t basic = 0;
  for (int32_t k : r.skc) basic += k == ZLM_SK_BAS;
  for (int32_t k : r.skx) basic += k == ZLM_SK_BAS;
  EXPECT_EQ(basic, p.numcon);
}

// The classic iteration of a select method stops at an objective limit the
// problem's objective passes, with the primal feasible point it reached on
// the problem as given; a limit below the optimum lets it end optimal.
TEST(PsimplexIterate, ObjectiveLimitStopsWithAPrimalFeasiblePoint)
{
  const Problem p = read_netlib("e226");
  const double optimum = -11.6389290724;
  for (const double limit : {optimum + 1.0, optimum - 1.0}) {
    Env env;
    const int32_t m = p.numcon, n = p.numvar;
    Columns cols(env.sys, m, columns_of(p));
    simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), p.cfix);
    Outcome r;
    r.sol = simplextest::zero_solution(m, n);
    r.skc.assign(m, 0);
    r.skx.assign(n, 0);
    simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, nullptr);
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = 0;
    par.optimizer = 1;
    par.select_method[1] = 7;
    par.objbound_lo_on = 1;
    par.objbound_lo = limit;
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    simplex_optimize(env.sys, &par, &stat, &prob, 0, &sol);
    r.sol.prosta = sol.prosta;
    r.sol.solsta = sol.solsta;
    r.trmcode = stat.trmcode;
    if (limit < optimum) {
      expect_optimal(p, r, optimum, "limit below the optimum");
      continue;
    }
    EXPECT_EQ(r.trmcode, 15);
    EXPECT_EQ(stat.objbound_hit_lo, 1);
    EXPECT_EQ(sol.prosta, 2);
    ASSERT_EQ(sol.solsta, 2);
    const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
    EXPECT_LE(k.pviol, 1e-6);
    EXPECT_LT(k.pobj, limit);
    EXPECT_GT(k.pobj, optimum - 1e-6);
    EXPECT_NEAR(sol.primobj, k.pobj, 1e-8 * std::fabs(optimum));
  }
}

// The duals a run left: the reduced costs d of y (constraints y[i], as
// the costs of the activities are zero here; variables c - A'y) vanish on
// the basic items and are split by sign into the bound duals.
void expect_duals_of_basis(const Problem &p, const Outcome &r, const std::string &what)
{
  const int32_t m = p.numcon, n = p.numvar;
  std::vector<double> d(r.sol.y.begin(), r.sol.y.end());
  d.resize(m + n);
  double big = 1.0;
  for (int32_t j = 0; j < n; ++j) {
    d[m + j] = p.c[j];
    big = std::max(big, std::fabs(p.c[j]));
  }
  for (size_t t = 0; t < p.aval.size(); ++t) d[m + p.asubj[t]] -= p.aval[t] * r.sol.y[p.asubi[t]];
  for (int32_t k = 0; k < m + n; ++k) {
    const bool row = k < m;
    const int32_t i = row ? k : k - m;
    const double lo = row ? r.sol.slc[i] : r.sol.slx[i], up = row ? r.sol.suc[i] : r.sol.sux[i];
    const int32_t sk = row ? r.skc[i] : r.skx[i];
    if (sk == ZLM_SK_BAS) EXPECT_NEAR(d[k], 0.0, 1e-8 * big) << what << " basic " << k;
    EXPECT_NEAR(lo - up, d[k], 1e-12 * (big + std::fabs(d[k]))) << what << " " << k;
    EXPECT_GE(lo, 0.0) << what << " " << k;
    EXPECT_GE(up, 0.0) << what << " " << k;
    EXPECT_TRUE(lo == 0.0 || up == 0.0) << what << " " << k;
  }
}

// A run stopped by its iteration limit, in the main run and in the classic
// iteration of a select method, hands back the duals of the basis it
// reached rather than those it was given.
TEST(PsimplexOptimize, UnfinishedRunLeavesTheDualsOfItsBasis)
{
  struct Case {
    std::string what;
    Problem p;
    int32_t select, maxiter;
  };
  const std::vector<Case> cases = {{"main run", wide(30, 90, 5, true), 0, 4},
                                   {"classic iteration", read_netlib("e226"), 5, 30},
                                   {"classic iteration wide", wide(40, 400, 11, true), 1, 12}};
  for (const Case &c : cases) {
    const Outcome r = solve(c.p, -1, 1, nullptr, nullptr, -1, c.select, c.maxiter);
    ASSERT_EQ(r.trmcode, 2) << c.what;
    EXPECT_EQ(r.sol.solsta, 0) << c.what;
    int32_t basic = 0;
    for (int32_t k : r.skc) basic += k == ZLM_SK_BAS;
    for (int32_t k : r.skx) basic += k == ZLM_SK_BAS;
    ASSERT_EQ(basic, c.p.numcon) << c.what;
    expect_duals_of_basis(c.p, r, c.what);
    // The heading lists the basic items of the keys, each once.
    std::vector<int32_t> head(r.basis), keys;
    for (int32_t k = 0; k < c.p.numcon + c.p.numvar; ++k)
      if ((k < c.p.numcon ? r.skc[k] : r.skx[k - c.p.numcon]) == ZLM_SK_BAS) keys.push_back(k);
    std::sort(head.begin(), head.end());
    EXPECT_EQ(head, keys) << c.what;
  }
}

// The dual refinement on its own: the duals of a full basis that factors,
// and nothing written for keys that name too few or too many basic items
// or a singular basis.
TEST(PsimplexOptimize, DualRefinementNeedsAFullBasisThatFactors)
{
  // min -x1 - x2 + 0 x3: x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0; x3 has an
  // empty column.
  constexpr double inf = std::numeric_limits<double>::infinity();
  Problem p;
  p.numcon = 2;
  p.numvar = 3;
  p.c = {-1, -1, 0};
  p.asubi = {0, 1, 0, 1};
  p.asubj = {0, 0, 1, 1};
  p.aval = {1, 3, 2, 1};
  p.bkc.assign(2, ZLM_BK_UP);
  p.blc.assign(2, -inf);
  p.buc = {4, 6};
  p.bkx.assign(3, ZLM_BK_LO);
  p.blx.assign(3, 0.0);
  p.bux.assign(3, inf);
  struct Case {
    const char *what;
    std::vector<int32_t> skc, skx;
    int32_t written;
  };
  const int32_t B = ZLM_SK_BAS, L = ZLM_SK_LOW, U = ZLM_SK_UPR;
  const std::vector<Case> cases = {{"optimal basis", {U, U}, {B, B, L}, 1},
                                   {"too few", {U, U}, {B, L, L}, 0},
                                   {"too many", {B, U}, {B, B, L}, 0},
                                   {"singular", {U, B}, {L, L, B}, 0}};
  Env env;
  Columns cols(env.sys, p.numcon, columns_of(p));
  const simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), 0.0);
  for (const Case &c : cases) {
    Outcome r;
    r.sol = simplextest::zero_solution(2, 3);
    std::fill(r.sol.y.begin(), r.sol.y.end(), 7.0);
    r.skc = c.skc;
    r.skx = c.skx;
    simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, nullptr);
    EXPECT_EQ(psimplex_refineduals(env.sys, &prob, &sol), c.written) << c.what;
    if (!c.written) {
      EXPECT_EQ(r.sol.y, std::vector<double>(2, 7.0)) << c.what;
      continue;
    }
    EXPECT_NEAR(r.sol.y[0], -0.4, 1e-12);
    EXPECT_NEAR(r.sol.y[1], -0.2, 1e-12);
    expect_duals_of_basis(p, r, c.what);
    r.sol.xx = {1.6, 1.2, 0.0};
    r.sol.xc = {4.0, 6.0};
    r.sol.prosta = r.sol.solsta = 1;
    expect_optimal(p, r, -2.8, c.what);
  }
}

// The iteration's debug lines: at level 11 every iteration heads with its
// number and the pivot range of U, and each step reports the objective and
// the infeasibility of the point it reached; the last step's objective is
// the optimum and leaves no infeasibility.
TEST(PsimplexIterate, DebugLinesFollowTheIterations)
{
  const Problem p = read_netlib("afiro");
  const Outcome dual = solve(p, -1, 2);
  ASSERT_EQ(dual.sol.solsta, 1);
  const double optimum = zolmatest::check(p, dual.sol, 1.0, 1e-6).pobj;
  std::string printed;
  const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, 1, 0, nullptr, &printed, 11);
  expect_optimal(p, r, optimum, "afiro at level 11");
  auto count = [&](const std::string &label) {
    size_t found = 0;
    for (size_t at = printed.find(label); at != std::string::npos; at = printed.find(label, at + 1))
      ++found;
    return found;
  };
  const size_t heads = count("Iteration           : ");
  EXPECT_GE(heads, 1u);
  EXPECT_GE(count("min(uii)"), 1u);
  EXPECT_EQ(count("min(uii)"), count("max(uii)"));
  EXPECT_GE(count("pobj (upd)"), 1u);
  EXPECT_EQ(count("pobj (upd)"), count("if_method"));
  const size_t last = printed.rfind("pobj (upd)");
  ASSERT_NE(last, std::string::npos);
  const double obj = std::strtod(printed.c_str() + printed.find(':', last) + 1, nullptr);
  EXPECT_NEAR(obj, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
  const size_t lastnum = printed.rfind("numpbi");
  EXPECT_EQ(std::atoi(printed.c_str() + printed.find(':', lastnum) + 1), 0);
}

TEST(PsimplexIterate, InfeasibleProblemEndsWithACertificate)
{
  const Problem p = wide(30, 300, 5, true, true);
  const Outcome r = solve(p, -1, 1, nullptr, nullptr, -1, 5);
  EXPECT_EQ(r.sol.prosta, 4);
  ASSERT_EQ(r.sol.solsta, 5);
  const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-9);
  EXPECT_LE(k.dviol, 1e-9);
  EXPECT_GT(k.dobj, 1e-9);
}

// The decades of the discrepancy between the entering reduced cost from
// the duals and from the column, with the age of the duals and the updates
// of the factorization deciding between nothing, a refresh, a new
// factorization and a rejected pivot.
TEST(PsimplexAccuracy, DecadesOfTheDiscrepancyChooseTheRemedy)
{
  struct row {
    double s, sp;
    int32_t age, updates;
    bool refresh, refactor, reject;
  };
  const row rows[] = {
      // |s| <= 0.01 is not judged, however far off the column's value.
      {0.01, 5.0, 500, 90, false, false, false},
      {-0.005, 1.0, 500, 90, false, false, false},
      // c >= -1 (e = 0.5): refresh; young duals with many updates also
      // refactor; from 21 updates the pivot waits for the factorization.
      {1.0, 2.0, 20, 5, true, false, false},
      {1.0, 2.0, 10, 11, true, true, false},
      {1.0, 2.0, 11, 15, true, false, false},
      {1.0, 2.0, 40, 21, true, true, true},
      // c = -2 (e = 0.05).
      {1.0, 1.1, 15, 21, false, true, false},
      {1.0, 1.1, 15, 20, false, false, false},
      {1.0, 1.1, 16, 90, true, false, false},
      // c = -3 (e = 0.005).
      {1.0, 1.01, 30, 51, false, true, false},
      {1.0, 1.01, 30, 50, false, false, false},
      {1.0, 1.01, 31, 0, true, false, false},
      // c = -4 and -5, then -6 and -7: only old duals are refreshed.
      {-1.0, -1.0003, 100, 90, false, false, false},
      {-1.0, -1.0003, 101, 0, true, false, false},
      {1.0, 1.0 + 3e-5, 101, 0, true, false, false},
      {1.0, 1.0 + 3e-6, 150, 0, false, false, false},
      {1.0, 1.0 + 4e-7, 151, 0, true, false, false},
      // c <= -8, and exact agreement (counted as 1e-15).
      {1.0, 1.0 + 2e-9, 10000, 99, false, false, false},
      {3.0, 3.0, 10000, 99, false, false, false},
  };
  for (const row &r : rows) {
    const psimplex_accuracy a = psimplex_accuracycheck(r.s, r.sp, r.age, r.updates);
    const std::string at = "s " + std::to_string(r.s) + " sp " + std::to_string(r.sp) + " age " +
                           std::to_string(r.age) + " updates " + std::to_string(r.updates);
    EXPECT_EQ(a.refresh, r.refresh) << at;
    EXPECT_EQ(a.refactor, r.refactor) << at;
    EXPECT_EQ(a.reject, r.reject) << at;
  }
}

// Rejected entering candidates in a row: the tenth is marked (a bad event
// and a new factorization for the caller), the eleventh is taken; the one
// remembered at the tenth is taken when it comes back for the same reason,
// once; a pivot taken starts the count anew.
TEST(PsimplexRejections, TheEleventhInARowOrTheRememberedOneIsTaken)
{
  psimplex_rejections rej;
  for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(rej.judge(k, 1), PSIMPLEX_REJECT) << k;
  EXPECT_EQ(rej.judge(7, 2), PSIMPLEX_REJECT_TENTH);
  EXPECT_EQ(rej.judge(8, 1), PSIMPLEX_TAKE);
  // Item 7 is still remembered with reason 2; another reason rejects it.
  EXPECT_EQ(rej.judge(7, 1), PSIMPLEX_REJECT);
  EXPECT_EQ(rej.judge(7, 2), PSIMPLEX_TAKE);
  EXPECT_EQ(rej.judge(7, 2), PSIMPLEX_REJECT);

  // A pivot taken in between: ten more rejections before the next mark.
  psimplex_rejections again;
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(again.judge(3, 3), PSIMPLEX_REJECT);
  again.taken();
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(again.judge(3, 3), PSIMPLEX_REJECT) << k;
  EXPECT_EQ(again.judge(3, 3), PSIMPLEX_REJECT_TENTH);
  EXPECT_EQ(again.judge(3, 3), PSIMPLEX_TAKE);
}

// The loop itself on small problems from the slack basis.
struct IterateFixture : PrimalLoopFixture {
  // The factor the objective values are divided by.
  double objscale = 1.0;
  void iterate(int32_t perturb)
  {
    psimplex_iterate(env.sys, &par, &stat, m, n, objscale, 0.0, nullptr, c.data(), cols->a,
                     bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(),
                     perturb, &prosta, &solsta, skc.data(), skx.data(), xc.data(), xx.data(),
                     y.data(), head.data(), xb.data(), lu);
  }
  // min -x1 - x2 with x1 + 2 x2 <= 4 and 2 x1 + 4 x2 <= 9, started from
  // the basis of both variables, which is singular (their columns are
  // parallel); the optimum is x = (4, 0), y = (-1, 0).
  void make_singular()
  {
    make({{{0, 1.0}, {1, 2.0}}, {{0, 2.0}, {1, 4.0}}}, {-1, -1}, {ZLM_BK_UP, ZLM_BK_UP},
         {-inf, -inf}, {4, 9}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {inf, inf});
    head = {m, m + 1};
    skc.assign(m, ZLM_SK_UPR);
    skx.assign(n, ZLM_SK_BAS);
    xc = buc;
  }
  // An optimal end of a two-variable, two-row problem at x with duals y.
  void expect_optimum(std::vector<double> x, std::vector<double> duals)
  {
    EXPECT_EQ(stat.trmcode, 0);
    EXPECT_EQ(prosta, 1);
    ASSERT_EQ(solsta, 1);
    for (int32_t j = 0; j < 2; ++j) EXPECT_NEAR(xx[j], x[j], 1e-9) << j;
    for (int32_t i = 0; i < 2; ++i) EXPECT_NEAR(y[i], duals[i], 1e-9) << i;
  }
};

TEST_F(IterateFixture, PhaseOneWithoutCandidateCertifiesInfeasibility)
{
  // x1 + x2 >= 5 with 0 <= x <= 1: the phase-one duals are the certificate.
  make({{{0, 1.0}}, {{0, 1.0}}}, {1, 1}, {ZLM_BK_LO}, {5}, {inf}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
       {1, 1});
  iterate(0);
  EXPECT_EQ(stat.trmcode, 0);
  EXPECT_EQ(prosta, 4);
  EXPECT_EQ(solsta, 5);
  // The row's lower bound is violated: its phase-one cost -1 gives y = 1
  // (the logical column is -e), and the bound duals of y, 1 on the row's
  // lower bound against 1 on each variable's upper bound, prove it:
  // 5 * 1 - (1 + 1) > 0. Both variables end at their upper bounds.
  ASSERT_EQ(y.size(), 1u);
  EXPECT_NEAR(y[0], 1.0, 1e-12);
  EXPECT_GT(blc[0] * y[0] - bux[0] * y[0] - bux[1] * y[0], 0.0);
  EXPECT_EQ(skx, (std::vector<int32_t>{ZLM_SK_UPR, ZLM_SK_UPR}));
}

// x0 >= 10 with x0 in [0, 20] (violated by 10, the largest) and x1 >= 5
// with x1 in [0, 1] (violated by 5, and no point meets it). On a single
// target phase one starts from the target the start-up names; without one
// it takes the largest violation and repairs row 0 first.
TEST_F(IterateFixture, SingleTargetStartsFromTheTargetGiven)
{
  struct Case {
    int32_t target, pos;
    double x0;  // where x0 ends
    double y0;  // the certificate's entry on row 0
  };
  const Case cases[] = {
      {1, 1, 0.0, 0.0},     // row 1 at its position
      {1, 0, 0.0, 0.0},     // a wrong position: the basis list is searched
      {-1, -1, 10.0, 0.0},  // none: the largest violation first
      {2, 0, 10.0, 0.0},    // a nonbasic item names none
  };
  for (const Case &k : cases) {
    make({{{0, 1.0}}, {{1, 1.0}}}, {0, 0}, {ZLM_BK_LO, ZLM_BK_LO}, {10, 5}, {inf, inf},
         {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {20, 1});
    for (int32_t s = 0; s < 4; ++s) par.selectifmethod[s] = 2;
    psimplex_iterate(env.sys, &par, &stat, m, n, 1.0, 0.0, nullptr, c.data(), cols->a, bkc.data(),
                     blc.data(), buc.data(), bkx.data(), blx.data(), bux.data(), 0, &prosta,
                     &solsta, skc.data(), skx.data(), xc.data(), xx.data(), y.data(), head.data(),
                     xb.data(), lu, k.target, k.pos);
    EXPECT_EQ(stat.trmcode, 0) << k.target << " " << k.pos;
    EXPECT_EQ(prosta, 4) << k.target << " " << k.pos;
    EXPECT_EQ(solsta, 5) << k.target << " " << k.pos;
    EXPECT_NEAR(xx[0], k.x0, 1e-9) << k.target << " " << k.pos;
    // The certificate lies on row 1 alone: its activity cannot pass 1.
    EXPECT_NEAR(y[0], k.y0, 1e-12) << k.target << " " << k.pos;
    EXPECT_GT(y[1], 0.0) << k.target << " " << k.pos;
    ludat_free(&lu);
  }
}

TEST_F(IterateFixture, PhaseOneMethodOutsideTheRangeIsFatal)
{
  make({{{0, 1.0}}}, {1}, {ZLM_BK_LO}, {5}, {inf}, {ZLM_BK_RA}, {0}, {10});
  par.selectifmethod[1] = 3;
  EXPECT_DEATH(iterate(0), "");
}

TEST_F(IterateFixture, UnboundedDirectionIsTheRay)
{
  // min -x1 with x1 - x2 <= 1, x >= 0: x1 and x2 grow together.
  make({{{0, 1.0}}, {{0, -1.0}}}, {-1, 0}, {ZLM_BK_UP}, {-inf}, {1}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
       {inf, inf});
  iterate(0);
  EXPECT_EQ(prosta, 5);
  ASSERT_EQ(solsta, 6);
  // The entering item is superbasic at +-1; xc = A xx holds along the ray
  // and the objective falls.
  int32_t sb = 0;
  for (int32_t k = 0; k < m + n; ++k) sb += (k < m ? skc[k] : skx[k - m]) == ZLM_SK_SUPBAS;
  EXPECT_EQ(sb, 1);
  EXPECT_NEAR(xc[0], xx[0] - xx[1], 1e-12);
  EXPECT_GE(xx[0], 0.0);
  EXPECT_GE(xx[1], 0.0);
  EXPECT_LT(-xx[0], 0.0);
}

TEST_F(IterateFixture, SingularStartingBasisIsRepairedAndSolved)
{
  // The repair takes a logical in place of one of the parallel columns and
  // the loop goes on to the optimum.
  make_singular();
  iterate(0);
  expect_optimum({4, 0}, {-1, 0});
}

TEST_F(IterateFixture, StricterFactorModeServesOneFactorizationAtATime)
{
  // A pending stricter mode is used by the loop's first factorization (of
  // the singular start, repaired) and then put back to the normal one.
  make_singular();
  ludat_putrefactorflag(lu, 2);
  iterate(0);
  expect_optimum({4, 0}, {-1, 0});
  EXPECT_EQ(ludat_getrefactorflag(lu), 1);
  EXPECT_EQ(ludat_getpivotrule(lu), 1);
}

TEST_F(IterateFixture, DebugLinesTellTheRepairTheFeasiblePointAndTheInfeasibility)
{
  // The singular start with the debug lines on: the repair reports its
  // artificial, and the per-step infeasibility table is printed.
  make_singular();
  par.deblev = 9;
  {
    Printed out(env.sys);
    iterate(0);
    expect_optimum({4, 0}, {-1, 0});
    EXPECT_NE(out.text().find(
                  "LU decomposition has been recomputed at iteration: 0 Artficials. Current: 1 "
                  "Total: 1.\n"),
              std::string::npos);
    EXPECT_NE(out.text().find("Sum pbi. (ci)"), std::string::npos);
    // One singular basis is no bad event.
    EXPECT_EQ(out.text().find("Singular basis in two succesive iterations."), std::string::npos);
  }
  // x1 + x2 >= 1 from the slack basis at x = 0: phase one reaches a
  // feasible point and says so before phase two.
  TearDown();
  make({{{0, 1.0}}, {{0, 1.0}}}, {1, 2}, {ZLM_BK_LO}, {1}, {inf}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
       {1, 1});
  par.deblev = 6;
  Printed out(env.sys);
  iterate(0);
  EXPECT_EQ(prosta, 1);
  EXPECT_EQ(solsta, 1);
  EXPECT_NEAR(xx[0], 1.0, 1e-9);
  EXPECT_NE(out.text().find("Recompute yb because solution got feasible\n"), std::string::npos);
  // A perturbed cold start (most bounds are zero; x3 with cost 0 stays at
  // its bound): taking the perturbation back reports the nonbasic items it
  // put back on their bounds.
  TearDown();
  make({{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}}, {-1, -1, 0},
       {ZLM_BK_UP, ZLM_BK_UP}, {-inf, -inf}, {4, 6}, {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0},
       {inf, inf, inf});
  par.deblev = 2;
  const size_t before = out.text().size();
  iterate(1);
  expect_optimum({1.6, 1.2}, {-0.4, -0.2});
  EXPECT_NE(out.text().find("Num. bounds reset   : ", before), std::string::npos);
}

TEST_F(IterateFixture, ProgressFollowsTheLogFrequencyAndTheNewIterations)
{
  // The events a run raises: each code with the iteration count it came
  // at; a stop answered at the first iteration event.
  struct Seen {
    std::vector<std::pair<int32_t, int32_t>> events;
    int32_t answer = 0;
  };
  const auto watched = [this](int32_t logfreq, int32_t firstreport, int32_t answer) {
    TearDown();
    simplex_stat_init(env.sys, &stat);
    stat.slot = 1;
    stat.firstreport = firstreport;
    make({{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}}, {-1, -1}, {ZLM_BK_UP, ZLM_BK_UP},
         {-inf, -inf}, {4, 6}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {inf, inf});
    par.logfreq[1] = logfreq;
    Seen seen;
    seen.answer = answer;
    stat.progresshandle = &seen;
    stat.progress = [](void *h, int32_t code, const simplexstatt *st) -> int32_t {
      Seen *s = static_cast<Seen *>(h);
      s->events.emplace_back(code, st->iter[1]);
      return code == 55 ? s->answer : 0;
    };
    iterate(0);
    return seen.events;
  };
  // Log frequency 0: no event at all.
  EXPECT_TRUE(watched(0, 1, 0).empty());
  // Log frequency 1: once per new iteration, the first report at iteration
  // 0 included, then the end of phase two.
  std::vector<std::pair<int32_t, int32_t>> events = watched(1, 1, 0);
  expect_optimum({1.6, 1.2}, {-0.4, -0.2});
  const int32_t iterations = stat.iter[1];
  ASSERT_GE(iterations, 1);
  ASSERT_EQ(events.size(), static_cast<size_t>(iterations) + 2);
  for (int32_t t = 0; t <= iterations; ++t) EXPECT_EQ(events[t], std::make_pair(55, t)) << t;
  EXPECT_EQ(events.back(), std::make_pair(90, iterations));
  // Without the first report iteration 0 is not new; log frequency 2 keeps
  // the even counts.
  events = watched(1, 0, 0);
  ASSERT_EQ(events.size(), static_cast<size_t>(iterations) + 1);
  EXPECT_EQ(events.front(), std::make_pair(55, 1));
  events = watched(2, 1, 0);
  for (size_t t = 0; t + 1 < events.size(); ++t) {
    EXPECT_EQ(events[t].first, 55);
    EXPECT_EQ(events[t].second % 2, 0);
  }
  EXPECT_EQ(events.size(), static_cast<size_t>(iterations / 2) + 2);
  // A stop answered at an iteration event is the termination code, with no
  // status and the bounds as given.
  events = watched(1, 1, 3);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{55, 0}}));
  EXPECT_EQ(stat.trmcode, 5);
  EXPECT_EQ(solsta, 0);
  EXPECT_EQ(buc, (std::vector<double>{4, 6}));
}

TEST_F(IterateFixture, AutomaticPricingMarksProblemsWithManyColumnsPerRow)
{
  // Two rows: with 2 columns the shape r = (n + 1.5 m) / m is 2.5, with 120
  // columns 61.5, beyond 50; only the automatic choice marks it, and the
  // run ends optimal either way.
  for (const auto &[columns, select, marked] :
       {std::tuple{2, 0, 0}, std::tuple{120, 0, 2}, std::tuple{120, 3, 0}}) {
    TearDown();
    simplex_stat_init(env.sys, &stat);
    stat.slot = 1;
    std::vector<std::vector<std::pair<int32_t, double>>> cols(columns);
    std::vector<double> cost(columns);
    for (int32_t j = 0; j < columns; ++j) {
      cols[j] = {{0, 1.0}, {1, 1.0 + j % 3}};
      cost[j] = -1.0 - 0.1 * (j % 5);
    }
    make(cols, cost, {ZLM_BK_UP, ZLM_BK_UP}, {-inf, -inf}, {10, 20},
         std::vector<int32_t>(columns, ZLM_BK_LO), std::vector<double>(columns, 0.0),
         std::vector<double>(columns, inf));
    par.select_method[1] = select;
    iterate(1);
    EXPECT_EQ(stat.trmcode, 0) << columns;
    EXPECT_EQ(solsta, 1) << columns;
    EXPECT_EQ(stat.shape, marked) << columns << " select " << select;
  }
}

TEST_F(IterateFixture, PhaseTwoStopsAtAnObjectiveLimit)
{
  // min -x1 - x2 with x1 + 2 x2 <= 4 and 3 x1 + x2 <= 6 (optimum -2.8 at
  // (1.6, 1.2)) from the feasible slack basis. A limit the objective
  // passes stops phase two with code 15, the limit's mark and the primal
  // feasible point reached; one it does not pass, a limit on the other
  // side, a skip of the limits or the objective scale (the values compared
  // are divided by it) lets the run end optimal.
  struct Case {
    const char *what;
    int32_t sense, loon, upon, skip, perturb;
    double lo, up, scale;
    bool hit;
  };
  for (const Case &k : {Case{"below lower", 0, 1, 0, 0, 0, -1.0, 0.0, 1.0, true},
                        Case{"perturbed", 0, 1, 0, 0, 1, -1.0, 0.0, 1.0, true},
                        Case{"not reached", 0, 1, 0, 0, 0, -3.0, 0.0, 1.0, false},
                        Case{"scaled", 0, 1, 0, 0, 0, -1.0, 0.0, 4.0, false},
                        Case{"upper unused", 0, 0, 1, 0, 0, 0.0, -1.0, 1.0, false},
                        Case{"negated above", 1, 0, 1, 0, 0, 0.0, 1.0, 1.0, true},
                        Case{"negated lower", 1, 1, 0, 0, 0, -1.0, 0.0, 1.0, false},
                        Case{"skipped", 0, 1, 0, 1, 0, -1.0, 0.0, 1.0, false}}) {
    TearDown();
    simplex_stat_init(env.sys, &stat);
    stat.slot = 1;
    stat.skip_objbounds = k.skip;
    make({{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}}, {-1, -1}, {ZLM_BK_UP, ZLM_BK_UP},
         {-inf, -inf}, {4, 6}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {inf, inf});
    par.objsense = k.sense;
    par.objbound_lo_on = k.loon;
    par.objbound_lo = k.lo;
    par.objbound_up_on = k.upon;
    par.objbound_up = k.up;
    objscale = k.scale;
    solsta = 2;
    iterate(k.perturb);
    EXPECT_EQ(buc, (std::vector<double>{4, 6})) << k.what;
    EXPECT_EQ(blx, (std::vector<double>{0, 0})) << k.what;
    if (!k.hit) {
      expect_optimum({1.6, 1.2}, {-0.4, -0.2});
      EXPECT_EQ(stat.objbound_hit_lo + stat.objbound_hit_up, 0) << k.what;
      continue;
    }
    EXPECT_EQ(stat.trmcode, 15) << k.what;
    EXPECT_EQ(prosta, 2) << k.what;
    EXPECT_EQ(solsta, 2) << k.what;
    EXPECT_EQ(stat.objbound_hit_lo, k.sense ? 0 : 1) << k.what;
    EXPECT_EQ(stat.objbound_hit_up, k.sense ? 1 : 0) << k.what;
    const double x1 = xx[0], x2 = xx[1];
    EXPECT_LT(-x1 - x2, -1.0) << k.what;
    EXPECT_GE(std::min(x1, x2), -1e-9) << k.what;
    EXPECT_LE(x1 + 2 * x2, 4 + 1e-9) << k.what;
    EXPECT_LE(3 * x1 + x2, 6 + 1e-9) << k.what;
    EXPECT_NEAR(xc[0], x1 + 2 * x2, 1e-9) << k.what;
  }
}

TEST_F(IterateFixture, IterationLimitStopsBeforeAStepAndPerturbedBoundsComeBack)
{
  const auto problem = [this] {
    make({{{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}}, {-1, -1}, {ZLM_BK_UP, ZLM_BK_UP},
         {-inf, -inf}, {4, 6}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {inf, inf});
  };
  problem();
  par.maxiter[1] = 7;
  stat.iter[1] = 7;
  const std::vector<int32_t> keys = skx;
  iterate(1);
  EXPECT_EQ(stat.trmcode, 2);
  EXPECT_EQ(solsta, 0);
  EXPECT_EQ(skx, keys);
  EXPECT_EQ(buc, (std::vector<double>{4, 6}));
  // A perturbed run ends optimal at x = (1.6, 1.2) with the bounds exactly
  // as given.
  TearDown();
  stat.trmcode = 0;
  stat.iter[1] = 0;
  par.maxiter[1] = 1000;
  problem();
  const std::vector<double> lc = blc, uc = buc, lx = blx, ux = bux;
  iterate(1);
  expect_optimum({1.6, 1.2}, {-0.4, -0.2});
  EXPECT_EQ(blc, lc);
  EXPECT_EQ(buc, uc);
  EXPECT_EQ(blx, lx);
  EXPECT_EQ(bux, ux);
}

// A seeded wide problem with a planted ray, rows and columns scaled by
// powers of ten from 1e-4 to 1e4: two columns a and -a of costs -2 and 1
// that move together, and a start of m items basic at random.
struct ScaledRayProblem {
  Problem p;
  std::vector<int32_t> skc, skx;
};

ScaledRayProblem scaled_ray(uint32_t seed, bool boxed)
{
  ScaledRayProblem r;
  Problem &p = r.p;
  p = wide(20, 60, seed, boxed);
  const int32_t m = p.numcon, n = p.numvar + 2;
  for (int32_t k = 0; k < 2; ++k) {
    for (int32_t i : {1 + static_cast<int32_t>(seed % 5), 7, 11}) {
      p.asubi.push_back(i);
      p.asubj.push_back(p.numvar + k);
      p.aval.push_back((k == 0 ? 1.0 : -1.0) * (1.0 + 0.1 * i));
    }
    p.c.push_back(k == 0 ? -2.0 : 1.0);
    p.bkx.push_back(ZLM_BK_LO);
    p.blx.push_back(0.0);
    p.bux.push_back(0.0);
  }
  p.numvar = n;
  std::mt19937 rng(7 * seed + (boxed ? 3 : 2));
  std::uniform_int_distribution<int32_t> decade(-4, 4);
  std::vector<double> rs(m), cs(n);
  for (double &v : rs) v = std::pow(10.0, decade(rng));
  for (double &v : cs) v = std::pow(10.0, decade(rng));
  for (size_t t = 0; t < p.aval.size(); ++t) p.aval[t] *= rs[p.asubi[t]] * cs[p.asubj[t]];
  for (int32_t i = 0; i < m; ++i) {
    p.blc[i] *= rs[i];
    p.buc[i] *= rs[i];
  }
  for (int32_t j = 0; j < n; ++j) {
    p.c[j] *= cs[j];
    p.blx[j] /= cs[j];
    p.bux[j] /= cs[j];
  }
  r.skc.assign(m, ZLM_SK_LOW);
  r.skx.assign(n, ZLM_SK_LOW);
  std::vector<int32_t> items(m + n);
  for (int32_t k = 0; k < m + n; ++k) items[k] = k;
  std::shuffle(items.begin(), items.end(), rng);
  for (int32_t t = 0; t < m; ++t)
    (items[t] < m ? r.skc[items[t]] : r.skx[items[t] - m]) = ZLM_SK_BAS;
  return r;
}

// The ray the primal simplex finds on a badly scaled problem is judged on
// the problem as given column by column: the solve's rounding on a column
// it leaves alone is dropped and each row is held to its own terms (1.9e-9
// on a column of bound 3e4 once refused the ray of seed 24 from its hot
// start; the finish from that basis then ended without an answer, trmcode
// 7). Every run, from the
// random start and cold, ends with the ray as the checker sees it: A xx =
// xc in the recession cone of the bounds to rounding of the largest
// coefficient, and c'xx < 0.
TEST(PsimplexRun, RaysOfScaledProblemsHoldOnTheProblemAsGiven)
{
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    for (bool boxed : {false, true}) {
      const ScaledRayProblem r = scaled_ray(seed, boxed);
      double amax = 0.0;
      for (double v : r.p.aval) amax = std::max(amax, std::fabs(v));
      for (bool hot : {true, false}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + (boxed ? " boxed" : "") +
                     (hot ? " hot" : " cold"));
        const Outcome o = hot ? solve(r.p, -1, 1, &r.skc, &r.skx) : solve(r.p, -1, 1);
        EXPECT_EQ(o.trmcode, 0);
        ASSERT_EQ(o.sol.solsta, 6);
        EXPECT_EQ(o.sol.prosta, 5);
        const zolmatest::Check k = zolmatest::check(r.p, o.sol, 0.0, 1e-9);
        EXPECT_LT(k.pobj, 0.0);
        EXPECT_LE(k.pviol, 1e-15 * amax);
        // The statuses of the basis the ray was found on: numcon basic
        // items, the nonbasic columns the ray moves superbasic, no item
        // superbasic that it leaves in place.
        int32_t basic = 0;
        for (int32_t t = 0; t < r.p.numcon + r.p.numvar; ++t) {
          const bool row = t < r.p.numcon;
          const int32_t sk = row ? o.skc[t] : o.skx[t - r.p.numcon];
          const double v = row ? o.sol.xc[t] : o.sol.xx[t - r.p.numcon];
          basic += sk == ZLM_SK_BAS;
          EXPECT_NE(sk, ZLM_SK_UNK) << t;
          if (sk == ZLM_SK_SUPBAS) EXPECT_NE(v, 0.0) << t;
          if (!row && sk != ZLM_SK_BAS && v != 0.0) EXPECT_EQ(sk, ZLM_SK_SUPBAS) << t;
        }
        EXPECT_EQ(basic, r.p.numcon);
      }
    }
  }
}

// A ray that moves a nonbasic row keeps the statuses of its basis too, that
// row superbasic: min x1 with x1 free and the row x1 <= 5 at its bound, x1
// basic, lets the row's activity enter downwards without end (every status
// was once written unknown for it, and the heading left out).
TEST(PsimplexRun, RayThatMovesANonbasicRowMarksItSuperbasic)
{
  Problem p;
  p.numcon = 1;
  p.numvar = 1;
  p.c = {1.0};
  p.bkc = {ZLM_BK_UP};
  p.blc = {-INFINITY};
  p.buc = {5.0};
  p.bkx = {ZLM_BK_FR};
  p.blx = {-INFINITY};
  p.bux = {INFINITY};
  p.asubi = {0};
  p.asubj = {0};
  p.aval = {1.0};
  const std::vector<int32_t> skc{ZLM_SK_UPR}, skx{ZLM_SK_BAS};
  for (const int32_t optimizer : {0, 1}) {
    SCOPED_TRACE("optimizer " + std::to_string(optimizer));
    const Outcome o = solve(p, -1, optimizer, &skc, &skx);
    ASSERT_EQ(o.sol.solsta, 6);
    EXPECT_LT(o.sol.xx[0], 0.0);
    EXPECT_EQ(o.sol.xc[0], o.sol.xx[0]);
    EXPECT_EQ(o.skc[0], ZLM_SK_SUPBAS);
    EXPECT_EQ(o.skx[0], ZLM_SK_BAS);
    EXPECT_EQ(o.basis[0], 1);  // the column, after the row
  }
}

}  // namespace
