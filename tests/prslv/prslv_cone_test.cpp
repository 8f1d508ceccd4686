// Step search into the cone or the dual cone of an affine conic constraint,
// and the check of the constraints' status entries.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "math/mathext.h"
#include "prslv/afcoco.h"
#include "prslv_fixture.h"

namespace {

Lp four_columns()
{
  Lp lp;
  lp.bkx = std::vector<int32_t>(4, BK_FR);
  lp.blx = std::vector<double>(4, -kInf);
  lp.bux = std::vector<double>(4, kInf);
  lp.cx = std::vector<double>(4, 0.0);
  lp.cols = std::vector<std::vector<std::pair<int32_t, double>>>(4);
  return lp;
}

// One ACC of the type over the first dim columns.
struct OneCone {
  afcocot *acc;
  OneCone(PresolveFixture &f, int32_t type, int64_t dim, std::vector<double> weights = {})
      : acc(afcoco_create(f.env(), f.menv(), 4, 1, 4))
  {
    const int64_t members[4] = {0, 1, 2, 3};
    afcocovect *w = weights.empty()
                        ? nullptr
                        : afcoco_newvec(acc, static_cast<int64_t>(weights.size()), weights.data());
    afcoco_append(acc, type, dim, w, members);
    f.p()->acc = acc;
  }
  ~OneCone() { afcoco_free(&acc); }
};

struct Search {
  int32_t ok = -1;
  double step = 0.0;
};

Search search(PresolveFixture &f, int32_t primal, std::vector<double> point,
              std::vector<double> dir, double max_step, double start)
{
  Search s;
  s.step = start;
  EXPECT_EQ(prslv_acc_cone_step(&f.settings(), f.p(), 0, primal, point.data(), dir.data(), max_step,
                                &s.ok, &s.step),
            0);
  return s;
}

TEST(PrslvConeStep, QuadraticConeTries)
{
  struct Case {
    std::vector<double> point, dir;
    double max_step, start;
    int32_t ok;
    double step;
  } cases[] = {
      {{2, 1}, {1, 0}, 1e12, -3, 1, 0},  // inside: max(start, 0)
      {{2, 1}, {1, 0}, 1e12, 0.25, 1, 0.25},
      {{0, 1}, {1, 0}, 1e12, 0, 1, 1},  // the first try m = 1 reaches the boundary
      {{-1, 0}, {1, 0}, 1e12, 0, 1, 1},
      {{-10, 0}, {1, 0}, 1e12, 5, 1, 10},  // tries 5, then 10
      {{-1, 0}, {1, 0}, 0.5, 0, 0, 0},     // the first try already exceeds the limit
      {{-3, 0}, {1, 0}, 2, 0, 0, 0},       // found at 4, above the limit
      {{1, 3}, {0, -1}, 1e12, 0, 1, 2},    // the tail shrinks until its norm reaches t
  };
  for (const Case &c : cases) {
    PresolveFixture f(four_columns());
    OneCone cone(f, AFCOCO_TYPE_QUAD, 2);
    Search s = search(f, 1, c.point, c.dir, c.max_step, c.start);
    EXPECT_EQ(s.ok, c.ok) << c.point[0] << " " << c.start;
    if (c.ok) {
      EXPECT_EQ(s.step, c.step) << c.point[0] << " " << c.start;
    }
  }
}

TEST(PrslvConeStep, OtherConesAcceptTheLastTryAboveTheLimit)
{
  PresolveFixture f(four_columns());
  OneCone cone(f, AFCOCO_TYPE_RQUAD, 3);
  Search s = search(f, 1, {-3, -3, 0}, {1, 1, 0}, 2, 0);
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.step, 4.0);
}

// The dual cone of a primal exponential ACC is the cone of a dual
// exponential one, and the other way round; power and geometric-mean cones
// alike. The step found lands within the tolerance, half of it does not.
TEST(PrslvConeStep, DualConesOfThePairsAreEachOther)
{
  struct Case {
    int32_t primal_type, dual_type;
    int64_t dim;
    std::vector<double> weights, point, dir;
  } cases[] = {
      {AFCOCO_TYPE_PEXP, AFCOCO_TYPE_DEXP, 3, {}, {-5, 1, -1}, {1, 0.2, -0.5}},
      {AFCOCO_TYPE_DEXP, AFCOCO_TYPE_PEXP, 3, {}, {-3, 1, 0.5}, {1, 0, 0}},
      {AFCOCO_TYPE_PPOW, AFCOCO_TYPE_DPOW, 3, {0.3, 0.7}, {-1, 0, 2}, {1, 1, 0}},
      {AFCOCO_TYPE_PGM, AFCOCO_TYPE_DGM, 3, {}, {-1, -1, 4}, {1, 1, 0}},
  };
  for (const Case &c : cases) {
    PresolveFixture f(four_columns());
    Search viadual, viaprimal;
    {
      OneCone cone(f, c.primal_type, c.dim, c.weights);
      viadual = search(f, 0, c.point, c.dir, 1e12, 0);
    }
    {
      OneCone cone(f, c.dual_type, c.dim, c.weights);
      viaprimal = search(f, 1, c.point, c.dir, 1e12, 0);
    }
    ASSERT_EQ(viadual.ok, 1) << c.primal_type;
    EXPECT_EQ(viadual.step, viaprimal.step) << c.primal_type;
    EXPECT_GE(viadual.step, 2.0) << c.primal_type;
  }
}

TEST(PrslvConeStep, PowerConeStepLandsInTheCone)
{
  PresolveFixture f(four_columns());
  OneCone cone(f, AFCOCO_TYPE_PPOW, 3, {0.5, 0.5});
  Search s = search(f, 1, {0, 0, 3}, {1, 1, 0}, 1e12, 0);
  ASSERT_EQ(s.ok, 1);
  EXPECT_EQ(s.step, 4.0);  // x0 = x1 = m must reach |z| = 3
  double x[3] = {s.step, s.step, 3}, proj[3], res[3], dist = -1;
  const double w[2] = {0.5, 0.5};
  ASSERT_EQ(mathext_projpowcone(f.env(), f.menv(), 3, 2, w, x, proj, res, &dist), 0);
  EXPECT_LE(dist, 1e-6);
}

// The shrink of a found step: the least step whose point meets the set, to
// within 1e-3 of the step, never below the lower end it is given.
TEST(PrslvConeStep, ShrinkFindsTheBoundary)
{
  struct Case {
    const char *label;
    int32_t type, primal;
    int64_t dim;
    std::vector<double> weights, point, dir;
    double lo, boundary;
  } cases[] = {
      {"quadratic", AFCOCO_TYPE_QUAD, 1, 3, {}, {0, 3, 4}, {1, 0, 0}, 0, 5},
      {"quadratic, small", AFCOCO_TYPE_QUAD, 1, 3, {}, {0, 0.3, 0.4}, {1, 0, 0}, 0, 0.5},
      {"quadratic, dual cone", AFCOCO_TYPE_QUAD, 0, 3, {}, {-1, 0.5, 0}, {1, 0, 0}, 0, 1.5},
      {"rotated", AFCOCO_TYPE_RQUAD, 1, 3, {}, {0, 1, 3}, {1, 0, 0}, 0, 4.5},
      {"power", AFCOCO_TYPE_PPOW, 1, 3, {0.5, 0.5}, {0, 0, 3}, {1, 1, 0}, 0, 3},
      {"lower end above the boundary", AFCOCO_TYPE_QUAD, 1, 3, {}, {0, 3, 4}, {1, 0, 0}, 6, 6},
  };
  for (const Case &c : cases) {
    PresolveFixture f(four_columns());
    OneCone cone(f, c.type, c.dim, c.weights);
    Search s = search(f, c.primal, c.point, c.dir, 1e12, c.lo);
    ASSERT_EQ(s.ok, 1) << c.label;
    double found = s.step;
    ASSERT_EQ(prslv_acc_cone_step_shrink(&f.settings(), f.p(), 0, c.primal, c.point.data(),
                                         c.dir.data(), c.lo, &s.step),
              0);
    EXPECT_LE(s.step, found) << c.label;
    EXPECT_GE(s.step, c.boundary * (1.0 - 1e-9)) << c.label;
    EXPECT_LE(s.step, c.boundary * (1.0 + 2e-3)) << c.label;
    // The shrunk step still meets the set (the quadratic cone is its own
    // dual).
    std::vector<double> x(3), proj(3), res(3);
    for (size_t q = 0; q < 3; ++q) x[q] = c.point[q] + s.step * c.dir[q];
    double dist = -1.0;
    ASSERT_EQ(prslv_acc_projection(f.p(), c.type, 3, f.p()->acc->weights[0], x.data(), proj.data(),
                                   res.data(), &dist),
              0);
    EXPECT_LE(dist, 1e-6) << c.label;
  }
}

TEST(PrslvConeStep, StatusEntriesMustBeKeys)
{
  PresolveFixture f(four_columns());
  afcocot *acc = afcoco_create(f.env(), f.menv(), 4, 3, 8);
  const int64_t members[4] = {0, 1, 2, 3};
  afcoco_append(acc, AFCOCO_TYPE_QUAD, 2, nullptr, members);
  afcoco_append(acc, AFCOCO_TYPE_ZERO, 3, nullptr, members);
  afcoco_append(acc, AFCOCO_TYPE_QUAD, 2, nullptr, members);
  f.p()->acc = acc;
  std::vector<int32_t> status = {10, 0, 5, 7, 3};
  const int64_t first[3] = {0, 1, 4};
  prslv_acc_check_status(__FILE__, __LINE__, f.p(), 1, status.data(), first);
  status[3] = 11;  // the third entry of the per-member constraint
  EXPECT_FATAL(prslv_acc_check_status(__FILE__, __LINE__, f.p(), 1, status.data(), first),
               "accidx: 1 statusacc: 11 t: 2");
  afcoco_deactivate(acc, 1);
  prslv_acc_check_status(__FILE__, __LINE__, f.p(), 1, status.data(), first);
  status[4] = -1;
  EXPECT_FATAL(prslv_acc_check_status(__FILE__, __LINE__, f.p(), 0, status.data(), first),
               "accidx: 1 statusacc: 11");
  afcoco_free(&acc);
}

}  // namespace
