// Moving data onto the result stacks without combining terms: constant
// arrays turned into expressions, whole expressions and single components
// copied from the work stacks, ranges copied, filled and tested, values
// gathered by linear indices, and the small array utilities around them.
//
// A constant x becomes the term (variable 0, coefficient x) when it differs
// from 0.0 (a NaN differs); a zero gives no term. Every copy checks its
// ranges before writing, so a failed call writes nothing.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// dst[d + k] = src[s + k] for k < n, after checking both ranges.
template <class Dst, class Src>
void copy_range(Dst& dst, std::int64_t d, const Src& src, std::int64_t s, std::int64_t n)
{
    if (n <= 0) {
        return;
    }
    src.need(s, n);
    dst.need(d, n);
    for (std::int64_t k = 0; k < n; ++k) {
        dst[d + k] = src[s + k];
    }
}

// ----- constants and whole expressions ----------------------------------------------

bool is_term(double x)
{
    return !(x == 0.0);
}

// count plus the number of entries of bfix that give a term.
std::int32_t count_constant_terms(in_f64<"bfix"> bfix, std::int32_t count)
{
    for (std::int64_t k = 0; k < bfix.size(); ++k) {
        count += is_term(bfix[k]) ? 1 : 0;
    }
    return count;
}

// The expression of the first n constants of bfix, appended from term T:
// one constant term per nonzero constant, ptrb[i + 1] after element i
// (ptrb[0] is the caller's). Returns the term counter reached.
std::int32_t constant_expression(in_f64<"bfix"> bfix, std::int32_t n, std::int32_t T, std::int32_t rcof,
                                 rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
                                 std::int32_t rptrb)
{
    if (n <= 0) {
        return T;
    }
    bfix.need(n);
    std::int64_t terms = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        terms += is_term(bfix[i]) ? 1 : 0;
    }
    ri32.need(at(rptrb, 1), n);
    ri64.need(at(rsubj, T), terms);
    rf64.need(at(rcof, T), terms);
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = bfix[i];
        if (is_term(x)) {
            ri64[at(rsubj, T)] = 0;
            rf64[at(rcof, T)] = x;
            ++T;
        }
        ri32[at(rptrb, std::int64_t{i} + 1)] = T;
    }
    return T;
}

// A whole expression copied component by component: shape (nd), ptrb
// (nelem + 1), subj and cof (nnz), sp (nelem) when sparse, and, when natoms
// > 0, code and cconst (natoms) and codeptr (nnz + 1).
void copy_expression(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof, bool sparse,
                     std::int32_t natoms, std::int32_t nd, std::int32_t nelem, std::int32_t subj, std::int32_t nnz,
                     std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
                     std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj,
                     std::int32_t rptrb, std::int32_t rshape, std::int32_t rsp, std::int32_t shape, std::int32_t sp,
                     wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const std::int64_t elements = nelem < 0 ? 0 : std::int64_t{nelem} + 1;
    const std::int64_t pointers = nnz < 0 ? 0 : std::int64_t{nnz} + 1;
    // Every range first, so that nothing is written when one is short.
    wi32.need(shape, nd);
    ri32.need(rshape, nd);
    wi32.need(ptrb, elements);
    ri32.need(rptrb, elements);
    wi64.need(subj, nnz);
    ri64.need(rsubj, nnz);
    wf64.need(cof, nnz);
    rf64.need(rcof, nnz);
    if (sparse) {
        wi64.need(sp, nelem);
        ri64.need(rsp, nelem);
    }
    if (natoms > 0) {
        wi32.need(code, natoms);
        ri32.need(rcode, natoms);
        wf64.need(cconst, natoms);
        rf64.need(rcconst, natoms);
        wi32.need(codeptr, pointers);
        ri32.need(rcodeptr, pointers);
    }
    copy_range(ri32, rshape, wi32, shape, nd);
    copy_range(ri32, rptrb, wi32, ptrb, elements);
    copy_range(ri64, rsubj, wi64, subj, nnz);
    copy_range(rf64, rcof, wf64, cof, nnz);
    if (sparse) {
        copy_range(ri64, rsp, wi64, sp, nelem);
    }
    if (natoms > 0) {
        copy_range(ri32, rcode, wi32, code, natoms);
        copy_range(rf64, rcconst, wf64, cconst, natoms);
        copy_range(ri32, rcodeptr, wi32, codeptr, pointers);
    }
}

// ----- single components ---------------------------------------------------------------

void copy_rshape(std::int32_t n, ri32_out ri32, in_i32<"rshape"> rshape, std::int32_t position)
{
    copy_range(ri32, position, rshape, 0, n);
}

void copy_shape(std::int32_t n, ri32_out ri32, std::int32_t position, in_i32<"shape"> shape)
{
    copy_range(ri32, position, shape, 0, n);
}

void copy_sparsity(bool flag, std::int32_t n, ri64_out ri64, std::int32_t position, in_i64<"sparsity"> sparsity)
{
    if (flag) {
        copy_range(ri64, position, sparsity, 0, n);
    }
}

void copy_wi64(bool flag, std::int32_t n, ri64_out ri64, std::int32_t position, std::int32_t from, wi64_in wi64)
{
    if (flag) {
        copy_range(ri64, position, wi64, from, n);
    }
}

// ----- ranges -------------------------------------------------------------------------

void copy_doubles(std::int32_t from, std::int32_t n, std::int32_t position, rf64_out rf64, wf64_in wf64)
{
    copy_range(rf64, position, wf64, from, n);
}

void copy_int64s(std::int32_t from, std::int32_t n, ri64_out ri64, std::int32_t position, wi64_in wi64)
{
    copy_range(ri64, position, wi64, from, n);
}

// last + 1 entries, as for the ptrb of `last` elements.
void copy_pointers(std::int32_t last, std::int32_t from, ri32_out ri32, std::int32_t position, wi32_in wi32)
{
    copy_range(ri32, position, wi32, from, std::int64_t{last} + 1);
}

void zero_doubles(std::int32_t position, rf64_out rf64, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    rf64.need(position, n);
    for (std::int64_t k = 0; k < n; ++k) {
        rf64[at(position, k)] = 0.0;
    }
}

// ri32[position + k] = -9999 for k = 0 .. last.
void mark_pointers(ri32_out ri32, std::int32_t last, std::int32_t position)
{
    const std::int64_t n = std::int64_t{last} + 1;
    if (n <= 0) {
        return;
    }
    ri32.need(position, n);
    for (std::int64_t k = 0; k < n; ++k) {
        ri32[at(position, k)] = -9999;
    }
}

// Moves an expression of nelem elements and nnz terms onto the result
// stacks: subj and cof from the work stacks, ptrb and (when asked) sp within
// the result stacks, in ascending order (right for a destination that lies
// before its source or apart from it).
void move_expression(std::int32_t cof, bool move_sp, std::int32_t nelem, std::int32_t subj, std::int32_t nnz,
                     std::int32_t ptrb, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
                     std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, std::int32_t sp, wf64_in wf64,
                     wi64_in wi64)
{
    const std::int64_t pointers = nelem < 0 ? 0 : std::int64_t{nelem} + 1;
    const bool with_sp = move_sp && nelem > 0;
    wi64.need(subj, nnz);
    ri64.need(rsubj, nnz);
    wf64.need(cof, nnz);
    rf64.need(rcof, nnz);
    ri32.need(ptrb, pointers);
    ri32.need(rptrb, pointers);
    if (with_sp) {
        ri64.need(sp, nelem);
        ri64.need(rsp, nelem);
    }
    copy_range(ri64, rsubj, wi64, subj, nnz);
    copy_range(rf64, rcof, wf64, cof, nnz);
    copy_range(ri32, rptrb, ri32, ptrb, pointers);
    if (with_sp) {
        copy_range(ri64, rsp, ri64, sp, nelem);
    }
}

// The largest of v and the n gaps ptrb[k + 1] - ptrb[k] (32-bit).
std::int32_t largest_gap(std::int32_t v, std::int32_t n, std::int32_t position, wi32_in wi32)
{
    if (n <= 0) {
        return v;
    }
    wi32.need(position, std::int64_t{n} + 1);
    for (std::int64_t k = 0; k < n; ++k) {
        v = std::max(v, wi32[at(position, k + 1)] - wi32[at(position, k)]);
    }
    return v;
}

// Whether the product of the n int32 entries (64-bit) exceeds bound; the
// truth value argument has no effect.
bool product_exceeds(std::int32_t n, bool /*unused*/, std::int32_t bound, std::int32_t position, wi32_in wi32)
{
    if (n > 0) {
        wi32.need(position, n);
    }
    std::int64_t p = 1;
    for (std::int64_t k = 0; k < n; ++k) {
        p = p * wi32[at(position, k)];
    }
    return p > bound;
}

// ----- gathers and small utilities -----------------------------------------------------

// cvals[k] = values[sp[k]] for k below the length of nidxs.
void gather_values(out_f64<"cvals"> cvals, in_i32<"nidxs"> nidxs, in_i64<"sp"> sp, in_f64<"values"> values)
{
    const std::int64_t n = nidxs.size();
    cvals.need(n);
    sp.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        cvals[k] = values[sp[k]];
    }
}

// vals[k] = values2[sp[k] div c, sp[k] mod c] with c = shape[1].
void gather_values2(in_i32<"shape"> shape, in_i64<"sp"> sp, out_f64<"vals"> vals, in_f64_2d<"values2"> values2)
{
    const std::int64_t n = sp.size();
    if (n == 0) {
        return;
    }
    const std::int64_t c = shape[1];
    vals.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        vals[k] = values2(quotient(sp[k], c, "shape"), remainder(sp[k], c, "shape"));
    }
}

// vals[r * C + j] = values2[r, j], row by row, for the shape (R, C).
void flatten_values2(in_i32<"shape"> shape, out_f64<"vals"> vals, in_f64_2d<"values2"> values2)
{
    const std::int64_t R = shape[0];
    if (R <= 0) {
        return;
    }
    const std::int64_t C = shape[1];
    if (C <= 0) {
        return;
    }
    values2.need(R, C);
    vals.need(R * C);
    for (std::int64_t r = 0; r < R; ++r) {
        for (std::int64_t j = 0; j < C; ++j) {
            vals[r * C + j] = values2(r, j);
        }
    }
}

void fill_values(std::int64_t n, out_f64<"vals"> vals, double v)
{
    if (n <= 0) {
        return;
    }
    vals.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        vals[k] = v;
    }
}

void copy_at_offset(out_i32<"dst"> dst, in_i32<"nidxs"> nidxs, std::int32_t offset)
{
    copy_range(dst, offset, nidxs, 0, nidxs.size());
}

// idxs[0, k] = indexes[k]: the first row.
void write_first_row(out_i32_2d<"idxs"> idxs, in_i32<"indexes"> indexes)
{
    const std::int64_t n = indexes.size();
    if (n > 0) {
        idxs.need(1, n);
    }
    for (std::int64_t k = 0; k < n; ++k) {
        idxs(0, k) = indexes[k];
    }
}

// idxs[k, 0] = indexes[k]: the first column.
void write_first_column(out_i32_2d<"idxs"> idxs, in_i32<"indexes"> indexes)
{
    const std::int64_t n = indexes.size();
    if (n > 0) {
        idxs.need(n, 1);
    }
    for (std::int64_t k = 0; k < n; ++k) {
        idxs(k, 0) = indexes[k];
    }
}

// start * rshape[0] * ... * rshape[n-1] in 32 bits (wrapping).
std::int32_t extent_product(std::int32_t start, std::int32_t n, in_i32<"rshape"> rshape)
{
    rshape.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        start = start * rshape[k];
    }
    return start;
}

const kernel_entry table[] = {
    {method<count_constant_terms>, {407}},
    {method<constant_expression>, {410}},
    {method<copy_expression>, {402}},
    {method<copy_rshape>, {421}},
    {method<copy_shape>, {408}},
    {method<copy_sparsity>, {409}},
    {method<copy_wi64>, {405, 391}},
    {method<copy_doubles>, {390}},
    {method<copy_int64s>, {389}},
    {method<copy_pointers>, {387}},
    {method<zero_doubles>, {384, 379, 339}},
    {method<mark_pointers>, {383}},
    {method<move_expression>, {395}},
    {method<largest_gap>, {397}},
    {method<product_exceeds>, {393}},
    {method<gather_values>, {335}},
    {method<gather_values2>, {334}},
    {method<flatten_values2>, {333}},
    {method<fill_values>, {336}},
    {method<copy_at_offset>, {332}},
    {method<write_first_row>, {338}},
    {method<write_first_column>, {337}},
    {method<extent_product>, {322}},
};

}  // namespace

const kernel_family stacked_copy_kernels{table};

}  // namespace fragments
