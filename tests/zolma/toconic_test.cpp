// Conversion of quadratic tasks to conic form in place: the rewritten task,
// evaluated at sample points with its new variables set to the values the
// conversion defines, must hold exactly where the original quadratic
// constraint holds; refused forms leave a clear response code.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shortmem.h"
#include "task_fixture.h"

namespace {

class ToConicTest : public TaskTest {
protected:
  void vars(int32_t n, double lo = -1e30)
  {
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    for (int32_t j = 0; j < n; ++j)
      ASSERT_EQ(ZLM_putvarbound(task, j, lo > -1e30 ? ZLM_BK_LO : ZLM_BK_FR, lo, 1e30), 0);
  }
  // Constraint 0: x1 x2 >= 1 entered as -x1 x2 <= -1.
  void hyperbolic_row()
  {
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, -1.0), 0);
    const int32_t qi[] = {1}, qj[] = {0};
    const double qv[] = {-1.0};
    ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qj, qv), 0);
  }
  int32_t numvar()
  {
    int32_t n = 0;
    ZLM_getnumvar(task, &n);
    return n;
  }
  int32_t numcon()
  {
    int32_t m = 0;
    ZLM_getnumcon(task, &m);
    return m;
  }
  std::vector<int32_t> cone(int32_t k)
  {
    int32_t ct = -1, nummem = 0;
    double par = 0.0;
    std::vector<int32_t> mem(64);
    EXPECT_EQ(ZLM_getcone(task, k, &ct, &par, &nummem, mem.data()), 0);
    EXPECT_EQ(ct, ZLM_CT_RQUAD);
    mem.resize(nummem);
    return mem;
  }
};

// The rows added by the conversion, solved for the new variables given the
// original x: every new row is "sum a_j x_j - y = 0" or "... + z = b" with a
// single new free variable, so the values follow row by row.
struct Point {
  std::vector<double> x;
};

// Largest violation of the linear rows of the task at x.
double rowviolation(ZLMtask_t task, const std::vector<double> &x)
{
  int32_t m = 0;
  ZLM_getnumcon(task, &m);
  double worst = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0, bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getarownumnz(task, i, &nz);
    std::vector<int32_t> sub(nz + 1);
    std::vector<double> val(nz + 1);
    ZLM_getarow(task, i, &nz, sub.data(), val.data());
    ZLM_getconbound(task, i, &bk, &bl, &bu);
    double a = 0.0;
    for (int32_t k = 0; k < nz; ++k) a += val[k] * x[sub[k]];
    if (bk == ZLM_BK_FX || bk == ZLM_BK_LO || bk == ZLM_BK_RA) worst = std::max(worst, bl - a);
    if (bk == ZLM_BK_FX || bk == ZLM_BK_UP || bk == ZLM_BK_RA) worst = std::max(worst, a - bu);
  }
  return worst;
}

TEST_F(ToConicTest, DiagonalObjectiveBecomesEpigraphCone)
{
  vars(2);
  const int32_t qi[] = {0, 1}, qj[] = {0, 1};
  const double qv[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
  ASSERT_EQ(ZLM_toconic(task), 0);
  EXPECT_EQ(task->cotton, nullptr);  // the call's own context is gone
  EXPECT_EQ(numvar(), 7);  // t, z1, z2, y1, y2
  int64_t qnz = -1;
  ZLM_getnumqobjnz64(task, &qnz);
  EXPECT_EQ(qnz, 0);
  double ct = 0.0;
  ZLM_getcj(task, 2, &ct);
  EXPECT_EQ(ct, 1.0);
  int32_t nc = 0;
  ZLM_getnumcone(task, &nc);
  ASSERT_EQ(nc, 1);
  const std::vector<int32_t> mem = cone(0);
  ASSERT_EQ(mem.size(), 4u);
  int32_t bk = 0;
  double bl = 0.0, bu = 0.0;
  ZLM_getvarbound(task, mem[1], &bk, &bl, &bu);
  EXPECT_EQ(bk, ZLM_BK_FX);
  EXPECT_EQ(bl, 1.0);
  // At x = (3, -4): y = x, t = z1 = 12.5 satisfies every row and the cone.
  std::vector<double> x = {3.0, -4.0, 12.5, 12.5, 1.0, 3.0, -4.0};
  EXPECT_LE(rowviolation(task, x), 1e-12);
  EXPECT_NEAR(2.0 * x[mem[0]] * x[mem[1]], x[mem[2]] * x[mem[2]] + x[mem[3]] * x[mem[3]], 1e-12);
}

// Case C: x1 x2 >= 1 with x >= 0 as -x1 x2 <= -1.
TEST_F(ToConicTest, HyperbolicConstraint)
{
  vars(2, 0.0);
  hyperbolic_row();
  ASSERT_EQ(ZLM_toconic(task), 0);
  const std::vector<int32_t> mem = cone(0);
  ASSERT_EQ(mem.size(), 3u);
  int32_t bk = 0;
  double bl = 0.0, bu = 0.0;
  ZLM_getvarbound(task, mem[2], &bk, &bl, &bu);
  EXPECT_EQ(bk, ZLM_BK_FX);
  EXPECT_NEAR(bl, std::sqrt(2.0), 1e-15);
  ZLM_getconbound(task, 0, &bk, &bl, &bu);
  EXPECT_EQ(bk, ZLM_BK_FR);
  // Sample points: the cone holds with z = x exactly when x1 x2 >= 1.
  for (const auto &pt : std::vector<std::pair<double, double>>{{2, 0.5}, {1, 1}, {3, 0.2}, {0.5, 1.5}}) {
    std::vector<double> x(numvar(), 0.0);
    x[0] = pt.first;
    x[1] = pt.second;
    // z1 follows the triplet's row index (x2), z2 its column index (x1).
    x[mem[0]] = pt.second;
    x[mem[1]] = pt.first;
    x[mem[2]] = std::sqrt(2.0);
    EXPECT_LE(rowviolation(task, x), 1e-12);
    const bool cone_ok = 2.0 * x[mem[0]] * x[mem[1]] >= 2.0 - 1e-12;
    EXPECT_EQ(cone_ok, pt.first * pt.second >= 1.0 - 1e-12);
  }
}

// Case D: a dense PSD constraint 1/2 x^T Q x + x1 <= 3 (and the same as a
// lower-bounded -form); at sample points the cone with y = F x and
// z1 = b - a^T x holds exactly when the original constraint holds.
TEST_F(ToConicTest, FactorizedConstraintMatchesOriginalAtSamplePoints)
{
  for (const bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "lower" : "upper");
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    vars(3);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const double sg = lower ? -1.0 : 1.0;
    const int32_t qi[] = {0, 1, 1, 2, 2}, qj[] = {0, 0, 1, 1, 2};
    const double qv[] = {sg * 2.0, sg * 1.0, sg * 2.0, sg * -0.5, sg * 1.0};
    ASSERT_EQ(ZLM_putqconk(task, 0, 5, qi, qj, qv), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, sg * 1.0), 0);
    if (lower)
      ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, -3.0, 1e30), 0);
    else
      ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 3.0), 0);
    ASSERT_EQ(ZLM_toconic(task), 0);
    const std::vector<int32_t> mem = cone(0);
    const int32_t n = numvar(), m = numcon();
    const double pts[][3] = {{0.5, -1.0, 0.3}, {1.0, 1.0, 1.0}, {-2.0, 1.0, 0.0}, {0.0, 0.0, 2.0}};
    for (const auto &pt : pts) {
      const double form = 0.5 * (2 * pt[0] * pt[0] + 2 * pt[1] * pt[1] + pt[2] * pt[2]) +
                          pt[0] * pt[1] - 0.5 * pt[1] * pt[2] + pt[0];
      // Each new row holds exactly one new variable: solve it from x.
      std::vector<double> x(n, 0.0);
      x[0] = pt[0], x[1] = pt[1], x[2] = pt[2];
      x[mem[1]] = 1.0;
      for (int32_t i = 1; i < m; ++i) {
        int32_t nz = 0, bk = 0;
        double bl = 0.0, bu = 0.0;
        std::vector<int32_t> sub(16);
        std::vector<double> val(16);
        ZLM_getarow(task, i, &nz, sub.data(), val.data());
        ZLM_getconbound(task, i, &bk, &bl, &bu);
        double a = 0.0, coef = 0.0;
        int32_t newvar = -1;
        for (int32_t k = 0; k < nz; ++k)
          if (sub[k] >= 3) {
            newvar = sub[k];
            coef = val[k];
          } else {
            a += val[k] * x[sub[k]];
          }
        ASSERT_GE(newvar, 0);
        x[newvar] = (bl - a) / coef;
      }
      EXPECT_LE(rowviolation(task, x), 1e-12);
      double ss = 0.0;
      for (size_t k = 2; k < mem.size(); ++k) ss += x[mem[k]] * x[mem[k]];
      const double lhs = 2.0 * x[mem[0]] * x[mem[1]];
      EXPECT_NEAR(lhs - ss, 2.0 * (3.0 - form), 1e-9);
      EXPECT_EQ(lhs >= ss, form <= 3.0);
    }
  }
}

TEST_F(ToConicTest, RefusedForms)
{
  struct Case {
    const char *name;
    int32_t bk;
    std::vector<int32_t> qi, qj;
    std::vector<double> qv;
    int32_t code;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"equality", ZLM_BK_FX, {0}, {0}, {1.0}, ZLM_RES_ERR_TOCONIC_CONSTRAINT_FX,
       "(constraint=0) : The quadratic constraint is an equality, thus not convex."},
      {"ranged", ZLM_BK_RA, {0}, {0}, {1.0}, ZLM_RES_ERR_TOCONIC_CONSTRAINT_RA,
       "(constraint=0) : The quadratic constraint has finite lower and upper bound, and "
       "therefore it is not convex."},
      {"indefinite", ZLM_BK_UP, {0, 1, 1}, {0, 0, 1}, {1.0, 2.0, 1.0},
       ZLM_RES_ERR_TOCONIC_CONSTR_Q_NOT_PSD, nullptr},
      {"two negative diagonals", ZLM_BK_UP, {0, 1}, {0, 1}, {-1.0, -1.0},
       ZLM_RES_ERR_TOCONIC_CONSTR_Q_NOT_PSD, nullptr},
      {"one negative diagonal with a bound", ZLM_BK_UP, {0, 1}, {0, 1}, {1.0, -1.0},
       ZLM_RES_ERR_TOCONIC_CONSTR_Q_NOT_PSD, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    vars(2);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, c.bk, c.bk == ZLM_BK_UP ? -1e30 : 1.0,
                              c.bk == ZLM_BK_FX ? 1.0 : 2.0),
              0);
    ASSERT_EQ(ZLM_putqconk(task, 0, static_cast<int32_t>(c.qv.size()), c.qi.data(), c.qj.data(),
                           c.qv.data()),
              0);
    // A convertible objective: it must stay untouched by a refusal.
    const int32_t oi[] = {0};
    const double ov[] = {1.0};
    ASSERT_EQ(ZLM_putqobj(task, 1, oi, oi, ov), 0);
    EXPECT_EQ(ZLM_toconic(task), c.code);
    if (c.message) EXPECT_EQ(lastresponse(task).message.rfind(c.message, 0), 0u);
    // Refused before anything changed.
    int64_t qnz = 0;
    ZLM_getnumqobjnz64(task, &qnz);
    EXPECT_EQ(qnz, 1);
    EXPECT_EQ(numvar(), 2);
    EXPECT_EQ(numcon(), 1);
  }
}

// Maximize -1/2 x1^2: the epigraph t <= -1/2 x1^2 holds exactly where the
// cone 2 z1 z2 >= y1^2 holds with y1 = x1, z2 = 1 and z1 = -t.
TEST_F(ToConicTest, MaximizedConcaveObjective)
{
  vars(1);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  const int32_t qi[] = {0};
  const double qv[] = {-1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_toconic(task), 0);
  const std::vector<int32_t> mem = cone(0);
  ASSERT_EQ(mem.size(), 3u);
  for (const double t : {-2.0, -1.0, -3.0}) {
    std::vector<double> x(numvar(), 0.0);
    x[0] = 2.0;
    x[1] = t;
    x[mem[0]] = -t;
    x[mem[1]] = 1.0;
    x[mem[2]] = 2.0;
    EXPECT_LE(rowviolation(task, x), 1e-12);
    EXPECT_EQ(2.0 * x[mem[0]] * x[mem[1]] >= x[mem[2]] * x[mem[2]], t <= -2.0);
  }
}

// x1 x2 >= 1 with x1 >= 0 and x2 free is not convex: the hyperbolic shape
// needs both variables in one orthant, so the form is refused.
TEST_F(ToConicTest, HyperbolicConstraintAcrossOrthantsRefused)
{
  vars(2);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
  hyperbolic_row();
  EXPECT_EQ(ZLM_toconic(task), ZLM_RES_ERR_TOCONIC_CONSTR_Q_NOT_PSD);
}

TEST_F(ToConicTest, NonConvexObjectiveRefused)
{
  vars(2);
  const int32_t qi[] = {0, 1, 1}, qj[] = {0, 0, 1};
  const double qv[] = {1.0, 2.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 3, qi, qj, qv), 0);
  EXPECT_EQ(ZLM_toconic(task), ZLM_RES_ERR_TOCONIC_OBJECTIVE_NOT_PSD);
}

// Short of memory at every allocation in turn: the conversion answers
// ZLM_RES_ERR_SPACE (never a crash) and nothing leaks; with enough memory it
// succeeds.
TEST_F(ToConicTest, ShortOfMemory)
{
  vars(3);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 3.0), 0);
  const int32_t qi[] = {0, 1, 1, 2}, qj[] = {0, 0, 1, 2};
  const double qv[] = {2.0, 1.0, 2.0, 1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 4, qi, qj, qv), 0);
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv), 0);
  int64_t shortages = 0;
  for (int64_t k = 0; k < 5000; ++k) {
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &t), 0);
    memman *mm = t->sys->mm;
    mm->alloclimit = shortmem_blocksmade(mm) + k;
    const ZLMrescodee r = ZLM_toconic(t);
    mm->alloclimit = -1;
    ASSERT_EQ(ZLM_deletetask(&t), 0);
    if (r == ZLM_RES_OK) break;
    EXPECT_EQ(r, ZLM_RES_ERR_SPACE) << k;
    ++shortages;
  }
  EXPECT_GT(shortages, 5);
}

// The converted task solves: minimize x1 + x2 subject to x1 x2 >= 1 gives 2,
// and minimize 1/2 (x1^2 + x2^2) gives 0.
TEST_F(ToConicTest, ConvertedTasksSolve)
{
  vars(2, 0.0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, 1.0), 0);
  hyperbolic_row();
  ASSERT_EQ(ZLM_toconic(task), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
  EXPECT_NEAR(obj, 2.0, 1e-6);

  ZLM_deletetask(&task);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  vars(2);
  const int32_t di[] = {0, 1};
  const double dv[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, di, di, dv), 0);
  ASSERT_EQ(ZLM_toconic(task), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
  EXPECT_NEAR(obj, 0.0, 1e-6);
}

TEST_F(ToConicTest, LinearTaskUnchanged)
{
  vars(2);
  ASSERT_EQ(ZLM_toconic(task), 0);
  EXPECT_EQ(numvar(), 2);
  EXPECT_EQ(numcon(), 0);
}

}  // namespace
