// The pair reduction of absolute-value rows: the reduced problem of a small
// case written out, the pairs it must leave alone, and the classic simplex
// driver with the reduction against the driver without it on small
// problems, random problems with pairs of every sign pattern, and public
// instances with pairs added, each answer and basis judged by the shared
// checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lo/netlib_fixture.h"
#include "rowproblem.h"
#include "simplex/columns.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexpairreduce.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Builder;
using simplextest::Env;
using simplextest::expect_same;
using simplextest::kInf;
using simplextest::Outcome;
using zolmatest::Problem;
using zolmatest::Solution;

std::vector<std::vector<std::pair<int32_t, double>>> cols_of(const Problem &p)
{
  return simplextest::columns_of(p);
}

simplexprobt view(const Problem &p, const Columns &a, const std::vector<double> *cc = nullptr)
{
  simplexprobt v = simplextest::simplex_problem(p, a.a, p.c.data(), p.cfix);
  if (cc) v.cc = cc->data();
  return v;
}

// One cold run of the driver, with the pair reduction (state 0) or without
// it (2).
Outcome solve(sysenvt *sys, const Problem &p, int32_t state, int32_t optimizer)
{
  const int32_t m = p.numcon, n = p.numvar;
  Columns a(sys, m, cols_of(p));
  const simplexprobt prob = view(p, a);
  Outcome r;
  r.sol = simplextest::zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  r.basis.assign(std::max(m, 1), -1);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, r.basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = optimizer;
  par.pairreduce_state = state;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  simplex_optimize(sys, &par, &stat, &prob, 0, &sol);
  r.trmcode = stat.trmcode;
  r.sol.prosta = sol.prosta;
  r.sol.solsta = sol.solsta;
  return r;
}

// The pair t + y >= 1, t - y >= -1 (t >= |y - 1|, t free with cost 2, y in
// [0, 3] without cost) beside y + x >= 2.5 and x in [0, 1] with cost 1.
// The optimum is x = 1, y = 1.5, t = 0.5 (objective 2): the second row of
// the pair is tight with dual 2, the first is basic.
Problem absolute_value()
{
  Builder b;
  const int32_t r0 = b.row(ZLM_BK_LO, 2.5, kInf), r1 = b.row(ZLM_BK_LO, 1, kInf),
                r2 = b.row(ZLM_BK_LO, -1, kInf);
  const int32_t x = b.var(ZLM_BK_RA, 0, 1, 1), t = b.var(ZLM_BK_FR, -kInf, kInf, 2),
                y = b.var(ZLM_BK_RA, 0, 3, 0);
  b.a(r0, y, 1), b.a(r0, x, 1);
  b.a(r1, t, 1), b.a(r1, y, 1);
  b.a(r2, t, 1), b.a(r2, y, -1);
  return b.p;
}

TEST(PairReduction, BuildsThePartsOfTheSplitColumn)
{
  Env env;
  const Problem p = absolute_value();
  Columns a(env.sys, p.numcon, cols_of(p));
  const simplexprobt prob = view(p, a);
  simplexparamt par;
  simplex_default_settings(&par);
  pairreducet rec;
  ASSERT_EQ(simplex_pairreduce(env.sys, &par, &prob, &rec), 1);
  EXPECT_EQ(simplex_pairclass1(p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(),
                               p.c.data(), 1, 2, 1, 2, 1, 1, 1, -1),
            4);
  ASSERT_EQ(rec.npairs, 1);
  EXPECT_EQ(rec.rm, 1);
  EXPECT_EQ(rec.rn, 3);
  EXPECT_EQ(rec.rowmap, (std::vector<int32_t>{0, -6, -7}));
  EXPECT_EQ(rec.colmap, (std::vector<int32_t>{0, 3, 1}));
  // The row y + x >= 2.5 holds -z + x >= 1.5 (z = 1 - y = f + g).
  EXPECT_DOUBLE_EQ(rec.blc[0], 1.5);
  const int32_t f = 1, g = 2;
  EXPECT_EQ(rec.c, (std::vector<double>{1, 2, -2}));
  EXPECT_EQ(rec.bkx[f], ZLM_BK_RA);
  EXPECT_DOUBLE_EQ(rec.blx[f], 0.0);
  EXPECT_DOUBLE_EQ(rec.bux[f], 1.0);
  EXPECT_EQ(rec.bkx[g], ZLM_BK_RA);
  EXPECT_DOUBLE_EQ(rec.blx[g], -2.0);
  EXPECT_DOUBLE_EQ(rec.bux[g], 0.0);
  for (int32_t h : {f, g}) {
    ASSERT_EQ(rec.cend[h] - rec.cbeg[h], 1);
    EXPECT_EQ(rec.cidx[rec.cbeg[h]], 0);
    EXPECT_DOUBLE_EQ(rec.cval[rec.cbeg[h]], -1.0);
  }
}

TEST(PairReduction, LeavesOtherPairsAlone)
{
  // Each case changes the pair of absolute_value() once.
  Env env;
  struct Case {
    const char *name;
    void (*change)(Problem &, std::vector<double> &);
    int32_t state = 0;
  };
  const Case cases[] = {
      {"right-hand sides differ", [](Problem &p, std::vector<double> &) { p.blc[2] = -1.5; }},
      {"t in a third row",
       [](Problem &p, std::vector<double> &) {
         p.asubi.push_back(0), p.asubj.push_back(1), p.aval.push_back(1.0);
       }},
      {"t with a negative cost", [](Problem &p, std::vector<double> &) { p.c[1] = -2; }},
      {"t without cost", [](Problem &p, std::vector<double> &) { p.c[1] = 0; }},
      {"y with a cost", [](Problem &p, std::vector<double> &) { p.c[2] = 1; }},
      {"t with a lower bound not 0",
       [](Problem &p, std::vector<double> &) { p.bkx[1] = ZLM_BK_LO, p.blx[1] = 1; }},
      {"y fixed", [](Problem &p, std::vector<double> &) { p.bkx[2] = ZLM_BK_FX, p.bux[2] = 0; }},
      {"a cost on a row's activity", [](Problem &, std::vector<double> &cc) { cc[1] = 1; }},
      {"a third duplicate row",
       [](Problem &p, std::vector<double> &) {
         p.bkc.push_back(ZLM_BK_LO), p.blc.push_back(-1), p.buc.push_back(kInf), ++p.numcon;
         p.asubi.insert(p.asubi.end(), {3, 3}), p.asubj.insert(p.asubj.end(), {1, 2});
         p.aval.insert(p.aval.end(), {1, -1});
       }},
      {"switched off", [](Problem &, std::vector<double> &) {}, 2},
  };
  for (const Case &c : cases) {
    Problem p = absolute_value();
    std::vector<double> cc(p.numcon + 1, 0.0);
    c.change(p, cc);
    Columns a(env.sys, p.numcon, cols_of(p));
    const simplexprobt prob = view(p, a, &cc);
    simplexparamt par;
    simplex_default_settings(&par);
    par.pairreduce_state = c.state;
    pairreducet rec;
    EXPECT_EQ(simplex_pairreduce(env.sys, &par, &prob, &rec), 0) << c.name;
    EXPECT_EQ(rec.applied, 0) << c.name;
  }
}

TEST(PairReduction, DriverRecoversTheSplitRows)
{
  // Without the reverse map the removed rows and t would keep their values
  // from before the run and y would take its positive part's value.
  Env env;
  const Problem p = absolute_value();
  for (int32_t optimizer : {0, 1, 2}) {
    const std::string what = "optimizer " + std::to_string(optimizer);
    const Outcome direct = solve(env.sys, p, 2, optimizer);
    const Outcome r = solve(env.sys, p, 0, optimizer);
    ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    expect_same(p, direct, r, what, 1e-9);
    EXPECT_NEAR(r.sol.xx[0], 1.0, 1e-9) << what;
    EXPECT_NEAR(r.sol.xx[1], 0.5, 1e-9) << what;
    EXPECT_NEAR(r.sol.xx[2], 1.5, 1e-9) << what;
    EXPECT_NEAR(r.sol.xc[1], 2.0, 1e-9) << what;
    EXPECT_NEAR(r.sol.xc[2], -1.0, 1e-9) << what;
    EXPECT_EQ(r.skc[1], ZLM_SK_BAS) << what;
    EXPECT_EQ(r.skc[2], ZLM_SK_LOW) << what;
    EXPECT_EQ(r.skx[1], ZLM_SK_BAS) << what;
    EXPECT_EQ(r.skx[2], ZLM_SK_BAS) << what;
    EXPECT_NEAR(r.sol.y[1], 0.0, 1e-9) << what;
    EXPECT_NEAR(r.sol.y[2], 2.0, 1e-9) << what;
    EXPECT_NEAR(r.sol.y[0], 2.0, 1e-9) << what;
    EXPECT_EQ(r.skx[0], ZLM_SK_UPR) << what;
  }
}

// The driver's pre-reduction stands the reduced problem and its solution
// arrays in for the caller's, once; the reduced run's answer restored into
// the caller's arrays is the answer of the plain run.
TEST(PairReduction, PreReductionStandsInAndIsRestored)
{
  Env env;
  const Problem p = absolute_value();
  const int32_t m = p.numcon, n = p.numvar;
  Columns a(env.sys, m, cols_of(p));
  const simplexprobt prob = view(p, a);
  for (int32_t optimizer : {0, 1, 2}) {
    const std::string what = "optimizer " + std::to_string(optimizer);
    Outcome r;
    r.sol = simplextest::zero_solution(m, n);
    r.skc.assign(m, 0);
    r.skx.assign(n, 0);
    r.basis.assign(m, -1);
    simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, nullptr);
    simplexparamt par;
    simplex_default_settings(&par);
    par.optimizer = optimizer;
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    simplexprereducet rec;
    const simplexprobt *pp = &prob;
    simplexsolt *sp = &sol;
    ASSERT_EQ(simplex_prereduce(env.sys, &par, &stat, &rec, &pp, &sp), 1) << what;
    EXPECT_EQ(par.pairreduce_state, 2) << what;
    ASSERT_NE(pp, &prob) << what;
    ASSERT_NE(sp, &sol) << what;
    EXPECT_EQ(pp->numcon, 1) << what;
    EXPECT_EQ(pp->numvar, 3) << what;
    // A second offer finds the reduction done.
    const simplexprobt *again = pp;
    simplexsolt *againsol = sp;
    simplexprereducet other;
    EXPECT_EQ(simplex_prereduce(env.sys, &par, &stat, &other, &again, &againsol), 0) << what;
    EXPECT_EQ(again, pp) << what;
    simplex_optimize(env.sys, &par, &stat, pp, 0, sp);
    ASSERT_EQ(stat.trmcode, 0) << what;
    simplex_prerestore(&stat, &par, &rec, &pp, &sp);
    EXPECT_EQ(pp, &prob) << what;
    EXPECT_EQ(sp, &sol) << what;
    EXPECT_TRUE(rec.xc.empty() && rec.pairs.a == nullptr) << what;
    r.trmcode = stat.trmcode;
    r.sol.prosta = sol.prosta;
    r.sol.solsta = sol.solsta;
    int32_t at = 0;
    for (int32_t k = 0; k < m + n && at < m; ++k)
      if ((k < m ? r.skc[k] : r.skx[k - m]) == ZLM_SK_BAS) r.basis[at++] = k;
    const Outcome direct = solve(env.sys, p, 2, optimizer);
    ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    expect_same(p, direct, r, what, 1e-9);
    EXPECT_NEAR(sol.primobj, 2.0, 1e-9) << what;
  }
}

// When the pre-reduction leaves the problem as it is, and what it makes of
// the switch.
TEST(PairReduction, PreReductionLeavesAlone)
{
  Env env;
  const Problem p = absolute_value();
  const int32_t m = p.numcon, n = p.numvar;
  Columns a(env.sys, m, cols_of(p));
  struct Case {
    const char *name;
    int32_t state, trmcode, numcon, numvar;
    bool noduals;
    int32_t stateafter;
  };
  const Case cases[] = {
      {"switched off", 2, 0, m, n, false, 2},   {"response set", 0, 5, m, n, false, 2},
      {"no constraints", 0, 0, 0, n, false, 2}, {"no variables", 0, 0, m, 0, false, 2},
      {"no dual arrays", 0, 0, m, n, true, 0},
  };
  for (const Case &c : cases) {
    simplexprobt prob = view(p, a);
    prob.numcon = c.numcon;
    prob.numvar = c.numvar;
    zolmatest::Solution z = simplextest::zero_solution(m, n);
    std::vector<int32_t> skc(m, 0), skx(n, 0);
    simplexsolt sol = simplextest::solution_record(skc, skx, z, nullptr);
    if (c.noduals) sol.y = nullptr;
    simplexparamt par;
    simplex_default_settings(&par);
    par.pairreduce_state = c.state;
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    stat.trmcode = c.trmcode;
    simplexprereducet rec;
    const simplexprobt *pp = &prob;
    simplexsolt *sp = &sol;
    EXPECT_EQ(simplex_prereduce(env.sys, &par, &stat, &rec, &pp, &sp), 0) << c.name;
    EXPECT_EQ(pp, &prob) << c.name;
    EXPECT_EQ(sp, &sol) << c.name;
    EXPECT_EQ(par.pairreduce_state, c.stateafter) << c.name;
    // Nothing to undo.
    simplex_prerestore(&stat, &par, &rec, &pp, &sp);
    EXPECT_EQ(pp, &prob) << c.name;
    EXPECT_EQ(sp, &sol) << c.name;
  }
}

TEST(PairReduction, ReverseStepWritesWhatTheStatusHolds)
{
  // A certificate of primal infeasibility carries duals only, one of dual
  // infeasibility a primal direction only; without an applied reduction
  // nothing is written.
  Env env;
  const Problem p = absolute_value();
  Columns a(env.sys, p.numcon, cols_of(p));
  const simplexprobt prob = view(p, a);
  simplexparamt par;
  simplex_default_settings(&par);
  pairreducet rec;
  ASSERT_EQ(simplex_pairreduce(env.sys, &par, &prob, &rec), 1);
  struct Case {
    int32_t solsta;
    bool applied, primal, dual;
  };
  for (const Case &c : {Case{1, true, true, true}, Case{5, true, false, true},
                        Case{6, true, true, false}, Case{1, false, false, false}}) {
    const int32_t rm = rec.rm, rn = rec.rn;
    std::vector<int32_t> rskc(rm, ZLM_SK_BAS), rskx(rn, ZLM_SK_LOW);
    Solution rv = simplextest::zero_solution(rm, rn);
    rv.xx = {1.0, 0.5, 0.0};
    rv.slx = {0.0, 0.0, 2.0};
    simplexsolt red = simplextest::solution_record(rskc, rskx, rv, nullptr);
    red.solsta = c.solsta;
    rskx[1] = ZLM_SK_BAS;
    std::vector<int32_t> skc(p.numcon, -1), skx(p.numvar, -1);
    Solution full = simplextest::zero_solution(p.numcon, p.numvar);
    for (auto *v : {&full.xc, &full.xx, &full.y, &full.slc, &full.suc, &full.slx, &full.sux})
      std::fill(v->begin(), v->end(), -7.0);
    simplexsolt out = simplextest::solution_record(skc, skx, full, nullptr);
    rec.applied = c.applied ? 1 : 0;
    simplex_undo_reduction(&rec, &prob, &red, &out);
    const std::string what = "solsta " + std::to_string(c.solsta);
    for (int32_t i = 0; i < p.numcon; ++i) {
      EXPECT_EQ(skc[i] != -1, c.primal) << what << " row " << i;
      EXPECT_EQ(full.xc[i] != -7.0, c.primal) << what << " row " << i;
      EXPECT_EQ(full.y[i] != -7.0, c.dual) << what << " row " << i;
    }
    for (int32_t j = 0; j < p.numvar; ++j) {
      EXPECT_EQ(skx[j] != -1, c.primal) << what << " column " << j;
      EXPECT_EQ(full.xx[j] != -7.0, c.primal) << what << " column " << j;
      EXPECT_EQ(full.slx[j] != -7.0, c.dual) << what << " column " << j;
    }
    if (c.solsta == 1 && c.applied) {
      // f = 0.5 basic: y = 1 - 0.5, t = 0.5 on the tight row t + y >= 1.
      EXPECT_DOUBLE_EQ(full.xx[2], 0.5);
      EXPECT_DOUBLE_EQ(full.xx[1], 0.5);
      EXPECT_EQ(skc[1], ZLM_SK_LOW);
      EXPECT_EQ(skc[2], ZLM_SK_BAS);
      EXPECT_DOUBLE_EQ(full.y[1], 2.0);
    }
  }
}

TEST(PairReduction, NegativeCostOfTStaysUnbounded)
{
  // t >= |y - 1| with cost -2 on t is unbounded; its split parts are
  // bounded (f - g <= 3), so the reduced problem would answer optimal.
  Env env;
  Problem p = absolute_value();
  p.c[1] = -2.0;
  for (int32_t optimizer : {1, 2}) {
    const Outcome direct = solve(env.sys, p, 2, optimizer);
    ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
    expect_same(p, direct, solve(env.sys, p, 0, optimizer),
                "optimizer " + std::to_string(optimizer));
  }
}

// Appends a pair t >= |M y - R| (R of either sign) for column y, which
// loses its cost, in one of the four sign patterns (each row multiplied by
// 1 or -1, in either order), with t free or at least 0 and cost ct.
void add_pair(Builder &b, int32_t y, double mcoef, double rhs, int32_t pattern, double ct,
              bool tfree)
{
  b.p.c[y] = 0.0;
  const int32_t t = tfree ? b.var(ZLM_BK_FR, -kInf, kInf, ct) : b.var(ZLM_BK_LO, 0, kInf, ct);
  // t + M y >= R and t - M y >= -R.
  struct Form {
    double tc, yc, r;
  } forms[2] = {{1, mcoef, rhs}, {1, -mcoef, -rhs}};
  if (pattern & 4) std::swap(forms[0], forms[1]);
  for (int32_t k = 0; k < 2; ++k) {
    const Form &fm = forms[k];
    const bool flip = (pattern >> k) & 1;
    const int32_t r = flip ? b.row(ZLM_BK_UP, -kInf, -fm.r) : b.row(ZLM_BK_LO, fm.r, kInf);
    const double s = flip ? -1.0 : 1.0;
    b.a(r, t, s * fm.tc);
    b.a(r, y, s * fm.yc);
  }
}

int32_t pairs_reduced(sysenvt *sys, const Problem &p)
{
  Columns a(sys, p.numcon, cols_of(p));
  const simplexprobt prob = view(p, a);
  simplexparamt par;
  simplex_default_settings(&par);
  pairreducet rec;
  simplex_pairreduce(sys, &par, &prob, &rec);
  return rec.npairs;
}

// The coefficient of (row, column) in the problem's triplets.
double coef(const Problem &p, int32_t i, int32_t j)
{
  for (size_t e = 0; e < p.aval.size(); ++e)
    if (p.asubi[e] == i && p.asubj[e] == j) return p.aval[e];
  return 0.0;
}

TEST(PairReduction, ReducesEverySignPattern)
{
  // y + x >= 2.5 with x in [0, 1] at cost 1, beside t >= |M y - R| in each
  // of its row forms for R of both signs: codes 1 to 4 for R > 0, 5 to 8
  // (the same split with G negated) for R < 0, both for R = 0. Each
  // pattern must be found, reduced and give back the direct optimum with a
  // valid basis.
  Env env;
  struct Case {
    int32_t pattern;
    double rhs;
    int32_t code;
  };
  // A pattern's bits 0 and 1 turn its rows into UP rows, bit 2 swaps them.
  const Case cases[] = {{3, 1.0, 1},  {2, 1.0, 2},  {5, 1.0, 2},  {1, 1.0, 3},
                        {6, 1.0, 3},  {0, 1.0, 4},  {3, -1.0, 5}, {2, -1.0, 6},
                        {5, -1.0, 6}, {1, -1.0, 7}, {6, -1.0, 7}, {0, -1.0, 8},
                        {4, -1.0, 8}, {7, -1.0, 5}, {3, 0.0, 1},  {0, 0.0, 4}};
  bool seen[9] = {};
  for (const Case &c : cases) {
    for (double mcoef : {1.0, 2.0}) {
      for (bool tfree : {true, false}) {
        Builder b;
        const int32_t r0 = b.row(ZLM_BK_LO, 2.5, kInf);
        const int32_t x = b.var(ZLM_BK_RA, 0, 1, 1), y = b.var(ZLM_BK_RA, -4, 4, 0);
        b.a(r0, y, 1), b.a(r0, x, 1);
        add_pair(b, y, mcoef, c.rhs, c.pattern, 1.5, tfree);
        const Problem &p = b.p;
        const int32_t t = 2, r1 = 1, r2 = 2;
        const std::string what = "pattern " + std::to_string(c.pattern) + " rhs " +
                                 std::to_string(c.rhs) + " M " + std::to_string(mcoef) +
                                 (tfree ? " t free" : " t >= 0");
        const double pc = coef(p, r1, t), qc = coef(p, r2, t), bc = coef(p, r1, y),
                     dc = coef(p, r2, y);
        const int32_t c1 =
            simplex_pairclass1(p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(),
                               p.c.data(), r1, r2, t, y, pc, qc, bc, dc);
        const int32_t c2 =
            simplex_pairclass2(p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(),
                               p.c.data(), r1, r2, t, y, pc, qc, bc, dc);
        EXPECT_EQ(c.code <= 4 ? c1 : c2, c.code) << what;
        // With right-hand sides 0 both families match; the first is taken.
        EXPECT_EQ(c.code <= 4 ? c2 : c1, c.rhs == 0.0 ? c.code + 4 : 0) << what;
        seen[c.code] = true;
        EXPECT_EQ(pairs_reduced(env.sys, p), 1) << what;
        for (int32_t optimizer : {0, 1, 2}) {
          const Outcome direct = solve(env.sys, p, 2, optimizer);
          ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
          const Outcome r = solve(env.sys, p, 0, optimizer);
          expect_same(p, direct, r, what + " optimizer " + std::to_string(optimizer), 1e-9);
          // t >= |M y - R| is tight at the optimum.
          EXPECT_NEAR(r.sol.xx[t], std::fabs(mcoef * r.sol.xx[y] - c.rhs), 1e-9) << what;
        }
      }
    }
  }
  for (int32_t code = 1; code <= 8; ++code) EXPECT_TRUE(seen[code]) << code;
}

TEST(PairReduction, RandomProblemsWithPairsMatchTheDirectSolve)
{
  Env env;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int32_t reduced = 0, optimal = 0, certificates = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Builder b;
    b.p = simplextest::random_problem(seed, 3 + seed % 5, 4 + seed % 6);
    const int32_t n0 = b.p.numvar;
    for (int32_t y = 0; y < n0; y += 2) {
      if (b.p.bkx[y] == ZLM_BK_FX) continue;
      const double mcoef = (seed % 3 == 0) ? 1.0 : 0.5 + std::fabs(u(gen));
      add_pair(b, y, mcoef, std::round(4.0 * u(gen)) / 2.0, static_cast<int32_t>(gen() % 8),
               0.25 + std::fabs(u(gen)), gen() % 2 == 0);
    }
    reduced += pairs_reduced(env.sys, b.p) > 0;
    for (int32_t optimizer : {1, 2}) {
      const std::string what =
          "seed " + std::to_string(seed) + " optimizer " + std::to_string(optimizer);
      const Outcome direct = solve(env.sys, b.p, 2, optimizer);
      if (direct.trmcode != 0) continue;
      optimal += direct.sol.solsta == ZLM_SOL_STA_OPTIMAL;
      certificates += direct.sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ||
                      direct.sol.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER;
      expect_same(b.p, direct, solve(env.sys, b.p, 0, optimizer), what);
    }
  }
  EXPECT_GT(reduced, 40);
  EXPECT_GT(optimal, 40);
  EXPECT_GT(certificates, 5);
}

// Public instances with a pair added for every tenth column that has no
// fixed bound (its cost moved onto its t): the published problem's
// optimum changes, so the reduced run is judged against the direct one.
class PairReductionNetlib : public ::testing::TestWithParam<lotest::Instance> {};

TEST_P(PairReductionNetlib, ReachesTheDirectOptimumWithABasis)
{
  Env env;
  ZLMenv_t zenv = nullptr;
  ASSERT_EQ(ZLM_makeenv(&zenv, nullptr), 0);
  ZLMtask_t task = lotest::readinstance(zenv, GetParam().file);
  Builder b;
  b.p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
  const int32_t n0 = b.p.numvar;
  for (int32_t y = 0, k = 0; y < n0; y += 10, ++k)
    if (b.p.bkx[y] != ZLM_BK_FX)
      add_pair(b, y, 1.0 + (k % 3), 0.5 * (k % 5) - 0.5, k % 8, 1.0 + std::fabs(b.p.c[y]),
               k % 4 != 0);
  // The added columns are continuous, as the file's own are.
  if (!b.p.vartype.empty()) b.p.vartype.resize(b.p.numvar, ZLM_VAR_TYPE_CONT);
  const int32_t pairs = pairs_reduced(env.sys, b.p);
  EXPECT_GT(pairs, 0);
  std::printf("%s: %d pairs reduced\n", GetParam().file, pairs);
  for (int32_t optimizer : {1, 2}) {
    const Outcome direct = solve(env.sys, b.p, 2, optimizer);
    ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
    expect_same(b.p, direct, solve(env.sys, b.p, 0, optimizer),
                std::string(GetParam().file) + " optimizer " + std::to_string(optimizer), 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Small, PairReductionNetlib,
                         ::testing::Values(lotest::kNetlib[0], lotest::kNetlib[1],
                                           lotest::kNetlib[2], lotest::kNetlib[5]),
                         lotest::instancename);

}  // namespace
