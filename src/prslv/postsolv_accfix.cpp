// Undo of the primal fixings and of the free objective-only members in ACCs
// (interior driver). The old ACC's dual comes from the new ACC's dual (the
// new ACC's records were undone before): the merged fixed member's dual D
// splits over the fixed members in proportion to their share of the
// product, the rotated heads turn back, and merged free members get their
// values back from the merged member's value and their costs.
//
// A fixed member with cost c and cone dual t keeps slx - sux = df c - t.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The balance has no A'y term, so it holds only for a member outside the live rows, and cx[i] must
// already be the restored cost. At most one of the two bound duals ends up nonzero: with cost 3,
// df 1 and t 5, r is -2, which gives slx 0 and sux 2.
void fixedduals(prslv_postctx *ctx, int32_t i, double t)
{
  double r = ctx->cx[i] * ctx->df - t;
  ctx->slx[i] = std::max(r, 0.0);
  ctx->sux[i] = std::max(-r, 0.0);
}

// q is a position in the ACC, not in a record's merged list. Cones without a weight list count
// each of the k left members equally.
double leftweight(const prslv *p, int64_t acc, int64_t q, int64_t k)
{
  int32_t code = prslv_acctype(p, acc);
  if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW) return p->acc->weights[acc]->values[q];
  return 1.0 / static_cast<double>(k);
}

// The position of variable j in the left part of ACC acc.
int64_t leftposition(const prslv *p, int64_t acc, int64_t k, int32_t j)
{
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t q = 0; q < k; ++q)
    if (members[q] == j) return q;
  SYSENV_ASSERT(p->sysenv, false);
  return -1;
}

// With both bound duals at zero, the scaled cost alone has to be the cone dual. The members' xx is
// left as it stands.
int32_t undo_primalzero(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  double *doty = prslv_accdoty(ctx, acc);
  for (int64_t q = 0; q < n; ++q) {
    int32_t i = static_cast<int32_t>(members[q]);
    ctx->bkx[i] = ints[1 + q];
    ctx->blx[i] = dbls[q];
    ctx->bux[i] = dbls[n + q];
    ctx->skx[i] = ZLM_SK_SUPBAS;
    ctx->slx[i] = ctx->sux[i] = 0.0;
    doty[q] = ctx->cx[i] * ctx->df;
  }
  prslv_accstatus(ctx, acc) = 8;
  return PRSLV_OK;
}

// The new ACC has one head where the old one had two, so it is one entry shorter and its tail
// starts at 1 instead of 2.
int32_t undo_primalfix_rquad(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], fresh = ints[1], n = prslv_accdim(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t x0 = static_cast<int32_t>(members[0]), x1 = static_cast<int32_t>(members[1]);
  ctx->cx[x0] = dbls[0];
  ctx->cx[x1] = dbls[1];
  ctx->blx[x0] = dbls[2];
  ctx->blx[x1] = dbls[3];
  ctx->bux[x0] = dbls[4];
  ctx->bux[x1] = dbls[5];
  // Both fixed values are divisors below and must be nonzero.
  double v0 = ctx->blx[x0], v1 = ctx->bux[x1], w = std::sqrt(2.0 * v1 * v0);
  prslv_accstatus(ctx, acc) = prslv_accstatus(ctx, fresh);
  ctx->skx[x0] = ctx->skx[x1] = ZLM_SK_FIX;
  ctx->xx[x0] = ctx->blx[x0] * ctx->pf;
  ctx->xx[x1] = ctx->blx[x1] * ctx->pf;
  const double *dn = prslv_accdoty(ctx, fresh);
  double *doty = prslv_accdoty(ctx, acc);
  // The split keeps 2 d0 d1 equal to dn[0] squared, so the old dual is as far inside its cone as
  // the new one. With values 2 and 1, w is 2, and dn[0] = 3 gives d0 = 1.5 and d1 = 3, where 2 *
  // 1.5 * 3 = 9.
  double d0 = w * dn[0] / (2.0 * ctx->blx[x0]), d1 = w * dn[0] / (2.0 * ctx->blx[x1]);
  fixedduals(ctx, x0, d0);
  fixedduals(ctx, x1, d1);
  doty[0] = d0;
  doty[1] = d1;
  std::copy(dn + 1, dn + n - 1, doty + 2);
  return PRSLV_OK;
}

// ACCPRIMALFIXLEFT (all left members merged) and ACCPRIMALFIXMERGE.
int32_t undo_primalfix_left(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], fresh = ints[1], f = ints[2];
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  int32_t code = prslv_acctype(p, acc);
  SYSENV_ASSERT(env, code >= AFCOCO_TYPE_PPOW && code <= AFCOCO_TYPE_DGM);
  bool all = type == ACCPRIMALFIXLEFT;
  if (all) SYSENV_ASSERT(env, f == k);
  const int32_t *merged = ints + 3, *keys = ints + 3 + f;
  const double *lo = dbls + 1, *up = dbls + 1 + f;
  int32_t first = merged[0];
  // In the reduced problem the first merged variable stands for the whole group. Its bound holds
  // the group's value, so it must be read before the loop restores the old bounds.
  double g = ctx->blx[first];
  const double *dn = prslv_accdoty(ctx, fresh);
  double d = dn[0];
  ctx->cx[first] = dbls[0];
  prslv_accstatus(ctx, acc) = prslv_accstatus(ctx, fresh);
  double s = 0.0;
  for (int64_t q = 0; q < f; ++q) s += leftweight(p, acc, leftposition(p, acc, k, merged[q]), k);
  double *doty = prslv_accdoty(ctx, acc);
  // Entries that no merged member sets are read later, so done has to start at zero.
  prslv_scratch<char> done(p->bufenv1, k, true);
  if (!done.ok()) return PRSLV_SPACE;
  for (int64_t q = 0; q < f; ++q) {
    int32_t i = merged[q];
    int64_t pos = leftposition(p, acc, k, i);
    ctx->bkx[i] = keys[q];
    ctx->blx[i] = lo[q];
    ctx->bux[i] = up[q];
    SYSENV_ASSERT(env, keys[q] == BK_FX);
    ctx->skx[i] = ZLM_SK_FIX;
    ctx->xx[i] = ctx->blx[i] * ctx->pf;
    double wp = leftweight(p, acc, pos, k), t;
    if (all)
      t = code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW ? wp * g * d / ctx->blx[i]
                                                               : g * d / (ctx->blx[i] * k);
    else
      t = g * d * wp / (ctx->blx[i] * s);
    fixedduals(ctx, i, t);
    doty[pos] = t;
    done[pos] = 1;
  }
  // The left members not merged keep their places' duals of the new ACC.
  const int64_t *members = prslv_accmembers(p, acc);
  // Position 0 of the new ACC is the merged member; the kept left members follow in their old
  // order, then the right part. With k = 3 and positions 0 and 2 merged, doty[1] takes dn[1] and
  // the right part starts at dn[2].
  int64_t np = 1;
  for (int64_t q = 0; q < k; ++q) {
    if (done[q]) continue;
    SYSENV_ASSERT(env, prslv_accmembers(p, fresh)[np] == members[q]);
    doty[q] = dn[np++];
  }
  std::copy(dn + np, dn + np + (n - k), doty + k);
  return PRSLV_OK;
}

int32_t undo_dualfix_rquad(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], fresh = ints[1], n = prslv_accdim(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t x0 = static_cast<int32_t>(members[0]), x1 = static_cast<int32_t>(members[1]);
  ctx->cx[x0] = dbls[0];
  ctx->cx[x1] = dbls[1];
  prslv_accstatus(ctx, acc) = prslv_accstatus(ctx, fresh);
  // Both values are read before either is overwritten. The rotation keeps 2 x0 x1 = u * u - v * v:
  // 5 and 3 turn into 8 / sqrt 2 and 2 / sqrt 2, whose doubled product is 16.
  double u = ctx->xx[x0], v = ctx->xx[x1];
  ctx->xx[x0] = (u + v) / kSqrt2;
  ctx->xx[x1] = (u - v) / kSqrt2;
  const double *dn = prslv_accdoty(ctx, fresh);
  double *doty = prslv_accdoty(ctx, acc);
  double d0 = dn[0], d1 = dn[1];
  doty[0] = (d0 + d1) / kSqrt2;
  doty[1] = (d0 - d1) / kSqrt2;
  std::copy(dn + 2, dn + n, doty + 2);
  return PRSLV_OK;
}

// ACCDUALFIXLEFT (the whole left part) and ACCDUALFIXMERGE.
int32_t undo_dualfix_left(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], fresh = ints[1], f = ints[2];
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  int32_t code = prslv_acctype(p, acc);
  SYSENV_ASSERT(env, code >= AFCOCO_TYPE_PPOW && code <= AFCOCO_TYPE_DGM);
  bool all = type == ACCDUALFIXLEFT;
  if (all) SYSENV_ASSERT(env, f == k);
  const int32_t *merged = ints + 3, *keys = ints + 3 + f;
  const double *lo = dbls + 1, *up = dbls + 1 + f;
  int32_t first = merged[0];
  // The first variable carries the merged cost and value here, so both are read before its own
  // cost and value return.
  double t = ctx->cx[first], u = ctx->xx[first];
  // A partial merge reads the group's weight from the new ACC, which must therefore have a weight
  // list even if the old one has none.
  double s = all ? 1.0 : p->acc->weights[fresh]->values[0];
  ctx->cx[first] = dbls[0];
  prslv_accstatus(ctx, acc) = prslv_accstatus(ctx, fresh);
  const double *dn = prslv_accdoty(ctx, fresh);
  double *doty = prslv_accdoty(ctx, acc);
  prslv_scratch<char> done(p->bufenv1, k, true);
  if (!done.ok()) return PRSLV_SPACE;
  for (int64_t q = 0; q < f; ++q) {
    int32_t i = merged[q];
    int64_t pos = leftposition(p, acc, k, i);
    double gp = leftweight(p, acc, pos, k);
    ctx->bkx[i] = keys[q];
    ctx->blx[i] = lo[q];
    ctx->bux[i] = up[q];
    SYSENV_ASSERT(env, keys[q] == BK_FR);
    ctx->skx[i] = ZLM_SK_SUPBAS;
    // Each member gets its weight's share of the merged objective term t * u, so its cost must be
    // nonzero. With t = 4, u = 10, weights 0.25 and 0.25 (s = 0.5) and costs 2 and 8, the values
    // are 10 and 2.5, each contributing 20 of the 40.
    ctx->xx[i] = t * u * gp / (ctx->cx[i] * s);
    ctx->slx[i] = ctx->sux[i] = 0.0;
    doty[pos] = ctx->cx[i] * ctx->df;
    done[pos] = 1;
  }
  const int64_t *members = prslv_accmembers(p, acc);
  // The merged member's dual dn[0] is skipped, because the restored costs already supply the duals
  // of its members.
  int64_t np = 1;
  for (int64_t q = 0; q < k; ++q) {
    if (done[q]) continue;
    SYSENV_ASSERT(env, prslv_accmembers(p, fresh)[np] == members[q]);
    doty[q] = dn[np++];
  }
  std::copy(dn + np, dn + np + (n - k), doty + k);
  return PRSLV_OK;
}

int32_t undo_record(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  switch (type) {
    case ACCPRIMALZERO: return undo_primalzero(ctx, ints, dbls);
    case ACCPRIMALFIXRQUAD: return undo_primalfix_rquad(ctx, ints, dbls);
    case ACCPRIMALFIXLEFT:
    case ACCPRIMALFIXMERGE: return undo_primalfix_left(ctx, type, ints, dbls);
    case ACCDUALFIXRQUAD: return undo_dualfix_rquad(ctx, ints, dbls);
    default: return undo_dualfix_left(ctx, type, ints, dbls);
  }
}

}  // namespace

int32_t prslv_undoaccfix(prslv_postctx *ctx, int32_t type, const int32_t *ints, const double *dbls)
{
  int32_t r = undo_record(ctx, type, ints, dbls);
  // The types but ACCPRIMALZERO replaced the ACC ints[0] by the new one ints[1].
  if (r == PRSLV_OK && type != ACCPRIMALZERO) prslv_accunreplace(ctx->p, ints[0], ints[1]);
  return r;
}
