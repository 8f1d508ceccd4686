// The shared argument checks of the data functions (which faults each one
// reports, and whether it stops at the first) and the problem-class
// predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "data_fixture.h"
#include "zolma/zolmadat.h"

namespace {

// Feeds the argument checks small good and bad inputs and compares two results: the code a check
// returns and the sequence of codes it reports on the way. The reports reach the tests through a
// response callback that appends each code to a vector owned by the fixture, which is how a check
// that goes on after a fault is told apart from one that stops. That vector grows over a whole
// test, so a test clears it before it counts the reports of a later call. The last two tests turn
// to public calls with bad counts or ranges and to the predicates that classify a problem.
class DataChecks : public DataTest {
protected:
  void SetUp() override
  {
    DataTest::SetUp();
    // The callback gets the address of the vector as its handle, so it needs no global state. The
    // base setup has to run first, since the callback is registered on the task.
    ASSERT_EQ(ZLM_putresponsefunc(task, collect, &codes), 0);
  }
  static ZLMrescodee collect(void *handle, ZLMrescodee code, const char *)
  {
    static_cast<std::vector<int32_t> *>(handle)->push_back(code);
    // The code goes back as it came, so listening to the reports does not alter them.
    return code;
  }
  std::vector<int32_t> codes;
};

TEST_F(DataChecks, ListChecksReportAllOrStopAtTheFirst)
{
  addcons(10, false);
  addvars(10, false);
  const int32_t list[] = {-1, 0, 99};
  // With ten constraints, -1 is too small, 0 is valid and 99 is too large. The constraint check
  // walks the whole list, reports both faults and returns the last one.
  EXPECT_EQ(zolmadat_checkconidxlist(task, 3, list, "subi"), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(codes, (std::vector<int32_t>{ZLM_RES_ERR_INDEX_IS_TOO_SMALL,
                                         ZLM_RES_ERR_INDEX_IS_TOO_LARGE}));
  codes.clear();
  // The variable check gets the same list but stops at -1, so 99 is not reported and a single code
  // arrives.
  EXPECT_EQ(zolmadat_checkvaridxlist(task, 3, list, "subj"), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(codes.size(), 1u);
}

TEST_F(DataChecks, UniqueSetCheckLeavesItsBitsClear)
{
  addvars(5, false);
  const int32_t twice[] = {3, 1, 3};
  EXPECT_EQ(zolmadat_checkvaridxset(task, 1, 3, "subj", twice), ZLM_RES_ERR_INDEX_IS_NOT_UNIQUE);
  // The call above failed on the second 3. If it had left the mark for 3 set, this list with a
  // single 3 would be refused as a repeat.
  const int32_t once[] = {3};
  EXPECT_EQ(zolmadat_checkvaridxset(task, 1, 1, "subj", once), 0);
  // The 7 is out of range for five variables and comes before the second 1, so the range fault is
  // the one returned.
  const int32_t bad[] = {1, 7, 1};
  EXPECT_EQ(zolmadat_checkvaridxset(task, 1, 3, "subj", bad), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(zolmadat_checkvaridxset(task, 1, 1, "subj", twice), 0);
  // With 0 as the second argument repeats are not looked for, so 3, 1, 3 passes.
  EXPECT_EQ(zolmadat_checkvaridxset(task, 0, 3, "subj", twice), 0);
}

TEST_F(DataChecks, DoublesAndMatrixReferences)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {1.0, nan, inf};
  EXPECT_EQ(zolmadat_checkdoubles(task, "w", 3, values), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA);
  // The scan ends at the NaN in position 1; the infinity behind it is not reported and needs the
  // separate call below.
  EXPECT_EQ(codes.size(), 1u);
  EXPECT_EQ(zolmadat_checkdoubles(task, "w", 1, values + 2), ZLM_RES_ERR_INF_IN_DOUBLE_DATA);

  const int32_t dim = 3;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  int64_t idx = -1;
  const int32_t r[] = {0}, c[] = {0};
  const double v[] = {1.0};
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, r, c, v, &idx), 0);
  // The stored matrix has order 2 while matrix variable 0 has order 3.
  EXPECT_EQ(zolmadat_checksymmatrefs(task, 0, "sub", 1, &idx), ZLM_RES_ERR_INVALID_SYM_MAT_DIM);
  EXPECT_EQ(message(), "Expected a symmetric matrix of dimension 3 but the specified dimension is 2.\n");
  const int64_t missing = 1;
  EXPECT_EQ(zolmadat_checksymmatrefs(task, 0, "sub", 1, &missing), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);

  // Terms report every fault and return the last.
  codes.clear();
  const int64_t terms[] = {idx, -1};
  const double weights[] = {nan, 1.0};
  EXPECT_EQ(zolmadat_checkbarfterms(task, 0, 2, terms, weights), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(codes, (std::vector<int32_t>{ZLM_RES_ERR_INVALID_SYM_MAT_DIM,
                                         ZLM_RES_ERR_INDEX_IS_TOO_SMALL}));
}

TEST_F(DataChecks, AffineRowListPointersCountsAndRepeats)
{
  // Two rows of two entries start at 0 and 2, so row 0 has columns 0 and 3 and row 1 has columns 1
  // and 2. The 4 after the row count bounds the column indices; the 4 after the pointers is the
  // length of the column array.
  const int32_t counts[] = {2, 2};
  const int64_t ptrs[] = {0, 2};
  const int32_t sorted[] = {0, 3, 1, 2};
  EXPECT_EQ(zolmadat_checkafefrowlist(task, 0, 2, 4, "n", counts, "p", ptrs, 4, "c", sorted), 0);
  // Row 0 is out of order here, yet the fault returned is the column 2 that row 1 holds twice.
  const int32_t repeat[] = {3, 0, 2, 2};
  EXPECT_EQ(zolmadat_checkafefrowlist(task, 0, 2, 4, "n", counts, "p", ptrs, 4, "c", repeat),
            ZLM_RES_ERR_DUPLICATE_INDEX_IN_A_SPARSE_MATRIX);
  // Row 1 covers entries 2 and 3 and so ends at 4, past a column array of length 3.
  EXPECT_EQ(zolmadat_checkafefrowlist(task, 0, 2, 4, "n", counts, "p", ptrs, 3, "c", sorted),
            ZLM_RES_ERR_ARGUMENT_IS_TOO_LARGE);
  const int32_t wide[] = {0, 4, 1, 2};
  EXPECT_EQ(zolmadat_checkafefrowlist(task, 0, 2, 4, "n", counts, "p", ptrs, 4, "c", wide),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

// Counts and ranges that would send a call past its arrays are refused (or
// found empty) before anything is read; the empty cases also hold on a task
// that has no affine expressions or matrix variables yet.
TEST_F(DataChecks, BadCountsAndRangesAreRefusedBeforeAnyRead)
{
  addcons(2, false);
  addvars(3, false);
  const int32_t sub[] = {0}, rows[] = {1, 1, 1};
  int32_t types[] = {-1};
  // A range runs from its start up to but not including its end: 0 to -1 is empty, while -2 to -1
  // holds one term at a negative position.
  const int64_t starts[] = {0, 0, 0}, ends[] = {-1, -1, -1}, below[] = {-2}, one[] = {-1};
  const int64_t nummat[] = {0}, oneterm[] = {1};
  const struct {
    const char *what;
    std::function<ZLMrescodee()> call;
    int32_t code;
  } cases[] = {
      {"vartypelist INT_MIN",
       [&] { return ZLM_getvartypelist(task, std::numeric_limits<int32_t>::min(), sub, types); },
       ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"vartypelist -1", [&] { return ZLM_getvartypelist(task, -1, sub, types); },
       ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"afefcol INT_MIN",
       [&] {
         return ZLM_putafefcol(task, 2, std::numeric_limits<int32_t>::min(), nullptr, nullptr);
       },
       ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"afefcol empty, no store", [&] { return ZLM_putafefcol(task, 2, 0, nullptr, nullptr); }, 0},
      {"bararowlist empty ranges, no store",
       [&] {
         return ZLM_putbararowlist(task, 3, rows, starts, ends, nullptr, nullptr, nullptr, nullptr);
       },
       0},
      {"bararowlist null ends",
       [&] {
         return ZLM_putbararowlist(task, 1, rows, starts, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
       },
       ZLM_RES_ERR_NULL_POINTER},
      {"bararowlist range below 0",
       [&] { return ZLM_putbararowlist(task, 1, rows, below, one, sub, nummat, nullptr, nullptr); },
       ZLM_RES_ERR_ARG_IS_TOO_SMALL},
      {"bararowlist null subj",
       [&] {
         return ZLM_putbararowlist(task, 1, rows, starts, oneterm, nullptr, nummat, nullptr,
                                   nullptr);
       },
       ZLM_RES_ERR_NULL_POINTER},
      {"bararowlist null nummat",
       [&] {
         return ZLM_putbararowlist(task, 1, rows, starts, oneterm, sub, nullptr, nullptr, nullptr);
       },
       ZLM_RES_ERR_NULL_POINTER},
  };
  for (const auto &c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
  // The refused type list calls must not have written to their output, which still holds its
  // starting value.
  EXPECT_EQ(types[0], -1);
}

TEST_F(DataChecks, ProblemClassPredicates)
{
  addvars(2, false);
  EXPECT_TRUE(zolmadat_islinear(task));
  const int32_t i[] = {0}, j[] = {0};
  const double v[] = {1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, i, j, v), 0);
  EXPECT_FALSE(zolmadat_hasnoq(task));
  // A quadratic objective alone is accepted; the same check fails below once a cone joins it.
  EXPECT_EQ(zolmadat_checkmixedconicnl(task), 0);
  const int32_t members[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 2, members), 0);
  EXPECT_TRUE(zolmadat_hasconic(task));
  EXPECT_EQ(zolmadat_checkmixedconicnl(task), ZLM_RES_ERR_MIXED_CONIC_AND_NL);
  EXPECT_FALSE(zolmadat_hasdjc(task));
}

}  // namespace
