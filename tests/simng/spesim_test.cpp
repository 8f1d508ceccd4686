// The single-row solver: the named outcomes, and a seeded sweep over random
// rows whose answers are checked against the optimality conditions of the
// row (and, for the refusals, against the bound sums).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/test_env.h"
#include "simng/spesim.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row {
  std::vector<double> c, l, u;  // an infinite end is an absent bound
  double e;
};

struct Answer {
  uint32_t status;
  std::vector<double> x;
  double y;
  std::vector<int32_t> vstatus;
};

class SpesimTest : public ::testing::Test {
 protected:
  SpesimTest() : env_(make_test_env()), buffers_(bufenv_create(env_.get(), 64, 0)) {}
  ~SpesimTest() override { bufenv_destroy(&buffers_); }

  Answer solve(const Row &r)
  {
    int32_t n = static_cast<int32_t>(r.c.size());
    std::vector<uint32_t> lo(n / 32 + 1, 0), up(n / 32 + 1, 0);
    for (int32_t j = 0; j < n; ++j) {
      if (std::isfinite(r.l[j])) lo[j / 32] |= 1u << (j % 32);
      if (std::isfinite(r.u[j])) up[j / 32] |= 1u << (j % 32);
    }
    Answer a{99, std::vector<double>(n, -7.0), -7.0, std::vector<int32_t>(n, -1)};
    spesim_solve(env_.get(), buffers_, 1e-9, 1e-9, n, r.c.data(), r.e, r.l.data(), r.u.data(),
                 lo.data(), up.data(), &a.status, a.x.data(), &a.y, a.vstatus.data());
    return a;
  }

  TestEnv env_;
  bufenv *buffers_;
};

// Primal feasibility and the sign of each reduced cost c_j - y by status.
void expect_optimal(const Row &r, const Answer &a)
{
  ASSERT_EQ(a.status, SPESIM_OPTIMAL);
  double sum = 0.0;
  int32_t basic = 0;
  for (size_t j = 0; j < r.c.size(); ++j) {
    double x = a.x[j], d = r.c[j] - a.y;
    sum += x;
    EXPECT_GE(x, r.l[j] - 1e-9);
    EXPECT_LE(x, r.u[j] + 1e-9);
    switch (a.vstatus[j]) {
      case SPESIM_AT_LOWER:
        EXPECT_EQ(x, r.l[j]);
        EXPECT_GE(d, -1e-9);
        break;
      case SPESIM_AT_UPPER:
        EXPECT_EQ(x, r.u[j]);
        EXPECT_LE(d, 1e-9);
        break;
      case SPESIM_BASIC:
        ++basic;
        EXPECT_NEAR(d, 0.0, 1e-9);
        break;
      case SPESIM_FREE_AT_ZERO:
        EXPECT_EQ(x, 0.0);
        EXPECT_NEAR(d, 0.0, 1e-9);
        break;
      default: ADD_FAILURE() << "status " << a.vstatus[j];
    }
  }
  EXPECT_EQ(basic, 1);
  EXPECT_NEAR(sum, r.e, 1e-9);
}

TEST_F(SpesimTest, NamedOutcomes)
{
  // One variable: basic at e, y its cost.
  Answer a = solve({{3}, {0}, {10}, 4});
  expect_optimal({{3}, {0}, {10}, 4}, a);
  EXPECT_EQ(a.x[0], 4.0);
  EXPECT_EQ(a.y, 3.0);
  // Two free variables with costs 1 and 2: unbounded.
  EXPECT_EQ(solve({{1, 2}, {-kInf, -kInf}, {kInf, kInf}, 0}).status, SPESIM_DUAL_INFEASIBLE);
  // Two free variables with equal costs: one takes e, the other stays at 0.
  Row eq{{1, 1}, {-kInf, -kInf}, {kInf, kInf}, 5};
  a = solve(eq);
  expect_optimal(eq, a);
  EXPECT_EQ(a.x[0] + a.x[1], 5.0);
  // Equal costs, one column bounded below only and one free: the free one
  // takes up a negative row.
  Row mixed{{2, 2}, {0, -kInf}, {kInf, kInf}, -1};
  a = solve(mixed);
  expect_optimal(mixed, a);
  EXPECT_EQ(a.x, (std::vector<double>{0, -1}));
  // Costs -1, 2, 3 on [0, 1] with e = 1.5: 1, 0.5 (basic), 0; y = 2.
  Row three{{-1, 2, 3}, {0, 0, 0}, {1, 1, 1}, 1.5};
  a = solve(three);
  expect_optimal(three, a);
  EXPECT_EQ(a.x, (std::vector<double>{1, 0.5, 0}));
  EXPECT_EQ(a.vstatus[1], SPESIM_BASIC);
  EXPECT_EQ(a.y, 2.0);
  // Two variables on [0, 1]: e = -1 and e = 3 cannot be met.
  a = solve({{1, 1}, {0, 0}, {1, 1}, -1});
  EXPECT_EQ(a.status, SPESIM_PRIMAL_INFEASIBLE);
  EXPECT_EQ(a.y, -1.0);
  a = solve({{1, 1}, {0, 0}, {1, 1}, 3});
  EXPECT_EQ(a.status, SPESIM_PRIMAL_INFEASIBLE);
  EXPECT_EQ(a.y, 1.0);
}

TEST_F(SpesimTest, RandomRowsAreSolvedOrRightlyRefused)
{
  std::mt19937 gen(77);
  std::uniform_int_distribution<int> size(1, 6), cost(-3, 3), kind(0, 4), val(-4, 4);
  for (int trial = 0; trial < 2000; ++trial) {
    Row r;
    int32_t n = size(gen);
    for (int32_t j = 0; j < n; ++j) {
      double lo = val(gen), hi = lo + (kind(gen) % 3);
      int32_t k = kind(gen);
      r.c.push_back(cost(gen));
      r.l.push_back(k == 1 || k == 4 ? -kInf : lo);
      r.u.push_back(k == 2 || k == 4 ? kInf : hi);
    }
    r.e = val(gen) * 0.5;
    Answer a = solve(r);
    double lsum = 0.0, usum = 0.0;
    double cheapnoup = kInf, dearnolo = -kInf;
    for (int32_t j = 0; j < n; ++j) {
      lsum += r.l[j];
      usum += r.u[j];
      if (!std::isfinite(r.u[j])) cheapnoup = std::min(cheapnoup, r.c[j]);
      if (!std::isfinite(r.l[j])) dearnolo = std::max(dearnolo, r.c[j]);
    }
    bool infeasible = r.e < lsum - 1e-9 || r.e > usum + 1e-9;
    if (infeasible) {
      EXPECT_EQ(a.status, SPESIM_PRIMAL_INFEASIBLE) << trial;
    } else if (cheapnoup < dearnolo - 1e-9) {
      EXPECT_EQ(a.status, SPESIM_DUAL_INFEASIBLE) << trial;
    } else {
      expect_optimal(r, a);
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "trial " << trial;
      break;
    }
  }
}

}  // namespace
