// Undo of the doubleton blocks.
//
// DOUBLETONBLOCK (both drivers), block rows last first: x_{L_k} =
// (rhs_k - b_k x_r) / c_k comes back, the other rows of L_k get their
// constant u rhs_k / c_k back, and the row's dual y_{i_k} makes L_k's
// reduced cost zero, plus the share t_k of a bound dual of x_r that sits on
// a bound taken from L_k, which moves onto L_k's own bound. In a block of
// one row whose root is an ACC member, the row's dual may come from the
// root's reduced cost instead (member_y); a root that stands for that row
// beside a free L takes its cone dual from the row's dual in the end
// (postsolv_memberrow.cpp).
//
// DOUBLETONBLOCKSIMPL (interior driver): the other entries of each L_k come
// back from the root, with their constants, and y_{i_k} takes them into
// account.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/postsolv.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

// Moves x_r's bound dual on a bound taken from L (lower side when lower)
// onto L's bound; answers r's share t of the move.
double block_movedual(prslv_postctx *ctx, int32_t r, int32_t l, double b, double c, bool lower,
                      int32_t basic)
{
  sysenvt *env = ctx->p->sysenv;
  bool same = (b >= 0.0 && c >= 0.0) || (b <= 0.0 && c <= 0.0);
  // L's bound that gave it: its upper for x_r's lower when the signs agree.
  bool lupper = lower == same;
  SYSENV_ASSERT(env, lupper ? prslv_hasupper(ctx->bkx[l]) : prslv_haslower(ctx->bkx[l]));
  double s = lower ? ctx->slx[r] : ctx->sux[r];
  int32_t atkey = lower ? ZLM_SK_LOW : ZLM_SK_UPR;
  if (ctx->skx[r] == atkey) {
    ctx->skx[r] = basic;
    ctx->skx[l] = lupper ? ZLM_SK_UPR : ZLM_SK_LOW;
  }
  double move = s * c / b;
  if (lower) {
    if (same)
      ctx->sux[l] += move;
    else
      ctx->slx[l] -= move;
    ctx->slx[r] = 0.0;
    return s / b;
  }
  if (same)
    ctx->slx[l] += move;
  else
    ctx->sux[l] -= move;
  ctx->sux[r] = 0.0;
  return -s / b;
}

// x_L = (pf rhs - b x_r) / c put back within L's own bounds. L's bounds
// went onto the root, which the optimizer meets to a tolerance relative to
// the size of the root's bound; divided back through c they miss a bound of
// L of far smaller size (x6 >= 8553.28 met to 6e-6 left x4 >= 0 missed by
// 1.3e-5). The miss goes into L's rows instead when it moves row i by no
// more than tolx of its size (scale) and no row of L (values, c first) by
// more than the miss itself; otherwise it is kept: a larger miss is the
// optimizer's, and a row that would move further than the bound gains
// nothing.
double block_ontobounds(const prslv_postctx *ctx, int32_t l, double xl, const double *values,
                        int64_t n, double scale)
{
  const int32_t bk = ctx->bkx[l];
  const double lo = ctx->pf * ctx->blx[l], up = ctx->pf * ctx->bux[l];
  double w = xl;
  if (prslv_haslower(bk) && w < lo) w = lo;
  if (prslv_hasupper(bk) && w > up) w = up;
  const double miss = std::fabs(w - xl);
  if (!(std::fabs(values[0]) * miss <= ctx->settings->tolx * (1.0 + scale))) return xl;
  for (int64_t e = 0; e < n; ++e)
    if (std::fabs(values[e]) > 1.0) return xl;
  return w;
}

// The doty entry of x_r when r is a member of an active ACC; none otherwise.
const double *member_dual(const prslv_postctx *ctx, int32_t r)
{
  const afcocot *acc = ctx->p->acc;
  if (!acc || !ctx->doty) return nullptr;
  for (int64_t k = 0; k < acc->count; ++k) {
    if (!afcoco_isactive(acc, k)) continue;
    const int64_t *members = acc->members + acc->offset[k];
    for (int64_t q = 0; q < acc->dim[k]; ++q)
      if (members[q] == r) return ctx->doty + ctx->dotystart[k] + q;
  }
  return nullptr;
}

// Row i's dual as the reduced cost of the root r gives it when r is an ACC
// member whose only row is i: df cx_r - b y_i - doty_r = slx_r - sux_r. The
// reduced cost of L gives y_i as well; the two agree up to the optimizer's
// residual on r, but the caller maps the ACC's rows back through doty, so
// that residual, left on r, reaches every column of the ACC's row times its
// entry there (a residual of 2.6e-9 became a bound dual 2.3e-5 off on a
// fixed column of entry 8794). Taken from r, the residual moves onto L
// times c / b instead; that is done only when c is at most ten times b
// (the residual 1.4e-8 of a root beside an entry 3823 of L became a dual
// violation 5.4e-5 of L, where the ACC row's entries, at most 1, had kept
// it small) and when it keeps L's reduced cost within the solution's
// accuracy of the terms that make it (otherwise r has rows beyond i, or
// the residual is no rounding).
double member_y(const prslv_postctx *ctx, int32_t r, double b, double c, double y, double scale)
{
  const double *dual = member_dual(ctx, r);
  if (!dual || std::fabs(c) > 10.0 * std::fabs(b)) return y;
  const double ym = (ctx->cx[r] * ctx->df - *dual - ctx->slx[r] + ctx->sux[r]) / b;
  const double accuracy = 1e-8;
  return std::fabs(c * (ym - y)) <= accuracy * (1.0 + scale) ? ym : y;
}

int32_t undo_block(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int32_t m = ints[0], lsrc = ints[1], usrc = ints[2];
  int32_t basic = ctx->mode ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  for (int32_t k = 0; k < m; ++k) {
    int32_t i = ints[3 + 2 * k];
    ctx->bkc[i] = ints[4 + 2 * k];
    ctx->cc[i] = dbls[3 * k];
    ctx->blc[i] = dbls[3 * k + 1];
    ctx->buc[i] = dbls[3 * k + 2];
    ctx->skc[i] = ZLM_SK_FIX;
    ctx->y[i] = ctx->slc[i] = ctx->suc[i] = 0.0;
    if (ctx->bkc[i] != BK_FX) {
      double rhs = dbls[4 * m + 3 + k];
      sysenv_printf(env, "i: %d cc: %e\n", i, ctx->cc[i]);
      prslv_dumpcon(ctx->settings, p, -1, 0, PRSLV_DUMP_CURRENT, i, ctx->bkc[i], ctx->blc[i],
                    ctx->buc[i]);
      sysenv_printf(env, "xc: %e\n", ctx->pf * rhs);
      SYSENV_ASSERT(env, ctx->bkc[i] == BK_FX);
    }
  }
  int32_t r = ints[2 * m + 3];
  ctx->bkx[r] = ints[2 * m + 4];
  ctx->cx[r] = dbls[3 * m];
  ctx->blx[r] = dbls[3 * m + 1];
  ctx->bux[r] = dbls[3 * m + 2];
  int64_t total = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t l = ints[2 * m + 5 + 3 * k];
    ctx->bkx[l] = ints[2 * m + 6 + 3 * k];
    ctx->cx[l] = dbls[5 * m + 3 + 3 * k];
    ctx->blx[l] = dbls[5 * m + 4 + 3 * k];
    ctx->bux[l] = dbls[5 * m + 5 + 3 * k];
    total += ints[2 * m + 7 + 3 * k];
  }
  const int32_t *colrows = ints + 5 * m + 5;
  const double *colvals = dbls + 8 * m + 3;
  int64_t end = total;
  for (int32_t k = m - 1; k >= 0; --k) {
    int32_t i = ints[3 + 2 * k], l = ints[2 * m + 5 + 3 * k], n = ints[2 * m + 7 + 3 * k];
    int64_t start = end - n;
    double b = dbls[3 * m + 3 + k], rhs = dbls[4 * m + 3 + k], c = colvals[start];
    ctx->skx[l] = basic;
    const double xl = (ctx->pf * rhs - ctx->xx[r] * b) / c;
    ctx->xx[l] = block_ontobounds(ctx, l, xl, colvals + start, n,
                                  std::fmax(std::fabs(ctx->pf * rhs), std::fabs(ctx->xx[r] * b)));
    ctx->slx[l] = ctx->sux[l] = 0.0;
    double t = 0.0;
    if (lsrc == l) t += block_movedual(ctx, r, l, b, c, true, basic);
    if (usrc == l) t += block_movedual(ctx, r, l, b, c, false, basic);
    double rr = rhs / c, d = 0.0;
    for (int64_t e = start + 1; e < end; ++e) {
      int32_t v = colrows[e];
      double u = colvals[e];
      ctx->xc[v] += ctx->pf * u * rr;
      prslv_shiftbounds(ctx->bkc[v], &ctx->blc[v], &ctx->buc[v], u * rr);
      d += ctx->y[v] * u;
    }
    ctx->y[i] = t + (ctx->cx[l] * ctx->df - d) / c;
    if (m == 1) {
      ctx->y[i] = member_y(ctx, r, b, c, ctx->y[i], std::fabs(ctx->cx[l] * ctx->df) + std::fabs(d));
      if (ctx->bkx[l] == BK_FR) prslv_markmembersubst(ctx, i, 1, &r);
    }
    end = start;
  }
  SYSENV_ASSERT(env, end == 0);
  for (int32_t k = 0; k < m; ++k) {
    int32_t i = ints[3 + 2 * k];
    ctx->xc[i] = ctx->pf * dbls[4 * m + 3 + k];
    double v = ctx->cc[i] * ctx->df + ctx->y[i];
    ctx->slc[i] = std::max(v, 0.0);
    ctx->suc[i] = std::max(-v, 0.0);
  }
  return PRSLV_OK;
}

int32_t undo_simplified(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  int32_t m = ints[0];
  int64_t total = 0;
  for (int32_t k = 0; k < m; ++k) total += ints[2 * m + 3 + 2 * k];
  const int32_t *colrows = ints + 4 * m + 2;
  const double *colvals = dbls + 3 * m;
  int64_t end = total;
  for (int32_t k = m - 1; k >= 0; --k) {
    int32_t i = ints[1 + 2 * k], n = ints[2 * m + 3 + 2 * k];
    int64_t start = end - n;
    double c = colvals[start];
    double rr = (ctx->blc[i] + ctx->buc[i]) / (2.0 * c), d = 0.0;
    for (int64_t e = start + 1; e < end; ++e) {
      int32_t v = colrows[e];
      double u = colvals[e];
      ctx->xc[v] += ctx->pf * u * rr;
      prslv_shiftbounds(ctx->bkc[v], &ctx->blc[v], &ctx->buc[v], u * rr);
      d += u * ctx->y[v];
    }
    ctx->y[i] -= d / c;
    double v = ctx->cc[i] * ctx->df + ctx->y[i];
    ctx->slc[i] = std::max(v, 0.0);
    ctx->suc[i] = std::max(-v, 0.0);
    end = start;
  }
  SYSENV_ASSERT(ctx->p->sysenv, end == 0);
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undodoubletonblock(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                 const double *dbls)
{
  if (type == DOUBLETONBLOCKSIMPL) return undo_simplified(ctx, ints, dbls);
  return undo_block(ctx, ints, dbls);
}
