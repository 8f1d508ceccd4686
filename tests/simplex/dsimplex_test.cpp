// The classic dual simplex on small named problems with known answers and on
// public Netlib instances, each result judged by the shared checker and the
// basis check.
#include "simplex/dsimplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "columns.h"
#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "rowproblem.h"
#include "simplex/psimplex.h"
#include "simplex/simplexdriver.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::make;
using simplextest::read;
using simplextest::Row;
using zolmatest::Problem;
using zolmatest::Solution;

// A problem of the checker's form handed to the dual simplex.
struct Outcome {
  Solution sol;
  std::vector<int32_t> skc, skx, basis;
  int32_t trmcode = -1;
  int32_t iterations = 0;
  int32_t slot = -1;  // the simplex that ran: 1 primal, 2 dual
};

// Solves from the slack basis, or from the basis of the given status keys.
// The variant: 2 the dual simplex, 1 the primal simplex, 0 the driver's
// choice.
// The optimizer runs in optenv when given.
Outcome solve(const Problem &p, const std::vector<int32_t> *skc = nullptr,
              const std::vector<int32_t> *skx = nullptr, int32_t optimizer = 2,
              sysenvt *optenv = nullptr, const simplexparamt *settings = nullptr,
              simplexprogressf progress = nullptr, void *progresshandle = nullptr,
              const Solution *start = nullptr)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(sys, nullptr);
  const int32_t m = p.numcon, n = p.numvar;
  const std::vector<std::vector<std::pair<int32_t, double>>> cols = simplextest::columns_of(p);
  std::vector<int64_t> begin(n), end(n);
  std::vector<int32_t> index;
  std::vector<double> value;
  for (int32_t j = 0; j < n; ++j) {
    begin[j] = static_cast<int64_t>(index.size());
    for (const auto &[i, v] : cols[j]) {
      index.push_back(i);
      value.push_back(v);
    }
    end[j] = static_cast<int64_t>(index.size());
  }
  index.push_back(0);
  value.push_back(0.0);
  begin.push_back(0);
  end.push_back(0);
  spmatt *a = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                               static_cast<int64_t>(index.size()), begin.data(), end.data(),
                               index.data(), value.data());
  std::vector<double> c(p.c);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  for (double &v : c) v *= sgn;
  simplexprobt prob = simplextest::simplex_problem(p, a, c.data(), sgn * p.cfix);
  Outcome r;
  Solution &s = r.sol;
  s = simplextest::zero_solution(m, n);
  if (start) {
    // The values and duals of a start besides its status keys.
    s.xc = start->xc;
    s.xx = start->xx;
    s.y = start->y;
    s.slc = start->slc;
    s.suc = start->suc;
    s.slx = start->slx;
    s.sux = start->sux;
  }
  r.skc = skc ? *skc : std::vector<int32_t>(m, 0);
  r.skx = skx ? *skx : std::vector<int32_t>(n, 0);
  r.basis.assign(m, 0);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, s, r.basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  // The engines on the problem as given unless the settings say otherwise
  // (the driver's presolve has tests of its own).
  par.presolveuse = 0;
  if (settings) par = *settings;
  par.optimizer = optimizer;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  stat.progress = progress;
  stat.progresshandle = progresshandle;
  simplex_optimize(optenv ? optenv : sys, &par, &stat, &prob, skc ? 1 : 0, &sol);
  s.prosta = sol.prosta;
  s.solsta = sol.solsta;
  r.trmcode = stat.trmcode;
  r.iterations = stat.iter[2];
  r.slot = stat.slot;
  spmat_destroy(&a);
  sysenv_destroy(&sys);
  return r;
}

void expect_optimal(const Problem &p, const Outcome &r, double optimum, const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, 1) << what << " trmcode " << r.trmcode;
  EXPECT_EQ(r.sol.prosta, 1) << what;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  std::printf("%s: %d iterations, pobj %.12e dobj %.12e pviol %.2e dviol %.2e\n", what.c_str(),
              r.iterations, k.pobj, k.dobj, k.pviol, k.dviol);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-9 * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, 1e-9 * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-9), "") << what;
}

constexpr double kInfB = 1e30;

TEST(DualSimplex, SolvesTheSmallCasesToTheirKnownAnswers)
{
  struct Case {
    const char *name;
    Problem p;
    double optimum;
  };
  const Case cases[] = {
      // min -x1 - x2, x1 + 2x2 <= 4, 3x1 + x2 <= 6, x >= 0: x = (1.6, 1.2).
      {"two rows",
       make(2, {-1, -1},
            {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
            {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB}),
       -2.8},
      // Free variables, a ranged row, a fixed column, an empty row and an
      // empty column with a cost that pushes it to its bound.
      {"free ranged fixed empty",
       make(4, {1, -1, 2, 3},
            {{{{0, 1}, {1, 1}}, ZLM_BK_RA, -2, 3},
             {{{0, 1}, {1, -1}, {2, 1}}, ZLM_BK_FX, 1, 1},
             {{}, ZLM_BK_FR, -kInfB, kInfB}},
            {ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_LO}, {-kInfB, -kInfB, 0.5, -1},
            {kInfB, kInfB, 0.5, kInfB}),
       // x1 + x2 <= 3 binds, x1 - x2 = 0.5: x1 = 1.75, x2 = 1.25; cost
       // 1.75 - 1.25 + 1 - 3 = -1.5.
       -1.5},
      // Beale's cycling example: min -3/4 x4 + 150 x5 - 1/50 x6 + 6 x7 over
      // two degenerate rows and x6 <= 1; the optimum is -1/20.
      {"beale",
       make(4, {-0.75, 150, -0.02, 6},
            {{{{0, 0.25}, {1, -60}, {2, -0.04}, {3, 9}}, ZLM_BK_UP, -kInfB, 0},
             {{{0, 0.5}, {1, -90}, {2, -0.02}, {3, 3}}, ZLM_BK_UP, -kInfB, 0},
             {{{2, 1}}, ZLM_BK_UP, -kInfB, 1}},
            {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_LO}, {0, 0, 0, 0},
            {kInfB, kInfB, kInfB, kInfB}),
       -0.05},
      // x0 + y_i >= i + 1 (i = 0..3) and x0 <= 3.5 with x0 in [0, 10], y in
      // [0, 1], all costs 1: phase one's long step passes the four rows
      // becoming feasible and stops where x0 <= 3.5 would break; the
      // optimum 4 is met by every x0 in [3, 3.5].
      {"phase one long step",
       make(5, {1, 1, 1, 1, 1},
            {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 1, kInfB},
             {{{0, 1}, {2, 1}}, ZLM_BK_LO, 2, kInfB},
             {{{0, 1}, {3, 1}}, ZLM_BK_LO, 3, kInfB},
             {{{0, 1}, {4, 1}}, ZLM_BK_LO, 4, kInfB},
             {{{0, 1}}, ZLM_BK_UP, -kInfB, 3.5}},
            {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA}, {0, 0, 0, 0, 0},
            {10, 1, 1, 1, 1}),
       4.0},
      // Every bound zero: the optimum is the zero point.
      {"homogeneous",
       make(2, {1, 1}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 0}}, {ZLM_BK_LO, ZLM_BK_FR}, {0, 0},
            {kInfB, kInfB}),
       0.0},
      // No rows at all.
      {"no rows", make(2, {1, -1}, {}, {ZLM_BK_LO, ZLM_BK_RA}, {2, -1}, {kInfB, 4}), -2.0},
  };
  for (const Case &c : cases)
    for (int32_t variant : {2, 1}) {
      const Outcome r = solve(c.p, nullptr, nullptr, variant);
      expect_optimal(c.p, r, c.optimum, std::string(c.name) + (variant == 1 ? " primal" : " dual"));
    }
  // The two-row case's vertex and duals.
  const Outcome r = solve(cases[0].p);
  EXPECT_NEAR(r.sol.xx[0], 1.6, 1e-12);
  EXPECT_NEAR(r.sol.xx[1], 1.2, 1e-12);
  EXPECT_NEAR(r.sol.y[0], -0.4, 1e-12);
  EXPECT_NEAR(r.sol.y[1], -0.2, 1e-12);
  EXPECT_EQ(r.skc[0], ZLM_SK_UPR);
  EXPECT_EQ(r.skc[1], ZLM_SK_UPR);
}

TEST(DualSimplex, DriverChoosesBySizeAndStart)
{
  // One row and 200 columns in [0, 1] (the optimum takes ten of the
  // columns of coefficient 1): the primal simplex. x = 0 feasible but not
  // optimal (the two-row case): the primal. Rows violated at the bounds with
  // more rows than twice the columns: the dual.
  std::vector<Row> wide{{{}, ZLM_BK_UP, -kInfB, 10}};
  std::vector<double> c(200, -1.0);
  for (int32_t j = 0; j < 200; ++j) wide[0].entries.push_back({j, 1.0 + j % 3});
  const Problem pw = make(200, c, wide, std::vector<int32_t>(200, ZLM_BK_RA),
                          std::vector<double>(200, 0.0), std::vector<double>(200, 1.0));
  const Problem p2 =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  const Problem pd = make(1, {1},
                          {{{{0, 1}}, ZLM_BK_LO, 1, kInfB},
                           {{{0, 2}}, ZLM_BK_LO, 1, kInfB},
                           {{{0, 3}}, ZLM_BK_LO, 1, kInfB}},
                          {ZLM_BK_LO}, {0}, {kInfB});
  const struct {
    const Problem *p;
    int32_t slot;
    double optimum;
  } cases[] = {{&pw, 1, -10.0}, {&p2, 1, -2.8}, {&pd, 2, 1.0}};
  // The problems themselves, not their duals (the tall one would be
  // dualized).
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.dualize = 1;
  for (const auto &cs : cases) {
    const Outcome r = solve(*cs.p, nullptr, nullptr, 0, nullptr, &par);
    EXPECT_EQ(r.slot, cs.slot) << cs.p->numcon;
    expect_optimal(*cs.p, r, cs.optimum, "driver");
  }
}

TEST(DualSimplex, CertifiesInfeasibleAndUnboundedProblems)
{
  struct Case {
    const char *name;
    Problem p;
    int32_t prosta, solsta;
  };
  const Case cases[] = {
      // x1 + x2 >= 5 with 0 <= x <= 1.
      {"boxed infeasible",
       make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInfB}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0},
            {1, 1}),
       4, 5},
      // x1 - x2 >= 1 and x2 - x1 >= 1 with free variables.
      {"free infeasible",
       make(2, {0, 0},
            {{{{0, 1}, {1, -1}}, ZLM_BK_LO, 1, kInfB}, {{{0, -1}, {1, 1}}, ZLM_BK_LO, 1, kInfB}},
            {ZLM_BK_FR, ZLM_BK_FR}, {-kInfB, -kInfB}, {kInfB, kInfB}),
       4, 5},
      // Crossed bounds on a column.
      {"crossed bounds", make(1, {1}, {{{{0, 1}}, ZLM_BK_LO, 0, kInfB}}, {ZLM_BK_RA}, {2}, {1}), 4,
       5},
      // min -x1 with x1 - x2 <= 1, x >= 0: unbounded along (1, 1).
      {"unbounded",
       make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 1}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInfB, kInfB}),
       5, 6},
      // min -x1 with x1 - x2 <= 0, x >= 0: every bound is zero (the zero
      // point is feasible) and the problem is unbounded along (1, 1).
      {"homogeneous unbounded",
       make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 0}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInfB, kInfB}),
       5, 6},
      // A free column with a cost and no entries.
      {"free empty column", make(1, {1}, {}, {ZLM_BK_FR}, {-kInfB}, {kInfB}), 5, 6},
  };
  // The primal simplex under every select method of its classic iteration
  // (0 the automatic choice), the dual simplex under its own choice.
  struct Variant {
    int32_t optimizer, select;
  };
  const Variant variants[] = {{2, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4},
                              {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}};
  for (const Case &c : cases)
    for (const Variant &v : variants) {
      const int32_t variant = v.optimizer;
      const std::string name = std::string(c.name) + (variant == 1 ? " primal" : " dual") +
                               " select " + std::to_string(v.select);
      simplexparamt par;
      simplex_default_settings(&par);
      par.presolveuse = 0;
      par.select_method[1] = v.select;
      const Outcome r = solve(c.p, nullptr, nullptr, variant, nullptr, &par);
      EXPECT_EQ(r.sol.prosta, c.prosta) << name;
      ASSERT_EQ(r.sol.solsta, c.solsta) << name;
      const zolmatest::Check k = zolmatest::check(c.p, r.sol, 0.0, 1e-9);
      EXPECT_LE(k.pviol, 1e-9) << name;
      EXPECT_LE(k.dviol, 1e-9) << name;
      if (c.solsta == 5)
        EXPECT_GT(k.dobj, 1e-9) << name;
      else
        EXPECT_LT(k.pobj, -1e-9) << name;
      // A Farkas vector found on a basis keeps that basis's statuses, as a
      // ray does: numcon basic items and no unknown one. Crossed bounds
      // prove infeasibility without a basis.
      if (c.solsta == 5 && std::string(c.name) != "crossed bounds") {
        int32_t basic = 0;
        for (int32_t sk : r.skc) {
          basic += sk == ZLM_SK_BAS;
          EXPECT_NE(sk, ZLM_SK_UNK) << name;
        }
        for (int32_t sk : r.skx) {
          basic += sk == ZLM_SK_BAS;
          EXPECT_NE(sk, ZLM_SK_UNK) << name;
        }
        EXPECT_EQ(basic, c.p.numcon) << name;
      }
    }
}

// A real problem made infeasible by a copy of one of its rows that asks for
// more than the row allows: the primal simplex spends many phase-one
// iterations on updated reduced costs before it may conclude, and the
// certificate it returns must hold.
TEST(DualSimplex, HomogeneousProblemBelowTheObjectiveLimitStopsAtTheZeroPoint)
{
  // min x1 + x2 with x1 - x2 <= 0 and a lower objective limit 1 above every
  // value the zero point can reach: the primal entry stops with the limit's
  // code and the zero point as a primal feasible (not optimal) solution.
  const Problem p = make(2, {1, 1}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 0}},
                         {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.objbound_lo_on = 1;
  par.objbound_lo = 1.0;
  const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, &par);
  EXPECT_EQ(r.trmcode, 15);
  EXPECT_EQ(r.sol.solsta, 2);
  EXPECT_EQ(r.sol.xx, (std::vector<double>{0, 0}));
  EXPECT_EQ(r.skx, (std::vector<int32_t>{ZLM_SK_LOW, ZLM_SK_LOW}));
}

TEST(DualSimplex, CertifiesANetlibProblemMadeInfeasible)
{
  for (const char *name : {"e226", "scfxm1"}) {
    Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    int32_t row = -1;
    for (int32_t i = 0; i < p.numcon && row < 0; ++i) {
      if (p.bkc[i] != ZLM_BK_UP && p.bkc[i] != ZLM_BK_FX && p.bkc[i] != ZLM_BK_RA) continue;
      int32_t entries = 0;
      for (int32_t t : p.asubi) entries += t == i;
      if (entries >= 3) row = i;
    }
    ASSERT_GE(row, 0) << name;
    const size_t count = p.asubi.size();
    for (size_t t = 0; t < count; ++t)
      if (p.asubi[t] == row) {
        p.asubi.push_back(p.numcon);
        p.asubj.push_back(p.asubj[t]);
        p.aval.push_back(p.aval[t]);
      }
    p.bkc.push_back(ZLM_BK_LO);
    p.blc.push_back(p.buc[row] + 1.0 + std::fabs(p.buc[row]));
    p.buc.push_back(kInfB);
    ++p.numcon;
    for (int32_t variant : {1, 2}) {
      const std::string label = std::string(name) + (variant == 1 ? " primal" : " dual");
      const Outcome r = solve(p, nullptr, nullptr, variant);
      EXPECT_EQ(r.sol.prosta, 4) << label;
      ASSERT_EQ(r.sol.solsta, 5) << label;
      const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-9);
      EXPECT_LE(k.dviol, 1e-9) << label;
      EXPECT_GT(k.dobj, 1e-9) << label;
    }
  }
}

TEST(DualSimplex, RefusedAllocationsEndInTheSpaceCodeAndLeakNothing)
{
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  for (int32_t variant : {2, 1}) {
    int32_t refused = 0;
    bool solved = false;
    for (int64_t limit = 0; limit < 400 && !solved; ++limit) {
      sysenvt *tight = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (!tight) continue;
      const Outcome r = solve(p, nullptr, nullptr, variant, tight);
      if (r.sol.solsta == 1) {
        solved = true;
        expect_optimal(p, r, -2.8, "after refusals");
      } else {
        ++refused;
        EXPECT_EQ(r.trmcode, 1) << limit;
        EXPECT_EQ(r.sol.solsta, 0) << limit;
      }
      EXPECT_EQ(sysenv_destroy(&tight), 0) << limit;
    }
    EXPECT_TRUE(solved) << variant;
    EXPECT_GT(refused, 0) << variant;
  }
}

TEST(DualSimplex, StopsAtTheIterationLimitWithoutAnOptimalStatus)
{
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/e226.mps.gz");
  for (int32_t variant : {2, 1}) {
    sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int32_t m = p.numcon, n = p.numvar;
    const std::vector<std::vector<std::pair<int32_t, double>>> cols = simplextest::columns_of(p);
    std::vector<int64_t> begin, end;
    std::vector<int32_t> index;
    std::vector<double> value;
    for (int32_t j = 0; j < n; ++j) {
      begin.push_back(static_cast<int64_t>(index.size()));
      for (const auto &[i, v] : cols[j]) {
        index.push_back(i);
        value.push_back(v);
      }
      end.push_back(static_cast<int64_t>(index.size()));
    }
    spmatt *a = spmat_createover(sys, nullptr, n, m, n, m, 0, static_cast<int64_t>(index.size()),
                                 begin.data(), end.data(), index.data(), value.data());
    simplexprobt prob = simplextest::simplex_problem(p, a, p.c.data(), p.cfix);
    simplexsolt sol{};
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = 0;
    par.optimizer = variant;
    par.maxiter[1] = par.maxiter[2] = 50;
    simplexstatt stat;
    simplex_stat_init(sys, &stat);
    simplex_optimize(sys, &par, &stat, &prob, 0, &sol);
    EXPECT_EQ(stat.trmcode, 2) << variant;
    EXPECT_EQ(sol.solsta, 0) << variant;
    EXPECT_EQ(sol.prosta, 0) << variant;
    spmat_destroy(&a);
    sysenv_destroy(&sys);
  }
}

// LPs of 41 and 24 rows whose entries run from 1e-6 to 1e6, the first
// unbounded, the second infeasible: the dual simplex under its own settings
// and under those of the purification's clean phase, the primal simplex
// after the presolve, and the classic primal simplex under the clean
// phase's settings went round among values their rounding made up (at an
// objective of -3.97e10, between the two phases of the primal) and took
// their iteration limit, ten million by default. They now end for want of
// progress, without an answer they could not back.
// One cold run of the classic driver on a problem file of the simplex
// fixtures, under its own settings or those of the purification's clean
// phase, with an iteration limit of 300000.
struct ClassicRun {
  Problem p;
  Solution s;
  simplexstatt stat;
  int32_t solsta = 0;

  ClassicRun(const char *file, int32_t optimizer, int32_t presolveuse, bool clean)
      : p(read(std::string(ZOLMA_TEST_DATA_DIR) + "/simplex/" + file + ".mps.gz"))
  {
    simplextest::Env env;
    const int32_t m = p.numcon, n = p.numvar;
    Columns a(env.sys, m, simplextest::columns_of(p));
    const simplexprobt prob = simplextest::simplex_problem(p, a.a, p.c.data(), p.cfix);
    s = simplextest::zero_solution(m, n);
    std::vector<int32_t> skc(m, 0), skx(n, 0), basis(m, -1);
    simplexsolt sol = simplextest::solution_record(skc, skx, s, basis.data());
    simplexparamt par;
    simplex_default_settings(&par);
    par.optimizer = optimizer;
    par.presolveuse = presolveuse;
    if (clean) {
      par.perturb_method = 4;
      par.scaling = 1;
      par.dualize = 1;
    }
    for (int32_t &limit : par.maxiter) limit = 300000;
    simplex_stat_init(env.sys, &stat);
    simplex_optimize(env.sys, &par, &stat, &prob, 0, &sol);
    solsta = sol.solsta;
    s.solsta = sol.solsta;
    s.prosta = sol.prosta;
  }
};

TEST(ClassicSimplex, RunsWithoutProgressEndLongBeforeTheIterationLimit)
{
  struct Case {
    const char *file;
    int32_t optimizer, presolveuse;
    bool clean;
  };
  const Case cases[] = {{"wide_unbounded_stall", 2, 0, false},
                        {"wide_unbounded_stall", 2, 0, true},
                        {"wide_unbounded_stall", 1, 2, false},
                        {"wide_infeasible_stall", 1, 0, true}};
  for (const Case &c : cases) {
    const std::string what = std::string(c.file) + " optimizer " + std::to_string(c.optimizer) +
                             " presolve " + std::to_string(c.presolveuse) +
                             (c.clean ? " clean settings" : "");
    const ClassicRun r(c.file, c.optimizer, c.presolveuse, c.clean);
    EXPECT_NE(r.stat.trmcode, 2) << what;
    EXPECT_LT(std::max(r.stat.iter[1], r.stat.iter[2]), 100000) << what;
    EXPECT_NE(r.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    if (c.file == std::string("wide_unbounded_stall"))
      EXPECT_NE(r.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << what;
  }
}

// LPs of 36, 9 and 30 rows whose entries run from 5e-7 to 2e6, the first
// two with an optimal solution, the last exactly infeasible: the last
// phase of the dual simplex on their scaled copies, under its own settings
// and under those of the clean phase, ended with rows of its basis's
// inverse that it wrote as Farkas vectors though they prove nothing on the
// problem as given (duals of half the value on sides without a bound, and
// values over the bounds of -4.6e-7 and -3.2e-4). A certificate of the
// classic simplex holds on the problem as given. On the first problem the
// finish then refused its own Farkas vector and ended with code 7, and the
// optimal status that the run on tightened bounds had left stayed, over a
// bounded column marked superbasic: a run that ends without an answer
// leaves no status. So on the last LP (25 rows, entries from 1e-5 to 3e6,
// with an optimum), where the run on the own bounds after the optimal run
// on tightened bounds failed (code 7) and left that run's optimal status
// over a row made superbasic.
TEST(ClassicSimplex, AFarkasVectorIsWrittenOnlyWhereItHoldsOnTheProblem)
{
  struct Case {
    const char *file;
    bool infeasible;
  };
  const Case cases[] = {{"wide_optimal_row_certificate", false},
                        {"wide_optimal_negative_farkas", false},
                        {"wide_infeasible_negative_farkas", true},
                        {"wide_optimal_tightened_rerun_fails", false}};
  for (const Case &c : cases)
    for (const bool clean : {false, true}) {
      const std::string what = std::string(c.file) + (clean ? " clean settings" : "");
      const ClassicRun r(c.file, 2, 0, clean);
      if (r.stat.trmcode == 7) EXPECT_EQ(r.solsta, 0) << what;
      if (!c.infeasible) EXPECT_NE(r.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << what;
      if (r.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
      const zolmatest::Check k = zolmatest::check(r.p, r.s, 0.0, 1e-9);
      EXPECT_GT(k.dobj, 0.0) << what;
      EXPECT_LE(k.dviol, 1e-6 * k.dobj) << what;
    }
}

// A Farkas vector as the caller reads it, in long double: its value over
// the bounds with the bound duals given, and the largest of its column
// equations' residuals (a_j'y + slx_j - sux_j, y = slc - suc) and its
// duals on sides without a bound or of the wrong sign.
struct GivenFarkas {
  long double value = 0.0L, residual = 0.0L;
};
GivenFarkas given_farkas(const Problem &p, const zolmatest::Solution &s)
{
  GivenFarkas f;
  const auto side = [&](int32_t bk, double lo, double up, double sl, double su) {
    const bool haslo = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    const bool hasup = bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA;
    f.value += (haslo ? static_cast<long double>(lo) * sl : 0.0L) -
               (hasup ? static_cast<long double>(up) * su : 0.0L);
    f.residual = std::max({f.residual, static_cast<long double>(haslo ? -sl : std::fabs(sl)),
                           static_cast<long double>(hasup ? -su : std::fabs(su))});
  };
  for (int32_t i = 0; i < p.numcon; ++i) side(p.bkc[i], p.blc[i], p.buc[i], s.slc[i], s.suc[i]);
  std::vector<long double> d(p.numvar, 0.0L);
  for (size_t e = 0; e < p.aval.size(); ++e)
    d[p.asubj[e]] += static_cast<long double>(p.aval[e]) *
                     (static_cast<long double>(s.slc[p.asubi[e]]) - s.suc[p.asubi[e]]);
  for (int32_t j = 0; j < p.numvar; ++j) {
    side(p.bkx[j], p.blx[j], p.bux[j], s.slx[j], s.sux[j]);
    f.residual = std::max(f.residual, std::fabs(d[j] + s.slx[j] - s.sux[j]));
  }
  return f;
}

// LPs of 23 to 36 rows whose entries run from 1e-3 to 3e6. On the first
// (unbounded) and the second (infeasible with a ray besides, -e_7 of cost
// 0.001) the primal simplex (and on the second the dual simplex too),
// under its own settings and under those of the clean phase, answered with
// directions that moved a row towards its bound by 1.48 times their slope
// (the first) and 4e-4 times it (the second): they had passed their tests
// on the problem the engines saw, not on the problem as given. After the
// presolve, both simplex variants answered the third (unbounded) with the
// postsolved ray of a reduced problem that had lost a tiny entry on a
// column without a lower bound, moving a row by 9e5 times its slope, the
// fourth (infeasible) with a Farkas vector of value -4.06 over the bounds
// that the presolve had found itself, the fifth (unbounded, so feasible)
// with one of value -35.3, and the last (infeasible) with one of size
// 7.4e17 and value -0.034, whose column duals of up to 1e23, each rounded
// to a double before its product with a bound, made the value summed
// positive. Of the LPs of 41, 21 and 40 rows after them, the first with an
// optimum, the others infeasible, the primal simplex under the clean
// phase's settings answered the first and the dual simplex the others
// with directions of slope -1.3e-6, -1e-3 and -5.5e-5 that missed a row by
// 6.6e-7, 1.3e-8 and 5.5e-9, within the rounding and noise of the row's
// own terms but not small against the slope. A certificate of the classic
// simplex holds on the problem as given.
TEST(ClassicSimplex, ACertificateIsAnsweredOnlyWhereItHoldsOnTheProblem)
{
  struct Case {
    const char *file;
    int32_t optimizer, presolveuse;
  };
  const Case cases[] = {{"wide_unbounded_primal_false_ray", 1, 0},
                        {"wide_infeasible_false_ray", 1, 0},
                        {"wide_infeasible_false_ray", 2, 0},
                        {"wide_unbounded_presolve_false_ray", 1, 1},
                        {"wide_unbounded_presolve_false_ray", 2, 1},
                        {"wide_infeasible_presolve_false_farkas", 1, 1},
                        {"wide_infeasible_presolve_false_farkas", 2, 1},
                        {"wide_unbounded_presolve_false_farkas", 1, 1},
                        {"wide_unbounded_presolve_false_farkas", 2, 1},
                        {"wide_infeasible_presolve_large_farkas", 1, 1},
                        {"wide_infeasible_presolve_large_farkas", 2, 1},
                        {"wide_optimal_primal_false_ray", 1, 0},
                        {"wide_infeasible_dual_shallow_ray", 2, 0},
                        {"wide_infeasible_dual_shallow_ray_rows", 2, 0}};
  for (const Case &c : cases)
    for (const bool clean : {false, true}) {
      const std::string what = std::string(c.file) + " optimizer " + std::to_string(c.optimizer) +
                               " presolve " + std::to_string(c.presolveuse) +
                               (clean ? " clean settings" : "");
      const ClassicRun r(c.file, c.optimizer, c.presolveuse, clean);
      if (r.stat.trmcode == 7) EXPECT_EQ(r.solsta, 0) << what;
      const zolmatest::Check k = zolmatest::check(r.p, r.s, 0.0, 1e-9);
      if (r.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
        EXPECT_LT(k.pobj, 0.0) << what;
        EXPECT_LE(k.pviol, 1e-6 * -k.pobj) << what;
      }
      if (r.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
        const GivenFarkas f = given_farkas(r.p, r.s);
        EXPECT_GT(f.value, 0.0L) << what;
        EXPECT_LE(f.residual, 1e-6L * f.value) << what;
      }
    }
}

// LPs of 31 and 29 rows whose entries run from 3e-5 to 3e6, the first
// with the optimum -11115900.2016767, the second exactly infeasible. After
// the presolve every simplex variant answered the first as optimal at
// -6490900.4, 42% off, with row duals of up to 1.9e21 and a basic column
// carrying a dual of 7.07, and the second as optimal with a row 25 past its
// bound: the postsolved point was answered as it came. An optimum answered
// after the presolve holds on the problem as given.
TEST(ClassicSimplex, AnOptimumAfterThePresolveHoldsOnTheProblem)
{
  struct Case {
    const char *file;
    double optimum;  // NaN: exactly infeasible
  };
  const Case cases[] = {{"wide_optimal_presolve_large_duals", -11115900.2016767},
                        {"wide_infeasible_presolve_row_past_bound", std::nan("")}};
  for (const Case &c : cases)
    for (const int32_t optimizer : {0, 1, 2}) {
      const std::string what = std::string(c.file) + " optimizer " + std::to_string(optimizer);
      const ClassicRun r(c.file, optimizer, 2, false);
      if (r.solsta != ZLM_SOL_STA_OPTIMAL) {
        EXPECT_EQ(r.solsta, 0) << what;
        continue;
      }
      const zolmatest::Check k = zolmatest::check(r.p, r.s, 1.0, 1e-9);
      EXPECT_LE(k.pviolitem, 1e-9) << what;
      if (std::isnan(c.optimum)) continue;
      EXPECT_NEAR(k.pobj, c.optimum, 1e-7 * std::fabs(c.optimum)) << what;
      EXPECT_NEAR(k.dobj, c.optimum, 1e-7 * std::fabs(c.optimum)) << what;
    }
}

// A progress function that answers `answer` from its call number `at` on
// (0: never) and keeps the first event code it was given. The driver's
// begin and end codes (50 and 51) are kept apart and answered by
// `driveranswer`.
struct Stopper {
  int32_t at = 0, answer = 0, calls = 0, firstcode = 0, driveranswer = 0;
  std::vector<int32_t> driver;
};

int32_t stopper(void *handle, int32_t code, const simplexstatt *)
{
  auto *s = static_cast<Stopper *>(handle);
  if (code == 50 || code == 51) {
    s->driver.push_back(code);
    return s->driveranswer;
  }
  if (s->calls++ == 0) s->firstcode = code;
  return s->at > 0 && s->calls >= s->at ? s->answer : 0;
}

TEST(DualSimplex, ClassicPrimalLongStepFlipsTheSingletonsOfTheBlockingRow)
{
  // min -x0 + 0.1 x1 + 0.2 x2 + 0.3 x3, x0 - x1 - x2 - x3 <= 0.5 with
  // x0 >= 0 and 0 <= x1, x2, x3 <= 1: x0 = 3.5 with every singleton
  // at 1, cost -2.9. The row and its column singletons form a group; with
  // the duplicate-vector setting the classic iteration's step of x0 passes
  // the row's three breakpoints at once, flipping x1 to x3 (each gains
  // more than it costs), where the ordinary step stops at each.
  const Problem p =
      make(4, {-1, 0.1, 0.2, 0.3}, {{{{0, 1}, {1, -1}, {2, -1}, {3, -1}}, ZLM_BK_UP, -kInfB, 0.5}},
           {ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA}, {0, 0, 0, 0}, {kInfB, 1, 1, 1});
  int32_t iterations[2] = {};
  for (int32_t colprep : {0, 1}) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = 0;
    par.select_method[1] = 1;
    par.crash[1] = 0;  // from the slack basis
    par.colprep = colprep;
    const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, &par);
    expect_optimal(p, r, -2.9, "colprep " + std::to_string(colprep));
    iterations[colprep] = r.iterations;
  }
  EXPECT_LT(iterations[1], iterations[0]);
  EXPECT_EQ(iterations[1], 1);
}

TEST(DualSimplex, PrimalPhaseOneStepPassesTheBreakpointsWhileTheSlopeLasts)
{
  // min x0 + x1 with x0 >= 1, x0 >= 2, x0 >= 3, x0 + x1 <= 10 and
  // x0, x1 >= 0: from the slack basis three rows are violated and x0
  // enters with slope 3. Its step passes the breakpoints at 1 and 2, where
  // the slope falls to 2 and 1, and stops at 3, where it runs out: one
  // iteration reaches the optimum x0 = 3; the fourth row's breakpoint at
  // 10 lies beyond it.
  const Problem p = make(2, {1, 1},
                         {{{{0, 1}}, ZLM_BK_LO, 1, kInfB},
                          {{{0, 1}}, ZLM_BK_LO, 2, kInfB},
                          {{{0, 1}}, ZLM_BK_LO, 3, kInfB},
                          {{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInfB, 10}},
                         {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.dualize = 1;
  par.pairreduce_state = 2;
  par.crash[1] = 0;  // from the slack basis
  const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, &par);
  expect_optimal(p, r, 3.0, "phase one long step");
  EXPECT_EQ(r.iterations, 1);
  EXPECT_NEAR(r.sol.xx[0], 3.0, 1e-9);
}

TEST(DualSimplex, ProgressFunctionStopsTheRunWithTheCodeOfItsAnswer)
{
  // The dual simplex, the primal simplex, the primal simplex's classic
  // iteration (select method 1) and the primal simplex's first runs (the
  // zero-cost dual simplex of the feasibility-first run, the merged run of
  // the duplicate vectors): a stop asked at the 20th event ends the run at
  // once without a status, with the code of the answer (1 the time limit
  // 3, 2 the work limit 4, 3 the user break 5); a function that never stops
  // changes nothing.
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/e226.mps.gz");
  struct Case {
    int32_t variant, select, feasrun, colprep, firstcode;
  };
  // The primal simplex's entry raises its begin code (52) first and its end
  // code (56) after the stop.
  for (const Case &v : {Case{2, 0, 0, 0, 60}, Case{1, 0, 0, 0, 52}, Case{1, 1, 0, 0, 52},
                        Case{1, 0, 3, 0, 52}, Case{1, 0, 0, 1, 52}}) {
    const int32_t variant = v.variant;
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = 0;
    // The classic iteration reports each new iteration only with the log
    // frequency 1.
    par.logfreq[1] = 1;
    par.select_method[1] = v.select;
    par.feasrun = v.feasrun;
    par.colprep = v.colprep;
    const std::string what = std::to_string(variant) + " select " + std::to_string(v.select) +
                             " feasrun " + std::to_string(v.feasrun) + " colprep " +
                             std::to_string(v.colprep);
    for (int32_t answer : {1, 2, 3}) {
      Stopper st;
      st.at = 20;
      st.answer = answer;
      const Outcome r = solve(p, nullptr, nullptr, variant, nullptr, &par, stopper, &st);
      EXPECT_EQ(r.trmcode, 2 + answer) << what;
      EXPECT_EQ(r.sol.solsta, 0) << what;
      EXPECT_EQ(r.sol.prosta, 0) << what;
      EXPECT_EQ(st.calls, variant == 1 ? 21 : 20) << what;
      EXPECT_EQ(st.firstcode, v.firstcode) << what;
      EXPECT_EQ(st.driver, (std::vector<int32_t>{50, 51})) << what;
    }
    Stopper never;
    const Outcome watched = solve(p, nullptr, nullptr, variant, nullptr, &par, stopper, &never);
    const Outcome plain = solve(p, nullptr, nullptr, variant, nullptr, &par);
    expect_optimal(p, watched, -11.6389290724, what);
    EXPECT_EQ(watched.iterations, plain.iterations) << what;
    EXPECT_GE(never.calls, watched.iterations) << what;
  }
}

TEST(DualSimplex, DriverRaisesItsBeginAndEndCodes)
{
  // A stop asked at the driver's begin code ends the call before any
  // iteration, without a status, and the end code is still raised; a stop
  // asked at the end code of a finished run becomes its code.
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  for (int32_t variant : {0, 1, 2}) {
    Stopper st;
    st.driveranswer = 3;
    const Outcome r = solve(p, nullptr, nullptr, variant, nullptr, nullptr, stopper, &st);
    EXPECT_EQ(r.trmcode, 5) << variant;
    EXPECT_EQ(r.sol.prosta, 0) << variant;
    EXPECT_EQ(r.sol.solsta, 0) << variant;
    EXPECT_EQ(r.iterations, 0) << variant;
    EXPECT_EQ(st.calls, 0) << variant;
    EXPECT_EQ(st.driver, (std::vector<int32_t>{50, 51})) << variant;
    Stopper go;
    const Outcome ok = solve(p, nullptr, nullptr, variant, nullptr, nullptr, stopper, &go);
    EXPECT_EQ(ok.trmcode, 0) << variant;
    expect_optimal(p, ok, -2.8, "driver codes");
    EXPECT_EQ(go.driver, (std::vector<int32_t>{50, 51})) << variant;
  }
}

// Every code a run raises, answering `stopat` with 3 (a user break).
struct Codes {
  int32_t stopat = 0;
  std::vector<int32_t> seen;
};

int32_t codes(void *handle, int32_t code, const simplexstatt *)
{
  auto *c = static_cast<Codes *>(handle);
  c->seen.push_back(code);
  return code == c->stopat ? 3 : 0;
}

TEST(DualSimplex, PrimalEntryRaisesItsBeginAndEndCodes)
{
  // The primal simplex's entry frames its run with 52 and 56 inside the
  // driver's 50 and 51. A stop asked at 52 ends it before any stage
  // without a status, and 56 and 51 are still raised; a stop asked at 56
  // after a finished run becomes its code.
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  Codes go;
  const Outcome ok = solve(p, nullptr, nullptr, 1, nullptr, nullptr, codes, &go);
  expect_optimal(p, ok, -2.8, "primal entry codes");
  ASSERT_GE(go.seen.size(), 4u);
  EXPECT_EQ(go.seen[0], 50);
  EXPECT_EQ(go.seen[1], 52);
  EXPECT_EQ(go.seen[go.seen.size() - 2], 56);
  EXPECT_EQ(go.seen.back(), 51);
  Codes begin;
  begin.stopat = 52;
  const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, nullptr, codes, &begin);
  EXPECT_EQ(r.trmcode, 5);
  EXPECT_EQ(r.sol.prosta, 0);
  EXPECT_EQ(r.sol.solsta, 0);
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(begin.seen, (std::vector<int32_t>{50, 52, 56, 51}));
  Codes end;
  end.stopat = 56;
  const Outcome late = solve(p, nullptr, nullptr, 1, nullptr, nullptr, codes, &end);
  EXPECT_EQ(late.trmcode, 5);
  EXPECT_EQ(late.sol.solsta, 1);
}

// The progress events of the runs of the problem as it was given, and of
// the same runs while the driver solves a dualized problem: the dual
// simplex's iteration event 60 is seen as the primal simplex's 55 and the
// primal's 55 as the dual's 60, the primal's with its preset objective in
// place of the run's; the runs themselves are the same either way.
TEST(DualSimplex, IterationEventsAreExchangedForADualizedProblem)
{
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz");
  struct Seen {
    std::vector<int32_t> codes;
    std::vector<double> primobj;
  };
  struct Run {
    Seen seen;
    int32_t solsta = 0, iterations = 0;
  };
  auto run = [&](bool primal, int32_t dualized, int32_t preset) {
    const simplextest::Env env;  // outlives the columns, which free into it
    sysenvt *sys = env.sys;
    const int32_t m = p.numcon, n = p.numvar;
    Columns cols(sys, m, simplextest::columns_of(p));
    simplexprobt prob = simplextest::simplex_problem(p, cols.a, p.c.data(), p.cfix);
    Solution s = simplextest::zero_solution(m, n);
    std::vector<int32_t> skc(m, 0), skx(n, 0);
    simplexsolt sol = simplextest::solution_record(skc, skx, s, nullptr);
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = 0;
    Run r;
    simplexstatt stat;
    simplex_stat_init(sys, &stat);
    stat.dualized = dualized;
    stat.primobj_preset_on = preset;
    stat.primobj_preset = 123.0;
    stat.progresshandle = &r.seen;
    stat.progress = [](void *h, int32_t code, const simplexstatt *st) -> int32_t {
      Seen *seen = static_cast<Seen *>(h);
      seen->codes.push_back(code);
      seen->primobj.push_back(st->primobj);
      return 0;
    };
    if (primal)
      psimplex_run(sys, &par, &stat, &prob, 0, &sol);
    else
      dsimplex_optimize(sys, &par, &stat, &prob, 0, &sol);
    r.solsta = sol.solsta;
    r.iterations = stat.iter[2];
    return r;
  };
  for (bool primal : {false, true}) {
    const std::string what = primal ? "primal" : "dual";
    const Run plain = run(primal, 0, 0), dual = run(primal, 1, 0), preset = run(primal, 0, 1);
    ASSERT_EQ(plain.solsta, 1) << what;
    ASSERT_FALSE(plain.seen.codes.empty()) << what;
    EXPECT_EQ(dual.iterations, plain.iterations) << what;
    EXPECT_EQ(preset.iterations, plain.iterations) << what;
    ASSERT_EQ(dual.seen.codes.size(), plain.seen.codes.size()) << what;
    ASSERT_EQ(preset.seen.codes, plain.seen.codes) << what;
    int32_t primalevents = 0;
    for (size_t t = 0; t < plain.seen.codes.size(); ++t) {
      const int32_t code = plain.seen.codes[t];
      ASSERT_TRUE(code == 55 || code == 60) << what << " " << code;
      EXPECT_EQ(dual.seen.codes[t], code == 55 ? 60 : 55) << what << " " << t;
      if (code == 55) {
        ++primalevents;
        EXPECT_EQ(preset.seen.primobj[t], 123.0) << what << " " << t;
      }
    }
    // Only the primal simplex has events of its own.
    if (primal)
      EXPECT_GT(primalevents, 0);
    else
      EXPECT_EQ(primalevents, 0);
  }
}

TEST(DualSimplex, SuperbasicItemsLeftCallForThePrimalFinish)
{
  // One constraint and one variable: the verdict by the item's status, its
  // bound key and its value (a free item within tolx of zero may rest).
  struct Case {
    int32_t skc, bkc, skx, bkx;
    double xc, xx;
    int32_t left;
  };
  const int32_t BS = ZLM_SK_BAS, SB = ZLM_SK_SUPBAS, LOW = ZLM_SK_LOW;
  const Case cases[] = {
      {BS, ZLM_BK_LO, LOW, ZLM_BK_LO, 0, 0, 0},     {BS, ZLM_BK_LO, SB, ZLM_BK_FR, 0, 1e-8, 0},
      {BS, ZLM_BK_LO, SB, ZLM_BK_FR, 0, 1e-5, 1},   {BS, ZLM_BK_LO, SB, ZLM_BK_RA, 0, 0, 1},
      {SB, ZLM_BK_FR, LOW, ZLM_BK_LO, -1e-7, 0, 0}, {SB, ZLM_BK_UP, LOW, ZLM_BK_LO, 0, 0, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(simplex_superbasicleft(1, 1, &c.bkc, &c.bkx, &c.skc, &c.skx, &c.xc, &c.xx, 1e-6),
              c.left)
        << c.skc << " " << c.bkc << " " << c.skx << " " << c.bkx << " " << c.xx;
  }
}

TEST(DualSimplex, DriverCompressesFixedVariablesAndFreeRows)
{
  // With compression asked for, the fixed column and the free row are taken
  // out for the run and put back: the same optimum, a valid basis, and a
  // heading that lists exactly the basic items.
  const Problem p = make(4, {1, -1, 2, 3},
                         {{{{0, 1}, {1, 1}}, ZLM_BK_RA, -2, 3},
                          {{{0, 1}, {1, -1}, {2, 1}}, ZLM_BK_FX, 1, 1},
                          {{{0, 1}, {2, 2}}, ZLM_BK_FR, -kInfB, kInfB}},
                         {ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_LO}, {-kInfB, -kInfB, 0.5, -1},
                         {kInfB, kInfB, 0.5, kInfB});
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.driver_compress = 1;
  for (int32_t variant : {0, 1, 2}) {
    const Outcome r = solve(p, nullptr, nullptr, variant, nullptr, &par);
    expect_optimal(p, r, -1.5, "compressed " + std::to_string(variant));
    std::vector<int32_t> basic;
    for (int32_t i = 0; i < p.numcon; ++i)
      if (r.skc[i] == ZLM_SK_BAS) basic.push_back(i);
    for (int32_t j = 0; j < p.numvar; ++j)
      if (r.skx[j] == ZLM_SK_BAS) basic.push_back(p.numcon + j);
    std::vector<int32_t> heading = r.basis;
    std::sort(heading.begin(), heading.end());
    EXPECT_EQ(heading, basic) << variant;
    EXPECT_EQ(r.skx[2], ZLM_SK_FIX);
    EXPECT_EQ(r.skc[2], ZLM_SK_BAS);
  }
  // An infeasible problem with a fixed column and a free row: the
  // certificate's heading comes back in the whole problem's numbering, the
  // free row included. (The dual simplex leaves the heading of a
  // certificate unwritten, so its positions may come back empty, m + n.)
  const Problem inf =
      make(3, {0, 0, 1},
           {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInfB}, {{{0, 1}, {2, 1}}, ZLM_BK_FR, -kInfB, kInfB}},
           {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FX}, {0, 0, 2}, {1, 1, 2});
  for (int32_t variant : {1, 2}) {
    const Outcome r = solve(inf, nullptr, nullptr, variant, nullptr, &par);
    EXPECT_EQ(r.sol.solsta, 5) << variant;
    std::vector<int32_t> heading = r.basis;
    std::sort(heading.begin(), heading.end());
    const int32_t empty = inf.numcon + inf.numvar;
    if (variant == 1) {
      EXPECT_TRUE(std::adjacent_find(heading.begin(), heading.end()) == heading.end());
      EXPECT_LT(heading.back(), empty);
    } else {
      EXPECT_LE(heading.back(), empty);
    }
    EXPECT_TRUE(std::find(heading.begin(), heading.end(), 1) != heading.end()) << variant;
  }
  // Netlib instances with their fixed columns taken out.
  for (const auto &[name, optimum] :
       {std::pair<const char *, double>{"e226", -11.6389290724}, {"scfxm1", 1.8416759028E+04}}) {
    const Problem q = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    for (int32_t variant : {1, 2}) {
      const Outcome r = solve(q, nullptr, nullptr, variant, nullptr, &par);
      expect_optimal(q, r, optimum, std::string(name) + " compressed");
    }
  }
}

TEST(DualSimplex, DriverSolvesRangedItemsWithEqualBoundsAsFixed)
{
  // x1 + 2 x2 in [4, 4] (binding at the optimum of the two-row case) and a
  // ranged column with equal bounds: both come back at a bound of their
  // own key, never as fixed.
  const Problem p =
      make(3, {-1, -1, 1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_RA, 4, 4}, {{{0, 3}, {1, 1}, {2, 1}}, ZLM_BK_UP, -kInfB, 7}},
           {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_RA}, {0, 0, 1}, {kInfB, kInfB, 1});
  for (int32_t variant : {0, 1, 2}) {
    const Outcome r = solve(p, nullptr, nullptr, variant);
    expect_optimal(p, r, -1.8, "ranged " + std::to_string(variant));
    EXPECT_TRUE(r.skc[0] == ZLM_SK_UPR || r.skc[0] == ZLM_SK_LOW) << r.skc[0];
    EXPECT_TRUE(r.skx[2] == ZLM_SK_UPR || r.skx[2] == ZLM_SK_LOW) << r.skx[2];
    // The bound of the larger dual.
    EXPECT_EQ(r.skc[0], r.sol.slc[0] <= r.sol.suc[0] ? ZLM_SK_UPR : ZLM_SK_LOW);
  }
}

TEST(DualSimplex, DriverRefusesAnOptimizerItDoesNotHave)
{
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  EXPECT_DEATH(
      {
        sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        sysenv_setprintfunc(env, 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        solve(p, nullptr, nullptr, 4, env);
      },
      "Optimizer : 4");
}

TEST(DualSimplex, ProblemWithoutConstraintsIsSolvedByTheCostSigns)
{
  // Costs 0: each variable at its lower bound for LO, its upper bound for
  // UP, FX and RA, 0 for FR, superbasic. A cost towards a missing bound: a
  // certificate along that variable alone.
  const Problem z =
      make(5, {0, 0, 0, 0, 0}, {}, {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_RA, ZLM_BK_FR},
           {1, -kInfB, 2, 3, -kInfB}, {kInfB, 4, 2, 5, kInfB});
  const Outcome r = solve(z, nullptr, nullptr, 0);
  EXPECT_EQ(r.sol.prosta, 1);
  EXPECT_EQ(r.sol.solsta, 1);
  EXPECT_EQ(r.sol.xx, (std::vector<double>{1, 4, 2, 5, 0}));
  EXPECT_EQ(r.skx, std::vector<int32_t>(5, ZLM_SK_SUPBAS));
  const Problem u = make(3, {1, 1, -1}, {}, {ZLM_BK_LO, ZLM_BK_FR, ZLM_BK_LO}, {0, -kInfB, 0},
                         {kInfB, kInfB, kInfB});
  const Outcome d = solve(u, nullptr, nullptr, 0);
  EXPECT_EQ(d.sol.prosta, 5);
  EXPECT_EQ(d.sol.solsta, 6);
  // The last variable whose cost points to a missing bound carries the ray.
  EXPECT_EQ(d.sol.xx, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(d.skx[2], ZLM_SK_SUPBAS);
}

struct Instance {
  const char *file;
  double optimum;
};

class Netlib : public ::testing::TestWithParam<std::tuple<Instance, int32_t>> {};

TEST_P(Netlib, SolvesToTheReference)
{
  const Instance &c = std::get<0>(GetParam());
  const int32_t variant = std::get<1>(GetParam());
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file);
  const Outcome r = solve(p, nullptr, nullptr, variant);
  expect_optimal(p, r, c.optimum, std::string(c.file) + (variant == 1 ? " primal" : " dual"));
  if (std::string(c.file) == "25fv47.mps.gz" || std::string(c.file) == "degen3.mps.gz") {
    // Started from its own optimal basis the dual simplex makes no
    // iteration; the primal simplex may make a few degenerate ones on the
    // reduced costs that lie within the tolerance.
    const Outcome again = solve(p, &r.skc, &r.skx, variant);
    expect_optimal(p, again, c.optimum, std::string(c.file) + " hot");
    if (variant == 2)
      EXPECT_EQ(again.iterations, 0) << c.file;
    else
      EXPECT_LT(again.iterations, r.iterations / 10) << c.file;
  }
}

const Instance kNetlib[] = {
    {"afiro.mps.gz", -4.6475314286E+02},    {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},    {"e226.mps.gz", -11.6389290724},
    {"25fv47.mps.gz", 5.5018458883E+03},    {"scfxm1.mps.gz", 1.8416759028E+04},
    {"perold.mps.gz", -9.3807552782E+03},   {"degen3.mps.gz", -9.8729400000E+02},
    {"stocfor2.mps.gz", -3.9024408538E+04}, {"qap8.mps.gz", 2.0350000000E+02},
    {"80bau3b.mps.gz", 987224.1924},        {"greenbea.mps.gz", -72555248.13},
    {"woodw.mps.gz", 1.3044763331E+00},     {"fit2p.mps.gz", 6.8464293232E+04},
    {"pilot87.mps.gz", 301.7103473},
};

INSTANTIATE_TEST_SUITE_P(Instances, Netlib,
                         ::testing::Combine(::testing::ValuesIn(kNetlib), ::testing::Values(2, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<Instance, int32_t>> &info) {
                           std::string name = std::get<0>(info.param).file;
                           name = name.substr(0, name.find('.'));
                           return name + (std::get<1>(info.param) == 1 ? "_primal" : "_dual");
                         });

// The primal simplex on problems where most steps are degenerate: the
// degeneracy watch moves the bounds of the basic items that sit on them,
// the steepest-edge weights carry over from phase one into phase two, and
// a phase two whose new factorization shows values outside their bounds
// goes back to phase one (on qap8, under devex weights with a closer drift
// bound, it went on with steps of length zero for a million iterations);
// the answer holds on the bounds as given. degen3 took 5552 iterations
// under an earlier watch. Without perturbation the watch stays off: on
// qap8 the steepest edges then cycle among steps of length zero until the
// run leaves them for devex weights.
TEST(PrimalDegeneracy, WatchedRunsReachTheOptimumOnTheBoundsAsGiven)
{
  const Instance cases[] = {{"degen3.mps.gz", -9.8729400000E+02},
                            {"qap8.mps.gz", 2.0350000000E+02}};
  for (const Instance &c : cases) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file);
    const Outcome r = solve(p, nullptr, nullptr, 1);
    expect_optimal(p, r, c.optimum, std::string(c.file) + " watched");
    if (std::string(c.file) == "degen3.mps.gz") EXPECT_LT(r.iterations, 5000);
    simplexparamt par;
    simplex_default_settings(&par);
    par.perturb_method = 0;
    const Outcome plain = solve(p, nullptr, nullptr, 1, nullptr, &par);
    expect_optimal(p, plain, c.optimum, std::string(c.file) + " without perturbation");
  }
}

}  // namespace

// Phase one of the primal simplex on a single target (selectifmethod 2):
// the phase-one duals price one infeasible basic item at a time (the
// largest violation, kept while it lasts) in the classic iteration (a
// select method given), which reaches the optimum the full phase one does.
class NetlibSingleTarget : public ::testing::TestWithParam<Instance> {};

TEST_P(NetlibSingleTarget, PrimalSolvesToTheReference)
{
  const Instance &c = GetParam();
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file);
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.select_method[1] = 4;
  const Outcome full = solve(p, nullptr, nullptr, 1, nullptr, &par);
  expect_optimal(p, full, c.optimum, std::string(c.file) + " all targets");
  for (int32_t s = 0; s < 4; ++s) par.selectifmethod[s] = 2;
  // The target is checked after every phase-one step; at debug level 6 it
  // is printed too.
  if (std::string(c.file) == "afiro.mps.gz") par.deblev = 6;
  const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, &par);
  expect_optimal(p, r, c.optimum, std::string(c.file) + " single target");
}

const Instance kSingleTarget[] = {
    {"afiro.mps.gz", -4.6475314286E+02},    {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},    {"e226.mps.gz", -11.6389290724},
    {"25fv47.mps.gz", 5.5018458883E+03},    {"scfxm1.mps.gz", 1.8416759028E+04},
    {"stocfor2.mps.gz", -3.9024408538E+04},
};

INSTANTIATE_TEST_SUITE_P(Instances, NetlibSingleTarget, ::testing::ValuesIn(kSingleTarget),
                         [](const ::testing::TestParamInfo<Instance> &info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The driver's presolve of a run without a start (presolveuse 2, the
// default): the engines solve what presolve leaves, and the basic
// postsolve maps their basis back. The answers are checked on the problem
// itself, against those of the run without presolve.
TEST(ClassicDriverPresolve, NetlibAnswersHoldOnTheProblemItself)
{
  for (const Instance &c : kSingleTarget) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file);
    for (int32_t optimizer : {2, 1}) {
      simplexparamt par;
      simplex_default_settings(&par);
      const std::string what = std::string(c.file) + (optimizer == 1 ? " primal" : " dual");
      const Outcome pre = solve(p, nullptr, nullptr, optimizer, nullptr, &par);
      expect_optimal(p, pre, c.optimum, what + " presolved");
      // One basic entry per row in the heading handed back.
      std::vector<int32_t> heading(pre.basis);
      std::sort(heading.begin(), heading.end());
      EXPECT_EQ(std::adjacent_find(heading.begin(), heading.end()), heading.end()) << what;
      EXPECT_LT(heading.back(), p.numcon + p.numvar) << what;
      for (int32_t k : heading)
        EXPECT_EQ(k < p.numcon ? pre.skc[k] : pre.skx[k - p.numcon], ZLM_SK_BAS) << what;
      par.presolveuse = 0;
      const Outcome plain = solve(p, nullptr, nullptr, optimizer, nullptr, &par);
      expect_optimal(p, plain, c.optimum, what + " as given");
    }
  }
}

TEST(ClassicDriverPresolve, AnswerOfThePresolveItselfIsPostsolved)
{
  // min x1 + x2 with x1 - x2 <= 0, x >= 0: presolve fixes both variables
  // at 0 and no engine runs; the basis handed back is the slack basis.
  const Problem p = make(2, {1, 1}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 0}},
                         {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  simplexparamt par;
  simplex_default_settings(&par);
  const Outcome r = solve(p, nullptr, nullptr, 2, nullptr, &par);
  expect_optimal(p, r, 0.0, "presolve's own answer");
  EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(r.basis, (std::vector<int32_t>{0}));
  // x1 + x2 >= 3 and x1 - x2 <= 0 with x in [0, 1]: presolve proves the
  // problem infeasible; the certificate holds and its basis is complete
  // (one basic item per row, factored and repaired with logicals).
  const Problem q =
      make(2, {1, 1},
           {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 3, kInfB}, {{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 0}},
           {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1});
  const Outcome c = solve(q, nullptr, nullptr, 2, nullptr, &par);
  ASSERT_EQ(c.sol.solsta, 5) << c.trmcode;
  EXPECT_EQ(c.sol.prosta, 4);
  const zolmatest::Check k = zolmatest::check(q, c.sol, 0.0, 1e-9);
  EXPECT_LE(k.dviol, 1e-9);
  EXPECT_GT(k.dobj, 0.0);
  std::vector<int32_t> heading(c.basis);
  std::sort(heading.begin(), heading.end());
  EXPECT_EQ(std::adjacent_find(heading.begin(), heading.end()), heading.end());
  for (int32_t h : heading) {
    ASSERT_LT(h, q.numcon + q.numvar);
    EXPECT_EQ(h < q.numcon ? c.skc[h] : c.skx[h - q.numcon], ZLM_SK_BAS) << h;
  }
}

TEST(ClassicDriverPresolve, IterationLimitEndsWithoutAStatus)
{
  // The point a run stopped by its limit reached is postsolved as well;
  // it carries no status, and the heading names distinct items.
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/e226.mps.gz");
  for (int32_t optimizer : {2, 1}) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.maxiter[1] = par.maxiter[2] = 30;
    const Outcome r = solve(p, nullptr, nullptr, optimizer, nullptr, &par);
    EXPECT_EQ(r.trmcode, 2) << optimizer;
    EXPECT_EQ(r.sol.solsta, 0) << optimizer;
    EXPECT_EQ(r.sol.prosta, 0) << optimizer;
    std::vector<int32_t> heading(r.basis);
    std::sort(heading.begin(), heading.end());
    int32_t named = 0;
    for (size_t t = 0; t < heading.size(); ++t) {
      if (heading[t] >= p.numcon + p.numvar) continue;
      ++named;
      if (t > 0) EXPECT_NE(heading[t], heading[t - 1]) << optimizer;
    }
    EXPECT_GT(named, 0) << optimizer;
  }
}

TEST(ClassicDriverPresolve, SwitchAndEventsOfThePresolve)
{
  // Presolve's own events reach the progress function through the driver
  // (its begin code 43 first, else the dual simplex's 60); with presolveuse 2 a maxiter of slot 0
  // below 51 switches it off, 0 always does, 1 keeps it on. A stop asked
  // at presolve's first event ends the call with the answer's code and no
  // status, and code 51 is raised still.
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz");
  const struct {
    int32_t use, maxiter0, firstcode;
  } cases[] = {{2, 10000000, 43}, {2, 51, 43}, {2, 50, 60}, {0, 10000000, 60}, {1, 50, 43}};
  for (const auto &c : cases) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolveuse = c.use;
    par.maxiter[0] = c.maxiter0;
    Stopper st;
    const Outcome r = solve(p, nullptr, nullptr, 2, nullptr, &par, stopper, &st);
    EXPECT_EQ(st.firstcode, c.firstcode) << c.use << " " << c.maxiter0;
    EXPECT_EQ(r.sol.solsta, 1) << c.use << " " << c.maxiter0;
    EXPECT_EQ(st.driver, (std::vector<int32_t>{50, 51}));
  }
  simplexparamt par;
  simplex_default_settings(&par);
  Stopper st;
  st.at = 1;
  st.answer = 3;
  const Outcome r = solve(p, nullptr, nullptr, 2, nullptr, &par, stopper, &st);
  EXPECT_EQ(st.firstcode, 43);
  EXPECT_EQ(r.trmcode, 5);
  EXPECT_EQ(r.sol.solsta, 0);
  EXPECT_EQ(r.sol.prosta, 0);
  EXPECT_EQ(st.driver, (std::vector<int32_t>{50, 51}));
}

// A start goes through the presolve as the keep rule says (kind 1: both
// points with the free choice, the primal point for the primal simplex,
// the dual point for the dual): presolve keeps it in step with its
// reductions and the engines start from what it leaves. An optimal start,
// given with its values or by its status keys alone, saves iterations,
// and the answers are checked on the problem itself.
TEST(ClassicDriverPresolve, StartsAreKeptThroughThePresolve)
{
  for (const Instance &c : kSingleTarget) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file);
    const Outcome cold = solve(p, nullptr, nullptr, 2);
    expect_optimal(p, cold, c.optimum, std::string(c.file) + " cold");
    for (int32_t optimizer : {2, 1}) {
      for (bool values : {true, false}) {
        simplexparamt par;
        simplex_default_settings(&par);
        const std::string what = std::string(c.file) + (optimizer == 1 ? " primal" : " dual") +
                                 (values ? " from the solution" : " from the keys");
        const Outcome r = solve(p, &cold.skc, &cold.skx, optimizer, nullptr, &par, nullptr, nullptr,
                                values ? &cold.sol : nullptr);
        expect_optimal(p, r, c.optimum, what);
        // What the reductions leave of the start still saves work (on 25fv47
        // the dual simplex needs 1307 to 1595 iterations instead of 2939).
        EXPECT_LT(r.iterations, cold.iterations) << what;
      }
    }
  }
}

// A start that is no vertex (every item at a bound or basic by chance)
// still ends at the optimum, and the presolve's settings taken from the
// driver's (its reduction limit, its dualization request, a tighter
// feasibility tolerance, a print level) give answers that hold as well.
TEST(ClassicDriverPresolve, PoorStartsAndPresolveSettings)
{
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/scfxm1.mps.gz");
  const double optimum = 1.8416759028E+04;
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  for (int32_t i = 0; i < p.numcon; ++i) skc[i] = i % 3 == 0 ? ZLM_SK_LOW : ZLM_SK_BAS;
  for (int32_t j = 0; j < p.numvar; ++j) skx[j] = j % 4 == 0 ? ZLM_SK_BAS : ZLM_SK_UPR;
  for (int32_t optimizer : {2, 1}) {
    simplexparamt par;
    simplex_default_settings(&par);
    const Outcome r = solve(p, &skc, &skx, optimizer, nullptr, &par);
    expect_optimal(p, r, optimum, std::string("poor start ") + std::to_string(optimizer));
  }
  const struct {
    const char *what;
    int32_t maxred, dualize;
    double tolx;
  } cases[] = {{"no reduction", 0, 0, 1e-6},
               {"five reductions", 5, 0, 1e-6},
               {"dualization asked", -1, 2, 1e-6},
               {"tight tolerance", -1, 0, 1e-9}};
  for (const auto &k : cases) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolvemaxred = k.maxred;
    par.presolveopt[0] = k.dualize;
    par.presolvetol[0] = k.tolx;
    par.presolvelevel = -3;
    const Outcome r = solve(p, nullptr, nullptr, 2, nullptr, &par);
    expect_optimal(p, r, optimum, k.what);
  }
}

// The driver's scaling (driverscaling) before the engines: the answers,
// mapped back, hold on the problem itself; a start is scaled with the
// problem, so the optimal basis given as a start stays optimal.
TEST(ClassicDriverScaling, AnswersAndStartsMapBack)
{
  for (const char *file : {"afiro.mps.gz", "sc50a.mps.gz", "e226.mps.gz", "scfxm1.mps.gz"}) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file);
    double optimum = 0.0;
    for (const Instance &c : kSingleTarget)
      if (std::string(c.file) == file) optimum = c.optimum;
    for (int32_t optimizer : {2, 1}) {
      simplexparamt par;
      simplex_default_settings(&par);
      par.driverscaling = 1;
      par.presolveuse = 0;
      const std::string what = std::string(file) + (optimizer == 1 ? " primal" : " dual");
      const Outcome r = solve(p, nullptr, nullptr, optimizer, nullptr, &par);
      expect_optimal(p, r, optimum, what + " scaled");
      par.hotstart = 1;
      const Outcome hot = solve(p, &r.skc, &r.skx, optimizer, nullptr, &par);
      expect_optimal(p, hot, optimum, what + " scaled from the optimum");
      // The dual simplex takes the optimal basis as it is (the primal
      // simplex's start from status keys moves its values, scaled or not).
      if (optimizer == 2) EXPECT_EQ(hot.iterations, 0) << what;
    }
  }
}

TEST(DualSimplex, SingleTargetPhaseOneCertifiesInfeasibility)
{
  // x0 + x1 <= 1 and x0 + 2 x1 >= 3 with x0, x1 in [0, 1]: no point.
  const Problem p =
      make(2, {1, 1},
           {{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInfB, 1}, {{{0, 1}, {1, 2}}, ZLM_BK_LO, 3, kInfB}},
           {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1});
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.select_method[1] = 4;
  for (int32_t s = 0; s < 4; ++s) par.selectifmethod[s] = 2;
  const Outcome r = solve(p, nullptr, nullptr, 1, nullptr, &par);
  ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-6);
  EXPECT_LT(k.dviol, 1e-9);
  EXPECT_GT(k.dobj, 0.0);
}

namespace {

// Boxed, fixed and free items of every kind: two ranged columns, a fixed
// one, a free one, an equality, a free row and a ranged row (the optimum
// -5.5 at x = (1.5, 2, 1, 0)).
Problem mixed_problem()
{
  return make(4, {-1, -2, 3, 0},
              {{{{0, 1}, {1, 1}}, ZLM_BK_RA, 0, 3.5},
               {{{0, 1}, {2, 1}, {3, 1}}, ZLM_BK_FX, 2.5, 2.5},
               {{{1, 1}, {3, -1}}, ZLM_BK_FR, -kInfB, kInfB},
               {{{0, 1}, {1, -1}, {3, 2}}, ZLM_BK_UP, -kInfB, 4}},
              {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FX, ZLM_BK_FR}, {0, 0, 1, -kInfB}, {2, 2, 1, kInfB});
}

}  // namespace

TEST(DualSimplex, CompressedStartReachesTheSameOptimum)
{
  // Every kind of compressed start (boxed items at zero; random boxes
  // first; one-sided bounds and the primal simplex first) hands the loop a
  // basis from which it ends at the optimum of the problem as given, with
  // the bounds and costs it was given.
  const Problem p = mixed_problem();
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  par.dual_loop = 1;
  Outcome plain;
  for (int32_t compress : {0, 1, 2, 3}) {
    par.compress = compress;
    const Outcome r = solve(p, nullptr, nullptr, 2, nullptr, &par);
    expect_optimal(p, r, -2.5, "compress " + std::to_string(compress));
    EXPECT_EQ(r.trmcode, 0);
    if (compress == 0) plain = r;
  }
  // The maximization of the same rows.
  Problem q = mixed_problem();
  q.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  for (int32_t compress : {0, 1, 2, 3}) {
    par.compress = compress;
    const Outcome r = solve(q, nullptr, nullptr, 2, nullptr, &par);
    ASSERT_EQ(r.sol.solsta, 1) << compress;
    if (compress == 0)
      plain = r;
    else
      EXPECT_NEAR(zolmatest::check(q, r.sol, 1.0, 1e-6).pobj,
                  zolmatest::check(q, plain.sol, 1.0, 1e-6).pobj, 1e-9)
          << compress;
  }
}

TEST(DualSimplex, PrintsItsSettingsAndStatisticsAtItsPrintLevel)
{
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  std::string out;
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  sysenv_setprintfunc(
      env, 0, &out, [](void *h, const char *text) { static_cast<std::string *>(h)->append(text); });
  simplexparamt par;
  simplex_default_settings(&par);
  par.presolveuse = 0;
  Outcome r = solve(p, nullptr, nullptr, 2, env, &par);
  ASSERT_EQ(r.sol.solsta, 1);
  EXPECT_EQ(out, "");
  par.deblev = 1;
  r = solve(p, nullptr, nullptr, 2, env, &par);
  ASSERT_EQ(r.sol.solsta, 1);
  EXPECT_NE(out.find("optimizer           : 2\n"
                     "deblev              : 1\n"
                     "log freq            : 0\n"
                     "select_method       : 0\n"
                     "selectifmethod      : 0\n"
                     "max iterations      : 10000000\n"
                     "hotstart            : 0\n"
                     "tolx                : 1.000000e-06\n"
                     "tols                : 1.000000e-06\n"),
            std::string::npos)
      << out;
  const size_t at = out.find(
      "Solver status       : NORMAL [0]\n"
      "Problem status      : PDFEAS\n"
      "Solution status     : OPTIMAL\n"
      "Init. bas. number   : ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string tail = out.substr(at);
  EXPECT_NE(tail.find("\nInit. bas rank      : "), std::string::npos);
  EXPECT_NE(tail.find("\nInit. LU is factored: "), std::string::npos);
  EXPECT_NE(tail.find("\nIterations          : " + std::to_string(r.iterations) +
                      "\nDeg. iterations     : "),
            std::string::npos)
      << tail;
  EXPECT_NE(tail.find("\nInf. iterations     : "), std::string::npos);
  sysenv_destroy(&env);
}
