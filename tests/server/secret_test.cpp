// Secrets: comparison of an access token with what a request presents, and
// the random numbers that job tokens are drawn from.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/secret.h"

namespace {

TEST(Secret, EqualOnlyForTheWholeText) {
  using namespace std::string_literals;
  struct Case {
    std::string presented;
    bool equal;
  };
  const std::string secret = "s3cret-Token";
  const Case cases[] = {
      {"s3cret-Token", true},
      {"", false},
      {"S3cret-Token", false},     // first byte
      {"s3cret-Toke", false},      // a prefix
      {"s3cret-Tokem", false},     // last byte
      {"s3cret-Token ", false},    // longer
      {"s3cret-Token\0"s, false},  // longer by a NUL byte
      {"s3cret-Token" "s3cret-Token", false},
  };
  for (const Case &c : cases) EXPECT_EQ(base::secret_equal(secret, c.presented), c.equal) << c.presented;
  EXPECT_FALSE(base::secret_equal("", "x"));
  EXPECT_TRUE(base::secret_equal("", ""));
}

TEST(Secret, RandomNumbersArePositiveAndSpread) {
  std::set<int64_t> seen;
  bool high_bit_62 = false;
  for (int i = 0; i < 256; ++i) {
    int64_t v = 0;
    ASSERT_FALSE(base::random_positive_int64(v));
    EXPECT_GT(v, 0);
    high_bit_62 |= (v >> 62) != 0;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_TRUE(high_bit_62) << "the top usable bit is never set: the range is cut short";
}

}  // namespace
