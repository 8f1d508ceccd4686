// Calls through the forwarding library reach the library's own functions
// with the arguments, results and handles unchanged.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include "zolma.h"

extern "C" {
// These prototypes have C linkage, so the linker does not compare them with the definitions; a
// change to a signature has to be repeated here by hand.
ZLMrescodee ZLM_XX_getversion(ZLMint32t *major, ZLMint32t *minor, ZLMint32t *revision);
ZLMrescodee ZLM_XX_makeenv(ZLMenv_t *env, const char *dbgfile);
ZLMrescodee ZLM_XX_deleteenv(ZLMenv_t *env);
ZLMrescodee ZLM_XX_maketask(ZLMenv_t env, ZLMint32t maxnumcon, ZLMint32t maxnumvar,
                            ZLMtask_t *task);
ZLMrescodee ZLM_XX_deletetask(ZLMtask_t *task);
ZLMrescodee ZLM_XX_appendvars(ZLMtask_t task, ZLMint32t num);
ZLMrescodee ZLM_XX_putcj(ZLMtask_t task, ZLMint32t j, ZLMrealt cj);
ZLMrescodee ZLM_XX_getlasterror(ZLMtask_t task, ZLMrescodee *lastrescode, ZLMint32t sizelastmsg,
                                ZLMint32t *lastmsglen, char *lastmsg);
}

namespace {

std::string lasterror(ZLMtask_t task, ZLMrescodee &code)
{
  char text[ZLM_MAX_STR_LEN] = "";
  ZLMint32t length = 0;
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a string.
  EXPECT_EQ(ZLM_getlasterror(task, &code, sizeof text, &length, text), 0);
  return text;
}

TEST(Forwarding, VersionAndHandlesCrossBothInterfaces)
{
  // The two arrays start with different values, so a call that wrote nothing could not make them
  // compare equal.
  ZLMint32t a[3] = {-1, -1, -1}, b[3] = {-2, -2, -2};
  ASSERT_EQ(ZLM_getversion(&a[0], &a[1], &a[2]), 0);
  ASSERT_EQ(ZLM_XX_getversion(&b[0], &b[1], &b[2]), 0);
  EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));

  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_XX_makeenv(&env, nullptr), 0);
  ZLMtask_t one = nullptr, two = nullptr;
  // Each task is made through one interface, then extended and deleted through the other, so a
  // handle must mean the same to both. The tasks are deleted before their environment, and each
  // deletion must reset the caller's handle to null.
  ASSERT_EQ(ZLM_XX_maketask(env, 0, 0, &one), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &two), 0);
  ASSERT_EQ(ZLM_appendvars(one, 2), 0);
  ASSERT_EQ(ZLM_XX_appendvars(two, 2), 0);
  EXPECT_EQ(ZLM_deletetask(&one), 0);
  EXPECT_EQ(ZLM_XX_deletetask(&two), 0);
  EXPECT_EQ(one, nullptr);
  EXPECT_EQ(two, nullptr);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

TEST(Forwarding, RefusalsAreTheLibrarysOwn)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  // With one variable only index 0 exists, so index 5 must be refused.
  ZLMrescodee direct = ZLM_putcj(task, 5, 1.0), code1 = 0;
  // The text is fetched before the second refusal, because both calls record their error on the
  // same task.
  const std::string text1 = lasterror(task, code1);
  ZLMrescodee forwarded = ZLM_XX_putcj(task, 5, 1.0), code2 = 0;
  char text2[ZLM_MAX_STR_LEN] = "";
  ZLMint32t length = 0;
  ASSERT_EQ(ZLM_XX_getlasterror(task, &code2, sizeof text2, &length, text2), 0);
  // Without this check the comparisons would also hold if both calls succeeded.
  EXPECT_NE(direct, 0);
  EXPECT_EQ(forwarded, direct);
  EXPECT_EQ(code2, code1);
  EXPECT_EQ(std::string(text2), text1);
  EXPECT_EQ(ZLM_XX_putcj(nullptr, 0, 1.0), ZLM_RES_ERR_NULL_TASK);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

TEST(Forwarding, EntryPointsAreStubsOfTheirOwn)
{
  void *lib = dlopen(ZOLMAXX_LIBRARY, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  void *stub = dlsym(lib, "ZLM_XX_getversion");
  ASSERT_NE(stub, nullptr);
  // A different address shows that the entry point is a function of its own and not another name
  // for the library's.
  EXPECT_NE(stub, reinterpret_cast<void *>(&ZLM_getversion));
  // These names must not be exported, so here a failed lookup is the expected result.
  for (const char *name : {"ZLM_XX_callocdbgenv", "ZLM_XX_callocdbgtask", "ZLM_XX_callocenv",
                           "ZLM_XX_calloctask", "ZLM_XX_echoenv", "ZLM_XX_echotask",
                           "ZLM_XX_getsymbcondim", "ZLM_XX_utf8towchar", "ZLM_XX_wchartoutf8"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

}  // namespace
