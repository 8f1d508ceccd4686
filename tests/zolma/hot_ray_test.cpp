// The improving ray of a hot-started simplex run through presolve: the
// measure that judges a ray on the task's own data, and the hot runs whose
// ray it lets through, each judged by the shared checker.
#include "task_fixture.h"

#include "common/checker.h"
#include "zolma/drivers/zolmaray.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// A small problem in minimization form with a dense column-wise matrix.
struct Dense {
  int32_t m, n;
  std::vector<double> c, a;  // a: column j at a[j * m .. j * m + m)
  std::vector<double> cl, cu, xl, xu;
};

bool descends(const Dense &p, const std::vector<double> &d)
{
  std::vector<int32_t> sub;
  std::vector<double> val;
  const auto rows = [&](int32_t i, double *l, double *u) { *l = p.cl[i], *u = p.cu[i]; };
  const auto cols = [&](int32_t j, double *l, double *u) { *l = p.xl[j], *u = p.xu[j]; };
  const auto column = [&](int32_t j, int32_t *cnt, const int32_t **s, const double **v) {
    sub.clear();
    val.clear();
    for (int32_t i = 0; i < p.m; ++i)
      if (p.a[j * p.m + i] != 0.0) {
        sub.push_back(i);
        val.push_back(p.a[j * p.m + i]);
      }
    *cnt = static_cast<int32_t>(sub.size());
    *s = sub.data();
    *v = val.data();
    return true;
  };
  return raydescends(p.m, p.n, p.c.data(), rows, cols, column, d.data(), 1e-9);
}

struct RayCase {
  const char *what;
  Dense p;
  std::vector<double> d;
  bool holds;
};

// One row x0 - x1 <= 1 (or its variants) over two columns.
const RayCase RAYS[] = {
    {"a ray along the row's null space",
     {1, 2, {-1, 0}, {1, -1}, {-INF}, {1}, {0, 0}, {INF, INF}},
     {1, 1},
     true},
    {"a ray that leaves through the row's free side",
     {1, 2, {-1, 0}, {-1, 1}, {-INF}, {1}, {0, 0}, {INF, INF}},
     {1, 0},
     true},
    // 1e-9 x0 + x1 <= 1 bounds x0 by 1e9: the entry is no zero.
    {"a ray through an entry taken for zero",
     {1, 2, {-1, 0}, {1e-9, 1}, {-INF}, {1}, {0, 0}, {INF, INF}},
     {1, 0},
     false},
    {"a slope within the rounding of its terms",
     {1, 2, {1, -1 - 1e-13}, {1, -1}, {0}, {0}, {0, 0}, {INF, INF}},
     {1, 1},
     false},
    {"a ray towards a finite column bound",
     {1, 2, {-1, 0}, {0, 1}, {-INF}, {1}, {0, 0}, {5, INF}},
     {1, 0},
     false},
    {"a ray that breaks its row",
     {1, 2, {-1, 0}, {1, 0}, {-INF}, {1}, {0, 0}, {INF, INF}},
     {1, 0},
     false},
    {"a ray that raises the objective",
     {1, 2, {1, 0}, {-1, 1}, {-INF}, {1}, {0, 0}, {INF, INF}},
     {1, 0},
     false},
    {"a ray with NaN", {1, 2, {-1, 0}, {-1, 1}, {-INF}, {1}, {0, 0}, {INF, INF}}, {NAN_, 0}, false},
};

TEST(RayMeasure, JudgesTheRayOnTheData)
{
  for (const RayCase &k : RAYS) EXPECT_EQ(descends(k.p, k.d), k.holds) << k.what;
}

// min -x0 - x2 (or its maximization) over e x0 + x1 <= 1 and x1 + x2 <= 1,
// all columns nonnegative, x0 at most 1 for the first run. Freeing that
// bound leaves the problem unbounded when e is 0 and bounded by 1/e
// otherwise; the hot run through presolve must give the answer of the run
// without it.
class HotRay : public TaskTest {
protected:
  ZLMtask_t build(double e, int32_t sense, int32_t optimizer)
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const double s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    EXPECT_EQ(ZLM_appendcons(t, 2), 0);
    EXPECT_EQ(ZLM_appendvars(t, 3), 0);
    EXPECT_EQ(ZLM_putobjsense(t, sense), 0);
    EXPECT_EQ(ZLM_putcj(t, 0, -s), 0);
    EXPECT_EQ(ZLM_putcj(t, 2, -s), 0);
    const ZLMint32t s0[] = {0, 1}, s1[] = {1, 2};
    const double v0[] = {e, 1.0}, v1[] = {1.0, 1.0};
    EXPECT_EQ(ZLM_putarow(t, 0, e == 0.0 ? 1 : 2, e == 0.0 ? s0 + 1 : s0, e == 0.0 ? v0 + 1 : v0),
              0);
    EXPECT_EQ(ZLM_putarow(t, 1, 2, s1, v1), 0);
    for (ZLMint32t i : {0, 1}) EXPECT_EQ(ZLM_putconbound(t, i, ZLM_BK_UP, -INF, 1.0), 0);
    EXPECT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_RA, 0.0, 1.0), 0);
    for (ZLMint32t j : {1, 2}) EXPECT_EQ(ZLM_putvarbound(t, j, ZLM_BK_LO, 0.0, INF), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
    EXPECT_EQ(ZLM_optimize(t), 0);
    EXPECT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_LO, 0.0, INF), 0);
    return t;
  }
};

TEST_F(HotRay, AnswerMatchesTheRunWithoutPresolve)
{
  for (double e : {0.0, 1e-9})
    for (int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE})
      for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
        const std::string what = "e " + std::to_string(e) + " sense " + std::to_string(sense) +
                                 " optimizer " + std::to_string(optimizer);
        ZLMtask_t t = build(e, sense, optimizer);
        ZLMtask_t cold = nullptr;
        ASSERT_EQ(ZLM_clonetask(t, &cold), 0);
        EXPECT_EQ(ZLM_putintparam(cold, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
        const zolmatest::Problem p = zolmatest::gather(t);
        EXPECT_EQ(ZLM_optimize(t), 0) << what;
        EXPECT_EQ(ZLM_optimize(cold), 0) << what;
        const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
        const zolmatest::Solution r = zolmatest::fetch(cold, p, ZLM_SOL_BAS);
        EXPECT_EQ(s.solsta, r.solsta) << what;
        const double sign = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        if (e == 0.0) {
          ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << what;
          const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-6);
          EXPECT_LT(sign * c.pobj, -1e-9) << what;
          EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj))) << what;
        } else {
          ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << what;
          const zolmatest::Relative rel = zolmatest::relative(p, zolmatest::check(p, s, 1.0, 1e-6));
          EXPECT_LE(rel.primal, 1e-6) << what;
          EXPECT_LE(rel.dual, 1e-6) << what;
          EXPECT_LE(rel.gap, 1e-6) << what;
        }
        ZLM_deletetask(&cold);
        ZLM_deletetask(&t);
      }
}

}  // namespace
