// The basis object: reuse of the factorization, refactoring after a change
// of a basic column, demotion of surplus basic keys, and the norm estimate
// of the basis itself.
#include <gtest/gtest.h>

#include <vector>

#include "columns.h"
#include "cpub/spmat.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "zolma.h"

namespace {

// Checks how the basis object turns status keys into a factored basis, and how the norm estimate
// treats logical and structural columns. Each fixture test builds a three-row matrix and key
// vectors, then passes them through factor() to one bsimplex object that lives for the whole test.
// Successive calls therefore see the factorization left by the call before, and their order
// matters. The norm test needs only an environment and a heading.
class BasisObject : public ::testing::Test {
protected:
  void SetUp() override
  {
    simplex_default_settings(&settings);
    object = bsimplex_create(env.get(), &settings, 3);
    ASSERT_NE(object, nullptr);
  }
  // Runs before the fixture's members are destroyed, so the object is freed while env still
  // exists.
  void TearDown() override { bsimplex_free(&object); }

  // Both key vectors are passed as writable data, so a demotion shows up in the caller's skc or
  // skx. Work space is sized from the keys: with three rows and three columns, six integers and
  // three doubles.
  int32_t factor(int32_t level, int32_t demote, const spmatt *a, std::vector<int32_t> &skc,
                 std::vector<int32_t> &skx, int32_t *bnumcon)
  {
    std::vector<int32_t> iwork(skc.size() + skx.size(), 0);
    std::vector<double> dwork(std::max(skc.size(), skx.size()), 0.0);
    bsimplex_factorin in;
    in.luverify = level;
    in.demote = demote;
    in.newmaxdim = 3;
    in.m = 3;
    in.n = static_cast<int32_t>(skx.size());
    in.a = a;
    in.skc = skc.data();
    in.skx = skx.data();
    in.isz = static_cast<int64_t>(iwork.size());
    in.iwork = iwork.data();
    in.dsz = static_cast<int64_t>(dwork.size());
    in.dwork = dwork.data();
    return bsimplex_factor_basis(object, &in, bnumcon, nullptr, nullptr);
  }
  int32_t factorizations() const { return ludat_getworkcounters(object->lu)->numfactor; }

  TestEnv env = make_test_env();
  simplexparamt settings;
  bsimplext *object = nullptr;
};

TEST_F(BasisObject, ReusesTheFactorizationUntilABasicColumnChanges)
{
  Columns cols(env.get(), 3, {{{0, 2.0}, {1, 1.0}}, {{1, 3.0}}, {{2, 1.0}}});
  std::vector<int32_t> skc = {ZLM_SK_LOW, ZLM_SK_LOW, ZLM_SK_BAS};
  std::vector<int32_t> skx = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_LOW};
  int32_t count = 0;
  ASSERT_EQ(factor(2, 0, cols.a, skc, skx, &count), 0);
  EXPECT_EQ(count, 3);
  const int32_t first = factorizations();
  ASSERT_EQ(factor(2, 0, cols.a, skc, skx, &count), 0);
  EXPECT_EQ(factorizations(), first);  // nothing changed: no refactoring

  // cols.a lies over this vector, so the write changes the matrix in place. Entry 1 is row 1 of
  // column 0.
  cols.value[1] = 1.5;  // one value of a basic structural column
  ASSERT_EQ(factor(1, 0, cols.a, skc, skx, &count), 0);
  EXPECT_FALSE(ludat_isfactored(object->lu));  // level 1 only checks
  ASSERT_EQ(factor(2, 0, cols.a, skc, skx, &count), 0);
  EXPECT_TRUE(ludat_isfactored(object->lu));
  EXPECT_EQ(factorizations(), first + 1);
}

TEST_F(BasisObject, SurplusAndMissingBasicKeys)
{
  Columns cols(env.get(), 3, {{{0, 1.0}}, {{2, 1.0}}, {{1, 1.0}}});
  // Four basic keys for three positions: the last in scan order is surplus.
  std::vector<int32_t> skc = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_LOW};
  std::vector<int32_t> skx = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_BAS};
  int32_t count = 0;
  EXPECT_EQ(factor(0, 0, cols.a, skc, skx, &count), BSIMPLEX_SURPLUS);
  // Scanning rows before columns gives logicals 0 and 1, then columns 1 and 2. Column 2 is the
  // fourth and loses its key; the other three cover rows 0, 1 and 2.
  EXPECT_EQ(factor(2, 1, cols.a, skc, skx, &count), 0);
  EXPECT_EQ(skx[2], ZLM_SK_SUPBAS);
  EXPECT_EQ(count, 3);

  // Two basic keys for three positions: singular.
  std::vector<int32_t> few = {ZLM_SK_BAS, ZLM_SK_LOW, ZLM_SK_LOW};
  std::vector<int32_t> fewx = {ZLM_SK_LOW, ZLM_SK_BAS, ZLM_SK_LOW};
  // Logical 0 covers row 0 and column 1 covers row 2, which leaves row 1 without a basic item.
  EXPECT_EQ(factor(2, 0, cols.a, few, fewx, &count), BSIMPLEX_SINGULAR);
  EXPECT_EQ(count, 2);
}

TEST(BasisNorm, AllLogicalAndTwoByTwoExamples)
{
  TestEnv env = make_test_env();
  Columns cols(env.get(), 2, {{{0, 2.0}, {1, -3.0}}});
  std::vector<double> y(2), x(4);
  double estimate = -1;
  const int32_t logical[] = {0, 1};
  ASSERT_EQ(bsimplex_basis_norm(env.get(), 2, cols.a, logical, &estimate, y.data(), 4, x.data()), 0);
  EXPECT_EQ(estimate, 1.0);
  const int32_t mixed[] = {2, 1};  // the structural, then the logical of row 1
  ASSERT_EQ(bsimplex_basis_norm(env.get(), 2, cols.a, mixed, &estimate, y.data(), 4, x.data()), 0);
  // The largest absolute column sum: |2| + |-3| = 5 for the structural against 1 for the logical.
  // The largest row sum would be 3 + 1 = 4.
  EXPECT_EQ(estimate, 5.0);
  ASSERT_EQ(bsimplex_basis_norm(env.get(), 0, cols.a, mixed, &estimate, y.data(), 4, x.data()), 0);
  EXPECT_EQ(estimate, 0.0);
}

}  // namespace
