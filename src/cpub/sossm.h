// Store of sparse symmetric matrices: append-only, each matrix kept as its
// lower-triangle triplets (row >= column, in the caller's order) in one
// block store, with its order and a status byte ('E' for a stored matrix).
// Matrices are referred to by their index; only the whole store can be
// emptied. Besides storage it computes <A_k, X> and X + x A_k for a
// symmetric X held packed: its lower triangle column by column, element
// (i, j), i >= j, at position j n - j (j + 1) / 2 + i.
//
// Codes: 0 success, 3 out of space (the store is then as it was). A matrix
// index outside [0, count) is a failed core assertion.
#ifndef ZOLMA_CPUB_SOSSM_H
#define ZOLMA_CPUB_SOSSM_H

#include <cstdint>

#include "cpub/bsto.h"
#include "cpub/bufenv.h"
#include "cpub/sysenv.h"

struct sossm {
  sysenvt *env;
  bufenv *scratch;
  int64_t count;
  int64_t capacity;
  int32_t *dims;
  uint8_t *status;
  int64_t *offsets;  // byte position of each matrix's record in the block store
  bstot *store;      // created at the first growth; block size 128000
};

enum { SOSSM_OK = 0, SOSSM_SPACE = 3 };

sossm *sossm_create(sysenvt *env, bufenv *scratch);
void sossm_destroy(sossm **store);
void sossm_clear(sossm *store);
int32_t sossm_reserve(sossm *store, int64_t capacity);
int32_t sossm_append(sossm *store, int32_t dim, int64_t nz, const int32_t *rows,
                     const int32_t *cols, const double *values, int64_t *index);
sossm *sossm_clone(sysenvt *env, bufenv *scratch, const sossm *source);
int64_t sossm_getnum(const sossm *store);
int32_t sossm_getdim(const sossm *store, int64_t k);
int64_t sossm_getnnz(const sossm *store, int64_t k);
bool sossm_hasstatus(const sossm *store, int64_t k, uint8_t status);
// Copies nz and the triplets of matrix k; each output may be null.
void sossm_get(const sossm *store, int64_t k, int64_t *nz, int32_t *rows, int32_t *cols,
               double *values);
int32_t sossm_dotpacked(const sossm *store, int64_t k, const double *x, double *result);
int32_t sossm_axpypacked(const sossm *store, int64_t k, double factor, double *x);

#endif
