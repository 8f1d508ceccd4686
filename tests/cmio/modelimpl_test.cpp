// The optimizer on a problem that carries model implications besides its
// rows: the presolve takes them (turning them into big-M rows), so that the
// optimum is the one of the rows and the implications together, found by
// enumeration, and the incumbent meets both (the rows judged by the
// checker).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

// One implication: when x is at the literal's value (literal 0: x = 1,
// literal 1: x = 0), y <= bound (direction 0) or y >= bound (direction 1).
struct Impl {
  int32_t x, y, literal, direction;
  double bound;
};

class ModelImplications : public mioload::TaskFixture {
protected:
  // k pairs of a binary x_i (index i) that costs and an integer y_i in
  // [0, u] (index k + i) that pays, with a knapsack row over the x and a
  // capacity row over the y. The implications: x_i = 0 forces y_i <= 0 and
  // x_i = 1 forces y_i >= 2. Without them the best point leaves every x at
  // 0 and fills the y.
  void build(uint32_t seed, int32_t k, double u)
  {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(3, 9), w(2, 7);
    model.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    for (int32_t i = 0; i < k; ++i) model.addvar(-d(rng), 0.0, 1.0, true);
    for (int32_t i = 0; i < k; ++i) model.addvar(d(rng), 0.0, u, true);
    std::vector<double> knap(2 * k, 0.0), cap(2 * k, 0.0);
    double total = 0.0;
    for (int32_t i = 0; i < k; ++i) total += knap[i] = w(rng);
    for (int32_t i = 0; i < k; ++i) cap[k + i] = 1.0;
    model.addrow(knap, -inf, std::floor(total / 2));
    model.addrow(cap, -inf, std::floor(k * u / 2));
    impls.clear();
    for (int32_t i = 0; i < k; ++i) {
      impls.push_back({i, k + i, 1, 0, 0.0});
      impls.push_back({i, k + i, 0, 1, 2.0});
    }
  }

  // The model with each implication written as its row, for the
  // enumeration.
  mioload::Model withrows() const
  {
    mioload::Model m = model;
    for (const Impl &e : impls) {
      std::vector<double> a(m.c.size(), 0.0);
      a[e.y] = 1.0;
      // y <= bound + (U - bound) * [x not at the literal], y >= bound - (bound - L) * [...]
      const double big = e.direction == 0 ? m.ub[e.y] - e.bound : e.bound - m.lb[e.y];
      const double sign = e.literal == 0 ? 1.0 : -1.0;  // [x not at literal] = 1 - x or x
      const double off = e.literal == 0 ? big : 0.0;
      if (e.direction == 0) {
        a[e.x] = sign * big;
        m.addrow(a, -inf, e.bound + off);
      } else {
        a[e.x] = -sign * big;
        m.addrow(a, e.bound - off, inf);
      }
    }
    return m;
  }

  // The optimizer object of the task, carrying the implications.
  void makewithimplications(int32_t restartlimit)
  {
    make(restartlimit);
    ZLMI_relations_reset(&o->rels, o->prob.numvar);
    for (const Impl &e : impls)
      ASSERT_EQ(ZLMI_var_addimpl(&o->rels, e.x, e.y, e.literal, e.bound, e.direction, 1), 0);
  }

  // Whether the postsolved incumbent meets every implication.
  bool meetsimplications() const
  {
    std::vector<double> x = o->incx;
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    for (const Impl &e : impls) {
      const bool active = std::fabs(x[e.x] - (e.literal == 0 ? 1.0 : 0.0)) <= 1e-9;
      if (!active) continue;
      if (e.direction == 0 ? x[e.y] > e.bound + 1e-6 : x[e.y] < e.bound - 1e-6) return false;
    }
    return true;
  }

  static constexpr double inf = std::numeric_limits<double>::infinity();
  mioload::Model model;
  std::vector<Impl> impls;
};

TEST_F(ModelImplications, OptimumOfRowsAndImplications)
{
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TearDown();
    SetUp();
    model = mioload::Model{};
    build(seed, 4, 5.0);
    mioload::load(task, model);
    const double expected = mioload::enumerate(withrows());
    const double loose = mioload::enumerate(model);
    ASSERT_GT(loose, expected + 0.5) << "the implications must matter";
    makewithimplications(0);
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    ASSERT_TRUE(o->hasinc);
    EXPECT_TRUE(meetsimplications());
    EXPECT_NEAR(mioload::judgeincumbent(task, *o), expected, 1e-6);
  }
}

}  // namespace
