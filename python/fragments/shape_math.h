// Folds and strides over runs of array elements, shared by the shape and
// index-map kernel families. Every fold takes its start value, combines the
// elements a[first] .. a[end-1] in increasing position in the width of the
// start value's type (int32 wraps, int64 widens each element with its sign),
// and returns the start value unchanged for an empty run. The run is checked
// against the array before anything is read.
#pragma once

#include "frame.h"

namespace fragments {

template <class T, class Array>
T product_range(T acc, const Array& a, std::int64_t first, std::int64_t end)
{
    a.need(first, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        acc = acc * a[k];
    }
    return acc;
}

template <class T, class Array>
T sum_range(T acc, const Array& a, std::int64_t first, std::int64_t end)
{
    a.need(first, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        acc = acc + a[k];
    }
    return acc;
}

// The largest of acc and the run (signed comparison).
template <class T, class Array>
T max_range(T acc, const Array& a, std::int64_t first, std::int64_t end)
{
    a.need(first, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        acc = std::max<T>(acc, a[k]);
    }
    return acc;
}

// Row-major strides: strides[k] = shape[k+1] * strides[k+1] for k = n-2
// down to 0, in the width of the strides array. strides[n-1] is the caller's
// and only read; shape[0] is never read.
template <class Shape, class Strides>
void strides_from_last(std::int32_t n, Shape shape, Strides strides)
{
    if (n < 2) {
        return;
    }
    shape.need(1, n - 1);
    strides.need(n);
    for (std::int32_t k = n - 2; k >= 0; --k) {
        strides[k] = shape[k + 1] * strides[k + 1];
    }
}

// factor * (last[0] - first[0]) * ... * (last[n-1] - first[n-1]) in 32
// bits: with factor 1, the element count of the box first <= index < last.
template <class First, class Last>
std::int32_t box_product(std::int32_t factor, const First& first, const Last& last, std::int32_t n)
{
    first.need(n);
    last.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        factor = factor * (last[k] - first[k]);
    }
    return factor;
}

// True when flag is true and a[0] < a[1] < ... < a[n-1]; stops reading at
// the first pair out of order.
template <class Array>
bool strictly_ascending(bool flag, const Array& a, std::int64_t n)
{
    if (!flag || n < 2) {
        return flag;
    }
    a.need(n);
    for (std::int64_t t = 1; t < n; ++t) {
        if (!(a[t - 1] < a[t])) {
            return false;
        }
    }
    return true;
}

}  // namespace fragments
