// Entry store of weighted matrix terms (see hyposm.h). Entry heads (row,
// column, data offset) live in three parallel arrays that grow by doubling;
// the term data is appended to a block store. Results other than 0 of a put
// and of a resize are also printed through the environment.
#include "cpub/hyposm.h"

#include "cpub/bitvec.h"
#include "cpub/bsto.h"
#include "cpub/sort.h"
#include "cpub/sysenv.h"

#include <algorithm>
#include <cstring>

namespace {

// Handed to bsto_create when a store is made; it does not limit the length of an entry here.
constexpr int64_t kBlockSize = 128000;
// The smallest capacity a growing store asks for: doubling 0 would stay 0, so the first put into a
// store made with no entries gets room for 128.
constexpr int64_t kMinEntries = 128;

// Size of one record in the block store: an 8-byte count, then n 8-byte indexes and n 8-byte
// weights. For n = 3 that is 8 + 48 = 56 bytes.
int64_t entrybytes(int64_t n) { return 8 + 16 * n; }

// Row 37 is bit 5 of word 1. The shift is done on an unsigned 1 so that bit 31 is reached without
// signed overflow.
void setbit(int32_t *words, int32_t i) { words[i >> 5] |= static_cast<int32_t>(1u << (i & 31)); }
void clearbit(int32_t *words, int32_t i) { words[i >> 5] &= ~static_cast<int32_t>(1u << (i & 31)); }

// The term count is not kept with the entry heads; it is the first field of the record, so each
// call reads the block store.
int64_t readcount(const hyposmt *s, int64_t k)
{
  int64_t n = 0;
  bsto_read(s->data, s->entoffset[k], sizeof n, &n);
  return n;
}

// Records an entry and appends its data; the room was reserved before.
void appendentry(hyposmt *s, int32_t i, int32_t j, int64_t n, const int64_t *indexes,
                 const double *weights)
{
  const int64_t k = s->numentries;
  s->entrow[k] = i;
  s->entcol[k] = j;
  // The position must be taken before the first append, since it is where the record begins and
  // where readcount later looks for the count.
  s->entoffset[k] = bsto_fillpos(s->data);
  s->numentries += 1;
  bool ok = bsto_append(s->data, sizeof n, &n);
  // An entry without terms is just its count; indexes and weights are not touched then and may be
  // null.
  if (n > 0) {
    ok = bsto_append(s->data, n * static_cast<int64_t>(sizeof(int64_t)), indexes) && ok;
    ok = bsto_append(s->data, n * static_cast<int64_t>(sizeof(double)), weights) && ok;
  }
  SYSENV_ASSERT(s->env, ok);
}

// Keeps, in order and packed from slot 0, the entries for which keep(k) holds.
template <class Keep>
void keepentries(hyposmt *s, Keep keep)
{
  // out never passes k, so the heads can be packed in place and keep(k) still sees slot k as it
  // was. Only heads move: the records of discarded entries stay in the block store, and the
  // offsets of the kept ones remain valid.
  int64_t out = 0;
  for (int64_t k = 0; k < s->numentries; ++k) {
    if (!keep(k)) continue;
    s->entrow[out] = s->entrow[k];
    s->entcol[out] = s->entcol[k];
    s->entoffset[out] = s->entoffset[k];
    ++out;
  }
  s->numentries = out;
}

}  // namespace

// Also used by hyposm_create on a half-built store, whose arrays not yet made are null because the
// struct is zeroed at allocation.
void hyposm_destroy(hyposmt **store)
{
  if (!store || !*store) return;
  hyposmt *s = *store;
  SYSENV_FREE(s->env, s->colvalues);
  SYSENV_FREE(s->env, s->entrow);
  SYSENV_FREE(s->env, s->entcol);
  SYSENV_FREE(s->env, s->entoffset);
  bsto_destroy(&s->data);
  SYSENV_FREE(s->env, s);
  *store = nullptr;
}

hyposmt *hyposm_create(sysenvt *env, void *owner, int32_t maxrows, int32_t maxcols,
                       int64_t maxentries)
{
  hyposmt *s = SYSENV_CALLOC(env, 1, hyposmt);
  if (!s) return nullptr;
  s->env = env;
  s->owner = owner;
  s->maxrows = maxrows;
  s->maxcols = maxcols;
  s->colvalues = SYSENV_CALLOC(env, maxcols, int32_t);
  // With no columns a null array is not a failure.
  bool ok = s->colvalues || maxcols <= 0;
  // With maxentries 0 the three head arrays stay null until the first put makes them through
  // hyposm_resizeentries.
  if (ok && maxentries > 0) {
    s->maxentries = maxentries;
    s->entrow = SYSENV_ALLOC(env, maxentries, int32_t);
    s->entcol = SYSENV_ALLOC(env, maxentries, int32_t);
    s->entoffset = SYSENV_ALLOC(env, maxentries, int64_t);
    ok = s->entrow && s->entcol && s->entoffset;
  }
  if (ok) s->data = bsto_create(env, kBlockSize);
  // hyposm_destroy nulls s, so the return below yields null on failure.
  if (!ok || !s->data) hyposm_destroy(&s);
  return s;
}

// Rebuilds the store by putting each entry again in its old order, so entry numbers match the
// source, while records whose entries were removed are not carried over.
hyposmt *hyposm_clone(sysenvt *env, void *owner, const hyposmt *source)
{
  hyposmt *c = hyposm_create(env, owner, source->maxrows, source->maxcols, source->maxentries);
  if (!c) return nullptr;
  hyposm_appendrows(c, source->numrows);
  for (int32_t j = 0; j < source->numcols; ++j) hyposm_appendlist(c, 1, &source->colvalues[j]);
  // The scratch arrays are sized for the longest entry and reused for each one. A length of 0
  // means that there is nothing to read, so null scratch is accepted.
  const int64_t len = hyposm_maxlen(source);
  int64_t *indexes = SYSENV_ALLOC(env, len, int64_t);
  double *weights = SYSENV_ALLOC(env, len, double);
  bool ok = (indexes && weights) || len == 0;
  for (int64_t k = 0; ok && k < source->numentries; ++k) {
    int32_t i, j;
    int64_t n;
    hyposm_getentry(source, k, &i, &j, &n, indexes, weights);
    ok = hyposm_putentry(c, i, j, n, indexes, weights) == HYPOSM_OK;
  }
  SYSENV_FREE(env, indexes);
  SYSENV_FREE(env, weights);
  if (!ok) hyposm_destroy(&c);
  return c;
}

// Rows have no storage of their own, only a count. The sum is taken in 64 bits so that the check
// itself cannot overflow.
void hyposm_appendrows(hyposmt *s, int32_t n)
{
  SYSENV_ASSERT(s->env, static_cast<int64_t>(s->numrows) + n <= s->maxrows);
  s->numrows += n;
}

void hyposm_setmaxrows(hyposmt *s, int32_t capacity)
{
  SYSENV_ASSERT(s->env, capacity >= s->numrows);
  s->maxrows = capacity;
}

// Adds n columns, each with a non-negative value. Columns are never grown here: running past
// maxcols is fatal, so hyposm_setmaxcols has to come first.
void hyposm_appendlist(hyposmt *s, int32_t n, const int32_t *values)
{
  if (n <= 0) return;
  if (static_cast<int64_t>(s->numcols) + n > s->maxcols)
    sysenv_fatal(s->env, __FILE__, __LINE__, "numcol: %d numn: %d maxnumcol: %d\n", s->numcols, n,
                 s->maxcols);
  for (int32_t k = 0; k < n; ++k) {
    SYSENV_ASSERT(s->env, values[k] >= 0);
    s->colvalues[s->numcols + k] = values[k];
  }
  s->numcols += n;
}

int32_t hyposm_getlistitem(const hyposmt *s, int32_t j) { return s->colvalues[j]; }

// The store takes over values and later releases it with SYSENV_FREE, so it must come from the
// same environment and have room for capacity items. The first numcols items are overwritten with
// the current values.
void hyposm_setmaxcols(hyposmt *s, int32_t capacity, int32_t *values)
{
  SYSENV_ASSERT(s->env, capacity >= s->numcols);
  if (s->numcols > 0) std::memcpy(values, s->colvalues, s->numcols * sizeof(int32_t));
  SYSENV_FREE(s->env, s->colvalues);
  s->colvalues = values;
  s->maxcols = capacity;
}

int32_t hyposm_resizeentries(hyposmt *s, int64_t capacity)
{
  if (capacity == s->maxentries) return HYPOSM_OK;
  SYSENV_ASSERT(s->env, capacity >= s->numentries);
  // The arrays never shrink: a smaller request succeeds and leaves maxentries as it was.
  if (capacity < s->maxentries) return HYPOSM_OK;
  // All three new arrays are obtained before an old one is released, so a shortage leaves the
  // store unchanged.
  int32_t *rows = SYSENV_CALLOC(s->env, capacity, int32_t);
  int32_t *cols = SYSENV_CALLOC(s->env, capacity, int32_t);
  int64_t *offsets = SYSENV_CALLOC(s->env, capacity, int64_t);
  if (!rows || !cols || !offsets) {
    SYSENV_FREE(s->env, rows);
    SYSENV_FREE(s->env, cols);
    SYSENV_FREE(s->env, offsets);
    sysenv_printf(s->env, "hyposm(%d): r=%d\n", 294, HYPOSM_ERR_SPACE);
    return HYPOSM_ERR_SPACE;
  }
  const int64_t n = s->numentries;
  if (n > 0) {
    std::memcpy(rows, s->entrow, n * sizeof(int32_t));
    std::memcpy(cols, s->entcol, n * sizeof(int32_t));
    std::memcpy(offsets, s->entoffset, n * sizeof(int64_t));
  }
  SYSENV_FREE(s->env, s->entrow);
  SYSENV_FREE(s->env, s->entcol);
  SYSENV_FREE(s->env, s->entoffset);
  s->entrow = rows;
  s->entcol = cols;
  s->entoffset = offsets;
  s->maxentries = capacity;
  return HYPOSM_OK;
}

namespace {

// Checks and reservations come before appendentry, so a refused put adds no entry, though the
// capacity may have grown. An entry with the same row and column is not looked for; both are kept,
// and the later one wins in hyposm_sortentries and hyposm_buildcolindex.
int32_t putone(hyposmt *s, int32_t i, int32_t j, int64_t n, const int64_t *indexes,
               const double *weights)
{
  if (i < 0 || i >= s->numrows) return HYPOSM_ERR_ROW;
  if (j < 0 || j >= s->numcols) return HYPOSM_ERR_COL;
  if (s->numentries == s->maxentries &&
      hyposm_resizeentries(s, std::max(2 * s->numentries, kMinEntries)) != HYPOSM_OK)
    return HYPOSM_ERR_SPACE;
  if (!bsto_reserve(s->data, entrybytes(n))) return HYPOSM_ERR_SPACE;
  appendentry(s, i, j, n, indexes, weights);
  return HYPOSM_OK;
}

}  // namespace

int32_t hyposm_putentry(hyposmt *s, int32_t i, int32_t j, int64_t n, const int64_t *indexes,
                        const double *weights)
{
  const int32_t result = putone(s, i, j, n, indexes, weights);
  if (result != HYPOSM_OK) sysenv_printf(s->env, "hyposm(%d): r=%d\n", 486, result);
  return result;
}

// Replaces the contents of the listed rows. The first pass validates and counts, then room is
// reserved, and only then are the old entries cleared, so an error return leaves the existing
// entries in place.
int32_t hyposm_putrowlist(hyposmt *s, int32_t count, const int32_t *rows, const int64_t *starts,
                          const int64_t *ends, const int32_t *columns, const int64_t *lengths,
                          const int64_t *indexes, const double *weights)
{
  int64_t terms = 0, values = 0;
  for (int32_t r = 0; r < count; ++r) {
    if (rows[r] < 0 || rows[r] >= s->numrows) return HYPOSM_ERR_ROW;
    for (int64_t t = starts[r]; t < ends[r]; ++t) {
      if (columns[t] < 0 || columns[t] >= s->numcols) return HYPOSM_ERR_COL;
      values += lengths[t];
    }
    terms += std::max<int64_t>(ends[r] - starts[r], 0);
  }
  // The old entries of the listed rows are still counted here because they are cleared later, so
  // the request may exceed what is finally used.
  if (s->maxentries < s->numentries + terms &&
      hyposm_resizeentries(s, std::max({2 * s->maxentries, s->numentries + terms, kMinEntries})) !=
          HYPOSM_OK)
    return HYPOSM_ERR_SPACE;
  // The sum of entrybytes over the new terms: two terms of 3 and 1 values need 16 + 64 = 80 bytes,
  // which is 56 + 24.
  if (!bsto_reserve(s->data, 8 * terms + 16 * values)) return HYPOSM_ERR_SPACE;
  hyposm_clearrows(s, count, rows);
  // starts and ends select positions in columns and lengths, but indexes and weights are read
  // packed in visiting order: lengths 2, 0, 3 begin at 0, 2 and 2.
  int64_t pos = 0;
  for (int32_t r = 0; r < count; ++r) {
    for (int64_t t = starts[r]; t < ends[r]; ++t) {
      appendentry(s, rows[r], columns[t], lengths[t], indexes + pos, weights + pos);
      pos += lengths[t];
    }
  }
  return HYPOSM_OK;
}

int32_t hyposm_clearrows(hyposmt *s, int32_t count, const int32_t *rows)
{
  if (count <= 0) return HYPOSM_OK;
  // A list rising by one, such as 4, 5, 6, or a single row needs only a range test and no memory.
  // A list such as 5, 4 takes the general way.
  bool consecutive = true;
  for (int32_t k = 1; k < count && consecutive; ++k) consecutive = rows[k] == rows[k - 1] + 1;
  if (consecutive) {
    const int32_t lo = rows[0], hi = rows[count - 1];
    keepentries(s, [s, lo, hi](int64_t k) { return s->entrow[k] < lo || s->entrow[k] > hi; });
    return HYPOSM_OK;
  }
  // A mark per row when one can be had; otherwise each entry's row is looked
  // up in the list.
  int32_t *marks = SYSENV_CALLOC(s->env, bitvec_numwords(s->numrows), int32_t);
  if (marks) {
    for (int32_t k = 0; k < count; ++k)
      if (rows[k] >= 0 && rows[k] < s->numrows) setbit(marks, rows[k]);
    keepentries(s, [s, marks](int64_t k) {
      const int32_t r = s->entrow[k];
      // The range test comes first so that a row outside the marks is never looked up; such an
      // entry is kept.
      return r < 0 || r >= s->numrows || !bitvec_get(marks, r);
    });
    SYSENV_FREE(s->env, marks);
    return HYPOSM_OK;
  }
  // Slower, about count steps per entry, but it allocates nothing, so clearing succeeds even when
  // memory is short.
  keepentries(s, [s, count, rows](int64_t k) {
    return std::find(rows, rows + count, s->entrow[k]) == rows + count;
  });
  return HYPOSM_OK;
}

// Each output may be null and is then skipped. The arrays must hold the entry's count, which
// hyposm_getentryhead or hyposm_maxlen tells beforehand.
void hyposm_getentry(const hyposmt *s, int64_t k, int32_t *i, int32_t *j, int64_t *n,
                     int64_t *indexes, double *weights)
{
  SYSENV_ASSERT(s->env, k >= 0);
  if (k >= s->numentries)
    sysenv_fatal(s->env, __FILE__, __LINE__, "idx error: %lld numnz: %lld\n",
                 static_cast<long long>(k), static_cast<long long>(s->numentries));
  if (i) *i = s->entrow[k];
  if (j) *j = s->entcol[k];
  const int64_t len = readcount(s, k);
  if (n) *n = len;
  // Skips the count. For a record at 100 with 3 terms, the indexes start at 108 and the weights at
  // 132.
  const int64_t at = s->entoffset[k] + 8;
  if (indexes && len > 0) bsto_read(s->data, at, 8 * len, indexes);
  if (weights && len > 0) bsto_read(s->data, at + 8 * len, 8 * len, weights);
}

void hyposm_getentryhead(const hyposmt *s, int64_t k, int32_t *i, int32_t *j, int64_t *n)
{
  SYSENV_ASSERT(s->env, k >= 0 && k < s->numentries);
  if (i) *i = s->entrow[k];
  if (j) *j = s->entcol[k];
  if (n) *n = readcount(s, k);
}

int64_t hyposm_maxlen(const hyposmt *s)
{
  int64_t len = 0;
  for (int64_t k = 0; k < s->numentries; ++k) len = std::max(len, readcount(s, k));
  return len;
}

int32_t hyposm_getnumrows(const hyposmt *s) { return s->numrows; }
int64_t hyposm_getnumentries(const hyposmt *s) { return s->numentries; }

void hyposm_dropcols(hyposmt *s, int32_t n)
{
  SYSENV_ASSERT(s->env, 0 <= n && n <= s->numcols);
  // Columns go from the end: with 10 columns and n = 3, entries in columns 0 to 6 stay. Their
  // numbers do not change.
  const int32_t keep = s->numcols - n;
  keepentries(s, [s, keep](int64_t k) { return s->entcol[k] < keep; });
  s->numcols = keep;
}

void hyposm_droprows(hyposmt *s, int32_t n)
{
  SYSENV_ASSERT(s->env, 0 <= n && n <= s->numrows);
  const int32_t keep = s->numrows - n;
  keepentries(s, [s, keep](int64_t k) { return s->entrow[k] < keep; });
  s->numrows = keep;
}

// map is indexed by the old column number and must cover each column that has an entry. Entry
// order, numcols and colvalues are left alone.
void hyposm_renumbercols(hyposmt *s, const int32_t *map)
{
  for (int64_t k = 0; k < s->numentries; ++k) s->entcol[k] = map[s->entcol[k]];
}

void hyposm_renumberrows(hyposmt *s, const int32_t *map)
{
  for (int64_t k = 0; k < s->numentries; ++k) s->entrow[k] = map[s->entrow[k]];
}

// Lists the distinct positions with the number of the entry that counts for each. The output
// arrays need room for all numentries entries, since duplicates are merged only after sorting; *m
// is the final length.
void hyposm_sortentries(hyposmt *s, int64_t *m, int32_t *rows, int32_t *columns, int64_t *order,
                        int64_t workstart, int64_t worksize, int32_t *work)
{
  const int64_t n = s->numentries;
  *m = 0;
  if (n == 0) return;
  for (int64_t k = 0; k < n; ++k) {
    rows[k] = s->entrow[k];
    columns[k] = s->entcol[k];
    order[k] = k;
  }
  sort_intkeyspairs(s->env, s->numcols, s->numrows, n, columns, rows, order, workstart, worksize,
                    work);
  int64_t out = 0;
  for (int64_t k = 0; k < n; ++k) {
    if (out > 0 && rows[out - 1] == rows[k] && columns[out - 1] == columns[k]) {
      // Entry numbers follow put order, so the larger one is the latest put. If entries 0 and 5
      // share a position, 5 is kept, whichever of them the sort places first.
      order[out - 1] = std::max(order[out - 1], order[k]);
      continue;
    }
    rows[out] = rows[k];
    columns[out] = columns[k];
    order[out] = order[k];
    ++out;
  }
  *m = out;
}

// Groups entry numbers by column: column j owns order[starts[j]] up to, but not including,
// order[starts[j + 1]]. The caller receives both arrays; after HYPOSM_ERR_SPACE either may be
// null.
int32_t hyposm_buildcolindex(const hyposmt *s, int64_t **starts, int64_t **order)
{
  sysenvt *env = s->env;
  const int64_t n = s->numentries;
  *starts = SYSENV_ALLOC(env, static_cast<int64_t>(s->numcols) + 1, int64_t);
  *order = SYSENV_ALLOC(env, n, int64_t);
  int64_t *head = SYSENV_ALLOC(env, s->numcols, int64_t);
  int64_t *link = SYSENV_ALLOC(env, n, int64_t);
  int32_t *seen = SYSENV_CALLOC(env, bitvec_numwords(s->numrows), int32_t);
  const bool ok = *starts && (*order || n == 0) && (head || s->numcols == 0) && (link || n == 0) &&
                  (seen || s->numrows == 0);
  if (ok) {
    std::fill(head, head + s->numcols, -1);
    for (int64_t k = 0; k < n; ++k) {
      // Each entry is pushed at the front of its column's chain, so the walk below meets the
      // newest first. Entries 0, 3, 7 of a column come out as 7, 3, 0.
      link[k] = head[s->entcol[k]];
      head[s->entcol[k]] = k;
    }
    int64_t pos = 0;
    for (int32_t j = 0; j < s->numcols; ++j) {
      (*starts)[j] = pos;
      for (int64_t k = head[j]; k >= 0; k = link[k]) {
        const int32_t r = s->entrow[k];
        // The row was already met in a newer entry of this column, so this older one is
        // superseded.
        if (bitvec_get(seen, r)) continue;
        setbit(seen, r);
        (*order)[pos++] = k;
      }
      for (int64_t q = (*starts)[j]; q < pos; ++q) {
        // Only the bits this column set are cleared, which leaves seen empty for the next column
        // without a sweep over all rows.
        clearbit(seen, s->entrow[(*order)[q]]);
      }
    }
    (*starts)[s->numcols] = pos;
    SYSENV_ASSERT(env, pos <= n);
  }
  SYSENV_FREE(env, head);
  SYSENV_FREE(env, link);
  SYSENV_FREE(env, seen);
  return ok ? HYPOSM_OK : HYPOSM_ERR_SPACE;
}
