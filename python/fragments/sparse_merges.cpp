// The weighted sum of sparse operands into a sparse result: one result
// element for every linear index that at least one operand stores, in
// increasing order, holding the terms of every operand at that index in
// operand order, each with its coefficient times the operand's weight.
// Terms are concatenated, never combined.
//
// For n operands a sizing kernel counts the result's atoms, elements and
// terms and a merge writes them; both walk the operands with one cursor each
// (scratch memory) and find each result index by a linear scan. A second
// merge takes exactly two operands in one call. Code follows the weighted
// copy: a term of an operand with code gets its atoms and (2, w), (5); a
// term of an operand without code gets (2, 0.0) when the result carries
// code. Every element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using ncodeatom_in = in_i32<"ncodeatom">;
using nelem_in = in_i32<"nelem">;
using sp_base_in = in_i32<"sp_base">;

// The operands' stored linear indices walked with one cursor each.
class operand_cursors {
public:
    operand_cursors(std::int32_t n, const nelem_in& nelem, const sp_base_in& sp_base, const wi64_in& wi64)
        : n_(n), cursor_(n, "n"), nelem_(nelem), sp_base_(sp_base), wi64_(wi64)
    {
    }

    // Whether operand k has an element left, and the index of that element.
    bool active(std::int64_t k) { return cursor_[k] < nelem_[k]; }
    std::int64_t index(std::int64_t k) { return wi64_[std::int64_t{sp_base_[k]} + cursor_[k]]; }
    std::int32_t position(std::int64_t k) { return cursor_[k]; }
    void advance(std::int64_t k) { cursor_[k] = cursor_[k] + 1; }

    // The smallest index at the cursors, or -1 when every operand is done.
    std::int64_t smallest()
    {
        std::int64_t m = -1;
        for (std::int64_t k = 0; k < n_; ++k) {
            if (active(k)) {
                const std::int64_t v = index(k);
                if (m < 0 || v < m) {
                    m = v;
                }
            }
        }
        return m;
    }

private:
    std::int64_t n_;
    scratch<std::int32_t> cursor_;
    const nelem_in& nelem_;
    const sp_base_in& sp_base_;
    const wi64_in& wi64_;
};

// The atoms, elements and terms of the merge of n operands, added to the
// counts given. Returns (natom, nout, nterm).
std::tuple<std::int32_t, std::int32_t, std::int32_t> count_merge(bool anycode, std::int32_t n,
                                                                ncodeatom_in ncodeatom, nelem_in nelem,
                                                                in_i32<"nnz"> nnz, std::int32_t natom,
                                                                std::int32_t nout, std::int32_t nterm,
                                                                sp_base_in sp_base, wi64_in wi64)
{
    if (n <= 0) {
        return {natom, nout, nterm};
    }
    nnz.need(n);
    nelem.need(n);
    sp_base.need(n);
    if (anycode) {
        ncodeatom.need(n);
    }
    for (std::int64_t k = 0; k < n; ++k) {
        nterm = nterm + nnz[k];
        if (anycode) {
            natom = natom + (ncodeatom[k] <= 0 ? nnz[k] : ncodeatom[k] + 2 * nnz[k]);
        }
    }
    operand_cursors cursors(n, nelem, sp_base, wi64);
    for (std::int64_t m = cursors.smallest(); m >= 0; m = cursors.smallest()) {
        for (std::int64_t k = 0; k < n; ++k) {
            if (cursors.active(k) && cursors.index(k) == m) {
                cursors.advance(k);
            }
        }
        nout = nout + 1;
    }
    return {natom, nout, nterm};
}

// Merges n operands into the result from position 0 of each result part.
// The caller sets entry 0 of the term pointers and, with anycode, of the
// code pointers.
void merge_operands(bool anycode, in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                    in_i32<"cof_base"> cof_base, std::int32_t n, ncodeatom_in ncodeatom, nelem_in nelem,
                    in_i32<"nidxs_base"> nidxs_base, in_i32<"ptr_base"> ptr_base, std::int32_t rcconst,
                    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
                    ri64_out ri64, std::int32_t rnidxs, std::int32_t rptr, std::int32_t rsp, sp_base_in sp_base,
                    in_f64<"w"> w, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    if (n <= 0) {
        return;
    }
    nelem.need(n);
    sp_base.need(n);
    auto operand = [&](std::int64_t k) {
        const bool own_code = anycode && ncodeatom[k] >= 1;
        return operand_view{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr_base[k], .nidxs = nidxs_base[k],
                            .cof = cof_base[k], .codeptr = own_code ? codeptr[k] : 0,
                            .code = own_code ? code[k] : 0, .cconst = own_code ? cconst[k] : 0,
                            .has_code = own_code};
    };
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst};
    operand_cursors cursors(n, nelem, sp_base, wi64);
    std::int64_t out = 0;
    for (std::int64_t m = cursors.smallest(); m >= 0; m = cursors.smallest()) {
        for (std::int64_t k = 0; k < n; ++k) {
            if (cursors.active(k) && cursors.index(k) == m) {
                res.weigh_element(operand(k), cursors.position(k), w[k], anycode);
                cursors.advance(k);
            }
        }
        ri32[rptr + out + 1] = res.nterm;
        ri64[rsp + out] = m;
        ++out;
    }
}

// a1 X1 + a2 X2 of two sparse operands, written from position 0 of each
// result part, entry 0 of the term pointers (and, when rncodeatom > 0, of
// the code pointers) included.
void merge_two(std::int32_t cconst1, std::int32_t cconst2, std::int32_t code1, std::int32_t code2,
               std::int32_t codeptr1, std::int32_t codeptr2, std::int32_t cof1, std::int32_t cof2, double a1,
               double a2, std::int32_t ncodeatom1, std::int32_t ncodeatom2, std::int32_t nelem1,
               std::int32_t nelem2, std::int32_t nidxs1, std::int32_t nidxs2, std::int32_t ptr1, std::int32_t ptr2,
               std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64,
               ri32_out ri32, ri64_out ri64, std::int32_t rncodeatom, std::int32_t rnidxs, std::int32_t rptr,
               std::int32_t rsp, std::int32_t sp1, std::int32_t sp2, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand_view x1{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr1, .nidxs = nidxs1, .cof = cof1,
                          .codeptr = codeptr1, .code = code1, .cconst = cconst1, .has_code = ncodeatom1 >= 1};
    const operand_view x2{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = ptr2, .nidxs = nidxs2, .cof = cof2,
                          .codeptr = codeptr2, .code = code2, .cconst = cconst2, .has_code = ncodeatom2 >= 1};
    const bool result_code = rncodeatom >= 1;
    result_view res{.ri32 = ri32, .ri64 = ri64, .rf64 = rf64, .rnidxs = rnidxs, .rcof = rcof,
                    .rcodeptr = rcodeptr, .rcode = rcode, .rcconst = rcconst};
    ri32[rptr] = 0;
    if (rncodeatom > 0) {
        ri32[rcodeptr] = 0;
    }
    std::int64_t i = 0;
    std::int64_t j = 0;
    std::int64_t out = 0;
    auto close = [&](std::int64_t index) {
        ri64[rsp + out] = index;
        ri32[rptr + out + 1] = res.nterm;
        ++out;
    };
    while (i < nelem1 && j < nelem2) {
        const std::int64_t k1 = wi64[sp1 + i];
        const std::int64_t k2 = wi64[sp2 + j];
        if (k1 <= k2) {
            res.weigh_element(x1, i++, a1, result_code);
        }
        if (k2 <= k1) {
            res.weigh_element(x2, j++, a2, result_code);
        }
        close(std::min(k1, k2));
    }
    for (; i < nelem1; ++i) {
        res.weigh_element(x1, i, a1, result_code);
        close(wi64[sp1 + i]);
    }
    for (; j < nelem2; ++j) {
        res.weigh_element(x2, j, a2, result_code);
        close(wi64[sp2 + j]);
    }
}

const kernel_entry table[] = {
    {method<merge_operands>, {530}},
    {method<count_merge>, {519}},
    {method<merge_two>, {515}},
};

}  // namespace

const kernel_family sparse_merge_kernels{table};

}  // namespace fragments
