// Integer vector kernels. The generic bodies are written once below as
// templates over the element type (and, where it matters, the count or index
// type) and instantiated per width by the named kernels of ivec.h. The loops
// are plain loops over contiguous memory that the compiler vectorizes; fills
// and copies go through block fill and block copy. Nothing here allocates.
#include "cpub/ivec.h"

#include "cpub/sysenv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

template <class T>
void zero(int64_t n, T *x)
{
  if (n > 0) std::memset(x, 0, static_cast<size_t>(n) * sizeof(T));
}

template <class T>
void fill(int64_t n, T value, T *x)
{
  for (int64_t i = 0; i < n; ++i) x[i] = value;
}

template <class T>
void copy(int64_t n, const T *src, T *dst)
{
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(T));
}

template <class T>
void move(int64_t n, const T *src, T *dst)
{
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(T));
}

// Overlap is allowed: each y[i] is updated in turn from the first.
template <class T>
void add(int64_t n, const T *x, T *y)
{
  for (int64_t i = 0; i < n; ++i) y[i] += x[i];
}

template <class T, class I, class C>
void addindexed(C n, T delta, T *x, const I *idx)
{
  for (C k = 0; k < n; ++k) x[idx[k]] += delta;
}

template <class T, class I, class C>
void scatter(C n, T value, T *x, const I *idx)
{
  for (C k = 0; k < n; ++k) x[idx[k]] = value;
}

// Sum with the wrap-around of the result type R (accumulated unsigned so that
// overflow is defined).
template <class R, class T, class C>
R sum(C n, const T *x)
{
  using U = std::make_unsigned_t<R>;
  U s = 0;
  for (C i = 0; i < n; ++i) s += static_cast<U>(static_cast<R>(x[i]));
  return static_cast<R>(s);
}

template <class R, class T, class I, class C>
R sumindexed(C n, const T *x, const I *idx)
{
  using U = std::make_unsigned_t<R>;
  U s = 0;
  for (C k = 0; k < n; ++k) s += static_cast<U>(static_cast<R>(x[idx[k]]));
  return static_cast<R>(s);
}

template <class T, class C>
T largest(C n, const T *x)
{
  if (n <= 0) return 0;
  return *std::max_element(x, x + n);
}

template <class T, class C>
T smallest(C n, const T *x)
{
  if (n <= 0) return 0;
  return *std::min_element(x, x + n);
}

template <class T>
int32_t find(int32_t n, T value, const T *x)
{
  if (n <= 0) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (x[i] == value) return i;
  return n;
}

template <class R, class T>
void cumsum(int64_t n, const T *x, R *out)
{
  using U = std::make_unsigned_t<R>;
  if (n <= 0) return;
  U s = 0;
  out[0] = 0;
  for (int64_t k = 1; k < n; ++k) {
    s += static_cast<U>(static_cast<R>(x[k - 1]));
    out[k] = static_cast<R>(s);
  }
}

template <class T, class I>
void swap(I i, I j, T *x)
{
  T t = x[i];
  x[i] = x[j];
  x[j] = t;
}

// work[i] = x[perm[i]], then x = work; work must not overlap x.
template <class T, class P, class C>
void gather(C n, T *x, const P *perm, T *work)
{
  if (n <= 0) return;
  for (C i = 0; i < n; ++i) work[i] = x[perm[i]];
  copy<T>(n, work, x);
}

template <class T, class P, class C>
void scatterperm(C n, const T *src, const P *perm, T *dst)
{
  for (C i = 0; i < n; ++i) dst[perm[i]] = src[i];
}

// Smallest k with 2^k >= a, by doubling (0 for a <= 1, -1 for a < 0).
template <class T>
int32_t log2ceil(T a)
{
  if (a < 0) return -1;
  uint64_t b = 1;
  int32_t k = 0;
  while (b < static_cast<uint64_t>(a)) {
    b <<= 1;
    ++k;
  }
  return k;
}

template <class T>
T pow2(int32_t n)
{
  T p = 1;
  if (n <= 0) return p;
  for (; n >= 8; n -= 8) p <<= 8;
  for (; n > 0; --n) p <<= 1;
  return p;
}

}  // namespace

int64_t ivec_clampneg(int64_t a) { return a < 0 ? -1 : a; }
int32_t ivec_log2ceil32(int32_t a) { return log2ceil(a); }
int32_t ivec_log2ceil64(int64_t a) { return log2ceil(a); }

int32_t ivec_sqrtceil(int64_t a)
{
  return static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(a))));
}

// Newton's integer iteration r <- (r + a/r)/2 from r = a, stopped when a step
// no longer lowers r; the candidate is the root when its square is a.
int32_t ivec_isqrtexact(int64_t a)
{
  if (a < 0) return -1;
  if (a < 2) return static_cast<int32_t>(a);
  uint64_t ua = static_cast<uint64_t>(a);
  uint64_t r = ua;
  for (;;) {
    uint64_t s = (r + ua / r) / 2;
    if (s >= r) break;
    r = s;
  }
  if (r * r != ua || r > INT32_MAX) return -1;
  return static_cast<int32_t>(r);
}

int32_t ivec_pow2(int32_t n) { return pow2<int32_t>(n); }
int64_t ivec_pow2_64(int32_t n) { return pow2<int64_t>(n); }

void ivec_fillbytes(int64_t n, int32_t value, void *bytes)
{
  if (n > 0) std::memset(bytes, value & 0xff, static_cast<size_t>(n));
}

void ivec_zerobytes(int64_t n, void *bytes) { zero(n, static_cast<char *>(bytes)); }

void ivec_scatterbyte(int64_t n, int32_t value, int8_t *bytes, const int32_t *idx)
{
  scatter(n, static_cast<int8_t>(value), bytes, idx);
}

void ivec_zerobytesindexed(int64_t n, int8_t *bytes, const int32_t *idx)
{
  scatter(n, int8_t{0}, bytes, idx);
}

int32_t ivec_sum8(int64_t n, const int8_t *x) { return sum<int32_t>(n, x); }

void ivec_zero32(int64_t n, int32_t *x) { zero(n, x); }
void ivec_fill32(int64_t n, int32_t value, int32_t *x) { fill(n, value, x); }
void ivec_fill32b(int64_t n, int32_t value, int32_t *x) { fill(n, value, x); }
void ivec_copy32(int64_t n, const int32_t *src, int32_t *dst) { copy(n, src, dst); }
void ivec_add32(int64_t n, const int32_t *x, int32_t *y) { add(n, x, y); }

void ivec_incr32(int64_t n, int32_t *x)
{
  for (int64_t i = 0; i < n; ++i) ++x[i];
}

void ivec_incrindexed32(int32_t n, int32_t *x, const int32_t *idx) { addindexed(n, 1, x, idx); }
void ivec_decrindexed32(int32_t n, int32_t *x, const int32_t *idx) { addindexed(n, -1, x, idx); }

void ivec_countindexed32(int64_t n, int32_t *counts, const int32_t *idx)
{
  addindexed(n, 1, counts, idx);
}

void ivec_scatter32(int64_t n, int32_t value, int32_t *x, const int32_t *idx)
{
  scatter(n, value, x, idx);
}

void ivec_scatter32i(int32_t n, int32_t value, int32_t *x, const int32_t *idx)
{
  scatter(n, value, x, idx);
}

void ivec_zeroindexed32(int64_t n, int32_t *x, const int32_t *idx) { scatter(n, 0, x, idx); }
int32_t ivec_sum32(int64_t n, const int32_t *x) { return sum<int32_t>(n, x); }
int32_t ivec_sum32i(int32_t n, const int32_t *x) { return sum<int32_t>(n, x); }
int64_t ivec_sum32to64(int64_t n, const int32_t *x) { return sum<int64_t>(n, x); }

int32_t ivec_sumindexed32(int32_t n, const int32_t *x, const int32_t *idx)
{
  return sumindexed<int32_t>(n, x, idx);
}

int32_t ivec_max32(int64_t n, const int32_t *x) { return largest(n, x); }
int32_t ivec_min32(int64_t n, const int32_t *x) { return smallest(n, x); }
int32_t ivec_max32i(int32_t n, const int32_t *x) { return largest(n, x); }
int32_t ivec_find32(int32_t n, int32_t value, const int32_t *x) { return find(n, value, x); }
void ivec_cumsum32(int64_t n, const int32_t *x, int32_t *out) { cumsum(n, x, out); }
void ivec_cumsum32to64(int64_t n, const int32_t *x, int64_t *out) { cumsum(n, x, out); }
void ivec_swap32(int64_t i, int64_t j, int32_t *x) { swap(i, j, x); }
void ivec_swap32i(int32_t i, int32_t j, int32_t *x) { swap(i, j, x); }

void ivec_permute32(int32_t n, int32_t *x, const int32_t *perm, int32_t *work)
{
  gather(n, x, perm, work);
}

void ivec_permute32by64(int64_t n, int32_t *x, const int64_t *perm, int32_t *work)
{
  gather(n, x, perm, work);
}

void ivec_scatterperm32(int32_t n, const int32_t *src, const int32_t *perm, int32_t *dst)
{
  scatterperm(n, src, perm, dst);
}

void ivec_sort32(int32_t n, int32_t *x)
{
  if (n > 1) std::sort(x, x + n);
}

int ivec_cmp32(const void *a, const void *b)
{
  int32_t u = *static_cast<const int32_t *>(a);
  int32_t v = *static_cast<const int32_t *>(b);
  return (u > v) - (u < v);
}

int64_t ivec_sortunique32(int32_t n, int32_t *x)
{
  if (n <= 0) return 0;
  ivec_sort32(n, x);
  return std::unique(x, x + n) - x;
}

void ivec_buildbuckets32(int32_t n, int32_t maxkey, const int32_t *keys, int32_t *head,
                         int32_t *next)
{
  if (maxkey >= 0) fill(int64_t{maxkey} + 1, n, head);
  for (int32_t i = 0; i < n; ++i) {
    int32_t key = keys[i];
    if (key > maxkey) continue;
    next[i] = head[key];
    head[key] = i;
  }
}

void ivec_zero64(int64_t n, int64_t *x) { zero(n, x); }
void ivec_fill64(int64_t n, int64_t value, int64_t *x) { fill(n, value, x); }
void ivec_fill64b(int64_t n, int64_t value, int64_t *x) { fill(n, value, x); }
void ivec_copy64(int64_t n, const int64_t *src, int64_t *dst) { copy(n, src, dst); }
void ivec_move64(int64_t n, const int64_t *src, int64_t *dst) { move(n, src, dst); }

void ivec_incrindexed64(int32_t n, int64_t *x, const int32_t *idx)
{
  addindexed(n, int64_t{1}, x, idx);
}

void ivec_countindexed64(int64_t n, int64_t *counts, const int64_t *idx)
{
  addindexed(n, int64_t{1}, counts, idx);
}

int64_t ivec_sum64(int64_t n, const int64_t *x) { return sum<int64_t>(n, x); }
int64_t ivec_max64(int64_t n, const int64_t *x) { return largest(n, x); }
int64_t ivec_min64(int64_t n, const int64_t *x) { return smallest(n, x); }
int32_t ivec_find64(int32_t n, int64_t value, const int64_t *x) { return find(n, value, x); }

void ivec_permute64(int32_t n, int64_t *x, const int32_t *perm, int64_t *work)
{
  gather(n, x, perm, work);
}

void ivec_permute64by64(int64_t n, int64_t *x, const int64_t *perm, int64_t *work)
{
  gather(n, x, perm, work);
}

void stkbuf_gather64(int32_t n, int64_t *x, const int32_t *perm, int64_t *work)
{
  gather(n, x, perm, work);
}

void stkbuf_copy64(int64_t n, const int64_t *src, int64_t *dst) { move(n, src, dst); }
void pqueue_swap(int32_t i, int32_t j, int64_t *x) { swap(i, j, x); }

// Grouping by 8-byte keys: a most-significant-byte-first radix distribution.
// Lists of items are chained through next (ending in n); a bucket table of
// 256 heads distributes one list by one key byte, and the resulting lists wait
// on a stack until they are distributed further or closed as a group.
namespace {

struct groupwork {
  sysenvt *env;
  int32_t n;
  const uint8_t *keys;
  int32_t *heads;
  int32_t *next;
  int32_t *remaining;  // key bytes still to compare, per item
  int32_t *stack;      // heads of the lists waiting to be processed
  int32_t depth;       // entries on the stack
  int32_t ngroups;
  int32_t bucket[256];
  int32_t used[256];  // buckets filled in this pass, in order of first use
  int32_t numused;
};

void put_in_bucket(groupwork &g, int32_t item, int byte)
{
  if (g.bucket[byte] == g.n) g.used[g.numused++] = byte;
  g.next[item] = g.bucket[byte];
  g.bucket[byte] = item;
}

// Pushes the lists of the used buckets in order of first use and empties them.
void push_used_buckets(groupwork &g)
{
  for (int32_t u = 0; u < g.numused; ++u) {
    int byte = g.used[u];
    g.stack[g.depth++] = g.bucket[byte];
    g.bucket[byte] = g.n;
  }
  g.numused = 0;
}

int32_t significant_length(const uint8_t *key)
{
  for (int32_t b = 7; b >= 0; --b)
    if (key[b] != 0) return b + 1;
  return 0;
}

void distribute_list(groupwork &g, int32_t first)
{
  for (int32_t j = first; j != g.n;) {
    if (j < 0 || j >= g.n) sysenv_fatal(g.env, __FILE__, __LINE__, "j: %d", j);
    int32_t following = g.next[j];
    if (following < 0 || following > g.n)
      sysenv_fatal(g.env, __FILE__, __LINE__, "j: %d next: %d", j, following);
    int32_t len = --g.remaining[j];
    put_in_bucket(g, j, g.keys[8 * static_cast<int64_t>(j) + len]);
    j = following;
  }
  push_used_buckets(g);
}

}  // namespace

void ivec_groupbykey64(sysenvt *env, int32_t n, const void *keys, int32_t *ngroups,
                       int32_t *heads, int32_t *next, int32_t *work)
{
  *ngroups = 0;
  if (n <= 0) return;
  groupwork g{};
  g.env = env;
  g.n = n;
  g.keys = static_cast<const uint8_t *>(keys);
  g.heads = heads;
  g.next = next;
  g.remaining = work;
  g.stack = work + n;
  std::fill(g.bucket, g.bucket + 256, n);

  for (int32_t i = 0; i < n; ++i) {
    g.remaining[i] = significant_length(g.keys + 8 * static_cast<int64_t>(i));
    put_in_bucket(g, i, g.remaining[i]);
  }
  push_used_buckets(g);

  while (g.depth > 0) {
    int32_t i = g.stack[--g.depth];
    if (i < 0 || i >= n) sysenv_fatal(env, __FILE__, __LINE__, "i: %d", i);
    if (next[i] == n || g.remaining[i] == 0)
      heads[g.ngroups++] = i;
    else
      distribute_list(g, i);
  }
  *ngroups = g.ngroups;
}
