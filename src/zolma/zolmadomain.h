// Domains of a task: typed sets of a fixed dimension n (the reals, the
// nonnegative orthant, cones ...) that affine conic and disjunctive
// constraints refer to by index. The list only grows: domains are appended,
// never changed or removed one by one, and cleared all together with the
// task's data. Power-cone domains carry their left dimension and weights
// (stored as given, not normalized).
//
// Dimension rules: R, RZERO, RPLUS, RMINUS n >= 0; quadratic, rotated
// quadratic, geometric-mean cones n >= 1; exponential cones n = 3; power
// cones n >= 1 with 1 <= nleft < n; the vectorized PSD cone n = d(d+1)/2 for
// a whole d >= 1.
//
// Failures are reported on the task through the reporters of their codes
// (20400-20406, ZLM_RES_ERR_SPACE) and returned.
#ifndef ZOLMA_ZOLMA_ZOLMADOMAIN_H
#define ZOLMA_ZOLMA_ZOLMADOMAIN_H

#include <cstdint>

struct zlmtaskt;

// Parameters of a power-cone domain: nleft weights.
struct zolmadomain_power {
  int32_t nleft;
  double *alpha;  // from the math environment
};

// The domain list of a task: maxnum slots in each of the three arrays, the
// first num in use.
struct zolmadomain_list {
  int64_t num;
  int64_t maxnum;
  int32_t *types;
  int64_t *sizes;
  zolmadomain_power **params;  // null except for power cones
};

int64_t zolmadomain_getnumdomain(const zlmtaskt *task);
int64_t zolmadat_getmaxnumdomain(const zlmtaskt *task);
int32_t zolmadomain_gettype(const zlmtaskt *task, int64_t d);
int64_t zolmadomain_getsize(const zlmtaskt *task, int64_t d);
int32_t zolmadomain_getparamlen(const zlmtaskt *task, int64_t d);
const zolmadomain_power *zolmadomain_getparams(const zlmtaskt *task, int64_t d);

// ZLM_RES_ERR_DOMAIN_INVALID_INDEX (reported) unless 0 <= d < numdomain.
int32_t zolmadomain_checkidx(zlmtaskt *task, int64_t d);
// The entries in order; the first bad one is reported and returned.
int32_t zolmadomain_checkidxlist(zlmtaskt *task, int64_t n, const int64_t *list);
// Sum of the sizes of the listed domains (valid indexes); INT64_MAX when
// it does not fit, a length no list of AFEs can have.
int64_t zolmadomain_sumsizes(const zlmtaskt *task, int64_t n, const int64_t *list);

// Appends a domain of any type but the power cones with the dimension rule
// of its type; domidx (may be null) receives its index.
int32_t zolmadomain_append(zlmtaskt *task, int32_t type, int64_t n, int64_t *domidx);
// Appends copies of every domain of source (the task must have none).
int32_t zolmadomain_clone(zlmtaskt *task, zlmtaskt *source);
// Frees every domain and the list.
void zolmadomain_clear(zlmtaskt *task);

// For the JSON task writer: the number of integers (n per domain, n and
// nleft for power cones, nothing for exponential cones) and of weights;
// then the types, the integers and the weights in domain order.
int32_t zolmadomain_collect(zlmtaskt *task, void **list, int64_t *numint, int64_t *numweight);
int32_t zolmadomain_fill(zlmtaskt *task, int32_t *types, int64_t *ints, double *weights);

// The Euclidean projection p of x (n values) onto domain d and the distance
// from x to the domain (distance may be null). 0, or a reported code.
int32_t zolmadomain_project(zlmtaskt *task, int64_t d, const double *x, double *p,
                            double *distance);

#endif
