// User data turned into the modelling layer's sparse form: a dense 2-D
// double matrix as triplets or as a column-major value list, an axis
// permutation assembled step by step, row-major strides of a shape, linear
// indices of the rows of a 2-D sparsity pattern, the int32 product of a
// list, and the validity check of a user-supplied sparse pattern. Lengths are
// checked against the counts before anything is written.
#include "families.h"

namespace fragments {
namespace {

// For i < m, j < n with k = i n + j: msubi[k] = i, msubj[k] = j,
// mval[k] = mx[i, j] (zeros included).
void matrix_to_triplets(std::int32_t m, std::int32_t n, out_i32<"msubi"> msubi, out_i32<"msubj"> msubj,
                        out_f64<"mval"> mval, in_f64_2d<"mx"> mx)
{
    if (m <= 0 || n <= 0) {
        return;
    }
    const std::int64_t total = std::int64_t{m} * n;
    mx.need(m, n);
    msubi.need(total);
    msubj.need(total);
    mval.need(total);
    for (std::int64_t i = 0; i < m; ++i) {
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t k = i * n + j;
            msubi[k] = static_cast<std::int32_t>(i);
            msubj[k] = static_cast<std::int32_t>(j);
            mval[k] = mx(i, j);
        }
    }
}

// mval[j m + i] = mx[i, j], column by column.
void matrix_to_columns(std::int32_t m, std::int32_t n, out_f64<"mval"> mval, in_f64_2d<"mx"> mx)
{
    if (m <= 0 || n <= 0) {
        return;
    }
    mx.need(m, n);
    mval.need(std::int64_t{m} * n);
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t i = 0; i < m; ++i) {
            mval[j * m + i] = mx(i, j);
        }
    }
}

// Appends every entry of dims to perm at nperm; returns the new nperm.
std::int32_t append_axes(in_i32<"dims"> dims, std::int32_t nperm, out_i32<"perm"> perm)
{
    perm.need(nperm, dims.size());
    for (std::int64_t k = 0; k < dims.size(); ++k) {
        perm[nperm] = dims[k];
        nperm = nperm + 1;
    }
    return nperm;
}

// Appends start, start + 1, ... up to end - 1 to perm at nperm; returns the
// new (start, nperm).
std::tuple<std::int32_t, std::int32_t> append_range(std::int32_t start, std::int32_t nperm, std::int32_t end,
                                                    out_i32<"perm"> perm)
{
    perm.need(nperm, std::int64_t{end} - start);
    while (start < end) {
        perm[nperm] = start;
        start = start + 1;
        nperm = nperm + 1;
    }
    return {start, nperm};
}

// For each entry d of the sorted dims: appends the axes from start below d,
// then steps start past d. Returns the new (start, nperm): the axes not named
// below the last named one are in perm.
std::tuple<std::int32_t, std::int32_t> append_unnamed_axes(in_i32<"dims"> dims, std::int32_t start,
                                                           std::int32_t nperm, out_i32<"perm"> perm)
{
    std::int64_t written = 0;
    std::int64_t s = start;
    for (std::int64_t k = 0; k < dims.size(); ++k) {
        written += std::max<std::int64_t>(0, dims[k] - s);
        s = std::max<std::int64_t>(s, dims[k]) + 1;
    }
    perm.need(nperm, written);
    for (std::int64_t k = 0; k < dims.size(); ++k) {
        while (start < dims[k]) {
            perm[nperm] = start;
            start = start + 1;
            nperm = nperm + 1;
        }
        start = start + 1;
    }
    return {start, nperm};
}

// For w < m: sp[w] += sparsity[w, 0] s[0] + ... + sparsity[w, n-1] s[n-1],
// in 64 bits, terms added in order.
void pattern_linear_indices(std::int32_t m, std::int32_t n, in_i64<"s"> s, out_i64<"sp"> sp,
                            in_i32_2d<"sparsity"> sparsity)
{
    if (m <= 0) {
        return;
    }
    sp.need(m);
    if (n > 0) {
        s.need(n);
        sparsity.need(m, n);
    }
    for (std::int64_t w = 0; w < m; ++w) {
        std::int64_t v = sp[w];
        for (std::int64_t k = 0; k < n; ++k) {
            v = v + sparsity(w, k) * s[k];
        }
        sp[w] = v;
    }
}

// Row-major strides: s[k-1] = shp[k] s[k] for k = nd - 1 down to 1; s[nd-1]
// is the caller's.
void row_major_strides(std::int32_t nd, out_i64<"s"> s, in_i32<"shp"> shp)
{
    if (nd <= 1) {
        return;
    }
    s.need(nd);
    shp.need(nd);
    for (std::int64_t k = nd - 1; k >= 1; --k) {
        s[k - 1] = shp[k] * s[k];
    }
}

// init times every entry of vals, in 32 bits.
std::int32_t product32(std::int32_t init, in_i32<"vals"> vals)
{
    for (std::int64_t k = 0; k < vals.size(); ++k) {
        init = init * vals[k];
    }
    return init;
}

// Three independent checks of a user pattern: the shape has no negative
// extent; the nelem + 1 row pointers do not decrease; the nelem linear
// indices in inst strictly increase inside [0, size). The sparsity result
// replaces spvalid when inst is non-empty; the other two are and-ed.
std::tuple<bool, bool, bool> check_pattern(in_i64<"inst"> inst, bool spvalid, std::int32_t nelem,
                                           in_i64<"ptrb"> ptrb, bool ptrvalid, bool shapevalid,
                                           std::int64_t size, in_i32<"thisshape"> thisshape)
{
    for (std::int64_t k = 0; k < thisshape.size(); ++k) {
        shapevalid = shapevalid && thisshape[k] >= 0;
    }
    if (nelem >= 1) {
        ptrb.need(std::int64_t{nelem} + 1);
        for (std::int64_t k = 0; k < nelem; ++k) {
            ptrvalid = ptrvalid && ptrb[k] <= ptrb[k + 1];
        }
    }
    if (inst.size() >= 1) {
        inst.need(nelem);
        bool valid = inst[0] >= 0 && inst[std::int64_t{nelem} - 1] < size;
        for (std::int64_t k = 0; k + 1 < nelem; ++k) {
            valid = valid && inst[k] < inst[k + 1];
        }
        spvalid = valid;
    }
    return {spvalid, ptrvalid, shapevalid};
}

const kernel_entry table[] = {
    {method<matrix_to_triplets>, {592, 591, 589}},
    {method<matrix_to_columns>, {590}},
    {method<append_axes>, {588}},
    {method<append_range>, {587}},
    {method<append_unnamed_axes>, {586}},
    {method<pattern_linear_indices>, {585, 583}},
    {method<row_major_strides>, {584, 582}},
    {method<product32>, {581}},
    {method<check_pattern>, {580}},
};

}  // namespace

const kernel_family dense_pattern_kernels{table};

}  // namespace fragments
