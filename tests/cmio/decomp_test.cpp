// Decomposition into independent blocks: problems made of independent
// knapsacks, assignment problems and small mixed blocks, solved at every
// block level and judged by the shared checker against the sum of the
// blocks' optima found separately (dynamic programming and enumeration);
// an infeasible block; the component search and the branch quotas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "cmio/include/decomp.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::load;
using mioload::Model;

// A block of a model: its variables are appended after the model's, its
// rows see only them.
void append(Model *m, const Model &b)
{
  const size_t off = m->c.size();
  for (int32_t j = 0; j < b.numvar(); ++j) m->addvar(b.c[j], b.lb[j], b.ub[j], b.integer[j]);
  for (auto &row : m->rows) row.resize(m->c.size(), 0.0);
  for (size_t i = 0; i < b.rows.size(); ++i) {
    std::vector<double> row(off, 0.0);
    row.insert(row.end(), b.rows[i].begin(), b.rows[i].end());
    m->addrow(row, b.rlo[i], b.rup[i]);
  }
}

// A 0/1 knapsack (maximized) and its optimum by dynamic programming.
Model knapsack(uint32_t seed, int32_t n, double *opt)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(5, 40), v(1, 60);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<int> ws(n), vs(n);
  for (int32_t j = 0; j < n; ++j) {
    ws[j] = w(rng);
    vs[j] = v(rng);
    m.addvar(vs[j], 0, 1, true);
  }
  const int cap = std::accumulate(ws.begin(), ws.end(), 0) / 2;
  m.addrow(std::vector<double>(ws.begin(), ws.end()), -inf, cap);
  std::vector<int> best(cap + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int c = cap; c >= ws[j]; --c) best[c] = std::max(best[c], best[c - ws[j]] + vs[j]);
  *opt = best[cap];
  return m;
}

// A 0/1 knapsack of two rows with values correlated to the weights
// (maximized), harder to search, and its optimum by dynamic programming.
Model knapsack2(uint32_t seed, int32_t n, double *opt)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(5, 20);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<int> w1(n), w2(n), vs(n);
  for (int32_t j = 0; j < n; ++j) {
    w1[j] = w(rng);
    w2[j] = w(rng);
    vs[j] = w1[j] + w2[j] + 5;
    m.addvar(vs[j], 0, 1, true);
  }
  const int c1 = std::accumulate(w1.begin(), w1.end(), 0) / 2;
  const int c2 = std::accumulate(w2.begin(), w2.end(), 0) / 2;
  m.addrow(std::vector<double>(w1.begin(), w1.end()), -inf, c1);
  m.addrow(std::vector<double>(w2.begin(), w2.end()), -inf, c2);
  std::vector<int> best((c1 + 1) * (c2 + 1), 0);
  for (int32_t j = 0; j < n; ++j)
    for (int a = c1; a >= w1[j]; --a)
      for (int b = c2; b >= w2[j]; --b)
        best[a * (c2 + 1) + b] =
            std::max(best[a * (c2 + 1) + b], best[(a - w1[j]) * (c2 + 1) + b - w2[j]] + vs[j]);
  *opt = best[c1 * (c2 + 1) + c2];
  return m;
}

// A k x k assignment problem (maximized) and its optimum by enumeration.
Model assignment(uint32_t seed, int32_t k, double *opt)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> p(1, 50);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<double> profit(k * k);
  for (double &v : profit) v = p(rng);
  for (int32_t j = 0; j < k * k; ++j) m.addvar(profit[j], 0, 1, true);
  for (int32_t i = 0; i < k; ++i) {
    std::vector<double> row(k * k, 0.0), col(k * k, 0.0);
    for (int32_t j = 0; j < k; ++j) row[i * k + j] = col[j * k + i] = 1.0;
    m.addrow(row, 1, 1);
    m.addrow(col, 1, 1);
  }
  std::vector<int32_t> perm(k);
  std::iota(perm.begin(), perm.end(), 0);
  *opt = -inf;
  do {
    double z = 0;
    for (int32_t i = 0; i < k; ++i) z += profit[i * k + perm[i]];
    *opt = std::max(*opt, z);
  } while (std::next_permutation(perm.begin(), perm.end()));
  return m;
}

// A small mixed block with general integers and a continuous variable:
// maximize 5 y1 + 4 y2 + z, 6 y1 + 4 y2 + z <= 24.5, y1 + 2 y2 <= 6.5,
// z <= 2.25, y integer in [0, 10]; its optimum by enumeration over y.
Model mixed(double *opt)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  m.addvar(5, 0, 10, true);
  m.addvar(4, 0, 10, true);
  m.addvar(1, 0, 2.25, false);
  m.addrow({6, 4, 1}, -inf, 24.5);
  m.addrow({1, 2, 0}, -inf, 6.5);
  *opt = -inf;
  for (int y1 = 0; y1 <= 10; ++y1)
    for (int y2 = 0; y2 <= 10; ++y2) {
      if (6 * y1 + 4 * y2 > 24.5 || y1 + 2 * y2 > 6.5) continue;
      const double z = std::min(2.25, 24.5 - 6 * y1 - 4 * y2);
      *opt = std::max(*opt, 5.0 * y1 + 4.0 * y2 + z);
    }
  return m;
}

class MioDecomp : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // Solves the model at the block level with the thread count and judges
  // the integer solution with the checker; the solution status.
  int32_t solve(const Model &m, int32_t level, int32_t threads = 1)
  {
    ZLM_deletetask(&task);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(task, m);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, level), 0);
    const zolmatest::Problem problem = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimize(task), 0);
    ZLMbooleant defined = 0;
    EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
    if (!defined) return -1;
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || sol.solsta == ZLM_SOL_STA_PRIM_FEAS) {
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
      EXPECT_LE(c.intviol, 1e-9);
      pobj = c.pobj;
    }
    return sol.solsta;
  }
  int32_t iinf(int32_t k)
  {
    int32_t v = 0;
    EXPECT_EQ(ZLM_getintinf(task, k, &v), 0);
    return v;
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  double pobj = NAN;
};

// Large blocks: the optimum at every level equals the sum of the blocks'
// optima (and so the solve without decomposition); level 0 reports no
// block, level 3 decomposes right after the presolve.
TEST_F(MioDecomp, IndependentBlocksKeepTheOptimumAtEveryLevel)
{
  struct instance {
    const char *name;
    std::vector<uint32_t> knapsacks;
    std::vector<uint32_t> assignments;
    bool withmixed;
  };
  const instance instances[] = {
      {"three knapsacks", {11, 12, 13}, {}, false},
      {"knapsacks and assignments", {21, 22}, {31, 32}, false},
      {"assignment, knapsack and a mixed block", {41}, {42}, true},
  };
  for (const instance &in : instances) {
    Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    double opt = 0.0, o = 0.0;
    for (uint32_t s : in.knapsacks) {
      append(&m, knapsack(s, 35, &o));
      opt += o;
    }
    for (uint32_t s : in.assignments) {
      append(&m, assignment(s, 6, &o));
      opt += o;
    }
    if (in.withmixed) {
      append(&m, mixed(&o));
      opt += o;
    }
    for (int32_t level : {0, -1, 1, 2, 3})
      for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(testing::Message()
                     << in.name << ", level " << level << ", threads " << threads);
        EXPECT_EQ(solve(m, level, threads), ZLM_SOL_STA_INTEGER_OPTIMAL);
        EXPECT_NEAR(pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
        if (level == 0) {
          EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB), 0);
          EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_PRESOLVE), 0);
        }
        if (level == 1) EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB), 0);
        if (level == 3) EXPECT_GE(iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB), 2);
      }
  }
}

// Many small knapsacks: from level 1 on they are solved in the presolve;
// with one large block among them (level 1) the large one is left to the
// search.
TEST_F(MioDecomp, SmallBlocksAreSolvedInPresolve)
{
  for (bool large : {false, true}) {
    Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    double opt = 0.0, o = 0.0;
    for (uint32_t s = 0; s < 30; ++s) {
      append(&m, knapsack(100 + s, 6, &o));
      opt += o;
    }
    if (large) {
      append(&m, knapsack(7, 80, &o));
      opt += o;
    }
    for (int32_t level : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "large " << large << ", level " << level);
      EXPECT_EQ(solve(m, level), ZLM_SOL_STA_INTEGER_OPTIMAL);
      EXPECT_NEAR(pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
      const int32_t presolved = iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_PRESOLVE);
      if (level == 0) EXPECT_EQ(presolved, 0);
      if (level >= 1) EXPECT_GT(presolved, 0);
      if (level == 1) EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_BLOCKS_SOLVED_IN_BB), 0);
    }
  }
}

// Identical copies of blocks, small and large, integer and mixed: the
// symmetries between the copies are found before the blocks (copies may
// be taken as one), and the optimum is the sum of the copies' at every
// block and symmetry level.
TEST_F(MioDecomp, IdenticalBlocksWithSymmetryKeepTheOptimum)
{
  for (const bool large : {false, true}) {
    Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    double opt = 0.0, o = 0.0;
    for (int32_t copy = 0; copy < 3; ++copy) {
      append(&m, knapsack(100, 6, &o));
      opt += o;
      append(&m, mixed(&o));
      opt += o;
      if (large) {
        append(&m, knapsack2(7, 30, &o));
        opt += o;
      }
    }
    for (int32_t symmetry : {0, 2})
      for (int32_t level : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message()
                     << "large " << large << ", symmetry " << symmetry << ", level " << level);
        ZLM_deletetask(&task);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        load(task, m);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_SYMMETRY_LEVEL, symmetry), 0);
        const zolmatest::Problem problem = zolmatest::gather(task);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, level), 0);
        ASSERT_EQ(ZLM_optimize(task), 0);
        const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
        EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
        const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
        EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
        EXPECT_LE(c.intviol, 1e-9);
        EXPECT_NEAR(c.pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
      }
  }
}

// A branch limit ends the decomposed solve with what it has: any solution
// is feasible and no better than the optimum, and the reported bound is a
// true bound of the maximization.
TEST_F(MioDecomp, BranchLimitsEndTheDecomposedSolveWithTrueBounds)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  double opt = 0.0, o = 0.0;
  for (uint32_t s : {61, 62, 63}) {
    append(&m, knapsack2(s, 30, &o));
    opt += o;
  }
  for (int32_t level : {2, 3})
    for (int32_t limit : {1, 8, 40}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", branch limit " << limit);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(task, m);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 2), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, level), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, limit), 0);
      const zolmatest::Problem problem = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_MIO_NUM_BRANCHES) << trm;
      int32_t defined = 0;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, &defined), 0);
      double bound = 0.0;
      ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
      if (defined) EXPECT_GE(bound, opt - 1e-6 * opt);
      ZLMbooleant hassol = 0;
      ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &hassol), 0);
      if (!hassol) continue;
      const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
      if (sol.solsta != ZLM_SOL_STA_INTEGER_OPTIMAL && sol.solsta != ZLM_SOL_STA_PRIM_FEAS)
        continue;
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
      EXPECT_LE(c.intviol, 1e-9);
      EXPECT_LE(c.pobj, opt + 1e-6 * opt);
      if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) EXPECT_NEAR(c.pobj, opt, 1e-4 * opt);
    }
}

// The decomposed solve is repeatable for a given thread count: the same
// branches, relaxations and solution in two runs.
TEST_F(MioDecomp, TheDecomposedSolveIsRepeatable)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  double o = 0.0;
  for (uint32_t s : {71, 72, 73}) append(&m, knapsack2(s, 24, &o));
  std::vector<double> first;
  int32_t branches = -1, relaxs = -1;
  for (int32_t run = 0; run < 2; ++run) {
    EXPECT_EQ(solve(m, 3, 4), ZLM_SOL_STA_INTEGER_OPTIMAL);
    std::vector<double> x(m.numvar());
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITG, x.data()), 0);
    if (run == 0) {
      first = x;
      branches = iinf(ZLM_IINF_MIO_NUM_BRANCH);
      relaxs = iinf(ZLM_IINF_MIO_NUM_RELAX);
      continue;
    }
    EXPECT_EQ(x, first);
    EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_BRANCH), branches);
    EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_RELAX), relaxs);
  }
}

// The last unfinished block is solved alone and reports to the parent after
// each of its rounds: the user's progress callback hears of the search at
// least every quota base of branches (the quota rounds share one base
// between the blocks), every bound it sees is a true bound of the whole
// maximization and every incumbent a feasible value; its stop request ends
// the solve with a feasible solution at once, and a loose relative gap of
// the parent ends the last block early with an answer within that gap.
TEST_F(MioDecomp, TheLastBlockSolvedAloneReportsEveryRound)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  double opt = 0.0, o = 0.0;
  append(&m, knapsack2(81, 12, &o));
  opt += o;
  append(&m, knapsack2(82, 40, &o));
  opt += o;
  struct progress {
    bool decomposed = false;
    int64_t stopat = -1;  // branches from which the callback asks to stop
    std::vector<int64_t> branches;
    std::vector<double> bounds, incumbents;
  };
  auto cb = [](ZLMtask_t t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    progress *p = static_cast<progress *>(handle);
    if (caller == ZLM_CALLBACK_DECOMP_MIO) p->decomposed = true;
    if (caller != ZLM_CALLBACK_IM_MIO || !p->decomposed) return 0;
    int32_t branches = 0, defined = 0, sols = 0;
    double bound = 0.0, inc = 0.0;
    ZLM_getintinf(t, ZLM_IINF_MIO_NUM_BRANCH, &branches);
    ZLM_getintinf(t, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, &defined);
    ZLM_getintinf(t, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, &sols);
    ZLM_getdouinf(t, ZLM_DINF_MIO_OBJ_BOUND, &bound);
    ZLM_getdouinf(t, ZLM_DINF_MIO_OBJ_INT, &inc);
    p->branches.push_back(branches);
    if (defined) p->bounds.push_back(bound);
    if (sols > 0) p->incumbents.push_back(inc);
    return p->stopat >= 0 && branches >= p->stopat;
  };
  const int64_t base = 10;  // ten times the log frequency
  struct run {
    const char *name;
    int64_t stopat;
    double relgap;
    ZLMrescodee trm;
  };
  // The stop comes halfway through the branches of the first run.
  run runs[] = {
      {"to the optimum", -1, 1e-4, ZLM_RES_OK},
      {"stopped by the callback", 0, 1e-4, ZLM_RES_TRM_USER_CALLBACK},
      {"a loose relative gap", -1, 5e-3, ZLM_RES_OK},
  };
  for (run &r : runs) {
    SCOPED_TRACE(r.name);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(task, m);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_INDEPENDENT_BLOCK_LEVEL, 3), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, r.relgap), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_MIO_FREQ, 1), 0);
    progress seen;
    seen.stopat = r.stopat;
    ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &seen), 0);
    const zolmatest::Problem problem = zolmatest::gather(task);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, r.trm);
    EXPECT_TRUE(seen.decomposed);
    ASSERT_FALSE(seen.branches.empty());
    int64_t step = seen.branches[0];
    for (size_t k = 1; k < seen.branches.size(); ++k)
      step = std::max(step, seen.branches[k] - seen.branches[k - 1]);
    EXPECT_LE(step, base + 1);
    for (double b : seen.bounds) EXPECT_GE(b, opt - 1e-6 * opt);
    for (double z : seen.incumbents) EXPECT_LE(z, opt + 1e-6 * opt);
    ZLMbooleant hassol = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &hassol), 0);
    ASSERT_TRUE(hassol);
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_LE(c.pobj, opt + 1e-6 * opt);
    if (&r == &runs[0]) runs[1].stopat = std::max(1, iinf(ZLM_IINF_MIO_NUM_BRANCH) / 2);
    if (r.stopat >= 0) {
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
      EXPECT_LE(iinf(ZLM_IINF_MIO_NUM_BRANCH), r.stopat + base + 1);
    } else {
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      EXPECT_GE(c.pobj, opt - r.relgap * opt);
    }
  }
}

// A block without an integer solution makes the whole problem infeasible
// at every level: a 0/1 equality over weights of greatest common divisor 1
// whose right-hand side no subset of the weights sums to, while the
// relaxation is feasible.
TEST_F(MioDecomp, AnInfeasibleBlockMakesTheProblemInfeasible)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  double o = 0.0;
  append(&m, knapsack(51, 8, &o));
  append(&m, knapsack(52, 8, &o));
  const std::vector<int> w = {34, 46, 58, 62, 74, 86, 94, 106, 135};
  const int total = std::accumulate(w.begin(), w.end(), 0);
  std::vector<char> reach(total + 1, 0);
  reach[0] = 1;
  for (int v : w)
    for (int t = total; t >= v; --t) reach[t] = reach[t] || reach[t - v];
  int target = total / 2;
  while (reach[target]) ++target;
  Model pigeons;
  pigeons.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  for (size_t j = 0; j < w.size(); ++j) pigeons.addvar(1, 0, 1, true);
  pigeons.addrow(std::vector<double>(w.begin(), w.end()), target, target);
  append(&m, pigeons);
  for (int32_t level : {0, -1, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    solve(m, level);
    int32_t prosta = -1;
    EXPECT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
    EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
  }
}

// The component search on the optimizer's own problem: fixed variables,
// rows without free variables and rows a restart made from cuts join no
// component, a variable in no row is a component of its own, and only a
// problem of at least two components gets blocks (every component from
// level 2, only small ones at level 1).
TEST_F(MioDecomp, ComponentsOfTheGlobalBounds)
{
  struct instance {
    const char *name;
    Model model;
    int32_t level;
    uint32_t found;
    int32_t blocks;
    std::vector<char> derived = {};  // rows a restart made from cuts
  };
  // x0 + x1 + x4 <= 1 and x2 + x3 + x4 <= 1, linked only by x4 fixed at
  // 0, and a row over x4 alone.
  Model linked;
  for (int32_t j = 0; j < 5; ++j) linked.addvar(-1, 0, j == 4 ? 0 : 1, true);
  linked.addrow({1, 1, 0, 0, 1}, -inf, 1);
  linked.addrow({0, 0, 1, 1, 1}, -inf, 1);
  linked.addrow({0, 0, 0, 0, 1}, -inf, 1);
  Model connected = linked;
  connected.ub[4] = 1;
  // x0 + x1 <= 1 and x2 + x3 <= 1, and x0 + x2 <= 1 over both pairs.
  Model bridged;
  for (int32_t j = 0; j < 4; ++j) bridged.addvar(-1, 0, 1, true);
  bridged.addrow({1, 1, 0, 0}, -inf, 1);
  bridged.addrow({0, 0, 1, 1}, -inf, 1);
  bridged.addrow({1, 0, 1, 0}, -inf, 1);
  Model lonely = connected;
  lonely.addvar(-1, 0, 3, true);  // in no row
  for (auto &row : lonely.rows) row.resize(lonely.c.size(), 0.0);
  const instance instances[] = {
      {"linked by a fixed variable only", linked, 2, 2, 2},
      {"connected", connected, 2, 1, 0},
      {"a variable in no row", lonely, 2, 2, 2},
      {"level 1 keeps the large component", lonely, 1, 2, 1},
      {"level 0", lonely, 0, 2, 0},
      {"two pairs and a row over both", bridged, 2, 1, 0},
      {"linked only by a row made from a cut", bridged, 2, 2, 2, {0, 0, 1}},
  };
  for (const instance &in : instances) {
    SCOPED_TRACE(in.name);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(task, in.model);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.blocklevel = in.level;
    ZLMI_zlmi o(task, s, std::move(prob));
    o.rowderived = in.derived;
    ZLMI_decomp *d = nullptr;
    ASSERT_EQ(ZLMI_decomp_create(&d), 0);
    EXPECT_EQ(ZLMI_decomp_find(d, &o), 0);
    EXPECT_EQ(d->found, in.found);
    EXPECT_EQ(ZLMI_decomp_getnumblocks(d), in.blocks);
    EXPECT_EQ(ZLMI_decomp_isdecomposed(d), in.blocks >= 2);
    ZLMI_decomp_free(&d);
    EXPECT_EQ(d, nullptr);
  }
  EXPECT_EQ(ZLMI_decomp_getnumblocks(nullptr), 0);
  EXPECT_EQ(ZLMI_decomp_getnumpresolvedblocks(nullptr), 0);
}

// Larger blocks get smaller quotas: with base 100 and two blocks holding
// nine tenths and one tenth of the variables, 10 and 90 branches; the share
// is clamped to [0.1, 0.9] and a quota is at least 1.
// A block's sub-optimizer counts on between synchronizations: each one adds
// only what is new, the ill-posed certificates included.
TEST_F(MioDecomp, BlockStatisticsReachTheParentOnceEach)
{
  double opt = 0.0;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  load(task, knapsack2(3, 6, &opt));
  auto make = [&] {
    ZLMI_prob prob;
    EXPECT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    return std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  };
  std::unique_ptr<ZLMI_zlmi> parent = make();
  ZLMI_block b;
  b.submip = make();
  ZLMI_stats &sub = b.submip->stats;
  auto count = [&](int64_t k) {
    sub.relaxs += k;
    sub.branches += 2 * k;
    sub.solvednodes += 3 * k;
    sub.relaxiter += 10 * k;
    sub.simplexiter += 8 * k;
    sub.work += 100 * k;
    sub.heurwork += 7 * k;
    sub.primalillposed += k;
    sub.dualillposed += 2 * k;
    sub.depth = static_cast<int32_t>(4 * k);
  };
  count(1);
  ZLMI_block_syncstats(&b, parent.get());
  count(2);
  ZLMI_block_syncstats(&b, parent.get());
  ZLMI_block_syncstats(&b, parent.get());
  const ZLMI_stats &p = parent->stats;
  EXPECT_EQ(p.relaxs, 3);
  EXPECT_EQ(p.branches, 6);
  EXPECT_EQ(p.solvednodes, 9);
  EXPECT_EQ(zlmi_getsimplexiters(parent.get()), 24);
  EXPECT_EQ(zlmi_getintpntiters(parent.get()), 6);
  EXPECT_EQ(p.work, 300);
  EXPECT_EQ(p.heurwork, 21);
  EXPECT_EQ(zlmi_getnumprimillposedcer(parent.get()), 3);
  EXPECT_EQ(zlmi_getnumdualillposedcer(parent.get()), 6);
  EXPECT_EQ(p.depth, 8);
}

TEST(MioDecompQuota, LargerBlocksGetSmallerQuotas)
{
  EXPECT_EQ(ZLMI_decomp_quota(100, 2, 9, 10), 10);
  EXPECT_EQ(ZLMI_decomp_quota(100, 2, 1, 10), 90);
  EXPECT_EQ(ZLMI_decomp_quota(100, 2, 10, 10), 10);
  EXPECT_EQ(ZLMI_decomp_quota(100, 3, 0, 10), 45);
  EXPECT_EQ(ZLMI_decomp_quota(1, 50, 5, 10), 1);
}

}  // namespace
