// The classic primal loop's fixture: a small problem given by its columns,
// rows and variables with their keys and bounds, started from the slack
// basis with every variable at its lower bound.
#ifndef ZOLMA_TESTS_SIMPLEX_PRIMALLOOP_FIXTURE_H
#define ZOLMA_TESTS_SIMPLEX_PRIMALLOOP_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "columns.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

struct PrimalLoopFixture : ::testing::Test {
  static constexpr double inf = std::numeric_limits<double>::infinity();
  simplextest::Env env;
  simplexparamt par{};
  simplexstatt stat{};
  int32_t m = 0, n = 0;
  std::unique_ptr<Columns> cols;
  std::vector<double> c, blc, buc, blx, bux, xc, xx, y, xb;
  std::vector<int32_t> bkc, bkx, skc, skx, head;
  int32_t prosta = -1, solsta = 0;
  lut *lu = nullptr;

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.sys, &stat);
    stat.slot = 1;
  }
  void TearDown() override { ludat_free(&lu); }
  // The problem; xb holds the slack basis's basic values (the row
  // activities at the variables' lower bounds), xc zeros.
  void make(const std::vector<std::vector<std::pair<int32_t, double>>> &columns,
            std::vector<double> cost, std::vector<int32_t> rowkeys, std::vector<double> lo,
            std::vector<double> up, std::vector<int32_t> varkeys, std::vector<double> vlo,
            std::vector<double> vup)
  {
    m = static_cast<int32_t>(rowkeys.size());
    n = static_cast<int32_t>(columns.size());
    cols = std::make_unique<Columns>(env.sys, m, columns);
    c = std::move(cost);
    bkc = std::move(rowkeys);
    blc = std::move(lo);
    buc = std::move(up);
    bkx = std::move(varkeys);
    blx = std::move(vlo);
    bux = std::move(vup);
    skc.assign(m, ZLM_SK_BAS);
    skx.assign(n, ZLM_SK_LOW);
    xx = blx;
    xc.assign(m, 0.0);
    xb.assign(m, 0.0);
    y.assign(m, 0.0);
    head.resize(m);
    for (int32_t i = 0; i < m; ++i) head[i] = i;
    for (int32_t j = 0; j < n; ++j)
      for (const auto &[i, v] : columns[j]) xb[i] += v * xx[j];
    ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
  }
};

#endif
