// Undo of a forcing variable (both drivers). The constraints of j come back
// with their duals at the owners' values (y_r = -cc_r for a constraint
// owner, y_r = cx_k / a_rk for an owning column k). j is then moved off its
// fixed value as far as a restored constraint needs it to be satisfied by
// the other columns' values; the constraint (or owning column) that stops it
// becomes the nonbasic owner of that bound, and j becomes basic
// (superbasic in an interior solution) with a zero reduced cost.
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct varrecord {
  int32_t j, n, m;
  const int32_t *rows, *bkc, *owner, *okey, *cnt, *lists;
  const double *cons, *obounds, *ocost, *coefs;
};

varrecord read_record(const prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  varrecord v;
  v.j = ints[0];
  v.n = ints[2];
  v.m = ctx->p->numcon;
  v.rows = ints + 3;
  v.bkc = v.rows + v.n;
  v.owner = v.bkc + v.n;
  v.okey = v.owner + v.n;
  v.cnt = v.okey + v.n;
  v.lists = v.cnt + v.n;
  v.cons = dbls + 2;
  v.obounds = v.cons + 3 * v.n;
  v.ocost = v.obounds + 2 * v.n;
  v.coefs = v.ocost + v.n;
  return v;
}

// The chosen nonbasic owner: -1 none, otherwise a constraint (< numcon) or
// numcon + column, with its status.
struct chosen {
  int32_t who = -1;
  int32_t status = 0;
};

// Sum of a x over the list entries from position first on.
double rest_activity(const prslv_postctx *ctx, const int32_t *cols, const double *vals,
                     int32_t cnt, int32_t first)
{
  double s = 0.0;
  for (int32_t z = first; z < cnt; ++z) s += vals[z] * ctx->xx[cols[z]];
  return s;
}

// First pass over one constraint: restores it, takes its dual share out of
// the costs, and moves j's value c where the constraint needs it.
double place(prslv_postctx *ctx, const varrecord &v, int32_t t, const int32_t *cols,
             const double *vals, double c, chosen *ch)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t r = v.rows[t], e = v.owner[t], cnt = v.cnt[t];
  if (cnt < 1 || cols[0] != v.j) {
    sysenv_printf(env, "pi: %d j: %d istk: %d\n", t, v.j, cnt > 0 ? cols[0] : -1);
    SYSENV_ASSERT(env, false);
  }
  ctx->bkc[r] = v.bkc[t];
  ctx->cc[r] = v.cons[3 * t];
  ctx->blc[r] = v.cons[3 * t + 1];
  ctx->buc[r] = v.cons[3 * t + 2];
  double aj = vals[0];
  bool colowner = e >= v.m;
  double h = colowner ? v.ocost[t] / vals[1] : -v.ocost[t];
  for (int32_t z = 0; z < cnt; ++z) ctx->cx[cols[z]] += vals[z] * h;
  double pf = ctx->pf;
  if (!colowner) {
    SYSENV_ASSERT(env, e == r && v.ocost[t] == ctx->cc[r]);
    double s = rest_activity(ctx, cols, vals, cnt, 1);
    int32_t key = ctx->bkc[r];
    if (prslv_haslower(key) && aj * c + s < pf * ctx->blc[r]) {
      *ch = chosen{r, key == BK_FX ? ZLM_SK_FIX : ZLM_SK_LOW};
      return (pf * ctx->blc[r] - s) / aj;
    }
    if (prslv_hasupper(key) && aj * c + s > pf * ctx->buc[r]) {
      *ch = chosen{r, key == BK_FX ? ZLM_SK_FIX : ZLM_SK_UPR};
      return (pf * ctx->buc[r] - s) / aj;
    }
    return c;
  }
  int32_t k = e - v.m;
  SYSENV_ASSERT(env, ctx->bkc[r] == BK_FX);
  ctx->cx[k] = v.ocost[t];
  ctx->bkx[k] = v.okey[t];
  ctx->blx[k] = v.obounds[2 * t];
  ctx->bux[k] = v.obounds[2 * t + 1];
  double ak = vals[1];
  double s = rest_activity(ctx, cols, vals, cnt, 2);
  double o = (pf * ctx->blc[r] - s - aj * c) / ak;
  if (prslv_haslower(ctx->bkx[k]) && o < pf * ctx->blx[k]) {
    c = (pf * ctx->blc[r] - s - ak * pf * ctx->blx[k]) / aj;
    *ch = chosen{e, ZLM_SK_LOW};
  }
  if (prslv_hasupper(ctx->bkx[k]) && o > pf * ctx->bux[k]) {
    *ch = chosen{e, ZLM_SK_UPR};
    return (pf * ctx->blc[r] - s - ak * pf * ctx->bux[k]) / aj;
  }
  return c;
}

// Second pass over one constraint with j's final value x: duals, the owning
// column's value and the constraint's activity.
void settle(prslv_postctx *ctx, const varrecord &v, int32_t t, const int32_t *cols,
            const double *vals, double x, int32_t basic)
{
  int32_t r = v.rows[t], e = v.owner[t], cnt = v.cnt[t];
  double aj = vals[0];
  if (e < v.m) {
    double s = rest_activity(ctx, cols, vals, cnt, 1);
    ctx->y[r] = -ctx->df * ctx->cc[r];
    ctx->skc[r] = basic;
    ctx->slc[r] = ctx->suc[r] = 0.0;
    ctx->xc[r] = aj * x + s;
    return;
  }
  int32_t k = e - v.m;
  double ak = vals[1];
  double s = rest_activity(ctx, cols, vals, cnt, 2);
  ctx->xx[k] = (ctx->pf * ctx->blc[r] - s - aj * x) / ak;
  ctx->skx[k] = basic;
  ctx->slx[k] = ctx->sux[k] = 0.0;
  ctx->skc[r] = ZLM_SK_FIX;
  ctx->y[r] = ctx->df * ctx->cx[k] / ak;
  double z = ctx->df * ctx->cc[r] + ctx->y[r];
  ctx->slc[r] = std::fmax(z, 0.0);
  ctx->suc[r] = std::fmax(-z, 0.0);
  ctx->xc[r] = aj * x + s + ak * ctx->xx[k];
}

int32_t nonbasic_status(int32_t bk)
{
  if (bk == BK_UP) return ZLM_SK_UPR;
  if (bk == BK_FR) return ZLM_SK_SUPBAS;
  return ZLM_SK_LOW;
}

}  // namespace

int32_t prslv_undoforcingvar(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls)
{
  varrecord v = read_record(ctx, ints, dbls);
  int32_t j = v.j;
  int32_t basic = ctx->mode == 0 ? ZLM_SK_SUPBAS : ZLM_SK_BAS;
  ctx->bkx[j] = ints[1];
  ctx->blx[j] = dbls[0];
  ctx->bux[j] = dbls[1];
  double c = ctx->xx[j];
  chosen ch;
  int32_t pos = 0;
  for (int32_t t = 0; t < v.n; ++t) {
    c = place(ctx, v, t, v.lists + pos, v.coefs + pos, c, &ch);
    pos += v.cnt[t];
  }
  pos = 0;
  for (int32_t t = 0; t < v.n; ++t) {
    settle(ctx, v, t, v.lists + pos, v.coefs + pos, c, basic);
    pos += v.cnt[t];
  }
  ctx->xx[j] = c;
  ctx->skx[j] = basic;
  ctx->slx[j] = ctx->sux[j] = 0.0;
  if (ctx->mode == 1) {
    if (ch.who < 0)
      ctx->skx[j] = nonbasic_status(ctx->bkx[j]);
    else if (ch.who < v.m)
      ctx->skc[ch.who] = ch.status;
    else
      ctx->skx[ch.who - v.m] = ch.status;
  }
  return PRSLV_OK;
}
