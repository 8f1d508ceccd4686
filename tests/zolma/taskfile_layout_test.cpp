// The bytes of task files: the archive layer, the entries a writer puts in
// and leaves out, the text entries, the escapes of names, the array
// entries, the solver-result file, and the codes of the exported writers.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpub/fdio.h"
#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/zolmagenname.h"
#include "zolma/zolmasol.h"

namespace {

using namespace taskfile_test;

// Gives a test one task from the base fixture and a scratch directory of its own. A test fills the
// task, write() sends it through the exported writer and returns the file's bytes, and entry()
// picks one member out of them to compare byte for byte.
class TaskFileLayout : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    dir = scratchdir();
  }
  void TearDown() override
  {
    // The directory goes before the base fixture is torn down, the reverse of SetUp.
    removescratch(dir);
    TaskTest::TearDown();
  }
  // Uses one fixed file name, so a second call in a test replaces the first file. A failed write
  // is reported without stopping the test, and what can be read from the path, possibly an empty
  // string, is still returned.
  std::string write()
  {
    const std::string path = dir + "/t.task";
    EXPECT_EQ(ZLM_writetask(task, path.c_str()), 0);
    return readfile(path);
  }
  // Takes the archive apart again on every call and returns the first member of that name. A
  // missing member is reported as a failure, which tells it apart from a member that exists with
  // no data.
  std::string entry(const std::string &bytes, const std::string &name)
  {
    for (const TarEntry &e : tarentries(bytes))
      if (e.name == name) return e.data;
    ADD_FAILURE() << "no entry " << name;
    return {};
  }

  std::string dir;
};

TEST_F(TaskFileLayout, EmptyTaskGivesInfoConstantAndParametersInAPlainArchive)
{
  const std::string bytes = write();
  // The comparison covers the order of the entries as well as their presence.
  EXPECT_EQ(tarnames(bytes), (std::vector<std::string>{"Task/INFO", "Task/data/cfix",
                                                        "Task/parameter/iparam",
                                                        "Task/parameter/dparam"}));
  ASSERT_EQ(bytes.size() % 512, 0u);
  // Two zero blocks of 512 bytes end a tar archive.
  EXPECT_EQ(bytes.substr(bytes.size() - 1024), std::string(1024, '\0'));

  const char *h = bytes.data();
  // Header numbers are seven octal digits and a NUL; the explicit length of 8 brings the NUL into
  // the comparison. Octal 1751 in the next two fields is 512 + 448 + 40 + 1 = 1001, the user and
  // group number.
  EXPECT_EQ(std::string(h + 100, 8), std::string("0000600\0", 8));
  EXPECT_EQ(std::string(h + 108, 8), std::string("0001751\0", 8));
  EXPECT_EQ(std::string(h + 116, 8), std::string("0001751\0", 8));
  EXPECT_EQ(std::string(h + 156, 1), "0");
  // The magic ends in a space here, where POSIX ustar has a NUL, and the version digits 00 follow
  // directly.
  EXPECT_EQ(std::string(h + 257, 8), "ustar 00");
  EXPECT_EQ(std::string(h + 265), "zolma");
  EXPECT_EQ(std::string(h + 297), "zolma");
  // The checksum field, bytes 148 to 155, counts as eight spaces while the sum is formed, since it
  // cannot include its own digits. Bytes are added as signed values, which gives the same sum as
  // unsigned ones while the header is plain ASCII. The ustar fields end at byte 500; the last 12
  // bytes are padding.
  int64_t sum = 0;
  for (int k = 0; k < 500; ++k) sum += (k >= 148 && k < 156) ? ' ' : static_cast<int8_t>(h[k]);
  EXPECT_EQ(std::stoll(std::string(h + 148, 7), nullptr, 8), sum);

  // The whole text is compared, so a key added, dropped or moved shows here. Counts of zero and
  // empty names still get their lines.
  EXPECT_EQ(entry(bytes, "Task/INFO"),
            "zolmaver=12.0.0.2\ntaskname=\nnumvar=0\nnumcon=0\nnumcone=0\nnumbarvar=0\n"
            "numanz=0\nnumqnz=0\nnumafe=0\nnumfnz=0\nnumdomain=0\nnumdjc=0\nnumacc=0\n"
            "numsymmat=0\natruncatetol=1.000000e-12\nobjsense=MIN\nobjname=\n");
  // A single number is stored as a dense array of one row and one column: the 40-byte header, then
  // the 8 bytes of the double.
  EXPECT_EQ(entry(bytes, "Task/data/cfix"),
            matrixheader(8, 9, 3, 1, 1, 1) + raw(std::vector<double>{0.0}));
  const std::string iparam = entry(bytes, "Task/parameter/iparam");
  const std::string dparam = entry(bytes, "Task/parameter/dparam");
  // These are line counts, so a parameter that is added to or dropped from an entry changes them.
  EXPECT_EQ(std::count(iparam.begin(), iparam.end(), '\n'), 187);
  EXPECT_EQ(std::count(dparam.begin(), dparam.end(), '\n'), 68);
  // The newline in front ties the match to the start of a line; without it the tail of a longer
  // parameter name would match too.
  EXPECT_NE(iparam.find("\nWRITE_GENERIC_NAMES=OFF\n"), std::string::npos);
  // A double is written as the 16 hexadecimal digits of its IEEE 754 bits, which keep it exact,
  // followed by a rounded decimal form. Minus infinity has the sign and all exponent bits set and
  // a zero fraction, hence fff0000000000000.
  EXPECT_NE(dparam.find("\nDATA_TOL_X=[3e45798ee2308c3a] 1.000000e-08\n"), std::string::npos);
  EXPECT_NE(dparam.find("\nLOWER_OBJ_CUT=[fff0000000000000] -inf\n"), std::string::npos);
}

TEST_F(TaskFileLayout, OneVariableGivesItsEntriesAndGenericNamesDropTheNameList)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  std::string bytes = write();
  EXPECT_EQ(tarnames(bytes),
            (std::vector<std::string>{"Task/INFO", "Task/data/cfix", "Task/data/c",
                                      "Task/data/var/name", "Task/data/var/boundkey",
                                      "Task/data/var/bound", "Task/parameter/iparam",
                                      "Task/parameter/dparam"}));
  // The list has one line per variable, so a variable without a name leaves an empty line rather
  // than an empty entry.
  EXPECT_EQ(entry(bytes, "Task/data/var/name"), "\n");
  // A variable that was just appended has key code x and both bounds 0. The bound array has two
  // rows, one for each side, and a column per variable.
  EXPECT_EQ(entry(bytes, "Task/data/var/boundkey"), matrixheader(8, 1, 3, 1, 1, 1) + "x");
  EXPECT_EQ(entry(bytes, "Task/data/var/bound"),
            matrixheader(8, 9, 3, 2, 1, 2) + raw(std::vector<double>{0, 0}));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, ZLM_ON), 0);
  bytes = write();
  // This looks at the paths of the entries, not at their text: INFO still has its taskname line.
  for (const std::string &name : tarnames(bytes)) EXPECT_EQ(name.find("name"), std::string::npos);
}

TEST(TaskFileNames, EscapesAndTheirReverse)
{
  struct Case {
    std::string plain, escaped;
  };
  // Newline, tab, carriage return and backslash have short escapes. Byte 01 and the non-ASCII byte
  // e9 become \x and two lower-case digits, while 7f passes through as it is.
  const Case cases[] = {{"a\nb", "a\\nb"},
                        {"back\\slash", "back\\\\slash"},
                        {"\t\r\x01", "\\t\\r\\x01"},
                        {"caf\xe9", "caf\\xe9"},
                        {"del\x7f", "del\x7f"},
                        {"plain text", "plain text"}};
  for (const Case &c : cases) {
    std::string out;
    wtask_append_escaped(out, c.plain.c_str());
    EXPECT_EQ(out, c.escaped);
    // Unescaping does not lengthen these texts, so the escaped size plus one byte is enough. The
    // buffer starts as zeros, and c_str() cuts the result at the first of them.
    std::string back(c.escaped.size() + 1, '\0');
    rtask_unescape(c.escaped.data(), c.escaped.size(), back.data());
    EXPECT_EQ(std::string(back.c_str()), c.plain);
  }
  // Escapes the writer never makes: a short \x, a trailing backslash, an
  // escaped ordinary character, upper-case hexadecimal digits.
  const Case readonly[] = {{"4", "\\x4"}, {"end\\", "end\\"}, {"q", "\\q"}, {"J", "\\x4A"}};
  // These run in one direction, as escaping the plain text would not give the same input back. A
  // short \x4 yields the character 4, not byte 4, while \x4A is the full form and yields byte 4a,
  // the letter J.
  for (const Case &c : readonly) {
    std::string back(c.escaped.size() + 1, '\0');
    rtask_unescape(c.escaped.data(), c.escaped.size(), back.data());
    EXPECT_EQ(std::string(back.c_str()), c.plain) << c.escaped;
  }
}

TEST_F(TaskFileLayout, ArrayEntriesListEveryColumnAndOnlyConstraintsWithTerms)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 5), 0);
  const int32_t rows[2] = {4, 1}, q[1] = {2};
  const double vals[2] = {1.5, -2}, qv[1] = {3};
  // Rows 4 and 1 are given out of order on purpose: the expected A entry below keeps them in that
  // order.
  ASSERT_EQ(ZLM_putacol(task, 2, 2, rows, vals), 0);
  ASSERT_EQ(ZLM_putqconk(task, 3, 1, q, q, qv), 0);
  const std::string bytes = write();
  const std::vector<std::string> names = tarnames(bytes);
  const auto at = [&](const char *n) { return std::find(names.begin(), names.end(), n); };
  // Must stop the test on failure, because the next check steps on from this iterator.
  ASSERT_NE(at("Task/data/Q/nnz"), names.end());
  // The four Q entries have to follow one another in this order; the reader takes them as a group.
  EXPECT_EQ(std::vector<std::string>(at("Task/data/Q/nnz"), at("Task/data/Q/nnz") + 4),
            (std::vector<std::string>{"Task/data/Q/nnz", "Task/data/Q/subk", "Task/data/Q/sub",
                                      "Task/data/Q/val"}));
  // One constraint of the five has a quadratic term, so the list holds just its number, 3.
  EXPECT_EQ(entry(bytes, "Task/data/Q/subk"),
            matrixheader(8, 3, 3, 1, 1, 1) + raw(std::vector<int32_t>{3}));
  // After the header (5 rows, 3 columns, 2 elements, a list of 3) come the column numbers 0, 1, 2,
  // their element counts 0, 0, 2, the row numbers and the values. Empty columns thus appear with a
  // count of 0.
  EXPECT_EQ(entry(bytes, "Task/data/A"),
            matrixheader(4, 9, 3, 5, 3, 2, 3) + raw(std::vector<int32_t>{0, 1, 2}) +
                raw(std::vector<int32_t>{0, 0, 2}) + raw(std::vector<int32_t>{4, 1}) +
                raw(std::vector<double>{1.5, -2}));
}

// The conic and semidefinite entries: cone parameters only with a power
// cone, the pattern of barA and barC (barC's rows all 0, barA's term lists
// numbered 0, 1, ...), the domain sizes without the exponential cone and
// with the power cone's number of alphas, and no domain name list when no
// domain has a name.
TEST_F(TaskFileLayout, ConicAndSemidefiniteEntries)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  const int32_t members[3] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
  const int32_t dim = 2, si[1] = {1}, sj[1] = {0};
  const double sv[1] = {1};
  int64_t m = -1;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  // One matrix with a single element below the diagonal serves both barA and barC.
  ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, 1, si, sj, sv, &m), 0);
  const double weight = 2.5;
  ASSERT_EQ(ZLM_putbaraij(task, 1, 0, 1, &m, &weight), 0);
  ASSERT_EQ(ZLM_putbarcj(task, 0, 1, &m, &weight), 0);
  ZLMint64t d = -1;
  const double alpha[2] = {0.25, 0.75};
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &d), 0);
  ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &d), 0);
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 3, 2, alpha, &d), 0);

  std::string bytes = write();
  std::vector<std::string> names = tarnames(bytes);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Task/data/qcone/conepar"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Task/data/domain/name"), 0);
  EXPECT_EQ(entry(bytes, "Task/data/qcone/conetype"), matrixheader(8, 1, 3, 1, 1, 1) + "q");
  // The numbers are the cone 0, its member count 3 and the members 0, 1, 2. Element type 0 means
  // that no values follow.
  EXPECT_EQ(entry(bytes, "Task/data/qcone/sub"),
            matrixheader(12, 0, 3, 1, 3, 3, 1) + raw(std::vector<int32_t>{0, 3, 0, 1, 2}));
  // The pair is row 1, column 0: constraint 1 and semidefinite variable 0.
  EXPECT_EQ(entry(bytes, "Task/data/bara/sparsity"),
            matrixheader(2, 0, 3, 2, 1, 1) + raw(std::vector<int32_t>{1, 0}));
  // Term list 0 has 1 term, which uses matrix 0 with weight 2.5. Index type 4 makes these numbers
  // 64 bits wide, where type 3 has 32.
  EXPECT_EQ(entry(bytes, "Task/data/bara/alpha"), matrixheader(12, 9, 4, 1, 1, 1, 1) +
                                                      raw(std::vector<int64_t>{0, 1, 0}) +
                                                      raw(std::vector<double>{2.5}));
  EXPECT_EQ(entry(bytes, "Task/data/barc/sparsity"),
            matrixheader(2, 0, 3, 1, 1, 1) + raw(std::vector<int32_t>{0, 0}));
  EXPECT_EQ(entry(bytes, "Task/data/domain/types"), matrixheader(8, 1, 4, 1, 3, 3) + "qep");
  // The quadratic cone gives 3, the exponential cone gives nothing, and the power cone gives its
  // size 3 and its 2 alphas. A reader therefore needs the type codes to split this list.
  EXPECT_EQ(entry(bytes, "Task/data/domain/i64data"),
            matrixheader(8, 4, 4, 1, 3, 3) + raw(std::vector<int64_t>{3, 3, 2}));
  EXPECT_EQ(entry(bytes, "Task/data/domain/doubledata"),
            matrixheader(8, 9, 4, 1, 2, 2) + raw(std::vector<double>{0.25, 0.75}));

  // A power cone (on variables of their own, as cones do not share
  // members) brings the parameters of all cones.
  const int32_t more[3] = {5, 4, 3};
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.5, 3, more), 0);
  bytes = write();
  EXPECT_EQ(entry(bytes, "Task/data/qcone/conetype"), matrixheader(8, 1, 3, 1, 2, 2) + "qp");
  const std::string conepar = entry(bytes, "Task/data/qcone/conepar");
  // Checked first because substr() throws past the end. Byte 40 starts the slot of the quadratic
  // cone and byte 48 that of the power cone.
  ASSERT_EQ(conepar.size(), 40u + 16u);
  EXPECT_EQ(conepar.substr(0, 40), matrixheader(8, 9, 3, 1, 2, 2));
  EXPECT_EQ(conepar.substr(48), raw(std::vector<double>{0.5}));
}

TEST_F(TaskFileLayout, SolverResultFileCarriesInformationAndGoesBackIntoTheTask)
{
  fulltask(task);
  // The assertions in fulltask sit in a lambda and leave only that lambda, so a failed step has to
  // be caught here.
  ASSERT_FALSE(HasFatalFailure());
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  // No optimizer runs in this test; the items are set directly to values that can be recognised
  // after the trip through the file.
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 1.25;
  task->iinf[ZLM_IINF_INTPNT_ITER] = 17;
  const std::string path = dir + "/r.task";
  // Without compression the file can be taken apart by tarnames().
  ASSERT_EQ(ZLM_writetasksolverresult_file(task, path.c_str(), ZLM_COMPRESS_NONE), 0);
  const std::string bytes = readfile(path);
  const std::vector<std::string> names = tarnames(bytes);
  ASSERT_GE(names.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
            (std::vector<std::string>{"Task/INFO", "Task/information/doubleitems",
                                      "Task/information/double", "Task/information/intitems",
                                      "Task/information/int", "Task/information/longitems",
                                      "Task/information/long"}));
  // rfind with position 0 is a test for the prefix. Problem data and parameters have no place in
  // this file.
  for (size_t k = 7; k < names.size(); ++k) EXPECT_EQ(names[k].rfind("Task/solution/", 0), 0u);

  // Read back into a copy of the problem: the information items and the
  // solutions come back; the file's statuses only when the flags ask.
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &copy), 0);
  for (const int32_t flags : {0, TASKFMT_READ_NO_FILE_STATUS}) {
    // Both passes share one copy. Without dropping the solution and clearing the time, the second
    // pass could succeed on what the first one left.
    ASSERT_EQ(ZLM_deletesolution(copy, ZLM_SOL_ITR), 0);
    copy->dinf[ZLM_DINF_OPTIMIZER_TIME] = 0;
    // A new reader for each pass starts at the beginning of the file. The buffered reader draws on
    // it, so it is declared first and outlives it.
    ZLM::IO::FileReader file(copy->sys, path.c_str());
    ZLM::IO::BufferedReader in(file, 4096);
    ASSERT_NO_THROW(rtask_read_solutions(copy, flags, in));
    EXPECT_EQ(copy->dinf[ZLM_DINF_OPTIMIZER_TIME], 1.25);
    EXPECT_EQ(copy->iinf[ZLM_IINF_INTPNT_ITER], 17);
    double xx[6] = {};
    ASSERT_EQ(ZLM_getxx(copy, ZLM_SOL_ITR, xx), 0);
    EXPECT_EQ(xx[5], 4);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(copy, ZLM_SOL_ITR, &solsta), 0);
    // With the flag set the solution arrives but its status stays unknown.
    EXPECT_EQ(solsta, flags == 0 ? ZLM_SOL_STA_OPTIMAL : ZLM_SOL_STA_UNKNOWN);
  }
  // A task of other sizes is not the one the file was written for.
  ASSERT_EQ(ZLM_appendvars(copy, 1), 0);
  {
    // The copy now has seven variables against the six in the file.
    ZLM::IO::FileReader file(copy->sys, path.c_str());
    ZLM::IO::BufferedReader in(file, 4096);
    try {
      rtask_read_solutions(copy, 0, in);
      ADD_FAILURE() << "read into a task of other sizes";
    } catch (const ZLM::ZolmaError &e) {
      EXPECT_EQ(e.code(), ZLM_RES_ERR_TASK_INCOMPATIBLE);
    }
  }
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

// The integer solution has no duals and no cone keys, so its "y" and "skn"
// entries hold zeros and unknown keys; the writer shares its vectors
// between the solutions, and these entries once carried the values of the
// solution written before (the basic or the interior one).
TEST_F(TaskFileLayout, IntegerSolutionEntriesHoldNothingOfTheSolutionBefore)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const int32_t sub[3] = {0, 1, 2};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLM_putarow(task, 0, 3, sub, val), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 3, sub), 0);
  const int32_t skc[1] = {ZLM_SK_UPR}, skx[3] = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_LOW},
                skn[1] = {ZLM_SK_BAS};
  // The multipliers are nonzero and the cone key is not the unknown one, so a value carried over
  // into the integer solution would be visible.
  const double xc[1] = {1}, xx[3] = {1, 0.5, 0.5}, y[1] = {7}, slc[1] = {2}, suc[1] = {3},
               slx[3] = {4, 5, 6}, sux[3] = {0, 0, 0}, snx[3] = {8, 9, 10};
  const std::string y0 = matrixheader(8, 9, 3, 1, 1, 1) + raw(std::vector<double>{0});
  const std::string skn0 =
      matrixheader(8, 1, 3, 1, 1, 1) + std::string(1, taskfmt_statuskey_code(ZLM_SK_UNK));
  const struct {
    const char *label;
    int32_t before;
    bool solverresult;
  } cases[] = {{"interior, task file", ZLM_SOL_ITR, false},
               {"basic, task file", ZLM_SOL_BAS, false},
               {"interior, solver-result file", ZLM_SOL_ITR, true},
               {"basic, solver-result file", ZLM_SOL_BAS, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the case before: otherwise the interior solution of the first case would still be in
    // the file written for the basic one.
    for (const int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
      ASSERT_EQ(ZLM_deletesolution(task, s), 0);
    ASSERT_EQ(ZLM_putsolution(task, c.before, skc, skx, skn, xc, xx, y, slc, suc, slx, sux, snx),
              0);
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, skc, skx, nullptr, xc, xx, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              0);
    const std::string path = dir + "/s.task";
    if (c.solverresult)
      ASSERT_EQ(ZLM_writetasksolverresult_file(task, path.c_str(), ZLM_COMPRESS_NONE), 0);
    else
      ASSERT_EQ(ZLM_writetask(task, path.c_str()), 0);
    const std::string bytes = readfile(path);
    EXPECT_EQ(entry(bytes, "Task/solution/integer/y"), y0);
    EXPECT_EQ(entry(bytes, "Task/solution/integer/skn"), skn0);
    // The primal values must still be there, so an entry of zeros is right for y but not for xx.
    EXPECT_EQ(entry(bytes, "Task/solution/integer/xx"),
              matrixheader(8, 9, 3, 1, 3, 3) + raw(std::vector<double>{1, 0.5, 0.5}));
  }
}

TEST_F(TaskFileLayout, WritersReportTheirFailures)
{
  // The directory nodir is not created, so the file cannot be opened. The two writers report this
  // with different codes.
  const std::string missing = dir + "/nodir/x.task";
  EXPECT_EQ(ZLM_writetask(task, missing.c_str()), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_writetasksolverresult_file(task, missing.c_str(), ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_FILE_OPEN);
  EXPECT_NE(lastresponse(task).message.find(missing), std::string::npos);
  // The path is as bad as before, yet the null task decides the code.
  EXPECT_EQ(ZLM_writetask(nullptr, missing.c_str()), ZLM_RES_ERR_NULL_TASK);
}

}  // namespace
