// A task for the problem-data tests: every report is kept through the
// response handler.
#ifndef ZOLMA_TESTS_PROBDATA_FIXTURE_H
#define ZOLMA_TESTS_PROBDATA_FIXTURE_H

#include "task_fixture.h"

#include "zolma/zolmaa.h"
#include "zolma/zolmaafe.h"

#include <string>
#include <vector>

struct Reported {
  ZLMrescodee code;
  std::string message;
};

class ProbTest : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_putresponsefunc(task, keep, &reports), 0);
  }

  static ZLMrescodee keep(void *handle, ZLMrescodee code, const char *message)
  {
    static_cast<std::vector<Reported> *>(handle)->push_back({code, message});
    return 0;
  }

  void appendcons(int32_t m) { ASSERT_EQ(ZLM_appendcons(task, m), 0); }
  void appendvars(int32_t n) { ASSERT_EQ(ZLM_appendvars(task, n), 0); }

  // The single report of the last call, which must have made exactly one.
  Reported only()
  {
    EXPECT_EQ(reports.size(), 1u);
    Reported r = reports.empty() ? Reported{-1, ""} : reports.back();
    reports.clear();
    return r;
  }

  std::vector<Reported> reports;
};

#endif
