// The quadratic path: every convex quadratic form 1/2 x^T Q x of a task is
// written as a conic constraint on a linear image F x of the variables, with
// F^T F = Q up to small diagonal perturbations and dropped entries.
#ifndef ZOLMA_ZOLMA_ZOLMAQO_H
#define ZOLMA_ZOLMA_ZOLMAQO_H

#include <cstdint>

struct zlmtaskt;
struct cottont;
struct spcholt;

// The factor record. One record serves all the matrices of a task in turn;
// each factorization overwrites the previous factor. Row r of the factor is
// the linear form sum values[k] x[colidx[k]], k = rowptr[r] .. rowptr[r+1]-1,
// and its first stored entry is its pivot variable rowvar[r].
struct qofactort {
  zlmtaskt *task;
  cottont *pool;
  spcholt *chol;
  int32_t n;
  int64_t maxnnz;
  int32_t numrows;
  int32_t *rowvar;   // n
  int64_t *rowptr;   // n + 1
  int64_t capacity;  // room of colidx and values
  int32_t *colidx;
  double *values;    // from the math environment
  int32_t *map;      // n, zero between calls: variable -> position + 1
};

int32_t zolmaqo_makefactor(zlmtaskt *task, int32_t n, int64_t maxnnz, qofactort **factor);
void zolmaqo_freefactor(zlmtaskt *task, qofactort **factor);
// Factorizes the symmetric matrix given by nnz triplets of one triangle.
// ispsd is 1 when Q is positive semidefinite within psdtol; a matrix that is
// not is no error (response 0, ispsd 0, the factor content undefined).
// maxpert receives the largest diagonal perturbation used.
int32_t zolmaqo_factorq(qofactort *factor, double psdtol, double droptol, int32_t dim,
                        int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t *ispsd, double *maxpert);
void zolmaqo_getfactor(qofactort *factor, int32_t *numrows, int32_t **rowvar, int64_t **rowptr,
                       int32_t **colidx, double **values);
int32_t zolmaqo_reservefactor(zlmtaskt *task, qofactort *factor, int64_t count);
// Arranges the triplets by row under the map pos: triplet k goes to row
// min(pos[i], pos[j]) with column max(pos[i], pos[j]); rows keep the order of
// the triplets. ptr has npos + 1 entries.
void zolmaqo_buildupper(zlmtaskt *task, int64_t nnz, const int32_t *subi, const int32_t *subj,
                        const double *val, int32_t npos, const int32_t *pos, int32_t *count,
                        int64_t *ptr, int32_t *col, double *v);
// Status of the sparse Cholesky object as a response code: 0 stays 0, 1
// becomes ZLM_RES_ERR_SPACE; anything else is an internal failure.
int32_t zolmaqo_cholresult(zlmtaskt *task, int32_t code);

#endif
