// Constraint-matrix store: a sparse matrix held in one orientation at a time
// (column-wise: vectors are columns and the stored indices rows; row-wise the
// reverse) for incremental editing. Single entries and lists of entries are
// recorded as pending changes at the top of the storage and merged on demand
// (the newest record of a position wins, exact zeros are dropped, NaN is
// kept); requests for the other orientation transpose the store in place;
// storage grows geometrically after compaction.
//
// Two instances of one generic store: sprmat32 (int32 dimensions and stored
// indices; the linear constraint matrix) and sprmat64 (int64; the matrix of
// the affine expressions). Operations that can fail return a store status:
// 0 success, 1 too many rows, 2 too many columns, 3 storage below the number
// of entries, 4 column capacity below the column count, 5 row capacity below
// the row count, 6 out of space, 7 output space (surplus) exhausted. A failing
// operation leaves the store consistent: pending entries stay pending and the
// storage arrays are unchanged. Misuse (bad orientation, capacities broken,
// missing pending arrays) is a fatal error of the system environment.
//
// "Flush" below means: pending changes are merged first (its status returned
// on failure). An operation that needs an orientation flushes and then
// transposes the store when it is held the other way, so reads may change the
// layout of a store but never its contents.
#ifndef ZOLMA_SPRMAT_SPRMAT_H
#define ZOLMA_SPRMAT_SPRMAT_H

#include <cstdint>

struct sysenvt;

enum {
  SPRMAT_OK = 0,
  SPRMAT_ERR_TOOMANYROWS = 1,
  SPRMAT_ERR_TOOMANYCOLS = 2,
  SPRMAT_ERR_MAXSIZE = 3,
  SPRMAT_ERR_MAXCOLS = 4,
  SPRMAT_ERR_MAXROWS = 5,
  SPRMAT_ERR_SPACE = 6,
  SPRMAT_ERR_SURPLUS = 7,
};

enum { SPRMAT_ROWWISE = 0, SPRMAT_COLWISE = 1 };

// The store record; I is the type of dimensions and stored indices.
//
// Settled entries live in [0, ause) as per-vector ranges [begin, end), with
// gaps allowed between them. Pending entries live at the top of the same
// arrays: the k-th entry recorded since the last merge (from 1) sits at
// maxsize - k, so a pending position is never 0. heads[j] is the newest
// pending position of vector j (0 for none) and links[p] the next older one
// of the same vector. ause < maxsize - cuse whenever entries are recorded.
template <class I>
struct sprmatt {
  sysenvt *sysenv;
  int32_t orient;  // SPRMAT_COLWISE or SPRMAT_ROWWISE
  I maxrows;
  I maxcols;
  I numrows;
  I numcols;
  int64_t reserve;  // extra entries added to every storage size allocated
  int64_t maxsize;  // entries the index and value arrays hold
  int64_t ause;     // first free position of the settled storage
  int64_t cuse;     // number of pending entries
  int64_t *begin;   // max(maxrows, maxcols) entries
  int64_t *end;
  I *index;
  double *value;
  int32_t pending;  // heads and links exist
  int64_t *heads;   // max(maxrows, maxcols) entries
  int64_t *links;   // maxsize entries (at the time pending mode began)
  uint64_t nflush;
  uint64_t nreorient;
  int64_t crosswork;  // entries and vectors visited by removals across the
                      // orientation since the last switch
};

using sprmat32t = sprmatt<int32_t>;
using sprmat64t = sprmatt<int64_t>;

// ---- 32-bit store ---------------------------------------------------------

// A zero-filled, column-wise store without rows, columns or storage; null
// when memory is short.
sprmat32t *sprmat32_create(sysenvt *env, int32_t maxrows, int32_t maxcols);
void sprmat32_destroy(sprmat32t **store);

int sprmat32_appendrows(sprmat32t *s, int32_t n);
int sprmat32_appendcols(sprmat32t *s, int32_t n);
int sprmat32_setmaxrows(sprmat32t *s, int32_t m);
int sprmat32_setmaxcols(sprmat32t *s, int32_t m);
int sprmat32_setreserve(sprmat32t *s, int64_t r);
// Repacks the storage into size + reserve entries (merging and ending the
// pending mode first).
int sprmat32_setmaxsize(sprmat32t *s, int64_t size);
// Room for n more pending entries (compacting, then growing when needed).
int sprmat32_reserve(sprmat32t *s, int64_t n);

// Records n entries as pending changes; a value with |v| <= tol is recorded
// as 0 and so removes the position at the next merge. Indices are trusted.
int sprmat32_putlist(sprmat32t *s, double tol, int64_t n, const int32_t *rows, const int32_t *cols,
                     const double *values);
int sprmat32_putentry(sprmat32t *s, double tol, int32_t row, int32_t col, double value);
// Replaces vector j (row j when rowflag is set) by exactly the given entries.
int sprmat32_putvec(sprmat32t *s, int32_t rowflag, int32_t j, int32_t n, const int32_t *indices,
                    const double *values);
// Removes every entry with |v| <= |tol|.
int sprmat32_truncate(sprmat32t *s, double tol);

int sprmat32_makecolwise(sprmat32t *s);
// New column i is old column perm[i]; work holds numcols entries.
int sprmat32_permutecols(sprmat32t *s, const int32_t *perm, int64_t *work);
// Every stored row index r becomes map[r]; the store must be column-wise.
int sprmat32_renumberrows(sprmat32t *s, const int32_t *map);
// Removal of rows (columns) whose indices from first on are reordered: a
// row index r >= first becomes first + map[r - first] (map has numrows -
// first entries; the kept rows first in their order), then the rows from
// keep on are removed. Flush; a flushed store cannot fail. Held by rows,
// only the slots of rows from first on move; held by columns, every entry
// is visited and those that move or go are written, and a store whose
// visits since its last orientation switch add up to the cost of a switch
// is switched first (so that repeated removals cost in proportion to the
// tail they renumber).
int sprmat32_removerows(sprmat32t *s, int32_t first, const int32_t *map, int32_t keep);
int sprmat32_removecols(sprmat32t *s, int32_t first, const int32_t *map, int32_t keep);
int sprmat32_removelastcols(sprmat32t *s, int32_t n);
int sprmat32_removelastrows(sprmat32t *s, int32_t n);
int sprmat32_flush(sprmat32t *s);
int sprmat32_reorient(sprmat32t *s);

// Reading. A null store has 0 entries.
int sprmat32_getnnz(sprmat32t *s, int64_t *n);
int sprmat32_getpiecennz(sprmat32t *s, int32_t firstrow, int32_t lastrow, int32_t firstcol,
                         int32_t lastcol, int64_t *n);
// Sees pending values without merging them.
int sprmat32_getentry(const sprmat32t *s, int32_t row, int32_t col, double *v);
int sprmat32_getvecnnz(sprmat32t *s, int32_t rowflag, int32_t j, int32_t *n);
int sprmat32_getrownnz(sprmat32t *s, int32_t i, int32_t *n);
int sprmat32_getcolnnz(sprmat32t *s, int32_t j, int32_t *n);
// Either output array may be null.
int sprmat32_getvec(sprmat32t *s, int32_t rowflag, int32_t j, int32_t *n, int32_t *indices,
                    double *values);
int sprmat32_getrow(sprmat32t *s, int32_t i, int32_t *n, int32_t *indices, double *values);
int sprmat32_getcol(sprmat32t *s, int32_t j, int32_t *n, int32_t *indices, double *values);

// Slices in the surplus form: the next vector starts at maxnumnz - *surp and
// *surp shrinks by its length; a vector longer than *surp ends the call with
// status 7 (the vectors before it are delivered).
int sprmat32_getslice(sprmat32t *s, int32_t rowflag, int32_t first, int32_t last, int32_t maxnumnz,
                      int32_t *surp, int32_t *ptrb, int32_t *ptre, int32_t *sub, double *val);
int sprmat32_getrowslice64(sprmat32t *s, int32_t first, int32_t last, int64_t maxnumnz,
                           int64_t *surp, int64_t *ptrb, int64_t *ptre, int32_t *sub, double *val);
int sprmat32_getcolslice64(sprmat32t *s, int32_t first, int32_t last, int64_t maxnumnz,
                           int64_t *surp, int64_t *ptrb, int64_t *ptre, int32_t *sub, double *val);
// Triplets of vectors first .. last-1 (columns when colflag is set, else rows),
// one per entry at maxnumnz - *surp; status 7 when the surplus runs out.
int sprmat32_getslicetrip(sprmat32t *s, int32_t colflag, int32_t first, int32_t last,
                          int64_t maxnumnz, int64_t *surp, int32_t *subi, int32_t *subj,
                          double *val);
// Every entry as a triplet, vector by vector in the current orientation.
int sprmat32_gettrip(sprmat32t *s, int64_t maxnumnz, int64_t *surp, int32_t *subi, int32_t *subj,
                     double *val);
// A column-wise copy in four new arrays (ptrb and ptre of ncols entries, of
// which the first numcols are filled; sub and val of entries + extra), the
// columns packed from 0; *surplus = extra. Freed by sprmat32_freearrays.
int sprmat32_getcolarrays(sprmat32t *s, int32_t ncols, int64_t extra, int64_t *total,
                          int64_t *surplus, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                          double **val);
void sprmat32_freearrays(sprmat32t *s, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                         double **val);
// The columns read in place: the store is made column-wise (pending entries
// flushed first), and column j's entries are index[begin[j]] ..
// index[end[j] - 1] with their values. The arrays stay valid until the store
// changes.
int sprmat32_colview(sprmat32t *s, const int64_t **begin, const int64_t **end,
                     const int32_t **index, const double **value);

// ---- 64-bit store ---------------------------------------------------------

sprmat64t *sprmat64_create(sysenvt *env, int64_t maxrows, int64_t maxcols);
void sprmat64_destroy(sprmat64t **store);

int sprmat64_appendrows(sprmat64t *s, int64_t n);
int sprmat64_appendcols(sprmat64t *s, int64_t n);
int sprmat64_setmaxrows(sprmat64t *s, int64_t m);
int sprmat64_setmaxcols(sprmat64t *s, int64_t m);
int sprmat64_setmaxsize(sprmat64t *s, int64_t size);
int sprmat64_reserve(sprmat64t *s, int64_t n);

int sprmat64_putlist(sprmat64t *s, double tol, int64_t n, const int64_t *rows, const int64_t *cols,
                     const double *values);
int sprmat64_putentry(sprmat64t *s, double tol, int64_t row, int64_t col, double value);
int sprmat64_putvec(sprmat64t *s, int32_t rowflag, int64_t j, int64_t n, const int64_t *indices,
                    const double *values);
// As putvec, but only the values that compare below or above 0 are stored
// (zeros and NaN are skipped).
int sprmat64_putvecnz(sprmat64t *s, int32_t rowflag, int64_t j, int64_t n, const int64_t *indices,
                      const double *values);
int sprmat64_putrownz(sprmat64t *s, int64_t i, int64_t n, const int64_t *indices,
                      const double *values);
int sprmat64_putcolnz(sprmat64t *s, int64_t j, int64_t n, const int64_t *indices,
                      const double *values);
// Replaces the listed rows: row rows[k] gets entries starts[k] ..
// starts[k] + lengths[k] - 1 of indices and values (zeros and NaN skipped).
int sprmat64_putrowsnz(sprmat64t *s, int64_t n, const int64_t *rows, const int64_t *lengths,
                       const int64_t *starts, const int64_t *indices, const double *values);
int sprmat64_clearrows(sprmat64t *s, int64_t n, const int64_t *rows);
int sprmat64_clearcols(sprmat64t *s, int64_t n, const int64_t *cols);

int sprmat64_makerowwise(sprmat64t *s);
int sprmat64_makecolwise(sprmat64t *s);
int sprmat64_permutecols(sprmat64t *s, const int64_t *perm, int64_t *work);
// As sprmat32_removecols.
int sprmat64_removecols(sprmat64t *s, int64_t first, const int64_t *map, int64_t keep);
int sprmat64_removelastcols(sprmat64t *s, int64_t n);
int sprmat64_flush(sprmat64t *s);
int sprmat64_reorient(sprmat64t *s);

int sprmat64_getnnz(sprmat64t *s, int64_t *n);
int sprmat64_getcolnnz(sprmat64t *s, int64_t j, int32_t *n);
int sprmat64_getvec(sprmat64t *s, int32_t rowflag, int64_t j, int64_t *n, int64_t *indices,
                    double *values);
int sprmat64_getrow(sprmat64t *s, int64_t i, int64_t *n, int64_t *indices, double *values);
int sprmat64_getcol(sprmat64t *s, int64_t j, int64_t *n, int64_t *indices, double *values);
// counts[index] += 1 for every entry of vector j.
int sprmat64_countvecindexes(sprmat64t *s, int32_t rowflag, int64_t j, int64_t *counts);
// Over vector j of the current orientation, without merging or switching:
// y[index] += alpha * value, and the sum of value * x[index] in storage order.
void sprmat64_axpyvec(const sprmat64t *s, double alpha, int64_t j, double *y);
double sprmat64_dotvec(const sprmat64t *s, int64_t j, const double *x);

#endif
