// Row examination and the propagation loop of the bound improvement stage.
// A row taken from the row queue is tested against its working activity
// range: a constraint singleton becomes a bound, a row of singleton columns
// is solved, a violated row is perturbed or certified infeasible, redundant
// bounds are dropped, a forcing row fixes its columns, and its singleton
// columns are tested against the row's dual bounds (fixed when dominated,
// relaxed when the row implies their bounds, merged when they duplicate
// each other or the row's activity, substituted out when free). An
// equality doubleton with a singleton column loses that column.
//
// Working bounds implied by a row carry that row as origin; tests that
// would use a row's implication on itself (circular reasoning) are refused.
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/checkcon.h"
#include "prslv/optdat.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_improve_ctx.h"
#include "prslv/prslv_passutil.h"

namespace {

// Sets both dual bounds of a removed row to 0 without origin.
void zero_duals(prslv_improve_ctx *ctx, int32_t i)
{
  prslv_imp_set_ylo(ctx, i, 0.0, 0);
  prslv_imp_set_yup(ctx, i, 0.0, 0);
  // The two setters stored origin 0, since they clear the origin themselves only for an infinite
  // value, and 0 would read as column 0. Going through them first keeps the dual activities of the
  // row's columns in step, as a dual of 0 adds nothing.
  ctx->ylo_src[i] = ctx->yup_src[i] = prslv_imp_none(ctx);
}

// The origin of column k's working bound that enters the minimum (min) or
// the maximum of a row where k has coefficient v.
int32_t bound_origin(const prslv_improve_ctx *ctx, int32_t k, double v, bool min)
{
  // For the minimum a coefficient of 3 takes the lower bound and one of -3 the upper. For the
  // maximum the choice is reversed.
  bool lower = (v >= 0.0) == min;
  return lower ? ctx->wxlo_src[k] : ctx->wxup_src[k];
}

// Whether some non-fixed column of row i (other than skip) has origin i
// for its bound entering the minimum or maximum.
bool uses_own(const prslv_improve_ctx *ctx, int32_t i, int32_t skip, bool min)
{
  prslv_entries r = prslv_vec_entries(ctx->acolt, i);
  for (int32_t q = 0; q < r.n; ++q) {
    int32_t k = r.idx[q];
    // A skip of -1 matches no column, so the whole row is searched.
    if (k == skip || ctx->p->bkx[k] == BK_FX) continue;
    if (bound_origin(ctx, k, r.val[q], min) == i) return true;
  }
  return false;
}

// Whether every bound entering the minimum (min) or maximum of row i is a
// variable's own bound.
bool all_own_bounds(const prslv_improve_ctx *ctx, int32_t i, bool min)
{
  prslv_entries r = prslv_vec_entries(ctx->acolt, i);
  for (int32_t q = 0; q < r.n; ++q) {
    int32_t k = r.idx[q];
    if (ctx->p->bkx[k] == BK_FX) continue;
    // Origin numcon marks a bound taken from the column's own key. Any smaller value is the index
    // of the row that implied it.
    if (bound_origin(ctx, k, r.val[q], min) != ctx->numcon) return false;
  }
  return true;
}

// Column j's working bounds after its problem bounds changed: its
// contribution leaves its live rows, the bounds whose origin is row i or
// none follow the new key, and the contribution comes back.
void rebound_col(prslv_improve_ctx *ctx, int32_t j, int32_t i)
{
  prslv *p = ctx->p;
  prslv_entries c = prslv_col_entries(p, j);
  // The old contribution must leave while wxlo and wxup still hold the values it was built from.
  // The bounds are then written directly instead of through the setter, so the activities are
  // right only once the last loop has added the column back to the same live rows.
  for (int32_t q = 0; q < c.n; ++q) {
    if (p->bkc[c.idx[q]] == BK_FR) continue;
    prslv_imp_act_remove(ctx, c.idx[q], j, c.val[q]);
    prslv_imp_queue_row(ctx, c.idx[q]);
  }
  // The test against numcon has to come before the bkc lookup, because numcon is no valid row
  // index. A bound implied by another row that is still live is kept.
  if (ctx->wxlo_src[j] == i || ctx->wxlo_src[j] == ctx->numcon ||
      p->bkc[ctx->wxlo_src[j]] == BK_FR) {
    ctx->wxlo[j] = prslv_imp_keylo(p->bkx[j], p->blx[j]);
    ctx->wxlo_src[j] = ctx->numcon;
  }
  if (ctx->wxup_src[j] == i || ctx->wxup_src[j] == ctx->numcon ||
      p->bkc[ctx->wxup_src[j]] == BK_FR) {
    ctx->wxup[j] = prslv_imp_keyup(p->bkx[j], p->bux[j]);
    ctx->wxup_src[j] = ctx->numcon;
  }
  for (int32_t q = 0; q < c.n; ++q)
    if (p->bkc[c.idx[q]] != BK_FR) prslv_imp_act_add(ctx, c.idx[q], j, c.val[q]);
}

// The row's single live entry turns the row into a bound on column j. If the row is still there
// after the call, nothing else is touched. Otherwise its duals go to zero and column j is brought
// in line with its new key, or forgotten when the bound has fixed it.
int32_t examine_singleton_con(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  int32_t j = 0;
  double a = 0.0;
  prslv_con_singleton_entry(p, ctx->acolt, i, &j, &a);
  prslv_entries c = prslv_col_entries(p, j);
  int32_t r = prslv_singletoncon(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i, j, c.n,
                                 c.idx, c.val);
  if (r || ctx->stats->status || p->bkc[i] != BK_FR) return r;
  zero_duals(ctx, i);
  // Column j may have been registered as a singleton of this very row, which no longer exists. The
  // link must go before j can be registered under another row.
  if (ctx->sgl_row[j] == i) prslv_imp_sgl_unlink(ctx, j);
  if (p->bkx[j] == BK_FX) {
    prslv_imp_forget_col(ctx, j);
    return PRSLV_OK;
  }
  rebound_col(ctx, j, i);
  // Losing row i can leave j with one live entry, which makes it a singleton of the row that
  // remains.
  if (ctx->work->varnz[j] == 1 && ctx->work->varok[j]) prslv_imp_take_singleton(ctx, j);
  return PRSLV_OK;
}

// Redundant bounds of row i.
int32_t redundant_bounds(prslv_improve_ctx *ctx, int32_t i, bool *changed)
{
  prslv *p = ctx->p;
  double tolx = ctx->settings->tolx;
  int32_t bk = p->bkc[i];
  // A side is redundant when the activity range already respects it, but not when that range leans
  // on the row itself. Take x1 + x2 >= 2 with x2 <= 1, which implies x1 >= 1. Once x2 >= 1 is
  // known from elsewhere the minimum is 2, yet dropping the row would take away the reason for x1
  // >= 1.
  bool lo = prslv_haslower(bk) && ctx->wminninf[i] == 0 && ctx->wactmin[i] >= p->blc[i] - tolx &&
            !uses_own(ctx, i, -1, true);
  bool up = prslv_hasupper(bk) && ctx->wmaxninf[i] == 0 && ctx->wactmax[i] <= p->buc[i] + tolx &&
            !uses_own(ctx, i, -1, false);
  if (!lo && !up) return PRSLV_OK;
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
  int32_t refused = 0;
  int32_t r = prslv_dropconbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i, rv.n, rv.idx,
                                 rv.val, lo ? 1 : 0, up ? 1 : 0, &refused);
  if (r) return r;
  // With both sides gone the row is free. Its columns are queued because zeroing the row's duals
  // changed their dual activity ranges.
  if (p->bkc[i] == BK_FR) {
    zero_duals(ctx, i);
    prslv_imp_queue_rowcols(ctx, i);
  } else if (!refused) {
    *changed = true;
  }
  return PRSLV_OK;
}

// Forcing row.
int32_t forcing_row(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  int32_t onlow = 0, onupr = 0;
  prslv_forcing_check(__FILE__, __LINE__, ctx->settings, p, ctx->work, ctx->acolt, i, &onlow,
                      &onupr);
  if (!onlow && !onupr) return PRSLV_OK;
  prslv_scratch<int32_t> cols(p->bufenv1, p->numvar);
  if (!cols.ok()) return PRSLV_SPACE;
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
  // The columns not yet fixed are noted before the call. Afterwards those the row fixed could not
  // be told from those fixed earlier, whose bookkeeping is already done.
  int32_t nc = 0;
  for (int32_t q = 0; q < rv.n; ++q)
    if (p->bkx[rv.idx[q]] != BK_FX) cols[nc++] = rv.idx[q];
  int32_t r = prslv_forcingcon(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, ctx->acolt, i,
                               onlow ? 1 : 0, nullptr);
  if (r || ctx->stats->status) return r;
  zero_duals(ctx, i);
  for (int32_t t = 0; t < nc; ++t) {
    int32_t k = cols[t];
    if (p->bkx[k] != BK_FX) continue;
    // Unlinking does nothing for a column that is not registered, so singleton and longer columns
    // can share this path.
    prslv_imp_sgl_unlink(ctx, k);
    prslv_imp_forget_col(ctx, k);
  }
  return PRSLV_OK;
}

// Dual bounds of a row with one non-singleton column.
int32_t dual_from_lone_col(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  const prslv_work *w = ctx->work;
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
  for (int32_t q = 0; q < rv.n; ++q) {
    int32_t h = rv.idx[q];
    // The caller has checked that exactly one live column of the row is not a registered
    // singleton. The first match is therefore the one wanted, and the loop returns with it.
    if (p->bkx[h] == BK_FX || !w->varok[h] || w->varnz[h] <= 1) continue;
    double a = rv.val[q], lo, up;
    prslv_imp_implied_ybounds(ctx, i, h, a, &lo, &up);
    // A candidate counts only if the dual bounds of h's other live rows behind it have admissible
    // origins. Otherwise it is set to infinity, which the update ignores.
    if (std::isinf(lo) || !prslv_imp_ylo_derivable(ctx, i, h, a)) lo = -prslv_imp_inf;
    if (std::isinf(up) || !prslv_imp_yup_derivable(ctx, i, h, a)) up = prslv_imp_inf;
    if (std::isinf(lo) && std::isinf(up)) return PRSLV_OK;
    return prslv_imp_update_ybounds(ctx, i, lo, h, 1, up, h, 1);
  }
  return PRSLV_OK;
}

// One registered singleton column j of row i: dominance, implied bounds
// relaxed, dual bounds of the row.
int32_t singleton_col(prslv_improve_ctx *ctx, int32_t i, int32_t j, bool *changed, bool *hasfree)
{
  prslv *p = ctx->p;
  if (p->bkx[j] == BK_FX) {
    sysenv_printf(p->sysenv, "j=%d\n", j);
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "j=%d", j);
  }
  int32_t r = prslv_imp_sgl_dominated(ctx, j);
  if (r) return r;
  // The dominance test resets the column's working bounds and the dual bounds it gave, but leaves
  // it in the row's list. Each caller has to unlink it.
  if (p->bkx[j] == BK_FX) {
    prslv_imp_sgl_unlink(ctx, j);
    return PRSLV_OK;
  }
  if (ctx->stats->status) return PRSLV_OK;
  int32_t bk = p->bkx[j];
  double a = ctx->sgl_val[j];
  if (bk == BK_FR) {
    *hasfree = true;
  } else if (ctx->work->conok[i]) {
    double lo, up;
    prslv_imp_implied_xbounds(ctx, i, j, a, &lo, &up);
    double tolx = prslv_implied_tolx(ctx->settings, p, j);
    // A bound can go when the row enforces it anyway. With blx = 0 and an implied lower bound of
    // 0.5 the key's bound is never the one that binds. The implication must not rest on bounds
    // that this row gave to its other columns.
    bool rl = (bk == BK_LO || bk == BK_RA) && !std::isinf(lo) && lo >= p->blx[j] - tolx &&
              prslv_imp_xlo_noncircular(ctx, i, j, a);
    bool ru = (bk == BK_RA || bk == BK_UP) && !std::isinf(up) && up <= p->bux[j] + tolx &&
              prslv_imp_xup_noncircular(ctx, i, j, a);
    if (rl || ru) {
      int32_t refused = 0;
      r = prslv_relaxcolbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, j, 1, &i, &a,
                              rl ? 1 : 0, ru ? 1 : 0, &refused);
      if (r) return r;
      if (ctx->stats->status == 0 && !refused) {
        if (rl) prslv_imp_drop_wxlo(ctx, j);
        if (ru) prslv_imp_drop_wxup(ctx, j);
        *changed = true;
      }
    }
  }
  // This comes after the relaxation because a column that lost a bound constrains the dual of the
  // row more tightly. One that is now free pins it from both sides: cost 6 and coefficient 2 give
  // y_i = 3.
  if (p->bkx[j] != BK_FX && ctx->work->varok[j] && ctx->sgl_row[j] == i)
    prslv_imp_dual_from_singleton(ctx, i, j, ctx->sgl_val[j]);
  return PRSLV_OK;
}

// Singleton column g of row i whose cost matches the row's activity is
// folded into the row.
int32_t merge_into_row(prslv_improve_ctx *ctx, int32_t i, int32_t g, bool *changed)
{
  prslv *p = ctx->p;
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i), cv = prslv_col_entries(p, g);
  int32_t r =
      prslv_mergeconvardup(__FILE__, __LINE__, ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i,
                           g, ctx->sgl_val[g], rv.n, rv.idx, rv.val, cv.n, cv.idx, cv.val);
  if (r || ctx->stats->status) return r;
  SYSENV_ASSERT(p->sysenv, p->bkx[g] == BK_FX);
  prslv_imp_sgl_unlink(ctx, g);
  prslv_imp_forget_col(ctx, g);
  *changed = true;
  return PRSLV_OK;
}

// Dual bounds of row i that cross: no dual value fits, and a singleton
// column behind one of them gives the ray. The column moves the way its
// dual constraint forbids (for the upper bound from h: up when a_h >= 0),
// and the other bound's origin (the row's own key or a singleton column)
// absorbs the change of the row's activity. Crossings from other origins
// are left alone.
int32_t crossing_duals(prslv_improve_ctx *ctx, int32_t i)
{
  const prslv_work *w = ctx->work;
  int32_t g = ctx->ylo_src[i], h = ctx->yup_src[i];
  // Example: h has cost 2, coefficient 1 and no upper bound, so y_i <= 2, while the key of a BK_LO
  // row with cc_i = -3 needs y_i >= 3. Raising x_h by 1 raises the activity by 1, and the
  // objective changes by 2 - 3 = -1, a descending ray. If that test fails, the column behind the
  // lower bound is tried the opposite way.
  if (prslv_imp_iscol(ctx, h) && w->varnz[h] == 1 && ctx->sgl_row[h] == i) {
    double dir = ctx->sgl_val[h] >= 0.0 ? 1.0 : -1.0;
    if (prslv_imp_ray_ok(ctx, h, dir)) return prslv_imp_dual_infeasible(ctx, h, dir);
  }
  if (prslv_imp_iscol(ctx, g) && w->varnz[g] == 1 && ctx->sgl_row[g] == i) {
    double dir = ctx->sgl_val[g] >= 0.0 ? -1.0 : 1.0;
    if (prslv_imp_ray_ok(ctx, g, dir)) return prslv_imp_dual_infeasible(ctx, g, dir);
  }
  return PRSLV_OK;
}

// Duplicates through the row's dual bounds, then the row made an
// equality where a column's dual bound fixes its sign.
int32_t dual_duplicates(prslv_improve_ctx *ctx, int32_t i, bool *changed)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  const prslv_work *w = ctx->work;
  int32_t g = ctx->ylo_src[i], h = ctx->yup_src[i], none = prslv_imp_none(ctx);
  double t = ctx->tols;
  // Bounds that cross by no more than the tolerance count as meeting and go on to the duplicate
  // tests.
  if (ctx->ylo[i] > ctx->yup[i] + t) return crossing_duals(ctx, i);
  int32_t r = PRSLV_OK;
  if (prslv_imp_iscol(ctx, g) && prslv_imp_iscol(ctx, h)) {
    // Fixing a column clears the dual bounds it gave, so a fixed column still found as origin
    // means the bookkeeping is broken.
    if (p->bkx[g] == BK_FX) sysenv_fatal(env, __FILE__, __LINE__, "i=%d j=%d", i, g);
    SYSENV_ASSERT(env, p->bkx[h] != BK_FX);
    // Two singletons of the same row with equal ratios of cost to coefficient ask for the same
    // dual value, so one can stand for both. With coefficients 2 and 6 the factor is 3, as 2 x_g +
    // 6 x_h = 2 (x_g + 3 x_h).
    if (g != h && w->varnz[g] == 1 && w->varnz[h] == 1 && p->bkx[g] != BK_FR &&
        p->bkx[h] != BK_FR && ctx->sgl_row[g] == i && ctx->sgl_row[h] == i &&
        prslv_ratio_eq(p, ctx->settings, p->cx[g], ctx->sgl_val[g], p->cx[h], ctx->sgl_val[h])) {
      double ag = ctx->sgl_val[g], ah = ctx->sgl_val[h];
      r = prslv_mergedupcols(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, g, h, ah / ag);
      if (r || ctx->stats->status) return r;
      // The row's activity still holds both columns with their working bounds from before the
      // merge. These must come out before the bounds are reset, and then only g goes back in.
      prslv_imp_act_remove(ctx, i, g, ag);
      prslv_imp_act_remove(ctx, i, h, ah);
      SYSENV_ASSERT(env, p->bkx[g] != BK_FX && p->bkx[h] == BK_FX);
      prslv_imp_sgl_unlink(ctx, g);
      prslv_imp_sgl_unlink(ctx, h);
      // The coefficient is read again from the matrix, and the link is rebuilt from it instead of
      // from the value saved before the merge.
      int32_t row = 0;
      double v = 0.0;
      prslv_col_first_active(p, g, &row, &v);
      SYSENV_ASSERT(env, row == i);
      prslv_imp_sgl_link(ctx, i, g, v);
      prslv_imp_reset_wxbounds(ctx, g);
      prslv_imp_reset_wxbounds(ctx, h);
      prslv_imp_act_add(ctx, i, g, v);
      // Column h is fixed now and must not stay behind as an origin.
      ctx->ylo_src[i] = ctx->yup_src[i] = g;
      *changed = true;
    }
  } else if (prslv_imp_iscol(ctx, g)) {
    bool skip = h == none || (ctx->yup[i] < ctx->ylo[i] - t && w->varnz[g] > 1) ||
                w->varnz[g] != 1 || ctx->sgl_row[g] != i;
    // The column matches the row's activity when cx_g = -cc_i a_g. With cc_i = 3 and a_g = 2 that
    // is a cost of -6, where both sides ask for the same dual value, -3.
    if (!skip && prslv_ratio_eq(p, ctx->settings, p->cc[i], -1.0, p->cx[g], ctx->sgl_val[g]))
      r = merge_into_row(ctx, i, g, changed);
  } else if (g != none) {
    // A bound of row i may come from a column or from the key of row i itself. The key of a
    // different row is an internal error.
    if (g != ctx->numvar + i)
      sysenv_fatal(env, __FILE__, __LINE__, "numcon=%d i=%d k=%d", ctx->numcon, i, g - ctx->numvar);
    if (prslv_imp_iscol(ctx, h)) {
      if (w->varnz[h] == 1 && ctx->sgl_row[h] == i &&
          prslv_ratio_eq(p, ctx->settings, p->cc[i], -1.0, p->cx[h], ctx->sgl_val[h]))
        r = merge_into_row(ctx, i, h, changed);
    }
  }
  if (r || ctx->stats->status || p->bkc[i] == BK_FX || p->bkc[i] == BK_FR) return r;
  int32_t bk = p->bkc[i];
  double room = prslv_imp_row_room(ctx, i);
  // When cc_i + y_i cannot be positive the row may be held at its upper bound: cc_i = 1 and yup_i
  // = -3 give -2. Only a bound that came from a column is used, since one from the row's own key
  // merely restates the row's type.
  if (prslv_imp_iscol(ctx, ctx->yup_src[i]) && (bk == BK_RA || bk == BK_UP) &&
      prslv_imp_nonneg(-(p->cc[i] + ctx->yup[i]), room, t)) {
    r = prslv_imp_con_fix_upper(ctx, i);
    if (r) return r;
  }
  // The key is read again because the step above may have turned the row into an equality.
  bk = p->bkc[i];
  if (bk != BK_FX && bk != BK_FR && prslv_imp_iscol(ctx, ctx->ylo_src[i]) &&
      (bk == BK_LO || bk == BK_RA) && prslv_imp_nonneg(p->cc[i] + ctx->ylo[i], room, t))
    r = prslv_imp_con_fix_lower(ctx, i);
  return r;
}

// For a row that stays: the copied singleton columns once more,
// and the first free one eliminated.
int32_t cleanup(prslv_improve_ctx *ctx, int32_t i, int32_t n, const int32_t *list)
{
  prslv *p = ctx->p;
  int32_t found = -1;
  for (int32_t t = 0; t < n && found < 0 && ctx->stats->status == 0; ++t) {
    int32_t j = list[t];
    // The list is a copy, so columns fixed or unlinked since it was made have to be passed over.
    if (p->bkx[j] == BK_FX || ctx->sgl_row[j] != i) continue;
    int32_t r = prslv_imp_sgl_dominated(ctx, j);
    if (r) return r;
    if (p->bkx[j] == BK_FX) {
      prslv_imp_sgl_unlink(ctx, j);
      continue;
    }
    if (p->bkx[j] == BK_FR && ctx->work->conok[i]) found = j;
  }
  // The elimination stops with a fatal error on a row that is not an equality. The dominance test
  // of a free column in the loop above is one step that can turn the row into one.
  if (found >= 0 && ctx->stats->status == 0 && p->bkc[i] == BK_FX)
    return prslv_imp_free_sgl_eliminate(ctx, found);
  return PRSLV_OK;
}

// The order matters. Feasibility is checked first, then redundant sides and forcing, each of which
// can end the row, and only then do the singleton columns refine its dual bounds. The duplicate
// step comes last because it reads the origins those columns have left.
int32_t examine_general(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  const prslv_work *w = ctx->work;
  int32_t r = prslv_imp_check_row(ctx, i);
  if (r || ctx->stats->status) return r;
  bool changed = false, hasfree = false;
  if (w->conok[i] && p->bkc[i] != BK_FX) {
    r = redundant_bounds(ctx, i, &changed);
    if (r) return r;
  }
  if (ctx->stats->status == 0 && w->conok[i] && p->bkc[i] != BK_FR) {
    r = forcing_row(ctx, i);
    if (r) return r;
  }
  if (ctx->stats->status) return PRSLV_OK;
  // The linked list is copied to scratch space, because handling a column may unlink it and break
  // a walk along sgl_next.
  prslv_scratch<int32_t> list(p->bufenv1, p->numvar);
  if (!list.ok()) return PRSLV_SPACE;
  int32_t n = 0;
  if (p->bkc[i] != BK_FR) {
    if (w->conz[i] == ctx->sgl_cnt[i] + 1) {
      r = dual_from_lone_col(ctx, i);
      if (r) return r;
    }
    for (int32_t j = ctx->sgl_head[i]; j != ctx->sgl_none; j = ctx->sgl_next[j]) list[n++] = j;
    for (int32_t t = 0; t < n && ctx->stats->status == 0 && p->bkc[i] != BK_FR; ++t) {
      if (ctx->sgl_row[list[t]] != i) continue;
      r = singleton_col(ctx, i, list[t], &changed, &hasfree);
      if (r) return r;
    }
    if (ctx->stats->status == 0 && p->bkc[i] != BK_FR) {
      r = dual_duplicates(ctx, i, &changed);
      if (r) return r;
    }
  }
  if (ctx->stats->status) return PRSLV_OK;
  // The row has gone, so a column that met it and one other live row is now a singleton there and
  // has to be registered.
  if (p->bkc[i] == BK_FR) {
    prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
    for (int32_t q = 0; q < rv.n && ctx->stats->status == 0; ++q) {
      int32_t k = rv.idx[q];
      if (p->bkx[k] != BK_FX && w->varnz[k] == 1 && w->varok[k]) prslv_imp_take_singleton(ctx, k);
    }
    return PRSLV_OK;
  }
  if (n > 0 && (changed || hasfree)) return cleanup(ctx, i, n, list.get());
  return PRSLV_OK;
}

// An equality doubleton whose one registered column h goes.
int32_t equality_doubleton(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  // The caller made sure that the row has two live columns and one registered singleton, so the
  // head of the list is that column.
  int32_t h = ctx->sgl_head[i];
  double a = ctx->sgl_val[h];
  if (prslv_imp_sgl_implied_free(ctx, h)) {
    if (p->bkx[h] != BK_FR) {
      // The old key is kept in bk because relaxing changes bkx, and the working bounds to drop are
      // those the column had before. If the relaxation is refused, the row stays as it is.
      int32_t refused = 0, bk = p->bkx[h];
      int32_t r =
          prslv_relaxcolbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, h, 1, &i, &a,
                              prslv_haslower(bk) ? 1 : 0, prslv_hasupper(bk) ? 1 : 0, &refused);
      if (r || ctx->stats->status || refused) return r;
      if (prslv_haslower(bk)) prslv_imp_drop_wxlo(ctx, h);
      if (prslv_hasupper(bk)) prslv_imp_drop_wxup(ctx, h);
    }
    return prslv_imp_free_sgl_eliminate(ctx, h);
  }
  int32_t row = 0;
  double v = 0.0;
  prslv_col_first_active(p, h, &row, &v);
  SYSENV_ASSERT(env, row == i);
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
  int32_t m = -1;
  double am = 0.0;
  // With two live entries in the row, the non-fixed column other than h is the partner m.
  for (int32_t q = 0; q < rv.n; ++q)
    if (rv.idx[q] != h && p->bkx[rv.idx[q]] != BK_FX) {
      m = rv.idx[q];
      am = rv.val[q];
    }
  SYSENV_ASSERT(env, m >= 0);
  prslv_entries cm = prslv_col_entries(p, m);
  int32_t refused = 0;
  // The equality gives x_h = (b - am x_m) / a, which turns limits on h into limits on m. For 2 x_m
  // + x_h = 4 with 0 <= x_h <= 2, m has to lie in [1, 2].
  int32_t r = prslv_doubletonsubst(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i, m, h, am,
                                   a, cm.n, cm.idx, cm.val, &refused);
  if (r || ctx->stats->status || refused) return r;
  SYSENV_ASSERT(env, p->bkc[i] == BK_FR && p->bkx[h] == BK_FX);
  zero_duals(ctx, i);
  // No activity needs correcting for h, since its only live row was this one.
  prslv_imp_sgl_unlink(ctx, h);
  prslv_imp_reset_wxbounds(ctx, h);
  // The tighter range can leave m fixed. Its share then leaves the activities of the live rows,
  // which are queued to be looked at again.
  if (p->bkx[m] == BK_FX) {
    prslv_entries c = prslv_col_entries(p, m);
    for (int32_t q = 0; q < c.n; ++q)
      if (p->bkc[c.idx[q]] != BK_FR) {
        prslv_imp_act_remove(ctx, c.idx[q], m, c.val[q]);
        prslv_imp_queue_row(ctx, c.idx[q]);
      }
    prslv_imp_sgl_unlink(ctx, m);
    prslv_imp_reset_wxbounds(ctx, m);
    return PRSLV_OK;
  }
  rebound_col(ctx, m, i);
  if (ctx->work->varnz[m] == 1 && ctx->work->varok[m] && ctx->sgl_row[m] == ctx->numcon)
    prslv_imp_take_singleton(ctx, m);
  return PRSLV_OK;
}

}  // namespace

// Puts j at the head of row i's doubly linked list in constant time. It neither checks for an
// existing link nor queues the row, so j must be unlinked beforehand.
void prslv_imp_sgl_link(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  ctx->sgl_cnt[i] += 1;
  ctx->sgl_row[j] = i;
  ctx->sgl_val[j] = a;
  ctx->sgl_prev[j] = ctx->sgl_none;
  ctx->sgl_next[j] = ctx->sgl_head[i];
  if (ctx->sgl_head[i] != ctx->sgl_none) ctx->sgl_prev[ctx->sgl_head[i]] = j;
  ctx->sgl_head[i] = j;
}

// A singleton may carry only its own bounds or bounds implied by its one row. Bounds left by other
// rows must be reset first, as prslv_imp_take_singleton does, or the assertions fail.
void prslv_imp_sgl_register(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  sysenvt *env = ctx->p->sysenv;
  SYSENV_ASSERT(env, ctx->wxlo_src[j] == i || ctx->wxlo_src[j] == ctx->numcon);
  SYSENV_ASSERT(env, ctx->wxup_src[j] == i || ctx->wxup_src[j] == ctx->numcon);
  SYSENV_ASSERT(env, ctx->sgl_row[j] == ctx->numcon);
  prslv_imp_sgl_link(ctx, i, j, a);
  prslv_imp_queue_row(ctx, i);
}

// Calling this twice is harmless: sgl_row equal to numcon means unlinked and returns at once. When
// j has no predecessor, the head of the row's list moves on to its successor.
void prslv_imp_sgl_unlink(prslv_improve_ctx *ctx, int32_t j)
{
  int32_t i = ctx->sgl_row[j];
  if (i == ctx->numcon) return;
  ctx->sgl_cnt[i] -= 1;
  int32_t prev = ctx->sgl_prev[j], next = ctx->sgl_next[j];
  if (prev != ctx->sgl_none)
    ctx->sgl_next[prev] = next;
  else
    ctx->sgl_head[i] = next;
  if (next != ctx->sgl_none) ctx->sgl_prev[next] = prev;
  ctx->sgl_row[j] = ctx->numcon;
  ctx->sgl_val[j] = 0.0;
  ctx->sgl_next[j] = ctx->sgl_prev[j] = ctx->sgl_none;
}

// Makes a column with one live entry a registered singleton of that row, or just queues the row if
// it is linked already. Working bounds from other rows are replaced first, since registration
// asserts that none are left.
void prslv_imp_take_singleton(prslv_improve_ctx *ctx, int32_t j)
{
  prslv *p = ctx->p;
  int32_t i = 0;
  double a = 0.0;
  prslv_col_first_active(p, j, &i, &a);
  SYSENV_ASSERT(p->sysenv, i >= 0 && i < p->numcon);
  // Working bounds implied by rows that have left no longer hold.
  int32_t ls = ctx->wxlo_src[j], us = ctx->wxup_src[j];
  double lo = ctx->wxlo[j], up = ctx->wxup[j];
  if (ls != ctx->numcon && ls != i) lo = prslv_imp_keylo(p->bkx[j], p->blx[j]);
  if (us != ctx->numcon && us != i) up = prslv_imp_keyup(p->bkx[j], p->bux[j]);
  // Stale origins count even where the numbers agree, for example an implied 0 and a key bound of
  // 0, because the origin still has to be changed to the column itself.
  if (lo != ctx->wxlo[j] || up != ctx->wxup[j] || (ls != ctx->numcon && ls != i) ||
      (us != ctx->numcon && us != i)) {
    prslv_imp_set_wxbounds(ctx, j, lo, up);
    if (ls != i) ctx->wxlo_src[j] = ctx->numcon;
    if (us != i) ctx->wxup_src[j] = ctx->numcon;
  }
  prslv_imp_dual_from_singleton(ctx, i, j, a);
  if (ctx->sgl_row[j] == ctx->numcon)
    prslv_imp_sgl_register(ctx, i, j, a);
  else
    prslv_imp_queue_row(ctx, i);
}

// Compares each side of the row with the far end of its activity range. With blc = 5 and a largest
// activity of 3 the violation is 2. Up to tol_primal_perturbation the side is shifted, and beyond
// that the row is certified infeasible, but only if the range rests on the columns' own bounds.
// Otherwise that side is left alone.
int32_t prslv_imp_check_row(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  if (!ctx->work->conok[i] || p->bkc[i] == BK_FR) return PRSLV_OK;
  double tolx = ctx->settings->tolx, tp = ctx->settings->tol_primal_perturbation;
  prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
  int32_t r = PRSLV_OK;
  if (prslv_haslower(p->bkc[i]) && ctx->wmaxninf[i] == 0) {
    double v = p->blc[i] - ctx->wactmax[i];
    if (v > tolx) {
      if (v <= tp)
        r = prslv_perturbcon(__FILE__, __LINE__, ctx->settings, p, ctx->sol, ctx->stats, ctx->work,
                             i, -v);
      else if (all_own_bounds(ctx, i, false))
        r = prslv_certrowinfeas(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, 1, rv.n, rv.idx,
                                rv.val, i);
      if (r) return r;
    }
  }
  if (ctx->stats->status || !prslv_hasupper(p->bkc[i]) || ctx->wminninf[i] != 0) return r;
  double v = ctx->wactmin[i] - p->buc[i];
  if (v > tolx) {
    if (v <= tp)
      r = prslv_perturbcon(__FILE__, __LINE__, ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i,
                           v);
    else if (all_own_bounds(ctx, i, true))
      r = prslv_certrowinfeas(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, 0, rv.n, rv.idx,
                              rv.val, i);
  }
  return r;
}

bool prslv_imp_xlo_noncircular(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  // For a > 0 the lower bound on x_j comes from the largest activity of the other columns: 2 x_j +
  // x_k >= 6 with x_k <= 2 gives x_j >= 2. So the origins that enter the maximum are tested, and
  // for a < 0 those that enter the minimum.
  return !uses_own(ctx, i, j, !(a > 0.0));
}

bool prslv_imp_xup_noncircular(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  return !uses_own(ctx, i, j, a >= 0.0);
}

// True when neither bound of the column is needed: each is either absent or implied by the
// column's row without circular reasoning. The column must have a single live entry, since only
// the first active one is read.
bool prslv_imp_sgl_implied_free(const prslv_improve_ctx *ctx, int32_t j)
{
  const prslv *p = ctx->p;
  if (!ctx->work->varok[j]) return false;
  int32_t bk = p->bkx[j];
  if (bk == BK_FR) return true;
  int32_t i = 0;
  double a = 0.0, lo, up;
  prslv_col_first_active(p, j, &i, &a);
  prslv_imp_implied_xbounds(ctx, i, j, a, &lo, &up);
  double tolx = prslv_implied_tolx(ctx->settings, p, j);
  bool lok = !prslv_haslower(bk) ||
             (!std::isinf(lo) && lo >= p->blx[j] - tolx && prslv_imp_xlo_noncircular(ctx, i, j, a));
  bool uok = !prslv_hasupper(bk) ||
             (!std::isinf(up) && up <= p->bux[j] + tolx && prslv_imp_xup_noncircular(ctx, i, j, a));
  return lok && uok;
}

// Uses the equality row of a free singleton to remove both the row and the column. A refused
// substitution returns before any of the stage's own data is changed.
int32_t prslv_imp_free_sgl_eliminate(prslv_improve_ctx *ctx, int32_t j)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  prslv_work *w = ctx->work;
  int32_t g = ctx->sgl_row[j];
  SYSENV_ASSERT(env, g >= 0 && g < ctx->numcon);
  if (p->bkc[g] != BK_FX) {
    double xc = ctx->sol && ctx->sol->itrwanted && ctx->sol->xc ? ctx->sol->xc[g] : 0.0;
    optdat_printbound(env, "xc", static_cast<uint32_t>(g), xc, static_cast<uint32_t>(p->bkc[g]),
                      p->blc[g], p->buc[g]);
    sysenv_printf(env, "i=%d\n", g);
    sysenv_printf(env, "y_lo_idx=%d y_up_idx=%d\n", ctx->ylo_src[g], ctx->yup_src[g]);
    sysenv_printf(env, "y_lo=%e y_up=%e\n", ctx->ylo[g], ctx->yup[g]);
    sysenv_fatal(env, __FILE__, __LINE__, "i=%d", g);
  }
  prslv_entries rv = prslv_vec_entries(ctx->acolt, g), cv = prslv_col_entries(p, j);
  int32_t refused = 0;
  int32_t r = prslv_substfreecol(ctx->settings, p, ctx->sol, ctx->stats, w->conz, w->varnz, g, j,
                                 rv.n, rv.idx, rv.val, cv.n, cv.idx, cv.val, &refused);
  if (r || refused || ctx->stats->status) return r;
  SYSENV_ASSERT(env, p->bkc[g] == BK_FR && p->bkx[j] == BK_FX);
  prslv_imp_sgl_unlink(ctx, j);
  prslv_imp_reset_wxbounds(ctx, j);
  zero_duals(ctx, g);
  // All counts are lowered before any column is handled, so the second loop decides on final
  // numbers. A column that met row g and one other row drops from 2 to 1 and becomes a singleton,
  // and one that met only row g drops to 0.
  for (int32_t q = 0; q < rv.n; ++q)
    if (p->bkx[rv.idx[q]] != BK_FX) w->varnz[rv.idx[q]] -= 1;
  for (int32_t q = 0; q < rv.n && ctx->stats->status == 0; ++q) {
    int32_t k = rv.idx[q];
    if (p->bkx[k] == BK_FX || !w->varok[k]) continue;
    if (w->varnz[k] == 1) {
      prslv_imp_take_singleton(ctx, k);
    } else if (w->varnz[k] == 0) {
      // The column may have been registered under row g, so its link goes before it is treated as
      // empty.
      prslv_imp_sgl_unlink(ctx, k);
      r = prslv_empty_var(ctx->settings, p, ctx->sol, ctx->stats, w, k);
      if (r) return r;
      if (p->bkx[k] == BK_FX) prslv_imp_reset_wxbounds(ctx, k);
    }
  }
  return PRSLV_OK;
}

int32_t prslv_imp_examine_row(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  const prslv_work *w = ctx->work;
  if (p->bkc[i] == BK_FR || w->conz[i] == 0) return PRSLV_OK;
  if (w->conok[i] && w->conz[i] == 1) return examine_singleton_con(ctx, i);
  // When all live columns of the row are registered singletons, no other row shares them and the
  // row can be solved by itself. It is checked for feasibility first.
  if (w->conok[i] && w->conz[i] == ctx->sgl_cnt[i]) {
    int32_t r = prslv_imp_check_row(ctx, i);
    if (r || ctx->stats->status || p->bkc[i] == BK_FR) return r;
    prslv_entries rv = prslv_vec_entries(ctx->acolt, i);
    return prslv_solvecon(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, i, rv.n, rv.idx,
                          rv.val);
  }
  int32_t r = examine_general(ctx, i);
  if (r || ctx->stats->status) return r;
  // This is tested only after the general examination, which may have made the row an equality or
  // reduced it to two live columns.
  if (w->conok[i] && p->bkc[i] == BK_FX && w->conz[i] == 2 && ctx->sgl_cnt[i] == 1)
    return equality_doubleton(ctx, i);
  return PRSLV_OK;
}

// Rows are drained first, then columns, and the outer loop repeats because either step can refill
// both queues. A nonzero status ends the loop with PRSLV_OK: the verdict is in stats->status,
// while the return value carries only failures.
int32_t prslv_imp_propagate(prslv_improve_ctx *ctx)
{
  sysenvt *env = ctx->p->sysenv;
  if (ctx->stats->status) return PRSLV_OK;
  while (!prslv_impqueue_empty(&ctx->rowq) || !prslv_impqueue_empty(&ctx->colq)) {
    while (!prslv_impqueue_empty(&ctx->rowq)) {
      int32_t r = prslv_imp_examine_row(ctx, prslv_impqueue_pop(env, &ctx->rowq));
      if (r) return r;
      if (ctx->stats->status) return PRSLV_OK;
    }
    while (!prslv_impqueue_empty(&ctx->colq)) {
      int32_t r = prslv_imp_examine_col(ctx, prslv_impqueue_pop(env, &ctx->colq));
      if (r) return r;
      if (ctx->stats->status) return PRSLV_OK;
    }
  }
  return PRSLV_OK;
}
