// The node's own cut rows: with the debug switch "dropnodebasiccuts" the
// cuts whose rows are basic after a node's cut round leave the node (and
// its children), with "dropnodeinactivecuts" the superbasic ones too, and
// the search still ends at the optimum, judged by the shared checker;
// without either switch no node cut is dropped.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

TEST(MioNodeCuts, BasicNodeCutsDroppedKeepTheOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0201.mps.gz";
  for (const char *drop : {"", "dropnodebasiccuts", "dropnodeinactivecuts"}) {
    SCOPED_TRACE(drop);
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
      if (*drop) s.debugswitches.push_back(drop);
      ZLMI_zlmi o(task, s, std::move(prob));
      const int32_t r = zlmi_solve(&o);
      EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
      ASSERT_TRUE(o.hasinc);
      EXPECT_NEAR(mioload::judgeincumbent(task, o), 7615.0, 1e-6);
      if (*drop)
        EXPECT_GT(o.stats.nodecutsdropped, 0);
      else
        EXPECT_EQ(o.stats.nodecutsdropped, 0);
      EXPECT_GT(o.stats.branches, 0);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
