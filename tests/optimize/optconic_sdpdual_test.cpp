// Semidefinite problems in inequality form (min c'x with an affine matrix
// of the variables positive semidefinite) are solved through their dual,
// whose rows are the variables. Each answer is checked against the same
// problem solved as it stands (one row per matrix entry) and by the task's
// own violation measures, which recompute the residuals from the data.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cpub/memman.h"
#include "zolma.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmatask.h"

namespace {

// A name of this process's own: runs of the tests under several kernels
// at once must not write over each other's files.
std::string tmpfile(const std::string &name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(p);
  return (p / (std::to_string(getpid()) + "_" + name)).string();
}

struct Answer {
  int32_t rc = -1, dualsolved = -1, prosta = -1, solsta = -1;
  double pobj = 0.0, dobj = 0.0, pviol = 0.0, dviol = 0.0;
  std::vector<double> xx, doty;
};

// Reads the file and solves it with the given solve form.
Answer solve(const std::string &path, int32_t form)
{
  Answer a;
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  // Memory-debug mode: a block left behind makes the task's deletion fail.
  EXPECT_EQ(ZLM_makeenvdebug(&env, -1, ""), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
  a.rc = ZLM_optimize(task);
  ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &a.dualsolved);
  ZLM_getprosta(task, ZLM_SOL_ITR, &a.prosta);
  ZLM_getsolsta(task, ZLM_SOL_ITR, &a.solsta);
  int32_t n = 0;
  int64_t ntot = 0;
  ZLM_getnumvar(task, &n);
  ZLM_getaccntot(task, &ntot);
  a.xx.assign(static_cast<size_t>(n), 0.0);
  a.doty.assign(static_cast<size_t>(ntot), 0.0);
  ZLM_getxx(task, ZLM_SOL_ITR, a.xx.data());
  ZLM_getaccdotys(task, ZLM_SOL_ITR, a.doty.data());
  double v[14] = {0};
  ZLM_getsolutioninfonew(task, ZLM_SOL_ITR, &a.pobj, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                         &v[6], &a.dobj, &v[7], &v[8], &v[9], &v[10], &v[11]);
  for (int i = 0; i < 7; ++i) a.pviol = std::fmax(a.pviol, v[i]);
  for (int i = 7; i < 12; ++i) a.dviol = std::fmax(a.dviol, v[i]);
  EXPECT_EQ(ZLM_deletetask(&task), 0);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
  return a;
}

// A problem file written for one test and removed after it.
struct scratchfile {
  std::string path;
  scratchfile(const std::string &name, const std::string &text) : path(tmpfile(name))
  {
    std::ofstream(path) << text;
  }
  ~scratchfile() { std::filesystem::remove(path); }
  scratchfile(const scratchfile &) = delete;
  scratchfile &operator=(const scratchfile &) = delete;
};

struct Case {
  const char *name;
  const char *cbf;
  double optimum;  // NAN when only the two forms are compared
};

// [x0 1; 1 x1] PSD: x0·x1 >= 1, so min x0 + x1 = 2 at (1, 1).
const char *kHyperbola = R"(VER
3
OBJSENSE
MIN
VAR
2 1
F 2
PSDCON
1
2
OBJACOORD
2
0 1
1 1
HCOORD
2
0 0 0 0 1
0 1 1 1 1
DCOORD
1
0 1 0 1
)";

// A 3 x 3 matrix inequality with a linear row x0 >= 0.2 beside it.
const char *kWithRow = R"(VER
3
OBJSENSE
MIN
VAR
2 1
F 2
CON
1 1
L+ 1
PSDCON
1
3
OBJACOORD
2
0 1
1 2
ACOORD
1
0 0 1
BCOORD
1
0 -0.2
HCOORD
4
0 0 0 0 1
0 1 1 1 1
0 0 2 2 1
0 1 2 2 1
DCOORD
2
0 1 0 0.5
0 2 1 0.3
)";

// Maximize x with [1 x 0; x 1 x; 0 x 1] PSD: x = 1/sqrt(2).
const char *kTridiagMax = R"(VER
3
OBJSENSE
MAX
VAR
1 1
F 1
PSDCON
1
3
OBJACOORD
1
0 1
HCOORD
2
0 0 1 0 1
0 0 2 1 1
DCOORD
3
0 0 0 1
0 1 1 1
0 2 2 1
)";

// Beside the matrix inequality: a bounded variable, a quadratic cone and an
// upper-bounded row, which the dual carries as bound, cone and row columns.
// min x0 + x1 + x2 with x0 >= 0, (x0 + 1, x1, x2) in Q3, x1 - x2 <= 3 and
// [x1 + 2, 0.5; 0.5, x2 + 2] PSD.
const char *kMixed = R"(VER
3
OBJSENSE
MIN
VAR
3 2
L+ 1
F 2
CON
4 2
Q 3
L- 1
PSDCON
1
2
OBJACOORD
3
0 1
1 1
2 1
ACOORD
5
0 0 1
1 1 1
2 2 1
3 1 1
3 2 -1
BCOORD
2
0 1
3 -3
HCOORD
2
0 1 0 0 1
0 2 1 1 1
DCOORD
3
0 0 0 2
0 1 1 2
0 1 0 0.5
)";

TEST(SdpDual, InequalityFormSolvedInTheDualAgreesWithTheProblemAsItStands)
{
  const Case cases[] = {{"hyperbola.cbf", kHyperbola, 2.0},
                        {"withrow.cbf", kWithRow, NAN},
                        {"tridiagmax.cbf", kTridiagMax, 0.7071067811865476},
                        {"mixed.cbf", kMixed, NAN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const scratchfile file(c.name, c.cbf);
    const Answer d = solve(file.path, ZLM_SOLVE_FREE), p = solve(file.path, ZLM_SOLVE_PRIMAL);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.dualsolved, 1);
    EXPECT_EQ(p.dualsolved, 0);
    EXPECT_EQ(d.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
    EXPECT_EQ(d.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_EQ(p.solsta, ZLM_SOL_STA_OPTIMAL);
    if (!std::isnan(c.optimum)) EXPECT_NEAR(d.pobj, c.optimum, 1e-6);
    EXPECT_NEAR(d.pobj, p.pobj, 1e-6 * (1.0 + std::fabs(p.pobj)));
    EXPECT_NEAR(d.dobj, d.pobj, 1e-6 * (1.0 + std::fabs(d.pobj)));
    EXPECT_LE(d.pviol, 1e-7);
    EXPECT_LE(d.dviol, 1e-7);
    ASSERT_EQ(d.xx.size(), p.xx.size());
    for (size_t j = 0; j < d.xx.size(); ++j) EXPECT_NEAR(d.xx[j], p.xx[j], 1e-4) << j;
    ASSERT_EQ(d.doty.size(), p.doty.size());
    for (size_t j = 0; j < d.doty.size(); ++j) EXPECT_NEAR(d.doty[j], p.doty[j], 1e-4) << j;
  }
}

// [-1 0; 0 x] PSD has no solution; -x with [x 0; 0 1] PSD is unbounded.
TEST(SdpDual, CertificatesComeBackWithTheStatusesExchanged)
{
  const char *infeasible = R"(VER
3
OBJSENSE
MIN
VAR
1 1
F 1
PSDCON
1
2
OBJACOORD
1
0 1
HCOORD
1
0 0 1 1 1
DCOORD
1
0 0 0 -1
)";
  const char *unbounded = R"(VER
3
OBJSENSE
MIN
VAR
1 1
F 1
PSDCON
1
2
OBJACOORD
1
0 -1
HCOORD
1
0 0 0 0 1
DCOORD
1
0 1 1 1
)";
  const Answer a = solve(scratchfile("lmi_infeasible.cbf", infeasible).path, ZLM_SOLVE_FREE);
  EXPECT_EQ(a.dualsolved, 1);
  EXPECT_EQ(a.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(a.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  // A Farkas certificate: doty of the matrix is PSD with <F_1, Y> = 0 and
  // <F_0, Y> > 0; here Y = diag(y, 0), y > 0 (svec order (0,0), (1,0), (1,1)).
  ASSERT_EQ(a.doty.size(), 3u);
  EXPECT_GT(a.doty[0], 0.0);
  EXPECT_NEAR(a.doty[2], 0.0, 1e-8 * std::fabs(a.doty[0]));
  const Answer b = solve(scratchfile("lmi_unbounded.cbf", unbounded).path, ZLM_SOLVE_FREE);
  EXPECT_EQ(b.dualsolved, 1);
  EXPECT_EQ(b.prosta, ZLM_PRO_STA_DUAL_INFEAS);
  EXPECT_EQ(b.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  ASSERT_EQ(b.xx.size(), 1u);
  EXPECT_GT(b.xx[0], 0.0);  // a ray along which -x decreases
}

// Public instances: truss1 (its dual has identical A columns whose first
// stored entries are zeros) and theta1 (a step that the residual test of
// the semidefinite part used to refuse for good).
TEST(SdpDual, PublicInstances)
{
  const struct {
    const char *file;
    double reference;
    double tol;
  } runs[] = {{"truss1.cbf.gz", -8.999996, 5e-7}, {"theta1.cbf.gz", 23.0, 1e-6}};
  for (const auto &r : runs) {
    SCOPED_TRACE(r.file);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/sdp/" + r.file;
    for (int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL}) {
      const Answer a = solve(path, form);
      EXPECT_EQ(a.rc, 0) << form;
      EXPECT_EQ(a.dualsolved, form == ZLM_SOLVE_FREE ? 1 : 0);
      EXPECT_EQ(a.solsta, ZLM_SOL_STA_OPTIMAL) << form;
      EXPECT_NEAR(a.pobj, r.reference, r.tol * std::fabs(r.reference)) << form;
      EXPECT_LE(a.pviol, 1e-6) << form;
    }
  }
}

// Every allocation from some point on fails, for a growing point: the
// dual route ends with ZLM_RES_ERR_SPACE (or solves), and leaves no block
// behind.
TEST(SdpDual, AllocationFailuresEndCleanly)
{
  const scratchfile file("lmi_alloc.cbf", kWithRow);
  int32_t failures = 0;
  for (int64_t limit = 0;; limit += limit < 400 ? 1 : 13) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenvdebug(&env, -1, ""), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, file.path.c_str()), 0);
    task->sys->mm->alloclimit = limit;
    const int32_t r = ZLM_optimize(task);
    task->sys->mm->alloclimit = -1;
    if (r == 0) {
      int32_t dual = 0;
      ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual);
      EXPECT_EQ(dual, 1);
    } else {
      EXPECT_EQ(r, ZLM_RES_ERR_SPACE) << limit;
      ++failures;
    }
    EXPECT_EQ(ZLM_deletetask(&task), 0) << limit;
    EXPECT_EQ(ZLM_deleteenv(&env), 0);
    if (r == 0 || limit > 200000) break;
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
