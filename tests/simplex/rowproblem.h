// Problems of the checker's form for the classic simplex tests: one written
// row by row, or one read from a file through the library; and what the
// tests share to run the simplex on them (an environment, the matrix by
// columns, the simplex's view of a problem, a zero solution).
#ifndef ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H
#define ZOLMA_TESTS_SIMPLEX_ROWPROBLEM_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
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

// The classic simplex's infinite bound.
inline constexpr double kInf = 1e30;

// A problem built row by row and column by column, with its bound keys.
struct Builder {
  zolmatest::Problem p;
  int32_t row(int32_t bk, double bl, double bu)
  {
    p.bkc.push_back(bk);
    p.blc.push_back(bl);
    p.buc.push_back(bu);
    return p.numcon++;
  }
  int32_t var(int32_t bk, double bl, double bu, double c)
  {
    p.bkx.push_back(bk);
    p.blx.push_back(bl);
    p.bux.push_back(bu);
    p.c.push_back(c);
    return p.numvar++;
  }
  void a(int32_t i, int32_t j, double v)
  {
    p.asubi.push_back(i);
    p.asubj.push_back(j);
    p.aval.push_back(v);
  }
};

// Feasible by construction (the rows' bounds lie around A x0 for a point x0
// inside the column bounds); bounded or not as the data fall.
inline zolmatest::Problem random_problem(uint32_t seed, int32_t m, int32_t n)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> key(0, 4);
  Builder b;
  std::vector<double> x0(n);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t bk = key(gen);
    x0[j] = u(gen);
    const double lo = x0[j] - 1.0 - std::fabs(u(gen)), up = x0[j] + 1.0 + std::fabs(u(gen));
    switch (bk) {
    case ZLM_BK_LO: b.var(bk, lo, kInf, std::fabs(u(gen))); break;
    case ZLM_BK_UP: b.var(bk, -kInf, up, -std::fabs(u(gen))); break;
    case ZLM_BK_FX: b.var(bk, x0[j], x0[j], u(gen)); break;
    case ZLM_BK_FR: b.var(bk, -kInf, kInf, 0.1 * u(gen)); break;
    default: b.var(bk, lo, up, u(gen)); break;
    }
  }
  std::vector<double> ax(m, 0.0);
  std::uniform_real_distribution<double> pick(0.0, 1.0);
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (pick(gen) < 0.4) {
        const double v = std::round(4.0 * u(gen) * 4.0) / 4.0;
        if (v == 0.0) continue;
        b.a(i, j, v);
        ax[i] += v * x0[j];
      }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t bk = key(gen);
    const double lo = ax[i] - std::fabs(u(gen)), up = ax[i] + std::fabs(u(gen));
    switch (bk) {
    case ZLM_BK_LO: b.row(bk, lo, kInf); break;
    case ZLM_BK_UP: b.row(bk, -kInf, up); break;
    case ZLM_BK_FX: b.row(bk, ax[i], ax[i]); break;
    case ZLM_BK_FR: b.row(bk, -kInf, kInf); break;
    default: b.row(bk, lo, up); break;
    }
  }
  return b.p;
}

// One run of the classic simplex driver: its solution with the status keys
// and the basis heading, the termination code and what the tests read of
// the statistics.
struct Outcome {
  zolmatest::Solution sol;
  std::vector<int32_t> skc, skx, basis;
  int32_t trmcode = -1;
  int32_t dualdecision = -1;
  int32_t iterations = 0;
};

// A run on a transformed problem (its dual, a reduced copy) against the
// direct one: the same statuses; for an optimum the checker's residuals and
// the objective, a valid basis and a heading of basic items; for a
// certificate its own test.
inline void expect_same(const zolmatest::Problem &p, const Outcome &direct, const Outcome &r,
                        const std::string &what, double tol = 1e-7)
{
  ASSERT_EQ(r.trmcode, 0) << what;
  ASSERT_EQ(r.sol.solsta, direct.sol.solsta) << what;
  EXPECT_EQ(r.sol.prosta, direct.sol.prosta) << what;
  if (direct.sol.solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
    const zolmatest::Check kd = zolmatest::check(p, direct.sol, 1.0, 1e-6);
    const double scale = 1.0 + std::fabs(kd.pobj);
    EXPECT_LT(k.pviol, tol * scale) << what;
    EXPECT_LT(k.dviol, tol * scale) << what;
    EXPECT_NEAR(k.pobj, kd.pobj, tol * scale) << what;
    EXPECT_NEAR(k.dobj, kd.pobj, tol * scale) << what;
    EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-6), "") << what;
    const int32_t m = p.numcon;
    for (int32_t q = 0; q < m; ++q) {
      const int32_t h = r.basis[q];
      ASSERT_TRUE(h >= 0 && h < m + p.numvar) << what << ": position " << q;
      EXPECT_EQ(h < m ? r.skc[h] : r.skx[h - m], ZLM_SK_BAS) << what;
    }
  } else if (direct.sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-6);
    EXPECT_LT(k.dviol, tol) << what;
    EXPECT_GT(k.dobj, 0.0) << what;
  } else if (direct.sol.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
    const zolmatest::Check k = zolmatest::check(p, r.sol, 0.0, 1e-6);
    EXPECT_LT(k.pviol, tol) << what;
    EXPECT_LT(k.pobj, 0.0) << what;
  }
}

}  // namespace simplextest

#endif
