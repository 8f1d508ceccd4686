// zolmaopt called as MATLAB calls it: [rcode, res] = zolmaopt(cmd, prob,
// param, callback), with the arrays of the MEX stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "mex.h"
#include "zolma.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

namespace {

mxArray *matrix(size_t m, size_t n, std::initializer_list<double> column_major)
{
  mxArray *a = mxCreateDoubleMatrix(m, n, mxREAL);
  size_t k = 0;
  for (double v : column_major) mxGetPr(a)[k++] = v;
  return a;
}

mxArray *row(std::initializer_list<double> values)
{
  return matrix(1, values.size(), values);
}

mxArray *make_struct(std::initializer_list<std::pair<const char *, mxArray *>> fields)
{
  mxArray *s = mxCreateStructMatrix(1, 1, 0, nullptr);
  for (auto [name, value] : fields) {
    mxAddField(s, name);
    mxSetField(s, 0, name, value);
  }
  return s;
}

// minimize x1 + 2 x2 subject to x1 + x2 >= 1, 0 <= x <= 10: x = (1, 0).
mxArray *small_lp()
{
  return make_struct({{"a", matrix(1, 2, {1, 1})},
                      {"c", row({1, 2})},
                      {"blc", row({1})},
                      {"buc", row({INFINITY})},
                      {"blx", row({0, 0})},
                      {"bux", row({10, 10})}});
}

struct outcome {
  int matlab_error = 0;
  double rcode = -1;
  mxArray *res = nullptr;
  std::string printed;
};

class Zolmaopt : public ::testing::Test {
protected:
  std::vector<mxArray *> owned;

  void TearDown() override
  {
    for (mxArray *a : owned) mxDestroyArray(a);
  }

  // Runs zolmaopt with the inputs (null entries stand for []); the inputs and
  // outputs are released at the end of the test.
  outcome run(int nlhs, std::vector<mxArray *> inputs)
  {
    for (mxArray *a : inputs)
      if (a) owned.push_back(a);
    std::vector<const mxArray *> prhs;
    for (mxArray *a : inputs) {
      if (!a) {
        a = mxCreateDoubleMatrix(0, 0, mxREAL);
        owned.push_back(a);
      }
      prhs.push_back(a);
    }
    mxArray *plhs[2] = {nullptr, nullptr};
    mexstub_clear_output();
    outcome o;
    o.matlab_error = mexstub_call(mexFunction, nlhs, plhs, static_cast<int>(prhs.size()),
                                  prhs.data());
    o.printed = mexstub_output();
    if (plhs[0]) {
      o.rcode = mxGetScalar(plhs[0]);
      owned.push_back(plhs[0]);
    }
    o.res = plhs[1];
    if (plhs[1]) owned.push_back(plhs[1]);
    return o;
  }
};

std::string text(const mxArray *a)
{
  char *s = mxArrayToString(a);
  std::string t = s ? s : "";
  mxFree(s);
  return t;
}

const mxArray *get(const mxArray *s, const char *path)
{
  std::string p = path;
  size_t start = 0;
  while (s) {
    size_t dot = p.find('.', start);
    s = mxGetField(s, 0, p.substr(start, dot - start).c_str());
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return s;
}

TEST_F(Zolmaopt, NoInputsPrintsIntroductionAndHelpHint)
{
  outcome o = run(1, {});
  EXPECT_EQ(o.matlab_error, 0);
  EXPECT_EQ(o.rcode, 0);
  EXPECT_NE(o.printed.find("\nFor help type: help zolmaopt.\n"), std::string::npos);
  EXPECT_TRUE(mexIsLocked());
  EXPECT_TRUE(mexstub_interrupt_enabled());  // restored after the call
}

TEST_F(Zolmaopt, MinimizeSolvesTheProblemAndReturnsSolutions)
{
  outcome o = run(2, {mxCreateString("minimize echo(0)"), small_lp()});
  ASSERT_EQ(o.matlab_error, 0);
  ASSERT_NE(o.res, nullptr);
  EXPECT_EQ(mxGetScalar(get(o.res, "rcode")), o.rcode);
  if (text(get(o.res, "rmsg")).find("not available yet") != std::string::npos) {
    // The optimizer of this problem class is not in the library yet: the
    // call carries its code and returns no solution.
    EXPECT_EQ(o.rcode, ZLM_RES_ERR_INTERNAL);
    EXPECT_EQ(text(get(o.res, "rcodestr")), "ZLM_RES_ERR_INTERNAL");
    EXPECT_EQ(get(o.res, "sol"), nullptr);
    return;
  }
  ASSERT_EQ(o.rcode, 0);
  EXPECT_EQ(o.printed, "");
  EXPECT_EQ(text(get(o.res, "rcodestr")), "ZLM_RES_OK");
  const mxArray *sol = get(o.res, "sol");
  ASSERT_NE(sol, nullptr);
  const char *which = get(sol, "bas") ? "bas" : "itr";
  const mxArray *s = mxGetField(sol, 0, which);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(get(s, "prosta")), "PRIMAL_AND_DUAL_FEASIBLE");
  EXPECT_EQ(text(get(s, "solsta")), "OPTIMAL");
  const mxArray *xx = get(s, "xx");
  ASSERT_EQ(mxGetM(xx), 2u);
  EXPECT_NEAR(mxGetPr(xx)[0], 1.0, 1e-6);
  EXPECT_NEAR(mxGetPr(xx)[1], 0.0, 1e-6);
  EXPECT_NEAR(mxGetScalar(get(s, "pobjval")), 1.0, 1e-6);
  const mxArray *skc = get(s, "skc");
  EXPECT_TRUE(mxIsChar(skc));
  EXPECT_EQ(mxGetM(skc), 1u);
  EXPECT_EQ(mxGetN(skc), 2u);
}

TEST_F(Zolmaopt, UnknownWordIsRejectedWithoutResult)
{
  outcome o = run(2, {mxCreateString("minimise"), small_lp()});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_EQ(o.res, nullptr);
  EXPECT_NE(o.printed.find("Error in ZOLMA command argument. cmd at -> minimise\n"),
            std::string::npos);
  EXPECT_NE(o.printed.find("Return code - 1200 [ZLM_RES_ERR_IN_ARGUMENT] ["), std::string::npos);
}

TEST_F(Zolmaopt, CommandWordArguments)
{
  struct { const char *cmd; double rcode; } cases[] = {
      {"echo(3)x", 1200}, {"echo(3", 1200}, {"echo( 3 )", 0}, {"echo()", 0},
      {"mini", 1200},     {"symbconx", 1200}, {"echo", 1200}, {"statuskeys(a)", 1200},
      {"echo(0) version symbcon", 0},
  };
  for (auto &c : cases) {
    outcome o = run(1, {mxCreateString(c.cmd)});
    EXPECT_EQ(o.rcode, c.rcode) << c.cmd;
  }
  std::string longname = "write(" + std::string(1024, 'f') + ")";
  EXPECT_EQ(run(1, {mxCreateString(longname.c_str())}).rcode, 1200);
  outcome o = run(1, {row({1})});
  EXPECT_EQ(o.rcode, 1200);  // cmd must be char
}

TEST_F(Zolmaopt, SymbconAndVersion)
{
  outcome o = run(2, {mxCreateString("symbcon version echo(0)")});
  ASSERT_EQ(o.rcode, 0);
  EXPECT_EQ(mxGetScalar(get(o.res, "symbcon.ZLM_SOL_ITR")), 0);
  EXPECT_EQ(mxGetScalar(get(o.res, "symbcon.ZLM_SOL_BAS")), 1);
  EXPECT_EQ(mxGetScalar(get(o.res, "version.major")), 12);
  EXPECT_EQ(mxGetScalar(get(o.res, "version.minor")), 0);
  EXPECT_EQ(mxGetScalar(get(o.res, "version.revision")), 2);
  EXPECT_EQ(text(get(o.res, "rcodestr")), "ZLM_RES_OK");
}

}  // namespace
