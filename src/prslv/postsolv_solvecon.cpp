// Undo of a constraint solved with its singleton columns (both drivers): the
// recorded optimum of the small problem gives the columns' values and keys,
// the constraint's activity and key, and the row dual y, from which every
// column's reduced cost cx_j - a_j y and the constraint's cc_i + y split into
// bound duals on the bounds their keys have. A basic key of the small
// problem comes back superbasic in an interior solution.
#include <algorithm>

#include "prslv/postsolv.h"
#include "zolma.h"

int32_t prslv_undosolvedcon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls)
{
  int32_t i = ints[0], f = ints[1], bkc = ints[2];
  double pf = ctx->pf, df = ctx->df;
  double w = dbls[4 + 4 * f] * df;
  auto interior = [&](int32_t key) {
    return !ctx->mode && key == ZLM_SK_BAS ? ZLM_SK_SUPBAS : key;
  };
  ctx->cc[i] = dbls[0];
  ctx->bkc[i] = bkc;
  ctx->blc[i] = dbls[1];
  ctx->buc[i] = dbls[2];
  ctx->xc[i] = dbls[3 + 4 * f] * pf;
  for (int32_t q = 0; q < f; ++q) {
    int32_t j = ints[3 + q], bk = ints[3 + f + q];
    double a = dbls[3 + q];
    ctx->bkx[j] = bk;
    ctx->blx[j] = dbls[3 + f + q];
    ctx->bux[j] = dbls[3 + 2 * f + q];
    ctx->skx[j] = interior(ints[3 + 2 * f + q]);
    ctx->xx[j] = dbls[3 + 3 * f + q] * pf / a;
    double r = ctx->cx[j] * df - a * w;
    ctx->slx[j] = prslv_haslower(bk) ? std::max(r, 0.0) : 0.0;
    ctx->sux[j] = prslv_hasupper(bk) ? std::max(-r, 0.0) : 0.0;
  }
  ctx->y[i] = w;
  double r = ctx->cc[i] * df + w;
  ctx->slc[i] = prslv_haslower(bkc) ? std::max(r, 0.0) : 0.0;
  ctx->suc[i] = prslv_hasupper(bkc) ? std::max(-r, 0.0) : 0.0;
  ctx->skc[i] = interior(ints[3 + 3 * f]);
  return PRSLV_OK;
}
