// Implied-bound tightening and its undoing: hand-made rows whose derived
// bounds, steps and repairs are known, and public Netlib instances solved by
// the dual simplex on the tightened bounds, relaxed, and judged by the shared
// checker against the original problem. Also the primal simplex's first
// runs that hand the main run its start: the feasibility-first run and the
// duplicate-vector run.
#include "simplex/simplextighten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "columns.h"
#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "rowproblem.h"
#include "simplex/dsimplex.h"
#include "simplex/psimplex.h"
#include "simplex/psimplexdupvec.h"
#include "simplex/psimplexiter.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::read;
using simplextest::Row;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double kInf = 1e30;

// A problem with its working bound copies, step records and solution.
struct Lp {
  Problem p;
  sysenvt *sys = nullptr;
  int32_t m, n;
  std::unique_ptr<Columns> cols;
  spmatt *at = nullptr;
  std::vector<double> c;
  std::vector<int32_t> wbkc, wbkx;
  std::vector<double> wblc, wbuc, wblx, wbux;
  std::vector<int32_t> rowlo, rowup, collo, colup, list;
  int32_t count = -1;
  simplexprobt prob{}, working{};
  simplexworkboundst work{};
  simplexstepst steps{};
  simplexparamt par{};
  simplexstatt stat{};
  Solution s;
  std::vector<int32_t> skc, skx, basis;
  simplexsolt sol{};

  explicit Lp(Problem problem) : p(std::move(problem)), m(p.numcon), n(p.numvar)
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    cols = std::make_unique<Columns>(sys, m, simplextest::columns_of(p));
    EXPECT_EQ(spmat_transpose(cols->a, nullptr, 0, 0, &at), 1);
    const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    c = p.c;
    for (double &v : c) v *= sgn;
    prob = simplextest::simplex_problem(p, cols->a, c.data(), sgn * p.cfix);
    wbkc = p.bkc;
    wblc = p.blc;
    wbuc = p.buc;
    wbkx = p.bkx;
    wblx = p.blx;
    wbux = p.bux;
    work = {wbkc.data(), wblc.data(), wbuc.data(), wbkx.data(), wblx.data(), wbux.data()};
    working = {m,           n,           cols->a,     nullptr,     c.data(),    sgn * p.cfix,
               wbkc.data(), wblc.data(), wbuc.data(), wbkx.data(), wblx.data(), wbux.data()};
    rowlo.assign(m, 0);
    rowup.assign(m, 0);
    collo.assign(n, 0);
    colup.assign(n, 0);
    list.assign(2 * (m + n), 0);
    steps = {rowlo.data(), rowup.data(), collo.data(), colup.data(), list.data(), &count};
    simplex_default_settings(&par);
    simplex_stat_init(sys, &stat);
    s = simplextest::zero_solution(m, n);
    skc.assign(m, 0);
    skx.assign(n, 0);
    basis.assign(m, 0);
    sol = {0,
           0,
           skc.data(),
           skx.data(),
           s.xc.data(),
           s.xx.data(),
           s.y.data(),
           s.slc.data(),
           s.suc.data(),
           s.slx.data(),
           s.sux.data(),
           basis.data(),
           0.0,
           0.0};
  }
  Lp(const Lp &) = delete;
  Lp &operator=(const Lp &) = delete;
  ~Lp()
  {
    spmat_destroy(&at);
    cols.reset();
    sysenv_destroy(&sys);
  }

  int32_t tighten(int32_t loosen)
  {
    int32_t success = -1;
    simplex_tightenbounds(sys, &par, &stat, 1, loosen, &success, &prob, at, &work, &steps);
    return success;
  }
  int32_t relax()
  {
    int32_t cleanup = -7;
    simplex_relaxbounds(sys, &par, &stat, 1, &cleanup, &prob, at, &work, &sol, &steps);
    return cleanup;
  }
};

// A problem of the given rows and column bounds, with zero costs.
Problem make(const std::vector<Row> &rows, const std::vector<int32_t> &bkx,
             const std::vector<double> &blx, const std::vector<double> &bux)
{
  const int32_t n = static_cast<int32_t>(bkx.size());
  return simplextest::make(n, std::vector<double>(n, 0.0), rows, bkx, blx, bux);
}

TEST(TightenBounds, BoundsColumnsAndRowsFromASingleRow)
{
  // x1 + x2 <= 4 with x >= 0: both columns get the upper bound 4 and the
  // row the lower bound 0 at step 1; the second pass finds nothing more.
  Lp a(make({{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(a.tighten(0), 1);
  EXPECT_EQ(a.wbkx, (std::vector<int32_t>{ZLM_BK_RA, ZLM_BK_RA}));
  EXPECT_EQ(a.wbux, (std::vector<double>{4, 4}));
  EXPECT_EQ(a.wblx, (std::vector<double>{0, 0}));
  EXPECT_EQ(a.colup, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(a.collo, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(a.wbkc[0], ZLM_BK_RA);
  EXPECT_EQ(a.wblc[0], 0.0);
  EXPECT_EQ(a.rowlo[0], 1);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.list[0], 1);

  // x1 - x2 = 0 with x1 in [0, 1] and x2 free: x2 is the one unbounded
  // element of both sides and receives [0, 1].
  Lp b(make({{{{0, 1}, {1, -1}}, ZLM_BK_FX, 0, 0}}, {ZLM_BK_RA, ZLM_BK_FR}, {0, -kInf}, {1, kInf}));
  ASSERT_EQ(b.tighten(0), 1);
  EXPECT_EQ(b.wbkx[1], ZLM_BK_RA);
  EXPECT_DOUBLE_EQ(b.wblx[1], 0.0);
  EXPECT_DOUBLE_EQ(b.wbux[1], 1.0);
  EXPECT_EQ(b.collo[1], 1);
  EXPECT_EQ(b.colup[1], 1);
  EXPECT_EQ(b.wbkc[0], ZLM_BK_FX);

  // An entry of magnitude 5e-11 makes the row derive nothing.
  Lp c(make({{{{0, 1}, {1, 5e-11}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(c.tighten(0), 1);
  EXPECT_EQ(c.wbkx, (std::vector<int32_t>{ZLM_BK_LO, ZLM_BK_LO}));
  EXPECT_EQ(c.wbkc[0], ZLM_BK_UP);
  EXPECT_EQ(c.count, 0);
}

TEST(TightenBounds, RecordsAChainOfSteps)
{
  // Row 0 (x0 - x1 = 0, x0 in [0, 2], x1 free) gives x1 the bounds [0, 2]
  // at step 1; row 1 (x2 - x1 <= 1, x2 >= 0) then bounds x2 above by 3 and
  // itself below by -2 at step 2.
  Lp a(make({{{{0, 1}, {1, -1}}, ZLM_BK_FX, 0, 0}, {{{1, -1}, {2, 1}}, ZLM_BK_UP, -kInf, 1}},
            {ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_LO}, {0, -kInf, 0}, {2, kInf, kInf}));
  ASSERT_EQ(a.tighten(0), 1);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.list[0], 1);
  EXPECT_EQ(a.list[1], 2);
  EXPECT_EQ(a.collo, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(a.colup, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(a.wbux[2], 3.0);
  EXPECT_EQ(a.rowlo, (std::vector<int32_t>{0, 2}));
  EXPECT_DOUBLE_EQ(a.wblc[1], -2.0);
  EXPECT_EQ(a.wbkc[1], ZLM_BK_RA);

  // Without a step count nothing is recorded and created bounds carry step 1.
  Lp b(make({{{{0, 1}, {1, -1}}, ZLM_BK_FX, 0, 0}, {{{1, -1}, {2, 1}}, ZLM_BK_UP, -kInf, 1}},
            {ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_LO}, {0, -kInf, 0}, {2, kInf, kInf}));
  b.steps.count = nullptr;
  ASSERT_EQ(b.tighten(0), 1);
  EXPECT_EQ(b.colup, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(b.list[0], 0);
}

TEST(TightenBounds, GivesBackCloseBoundsAndLoosensDerivedOnes)
{
  // x0 >= 1.02 with x0 in [1, 5] tightens the lower bound (a negative list
  // entry), which lies within max(1e4 tolx, 0.05) of the problem's 1 and is
  // given back.
  Lp a(make({{{{0, 1}}, ZLM_BK_LO, 1.02, kInf}}, {ZLM_BK_RA}, {1}, {5}));
  ASSERT_EQ(a.tighten(0), 1);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.list[0], -1);
  EXPECT_EQ(a.wblx[0], 1.0);
  EXPECT_EQ(a.wbkx[0], ZLM_BK_RA);

  // With loosening the derived bounds of x1 + x2 <= 4 move outwards: a
  // column's upper bound by (1 + r) 0.04, the row's lower bound 0 by r 1e-4.
  Lp b(make({{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  const int32_t seed = b.stat.seed;
  ASSERT_EQ(b.tighten(1), 1);
  EXPECT_NE(b.stat.seed, seed);
  for (int32_t j = 0; j < 2; ++j) {
    EXPECT_GT(b.wbux[j], 4.04);
    EXPECT_LE(b.wbux[j], 4.08);
    EXPECT_EQ(b.wblx[j], 0.0);  // the problem's own bound
  }
  EXPECT_LE(b.wblc[0], 0.0);
  EXPECT_GE(b.wblc[0], -1e-4);
  EXPECT_EQ(b.wbuc[0], 4.0);

  // With hotstart at most two passes run: a chain of three rows in reverse
  // order (each row bounds the column the next one needs) gets through two.
  Problem p = make({{{{2, 1}, {3, -1}}, ZLM_BK_FX, 0, 0},
                    {{{1, 1}, {2, -1}}, ZLM_BK_FX, 0, 0},
                    {{{0, 1}, {1, -1}}, ZLM_BK_FX, 0, 0}},
                   {ZLM_BK_RA, ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FR}, {0, -kInf, -kInf, -kInf},
                   {1, kInf, kInf, kInf});
  Lp cold(p), hot(p);
  hot.par.hotstart = 1;
  ASSERT_EQ(cold.tighten(0), 1);
  ASSERT_EQ(hot.tighten(0), 1);
  EXPECT_EQ(cold.wbkx[3], ZLM_BK_RA);
  EXPECT_EQ(hot.wbkx[2], ZLM_BK_RA);
  EXPECT_EQ(hot.wbkx[3], ZLM_BK_FR);
}

TEST(TightenBounds, ProvesInfeasibility)
{
  // x0 >= 0.5 with x0 <= 0.4: the candidate lower bound 0.5 crosses.
  Lp a(make({{{{0, 1}}, ZLM_BK_LO, 0.5, kInf}}, {ZLM_BK_UP}, {-kInf}, {0.4}));
  EXPECT_EQ(a.tighten(1), 0);
  EXPECT_EQ(a.count, 0);

  // A run flag of 0 only clears the step count.
  Lp b(make({{{{0, 1}}, ZLM_BK_LO, 0.5, kInf}}, {ZLM_BK_UP}, {-kInf}, {0.4}));
  int32_t success = -1;
  simplex_tightenbounds(b.sys, &b.par, &b.stat, 0, 1, &success, &b.prob, b.at, &b.work, &b.steps);
  EXPECT_EQ(success, -1);
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.wbkx[0], ZLM_BK_UP);
}

TEST(RelaxBounds, WithdrawsCreatedBoundsAndShiftsTheRowDual)
{
  // 2 x0 + x1 <= 4 with x >= 0 creates x0 <= 2 at step 1. A solution with x0 at that bound and
  // upper bound dual 0.2: the row's y moves by -0.1 and x0's duals vanish.
  Lp a(make({{{{0, 2}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(a.tighten(0), 1);
  ASSERT_EQ(a.colup[0], 1);
  a.sol.solsta = 1;
  a.skx = {ZLM_SK_UPR, ZLM_SK_LOW};
  a.skc = {ZLM_SK_BAS};
  a.basis = {0};
  a.s.xx = {2, 0};
  a.s.xc = {4};
  a.s.sux[0] = 0.2;
  a.s.y[0] = 0.5;
  EXPECT_EQ(a.relax(), 1);  // x0 is left superbasic at a withdrawn bound
  EXPECT_DOUBLE_EQ(a.s.y[0], 0.4);
  EXPECT_DOUBLE_EQ(a.s.sux[0], 0.0);
  EXPECT_DOUBLE_EQ(a.s.slx[0], 0.0);
  EXPECT_EQ(a.wbkx[0], ZLM_BK_LO);
  EXPECT_EQ(a.wbkc[0], ZLM_BK_UP);
  EXPECT_EQ(a.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(a.skx[1], ZLM_SK_LOW);  // the problem's own bound

  // A certificate of dual infeasibility skips the undo: the working keys
  // keep the created bounds, the status keys are still repaired.
  Lp b(make({{{{0, 2}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(b.tighten(0), 1);
  b.sol.solsta = 6;
  b.skx = {ZLM_SK_UPR, ZLM_SK_BAS};
  b.skc = {ZLM_SK_LOW};
  b.basis = {1};
  b.relax();
  EXPECT_EQ(b.wbkx[0], ZLM_BK_RA);
  EXPECT_EQ(b.skx[0], ZLM_SK_SUPBAS);
  EXPECT_EQ(b.skc[0], ZLM_SK_SUPBAS);

  // A run flag of 0 changes nothing.
  int32_t cleanup = 9;
  simplex_relaxbounds(b.sys, &b.par, &b.stat, 0, &cleanup, &b.prob, b.at, &b.work, &b.sol,
                      &b.steps);
  EXPECT_EQ(cleanup, 9);
}

TEST(RelaxBounds, RepairsStatusKeysAndReportsTheCleanUp)
{
  // No steps: only the status repair and the clean-up flag work.
  Lp a(make({{{{0, 1}, {1, 1}, {2, 1}}, ZLM_BK_RA, -10, 10}}, {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_FR},
            {0, 0, -kInf}, {3, kInf, kInf}));
  // A fixed-status column of key RA within tolx of its upper bound gets
  // status 4 and exactly that value; a column at a lower bound the problem
  // has keeps it; a free column at a "bound" near 0 becomes superbasic
  // without counting.
  a.sol.solsta = 1;
  a.skx = {ZLM_SK_FIX, ZLM_SK_LOW, ZLM_SK_LOW};
  a.skc = {ZLM_SK_BAS};
  a.basis = {0};
  a.s.xx = {3 - 1e-8, 0, 1e-9};
  a.s.xc = {3};
  EXPECT_EQ(a.relax(), 0);
  EXPECT_EQ(a.skx, (std::vector<int32_t>{ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_SUPBAS}));
  EXPECT_EQ(a.s.xx[0], 3.0);

  // A certificate of primal infeasibility whose two basic variables carry
  // duals: -1. One such variable in an optimal solution: 1.
  Lp b(make({{{{0, 1}}, ZLM_BK_LO, 1, kInf}, {{{1, 1}}, ZLM_BK_LO, 1, kInf}},
            {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {5, 5}));
  b.sol.solsta = 5;
  b.skc = {ZLM_SK_BAS, ZLM_SK_BAS};
  b.skx = {ZLM_SK_LOW, ZLM_SK_LOW};
  b.basis = {0, 1};
  b.s.slc = {0.5, 0.5};
  EXPECT_EQ(b.relax(), -1);
  b.sol.solsta = 1;
  b.s.slc = {0.5, 0.0};
  EXPECT_EQ(b.relax(), 1);
}

TEST(UntightenBounds, RelaxesAndGivesTheWorkingArraysTheProblemsBoundsBack)
{
  // x0 + x1 <= 4 with x >= 0 creates x0, x1 <= 4. A solution with x0 at
  // the derived bound 4 (key UP, no dual): relaxed, x0 is left between its
  // own bounds, so the clean-up is asked for, and the working arrays hold
  // the problem's keys and bounds again.
  Lp a(make({{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(a.tighten(0), 1);
  ASSERT_EQ(a.wbkx[0], ZLM_BK_RA);
  a.sol.solsta = 1;
  a.skc = {ZLM_SK_BAS};
  a.skx = {ZLM_SK_UPR, ZLM_SK_LOW};
  a.basis = {0};
  a.s.xx = {4, 0};
  a.s.xc = {4};
  int32_t superbasic = -1;
  simplex_untightenbounds(a.sys, &a.par, &a.stat, 1, &superbasic, &a.prob, a.at, &a.work, &a.sol,
                          &a.steps);
  EXPECT_EQ(superbasic, 1);
  EXPECT_EQ(a.wbkx, a.p.bkx);
  EXPECT_EQ(a.wbux, a.p.bux);
  EXPECT_EQ(a.wbkc, a.p.bkc);
  EXPECT_EQ(a.wblc, a.p.blc);
  EXPECT_EQ(a.s.xx[0], 4.0);

  // With the finished flag 0 nothing is touched and no clean-up is asked.
  Lp b(make({{{{0, 1}, {1, 1}}, ZLM_BK_UP, -kInf, 4}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0},
            {kInf, kInf}));
  ASSERT_EQ(b.tighten(0), 1);
  b.skx = {ZLM_SK_UPR, ZLM_SK_LOW};
  superbasic = -1;
  simplex_untightenbounds(b.sys, &b.par, &b.stat, 0, &superbasic, &b.prob, b.at, &b.work, &b.sol,
                          &b.steps);
  EXPECT_EQ(superbasic, 0);
  EXPECT_EQ(b.wbkx[0], ZLM_BK_RA);
  EXPECT_EQ(b.skx[0], ZLM_SK_UPR);
}

TEST(FindFeasible, InfeasibleProblemsReachTheirCertificateOnTheProblemAsGiven)
{
  // x0 + x1 >= 5 with x in [0, 1]. The zero-cost run ends with the
  // certificate; the tightening proves the bounds infeasible and leaves the
  // decision to the main run, which ends with the certificate as well.
  for (int32_t zerocost : {1, 0}) {
    Lp a(make({{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInf}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1}));
    psimplex_findfeasible(a.sys, &a.par, &a.stat, &a.prob, zerocost, &a.sol);
    EXPECT_EQ(a.sol.solsta, zerocost ? 5 : 0) << zerocost;
    EXPECT_EQ(a.stat.trmcode, 0) << zerocost;
    if (a.sol.solsta != 5) psimplex_optimize(a.sys, &a.par, &a.stat, &a.prob, 1, &a.sol);
    EXPECT_EQ(a.sol.solsta, 5) << zerocost;
    // A certificate: y >= 0 on the lower bound row, and y'A bounded by the
    // box beats the row bound: y (1, 1) x <= 2 y < 5 y.
    EXPECT_GT(a.s.slc[0] - a.s.suc[0], 0.0) << zerocost;
  }
}

TEST(FindFeasible, EntryRunsItOnlyForAColdStartWhenTheSettingsAskForIt)
{
  // x0 + x1 >= 5 with x in [0, 1] through the primal entry: every
  // setting of the run ends with the certificate on the problem as given.
  for (int32_t feasrun : {0, 1, 3}) {
    for (int32_t hotstart : {0, 1}) {
      Lp a(make({{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInf}}, {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1}));
      a.par.feasrun = feasrun;
      a.skc = {ZLM_SK_BAS};
      a.skx = {ZLM_SK_LOW, ZLM_SK_LOW};
      psimplex_optimize(a.sys, &a.par, &a.stat, &a.prob, hotstart, &a.sol);
      EXPECT_EQ(a.sol.solsta, 5) << feasrun << " " << hotstart;
      EXPECT_EQ(a.sol.prosta, 4) << feasrun << " " << hotstart;
      EXPECT_EQ(a.stat.trmcode, 0) << feasrun << " " << hotstart;
      EXPECT_GT(a.s.slc[0] - a.s.suc[0], 0.0) << feasrun << " " << hotstart;
      // A hot start runs no feasibility run and books no phase-one
      // iterations of one; a cold start without it books only those of its
      // own phase one.
      if (hotstart) EXPECT_EQ(a.stat.infiter[1], 0) << feasrun << " " << hotstart;
      EXPECT_LE(a.stat.infiter[1], a.stat.iter[1]) << feasrun << " " << hotstart;
    }
  }
  simplexparamt par;
  simplex_default_settings(&par);
  EXPECT_EQ(par.feasrun, 0);
}

// The primal entry from a cold start on a small problem, judged by the
// checker and the basis check against the optimal objective.
void expect_cold_entry_optimum(Lp *entry, double optimum)
{
  psimplex_optimize(entry->sys, &entry->par, &entry->stat, &entry->prob, 0, &entry->sol);
  ASSERT_EQ(entry->sol.solsta, 1) << entry->stat.trmcode;
  entry->s.prosta = entry->sol.prosta;
  entry->s.solsta = entry->sol.solsta;
  const zolmatest::Check k = zolmatest::check(entry->p, entry->s, 1.0, 1e-6);
  EXPECT_NEAR(k.pobj, optimum, 1e-9);
  EXPECT_NEAR(k.dobj, optimum, 1e-9);
  EXPECT_LE(k.pviol, 1e-9);
  EXPECT_LE(k.dviol, 1e-9);
  EXPECT_EQ(zolmatest::check_basis(entry->p, entry->skc, entry->skx, entry->s, 1e-9), "");
}

TEST(DupvecFeasible, MergedRunGivesAFeasibleStartAndTheEntryTheOptimum)
{
  // x0 + 2 x1 + 3 x2 >= 4 and 2 x0 + 4 x1 - 0.5 x3 <= 8 in the box [0, 1]^3
  // x [0, 2]: x1 is parallel to x0 (twice it), x2 and x3 are the column
  // singletons of the two rows. Minimizing the sum: x2 = 1, x1 = 0.5.
  const Problem p =
      simplextest::make(4, {1, 1, 1, 1},
                        {{{{0, 1}, {1, 2}, {2, 3}}, ZLM_BK_LO, 4, kInf},
                         {{{0, 2}, {1, 4}, {3, -0.5}}, ZLM_BK_UP, -kInf, 8}},
                        {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA}, {0, 0, 0, 0}, {1, 1, 1, 2});
  Lp a{Problem(p)};
  EXPECT_EQ(psimplex_dupvecfeasible(a.sys, &a.par, &a.stat, &a.prob, &a.sol), 2);
  EXPECT_EQ(a.stat.trmcode, 0);
  EXPECT_EQ(a.sol.solsta, 0);
  // The start lies within every bound of the problem as given.
  for (int32_t j = 0; j < a.n; ++j) {
    EXPECT_GE(a.s.xx[j], p.blx[j] - 1e-9) << j;
    EXPECT_LE(a.s.xx[j], p.bux[j] + 1e-9) << j;
  }
  std::vector<double> act(a.m, 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) act[p.asubi[t]] += p.aval[t] * a.s.xx[p.asubj[t]];
  EXPECT_GE(act[0], 4 - 1e-9);
  EXPECT_LE(act[1], 8 + 1e-9);
  Lp entry{Problem(p)};
  entry.par.colprep = 1;
  expect_cold_entry_optimum(&entry, 1.5);
  // Without singletons or parallel columns nothing is run.
  Lp none(make({{{{0, 1}, {1, 1}}, ZLM_BK_LO, 1, kInf}, {{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}},
               {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf}));
  none.par.deblev = 2;
  std::string out;
  sysenv_setprintfunc(none.sys, 0, &out, [](void *h, const char *text) {
    static_cast<std::string *>(h)->append(text);
  });
  EXPECT_EQ(psimplex_dupvecfeasible(none.sys, &none.par, &none.stat, &none.prob, &none.sol), 0);
  EXPECT_EQ(none.stat.iter[1], 0);
  // Its begin and end lines only.
  EXPECT_EQ(out, "--- BEGIN psimplex_dupvecfeasible\n--- END psimplex_dupvecfeasible []\n");
  sysenv_setprintfunc(none.sys, 0, nullptr, nullptr);
}

TEST(DupvecFeasible, ColumnsAreChainedRescaledAndGrouped)
{
  // Columns: x1 = 2 x0 and x2 = -3 x0 (rows 0 and 1), x3 and x4 the
  // singletons of row 2 (entries 4 and -1), x5 in rows 0 and 2.
  const Problem p =
      simplextest::make(6, {1, 1, 1, 1, 1, 1},
                        {{{{0, 1}, {1, 2}, {2, -3}, {5, 1}}, ZLM_BK_LO, 0, kInf},
                         {{{0, 2}, {1, 4}, {2, -6}}, ZLM_BK_UP, -kInf, 4},
                         {{{3, 4}, {4, -1}, {5, 1}}, ZLM_BK_RA, 0, 3}},
                        {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_LO},
                        {0, 0, 1, 0, 0, 0}, {1, kInf, kInf, 2, kInf, kInf});
  Lp a{Problem(p)};
  psimplex_workproblem w(a.sys, &a.prob);
  const int32_t m = a.m, n = a.n;
  std::vector<int32_t> head(n), next(n), list(n);
  std::vector<double> factor(n);
  const int32_t chains = simplex_duplicaterows(w.a, n, 1e-10, head.data(), next.data());
  // The chain x0, x1, x2 and the chain of the two singletons x3, x4.
  ASSERT_EQ(chains, 2);
  std::vector<std::vector<int32_t>> found;
  for (int32_t t = 0; t < chains; ++t) {
    found.emplace_back();
    for (int32_t k = head[t]; k < n; k = next[k]) found.back().push_back(k);
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::vector<int32_t>>{{0, 1, 2}, {3, 4}}));
  EXPECT_EQ(next[5], n);
  // x3 is scaled to the entry -1 (x4 has it already), x1 and x2 to x0's
  // column; x2's negative factor exchanges its bounds and makes it UP.
  const int32_t count = simplex_scale_columns(
      a.sys, n, w.cbeg.data(), w.cend.data(), w.cval.data(), w.c.data(), w.bkx.data(), w.blx.data(),
      w.bux.data(), chains, head.data(), next.data(), list.data(), factor.data());
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 3), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_DOUBLE_EQ(factor[0], -0.25);
  EXPECT_DOUBLE_EQ(factor[1], 0.5);
  EXPECT_DOUBLE_EQ(factor[2], -1.0 / 3.0);
  for (int32_t j : {1, 2})
    for (int64_t e = 0; e < 2; ++e)
      EXPECT_DOUBLE_EQ(w.cval[w.cbeg[j] + e], w.cval[w.cbeg[0] + e]) << j;
  EXPECT_EQ(w.cval[w.cbeg[3]], -1.0);
  EXPECT_EQ(w.bkx, (std::vector<int32_t>{ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_LO,
                                         ZLM_BK_LO}));
  EXPECT_DOUBLE_EQ(w.bux[2], -3.0);
  EXPECT_DOUBLE_EQ(w.blx[3], -8.0);
  EXPECT_DOUBLE_EQ(w.c[1], 0.5);
  // Row 2 with its singletons first; the chain of the singletons is taken
  // already, the parallel chain makes the second group.
  std::vector<int32_t> gb(m + n), ge(m + n), gm(m + n);
  simplex_dupgroups g{};
  simplex_groups_build(m, n, w.cbeg.data(), w.cend.data(), w.cidx.data(), w.cval.data(),
                       w.bkc.data(), w.bkx.data(), chains, head.data(), next.data(), gb.data(),
                       ge.data(), gm.data(), &g);
  ASSERT_EQ(g.groups, 2);
  EXPECT_EQ(g.members, 6);
  EXPECT_EQ(std::vector<int32_t>(gm.begin(), gm.begin() + 6),
            (std::vector<int32_t>{2, m + 3, m + 4, m + 0, m + 1, m + 2}));
  EXPECT_EQ(ge[0], 3);
  // Back in the variables as given: values times the factors, LO and UP
  // exchanged where the factor is negative.
  std::vector<double> xx{1, 2, -3, -4, 5, 6};
  std::vector<int32_t> skx{ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_LOW};
  simplex_unscale_columns(count, list.data(), factor.data(), skx.data(), xx.data());
  EXPECT_EQ(xx, (std::vector<double>{1, 1, 1, 1, 5, 6}));
  EXPECT_EQ(skx, (std::vector<int32_t>{ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_UPR, ZLM_SK_LOW,
                                       ZLM_SK_LOW}));
}

TEST(DupvecFeasible, InfeasibleMergedRunStillHandsOnItsPoint)
{
  // x0 + 2 x1 + x2 >= 10 and x2 <= 0.5 in the box [0, 1]^3: x0 and x1 are
  // the singletons of row 0 and the merged problem is as infeasible as the
  // problem. Its phase-one point is the start of the main run, with a full
  // basic list, and the entry ends with the certificate.
  const Problem p = simplextest::make(
      3, {1, 1, 1},
      {{{{0, 1}, {1, 2}, {2, 1}}, ZLM_BK_LO, 10, kInf}, {{{2, 1}}, ZLM_BK_UP, -kInf, 0.5}},
      {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA}, {0, 0, 0}, {1, 1, 1});
  Lp a{Problem(p)};
  std::fill(a.basis.begin(), a.basis.end(), -1);
  EXPECT_EQ(psimplex_dupvecfeasible(a.sys, &a.par, &a.stat, &a.prob, &a.sol), 2);
  EXPECT_EQ(a.stat.trmcode, 0);
  EXPECT_EQ(a.sol.solsta, 0);
  EXPECT_EQ(a.sol.prosta, 0);
  for (int32_t j = 0; j < a.n; ++j) {
    EXPECT_GE(a.s.xx[j], p.blx[j] - 1e-9) << j;
    EXPECT_LE(a.s.xx[j], p.bux[j] + 1e-9) << j;
  }
  // The basic list names the basic items of the keys, numcon of them.
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < a.m; ++i)
    if (a.skc[i] == ZLM_SK_BAS) listed.push_back(i);
  for (int32_t j = 0; j < a.n; ++j)
    if (a.skx[j] == ZLM_SK_BAS) listed.push_back(a.m + j);
  EXPECT_EQ(listed, a.basis);
  Lp entry{Problem(p)};
  entry.par.colprep = 1;
  psimplex_optimize(entry.sys, &entry.par, &entry.stat, &entry.prob, 0, &entry.sol);
  EXPECT_EQ(entry.stat.trmcode, 0);
  EXPECT_EQ(entry.sol.solsta, 5);
  EXPECT_EQ(entry.sol.prosta, 4);
  EXPECT_GT(entry.s.slc[0] - entry.s.suc[0], 0.0);
}

TEST(CoveredRows, RelaxationFreesTheRowsOfCoveringVariablesInOrder)
{
  // Rows: 0 LO, 1 UP, 2 FX, 3 UP. x0 (LO) covers rows 0 and 1 upwards;
  // x1 (LO) has an entry in the fixed row 2; x2 (UP) covers row 3
  // downwards (a positive entry in an UP row); x3 (FR) has entries in rows
  // 0 and 1 with the wrong signs for an increase, but both rows are free
  // once x0 has been fixed.
  const Problem p = simplextest::make(4, {1, 2, 3, 4},
                                      {{{{0, 1}, {1, 1}, {3, -1}}, ZLM_BK_LO, 2, kInf},
                                       {{{0, -1}, {3, 1}}, ZLM_BK_UP, -kInf, 2},
                                       {{{1, 1}}, ZLM_BK_FX, 1, 1},
                                       {{{2, 2}}, ZLM_BK_UP, -kInf, 3}},
                                      {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FR},
                                      {0, 0, -kInf, -kInf}, {kInf, kInf, 5, kInf});
  Lp a{Problem(p)};
  std::vector<double> cc(a.m, 1.0), c = a.c;
  std::vector<int32_t> cover(a.n, 7);
  const int32_t fixed = simplex_fix_free_columns(
      a.m, a.n, a.cols->begin.data(), a.cols->end.data(), a.cols->index.data(),
      a.cols->value.data(), a.wbkc.data(), a.wblc.data(), a.wbuc.data(), a.wbkx.data(),
      a.wblx.data(), a.wbux.data(), cc.data(), c.data(), cover.data());
  EXPECT_EQ(fixed, 3);
  EXPECT_EQ(cover, (std::vector<int32_t>{1, 0, -1, 1}));
  EXPECT_EQ(a.wbkc, (std::vector<int32_t>{ZLM_BK_FR, ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_FR}));
  EXPECT_EQ(a.wbkx, (std::vector<int32_t>{ZLM_BK_FX, ZLM_BK_LO, ZLM_BK_FX, ZLM_BK_FX}));
  EXPECT_EQ(a.wblx, (std::vector<double>{0, 0, 5, 0}));
  EXPECT_EQ(a.wbux, (std::vector<double>{0, kInf, 5, 0}));
  EXPECT_EQ(cc, std::vector<double>(a.m, 0.0));
  EXPECT_EQ(c, std::vector<double>(a.n, 0.0));
  // The undo at the relaxed point x = (0, 1, 5, 0): x0 moves up by 1 to
  // meet row 0 (row 1 needs nothing), x2 down by 3.5 to meet row 3, and x3
  // does not help row 0 or 1; the moved variables are superbasic.
  std::vector<double> xx{0, 1, 5, 0}, xc{1, 0, 1, 10};
  std::vector<int32_t> skx{ZLM_SK_FIX, ZLM_SK_BAS, ZLM_SK_FIX, ZLM_SK_FIX};
  simplex_release_free_columns(a.m, a.n, a.cols->begin.data(), a.cols->end.data(),
                               a.cols->index.data(), a.cols->value.data(), p.bkc.data(),
                               p.blc.data(), p.buc.data(), cover.data(), skx.data(), xc.data(),
                               xx.data());
  EXPECT_EQ(xx, (std::vector<double>{1, 1, 1.5, 0}));
  EXPECT_EQ(xc, (std::vector<double>{2, -1, 1, 3}));
  EXPECT_EQ(skx, (std::vector<int32_t>{ZLM_SK_SUPBAS, ZLM_SK_BAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS}));
}

TEST(CoveredRows, EntryStartsFromTheRelaxedPointAndReachesTheOptimum)
{
  // min x0 + 2 x1 with x0 + x1 >= 1, x0 - x1 <= 1, x >= 0: x1 covers both
  // rows upwards (x0, visited before the rows are freed, does not: its
  // entry in the UP row is positive). The start moves x1 to 1, a feasible
  // point that the main run improves to x = (1, 0).
  const Problem p = simplextest::make(
      2, {1, 2}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 1, kInf}, {{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInf, 1}},
      {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf});
  Lp start{Problem(p)};
  EXPECT_EQ(
      psimplex_coveredrowsfeasible(start.sys, &start.par, &start.stat, &start.prob, &start.sol), 2);
  EXPECT_EQ(start.stat.trmcode, 0);
  EXPECT_EQ(start.s.xx, (std::vector<double>{0, 1}));
  EXPECT_EQ(start.s.xc, (std::vector<double>{1, -1}));
  EXPECT_EQ(start.skx[1], ZLM_SK_SUPBAS);
  Lp entry{Problem(p)};
  entry.par.colprep = 1;
  expect_cold_entry_optimum(&entry, 1.0);
  // No variable covers its rows when every row is an equation.
  Lp none(
      make({{{{0, 1}, {1, 1}}, ZLM_BK_FX, 1, 1}}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInf, kInf}));
  EXPECT_EQ(psimplex_coveredrowsfeasible(none.sys, &none.par, &none.stat, &none.prob, &none.sol),
            0);
  EXPECT_EQ(none.stat.iter[1], 0);
}

// Instances of the repository's Netlib copy and their optimal objectives.
struct Instance {
  const char *file;
  double optimum;
};

// The checker's and the basis check's verdict on lp's solution.
void expect_optimum(Lp &lp, const Instance &c)
{
  lp.s.prosta = lp.sol.prosta;
  lp.s.solsta = lp.sol.solsta;
  const zolmatest::Check k = zolmatest::check(lp.p, lp.s, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(c.optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << c.file;
  EXPECT_LE(k.dviol, 1e-6 * scale) << c.file;
  EXPECT_NEAR(k.pobj, c.optimum, 1e-9 * scale) << c.file;
  EXPECT_NEAR(k.dobj, c.optimum, 1e-9 * scale) << c.file;
  EXPECT_EQ(zolmatest::check_basis(lp.p, lp.skc, lp.skx, lp.s, 1e-9), "") << c.file;
}

class TightenNetlib : public ::testing::TestWithParam<Instance> {};

TEST_P(TightenNetlib, SolvesOnTightenedBoundsAndRelaxesToAnOptimumOfTheProblem)
{
  const Instance &c = GetParam();
  Lp lp(read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file));
  ASSERT_EQ(lp.tighten(1), 1) << c.file;
  int32_t created = 0;
  for (int32_t v : lp.collo) created += v != 0;
  for (int32_t v : lp.colup) created += v != 0;
  dsimplex_optimize(lp.sys, &lp.par, &lp.stat, &lp.working, 0, &lp.sol);
  ASSERT_EQ(lp.sol.solsta, 1) << c.file << " trmcode " << lp.stat.trmcode;
  const int32_t cleanup = lp.relax();
  std::printf("%s: %d steps, %d created column bounds, clean-up %d\n", c.file, lp.count, created,
              cleanup);
  if (cleanup != 0) {
    // The caller's clean-up: a hot start on the problem's own bounds.
    dsimplex_optimize(lp.sys, &lp.par, &lp.stat, &lp.prob, 1, &lp.sol);
    ASSERT_EQ(lp.sol.solsta, 1) << c.file << " clean-up trmcode " << lp.stat.trmcode;
  }
  expect_optimum(lp, c);
}

const Instance kInstances[] = {
    {"afiro.mps.gz", -4.6475314286E+02}, {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01}, {"e226.mps.gz", -11.6389290724},
    {"scfxm1.mps.gz", 1.8416759028E+04},
};

INSTANTIATE_TEST_SUITE_P(Netlib, TightenNetlib, ::testing::ValuesIn(kInstances),
                         [](const ::testing::TestParamInfo<Instance> &info) {
                           std::string s(info.param.file);
                           return s.substr(0, s.find('.'));
                         });

// The feasibility-first run by tightening (zerocost 0) and by the zero-cost
// dual simplex (1), then the primal simplex hot-started from its keys on the
// problem as given.
class FindFeasibleNetlib : public ::testing::TestWithParam<std::tuple<Instance, int32_t>> {};

TEST_P(FindFeasibleNetlib, HotStartFromTheFeasibleKeysReachesTheOptimum)
{
  const auto &[c, zerocost] = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file;
  Lp lp(read(path));
  psimplex_findfeasible(lp.sys, &lp.par, &lp.stat, &lp.prob, zerocost, &lp.sol);
  ASSERT_EQ(lp.stat.trmcode, 0) << c.file;
  EXPECT_EQ(lp.sol.solsta, 2) << c.file;
  const int32_t feasiter = lp.stat.iter[1];
  // The bounds of the problem as given are untouched.
  EXPECT_EQ(std::vector<double>(lp.prob.bux, lp.prob.bux + lp.n), lp.p.bux);
  psimplex_optimize(lp.sys, &lp.par, &lp.stat, &lp.prob, 1, &lp.sol);
  ASSERT_EQ(lp.sol.solsta, 1) << c.file << " trmcode " << lp.stat.trmcode;
  expect_optimum(lp, c);

  // The same two runs made by the entry of a cold start when the settings
  // ask for the feasibility-first run; its iterations count in the total.
  Lp entry(read(path));
  entry.par.feasrun = zerocost ? 3 : 1;
  psimplex_optimize(entry.sys, &entry.par, &entry.stat, &entry.prob, 0, &entry.sol);
  ASSERT_EQ(entry.sol.solsta, 1) << c.file << " trmcode " << entry.stat.trmcode;
  expect_optimum(entry, c);
  EXPECT_EQ(entry.stat.iter[1], feasiter + lp.stat.iter[1]) << c.file;
  EXPECT_EQ(entry.stat.iter[2], entry.stat.iter[1]) << c.file;
  EXPECT_EQ(entry.skx, lp.skx) << c.file;
}

// The primal entry with the duplicate-vector run, judged on the problem as
// given.
class DupvecNetlib : public ::testing::TestWithParam<Instance> {};

TEST_P(DupvecNetlib, MainRunFromTheMergedStartReachesTheOptimum)
{
  const Instance &c = GetParam();
  Lp lp(read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file));
  lp.par.colprep = 1;
  psimplex_optimize(lp.sys, &lp.par, &lp.stat, &lp.prob, 0, &lp.sol);
  ASSERT_EQ(lp.sol.solsta, 1) << c.file << " trmcode " << lp.stat.trmcode;
  expect_optimum(lp, c);
}

INSTANTIATE_TEST_SUITE_P(Netlib, DupvecNetlib, ::testing::ValuesIn(kInstances),
                         [](const ::testing::TestParamInfo<Instance> &info) {
                           std::string s(info.param.file);
                           return s.substr(0, s.find('.'));
                         });

INSTANTIATE_TEST_SUITE_P(Netlib, FindFeasibleNetlib,
                         ::testing::Combine(::testing::ValuesIn(kInstances),
                                            ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<Instance, int32_t>> &info) {
                           std::string s(std::get<0>(info.param).file);
                           return s.substr(0, s.find('.')) +
                                  (std::get<1>(info.param) ? "_zerocost" : "_tightened");
                         });

}  // namespace
