// Small models into a task, for the mixed-integer tests: the bound key of
// a pair of bounds, and the variables with their objective coefficients,
// bounds and integrality; the optimizer's problem of dense rows; and a
// small model of dense rows with its optimum by enumeration; the
// optimizer's incumbent judged on the task; a fixture of a quiet task and
// the optimizer object built from it.
#ifndef ZOLMA_TESTS_CMIO_MIOLOAD_H
#define ZOLMA_TESTS_CMIO_MIOLOAD_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "common/checker.h"
#include "zolma.h"

namespace mioload {

// The optimizer's problem of dense rows rlo <= rows x <= rup (a zero
// objective).
inline ZLMI_prob makeprob(const std::vector<std::vector<double>> &rows, std::vector<double> rlo,
                          std::vector<double> rup, std::vector<double> lb, std::vector<double> ub,
                          std::vector<char> isint)
{
  const auto n = static_cast<int32_t>(lb.size()), m = static_cast<int32_t>(rows.size());
  std::vector<int64_t> beg(1, 0);
  std::vector<int32_t> ind, types(isint.begin(), isint.end());
  std::vector<double> val;
  for (const auto &r : rows) {
    for (int32_t j = 0; j < n; ++j)
      if (r[j] != 0.0) {
        ind.push_back(j);
        val.push_back(r[j]);
      }
    beg.push_back(static_cast<int64_t>(ind.size()));
  }
  const std::vector<double> c(static_cast<size_t>(n), 0.0);
  ZLMI_prob p;
  EXPECT_EQ(ZLMI_prob_load(&p, nullptr, m, n, c.data(), 0.0, beg.data(), beg.data() + 1, ind.data(),
                           val.data(), rlo.data(), rup.data(), lb.data(), ub.data(), {}, {},
                           types.data()),
            0);
  return p;
}

inline int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// Appends one variable with its objective coefficient, bounds and type.
inline void addvar(ZLMtask_t task, double c, double lb, double ub, bool integer)
{
  int32_t j = 0;
  ASSERT_EQ(ZLM_getnumvar(task, &j), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putcj(task, j, c), 0);
  ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lb, ub), lb, ub), 0);
  if (integer) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
}

// Appends the variables and sets the objective sense.
inline void putvariables(ZLMtask_t task, int32_t sense, const std::vector<double> &c,
                         const std::vector<double> &lb, const std::vector<double> &ub,
                         const std::vector<bool> &integer)
{
  const int32_t n = static_cast<int32_t>(c.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lb[j], ub[j]), lb[j], ub[j]), 0);
    if (integer[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
}

// A small linear model with dense rows.
struct Model {
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  std::vector<double> c, lb, ub;
  std::vector<bool> integer;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup;

  int32_t numvar() const { return static_cast<int32_t>(c.size()); }
  // A variable added after rows has coefficient 0 in them.
  void addvar(double cj, double l, double u, bool isint)
  {
    for (auto &a : rows) a.push_back(0.0);
    c.push_back(cj);
    lb.push_back(l);
    ub.push_back(u);
    integer.push_back(isint);
  }
  // A row shorter than the variables is padded with zeros.
  void addrow(std::vector<double> a, double lo, double up)
  {
    if (a.size() < c.size()) a.resize(c.size(), 0.0);
    rows.push_back(std::move(a));
    rlo.push_back(lo);
    rup.push_back(up);
  }
};

inline void load(ZLMtask_t task, const Model &m)
{
  const int32_t n = m.numvar(), nr = static_cast<int32_t>(m.rows.size());
  putvariables(task, m.sense, m.c, m.lb, m.ub, m.integer);
  ASSERT_EQ(ZLM_appendcons(task, nr), 0);
  for (int32_t i = 0; i < nr; ++i) {
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (int32_t j = 0; j < n; ++j)
      if (m.rows[i][j] != 0.0) {
        sub.push_back(j);
        val.push_back(m.rows[i][j]);
      }
    ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, boundkey(m.rlo[i], m.rup[i]), m.rlo[i], m.rup[i]), 0);
  }
}

// The optimum of a model with finite bounds and no continuous variable, by
// enumeration of the integer points within boundtol of the bounds (which
// need not be integral); NaN when infeasible.
inline double enumerate(const Model &m, double boundtol = 0.0)
{
  const int32_t n = m.numvar();
  std::vector<double> lo(n), hi(n);
  for (int32_t j = 0; j < n; ++j) {
    lo[j] = std::floor(m.lb[j]);
    hi[j] = std::ceil(m.ub[j]);
  }
  std::vector<double> x(lo);
  double best = NAN;
  for (;;) {
    bool feasible = true;
    for (int32_t j = 0; j < n && feasible; ++j)
      feasible = x[j] >= m.lb[j] - boundtol && x[j] <= m.ub[j] + boundtol;
    for (size_t i = 0; i < m.rows.size() && feasible; ++i) {
      double a = 0;
      for (int32_t j = 0; j < n; ++j) a += m.rows[i][j] * x[j];
      feasible = a >= m.rlo[i] - 1e-9 && a <= m.rup[i] + 1e-9;
    }
    if (feasible) {
      double z = 0;
      for (int32_t j = 0; j < n; ++j) z += m.c[j] * x[j];
      const bool better = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? z < best : z > best;
      if (std::isnan(best) || better) best = z;
    }
    int32_t j = 0;
    while (j < n && x[j] >= hi[j]) x[j] = lo[j], ++j;
    if (j == n) return best;
    x[j] += 1;
  }
}

// The optimizer's incumbent, postsolved, judged by the checker on the
// task's problem (feasible within 1e-6 relative, integral within 1e-9); its
// objective.
inline double judgeincumbent(ZLMtask_t task, const ZLMI_zlmi &o)
{
  const zolmatest::Problem problem = zolmatest::gather(task);
  zolmatest::Solution sol;
  sol.xx = o.incx;
  ZLMI_presolve_expand(o.presolved.stack, sol.xx.data());
  sol.xc.assign(problem.numcon, 0.0);
  for (size_t t = 0; t < problem.aval.size(); ++t)
    sol.xc[problem.asubi[t]] += problem.aval[t] * sol.xx[problem.asubj[t]];
  for (std::vector<double> *v : {&sol.y, &sol.slc, &sol.suc}) v->assign(problem.numcon, 0.0);
  for (std::vector<double> *v : {&sol.slx, &sol.sux, &sol.snx}) v->assign(problem.numvar, 0.0);
  const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
  EXPECT_LE(c.intviol, 1e-9);
  return c.pobj;
}

// A quiet task on one thread in its own environment, and the optimizer
// object the test builds from what it loads into the task.
class TaskFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  }
  void TearDown() override
  {
    o.reset();
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // The optimizer object of the task, with at most restartlimit restarts
  // and a zero gap tolerance, so that it proves the optimum.
  void make(int32_t restartlimit, int32_t threads = 1)
  {
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, threads, prob.sign);
    s.restartlimit = restartlimit;
    s.relgaptol = 0.0;
    o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  std::unique_ptr<ZLMI_zlmi> o;
};

}  // namespace mioload

#endif
