// A task for the problem-data tests: every report is kept through the
// response handler, and constraints and variables are added the way the
// task's dimension code adds them (room first, the store hooks, then the
// counts).
#ifndef ZOLMA_TESTS_PROBDATA_FIXTURE_H
#define ZOLMA_TESTS_PROBDATA_FIXTURE_H

#include "task_fixture.h"

#include "zolma/zolmaa.h"
#include "zolma/zolmaafe.h"

#include <algorithm>
#include <string>
#include <vector>

struct Report {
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
    static_cast<std::vector<Report> *>(handle)->push_back({code, message});
    return 0;
  }

  void appendcons(int32_t m)
  {
    const int32_t room = std::max(task->maxnumcon, task->numcon + m);
    ASSERT_EQ(zolmaa_setmaxnumcon(task, room), 0);
    task->maxnumcon = room;
    ASSERT_EQ(zolmaa_appendrows(task, m), 0);
    task->numcon += m;
  }

  void appendvars(int32_t n)
  {
    const int32_t room = std::max(task->maxnumvar, task->numvar + n);
    ASSERT_EQ(zolmaa_setmaxnumvar(task, room), 0);
    ASSERT_EQ(zolmaafe_onmaxnumvar(task, room), 0);
    task->maxnumvar = room;
    ASSERT_EQ(zolmaa_appendcols(task, n), 0);
    ASSERT_EQ(zolmaafe_onappendvars(task, n), 0);
    task->numvar += n;
  }

  // The single report of the last call, which must have made exactly one.
  Report only()
  {
    EXPECT_EQ(reports.size(), 1u);
    Report r = reports.empty() ? Report{-1, ""} : reports.back();
    reports.clear();
    return r;
  }

  std::vector<Report> reports;
};

#endif
