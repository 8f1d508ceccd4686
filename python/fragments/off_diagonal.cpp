// Scaling of the off-diagonal elements of an operand. The shape is seen as
// five axes d0 x d1 x d2 x d3 x d4 in row-major order (d1 and d3 need not be
// equal); the element of linear index v has i1 = (v div (d2 d3 d4)) mod d1
// and i3 = (v div d4) mod d3, and lies off the diagonal when i1 != i3. The
// elements are visited in stored order (sparse operand: element e has the
// linear index sp[e]) or in linear order (dense operand).
//
// One kernel multiplies the coefficients of the off-diagonal elements of a
// result whose terms are in place; the other writes the result's complete
// code: every term's atoms followed by (2, f), (5), with f = 1.0 on the
// diagonal and the factor off it. Every element access is checked; a zero
// extent used as a divisor raises the error naming it.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// The diagonal test of the five-axis view.
struct diagonal_test {
    std::int64_t d1, d2, d3, d4;

    bool off_diagonal(std::int64_t v) const
    {
        const std::int64_t inner = d2 * d3 * d4;
        const char* inner_name = d2 == 0 ? "d2" : d3 == 0 ? "d3" : "d4";
        const std::int64_t i1 = remainder(quotient(v, inner, inner_name), d1, "d1");
        const std::int64_t i3 = remainder(quotient(v, d4, "d4"), d3, "d3");
        return i1 != i3;
    }
};

// Calls visit(index, v) for every element of the operand in order: index is
// the element's position in the pointer part, v its linear index.
template <class Visit>
void for_each_element(bool hassp, std::int32_t nelem, std::int32_t sp, const wi64_in& wi64, std::int64_t count,
                      Visit visit)
{
    if (hassp) {
        for (std::int64_t e = 0; e < nelem; ++e) {
            visit(e, wi64[std::int64_t{sp} + e]);
        }
        return;
    }
    for (std::int64_t v = 0; v < count; ++v) {
        visit(v, v);
    }
}

// rf64[rcof + s] *= scale for every term s of every off-diagonal element;
// the term pointers are read from ri32 at rptr.
void scale_off_diagonal(std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3, std::int64_t d4,
                        bool hassp, std::int32_t nelem, std::int32_t rcof, rf64_out rf64, in_i32<"ri32"> ri32,
                        std::int32_t rptr, double scale, std::int32_t sp, wi64_in wi64)
{
    const diagonal_test test{d1, d2, d3, d4};
    const std::int64_t count = view_size({d0, d1, d2, d3, d4});
    if (!hassp) {
        ri32.need(rptr, count);         // a dense operand has a pointer per element
    }
    for_each_element(hassp, nelem, sp, wi64, count, [&](std::int64_t index, std::int64_t v) {
        if (!test.off_diagonal(v)) {
            return;
        }
        const std::int32_t end = ri32[std::int64_t{rptr} + index + 1];
        for (std::int64_t s = ri32[std::int64_t{rptr} + index]; s < end; ++s) {
            rf64[rcof + s] = scale * rf64[rcof + s];
        }
    });
}

// Writes the result's code from term 0 and atom 0: for every term of every
// element, its atoms followed by (2, f), (5), f = 1.0 on the diagonal and
// `scale` off it. Nothing is written when the operand carries no code.
void code_off_diagonal(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int64_t d0,
                       std::int64_t d1, std::int64_t d2, std::int64_t d3, std::int64_t d4, bool hassp,
                       std::int32_t ncodeatom, std::int32_t nelem, std::int32_t ptr, std::int32_t rcconst,
                       std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64, ri32_out ri32, double scale,
                       std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    if (ncodeatom == 0) {
        return;
    }
    const diagonal_test test{d1, d2, d3, d4};
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr, .codeptr = codeptr,
                          .code = code, .cconst = cconst, .has_code = true};
    result_view res{.ri32 = ri32, .ri64 = ri64_out(), .rf64 = rf64, .rcodeptr = rcodeptr, .rcode = rcode,
                    .rcconst = rcconst};
    ri32[rcodeptr] = 0;
    const std::int64_t count = view_size({d0, d1, d2, d3, d4});
    for_each_element(hassp, nelem, sp, wi64, count, [&](std::int64_t index, std::int64_t v) {
        const double f = test.off_diagonal(v) ? scale : 1.0;
        const std::int32_t end = op.end_term(index);
        for (std::int64_t s = op.first_term(index); s < end; ++s) {
            res.copy_atoms(op, s);
            res.append_scale(f);
            res.end_term(true);
        }
    });
}

const kernel_entry table[] = {
    {method<code_off_diagonal>, {551}},
    {method<scale_off_diagonal>, {550}},
};

}  // namespace

const kernel_family off_diagonal_kernels{table};

}  // namespace fragments
