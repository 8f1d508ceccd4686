// Solutions and chained solution pools: the incremental objective, the
// feasibility verdict, the strict acceptance test against the chain, the
// rounded variant of an offer, the limit, and the chain walks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cmio/include/miosol.h"
#include "mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

// x0 + x1 <= 4 with x0 integer in [0, 5], x1 continuous in [0, 10];
// minimize c0 x0 + c1 x1 + 1.
ZLMI_prob smallprob(double c0, double c1)
{
  ZLMI_prob p = mioload::makeprob({{1.0, 1.0}}, {-inf}, {4.0}, {0.0, 0.0}, {5.0, 10.0}, {1, 0});
  p.c = {c0, c1};
  p.cfix = 1.0;
  return p;
}

// A solution of the problem at x, freed at the end of the test.
struct solution {
  ZLMI_sol *sol = nullptr;
  solution(const ZLMI_prob &p, std::vector<double> x)
  {
    EXPECT_EQ(ZLMI_sol_create(p, x.data(), &sol), 0);
  }
  ~solution() { ZLMI_sol_free(&sol); }
  solution(const solution &) = delete;
  solution &operator=(const solution &) = delete;
};

TEST(MioSol, ObjectiveFollowsEveryChange)
{
  const ZLMI_prob p = smallprob(2.0, -1.0);
  const solution s(p, {1.0, 3.0});
  EXPECT_EQ(ZLMI_sol_getobj(*s.sol), 2.0 - 3.0 + 1.0);
  EXPECT_EQ(ZLMI_sol_setvalue(s.sol, p, 0, 2.0), 4.0 - 3.0);
  EXPECT_EQ(ZLMI_sol_getobj(*s.sol), ZLMI_sol_objforprob(*s.sol, p));
  const int32_t vars[] = {1, 0};
  double v[2];
  ZLMI_sol_getvalues(*s.sol, vars, 2, v);
  EXPECT_EQ(v[0], 3.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(ZLMI_sol_sumsquares(*s.sol, vars, 2), 13.0);

  ZLMI_sol *c = nullptr;
  ASSERT_EQ(ZLMI_sol_clone(*s.sol, p, &c), 0);
  EXPECT_EQ(c->values, s.sol->values);
  EXPECT_EQ(ZLMI_sol_getobj(*c), ZLMI_sol_getobj(*s.sol));
  ZLMI_sol_free(&c);
  EXPECT_EQ(c, nullptr);
  ZLMI_sol_free(&c);  // an empty reference is ignored
}

TEST(MioSol, IntegralityAndFeasibilityVerdicts)
{
  const ZLMI_prob p = smallprob(1.0, 1.0);
  struct Case {
    std::vector<double> x;
    bool integral;
    int32_t verdict;
  };
  const Case cases[] = {
      {{2.0, 2.0}, true, 1},        // on the row's bound
      {{2.0, 2.0000005}, true, 1},  // row violated within the feasibility tolerance
      {{2.0, 2.01}, true, 0},       // row violated
      {{2.000001, 1.0}, true, 1},   // integer within the integrality tolerance
      {{2.5, 1.0}, false, 0},       // fractional integer
      {{-0.5, 1.0}, false, 0},     {{0.0, -0.01}, true, 0},  // below a continuous bound
      {{0.0, -5e-7}, true, 1},
  };
  for (const Case &c : cases) {
    const solution s(p, c.x);
    EXPECT_EQ(ZLMI_sol_isintegral(*s.sol, settings, p), c.integral) << c.x[0] << " " << c.x[1];
    int32_t verdict = -1;
    EXPECT_EQ(ZLMI_sol_checkfeas(*s.sol, settings, p, &verdict), 0);
    EXPECT_EQ(verdict, c.verdict) << c.x[0] << " " << c.x[1];
  }
  // The row x0 + x1 <= 4 at 5.5 is violated by 1.5; below its bound by nothing.
  const solution v(p, {3.0, 2.5});
  EXPECT_EQ(ZLMI_con_solactivity(p, 0, *v.sol), 5.5);
  EXPECT_EQ(ZLMI_con_solviolation(p, 0, *v.sol), 1.5);
  EXPECT_EQ(ZLMI_con_violation(p, 0, 3.0), 0.0);
  EXPECT_FALSE(ZLMI_con_issolfeas(p, 0, *v.sol, 1.0));
  EXPECT_TRUE(ZLMI_con_issolfeas(p, 0, *v.sol, 1.5));

  const solution f(p, {2.25, 0.0});
  EXPECT_DOUBLE_EQ(ZLMI_sol_maxfrac(*f.sol, p), 0.25);

  // Parts that the check cannot judge never get a feasible verdict.
  ZLMI_prob q = smallprob(1.0, 1.0);
  q.conic = true;
  const solution g(q, {0.0, 0.0});
  int32_t verdict = -1;
  EXPECT_EQ(ZLMI_sol_checkfeas(*g.sol, settings, q, &verdict), 0);
  EXPECT_EQ(verdict, 0);
}

TEST(MioSolPool, OffersAreStrictAgainstTheChain)
{
  const ZLMI_prob p = smallprob(0.0, 1.0);
  ZLMI_solpool global, job;
  ZLMI_solpool_init(&global, 100, nullptr);
  ZLMI_solpool_init(&job, 100, &global);
  EXPECT_FALSE(ZLMI_solpool_getbestobj(&job, nullptr));

  const solution a(p, {0.0, 3.0});
  bool in = false;
  ASSERT_EQ(ZLMI_solpool_offer(&global, settings, p, *a.sol, &in), 0);
  EXPECT_TRUE(in);
  double best = 0.0;
  EXPECT_TRUE(ZLMI_solpool_getbestobj(&job, &best));
  EXPECT_EQ(best, 4.0);

  // The same objective is rejected, one a little better accepted.
  const solution same(p, {1.0, 3.0});
  ASSERT_EQ(ZLMI_solpool_offer(&job, settings, p, *same.sol, &in), 0);
  EXPECT_FALSE(in);
  const solution better(p, {1.0, 3.0 - 1e-12});
  ASSERT_EQ(ZLMI_solpool_offer(&job, settings, p, *better.sol, &in), 0);
  EXPECT_TRUE(in);

  // Once the job's pool has a solution only its own best counts, even
  // when the parent has meanwhile received a better one.
  const solution great(p, {0.0, 1.0});
  ASSERT_EQ(ZLMI_solpool_insert(&global, p, *great.sol), 0);
  const solution middle(p, {0.0, 2.0});
  ASSERT_EQ(ZLMI_solpool_offer(&job, settings, p, *middle.sol, &in), 0);
  EXPECT_TRUE(in);
  EXPECT_EQ(job.accepted, 2);
  EXPECT_EQ(global.accepted, 2);

  // Moving the job's best up offers it to the chain of the global pool,
  // where it does not improve; the job's pool is emptied but keeps its best.
  ASSERT_EQ(ZLMI_solpool_moveto(&job, settings, p, &global), 0);
  EXPECT_TRUE(job.sols.empty());
  EXPECT_TRUE(job.hassol);
  EXPECT_EQ(job.bestobj, 3.0);
  EXPECT_EQ(global.sols.size(), 2u);
  EXPECT_EQ(global.bestobj, 2.0);
}

TEST(MioSolPool, RoundedVariantOnlyWhenItLowersTheObjective)
{
  struct Case {
    double c0;
    size_t stored;
    double best;
  };
  // x0 = 2.9999995: rounding to 3 lowers the objective only for c0 < 0.
  const Case cases[] = {{1.0, 1, 2.9999995 + 1.0}, {-1.0, 2, -3.0 + 1.0}};
  for (const Case &c : cases) {
    const ZLMI_prob p = smallprob(c.c0, 0.0);
    ZLMI_solpool pool;
    ZLMI_solpool_init(&pool, 100, nullptr);
    const solution s(p, {2.9999995, 0.0});
    ASSERT_EQ(ZLMI_solpool_offer(&pool, settings, p, *s.sol, nullptr), 0);
    EXPECT_EQ(pool.sols.size(), c.stored) << c.c0;
    EXPECT_DOUBLE_EQ(pool.bestobj, c.best) << c.c0;
    EXPECT_EQ(ZLMI_sol_getobj(*pool.sols.back()), pool.bestobj);
  }
}

TEST(MioSolPool, LimitAndChainWalks)
{
  const ZLMI_prob p = smallprob(0.0, 1.0);
  ZLMI_solpool global, job;
  ZLMI_solpool_init(&global, 2, nullptr);
  ZLMI_solpool_init(&job, -1, &global);
  for (double v : {4.0, 3.0, 2.0}) {
    const solution s(p, {0.0, v});
    ASSERT_EQ(ZLMI_solpool_insert(&global, p, *s.sol), 0);
  }
  // With limit 2 the first of three is dropped.
  ASSERT_EQ(global.sols.size(), 2u);
  EXPECT_EQ(global.sols.front()->values[1], 3.0);
  EXPECT_EQ(global.accepted, 3);

  const ZLMI_sol *best = nullptr;
  EXPECT_EQ(ZLMI_solpool_getbest(&job, &best), 2);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->values[1], 2.0);
  for (double v : {1.5, 1.0}) {
    const solution s(p, {0.0, v});
    ASSERT_EQ(ZLMI_solpool_insert(&job, p, *s.sol), 0);
  }
  EXPECT_EQ(ZLMI_solpool_getbest(&job, &best), 4);
  EXPECT_EQ(best->values[1], 1.0);
  ASSERT_EQ(ZLMI_solpool_countchain(&job), 4);
  const double order[] = {1.0, 1.5, 2.0, 3.0};
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ZLMI_solpool_getchainsol(&job, i)->values[1], order[i]) << i;

  // A negative limit keeps everything.
  for (int32_t k = 0; k < 150; ++k) {
    const solution s(p, {0.0, 1.0 - k * 1e-3});
    ASSERT_EQ(ZLMI_solpool_insert(&job, p, *s.sol), 0);
  }
  EXPECT_EQ(job.sols.size(), 152u);
}

}  // namespace
