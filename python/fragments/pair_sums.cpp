// The weighted sum a X + b Y of two expressions with the same number of
// elements, appended to the result stacks at running counters: X dense and
// Y dense, or X dense and Y sparse. Result element e holds X's terms of
// element e, each with its coefficient times a, then Y's terms of element e
// times b; equal variables are not merged. A term of an operand with code
// gets its atoms followed by (2, w), (5); a term of an operand without code
// gets (2, 0.0) when the result carries code (flag > 0), otherwise no code.
// Entry 0 of the result's term and code pointers is the caller's. Every
// element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// X and Y both dense with nelem elements. Returns (A, T).
std::tuple<std::int32_t, std::int32_t> sum_dense_pair(
    std::int32_t x_cconst, std::int32_t y_cconst, std::int32_t x_code, std::int32_t y_code, std::int32_t natom,
    std::int32_t x_codeptr, std::int32_t y_codeptr, std::int32_t x_cof, std::int32_t y_cof, std::int32_t nterm,
    double a, double b, std::int32_t x_ncodeatom, std::int32_t y_ncodeatom, std::int32_t x_subj,
    std::int32_t y_subj, std::int32_t x_ptrb, std::int32_t y_ptrb, std::int32_t rcconst, std::int32_t rcode,
    std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rflag,
    std::int32_t nelem, std::int32_t rsubj, std::int32_t rptrb, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const stack_operand x{wi32, wi64, wf64, x_ptrb, x_subj, x_cof, x_codeptr, x_code, x_cconst, x_ncodeatom > 0};
    const stack_operand y{wi32, wi64, wf64, y_ptrb, y_subj, y_cof, y_codeptr, y_code, y_cconst, y_ncodeatom > 0};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, nterm, natom};
    const bool result_code = rflag > 0;
    for (std::int64_t e = 0; e < nelem; ++e) {
        res.weigh_element(x, e, a, result_code);
        res.weigh_element(y, e, b, result_code);
        ri32[rptrb + e + 1] = res.nterm;
    }
    return {res.natom, res.nterm};
}

// X dense with nelem elements, Y sparse with y_nelem stored elements, read
// from position P on; Y's stored element is taken while its linear index
// equals the current element number, so one out of order stops the walk.
// Returns (A, E, P, T).
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> sum_dense_sparse_pair(
    std::int32_t x_cconst, std::int32_t y_cconst, std::int32_t x_code, std::int32_t y_code, std::int32_t natom,
    std::int32_t x_codeptr, std::int32_t y_codeptr, std::int32_t x_cof, std::int32_t y_cof, std::int32_t nout,
    std::int32_t ypos, double a, double b, std::int32_t x_ncodeatom, std::int32_t y_ncodeatom,
    std::int32_t nelem, std::int32_t y_nelem, std::int32_t x_subj, std::int32_t y_subj, std::int32_t nterm,
    std::int32_t x_ptrb, std::int32_t y_ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rflag, std::int32_t rsubj,
    std::int32_t rptrb, std::int32_t y_sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const stack_operand x{wi32, wi64, wf64, x_ptrb, x_subj, x_cof, x_codeptr, x_code, x_cconst, x_ncodeatom > 0};
    const stack_operand y{wi32, wi64, wf64, y_ptrb, y_subj, y_cof, y_codeptr, y_code, y_cconst, y_ncodeatom > 0};
    stack_result res{ri32, ri64, rf64, rsubj, rcof, rcodeptr, rcode, rcconst, nterm, natom};
    const bool result_code = rflag > 0;
    for (std::int64_t j = 0; j < nelem; ++j) {
        res.weigh_element(x, j, a, result_code);
        if (ypos < y_nelem && wi64[std::int64_t{y_sp} + ypos] == j) {
            res.weigh_element(y, ypos, b, result_code);
            ypos = ypos + 1;
        }
        ri32[std::int64_t{rptrb} + nout + 1] = res.nterm;
        nout = nout + 1;
    }
    return {res.natom, nout, ypos, res.nterm};
}

const kernel_entry table[] = {
    {method<sum_dense_sparse_pair>, {511}},
    {method<sum_dense_pair>, {509}},
};

}  // namespace

const kernel_family pair_sum_kernels{table};

}  // namespace fragments
