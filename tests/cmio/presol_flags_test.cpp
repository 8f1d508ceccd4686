// The enable flags of the mixed-integer presolve: how a presolve object
// sets them from the settings and the parameters, and, for each reduction
// kind, that switching the kind off stops it (its statistics stay 0) while
// the reduced problem keeps the original's optimum, judged by enumeration
// of both problems and by taking every reduced solution back through the
// postsolve. Random problems solved through the public interface with the
// aggregator switched off are judged by the shared checker.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// Problems around a planted integer point, holding rows for most
// reductions: singleton, forcing, redundant and free rows, parallel rows and
// columns, rows with a common divisor, two-integer equations, knapsack rows
// whose coefficients tighten, continuous variables closed by equations (the
// enumeration completes them), unused and dual-fixable columns.
Dense flagproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> pick(0, 9), small(-3, 3);
  Dense d;
  std::vector<double> x0;
  const int nint = 4;
  for (int j = 0; j < nint; ++j) {
    const bool binary = pick(rng) < 5;
    const double l = binary ? 0 : -2, u = binary ? 1 : 2;
    d.addvar(small(rng), l, u, true);
    x0.push_back(l + static_cast<double>(rng() % static_cast<unsigned>(u - l + 1)));
  }
  auto at0 = [&](const std::vector<double> &a) {
    double v = 0;
    for (size_t j = 0; j < a.size() && j < x0.size(); ++j) v += a[j] * x0[j];
    return v;
  };
  auto sparse = [&](int entries, const std::vector<double> &coefs) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int e = 0; e < entries; ++e)
      a[rng() % static_cast<unsigned>(nint)] = coefs[rng() % coefs.size()];
    return a;
  };
  for (int r = 0; r < 5; ++r) {
    switch (pick(rng)) {
    case 0: {  // singleton row
      std::vector<double> a = sparse(1, {1, 2, -1});
      d.addrow(a, at0(a) - pick(rng) % 2, inf);
      break;
    }
    case 1: {  // forcing row: its minimum activity meets its upper side
      std::vector<double> a(d.c.size(), 0.0);
      double side = 0;
      for (int j = 0; j < nint; ++j)
        if (d.lb[j] == x0[j] && pick(rng) < 6) {
          a[j] = 1;
          side += x0[j];
        }
      d.addrow(a, -inf, side);
      break;
    }
    case 2: {  // a side no point reaches
      std::vector<double> a = sparse(2, {1, -1, 2});
      d.addrow(a, -100, pick(rng) < 5 ? 100 : inf);
      break;
    }
    case 3: {  // a row and a multiple of it
      std::vector<double> a = sparse(3, {1, -1, 2, 3});
      d.addrow(a, -inf, at0(a) + pick(rng) % 2);
      for (double &v : a) v *= -2;
      d.addrow(a, at0(a) - 2 * (pick(rng) % 2), inf);
      break;
    }
    case 4: {  // sides between the values the row takes
      const bool divisor = pick(rng) < 5;
      std::vector<double> a = divisor ? sparse(3, {2, 4, -2, 6}) : sparse(3, {1, -1, 3});
      d.addrow(a, -inf, at0(a) + (divisor ? 1 : 0.5));
      break;
    }
    case 5: {  // two integers in an equation
      std::vector<double> a = sparse(2, {1, -1, 2, 3});
      d.addrow(a, at0(a), at0(a));
      break;
    }
    case 6: {  // a knapsack row whose large coefficient tightens
      std::vector<double> a = sparse(3, {1, 2});
      const int32_t b = static_cast<int32_t>(rng() % static_cast<unsigned>(nint));
      if (d.lb[b] == 0 && d.ub[b] == 1) a[b] = 7;
      d.addrow(a, -inf, std::max(at0(a), 5.0));
      break;
    }
    case 7: {  // a continuous variable closed by an equation over integers
      std::vector<double> a = sparse(2, {1, 2, -1});
      const int32_t y = d.addvar(0.5 * small(rng), -30, 30, false);
      a.resize(d.c.size(), 0.0);
      a[y] = pick(rng) < 5 ? 1.0 : 2.0;
      const double v = 0.5 * small(rng);
      d.addrow(a, at0(a) + a[y] * v, at0(a) + a[y] * v);
      if (pick(rng) < 5) {  // y also in an inequality with an integer
        std::vector<double> f(d.c.size(), 0.0);
        const auto j = rng() % static_cast<unsigned>(nint);
        f[j] = small(rng);
        f[static_cast<size_t>(y)] = 1.0;
        d.addrow(f, -inf, f[j] * x0[j] + v + pick(rng) % 2);
      }
      break;
    }
    case 8: {  // a free row
      d.addrow(sparse(2, {1, 3}), -inf, inf);
      break;
    }
    default: {  // a general row
      std::vector<double> a = sparse(4, {1, -1, 2, -3, 5});
      d.addrow(a, -inf, at0(a) + pick(rng) % 3);
      break;
    }
    }
  }
  // A copy of an integer column, with the same cost and box.
  if (pick(rng) < 5) {
    const auto j = static_cast<size_t>(rng() % static_cast<unsigned>(nint));
    const int32_t k = d.addvar(d.c[j], d.lb[j], d.ub[j], true);
    for (auto &row : d.rows) row[static_cast<size_t>(k)] = row[j];
  }
  // An integer without rows, and one that only some rows bound from above
  // while its cost pushes it down.
  if (pick(rng) < 3) d.addvar(small(rng), -1, 2, true);
  if (pick(rng) < 5) {
    const int32_t k = d.addvar(1 + pick(rng) % 3, 0, 2, true);
    for (auto &row : d.rows) row[static_cast<size_t>(k)] = 0.0;
    for (size_t i = 0; i < d.rows.size(); ++i)
      if (std::isinf(d.rlo[i]) && pick(rng) < 3) d.rows[i][static_cast<size_t>(k)] = 1.0;
  }
  return d;
}

// Presolves p with the object's flags and checks that the reduced problem
// keeps the original's optimum and that each of its solutions expands into
// a solution of the original with the same objective.
ZLMI_presolve_result reducedsame(const ZLMI_prob &p, const ZLMI_settings &s, ZLMI_presolve *pre,
                                 const Enumerated &orig)
{
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, s, &res, inf, pre);
  expectkeepsoptimum(p, res, orig);
  return res;
}

}  // namespace

TEST(MioPresolveFlags, CreationFollowsTheSettings)
{
  ZLMI_settings s;
  ZLMI_presolve pre;
  ZLMI_presolve_create(s, &pre);
  EXPECT_FALSE(ZLMI_presolve_isenabled(pre, 0));
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ZLMI_presolve_isenabled(pre, k),
              k != ZLMI_PRESOLVETYPE_CON_DUAL_FIXING && k != ZLMI_PRESOLVETYPE_CON_SCALING);
    EXPECT_STRNE(ZLMI_presolvetype_name(k), "");
  }
  s.presolvedualfix = true;
  s.presolveaggregator = false;
  ZLMI_presolve_create(s, &pre);
  EXPECT_TRUE(ZLMI_presolve_isenabled(pre, ZLMI_PRESOLVETYPE_CON_DUAL_FIXING));
  EXPECT_FALSE(ZLMI_presolve_isenabled(pre, ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE));
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
  EXPECT_FALSE(ZLMI_presolve_isenabled(pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS));
  ZLMI_presolve_addstat(&pre, ZLMI_PRESOLVETYPE_VAR_FIXING, 3);
  EXPECT_EQ(pre.roundstats[ZLMI_PRESOLVETYPE_VAR_FIXING], 3);
  EXPECT_EQ(pre.totalstats[ZLMI_PRESOLVETYPE_VAR_FIXING], 3u);

  // The aggregator parameter reaches the settings.
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  EXPECT_TRUE(ZLMI_settings_fromtask(task, 1, 1.0).presolveaggregator);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_PRESOLVE_AGGREGATOR_USE, ZLM_OFF), 0);
  EXPECT_FALSE(ZLMI_settings_fromtask(task, 1, 1.0).presolveaggregator);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// Each kind fires on the random problems with every flag set, and with its
// flag cleared it is never counted while the optimum stays. Kind 27 gates
// the two-row bound tightening, whose bound changes count as kind 18: with
// row propagation (18) off they are the only ones left, and switching 27 off
// as well leaves none. The object's totals and the result's statistics agree.
// The row dual fixing and the dual implied integers need continuous
// variables that only inequalities lock, which the enumeration cannot
// complete; their own tests cover them.
TEST(MioPresolveFlags, EachReductionStopsWhenSwitchedOff)
{
  struct Case {
    std::vector<int32_t> off;
    int32_t counted;  // the kind that must stay 0
  };
  const std::vector<Case> cases = {
      {{ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING}, ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING},
      {{ZLMI_PRESOLVETYPE_VAR_FIXING}, ZLMI_PRESOLVETYPE_VAR_FIXING},
      {{ZLMI_PRESOLVETYPE_VAR_REMOVE_UNUSED}, ZLMI_PRESOLVETYPE_VAR_REMOVE_UNUSED},
      {{ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING}, ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING},
      {{ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE},
       ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE},
      {{ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING}, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING},
      {{ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING}, ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING},
      {{ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD},
       ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD},
      {{ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION},
       ZLMI_PRESOLVETYPE_CON_BOUND_REDUNDANCY_DETECTION},
      {{ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION, ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING,
        ZLMI_PRESOLVETYPE_VAR_FIXING},
       ZLMI_PRESOLVETYPE_CON_REDUNDANCY_DETECTION},
      {{ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION},
       ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION},
      {{ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION}, ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION},
      {{ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION}, ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION},
      {{ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION, ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT},
       ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION},
      {{ZLMI_PRESOLVETYPE_CON_PROBING}, ZLMI_PRESOLVETYPE_CON_PROBING},
      {{ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION}, ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION},
      {{ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION},
       ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION},
      {{ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION},
       ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION},
      {{ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS},
       ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS},
  };
  ZLMI_settings s;
  s.presolvedualfix = true;
  std::mt19937 rng(101);
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> fired{};
  int64_t paironly = 0;  // kind 18 counts with row propagation off
  for (int t = 0; t < 400; ++t) {
    SCOPED_TRACE(t);
    const Dense d = flagproblem(rng);
    const ZLMI_prob p = toprob(d);
    const Enumerated orig = enumerate(p);
    ASSERT_TRUE(orig.determined);
    ZLMI_presolve all;
    ZLMI_presolve_create(s, &all);
    const ZLMI_presolve_result res = reducedsame(p, s, &all, orig);
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
      EXPECT_EQ(all.totalstats[k], static_cast<uint64_t>(res.stats[k]));
      fired[k] += res.stats[k];
    }
    // Each round makes at least one row round and one column pass.
    EXPECT_GE(all.nsinglecalls, 2 * res.rounds);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.counted);
      ZLMI_presolve pre;
      ZLMI_presolve_create(s, &pre);
      for (int32_t k : c.off) ZLMI_presolve_setenabled(&pre, k, false);
      EXPECT_EQ(reducedsame(p, s, &pre, orig).stats[c.counted], 0);
    }
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION, false);
    paironly += reducedsame(p, s, &pre, orig).stats[ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION];
  }
  for (const Case &c : cases) EXPECT_GT(fired[c.counted], 0) << c.counted;
  EXPECT_GT(paironly, 0);
}

class MioPresolveFlagsTask : public TaskFixture {};

// The aggregator switched off through its parameter: the same optimum as
// the enumeration, the solution judged by the checker on the task's rows.
TEST_F(MioPresolveFlagsTask, AggregatorOffSolvesRight)
{
  std::mt19937 rng(7);
  for (int t = 0; t < 30; ++t) {
    SCOPED_TRACE(t);
    const Dense d = flagproblem(rng);
    const Enumerated e = enumerate(toprob(d));
    ASSERT_TRUE(e.determined);
    solvedwith(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, {{ZLM_IPAR_MIO_PRESOLVE_AGGREGATOR_USE, ZLM_OFF}},
               e.feasible, e.best);
  }
}

// The two-row bound tightening runs in one round of a run at most (the
// first that changes nothing else), unless the object's switch lets it
// run in every such round; either way the optimum stays.
TEST(MioPresolveFlags, PairTighteningRunsOncePerRun)
{
  std::mt19937 rng(11);
  int32_t repeated = 0;
  for (int t = 0; t < 300; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(flagproblem(rng));
    const Enumerated orig = enumerate(p);
    for (const bool once : {true, false}) {
      ZLMI_presolve pre;
      ZLMI_presolve_create(ZLMI_settings{}, &pre);
      EXPECT_TRUE(pre.pairboundsonce);
      pre.pairboundsonce = once;
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
      if (once) EXPECT_LE(pre.pairboundcalls, 1);
      repeated += !once && pre.pairboundcalls > 1;
      ZLMI_prob r = res.reduced;
      r.isint = p.isint;
      ZLMI_presolve_result asif = res;
      asif.reduced = r;
      expectkeepsoptimum(p, asif, orig);
    }
  }
  EXPECT_GT(repeated, 0);
}

// A solve with the debug token "presolve_stat" ends its presolve with the
// run's totals, the time, the reduced problem's statistics, what the run
// removed and the cliques of its rows; without the token none of it is
// printed.
TEST_F(MioPresolveFlagsTask, RunStatisticsFollowTheDebugToken)
{
  Dense d;
  d.addvar(-1, 0, 3, true);
  d.addvar(-2, 0, 3, true);
  d.addvar(1, 0, 1, true);
  d.addrow({1, 1, 0}, -inf, 4);
  d.addrow({0, 1, 1}, 1, 1);
  load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  const char *lines[] = {"* Presolve nsinglecalls ",  "Presolve time",
                         "General integer",           "Num variable upper bounds",
                         "Num variable lower bounds", "Removed:",
                         "Number of cliques ",        " Total number of clique members "};
  for (const bool token : {false, true}) {
    SCOPED_TRACE(token);
    ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, token ? "presolve_stat" : ""), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(ZLM_optimize(task), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char *line : lines)
      EXPECT_EQ(out.find(line) != std::string::npos, token) << line << "\n" << out;
    // Every clique holds two members at least.
    long long cliques = 0, members = 0;
    const size_t at = out.find("Number of cliques ");
    if (token && at != std::string::npos) {
      ASSERT_EQ(std::sscanf(out.c_str() + at,
                            "Number of cliques %lld\n Total number of clique members %lld",
                            &cliques, &members),
                2);
      EXPECT_GE(members, 2 * cliques);
    }
    double obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
    EXPECT_NEAR(obj, -5.0, 1e-9);
  }
}

// With the debug token "presolve_stat" every row round and column pass
// prints the counts made since the previous print under the number of
// calls made so far, and every round then what the rounds have
// removed so far; added up the counts give the run's
// totals for the kinds the rounds make (fixed columns, implied integers and
// dual implied integers also follow the last round). Without it nothing
// is printed.
TEST(MioPresolveFlags, RoundsPrintTheirCounts)
{
  std::mt19937 rng(5);
  int32_t printedrounds = 0;
  for (int t = 0; t < 40; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(flagproblem(rng));
    ZLMI_settings s;
    ZLMI_presolve quiet;
    ZLMI_presolve_create(s, &quiet);
    ZLMI_presolve_result res;
    testing::internal::CaptureStdout();
    ZLMI_presolve_reduce(p, s, &res, inf, &quiet);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    s.debugswitches.push_back("presolve_stat");
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    testing::internal::CaptureStdout();
    ZLMI_presolve_reduce(p, s, &res, inf, &pre);
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> sum{};
    int32_t last = 0, removedblocks = 0;
    for (std::string line; std::getline(out, line);) {
      int32_t n = 0;
      if (std::sscanf(line.c_str(), "* Presolve nsinglecalls %d *", &n) == 1) {
        EXPECT_GE(n, last);
        last = n;
        continue;
      }
      // Each round's counts are followed by what the rounds removed so far.
      if (line == "Removed:") {
        ++removedblocks;
        continue;
      }
      std::istringstream fields(line);
      std::string name;
      long long v = 0;
      if (line.rfind("  ", 0) == 0 && (fields >> name) &&
          (name == "Variables" || name == "Constraints" || name == "Anz")) {
        ASSERT_TRUE(fields >> v) << line;
        EXPECT_GE(v, 0) << line;
        continue;
      }
      fields = std::istringstream(line);
      ASSERT_TRUE(fields >> name >> v) << line;
      int32_t kind = 1;
      while (kind < ZLMI_PRESOLVETYPE_NUM && name != ZLMI_presolvetype_name(kind)) ++kind;
      ASSERT_LT(kind, ZLMI_PRESOLVETYPE_NUM) << line;
      sum[kind] += v;
    }
    EXPECT_EQ(last, pre.nsinglecalls);
    EXPECT_EQ(removedblocks, res.rounds);
    printedrounds += removedblocks;
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
      SCOPED_TRACE(k);
      const bool afterrounds = k == ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED ||
                               k == ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS ||
                               k == ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION ||
                               k == ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION;
      if (afterrounds)
        EXPECT_LE(sum[k], res.stats[k]);
      else
        EXPECT_EQ(sum[k], res.stats[k]);
    }
  }
  EXPECT_GT(printedrounds, 40);
}

// A continuous x pushed up by its cost and locked by x + 2y <= 7 and
// x + y + z <= 5 over integers y, z (pushed up too) is integral at every optimum: it
// becomes an integer counted as a dual implied integer, and stays
// continuous with that kind switched off.
TEST(MioPresolveFlags, DualImpliedIntegersHaveTheirOwnKind)
{
  Dense d;
  d.addvar(-3, 0, 10, false);
  d.addvar(-1, 0, 3, true);
  d.addvar(-1, 0, 3, true);
  d.addrow({1, 2, 0}, -inf, 7);
  d.addrow({1, 1, 1}, -inf, 5);
  const ZLMI_prob p = toprob(d);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    ZLMI_settings s;
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    // x dominates y, which would leave x a single row.
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION, on);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION], on ? 1 : 0);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION], 0);
    EXPECT_EQ(res.reduced.isint[0] != 0, on);
  }
}
