// The checks shared by the exported functions that fill and read a task's
// problem data (A, the affine expressions with F, g and their semidefinite
// terms, domains, affine conic and disjunctive constraints). Every such
// function checks the task first (ZLM_RES_ERR_NULL_TASK, not reported),
// then its arguments in the order of its parameters: the first failing
// check is reported by the reporter of its code and its code returned, and
// the task is changed only after every check has passed.
//
// The helpers below report their own failures and return the code; a value
// classification reports nothing (each family reports with its own values).
#ifndef ZOLMA_ZOLMA_ZOLMAFRAME_H
#define ZOLMA_ZOLMA_ZOLMAFRAME_H

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

struct zlmtaskt;

// A value is valid when its magnitude is at most the largest finite double
// (NaN and the infinities are not).
inline bool zolmaframe_isfinite(double v)
{
  return std::fabs(v) <= std::numeric_limits<double>::max();
}

// Classification of a matrix element against the task's data tolerances:
// not finite; magnitude at or above ZLM_DPAR_DATA_TOL_AIJ_HUGE; at or above
// ZLM_DPAR_DATA_TOL_AIJ_LARGE (a warning, the element is accepted); fine.
enum zolmaframe_valuekind : int32_t {
  ZOLMAFRAME_VALUE_OK = 0,
  ZOLMAFRAME_VALUE_INVALID = 1,
  ZOLMAFRAME_VALUE_HUGE = 2,
  ZOLMAFRAME_VALUE_LARGE = 3,
};
zolmaframe_valuekind zolmaframe_classify(const zlmtaskt *task, double v);

// Slice [first, last) over count items: first < 0 gives ZLM_RES_ERR_FIRST,
// last above count (or, with negativelast, below 0) ZLM_RES_ERR_LAST. Only
// the first failing bound is reported.
int32_t zolmaframe_checkslice(zlmtaskt *task, int64_t first, int64_t last, int64_t count,
                              bool negativelast);
// Arrays of n entries that the caller must give (n > 0): the first one that
// is null gives ZLM_RES_ERR_NULL_POINTER with its argument name. With n <= 0
// nothing is read and a null array is fine.
struct zolmaframe_array {
  const void *p;
  const char *name;
};
int32_t zolmaframe_checkarrays(zlmtaskt *task, int64_t n,
                               std::initializer_list<zolmaframe_array> arrays);
// A negative number of items to append: ZLM_RES_ERR_NEGATIVE_APPEND with
// the number and the noun.
int32_t zolmaframe_checkappend(zlmtaskt *task, int64_t num, const char *noun);
// A 64-bit count returned in 32 bits: ZLM_RES_ERR_INT64_TO_INT32_CAST when
// it does not fit (out then stays unwritten).
int32_t zolmaframe_toint32(zlmtaskt *task, int64_t value, int32_t *out);

// Arrays of doubles from the task's math environment (zero-filled; null
// when memory runs out, nothing reported), and their release (a null array
// is allowed; the pointer becomes null).
double *zolmaframe_allocvalues(zlmtaskt *task, int64_t n);
void zolmaframe_freevalues(zlmtaskt *task, double **values);

// n 32-bit entries widened into a scratch array of the first buffer
// environment (null for n <= 0 or once *result is non-zero); given back
// with ZOLMABUF_FREE.
int64_t *zolmaframe_widen(zlmtaskt *task, int64_t n, const int32_t *x, int32_t *result);

#endif
