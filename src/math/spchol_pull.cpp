// Pull lists of the left-looking factorization: for every target panel, the
// source supernodes that have rows in its columns, grouped so that sources
// whose remaining rows are suffixes of one another are applied together as
// a staircase through one dense temporary, lone wide sources as items of
// their own, and single-column sources as sparse pairs.
//
// Merge levels: the supernodes' row lists are refined by their common
// trailing rows (all lists ending in the same row form a group, which splits
// by the row before, and so on). A non-leading member y of a group keeps the
// group's leader and the position from which its list coincides with a
// suffix of the leader's list; once y's remaining rows at a target start at
// or after that position, y belongs to its leader's staircase there.
//
// Result 0, or 1 when the lists cannot be allocated (the previous lists stay).
#include <algorithm>

#include "math/spchol_detail.h"
#include "misc/sort.h"

namespace {

enum : int32_t { kSparse = 0, kStair = 2 };

// Leaders and merge positions by refinement of common trailing rows.
void merge_levels(spcholt *o, int32_t *work, int32_t *leader, int32_t *mpos)
{
  const spchol_sched *s = o->sched;
  const int32_t n = o->n, np = o->npanels;
  int32_t *head = work;                // n: list of each row, -1 empty
  int32_t *next = head + n;            // np
  int32_t *e = next + np;              // np: current row count
  int32_t *members = e + np;           // np
  int32_t *rows = members + np;        // n: rows of the subgroups being formed
  int32_t *stack = rows + n;           // np: list heads
  for (int32_t i = 0; i < n; ++i) head[i] = -1;
  for (int32_t p = 0; p < np; ++p) {
    leader[p] = -1;
    mpos[p] = n;
  }
  for (int32_t p0 = 0; p0 < np; p0 += s->toend[p0]) {
    e[p0] = o->rows[p0];
    mpos[p0] = e[p0];
    const int32_t last = spchol_prows(o, p0)[e[p0] - 1];
    next[p0] = head[last];
    head[last] = p0;
  }
  int32_t nroots = 0;
  for (int32_t i = 0; i < n; ++i)
    if (head[i] >= 0) {
      rows[nroots++] = head[i];
      head[i] = -1;
    }
  // The root lists are kept in rows[0 .. nroots) and moved onto the stack
  // from the last to the first.
  int32_t top = 0;
  for (int32_t k = 0; k < nroots; ++k) stack[top++] = rows[k];
  while (top > 0) {
    const int32_t f = stack[--top];
    int32_t count = 0;
    for (int32_t y = f; y >= 0; y = next[y]) members[count++] = y;
    const int32_t w = members[0];
    for (int32_t k = 0; k < count; ++k) {
      const int32_t y = members[k];
      if (y != w) {
        leader[y] = w;
        mpos[y] = e[y] - 1;
      }
      --e[y];
    }
    int32_t nrows = 0;
    for (int32_t k = count - 1; k >= 0; --k) {
      const int32_t y = members[k];
      if (e[y] == 0) continue;
      const int32_t r = spchol_prows(o, y)[e[y] - 1];
      if (head[r] < 0) rows[nrows++] = r;
      next[y] = head[r];
      head[r] = y;
    }
    for (int32_t k = 0; k < nrows; ++k) {
      stack[top++] = head[rows[k]];
      head[rows[k]] = -1;
    }
  }
}

}  // namespace

int32_t spchol_buildpull(spcholt *chol, const int32_t *srccount, const int64_t *srcstart,
                         const int32_t *srclist, int64_t worksize, int32_t *work)
{
  sysenvt *env = chol->env;
  spchol_sched *s = chol->sched;
  const int32_t n = chol->n, np = chol->npanels;
  SYSENV_ASSERT(env, worksize >= 11 * static_cast<int64_t>(n));
  systimert timer, inner;
  spchol_tinfstart(chol, 1, &timer);

  int32_t *leader = work, *mpos = work + np;
  spchol_tinfstart(chol, 1, &inner);
  merge_levels(chol, work + 2 * np, leader, mpos);
  spchol_tinfstop(chol, 1, 18, &inner);

  spchol_tinfstart(chol, 1, &inner);
  int64_t refs = 0;
  for (int32_t t = 0; t < np; ++t) refs += srccount[t];
  int64_t *pullstart = SYSENV_ALLOC(env, np + 1, int64_t);
  int32_t *pull = SYSENV_ALLOC(env, 5 * refs + np + 1, int32_t);
  if (!pullstart || !pull) {
    SYSENV_FREE(env, pull);
    SYSENV_FREE(env, pullstart);
    spchol_tinfstop(chol, 1, 19, &inner);
    spchol_tinfstop(chol, 1, 17, &timer);
    return SPCHOL_ERR_SPACE;
  }
  int32_t *curpos = work + 2 * np;  // per source: position in its first row list
  int32_t *present = curpos + np;   // target at which the source was met
  int32_t *listed = present + np;   // target at which the source was listed
  int32_t *ghead = listed + np;     // per group root: its members
  int32_t *gnext = ghead + np;
  int32_t *roots = gnext + np;      // the group roots met at a target
  int32_t *gk = roots + np;         // first rows, members and sort stack of a group
  int32_t *gc = gk + np;
  int32_t *gw = gc + np;            // 11 np entries in all
  for (int32_t p = 0; p < np; ++p) {
    curpos[p] = 0;
    present[p] = -1;
    listed[p] = -1;
    ghead[p] = -1;
  }
  int64_t out = 0;
  for (int32_t t = 0; t < np; ++t) {
    pullstart[t] = out;
    const int64_t head = out++;
    int32_t items = 0;
    const int32_t f = spchol_pfirst(chol, t), end = f + chol->width[t];
    const int32_t T0 = t - (s->position[t] - 1);
    const int32_t *src = srclist + srcstart[t];
    const int32_t ns = srccount[t];
    for (int32_t k = 0; k < ns; ++k) {
      const int32_t q = src[k];
      if (q >= t) sysenv_fatal(env, __FILE__, __LINE__, "j: %d panel: %d", q, t);
      const int32_t *rl = spchol_prows(chol, q);
      while (curpos[q] < chol->rows[q] && rl[curpos[q]] < f) ++curpos[q];
      present[q] = t;
    }
    // Group roots: a source that reached its merge position belongs to its
    // leader's group, which merges into the leader's own group in turn.
    int32_t nroots = 0;
    for (int32_t k = 0; k < ns; ++k) {
      const int32_t q = src[k];
      int32_t r = q;
      while (leader[r] >= 0 && curpos[r] >= mpos[r]) {
        const int32_t g = leader[r];
        SYSENV_ASSERT(env, g <= t && g != r);
        if (g == T0) {
          r = T0;
          break;
        }
        if (present[g] != t) break;
        r = g;
      }
      if (ghead[r] < 0) roots[nroots++] = r;
      gnext[q] = ghead[r];
      ghead[r] = q;
    }
    // Staircases.
    for (int32_t g = 0; g < nroots; ++g) {
      const int32_t r = roots[g];
      int32_t size = 0;
      for (int32_t q = ghead[r]; q >= 0; q = gnext[q]) ++size;
      if (size < 2) continue;
      size = 0;
      int32_t total = 0;
      for (int32_t q = ghead[r]; q >= 0; q = gnext[q]) {
        const int32_t row = spchol_prows(chol, q)[curpos[q]];
        SYSENV_ASSERT(env, row >= f && row < end);
        gk[size] = row;
        gc[size++] = q;
        total += spchol_superwidth(chol, q);
      }
      sort_intkeys(env, size, gk, gc, 0, size, gw);
      const int32_t q1 = gc[0];
      const int32_t rem = chol->rows[q1] - curpos[q1];
      const int32_t *rl1 = spchol_prows(chol, q1) + curpos[q1];
      int32_t inside = 0;
      while (inside < rem && rl1[inside] < end) ++inside;
      if (total < 4 || rem < 4 || inside < 4) continue;
      pull[out++] = kStair;
      const int64_t stairs = out++;
      int32_t nstairs = 0, prevW = chol->rows[t] + 1;
      for (int32_t k = 0; k < size;) {
        int32_t v = 1;
        while (k + v < size && gk[k + v] == gk[k]) ++v;
        const int32_t W = chol->rows[gc[k]] - curpos[gc[k]];
        SYSENV_ASSERT(env, W < prevW);
        prevW = W;
        pull[out++] = v;
        pull[out++] = W;
        for (int32_t i = k; i < k + v; ++i) {
          SYSENV_ASSERT(env, chol->rows[gc[i]] - curpos[gc[i]] >= W);
          pull[out++] = gc[i];
          listed[gc[i]] = t;
        }
        ++nstairs;
        k += v;
      }
      pull[stairs] = nstairs;
      ++items;
    }
    // Lone sources: wide ones as single items, single columns as pairs.
    int32_t nsparse = 0;
    for (int32_t k = 0; k < ns; ++k) {
      const int32_t q = src[k];
      if (listed[q] == t) continue;
      const int32_t row = spchol_prows(chol, q)[curpos[q]];
      SYSENV_ASSERT(env, row >= f && row < end);
      if (chol->width[q] > 1 || s->toend[q] > 1) {
        pull[out++] = kStair;
        pull[out++] = 1;
        pull[out++] = 1;
        pull[out++] = chol->rows[q] - curpos[q];
        pull[out++] = q;
        ++items;
      } else {
        ++nsparse;
      }
    }
    if (nsparse > 0) {
      pull[out++] = kSparse;
      pull[out++] = nsparse;
      int32_t written = 0;
      for (int32_t k = 0; k < ns; ++k) {
        const int32_t q = src[k];
        if (listed[q] == t || chol->width[q] > 1 || s->toend[q] > 1) continue;
        pull[out++] = q;
        pull[out++] = curpos[q];
        ++written;
      }
      SYSENV_ASSERT(env, written == nsparse);
      ++items;
    }
    pull[head] = items;
    for (int32_t g = 0; g < nroots; ++g) ghead[roots[g]] = -1;
  }
  pullstart[np] = out;
  SYSENV_ASSERT(env, out <= 5 * refs + np);
  SYSENV_FREE(env, s->pull);
  SYSENV_FREE(env, s->pullstart);
  s->pull = pull;
  s->pullstart = pullstart;
  spchol_tinfstop(chol, 1, 19, &inner);
  spchol_tinfstop(chol, 1, 17, &timer);
  return SPCHOL_OK;
}
