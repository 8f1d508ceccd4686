// Small kernels over int32 ranges, mostly shapes on the work stack: element
// counts of a shape or of its trailing axes (products: 32-bit ones wrap,
// 64-bit ones multiply sign-extended extents), the largest entry of a range,
// a shape with one axis removed, copies from the work stack to the result
// stack, and the test that several operands share one shape. Factors are
// taken in increasing position order. Ranges are checked before use.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// init times wi32[shape + k] for first <= k < end, in the integer type I.
template <class I>
I product(I init, const wi32_in& wi32, std::int64_t shape, std::int64_t first, std::int64_t end)
{
    if (first >= end) {
        return init;
    }
    wi32.need(shape + first, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        init = init * static_cast<I>(wi32[shape + k]);
    }
    return init;
}

// dim[0] times wi32[pos + k] for k < n, in 32 bits, stored after every
// factor.
void scale_leading_extent(out_i32<"dim"> dim, std::int32_t pos, wi32_in wi32, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    dim.check_index(0);
    wi32.need(pos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        dim[0] = dim[0] * wi32[pos + k];
    }
}

// init times the extents after `axis` (the element stride of the axis when
// init is 1), in 64 bits.
std::int64_t trailing_product64(std::int64_t init, std::int32_t nd, std::int32_t shape, wi32_in wi32,
                                std::int32_t axis)
{
    return product<std::int64_t>(init, wi32, shape, std::int64_t{axis} + 1, nd);
}

std::int64_t trailing_product64_reordered(std::int64_t init, std::int32_t shape, wi32_in wi32, std::int32_t axis,
                                          std::int32_t nd)
{
    return trailing_product64(init, nd, shape, wi32, axis);
}

// init times the first n extents, in 64 bits.
std::int64_t leading_product64(std::int64_t init, std::int32_t shape, wi32_in wi32, std::int32_t n)
{
    return product<std::int64_t>(init, wi32, shape, 0, n);
}

// init times the extents after `axis`, in 32 bits.
std::int32_t trailing_product32(std::int32_t init, std::int32_t axis, std::int32_t nd, std::int32_t shape,
                                wi32_in wi32)
{
    return product<std::int32_t>(init, wi32, shape, std::int64_t{axis} + 1, nd);
}

// init times the first n extents, in 32 bits.
std::int32_t leading_product32(std::int32_t init, std::int32_t n, std::int32_t shape, wi32_in wi32)
{
    return product<std::int32_t>(init, wi32, shape, 0, n);
}

// r[k] = shape[k] for k < n.
void copy_leading_axes(std::int32_t n, out_i32<"r"> r, in_i32<"shape"> shape)
{
    shape.need(n);
    r.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        r[k] = shape[k];
    }
}

// r[k] = shape[k + 1] for axis <= k < len(shape) - 1: with the copy of the
// leading axes, the shape without axis `axis`.
void copy_axes_after(std::int32_t axis, out_i32<"r"> r, in_i32<"shape"> shape)
{
    const std::int64_t end = shape.size() - 1;
    if (axis >= end) {
        return;
    }
    r.need(axis, end - axis);
    for (std::int64_t k = axis; k < end; ++k) {
        r[k] = shape[k + 1];
    }
}

// ri32[rshape + k] = wi32[shape + k + 1] for axis <= k < nd - 1.
void drop_axis_on_stack(std::int32_t axis, std::int32_t nd, ri32_out ri32, std::int32_t rshape, std::int32_t shape,
                        wi32_in wi32)
{
    const std::int64_t end = std::int64_t{nd} - 1;
    if (axis >= end) {
        return;
    }
    wi32.need(std::int64_t{shape} + axis + 1, end - axis);
    ri32.need(std::int64_t{rshape} + axis, end - axis);
    for (std::int64_t k = axis; k < end; ++k) {
        ri32[rshape + k] = wi32[shape + k + 1];
    }
}

// The first operand's shape copied to the result.
void copy_first_shape(in_i32<"nd"> nd, ri32_out ri32, std::int32_t rshape, in_i32<"shape_base"> shape_base,
                      wi32_in wi32)
{
    const std::int32_t n = nd[0];
    const std::int64_t base = shape_base[0];
    wi32.need(base, n);
    ri32.need(rshape, n);
    for (std::int64_t k = 0; k < n; ++k) {
        ri32[rshape + k] = wi32[base + k];
    }
}

// ri32[rpos + k] = wi32[pos + k] for k < n.
void copy_range(ri32_out ri32, std::int32_t n, std::int32_t rpos, std::int32_t pos, wi32_in wi32)
{
    copy_stack_range(ri32, rpos, wi32, pos, n);
}

// init, and-ed with: every operand i >= 1 has operand 0's axis count and its
// first nd[0] extents. The comparisons stop once the answer is false.
bool same_shapes(std::int32_t n, in_i32<"nd"> nd, bool init, in_i32<"shape_base"> shape_base, wi32_in wi32)
{
    if (n <= 1 || !init) {
        return init;
    }
    const std::int32_t axes = nd[0];
    const std::int64_t first = shape_base[0];
    for (std::int64_t i = 1; i < n; ++i) {
        if (nd[i] != axes) {
            return false;
        }
        const std::int64_t other = shape_base[i];
        for (std::int64_t e = 0; e < axes; ++e) {
            if (wi32[first + e] != wi32[other + e]) {
                return false;
            }
        }
    }
    return true;
}

const kernel_entry table[] = {
    {method<scale_leading_extent>, {552}},
    {method<trailing_product64>, {549}},
    {method<trailing_product64_reordered>, {548}},
    {method<leading_product64>, {547}},
    {method<copy_axes_after>, {546}},
    {method<copy_leading_axes>, {545}},
    {method<drop_axis_on_stack>, {543, 538}},
    {method<trailing_product32>, {541, 535, 440, 431}},
    {method<leading_product32>, {540, 534, 437, 430}},
    {method<stack_range_maximum>, {531}},
    {method<copy_first_shape>, {520}},
    {method<same_shapes>, {516}},
    {method<copy_range>, {514, 510, 508, 505, 503}},
};

}  // namespace

const kernel_family shape_range_kernels{table};

}  // namespace fragments
