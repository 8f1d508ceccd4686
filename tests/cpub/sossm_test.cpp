// Store of sparse symmetric matrices: growth, records, clone, clear, and the
// packed inner product and update.
#include "cpub/sossm.h"

#include "cpub/memman.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test an empty store on its own environment. The environment is declared first, so it
// is released after TearDown has destroyed the store and its scratch buffer.
class Sossm : public ::testing::Test {
protected:
  void SetUp() override
  {
    env = make_test_env();
    // A fatal failure here skips the test body, so the tests may rely on the environment and the
    // store.
    ASSERT_TRUE(env);
    scratch = bufenv_create(env.get(), 64, 0);
    store = sossm_create(env.get(), scratch);
    ASSERT_NE(store, nullptr);
  }
  void TearDown() override
  {
    // The store goes before the buffer it was created with, and destroying it must also reset the
    // caller's pointer.
    sossm_destroy(&store);
    EXPECT_EQ(store, nullptr);
    bufenv_destroy(&scratch);
  }
  // The matrix [[1, 3], [3, 2]] as lower-triangle triplets.
  int64_t appendsample()
  {
    // The off-diagonal 3 is given once, at (1, 0); its mirror image is implied.
    const int32_t rows[] = {0, 1, 1}, cols[] = {0, 0, 1};
    const double values[] = {1, 3, 2};
    int64_t index = -1;
    // This has to be an EXPECT, because the ASSERT macros need a function that returns void. On
    // failure the caller may get -1.
    EXPECT_EQ(sossm_append(store, 2, 3, rows, cols, values, &index), SOSSM_OK);
    return index;
  }

  TestEnv env;
  bufenv *scratch = nullptr;
  sossm *store = nullptr;
};

TEST_F(Sossm, GrowsTo512ThenDoubles)
{
  // A new store owns no arrays; the first append creates them.
  EXPECT_EQ(store->capacity, 0);
  EXPECT_EQ(store->store, nullptr);
  // 513 is one more than the first capacity, so the last append forces exactly one doubling.
  for (int64_t k = 0; k < 513; ++k) {
    const int32_t row = 0;
    const double value = static_cast<double>(k);
    int64_t index = -1;
    ASSERT_EQ(sossm_append(store, 1, 1, &row, &row, &value, &index), SOSSM_OK);
    ASSERT_EQ(index, k);
    if (k == 0) {
      EXPECT_EQ(store->capacity, 512);
      EXPECT_NE(store->store, nullptr);
    }
  }
  EXPECT_EQ(store->capacity, 1024);
  EXPECT_EQ(sossm_getnum(store), 513);
  double value = 0;
  // Matrix 400 was stored before the arrays grew, so reading it back shows that the move kept the
  // contents. Outputs passed as null are left out.
  sossm_get(store, 400, nullptr, nullptr, nullptr, &value);
  EXPECT_EQ(value, 400.0);
}

TEST_F(Sossm, RecordsReadBack)
{
  const int64_t k = appendsample();
  EXPECT_EQ(k, 0);
  EXPECT_EQ(sossm_getdim(store, k), 2);
  EXPECT_EQ(sossm_getnnz(store, k), 3);
  // A freshly appended matrix has the status 'E'.
  EXPECT_TRUE(sossm_hasstatus(store, k, 'E'));
  EXPECT_FALSE(sossm_hasstatus(store, k, 'X'));
  int64_t nz = 0;
  std::vector<int32_t> rows(3), cols(3);
  std::vector<double> values(3);
  sossm_get(store, k, &nz, rows.data(), cols.data(), values.data());
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(cols, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(values, (std::vector<double>{1, 3, 2}));
  sossm_get(store, k, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Sossm, PackedProductAndUpdate)
{
  const int64_t k = appendsample();
  struct Case {
    std::vector<double> x;
    double dot;
  } cases[] = {{{1, 1, 1}, 9}, {{1, 0, 1}, 3}, {{0, 0, 0}, 0}, {{0, 1, 0}, 6}};
  // Off-diagonal entries count twice, for both triangles: x = {1, 1, 1} gives 1 + 2 * 3 + 2 = 9
  // and {0, 1, 0} gives 6.
  for (const Case &c : cases) {
    double result = -1;
    EXPECT_EQ(sossm_dotpacked(store, k, c.x.data(), &result), SOSSM_OK);
    EXPECT_EQ(result, c.dot);
  }
  std::vector<double> x = {1, 1, 1};
  // The update adds an off-diagonal entry once, unlike the product: {1 + 1, 1 + 3, 1 + 2}. With
  // factor -2 the next call gives {2 - 2, 4 - 6, 3 - 4}.
  EXPECT_EQ(sossm_axpypacked(store, k, 1.0, x.data()), SOSSM_OK);
  EXPECT_EQ(x, (std::vector<double>{2, 4, 3}));
  EXPECT_EQ(sossm_axpypacked(store, k, -2.0, x.data()), SOSSM_OK);
  EXPECT_EQ(x, (std::vector<double>{0, -2, -1}));

  // A matrix without entries: product 0, update changes nothing.
  int64_t empty = -1;
  ASSERT_EQ(sossm_append(store, 2, 0, nullptr, nullptr, nullptr, &empty), SOSSM_OK);
  // Starting at -1 shows that the product writes 0 rather than leaving the output alone.
  double result = -1;
  EXPECT_EQ(sossm_dotpacked(store, empty, x.data(), &result), SOSSM_OK);
  EXPECT_EQ(result, 0.0);
  EXPECT_EQ(sossm_axpypacked(store, empty, 5.0, x.data()), SOSSM_OK);
  EXPECT_EQ(x, (std::vector<double>{0, -2, -1}));
}

TEST_F(Sossm, CloneAndClear)
{
  // Cloning an empty store must work and, like a new store, yields one without a block store.
  sossm *copy = sossm_clone(env.get(), scratch, store);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 0);
  EXPECT_EQ(copy->store, nullptr);
  sossm_destroy(&copy);

  appendsample();
  appendsample();
  copy = sossm_clone(env.get(), scratch, store);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(sossm_getnum(copy), 2);
  // The copy has a block store of its own, so growing or destroying it cannot disturb the
  // original.
  EXPECT_NE(copy->store, store->store);
  double dot = 0;
  const double x[] = {1, 1, 1};
  EXPECT_EQ(sossm_dotpacked(copy, 1, x, &dot), SOSSM_OK);
  EXPECT_EQ(dot, 9.0);
  int64_t index = -1;
  const int32_t row = 0;
  const double value = 4;
  // The copy continues numbering after the two cloned matrices, while the original still counts 2.
  ASSERT_EQ(sossm_append(copy, 1, 1, &row, &row, &value, &index), SOSSM_OK);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(sossm_getnum(store), 2);
  sossm_destroy(&copy);

  sossm_clear(store);
  EXPECT_EQ(sossm_getnum(store), 0);
  EXPECT_EQ(store->store, nullptr);
  // After a clear the store is usable at once and numbers from 0 again.
  EXPECT_EQ(appendsample(), 0);
}

// Every allocation refused from some point on (the memory manager's limit):
// the first append cannot make the arrays, a later one cannot extend the
// block store; either way the store is left as it was.
TEST(SossmSpace, OutOfSpaceLeavesTheStoreAsItWas)
{
  // The debug settings and the limit belong to this test alone, so it builds its own environment
  // instead of using the fixture.
  TestEnv env(sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
  bufenv *b = bufenv_create(env.get(), 64, 0);
  sossm *s = sossm_create(env.get(), b);
  ASSERT_NE(s, nullptr);
  const int32_t row = 0;
  const double value = 1;
  int64_t index = -1;
  // The limit is set after creation, so that the refusal hits the append and not the setup.
  env->mm->alloclimit = 0;
  EXPECT_EQ(sossm_append(s, 1, 1, &row, &row, &value, &index), SOSSM_SPACE);
  EXPECT_EQ(sossm_getnum(s), 0);
  EXPECT_EQ(s->capacity, 0);
  env->mm->alloclimit = -1;
  // The same append now succeeds, so the refused one left nothing behind that blocks a retry.
  ASSERT_EQ(sossm_append(s, 1, 1, &row, &row, &value, &index), SOSSM_OK);

  const int64_t nz = 10000;  // more than one block of the block store
  // All entries lie at (0, 0) of a 1 by 1 matrix; their number matters here, not their positions.
  std::vector<int32_t> rows(nz, 0);
  std::vector<double> values(nz, 1.0);
  env->mm->alloclimit = 0;
  EXPECT_EQ(sossm_append(s, 1, nz, rows.data(), rows.data(), values.data(), &index), SOSSM_SPACE);
  EXPECT_EQ(sossm_getnum(s), 1);
  double dot = 0;
  const double x[] = {2.0};
  env->mm->alloclimit = -1;
  // The first matrix must still be readable after the failed append: 1 * 2 = 2.
  EXPECT_EQ(sossm_dotpacked(s, 0, x, &dot), SOSSM_OK);
  EXPECT_EQ(dot, 2.0);
  sossm_destroy(&s);
  bufenv_destroy(&b);
}

}  // namespace
