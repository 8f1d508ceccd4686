// Conversion of a task's quadratic forms into rotated quadratic cones.
#ifndef ZOLMA_ZOLMA_ZOLMATOCONIC_H
#define ZOLMA_ZOLMA_ZOLMATOCONIC_H

#include <cstdint>

struct zlmtaskt;
struct qofactort;

// Converts one form 1/2 x^T Q x + sum aval x[asub] <= b (index -1 for the
// objective, else the constraint); asis = 0 negates Q, a and b first (the
// form is then a >= form). Q, a are changed in place.
int32_t zolmatoconic_convertform(zlmtaskt *task, int32_t index, int64_t nnz, int32_t *subi,
                                 int32_t *subj, double *val, int32_t na, const int32_t *asub,
                                 double *aval, int32_t asis, double b, qofactort *factor);
// For every diagonal triplet k: a new free variable y_k and the row
// sqrt|val[k]| x[subi[k]] - y_k = 0; the y's go into members in order.
int32_t zolmatoconic_adddiagrows(zlmtaskt *task, const int32_t *subi, const int32_t *subj,
                                 const double *val, int64_t nnz, int32_t *members,
                                 int32_t *count);

#endif
