// Problems of the checker's form for the classic simplex tests: one written
// row by row, or one read from a file through the library; and what the
// tests share to run the simplex on them (an environment, the matrix by
// columns, the simplex's view of a problem, a zero solution).
#ifndef ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H
#define ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "simplex/dsimplex.h"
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

// An environment of one thread for as long as the value lives.
struct Env {
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  Env() = default;
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;
  ~Env() { sysenv_destroy(&sys); }
};

// The problem's matrix as a list of columns of (row, value) pairs.
inline std::vector<std::vector<std::pair<int32_t, double>>> columns_of(const zolmatest::Problem &p)
{
  std::vector<std::vector<std::pair<int32_t, double>>> cols(p.numvar);
  for (size_t t = 0; t < p.aval.size(); ++t) cols[p.asubj[t]].push_back({p.asubi[t], p.aval[t]});
  return cols;
}

// The simplex's view of the problem over the stored matrix a, with the
// costs c and the constant cfix of the minimization; the bounds are the
// problem's own.
inline simplexprobt simplex_problem(const zolmatest::Problem &p, spmatt *a, const double *c,
                                    double cfix)
{
  return {p.numcon,
          p.numvar,
          a,
          nullptr,
          c,
          cfix,
          p.bkc.data(),
          p.blc.data(),
          p.buc.data(),
          p.bkx.data(),
          p.blx.data(),
          p.bux.data()};
}

// A solution of m rows and n columns with every value zero.
inline zolmatest::Solution zero_solution(int32_t m, int32_t n)
{
  zolmatest::Solution s;
  s.xc.assign(m, 0.0);
  s.y.assign(m, 0.0);
  s.slc.assign(m, 0.0);
  s.suc.assign(m, 0.0);
  s.xx.assign(n, 0.0);
  s.slx.assign(n, 0.0);
  s.sux.assign(n, 0.0);
  s.snx.assign(n, 0.0);
  return s;
}

// The solver's solution record over the status keys skc and skx, the values
// of s and an optional basis heading.
inline simplexsolt solution_record(std::vector<int32_t> &skc, std::vector<int32_t> &skx,
                                   zolmatest::Solution &s, int32_t *basis)
{
  return simplexsolt{0,
                     0,
                     skc.data(),
                     skx.data(),
                     s.xc.data(),
                     s.xx.data(),
                     s.y.data(),
                     s.slc.data(),
                     s.suc.data(),
                     s.slx.data(),
                     s.sux.data(),
                     basis,
                     0.0,
                     0.0};
}

}  // namespace simplextest

#endif
