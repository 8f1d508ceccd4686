// Problems of the checker's form for the classic simplex tests: one written
// row by row, or one read from a file through the library.
#ifndef ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H
#define ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace simplextest {

// A row: its entries (column, value), key and bounds.
struct Row {
  std::vector<std::pair<int32_t, double>> entries;
  int32_t bk;
  double bl, bu;
};

inline zolmatest::Problem make(int32_t n, const std::vector<double> &c,
                               const std::vector<Row> &rows, const std::vector<int32_t> &bkx,
                               const std::vector<double> &blx, const std::vector<double> &bux)
{
  zolmatest::Problem p;
  p.numcon = static_cast<int32_t>(rows.size());
  p.numvar = n;
  p.c = c;
  p.bkx = bkx;
  p.blx = blx;
  p.bux = bux;
  for (int32_t i = 0; i < p.numcon; ++i) {
    p.bkc.push_back(rows[i].bk);
    p.blc.push_back(rows[i].bl);
    p.buc.push_back(rows[i].bu);
    for (const auto &[j, v] : rows[i].entries) {
      p.asubi.push_back(i);
      p.asubj.push_back(j);
      p.aval.push_back(v);
    }
  }
  return p;
}

// Reads a problem file through the library and gathers its data.
inline zolmatest::Problem read(const std::string &path)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  zolmatest::Problem p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return p;
}

}  // namespace simplextest

#endif
