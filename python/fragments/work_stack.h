// Expressions on the work stacks: the operand side and the result side of a
// term copy, the rules that build term code, and the five-axis view of a
// shape. Shared by the work-stack kernel families.
//
// An expression is a set of parts at offsets in the stack arrays: element
// pointers (int32; element e owns the terms ptr[e] .. ptr[e+1] - 1),
// variable indices (int64) and coefficients (double) per term, and, when
// it carries code, per-term code pointers (int32; term t owns the atoms
// codeptr[t] .. codeptr[t+1] - 1) and atoms, each an int32 opcode with a
// double constant at the same position. Positions inside a part are
// relative to the part's offset. The operand lies in the work stacks
// (wi32, wi64, wf64) and is only read; the result is written to the result
// stacks (ri32, ri64, rf64) at running counters of terms and atoms.
//
// Code rules: copying a term copies its atoms; scaling a term by c appends
// the atom (2, c) and the operator 5 (whose constant slot is left as it
// was); a term without code in a result with code gets the single atom
// (2, 0.0); after the atoms of result term k, codeptr[k + 1] is the atom
// counter. Every element access is checked by the frame.
#pragma once

#include "frame.h"

#include <initializer_list>
#include <limits>

namespace fragments {

// Opcodes that the kernels write.
inline constexpr std::int32_t opcode_constant = 2;  // push the atom's constant
inline constexpr std::int32_t opcode_multiply = 5;  // multiply the two values on top

// The stacks under their usual names.
using wi32_in = in_i32<"wi32">;
using wi64_in = in_i64<"wi64">;
using wf64_in = in_f64<"wf64">;
using ri32_out = out_i32<"ri32">;
using ri64_out = out_i64<"ri64">;
using rf64_out = out_f64<"rf64">;
using xi32_out = out_i32<"xi32">;
using xi64_out = out_i64<"xi64">;

// An operand expression on the work stacks: the offsets of its parts and
// whether it carries code (its code parts are read only then).
template <class W32, class W64, class WF>
struct operand_view {
    W32 wi32;
    W64 wi64;
    WF wf64;
    std::int64_t ptr = 0;
    std::int64_t nidxs = 0;
    std::int64_t cof = 0;
    std::int64_t codeptr = 0;
    std::int64_t code = 0;
    std::int64_t cconst = 0;
    bool has_code = false;

    std::int32_t first_term(std::int64_t e) const { return wi32[ptr + e]; }
    std::int32_t end_term(std::int64_t e) const { return wi32[ptr + e + 1]; }
    std::int32_t term_count(std::int64_t e) const { return end_term(e) - first_term(e); }
    std::int64_t variable(std::int64_t t) const { return wi64[nidxs + t]; }
    double coefficient(std::int64_t t) const { return wf64[cof + t]; }
    std::int32_t first_atom(std::int64_t t) const { return wi32[codeptr + t]; }
    std::int32_t opcode(std::int64_t a) const { return wi32[code + a]; }
    double constant(std::int64_t a) const { return wf64[cconst + a]; }

    // The atoms of the terms of element e: codeptr[ptr[e+1]] - codeptr[ptr[e]].
    std::int32_t atom_count(std::int64_t e) const
    {
        return first_atom(end_term(e)) - first_atom(first_term(e));
    }
};

// The result expression under construction: the offsets of its parts and
// the running counters of terms and atoms written (32-bit, as the callers
// carry them).
template <class R32, class R64, class RF>
struct result_view {
    R32 ri32;
    R64 ri64;
    RF rf64;
    std::int64_t rnidxs = 0;
    std::int64_t rcof = 0;
    std::int64_t rcodeptr = 0;
    std::int64_t rcode = 0;
    std::int64_t rcconst = 0;
    std::int32_t nterm = 0;
    std::int32_t natom = 0;

    // The variable and coefficient of the next term.
    void put_term(std::int64_t variable, double coefficient)
    {
        ri64[rnidxs + nterm] = variable;
        rf64[rcof + nterm] = coefficient;
    }

    void append_atom(std::int32_t opcode, double constant)
    {
        ri32[rcode + natom] = opcode;
        rf64[rcconst + natom] = constant;
        natom = natom + 1;
    }

    // An operator atom: its constant slot is not written.
    void append_operator(std::int32_t opcode)
    {
        ri32[rcode + natom] = opcode;
        natom = natom + 1;
    }

    // Appends the atoms of operand term t unchanged.
    template <class Op>
    void copy_atoms(const Op& op, std::int64_t t)
    {
        const std::int32_t end = op.first_atom(t + 1);
        for (std::int64_t a = op.first_atom(t); a < end; ++a) {
            append_atom(op.opcode(a), op.constant(a));
        }
    }

    // Multiplies the value of the term's code so far by c.
    void append_scale(double c)
    {
        append_atom(opcode_constant, c);
        append_operator(opcode_multiply);
    }

    // The code of a term whose operand carries none: the constant 0.
    void append_zero() { append_atom(opcode_constant, 0.0); }

    // Ends the current term: with code, its end pointer is written.
    void end_term(bool with_code)
    {
        if (with_code) {
            ri32[rcodeptr + nterm + 1] = natom;
        }
        nterm = nterm + 1;
    }

    // Copies operand term t unchanged: its coefficient bit for bit and, when
    // `with_code`, its atoms.
    template <class Op>
    void copy_term(const Op& op, std::int64_t t, bool with_code)
    {
        put_term(op.variable(t), op.coefficient(t));
        if (with_code) {
            copy_atoms(op, t);
        }
        end_term(with_code);
    }

    // Copies operand term t scaled by c: its coefficient times c and, when
    // `with_code`, its atoms followed by the scaling atoms.
    template <class Op>
    void scale_term(const Op& op, std::int64_t t, double c, bool with_code)
    {
        put_term(op.variable(t), op.coefficient(t) * c);
        if (with_code) {
            copy_atoms(op, t);
            append_scale(c);
        }
        end_term(with_code);
    }

    // The weighted copy of operand term t by w: its coefficient times w; an
    // operand with code gives its atoms scaled by w, one without code the
    // zero code when `result_code`, otherwise no code.
    template <class Op>
    void weigh_term(const Op& op, std::int64_t t, double w, bool result_code)
    {
        put_term(op.variable(t), op.coefficient(t) * w);
        if (op.has_code) {
            copy_atoms(op, t);
            append_scale(w);
        } else if (result_code) {
            append_zero();
        }
        end_term(op.has_code || result_code);
    }

    template <class Op>
    void copy_element(const Op& op, std::int64_t e, bool with_code)
    {
        const std::int32_t end = op.end_term(e);
        for (std::int64_t t = op.first_term(e); t < end; ++t) {
            copy_term(op, t, with_code);
        }
    }

    template <class Op>
    void scale_element(const Op& op, std::int64_t e, double c, bool with_code)
    {
        const std::int32_t end = op.end_term(e);
        for (std::int64_t t = op.first_term(e); t < end; ++t) {
            scale_term(op, t, c, with_code);
        }
    }

    template <class Op>
    void weigh_element(const Op& op, std::int64_t e, double w, bool result_code)
    {
        const std::int32_t end = op.end_term(e);
        for (std::int64_t t = op.first_term(e); t < end; ++t) {
            weigh_term(op, t, w, result_code);
        }
    }
};

// An operand on the usual work stacks and a result on the usual result
// stacks (brace-initialized in member order).
using stack_operand = operand_view<wi32_in, wi64_in, wf64_in>;
using stack_result = result_view<ri32_out, ri64_out, rf64_out>;

// The number of elements of a view with the given extents: their product,
// 0 when an extent is not positive, and saturated at the largest int64 (so
// that a need() of it fails instead of wrapping).
inline std::int64_t view_size(std::initializer_list<std::int64_t> extents)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t size = 1;
    for (const std::int64_t d : extents) {
        if (d <= 0) {
            return 0;
        }
        size = size > largest / d ? largest : size * d;
    }
    return size;
}

// ----- int32 ranges ------------------------------------------------------------

// ri32[rpos + k] = wi32[pos + k] for k < n.
inline void copy_stack_range(const ri32_out& ri32, std::int32_t rpos, const wi32_in& wi32, std::int32_t pos,
                             std::int32_t n)
{
    wi32.need(pos, n);
    ri32.need(rpos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        ri32[rpos + k] = wi32[pos + k];
    }
}

// The largest of init and wi32[pos + k] for k < n.
inline std::int32_t stack_range_maximum(std::int32_t init, std::int32_t n, std::int32_t pos, wi32_in wi32)
{
    wi32.need(pos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        init = std::max(init, wi32[pos + k]);
    }
    return init;
}

// ----- merges of ordered lists --------------------------------------------------

// Walks the positions a_first .. a_end - 1 and b_first .. b_end - 1 of two
// lists ascending by key side by side: the smaller key advances; equal keys
// call match(p, q) and advance both. Stops when either list is used up.
// Returns the number of matches.
template <class KeyA, class KeyB, class Match>
std::int64_t merge_equal_keys(std::int64_t a_first, std::int64_t a_end, std::int64_t b_first, std::int64_t b_end,
                              KeyA key_a, KeyB key_b, Match match)
{
    std::int64_t matches = 0;
    std::int64_t p = a_first;
    std::int64_t q = b_first;
    while (p < a_end && q < b_end) {
        const auto a = key_a(p);
        const auto b = key_b(q);
        if (a < b) {
            ++p;
        } else if (b < a) {
            ++q;
        } else {
            match(p, q);
            ++matches;
            ++p;
            ++q;
        }
    }
    return matches;
}

// A stable counting sort of the positions 0 .. n - 1 by key(e), each key in
// [0, m), in the int32 array a: the starts of the keys at a[starts ..]
// (m + 1 entries: starts[c] is the first position of key c) and the sorted
// positions at a[order ..] (n entries). The prefix sums take `steps` steps,
// m or m - 1: the last start is rebuilt by the closing shift either way.
template <class Array, class Key>
void counting_sort(const Array& a, std::int64_t starts, std::int64_t order, std::int64_t m, std::int64_t n,
                   std::int64_t steps, Key key)
{
    if (m >= 0) {
        a.need(starts, m + 1);
    }
    for (std::int64_t c = 0; c <= m; ++c) {
        a[starts + c] = 0;
    }
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t slot = starts + std::int64_t{key(e)} + 1;
        a[slot] = a[slot] + 1;
    }
    for (std::int64_t c = 0; c < steps; ++c) {
        a[starts + c + 1] = a[starts + c + 1] + a[starts + c];
    }
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t slot = starts + std::int64_t{key(e)};
        a[order + std::int64_t{a[slot]}] = static_cast<std::int32_t>(e);
        a[slot] = a[slot] + 1;
    }
    for (std::int64_t c = m; c >= 1; --c) {
        a[starts + c] = a[starts + c - 1];
    }
    a[starts] = 0;
}

// Calls visit(first, last) for each maximal run of positions first .. last
// among 0 .. n - 1 whose keys equal the key of the run's first position.
template <class Key, class Visit>
void for_each_run(std::int64_t n, Key key, Visit visit)
{
    std::int64_t first = 0;
    while (first < n) {
        const auto k = key(first);
        std::int64_t last = first;
        while (last + 1 < n && key(last + 1) == k) {
            ++last;
        }
        visit(first, last);
        first = last + 1;
    }
}

// ----- the five-axis view -----------------------------------------------------

// A shape seen as five axes (d0, d1, d2, d3, d4) with row-major strides
// s0 .. s4: the element (a0, a1, a2, a3, a4) has the linear index
// a0 s0 + a1 s1 + a2 s2 + a3 s3 + a4 s4. Division and remainder are 64-bit
// and truncate toward zero; a zero stride raises the error naming `stride`.

// Whether the element of linear index L lies on the diagonal a1 = a3.
template <class Strides>
bool on_diagonal(std::int64_t L, const Strides& stride)
{
    const char* name = Strides::name;
    const std::int64_t a1 = quotient<std::int64_t>(remainder<std::int64_t>(L, stride[0], name), stride[1], name);
    const std::int64_t a3 = quotient<std::int64_t>(remainder<std::int64_t>(L, stride[2], name), stride[3], name);
    return a1 == a3;
}

// The linear index of the element with a1 and a3 exchanged.
template <class Strides>
std::int64_t transposed_index(std::int64_t L, const Strides& stride)
{
    const char* name = Strides::name;
    const std::int64_t s0 = stride[0];
    const std::int64_t s1 = stride[1];
    const std::int64_t s2 = stride[2];
    const std::int64_t s3 = stride[3];
    const std::int64_t d = remainder(L, s0, name);
    const std::int64_t r1 = remainder(d, s1, name);
    const std::int64_t a1 = quotient(d, s1, name);
    const std::int64_t f = remainder(r1, s2, name);
    const std::int64_t a3 = quotient(f, s3, name);
    const std::int64_t r = remainder(f, s3, name);
    return L - d + (r1 - f) + a3 * s1 + a1 * s3 + r;
}

}  // namespace fragments
