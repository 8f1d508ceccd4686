// Symmetric matrices given as triplets (row, column, value) of one triangle
// in three parallel arrays, of which the range start .. end-1 is used. An
// off-diagonal triplet (i, j, v) stands for both (i, j) and (j, i).
//
// Short work areas are fatal (work-space check or assertion); only
// symmat_sortsum allocates, and reports a shortage by its result.
#ifndef ZOLMA_CPUB_SYMMAT_H
#define ZOLMA_CPUB_SYMMAT_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct mathenvt;

// Normal form of the triplets of the range (indices below n): every triplet
// moved to the lower triangle (row >= column), grouped by column with the
// columns in order of first occurrence, and each group reduced to one
// triplet per distinct row (rows in the order met, values summed when values
// are given; sums of zero stay). The result is written from start; *newend
// is its end. iwork holds 4n values, dwork n (with values).
void symmat_normalize(sysenvt *env, int32_t n, int64_t start, int64_t end, int64_t *newend,
                      int32_t *rows, int32_t *cols, double *values, int64_t iworksize,
                      int32_t *iwork, int64_t dworksize, double *dwork);

// Sorts the triplets of the range by row, then column, and merges equal
// positions into one whose value is the run's sum in sorted order, written
// consecutively from start; *count is their number. 1 on success; 0 when
// scratch cannot be had (from buffers), in which case the triplets are
// scratch to the caller: rows and columns may have been sorted without their
// values.
int32_t symmat_sortsum(sysenvt *env, bufenv *buffers, mathenvt *menv, int64_t start, int64_t end,
                       int32_t *rows, int32_t *cols, double *values, int64_t *count);

// a * y' S y = a * (2 * off-diagonal sum + diagonal sum).
double symmat_quadform(double a, int64_t start, int64_t end, const int32_t *rows,
                       const int32_t *cols, const double *values, const double *y);

// y = beta * y + alpha * S * x over n rows (beta = 1 leaves y, beta = 0
// fills it with zeros first; alpha = 1 is left out of the products).
void symmat_mulvec(int32_t n, double alpha, int64_t start, int64_t end, const int32_t *rows,
                   const int32_t *cols, const double *values, const double *x, double beta,
                   double *y);

#endif
