// The linear constraint matrix through the exported functions: argument
// checks with their codes and texts, the value rule (huge, large, invalid),
// pending single-element updates, the row and column puts with their
// repeat, truncation and part-way rules, the packed reads with their
// surplus, counts, room and the truncation tolerance.
#include "probdata_fixture.h"

#include <cmath>
#include <limits>

namespace {

// Checks the exported matrix functions on a task that starts, in SetUp, with three constraints,
// four variables and no element, so valid rows are 0 to 2 and valid columns 0 to 3. A test writes
// through one family of puts, then reads back through row(), numanz() or the packed reads and
// compares with numbers worked out by hand. Return codes and reports are checked separately,
// because a warning is reported while the call returns 0. State carries over between the calls of
// a test, so many expected values depend on the order of the writes.
class AMatrixTest : public ProbTest {
protected:
  // The base SetUp has to run first, because the two append calls work on the task it provides.
  void SetUp() override
  {
    ProbTest::SetUp();
    appendcons(3);
    appendvars(4);
  }

  // Rebuilds row i densely with one ZLM_getaij per column. An element that was never put reads as
  // 0, so a test can compare a whole row and also catch a write that landed in the wrong column.
  std::vector<double> row(int32_t i)
  {
    std::vector<double> dense(task->numvar, 0.0);
    for (int32_t j = 0; j < task->numvar; ++j) EXPECT_EQ(ZLM_getaij(task, i, j, &dense[j]), 0);
    return dense;
  }

  int64_t numanz()
  {
    // The count starts at -1, which no matrix can have, so a call that returns without writing it
    // can't pass for an empty matrix.
    ZLMint64t n = -1;
    EXPECT_EQ(ZLM_getnumanz64(task, &n), 0);
    return n;
  }
};

// Plain TEST, since no task is needed. The indexes and the NaN are invalid as well, which shows
// that the missing task is reported before they are looked at.
TEST(AMatrixNullTask, TaskCheckComesFirstAndOutputsAreResetWhereStated)
{
  const int32_t sub[1] = {-5};
  const double val[1] = {std::nan("")};
  EXPECT_EQ(ZLM_putaij(nullptr, -1, -1, val[0]), ZLM_RES_ERR_NULL_TASK);
  // A list of length 0 succeeds even without a task, while the same list with length 1 is refused
  // on the next line. The empty case is thus decided before the task check.
  EXPECT_EQ(ZLM_putaijlist(nullptr, 0, sub, sub, val), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putaijlist64(nullptr, 1, sub, sub, val), ZLM_RES_ERR_NULL_TASK);
  // The outputs start at 7 so that the 0 found after the failing call must have been written by
  // the call itself.
  double aij = 7.0;
  EXPECT_EQ(ZLM_getaij(nullptr, 0, 0, &aij), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(aij, 0.0);
  ZLMint64t numnz = 7;
  EXPECT_EQ(ZLM_getacolslicenumnz64(nullptr, -1, 9, &numnz), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(numnz, 0);
  EXPECT_EQ(ZLM_putatruncatetol(nullptr, 0.0), ZLM_RES_ERR_NULL_TASK);
}

TEST_F(AMatrixTest, IndexChecksReportTheArgument)
{
  struct Case {
    int32_t i, j;
    ZLMrescodee code;
    const char *message;
  };
  const Case cases[] = {
      {3, 0, 1204, "The index value 3 occurring in argument 'i' is too large.\n"},
      {-1, 0, 1203, "The index value -1 occurring in argument 'i' is too small.\n"},
      {0, 4, 1204, "The index value 4 occurring in argument 'j' is too large.\n"},
      {0, -2, 1203, "The index value -2 occurring in argument 'j' is too small.\n"},
  };
  // In each case just one index is bad, so the text must name that argument. The code is compared
  // in three places: the return value, the report and the last response kept in the task.
  for (const Case &c : cases) {
    EXPECT_EQ(ZLM_putaij(task, c.i, c.j, 1.0), c.code);
    const Reported r = only();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(lastresponse(task).code, c.code);
  }
  // None of the refused writes may leave an element behind.
  EXPECT_EQ(numanz(), 0);
}

TEST_F(AMatrixTest, ValueRuleAtTheThresholds)
{
  struct Case {
    double value;
    ZLMrescodee code;
    ZLMrescodee reported;
    const char *message;
    double stored;
  };
  // The cases run in order on the same element (0, 1), so 'stored' is what the sequence has left
  // there. The huge values leave it at 0, 1e10 is stored although warning 62 is reported, and the
  // NaN and minus infinity then leave 1e10 in place. Reordering the cases changes the expected
  // values. An infinity counts as invalid, not as huge.
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1e20, 1380, 1380,
       "The A matrix contains a huge value of  1.0e+20 in constraint '' (0) at variable '' (1).\n",
       0.0},
      {-3e25, 1380, 1380,
       "The A matrix contains a huge value of -3.0e+25 in constraint '' (0) at variable '' (1).\n",
       0.0},
      {1e10, 0, 62,
       "The A matrix contains a large value of 1.0e+10 in constraint '' (0) at variable '' (1).\n",
       1e10},
      {std::nan(""), 1473, 1473,
       "The value of the A matrix element in constraint '' (0) for variable '' (1) is invalid.\n",
       1e10},
      {-inf, 1473, 1473,
       "The value of the A matrix element in constraint '' (0) for variable '' (1) is invalid.\n",
       1e10},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ZLM_putaij(task, 0, 1, c.value), c.code) << c.value;
    const Reported r = only();
    EXPECT_EQ(r.code, c.reported);
    EXPECT_EQ(r.message, c.message);
    double v = -1;
    EXPECT_EQ(ZLM_getaij(task, 0, 1, &v), 0);
    EXPECT_EQ(v, c.stored);
  }
}

TEST_F(AMatrixTest, SingleWritesArePendingAndTheLastOneWins)
{
  // Two writes to (1, 2) count as one element: 6 replaces 5, and with (2, 3) the count is 2.
  EXPECT_EQ(ZLM_putaij(task, 1, 2, 5.0), 0);
  EXPECT_EQ(ZLM_putaij(task, 1, 2, 6.0), 0);
  EXPECT_EQ(ZLM_putaij(task, 2, 3, 1.0), 0);
  EXPECT_EQ(row(1), (std::vector<double>{0, 0, 6, 0}));
  EXPECT_EQ(numanz(), 2);
  // Writing 0 takes an element out of the count. So does 1e-13, because it lies under the default
  // tolerance of 1e-12. Unlike the row and column puts, single writes drop such a value without a
  // warning.
  EXPECT_EQ(ZLM_putaij(task, 1, 2, 0.0), 0);
  EXPECT_EQ(ZLM_putaij(task, 2, 3, 1e-13), 0);
  EXPECT_EQ(row(1), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(numanz(), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(AMatrixTest, ElementListChecksBothListsThenEveryValue)
{
  // Position (0, 0) occurs twice with the values 1 and 3. The later one wins, so row 0 starts with
  // 3 and four entries give three elements.
  const int32_t subi[4] = {0, 1, 0, 2};
  const int32_t subj[4] = {0, 1, 0, 3};
  const double val[4] = {1, 2, 3, 4};
  EXPECT_EQ(ZLM_putaijlist(task, 4, subi, subj, val), 0);
  EXPECT_EQ(row(0), (std::vector<double>{3, 0, 0, 0}));
  EXPECT_EQ(numanz(), 3);

  // Every bad constraint index is reported, the last one returned.
  const int32_t badi[3] = {-1, 0, 7};
  EXPECT_EQ(ZLM_putaijlist(task, 3, badi, subj, val), 1204);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].code, 1203);
  EXPECT_EQ(reports[1].message, "The index value 7 occurring in argument 'subi' is too large.\n");
  // Two reports were expected above, so the list is emptied by hand before the next call is
  // checked for a single one.
  reports.clear();
  // Variable indexes stop at the first bad one.
  const int32_t badj[3] = {9, -1, 0};
  EXPECT_EQ(ZLM_putaijlist64(task, 3, subi, badj, val), 1204);
  EXPECT_EQ(only().message, "The index value 9 occurring in argument 'subj' is too large.\n");
  // A huge value anywhere writes nothing.
  const double huge[3] = {9, 9, 1e30};
  EXPECT_EQ(ZLM_putaijlist(task, 3, subi, subj, huge), 1380);
  only();
  EXPECT_EQ(row(0), (std::vector<double>{3, 0, 0, 0}));
}

TEST_F(AMatrixTest, RowSliceRefusesRepeatsSortedOrNot)
{
  // Both orders hold variable 2 twice, once apart and once side by side, so a check that compares
  // neighbours alone would miss the first. Here a repeat is an error, whereas ZLM_putaijlist lets
  // the last entry win.
  const int32_t ptrb[1] = {0}, ptre[1] = {3};
  const int32_t unsorted[3] = {2, 0, 2};
  const int32_t sorted[3] = {0, 2, 2};
  const double val[3] = {1, 2, 3};
  for (const int32_t *sub : {unsorted, sorted}) {
    EXPECT_EQ(ZLM_putarowslice(task, 1, 2, ptrb, ptre, sub, val), 1385);
    EXPECT_EQ(only().message,
              "The A matrix element at constraint '' (1), variable '' (2) is specfied twice.\n");
  }
  EXPECT_EQ(numanz(), 0);
}

TEST_F(AMatrixTest, RowSliceDropsSmallValuesWithAWarning)
{
  // Row 0 takes entries 0 and 1, row 1 takes entries 2 and 3. The 1e-13 meant for (0, 3) is
  // dropped and counted in the warning, while the call still returns 0 and the other three values
  // are stored.
  const int64_t ptrb[2] = {0, 2}, ptre[2] = {2, 4};
  const int32_t sub[4] = {0, 3, 1, 2};
  const double val[4] = {1.0, 1e-13, 2.0, 3.0};
  EXPECT_EQ(ZLM_putarowslice64(task, 0, 2, ptrb, ptre, sub, val), 0);
  const Reported r = only();
  EXPECT_EQ(r.code, 705);
  EXPECT_EQ(r.message,
            "1 (nearly) zero elements are specified in sparse row ''(0) of matrix 'A'.\n");
  EXPECT_EQ(row(0), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(row(1), (std::vector<double>{0, 2, 3, 0}));
}

TEST_F(AMatrixTest, SlicesReplaceWholeVectorsAndStopPartWay)
{
  // Columns 0 and 1 written, then a slice whose second column fails: the
  // first column of that slice stays replaced, the second keeps its values.
  const int32_t ptrb[2] = {0, 2}, ptre[2] = {2, 3};
  const int32_t sub[3] = {0, 2, 1};
  const double val[3] = {1, 2, 3};
  // Column 0 now holds 1 in row 0 and 2 in row 2; column 1 holds 3 in row 1.
  EXPECT_EQ(ZLM_putacolslice(task, 0, 2, ptrb, ptre, sub, val), 0);
  const int32_t sub2[3] = {1, 1, 5};
  const double val2[3] = {4, 5, 6};
  // The second slice gives column 0 the single entry 4 in row 1, and column 1 the rows 1 and 5, of
  // which 5 is out of range. Column 0 must then have one entry, since a put replaces the old
  // column and does not merge with it.
  const int32_t ptrb2[2] = {0, 1}, ptre2[2] = {1, 3};
  EXPECT_EQ(ZLM_putacolslice(task, 0, 2, ptrb2, ptre2, sub2, val2), 1204);
  EXPECT_EQ(only().message, "The index value 5 occurring in argument 'i' is too large.\n");
  ZLMint32t nz = 0, idx[3];
  double v[3];
  EXPECT_EQ(ZLM_getacol(task, 0, &nz, idx, v), 0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(v[0], 4.0);
  EXPECT_EQ(ZLM_getacol(task, 1, &nz, idx, v), 0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(v[0], 3.0);

  // Small column entries give the column warning; an empty slice does
  // nothing; first = -1 is reported before a bad last.
  const int32_t one[1] = {0}, two[1] = {2};
  const int32_t rows[2] = {0, 2};
  const double small[2] = {1e-14, 8.0};
  EXPECT_EQ(ZLM_putacolslice(task, 3, 4, one, two, rows, small), 0);
  EXPECT_EQ(only().message,
            "#1 (nearly) zero elements are specified in sparse col '' (3) of matrix 'A'.\n");
  EXPECT_EQ(ZLM_putacolslice(task, 2, 2, one, two, rows, small), 0);
  EXPECT_EQ(ZLM_putacolslice(task, -1, 99, one, two, rows, small), 1570);
  EXPECT_EQ(only().message,
            "Invalid index first. A given index as out of expected range, first was -1.\n");
  // There are three constraints, so a last of 4 is too large. The pointer arrays have one entry,
  // so the call relies on the bound being refused before they are read.
  EXPECT_EQ(ZLM_putarowslice(task, 0, 4, one, two, rows, small), 1571);
  only();
}

TEST_F(AMatrixTest, ListsReplaceListedVectorsInOrder)
{
  // Column 2 is listed twice. Its first put stores 1 in row 0, and the second replaces the column
  // by 3 and 4 in rows 1 and 2, which is why row 0 ends up empty.
  const int32_t cols[3] = {2, 0, 2};
  const int64_t ptrb[3] = {0, 1, 2}, ptre[3] = {1, 2, 4};
  const int32_t rows[4] = {0, 1, 1, 2};
  const double val[4] = {1, 2, 3, 4};
  EXPECT_EQ(ZLM_putacollist64(task, 3, cols, ptrb, ptre, rows, val), 0);
  EXPECT_EQ(row(0), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(row(1), (std::vector<double>{2, 0, 3, 0}));
  EXPECT_EQ(row(2), (std::vector<double>{0, 0, 4, 0}));
  // The bad row index comes second, yet row 0 is not written either. The index list is checked as
  // a whole first, unlike the entries of a slice, where earlier vectors stay replaced.
  const int32_t subrow[2] = {0, 9};
  const int32_t rb[2] = {0, 1}, re[2] = {1, 2};
  const int32_t idx[2] = {3, 3};
  const double v[2] = {5, 6};
  EXPECT_EQ(ZLM_putarowlist(task, 2, subrow, rb, re, idx, v), 1204);
  EXPECT_EQ(only().message, "The index value 9 occurring in argument 'asub' is too large.\n");
  EXPECT_EQ(row(0), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(AMatrixTest, PackedSlicesAndTheirSurplus)
{
  // Row 0 has columns 1 and 3, row 1 is empty with equal begin and end, and row 2 has column 0.
  // The packed read must return these same pointers.
  const int32_t ptrb[3] = {0, 2, 2}, ptre[3] = {2, 2, 3};
  const int32_t sub[3] = {1, 3, 0};
  const double val[3] = {1, 2, 3};
  ASSERT_EQ(ZLM_putarowslice(task, 0, 3, ptrb, ptre, sub, val), 0);

  ZLMint32t nz32 = 0;
  EXPECT_EQ(ZLM_getarowslicenumnz(task, 0, 3, &nz32), 0);
  EXPECT_EQ(nz32, 3);
  ZLMint32t b[3], e[3], s[3];
  double v[3];
  EXPECT_EQ(ZLM_getarowslice(task, 0, 3, 3, b, e, s, v), 0);
  EXPECT_EQ((std::vector<int32_t>{b[0], e[0], b[1], e[1], b[2], e[2]}),
            (std::vector<int32_t>{0, 2, 2, 2, 2, 3}));
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(v[2], 3.0);

  // The surplus is the given room less the entries needed, here 2 - 3 = -1. Room for exactly 3
  // gives a surplus of 0 and succeeded above.
  EXPECT_EQ(ZLM_getarowslice(task, 0, 3, 2, b, e, s, v), 1573);
  EXPECT_EQ(only().message, "Negative surplus.\n");
  ZLMint64t b64[4], e64[4];
  EXPECT_EQ(ZLM_getacolslice64(task, 0, 4, 2, b64, e64, s, v), 1573);
  only();
  EXPECT_EQ(ZLM_getacolslice64(task, 0, -1, 2, b64, e64, s, v), 1571);
  only();

  ZLMint32t si[3], sj[3];
  EXPECT_EQ(ZLM_getarowslicetrip(task, 0, 4, 3, si, sj, v), 1571);
  EXPECT_EQ(only().message,
            "Invalid index last. A given index was out of expected range, last was 4.\n");
  // Columns 1 to 3 hold two of the three elements, both in row 0, and column 2 is empty, so room
  // for 2 is enough.
  EXPECT_EQ(ZLM_getacolslicetrip(task, 1, 4, 2, si, sj, v), 0);
  EXPECT_EQ((std::vector<int32_t>{si[0], sj[0], si[1], sj[1]}), (std::vector<int32_t>{0, 1, 0, 3}));
  EXPECT_EQ(ZLM_getatrip(task, 2, si, sj, v), 1573);
  only();
  EXPECT_EQ(ZLM_getatrip(task, 3, si, sj, v), 0);
}

TEST_F(AMatrixTest, PieceCountsCheckEachBound)
{
  const int32_t subi[3] = {0, 1, 2}, subj[3] = {0, 1, 3};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLM_putaijlist(task, 3, subi, subj, val), 0);
  ZLMint32t n = -1;
  // The last bounds are exclusive: rows 1 and 2 with columns 0 and 1 contain (1, 1) but not (2,
  // 3).
  EXPECT_EQ(ZLM_getapiecenumnz(task, 1, 3, 0, 2, &n), 0);
  EXPECT_EQ(n, 1);
  struct Case {
    int32_t fi, li, fj, lj;
    ZLMrescodee code;
    const char *message;
  };
  // The first case has a bad firsti and a bad lasti, and firsti is the one reported.
  const Case cases[] = {
      {-1, 9, 0, 1, 1285, "'-1' is an invalid value for firsti.\n"},
      {0, 4, 0, 1, 1286, "'4' is an invalid value for lasti.\n"},
      {0, 3, -2, 1, 1287, "'-2' is an invalid value for firstj.\n"},
      {0, 3, 0, 5, 1288, "'5' is an invalid value for lastj.\n"},
  };
  for (const Case &c : cases) {
    // Reset to -1 for each case, so the 0 below shows that a failing call clears the count.
    n = -1;
    EXPECT_EQ(ZLM_getapiecenumnz(task, c.fi, c.li, c.fj, c.lj, &n), c.code);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(only().message, c.message);
  }
}

TEST_F(AMatrixTest, TruncationToleranceRemovesWhatItCovers)
{
  double tol = 0;
  EXPECT_EQ(ZLM_getatruncatetol(task, &tol), 0);
  EXPECT_EQ(tol, 1e-12);
  for (double bad : {1e-15, std::nan("")}) {
    EXPECT_EQ(ZLM_putatruncatetol(task, bad), 1421);
    EXPECT_EQ(only().code, 1421);
  }
  EXPECT_EQ(ZLM_putatruncatetol(task, 1e-15), 1421);
  EXPECT_EQ(only().message,
            "A truncation value of 1e-15 is too small. It greater or equal to 1e-14.\n");

  const int32_t subi[3] = {0, 1, 2}, subj[3] = {0, 1, 2};
  const double val[3] = {1e-3, -5e-4, 2e-3};
  ASSERT_EQ(ZLM_putaijlist(task, 3, subi, subj, val), 0);
  // The tolerance covers magnitudes up to and including its value: 1e-3 and -5e-4 go, 2e-3 stays.
  EXPECT_EQ(ZLM_putatruncatetol(task, 1e-3), 0);
  EXPECT_EQ(numanz(), 1);
  // Lowering it changes only the value; single writes now use it.
  EXPECT_EQ(ZLM_putatruncatetol(task, 1e-6), 0);
  // 1e-7 is within the new tolerance and is dropped, 1e-5 is kept. With the 2e-3 left from before
  // this makes 2, so lowering the tolerance did not bring the removed elements back.
  EXPECT_EQ(ZLM_putaij(task, 0, 0, 1e-7), 0);
  EXPECT_EQ(ZLM_putaij(task, 1, 1, 1e-5), 0);
  EXPECT_EQ(numanz(), 2);
}

TEST_F(AMatrixTest, RoomForNonzerosAndItsGrowthCounter)
{
  EXPECT_EQ(ZLM_putmaxnumanz(task, -1), 1252);
  EXPECT_EQ(only().message, "Too small maximum number of non-zeros for -1 A is specified.\n");
  ZLMint32t before = 0;
  EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_STO_NUM_A_REALLOC, &before), 0);
  EXPECT_EQ(ZLM_putmaxnumanz(task, 100), 0);
  ZLMint64t room = 0;
  // The room may exceed the request, hence the comparison with "at least". The counter must go up
  // by exactly one for this call.
  EXPECT_EQ(ZLM_getmaxnumanz64(task, &room), 0);
  EXPECT_GE(room, 100);
  ZLMint32t after = 0;
  EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_STO_NUM_A_REALLOC, &after), 0);
  EXPECT_EQ(after, before + 1);
  // Filling the matrix needs no growth within the room.
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(ZLM_putaij(task, i, j, 1.0 + i + j), 0);
  EXPECT_EQ(numanz(), 12);
  EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_STO_NUM_A_REALLOC, &after), 0);
  EXPECT_EQ(after, before + 1);
  ZLMint32t room32 = 0;
  EXPECT_EQ(ZLM_getmaxnumanz(task, &room32), 0);
  EXPECT_EQ(room32, room);
}

TEST_F(AMatrixTest, RoomBelowTheHeldElementsIsAnInternalError)
{
  for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ZLM_putaij(task, 0, j, 1.0), 0);
  for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ZLM_putaij(task, 1, j, 1.0), 0);
  ASSERT_EQ(numanz(), 8);
  // The requested room is below the eight held elements whatever maxnumcon is. The refusal must
  // leave all eight in place.
  const int32_t r = ZLM_putmaxnumanz(task, 8 - task->maxnumcon - 1);
  EXPECT_EQ(r, ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(only().message, "An internal error occurred 'maxsize is too small'.\n");
  EXPECT_EQ(numanz(), 8);
}

}  // namespace

namespace {

// Without a response handler the reports reach the error and warning
// channels as full lines, with the items' names.
TEST_F(TaskTest, ChannelLinesNameTheConstraintAndTheVariable)
{
  // Each channel has its own sink, so the exact comparisons also show that the error does not
  // reach the warnings, nor the warning the errors.
  Sink errors, warnings;
  link(2, errors);
  link(3, warnings);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putconname(task, 0, "c0"), 0);
  ASSERT_EQ(ZLM_putvarname(task, 0, "x0"), 0);
  EXPECT_EQ(ZLM_putaij(task, 0, 0, 1e20), 1380);
  EXPECT_EQ(errors.all(),
            "ZOLMA error 1380 (ZLM_RES_ERR_HUGE_AIJ): The A matrix contains a huge value of  1.0e+20 "
            "in constraint 'c0' (0) at variable 'x0' (0).\n");
  EXPECT_EQ(ZLM_putaij(task, 0, 0, 1e10), 0);
  EXPECT_EQ(warnings.all(),
            "ZOLMA warning 62 (ZLM_RES_WRN_LARGE_AIJ): The A matrix contains a large value of "
            "1.0e+10 in constraint 'c0' (0) at variable 'x0' (0).\n");
  // The warned value is stored in spite of the warning. The NaN comes last and is checked by its
  // code alone, as its line would be added to the text in 'errors'.
  double v = 0;
  EXPECT_EQ(ZLM_getaij(task, 0, 0, &v), 0);
  EXPECT_EQ(v, 1e10);
  EXPECT_EQ(ZLM_putaij(task, 0, 0, std::nan("")), 1473);
}

}  // namespace
