// Undo of fixed variables and of columns fixed at a bound (one routine for
// FIXVAR, FIXCOLLOWER, FIXCOLUPPER and FIXCOLFREE, in both drivers). The
// column's entries go back into its rows: the row bounds move back by a x,
// the activities gain a pf x, and the column's reduced cost, now counting
// its rows' duals, gives its status and bound duals.
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Puts the recorded entries of j back, with j at value x; answers the sum
// of y_h a_hj over the rows that are not free.
double restore_entries(prslv_postctx *ctx, int32_t j, int32_t n, const int32_t *rows,
                       const double *vals, double x)
{
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t h = rows[k];
    double a = vals[k];
    if (ctx->bkc[h] != BK_FR) {
      if (prslv_haslower(ctx->bkc[h])) ctx->blc[h] += a * x;
      if (prslv_hasupper(ctx->bkc[h])) ctx->buc[h] += a * x;
      s += ctx->y[h] * a;
    } else {
      ctx->cx[j] -= ctx->cc[h] * a;
    }
    ctx->xc[h] += a * ctx->pf * x;
  }
  return s;
}

void undo_fixvar(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t j = ints[0], key = ints[1], n = ints[2];
  double x = ctx->blx[j];
  ctx->bkx[j] = key;
  ctx->blx[j] = dbls[0];
  ctx->bux[j] = dbls[1];
  double s = restore_entries(ctx, j, n, ints + 3, dbls + 2, x);
  double r = ctx->slx[j] - ctx->sux[j] - s;
  if (key == BK_FX) {
    ctx->skx[j] = ZLM_SK_FIX;
    ctx->slx[j] = std::fmax(r, 0.0);
    ctx->sux[j] = std::fmax(-r, 0.0);
  } else if (key == BK_FR) {
    ctx->skx[j] = ZLM_SK_SUPBAS;
    ctx->slx[j] = ctx->sux[j] = 0.0;
  } else if (r >= 0.0) {
    ctx->skx[j] = ZLM_SK_LOW;
    ctx->slx[j] = prslv_haslower(key) ? r : 0.0;
    ctx->sux[j] = 0.0;
  } else {
    ctx->skx[j] = ZLM_SK_UPR;
    ctx->slx[j] = 0.0;
    ctx->sux[j] = prslv_hasupper(key) ? -r : 0.0;
  }
}

void undo_fixbound(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t j = ints[0], key = ints[1], n = ints[2];
  double f = 0.0;
  ctx->bkx[j] = key;
  if (type == FIXCOLLOWER) {
    SYSENV_ASSERT(env, prslv_haslower(key));
    f = ctx->blx[j];
    ctx->bux[j] = dbls[0];
    ctx->skx[j] = ZLM_SK_LOW;
  } else if (type == FIXCOLUPPER) {
    SYSENV_ASSERT(env, prslv_hasupper(key));
    f = ctx->bux[j];
    ctx->blx[j] = dbls[0];
    ctx->skx[j] = ZLM_SK_UPR;
  } else {
    ctx->bkx[j] = BK_FR;
    ctx->blx[j] = -kInf;
    ctx->bux[j] = kInf;
    ctx->skx[j] = ZLM_SK_SUPBAS;
  }
  double s = restore_entries(ctx, j, n, ints + 3, dbls + 1, f);
  double z = ctx->slx[j] - ctx->sux[j] - s;
  if (type == FIXCOLLOWER) {
    ctx->slx[j] = z;
    ctx->sux[j] = 0.0;
  } else if (type == FIXCOLUPPER) {
    ctx->slx[j] = 0.0;
    ctx->sux[j] = -z;
  } else {
    ctx->slx[j] = ctx->sux[j] = 0.0;
  }
}

}  // namespace

int32_t prslv_undofixcol(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  if (type == FIXVAR)
    undo_fixvar(ctx, ints, dbls);
  else if (type == FIXCOLLOWER || type == FIXCOLUPPER || type == FIXCOLFREE)
    undo_fixbound(ctx, type, ints, dbls);
  return PRSLV_OK;
}
