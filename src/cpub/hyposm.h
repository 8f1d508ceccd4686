// Entry store of weighted matrix terms: a sparse array of entries indexed by
// (row i, column j), each entry a list of n terms (int64 index, double
// weight), plus one non-negative integer per column. Entries are appended and
// never edited: putting (i, j) again appends another entry, and the readers
// that build matrices keep only the most recent entry of each pair
// (hyposm_sortentries, hyposm_buildcolindex). Rows and columns are removed
// by filtering entries and renumbering.
//
// The term data lives in a block store (128000-byte blocks), each entry at a
// recorded byte offset as n (int64), the n indexes (int64) and the n weights
// (double). Removed entries leave their data behind; a clone compacts it.
//
// Results: 0 success, 1 memory short, 2 row out of range, 3 column out of
// range; a failing put leaves the store as it was. Capacity and count
// misuse is an assertion failure; reading past the entries is fatal.
#ifndef ZOLMA_CPUB_HYPOSM_H
#define ZOLMA_CPUB_HYPOSM_H

#include <cstdint>

struct sysenvt;
struct bstot;

enum { HYPOSM_OK = 0, HYPOSM_ERR_SPACE = 1, HYPOSM_ERR_ROW = 2, HYPOSM_ERR_COL = 3 };

struct hyposmt {
  sysenvt *env;
  int32_t maxrows;
  int32_t maxcols;
  int64_t maxentries;
  int32_t numrows;
  int32_t numcols;
  int64_t numentries;
  int32_t *colvalues;  // maxcols entries, numcols in use
  int32_t *entrow;     // maxentries entries each
  int32_t *entcol;
  int64_t *entoffset;  // byte offset of the entry's data in the block store
  bstot *data;
  void *owner;  // kept for the owner, not read here
};

hyposmt *hyposm_create(sysenvt *env, void *owner, int32_t maxrows, int32_t maxcols,
                       int64_t maxentries);
void hyposm_destroy(hyposmt **store);
// A copy holding only the live entries' data; null when memory is short.
hyposmt *hyposm_clone(sysenvt *env, void *owner, const hyposmt *source);

void hyposm_appendrows(hyposmt *s, int32_t n);
void hyposm_setmaxrows(hyposmt *s, int32_t capacity);
// Appends n column values (each >= 0); beyond the column capacity is fatal.
void hyposm_appendlist(hyposmt *s, int32_t n, const int32_t *values);
int32_t hyposm_getlistitem(const hyposmt *s, int32_t j);
// The store takes over values (capacity entries), moving the column values
// into it and freeing its old array.
void hyposm_setmaxcols(hyposmt *s, int32_t capacity, int32_t *values);
// Grows the entry arrays (they never shrink): 0, or 1 when memory is short.
int32_t hyposm_resizeentries(hyposmt *s, int64_t capacity);

int32_t hyposm_putentry(hyposmt *s, int32_t i, int32_t j, int64_t n, const int64_t *indexes,
                        const double *weights);
// Replaces the entries of rows[0..count): list position r has the terms
// starts[r] .. ends[r]-1; term t is column columns[t] with lengths[t]
// indexes and weights taken consecutively from the two arrays over all terms.
// Rows and columns are checked, and room is made, before any row is emptied.
int32_t hyposm_putrowlist(hyposmt *s, int32_t count, const int32_t *rows, const int64_t *starts,
                          const int64_t *ends, const int32_t *columns, const int64_t *lengths,
                          const int64_t *indexes, const double *weights);
// Removes every entry whose row is listed; returns 0.
int32_t hyposm_clearrows(hyposmt *s, int32_t count, const int32_t *rows);

// Reads entry k; every output may be null (indexes and weights hold n).
void hyposm_getentry(const hyposmt *s, int64_t k, int32_t *i, int32_t *j, int64_t *n,
                     int64_t *indexes, double *weights);
void hyposm_getentryhead(const hyposmt *s, int64_t k, int32_t *i, int32_t *j, int64_t *n);
int64_t hyposm_maxlen(const hyposmt *s);
int32_t hyposm_getnumrows(const hyposmt *s);
int64_t hyposm_getnumentries(const hyposmt *s);

void hyposm_dropcols(hyposmt *s, int32_t n);
void hyposm_droprows(hyposmt *s, int32_t n);
void hyposm_renumbercols(hyposmt *s, const int32_t *map);
void hyposm_renumberrows(hyposmt *s, const int32_t *map);

// The distinct (row, column) pairs sorted by column, then row, each with its
// most recent entry number; *m is their number. work[workstart ..
// worksize) must hold 5 * entries + 2 * max(rows, columns) values.
void hyposm_sortentries(hyposmt *s, int64_t *m, int32_t *rows, int32_t *columns, int64_t *order,
                        int64_t workstart, int64_t worksize, int32_t *work);
// One entry per (row, column) pair, the most recent, grouped by column
// (starts has columns + 1 entries), newest first within a column. The two
// arrays are allocated here and freed by the caller (also after a failure,
// whichever was obtained). 0, or 1 when memory is short.
int32_t hyposm_buildcolindex(const hyposmt *s, int64_t **starts, int64_t **order);

#endif
