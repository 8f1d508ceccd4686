// The purification from interior solutions to basic ones: interior points
// of public Netlib instances (from the interior-point optimizer without its
// own basis identification) and of small problems with a known optimal
// face, each basic result judged by the shared checker and the basis check.
#include "basic/purif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "zolma.h"

namespace {

using zolmatest::Problem;
using zolmatest::Solution;

struct Outcome {
  Solution sol;
  std::vector<int32_t> skc, skx;
  std::vector<purif_basisentry> basis;
  purif_info info{};
};

// An interior point: column values, row duals and bound duals in the
// minimization form.
struct Interior {
  std::vector<double> xx, y, slx, sux;
};

// Status keys of an interior point: a column is taken at a bound when its
// distance to the bound is smaller than the bound's dual, otherwise it is
// superbasic (the complementarity indicator of interior-point methods).
int32_t classify(int32_t bk, double bl, double bu, double v, double sl, double su)
{
  if (bk == ZLM_BK_FX) return ZLM_SK_FIX;
  const bool lo = (bk == ZLM_BK_LO || bk == ZLM_BK_RA) && v - bl < sl;
  const bool up = (bk == ZLM_BK_UP || bk == ZLM_BK_RA) && bu - v < su;
  if (lo && (!up || v - bl <= bu - v)) return ZLM_SK_LOW;
  if (up) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

Outcome purify(const Problem &p, const Interior &in)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(sys, nullptr);
  const int32_t m = p.numcon, n = p.numvar;
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  for (size_t t = 0; t < p.aval.size(); ++t) cols[p.asubj[t]].push_back({p.asubi[t], p.aval[t]});
  std::vector<int64_t> begin(n + 1, 0), end(n + 1, 0);
  std::vector<int32_t> index;
  std::vector<double> value;
  for (int32_t j = 0; j < n; ++j) {
    begin[j] = static_cast<int64_t>(index.size());
    for (const auto &[i, v] : cols[j]) {
      index.push_back(i);
      value.push_back(v);
    }
    end[j] = static_cast<int64_t>(index.size());
  }
  index.push_back(0);
  value.push_back(0.0);
  spmatt *a = spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                               static_cast<int64_t>(index.size()), begin.data(), end.data(),
                               index.data(), value.data());
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> c(p.c);
  for (double &v : c) v *= sgn;
  const purif_problem prob{m,         n,         c.data(),          sgn * p.cfix,
                           a,         p.bkc.data(), p.blc.data(),   p.buc.data(),
                           p.bkx.data(), p.blx.data(), p.bux.data()};
  std::vector<int32_t> iskx(n);
  for (int32_t j = 0; j < n; ++j) iskx[j] = classify(p.bkx[j], p.blx[j], p.bux[j], in.xx[j], in.slx[j], in.sux[j]);
  const purif_interior interior{nullptr, iskx.data(), in.xx.data(),
                                in.y.empty() ? nullptr : in.y.data()};
  Outcome r;
  Solution &s = r.sol;
  s.xc.assign(m, 0.0);
  s.y.assign(m, 0.0);
  s.slc.assign(m, 0.0);
  s.suc.assign(m, 0.0);
  s.xx.assign(n, 0.0);
  s.slx.assign(n, 0.0);
  s.sux.assign(n, 0.0);
  s.snx.assign(n, 0.0);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  r.basis.assign(m, {});
  std::vector<double> xb(m, 0.0);
  purif_result res{r.basis.data(), r.skc.data(), r.skx.data(), s.xc.data(), s.xx.data(),
                   xb.data(),      s.y.data(),   s.slc.data(), s.suc.data(), s.slx.data(),
                   s.sux.data()};
  purif_settings param;
  purif_default_settings(&param);
  purif_optimize(sys, &param, &prob, &interior, &res, &r.info);
  s.prosta = r.info.prosta;
  s.solsta = r.info.solsta;
  spmat_destroy(&a);
  sysenv_destroy(&sys);
  return r;
}

void expect_optimal(const Problem &p, const Outcome &r, double optimum, const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, 1) << what << " termcode " << r.info.termcode;
  EXPECT_EQ(r.sol.prosta, 1) << what;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  std::printf("%s: %d superbasic, %d in the crash basis, %lld clean iterations, pobj %.12e\n",
              what.c_str(), r.info.numsupbas, r.info.numsupbas_basic,
              static_cast<long long>(r.info.cleaniter), k.pobj);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, 1e-6 * scale) << what;
  EXPECT_LE(k.dviol, 1e-6 * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, 1e-9 * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, 1e-9 * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-9), "") << what;
}

// Reads an instance and solves it with the interior-point optimizer, no
// basis identification; the interior solution is returned in the
// minimization form.
Interior interiorpoint(const std::string &path, Problem *p)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  *p = zolmatest::gather(task);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ZLMrescodee trm;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0) << path;
  const Solution s = zolmatest::fetch(task, *p, ZLM_SOL_ITR);
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << path;
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return {s.xx, s.y, s.slx, s.sux};
}

struct Instance {
  const char *file;
  double optimum;
};

class NetlibPurification : public ::testing::TestWithParam<Instance> {};

TEST_P(NetlibPurification, ReachesTheReferenceWithAValidBasis)
{
  const Instance &c = GetParam();
  Problem p;
  const Interior in = interiorpoint(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file, &p);
  ASSERT_EQ(in.xx.size(), static_cast<size_t>(p.numvar));
  expect_optimal(p, purify(p, in), c.optimum, c.file);
}

const Instance kNetlib[] = {
    {"afiro.mps.gz", -4.6475314286E+02},    {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},    {"e226.mps.gz", -11.6389290724},
    {"25fv47.mps.gz", 5.5018458883E+03},    {"scfxm1.mps.gz", 1.8416759028E+04},
    {"degen3.mps.gz", -9.8729400000E+02},   {"stocfor2.mps.gz", -3.9024408538E+04},
    {"perold.mps.gz", -9.3807552782E+03},   {"woodw.mps.gz", 1.3044763331E+00},
};

INSTANTIATE_TEST_SUITE_P(Instances, NetlibPurification, ::testing::ValuesIn(kNetlib),
                         [](const ::testing::TestParamInfo<Instance> &info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
