// A task hot-started from the state of another task through a column map:
// after a bound change, with an added column and with columns that have no
// counterpart in the source, the hot-started task reaches the optimum of a
// cold solve of the same problem in fewer iterations; the engine reports
// how far the new basis lies from the source's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "simng/task.h"
#include "simng/task_fixture.h"
#include "zolma.h"

namespace {

using simtask_test::Env;
using simtask_test::has_low;
using simtask_test::has_up;
using simtask_test::read_instance;
using simtask_test::TaskPtr;
using zolmatest::Problem;

constexpr double kInf = std::numeric_limits<double>::infinity();

// How the loaded problem differs from the instance: variable `bounded`
// gets the bounds [lo, up]; with `copied` >= 0 a copy of that variable's
// column with the cost `cost` is appended after the variables.
struct Change {
  int32_t bounded = -1;
  double lo = 0.0, up = 0.0;
  int32_t copied = -1;
  double cost = 0.0;
};

// The instance in equality form: the variables (and the copy), then one
// slack per row with a_iᵀx − t_i = 0 and the row's bounds on t_i. Returns
// the costs of the engine columns.
std::vector<double> load(simtask &t, const Problem &p, const Change &ch = {})
{
  const int32_t m = p.numcon, n = p.numvar, extra = ch.copied >= 0 ? 1 : 0;
  std::vector<std::vector<int32_t>> rows(n);
  std::vector<std::vector<double>> vals(n);
  for (size_t k = 0; k < p.aval.size(); ++k) {
    rows[p.asubj[k]].push_back(p.asubi[k]);
    vals[p.asubj[k]].push_back(p.aval[k]);
  }
  const int64_t nz = static_cast<int64_t>(p.aval.size()) + m +
                     (extra ? static_cast<int64_t>(rows[ch.copied].size()) : 0);
  EXPECT_EQ(t.new_problem(m, n + extra + m, 0, nz), SIM_RES_OK);
  EXPECT_EQ(t.append_cons(m, std::vector<double>(m, 0.0).data()), SIM_RES_OK);
  std::vector<double> cost;
  const auto var = [&](int32_t j, double c) {
    uint8_t hl = has_low(p.bkx[j]), hu = has_up(p.bkx[j]);
    double l = p.blx[j], u = p.bux[j];
    if (j == ch.bounded) {
      hl = ch.lo > -kInf;
      hu = ch.up < kInf;
      l = ch.lo;
      u = ch.up;
    }
    EXPECT_EQ(t.append_var(c, static_cast<int32_t>(rows[j].size()), rows[j].data(), vals[j].data(),
                           hl, l, hu, u, 0, 0, 1),
              SIM_RES_OK);
    cost.push_back(c);
  };
  for (int32_t j = 0; j < n; ++j) var(j, p.c[j]);
  if (extra) var(ch.copied, ch.cost);
  for (int32_t i = 0; i < m; ++i) {
    const double minus1 = -1.0;
    EXPECT_EQ(t.append_var(0.0, 1, &i, &minus1, has_low(p.bkc[i]), p.blc[i], has_up(p.bkc[i]),
                           p.buc[i], 1, 0, 1),
              SIM_RES_OK);
    cost.push_back(0.0);
  }
  t.put_cfix(p.cfix);
  return cost;
}

int32_t solve(simtask &t)
{
  int32_t reason = -1;
  EXPECT_EQ(t.optimize(&reason), SIM_RES_OK);
  EXPECT_EQ(reason, SIM_TRME_OK);
  int32_t solsta = -1;
  EXPECT_EQ(t.get_solsta(&solsta), SIM_RES_OK);
  return solsta;
}

int64_t iterations(const simtask &t)
{
  simtask_infoout out;
  t.get_info(out);
  return out.linf[SIM_OLINF_ITER];
}

double objective(simtask &t, const std::vector<double> &cost, double cfix)
{
  std::vector<double> x(cost.size());
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  double obj = cfix;
  for (size_t j = 0; j < x.size(); ++j) obj += cost[j] * x[j];
  return obj;
}

// The identity on the instance's variables; an added column (at position
// n) has no counterpart (the source's number of columns); the slacks map
// to the source's slacks. none lists new columns that are given none
// (alternately -1 and past the source's columns).
std::vector<int32_t> column_map(const Problem &p, bool added, const std::vector<int32_t> &none)
{
  const int32_t m = p.numcon, n = p.numvar, extra = added ? 1 : 0;
  std::vector<int32_t> map(n + extra + m);
  for (int32_t j = 0; j < n; ++j) map[j] = j;
  if (added) map[n] = n + m;
  for (int32_t i = 0; i < m; ++i) map[n + extra + i] = n + i;
  for (size_t k = 0; k < none.size(); ++k) map[none[k]] = k % 2 ? -1 : n + m + 5;
  return map;
}

struct HotCase {
  const char *name;
  const char *file;
  Change change;
  // New columns without a counterpart in the source besides an added one.
  std::vector<int32_t> none;
};

// The source solves the instance; the hot-started task solves the changed
// problem from the source's basis and must agree with a cold solve of it,
// in fewer iterations.
TEST(TaskHotSource, ChangedProblemsReachTheColdOptimumInFewerIterations)
{
  const Problem adlittle = read_instance("netlib/adlittle.mps.gz");
  const Problem afiro = read_instance("netlib/afiro.mps.gz");
  std::vector<HotCase> cases = {{"bound", "adlittle", {}, {}},
                                {"added column", "adlittle", {}, {}},
                                {"bound, two columns without counterpart", "afiro", {}, {}}};
  for (HotCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Problem &p = std::string(c.file) == "afiro" ? afiro : adlittle;
    Env env;
    TaskPtr base(env.sys);
    const std::vector<double> basecost = load(*base, p);
    ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
    const int64_t baseiter = iterations(*base);
    ASSERT_GT(baseiter, 5);
    std::vector<double> x(basecost.size());
    ASSERT_EQ(base->get_x(x.data()), SIM_RES_OK);
    // The change: the variable of largest value in the source's optimum
    // bounded at half that value, or a copy of its column 10% cheaper (1
    // cheaper for a cost that is not negative).
    int32_t big = 0;
    for (int32_t j = 1; j < p.numvar; ++j)
      if (std::fabs(x[j]) > std::fabs(x[big])) big = j;
    ASSERT_GT(std::fabs(x[big]), 1e-3);
    if (std::string(c.name) == "added column") {
      c.change.copied = big;
      c.change.cost = p.c[big] < 0.0 ? 1.1 * p.c[big] : p.c[big] - 1.0;
    } else {
      c.change.bounded = big;
      c.change.lo = has_low(p.bkx[big]) ? std::fmin(p.blx[big], 0.5 * x[big]) : -kInf;
      c.change.up = 0.5 * x[big];
      if (x[big] < 0.0) std::swap(c.change.lo, c.change.up);
    }
    if (std::string(c.file) == "afiro") c.none = {1, 3};

    TaskPtr cold(env.sys), hot(env.sys);
    const std::vector<double> cost = load(*cold, p, c.change);
    ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
    load(*hot, p, c.change);
    const std::vector<int32_t> map = column_map(p, c.change.copied >= 0, c.none);
    ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
              SIM_RES_OK);
    simtask_infoout out;
    hot->get_info(out);
    EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART], 1);
    EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE], 1);
    // Without columns lacking a counterpart the source's basis is taken as
    // it was.
    if (c.none.empty()) {
      EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS], 1);
      EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE], 0);
    }
    ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
    const double objcold = objective(*cold, cost, p.cfix);
    const double objhot = objective(*hot, cost, p.cfix);
    EXPECT_NEAR(objhot, objcold, 1e-7 * (1.0 + std::fabs(objcold)));
    const double objbase = objective(*base, basecost, p.cfix);
    if (c.change.copied >= 0)
      EXPECT_LT(objcold, objbase - 1e-6);  // the cheaper copy is used
    else
      EXPECT_GT(objcold, objbase + 1e-6);  // the bound cuts the old optimum off
    EXPECT_LT(iterations(*hot), iterations(*cold));
  }
}

// A map in which no new column has a counterpart: the source lends no
// column status, the hot start derives them as a plain one does, and the
// run still reaches the optimum.
TEST(TaskHotSource, AMapWithoutCounterpartsStillSolves)
{
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Env env;
  TaskPtr base(env.sys), hot(env.sys), cold(env.sys);
  const std::vector<double> cost = load(*base, p);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  load(*cold, p);
  ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
  load(*hot, p);
  std::vector<int32_t> map(cost.size(), static_cast<int32_t>(cost.size()));
  ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  // Only the rows' unit columns can pair with the source's, and none of
  // them is basic there: no position matches, so there is no distance (the
  // item keeps its value) and nothing of the source's basis is taken.
  simtask_infoout out;
  hot->get_info(out);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS], 0);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE], 0);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR], 0);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS], 0);
  ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
  const double objcold = objective(*cold, cost, p.cfix);
  EXPECT_NEAR(objective(*hot, cost, p.cfix), objcold, 1e-7 * (1.0 + std::fabs(objcold)));
}

}  // namespace
