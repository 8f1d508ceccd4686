// Undo of the plane rotations of norm-cone members (interior driver): the
// inverse rotations, last first, turn the members' values and the ACC's dual
// back, and for the doubleton rows also the rows' costs, activities, right-
// hand sides and duals, scaled back by g_i.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "math/mathext.h"
#include "prslv/prlog_acc.h"
#include "zolma.h"

namespace {

// Costs come back from the record, while values and duals are rotated. Each step splits the value
// held by k: with c = 0.6, s = 0.8, x = 5 and xe = 0, member e gets 4 and x becomes 3, so the norm
// stays 5.
int32_t undo_dupvar(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0];
  int32_t pk = ints[1], a = ints[2];
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t k = static_cast<int32_t>(members[pk]);
  double *doty = prslv_accdoty(ctx, acc);
  ctx->cx[k] = dbls[0];
  double x = ctx->xx[k];
  for (int32_t i = a - 1; i >= 0; --i) {
    int32_t pe = ints[3 + i], e = static_cast<int32_t>(members[pe]);
    double m = dbls[1 + a + i];
    ctx->cx[e] = dbls[1 + i];
    double c = 0.0, s = 0.0, r = 0.0;
    mathext_givens(1.0, -m, &c, &s, &r);
    double xe = ctx->xx[e];
    ctx->xx[e] = x * s + xe * c;
    // Both old entries are read first, as each new one needs both. doty[pk] then feeds the next
    // rotation.
    double dk = doty[pk], de = doty[pe];
    doty[pk] = c * dk - s * de;
    doty[pe] = s * dk + c * de;
    x = c * x - s * xe;
  }
  ctx->xx[k] = x;
  return PRSLV_OK;
}

// Splits v by sign so that slc - suc = v with both nonnegative: v = -3 gives slc = 0 and suc = 3.
// It needs the row's final cc and y.
void rowduals(prslv_postctx *ctx, int32_t q)
{
  double v = ctx->cc[q] * ctx->df + ctx->y[q];
  ctx->slc[q] = std::max(v, 0.0);
  ctx->suc[q] = -std::min(v, 0.0);
}

int32_t undo_doubleton(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0];
  int32_t b = ints[2];
  const int32_t *rows = ints + 3, *positions = ints + 3 + b;
  const double *g = dbls, *pc = dbls + b, *rot = dbls + 2 * b;
  const int64_t *members = prslv_accmembers(p, acc);
  double *doty = prslv_accdoty(ctx, acc);
  // The first row and its member take part in every rotation, so their values are carried in
  // locals and written back after the loop.
  int32_t q1 = rows[0], p1 = positions[0], w1 = static_cast<int32_t>(members[p1]);
  double gg = ctx->cc[q1], yy = ctx->y[q1], ll = ctx->blc[q1], zz = ctx->xc[q1];
  double ff = ctx->cx[w1], xx = ctx->xx[w1], dd = doty[p1];
  for (int32_t i = b - 1; i >= 1; --i) {
    int32_t q = rows[i], pos = positions[i], w = static_cast<int32_t>(members[pos]);
    double c = 0.0, s = 0.0, r = 0.0;
    mathext_givens(rot[i - 1], pc[i] / g[i], &c, &s, &r);
    SYSENV_ASSERT(p->sysenv, ctx->bkx[w] == BK_FR);
    double xw = ctx->xx[w], cw = ctx->cx[w], ccq = ctx->cc[q], xcq = ctx->xc[q];
    double blq = ctx->blc[q], yq = ctx->y[q], dq = doty[pos];
    // Held apart because the update of xx[w] below still needs the old xx.
    double newx = xx * c + xw * s;
    ctx->cx[w] = cw * c - s * ff;
    // Costs and duals are divided by g[i], activities and right-hand sides multiplied by it, so
    // the products of cost with activity and of dual with right-hand side are unaffected by the
    // scaling.
    ctx->cc[q] = (ccq * c - s * gg) / g[i];
    ctx->xc[q] = (xcq * c - s * zz) * g[i];
    ctx->blc[q] = ctx->buc[q] = (blq * c - s * ll) * g[i];
    ctx->xx[w] = xw * c - s * xx;
    doty[pos] = dq * c - s * dd;
    ctx->y[q] = (yq * c - s * yy) / g[i];
    rowduals(ctx, q);
    xx = newx;
    dd = c * dd + s * dq;
    yy = yy * c + yq * s;
    ff = ff * c + cw * s;
    zz = zz * c + xcq * s;
    ll = ll * c + blq * s;
  }
  // With b = 1 the loop does not run, and only the scaling by g[0] changes the row.
  ctx->cx[w1] = ff;
  ctx->cc[q1] = gg / g[0];
  ctx->xc[q1] = zz * g[0];
  ctx->blc[q1] = ctx->buc[q1] = ll * g[0];
  ctx->xx[w1] = xx;
  ctx->y[q1] = yy / g[0];
  rowduals(ctx, q1);
  doty[p1] = dd;
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undoaccrotation(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                              const double *dbls)
{
  if (type == ACCDOUBLETONNRM2) return undo_doubleton(ctx, ints, dbls);
  return undo_dupvar(ctx, ints, dbls);
}
