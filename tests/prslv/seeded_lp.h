// Seeded small linear problems with a planted feasible point: each row's
// bounds are placed around its activity at the point (an equality at it,
// or one unit away), columns are free, bounded below by 0, ranged or (when
// asked) fixed at the point's value, and costs small integers.
#ifndef ZOLMA_TESTS_PRSLV_SEEDED_LP_H
#define ZOLMA_TESTS_PRSLV_SEEDED_LP_H

#include <cstdint>
#include <vector>

#include "prslv_fixture.h"

struct SeedShape {
  int32_t rows, extra_rows;  // rows + (0 .. extra_rows)
  int32_t cols, extra_cols;
  bool fixed_cols;   // columns may be fixed
  bool ranged_rows;  // rows may be ranged
  uint32_t salt;
};

inline Lp seeded_lp(uint32_t seed, const SeedShape &shape)
{
  uint32_t s = seed * 2654435761u + shape.salt;
  auto next = [&s]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  const int32_t m = shape.rows + static_cast<int32_t>(next() % (shape.extra_rows + 1));
  const int32_t n = shape.cols + static_cast<int32_t>(next() % (shape.extra_cols + 1));
  Lp lp;
  std::vector<double> x(n);
  lp.cols.resize(n);
  for (int32_t j = 0; j < n; ++j) {
    x[j] = static_cast<double>(next() % 3);
    int32_t kind = static_cast<int32_t>(next() % 4);
    if (kind == 3 && shape.fixed_cols) kind = 4;
    lp.bkx.push_back(kind == 0 ? BK_FR : kind == 1 ? BK_LO : kind == 4 ? BK_FX : BK_RA);
    lp.blx.push_back(kind == 0 ? -kInf : kind == 4 ? x[j] : 0.0);
    lp.bux.push_back(kind == 2 ? 2.0 : kind == 3 ? 3.0 : kind == 4 ? x[j] : kInf);
    lp.cx.push_back(static_cast<double>(static_cast<int32_t>(next() % 7) - 3));
  }
  for (int32_t i = 0; i < m; ++i) {
    double act = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      if (next() % 2) continue;
      double v = static_cast<double>(static_cast<int32_t>(next() % 6) - 3);
      if (v == 0.0) v = shape.fixed_cols ? 2.0 : 1.0;
      lp.cols[j].emplace_back(i, v);
      act += v * x[j];
    }
    int32_t kind = static_cast<int32_t>(next() % (shape.ranged_rows ? 4 : 3));
    lp.bkc.push_back(kind == 0 ? BK_FX : kind == 1 ? BK_LO : kind == 2 ? BK_UP : BK_RA);
    lp.blc.push_back(kind == 2 ? -kInf : kind == 0 ? act : act - 1.0);
    lp.buc.push_back(kind == 1 ? kInf : kind == 0 ? act : act + 1.0);
    lp.cc.push_back(0.0);
  }
  return lp;
}

#endif
