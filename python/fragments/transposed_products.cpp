// The product P = A E^T of a constant matrix A with an expression E viewed
// as a matrix of row length n: P(i, r) = sum over the columns j that row i
// of A and row r of E both hold of A(i, j) E(r, j). Each element of P lists,
// for each shared column in ascending order, the terms of E(r, j) scaled by
// A(i, j): coefficient times A(i, j) and, with code, the term's atoms
// followed by (2, A(i, j)), (5). Nothing is merged or dropped. The element
// of P(i, r) has the linear index i R + r (R, the rows of E).
//
// A sparse A is given as triplets sorted by row, then column; a dense A as
// row-major values with ld columns. A sparse E lists its stored elements in
// ascending linear index (row sp div n, column sp mod n); a dense E has
// element (c, j) at c ld + j. For a sparse A, a count pass gives the
// counters the fills reach; a sparse E is written by one fill for terms and
// one for code, a dense E by one fill. For a dense A, code is written for
// all rows at once (from term and atom 0) and terms row by row. Counters
// wrap in 32 bits; every element access is checked; a zero row length
// raises the error naming `n`.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using msubi_in = in_i32<"msubi">;
using msubj_in = in_i32<"msubj">;
using mval_in = in_f64<"mval">;

// The row and the column of stored element t of a sparse E.
struct sparse_rows {
    const wi64_in& wi64;
    std::int64_t sp;
    std::int64_t n;

    std::int64_t row(std::int64_t t) const { return quotient<std::int64_t>(wi64[sp + t], n, "n"); }
    std::int64_t column(std::int64_t t) const { return remainder<std::int64_t>(wi64[sp + t], n, "n"); }
};

// For each row group of A (row i) and each row group of E (row r), merges
// their column lists: emit(j, t) for each matrix entry j and stored element
// t of equal column; then close(i, r, emissions).
template <class Emit, class Close>
void walk_sparse_product(std::int32_t nnz, const msubi_in& msubi, const msubj_in& msubj, std::int32_t nelem,
                         const sparse_rows& e, Emit emit, Close close)
{
    for_each_run(nnz, [&](std::int64_t j) { return msubi[j]; }, [&](std::int64_t g, std::int64_t h) {
        const std::int32_t i = msubi[g];
        for_each_run(nelem, [&](std::int64_t t) { return e.row(t); }, [&](std::int64_t t0, std::int64_t t1) {
            const std::int64_t emissions =
                merge_equal_keys(g, h + 1, t0, t1 + 1, [&](std::int64_t j) { return std::int64_t{msubj[j]}; },
                                 [&](std::int64_t t) { return e.column(t); }, emit);
            close(i, e.row(t0), emissions);
        });
    });
}

// Appends the code of term k scaled by w and ends the term.
void append_scaled_code(stack_result& res, const stack_operand& op, std::int64_t k, double w)
{
    res.copy_atoms(op, k);
    res.append_scale(w);
    res.end_term(true);
}

// ----- a sparse matrix A -------------------------------------------------------

// Sparse E: the terms and elements of the product, appended at E and T; an
// element only for a pair of rows with a shared column. Returns (E, T).
std::tuple<std::int32_t, std::int32_t> fill_sparse_terms(
    std::int32_t cof, std::int32_t R, std::int32_t n, std::int32_t nout, std::int32_t nnz, msubi_in msubi,
    msubj_in msubj, mval_in mval, std::int32_t nelem, std::int32_t subj, std::int32_t nterm, std::int32_t ptrb,
    std::int32_t rcof, rf64_out rf64, bool write_sp, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
    std::int32_t rptrb, std::int32_t rsp, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const stack_operand op{wi32, wi64, wf64, ptrb, subj, cof};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, 0, 0, 0, nterm, 0};
    walk_sparse_product(
        nnz, msubi, msubj, nelem, {wi64, sp, n},
        [&](std::int64_t j, std::int64_t t) {
            const std::int32_t end = op.end_term(t);
            for (std::int64_t k = op.first_term(t); k < end; ++k) {
                res.put_term(op.variable(k), op.coefficient(k) * mval[j]);
                res.end_term(false);
            }
        },
        [&](std::int32_t i, std::int64_t r, std::int64_t emissions) {
            if (emissions < 1) {
                return;
            }
            ri32[std::int64_t{rptrb} + nout + 1] = res.nterm;
            if (write_sp) {
                ri64[std::int64_t{rsp} + nout] = r + std::int64_t{R} * i;
            }
            nout = nout + 1;
        });
    return {nout, res.nterm};
}

// Sparse E: the code of the product's terms in the order of the terms'
// fill, appended at A and T. Returns (A, T).
std::tuple<std::int32_t, std::int32_t> fill_sparse_code(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t n,
    std::int32_t nnz, msubi_in msubi, msubj_in msubj, mval_in mval, std::int32_t nelem, std::int32_t nterm,
    std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64,
    ri32_out ri32, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const stack_operand op{wi32, wi64, wf64, ptrb, 0, 0, codeptr, code, cconst, true};
    stack_result res{ri32, ri64_out(), rf64, 0, 0, rcodeptr, rcode, rcconst, nterm, natom};
    walk_sparse_product(
        nnz, msubi, msubj, nelem, {wi64, sp, n},
        [&](std::int64_t j, std::int64_t t) {
            const std::int32_t end = op.end_term(t);
            for (std::int64_t k = op.first_term(t); k < end; ++k) {
                append_scaled_code(res, op, k, mval[j]);
            }
        },
        [](std::int32_t, std::int64_t, std::int64_t) {});
    return {res.natom, res.nterm};
}

// Dense E (C rows of ld elements): every row group of A and every row c of
// E gives an element, appended at E and T, with code when ncodeatom > 0.
// Returns (A, E, T).
std::tuple<std::int32_t, std::int32_t, std::int32_t> fill_dense_product(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t C, std::int32_t ld, std::int32_t nout, std::int32_t nnz, msubi_in msubi, msubj_in msubj,
    mval_in mval, std::int32_t subj, std::int32_t nterm, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, bool write_sp, ri32_out ri32,
    ri64_out ri64, std::int32_t ncodeatom, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, wf64_in wf64,
    wi32_in wi32, wi64_in wi64)
{
    const bool with_code = ncodeatom > 0;
    const stack_operand op{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, with_code};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, nterm, natom};
    for_each_run(nnz, [&](std::int64_t j) { return msubi[j]; }, [&](std::int64_t g, std::int64_t h) {
        const std::int32_t i = msubi[g];
        for (std::int32_t c = 0; c < C; ++c) {
            for (std::int64_t j = g; j <= h; ++j) {
                res.scale_element(op, std::int64_t{c} * ld + msubj[j], mval[j], with_code);
            }
            ri32[std::int64_t{rptrb} + nout + 1] = res.nterm;
            if (write_sp) {
                ri64[std::int64_t{rsp} + nout] = std::int64_t{C} * i + c;
            }
            nout = nout + 1;
        }
    });
    return {res.natom, nout, res.nterm};
}

// The counters (A, E, T) that the fills reach from the ones given. With
// triplets: the walk of the sparse fills (sparse E) or the row groups of A
// times the C rows of E (dense E). Without them, a dense A of mrows rows:
// mrows times E's nnze terms, mrows times E's row groups (sparse E) or C
// rows (dense E) elements, and the atoms that the code of all rows takes
// from atom 0.
std::tuple<std::int32_t, std::int32_t, std::int32_t> count_product(
    std::int32_t codeptr, std::int32_t C, std::int32_t n, bool sparse, std::int32_t mrows, std::int32_t nnz,
    msubi_in msubi, msubj_in msubj, std::int32_t ncodeatom, std::int32_t nelem, std::int32_t nnze,
    std::int32_t ptrb, std::int32_t natom, std::int32_t nout, std::int32_t nterm, std::int32_t sp, wi32_in wi32,
    wi64_in wi64)
{
    const bool with_code = ncodeatom > 0;
    const stack_operand op{wi32, wi64, wf64_in(), ptrb, 0, 0, codeptr, 0, 0, with_code};
    const sparse_rows rows{wi64, sp, n};
    auto add = [&](std::int64_t e) {
        const std::int32_t len = op.term_count(e);
        nterm = nterm + len;
        if (with_code) {
            natom = natom + 2 * len + op.atom_count(e);
        }
    };
    if (!msubi.present() || !msubj.present()) {
        std::int32_t groups = 0;
        if (sparse) {
            for_each_run(nelem, [&](std::int64_t t) { return rows.row(t); },
                         [&](std::int64_t, std::int64_t) { groups = groups + 1; });
        }
        nterm = nterm + mrows * nnze;
        natom = with_code ? mrows * (ncodeatom + 2 * nnze) : 0;
        nout = nout + mrows * (sparse ? groups : C);
        return {natom, nout, nterm};
    }
    if (sparse) {
        walk_sparse_product(
            nnz, msubi, msubj, nelem, rows, [&](std::int64_t, std::int64_t t) { add(t); },
            [&](std::int32_t, std::int64_t, std::int64_t emissions) { nout = nout + (emissions >= 1 ? 1 : 0); });
        return {natom, nout, nterm};
    }
    if (nnz > 0) {
        wi32.need(ptrb, view_size({C, std::max<std::int64_t>(n, 1)}));   // a pointer per element of E
    }
    for_each_run(nnz, [&](std::int64_t j) { return msubi[j]; }, [&](std::int64_t g, std::int64_t h) {
        nout = nout + C;
        for (std::int32_t c = 0; c < C; ++c) {
            for (std::int64_t j = g; j <= h; ++j) {
                add(msubj[j] + std::int64_t{n} * c);
            }
        }
    });
    return {natom, nout, nterm};
}

// ----- a dense matrix A ---------------------------------------------------------

// Sparse E: the code of the product for all mrows rows of A, from term 0
// and atom 0; nothing when ncodeatom <= 0.
void fill_dense_matrix_code_sparse(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t ld,
                                   std::int32_t n, std::int32_t mrows, mval_in mval, std::int32_t nelem,
                                   std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode,
                                   std::int32_t rcodeptr, rf64_out rf64, ri32_out ri32, std::int32_t ncodeatom,
                                   std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    if (ncodeatom <= 0 || mrows <= 0 || nelem <= 0) {
        return;
    }
    const stack_operand op{wi32, wi64, wf64, ptrb, 0, 0, codeptr, code, cconst, true};
    stack_result res{ri32, ri64_out(), rf64, 0, 0, rcodeptr, rcode, rcconst, 0, 0};
    const sparse_rows rows{wi64, sp, n};
    for (std::int64_t i = 0; i < mrows; ++i) {
        for (std::int64_t t = 0; t < nelem; ++t) {
            const double w = mval[i * ld + rows.column(t)];
            const std::int32_t end = op.end_term(t);
            for (std::int64_t k = op.first_term(t); k < end; ++k) {
                append_scaled_code(res, op, k, w);
            }
        }
    }
}

// Sparse E, row i of A: one element per row group of E (linear index
// r + R i), its coefficients A(i, column) times E's, appended at E and T.
// The variables are E's, in E's order: the caller fills them. Returns (E, T).
std::tuple<std::int32_t, std::int32_t> fill_dense_matrix_row_sparse(
    std::int32_t cof, std::int32_t R, std::int32_t n, std::int32_t nout, std::int32_t i, std::int32_t ld,
    mval_in mval, std::int32_t nelem, std::int32_t nterm, std::int32_t ptrb, std::int32_t rcof, rf64_out rf64,
    bool write_sp, ri32_out ri32, ri64_out ri64, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp,
    wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const stack_operand op{wi32, wi64, wf64, ptrb, 0, cof};
    const sparse_rows rows{wi64, sp, n};
    for_each_run(nelem, [&](std::int64_t t) { return rows.row(t); }, [&](std::int64_t t0, std::int64_t t1) {
        for (std::int64_t t = t0; t <= t1; ++t) {
            const double w = mval[std::int64_t{i} * ld + rows.column(t)];
            const std::int32_t end = op.end_term(t);
            for (std::int64_t k = op.first_term(t); k < end; ++k) {
                rf64[std::int64_t{rcof} + nterm] = w * op.coefficient(k);
                nterm = nterm + 1;
            }
        }
        if (write_sp) {
            ri64[std::int64_t{rsp} + nout] = rows.row(t0) + std::int64_t{R} * i;
        }
        ri32[std::int64_t{rptrb} + nout + 1] = nterm;
        nout = nout + 1;
    });
    return {nout, nterm};
}

// Dense E (C rows of ld elements): the code of the product for all mrows
// rows of A, from term 0 and atom 0; nothing when ncodeatom <= 0.
void fill_dense_matrix_code_dense(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t C,
                                  std::int32_t mrows, std::int32_t ld, mval_in mval, std::int32_t ptrb,
                                  std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, rf64_out rf64,
                                  ri32_out ri32, std::int32_t ncodeatom, wf64_in wf64, wi32_in wi32)
{
    if (ncodeatom <= 0 || mrows <= 0 || C <= 0 || ld <= 0) {
        return;
    }
    const stack_operand op{wi32, wi64_in(), wf64, ptrb, 0, 0, codeptr, code, cconst, true};
    stack_result res{ri32, ri64_out(), rf64, 0, 0, rcodeptr, rcode, rcconst, 0, 0};
    for (std::int64_t i = 0; i < mrows; ++i) {
        for (std::int64_t c = 0; c < C; ++c) {
            for (std::int64_t j = 0; j < ld; ++j) {
                const double w = mval[ld * i + j];
                const std::int64_t e = c * ld + j;
                const std::int32_t end = op.end_term(e);
                for (std::int64_t k = op.first_term(e); k < end; ++k) {
                    append_scaled_code(res, op, k, w);
                }
            }
        }
    }
}

// Dense E, row i of A: C elements from E's element s on (ld per element of
// the result), their coefficients A(i, j) times E's, appended at E and T.
// Returns (s, E, T), s having moved by C ld.
std::tuple<std::int32_t, std::int32_t, std::int32_t> fill_dense_matrix_row_dense(
    std::int32_t cof, std::int32_t C, std::int32_t s, std::int32_t nout, std::int32_t i, std::int32_t ld,
    mval_in mval, std::int32_t nterm, std::int32_t ptrb, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
    std::int32_t rptrb, wf64_in wf64, wi32_in wi32)
{
    const stack_operand op{wi32, wi64_in(), wf64, ptrb, 0, cof};
    for (std::int32_t c = 0; c < C; ++c) {
        for (std::int64_t j = 0; j < ld; ++j) {
            const double w = mval[std::int64_t{i} * ld + j];
            const std::int64_t e = s + j;
            const std::int32_t end = op.end_term(e);
            for (std::int64_t k = op.first_term(e); k < end; ++k) {
                rf64[std::int64_t{rcof} + nterm] = w * op.coefficient(k);
                nterm = nterm + 1;
            }
        }
        if (ld > 0) {
            s = s + ld;
        }
        ri32[std::int64_t{rptrb} + nout + 1] = nterm;
        nout = nout + 1;
    }
    return {s, nout, nterm};
}

const kernel_entry table[] = {
    {method<fill_sparse_code>, {480}},
    {method<fill_sparse_terms>, {479}},
    {method<fill_dense_product>, {478}},
    {method<fill_dense_matrix_code_sparse>, {477}},
    {method<fill_dense_matrix_row_sparse>, {476}},
    {method<fill_dense_matrix_code_dense>, {475}},
    {method<fill_dense_matrix_row_dense>, {474}},
    {method<count_product>, {473}},
};

}  // namespace

const kernel_family transposed_product_kernels{table};

}  // namespace fragments
