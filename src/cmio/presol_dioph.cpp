// Integer arithmetic of the presolve's diophantine reduction.
#include "cmio/include/presol_dioph.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
__extension__ typedef __int128 wide;
}  // namespace

uint64_t ZLMI_gcd64(int64_t a, int64_t b)
{
  auto mag = [](int64_t v) {
    return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  };
  uint64_t u = mag(a), v = mag(b);
  if (u == 0) return v;
  if (v == 0) return u;
  // Common factors of two first, then subtraction of the odd parts.
  const int shift = std::countr_zero(u | v);
  u >>= std::countr_zero(u);
  do {
    v >>= std::countr_zero(v);
    if (u > v) {
      const uint64_t t = u;
      u = v;
      v = t;
    }
    v -= u;
  } while (v != 0);
  return u << shift;
}

bool ZLMI_toint64(double v, int64_t *out)
{
  const double r = std::nearbyint(v);
  if (!std::isfinite(v) || std::fabs(v - r) > 1e-15 || std::fabs(r) >= 9223372036854775808.0)
    return false;
  *out = static_cast<int64_t>(r);
  return true;
}

bool ZLMI_exteuclid(int64_t a, int64_t b, int64_t c, int64_t *p, int64_t *q)
{
  // Bezout coefficients s, t with a s + b t = 1 by the extended algorithm.
  wide r0 = a, r1 = b, s0 = 1, s1 = 0;
  while (r1 != 0) {
    const wide k = r0 / r1;
    const wide r2 = r0 - k * r1, s2 = s0 - k * s1;
    r0 = r1;
    r1 = r2;
    s0 = s1;
    s1 = s2;
  }
  if (r0 != 1 && r0 != -1) return false;
  if (r0 < 0) s0 = -s0;
  // p = s c reduced modulo |b|, q from the equation.
  const wide mb = b < 0 ? -static_cast<wide>(b) : b;
  wide pp = (s0 % mb) * (c % mb) % mb;
  if (pp < 0) pp += mb;
  const wide rest = static_cast<wide>(c) - static_cast<wide>(a) * pp;
  if (rest % b != 0) return false;
  const wide qq = rest / b;
  if (qq > INT64_MAX || qq < INT64_MIN) return false;
  *p = static_cast<int64_t>(pp);
  *q = static_cast<int64_t>(qq);
  return true;
}

bool ZLMI_denominator(double a, int64_t maxden, int64_t *den)
{
  if (!std::isfinite(a) || std::fabs(a) > 1e12) return false;
  auto near = [a](double d) {
    const double v = a * d;
    return std::fabs(v - std::nearbyint(v)) <= 1e-12 * std::max(1.0, std::fabs(v));
  };
  // Convergents h/k of a: k_{n+1} = q_n k_n + k_{n-1}.
  double x = std::fabs(a), k0 = 0.0, k1 = 1.0;
  for (int32_t step = 0; step < 64 && k1 <= static_cast<double>(maxden); ++step) {
    if (near(k1)) {
      *den = static_cast<int64_t>(k1);
      return true;
    }
    const double q = std::floor(x), r = x - q;
    if (r <= 0.0) return false;
    x = 1.0 / r;
    const double k2 = std::floor(x) * k1 + k0;
    k0 = k1;
    k1 = k2;
  }
  return false;
}
