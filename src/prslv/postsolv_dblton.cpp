// Undo of the doubleton equality rows.
//
// DOUBLETONSUBST (both drivers): x_j2 = (rhs - a1 x_j1)/a2 comes back, the
// row's dual makes j2's reduced cost zero (y = c2/a2), and a bound dual that
// x_j1 holds on a bound taken from j2 moves through the row onto j2. Keys: a
// j1 sitting on a bound from j2 turns basic and j2 takes the matching bound.
//
// DOUBLETONSHARED (interior driver): the bounds come back; a bound dual that
// x_j holds on a bound taken from row r moves through r onto the row's other
// variable q, whose bound gave it.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "prslv/prlogred.h"
#include "zolma.h"

namespace {

int32_t keyof_j1(int32_t n, const prslv_dsbounds &b, int32_t basic)
{
  if (n == ZLM_SK_INF) {
    if (b.lsrc == PRSLV_DS_J1) return ZLM_SK_LOW;
    if (b.usrc == PRSLV_DS_J1) return ZLM_SK_UPR;
    return basic;
  }
  if (n == ZLM_SK_LOW && b.lsrc != PRSLV_DS_J1) return basic;
  if (n == ZLM_SK_UPR && b.usrc != PRSLV_DS_J1) return basic;
  return n;
}

int32_t keyof_j2(int32_t n, const prslv_dsbounds &b, int32_t basic)
{
  bool inflow = n == ZLM_SK_INF || n == ZLM_SK_LOW;
  bool infup = n == ZLM_SK_INF || n == ZLM_SK_UPR;
  int32_t k = ZLM_SK_UNK;
  if (b.samesign) {
    if (inflow && b.lsrc == PRSLV_DS_J2) k = ZLM_SK_UPR;
    if (infup && b.usrc == PRSLV_DS_J2) k = ZLM_SK_LOW;
  } else {
    if (infup && b.usrc == PRSLV_DS_J2) k = ZLM_SK_UPR;
    if (inflow && b.lsrc == PRSLV_DS_J2) k = ZLM_SK_LOW;
  }
  return k == ZLM_SK_UNK ? basic : k;
}

int32_t undo_subst(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t i = ints[0], j1 = ints[1], j2 = ints[2];
  double a1 = dbls[9], a2 = dbls[10];
  ctx->bkx[j1] = ints[3];
  ctx->bkx[j2] = ints[4];
  ctx->cc[i] = dbls[0];
  ctx->bkc[i] = BK_FX;
  ctx->blc[i] = dbls[1];
  ctx->buc[i] = dbls[2];
  ctx->cx[j1] = dbls[3];
  ctx->blx[j1] = dbls[4];
  ctx->bux[j1] = dbls[5];
  ctx->cx[j2] = dbls[6];
  ctx->blx[j2] = dbls[7];
  ctx->bux[j2] = dbls[8];
  double rhs = 0.5 * (dbls[1] + dbls[2]);
  prslv_dsbounds b =
      prslv_doubletonbounds(rhs, a1, a2, ints[3], dbls[4], dbls[5], ints[4], dbls[7], dbls[8]);
  ctx->xx[j2] = (ctx->pf * rhs - a1 * ctx->xx[j1]) / a2;
  ctx->xc[i] = a1 * ctx->xx[j1] + a2 * ctx->xx[j2];
  int32_t basic = ctx->mode ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  int32_t n = ctx->skx[j1];
  if (n == ZLM_SK_INF) SYSENV_ASSERT(env, b.lsrc != b.usrc || b.lsrc == PRSLV_DS_NONE);
  ctx->skx[j1] = keyof_j1(n, b, basic);
  ctx->skx[j2] = keyof_j2(n, b, basic);
  // j2's reduced cost is zero through the row; j1's duals on bounds from j2
  // move onto j2.
  ctx->y[i] = ctx->df * ctx->cx[j2] / a2;
  ctx->slx[j2] = ctx->sux[j2] = 0.0;
  double s1l = ctx->slx[j1], s1u = ctx->sux[j1];
  if (b.usrc == PRSLV_DS_J2) {
    ctx->y[i] -= s1u / a1;
    ctx->sux[j1] = 0.0;
    if (b.samesign) {
      ctx->slx[j2] = a2 * s1u / a1;
    } else {
      SYSENV_ASSERT(env, prslv_hasupper(ints[4]));
      ctx->sux[j2] = -a2 * s1u / a1;
    }
  }
  if (b.lsrc == PRSLV_DS_J2) {
    ctx->y[i] += s1l / a1;
    ctx->slx[j1] = 0.0;
    if (b.samesign) {
      ctx->sux[j2] = a2 * s1l / a1;
    } else {
      SYSENV_ASSERT(env, prslv_haslower(ints[4]));
      ctx->slx[j2] = -a2 * s1l / a1;
    }
  }
  ctx->skc[i] = ZLM_SK_FIX;
  double v = ctx->cc[i] * ctx->df + ctx->y[i];
  ctx->slc[i] = std::max(v, 0.0);
  ctx->suc[i] = std::max(-v, 0.0);
  if (ctx->mode && n == ZLM_SK_INF && b.lsrc != PRSLV_DS_J1 && b.usrc != PRSLV_DS_J1 &&
      b.lsrc == PRSLV_DS_J2)
    ctx->skx[j2] = ZLM_SK_BAS;
  return PRSLV_OK;
}

// Moves x_j's bound dual s (lower side when lower) from the bound that row
// r (alpha on q, beta on j) gave onto q's bound.
void shared_movedual(prslv_postctx *ctx, int32_t j, int32_t r, int32_t q, double alpha, double beta,
                     bool lower)
{
  sysenvt *env = ctx->p->sysenv;
  bool same = (alpha >= 0.0 && beta >= 0.0) || (alpha <= 0.0 && beta <= 0.0);
  // q's bound that gave it: its upper for a lower bound of x_j when the signs
  // agree, its lower otherwise.
  bool qupper = lower == same;
  SYSENV_ASSERT(env, qupper ? prslv_hasupper(ctx->bkx[q]) : prslv_haslower(ctx->bkx[q]));
  double s = lower ? ctx->slx[j] : -ctx->sux[j];  // the reduced cost on that bound
  double delta = s / beta;
  ctx->y[r] += delta;
  double g = alpha * delta;  // q's reduced cost, -alpha delta = slx - sux
  if (g > 0.0)
    ctx->sux[q] += g;
  else
    ctx->slx[q] -= g;
  if (lower)
    ctx->slx[j] = 0.0;
  else
    ctx->sux[j] = 0.0;
  int32_t atkey = lower ? ZLM_SK_LOW : ZLM_SK_UPR;
  SYSENV_ASSERT(env, ctx->skx[j] != ZLM_SK_BAS);
  if (ctx->skx[j] == atkey) {
    ctx->skx[j] = ZLM_SK_SUPBAS;
    ctx->skx[q] = qupper ? ZLM_SK_UPR : ZLM_SK_LOW;
  } else {
    ctx->skx[q] = ZLM_SK_SUPBAS;
  }
  double v = ctx->cc[r] * ctx->df + ctx->y[r];
  ctx->slc[r] = std::max(v, 0.0);
  ctx->suc[r] = std::max(-v, 0.0);
}

int32_t undo_shared(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t n = ints[0], pa = ints[1], pb = ints[2], j = ints[3];
  const int32_t *rows = ints + 4, *others = ints + n + 4;
  int32_t kj = ctx->bkx[j];
  ctx->bkx[j] = ints[2 * n + 4];
  ctx->blx[j] = dbls[0];
  ctx->bux[j] = dbls[1];
  for (int32_t k = 0; k < n; ++k) {
    int32_t q = others[k];
    SYSENV_ASSERT(env, ctx->bkx[q] == BK_FR);
    ctx->bkx[q] = ints[2 * n + 5 + k];
    ctx->blx[q] = dbls[2 + 2 * k];
    ctx->bux[q] = dbls[3 + 2 * k];
  }
  if (pa < n) {
    SYSENV_ASSERT(env, prslv_haslower(kj));
    shared_movedual(ctx, j, rows[pa], others[pa], dbls[2 * n + 2], dbls[2 * n + 3], true);
  }
  if (pb < n) {
    SYSENV_ASSERT(env, prslv_hasupper(kj));
    shared_movedual(ctx, j, rows[pb], others[pb], dbls[2 * n + 4], dbls[2 * n + 5], false);
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undodoubletonsubst(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls)
{
  if (type == DOUBLETONSHARED) return undo_shared(ctx, ints, dbls);
  return undo_subst(ctx, ints, dbls);
}
