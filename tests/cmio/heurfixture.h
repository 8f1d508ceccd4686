// The optimizer object the heuristic tests run a heuristic in: a task filled
// by the test, its problem built and its bounds prepared, the root
// relaxation solved on demand, and every new incumbent recorded and judged
// by the shared checker on the original problem.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "common/checker.h"
#include "zolma.h"

namespace heurtest {

class HeurFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  void TearDown() override
  {
    o.reset();
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // The optimizer object of the problem fill puts into a fresh task, its
  // bounds prepared, recording every new incumbent.
  void prepare(const std::function<void(ZLMtask_t)> &fill)
  {
    o.reset();
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    fill(task);
    problem = zolmatest::gather(task);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
    ASSERT_TRUE(ZLMI_prob_prepare(o->prob, o->s, o->glb.data(), o->gub.data()));
    ASSERT_EQ(ZLMI_relax_create(task, o->prob, o->s, &o->relax), 0);
    o->jobs.push_back(o->relax);
    incumbents.clear();
    o->callback = [this](int32_t event) {
      if (event == ZLMI_EVENT_NEW_SOLUTION) incumbents.push_back(o->incx);
      return 0;
    };
  }

  void solveroot()
  {
    ASSERT_EQ(ZLMI_relax_solve(o->relax, o->glb.data(), o->gub.data(), -1.0, &o->rootsol), 0);
    ASSERT_EQ(o->rootsol.status, ZLMI_RELAX_OPTIMAL);
    o->rootlb = o->glb;
    o->rootub = o->gub;
  }

  // Every incumbent recorded so far meets the original problem; the
  // objective of the last one (NaN when there is none).
  double checkincumbents(const std::string &what)
  {
    double obj = std::nan("");
    for (const std::vector<double> &x : incumbents) {
      zolmatest::Solution sol;
      sol.xx = x;
      sol.xc.assign(problem.numcon, 0.0);
      for (size_t t = 0; t < problem.aval.size(); ++t)
        sol.xc[problem.asubi[t]] += problem.aval[t] * x[problem.asubj[t]];
      for (std::vector<double> *v : {&sol.y, &sol.slc, &sol.suc}) v->assign(problem.numcon, 0.0);
      for (std::vector<double> *v : {&sol.slx, &sol.sux, &sol.snx}) v->assign(problem.numvar, 0.0);
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj))) << what;
      EXPECT_LE(c.intviol, 1e-9) << what;
      obj = c.pobj;
    }
    return obj;
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  std::unique_ptr<ZLMI_zlmi> o;
  zolmatest::Problem problem;
  std::vector<std::vector<double>> incumbents;
};

}  // namespace heurtest
