// Small utilities over index lists, extents and element starts: the size of
// the merge of two ascending index lists, 64-bit products of runs of
// extents on wi32 (each extent sign-extended, products wrapping), element
// starts for elements of equal term counts, and the copy of a shape. Ranges
// are checked before use.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// start plus the size of the merge of the ascending lists A (na entries at
// wi64[apos]) and B (nb at wi64[bpos]): equal values of the two lists pair
// up and count once; repeats inside one list each count.
std::int32_t merged_size(std::int32_t na, std::int32_t nb, std::int32_t start, std::int32_t apos, std::int32_t bpos,
                         wi64_in wi64)
{
    if (na <= 0 || nb <= 0) {
        return start + na + nb;
    }
    wi64.need(apos, na);
    wi64.need(bpos, nb);
    std::int64_t i = 0;
    std::int64_t j = 0;
    std::int32_t c = start;
    while (i < na && j < nb) {
        c = c + 1;
        const std::int64_t a = wi64[apos + i];
        const std::int64_t b = wi64[bpos + j];
        i += a <= b ? 1 : 0;
        j += b <= a ? 1 : 0;
    }
    return c + static_cast<std::int32_t>((na - i) + (nb - j));
}

// start times the n extents from wi32[pos].
std::int64_t product(std::int64_t start, const wi32_in& wi32, std::int64_t pos, std::int64_t n)
{
    if (n <= 0) {
        return start;
    }
    wi32.need(pos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        start = start * wi32[pos + k];
    }
    return start;
}

std::int64_t product_of_count(std::int32_t n, std::int32_t pos, std::int64_t start, wi32_in wi32)
{
    return product(start, wi32, pos, n);
}

// The (end - begin) extents from pos: begin does not move the range.
std::int64_t product_of_span(std::int32_t end, std::int32_t begin, std::int64_t start, std::int32_t pos,
                             wi32_in wi32)
{
    return product(start, wi32, pos, std::int64_t{end} - begin);
}

std::int64_t product_of_span_reordered(std::int64_t start, std::int32_t end, std::int32_t begin, std::int32_t pos,
                                       wi32_in wi32)
{
    return product_of_span(end, begin, start, pos, wi32);
}

// The last k of the n extents from pos.
std::int64_t product_of_last(std::int64_t start, std::int32_t n, std::int32_t k, std::int32_t pos, wi32_in wi32)
{
    return product(start, wi32, std::int64_t{pos} + n - k, k);
}

// ri32[pos + k] = k per (32-bit) for k = 1 .. n; entry pos is the caller's.
void equal_element_starts(std::int64_t per_element, ri32_out ri32, std::int32_t n, std::int32_t pos)
{
    const auto per = static_cast<std::int32_t>(per_element);
    ri32.need(std::int64_t{pos} + 1, n);
    for (std::int64_t k = 1; k <= n; ++k) {
        ri32[pos + k] = static_cast<std::int32_t>(k) * per;
    }
}

// rshape[k] = shape[k] for every entry of rshape.
void copy_shape(out_i32<"rshape"> rshape, in_i32<"shape"> shape)
{
    shape.need(rshape.size());
    for (std::int64_t k = 0; k < rshape.size(); ++k) {
        rshape[k] = shape[k];
    }
}

const kernel_entry table[] = {
    {method<merged_size>, {513}},
    {method<product_of_count>, {512}},
    {method<copy_shape>, {507}},
    {method<equal_element_starts>, {506}},
    {method<product_of_span>, {502}},
    {method<product_of_last>, {500}},
    {method<product_of_span_reordered>, {499}},
};

}  // namespace

const kernel_family extent_utility_kernels{table};

}  // namespace fragments
