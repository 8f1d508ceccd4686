// The name tables of the OPF and PTF readers: names are numbered in the
// order of their first occurrence, found again after every growth of the
// bucket array, and names that differ in their last characters only (as
// in real models) stay apart; empty names are items of their own.
#include "cpub/test_env.h"
#include "zolma/formats/zolmanametable.h"
#include "zolma/formats/zolmaropf.h"
#include "zolma/formats/zolmarptf.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Names such as "FLO01A2": a fixed stem and a few varying trailing
// characters, drawn with repetitions.
std::vector<std::string> modelnames(int count)
{
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::mt19937 rng(7);
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    const uint32_t v = rng() % 6000;
    names.push_back(std::string("FLO") + digits[v / 1296 % 36] + digits[v / 36 % 36] +
                    digits[v % 36]);
  }
  return names;
}

TEST(ReaderNameTables, OpfNumbersNamesInOrderOfFirstOccurrence)
{
  TestEnv env = make_test_env();
  ropf_name_table table(env.get());
  std::map<std::string, int64_t> want;
  int64_t next = 0;
  for (const std::string &name : modelnames(20000)) {
    bool isnew = false;
    const int64_t i = ropf_name_table_intern(table, name, &isnew);
    const auto [it, fresh] = want.emplace(name, next);
    ASSERT_EQ(isnew, fresh) << name;
    ASSERT_EQ(i, it->second) << name;
    if (fresh) ++next;
    if (next % 1000 == 0) {
      // An unnamed item between named ones is never found.
      ropf_name_table_add_unnamed(table);
      ++next;
    }
  }
  ASSERT_GT(want.size(), 1000u);  // the bucket array has grown several times
  for (const auto &[name, i] : want) {
    EXPECT_EQ(ropf_name_table_find(table, name), i);
    EXPECT_EQ(table.name(i), name);
  }
  EXPECT_EQ(ropf_name_table_find(table, "FLO"), -1);
  EXPECT_EQ(ropf_name_table_find(table, ""), -1);
  bool isnew = false;
  const int64_t a = ropf_name_table_intern(table, "", &isnew);
  EXPECT_TRUE(isnew);
  EXPECT_NE(ropf_name_table_intern(table, "", &isnew), a);
}

TEST(ReaderNameTables, PtfFindsEveryKeyAfterGrowth)
{
  TestEnv env = make_test_env();
  ZLM::ptf::nameidmap<int64_t> map(env.get(), 128, 1, -1);
  std::map<std::pair<std::string, std::string>, int64_t> want;
  int64_t count = 0;
  const std::vector<std::string> names = modelnames(20000);
  for (size_t k = 0; k < names.size(); ++k) {
    // The same name with and without an id are different keys.
    const std::string id = k % 3 == 0 ? "7" : "";
    const int64_t i = map.index_of(names[k], id);
    const auto [it, fresh] = want.emplace(std::pair(names[k], id), count);
    ASSERT_EQ(i, it->second) << names[k] << "@" << id;
    if (fresh) ++count;
    if (k % 997 == 0) count = map.add_anonymous_values(1) + 1;
  }
  ASSERT_GT(want.size(), 1000u);
  for (const auto &[key, i] : want) {
    const auto [found, present] = map.find(key.first, key.second);
    EXPECT_TRUE(present) << key.first;
    EXPECT_EQ(found, i);
    EXPECT_EQ(map.name_of(i), key.first);
  }
  EXPECT_FALSE(map.find("FLO", "").second);
  EXPECT_FALSE(map.find("", "").second);
}

// Lookups in the order the names were added take the shortcut past the
// slots; the shortcut must give what the slots give in every order of
// lookup, skip over items added as not findable (a second item of a name
// that an earlier one holds, an empty name), and stay right across growths.
TEST(ReaderNameTables, LookupsInAddedOrderFindWhatTheSlotsFind)
{
  TestEnv env = make_test_env();
  zolmafmt_names table(env.get());
  std::vector<std::string> names;
  std::vector<int32_t> want;  // the findable item of each name
  for (int32_t k = 0; k < 5000; ++k) {
    const std::string name = "x" + std::to_string(k % 1000) + "_" + std::to_string(k / 1000);
    names.push_back(name);
    want.push_back(table.add(name, zolmafmt_names::hash(name), true));
    if (k % 7 == 0) {
      // A second item of the name just added, and an empty name: not found.
      table.add(name, zolmafmt_names::hash(name), false);
      table.add("", zolmafmt_names::hash(""), false);
    }
  }
  const auto find = [&](size_t k) { return table.find(names[k], zolmafmt_names::hash(names[k])); };
  for (size_t k = 0; k < names.size(); ++k) ASSERT_EQ(find(k), want[k]) << names[k];
  for (size_t k = names.size(); k-- > 0;) ASSERT_EQ(find(k), want[k]) << names[k];
  for (size_t s = 0; s < 1000; ++s)
    for (size_t k = s; k < names.size(); k += 1000) ASSERT_EQ(find(k), want[k]) << names[k];
  // A name looked up again right after an in-order lookup: the next item is
  // the unfindable second item of that name, and must be passed over.
  for (size_t k = 7; k < names.size(); k += 7) {
    ASSERT_EQ(find(k - 1), want[k - 1]);
    ASSERT_EQ(find(k), want[k]);
    ASSERT_EQ(find(k), want[k]) << names[k];
  }
  // Runs in order interrupted by misses and by other names.
  for (size_t k = 0; k + 1 < names.size(); k += 2) {
    ASSERT_EQ(find(k), want[k]);
    EXPECT_EQ(table.find("y" + names[k], zolmafmt_names::hash("y" + names[k])), -1);
    ASSERT_EQ(find(k + 1), want[k + 1]);
  }
  EXPECT_EQ(table.find("", zolmafmt_names::hash("")), -1);
}

}  // namespace
