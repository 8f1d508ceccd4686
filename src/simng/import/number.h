// The two number types of the simplex engine: R64 (double) and R128
// (double-double, about 106 bits). Problem data stay double; iterates,
// steps, pivots and the objective take the engine's number type. R128
// carries a ddnum and offers the ordinary operators, so the algorithms are
// written once over R and instantiated for both.
//
// Comparisons of an R128 value order by the high part, ties by the low part;
// tov() gives the value rounded to double (the sum of the two parts).
#ifndef ZOLMA_SIMNG_IMPORT_NUMBER_H
#define ZOLMA_SIMNG_IMPORT_NUMBER_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "cpub/ddnum.h"

using R64 = double;

struct R128 {
  ddnum v{0.0, 0.0};

  R128() = default;
  R128(double d) : v{d, 0.0} {}  // NOLINT: doubles enter freely
  explicit R128(ddnum d) : v(d) {}

  R128 &operator+=(const R128 &b)
  {
    ddnum_add(&v, &v, &b.v);
    return *this;
  }
  R128 &operator-=(const R128 &b)
  {
    ddnum_sub(&v, &v, &b.v);
    return *this;
  }
  R128 &operator*=(const R128 &b)
  {
    ddnum_mul(&v, &v, &b.v);
    return *this;
  }
  R128 &operator/=(const R128 &b)
  {
    ddnum_div(&v, &v, &b.v);
    return *this;
  }
};

inline R128 operator+(R128 a, const R128 &b) { return a += b; }
inline R128 operator-(R128 a, const R128 &b) { return a -= b; }
inline R128 operator*(R128 a, const R128 &b) { return a *= b; }
inline R128 operator/(R128 a, const R128 &b) { return a /= b; }
inline R128 operator-(const R128 &a) { return R128(ddnum{-a.v.hi, -a.v.lo}); }
inline bool operator<(const R128 &a, const R128 &b)
{
  return a.v.hi < b.v.hi || (a.v.hi == b.v.hi && a.v.lo < b.v.lo);
}
inline bool operator>(const R128 &a, const R128 &b) { return b < a; }
inline bool operator<=(const R128 &a, const R128 &b) { return !(b < a); }
inline bool operator>=(const R128 &a, const R128 &b) { return !(a < b); }
inline bool operator==(const R128 &a, const R128 &b)
{
  return a.v.hi == b.v.hi && a.v.lo == b.v.lo;
}

inline double tov(double a) { return a; }
inline double tov(const R128 &a) { return a.v.hi + a.v.lo; }

// a·b + c; for R128 one exactly rounded double-double operation.
inline double fmadd(double a, double b, double c) { return a * b + c; }
inline R128 fmadd(const R128 &a, const R128 &b, const R128 &c)
{
  R128 r;
  ddnum_fma(&r.v, &a.v, &b.v, &c.v);
  return r;
}

// The value type the lux factor stores for an engine number type.
template <class R>
struct simlux_value;
template <>
struct simlux_value<R64> {
  using type = double;
};
template <>
struct simlux_value<R128> {
  using type = ddnum;
};

static_assert(sizeof(R128) == sizeof(ddnum), "an R128 array is read as a ddnum array");

// Guarded conversions of a 64-bit argument: to a 32-bit integer, and to a
// two-valued enumeration (0 or 1); out of range is the standard domain
// error.
inline int32_t sim_int32_from(int64_t v)
{
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw std::domain_error(R"(src\simng\import\number: Integer convertion failed)");
  return static_cast<int32_t>(v);
}

inline int32_t sim_enum2_from(int64_t v)
{
  if (v != 0 && v != 1)
    throw std::domain_error(R"(src\simng\import\number: Enum convertion failed)");
  return static_cast<int32_t>(v);
}

#endif
