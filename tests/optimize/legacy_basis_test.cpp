// The basic solution of the deprecated interior-point path, from the
// primal and from the dual standard form: one basic entry per row and a
// nonsingular basis matrix (the shared checker's judgement), an optimum
// the checker confirms, and no complaint about the number of basic
// entries in the task's log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

TEST(LegacyBasicSolution, OneBasicEntryPerRowFromEitherForm)
{
  struct Instance {
    const char *name;
    double optimum;
  };
  for (const Instance inst :
       {Instance{"afiro", -4.6475314286e+02}, Instance{"sc50a", -6.4575077059e+01},
        Instance{"adlittle", 2.2549496316e+05}})
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE(testing::Message()
                   << inst.name << (form == ZLM_SOLVE_DUAL ? " dual" : " primal"));
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      std::string log;
      ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &log, collect), 0);
      const std::string path =
          std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      std::vector<int32_t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
      ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "");
      const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-6);
      const double scale = 1.0 + std::fabs(inst.optimum);
      EXPECT_LE(c.pviol, 1e-6 * scale);
      EXPECT_LE(c.dviol, 1e-6 * scale);
      EXPECT_NEAR(c.pobj, inst.optimum, 1e-8 * scale);
      EXPECT_EQ(log.find("Incorrect number of basis variables"), std::string::npos) << log;
    }
}

// Badly scaled random LPs (columns up to 1e11, entries from 0.2 to 3e11)
// solved unscaled: the purification's simplex clean-up on the problem
// itself ended optimal with its dual objective off its primal one (560.94
// beside 560.11, the optimum being 557.06; 235064.6 beside 235069.7, the
// maximum being 10723146.6), and the basic solution reached the task as
// optimal. An optimal basic solution closes its duality gap.
TEST(LegacyBasicSolution, AnOptimalBasisClosesItsGap)
{
  for (const char *file : {"deprecated_purified_gap.mps.gz", "deprecated_purified_gap_max.mps.gz"})
    for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
        SCOPED_TRACE(testing::Message() << file << ", form " << form << ", presolve " << presolve);
        ZLMenv_t env = nullptr;
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
        ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
        const zolmatest::Problem p = zolmatest::gather(task);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_SCALING, ZLM_SCALING_NONE), 0);
        ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
        ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
        int32_t defined = 0;
        ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
        zolmatest::Solution bas;
        if (defined) bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
        if (!defined || bas.solsta != ZLM_SOL_STA_OPTIMAL) continue;
        const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-6);
        EXPECT_LE(zolmatest::relative(p, c).gap, 1e-6) << c.pobj << " " << c.dobj;
      }
}

}  // namespace
