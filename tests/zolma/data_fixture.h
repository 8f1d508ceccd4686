// A task in a memory-debug environment with helpers that add named items
// (constraints c0, c1, ..., variables x0, x1, ...) and read the last
// reported message; deleting both at the end checks that nothing leaked.
#ifndef ZOLMA_TESTS_DATA_FIXTURE_H
#define ZOLMA_TESTS_DATA_FIXTURE_H

#include <string>
#include <vector>

#include "task_fixture.h"

class DataTest : public TaskTest {
protected:
  void addcons(int32_t n, bool named = true)
  {
    int32_t first = 0;
    ASSERT_EQ(ZLM_getnumcon(task, &first), 0);
    ASSERT_EQ(ZLM_appendcons(task, n), 0);
    for (int32_t i = first; named && i < first + n; ++i)
      ASSERT_EQ(ZLM_putconname(task, i, ("c" + std::to_string(i)).c_str()), 0);
  }
  void addvars(int32_t n, bool named = true)
  {
    int32_t first = 0;
    ASSERT_EQ(ZLM_getnumvar(task, &first), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    for (int32_t j = first; named && j < first + n; ++j)
      ASSERT_EQ(ZLM_putvarname(task, j, ("x" + std::to_string(j)).c_str()), 0);
  }
  // The message of the last report.
  std::string message() { return lastresponse(task).message; }

  std::string conname(int32_t i)
  {
    char buffer[ZLM_MAX_STR_LEN];
    EXPECT_EQ(ZLM_getconname(task, i, sizeof buffer, buffer), 0);
    return buffer;
  }
  std::string varname(int32_t j)
  {
    char buffer[ZLM_MAX_STR_LEN];
    EXPECT_EQ(ZLM_getvarname(task, j, sizeof buffer, buffer), 0);
    return buffer;
  }
  int32_t count(ZLMrescodee (*getter)(ZLMtask_t, ZLMint32t *))
  {
    int32_t n = -1;
    EXPECT_EQ(getter(task, &n), 0);
    return n;
  }
};

#endif
