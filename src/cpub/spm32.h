// Column-wise sparse matrix with 32-bit row indexes whose value array comes
// from the math environment. Column j holds positions start[j] ..
// start[j] + count[j] - 1 of the row and value arrays; columns may leave gaps
// between them, and the owner fills counts, starts and entries directly. A
// transpose packs its columns without gaps, each listing its rows ascending.
// Creation and copies report memory shortage by a null result; dimension and
// index misuse is an assertion failure.
#ifndef ZOLMA_CPUB_SPM32_H
#define ZOLMA_CPUB_SPM32_H

#include <cstdint>

struct sysenvt;
struct mathenvt;

struct spm32t {
  sysenvt *env;
  mathenvt *menv;
  int32_t ncols;
  int32_t nrows;
  int64_t capacity;
  int32_t *colnnz;    // per column
  int64_t *colstart;  // per column
  int32_t *rowidx;    // capacity entries
  double *values;     // capacity entries
};

// All counts 0, row indexes zeroed; null when memory is short.
spm32t *spm32_create(sysenvt *env, mathenvt *menv, int32_t ncols, int32_t nrows, int64_t capacity);
void spm32_destroy(spm32t **m);
// A copy keeping gaps and starts, or with the flag set the transpose (the
// dimensions exchanged, the same capacity); null when memory is short.
spm32t *spm32_copy(int32_t transpose, const spm32t *source);
// Fills t (t's columns = a's rows and the reverse, t's capacity >= a's) with
// the transpose of a.
void spm32_transpose(const spm32t *a, spm32t *t);
int64_t spm32_nnz(const spm32t *m);
int32_t spm32_getnumrows(const spm32t *m);
int32_t *spm32_getrowidx(const spm32t *m);
int32_t spm32_getcolnnz(const spm32t *m, int32_t j);
int32_t *spm32_getcolrows(const spm32t *m, int32_t j);
double *spm32_getcolvals(const spm32t *m, int32_t j);
// dense[row] = value for every entry of column j.
void spm32_colop(const spm32t *m, int32_t j, double *dense);

#endif
