// Concatenation of k stacked expressions (the operands, on the work stacks)
// into one result expression, as arrays are concatenated along an axis.
//
// The operands are described by per-operand tables, int32 arrays with one
// entry per operand: the positions of its components (ptr_base, nidxs_base,
// cof_base, codeptr, code, cconst, sp_base, shape_base), its atom count
// (ncodeatom, >= 1 when it carries programs), its stored elements (nelem) and
// terms (nnz), whether it is sparse (hassp) and its extent along the axis
// (d1s). A term is copied with its program; a term of an operand without
// programs gets the zero program (2, 0.0) when the result carries programs.
//
// Along the first axis the operands follow one another (sparse result);
// dense operands along any axis interleave in blocks (dense result); sparse
// operands along another axis go through item lists with their result
// linear indices, a radix sort over the result's axes, and a gather. The
// shape kernels check that operands fit and compute extents, offsets and
// the products of the extents before and after the axis (32-bit, wrapping).
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// The per-operand position tables of the copying kernels.
struct operand_tables {
    in_i32<"cconst"> cconst;
    in_i32<"code"> code;
    in_i32<"codeptr"> codeptr;
    in_i32<"cof_base"> cof_base;
    in_i32<"ncodeatom"> ncodeatom;
    in_i32<"nidxs_base"> nidxs_base;
    in_i32<"ptr_base"> ptr_base;
    wi32_in wi32;
    wi64_in wi64;
    wf64_in wf64;

    // Operand i, without its sp.
    operand at_index(std::int64_t i) const
    {
        const bool programs = ncodeatom[i] >= 1;
        return operand{wi32,
                       wi64,
                       wf64,
                       ptr_base[i],
                       nidxs_base[i],
                       cof_base[i],
                       programs ? codeptr[i] : 0,
                       programs ? code[i] : 0,
                       programs ? cconst[i] : 0,
                       0,
                       programs};
    }
};

// ----- sizes ------------------------------------------------------------------------------

// (has programs, atoms, elements, terms) of a concatenation, each the start
// value combined with the k operands; with programs, an operand without them
// takes one atom per term.
std::tuple<bool, std::int32_t, std::int32_t, std::int32_t> concatenation_sizes(
    std::int32_t k, in_i32<"ncodeatom"> ncodeatom, in_i32<"nelem"> nelem, in_i32<"nnz"> nnz, bool has,
    std::int32_t atoms, std::int32_t elements, std::int32_t terms)
{
    for (std::int32_t i = 0; i < k; ++i) {
        has = has || ncodeatom[i] > 0;
        elements += nelem[i];
        terms += nnz[i];
    }
    if (has) {
        for (std::int32_t i = 0; i < k; ++i) {
            atoms += ncodeatom[i] > 0 ? ncodeatom[i] : nnz[i];
        }
    }
    return {has, atoms, elements, terms};
}

// ----- along the first axis ----------------------------------------------------------------

// The operands one after another into a sparse result: each stored element
// keeps its terms and gets the linear index offset + its own (e for a dense
// operand), the offset growing by each operand's full size.
void concatenate_first_axis(in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                            in_i32<"cof_base"> cof_base, in_i32<"hassp"> hassp, std::int32_t k,
                            in_i32<"ncodeatom"> ncodeatom, std::int32_t nd, in_i32<"nelem"> nelem,
                            in_i32<"nidxs_base"> nidxs_base, in_i32<"ptr_base"> ptr_base, std::int32_t rcconst,
                            std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
                            ri64_out ri64, std::int32_t programs, std::int32_t rsubj, std::int32_t rptrb,
                            std::int32_t rsp, in_i32<"shape_base"> shape_base, in_i32<"sp_base"> sp_base,
                            wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand_tables tables{cconst, code, codeptr, cof_base, ncodeatom, nidxs_base, ptr_base, wi32, wi64, wf64};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    r.begin(programs > 0);
    std::int64_t offset = 0;
    for (std::int32_t i = 0; i < k; ++i) {
        const operand x = tables.at_index(i);
        const bool sparse = hassp[i] != 0;
        for (std::int64_t e = 0; e < nelem[i]; ++e) {
            copy_element(x, e, r, programs > 0);
            r.end_element(offset + (sparse ? wi64[at(sp_base[i], e)] : e));
        }
        std::int64_t size = 1;
        for (std::int64_t d = 0; d < nd; ++d) {
            size *= wi32[at(shape_base[i], d)];
        }
        offset += size;
    }
}

// Dense operands along an axis with P the product of the extents before it
// and Q after it: for every outer index p, operand i's block of d1s[i] * Q
// elements, in row-major order of the concatenated shape.
void concatenate_dense(in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                       in_i32<"cof_base"> cof_base, std::int32_t P, in_i32<"d1s"> d1s, std::int32_t Q, std::int32_t k,
                       in_i32<"ncodeatom"> ncodeatom, in_i32<"nidxs_base"> nidxs_base, bool programs,
                       in_i32<"ptr_base"> ptr_base, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
                       std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
                       std::int32_t rptrb, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand_tables tables{cconst, code, codeptr, cof_base, ncodeatom, nidxs_base, ptr_base, wi32, wi64, wf64};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst};
    r.begin(programs);
    if (k <= 0 || Q <= 0) {
        return;
    }
    for (std::int64_t p = 0; p < P; ++p) {
        for (std::int32_t i = 0; i < k; ++i) {
            const operand x = tables.at_index(i);
            const std::int64_t g = d1s[i];
            for (std::int64_t j = 0; j < g; ++j) {
                for (std::int64_t q = 0; q < Q; ++q) {
                    copy_element(x, (g * p + j) * Q + q, r, programs);
                    r.end_element();
                }
            }
        }
    }
}

// ----- along another axis, sparse operands ---------------------------------------------------

// Lists every stored element of every operand as an item: operand number,
// element number and key, the element's linear index in the result. With u
// = (outer * g + a) * Q + inner in an operand of extent g along the axis,
// the key is (outer * D + offset + a) * Q + inner.
void list_items(in_i32<"d1s"> d1s, std::int32_t Q, in_i32<"hassp"> hassp, std::int32_t k, in_i32<"nelem"> nelem,
                in_i32<"offset"> offset, std::int32_t D, in_i32<"sp_base"> sp_base, std::int32_t operands,
                std::int32_t elements, std::int32_t keys, wi64_in wi64, xi32_out xi32, xi64_out xi64)
{
    std::int64_t x = 0;
    for (std::int32_t i = 0; i < k; ++i) {
        const std::int64_t g = d1s[i];
        const std::int64_t n = nelem[i];
        for (std::int64_t e = 0; e < n; ++e) {
            const std::int64_t u = hassp[i] != 0 ? wi64[at(sp_base[i], e)] : e;
            const std::int64_t along = remainder<std::int64_t>(quotient<std::int64_t>(u, Q, "Q"), g, "d1s");
            const std::int64_t outer = quotient<std::int64_t>(u, g * Q, "d1s");
            xi64[at(keys, x + e)] = remainder<std::int64_t>(u, Q, "Q") + Q * (along + offset[i] + outer * D);
            xi32[at(operands, x + e)] = i;
            xi32[at(elements, x + e)] = static_cast<std::int32_t>(e);
        }
        x += n;
    }
}

// Least-significant-digit radix sort of the item numbers by key over the nd
// axes of the result shape (ri32 from `shape`), last axis first, each pass a
// stable counting sort from one buffer into the other. Returns the position
// of the buffer that holds the sorted list, then the other one.
std::tuple<std::int32_t, std::int32_t> sort_items(std::int32_t U, in_i32<"ri32"> ri32, std::int32_t nd,
                                                  std::int32_t n, std::int32_t shape, std::int32_t V,
                                                  std::int32_t keys, xi32_out xi32, xi64_in xi64,
                                                  std::int32_t count)
{
    if (nd > 0) {
        ri32.need(shape, nd);
    }
    scratch<std::int64_t> stride(nd, "ri32");
    if (nd > 0) {
        stride[nd - 1] = 1;
    }
    for (std::int64_t d = std::int64_t{nd} - 2; d >= 0; --d) {
        stride[d] = stride[d + 1] * ri32[at(shape, d + 1)];
    }
    for (std::int64_t j = 0; j < n; ++j) {
        xi32[at(U, j)] = static_cast<std::int32_t>(j);
    }
    for (std::int64_t pass = 0; pass < nd; ++pass) {
        const std::int64_t d = nd - 1 - pass;
        const std::int64_t m = ri32[at(shape, d)];
        auto digit = [&](std::int64_t item) {
            const std::int64_t key = xi64[at(keys, item)];
            return remainder<std::int64_t>(quotient<std::int64_t>(key, stride[d], "ri32"), m, "ri32");
        };
        for (std::int64_t c = 0; c <= m; ++c) {
            xi32[at(count, c)] = 0;
        }
        for (std::int64_t j = 0; j < n; ++j) {
            xi32[at(count, digit(xi32[at(U, j)]) + 1)] += 1;
        }
        for (std::int64_t c = 0; c < m; ++c) {
            xi32[at(count, c + 1)] += xi32[at(count, c)];
        }
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int32_t item = xi32[at(U, j)];
            const std::int64_t slot = at(count, digit(item));
            xi32[at(V, xi32[slot])] = item;
            xi32[slot] += 1;
        }
        std::swap(U, V);
    }
    return {U, V};
}

// Writes the items in sorted order as a sparse result: each item's terms, and
// its key as the element's linear index.
void gather_items(in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                  in_i32<"cof_base"> cof_base, std::int32_t sorted, in_i32<"ncodeatom"> ncodeatom,
                  in_i32<"nidxs_base"> nidxs_base, bool programs, in_i32<"ptr_base"> ptr_base, std::int32_t rcconst,
                  std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
                  ri64_out ri64, std::int32_t first_codeptr, std::int32_t n, std::int32_t rsubj, std::int32_t rptrb,
                  std::int32_t rsp, std::int32_t operands, std::int32_t elements, std::int32_t keys, wf64_in wf64,
                  wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand_tables tables{cconst, code, codeptr, cof_base, ncodeatom, nidxs_base, ptr_base, wi32, wi64, wf64};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    r.begin(first_codeptr > 0);
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int32_t item = xi32[at(sorted, j)];
        const operand x = tables.at_index(xi32[at(operands, item)]);
        copy_element(x, xi32[at(elements, item)], r, programs);
        r.end_element(xi64[at(keys, item)]);
    }
}

// ----- shapes and extents ----------------------------------------------------------------------

// Whether the operands fit for a concatenation along axis a: (all dense,
// mismatch). Operand 0 is the reference (nd extents at `reference`); every
// later operand must have rank nd and equal extents off the axis. Once a
// mismatch is found no more extents are compared.
std::tuple<bool, bool> check_concatenation(bool all_dense, std::int32_t a, in_i32<"hassp"> hassp, bool mismatch,
                                           std::int32_t k, std::int32_t nd, in_i32<"nds"> nds,
                                           std::int32_t reference, in_i32<"shape_base"> shape_base, wi32_in wi32)
{
    for (std::int32_t i = 1; i < k; ++i) {
        if (!mismatch) {
            mismatch = nds[i] != nd;
            for (std::int32_t j = 0; !mismatch && j < nd; ++j) {
                if (j != a) {
                    mismatch = wi32[at(shape_base[i], j)] != wi32[at(reference, j)];
                }
            }
        }
        all_dense = all_dense && hassp[i] == 0;
    }
    return {all_dense, mismatch};
}

// The result's extent along axis a: k for a new axis (a >= nd), else s plus
// every operand's extent a.
std::int32_t axis_extent(std::int32_t a, std::int32_t k, std::int32_t nd, std::int32_t s,
                         in_i32<"shape_base"> shape_base, wi32_in wi32)
{
    if (a >= nd) {
        return k;
    }
    for (std::int32_t i = 0; i < k; ++i) {
        s = s + wi32[at(shape_base[i], a)];
    }
    return s;
}

std::int32_t sum_d1s(std::int32_t s, in_i32<"d1s"> d1s, std::int32_t k)
{
    d1s.need(k);
    for (std::int32_t i = 0; i < k; ++i) {
        s = s + d1s[i];
    }
    return s;
}

// offset[i] = offset[i-1] + d1s[i-1] for i = 1 .. k-1; offset[0] is the
// caller's.
void axis_offsets(in_i32<"d1s"> d1s, std::int32_t k, out_i32<"offset"> offset)
{
    if (k <= 1) {
        return;
    }
    d1s.need(k - 1);
    offset.need(k);
    for (std::int32_t i = 1; i < k; ++i) {
        offset[i] = offset[i - 1] + d1s[i - 1];
    }
}

void copy_shape(std::int32_t n, out_i32<"shape"> shape, in_i32<"shape_"> shape_)
{
    shape.need(n);
    shape_.need(n);
    for (std::int32_t j = 0; j < n; ++j) {
        shape[j] = shape_[j];
    }
}

// The largest of s and ri32[p] .. ri32[p+n-1].
std::int32_t largest_extent(std::int32_t s, in_i32<"ri32"> ri32, std::int32_t n, std::int32_t p)
{
    ri32.need(p, n);
    for (std::int64_t j = 0; j < n; ++j) {
        s = std::max(s, ri32[at(p, j)]);
    }
    return s;
}

// s times the extents strictly between axes lo and hi.
std::int32_t product_between(std::int32_t lo, std::int32_t hi, std::int32_t s, std::int32_t p, wi32_in wi32)
{
    for (std::int64_t j = std::int64_t{lo} + 1; j < hi; ++j) {
        s = s * wi32[at(p, j)];
    }
    return s;
}

// s times the first n extents.
std::int32_t product_before(std::int32_t n, std::int32_t s, std::int32_t p, wi32_in wi32)
{
    wi32.need(p, n);
    for (std::int64_t j = 0; j < n; ++j) {
        s = s * wi32[at(p, j)];
    }
    return s;
}

const kernel_entry table[] = {
    {method<concatenation_sizes>, {436}},
    {method<concatenate_first_axis>, {445}},
    {method<concatenate_dense>, {442}},
    {method<list_items>, {447}},
    {method<sort_items>, {448}},
    {method<gather_items>, {449}},
    {method<check_concatenation>, {434}},
    {method<axis_extent>, {435}},
    {method<sum_d1s>, {439}},
    {method<axis_offsets>, {438}},
    {method<copy_shape>, {433}},
    {method<largest_extent>, {446}},
    {method<product_between>, {444}},
    {method<product_before>, {443}},
};

}  // namespace

const kernel_family concatenation_kernels{table};

}  // namespace fragments
