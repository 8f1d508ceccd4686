// The parameterized-row store: rows whose coefficients are small programs
// over parameter values, counted, reserved, stored, evaluated and removed, and
// the capacity growth of the caller's store arrays.
//
// Row r of the store owns the entries p = row_param_ptrb[r] ..
// row_param_ptre[r] - 1; entry p is the coefficient of variable
// param_varidx[p], computed by param_code_sizes[p] instructions that follow
// one another from row_code_ptr[r] (code[k] the opcode, cconst[k] the
// operand). The machine runs on a stack of doubles in the caller's xf64 from
// a base position; an entry's value is the stack's slot 0 after its code.
// A batch on the result stacks lists per row its terms (row pointers at the
// row offset of ri32), per term its instructions (term pointers), the opcodes
// and operands, and the term's variable; a term of exactly one instruction
// with opcode 2 or 10 is a constant and is not stored. The caller keeps the
// store's code and entry totals; kernels take and return them. Failures: the
// frame's; a capacity that doubling cannot bring to the demand raises
// ValueError naming the capacity.
#include "families.h"

#include <bit>
#include <limits>

namespace fragments {
namespace {

// ----- the stack machine ------------------------------------------------------------

// An operand truncated toward zero to a 32-bit integer; a value outside that
// range (or NaN) gives the most negative integer, as the processor's
// conversion does.
std::int32_t truncate32(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(x);
}

// The machine: code and operands, parameter values, and the stack in xf64
// from base with the current height.
struct stack_machine {
    const in_i32<"code">& code;
    const in_f64<"cconst">& cconst;
    const in_f64<"param_value">& param_value;
    const out_f64<"xf64">& xf64;
    std::int64_t base;
    std::int64_t height;

    double& slot(std::int64_t j) const { return xf64[base + j]; }

    void push(double v)
    {
        slot(height) = v;
        ++height;
    }

    // Runs instructions k .. k + m - 1.
    void run(std::int64_t k, std::int64_t m)
    {
        for (std::int64_t u = k; u < k + m; ++u) {
            step(code[u], cconst[u]);
        }
    }

    void step(std::int32_t opcode, double operand)
    {
        switch (opcode) {
        case 1:
            push(param_value[truncate32(operand)]);
            break;
        case 2:
            push(operand);
            break;
        case 3:
            slot(height - 2) = slot(height - 1) + slot(height - 2);
            --height;
            break;
        case 4:
            slot(height - 1) = std::bit_cast<double>(std::bit_cast<std::uint64_t>(slot(height - 1)) ^
                                                     (std::uint64_t{1} << 63));
            break;
        case 5:
            slot(height - 2) = slot(height - 1) * slot(height - 2);
            --height;
            break;
        case 6:
            slot(height - 1) = 1.0 / slot(height - 1);
            break;
        case 8:
            sum_top(truncate32(operand));
            break;
        default:
            break;
        }
    }

    // The top m values replaced by their sum, from +0.0, the top added
    // first; m <= 0 pushes +0.0.
    void sum_top(std::int64_t m)
    {
        if (m <= 0) {
            push(0.0);
            return;
        }
        double sum = 0.0;
        for (std::int64_t i = 1; i <= m; ++i) {
            sum = sum + slot(height - i);
        }
        slot(height - m) = sum;
        height = height - m + 1;
    }
};

// Evaluates every entry of the rows r < rows: its code runs from the current
// height (the first entry's from the given height, every later one's from 0)
// and emit(r, p, value) receives slot 0. An entry without instructions emits
// what slot 0 holds. Returns the final height.
template <class Ptrb, class Ptre, class CodePtr, class Sizes, class Emit>
std::int64_t evaluate_rows(std::int64_t rows, const Ptrb& ptrb, const Ptre& ptre, const CodePtr& code_ptr,
                           const Sizes& sizes, stack_machine& machine, Emit emit)
{
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t first = ptrb[r];
        const std::int64_t end = ptre[r];
        if (first >= end) {
            continue;
        }
        std::int64_t k = code_ptr[r];
        for (std::int64_t p = first; p < end; ++p) {
            const std::int64_t m = sizes[p];
            if (m > 0) {
                machine.run(k, m);
                k += m;
            }
            emit(r, p, machine.slot(0));
            machine.height = 0;
        }
    }
    return machine.height;
}

// Evaluates the store into (row, variable, value) triplets from count.
std::tuple<std::int32_t, std::int32_t>
evaluate_store(in_f64<"cconst"> cconst, in_i32<"code"> code, std::int32_t count,
               in_i32<"param_code_sizes"> param_code_sizes, in_f64<"param_value"> param_value,
               in_i64<"param_varidx"> param_varidx, in_i32<"row_code_ptr"> row_code_ptr,
               in_i32<"row_param_ptrb"> row_param_ptrb, in_i32<"row_param_ptre"> row_param_ptre,
               std::int32_t base, std::int32_t height, out_i32<"subi"> subi, out_i32<"subj"> subj,
               out_f64<"val"> val, out_f64<"xf64"> xf64)
{
    stack_machine machine{code, cconst, param_value, xf64, base, height};
    const std::int64_t rows = row_param_ptrb.size();
    const std::int64_t h = evaluate_rows(rows, row_param_ptrb, row_param_ptre, row_code_ptr, param_code_sizes,
                                         machine, [&](std::int64_t r, std::int64_t p, double value) {
                                             subi[count] = static_cast<std::int32_t>(r);
                                             subj[count] = static_cast<std::int32_t>(param_varidx[p]);
                                             val[count] = value;
                                             count = count + 1;
                                         });
    return {count, static_cast<std::int32_t>(h)};
}

// Evaluates n rows into (variable, value) pairs from position.
std::tuple<std::int32_t, std::int32_t>
evaluate_pairs(in_f64<"cconst"> cconst, in_i32<"code"> code, in_i64<"codenidx"> codenidx,
               in_i32<"codeptr"> codeptr, in_i32<"codesizes"> codesizes, std::int32_t position, std::int32_t n,
               in_f64<"param_value"> param_value, in_i32<"rowptrb"> rowptrb, in_i32<"rowptre"> rowptre,
               std::int32_t base, std::int32_t height, out_i32<"subj"> subj, out_f64<"val"> val,
               out_f64<"xf64"> xf64)
{
    stack_machine machine{code, cconst, param_value, xf64, base, height};
    rowptrb.need(n);
    rowptre.need(n);
    const std::int64_t h = evaluate_rows(n, rowptrb, rowptre, codeptr, codesizes, machine,
                                         [&](std::int64_t, std::int64_t p, double value) {
                                             subj[position] = static_cast<std::int32_t>(codenidx[p]);
                                             val[position] = value;
                                             position = position + 1;
                                         });
    return {position, static_cast<std::int32_t>(h)};
}

// ----- batches on the result stacks ------------------------------------------------------

// A batch of rows on the result stacks: the terms of row s, and per term its
// instructions.
struct batch {
    const in_i32<"ri32">& ri32;
    std::int32_t opcode_offset;
    std::int32_t term_offset;
    std::int32_t row_offset;

    std::int64_t first_term(std::int32_t s) const { return ri32[std::int64_t{row_offset} + s]; }
    std::int64_t end_term(std::int32_t s) const { return ri32[std::int64_t{row_offset} + s + 1]; }
    std::int64_t first_instruction(std::int64_t t) const { return ri32[term_offset + t]; }
    std::int64_t size(std::int64_t t) const { return ri32[term_offset + t + 1] - first_instruction(t); }

    // A term of exactly one instruction with opcode 2 or 10.
    bool constant(std::int64_t t) const
    {
        if (size(t) != 1) {
            return false;
        }
        const std::int32_t opcode = ri32[opcode_offset + first_instruction(t)];
        return opcode == 2 || opcode == 10;
    }

    // The number of parameterized terms of row s and the sum of their sizes.
    std::tuple<std::int32_t, std::int32_t> parameterized(std::int32_t s) const
    {
        std::int32_t entries = 0;
        std::int32_t instructions = 0;
        for (std::int64_t t = first_term(s); t < end_term(s); ++t) {
            if (!constant(t)) {
                entries = entries + 1;
                instructions = static_cast<std::int32_t>(instructions + size(t));
            }
        }
        return {entries, instructions};
    }
};

// (entry total, code total) after adding the batch's parameterized terms.
std::tuple<std::int32_t, std::int32_t> count_batch(std::int32_t opcode_offset, std::int32_t term_offset,
                                                   std::int32_t n, std::int32_t entry_total, std::int32_t code_total,
                                                   std::int32_t row_offset, in_i32<"ri32"> ri32)
{
    const batch rows{ri32, opcode_offset, term_offset, row_offset};
    for (std::int32_t s = 0; s < n; ++s) {
        const auto [entries, instructions] = rows.parameterized(s);
        entry_total = entry_total + entries;
        code_total = code_total + instructions;
    }
    return {entry_total, code_total};
}

// Reserves the places of each batch row with parameterized terms in the
// store at the totals; returns (code total, entry total).
std::tuple<std::int32_t, std::int32_t>
reserve_batch(std::int32_t opcode_offset, std::int32_t term_offset, std::int32_t code_total,
              std::int32_t entry_total, in_i32<"nativeidxs"> nativeidxs, std::int32_t n, std::int32_t row_offset,
              in_i32<"ri32"> ri32, out_i32<"row_code_ptr"> row_code_ptr, out_i32<"row_param_ptrb"> row_param_ptrb,
              out_i32<"row_param_ptre"> row_param_ptre)
{
    const batch rows{ri32, opcode_offset, term_offset, row_offset};
    for (std::int32_t s = 0; s < n; ++s) {
        if (rows.first_term(s) >= rows.end_term(s)) {
            continue;
        }
        const auto [entries, instructions] = rows.parameterized(s);
        if (entries > 0) {
            const std::int32_t r = nativeidxs[s];
            row_param_ptrb[r] = entry_total;
            row_param_ptre[r] = entry_total + entries;
            row_code_ptr[r] = code_total;
            entry_total = entry_total + entries;
            code_total = code_total + instructions;
        }
    }
    return {code_total, entry_total};
}

// Copies the batch's parameterized terms into the places reserved for their
// rows. Returns ok, cleared when a stored variable is negative.
bool store_batch(out_f64<"cconst"> cconst, std::int32_t operand_offset, out_i32<"code"> code,
                 std::int32_t opcode_offset, std::int32_t term_offset, in_i32<"nativeidxs"> nativeidxs,
                 std::int32_t n, std::int32_t variable_offset, bool ok, out_i32<"param_code_sizes"> param_code_sizes,
                 out_i64<"param_varidx"> param_varidx, std::int32_t row_offset, in_f64<"rf64"> rf64,
                 in_i32<"ri32"> ri32, in_i64<"ri64"> ri64, in_i32<"row_code_ptr"> row_code_ptr,
                 in_i32<"row_param_ptrb"> row_param_ptrb)
{
    const batch rows{ri32, opcode_offset, term_offset, row_offset};
    for (std::int32_t s = 0; s < n; ++s) {
        if (rows.first_term(s) >= rows.end_term(s)) {
            continue;
        }
        const std::int32_t r = nativeidxs[s];
        std::int64_t p = row_param_ptrb[r];
        std::int64_t k = row_code_ptr[r];
        for (std::int64_t t = rows.first_term(s); t < rows.end_term(s); ++t) {
            if (rows.constant(t)) {
                continue;
            }
            const std::int64_t b = rows.first_instruction(t);
            const std::int64_t size = rows.size(t);
            for (std::int64_t u = 0; u < size; ++u) {
                code[k + u] = ri32[opcode_offset + b + u];
                cconst[k + u] = rf64[operand_offset + b + u];
            }
            k += std::max<std::int64_t>(size, 0);
            param_code_sizes[p] = static_cast<std::int32_t>(size);
            const std::int64_t v = ri64[variable_offset + t];
            param_varidx[p] = v;
            ok = ok && v >= 0;
            ++p;
        }
    }
    return ok;
}

// ----- store maintenance ----------------------------------------------------------------------

// sum plus the instruction counts of row r's entries.
std::int32_t row_code_size(std::int32_t sum, std::int32_t r, in_i32<"param_code_sizes"> param_code_sizes,
                           in_i32<"row_param_ptrb"> row_param_ptrb,
                           in_i32<"row_param_ptre", required> row_param_ptre)
{
    for (std::int64_t p = row_param_ptrb[r]; p < row_param_ptre[r]; ++p) {
        sum = sum + param_code_sizes[p];
    }
    return sum;
}

// Removes the rows listed in nativeidxs: their instructions leave the code
// total, their entries the entry total, and both entry pointers become 0.
std::tuple<std::int32_t, std::int32_t> remove_rows(std::int32_t code_total, in_i32<"nativeidxs"> nativeidxs,
                                                   in_i32<"param_code_sizes"> param_code_sizes,
                                                   out_i32<"row_param_ptrb"> row_param_ptrb,
                                                   out_i32<"row_param_ptre"> row_param_ptre, std::int32_t entry_total)
{
    if (!row_param_ptrb.present()) {
        return {code_total, entry_total};
    }
    for (std::int64_t i = 0; i < nativeidxs.size(); ++i) {
        const std::int32_t r = nativeidxs[i];
        for (std::int64_t p = row_param_ptrb[r]; p < row_param_ptre[r]; ++p) {
            code_total = code_total - param_code_sizes[p];
        }
        entry_total = entry_total + (row_param_ptrb[r] - row_param_ptre[r]);
        row_param_ptrb[r] = 0;
        row_param_ptre[r] = 0;
    }
    return {code_total, entry_total};
}

// Removes the first n rows listed, lowering the entry total only; nothing
// happens without row_code_ptr, whose elements are never read.
std::int32_t remove_rows_entries(std::int32_t entry_total, in_i32<"nativeidxs"> nativeidxs, std::int32_t n,
                                 in_i32<"row_code_ptr"> row_code_ptr, out_i32<"row_param_ptrb"> row_param_ptrb,
                                 out_i32<"row_param_ptre"> row_param_ptre)
{
    if (!row_code_ptr.present()) {
        return entry_total;
    }
    nativeidxs.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t r = nativeidxs[k];
        entry_total = entry_total + (row_param_ptrb[r] - row_param_ptre[r]);
        row_param_ptre[r] = 0;
        row_param_ptrb[r] = 0;
    }
    return entry_total;
}

// ----- capacity growth -------------------------------------------------------------------------

// The capacity doubled until fits(capacity); the capacity itself when the
// demand fits at once. A capacity that cannot double (0 or less, or past the
// 32-bit range) before the demand fits raises ValueError.
template <class Fits>
std::int32_t grow(std::int32_t capacity, Fits fits)
{
    while (!fits(capacity)) {
        if (capacity <= 0 || capacity > std::numeric_limits<std::int32_t>::max() / 2) {
            PyErr_SetString(PyExc_ValueError, "Capacity cannot grow to the demand in argument 'capacity'");
            throw python_error{};
        }
        capacity = capacity * 2;
    }
    return capacity;
}

std::int32_t grow_need_used_capacity(std::int32_t need, std::int32_t used, std::int32_t capacity)
{
    return grow(capacity, [&](std::int64_t c) { return c - used >= need; });
}

std::int32_t grow_used_capacity_need(std::int32_t used, std::int32_t capacity, std::int32_t need)
{
    return grow(capacity, [&](std::int64_t c) { return c - used >= need; });
}

std::int32_t grow_need_capacity(std::int32_t need, std::int32_t capacity)
{
    return grow(capacity, [&](std::int64_t c) { return c >= need; });
}

std::int32_t grow_capacity_need(std::int32_t capacity, std::int32_t need)
{
    return grow(capacity, [&](std::int64_t c) { return c >= need; });
}

const kernel_entry table[] = {
    {method<count_batch>, {135}},
    {method<reserve_batch>, {136}},
    {method<store_batch>, {137}},
    {method<evaluate_store>, {134}},
    {method<evaluate_pairs>, {25}},
    {method<row_code_size>, {139}},
    {method<remove_rows>, {138}},
    {method<remove_rows_entries>, {144}},
    {method<grow_need_used_capacity>, {143}},
    {method<grow_used_capacity_need>, {142}},
    {method<grow_need_capacity>, {141}},
    {method<grow_capacity_need>, {140}},
};

}  // namespace

const kernel_family param_row_kernels{table};

}  // namespace fragments
