// Cut pools across a restart of branch and bound: the global pool's cuts
// that did not become problem rows go into the new search, rewritten in the
// variables of the problem presolved again, and the search keeps its
// optimum (judged by the checker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "cmio/include/restart.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Binaries x in knapsack rows with integers t_i = x_2i + x_2i+1 in [0, 2]
// that the rows weigh too: bounds that fix one x of a pair let the presolve
// substitute its equation.
mioload::Model linkedknapsack(uint32_t seed, int32_t n, int32_t rows)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> profit(10, 80), weight(5, 60);
  mioload::Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const int32_t pairs = n / 2;
  for (int32_t j = 0; j < n; ++j) m.addvar(profit(rng), 0, 1, true);
  for (int32_t i = 0; i < pairs; ++i) m.addvar(-0.5 * profit(rng), 0, 2, true);
  for (int32_t i = 0; i < rows; ++i) {
    std::vector<double> a(n + pairs);
    double total = 0.0;
    for (double &v : a) total += v = weight(rng);
    m.addrow(a, -inf, std::floor(total / 3.0));
  }
  for (int32_t i = 0; i < pairs; ++i) {
    std::vector<double> a(n + pairs, 0.0);
    a[2 * i] = a[2 * i + 1] = 1.0;
    a[n + i] = -1.0;
    m.addrow(a, 0, 0);
  }
  return m;
}

class CutRestart : public EnvTaskTest {
protected:
  std::unique_ptr<ZLMI_zlmi> make(int32_t restartlimit)
  {
    ZLMI_prob prob;
    EXPECT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    s.restartlimit = restartlimit;
    s.relgaptol = 0.0;
    return std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }

  // The incumbent's objective, judged by the checker on the task.
  double judge(const ZLMI_zlmi &o) { return mioload::judgeincumbent(task, o); }
};

TEST_F(CutRestart, KeptPoolCutsEnterTheNewSearchWhichKeepsTheOptimum)
{
  int64_t carried = 0;
  for (uint32_t seed : {4u, 6u, 7u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TearDown();
    SetUp();
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    mioload::load(task, linkedknapsack(seed, 60, 8));
    std::unique_ptr<ZLMI_zlmi> o = make(0);
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    const double opt = judge(*o);
    o = make(1);
    o->s.maxbranches = 10;
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
    ASSERT_NE(o->cutgen, nullptr);
    o->s.maxbranches = -1;
    // The pool cuts that are no cut rows, held here so that their records
    // stay to be looked for.
    std::vector<ZLMI_cut *> kept;
    const ZLMI_cutgen &cg = *o->cutgen;
    for (ZLMI_cut *cut : cg.pool.cuts)
      if (cg.rows.find(cut) < 0) {
        kept.push_back(cut);
        ZLMI_cut_addref(cut, false);
      }
    // Looked at once the new root loop ran: the kept cuts that survived
    // the rewriting are in the new pool, in the new variables.
    ZLMI_zlmi *oo = o.get();
    bool restarted = false, looked = false;
    o->callback = [&](int32_t event) {
      if (event == ZLMI_EVENT_RESTART) restarted = true;
      if (!restarted || looked || event != ZLMI_EVENT_BEGIN_ROOT_RELAX) return 0;
      looked = true;
      EXPECT_NE(oo->cutgen, nullptr);
      if (!oo->cutgen) return 0;
      EXPECT_EQ(oo->cutgen->renewfrom, -1);
      const std::vector<ZLMI_cut *> &now = oo->cutgen->pool.cuts;
      for (const ZLMI_cut *cut : kept)
        if (std::find(now.begin(), now.end(), cut) != now.end()) {
          ++carried;
          for (const int32_t j : cut->ind) EXPECT_LT(j, oo->prob.numvar);
        }
      return 0;
    };
    bool again = false;
    EXPECT_EQ(zlmi_restart(o.get(), &again), ZLMI_RES_TRM_MIO_ABS_GAP);
    o->callback = nullptr;
    EXPECT_TRUE(again);
    EXPECT_TRUE(looked);
    EXPECT_NEAR(judge(*o), opt, 1e-6 * (1.0 + std::fabs(opt)));
    o.reset();
    for (ZLMI_cut *&cut : kept) ZLMI_cut_release(&cut, false);
  }
  EXPECT_GT(carried, 0);
}

}  // namespace
