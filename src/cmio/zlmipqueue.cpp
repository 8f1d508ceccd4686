// Indexed binary heap, index sorts and rational helpers of the
// mixed-integer optimizer (contracts in zlmipqueue.h).
#include "cmio/include/zlmipqueue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "cmio/include/mioutil.h"

namespace {

// Inverse of the child positions 2i + 1 and 2i + 2: both 5 and 6 give 2. The root gives -1, so
// callers test for a > 0 first.
int64_t parent(int64_t i) { return (i + 1) / 2 - 1; }

// Slot and reported position change together here, which is what lets ZLMI_pqueue_remove find an
// element through getpos. The setpos callback is optional.
void place(ZLMI_pqueue *q, int64_t i, void *e)
{
  q->elements[i] = e;
  if (q->setpos) q->setpos(q->setposcontext, e, i);
}

// Treats slot a as a hole: larger parents drop into it and e is written once at the end. Equal
// elements stop the climb, which saves moves.
void siftup(ZLMI_pqueue *q, int64_t a, void *e)
{
  while (a > 0) {
    const int64_t p = parent(a);
    if (q->compare(q->comparecontext, e, q->elements[p]) >= 0) break;
    place(q, a, q->elements[p]);
    a = p;
  }
  place(q, a, e);
}

// Moves the hole at a towards the leaves, pulling up the smaller child each time. count must
// already exclude the slot that e was taken from.
void siftdown(ZLMI_pqueue *q, int64_t a, void *e)
{
  for (;;) {
    const int64_t l = 2 * a + 1, r = l + 1;
    if (l >= q->count) break;
    int64_t c = l;
    if (r < q->count && q->compare(q->comparecontext, q->elements[r], q->elements[l]) < 0) c = r;
    if (q->compare(q->comparecontext, e, q->elements[c]) <= 0) break;
    place(q, a, q->elements[c]);
    a = c;
  }
  place(q, a, e);
}

// gcd64(0, b) gives b, so callers can start an accumulated divisor at 0. For 12 and 18 the pairs
// run (18, 12), (12, 6), (6, 0), giving 6.
uint64_t gcd64(uint64_t a, uint64_t b)
{
  while (b != 0) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Index heap sort; desc = false sorts ascending (the heap's top holds the
// largest key and goes to the back).
template <class K>
void sortidx(int32_t *idx, const K *key, int64_t n, int64_t *work, bool desc)
{
  int64_t w = 0;
  // before(a, b): a belongs nearer the top than b.
  const auto before = [&](int32_t a, int32_t b) {
    return desc ? key[a] < key[b] : key[a] > key[b];
  };
  // Sinks idx[i] within the first m entries until no child belongs above it; w counts the key
  // reads and index moves as work.
  const auto build = [&](int64_t i, int64_t m) {
    for (;;) {
      const int64_t l = 2 * i + 1, r = l + 1;
      if (l >= m) return;
      int64_t c = l;
      if (r < m) {
        w += 2;
        if (before(idx[r], idx[l])) c = r;
      }
      if (!before(idx[c], idx[i])) return;
      std::swap(idx[i], idx[c]);
      w += 2;
      i = c;
    }
  };
  // The same sinking step for the second phase, but work is charged per level visited, including
  // the last.
  const auto extract = [&](int64_t i, int64_t m) {
    for (;;) {
      const int64_t l = 2 * i + 1, r = l + 1;
      if (l >= m) {
        w += 2;
        return;
      }
      int64_t c = l;
      if (r < m) {
        w += 4;
        if (before(idx[r], idx[l])) c = r;
      } else {
        w += 2;
      }
      if (!before(idx[c], idx[i])) return;
      std::swap(idx[i], idx[c]);
      i = c;
    }
  };
  // Position n / 2 has no child and returns at once; the real work starts at n / 2 - 1, the last
  // parent.
  for (int64_t i = n / 2; i >= 0 && n > 1; --i) build(i, n);
  // Each round fixes the top at position m - 1 and repairs the heap over the rest. Keys {5, 2, 9}
  // sorted ascending turn idx {0, 1, 2} into {1, 0, 2}; the keys themselves never move. Equal keys
  // may end up in either order.
  for (int64_t m = n; m >= 2; --m) {
    std::swap(idx[0], idx[m - 1]);
    extract(0, m - 1);
  }
  if (work) *work += w;
}

// A product of two 64-bit values always fits in 128 bits, so fractions can be compared exactly by
// cross-multiplication.
__int128 cross(int64_t a, int64_t b) { return static_cast<__int128>(a) * b; }

}  // namespace

int32_t ZLMI_pqueue_create(ZLMI_pqueue_compare_f compare, void *comparecontext,
                           ZLMI_pqueue_setpos_f setpos, void *setposcontext,
                           ZLMI_pqueue_getpos_f getpos, void *getposcontext, ZLMI_pqueue **out)
{
  *out = nullptr;
  ZLMI_pqueue *q = new (std::nothrow) ZLMI_pqueue;
  if (!q) return 1;
  q->compare = compare;
  q->comparecontext = comparecontext;
  q->setpos = setpos;
  q->setposcontext = setposcontext;
  q->getpos = getpos;
  q->getposcontext = getposcontext;
  *out = q;
  return 0;
}

// Frees the pointer array, not the elements it points to, which remain the caller's. A null
// argument or an already freed queue is accepted.
void ZLMI_pqueue_free(ZLMI_pqueue **q)
{
  if (!q || !*q) return;
  std::free((*q)->elements);
  delete *q;
  *q = nullptr;
}

int32_t ZLMI_pqueue_insert(ZLMI_pqueue *q, void *element)
{
  if (q->count == q->capacity) {
    const int64_t cap = std::max<int64_t>(16, 2 * q->capacity);
    // The result goes to a separate pointer first: if realloc fails, the old array is still valid
    // and the queue unchanged. Capacity grows 16, 32, 64 and so on.
    void *grown = std::realloc(q->elements, static_cast<size_t>(cap) * sizeof(void *));
    if (!grown) return 1;
    q->elements = static_cast<void **>(grown);
    q->capacity = cap;
  }
  ++q->count;
  siftup(q, q->count - 1, element);
  return 0;
}

void *ZLMI_pqueue_top(const ZLMI_pqueue *q) { return q->count > 0 ? q->elements[0] : nullptr; }

void *ZLMI_pqueue_getelement(const ZLMI_pqueue *q, int64_t position)
{
  return position >= 0 && position < q->count ? q->elements[position] : nullptr;
}

void *ZLMI_pqueue_remove(ZLMI_pqueue *q, void *element)
{
  int64_t a = q->getpos(q->getposcontext, element);
  // The slot must really hold this element, so a position left from elsewhere gives null instead
  // of removing another one.
  if (a < 0 || a >= q->count || q->elements[a] != element) return nullptr;
  // Lifts the element to the root by pulling its ancestors down one level, without comparing, and
  // then removes it as a pop would. If it sat in the last slot, that slot now holds its former
  // parent, which is the entry sifted down below.
  while (a > 0) {
    const int64_t p = parent(a);
    place(q, a, q->elements[p]);
    a = p;
  }
  q->elements[0] = element;
  void *e = q->elements[--q->count];
  if (q->count > 0) siftdown(q, 0, e);
  if (q->setpos) q->setpos(q->setposcontext, element, -1);
  return element;
}

void *ZLMI_pqueue_pop(ZLMI_pqueue *q)
{
  if (q->count == 0) return nullptr;
  void *r = q->elements[0];
  void *e = q->elements[--q->count];
  if (q->count > 0) siftdown(q, 0, e);
  // Position -1 tells the owner that the element has left the queue.
  if (q->setpos) q->setpos(q->setposcontext, r, -1);
  return r;
}

void ZLMI_sortidx_ascending(const double *key, int32_t *idx, int64_t n, int64_t *work)
{
  sortidx(idx, key, n, work, false);
}

void ZLMI_sortidx_descending(const double *key, int32_t *idx, int64_t n, int64_t *work)
{
  sortidx(idx, key, n, work, true);
}

void ZLMI_sortidx_int_ascending(const int32_t *key, int32_t *idx, int64_t n, int64_t *work)
{
  sortidx(idx, key, n, work, false);
}

void ZLMI_sortidx_int_descending(const int32_t *key, int32_t *idx, int64_t n, int64_t *work)
{
  sortidx(idx, key, n, work, true);
}

// Scales the values to integers, takes their gcd and scales it back. For {0.5, 0.75} and scale
// 2520 the integers are 1260 and 1890, the gcd is 630 and the result 0.25. Returns 0 if some value
// is not integral within tol, and also if all round to zero.
double ZLMI_granularity_at(const double *values, int64_t n, double scale, double tol)
{
  uint64_t g = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double x = values[i] * scale;
    const double r = std::nearbyint(x);
    // Written as a negated comparison so that a NaN fails too.
    if (!(std::fabs(x - r) < tol)) return 0.0;
    int64_t k = std::numeric_limits<int64_t>::min();
    // Converting a double outside the 64-bit range is undefined, so such values keep the minimum
    // set above.
    if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) k = static_cast<int64_t>(r);
    // Negates in unsigned arithmetic, because the magnitude of the smallest int64_t does not fit
    // in int64_t.
    const uint64_t m = k < 0 ? 0 - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
    if (m != 0) g = gcd64(g, m);
  }
  return g == 0 ? 0.0 : static_cast<double>(g) / scale;
}

double ZLMI_granularity(const double *values, int64_t n, double tol, double minmagnitude)
{
  if (n <= 0) return 0.0;
  double c = std::numeric_limits<double>::infinity();
  for (int64_t i = 0; i < n; ++i) {
    const double a = std::fabs(values[i]);
    if (a > 2.220446049250313e-16) c = std::min(c, a);
  }
  if (!(c > minmagnitude) || std::isinf(c)) return 0.0;
  // The first scale that works wins. For {0.5, 0.75}, 1 / c = 2 fails on 1.5 and scale 1 fails on
  // 0.5, so 2520 decides.
  for (double scale : {1.0 / c, 1.0, 2520.0}) {
    const double g = ZLMI_granularity_at(values, n, scale, tol);
    if (g != 0.0) return g;
  }
  return 0.0;
}

// Expands a as a continued fraction: r / o is the current convergent, rprev / oprev the one
// before. For 0.75 it passes 0/1 and 1/1 and ends at 3/4. num and den are written only on success.
int32_t ZLMI_ratapprox(double a, int64_t *num, int64_t *den, double tol, int64_t maxden)
{
  if (!std::isfinite(a)) return 0;
  const double eps = std::min(tol, 1e-14);
  double d = std::floor(a);
  double r = d, o = 1.0, rprev = 1.0, oprev = 0.0;
  double h = a;
  double e = a - r / o;
  double s = e < 0 ? -1.0 : 1.0;
  // m is the error of r / o and l that of the neighbour one numerator step towards a. The
  // neighbour catches values just under an integer: slightly below 3 the floor is 2, but (2 + 1) /
  // 1 fits.
  double m = std::fabs(e), l = std::fabs(a - (r + s) / o);
  while (std::min(l, m) > eps) {
    h = 1.0 / (h - d);
    // The small addition keeps a quotient that rounding left just below an integer from being
    // floored one too low.
    d = std::floor(h + eps / 2);
    const double t = d * o + oprev;
    // Also stops when t is infinite or NaN, as after a division by zero above; the last convergent
    // is then judged against tol.
    if (!(t <= static_cast<double>(maxden))) break;
    const double u = d * r + rprev;
    rprev = r;
    oprev = o;
    r = u;
    o = t;
    e = a - r / o;
    s = e < 0 ? -1.0 : 1.0;
    m = std::fabs(e);
    l = std::fabs(a - (r + s) / o);
  }
  if (!(std::min(l, m) <= tol)) return 0;
  if (l <= m) r += s;
  int64_t p = 0, q = 0;
  if (!ZLMI_roundtoint64(r, &p) || !ZLMI_roundtoint64(o, &q)) return 0;
  *num = p;
  *den = q;
  return 1;
}

// Finds a multiplier D / N that makes the values integral, D being the lcm of the denominators and
// N the gcd of the numerators. For {1.5, 3} the fractions 3/2 and 3/1 give D = 2, N = 3, and 2/3
// turns them into 1 and 2. Values up to tol are ignored; with none left the multiplier is 1.
int32_t ZLMI_integralscale(const double *values, int64_t n, double *multiplier, double tol,
                           int64_t maxden)
{
  uint64_t N = 0;
  int64_t D = 1;
  for (int64_t i = 0; i < n; ++i) {
    const double v = std::fabs(values[i]);
    if (v <= tol) continue;
    int64_t p = 0, q = 0;
    if (!ZLMI_ratapprox(v, &p, &q, tol, maxden) || q <= 0) return 0;
    N = gcd64(N, static_cast<uint64_t>(std::llabs(p)));
    const __int128 lcm = cross(D, q) / static_cast<__int128>(gcd64(D, q));
    if (lcm > maxden) return 0;
    D = static_cast<int64_t>(lcm);
  }
  if (N == 0) {
    *multiplier = 1.0;
    return 1;
  }
  *multiplier = static_cast<double>(D) / static_cast<double>(N);
  return 1;
}

// Looks for the fraction with the smallest denominator in [a, b], where b may be infinite and is
// then kept as 1/0. For 12/5 and 13/5 the lower bound jumps to 2/1, the upper to 3/1, and their
// mediant 5/2 lies inside.
int32_t ZLMI_simplestfraction(double a, double b, int64_t *num, int64_t *den, int64_t maxden,
                              double tol, int64_t maxapproxden)
{
  int64_t pa = 0, qa = 0, pb = 1, qb = 0;
  if (!ZLMI_ratapprox(a, &pa, &qa, tol, maxapproxden)) return 0;
  if (!(b == std::numeric_limits<double>::infinity()) &&
      !ZLMI_ratapprox(b, &pb, &qb, tol, maxapproxden))
    return 0;
  // Negative ends and a > b are refused; the comparison also holds for 1/0, whose product with qa
  // stays positive.
  if (pa < 0 || qa <= 0 || pb < 0 || cross(pa, qb) > cross(pb, qa)) return 0;
  if (pa == pb && qa == qb) {
    *num = pa;
    *den = qa;
    return qa <= maxden;
  }
  // Stern-Brocot walk from the mediant of 0/1 and 1/0; a run of steps in
  // one direction is taken at once.
  int64_t pl = 0, ql = 1, pu = 1, qu = 0;
  for (;;) {
    const int64_t pm = pl + pu, qm = ql + qu;
    // Denominators only grow along the walk, so it ends here; num and den still receive the
    // rejected mediant.
    if (qm > maxden) {
      *num = pm;
      *den = qm;
      return 0;
    }
    if (cross(pm, qa) < cross(pa, qm)) {
      // Below a: raise the lower bound by k steps, the last still below a.
      const __int128 gap = cross(pa, ql) - cross(pl, qa), step = cross(pu, qa) - cross(pa, qu);
      const __int128 k = gap / step;
      // A zero remainder means the k-th step lands exactly on a, which belongs to the interval:
      // for a = 2 and b = 9/4, gap 2 and step 1 give 2/1.
      if (gap % step == 0) {
        *num = static_cast<int64_t>(pl + k * pu);
        *den = static_cast<int64_t>(ql + k * qu);
        return *den <= maxden;
      }
      pl = static_cast<int64_t>(pl + k * pu);
      ql = static_cast<int64_t>(ql + k * qu);
    } else if (cross(pm, qb) > cross(pb, qm)) {
      // Above b: lower the upper bound by k steps, the last still above b.
      const __int128 gap = cross(pu, qb) - cross(pb, qu), step = cross(pb, ql) - cross(pl, qb);
      const __int128 k = gap / step;
      if (gap % step == 0) {
        *num = static_cast<int64_t>(pu + k * pl);
        *den = static_cast<int64_t>(qu + k * ql);
        return *den <= maxden;
      }
      pu = static_cast<int64_t>(pu + k * pl);
      qu = static_cast<int64_t>(qu + k * ql);
    } else {
      *num = pm;
      *den = qm;
      return 1;
    }
  }
}
