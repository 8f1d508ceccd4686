// Undo of a free column substitution (both drivers). Row i comes back with
// the value and status that j carried for it (its activity, or its fixed
// value for an equality), x_j is solved from the row, and j becomes basic
// (superbasic in an interior solution) with a zero reduced cost: y_i is the
// dual that makes cx_j - g y_i - sum_r a_rj y_r = 0. Where j is free, a
// member of an ACC that stands for row i later takes its cone dual from
// that y_i (postsolv_memberrow.cpp).
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

int32_t prslv_undofreecolsubst(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t i = ints[0], j = ints[1], v = ints[2], n = ints[3];
  int32_t bkc = ints[5];
  const int32_t *cols = ints + 7, *rows = ints + 7 + v;
  const double *rvals = dbls + 6, *cvals = dbls + 6 + v;
  double cxj = dbls[3];
  double pivot = 0.0;
  for (int32_t q = 0; q < v; ++q)
    if (cols[q] == j) pivot = rvals[q];
  if (pivot == 0.0) sysenv_fatal(env, __FILE__, __LINE__, "pivot==0.0");

  double b = cxj / pivot, s = 0.0;
  for (int32_t q = 0; q < v; ++q) {
    int32_t m = cols[q];
    if (m == j) continue;
    ctx->cx[m] += rvals[q] * b;
    s += rvals[q] * ctx->xx[m];
  }
  int32_t status;
  if (bkc == BK_FX) {
    ctx->xc[i] = ctx->pf * dbls[1];
    status = ZLM_SK_FIX;
  } else {
    ctx->xc[i] = ctx->xx[j];
    status = ctx->skx[j];
  }
  ctx->slc[i] = ctx->slx[j];
  ctx->suc[i] = ctx->sux[j];
  ctx->skc[i] = status;
  ctx->cx[j] = cxj;
  ctx->cc[i] = dbls[0];
  ctx->bkc[i] = bkc;
  ctx->blc[i] = dbls[1];
  ctx->buc[i] = dbls[2];

  ctx->xx[j] = (ctx->xc[i] - s) / pivot;
  ctx->skx[j] = ZLM_SK_SUPBAS;
  ctx->slx[j] = ctx->sux[j] = 0.0;
  ctx->y[i] = ctx->df * cxj / pivot;
  double e = bkc == BK_FX ? (ctx->blc[i] + ctx->buc[i]) / 2.0 / pivot : 0.0;
  int32_t m = ctx->p->numcon;
  for (int32_t q = 0; q < n - 1; ++q) {
    int32_t r = rows[q];
    double a = cvals[q];
    SYSENV_ASSERT(env, i >= 0 && i < m && r >= 0 && r < m && r != i);
    ctx->y[i] -= ctx->y[r] * a / pivot;
    ctx->xc[r] += ctx->pf * a * e;
    if (bkc == BK_FX) {
      if (prslv_haslower(ctx->bkc[r])) ctx->blc[r] += a * e;
      if (prslv_hasupper(ctx->bkc[r])) ctx->buc[r] += a * e;
    }
  }
  if (bkc == BK_FX) {
    double t = ctx->df * ctx->cc[i] + ctx->y[i];
    ctx->slc[i] = std::max(t, 0.0);
    ctx->suc[i] = std::max(-t, 0.0);
  }
  if (ctx->mode == 1 && ctx->skx[j] == ZLM_SK_SUPBAS) ctx->skx[j] = ZLM_SK_BAS;
  if (ints[6] == BK_FR) prslv_markmembersubst(ctx, i, v, cols);
  ctx->bkx[j] = ints[6];
  ctx->blx[j] = dbls[4];
  ctx->bux[j] = dbls[5];
  return PRSLV_OK;
}
