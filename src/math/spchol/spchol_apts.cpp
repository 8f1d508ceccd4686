// Parallel structure of the sparse Cholesky factor: the cut of the
// supernodal tree into solve blocks of about a million factor entries with
// the split of every supernode into panels (which fixes the final column
// order), the starting lists of the factorization workers, and the row maps
// of the solve blocks for the parallel forward solve.
//
// Results 0, or 1 when memory cannot be obtained; inconsistent trees are
// fatal internal checks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/dbg.h"
#include "cpub/sort.h"
#include "math/mathext.h"
#include "math/spchol/spchol_detail.h"
#include "order/symord.h"

namespace {

constexpr int64_t kBlockClose = 1000000;
constexpr int64_t kBlockSplit = 2000000;

// State of the block cut shared by the steps of spchol_buildapts.
struct apts {
  spcholt *chol = nullptr;
  int32_t a = 0, n = 0;
  const int32_t *order = nullptr;  // column order on entry
  const int32_t *parent = nullptr;
  int32_t *ccnt = nullptr, *cstart = nullptr, *clist = nullptr;  // children per column
  const int32_t *swidth = nullptr, *srows = nullptr;
  int32_t *sfirst = nullptr;
  int64_t *snnz = nullptr;  // entries of each supernode's trapezoid
  int64_t *acc = nullptr;   // sizes deferred to each supernode
  int32_t *col2super = nullptr;
  int32_t *colblock = nullptr;  // n when unassigned
  int32_t *finished = nullptr;  // finished children per column
  int32_t *leaves = nullptr;
  int32_t nblocks = 0;
  int32_t *blockfirst = nullptr, *blockparent = nullptr;
  int32_t npanels = 0;
  int32_t *width = nullptr, *panelrows = nullptr, *toend = nullptr;
  int32_t ncols = 0;
  int32_t *neworder = nullptr;
  int32_t *work = nullptr;  // 2 n: visit list and stack
  int64_t *keys = nullptr;  // child subtrees by size
  int32_t *kids = nullptr;
  int64_t *sortstack = nullptr;
  int64_t cur = 0;  // size of the open block
};

int64_t super_entries(int32_t w, int32_t r)
{
  return static_cast<int64_t>(w) * r - static_cast<int64_t>(w) * (w - 1) / 2;
}

// Panels of a supernode of t columns and u rows, widths at most a.
void split_panels(apts &s, int32_t t, int32_t u)
{
  sysenvt *env = s.chol->env;
  const int32_t first = s.npanels;
  for (;;) {
    const int32_t v = t % s.a;
    const int32_t w = v == 0 ? s.a : ((v % 2 == 1 || v < 4) ? 1 : v);
    SYSENV_ASSERT(env, w >= 1 && (w == 1 || w % 2 == 0) && w <= t && w <= s.a);
    s.width[s.npanels] = w;
    s.panelrows[s.npanels] = u;
    ++s.npanels;
    if (w == t) break;
    t -= w;
    u -= w;
  }
  const int32_t k = s.npanels - first;
  for (int32_t i = 0; i < k; ++i) s.toend[first + i] = k - i;
}

// Puts supernode sn and its unassigned descendants into the open block.
void assign_subtree(apts &s, int32_t sn)
{
  sysenvt *env = s.chol->env;
  const int32_t n = s.n, B = s.nblocks;
  int32_t *visit = s.work, *stack = s.work + n;
  int32_t nvisit = 0, top = 0;
  stack[top++] = s.sfirst[sn] + s.swidth[sn] - 1;
  while (top > 0) {
    const int32_t x = stack[--top];
    visit[nvisit++] = x;
    for (int32_t k = s.cstart[x]; k < s.cstart[x] + s.ccnt[x]; ++k) {
      const int32_t y = s.clist[k];
      const int32_t b = s.colblock[y];
      if (b == n) {
        SYSENV_ASSERT(env, nvisit + top < 2 * n);
        stack[top++] = y;
      } else {
        if (b >= B) {
          sysenv_printf(env, "c: %d jtoapt: %d apt_num: %d\n", y, b, B);
          SYSENV_ASSERT(env, false);
        }
        s.blockparent[b] = B;
      }
    }
  }
  for (int32_t v = nvisit - 1; v >= 0; --v) {
    const int32_t x = visit[v];
    const int32_t t = s.col2super[x];
    if (x != s.sfirst[t] + s.swidth[t] - 1) continue;
    for (int32_t c = s.sfirst[t]; c <= x; ++c) {
      SYSENV_ASSERT(env, s.colblock[c] == n && s.col2super[c] == t);
      s.colblock[c] = B;
      s.neworder[s.ncols++] = s.order[c];
    }
    split_panels(s, s.swidth[t], s.srows[t]);
  }
}

void close_block(apts &s)
{
  s.blockparent[s.nblocks] = s.n;
  s.blockfirst[s.nblocks + 1] = s.npanels;
  ++s.nblocks;
  s.cur = 0;
}

// The unassigned child subtrees of supernode t, smallest first, into the
// open block, closing it whenever it reaches a million entries and once at
// the end.
void assign_children(apts &s, int32_t t)
{
  sysenvt *env = s.chol->env;
  const int32_t last = s.sfirst[t] + s.swidth[t] - 1;
  int32_t nkids = 0;
  for (int32_t c = s.sfirst[t]; c <= last; ++c)
    for (int32_t k = s.cstart[c]; k < s.cstart[c] + s.ccnt[c]; ++k) {
      const int32_t y = s.clist[k];
      if (s.colblock[y] != s.n || s.col2super[y] == t) continue;
      const int32_t u = s.col2super[y];
      s.keys[nkids] = s.snnz[u] + s.acc[u];
      SYSENV_ASSERT(env, s.keys[nkids] < kBlockClose + 1);
      s.kids[nkids++] = u;
    }
  sort_int64keys(env, nkids, s.keys, s.kids, s.sortstack);
  const int32_t closed = s.nblocks;
  bool open = false;
  for (int32_t k = 0; k < nkids; ++k) {
    assign_subtree(s, s.kids[k]);
    s.cur += s.keys[k];
    open = true;
    if (s.cur >= kBlockClose) {
      close_block(s);
      open = false;
    }
  }
  if (open) close_block(s);
  SYSENV_ASSERT(env, s.nblocks > closed);
}

// Supernode t, once its subtree is complete: a root takes its subtree into
// the open block; a subtree deferred too long is split among its children
// first; a block that reaches a million entries with t takes it and closes;
// otherwise t is deferred to its parent.
void examine(apts &s, int32_t t)
{
  const int32_t last = s.sfirst[t] + s.swidth[t] - 1;
  for (;;) {
    if (s.parent[last] == s.n) {
      assign_subtree(s, t);
      s.cur += s.snnz[t] + s.acc[t];
      if (s.cur >= kBlockClose) close_block(s);
      return;
    }
    if (s.cur + s.acc[t] >= kBlockSplit) {
      assign_children(s, t);
      s.acc[t] = 0;
      continue;
    }
    if (s.cur + s.acc[t] + s.snnz[t] >= kBlockClose) {
      assign_subtree(s, t);
      close_block(s);
      return;
    }
    s.acc[s.col2super[s.parent[last]]] += s.acc[t] + s.snnz[t];
    return;
  }
}

// The tree of root column `root` bottom up: its leaves collected by a
// stack, then climbs from the last leaf back, a column taken up once all
// its children are.
void walk_tree(apts &s, int32_t root)
{
  int32_t nleaves = 0, top = 0;
  int32_t *stack = s.work;
  stack[top++] = root;
  while (top > 0) {
    const int32_t x = stack[--top];
    if (s.ccnt[x] == 0) s.leaves[nleaves++] = x;
    for (int32_t k = s.cstart[x]; k < s.cstart[x] + s.ccnt[x]; ++k) stack[top++] = s.clist[k];
  }
  for (int32_t l = nleaves - 1; l >= 0; --l) {
    for (int32_t x = s.leaves[l];;) {
      const int32_t u = s.col2super[x];
      if (x == s.sfirst[u] + s.swidth[u] - 1) examine(s, u);
      const int32_t p = s.parent[x];
      if (p == s.n || ++s.finished[p] < s.ccnt[p]) break;
      x = p;
    }
  }
}

}  // namespace

int32_t spchol_buildapts(spcholt *chol, int32_t a, int32_t n, int32_t *order,
                         const int32_t *parent, int32_t nsuper, const int32_t *swidth,
                         const int32_t *srows, int32_t *npanels, int32_t *width,
                         int32_t *panelrows, int32_t *toend, int32_t *nblocks,
                         int32_t *blockfirst, int32_t *blockparent)
{
  sysenvt *env = chol->env;
  SYSENV_ASSERT(env, a >= 2 && a % 2 == 0);
  apts s;
  s.chol = chol;
  s.a = a;
  s.n = n;
  s.order = order;
  s.parent = parent;
  s.swidth = swidth;
  s.srows = srows;
  s.blockfirst = blockfirst;
  s.blockparent = blockparent;
  s.width = width;
  s.panelrows = panelrows;
  s.toend = toend;
  s.ccnt = SPCHOL_BUF(chol, n, int32_t);
  s.cstart = SPCHOL_BUF(chol, n, int32_t);
  s.clist = SPCHOL_BUF(chol, n, int32_t);
  s.sfirst = SPCHOL_BUF(chol, n, int32_t);
  s.snnz = SPCHOL_BUF(chol, n, int64_t);
  s.col2super = SPCHOL_BUF(chol, n, int32_t);
  s.colblock = SPCHOL_BUF(chol, n, int32_t);
  s.acc = SPCHOL_BUF(chol, n, int64_t);
  s.finished = SPCHOL_BUF(chol, n, int32_t);
  s.leaves = SPCHOL_BUF(chol, n, int32_t);
  s.neworder = SPCHOL_BUF(chol, n, int32_t);
  s.work = SPCHOL_BUF(chol, 2 * static_cast<int64_t>(n), int32_t);
  s.keys = SPCHOL_BUF(chol, n, int64_t);
  s.kids = SPCHOL_BUF(chol, n, int32_t);
  s.sortstack = SPCHOL_BUF(chol, n, int64_t);
  int32_t status = SPCHOL_ERR_SPACE;
  if (s.ccnt && s.cstart && s.clist && s.sfirst && s.snnz && s.col2super && s.colblock &&
      s.acc && s.finished && s.leaves && s.neworder && s.work && s.keys && s.kids &&
      s.sortstack) {
    status = SPCHOL_OK;
    symord_treechildren(env, n, n, parent, s.ccnt, s.cstart, s.clist);
    int32_t col = 0;
    for (int32_t t = 0; t < nsuper; ++t) {
      SYSENV_ASSERT(env, srows[t] >= swidth[t] && swidth[t] >= 1);
      s.sfirst[t] = col;
      s.snnz[t] = super_entries(swidth[t], srows[t]);
      s.acc[t] = 0;
      for (int32_t c = col; c < col + swidth[t]; ++c) s.col2super[c] = t;
      col += swidth[t];
    }
    SYSENV_ASSERT(env, col == n);
    for (int32_t c = 0; c < n; ++c) {
      s.colblock[c] = n;
      s.finished[c] = 0;
    }
    blockfirst[0] = 0;
    for (int32_t t = 0; t < nsuper; ++t) {
      const int32_t root = s.sfirst[t] + swidth[t] - 1;
      if (parent[root] == n) walk_tree(s, root);
    }
    if (blockfirst[s.nblocks] != s.npanels) close_block(s);
    for (int32_t k = 0; k < s.nblocks; ++k)
      if (blockparent[k] == n) blockparent[k] = s.nblocks;
    SYSENV_ASSERT(env, s.npanels <= n && s.nblocks <= s.npanels);
    SYSENV_ASSERT(env, blockfirst[s.nblocks] == s.npanels && s.ncols == n);
    std::memcpy(order, s.neworder, sizeof(int32_t) * n);
    *npanels = s.npanels;
    *nblocks = s.nblocks;
  }
  SPCHOL_BUFFREE(chol, s.sortstack);
  SPCHOL_BUFFREE(chol, s.kids);
  SPCHOL_BUFFREE(chol, s.keys);
  SPCHOL_BUFFREE(chol, s.work);
  SPCHOL_BUFFREE(chol, s.neworder);
  SPCHOL_BUFFREE(chol, s.leaves);
  SPCHOL_BUFFREE(chol, s.finished);
  SPCHOL_BUFFREE(chol, s.acc);
  SPCHOL_BUFFREE(chol, s.colblock);
  SPCHOL_BUFFREE(chol, s.col2super);
  SPCHOL_BUFFREE(chol, s.snnz);
  SPCHOL_BUFFREE(chol, s.sfirst);
  SPCHOL_BUFFREE(chol, s.clist);
  SPCHOL_BUFFREE(chol, s.cstart);
  SPCHOL_BUFFREE(chol, s.ccnt);
  return status;
}

// ---- Worker lists -----------------------------------------------------------------------------

namespace {

constexpr int32_t kBuckets = 100;

// Integer binary logarithm of a subtree's work, which is positive.
int32_t work_log2(sysenvt *env, double x)
{
  int32_t result = 0;
  const int32_t status = mathext_ilog2(env, x, &result);
  SYSENV_ASSERT(env, status == 0);
  return result;
}

}  // namespace

void spchol_buildworkerlists(spcholt *chol, const double *subtreework, int32_t target,
                             int32_t *count, int32_t *liststart, int32_t *lists,
                             int64_t worksize, int32_t *work)
{
  sysenvt *env = chol->env;
  const spchol_sched *sc = chol->sched;
  const int32_t n = chol->n, np = chol->npanels;
  SYSENV_ASSERT(env, worksize >= 6 * static_cast<int64_t>(n));
  int32_t *next = work;           // per panel: next subtree of the bucket
  int32_t *group = work + n;      // per panel: group of the supernode, -1 none
  int32_t *stack = work + 2 * n;
  int32_t *renum = work + 3 * n;  // per group
  int32_t *fill = work + 4 * n;   // per worker list
  int32_t head[kBuckets];
  for (int32_t k = 0; k < kBuckets; ++k) head[k] = -1;
  auto bucket_of = [&](int32_t t) {
    return std::min(std::max(work_log2(env, subtreework[t]), 0), kBuckets - 1);
  };
  auto file = [&](int32_t t) {
    const int32_t k = bucket_of(t);
    next[t] = head[k];
    head[k] = t;
  };
  double total = 0.0;
  int32_t nsub = 0;
  for (int32_t p = 0; p < np; p += sc->toend[p])
    if (sc->parent[p] == n) {
      file(p);
      total += subtreework[p];
      ++nsub;
    }
  const int32_t millionlog = work_log2(env, 1e6);
  for (int32_t k = kBuckets - 1; k >= 0;) {
    if (head[k] < 0) {
      --k;
      continue;
    }
    if (k <= millionlog) break;
    if (nsub >= target && total > 0.0 && k <= work_log2(env, total / target)) break;
    const int32_t t = head[k];
    head[k] = next[t];
    double own = subtreework[t];
    for (int32_t c = sc->childstart[t]; c < sc->childstart[t] + sc->childcount[t]; ++c) {
      const int32_t u = sc->childlist[c];
      own -= subtreework[u];
      file(u);
    }
    total -= own;
    nsub += sc->childcount[t] - 1;
  }
  for (int32_t p = 0; p < np; ++p) group[p] = -1;
  int32_t ngroup = 0;
  double groupwork = 0.0;
  bool groupempty = true;
  for (int32_t k = kBuckets - 1; k >= 0; --k)
    for (int32_t t = head[k]; t >= 0; t = next[t]) {
      if (groupwork >= 1e6 && !groupempty) {
        ++ngroup;
        groupwork = 0.0;
        groupempty = true;
      }
      int32_t top = 0;
      stack[top++] = t;
      while (top > 0) {
        const int32_t u = stack[--top];
        group[u] = ngroup;
        for (int32_t c = sc->childstart[u]; c < sc->childstart[u] + sc->childcount[u]; ++c)
          stack[top++] = sc->childlist[c];
      }
      groupwork += subtreework[t];
      groupempty = false;
    }
  if (!groupempty) ++ngroup;
  for (int32_t p = 0; p < np; p += sc->toend[p])
    if (group[p] < 0) group[p] = ngroup++;
  // Worker lists: groups numbered by the first appearance of their leaves.
  for (int32_t g = 0; g < ngroup; ++g) renum[g] = -1;
  int32_t nlists = 0;
  for (int32_t p = 0; p < np; p += sc->toend[p])
    if (sc->childcount[p] == 0 && renum[group[p]] < 0) renum[group[p]] = nlists++;
  for (int32_t g = 0; g <= nlists; ++g) liststart[g] = 0;
  for (int32_t p = 0; p < np; p += sc->toend[p])
    if (sc->childcount[p] == 0) ++liststart[renum[group[p]] + 1];
  for (int32_t g = 0; g < nlists; ++g) liststart[g + 1] += liststart[g];
  for (int32_t g = 0; g < nlists; ++g) fill[g] = liststart[g];
  for (int32_t p = 0; p < np; p += sc->toend[p])
    if (sc->childcount[p] == 0) lists[fill[renum[group[p]]]++] = p;
  *count = nlists;
}

// ---- Solve maps -------------------------------------------------------------------------------

namespace {

struct solvemaps {
  spcholt *o;
  int32_t *pos;   // per row: its position in the current row set, -1 none
  int32_t *ext;   // external rows of a block
  int32_t *mark;  // n bits
  int32_t *rowsets;
};

// First column and column count of block j.
void block_columns(const spcholt *o, int32_t j, int32_t *first, int32_t *count)
{
  const spchol_sched *s = o->sched;
  const int32_t p0 = s->blockfirst[j], p1 = s->blockfirst[j + 1];
  *first = spchol_pfirst(o, p0);
  *count = spchol_pfirst(o, p1 - 1) + o->width[p1 - 1] - *first;
}

// The external rows of block j (the rows of its supernodes' lists below
// its columns), each once, in order of discovery; returns their number.
int32_t external_rows(solvemaps &m, int32_t j, int32_t *out)
{
  const spcholt *o = m.o;
  const spchol_sched *s = o->sched;
  int32_t first, v;
  block_columns(o, j, &first, &v);
  int32_t next = 0;
  for (int32_t p = s->blockfirst[j]; p < s->blockfirst[j + 1]; p += s->toend[p]) {
    const int32_t *rl = spchol_prows(o, p);
    for (int32_t k = spchol_superwidth(o, p); k < o->rows[p]; ++k) {
      const int32_t i = rl[k];
      if (i < first + v || bitvec_get(m.mark, i)) continue;
      m.mark[i >> 5] |= static_cast<int32_t>(1u << (i & 31));
      out[next++] = i;
    }
  }
  bitvec_clearlisted(next, m.mark, out);
  return next;
}

// Block j's row set (its columns, then its external rows sorted) and the
// row map of its supernodes' rows.
void row_set(solvemaps &m, int32_t j)
{
  spcholt *o = m.o;
  spchol_sched *s = o->sched;
  int32_t first, v;
  block_columns(o, j, &first, &v);
  int32_t *set = m.rowsets + s->workoffset[j];
  for (int32_t i = 0; i < v; ++i) set[i] = first + i;
  const int32_t next = v + external_rows(m, j, set + v);
  std::sort(set + v, set + next);
  for (int32_t k = v; k < next; ++k) m.pos[set[k]] = k;
  for (int32_t p = s->blockfirst[j]; p < s->blockfirst[j + 1]; p += s->toend[p]) {
    const int32_t *rl = spchol_prows(o, p);
    int32_t *map = s->rowmap + s->rowmapstart[p];
    for (int32_t k = 0; k < o->rows[p]; ++k)
      map[k] = rl[k] < first + v ? rl[k] - first : m.pos[rl[k]];
  }
  for (int32_t k = v; k < next; ++k) m.pos[set[k]] = -1;
}

// The positions of block j's children's external rows in j's row set.
void parent_maps(solvemaps &m, int32_t j)
{
  spcholt *o = m.o;
  sysenvt *env = o->env;
  spchol_sched *s = o->sched;
  const int32_t cs = s->blockchildstart[j], ce = s->blockchildstart[j + 1];
  if (cs == ce) return;
  const int32_t *set = m.rowsets + s->workoffset[j];
  const int32_t size = static_cast<int32_t>(s->workoffset[j + 1] - s->workoffset[j]);
  for (int32_t k = 0; k < size; ++k) m.pos[set[k]] = k;
  for (int32_t q = cs; q < ce; ++q) {
    const int32_t c = s->blockchildlist[q];
    const int32_t count = static_cast<int32_t>(s->workoffset[c + 1] - s->workoffset[c]);
    const int32_t next = static_cast<int32_t>(s->extoffset[c + 1] - s->extoffset[c]);
    const int32_t v = count - next;
    const int32_t *cset = m.rowsets + s->workoffset[c];
    for (int64_t k = s->extoffset[c]; k < s->extoffset[c + 1]; ++k) {
      const int32_t i = cset[v + (k - s->extoffset[c])];
      if (m.pos[i] < 0) {
        sysenv_printf(env, "parent: %d child: %d i: %d >= %d %d\n", j, c, i, count, next);
        dbg_printintarray(env, "internal", v, cset);
        dbg_printintarray(env, "external", next, cset + v);
        dbg_printintarray(env, "parent", size, set);
        SYSENV_ASSERT(env, false);
      }
      s->parentmap[k] = m.pos[i];
    }
  }
  for (int32_t k = 0; k < size; ++k) m.pos[set[k]] = -1;
}

}  // namespace

int32_t spchol_buildsolvemaps(spcholt *chol)
{
  sysenvt *env = chol->env;
  spchol_sched *sc = chol->sched;
  const int32_t n = chol->n, np = chol->npanels, c = sc->nblocks;
  sc->rowmapstart = SYSENV_ALLOC(env, np, int64_t);
  sc->workoffset = SYSENV_ALLOC(env, c + 1, int64_t);
  sc->extoffset = SYSENV_ALLOC(env, c + 1, int64_t);
  solvemaps m{chol, SPCHOL_BUF(chol, n, int32_t), SPCHOL_BUF(chol, n, int32_t),
              SPCHOL_BUF(chol, bitvec_numwords(n), int32_t), nullptr};
  int32_t status = SPCHOL_ERR_SPACE;
  if (sc->rowmapstart && sc->workoffset && sc->extoffset && m.pos && m.ext && m.mark) {
    bitvec_zero(n, m.mark);
    int64_t maptotal = 0;
    for (int32_t p = 0; p < np; ++p) sc->rowmapstart[p] = -1;
    for (int32_t p = 0; p < np; p += sc->toend[p]) {
      sc->rowmapstart[p] = maptotal;
      maptotal += chol->rows[p];
    }
    sc->workoffset[0] = 0;
    sc->extoffset[0] = 0;
    for (int32_t j = 0; j < c; ++j) {
      int32_t first, v;
      block_columns(chol, j, &first, &v);
      const int32_t next = external_rows(m, j, m.ext);
      sc->workoffset[j + 1] = sc->workoffset[j] + v + next;
      sc->extoffset[j + 1] = sc->extoffset[j] + next;
    }
    sc->rowmap = SYSENV_ALLOC(env, maptotal, int32_t);
    sc->parentmap = SYSENV_ALLOC(env, sc->extoffset[c], int32_t);
    m.rowsets = SPCHOL_BUF(chol, sc->workoffset[c], int32_t);
    if ((sc->rowmap || maptotal == 0) && (sc->parentmap || sc->extoffset[c] == 0) &&
        (m.rowsets || sc->workoffset[c] == 0)) {
      status = SPCHOL_OK;
      for (int32_t i = 0; i < n; ++i) m.pos[i] = -1;
      for (int32_t j = 0; j < c; ++j) row_set(m, j);
      for (int32_t j = 0; j < c; ++j) parent_maps(m, j);
    }
  }
  SPCHOL_BUFFREE(chol, m.rowsets);
  SPCHOL_BUFFREE(chol, m.mark);
  SPCHOL_BUFFREE(chol, m.ext);
  SPCHOL_BUFFREE(chol, m.pos);
  return status;
}
