// The weighted sum w[0] X0 + w[1] X1 + ... of operands into a dense result
// of E elements, and the test whether any operand of a combination carries
// code.
//
// Each operand is dense in the result's element order, or sparse with its
// stored elements placed at their linear indices. Terms are concatenated,
// never combined: result element q holds, operand by operand, the terms of
// the operand elements placed at q, each with its coefficient times the
// operand's weight. When the result carries code (anycode), a term of an
// operand with code gets its atoms followed by (2, w), (5), and a term of an
// operand without code the single atom (2, 0.0).
//
// The work runs as separate passes that the caller invokes per result or
// per operand: clear the per-element term counts (ri32 at rptr) and atom
// counts (xi32 at xatom); count each operand; prefix sums turn the counts
// into element starts; fill each operand, using the starts as cursors; a
// final shift turns the cursors (now element ends) into term pointers. The
// caller sets entry 0 of the term pointers and of the code pointers. Every
// element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using ncodeatom_in = in_i32<"ncodeatom">;

// init, or whether any of the n operands has a positive atom count.
bool any_code(bool init, std::int32_t n, ncodeatom_in ncodeatom)
{
    ncodeatom.need(n);
    for (std::int64_t k = 0; k < n && !init; ++k) {
        init = ncodeatom[k] > 0;
    }
    return init;
}

// The terms, and with anycode the atoms, that the fill passes write for n
// operands: an operand with code adds its atoms plus 2 per term, one
// without code 1 per term. Returns (natom, nterm) added to the counts given.
std::tuple<std::int32_t, std::int32_t> count_sum_size(bool anycode, std::int32_t n, ncodeatom_in ncodeatom,
                                                     in_i32<"nnz"> nnz, std::int32_t natom, std::int32_t nterm)
{
    nnz.need(n);
    if (anycode) {
        ncodeatom.need(n);
    }
    for (std::int64_t k = 0; k < n; ++k) {
        nterm = nterm + nnz[k];
        if (anycode) {
            natom = natom + (ncodeatom[k] <= 0 ? nnz[k] : ncodeatom[k] + 2 * nnz[k]);
        }
    }
    return {natom, nterm};
}

// Entries pos .. pos + n of a stack set to 0.
template <class Array>
void clear_entries(const Array& a, std::int64_t pos, std::int32_t n)
{
    a.need(pos, std::int64_t{n} + 1);
    for (std::int64_t k = 0; k <= n; ++k) {
        a[pos + k] = 0;
    }
}

// Entry pos + k + 1 += entry pos + k for k < n.
template <class Array>
void prefix_sums(const Array& a, std::int64_t pos, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    a.need(pos, std::int64_t{n} + 1);
    for (std::int64_t k = 0; k < n; ++k) {
        a[pos + k + 1] = a[pos + k + 1] + a[pos + k];
    }
}

void clear_term_counts(ri32_out ri32, std::int32_t n, std::int32_t rpos)
{
    clear_entries(ri32, rpos, n);
}

void clear_atom_counts(std::int32_t anycode, std::int32_t n, std::int32_t xpos, xi32_out xi32)
{
    if (anycode > 0) {
        clear_entries(xi32, xpos, n);
    }
}

void sum_term_counts(ri32_out ri32, std::int32_t n, std::int32_t rpos)
{
    prefix_sums(ri32, rpos, n);
}

void sum_atom_counts(std::int32_t anycode, std::int32_t n, std::int32_t xpos, xi32_out xi32)
{
    if (anycode > 0) {
        prefix_sums(xi32, xpos, n);
    }
}

// Entry rpos + k = entry rpos + k - 1 for k = n down to 1: the element ends
// become the term pointers of elements 1 .. n.
void shift_term_pointers(ri32_out ri32, std::int32_t n, std::int32_t rpos)
{
    if (n <= 0) {
        return;
    }
    ri32.need(rpos, std::int64_t{n} + 1);
    for (std::int64_t k = n; k >= 1; --k) {
        ri32[rpos + k] = ri32[rpos + k - 1];
    }
}

// The per-operand tables of the counting passes.
struct count_tables {
    in_i32<"codeptr"> codeptr;
    ncodeatom_in ncodeatom;
    in_i32<"nelem"> nelem;
    in_i32<"ptr_base"> ptr_base;
};

// Adds the term and atom counts of operand iop's elements to the result
// elements place(e).
template <class Place>
void count_operand(bool anycode, const count_tables& tables, std::int32_t iop, const ri32_out& ri32,
                   std::int64_t rptr, const wi32_in& wi32, std::int64_t xatom, const xi32_out& xi32, Place place)
{
    const std::int32_t m = tables.nelem[iop];
    const bool own_code = tables.ncodeatom[iop] >= 1;
    const operand_view op{.wi32 = wi32, .wi64 = wi64_in(), .wf64 = wf64_in(), .ptr = tables.ptr_base[iop],
                          .codeptr = own_code ? tables.codeptr[iop] : 0, .has_code = own_code};
    for (std::int64_t e = 0; e < m; ++e) {
        const std::int64_t q = place(e);
        const std::int32_t t = op.term_count(e);
        ri32[rptr + q + 1] = ri32[rptr + q + 1] + t;
        if (own_code) {
            xi32[xatom + q + 1] = xi32[xatom + q + 1] + op.atom_count(e) + 2 * t;
        } else if (anycode) {
            xi32[xatom + q + 1] = xi32[xatom + q + 1] + t;
        }
    }
}

void count_dense_operand(bool anycode, in_i32<"codeptr"> codeptr, std::int32_t iop, ncodeatom_in ncodeatom,
                         in_i32<"nelem"> nelem, in_i32<"ptr_base"> ptr_base, ri32_out ri32, std::int32_t rptr,
                         wi32_in wi32, std::int32_t xatom, xi32_out xi32)
{
    count_operand(anycode, {codeptr, ncodeatom, nelem, ptr_base}, iop, ri32, rptr, wi32, xatom, xi32,
                  [](std::int64_t e) { return e; });
}

void count_sparse_operand(bool anycode, in_i32<"codeptr"> codeptr, std::int32_t iop, ncodeatom_in ncodeatom,
                          in_i32<"nelem"> nelem, in_i32<"ptr_base"> ptr_base, ri32_out ri32, std::int32_t rptr,
                          in_i32<"sp_base"> sp_base, wi32_in wi32, wi64_in wi64, std::int32_t xatom, xi32_out xi32)
{
    const std::int64_t sp = sp_base[iop];
    count_operand(anycode, {codeptr, ncodeatom, nelem, ptr_base}, iop, ri32, rptr, wi32, xatom, xi32,
                  [&](std::int64_t e) { return wi64[sp + e]; });
}

// The per-operand tables of the filling passes.
struct fill_tables {
    in_i32<"cconst"> cconst;
    in_i32<"code"> code;
    in_i32<"codeptr"> codeptr;
    in_i32<"cof_base"> cof_base;
    ncodeatom_in ncodeatom;
    in_i32<"nelem"> nelem;
    in_i32<"nidxs_base"> nidxs_base;
    in_i32<"ptr_base"> ptr_base;
};

// The result parts of the filling passes.
struct fill_result {
    std::int32_t rcconst, rcode, rcodeptr, rcof;
    rf64_out rf64;
    ri32_out ri32;
    ri64_out ri64;
    std::int32_t rnidxs, rptr;
};

// Writes the weighted terms of operand iop's elements at the cursors of the
// result elements place(e), advancing the cursors.
template <class Place>
void fill_operand(bool anycode, const fill_tables& tables, std::int32_t iop, const fill_result& r,
                  const in_f64<"w">& w, const wf64_in& wf64, const wi32_in& wi32, const wi64_in& wi64,
                  std::int64_t xatom, const xi32_out& xi32, Place place)
{
    const std::int32_t m = tables.nelem[iop];
    const double weight = w[iop];
    const bool own_code = anycode && tables.ncodeatom[iop] >= 1;
    const operand_view op{.wi32 = wi32, .wi64 = wi64, .wf64 = wf64, .ptr = tables.ptr_base[iop],
                          .nidxs = tables.nidxs_base[iop], .cof = tables.cof_base[iop],
                          .codeptr = own_code ? tables.codeptr[iop] : 0, .code = own_code ? tables.code[iop] : 0,
                          .cconst = own_code ? tables.cconst[iop] : 0, .has_code = own_code};
    result_view res{.ri32 = r.ri32, .ri64 = r.ri64, .rf64 = r.rf64, .rnidxs = r.rnidxs, .rcof = r.rcof,
                    .rcodeptr = r.rcodeptr, .rcode = r.rcode, .rcconst = r.rcconst};
    for (std::int64_t e = 0; e < m; ++e) {
        const std::int64_t q = place(e);
        if (anycode) {
            res.natom = xi32[xatom + q];
        }
        res.nterm = r.ri32[r.rptr + q];
        res.weigh_element(op, e, weight, anycode);
        if (anycode) {
            xi32[xatom + q] = res.natom;
        }
        r.ri32[r.rptr + q] = res.nterm;
    }
}

void fill_dense_operand(bool anycode, in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                        in_i32<"cof_base"> cof_base, std::int32_t iop, ncodeatom_in ncodeatom, in_i32<"nelem"> nelem,
                        in_i32<"nidxs_base"> nidxs_base, in_i32<"ptr_base"> ptr_base, std::int32_t rcconst,
                        std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32,
                        ri64_out ri64, std::int32_t rnidxs, std::int32_t rptr, in_f64<"w"> w, wf64_in wf64,
                        wi32_in wi32, wi64_in wi64, std::int32_t xatom, xi32_out xi32)
{
    fill_operand(anycode, {cconst, code, codeptr, cof_base, ncodeatom, nelem, nidxs_base, ptr_base}, iop,
                 {rcconst, rcode, rcodeptr, rcof, rf64, ri32, ri64, rnidxs, rptr}, w, wf64, wi32, wi64, xatom,
                 xi32, [](std::int64_t e) { return e; });
}

void fill_sparse_operand(bool anycode, in_i32<"cconst"> cconst, in_i32<"code"> code, in_i32<"codeptr"> codeptr,
                         in_i32<"cof_base"> cof_base, std::int32_t iop, ncodeatom_in ncodeatom,
                         in_i32<"nelem"> nelem, in_i32<"nidxs_base"> nidxs_base, in_i32<"ptr_base"> ptr_base,
                         std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                         rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rnidxs, std::int32_t rptr,
                         in_i32<"sp_base"> sp_base, in_f64<"w"> w, wf64_in wf64, wi32_in wi32, wi64_in wi64,
                         std::int32_t xatom, xi32_out xi32)
{
    const std::int64_t sp = sp_base[iop];
    fill_operand(anycode, {cconst, code, codeptr, cof_base, ncodeatom, nelem, nidxs_base, ptr_base}, iop,
                 {rcconst, rcode, rcodeptr, rcof, rf64, ri32, ri64, rnidxs, rptr}, w, wf64, wi32, wi64, xatom,
                 xi32, [&](std::int64_t e) { return wi64[sp + e]; });
}

const kernel_entry table[] = {
    {method<shift_term_pointers>, {529}},
    {method<fill_dense_operand>, {528}},
    {method<fill_sparse_operand>, {527}},
    {method<sum_atom_counts>, {526}},
    {method<sum_term_counts>, {525}},
    {method<count_dense_operand>, {524}},
    {method<count_sparse_operand>, {523}},
    {method<clear_atom_counts>, {522}},
    {method<clear_term_counts>, {521}},
    {method<count_sum_size>, {518}},
    {method<any_code>, {517}},
};

}  // namespace

const kernel_family dense_sum_kernels{table};

}  // namespace fragments
