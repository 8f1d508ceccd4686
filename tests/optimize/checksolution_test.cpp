// The solution checker's report on small linear problems, its strict
// violation test, and the semidefinite violation of packed blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "math/mathenv.h"
#include "optimize/optconic_check.h"
#include "zolma.h"

namespace {

std::string printed;
void keep(void *, const char *text) { printed += text; }

class CheckSolution : public ::testing::Test {
protected:
  void SetUp() override
  {
    sysenv_setprintfunc(env.get(), 0, nullptr, keep);
    buf = bufenv_create(env.get(), 64, 0);
    menv = mathenv_create(env.get(), buf);
    printed.clear();
  }
  void TearDown() override
  {
    mathenv_free(&menv);
    bufenv_destroy(&buf);
  }
  // minimize x subject to x + 0 = xc, xc >= 1 (or xc = 1 for an equality),
  // at the given point with duals y = slc = 1.
  void check(int32_t printlevel, int32_t bkc, double x, double xcv, double tolpfeas)
  {
    const double c[] = {1.0}, val[] = {1.0}, blc[] = {1.0}, buc[] = {1.0}, blx[] = {0.0},
                 bux[] = {0.0}, xx[] = {x}, xc[] = {xcv}, y[] = {1.0}, slc[] = {1.0},
                 suc[] = {0.0}, slx[] = {0.0}, sux[] = {0.0};
    const int64_t ptrb[] = {0}, ptre[] = {1};
    const int32_t sub[] = {0}, bk[] = {bkc}, bkx[] = {ZLM_BK_FR}, skc[] = {ZLM_SK_LOW},
                  skx[] = {ZLM_SK_BAS};
    optconic_checklinearsolution(env.get(), buf, menv, printlevel, 1e-6, tolpfeas, 1e-6, 1e-6,
                                 1e-3, 0, 1, 1, nullptr, c, 0.0, ptrb, ptre, sub, val, bk, blc,
                                 buc, bkx, blx, bux, ZLM_SOL_STA_OPTIMAL, skc, skx, xc, xx, y,
                                 slc, suc, slx, sux);
  }
  static std::vector<std::string> fields(const std::string &line)
  {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    return f;
  }
  std::string line(const std::string &start)
  {
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(start, 0) == 0) return l;
    return "";
  }

  TestEnv env = make_test_env();
  bufenv *buf = nullptr;
  mathenvt *menv = nullptr;
};

TEST_F(CheckSolution, OptimalSolutionReport)
{
  check(1, ZLM_BK_LO, 1.0, 1.0, 1e-6);
  const std::vector<std::string> p = fields(line("primal "));
  ASSERT_EQ(p.size(), 6u);
  EXPECT_DOUBLE_EQ(std::stod(p[1]), 1.0);
  for (size_t k = 2; k < 6; ++k) EXPECT_EQ(std::stod(p[k]), 0.0) << k;
  const std::vector<std::string> d = fields(line("dual "));
  ASSERT_EQ(d.size(), 8u);
  EXPECT_DOUBLE_EQ(std::stod(d[1]), 1.0);  // blc * slc
  for (size_t k = 2; k < 8; ++k) EXPECT_EQ(std::stod(d[k]), 0.0) << k;
  EXPECT_NE(line("Problem "), "");
  const std::vector<std::string> counts = fields(line("Num. con."));
  ASSERT_EQ(counts.size(), 16u);
  EXPECT_EQ(counts[3], "1");   // constraints
  EXPECT_EQ(counts[7], "1");   // basic
  EXPECT_EQ(counts[15], "0");  // unknown
  EXPECT_NE(printed.find("cfix: 0.000000e+00 dobj: 0.000000e+00\n"), std::string::npos);
}

TEST_F(CheckSolution, ViolationsAreStrict)
{
  // Residual A x - xc exactly at the tolerance: no violation line.
  check(2, ZLM_BK_FX, 1.0 + 0.5, 1.0, 0.5);
  EXPECT_EQ(printed.find("Primal viol"), std::string::npos);
  printed.clear();
  check(2, ZLM_BK_FX, 1.0 + 0.5, 1.0, 0.25);
  EXPECT_NE(printed.find("Primal viol i: 0 in eq: 5.000000e-01\n"), std::string::npos);
  // A lower bound violated by more than the primal tolerance.
  printed.clear();
  check(2, ZLM_BK_LO, 0.5, 0.5, 1e-6);
  EXPECT_NE(printed.find("Primal viol i: 0 in low: 5.000000e-01\n"), std::string::npos);
  const std::vector<std::string> p = fields(line("primal "));
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(std::stod(p[2]), 0.5);
  // Print level 0: the table is left out.
  printed.clear();
  check(0, ZLM_BK_LO, 1.0, 1.0, 1e-6);
  EXPECT_EQ(line("primal "), "");
}

TEST_F(CheckSolution, SemidefiniteViolation)
{
  const int32_t dims[] = {3, 2, 1};
  // Packed lower triangles, column by column.
  const double packed[] = {2.0, 1.0, 0.0, 2.0, 1.0, 2.0,  // positive definite
                           1.0, 2.0, 1.0,                 // eigenvalues 3 and -1
                           -4.0};
  double out[3] = {-1.0, -1.0, -1.0};
  EXPECT_EQ(optconic_psdviolation(env.get(), buf, menv, dims, 1.0, packed, 3, nullptr, out), 0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_NEAR(out[1], 1.0, 1e-12);
  EXPECT_NEAR(out[2], 4.0, 1e-12);
  // A list picks blocks; a scale multiplies them.
  const int32_t list[] = {1};
  EXPECT_EQ(optconic_psdviolation(env.get(), buf, menv, dims, 2.0, packed + 6, 1, list, out), 0);
  EXPECT_NEAR(out[0], 2.0, 1e-12);
}

}  // namespace
