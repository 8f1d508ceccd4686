// Ordering the terms of every element of a stacked expression and merging
// the terms that share a variable.
//
// A term order is an int32 list with one place per term: the places
// ptrb[e] .. ptrb[e+1]-1 of element e hold its term numbers sorted by a key
// (the variable, or a caller's int64 key), equal keys in increasing term
// number. The merge walks such an order and turns every run of equal
// variables (a merge group) into one term whose coefficient is the sum of
// the members'; with programs the members' programs are copied one after
// another and closed by (8, n), the sum of their n values, where n counts
// the members whose program is not empty (an empty program leaves no value
// to add, so it is not counted and the merged program stays well formed).
// Without programs a group whose members all have coefficient 0.0 gives no
// term (a NaN is not zero).
#include "families.h"
#include "stacked.h"

#include <bit>

namespace fragments {
namespace {

using namespace stacked;

// ----- checks ---------------------------------------------------------------------------------

// flag, and every element's variables strictly increase.
bool terms_sorted(bool flag, std::int32_t nelem, std::int32_t subj, std::int32_t ptrb, wi32_in wi32, wi64_in wi64)
{
    for (std::int64_t e = 0; flag && e < nelem; ++e) {
        const std::int64_t b = wi32[at(ptrb, e)];
        const std::int64_t f = wi32[at(ptrb, e + 1)];
        for (std::int64_t t = b; flag && t + 1 < f; ++t) {
            flag = wi64[at(subj, t)] < wi64[at(subj, t + 1)];
        }
    }
    return flag;
}

// flag, and every term's whole coefficient is visibly nonzero: a cof other
// than 0.0 (NaN counts), or, for a zero cof, a program other than a single
// constant atom, or a single constant atom whose constant is not 0.0.
bool terms_nonzero(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof, bool flag,
                   std::int32_t natoms, std::int32_t nterms, wf64_in wf64, wi32_in wi32)
{
    const operand x{.wi32 = wi32, .wf64 = wf64, .cof = cof, .codeptr = codeptr, .code = code, .cconst = cconst,
                    .programs = natoms > 0};
    for (std::int64_t t = 0; flag && t < nterms; ++t) {
        if (!is_zero(x.coefficient(t))) {
            continue;
        }
        if (!x.programs) {
            flag = false;
            continue;
        }
        const std::int64_t a = x.atom_begin(t);
        const bool one_constant = x.atom_end(t) - a == 1 && x.opcode_of(a) == op_const;
        flag = !one_constant || !is_zero(x.constant_of(a));
    }
    return flag;
}

// ----- term order by variable -----------------------------------------------------------------

// The term order in wi32 at `order`, each element sorted by a stable
// bottom-up merge sort that alternates between the order and a scratch range
// at `work` (one place per term).
void order_by_variable(std::int32_t nelem, std::int32_t subj, std::int32_t nterms, std::int32_t order,
                       std::int32_t work, std::int32_t ptrb, out_i32<"wi32"> wi32, wi64_in wi64)
{
    wi32.need(order, nterms);
    for (std::int64_t k = 0; k < nterms; ++k) {
        wi32[at(order, k)] = static_cast<std::int32_t>(k);
    }
    auto key = [&](std::int64_t place, std::int64_t range) { return wi64[at(subj, wi32[at(range, place)])]; };
    for (std::int64_t e = 0; e < nelem; ++e) {
        const std::int64_t b = wi32[at(ptrb, e)];
        const std::int64_t f = wi32[at(ptrb, e + 1)];
        const std::int64_t L = f - b;
        if (L < 2) {
            continue;
        }
        const int P = L < 4 ? 1 : std::bit_width(static_cast<std::uint64_t>(L)) - 1;
        std::int64_t src = order;
        std::int64_t dst = work;
        for (int pass = 0; pass <= P; ++pass) {
            const std::int64_t m = std::int64_t{1} << pass;
            for (std::int64_t U = b; U < f; U += 2 * m) {
                const std::int64_t mid = std::min(U + m, f);
                const std::int64_t end = std::min(U + 2 * m, f);
                std::int64_t l = U;
                std::int64_t r = mid;
                for (std::int64_t out = U; out < end; ++out) {
                    const bool right = r < end && (l >= mid || key(r, src) < key(l, src));
                    wi32[at(dst, out)] = wi32[at(src, right ? r++ : l++)];
                }
            }
            std::swap(src, dst);
        }
        for (std::int64_t k = b; k < f; ++k) {
            wi32[at(order, k)] = wi32[at(src, k)];
        }
    }
}

// ----- merging ----------------------------------------------------------------------------------

// The merge groups of every element, in term-order sequence: calls
// group(e, first place, end place) for each, then element_done(e).
template <class Group, class Done>
void merge_groups(const operand& x, std::int64_t nelem, const xi32_in& xi32, std::int32_t order, Group group,
                  Done element_done)
{
    auto term = [&](std::int64_t place) { return std::int64_t{xi32[at(order, place)]}; };
    for (std::int64_t e = 0; e < nelem; ++e) {
        const std::int64_t f = x.term_end(e);
        for (std::int64_t p = x.term_begin(e); p < f;) {
            const std::int64_t j = x.variable(term(p));
            std::int64_t q = p + 1;
            while (q < f && x.variable(term(q)) == j) {
                ++q;
            }
            group(p, q);
            p = q;
        }
        element_done(e);
    }
}

bool any_nonzero(const operand& x, const xi32_in& xi32, std::int32_t order, std::int64_t p, std::int64_t q)
{
    for (std::int64_t k = p; k < q; ++k) {
        if (!is_zero(x.coefficient(xi32[at(order, k)]))) {
            return true;
        }
    }
    return false;
}

// Count pass: (atoms, terms) added; the atoms copied from the members are
// not included (the caller adds the operand's atom count).
std::tuple<std::int32_t, std::int32_t> merge_count(std::int32_t cof, std::int32_t natoms, std::int32_t nelem,
                                                   std::int32_t subj, std::int32_t order, std::int32_t ptrb,
                                                   std::int32_t atoms, std::int32_t terms, wf64_in wf64,
                                                   wi32_in wi32, wi64_in wi64, xi32_in xi32)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptrb = ptrb, .subj = subj, .cof = cof,
                    .programs = natoms > 0};
    merge_groups(
        x, nelem, xi32, order,
        [&](std::int64_t p, std::int64_t q) {
            if (x.programs || any_nonzero(x, xi32, order, p, q)) {
                ++terms;
            }
            if (x.programs && q - p >= 2) {
                ++atoms;
            }
        },
        [](std::int64_t) {});
    return {atoms, terms};
}

// Fill pass: one result element per operand element, ptrb[0] = 0 and
// ptrb[e + 1] after element e; codeptr[0] = 0 when asked. (atoms, terms).
std::tuple<std::int32_t, std::int32_t> merge_fill(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t natoms, std::int32_t nelem, std::int32_t subj, std::int32_t terms, std::int32_t order,
    std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
    rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t first_codeptr, std::int32_t rsubj, std::int32_t rptrb,
    wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, 0, atoms, 0, terms};
    r.begin(first_codeptr > 0);
    merge_groups(
        x, nelem, xi32, order,
        [&](std::int64_t p, std::int64_t q) {
            const std::int64_t first = xi32[at(order, p)];
            double s = 0.0;
            for (std::int64_t k = p; k < q; ++k) {
                s += x.coefficient(xi32[at(order, k)]);
            }
            if (x.programs) {
                std::int32_t values = 0;
                for (std::int64_t k = p; k < q; ++k) {
                    const std::int64_t t = xi32[at(order, k)];
                    values += x.own_atoms(t) > 0 ? 1 : 0;
                    copy_atoms(x, t, r);
                }
                if (q - p >= 2) {
                    r.atom(op_sum, values);
                }
                r.end_program();
            } else if (!any_nonzero(x, xi32, order, p, q)) {
                return;
            }
            r.variable(x.variable(first));
            r.coefficient(s);
            ++r.terms;
        },
        [&](std::int64_t) { r.end_element(); });
    return {r.atoms, r.terms};
}

// ----- term order by key --------------------------------------------------------------------------

// For every element, its absolute term numbers ordered by the int64 keys at
// `keys` (stable), written to xi32 at `out`: directly for up to two terms, by
// a counting sort when the keys span fewer values than the element has
// terms, else by a bottom-up merge sort in two buffers of the work area.
void order_by_key(std::int32_t nelem, std::int32_t keys, std::int32_t out, std::int32_t ptrb, wi32_in wi32,
                  wi64_in wi64, std::int32_t work, xi32_out xi32)
{
    auto key = [&](std::int64_t t) { return wi64[at(keys, t)]; };
    for (std::int64_t e = 0; e < nelem; ++e) {
        const std::int64_t b = wi32[at(ptrb, e)];
        const std::int64_t f = wi32[at(ptrb, e + 1)];
        const std::int64_t m = f - b;
        if (m <= 0) {
            continue;
        }
        if (m <= 2) {
            const bool swap = m == 2 && key(b) > key(b + 1);
            xi32[at(out, b)] = static_cast<std::int32_t>(swap ? b + 1 : b);
            if (m == 2) {
                xi32[at(out, b + 1)] = static_cast<std::int32_t>(swap ? b : b + 1);
            }
            continue;
        }
        std::int64_t lo = key(b);
        std::int64_t hi = lo;
        for (std::int64_t t = b + 1; t < f; ++t) {
            lo = std::min(lo, key(t));
            hi = std::max(hi, key(t));
        }
        const std::int64_t range = hi - lo;
        if (range < m) {
            for (std::int64_t u = 0; u <= range + 1; ++u) {
                xi32[at(work, u)] = 0;
            }
            for (std::int64_t t = b; t < f; ++t) {
                xi32[at(work, key(t) - lo + 1)] += 1;
            }
            for (std::int64_t u = 0; u <= range; ++u) {
                xi32[at(work, u + 1)] += xi32[at(work, u)];
            }
            for (std::int64_t t = b; t < f; ++t) {
                const std::int64_t slot = at(work, key(t) - lo);
                xi32[at(out, b + xi32[slot])] = static_cast<std::int32_t>(t);
                xi32[slot] += 1;
            }
            continue;
        }
        std::int64_t src = work;
        std::int64_t dst = at(work, m);
        for (std::int64_t c = 0; c < m; ++c) {
            xi32[at(src, c)] = static_cast<std::int32_t>(c);
        }
        for (std::int64_t q = 1;; q *= 2) {
            std::int64_t U = 0;
            for (; U + q < m; U += 2 * q) {
                const std::int64_t mid = U + q;
                const std::int64_t end = std::min(U + 2 * q, m);
                std::int64_t l = U;
                std::int64_t r = mid;
                for (std::int64_t o = U; o < end; ++o) {
                    const bool left = r >= end || (l < mid && key(b + xi32[at(src, l)]) <= key(b + xi32[at(src, r)]));
                    xi32[at(dst, o)] = xi32[at(src, left ? l++ : r++)];
                }
            }
            for (std::int64_t o = U; o < m; ++o) {
                xi32[at(dst, o)] = xi32[at(src, o)];
            }
            if (2 * q >= m) {
                break;
            }
            std::swap(src, dst);
        }
        for (std::int64_t c = 0; c < m; ++c) {
            xi32[at(out, b + c)] = static_cast<std::int32_t>(b + xi32[at(dst, c)]);
        }
    }
}

const kernel_entry table[] = {
    {method<terms_sorted>, {400}},
    {method<order_by_variable>, {399}},
    {method<merge_count>, {403}},
    {method<merge_fill>, {406}},
    {method<terms_nonzero>, {401}},
    {method<order_by_key>, {398}},
};

}  // namespace

const kernel_family term_order_kernels{table};

}  // namespace fragments
