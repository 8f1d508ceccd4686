// Postsolve-side pieces of the affine conic reductions (prlog_acc.h): the
// column restore of a member, the bound duals of a fixed member, the dual
// and primal repairs by the cone step search, and the two ill-posedness
// certificates.
//
// Conventions of the interior solution: for every variable
// df cx - A'y - doty (at its members) = slx - sux, doty of an ACC in the
// dual cone and the ACC's members in the cone; statusacc 8 marks an ACC
// whose dual was rebuilt from its members' reduced costs, 7 one whose
// primal or dual came from the reduced problem's new ACC or a repair.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

double prslv_acccolrestore(prslv_postctx *ctx, int32_t j, int32_t key, double lo, double up,
                           int32_t nz, const int32_t *rows, const double *coefs)
{
  double v = ctx->blx[j];  // the value j was fixed at in the reduced problem
  bool wasfixed = ctx->bkx[j] == BK_FX;
  ctx->bkx[j] = key;
  ctx->blx[j] = lo;
  ctx->bux[j] = up;
  double s = ctx->cx[j] * ctx->df;
  for (int32_t e = 0; e < nz; ++e) {
    int32_t i = rows[e];
    double a = coefs[e];
    if (wasfixed) {
      prslv_shiftbounds(ctx->bkc[i], &ctx->blc[i], &ctx->buc[i], a * v);
      ctx->xc[i] += a * ctx->xx[j];
    }
    s -= a * ctx->y[i];
  }
  return s;
}

// Both bounds of a fixed member hold whatever sign its reduced cost has: the
// dual objective gains v (slx - sux) either way. Split by the sign of v
// instead, the part of the wrong sign stayed in the ACC's dual, where a
// cone on its boundary may have no room for it (a forced rotated cone with
// a tail member fixed below zero and a positive reduced cost found no
// step along its dual direction and answered a false certificate).
void prslv_accfixedrule(prslv_postctx *ctx, int32_t j, double *s)
{
  ctx->skx[j] = ZLM_SK_FIX;
  ctx->slx[j] = std::max(*s, 0.0);
  ctx->sux[j] = std::max(-*s, 0.0);
  *s -= ctx->slx[j] - ctx->sux[j];
}

namespace {

// How far, relative to the point's largest entry, a point may miss the set
// by the rounding of the reduced problem's answer.
constexpr double kRoundingMiss = 100.0;

// The step of a repair from w1 along w2 into the cone (primal) or the dual
// cone. Entries that miss their sign by the rounding of the reduced answer
// may leave no step at all when the set has no room for that sign along w2:
// an exponential ACC's dual (1.1, -1.1e-8, 0), its x1 entry the lower-bound
// dual of x1 >= 0 at -1e-8, never meets the primal cone along (0, 0, -1), and
// member values (-1e-8, 0, -4.3) of x0 >= 0 never meet the dual cone along
// (0, 1, 0); both turned planted optima into certificates of ill-posedness.
// The step is then sought from w1 with such entries at zero, and the point
// keeps its own entries, so the miss stays of the size the reduced answer
// had.
int32_t repairstep(prslv_postctx *ctx, int64_t k, int32_t primal, const double *w1,
                   const double *w2, double t0, int32_t *found, double *t)
{
  const prslv_settings *st = ctx->settings;
  prslv *p = ctx->p;
  *t = t0;
  int32_t r = prslv_acc_cone_step(st, p, k, primal, w1, w2, 1e12, found, t);
  if (r == 0 && *found) r = prslv_acc_cone_step_shrink(st, p, k, primal, w1, w2, t0, t);
  if (r || *found) return r;
  int64_t n = p->acc->dim[k];
  double scale = 1.0;
  for (int64_t m = 0; m < n; ++m) scale = std::max(scale, std::fabs(w1[m]));
  double tol = primal || p->acc->type[k] == AFCOCO_TYPE_QUAD ? st->tolx : st->tols;
  double miss = kRoundingMiss * tol * scale;
  prslv_scratch<double> clean(p->bufenv1, n);
  if (!clean.ok()) return PRSLV_SPACE;
  bool changed = false;
  for (int64_t m = 0; m < n; ++m) {
    bool small = w1[m] != 0.0 && std::fabs(w1[m]) <= miss;
    clean[m] = small ? 0.0 : w1[m];
    changed = changed || small;
  }
  if (!changed) return PRSLV_OK;
  *t = t0;
  r = prslv_acc_cone_step(st, p, k, primal, clean.get(), w2, 1e12, found, t);
  if (r == 0 && *found) r = prslv_acc_cone_step_shrink(st, p, k, primal, clean.get(), w2, t0, t);
  return r;
}

}  // namespace

int32_t prslv_accdualrepair(prslv_postctx *ctx, int64_t k, const double *w1, const double *w2,
                            double t0, int32_t *found, double *t)
{
  int32_t r = repairstep(ctx, k, 0, w1, w2, t0, found, t);
  if (r) return r;
  if (!*found) {
    prslv_accprimalillposed(__LINE__, ctx, k, w2);
    return PRSLV_OK;
  }
  double *doty = prslv_accdoty(ctx, k);
  for (int64_t m = 0; m < ctx->p->acc->dim[k]; ++m) doty[m] = w1[m] + *t * w2[m];
  prslv_accstatus(ctx, k) = 8;
  return PRSLV_OK;
}

int32_t prslv_accprimalrepair(prslv_postctx *ctx, int64_t k, const double *w1, const double *w2,
                              int32_t *found, double *t)
{
  int32_t r = repairstep(ctx, k, 1, w1, w2, 0.0, found, t);
  if (r) return r;
  if (!*found) {
    prslv_accdualillposed(ctx, k, w2);
    return PRSLV_OK;
  }
  const int64_t *members = afcoco_getfrows(ctx->p->acc, k);
  for (int64_t m = 0; m < ctx->p->acc->dim[k]; ++m) ctx->xx[members[m]] = w1[m] + *t * w2[m];
  return PRSLV_OK;
}

namespace {

// Zero-fills the doty block of every ACC of the list.
void zeroduals(prslv_postctx *ctx)
{
  const afcocot *acc = ctx->p->acc;
  for (int64_t i = 0; i < acc->count; ++i) std::fill_n(prslv_accdoty(ctx, i), acc->dim[i], 0.0);
}

int32_t certkey(int32_t bk, double sl, double su)
{
  if (bk == BK_FX) return ZLM_SK_FIX;
  if (sl > 0.0 && (bk == BK_LO || bk == BK_RA)) return ZLM_SK_LOW;
  if (su > 0.0 && (bk == BK_UP || bk == BK_RA)) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

}  // namespace

void prslv_accprimalillposed(int line, prslv_postctx *ctx, int64_t k, const double *v)
{
  prslv *p = ctx->p;
  *ctx->prosta = ZLM_PRO_STA_ILL_POSED;
  prslv_printf(ctx->settings, p, 1, "%s(%d): The primal problem is illposed.\n", __FILE__, line);
  int32_t m = p->numcon, n = p->numvar;
  for (double *x : {ctx->xc, ctx->y, ctx->slc, ctx->suc}) std::fill_n(x, m, 0.0);
  for (double *x : {ctx->xx, ctx->slx, ctx->sux}) std::fill_n(x, n, 0.0);
  zeroduals(ctx);
  *ctx->solsta = ZLM_SOL_STA_PRIM_ILLPOSED_CER;
  prslv_accstatus(ctx, k) = 7;
  double *doty = prslv_accdoty(ctx, k);
  const int64_t *members = afcoco_getfrows(p->acc, k);
  for (int64_t q = 0; q < p->acc->dim[k]; ++q) {
    doty[q] = v[q];
    ctx->slx[members[q]] = std::max(-v[q], 0.0);
    ctx->sux[members[q]] = std::max(v[q], 0.0);
  }
  for (int32_t i = 0; i < m; ++i) ctx->skc[i] = certkey(ctx->bkc[i], ctx->slc[i], ctx->suc[i]);
  for (int32_t j = 0; j < n; ++j) ctx->skx[j] = certkey(ctx->bkx[j], ctx->slx[j], ctx->sux[j]);
}

void prslv_accdualillposed(prslv_postctx *ctx, int64_t k, const double *v)
{
  prslv *p = ctx->p;
  int32_t m = p->numcon, n = p->numvar;
  for (double *x : {ctx->xc, ctx->y}) std::fill_n(x, m, 0.0);
  for (double *x : {ctx->xx, ctx->slx, ctx->sux}) std::fill_n(x, n, 0.0);
  std::fill_n(ctx->skc, m, ZLM_SK_UNK);
  std::fill_n(ctx->skx, n, ZLM_SK_UNK);
  for (int64_t i = 0; i < p->acc->count; ++i) prslv_accstatus(ctx, i) = 0;
  zeroduals(ctx);
  *ctx->prosta = ZLM_PRO_STA_ILL_POSED;
  *ctx->solsta = ZLM_SOL_STA_DUAL_ILLPOSED_CER;
  prslv_accstatus(ctx, k) = 7;
  const int64_t *members = afcoco_getfrows(p->acc, k);
  for (int64_t q = 0; q < p->acc->dim[k]; ++q) {
    ctx->skx[members[q]] = ZLM_SK_SUPBAS;
    ctx->xx[members[q]] = v[q];
  }
}
