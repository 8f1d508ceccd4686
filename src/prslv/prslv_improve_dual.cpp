// Dual bounds of the bound improvement stage and what they decide about
// columns. Bounds ylo_i <= y_i <= yup_i come from the rows' own keys (a
// BK_LO row needs cc_i + y_i >= 0, a BK_UP row cc_i + y_i <= 0) and from
// the dual constraints of columns (a column without a finite lower bound
// needs s_j <= 0, one without a finite upper bound s_j >= 0, with s_j =
// cx_j - sum_i a_ij y_i). Over them every column has a dual activity range
// [dmin_j, dmax_j]; a column whose reduced cost keeps one sign over it is
// fixed at a bound, one whose reduced cost can only be zero is a forcing
// column, and one whose reduced cost has the wrong sign everywhere proves
// the problem dual infeasible, with a ray as certificate.
//
// A dual bound used as evidence must rest on an admissible origin: the
// row's own key, or a column with exactly one live entry (its dual
// constraint involves that row alone) other than the column under test.
#include <algorithm>
#include <cmath>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_improve_ctx.h"
#include "zolma.h"

namespace {

// Moves the term a c of a dual activity to a v (either may be infinite).
void move_dual(double *sum, int32_t *ninf, double a, double c, double v)
{
  bool ci = std::isinf(c), vi = std::isinf(v);
  if (ci && vi) return;
  if (vi) {
    *sum -= a * c;
    *ninf += 1;
  } else if (ci) {
    *sum += a * v;
    *ninf -= 1;
  } else {
    *sum += a * (v - c);
  }
}

void set_ybound(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin, bool lower)
{
  const prslv *p = ctx->p;
  const spmatt *at = ctx->acolt;
  double c = lower ? ctx->ylo[i] : ctx->yup[i];
  if (std::isinf(v)) origin = prslv_imp_none(ctx);
  for (int64_t q = at->begin[i]; q < at->end[i]; ++q) {
    int32_t j = at->index[q];
    if (p->bkx[j] == BK_FX) continue;
    double a = at->value[q];
    // ylo enters dmin for a >= 0 and dmax for a < 0; yup the other way.
    bool tomin = (a >= 0.0) == lower;
    if (tomin)
      move_dual(&ctx->dmin[j], &ctx->dminninf[j], a, c, v);
    else
      move_dual(&ctx->dmax[j], &ctx->dmaxninf[j], a, c, v);
    prslv_imp_queue_col(ctx, j);
  }
  if (lower) {
    ctx->ylo[i] = v;
    ctx->ylo_src[i] = origin;
  } else {
    ctx->yup[i] = v;
    ctx->yup_src[i] = origin;
  }
}

// Admissible origin g of a dual bound of row i for a test on column j.
bool admissible(const prslv_improve_ctx *ctx, int32_t i, int32_t g, int32_t j)
{
  if (g == j) return false;
  if (prslv_imp_iscol(ctx, g)) return ctx->work->varnz[g] == 1;
  return g == ctx->numvar + i;
}

bool own_key(const prslv_improve_ctx *ctx, int32_t g, int32_t i) { return g == ctx->numvar + i; }

// The origin of the bound of row i that enters dmin_j (min) or dmax_j for
// coefficient a.
int32_t entering_origin(const prslv_improve_ctx *ctx, int32_t i, double a, bool min)
{
  bool lower = (a >= 0.0) == min;
  return lower ? ctx->ylo_src[i] : ctx->yup_src[i];
}

// Every live row of j passes test(row, origin of the bound entering the
// chosen dual activity).
template <class Test>
bool all_rows(const prslv_improve_ctx *ctx, int32_t j, bool min, Test test)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    if (!test(i, entering_origin(ctx, i, a->value[q], min))) return false;
  }
  return true;
}

bool sources_ok(const prslv_improve_ctx *ctx, int32_t j, bool min)
{
  return all_rows(ctx, j, min, [&](int32_t i, int32_t g) { return admissible(ctx, i, g, j); });
}

// A forcing column frees every live row it meets; a row with semidefinite
// terms cannot go, since its undo knows only the linear part of the activity.
bool sources_own(const prslv_improve_ctx *ctx, int32_t j, bool min)
{
  return all_rows(ctx, j, min,
                  [&](int32_t i, int32_t g) { return ctx->work->conok[i] && own_key(ctx, g, i); });
}

// Walks the other live rows k of column j and tests the origin of the
// bound of row k that enters the dual activity (min or max).
bool others_ok(const prslv_improve_ctx *ctx, int32_t i, int32_t j, bool min)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t k = a->index[q];
    if (k == i || p->bkc[k] == BK_FR) continue;
    int32_t g = entering_origin(ctx, k, a->value[q], min);
    if (g == prslv_imp_none(ctx)) continue;
    if (!admissible(ctx, k, g, j)) return false;
  }
  return true;
}

// Drops the own-key dual bounds of a row that has just become an equality.
void drop_own_bounds(prslv_improve_ctx *ctx, int32_t i)
{
  if (own_key(ctx, ctx->ylo_src[i], i)) prslv_imp_set_ylo(ctx, i, -prslv_imp_inf, 0);
  if (own_key(ctx, ctx->yup_src[i], i)) prslv_imp_set_yup(ctx, i, prslv_imp_inf, 0);
}

int32_t fix_col(prslv_improve_ctx *ctx, int32_t j, bool lower)
{
  prslv *p = ctx->p;
  SYSENV_ASSERT(p->sysenv, lower ? prslv_haslower(p->bkx[j]) : prslv_hasupper(p->bkx[j]));
  if (prslv_keptvarbasic(ctx->settings, ctx->sol, j)) return PRSLV_OK;
  const spmatt *a = p->a;
  bool wassgl = ctx->work->varnz[j] == 1;
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  int32_t r =
      prslv_fixcolbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, PRSLV_DUMP_DOMINATED, j,
                        n, a->index + a->begin[j], a->value + a->begin[j], lower ? 1 : 0, 0);
  if (p->bkx[j] == BK_FX) {
    if (wassgl) prslv_imp_sgl_unlink(ctx, j);
    prslv_imp_forget_col(ctx, j);
  }
  return r;
}

// One side of prslv_imp_update_ybounds; changed is set when the bound moved.
int32_t update_side(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin, int32_t check,
                    bool lower, bool *changed)
{
  const prslv *p = ctx->p;
  double t = ctx->tols;
  if (std::isinf(v)) return PRSLV_OK;
  int32_t g = lower ? ctx->ylo_src[i] : ctx->yup_src[i];
  double cur = lower ? ctx->ylo[i] : ctx->yup[i];
  auto apply = [&]() {
    if (lower)
      prslv_imp_set_ylo(ctx, i, v, origin);
    else
      prslv_imp_set_yup(ctx, i, v, origin);
    *changed = true;
  };
  if (g == prslv_imp_none(ctx) || (lower ? v > cur : v < cur)) {
    apply();
    return PRSLV_OK;
  }
  if (!check) return PRSLV_OK;
  int32_t r = PRSLV_OK;
  if (g >= ctx->numvar) {
    double room = prslv_imp_row_room(ctx, i);
    if (lower && prslv_haslower(p->bkc[i]) && p->bkc[i] != BK_FX &&
        prslv_imp_nonneg(p->cc[i] + v, room, t)) {
      r = prslv_imp_con_fix_lower(ctx, i);
      if (!r && p->bkc[i] == BK_FX) apply();
    } else if (!lower && prslv_hasupper(p->bkc[i]) && p->bkc[i] != BK_FX &&
               prslv_imp_nonneg(-(p->cc[i] + v), room, t)) {
      r = prslv_imp_con_fix_upper(ctx, i);
      if (!r && p->bkc[i] == BK_FX) apply();
    }
    return r;
  }
  if (!prslv_imp_iscol(ctx, g) || ctx->work->varnz[g] != 1) return PRSLV_OK;
  double h = ctx->sgl_val[g], s = p->cx[g] - h * v, room = prslv_imp_col_room(ctx, g);
  int32_t bk = p->bkx[g];
  // For the lower candidate h <= 0 keeps the column at its lower bound, for
  // the upper candidate h >= 0.
  bool atlow = lower ? h <= 0.0 : h >= 0.0;
  if (atlow && prslv_haslower(bk) && prslv_imp_nonneg(s, room, t))
    r = prslv_imp_fix_lower(ctx, g);
  else if (!atlow && prslv_hasupper(bk) && prslv_imp_nonneg(-s, room, t))
    r = prslv_imp_fix_upper(ctx, g);
  else
    return PRSLV_OK;
  if (!r && p->bkx[g] == BK_FX) apply();
  return r;
}

}  // namespace

void prslv_imp_set_ylo(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin)
{
  set_ybound(ctx, i, v, origin, true);
}

void prslv_imp_set_yup(prslv_improve_ctx *ctx, int32_t i, double v, int32_t origin)
{
  set_ybound(ctx, i, v, origin, false);
}

double prslv_imp_col_room(const prslv_improve_ctx *ctx, int32_t j)
{
  const prslv *p = ctx->p;
  double lo = std::max(prslv_imp_keylo(p->bkx[j], p->blx[j]), ctx->wxlo[j]);
  double up = std::min(prslv_imp_keyup(p->bkx[j], p->bux[j]), ctx->wxup[j]);
  return std::max(up - lo, 0.0);
}

double prslv_imp_row_room(const prslv_improve_ctx *ctx, int32_t i)
{
  const prslv *p = ctx->p;
  double lo = prslv_imp_keylo(p->bkc[i], p->blc[i]), up = prslv_imp_keyup(p->bkc[i], p->buc[i]);
  if (ctx->wminninf[i] == 0) lo = std::max(lo, ctx->wactmin[i]);
  if (ctx->wmaxninf[i] == 0) up = std::min(up, ctx->wactmax[i]);
  return std::max(up - lo, 0.0);
}

void prslv_imp_dual_from_singleton(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  const prslv *p = ctx->p;
  if (a == 0.0) return;
  double c = p->cx[j], d = c / a;
  int32_t none = prslv_imp_none(ctx);
  int32_t bk = p->bkx[j];
  bool nolower = !prslv_haslower(bk) || std::isinf(p->blx[j]);
  bool noupper = !prslv_hasupper(bk) || std::isinf(p->bux[j]);
  if (nolower) {  // a y_i >= c
    if (a >= 0.0) {
      if (ctx->ylo_src[i] == none || (ctx->ylo_src[i] != j && c > ctx->ylo[i] * a))
        prslv_imp_set_ylo(ctx, i, d, j);
    } else if (ctx->yup_src[i] == none || (ctx->yup_src[i] != j && c > ctx->yup[i] * a)) {
      prslv_imp_set_yup(ctx, i, d, j);
    }
  }
  if (noupper) {  // a y_i <= c
    if (a >= 0.0) {
      if (ctx->yup_src[i] == none || (ctx->yup_src[i] != j && c < ctx->yup[i] * a))
        prslv_imp_set_yup(ctx, i, d, j);
    } else if (ctx->ylo_src[i] == none || (ctx->ylo_src[i] != j && c < ctx->ylo[i] * a)) {
      prslv_imp_set_ylo(ctx, i, d, j);
    }
  }
}

int32_t prslv_imp_update_ybounds(prslv_improve_ctx *ctx, int32_t i, double lo, int32_t lo_origin,
                                 int32_t lo_check, double up, int32_t up_origin, int32_t up_check)
{
  bool changed = false;
  int32_t r = update_side(ctx, i, lo, lo_origin, lo_check, true, &changed);
  if (r) return r;
  if (ctx->stats->status == 0 && ctx->p->bkc[i] != BK_FR)
    r = update_side(ctx, i, up, up_origin, up_check, false, &changed);
  if (changed) {
    prslv_imp_queue_row(ctx, i);
    prslv_imp_queue_rowcols(ctx, i);
  }
  return r;
}

void prslv_imp_implied_ybounds(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a,
                               double *lo, double *up)
{
  const prslv *p = ctx->p;
  *lo = -prslv_imp_inf;
  *up = prslv_imp_inf;
  int32_t bk = p->bkx[j];
  if (bk == BK_FX || bk == BK_RA || a == 0.0) return;
  double c = p->cx[j];
  double ylo = ctx->ylo[i], yup = ctx->yup[i];
  // From sum a y >= c (no lower bound) and sum a y <= c (no upper bound),
  // with the other rows' terms at the end of their range that gives the
  // weakest bound.
  auto from = [&](double base, double act, int32_t ninf) {
    if (ninf == 0 && !std::isinf(base)) return base + (c - act) / a;
    if (ninf == 1 && std::isinf(base)) return (c - act) / a;
    return std::nan("");
  };
  double v;
  if (a > 0.0) {
    if (bk != BK_LO && !std::isnan(v = from(yup, ctx->dmax[j], ctx->dmaxninf[j]))) *lo = v;
    if (bk != BK_UP && !std::isnan(v = from(ylo, ctx->dmin[j], ctx->dminninf[j]))) *up = v;
  } else {
    if (bk != BK_UP && !std::isnan(v = from(yup, ctx->dmin[j], ctx->dminninf[j]))) *lo = v;
    if (bk != BK_LO && !std::isnan(v = from(ylo, ctx->dmax[j], ctx->dmaxninf[j]))) *up = v;
  }
}

bool prslv_imp_ylo_derivable(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  return others_ok(ctx, i, j, a < 0.0);
}

bool prslv_imp_yup_derivable(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  return others_ok(ctx, i, j, a >= 0.0);
}

bool prslv_imp_dmin_sources_ok(const prslv_improve_ctx *ctx, int32_t j)
{
  return sources_ok(ctx, j, true);
}

bool prslv_imp_dmax_sources_ok(const prslv_improve_ctx *ctx, int32_t j)
{
  return sources_ok(ctx, j, false);
}

int32_t prslv_imp_con_fix_lower(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  SYSENV_ASSERT(p->sysenv, prslv_haslower(p->bkc[i]) && p->bkc[i] != BK_FX);
  int32_t r = prslv_fixconbound(__FILE__, __LINE__, ctx->settings, p, ctx->sol, ctx->stats,
                                ctx->work, i, 1);
  if (!r && p->bkc[i] == BK_FX) drop_own_bounds(ctx, i);
  return r;
}

int32_t prslv_imp_con_fix_upper(prslv_improve_ctx *ctx, int32_t i)
{
  prslv *p = ctx->p;
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkc[i]) && p->bkc[i] != BK_FX);
  int32_t r = prslv_fixconbound(__FILE__, __LINE__, ctx->settings, p, ctx->sol, ctx->stats,
                                ctx->work, i, 0);
  if (!r && p->bkc[i] == BK_FX) drop_own_bounds(ctx, i);
  return r;
}

int32_t prslv_imp_fix_lower(prslv_improve_ctx *ctx, int32_t j) { return fix_col(ctx, j, true); }

int32_t prslv_imp_fix_upper(prslv_improve_ctx *ctx, int32_t j) { return fix_col(ctx, j, false); }

void prslv_imp_forget_col(prslv_improve_ctx *ctx, int32_t j)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  prslv_imp_set_wxbounds(ctx, j, 0.0, 0.0);
  prslv_imp_reset_wxbounds(ctx, j);
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    if (ctx->ylo_src[i] == j) prslv_imp_set_ylo(ctx, i, -prslv_imp_inf, 0);
    if (ctx->yup_src[i] == j) prslv_imp_set_yup(ctx, i, prslv_imp_inf, 0);
    prslv_imp_queue_row(ctx, i);
  }
}

namespace {

// Working bounds of column k that a row now removed had implied go back to
// k's own bounds, with the activities of k's live rows following.
void refresh_col(prslv_improve_ctx *ctx, int32_t k)
{
  const prslv *p = ctx->p;
  double lo = ctx->wxlo[k], up = ctx->wxup[k];
  int32_t ls = ctx->wxlo_src[k], us = ctx->wxup_src[k];
  bool stale_lo = ls != ctx->numcon && p->bkc[ls] == BK_FR;
  bool stale_up = us != ctx->numcon && p->bkc[us] == BK_FR;
  if (!stale_lo && !stale_up) return;
  if (stale_lo) {
    lo = prslv_imp_keylo(p->bkx[k], p->blx[k]);
    ctx->wxlo_src[k] = ctx->numcon;
  }
  if (stale_up) {
    up = prslv_imp_keyup(p->bkx[k], p->bux[k]);
    ctx->wxup_src[k] = ctx->numcon;
  }
  prslv_imp_set_wxbounds(ctx, k, lo, up);
}

}  // namespace

int32_t prslv_imp_forcing_col(prslv_improve_ctx *ctx, int32_t j, int32_t dir)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  const spmatt *a = p->a, *at = ctx->acolt;
  int32_t m = p->numcon, n = p->numvar;
  prslv_scratch<uint8_t> mark(p->bufenv2, n, true);
  prslv_scratch<int32_t> rows(p->bufenv1, m), cols(p->bufenv1, n);
  if (!mark.ok() || !rows.ok() || !cols.ok()) return PRSLV_SPACE;
  int32_t nr = 0, nc = 0;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    rows[nr++] = i;
    for (int64_t t = at->begin[i]; t < at->end[i]; ++t) {
      int32_t k = at->index[t];
      if (p->bkx[k] == BK_FX || mark[k]) continue;
      SYSENV_ASSERT(env, nc < n);
      mark[k] = 1;
      cols[nc++] = k;
    }
  }
  int32_t r = prslv_forcingvar(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, at, j, dir,
                               ctx->ylo_src, ctx->yup_src);
  if (!r && ctx->stats->status == 0) {
    for (int32_t t = 0; t < nr; ++t) {
      prslv_imp_set_ylo(ctx, rows[t], 0.0, 0);
      prslv_imp_set_yup(ctx, rows[t], 0.0, 0);
      ctx->ylo_src[rows[t]] = ctx->yup_src[rows[t]] = prslv_imp_none(ctx);
    }
    for (int32_t t = 0; t < nc; ++t) {
      int32_t k = cols[t];
      if (k == j || p->bkx[k] == BK_FX || !ctx->work->varok[k]) continue;
      refresh_col(ctx, k);
      if (ctx->work->varnz[k] == 1) {
        if (ctx->sgl_row[k] == ctx->numcon) {
          int32_t i = 0;
          double v = 0.0;
          prslv_col_first_active(p, k, &i, &v);
          prslv_imp_sgl_register(ctx, i, k, v);
        }
      } else {
        prslv_imp_queue_col(ctx, k);
      }
    }
    if (p->bkx[j] == BK_FX) prslv_imp_reset_wxbounds(ctx, j);
  }
  for (int32_t t = 0; t < nc; ++t) mark[cols[t]] = 0;
  return r;
}

bool prslv_imp_ray_ok(const prslv_improve_ctx *ctx, int32_t j, double dir)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    double prod = dir * a->value[q];
    if (prod == 0.0) return false;
    int32_t g = prod > 0.0 ? ctx->ylo_src[i] : ctx->yup_src[i];
    if (!admissible(ctx, i, g, j)) return false;
  }
  return prslv_imp_ray_descends(ctx, j, dir);
}

bool prslv_imp_ray_descends(const prslv_improve_ctx *ctx, int32_t j, double dir)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  // slope is the ray's cost, err the rounding bound of the costs in it.
  double slope = dir * p->cx[j], size = 1.0, err = prslv_costerr(p, j);
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    double v = a->value[q], prod = dir * v;
    if (prod == 0.0) return false;
    int32_t g = prod > 0.0 ? ctx->ylo_src[i] : ctx->yup_src[i];
    if (prslv_imp_iscol(ctx, g)) {
      double xg = -prod / ctx->sgl_val[g];
      slope += p->cx[g] * xg;
      err += std::fabs(xg) * prslv_costerr(p, g);
      size = std::max(size, std::fabs(xg));
    } else {
      slope += p->cc[i] * prod;
    }
  }
  return std::isfinite(slope) && slope < -prslv_dualinfeas_tol(ctx->settings, p) * size - err;
}

int32_t prslv_imp_sgl_dominated(prslv_improve_ctx *ctx, int32_t j)
{
  prslv *p = ctx->p;
  int32_t g = ctx->sgl_row[j];
  double a = ctx->sgl_val[j], c = p->cx[j], t = ctx->tols;
  int32_t none = prslv_imp_none(ctx);
  if (p->bkx[j] == BK_FR) {
    if (p->bkc[g] == BK_FX || a == 0.0) return PRSLV_OK;
    // y_g = c / a. A row that cannot take that dual is dual infeasible: the
    // ray moves x_j so that the row's activity leaves through its free side
    // (down for a BK_UP row, up for a BK_LO row).
    double m = p->cc[g] + c / a, s = a > 0.0 ? 1.0 : -1.0, room = prslv_imp_row_room(ctx, g);
    int32_t r = PRSLV_OK;
    if (m >= -t) {
      if ((p->bkc[g] == BK_LO || p->bkc[g] == BK_RA) && prslv_imp_nonneg(m, room, t))
        r = prslv_imp_con_fix_lower(ctx, g);
      else if (p->bkc[g] == BK_UP && m > t && prslv_imp_ray_ok(ctx, j, -s))
        r = prslv_imp_dual_infeasible(ctx, j, -s);
      if (r) return r;
    }
    if (ctx->stats->status == 0 && p->bkc[g] != BK_FX && m <= t) {
      if ((p->bkc[g] == BK_RA || p->bkc[g] == BK_UP) && prslv_imp_nonneg(-m, room, t))
        r = prslv_imp_con_fix_upper(ctx, g);
      else if (p->bkc[g] == BK_LO && m < -t && prslv_imp_ray_ok(ctx, j, s))
        r = prslv_imp_dual_infeasible(ctx, j, s);
    }
    return r;
  }
  double ylo = ctx->ylo[g], yup = ctx->yup[g];
  if (std::isinf(ylo) && std::isinf(yup)) return PRSLV_OK;
  auto usable = [&](double v, int32_t src) { return !std::isinf(v) && src != none && src != j; };
  bool uplo = usable(ylo, ctx->ylo_src[g]), upup = usable(yup, ctx->yup_src[g]);
  int32_t bk = p->bkx[j];
  bool haslo = prslv_haslower(bk) && !std::isinf(p->blx[j]);
  bool hasup = prslv_hasupper(bk) && !std::isinf(p->bux[j]);
  // The reduced cost c - a y_g over y_g in [ylo, yup]: its least value
  // (with a finite bound behind it) decides the lower bound, its largest
  // the upper one.
  double room = prslv_imp_col_room(ctx, j);
  bool atlower = haslo && ((a >= 0.0 && upup && prslv_imp_nonneg(c - a * yup, room, t)) ||
                           (a < 0.0 && uplo && prslv_imp_nonneg(c - a * ylo, room, t)));
  bool atupper = !atlower && hasup &&
                 ((a >= 0.0 && uplo && prslv_imp_nonneg(a * ylo - c, room, t)) ||
                  (a < 0.0 && upup && prslv_imp_nonneg(a * yup - c, room, t)));
  if (!atlower && !atupper) return PRSLV_OK;
  if (prslv_keptvarbasic(ctx->settings, ctx->sol, j)) return PRSLV_OK;
  const spmatt *am = p->a;
  int32_t n = static_cast<int32_t>(am->end[j] - am->begin[j]);
  int32_t r =
      prslv_fixcolbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, PRSLV_DUMP_DOMINATED, j,
                        n, am->index + am->begin[j], am->value + am->begin[j], atlower ? 1 : 0, 0);
  if (p->bkx[j] == BK_FX) prslv_imp_forget_col(ctx, j);
  return r;
}

int32_t prslv_imp_examine_col(prslv_improve_ctx *ctx, int32_t j)
{
  prslv *p = ctx->p;
  const prslv_work *w = ctx->work;
  if (p->bkx[j] == BK_FX || w->varnz[j] <= 1 || !w->varok[j]) return PRSLV_OK;
  double t = ctx->tols;
  int32_t r = PRSLV_OK;
  if (ctx->dminninf[j] == 0) {
    double rc = p->cx[j] - ctx->dmin[j];  // the largest reduced cost
    if (rc <= t) {
      int32_t bk = p->bkx[j];
      if (bk == BK_UP || bk == BK_RA) {
        if (prslv_imp_nonneg(-rc, prslv_imp_col_room(ctx, j), t) && sources_ok(ctx, j, true))
          r = prslv_imp_fix_upper(ctx, j);
      } else if (rc < -t) {
        if (sources_ok(ctx, j, true) && prslv_imp_ray_descends(ctx, j, 1.0))
          r = prslv_imp_dual_infeasible(ctx, j, 1.0);
      } else if (sources_own(ctx, j, true)) {
        r = prslv_imp_forcing_col(ctx, j, 1);
      }
      if (r) return r;
    }
  }
  if (ctx->stats->status || p->bkx[j] == BK_FX || ctx->dmaxninf[j] != 0) return r;
  double rc = p->cx[j] - ctx->dmax[j];  // the smallest reduced cost
  if (rc < -t) return r;
  int32_t bk = p->bkx[j];
  if (bk == BK_LO || bk == BK_RA) {
    if (prslv_imp_nonneg(rc, prslv_imp_col_room(ctx, j), t) && sources_ok(ctx, j, false))
      r = prslv_imp_fix_lower(ctx, j);
  } else if (rc > t) {
    if (sources_ok(ctx, j, false) && prslv_imp_ray_descends(ctx, j, -1.0))
      r = prslv_imp_dual_infeasible(ctx, j, -1.0);
  } else if (sources_own(ctx, j, false)) {
    r = prslv_imp_forcing_col(ctx, j, 0);
  }
  return r;
}

namespace {

// The first live row of column j whose bound entering the chosen dual
// activity is infinite (fatal when there is none).
void first_infinite(const prslv_improve_ctx *ctx, int32_t j, bool min, int32_t *row, double *coef)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR) continue;
    bool lower = (a->value[q] >= 0.0) == min;
    if (std::isinf(lower ? ctx->ylo[i] : ctx->yup[i])) {
      *row = i;
      *coef = a->value[q];
      return;
    }
  }
  sysenv_fatal(p->sysenv, __FILE__, __LINE__, "j: %d", j);
}

// Every live row of j gets a candidate from j's dual constraint.
int32_t from_all_rows(prslv_improve_ctx *ctx, int32_t j, bool min)
{
  prslv *p = ctx->p;
  const spmatt *a = p->a;
  for (int64_t q = a->begin[j]; q < a->end[j] && ctx->stats->status == 0; ++q) {
    int32_t i = a->index[q];
    if (p->bkc[i] == BK_FR || p->bkx[j] == BK_FX) continue;
    double v = a->value[q];
    double k = (p->cx[j] - (min ? ctx->dmin[j] : ctx->dmax[j])) / v;
    // min: sum a y <= cx gives an upper bound for v > 0 and a lower one for
    // v < 0; max: sum a y >= cx the other way round.
    bool upper = (v > 0.0) == min;
    int32_t r = upper
                    ? prslv_imp_update_ybounds(ctx, i, -prslv_imp_inf, j, 0, ctx->ylo[i] + k, j, 1)
                    : prslv_imp_update_ybounds(ctx, i, ctx->yup[i] + k, j, 1, prslv_imp_inf, j, 0);
    if (r) return r;
  }
  return PRSLV_OK;
}

int32_t from_one_row(prslv_improve_ctx *ctx, int32_t j, bool min, int32_t check)
{
  int32_t i = 0;
  double v = 0.0, lo, up;
  first_infinite(ctx, j, min, &i, &v);
  prslv_imp_implied_ybounds(ctx, i, j, v, &lo, &up);
  if (std::isinf(lo) || !prslv_imp_ylo_derivable(ctx, i, j, v)) lo = -prslv_imp_inf;
  if (std::isinf(up) || !prslv_imp_yup_derivable(ctx, i, j, v)) up = prslv_imp_inf;
  if (std::isinf(lo) && std::isinf(up)) return PRSLV_OK;
  return prslv_imp_update_ybounds(ctx, i, lo, j, check, up, j, check);
}

}  // namespace

int32_t prslv_imp_ybounds_from_cols(prslv_improve_ctx *ctx)
{
  prslv *p = ctx->p;
  const prslv_work *w = ctx->work;
  int32_t r = PRSLV_OK;
  for (int32_t j = 0; j < p->numvar && r == PRSLV_OK && ctx->stats->status == 0; ++j) {
    int32_t bk = p->bkx[j];
    if (bk == BK_FX || bk == BK_RA || !w->varok[j] || w->varnz[j] <= 1) continue;
    if (ctx->dminninf[j] == 0 && (bk == BK_LO || bk == BK_FR) && prslv_imp_dmin_sources_ok(ctx, j))
      r = from_all_rows(ctx, j, true);
    else if (ctx->dminninf[j] == 1)
      r = from_one_row(ctx, j, true, 1);
    if (r || ctx->stats->status || p->bkx[j] == BK_FX) continue;
    if (ctx->dmaxninf[j] == 0 && (p->bkx[j] == BK_UP || p->bkx[j] == BK_FR) &&
        prslv_imp_dmax_sources_ok(ctx, j))
      r = from_all_rows(ctx, j, false);
    else if (ctx->dmaxninf[j] == 1)
      r = from_one_row(ctx, j, false, 0);
  }
  return r;
}

int32_t prslv_imp_dual_infeasible(prslv_improve_ctx *ctx, int32_t j, double dir)
{
  prslv *p = ctx->p;
  sysenvt *env = p->sysenv;
  prslv_sol *sol = ctx->sol;
  const spmatt *a = p->a;
  prslv_printf(ctx->settings, p, 1, "Variable %d makes the problem dual infeasible\n",
               j + ctx->settings->log_index_base);
  int32_t code = prslv_initsol(p, sol);
  if (!code && ctx->stats->status == 0) {
    // The origin of the bound that proved the sign of s_j in row i.
    auto origin = [&](int32_t i, double v) {
      double prod = dir * v;
      if (prod == 0.0) sysenv_fatal(env, __FILE__, __LINE__, "i=%d j=%d", i, j);
      int32_t g = prod > 0.0 ? ctx->ylo_src[i] : ctx->yup_src[i];
      if (prslv_imp_iscol(ctx, g) && ctx->work->varnz[g] != 1)
        sysenv_fatal(env, __FILE__, __LINE__,
                     "Cannot setup dual infeasibility certificate.  i=%d j=%d varnz[%d]=%d "
                     "aip=%e aij=%e\n",
                     i, j, g, ctx->work->varnz[g], ctx->sgl_val[g], v);
      if (!prslv_imp_iscol(ctx, g) && g != ctx->numvar + i)
        sysenv_fatal(env, __FILE__, __LINE__, "i=%d j=%d g=%d", i, j, g);
      return g;
    };
    // Calls f(row, coefficient, origin) for the live entries of column j.
    auto each_entry = [&](auto f) {
      for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
        int32_t i = a->index[q];
        if (p->bkc[i] != BK_FR) f(i, a->value[q], origin(i, a->value[q]));
      }
    };
    if (sol->itrwanted) {
      sol->itrprosta = ZLM_PRO_STA_DUAL_INFEAS;
      sol->itrsolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
      for (int32_t i = 0; i < p->numcon; ++i) sol->skc[i] = prslv_keystatus(p->bkc[i]);
      for (int32_t k = 0; k < p->numvar; ++k) sol->skx[k] = prslv_keystatus(p->bkx[k]);
      sol->xx[j] = dir;
      sol->skx[j] = ZLM_SK_SUPBAS;
      each_entry([&](int32_t i, double v, int32_t g) {
        if (prslv_imp_iscol(ctx, g)) {
          sol->xx[g] = -v * dir / ctx->sgl_val[g];
          sol->skx[g] = ZLM_SK_SUPBAS;
        } else {
          sol->xc[i] = v * dir;
          sol->skc[i] = ZLM_SK_SUPBAS;
        }
      });
    }
    if (sol->baswanted) {
      sol->basprosta = ZLM_PRO_STA_DUAL_INFEAS;
      sol->bassolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
      for (int32_t i = 0; i < p->numcon; ++i) {
        sol->basskc[i] = ZLM_SK_BAS;
        sol->basxc[i] = 0.0;
      }
      for (int32_t k = 0; k < p->numvar; ++k) sol->basskx[k] = prslv_keystatus(p->bkx[k]);
      sol->basxx[j] = dir;
      sol->basskx[j] = ZLM_SK_SUPBAS;
      each_entry([&](int32_t i, double v, int32_t g) {
        if (prslv_imp_iscol(ctx, g)) {
          sol->basskc[i] = prslv_keystatusnb(p->bkc[i]);
          sol->basxx[g] = -v * dir / ctx->sgl_val[g];
          sol->basskx[g] = ZLM_SK_BAS;
        } else {
          sol->basxc[i] = v * dir;
        }
      });
    }
  }
  ctx->stats->status = ZLM_PRO_STA_DUAL_INFEAS;
  return code;
}
