/*
 * Checks the digest code against known pairs of input and digest, then against itself when the
 * same bytes arrive in pieces. A context goes through init, updates and one final. The one-shot
 * helper follows that path with a single update and so serves as the reference for the piecewise
 * run.
 */
#include "cpub/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t digest[16])
{
  char text[33];
  // Each call writes two digits and a zero byte that the next call overwrites; the last one, at k
  // = 15, puts it in text[32], hence 33 bytes.
  for (int k = 0; k < 16; ++k) std::snprintf(text + 2 * k, 3, "%02x", digest[k]);
  return text;
}

std::string md5_of(const std::string &data)
{
  md5t md5;
  uint8_t digest[16];
  md5_init(&md5);
  md5_update(&md5, data.data(), static_cast<int32_t>(data.size()));
  md5_final(&md5, digest);
  return hex(digest);
}

TEST(Md5, TestSuiteOfTheStandard)
{
  struct Case {
    const char *input, *digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case &c : cases) EXPECT_EQ(md5_of(c.input), c.digest) << '"' << c.input << '"';
  EXPECT_EQ(md5_of(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, PiecewiseFeedingGivesTheSameDigest)
{
  std::mt19937 rng(9);
  // Lengths around the 56- and 64-byte padding boundaries and beyond.
  for (size_t length : {0, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string data(length, '\0');
    for (auto &c : data) c = static_cast<char>(rng());
    md5t md5;
    uint8_t digest[16];
    md5_init(&md5);
    md5_update(&md5, data.data(), 0);
    // A negative count must leave the context as it was, just like the empty update before it.
    md5_update(&md5, data.data(), -5);
    for (size_t at = 0; at < length;) {
      // Pieces have 0 to 69 bytes, so one can exceed a 64-byte block; an empty piece leaves at
      // unchanged and the loop draws again.
      size_t n = std::min<size_t>(length - at, rng() % 70);
      md5_update(&md5, data.data() + at, static_cast<int32_t>(n));
      at += n;
    }
    md5_final(&md5, digest);
    EXPECT_EQ(hex(digest), md5_of(data)) << length;
  }
}

}  // namespace
