// Shape vectors: reductions of a shape to one number (maximum, sum, product of
// a leading, trailing or middle run of extents, count of extents other than
// 1), fills and copies that build result shapes, row-major strides, and
// strict-order tests of index lists.
//
// Each reduction starts from the caller's value and folds the chosen extents
// into it in increasing axis order, so that calls chain over several shapes;
// an empty run returns the start value. Kernels with an int result wrap in 32
// bits; int64 results widen each extent with its sign. Runs are bounded by a
// count argument or, where the kernel says so, by the array's own length.
// Copies write only the positions named and leave the rest of the target to
// the caller. Failures: the frame's only.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- maxima and sums ----------------------------------------------------------

// The largest of m and a[0] .. a[n-1].
template <class Array>
std::int32_t max_m_n(std::int32_t m, std::int32_t n, Array a)
{
    return max_range(m, a, 0, n);
}

std::int32_t max_n_m(std::int32_t n, in_i32<"nds"> nds, std::int32_t m)
{
    return max_range(m, nds, 0, n);
}

std::int32_t sum_m_n(std::int32_t m, std::int32_t n, in_i32<"sdims"> sdims)
{
    return sum_range(m, sdims, 0, n);
}

std::int32_t sum_n_start(std::int32_t n, in_i32<"numnz"> numnz, std::int32_t start)
{
    return sum_range(start, numnz, 0, n);
}

// m plus the number of j < n with shape[j] != 1.
std::int32_t count_not_one(std::int32_t n, std::int32_t m, in_i32<"shape"> shape)
{
    shape.need(n);
    for (std::int32_t j = 0; j < n; ++j) {
        m = m + (shape[j] != 1 ? 1 : 0);
    }
    return m;
}

// ----- products ---------------------------------------------------------------------

// Leading runs: m * shape[0] * ... * shape[n-1].
std::int32_t lead_m_n(std::int32_t m, std::int32_t n, in_i32<"shape"> shape)
{
    return product_range(m, shape, 0, n);
}

std::int32_t lead_n_m(std::int32_t n, std::int32_t m, in_i32<"shape"> shape)
{
    return product_range(m, shape, 0, n);
}

std::int32_t lead_factor_n(std::int32_t factor, std::int32_t n, in_i32<"resshape"> resshape)
{
    return product_range(factor, resshape, 0, n);
}

// The leading run bounded by the array: the first min(n, len) extents.
std::int32_t lead_bounded(std::int32_t m, std::int32_t n, in_i32<"shape0"> shape0)
{
    return product_range(m, shape0, 0, std::min<std::int64_t>(n, shape0.size()));
}

// Trailing run from k+1 to the array's end.
std::int32_t trail_m_k(std::int32_t m, std::int32_t k, in_i32<"shape0"> shape0)
{
    return product_range(m, shape0, std::int64_t{k} + 1, shape0.size());
}

std::int32_t trail_factor_j(std::int32_t factor, std::int32_t j, in_i32<"shape"> shape)
{
    return product_range(factor, shape, std::int64_t{j} + 1, shape.size());
}

// Middle runs: m * shape[k+1] * ... * shape[n-1].
std::int32_t middle_m_k_n(std::int32_t m, std::int32_t k, std::int32_t n, in_i32<"shape"> shape)
{
    return product_range(m, shape, std::int64_t{k} + 1, n);
}

std::int32_t middle_k_m_n(std::int32_t k, std::int32_t m, std::int32_t n, in_i32<"shape"> shape)
{
    return product_range(m, shape, std::int64_t{k} + 1, n);
}

std::int32_t middle_k_n_m(std::int32_t k, std::int32_t n, std::int32_t m, in_i32<"shape"> shape)
{
    return product_range(m, shape, std::int64_t{k} + 1, n);
}

std::int32_t middle_factor_j_n(std::int32_t factor, std::int32_t j, std::int32_t n, in_i32<"resshape"> resshape)
{
    return product_range(factor, resshape, std::int64_t{j} + 1, n);
}

// Whole-array products, the array first or the factor first, in the width of
// the factor.
template <class T, class Array>
T product_array_factor(Array a, T factor)
{
    return product_range(factor, a, 0, a.size());
}

template <class T, class Array>
T product_factor_array(T factor, Array a)
{
    return product_range(factor, a, 0, a.size());
}

// init * shape[0] * ... * shape[n-1], 64-bit.
std::int64_t lead_64(std::int32_t n, std::int64_t init, in_i32<"shape"> shape)
{
    return product_range(init, shape, 0, n);
}

// init * shape[i+1] * ... * shape[j-1], 64-bit (the axes strictly between).
std::int64_t between_i_init_j(std::int32_t i, std::int64_t init, std::int32_t j, in_i32<"shape"> shape)
{
    return product_range(init, shape, std::int64_t{i} + 1, j);
}

std::int64_t between_i_j_init(std::int32_t i, std::int32_t j, std::int64_t init, in_i32<"shape"> shape)
{
    return product_range(init, shape, std::int64_t{i} + 1, j);
}

// init times every shape[k], k < n, except k = a and k = b.
std::int32_t product_except(std::int32_t a, std::int32_t b, std::int32_t n, std::int32_t init,
                            in_i32<"shape"> shape)
{
    shape.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        if (k != a && k != b) {
            init = init * shape[k];
        }
    }
    return init;
}

// init * ri32[k] * ... * ri32[k+n-1]: the element count of a shape kept on
// the result stack.
std::int32_t product_on_stack(std::int32_t n, std::int32_t init, in_i32<"ri32"> ri32, std::int32_t k)
{
    return product_range(init, ri32, k, std::int64_t{k} + n);
}

// The product of the n extents ri32[q] .. ri32[q+n-1], starting from 1 (the
// empty product 1 for n <= 0).
std::int32_t count_on_stack(std::int32_t n, in_i32<"ri32"> ri32, std::int32_t q)
{
    return product_range(std::int32_t{1}, ri32, q, std::int64_t{q} + n);
}

// The element count of a box, times factor.
std::int32_t box_size(in_i32<"first"> first, in_i32<"last"> last, std::int32_t n, std::int32_t factor)
{
    return box_product(factor, first, last, n);
}

// ----- fills and copies ---------------------------------------------------------------

// rshape[j] = 1 for a <= j < b.
void ones_a_b(std::int32_t a, std::int32_t b, out_i32<"rshape"> rshape)
{
    rshape.need(a, std::int64_t{b} - a);
    for (std::int64_t j = a; j < b; ++j) {
        rshape[j] = 1;
    }
}

// shape[j] = 1 for len(sh) <= j < n (sh gives only its length).
void extend_with_ones(std::int32_t n, in_i32<"sh"> sh, out_i32<"shape"> shape)
{
    shape.need(sh.size(), n - sh.size());
    for (std::int64_t j = sh.size(); j < n; ++j) {
        shape[j] = 1;
    }
}

// target[k + shift] = source[k] for first <= k < end.
template <class Target, class Source>
void copy_run(Target& target, const Source& source, std::int64_t first, std::int64_t end, std::int64_t shift)
{
    if (first >= end) {
        return;
    }
    source.need(first, end - first);
    target.need(first + shift, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        target[k + shift] = source[k];
    }
}

void copy_by_source(in_i32<"sh"> sh, out_i32<"shape"> shape)
{
    copy_run(shape, sh, 0, sh.size(), 0);
}

// first[j] = second[j] for j < n.
template <class Out, class In>
void copy_n(std::int32_t n, Out out, In in)
{
    copy_run(out, in, 0, n, 0);
}

void prefix_target_n(out_i32<"accshape"> accshape, std::int32_t n, in_i32<"shape"> shape)
{
    copy_run(accshape, shape, 0, n, 0);
}

// realshape receives, in order, the first n extents of shape other than 1.
void drop_unit_axes(std::int32_t n, out_i32<"realshape"> realshape, in_i32<"shape"> shape)
{
    shape.need(n);
    std::int64_t kept = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        kept += shape[j] != 1 ? 1 : 0;
    }
    realshape.need(kept);
    std::int64_t c = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        if (shape[j] != 1) {
            realshape[c++] = shape[j];
        }
    }
}

// rshape[k-1] = shape[k] for j < k < len(shape): axis j removed.
void remove_axis(std::int32_t j, out_i32<"rshape"> rshape, in_i32<"shape"> shape)
{
    copy_run(rshape, shape, std::int64_t{j} + 1, shape.size(), -1);
}

// rshape[k] = shape[k] for j < k < n: the tail kept in place.
void keep_tail(std::int32_t j, std::int32_t n, out_i32<"rshape"> rshape, in_i32<"shape"> shape)
{
    copy_run(rshape, shape, std::int64_t{j} + 1, n, 0);
}

// rshape[k+1] = shape[k] for j < k < len(shape): a new axis after axis j.
void open_axis(std::int32_t j, out_i32<"rshape"> rshape, in_i32<"shape"> shape)
{
    copy_run(rshape, shape, std::int64_t{j} + 1, shape.size(), 1);
}

// accshape[k] = shape[k+1] for i <= k <= j-2: shape without axis i.
void drop_one_acc(out_i32<"accshape"> accshape, std::int32_t i, std::int32_t j, in_i32<"shape"> shape)
{
    copy_run(accshape, shape, std::int64_t{i} + 1, j, -1);
}

void drop_one_cone(std::int32_t i, std::int32_t j, out_i32<"coneshape"> coneshape, in_i32<"shape"> shape)
{
    copy_run(coneshape, shape, std::int64_t{i} + 1, j, -1);
}

// coneshape[k] = shape[k+2] for i-1 <= k <= j-3: shape without axes i-1, i.
void drop_two_cone(std::int32_t i, out_i32<"coneshape"> coneshape, std::int32_t j, in_i32<"shape"> shape)
{
    copy_run(coneshape, shape, std::int64_t{i} + 1, j, -2);
}

// ----- strides and order tests ---------------------------------------------------------

// Element strides: strides[n-1] = 1, then row-major strides in 32 bits.
void element_strides(std::int32_t n, in_i32<"shape"> shape, out_i32<"strides"> strides)
{
    if (n < 1) {
        return;
    }
    strides.need(n);
    strides[n - 1] = 1;
    strides_from_last(n, shape, strides);
}

bool ascending_sp(bool flag, in_i64<"sp"> sp)
{
    return strictly_ascending(flag, sp, sp.size());
}

// The strict order tested is ascending, as for the other variable lists.
bool ascending_varidxs(std::int32_t n, in_i64<"varidxs_"> varidxs_, bool flag)
{
    return strictly_ascending(flag, varidxs_, n);
}

const kernel_entry table[] = {
    // maxima, sums and counts
    {method<max_m_n<in_i32<"rshape">>>, {241, 219}},
    {method<max_m_n<in_i32<"shape">>>, {65, 52}},
    {method<max_n_m>, {230}},
    {method<sum_m_n>, {235}},
    {method<sum_n_start>, {253, 229}},
    {method<count_not_one>, {204}},
    // 32-bit products
    {method<lead_m_n>, {212, 160, 156, 147, 93, 56}},
    {method<lead_n_m>, {198, 94, 69, 57}},
    {method<lead_factor_n>, {256}},
    {method<lead_bounded>, {234}},
    {method<trail_m_k>, {236}},
    {method<trail_factor_j>, {162, 158, 148}},
    {method<middle_m_k_n>, {213, 161, 157}},
    {method<middle_k_m_n>, {200, 95, 58}},
    {method<middle_k_n_m>, {199, 71, 70}},
    {method<middle_factor_j_n>, {257}},
    {method<product_array_factor<std::int32_t, in_i32<"dims">>>, {279}},
    {method<product_array_factor<std::int32_t, in_i32<"shape">>>, {264, 263, 193}},
    {method<product_factor_array<std::int32_t, in_i32<"shape">>>, {190, 63, 50, 0}},
    {method<product_except>, {83}},
    {method<product_on_stack>, {81}},
    {method<count_on_stack>, {45}},
    {method<box_size>, {184}},
    // 64-bit products
    {method<product_array_factor<std::int64_t, in_i32<"dims">>>, {283}},
    {method<product_array_factor<std::int64_t, in_i32<"shape">>>, {270, 251, 167}},
    {method<product_factor_array<std::int64_t, in_i32<"shape">>>, {282, 281, 280, 278}},
    {method<lead_64>, {84}},
    {method<between_i_init_j>, {86}},
    {method<between_i_j_init>, {85}},
    // fills and copies
    {method<ones_a_b>, {232, 215}},
    {method<extend_with_ones>, {228}},
    {method<copy_by_source>, {227}},
    {method<copy_n<out_i32<"rshape">, in_i32<"shape0">>>, {231}},
    {method<copy_n<out_i32<"rshape">, in_i32<"shape">>>, {214, 153, 149}},
    {method<copy_n<out_i32<"shape">, in_i32<"vshape">>>, {211, 210}},
    {method<copy_n<out_i32<"coneshape">, in_i32<"shape">>>, {90, 72}},
    {method<prefix_target_n>, {97, 60}},
    {method<drop_unit_axes>, {205}},
    {method<remove_axis>, {155}},
    {method<keep_tail>, {154}},
    {method<open_axis>, {150}},
    {method<drop_one_acc>, {98, 61}},
    {method<drop_one_cone>, {91, 73}},
    {method<drop_two_cone>, {92, 74}},
    // strides and order tests
    {method<strides_from_last<in_i32<"rshape">, out_i64<"s">>>, {242, 220}},
    {method<strides_from_last<in_i32<"shape">, out_i32<"stride">>>, {99}},
    {method<element_strides>, {62, 49}},
    {method<ascending_sp>, {42}},
    {method<ascending_varidxs>, {40}},
};

}  // namespace

const kernel_family shape_vector_kernels{table};

}  // namespace fragments
