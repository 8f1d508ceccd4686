// The product V M of a matrix of variables V and a constant sparse matrix M
// as a sparse expression without code: result element (r, j) holds the
// terms V[r, k] with coefficient M[k, j] for every k where both are
// present, in increasing k.
//
// M (triplets msubi, msubj, mcof sorted by row, then column) is walked
// column by column through its column starts and a stable column order,
// built by a counting sort into wi32. A dense V is a row-major block of
// variable indices on wi64; the product has an element for every row of V
// and every column group of M. A sparse V is a list of strictly increasing
// linear indices with a parallel list of variables; its rows, columns and
// row starts are built in wi32 before the count and fill passes, which
// merge each row of V with each column of M. Every element access is
// checked; a zero row length raises the error naming `xshape`.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using msubi_in = in_i32<"msubi">;
using msubj_in = in_i32<"msubj">;
using mcof_in = in_f64<"mcof">;
using wi32_out = out_i32<"wi32">;

// Column starts (mcols + 1) and the stable column order (nnz) of M in wi32.
// With mcols = 1 the order is the identity. steps (mcols or mcols - 1) is
// the number of prefix-sum steps; both give the same starts.
void sort_columns(std::int32_t mcols, std::int32_t steps, std::int32_t colstart, msubj_in msubj, std::int32_t nnz,
                  std::int32_t order, wi32_out wi32)
{
    if (mcols == 1) {
        for (std::int64_t e = 0; e < nnz; ++e) {
            wi32[order + e] = static_cast<std::int32_t>(e);
        }
        wi32[colstart] = 0;
        wi32[colstart + 1] = nnz;
        return;
    }
    wi32[colstart] = 0;
    counting_sort(wi32, colstart, order, mcols, nnz, steps, [&](std::int64_t k) { return msubj[k]; });
}

// start plus the number of column groups along M's column order.
std::int32_t count_column_groups(msubj_in msubj, std::int32_t start, std::int32_t nnz, std::int32_t order,
                                 wi32_in wi32)
{
    for_each_run(nnz, [&](std::int64_t p) { return msubj[wi32[order + p]]; },
                 [&](std::int64_t, std::int64_t) { start = start + 1; });
    return start;
}

// V M for a dense V (vrows x vcols at wi64[vpos], row-major), appended at
// the counters E and T; result element (r, j) has the linear index
// j + rcols r. Returns (E, T).
std::tuple<std::int32_t, std::int32_t> fill_dense_product(
    std::int32_t nout, std::int32_t nterm, mcof_in mcof, std::int32_t rcols, msubi_in msubi, msubj_in msubj,
    std::int32_t vpos, std::int32_t nnz, std::int32_t order, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
    ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, wi32_in wi32, wi64_in wi64,
    std::int32_t vrows, std::int32_t vcols)
{
    auto entry = [&](std::int64_t p) { return std::int64_t{wi32[order + p]}; };
    for (std::int32_t r = 0; nnz > 0 && r < vrows; ++r) {
        for_each_run(nnz, [&](std::int64_t p) { return msubj[entry(p)]; },
                     [&](std::int64_t first, std::int64_t last) {
                         for (std::int64_t p = first; p <= last; ++p) {
                             const std::int64_t w = entry(p);
                             ri64[std::int64_t{rsubj} + nterm] = wi64[vcols * r + msubi[w] + vpos];
                             rf64[std::int64_t{rcof} + nterm] = mcof[w];
                             nterm = nterm + 1;
                         }
                         ri64[std::int64_t{rsp} + nout] = msubj[entry(first)] + std::int64_t{rcols} * r;
                         ri32[std::int64_t{rptrb} + nout + 1] = nterm;
                         nout = nout + 1;
                     });
    }
    return {nout, nterm};
}

// wi32[pos + k] = 0 for k = 0 .. n (nothing when n < 0).
void clear_row_starts(std::int32_t pos, wi32_out wi32, std::int32_t n)
{
    wi32.need(pos, std::int64_t{n} + 1);
    for (std::int64_t k = 0; k <= n; ++k) {
        wi32[pos + k] = 0;
    }
}

// The row and column of each entry of a sparse V (row length xshape[1]; in
// vector mode 1 one row, the index being the column) and V's row starts,
// whose entries 1 .. vrows must be zero on entry.
void index_sparse_rows(std::int32_t mode, std::int32_t vnnz, std::int32_t rowstart, std::int32_t vindex,
                       wi32_out wi32, wi64_in wi64, std::int32_t vrows, in_i32<"xshape"> xshape, std::int32_t vrow,
                       std::int32_t vcol)
{
    if (mode == 1) {
        for (std::int64_t e = 0; e < vnnz; ++e) {
            wi32[vrow + e] = 0;
            wi32[vcol + e] = static_cast<std::int32_t>(wi64[vindex + e]);
        }
        wi32[rowstart] = 0;
        wi32[rowstart + 1] = vnnz;
        return;
    }
    const std::int64_t L = vnnz > 0 ? xshape[1] : 0;
    for (std::int64_t e = 0; e < vnnz; ++e) {
        const std::int64_t index = wi64[vindex + e];
        wi32[vrow + e] = static_cast<std::int32_t>(quotient(index, L, "xshape"));
        wi32[vcol + e] = static_cast<std::int32_t>(remainder(index, L, "xshape"));
    }
    wi32[rowstart] = 0;
    for (std::int64_t e = 0; e < vnnz; ++e) {
        const std::int64_t slot = rowstart + std::int64_t{wi32[vrow + e]} + 1;
        wi32[slot] = wi32[slot] + 1;
    }
    for (std::int64_t r = 0; r < vrows; ++r) {
        wi32[rowstart + r + 1] = wi32[rowstart + r + 1] + wi32[rowstart + r];
    }
}

// Calls match(l, w) for each V entry l of row r and M entry w of column j
// with equal inner index; returns the number of matches.
template <class Match>
std::int64_t merge_row_with_column(const wi32_in& wi32, const msubi_in& msubi, std::int64_t rowstart,
                                   std::int64_t vcol, std::int64_t colstart, std::int64_t order, std::int64_t r,
                                   std::int64_t j, Match match)
{
    return merge_equal_keys(
        wi32[rowstart + r], wi32[rowstart + r + 1], wi32[colstart + j], wi32[colstart + j + 1],
        [&](std::int64_t l) { return wi32[vcol + l]; },
        [&](std::int64_t p) { return msubi[wi32[order + p]]; },
        [&](std::int64_t l, std::int64_t p) { match(l, std::int64_t{wi32[order + p]}); });
}

// The elements and terms of V M for a sparse V, added to E and T: a pair
// (r, j) with at least one match is one element. Returns (E, T).
std::tuple<std::int32_t, std::int32_t> count_sparse_product(std::int32_t mcols, std::int32_t colstart,
                                                           msubi_in msubi, std::int32_t nout, std::int32_t nterm,
                                                           std::int32_t order, std::int32_t rowstart,
                                                           wi32_in wi32, std::int32_t vrows, std::int32_t vcol)
{
    for (std::int64_t r = 0; mcols > 0 && r < vrows; ++r) {
        for (std::int64_t j = 0; j < mcols; ++j) {
            const std::int64_t matches = merge_row_with_column(wi32, msubi, rowstart, vcol, colstart, order, r, j,
                                                               [](std::int64_t, std::int64_t) {});
            if (matches >= 1) {
                nterm = nterm + static_cast<std::int32_t>(matches);
                nout = nout + 1;
            }
        }
    }
    return {nout, nterm};
}

// V M for a sparse V: the whole result from element and term 0, ptrb[0]
// included; sp (r n + j) only when write_sp.
void fill_sparse_product(mcof_in mcof, std::int32_t n, std::int32_t colstart, msubi_in msubi, std::int32_t vvar,
                         std::int32_t order, std::int32_t rowstart, std::int32_t rcof, rf64_out rf64, bool write_sp,
                         ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp,
                         wi32_in wi32, wi64_in wi64, std::int32_t vrows, std::int32_t vcol)
{
    ri32[rptrb] = 0;
    std::int64_t elements = 0;
    std::int64_t terms = 0;
    for (std::int32_t r = 0; n > 0 && r < vrows; ++r) {
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int64_t matches =
                merge_row_with_column(wi32, msubi, rowstart, vcol, colstart, order, r, j,
                                      [&](std::int64_t l, std::int64_t w) {
                                          ri64[rsubj + terms] = wi64[vvar + l];
                                          rf64[rcof + terms] = mcof[w];
                                          ++terms;
                                      });
            if (matches >= 1) {
                ri32[rptrb + elements + 1] = static_cast<std::int32_t>(terms);
                if (write_sp) {
                    ri64[rsp + elements] = r * n + j;
                }
                ++elements;
            }
        }
    }
}

const kernel_entry table[] = {
    {method<fill_sparse_product>, {490}},
    {method<count_sparse_product>, {489}},
    {method<index_sparse_rows>, {488}},
    {method<clear_row_starts>, {487}},
    {method<fill_dense_product>, {486}},
    {method<count_column_groups>, {485}},
    {method<sort_columns>, {484}},
};

}  // namespace

const kernel_family variable_matrix_kernels{table};

}  // namespace fragments
