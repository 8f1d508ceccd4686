// The smallest work-stack kernels: pushing the pointer and coefficient parts
// of a fresh expression and a shape onto the result stack, copying int32
// ranges between the stacks, position lists, the maximum and the product of
// an int32 range, and the copy of a whole operand to the result stacks,
// optionally rebuilding its element pointers for a dense result. Ranges are
// checked against the stacks before anything is written.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// The pointers 0, 1, ..., nelem of an expression whose elements each hold one
// term (none when nelem < 0), then the coefficient 1.0 for its nnz terms.
void push_unit_terms(std::int32_t rcof, std::int32_t nelem, std::int32_t nnz, std::int32_t rptr, rf64_out rf64,
                     ri32_out ri32)
{
    ri32.need(rptr, std::int64_t{nelem} + 1);
    rf64.need(rcof, nnz);
    for (std::int64_t k = 0; k <= nelem; ++k) {
        ri32[rptr + k] = static_cast<std::int32_t>(k);
    }
    for (std::int32_t k = 0; k < nnz; ++k) {
        rf64[std::int64_t{rcof} + k] = 1.0;
    }
}

// ri32[rshape + k] = shape[k] for every entry of shape.
void push_shape(ri32_out ri32, in_i32<"shape"> shape, std::int32_t rshape)
{
    ri32.need(rshape, shape.size());
    for (std::int64_t k = 0; k < shape.size(); ++k) {
        ri32[rshape + k] = shape[k];
    }
}

// ri32[rpos + k] = wi32[pos + k] for k < n.
void copy_range(std::int32_t n, ri32_out ri32, std::int32_t rpos, std::int32_t pos, wi32_in wi32)
{
    copy_stack_range(ri32, rpos, wi32, pos, n);
}

// xi32[xpos + k] = k for k < n.
void positions(std::int32_t xpos, std::int32_t n, xi32_out xi32)
{
    xi32.need(xpos, n);
    for (std::int32_t k = 0; k < n; ++k) {
        xi32[std::int64_t{xpos} + k] = k;
    }
}

// (flag, init times wi32[pos] ... wi32[pos + n - 1] in 32 bits).
std::tuple<bool, std::int32_t> range_product(std::int32_t n, bool flag, std::int32_t init, std::int32_t pos,
                                             wi32_in wi32)
{
    wi32.need(pos, n);
    for (std::int32_t k = 0; k < n; ++k) {
        init = init * wi32[std::int64_t{pos} + k];
    }
    return {flag, init};
}

// Copies a whole operand to the result stacks: shape, terms, code (when
// ncodeatom > 0) and element pointers. With todense the result is dense with
// rnelem elements: its pointers start at 0 and the elements the operand does
// not store (sp lists those it does) are empty. Otherwise the rnelem + 1
// pointers are copied unchanged. The operand's sp is not copied.
void copy_operand(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof, bool todense,
                  std::int32_t ncodeatom, std::int32_t nd, std::int32_t nelem, std::int32_t nidxs,
                  std::int32_t nnz, std::int32_t ptr, std::int32_t rcconst, std::int32_t rcode,
                  std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
                  std::int32_t rnelem, std::int32_t rnidxs, std::int32_t rptr, std::int32_t rshape,
                  std::int32_t shape, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    wi32.need(shape, nd);
    ri32.need(rshape, nd);
    wi64.need(nidxs, nnz);
    wf64.need(cof, nnz);
    ri64.need(rnidxs, nnz);
    rf64.need(rcof, nnz);
    if (ncodeatom > 0) {
        wi32.need(codeptr, std::int64_t{nnz} + 1);
        ri32.need(rcodeptr, std::int64_t{nnz} + 1);
        wi32.need(code, ncodeatom);
        wf64.need(cconst, ncodeatom);
        ri32.need(rcode, ncodeatom);
        rf64.need(rcconst, ncodeatom);
    }
    ri32.need(rptr, std::int64_t{rnelem} + 1);
    if (todense) {
        wi32.need(ptr, nelem > 0 ? std::int64_t{nelem} + 1 : 0);
        wi64.need(sp, nelem);
    } else {
        wi32.need(ptr, std::int64_t{rnelem} + 1);
    }

    for (std::int64_t k = 0; k < nd; ++k) {
        ri32[rshape + k] = wi32[shape + k];
    }
    for (std::int64_t k = 0; k < nnz; ++k) {
        ri64[rnidxs + k] = wi64[nidxs + k];
        rf64[rcof + k] = wf64[cof + k];
    }
    if (ncodeatom > 0) {
        for (std::int64_t k = 0; k <= nnz; ++k) {
            ri32[rcodeptr + k] = wi32[codeptr + k];
        }
        for (std::int64_t k = 0; k < ncodeatom; ++k) {
            ri32[rcode + k] = wi32[code + k];
            rf64[rcconst + k] = wf64[cconst + k];
        }
    }
    if (!todense) {
        for (std::int64_t k = 0; k <= rnelem; ++k) {
            ri32[rptr + k] = wi32[ptr + k];
        }
        return;
    }
    for (std::int64_t k = 0; k <= rnelem; ++k) {
        ri32[rptr + k] = 0;
    }
    for (std::int64_t i = 0; i < nelem; ++i) {
        ri32[rptr + wi64[sp + i] + 1] = wi32[ptr + i + 1] - wi32[ptr + i];
    }
    for (std::int64_t k = 0; k < rnelem; ++k) {
        ri32[rptr + k + 1] = ri32[rptr + k + 1] + ri32[rptr + k];
    }
}

const kernel_entry table[] = {
    {method<push_unit_terms>, {579}},
    {method<push_shape>, {578}},
    {method<copy_range>, {576, 573, 557, 542, 537, 441, 404, 394, 388, 367}},
    {method<positions>, {568, 532}},
    {method<stack_range_maximum>, {563}},
    {method<copy_operand>, {562}},
    {method<range_product>, {561}},
};

}  // namespace

const kernel_family stack_copy_kernels{table};

}  // namespace fragments
