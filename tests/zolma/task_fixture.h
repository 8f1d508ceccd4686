// An environment in memory-debug mode with one task, and a sink that keeps
// what a linked output channel receives. Deleting both at the end also
// checks that nothing leaked.
#ifndef ZOLMA_TESTS_TASK_FIXTURE_H
#define ZOLMA_TESTS_TASK_FIXTURE_H

#include "cpub/memman.h"
#include "zolma.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmatask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sanitized.h"

// What a function linked to a channel received, piece by piece.
struct Sink {
  std::vector<std::string> pieces;

  static void receive(void *handle, const char *text)
  {
    static_cast<Sink *>(handle)->pieces.emplace_back(text);
  }
  std::string all() const
  {
    std::string s;
    for (const std::string &p : pieces) s += p;
    return s;
  }
};

// The last response of a task: code, length and message.
struct LastResponse {
  ZLMrescodee code = -1;
  ZLMint32t length = -1;
  std::string message;
};

inline LastResponse lastresponse(ZLMtask_t task)
{
  LastResponse last;
  char buffer[ZLM_MAX_STR_LEN + 1];
  EXPECT_EQ(ZLM_getlasterror(task, &last.code, sizeof buffer, &last.length, buffer), 0);
  last.message = buffer;
  return last;
}

// Makes every allocation of a system environment fail from now on (the
// memory manager's allocation limit, debug mode only), or lifts the limit.
inline void failallocations(sysenvt *sys, bool fail) { sys->mm->alloclimit = fail ? 0 : -1; }

class TaskTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  void TearDown() override
  {
    EXPECT_EQ(ZLM_deletetask(&task), 0);
    EXPECT_EQ(ZLM_deleteenv(&env), 0);
  }
  void link(ZLMint32t stream, Sink &sink)
  {
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, stream, &sink, Sink::receive), 0);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
};

#endif
