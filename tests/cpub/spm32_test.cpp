// Column-wise sparse matrix with 32-bit rows: transposes against a dense
// reference (packed, rows ascending), copies keeping gaps, column scatter;
// and the release of a symmetric pattern.
#include "cpub/spm32.h"
#include "cpub/spsymp.h"

#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Entry [r][j] of the result is row r of column j. Values are added up, so gaps in the storage and
// the order of rows inside a column make no difference, and two matrices stored differently can be
// compared for equal content.
std::vector<std::vector<double>> dense(const spm32t *m)
{
  std::vector<std::vector<double>> d(m->nrows, std::vector<double>(m->ncols, 0.0));
  for (int32_t j = 0; j < m->ncols; ++j)
    for (int32_t k = 0; k < spm32_getcolnnz(m, j); ++k)
      d[spm32_getcolrows(m, j)[k]][j] += spm32_getcolvals(m, j)[k];
  return d;
}

TEST(Spm32, TransposePacksColumnsWithAscendingRows)
{
  TestEnv env = make_test_env();
  // The matrix has 2 columns and 3 rows. Slots 0, 1 and 3 are filled below and slot 2 is left
  // unset as the gap, so a copy that walks the storage straight through instead of using colstart
  // and colnnz would pick it up.
  spm32t *a = spm32_create(env.get(), nullptr, 2, 3, 4);
  ASSERT_NE(a, nullptr);
  // Column 0 holds rows 2 and 0 (in that order), column 1 row 0, behind a gap.
  a->colnnz[0] = 2;
  a->colstart[0] = 0;
  a->rowidx[0] = 2;
  a->values[0] = 5.0;
  a->rowidx[1] = 0;
  a->values[1] = 6.0;
  a->colnnz[1] = 1;
  a->colstart[1] = 3;
  a->rowidx[3] = 0;
  a->values[3] = 7.0;
  spm32t *t = spm32_copy(1, a);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ncols, 3);
  EXPECT_EQ(spm32_getnumrows(t), 2);
  // Row 0 of a holds 6 and 7, row 1 nothing and row 2 only 5. The transposed columns thus have 2,
  // 0 and 1 entries, and the empty one shares start 2 with its successor.
  EXPECT_EQ(std::vector<int64_t>(t->colstart, t->colstart + 3), (std::vector<int64_t>{0, 2, 2}));
  EXPECT_EQ(std::vector<int32_t>(t->colnnz, t->colnnz + 3), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(t->rowidx, t->rowidx + 3), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(std::vector<double>(t->values, t->values + 3), (std::vector<double>{6.0, 7.0, 5.0}));
  EXPECT_EQ(spm32_nnz(t), 3);

  // A copy keeps the gap and the starts.
  spm32t *c = spm32_copy(0, a);
  EXPECT_EQ(c->colstart[1], 3);
  EXPECT_EQ(dense(c), dense(a));

  // Scatter of a column into a dense vector.
  std::vector<double> y(3, -1.0);
  // Row 1 has no entry in column 0, so y[1] keeps its -1. The other two are assigned, not added:
  // adding would give 5 and 4.
  spm32_colop(a, 0, y.data());
  EXPECT_EQ(y, (std::vector<double>{6.0, -1.0, 5.0}));
  spm32_destroy(&a);
  spm32_destroy(&t);
  spm32_destroy(&c);
  EXPECT_EQ(a, nullptr);
}

TEST(Spm32, RandomMatricesTransposeBackToThemselves)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(8);
  for (int run = 0; run < 30; ++run) {
    // ncols can be 0 while nrows is at least 1, so matrices without columns are covered too.
    const int32_t ncols = rng() % 7, nrows = 1 + rng() % 7;
    spm32t *a = spm32_create(env.get(), nullptr, ncols, nrows, ncols * nrows + 5);
    int64_t pos = 0;
    for (int32_t j = 0; j < ncols; ++j) {
      pos += rng() % 2;  // a gap now and then
      a->colstart[j] = pos;
      for (int32_t i = 0; i < nrows; ++i) {
        if (rng() % 3) continue;
        a->rowidx[pos] = i;
        a->values[pos] = 1.0 + rng() % 9;
        ++pos;
      }
      a->colnnz[j] = static_cast<int32_t>(pos - a->colstart[j]);
    }
    spm32t *t = spm32_copy(1, a);
    spm32t *back = spm32_copy(1, t);
    ASSERT_EQ(dense(back), dense(a));
    for (int32_t i = 0; i < t->ncols; ++i) {
      // Each start must equal the end of the column before, which rules out gaps in the transpose.
      if (i > 0) {
        ASSERT_EQ(t->colstart[i], t->colstart[i - 1] + t->colnnz[i - 1]);
      }
      for (int32_t k = 1; k < t->colnnz[i]; ++k)
        ASSERT_LT(spm32_getcolrows(t, i)[k - 1], spm32_getcolrows(t, i)[k]);
    }
    spm32_destroy(&a);
    spm32_destroy(&t);
    spm32_destroy(&back);
  }
}

TEST(Spsymp, DestroyReleasesEveryArray)
{
  sysenvt *env = sysenv_create(1, 10, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  spsympt *p = SYSENV_CALLOC(env, 1, spsympt);
  p->env = env;
  // The loop variable is a reference to the pointer, so the new block is stored in p->arrays
  // itself.
  for (void *&a : p->arrays) a = SYSENV_ALLOC(env, 4, int64_t);
  p->values = SYSENV_ALLOC(env, 4, double);
  spsymp_destroy(&p);
  EXPECT_EQ(p, nullptr);
  // p is null by now; this call and the next, with a null address, must both do nothing.
  spsymp_destroy(&p);
  spsymp_destroy(nullptr);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

}  // namespace
