// The lower (a3 <= a1) or upper (a3 >= a1) triangle of an operand over a
// pair of axes of equal extent, seen through the five-axis view with int32
// extents dim = (d0, d1, d2, d3, d4) and int32 row-major strides. The
// triangle's linear indices are listed in ascending order; the terms and
// atoms of the selected elements are counted; and a gather copies the
// operand elements of any ascending index list into a dense result, one
// element per listed index (empty where a sparse operand stores nothing).
// Nothing is scaled: terms and code are copied unchanged. Every element
// access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using dim_in = in_i32<"dim">;
using stride32_in = in_i32<"stride">;

// Calls visit(index) for every position of the triangle in ascending order:
// a0, a1, a2, then a3 over [0, a1] (lower) or [a1, d3) (upper), then a4.
// The index is formed in 32 bits. The loops are not entered when the
// triangle has no position (an upper one has none for a1 >= d3).
template <class Visit>
void for_each_triangle_position(const dim_in& dim, const stride32_in& stride, bool lower, Visit visit)
{
    dim.need(5);
    stride.need(5);
    const std::int32_t rows = lower ? dim[1] : std::min(dim[1], dim[3]);
    if (dim[0] <= 0 || rows <= 0 || dim[2] <= 0 || dim[4] <= 0) {
        return;
    }
    const std::int32_t s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4];
    for (std::int32_t a0 = 0; a0 < dim[0]; ++a0) {
        for (std::int32_t a1 = 0; a1 < rows; ++a1) {
            for (std::int32_t a2 = 0; a2 < dim[2]; ++a2) {
                const std::int32_t from = lower ? 0 : a1;
                const std::int32_t to = lower ? a1 + 1 : dim[3];
                for (std::int32_t a3 = from; a3 < to; ++a3) {
                    for (std::int32_t a4 = 0; a4 < dim[4]; ++a4) {
                        visit(a0 * s0 + a1 * s1 + a2 * s2 + a3 * s3 + a4 * s4);
                    }
                }
            }
        }
    }
}

std::int32_t list_triangle(dim_in dim, std::int32_t nout, ri64_out ri64, std::int32_t rlist, stride32_in stride,
                           bool lower)
{
    for_each_triangle_position(dim, stride, lower, [&](std::int32_t index) {
        ri64[std::int64_t{rlist} + nout] = index;
        nout = nout + 1;
    });
    return nout;
}

// Writes the lower triangle's indices at ri64[rlist + nout ..]; returns nout.
std::int32_t list_lower_triangle(dim_in dim, std::int32_t nout, ri64_out ri64, std::int32_t rlist,
                                 stride32_in stride)
{
    return list_triangle(dim, nout, ri64, rlist, stride, true);
}

// Writes the upper triangle's indices at ri64[rlist + nout ..]; returns nout.
std::int32_t list_upper_triangle(dim_in dim, std::int32_t nout, ri64_out ri64, std::int32_t rlist,
                                 stride32_in stride)
{
    return list_triangle(dim, nout, ri64, rlist, stride, false);
}

// Adds the terms (and, with code, the atoms) of the operand elements in the
// chosen triangle: the stored elements that lie in it for a sparse operand,
// every triangle position for a dense one. Returns (natom, nterm).
std::tuple<std::int32_t, std::int32_t> count_triangle(std::int32_t codeptr, dim_in dim, bool hassp,
                                                     std::int32_t rncodeatom, std::int32_t nelem, std::int32_t ptr,
                                                     std::int32_t natom, std::int32_t nterm, std::int32_t sp,
                                                     stride32_in stride, bool lower, wi32_in wi32, wi64_in wi64)
{
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = in_f64<"wf64">(), .ptr = ptr,
                          .codeptr = codeptr, .has_code = rncodeatom >= 1};
    auto add = [&](std::int64_t e) {
        nterm = nterm + op.term_count(e);
        if (op.has_code) {
            natom = natom + op.atom_count(e);
        }
    };
    if (!hassp) {
        dim.need(5);
        wi32.need(ptr, view_size({dim[0], dim[1], dim[2], dim[3], dim[4]}));   // a pointer per element
        for_each_triangle_position(dim, stride, lower, add);
        return {natom, nterm};
    }
    dim.need(5);
    stride.need(4);
    for (std::int64_t k = 0; k < nelem; ++k) {
        const std::int64_t L = wi64[std::int64_t{sp} + k];
        const std::int64_t u = remainder<std::int64_t>(quotient<std::int64_t>(L, stride[1], "stride"), dim[1], "dim");
        const std::int64_t v = quotient<std::int64_t>(L, stride[3], "stride");
        const bool selected = lower ? u >= remainder<std::int64_t>(v, dim[1], "dim")
                                    : remainder<std::int64_t>(v, dim[3], "dim") >= u;
        if (selected) {
            add(k);
        }
    }
    return {natom, nterm};
}

// Gathers the operand elements listed at ri64[rlist + i], i < n, into a dense
// result: result element i (pointer rptr[i + 1]) holds the terms of the
// listed element, or none where a sparse operand does not store it (the
// list then ascends). Terms and code are copied unchanged. Returns
// (natom, nterm).
std::tuple<std::int32_t, std::int32_t> gather_elements(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t n, bool hassp, std::int32_t nelem, std::int32_t nidxs, std::int32_t nterm, std::int32_t ptr,
    std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64,
    ri32_out ri32, ri64_out ri64, std::int32_t rncodeatom, std::int32_t rnidxs, std::int32_t rptr,
    std::int32_t rlist, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const bool with_code = rncodeatom > 0;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .nidxs = nidxs, .cof = cof,
                          .codeptr = codeptr, .code = code, .cconst = cconst, .has_code = with_code};
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst, .nterm = nterm, .natom = natom};
    ri64.need(rlist, n);
    ri32.need(std::int64_t{rptr} + 1, n);
    auto listed = [&](std::int64_t i) { return ri64[std::int64_t{rlist} + i]; };
    auto close = [&](std::int64_t i) { ri32[std::int64_t{rptr} + i + 1] = res.nterm; };
    std::int64_t i = 0;
    if (!hassp) {
        for (; i < n; ++i) {
            res.copy_element(op, listed(i), with_code);
            close(i);
        }
        return {res.natom, res.nterm};
    }
    std::int64_t j = 0;
    while (nelem > 0 && i < n && j < nelem) {
        const std::int64_t stored = wi64[std::int64_t{sp} + j];
        const std::int64_t wanted = listed(i);
        if (stored < wanted) {
            ++j;
        } else if (wanted < stored) {
            close(i++);
        } else {
            res.copy_element(op, j, with_code);
            close(i++);
            ++j;
        }
    }
    for (; i < n; ++i) {
        close(i);
    }
    return {res.natom, res.nterm};
}

const kernel_entry table[] = {
    {method<gather_elements>, {560}},
    {method<list_upper_triangle>, {559}},
    {method<list_lower_triangle>, {558}},
    {method<count_triangle>, {556}},
};

}  // namespace

const kernel_family triangle_kernels{table};

}  // namespace fragments
