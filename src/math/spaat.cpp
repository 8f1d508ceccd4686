// Set-up of the sparse product A·D·Aᵀ: analyses the pattern of A against the
// row blocks of the factor and compiles the product program (see spaat.h):
// dense columns into one global dense update, singletons and doubletons into
// one global operation, groups of columns whose remaining rows coincide (tail
// partners found by bucket refinement) into dense tail blocks or runs, and
// everything else into plain (column, position) lists per block. The work of
// the program is counted exactly and the blocks are cut into chunks of
// balanced work for the parallel evaluation.
//
// Inputs are borrowed; the record owns the program and its index arrays.
// Failure: none when memory runs out (everything obtained is freed);
// inconsistent input that the checks below meet is a fatal assertion.
#include "math/spaat.h"

#include <algorithm>
#include <cstring>

#include "cpub/dbg.h"
#include "cpub/sysenv.h"

namespace {

constexpr int64_t kGlobalThreshold = 1000000;  // per thread
constexpr int64_t kChunkWork = 10000000;

// Scratch arrays of one set-up, freed together.
struct scratchlist {
  sysenvt *sys;
  void *blocks[64];
  int32_t count;
  bool failed;
};

template <typename T>
T *scratch_get(scratchlist *s, int64_t count)
{
  T *p =
      static_cast<T *>(sysenv_alloc(s->sys, __FILE__, __LINE__, count > 0 ? count : 1, sizeof(T)));
  SYSENV_ASSERT(s->sys, s->count < 64);
  if (!p) s->failed = true;
  s->blocks[s->count++] = p;
  return p;
}

void scratch_release(scratchlist *s)
{
  while (s->count > 0) sysenv_free(s->sys, __FILE__, __LINE__, s->blocks[--s->count]);
}

bool reaches(const bigint *w, int64_t threshold)
{
  bigint t;
  bigint_setint64(&t, threshold);
  return bigint_compare(w, &t) >= 0;
}

// x += a * b * c, exactly.
void add_product3(bigint *x, int64_t a, int64_t b, int64_t c)
{
  bigint t, u;
  bigint_setint64(&t, a);
  bigint_setint64(&u, b);
  bigint_mul(&t, &u);
  bigint_setint64(&u, c);
  bigint_mul(&t, &u);
  bigint_add(x, &t);
}

struct setup {
  spaatt *rec;
  sysenvt *sys;
  int32_t m, n, nblocks, nthreads, nterms;
  const int32_t *colcount;
  const int64_t *colstart;
  const int32_t *rowidx;
  const int32_t *count1, *rows1, *t1count, *t1list;
  const int64_t *start1, *t1start;
  const int32_t *count2, *rows2, *t2count, *t2list;
  const int64_t *start2, *t2start;
  const int32_t *blocksize, *blockrowcount, *blockrows;
  const int64_t *blockrowstart;

  int32_t *blockbegin;  // s_k, nblocks + 1 entries
  int32_t *rowblock;    // block of each row
  int32_t *cnt, *flag;
  int32_t nd, M;
  int32_t *densecols, *unionrows;
  int32_t ns, nb2;
  int64_t doubleentries;  // doubleton entries written in SB_SINGLETONS
  int32_t *singles, *doubles;
  int64_t *liststart;  // block lists of ordinary columns
  int32_t *lists;
  int64_t S;
  int32_t *tail, *partner;
  int32_t *cursor, *groot, *childhead, *sibling;
  int64_t capacity, P;
  // Per-block work areas.
  int32_t *active, *isroot, *candidate, *items, *queue, *walk;
  int64_t queuelen, queuecap;
};

int32_t lastrow(const setup &s, int32_t j, int32_t count)
{
  return s.rowidx[s.colstart[j] + count - 1];
}

int32_t rowat(const setup &s, int32_t j, int32_t p) { return s.rowidx[s.colstart[j] + p]; }

void put(setup &s, int32_t v)
{
  SYSENV_ASSERT(s.sys, s.P < s.capacity);
  s.rec->program[s.P++] = v;
}

// Step 2: columns whose entry count reaches 3/4 of the span of all rows
// become dense columns when their dense update is worth a global operation.
bool find_dense_columns(setup &s, scratchlist *sc)
{
  int32_t rmin = s.m, rmax = -1, lmax = 0;
  for (int32_t j = 0; j < s.n; ++j) {
    int32_t c = s.colcount[j];
    if (c < 1) continue;
    rmin = std::min(rmin, rowat(s, j, 0));
    rmax = std::max(rmax, lastrow(s, j, c));
    lmax = std::max(lmax, c);
  }
  s.nd = 0;
  s.M = 0;
  if (rmax < 0) return true;
  int32_t span = rmax - rmin + 1;
  int32_t T = span - span / 4;
  if (lmax < T) return true;
  s.densecols = scratch_get<int32_t>(sc, s.n);
  s.unionrows = scratch_get<int32_t>(sc, s.m);
  char *seen = scratch_get<char>(sc, s.m);
  if (sc->failed) return false;
  std::memset(seen, 0, static_cast<size_t>(s.m));
  int32_t nd = 0, M = 0;
  for (int32_t j = 0; j < s.n; ++j) {
    if (s.colcount[j] < T) continue;
    s.densecols[nd++] = j;
    for (int32_t p = 0; p < s.colcount[j]; ++p) {
      int32_t r = rowat(s, j, p);
      SYSENV_ASSERT(s.sys, r >= 0 && r < s.m);
      if (!seen[r]) {
        seen[r] = 1;
        s.unionrows[M++] = r;
      }
    }
  }
  bigint W;
  bigint_zero(&W);
  add_product3(&W, M, static_cast<int64_t>(M) + 1, nd);
  if (reaches(&W, s.nthreads * kGlobalThreshold) && nd >= 32 && M >= 8) {
    std::sort(s.unionrows, s.unionrows + M);
    s.nd = nd;
    s.M = M;
  }
  return true;
}

// Step 3: working counts, singletons and doubletons.
void classify_columns(setup &s)
{
  for (int32_t j = 0; j < s.n; ++j) {
    s.cnt[j] = s.colcount[j];
    s.flag[j] = 0;
  }
  for (int32_t i = 0; i < s.nd; ++i) s.cnt[s.densecols[i]] = 0;
  s.ns = 0;
  s.nb2 = 0;
  if (!s.blockrowstart) return;
  for (int32_t j = 0; j < s.n; ++j) {
    if (s.cnt[j] == 1) s.singles[s.ns++] = j;
    if (s.cnt[j] == 2) s.doubles[s.nb2++] = j;
  }
  for (int32_t i = 0; i < s.ns; ++i) {
    s.cnt[s.singles[i]] = 0;
    s.flag[s.singles[i]] = 1;
  }
  for (int32_t i = 0; i < s.nb2; ++i) {
    s.cnt[s.doubles[i]] = 0;
    s.flag[s.doubles[i]] = 1;
  }
}

// Step 4: per block, the ordinary columns with an entry in it, ascending.
bool build_block_lists(setup &s, scratchlist *sc)
{
  s.liststart = scratch_get<int64_t>(sc, static_cast<int64_t>(s.nblocks) + 1);
  int32_t *last = scratch_get<int32_t>(sc, s.nblocks);
  if (sc->failed) return false;
  for (int32_t k = 0; k <= s.nblocks; ++k) s.liststart[k] = 0;
  for (int32_t k = 0; k < s.nblocks; ++k) last[k] = -1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t j = 0; j < s.n; ++j) {
      for (int32_t p = 0; p < s.cnt[j]; ++p) {
        int32_t r = rowat(s, j, p);
        SYSENV_ASSERT(s.sys, r >= 0 && r < s.m);
        int32_t k = s.rowblock[r];
        if (last[k] == j) continue;
        last[k] = j;
        if (pass == 0)
          s.liststart[k + 1] += 1;
        else
          s.lists[s.liststart[k]++] = j;
      }
    }
    if (pass == 0) {
      for (int32_t k = 0; k < s.nblocks; ++k) s.liststart[k + 1] += s.liststart[k];
      s.S = s.liststart[s.nblocks];
      s.lists = scratch_get<int32_t>(sc, s.S);
      if (sc->failed) return false;
      for (int32_t k = 0; k < s.nblocks; ++k) last[k] = -1;
    }
  }
  // The fill pass advanced every start to the next block's start.
  for (int32_t k = s.nblocks; k > 0; --k) s.liststart[k] = s.liststart[k - 1];
  s.liststart[0] = 0;
  return true;
}

}  // namespace

// Step 6: tail partners by bucket refinement. Columns are bucketed by their
// last unprocessed row; every group of columns sharing it drops that row, and
// all members but the highest-index one record it as their partner and the
// count left as their tail start. Depth-first, each entry is visited once.
static bool spaat_tailpartners(setup &s, scratchlist *sc)
{
  int32_t *rem = scratch_get<int32_t>(sc, s.n);
  int32_t *next = scratch_get<int32_t>(sc, s.n);
  int32_t *head = scratch_get<int32_t>(sc, s.m);
  int32_t *stack = scratch_get<int32_t>(sc, s.n);
  int32_t *members = scratch_get<int32_t>(sc, s.n);
  int32_t *touched = scratch_get<int32_t>(sc, s.n);
  if (sc->failed) return false;
  for (int32_t r = 0; r < s.m; ++r) head[r] = -1;
  for (int32_t j = 0; j < s.n; ++j) {
    rem[j] = s.cnt[j];
    s.tail[j] = s.cnt[j];
    s.partner[j] = -1;
    if (s.cnt[j] > 0) {
      int32_t r = lastrow(s, j, s.cnt[j]);
      next[j] = head[r];
      head[r] = j;
    }
  }
  int32_t top = 0;
  for (int32_t r = 0; r < s.m; ++r)
    if (head[r] >= 0) {
      stack[top++] = head[r];
      head[r] = -1;
    }
  while (top > 0) {
    int32_t first = stack[--top];
    int32_t g = 0;
    for (int32_t x = first; x >= 0; x = next[x]) {
      members[g++] = x;
      rem[x] -= 1;
      if (x != first) {
        s.tail[x] = rem[x];
        s.partner[x] = first;
      }
    }
    int32_t nt = 0;
    for (int32_t i = g - 1; i >= 0; --i) {
      int32_t x = members[i];
      if (rem[x] == 0) continue;
      int32_t r = lastrow(s, x, rem[x]);
      if (head[r] < 0) touched[nt++] = r;
      next[x] = head[r];
      head[r] = x;
    }
    for (int32_t i = 0; i < nt; ++i) {
      stack[top++] = head[touched[i]];
      head[touched[i]] = -1;
    }
  }
  return true;
}

namespace {

// Step 7.
void write_dense_columns(setup &s)
{
  if (s.nd == 0) return;
  spaatt *rec = s.rec;
  rec->globalpos[rec->nglobal++] = s.P;
  put(s, SB_DENSECOLS);
  put(s, s.nd);
  put(s, s.M);
  for (int32_t i = 0; i < s.M; ++i) put(s, s.unionrows[i]);
  for (int32_t i = 0; i < s.nd; ++i) {
    put(s, s.densecols[i]);
    put(s, 0);
  }
}

int32_t remaining(const setup &s, int32_t j) { return s.colcount[j] - s.cursor[j]; }

// Step 8.2: advance the cursors of block k's columns and join the columns
// that lie inside their partner's tail to the partner's tree.
int32_t collect_active(setup &s, int32_t k)
{
  int32_t na = 0;
  int32_t sk = s.blockbegin[k];
  for (int64_t q = s.liststart[k]; q < s.liststart[k + 1]; ++q) {
    int32_t j = s.lists[q];
    while (rowat(s, j, s.cursor[j]) < sk) {
      s.cursor[j] += 1;
      SYSENV_ASSERT(s.sys, s.cursor[j] < s.colcount[j]);
    }
    s.active[na] = j;
    bool root = s.partner[j] < 0 || s.cursor[j] < s.tail[j];
    s.isroot[na++] = root ? 1 : 0;
    if (!root && (s.groot[j] < 0 || s.groot[j] == j)) {
      int32_t p = s.partner[j];
      s.sibling[j] = s.childhead[p];
      s.childhead[p] = j;
    }
  }
  return na;
}

// Step 8.3: marks the tree of a root and counts its long members.
int32_t walk_tree(setup &s, int32_t root)
{
  int32_t top = 0, longmembers = 0;
  s.walk[top++] = root;
  while (top > 0) {
    int32_t x = s.walk[--top];
    s.groot[x] = root;
    if (s.flag[x] == 0 && remaining(s, x) > 7) longmembers += 1;
    for (int32_t c = s.childhead[x]; c >= 0; c = s.sibling[c]) s.walk[top++] = c;
  }
  return longmembers;
}

int32_t entries_in_block(const setup &s, int32_t j, int32_t p, int32_t end)
{
  int32_t a = 0;
  while (p + a < s.colcount[j] && rowat(s, j, p + a) < end) ++a;
  return a;
}

struct groupitem {
  int32_t cand, row, col;
};

bool item_less(const groupitem &a, const groupitem &b)
{
  if (a.cand != b.cand) return a.cand < b.cand;
  if (a.row != b.row) return a.row < b.row;
  return a.col < b.col;
}

void queue_put(setup &s, int32_t v)
{
  SYSENV_ASSERT(s.sys, s.queuelen < s.queuecap);
  s.queue[s.queuelen++] = v;
}

bool dense_is_global(const setup &s, int32_t L, int32_t w)
{
  bigint W;
  bigint_zero(&W);
  add_product3(&W, L, static_cast<int64_t>(L) + 1, w);
  return !(!reaches(&W, s.nthreads * kGlobalThreshold) || w < 32 || L < 4);
}

// Step 8.6, all members on one row: a dense tail block.
int32_t emit_dense(setup &s, groupitem *g, int32_t w)
{
  int32_t L = remaining(s, g[0].col);
  std::sort(g, g + w, [](const groupitem &a, const groupitem &b) { return a.col < b.col; });
  if (!dense_is_global(s, L, w)) {
    put(s, SB_DENSE);
    put(s, w);
    put(s, L);
    for (int32_t i = 0; i < w; ++i) put(s, g[i].col);
    return 1;
  }
  queue_put(s, SB_DENSE);
  queue_put(s, w);
  queue_put(s, L);
  for (int32_t i = 0; i < w; ++i) {
    s.flag[g[i].col] = 1;
    queue_put(s, g[i].col);
  }
  return 0;
}

// Global tail runs: a run takes the following members while their remaining
// length l keeps l >= 8 (L0 - l).
void queue_tailruns(setup &s, const groupitem *g, int32_t w)
{
  queue_put(s, SB_TAILRUNS);
  int64_t countat = s.queuelen;
  queue_put(s, 0);
  int32_t runs = 0;
  for (int32_t i = 0; i < w;) {
    int32_t L0 = remaining(s, g[i].col);
    int32_t e = i + 1;
    while (e < w) {
      int32_t l = remaining(s, g[e].col);
      if (static_cast<int64_t>(l) < 8 * static_cast<int64_t>(L0 - l)) break;
      ++e;
    }
    queue_put(s, e - i);
    queue_put(s, L0);
    for (int32_t t = i; t < e; ++t) {
      queue_put(s, g[t].col);
      queue_put(s, s.cursor[g[t].col]);
    }
    ++runs;
    i = e;
  }
  s.queue[countat] = runs;
}

// Step 8.6, members on several rows: runs of equal first rows.
int32_t emit_runs(setup &s, const groupitem *g, int32_t w)
{
  bigint W;
  bigint_zero(&W);
  for (int32_t i = 0; i < w;) {
    int32_t e = i;
    while (e < w && g[e].row == g[i].row) ++e;
    int32_t L = remaining(s, g[i].col);
    add_product3(&W, L, static_cast<int64_t>(L) + 1, e - i);
    i = e;
  }
  if (reaches(&W, s.nthreads * kGlobalThreshold) && w >= 32) {
    queue_tailruns(s, g, w);
    return 0;
  }
  put(s, SB_RUNS);
  int64_t countat = s.P;
  put(s, 0);
  int32_t runs = 0;
  for (int32_t i = 0; i < w;) {
    int32_t e = i;
    while (e < w && g[e].row == g[i].row) ++e;
    put(s, e - i);
    put(s, remaining(s, g[i].col));
    for (int32_t t = i; t < e; ++t) put(s, g[t].col);
    ++runs;
    i = e;
  }
  s.rec->program[countat] = runs;
  return 1;
}

// Step 8.6 for one candidate group; returns the operations appended to the
// block program. Every long member of a candidate's tree is active in the
// block (its rows are a suffix of the root's), so a group is never empty.
int32_t emit_group(setup &s, groupitem *g, int32_t w)
{
  if (w < 1) {
    dbg_printintarray(s.sys, "", 0, nullptr);
    sysenv_fatal(s.sys, __FILE__, __LINE__, "SB_DENSE w: %d\n", w);
  }
  if (g[0].row == g[w - 1].row) return emit_dense(s, g, w);
  return emit_runs(s, g, w);
}

// The candidate number of the tree that holds x, -1 when none.
int32_t in_group(const setup &s, int32_t x)
{
  return s.groot[x] < 0 ? -1 : s.candidate[s.groot[x]];
}

// Steps 8.5 and 8.7: the plain columns as one SB_COLUMNS operation.
int32_t emit_plain(setup &s, int32_t na, bool anycandidate)
{
  int32_t k = 0;
  for (int32_t a = 0; a < na; ++a) {
    int32_t x = s.active[a];
    if (s.flag[x] != 0) continue;
    bool plain = !anycandidate || in_group(s, x) < 0 || remaining(s, x) < 8;
    if (plain) ++k;
  }
  if (k == 0) return 0;
  put(s, SB_COLUMNS);
  put(s, k);
  for (int32_t a = 0; a < na; ++a) {
    int32_t x = s.active[a];
    if (s.flag[x] != 0) continue;
    bool plain = !anycandidate || in_group(s, x) < 0 || remaining(s, x) < 8;
    if (!plain) continue;
    put(s, x);
    put(s, s.cursor[x]);
  }
  return 1;
}

// Step 8.8: copies the queued global operations behind the block program.
void flush_queue(setup &s)
{
  spaatt *rec = s.rec;
  int64_t q = 0;
  while (q < s.queuelen) {
    rec->globalpos[rec->nglobal++] = s.P;
    int32_t kind = s.queue[q];
    int64_t len;
    if (kind == SB_DENSE) {
      len = 3 + static_cast<int64_t>(s.queue[q + 1]);
    } else {
      SYSENV_ASSERT(s.sys, kind == SB_TAILRUNS);
      len = 2;
      for (int32_t r = 0; r < s.queue[q + 1]; ++r) {
        int32_t nr = s.queue[q + len];
        for (int32_t t = 0; t < nr; ++t) s.flag[s.queue[q + len + 2 + 2 * t]] = 1;
        len += 2 + 2 * static_cast<int64_t>(nr);
      }
    }
    for (int64_t i = 0; i < len; ++i) put(s, s.queue[q + i]);
    q += len;
  }
  s.queuelen = 0;
}

// Step 8 for block k.
void compile_block(setup &s, int32_t k)
{
  spaatt *rec = s.rec;
  rec->blockpos[k] = s.P;
  int64_t countat = s.P;
  put(s, 0);
  int32_t na = collect_active(s, k);
  int32_t ncand = 0;
  int32_t end = s.blockbegin[k + 1];
  for (int32_t a = 0; a < na; ++a) {
    if (!s.isroot[a]) continue;
    int32_t root = s.active[a];
    int32_t longmembers = walk_tree(s, root);
    if (longmembers >= 4 && entries_in_block(s, root, s.cursor[root], end) >= 4)
      s.candidate[root] = ncand++;
  }
  int32_t nops = 0;
  if (ncand > 0) {
    groupitem *items = reinterpret_cast<groupitem *>(s.items);
    int32_t ni = 0;
    for (int32_t a = 0; a < na; ++a) {
      int32_t x = s.active[a];
      int32_t c = in_group(s, x);
      if (c < 0 || remaining(s, x) < 8 || s.flag[x] != 0) continue;
      items[ni++] = {c, rowat(s, x, s.cursor[x]), x};
    }
    std::sort(items, items + ni, item_less);
    int32_t i = 0;
    for (int32_t c = 0; c < ncand; ++c) {
      int32_t e = i;
      while (e < ni && items[e].cand == c) ++e;
      nops += emit_group(s, items + i, e - i);
      i = e;
    }
  }
  nops += emit_plain(s, na, ncand > 0);
  rec->program[countat] = nops;
  for (int32_t a = 0; a < na; ++a)
    if (s.isroot[a]) s.candidate[s.active[a]] = -1;
  flush_queue(s);
}

// Position of each row in block k's row list, in map (rows of other blocks'
// lists are cleared again by the caller).
void map_block_rows(const setup &s, int32_t k, int32_t *map)
{
  int64_t b = s.blockrowstart[k];
  for (int32_t i = 0; i < s.blockrowcount[k]; ++i) {
    int32_t r = s.blockrows[b + i];
    SYSENV_ASSERT(s.sys, r >= 0 && r < s.m);
    map[r] = i;
  }
}

int32_t row_position(const setup &s, const int32_t *map, int32_t row)
{
  int32_t p = map[row];
  SYSENV_ASSERT(s.sys, p >= 0);
  return p;
}

// Stable counting sort of n items into out by key(item); count has
// range + 1 slots. False, with out untouched, when a key is outside
// [0, range).
template <typename Key>
bool countsort(const groupitem *in, groupitem *out, int32_t n, int32_t range, int64_t *count,
               Key key)
{
  std::fill(count, count + range + 1, int64_t{0});
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = key(in[i]);
    if (k < 0 || k >= range) return false;
    ++count[k + 1];
  }
  for (int32_t k = 0; k < range; ++k) count[k + 1] += count[k];
  for (int32_t i = 0; i < n; ++i) out[count[key(in[i])]++] = in[i];
  return true;
}

// Step 9: singletons and, per block, the doubletons whose first row lies in it.
bool write_singletons(setup &s, scratchlist *sc)
{
  if (s.ns + s.nb2 == 0) return true;
  int32_t *map = scratch_get<int32_t>(sc, s.m);
  groupitem *order = scratch_get<groupitem>(sc, s.nb2);
  groupitem *spare = scratch_get<groupitem>(sc, s.nb2);
  int64_t *count = scratch_get<int64_t>(sc, static_cast<int64_t>(std::max(s.m, s.nblocks)) + 1);
  if (sc->failed) return false;
  for (int32_t r = 0; r < s.m; ++r) map[r] = -1;
  spaatt *rec = s.rec;
  rec->globalpos[rec->nglobal++] = s.P;
  put(s, SB_SINGLETONS);
  put(s, s.ns);
  put(s, s.nblocks);
  for (int32_t i = 0; i < s.ns; ++i) {
    put(s, s.singles[i]);
    put(s, 0);
  }
  // Doubletons by the block of their first row, then second row, first row.
  for (int32_t i = 0; i < s.nb2; ++i) {
    int32_t c = s.doubles[i];
    order[i] = {s.rowblock[rowat(s, c, 0)], rowat(s, c, 1), c};
  }
  // Stable passes by first row, second row and block give the order of a
  // stable sort by (block, second row, first row).
  const bool counted =
      countsort(order, spare, s.nb2, s.m, count,
                [&](const groupitem &g) { return rowat(s, g.col, 0); }) &&
      countsort(spare, order, s.nb2, s.m, count, [](const groupitem &g) { return g.row; }) &&
      countsort(order, spare, s.nb2, s.nblocks, count, [](const groupitem &g) { return g.cand; });
  if (counted) {
    std::swap(order, spare);
  } else {
    for (int32_t i = 0; i < s.nb2; ++i) {
      int32_t c = s.doubles[i];
      order[i] = {s.rowblock[rowat(s, c, 0)], rowat(s, c, 1), c};
    }
    std::stable_sort(order, order + s.nb2, [&](const groupitem &a, const groupitem &b) {
      if (a.cand != b.cand) return a.cand < b.cand;
      if (a.row != b.row) return a.row < b.row;
      return rowat(s, a.col, 0) < rowat(s, b.col, 0);
    });
  }
  int32_t i = 0;
  for (int32_t k = 0; k < s.nblocks; ++k) {
    int32_t e = i;
    while (e < s.nb2 && order[e].cand == k) ++e;
    int32_t w = s.blocksize[k];
    put(s, k);
    if (w < 1) {
      put(s, 0);
      i = e;
      continue;
    }
    map_block_rows(s, k, map);
    int32_t q = 0;
    for (int32_t t = i; t < e; ++t)
      if (w >= 2 || rowat(s, order[t].col, 0) == s.blockbegin[k]) ++q;
    put(s, q);
    if (w == 1) {
      // Increasing column order for the one-row block.
      std::sort(order + i, order + e,
                [](const groupitem &a, const groupitem &b) { return a.col < b.col; });
    }
    for (int32_t t = i; t < e; ++t) {
      int32_t c = order[t].col;
      if (w == 1 && rowat(s, c, 0) != s.blockbegin[k]) continue;
      put(s, c);
      put(s, 0);
      put(s, row_position(s, map, rowat(s, c, 1)));
      if (w >= 2) put(s, row_position(s, map, rowat(s, c, 0)));
      s.doubleentries += 1;
    }
    for (int32_t r = 0; r < s.blockrowcount[k]; ++r) map[s.blockrows[s.blockrowstart[k] + r]] = -1;
    i = e;
  }
  return true;
}

}  // namespace

// Step 10: the paired terms that touch each block, with their list cursors
// at the block's first row. The first pass only counts.
static bool spaat_pairedterms(setup &s, scratchlist *sc)
{
  spaatt *rec = s.rec;
  int32_t *c1 = scratch_get<int32_t>(sc, s.nterms);
  int32_t *c2 = scratch_get<int32_t>(sc, s.nterms);
  int32_t *mark = scratch_get<int32_t>(sc, s.nterms);
  int32_t *hit = scratch_get<int32_t>(sc, s.nterms);
  if (sc->failed) return false;
  int64_t total = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t x = 0; x < s.nterms; ++x) c1[x] = c2[x] = mark[x] = 0;
    int64_t triples = 0;
    for (int32_t k = 0; k < s.nblocks; ++k) {
      int32_t nh = 0;
      for (int32_t r = s.blockbegin[k]; r < s.blockbegin[k + 1]; ++r) {
        for (int64_t q = s.t1start[r]; q < s.t1start[r] + s.t1count[r]; ++q) {
          int32_t x = s.t1list[q];
          if (!mark[x] && c2[x] < s.count2[x]) mark[x] = 1, hit[nh++] = x;
        }
        for (int64_t q = s.t2start[r]; q < s.t2start[r] + s.t2count[r]; ++q) {
          int32_t x = s.t2list[q];
          if (!mark[x] && c1[x] < s.count1[x]) mark[x] = 1, hit[nh++] = x;
        }
      }
      std::sort(hit, hit + nh);
      if (pass == 1) {
        rec->termcount[k] = nh;
        rec->termpos[k] = 3 * triples;
        for (int32_t i = 0; i < nh; ++i) {
          int32_t *t = rec->termtriples + 3 * (triples + i);
          t[0] = hit[i];
          t[1] = c1[hit[i]];
          t[2] = c2[hit[i]];
        }
      }
      triples += nh;
      for (int32_t i = 0; i < nh; ++i) mark[hit[i]] = 0;
      for (int32_t r = s.blockbegin[k]; r < s.blockbegin[k + 1]; ++r) {
        for (int64_t q = s.t1start[r]; q < s.t1start[r] + s.t1count[r]; ++q) c1[s.t1list[q]] += 1;
        for (int64_t q = s.t2start[r]; q < s.t2start[r] + s.t2count[r]; ++q) c2[s.t2list[q]] += 1;
      }
    }
    if (pass == 0) {
      total = triples;
      rec->termcount = SYSENV_ALLOC(s.sys, s.nblocks > 0 ? s.nblocks : 1, int32_t);
      rec->termpos = SYSENV_ALLOC(s.sys, s.nblocks > 0 ? s.nblocks : 1, int64_t);
      rec->termtriples = SYSENV_ALLOC(s.sys, total > 0 ? 3 * total : 1, int32_t);
      if (!rec->termcount || !rec->termpos || !rec->termtriples) return false;
    }
  }
  return true;
}

namespace {

// Block work of column c from position p in block k: a entries of the block
// against the l remaining ones, 2 flops each: a (2l - a + 1).
int64_t column_work(const setup &s, int32_t c, int32_t p, int32_t k)
{
  int64_t l = s.colcount[c] - p;
  int64_t a = entries_in_block(s, c, p, s.blockbegin[k + 1]);
  return a * (2 * l - a + 1);
}

// Work of block k's program (kinds 0, 1 and 2 only).
void block_program_work(const setup &s, int32_t k, bigint *work)
{
  const int32_t *op = s.rec->program + s.rec->blockpos[k];
  int32_t nops = *op++;
  for (int32_t o = 0; o < nops; ++o) {
    int32_t kind = op[0];
    SYSENV_ASSERT(s.sys, kind == SB_COLUMNS || kind == SB_DENSE || kind == SB_RUNS);
    if (kind == SB_COLUMNS) {
      int32_t cnt = op[1];
      for (int32_t i = 0; i < cnt; ++i)
        bigint_addint64(work, column_work(s, op[2 + 2 * i], op[3 + 2 * i], k));
      op += 2 + 2 * cnt;
    } else if (kind == SB_DENSE) {
      int32_t w = op[1], L = op[2], c = op[3];
      add_product3(work, w, column_work(s, c, s.colcount[c] - L, k), 1);
      op += 3 + w;
    } else {
      int32_t runs = op[1];
      op += 2;
      for (int32_t r = 0; r < runs; ++r) {
        int32_t nr = op[0], L = op[1], c = op[2];
        SYSENV_ASSERT(s.sys, nr > 0);
        add_product3(work, nr, column_work(s, c, s.colcount[c] - L, k), 1);
        op += 2 + nr;
      }
    }
  }
}

void global_work(const setup &s, bigint *work)
{
  const spaatt *rec = s.rec;
  bigint_addint64(work, 2 * static_cast<int64_t>(s.ns) + 6 * s.doubleentries);
  for (int32_t g = 0; g < rec->nglobal; ++g) {
    const int32_t *op = rec->program + rec->globalpos[g];
    switch (op[0]) {
      case SB_DENSE:
        add_product3(work, op[2], static_cast<int64_t>(op[2]) + 1, op[1]);
        break;
      case SB_TAILRUNS: {
        const int32_t *run = op + 2;
        for (int32_t r = 0; r < op[1]; ++r) {
          add_product3(work, run[1], static_cast<int64_t>(run[1]) + 1, run[0]);
          run += 2 + 2 * run[0];
        }
        break;
      }
      case SB_DENSECOLS:
        add_product3(work, op[2], static_cast<int64_t>(op[2]) + 1, op[1]);
        break;
      case SB_SINGLETONS:
        // Counted where the operation is written (the entry widths depend on
        // the block sizes).
        break;
      default:
        break;
    }
  }
}

}  // namespace

namespace {

// Chunk share of the paired terms in block k: per row r, twice the entries
// of the other list from r on, for every term listing r (cursors cc1, cc2
// walk forward over the blocks).
void term_chunk_work(const setup &s, int32_t k, int32_t *cc1, int32_t *cc2, bigint *work)
{
  for (int32_t r = s.blockbegin[k]; r < s.blockbegin[k + 1]; ++r) {
    for (int64_t q = s.t2start[r]; q < s.t2start[r] + s.t2count[r]; ++q) {
      int32_t x = s.t2list[q];
      while (cc1[x] < s.count1[x] && s.rows1[s.start1[x] + cc1[x]] < r) cc1[x] += 1;
      bigint_addint64(work, 2 * static_cast<int64_t>(s.count1[x] - cc1[x]));
    }
    for (int64_t q = s.t1start[r]; q < s.t1start[r] + s.t1count[r]; ++q) {
      int32_t x = s.t1list[q];
      while (cc2[x] < s.count2[x] && s.rows2[s.start2[x] + cc2[x]] < r) cc2[x] += 1;
      bigint_addint64(work, 2 * static_cast<int64_t>(s.count2[x] - cc2[x]));
    }
  }
}

// Steps 11 and 12: the exact work counters and the chunks of at least 10^7
// work each.
bool count_work_and_chunks(setup &s, scratchlist *sc)
{
  spaatt *rec = s.rec;
  bigint *total = &rec->work[0], *blocks = &rec->work[1], *globals = &rec->work[2];
  bool chunked = s.nthreads > 1;
  int32_t *cc1 = nullptr, *cc2 = nullptr;
  if (chunked && s.nterms > 0) {
    cc1 = scratch_get<int32_t>(sc, s.nterms);
    cc2 = scratch_get<int32_t>(sc, s.nterms);
    if (sc->failed) return false;
    for (int32_t x = 0; x < s.nterms; ++x) cc1[x] = cc2[x] = 0;
  }
  bigint sum;
  bigint_zero(&sum);
  int32_t c = 0;
  rec->chunkstart[0] = 0;
  for (int32_t k = 0; k < s.nblocks; ++k) {
    bigint bw;
    bigint_zero(&bw);
    block_program_work(s, k, &bw);
    bigint_add(blocks, &bw);
    if (!chunked) continue;
    if (s.nterms > 0) term_chunk_work(s, k, cc1, cc2, &bw);
    bigint_add(&sum, &bw);
    if (reaches(&sum, kChunkWork)) {
      rec->chunkstart[++c] = k + 1;
      bigint_zero(&sum);
    }
  }
  for (int32_t x = 0; x < s.nterms; ++x) {
    int64_t a = s.count1[x], b = s.count2[x];
    bigint_addint64(blocks, a * (b + 1) + b * (a + 1));
  }
  global_work(s, globals);
  bigint_copy(total, blocks);
  bigint_add(total, globals);
  if (!chunked) {
    rec->nchunks = 1;
    rec->chunkstart[1] = s.nblocks;
    return true;
  }
  if (rec->chunkstart[c] < s.nblocks) rec->chunkstart[++c] = s.nblocks;
  rec->nchunks = c;
  return true;
}

bool allocate_setup(setup &s, scratchlist *sc)
{
  s.blockbegin = scratch_get<int32_t>(sc, static_cast<int64_t>(s.nblocks) + 1);
  s.rowblock = scratch_get<int32_t>(sc, s.m);
  s.cnt = scratch_get<int32_t>(sc, s.n);
  s.flag = scratch_get<int32_t>(sc, s.n);
  s.singles = scratch_get<int32_t>(sc, s.n);
  s.doubles = scratch_get<int32_t>(sc, s.n);
  s.tail = scratch_get<int32_t>(sc, s.n);
  s.partner = scratch_get<int32_t>(sc, s.n);
  s.cursor = scratch_get<int32_t>(sc, s.n);
  s.groot = scratch_get<int32_t>(sc, s.n);
  s.childhead = scratch_get<int32_t>(sc, s.n);
  s.sibling = scratch_get<int32_t>(sc, s.n);
  s.candidate = scratch_get<int32_t>(sc, s.n);
  s.walk = scratch_get<int32_t>(sc, s.n);
  return !sc->failed;
}

// Block boundaries and the block of every row.
void map_rows_to_blocks(setup &s)
{
  s.blockbegin[0] = 0;
  for (int32_t k = 0; k < s.nblocks; ++k) {
    SYSENV_ASSERT(s.sys, s.blocksize[k] >= 0);
    s.blockbegin[k + 1] = s.blockbegin[k] + s.blocksize[k];
    for (int32_t r = s.blockbegin[k]; r < s.blockbegin[k + 1]; ++r) s.rowblock[r] = k;
  }
  SYSENV_ASSERT(s.sys, s.blockbegin[s.nblocks] == s.m);
}

// Step 5: the program and the record's index arrays.
bool allocate_program(setup &s, scratchlist *sc)
{
  spaatt *rec = s.rec;
  // The operations of a block take at most 4 entries per listed column, a
  // global tail-run operation made of runs of one column slightly more: the
  // program gets 5 per listed column.
  int64_t cap = s.nblocks + 5 * s.S;
  if (s.nd > 0) cap += s.M + 3 + 2 * static_cast<int64_t>(s.nd);
  if (s.ns + s.nb2 > 0)
    cap += 4 * static_cast<int64_t>(s.nb2) + 2 * (static_cast<int64_t>(s.nblocks) + s.ns) + 3;
  s.capacity = cap;
  rec->program = SYSENV_ALLOC(s.sys, cap > 0 ? cap : 1, int32_t);
  rec->chunkstart = SYSENV_ALLOC(s.sys, static_cast<int64_t>(s.nblocks) + 1, int32_t);
  rec->blockpos = SYSENV_ALLOC(s.sys, s.nblocks > 0 ? s.nblocks : 1, int64_t);
  rec->globalpos = SYSENV_ALLOC(s.sys, s.n > 0 ? s.n : 1, int64_t);
  int64_t maxlist = 0;
  for (int32_t k = 0; k < s.nblocks; ++k)
    maxlist = std::max(maxlist, s.liststart[k + 1] - s.liststart[k]);
  s.active = scratch_get<int32_t>(sc, maxlist);
  s.isroot = scratch_get<int32_t>(sc, maxlist);
  s.items = scratch_get<int32_t>(sc, 3 * maxlist);
  s.queuecap = 5 * maxlist + 8;
  s.queue = scratch_get<int32_t>(sc, s.queuecap);
  return rec->program && rec->chunkstart && rec->blockpos && rec->globalpos && !sc->failed;
}

// Rows of every column inside [0, m) and strictly ascending.
void check_pattern(const setup &s)
{
  for (int32_t j = 0; j < s.n; ++j) {
    SYSENV_ASSERT(s.sys, s.colcount[j] >= 0);
    int32_t prev = -1;
    for (int32_t p = 0; p < s.colcount[j]; ++p) {
      int32_t r = rowat(s, j, p);
      SYSENV_ASSERT(s.sys, r > prev && r < s.m);
      prev = r;
    }
  }
}

// A record array cut down to its first count entries. The copy is made
// before the old array goes; without memory for it the old one stays.
template <typename T>
void shrink(sysenvt *sys, T **array, int64_t count, int64_t capacity)
{
  if (count >= capacity) return;
  T *copy =
      static_cast<T *>(sysenv_alloc(sys, __FILE__, __LINE__, count > 0 ? count : 1, sizeof(T)));
  if (!copy) return;
  if (count > 0) std::memcpy(copy, *array, sizeof(T) * static_cast<size_t>(count));
  sysenv_free(sys, __FILE__, __LINE__, *array);
  *array = copy;
}

// The program and the global positions got room for their largest possible
// size (5 entries per listed column, one operation per column); they are
// kept for every evaluation, so only the written part stays.
void trim(setup &s)
{
  spaatt *rec = s.rec;
  shrink(s.sys, &rec->program, s.P, s.capacity);
  shrink(s.sys, &rec->globalpos, rec->nglobal, s.n);
}

bool compile(setup &s, scratchlist *sc)
{
  check_pattern(s);
  if (!allocate_setup(s, sc)) return false;
  map_rows_to_blocks(s);
  if (!find_dense_columns(s, sc)) return false;
  classify_columns(s);
  if (!build_block_lists(s, sc)) return false;
  if (!allocate_program(s, sc)) return false;
  if (!spaat_tailpartners(s, sc)) return false;
  for (int32_t j = 0; j < s.n; ++j) {
    s.cursor[j] = 0;
    s.groot[j] = -1;
    s.childhead[j] = -1;
    s.sibling[j] = -1;
    s.candidate[j] = -1;
  }
  write_dense_columns(s);
  for (int32_t k = 0; k < s.nblocks; ++k) compile_block(s, k);
  if (!write_singletons(s, sc)) return false;
  s.rec->programsize = s.P;
  if (s.nterms > 0 && !spaat_pairedterms(s, sc)) return false;
  if (!count_work_and_chunks(s, sc)) return false;
  trim(s);
  return true;
}

}  // namespace

spaatt *spaat_create(sysenvt *sys, mathenvt *menv, bufenv *buffers1, bufenv *buffers2, int32_t mode,
                     int32_t nthreads, int32_t m, int32_t n, const int32_t *colcount,
                     const int64_t *colstart, const int32_t *rowidx, int32_t nterms,
                     const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                     const int32_t *t1count, const int64_t *t1start, const int32_t *t1list,
                     const int32_t *count2, const int64_t *start2, const int32_t *rows2,
                     const int32_t *t2count, const int64_t *t2start, const int32_t *t2list,
                     int32_t nblocks, const int32_t *blocksize, const int32_t *blockrowcount,
                     const int64_t *blockrowstart, const int32_t *blockrows)
{
  SYSENV_ASSERT(sys, nthreads > 0);
  SYSENV_ASSERT(sys, m >= 0 && n >= 0 && nterms >= 0 && nblocks >= 0);
  spaatt *rec = SYSENV_CALLOC(sys, 1, spaatt);
  if (!rec) return nullptr;
  rec->sys = sys;
  rec->menv = menv;
  rec->buffers1 = buffers1;
  rec->buffers2 = buffers2;
  rec->mode = mode;
  rec->nthreads = nthreads;
  rec->m = m;
  rec->n = n;
  rec->nterms = nterms;
  rec->nblocks = nblocks;
  for (bigint &w : rec->work) bigint_zero(&w);

  setup s = {};
  s.rec = rec;
  s.sys = sys;
  s.m = m;
  s.n = n;
  s.nblocks = nblocks;
  s.nthreads = nthreads;
  s.nterms = nterms;
  s.colcount = colcount;
  s.colstart = colstart;
  s.rowidx = rowidx;
  s.count1 = count1;
  s.start1 = start1;
  s.rows1 = rows1;
  s.t1count = t1count;
  s.t1start = t1start;
  s.t1list = t1list;
  s.count2 = count2;
  s.start2 = start2;
  s.rows2 = rows2;
  s.t2count = t2count;
  s.t2start = t2start;
  s.t2list = t2list;
  s.blocksize = blocksize;
  s.blockrowcount = blockrowcount;
  s.blockrowstart = blockrowstart;
  s.blockrows = blockrows;

  scratchlist sc = {};
  sc.sys = sys;
  bool ok = compile(s, &sc);
  scratch_release(&sc);
  if (!ok) spaat_free(&rec);
  return rec;
}

void spaat_free(spaatt **record)
{
  spaatt *rec = *record;
  if (!rec) return;
  sysenvt *sys = rec->sys;
  SYSENV_FREE(sys, rec->chunkstart);
  SYSENV_FREE(sys, rec->program);
  SYSENV_FREE(sys, rec->blockpos);
  SYSENV_FREE(sys, rec->globalpos);
  SYSENV_FREE(sys, rec->termcount);
  SYSENV_FREE(sys, rec->termpos);
  SYSENV_FREE(sys, rec->termtriples);
  SYSENV_FREE(sys, rec);
  *record = nullptr;
}

bigint *spaat_getworkcounter(spaatt *record, int32_t i)
{
  SYSENV_ASSERT(record->sys, i >= 1 && i <= 3);
  return &record->work[i - 1];
}
