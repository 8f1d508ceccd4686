#include "cpub/hashtabl.h"
#include "cpub/memman.h"
#include "cpub/sysenv.h"

#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Names of items kept in one text pool with an offset per item.
struct Names {
  std::string pool;
  std::vector<int64_t> offsets;

  int32_t add(const std::string &name)
  {
    offsets.push_back(static_cast<int64_t>(pool.size()));
    pool += name;
    pool.push_back('\0');
    return static_cast<int32_t>(offsets.size() - 1);
  }
};

struct TableDeleter {
  void operator()(hashtablt *t) const { hashtabl_destroy(&t); }
};
using Table = std::unique_ptr<hashtablt, TableDeleter>;

int32_t insert(hashtablt *t, const Names &n, int32_t k)
{
  return hashtabl_insert(t, n.offsets.data(), n.pool.data(), k);
}
int32_t remove(hashtablt *t, const Names &n, int32_t k)
{
  return hashtabl_remove(t, n.offsets.data(), n.pool.data(), k);
}
int32_t lookup(const hashtablt *t, const Names &n, const char *name, int32_t *item)
{
  return hashtabl_lookup(t, n.offsets.data(), n.pool.data(), name, item);
}

TEST(Hashtabl, SlotCountIsAPowerOfTwoAboveTwiceTheCapacity)
{
  TestEnv env = make_test_env();
  struct Case {
    int64_t capacity, factor, slots;
  } cases[] = {{0, 1, 4}, {1, 1, 4}, {3, 1, 8}, {4, 1, 8}, {5, 2, 32}, {1000, 1, 2048}};
  for (const Case &c : cases) {
    Table t(hashtabl_create(env.get(), c.capacity, c.factor));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nslots, c.slots) << c.capacity << " x " << c.factor;
    EXPECT_EQ(t->mask, c.slots - 1);
  }
  // Items are 32-bit numbers: a larger capacity is refused before any
  // allocation.
  EXPECT_EQ(hashtabl_create(env.get(), int64_t{INT32_MAX} + 1, 1), nullptr);
}

TEST(Hashtabl, NamesAreHeldOnceAndItemsOutOfRangeRefused)
{
  TestEnv env = make_test_env();
  Names n;
  n.add("x1");
  n.add("y");
  n.add("x1");
  n.add("");
  n.add("z");
  Table t(hashtabl_create(env.get(), 4, 1));
  EXPECT_EQ(insert(t.get(), n, 0), 1);
  EXPECT_EQ(insert(t.get(), n, 2), 0);  // same name as item 0
  EXPECT_EQ(insert(t.get(), n, 0), 0);
  EXPECT_EQ(insert(t.get(), n, 1), 1);
  EXPECT_EQ(insert(t.get(), n, 3), 1);  // the empty name is an ordinary name
  EXPECT_EQ(insert(t.get(), n, 4), 0);  // beyond the capacity
  EXPECT_EQ(insert(t.get(), n, -1), 0);

  int32_t item = -7;
  EXPECT_EQ(lookup(t.get(), n, "x1", &item), 1);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(lookup(t.get(), n, "", &item), 1);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(t->slots[0].item, 3u);  // the empty name hashes to slot 0
  item = -7;
  EXPECT_EQ(lookup(t.get(), n, "x", &item), 0);
  EXPECT_EQ(item, -7);
  EXPECT_EQ(hashtabl_contains(t.get(), n.offsets.data(), n.pool.data(), "y"), 1);
  EXPECT_EQ(hashtabl_contains(t.get(), n.offsets.data(), n.pool.data(), "z"), 0);

  // Removing goes by name: item 2 names the item 0 holds. An absent name or
  // an item out of range removes nothing and says so.
  EXPECT_EQ(remove(t.get(), n, 2), 1);
  EXPECT_EQ(lookup(t.get(), n, "x1", &item), 0);
  EXPECT_EQ(remove(t.get(), n, 0), 0);
  EXPECT_EQ(remove(t.get(), n, 9), 0);
  EXPECT_EQ(lookup(t.get(), n, "y", &item), 1);
  EXPECT_EQ(item, 1);
}

// Names of one home slot fill the slots after it; removing one in the
// middle moves the later ones back, and every name stays found. Long names
// (compared in the text) and short ones (decided in the slot) alike.
TEST(Hashtabl, RemovingFromTheMiddleOfAClusterKeepsTheOthers)
{
  TestEnv env = make_test_env();
  for (const std::string stem : {"b", "a_rather_long_name_"}) {
    Table big(hashtabl_create(env.get(), 6, 1));
    ASSERT_EQ(big->nslots, 16);
    Names c;
    const uint64_t home = hashtabl_namehash((stem + "0").c_str()) & 15;
    for (int i = 0; c.offsets.size() < 4; ++i) {
      std::string name = stem + std::to_string(i);
      if ((hashtabl_namehash(name.c_str()) & 15) == home) c.add(name);
    }
    for (int32_t k = 0; k < 4; ++k) ASSERT_EQ(insert(big.get(), c, k), 1);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(big->slots[(home + k) & 15].item, uint32_t(k));
    EXPECT_EQ(remove(big.get(), c, 1), 1);
    EXPECT_EQ(big->slots[(home + 1) & 15].item, 2u);  // moved back
    EXPECT_EQ(big->slots[(home + 3) & 15].item, HASHTABL_EMPTY);
    int32_t item = -1;
    const char *pool = c.pool.data();
    for (int32_t k : {0, 2, 3}) {
      EXPECT_EQ(lookup(big.get(), c, pool + c.offsets[k], &item), 1);
      EXPECT_EQ(item, k);
    }
    EXPECT_EQ(lookup(big.get(), c, pool + c.offsets[1], &item), 0);
    EXPECT_EQ(remove(big.get(), c, 1), 0);
    EXPECT_EQ(insert(big.get(), c, 1), 1);
    EXPECT_EQ(lookup(big.get(), c, pool + c.offsets[1], &item), 1);
    EXPECT_EQ(item, 1);
  }
}

// Names that agree in their first key bytes, or in all but their length,
// are told apart; a name found through the slot copy is the same text.
TEST(Hashtabl, NamesSharingTheirKeyBytesAreDistinct)
{
  TestEnv env = make_test_env();
  Names n;
  const std::string ten(HASHTABL_KEYBYTES, 'x');
  for (const std::string &name : {ten, ten + "1", ten + "2", ten + "12", ten.substr(1), ten + ten,
                                  std::string(300, 'y'), std::string(301, 'y')})
    n.add(name);
  Table t(hashtabl_create(env.get(), 16, 1));
  for (int32_t k = 0; k < 8; ++k) ASSERT_EQ(insert(t.get(), n, k), 1) << k;
  for (int32_t k = 0; k < 8; ++k) {
    int32_t item = -1;
    ASSERT_EQ(lookup(t.get(), n, n.pool.data() + n.offsets[k], &item), 1);
    EXPECT_EQ(item, k);
  }
  int32_t item = -1;
  for (const std::string &absent : {ten + "3", ten + "123", std::string(302, 'y'), ten + "x"})
    EXPECT_EQ(lookup(t.get(), n, absent.c_str(), &item), 0) << absent;
}

// Random inserts and removals against a map, then two ways of
// growing: a new table of twice the capacity filled with the items held,
// and the table itself resized.
TEST(Hashtabl, AgreesWithAMapAndRebuildsLarger)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(17);
  const int32_t cap = 300;
  Names n;
  for (int32_t k = 0; k < 2 * cap; ++k) n.add("v" + std::to_string(rng() % 400));
  Table t(hashtabl_create(env.get(), cap, 1));
  std::map<std::string, int32_t> want;
  const char *pool = n.pool.data();
  for (int step = 0; step < 3000; ++step) {
    int32_t k = static_cast<int32_t>(rng() % cap);
    std::string name = pool + n.offsets[k];
    if (rng() % 3) {
      bool fresh = !want.count(name);
      ASSERT_EQ(insert(t.get(), n, k), fresh ? 1 : 0);
      if (fresh) want[name] = k;
    } else {
      ASSERT_EQ(remove(t.get(), n, k), want.erase(name) ? 1 : 0);
    }
  }
  auto agree = [&](const hashtablt *table) {
    for (int32_t k = 0; k < 2 * cap; ++k) {
      const char *name = pool + n.offsets[k];
      int32_t item = -1;
      auto it = want.find(name);
      ASSERT_EQ(lookup(table, n, name, &item), it != want.end() ? 1 : 0) << name;
      if (it != want.end()) {
        EXPECT_EQ(item, it->second);
      }
    }
  };
  agree(t.get());

  Table grown(hashtabl_create(env.get(), 2 * cap, 1));
  for (const auto &[name, k] : want) ASSERT_EQ(insert(grown.get(), n, k), 1);
  agree(grown.get());
  // Growing in place keeps every item; a capacity of the same slot count
  // only moves the range of item numbers.
  const hashtabl_slot *before = t->slots;
  ASSERT_EQ(hashtabl_resize(t.get(), n.offsets.data(), pool, cap + 1), 1);
  EXPECT_EQ(t->slots, before);
  EXPECT_EQ(t->capacity, cap + 1);
  ASSERT_EQ(hashtabl_resize(t.get(), n.offsets.data(), pool, 8 * cap), 1);
  EXPECT_EQ(t->nslots, 8192);
  agree(t.get());
  t.reset();
  for (int32_t k = cap; k < 2 * cap; ++k) {
    std::string name = pool + n.offsets[k];
    EXPECT_EQ(insert(grown.get(), n, k), want.count(name) ? 0 : 1);
    want.emplace(name, k);
  }
  agree(grown.get());
}

TEST(Hashtabl, CreationFailureLeaksNothing)
{
  for (int64_t limit = 0; limit < 12; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;
    hashtablt *t = hashtabl_create(env, 10, 1);
    hashtabl_destroy(&t);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(sysenv_destroy(&env), 0) << limit;
  }
}

}  // namespace
