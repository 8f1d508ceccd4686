// Undo of merged duplicate columns (both drivers). The merged value
// u = x_j + lambda x_k is split: x_j takes as much of u as its own bounds
// allow, and what x_k cannot take within its bounds goes back to x_j; a
// merged value at a bound puts both exactly at their bounds. Both
// reduced costs follow from the merged one: cx_k - a_k'y = lambda (cx_j -
// a_j'y). In a basic solution a basic merged column leaves one of the two
// basic and puts the other at the bound that keeps the bound violations
// smallest.
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct dupcols {
  int32_t j, k, n;
  double lambda;
  const int32_t *rows;
  const double *coefs;
};

double clip(double v, int32_t bk, double bl, double bu)
{
  if (prslv_haslower(bk) && v < bl) v = bl;
  if (prslv_hasupper(bk) && v > bu) v = bu;
  return v;
}

// The split of u: w for j, the rest (u - w) / lambda for k.
double split(const prslv_postctx *ctx, const dupcols &d, double u)
{
  int32_t j = d.j, k = d.k;
  double pf = ctx->pf, lambda = d.lambda;
  double lj = pf * ctx->blx[j], uj = pf * ctx->bux[j];
  double lk = pf * ctx->blx[k], uk = pf * ctx->bux[k];
  int32_t bj = ctx->bkx[j], bk = ctx->bkx[k];
  double w = clip(u, bj, lj, uj);
  double xk = (u - w) / lambda;
  double e = 0.0;
  bool lowercase = false;
  if (prslv_haslower(bk) && xk < lk) {
    e = (u - w) - lambda * lk;
    lowercase = true;
  } else if (prslv_hasupper(bk) && xk > uk) {
    e = (u - w) - lambda * uk;
  } else {
    return w;
  }
  // The move goes towards j's lower bound or its upper bound.
  bool towardlower = lowercase == (lambda > 0.0);
  if (towardlower && prslv_haslower(bj)) e = std::fmax(e, lj - w);
  if (!towardlower && prslv_hasupper(bj)) e = std::fmin(e, uj - w);
  return w + e;
}

// A merged column at its lower or upper bound (status sj) sits at the sum
// of the two columns' bounds on that side (k's upper one for a negative
// lambda at the merged lower bound, and the other way round): both go
// exactly onto those bounds. The split reaches them only up to the
// roundings of the sum and of the division by lambda; a split further off
// than the primal tolerance (a reduced solution off its bound) is kept.
void onbounds(const prslv_postctx *ctx, const dupcols &d, int32_t sj, double *w, double *xk)
{
  const bool jlower = sj == ZLM_SK_LOW, klower = jlower == (d.lambda > 0.0);
  const int32_t bj = ctx->bkx[d.j], bk = ctx->bkx[d.k];
  if (!(jlower ? prslv_haslower(bj) : prslv_hasupper(bj)) ||
      !(klower ? prslv_haslower(bk) : prslv_hasupper(bk)))
    return;
  const double tj = ctx->pf * (jlower ? ctx->blx[d.j] : ctx->bux[d.j]);
  const double tk = ctx->pf * (klower ? ctx->blx[d.k] : ctx->bux[d.k]);
  const double tol = ctx->settings->tolx;
  if (std::fabs(*w - tj) > tol * (1.0 + std::fabs(tj)) ||
      std::fabs(*xk - tk) > tol * (1.0 + std::fabs(tk)))
    return;
  *w = tj;
  *xk = tk;
}

// The four ways to make one of two basic columns nonbasic; each is
// measured by the bound violation of the column that stays basic.
struct candidate {
  bool exists = false;
  double viol = 0.0;
  double xj = 0.0, xk = 0.0;
};

double violation(const prslv_postctx *ctx, int32_t c, double x)
{
  return optdat_boundviolation(x, static_cast<uint32_t>(ctx->bkx[c]), ctx->pf * ctx->blx[c],
                               ctx->pf * ctx->bux[c]);
}

candidate k_at(const prslv_postctx *ctx, const dupcols &d, double w, double xk, bool lower)
{
  candidate c;
  int32_t bk = ctx->bkx[d.k];
  c.exists = lower ? prslv_haslower(bk) : prslv_hasupper(bk);
  if (!c.exists) return c;
  c.xk = ctx->pf * (lower ? ctx->blx[d.k] : ctx->bux[d.k]);
  c.xj = w - (c.xk - xk) * d.lambda;
  c.viol = violation(ctx, d.j, c.xj);
  return c;
}

candidate j_at(const prslv_postctx *ctx, const dupcols &d, double w, double xk, bool lower)
{
  candidate c;
  int32_t bj = ctx->bkx[d.j];
  c.exists = lower ? prslv_haslower(bj) : prslv_hasupper(bj);
  if (!c.exists) return c;
  c.xj = ctx->pf * (lower ? ctx->blx[d.j] : ctx->bux[d.j]);
  c.xk = xk - (c.xj - w) / d.lambda;
  c.viol = violation(ctx, d.k, c.xk);
  return c;
}

// Basic driver, merged column basic: the winner of the four candidates.
void choose_basic(prslv_postctx *ctx, const dupcols &d, double *w, double *xk)
{
  sysenvt *env = ctx->p->sysenv;
  candidate a = k_at(ctx, d, *w, *xk, true), b = k_at(ctx, d, *w, *xk, false);
  candidate c = j_at(ctx, d, *w, *xk, true), dd = j_at(ctx, d, *w, *xk, false);
  bool usea = a.exists && (!b.exists || a.viol < b.viol);
  const candidate &ab = usea ? a : b;
  SYSENV_ASSERT(env, ab.exists);
  double v = ab.viol;
  int32_t winner;  // 0: A or B, 2: C, 3: D
  if (dd.exists) {
    if (c.exists && c.viol < dd.viol)
      winner = c.viol < v ? 2 : 0;
    else
      winner = dd.viol < v ? 3 : 0;
  } else {
    winner = c.exists && v > c.viol ? 2 : 0;
  }
  int32_t j = d.j, k = d.k;
  const candidate &win = winner == 2 ? c : winner == 3 ? dd : ab;
  *w = win.xj;
  *xk = win.xk;
  if (winner == 0) {
    ctx->skx[j] = ZLM_SK_BAS;
    ctx->skx[k] = usea ? ZLM_SK_LOW : ZLM_SK_UPR;
  } else {
    ctx->skx[j] = winner == 2 ? ZLM_SK_LOW : ZLM_SK_UPR;
    ctx->skx[k] = ZLM_SK_BAS;
  }
}

// Basic driver, merged column superbasic at zero: both columns to a bound.
void superbasic_basic(prslv_postctx *ctx, const dupcols &d, double reduced, double *w, double *xk)
{
  int32_t j = d.j, k = d.k;
  if (std::fabs(reduced) > ctx->settings->tolx) {
    ctx->skx[k] = ZLM_SK_SUPBAS;
    return;
  }
  bool jl = prslv_haslower(ctx->bkx[j]), kl = prslv_haslower(ctx->bkx[k]);
  ctx->skx[j] = jl ? ZLM_SK_LOW : ZLM_SK_UPR;
  *w = ctx->pf * (jl ? ctx->blx[j] : ctx->bux[j]);
  ctx->skx[k] = kl ? ZLM_SK_LOW : ZLM_SK_UPR;
  *xk = ctx->pf * (kl ? ctx->blx[k] : ctx->bux[k]);
}

}  // namespace

int32_t prslv_undoduplicatecols(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  dupcols d{ints[0], ints[2], ints[4], dbls[0], ints + 5, dbls + 6};
  int32_t j = d.j, k = d.k;
  double lambda = d.lambda;
  SYSENV_ASSERT(env, j != k);
  ctx->cx[j] = dbls[1];
  int32_t mergedkey = ctx->bkx[j];
  ctx->bkx[j] = ints[1];
  ctx->blx[j] = dbls[2];
  ctx->bux[j] = dbls[3];
  ctx->bkx[k] = ints[3];
  ctx->blx[k] = dbls[4];
  ctx->bux[k] = dbls[5];
  double reduced = ctx->xx[j];
  double u = reduced;

  int32_t sj = ctx->skx[j];
  int32_t sk = ZLM_SK_UNK;
  if (sj == ZLM_SK_BAS || sj == ZLM_SK_SUPBAS)
    sk = ZLM_SK_SUPBAS;
  else if (sj == ZLM_SK_UPR)
    sk = lambda > 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  else if (sj == ZLM_SK_LOW)
    sk = lambda > 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
  ctx->skx[k] = sk;

  bool free = mergedkey == BK_FR;
  if (free) {
    SYSENV_ASSERT(env, ctx->bkx[j] == BK_LO || ctx->bkx[j] == BK_UP);
    u += lambda * ctx->xx[k];
  }
  double w = split(ctx, d, u);
  double xk = (u - w) / lambda;
  if (sj == ZLM_SK_LOW || sj == ZLM_SK_UPR) onbounds(ctx, d, sj, &w, &xk);

  if (ctx->mode == 1 && (sj == ZLM_SK_BAS || sj == ZLM_SK_SUPBAS)) {
    SYSENV_ASSERT(env, ctx->skx[k] == ZLM_SK_SUPBAS);
    SYSENV_ASSERT(env, ctx->bkx[j] != BK_FR && ctx->bkx[k] != BK_FR);
    if (sj == ZLM_SK_SUPBAS)
      superbasic_basic(ctx, d, reduced, &w, &xk);
    else
      choose_basic(ctx, d, &w, &xk);
  }

  double dl = ctx->slx[j], du = ctx->sux[j];
  int32_t bj = ctx->bkx[j];
  if (!prslv_haslower(bj)) ctx->slx[j] = 0.0;
  if (!prslv_hasupper(bj)) ctx->sux[j] = 0.0;
  ctx->slx[k] = lambda > 0.0 ? lambda * dl : -lambda * du;
  ctx->sux[k] = lambda > 0.0 ? lambda * du : -lambda * dl;

  if (free && d.n > 0) {
    double g = (prslv_haslower(bj) ? ctx->blx[j] : ctx->bux[j]) / lambda +
               (prslv_haslower(ctx->bkx[k]) ? ctx->blx[k] : ctx->bux[k]);
    for (int32_t q = 0; q < d.n; ++q) {
      int32_t r = d.rows[q];
      double a = d.coefs[q];
      SYSENV_ASSERT(env, ctx->bkc[r] != BK_FR);
      ctx->xc[r] += ctx->pf * a * g;
      if (prslv_haslower(ctx->bkc[r])) ctx->blc[r] += a * g;
      if (prslv_hasupper(ctx->bkc[r])) ctx->buc[r] += a * g;
    }
  }
  ctx->xx[k] = xk;
  ctx->xx[j] = w;
  return PRSLV_OK;
}
