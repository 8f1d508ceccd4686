// Undo of dropped column bounds: the key and the recorded bounds come back;
// the basic driver also puts a superbasic column that sits on a restored
// bound (within tolx) at that bound.
#include <cmath>

#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

bool sits(const prslv_postctx *ctx, int32_t j, double bound)
{
  return std::fabs(ctx->pf * bound - ctx->xx[j]) <= ctx->settings->tolx;
}

}  // namespace

int32_t prslv_undorelaxcol(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                           const double *dbls)
{
  int32_t j = ints[0];
  ctx->bkx[j] = ints[1];
  if (type == RELAXCOLUPPER) {
    ctx->bux[j] = dbls[0];
  } else {
    ctx->blx[j] = dbls[0];
    if (type == RELAXCOLBOUNDS) ctx->bux[j] = dbls[1];
  }
  if (ctx->mode != 1 || ctx->skx[j] != ZLM_SK_SUPBAS) return PRSLV_OK;
  if (type != RELAXCOLUPPER && sits(ctx, j, ctx->blx[j]))
    ctx->skx[j] = ZLM_SK_LOW;
  else if (type != RELAXCOLLOWER && sits(ctx, j, ctx->bux[j]))
    ctx->skx[j] = ZLM_SK_UPR;
  return PRSLV_OK;
}
