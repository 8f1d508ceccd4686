// Affine expressions through the exported functions: the list and its
// room, g with the position of a bad value, the F rows, columns and lists
// with their repeat, value and truncation rules, reads, and evaluation.
#include "probdata_fixture.h"

#include <cmath>

namespace {

// Checks how the expressions F x + g are stored, changed, read and evaluated, on a task with four
// variables and three expressions. Tests write g or F by entry, row, column or list and read F
// back mostly through frow, which turns a sparse row into a dense one. Refused calls are compared
// by code and text, and several tests then read the data again to show whether a failed call had
// already written part of its input.
class AfeTest : public ProbTest {
protected:
  void SetUp() override
  {
    ProbTest::SetUp();
    appendvars(4);
    ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  }

  // Scatters the sparse row over a zeroed vector of numvar entries, so the expected values do not
  // depend on the order in which the row is returned. The buffers hold eight entries, so a test
  // using it must stay within eight variables.
  std::vector<double> frow(int64_t afe)
  {
    std::vector<double> dense(task->numvar, 0.0);
    ZLMint32t n = 0, idx[8];
    double val[8];
    EXPECT_EQ(ZLM_getafefrow(task, afe, &n, idx, val), 0);
    for (int32_t k = 0; k < n; ++k) dense[idx[k]] = val[k];
    return dense;
  }
};

TEST_F(AfeTest, AppendsGrowTheRoomAndStartAtZero)
{
  EXPECT_EQ(task->maxnumafe, 3);
  double g[3] = {1, 1, 1};
  EXPECT_EQ(ZLM_getafegslice(task, 0, 3, g), 0);
  EXPECT_EQ((std::vector<double>(g, g + 3)), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(ZLM_appendafes(task, 1), 0);
  // A fourth expression does not fit in the room of 3, which grows to 6 rather than to 4.
  EXPECT_EQ(task->maxnumafe, 6);
  ZLMint64t num = 0;
  EXPECT_EQ(ZLM_getnumafe(task, &num), 0);
  EXPECT_EQ(num, 4);
  // Asking for room 2 with four expressions present is accepted and leaves the room at 6.
  EXPECT_EQ(ZLM_putmaxnumafe(task, 2), 0);
  EXPECT_EQ(task->maxnumafe, 6);
  EXPECT_EQ(ZLM_appendafes(task, -1), 1578);
  EXPECT_EQ(only().message,
            "Cannot append -1 of affine expressions. The number must be nonnegative.\n");
  EXPECT_EQ(ZLM_appendafes(task, 0), 0);
  ZLMint32t nz = -1;
  // Index 3 is the expression appended after the growth; its row starts empty.
  EXPECT_EQ(ZLM_getafefrownumnz(task, 3, &nz), 0);
  EXPECT_EQ(nz, 0);
}

TEST_F(AfeTest, ConstantsReportTheIndexAndThePositionOfABadValue)
{
  EXPECT_EQ(ZLM_putafeg(task, 1, 2.5), 0);
  double g = 0;
  EXPECT_EQ(ZLM_getafeg(task, 1, &g), 0);
  EXPECT_EQ(g, 2.5);
  EXPECT_EQ(ZLM_putafeg(task, 3, 1.0), 20500);
  EXPECT_EQ(only().message,
            "The affine expression index '3' is invalid. It should belong to the range [0,3[.\n");
  EXPECT_EQ(ZLM_putafeg(task, 0, std::nan("")), 20103);
  EXPECT_EQ(only().message, "The value of g in position 0 is invalid.\n");

  // A slice or list writes item by item and names the bad value's place.
  const double slice[3] = {7, 8, INFINITY};
  EXPECT_EQ(ZLM_putafegslice(task, 0, 3, slice), 20103);
  EXPECT_EQ(only().message, "The value of g in position 2 is invalid.\n");
  double back[3];
  EXPECT_EQ(ZLM_getafegslice(task, 0, 3, back), 0);
  // The 7 and 8 ahead of the infinite value stay written, and only the third constant keeps its 0.
  // A caller cannot take a failed slice as having changed nothing.
  EXPECT_EQ((std::vector<double>(back, back + 3)), (std::vector<double>{7, 8, 0}));
  // The NaN is meant for expression 0 but stands second in the list. The message gives position 1,
  // the place in the argument, and expression 2 has already received its 5.
  const ZLMint64t idx[2] = {2, 0};
  const double vals[2] = {5, std::nan("")};
  EXPECT_EQ(ZLM_putafeglist(task, 2, idx, vals), 20103);
  EXPECT_EQ(only().message, "The value of g in position 1 is invalid.\n");
  EXPECT_EQ(ZLM_getafeg(task, 2, &g), 0);
  EXPECT_EQ(g, 5.0);
  // The slice ends at 4, one past the three expressions.
  EXPECT_EQ(ZLM_getafegslice(task, 1, 4, back), 1571);
  only();
}

TEST_F(AfeTest, RowReplacementRefusesRepeatsAndDropsSmallValuesSilently)
{
  const ZLMint32t rep[3] = {1, 3, 1};
  const double val[3] = {1, 2, 3};
  EXPECT_EQ(ZLM_putafefrow(task, 0, 3, rep, val), 1205);
  EXPECT_EQ(only().message, "The index value 1 occurring in argument 'varidx' is not unique.\n");
  const ZLMint32t ok[3] = {1, 3, 0};
  // The value for variable 3 is tiny, so it is left out: the call succeeds, nothing is reported,
  // and the row reads 3, 1, 0, 0.
  const double small[3] = {1, 1e-13, 3};
  EXPECT_EQ(ZLM_putafefrow(task, 0, 3, ok, small), 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(frow(0), (std::vector<double>{3, 1, 0, 0}));
  // A count of 0 replaces the row by an empty one; the arrays passed along are not used.
  EXPECT_EQ(ZLM_putafefrow(task, 0, 0, ok, small), 0);
  EXPECT_EQ(frow(0), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(AfeTest, EveryFPutChecksItsValues)
{
  const ZLMint64t afe[2] = {0, 0};
  const ZLMint32t var[2] = {1, 1};
  const double later[2] = {4, 5};
  // The same position is listed twice. Unlike a row replacement, the entry list accepts this, and
  // the later value 5 wins over 4.
  EXPECT_EQ(ZLM_putafefentrylist(task, 2, afe, var, later), 0);
  EXPECT_EQ(frow(0), (std::vector<double>{0, 5, 0, 0}));

  // Keeps the returned code apart from the reported one, because they differ for a warning: 2e10
  // is stored and the call returns 0, yet 980 is reported.
  struct Case {
    double value;
    ZLMrescodee code, reported;
    const char *message;
  };
  const Case cases[] = {
      {std::nan(""), 20101, 20101, "The value of the f[0,1] is invalid.\n"},
      {-INFINITY, 20101, 20101, "The value of the f[0,1] is invalid.\n"},
      {1e20, 20102, 20102,
       "The F matrix contains a huge value of  1.0e+20 in row 0 and column 1.\n"},
      {2e10, 0, 980, "The F matrix contains a large value of 2.0e+10 in row 0 and column 1.\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ZLM_putafefentry(task, 0, 1, c.value), c.code);
    const Reported r = only();
    EXPECT_EQ(r.code, c.reported);
    EXPECT_EQ(r.message, c.message);
    // The valid 6 goes first, so the put has to get past a good item before it meets the tested
    // value at the same position.
    const double list[2] = {6, c.value};
    EXPECT_EQ(ZLM_putafefentrylist(task, 2, afe, var, list), c.code);
    EXPECT_EQ(only().message, c.message);
    const ZLMint32t one[1] = {1};
    EXPECT_EQ(ZLM_putafefrow(task, 0, 1, one, &c.value), c.code);
    EXPECT_EQ(only().message, c.message);
  }
  // The last case is only a warning, so its value is the one left in the row.
  EXPECT_EQ(frow(0), (std::vector<double>{0, 2e10, 0, 0}));
}

TEST_F(AfeTest, RowListChecksPointersCountsAndRepeats)
{
  const ZLMint64t afe[2] = {2, 1};
  const ZLMint32t nz[2] = {2, 2};
  // Row k takes nz[k] entries from ptr[k] on. Expression 2 gets variables 3 and 0 with 1 and 2;
  // expression 1 gets variables 2 and 1, where 1e-14 is dropped and only the 4 remains.
  const ZLMint64t ptr[2] = {0, 2};
  const ZLMint32t var[4] = {3, 0, 2, 1};
  const double val[4] = {1, 2, 1e-14, 4};
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, afe, nz, ptr, 4, var, val), 0);
  EXPECT_EQ(frow(2), (std::vector<double>{2, 0, 0, 1}));
  EXPECT_EQ(frow(1), (std::vector<double>{0, 4, 0, 0}));

  // With three entries announced, the second row would run from 2 to 4 and pass the end, so its
  // count is the value reported.
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, afe, nz, ptr, 3, var, val), 5005);
  EXPECT_EQ(only().message, "The value 2 of argument 'nzrow' is too large.\n");
  const ZLMint64t badptr[2] = {0, -1};
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, afe, nz, badptr, 4, var, val), 5004);
  EXPECT_EQ(only().message, "The value -1 of argument 'ptrrow' is too small.\n");
  const ZLMint64t same[2] = {1, 1};
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, same, nz, ptr, 4, var, val), 20060);
  EXPECT_EQ(only().message, "the index  '1' is specified twice in an affine expression list.\n");
  // The repeat lies within the second row, which belongs to expression 1. The same variable in two
  // different rows would be no repeat.
  const ZLMint32t repeat[4] = {0, 1, 2, 2};
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, afe, nz, ptr, 4, repeat, val), 20050);
  EXPECT_EQ(only().message, "The the element in row '1'and column '2' is specfied twice.\n");
  const ZLMint32t outside[4] = {0, 1, 2, 4};
  EXPECT_EQ(ZLM_putafefrowlist(task, 2, afe, nz, ptr, 4, outside, val), 1204);
  EXPECT_EQ(only().message, "The index value 4 occurring in argument 'idxrow' is too large.\n");
  // In the last two calls the first row was valid by itself and would have given 1, 2, 0, 0. It
  // still reads as before, so the list is checked as a whole before anything is written.
  EXPECT_EQ(frow(2), (std::vector<double>{2, 0, 0, 1}));
}

TEST_F(AfeTest, ColumnsEmptyingAndTriplets)
{
  const ZLMint64t afe[2] = {2, 0};
  const double val[2] = {5, 6};
  EXPECT_EQ(ZLM_putafefcol(task, 3, 2, afe, val), 0);
  EXPECT_EQ(ZLM_putafefentry(task, 2, 0, 1.5), 0);
  ZLMint64t numnz = 0;
  EXPECT_EQ(ZLM_getafefnumnz(task, &numnz), 0);
  ASSERT_EQ(numnz, 3);
  ZLMint64t ta[3];
  ZLMint32t tv[3];
  double tx[3];
  EXPECT_EQ(ZLM_getafeftrip(task, ta, tv, tx), 0);
  // Triplets come ordered by expression although the column was put with expression 2 first.
  // Expression 0 has one entry, in column 3, and expression 2 has two.
  EXPECT_EQ((std::vector<int64_t>(ta, ta + 3)), (std::vector<int64_t>{0, 2, 2}));
  EXPECT_EQ(tv[0], 3);

  const ZLMint64t rep[2] = {0, 0};
  EXPECT_EQ(ZLM_putafefcol(task, 3, 2, rep, val), 20060);
  only();
  EXPECT_EQ(ZLM_putafefcol(task, 4, 2, afe, val), 1204);
  EXPECT_EQ(only().message, "The index value 4 occurring in argument 'varidx' is too large.\n");

  // Column 3 held two of the three entries, so only the 1.5 in column 0 is left.
  EXPECT_EQ(ZLM_emptyafefcol(task, 3), 0);
  EXPECT_EQ(ZLM_getafefnumnz(task, &numnz), 0);
  EXPECT_EQ(numnz, 1);
  // A repeated column is accepted when emptying, unlike a repeated expression in a column put.
  const ZLMint32t cols[2] = {0, 0};
  EXPECT_EQ(ZLM_emptyafefcollist(task, 2, cols), 0);
  const ZLMint64t rows[2] = {1, 5};
  EXPECT_EQ(ZLM_emptyafefrowlist(task, 2, rows), 20500);
  only();
  EXPECT_EQ(ZLM_getafefnumnz(task, &numnz), 0);
  EXPECT_EQ(numnz, 0);
}

TEST_F(AfeTest, NewVariablesExtendF)
{
  EXPECT_EQ(ZLM_putafefentry(task, 1, 3, 2.0), 0);
  // The new variables get indexes 4 and 5, so column 5 is valid only from here on; the entry set
  // before stays in place.
  appendvars(2);
  EXPECT_EQ(ZLM_putafefentry(task, 1, 5, 3.0), 0);
  EXPECT_EQ(frow(1), (std::vector<double>{0, 0, 0, 2, 0, 3}));
}

TEST_F(AfeTest, EvaluationOfListedExpressions)
{
  const ZLMint32t var[2] = {0, 2};
  const double val[2] = {2, -1};
  ASSERT_EQ(ZLM_putafefrow(task, 1, 2, var, val), 0);
  ASSERT_EQ(ZLM_putafeg(task, 1, 10.0), 0);
  // The 100s belong to variables without an entry in the row, so reading a wrong column would show
  // at once.
  const double x[4] = {1, 100, 3, 100};
  const int64_t list[2] = {1, 0};
  double out[2] = {1, 1};
  EXPECT_EQ(zolmaafe_eval(task, 2.0, 1.0, 2, list, x, nullptr, nullptr, 0.5, out), 0);
  // The old output is scaled by 0.5, then g and twice the row product are added: 0.5 + 10 + 2 * (2
  // - 3) = 8.5. Expression 0 has neither F entries nor a constant and keeps just the scaled 0.5.
  EXPECT_EQ(out[0], 0.5 + 10.0 + 2.0 * (2 - 3));
  EXPECT_EQ(out[1], 0.5);
  double y[2] = {1.0, 7.0}, xt[4] = {0, 0, 0, 0};
  EXPECT_EQ(zolmaafe_evaltrans(task, 2, list, 3.0, y, xt, nullptr, nullptr), 0);
  // y follows the list, so 1 weighs expression 1 and gives 3 * 2 = 6 and 3 * -1 = -3. The 7 weighs
  // the empty expression 0 and adds nothing; g plays no part.
  EXPECT_EQ((std::vector<double>(xt, xt + 4)), (std::vector<double>{6, 0, -3, 0}));
}

}  // namespace
