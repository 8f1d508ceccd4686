// The task side of A and F used by the dimension code and the optimizers:
// column moves and row renumbering before the trailing items are dropped,
// room changes, and the column-wise copies handed to the numerical code.
#include "probdata_fixture.h"

#include "cpub/spmat.h"

namespace {

class ATaskSideTest : public ProbTest {
protected:
  void SetUp() override
  {
    ProbTest::SetUp();
    appendcons(3);
    appendvars(4);
    // A[i][j] = 10 i + j + 1 where (i + j) is even.
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 4; ++j)
        if ((i + j) % 2 == 0) {
          ASSERT_EQ(ZLM_putaij(task, i, j, 10.0 * i + j + 1), 0);
        }
  }

  double a(int32_t i, int32_t j)
  {
    double v = -1;
    EXPECT_EQ(ZLM_getaij(task, i, j, &v), 0);
    return v;
  }
};

TEST_F(ATaskSideTest, ColumnsMovedAndRowsRenumberedBeforeDropping)
{
  // Remove variable 1: the kept columns first, then drop the last one.
  const int32_t perm[4] = {0, 2, 3, 1};
  zolmaa_permute(task, perm);
  zolmaa_dropcols(task, 3);
  task->numvar = 3;
  EXPECT_EQ(a(0, 1), 3.0);
  EXPECT_EQ(a(1, 2), 14.0);
  EXPECT_EQ(a(2, 1), 23.0);
  // Remove constraint 0: row r becomes map[r], then drop the last row.
  const int32_t map[3] = {2, 0, 1};
  zolmaa_renumber(task, map);
  zolmaa_droprows(task, 2);
  task->numcon = 2;
  EXPECT_EQ(a(0, 2), 14.0);
  EXPECT_EQ(a(1, 0), 21.0);
  ZLMint64t n = 0;
  EXPECT_EQ(ZLM_getnumanz64(task, &n), 0);
  EXPECT_EQ(n, 3);
}

TEST_F(ATaskSideTest, ColumnWiseCopiesForTheNumericalCode)
{
  int64_t total = 0, surplus = 0;
  int64_t *b = nullptr, *e = nullptr;
  int32_t *sub = nullptr;
  double *val = nullptr;
  ASSERT_EQ(zolmaa_getcolumnarrays(task, 6, 5, &total, &surplus, &b, &e, &sub, &val), 0);
  EXPECT_EQ(total, 6 + 5);
  EXPECT_EQ(surplus, 5);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(e[3], 6);
  zolmaa_releasecolumnarrays(task, &b, &e, &sub, &val);
  EXPECT_EQ(b, nullptr);

  // Rows of a column come in increasing order with the sort flag, even
  // after the store held the column's entries in another order.
  const int32_t rows[2] = {2, 0};
  const double vals[2] = {7.0, 8.0};
  ASSERT_EQ(ZLM_putacol(task, 0, 2, rows, vals), 0);
  spmatt m{};
  ASSERT_EQ(zolmaa_makespmat(task, 1, 5, &m), 0);
  EXPECT_EQ(m.nvec, 4);
  EXPECT_EQ(m.vlen, 3);
  ASSERT_EQ(m.end[0] - m.begin[0], 2);
  EXPECT_EQ(m.index[m.begin[0]], 0);
  EXPECT_EQ(m.value[m.begin[0]], 8.0);
  EXPECT_EQ(m.index[m.begin[0] + 1], 2);
  zolmaa_freespmat(task, &m);
  EXPECT_EQ(m.begin, nullptr);
}

TEST_F(ATaskSideTest, RoomFollowsTheTaskAndTheStoreGoesWithBothRooms)
{
  EXPECT_EQ(zolmaa_setmaxnumcon(task, 10), 0);
  task->maxnumcon = 10;
  EXPECT_EQ(task->astore->maxrows, 10);
  EXPECT_EQ(a(2, 2), 23.0);
  EXPECT_EQ(zolmaa_setmaxnumcon(task, -1), 0);
  EXPECT_EQ(task->astore->maxrows, 10);
  // Emptied of items, both rooms at 0 free the store.
  zolmaa_droprows(task, 0);
  zolmaa_dropcols(task, 0);
  task->numcon = task->numvar = 0;
  task->maxnumvar = 0;
  EXPECT_EQ(zolmaa_setmaxnumvar(task, 0), 0);
  EXPECT_NE(task->astore, nullptr);
  task->maxnumcon = 0;
  EXPECT_EQ(zolmaa_setmaxnumcon(task, 0), 0);
  EXPECT_EQ(task->astore, nullptr);
  ZLMint64t n = -1;
  EXPECT_EQ(ZLM_getmaxnumanz64(task, &n), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
