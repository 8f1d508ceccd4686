// Parallel columns in the mixed-integer presolve: the dual fixing of a pair
// whose columns differ by the factor +-1, decided from costs, bounds and the
// bounds the rows imply, and the merge of the pairs left unfixed. Problems
// with planted copies of columns are judged by enumeration of the original
// and the reduced problem and by the postsolve of every reduced solution;
// ones with continuous variables are solved through the public interface
// and judged by the shared checker. Last, fixed columns leaving the rows.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "zolma.h"

namespace {

using namespace presolvecase;
using pair = ZLMI_presolve_colpair;

int64_t parallelcount(const ZLMI_presolve_result &res)
{
  return res.stats[ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION];
}

bool hasmerge(const ZLMI_presolve_result &res)
{
  for (const ZLMI_presolve_record &r : res.stack)
    if (r.kind == ZLMI_presolve_record::MERGE) return true;
  return false;
}

// Presolves with the parallel columns as the only reduction (besides the
// removal of fixed columns, which always runs).
ZLMI_presolve_result parallelonly(const ZLMI_prob &p)
{
  return reducewithonly(p, ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION);
}

}  // namespace

// Each branch of the dual fixing, and the conditions that stop it: a ratio
// other than +-1, a cost in the wrong order, a bound the rows do not imply,
// an infinite bound to fix at, and an integer that the continuous partner
// would shift by a fraction.
TEST(MioParallelColumns, DualFixingFollowsCostsAndImpliedBounds)
{
  struct fixcase {
    const char *what;
    double g, cp, cq;
    double lbp, ubp, lbq, ubq;
    bool pint, qint;
    double impliedubp, impliedlbq;
    pair::fix_e want;
  };
  const std::vector<fixcase> cases = {
      {"g=1, p's upper bound implied: q to its lower bound", 1, 1, 3, 0, 4, 0, 4, false, false, 4,
       -5, pair::Q_AT_LOWER},
      {"g=1, equal costs suffice", 1, 2, 2, 0, 4, 0, 4, false, false, 3, -5, pair::Q_AT_LOWER},
      {"g=1, q cheaper: nothing", 1, 3, 1, 0, 4, 0, 4, false, false, 3, 0, pair::NONE},
      {"g=1, only q's lower bound implied: p to its upper bound", 1, 1, 3, 0, 4, 0, 4, false, false,
       9, 0, pair::P_AT_UPPER},
      {"g=1, neither implied", 1, 1, 3, 0, 4, 0, 4, false, false, 9, -1, pair::NONE},
      {"g=1, q without a lower bound moves freely: p to its upper bound", 1, 1, 3, 0, 4, -inf, 4,
       false, false, 9, -inf, pair::P_AT_UPPER},
      {"g=1, p without an upper bound moves freely: q to its lower bound", 1, 1, 3, 0, inf, 0, 4,
       false, false, 9, -5, pair::Q_AT_LOWER},
      {"g=1, no finite bound to fix at", 1, 1, 3, 0, inf, -inf, 4, false, false, 9, -inf,
       pair::NONE},
      {"g=1, integer p, continuous q: only the second branch", 1, 1, 3, 0, 4, 0, 4, true, false, 4,
       0, pair::P_AT_UPPER},
      {"g=1, continuous p, integer q: only the first branch", 1, 1, 3, 0, 4, 0, 4, false, true, 9,
       0, pair::NONE},
      {"g=1, both integer", 1, 1, 3, 0, 4, 0, 4, true, true, 4, 0, pair::Q_AT_LOWER},
      {"g=-1, p's upper bound implied: q to its upper bound", -1, 1, -3, 0, 4, 0, 4, false, false,
       4, -5, pair::Q_AT_UPPER},
      {"g=-1, -c_q below c_p: nothing first", -1, 1, 0, 0, 4, 0, 4, false, false, 4, -5,
       pair::NONE},
      {"g=-1, q's lower bound implied: p to its lower bound", -1, 1, 2, 0, 4, 0, 4, false, false, 9,
       0, pair::P_AT_LOWER},
      {"g=-1, p without a lower bound", -1, 1, 2, -inf, 4, 0, 4, false, false, 9, 0, pair::NONE},
      {"g=-1, integer q, continuous p", -1, 1, 2, 0, 4, 0, 4, false, true, 9, 0, pair::NONE},
      {"within the margin of the zero tolerance", 1, 1, 3, 0, 4, 0, 4, false, false, 4 + 0.5e-9, -5,
       pair::Q_AT_LOWER},
      {"g=2: nothing", 2, 1, 6, 0, 4, 0, 4, false, false, 4, 0, pair::NONE},
      {"g=1 off by more than the last bit: nothing", 1 + 1e-15, 1, 3, 0, 4, 0, 4, false, false, 4,
       0, pair::NONE},
  };
  for (const fixcase &c : cases) {
    SCOPED_TRACE(c.what);
    pair p;
    p.ratio = c.g;
    p.cp = c.cp;
    p.cq = c.cq;
    p.lbp = c.lbp;
    p.ubp = c.ubp;
    p.lbq = c.lbq;
    p.ubq = c.ubq;
    p.pint = c.pint;
    p.qint = c.qint;
    p.fixed = pair::P_AT_LOWER;  // overwritten
    ZLMI_presolve_parallelfix(&p, c.impliedubp, c.impliedlbq);
    EXPECT_EQ(p.fixed, c.want);
  }
}

class MioParallelColumnsTask : public TaskFixture {};

// Continuous copies: min -x + y1 + c2 y2 with 0.5 <= y1 + y2 - x (<= 1).
// With equal costs and no bound implied the copies merge into z = y1 + y2
// with the sums of their bounds; with costs 1 and 3 and y1's upper bound
// implied by the second side, y2 goes to its lower bound and nothing
// merges. (The other reductions are switched off for the look at the
// reduced problem.) Both solve to the same optimum with presolve on and off.
TEST_F(MioParallelColumnsTask, ContinuousCopiesMergeOrOneIsFixed)
{
  {
    Dense d;
    d.addvar(-1, 0, 3, true);
    d.addvar(1, 0, 1, false);
    d.addvar(1, 0, 2, false);
    d.addrow({-1, 1, 1}, 0.5, inf);
    const ZLMI_presolve_result res = parallelonly(toprob(d));
    ASSERT_FALSE(res.infeasible);
    // After the merge x, whose column is -1 times z's, goes to its lower
    // bound.
    EXPECT_EQ(parallelcount(res), 2);
    EXPECT_EQ(res.reduced.ub[0], 0.0);
    ASSERT_TRUE(hasmerge(res));
    EXPECT_EQ(res.stack[0].j, 1);
    EXPECT_EQ(res.stack[0].k, 2);
    EXPECT_EQ(res.reduced.lb[1], 0.0);
    EXPECT_EQ(res.reduced.ub[1], 3.0);
    EXPECT_EQ(res.reduced.lb[2], res.reduced.ub[2]);
    // Every reduced point expands into one of the original with the same
    // objective.
    const ZLMI_prob p = toprob(d);
    for (double x = 0; x <= 3; ++x)
      for (double z = 0; z <= 3; z += 0.25) {
        std::vector<double> y{x, z, 0.0};
        if (ZLMI_prob_maxviol(res.reduced, y.data()) > 1e-12) continue;
        const double obj = ZLMI_prob_linobj(res.reduced, y.data());
        ZLMI_presolve_expand(res.stack, y.data());
        EXPECT_LE(ZLMI_prob_maxviol(p, y.data()), 1e-12);
        EXPECT_NEAR(ZLMI_prob_linobj(p, y.data()), obj, 1e-12);
      }
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, true, 0.5);
  }
  {
    Dense d;
    d.addvar(-1, 0, 3, true);
    d.addvar(1, 0, 5, false);
    d.addvar(3, 0, 2, false);
    d.addrow({-1, 1, 1}, 0.5, 1);
    const ZLMI_presolve_result res = parallelonly(toprob(d));
    ASSERT_FALSE(res.infeasible);
    // x may go too: its column is -1 times y1's.
    EXPECT_GE(parallelcount(res), 1);
    EXPECT_FALSE(hasmerge(res));
    EXPECT_EQ(res.reduced.lb[2], 0.0);
    EXPECT_EQ(res.reduced.ub[2], 0.0);
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, true, 0.5);
  }
}

// Integer columns with t's column twice s's (and its cost twice s's) are
// neither merged nor fixed by the dual rule. The whole presolve may
// reduce them otherwise (dominated columns move t's and s's bounds first)
// and keeps the optimum.
TEST(MioParallelColumns, IntegerColumnsWithRatioTwoStay)
{
  Dense d;
  d.addvar(-1, 0, 3, true);
  d.addvar(-1, 0, 3, true);
  d.addvar(-2, 0, 3, true);
  d.addrow({1, 1, 2}, -inf, 5);
  d.addrow({1, -1, -2}, -4, inf);
  const ZLMI_prob p = toprob(d);
  const ZLMI_presolve_result alone = parallelonly(p);
  EXPECT_EQ(parallelcount(alone), 0);
  EXPECT_FALSE(hasmerge(alone));
  expectkeepsoptimum(p, alone, enumerate(p));
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res);
  expectkeepsoptimum(p, res, enumerate(p));
}

// Random integer problems with planted copies of columns, of factor 1 or
// -1 and costs in any order, some of the copies' bounds implied by the
// rows: the reduced problem keeps the optimum and every reduced solution
// expands into an original one of the same objective. The dual fixing and
// the merge both occur.
TEST(MioParallelColumns, PlantedCopiesKeepTheOptimum)
{
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> coef(-3, 3), cost(-3, 3), pick(0, 9);
  int64_t fixings = 0, merges = 0;
  for (int t = 0; t < 300; ++t) {
    SCOPED_TRACE(t);
    Dense d;
    for (int j = 0; j < 3; ++j) d.addvar(cost(rng), -1 - pick(rng) % 2, 1 + pick(rng) % 3, true);
    for (int r = 0; r < 3; ++r) {
      std::vector<double> a(3);
      for (double &v : a) v = coef(rng);
      const double side = pick(rng) % 4;
      if (pick(rng) < 5)
        d.addrow(a, -inf, side);
      else
        d.addrow(a, -side - 1, side + 2);
    }
    for (int copies = 1 + pick(rng) % 2; copies > 0; --copies) {
      const auto j = static_cast<size_t>(rng() % 3);
      const double g = pick(rng) < 5 ? 1.0 : -1.0;
      const double cj = pick(rng) < 4 ? g * d.c[j] : cost(rng);
      const int32_t k = d.addvar(cj, -pick(rng) % 3, pick(rng) % 3, true);
      for (auto &row : d.rows) row[static_cast<size_t>(k)] = g * row[j];
    }
    const ZLMI_prob p = toprob(d);
    const Enumerated orig = enumerate(p);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, ZLMI_settings{}, &res);
    expectkeepsoptimum(p, res, orig);
    int64_t merged = 0;
    for (const ZLMI_presolve_record &r : res.stack) merged += r.kind == ZLMI_presolve_record::MERGE;
    merges += merged;
    // The statuses tell the merged columns and the substituted ones apart;
    // the column that holds a merge's new variable stays active unless a
    // later merge takes it in turn.
    if (!res.infeasible) {
      ASSERT_EQ(res.varstatus.size(), static_cast<size_t>(p.numvar));
      for (auto at = res.stack.begin(); at != res.stack.end(); ++at) {
        const ZLMI_presolve_record &r = *at;
        if (r.kind == ZLMI_presolve_record::MERGE) {
          EXPECT_EQ(res.varstatus[r.k], ZLMI_VARSTA_MERGED);
          const bool mergedlater =
              std::any_of(at + 1, res.stack.end(), [&](const ZLMI_presolve_record &q) {
                return q.kind == ZLMI_presolve_record::MERGE && q.k == r.j;
              });
          EXPECT_EQ(res.varstatus[r.j] == ZLMI_VARSTA_MERGED, mergedlater);
        } else if (std::find(r.ind.begin(), r.ind.end(), r.j) == r.ind.end()) {
          EXPECT_EQ(res.varstatus[r.j], ZLMI_VARSTA_AGGREGATED);
        }
      }
    }
    fixings += parallelcount(res) - merged;
  }
  EXPECT_GT(fixings, 10);
  EXPECT_GT(merges, 10);
}

// Fixed columns leave the problem with every kind switched off (the
// bookkeeping always runs): one in a row moves into the row's side and is
// counted once, with one count of a fixed variable leaving a row; one with
// an empty column and a cost moves its cost into the constant and is
// counted; one with an empty column and no cost is left as it is and not
// counted. A fixed member of a cone leaves its rows too, while the cone,
// which stays in the task, keeps it at its fixed value.
TEST(MioFixedColumns, FixedColumnsLeaveTheRows)
{
  struct fixedcase {
    const char *what;
    double cost;
    bool inrow, conic;
    int64_t removed, leftrows;
  };
  const std::vector<fixedcase> cases = {
      {"in a row", 2, true, false, 1, 1},
      {"empty column with a cost", 2, false, false, 1, 0},
      {"empty column without a cost", 0, false, false, 0, 0},
      {"member of a cone, in a row", 2, true, true, 1, 1},
  };
  for (const fixedcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(1, 0, 5, true);
    d.addvar(c.cost, 1.5, 1.5, false);
    d.addvar(1, 0, 4, false);
    d.addrow({1, c.inrow ? 2.0 : 0.0, 0}, -inf, 6);
    d.addrow({0, 0, 1}, 1, inf);
    ZLMI_prob p = toprob(d);
    if (c.conic) {
      p.conic = true;
      p.incone = {0, 1, 1};
      ZLMI_probcone cone;
      cone.type = ZLMI_PROBCONE_QUAD;
      cone.members = {2, 1};
      p.cones.push_back(cone);
    }
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, false);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED], c.removed);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_REMOVE_FIXED_VARS], c.leftrows);
    const ZLMI_prob &r = res.reduced;
    EXPECT_EQ(r.colbeg[2] - r.colbeg[1], 0);  // no row holds it
    EXPECT_EQ(r.lb[1], 1.5);
    EXPECT_EQ(r.ub[1], 1.5);
    EXPECT_EQ(r.rup[0], c.inrow ? 3.0 : 6.0);
    EXPECT_EQ(r.cfix, c.removed ? 1.5 * c.cost : 0.0);
    EXPECT_EQ(r.c[1], 0.0);
    EXPECT_EQ(r.cones.size(), c.conic ? 1u : 0u);
    // The original's points are the reduced ones, with the same objective.
    for (double x0 : {0.0, 2.0, 3.0})
      for (double x2 : {1.0, 4.0}) {
        const std::vector<double> x{x0, 1.5, x2};
        EXPECT_EQ(ZLMI_prob_maxviol(r, x.data()) <= 0.0, ZLMI_prob_maxviol(p, x.data()) <= 0.0);
        EXPECT_EQ(ZLMI_prob_linobj(r, x.data()), ZLMI_prob_linobj(p, x.data()));
      }
  }
}
