// A snake-case handle for each test, the last response it stores, and a
// sink for what a stream callback receives.
#ifndef ZOLMA_TESTS_CORE_SNAKE_FIXTURE_H
#define ZOLMA_TESTS_CORE_SNAKE_FIXTURE_H

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/zolmastable12.h"
#include "zolma.h"

constexpr double kInf = std::numeric_limits<double>::infinity();

// The contents of a layer array as a plain vector, for comparisons.
template <class V>
std::vector<typename V::value_type> plain(const V &v)
{
  return std::vector<typename V::value_type>(v.begin(), v.end());
}

// Text received by a stream callback, in the order it arrives.
struct TextSink {
  std::string text;
  static void receive(void *handle, const char *chunk)
  {
    static_cast<TextSink *>(handle)->text += chunk;
  }
};

class SnakeTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    h = ZLM12_new_task();
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { ZLM12_delete_task(h); }

  // The handle's last stored response code and message.
  int32_t lastcode() { return ZLM12_get_last_resp(h); }
  std::string lastmsg()
  {
    std::vector<char> buffer(static_cast<size_t>(ZLM12_get_last_resp_msg_len(h)) + 1);
    ZLM12_get_last_resp_msg(h, buffer.data(), buffer.size());
    return buffer.data();
  }

  zlm12_task *h = nullptr;
};

#endif
