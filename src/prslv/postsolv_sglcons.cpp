// Undo of constraint singletons in bulk (both drivers) and of empty columns
// fixed at a bound (interior driver).
//
// A singleton constraint l comes back with its entry a on h: its activity is
// a x_h, its dual starts at -cc_l (the cost that moved onto h), and the bound
// duals of h on a bound that l gave (strictly tighter than h's own) move onto
// l as y_l += s/a (in an interior solution their part of the right sign; see
// movable). Then l takes over the side h sits on and h turns basic
// (superbasic in an interior solution). The singletons are undone last
// first, so that a variable met twice gets its bounds back step by step.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "zolma.h"

namespace {

struct sglpos {
  int64_t ni, nd;
  bool fixed;
};

// Puts h, fixed at v by the singleton, back into its n other constraints.
void unfix(prslv_postctx *ctx, int32_t h, double v, int32_t n, const int32_t *rows,
           const double *vals)
{
  ctx->xx[h] = ctx->pf * v;
  double r = ctx->slx[h] - ctx->sux[h];
  for (int32_t e = 0; e < n; ++e) {
    int32_t i = rows[e];
    double u = vals[e];
    ctx->xc[i] += ctx->pf * u * v;
    prslv_shiftbounds(ctx->bkc[i], &ctx->blc[i], &ctx->buc[i], u * v);
    r -= ctx->y[i] * u;
  }
  ctx->skx[h] = r >= 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
  ctx->slx[h] = std::max(r, 0.0);
  ctx->sux[h] = std::max(-r, 0.0);
}

// The part of h's bound dual s on a bound that l gave that moves onto l. In
// an interior solution a bound dual of the wrong sign is the reduced
// answer's residual, not a dual of the bound: moved onto l it gives l a dual
// of the wrong sign, which the dual objective meets with l's bound, and it
// stays in h's dual equation instead, where it meets h's value.
double movable(const prslv_postctx *ctx, double s) { return ctx->mode ? s : std::max(s, 0.0); }

void undo_singleton(prslv_postctx *ctx, const int32_t *ints, const double *dbls, bool fixed)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t l = ints[0], bkc = ints[1], h = ints[2], bkx = ints[3];
  double cc = dbls[0], a = dbls[1];
  SYSENV_ASSERT(env, bkc >= BK_LO && bkc <= BK_RA && bkx >= BK_LO && bkx <= BK_RA);
  double v = ctx->blx[h];
  if (fixed) SYSENV_ASSERT(env, ctx->bkx[h] == BK_FX);
  ctx->bkc[l] = bkc;
  ctx->bkx[h] = bkx;
  ctx->cc[l] = cc;
  ctx->blc[l] = dbls[2];
  ctx->buc[l] = dbls[3];
  ctx->cx[h] = dbls[4];
  ctx->blx[h] = dbls[5];
  ctx->bux[h] = dbls[6];
  prslv_sglbounds b =
      prslv_singletonbounds(ctx->settings, env, bkc, dbls[2], dbls[3], a, bkx, dbls[5], dbls[6]);
  ctx->y[l] = -ctx->df * cc;
  ctx->slc[l] = ctx->suc[l] = 0.0;
  if (fixed) unfix(ctx, h, v, ints[4], ints + 5, dbls + 7);
  ctx->xc[l] = ctx->xx[h] * a;
  if (b.lowerbinding) {
    const double s = movable(ctx, ctx->slx[h]);
    double m = s / a;
    ctx->y[l] += m;
    ctx->slx[h] = 0.0;
    if (a > 0.0)
      ctx->slc[l] += m;
    else
      ctx->suc[l] -= m;
  }
  if (b.upperbinding) {
    const double s = movable(ctx, ctx->sux[h]);
    double m = -s / a;
    ctx->y[l] += m;
    ctx->sux[h] = 0.0;
    if (a > 0.0)
      ctx->suc[l] -= m;
    else
      ctx->slc[l] += m;
  }
  bool atlower = ctx->skx[h] == ZLM_SK_LOW && b.lowerbinding;
  bool atupper = ctx->skx[h] == ZLM_SK_UPR && b.upperbinding;
  if (!atlower && !atupper) return;
  // l is nonbasic on the side that gives h the bound h sits on.
  if (bkc == BK_FX)
    ctx->skc[l] = ZLM_SK_FIX;
  else if (atlower)
    ctx->skc[l] = a > 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
  else
    ctx->skc[l] = a > 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  ctx->skx[h] = ctx->mode ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  double w = cc * ctx->df + ctx->y[l];
  ctx->slc[l] = std::max(w, 0.0);
  ctx->suc[l] = std::max(-w, 0.0);
}

int32_t undo_singletons(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t q = ints[0];
  prslv_scratch<sglpos> pos(ctx->p->bufenv1, q);
  if (!pos.ok()) return PRSLV_SPACE;
  int64_t ni = 1, nd = 0;
  for (int32_t t = 0; t < q; ++t) {
    const int32_t *ri = ints + ni;
    const double *rd = dbls + nd;
    prslv_sglbounds b = prslv_singletonbounds(ctx->settings, ctx->p->sysenv, ri[1], rd[2], rd[3],
                                              rd[1], ri[3], rd[5], rd[6]);
    pos[t] = {ni, nd, b.bk == BK_FX};
    ni += 4;
    nd += 7;
    if (b.bk == BK_FX) {
      int32_t n = ints[ni];
      ni += 1 + n;
      nd += n;
    }
  }
  for (int32_t t = q - 1; t >= 0; --t)
    undo_singleton(ctx, ints + pos[t].ni, dbls + pos[t].nd, pos[t].fixed);
  return PRSLV_OK;
}

int32_t undo_emptyvar(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t j = ints[0], key = ints[1], atlower = ints[2], atupper = ints[3];
  ctx->bkx[j] = key;
  ctx->cx[j] = dbls[0];
  ctx->blx[j] = dbls[1];
  ctx->bux[j] = dbls[2];
  double c = ctx->df * ctx->cx[j];
  if (atlower && !atupper) {
    SYSENV_ASSERT(env, prslv_haslower(key));
    ctx->skx[j] = ZLM_SK_LOW;
    ctx->slx[j] = c - ctx->sux[j] + ctx->slx[j];
    ctx->sux[j] = 0.0;
  } else if (atupper && !atlower) {
    SYSENV_ASSERT(env, prslv_hasupper(key));
    ctx->skx[j] = ZLM_SK_UPR;
    ctx->sux[j] -= c + ctx->slx[j];
    ctx->slx[j] = 0.0;
  } else {
    ctx->skx[j] = ZLM_SK_SUPBAS;
    ctx->slx[j] = ctx->sux[j] = 0.0;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undosingletoncons(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls)
{
  if (type == FIXEMPTYVAR) return undo_emptyvar(ctx, ints, dbls);
  return undo_singletons(ctx, ints, dbls);
}
