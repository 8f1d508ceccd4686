// Undo of the removal, compression and forcing of affine conic constraints
// (interior driver).
//
// ACCALLFIXED: the ACC's dual is 0. ACCPRIMALCOMPRESS: the dropped members'
// duals are 0, the others take those of the new ACC. ACCZERORIGHT: the
// lower-bound duals of the bounds that the reduction created become the
// left part of the ACC's dual. ACCDUALREDUNDANT and ACCDUALFORCING: the
// members' values move along the recorded direction into the cone.
// ACCPRIMALFORCING: the members come back into their rows, keep the bound
// duals their forced side allows, and the rest of their reduced costs,
// moved along the recorded dual direction into the dual cone, is the ACC's
// dual.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "zolma.h"

namespace {

int32_t undo_allfixed(prslv_postctx *ctx, const int32_t *ints)
{
  int64_t acc = ints[0];
  std::fill_n(prslv_accdoty(ctx, acc), prslv_accdim(ctx->p, acc), 0.0);
  prslv_accstatus(ctx, acc) = 7;
  return PRSLV_OK;
}

// Carries the duals through a scratch array indexed by variable, so the two ACCs may list their
// members in different orders. Example: old members 4, 7, 9 and new members 9, 4 with duals 2, 5
// give the old ACC the dual 5, 0, 2.
int32_t undo_compress(prslv_postctx *ctx, const int32_t *ints)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], fresh = ints[1];
  prslv_scratch<double> byvar(p->bufenv1, p->numvar);
  if (!byvar.ok()) return PRSLV_SPACE;
  const int64_t *old = prslv_accmembers(p, acc), *now = prslv_accmembers(p, fresh);
  // Clears just the old members' entries, the ones read back below. This has to precede the copy
  // of the new duals, or it would wipe them.
  for (int64_t m = 0; m < prslv_accdim(p, acc); ++m) byvar[old[m]] = 0.0;
  const double *src = prslv_accdoty(ctx, fresh);
  for (int64_t m = 0; m < prslv_accdim(p, fresh); ++m) byvar[now[m]] = src[m];
  double *dst = prslv_accdoty(ctx, acc);
  for (int64_t m = 0; m < prslv_accdim(p, acc); ++m) dst[m] = byvar[old[m]];
  prslv_accunreplace(p, acc, fresh);
  return PRSLV_OK;
}

// The record holds the k left members' own bound keys in ints from index 1 and their own lower
// bounds in dbls. Key and lower bound are put back here; bux is left as it stands.
int32_t undo_zeroright(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  double *doty = prslv_accdoty(ctx, acc);
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]), e = ints[1 + m];
    double l = dbls[m];
    ctx->bkx[j] = e;
    ctx->blx[j] = l;
    // The member's own lower bound is already at or above zero, so slx belongs to that bound and
    // stays there. With l = 2 and slx = 3, doty is 0 and slx remains 3.
    if ((e == BK_LO || e == BK_RA) && l >= 0.0) {
      doty[m] = 0.0;
    } else if (e == BK_FX) {
      doty[m] = 0.0;
    } else if (e == BK_FR || e == BK_LO) {
      // Here the member has no lower bound or a negative one, so the dual cannot stay on it. With
      // BK_LO, l = -1 and slx = 3, doty becomes 3, slx 0 and the status superbasic.
      ctx->skx[j] = ZLM_SK_SUPBAS;
      doty[m] = ctx->slx[j];
      ctx->slx[j] = 0.0;
    } else if (e == BK_UP || e == BK_RA) {
      // These keys have an upper bound, so a status other than ZLM_SK_LOW is kept: the member may
      // rest at that upper bound.
      if (ctx->skx[j] == ZLM_SK_LOW) ctx->skx[j] = ZLM_SK_SUPBAS;
      doty[m] = ctx->slx[j];
      ctx->slx[j] = 0.0;
    } else {
      prslv_dumpvar(ctx->settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, e, l, ctx->bux[j]);
      sysenv_printf(env, "slx: %e\n", ctx->slx[j]);
      SYSENV_ASSERT(env, false);
    }
    if (ctx->skx[j] == ZLM_SK_LOW) SYSENV_ASSERT(env, prslv_haslower(e));
    SYSENV_ASSERT(env, std::isfinite(doty[m]));
  }
  std::fill(doty + k, doty + n, 0.0);
  return PRSLV_OK;
}

// dbls is the recorded direction, one entry per member. The repair starts from a copy of the
// members' current values.
int32_t undo_dualredundant(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  prslv_scratch<double> w1(p->bufenv1, n);
  if (!w1.ok()) return PRSLV_SPACE;
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t m = 0; m < n; ++m) w1[m] = ctx->xx[members[m]];
  int32_t found = 0;
  double t = 0.0;
  int32_t r = prslv_accprimalrepair(ctx, acc, w1.get(), dbls, &found, &t);
  // An error, or a repair that found no step, leaves before the ACC's dual and status are written;
  // in the second case the caller still gets r, which is zero.
  if (r || !found) return r;
  std::fill_n(prslv_accdoty(ctx, acc), n, 0.0);
  prslv_accstatus(ctx, acc) = 7;
  return PRSLV_OK;
}

// Runs in two passes: the first restores each column and finds the least multiple t of d that the
// forced sides' bound duals need, the second applies the step that the dual repair returns.
int32_t undo_primalforcing(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], n = prslv_accdim(p, acc);
  prslv_scratch<double> s(p->bufenv1, n), d(p->bufenv1, n);
  if (!s.ok() || !d.ok()) return PRSLV_SPACE;
  const int64_t *members = prslv_accmembers(p, acc);
  // After the ACC's index, ints holds n keys, n counts, n codes and then the row indices; dbls
  // holds n lower bounds, n upper bounds, n direction entries and then the coefficients. For n =
  // 3, rows start at index 10 and coefs at 9.
  const int32_t *keys = ints + 1, *counts = ints + n + 1, *code = ints + 2 * n + 1;
  const int32_t *rows = ints + 3 * n + 1;
  const double *lo = dbls, *up = dbls + n, *coefs = dbls + 3 * n;
  double t = 0.0;
  int64_t pos = 0;
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    d[m] = dbls[2 * n + m];
    s[m] = prslv_acccolrestore(ctx, j, keys[m], lo[m], up[m], counts[m], rows + pos, coefs + pos);
    // The members' column entries are stored back to back, so pos must advance by each count in
    // member order.
    pos += counts[m];
    double dm = d[m];
    switch (code[m]) {
      // No bound dual is kept here, so all of s[m] is left for the ACC.
      case ZLM_SK_SUPBAS:
        ctx->skx[j] = keys[m] == BK_FX ? ZLM_SK_FIX : ZLM_SK_SUPBAS;
        ctx->slx[j] = ctx->sux[j] = 0.0;
        break;
      case ZLM_SK_LOW:
        if (dm > 0.0) {
          prslv_dumpvar(ctx->settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, keys[m], lo[m], up[m]);
          sysenv_fatal(env, __FILE__, __LINE__, "SK_LOW: ds[%d]=%e j=%d", static_cast<int32_t>(m),
                       dm, j);
        }
        if (dm != 0.0) {
          // Raises t until s[m] - t * dm is no longer negative. With s[m] = -6 and dm = -2, t
          // becomes 3. slx takes the negative s[m] for now, and the second pass lifts it by -d[m]
          // * big.
          if (s[m] - t * dm < 0.0) t = s[m] / dm;
          ctx->slx[j] = s[m];
        } else {
          // The step cannot change this dual, so only the positive part goes to slx and a negative
          // rest stays in s[m] for the ACC.
          ctx->slx[j] = std::max(s[m], 0.0);
        }
        ctx->skx[j] = ZLM_SK_LOW;
        ctx->sux[j] = 0.0;
        s[m] -= ctx->slx[j];
        break;
      case ZLM_SK_UPR:
        if (dm < 0.0) {
          prslv_dumpvar(ctx->settings, p, -1, 0, PRSLV_DUMP_CURRENT, j, keys[m], lo[m], up[m]);
          sysenv_fatal(env, __FILE__, __LINE__, "SK_UPR: ds[%d]=%e j=%d", static_cast<int32_t>(m),
                       dm, j);
        }
        if (dm != 0.0) {
          // Mirror image of the lower side: with s[m] = 6 and dm = 2, t becomes 3, and sux starts
          // at -6.
          if (t * dm - s[m] < 0.0) t = s[m] / dm;
          ctx->sux[j] = -s[m];
        } else {
          ctx->sux[j] = std::max(-s[m], 0.0);
        }
        ctx->skx[j] = ZLM_SK_UPR;
        ctx->slx[j] = 0.0;
        s[m] += ctx->sux[j];
        break;
      case ZLM_SK_FIX: prslv_accfixedrule(ctx, j, &s[m]); break;
      default: SYSENV_ASSERT(env, false);
    }
  }
  // Scales the direction to the largest remaining reduced cost, but never below 1; big undoes the
  // scaling. With c = 8, d[m] = 0.5 and step = 0.25, big is 2 and the move is 1.
  double c = 1.0;
  for (int64_t m = 0; m < n; ++m) c = std::max(c, std::fabs(s[m]));
  prslv_scratch<double> w2(p->bufenv1, n);
  if (!w2.ok()) return PRSLV_SPACE;
  for (int64_t m = 0; m < n; ++m) w2[m] = c * d[m];
  int32_t found = 0;
  double step = 0.0;
  int32_t r = prslv_accdualrepair(ctx, acc, s.get(), w2.get(), t, &found, &step);
  if (r || !found) return r;
  double big = c * step;
  double *doty = prslv_accdoty(ctx, acc);
  // For the three bound codes, what doty gains is taken out of slx - sux, so slx - sux + doty
  // keeps its value for the member.
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    double move = d[m] * big;
    switch (code[m]) {
      case ZLM_SK_LOW: ctx->slx[j] -= move; break;
      case ZLM_SK_UPR: ctx->sux[j] += move; break;
      case ZLM_SK_FIX:
        if (d[m] <= 0.0)
          ctx->slx[j] -= move;
        else
          ctx->sux[j] += move;
        break;
      default: break;
    }
    doty[m] = s[m] + move;
  }
  prslv_accstatus(ctx, acc) = 8;
  return PRSLV_OK;
}

// ints holds n keys and n flags after the ACC's index; dbls holds n lower bounds, n upper bounds
// and the direction. All bounds are put back before the repair is called.
int32_t undo_dualforcing(prslv_postctx *ctx, const int32_t *ints, const double *dbls)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  int64_t acc = ints[0], n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  prslv_scratch<double> w1(p->bufenv1, n);
  if (!w1.ok()) return PRSLV_SPACE;
  const int64_t *members = prslv_accmembers(p, acc);
  const int32_t *keys = ints + 1, *f = ints + n + 1;
  const double *d = dbls + 2 * n;
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    ctx->bkx[j] = keys[m];
    ctx->blx[j] = dbls[m];
    ctx->bux[j] = dbls[n + m];
    w1[m] = ctx->xx[j];
  }
  int32_t found = 0;
  double t = 0.0;
  int32_t r = prslv_accprimalrepair(ctx, acc, w1.get(), d, &found, &t);
  if (r || !found) return r;
  double *doty = prslv_accdoty(ctx, acc);
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    doty[m] = 0.0;
    if (m >= k) {
      // The two assertions together admit only a zero flag past the first k members, whose dual
      // stays 0.
      SYSENV_ASSERT(env, f[m] <= 0);
      SYSENV_ASSERT(env, f[m] >= 0);
      continue;
    }
    // An unflagged member whose own lower bound is absent or negative hands its slx to the ACC;
    // otherwise the bound dual stays where it is.
    if (f[m] == 0 && (!prslv_haslower(keys[m]) || dbls[m] < 0.0)) {
      if (ctx->skx[j] == ZLM_SK_LOW) ctx->skx[j] = ZLM_SK_SUPBAS;
      doty[m] = ctx->slx[j];
      ctx->slx[j] = 0.0;
    }
  }
  prslv_accstatus(ctx, acc) = 7;
  return PRSLV_OK;
}

}  // namespace

// The replacement may already be inactive, hence the test; the old ACC is activated in either
// case.
void prslv_accunreplace(prslv *p, int64_t acc, int64_t fresh)
{
  if (afcoco_isactive(p->acc, fresh)) afcoco_deactivate(p->acc, fresh);
  afcoco_activate(p->acc, acc);
}

int32_t prslv_undoaccremove(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                            const double *dbls)
{
  switch (type) {
    case ACCALLFIXED: return undo_allfixed(ctx, ints);
    case ACCPRIMALCOMPRESS: return undo_compress(ctx, ints);
    case ACCZERORIGHT: return undo_zeroright(ctx, ints, dbls);
    case ACCDUALREDUNDANT: return undo_dualredundant(ctx, ints, dbls);
    case ACCPRIMALFORCING: return undo_primalforcing(ctx, ints, dbls);
    // Every type not listed above is read as a dual forcing record, so a new type needs its own
    // case.
    default: return undo_dualforcing(ctx, ints, dbls);
  }
}
