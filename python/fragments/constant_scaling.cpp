// Expressions multiplied by constants. Every term written is a scaled copy
// of an operand term: the same variable, the coefficient times the
// constant w and, with code, the term's atoms followed by (2, w), (5).
//
// The whole of E times one double; one result element per entry of a
// sparse matrix, each the entry's value times E (E then a single scalar
// expression); and E times a sparse constant array element by element,
// keeping only the elements the array holds, with its count pass. Every
// element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// s times E, written as a whole result: E's element pointers (nelem + 1)
// and, for a sparse E, its linear indices copied, nshape shape entries
// copied, and every term scaled by s (with code when ncodeatom > 0, code
// pointers from entry 0).
void scale_expression(double s, std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                      bool copy_sp, std::int32_t ncodeatom, std::int32_t nshape, std::int32_t nelem,
                      std::int32_t subj, std::int32_t nnz, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode,
                      std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
                      std::int32_t rsubj, std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp,
                      std::int32_t shape, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    wi32.need(ptrb, std::int64_t{nelem} + 1);
    ri32.need(rptrb, std::int64_t{nelem} + 1);
    wi64.need(subj, nnz);
    wf64.need(cof, nnz);
    ri64.need(rsubj, nnz);
    rf64.need(rcof, nnz);
    if (copy_sp) {
        wi64.need(sp, nelem);
        ri64.need(rsp, nelem);
    }
    wi32.need(shape, nshape);
    ri32.need(rshape, nshape);
    for (std::int64_t k = 0; k <= nelem; ++k) {
        ri32[rptrb + k] = wi32[ptrb + k];
    }
    for (std::int64_t k = 0; k < nnz; ++k) {
        ri64[rsubj + k] = wi64[subj + k];
        rf64[rcof + k] = wf64[cof + k] * s;
    }
    for (std::int64_t k = 0; copy_sp && k < nelem; ++k) {
        ri64[rsp + k] = wi64[sp + k];
    }
    for (std::int64_t k = 0; k < nshape; ++k) {
        ri32[rshape + k] = wi32[shape + k];
    }
    if (ncodeatom <= 0) {
        return;
    }
    const stack_operand op{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, true};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, 0, 0};
    ri32[rcodeptr] = 0;
    for (std::int64_t k = 0; k < nnz; ++k) {
        res.copy_atoms(op, k);
        res.append_scale(s);
        res.end_term(true);
    }
}

// For each entry q of a sparse matrix, the element q of the result (linear
// index msubj[q] + ncols msubi[q]) holds E's nnze terms scaled by mval[q],
// with code when ncodeatom >= 1, appended at the term and atom counters.
// Returns (A, T).
std::tuple<std::int32_t, std::int32_t> scale_by_matrix_entries(
    std::int32_t cconst, std::int32_t code, std::int32_t natom, std::int32_t codeptr, std::int32_t cof,
    std::int32_t ncols, std::int32_t nnz, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj, in_f64<"mval"> mval,
    std::int32_t ncodeatom, std::int32_t subj, std::int32_t nnze, std::int32_t nterm, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const bool with_code = ncodeatom >= 1;
    const stack_operand op{wi32, wi64, wf64, 0, subj, cof, codeptr, code, cconst, with_code};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, nterm, natom};
    if (with_code && nnz > 0) {
        ri32[rcodeptr] = 0;
    }
    for (std::int64_t q = 0; q < nnz; ++q) {
        for (std::int64_t k = 0; k < nnze; ++k) {
            res.scale_term(op, k, mval[q], with_code);
        }
        ri64[rsp + q] = msubj[q] + std::int64_t{ncols} * msubi[q];
        ri32[rptrb + q + 1] = res.nterm;
    }
    return {res.natom, res.nterm};
}

// Walks the ascending lists msp (positions i) and E's stored linear
// indices (positions t) side by side, calling match(i, t) on equal indices.
template <class Match>
void merge_with_sparse(const in_i64<"msp">& msp, std::int32_t nelem, const wi64_in& wi64, std::int64_t sp,
                       Match match)
{
    merge_equal_keys(0, msp.size(), 0, nelem, [&](std::int64_t i) { return msp[i]; },
                     [&](std::int64_t t) { return wi64[sp + t]; }, match);
}

// E times the sparse constant array (msp, mcof), element by element, as a
// whole result: a dense E gives one element per entry of msp, in msp's
// order; a sparse E one per index that both hold. Shape entries are copied;
// code is written when ncodeatom > 0 (its pointer entry 0 when rcodeflag >
// 0).
void scale_by_sparse_array(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                           bool sparse, in_f64<"mcof"> mcof, in_i64<"msp"> msp, std::int32_t ncodeatom,
                           std::int32_t nelem, std::int32_t subj, std::int32_t ptrb, std::int32_t rcconst,
                           std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64,
                           ri32_out ri32, ri64_out ri64, std::int32_t rcodeflag, std::int32_t nshape,
                           std::int32_t rsubj, std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp,
                           std::int32_t shape, std::int32_t sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    mcof.need(msp.size());
    wi32.need(shape, nshape);
    ri32.need(rshape, nshape);
    const bool with_code = ncodeatom > 0;
    const stack_operand op{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, with_code};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, 0, 0};
    ri32[rptrb] = 0;
    if (rcodeflag > 0) {
        ri32[rcodeptr] = 0;
    }
    for (std::int64_t k = 0; k < nshape; ++k) {
        ri32[rshape + k] = wi32[shape + k];
    }
    std::int64_t count = 0;
    auto emit = [&](std::int64_t e, std::int64_t index, double w) {
        res.scale_element(op, e, w, with_code);
        ri32[rptrb + count + 1] = res.nterm;
        ri64[rsp + count] = index;
        ++count;
    };
    if (!sparse) {
        for (std::int64_t e = 0; e < msp.size(); ++e) {
            emit(msp[e], msp[e], mcof[e]);
        }
        return;
    }
    merge_with_sparse(msp, nelem, wi64, sp, [&](std::int64_t i, std::int64_t t) { emit(t, msp[i], mcof[i]); });
}

// The counters (A, E, T) of the product with a sparse constant array: a
// dense E sets E to the number of msp entries, a sparse E adds its matches;
// terms and (when ncodeatom > 0) atoms, own ones plus 2 per term, are added.
std::tuple<std::int32_t, std::int32_t, std::int32_t> count_sparse_array_product(
    std::int32_t codeptr, bool sparse, in_i64<"msp"> msp, std::int32_t ncodeatom, std::int32_t nelem,
    std::int32_t ptrb, std::int32_t natom, std::int32_t nout, std::int32_t nterm, std::int32_t sp, wi32_in wi32,
    wi64_in wi64)
{
    const bool with_code = ncodeatom > 0;
    const stack_operand op{wi32, wi64, wf64_in(), ptrb, 0, 0, codeptr, 0, 0, with_code};
    auto add = [&](std::int64_t e) {
        const std::int32_t len = op.term_count(e);
        nterm = nterm + len;
        if (with_code) {
            natom = natom + 2 * len + op.atom_count(e);
        }
    };
    if (!sparse) {
        nout = static_cast<std::int32_t>(msp.size());
        for (std::int64_t e = 0; e < msp.size(); ++e) {
            add(msp[e]);
        }
        return {natom, nout, nterm};
    }
    merge_with_sparse(msp, nelem, wi64, sp, [&](std::int64_t, std::int64_t t) {
        add(t);
        nout = nout + 1;
    });
    return {natom, nout, nterm};
}

const kernel_entry table[] = {
    {method<scale_expression>, {470}},
    {method<scale_by_matrix_entries>, {471}},
    {method<scale_by_sparse_array>, {469}},
    {method<count_sparse_array_product>, {467}},
};

}  // namespace

const kernel_family constant_scaling_kernels{table};

}  // namespace fragments
