// Operations on the work record of the bound improvement stage: the two
// queues, the working activities over the working variable bounds, the
// bounds a single row implies on one of its variables, and the relaxation
// of a variable bound that a row implies. See prslv_improve_ctx.h.
#include "prslv/prslv_improve_ctx.h"

#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"

// Keeps the queues and the row activity sums consistent while working bounds change. Activities
// are held as a finite part plus a count of infinite terms, so a bound can become finite or
// infinite without the row being summed again. Changes of a bound go through
// prslv_imp_set_wxbounds, which corrects the live rows of the column, whereas
// prslv_imp_reset_wxbounds writes the bounds alone. The value none is both the size of a queue and
// its end mark.
void prslv_impqueue_init(prslv_impqueue *q, int32_t none, int32_t *tofront, int32_t *toback,
                         uint8_t *in)
{
  q->none = none;
  q->front = q->back = none;
  q->tofront = tofront;
  q->toback = toback;
  q->in = in;
  // Only the membership bytes need a starting value; links are written when a member enters and
  // read only while it is queued.
  for (int32_t k = 0; k < none; ++k) in[k] = 0;
}

void prslv_impqueue_push_back(prslv_impqueue *q, int32_t k)
{
  if (q->in[k]) return;
  q->in[k] = 1;
  q->toback[k] = q->none;
  q->tofront[k] = q->back;
  if (q->back == q->none)
    q->front = k;
  else
    q->toback[q->back] = k;
  q->back = k;
}

void prslv_impqueue_push_front(prslv_impqueue *q, int32_t k)
{
  // A member already queued is not moved forward; it keeps its place.
  if (q->in[k]) return;
  q->in[k] = 1;
  q->tofront[k] = q->none;
  q->toback[k] = q->front;
  if (q->front == q->none)
    q->back = k;
  else
    q->tofront[q->front] = k;
  q->front = k;
}

int32_t prslv_impqueue_pop(sysenvt *env, prslv_impqueue *q)
{
  // With none = 5, pushing 2 at the back and 4 at the front makes the pops return 4, 2 and then 5
  // for empty.
  int32_t k = q->front;
  if (k == q->none) return k;
  SYSENV_ASSERT(env, q->in[k] != 0);
  // The byte is cleared on leaving, so k can be queued again while it is being worked on.
  q->in[k] = 0;
  q->front = q->toback[k];
  if (q->front == q->none)
    q->back = q->none;
  else
    q->tofront[q->front] = q->none;
  return k;
}

namespace {

// Adds (sign +1) or takes out (sign -1) the term a v of a sum kept as a
// finite part and a count of infinite terms.
inline void term(double *sum, int32_t *ninf, double a, double v, int32_t sign)
{
  // Infinite terms are counted because adding and later subtracting infinity would turn the sum
  // into NaN.
  if (std::isinf(v))
    *ninf += sign;
  else
    *sum += sign * a * v;
}

void act_update(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a, int32_t sign)
{
  // The terms come from the current working bounds. A removal takes out what was added only if the
  // bounds have not been changed in between without updating the activities.
  double lo = ctx->wxlo[j], up = ctx->wxup[j];
  if (a >= 0.0) {
    term(&ctx->wactmin[i], &ctx->wminninf[i], a, lo, sign);
    term(&ctx->wactmax[i], &ctx->wmaxninf[i], a, up, sign);
  } else {
    // With a = -2 and x in [1, 4] the minimum takes the upper bound, -8, and the maximum the lower
    // one, -2.
    term(&ctx->wactmin[i], &ctx->wminninf[i], a, up, sign);
    term(&ctx->wactmax[i], &ctx->wmaxninf[i], a, lo, sign);
  }
}

// Moves one bound of the sum from old to v (either may be infinite).
inline void move_term(double *sum, int32_t *ninf, double a, double old, double v)
{
  if (old == v) return;
  bool oi = std::isinf(old), vi = std::isinf(v);
  // A move from one infinity to the other leaves one infinite term, so neither sum nor count
  // changes.
  if (oi && vi) return;
  if (oi) {
    *sum += a * v;
    *ninf -= 1;
  } else if (vi) {
    *sum -= a * old;
    *ninf += 1;
  } else {
    *sum += a * (v - old);
  }
}

}  // namespace

void prslv_imp_act_remove(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  act_update(ctx, i, j, a, -1);
}

void prslv_imp_act_add(prslv_improve_ctx *ctx, int32_t i, int32_t j, double a)
{
  act_update(ctx, i, j, a, 1);
}

void prslv_imp_implied_xbounds(const prslv_improve_ctx *ctx, int32_t i, int32_t j, double a,
                               double *lo, double *up)
{
  const prslv *p = ctx->p;
  *lo = -prslv_imp_inf;
  *up = prslv_imp_inf;
  int32_t bk = p->bkc[i];
  // The second test also keeps the divisions below away from zero.
  if (bk == BK_FR || a == 0.0) return;
  // The terms of column j must be contained in the activities of row i, because the formulas below
  // take them out again.
  double l = ctx->wxlo[j], u = ctx->wxup[j];
  bool hl = prslv_haslower(bk), hu = prslv_hasupper(bk);
  double blc = p->blc[i], buc = p->buc[i];
  if (a > 0.0) {
    if (hl) {
      // If x_j supplies the only infinite term, the finite part is already the sum over the other
      // columns. Otherwise a u is part of the sum, and adding u after the division takes it out:
      // with a = 1, u = 4, another term of at most 3 and blc = 6, the result is 6 - 7 + 4 = 3. An
      // infinite term from another column leaves the bound infinite.
      if (std::isinf(u) && ctx->wmaxninf[i] == 1)
        *lo = (blc - ctx->wactmax[i]) / a;
      else if (!std::isinf(u) && ctx->wmaxninf[i] == 0)
        *lo = (blc - ctx->wactmax[i]) / a + u;
    }
    if (hu) {
      if (std::isinf(l) && ctx->wminninf[i] == 1)
        *up = (buc - ctx->wactmin[i]) / a;
      else if (!std::isinf(l) && ctx->wminninf[i] == 0)
        *up = (buc - ctx->wactmin[i]) / a + l;
    }
  } else {
    // Dividing by a negative coefficient turns the inequality, so the row's upper bound now gives
    // the lower bound of x_j. For -2x + y <= 4 with y >= 0 and x <= 10, the minimum is -20 and the
    // result (4 + 20) / -2 + 10 = -2.
    if (hu) {
      if (std::isinf(u) && ctx->wminninf[i] == 1)
        *lo = (buc - ctx->wactmin[i]) / a;
      else if (!std::isinf(u) && ctx->wminninf[i] == 0)
        *lo = (buc - ctx->wactmin[i]) / a + u;
    }
    if (hl) {
      if (std::isinf(l) && ctx->wmaxninf[i] == 1)
        *up = (blc - ctx->wactmax[i]) / a;
      else if (!std::isinf(l) && ctx->wmaxninf[i] == 0)
        *up = (blc - ctx->wactmax[i]) / a + l;
    }
  }
}

void prslv_imp_set_wxbounds(prslv_improve_ctx *ctx, int32_t j, double lo, double up)
{
  const prslv *p = ctx->p;
  const spmatt *a = p->a;
  double ol = ctx->wxlo[j], ou = ctx->wxup[j];
  // Unchanged bounds, equal infinities included, spare the walk over the column.
  if (ol != lo || ou != up) {
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR) continue;
      double v = a->value[q];
      if (v >= 0.0) {
        // With coefficient 3, raising the lower bound from 1 to 2 adds 3 to the minimum; going
        // from minus infinity to 2 adds 6 and lowers the count by one.
        move_term(&ctx->wactmin[i], &ctx->wminninf[i], v, ol, lo);
        move_term(&ctx->wactmax[i], &ctx->wmaxninf[i], v, ou, up);
      } else {
        move_term(&ctx->wactmax[i], &ctx->wmaxninf[i], v, ol, lo);
        move_term(&ctx->wactmin[i], &ctx->wminninf[i], v, ou, up);
      }
    }
  }
  // Stored only after the walk, which needs the old values. The sources are left to the caller.
  ctx->wxlo[j] = lo;
  ctx->wxup[j] = up;
}

double prslv_imp_drop_wxlo(prslv_improve_ctx *ctx, int32_t j)
{
  double old = ctx->wxlo[j];
  prslv_imp_set_wxbounds(ctx, j, -prslv_imp_inf, ctx->wxup[j]);
  // numcon marks that no row stands behind this bound any more.
  ctx->wxlo_src[j] = ctx->numcon;
  return old;
}

double prslv_imp_drop_wxup(prslv_improve_ctx *ctx, int32_t j)
{
  double old = ctx->wxup[j];
  prslv_imp_set_wxbounds(ctx, j, ctx->wxlo[j], prslv_imp_inf);
  ctx->wxup_src[j] = ctx->numcon;
  return old;
}

void prslv_imp_reset_wxbounds(prslv_improve_ctx *ctx, int32_t j)
{
  // The row activities are not touched here, so the terms of j have to be out of them before this
  // call and be added again afterwards.
  const prslv *p = ctx->p;
  ctx->wxlo[j] = prslv_imp_keylo(p->bkx[j], p->blx[j]);
  ctx->wxup[j] = prslv_imp_keyup(p->bkx[j], p->bux[j]);
  ctx->wxlo_src[j] = ctx->numcon;
  ctx->wxup_src[j] = ctx->numcon;
}

namespace {

int32_t relax_side(prslv_improve_ctx *ctx, int32_t j, bool lower, int32_t *done)
{
  prslv *p = ctx->p;
  const spmatt *a = p->a;
  *done = 0;
  // Counts all stored entries of the column, those of removed rows included.
  int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  int32_t refused = 0;
  int32_t r = prslv_relaxcolbound(ctx->settings, p, ctx->sol, ctx->stats, ctx->work, j, n,
                                  a->index + a->begin[j], a->value + a->begin[j], lower ? 1 : 0,
                                  lower ? 0 : 1, &refused);
  // A refusal returns 0 like a success; only done tells the two apart.
  if (r || refused || ctx->stats->status) return r;
  *done = 1;
  // The working bound follows the problem only once the relaxation has gone through. If it stayed
  // finite, the activities would go on using a bound the variable no longer has.
  if (lower)
    prslv_imp_drop_wxlo(ctx, j);
  else
    prslv_imp_drop_wxup(ctx, j);
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_imp_relax_lower(prslv_improve_ctx *ctx, int32_t j, int32_t *done)
{
  return relax_side(ctx, j, true, done);
}

int32_t prslv_imp_relax_upper(prslv_improve_ctx *ctx, int32_t j, int32_t *done)
{
  return relax_side(ctx, j, false, done);
}

void prslv_imp_queue_row(prslv_improve_ctx *ctx, int32_t i)
{
  const prslv_work *w = ctx->work;
  // Rows in which at most one entry lies outside the singleton list go first: 4 entries with 3
  // singleton columns pass as 4 <= 3 + 1.
  if (w->conok[i] && (w->conz[i] == 1 || w->conz[i] <= ctx->sgl_cnt[i] + 1))
    prslv_impqueue_push_front(&ctx->rowq, i);
  else
    prslv_impqueue_push_back(&ctx->rowq, i);
}

void prslv_imp_queue_col(prslv_improve_ctx *ctx, int32_t j)
{
  prslv_impqueue_push_back(&ctx->colq, j);
}

void prslv_imp_queue_rowcols(prslv_improve_ctx *ctx, int32_t i)
{
  // Removed columns may still be stored in the row-wise copy, so each key is checked before
  // queueing.
  const spmatt *at = ctx->acolt;
  for (int64_t q = at->begin[i]; q < at->end[i]; ++q)
    if (ctx->p->bkx[at->index[q]] != BK_FX) prslv_imp_queue_col(ctx, at->index[q]);
}
