// More products of expressions with parameters: a parameter matrix P times
// an expression X from the left, element-wise and inner products of X with
// a parameter array, and whole expressions scaled by parameters.
//
// Parameters are named by number: a pattern of int64 linear indices in xi64
// (strictly increasing) with the parallel int32 numbers par in xi32. Every
// result term carries the parameter program (2, cof) [its atoms (3)] (1, p)
// (5) of stacked.h, whose value is the operand term's whole coefficient
// times parameter p; the result's cof is 0.0 (written by the kernel, or by
// the caller where the kernel says so). Each product is one walk run by a
// count pass and a fill pass, so the count reaches the fill's counters.
//
// P * X: P has NP columns (X's rows) and X has NX columns; result element
// (i, j) at NX * i + j collects, for every stored P(i, k) and X(k, j), the
// terms of X(k, j) times the parameter of P(i, k). A sparse X is walked by
// column through a list made by a bucket sort of its sp. A zero NP, NX or
// column count raises ValueError where it divides.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// The pattern and numbers of a parameter matrix with `columns` columns.
struct pattern {
    xi64_in xi64;
    std::int32_t keys_at = 0;
    std::int32_t columns = 1;
    const char* columns_name = "NP";

    std::int64_t key(std::int64_t q) const { return xi64[at(keys_at, q)]; }
    std::int64_t row(std::int64_t q) const { return quotient<std::int64_t>(key(q), columns, columns_name); }
    std::int64_t column(std::int64_t q) const { return remainder<std::int64_t>(key(q), columns, columns_name); }
    // One past the row run that starts at entry q (bounded by end).
    std::int64_t row_end(std::int64_t q, std::int64_t end) const
    {
        const std::int64_t bound = (row(q) + 1) * columns;
        std::int64_t e = q + 1;
        while (e < end && key(e) < bound) {
            ++e;
        }
        return e;
    }
};

// ----- P * X, sparse X -------------------------------------------------------------------------------

// Stable bucket sort of the n stored elements of X by column d = shape[1]:
// the list at `list`, the d + 1 counters (bucket ends afterwards) at
// `counters`.
void sort_by_column(std::int32_t n, std::int32_t shape, std::int32_t keys, wi32_in wi32, wi64_in wi64,
                    xi32_out xi32, std::int32_t list, std::int32_t counters)
{
    const std::int64_t d = wi32[at(shape, 1)];
    auto bucket = [&](std::int64_t q) { return remainder<std::int64_t>(wi64[at(keys, q)], d, "wi32"); };
    for (std::int64_t r = 0; r <= d; ++r) {
        xi32[at(counters, r)] = 0;
    }
    for (std::int64_t q = 0; q < n; ++q) {
        xi32[at(counters, bucket(q) + 1)] += 1;
    }
    for (std::int64_t r = 0; r < d; ++r) {
        xi32[at(counters, r + 1)] += xi32[at(counters, r)];
    }
    for (std::int64_t q = 0; q < n; ++q) {
        const std::int64_t slot = at(counters, bucket(q));
        xi32[at(list, xi32[slot])] = static_cast<std::int32_t>(q);
        xi32[slot] += 1;
    }
}

// Row runs of P from entry o (to `end`) against the column groups of X (the
// column-sorted list of nX stored elements): entry (i, k) matches the stored
// element of X row k in the group's column j; a pair with a match closes
// result element NX * i + j. o is left at `end`.
template <class Pass>
void left_product_sparse(const operand& x, std::int32_t NX, std::int64_t nX, const xi32_in& xi32,
                         std::int32_t list, const pattern& P, std::int64_t& o, std::int64_t end, Pass& pass)
{
    auto stored = [&](std::int64_t slot) { return std::int64_t{xi32[at(list, slot)]}; };
    auto column = [&](std::int64_t slot) { return remainder<std::int64_t>(x.index_of(stored(slot)), NX, "NX"); };
    while (o < end) {
        const std::int64_t first = o;
        const std::int64_t i = P.row(o);
        const std::int64_t e = P.row_end(o, end);
        o = e;
        for (std::int64_t c0 = 0; c0 < nX;) {
            const std::int64_t j = column(c0);
            std::int64_t c1 = c0 + 1;
            while (c1 < nX && column(c1) == j) {
                ++c1;
            }
            std::int64_t matches = 0;
            for (std::int64_t a = first, c = c0; a < e && c < c1;) {
                const std::int64_t s = stored(c);
                const std::int64_t kP = P.column(a);
                const std::int64_t kX = quotient<std::int64_t>(x.index_of(s), NX, "NX");
                if (kP < kX) {
                    ++a;
                } else if (kX < kP) {
                    ++c;
                } else {
                    pass.parameter(x, s, a);
                    ++matches;
                    ++a;
                    ++c;
                }
            }
            if (matches > 0) {
                pass.close(std::int64_t{NX} * i + j);
            }
            c0 = c1;
        }
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> left_product_count_sparse(
    std::int32_t codeptr, std::int32_t NX, std::int32_t programs, std::int32_t nX, std::int32_t NP,
    std::int32_t nP, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms,
    std::int32_t sp, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64, std::int32_t list, std::int32_t keys)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const pattern P{xi64, keys, NP};
    count_pass pass{{atoms, elements, terms}};
    std::int64_t o = 0;
    left_product_sparse(x, NX, nX, xi32, list, P, o, nP, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

// Fill pass from entry o to `end`; the result's cof is the caller's to zero.
// (atoms, elements, terms, entry reached).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> left_product_fill_sparse(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t NX, std::int32_t elements, std::int32_t programs, std::int32_t nX, std::int32_t subj,
    std::int32_t terms, std::int32_t NP, std::int32_t par, std::int32_t end, std::int32_t start, std::int32_t ptrb,
    std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32,
    wi64_in wi64, xi32_in xi32, xi64_in xi64, std::int32_t list, std::int32_t keys)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    const pattern P{xi64, keys, NP};
    result r{ri32, ri64, rf64, rptrb, rsubj, 0, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par, false};
    std::int64_t o = start;
    left_product_sparse(x, NX, nX, xi32, list, P, o, end, pass);
    return {r.atoms, r.elements, r.terms, static_cast<std::int32_t>(o)};
}

// ----- P * X, dense X ----------------------------------------------------------------------------------

// Every row run i of P (from o to `end`) gives the NX result elements
// (i, j), each collecting X(k, j) for the run's entries (i, k).
template <class Pass>
void left_product_dense(const operand& x, std::int32_t NX, const pattern& P, std::int64_t& o, std::int64_t end,
                        Pass& pass)
{
    while (o < end) {
        const std::int64_t first = o;
        const std::int64_t i = P.row(o);
        const std::int64_t e = P.row_end(o, end);
        o = e;
        for (std::int64_t j = 0; j < NX; ++j) {
            for (std::int64_t a = first; a < e; ++a) {
                pass.parameter(x, NX * P.column(a) + j, a);
            }
            pass.close(NX * i + j);
        }
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> left_product_count_dense(
    std::int32_t codeptr, std::int32_t NX, std::int32_t programs, std::int32_t NP, std::int32_t nP,
    std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms, wi32_in wi32, xi64_in xi64,
    std::int32_t keys)
{
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = programs > 0};
    const pattern P{xi64, keys, NP};
    count_pass pass{{atoms, elements, terms}};
    std::int64_t o = 0;
    left_product_dense(x, NX, P, o, nP, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

// Fill pass from entry o to `end`; the result's cof is the caller's to zero.
// (atoms, elements, entry reached, terms).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> left_product_fill_dense(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t NX, std::int32_t elements, std::int32_t start, std::int32_t programs, std::int32_t subj,
    std::int32_t terms, std::int32_t NP, std::int32_t par, std::int32_t end, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
    std::int32_t rptrb, std::int32_t rsp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64,
    std::int32_t keys)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    const pattern P{xi64, keys, NP};
    result r{ri32, ri64, rf64, rptrb, rsubj, 0, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par, false};
    std::int64_t o = start;
    left_product_dense(x, NX, P, o, end, pass);
    return {r.atoms, r.elements, static_cast<std::int32_t>(o), r.terms};
}

// The terms of X(k, j) times the parameter in row i, column k of a dense
// table of parameter numbers (row length NP), cof 0.0 written; the caller
// closes the element. (atoms, terms).
std::tuple<std::int32_t, std::int32_t> left_product_contribution(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t NX, std::int32_t i, std::int32_t ptrb, std::int32_t k, std::int32_t programs, std::int32_t subj,
    std::int32_t terms, std::int32_t NP, std::int32_t table, std::int32_t j, std::int32_t rcconst, std::int32_t rcode,
    std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
    wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    result r{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .subj = rsubj, .cof = rcof, .codeptr = rcodeptr,
             .code = rcode, .cconst = rcconst, .atoms = atoms, .terms = terms};
    fill_pass pass{r, xi32, table};
    pass.parameter(x, std::int64_t{NX} * k + j, std::int64_t{NP} * i + k);
    return {r.atoms, r.terms};
}

// ----- element-wise and inner products with a parameter array ------------------------------------

// Dense X: every entry q of the array contributes element key[q]; with
// `elementwise` it closes result element q at index key[q].
template <class Pass>
void array_product_dense(const operand& x, const pattern& P, std::int64_t n, bool elementwise, Pass& pass)
{
    for (std::int64_t q = 0; q < n; ++q) {
        pass.parameter(x, P.key(q), q);
        if (elementwise) {
            pass.close(P.key(q));
        }
    }
}

// Sparse X: the merge of sp with the pattern from (a, q) to the two ends;
// each common index contributes its stored element (and, element-wise,
// closes a result element at that index). a and q are left where it stopped.
template <class Pass>
void array_product_sparse(const operand& x, const pattern& P, std::int64_t& a, std::int64_t a_end, std::int64_t& q,
                          std::int64_t q_end, bool elementwise, Pass& pass)
{
    while (a < a_end && q < q_end) {
        const std::int64_t s = x.index_of(a);
        const std::int64_t k = P.key(q);
        if (s < k) {
            ++a;
        } else if (k < s) {
            ++q;
        } else {
            pass.parameter(x, a, q);
            if (elementwise) {
                pass.close(s);
            }
            ++a;
            ++q;
        }
    }
}

// Count pass of both products; a dense element-wise product replaces the
// element counter by n, the number of elements its fill writes.
counters array_product_count(const operand& x, bool sparse, std::int64_t nstored, const pattern& P, std::int64_t n,
                             bool elementwise, counters start)
{
    count_pass pass{start};
    if (sparse) {
        std::int64_t a = 0;
        std::int64_t q = 0;
        array_product_sparse(x, P, a, nstored, q, n, elementwise, pass);
    } else {
        array_product_dense(x, P, n, false, pass);
        if (elementwise) {
            pass.n.elements = static_cast<std::int32_t>(n);
        }
    }
    return pass.n;
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> elementwise_count(
    std::int32_t codeptr, bool sparse, std::int32_t programs, std::int32_t nstored, std::int32_t n,
    std::int32_t keys, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms,
    std::int32_t sp, wi32_in wi32, wi64_in wi64, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const counters c = array_product_count(x, sparse, nstored, pattern{xi64, keys}, n, true, {atoms, elements, terms});
    return {c.atoms, c.elements, c.terms};
}

std::tuple<std::int32_t, std::int32_t> inner_count(std::int32_t codeptr, bool sparse, std::int32_t programs,
                                                   std::int32_t nstored, std::int32_t n, std::int32_t keys,
                                                   std::int32_t ptrb, std::int32_t atoms, std::int32_t terms,
                                                   std::int32_t sp, wi32_in wi32, wi64_in wi64, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const counters c = array_product_count(x, sparse, nstored, pattern{xi64, keys}, n, false, {atoms, 0, terms});
    return {c.atoms, c.terms};
}

// Dense element-wise fill: result element q (from the given ptrb and sp
// positions) at index key[q]. (atoms, terms).
std::tuple<std::int32_t, std::int32_t> elementwise_fill_dense(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t programs, std::int32_t subj, std::int32_t terms, std::int32_t par, std::int32_t n,
    std::int32_t keys, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
    std::int32_t rsp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, 0, terms};
    fill_pass pass{r, xi32, par};
    array_product_dense(x, pattern{xi64, keys}, n, true, pass);
    return {r.atoms, r.terms};
}

// Dense inner fill: the terms only. (atoms, terms).
std::tuple<std::int32_t, std::int32_t> inner_fill_dense(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t programs, std::int32_t subj, std::int32_t terms, std::int32_t par, std::int32_t n,
    std::int32_t keys, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, wf64_in wf64, wi32_in wi32,
    wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    result r{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .subj = rsubj, .cof = rcof, .codeptr = rcodeptr,
             .code = rcode, .cconst = rcconst, .atoms = atoms, .terms = terms};
    fill_pass pass{r, xi32, par};
    array_product_dense(x, pattern{xi64, keys}, n, false, pass);
    return {r.atoms, r.terms};
}

// Sparse element-wise fill over positions [a, a_end) and [q, q_end):
// (atoms, position reached, elements, terms, pattern position reached).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> elementwise_fill_sparse(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t a_start, std::int32_t elements, std::int32_t programs, std::int32_t a_end, std::int32_t subj,
    std::int32_t terms, std::int32_t q_start, std::int32_t par, std::int32_t q_end, std::int32_t keys,
    std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
    rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp,
    std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par};
    std::int64_t a = a_start;
    std::int64_t q = q_start;
    array_product_sparse(x, pattern{xi64, keys}, a, a_end, q, q_end, true, pass);
    return {r.atoms, static_cast<std::int32_t>(a), r.elements, r.terms, static_cast<std::int32_t>(q)};
}

// Sparse inner fill: (atoms, position reached, terms, pattern position
// reached).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> inner_fill_sparse(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t a_start, std::int32_t programs, std::int32_t a_end, std::int32_t subj, std::int32_t terms,
    std::int32_t q_start, std::int32_t par, std::int32_t q_end, std::int32_t keys, std::int32_t ptrb,
    std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
    ri64_out ri64, std::int32_t rsubj, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32,
    xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .subj = rsubj, .cof = rcof, .codeptr = rcodeptr,
             .code = rcode, .cconst = rcconst, .atoms = atoms, .terms = terms};
    fill_pass pass{r, xi32, par};
    std::int64_t a = a_start;
    std::int64_t q = q_start;
    array_product_sparse(x, pattern{xi64, keys}, a, a_end, q, q_end, false, pass);
    return {r.atoms, static_cast<std::int32_t>(a), r.terms, static_cast<std::int32_t>(q)};
}

// ----- parameter scaling ----------------------------------------------------------------------------------

// The whole operand times parameter p: `ncof` result cof entries zeroed,
// ptrb (nelem + 1), shape (nd), subj (nnz) and, when sparse, sp (nelem)
// copied, codeptr[0] = 0 when asked, then every term's parameter program
// from atom 0.
void scale_by_parameter(std::int32_t cconst, std::int32_t code, std::int32_t cof, std::int32_t programs,
                        std::int32_t subj, std::int32_t nnz, std::int32_t p, std::int32_t ptrb, std::int32_t codeptr,
                        std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                        rf64_out rf64, bool sparse, ri32_out ri32, ri64_out ri64, std::int32_t first_codeptr,
                        std::int32_t nd, std::int32_t nelem, std::int32_t rsubj, std::int32_t ncof, std::int32_t rptrb,
                        std::int32_t rshape, std::int32_t rsp, std::int32_t shape, std::int32_t sp, wf64_in wf64,
                        wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    for (std::int64_t k = 0; k < ncof; ++k) {
        rf64[at(rcof, k)] = 0.0;
    }
    for (std::int64_t e = 0; e <= std::int64_t{nelem}; ++e) {
        ri32[at(rptrb, e)] = wi32[at(ptrb, e)];
    }
    for (std::int64_t k = 0; k < nd; ++k) {
        ri32[at(rshape, k)] = wi32[at(shape, k)];
    }
    for (std::int64_t t = 0; t < nnz; ++t) {
        ri64[at(rsubj, t)] = wi64[at(subj, t)];
    }
    if (sparse) {
        for (std::int64_t e = 0; e < nelem; ++e) {
            ri64[at(rsp, e)] = wi64[at(sp, e)];
        }
    }
    if (first_codeptr > 0) {
        ri32[rcodeptr] = 0;
    }
    for (std::int32_t t = 0; t < nnz; ++t) {
        r.terms = t;
        parameter_program(x, t, p, r);
    }
}

// The programs of np parameters times the m operand terms: result term
// i * m + k is operand term k times the parameter at entry i of the list,
// from atom 0; nothing but code, cconst and codeptr[1 ..] is written. Any
// nonzero `programs` means the operand carries programs.
void parameter_list_programs(std::int32_t cconst, std::int32_t code, std::int32_t cof, std::int32_t programs,
                             std::int32_t m, std::int32_t list, std::int32_t codeptr, std::int32_t rcconst,
                             std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64, ri32_out ri32, std::int32_t np,
                             wf64_in wf64, wi32_in wi32, xi32_in xi32)
{
    const operand x{.wi32 = wi32, .wf64 = wf64, .cof = cof, .codeptr = codeptr, .code = code, .cconst = cconst,
                    .programs = programs != 0};
    result r{.ri32 = ri32, .rf64 = rf64, .codeptr = rcodeptr, .code = rcode, .cconst = rcconst};
    for (std::int64_t i = 0; i < np; ++i) {
        const std::int32_t p = xi32[at(list, i)];
        for (std::int64_t k = 0; k < m; ++k) {
            r.terms = static_cast<std::int32_t>(i * m + k);
            parameter_program(x, k, p, r);
        }
    }
}

// Output entry q * c + k = block entry k, for r repeats.
void repeat_block(std::int32_t block, std::int32_t c, ri64_out ri64, std::int32_t r, std::int32_t out, wi64_in wi64)
{
    if (r <= 0 || c <= 0) {
        return;
    }
    wi64.need(block, c);
    ri64.need(out, std::int64_t{r} * c);
    for (std::int64_t q = 0; q < r; ++q) {
        for (std::int64_t k = 0; k < c; ++k) {
            ri64[at(out, q * c + k)] = wi64[at(block, k)];
        }
    }
}

// -999 in n slots.
void mark_slots(ri64_out ri64, std::int32_t position, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    ri64.need(position, n);
    for (std::int64_t k = 0; k < n; ++k) {
        ri64[at(position, k)] = -999;
    }
}

// Entry j = j * step (32-bit) for j = 0 .. n.
void multiples(std::int32_t step, ri32_out ri32, std::int32_t n, std::int32_t position)
{
    if (n < 0) {
        return;
    }
    ri32.need(position, std::int64_t{n} + 1);
    for (std::int32_t j = 0; j <= n; ++j) {
        ri32[at(position, j)] = j * step;
        if (j == n) {
            break;
        }
    }
}

const kernel_entry table[] = {
    {method<sort_by_column>, {381}},
    {method<left_product_count_sparse>, {382}},
    {method<left_product_fill_sparse>, {385}},
    {method<left_product_count_dense>, {378}},
    {method<left_product_fill_dense>, {380}},
    {method<left_product_contribution>, {377}},
    {method<elementwise_count>, {365}},
    {method<inner_count>, {361}},
    {method<elementwise_fill_dense>, {369}},
    {method<inner_fill_dense>, {364}},
    {method<elementwise_fill_sparse>, {368}},
    {method<inner_fill_sparse>, {363}},
    {method<scale_by_parameter>, {344}},
    {method<parameter_list_programs>, {343}},
    {method<repeat_block>, {342}},
    {method<mark_slots>, {341}},
    {method<multiples>, {340}},
};

}  // namespace

const kernel_family parameter_scaling_kernels{table};

}  // namespace fragments
