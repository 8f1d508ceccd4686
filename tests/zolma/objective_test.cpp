// The linear objective, variable types with the count of integer variables,
// the problem type, and the input of a whole linear problem.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "data_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The messages in the tests quote the names 'x0' and 'x1' for the first two of the four variables.
// The fixture also collects the warning stream, so a test can tell a silent success from one with
// a warning.
class Objective : public DataTest {
protected:
  void SetUp() override
  {
    DataTest::SetUp();
    addvars(4);
    link(ZLM_STREAM_WRN, warnings);
  }
  // The value starts at -1, so a failed read is not mistaken for a zero coefficient.
  double cj(int32_t j)
  {
    double v = -1;
    EXPECT_EQ(ZLM_getcj(task, j, &v), 0);
    return v;
  }
  // Output gathers here until a test clears it, so it must be emptied before a call whose warnings
  // are to be judged.
  Sink warnings;
};

// Both thresholds are strict: a value equal to one passes silently.
TEST_F(Objective, CoefficientChecks)
{
  // The size test works on the magnitude: -1e17 is refused just as 1e17 is. NaN and infinity have
  // codes of their own. 1e16 is still stored, but being above 1e8 it brings a warning.
  struct row {
    double value;
    ZLMrescodee code;
    bool stored, warned;
  } rows[] = {
      {1e9, 0, true, true},
      {1e8, 0, true, false},
      {1e16, 0, true, true},
      {-1e17, ZLM_RES_ERR_HUGE_C, false, false},
      {kNaN, ZLM_RES_ERR_NAN_IN_C, false, false},
      {-kInf, ZLM_RES_ERR_INVALID_CJ, false, false},
  };
  for (const row &r : rows) {
    // A known value goes in first, so that a refused call can be seen to leave 3.0 in place.
    ASSERT_EQ(ZLM_putcj(task, 0, 3.0), 0);
    warnings.pieces.clear();
    EXPECT_EQ(ZLM_putcj(task, 0, r.value), r.code) << r.value;
    EXPECT_EQ(cj(0), r.stored ? r.value : 3.0);
    EXPECT_EQ(!warnings.pieces.empty(), r.warned) << r.value;
  }
  // The call succeeds and the warning text is still available as the message.
  ASSERT_EQ(ZLM_putcj(task, 0, 1e9), 0);
  EXPECT_EQ(message(), "A large value of 1.0e+09 has been specified in c for variable 'x0' (0).\n");
  EXPECT_EQ(ZLM_putcj(task, 1, 1e17), ZLM_RES_ERR_HUGE_C);
  EXPECT_EQ(message(), "A huge value of 1.0e+17 has been specified in c for variable 'x1' (1).\n");
  // With four variables the valid indices are 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(ZLM_putcj(task, 4, 0), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(message(), "The index value 4 occurring in argument 'j' is too large.\n");
}

TEST_F(Objective, ListAndSliceStoreNothingUnlessAllPass)
{
  // The first two entries are valid and the bad index comes last, so storing while checking would
  // leave 1 in c[0].
  const int32_t sub[] = {0, 1, -1};
  const double val[] = {1, 2, 3};
  EXPECT_EQ(ZLM_putclist(task, 3, sub, val), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(cj(0), 0.0);
  const double slice[] = {5, kNaN};
  EXPECT_EQ(ZLM_putcslice(task, 2, 4, slice), ZLM_RES_ERR_NAN_IN_C);
  EXPECT_EQ(cj(2), 0.0);
  // The slice still holds a NaN, yet the code names the bound: the range is checked before the
  // values.
  EXPECT_EQ(ZLM_putcslice(task, 2, 5, slice), ZLM_RES_ERR_LAST);
  EXPECT_EQ(ZLM_putcslice(task, -1, 2, slice), ZLM_RES_ERR_FIRST);

  const int32_t dup[] = {1, 1};
  ASSERT_EQ(ZLM_putclist(task, 2, dup, val), 0);
  EXPECT_EQ(cj(1), 2.0);  // the later entry wins
  // The half-open slice [2, 4) takes the first two values, so c becomes {0, 2, 1, 2}.
  ASSERT_EQ(ZLM_putcslice(task, 2, 4, val), 0);
  std::array<double, 4> all{};
  ASSERT_EQ(ZLM_getc(task, all.data()), 0);
  EXPECT_EQ(all, (std::array<double, 4>{0, 2, 1, 2}));
  std::array<double, 2> some{};
  // The output follows the order of the list: c[3] and then c[1], both 2.
  const int32_t which[] = {3, 1};
  ASSERT_EQ(ZLM_getclist(task, 2, which, some.data()), 0);
  EXPECT_EQ(some, (std::array<double, 2>{2, 2}));
  ASSERT_EQ(ZLM_getcslice(task, 1, 3, some.data()), 0);
  EXPECT_EQ(some, (std::array<double, 2>{2, 1}));
  // A getter given first above last succeeds as an empty slice.
  EXPECT_EQ(ZLM_getcslice(task, 3, 1, some.data()), 0);
}

TEST_F(Objective, ConstantTermAndSense)
{
  EXPECT_EQ(ZLM_putcfix(task, kNaN), ZLM_RES_ERR_INVALID_CFIX);
  ASSERT_EQ(ZLM_putcfix(task, -2.5), 0);
  double cfix = 0;
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  EXPECT_EQ(cfix, -2.5);
  // 2 and -1 lie just outside the accepted senses on either side.
  EXPECT_EQ(ZLM_putobjsense(task, 2), ZLM_RES_ERR_INVALID_OBJECTIVE_SENSE);
  EXPECT_EQ(ZLM_putobjsense(task, -1), ZLM_RES_ERR_INVALID_OBJECTIVE_SENSE);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  int32_t sense = -1;
  ASSERT_EQ(ZLM_getobjsense(task, &sense), 0);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
}

TEST_F(Objective, TypesKeepTheIntegerCount)
{
  // Setting the same type twice must count the variable once, so the count has to change with the
  // type and not with the call.
  ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_INT), 0);
  EXPECT_EQ(count(ZLM_getnumintvar), 1);
  ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_CONT), 0);
  EXPECT_EQ(count(ZLM_getnumintvar), 0);
  EXPECT_EQ(ZLM_putvartype(task, 0, -1), ZLM_RES_ERR_INV_VAR_TYPE);
  EXPECT_EQ(message(),
            "An invalid type -1 is specified for variable 'x0' (0) in argument 'vartype'.\n");

  // Entries are stored as they are met: variables 0 and 2 become integer before index 9 fails.
  // This differs from the objective list, which checks everything first.
  const int32_t sub[] = {0, 2, 9};
  const int32_t types[] = {1, 1, 1};
  EXPECT_EQ(ZLM_putvartypelist(task, 3, sub, types), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(count(ZLM_getnumintvar), 2);  // the entries before the failure stay
  // Read from the last entry to the first: the later ones are written first.
  std::array<int32_t, 3> out{-1, -1, -1};
  // Entry 2 reads variable 1, continuous, as 0; entry 1 reads variable 2, integer, as 1; entry 0
  // has index -1 and fails, so out[0] keeps its -1.
  const int32_t read[] = {-1, 2, 1};
  EXPECT_EQ(ZLM_getvartypelist(task, 3, read, out.data()), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(out, (std::array<int32_t, 3>{-1, 1, 0}));
  // With zero entries the call succeeds even without a task.
  EXPECT_EQ(ZLM_getvartypelist(nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(Objective, ProblemTypeClassification)
{
  const int32_t i[] = {0}, j[] = {0};
  const double v[] = {1.0};
  const int32_t members[] = {0, 1};
  const int32_t dim = 2;
  // Bit flags, so a row can combine parts. A quadratic constraint outweighs a quadratic objective,
  // quadratic parts next to conic ones give the mixed type, and an integer variable leaves the
  // type linear.
  enum parts { QOBJ = 1, QCON = 2, CONE = 4, BARVAR = 8, INTEGER = 16 };
  struct row {
    int32_t parts, type;
  } rows[] = {
      {0, ZLM_PROBTYPE_LO},           {INTEGER, ZLM_PROBTYPE_LO},
      {QOBJ, ZLM_PROBTYPE_QO},        {QCON, ZLM_PROBTYPE_QCQO},
      {QOBJ | QCON, ZLM_PROBTYPE_QCQO}, {CONE, ZLM_PROBTYPE_CONIC},
      {BARVAR, ZLM_PROBTYPE_CONIC},   {QOBJ | CONE, ZLM_PROBTYPE_MIXED},
      {QCON | BARVAR, ZLM_PROBTYPE_MIXED},
  };
  for (const row &r : rows) {
    // The task has to be emptied for each row. If the quadratic constraint of an earlier row
    // stayed, the row with just a cone would come out as mixed.
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    addcons(1, false);
    addvars(2, false);
    if (r.parts & QOBJ) {
      ASSERT_EQ(ZLM_putqobj(task, 1, i, j, v), 0);
    }
    if (r.parts & QCON) {
      ASSERT_EQ(ZLM_putqconk(task, 0, 1, i, j, v), 0);
    }
    if (r.parts & CONE) {
      ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, members), 0);
    }
    if (r.parts & BARVAR) {
      ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
    }
    if (r.parts & INTEGER) {
      ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
    }
    int32_t type = -1;
    ASSERT_EQ(ZLM_getprobtype(task, &type), 0);
    EXPECT_EQ(type, r.type) << r.parts;
  }
}

// A linear problem without matrix entries: columns are validated first
// and a refusal leaves the task as it was; a later failure keeps what was
// loaded before it.
TEST_F(Objective, WholeLinearProblem)
{
  // Both columns are empty ranges, so the index and value arrays may be null in this call.
  const int32_t aptrb[] = {0, 0}, aptre[] = {0, 0};
  const double c[] = {1, 2};
  // The upper key makes 4 the bound that counts for the constraint; the range key gives the second
  // variable -1 to 1.
  const int32_t bkc[] = {ZLM_BK_UP}, bkx[] = {ZLM_BK_LO, ZLM_BK_RA};
  const double blc[] = {0}, buc[] = {4}, blx[] = {0, -1}, bux[] = {0, 1};
  ASSERT_EQ(ZLM_inputdata(task, 0, 0, 1, 2, c, 3.0, aptrb, aptre, nullptr, nullptr, bkc, blc, buc,
                          bkx, blx, bux),
            0);
  EXPECT_EQ(count(ZLM_getnumcon), 1);
  EXPECT_EQ(count(ZLM_getnumvar), 2);
  EXPECT_EQ(cj(1), 2.0);
  double cfix = 0, bu = 0;
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  EXPECT_EQ(cfix, 3.0);
  ASSERT_EQ(ZLM_getconbound(task, 0, nullptr, nullptr, &bu), 0);
  EXPECT_EQ(bu, 4.0);

  // Column 1 begins at 2 and ends at 1, hence position 1 in the message. The call asks for three
  // constraints, so the count of 1 afterwards shows that nothing was appended.
  const int32_t badb[] = {0, 2}, bade[] = {1, 1};
  const int32_t asub[] = {0, 0};
  const double aval[] = {1, 1};
  EXPECT_EQ(ZLM_inputdata(task, 0, 0, 3, 2, c, 0, badb, bade, asub, aval, bkc, blc, buc, bkx, blx,
                          bux),
            ZLM_RES_ERR_INV_APTRE);
  EXPECT_EQ(message(), "aptre is strictly smaller than aptrb at position 1.\n");
  EXPECT_EQ(count(ZLM_getnumcon), 1);
  // Column 0 covers [0, 2) and both its entries name row 2, which is the duplicate reported.
  const int64_t dupb[] = {0, 2}, dupe[] = {2, 2};
  const int32_t twice[] = {2, 2};
  EXPECT_EQ(ZLM_inputdata64(task, 0, 0, 3, 2, c, 0, dupb, dupe, twice, aval, bkc, blc, buc, bkx,
                            blx, bux),
            ZLM_RES_ERR_MUL_A_ELEMENT);
  EXPECT_EQ(message(), "Multiple elements in row 2 of A at column 0.\n");
  EXPECT_EQ(count(ZLM_getnumvar), 2);

  // The columns pass and the constraint key fails later, during the load. The count of 1 and c[0]
  // of 1 show that the task is not emptied by this failure.
  const int32_t badkey[] = {9};
  EXPECT_EQ(ZLM_inputdata(task, 0, 0, 1, 2, c, 0, aptrb, aptre, nullptr, nullptr, badkey, blc, buc,
                          bkx, blx, bux),
            ZLM_RES_ERR_INV_BKC);
  EXPECT_EQ(count(ZLM_getnumcon), 1);
  EXPECT_EQ(cj(0), 1.0);
}

}  // namespace
