// Mixed-integer problems on one ellipse q0 x0^2 + q1 x1^2 + a0 x0 + a1 x1
// <= b with a linear objective, against a brute force of their own that
// enumerates the integer values and solves the continuous rest in closed
// form. Their nodes at the edge of the ellipse have a single feasible
// point: no interior and no multipliers, so that the interior point
// stalls there; the search must still end optimal on a true bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/envtask.h"
#include "zolma.h"

namespace {

struct ellipsecase {
  const char *name;
  double c[2];
  double q[2];
  double a[2];
  double b;
  bool integer[2];
  bool maximize;
};

// The best objective over the integer values in [-20, 20] (the ellipses
// lie well inside), the continuous variable, when there is one, at the
// end of its interval on the line of the ellipse that the objective
// prefers; nan when no point is feasible.
double bruteforce(const ellipsecase &e)
{
  const double sense = e.maximize ? -1.0 : 1.0;
  double best = NAN;
  auto take = [&](double v) {
    if (std::isnan(best) || sense * v < sense * best) best = v;
  };
  for (int i = -20; i <= 20; ++i) {
    const double x0 = i;
    const double rest = e.b - e.q[0] * x0 * x0 - e.a[0] * x0;
    if (e.integer[1]) {
      for (int k = -20; k <= 20; ++k)
        if (e.q[1] * k * k + e.a[1] * k <= rest + 1e-12) take(e.c[0] * x0 + e.c[1] * k);
      continue;
    }
    // q1 y^2 + a1 y - rest <= 0: y between the roots.
    const double disc = e.a[1] * e.a[1] + 4.0 * e.q[1] * rest;
    if (disc < 0.0) continue;
    const double lo = (-e.a[1] - std::sqrt(disc)) / (2.0 * e.q[1]);
    const double hi = (-e.a[1] + std::sqrt(disc)) / (2.0 * e.q[1]);
    const double y = sense * e.c[1] >= 0.0 ? lo : hi;
    take(e.c[0] * x0 + e.c[1] * y);
  }
  return best;
}

class MioEllipse : public EnvTaskTest {};

TEST_F(MioEllipse, EndsOptimalOnATrueBound)
{
  const ellipsecase cases[] = {
      // min x + y, x^2 + y^2 <= 1, x integer: optimum -1 at (-1, 0) or (0, -1).
      {"circle", {1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0}, 1.0, {true, false}, false},
      {"circle, maximized", {1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0}, 1.0, {true, false}, true},
      {"ellipse, both integer", {1.0, 1.0}, {1.0, 2.0}, {0.0, 0.0}, 3.0, {true, true}, false},
      // (x - 0.5)^2 + y^2 <= 1.
      {"shifted circle", {1.0, 1.0}, {1.0, 1.0}, {-1.0, 0.0}, 0.75, {true, false}, false},
      // (x - 1)^2 + y^2 <= 4: nodes x <= -1 and x >= 3 single points.
      {"shifted circle, radius 2", {1.0, -2.0}, {1.0, 1.0}, {-2.0, 0.0}, 3.0, {true, false}, true},
  };
  for (const ellipsecase &e : cases) {
    SCOPED_TRACE(e.name);
    const double optimum = bruteforce(e);
    ASSERT_FALSE(std::isnan(optimum));
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_appendvars(t, 2), 0);
    ASSERT_EQ(ZLM_appendcons(t, 1), 0);
    for (int j = 0; j < 2; ++j) {
      ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_FR, -INFINITY, INFINITY), 0);
      ASSERT_EQ(ZLM_putcj(t, j, e.c[j]), 0);
      ASSERT_EQ(ZLM_putaij(t, 0, j, e.a[j]), 0);
      if (e.integer[j]) ASSERT_EQ(ZLM_putvartype(t, j, ZLM_VAR_TYPE_INT), 0);
    }
    const ZLMint32t qi[2] = {0, 1};
    const double qv[2] = {2.0 * e.q[0], 2.0 * e.q[1]};
    ASSERT_EQ(ZLM_putqconk(t, 0, 2, qi, qi, qv), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_UP, -INFINITY, e.b), 0);
    if (e.maximize) ASSERT_EQ(ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITG, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    double obj = 0.0, bound = 0.0, relgap = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_ITG, &obj), 0);
    ASSERT_EQ(ZLM_getdouinf(t, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
    ASSERT_EQ(ZLM_getdouparam(t, ZLM_DPAR_MIO_TOL_REL_GAP, &relgap), 0);
    const double sense = e.maximize ? -1.0 : 1.0;
    const double tol = 1e-7 * (1.0 + std::fabs(optimum));
    // The reported bound holds: it is no better than the optimum.
    EXPECT_LE(sense * bound, sense * optimum + tol);
    EXPECT_NEAR(obj, optimum, relgap * std::fmax(1.0, std::fabs(optimum)) + tol);
    ZLM_deletetask(&t);
  }
}

}  // namespace
