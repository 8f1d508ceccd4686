// Stream kinds mapped to the library's channels, stream callbacks and
// files, and the error and warning callbacks served by the response
// trampoline.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "snake_fixture.h"

namespace {

// What the response callbacks received.
struct Responses {
  std::vector<int32_t> codes;
  std::vector<std::string> names, descriptions, messages;
  int32_t result = 0;

  static int32_t receive(void *handle, int32_t code, const char *name, const char *descr,
                         const char *msg)
  {
    auto *r = static_cast<Responses *>(handle);
    r->codes.push_back(code);
    r->names.emplace_back(name);
    r->descriptions.emplace_back(descr);
    r->messages.emplace_back(msg);
    return r->result;
  }
};

std::string tempname(const char *name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::string contents(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Kinds 0, 1, 2 are the message, warning and error channels; any other
// kind, negative ones included, the log channel.
TEST_F(SnakeTest, StreamKindsSelectChannels)
{
  struct Case {
    int32_t kind, channel;
  };
  for (const Case &c : {Case{0, ZLM_STREAM_MSG}, Case{1, ZLM_STREAM_WRN}, Case{2, ZLM_STREAM_ERR},
                        Case{3, ZLM_STREAM_LOG}, Case{7, ZLM_STREAM_LOG},
                        Case{-1, ZLM_STREAM_LOG}}) {
    TextSink sink;
    ASSERT_EQ(ZLM12_put_stream_callback(h, c.kind, &sink, TextSink::receive), 0);
    EXPECT_EQ(h->stream_callbacks[c.channel], TextSink::receive);
    ZLM_echotask(h->task, c.channel, "to %d\n", c.channel);
    EXPECT_EQ(sink.text, "to " + std::to_string(c.channel) + "\n");
    ASSERT_EQ(ZLM12_clear_stream_callback(h, c.kind), 0);
    EXPECT_EQ(h->stream_callbacks[c.channel], nullptr);
  }
}

// Without response callbacks a report reaches the error channel, which
// feeds the log channel.
TEST_F(SnakeTest, ReportsReachTheLogCallback)
{
  TextSink sink;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 7, &sink, TextSink::receive), 0);
  double l = 0, u = 0;
  EXPECT_EQ(ZLM12_get_var_bound(h, 99, &l, &u), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_NE(sink.text.find("ZOLMA error 1204 (ZLM_RES_ERR_INDEX_IS_TOO_LARGE): The index value 99 "
                           "occurring in argument 'j' is too large."),
            std::string::npos);
  // Clearing a file keeps a callback that is set.
  EXPECT_EQ(ZLM12_clear_stream_file(h, 7), 0);
  EXPECT_EQ(h->stream_callbacks[ZLM_STREAM_LOG], TextSink::receive);
}

TEST_F(SnakeTest, StreamFileReplacesTheRememberedCallback)
{
  const std::string path = tempname("snake_stream.txt");
  TextSink sink;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 0, &sink, TextSink::receive), 0);
  ASSERT_EQ(ZLM12_put_stream_file(h, 0, path.c_str(), 0), 0);
  EXPECT_EQ(h->stream_callbacks[ZLM_STREAM_MSG], nullptr);
  ZLM_echotask(h->task, ZLM_STREAM_MSG, "line\n");
  // The library keeps the callback linked; the handle no longer knows it.
  EXPECT_EQ(sink.text, "line\n");
  ASSERT_EQ(ZLM12_clear_stream_callback(h, 0), 0);
  ZLM_echotask(h->task, ZLM_STREAM_MSG, "more\n");
  EXPECT_EQ(sink.text, "line\n");
  ASSERT_EQ(ZLM12_clear_stream_file(h, 0), 0);
  EXPECT_EQ(contents(path), "line\nmore\n");
  std::remove(path.c_str());
}

// Errors go to the error callback by their code's name, also errors
// numbered from 10000 on; warnings to the warning callback. A response
// whose callback is not set is neither passed on nor printed while the
// trampoline is installed; clearing both callbacks prints again.
TEST_F(SnakeTest, ErrorAndWarningCallbacks)
{
  Responses errors, warnings;
  TextSink log;
  ASSERT_EQ(ZLM12_put_stream_callback(h, 3, &log, TextSink::receive), 0);
  ASSERT_EQ(ZLM12_put_error_callback(h, &errors, Responses::receive), 0);
  EXPECT_EQ(h->warning_callback, nullptr);

  double l = 0, u = 0;
  ZLM12_get_var_bound(h, 99, &l, &u);
  int64_t d = 0;
  ZLM12_get_domain(h, 1, 2, 0, nullptr, &d);
  ASSERT_EQ(errors.codes, (std::vector<int32_t>{1204, 20401}));
  EXPECT_EQ(errors.names[0], "ERR_INDEX_IS_TOO_LARGE");
  EXPECT_EQ(errors.descriptions[1], ZLM12_get_resp_descr(20401));
  EXPECT_EQ(errors.messages[0], "The index value 99 occurring in argument 'j' is too large.\n");
  EXPECT_EQ(lastcode(), 20401);

  // A warning with only an error callback: silent.
  ASSERT_EQ(ZLM12_append_vars(h, 1), 0);
  ASSERT_EQ(ZLM12_put_var_bound(h, 0, 1e9, kInf), 0);
  EXPECT_EQ(log.text, "");

  ASSERT_EQ(ZLM12_put_warning_callback(h, &warnings, Responses::receive), 0);
  ASSERT_EQ(ZLM12_put_var_bound(h, 0, 2e9, kInf), 0);
  ASSERT_EQ(warnings.codes, (std::vector<int32_t>{ZLM_RES_WRN_LARGE_LO_BOUND}));
  EXPECT_EQ(errors.codes.size(), 2u);

  // Clearing one keeps the trampoline; clearing both prints again.
  EXPECT_EQ(ZLM12_clear_error_callback(h), 0);
  ZLM12_get_var_bound(h, 99, &l, &u);
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(ZLM12_clear_warning_callback(h), 0);
  ZLM12_get_var_bound(h, 99, &l, &u);
  EXPECT_NE(log.text.find("ZOLMA error 1204"), std::string::npos);
  EXPECT_EQ(errors.codes.size(), 2u);
}

TEST(SnakeProcess, BannerAndThreadPool)
{
  EXPECT_EQ(ZLM12_echo_intro(0), 0);
  EXPECT_EQ(ZLM12_shutdown_global_threadpool(), 0);
}
