// Strides, extent products and linear positions of multi-dimensional index
// sets, and the index checks and searches built on them.
//
// A shape is an int32 array of axis extents, axis 0 first; positions are
// row-major (last axis fastest). Stride kernels derive strides[k] from
// strides[k+1] and shape[k+1], leaving the last stride to the caller (1 for
// element strides); all of them give the same row-major strides. Positions fold a multi-index by Horner's rule or by a dot
// product with strides; the unfolding kernels split a position by truncating
// division, leaving the leading coordinate unreduced. Kernels with an int
// result work in wrapping 32-bit arithmetic, int64 ones in 64 bits.
// Failures: the frame's; a zero extent divided by raises the division error
// naming the shape.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- products, sums and maxima ---------------------------------------------------

std::int64_t product_first_n(std::int32_t n, std::int64_t factor, in_i32<"rshape"> rshape)
{
    return product_range(factor, rshape, 0, n);
}

std::int64_t product_after_k(std::int32_t k, std::int64_t factor, std::int32_t n, in_i32<"rshape"> rshape)
{
    return product_range(factor, rshape, std::int64_t{k} + 1, n);
}

std::int64_t product_of_dim(in_i32<"dim"> dim, std::int64_t factor)
{
    return product_range(factor, dim, 0, dim.size());
}

// start plus every count, 32-bit.
std::int32_t sum_counts(in_i32<"nnzs"> nnzs, std::int32_t start)
{
    return sum_range(start, nnzs, 0, nnzs.size());
}

// The largest of start and rshape[1] .. rshape[n-1].
std::int32_t largest_extent(std::int32_t start, std::int32_t n, in_i32<"rshape"> rshape)
{
    return max_range(start, rshape, 1, n);
}

// ----- positions ----------------------------------------------------------------------

// Horner's rule: d = start; d = d * shape[k] + indexes[k-1] for k = n-1 down
// to 1. The start is the highest-order digit.
std::int64_t horner_position(in_i32<"indexes"> indexes, std::int64_t start, std::int32_t n,
                             in_i32<"shape"> shape)
{
    if (n < 2) {
        return start;
    }
    indexes.need(n - 1);
    shape.need(1, n - 1);
    for (std::int32_t k = n - 1; k >= 1; --k) {
        start = start * shape[k] + indexes[k - 1];
    }
    return start;
}

// base + sum of midxs[r, c] * strides[c] for c < n, 64-bit.
std::int64_t strided_row_position(std::int32_t r, std::int64_t base, in_i32_2d<"midxs"> midxs,
                                  std::int32_t n, in_i64<"strides"> strides)
{
    if (n <= 0) {
        return base;
    }
    strides.need(n);
    for (std::int32_t c = 0; c < n; ++c) {
        base = base + std::int64_t{midxs(r, c)} * strides[c];
    }
    return base;
}

// rshape[j] = shapei[j] for j < n.
void copy_shape_n(std::int32_t n, out_i32<"rshape"> rshape, in_i32<"shapei"> shapei)
{
    shapei.need(n);
    rshape.need(n);
    for (std::int32_t j = 0; j < n; ++j) {
        rshape[j] = shapei[j];
    }
}

// d = start, then d = d * shape[t] + key[t] for t = 1 .. len(key)-1: with
// start = key[0], the row-major position of key in shape.
std::int64_t key_position(in_i32<"key"> key, std::int64_t start, in_i32<"shape"> shape)
{
    const std::int64_t len = key.size();
    shape.need(1, len - 1);
    for (std::int64_t t = 1; t < len; ++t) {
        start = start * shape[t] + key[t];
    }
    return start;
}

// start + sum of idxa[t] * strides[t] for t < n, in 32 bits (the low half of
// each stride takes part).
std::int32_t position_32(in_i32<"idxa"> idxa, std::int32_t start, std::int32_t n, in_i64<"strides"> strides)
{
    idxa.need(n);
    strides.need(n);
    for (std::int32_t t = 0; t < n; ++t) {
        start = start + idxa[t] * static_cast<std::int32_t>(strides[t]);
    }
    return start;
}

// Splits position c along shape[L-1] .. shape[1]: target[t] = c rem
// shape[t], c = c quot shape[t]. Returns the unreduced leading coordinate.
template <class Target>
std::int64_t unfold_position(std::int64_t c, Target& target, const in_i32<"shape">& shape, std::int64_t len)
{
    if (len < 2) {
        return c;
    }
    shape.need(1, len - 1);
    target.need(1, len - 1);
    for (std::int64_t t = len - 1; t >= 1; --t) {
        const std::int64_t e = shape[t];
        target[t] = static_cast<std::int32_t>(remainder(c, e, "shape"));
        c = quotient(c, e, "shape");
    }
    return c;
}

// res = the multi-index of index in shape; res[0] takes the leading
// coordinate (index itself when shape has fewer than two axes).
void unfold_into_res(std::int64_t index, out_i32<"res"> res, in_i32<"shape"> shape)
{
    res.need(1);
    res[0] = static_cast<std::int32_t>(unfold_position(index, res, shape, shape.size()));
}

// As unfold_into_res, but nothing is written for a shape of no axes.
void unfold_into_dest(out_i32<"dest"> dest, std::int64_t index, in_i32<"shape"> shape)
{
    if (shape.size() <= 0) {
        return;
    }
    dest.need(1);
    dest[0] = static_cast<std::int32_t>(unfold_position(index, dest, shape, shape.size()));
}

// Writes k[n-1] .. k[1] and returns the leading coordinate.
std::int64_t unfold_into_k(out_i32<"k"> k, std::int32_t n, std::int64_t index, in_i32<"shape"> shape)
{
    return unfold_position(index, k, shape, n);
}

// ----- index checks ---------------------------------------------------------------------

// flag, set when an index of idxs lies outside [0, shape[0]).
bool indices_outside_axis(in_i32<"idxs"> idxs, bool flag, in_i32<"shape"> shape)
{
    for (std::int64_t k = 0; k < idxs.size(); ++k) {
        const std::int32_t x = idxs[k];
        if (x < 0 || x >= shape[0]) {
            flag = true;
        }
    }
    return flag;
}

// flag, set when an entry of midxs lies outside [0, shape[column]).
bool multi_indices_outside(bool flag, in_i32_2d<"midxs"> midxs, in_i32<"shape"> shape)
{
    if (midxs.rows() > 0) {
        shape.need(midxs.cols());
    }
    for (std::int64_t i = 0; i < midxs.rows(); ++i) {
        for (std::int64_t j = 0; j < midxs.cols(); ++j) {
            const std::int32_t x = midxs(i, j);
            if (x < 0 || x >= shape[j]) {
                flag = true;
            }
        }
    }
    return flag;
}

// flag, cleared when shapei and rshape differ on an axis other than k.
bool shapes_agree_except(std::int32_t k, bool flag, in_i32<"rshape"> rshape, in_i32<"shapei"> shapei)
{
    for (std::int64_t j = 0; j < shapei.size(); ++j) {
        if (j != k) {
            flag = flag && shapei[j] == rshape[j];
        }
    }
    return flag;
}

// The extent of shapei along axis k (1 when shapei has no axis k) goes into
// dimsizes[p] and onto total; when the axis exists, flag is cleared unless
// rshape[len(shapei)] .. rshape[end-1] are all 1.
std::tuple<bool, std::int32_t> extent_along_axis(std::int32_t k, bool flag, std::int32_t total,
                                                 out_i32<"dimsizes"> dimsizes, std::int32_t p,
                                                 std::int32_t end, in_i32<"rshape"> rshape,
                                                 in_i32<"shapei"> shapei)
{
    const std::int64_t m = shapei.size();
    if (k >= m) {
        dimsizes[p] = 1;
        return {flag, total + 1};
    }
    rshape.need(m, end - m);
    const std::int32_t e = shapei[k];
    dimsizes[p] = e;
    for (std::int64_t j = m; j < end; ++j) {
        flag = flag && rshape[j] == 1;
    }
    return {flag, total + e};
}

// idxs[i] = nidxs[sum of midxs[i, c] * strides[c] for c < m].
void native_of_multi_indices(out_i32<"idxs"> idxs, in_i32_2d<"midxs"> midxs, std::int32_t m,
                             in_i32<"nidxs"> nidxs, in_i64<"strides"> strides)
{
    const std::int64_t rows = midxs.rows();
    idxs.need(rows);
    if (rows > 0 && m > 0) {
        midxs.need(rows, m);
        strides.need(m);
    }
    for (std::int64_t i = 0; i < rows; ++i) {
        std::int64_t q = 0;
        for (std::int32_t c = 0; c < m; ++c) {
            q = q + midxs(i, c) * strides[c];
        }
        idxs[i] = nidxs[q];
    }
}

// The first position p >= start with sp[p] >= v, or len(sp); a start whose
// element is already >= v (or that lies at or past the end) comes back.
std::int32_t search_forward(std::int64_t v, std::int32_t start, const in_i64<"sp">& sp)
{
    const std::int64_t n = sp.size();
    while (start < n && sp[start] < v) {
        ++start;
    }
    return start;
}

std::int32_t search_forward_32(std::int32_t v, std::int32_t start, in_i64<"sp"> sp)
{
    return search_forward(v, start, sp);
}

std::int32_t search_forward_64(std::int64_t v, std::int32_t start, in_i64<"sp"> sp)
{
    return search_forward(v, start, sp);
}

// dest[off + j] = sp[j] for every entry of sp; with sp absent, the identity
// positions 0 .. len(nidxs)-1.
void positions_into(out_i64<"dest"> dest, in_i32<"nidxs"> nidxs, std::int32_t off, in_i64<"sp"> sp)
{
    const std::int64_t c = sp.present() ? sp.size() : nidxs.size();
    dest.need(off, c);
    for (std::int64_t j = 0; j < c; ++j) {
        dest[off + j] = sp.present() ? sp[j] : j;
    }
}

const kernel_entry table[] = {
    {method<strides_from_last<in_i32<"shape">, out_i64<"stride">>>, {321}},
    {method<strides_from_last<in_i32<"shape">, out_i64<"strides">>>, {310, 259, 180, 175, 43}},
    {method<strides_from_last<in_i32<"rshape">, out_i64<"rstrides">>>, {303}},
    {method<strides_from_last<in_i32<"shape">, out_i64<"st">>>, {275}},
    {method<product_first_n>, {299}},
    {method<product_after_k>, {300}},
    {method<product_of_dim>, {290}},
    {method<sum_counts>, {298}},
    {method<largest_extent>, {302}},
    {method<horner_position>, {316, 315}},
    {method<strided_row_position>, {313, 312, 178, 177}},
    {method<copy_shape_n>, {295}},
    {method<indices_outside_axis>, {314, 179}},
    {method<multi_indices_outside>, {309, 174}},
    {method<shapes_agree_except>, {296}},
    {method<extent_along_axis>, {297}},
    {method<native_of_multi_indices>, {311}},
    {method<search_forward_32>, {318}},
    {method<search_forward_64>, {317}},
    {method<positions_into>, {320}},
    {method<key_position>, {271}},
    {method<position_32>, {260}},
    {method<unfold_into_res>, {274}},
    {method<unfold_into_dest>, {272}},
    {method<unfold_into_k>, {273}},
};

}  // namespace

const kernel_family stride_position_kernels{table};

}  // namespace fragments
