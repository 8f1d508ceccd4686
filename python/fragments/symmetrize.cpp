// The five-axis view of a pair of axes p < q of a shape, and the symmetric
// part of an operand over that pair.
//
// Five-axis view: extents dim = (d0, n, d2, n, d4), where d0 is the product
// of the axes before p, d2 of those between p and q, d4 of those after q,
// and row-major strides with stride[4] given by the caller. The symmetric
// part of X: the element (a0, a1, a2, a3, a4) becomes one half of X there
// plus one half of X at (a0, a3, a2, a1, a4); a diagonal element (a1 = a3)
// is copied unchanged. Halved terms get their code followed by the scaling
// atoms (2, 0.5), (5); copied terms keep their code.
//
// A dense operand gives a dense result, counted and filled in one call
// each. A sparse operand gives a sparse result that stores every element
// whose own or transposed index is stored: its elements are merged from the
// stored order and the transposed order, which a counting sort of the
// element positions over the axes 1, 2, 3, 0 of the view builds in scratch.
// Counters wrap in 32 bits; every element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// ----- the five-axis view -----------------------------------------------------

using dim_in = in_i32<"dim">;
using dim_out = out_i32<"dim">;

// stride[k] = stride[k+1] dim[k+1] for k = 3, 2, 1, 0, in 64 bits.
void five_axis_strides64(dim_in dim, out_i64<"stride", required> stride)
{
    dim.need(5);
    stride.need(5);
    for (std::int64_t k = 3; k >= 0; --k) {
        stride[k] = stride[k + 1] * dim[k + 1];
    }
}

// The same in 32 bits.
void five_axis_strides32(dim_in dim, out_i32<"stride", required> stride)
{
    dim.need(5);
    stride.need(5);
    for (std::int64_t k = 3; k >= 0; --k) {
        stride[k] = stride[k + 1] * dim[k + 1];
    }
}

// dim[entry] times wi32[shape + k] for first <= k < end, in 32 bits, the
// running product stored after every factor.
void multiply_extents(dim_out dim, std::int64_t entry, wi32_in wi32, std::int64_t shape, std::int64_t first,
                      std::int64_t end)
{
    if (first >= end) {
        return;
    }
    dim.check_index(entry);
    wi32.need(shape + first, end - first);
    for (std::int64_t k = first; k < end; ++k) {
        dim[entry] = dim[entry] * wi32[shape + k];
    }
}

// d0: the product of the n axes before the first paired axis.
void leading_extent(dim_out dim, std::int32_t n, std::int32_t shape, wi32_in wi32)
{
    multiply_extents(dim, 0, wi32, shape, 0, n);
}

// d2: the product of the axes strictly between lo and hi.
void middle_extent(dim_out dim, std::int32_t lo, std::int32_t hi, std::int32_t shape, wi32_in wi32)
{
    multiply_extents(dim, 2, wi32, shape, std::int64_t{lo} + 1, hi);
}

void middle_extent_reordered(dim_out dim, std::int32_t shape, wi32_in wi32, std::int32_t lo, std::int32_t hi)
{
    middle_extent(dim, lo, hi, shape, wi32);
}

// d4: the product of the axes strictly between lo and hi (after the second
// paired axis when lo = q and hi = nd).
void trailing_extent(dim_out dim, std::int32_t lo, std::int32_t hi, std::int32_t shape, wi32_in wi32)
{
    multiply_extents(dim, 4, wi32, shape, std::int64_t{lo} + 1, hi);
}

void trailing_extent_reordered(dim_out dim, std::int32_t hi, std::int32_t shape, wi32_in wi32, std::int32_t lo)
{
    trailing_extent(dim, lo, hi, shape, wi32);
}

// ----- dense operands ---------------------------------------------------------

using stride64_in = in_i64<"stride">;

// Subtracts the terms (and, with code, the atoms plus 4 per term) of every
// diagonal element from the counters. Started from 2T terms and 2A + 4T
// atoms of an operand with T terms and A atoms, the result is what the fill
// writes. Returns (natom, nterm).
std::tuple<std::int32_t, std::int32_t> count_dense_symmetric(std::int32_t codeptr, dim_in dim,
                                                            std::int32_t rncodeatom, std::int32_t ptr,
                                                            std::int32_t natom, std::int32_t nterm,
                                                            stride64_in stride, wi32_in wi32)
{
    dim.need(5);
    stride.need(5);
    if (dim[0] <= 0 || dim[1] <= 0 || dim[2] <= 0 || dim[4] <= 0) {
        return {natom, nterm};
    }
    wi32.need(ptr, view_size({dim[0], dim[1], dim[2], dim[3], dim[4]}));   // a pointer per element
    const operand_view op{.wi32 = wi32, .wi64 = in_i64<"wi64">(), .wf64 = in_f64<"wf64">(), .ptr = ptr,
                          .codeptr = codeptr, .has_code = rncodeatom >= 1};
    const std::int64_t diagonal_step = stride[1] + stride[3];
    for (std::int64_t a0 = 0; a0 < dim[0]; ++a0) {
        for (std::int64_t a2 = 0; a2 < dim[2]; ++a2) {
            for (std::int64_t a4 = 0; a4 < dim[4]; ++a4) {
                for (std::int64_t i = 0; i < dim[1]; ++i) {
                    const std::int64_t e = a0 * stride[0] + a2 * stride[2] + a4 * stride[4] + i * diagonal_step;
                    const std::int32_t t = op.term_count(e);
                    nterm = nterm - t;
                    if (op.has_code) {
                        natom = natom - (4 * t + op.atom_count(e));
                    }
                }
            }
        }
    }
    return {natom, nterm};
}

// Writes the symmetric part of a dense operand, element by element in
// row-major order from operand element opos (0 for a whole operand).
// Returns (natom, opos, nterm, nout).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> fill_dense_symmetric(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t n, dim_in dim, std::int32_t opos, std::int32_t nidxs, std::int32_t nterm, std::int32_t ptr,
    std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, std::int32_t nout,
    rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rncodeatom, std::int32_t rnidxs, std::int32_t rptr,
    stride64_in stride, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    dim.need(5);
    stride.need(5);
    if (dim[0] <= 0 || n <= 0 || dim[2] <= 0 || dim[4] <= 0) {
        return {natom, opos, nterm, nout};
    }
    const bool with_code = rncodeatom != 0;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .nidxs = nidxs, .cof = cof,
                          .codeptr = codeptr, .code = code, .cconst = cconst, .has_code = with_code};
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst, .nterm = nterm, .natom = natom};
    for (std::int64_t a0 = 0; a0 < dim[0]; ++a0) {
        for (std::int64_t a1 = 0; a1 < n; ++a1) {
            for (std::int64_t a2 = 0; a2 < dim[2]; ++a2) {
                for (std::int64_t a3 = 0; a3 < n; ++a3) {
                    for (std::int64_t a4 = 0; a4 < dim[4]; ++a4) {
                        const std::int64_t e = opos;
                        if (a1 == a3) {
                            res.copy_element(op, e, with_code);
                        } else {
                            const std::int64_t et =
                                a0 * stride[0] + a3 * stride[1] + a2 * stride[2] + a1 * stride[3] + a4;
                            res.scale_element(op, e, 0.5, with_code);
                            res.scale_element(op, et, 0.5, with_code);
                        }
                        ri32[std::int64_t{rptr} + nout + 1] = res.nterm;
                        opos = opos + 1;
                        nout = nout + 1;
                    }
                }
            }
        }
    }
    return {res.natom, opos, res.nterm, nout};
}

// ----- sparse operands --------------------------------------------------------

// A stable counting sort of the n element positions listed at xperm, one pass
// per entry of sortidx (four are considered): the key of position x is
// (wi64[sp + x] div stride[ax]) mod dim[ax]; a pass over an axis of extent
// 1 or less is skipped. Each pass writes to the other buffer and exchanges
// the two offsets. Returns (xperm, xtmp): the sorted list is at the first.
std::tuple<std::int32_t, std::int32_t> sort_by_transposed_index(std::int32_t xperm, dim_in dim, std::int32_t n,
                                                               in_i32<"sortidx"> sortidx, std::int32_t sp,
                                                               stride64_in stride, std::int32_t xtmp,
                                                               wi64_in wi64, xi32_out xi32, std::int32_t xbucket)
{
    sortidx.need(4);
    for (std::int64_t p = 0; p < 4; ++p) {
        const std::int32_t ax = sortidx[p];
        const std::int64_t m = dim[ax];
        if (m <= 1) {
            continue;
        }
        const std::int64_t step = stride[ax];
        auto key = [&](std::int64_t x) {
            return remainder(quotient(wi64[sp + x], step, "stride"), m, "dim");
        };
        xi32.need(std::int64_t{xbucket}, m + 1);
        xi32.need(std::int64_t{xperm}, n);
        xi32.need(std::int64_t{xtmp}, n);
        for (std::int64_t b = 0; b <= m; ++b) {
            xi32[xbucket + b] = 0;
        }
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t slot = xbucket + key(xi32[xperm + k]) + 1;
            xi32[slot] = xi32[slot] + 1;
        }
        for (std::int64_t b = 0; b < m; ++b) {
            xi32[xbucket + b + 1] = xi32[xbucket + b + 1] + xi32[xbucket + b];
        }
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int32_t x = xi32[xperm + k];
            const std::int64_t slot = xbucket + key(x);
            const std::int32_t b = xi32[slot];
            xi32[xtmp + std::int64_t{b}] = x;
            xi32[slot] = b + 1;
        }
        std::swap(xperm, xtmp);
    }
    return {xperm, xtmp};
}

// xi64[xtrans + k] = the transposed index of the element listed at
// xi32[xperm + k], for k < n.
void transposed_indices(std::int32_t xperm, std::int32_t n, std::int32_t sp, stride64_in stride, wi64_in wi64,
                        in_i32<"xi32"> xi32, xi64_out xi64, std::int32_t xtrans)
{
    xi32.need(xperm, n);
    xi64.need(xtrans, n);
    stride.need(4);
    for (std::int64_t k = 0; k < n; ++k) {
        xi64[xtrans + k] = transposed_index(wi64[sp + std::int64_t{xi32[xperm + k]}], stride);
    }
}

// nout plus the number of distinct indices in the two ascending lists of
// nelem entries: the stored indices and the transposed ones.
std::int32_t count_sparse_symmetric_elements(std::int32_t nelem, std::int32_t nout, std::int32_t sp,
                                             stride64_in /*stride*/, wi64_in wi64, in_i64<"xi64"> xi64,
                                             std::int32_t xtrans)
{
    std::int64_t i = 0;
    std::int64_t j = 0;
    while (i < nelem || j < nelem) {
        if (i < nelem && (j >= nelem || wi64[sp + i] < xi64[xtrans + j])) {
            ++i;
        } else if (i < nelem && wi64[sp + i] == xi64[xtrans + j]) {
            ++i;
            ++j;
        } else {
            ++j;
        }
        nout = nout + 1;
    }
    return nout;
}

// Adds the terms of the symmetric part of a sparse operand (a diagonal
// element once, an off-diagonal one twice) and, with code, their atoms (an
// off-diagonal element's twice, plus 4 per term). Returns (natom, nterm).
std::tuple<std::int32_t, std::int32_t> count_sparse_symmetric_terms(std::int32_t codeptr, std::int32_t rncodeatom,
                                                                   std::int32_t nelem, std::int32_t ptr,
                                                                   std::int32_t natom, std::int32_t nterm,
                                                                   std::int32_t sp, stride64_in stride,
                                                                   wi32_in wi32, wi64_in wi64)
{
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = in_f64<"wf64">(), .ptr = ptr,
                          .codeptr = codeptr, .has_code = rncodeatom >= 1};
    for (std::int64_t k = 0; k < nelem; ++k) {
        const std::int32_t t = op.term_count(k);
        const bool diagonal = on_diagonal(wi64[sp + k], stride);
        nterm = nterm + (diagonal ? t : 2 * t);
        if (op.has_code) {
            const std::int32_t c = op.atom_count(k);
            natom = natom + (diagonal ? c : 2 * (c + 2 * t));
        }
    }
    return {natom, nterm};
}

// Writes the symmetric part of a sparse operand: one result element per
// distinct index of the stored order (opos) and the transposed order
// (tpos), in increasing index order. An element stored only one way gets its
// halved terms at its own and at its transposed index; a pair stored both
// ways gives each index its own halved terms before its partner's; a
// diagonal element is copied. Returns (natom, nout, opos, tpos, nterm).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> fill_sparse_symmetric(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t xperm, std::int32_t nout, std::int32_t opos, std::int32_t tpos, std::int32_t nelem,
    std::int32_t nidxs, std::int32_t nterm, std::int32_t ptr, std::int32_t rcconst, std::int32_t rcode,
    std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rncodeatom,
    std::int32_t rnidxs, std::int32_t rptr, std::int32_t rsp, std::int32_t sp, stride64_in stride, wf64_in wf64,
    wi32_in wi32, wi64_in wi64, in_i32<"xi32"> xi32, in_i64<"xi64"> xi64, std::int32_t xtrans)
{
    const bool with_code = rncodeatom > 0;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .nidxs = nidxs, .cof = cof,
                          .codeptr = codeptr, .code = code, .cconst = cconst, .has_code = with_code};
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst, .nterm = nterm, .natom = natom};
    auto close = [&](std::int64_t index) {
        ri64[std::int64_t{rsp} + nout] = index;
        ri32[std::int64_t{rptr} + nout + 1] = res.nterm;
        nout = nout + 1;
    };
    while (opos < nelem || tpos < nelem) {
        const bool own = opos < nelem;
        const bool partner = tpos < nelem;
        const std::int64_t a = own ? wi64[std::int64_t{sp} + opos] : 0;
        const std::int64_t b = partner ? xi64[std::int64_t{xtrans} + tpos] : 0;
        if (partner && (!own || b < a)) {
            res.scale_element(op, xi32[std::int64_t{xperm} + tpos], 0.5, with_code);
            close(b);
            tpos = tpos + 1;
        } else if (own && (!partner || a < b)) {
            res.scale_element(op, opos, 0.5, with_code);
            close(a);
            opos = opos + 1;
        } else {
            if (on_diagonal(a, stride)) {
                res.copy_element(op, opos, with_code);
            } else {
                res.scale_element(op, opos, 0.5, with_code);
                res.scale_element(op, xi32[std::int64_t{xperm} + tpos], 0.5, with_code);
            }
            close(a);
            opos = opos + 1;
            tpos = tpos + 1;
        }
    }
    return {res.natom, nout, opos, tpos, res.nterm};
}

const kernel_entry table[] = {
    {method<fill_dense_symmetric>, {577}},
    {method<count_dense_symmetric>, {575}},
    {method<fill_sparse_symmetric>, {574}},
    {method<count_sparse_symmetric_elements>, {572}},
    {method<transposed_indices>, {571}},
    {method<count_sparse_symmetric_terms>, {570}},
    {method<sort_by_transposed_index>, {569}},
    {method<five_axis_strides64>, {567}},
    {method<trailing_extent>, {566}},
    {method<middle_extent>, {565}},
    {method<leading_extent>, {564}},
    {method<five_axis_strides32>, {555, 268}},
    {method<trailing_extent_reordered>, {554}},
    {method<middle_extent_reordered>, {553}},
};

}  // namespace

const kernel_family symmetrize_kernels{table};

}  // namespace fragments
