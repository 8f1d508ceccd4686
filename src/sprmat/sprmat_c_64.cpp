// The constraint-matrix store with int64 dimensions and stored indices (the
// matrix of the affine expressions): the generic store of sprmat_tpl.h
// instantiated for int64_t. Its reserve is always 0. See sprmat.h.
#include "sprmat/sprmat.h"

#include "sprmat/sprmat_tpl.h"
#include "sprmat/sprmat_tpl_read.h"

namespace t = sprmat_tpl;

// Puts int64 names on the same templates, with extra writes that skip zeros, clearing of listed
// vectors, and products over a single vector. Replacing a row or column merges pending entries and
// turns the store the needed way, whereas axpyvec and dotvec take it as it stands. A caller
// therefore fixes the orientation with makerowwise or makecolwise before looping over them, since
// a switch in between changes what their j means.
sprmat64t *sprmat64_create(sysenvt *env, int64_t maxrows, int64_t maxcols)
{
  return t::create<int64_t>(env, maxrows, maxcols);
}

void sprmat64_destroy(sprmat64t **store) { t::destroy(store); }
int sprmat64_appendrows(sprmat64t *s, int64_t n) { return t::appendrows(s, n); }
int sprmat64_appendcols(sprmat64t *s, int64_t n) { return t::appendcols(s, n); }
int sprmat64_setmaxrows(sprmat64t *s, int64_t m) { return t::setmaxrows(s, m); }
int sprmat64_setmaxcols(sprmat64t *s, int64_t m) { return t::setmaxcols(s, m); }
int sprmat64_setmaxsize(sprmat64t *s, int64_t size) { return t::setmaxsize(s, size); }
// With maxsize 100, 80 settled entries after compaction and n = 30, the storage grows to max(200,
// 111) + 1 = 201 entries.
int sprmat64_reserve(sprmat64t *s, int64_t n) { return t::reserve(s, n); }

int sprmat64_putlist(sprmat64t *s, double tol, int64_t n, const int64_t *rows, const int64_t *cols,
                     const double *values)
{
  return t::putlist(s, tol, n, rows, cols, values);
}

int sprmat64_putentry(sprmat64t *s, double tol, int64_t row, int64_t col, double value)
{
  return t::putlist(s, tol, 1, &row, &col, &value);
}

int sprmat64_putvec(sprmat64t *s, int32_t rowflag, int64_t j, int64_t n, const int64_t *indices,
                    const double *values)
{
  return t::putvec(s, rowflag, j, n, indices, values);
}

int sprmat64_putvecnz(sprmat64t *s, int32_t rowflag, int64_t j, int64_t n, const int64_t *indices,
                      const double *values)
{
  // Survivors are counted before a place is chosen: values {0, 2, NaN, -1} need 2 positions, so an
  // old range of 2 is reused.
  return t::putvecnz(s, rowflag, j, n, indices, values);
}

int sprmat64_putrownz(sprmat64t *s, int64_t i, int64_t n, const int64_t *indices,
                      const double *values)
{
  return t::putvecnz(s, 1, i, n, indices, values);
}

int sprmat64_putcolnz(sprmat64t *s, int64_t j, int64_t n, const int64_t *indices,
                      const double *values)
{
  return t::putvecnz(s, 0, j, n, indices, values);
}

int sprmat64_putrowsnz(sprmat64t *s, int64_t n, const int64_t *rows, const int64_t *lengths,
                       const int64_t *starts, const int64_t *indices, const double *values)
{
  // The switch and the room for all lengths come first, so a failure there changes no row and the
  // writes that follow need no growth. If a row is listed twice, its last block stays.
  return t::putrowsnz(s, n, rows, lengths, starts, indices, values);
}

int sprmat64_clearrows(sprmat64t *s, int64_t n, const int64_t *rows)
{
  // Each listed row gets end = begin; it still exists, and its old entries become a gap until the
  // storage is next repacked.
  return t::clearvecs(s, 1, n, rows);
}

int sprmat64_clearcols(sprmat64t *s, int64_t n, const int64_t *cols)
{
  return t::clearvecs(s, 0, n, cols);
}

int sprmat64_makerowwise(sprmat64t *s) { return t::needorient(s, SPRMAT_ROWWISE); }
int sprmat64_makecolwise(sprmat64t *s) { return t::needorient(s, SPRMAT_COLWISE); }

int sprmat64_permutecols(sprmat64t *s, const int64_t *perm, int64_t *work)
{
  return t::permutecols(s, perm, work);
}

int sprmat64_removecols(sprmat64t *s, int64_t first, const int64_t *map, int64_t keep)
{
  // In a packed row-wise store of 10 rows, 20 columns and 100 entries, a first removal visits 110
  // against a switch cost of 130. After two such single-column removals the total exceeds the
  // cost, so the third switches first.
  return t::removevectors(s, 0, first, map, keep);
}
int sprmat64_removelastcols(sprmat64t *s, int64_t n) { return t::removelast(s, 0, n); }
int sprmat64_flush(sprmat64t *s) { return t::flush(s); }
int sprmat64_reorient(sprmat64t *s) { return t::reorient(s); }

int sprmat64_getnnz(sprmat64t *s, int64_t *n) { return t::getnnz(s, n); }
int sprmat64_getcolnnz(sprmat64t *s, int64_t j, int32_t *n) { return t::getvecnnz(s, 0, j, n); }

int sprmat64_getvec(sprmat64t *s, int32_t rowflag, int64_t j, int64_t *n, int64_t *indices,
                    double *values)
{
  return t::getvec(s, rowflag, j, n, indices, values);
}

int sprmat64_getrow(sprmat64t *s, int64_t i, int64_t *n, int64_t *indices, double *values)
{
  return t::getvec(s, 1, i, n, indices, values);
}

int sprmat64_getcol(sprmat64t *s, int64_t j, int64_t *n, int64_t *indices, double *values)
{
  return t::getvec(s, 0, j, n, indices, values);
}

int sprmat64_countvecindexes(sprmat64t *s, int32_t rowflag, int64_t j, int64_t *counts)
{
  return t::countvecindexes(s, rowflag, j, counts);
}

void sprmat64_axpyvec(const sprmat64t *s, double alpha, int64_t j, double *y)
{
  t::axpyvec(s, alpha, j, y);
}

double sprmat64_dotvec(const sprmat64t *s, int64_t j, const double *x)
{
  // Storage order fixes the rounding, so a switch, which sorts indices ascending, can change the
  // last digits.
  return t::dotvec(s, j, x);
}
