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

TEST_F(ATaskSideTest, RemovedVariablesAndConstraintsLeaveTheirColumnsAndRows)
{
  const int32_t var[1] = {1};
  ASSERT_EQ(ZLM_removevars(task, 1, var), 0);
  EXPECT_EQ(a(0, 1), 3.0);
  EXPECT_EQ(a(1, 2), 14.0);
  EXPECT_EQ(a(2, 1), 23.0);
  const int32_t con[1] = {0};
  ASSERT_EQ(ZLM_removecons(task, 1, con), 0);
  EXPECT_EQ(a(0, 2), 14.0);
  EXPECT_EQ(a(1, 0), 21.0);
  EXPECT_EQ(a(1, 1), 23.0);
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
  EXPECT_EQ(ZLM_putmaxnumcon(task, 10), 0);
  EXPECT_EQ(task->astore->maxrows, 10);
  EXPECT_EQ(a(2, 2), 23.0);
  const int32_t cons[3] = {0, 1, 2}, vars[4] = {0, 1, 2, 3};
  ASSERT_EQ(ZLM_removecons(task, 3, cons), 0);
  ASSERT_EQ(ZLM_removevars(task, 4, vars), 0);
  EXPECT_EQ(ZLM_putmaxnumvar(task, 0), 0);
  EXPECT_NE(task->astore, nullptr);
  EXPECT_EQ(ZLM_putmaxnumcon(task, 0), 0);
  EXPECT_EQ(task->astore, nullptr);
  ZLMint64t n = -1;
  EXPECT_EQ(ZLM_getmaxnumanz64(task, &n), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
