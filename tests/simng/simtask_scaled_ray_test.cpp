// An unbounded LP whose rows and columns were scaled by powers of ten up to
// 1e±6 and then presolved (entries from 1e-7 to 1e12), as the basis
// identification hands it to the engine after an interior run that ended
// with a ray. The engine must end with the ray, in double and in
// double-double, from its crash basis and from the basis a ray was found
// on. In double-double the primal loop once let an entry of 7e-17 beside a
// largest one of 17 block the direction: the step of 2.3e19 it allowed
// ended in an "optimum" of norm 4e25 whose values, rounded to double,
// break the rows by 1e7.
//
// The data file holds m and n, the column starts, the entries (row, value),
// the costs with the column bounds, and the right-hand sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

const std::string kFile =
    std::string(ZOLMA_TEST_DATA_DIR) + "/simng/scaled_unbounded_presolved.txt";

struct textproblem {
  std::vector<int64_t> ptr;
  std::vector<int32_t> sub;
  std::vector<double> val, c, bl, bu, b;
  simlp_input in;
};

bool readproblem(const std::string &path, textproblem &p)
{
  std::ifstream f(path);
  int32_t m = 0, n = 0;
  if (!(f >> m >> n) || m <= 0 || n <= 0) return false;
  p.ptr.resize(static_cast<size_t>(n) + 1);
  for (int64_t &v : p.ptr) f >> v;
  const int64_t nnz = p.ptr.back();
  if (!f || nnz < 0) return false;
  p.sub.resize(static_cast<size_t>(nnz));
  p.val.resize(static_cast<size_t>(nnz));
  for (int64_t k = 0; k < nnz; ++k) f >> p.sub[k] >> p.val[k];
  p.c.resize(n);
  p.bl.resize(n);
  p.bu.resize(n);
  // inf and -inf are read through strings: streams do not parse them.
  auto number = [&f](double &v) {
    std::string s;
    f >> s;
    v = s == "inf" ? INFINITY : (s == "-inf" ? -INFINITY : std::stod(s));
  };
  for (int32_t j = 0; j < n; ++j) {
    number(p.c[j]);
    number(p.bl[j]);
    number(p.bu[j]);
  }
  p.b.resize(m);
  for (double &v : p.b) number(v);
  if (!f) return false;
  p.in.m = m;
  p.in.n = n;
  p.in.colptr = p.ptr.data();
  p.in.sub = p.sub.data();
  p.in.val = p.val.data();
  p.in.c = p.c.data();
  p.in.b = p.b.data();
  p.in.bl = p.bl.data();
  p.in.bu = p.bu.data();
  return true;
}

TEST(SimtaskScaledRay, DualSimplexFromTheCrashBasisEndsWithTheRay)
{
  textproblem p;
  ASSERT_TRUE(readproblem(kFile, p));
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(statetype);
    TestEnv env = make_test_env();
    simtask_settings set;
    set.statetype = statetype;
    set.algorithm = SIM_ALG_DUAL;
    simtask_result res;
    ASSERT_EQ(simtask_optimize(env.get(), p.in, set, nullptr, res), SIM_RES_OK);
    double big = 0.0;
    for (double v : res.x) big = std::max(big, std::fabs(v));
    EXPECT_NE(res.solsta, SIM_SOLSTA_OPTIMAL) << "max |x| " << big;
    ASSERT_EQ(res.solsta, SIM_SOLSTA_DUAL_INFEAS_CER);
    // The ray as handed out holds on the data again.
    simtask_result again = res;
    EXPECT_TRUE(simtask_check_ray(p.in, again));
  }
}

// The primal simplex from the basis the ray was found on, as the
// precision boost takes over a ray that was refused: in double-double the
// tiny entry blocked the direction, and the run ended "optimal" with
// max |x| = 3.9e25 after 90 iterations (the dual simplex from the crash
// basis came to it once its ray in double was refused).
TEST(SimtaskScaledRay, PrimalFromTheRayBasisEndsWithTheRay)
{
  textproblem p;
  ASSERT_TRUE(readproblem(kFile, p));
  TestEnv env = make_test_env();
  simtask_result first;
  ASSERT_EQ(simtask_optimize(env.get(), p.in, simtask_settings{}, nullptr, first), SIM_RES_OK);
  ASSERT_EQ(first.colsta.size(), static_cast<size_t>(p.in.n + p.in.m));
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(statetype);
    simtask_settings set;
    set.statetype = statetype;
    set.algorithm = SIM_ALG_PRIMAL;
    simtask_result res;
    ASSERT_EQ(simtask_optimize(env.get(), p.in, set, first.colsta.data(), res), SIM_RES_OK);
    double big = 0.0;
    for (double v : res.x) big = std::max(big, std::fabs(v));
    EXPECT_NE(res.solsta, SIM_SOLSTA_OPTIMAL) << "max |x| " << big;
    ASSERT_EQ(res.solsta, SIM_SOLSTA_DUAL_INFEAS_CER);
    simtask_result again = res;
    EXPECT_TRUE(simtask_check_ray(p.in, again));
  }
}

}  // namespace
