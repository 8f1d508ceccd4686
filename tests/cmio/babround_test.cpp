// The rounds of the search: the node quota per job (the open nodes shared
// among the jobs, at least 1, at most twice the last round's largest share
// plus 1), and a search whose rounds hand each job its quota of nodes (the
// debug switch "nodequota") ending at the optimum, judged by the shared
// checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

TEST(MioBabRound, NodeQuotaPerJob)
{
  struct quotacase {
    int64_t open;
    int32_t jobs;
    int64_t largest;
    int64_t quota;
  } cases[] = {
      {0, 8, 1000000, 1},                           // no open node: still 1
      {5, 8, 1000000, 1},                           // fewer nodes than jobs
      {15, 8, 1000000, 1},                          // a share below 2 is 1
      {16, 8, 1000000, 2}, {100, 1, 1000000, 100},  // one job takes every node
      {100, 1, 0, 1},                               // a round in which no job solved a node
      {100, 1, 3, 7},                               // at most 2 * 3 + 1
      {100, 4, 20, 25},
  };
  for (const quotacase &c : cases) {
    SCOPED_TRACE(c.open);
    EXPECT_EQ(zlmi_nodequota(c.open, c.jobs, c.largest), c.quota);
  }
}

TEST(MioBabRound, SharedNodesKeepTheOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0201.mps.gz";
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  {
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.relgaptol = 1e-9;
    s.debugswitches.push_back("nodequota");
    ZLMI_zlmi o(task, s, std::move(prob));
    int64_t largest = 0;
    zlmi_setcallback(&o, [&o, &largest](int32_t event) {
      if (event == ZLMI_EVENT_PROGRESS) largest = std::max(largest, o.roundlargest);
      return 0;
    });
    const int32_t r = zlmi_solve(&o);
    EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
    ASSERT_TRUE(o.hasinc);
    EXPECT_NEAR(mioload::judgeincumbent(task, o), 7615.0, 1e-6);
    // Some round gave the one job more than one node.
    EXPECT_GT(largest, 1);
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
