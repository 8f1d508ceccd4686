// Shapes (int32 arrays of axis lengths) and multi-dimensional subscripts:
// sums and products of axis lengths, row-major linear indices of subscript
// rows and their range check, copies of shapes into shape buffers and rows of
// a shape table (2-D int32, one row per item) filled up with axes of length
// 1, and the extremes and non-trivial axes of a list. The 32-bit sums and
// products wrap; the 64-bit ones multiply sign-extended lengths.
#include "families.h"

namespace fragments {
namespace {

// acc + x[0] + ... + x[n-1] in 32 bits.
template <class Array>
std::int32_t sum_first(std::int32_t acc, Array x, std::int32_t n)
{
    x.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        acc = acc + x[k];
    }
    return acc;
}

std::int32_t sum_jdims(std::int32_t acc, in_i32<"jdims"> jdims, std::int32_t n)
{
    return sum_first(acc, jdims, n);
}

std::int32_t sum_idims(std::int32_t acc, in_i32<"idims"> idims, std::int32_t n)
{
    return sum_first(acc, idims, n);
}

// acc times every length of dims_, in 64 bits.
std::int64_t product_all(in_i32<"dims_"> dims_, std::int64_t acc)
{
    for (std::int64_t k = 0; k < dims_.size(); ++k) {
        acc = acc * dims_[k];
    }
    return acc;
}

// acc times shape[0] ... shape[n-1], in 64 bits.
std::int64_t product_first(std::int32_t n, in_i32<"shape"> shape, std::int64_t acc)
{
    shape.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        acc = acc * shape[k];
    }
    return acc;
}

// acc times the n entries that end just before position end - 1, that is
// i32[end-1-n] ... i32[end-2], in 64 bits.
std::int64_t product_before(std::int32_t end, in_i32<"i32"> i32, std::int32_t n, std::int64_t acc)
{
    if (n <= 0) {
        return acc;
    }
    const std::int64_t first = std::int64_t{end} - 1 - n;
    i32.need(first, n);
    for (std::int64_t k = first; k < first + n; ++k) {
        acc = acc * i32[k];
    }
    return acc;
}

// acc times shape[0] ... shape[n-1], in 32 bits.
std::int32_t product_first32(std::int32_t n, in_i32<"shape"> shape, std::int32_t acc)
{
    shape.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        acc = acc * shape[k];
    }
    return acc;
}

// inst_[r] = the row-major linear index of subscript row r of sub in the
// shape dims_ (dims_[0] takes no part).
void linear_indices(in_i32<"dims_"> dims_, out_i64<"inst_"> inst_, in_i32_2d<"sub"> sub)
{
    if (sub.rows() > 0) {
        dims_.need(sub.cols());
    }
    inst_.need(sub.rows());
    for (std::int64_t r = 0; r < sub.rows(); ++r) {
        std::int64_t v = 0;
        for (std::int64_t k = 0; k < sub.cols(); ++k) {
            v = v * dims_[k] + sub(r, k);
        }
        inst_[r] = v;
    }
}

// True when flag came in true or a subscript lies outside [0, dims_[k]).
bool any_subscript_outside(in_i32<"dims_"> dims_, bool flag, in_i32_2d<"sub"> sub)
{
    if (sub.rows() > 0) {
        dims_.need(sub.cols());
    }
    for (std::int64_t r = 0; r < sub.rows(); ++r) {
        for (std::int64_t k = 0; k < sub.cols(); ++k) {
            const std::int32_t s = sub(r, k);
            if (s < 0 || s >= dims_[k]) {
                flag = true;
            }
        }
    }
    return flag;
}

// i64[index] = n - 1 when n > 0.
void store_last_axis(out_i64<"i64"> i64, std::int32_t n, std::int32_t index)
{
    if (n > 0) {
        i64[index] = n - 1;
    }
}

// shape[k] = 1 for start <= k < end.
template <class Array>
void fill_ones(Array shape, std::int64_t start, std::int64_t end)
{
    shape.need(start, end - start);
    for (std::int64_t k = start; k < end; ++k) {
        shape[k] = 1;
    }
}

void ones_between(std::int32_t end, std::int32_t start, out_i32<"shape"> shape)
{
    fill_ones(shape, start, end);
}

// shape[k] = sh[k] for k < n.
void copy_first(std::int32_t n, in_i32<"sh"> sh, out_i32<"shape"> shape)
{
    sh.need(n);
    shape.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        shape[k] = sh[k];
    }
}

// shape[k] = s[k] for every entry of s.
void copy_shape(in_i32<"s"> s, out_i32<"shape"> shape)
{
    shape.need(s.size());
    for (std::int64_t k = 0; k < s.size(); ++k) {
        shape[k] = s[k];
    }
}

// shape[k] = 1 for len(s) <= k < end (s gives only its length).
void pad_shape(std::int32_t end, in_i32<"s"> s, out_i32<"shape"> shape)
{
    fill_ones(shape, s.size(), end);
}

// shapes[row, k] = shp[k] for every entry of shp.
void copy_shape_row(std::int32_t row, out_i32_2d<"shapes"> shapes, in_i32<"shp"> shp)
{
    if (shp.size() > 0) {
        shapes.need(std::int64_t{row} + 1, shp.size());
    }
    for (std::int64_t k = 0; k < shp.size(); ++k) {
        shapes(row, k) = shp[k];
    }
}

// shapes[row, k] = 1 for len(shp) <= k < end (shp gives only its length).
void pad_shape_row(std::int32_t row, std::int32_t end, out_i32_2d<"shapes"> shapes, in_i32<"shp"> shp)
{
    if (end > shp.size()) {
        shapes.need(std::int64_t{row} + 1, end);
    }
    for (std::int64_t k = shp.size(); k < end; ++k) {
        shapes(row, k) = 1;
    }
}

// The largest and smallest of (maxv, minv) and nds[1] ... nds[n-1]; nds[0]
// is the caller's start value.
std::tuple<std::int32_t, std::int32_t> extremes(std::int32_t maxv, std::int32_t minv, std::int32_t n,
                                                in_i32<"nds"> nds)
{
    if (n > 1) {
        nds.need(n);
    }
    for (std::int32_t k = 1; k < n; ++k) {
        const std::int32_t v = nds[k];
        minv = std::min(minv, v);
        maxv = std::max(maxv, v);
    }
    return {maxv, minv};
}

// count plus the number of axes longer than 1.
std::int32_t count_long_axes(in_i32<"eshape"> eshape, std::int32_t count)
{
    for (std::int64_t k = 0; k < eshape.size(); ++k) {
        count = count + (eshape[k] > 1 ? 1 : 0);
    }
    return count;
}

const kernel_entry table[] = {
    {method<sum_jdims>, {639}},
    {method<sum_idims>, {638}},
    {method<product_all>, {630, 622}},
    {method<linear_indices>, {624}},
    {method<any_subscript_outside>, {623}},
    {method<store_last_axis>, {619}},
    {method<product_before>, {618}},
    {method<product_first>, {615}},
    {method<ones_between>, {612, 610}},
    {method<copy_first>, {611, 609}},
    {method<product_first32>, {604, 206}},
    {method<pad_shape_row>, {603}},
    {method<copy_shape_row>, {602}},
    {method<pad_shape>, {601}},
    {method<copy_shape>, {600}},
    {method<extremes>, {599}},
    {method<count_long_axes>, {593}},
};

}  // namespace

const kernel_family shape_kernels{table};

}  // namespace fragments
