// The numeric routines and random generators of the mixed-integer
// optimizer (mioutil.h). The summations run in plain index order with one
// accumulator so that their results are the same bit for bit on every run.
#include "cmio/include/mioutil.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// -1, 0 or +1; 0 for a NaN.
double signof(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

template <class T>
void sparseclear(const int32_t *indices, T *values, int32_t n)
{
  for (int32_t k = 0; k < n; ++k) values[indices[k]] = T(0);
}

}  // namespace

// Gives the distance to the nearest integer, so the result lies in [0, 0.5] and the sign does not
// matter: 2.75 and -2.75 both give 0.25.
double ZLMI_fracpart(double x)
{
  const double a = std::fabs(x);
  const double f = a - std::floor(a);
  return std::fmin(f, 1.0 - f);
}

// Halves go up, so 2.5 becomes 3 and -2.5 becomes -2.
bool ZLMI_roundtoint64(double x, int64_t *out)
{
  // The limit is 2^63. Written as a negated test it also rejects NaN, and *out stays untouched on
  // failure.
  if (!(std::fabs(x) < 9223372036854775808.0)) return false;
  *out = static_cast<int64_t>(std::floor(x + 0.5));
  return true;
}

bool ZLMI_isclose(double a, double b, double relative, double absolute)
{
  return std::fabs(a - b) < std::fmax(absolute, relative * std::fmax(std::fabs(a), std::fabs(b)));
}

uint32_t ZLMI_rand_lcg(uint32_t *state)
{
  *state = 1103515245u * *state + 12345u;
  // The result comes from the upper 16 bits and lies in 0..32765; a state of 1 yields 16838.
  return (*state >> 16) % 32766u;
}

// A zero state stays zero, so seeds must be nonzero to get a varying sequence. The state 1 leads
// to 270369.
uint32_t ZLMI_rand_next(uint32_t state)
{
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// With a nonzero state the result is above 0 and can be exactly 1.0, so scaling it to an index
// needs a guard at the top end.
double ZLMI_rand_uniform(uint32_t *state)
{
  *state = ZLMI_rand_next(*state);
  return *state / 4294967295.0;
}

uint64_t ZLMI_rand_next64(uint64_t *state)
{
  uint64_t s = *state;
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  *state = s;
  // The multiplied value is only the output; the stored state is the plain s, and zero again maps
  // to zero.
  return s * 0x2545F4914F6CDD1DULL;
}

void ZLMI_shuffle(int32_t *array, int32_t n, uint32_t seed)
{
  const uint32_t un = static_cast<uint32_t>(n);
  for (int32_t i = 0; i < n; ++i) {
    seed = ZLMI_rand_next(seed);
    // The partner comes from the whole array, not just the rest, and the same seed gives the same
    // permutation.
    std::swap(array[i], array[seed % un]);
  }
}

double ZLMI_ext_mul(double a, double b)
{
  if (std::isfinite(a) && std::isfinite(b)) return a * b;
  // Only the signs count once an operand is infinite: -2 times inf is -1 * 1 * inf = -inf.
  return signof(a) * signof(b) * inf;
}

double ZLMI_ext_add(double a, double b)
{
  double s = 0.0;
  if (std::isinf(a)) s += signof(a);
  if (std::isinf(b)) s += signof(b);
  if (s != 0.0) return signof(s) * inf;
  return a + b;
}

// Solves a x + b y = c for coprime a and b. The loop may end with r = -1, and scaling by c * r
// still fits because r * r = 1. For a = 3, b = 5, c = 2 it ends with u = 2, v = -1, r = 1, giving
// x = 4 and y = -2.
void ZLMI_bezout(int64_t a, int64_t b, int64_t c, int64_t *x, int64_t *y)
{
  // Invariant: r = u a + v b for both rows (r, u, v) and (rn, un, vn).
  int64_t r = a, u = 1, v = 0;
  int64_t rn = b, un = 0, vn = 1;
  while (rn != 0) {
    const int64_t q = r / rn;
    int64_t t = r - q * rn;
    r = rn;
    rn = t;
    t = u - q * un;
    u = un;
    un = t;
    t = v - q * vn;
    v = vn;
    vn = t;
  }
  // Products wrap rather than overflow; with g = 1 and a solvable c they are
  // exact.
  const uint64_t cg = static_cast<uint64_t>(c) * static_cast<uint64_t>(r);
  *x = static_cast<int64_t>(static_cast<uint64_t>(u) * cg);
  *y = static_cast<int64_t>(static_cast<uint64_t>(v) * cg);
}

// The shifts fold the high half into the low half, which multiplication alone cannot do. Every
// step is invertible modulo 2^64, so distinct inputs keep distinct hashes; 0 maps to 0.
uint64_t ZLMI_hashmix64(uint64_t x)
{
  x ^= x >> 32;
  x *= 0x5555555555555555ULL;
  return (x ^ (x >> 32)) * 0xf04eea4971d605c7ULL;
}

uint32_t ZLMI_hashmix32(uint32_t x)
{
  x ^= x >> 16;
  x *= 0x55555555u;
  return (x ^ (x >> 16)) * 0xcc0f8e27u;
}

void ZLMI_sparse_clearint(const int32_t *indices, int32_t *values, int32_t n)
{
  sparseclear(indices, values, n);
}

// Touches just the listed positions of a dense array, so the cost follows n and not the array
// length. Repeated indices do no harm.
void ZLMI_sparse_clear(const int32_t *indices, double *values, int32_t n)
{
  sparseclear(indices, values, n);
}

void ZLMI_sparse_clear(const int32_t *indices, int64_t *values, int32_t n)
{
  sparseclear(indices, values, n);
}

void ZLMI_iota(int32_t *array, int32_t n, int64_t *work)
{
  for (int32_t i = 0; i < n; ++i) array[i] = i;
  *work += n;
}

double ZLMI_maxabs(const double *values, int32_t n)
{
  double m = 0.0;
  // fmax passes over a NaN operand, so NaN entries do not show in the result; an empty array gives
  // 0.
  for (int32_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(values[i]));
  return m;
}

double ZLMI_dot(const double *a, const double *b, int32_t n)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

double ZLMI_sparse_dot(const double *dense, const double *values, const int32_t *indices, int32_t n)
{
  double s = 0.0;
  // The dense vector is read at indices[k], the sparse one at k itself.
  for (int32_t k = 0; k < n; ++k) s += dense[indices[k]] * values[k];
  return s;
}

void ZLMI_scalepow2(double *values, int32_t n, double x)
{
  int e = 0;
  // frexp writes x as m * 2^e with m in [0.5, 1). Dividing by 2^e changes only exponents, so no
  // mantissa bits are lost short of underflow. For x = 6, e is 3 and an entry 6 becomes 0.75.
  std::frexp(x, &e);
  for (int32_t i = 0; i < n; ++i) values[i] = std::ldexp(values[i], -e);
}

// Sixteen statuses fit one word. For n = 16 this gives 2 although packing fills only the first
// word.
int32_t ZLMI_basis_numwords(int32_t n) { return (n >> 4) + 1; }

// Stores status - 1 in two bits, lowest bits first, so only 1..4 survive a round trip. Statuses 1,
// 3, 2 pack to 0 + (2 << 2) + (1 << 4) = 24, and unused bits of the last word are zero.
template <class S>
void ZLMI_basis_pack(const S *statuses, uint32_t *words, int32_t n)
{
  for (int32_t w = 0; 16 * w < n; ++w) {
    uint32_t word = 0;
    for (int32_t k = 0; k < 16 && 16 * w + k < n; ++k)
      word |= (static_cast<uint32_t>(statuses[16 * w + k] - 1) & 3u) << (2 * k);
    words[w] = word;
  }
}

template <class S>
void ZLMI_basis_unpack(const uint32_t *words, S *statuses, int32_t n)
{
  for (int32_t i = 0; i < n; ++i)
    statuses[i] = static_cast<S>(((words[i >> 4] >> (2 * (i & 15))) & 3u) + 1);
}

// The template bodies live here, so a further status type needs its own instantiation lines.
template void ZLMI_basis_pack<int32_t>(const int32_t *, uint32_t *, int32_t);
template void ZLMI_basis_pack<uint8_t>(const uint8_t *, uint32_t *, int32_t);
template void ZLMI_basis_unpack<int32_t>(const uint32_t *, int32_t *, int32_t);
template void ZLMI_basis_unpack<uint8_t>(const uint32_t *, uint8_t *, int32_t);
