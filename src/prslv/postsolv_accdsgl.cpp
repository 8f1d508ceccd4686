// Undo of the dual singleton ACCs (interior driver): the unlinked members
// come back at the values that optimize them for the linked member's value
// (from the cost change that stood for them), with their costs as the ACC's
// dual; the linked member hands the cost change (and the dual of a lower
// bound 0 that the reduction created) to the ACC's dual at its position.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

void restoreall(prslv_postctx *ctx, const int64_t *members, int64_t n, const int32_t *keys,
                const double *lo, const double *up)
{
  for (int64_t q = 0; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    ctx->bkx[j] = keys[q];
    ctx->blx[j] = lo[q];
    ctx->bux[j] = up[q];
  }
}

int64_t positionof(const int64_t *members, int64_t n, int32_t e)
{
  for (int64_t q = 0; q < n; ++q)
    if (members[q] == e) return q;
  return n;
}

// The linked member e's dual entry: the cost change u, plus the dual of its
// lower bound when the reduction raised it to 0.
double linkeddual(prslv_postctx *ctx, int32_t e, int32_t key, double lo, double u)
{
  double d = u * ctx->df;
  if (!prslv_haslower(key) || lo <= 0.0) {
    d += ctx->slx[e];
    ctx->slx[e] = 0.0;
    if (ctx->skx[e] == ZLM_SK_LOW) ctx->skx[e] = ZLM_SK_SUPBAS;
  }
  return d;
}

void unlinked(prslv_postctx *ctx, int32_t i, double value, double *dual)
{
  ctx->skx[i] = ZLM_SK_SUPBAS;
  ctx->slx[i] = ctx->sux[i] = 0.0;
  ctx->xx[i] = value;
  *dual = ctx->cx[i] * ctx->df;
}

int32_t undo_power(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], fresh = ints[1], n = prslv_accdim(p, acc);
  int32_t e = ints[2], code = prslv_acctype(p, acc);
  SYSENV_ASSERT(env, code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW);
  int64_t k = prslv_acc_shape(p, acc);
  prslv_scratch<double> w(p->bufenv1, k);
  if (!w.ok()) return PRSLV_SPACE;
  std::copy(p->acc->weights[acc]->values, p->acc->weights[acc]->values + k, w.get());
  const int64_t *members = prslv_accmembers(p, acc);
  const int32_t *keys = ints + 3;
  const double *lo = dbls + 1, *up = dbls + 1 + n;
  restoreall(ctx, members, n, keys, lo, up);
  int64_t h = positionof(members, n, e);
  SYSENV_ASSERT(env, h < n);
  double *doty = prslv_accdoty(ctx, acc);
  if (h >= k) {
    int32_t x0 = static_cast<int32_t>(members[0]);
    double t = ctx->cx[x0], r = ctx->xx[x0];
    ctx->cx[x0] = dbls[0];
    prslv_accstatus(ctx, acc) = prslv_accstatus(ctx, fresh);
    for (int64_t q = 0; q < k; ++q) {
      int32_t i = static_cast<int32_t>(members[q]);
      unlinked(ctx, i, t * r * w[q] / ctx->cx[i], &doty[q]);
    }
    doty[h] = prslv_accdoty(ctx, fresh)[1];
    return PRSLV_OK;
  }
  double wh = w[h], u = dbls[0] - ctx->cx[e], r = ctx->xx[e];
  ctx->cx[e] = dbls[0];
  prslv_accstatus(ctx, acc) = 7;
  double g = 0.0;
  for (int64_t q = k; q < n; ++q) g += ctx->cx[members[q]] * ctx->cx[members[q]];
  for (int64_t q = 0; q < k; ++q) {
    int32_t i = static_cast<int32_t>(members[q]);
    if (i == e)
      doty[q] = linkeddual(ctx, e, keys[q], lo[q], u);
    else
      unlinked(ctx, i, r * u * w[q] / (ctx->cx[i] * wh), &doty[q]);
  }
  for (int64_t q = k; q < n; ++q) {
    int32_t i = static_cast<int32_t>(members[q]);
    unlinked(ctx, i, g != 0.0 ? -ctx->cx[i] * r * u / (wh * g) : 0.0, &doty[q]);
  }
  return PRSLV_OK;
}

int32_t undo_rquad(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  int32_t e = ints[1];
  const int64_t *members = prslv_accmembers(p, acc);
  const int32_t *keys = ints + 2;
  const double *lo = dbls + 1, *up = dbls + 1 + n;
  restoreall(ctx, members, n, keys, lo, up);
  int64_t h = positionof(members, n, e);
  SYSENV_ASSERT(p->sysenv, h < 2);
  double s = dbls[0] - ctx->cx[e], r = ctx->xx[e];
  ctx->cx[e] = dbls[0];
  prslv_accstatus(ctx, acc) = 7;
  double g = 0.0;
  for (int64_t q = 2; q < n; ++q) g += ctx->cx[members[q]] * ctx->cx[members[q]];
  double *doty = prslv_accdoty(ctx, acc);
  for (int64_t q = 0; q < 2; ++q) {
    int32_t i = static_cast<int32_t>(members[q]);
    if (i == e)
      doty[q] = linkeddual(ctx, e, keys[q], lo[q], s);
    else
      unlinked(ctx, i, r * s / ctx->cx[i], &doty[q]);
  }
  for (int64_t q = 2; q < n; ++q) {
    int32_t i = static_cast<int32_t>(members[q]);
    unlinked(ctx, i, g != 0.0 ? -ctx->cx[i] * r * s / (0.5 * g) : 0.0, &doty[q]);
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undoaccdualsingleton(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                   const double *dbls)
{
  if (type == ACCDUALSINGLETONRQUAD) return undo_rquad(ctx, ints, dbls);
  return undo_power(ctx, ints, dbls);
}
