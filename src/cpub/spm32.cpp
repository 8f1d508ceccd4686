// Column-wise sparse matrix with 32-bit row indexes (see spm32.h). The value
// array and the copy and scatter kernels are the math environment's, reached
// through mathbridge.h.
#include "cpub/spm32.h"

#include "cpub/mathbridge.h"
#include "cpub/sysenv.h"

#include <cstring>

// Also cleans up after a partly failed spm32_create. The matrix itself goes last because its
// environment pointers are needed to release the arrays.
void spm32_destroy(spm32t **m)
{
  if (!m || !*m) return;
  spm32t *a = *m;
  SYSENV_FREE(a->env, a->colnnz);
  SYSENV_FREE(a->env, a->colstart);
  SYSENV_FREE(a->env, a->rowidx);
  mathbridge_freevalues(a->menv, a->env, __FILE__, __LINE__, &a->values);
  SYSENV_FREE(a->env, a);
  *m = nullptr;
}

spm32t *spm32_create(sysenvt *env, mathenvt *menv, int32_t ncols, int32_t nrows, int64_t capacity)
{
  mathbridge_assertenv(env, menv);
  SYSENV_ASSERT(env, ncols >= 0 && nrows >= 0 && capacity >= 0);
  spm32t *m = SYSENV_CALLOC(env, 1, spm32t);
  if (!m) return nullptr;
  m->env = env;
  m->menv = menv;
  m->ncols = ncols;
  m->nrows = nrows;
  m->capacity = capacity;
  m->colnnz = SYSENV_CALLOC(env, ncols, int32_t);
  m->colstart = SYSENV_CALLOC(env, ncols, int64_t);
  m->rowidx = SYSENV_CALLOC(env, capacity, int32_t);
  m->values = mathbridge_allocvalues(menv, env, __FILE__, __LINE__, capacity);
  // A null array is a shortage only if it was to hold something; a matrix without columns or
  // without capacity is valid.
  const bool cols = (m->colnnz && m->colstart) || ncols == 0;
  const bool entries = (m->rowidx && m->values) || capacity == 0;
  // Destroying sets m to null, so the return below reports the shortage.
  if (!cols || !entries) spm32_destroy(&m);
  return m;
}

spm32t *spm32_copy(int32_t transpose, const spm32t *a)
{
  if (transpose) {
    // The full capacity is requested rather than the entry count, because spm32_transpose asserts
    // that the target's capacity is not smaller than the source's.
    spm32t *t = spm32_create(a->env, a->menv, a->nrows, a->ncols, a->capacity);
    if (t) spm32_transpose(a, t);
    return t;
  }
  spm32t *c = spm32_create(a->env, a->menv, a->ncols, a->nrows, a->capacity);
  if (!c) return nullptr;
  // Columns are copied one at a time at their old starts, so only live entries are read and the
  // contents of gaps are not carried over.
  for (int32_t j = 0; j < a->ncols; ++j) {
    const int32_t n = a->colnnz[j];
    const int64_t at = a->colstart[j];
    c->colnnz[j] = n;
    c->colstart[j] = at;
    if (n > 0) {
      std::memcpy(c->rowidx + at, a->rowidx + at, n * sizeof(int32_t));
      mathbridge_copy(a->menv, n, a->values + at, c->values + at);
    }
  }
  return c;
}

// A counting sort by row: count the entries of each row, turn the counts into starts, then place
// the entries. Source columns are visited in ascending order, which is what leaves each target
// column sorted. Source columns {0, 2} and {0} give counts 2, 0, 1, starts 0, 2, 2 and row indexes
// 0, 1, 0.
void spm32_transpose(const spm32t *a, spm32t *t)
{
  SYSENV_ASSERT(a->env, t->ncols == a->nrows);
  SYSENV_ASSERT(a->env, t->nrows == a->ncols);
  SYSENV_ASSERT(a->env, t->capacity >= a->capacity);
  if (a->nrows == 0) return;
  std::memset(t->colnnz, 0, t->ncols * sizeof(int32_t));
  for (int32_t j = 0; j < a->ncols; ++j)
    for (int64_t p = a->colstart[j]; p < a->colstart[j] + a->colnnz[j]; ++p)
      t->colnnz[a->rowidx[p]] += 1;
  int64_t run = 0;
  for (int32_t i = 0; i < t->ncols; ++i) {
    t->colstart[i] = run;
    run += t->colnnz[i];
    // The count is cleared to serve as the fill cursor of the next pass, which brings it back to
    // its final value.
    t->colnnz[i] = 0;
  }
  for (int32_t j = 0; j < a->ncols; ++j) {
    for (int64_t p = a->colstart[j]; p < a->colstart[j] + a->colnnz[j]; ++p) {
      const int32_t r = a->rowidx[p];
      const int64_t q = t->colstart[r] + t->colnnz[r]++;
      t->rowidx[q] = j;
      t->values[q] = a->values[p];
    }
  }
}

// Sums the column counts in 64 bits; gaps are not included, so the result can be below the extent
// of used storage.
int64_t spm32_nnz(const spm32t *m)
{
  int64_t n = 0;
  for (int32_t j = 0; j < m->ncols; ++j) n += m->colnnz[j];
  return n;
}

int32_t spm32_getnumrows(const spm32t *m) { return m->nrows; }
int32_t *spm32_getrowidx(const spm32t *m) { return m->rowidx; }
int32_t spm32_getcolnnz(const spm32t *m, int32_t j) { return m->colnnz[j]; }
int32_t *spm32_getcolrows(const spm32t *m, int32_t j) { return m->rowidx + m->colstart[j]; }
double *spm32_getcolvals(const spm32t *m, int32_t j) { return m->values + m->colstart[j]; }

// Writes only the rows listed in column j. Other elements of dense keep their values, so a caller
// wanting the full column must clear it first.
void spm32_colop(const spm32t *m, int32_t j, double *dense)
{
  SYSENV_ASSERT(m->env, 0 <= j && j < m->ncols);
  mathbridge_scatter(m->menv, m->colnnz[j], spm32_getcolvals(m, j), spm32_getcolrows(m, j), dense);
}
