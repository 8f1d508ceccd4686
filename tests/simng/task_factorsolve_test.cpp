// Basis solves for callers outside the engine: the sparse result, the
// state's work vector left all zero, answers independent of the solve
// before, and double-double solves that agree with double ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "simng/simcodes.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::load_packing;
using simtask_test::TaskPtr;

// Rows of B⁻¹ (transposed solves of unit vectors) as dense rows.
struct Solver {
  simtask &t;
  int32_t m;
  std::vector<int32_t> idx, outidx;
  std::vector<double> rhs, out;
  int32_t nz = 0, code = -1;

  Solver(simtask &task, int32_t rows)
      : t(task), m(rows), idx(rows), outidx(rows), rhs(rows), out(rows)
  {}
  // Solves with the given right-hand side entries; returns the dense result.
  std::vector<double> run(bool transpose, const std::vector<std::pair<int32_t, double>> &entries)
  {
    std::fill(rhs.begin(), rhs.end(), 0.0);
    std::fill(out.begin(), out.end(), 0.0);
    for (size_t k = 0; k < entries.size(); ++k) {
      idx[k] = entries[k].first;
      rhs[entries[k].first] = entries[k].second;
    }
    simfactor_solve_request req;
    req.transpose = transpose ? 1 : 0;
    req.result = &code;
    req.rhs_nz = static_cast<int32_t>(entries.size());
    req.rhs_idx = idx.data();
    req.rhs_val = rhs.data();
    req.out_nz = &nz;
    req.out_idx = outidx.data();
    req.out_val = out.data();
    EXPECT_EQ(simtask_factor_solve(t, req), SIM_TRM_OK);
    EXPECT_EQ(code, SIM_TRM_OK);
    // The listed entries are exactly the nonzeros written.
    std::vector<bool> listed(m, false);
    for (int32_t e = 0; e < nz; ++e) {
      EXPECT_FALSE(listed[outidx[e]]);
      listed[outidx[e]] = true;
      EXPECT_NE(out[outidx[e]], 0.0);
    }
    for (int32_t i = 0; i < m; ++i)
      if (!listed[i]) EXPECT_EQ(out[i], 0.0) << i;
    return out;
  }
};

template <class R>
bool work_is_zero(const simtask_state<R> &st)
{
  for (const R &v : st.solve_work)
    if (v != R(0.0)) return false;
  return true;
}

void optimize(simtask &t)
{
  int32_t stop = -1, solsta = -1;
  ASSERT_EQ(t.optimize(&stop), SIM_RES_OK);
  ASSERT_EQ(t.get_solsta(&solsta), SIM_RES_OK);
  ASSERT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
}

TEST(TaskFactorSolveWork, LeavesTheWorkVectorZeroAndSolvesIndependently)
{
  const int32_t m = 12;
  for (int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(statetype);
    Env env;
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, statetype);
    load_packing(*t, m);
    optimize(*t);
    Solver s(*t, m);
    for (bool transpose : {true, false}) {
      const std::vector<double> a = s.run(transpose, {{3, 1.0}});
      if (t->holder.s64)
        EXPECT_TRUE(work_is_zero(*t->holder.s64));
      else
        EXPECT_TRUE(work_is_zero(*t->holder.s128));
      // Another right-hand side in between does not change the answer.
      s.run(transpose, {{0, 2.0}, {5, -1.0}, {11, 0.5}});
      const std::vector<double> b = s.run(transpose, {{3, 1.0}});
      EXPECT_EQ(a, b);
      // Linear in the right-hand side: 2·e_3 − e_7.
      const std::vector<double> c = s.run(transpose, {{7, 1.0}});
      const std::vector<double> d = s.run(transpose, {{3, 2.0}, {7, -1.0}});
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(d[i], 2.0 * a[i] - c[i], 1e-12) << i;
    }
  }
}

TEST(TaskFactorSolveWork, DoubleDoubleRowsAgreeWithDoubleRows)
{
  const int32_t m = 10;
  Env env;
  TaskPtr t64(env.sys), t128(env.sys);
  t128->set_iparam(SIM_IPAR_STATETYPE, SIM_STATETYPE_R128);
  load_packing(*t64, m);
  load_packing(*t128, m);
  optimize(*t64);
  optimize(*t128);
  std::vector<int32_t> b64(m), b128(m);
  ASSERT_EQ(t64->get_basis(b64.data()), SIM_RES_OK);
  ASSERT_EQ(t128->get_basis(b128.data()), SIM_RES_OK);
  ASSERT_EQ(b64, b128);
  Solver s64(*t64, m), s128(*t128, m);
  for (int32_t r = 0; r < m; ++r) {
    const std::vector<double> a = s64.run(true, {{r, 1.0}});
    const std::vector<double> b = s128.run(true, {{r, 1.0}});
    for (int32_t i = 0; i < m; ++i)
      EXPECT_NEAR(a[i], b[i], 1e-13 * (1.0 + std::fabs(a[i]))) << r << " " << i;
  }
}

}  // namespace
