// The information items that tell which simplex started from a hot start:
// set when the engine announces "Using hotstart.", for the simplex that
// started, and 0 after a cold run.
#include "task_fixture.h"

#include "common/checker.h"

#include <string>

namespace {

class HotInfo : public TaskTest {};

TEST_F(HotInfo, HotStartItemsNameTheSimplexThatStarted)
{
  struct Case {
    int32_t optimizer;
    bool primal;  // the primal simplex starts
  };
  const Case cases[] = {{ZLM_OPTIMIZER_PRIMAL_SIMPLEX, true}, {ZLM_OPTIMIZER_DUAL_SIMPLEX, false}};
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
  for (const Case &k : cases) {
    const std::string what = "optimizer " + std::to_string(k.optimizer);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    Sink log;
    ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_LOG, &log, Sink::receive), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, k.optimizer), 0);
    const auto items = [&]() {
      ZLMint32t primal = -1, dual = -1;
      EXPECT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_HOTSTART, &primal), 0);
      EXPECT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_HOTSTART, &dual), 0);
      return std::pair<int32_t, int32_t>(primal, dual);
    };
    ASSERT_EQ(ZLM_optimize(t), 0) << what;
    EXPECT_EQ(log.all().find("Using hotstart."), std::string::npos) << what;
    EXPECT_EQ(items(), std::make_pair(0, 0)) << what << ": cold run";
    // A cost changed: the run starts from the basis of the first, with and
    // without presolve.
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      double c0 = 0.0;
      ASSERT_EQ(ZLM_getcj(t, 0, &c0), 0);
      ASSERT_EQ(ZLM_putcj(t, 0, c0 + 0.01), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      log.pieces.clear();
      ASSERT_EQ(ZLM_optimize(t), 0) << what;
      ASSERT_NE(log.all().find("Using hotstart."), std::string::npos) << what << " " << presolve;
      EXPECT_EQ(items(), std::make_pair(k.primal ? 1 : 0, k.primal ? 0 : 1))
          << what << " presolve " << presolve;
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << what;
      const zolmatest::Relative rel = zolmatest::relative(p, zolmatest::check(p, s, 1.0, 1e-6));
      EXPECT_LE(rel.primal, 1e-6) << what;
      EXPECT_LE(rel.dual, 1e-6) << what;
    }
    ZLM_deletetask(&t);
  }
}

}  // namespace
