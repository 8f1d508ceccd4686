// Value arithmetic of the lux kernels. The kernels are written once over an
// arithmetic policy A with the value type A::V: plain doubles, or
// double-double numbers whose exact products come either from the fused
// multiply-add instruction (a translation unit compiled for FMA) or from the
// dispatching double-double functions.
//
// Magnitudes: a double-double magnitude is (h, l) for h >= 0, else (-h, -l);
// magnitudes are ordered by high part first, then low part. A tolerance given
// as a double is the double-double number with low part 0.
//
// Everything here has internal linkage, so that a unit compiled for FMA and
// a unit compiled without it never share a copy of an inline function.
#ifndef ZOLMA_LUX_LUX_ARITH_H
#define ZOLMA_LUX_LUX_ARITH_H

#include <cmath>

#include "cpub/ddnum.h"
#include "cpub/ddnum_steps.h"

namespace luxk {
namespace {

// Doubles.
struct luxdbl {
  using V = double;
  static constexpr bool dd = false;
  static V zero() { return 0.0; }
  static V mk(double x) { return x; }
  static double dbl(V x) { return x; }
  static double lead(V x) { return x; }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V div(V a, V b) { return a / b; }
  static V neg(V a) { return -a; }
  static V inv(V a) { return 1.0 / a; }
  // a*b + c with a rounding after the product (no fusion).
  static V fma(V a, V b, V c) { return a * b + c; }
  // c - a*b.
  static V fms(V a, V b, V c) { return c - a * b; }
  static V mag(V a) { return std::fabs(a); }
  // Order of magnitudes (NaN compares false).
  static bool lt(V a, V b) { return a < b; }
  static bool ge(V a, V b) { return a >= b; }
  static bool ged(V a, double t) { return a >= t; }
  static bool ltd(V a, double t) { return a < t; }
  static bool gtd(V a, double t) { return a > t; }
  static bool iszero(V a) { return a == 0.0; }
  static bool isnan(V a) { return a != a; }
  // |a| as a double for the maxima kept in doubles.
  static double magd(V a) { return std::fabs(a); }
  // |a| >= t for a double tolerance, judged on the leading double.
  static bool passes(V a, double t) { return std::fabs(a) >= t; }
};

// Magnitude order and conversions shared by the double-double policies.
struct luxddbase {
  using V = ddnum;
  static constexpr bool dd = true;
  static V zero() { return ddnum{0.0, 0.0}; }
  static V mk(double x) { return ddnum{x, 0.0}; }
  static double dbl(V x) { return x.hi + x.lo; }
  static double lead(V x) { return x.hi; }
  static V neg(V a) { return ddnum{-a.hi, -a.lo}; }
  static V mag(V a) { return a.hi < 0.0 || (a.hi == 0.0 && a.lo < 0.0) ? neg(a) : a; }
  static bool lt(V a, V b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
  static bool ge(V a, V b) { return a.hi > b.hi || (a.hi == b.hi && a.lo >= b.lo); }
  static bool ged(V a, double t) { return a.hi > t || (a.hi == t && a.lo >= 0.0); }
  static bool ltd(V a, double t) { return !ged(a, t) && a.hi == a.hi; }
  static bool gtd(V a, double t) { return a.hi > t || (a.hi == t && a.lo > 0.0); }
  static bool iszero(V a) { return a.hi == 0.0 && a.lo == 0.0; }
  static bool isnan(V a) { return a.hi != a.hi; }
  static double magd(V a) { return std::fabs(a.hi + a.lo); }
  static bool passes(V a, double t) { return std::fabs(a.hi) >= t; }
};

// Double-double through the dispatching functions (any processor).
struct luxddcall : luxddbase {
  static V add(V a, V b)
  {
    V r;
    ddnum_add(&r, &a, &b);
    return r;
  }
  static V sub(V a, V b)
  {
    V r;
    ddnum_sub(&r, &a, &b);
    return r;
  }
  static V mul(V a, V b)
  {
    V r;
    ddnum_mul(&r, &a, &b);
    return r;
  }
  static V div(V a, V b)
  {
    V r;
    ddnum_div(&r, &a, &b);
    return r;
  }
  static V inv(V a) { return div(mk(1.0), a); }
  static V fma(V a, V b, V c)
  {
    V r;
    ddnum_fma(&r, &a, &b, &c);
    return r;
  }
  static V fms(V a, V b, V c) { return fma(neg(a), b, c); }
};

// Double-double with the steps inlined over an exact-product type P.
template <class P>
struct luxddinline : luxddbase {
  static V add(V a, V b)
  {
    V r;
    ddnum_steps::add<P>(&r, &a, &b);
    return r;
  }
  static V sub(V a, V b)
  {
    V r;
    ddnum_steps::sub<P>(&r, &a, &b);
    return r;
  }
  static V mul(V a, V b)
  {
    V r;
    ddnum_steps::mul<P>(&r, &a, &b);
    return r;
  }
  static V div(V a, V b)
  {
    V r;
    ddnum_steps::div<P>(&r, &a, &b);
    return r;
  }
  static V inv(V a) { return div(mk(1.0), a); }
  static V fma(V a, V b, V c)
  {
    V r;
    ddnum_steps::fma<P>(&r, &a, &b, &c);
    return r;
  }
  static V fms(V a, V b, V c) { return fma(neg(a), b, c); }
};

}  // namespace
}  // namespace luxk

#endif
