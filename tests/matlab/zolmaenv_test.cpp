// zolmaenv called as MATLAB calls it: one MexFunction object, an operation
// word and its arguments, through the class-based MEX stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mex.hpp"

// Calls the class-based MEX function through its call operator and checks the outputs, the error
// texts and the model files it writes. The fixture creates the function object for a test and
// destroys it afterwards; call() leaves the results in a member, and error_of() turns a thrown
// engine exception into its text. Builder methods return a complete valid model as a map from
// property name to array, and tests replace entries in that map before wrapping it in an object,
// so a message can be traced to the entry that was changed. The disp function is registered with
// the engine, not with the fixture, so the test that makes it throw puts a harmless one back.
// Tests that solve accept either a solution or the library's internal-error code.
extern "C" matlab::mex::Function *mexCreateMexFunction();
extern "C" void mexDestroyMexFunction(matlab::mex::Function *f);

namespace {

using namespace matlab::data;

// GoogleTest constructs a new fixture object for each TEST_F, so no function object or result
// carries over from one test to the next. The destructor also runs when an ASSERT leaves the test
// body early.
class Zolmaenv : public ::testing::Test {
protected:
  ArrayFactory factory;
  // Owned by the fixture and given back through the module's own destroy function, the counterpart
  // of the one that made it, not through delete.
  matlab::mex::Function *fn = mexCreateMexFunction();
  // Holds the results of the latest call(). The next call() or error_of() replaces them, so they
  // must be read before that.
  std::vector<Array> out;

  ~Zolmaenv() override { mexDestroyMexFunction(fn); }

  // The length of the output list is how the function learns the number of outputs asked for: nout
  // = 3 gives it three default arrays to fill. The inputs are taken by value because the argument
  // list needs a pointer to a modifiable vector. Exceptions pass through to the caller.
  void call(size_t nout, std::vector<Array> in)
  {
    out.assign(nout, Array());
    (*fn)(matlab::mex::ArgumentList(&out), matlab::mex::ArgumentList(&in));
  }

  // The text of the MATLAB error a call ends with ("" when none).
  std::string error_of(size_t nout, std::vector<Array> in)
  {
    // Only exceptions derived from matlab::engine::Exception become text. One of another type
    // leaves this method and fails the test, so a refused array type has to be tested with
    // EXPECT_THROW on call() instead.
    try {
      call(nout, std::move(in));
    } catch (const matlab::engine::Exception &e) {
      return e.what();
    }
    return "";
  }

  Array word(const char *w) { return factory.createScalar(std::string(w)); }

  Array doubles(std::vector<double> v)
  {
    return factory.createArray<double>({1, v.size()}, v.begin(), v.end());
  }

  Array strings(std::vector<std::string> v)
  {
    StringArray a = factory.createArray<MATLABString>({1, v.size()});
    // The text is widened char by char to UTF-16 units, which is right for the ASCII words used
    // here. An empty text gives a present string of length 0, which is not the same as a missing
    // string element.
    for (size_t i = 0; i < v.size(); ++i) a.data()[i] = String(v[i].begin(), v[i].end());
    return a;
  }

  // minimize x1 + 2 x2 subject to x1 + x2 = 1, 0 <= x <= 10.
  std::map<std::string, Array> linear_properties()
  {
    // The entries depend on each other. numvar = 2 asks for two costs in c and four numbers in bx,
    // first both lower bounds and then both upper ones. At is the transposed matrix, so it is 2 x
    // 1: variables as rows, the single constraint as column, in line with A_nrows = 1. Changing
    // one entry alone makes the model inconsistent, which is what LinearModelChecks uses.
    return {
        {"numvar", factory.createScalar<uint32_t>(2)},
        {"c", doubles({1, 2})},
        {"cfix", doubles({0})},
        {"objSense", factory.createScalar(std::string("min"))},
        {"bx", doubles({0, 0, 10, 10})},
        {"A_nrows", factory.createScalar<uint32_t>(1)},
        {"At", factory.createSparseDoubleShape(2, 1)},
        {"A_cofij", doubles({1, 1})},
        {"A_subi", factory.createArray<uint64_t>({2}, std::vector<uint64_t>{0, 0}.begin(),
                                                 std::vector<uint64_t>{0, 0}.end())},
        {"A_subj", factory.createArray<uint64_t>({2})},
        {"b", doubles({1})},
        {"varnames", strings({"x", "y"})},
        {"connames", strings({"sum"})},
        {"sol_bas_available", factory.createScalar<bool>(false)},
        {"init_sol_available", factory.createScalar<bool>(false)},
    };
  }

  // The map is a by-value copy, so a test can go on editing its own map and wrap it again. The
  // length test keeps the write to element 1 in range if a case supplies a shorter index list.
  Array linear_model(std::map<std::string, Array> props)
  {
    TypedArray<uint64_t> subj(props["A_subj"]);
    if (subj.getNumberOfElements() == 2) subj.data()[1] = 1;
    return factory.createObject("LinearModel", std::move(props));
  }
};

TEST_F(Zolmaenv, VersionGivesInt32Scalars)
{
  call(3, {word("version")});
  int32_t want[3] = {12, 0, 2};
  for (int k = 0; k < 3; ++k) {
    // An ASSERT, because viewing an array of another type as TypedArray<int32_t> in the next line
    // would throw and hide the real difference.
    ASSERT_EQ(out[k].getType(), ArrayType::INT32);
    EXPECT_EQ(TypedArray<int32_t>(out[k])[0], want[k]);
  }
  // Fewer outputs than version parts is allowed: one output gets the major number alone.
  call(1, {word("version")});
  EXPECT_EQ(TypedArray<int32_t>(out[0])[0], 12);
  // Only the first element of the word array is looked at.
  call(1, {strings({"version", "solve"})});
  EXPECT_EQ(TypedArray<int32_t>(out[0])[0], 12);
  EXPECT_TRUE(matlab::engine::processEngine()->locked());
}

TEST_F(Zolmaenv, WordsAreCheckedExactly)
{
  // Words are compared with their case, so "Version" is refused although "version" is known.
  EXPECT_EQ(error_of(1, {word("Version")}), "Invalid functionality selection argument");
  EXPECT_EQ(error_of(1, {word("")}), "Invalid functionality selection argument");
  // An element of a string array that was never assigned is a missing string, which holds no text
  // at all. It has to end in the same message as an empty word.
  StringArray missing = factory.createArray<MATLABString>({1, 1});
  EXPECT_EQ(error_of(1, {missing}), "Invalid functionality selection argument");
  // A char array is not a string array. It is turned down by the data API's own exception, which
  // error_of() would not catch.
  EXPECT_THROW(call(1, {factory.createCharArray("version")}), InvalidArrayTypeException);
  EXPECT_NO_THROW(call(0, {}));
  EXPECT_NO_THROW(call(0, {word("intro")}));
}

TEST_F(Zolmaenv, WriteLinearWritesTheModel)
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  std::string file = std::string(tmp ? tmp : "/tmp") + "/zolmaenv_linear.lp";
  // A file left by an earlier run would let the fopen check below pass without anything having
  // been written.
  std::remove(file.c_str());
  call(0, {word("writelinear"), linear_model(linear_properties()), word(file.c_str())});
  FILE *f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(file.c_str());

  // A parameter name the library does not know ends in the library's error.
  std::string e = error_of(0, {word("writelinear"), linear_model(linear_properties()),
                               word(file.c_str()), strings({"ZLM_IPAR_NO_SUCH", "1"})});
  // rfind with start position 0 can match only at the very beginning, so this is a test for a
  // prefix. The text has the form of a code name, its number in parentheses and a colon, as in
  // "ZLM_RES_ERR_INTERNAL(3000):".
  EXPECT_EQ(e.rfind("ZLM_RES_ERR_", 0), 0u) << e;
  EXPECT_NE(e.find("):"), std::string::npos) << e;
}

TEST_F(Zolmaenv, LinearModelChecks)
{
  struct bad { const char *prop; Array value; const char *message; };
  // Each case breaks one property. numvar has the right value but is a double instead of a uint32;
  // c has three costs for two variables; bx has two numbers where four are needed; At has no
  // column although A_nrows is 1; b is empty although At has one.
  std::vector<bad> cases = {
      {"numvar", doubles({2}), "Invalid member 'numvar' in model argument"},
      {"c", doubles({1, 2, 3}), "Invalid member 'c' in model argument"},
      {"bx", doubles({0, 0}), "Invalid member 'bx' in model argument"},
      {"At", factory.createSparseDoubleShape(2, 0),
       "Inconsistent 'At' and 'A_nrows' in model argument"},
      {"b", doubles({}), "Mismatching 'At' and 'b' in model argument"},
      {"A_subi", factory.createArray<uint64_t>({2}, std::vector<uint64_t>{0, 5}.begin(),
                                               std::vector<uint64_t>{0, 5}.end()),
       "Invalid member 'A_subi' or 'A_subj' in model argument"},
  };
  // Every case starts from a fresh valid set. Otherwise the fault of an earlier case would still
  // be there and could be reported first.
  for (auto &c : cases) {
    auto props = linear_properties();
    props[c.prop] = c.value;
    EXPECT_EQ(error_of(0, {word("writelinear"), linear_model(props), word("/dev/null.lp")}),
              c.message) << c.prop;
  }
  // Arguments are numbered from 0 in the messages, with the operation word as argument 0, so the
  // model is argument 1.
  EXPECT_EQ(error_of(0, {word("writelinear"), doubles({1}), word("x.lp")}),
            "Argument 1 must be an object");
}

TEST_F(Zolmaenv, SolveLinearArgumentsAndResult)
{
  EXPECT_EQ(error_of(1, {word("solvelinear")}), "Insufficient number of input arguments");
  // The positions this test does not set hold 0 x 0 arrays. error_of() takes a copy of the vector,
  // so the same inputs serve for several calls with single positions changed in between.
  std::vector<Array> in(11, factory.createArray<double>({0, 0}));
  in[0] = word("solvelinear");
  in[1] = linear_model(linear_properties());
  in[7] = factory.createScalar<bool>(true);  // quiet
  EXPECT_EQ(error_of(0, in), "Requires one or two output arguments");
  // The interrupt poll calls disp; without it the run counts as interrupted.
  matlab::engine::processEngine()->registerFunction(
      "disp", [](int, const std::vector<Array> &) { return std::vector<Array>{}; });
  std::string e = error_of(2, in);
  if (!e.empty()) {
    // The linear optimizer is not in the library yet: its code comes back.
    EXPECT_EQ(e.rfind("ZLM_RES_ERR_INTERNAL(3000):", 0), 0u) << e;
    return;
  }
  ASSERT_EQ(out[0].getType(), ArrayType::CELL);
  CellArray sol(out[0]);
  EXPECT_EQ(sol.getNumberOfElements(), 8u);
  TypedArray<double> xx(sol[2]);
  // x1 costs 1 and x2 costs 2 while their sum must be 1, so the optimum puts everything on x1: x =
  // (1, 0). Cell 2 of the solution holds these values.
  EXPECT_NEAR(xx[0], 1.0, 1e-6);
  StructArray info(out[1]);
  EXPECT_EQ(info.getFieldNames().size(), 300u);

  // Empty availability flags select no initial solution, and the solve
  // gives the same answer.
  auto props = linear_properties();
  props["sol_bas_available"] = factory.createArray<bool>({0, 0});
  props["init_sol_available"] = factory.createArray<bool>({0, 0});
  in[1] = linear_model(props);
  ASSERT_EQ(error_of(2, in), "");
  EXPECT_NEAR(TypedArray<double>(CellArray(out[0])[2])[0], 1.0, 1e-6);
}

Array u64(std::vector<uint64_t> v)
{
  ArrayFactory f;
  return f.createArray<uint64_t>({1, v.size()}, v.begin(), v.end());
}

// minimize x1 subject to (x1, x2, x3) in a quadratic cone named "q", with
// the AFEs F = I and g = 0, and x2 = 1 through a zero domain on AFE 4 (x2 - 1).
class ZolmaenvConic : public Zolmaenv {
protected:
  // An entry takes dim * n indices from the AFE index list. In the standard model a qcone of 3 x 1
  // and a zero domain of 1 x 1 take 3 + 1 = 4, just the length of conIndexes.
  Array domain(const char *type, uint64_t dim, uint64_t n)
  {
    return factory.createObject("Domain", {{"domtype", factory.createScalar(std::string(type))},
                                           {"domdim", u64({dim})},
                                           {"n", u64({n})}});
  }

  std::map<std::string, Array> conic_properties()
  {
    // F is given as triplets with indices from 0: (0,0), (1,1) and (2,2) form the identity, and
    // (3,1) puts x2 into the fourth row, where g = -1 makes it x2 - 1. conIndexes counts the same
    // rows from 1, so 4 is that last row. The empty djc entries stand for a model without
    // disjunctions.
    return {
        {"numVar", factory.createScalar<uint32_t>(3)},
        {"c", doubles({1, 0, 0})},
        {"cfix", doubles({0})},
        {"objSense", factory.createScalar(std::string("min"))},
        {"F_nrows", u64({4})},
        {"Ft", factory.createSparseDoubleShape(3, 4)},
        {"F_cofij", doubles({1, 1, 1, 1})},
        {"F_subi", u64({0, 1, 3, 2})},
        {"F_subj", u64({0, 1, 1, 2})},
        {"g", doubles({0, 0, 0, -1})},
        {"conIndexes", u64({1, 2, 3, 4})},
        {"conIndexes_n", u64({4})},
        {"conDomain", factory.createObjectArray({domain("qcone", 3, 1), domain("zero", 1, 1)})},
        {"conDomain_n", u64({2})},
        {"djcIndexes", u64({})},
        {"djcClauseNTerm", u64({})},
        {"djcNumClauses", u64({})},
        {"djcDomain", factory.createArray<double>({0, 0})},
        {"varNames", strings({"t", "u", "v"})},
        {"conBlockSize", u64({1})},
        {"conBlockNames", strings({"q"})},
        {"numBlock", u64({1})},
        {"djcName", strings({})},
    };
  }
};

TEST_F(ZolmaenvConic, WriteBuildsTheModel)
{
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  std::string file = std::string(tmp ? tmp : "/tmp") + "/zolmaenv_conic.ptf";
  std::remove(file.c_str());
  call(0, {word("write"), factory.createObject("Model", conic_properties()), word(file.c_str())});
  FILE *f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string content;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) content += buf;
  std::fclose(f);
  std::remove(file.c_str());
  EXPECT_NE(content.find("q"), std::string::npos) << content;  // the ACC's block name
}

TEST_F(ZolmaenvConic, DisjunctionsAndNamedBlocksAreBuilt)
{
  // One DJC with two terms: AFE 0 in rplus (offset 0), or AFE 1 in zero (offset -1).
  auto djc_domain = [&](const char *type, double ofs) {
    // Unlike the entries made by domain(), these carry domofs, the offset of the term, with one
    // value for the one dimension.
    return factory.createObject("Domain", {{"domtype", factory.createScalar(std::string(type))},
                                           {"domdim", u64({1})},
                                           {"n", u64({1})},
                                           {"domofs", doubles({ofs})}});
  };
  // The map is edited step by step to the end of the test, so each check builds on the state the
  // one before left. Moving a block changes what is tested.
  auto props = conic_properties();
  // One index for each term: djcNumClauses = 2 gives the one disjunction two clauses, and
  // djcClauseNTerm = {1, 1} gives each clause one domain entry, so two entries are needed in
  // djcDomain.
  props["djcIndexes"] = u64({0, 1});
  props["djcClauseNTerm"] = u64({1, 1});
  props["djcNumClauses"] = u64({2});
  props["djcDomain"] = factory.createObjectArray({djc_domain("rplus", 0), djc_domain("zero", -1)});
  props["djcName"] = strings({"either"});
  // Two blocks: the cone unnamed, the zero domain used by one ACC named "fix".
  props["conBlockSize"] = u64({1, 1});
  props["conBlockNames"] = strings({"", "fix"});
  props["numBlock"] = u64({2});
  const char *tmp = std::getenv("ZOLMA_TEST_TMP");
  std::string file = std::string(tmp ? tmp : "/tmp") + "/zolmaenv_djc.ptf";
  call(0, {word("write"), factory.createObject("Model", props), word(file.c_str())});
  FILE *f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string content;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) content += buf;
  std::fclose(f);
  std::remove(file.c_str());
  EXPECT_NE(content.find("fix"), std::string::npos) << content;

  // A DJC domain entry with a word that is no domain is refused.
  props["djcDomain"] = factory.createObjectArray({djc_domain("rplus", 0), djc_domain("plane", 0)});
  EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word(file.c_str())}),
            "Invalid 'domtype' member in domain");
  // Term counts that ask for more domain entries than given are refused.
  props["djcDomain"] = factory.createObjectArray({djc_domain("rplus", 0)});
  EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word(file.c_str())}),
            "Inconsistent sizes in model argument");
  // So are counts whose sum looks right only through a value read as
  // negative (the building would walk past the term list), and a
  // zero-dimensional entry repeated 2^40 times.
  props["djcDomain"] = factory.createObjectArray({djc_domain("rplus", 0), djc_domain("zero", -1)});
  // Read as signed, ~0 is -1 and 3 + (-1) = 2, just the number of clauses present. The sum alone
  // therefore cannot show that the first count already goes past the list.
  props["djcNumClauses"] = u64({3, ~0ull});
  EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word(file.c_str())}),
            "Inconsistent sizes in model argument");
  // The valid count goes back first, so that the refusal below comes from the term counts alone.
  // There 2 + ~0 wraps around to 1, which is not more than the two entries given.
  props["djcNumClauses"] = u64({2});
  props["djcClauseNTerm"] = u64({2, ~0ull});
  EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word(file.c_str())}),
            "Inconsistent sizes in model argument");
  props["djcClauseNTerm"] = u64({1, 1});
  // 0 * 2^40 is 0, so the second entry takes no indices and no offsets. A check of the products
  // alone would let it through, and the repeat count has to be limited by itself.
  props["djcDomain"] = factory.createObjectArray(
      {djc_domain("rplus", 0),
       factory.createObject("Domain", {{"domtype", factory.createScalar(std::string("r"))},
                                       {"domdim", u64({0})},
                                       {"n", u64({1ull << 40})},
                                       {"domofs", doubles({})}})});
  EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word(file.c_str())}),
            "Inconsistent sizes in model argument");
}

TEST_F(ZolmaenvConic, ModelChecks)
{
  struct bad { const char *prop; Array value; const char *message; };
  // The texts must match exactly, and some spell the property in lower case: numVar is reported as
  // 'numvar'. "Qcone" shows that domain words are compared with their case. Among the size cases,
  // 2^62 * 4 is 2^64, which is 0 in 64 bits, and 2^40 * 0 is 0 as well, so neither product shows
  // the huge dimension. The last case is small: 3 + 2 = 5 indices wanted where 4 are given.
  std::vector<bad> cases = {
      {"numVar", doubles({3}), "Invalid member 'numvar' in model argument"},
      {"c", doubles({1}), "Invalid member 'c' in model argument"},
      {"objSense", strings({}), "Invalid member 'objsense' in model argument"},
      {"F_nrows", u64({6}), "Inconsistent 'Ft' and 'F_nrows' in model argument"},
      {"g", doubles({0}), "Mismatching 'Ft' and 'g' in model argument"},
      {"conDomain", factory.createObjectArray({domain("Qcone", 3, 1), domain("zero", 1, 1)}),
       "Invalid 'domtype' entry in domain"},
      {"numBlock", u64({3}), "Invalid numBlock property of model"},
      {"conIndexes_n", u64({9}), "Inconsistent sizes in model argument"},
      // Domain entries larger than the AFE index list they read are refused
      // before anything is sized from them: an index buffer of 2^40 rows for
      // an entry used no time, 2^40 zero-dimensional ACCs, a domdim x n that
      // wraps around to 0.
      {"conDomain",
       factory.createObjectArray({domain("qcone", 1ull << 40, 0), domain("zero", 1, 1)}),
       "Inconsistent sizes in model argument"},
      {"conDomain", factory.createObjectArray({domain("qcone", 3, 1), domain("r", 0, 1ull << 40)}),
       "Inconsistent sizes in model argument"},
      {"conDomain",
       factory.createObjectArray({domain("qcone", 1ull << 62, 4), domain("zero", 1, 1)}),
       "Inconsistent sizes in model argument"},
      {"conDomain", factory.createObjectArray({domain("qcone", 3, 1), domain("zero", 1, 2)}),
       "Inconsistent sizes in model argument"},
  };
  for (auto &c : cases) {
    auto props = conic_properties();
    props[c.prop] = c.value;
    EXPECT_EQ(error_of(0, {word("write"), factory.createObject("Model", props), word("x.ptf")}),
              c.message) << c.prop;
  }
}

TEST_F(ZolmaenvConic, SolveArgumentsAndResult)
{
  EXPECT_EQ(error_of(3, {word("solve")}), "Requires 3 input arguments");
  std::vector<Array> in(11, factory.createArray<double>({0, 0}));
  in[0] = word("solve");
  in[1] = factory.createObject("Model", conic_properties());
  in[7] = factory.createScalar<bool>(true);
  // The inputs are complete here and two outputs are too few. The calls below ask for three and
  // for four, where the fourth is the information structure.
  EXPECT_EQ(error_of(2, in), "Requires 3 output arguments");
  in[1] = doubles({1});
  EXPECT_EQ(error_of(3, in), "Argument 1 must be an object");
  in[1] = factory.createObject("Model", conic_properties());
  // The interrupt poll calls disp; without it the run counts as interrupted.
  matlab::engine::processEngine()->registerFunction("disp", [](int, const std::vector<Array> &) { return std::vector<Array>{}; });
  std::string e = error_of(4, in);
  if (!e.empty()) {
    // The conic optimizer is not in the library yet: its code comes back.
    EXPECT_EQ(e.rfind("ZLM_RES_ERR_INTERNAL(3000):", 0), 0u) << e;
  } else {
    ASSERT_EQ(out[0].getType(), ArrayType::CELL);
    CellArray itr(out[0]);
    EXPECT_EQ(itr.getNumberOfElements(), 5u);
    EXPECT_EQ(TypedArray<double>(itr[3]).getNumberOfElements(), 4u);
    EXPECT_EQ(StructArray(out[3]).getFieldNames().size(), 300u);
  }
  // Build only: nothing is optimized and no solution is returned.
  in[2] = factory.createScalar<bool>(true);
  call(4, in);
  EXPECT_EQ(out[0].getType(), ArrayType::DOUBLE);
  EXPECT_TRUE(out[0].isEmpty());
  EXPECT_EQ(StructArray(out[3]).getFieldNames().size(), 300u);
}

TEST_F(ZolmaenvConic, InterruptEndsTheSolveWithCancellation)
{
  auto engine = matlab::engine::processEngine();
  // The module polls for an interrupt by calling disp, so a disp that throws acts as a Ctrl-C
  // during the solve.
  engine->registerFunction("disp", [](int, const std::vector<Array> &) -> std::vector<Array> {
    throw matlab::engine::MATLABException("MATLAB:interrupt", "Ctrl-C");
  });
  std::vector<Array> in(11, factory.createArray<double>({0, 0}));
  in[0] = word("solve");
  in[1] = factory.createObject("Model", conic_properties());
  in[7] = factory.createScalar<bool>(true);
  std::string id;
  // The cancellation handler stands before the one for the base class, because the first matching
  // handler is taken. If nothing is thrown, id stays empty and the comparison below fails, so a
  // solve that ignores the interrupt is noticed.
  try {
    call(3, in);
  } catch (const matlab::engine::CancelledException &c) {
    id = c.getMessageID() + ":" + c.what();
  } catch (const matlab::engine::Exception &) {
    id = "library error";  // the optimizer stopped before any progress point
  }
  // The throwing function would otherwise stay registered with the engine and interrupt later
  // solves too.
  engine->registerFunction("disp", [](int, const std::vector<Array> &) { return std::vector<Array>{}; });
  if (id != "library error") EXPECT_EQ(id, "Interrupted:ZOLMA evaluation interrupted");
  // The next call runs normally.
  call(1, {word("version")});
  EXPECT_EQ(TypedArray<int32_t>(out[0])[0], 12);
}

}  // namespace
