// Undo of a singleton constraint (both drivers). The implied bound that x_j
// sits on in the reduced solution was really the constraint's bound: the
// constraint takes it over (nonbasic at the matching side) and j becomes
// basic (superbasic in an interior solution); the reduced cost of j divided
// by a becomes the constraint's dual, so that cx_j - a y_i = 0 and
// cc_i + y_i = slc_i - suc_i hold again.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct singleton {
  int32_t i, j, t, bkc, bkx;
  double blc, buc, blx, bux, a, cc;
};

singleton read_record(const int32_t *ints, const double *dbls)
{
  return singleton{ints[0], ints[1], ints[2],  ints[3], ints[4], dbls[0],
                   dbls[1], dbls[2], dbls[3], dbls[4], dbls[5]};
}

// The constraint's status when it carries the bound that j sits on.
int32_t bound_status(const singleton &s, bool lowercase)
{
  if (s.bkc == BK_FX) return ZLM_SK_FIX;
  return (s.a > 0.0) == lowercase ? ZLM_SK_LOW : ZLM_SK_UPR;
}

// Whether j sits on a side that the constraint implied; lowercase tells
// which.
bool on_implied_side(const prslv_postctx *ctx, const singleton &s, bool *lowercase)
{
  int32_t k = ctx->skx[s.j];
  *lowercase = k == ZLM_SK_LOW;
  return (k == ZLM_SK_LOW && prslv_haslower(s.t)) || (k == ZLM_SK_UPR && prslv_hasupper(s.t));
}

void transfer_duals(prslv_postctx *ctx, const singleton &s)
{
  int32_t i = s.i, j = s.j;
  if (prslv_haslower(s.t)) {
    double v = ctx->slx[j] / s.a;
    ctx->y[i] += v;
    if (s.a > 0.0)
      ctx->slc[i] += v;
    else
      ctx->suc[i] -= v;
    ctx->slx[j] = 0.0;
  }
  if (prslv_hasupper(s.t)) {
    double w = ctx->sux[j] / s.a;
    ctx->y[i] -= w;
    if (s.a > 0.0)
      ctx->suc[i] += w;
    else
      ctx->slc[i] -= w;
    ctx->sux[j] = 0.0;
  }
}

int32_t statuses_interior(prslv_postctx *ctx, const singleton &s)
{
  int32_t i = s.i, j = s.j;
  if (ctx->skx[j] == ZLM_SK_FIX) {
    if (s.bkx == BK_FX) {
      ctx->skc[i] = ZLM_SK_SUPBAS;
      return PRSLV_CANNOT_UNDO;
    }
    ctx->skx[j] = ctx->slx[j] >= ctx->sux[j] ? ZLM_SK_LOW : ZLM_SK_UPR;
  }
  bool lowercase = false;
  if (on_implied_side(ctx, s, &lowercase)) {
    ctx->skc[i] = bound_status(s, lowercase);
    ctx->skx[j] = ZLM_SK_SUPBAS;
  } else {
    ctx->skc[i] = s.bkc == BK_FX ? ZLM_SK_FIX : ZLM_SK_SUPBAS;
  }
  return PRSLV_OK;
}

// A fixed j in a basic solution goes to the side its reduced cost names.
void unfix_basic(prslv_postctx *ctx, const singleton &s)
{
  int32_t j = s.j;
  if (ctx->skx[j] != ZLM_SK_FIX) return;
  if (s.bkx == BK_FX)
    sysenv_fatal(ctx->p->sysenv, __FILE__, __LINE__, "Column was fixed. Hence, the row is empty.");
  double d = ctx->slx[j] - ctx->sux[j];
  if (d >= 0.0) {
    ctx->skx[j] = ZLM_SK_LOW;
    ctx->slx[j] = d;
    ctx->sux[j] = 0.0;
  } else {
    ctx->skx[j] = ZLM_SK_UPR;
    ctx->slx[j] = 0.0;
    ctx->sux[j] = -d;
  }
}

void statuses_basic(prslv_postctx *ctx, const singleton &s)
{
  bool lowercase = false;
  if (!on_implied_side(ctx, s, &lowercase)) return;
  int32_t i = s.i;
  ctx->skc[i] = bound_status(s, lowercase);
  ctx->skx[s.j] = ZLM_SK_BAS;
  double r = ctx->df * ctx->cc[i] + ctx->y[i];
  ctx->slc[i] = std::max(r, 0.0);
  ctx->suc[i] = std::max(-r, 0.0);
}

}  // namespace

int32_t prslv_undosingletoncon(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls)
{
  singleton s = read_record(ints, dbls);
  int32_t i = s.i, j = s.j;
  ctx->bkc[i] = s.bkc;
  ctx->blc[i] = s.blc;
  ctx->buc[i] = s.buc;
  ctx->bkx[j] = s.bkx;
  ctx->blx[j] = s.blx;
  ctx->bux[j] = s.bux;
  ctx->cc[i] = s.cc;
  ctx->cx[j] -= s.cc * s.a;
  ctx->y[i] = -ctx->df * s.cc;
  ctx->xc[i] = s.a * ctx->xx[j];
  int32_t result = PRSLV_OK;
  if (ctx->mode == 0) {
    result = statuses_interior(ctx, s);
    transfer_duals(ctx, s);
  } else {
    unfix_basic(ctx, s);
    transfer_duals(ctx, s);
    statuses_basic(ctx, s);
  }
  return result;
}
