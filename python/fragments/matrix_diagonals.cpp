// Diagonals of products of a constant sparse matrix M with a stacked
// expression X, and the inner product of a sparse constant vector with X.
//
// M is given by entry lists msubi (row), msubj (column), mval (value), ordered
// by row and, within a row, by strictly increasing column. Entry (i, j) pairs
// with operand element i + K*j: with X read as a matrix of K columns that is
// X(j, i). Row-grouped, result element i collects the terms of every paired
// element of row i scaled by M(i, j): the i-th diagonal entry of M*X.
// Column-grouped, result element j collects column j: the j-th diagonal entry
// of X*M. A sparse operand stores elements at increasing linear indices sp;
// stored element s lies in operand row sp[s] div K and column sp[s] mod K.
//
// Each product is a count pass and a fill pass over one walk, so the count
// reaches exactly the counters of the fill. A matched stored element without
// terms still gives its result element, in both passes. Scaled copies follow
// the program rules of stacked.h. A zero K raises ValueError where it divides.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// The sparse matrix M as entry lists; its entry count is given.
struct matrix {
    in_i32<"msubi"> msubi;
    in_i32<"msubj"> msubj;
    in_f64<"mval"> mval;
    std::int64_t nnz = 0;

    std::int32_t row(std::int64_t q) const { return msubi[q]; }
    std::int32_t col(std::int64_t q) const { return msubj[q]; }
};

// The weight of entry q: its value in a fill pass; a count pass reads none.
struct values_of {
    const matrix& m;
    double operator()(std::int64_t q) const { return m.mval[q]; }
};
struct no_values {
    double operator()(std::int64_t) const { return 0.0; }
};

// The paired dense element i + K*j, in 32-bit arithmetic.
std::int32_t paired(std::int32_t i, std::int32_t K, std::int32_t j)
{
    return i + K * j;
}

// ----- row-grouped products -------------------------------------------------------

// Row runs of entries from `start` on, for a dense operand: every entry of row
// i contributes its paired element, and every run closes result element i
// (also when no term was found). Returns one past the last entry processed.
template <class Pass, class Weight>
std::int64_t dense_row_runs(const matrix& m, std::int64_t start, std::int32_t K, const operand& x,
                            Pass& pass, Weight weight)
{
    std::int64_t p = start;
    while (p < m.nnz) {
        const std::int32_t i = m.row(p);
        std::int64_t q = p;
        for (; q < m.nnz && m.row(q) == i; ++q) {
            pass.scaled(x, paired(i, K, m.col(q)), weight(q));
        }
        pass.close(i);
        p = q;
    }
    return p;
}

// Stable bucket sort of the stored elements by operand column: at Q the
// stored positions column by column, at P the K + 1 column starts.
void sort_by_operand_column(const operand& x, std::int32_t K, std::int64_t nstored, xi32_out& xi32,
                            std::int32_t P, std::int32_t Q)
{
    for (std::int64_t c = 0; c <= K; ++c) {
        xi32[at(P, c)] = 0;
    }
    for (std::int64_t s = 0; s < nstored; ++s) {
        xi32[at(P, remainder<std::int64_t>(x.index_of(s), K, "K") + 1)] += 1;
    }
    for (std::int64_t c = 0; c < K; ++c) {
        xi32[at(P, c + 1)] += xi32[at(P, c)];
    }
    for (std::int64_t s = 0; s < nstored; ++s) {
        const std::int64_t c = remainder<std::int64_t>(x.index_of(s), K, "K");
        xi32[at(Q, xi32[at(P, c)])] = static_cast<std::int32_t>(s);
        xi32[at(P, c)] += 1;
    }
    for (std::int64_t c = K; c >= 1; --c) {
        xi32[at(P, c)] = xi32[at(P, c - 1)];
    }
    xi32[P] = 0;
}

// The walk of matrix rows against operand columns for a sparse operand, from
// entry h and permutation slot m (the permutation at Q lists the stored
// elements by operand column). Row i meets operand column i; within the pair,
// entry (i, j) matches the stored element of operand row j. A pair with a
// match closes result element i. h and m are left where the walk stopped.
template <class Perm, class Pass, class Weight>
void sparse_row_walk(const matrix& mat, std::int32_t K, const operand& x, std::int64_t nstored, const Perm& xi32,
                     std::int32_t Q, std::int64_t& h, std::int64_t& m, Pass& pass, Weight weight)
{
    auto stored = [&](std::int64_t slot) { return std::int64_t{xi32[at(Q, slot)]}; };
    auto column = [&](std::int64_t slot) { return remainder<std::int64_t>(x.index_of(stored(slot)), K, "K"); };
    while (h < mat.nnz && m < nstored) {
        const std::int64_t i = mat.row(h);
        const std::int64_t r = column(m);
        if (i < r) {
            ++h;
            continue;
        }
        if (r < i) {
            ++m;
            continue;
        }
        std::int64_t u = h;
        while (u < mat.nnz && mat.row(u) == i) {
            ++u;
        }
        std::int64_t v = m;
        while (v < nstored && column(v) == r) {
            ++v;
        }
        std::int64_t matches = 0;
        for (std::int64_t h2 = h, m2 = m; h2 < u && m2 < v;) {
            const std::int64_t j = mat.col(h2);
            const std::int64_t s = stored(m2);
            const std::int64_t g = quotient<std::int64_t>(x.index_of(s), K, "K");
            if (j < g) {
                ++h2;
            } else if (g < j) {
                ++m2;
            } else {
                pass.scaled(x, s, weight(h2));
                ++matches;
                ++h2;
                ++m2;
            }
        }
        if (matches > 0) {
            pass.close(i);
        }
        h = u;
        m = v;
    }
}

// Count pass, dense operand: (entry reached, atoms, elements, terms).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> row_diagonal_count_dense(
    std::int32_t codeptr, std::int32_t K, std::int32_t start, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj,
    std::int32_t programs, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms,
    wi32_in wi32)
{
    const matrix m{msubi, msubj, {}, msubi.size()};
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = programs > 0};
    count_pass pass{{atoms, elements, terms}};
    const std::int64_t reached = dense_row_runs(m, start, K, x, pass, no_values{});
    return {static_cast<std::int32_t>(reached), pass.n.atoms, pass.n.elements, pass.n.terms};
}

// Fill pass, dense operand: the whole result from counters 0, with its
// one-entry shape.
void row_diagonal_fill_dense(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                             std::int32_t K, std::int32_t extent, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj,
                             in_f64<"mval"> mval, std::int32_t result_programs, std::int32_t subj, std::int32_t ptrb,
                             std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                             rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t programs, std::int32_t rsubj,
                             std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp, wf64_in wf64, wi32_in wi32,
                             wi64_in wi64)
{
    const matrix m{msubi, msubj, mval, msubi.size()};
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    r.begin(result_programs > 0);
    ri32[rshape] = extent;
    fill_pass pass{r};
    dense_row_runs(m, 0, K, x, pass, values_of{m});
}

// Count pass, sparse operand: sorts the stored elements by operand column
// into xi32 (starts at P, permutation at Q) and counts the walk from the
// first entry and slot: (atoms, elements, terms).
std::tuple<std::int32_t, std::int32_t, std::int32_t> row_diagonal_count_sparse(
    std::int32_t codeptr, std::int32_t K, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj, std::int32_t programs,
    std::int32_t nstored, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements, std::int32_t terms,
    std::int32_t sp, wi32_in wi32, wi64_in wi64, std::int32_t P, std::int32_t Q, xi32_out xi32)
{
    const matrix m{msubi, msubj, {}, msubi.size()};
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    sort_by_operand_column(x, K, nstored, xi32, P, Q);
    count_pass pass{{atoms, elements, terms}};
    std::int64_t h = 0;
    std::int64_t slot = 0;
    sparse_row_walk(m, K, x, nstored, xi32, Q, h, slot, pass, no_values{});
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

// Fill pass, sparse operand, from entry h and slot m: (atoms, elements, slot
// reached, entry reached, terms).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t> row_diagonal_fill_sparse(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof, std::int32_t K,
    std::int32_t elements, std::int32_t slot, std::int32_t entry, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj,
    in_f64<"mval"> mval, std::int32_t programs, std::int32_t nstored, std::int32_t subj, std::int32_t terms,
    std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64,
    ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp,
    wf64_in wf64, wi32_in wi32, wi64_in wi64, std::int32_t Q, xi32_in xi32)
{
    const matrix m{msubi, msubj, mval, msubi.size()};
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r};
    std::int64_t h = entry;
    std::int64_t s = slot;
    sparse_row_walk(m, K, x, nstored, xi32, Q, h, s, pass, values_of{m});
    return {r.atoms, r.elements, static_cast<std::int32_t>(s), static_cast<std::int32_t>(h), r.terms};
}

// ----- column-grouped products ----------------------------------------------------

// Stable counting sort of the nnz entries by column: at Q the entry numbers
// column by column, at P the ncols + 1 column starts.
void sort_entries_by_column(std::int32_t ncols, std::int32_t nnz, in_i32<"msubj"> msubj, xi32_out xi32,
                            std::int32_t P, std::int32_t Q)
{
    for (std::int64_t c = 0; c <= ncols; ++c) {
        xi32[at(P, c)] = 0;
    }
    for (std::int64_t t = 0; t < nnz; ++t) {
        xi32[at(P, std::int64_t{msubj[t]} + 1)] += 1;
    }
    for (std::int64_t c = 0; c < ncols; ++c) {
        xi32[at(P, c + 1)] += xi32[at(P, c)];
    }
    for (std::int64_t t = 0; t < nnz; ++t) {
        const std::int64_t c = msubj[t];
        xi32[at(Q, xi32[at(P, c)])] = static_cast<std::int32_t>(t);
        xi32[at(P, c)] += 1;
    }
    for (std::int64_t c = ncols; c >= 1; --c) {
        xi32[at(P, c)] = xi32[at(P, c - 1)];
    }
    xi32[P] = 0;
}

// The column-grouped walk. Dense operand: every column run of the permuted
// entries closes result element c, each entry contributing its paired
// element. Sparse operand: column c meets the stored elements of operand row
// c; entry (i, c) matches the stored element of operand column i, and a
// column with a match closes result element c.
template <class Pass, class Weight>
void column_walk(const matrix& mat, std::int32_t K, bool sparse, std::int32_t ncols, std::int64_t nstored,
                 const operand& x, const xi32_in& xi32, std::int32_t Q, Pass& pass, Weight weight)
{
    auto entry = [&](std::int64_t slot) { return std::int64_t{xi32[at(Q, slot)]}; };
    if (!sparse) {
        for (std::int64_t e = 0; e < mat.nnz;) {
            const std::int32_t c = mat.col(entry(e));
            for (; e < mat.nnz && mat.col(entry(e)) == c; ++e) {
                const std::int64_t t = entry(e);
                pass.scaled(x, paired(mat.row(t), K, mat.col(t)), weight(t));
            }
            pass.close(c);
        }
        return;
    }
    auto row_of = [&](std::int64_t s) { return quotient<std::int64_t>(x.index_of(s), K, "K"); };
    std::int64_t j = 0;
    std::int64_t k = 0;
    for (std::int64_t c = 0; c < ncols; ++c) {
        std::int64_t u = j;
        while (u < mat.nnz && mat.col(entry(u)) == c) {
            ++u;
        }
        std::int64_t v = k;
        while (v < nstored && row_of(v) == c) {
            ++v;
        }
        std::int64_t matches = 0;
        for (std::int64_t j2 = j, k2 = k; j2 < u && k2 < v;) {
            const std::int64_t r = remainder<std::int64_t>(x.index_of(k2), K, "K");
            const std::int64_t t = entry(j2);
            const std::int64_t i = mat.row(t);
            if (r < i) {
                ++k2;
            } else if (i < r) {
                ++j2;
            } else {
                pass.scaled(x, k2, weight(t));
                ++matches;
                ++j2;
                ++k2;
            }
        }
        if (matches > 0) {
            pass.close(c);
        }
        j = u;
        k = v;
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> column_diagonal_count(
    std::int32_t codeptr, std::int32_t K, bool sparse, std::int32_t ncols, std::int32_t nnz, in_i32<"msubi"> msubi,
    in_i32<"msubj"> msubj, std::int32_t programs, std::int32_t nstored, std::int32_t ptrb, std::int32_t atoms,
    std::int32_t elements, std::int32_t terms, std::int32_t sp, wi32_in wi32, wi64_in wi64, xi32_in xi32,
    std::int32_t Q)
{
    const matrix m{msubi, msubj, {}, nnz};
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = programs > 0};
    count_pass pass{{atoms, elements, terms}};
    column_walk(m, K, sparse, ncols, nstored, x, xi32, Q, pass, no_values{});
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> column_diagonal_fill(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof, std::int32_t K,
    std::int32_t elements, bool sparse, std::int32_t ncols, std::int32_t nnz, in_i32<"msubi"> msubi,
    in_i32<"msubj"> msubj, in_f64<"mval"> mval, std::int32_t programs, std::int32_t nstored, std::int32_t subj,
    std::int32_t terms, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
    std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_in xi32, std::int32_t Q)
{
    const matrix m{msubi, msubj, mval, nnz};
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    fill_pass pass{r};
    column_walk(m, K, sparse, ncols, nstored, x, xi32, Q, pass, values_of{m});
    return {r.atoms, r.elements, r.terms};
}

// ----- inner product with a sparse vector -------------------------------------------

// The terms of sum_h vcof[h] * X[vsub[h]]: a dense operand takes the elements
// vsub[h] in list order (repeats repeat); a sparse one merges vsub with sp
// and takes the stored elements whose index is listed.
template <class Pass, class Weight>
void inner_walk(const operand& x, bool sparse, std::int64_t nstored, const in_i64<"vsub">& vsub, Pass& pass,
                Weight weight)
{
    const std::int64_t n = vsub.size();
    if (!sparse) {
        for (std::int64_t h = 0; h < n; ++h) {
            pass.scaled(x, vsub[h], weight(h));
        }
        return;
    }
    for (std::int64_t h = 0, s = 0; h < n && s < nstored;) {
        const std::int64_t want = vsub[h];
        const std::int64_t have = x.index_of(s);
        if (have < want) {
            ++s;
        } else if (want < have) {
            ++h;
        } else {
            pass.scaled(x, s, weight(h));
            ++h;
            ++s;
        }
    }
}

// Count pass: the term counter after the selected terms (atoms not counted).
std::int32_t inner_vector_count(bool sparse, std::int32_t nstored, std::int32_t ptrb, std::int32_t terms, std::int32_t sp,
                         in_i64<"vsub"> vsub, wi32_in wi32, wi64_in wi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .sp = sp};
    count_pass pass{{0, 0, terms}};
    inner_walk(x, sparse, nstored, vsub, pass, no_values{});
    return pass.n.terms;
}

// Fill pass: writes the scaled terms; (atoms, terms).
std::tuple<std::int32_t, std::int32_t> inner_vector_fill(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof, bool sparse,
    std::int32_t terms, std::int32_t nstored, std::int32_t subj, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t programs, std::int32_t rsubj, std::int32_t sp, in_f64<"vcof"> vcof, in_i64<"vsub"> vsub,
    wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, programs > 0};
    result r{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .subj = rsubj, .cof = rcof, .codeptr = rcodeptr,
             .code = rcode, .cconst = rcconst, .atoms = atoms, .terms = terms};
    fill_pass pass{r};
    inner_walk(x, sparse, nstored, vsub, pass, [&](std::int64_t h) { return vcof[h]; });
    return {r.atoms, r.terms};
}

const kernel_entry table[] = {
    {method<row_diagonal_count_dense>, {461}},
    {method<row_diagonal_fill_dense>, {462}},
    {method<row_diagonal_count_sparse>, {463}},
    {method<row_diagonal_fill_sparse>, {464}},
    {method<sort_entries_by_column>, {457}},
    {method<column_diagonal_count>, {458}},
    {method<column_diagonal_fill>, {459}},
    {method<inner_vector_count>, {453}},
    {method<inner_vector_fill>, {454}},
};

}  // namespace

const kernel_family matrix_diagonal_kernels{table};

}  // namespace fragments
