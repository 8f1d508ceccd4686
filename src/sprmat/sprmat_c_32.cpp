// The constraint-matrix store with int32 dimensions and stored indices (the
// linear constraint matrix): the generic store of sprmat_tpl.h instantiated
// for int32_t. See sprmat.h for the contract.
#include "sprmat/sprmat.h"

#include "sprmat/sprmat_tpl.h"
#include "sprmat/sprmat_tpl_read.h"

namespace t = sprmat_tpl;

// Gives callers plain functions on an int32 store by forwarding to the shared templates, with
// by-row and by-column names reduced to a flag, 1 for rows and 0 for columns. Rows and columns
// must be appended within the capacities before entries name them; recorded entries then wait at
// the top of the storage until a merge. The store is held one way at a time, so alternating row
// and column access can transpose it again and again. If begin or end cannot be allocated, the
// half-built record is destroyed, which also nulls the pointer returned.
sprmat32t *sprmat32_create(sysenvt *env, int32_t maxrows, int32_t maxcols)
{
  return t::create<int32_t>(env, maxrows, maxcols);
}

void sprmat32_destroy(sprmat32t **store) { t::destroy(store); }
int sprmat32_appendrows(sprmat32t *s, int32_t n) { return t::appendrows(s, n); }
int sprmat32_appendcols(sprmat32t *s, int32_t n) { return t::appendcols(s, n); }
// Up to max(maxrows, maxcols) only the number changes. Beyond it begin and end are reallocated,
// and a row-wise store is turned column-wise first, which setmaxcols does not do.
int sprmat32_setmaxrows(sprmat32t *s, int32_t m) { return t::setmaxrows(s, m); }
int sprmat32_setmaxcols(sprmat32t *s, int32_t m) { return t::setmaxcols(s, m); }

int sprmat32_setreserve(sprmat32t *s, int64_t r)
{
  // Takes effect at the next reallocation: with r = 20, setmaxsize to 100 allocates 120 entries,
  // unless maxsize is already 100.
  s->reserve = r;
  return SPRMAT_OK;
}

int sprmat32_setmaxsize(sprmat32t *s, int64_t size) { return t::setmaxsize(s, size); }
int sprmat32_reserve(sprmat32t *s, int64_t n) { return t::reserve(s, n); }

int sprmat32_putlist(sprmat32t *s, double tol, int64_t n, const int32_t *rows, const int32_t *cols,
                     const double *values)
{
  return t::putlist(s, tol, n, rows, cols, values);
}

int sprmat32_putentry(sprmat32t *s, double tol, int32_t row, int32_t col, double value)
{
  // The parameters serve as lists of length one, read before the call returns. On a store without
  // storage and with reserve 0, this allocates 3 entries and records the change at position 2.
  return t::putlist(s, tol, 1, &row, &col, &value);
}

int sprmat32_putvec(sprmat32t *s, int32_t rowflag, int32_t j, int32_t n, const int32_t *indices,
                    const double *values)
{
  return t::putvec(s, rowflag, j, n, indices, values);
}

// The sign of tol does not matter and NaN stays. With tol = 0 this drops the explicit zeros that
// putvec stores as given.
int sprmat32_truncate(sprmat32t *s, double tol) { return t::truncate(s, tol); }
int sprmat32_makecolwise(sprmat32t *s) { return t::needorient(s, SPRMAT_COLWISE); }

int sprmat32_permutecols(sprmat32t *s, const int32_t *perm, int64_t *work)
{
  // Only the begin and end slots move, not the entries. The merge beforehand leaves every pending
  // list empty, so heads needs no permuting.
  return t::permutecols(s, perm, work);
}

int sprmat32_renumberrows(sprmat32t *s, const int32_t *map) { return t::renumberrows(s, map); }
int sprmat32_removerows(sprmat32t *s, int32_t first, const int32_t *map, int32_t keep)
{
  // With 6 rows, first = 2, map = {2, 0, 3, 1} and keep = 4, rows 3 and 5 become 2 and 3, while
  // rows 2 and 4 land on 4 and 5 and go.
  return t::removevectors(s, 1, first, map, keep);
}
int sprmat32_removecols(sprmat32t *s, int32_t first, const int32_t *map, int32_t keep)
{
  return t::removevectors(s, 0, first, map, keep);
}
// When n equals numcols, pending changes are discarded unmerged, so that case needs no merge
// space.
int sprmat32_removelastcols(sprmat32t *s, int32_t n) { return t::removelast(s, 0, n); }
int sprmat32_removelastrows(sprmat32t *s, int32_t n) { return t::removelast(s, 1, n); }
int sprmat32_flush(sprmat32t *s) { return t::flush(s); }
int sprmat32_reorient(sprmat32t *s) { return t::reorient(s); }

int sprmat32_getnnz(sprmat32t *s, int64_t *n) { return t::getnnz(s, n); }

int sprmat32_getpiecennz(sprmat32t *s, int32_t firstrow, int32_t lastrow, int32_t firstcol,
                         int32_t lastcol, int64_t *n)
{
  return t::getpiecennz(s, firstrow, lastrow, firstcol, lastcol, n);
}

int sprmat32_getentry(const sprmat32t *s, int32_t row, int32_t col, double *v)
{
  return t::getentry(s, row, col, v);
}

int sprmat32_getvecnnz(sprmat32t *s, int32_t rowflag, int32_t j, int32_t *n)
{
  return t::getvecnnz(s, rowflag, j, n);
}

int sprmat32_getrownnz(sprmat32t *s, int32_t i, int32_t *n) { return t::getvecnnz(s, 1, i, n); }
int sprmat32_getcolnnz(sprmat32t *s, int32_t j, int32_t *n) { return t::getvecnnz(s, 0, j, n); }

int sprmat32_getvec(sprmat32t *s, int32_t rowflag, int32_t j, int32_t *n, int32_t *indices,
                    double *values)
{
  return t::getvec(s, rowflag, j, n, indices, values);
}

int sprmat32_getrow(sprmat32t *s, int32_t i, int32_t *n, int32_t *indices, double *values)
{
  return t::getvec(s, 1, i, n, indices, values);
}

int sprmat32_getcol(sprmat32t *s, int32_t j, int32_t *n, int32_t *indices, double *values)
{
  return t::getvec(s, 0, j, n, indices, values);
}

int sprmat32_getslice(sprmat32t *s, int32_t rowflag, int32_t first, int32_t last, int32_t maxnumnz,
                      int32_t *surp, int32_t *ptrb, int32_t *ptre, int32_t *sub, double *val)
{
  return t::getslice(s, rowflag, first, last, maxnumnz, surp, ptrb, ptre, sub, val);
}

int sprmat32_getrowslice64(sprmat32t *s, int32_t first, int32_t last, int64_t maxnumnz,
                           int64_t *surp, int64_t *ptrb, int64_t *ptre, int32_t *sub, double *val)
{
  return t::getslice(s, 1, first, last, maxnumnz, surp, ptrb, ptre, sub, val);
}

int sprmat32_getcolslice64(sprmat32t *s, int32_t first, int32_t last, int64_t maxnumnz,
                           int64_t *surp, int64_t *ptrb, int64_t *ptre, int32_t *sub, double *val)
{
  return t::getslice(s, 0, first, last, maxnumnz, surp, ptrb, ptre, sub, val);
}

int sprmat32_getslicetrip(sprmat32t *s, int32_t colflag, int32_t first, int32_t last,
                          int64_t maxnumnz, int64_t *surp, int32_t *subi, int32_t *subj,
                          double *val)
{
  // The flag has the opposite sense to rowflag elsewhere: nonzero selects columns.
  return t::getslicetrip(s, colflag, first, last, maxnumnz, surp, subi, subj, val);
}

int sprmat32_gettrip(sprmat32t *s, int64_t maxnumnz, int64_t *surp, int32_t *subi, int32_t *subj,
                     double *val)
{
  return t::gettrip(s, maxnumnz, surp, subi, subj, val);
}

int sprmat32_getcolarrays(sprmat32t *s, int32_t ncols, int64_t extra, int64_t *total,
                          int64_t *surplus, int64_t **ptrb, int64_t **ptre, int32_t **sub,
                          double **val)
{
  return t::getcolarrays(s, ncols, extra, total, surplus, ptrb, ptre, sub, val);
}

void sprmat32_freearrays(sprmat32t *s, int64_t **ptrb, int64_t **ptre, int32_t **sub, double **val)
{
  t::freearrays(s, ptrb, ptre, sub, val);
}

int sprmat32_colview(sprmat32t *s, const int64_t **begin, const int64_t **end,
                     const int32_t **index, const double **value)
{
  // These pointers lead into the store's own arrays, which a later switch to row-wise overwrites
  // in place.
  return t::colview(s, begin, end, index, value);
}
