// Undo of zero left members and zero roots (interior driver).
//
// The members come back into their rows (column restore); fixed members
// keep the bound duals their value allows, a right-part member at a bound of
// its own at zero keeps the reduced cost of that bound's sign, the others
// hand their reduced cost to the ACC's dual, and the dual repair moves it
// into the dual cone along the zero member(s), whose bound duals take the
// compensation. A left member that the reduction did not fix keeps its
// status and the duals of its own bounds; that of the nonnegativity it was
// given goes to the ACC. For a dual zero root, the members' values move into
// the cone along the root.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

struct snapshotview {
  const int32_t *keys, *counts, *rows;
  const double *lo, *up, *coefs;
};

snapshotview viewof(int64_t n, const int32_t *ints, const double *dbls)
{
  return {ints, ints + n, ints + 2 * n, dbls, dbls + n, dbls + 2 * n};
}

// Status and duals of a member after its column restore, s its reduced
// cost on entry and the part left for the ACC's dual on return.
void memberrule(prslv_postctx *ctx, int32_t j, double *s)
{
  if (ctx->bkx[j] == BK_FX) {
    prslv_accfixedrule(ctx, j, s);
  } else {
    ctx->skx[j] = ZLM_SK_SUPBAS;
    ctx->slx[j] = ctx->sux[j] = 0.0;
  }
}

// A root o that a zero root left was only made nonnegative: the
// duals of the bounds it had before stay, that of a raised lower bound goes
// to the ACC's dual with the rest of its reduced cost.
void otherroot(prslv_postctx *ctx, int32_t o, int32_t key, double lo, double up, double redlo,
               double redup, double *s)
{
  bool keeplow = prslv_haslower(key) && lo == redlo;
  bool keepup = prslv_hasupper(key) && up == redup;
  double sl = keeplow ? ctx->slx[o] : 0.0, su = keepup ? ctx->sux[o] : 0.0;
  if (!((keeplow && ctx->skx[o] == ZLM_SK_LOW) || (keepup && ctx->skx[o] == ZLM_SK_UPR)))
    ctx->skx[o] = ZLM_SK_SUPBAS;
  ctx->slx[o] = sl;
  ctx->sux[o] = su;
  *s -= sl - su;
}

// A bound within presolve's zero test of zero.
bool pinnedzero(const prslv_postctx *ctx, double b)
{
  double tolx = ctx->settings->tolx;
  return std::fabs(b) <= tolx * std::sqrt(tolx);
}

// A right-part member that a zero left member or a zero root fixed at zero
// but whose own bound sits at zero as well: that bound is active at the
// restored value and takes the reduced cost of its sign at no cost in the
// gap. Left in the ACC's dual, it needs a left part's dual that the other
// left members' complementarity may hold at zero: a rotated cone's
// 2 doty(r) doty(o) grows without bound along r (entries of 1e8 and
// beyond), and a power cone's product stays 0 beside a positive member.
void zerotail(prslv_postctx *ctx, int32_t j, int32_t key, double lo, double up, double *s)
{
  ctx->skx[j] = ZLM_SK_SUPBAS;
  ctx->slx[j] = ctx->sux[j] = 0.0;
  if (*s > 0.0 && prslv_haslower(key) && pinnedzero(ctx, lo)) {
    ctx->skx[j] = ZLM_SK_LOW;
    ctx->slx[j] = *s;
    *s = 0.0;
  } else if (*s < 0.0 && prslv_hasupper(key) && pinnedzero(ctx, up)) {
    ctx->skx[j] = ZLM_SK_UPR;
    ctx->sux[j] = -*s;
    *s = 0.0;
  }
}

int32_t undo_zeroleft(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  bool quad = type == ACCQUADZEROLEFT;
  int32_t m = quad ? 0 : ints[1];
  const int32_t *positions = quad ? nullptr : ints + 2;
  snapshotview v = viewof(n, ints + (quad ? 1 : m + 2), dbls);
  prslv_scratch<double> s(p->bufenv1, n), w(p->bufenv1, n, true);
  prslv_scratch<char> marked(p->bufenv1, n, true);
  if (!s.ok() || !w.ok() || !marked.ok()) return PRSLV_SPACE;
  for (int32_t q = 0; q < m; ++q) marked[positions[q]] = 1;
  SYSENV_ASSERT(p->sysenv, k <= n);
  const int64_t *members = prslv_accmembers(p, acc);
  int64_t pos = 0;
  for (int64_t q = 0; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    if (!quad && q < k && !marked[q]) {
      // Not fixed by the reduction: it keeps its status and the duals of the
      // bounds it had; that of a lower bound 0 the reduction gave it goes to
      // the ACC's dual.
      double redlo = ctx->blx[j], redup = ctx->bux[j];
      ctx->bkx[j] = v.keys[q];
      ctx->blx[j] = v.lo[q];
      ctx->bux[j] = v.up[q];
      s[q] = ctx->slx[j] - ctx->sux[j];
      otherroot(ctx, j, v.keys[q], v.lo[q], v.up[q], redlo, redup, &s[q]);
    } else {
      s[q] = prslv_acccolrestore(ctx, j, v.keys[q], v.lo[q], v.up[q], v.counts[q], v.rows + pos,
                                 v.coefs + pos);
      if (q >= k && ctx->bkx[j] != BK_FX)
        zerotail(ctx, j, v.keys[q], v.lo[q], v.up[q], &s[q]);
      else
        memberrule(ctx, j, &s[q]);
    }
    pos += v.counts[q];
  }
  if (quad) {
    // The head's upper-bound dual takes what the cone cannot: along the
    // head alone when the right part's reduced costs are all zero (a zero
    // direction would find no step and answer an empty certificate).
    double norm = 0.0;
    for (int64_t q = 1; q < n; ++q) norm += s[q] * s[q];
    w[0] = norm > 0.0 ? std::sqrt(norm) : 1.0;
  } else {
    for (int32_t q = 0; q < m; ++q) w[positions[q]] = 1.0;
  }
  int32_t found = 0;
  double t = 0.0;
  int32_t r = prslv_accdualrepair(ctx, acc, s.get(), w.get(), 0.0, &found, &t);
  if (r || !found) return r;
  for (int64_t q = 0; q < n; ++q)
    if (w[q] != 0.0) ctx->sux[members[q]] += t * w[q];
  return PRSLV_OK;
}

// A root whose upper bound pins it at zero, as presolve's test finds one:
// any share of the ACC's dual at its position costs nothing, its value
// being zero, and goes to its upper-bound dual.
bool pinnedroot(const prslv_postctx *ctx, int32_t key, double up)
{
  double tolx = ctx->settings->tolx;
  return prslv_hasupper(key) && up <= tolx * std::sqrt(tolx);
}

int32_t undo_primalzeroroot(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  int32_t r = ints[1];
  snapshotview v = viewof(n, ints + 2, dbls);
  prslv_scratch<double> s(p->bufenv1, n), w(p->bufenv1, n, true);
  if (!s.ok() || !w.ok()) return PRSLV_SPACE;
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t rp = members[0] == r ? 0 : 1, op = 1 - rp;
  int64_t pos = 0;
  for (int64_t q = 0; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    double redlo = ctx->blx[j], redup = ctx->bux[j];
    s[q] = prslv_acccolrestore(ctx, j, v.keys[q], v.lo[q], v.up[q], v.counts[q], v.rows + pos,
                               v.coefs + pos);
    pos += v.counts[q];
    if (ctx->bkx[j] == BK_FX) {
      prslv_accfixedrule(ctx, j, &s[q]);
    } else if (j == r) {
      ctx->skx[j] = ZLM_SK_UPR;
      ctx->slx[j] = 0.0;
      ctx->sux[j] = std::max(-s[q], 0.0);
      s[q] += ctx->sux[j];
    } else if (q == op) {
      otherroot(ctx, j, v.keys[q], v.lo[q], v.up[q], redlo, redup, &s[q]);
      // At a lower bound of zero the bound's dual and the ACC's dual at o
      // weigh the same in the gap: the cone takes it, as it needs o's dual.
      if (prslv_haslower(v.keys[q]) && v.lo[q] == 0.0 && ctx->slx[j] > 0.0) {
        s[q] += ctx->slx[j];
        ctx->slx[j] = 0.0;
        if (ctx->skx[j] == ZLM_SK_LOW) ctx->skx[j] = ZLM_SK_SUPBAS;
      }
    } else {
      zerotail(ctx, j, v.keys[q], v.lo[q], v.up[q], &s[q]);
    }
  }
  // The cone needs 2 doty(r) doty(o) >= d. Along r alone the step is
  // d / (2 doty(o)), unbounded when o's dual is zero; a root o pinned at
  // zero as well shares the step, which then stays near sqrt(d / 2). Its
  // length is at least 1: both roots' duals are free to move, and a root's
  // negative dual must be lifted whatever d is (with d of 1.2e-32 the step
  // along (7.9e-17, 7.9e-17) stayed short of o's dual -5.8 and the optimum
  // became a certificate of ill-posedness).
  double d = 0.0;
  for (int64_t q = 2; q < n; ++q) d += s[q] * s[q];
  bool both = pinnedroot(ctx, v.keys[op], v.up[op]);
  if (both) {
    w[rp] = w[op] = std::max(std::sqrt(d / 2.0), 1.0);
  } else {
    w[rp] = d / 2.0;
  }
  int32_t found = 0;
  double t = 0.0;
  int32_t res = prslv_accdualrepair(ctx, acc, s.get(), w.get(), 0.0, &found, &t);
  if (res || !found) return res;
  ctx->sux[r] += t * w[rp];
  if (both) ctx->sux[members[op]] += t * w[op];
  return PRSLV_OK;
}

int32_t undo_dualzeroroot(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  int32_t r = ints[1];
  const int64_t *members = prslv_accmembers(p, acc);
  SYSENV_ASSERT(p->sysenv, members[0] == r || members[1] == r);
  int32_t rp = members[0] == r ? 0 : 1, o = static_cast<int32_t>(members[1 - rp]);
  ctx->bkx[r] = ints[2];
  ctx->blx[r] = dbls[0];
  ctx->bux[r] = dbls[1];
  ctx->bkx[o] = ints[3];
  ctx->blx[o] = dbls[2];
  ctx->bux[o] = dbls[3];
  prslv_scratch<double> x(p->bufenv1, n), w(p->bufenv1, n, true);
  if (!x.ok() || !w.ok()) return PRSLV_SPACE;
  double sq = 0.0;
  for (int64_t q = 0; q < n; ++q) {
    x[q] = ctx->xx[members[q]];
    if (q >= 2) sq += x[q] * x[q];
  }
  // r was free in the reduced problem: it comes back up to its own lower
  // bound first (a bound that an earlier substitution may have carried to
  // it), which with o >= 0 keeps the members in the cone wherever they were.
  if (prslv_haslower(ints[2])) x[rp] = std::max(x[rp], ctx->pf * dbls[0]);
  w[rp] = 1.0 + sq / 2.0;
  int32_t found = 0;
  double t = 0.0;
  int32_t res = prslv_accprimalrepair(ctx, acc, x.get(), w.get(), &found, &t);
  if (res || !found) return res;
  double *doty = prslv_accdoty(ctx, acc);
  std::fill_n(doty, n, 0.0);
  prslv_accstatus(ctx, acc) = 7;
  if (!prslv_haslower(ints[3]) || dbls[2] < 0.0) {
    if (ctx->skx[o] == ZLM_SK_LOW) ctx->skx[o] = ZLM_SK_SUPBAS;
    doty[1 - rp] += ctx->slx[o];
    ctx->slx[o] = 0.0;
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_undoacczero(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  switch (type) {
    case ACCQUADZEROLEFT:
    case ACCPOWZEROLEFT: return undo_zeroleft(ctx, type, ints, dbls);
    case ACCRQUADPRIMALZEROROOT: return undo_primalzeroroot(ctx, ints, dbls);
    default: return undo_dualzeroroot(ctx, ints, dbls);
  }
}
