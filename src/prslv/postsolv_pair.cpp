// Undo of the pairs of opposite parallel columns (both drivers).
//
// DUPVARPAIR: the fixed variable comes back at its lower bound 0 with the
// reduced cost its parallel partner implies (m1 col(j1) = m2 col(j2)).
//
// PAIRCHAIN: the links are unwound last first. The merged pair (primary xp,
// secondary xs) of a link stands for x_p = xp / sigma and x_a = -xp / O
// (sigma > 0), or x_p = -xp / sigma and x_b = xp / P (sigma <= 0), the
// secondary likewise for x_s and the other new variable; the chain row's
// dual is chosen among the candidates that keep the bound duals of both
// pairs of the right sign, by the keys of the merged pair and the flags that
// tell where its upper bounds came from.
#include <algorithm>
#include <vector>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

int32_t undo_dupvarpair(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t j1 = ints[1], j2 = ints[2];
  double m1 = dbls[4], m2 = dbls[5], df = ctx->df;
  int32_t found = ctx->bkx[j1];
  ctx->bkx[j1] = ints[3];
  ctx->blx[j1] = dbls[0];
  ctx->bux[j1] = dbls[1];
  ctx->bkx[j2] = ints[4];
  ctx->blx[j2] = dbls[2];
  ctx->bux[j2] = dbls[3];
  if (found == BK_FX) {
    double t = prslv_hasupper(ctx->bkx[j2]) ? ctx->sux[j2] : 0.0;
    ctx->skx[j1] = ZLM_SK_LOW;
    ctx->slx[j1] = df * ctx->cx[j1] - m2 * (df * ctx->cx[j2] + t) / m1;
    ctx->sux[j1] = 0.0;
  } else {
    double t = prslv_hasupper(ctx->bkx[j1]) ? ctx->sux[j1] : 0.0;
    ctx->skx[j2] = ZLM_SK_LOW;
    ctx->slx[j2] = df * ctx->cx[j2] - m1 * (df * ctx->cx[j1] + t) / m2;
    ctx->sux[j2] = 0.0;
    SYSENV_ASSERT(env, ctx->skx[j1] != ZLM_SK_FIX);
  }
  SYSENV_ASSERT(env, ctx->skx[j2] != ZLM_SK_FIX);
  return PRSLV_OK;
}

// The running merged pair of a chain.
struct merged {
  double xp, xs;
  int32_t f, g;  // keys of primary and secondary
  double lp, up, ls, us;
};

constexpr int32_t kKept = -1;
constexpr int32_t kCopyG = -2;
enum class ypick { Y, Xp, Z, Wp, kept };

// One row of the key tables: the keys of a and b, the choice of the chain
// row's dual, and the new keys of the merged pair.
struct keyrow {
  int32_t ka, kb;
  ypick y;
  int32_t nf, ng;
};

keyrow table_nonpositive(sysenvt *env, const merged &m, int32_t fp, int32_t fs, double xprime,
                         double y, int32_t h0)
{
  const int32_t low = ZLM_SK_LOW, upr = ZLM_SK_UPR;
  bool flow = m.f == low, fupr = m.f == upr, fbs = m.f == ZLM_SK_BAS || m.f == ZLM_SK_SUPBAS;
  bool glow = m.g == low, gupr = m.g == upr, gbas = m.g == ZLM_SK_BAS,
       gsl = m.g == ZLM_SK_SUPBAS || glow;
  if (flow && glow)
    return xprime <= y ? keyrow{low, low, ypick::Y, h0, low} : keyrow{h0, low, ypick::Xp, low, low};
  if (fbs && gsl) return {kCopyG, h0, ypick::Y, h0, kCopyG};
  if (flow && gupr) {
    if (fs == 1) return {upr, low, ypick::Z, low, h0};
    if (fs == 0) return {h0, low, ypick::Xp, low, upr};
    return {kKept, low, ypick::kept, low, upr};
  }
  if (flow || (!fupr && gbas) || (fupr && gbas)) return {h0, low, ypick::Xp, low, h0};
  if (fupr && gsl) {
    if (fp == 1) return {kCopyG, upr, ypick::Y, h0, kCopyG};
    if (fp == 0) return {kCopyG, h0, ypick::Wp, upr, kCopyG};
    return {kCopyG, kKept, ypick::kept, upr, kCopyG};
  }
  SYSENV_ASSERT(env, false);
  return {};
}

keyrow table_positive(sysenvt *env, const merged &m, int32_t fp, int32_t fs, double wprime,
                      double y, int32_t h0)
{
  const int32_t low = ZLM_SK_LOW, upr = ZLM_SK_UPR;
  bool flow = m.f == low, fupr = m.f == upr, fbs = m.f == ZLM_SK_BAS || m.f == ZLM_SK_SUPBAS;
  bool glow = m.g == low, gupr = m.g == upr;
  if (fupr && glow) {
    if (fp == 1) return {upr, low, ypick::Y, h0, low};
    if (fp == 0) return {h0, low, ypick::Xp, upr, low};
    return {kKept, low, ypick::kept, upr, low};
  }
  if (flow && glow)
    return y <= wprime ? keyrow{low, low, ypick::Y, h0, low} : keyrow{low, h0, ypick::Wp, low, low};
  if (flow && gupr) {
    if (fs == 1) return {low, upr, ypick::Z, low, h0};
    if (fs == 0) return {low, h0, ypick::Wp, low, upr};
    return {low, kKept, ypick::kept, low, upr};
  }
  if (fbs && (m.g == ZLM_SK_SUPBAS || glow)) return {h0, kCopyG, ypick::Xp, h0, kCopyG};
  if ((m.f == ZLM_SK_SUPBAS || flow) && (m.g == ZLM_SK_BAS || m.g == ZLM_SK_SUPBAS))
    return {low, h0, ypick::Z, m.f, h0};
  SYSENV_ASSERT(env, m.g != ZLM_SK_BAS);
  sysenv_fatal(env, __FILE__, __LINE__, "skxpri: %d skxsec: %d", m.f, m.g);
}

// Takes the smaller of the two merged values off both; when neither key is
// at its lower bound, the one that reaches 0 moves there.
void normalize(merged *m)
{
  const int32_t low = ZLM_SK_LOW, upr = ZLM_SK_UPR, bas = ZLM_SK_BAS, sup = ZLM_SK_SUPBAS;
  bool rekey = false;
  if (m->f != low && m->g != low) {
    bool fbs = m->f == bas || m->f == sup;
    rekey = (m->f == upr && (m->g == upr || m->g == bas)) ||
            (fbs && (m->g == bas || m->g == sup || (m->f == bas && m->g == upr)));
  }
  if (m->xs >= m->xp) {
    m->xs -= m->xp;
    m->xp = 0.0;
    if (rekey) m->f = low;
  } else {
    m->xp -= m->xs;
    m->xs = 0.0;
    if (rekey) m->g = low;
  }
}

struct chainrec {
  int32_t k;
  const int32_t *rows, *vars, *keys, *counts, *colrows, *flags;
  const double *vardata, *colvals, *links;
  std::vector<int64_t> start;
};

chainrec parse_chain(const int32_t *ints, const double *dbls)
{
  chainrec c{};
  c.k = ints[0];
  int32_t k = c.k, nv = 2 * k + 2;
  c.rows = ints + 1;
  c.vars = ints + k + 1;
  c.keys = ints + 3 * k + 3;
  c.counts = ints + 5 * k + 5;
  c.start.assign(nv + 1, 0);
  for (int32_t v = 0; v < nv; ++v) c.start[v + 1] = c.start[v] + c.counts[v / 2];
  int64_t d = c.start[nv];
  c.colrows = ints + 6 * k + 6;
  c.flags = ints + 6 * k + 6 + d;
  c.vardata = dbls;
  c.colvals = dbls + 6 * k + 6;
  c.links = dbls + 6 * k + 6 + d;
  return c;
}

void restore_var(prslv_postctx *ctx, const chainrec &c, int32_t v)
{
  int32_t x = c.vars[v];
  ctx->cx[x] = c.vardata[3 * v];
  ctx->bkx[x] = c.keys[v];
  ctx->blx[x] = c.vardata[3 * v + 1];
  ctx->bux[x] = c.vardata[3 * v + 2];
}

// Unwinds link n of the chain on the merged pair m.
void undo_link(prslv_postctx *ctx, const chainrec &c, int32_t n, merged *m)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t i = n + 1, r = c.rows[n];
  int32_t va = 2 * i, vb = 2 * i + 1, a = c.vars[va], b = c.vars[vb];
  double df = ctx->df, ca = c.vardata[3 * va], cb = c.vardata[3 * vb];
  double sigma = c.links[2 * n], tau = c.links[2 * n + 1];
  int32_t fp = c.flags[2 * n], fs = c.flags[2 * n + 1];
  double o = 0.0, pe = 0.0, sa = 0.0, sb = 0.0;
  for (int64_t e = c.start[va]; e < c.start[va + 1]; ++e) {
    if (c.colrows[e] == r)
      o = c.colvals[e];
    else
      sa += c.colvals[e] * ctx->y[c.colrows[e]];
  }
  for (int64_t e = c.start[vb]; e < c.start[vb + 1]; ++e) {
    if (c.colrows[e] == r)
      pe = c.colvals[e];
    else
      sb += c.colvals[e] * ctx->y[c.colrows[e]];
  }
  double x = ca * df - sa, w = cb * df - sb;
  restore_var(ctx, c, va);
  restore_var(ctx, c, vb);
  ctx->bkc[r] = BK_FX;
  ctx->blc[r] = ctx->buc[r] = 0.0;
  normalize(m);
  int32_t h0 = ctx->mode ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  bool neg = sigma <= 0.0;
  // Dual parts of the merged bounds by where they came from.
  double ep = 0, dp = 0, gs = 0, cs = 0, hp = 0, cp = 0, is = 0, ds = 0;
  if (neg) {
    if (fp == 0) ep = m->up;
    if (fp == 1) dp = m->up;
    if (fs == 0) gs = m->us;
    if (fs == 1) cs = m->us;
  } else {
    if (fp == 0) hp = m->up;
    if (fp == 1) cp = m->up;
    if (fs == 0) is = m->us;
    if (fs == 1) ds = m->us;
  }
  double dd, z, yv, xprime, wprime, cmove;
  if (neg) {
    ctx->xx[a] = -m->xs / o;
    ctx->xx[b] = m->xp / pe;
    dd = dp * pe;
    z = x / o + (m->ls - m->us) + gs;
    yv = w / pe - (m->lp - m->up) - ep;
    xprime = (x - o * cs) / o;
    cmove = cs;
  } else {
    ctx->xx[a] = -m->xp / o;
    ctx->xx[b] = m->xs / pe;
    dd = ds * pe;
    z = w / pe - (m->ls - m->us) - is;
    yv = x / o + (m->lp - m->up) + hp;
    xprime = (x - o * cp) / o;
    cmove = cp;
  }
  wprime = (w + dd) / pe;
  keyrow kr = neg ? table_nonpositive(env, *m, fp, fs, xprime, yv, h0)
                  : table_positive(env, *m, fp, fs, wprime, yv, h0);
  int32_t g = m->g;
  if (kr.ka != kKept) ctx->skx[a] = kr.ka == kCopyG ? g : kr.ka;
  if (kr.kb != kKept) ctx->skx[b] = kr.kb == kCopyG ? g : kr.kb;
  switch (kr.y) {
    case ypick::Y: ctx->y[r] = yv; break;
    case ypick::Xp: ctx->y[r] = xprime; break;
    case ypick::Z: ctx->y[r] = z; break;
    case ypick::Wp: ctx->y[r] = wprime; break;
    case ypick::kept: break;
  }
  double yr = ctx->y[r];
  ctx->sux[a] = -o * cmove;
  ctx->slx[a] = ca * df - o * yr - sa - o * cmove;
  ctx->sux[b] = dd;
  ctx->slx[b] = cb * df - pe * yr - sb + dd;
  merged next = *m;
  if (neg) {
    next.us = gs * tau;
    next.up = -ep * sigma;
    next.xs = m->xs / tau;
    next.xp = -m->xp / sigma;
  } else {
    next.us = -is * tau;
    next.up = hp * sigma;
    next.xs = -m->xs / tau;
    next.xp = m->xp / sigma;
  }
  next.ls = tau * (z - yr);
  next.lp = sigma * (yv - yr);
  next.f = kr.nf == kCopyG ? g : kr.nf;
  next.g = kr.ng == kCopyG ? g : kr.ng;
  *m = next;
  ctx->skc[r] = ZLM_SK_FIX;
  double v = ctx->cc[r] * df + yr;
  ctx->slc[r] = std::max(v, 0.0);
  ctx->suc[r] = std::max(-v, 0.0);
}

int32_t undo_pairchain(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  chainrec c = parse_chain(ints, dbls);
  int32_t p0 = c.vars[0], s0 = c.vars[1];
  merged m{ctx->xx[p0],  ctx->xx[s0],  ctx->skx[p0], ctx->skx[s0],
           ctx->slx[p0], ctx->sux[p0], ctx->slx[s0], ctx->sux[s0]};
  for (int32_t n = c.k - 1; n >= 0; --n) undo_link(ctx, c, n, &m);
  restore_var(ctx, c, 0);
  restore_var(ctx, c, 1);
  ctx->xx[p0] = m.xp;
  ctx->xx[s0] = m.xs;
  ctx->skx[p0] = m.f;
  ctx->skx[s0] = m.g;
  ctx->slx[p0] = m.lp;
  ctx->sux[p0] = m.up;
  ctx->slx[s0] = m.ls;
  ctx->sux[s0] = m.us;
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undodupvarpair(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                             const double *dbls)
{
  return undo_dupvarpair(ctx, ints, dbls);
}

int32_t prslv_undopairchain(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls)
{
  return undo_pairchain(ctx, ints, dbls);
}
