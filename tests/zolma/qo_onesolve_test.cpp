// The quadratic driver solves a task once: the conic form is built once and
// the front end runs once, in the form asked for, whatever its answer. An
// answer that misses the tolerances on the task is stored as unknown, not
// solved again in the other form or with tighter tolerances; the
// iteration count is that of the one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Counts {
  int32_t builds = 0;  // conic forms built
  int32_t runs = 0;    // interior-point runs begun
};

ZLMint32t count(ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
                const ZLMint64t *)
{
  Counts *c = static_cast<Counts *>(handle);
  if (caller == ZLM_CALLBACK_BEGIN_QCQO_REFORMULATE) ++c->builds;
  if (caller == ZLM_CALLBACK_BEGIN_CONIC) ++c->runs;
  return 0;
}

// LISWET1 in the dual form: the run meets negative pivots on every
// regularization attempt and stalls with its primal objective 4.9e-6 off
// (a gap 480 times the tolerance on the task). It was solved a second time
// in the primal form (80 iterations in all); now its answer is unknown, with
// the stall's code and the 40 iterations of its one run. The primal form
// answers it optimally in one run as well.
TEST(QoOneSolve, AStalledDualFormIsNotSolvedAgain)
{
  for (const int32_t form : {ZLM_SOLVE_DUAL, ZLM_SOLVE_PRIMAL}) {
    SCOPED_TRACE(form == ZLM_SOLVE_DUAL ? "dual form" : "primal form");
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/LISWET1.QPS.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
    Counts counts;
    ASSERT_EQ(ZLM_putcallbackfunc(task, count, &counts), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(counts.builds, 1);
    EXPECT_EQ(counts.runs, 1);
    int32_t iter = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iter), 0);
    EXPECT_GT(iter, 0);
    EXPECT_LE(iter, 50);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    double cmax = 0.0;
    for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
    const double gap =
        std::fabs(c.pobj - c.dobj) / (1.0 + std::min(std::fabs(c.pobj), std::fabs(c.dobj)));
    if (form == ZLM_SOLVE_PRIMAL) {
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      EXPECT_EQ(trm, ZLM_RES_OK);
      EXPECT_NEAR(c.pobj, 36.122402, 1e-6 * 36.122402);
    }
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      EXPECT_LT(c.dviol, 1e-7 * (1.0 + cmax + c.qxmax));
      EXPECT_LT(gap, 1e-7);
    } else {
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
      EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
