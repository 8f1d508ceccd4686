// The problem check at the start of every mixed-integer solve: a table of
// rows and bounds with what the check makes of them, the negligible
// coefficients with the sides they widen, and random small problems with
// fractional integer bounds, empty and free rows solved through the public
// interface, with and without presolve, judged by the checker against
// enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_check.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

int64_t rowlength(const ZLMI_prob &p, int32_t i) { return p.rowbeg[i + 1] - p.rowbeg[i]; }

// The column copy agrees with the rows: every entry once, same coefficient.
void expectcolumns(const ZLMI_prob &p)
{
  ASSERT_EQ(p.colbeg.size(), static_cast<size_t>(p.numvar) + 1);
  ASSERT_EQ(p.colbeg[p.numvar], p.rowbeg[p.numcon]);
  for (int32_t j = 0; j < p.numvar; ++j)
    for (int64_t k = p.colbeg[j]; k < p.colbeg[j + 1]; ++k) {
      const int32_t i = p.colind[k];
      bool found = false;
      for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e)
        found = found || (p.rowind[e] == j && p.rowval[e] == p.colval[k]);
      EXPECT_TRUE(found) << "column " << j << " row " << i;
    }
}

// One row (dense over two variables) or one variable's bounds, and what the
// check does with it.
struct rowcase {
  const char *name;
  std::vector<double> row;
  double rlo, rup;
  int32_t result;
  int64_t length;  // the row's entries afterwards
  double lo, up;   // its sides afterwards
};

TEST(MioCheckProb, RowsAreRejectedClearedOrKept)
{
  const rowcase cases[] = {
      {"empty row with sides -1 and 2 is cleared", {0, 0}, -1, 2, ZLMI_RES_OK, 0, -inf, inf},
      {"empty equation on 0 is cleared", {0, 0}, 0, 0, ZLMI_RES_OK, 0, -inf, inf},
      {"empty row with lower side 0.5", {0, 0}, 0.5, inf, ZLMI_RES_TRM_MIO_INFEAS, 0, 0.5, inf},
      {"empty row with upper side -1e-12",
       {0, 0},
       -inf,
       -1e-12,
       ZLMI_RES_TRM_MIO_INFEAS,
       0,
       -inf,
       -1e-12},
      {"free row with entries is cleared", {1, -2}, -inf, inf, ZLMI_RES_OK, 0, -inf, inf},
      {"row with one finite side is kept", {1, -2}, -inf, 4, ZLMI_RES_OK, 2, -inf, 4},
      {"row with crossed sides", {1, 1}, 2, 1, ZLMI_RES_TRM_MIO_INFEAS, 2, 2, 1},
      // Free columns make any coefficient felt: 1e-10 x + 1e-10 y >= 1 holds
      // at x = 1e10.
      {"row of zero-tolerance entries on free columns is kept",
       {1e-10, -1e-10},
       -1,
       1,
       ZLMI_RES_OK,
       2,
       -1,
       1},
      {"zero-tolerance entries on free columns reach a side above 0",
       {1e-10, 1e-10},
       1,
       inf,
       ZLMI_RES_OK,
       2,
       1,
       inf},
  };
  for (const rowcase &c : cases) {
    SCOPED_TRACE(c.name);
    // The case's row between two plain rows, so the compaction shows.
    ZLMI_prob p = makeprob({{1, 1}, c.row, {3, 0}}, {-inf, c.rlo, 1}, {5, c.rup, inf}, {-inf, -inf},
                           {inf, inf}, {0, 0});
    EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), c.result);
    EXPECT_EQ(rowlength(p, 1), c.length);
    EXPECT_EQ(p.rlo[1], c.lo);
    EXPECT_EQ(p.rup[1], c.up);
    EXPECT_EQ(rowlength(p, 0), 2);
    ASSERT_EQ(rowlength(p, 2), 1);
    EXPECT_EQ(p.rowval[p.rowbeg[2]], 3.0);
    expectcolumns(p);
  }
}

struct boundcase {
  const char *name;
  bool integer;
  double lb, ub;
  int32_t result;
  double newlb, newub;
};

TEST(MioCheckProb, IntegerBoundsAreRoundedWithTheIntegralityTolerance)
{
  const boundcase cases[] = {
      {"0.3 and 2.9999999 become 1 and 3", true, 0.3, 2.9999999, ZLMI_RES_OK, 1, 3},
      {"within the tolerance below an integer", true, 1.000001, 2.000001, ZLMI_RES_OK, 1, 2},
      {"no integer in 0.2 to 0.8", true, 0.2, 0.8, ZLMI_RES_TRM_MIO_INFEAS, 1, 0},
      {"continuous 0.2 to 0.8 is left alone", false, 0.2, 0.8, ZLMI_RES_OK, 0.2, 0.8},
      {"infinite bounds stay infinite", true, -inf, inf, ZLMI_RES_OK, -inf, inf},
      {"negative bounds", true, -2.5, -0.5, ZLMI_RES_OK, -2, -1},
      {"crossed continuous bounds", false, 1, 0, ZLMI_RES_TRM_MIO_INFEAS, 1, 0},
      {"crossed integer bounds before rounding", true, 2, 1, ZLMI_RES_TRM_MIO_INFEAS, 2, 1},
  };
  for (const boundcase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{1, 1}}, {-inf}, {10}, {0, c.lb}, {1, c.ub}, {1, c.integer});
    EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), c.result);
    EXPECT_EQ(p.lb[1], c.newlb);
    EXPECT_EQ(p.ub[1], c.newub);
  }
}

// A negligible coefficient on a bounded variable leaves the row and its
// range widens the sides; a small one that can matter stays, as does any
// coefficient of a fixed variable.
TEST(MioCheckProb, NegligibleCoefficientsMoveIntoTheSides)
{
  struct coefcase {
    const char *name;
    double a, l, u;
    bool dropped;
    double lo, up;  // the row 1 <= x + a y <= 5 afterwards
  };
  const coefcase cases[] = {
      {"positive", 2e-9, 1, 2, true, 1 - 4e-9, 5 - 2e-9},
      {"negative", -2e-9, 1, 2, true, 1 + 2e-9, 5 + 4e-9},
      {"too wide a range for the feasibility tolerance", 1e-6, 0, 1, false, 1, 5},
      {"within the zero tolerance on a free variable", 1e-10, -inf, inf, false, 1, 5},
      {"within the zero tolerance, too wide to move into the sides", 8e-10, -3, 5, false, 1, 5},
      {"above the zero tolerance on a free variable", 1e-8, -inf, inf, false, 1, 5},
      {"fixed variable", 1e-12, 3, 3, false, 1, 5},
  };
  for (const coefcase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{1, c.a}}, {1}, {5}, {0, c.l}, {10, c.u}, {0, 0});
    EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), ZLMI_RES_OK);
    EXPECT_EQ(rowlength(p, 0), c.dropped ? 1 : 2);
    EXPECT_DOUBLE_EQ(p.rlo[0], c.lo);
    EXPECT_DOUBLE_EQ(p.rup[0], c.up);
    expectcolumns(p);
  }
}

// A row with quadratic terms is not judged by its linear entries: without
// any it is neither empty nor cleared, only its sides are compared.
TEST(MioCheckProb, RowsWithQuadraticTermsKeepTheirSides)
{
  ZLMI_prob p = makeprob({{0, 0}, {1, 1}}, {0.5, -inf}, {inf, inf}, {0, 0}, {1, 1}, {0, 0});
  p.rowlinear = {0, 0};
  EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), ZLMI_RES_OK);
  EXPECT_EQ(p.rlo[0], 0.5);
  EXPECT_EQ(rowlength(p, 1), 2);
  p.rlo[1] = 2;
  p.rup[1] = 1;
  EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), ZLMI_RES_TRM_MIO_INFEAS);
}

// The check stops at the first failure, rows from the last: a later row's
// crossed sides end it before an earlier free row is cleared.
TEST(MioCheckProb, RowsAreCheckedFromTheLast)
{
  ZLMI_prob p = makeprob({{1, 1}, {1, 0}}, {-inf, 2}, {inf, 1}, {0, 0}, {1, 1}, {0, 0});
  EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), ZLMI_RES_TRM_MIO_INFEAS);
  EXPECT_EQ(rowlength(p, 0), 2);
}

// A row of integer variables with both sides finite whose activity steps
// miss its sides holds no integral point; rows with a continuous variable,
// one side or a step met within the tolerances are left to the search.
TEST(MioCheckProb, RowsWhoseIntegralStepsMissTheirSides)
{
  struct stepcase {
    const char *name;
    std::vector<double> row;
    double rlo, rup;
    std::vector<char> isint;
    int32_t result;
  };
  const stepcase cases[] = {
      {"2x + 4y + 6z = 7 has even activities only",
       {2, 4, 6},
       7,
       7,
       {1, 1, 1},
       ZLMI_RES_TRM_MIO_INFEAS},
      {"2x + 4y + 6z = 8", {2, 4, 6}, 8, 8, {1, 1, 1}, ZLMI_RES_OK},
      {"x - y = 2.5", {1, -1, 0}, 2.5, 2.5, {1, 1, 1}, ZLMI_RES_TRM_MIO_INFEAS},
      {"steps of 0.5 miss 0.75", {0.5, 1.5, 0}, 0.75, 0.75, {1, 1, 1}, ZLMI_RES_TRM_MIO_INFEAS},
      {"steps of 0.5 meet 1.5", {0.5, 1.5, 0}, 1.5, 1.5, {1, 1, 1}, ZLMI_RES_OK},
      {"no integer in the range 2.2 to 2.8",
       {1, -1, 3},
       2.2,
       2.8,
       {1, 1, 1},
       ZLMI_RES_TRM_MIO_INFEAS},
      {"the range 1 to 3 holds the even 2", {2, 4, 0}, 1, 3, {1, 1, 1}, ZLMI_RES_OK},
      {"one side only", {2, 4, 6}, -inf, 7, {1, 1, 1}, ZLMI_RES_OK},
      {"a continuous variable reaches any side", {2, 4, 1}, 7, 7, {1, 1, 0}, ZLMI_RES_OK},
      {"a single entry is left to the bounds", {2, 0, 0}, 7, 7, {1, 1, 1}, ZLMI_RES_OK},
      {"an even side missed by less than the tolerances",
       {2, 4, 6},
       8 + 1e-7,
       8 + 1e-7,
       {1, 1, 1},
       ZLMI_RES_OK},
  };
  for (const stepcase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({c.row}, {c.rlo}, {c.rup}, {-inf, -inf, -inf}, {inf, inf, inf}, c.isint);
    EXPECT_EQ(ZLMI_presolve_checkprob(settings, &p), c.result);
  }
}

// Random pure-integer problems whose integer bounds lie just off integers,
// with empty rows (feasible or not) and free rows among the others.
class MioCheckSolve : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
};

TEST_F(MioCheckSolve, RandomProblemsMatchEnumeration)
{
  std::mt19937 rng(1905);
  std::uniform_int_distribution<int> coef(-4, 4), pick(0, 5);
  const double offsets[] = {0.0, 0.3, 0.9999999, 1e-7, 0.5};
  int32_t infeasible = 0, solved = 0;
  for (int32_t round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    mioload::Model m;
    const int32_t n = 3 + round % 3;
    for (int32_t j = 0; j < n; ++j) {
      const double lo = -2 + pick(rng) % 3 + offsets[pick(rng) % 5];
      const double up = lo + 1 + pick(rng) % 3 - offsets[pick(rng) % 5];
      m.addvar(coef(rng), lo, up, true);
    }
    for (int32_t i = 0; i < 3; ++i) {
      std::vector<double> a(n);
      for (double &v : a) v = coef(rng);
      m.addrow(a, -inf, 2 + pick(rng));
    }
    switch (round % 4) {
    case 0: m.addrow({}, -1, 2); break;                           // empty, cleared
    case 1: m.addrow({1, 1}, -inf, inf); break;                   // free, cleared
    case 2: m.addrow({}, pick(rng) < 3 ? 0.5 : 0.0, inf); break;  // empty, maybe infeasible
    default: m.addrow({}, -inf, pick(rng) < 3 ? -1e-12 : 0.0); break;
    }
    // Points within the feasibility tolerance of the bounds count.
    const double best = mioload::enumerate(m, 1e-6);
    // An empty row with a side past 0 makes the problem infeasible though
    // no variable takes part.
    const bool emptyfails =
        (round % 4 == 2 && m.rlo.back() > 0) || (round % 4 == 3 && m.rup.back() < 0);
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      SCOPED_TRACE(presolve);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      mioload::load(task, m);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      const zolmatest::Problem problem = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), 0);
      const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
      if (emptyfails || std::isnan(best)) {
        EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
        EXPECT_NE(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
        ++infeasible;
        continue;
      }
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6);
      EXPECT_LE(c.intviol, 1e-5);
      EXPECT_NEAR(c.pobj, best, 1e-6);
      ++solved;
    }
  }
  // Both outcomes occur often enough to mean something.
  EXPECT_GT(infeasible, 20);
  EXPECT_GT(solved, 100);
}

// Free integer variables in a row whose steps miss its sides: branching
// alone never ends the search on such a problem (each split leaves a child
// whose relaxation moves on), with presolve or without.
TEST_F(MioCheckSolve, RowsWithoutIntegralPointsEndTheSearch)
{
  struct model {
    const char *name;
    std::vector<double> c, row;
    double rhs;
  };
  const model models[] = {
      {"2x + 4y + 6z = 7, minimizing the constant x + 2y + 3z", {1, 2, 3}, {2, 4, 6}, 7},
      {"x - y = 2.5, minimizing x + y", {1, 1, 0}, {1, -1, 0}, 2.5},
  };
  for (const model &md : models)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      SCOPED_TRACE(md.name);
      SCOPED_TRACE(presolve);
      mioload::Model m;
      for (const double cj : md.c) m.addvar(cj, md.rhs == 7 ? -inf : 0, inf, true);
      m.addrow(md.row, md.rhs, md.rhs);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      mioload::load(task, m);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 10000), 0);
      ASSERT_EQ(ZLM_optimize(task), 0);
      ZLMint32t prosta = ZLM_PRO_STA_UNKNOWN;
      ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
      EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
    }
}

}  // namespace
