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

#include "cpub/sort.h"
#include "math/spchol/spchol_detail.h"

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

// The lists of one analysis: per-source state carried across the targets
// and per-target group lists, all in the caller's work array.
struct pullbuild {
  spcholt *o;
  const int32_t *leader, *mpos;
  int32_t *curpos;   // per source: position in its first row list
  int32_t *present;  // target at which the source was met
  int32_t *listed;   // target at which the source was listed
  int32_t *ghead;    // per group root: its members
  int32_t *gnext;
  int32_t *roots;    // the group roots met at a target
  int32_t *gk, *gc, *gw;  // first rows, members and sort stack of a group
  int32_t *pull;
  int64_t out;
  // The current target.
  int32_t t, f, end, ns;
  const int32_t *src;
};

// Advances every source of the target past the rows above its columns.
void advance_sources(pullbuild &b)
{
  spcholt *o = b.o;
  for (int32_t k = 0; k < b.ns; ++k) {
    const int32_t q = b.src[k];
    if (q >= b.t) sysenv_fatal(o->env, __FILE__, __LINE__, "j: %d panel: %d", q, b.t);
    const int32_t *rl = spchol_prows(o, q);
    while (b.curpos[q] < o->rows[q] && rl[b.curpos[q]] < b.f) ++b.curpos[q];
    b.present[q] = b.t;
  }
}

// Group roots: a source that reached its merge position belongs to its
// leader's group, which merges into the leader's own group in turn; the
// target's own supernode collects the members whose leader it is.
int32_t group_sources(pullbuild &b)
{
  const int32_t T0 = b.t - (b.o->sched->position[b.t] - 1);
  int32_t nroots = 0;
  for (int32_t k = 0; k < b.ns; ++k) {
    const int32_t q = b.src[k];
    int32_t r = q;
    while (b.leader[r] >= 0 && b.curpos[r] >= b.mpos[r]) {
      const int32_t g = b.leader[r];
      SYSENV_ASSERT(b.o->env, g <= b.t && g != r);
      if (g == T0) {
        r = T0;
        break;
      }
      if (b.present[g] != b.t) break;
      r = g;
    }
    if (b.ghead[r] < 0) b.roots[nroots++] = r;
    b.gnext[q] = b.ghead[r];
    b.ghead[r] = q;
  }
  return nroots;
}

// A staircase item for the group of root r when it is worth one (four
// columns, four remaining rows, four rows inside the target); 1 if written.
int32_t write_staircase(pullbuild &b, int32_t r)
{
  spcholt *o = b.o;
  sysenvt *env = o->env;
  int32_t size = 0, total = 0;
  for (int32_t q = b.ghead[r]; q >= 0; q = b.gnext[q]) {
    const int32_t row = spchol_prows(o, q)[b.curpos[q]];
    SYSENV_ASSERT(env, row >= b.f && row < b.end);
    b.gk[size] = row;
    b.gc[size++] = q;
    total += spchol_superwidth(o, q);
  }
  if (size < 2) return 0;
  sort_intkeys(env, size, b.gk, b.gc, 0, size, b.gw);
  const int32_t q1 = b.gc[0];
  const int32_t rem = o->rows[q1] - b.curpos[q1];
  const int32_t *rl1 = spchol_prows(o, q1) + b.curpos[q1];
  int32_t inside = 0;
  while (inside < rem && rl1[inside] < b.end) ++inside;
  if (total < 4 || rem < 4 || inside < 4) return 0;
  b.pull[b.out++] = kStair;
  const int64_t stairs = b.out++;
  int32_t nstairs = 0, prevW = o->rows[b.t] + 1;
  for (int32_t k = 0; k < size;) {
    int32_t v = 1;
    while (k + v < size && b.gk[k + v] == b.gk[k]) ++v;
    const int32_t W = o->rows[b.gc[k]] - b.curpos[b.gc[k]];
    SYSENV_ASSERT(env, W < prevW);
    prevW = W;
    b.pull[b.out++] = v;
    b.pull[b.out++] = W;
    for (int32_t i = k; i < k + v; ++i) {
      SYSENV_ASSERT(env, o->rows[b.gc[i]] - b.curpos[b.gc[i]] >= W);
      b.pull[b.out++] = b.gc[i];
      b.listed[b.gc[i]] = b.t;
    }
    ++nstairs;
    k += v;
  }
  b.pull[stairs] = nstairs;
  return 1;
}

bool single_column(const spcholt *o, int32_t q)
{
  return o->width[q] == 1 && o->sched->toend[q] == 1;
}

// The sources not in a staircase: wide ones as single items, single
// columns as one sparse item. Returns the items written.
int32_t write_lone_sources(pullbuild &b)
{
  spcholt *o = b.o;
  int32_t items = 0, nsparse = 0;
  for (int32_t k = 0; k < b.ns; ++k) {
    const int32_t q = b.src[k];
    if (b.listed[q] == b.t) continue;
    const int32_t row = spchol_prows(o, q)[b.curpos[q]];
    SYSENV_ASSERT(o->env, row >= b.f && row < b.end);
    if (single_column(o, q)) {
      ++nsparse;
      continue;
    }
    const int32_t item[5] = {kStair, 1, 1, o->rows[q] - b.curpos[q], q};
    for (int32_t v : item) b.pull[b.out++] = v;
    ++items;
  }
  if (nsparse == 0) return items;
  b.pull[b.out++] = kSparse;
  b.pull[b.out++] = nsparse;
  int32_t written = 0;
  for (int32_t k = 0; k < b.ns; ++k) {
    const int32_t q = b.src[k];
    if (b.listed[q] == b.t || !single_column(o, q)) continue;
    b.pull[b.out++] = q;
    b.pull[b.out++] = b.curpos[q];
    ++written;
  }
  SYSENV_ASSERT(o->env, written == nsparse);
  return items + 1;
}

// The pull list of target panel t.
void target_list(pullbuild &b, int32_t t, const int32_t *src, int32_t ns)
{
  b.t = t;
  b.f = spchol_pfirst(b.o, t);
  b.end = b.f + b.o->width[t];
  b.src = src;
  b.ns = ns;
  const int64_t head = b.out++;
  advance_sources(b);
  const int32_t nroots = group_sources(b);
  int32_t items = 0;
  for (int32_t g = 0; g < nroots; ++g) items += write_staircase(b, b.roots[g]);
  items += write_lone_sources(b);
  b.pull[head] = items;
  for (int32_t g = 0; g < nroots; ++g) b.ghead[b.roots[g]] = -1;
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
  int32_t *w = work + 2 * np;
  pullbuild b{chol, leader, mpos, w, w + np, w + 2 * np, w + 3 * np, w + 4 * np, w + 5 * np,
              w + 6 * np, w + 7 * np, w + 8 * np, pull, 0, 0, 0, 0, 0, nullptr};
  for (int32_t p = 0; p < np; ++p) {
    b.curpos[p] = 0;
    b.present[p] = -1;
    b.listed[p] = -1;
    b.ghead[p] = -1;
  }
  for (int32_t t = 0; t < np; ++t) {
    pullstart[t] = b.out;
    target_list(b, t, srclist + srcstart[t], srccount[t]);
  }
  pullstart[np] = b.out;
  SYSENV_ASSERT(env, b.out <= 5 * refs + np);
  SYSENV_FREE(env, s->pull);
  SYSENV_FREE(env, s->pullstart);
  s->pull = pull;
  s->pullstart = pullstart;
  spchol_tinfstop(chol, 1, 19, &inner);
  spchol_tinfstop(chol, 1, 17, &timer);
  return SPCHOL_OK;
}
