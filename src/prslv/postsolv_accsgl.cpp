// Undo of a singleton ACC (interior driver): the bound duals that the
// member x_S holds on bounds the cone gave it (tighter than its own) become
// the ACC's dual on the cone's boundary through the fixed members' values;
// the fixed members' bound duals take the ACC's dual entries at their
// positions, so that every member's equation df cx - A'y - doty = slx - sux
// keeps holding.
//
// "Moving" a multiplier takes x_S's lower (upper) bound dual out, and a
// status at that bound becomes superbasic; "splitting" t onto a member adds
// its negative part to slx and its positive part to sux.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "math/mathext.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

struct sglundo {
  prslv_postctx *ctx;
  int64_t acc, n, k;
  int64_t s;
  int32_t j;
  int32_t bk0;
  double bl0, bu0;
  int32_t rk;     // x_S's key in the reduced problem
  double rl, ru;  // and its bounds there
  const int64_t *members;
  double *doty;
  int32_t code;
  const double *weights;
};

int32_t var(const sglundo &u, int64_t q)
{
  return static_cast<int32_t>(u.members[q]);
}
// The value of fixed member q (the reduced problem's bounds).
double value(const sglundo &u, int64_t q)
{
  return u.ctx->blx[var(u, q)];
}
double midvalue(const sglundo &u, int64_t q)
{
  int32_t i = var(u, q);
  return 0.5 * u.ctx->blx[i] + 0.5 * u.ctx->bux[i];
}

double movelower(const sglundo &u)
{
  prslv_postctx *ctx = u.ctx;
  if (ctx->skx[u.j] == ZLM_SK_LOW) ctx->skx[u.j] = ZLM_SK_SUPBAS;
  double lam = ctx->slx[u.j];
  ctx->slx[u.j] = 0.0;
  return lam;
}
double moveupper(const sglundo &u)
{
  prslv_postctx *ctx = u.ctx;
  if (ctx->skx[u.j] == ZLM_SK_UPR) ctx->skx[u.j] = ZLM_SK_SUPBAS;
  double lam = ctx->sux[u.j];
  ctx->sux[u.j] = 0.0;
  return lam;
}
void split(prslv_postctx *ctx, int32_t i, double t)
{
  prslv_splitdual(t, &ctx->slx[i], &ctx->sux[i]);
}

double weight(const sglundo &u, int64_t q)
{
  return u.weights ? u.weights[q] : 1.0;
}

// x_S in the tail with no room left by the fixed members (r = 0 below: the
// roots' value a equals the norm of the rest of the tail, zero included):
// the cone pins it at zero and its dual g goes to the ACC along the cone's
// normal at the fixed members' point, (w_p a^2 / x_p) at the roots and -x_i
// in the tail, or, with a root at zero, along the zero roots, whose share
// costs nothing. The fixed members' bound duals take the step; where none
// puts the dual in the dual cone the answer is the repair's certificate.
int32_t undo_pinned(const sglundo &u, double a, double g)
{
  prslv_postctx *ctx = u.ctx;
  prslv_scratch<double> w1(ctx->p->bufenv1, u.n, true), w2(ctx->p->bufenv1, u.n, true);
  if (!w1.ok() || !w2.ok()) return PRSLV_SPACE;
  w1[u.s] = g;
  for (int64_t p = 0; p < u.n; ++p) {
    if (p == u.s) continue;
    double x = p < u.k ? ctx->bux[var(u, p)] : ctx->blx[var(u, p)];
    if (p >= u.k)
      w2[p] = -x;
    else if (a > 0.0)
      w2[p] = weight(u, p) * a * a / x;
    else
      w2[p] = x == 0.0 ? weight(u, p) : 0.0;
  }
  int32_t found = 0;
  double t = 0.0;
  int32_t r = prslv_accdualrepair(ctx, u.acc, w1.get(), w2.get(), 0.0, &found, &t);
  if (r || !found) return r;
  for (int64_t p = 0; p < u.n; ++p) {
    if (p == u.s) continue;
    int32_t i = var(u, p);
    ctx->skx[i] = ZLM_SK_FIX;
    split(ctx, i, t * w2[p]);
  }
  ctx->skx[u.j] = ZLM_SK_SUPBAS;
  return PRSLV_OK;
}

// Codes 6 (quadratic), 10 and 11 (power).
int32_t undo_norm(const sglundo &u)
{
  prslv_postctx *ctx = u.ctx;
  sysenvt *env = ctx->p->sysenv;
  bool dual = u.code == AFCOCO_TYPE_DPOW;
  prslv_accstatus(ctx, u.acc) = 7;
  SYSENV_ASSERT(env, u.s >= 0 && u.s < u.n);
  if (u.s < u.k) {
    SYSENV_ASSERT(env, u.code != AFCOCO_TYPE_QUAD || u.s == 0);
    double q = 0.0;
    for (int64_t p = u.k; p < u.n; ++p) {
      SYSENV_ASSERT(env, ctx->bkx[var(u, p)] == BK_FX);
      if (p != u.s) q += midvalue(u, p) * midvalue(u, p);
    }
    double lam = !prslv_haslower(u.bk0) || u.bl0 < u.rl ? movelower(u) : 0.0;
    double as = weight(u, u.s);
    if (u.code == AFCOCO_TYPE_QUAD) {
      u.doty[0] = lam;
    } else {
      for (int64_t p = 0; p < u.k; ++p) {
        if (p == u.s) continue;
        int32_t i = var(u, p);
        double t = weight(u, p) * u.rl * lam / (ctx->bux[i] * as);
        ctx->skx[i] = ZLM_SK_FIX;
        // Added to the bound duals the member already holds (its reduced
        // cost in the reduced problem, where it stayed as a fixed column).
        split(ctx, i, t);
        u.doty[p] = t;
      }
      u.doty[u.s] = lam;
    }
    double wgt = u.code == AFCOCO_TYPE_QUAD ? 1.0 : as;
    double mu = q > 0.0 ? lam * u.rl / (q * wgt) : 0.0;
    SYSENV_ASSERT(env, !std::isnan(mu));
    for (int64_t p = u.k; p < u.n; ++p) {
      int32_t i = var(u, p);
      ctx->skx[i] = ZLM_SK_FIX;
      if (q <= 0.0) {
        // No share of the ACC's dual: the member keeps the bound duals it
        // holds from the reduced problem.
        u.doty[p] = 0.0;
      } else {
        double t = -ctx->bux[i] * mu;
        split(ctx, i, t);
        u.doty[p] = t;
      }
    }
    return PRSLV_OK;
  }
  double a = 1.0;
  if (u.code == AFCOCO_TYPE_QUAD) {
    a = value(u, 0);
  } else {
    for (int64_t p = 0; p < u.k; ++p) {
      double x = ctx->blx[var(u, p)], al = weight(u, p);
      a *= dual ? std::pow(x / al, al) : std::pow(x, al);
    }
  }
  double r0 = 0.0;
  for (int64_t p = u.k; p < u.n; ++p)
    if (p != u.s) r0 += midvalue(u, p) * midvalue(u, p);
  r0 = std::sqrt(r0);
  SYSENV_ASSERT(env, a >= r0);
  double r = std::sqrt(a + r0) * std::sqrt(a - r0);
  double g = 0.0;
  if (!prslv_haslower(u.bk0) || u.bl0 < -r) g += movelower(u);
  if (!prslv_hasupper(u.bk0) || u.bu0 > r) g -= moveupper(u);
  if (!(r > 0.0)) return undo_pinned(u, a, g);
  double nu = std::fabs(g);
  for (int64_t p = 0; p < u.k; ++p) {
    int32_t i = var(u, p);
    double t = weight(u, p) * a * a * nu / (ctx->bux[i] * r);
    ctx->skx[i] = ZLM_SK_FIX;
    ctx->sux[i] += t;
    u.doty[p] = t;
  }
  for (int64_t p = u.k; p < u.n; ++p) {
    if (p == u.s) {
      u.doty[p] = g;
      ctx->skx[u.j] = ZLM_SK_SUPBAS;
      continue;
    }
    int32_t i = var(u, p);
    double t = -ctx->blx[i] * nu / r;
    split(ctx, i, t);
    ctx->skx[i] = ZLM_SK_FIX;
    u.doty[p] = t;
  }
  return PRSLV_OK;
}

// Code 7 (rotated quadratic).
void undo_rquad(const sglundo &u)
{
  prslv_postctx *ctx = u.ctx;
  sysenvt *env = ctx->p->sysenv;
  prslv_accstatus(ctx, u.acc) = 7;
  auto status8 = [&](int32_t before) {
    if (ctx->skx[u.j] != before) prslv_accstatus(ctx, u.acc) = 8;
  };
  if (u.s >= 2) {
    SYSENV_ASSERT(env, u.s < u.n);
    double gs = 0, gr = 0, gp = 0, gq = 0;
    if (prslv_haslower(u.bk0) && u.bl0 >= u.rl) {
      gs = ctx->slx[u.j];
    } else {
      int32_t before = ctx->skx[u.j];
      if (before == ZLM_SK_FIX || before == ZLM_SK_LOW) ctx->skx[u.j] = ZLM_SK_SUPBAS;
      status8(before);
      gr = ctx->slx[u.j];
    }
    if (prslv_hasupper(u.bk0) && u.bu0 <= u.ru) {
      gp = ctx->sux[u.j];
    } else {
      int32_t before = ctx->skx[u.j];
      if (before == ZLM_SK_UPR || before == ZLM_SK_FIX) ctx->skx[u.j] = ZLM_SK_SUPBAS;
      status8(before);
      gq = ctx->sux[u.j];
    }
    double x0 = value(u, 0), x1 = value(u, 1);
    double d = (x0 - x1) / std::sqrt(2.0), m = (x0 + x1) / std::sqrt(2.0), v = d * d;
    for (int64_t p = 2; p < u.n; ++p)
      if (p != u.s) v += value(u, p) * value(u, p);
    double e = std::sqrt(m * m - v);
    double tol = ctx->settings->tolx;
    SYSENV_ASSERT(env, e >= tol * std::sqrt(tol));
    double g = gr + gq;
    u.doty[0] = (m * g / e - d * g / e) / std::sqrt(2.0);
    u.doty[1] = (m * g / e + d * g / e) / std::sqrt(2.0);
    ctx->sux[var(u, 0)] += u.doty[0];
    ctx->sux[var(u, 1)] += u.doty[1];
    for (int64_t p = 2; p < u.n; ++p) {
      if (p == u.s) {
        u.doty[p] = gr - gq;
        ctx->slx[u.j] = gs;
        ctx->sux[u.j] = gp;
        continue;
      }
      int32_t i = var(u, p);
      double t = -value(u, p) * g / e;
      u.doty[p] = t;
      if (t >= 0.0)
        ctx->sux[i] += t;
      else
        ctx->slx[i] -= t;
    }
    return;
  }
  int64_t h = 1 - u.s;
  double xh = value(u, h), v = 0.0;
  for (int64_t p = 2; p < u.n; ++p) v += value(u, p) * value(u, p);
  double e = std::sqrt(v);
  // Where x_S's own lower bound is as tight as the reduced one, its dual
  // stays on that bound: the cone's point need not lie on its boundary.
  // With a zero tail too: moved onto the cone, the dual would leave the gap
  // x_S doty(S) = bl0 lam that the bound's own term closes.
  if (prslv_haslower(u.bk0) && u.bl0 >= u.rl) {
    std::fill_n(u.doty, u.n, 0.0);
    return;
  }
  if (e <= ctx->settings->tolx) {
    std::fill_n(u.doty, u.n, 0.0);
    int32_t before = ctx->skx[u.j];
    u.doty[u.s] = movelower(u);
    status8(before);
    return;
  }
  SYSENV_ASSERT(env, ctx->skx[u.j] != ZLM_SK_FIX);
  int32_t before = ctx->skx[u.j];
  double lam = movelower(u);
  status8(before);
  u.doty[u.s] = lam;
  u.doty[h] = v / (2.0 * xh * xh) * lam;
  ctx->sux[var(u, h)] += u.doty[h];
  for (int64_t p = 2; p < u.n; ++p) {
    double xp = value(u, p), t = -xp / xh * lam;
    u.doty[p] = t;
    if (xp <= 0.0)
      ctx->sux[var(u, p)] += t;
    else
      ctx->slx[var(u, p)] -= t;
  }
}

double lambertw(sysenvt *env, double z, bool lowerbranch)
{
  double w = 0.0;
  int32_t r = lowerbranch ? mathext_lambertwm1(env, z, &w) : mathext_lambertw(env, z, &w);
  if (r == MATHEXT_ERR_ARGUMENT)
    sysenv_fatal(env, __FILE__, __LINE__,
                 lowerbranch ? "LambertW1: bad argument %g, exiting.\n"
                             : "LambertW: bad argument %g, exiting.\n",
                 z);
  return w;
}

// Code 8 (primal exponential).
void undo_pexp(const sglundo &u)
{
  prslv_postctx *ctx = u.ctx;
  sysenvt *env = ctx->p->sysenv;
  double tol = ctx->settings->tolx;
  prslv_accstatus(ctx, u.acc) = 7;
  double a = value(u, 2);
  if (u.s == 1) {
    double lo = !prslv_haslower(u.bk0) || u.bl0 < u.rl ? movelower(u) : 0.0;
    double up = !prslv_hasupper(u.bk0) || u.bu0 > u.ru ? moveupper(u) : 0.0;
    double sigma = lo - up, x0 = value(u, 0);
    double c = 0.0, f = 0.0;
    bool formed = true;
    if (a < -tol) {
      if (sigma <= 0.0) {
        double w = lambertw(env, -a / x0, false);
        f = sigma / (w + 1.0);
        c = -(u.ru * sigma + a * f) / x0;
      } else {
        formed = false;
      }
    } else if (a > tol) {
      double w = lambertw(env, -a / x0, sigma > 0.0);
      f = sigma / (w + 1.0);
      SYSENV_ASSERT(env, f <= 0.0);
      c = -((sigma > 0.0 ? u.rl : u.ru) * sigma + a * f) / x0;
    } else if (sigma <= 0.0) {
      c = -sigma;
      f = sigma;
    } else {
      formed = false;
    }
    if (!formed) {
      u.doty[0] = 0.0;
      u.doty[1] = sigma;
      u.doty[2] = 0.0;
      return;
    }
    u.doty[0] = c;
    u.doty[1] = sigma;
    u.doty[2] = f;
    ctx->sux[var(u, 0)] += c;
    split(ctx, var(u, 2), f);
    return;
  }
  if (u.s == 0) {
    SYSENV_ASSERT(env, u.rk == BK_LO || u.rk == BK_RA || u.rk == BK_FX);
    double x1 = value(u, 1);
    if ((!prslv_haslower(u.bk0) || u.bl0 < u.rl) && ctx->slx[u.j] > 0.0) {
      double mu = ctx->slx[u.j], lo = u.rl;
      double f = -mu * lo / x1, c = -(lo * mu + a * f) / x1;
      u.doty[0] = mu;
      u.doty[1] = c;
      u.doty[2] = f;
      ctx->slx[u.j] = 0.0;
      split(ctx, var(u, 1), c);
      ctx->slx[var(u, 2)] -= f;
    } else {
      std::fill_n(u.doty, 3, 0.0);
    }
    if (ctx->skx[u.j] != ZLM_SK_UPR) ctx->skx[u.j] = ZLM_SK_SUPBAS;
    return;
  }
  SYSENV_ASSERT(env, u.s == 2);
  double x0 = value(u, 0), x1 = value(u, 1);
  if ((!prslv_hasupper(u.bk0) || u.bu0 > u.ru) && ctx->sux[u.j] > 0.0) {
    double nu = ctx->sux[u.j];
    double f0 = x1 * nu / x0;
    SYSENV_ASSERT(env, f0 >= 0.0);
    double c = (nu * u.ru - x0 * f0) / x1;
    u.doty[0] = f0;
    u.doty[1] = c;
    u.doty[2] = -nu;
    ctx->sux[var(u, 0)] += f0;
    split(ctx, var(u, 1), c);
    ctx->sux[u.j] = 0.0;
  } else {
    std::fill_n(u.doty, 3, 0.0);
  }
  if (ctx->skx[u.j] != ZLM_SK_LOW) ctx->skx[u.j] = ZLM_SK_SUPBAS;
}

}  // namespace

int32_t prslv_undoaccsingleton(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                               const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  sglundo u{};
  u.ctx = ctx;
  u.acc = ints[0];
  u.s = ints[1];
  u.bk0 = ints[2];
  u.bl0 = dbls[0];
  u.bu0 = dbls[1];
  u.n = prslv_accdim(p, u.acc);
  u.members = prslv_accmembers(p, u.acc);
  u.j = var(u, u.s);
  u.doty = prslv_accdoty(ctx, u.acc);
  u.code = prslv_acctype(p, u.acc);
  SYSENV_ASSERT(env, ctx->bkx[u.j] != BK_FX);
  prslv_accstatus(ctx, u.acc) = 0;
  SYSENV_ASSERT(
      env, u.code >= AFCOCO_TYPE_QUAD && u.code <= AFCOCO_TYPE_DPOW && u.code != AFCOCO_TYPE_DEXP);
  u.rk = ctx->bkx[u.j];
  u.rl = ctx->blx[u.j];
  u.ru = ctx->bux[u.j];
  ctx->bkx[u.j] = u.bk0;
  ctx->blx[u.j] = u.bl0;
  ctx->bux[u.j] = u.bu0;
  u.k = u.code == AFCOCO_TYPE_PEXP ? 0 : prslv_acc_shape(p, u.acc);
  if (u.code == AFCOCO_TYPE_PPOW || u.code == AFCOCO_TYPE_DPOW)
    u.weights = p->acc->weights[u.acc]->values;
  int32_t r = PRSLV_OK;
  switch (u.code) {
    case AFCOCO_TYPE_RQUAD: undo_rquad(u); break;
    case AFCOCO_TYPE_PEXP: undo_pexp(u); break;
    default: r = undo_norm(u); break;
  }
  if (r) return r;
  // A member left at its lower bound must have one of its own.
  if (ctx->skx[u.j] == ZLM_SK_LOW) SYSENV_ASSERT(env, prslv_haslower(u.bk0));
  return PRSLV_OK;
}
