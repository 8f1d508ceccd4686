// Unbounded convex QPs whose Q has rank one: the factor of Q lifts the
// pivots that elimination leaves at zero, so the conic form has an optimum
// far out (near -2.2e9) where the QP has none. Each run must prove the
// QP unbounded with a ray that holds on the QP's own data, in each form of
// the solve and with presolve on and off, and a mixed-integer QP whose
// relaxation is one ends at its root. Bounded along its ray, such a QP is
// answered at its optimum, the lift notwithstanding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qo_forms.h"
#include "zolma.h"

namespace {

// The three QPs: each has a direction d with Qd = 0 along which the
// objective falls, with free or one-sided variables carrying it.
const char *const kFiles[] = {"rankone_ray_a", "rankone_ray_b", "rankone_ray_c"};

// How far the ray d of the interior solution misses being one, relative to
// its largest entry: the largest of |Q d|, each row's and each bound's
// miss of its recession cone (rows relative to the sum of their terms).
// cd receives c'd over the largest entry.
double raymiss(ZLMtask_t task, const std::vector<double> &d, double *cd)
{
  int32_t n = 0, m = 0;
  ZLM_getnumvar(task, &n);
  ZLM_getnumcon(task, &m);
  double size = 0.0;
  for (const double v : d) size = std::max(size, std::fabs(v));
  if (!(size > 0.0)) return HUGE_VAL;
  std::vector<double> c(static_cast<size_t>(n));
  EXPECT_EQ(ZLM_getc(task, c.data()), ZLM_RES_OK);
  *cd = 0.0;
  for (int32_t j = 0; j < n; ++j) *cd += c[j] * d[j] / size;

  double miss = 0.0;
  int64_t count = 0;
  EXPECT_EQ(ZLM_getnumqobjnz64(task, &count), ZLM_RES_OK);
  std::vector<int32_t> qi(static_cast<size_t>(count)), qj(static_cast<size_t>(count));
  std::vector<double> qv(static_cast<size_t>(count)), qd(static_cast<size_t>(n), 0.0);
  int64_t got = 0;
  EXPECT_EQ(ZLM_getqobj64(task, count, &got, qi.data(), qj.data(), qv.data()), ZLM_RES_OK);
  for (int64_t k = 0; k < got; ++k) {
    qd[qi[k]] += qv[k] * d[qj[k]] / size;
    if (qi[k] != qj[k]) qd[qj[k]] += qv[k] * d[qi[k]] / size;
  }
  for (const double v : qd) miss = std::max(miss, std::fabs(v));

  const auto held = [&miss](int32_t bk, double v, double scale) {
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX) miss = std::max(miss, -v / scale);
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX) miss = std::max(miss, v / scale);
  };
  std::vector<int32_t> sub(static_cast<size_t>(n));
  std::vector<double> val(static_cast<size_t>(n));
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), ZLM_RES_OK);
    double a = 0.0, terms = 0.0;
    for (int32_t k = 0; k < nz; ++k) {
      a += val[k] * d[sub[k]] / size;
      terms += std::fabs(val[k] * d[sub[k]] / size);
    }
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getconbound(task, i, &bk, &bl, &bu);
    held(bk, a, std::max(terms, 1.0));
  }
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getvarbound(task, j, &bk, &bl, &bu);
    held(bk, d[j] / size, 1.0);
  }
  return miss;
}

// The interior solution of the task just solved: a certificate of dual
// infeasibility whose ray holds on the task's data and improves it.
void expectray(ZLMtask_t task)
{
  int32_t solsta = ZLM_SOL_STA_UNKNOWN;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
  EXPECT_EQ(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  std::vector<double> d(static_cast<size_t>(n));
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, d.data()), ZLM_RES_OK);
  double cd = 0.0;
  EXPECT_LE(raymiss(task, d, &cd), 1e-6);
  EXPECT_LT(cd, -1e-2);
}

ZLMtask_t readtask(const char *file)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(nullptr, 0, 0, &task), ZLM_RES_OK);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + file + ".opf";
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
  return task;
}

TEST(QoRankOneRay, AnUnboundedQpProvesItsRayInEveryForm)
{
  for (const char *file : kFiles)
    for (const QoFormSetting &s : kQoFormSettings) {
      SCOPED_TRACE(std::string(file) + ", " + s.name);
      ZLMtask_t task = readtask(file);
      ASSERT_EQ(ZLM_putintparam(task, s.param, s.value), ZLM_RES_OK);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      expectray(task);
      ZLM_deletetask(&task);
    }
}

// A mixed-integer QP whose relaxation is such a QP (Q of rank two over six
// variables, the ray on two free ones): its relaxation proves the ray, and
// the mixed-integer run ends at its root as infeasible or unbounded, where
// its relaxations had stalled at the conic form's far optimum and the run
// ended unknown after 47 of them.
TEST(QoRankOneRay, AMixedIntegerQpOverAnUnboundedQpEndsAtItsRoot)
{
  ZLMtask_t task = readtask("rankdeficient_ray_miqp");
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  int32_t prosta = ZLM_PRO_STA_UNKNOWN;
  ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), ZLM_RES_OK);
  EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED);

  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_CONT), ZLM_RES_OK);
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  expectray(task);
  ZLM_deletetask(&task);
}

// The third QP with its ray's variable x4 bounded: at x4's bound B, with
// its cost -b (b = 1, then smaller), the optimum is -3 - b B with x3 at
// (9 + 1.5 B) / 4, where the lift of the conic form (F'F = Q + S P S, 1.6e-9
// on x3) is worth 1.1e6 for B = 1e8. The objective of the answer is summed
// here in long double on the task's own Q: its terms reach 2.25e16 for
// B = 1e8, and their double sum is 4 off. Without presolve that run
// converged on its form at a gap of 5.8e-9 and was answered with a gap of
// 3e-8 on the task, 2.6e-8 above the optimum. With B = 1e6, b = 1e-3 and
// B = 1e7, b = 1e-2 every form ended at the optimum, exactly, and was left
// unknown: the terms of 1/2 x'Qx (4.5e12 and 4.5e14) at the double unit
// roundoff came to 1e-3 and 0.1 of an objective of 1e3 and 1e5, against
// the 1e-4 and 1e-2 the gap tolerance allows, where the form is summed in
// extended precision and known to 5e-7 and 5e-5 of that. The answer's dual
// objective meets its primal one within a tenth of the gap tolerance: its
// bound duals meet c + Q x at its x, where a bound dual of 0.0100000016 on
// x4 at 1e7 (c + Q x there exactly -0.01, the rest the rounding of the
// clean-up's gradient) put the gap at 1.6e-2, 16 times the tolerance under
// the Haswell BLAS kernels, and at 2 to 5 times it under the others.
TEST(QoRankOneRay, ABoundedTwinIsAnsweredAtItsOptimumInEveryForm)
{
  struct Twin {
    const char *file;
    double optimum;
  };
  const Twin twins[] = {
      {"rankone_box1e8", -100000003.0},
      {"rankone_box1e6_cost1e-3", -1003.0},
      {"rankone_box1e7_cost1e-2", -100003.0},
  };
  for (const Twin &twin : twins)
    for (const QoFormSetting &s : kQoFormSettings) {
      SCOPED_TRACE(std::string(twin.file) + ", " + s.name);
      ZLMtask_t task = readtask(twin.file);
      ASSERT_EQ(ZLM_putintparam(task, s.param, s.value), ZLM_RES_OK);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      int32_t solsta = ZLM_SOL_STA_UNKNOWN;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      int32_t n = 0;
      ZLM_getnumvar(task, &n);
      std::vector<double> x(static_cast<size_t>(n)), c(static_cast<size_t>(n));
      ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, x.data()), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getc(task, c.data()), ZLM_RES_OK);
      int64_t count = 0;
      ASSERT_EQ(ZLM_getnumqobjnz64(task, &count), ZLM_RES_OK);
      std::vector<int32_t> qi(static_cast<size_t>(count)), qj(static_cast<size_t>(count));
      std::vector<double> qv(static_cast<size_t>(count));
      int64_t got = 0;
      ASSERT_EQ(ZLM_getqobj64(task, count, &got, qi.data(), qj.data(), qv.data()), ZLM_RES_OK);
      long double f = 0.0L;
      for (int32_t j = 0; j < n; ++j) f += static_cast<long double>(c[j]) * x[j];
      for (int64_t k = 0; k < got; ++k)
        f += (qi[k] == qj[k] ? 0.5L : 1.0L) * qv[k] * static_cast<long double>(x[qi[k]]) * x[qj[k]];
      EXPECT_LE(std::fabs(static_cast<double>(f) - twin.optimum), 1e-8 * std::fabs(twin.optimum));
      double pobj = 0.0, dobj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &pobj), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITR, &dobj), ZLM_RES_OK);
      EXPECT_LE(std::fabs(pobj - dobj), 1e-9 * std::fabs(twin.optimum));
      ZLM_deletetask(&task);
    }
}

}  // namespace
