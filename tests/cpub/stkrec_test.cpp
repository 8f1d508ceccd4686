/*
 * Checks a store of byte records that are appended one at a time and read back by index. Writing
 * goes through begin with the declared length, any number of writes, then commit; reading goes
 * through open, reads and close. The fixture wraps both paths in put and get, which split a record
 * into pieces so that the piece sizes for writing and reading can differ. Calls out of that order,
 * or beyond a record's length, must be fatal.
 */
#include "cpub/stkrec.h"

#include "fatal_expect.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<char>;

class Stkrec : public ::testing::Test {
 protected:
  TestEnv env = make_test_env();
  stkrect *st = nullptr;
  void SetUp() override
  {
    st = stkrec_create(env.get());
    ASSERT_NE(st, nullptr);
  }
  void TearDown() override { stkrec_destroy(&st); }

  // piece must be at least 1, or the loop would never advance on a non-empty record. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void put(const Bytes &record, size_t piece)
  {
    ASSERT_EQ(stkrec_begin(st, static_cast<int64_t>(record.size())), 0);
    for (size_t at = 0; at < record.size(); at += piece) {
      size_t n = std::min(piece, record.size() - at);
      stkrec_write(st, static_cast<int64_t>(n), record.data() + at);
    }
    ASSERT_EQ(stkrec_commit(st), 0);
  }
  // The caller supplies the length. For 0 the loop is skipped and the record is just opened and
  // closed.
  Bytes get(int64_t k, int64_t length, size_t piece)
  {
    Bytes out(static_cast<size_t>(length));
    stkrec_open(st, k);
    for (size_t at = 0; at < out.size(); at += piece) {
      size_t n = std::min(piece, out.size() - at);
      stkrec_read(st, static_cast<int64_t>(n), out.data() + at);
    }
    stkrec_close(st);
    return out;
  }
};

TEST_F(Stkrec, OffsetsFollowTheRecordLengths)
{
  put(Bytes(5, 'a'), 2);
  put(Bytes(), 1);
  put(Bytes(7, 'c'), 7);
  EXPECT_EQ(stkrec_numrecords(st), 3);
  // Record k spans offsets[k] to offsets[k + 1], so three records need four entries, and the empty
  // one shows up as the repeated 5.
  EXPECT_EQ(std::vector<int64_t>(st->offsets, st->offsets + 4), (std::vector<int64_t>{0, 5, 5, 12}));
  stkrec_open(st, 1);
  stkrec_read(st, 0, nullptr);
  stkrec_close(st);
  EXPECT_EQ(get(2, 7, 3), Bytes(7, 'c'));
}

TEST_F(Stkrec, RecordsRoundTripInAnyOrder)
{
  std::mt19937 rng(8);
  std::vector<Bytes> records;
  for (int k = 0; k < 40; ++k) {
    // Some records exceed the 32000-byte blocks and cross chunk borders.
    size_t length = k % 9 == 0 ? 40000 + rng() % 30000 : rng() % 600;
    Bytes r(length);
    for (auto &b : r) b = static_cast<char>(rng());
    // Pieces of 1 to 97 bytes here and 1 to 500 when reading, so write and read borders rarely
    // coincide.
    put(r, 1 + rng() % 97);
    records.push_back(r);
  }
  ASSERT_EQ(stkrec_numrecords(st), 40);
  std::vector<int64_t> order(40);
  for (int64_t k = 0; k < 40; ++k) order[static_cast<size_t>(k)] = k;
  std::shuffle(order.begin(), order.end(), rng);
  for (int64_t k : order) {
    const Bytes &r = records[static_cast<size_t>(k)];
    EXPECT_EQ(get(k, static_cast<int64_t>(r.size()), 1 + rng() % 500), r) << "record " << k;
  }
}

TEST_F(Stkrec, MisuseIsFatal)
{
  struct Case {
    const char *name;
    std::function<void(stkrect *)> misuse;
    const char *message;
  } cases[] = {
      {"begin while reading",
       [](stkrect *s) {
         stkrec_open(s, 0);
         stkrec_begin(s, 4);
       },
       "Assertion failed at .*stkrec\\.cpp"},
      {"begin while writing",
       [](stkrect *s) {
         stkrec_begin(s, 4);
         stkrec_begin(s, 4);
       },
       "Assertion failed at .*stkrec\\.cpp"},
      {"write past the declared length",
       [](stkrect *s) {
         char bytes[8] = {};
         stkrec_begin(s, 4);
         stkrec_write(s, 3, bytes);
         // 3 + 2 = 5 bytes against the declared 4; the first write alone is within bounds.
         stkrec_write(s, 2, bytes);
       },
       "Assertion failed at .*stkrec\\.cpp"},
      {"open out of range", [](stkrect *s) { stkrec_open(s, 2); },
       "Assertion failed at .*stkrec\\.cpp"},
      {"read past the record",
       [](stkrect *s) {
         char bytes[8];
         stkrec_open(s, 0);
         // Uses up all 3 bytes of record 0, so the next read fails even for one byte.
         stkrec_read(s, 3, bytes);
         stkrec_read(s, 1, bytes);
       },
       "Reading 1"},
      {"commit without begin", [](stkrect *s) { stkrec_commit(s); },
       "Assertion failed at .*stkrec\\.cpp"},
  };
  // A larger record first, so that the staging buffer outgrows record 0.
  put(Bytes(3, 'x'), 3);
  // The store now gets its second record, which makes index 2 the first one out of range.
  ASSERT_EQ(stkrec_begin(st, 100), 0);
  stkrec_write(st, 100, Bytes(100).data());
  stkrec_commit(st);
  // The cases share one st, and several would leave it open or half written. Each expects to start
  // from an idle store, so the effects of a misuse must not reach this st.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FATAL(c.misuse(st), c.message);
  }
}

}  // namespace
