// Names of a task's items through the exported functions: buffer rules,
// lookups with their lazily built index, duplicate refusal, names following
// removals and appends, growth of the packed text, the analysis for the file
// formats, and the generic names of the writers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cpub/hashtabl.h"
#include "data_fixture.h"
#include "zolma/zolmanam.h"

namespace {

class Names : public DataTest {
protected:
  // Lookup of a constraint name: (found, index, code).
  struct found {
    int32_t asgn, index, code;
  };
  found lookupcon(const char *name)
  {
    found f{-1, -1, 0};
    f.code = ZLM_getconnameindex(task, name, &f.asgn, &f.index);
    return f;
  }
};

TEST_F(Names, NewTaskHasEmptyNames)
{
  addcons(2, false);
  int32_t len = -1;
  EXPECT_EQ(ZLM_getmaxnamelen(task, &len), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(conname(1), "");
  char buffer[8] = "junk";
  EXPECT_EQ(ZLM_gettaskname(task, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ZLM_getobjname(task, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(Names, BufferMustHoldTheNameAndItsTerminator)
{
  addvars(1, false);
  ASSERT_EQ(ZLM_putvarname(task, 0, "abc"), 0);
  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(ZLM_getvarname(task, 0, 3, buffer), ZLM_RES_ERR_NAME_MAX_LEN);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(message(),
            "A name('abc') of length 3 is longer than the buffer of length 3 that is supposed to "
            "hold it.\n");
  EXPECT_EQ(ZLM_getvarname(task, 0, 4, buffer), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(ZLM_getvarname(task, 0, 4, nullptr), 0);
  int32_t len = 0;
  EXPECT_EQ(ZLM_getvarnamelen(task, 0, &len), 0);
  EXPECT_EQ(len, 3);

  // Index faults come first, with the index as passed.
  EXPECT_EQ(ZLM_putvarname(task, -1, "y"), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(message(), "The index value -1 occurring in argument 'j' is too small.\n");
  EXPECT_EQ(ZLM_getvarname(task, 1, 4, buffer), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_getconnamelen(task, 0, &len), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  // Classes without items here: domains report their own index code.
  EXPECT_EQ(ZLM_putdomainname(task, 0, "d"), ZLM_RES_ERR_DOMAIN_INVALID_INDEX);
  EXPECT_EQ(message(), "The domain index '0' is invalid. It should belong to the range [0,0[.\n");
  EXPECT_EQ(ZLM_getaccname(task, 0, 4, buffer), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
}

TEST_F(Names, LookupFindsItemsAndRefusesTheEmptyName)
{
  addcons(3);
  const found hit = lookupcon("c1");
  EXPECT_EQ(hit.code, 0);
  EXPECT_EQ(hit.asgn, 1);
  EXPECT_EQ(hit.index, 1);
  const found miss = lookupcon("c9");
  EXPECT_EQ(miss.code, 0);
  EXPECT_EQ(miss.asgn, 0);
  EXPECT_EQ(miss.index, 3);
  EXPECT_EQ(lookupcon("").code, ZLM_RES_ERR_BLANK_NAME);
  EXPECT_EQ(message(), "An all blank name has been specified.\n");
}

TEST_F(Names, DuplicatesBlockTheIndexUntilResolved)
{
  addcons(2, false);
  ASSERT_EQ(ZLM_putconname(task, 0, "a"), 0);
  ASSERT_EQ(ZLM_putconname(task, 1, "a"), 0);
  const found dup = lookupcon("a");
  EXPECT_EQ(dup.code, ZLM_RES_ERR_DUPLICATE_CONSTRAINT_NAMES);
  EXPECT_EQ(dup.asgn, 0);
  EXPECT_EQ(dup.index, 2);
  EXPECT_EQ(message(), "Constraint number 1 and 0 is given the same name 'a'.\n");
  ASSERT_EQ(ZLM_putconname(task, 1, "b"), 0);
  EXPECT_EQ(lookupcon("b").index, 1);
}

// Names sharing prefixes: the pair is found where both names end.
TEST_F(Names, DuplicateSearchSeparatesSharedPrefixes)
{
  addvars(4, false);
  const char *names[] = {"ab", "a", "abc", "ab"};
  for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ZLM_putvarname(task, j, names[j]), 0);
  int64_t first = 0, second = 0;
  ASSERT_EQ(zolmanam_findduplicate(task, ZOLMANAM_VAR, &first, &second), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);
  ASSERT_EQ(ZLM_putvarname(task, 3, "abd"), 0);
  ASSERT_EQ(zolmanam_findduplicate(task, ZOLMANAM_VAR, &first, &second), 0);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 4);
}

TEST_F(Names, IndexedPutRefusesAnotherItemsName)
{
  addcons(2);
  ASSERT_EQ(lookupcon("c0").code, 0);  // builds the index
  EXPECT_EQ(ZLM_putconname(task, 1, "c0"), ZLM_RES_ERR_DUP_NAME);
  EXPECT_EQ(message(), "Name 'c0' is already assigned for an item .\n");
  EXPECT_EQ(conname(1), "c1");
  EXPECT_EQ(lookupcon("c1").index, 1);
  EXPECT_EQ(ZLM_putconname(task, 0, "c0"), 0);
  // A longer name moves the item in the index; the old name is free again.
  ASSERT_EQ(ZLM_putconname(task, 1, "longer"), 0);
  EXPECT_EQ(lookupcon("longer").index, 1);
  EXPECT_EQ(lookupcon("c1").asgn, 0);
}

TEST_F(Names, RemovalAndAppendCarryTheNames)
{
  addcons(4);
  ASSERT_EQ(lookupcon("c3").index, 3);
  const int32_t gone[] = {0, 2};
  ASSERT_EQ(ZLM_removecons(task, 2, gone), 0);
  EXPECT_EQ(conname(0), "c1");
  EXPECT_EQ(conname(1), "c3");
  const found hit = lookupcon("c3");
  EXPECT_EQ(hit.asgn, 1);
  EXPECT_EQ(hit.index, 1);
  EXPECT_EQ(lookupcon("c2").asgn, 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  EXPECT_EQ(conname(2), "");
  EXPECT_EQ(conname(3), "");
}

// Appends carry the index without putting it in force: the puts that name
// the new items are plain (a duplicate is taken, and the next lookup reports
// it as before), a lookup puts the index back in force, and the index is not
// rebuilt on the way (reading a file appends and looks up item by item).
TEST_F(Names, AppendsCarryTheIndexWithPlainPuts)
{
  addcons(2);
  ASSERT_EQ(lookupcon("c0").index, 0);
  const hashtablt *built = task->names.index[ZOLMANAM_CON];
  ASSERT_NE(built, nullptr);
  int32_t rebuilt = 0;
  for (int32_t i = 2; i < 40; ++i) {
    const int32_t capacity = task->maxnumcon;
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconname(task, i, ("c" + std::to_string(i)).c_str()), 0);
    const found hit = lookupcon(("c" + std::to_string(i)).c_str());
    EXPECT_EQ(hit.asgn, 1);
    EXPECT_EQ(hit.index, i);
    if (task->maxnumcon == capacity) {
      EXPECT_EQ(task->names.index[ZOLMANAM_CON], built);
    } else {
      ++rebuilt;  // a capacity change discards the index
      built = task->names.index[ZOLMANAM_CON];
    }
  }
  EXPECT_LE(rebuilt, 6);  // the capacity grows geometrically
  std::vector<int32_t> tail(35);
  for (int32_t k = 0; k < 35; ++k) tail[k] = 5 + k;
  ASSERT_EQ(ZLM_removecons(task, 35, tail.data()), 0);
  // Renaming a carried item moves it in the index.
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconname(task, 4, "renamed"), 0);
  EXPECT_EQ(lookupcon("c4").asgn, 0);
  EXPECT_EQ(lookupcon("renamed").index, 4);
  // In force again: another item's name is refused.
  EXPECT_EQ(ZLM_putconname(task, 5, "c0"), ZLM_RES_ERR_DUP_NAME);
  // Carried again: the duplicate is taken, and the lookup finds the pair.
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconname(task, 6, "c1"), 0);
  const found dup = lookupcon("c1");
  EXPECT_EQ(dup.code, ZLM_RES_ERR_DUPLICATE_CONSTRAINT_NAMES);
  EXPECT_EQ(message(), "Constraint number 1 and 6 is given the same name 'c1'.\n");
  ASSERT_EQ(ZLM_putconname(task, 6, "c6"), 0);
  EXPECT_EQ(lookupcon("c6").index, 6);
  EXPECT_EQ(lookupcon("c1").index, 1);
}

// A fresh item named in one step: the index is built on the way, a name
// another item holds is left to it (the item stays unnamed), and the index
// is in force afterwards, as after a lookup, also across a class growth.
TEST_F(Names, FreshItemsAreNamedUnlessTheNameIsHeld)
{
  addcons(1);  // "c0"
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  int64_t holder = 7;
  ASSERT_EQ(zolmanam_putfresh(task, ZOLMANAM_CON, 1, "fresh", &holder), 0);
  EXPECT_EQ(holder, -1);
  EXPECT_EQ(conname(1), "fresh");
  ASSERT_EQ(zolmanam_putfresh(task, ZOLMANAM_CON, 2, "c0", &holder), 0);
  EXPECT_EQ(holder, 0);
  EXPECT_EQ(conname(2), "");
  EXPECT_EQ(zolmanam_putfresh(task, ZOLMANAM_CON, 2, "", &holder), ZLM_RES_ERR_BLANK_NAME);
  EXPECT_EQ(ZLM_putconname(task, 2, "fresh"), ZLM_RES_ERR_DUP_NAME);  // in force
  for (int32_t i = 3; i < 300; ++i) {
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const std::string name = "a_long_constraint_name_" + std::to_string(i);
    ASSERT_EQ(zolmanam_putfresh(task, ZOLMANAM_CON, i, name.c_str(), &holder), 0);
    ASSERT_EQ(holder, -1);
  }
  ASSERT_EQ(zolmanam_putfresh(task, ZOLMANAM_CON, 2, "a_long_constraint_name_299", &holder), 0);
  EXPECT_EQ(holder, 299);
  for (int32_t i = 3; i < 300; i += 37)
    EXPECT_EQ(lookupcon(("a_long_constraint_name_" + std::to_string(i)).c_str()).index, i);
  EXPECT_EQ(lookupcon("fresh").index, 1);
}

// Ever longer names on one item: the text grows with compaction, so its
// size stays within a small multiple of the live names.
TEST_F(Names, GrowthKeepsNamesAndBoundsTheText)
{
  addcons(1, false);
  addvars(1, false);
  ASSERT_EQ(ZLM_putvarname(task, 0, "fixed"), 0);
  std::string name;
  for (int32_t k = 0; k < 300; ++k) {
    name += static_cast<char>('a' + k % 26);
    ASSERT_EQ(ZLM_putconname(task, 0, name.c_str()), 0);
  }
  EXPECT_EQ(conname(0), name);
  EXPECT_EQ(varname(0), "fixed");
  EXPECT_LE(task->names.capacity, 4 * (300 + 7) + 16);
  int32_t len = 0;
  ASSERT_EQ(ZLM_getmaxnamelen(task, &len), 0);
  EXPECT_EQ(len, 300);
}

TEST_F(Names, TaskAndObjectiveNames)
{
  char buffer[8];
  ASSERT_EQ(ZLM_puttaskname(task, nullptr), 0);
  EXPECT_EQ(ZLM_gettaskname(task, 0, buffer), ZLM_RES_ERR_MAX_LEN_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_gettaskname(task, 5, buffer), 0);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(ZLM_puttaskname(task, "abc"), 0);
  EXPECT_EQ(ZLM_gettaskname(task, 3, buffer), ZLM_RES_ERR_MAX_LEN_IS_TOO_SMALL);
  EXPECT_EQ(message(), "3 specified by 'maxlen' is too small.\n");
  EXPECT_EQ(ZLM_gettaskname(task, 4, buffer), 0);
  EXPECT_STREQ(buffer, "abc");

  ASSERT_EQ(ZLM_putobjname(task, "profit"), 0);
  int32_t len = 0;
  EXPECT_EQ(ZLM_getobjnamelen(task, &len), 0);
  EXPECT_EQ(len, 6);
  EXPECT_EQ(ZLM_getobjname(task, 6, buffer), ZLM_RES_ERR_MAX_LEN_IS_TOO_SMALL);
  EXPECT_EQ(ZLM_getobjname(task, 7, buffer), 0);
  EXPECT_STREQ(buffer, "profit");
  EXPECT_EQ(ZLM_getmaxnamelen(task, &len), 0);
  EXPECT_EQ(len, 6);
}

TEST_F(Names, AnalysisForTheFileFormats)
{
  addcons(1, false);
  addvars(1, false);
  struct row {
    int32_t nametype;
    const char *obj, *con, *var;
    ZLMrescodee code;
  } rows[] = {
      {ZLM_NAME_TYPE_LP, "", "a_b.c!", "", 0},
      {ZLM_NAME_TYPE_LP, "", "1x", "", ZLM_RES_ERR_INVALID_CON_NAME},
      {ZLM_NAME_TYPE_LP, "", "a+b", "", ZLM_RES_ERR_INVALID_CON_NAME},
      {ZLM_NAME_TYPE_LP, "o:", "c", "x", ZLM_RES_ERR_INVALID_OBJ_NAME},
      {ZLM_NAME_TYPE_LP, "o", "c", "x\xc3\xa9", ZLM_RES_ERR_INVALID_VAR_NAME},
      {ZLM_NAME_TYPE_MPS, "", "c", "x", ZLM_RES_ERR_INVALID_OBJ_NAME},
      {ZLM_NAME_TYPE_MPS, "o", "c", "x 1", ZLM_RES_ERR_INVALID_VAR_NAME},
      {ZLM_NAME_TYPE_MPS, "o", "c+1", "x", 0},
      {ZLM_NAME_TYPE_GEN, "", "", "", 0},
  };
  for (const row &r : rows) {
    ASSERT_EQ(ZLM_putobjname(task, r.obj), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, r.con), 0);
    ASSERT_EQ(ZLM_putvarname(task, 0, r.var), 0);
    EXPECT_EQ(ZLM_analyzenames(task, ZLM_STREAM_LOG, r.nametype), r.code)
        << r.nametype << " " << r.obj << "|" << r.con << "|" << r.var;
  }
  EXPECT_EQ(message(), "'x 1' is an invalid name for variable number 0.\n");
}

TEST_F(Names, GenericNamesOfTheWriters)
{
  addcons(1);
  addvars(1);
  ASSERT_EQ(ZLM_appendbarvars(task, 3, std::array<int32_t, 3>{1, 1, 1}.data()), 0);
  char buffer[16];
  EXPECT_EQ(zolmanam_conname_gen(task, 1, 0, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "C1");
  EXPECT_EQ(zolmanam_barvarname_gen(task, 1, 2, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "BARX3");
  EXPECT_EQ(zolmanam_conname_gen(task, 1, 0, 2, buffer), 0);
  EXPECT_STREQ(buffer, "C");
  EXPECT_EQ(zolmanam_varname_gen(task, 0, 0, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "x0");
  EXPECT_EQ(zolmanam_objname_gen(task, 1, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "OBJ");
  EXPECT_EQ(zolmanam_allvalid(task, 0, nullptr), 0);  // matrix variables unnamed
  const int32_t linear[] = {ZOLMANAM_CON, ZOLMANAM_VAR, 99};
  EXPECT_EQ(zolmanam_allvalid(task, 0, linear), 1);
  EXPECT_EQ(zolmanam_allvalid(task, 1, linear), 0);  // empty objective name
}

}  // namespace
