// zolmaopt called as MATLAB calls it: [rcode, res] = zolmaopt(cmd, prob,
// param, callback), with the arrays of the MEX stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "common/sanitized.h"
#include "mex.h"
#include "zolma.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

namespace {

// The values fill the array column by column, as MATLAB stores it. Their number is not compared
// with m * n: fewer leave zeros at the end, and more would be written past the array.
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

// mxSetField stores the pointer without copying, so the structure owns its values from here on and
// destroying it frees them. A value must not be put into two structures or also be given to run()
// by itself.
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
  // The infinite upper bound leaves the constraint with a lower bound only. SensitivityRequests
  // needs that when it asks for the upper bound and expects a refusal.
  return make_struct({{"a", matrix(1, 2, {1, 1})},
                      {"c", row({1, 2})},
                      {"blc", row({1})},
                      {"buc", row({INFINITY})},
                      {"blx", row({0, 0})},
                      {"bux", row({10, 10})}});
}

// The defaults mark what the call did not return: rcode stays -1 without a first output, and res
// stays null without a second. res is only borrowed, as the fixture destroys it.
struct outcome {
  int matlab_error = 0;
  double rcode = -1;
  mxArray *res = nullptr;
  std::string printed;
};

class Zolmaopt : public ::testing::Test {
protected:
  // Top-level arrays only. Values inside structures and cells are freed with their container, and
  // an array listed twice would be destroyed twice.
  std::vector<mxArray *> owned;

  // GoogleTest calls this after a body that an ASSERT has left early too, so arrays are released
  // in that case as well.
  void TearDown() override
  {
    for (mxArray *a : owned) mxDestroyArray(a);
    // Every array the module made is either returned or destroyed.
    EXPECT_EQ(mexstub_live_arrays(), 0);
  }

  // Runs zolmaopt with the inputs (null entries stand for []); the inputs and
  // outputs are released at the end of the test.
  outcome run(int nlhs, std::vector<mxArray *> inputs)
  {
    // The inputs are recorded before the call, so they are released whatever the call does with
    // them.
    for (mxArray *a : inputs)
      if (a) owned.push_back(a);
    std::vector<const mxArray *> prhs;
    for (mxArray *a : inputs) {
      // MATLAB passes [] as a real 0 x 0 array, never as a null pointer, so one is made for each
      // null entry.
      if (!a) {
        a = mxCreateDoubleMatrix(0, 0, mxREAL);
        owned.push_back(a);
      }
      prhs.push_back(a);
    }
    // There are two slots, so nlhs must not be above 2. Both start as null to tell an output that
    // was not set from one that was.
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

// An array that is not char gives "", so a comparison with the expected text fails instead of
// crashing. For a char matrix the characters come in column order: the rows "BS" and "LL" read
// "BLSL".
std::string text(const mxArray *a)
{
  char *s = mxArrayToString(a);
  std::string t = s ? s : "";
  mxFree(s);
  return t;
}

// Walks a dotted path one field at a time. For "symbcon.ZLM_SOL_ITR" the first dot is at 7, so
// "symbcon" is looked up and the search goes on from 8; without a further dot, substr takes the
// rest. A missing field ends the walk with null. A null structure gives null as well, so a check
// that a field is absent also passes when there is no result at all.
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
  // The return code comes twice, as the first output and as a field of the result, and the two
  // must agree.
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
  // Which solution exists depends on the optimizer that ran. The checks below hold for a basic and
  // for an interior-point solution.
  const char *which = get(sol, "bas") ? "bas" : "itr";
  const mxArray *s = mxGetField(sol, 0, which);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text(get(s, "prosta")), "PRIMAL_AND_DUAL_FEASIBLE");
  EXPECT_EQ(text(get(s, "solsta")), "OPTIMAL");
  const mxArray *xx = get(s, "xx");
  // Solution values come as a column, while the keys of the one constraint form a 1 x 2 char
  // array, one row of two letters.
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
  // A command that cannot be read gives no result structure even though two outputs were asked
  // for. Faults in the problem data differ: they do return one, with the code in it.
  EXPECT_EQ(o.res, nullptr);
  EXPECT_NE(o.printed.find("Error in ZOLMA command argument. cmd at -> minimise\n"),
            std::string::npos);
  EXPECT_NE(o.printed.find("Return code - 1200 [ZLM_RES_ERR_IN_ARGUMENT] ["), std::string::npos);
}

TEST_F(Zolmaopt, CommandWordArguments)
{
  // A word's argument may have blanks around it or be empty, but the parenthesis must be closed
  // and nothing may follow it directly. "mini" and "symbconx" show that neither a shortened nor a
  // lengthened word is taken for the word itself, and "echo" alone lacks its parentheses.
  struct { const char *cmd; double rcode; } cases[] = {
      {"echo(3)x", 1200}, {"echo(3", 1200}, {"echo( 3 )", 0}, {"echo()", 0},
      {"mini", 1200},     {"symbconx", 1200}, {"echo", 1200}, {"statuskeys(a)", 1200},
      {"echo(0) version symbcon", 0},
  };
  for (auto &c : cases) {
    outcome o = run(1, {mxCreateString(c.cmd)});
    EXPECT_EQ(o.rcode, c.rcode) << c.cmd;
  }
  // A file name of 1024 characters is over the accepted length and has to be refused, not cut off.
  std::string longname = "write(" + std::string(1024, 'f') + ")";
  EXPECT_EQ(run(1, {mxCreateString(longname.c_str())}).rcode, 1200);
  outcome o = run(1, {row({1})});
  EXPECT_EQ(o.rcode, 1200);  // cmd must be char
}

TEST_F(Zolmaopt, SymbconAndVersion)
{
  // Words in one command add up: symbcon and version each contribute a field to the same result
  // structure.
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

namespace {

mxArray *char_rows(std::initializer_list<const char *> rows)
{
  // One text for each row, as status keys are given with one key per row. The vector is needed
  // because the function takes a pointer to an array of string pointers; it only has to live
  // through the call.
  std::vector<const char *> r(rows);
  return mxCreateCharMatrixFromStrings(r.size(), r.data());
}

// The small problem with a basic solution given in prob.sol.bas.
mxArray *lp_with_basic_solution(mxArray *skc)
{
  mxArray *prob = small_lp();
  // Apart from skc, the values are the optimum of the small problem: x = (1, 0) with x1 basic and
  // x2 at its lower bound, constraint activity 1 and dual value 1. skc is a parameter so that a
  // test can plant a text that is no key.
  mxArray *bas = make_struct({{"skc", skc},
                              {"skx", char_rows({"BS", "LL"})},
                              {"xc", row({1})},
                              {"xx", row({1, 0})},
                              {"y", row({1})}});
  mxAddField(prob, "sol");
  mxSetField(prob, 0, "sol", make_struct({{"bas", bas}}));
  return prob;
}

TEST_F(Zolmaopt, GivenSolutionComesBackInResSol)
{
  // The command has no word that optimizes, so the solution in the result is the one given in
  // prob.sol.bas.
  outcome o = run(2, {mxCreateString("echo(0)"), lp_with_basic_solution(char_rows({"LL"}))});
  ASSERT_EQ(o.rcode, 0) << o.printed;
  const mxArray *bas = get(o.res, "sol.bas");
  ASSERT_NE(bas, nullptr);
  EXPECT_EQ(get(o.res, "sol.itr"), nullptr);
  EXPECT_EQ(mxGetNumberOfFields(bas), 13);
  EXPECT_STREQ(mxGetFieldNameByNumber(bas, 0), "prosta");
  EXPECT_STREQ(mxGetFieldNameByNumber(bas, 12), "dobjval");
  const mxArray *skx = get(bas, "skx");
  ASSERT_TRUE(mxIsChar(skx));
  ASSERT_EQ(mxGetM(skx), 2u);
  EXPECT_EQ(text(skx), "BLSL");  // column-major "BS" / "LL"
  EXPECT_EQ(mxGetPr(get(bas, "xx"))[0], 1.0);
  EXPECT_EQ(mxGetPr(get(bas, "y"))[0], 1.0);
  // The input holds no objective value. This one follows from the given point: 1 * 1 + 2 * 0 = 1.
  EXPECT_NEAR(mxGetScalar(get(bas, "pobjval")), 1.0, 1e-12);
  EXPECT_TRUE(mxIsChar(get(bas, "solsta")));

  // With numeric status keys the keys are codes: BS = 1, LL = 3.
  o = run(2, {mxCreateString("echo(0) statuskeys(1)"),
              lp_with_basic_solution(char_rows({"LL"}))});
  ASSERT_EQ(o.rcode, 0);
  const mxArray *keys = get(o.res, "sol.bas.skx");
  ASSERT_TRUE(mxIsDouble(keys));
  EXPECT_EQ(mxGetPr(keys)[0], 1.0);
  EXPECT_EQ(mxGetPr(keys)[1], 3.0);
  EXPECT_TRUE(mxIsDouble(get(o.res, "sol.bas.prosta")));

  // A key text that is no key names the solution, the field and the row.
  o = run(2, {mxCreateString("echo(0)"), lp_with_basic_solution(char_rows({"XX"}))});
  EXPECT_EQ(o.rcode, 1200);
  // The error line is printed although echo(0) silences the normal output. The index in it counts
  // from 1.
  EXPECT_NE(o.printed.find("*** Error(1200): prob.sol.bas.skc(1)\n"), std::string::npos);
  EXPECT_EQ(get(o.res, "sol"), nullptr);
}

TEST_F(Zolmaopt, MalformedProblemFieldsGiveTheirErrorLines)
{
  struct bad_field {
    const char *field;
    // A function instead of an array, so that the value is created when its case runs and is owned
    // at once by the problem of that case. Lambdas without captures convert to this pointer type.
    mxArray *(*value)();
    double rcode;
    const char *line;
  };
  // The positions in the lines count from 1: blx = (0, inf) is reported at blx[2]. That is also
  // why an ints.sub entry of 0 is refused. The returned code and the printed line are compared
  // separately, since they need not carry the same number: qoval without qosubi returns 1201 and
  // prints 1200.
  const bad_field cases[] = {
      {"blx", [] { return row({0, INFINITY}); }, 1400, "*** Error(1400): blx[2] is too large\n"},
      {"bux", [] { return row({-INFINITY, 1}); }, 1400, "*** Error(1400): bux[1] is too small\n"},
      {"c", [] { return row({1, 2, 3}); }, 1200, "*** Error(1200): prob.c has wrong length\n"},
      {"blc", [] { return row({1, 2}); }, 1201, "*** Error(1201): prob.blc has invalid dimension\n"},
      {"cfix", [] { return row({1, 2}); }, 1200, "*** Error(1200): prob.cfix\n"},
      {"ints", [] { return make_struct({{"sub", row({0})}}); }, 1200,
       "*** Error(1200): prob.ints.sub(1)\n"},
      {"qoval", [] { return row({1}); }, 1201, "*** Error(1200): prob.qosubi\n"},
      {"names", [] { return make_struct({{"var", mxCreateCellMatrix(1, 1)}}); }, 1201,
       "*** Error(1201): prob.names.var\n"},
      {"f", [] { return row({1}); }, 1200, "*** Error(1200): prob.f"},
  };
  for (const bad_field &c : cases) {
    mxArray *prob = small_lp();
    mxAddField(prob, c.field);
    // mxSetField does not free the value it replaces, so the old one, such as the c of the small
    // problem, has to be destroyed first or the live count in TearDown would not reach zero.
    mxDestroyArray(mxGetField(prob, 0, c.field));
    mxSetField(prob, 0, c.field, c.value());
    outcome o = run(2, {mxCreateString("minimize echo(0)"), prob});
    EXPECT_EQ(o.rcode, c.rcode) << c.field;
    EXPECT_NE(o.printed.find(c.line), std::string::npos) << c.field << ": " << o.printed;
    EXPECT_EQ(get(o.res, "sol"), nullptr) << c.field;
    EXPECT_EQ(mxGetScalar(get(o.res, "rcode")), c.rcode) << c.field;
  }
  // The field a is required: c alone does not make a problem.
  outcome o = run(2, {mxCreateString("echo(0)"), make_struct({{"c", row({1})}})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.a not specified\n"), std::string::npos);
}

// A problem of 2^30 variables: the module's own arrays for it cannot be had
// (heap_limit.cpp refuses requests above 1 GiB), and the call ends with
// the out-of-memory code and its line, not a crash.
TEST_F(Zolmaopt, HugeDimensionEndsWithTheOutOfMemoryCode)
{
  // The refusing heap is the plain build's (heap_limit.cpp).
  if (kAddressSanitizer) GTEST_SKIP() << "needs the test heap of the plain build";
  // With no rows the matrix has no elements, so the test itself needs hardly any memory. Its
  // column count still makes 2^30 variables, and one double for each would take 8 GiB, well above
  // the limit.
  mxArray *prob = make_struct({{"a", mxCreateDoubleMatrix(0, size_t{1} << 30, mxREAL)}});
  outcome o = run(2, {mxCreateString("minimize echo(0)"), prob});
  EXPECT_EQ(o.matlab_error, 0);
  EXPECT_EQ(o.rcode, ZLM_RES_ERR_SPACE);
  EXPECT_NE(o.printed.find("Return code - 1051 [ZLM_RES_ERR_SPACE]"), std::string::npos)
      << o.printed;
}

TEST_F(Zolmaopt, ParamStructureSetsParameters)
{
  // The null second input becomes [], so parameters can be set without a problem being given.
  outcome o = run(2, {mxCreateString("param echo(0)"), nullptr,
                      make_struct({{"ZLM_IPAR_LOG", row({0})},
                                   {"ZLM_DPAR_DATA_TOL_X", row({1e-5})}})});
  ASSERT_EQ(o.rcode, 0) << o.printed;
  EXPECT_EQ(mxGetScalar(get(o.res, "param.ZLM_DPAR_DATA_TOL_X")), 1e-5);
  const mxArray *log = get(o.res, "param.ZLM_IPAR_LOG");
  ASSERT_NE(log, nullptr);
  // The value may come back as text or as a number; only a number is compared with 0.
  EXPECT_EQ(mxIsChar(log) ? 0.0 : mxGetScalar(log), 0.0);

  // An integer parameter given as text is refused even when the text is a number. The line names
  // the value first and then the parameter.
  o = run(1, {mxCreateString("echo(0)"), nullptr,
              make_struct({{"ZLM_IPAR_LOG", mxCreateString("4")}})});
  EXPECT_EQ(o.rcode, 1217);
  EXPECT_NE(o.printed.find("*** Error(1217): 4 param.ZLM_IPAR_LOG\n"), std::string::npos);

  o = run(1, {mxCreateString("echo(0)"), nullptr,
              make_struct({{"ZLM_IPAR_NO_SUCH", row({1})}})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): param.ZLM_IPAR_NO_SUCH\n"), std::string::npos);

  mxArray *pair = mxCreateStructMatrix(1, 2, 0, nullptr);  // a 1 x 2 array is ignored
  EXPECT_EQ(run(1, {mxCreateString("echo(0)"), nullptr, pair}).rcode, 0);
}

TEST_F(Zolmaopt, InfoStructureHoldsDoubleAndIntegerItems)
{
  // No problem is passed, and the information structure is returned all the same.
  outcome o = run(2, {mxCreateString("info echo(0)")});
  ASSERT_EQ(o.rcode, 0);
  const mxArray *info = get(o.res, "info");
  ASSERT_TRUE(mxIsStruct(info));
  EXPECT_NE(mxGetField(info, 0, "ZLM_DINF_INTPNT_TIME"), nullptr);
  EXPECT_GT(mxGetNumberOfFields(info), 200);
}

// A MATLAB log function: keeps what it is given.
int log_function(void *data, int, mxArray **, int nrhs, mxArray **prhs)
{
  // The text is the second of two arguments, after the handle. A call with another argument count
  // adds nothing, so the check for a non-empty log would notice it.
  if (nrhs == 2) *static_cast<std::string *>(data) += text(prhs[1]);
  return 0;
}

TEST_F(Zolmaopt, CallbackStructure)
{
  // A log function without its loghandle is refused before it can be called: "mylog" is not
  // registered at this point.
  outcome o = run(1, {mxCreateString("minimize echo(0)"), small_lp(), nullptr,
                      make_struct({{"log", mxCreateString("mylog")}})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): callback.loghandle\n"), std::string::npos);

  o = run(1, {mxCreateString("echo(0)"), small_lp(), nullptr, row({1})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): callback\n"), std::string::npos);

  std::string logged;
  mexstub_register_function("mylog", log_function, &logged);
  // echo(4) makes the task produce log text. The return code is left unchecked because the outcome
  // depends on the optimizer, and the log is what counts here.
  o = run(1, {mxCreateString("minimize echo(4)"), small_lp(), nullptr,
              make_struct({{"log", mxCreateString("mylog")}, {"loghandle", row({7})}})});
  // The registration holds a pointer to the local string, so it has to be removed before the test
  // ends.
  mexstub_register_function("mylog", nullptr, nullptr);
  EXPECT_FALSE(logged.empty());  // the task's log went to the MATLAB function

  // The fifth input is checked like the callback: it must be a structure, and a host given as a
  // number is refused.
  o = run(1, {mxCreateString("echo(0)"), small_lp(), nullptr, nullptr, row({1})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): quorvane\n"), std::string::npos);
  o = run(1, {mxCreateString("echo(0)"), small_lp(), nullptr, nullptr,
              make_struct({{"host", row({1})}})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): quorvane.host\n"), std::string::npos);
}

TEST_F(Zolmaopt, CallAfterNokeepenvStillPrints)
{
  EXPECT_EQ(run(1, {mxCreateString("echo(0) nokeepenv")}).rcode, 0);
  // The environment's log channel is linked again by the next call.
  outcome o = run(1, {});
  // run() clears the output before each call, so this text comes from the second call and not from
  // the one with nokeepenv.
  EXPECT_NE(o.printed.find("ZOLMA"), std::string::npos);
}

TEST_F(Zolmaopt, WriteCommandWritesTheProblemFile)
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  // The blanks in the name are intended: the command is split into words at blanks, but the
  // argument of write must be taken whole up to its closing parenthesis.
  std::string file = std::string(tmp ? tmp : "/tmp") + "/zolmaopt write test.mps";
  std::remove(file.c_str());
  std::string cmd = "echo(0) write(" + file + ")";
  outcome o = run(1, {mxCreateString(cmd.c_str()), small_lp()});
  EXPECT_EQ(o.rcode, 0) << o.printed;
  FILE *f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);  // the file name kept its blanks
  std::fclose(f);

  // Read back, the problem comes out as res.prob.
  cmd = "echo(0) read(" + file + ")";
  // No problem is passed this time. The data in res.prob can come only from the file written
  // above, which is why the file is removed at the very end.
  o = run(2, {mxCreateString(cmd.c_str())});
  EXPECT_EQ(o.rcode, 0) << o.printed;
  const mxArray *c = get(o.res, "prob.c");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(mxGetM(c), 2u);
  EXPECT_EQ(mxGetPr(c)[1], 2.0);
  std::remove(file.c_str());
}

}  // namespace

namespace {

// A sparse m x n matrix from (row, column, value) triplets sorted by column.
mxArray *sparse(size_t m, size_t n, std::initializer_list<std::tuple<size_t, size_t, double>> t)
{
  mxArray *a = mxCreateSparse(m, n, t.size(), mxREAL);
  size_t k = 0;
  for (auto [i, j, v] : t) {
    mxGetIr(a)[k] = i;
    mxGetPr(a)[k] = v;
    // Raises every column start after j to the count so far, so columns without entries take over
    // the value of the one before. For the 3 x 3 identity the starts go from 0 1 1 1 to 0 1 2 2 to
    // 0 1 2 3. This works only with triplets sorted by column, as a later entry for an earlier
    // column would spoil the starts.
    for (size_t c = j + 1; c <= n; ++c) mxGetJc(a)[c] = k + 1;
    ++k;
  }
  return a;
}

// Three variables, no constraints, and the AFE rows f = I (3 x 3).
mxArray *conic_problem(const char *name, mxArray *value)
{
  // The matrix a has no rows, but its three columns still set the number of variables. The name
  // passed in must be none of the four fields made here, because a replaced value would not be
  // freed.
  mxArray *prob = make_struct({{"a", mxCreateSparse(0, 3, 0, mxREAL)},
                               {"c", row({1, 0, 0})},
                               {"f", sparse(3, 3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}})},
                               {"g", row({0, 0, 0})}});
  mxAddField(prob, name);
  mxSetField(prob, 0, name, value);
  return prob;
}

TEST_F(Zolmaopt, ConicDataChecksAndErrorLines)
{
  struct conic_case {
    const char *field;
    mxArray *(*value)();
    double rcode;
    const char *line;
  };
  // In accs a domain is its type number and dimension; in the power cone rows the number of alphas
  // and the alphas follow. So {8, 3, 2, 0.3} announces two alphas and gives one. The dimensions
  // must add up to the three rows of f: {4, 2} leaves a row over, and {4, 4} wants one too many.
  // In cones the third number must be 2 for the power cone, and each exponent must be positive.
  const conic_case cases[] = {
      {"accs", [] { return row({4, 3}); }, 0, ""},
      {"accs", [] { return row({8, 3, 2, 0.3, 0.7}); }, 0, ""},
      {"accs", [] { return row({4, 2}); }, 1200,
       "*** Error(1200): Total dimension of cones in prob.accs does not match size(prob.f, 1)\n"},
      {"accs", [] { return row({8, 3, 2, 0.3}); }, 1200,
       "*** Error(1200): Premature end of prob.acc: not enough power cone alphas\n\n"},
      {"accs", [] { return row({4, 4}); }, 1200, "*** Error(1200): Acc number 1 of dimension 4"},
      {"accs", [] { return row({13, 3}); }, 1200, "*** Error(1200): prob.accs: invalid domain"},
      {"cones", [] { return row({0, 3}); }, 0, ""},
      {"cones", [] { return row({4, 3, 3, 0.5, 0.5}); }, 1200,
       "*** Error(1200): Power-cone exponents: expected value 2 at position 3\n"},
      {"cones", [] { return row({4, 3, 2, 0.5, -1}); }, 1200,
       "*** Error(1200): prob.cones[5] must be positive (for powercones).\n"},
      {"cones", [] { return row({7, 3}); }, 1200,
       "*** Error(1200): prob.cones(1) is invalid cone-type\n"},
      {"qoval", [] { return mxCreateDoubleMatrix(0, 0, mxREAL); }, 1200,
       "*** Error(1200): prob.f cannot be specified together with prob.qoval or prob.qcval\n"},
  };
  for (const conic_case &c : cases) {
    mxArray *prob = conic_problem(c.field, c.value());
    // The clash is between f and a quadratic objective, so this case gets a valid accs to go with
    // its f.
    if (!std::strcmp(c.field, "qoval")) {
      mxAddField(prob, "accs");
      mxSetField(prob, 0, "accs", row({4, 3}));
    }
    outcome o = run(1, {mxCreateString("echo(0)"), prob});
    EXPECT_EQ(o.rcode, c.rcode) << c.field << " " << o.printed;
    // Accepted cases have an empty line, which find() locates at position 0, so for them the
    // return code alone decides.
    EXPECT_NE(o.printed.find(c.line), std::string::npos) << c.field << ": " << o.printed;
  }
  outcome o = run(1, {mxCreateString("echo(0)"),
                      make_struct({{"a", matrix(1, 1, {1})}, {"g", row({1})}})});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.g cannot be specified without prob.f\n"),
            std::string::npos);
}

mxArray *four_variables(const char *name, mxArray *value)
{
  // Only a is given. Costs and bounds may be left out, which keeps the cases below to the one
  // field they test.
  mxArray *prob = make_struct({{"a", matrix(1, 4, {1, 1, 1, 1})}});
  mxAddField(prob, name);
  mxSetField(prob, 0, name, value);
  return prob;
}

TEST_F(Zolmaopt, ClassicCones)
{
  mxArray *cells = mxCreateCellMatrix(1, 1);
  // The type text is accepted in lower case and with blanks around it.
  mxSetCell(cells, 0, make_struct({{"type", mxCreateString(" zlm_ct_quad ")},
                                   {"sub", row({1, 2, 3})}}));
  EXPECT_EQ(run(1, {mxCreateString("echo(0)"), four_variables("cones", cells)}).rcode, 0);

  cells = mxCreateCellMatrix(1, 1);
  mxSetCell(cells, 0, make_struct({{"type", mxCreateString("ZLM_CT_NOSUCH")},
                                   {"sub", row({1, 2, 3})}}));
  outcome o = run(1, {mxCreateString("echo(0)"), four_variables("cones", cells)});
  EXPECT_EQ(o.rcode, 1271);
  EXPECT_NE(o.printed.find("*** Error(1271): ZLM_CT_NOSUCH\n"), std::string::npos);

  cells = mxCreateCellMatrix(1, 1);
  // Index 5 is outside the four variables, and the line quotes the index itself, not its position
  // in sub.
  mxSetCell(cells, 0, make_struct({{"type", row({0})}, {"sub", row({1, 2, 5})}}));
  o = run(1, {mxCreateString("echo(0)"), four_variables("cones", cells)});
  EXPECT_EQ(o.rcode, 1204);
  EXPECT_NE(o.printed.find("*** Error(1204): 5 prob.cones.sub\n"), std::string::npos);

  // The second form of the field is one structure for all cones: sub holds the members one after
  // another, and subptr holds where each cone starts, counted from 1. With {1, 3} the cones are
  // variables 1, 2 and variables 3, 4.
  auto cone_struct = [](mxArray *subptr) {
    return make_struct({{"type", row({0, 0})}, {"sub", row({1, 2, 3, 4})}, {"subptr", subptr}});
  };
  EXPECT_EQ(run(1, {mxCreateString("echo(0)"), four_variables("cones", cone_struct(row({1, 3})))})
                .rcode,
            0);
  // A subptr that does not start at 1, or decreases, is refused.
  for (auto ptr : {row({2, 3}), row({1, 6}), row({1, 0})}) {
    o = run(1, {mxCreateString("echo(0)"), four_variables("cones", cone_struct(ptr))});
    EXPECT_EQ(o.rcode, 1200);
    EXPECT_NE(o.printed.find("*** Error(1200): prob.cones\n"), std::string::npos);
  }
}

TEST_F(Zolmaopt, SemidefiniteData)
{
  mxArray *prob = four_variables("bardim", row({2}));
  mxAddField(prob, "barc");
  // One term: matrix 1, row 2, column 1, value 0.5, inside the 2 x 2 matrix that bardim declares.
  // The indices count from 1, so the subk = 0 of the next case is refused.
  mxSetField(prob, 0, "barc", make_struct({{"subj", row({1})}, {"subk", row({2})},
                                           {"subl", row({1})}, {"val", row({0.5})}}));
  EXPECT_EQ(run(1, {mxCreateString("echo(0)"), prob}).rcode, 0);

  prob = four_variables("bardim", row({2}));
  mxAddField(prob, "barc");
  mxSetField(prob, 0, "barc", make_struct({{"subj", row({1})}, {"subk", row({0})},
                                           {"subl", row({1})}, {"val", row({0.5})}}));
  outcome o = run(1, {mxCreateString("echo(0)"), prob});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.barc\n"), std::string::npos);

  // Without bardim the terms are ignored.
  prob = four_variables("barc", make_struct({{"subj", row({9})}}));
  // The barc here would be faulty if it were read: it names matrix 9 and lacks the other lists.
  EXPECT_EQ(run(1, {mxCreateString("echo(0)"), prob}).rcode, 0);
}

}  // namespace

namespace {

mxArray *lp_with(const char *name, mxArray *value)
{
  // The name must not be a field small_lp() already has, because mxSetField would drop the old
  // value without freeing it.
  mxArray *prob = small_lp();
  mxAddField(prob, name);
  mxSetField(prob, 0, name, value);
  return prob;
}

TEST_F(Zolmaopt, SensitivityRequests)
{
  // The constraint has only a lower bound: its upper bound cannot be analysed.
  outcome o = run(2, {mxCreateString("echo(0)"),
                      lp_with("prisen", make_struct({{"cons", make_struct({{"subu", row({1})}})}}))});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.prisen.cons.subu[1]\n"), std::string::npos);

  o = run(2, {mxCreateString("echo(0)"), lp_with("duasen", make_struct({{"sub", row({1, 3})}}))});
  // The request lists variables 1 and 3, and the problem has two. The number in the line is the
  // position in the list, 2, not the variable.
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.duasen.sub[2]\n"), std::string::npos);

  // An empty request gives a duasen field that stays empty.
  o = run(2, {mxCreateString("echo(0)"),
              lp_with("duasen", make_struct({{"sub", mxCreateDoubleMatrix(0, 0, mxREAL)}}))});
  ASSERT_EQ(o.rcode, 0);
  // Field number and value are looked at separately, because get() gives null both for a missing
  // field and for one without a value.
  EXPECT_GE(mxGetFieldNumber(o.res, "duasen"), 0);
  EXPECT_EQ(get(o.res, "duasen"), nullptr);

  // Lower bounds of both variables: a vars member with 1 x 2 _bl rows and
  // empty _bu fields.
  o = run(2, {mxCreateString("echo(0)"),
              lp_with("prisen", make_struct({{"vars", make_struct({{"subl", row({1, 2})}})}}))});
  ASSERT_EQ(o.rcode, 0) << o.printed;
  const mxArray *vars = get(o.res, "prisen.vars");
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(get(o.res, "prisen.cons"), nullptr);
  // One column for each requested bound. No upper bounds were requested, so the _bu field exists
  // at most without a value.
  EXPECT_EQ(mxGetN(get(vars, "lr_bl")), 2u);
  EXPECT_EQ(get(vars, "lr_bu"), nullptr);
}

// The sensitivity of the listed bounds of the small problem through the C
// library directly: the constraint's lower bound (when cons) and the
// variables' lower bounds (when vars), left price, right price, left range,
// right range of each.
std::vector<double> c_api_bound_sensitivity(bool cons, bool vars)
{
  // EXPECT is used all through, since the ASSERT macros return without a value and cannot stand in
  // a function that returns one.
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  EXPECT_EQ(ZLM_maketask(env, 1, 2, &task), ZLM_RES_OK);
  const int32_t row0[] = {0, 0}, cols[] = {0, 1};
  const int32_t bkx[] = {ZLM_BK_RA, ZLM_BK_RA};
  const double ones[] = {1, 1}, c[] = {1, 2}, blx[] = {0, 0}, bux[] = {10, 10};
  EXPECT_EQ(ZLM_appendvars(task, 2), ZLM_RES_OK);
  EXPECT_EQ(ZLM_appendcons(task, 1), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putarow(task, 0, 2, cols, ones), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1, 1e30), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putvarboundslice(task, 0, 2, bkx, blx, bux), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putcslice(task, 0, 2, c), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  // The analysis below works on the solution of this task, so the optimizer has to run first.
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const int32_t marks[] = {ZLM_MARK_LO, ZLM_MARK_LO};
  // Constraint results go to slots 0 to 3 and variable results to 4 to 11, two slots for each of
  // the four quantities. The kind that is not requested keeps -7, so comparing with the wrong
  // slots would show.
  std::vector<double> r(12, -7.0);
  EXPECT_EQ(ZLM_primalsensitivity(task, cons ? 1 : 0, row0, marks, vars ? 2 : 0, cols, marks, &r[0],
                                  &r[1], &r[2], &r[3], &r[4], &r[6], &r[8], &r[10]),
            ZLM_RES_OK);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return r;
}

// A primal request for one kind only runs the analysis after the optimizer
// with the other kind's list empty, and gives what the library gives.
TEST_F(Zolmaopt, PrimalSensitivityOfOneKindAfterOptimizing)
{
  for (bool cons : {false, true}) {
    SCOPED_TRACE(cons ? "cons" : "vars");
    mxArray *subl = cons ? row({1}) : row({1, 2});
    mxArray *request = make_struct({{cons ? "cons" : "vars", make_struct({{"subl", subl}})}});
    outcome o = run(2, {mxCreateString("minimize echo(0)"), lp_with("prisen", request)});
    // Without an optimizer there is no solution to analyse, and the direct library calls would
    // fail as well, so the whole test is skipped.
    if (o.rcode == static_cast<double>(ZLM_RES_ERR_INTERNAL)) GTEST_SKIP() << "no optimizer";
    ASSERT_EQ(o.rcode, 0) << o.printed;
    std::vector<double> want = c_api_bound_sensitivity(cons, !cons);
    const mxArray *got = get(o.res, cons ? "prisen.cons" : "prisen.vars");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(get(o.res, cons ? "prisen.vars" : "prisen.cons"), nullptr);
    const char *names[] = {"ls_bl", "rs_bl", "lr_bl", "rr_bl"};
    const size_t count = cons ? 1 : 2;
    for (size_t k = 0; k < 4; ++k) {
      const mxArray *v = get(got, names[k]);
      ASSERT_NE(v, nullptr) << names[k];
      ASSERT_EQ(mxGetM(v), 1u);
      ASSERT_EQ(mxGetN(v), count);
      // The expected slot follows the layout of c_api_bound_sensitivity(). For lr_bl (k = 2) of
      // the second variable (i = 1) it is 4 + 2 * 2 + 1 = 9. The values are compared exactly
      // because both sides come from the same library routine on the same problem.
      for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(mxGetPr(v)[i], cons ? want[k] : want[4 + 2 * k + i]) << names[k] << i;
    }
  }
}

TEST_F(Zolmaopt, PrimalRepairWeights)
{
  // The word primalrepair needs the weights in prob.primalrepair; a problem without that field is
  // refused.
  outcome o = run(1, {mxCreateString("echo(0) primalrepair"), small_lp()});
  EXPECT_EQ(o.rcode, 1200);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.primalrepair\n"), std::string::npos);

  o = run(1, {mxCreateString("echo(0) primalrepair"),
              lp_with("primalrepair", make_struct({{"wlx", row({1, 1, 1})}}))});
  EXPECT_EQ(o.rcode, 1201);
  EXPECT_NE(o.printed.find("*** Error(1200): prob.primalrepair.wlx\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Zolmaopt, ProblemWrittenBackRebuildsTheSameProblem)
{
  mxArray *prob = small_lp();
  mxAddField(prob, "names");
  mxArray *var = mxCreateCellMatrix(2, 1);
  mxSetCell(var, 0, mxCreateString("x"));
  mxSetCell(var, 1, mxCreateString("y"));
  mxSetField(prob, 0, "names", make_struct({{"name", mxCreateString("lp")}, {"var", var}}));
  outcome o = run(2, {mxCreateString("echo(0) prob max"), prob});
  ASSERT_EQ(o.rcode, 0) << o.printed;
  EXPECT_EQ(o.printed, "0\n");  // the count of disjunctive constraints
  const mxArray *back = get(o.res, "prob");
  ASSERT_NE(back, nullptr);
  // The order of the fields is part of the check. cfix and objsense were not in the input and are
  // written all the same; objsense follows the word max in the command.
  const char *expected[] = {"c", "cfix", "a", "blc", "buc", "blx", "bux", "names", "objsense"};
  ASSERT_EQ(mxGetNumberOfFields(back), 9);
  for (int f = 0; f < 9; ++f) EXPECT_STREQ(mxGetFieldNameByNumber(back, f), expected[f]);
  EXPECT_EQ(text(get(back, "objsense")), "maximize");
  EXPECT_TRUE(std::isinf(mxGetPr(get(back, "buc"))[0]));
  EXPECT_EQ(mxGetPr(get(back, "bux"))[1], 10.0);
  // The input matrix was dense; it always comes back sparse here.
  EXPECT_TRUE(mxIsSparse(get(back, "a")));
  EXPECT_EQ(text(mxGetCell(get(back, "names.var"), 1)), "y");
  EXPECT_EQ(text(get(back, "names.name")), "lp");

  // Given back as prob, the same problem comes out again.
  mxArray *again = mxDuplicateArray(back);
  // A duplicate is passed because run() takes ownership of its inputs. The structure itself
  // belongs to the first result and would be destroyed twice.
  outcome o2 = run(2, {mxCreateString("echo(0) prob"), again});
  ASSERT_EQ(o2.rcode, 0) << o2.printed;
  const mxArray *back2 = get(o2.res, "prob");
  for (const char *f : {"c", "blc", "buc", "blx", "bux"}) {
    const mxArray *x = get(back, f), *y = get(back2, f);
    ASSERT_EQ(mxGetM(x), mxGetM(y)) << f;
    for (size_t i = 0; i < mxGetM(x); ++i) EXPECT_EQ(mxGetPr(x)[i], mxGetPr(y)[i]) << f;
  }
  // The last column start of a sparse matrix is its number of entries, so both coefficients have
  // survived the second round.
  EXPECT_EQ(mxGetJc(get(back2, "a"))[2], 2u);
}

TEST_F(Zolmaopt, ConicProblemWrittenBack)
{
  mxArray *prob = conic_problem("accs", row({8, 3, 2, 0.3, 0.7}));
  mxAddField(prob, "ints");
  mxSetField(prob, 0, "ints", make_struct({{"sub", row({2})}}));
  outcome o = run(2, {mxCreateString("echo(0) prob"), prob});
  ASSERT_EQ(o.rcode, 0) << o.printed;
  const mxArray *accs = get(o.res, "prob.accs");
  ASSERT_NE(accs, nullptr);
  ASSERT_EQ(mxGetNumberOfElements(accs), 5u);
  // The accs row comes back in the layout it was given in: type, dimension, number of alphas,
  // alphas.
  const double want[] = {8, 3, 2, 0.3, 0.7};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(mxGetPr(accs)[i], want[i]);
  EXPECT_EQ(mxGetM(get(o.res, "prob.f")), 3u);
  // The integer variable is written back with its index counted from 1, as in the input.
  EXPECT_EQ(mxGetPr(get(o.res, "prob.ints.sub"))[0], 2.0);
}

}  // namespace

namespace {

// A MATLAB iteration function: counts its calls and answers `stop`.
struct iteration_state {
  // One object for each test, reached through the data pointer of the registration. It must stay
  // alive until the function is unregistered.
  int calls = 0;
  double stop = 0;
  bool saw_info = false;
};

int iteration_function(void *data, int nlhs, mxArray **plhs, int nrhs, mxArray **prhs)
{
  auto *s = static_cast<iteration_state *>(data);
  ++s->calls;
  // Assigned anew in every call, so it tells about the last one: three arguments, the third an
  // information structure with this item.
  s->saw_info = nrhs == 3 && mxIsStruct(prhs[2]) && mxGetField(prhs[2], 0, "ZLM_DINF_INTPNT_TIME");
  // The array is handed over to the module, which has to destroy it after reading the answer;
  // TearDown would count it otherwise.
  if (nlhs >= 1) plhs[0] = mxCreateDoubleScalar(s->stop);
  return 0;
}

TEST_F(Zolmaopt, IterationFunctionAndInterruptStopTheOptimizer)
{
  iteration_state state;
  state.stop = 1;
  mexstub_register_function("myiter", iteration_function, &state);
  outcome o = run(2, {mxCreateString("minimize echo(0)"), small_lp(), nullptr,
                      make_struct({{"iter", mxCreateString("myiter")}, {"iterhandle", row({1})}})});
  mexstub_register_function("myiter", nullptr, nullptr);
  // The function is called with the information structure; its answer
  // stops the run (while this problem's optimizer is not in the library, the
  // run ends with that optimizer's internal-error code instead).
  EXPECT_GT(state.calls, 0);
  EXPECT_TRUE(state.saw_info);
  EXPECT_TRUE(o.rcode == double(ZLM_RES_TRM_USER_CALLBACK) ||
              o.rcode == double(ZLM_RES_ERR_INTERNAL))
      << o.rcode;
  // A stopped run still returns its result structure with the code in it.
  EXPECT_EQ(mxGetScalar(get(o.res, "rcode")), o.rcode);

  // A pending Ctrl-C is taken at the first progress point and cleared. That
  // point is the optimize call's begin code, whose stop answer does not end
  // the run, so a linear problem is still solved.
  utSetInterruptPending(true);
  o = run(1, {mxCreateString("minimize echo(0)"), small_lp()});
  EXPECT_FALSE(utIsInterruptPending());
  EXPECT_TRUE(o.rcode == double(ZLM_RES_OK) || o.rcode == double(ZLM_RES_TRM_USER_CALLBACK) ||
              o.rcode == double(ZLM_RES_ERR_INTERNAL))
      << o.rcode;
  utSetInterruptPending(false);
  EXPECT_TRUE(mexstub_interrupt_enabled());
}

}  // namespace
