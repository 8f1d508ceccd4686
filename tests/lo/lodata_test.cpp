// The LO problem record: a double record with gaps between its columns
// and rows becomes a packed double-double copy with the same entries, a
// record held by columns gets its row-wise copy on request, and empty
// records are created, converted and freed.
#include <gtest/gtest.h>

#include <vector>

#include "cpub/test_env.h"
#include "lo/lodata.h"

namespace {

TEST(LoData, DoubleDoubleCopyIsPackedAndExact)
{
  TestEnv env = make_test_env();
  // Two rows, three columns; A = [1 0 2; 0 3 4] stored with a gap of one
  // slot after every column and row.
  lodata *d = lodata_create(env.get(), 2, 3, 8);
  ASSERT_NE(d, nullptr);
  d->numcon = 2;
  d->numvar = 3;
  d->cfix = 5.0;
  const double c[3] = {1.0, -2.0, 0.1};
  const int32_t colnz[3] = {1, 1, 2};
  const int64_t colptr[3] = {0, 2, 4};
  const int32_t colsub[8] = {0, -1, 1, -1, 0, 1, -1, -1};
  const double colval[8] = {1.0, 0.0, 3.0, 0.0, 2.0, 4.0, 0.0, 0.0};
  const int32_t rownz[2] = {2, 2};
  const int64_t rowptr[2] = {0, 3};
  const int32_t rowsub[8] = {0, 2, -1, 1, 2, -1, -1, -1};
  const double rowval[8] = {1.0, 2.0, 0.0, 3.0, 4.0, 0.0, 0.0, 0.0};
  for (int32_t j = 0; j < 3; ++j) {
    d->c[j] = c[j];
    d->acolnz[j] = colnz[j];
    d->acolptr[j] = colptr[j];
    d->blx[j] = -j;
    d->bux[j] = j + 1.0;
  }
  for (int32_t k = 0; k < 8; ++k) {
    d->acolsub[k] = colsub[k];
    d->acolval[k] = colval[k];
    d->arowsub[k] = rowsub[k];
    d->arowval[k] = rowval[k];
  }
  for (int32_t i = 0; i < 2; ++i) {
    d->arownz[i] = rownz[i];
    d->arowptr[i] = rowptr[i];
    d->b[i] = 7.0 + i;
    d->slackcol[i] = i;
  }
  lodata_dd *dd = lodata_to_dd(d);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->numcon, 2);
  EXPECT_EQ(dd->numvar, 3);
  EXPECT_EQ(std::vector<int64_t>(dd->acolptr, dd->acolptr + 3), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(std::vector<int64_t>(dd->arowptr, dd->arowptr + 2), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(std::vector<int32_t>(dd->acolsub, dd->acolsub + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(dd->arowsub, dd->arowsub + 4), (std::vector<int32_t>{0, 2, 1, 2}));
  EXPECT_EQ(dd->acolval[3].hi, 4.0);
  EXPECT_EQ(dd->arowval[1].hi, 2.0);
  EXPECT_EQ(dd->c[2].hi, 0.1);
  EXPECT_EQ(dd->c[2].lo, 0.0);
  EXPECT_EQ(dd->b[1].hi, 8.0);
  EXPECT_EQ(dd->bux[2].hi, 3.0);
  EXPECT_EQ(dd->slackcol[1], 1);
  lodata_free_dd(&dd);
  lodata_free(&d);
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(d, nullptr);
  lodata_free(&d);
}

TEST(LoData, RowWiseCopyIsBuiltFromTheColumns)
{
  TestEnv env = make_test_env();
  // A = [1 0 2; 0 3 4; 5 0 0], the columns stored with gaps and the last
  // row's entry in the first column after the first row's.
  lodata *d = lodata_create_bycols(env.get(), 3, 3, 8);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->arownz, nullptr);
  EXPECT_EQ(d->arowptr, nullptr);
  EXPECT_EQ(d->arowsub, nullptr);
  EXPECT_EQ(d->arowval, nullptr);
  d->numcon = 3;
  d->numvar = 3;
  const int32_t colnz[3] = {2, 1, 2};
  const int64_t colptr[3] = {0, 3, 5};
  const int32_t colsub[8] = {0, 2, -1, 1, -1, 1, 0, -1};
  const double colval[8] = {1.0, 5.0, 0.0, 3.0, 0.0, 4.0, 2.0, 0.0};
  for (int32_t j = 0; j < 3; ++j) {
    d->acolnz[j] = colnz[j];
    d->acolptr[j] = colptr[j];
    d->c[j] = d->blx[j] = d->bux[j] = 0.0;
  }
  for (int32_t k = 0; k < 8; ++k) {
    d->acolsub[k] = colsub[k];
    d->acolval[k] = colval[k];
  }
  for (int32_t i = 0; i < 3; ++i) {
    d->b[i] = 0.0;
    d->slackcol[i] = 3;
  }
  // Without a row-wise copy the double-double copy has none either.
  lodata_dd *dd = lodata_to_dd(d);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->arownz, nullptr);
  EXPECT_EQ(std::vector<int64_t>(dd->acolptr, dd->acolptr + 3), (std::vector<int64_t>{0, 2, 3}));
  EXPECT_EQ(dd->acolval[4].hi, 2.0);
  lodata_free_dd(&dd);
  // Built twice: the second build replaces the first.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(lodata_buildrows(d));
    EXPECT_EQ(std::vector<int32_t>(d->arownz, d->arownz + 3), (std::vector<int32_t>{2, 2, 1}));
    EXPECT_EQ(std::vector<int64_t>(d->arowptr, d->arowptr + 3), (std::vector<int64_t>{0, 2, 4}));
    EXPECT_EQ(std::vector<int32_t>(d->arowsub, d->arowsub + 5),
              (std::vector<int32_t>{0, 2, 1, 2, 0}));
    EXPECT_EQ(std::vector<double>(d->arowval, d->arowval + 5),
              (std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}));
  }
  dd = lodata_to_dd(d);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(std::vector<int32_t>(dd->arowsub, dd->arowsub + 5),
            (std::vector<int32_t>{0, 2, 1, 2, 0}));
  EXPECT_EQ(dd->arowval[3].hi, 4.0);
  lodata_free_dd(&dd);
  lodata_free(&d);
}

TEST(LoData, EmptyRecordsAreCreatedConvertedAndFreed)
{
  TestEnv env = make_test_env();
  lodata *d = lodata_create(env.get(), 0, 0, 0);
  ASSERT_NE(d, nullptr);
  d->numcon = 0;
  d->numvar = 0;
  lodata_dd *dd = lodata_to_dd(d);
  ASSERT_NE(dd, nullptr);
  lodata_free_dd(&dd);
  lodata_free(&d);
  double *v = lo_vec_alloc(env.get(), 0);
  EXPECT_NE(v, nullptr);
  lo_vec_free(env.get(), &v);
  EXPECT_EQ(v, nullptr);
}

}  // namespace
