// Matrix-variable term store: a sparse matrix whose entries are short lists
// of (int64 index, double weight) pairs. Entry (r, c) with pairs (k_t, w_t)
// stands for the weighted sum of the k_t-th stored matrices.
//
// Writes are cheap and lazy: writing an entry always appends a new entry
// slot, even when (r, c) has one, and only marks its row and column as
// changed. Readers first compact a marked row or column: the newest entry of
// each (row, column) pair wins, and older entries and entries without pairs
// are removed. Removed slots go to a free list; the pair storage is
// garbage-collected when it grows.
//
// Entry slots are numbered from 1; slot 0 is the null link (nil) of every
// list. Each live slot is on one row list and one column list (oldest
// first); a removed slot is on the free list; the others are fresh.
//
// Results: 0 success, 1 out of space (the store keeps its contents). Row,
// column and slot arguments are trusted; broken preconditions are assertion
// failures.
#ifndef ZOLMA_CPUB_SMOV_H
#define ZOLMA_CPUB_SMOV_H

#include <cstdint>

struct sysenvt;
struct bufenv;

enum { SMOV_OK = 0, SMOV_ERR_SPACE = 1 };

// One side of the store (rows or columns): per line a change mark, the entry
// count after the last compaction and the two ends of its list; per entry
// the links of that list and the entry's line on the other side.
struct smov_axis {
  int32_t *marks;   // one bit per line, capacity/32 + 1 words
  int64_t *counts;  // per line
  int64_t *heads;   // per line, nil when empty
  int64_t *tails;
  int64_t *next;    // per entry; the row side's also links the free list
  int64_t *prev;
  int64_t *cross;   // per entry: its column (row side) or its row (column side)
};

struct smovt {
  sysenvt *env;
  bufenv *listbuf;  // scratch lists of the compactions and indexes
  bufenv *bitbuf;   // scratch bit sets, zero-filled, handed back cleared
  int64_t maxrows;
  int64_t maxcols;
  int64_t maxentries;  // slots of the per-entry arrays, slot 0 included
  int64_t numrows;
  int64_t numcols;
  int64_t fresh;  // slots never handed out; the next is maxentries - fresh
  int64_t nil;    // 0
  smov_axis rows;
  smov_axis cols;
  int64_t numfree;
  int64_t freehead;
  int64_t maxpairs;
  int64_t freepairs;  // free slots at the end of the pair storage
  int64_t *entoffset;  // per entry: its first pair
  int64_t *entlength;  // per entry: its number of pairs
  int64_t *pairidx;    // maxpairs each
  double *pairwgt;
};

smovt *smov_create(sysenvt *env, bufenv *listbuf, bufenv *bitbuf, int64_t maxrows,
                   int64_t maxcols, int64_t maxentries, int64_t maxpairs);
void smov_destroy(smovt **store);

int32_t smov_setmaxrows(smovt *s, int64_t capacity);
int32_t smov_setmaxcols(smovt *s, int64_t capacity);
void smov_appendrows(smovt *s, int64_t n);
void smov_appendcols(smovt *s, int64_t n);
// Removes every entry of the last n columns, then the columns.
void smov_removelastcols(smovt *s, int64_t n);
// Room for e more entries and m more pairs.
int32_t smov_reserve(smovt *s, int64_t e, int64_t m);

int32_t smov_putentry(smovt *s, int64_t row, int64_t col, int64_t n, const int64_t *indexes,
                      const double *weights);
// Makes room for all, then puts entry i with the pairs at offsets[i].
int32_t smov_putentrylist(smovt *s, int64_t count, const int64_t *rows, const int64_t *cols,
                          const int64_t *lengths, const int64_t *offsets, const int64_t *indexes,
                          const double *weights);
void smov_removeentry(smovt *s, int64_t slot);
void smov_clearrow(smovt *s, int64_t row);

int32_t smov_compactrow(smovt *s, int64_t row);
int32_t smov_compactcol(smovt *s, int64_t col);
int32_t smov_compactcols(smovt *s);

// After compacting the row: its entry count and the sum of its pair counts
// (either output may be null).
int32_t smov_getrowinfo(smovt *s, int64_t row, int64_t *count, int64_t *pairs);
// After compacting the row: its entries oldest first, column and slot.
int32_t smov_getrow(smovt *s, int64_t row, int64_t *count, int64_t *cols, int64_t *slots);
// After compacting the row: tallies[column] += 1 for each of its entries.
int32_t smov_countrowcols(smovt *s, int64_t row, int64_t *tallies);
// Entries grouped by row: starts has numrows + 1 entries. Exhaustive: every
// row and column is compacted and a row's entries come ordered by column;
// otherwise in row-list order.
int32_t smov_rowindex(smovt *s, int32_t exhaustive, int64_t *starts, int64_t *slots);
int32_t smov_colindex(smovt *s, int32_t exhaustive, int64_t *starts, int64_t *slots);
// New column i takes old column perm[i]; scratch holds numcols entries.
void smov_permutecols(smovt *s, const int32_t *perm, int64_t *scratch);

int64_t smov_getcount(const smovt *s, int64_t slot);
const int64_t *smov_getindexes(const smovt *s, int64_t slot);
const double *smov_getweights(const smovt *s, int64_t slot);
int64_t smov_getentrycol(const smovt *s, int64_t slot);
int64_t smov_getentryrow(const smovt *s, int64_t slot);

#endif
