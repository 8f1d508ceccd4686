// Start statuses of the simplex engine (see siminit.h).
#include "simng/siminit.h"

#include <algorithm>

void siminit_colsta_by_bounds(int32_t nt, const double *lo, const double *up, const int32_t *basic,
                              int32_t m, uint8_t *sta)
{
  for (int32_t j = 0; j < nt; ++j) sta[j] = siminit_colsta_by_bounds(lo[j], up[j]);
  if (!basic) return;
  for (int32_t i = 0; i < m; ++i) sta[basic[i]] = SIM_BS;
}

uint8_t siminit_colsta_from_point(int32_t j, const uint8_t *sta, const double *x, double l,
                                  double u, double tol_x)
{
  if (sta && sta[j] != SIM_COLSTA_NONE) return sta[j];
  if (!x || !(std::fabs(x[j]) <= std::numeric_limits<double>::max()))
    return siminit_colsta_by_bounds(l, u);
  const bool hl = l > -std::numeric_limits<double>::infinity();
  const bool hu = u < std::numeric_limits<double>::infinity();
  if (hl && hu && l == u) return SIM_EQ;
  double v = x[j];
  if (hl) v = std::max(v, l);
  if (hu) v = std::min(v, u);
  const bool near_lo = hl && v - l <= tol_x;
  const bool near_up = hu && u - v <= tol_x;
  if (near_lo && near_up) return v - l <= u - v ? SIM_LL : SIM_UL;
  if (near_lo) return SIM_LL;
  return near_up ? SIM_UL : SIM_SB;
}

void siminit_random_heads(int32_t m, int32_t nt, int64_t seed, int32_t *head)
{
  // The generator never leaves the word 0, so a seed whose low half is 0
  // starts from all bits set.
  uint32_t w = static_cast<uint32_t>(static_cast<uint64_t>(seed) & 0xffffffffu);
  if (w == 0) w = 0xffffffffu;
  for (int32_t i = 0; i < m; ++i) head[i] = i;
  for (int32_t i = m; i < nt; ++i) {
    w ^= w << 13;
    w ^= w >> 17;
    w ^= w << 5;
    const uint32_t r = w % static_cast<uint32_t>(i + 1);
    if (r < static_cast<uint32_t>(m)) head[r] = i;
  }
}
