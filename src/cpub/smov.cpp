// Matrix-variable term store (see smov.h). The row and column sides share
// one code path through smov_axis: removal, compaction and the indexes are
// written once, for a side and its opposite side.
//
// Growth: the entry arrays grow geometrically and keep every slot (free ones
// too, so the free list survives); the pair storage grows geometrically and
// copies only the live entries' pairs, column by column. A failed growth
// leaves the store unchanged and gives 1.
#include "cpub/smov.h"

#include "cpub/bitvec.h"
#include "cpub/bufenv.h"
#include "cpub/ivec.h"
#include "cpub/sysenv.h"

#include <algorithm>
#include <cstring>

namespace {

// Smallest pair storage that growth in the two put functions asks for, so a store created with few
// or no pairs does not regrow for each small entry.
constexpr int64_t kMinPairs = 1024;

// The extra word keeps the size above zero for capacity 0, so a null marks array in allocaxislines
// means failure, whatever the capacity.
int64_t markwords(int64_t capacity) { return capacity / 32 + 1; }

void setbit(int32_t *words, int64_t i) { words[i >> 5] |= static_cast<int32_t>(1u << (i & 31)); }
void clearbit(int32_t *words, int64_t i)
{
  words[i >> 5] &= ~static_cast<int32_t>(1u << (i & 31));
}

template <class T>
void copyn(T *dst, const T *src, int64_t n)
{
  // The guard also covers the first growth of a new store, when src is still null and n is 0;
  // memcpy may not be given null pointers.
  if (n > 0) std::memcpy(dst, src, n * sizeof(T));
}

// Frees just the arrays indexed by line. next, prev and cross are indexed by entry slot and belong
// to the entryarrays functions.
void freeaxislines(sysenvt *env, smov_axis *a)
{
  SYSENV_FREE(env, a->marks);
  SYSENV_FREE(env, a->counts);
  SYSENV_FREE(env, a->heads);
  SYSENV_FREE(env, a->tails);
  a->marks = nullptr;
  a->counts = a->heads = a->tails = nullptr;
}

// Per-line arrays of one side with room for capacity lines, zero-filled,
// the first used lines copied from old (when given).
bool allocaxislines(sysenvt *env, smov_axis *a, int64_t capacity, const smov_axis *old,
                    int64_t used)
{
  a->marks = SYSENV_CALLOC(env, markwords(capacity), int32_t);
  a->counts = SYSENV_CALLOC(env, capacity, int64_t);
  a->heads = SYSENV_CALLOC(env, capacity, int64_t);
  a->tails = SYSENV_CALLOC(env, capacity, int64_t);
  // Null per-line arrays are accepted for capacity 0, where an allocator may return null without
  // having failed.
  if (!a->marks || ((!a->counts || !a->heads || !a->tails) && capacity > 0)) {
    freeaxislines(env, a);
    return false;
  }
  if (old) {
    bitvec_copy(used, old->marks, a->marks);
    copyn(a->counts, old->counts, used);
    copyn(a->heads, old->heads, used);
    copyn(a->tails, old->tails, used);
  }
  return true;
}

// The eight per-entry arrays.
struct entryarrays {
  int64_t *a[8];
};

// The order here must match setentryarrays, because growentries copies old to new by position.
entryarrays entryarraysof(smovt *s)
{
  return {{s->rows.next, s->rows.prev, s->rows.cross, s->cols.next, s->cols.prev, s->cols.cross,
           s->entoffset, s->entlength}};
}

void setentryarrays(smovt *s, const entryarrays &e)
{
  s->rows.next = e.a[0];
  s->rows.prev = e.a[1];
  s->rows.cross = e.a[2];
  s->cols.next = e.a[3];
  s->cols.prev = e.a[4];
  s->cols.cross = e.a[5];
  s->entoffset = e.a[6];
  s->entlength = e.a[7];
}

void freeentryarrays(sysenvt *env, entryarrays *e)
{
  for (int64_t *&p : e->a) {
    SYSENV_FREE(env, p);
    p = nullptr;
  }
}

int32_t growentries(smovt *s, int64_t capacity)
{
  SYSENV_ASSERT(s->env, capacity >= s->maxentries);
  entryarrays fresh{};
  // All eight arrays are obtained before the store is touched, so a failure midway just drops the
  // new ones.
  for (int64_t *&p : fresh.a) {
    p = SYSENV_ALLOC(s->env, capacity, int64_t);
    if (!p) {
      freeentryarrays(s->env, &fresh);
      return SMOV_ERR_SPACE;
    }
  }
  entryarrays old = entryarraysof(s);
  // Every slot is copied, not just the live ones, because the free list runs through rows.next of
  // removed slots.
  for (int k = 0; k < 8; ++k) copyn(fresh.a[k], old.a[k], s->maxentries);
  freeentryarrays(s->env, &old);
  setentryarrays(s, fresh);
  // Untouched slots form the tail of the arrays, and the next one is maxentries - fresh. Raising
  // both by the same amount keeps that position: 8 slots with 0 fresh grown to 16 give 8 fresh,
  // and the next slot is 8.
  s->fresh += capacity - s->maxentries;
  s->maxentries = capacity;
  return SMOV_OK;
}

// New pair storage of p slots holding the live entries' pairs packed column
// by column; pairs of removed entries are dropped here.
int32_t growpairs(smovt *s, int64_t p)
{
  SYSENV_ASSERT(s->env, p > 0 && p >= s->maxpairs);
  int64_t *idx = SYSENV_ALLOC(s->env, p, int64_t);
  double *wgt = SYSENV_ALLOC(s->env, p, double);
  if (!idx || !wgt) {
    SYSENV_FREE(s->env, idx);
    SYSENV_FREE(s->env, wgt);
    return SMOV_ERR_SPACE;
  }
  int64_t used = 0;
  // Each live entry is on exactly one column list, so walking the columns moves its pairs once.
  // Slot numbers stay valid, but offsets change, and pointers from smov_getindexes and
  // smov_getweights dangle afterwards.
  for (int64_t c = 0; c < s->numcols; ++c) {
    for (int64_t e = s->cols.heads[c]; e != s->nil; e = s->cols.next[e]) {
      const int64_t n = s->entlength[e];
      SYSENV_ASSERT(s->env, used + n <= p);
      copyn(idx + used, s->pairidx + s->entoffset[e], n);
      copyn(wgt + used, s->pairwgt + s->entoffset[e], n);
      s->entoffset[e] = used;
      used += n;
    }
  }
  SYSENV_FREE(s->env, s->pairidx);
  SYSENV_FREE(s->env, s->pairwgt);
  s->pairidx = idx;
  s->pairwgt = wgt;
  s->maxpairs = p;
  s->freepairs = p - used;
  return SMOV_OK;
}

// New entries go to the tail, so each list runs from oldest to newest. compactline relies on this
// to find the newest entry of a crossing.
void linktail(const smovt *s, smov_axis *a, int64_t line, int64_t e)
{
  a->prev[e] = a->tails[line];
  a->next[e] = s->nil;
  if (a->tails[line] != s->nil)
    a->next[a->tails[line]] = e;
  else
    a->heads[line] = e;
  a->tails[line] = e;
}

// Takes e out of one side's list; counts is not adjusted, so the caller must mark the line. The
// assertions check that e has no neighbour on a side exactly when it is that end of the line.
void unlink(const smovt *s, smov_axis *a, int64_t line, int64_t e)
{
  const int64_t before = a->prev[e], after = a->next[e];
  SYSENV_ASSERT(s->env, (before == s->nil) == (a->heads[line] == e));
  SYSENV_ASSERT(s->env, (after == s->nil) == (a->tails[line] == e));
  if (before != s->nil)
    a->next[before] = after;
  else
    a->heads[line] = after;
  if (after != s->nil)
    a->prev[after] = before;
  else
    a->tails[line] = before;
}

// Compacts line r of side a (the other side b): from the newest entry back,
// the first entry met of each crossing line is kept when it has pairs; all
// other entries are removed.
int32_t compactline(smovt *s, smov_axis *a, smov_axis *b, int64_t r, int64_t nother)
{
  // A clear mark means the line has no repeated crossings and no empty entries, and counts[r] is
  // right. Without this exit each query would rescan its line.
  if (!bitvec_get(a->marks, r)) return SMOV_OK;
  // seen is read without being initialised, so bitbuf must hand out zeroed words, and they must be
  // zero again when given back.
  auto *seen = static_cast<int32_t *>(
      bufenv_alloc(__FILE__, __LINE__, s->bitbuf, markwords(nother) * sizeof(int32_t)));
  auto *met = static_cast<int64_t *>(
      bufenv_alloc(__FILE__, __LINE__, s->listbuf, nother * sizeof(int64_t)));
  if (!seen || !met) {
    if (seen) bufenv_free(__FILE__, __LINE__, s->bitbuf, reinterpret_cast<void **>(&seen));
    if (met) bufenv_free(__FILE__, __LINE__, s->listbuf, reinterpret_cast<void **>(&met));
    return SMOV_ERR_SPACE;
  }
  int64_t nmet = 0, kept = 0;
  for (int64_t e = a->tails[r]; e != s->nil;) {
    // Read before the removal, which puts the slot on the free list.
    const int64_t before = a->prev[e];
    const int64_t c = a->cross[e];
    SYSENV_ASSERT(s->env, b->cross[e] == r);
    // An entry without pairs acts as a deletion: it sets the seen bit and is then removed, and
    // older entries of the same crossing go with it. For entries (c=3, 2 pairs), (c=5, 1 pair),
    // (c=3, 0 pairs) in order of age, just the one for c=5 is kept.
    if (!bitvec_get(seen, c)) {
      setbit(seen, c);
      met[nmet++] = c;
      if (s->entlength[e] > 0) {
        ++kept;
        e = before;
        continue;
      }
    }
    smov_removeentry(s, e);
    e = before;
  }
  // Clears just the bits that were set, which costs time in proportion to the line and not to
  // nother.
  bitvec_clearlisted64(nmet, seen, met);
  // Must follow the loop, since smov_removeentry sets the mark of r again. The crossing lines it
  // marked stay marked, as their counts are now stale.
  clearbit(a->marks, r);
  a->counts[r] = kept;
  bufenv_free(__FILE__, __LINE__, s->bitbuf, reinterpret_cast<void **>(&seen));
  bufenv_free(__FILE__, __LINE__, s->listbuf, reinterpret_cast<void **>(&met));
  return SMOV_OK;
}

// Entries grouped by the lines of side a (n lines; the other side b has m).
int32_t buildindex(smovt *s, smov_axis *a, smov_axis *b, int64_t n, int64_t m, int32_t exhaustive,
                   int64_t *starts, int64_t *slots)
{
  for (int64_t r = 0; r < n; ++r)
    if (compactline(s, a, b, r, m) != SMOV_OK) return SMOV_ERR_SPACE;
  // After the first pass no crossing repeats and no entry is empty, so this pass removes nothing
  // and the counts of side a stay right. It brings the counts of side b up to date and clears its
  // marks.
  if (exhaustive)
    for (int64_t c = 0; c < m; ++c)
      if (compactline(s, b, a, c, n) != SMOV_OK) return SMOV_ERR_SPACE;
  starts[0] = 0;
  // Running sums of the counts: 2, 0, 3 give starts 0, 2, 2, 5. starts needs n + 1 elements, and
  // slots needs starts[n].
  for (int64_t r = 0; r < n; ++r) starts[r + 1] = starts[r] + a->counts[r];
  if (!exhaustive) {
    int64_t pos = 0;
    // Here the slots of a line keep their list order, oldest first, which need not be the order of
    // the crossing lines.
    for (int64_t r = 0; r < n; ++r)
      for (int64_t e = a->heads[r]; e != s->nil; e = a->next[e]) slots[pos++] = e;
    return SMOV_OK;
  }
  auto *placed =
      static_cast<int64_t *>(bufenv_alloc(__FILE__, __LINE__, s->listbuf, n * sizeof(int64_t)));
  if (!placed) return SMOV_ERR_SPACE;
  std::fill(placed, placed + n, 0);
  // Sweeping side b in index order drops each entry into the next place of its line, so the slots
  // of every line come out sorted by crossing index without a sort.
  for (int64_t c = 0; c < m; ++c) {
    for (int64_t e = b->heads[c]; e != s->nil; e = b->next[e]) {
      const int64_t r = b->cross[e];
      slots[starts[r] + placed[r]++] = e;
    }
  }
  bufenv_free(__FILE__, __LINE__, s->listbuf, reinterpret_cast<void **>(&placed));
  return SMOV_OK;
}

void addlines(smovt *s, smov_axis *a, int64_t *count, int64_t capacity, int64_t n)
{
  SYSENV_ASSERT(s->env, n >= 0 && *count + n <= capacity);
  // A line number may have been used before smov_removelastcols gave it up, so its old mark and
  // count must be reset here.
  for (int64_t r = *count; r < *count + n; ++r) {
    clearbit(a->marks, r);
    a->counts[r] = 0;
    a->heads[r] = a->tails[r] = s->nil;
  }
  *count += n;
}

int32_t setmaxlines(smovt *s, smov_axis *a, int64_t *capacity, int64_t used, int64_t newcap)
{
  SYSENV_ASSERT(s->env, newcap >= used);
  // The copy keeps the pointers to the per-entry arrays, while allocaxislines replaces the four
  // per-line ones. On failure just the new arrays are freed and *a is untouched. Capacity may
  // shrink, but not below the lines in use.
  smov_axis grown = *a;
  if (!allocaxislines(s->env, &grown, newcap, a, used)) return SMOV_ERR_SPACE;
  freeaxislines(s->env, a);
  *a = grown;
  *capacity = newcap;
  return SMOV_OK;
}

}  // namespace

void smov_destroy(smovt **store)
{
  // smov_create also calls this for a half-built store, whose arrays not yet obtained are null
  // from the zeroed allocation. listbuf and bitbuf are not freed here.
  if (!store || !*store) return;
  smovt *s = *store;
  freeaxislines(s->env, &s->rows);
  freeaxislines(s->env, &s->cols);
  entryarrays e = entryarraysof(s);
  freeentryarrays(s->env, &e);
  SYSENV_FREE(s->env, s->pairidx);
  SYSENV_FREE(s->env, s->pairwgt);
  SYSENV_FREE(s->env, s);
  *store = nullptr;
}

smovt *smov_create(sysenvt *env, bufenv *listbuf, bufenv *bitbuf, int64_t maxrows,
                   int64_t maxcols, int64_t maxentries, int64_t maxpairs)
{
  smovt *s = SYSENV_CALLOC(env, 1, smovt);
  if (!s) return nullptr;
  s->env = env;
  s->listbuf = listbuf;
  s->bitbuf = bitbuf;
  s->nil = 0;
  bool ok = allocaxislines(env, &s->rows, maxrows, nullptr, 0) &&
            allocaxislines(env, &s->cols, maxcols, nullptr, 0);
  s->maxrows = maxrows;
  s->maxcols = maxcols;
  // One slot more than asked for, because slot 0 serves as nil, the end of every list.
  if (ok) ok = growentries(s, maxentries + 1) == SMOV_OK;
  s->fresh = s->maxentries - 1;  // slot 0 is never handed out
  if (ok && maxpairs > 0) {
    s->pairidx = SYSENV_ALLOC(env, maxpairs, int64_t);
    s->pairwgt = SYSENV_ALLOC(env, maxpairs, double);
    ok = s->pairidx && s->pairwgt;
    s->maxpairs = s->freepairs = maxpairs;
  }
  // Also sets s to null, which is then what the caller gets.
  if (!ok) smov_destroy(&s);
  return s;
}

int32_t smov_setmaxrows(smovt *s, int64_t capacity)
{
  return setmaxlines(s, &s->rows, &s->maxrows, s->numrows, capacity);
}

int32_t smov_setmaxcols(smovt *s, int64_t capacity)
{
  return setmaxlines(s, &s->cols, &s->maxcols, s->numcols, capacity);
}

void smov_appendrows(smovt *s, int64_t n) { addlines(s, &s->rows, &s->numrows, s->maxrows, n); }
void smov_appendcols(smovt *s, int64_t n) { addlines(s, &s->cols, &s->numcols, s->maxcols, n); }

void smov_removelastcols(smovt *s, int64_t n)
{
  SYSENV_ASSERT(s->env, 0 <= n && n <= s->numcols);
  // The rows of the removed entries are left marked, so their counts are taken again at the next
  // compaction.
  for (int64_t c = s->numcols - 1; c >= s->numcols - n; --c)
    while (s->cols.heads[c] != s->nil) smov_removeentry(s, s->cols.heads[c]);
  s->numcols -= n;
}

int32_t smov_reserve(smovt *s, int64_t e, int64_t m)
{
  // Slots on the free list are not counted, so this may grow earlier than strictly needed. Growth
  // by at least maxentries keeps the copying cheap over many calls.
  if (s->fresh < e && growentries(s, s->maxentries + std::max(s->maxentries, e)) != SMOV_OK)
    return SMOV_ERR_SPACE;
  if (s->freepairs < m && growpairs(s, s->maxpairs + std::max(s->maxpairs, m)) != SMOV_OK)
    return SMOV_ERR_SPACE;
  return SMOV_OK;
}

// Storage is grown before anything is linked or marked, so a failure adds nothing. indexes and
// weights must not point into the store's own pairs, which growth frees before the copy below.
// Earlier entries at the same row and column stay until compaction.
int32_t smov_putentry(smovt *s, int64_t row, int64_t col, int64_t n, const int64_t *indexes,
                      const double *weights)
{
  // The new storage must hold the pairs in use (live or not yet collected)
  // and the new ones.
  const int64_t usedpairs = s->maxpairs - s->freepairs;
  if (s->freepairs < n &&
      growpairs(s, std::max({2 * s->maxpairs, usedpairs + n, kMinPairs})) != SMOV_OK)
    return SMOV_ERR_SPACE;
  if (s->numfree == 0 && s->fresh == 0 && growentries(s, 2 * s->maxentries) != SMOV_OK)
    return SMOV_ERR_SPACE;
  setbit(s->rows.marks, row);
  setbit(s->cols.marks, col);
  int64_t e;
  // Removed slots are reused first; the free list is chained through rows.next.
  if (s->numfree > 0) {
    e = s->freehead;
    s->freehead = s->rows.next[e];
    s->numfree -= 1;
  } else {
    e = s->maxentries - s->fresh;
    s->fresh -= 1;
  }
  linktail(s, &s->rows, row, e);
  linktail(s, &s->cols, col, e);
  s->rows.cross[e] = col;
  s->cols.cross[e] = row;
  // Pairs are appended at the end of the used part: with 1024 slots and 1000 free the entry starts
  // at 24. Removing an entry does not give its pairs back; growpairs recovers the room.
  s->entoffset[e] = s->maxpairs - s->freepairs;
  s->entlength[e] = n;
  s->freepairs -= n;
  copyn(s->pairidx + s->entoffset[e], indexes, n);
  copyn(s->pairwgt + s->entoffset[e], weights, n);
  return SMOV_OK;
}

int32_t smov_putentrylist(smovt *s, int64_t count, const int64_t *rows, const int64_t *cols,
                          const int64_t *lengths, const int64_t *offsets, const int64_t *indexes,
                          const double *weights)
{
  // Room for the whole list is made first, so the single puts below don't grow the store or fail
  // halfway, as the assertion states.
  int64_t pairs = 0;
  for (int64_t i = 0; i < count; ++i) pairs += lengths[i];
  if (s->fresh + s->numfree < count &&
      growentries(s, s->maxentries + std::max(s->maxentries, count)) != SMOV_OK)
    return SMOV_ERR_SPACE;
  if (s->freepairs < pairs &&
      growpairs(s, std::max(s->maxpairs + std::max(s->maxpairs, pairs), kMinPairs)) != SMOV_OK)
    return SMOV_ERR_SPACE;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t r = smov_putentry(s, rows[i], cols[i], lengths[i], indexes + offsets[i],
                                    weights + offsets[i]);
    SYSENV_ASSERT(s->env, r == SMOV_OK);
  }
  return SMOV_OK;
}

// e must be a live entry. Its rows.next is overwritten by the free-list link, so a caller walking
// a list must fetch the neighbour first. Both lines are marked because their counts no longer
// hold.
void smov_removeentry(smovt *s, int64_t e)
{
  const int64_t row = s->cols.cross[e], col = s->rows.cross[e];
  setbit(s->rows.marks, row);
  setbit(s->cols.marks, col);
  unlink(s, &s->rows, row, e);
  unlink(s, &s->cols, col, e);
  s->rows.next[e] = s->freehead;
  s->freehead = e;
  s->numfree += 1;
}

void smov_clearrow(smovt *s, int64_t row)
{
  while (s->rows.heads[row] != s->nil) smov_removeentry(s, s->rows.heads[row]);
}

int32_t smov_compactrow(smovt *s, int64_t row)
{
  return compactline(s, &s->rows, &s->cols, row, s->numcols);
}

int32_t smov_compactcol(smovt *s, int64_t col)
{
  return compactline(s, &s->cols, &s->rows, col, s->numrows);
}

int32_t smov_compactcols(smovt *s)
{
  for (int64_t c = 0; c < s->numcols; ++c)
    if (smov_compactcol(s, c) != SMOV_OK) return SMOV_ERR_SPACE;
  return SMOV_OK;
}

// Either output may be null. count is the room that smov_getrow needs in its two arrays.
int32_t smov_getrowinfo(smovt *s, int64_t row, int64_t *count, int64_t *pairs)
{
  if (smov_compactrow(s, row) != SMOV_OK) return SMOV_ERR_SPACE;
  if (count) *count = s->rows.counts[row];
  if (pairs) {
    int64_t total = 0;
    for (int64_t e = s->rows.heads[row]; e != s->nil; e = s->rows.next[e]) total += s->entlength[e];
    *pairs = total;
  }
  return SMOV_OK;
}

int32_t smov_getrow(smovt *s, int64_t row, int64_t *count, int64_t *cols, int64_t *slots)
{
  if (smov_compactrow(s, row) != SMOV_OK) return SMOV_ERR_SPACE;
  int64_t n = 0;
  for (int64_t e = s->rows.heads[row]; e != s->nil; e = s->rows.next[e], ++n) {
    cols[n] = s->rows.cross[e];
    slots[n] = e;
  }
  SYSENV_ASSERT(s->env, n == s->rows.counts[row]);
  *count = n;
  return SMOV_OK;
}

int32_t smov_countrowcols(smovt *s, int64_t row, int64_t *tallies)
{
  if (smov_compactrow(s, row) != SMOV_OK) return SMOV_ERR_SPACE;
  // Adds to tallies without clearing it, so calls for several rows accumulate. Compaction has left
  // at most one entry per column, so a row adds at most 1 to each.
  for (int64_t e = s->rows.heads[row]; e != s->nil; e = s->rows.next[e])
    tallies[s->rows.cross[e]] += 1;
  return SMOV_OK;
}

int32_t smov_rowindex(smovt *s, int32_t exhaustive, int64_t *starts, int64_t *slots)
{
  return buildindex(s, &s->rows, &s->cols, s->numrows, s->numcols, exhaustive, starts, slots);
}

int32_t smov_colindex(smovt *s, int32_t exhaustive, int64_t *starts, int64_t *slots)
{
  return buildindex(s, &s->cols, &s->rows, s->numcols, s->numrows, exhaustive, starts, slots);
}

// New column i is old column perm[i]: with perm 2, 0, 1 the old column 2 becomes column 0. perm
// must be a permutation of all columns, and scratch needs numcols elements.
void smov_permutecols(smovt *s, const int32_t *perm, int64_t *scratch)
{
  const int32_t n = static_cast<int32_t>(s->numcols);
  stkbuf_gather64(n, s->cols.counts, perm, scratch);
  stkbuf_gather64(n, s->cols.heads, perm, scratch);
  stkbuf_gather64(n, s->cols.tails, perm, scratch);
  // All marks are read before the first is written, as writing in place would overwrite bits still
  // to be read.
  for (int32_t i = 0; i < n; ++i) scratch[i] = bitvec_get(s->cols.marks, perm[i]);
  for (int32_t i = 0; i < n; ++i) scratch[i] ? setbit(s->cols.marks, i) : clearbit(s->cols.marks, i);
  // Lists link slots and survive the move, but each entry still names its old column, so
  // rows.cross is rewritten. Row marks stay as they are, since renaming columns creates no
  // repeated crossing.
  for (int32_t i = 0; i < n; ++i)
    for (int64_t e = s->cols.heads[i]; e != s->nil; e = s->cols.next[e]) s->rows.cross[e] = i;
}

int64_t smov_getcount(const smovt *s, int64_t slot) { return s->entlength[slot]; }
// The pointer holds until the pair storage next grows; the slot number itself outlives growth.
const int64_t *smov_getindexes(const smovt *s, int64_t slot) { return s->pairidx + s->entoffset[slot]; }
const double *smov_getweights(const smovt *s, int64_t slot) { return s->pairwgt + s->entoffset[slot]; }
// cross names the line on the opposite side, so the column is found in the rows' array and the row
// in the columns' array.
int64_t smov_getentrycol(const smovt *s, int64_t slot) { return s->rows.cross[slot]; }
int64_t smov_getentryrow(const smovt *s, int64_t slot) { return s->cols.cross[slot]; }
