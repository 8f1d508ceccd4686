// A task hot-started from another task's state takes over what still fits:
// at an unchanged basis the basis factor and the dual gradient-score
// weights, for unchanged columns the row-wise copy and the column norms.
// Each case checks the information items that report it, the optimum
// against a cold solve of the same problem, and that the source task can
// still be solved afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/ddnum.h"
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

// The problem as loaded: the instance's variables, one slack per row
// (a_iᵀx − t_i = 0 with the row's bounds on t_i), then, with extra set, a
// copy of the column of variable `copied` with cost `cost` as the last
// column. Variable `bounded` gets the bounds [lo, up].
struct Shape {
  int32_t bounded = -1;
  double lo = 0.0, up = 0.0;
  bool extra = false;
  int32_t copied = 0;
  double cost = 0.0;
  // A last row that holds the first variable with a free slack.
  bool extra_row = false;
};

std::vector<double> load(simtask &t, const Problem &p, const Shape &sh)
{
  const int32_t m = p.numcon, n = p.numvar, rowsall = m + (sh.extra_row ? 1 : 0);
  std::vector<std::vector<int32_t>> rows(n);
  std::vector<std::vector<double>> vals(n);
  for (size_t k = 0; k < p.aval.size(); ++k) {
    rows[p.asubj[k]].push_back(p.asubi[k]);
    vals[p.asubj[k]].push_back(p.aval[k]);
  }
  if (sh.extra_row) {
    rows[0].push_back(m);
    vals[0].push_back(1.0);
  }
  const int64_t nz = static_cast<int64_t>(p.aval.size()) + 2 * rowsall +
                     (sh.extra ? static_cast<int64_t>(rows[sh.copied].size()) : 0);
  EXPECT_EQ(t.new_problem(rowsall, n + rowsall + 1, 0, nz), SIM_RES_OK);
  EXPECT_EQ(t.append_cons(rowsall, std::vector<double>(rowsall, 0.0).data()), SIM_RES_OK);
  std::vector<double> cost;
  const auto var = [&](int32_t j, double c) {
    uint8_t hl = has_low(p.bkx[j]), hu = has_up(p.bkx[j]);
    double l = p.blx[j], u = p.bux[j];
    if (j == sh.bounded) {
      hl = sh.lo > -kInf;
      hu = sh.up < kInf;
      l = sh.lo;
      u = sh.up;
    }
    EXPECT_EQ(t.append_var(c, static_cast<int32_t>(rows[j].size()), rows[j].data(), vals[j].data(),
                           hl, l, hu, u, 0, 0, 1),
              SIM_RES_OK);
    cost.push_back(c);
  };
  for (int32_t j = 0; j < n; ++j) var(j, p.c[j]);
  for (int32_t i = 0; i < m; ++i) {
    const double minus1 = -1.0;
    EXPECT_EQ(t.append_var(0.0, 1, &i, &minus1, has_low(p.bkc[i]), p.blc[i], has_up(p.bkc[i]),
                           p.buc[i], 1, 0, 1),
              SIM_RES_OK);
    cost.push_back(0.0);
  }
  if (sh.extra_row) {
    const double minus1 = -1.0;
    EXPECT_EQ(t.append_var(0.0, 1, &m, &minus1, 0, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
    cost.push_back(0.0);
  }
  if (sh.extra) var(sh.copied, sh.cost);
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

simtask_infoout info_of(const simtask &t)
{
  simtask_infoout out;
  t.get_info(out);
  return out;
}

double objective(simtask &t, const std::vector<double> &cost, double cfix)
{
  std::vector<double> x(cost.size());
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  double obj = cfix;
  for (size_t j = 0; j < x.size(); ++j) obj += cost[j] * x[j];
  return obj;
}

// What a case expects of the items; -1: not checked.
struct Items {
  int32_t basis, factor, weights, add, del, transpose, colnorm;
};

struct TakeoverCase {
  const char *name;
  const char *file;
  int32_t statetype;
  // The source's problem and the new one.
  bool source_extra, new_extra;
  bool bound;  // the new problem bounds the largest variable of the source's optimum
  bool extra_row;
  // New columns given no counterpart (alternately -1 and past the
  // source's columns).
  std::vector<int32_t> none;
  Items items;
  bool zero_iterations;
};

class TaskTakeover : public ::testing::TestWithParam<TakeoverCase> {};

TEST_P(TaskTakeover, ReportsWhatItTookAndReachesTheColdOptimum)
{
  const TakeoverCase &c = GetParam();
  Env env;
  if (c.statetype == SIM_STATETYPE_R128 && !ddnum_hasfma(env.sys))
    GTEST_SKIP() << "no fused multiply-add";
  const Problem p = read_instance(std::string("netlib/") + c.file + ".mps.gz");
  TaskPtr base(env.sys), cold(env.sys), hot(env.sys);
  for (simtask *t : {base.t, cold.t, hot.t}) t->set_iparam(SIM_IPAR_STATETYPE, c.statetype);
  // The long-step ratio test makes the engine's column norms.
  base->set_iparam(SIM_IPAR_DUAL_LONG_STEP, 2);
  // The source's copy is never worth using.
  Shape src;
  src.extra = c.source_extra;
  src.cost = std::fabs(p.c[0]) + 1e3;
  const std::vector<double> basecost = load(*base, p, src);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  const double objbase = objective(*base, basecost, p.cfix);

  Shape sh;
  sh.extra = c.new_extra;
  sh.extra_row = c.extra_row;
  sh.cost = src.cost;
  if (c.bound) {
    std::vector<double> x(basecost.size());
    ASSERT_EQ(base->get_x(x.data()), SIM_RES_OK);
    int32_t big = 0;
    for (int32_t j = 1; j < p.numvar; ++j)
      if (std::fabs(x[j]) > std::fabs(x[big])) big = j;
    ASSERT_GT(std::fabs(x[big]), 1e-3);
    sh.bounded = big;
    sh.lo = has_low(p.bkx[big]) ? std::fmin(p.blx[big], 0.5 * x[big]) : -kInf;
    sh.up = 0.5 * x[big];
    if (x[big] < 0.0) std::swap(sh.lo, sh.up);
  }
  const std::vector<double> cost = load(*cold, p, sh);
  ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
  const int64_t coldits = info_of(*cold).linf[SIM_OLINF_ITER];
  load(*hot, p, sh);
  // The identity on the columns both problems have; an added last column
  // has no counterpart.
  const int32_t ncols = hot->get_numvar(), srccols = base->get_numvar();
  std::vector<int32_t> map(ncols);
  for (int32_t j = 0; j < ncols; ++j) map[j] = j < srccols ? j : srccols;
  for (size_t k = 0; k < c.none.size(); ++k) map[c.none[k]] = k % 2 ? -1 : srccols + 5;
  ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  const simtask_infoout out = info_of(*hot);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART], 1);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE], 1);
  const Items &e = c.items;
  const auto expect = [&](int32_t want, int32_t item, const char *what) {
    if (want >= 0) EXPECT_EQ(out.iinf[item], want) << what;
    // Every item has its twin for the caller.
    EXPECT_EQ(hot->info.iinf[item + SIM_IINF_TASKVIEW_HOTSTART - SIM_IINF_HOTSTART], out.iinf[item])
        << what;
  };
  expect(e.basis, SIM_OIINF_HOTSTART_TASKSOURCE_BASIS, "basis");
  if (e.basis == 1) EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE], 0);
  expect(e.factor, SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR, "factor");
  expect(e.weights, SIM_OIINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS, "weights");
  expect(e.add, SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD, "added");
  expect(e.del, SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL, "deleted");
  expect(e.transpose, SIM_OIINF_HOTSTART_TASKSOURCE_TRANSPOSE, "row-wise copy");
  expect(e.colnorm, SIM_OIINF_HOTSTART_TASKSOURCE_ACOLNORM, "column norms");

  // The view's row-wise copy, taken over or not, is the one the view
  // would build from its own columns.
  const auto same_rows = [&](const auto &st) {
    lopro fresh;
    ASSERT_TRUE(lopro_build(fresh, hot->problem.input(), st.set.scale != 0));
    EXPECT_EQ(st.view.rowwise_built, 2);
    EXPECT_EQ(st.view.rbeg, fresh.rbeg);
    EXPECT_EQ(st.view.ridx, fresh.ridx);
    EXPECT_EQ(st.view.rval, fresh.rval);
    EXPECT_EQ(st.view.rowset_built, 2);
    EXPECT_EQ(st.view.rowset_bits, fresh.rowset_bits);
    EXPECT_EQ(st.view.rowset_count, fresh.rowset_count);
  };
  if (hot->holder.s64) same_rows(*hot->holder.s64);
  if (hot->holder.s128) same_rows(*hot->holder.s128);

  ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
  const double objcold = objective(*cold, cost, p.cfix);
  EXPECT_NEAR(objective(*hot, cost, p.cfix), objcold, 1e-7 * (1.0 + std::fabs(objcold)));
  const int64_t hotits = info_of(*hot).linf[SIM_OLINF_ITER];
  if (c.zero_iterations)
    EXPECT_EQ(hotits, 0);
  else
    EXPECT_LT(hotits, coldits);
  if (c.bound) EXPECT_GT(objcold, objbase + 1e-6);  // the bound cuts the old optimum off

  // The source gave its parts away but is still a task that solves.
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(objective(*base, basecost, p.cfix), objbase, 1e-7 * (1.0 + std::fabs(objbase)));
}

// Fields: name, file, state type; source with an extra last column, new
// problem with one; a bound; an added row; columns without counterpart;
// the expected items (basis, factor, weights, added, deleted, row-wise
// copy, norms); zero iterations after the hot start.
const TakeoverCase kCases[] = {
    // Everything fits: the basis is solved already.
    {"identical",
     "adlittle",
     SIM_STATETYPE_R64,
     false,
     false,
     false,
     false,
     {},
     {1, 1, 1, 0, 0, 1, 1},
     true},
    {"identical_r128",
     "afiro",
     SIM_STATETYPE_R128,
     false,
     false,
     false,
     false,
     {},
     {1, 1, 1, 0, 0, 1, 1},
     true},
    // A bound does not change the columns: all is taken, the run goes on
    // from the old optimum.
    {"bound",
     "adlittle",
     SIM_STATETYPE_R64,
     false,
     false,
     true,
     false,
     {},
     {1, 1, 1, 0, 0, 1, 1},
     false},
    {"bound_r128",
     "adlittle",
     SIM_STATETYPE_R128,
     false,
     false,
     true,
     false,
     {},
     {1, 1, 1, 0, 0, 1, 1},
     false},
    // A new last column: the comparison completes with one added column;
    // the basis and its factor still fit, the row-wise copy and the norms
    // do not.
    {"added_last_column",
     "adlittle",
     SIM_STATETYPE_R64,
     false,
     true,
     true,
     false,
     {},
     {1, 1, 1, 1, 0, 0, 0},
     false},
    // The source's last column is gone: its entries leave the row-wise
    // copy taken over.
    {"dropped_last_column",
     "adlittle",
     SIM_STATETYPE_R64,
     true,
     false,
     true,
     false,
     {},
     {1, 1, 1, 0, 1, 1, 1},
     false},
    // Early columns without counterpart: the comparison stops before the
    // last column, so the matrix items keep their values; the basis
    // differs, nothing of it is taken.
    {"columns_without_counterpart",
     "afiro",
     SIM_STATETYPE_R64,
     false,
     false,
     true,
     false,
     {1, 3},
     {0, 0, 0, 0, 0, 0, 0},
     false},
    // A new row: no basis distance, nothing of the basis is taken; the
    // first column gained an entry, so the comparison stops there.
    {"added_row",
     "adlittle",
     SIM_STATETYPE_R64,
     false,
     false,
     true,
     true,
     {},
     {0, 0, 0, 0, 0, 0, 0},
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TaskTakeover, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TakeoverCase> &i) {
                           return std::string(i.param.name);
                         });

// A plain hot start after one from a source task reports that it took
// nothing from a source.
TEST(TaskTakeoverItems, APlainHotStartClearsTheSourceItems)
{
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Env env;
  TaskPtr base(env.sys), hot(env.sys);
  load(*base, p, {});
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  load(*hot, p, {});
  std::vector<int32_t> map(hot->get_numvar());
  for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
  ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  EXPECT_EQ(info_of(*hot).iinf[SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR], 1);
  ASSERT_EQ(hot->load_hotstart(nullptr, nullptr, nullptr, nullptr), SIM_RES_OK);
  const simtask_infoout out = info_of(*hot);
  for (int32_t k = SIM_OIINF_HOTSTART_TASKSOURCE; k <= SIM_OIINF_HOTSTART_TASKSOURCE_ACOLNORM;
       ++k) {
    EXPECT_EQ(out.iinf[k], 0) << k;
    EXPECT_EQ(hot->info.iinf[k + SIM_IINF_TASKVIEW_HOTSTART - SIM_IINF_HOTSTART], 0) << k;
  }
  ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
}

}  // namespace

namespace {

// The time of the hot start itself on an unchanged problem: from the
// source task (taking its factor, weights, row-wise copy and norms) and
// the plain one from the same statuses (--gtest_also_run_disabled_tests).
TEST(TaskTakeoverItems, DISABLED_PrintsTheTimeOfTheHotStart)
{
  std::printf("%-10s %12s %12s %7s\n", "file", "plain_ms", "source_ms", "factor");
  for (const char *f : {"25fv47", "80bau3b", "degen3", "fit2p", "greenbea", "pilot87", "qap8"}) {
    const Problem p = read_instance(std::string("netlib/") + f + ".mps.gz");
    double ms[2] = {0.0, 0.0};
    int32_t factor = 0;
    for (int rep = 0; rep < 3; ++rep) {
      for (int from_source = 0; from_source < 2; ++from_source) {
        Env env;
        TaskPtr base(env.sys), hot(env.sys);
        load(*base, p, {});
        ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
        std::vector<uint8_t> sta(base->get_numvar());
        ASSERT_EQ(base->get_colsta(sta.data()), SIM_RES_OK);
        load(*hot, p, {});
        std::vector<int32_t> map(hot->get_numvar());
        for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
        const auto start = std::chrono::steady_clock::now();
        if (from_source)
          ASSERT_EQ(
              hot->load_hotstart_basis(base.t, map.data(), sta.data(), nullptr, nullptr, nullptr),
              SIM_RES_OK);
        else
          ASSERT_EQ(hot->load_hotstart(sta.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
        ms[from_source] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count() /
            3.0;
        if (from_source) factor = info_of(*hot).iinf[SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR];
        ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
      }
    }
    std::printf("%-10s %12.3f %12.3f %7d\n", f, ms[0], ms[1], factor);
  }
}

}  // namespace
