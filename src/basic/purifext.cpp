// Basis helpers of the purification: status restore, basis reordering,
// stage accounting and the bound tests shared by the checks.
#include "basic/purifext.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cpub/sysenv.h"

void purif_restorestatus(int32_t n, const int32_t *saved, int32_t *skx)
{
  for (int32_t j = 0; j < n; ++j)
    if (skx[j] == PURIF_SK_SB && saved[j] != PURIF_SK_BS && saved[j] != PURIF_SK_SB)
      skx[j] = saved[j];
}

void purif_sortbasisbyrow(int32_t count, const int32_t *positions, purif_basisentry *basis)
{
  for (int32_t k = 0; k < count; ++k) {
    const int32_t p = positions[k];
    while (basis[p].vt != PURIF_VT_STRUCT && basis[p].j != p)
      std::swap(basis[p], basis[basis[p].j]);
  }
}

void purif_addstagetime(purif_info *info, int32_t k, int64_t ticks, int64_t count, int64_t work)
{
  info->stagetime[k] += ticks;
  info->stagecount[k] += count;
  info->stagework[k] += work;
}

void purif_checktermcode(sysenvt *sys, int32_t termcode)
{
  SYSENV_ASSERT(sys, termcode >= 0 && termcode < 40);
}

bool purif_haslower(int32_t bk)
{
  return bk == PURIF_BK_LO || bk == PURIF_BK_FX || bk == PURIF_BK_RA;
}

bool purif_hasupper(int32_t bk)
{
  return bk == PURIF_BK_UP || bk == PURIF_BK_FX || bk == PURIF_BK_RA;
}

double purif_boundviolation(int32_t bk, double bl, double bu, double v)
{
  double viol = 0.0;
  if (purif_haslower(bk)) viol = std::max(viol, bl - v);
  if (purif_hasupper(bk)) viol = std::max(viol, v - bu);
  return viol;
}

double purif_collower(const purif_problem *prob, int32_t j)
{
  return prob->blx ? prob->blx[j] : 0.0;
}

double purif_colupper(const purif_problem *prob, int32_t j)
{
  return prob->bux ? prob->bux[j] : INFINITY;
}
