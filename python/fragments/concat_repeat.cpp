// Concatenation, repetition and stacking of index sets: the result's extent
// along a joining axis and each operand's offset on it, sparsity patterns
// rewritten from the operands' index spaces into the result's, operands
// repeated along a new axis, index lists concatenated, shape tables filled
// and summed, and native-index lists interleaved.
//
// A sparsity pattern lists row-major positions of stored entries; the
// patterns of several operands lie one after another in one int64 array and
// are rewritten in place, operand by operand, with a running position that
// each kernel takes and returns. A position x of an operand of extent S on
// the joining axis, with b elements behind that axis, splits into lo = x rem
// b, mid = (x quot b) rem S and hi = x quot (b S). Running positions, counts
// and extents are 32-bit; positions inside the patterns are 64-bit.
// Failures: the frame's; zero divisors raise the division error naming the
// argument they come from.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- concatenation along an axis ----------------------------------------------------

// rshape[k] += the extent along axis k of each of the first n shapes (1 for
// a shape with fewer than k + 1 axes, or an absent one).
void joined_extent(std::int32_t k, std::int32_t n, out_i32<"rshape"> rshape, in_i32_list<"shapes"> shapes)
{
    for (std::int32_t j = 0; j < n; ++j) {
        const auto& shape = shapes[j];
        rshape[k] = rshape[k] + (k < shape.size() ? shape[k] : 1);
    }
}

// offset[j] = offset[j-1] + sdims[j-1] for j = 1 .. n-1.
void joined_offsets(std::int32_t n, out_i32<"offset"> offset, in_i32<"sdims"> sdims)
{
    if (n < 2) {
        return;
    }
    offset.need(n);
    sdims.need(n - 1);
    for (std::int32_t j = 1; j < n; ++j) {
        offset[j] = offset[j - 1] + sdims[j - 1];
    }
}

// Adds delta to the numnz[k] positions of operand k from t; returns the
// position after them.
std::int32_t shift_operand(std::int32_t k, std::int32_t t, std::int64_t delta, in_i32<"numnz"> numnz,
                           out_i64<"rsp"> rsp)
{
    const std::int32_t e = numnz[k];
    if (e <= 0) {
        return t;
    }
    rsp.need(t, e);
    for (std::int32_t j = 0; j < e; ++j) {
        rsp[std::int64_t{t} + j] = rsp[std::int64_t{t} + j] + delta;
    }
    return t + e;
}

// Rewrites the positions of the q operands from t into the result of extent
// c along the joining axis: (hi c + mid + offset[d]) b + lo.
std::int32_t rewrite_operands(std::int32_t c, std::int32_t b, std::int32_t t, std::int32_t q, in_i32<"numnz"> numnz,
                              in_i32<"offset"> offset, out_i64<"rsp"> rsp, in_i32<"sdims"> sdims)
{
    numnz.need(q);
    std::int32_t p = t;
    for (std::int32_t d = 0; d < q; ++d) {
        const std::int32_t e = numnz[d];
        if (e <= 0) {
            continue;
        }
        const std::int64_t extent = sdims[d];
        const std::int64_t o = offset[d];
        const auto span = static_cast<std::int64_t>(b * sdims[d]);
        rsp.need(p, e);
        for (std::int32_t j = 0; j < e; ++j) {
            const std::int64_t x = rsp[std::int64_t{p} + j];
            const std::int64_t lo = remainder<std::int64_t>(x, b, "b");
            const std::int64_t mid = remainder(quotient<std::int64_t>(x, b, "b"), extent, "sdims");
            const std::int64_t hi = quotient(x, span, extent == 0 ? "sdims" : "b");
            rsp[std::int64_t{p} + j] = (hi * c + mid + o) * b + lo;
        }
        p = p + e;
    }
    return p;
}

// ----- repetition along a new axis --------------------------------------------------------

// A dense d0 x d1 x d2 operand read from tnativeidxs[t ...], each element
// written m times at j s0 + r (d1 s1) + i s1 + l. Returns t + d0 d1 d2.
std::int32_t repeat_dense(std::int32_t d0, std::int32_t d1, std::int32_t d2, std::int32_t t, std::int32_t m,
                          out_i64<"rnativeidxs"> rnativeidxs, std::int32_t s0, std::int32_t s1,
                          in_i64<"tnativeidxs"> tnativeidxs)
{
    if (d0 <= 0 || d1 <= 0 || d2 <= 0) {
        return t;
    }
    if (m <= 0) {
        return t + d0 * d1 * d2;
    }
    std::int32_t p = t;
    for (std::int32_t j = 0; j < d0; ++j) {
        for (std::int32_t i = 0; i < d1; ++i) {
            tnativeidxs.need(p, d2);
            for (std::int32_t l = 0; l < d2; ++l) {
                const std::int64_t v = tnativeidxs[std::int64_t{p} + l];
                for (std::int32_t r = 0; r < m; ++r) {
                    rnativeidxs[j * s0 + r * (d1 * s1) + i * s1 + l] = v;
                }
            }
            p = p + d2;
        }
    }
    return p;
}

// A sparse operand of q entries repeated m times in front of its middle axis
// (extent A, B elements behind it; U and W split off the outer and middle
// parts, S strides the outer part in the result).
std::int32_t repeat_before_middle(std::int32_t A, std::int32_t B, std::int32_t t, std::int32_t m, std::int32_t q,
                                  std::int32_t S, out_i64<"rnativeidxs"> rnativeidxs, out_i64<"rsp"> rsp,
                                  std::int32_t U, std::int32_t W, in_i64<"tnativeidxs"> tnativeidxs,
                                  in_i64<"tsp"> tsp)
{
    tsp.need(q);
    const std::int32_t copies = std::max(m, 0);
    if (copies > 0) {
        tnativeidxs.need(q);
        rsp.need(t, std::int64_t{q} * copies);
        rnativeidxs.need(t, std::int64_t{q} * copies);
    }
    std::int32_t p = t;
    for (std::int32_t e = 0; e < q; ++e) {
        const std::int64_t x = tsp[e];
        const std::int64_t lo = remainder<std::int64_t>(x, B, "B");
        const std::int64_t mid = remainder<std::int64_t>(quotient<std::int64_t>(x, W, "W"), A, "A");
        const std::int64_t outer = quotient<std::int64_t>(x, U, "U");
        for (std::int32_t r = 0; r < copies; ++r) {
            rsp[std::int64_t{p} + r] = outer * S + lo + (mid + std::int64_t{r} * A) * B;
            rnativeidxs[std::int64_t{p} + r] = tnativeidxs[e];
        }
        p = p + copies;
    }
    return p;
}

// Repetition as a new last axis: copy r of entry e at r + m tsp[e].
std::int32_t repeat_last(std::int32_t t, std::int32_t m, std::int32_t q, out_i64<"rnativeidxs"> rnativeidxs,
                         out_i64<"rsp"> rsp, in_i64<"tnativeidxs"> tnativeidxs, in_i64<"tsp"> tsp)
{
    if (m <= 0 || q <= 0) {
        return t;
    }
    tsp.need(q);
    tnativeidxs.need(q);
    rsp.need(t, std::int64_t{q} * m);
    rnativeidxs.need(t, std::int64_t{q} * m);
    std::int32_t p = t;
    for (std::int32_t e = 0; e < q; ++e) {
        for (std::int32_t r = 0; r < m; ++r) {
            rsp[std::int64_t{p} + r] = r + std::int64_t{m} * tsp[e];
            rnativeidxs[std::int64_t{p} + r] = tnativeidxs[e];
        }
        p = p + m;
    }
    return p;
}

// Repetition as a new first axis: copy i of the operand (s elements) at
// i s + tsp[e], copy by copy.
std::int32_t repeat_first(std::int64_t s, std::int32_t t, std::int32_t m, std::int32_t q,
                          out_i64<"rnativeidxs"> rnativeidxs, out_i64<"rsp"> rsp, in_i64<"tnativeidxs"> tnativeidxs,
                          in_i64<"tsp"> tsp)
{
    if (m <= 0 || q <= 0) {
        return t;
    }
    tsp.need(q);
    tnativeidxs.need(q);
    rsp.need(t, std::int64_t{q} * m);
    rnativeidxs.need(t, std::int64_t{q} * m);
    std::int32_t p = t;
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t e = 0; e < q; ++e) {
            rsp[std::int64_t{p} + e] = i * s + tsp[e];
            rnativeidxs[std::int64_t{p} + e] = tnativeidxs[e];
        }
        p = p + q;
    }
    return p;
}

// ----- lists and shape tables -------------------------------------------------------------

// r[k] = set1[k] for every entry of set1.
void concat_first(out_i32<"r"> r, in_i32<"set1"> set1)
{
    r.need(set1.size());
    for (std::int64_t k = 0; k < set1.size(); ++k) {
        r[k] = set1[k];
    }
}

// r[len(set1) + k] = set2[k] for every entry of set2.
void concat_second(out_i32<"r"> r, in_i32<"set1"> set1, in_i32<"set2"> set2)
{
    const std::int64_t first = set1.size();
    r.need(first, set2.size());
    for (std::int64_t k = 0; k < set2.size(); ++k) {
        r[first + k] = set2[k];
    }
}

// shape[t, j] = 1 for t < m, j < c.
void table_ones(std::int32_t m, std::int32_t c, out_i32_2d<"shape"> shape)
{
    if (m <= 0 || c <= 0) {
        return;
    }
    shape.need(m, c);
    for (std::int32_t t = 0; t < m; ++t) {
        for (std::int32_t j = 0; j < c; ++j) {
            shape(t, j) = 1;
        }
    }
}

// Row i of the table = shpi.
void table_row(std::int32_t i, out_i32_2d<"shape"> shape, in_i32<"shpi"> shpi)
{
    if (shpi.size() > 0) {
        shape.need(std::int64_t{i} + 1, shpi.size());
    }
    for (std::int64_t k = 0; k < shpi.size(); ++k) {
        shape(i, k) = shpi[k];
    }
}

// resshape[j] += shape[t, j] for t = 1 .. d-1.
void table_column_sum(std::int32_t j, std::int32_t d, out_i32<"resshape"> resshape, in_i32_2d<"shape"> shape)
{
    if (d <= 1) {
        return;
    }
    shape.need(d, std::int64_t{j} + 1);
    for (std::int32_t t = 1; t < d; ++t) {
        resshape[j] = resshape[j] + shape(t, j);
    }
}

// Interleaves the first n lists: element i of list j goes to i n + j, for
// i below the product of resshape[0 .. rk-1].
void interleave(out_i32<"con_nativeidxs"> con_nativeidxs, std::int32_t n, std::int32_t rk,
                in_i32_list<"nidxlist"> nidxlist, in_i32<"resshape"> resshape)
{
    const std::int32_t f = product_range(std::int32_t{1}, resshape, 0, rk);
    if (f <= 0 || n <= 0) {
        return;
    }
    con_nativeidxs.need(std::int64_t{f} * n);
    for (std::int32_t j = 0; j < n; ++j) {
        nidxlist[j].need(f);
    }
    for (std::int32_t i = 0; i < f; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            con_nativeidxs[std::int64_t{i} * n + j] = nidxlist[j][i];
        }
    }
}

const kernel_entry table[] = {
    {method<joined_extent>, {233}},
    {method<joined_offsets>, {238}},
    {method<shift_operand>, {237}},
    {method<rewrite_operands>, {240}},
    {method<repeat_dense>, {226}},
    {method<repeat_before_middle>, {218}},
    {method<repeat_last>, {217}},
    {method<repeat_first>, {216}},
    {method<concat_first>, {276}},
    {method<concat_second>, {277}},
    {method<table_ones>, {252}},
    {method<table_row>, {254}},
    {method<table_column_sum>, {255}},
    {method<interleave>, {258}},
};

}  // namespace

const kernel_family concat_repeat_kernels{table};

}  // namespace fragments
