// Double-double numbers: about 106 bits of significand carried as the
// unevaluated sum hi + lo of two doubles, normalized after every operation
// (hi is hi + lo rounded to double, |lo| <= half an ulp of hi).
//
// The arithmetic forms exact products with the fused multiply-add instruction.
// Code that works in double-double asks ddnum_hasfma first and works in double
// when it says 0. The operations below dispatch once per process to the FMA
// path or, on a processor without FMA, to a path that forms the same exact
// products by splitting the factors; both are also reachable directly.
#ifndef ZOLMA_CPUB_DDNUM_H
#define ZOLMA_CPUB_DDNUM_H

#include <cstdint>

struct sysenvt;

struct ddnum {
  double hi;  // the leading part
  double lo;  // the trailing part
};

// 1 when the processor of the system environment has the fused multiply-add
// instructions, 0 otherwise or without an environment.
int32_t ddnum_hasfma(sysenvt *sys);

// result = a + b, a - b, a * b, a / b and a * b + c. All operands are read
// before the result is written, so the result may be an operand.
void ddnum_add(ddnum *result, const ddnum *a, const ddnum *b);
void ddnum_sub(ddnum *result, const ddnum *a, const ddnum *b);
void ddnum_mul(ddnum *result, const ddnum *a, const ddnum *b);
void ddnum_div(ddnum *result, const ddnum *a, const ddnum *b);
void ddnum_fma(ddnum *result, const ddnum *a, const ddnum *b, const ddnum *c);

// result = (v, 0).
void ddnum_make(ddnum *result, double v);
// Array conversions; n <= 0 does nothing, strides are element counts >= 1.
void ddnum_fromdoubles(int64_t n, const double *x, int64_t incx, ddnum *y, int64_t incy);
// y[i*incy] = x[i*incx].hi + x[i*incx].lo rounded to double.
void ddnum_todoubles(int64_t n, const ddnum *x, int64_t incx, double *y, int64_t incy);
void ddnum_copystrided(int64_t n, const double *x, int64_t incx, double *y, int64_t incy);
void ddnum_swap(int64_t i, int64_t j, ddnum *x);
void ddnum_zerowords(int64_t n, double *x);
void ddnum_zero(int64_t n, ddnum *x);

// The two implementations of the arithmetic. ddnum_fmaops may only run when
// ddnum_hasfma says 1. The split path's products are exact while the factors
// stay below 2^995 in magnitude (larger ones go through the C library's
// fused multiply-add) and the product's error is a normal number.
struct ddnumops {
  void (*add)(ddnum *result, const ddnum *a, const ddnum *b);
  void (*sub)(ddnum *result, const ddnum *a, const ddnum *b);
  void (*mul)(ddnum *result, const ddnum *a, const ddnum *b);
  void (*div)(ddnum *result, const ddnum *a, const ddnum *b);
  void (*fma)(ddnum *result, const ddnum *a, const ddnum *b, const ddnum *c);
};
extern const ddnumops ddnum_fmaops;
extern const ddnumops ddnum_splitops;

#endif
