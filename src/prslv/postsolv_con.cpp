// Undo of the constraint bound drops and fixings. The working copies get the
// constraint's key, bounds and cost back; the duals of a removed constraint
// follow from its cost (its activity's reduced cost cc_i + y_i is zero) and
// its activity from the recorded entries.
#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

void undo_dropcon(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t i = ints[0], key = ints[1], n = ints[2];
  double c = dbls[2];
  ctx->bkc[i] = key;
  ctx->blc[i] = dbls[0];
  ctx->buc[i] = dbls[1];
  ctx->cc[i] = c;
  if (ctx->mode == 0)
    ctx->skc[i] = key == BK_FX ? ZLM_SK_FIX : ZLM_SK_SUPBAS;
  else
    ctx->xc[i] = 0.0;
  ctx->y[i] = -ctx->df * c;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = ints[3 + k];
    double a = dbls[3 + k];
    ctx->cx[j] -= c * a;
    ctx->xc[i] += a * ctx->xx[j];
  }
}

// The side a fixed constraint sits on by the sign of its dual.
bool atupper(const prslv_postctx *ctx, int32_t i)
{
  return ctx->df * (ctx->slc[i] - ctx->suc[i]) < 0.0;
}

void undo_fixconval(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t i = ints[0], key = ints[1];
  ctx->bkc[i] = key;
  ctx->blc[i] = dbls[0];
  ctx->buc[i] = dbls[1];
  if (ctx->mode == 0) {
    if (atupper(ctx, i) && prslv_hasupper(key)) {
      ctx->skc[i] = ZLM_SK_UPR;
      ctx->xc[i] = ctx->pf * ctx->buc[i];
    } else {
      ctx->skc[i] = ZLM_SK_LOW;
      ctx->xc[i] = ctx->pf * ctx->blc[i];
    }
    return;
  }
  ctx->xc[i] = ctx->pf * ctx->blc[i];
  if (ctx->skc[i] == ZLM_SK_BAS) return;
  ctx->skc[i] = key == BK_FX ? ZLM_SK_FIX : atupper(ctx, i) ? ZLM_SK_UPR : ZLM_SK_LOW;
}

}  // namespace

int32_t prslv_undoconbound(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                           const double *dbls)
{
  int32_t i = ints[0];
  switch (type) {
    case DROPCON: undo_dropcon(ctx, ints, dbls); break;
    case DROPCONLO:
      ctx->bkc[i] = BK_RA;
      ctx->blc[i] = dbls[0];
      break;
    case DROPCONUP:
      ctx->bkc[i] = BK_RA;
      ctx->buc[i] = dbls[0];
      break;
    case FIXCONLO:
    case FIXCONUP: {
      bool lower = type == FIXCONLO;
      ctx->bkc[i] = ints[1];
      (lower ? ctx->buc : ctx->blc)[i] = dbls[0];
      if (ctx->mode == 0 || ctx->skc[i] != ZLM_SK_BAS)
        ctx->skc[i] = lower ? ZLM_SK_LOW : ZLM_SK_UPR;
      break;
    }
    case FIXCONVAL: undo_fixconval(ctx, ints, dbls); break;
    default: SYSENV_ASSERT(ctx->p->sysenv, false);
  }
  return PRSLV_OK;
}
