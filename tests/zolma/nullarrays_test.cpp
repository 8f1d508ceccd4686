// A null array where the call has entries to read or write is refused with
// ZLM_RES_ERR_NULL_POINTER naming the argument, before anything changes; a
// null array with nothing to read or write is fine, and so is a null output
// that a getter skips.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "task_fixture.h"

namespace {

// The arrays in the tests below are sized against this problem, so a change to a count here has to
// be followed through the case table and the closing checks of both tests.
class NullArrays : public TaskTest {
protected:
  // Three variables in a quadratic cone, two constraints, a matrix variable
  // of dimension 2, three affine expressions in a quadratic-cone constraint,
  // a disjunctive constraint and a defined interior and basic solution.
  void SetUp() override
  {
    TaskTest::SetUp();
    // ASSERT rather than EXPECT in the whole set-up: the later steps use the indices created by
    // the earlier ones, so the first failure ends it.
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    const ZLMint32t dim = 2, members[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
    // The point lies inside the cone, since 2 is larger than sqrt(1 + 1), about 1.41. Writing it
    // to both solutions defines them, so the solution calls in the table are refused for their
    // null array and not for a missing solution.
    const ZLMrealt x[] = {2.0, 1.0, 1.0};
    ASSERT_EQ(ZLM_putxxslice(task, ZLM_SOL_ITR, 0, 3, x), 0);
    ASSERT_EQ(ZLM_putxxslice(task, ZLM_SOL_BAS, 0, 3, x), 0);
    const ZLMint32t entry[] = {0};
    const ZLMrealt val[] = {1.0};
    ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, entry, entry, val, &matrix), 0);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
    // One entry of 1.0 on variable 0 in each affine expression. The tests rely on it: three
    // nonzeros in F, whose columns are all 0 and whose values are all 1.0.
    for (ZLMint64t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putafefentry(task, i, 0, 1.0), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &domain), 0);
    const ZLMint64t afes[] = {0, 1, 2};
    // The last argument, the offsets, is null here and the call still succeeds, so a null there is
    // an omitted option and not an error.
    ASSERT_EQ(ZLM_appendacc(task, domain, 3, afes, nullptr), 0);
    ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  }

  // Index of the quadratic cone domain of dimension 3, filled in by SetUp. The cases on conic
  // constraints pass it, so their domain is valid.
  ZLMint64t domain = -1;

  // Index of the symmetric matrix of dimension 2, filled in by SetUp and used as the valid matrix
  // in the putbaraij case.
  ZLMint64t matrix = -1;
};

// Table-driven: a case is the argument name expected in the message and a call with that array
// null. The calls run one after another on the same task, and the checks after the loop then look
// for traces left by any of them.
TEST_F(NullArrays, RefusedWithTheArgumentName)
{
  const ZLMint32t one[] = {0}, two[] = {0, 1}, keys[] = {ZLM_BK_FR, ZLM_BK_FR};
  // The half-open range [0, 1) gives the row or column one entry, so a null index or value array
  // really would be read. With end 0 the same call would be legal, as NothingToReadOrWrite shows.
  const ZLMint32t ptrb[] = {0}, ptre[] = {1};
  const ZLMint64t ptrb64[] = {0}, ptre64[] = {1};
  const ZLMrealt vals[] = {1.0, 1.0, 1.0}, weight[] = {1.0};
  ZLMint32t iout[4];
  ZLMrealt dout[4];
  // The fixture's indices are copied to const locals so that the lambdas can pass their addresses
  // as arrays with one entry. Affine expression indices are 64-bit, hence afe next to the 32-bit
  // one.
  const ZLMint64t mat = matrix, dom = domain, afe[] = {0}, afe3[] = {0, 1, 2};
  struct Case {
    const char *arg;
    std::function<ZLMrescodee(ZLMtask_t)> call;
  };
  // Where a case has further null arguments, they are optional, belong to a zero count or come
  // after the array that is reported. The expected name therefore also fixes which argument is
  // complained about.
  const std::vector<Case> cases = {
      {"subset", [&](ZLMtask_t t) { return ZLM_removevars(t, 1, nullptr); }},
      {"subset", [&](ZLMtask_t t) { return ZLM_removecons(t, 2, nullptr); }},
      {"subset", [&](ZLMtask_t t) { return ZLM_removecones(t, 1, nullptr); }},
      {"sub", [&](ZLMtask_t t) { return ZLM_removebarvars(t, 1, nullptr); }},
      {"submem", [&](ZLMtask_t t) { return ZLM_putcone(t, 0, ZLM_CT_QUAD, 0.0, 2, nullptr); }},
      {"subi", [&](ZLMtask_t t) { return ZLM_putarow(t, 0, 1, nullptr, vals); }},
      {"vali", [&](ZLMtask_t t) { return ZLM_putarow(t, 0, 1, one, nullptr); }},
      {"subj", [&](ZLMtask_t t) { return ZLM_putacol(t, 0, 1, nullptr, vals); }},
      {"valij", [&](ZLMtask_t t) { return ZLM_putaijlist(t, 1, one, one, nullptr); }},
      {"ptre", [&](ZLMtask_t t) { return ZLM_putarowslice(t, 0, 1, ptrb, nullptr, one, vals); }},
      {"asub", [&](ZLMtask_t t) { return ZLM_putarowslice(t, 0, 1, ptrb, ptre, nullptr, vals); }},
      {"aval",
       [&](ZLMtask_t t) { return ZLM_putacolslice64(t, 0, 1, ptrb64, ptre64, one, nullptr); }},
      {"sub", [&](ZLMtask_t t) { return ZLM_putacollist(t, 1, nullptr, ptrb, ptre, one, vals); }},
      {"qosubj", [&](ZLMtask_t t) { return ZLM_putqobj(t, 1, one, nullptr, vals); }},
      {"qcval", [&](ZLMtask_t t) { return ZLM_putqconk(t, 0, 1, one, one, nullptr); }},
      {"qcsubk", [&](ZLMtask_t t) { return ZLM_putqcon(t, 1, nullptr, one, one, vals); }},
      {"val", [&](ZLMtask_t t) { return ZLM_putclist(t, 1, one, nullptr); }},
      {"slice", [&](ZLMtask_t t) { return ZLM_putcslice(t, 0, 2, nullptr); }},
      {"subj", [&](ZLMtask_t t) { return ZLM_getclist(t, 1, nullptr, dout); }},
      {"vartype", [&](ZLMtask_t t) { return ZLM_putvartypelist(t, 1, one, nullptr); }},
      {"subj", [&](ZLMtask_t t) { return ZLM_getvartypelist(t, 1, nullptr, iout); }},
      {"bu", [&](ZLMtask_t t) { return ZLM_putvarboundslice(t, 0, 2, keys, vals, nullptr); }},
      {"sub", [&](ZLMtask_t t) { return ZLM_putconboundlist(t, 1, nullptr, keys, vals, vals); }},
      {"sub",
       [&](ZLMtask_t t) { return ZLM_putvarboundlistconst(t, 1, nullptr, ZLM_BK_FR, 0, 0); }},
      {"bkx",
       [&](ZLMtask_t t) {
         // With no constraints the three constraint bound arrays have nothing to read, and the
         // null c is accepted as left out. One variable still needs its bound key, so bkx is the
         // name reported.
         return ZLM_inputdata(t, 0, 0, 0, 1, nullptr, 0.0, ptrb, ptre, one, vals, nullptr, nullptr,
                              nullptr, nullptr, vals, vals);
       }},
      {"xx", [&](ZLMtask_t t) { return ZLM_getxxslice(t, ZLM_SOL_ITR, 0, 2, nullptr); }},
      {"y", [&](ZLMtask_t t) { return ZLM_gety(t, ZLM_SOL_BAS, nullptr); }},
      {"skc", [&](ZLMtask_t t) { return ZLM_getskc(t, ZLM_SOL_ITR, nullptr); }},
      {"skx", [&](ZLMtask_t t) { return ZLM_putskxslice(t, ZLM_SOL_BAS, 1, 3, nullptr); }},
      {"snx",
       [&](ZLMtask_t t) {
         // The item asked for decides the expected name: the message speaks of snx.
         return ZLM_getsolutionslice(t, ZLM_SOL_ITR, ZLM_SOL_ITEM_SNX, 0, 1, nullptr);
       }},
      {"skn", [&](ZLMtask_t t) { return ZLM_getskn(t, ZLM_SOL_ITR, nullptr); }},
      {"redcosts", [&](ZLMtask_t t) { return ZLM_getreducedcosts(t, ZLM_SOL_BAS, 0, 1, nullptr); }},
      {"barxj", [&](ZLMtask_t t) { return ZLM_getbarxj(t, ZLM_SOL_ITR, 0, nullptr); }},
      {"barsj", [&](ZLMtask_t t) { return ZLM_putbarsj(t, ZLM_SOL_ITR, 0, nullptr); }},
      {"barxslice",
       [&](ZLMtask_t t) { return ZLM_getbarxslice(t, ZLM_SOL_ITR, 0, 1, 3, nullptr); }},
      {"viol", [&](ZLMtask_t t) { return ZLM_getpviolvar(t, ZLM_SOL_ITR, 2, two, nullptr); }},
      {"sub", [&](ZLMtask_t t) { return ZLM_getdviolcones(t, ZLM_SOL_ITR, 1, nullptr, dout); }},
      {"sub", [&](ZLMtask_t t) { return ZLM_putbarcj(t, 0, 1, nullptr, weight); }},
      {"weights", [&](ZLMtask_t t) { return ZLM_putbaraij(t, 0, 0, 1, &mat, nullptr); }},
      {"valij",
       [&](ZLMtask_t t) { return ZLM_appendsparsesymmat(t, 2, 1, one, one, nullptr, nullptr); }},
      {"dims",
       [&](ZLMtask_t t) {
         // Here mat serves as the array of 64-bit entry counts. The output for the new indices is
         // null as well, but dims is the argument reported.
         return ZLM_appendsparsesymmatlist(t, 1, nullptr, &mat, one, one, vals, nullptr);
       }},
      {"matidx",
       [&](ZLMtask_t t) {
         // The pointer pair [0, 1) asks for one term, so the matrix index array has an entry to
         // read.
         return ZLM_putbaraijlist(t, 1, one, one, ptrb64, ptre64, nullptr, vals);
       }},
      {"nummem", [&](ZLMtask_t t) { return ZLM_appendconesseq(t, 1, one, vals, nullptr, 0); }},
      {"afeidx", [&](ZLMtask_t t) { return ZLM_putafefentrylist(t, 1, nullptr, one, vals); }},
      {"val", [&](ZLMtask_t t) { return ZLM_putafefrow(t, 0, 1, one, nullptr); }},
      {"val", [&](ZLMtask_t t) { return ZLM_putafefcol(t, 0, 1, afe, nullptr); }},
      {"g", [&](ZLMtask_t t) { return ZLM_putafeglist(t, 1, afe, nullptr); }},
      {"slice", [&](ZLMtask_t t) { return ZLM_putafegslice(t, 0, 2, nullptr); }},
      {"termidx", [&](ZLMtask_t t) { return ZLM_putafebarfentry(t, 0, 0, 1, nullptr, vals); }},
      {"afeidx", [&](ZLMtask_t t) { return ZLM_appendacc(t, dom, 3, nullptr, nullptr); }},
      {"domidx", [&](ZLMtask_t t) { return ZLM_appendaccs(t, 1, nullptr, 3, afe3, nullptr); }},
      {"accidx",
       [&](ZLMtask_t t) { return ZLM_putacclist(t, 1, nullptr, &dom, 3, afe3, nullptr); }},
      {"doty", [&](ZLMtask_t t) { return ZLM_putaccdoty(t, ZLM_SOL_ITR, 0, nullptr); }},
      {"viol", [&](ZLMtask_t t) { return ZLM_getpviolacc(t, ZLM_SOL_ITR, 1, afe, nullptr); }},
      {"domidx",
       [&](ZLMtask_t t) { return ZLM_putdjc(t, 0, 1, nullptr, 1, afe, nullptr, 1, afe); }},
      {"activity", [&](ZLMtask_t t) { return ZLM_evaluateaccs(t, ZLM_SOL_ITR, nullptr); }},
      {"nleft",
       [&](ZLMtask_t t) {
         // One domain of dimension 3. Its dimension array and exponents are given, which leaves
         // nleft as the missing input; the null output at the end is not what is reported.
         const ZLMint64t n[] = {3};
         return ZLM_appendprimalpowerconedomainseq(t, 1, n, nullptr, vals, nullptr);
       }},
      {"alpha",
       [&](ZLMtask_t t) {
         // A real output for the domain index keeps alpha the sole null in this call.
         ZLMint64t d = -1;
         return ZLM_appendprimalpowerconedomain(t, 3, 2, nullptr, &d);
       }},
      {"fmt",
       [&](ZLMtask_t t) {
         // One dimension of size 3 matches the three variables to be named, so the shape is
         // consistent and the format string is what is missing.
         const ZLMint32t dims[] = {3}, subj[] = {0, 1, 2};
         return ZLM_generatevarnames(t, 3, subj, nullptr, 1, dims, nullptr, 0, nullptr, 0, nullptr);
       }},
      {"dims",
       [&](ZLMtask_t t) {
         // The counterpart of the case before: the format is present and one dimension is
         // announced, so now dims has an entry to read.
         const ZLMint32t subj[] = {0, 1, 2};
         return ZLM_generatevarnames(t, 3, subj, "x[%0]", 1, nullptr, nullptr, 0, nullptr, 0,
                                     nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    // EXPECT lets the remaining cases run after a mismatch; the trace above tells which argument
    // it was.
    EXPECT_EQ(c.call(task), ZLM_RES_ERR_NULL_POINTER);
    // The response belongs to the latest call on the task, so it is read before the next case
    // runs.
    EXPECT_EQ(lastresponse(task).message,
              std::string("Argument '") + c.arg + "' is unexpectedly a null pointer.\n");
  }
  // Nothing changed: the counts, the cone and the solutions.
  ZLMint32t n = -1;
  // Three variables as in SetUp: neither removevars nor the refused inputdata touched them.
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(ZLM_getnumcon(task, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(ZLM_getnumcone(task, &n), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(ZLM_getnumbarvar(task, &n), 0);
  EXPECT_EQ(n, 1);
  ZLMint32t nummem = -1;
  // The cone still has its three members although the putcone case asked for two. The outputs for
  // type and parameter are null and skipped.
  ASSERT_EQ(ZLM_getcone(task, 0, nullptr, nullptr, &nummem, iout), 0);
  EXPECT_EQ(nummem, 3);
  ZLMint64t nz = -1;
  // SetUp puts no entry into A, so a nonzero count would come from one of the refused row, column
  // or list calls.
  ASSERT_EQ(ZLM_getnumanz64(task, &nz), 0);
  EXPECT_EQ(nz, 0);
  ZLMint64t count = -1;
  ASSERT_EQ(ZLM_getnumacc(task, &count), 0);
  EXPECT_EQ(count, 1);
  // Still the single domain of SetUp, so the refused power cone calls appended none.
  ASSERT_EQ(ZLM_getnumdomain(task, &count), 0);
  EXPECT_EQ(count, 1);
  // The three entries from SetUp, so the refused entry, row and column calls added none to F.
  ASSERT_EQ(ZLM_getafefnumnz(task, &count), 0);
  EXPECT_EQ(count, 3);
  // The four places of dout are enough for the three variables. The values are those SetUp wrote.
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_BAS, dout), 0);
  EXPECT_EQ(std::vector<double>(dout, dout + 3), (std::vector<double>{2.0, 1.0, 1.0}));
}

TEST_F(NullArrays, NothingToReadOrWrite)
{
  // Begin and end are both 0, so row 0 is an empty range and its index and value arrays are not
  // needed. The pointer arrays themselves are still read and must be present.
  const ZLMint32t ptrb[] = {0}, ptre[] = {0};
  EXPECT_EQ(ZLM_removevars(task, 0, nullptr), 0);
  EXPECT_EQ(ZLM_removecons(task, 0, nullptr), 0);
  EXPECT_EQ(ZLM_putarow(task, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ZLM_putarowslice(task, 0, 1, ptrb, ptre, nullptr, nullptr), 0);
  EXPECT_EQ(ZLM_putqobj(task, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLM_putclist(task, 0, nullptr, nullptr), 0);
  // A slice is half-open, so [1, 1) holds no entry; the same goes for [2, 2) in the next call.
  EXPECT_EQ(ZLM_putcslice(task, 1, 1, nullptr), 0);
  EXPECT_EQ(ZLM_getxxslice(task, ZLM_SOL_ITR, 2, 2, nullptr), 0);
  EXPECT_EQ(ZLM_putbarcj(task, 0, 0, nullptr, nullptr), 0);
  // Outputs the caller leaves out stay skipped.
  EXPECT_EQ(ZLM_getc(task, nullptr), 0);
  // The list does have an entry here, so the index array is given and just the output is left out.
  const ZLMint32t one[] = {0};
  EXPECT_EQ(ZLM_getvartypelist(task, 1, one, nullptr), 0);
  // The triplets of F, directly and through the affine conic constraints,
  // skip the outputs left out.
  std::vector<ZLMint32t> cols(3, -1);
  // The columns start at -1, so reading 0 back shows that the call wrote them while it skipped the
  // null rows and values.
  EXPECT_EQ(ZLM_getafeftrip(task, nullptr, cols.data(), nullptr), 0);
  EXPECT_EQ(cols, std::vector<ZLMint32t>(3, 0));
  std::vector<ZLMrealt> values(3);
  // The values start at 0.0 and come back as the 1.0 entries of F, since the conic constraint uses
  // the three affine expressions.
  EXPECT_EQ(ZLM_getaccftrip(task, nullptr, nullptr, values.data()), 0);
  EXPECT_EQ(values, std::vector<ZLMrealt>(3, 1.0));
}

}  // namespace
