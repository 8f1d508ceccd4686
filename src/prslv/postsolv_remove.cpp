// Undo of the final removals (both drivers): the entries of the freed
// constraints come back into their activities (and their cost shares leave
// the variables' working costs), and the fixed variables come back into
// their constraints with their status and bound duals from the reduced cost
// that counts their constraints' duals again.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

void undo_freecons(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t q = ints[0];
  int64_t ni = 1, nd = 0;
  for (int32_t k = 0; k < q; ++k) {
    int32_t i = ints[ni++], n = ints[ni++];
    for (int32_t e = 0; e < n; ++e) {
      int32_t j = ints[ni++];
      double a = dbls[nd++];
      ctx->xc[i] += a * ctx->xx[j];
      ctx->cx[j] -= a * ctx->cc[i];
    }
  }
}

// Variable j of a REMOVEFIXVARS record, its n entries at rows and vals.
int32_t undo_fixone(prslv_postctx *ctx, int32_t j, int32_t key, double bl, double bu, int32_t n,
                    const int32_t *rows, const double *vals)
{
  sysenvt *env = ctx->p->sysenv;
  SYSENV_ASSERT(env, key != BK_FR);
  double v = ctx->blx[j];  // the value j was fixed at
  ctx->bkx[j] = key;
  ctx->blx[j] = bl;
  ctx->bux[j] = bu;
  double t = 0.0;
  for (int32_t e = 0; e < n; ++e) {
    int32_t i = rows[e];
    double a = vals[e];
    if (ctx->bkc[i] == BK_FR) {
      ctx->cx[j] -= ctx->cc[i] * a;
    } else {
      prslv_shiftbounds(ctx->bkc[i], &ctx->blc[i], &ctx->buc[i], a * v);
      t += ctx->y[i] * a;
      if (key == BK_FX && prslv_keepfixedentry(ctx, j, i, a)) return PRSLV_SPACE;
    }
    ctx->xc[i] += ctx->pf * a * v;
  }
  double d = ctx->slx[j] - ctx->sux[j] - t;
  ctx->slx[j] = std::max(d, 0.0);
  ctx->sux[j] = std::max(-d, 0.0);
  if (key == BK_FX) {
    ctx->skx[j] = ZLM_SK_FIX;
  } else if (ctx->sux[j] < ctx->slx[j]) {
    SYSENV_ASSERT(env, prslv_haslower(key));
    ctx->skx[j] = ZLM_SK_LOW;
  } else {
    SYSENV_ASSERT(env, prslv_hasupper(key));
    ctx->skx[j] = ZLM_SK_UPR;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undoremovefixvars(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls)
{
  if (type == REMOVEFREECONS) {
    undo_freecons(ctx, ints, dbls);
    return PRSLV_OK;
  }
  int32_t count = ints[0];
  int64_t ni = 1, nd = 0;
  for (int32_t k = 0; k < count; ++k) {
    int32_t j = ints[ni], key = ints[ni + 1], n = ints[ni + 2];
    double bl = dbls[nd], bu = dbls[nd + 1];
    if (undo_fixone(ctx, j, key, bl, bu, n, ints + ni + 3, dbls + nd + 2)) return PRSLV_SPACE;
    ni += 3 + n;
    nd += 2 + n;
  }
  return PRSLV_OK;
}
