// The sum of an operand along one axis: result element (..., j, ...), the
// axis removed, holds the terms of every operand element that differs from
// it only in the reduced axis, in increasing order of the reduced index.
// Coefficients are not changed and terms are not combined; code is copied
// unchanged when the result carries code (rncodeatom > 0).
//
// A dense operand is reduced in one call over a strided d0 x d1 x d2 view
// (summed over d1). A sparse operand is reduced in three steps: a stable
// radix sort of its element positions by every axis but the reduced one
// (last axis first), a count of the result elements, and a merge of each
// run of equal result keys into one element. For the reduced axis a of
// extents D: npost = D[a+1] ... D[nd-1], blk = npost D[a], npre =
// D[0] ... D[a-1]; an element of linear index v has the keys
// k1 = (v div blk) mod npre and k2 = v mod npost, and the result index
// k1 npost + k2. Every element access is checked; a zero divisor raises the
// error naming it.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// Sums a dense operand over the middle axis of the view d0 x d1 x d2 with
// strides s0, s1 (and 1): for i < d0, j < d2, the result element gets the
// terms of the elements s0 i + s1 g + j, g < d1. The operand's pointer part
// must hold a pointer per element of the view. Returns (natom, nout, nterm).
std::tuple<std::int32_t, std::int32_t, std::int32_t> sum_dense_axis(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t d0, std::int32_t d1, std::int32_t d2, std::int32_t nout, std::int32_t nterm, std::int32_t nidxs,
    std::int32_t ptr, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
    rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rncodeatom, std::int32_t rnidxs, std::int32_t rptr,
    std::int32_t s0, std::int32_t s1, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const bool with_code = rncodeatom > 0;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .nidxs = nidxs, .cof = cof,
                          .codeptr = codeptr, .code = code, .cconst = cconst, .has_code = with_code};
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst, .nterm = nterm, .natom = natom};
    if (d2 <= 0) {
        return {natom, nout, nterm};
    }
    wi32.need(ptr, view_size({d0, d1, d2}));   // a pointer per element of the view
    for (std::int64_t i = 0; i < d0; ++i) {
        for (std::int64_t j = 0; j < d2; ++j) {
            for (std::int64_t g = 0; g < d1; ++g) {
                res.copy_element(op, s0 * i + s1 * g + j, with_code);
            }
            ri32[std::int64_t{rptr} + nout + 1] = res.nterm;
            nout = nout + 1;
        }
    }
    return {res.natom, nout, res.nterm};
}

// Sorts the nelem element positions at xperm by every axis but `axis`, last
// axis first, each pass a stable counting sort by the axis's digit of the
// element's linear index into the other buffer. Nothing is done when the
// reduced axis is the last one. Returns (xperm, xtmp): the sorted order is
// at the first.
std::tuple<std::int32_t, std::int32_t> sort_for_axis_sum(std::int32_t xperm, std::int32_t axis, std::int32_t nd,
                                                        std::int32_t nelem, std::int32_t xbucket, std::int32_t shape,
                                                        std::int32_t sp, std::int32_t xtmp, wi32_in wi32,
                                                        wi64_in wi64, xi32_out xi32)
{
    if (axis >= nd - 1) {
        return {xperm, xtmp};
    }
    wi32.need(shape, nd);
    wi64.need(sp, nelem);
    xi32.need(xperm, nelem);
    xi32.need(xtmp, nelem);
    scratch<std::int64_t> stride(nd, "nd");
    stride[nd - 1] = 1;
    for (std::int64_t k = nd - 2; k >= 0; --k) {
        stride[k] = stride[k + 1] * wi32[std::int64_t{shape} + k + 1];
    }
    for (std::int64_t x = nd - 1; x >= 0; --x) {
        if (x == axis) {
            continue;
        }
        const std::int64_t extent = wi32[shape + x];
        const std::int64_t step = stride[x];
        auto digit = [&](std::int64_t position) {
            return remainder(quotient(wi64[sp + position], step, "shape"), extent, "shape");
        };
        xi32.need(xbucket, extent + 1);
        for (std::int64_t b = 0; b <= extent; ++b) {
            xi32[xbucket + b] = 0;
        }
        for (std::int64_t k = 0; k < nelem; ++k) {
            const std::int64_t slot = xbucket + digit(k) + 1;
            xi32[slot] = xi32[slot] + 1;
        }
        for (std::int64_t b = 0; b < extent; ++b) {
            xi32[xbucket + b + 1] = xi32[xbucket + b + 1] + xi32[xbucket + b];
        }
        for (std::int64_t k = 0; k < nelem; ++k) {
            const std::int32_t p = xi32[xperm + k];
            const std::int64_t slot = xbucket + digit(p);
            const std::int32_t b = xi32[slot];
            xi32[std::int64_t{xtmp} + b] = p;
            xi32[slot] = b + 1;
        }
        std::swap(xperm, xtmp);
    }
    return {xperm, xtmp};
}

// The result keys (k1, k2) of linear index v.
struct axis_keys {
    std::int64_t k1;
    std::int64_t k2;
    bool operator==(const axis_keys&) const = default;
};

axis_keys keys_of(std::int64_t v, std::int64_t blk, std::int64_t npre, std::int64_t npost)
{
    return {remainder(quotient(v, blk, "blk"), npre, "npre"), remainder(v, npost, "npost")};
}

// Counts the runs of equal keys along the n sorted positions at xperm,
// continuing from the keys (last1, last2) of the previous position.
// Returns (last1, last2, nout).
std::tuple<std::int64_t, std::int64_t, std::int32_t> count_axis_sum(std::int32_t xperm, std::int32_t npre,
                                                                   std::int32_t npost, std::int32_t n,
                                                                   std::int64_t last1, std::int64_t last2,
                                                                   std::int32_t nout, std::int32_t blk,
                                                                   std::int32_t sp, wi64_in wi64,
                                                                   in_i32<"xi32"> xi32)
{
    xi32.need(xperm, n);
    axis_keys last{last1, last2};
    for (std::int64_t k = 0; k < n; ++k) {
        const axis_keys keys = keys_of(wi64[sp + std::int64_t{xi32[xperm + k]}], blk, npre, npost);
        if (!(keys == last)) {
            last = keys;
            nout = nout + 1;
        }
    }
    return {last.k1, last.k2, nout};
}

// Merges each run of equal keys among the sorted positions opos .. stop - 1
// at xperm into one result element, the terms in sorted order. Returns
// (natom, opos, nout, nterm), opos being where the walk ended.
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> merge_axis_sum(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t xperm, std::int32_t npre, std::int32_t npost, std::int32_t opos, std::int32_t nout,
    std::int32_t nterm, std::int32_t stop, std::int32_t nidxs, std::int32_t ptr, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t rncodeatom, std::int32_t rnidxs, std::int32_t rptr, std::int32_t rsp, std::int32_t blk,
    std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, in_i32<"xi32"> xi32)
{
    const bool with_code = rncodeatom > 0;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .nidxs = nidxs, .cof = cof,
                          .codeptr = codeptr, .code = code, .cconst = cconst, .has_code = with_code};
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst, .nterm = nterm, .natom = natom};
    auto element = [&](std::int64_t position) { return std::int64_t{xi32[xperm + position]}; };
    auto keys_at = [&](std::int64_t position) {
        return keys_of(wi64[sp + element(position)], blk, npre, npost);
    };
    std::int64_t g = opos;
    while (g < stop) {
        const axis_keys keys = keys_at(g);
        std::int64_t h = g;
        while (h + 1 < stop && keys_at(h + 1) == keys) {
            ++h;
        }
        for (std::int64_t q = g; q <= h; ++q) {
            res.copy_element(op, element(q), with_code);
        }
        ri64[std::int64_t{rsp} + nout] = keys.k1 * npost + keys.k2;
        ri32[std::int64_t{rptr} + nout + 1] = res.nterm;
        nout = nout + 1;
        g = h + 1;
    }
    return {res.natom, static_cast<std::int32_t>(g), nout, res.nterm};
}

const kernel_entry table[] = {
    {method<sum_dense_axis>, {544}},
    {method<merge_axis_sum>, {539}},
    {method<count_axis_sum>, {536}},
    {method<sort_for_axis_sum>, {533}},
};

}  // namespace

const kernel_family axis_sum_kernels{table};

}  // namespace fragments
