// The product M V of a constant sparse matrix M and a matrix of variables V
// as a sparse expression without code: result element (i, c), linear index
// i n + c, holds the terms V[k, c] with coefficient M[i, k] for every k
// where both are present, in increasing k.
//
// M is given as triplets (msubi, msubj, mcof) sorted by row, then column,
// without duplicates. A dense V (n columns) is a row-major block of
// variable indices on xi64; the product then has an element for every row
// group of M and every column. A sparse V is a list of strictly increasing
// linear indices (row length L) with a parallel list of variables; its
// count pass builds in xi32 the row starts of M and the rows, columns,
// column starts and column order of V's entries, which the fill pass reads.
// Elements come in row-major order. Every element access is checked; a zero
// row length raises the error naming `L`.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using msubi_in = in_i32<"msubi">;
using msubj_in = in_i32<"msubj">;
using mcof_in = in_f64<"mcof">;

// ((start + G) n, nnz n) in 32 bits, G being the number of row groups of
// M's first nnz entries (start counts row groups already seen).
std::tuple<std::int32_t, std::int32_t> count_dense_product(std::int32_t nnz, msubi_in msubi, std::int32_t start,
                                                          std::int32_t /*unused*/, std::int32_t n)
{
    std::int32_t groups = start;
    for_each_run(nnz, [&](std::int64_t k) { return msubi[k]; },
                 [&](std::int64_t, std::int64_t) { groups = groups + 1; });
    return {groups * n, nnz * n};
}

// M V for a dense V at xi64[vpos], V[r, c] = xi64[vpos + c + n r]: the
// whole result from element and term 0, ptrb[0] included.
void fill_dense_product(mcof_in mcof, std::int32_t nnz, msubi_in msubi, msubj_in msubj, std::int32_t vpos,
                        std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
                        std::int32_t rptrb, std::int32_t rsp, std::int32_t n, in_i64<"xi64"> xi64)
{
    ri32[rptrb] = 0;
    std::int64_t elements = 0;
    std::int64_t terms = 0;
    for_each_run(nnz, [&](std::int64_t k) { return msubi[k]; }, [&](std::int64_t first, std::int64_t last) {
        const std::int32_t i = msubi[first];
        for (std::int32_t c = 0; c < n; ++c) {
            for (std::int64_t k = first; k <= last; ++k) {
                const std::int32_t v = vpos + c + n * msubj[k];
                ri64[rsubj + terms] = xi64[v];
                rf64[rcof + terms] = mcof[k];
                ++terms;
            }
            ri32[rptrb + elements + 1] = static_cast<std::int32_t>(terms);
            ri64[rsp + elements] = c + n * i;
            ++elements;
        }
    });
}

// Row starts of M at xi32[mrowstart ..] (mrows + 1 entries) from the rows
// of all its entries.
void build_row_starts(const xi32_out& xi32, std::int64_t mrowstart, std::int32_t mrows, const msubi_in& msubi)
{
    if (mrows >= 0) {
        xi32.need(mrowstart, std::int64_t{mrows} + 1);
    }
    for (std::int64_t r = 0; r <= mrows; ++r) {
        xi32[mrowstart + r] = 0;
    }
    for (std::int64_t k = 0; k < msubi.size(); ++k) {
        const std::int64_t slot = mrowstart + std::int64_t{msubi[k]} + 1;
        xi32[slot] = xi32[slot] + 1;
    }
    for (std::int64_t r = 0; r < mrows; ++r) {
        xi32[mrowstart + r + 1] = xi32[mrowstart + r + 1] + xi32[mrowstart + r];
    }
}

// The index structures of a sparse V, and the elements and terms of M V
// added to E and T. mode 1: V is a vector (its index is the row, column 0);
// mode below 2: one column; 2 or more: a matrix of L columns. Returns (E, T).
std::tuple<std::int32_t, std::int32_t> count_sparse_product(
    std::int32_t mrows, std::int32_t mrowstart, msubi_in msubi, msubj_in msubj, std::int32_t mode,
    std::int32_t vnnz, std::int32_t vorder, std::int32_t vcolstart, std::int32_t nout, std::int32_t nterm,
    std::int32_t vindex, std::int32_t L, xi32_out xi32, in_i64<"xi64"> xi64, std::int32_t vrow, std::int32_t vcol)
{
    build_row_starts(xi32, mrowstart, mrows, msubi);
    for (std::int64_t e = 0; e < vnnz; ++e) {
        const std::int64_t index = xi64[vindex + e];
        const bool vector = mode == 1;
        xi32[vrow + e] = static_cast<std::int32_t>(vector ? index : quotient<std::int64_t>(index, L, "L"));
        xi32[vcol + e] = static_cast<std::int32_t>(vector ? 0 : remainder<std::int64_t>(index, L, "L"));
    }
    if (mode < 2) {
        xi32[vcolstart] = 0;
        xi32[vcolstart + 1] = vnnz;
        for (std::int64_t e = 0; e < vnnz; ++e) {
            xi32[vorder + e] = static_cast<std::int32_t>(e);
        }
    } else {
        counting_sort(xi32, vcolstart, vorder, L, vnnz, L, [&](std::int64_t e) { return xi32[vcol + e]; });
    }
    // Pairs of a row of M and a column of V with at least one match.
    for (std::int64_t i = 0; L > 0 && i < mrows; ++i) {
        for (std::int64_t c = 0; c < L; ++c) {
            const std::int64_t matches = merge_equal_keys(
                xi32[mrowstart + i], xi32[mrowstart + i + 1], xi32[vcolstart + c], xi32[vcolstart + c + 1],
                [&](std::int64_t k) { return msubj[k]; },
                [&](std::int64_t p) { return xi32[vrow + std::int64_t{xi32[vorder + p]}]; },
                [](std::int64_t, std::int64_t) {});
            if (matches >= 1) {
                nterm = nterm + static_cast<std::int32_t>(matches);
                nout = nout + 1;
            }
        }
    }
    return {nout, nterm};
}

// M V for a sparse V with the index structures of the count pass: the
// whole result from element and term 0, ptrb[0] included; a pair (i, c)
// without a match gives no element.
void fill_sparse_product(mcof_in mcof, std::int32_t mrows, std::int32_t mrowstart, msubj_in msubj,
                         std::int32_t vvar, std::int32_t vorder, std::int32_t vcolstart, std::int32_t rcof,
                         rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
                         std::int32_t rsp, std::int32_t n, in_i32<"xi32"> xi32, in_i64<"xi64"> xi64,
                         std::int32_t vrow)
{
    ri32[rptrb] = 0;
    std::int64_t elements = 0;
    std::int64_t terms = 0;
    for (std::int32_t i = 0; n > 0 && i < mrows; ++i) {
        for (std::int32_t c = 0; c < n; ++c) {
            const std::int64_t matches = merge_equal_keys(
                xi32[mrowstart + std::int64_t{i}], xi32[mrowstart + std::int64_t{i} + 1],
                xi32[vcolstart + std::int64_t{c}], xi32[vcolstart + std::int64_t{c} + 1],
                [&](std::int64_t k) { return msubj[k]; },
                [&](std::int64_t p) { return xi32[vrow + std::int64_t{xi32[vorder + p]}]; },
                [&](std::int64_t k, std::int64_t p) {
                    ri64[rsubj + terms] = xi64[vvar + std::int64_t{xi32[vorder + p]}];
                    rf64[rcof + terms] = mcof[k];
                    ++terms;
                });
            if (matches >= 1) {
                ri32[rptrb + elements + 1] = static_cast<std::int32_t>(terms);
                ri64[rsp + elements] = i * n + c;
                ++elements;
            }
        }
    }
}

const kernel_entry table[] = {
    {method<fill_dense_product>, {494}},
    {method<fill_sparse_product>, {493}},
    {method<count_dense_product>, {492}},
    {method<count_sparse_product>, {491}},
};

}  // namespace

const kernel_family matrix_variable_kernels{table};

}  // namespace fragments
