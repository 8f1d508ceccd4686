// Information items by name, their names by index and their counts, and
// the internal accessors that record them.
#include <gtest/gtest.h>

#include <cstring>

#include "task_fixture.h"
#include "zolma/zolmainfo.h"

namespace {

using InfoItems = TaskTest;

// Exercises a task's information items through the public queries: the count of each type, the
// lookup from index to name and back, and values written by the internal accessors. Indexes run
// from 0 to count - 1, so the 134 double and 138 integer items counted in the first test return in
// the second as the last valid index 133 and the first refused index 138. Each test works on the
// fixture's task, and the value test writes before it reads.
TEST_F(InfoItems, CountsPerType)
{
  struct row {
    int32_t type, count;
    ZLMrescodee code;
  } rows[] = {{ZLM_INF_DOU_TYPE, 134, 0},
              {ZLM_INF_INT_TYPE, 138, 0},
              {ZLM_INF_LINT_TYPE, 28, 0},
              {3, 0, ZLM_RES_ERR_INF_TYPE}};
  for (const row &r : rows) {
    // Starting at -1 shows that the refused type 3 sets the count to 0 instead of leaving it
    // alone.
    int32_t n = -1;
    EXPECT_EQ(ZLM_getinfmax(task, r.type, &n), r.code);
    EXPECT_EQ(n, r.count);
  }
  EXPECT_EQ(lastresponse(task).message, "The information type 3 is invalid.\n");
}

TEST_F(InfoItems, NamesAndIndexes)
{
  char name[ZLM_MAX_STR_LEN];
  ASSERT_EQ(ZLM_getinfname(task, ZLM_INF_INT_TYPE, 0, name), 0);
  EXPECT_STREQ(name, "ZLM_IINF_ANA_PRO_NUM_CON");
  EXPECT_EQ(ZLM_getinfname(task, ZLM_INF_INT_TYPE, 138, name), ZLM_RES_ERR_INF_INT_INDEX);
  // An index out of range still overwrites the buffer, with the bare prefix of its type; an
  // unknown type, checked below, leaves it.
  EXPECT_STREQ(name, "ZLM_IINF_");
  ASSERT_EQ(ZLM_getinfname(task, ZLM_INF_DOU_TYPE, 133, name), 0);
  EXPECT_STREQ(name, "ZLM_DINF_WRITE_DATA_TIME");
  std::strcpy(name, "kept");
  EXPECT_EQ(ZLM_getinfname(task, 5, 0, name), ZLM_RES_ERR_INF_TYPE);
  EXPECT_STREQ(name, "kept");

  struct row {
    int32_t type;
    const char *name;
    int32_t index;
    ZLMrescodee code;
  } rows[] = {
      {ZLM_INF_LINT_TYPE, "ZLM_LIINF_SIMPLEX_ITER", 18, 0},
      {ZLM_INF_INT_TYPE, "IINF_INTPNT_ITER", 18, 0},
      {ZLM_INF_DOU_TYPE, "ZLM_DINF_WRITE_DATA_TIME", 133, 0},
      {ZLM_INF_INT_TYPE, "INTPNT_ITER", -1, ZLM_RES_ERR_INF_INT_NAME},
      {ZLM_INF_INT_TYPE, "zlm_iinf_intpnt_iter", -1, ZLM_RES_ERR_INF_INT_NAME},
      {ZLM_INF_DOU_TYPE, "ZLM_IINF_INTPNT_ITER", -1, ZLM_RES_ERR_INF_DOU_NAME},
      {ZLM_INF_LINT_TYPE, "LIINF_", -1, ZLM_RES_ERR_INF_LINT_NAME},
  };
  // The "ZLM_" prefix may be dropped, but not "IINF_", and case counts. A name of another type is
  // refused too.
  for (const row &r : rows) {
    int32_t index = -1;
    EXPECT_EQ(ZLM_getinfindex(task, r.type, r.name, &index), r.code) << r.name;
    EXPECT_EQ(index, r.index) << r.name;
  }
}

TEST_F(InfoItems, ValuesByNameAndIndex)
{
  zolmainfo_putiinf(task, 18, 42);
  // Adding accumulates: 1.5 + 1.0 gives 2.5, which a double holds exactly, so plain equality
  // works.
  zolmainfo_adddinf(task, 52, 1.5);
  zolmainfo_adddinf(task, 52, 1.0);
  zolmainfo_putliinf(task, 27, 7);
  int32_t i = 0;
  double d = 0;
  int64_t l = 0;
  ASSERT_EQ(ZLM_getnaintinf(task, "ZLM_IINF_INTPNT_ITER", &i), 0);
  EXPECT_EQ(i, 42);
  ASSERT_EQ(ZLM_getnadouinf(task, "DINF_OPTIMIZER_TIME", &d), 0);
  EXPECT_EQ(d, 2.5);
  ASSERT_EQ(ZLM_getlintinf(task, 27, &l), 0);
  EXPECT_EQ(l, 7);

  // Unknown names and indexes leave the output alone.
  i = -5;
  EXPECT_EQ(ZLM_getnaintinf(task, "INTPNT_ITER", &i), ZLM_RES_ERR_INF_INT_NAME);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(lastresponse(task).message, "The  integer information name 'INTPNT_ITER' is invalid.\n");
  d = -5;
  EXPECT_EQ(ZLM_getdouinf(task, -1, &d), ZLM_RES_ERR_INF_DOU_INDEX);
  EXPECT_EQ(d, -5);

  // Emptying the task zeroes every item.
  zolmainfo_putiinfprivate(task, 168, 3);
  // Index 168 lies beyond the 138 public integer items, so the reset has to cover the private ones
  // as well.
  ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(ZLM_getintinf(task, 18, &i), 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(zolmainfo_getiinfprivate(task, 168), 0);
  EXPECT_EQ(ZLM_getnadouinf(nullptr, "DINF_OPTIMIZER_TIME", &d), ZLM_RES_ERR_NULL_TASK);
}

}  // namespace
