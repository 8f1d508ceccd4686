// Products of an expression X on the work stacks with a parameter matrix P,
// whose stored entries name parameters, and the bucket sort that orders P
// (or a sparse X) by column.
//
// P has c columns and nq stored entries: its pattern key[q] = i * c + j
// (int64, strictly increasing) in xi64, its parameter numbers par[q] in
// xi32, and for the column walks the column-sorted list order[slot] in xi32
// (entry numbers by column, and by row within a column), a stretch of equal
// columns being a column run. X is read as a matrix of K columns: element s
// is X(s div K, s mod K); a sparse X stores elements at increasing indices
// sp, a stretch of equal rows being a row group.
//
// Every result term is a parameter copy of an X term: the program (2, cof)
// [its atoms (3)] (1, p) (5), whose value is X's whole coefficient times
// parameter p (see stacked.h). Each product is one walk run by a count pass
// and a fill pass, so the count reaches exactly the fill's counters; a
// matched X element without terms still gives its result element.
//
// The products: X*P (result element (r, j) at r * c + j); the diagonal of
// X*P, pairing entry (i, j) with element i + K*j (result element j); the
// diagonal of P*X, pairing entry (k, m) with element m*K + k (result element
// k). A zero K or c raises ValueError where it divides.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// ----- bucket sort by key remainder -------------------------------------------------------------

// xi32[B .. B+m] = 0 (nothing for m < 0).
void clear_buckets(std::int32_t m, std::int32_t B, xi32_out xi32)
{
    if (m < 0) {
        return;
    }
    xi32.need(B, std::int64_t{m} + 1);
    for (std::int64_t b = 0; b <= m; ++b) {
        xi32[at(B, b)] = 0;
    }
}

// Adds one to counter (key mod m) + 1 for each of the n keys.
template <class Keys>
void count_buckets(std::int32_t m, std::int64_t n, std::int32_t B, std::int32_t keys_at, const Keys& keys,
                   xi32_out& xi32)
{
    for (std::int64_t q = 0; q < n; ++q) {
        xi32[at(B, remainder<std::int64_t>(keys[at(keys_at, q)], m, "m") + 1)] += 1;
    }
}

void count_xi64_keys(std::int32_t m, std::int32_t n, std::int32_t B, std::int32_t keys, xi32_out xi32, xi64_in xi64)
{
    count_buckets(m, n, B, keys, xi64, xi32);
}

// Running sums over n entries from P: entry b += entry b - 1.
void running_sums(std::int32_t n, std::int32_t P, xi32_out xi32)
{
    if (n <= 1) {
        return;
    }
    xi32.need(P, n);
    for (std::int64_t b = 1; b < n; ++b) {
        xi32[at(P, b)] += xi32[at(P, b - 1)];
    }
}

// Running sums over the m + 1 bucket counters: afterwards counter b is the
// start of bucket b.
void bucket_starts(std::int32_t m, std::int32_t B, xi32_out xi32)
{
    running_sums(m + 1, B, xi32);
}

// Places the entry numbers 0 .. n-1 by bucket at L; each bucket start moves
// to its bucket's end.
template <class Keys>
void place_buckets(std::int32_t m, std::int64_t n, std::int32_t L, std::int32_t B, std::int32_t keys_at,
                   const Keys& keys, xi32_out& xi32)
{
    for (std::int64_t q = 0; q < n; ++q) {
        const std::int64_t slot = at(B, remainder<std::int64_t>(keys[at(keys_at, q)], m, "m"));
        xi32[at(L, xi32[slot])] = static_cast<std::int32_t>(q);
        xi32[slot] += 1;
    }
}

void place_xi64_keys(std::int32_t m, std::int32_t n, std::int32_t L, std::int32_t B, std::int32_t keys,
                     xi32_out xi32, xi64_in xi64)
{
    place_buckets(m, n, L, B, keys, xi64, xi32);
}

// The same steps with the keys of a sparse X (its sp in wi64) and K buckets.
void count_operand_keys(std::int32_t K, std::int32_t B, std::int32_t n, std::int32_t keys, wi64_in wi64,
                        xi32_out xi32)
{
    count_buckets(K, n, B, keys, wi64, xi32);
}

void place_operand_keys(std::int32_t K, std::int32_t L, std::int32_t B, std::int32_t n, std::int32_t keys,
                        wi64_in wi64, xi32_out xi32)
{
    place_buckets(K, n, L, B, keys, wi64, xi32);
}

// start * the n int32 factors, in 64 bits.
std::int64_t factor_product(std::int32_t n, std::int64_t start, std::int32_t position, wi32_in wi32)
{
    if (n > 0) {
        wi32.need(position, n);
    }
    for (std::int64_t i = 0; i < n; ++i) {
        start = start * wi32[at(position, i)];
    }
    return start;
}

// ----- the parameter matrix --------------------------------------------------------------------

struct parameter_matrix {
    xi32_in xi32;
    xi64_in xi64;
    std::int32_t keys_at = 0;
    std::int32_t order_at = 0;
    std::int32_t c = 1;

    std::int64_t key(std::int64_t q) const { return xi64[at(keys_at, q)]; }
    std::int64_t entry(std::int64_t slot) const { return xi32[at(order_at, slot)]; }
    std::int64_t row(std::int64_t q) const { return quotient<std::int64_t>(key(q), c, "c"); }
    std::int64_t column(std::int64_t q) const { return remainder<std::int64_t>(key(q), c, "c"); }
    // One past the column run that starts at slot m (bounded by end).
    std::int64_t run_end(std::int64_t m, std::int64_t end) const
    {
        const std::int64_t j = column(entry(m));
        std::int64_t e = m + 1;
        while (e < end && column(entry(e)) == j) {
            ++e;
        }
        return e;
    }
    // One past the row run that starts at entry q (bounded by end).
    std::int64_t row_end(std::int64_t q, std::int64_t end) const
    {
        const std::int64_t bound = (row(q) + 1) * c;
        std::int64_t e = q + 1;
        while (e < end && key(e) < bound) {
            ++e;
        }
        return e;
    }
};

// The row group of a sparse X that starts at stored position t: one past it.
std::int64_t row_group_end(const operand& x, std::int32_t K, std::int64_t t, std::int64_t end)
{
    const std::int64_t bound = (quotient<std::int64_t>(x.index_of(t), K, "K") + 1) * K;
    std::int64_t u = t + 1;
    while (u < end && x.index_of(u) < bound) {
        ++u;
    }
    return u;
}

// ----- X * P ---------------------------------------------------------------------------------------

// Sparse X: every row group r meets every column run j of P; a stored
// element of X column k matches the entries of P row k; a pair with a match
// closes result element r * c + j.
template <class Pass>
void product_sparse(const operand& x, std::int32_t K, std::int64_t nstored, const parameter_matrix& P,
                    std::int64_t nq, Pass& pass)
{
    for (std::int64_t t = 0; t < nstored;) {
        const std::int64_t r = quotient<std::int64_t>(x.index_of(t), K, "K");
        const std::int64_t u = row_group_end(x, K, t, nstored);
        for (std::int64_t m = 0; m < nq;) {
            const std::int64_t m2 = P.run_end(m, nq);
            std::int64_t matches = 0;
            for (std::int64_t a = t, h = m; a < u && h < m2;) {
                const std::int64_t k = remainder<std::int64_t>(x.index_of(a), K, "K");
                const std::int64_t i = P.row(P.entry(h));
                if (k < i) {
                    ++a;
                } else if (i < k) {
                    ++h;
                } else {
                    pass.parameter(x, a, P.entry(h));
                    ++matches;
                    ++a;
                    ++h;
                }
            }
            if (matches > 0) {
                pass.close(r * P.c + P.column(P.entry(m)));
            }
            m = m2;
        }
        t = u;
    }
}

// Dense X of R rows: every row r and column run j give result element
// r * c + j, each entry (i, j) of the run contributing X(r, i).
template <class Pass>
void product_dense(const operand& x, std::int32_t R, std::int32_t K, const parameter_matrix& P, std::int64_t nq,
                   Pass& pass)
{
    for (std::int64_t r = 0; r < R; ++r) {
        for (std::int64_t m = 0; m < nq;) {
            const std::int64_t m2 = P.run_end(m, nq);
            for (std::int64_t h = m; h < m2; ++h) {
                const std::int64_t q = P.entry(h);
                pass.parameter(x, r * K + P.row(q), q);
            }
            pass.close(r * P.c + P.column(P.entry(m)));
            m = m2;
        }
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> product_count_sparse(
    std::int32_t codeptr, std::int32_t K, std::int32_t programs, std::int32_t nstored, std::int32_t c,
    std::int32_t nq, std::int32_t order, std::int32_t keys, std::int32_t ptrb, std::int32_t atoms,
    std::int32_t elements, std::int32_t terms, std::int32_t sp, wi32_in wi32, wi64_in wi64, xi32_in xi32,
    xi64_in xi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    count_pass pass{{atoms, elements, terms}};
    product_sparse(x, K, nstored, P, nq, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> product_count_dense(
    std::int32_t codeptr, std::int32_t R, std::int32_t K, std::int32_t programs, std::int32_t c, std::int32_t nq,
    std::int32_t order, std::int32_t keys, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements,
    std::int32_t terms, wi32_in wi32, xi32_in xi32, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    count_pass pass{{atoms, elements, terms}};
    product_dense(x, R, K, P, nq, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> product_fill(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t R, std::int32_t K, std::int32_t elements, bool sparse, std::int32_t programs, std::int32_t nstored,
    std::int32_t subj, std::int32_t terms, std::int32_t c, std::int32_t par, std::int32_t nq, std::int32_t order,
    std::int32_t keys, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
    std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par};
    if (sparse) {
        product_sparse(x, K, nstored, P, nq, pass);
    } else {
        product_dense(x, R, K, P, nq, pass);
    }
    return {r.atoms, r.elements, r.terms};
}

// ----- diagonal of X * P, by columns of P -----------------------------------------------------------

// Dense X: every column run j from slot m (to `end`) closes result element
// j, each entry (i, j) contributing element i + K*j. m is left where the walk
// stopped.
template <class Pass>
void column_diagonal_dense(const operand& x, std::int32_t K, const parameter_matrix& P, std::int64_t& m,
                           std::int64_t end, Pass& pass)
{
    while (m < end) {
        const std::int64_t m2 = P.run_end(m, end);
        const std::int64_t j = P.column(P.entry(m));
        for (std::int64_t h = m; h < m2; ++h) {
            const std::int64_t q = P.entry(h);
            pass.parameter(x, P.row(q) + std::int64_t{K} * j, q);
        }
        pass.close(j);
        m = m2;
    }
}

// Sparse X: row group r of X meets column run j of P when r = j; a stored
// element of X column k matches the entries of P row k, and a pair with a
// match closes result element r. a and m are left where the walk stopped.
template <class Pass>
void column_diagonal_sparse(const operand& x, std::int32_t K, const parameter_matrix& P, std::int64_t& a,
                            std::int64_t a_end, std::int64_t& m, std::int64_t m_end, Pass& pass)
{
    while (a < a_end && m < m_end) {
        const std::int64_t r = quotient<std::int64_t>(x.index_of(a), K, "K");
        const std::int64_t j = P.column(P.entry(m));
        if (r < j) {
            a = row_group_end(x, K, a, a_end);
            continue;
        }
        if (j < r) {
            m = P.run_end(m, m_end);
            continue;
        }
        const std::int64_t u = row_group_end(x, K, a, a_end);
        const std::int64_t m2 = P.run_end(m, m_end);
        std::int64_t matches = 0;
        for (std::int64_t a2 = a, h = m; a2 < u && h < m2;) {
            const std::int64_t k = remainder<std::int64_t>(x.index_of(a2), K, "K");
            const std::int64_t i = P.row(P.entry(h));
            if (k < i) {
                ++a2;
            } else if (i < k) {
                ++h;
            } else {
                pass.parameter(x, a2, P.entry(h));
                ++matches;
                ++a2;
                ++h;
            }
        }
        if (matches > 0) {
            pass.close(r);
        }
        a = u;
        m = m2;
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> column_diagonal_fill_dense(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t K, std::int32_t elements, std::int32_t slot, std::int32_t programs, std::int32_t subj,
    std::int32_t terms, std::int32_t c, std::int32_t par, std::int32_t end, std::int32_t order, std::int32_t keys,
    std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
    rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp,
    wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par};
    std::int64_t m = slot;
    column_diagonal_dense(x, K, P, m, end, pass);
    return {r.atoms, r.elements, static_cast<std::int32_t>(m), r.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> column_diagonal_count_dense(
    std::int32_t codeptr, std::int32_t K, std::int32_t slot, std::int32_t programs, std::int32_t c, std::int32_t end,
    std::int32_t order, std::int32_t keys, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements,
    std::int32_t terms, wi32_in wi32, xi32_in xi32, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    count_pass pass{{atoms, elements, terms}};
    std::int64_t m = slot;
    column_diagonal_dense(x, K, P, m, end, pass);
    return {static_cast<std::int32_t>(m), pass.n.atoms, pass.n.elements, pass.n.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> column_diagonal_fill_sparse(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t K, std::int32_t elements, std::int32_t position, std::int32_t slot, std::int32_t programs,
    std::int32_t position_end, std::int32_t subj, std::int32_t terms, std::int32_t c, std::int32_t par,
    std::int32_t slot_end, std::int32_t order, std::int32_t keys, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32,
    wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r, xi32, par};
    std::int64_t a = position;
    std::int64_t m = slot;
    column_diagonal_sparse(x, K, P, a, position_end, m, slot_end, pass);
    return {r.atoms, r.elements, static_cast<std::int32_t>(a), static_cast<std::int32_t>(m), r.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> column_diagonal_count_sparse(
    std::int32_t codeptr, std::int32_t K, std::int32_t position, std::int32_t slot, std::int32_t programs,
    std::int32_t position_end, std::int32_t c, std::int32_t slot_end, std::int32_t order, std::int32_t keys,
    std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms, std::int32_t sp,
    wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const parameter_matrix P{xi32, xi64, keys, order, c};
    count_pass pass{{atoms, elements, terms}};
    std::int64_t a = position;
    std::int64_t m = slot;
    column_diagonal_sparse(x, K, P, a, position_end, m, slot_end, pass);
    return {static_cast<std::int32_t>(a), static_cast<std::int32_t>(m), pass.n.atoms, pass.n.elements, pass.n.terms};
}

// ----- diagonal of P * X, by rows of P --------------------------------------------------------------

// Dense X: every row run k of P closes result element k, each entry (k, m)
// contributing element m*K + k.
template <class Pass>
void row_diagonal_dense(const operand& x, std::int32_t K, const parameter_matrix& P, std::int64_t nP, Pass& pass)
{
    for (std::int64_t q = 0; q < nP;) {
        const std::int64_t k = P.row(q);
        const std::int64_t e = P.row_end(q, nP);
        for (; q < e; ++q) {
            pass.parameter(x, P.column(q) * K + k, q);
        }
        pass.close(k);
    }
}

// Sparse X, walked by the list of its stored positions in column order:
// row run k of P meets the column group k of X; entry (k, m) matches the
// stored element of X row m, and a pair with a match closes element k.
template <class Pass>
void row_diagonal_sparse(const operand& x, std::int32_t K, const parameter_matrix& P, std::int64_t nP,
                         const xi32_in& xi32, std::int32_t list, std::int64_t nL, Pass& pass)
{
    auto stored = [&](std::int64_t j) { return std::int64_t{xi32[at(list, j)]}; };
    auto column = [&](std::int64_t j) { return remainder<std::int64_t>(x.index_of(stored(j)), K, "K"); };
    auto group_end = [&](std::int64_t j) {
        const std::int64_t col = column(j);
        std::int64_t e = j + 1;
        while (e < nL && column(e) == col) {
            ++e;
        }
        return e;
    };
    std::int64_t i = 0;
    std::int64_t j = 0;
    while (i < nP && j < nL) {
        const std::int64_t k = P.row(i);
        const std::int64_t col = column(j);
        if (k < col) {
            i = P.row_end(i, nP);
            continue;
        }
        if (col < k) {
            j = group_end(j);
            continue;
        }
        const std::int64_t i_end = P.row_end(i, nP);
        const std::int64_t j_end = group_end(j);
        std::int64_t matches = 0;
        while (i < i_end && j < j_end) {
            const std::int64_t m = P.column(i);
            const std::int64_t row = quotient<std::int64_t>(x.index_of(stored(j)), K, "K");
            if (m < row) {
                ++i;
            } else if (row < m) {
                ++j;
            } else {
                pass.parameter(x, stored(j), i);
                ++matches;
                ++i;
                ++j;
            }
        }
        if (matches > 0) {
            pass.close(k);
        }
        i = i_end;
        j = j_end;
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> row_diagonal_count_dense(
    std::int32_t codeptr, std::int32_t K, std::int32_t programs, std::int32_t c, std::int32_t nP, std::int32_t keys,
    std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms, wi32_in wi32, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = programs > 0};
    const parameter_matrix P{{}, xi64, keys, 0, c};
    count_pass pass{{atoms, elements, terms}};
    row_diagonal_dense(x, K, P, nP, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

// The whole result from counters 0, with its first entries and its
// one-entry shape.
void row_diagonal_fill_dense(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                             std::int32_t K, std::int32_t programs, std::int32_t subj, std::int32_t extent,
                             std::int32_t c, std::int32_t par, std::int32_t nP, std::int32_t keys, std::int32_t ptrb,
                             std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                             rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t first_codeptr,
                             std::int32_t rsubj, std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp,
                             wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    const parameter_matrix P{xi32, xi64, keys, 0, c};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    r.begin(first_codeptr > 0);
    ri32[rshape] = extent;
    fill_pass pass{r, xi32, par};
    row_diagonal_dense(x, K, P, nP, pass);
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> row_diagonal_count_sparse(
    std::int32_t codeptr, std::int32_t K, std::int32_t list, std::int32_t programs, std::int32_t nL, std::int32_t c,
    std::int32_t nP, std::int32_t keys, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements,
    std::int32_t terms, std::int32_t sp, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    const parameter_matrix P{xi32, xi64, keys, 0, c};
    count_pass pass{{atoms, elements, terms}};
    row_diagonal_sparse(x, K, P, nP, xi32, list, nL, pass);
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

// Writes nothing unless `write` > 0; then the whole result from counters 0,
// with its first entries and its one-entry shape.
void row_diagonal_fill_sparse(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                              std::int32_t K, std::int32_t list, std::int32_t programs, std::int32_t nL,
                              std::int32_t subj, std::int32_t extent, std::int32_t c, std::int32_t par,
                              std::int32_t nP, std::int32_t keys, std::int32_t ptrb, std::int32_t rcconst,
                              std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64,
                              ri32_out ri32, ri64_out ri64, std::int32_t write, std::int32_t rsubj,
                              std::int32_t first_codeptr, std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp,
                              std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, xi64_in xi64)
{
    if (write <= 0) {
        return;
    }
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    const parameter_matrix P{xi32, xi64, keys, 0, c};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    r.begin(first_codeptr > 0);
    ri32[rshape] = extent;
    fill_pass pass{r, xi32, par};
    row_diagonal_sparse(x, K, P, nP, xi32, list, nL, pass);
}

const kernel_entry table[] = {
    {method<clear_buckets>, {370, 353, 345}},
    {method<count_xi64_keys>, {371, 354}},
    {method<bucket_starts>, {372, 347}},
    {method<running_sums>, {355}},
    {method<place_xi64_keys>, {373, 356}},
    {method<factor_product>, {366, 362}},
    {method<count_operand_keys>, {346}},
    {method<place_operand_keys>, {348}},
    {method<product_count_sparse>, {375}},
    {method<product_count_dense>, {374}},
    {method<product_fill>, {376}},
    {method<column_diagonal_fill_dense>, {360}},
    {method<column_diagonal_count_dense>, {359}},
    {method<column_diagonal_fill_sparse>, {358}},
    {method<column_diagonal_count_sparse>, {357}},
    {method<row_diagonal_fill_dense>, {352}},
    {method<row_diagonal_count_dense>, {351}},
    {method<row_diagonal_count_sparse>, {349}},
    {method<row_diagonal_fill_sparse>, {350}},
};

}  // namespace

const kernel_family parameter_product_kernels{table};

}  // namespace fragments
