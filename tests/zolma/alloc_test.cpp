// Memory through an environment or a task: zero-filled blocks, the global
// environment behind a null handle, the memory checks, and a leaked block
// found with the caller's call site when its task is deleted.
#include "task_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Allocates, checks and frees blocks through an environment or a task, with and without a call
// site given by the caller. Leaks are looked for when the task is deleted, so the last test
// deletes it first and only then reads the task's log with this helper. A file that cannot be
// opened gives an empty string, and the search in it then fails.
std::string readfile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AllocEnv, ZeroFilledBlocksFromTheGlobalEnvironment)
{
  auto *p = static_cast<unsigned char *>(ZLM_callocenv(nullptr, 4, 8));
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(p[k], 0);
  ZLM_freeenv(nullptr, p);
  EXPECT_EQ(ZLM_checkmemenv(nullptr, __FILE__, __LINE__), 0);
  // Only the environment may be null: a null task is an error for the check and gets no memory
  // from the allocation.
  EXPECT_EQ(ZLM_checkmemtask(nullptr, __FILE__, __LINE__), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_calloctask(nullptr, 1, 1), nullptr);
}

TEST(AllocEnv, DebugBlocksOfAnEnvironmentAreFreedWithTheirCallSite)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  void *p = ZLM_callocdbgenv(env, 3, 5, "a.c", 11);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ZLM_checkmemenv(env, "a.c", 12), 0);
  ZLM_freedbgenv(env, p, "a.c", 13);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

TEST(AllocTask, LeakedBlockIsReportedWithTheCallersPlace)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  const std::string base = std::string(dir ? dir : "/tmp") + "/alloctest";
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, base.c_str()), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  void *kept = deliberateleak(ZLM_callocdbgtask(task, 1, 8, "f.c", 7));
  ASSERT_NE(kept, nullptr);
  void *freed = ZLM_calloctask(task, 2, 2);
  // Allocated without a call site and freed with one: the two kinds of call can be mixed on one
  // block.
  ZLM_freedbgtask(task, freed, "f.c", 9);
  EXPECT_EQ(ZLM_checkmemtask(task, "f.c", 10), 0);
  // The leak shows in the return code, while the check above, made with the block still held,
  // returned 0. The environment can still be deleted normally afterwards.
  EXPECT_EQ(ZLM_deletetask(&task), ZLM_RES_ERR_SPACE_LEAKING);
  EXPECT_NE(readfile(base + ".0.task.txt").find("is allocated (leaking). Allocated at f.c(7)."),
            std::string::npos);
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
}

}  // namespace
