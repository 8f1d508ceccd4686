// Sparse extra columns B of the sparse Cholesky object: the row patterns of
// W = L^-1 B (a row of W holds the columns of its own B row and of the W rows
// of its children in the column elimination tree), the pattern lists of the
// multi-column supernodes that the pull workers read, and the B-only pass
// that overwrites B with W using a final factor.
//
// Results 0, or 1 when memory is missing; the B-only pass passes on the
// workers' failure word. Inconsistent trees, capacities or column indices
// are fatal internal checks.
#include <algorithm>

#include "math/spchol/spchol_detail.h"
#include "order/symord.h"

namespace {

// Column elimination tree of the factor: inside a supernode the next
// column, from a supernode's last column the first row below it.
void column_tree(spcholt *o, int32_t *parent)
{
  const spchol_sched *s = o->sched;
  const int32_t n = o->n;
  for (int32_t F = 0; F < o->npanels; F += s->toend[F]) {
    const int32_t f = spchol_pfirst(o, F), W = spchol_superwidth(o, F);
    for (int32_t j = f; j + 1 < f + W; ++j) parent[j] = j + 1;
    parent[f + W - 1] = o->rows[F] > W ? spchol_prows(o, F)[W] : n;
    SYSENV_ASSERT(o->env, parent[f + W - 1] > f + W - 1);
  }
}

struct bwork {
  int32_t *parent, *ccnt, *cstart, *clist, *post, *stack;
  int32_t *size;    // union size per column before widening
  int32_t *wsize;   // size after widening
  int64_t *place;   // start of each column's pattern in the scratch store
  int32_t *mark, *list;
  int32_t *scratch;
};

// Depth-first postorder over the roots in increasing order, children in
// increasing order (size serves as the next-child cursor).
void postorder(spcholt *o, bwork &w)
{
  const int32_t n = o->n;
  int32_t npost = 0;
  for (int32_t r = 0; r < n; ++r) {
    if (w.parent[r] != n) continue;
    int32_t top = 0;
    w.stack[top++] = r;
    w.size[r] = 0;
    while (top > 0) {
      const int32_t x = w.stack[top - 1];
      if (w.size[x] < w.ccnt[x]) {
        const int32_t y = w.clist[w.cstart[x] + w.size[x]++];
        w.size[y] = 0;
        w.stack[top++] = y;
      } else {
        w.post[npost++] = x;
        --top;
      }
    }
  }
  SYSENV_ASSERT(o->env, npost == n);
}

// The growing union of the patterns of the supernode's columns f .. f+W-1
// (each column: its own indices, then its other children's patterns), kept
// once at the smallest start among theirs; size receives each column's
// prefix.
void super_union(bwork &w, const int32_t *owncnt, int32_t f, int32_t W)
{
  int32_t count = 0;
  int64_t lowest = w.place[f];
  auto add_list = [&](const int32_t *idx, int32_t len) {
    for (int32_t t = 0; t < len; ++t) {
      const int32_t col = idx[t];
      if (w.mark[col]) continue;
      w.mark[col] = 1;
      w.list[count++] = col;
    }
  };
  for (int32_t jj = f; jj < f + W; ++jj) {
    add_list(w.scratch + w.place[jj], owncnt[jj]);
    lowest = std::min(lowest, w.place[jj]);
    for (int32_t q = w.cstart[jj]; q < w.cstart[jj] + w.ccnt[jj]; ++q) {
      const int32_t ch = w.clist[q];
      if (ch == jj - 1 && jj > f) continue;
      add_list(w.scratch + w.place[ch], w.size[ch]);
      lowest = std::min(lowest, w.place[ch]);
    }
    w.size[jj] = count;
  }
  for (int32_t t = 0; t < count; ++t) {
    w.mark[w.list[t]] = 0;
    w.scratch[lowest + t] = w.list[t];
  }
  for (int32_t jj = f; jj < f + W; ++jj) {
    w.place[jj] = lowest;
    w.wsize[jj] = w.size[jj];
  }
}

// Widening inside the panels of the supernode at F, from the last column
// back: a column of q entries takes the next column's s entries when
// q >= 4 (s - q); an empty pattern ends the walk.
void widen(spcholt *o, bwork &w, int32_t F)
{
  for (int32_t q = F + o->sched->toend[F] - 1; q >= F; --q) {
    const int32_t fq = spchol_pfirst(o, q), wq = o->width[q];
    for (int32_t jj = fq + wq - 2; jj >= fq; --jj) {
      const int32_t qs = w.size[jj], ss = w.wsize[jj + 1];
      if (qs == 0) return;
      if (qs >= 4 * (ss - qs)) w.wsize[jj] = ss;
    }
  }
}

}  // namespace

int32_t spchol_symbolicsolve(spcholt *chol, int32_t flag, int32_t c, const int32_t *owncnt,
                             const int64_t *ownstart, const int32_t *ownidx, int32_t *cnt,
                             int32_t *coltotal, int64_t *start, int32_t *store, bigint *flops)
{
  sysenvt *env = chol->env;
  bigint_zero(flops);
  const int32_t n = chol->n;
  if (n <= 0) return SPCHOL_OK;
  SYSENV_ASSERT(env, flag == 0);
  const bool fill = start != nullptr;
  const spchol_sched *s = chol->sched;
  int64_t owntotal = 0;
  for (int32_t j = 0; j < n; ++j) owntotal += owncnt[j];
  bwork w{};
  w.parent = SPCHOL_BUF(chol, n, int32_t);
  w.ccnt = SPCHOL_BUF(chol, n, int32_t);
  w.cstart = SPCHOL_BUF(chol, n, int32_t);
  w.clist = SPCHOL_BUF(chol, n, int32_t);
  w.post = SPCHOL_BUF(chol, n, int32_t);
  w.stack = SPCHOL_BUF(chol, n, int32_t);
  w.size = SPCHOL_BUF(chol, n, int32_t);
  w.wsize = SPCHOL_BUF(chol, n, int32_t);
  w.place = SPCHOL_BUF(chol, n, int64_t);
  w.mark = SPCHOL_BUF(chol, std::max(c, 1), int32_t);
  w.list = SPCHOL_BUF(chol, std::max(c, 1), int32_t);
  w.scratch = SPCHOL_BUF(chol, std::max<int64_t>(owntotal, 1), int32_t);
  int32_t result = SPCHOL_ERR_SPACE;
  if (w.parent && w.ccnt && w.cstart && w.clist && w.post && w.stack && w.size && w.wsize &&
      w.place && w.mark && w.list && w.scratch) {
    result = SPCHOL_OK;
    if (!fill) {
      for (int32_t j = 0; j < n; ++j) cnt[j] = 0;
      for (int32_t k = 0; k < c; ++k) coltotal[k] = 0;
    }
    for (int32_t k = 0; k < c; ++k) w.mark[k] = 0;
    column_tree(chol, w.parent);
    symord_treechildren(env, n, n, w.parent, w.ccnt, w.cstart, w.clist);
    postorder(chol, w);
    // Own indices in postorder.
    int64_t pos = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = w.post[k];
      w.place[j] = pos;
      for (int64_t t = ownstart[j]; t < ownstart[j] + owncnt[j]; ++t) {
        SYSENV_ASSERT(env, ownidx[t] >= 0 && ownidx[t] < c);
        w.scratch[pos++] = ownidx[t];
      }
      w.size[j] = owncnt[j];
    }
    // Supernode by supernode in postorder: the union, the widening, then
    // the counts (count mode) or the patterns at their starts (fill mode).
    int64_t outpos = 0;
    for (int32_t k = 0; k < n;) {
      const int32_t f = w.post[k], F = chol->colpanel[f];
      SYSENV_ASSERT(env, s->position[F] == 1 && spchol_pfirst(chol, F) == f);
      const int32_t W = spchol_superwidth(chol, F);
      for (int32_t jj = f; jj < f + W; ++jj)
        SYSENV_ASSERT(env, k + (jj - f) < n && w.post[k + (jj - f)] == jj);
      super_union(w, owncnt, f, W);
      widen(chol, w, F);
      for (int32_t jj = f; jj < f + W; ++jj) {
        const int32_t size = w.wsize[jj];
        if (fill) {
          SYSENV_ASSERT(env, cnt[jj] >= w.size[jj]);
          if (size > w.size[jj]) SYSENV_ASSERT(env, cnt[jj] == size);
          start[jj] = outpos;
          for (int32_t t = 0; t < size; ++t) store[outpos + t] = w.list[t];
          outpos += cnt[jj];
        } else {
          cnt[jj] = size;
          for (int32_t t = 0; t < size; ++t) ++coltotal[w.list[t]];
        }
      }
      k += W;
    }
    // Work of the forward substitution.
    for (int32_t F = 0; F < chol->npanels; F += s->toend[F]) {
      const int32_t f = spchol_pfirst(chol, F), W = spchol_superwidth(chol, F);
      const int64_t r = chol->rows[F];
      for (int32_t kk = 0; kk < W; ++kk)
        bigint_addint64(flops, static_cast<int64_t>(w.wsize[f + kk]) * (2 * (r - 1 - kk) + 1));
    }
  }
  SPCHOL_BUFFREE(chol, w.scratch);
  SPCHOL_BUFFREE(chol, w.list);
  SPCHOL_BUFFREE(chol, w.mark);
  SPCHOL_BUFFREE(chol, w.place);
  SPCHOL_BUFFREE(chol, w.wsize);
  SPCHOL_BUFFREE(chol, w.size);
  SPCHOL_BUFFREE(chol, w.stack);
  SPCHOL_BUFFREE(chol, w.post);
  SPCHOL_BUFFREE(chol, w.clist);
  SPCHOL_BUFFREE(chol, w.cstart);
  SPCHOL_BUFFREE(chol, w.ccnt);
  SPCHOL_BUFFREE(chol, w.parent);
  return result;
}

int32_t spchol_solvestaircase(spcholt *chol, int32_t flag, int32_t unused, int32_t c,
                              const int32_t *cnt, const int64_t *start, const int32_t *idx,
                              int32_t **patoffset, int32_t **patlist)
{
  (void)unused;
  sysenvt *env = chol->env;
  *patoffset = nullptr;
  *patlist = nullptr;
  if (c <= 0) return SPCHOL_OK;
  SYSENV_ASSERT(env, flag == 0);
  systimert timer;
  spchol_tinfstart(chol, 0, &timer);
  const spchol_sched *s = chol->sched;
  int32_t *mark = SPCHOL_BUF(chol, c, int32_t);
  int32_t *list = SPCHOL_BUF(chol, c, int32_t);
  int64_t total = 0;
  for (int32_t F = 0; F < chol->npanels; F += s->toend[F]) {
    const int32_t W = spchol_superwidth(chol, F);
    if (W <= 1) {
      SYSENV_ASSERT(env, s->toend[F] == 1);
      continue;
    }
    total += cnt[spchol_pfirst(chol, F) + W - 1] + 2 * static_cast<int64_t>(W) + 2;
  }
  int32_t *offsets = SYSENV_CALLOC(env, std::max(chol->npanels, 1), int32_t);
  int32_t *lists = SYSENV_ALLOC(env, std::max<int64_t>(total, 1), int32_t);
  int32_t result = SPCHOL_ERR_SPACE;
  if (mark && list && offsets && lists) {
    result = SPCHOL_OK;
    for (int32_t k = 0; k < c; ++k) mark[k] = 0;
    int64_t end = 0;
    for (int32_t F = 0; F < chol->npanels; F += s->toend[F]) {
      const int32_t f = spchol_pfirst(chol, F), W = spchol_superwidth(chol, F);
      if (W <= 1) continue;
      const int32_t w = cnt[f + W - 1];
      SYSENV_ASSERT(env, w <= c && end + w + 2 + 2 * W <= total);
      offsets[F] = static_cast<int32_t>(end);
      int32_t *pl = lists + end;
      int32_t *runs = pl + 2 + w;
      int32_t nruns = 0, collected = 0;
      for (int32_t i = f; i < f + W;) {
        int32_t len = 1;
        while (i + len < f + W && cnt[i + len] == cnt[i]) ++len;
        const int32_t *ri = idx + start[i];
        for (int32_t t = cnt[i] - 1; t >= 0; --t) {
          SYSENV_ASSERT(env, ri[t] >= 0 && ri[t] < c);
          if (mark[ri[t]]) continue;
          mark[ri[t]] = 1;
          list[collected++] = ri[t];
        }
        runs[2 * nruns] = len;
        runs[2 * nruns + 1] = cnt[i];
        ++nruns;
        i += len;
      }
      SYSENV_ASSERT(env, collected == w);
      pl[0] = w;
      pl[1] = nruns;
      for (int32_t t = 0; t < w; ++t) {
        pl[2 + t] = list[w - 1 - t];
        mark[list[w - 1 - t]] = 0;
      }
      // The run pairs were written behind a list of w columns: in place.
      end += 2 + w + 2 * nruns;
    }
    *patoffset = offsets;
    *patlist = lists;
    offsets = nullptr;
    lists = nullptr;
  }
  SYSENV_FREE(env, lists);
  SYSENV_FREE(env, offsets);
  SPCHOL_BUFFREE(chol, list);
  SPCHOL_BUFFREE(chol, mark);
  spchol_tinfstop(chol, 0, 45, &timer);
  return result;
}

int32_t spchol_solveb(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag,
                      int32_t flag2, int32_t c, const int32_t *cnt, const int64_t *start,
                      const int32_t *idx, double *val, const int32_t *patoffset,
                      const int32_t *patlist)
{
  if (c <= 0) return SPCHOL_OK;
  SYSENV_ASSERT(chol->env, threads > 0 && flag == 0);
  systimert timer;
  spchol_tinfstart(chol, 0, &timer);
  int32_t result =
      spchol_loadb(chol, flag2, 0, c, cnt, start, idx, val, patoffset, patlist) != 0 ? 1 : 0;
  if (result == SPCHOL_OK && chol->sched) {
    int32_t status = 0;
    sysatomic_setrange(chol->sched->counters, 0, chol->npanels, chol->sched->childcount);
    spchol_pass pass{chol, cotton, threads, SPCHOL_ONLY_B,
                     spchol_bstore{c, cnt, start, idx, val, patoffset, patlist}, &status};
    spcholpull_run(&pass);
    result = spchol_status(&status);
    if (result == SPCHOL_OK)
      result = spchol_unloadb(chol, flag2, 0, c, cnt, start, idx, val, patoffset, patlist);
  }
  spchol_tinfstop(chol, 0, 46, &timer);
  return result;
}
