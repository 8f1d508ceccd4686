// The indexed binary heap of the mixed-integer optimizer, the heap sorts
// with their deterministic work counts, and the rational helpers that treat
// coefficients as fractions (granularity, integral scaling, best rational
// approximation with a bounded denominator, simplest fraction in a range).
//
// The heap keeps elements of any kind ordered by the caller's comparison
// (negative: the first argument comes first; the top compares smallest) and
// tells each element its heap position through a callback, so that an
// element can be removed from the middle in logarithmic time. Growth failure
// answers 1 (out of space) and leaves the heap as it was.
#ifndef ZOLMA_CMIO_ZLMIPQUEUE_H
#define ZOLMA_CMIO_ZLMIPQUEUE_H

#include <cstdint>
#include <utility>

using ZLMI_pqueue_compare_f = int32_t (*)(void *context, const void *a, const void *b);
using ZLMI_pqueue_setpos_f = void (*)(void *context, void *element, int64_t position);
using ZLMI_pqueue_getpos_f = int64_t (*)(void *context, const void *element);

struct ZLMI_pqueue {
  void **elements = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
  ZLMI_pqueue_compare_f compare = nullptr;
  ZLMI_pqueue_setpos_f setpos = nullptr;  // null: positions are not kept
  ZLMI_pqueue_getpos_f getpos = nullptr;
  void *comparecontext = nullptr, *setposcontext = nullptr, *getposcontext = nullptr;
};

// Makes an empty heap; 1 when out of space (*out stays null).
int32_t ZLMI_pqueue_create(ZLMI_pqueue_compare_f compare, void *comparecontext,
                           ZLMI_pqueue_setpos_f setpos, void *setposcontext,
                           ZLMI_pqueue_getpos_f getpos, void *getposcontext, ZLMI_pqueue **out);
// Frees the heap (not its elements) and nulls the pointer; null is ignored.
void ZLMI_pqueue_free(ZLMI_pqueue **q);
int32_t ZLMI_pqueue_insert(ZLMI_pqueue *q, void *element);
// The top element, null when the heap is empty.
void *ZLMI_pqueue_top(const ZLMI_pqueue *q);
// Takes the top element out (its position becomes -1); null when empty.
void *ZLMI_pqueue_pop(ZLMI_pqueue *q);
// Takes the element (found through the get-position callback) out: it moves
// to the top, every parent on the way one level down, and is popped (its
// position becomes -1). Answers the element.
void *ZLMI_pqueue_remove(ZLMI_pqueue *q, void *element);
void *ZLMI_pqueue_getelement(const ZLMI_pqueue *q, int64_t position);
inline int64_t ZLMI_pqueue_count(const ZLMI_pqueue *q) { return q ? q->count : 0; }

// Heap sort: the heap's top is the element that compares smallest, and the
// extraction moves it to the back, so cmp(a, b) = a - b sorts descending.
// work grows by 2 per comparison of two children and per exchange.
template <class T, class Cmp>
void ZLMI_heapsort(T *a, int64_t n, Cmp cmp, int64_t *work)
{
  int64_t w = 0;
  const auto siftdown = [&](int64_t i, int64_t m) {
    for (;;) {
      const int64_t l = 2 * i + 1, r = l + 1;
      if (l >= m) return;
      int64_t c = l;
      if (r < m) {
        w += 2;
        if (cmp(a[r], a[l]) < 0) c = r;
      }
      if (cmp(a[i], a[c]) <= 0) return;
      std::swap(a[i], a[c]);
      w += 2;
      i = c;
    }
  };
  for (int64_t i = n / 2; i >= 0 && n > 1; --i) siftdown(i, n);
  for (int64_t m = n; m >= 2; --m) {
    std::swap(a[0], a[m - 1]);
    w += 2;
    siftdown(0, m - 1);
  }
  if (work) *work += w;
}

// Inserts value into the descending array a of count entries (room for one
// more); work grows by 4 per exchange.
template <class T>
void ZLMI_insertsorted_desc(T *a, int64_t count, T value, int64_t *work)
{
  int64_t i = count;
  a[i] = value;
  int64_t exchanges = 0;
  for (; i > 0 && a[i - 1] < a[i]; --i) {
    std::swap(a[i - 1], a[i]);
    ++exchanges;
  }
  if (exchanges > 0 && work) *work += 4 * exchanges;
}

// Sorts the index array idx[0..n) by key[idx[.]], ascending or descending,
// ties in no defined order; work as described for the heap sorts.
void ZLMI_sortidx_ascending(const double *key, int32_t *idx, int64_t n, int64_t *work);
void ZLMI_sortidx_descending(const double *key, int32_t *idx, int64_t n, int64_t *work);
void ZLMI_sortidx_int_ascending(const int32_t *key, int32_t *idx, int64_t n, int64_t *work);
void ZLMI_sortidx_int_descending(const int32_t *key, int32_t *idx, int64_t n, int64_t *work);

// The largest g such that every value is an integer multiple of g within
// the tolerance, tried at the scales 1/c, 1 and 2520 (c the smallest
// magnitude above 2^-52); 0 when none is found, n <= 0 or c is not above
// minmagnitude.
double ZLMI_granularity(const double *values, int64_t n, double tol, double minmagnitude);
// gcd of the scaled, rounded values divided by the scale; 0 when a scaled
// value is not within the tolerance of an integer or every value is 0.
double ZLMI_granularity_at(const double *values, int64_t n, double scale, double tol);
// The multiplier D/N that makes the values (those above the tolerance in
// magnitude) coprime integers: D the lcm of the denominators, N the gcd of
// the numerators of their rational approximations. 1 on success, 0 when an
// approximation fails or D exceeds maxden.
int32_t ZLMI_integralscale(const double *values, int64_t n, double *multiplier, double tol,
                           int64_t maxden);
// The continued-fraction approximation num/den of a with den <= maxden and
// an error of at most tol; 1 on success, 0 on failure.
int32_t ZLMI_ratapprox(double a, int64_t *num, int64_t *den, double tol, int64_t maxden);
// The simplest fraction between a and b (b = +inf allowed), a >= 0: both
// approximated first with (tol, maxapproxden), then the Stern-Brocot walk.
// 1 when the result's denominator is within maxden, else 0.
int32_t ZLMI_simplestfraction(double a, double b, int64_t *num, int64_t *den, int64_t maxden,
                              double tol, int64_t maxapproxden);

#endif
