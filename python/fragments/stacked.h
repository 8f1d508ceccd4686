// Stacked expressions and their coefficient programs, as the work-stack
// kernels read and write them.
//
// An expression is an array of affine elements; element e owns the terms
// ptrb[e] .. ptrb[e+1]-1, term t pairs the variable subj[t] with the fixed
// coefficient cof[t]. A sparse expression stores only some elements, the s-th
// with the row-major linear index sp[s] (strictly increasing). Each component
// lies at a position of a typed stack: operands on the work stacks wi32,
// wi64, wf64, results on ri32, ri64, rf64, scratch lists on xi32, xi64, xf64.
//
// Coefficient programs: when an expression carries programs, term t owns the
// atoms codeptr[t] .. codeptr[t+1]-1, atom a being (code[a], cconst[a]); the
// term's coefficient is cof[t] plus the value of its postfix program. Opcodes:
// 0 no-op, 1 push parameter number cconst, 2 push cconst, 3 add, 4 negate,
// 5 multiply, 6 reciprocal, 8 sum of the top cconst entries, 10 the marker
// of a program whose constant value was moved into cof. The operand slot of
// an operator atom (3 to 6) is never read and is left unwritten.
//
// Writing programs: a copied term keeps its atoms; a term scaled by w gets
// cof * w and the program followed by (2, w) (5); a term multiplied by a
// parameter p gets cof 0 and (2, cof) [its atoms (3)] (1, p) (5). An empty
// program (codeptr[t] = codeptr[t+1]) has the value 0 but leaves no entry on
// the evaluation stack; where operators follow it, it is written as the zero
// program (2, 0.0), so every written program stays well formed.
//
// The counters of a result (atoms, elements, terms) are int32 and wrap;
// positions plus counters are formed in 64 bits and every access is checked
// by the frame, so a wrong count raises ValueError instead of writing outside
// an array.
#pragma once

#include "frame.h"

namespace fragments::stacked {

// Opcodes of coefficient programs.
enum opcode : std::int32_t {
    op_nop = 0,
    op_param = 1,
    op_const = 2,
    op_add = 3,
    op_neg = 4,
    op_mul = 5,
    op_inv = 6,
    op_sum = 8,
    op_empty = 10,
};

using wi32_in = in_i32<"wi32">;
using wi64_in = in_i64<"wi64">;
using wf64_in = in_f64<"wf64">;
using ri32_out = out_i32<"ri32">;
using ri64_out = out_i64<"ri64">;
using rf64_out = out_f64<"rf64">;
using xi32_in = in_i32<"xi32">;
using xi32_out = out_i32<"xi32">;
using xi64_in = in_i64<"xi64">;
using xi64_out = out_i64<"xi64">;
using xf64_in = in_f64<"xf64">;
using xf64_out = out_f64<"xf64">;

// Entry k of a component that starts at `position`, formed in 64 bits.
constexpr std::int64_t at(std::int64_t position, std::int64_t k)
{
    return position + k;
}

// Whether a coefficient counts as zero for dropping a term: 0.0 or -0.0.
inline bool is_zero(double x)
{
    return x == 0.0;
}

// An operand expression on the work stacks: the positions of its components.
struct operand {
    wi32_in wi32{};
    wi64_in wi64{};
    wf64_in wf64{};
    std::int32_t ptrb = 0;
    std::int32_t subj = 0;
    std::int32_t cof = 0;
    std::int32_t codeptr = 0;
    std::int32_t code = 0;
    std::int32_t cconst = 0;
    std::int32_t sp = 0;
    bool programs = false;

    std::int64_t term_begin(std::int64_t e) const { return wi32[at(ptrb, e)]; }
    std::int64_t term_end(std::int64_t e) const { return wi32[at(ptrb, e + 1)]; }
    std::int64_t variable(std::int64_t t) const { return wi64[at(subj, t)]; }
    double coefficient(std::int64_t t) const { return wf64[at(cof, t)]; }
    // The linear index of stored element s of a sparse operand.
    std::int64_t index_of(std::int64_t s) const { return wi64[at(sp, s)]; }
    std::int64_t atom_begin(std::int64_t t) const { return wi32[at(codeptr, t)]; }
    std::int64_t atom_end(std::int64_t t) const { return wi32[at(codeptr, t + 1)]; }
    std::int32_t opcode_of(std::int64_t a) const { return wi32[at(code, a)]; }
    double constant_of(std::int64_t a) const { return wf64[at(cconst, a)]; }
    // Atoms of term t's program (none for a decreasing codeptr).
    std::int64_t own_atoms(std::int64_t t) const { return std::max<std::int64_t>(atom_end(t) - atom_begin(t), 0); }
};

// A result expression on the result stacks: the positions of its components
// and the running counters.
struct result {
    ri32_out ri32{};
    ri64_out ri64{};
    rf64_out rf64{};
    std::int32_t ptrb = 0;
    std::int32_t subj = 0;
    std::int32_t cof = 0;
    std::int32_t codeptr = 0;
    std::int32_t code = 0;
    std::int32_t cconst = 0;
    std::int32_t sp = 0;
    std::int32_t atoms = 0;
    std::int32_t elements = 0;
    std::int32_t terms = 0;

    // Appends the atom (op, c).
    void atom(std::int32_t op, double c)
    {
        ri32[at(code, atoms)] = op;
        rf64[at(cconst, atoms)] = c;
        ++atoms;
    }
    // Appends an operator atom; its operand slot is left as it is.
    void operator_atom(std::int32_t op)
    {
        ri32[at(code, atoms)] = op;
        ++atoms;
    }
    void variable(std::int64_t v) { ri64[at(subj, terms)] = v; }
    void coefficient(double c) { rf64[at(cof, terms)] = c; }
    // codeptr[terms + 1] = atoms: closes the program of the current term.
    void end_program() { ri32[at(codeptr, std::int64_t{terms} + 1)] = atoms; }
    // ptrb[elements + 1] = terms and the next element.
    void end_element()
    {
        ri32[at(ptrb, std::int64_t{elements} + 1)] = terms;
        ++elements;
    }
    // As end_element, with the element's linear index in sp[elements].
    void end_element(std::int64_t linear)
    {
        ri64[at(sp, elements)] = linear;
        end_element();
    }
    // ptrb[0] = 0, and codeptr[0] = 0 when the result carries programs.
    void begin(bool programs)
    {
        ri32[ptrb] = 0;
        if (programs) {
            ri32[codeptr] = 0;
        }
    }
};

// ----- term copies --------------------------------------------------------------

// Appends the atoms of operand term t unchanged.
inline void copy_atoms(const operand& x, std::int64_t t, result& r)
{
    const std::int64_t end = x.atom_end(t);
    for (std::int64_t a = x.atom_begin(t); a < end; ++a) {
        r.atom(x.opcode_of(a), x.constant_of(a));
    }
}

// Appends the atoms of operand term t, or the zero program (2, 0.0) when the
// term has none, so that an operator appended next finds a value.
inline void copy_atoms_or_zero(const operand& x, std::int64_t t, result& r)
{
    if (x.own_atoms(t) == 0) {
        r.atom(op_const, 0.0);
    } else {
        copy_atoms(x, t, r);
    }
}

// Copies operand term t: variable, coefficient and, when the operand carries
// programs, its atoms (an empty program stays empty); an operand without
// programs gives the zero program when `zero_program`, else no program.
inline void copy_term(const operand& x, std::int64_t t, result& r, bool zero_program = false)
{
    r.variable(x.variable(t));
    r.coefficient(x.coefficient(t));
    if (x.programs) {
        copy_atoms(x, t, r);
        r.end_program();
    } else if (zero_program) {
        r.atom(op_const, 0.0);
        r.end_program();
    }
    ++r.terms;
}

// Copies every term of operand element e (no ptrb entry).
inline void copy_element(const operand& x, std::int64_t e, result& r, bool zero_program = false)
{
    const std::int64_t end = x.term_end(e);
    for (std::int64_t t = x.term_begin(e); t < end; ++t) {
        copy_term(x, t, r, zero_program);
    }
}

// Operand term t scaled by w: coefficient cof * w and, when the operand
// carries programs, its program followed by (2, w) (5).
inline void scaled_copy(const operand& x, std::int64_t t, double w, result& r)
{
    r.variable(x.variable(t));
    r.coefficient(x.coefficient(t) * w);
    if (x.programs) {
        copy_atoms_or_zero(x, t, r);
        r.atom(op_const, w);
        r.operator_atom(op_mul);
        r.end_program();
    }
    ++r.terms;
}

// The program of operand term t times parameter p: (2, cof) [its atoms (3)]
// (1, p) (5), closed by its codeptr entry; its value is the term's whole
// coefficient times the parameter.
inline void parameter_program(const operand& x, std::int64_t t, std::int32_t p, result& r)
{
    r.atom(op_const, x.coefficient(t));
    if (x.programs) {
        copy_atoms_or_zero(x, t, r);
        r.operator_atom(op_add);
    }
    r.atom(op_param, static_cast<double>(p));
    r.operator_atom(op_mul);
    r.end_program();
}

// Operand term t times parameter p: its variable and the parameter program;
// the result's cof is set to 0.0 when `write_cof` (otherwise the caller
// zeroes it).
inline void parameter_copy(const operand& x, std::int64_t t, std::int32_t p, result& r, bool write_cof = true)
{
    r.variable(x.variable(t));
    if (write_cof) {
        r.coefficient(0.0);
    }
    parameter_program(x, t, p, r);
    ++r.terms;
}

// ----- counting -------------------------------------------------------------------

// Running counters of a count pass.
struct counters {
    std::int32_t atoms = 0;
    std::int32_t elements = 0;
    std::int32_t terms = 0;
};

// Atoms that the copy of term t's program takes when operators follow it:
// its own atoms, or the one atom of the zero program.
inline std::int64_t extended_atoms(const operand& x, std::int64_t t)
{
    return std::max<std::int64_t>(x.own_atoms(t), 1);
}

// What copy_element of element e adds.
inline void count_copied(const operand& x, std::int64_t e, counters& n, bool zero_program = false)
{
    const std::int64_t b = x.term_begin(e);
    const std::int64_t f = x.term_end(e);
    for (std::int64_t t = b; t < f; ++t) {
        if (x.programs) {
            n.atoms += static_cast<std::int32_t>(x.own_atoms(t));
        } else if (zero_program) {
            n.atoms += 1;
        }
        n.terms += 1;
    }
}

// What scaled copies of the terms of element e add.
inline void count_scaled(const operand& x, std::int64_t e, counters& n)
{
    const std::int64_t b = x.term_begin(e);
    const std::int64_t f = x.term_end(e);
    for (std::int64_t t = b; t < f; ++t) {
        if (x.programs) {
            n.atoms += static_cast<std::int32_t>(extended_atoms(x, t) + 2);
        }
        n.terms += 1;
    }
}

// What parameter copies of the terms of element e add.
inline void count_parameter(const operand& x, std::int64_t e, counters& n)
{
    const std::int64_t b = x.term_begin(e);
    const std::int64_t f = x.term_end(e);
    for (std::int64_t t = b; t < f; ++t) {
        n.atoms += static_cast<std::int32_t>(x.programs ? extended_atoms(x, t) + 4 : 3);
        n.terms += 1;
    }
}

// ----- passes ---------------------------------------------------------------------

// The two passes of a product kernel share one walk over the operands; the
// walk hands each contribution to a pass object, which counts it or writes
// it. A count pass therefore reaches exactly the counters of its fill pass.

// Counting: sizes only.
struct count_pass {
    counters n;

    void scaled(const operand& x, std::int64_t e, double /*w*/) { count_scaled(x, e, n); }
    void copied(const operand& x, std::int64_t e) { count_copied(x, e, n); }
    void parameter(const operand& x, std::int64_t e, std::int64_t /*entry*/) { count_parameter(x, e, n); }
    void close(std::int64_t /*linear*/) { ++n.elements; }
    void close() { ++n.elements; }
};

// Writing: the result, with parameter numbers looked up by entry number in
// xi32 from position `par` (for the parameter products).
struct fill_pass {
    result& r;
    xi32_in params{};
    std::int32_t par = 0;
    bool write_cof = true;

    void scaled(const operand& x, std::int64_t e, double w)
    {
        const std::int64_t end = x.term_end(e);
        for (std::int64_t t = x.term_begin(e); t < end; ++t) {
            scaled_copy(x, t, w, r);
        }
    }
    void copied(const operand& x, std::int64_t e) { copy_element(x, e, r); }
    void parameter(const operand& x, std::int64_t e, std::int64_t entry)
    {
        const std::int64_t begin = x.term_begin(e);
        const std::int64_t end = x.term_end(e);
        if (begin >= end) {
            return;
        }
        const std::int32_t p = params[at(par, entry)];
        for (std::int64_t t = begin; t < end; ++t) {
            parameter_copy(x, t, p, r, write_cof);
        }
    }
    void close(std::int64_t linear) { r.end_element(linear); }
    void close() { r.end_element(); }
};

}  // namespace fragments::stacked
