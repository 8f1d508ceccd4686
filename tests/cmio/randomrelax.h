// A test fixture: a random bounded integer problem in a task, its model and
// the simplex relaxation over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "mioload.h"
#include "zolma.h"

// Builds a seeded random integer problem and carries it through three stages: the task, the model
// read from that task, and the relaxation created from both. The environment exists before the
// test body, but the other members are filled by load, which a test calls itself, and once only,
// since it overwrites the handles without freeing them.
class RandomRelaxTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0); }
  void TearDown() override
  {
    // Released in reverse order of creation, the relaxation before the task it was created from.
    ZLMI_relax_free(&relax);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // n integer variables in [0, 6] or [-2, 6] (with `somefixed` every
  // seventh fixed) and m rows of mixed senses, every fifth an equation.
  void load(uint32_t seed, int32_t n, int32_t m, bool somefixed = false)
  {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> coef(-6, 9);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    for (int32_t j = 0; j < n; ++j) {
      // The fixed case takes whatever lower bound the variable has: j = 3 is fixed at 0, j = 17 at
      // -2.
      const double lo = j % 3 == 2 ? -2.0 : 0.0, up = somefixed && j % 7 == 3 ? lo : 6.0;
      ASSERT_EQ(ZLM_putcj(task, j, coef(rng)), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, mioload::boundkey(lo, up), lo, up), 0);
      ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      double mid = 0.0;
      for (int32_t j = 0; j < n; ++j)
        if (rng() % 3 != 0) {
          sub.push_back(j);
          val.push_back(coef(rng));
          // The sum of the coefficients is the row's activity at the all-ones point.
          mid += val.back();
        }
      ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
      // The equation test comes first, so i = 9 is an equation though odd. With mid = 5, row 0
      // gets [-3, inf), row 1 (-inf, 13] and row 4 [5, 5]. All ones meets every row, so the
      // problem is feasible unless somefixed takes that point out of the box.
      const double lo = i % 5 == 4 ? mid : i % 2 ? -inf : mid - 8.0;
      const double up = i % 5 == 4 ? mid : i % 2 ? mid + 8.0 : inf;
      ASSERT_EQ(ZLM_putconbound(task, i, mioload::boundkey(lo, up), lo, up), 0);
    }
    prob = ZLMI_prob{};
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ASSERT_EQ(ZLMI_relax_create(task, prob, settings, &relax), ZLMI_RES_OK);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_prob prob;
  ZLMI_settings settings;
  ZLMI_relax *relax = nullptr;
};
