// Public Netlib instances for the linear optimizer's tests: the reference
// optima, reading an instance into a task, the objective negated into a
// maximization, and the judgement of a basic solution by the shared checker
// and the basis check.
#ifndef ZOLMA_TESTS_LO_NETLIB_FIXTURE_H
#define ZOLMA_TESTS_LO_NETLIB_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace lotest {

struct Instance {
  const char *file;
  double optimum;
};

// The references of the Netlib readme (perold: the optimum of the file as
// read, on which CLP agrees; the readme's value differs in the seventh
// digit).
inline const Instance kNetlib[] = {
    {"afiro.mps.gz", -4.6475314286E+02},  {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},  {"e226.mps.gz", -11.6389290724},
    {"25fv47.mps.gz", 5.5018458883E+03},  {"scfxm1.mps.gz", 1.8416759028E+04},
    {"degen3.mps.gz", -9.8729400000E+02}, {"stocfor2.mps.gz", -3.9024408538E+04},
    {"perold.mps.gz", -9.3807552782E+03}, {"woodw.mps.gz", 1.3044763331E+00},
    {"qap8.mps.gz", 2.0350000000E+02},
};

// The test name of an instance: its file name up to the first dot.
inline std::string instancename(const ::testing::TestParamInfo<Instance> &info)
{
  const std::string name = info.param.file;
  return name.substr(0, name.find('.'));
}

inline ZLMtask_t readinstance(ZLMenv_t env, const char *file)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file;
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  return task;
}

inline void negateobjective(ZLMtask_t task)
{
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  for (int32_t j = 0; j < n; ++j) {
    double cj = 0.0;
    ZLM_getcj(task, j, &cj);
    ZLM_putcj(task, j, -cj);
  }
  ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
}

// The task's basic solution is optimal at the reference within 1e-9
// relative (primal and dual objective recomputed from the data), its
// residuals small and its basis valid.
inline void expectbasicoptimum(ZLMtask_t task, const zolmatest::Problem &p, double optimum,
                               const std::string &what)
{
  const double scale = 1.0 + std::fabs(optimum);
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL) << what;
  const zolmatest::Check k = zolmatest::check(p, bas, 1.0, 1e-6);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-9 * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, 1e-9 * scale) << what;
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "") << what;
}

// The callback codes of a run, in order; the code stopat (−1: none) is
// answered with a stop.
struct CodeRecorder {
  std::vector<int32_t> codes;
  int32_t stopat = -1;
  static ZLMint32t record(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *,
                          const ZLMint32t *, const ZLMint64t *)
  {
    auto *seen = static_cast<CodeRecorder *>(handle);
    seen->codes.push_back(code);
    return code == seen->stopat ? 1 : 0;
  }
};

}  // namespace lotest

#endif
