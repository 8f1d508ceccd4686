// The task system module: version check, infinity, UTF-8 conversion,
// memory usage, the fatal stops (with an exit function, and ending the
// process without one), and the names of enumeration values.
#include "task_fixture.h"

#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmadef.h"
#include "zolma/zolmasys.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

TEST(TaskSystem, VersionCheckAcceptsOnlyThisVersion)
{
  // The three numbers compare in order against 12.0.2, and the first that differs decides. So
  // 12.-1.5 is answered like an earlier version: -1 is below 0, and the revision 5 above 2 is not
  // reached.
  struct Case {
    ZLMint32t major, minor, revision;
    ZLMrescodee code;
  } cases[] = {{12, 0, 2, 0},
               {12, 0, 3, ZLM_RES_ERR_OLDER_DLL},
               {12, 1, 0, ZLM_RES_ERR_OLDER_DLL},
               {13, 0, 0, ZLM_RES_ERR_OLDER_DLL},
               {12, 0, 1, ZLM_RES_ERR_NEWER_DLL},
               {11, 9, 9, ZLM_RES_ERR_NEWER_DLL},
               {12, -1, 5, ZLM_RES_ERR_NEWER_DLL}};
  for (const Case &c : cases)
    EXPECT_EQ(ZLM_checkversion(nullptr, c.major, c.minor, c.revision), c.code)
        << c.major << "." << c.minor << "." << c.revision;
  // Each output pointer may be null.
  EXPECT_EQ(ZLM_getversion(nullptr, nullptr, nullptr), 0);
}

TEST(TaskSystem, Infinity)
{
  // The limit 1.0e30 itself counts as infinite. The test is one-sided: -1.0e30 gives 0, as does
  // NaN, so a caller must check lower bounds another way.
  EXPECT_EQ(ZLM_isinfinity(1.0e30), 1);
  EXPECT_EQ(ZLM_isinfinity(std::numeric_limits<double>::infinity()), 1);
  EXPECT_EQ(ZLM_isinfinity(9.99e29), 0);
  EXPECT_EQ(ZLM_isinfinity(-1.0e30), 0);
  EXPECT_EQ(ZLM_isinfinity(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TaskSystem, Utf8ToWideAndBack)
{
  uint16_t wide[10];
  // Neither count can be 99 after these calls, so an output left unwritten would show.
  size_t len = 99, conv = 99;
  EXPECT_EQ(ZLM_utf8towchar(10, &len, &conv, wide, "abc"), 0);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(conv, 3u);
  EXPECT_EQ(wide[3], 0);
  // The size includes the terminating zero: room for 3 units takes "ab" plus the zero. The cut is
  // no error; only conv, 2 of 3 bytes, tells of it.
  EXPECT_EQ(ZLM_utf8towchar(3, &len, &conv, wide, "abc"), 0);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(conv, 2u);
  EXPECT_EQ(wide[2], 0);
  // conv counts units of the input, here bytes: the three bytes of one character give a single
  // wide unit but conv 3.
  EXPECT_EQ(ZLM_utf8towchar(10, &len, &conv, wide, "\xE2\x82\xAC"), 0);
  EXPECT_EQ(wide[0], 0x20AC);
  EXPECT_EQ(conv, 3u);
  // C3 opens a two-byte sequence and 28 cannot continue it, so conv stops at 1, after the "a". The
  // next case ends inside a three-byte sequence.
  EXPECT_EQ(ZLM_utf8towchar(10, &len, &conv, wide, "a\xC3\x28"), ZLM_RES_ERR_INVALID_UTF8);
  EXPECT_EQ(conv, 1u);
  EXPECT_EQ(ZLM_utf8towchar(10, &len, &conv, wide, "\xE2\x82"), ZLM_RES_ERR_INVALID_UTF8);

  const uint16_t euro[] = {0x20AC, 0};
  char bytes[8];
  // The character needs 3 bytes and a zero, so 3 bytes of room are one too few. A character is not
  // split: the result is an empty string with both counts 0, still with code 0.
  EXPECT_EQ(ZLM_wchartoutf8(3, &len, &conv, bytes, euro), 0);
  EXPECT_EQ(bytes[0], '\0');
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(conv, 0u);
  EXPECT_EQ(ZLM_wchartoutf8(4, &len, &conv, bytes, euro), 0);
  EXPECT_STREQ(bytes, "\xE2\x82\xAC");
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(conv, 1u);
}

class TaskSys : public TaskTest {};

TEST_F(TaskSys, MemoryUsageOnlyInDebugMode)
{
  ZLMint64t now = -5, most = -5;
  EXPECT_EQ(ZLM_getmemusagetask(task, &now, &most), 0);
  EXPECT_GT(now, 0);
  EXPECT_GE(most, now);

  // An environment made with a null second argument keeps no memory accounts. The call then fails
  // and sets both outputs to -1, replacing the positive values left from the call above.
  ZLMenv_t plain = nullptr;
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_makeenv(&plain, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(plain, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_getmemusagetask(t, &now, &most), ZLM_RES_ERR_SPACE_NO_INFO);
  EXPECT_EQ(now, -1);
  EXPECT_EQ(most, -1);
  EXPECT_EQ(lastresponse(t).message, "No available information about the space usage.\n");
  // The task goes before the environment it was made in.
  EXPECT_EQ(ZLM_deletetask(&t), 0);
  EXPECT_EQ(ZLM_deleteenv(&plain), 0);
}

TEST_F(TaskSys, SmallConversions)
{
  // Statuses 6, 7 and 10 share code 3000, so a code does not always lead back to one status.
  struct Case {
    int32_t status, code;
  } io[] = {{0, 0},    {1, 1051}, {2, 1052}, {3, 1053}, {4, 1059}, {5, 1054},
            {6, 3000}, {7, 3000}, {8, 1080}, {9, 1056}, {10, 3000}};
  for (const Case &c : io) EXPECT_EQ(zolmasys_ioerrtores(c.status), c.code) << c.status;

  // The sink counts the reports of the calls below. Five of them fail (store statuses 2, 7 and 4,
  // the cast of 2^31, solution type 3), which gives the five pieces expected at the end; the
  // successful calls must add none.
  Sink err;
  link(ZLM_STREAM_ERR, err);
  EXPECT_EQ(zolmasys_storeerrtores(__FILE__, __LINE__, task, 0), 0);
  EXPECT_EQ(zolmasys_storeerrtores(__FILE__, __LINE__, task, 2), ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(lastresponse(task).message, "An internal error occurred 'append too many cols'.\n");
  EXPECT_EQ(zolmasys_storeerrtores(__FILE__, __LINE__, task, 7), ZLM_RES_ERR_NEGATIVE_SURPLUS);
  EXPECT_EQ(zolmasys_storeerrtores(__FILE__, __LINE__, task, 4), ZLM_RES_ERR_UNKNOWN);

  int32_t out = 7;
  // 2^31 is one above the largest int32_t, and the refused cast leaves out at 7. -(2^31) is the
  // smallest int32_t and still fits.
  EXPECT_EQ(zolmasys_toint32(task, __FILE__, __LINE__, &out, int64_t{1} << 31),
            ZLM_RES_ERR_INT64_TO_INT32_CAST);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(zolmasys_toint32(task, __FILE__, __LINE__, &out, -(int64_t{1} << 31)), 0);
  EXPECT_EQ(out, INT32_MIN);
  EXPECT_EQ(zolmasys_checksoltype(task, 3), ZLM_RES_ERR_INVALID_WHICHSOL);
  EXPECT_EQ(zolmasys_checksoltype(task, 2), 0);
  EXPECT_EQ(zolmasys_clampkind7(8), 0);
  EXPECT_EQ(zolmasys_clampkind(9), 9);
  char version[8];
  zolmasys_versionstring(sizeof version, version);
  EXPECT_STREQ(version, "12.0.2");
  EXPECT_EQ(err.pieces.size(), 5u);
}

// What the exit function was given. The texts are copied into strings, so they can be compared
// after the fatal stop has returned.
struct ExitCall {
  int calls = 0;
  std::string file, message;
  int line = 0;
};

// The handle is the ExitCall registered along with this function. The file may be null, which a
// std::string cannot be built from, hence the replacement text. Returning, instead of ending the
// process, lets the test go on and find 42 as the result of the stop.
ZLMint32t keepexit(void *handle, const char *file, ZLMint32t line, const char *msg)
{
  auto *call = static_cast<ExitCall *>(handle);
  ++call->calls;
  call->file = file ? file : "(null)";
  call->line = line;
  call->message = msg;
  return 42;
}

// With an exit function the fatal stop writes its blocks, detaches the
// files and hands the message to the function, whose result it returns.
TEST_F(TaskSys, FatalStopWithAnExitFunction)
{
  ExitCall call;
  ASSERT_EQ(ZLM_putexitfunc(env, keepexit, &call), 0);
  Sink taskerr, enverr;
  // The task and the environment get separate sinks because the stop writes a different block to
  // each.
  link(ZLM_STREAM_ERR, taskerr);
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_ERR, &enverr, Sink::receive), 0);
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  const std::string path = std::string(dir ? dir : "/tmp") + "/fatal.txt";
  // A file on the log stream gives the stop something to detach; the check for a null fileout
  // below depends on it.
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, path.c_str(), 0), 0);

  // The stop also prints both blocks to standard output, so the capture has to start before it.
  testing::internal::CaptureStdout();
  // The null file shows up in three forms: "(NULL)" in the task's blocks, nothing after "File" in
  // the environment's printed block, and a null pointer for the exit function.
  EXPECT_EQ(zolmasys_fatalstop(task, nullptr, 7, "boom %d", 3), 42);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(call.calls, 1);
  EXPECT_EQ(call.file, "(null)");
  EXPECT_EQ(call.line, 7);
  EXPECT_EQ(call.message, "boom 3");
  EXPECT_NE(out.find("ZOLMA fatal error stoptask\nVersion : 12.0.2\nFile    : (NULL)\nLine    : 7\n"
                     "Msg     : boom 3\n"),
            std::string::npos);
  EXPECT_NE(out.find("ZOLMA fatal error stopenv\nVersion : 12.0.2\nPlatform: Linux/64-X86\n"
                     "File    : \nLine    : 7\nMsg     : boom 3\n"),
            std::string::npos);
  // Comparing rfind(text, 0) with 0 asks whether the output starts with the text; more may follow.
  EXPECT_EQ(taskerr.all().rfind("\n\nZOLMA fatal error (stoptask)\nVersion : 12.0.2\nPlatform: "
                                "Linux/64-X86\nFile    : (NULL)\nLine    : 7\nMsg.    : boom 3\n",
                                0),
            0u);
  EXPECT_EQ(enverr.all().rfind("ZOLMA fatal error stopenv.\nVersion : 12.0.2\n", 0), 0u);
  EXPECT_NE(enverr.all().find("Msg.    : boom 3\n"), std::string::npos);
  EXPECT_EQ(task->streams->channels[ZLM_STREAM_LOG]->fileout, nullptr);

  // An assertion takes the same way.
  zolmasys_assert(task, "f.c", 9, 1);
  // A condition that holds (1) does not reach the exit function, so the count stays at 1. The zero
  // condition below raises it to 2.
  EXPECT_EQ(call.calls, 1);
  testing::internal::CaptureStdout();
  zolmasys_assert(task, "f.c", 9, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(call.calls, 2);
  EXPECT_EQ(call.message, "Assertion failed");
  EXPECT_EQ(call.file, "f.c");
}

// Runs in the child process of the death test. Status 3 means the setup failed and 4 that the
// fatal stop returned, so neither can pass for the expected 255.
void fatalwithoutexit()
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLM_makeenv(&env, nullptr) != 0 || ZLM_maketask(env, 0, 0, &task) != 0) std::exit(3);
  zolmasys_fatalstop(task, "f.c", 11, "no way back");
  std::exit(4);
}

TEST(TaskSysDeath, FatalStopEndsTheProcessWithStatus255)
{
  // The empty pattern matches whatever the child writes to standard error; only the exit status is
  // tested.
  EXPECT_EXIT(fatalwithoutexit(), testing::ExitedWithCode(255), "");
}

class EnumNames : public TaskTest {};

TEST_F(EnumNames, ValuesToTextAndBack)
{
  Sink err;
  link(ZLM_STREAM_ERR, err);
  char text[ZLM_MAX_STR_LEN];
  EXPECT_EQ(ZLM_probtypetostr(task, 3, text), 0);
  EXPECT_STREQ(text, "CONIC (conic optimization problem)");
  // An unknown problem type is no error: the text becomes "INVALID" and the code is 0. An unknown
  // bound key, below, returns an error and empties the text.
  EXPECT_EQ(ZLM_probtypetostr(task, 5, text), 0);
  EXPECT_STREQ(text, "INVALID");

  EXPECT_EQ(ZLM_bktostr(task, ZLM_BK_RA, text), 0);
  EXPECT_STREQ(text, "RA");
  EXPECT_EQ(ZLM_bktostr(task, -1, text), ZLM_RES_ERR_INV_BK);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(lastresponse(task).message, "-1 is an invalid bound key.\n");

  EXPECT_EQ(ZLM_sktostr(task, 6, text), 0);
  EXPECT_STREQ(text, "**");
  EXPECT_EQ(ZLM_sktostr(task, 7, text), ZLM_RES_ERR_INV_SK);
  EXPECT_EQ(lastresponse(task).message, "'7' is an invalid status key code.\n");
  ZLMint32t key = -1;
  EXPECT_EQ(ZLM_strtosk(task, "**", &key), 0);
  EXPECT_EQ(key, 6);
  // A string that is not found sets the key to 7, the value ZLM_sktostr refuses above, so the old
  // 6 does not survive.
  EXPECT_EQ(ZLM_strtosk(task, "bs", &key), ZLM_RES_ERR_INV_SK_STR);
  EXPECT_EQ(key, 7);
  EXPECT_EQ(lastresponse(task).message, "'bs' is an invalid status key string.\n");

  // The cone type functions return their errors without reporting them, so the number of pieces
  // must stay the same to the end of the test.
  const size_t reported = err.pieces.size();
  EXPECT_EQ(ZLM_conetypetostr(task, 4, text), 0);
  EXPECT_STREQ(text, "PPOW");
  EXPECT_EQ(ZLM_conetypetostr(task, 7, text), ZLM_RES_ERR_CONE_TYPE);
  ZLMint32t ct = -1;
  // The text from ZLM_conetypetostr cannot be fed back here: "PPOW" is refused, while "CT_PPOW" is
  // accepted, and so is a name with "ZLM_" in front.
  EXPECT_EQ(ZLM_strtoconetype(task, "CT_PPOW", &ct), 0);
  EXPECT_EQ(ct, 4);
  EXPECT_EQ(ZLM_strtoconetype(task, "ZLM_CT_QUAD", &ct), 0);
  EXPECT_EQ(ct, 0);
  EXPECT_EQ(ZLM_strtoconetype(task, "PPOW", &ct), ZLM_RES_ERR_CONE_TYPE_STR);
  EXPECT_EQ(err.pieces.size(), reported);
}

TEST_F(EnumNames, SymbolicConstantsByIndex)
{
  ZLMint32t num = 0;
  size_t maxlen = 0;
  ASSERT_EQ(ZLM_getsymbcondim(env, &num, &maxlen), 0);
  EXPECT_EQ(maxlen, 61u);
  char name[ZLM_MAX_STR_LEN];
  ZLMint32t value = -1;
  EXPECT_EQ(ZLM_getsymbcon(task, 0, sizeof name, name, &value), 0);
  EXPECT_STREQ(name, "ZLM_BI_NEVER");
  EXPECT_EQ(value, 0);
  // A buffer of 5 holds four letters and the zero. The name is cut and the call still returns 0,
  // but the last response tells of the lost letters.
  EXPECT_EQ(ZLM_getsymbcon(task, 0, 5, name, &value), 0);
  EXPECT_STREQ(name, "ZLM_");
  EXPECT_EQ(lastresponse(task).message,
            "A name of length 12 is longer than the buffer of length 5 that is supposed to hold "
            "it.\n");
  // Valid indexes run from 0 to num - 1, so num is the first one too large.
  EXPECT_EQ(ZLM_getsymbcon(task, num, sizeof name, name, &value), ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  EXPECT_EQ(ZLM_getsymbcon(task, -1, sizeof name, name, &value), ZLM_RES_ERR_INDEX_IS_TOO_SMALL);
  EXPECT_EQ(lastresponse(task).message, "The index value -1 occurring in argument 'i' is too small.\n");

  // The parameters are in the table, found by name with their index.
  char text[8];
  // The result is 1 for a name that was found, not a response code, and the value comes back as
  // decimal text.
  EXPECT_EQ(ZLM_symnamtovalue("ZLM_IPAR_LOG", text), 1);
  EXPECT_STREQ(text, "34");
  EXPECT_EQ(ZLM_symnamtovalue("ZLM_SPAR_STAT_NAME", text), 1);
  EXPECT_STREQ(text, "23");
  EXPECT_EQ(ZLM_symnamtovalue("ZLM_DPAR_UPPER_OBJ_CUT", text), 1);
  EXPECT_STREQ(text, "66");
}

TEST_F(EnumNames, ItemIndexChecksAndStatusKeyCodes)
{
  ASSERT_EQ(ZLM_resizetask(task, 3, 2, 0, 0, 0), 0);
  // The count is set by hand, without appending variables. Indexes are checked against counts, not
  // reserved room: with two variables index 1 passes and 2 fails, while constraint 0 fails
  // although the resize came first.
  task->numvar = 2;
  struct Case {
    int32_t item, index;
    ZLMrescodee code;
    const char *message;
  } cases[] = {
      {ZLM_PI_VAR, 1, 0, ""},
      {ZLM_PI_VAR, 2, ZLM_RES_ERR_INDEX_IS_TOO_LARGE,
       "The index value 2 occurring in argument 'j' is too large.\n"},
      {ZLM_PI_CON, 0, ZLM_RES_ERR_INDEX_IS_TOO_LARGE,
       "The index value 0 occurring in argument 'j' is too large.\n"},
      {ZLM_PI_CONE, -1, ZLM_RES_ERR_INDEX_IS_TOO_SMALL,
       "The index value -1 occurring in argument 'j' is too small.\n"},
      {7, 0, ZLM_RES_ERR_PRO_ITEM, "'7' is an invalid problem item.\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(zolmadef_checkitemindex(__FILE__, __LINE__, task, "j", c.item, c.index), c.code);
    if (c.code) {
      EXPECT_EQ(lastresponse(task).message, c.message);
    }
  }
  // Back to zero, so that the fixture does not tear down a task claiming variables that were never
  // appended.
  task->numvar = 0;

  // Room for a two-letter code and its zero. A bad key empties the buffer, so the earlier "EQ"
  // does not remain.
  char code[3] = "xx";
  EXPECT_EQ(zolmadef_sk_code(task, ZLM_SK_FIX, code), 0);
  EXPECT_STREQ(code, "EQ");
  EXPECT_EQ(zolmadef_sk_code(task, -1, code), ZLM_RES_ERR_INV_SK);
  EXPECT_STREQ(code, "");
  EXPECT_EQ(zolmadef_symmatresult(__FILE__, __LINE__, task, SOSSM_SPACE), ZLM_RES_ERR_SPACE);
}

}  // namespace
