// Undo of a duplicate-row merge (both drivers). With mu = c/b, the kept
// slack s_i carried the bound of s_k; its bound dual on that side belongs to
// s_k, scaled by p_k / (mu p_i), and the freed row k gets the dual
//   y_k = cost_k / p_k + delta / (mu p_i),
// delta the dual moved off s_i, while y_i loses mu y_k. The freed slack's
// value follows from the two row equations:
//   s_k = (e_k - mu e_i + mu p_i s_i) / p_k.
// When s_i sits on the bound that came from s_k, s_k takes that bound and
// s_i becomes basic (superbasic in an interior solution).
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/postsolv.h"
#include "zolma.h"

namespace {

struct dupslack {
  bool isrow;
  int32_t row, idx;
  int32_t key;
  double cost, lo, up, p;
};

dupslack read_slack(const prslv_postctx *ctx, int32_t row, int32_t s, const int32_t *key,
                    const double *d)
{
  int32_t m = ctx->p->numcon;
  bool isrow = s < m;
  if (isrow) SYSENV_ASSERT(ctx->p->sysenv, s == row);
  return dupslack{isrow, row, isrow ? s : s - m, *key, d[0], d[1], d[2], d[3]};
}

void restore_slack(prslv_postctx *ctx, const dupslack &s)
{
  if (s.isrow) {
    ctx->cc[s.idx] = s.cost;
    ctx->bkc[s.idx] = s.key;
    ctx->blc[s.idx] = s.lo;
    ctx->buc[s.idx] = s.up;
  } else {
    ctx->cx[s.idx] = s.cost;
    ctx->bkx[s.idx] = s.key;
    ctx->blx[s.idx] = s.lo;
    ctx->bux[s.idx] = s.up;
  }
}

int32_t &status_of(prslv_postctx *ctx, const dupslack &s)
{
  return s.isrow ? ctx->skc[s.idx] : ctx->skx[s.idx];
}
double &lowerdual_of(prslv_postctx *ctx, const dupslack &s)
{
  return s.isrow ? ctx->slc[s.idx] : ctx->slx[s.idx];
}
double &upperdual_of(prslv_postctx *ctx, const dupslack &s)
{
  return s.isrow ? ctx->suc[s.idx] : ctx->sux[s.idx];
}

// The row duals of an equality row carrying a column slack.
void equality_duals(prslv_postctx *ctx, int32_t row)
{
  SYSENV_ASSERT(ctx->p->sysenv, ctx->bkc[row] == BK_FX);
  double t = ctx->df * ctx->cc[row] + ctx->y[row];
  ctx->slc[row] = std::max(t, 0.0);
  ctx->suc[row] = std::max(-t, 0.0);
}

// Statuses of the two slacks from the status s of the merged one: when s
// sits on the bound that came from s_k, s_k takes that bound (kstatus) and
// s_i becomes basic.
void pick_statuses(bool basic, int32_t s, int32_t matching, int32_t kstatus, int32_t *statusi,
                   int32_t *statusk)
{
  int32_t inner = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
  if (s == matching) {
    *statusi = inner;
    *statusk = kstatus;
  } else if (s == ZLM_SK_BAS) {
    *statusi = *statusk = ZLM_SK_BAS;
  } else if (s == ZLM_SK_SUPBAS) {
    *statusi = inner;
    *statusk = ZLM_SK_SUPBAS;
  } else {
    *statusi = s;
    *statusk = inner;
  }
}

}  // namespace

int32_t prslv_undoduplicaterows(prslv_postctx *ctx, int32_t type, const int32_t *ints,
                                const double *dbls)
{
  sysenvt *env = ctx->p->sysenv;
  int32_t i = ints[0], k = ints[1], m = ctx->p->numcon;
  SYSENV_ASSERT(env, i >= 0 && i < m && k >= 0 && k < m);
  dupslack si = read_slack(ctx, i, ints[2], ints + 4, dbls);
  dupslack sk = read_slack(ctx, k, ints[3], ints + 5, dbls + 5);
  double b = dbls[4], c = dbls[9];
  double mu = c / b, rhoi = si.p / b, rhok = sk.p / c;

  double xs = si.isrow ? ctx->xc[i] : ctx->xx[si.idx];
  double sl = lowerdual_of(ctx, si), su = upperdual_of(ctx, si);
  double ei = si.isrow ? 0.0 : ctx->blc[i];
  int32_t s = status_of(ctx, si);
  restore_slack(ctx, si);
  restore_slack(ctx, sk);
  double ek = 0.0;
  if (!sk.isrow) {
    ctx->bkc[k] = BK_FX;
    ctx->cc[k] = dbls[10];
    ctx->blc[k] = dbls[11];
    ctx->buc[k] = dbls[12];
    ek = ctx->blc[k];
  }
  if (s == ZLM_SK_FIX) s = sl >= su ? ZLM_SK_LOW : ZLM_SK_UPR;

  // The side of s_i that came from s_k, and the duals that move to s_k.
  double slk, suk, delta;
  int32_t kstatus = rhok <= 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  int32_t matching;
  SYSENV_ASSERT(env, rhok <= 0.0 ? prslv_hasupper(sk.key) : prslv_haslower(sk.key));
  if (rhoi <= 0.0) {
    SYSENV_ASSERT(env, prslv_haslower(si.key));
    double f = sk.p * su / (mu * si.p);
    slk = rhok <= 0.0 ? 0.0 : -f;
    suk = rhok <= 0.0 ? f : 0.0;
    matching = ZLM_SK_UPR;
    delta = su;
    su = 0.0;
  } else {
    SYSENV_ASSERT(env, prslv_hasupper(si.key));
    double f = sk.p * sl / (mu * si.p);
    slk = rhok <= 0.0 ? 0.0 : f;
    suk = rhok <= 0.0 ? -f : 0.0;
    matching = ZLM_SK_LOW;
    delta = -sl;
    sl = 0.0;
  }

  int32_t statusi, statusk;
  pick_statuses(ctx->mode == 1, s, matching, kstatus, &statusi, &statusk);
  // A column slack s_i that turns basic while its row's own logical is
  // basic: the two are one direction, so s_i takes the logical's place and
  // row k needs a basic entry of its own. With no dual moved off s_i
  // (delta 0) s_k, at its bound with no dual, is that entry. Otherwise s_k
  // keeps the dual moved to it, and a column slack's row k takes its own
  // logical: the logical of row i was basic, so y_i + mu y_k was 0 and
  //   y_k = -cost_i / (mu p_i),
  // which is 0 when s_i and row k carry no cost.
  bool klogical = false;
  if (ctx->mode == 1 && !si.isrow && ctx->skc[i] == ZLM_SK_BAS && statusi == ZLM_SK_BAS &&
      statusk != ZLM_SK_BAS) {
    if (delta == 0.0) {
      ctx->skc[i] = ZLM_SK_FIX;
      statusk = ZLM_SK_BAS;
    } else if (!sk.isrow && si.cost == 0.0 && ctx->cc[k] == 0.0) {
      ctx->skc[i] = ZLM_SK_FIX;
      klogical = true;
    }
  }
  status_of(ctx, si) = statusi;
  lowerdual_of(ctx, si) = sl;
  upperdual_of(ctx, si) = su;
  status_of(ctx, sk) = statusk;
  lowerdual_of(ctx, sk) = slk;
  upperdual_of(ctx, sk) = suk;
  double value = (ctx->pf * (ek - mu * ei) + mu * si.p * xs) / sk.p;
  if (sk.isrow) {
    ctx->xc[k] = value;
  } else {
    ctx->xx[sk.idx] = value;
    ctx->xc[k] = ctx->pf * ek;
  }
  ctx->y[k] = klogical ? 0.0 : ctx->df * sk.cost / sk.p + delta / (mu * si.p);
  ctx->y[i] -= mu * ctx->y[k];
  if (!si.isrow) equality_duals(ctx, i);
  if (!sk.isrow) {
    ctx->skc[k] = klogical ? ZLM_SK_BAS : ZLM_SK_FIX;
    equality_duals(ctx, k);
  }
  return PRSLV_OK;
}
