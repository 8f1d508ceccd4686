// A task for the solution tests: every report is kept through the response
// handler, and a small linear problem with hand-checked numbers can be put
// in.
#ifndef ZOLMA_TESTS_SOLUTION_FIXTURE_H
#define ZOLMA_TESTS_SOLUTION_FIXTURE_H

#include "task_fixture.h"

#include "zolma/zolmasol.h"

#include <string>
#include <vector>

struct SolReport {
  ZLMrescodee code;
  std::string message;
};

class SolTest : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_putresponsefunc(task, keep, &reports), 0);
  }

  static ZLMrescodee keep(void *handle, ZLMrescodee code, const char *message)
  {
    static_cast<std::vector<SolReport> *>(handle)->push_back({code, message});
    return 0;
  }

  // The message of the single report since the last call (without its
  // newline); "" and a failure when there was not exactly one.
  std::string only()
  {
    EXPECT_EQ(reports.size(), 1u);
    std::string m = reports.empty() ? "" : reports.back().message;
    reports.clear();
    if (!m.empty() && m.back() == '\n') m.pop_back();
    return m;
  }

  // minimize  x0 + 2 x1 + 3
  //   c0: 1 <= x0 + x1 <= 2      c1: x0 - x1 >= 0      c2: x0 free
  //   0 <= x0 <= 10,  x1 >= 0
  void makelp()
  {
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    const ZLMint32t sub[] = {0, 1};
    const ZLMrealt c[] = {1.0, 2.0};
    ASSERT_EQ(ZLM_putclist(task, 2, sub, c), 0);
    ASSERT_EQ(ZLM_putcfix(task, 3.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 1, -1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 2, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 1.0, 2.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 10.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 0.0), 0);
  }

  // Defines solution s by a whole put and then sets both statuses.
  void define(ZLMint32t s, ZLMint32t prosta = ZLM_PRO_STA_UNKNOWN,
              ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN)
  {
    ASSERT_EQ(ZLM_putsolution(task, s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    reports.clear();
    setstatus(s, prosta, solsta);
  }
  void setstatus(ZLMint32t s, ZLMint32t prosta, ZLMint32t solsta)
  {
    zolmasol_setprosta(task, s, prosta);
    zolmasol_setsolsta(task, s, solsta);
  }
  ZLMint32t prosta(ZLMint32t s) { return zolmasol_getprosta(task, s); }
  ZLMint32t solsta(ZLMint32t s) { return zolmasol_getsolsta(task, s); }
  bool defined(ZLMint32t s)
  {
    ZLMbooleant d = -1;
    EXPECT_EQ(ZLM_solutiondef(task, s, &d), 0);
    return d != 0;
  }

  std::vector<SolReport> reports;
};

#endif
