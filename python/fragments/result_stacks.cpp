// Expressions and shapes written onto the result stacks, and ranges of
// solution arrays cleared.
//
// The result stacks ri32, ri64 and rf64 belong to the caller, who chooses the
// offsets at which a kernel writes: row pointers and shapes in ri32,
// variables, parameters' places and positions in ri64, coefficients and
// operands in rf64. An expression of n rows of one term each takes n + 1 row
// pointers 0 .. n. Every range written is checked against its array before
// the kernel writes. Failures: the frame's only.
#include "families.h"

namespace fragments {
namespace {

// a[first + k] = value(k) for k < count.
template <class Array, class Value>
void fill_run(const Array& a, std::int64_t first, std::int64_t count, Value value)
{
    for (std::int64_t k = 0; k < count; ++k) {
        a[first + k] = value(k);
    }
}

// The expression of n rows in which row k is the single variable
// basevar_nativeidxs[k] with coefficient 1.0, optionally followed in ri64 by
// a copy of sparsity (which wins where the two ranges overlap).
void base_variable_rows(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t coef_offset,
                        bool with_sparsity, std::int32_t index_offset, std::int32_t n, std::int32_t ptr_offset,
                        out_f64<"rf64"> rf64, out_i32<"ri32"> ri32, out_i64<"ri64"> ri64,
                        std::int32_t sparsity_offset, in_i64<"sparsity"> sparsity)
{
    if (n < 0) {
        return;
    }
    basevar_nativeidxs.need(n);
    ri32.need(ptr_offset, std::int64_t{n} + 1);
    ri64.need(index_offset, n);
    rf64.need(coef_offset, n);
    if (with_sparsity) {
        sparsity.need(n);
        ri64.need(sparsity_offset, n);
    }
    fill_run(ri32, ptr_offset, std::int64_t{n} + 1, [](std::int64_t k) { return static_cast<std::int32_t>(k); });
    fill_run(ri64, index_offset, n, [&](std::int64_t k) { return basevar_nativeidxs[k]; });
    if (with_sparsity) {
        fill_run(ri64, sparsity_offset, n, [&](std::int64_t k) { return sparsity[k]; });
    }
    fill_run(rf64, coef_offset, n, [](std::int64_t) { return 1.0; });
}

// ri32[offset + k] = shape[k] for k < n.
void shape_onto_stack(std::int32_t n, out_i32<"ri32"> ri32, in_i32<"shape"> shape, std::int32_t offset)
{
    shape.need(n);
    ri32.need(offset, n);
    fill_run(ri32, offset, n, [&](std::int64_t k) { return shape[k]; });
}

// h rows of one term each whose single instruction pushes parameter
// nidxs[j] (opcode 1), written in the batch layout of the parameterized rows:
// row pointers at i3, term pointers at i2, opcodes at i1, operands at f1; and
// besides them zeros at l1 and f2, the g extents of shape at i4 and, with
// copy, the h positions of sp at l2.
void parameter_rows(bool copy, std::int32_t g, std::int32_t h, in_i32<"nidxs"> nidxs, std::int32_t f1,
                    std::int32_t i1, std::int32_t i2, std::int32_t f2, out_f64<"rf64"> rf64, out_i32<"ri32"> ri32,
                    out_i64<"ri64"> ri64, std::int32_t l1, std::int32_t i3, std::int32_t i4, std::int32_t l2,
                    in_i32<"shape"> shape, in_i64<"sp"> sp)
{
    const std::int64_t rows = std::max(h, 0);
    ri32.need(i3, rows + 1);
    ri32.need(i4, g);
    shape.need(g);
    if (h > 0) {
        nidxs.need(h);
        ri64.need(l1, h);
        rf64.need(f2, h);
        ri32.need(i2, rows + 1);
        ri32.need(i1, h);
        rf64.need(f1, h);
        if (copy) {
            sp.need(h);
            ri64.need(l2, h);
        }
    }
    ri32[i3] = 0;
    fill_run(ri32, i4, g, [&](std::int64_t k) { return shape[k]; });
    if (h > 0) {
        fill_run(ri64, l1, h, [](std::int64_t) { return std::int64_t{0}; });
        fill_run(rf64, f2, h, [](std::int64_t) { return 0.0; });
    }
    if (h >= 0) {
        fill_run(ri32, i3, rows + 1, [](std::int64_t k) { return static_cast<std::int32_t>(k); });
    }
    if (h <= 0) {
        return;
    }
    fill_run(ri32, i2, rows + 1, [](std::int64_t k) { return static_cast<std::int32_t>(k); });
    if (copy) {
        fill_run(ri64, l2, h, [&](std::int64_t k) { return sp[k]; });
    }
    fill_run(ri32, i1, h, [](std::int64_t) { return 1; });
    fill_run(rf64, f1, h, [&](std::int64_t k) { return static_cast<double>(nidxs[k]); });
}

// Clears positions begin .. end-1 of every array given, array by array per
// position; returns end.
template <class... Arrays>
std::int32_t clear_range(std::int32_t end, std::int32_t begin, const Arrays&... arrays)
{
    const std::int64_t count = std::int64_t{end} - begin;
    (arrays.need(begin, count), ...);
    for (std::int64_t k = begin; k < end; ++k) {
        ((arrays[k] = 0.0), ...);
    }
    return end;
}

void clear_constraint_values(std::int32_t end, out_f64<"slc"> slc, std::int32_t begin, out_f64<"suc"> suc,
                             out_f64<"xc"> xc, out_f64<"y"> y)
{
    clear_range(end, begin, slc, suc, xc, y);
}

std::int32_t clear_constraint_values_to(std::int32_t end, out_f64<"slc"> slc, std::int32_t begin,
                                        out_f64<"suc"> suc, out_f64<"xc"> xc, out_f64<"y"> y)
{
    return clear_range(end, begin, slc, suc, xc, y);
}

void clear_variable_values(std::int32_t end, out_f64<"slx"> slx, std::int32_t begin, out_f64<"sux"> sux,
                           out_f64<"xx"> xx)
{
    clear_range(end, begin, slx, sux, xx);
}

std::int32_t clear_variable_values_to(std::int32_t end, out_f64<"slx"> slx, std::int32_t begin,
                                      out_f64<"sux"> sux, out_f64<"xx"> xx, out_f64<"yx"> yx)
{
    return clear_range(end, begin, slx, sux, xx, yx);
}

const kernel_entry table[] = {
    {method<base_variable_rows>, {146}},
    {method<shape_onto_stack>, {145}},
    {method<parameter_rows>, {319}},
    {method<clear_constraint_values>, {133}},
    {method<clear_constraint_values_to>, {132}},
    {method<clear_variable_values>, {131}},
    {method<clear_variable_values_to>, {130}},
};

}  // namespace

const kernel_family result_stack_kernels{table};

}  // namespace fragments
