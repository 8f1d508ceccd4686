// Simplification of coefficient programs and the compaction of the terms
// that became zero.
//
// The rewriter rebuilds each program as an expression tree in scratch tables
// (node kinds and values, child starts and child lists, a node stack),
// simplifying while it builds: operations on constants are folded, x + 0,
// x * 0 and x * 1 are shortcut, and the constants among the operands of a sum
// are merged into one. A program that folds to a constant is replaced by
// (10, 0.0) and its value added to the term's fixed coefficient; any other is
// written back in postfix order, with a nonzero fixed coefficient absorbed
// as a trailing (2, c) (3). The term's whole coefficient is kept. The marker
// atom 10 is read as a no-op, and a program of no-ops holding one marker is
// the constant 0, so the rewriter's own output can be rewritten. A program
// that does not keep the stack discipline (an operator without operands, an
// unknown opcode, a count out of range, or an end height other than one,
// an empty program included) stops the rewriting: the failure marker tells
// where, and no later program is processed.
//
// The compaction drops the terms whose fixed coefficient is 0.0 (or -0.0)
// and whose program is (10) or empty, keeps every other term with its whole
// program, and drops the elements left without terms. A NaN coefficient is
// kept: it is not zero.
#include "families.h"
#include "stacked.h"

#include <cmath>

namespace fragments {
namespace {

using namespace stacked;

// Node kinds are the opcodes of the atoms they stand for.
constexpr std::int32_t unset_kind = -9999;

// The expression tree of one program, in the scratch stacks.
struct tree {
    xi32_out& xi32;
    xf64_out& xf64;
    std::int32_t children_at;
    std::int32_t starts_at;
    std::int32_t stack_at;
    std::int32_t values_at;
    std::int32_t kinds_at;
    std::int32_t N = 0;  // node count
    std::int32_t h = 0;  // stack height

    std::int32_t& kind(std::int64_t n) { return xi32[at(kinds_at, n)]; }
    double& value(std::int64_t n) { return xf64[at(values_at, n)]; }
    std::int32_t& start(std::int64_t n) { return xi32[at(starts_at, n)]; }
    std::int32_t& child(std::int64_t i) { return xi32[at(children_at, i)]; }
    std::int32_t& stack(std::int64_t i) { return xi32[at(stack_at, i)]; }
    bool constant(std::int64_t n) { return kind(n) == op_const; }

    void push(std::int32_t n)
    {
        stack(h) = n;
        ++h;
    }
    std::int32_t pop()
    {
        --h;
        return stack(h);
    }

    // A new node with `count` children child_of(0 .. count-1); its value is
    // left unset for negations and reciprocals.
    template <class Child>
    std::int32_t node_of(std::int32_t k, double v, std::int64_t count, Child child_of)
    {
        const std::int32_t n = N;
        kind(n) = k;
        if (k != op_neg && k != op_inv) {
            value(n) = v;
        }
        const std::int64_t first = start(n);
        for (std::int64_t i = 0; i < count; ++i) {
            child(first + i) = child_of(i);
        }
        start(std::int64_t{n} + 1) = static_cast<std::int32_t>(first + count);
        N = n + 1;
        return n;
    }

    std::int32_t node(std::int32_t k, double v, std::initializer_list<std::int32_t> children = {})
    {
        return node_of(k, v, static_cast<std::int64_t>(children.size()),
                       [&](std::int64_t i) { return children.begin()[i]; });
    }

    // A node number used up by a shortcut, without contents; its child list
    // grows by `children` entries.
    void skip(std::int32_t children)
    {
        start(std::int64_t{N} + 1) = start(N) + children;
        ++N;
    }
};

// The operand of a sum atom as an int32: truncated toward zero, the most
// negative int32 for NaN and values out of range.
std::int32_t sum_count(double c)
{
    if (!(c > -2147483649.0 && c < 2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(c);
}

// A sum of n >= 2 stack entries: constants first (by the fixed partition
// below, which decides the children's order), merged into one constant.
void sum_entries(tree& g, std::int32_t n)
{
    scratch<std::int32_t> L(n, "xi32");
    for (std::int64_t i = 0; i < n; ++i) {
        L[i] = g.stack(std::int64_t{g.h} - 1 - i);
    }
    g.h -= n;
    std::int64_t j = 0;
    std::int64_t e = std::int64_t{n} - 1;
    for (;;) {
        std::int64_t k = j;
        bool done = false;
        while (g.constant(L[k])) {
            if (++k >= e) {
                done = true;
                break;
            }
        }
        if (done) {
            break;
        }
        std::int64_t l = e;
        while (l > k && !g.constant(L[l])) {
            --l;
        }
        if (l == k) {
            break;
        }
        std::swap(L[k], L[l]);
        j = k + 1;
        e = l - 1;
        if (j >= e) {
            break;
        }
    }
    std::int32_t m = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        m += g.constant(L[i]) ? 1 : 0;
    }
    double S = 0.0;
    for (std::int64_t i = 0; i < m; ++i) {
        S += g.value(L[i]);
    }
    if (m <= 1) {
        g.push(g.node_of(op_sum, n, n, [&](std::int64_t i) { return L[i]; }));
    } else if (m == n) {
        g.push(g.node(op_const, S));
    } else {
        const std::int32_t C = g.node(op_const, S);
        g.push(g.node_of(op_sum, n - m + 1, n - m + 1,
                         [&](std::int64_t i) { return i == 0 ? C : L[m + i - 1]; }));
    }
}

// Applies one atom to the tree; false when the atom fails.
bool apply_atom(tree& g, std::int32_t op, double c, bool& saw_empty)
{
    switch (op) {
    case op_nop:
        return true;
    case op_empty:
        saw_empty = true;
        return true;
    case op_param:
    case op_const:
        g.push(g.node(op, c));
        return true;
    case op_add: {
        if (g.h < 2) {
            return false;
        }
        const std::int32_t B = g.pop();
        const std::int32_t A = g.pop();
        if (g.constant(A) && g.constant(B)) {
            g.push(g.node(op_const, g.value(A) + g.value(B)));
        } else if (g.constant(A) && g.value(A) == 0.0) {
            g.push(B);
            g.skip(0);
        } else if (g.constant(B) && g.value(B) == 0.0) {
            g.push(A);
            g.skip(0);
        } else {
            g.push(g.node(op_add, c, {A, B}));
        }
        return true;
    }
    case op_mul: {
        if (g.h < 2) {
            return false;
        }
        const std::int32_t B = g.pop();
        const std::int32_t A = g.pop();
        const bool a_const = g.constant(A);
        const bool b_const = g.constant(B);
        if (a_const && b_const) {
            g.push(g.node(op_const, g.value(A) * g.value(B)));
        } else if ((a_const && g.value(A) == 0.0) || (b_const && g.value(B) == 0.0)) {
            g.push(g.node(op_const, 0.0));
        } else if (b_const && g.value(B) == 1.0) {
            g.push(A);
            g.skip(1);
        } else if (a_const && g.value(A) == 1.0) {
            g.push(B);
            g.skip(1);
        } else {
            g.push(g.node(op_mul, c, {A, B}));
        }
        return true;
    }
    case op_neg:
    case op_inv: {
        if (g.h < 1) {
            return false;
        }
        const std::int32_t A = g.pop();
        if (g.constant(A)) {
            const double v = g.value(A);
            g.push(g.node(op_const, op == op_neg ? -v : 1.0 / v));
        } else {
            g.push(g.node(op, 0.0, {A}));
        }
        return true;
    }
    case op_sum: {
        const std::int32_t n = sum_count(c);
        if (n < 0 || g.h < n) {
            return false;
        }
        if (n == 0) {
            g.push(g.node(op_const, 0.0));
        } else if (n >= 2) {
            sum_entries(g, n);
        }
        return true;
    }
    default:
        return false;
    }
}

// The output program list.
struct output {
    out_i32<"target_code">& code;
    std::int32_t code_at;
    out_f64<"target_const">& constant;
    std::int32_t constant_at;
    std::int32_t w;

    void put(std::int64_t k, std::int32_t op, double c)
    {
        code[at(code_at, k)] = op;
        constant[at(constant_at, k)] = c;
    }
};

// Writes the tree of a program whose stack holds one node: a constant root
// goes into the fixed coefficient, any other root is written in postfix
// order after the absorbed fixed coefficient.
void write_program(tree& g, output& out, double& fixed)
{
    const std::int32_t root = g.stack(0);
    if (g.constant(root)) {
        fixed = g.value(root) + fixed;
        out.put(out.w, op_empty, 0.0);
        ++out.w;
        return;
    }
    const std::int64_t w0 = out.w;
    if (fixed != 0.0 && !std::isnan(fixed)) {
        out.put(out.w, op_add, 0.0);
        out.put(std::int64_t{out.w} + 1, op_const, fixed);
        fixed = 0.0;
        out.w += 2;
    }
    while (g.h > 0) {
        const std::int32_t n = g.pop();
        const std::int32_t k = g.kind(n);
        out.put(out.w, k, k == op_neg || k == op_inv ? 0.0 : g.value(n));
        const std::int32_t end = g.start(std::int64_t{n} + 1);
        for (std::int64_t i = g.start(n); i < end; ++i) {
            g.push(g.child(i));
        }
        ++out.w;
    }
    for (std::int64_t lo = w0, hi = std::int64_t{out.w} - 1; lo < hi; ++lo, --hi) {
        const std::int32_t op = out.code[at(out.code_at, lo)];
        const double c = out.constant[at(out.constant_at, lo)];
        out.put(lo, out.code[at(out.code_at, hi)], out.constant[at(out.constant_at, hi)]);
        out.put(hi, op, c);
    }
}

// Rewrites programs 0 .. nprog-1 while F < 0; returns (w, F, h, N).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> rewrite_programs(
    std::int32_t children_at, std::int32_t starts_at, in_i32<"code"> code, std::int32_t code_at,
    in_f64<"code_consts"> code_consts, std::int32_t consts_at, std::int32_t w, std::int32_t F,
    out_f64<"fixterm"> fixterm, std::int32_t fixterm_at, std::int32_t nprog, in_i32<"ptr"> ptr, std::int32_t ptr_at,
    std::int32_t stack_at, std::int32_t h, out_i32<"target_code"> target_code, std::int32_t target_code_at,
    out_f64<"target_const"> target_const, std::int32_t target_const_at, out_i32<"target_ptr"> target_ptr,
    std::int32_t target_ptr_at, std::int32_t values_at, std::int32_t kinds_at, std::int32_t N, xf64_out xf64,
    xi32_out xi32)
{
    tree g{xi32, xf64, children_at, starts_at, stack_at, values_at, kinds_at, N, h};
    output out{target_code, target_code_at, target_const, target_const_at, w};
    for (std::int64_t k = 0; k < nprog && F < 0; ++k) {
        const std::int64_t s = ptr[at(ptr_at, k)];
        const std::int64_t t = ptr[at(ptr_at, k + 1)];
        g.h = 0;
        g.N = 0;
        g.start(0) = 0;
        bool saw_empty = false;
        for (std::int64_t n = 0; n < t - s; ++n) {
            g.kind(n) = unset_kind;
        }
        for (std::int64_t a = s; a < t; ++a) {
            if (!apply_atom(g, code[at(code_at, a)], code_consts[at(consts_at, a)], saw_empty)) {
                F = static_cast<std::int32_t>(a);
            }
        }
        if (F < 0 && g.h == 0 && saw_empty) {
            g.push(g.node(op_const, 0.0));
        }
        if (F < 0 && g.h != 1) {
            F = g.N;
        }
        if (F >= 0) {
            break;
        }
        double& fixed = fixterm[at(fixterm_at, k)];
        write_program(g, out, fixed);
        target_ptr[at(target_ptr_at, k + 1)] = out.w;
    }
    return {out.w, F, g.h, g.N};
}

// ----- compaction -------------------------------------------------------------------------------

// The rewritten programs: starts and opcodes in xi32, operands in xf64.
struct programs_view {
    const xi32_in& xi32;
    std::int32_t starts_at;
    std::int32_t codes_at;

    std::int64_t begin(std::int64_t t) const { return xi32[at(starts_at, t)]; }
    std::int64_t end(std::int64_t t) const { return xi32[at(starts_at, t + 1)]; }
};

// Whether term t (fixed coefficient x) is dropped: a zero x with an empty
// program or the single marker atom.
bool dropped(const programs_view& p, std::int64_t t, double x)
{
    if (!is_zero(x)) {
        return false;
    }
    const std::int64_t s = p.begin(t);
    const std::int64_t u = p.end(t);
    return u - s <= 0 || (u - s == 1 && p.xi32[at(p.codes_at, s)] == op_empty);
}

// Walks the elements: keep(e, t) for every retained term, then close(e) for
// every element that retained one.
template <class Keep, class Close>
void compaction_walk(const wi32_in& wi32, std::int32_t ptrb, const wf64_in& wf64, std::int32_t fixed_at,
                     std::int64_t nelem, const programs_view& p, Keep keep, Close close)
{
    for (std::int64_t e = 0; e < nelem; ++e) {
        const std::int64_t f = wi32[at(ptrb, e + 1)];
        std::int64_t retained = 0;
        for (std::int64_t t = wi32[at(ptrb, e)]; t < f; ++t) {
            if (!dropped(p, t, wf64[at(fixed_at, t)])) {
                keep(e, t);
                ++retained;
            }
        }
        if (retained > 0) {
            close(e);
        }
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> compaction_count(
    std::int32_t fixed_at, std::int32_t nelem, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements,
    std::int32_t terms, wf64_in wf64, wi32_in wi32, std::int32_t codes_at, std::int32_t starts_at, xi32_in xi32)
{
    const programs_view p{xi32, starts_at, codes_at};
    compaction_walk(
        wi32, ptrb, wf64, fixed_at, nelem, p,
        [&](std::int64_t, std::int64_t t) {
            atoms += static_cast<std::int32_t>(std::max<std::int64_t>(p.end(t) - p.begin(t), 0));
            ++terms;
        },
        [&](std::int64_t) { ++elements; });
    return {atoms, elements, terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> compaction_fill(
    std::int32_t atoms, std::int32_t fixed_at, std::int32_t elements, bool sp_from_operand, std::int32_t nelem,
    std::int32_t subj, std::int32_t terms, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode,
    std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, bool write_sp, ri32_out ri32, ri64_out ri64,
    std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32,
    wi64_in wi64, std::int32_t consts_at, std::int32_t codes_at, std::int32_t starts_at, xf64_in xf64,
    xi32_in xi32)
{
    const programs_view p{xi32, starts_at, codes_at};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    compaction_walk(
        wi32, ptrb, wf64, fixed_at, nelem, p,
        [&](std::int64_t, std::int64_t t) {
            r.variable(wi64[at(subj, t)]);
            const double x = wf64[at(fixed_at, t)];
            r.coefficient(is_zero(x) ? 0.0 : x);
            const std::int64_t u = p.end(t);
            for (std::int64_t a = p.begin(t); a < u; ++a) {
                r.atom(xi32[at(codes_at, a)], xf64[at(consts_at, a)]);
            }
            r.end_program();
            ++r.terms;
        },
        [&](std::int64_t e) {
            if (write_sp) {
                r.end_element(sp_from_operand ? wi64[at(sp, e)] : e);
            } else {
                r.end_element();
            }
        });
    return {r.atoms, r.elements, r.terms};
}

const kernel_entry table[] = {
    {method<rewrite_programs>, {386}},
    {method<compaction_count>, {392}},
    {method<compaction_fill>, {396}},
};

}  // namespace

const kernel_family program_rewriter_kernels{table};

}  // namespace fragments
