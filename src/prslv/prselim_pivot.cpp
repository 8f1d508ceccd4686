// One elimination attempt of the eliminator. The candidate j (taken from
// buckets ordered by the score (w - 1)(varnz_j - 1), w the weight of its
// best row) is substituted out through its pivot row r,
//
//   x_j = (r's activity - sum_{k != j} a_rk x_k) / a_rj,
//
// when j is free or its bounds are implied by its rows, and the fill-in and
// the new values a_ik - a_ij a_rk / a_rj stay within the run's limits. The
// recorder (FREECOLSUBST) changes keys, bounds and costs; this step changes
// the matrix through the entry store and keeps counts, activity bounds and
// queues in step.
#include <algorithm>
#include <cmath>

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/checkcon.h"
#include "prslv/prlogred.h"
#include "prslv/prselim.h"

namespace {

// Moves index v to the front of list (with its value in vals).
void to_front(sysenvt *env, int32_t n, int32_t *list, int32_t v)
{
  int32_t q = 0;
  while (q < n && list[q] != v) ++q;
  SYSENV_ASSERT(env, q < n);
  std::swap(list[0], list[q]);
}

void push_bucket(prselim_run *run, int32_t s, int32_t j)
{
  run->bucket_next[j] = run->bucket_head[s];
  run->bucket_head[s] = j;
}

// The pivot row of column j (list rows with values in dense): the conok row
// with |a| > tolaij of smallest c = w - 1, then largest |a|; -1 for none.
int32_t choose_row(const prselim_run *run, int32_t n, const int32_t *rows, const double *dense,
                   int32_t *cbest)
{
  const prslv *p = run->p;
  int32_t best = -1;
  double amax = 0.0;
  for (int32_t q = 0; q < n; ++q) {
    int32_t i = rows[q];
    double a = std::fabs(dense[i]);
    if (!run->work->conok[i] || !(a > run->settings->tolaij)) continue;
    int32_t c = prselim_weight(p, run->work, i) - 1;
    if (best < 0 || c < *cbest || (c == *cbest && a > amax)) {
      best = i;
      *cbest = c;
      amax = a;
    }
  }
  return best;
}

// Whether the bounds of j are implied by its listed rows (values in dense).
bool implied_free(const prselim_run *run, int32_t j, int32_t n, const int32_t *rows,
                  const double *dense)
{
  const prslv *p = run->p;
  const prslv_work *w = run->work;
  double tolx = prslv_implied_tolx(run->settings, p, j);
  int32_t bkj = p->bkx[j], k = bkj;
  bool jlo = prslv_haslower(bkj), jup = prslv_hasupper(bkj);
  for (int32_t q = 0; q < n && k != BK_FR; ++q) {
    int32_t i = rows[q];
    if (!w->conok[i] || p->bkc[i] == BK_FR || (w->minninf[i] >= 2 && w->maxninf[i] >= 2))
      continue;
    double a = dense[i];
    bool hasL = false, hasU = false;
    double L = 0.0, U = 0.0;
    int32_t bkc = p->bkc[i];
    if (prslv_haslower(bkc) && a != 0.0) {
      double t = (p->blc[i] - w->actmax[i]) / a;
      if (a > 0.0) {
        if (jup && w->maxninf[i] == 0) hasL = true, L = t + p->bux[j];
        if (!jup && w->maxninf[i] == 1) hasL = true, L = t;
      } else {
        if (jlo && w->maxninf[i] == 0) hasU = true, U = t + p->blx[j];
        if (!jlo && w->maxninf[i] == 1) hasU = true, U = t;
      }
    }
    if (prslv_hasupper(bkc) && a != 0.0) {
      double t = (p->buc[i] - w->actmin[i]) / a;
      if (a > 0.0) {
        if (jlo && w->minninf[i] == 0) hasU = true, U = t + p->blx[j];
        if (!jlo && w->minninf[i] == 1) hasU = true, U = t;
      } else {
        if (jup && w->minninf[i] == 0) hasL = true, L = t + p->bux[j];
        if (!jup && w->minninf[i] == 1) hasL = true, L = t;
      }
    }
    if (hasL && prslv_haslower(k) && L >= p->blx[j] - tolx)
      k = k == BK_LO ? BK_FR : BK_UP;
    if (hasU && prslv_hasupper(k) && U <= p->bux[j] + tolx)
      k = k == BK_UP ? BK_FR : BK_LO;
  }
  return k == BK_FR;
}

// Column k with varnz 1 and varok: its one row joins the constraint queue
// of the later passes.
void mark_singleton_row(prselim_run *run, int32_t k)
{
  prselim_scratch *sc = &run->scratch;
  int32_t n = prselim_col(run, k, 1);
  SYSENV_ASSERT(run->p->sysenv, n == 1);
  prslv_markset_add(&run->work->marks, sc->list2[0]);
}

// j is a column singleton in row r: a free column in an equality is
// substituted; a bounded implied-free one in an inequality first loses its
// bounds and makes r an equality at the bound the objective prefers.
int32_t singleton_column(prselim_run *run, int32_t j, int32_t r, int32_t nrow, int32_t ncol)
{
  prslv *p = run->p;
  const prslv_settings *settings = run->settings;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  double piv = run->colvals[0];
  int32_t refused = 0, res = 0;
  if (p->bkc[r] != BK_FX && p->bkx[j] != BK_FR) {
    res = prslv_relaxcolbound(settings, p, run->sol, run->stats, w, j, ncol, run->colrows,
                              run->colvals, 1, 1, &refused);
    if (res || refused || run->stats->status) return res;
    SYSENV_ASSERT(env, p->bkx[j] == BK_FR);
    double d = p->cx[j] / piv + p->cc[r];
    if (d >= -settings->tols && prslv_haslower(p->bkc[r]))
      res = prslv_fixconbound(__FILE__, __LINE__, settings, p, run->sol, run->stats, w, r, 1);
    else if (d <= settings->tols && prslv_hasupper(p->bkc[r]))
      res = prslv_fixconbound(__FILE__, __LINE__, settings, p, run->sol, run->stats, w, r, 0);
    if (res) return res;
  }
  if (run->stats->status || p->bkc[r] != BK_FX) return 0;
  int32_t cr = w->conz[r];
  res = prslv_substfreecol(settings, p, run->sol, run->stats, w->conz, w->varnz, r, j, nrow,
                           run->rowcols, run->rowvals, ncol, run->colrows, run->colvals, &refused);
  if (res || refused || run->stats->status) return res;
  SYSENV_ASSERT(env, p->bkc[r] == BK_FR && p->bkx[j] == BK_FX);
  prselim_write_row(p, run->acolt, run->store, r, 0, nullptr, nullptr);
  prselim_write_col(p, run->store, j, 0, nullptr, nullptr);
  run->budget.nnz -= cr;
  for (int32_t q = 1; q < nrow; ++q) {
    int32_t k = run->rowcols[q];
    if (p->bkx[k] == BK_FX) continue;
    w->varnz[k] -= 1;
    if (w->varnz[k] == 1) prslv_marklist_add(&w->marks, k);
  }
  run->eliminations += 1;
  return 0;
}

// The substitution block of a general pivot.
struct Block {
  int32_t ni, nk;
  int32_t nold;
  int32_t *old_row, *old_col;
  double *old_val, *new_val;
};

// One position (i, k) of the block: the new value a_ik - a_ij a_rk / p
// from the existing old one (when exists); false when it is unacceptable.
bool block_value(prselim_run *run, Block *b, int32_t q, int32_t t, bool exists, double old,
                 int32_t *fill, int32_t *cancel)
{
  const prslv_settings *st = run->settings;
  int32_t i = run->colrows[q + 1], k = run->rowcols[t + 1];
  double aij = run->colvals[q + 1], ark = run->rowvals[t + 1];
  double nv = old - (aij / run->colvals[0]) * ark;
  if (exists) {
    b->old_row[b->nold] = i;
    b->old_col[b->nold] = k;
    b->old_val[b->nold] = old;
    b->nold += 1;
  }
  bool good = true;
  if (std::fabs(nv) <= std::max(st->tolaij, st->tolaij_rel * std::fabs(old))) {
    nv = 0.0;
    if (exists) *cancel += 1;
  } else {
    if (!exists) *fill += 1;
    good = nv * nv >= st->tolaij &&
           (st->elim_max_aij <= 0.0 ||
            std::fabs(nv) < std::max(std::fabs(aij), st->elim_max_aij)) &&
           std::fabs(nv) <= st->elim_max_growth * std::max(std::fabs(old), std::fabs(ark));
  }
  b->new_val[q + int64_t{t} * b->ni] = nv;
  return good;
}

// The values of the block, merging the other rows of the pivot column
// (rows outer, when their total length tr is below tc, that of the other
// columns of the pivot row) or those columns; false at the first
// unacceptable value (rows outer: after finishing its row). fill and cancel
// count new and cancelled entries.
bool numeric_pass(prselim_run *run, Block *b, int64_t tc, int64_t tr, int32_t *fill,
                  int32_t *cancel)
{
  prslv *p = run->p;
  prselim_scratch *sc = &run->scratch;
  SYSENV_ASSERT(p->sysenv, std::fabs(run->colvals[0]) >= run->settings->tolaij);
  *fill = *cancel = 0;
  b->nold = 0;
  bool ok = true;
  if (tc > tr) {
    for (int32_t q = 0; q < b->ni && ok; ++q) {
      int32_t n = 0;
      prselim_merge_row(p, run->stats, run->acolt, run->work->conz, run->store,
                        run->colrows[q + 1], &n, sc->list2, sc->dense2, sc->marks2);
      for (int32_t t = 0; t < b->nk; ++t) {
        int32_t k = run->rowcols[t + 1];
        bool exists = bitvec_get(sc->marks2, k);
        ok = block_value(run, b, q, t, exists, exists ? sc->dense2[k] : 0.0, fill, cancel) && ok;
      }
      bitvec_clearlisted(n, sc->marks2, sc->list2);
    }
    return ok;
  }
  for (int32_t t = 0; t < b->nk && ok; ++t) {
    int32_t n = 0;
    prselim_merge_col(p, run->stats, run->store, run->rowcols[t + 1], &n, sc->list2, sc->dense2,
                      sc->marks2);
    for (int32_t q = 0; q < b->ni && ok; ++q) {
      int32_t i = run->colrows[q + 1];
      bool exists = bitvec_get(sc->marks2, i);
      ok = block_value(run, b, q, t, exists, exists ? sc->dense2[i] : 0.0, fill, cancel);
    }
    bitvec_clearlisted(n, sc->marks2, sc->list2);
  }
  return ok;
}

// Rows of column j whose bounds became redundant are dropped; the others
// are queued when short.
int32_t redundant_rows(prselim_run *run, int32_t ni, const int32_t *rows)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  prselim_scratch *sc = &run->scratch;
  double tolx = run->settings->tolx;
  for (int32_t q = 0; q < ni; ++q) {
    if (run->stats->status) return 0;
    int32_t i = rows[q];
    if (p->bkc[i] == BK_FR || !w->conok[i]) continue;
    int32_t bk = p->bkc[i];
    bool lo = !prslv_haslower(bk) || (w->minninf[i] == 0 && w->actmin[i] >= p->blc[i] - tolx);
    bool up = !prslv_hasupper(bk) || (w->maxninf[i] == 0 && w->actmax[i] <= p->buc[i] + tolx);
    if (lo && up) {
      int32_t n = prselim_row(run, i, 1);
      int32_t *cols = run->rowcols + 0;  // the pivot row's lists are no longer needed
      double *vals = run->rowvals;
      for (int32_t t = 0; t < n; ++t) {
        cols[t] = sc->list2[t];
        vals[t] = sc->dense2[sc->list2[t]];
      }
      int32_t refused = 0;
      int32_t res = prslv_dropconbound(run->settings, p, run->sol, run->stats, w, i, n, cols, vals,
                                       1, 1, &refused);
      if (res) return res;
      if (p->bkc[i] == BK_FR) {
        prselim_write_row(p, run->acolt, run->store, i, 0, nullptr, nullptr);
        run->budget.nnz -= n;
        for (int32_t t = 0; t < n; ++t) {
          int32_t k = cols[t];
          if (p->bkx[k] != BK_FX && w->varnz[k] == 1 && w->varok[k]) mark_singleton_row(run, k);
        }
      } else {
        prslv_markset_add(&w->marks, i);
      }
    }
    prselim_queue_short(run, i);
  }
  return 0;
}

// The bookkeeping of a general substitution after the recorder made it.
int32_t general_update(prselim_run *run, int32_t j, int32_t r, Block *b, int32_t cr,
                       int32_t varnzj, int32_t sbkc, int32_t sbkx, double sblx, double sbux)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  const double tolaij = run->settings->tolaij;
  double piv = run->colvals[0];
  prselim_write_row(p, run->acolt, run->store, r, 0, nullptr, nullptr);
  prselim_write_col(p, run->store, j, 0, nullptr, nullptr);
  run->budget.nnz -= cr + varnzj - 1;
  for (int32_t t = 0; t < b->nk; ++t) {
    int32_t k = run->rowcols[t + 1];
    if (p->bkx[k] == BK_FX) continue;
    w->varnz[k] -= 1;
    if (w->varnz[k] == 1) prslv_marklist_add(&w->marks, k);
  }
  for (int32_t q = 0; q < b->ni; ++q) {
    int32_t i = run->colrows[q + 1];
    if (p->bkc[i] == BK_FR) continue;
    prslv_markset_add(&w->marks, i);
    w->conz[i] -= 1;
    prslv_act_remove(p, w, i, sbkx, sblx, sbux, run->colvals[q + 1]);
  }
  for (int32_t e = 0; e < b->nold; ++e) {
    int32_t i = b->old_row[e], k = b->old_col[e];
    SYSENV_ASSERT(env, w->varnz[k] > 0 && k != j);
    w->conz[i] -= 1;
    w->varnz[k] -= 1;
    if (w->varnz[k] == 1) prslv_marklist_add(&w->marks, k);
    run->budget.nnz -= 1;
    prslv_act_remove(p, w, i, p->bkx[k], p->blx[k], p->bux[k], b->old_val[e]);
  }
  for (int32_t t = 0; t < b->nk; ++t) {
    int32_t k = run->rowcols[t + 1];
    if (p->bkx[k] == BK_FX) continue;
    for (int32_t q = 0; q < b->ni; ++q) {
      int32_t i = run->colrows[q + 1];
      double v = b->new_val[q + int64_t{t} * b->ni];
      if (p->bkc[i] == BK_FR || !(std::fabs(v) > tolaij)) continue;
      w->conz[i] += 1;
      w->varnz[k] += 1;
      run->budget.nnz += 1;
      prslv_act_add(p, &w->minninf[0], &w->maxninf[0], &w->actmin[0], &w->actmax[0], i,
                    p->bkx[k], p->blx[k], p->bux[k], v);
    }
  }
  prselim_insert_block(__LINE__, env, run->store, b->ni, b->nk, run->colrows + 1,
                       run->rowcols + 1, b->new_val);
  if (sbkc == BK_FX) {
    SYSENV_ASSERT(env, spmat_truncvec(p->a, j, 0) == 1);
  } else {
    // j now stands for the activity of the former inequality r.
    SYSENV_ASSERT(env, p->bkx[j] != BK_FX);
    prselim_scratch *sc = &run->scratch;
    int32_t n = 0;
    for (int32_t q = 0; q < b->ni; ++q) {
      int32_t i = run->colrows[q + 1];
      if (p->bkc[i] == BK_FR) continue;
      double v = run->colvals[q + 1] / piv;
      prslv_markset_add(&w->marks, i);
      w->conz[i] += 1;
      prselim_insert_block(__LINE__, env, run->store, 1, 1, &i, &j, &v);
      prslv_act_add(p, &w->minninf[0], &w->maxninf[0], &w->actmin[0], &w->actmax[0], i,
                    p->bkx[j], p->blx[j], p->bux[j], v);
      sc->list2[n++] = i;
      sc->dense2[i] = v;
    }
    w->varnz[j] = n;
    run->budget.nnz += n;
    prselim_write_col(p, run->store, j, n, sc->list2, sc->dense2);
  }
  SYSENV_ASSERT(env, p->bkc[r] == BK_FR);
  SYSENV_ASSERT(env, spmat_truncvec(run->acolt, r, 0) == 1);
  for (int32_t t = 0; t < b->nk; ++t) {
    int32_t k = run->rowcols[t + 1];
    if (p->bkx[k] != BK_FX && w->varnz[k] == 1 && w->varok[k]) mark_singleton_row(run, k);
  }
  run->eliminations += 1;
  int32_t res = redundant_rows(run, b->ni, run->colrows + 1);
  if (res || run->stats->status) return res;
  if (p->bkx[j] != BK_FX) return prselim_fix_near_fixed(run, j);
  return 0;
}

// The smallest pivot of a general substitution in a conic problem relative
// to the largest entry of its row.
constexpr double kMinRowPivot = 1e-4;
// The same relative to the largest other entry of its column.
constexpr double kMinColPivot = 0.1;

// Whether the pivot a_rj is too small beside the other entries of row r
// (values in rowvals, the pivot first) for the substitution to be safe. The
// undo solves x_j = (activity - sum a_rk x_k) / a_rj, and the reduced costs
// become c_k - c_j a_rk / a_rj: both carry the row's entries divided by the
// pivot. A planted conic problem whose dual optimal face is almost
// unbounded, solved in the dual form, had a pivot of 0.0049 in a row with
// an entry of 567: the costs grew twentyfold, the reduced problem's run
// went on past the point where the full problem stops, along that face to
// a dual of size 2e4, and stalled with row residuals of 6e-6 (unknown;
// without the substitution optimal in 13 iterations). The test holds where
// the interior point gives the final answer (prselim_interior_answer): a
// badly scaled linear problem (columns of 2e14) ended on a basis 2.5e-7 of
// its objective away when its many such substitutions were refused.
//
// The pivot must also stand out in its column (values in colvals, the pivot
// first): the undo's x_j carries the reduced solution's residuals divided by
// a_rj into j's other rows, times their entries. A free column of a conic
// problem with the entry 0.0109 in one ACC's affine row and 1.25 in
// another's went out through the first: the postsolved point missed the
// second cone by 7e-6 where the reduced one met its own, and the answer
// could not be called optimal.
bool weak_pivot(const prselim_run *run, int32_t nrow, int32_t ncol)
{
  if (!prselim_interior_answer(run)) return false;
  double rmax = 0.0, cmax = 0.0;
  for (int32_t t = 1; t < nrow; ++t) rmax = std::max(rmax, std::fabs(run->rowvals[t]));
  for (int32_t t = 1; t < ncol; ++t) cmax = std::max(cmax, std::fabs(run->colvals[t]));
  double piv = std::fabs(run->rowvals[0]);
  return piv < kMinRowPivot * rmax || piv < kMinColPivot * cmax;
}

// Whether taking j out through the equality r (the column's lists in place,
// r first) swamps one of j's other rows by the rule of the doubleton blocks,
// where the interior point gives the final answer: x_j = (b_r - ...) / a_rj
// moves a_ij b_r / a_rj into the bounds of each such row i, and the reduced
// problem meets that row only relative to its new size.
bool swamps_rows(prselim_run *run, int32_t r, int32_t ncol)
{
  if (run->p->bkc[r] != BK_FX || !prselim_interior_answer(run)) return false;
  return prslv_swamps_rows(run->p, r, run->colvals[0], ncol, run->colrows, run->colvals, run->shift,
                           run->rowscale);
}

// A general pivot (varnz_j >= 2) with the pivot lists in place.
int32_t general_pivot(prselim_run *run, int32_t j, int32_t r, int32_t nrow, int32_t ncol)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  sysenvt *env = p->sysenv;
  int32_t cr = w->conz[r];
  SYSENV_ASSERT(env, nrow == cr);
  if (weak_pivot(run, nrow, ncol)) return 0;
  prslv_add_work(p, run->stats, 0, 2 * int64_t{nrow} + 2 * int64_t{ncol});
  int64_t tc = 0, tr = 0;
  for (int32_t t = 1; t < nrow; ++t)
    if (p->bkx[run->rowcols[t]] != BK_FX) tc += w->varnz[run->rowcols[t]];
  for (int32_t q = 1; q < ncol; ++q)
    if (p->bkc[run->colrows[q]] != BK_FR) tr += w->conz[run->colrows[q]];
  Block b{};
  b.ni = ncol - 1;
  b.nk = nrow - 1;
  size_t cells = static_cast<size_t>(std::max<int64_t>(int64_t{b.ni} * b.nk, 1));
  bufenv *be = p->bufenv1;
  b.old_row = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, be, cells * 4));
  b.old_col = static_cast<int32_t *>(bufenv_alloc(__FILE__, __LINE__, be, cells * 4));
  b.old_val = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, be, cells * 8));
  b.new_val = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, be, cells * 8));
  auto release = [&]() {
    bufenv_free(__FILE__, __LINE__, be, reinterpret_cast<void **>(&b.new_val));
    bufenv_free(__FILE__, __LINE__, be, reinterpret_cast<void **>(&b.old_val));
    bufenv_free(__FILE__, __LINE__, be, reinterpret_cast<void **>(&b.old_col));
    bufenv_free(__FILE__, __LINE__, be, reinterpret_cast<void **>(&b.old_row));
  };
  if (!b.old_row || !b.old_col || !b.old_val || !b.new_val) {
    release();
    return PRSLV_SPACE;
  }
  int32_t fill = 0, cancel = 0;
  int32_t res = 0;
  if (numeric_pass(run, &b, tc, tr, &fill, &cancel)) {
    int32_t f = fill - cancel;
    int32_t e = p->bkc[r] == BK_FX ? cr - 1 : cr;
    int64_t need = 2 * int64_t{w->varnz[j] - 1} * e;
    prselim_store *s = run->store;
    if (f <= run->budget.maxfill + w->varnz[j] - 1 && run->budget.nnz + f <= run->budget.maxspace &&
        need <= s->capacity && !swamps_rows(run, r, ncol)) {
      int32_t sbkc = p->bkc[r], sbkx = p->bkx[j];
      double sblx = p->blx[j], sbux = p->bux[j];
      int32_t varnzj = w->varnz[j];
      if (s->nfree < need) {
        prselim_compact(p, run->stats, w->conz, w->varnz, run->acolt, s, &run->scratch);
        SYSENV_ASSERT(env, s->nfree >= need);
      }
      int32_t refused = 0;
      int32_t status0 = run->stats->status;
      res = prslv_substfreecol(run->settings, p, run->sol, run->stats, w->conz, w->varnz, r, j,
                               nrow, run->rowcols, run->rowvals, ncol, run->colrows, run->colvals,
                               &refused);
      if (!res && !refused && run->stats->status == status0)
        res = general_update(run, j, r, &b, cr, varnzj, sbkc, sbkx, sblx, sbux);
    }
  }
  release();
  return res;
}

}  // namespace

bool prselim_interior_answer(const prselim_run *run)
{
  return prslv_interior_answer(run->p, run->sol);
}

bool prslv_interior_answer(const prslv *p, const prslv_sol *sol)
{
  const afcocot *acc = p->acc;
  return (acc && acc->count > 0) || !sol || !sol->baswanted;
}

int32_t prselim_weight(const prslv *p, const prslv_work *work, int32_t i)
{
  return work->conz[i] + (p->bkc[i] != BK_FX ? 1 : 0);
}

void prselim_build_buckets(prselim_run *run)
{
  const prslv *p = run->p;
  const prslv_work *w = run->work;
  const spmatt *a = p->a;
  int32_t none = p->numvar;
  std::fill(run->bucket_head, run->bucket_head + run->nbuckets + 1, none);
  for (int32_t j = p->numvar - 1; j >= 0; --j) {
    if (p->bkx[j] == BK_FX || !w->varok[j] || w->varnz[j] < 2 || a->end[j] == a->begin[j])
      continue;
    int32_t wmin = p->numvar + 2;
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR || !w->conok[i] || w->conz[i] <= 0) continue;
      wmin = std::min(wmin, prselim_weight(p, w, i));
    }
    if (wmin >= p->numvar + 2) continue;
    int64_t s = int64_t{wmin - 1} * (w->varnz[j] - 1);
    if (s < run->nbuckets) push_bucket(run, static_cast<int32_t>(s), j);
  }
  run->cursor = 0;
}

int32_t prselim_pivot_step(prselim_run *run, int32_t *more)
{
  prslv *p = run->p;
  prslv_work *w = run->work;
  const prslv_settings *st = run->settings;
  sysenvt *env = p->sysenv;
  prselim_scratch *sc = &run->scratch;
  int32_t none = p->numvar;
  *more = 1;
  if (run->cursor >= run->nbuckets) {
    *more = 0;
    return 0;
  }
  int32_t b = run->cursor;
  if (run->bucket_head[b] == none) {
    run->cursor += 1;
    *more = run->cursor < run->nbuckets;
    return 0;
  }
  int32_t j = run->bucket_head[b];
  run->bucket_head[b] = run->bucket_next[j];
  if (w->varnz[j] <= 0 || p->bkx[j] == BK_FX) return 0;
  if ((st->update_primal || st->update_dual) && !st->elim_any_status && run->sol->skx &&
      run->sol->skx[j] != 1)
    return 0;

  systimert tsearch{};
  prslv_stage_begin(p, st, run->stats, 36, &tsearch);
  int32_t ncol = prselim_col(run, j, 0);
  int32_t c = 0;
  int32_t r = choose_row(run, ncol, sc->list, sc->dense, &c);
  bool go = r >= 0;
  if (go) {
    int64_t s = int64_t{w->varnz[j] - 1} * c;
    if (run->cursor < s) {
      if (s < run->nbuckets) push_bucket(run, static_cast<int32_t>(s), j);
      go = false;
    }
  }
  if (go && p->bkx[j] != BK_FR) go = implied_free(run, j, ncol, sc->list, sc->dense);
  prslv_stage_end(p, st, run->stats, run->sol, 36, &tsearch);
  if (!go) return 0;

  systimert tpivot{};
  prslv_stage_begin(p, st, run->stats, 37, &tpivot);
  ncol = prselim_col(run, j, 0);
  if (ncol != w->varnz[j])
    sysenv_fatal(env, __FILE__, __LINE__, "nzpivj: %d varnz[pivj]: %d", ncol, w->varnz[j]);
  to_front(env, ncol, sc->list, r);
  for (int32_t q = 0; q < ncol; ++q) {
    run->colrows[q] = sc->list[q];
    run->colvals[q] = sc->dense[sc->list[q]];
  }
  int32_t nrow = prselim_row(run, r, 0);
  to_front(env, nrow, sc->list, j);
  for (int32_t q = 0; q < nrow; ++q) {
    run->rowcols[q] = sc->list[q];
    run->rowvals[q] = sc->dense[sc->list[q]];
  }
  int32_t res = ncol == 1 ? singleton_column(run, j, r, nrow, ncol)
                          : general_pivot(run, j, r, nrow, ncol);
  prslv_stage_end(p, st, run->stats, run->sol, 37, &tpivot);
  return res;
}

int32_t prselim_fix_near_fixed(prselim_run *run, int32_t j)
{
  prslv *p = run->p;
  if (p->bkx[j] != BK_RA) return 0;
  double d = p->bux[j] - p->blx[j];
  SYSENV_ASSERT(p->sysenv, !(d < -run->settings->tolx));
  if (d > run->settings->tolx) return 0;
  prselim_scratch *sc = &run->scratch;
  int32_t n = prselim_col(run, j, 1);
  double *vals = run->colvals;
  int32_t *rows = run->colrows;
  for (int32_t q = 0; q < n; ++q) {
    rows[q] = sc->list2[q];
    vals[q] = sc->dense2[rows[q]];
  }
  int32_t res = prslv_removefixvar(run->settings, p, run->sol, run->stats, run->work, j, n, rows,
                                   vals, (p->blx[j] + p->bux[j]) / 2.0, 0);
  if (res == 0 && run->stats->status == 0 && p->bkx[j] == BK_FX) {
    prselim_write_col(p, run->store, j, 0, nullptr, nullptr);
    run->budget.nnz -= n;
  }
  return res;
}
