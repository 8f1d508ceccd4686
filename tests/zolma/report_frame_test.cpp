// The reporter frame: the message stored as the last response, the channel
// line or the response handler, warning counting with its notice, and the
// out-of-memory result.
#include "task_fixture.h"

#include "zolma/messages/resreport.h"

#include <cstring>

namespace {

const char *const kTooLarge = "The index value 5 occurring in argument 'j' is too large.\n";
const char *const kSparMaxLen =
    "A value for a string parameter is longer than the buffer that is supposed to hold it.\n";

struct Handled {
  void *handle;
  ZLMrescodee code;
  std::string message;
};

ZLMrescodee keep(void *handle, ZLMrescodee code, const char *message)
{
  auto *all = static_cast<std::vector<Handled> *>(handle);
  all->push_back({handle, code, message});
  return 0;
}

class ReportFrame : public TaskTest {};

TEST_F(ReportFrame, ErrorGoesToTheErrorChannelAndTheLastResponse)
{
  Sink err, wrn;
  link(ZLM_STREAM_ERR, err);
  link(ZLM_STREAM_WRN, wrn);
  EXPECT_EQ(lastresponse(task).code, 0);
  EXPECT_EQ(lastresponse(task).length, 0);

  EXPECT_EQ(resreport_err_index_is_too_large(__FILE__, __LINE__, task, 5, "j"),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(err.all(), std::string("ZOLMA error 1204 (ZLM_RES_ERR_INDEX_IS_TOO_LARGE): ") + kTooLarge);
  EXPECT_TRUE(wrn.pieces.empty());

  const LastResponse last = lastresponse(task);
  EXPECT_EQ(last.code, 1204);
  EXPECT_EQ(last.length, static_cast<ZLMint32t>(std::strlen(kTooLarge) + 1));
  EXPECT_EQ(last.message, kTooLarge);

  // Bounded copies: size - 1 characters and a terminator; size 0 leaves the
  // buffer alone but still gives code and length.
  char small[16];
  std::memset(small, '#', sizeof small);
  ZLMint32t length = 0;
  EXPECT_EQ(ZLM_getlasterror(task, nullptr, 10, &length, small), 0);
  EXPECT_STREQ(small, "The index");
  EXPECT_EQ(small[10], '#');
  std::memset(small, '#', sizeof small);
  ZLMrescodee code = 0;
  EXPECT_EQ(ZLM_getlasterror64(task, &code, 0, nullptr, small), 0);
  EXPECT_EQ(code, 1204);
  EXPECT_EQ(small[0], '#');

  // A later success does not clear it.
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 5), 0);
  EXPECT_EQ(lastresponse(task).code, 1204);
}

TEST_F(ReportFrame, HandlerTakesThePlaceOfTheChannels)
{
  Sink err, wrn, msg;
  link(ZLM_STREAM_ERR, err);
  link(ZLM_STREAM_WRN, wrn);
  link(ZLM_STREAM_MSG, msg);
  std::vector<Handled> handled;
  ASSERT_EQ(ZLM_putresponsefunc(task, keep, &handled), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, 1), 0);

  EXPECT_EQ(resreport_err_index_is_too_large(__FILE__, __LINE__, task, 5, "j"), 1204);
  EXPECT_EQ(resreport_wrn_spar_max_len(__FILE__, __LINE__, task), 0);
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].handle, &handled);
  EXPECT_EQ(handled[0].code, 1204);
  EXPECT_EQ(handled[0].message, kTooLarge);
  EXPECT_EQ(handled[1].code, 66);
  EXPECT_EQ(handled[1].message, kSparMaxLen);
  EXPECT_TRUE(err.pieces.empty());
  EXPECT_TRUE(wrn.pieces.empty());
  // The notice does not depend on the handler.
  EXPECT_EQ(msg.all(), "Warning number 66 is disabled.\n");
  EXPECT_EQ(lastresponse(task).code, 66);

  // Removing the handler brings the channels back.
  ASSERT_EQ(ZLM_putresponsefunc(task, nullptr, nullptr), 0);
  resreport_err_blank_name(__FILE__, __LINE__, task);
  EXPECT_EQ(err.all(), "ZOLMA error 1070 (ZLM_RES_ERR_BLANK_NAME): An all blank name has been specified.\n");
  EXPECT_EQ(handled.size(), 2u);
}

// Five reports of one warning code under each limit: how many lines reach
// the warning channel and how many notices the message channel.
TEST_F(ReportFrame, WarningLimitsAndTheNotice)
{
  struct Case {
    ZLMint32t limit;
    size_t lines;
    size_t notices;
  } cases[] = {{3, 3, 1}, {0, 0, 0}, {-1, 5, 0}, {1, 1, 1}, {10, 5, 0}};
  const std::string line = std::string("ZOLMA warning 66 (ZLM_RES_WRN_SPAR_MAX_LEN): ") + kSparMaxLen;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    Sink wrn, msg;
    ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_WRN, &wrn, Sink::receive), 0);
    ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_MSG, &msg, Sink::receive), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_MAX_NUM_WARNINGS, c.limit), 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(resreport_wrn_spar_max_len(__FILE__, __LINE__, t), 0);
    EXPECT_EQ(wrn.all(), [&] {
      std::string s;
      for (size_t k = 0; k < c.lines; ++k) s += line;
      return s;
    }());
    EXPECT_EQ(msg.pieces.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(msg.all(), "Warning number 66 is disabled.\n");
    }
    EXPECT_EQ(lastresponse(t).code, c.lines ? 66 : 0);
    EXPECT_EQ(t->warncount[66], 5);
    // Another code keeps its own count.
    EXPECT_EQ(resreport_wrn_name_max_len(__FILE__, __LINE__, t, 12, 5), 0);
    EXPECT_EQ(t->warncount[65], 1);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

TEST_F(ReportFrame, NoticeNeedsLoggingAndAReader)
{
  Sink msg;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  link(ZLM_STREAM_MSG, msg);
  resreport_wrn_spar_max_len(__FILE__, __LINE__, task);
  EXPECT_TRUE(msg.pieces.empty());

  // With logging on, a function linked only to the log channel gets the
  // warning line and the notice.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 1), 0);
  ASSERT_EQ(ZLM_unlinkfuncfromtaskstream(task, ZLM_STREAM_MSG), 0);
  Sink log;
  link(ZLM_STREAM_LOG, log);
  resreport_wrn_name_max_len(__FILE__, __LINE__, task, 12, 5);
  EXPECT_EQ(log.all(),
            "ZOLMA warning 65 (ZLM_RES_WRN_NAME_MAX_LEN): A name of length 12 is longer than the "
            "buffer of length 5 that is supposed to hold it.\nWarning number 65 is disabled.\n");
}

TEST_F(ReportFrame, OutOfMemoryGivesSpace)
{
  Sink err;
  link(ZLM_STREAM_ERR, err);
  failallocations(task->sys, true);
  EXPECT_EQ(resreport_err_index_is_too_large(__FILE__, __LINE__, task, 5, "j"), ZLM_RES_ERR_SPACE);
  // A warning, which would return 0, returns 1051; its count still grows.
  EXPECT_EQ(resreport_wrn_spar_max_len(__FILE__, __LINE__, task), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(task->warncount[66], 1);
  EXPECT_EQ(resreport_err_space(__FILE__, __LINE__, task), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_TRUE(err.pieces.empty());
  EXPECT_EQ(lastresponse(task).code, 0);
}

}  // namespace
