// A small linear problem with a known optimum and an interior solution near
// it, as the interior point hands it to basis identification:
//   minimize x0 + 2 x3 − x4 subject to
//     x0 + x1 + x2      + x5 = 3
//          x1 − x2 + x3 + x4 = 0
//   x0, x2, x3 ≥ 0, −4 ≤ x1 ≤ 4, x4 ≤ 0, x5 = 1.
// The optimum is x1 = x2 = 1, the rest at their bounds, y = 0, reduced
// costs (1, 0, 0, 2, −1, 0).
#ifndef ZOLMA_TESTS_LO_KNOWN_FIXTURE_H
#define ZOLMA_TESTS_LO_KNOWN_FIXTURE_H

#include "zolma/drivers/zolmalo_private.h"

#include <cstdint>
#include <limits>

inline loproblem known_loproblem()
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  loproblem p;
  p.m = 2;
  p.n = 6;
  p.c = {1.0, 0.0, 0.0, 2.0, -1.0, 0.0};
  p.b = {3.0, 0.0};
  p.bl = {0.0, -4.0, 0.0, 0.0, -inf, 1.0};
  p.bu = {inf, 4.0, inf, inf, 0.0, 1.0};
  p.colptr = {0, 1, 3, 5, 6, 7, 8};
  p.sub = {0, 0, 1, 0, 1, 1, 1, 0};
  p.val = {1.0, 1.0, 1.0, 1.0, -1.0, 1.0, 1.0, 1.0};
  return p;
}

// The interior solution with the given status: the symmetric column x1
// without a decided activity status, the others between their bounds or
// fixed.
inline losolt known_lointerior(int32_t status = LO_SOL_STA_OPTIMAL)
{
  losolt itr;
  itr.resize(2, 6);
  itr.status = status;
  itr.xx = {1e-9, 1.0, 1.0 - 2e-9, 1e-9, -1e-9, 1.0};
  itr.slx = {1.0, 1e-9, 1e-9, 2.0, 0.0, 0.0};
  itr.sux = {0.0, 1e-9, 0.0, 0.0, 1.0, 0.0};
  itr.y = {1e-10, -1e-10};
  itr.var_act_sta = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_UNKNOWN,
                     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR,
                     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_FIXED};
  itr.con_act_sta = {LO_ACT_STA_FIXED, LO_ACT_STA_FIXED};
  return itr;
}

#endif
