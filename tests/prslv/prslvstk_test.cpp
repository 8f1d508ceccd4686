// Reduction stack: records of every type's layout come back intact, last
// first, as often as the cursor is reset; fixed-size records store no
// counts; the reduction limit, out-of-memory and unknown types.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "cpub/bsto.h"
#include "cpub/bufenv.h"
#include "cpub/fatal_expect.h"
#include "cpub/test_env.h"
#include "math/mathenv.h"
#include "prslv/prlog.h"
#include "prslv/prslv.h"
#include "prslv/prslvstk.h"

namespace {

// A presolve object holding only a stack, in its own environment or in the
// given one.
struct Stack {
  // Stays empty when an environment is passed in. The destructor's body frees p before this member
  // goes, so the object never outlives its environment.
  TestEnv own;
  prslv *p = nullptr;
  prslv_settings settings{};
  prslv_stats stats{};
  explicit Stack(sysenvt *env = nullptr)
  {
    if (!env) {
      own = make_test_env();
      env = own.get();
    }
    // Can give null when memory runs out, so a test with a limited environment has to look at p
    // before using the stack.
    p = prslv_create(env, nullptr, nullptr, nullptr, 3, 4);
    prslv_init_settings(&settings);
  }
  ~Stack() { prslv_free(&p); }
};

// One record as pushed: its type and payload.
struct Record {
  int32_t type;
  std::vector<int32_t> ints;
  std::vector<double> dbls;
};

// introom and dblroom ask for room beyond the record's own sizes. A refused push returns its code
// before anything is written or committed.
int32_t push(Stack &s, const Record &r, int64_t introom = 0, int64_t dblroom = 0)
{
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t code = prslvstk_push(s.p, &s.settings, &s.stats, r.type, r.ints.size(), r.dbls.size(),
                               introom, dblroom, &ints, &dbls);
  if (code) return code;
  // The payload has to be written between push and commit: the commit closes the record and sets
  // both pointers to null.
  std::copy(r.ints.begin(), r.ints.end(), ints);
  std::copy(r.dbls.begin(), r.dbls.end(), dbls);
  prslvstk_commit(s.p, &s.settings, &s.stats, &ints, &dbls);
  EXPECT_EQ(ints, nullptr);
  EXPECT_EQ(dbls, nullptr);
  return 0;
}

// Pops every record and compares with the pushed ones, last first.
void expect_pops(Stack &s, const std::vector<Record> &pushed)
{
  // Puts the cursor back on the last record, so the whole stack can be read again.
  prslvstk_pop_begin(s.p);
  for (size_t k = pushed.size(); k-- > 0;) {
    const Record &r = pushed[k];
    int32_t type = 0;
    const int32_t *ints = nullptr;
    const double *dbls = nullptr;
    ASSERT_EQ(prslvstk_pop(s.p, &type, &ints, &dbls), 1) << k;
    ASSERT_EQ(type, r.type) << k;
    for (size_t q = 0; q < r.ints.size(); ++q) EXPECT_EQ(ints[q], r.ints[q]) << type;
    for (size_t q = 0; q < r.dbls.size(); ++q) EXPECT_EQ(dbls[q], r.dbls[q]) << type;
  }
  // The value -7 shows that a pop on an exhausted stack answers 0 and leaves the type as it was.
  int32_t type = -7;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  EXPECT_EQ(prslvstk_pop(s.p, &type, &ints, &dbls), 0);
  EXPECT_EQ(type, -7);
}

// A record of the type: its fixed sizes, or for a type whose records carry
// their sizes a layout with a count in its leading field.
Record layout(int32_t type)
{
  int32_t ni = 0, nd = 0;
  EXPECT_TRUE(prslv_rtype_fixedsize(type, &ni, &nd));
  // Sizes 0 and 0 mean that the type has no fixed size. The made-up sizes are then 3 to 7 integers
  // and 0 to 3 doubles, depending on the type number.
  if (ni == 0 && nd == 0) {
    ni = 3 + type % 5;
    nd = type % 4;
  }
  Record r{type, std::vector<int32_t>(ni), std::vector<double>(nd)};
  // The values start at 1000 * type, so data read from a neighbouring record would not match.
  std::iota(r.ints.begin(), r.ints.end(), 1000 * type);
  for (int32_t q = 0; q < nd; ++q) r.dbls[q] = type + 0.25 * q - 1e-3;
  return r;
}

TEST(Prslvstk, EveryTypeRoundTripsInReverseOrder)
{
  Stack s;
  std::vector<Record> pushed;
  int64_t bytes = 0;
  for (int32_t type = 1; type <= PRSLV_NUMRTYPES; ++type) {
    int32_t ni = 0, nd = 0;
    // The type numbers that the catalogue refuses cannot be pushed, as the fatal test below shows.
    if (!prslv_rtype_fixedsize(type, &ni, &nd)) continue;
    Record r = layout(type);
    ASSERT_EQ(push(s, r), 0) << type;
    bool fixed = ni != 0 || nd != 0;
    // A negated type number marks a record that stores its own counts; the pop needs this to find
    // where the record begins.
    EXPECT_EQ(s.p->stk_types[s.p->stk_num - 1], fixed ? type : -type);
    // Four bytes per integer and eight per double, plus 16 for the counts when they are stored.
    bytes += 4 * r.ints.size() + 8 * r.dbls.size() + (fixed ? 0 : 16);
    EXPECT_EQ(prslvstk_bytes(s.p), bytes) << type;
    pushed.push_back(r);
  }
  EXPECT_EQ(pushed.size(), 75u);
  // Every push counts as one pass of the push stage, so this equals the number of records.
  EXPECT_EQ(s.stats.stage_count[PRSLV_STAGE_PUSH], 75);
  expect_pops(s, pushed);
  expect_pops(s, pushed);  // popping does not consume
  // Pushing after pops continues the stack.
  Record more = layout(FIXVAR);
  ASSERT_EQ(push(s, more), 0);
  pushed.push_back(more);
  expect_pops(s, pushed);
}

TEST(Prslvstk, FixedTypesStoreCountsOnlyWhenTheirSizesDiffer)
{
  struct Case {
    Record r;
    int64_t introom, dblroom;
    int64_t bytes;
    // Whether the type is stored negated, that is, with counts. ACCALLFIXED with one integer
    // matches its fixed size and takes 4 bytes; with two it takes 8 + 16 = 24.
    bool negated;
  } cases[] = {
      {{ACCALLFIXED, {7}, {}}, 0, 0, 4, false},
      {{ACCALLFIXED, {7, 8}, {}}, 0, 0, 8 + 16, true},
      {{SINGLETONCON, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}}, 0, 0, 20 + 48 + 16, true},
      {{PERTURBCON, {3}, {1.5, -2.5, 1e-7}}, 0, 0, 4 + 24, false},
      // Room asked beyond the fixed sizes keeps the counts.
      {{DROPCONLO, {2}, {4.0}}, 3, 0, 4 + 8 + 16, true},
      {{FIXCONLO, {2, 4}, {9.0}}, 0, 5, 8 + 8 + 16, true},
  };
  for (const Case &c : cases) {
    Stack s;
    ASSERT_EQ(push(s, c.r, c.introom, c.dblroom), 0);
    // Extra room is not part of the bytes: DROPCONLO asks for 3 more integers but takes 4 + 8 + 16
    // = 28, the 16 being the counts it has to keep.
    EXPECT_EQ(prslvstk_bytes(s.p), c.bytes) << c.r.type;
    EXPECT_EQ(s.p->stk_types[0] < 0, c.negated) << c.r.type;
    expect_pops(s, {c.r});
  }
}

TEST(Prslvstk, ReductionLimitAndClear)
{
  Stack s;
  // A limit of 0 refuses the very first push, unlike the default -1, which sets no limit.
  s.settings.max_num_reductions = 0;
  // Pointers that are not null beforehand show that a refused push clears them, so a caller cannot
  // write through stale ones.
  int32_t *ints = reinterpret_cast<int32_t *>(1);
  double *dbls = reinterpret_cast<double *>(1);
  EXPECT_EQ(prslvstk_push(s.p, &s.settings, &s.stats, FIXVAR, 3, 2, 0, 0, &ints, &dbls),
            PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(ints, nullptr);
  EXPECT_EQ(dbls, nullptr);
  EXPECT_EQ(s.p->stk_num, 0);
  s.settings.max_num_reductions = 2;
  EXPECT_EQ(push(s, layout(DROPCON)), 0);
  EXPECT_EQ(push(s, layout(FIXVAR)), 0);
  EXPECT_EQ(push(s, layout(FIXVAR)), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(s.p->stk_num, 2);
  prslvstk_clear(s.p);
  EXPECT_EQ(s.p->stk_num, 0);
  // Clearing also gives up the store, and the pop after it must still see an empty stack.
  EXPECT_EQ(s.p->stk_store, nullptr);
  expect_pops(s, {});
}

TEST(Prslvstk, OutOfMemoryAtEveryAllocationLeavesAValidStackAndNoLeak)
{
  // Records that make the store, the buffers and the type list grow.
  std::vector<Record> records;
  for (int32_t k = 0; k < 6; ++k) {
    Record r = layout(DROPCON);
    // Payloads double from 40 integers and 30 doubles up to 1280 and 960, far from the fixed sizes
    // of the type, so the counts are stored as well.
    r.ints.resize(40 << k, 5);
    r.dbls.resize(30 << k, 0.5);
    records.push_back(r);
  }
  bool completed = false;
  // Raising the limit by one each round moves the first failure to a later allocation, until all
  // six records fit.
  for (int64_t limit = 0; !completed; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;  // the environment itself could not be made
    {
      // The inner block ends the stack's life before sysenv_destroy, which would otherwise report
      // its memory as a leak.
      Stack s(env);
      if (s.p) {
        std::vector<Record> pushed;
        for (const Record &r : records) {
          int32_t code = push(s, r);
          ASSERT_TRUE(code == 0 || code == PRSLV_SPACE) << limit;
          if (code) break;
          pushed.push_back(r);
        }
        // The failed push must leave no trace: the number of records is that of the successful
        // pushes, no record is left open, and the earlier ones still pop intact.
        EXPECT_EQ(s.p->stk_num, static_cast<int64_t>(pushed.size()));
        EXPECT_EQ(s.p->stk_closed, 1);
        expect_pops(s, pushed);
        completed = pushed.size() == records.size();
      }
    }
    EXPECT_EQ(sysenv_destroy(&env), 0) << "leak at limit " << limit;
    ASSERT_LT(limit, 1000);
  }
}

TEST(Prslvstk, UnknownTypesAndOpenRecordsAreFatal)
{
  // 0 and 81 lie just outside the range; the other five are the gaps inside it.
  for (int32_t type : {0, 22, 25, 38, 42, 48, 81}) {
    Stack s;
    EXPECT_FATAL(push(s, {type, {1}, {}}), "Unknown reduction type rtype=" + std::to_string(type));
  }
  Stack s;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  // This record is never committed, so it is still open when the next push comes, and that push
  // must be fatal.
  ASSERT_EQ(prslvstk_push(s.p, &s.settings, &s.stats, FIXVAR, 3, 2, 0, 0, &ints, &dbls), 0);
  EXPECT_FATAL(prslvstk_push(s.p, &s.settings, &s.stats, FIXVAR, 3, 2, 0, 0, &ints, &dbls),
               "Assertion failed");
}

TEST(PrslvRecords, CatalogueCountsAndBasicUndo)
{
  int32_t produced = 0, refused = 0;
  std::vector<int32_t> basic;
  for (int32_t type = 1; type <= PRSLV_NUMRTYPES; ++type) {
    int32_t ni, nd;
    if (!prslv_rtype_fixedsize(type, &ni, &nd)) ++refused;
    if (prslv_rtype_produced(type)) ++produced;
    if (prslv_rtype_basic(type)) basic.push_back(type);
  }
  EXPECT_EQ(produced, 64);
  // With the 75 types of the round trip these make up the whole range of 80.
  EXPECT_EQ(refused, 5);
  std::vector<int32_t> expected = {1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 23, 28, 30, 31, 32, 33, 34, 35, 75, 76, 77, 78, 79};
  // A type added to or taken from the basic undo has to be changed in this list too.
  EXPECT_EQ(basic, expected);
  EXPECT_STREQ(prslv_rtype_name(ACCDOUBLETONNRM2), "ACCDOUBLETONNRM2");
  EXPECT_STREQ(prslv_rtype_name(7), "");
}

}  // namespace
