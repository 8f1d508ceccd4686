// Selecting elements of a stacked expression into a new one: rectangular
// slices and picks by position or by linear index. Selected elements keep
// their terms and programs (copied atom for atom) and come out in the order
// of the operand (slices) or of the index list (picks).
//
// Slices: with the operand's row-major strides st and shape, the element of
// linear index s has coordinate ck = (s div st[k]) mod shape[k]; it lies in
// the slice when first[k] <= ck < last[k] for every k, and its index in the
// slice is the sum of (ck - first[k]) * rst[k]. Count and fill passes run one
// walk, so the count returns exactly the counters the fill reaches.
//
// Picks: a list of positions used directly, or a list of linear indices
// looked up in a sparse operand's sp by bisection; the lookup leaves the
// found positions (-1 for none) in xi32 for the fill pass, which writes an
// empty element where nothing was found.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// ----- slices ---------------------------------------------------------------------------------

// Row-major strides: st[k-1] = wi32[shape + k] * st[k] for k = nd-1 .. 1.
void operand_strides(std::int32_t nd, std::int32_t shape, out_i64<"st"> st, wi32_in wi32)
{
    if (nd <= 1) {
        return;
    }
    st.need(nd);
    wi32.need(shape, nd);
    for (std::int64_t k = nd - 1; k >= 1; --k) {
        st[k - 1] = wi32[at(shape, k)] * st[k];
    }
}

void slice_strides(std::int32_t nd, in_i32<"rshape"> rshape, out_i64<"rst"> rst)
{
    if (nd <= 1) {
        return;
    }
    rshape.need(nd);
    rst.need(nd);
    for (std::int64_t k = nd - 1; k >= 1; --k) {
        rst[k - 1] = rshape[k] * rst[k];
    }
}

// The slice's bounds and the operand's geometry.
struct slice {
    in_i32<"first"> first;
    in_i32<"last"> last;
    in_i64<"st"> st;
    wi32_in wi32;
    std::int32_t shape = 0;
    std::int32_t nd = 0;
};

// Calls `take(e, coordinates)` for every element e < n (linear index e, or
// sp[e] when sparse) that lies in the slice; every coordinate is computed,
// also after one has fallen outside.
template <class Take>
void slice_walk(const slice& sl, const operand& x, bool sparse, std::int64_t n, Take take)
{
    if (n > 0 && sl.nd > 0) {
        sl.first.need(sl.nd);
        sl.last.need(sl.nd);
        sl.st.need(sl.nd);
    }
    scratch<std::int64_t> c(sl.nd, "first");
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t s = sparse ? x.index_of(e) : e;
        bool inside = true;
        for (std::int64_t k = 0; k < sl.nd; ++k) {
            const std::int64_t along = quotient(s, sl.st[k], "st");
            c[k] = remainder<std::int64_t>(along, sl.wi32[at(sl.shape, k)], "wi32");
            inside = inside && sl.first[k] <= c[k] && c[k] < sl.last[k];
        }
        if (inside) {
            take(e, c);
        }
    }
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> slice_count(
    std::int32_t codeptr, in_i32<"first"> first, bool sparse, in_i32<"last"> last, std::int32_t natoms,
    std::int32_t nd, std::int32_t n, std::int32_t ptrb, std::int32_t atoms, std::int32_t elements,
    std::int32_t terms, std::int32_t shape, std::int32_t sp, in_i64<"st"> st, wi32_in wi32, wi64_in wi64)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = natoms > 0};
    const slice sl{first, last, st, wi32, shape, nd};
    count_pass pass{{atoms, elements, terms}};
    slice_walk(sl, x, sparse, n, [&](std::int64_t e, scratch<std::int64_t>&) {
        pass.copied(x, e);
        pass.close();
    });
    return {pass.n.atoms, pass.n.elements, pass.n.terms};
}

std::tuple<std::int32_t, std::int32_t, std::int32_t> slice_fill(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    in_i32<"first"> first, bool sparse, std::int32_t elements, std::int32_t terms, in_i32<"last"> last,
    std::int32_t nd, std::int32_t n, std::int32_t subj, std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode,
    std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t natoms,
    std::int32_t rsubj, std::int32_t rptrb, std::int32_t rsp, in_i64<"rst"> rst, std::int32_t shape, std::int32_t sp,
    in_i64<"st"> st, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    const slice sl{first, last, st, wi32, shape, nd};
    if (sparse && n > 0 && nd > 0) {
        rst.need(nd);
    }
    slice_walk(sl, x, sparse, n, [&](std::int64_t e, scratch<std::int64_t>& c) {
        copy_element(x, e, r);
        if (!sparse) {
            r.end_element();
            return;
        }
        std::int64_t index = 0;
        for (std::int64_t k = 0; k < nd; ++k) {
            index += (c[k] - first[k]) * rst[k];
        }
        r.end_element(index);
    });
    return {r.atoms, r.elements, r.terms};
}

// ----- picks ------------------------------------------------------------------------------------

// The first stored position p < m with sp[p] >= v (bisection), or -1 when
// sp[p] is not v.
std::int32_t find_stored(const operand& x, std::int64_t m, std::int64_t v)
{
    std::uint64_t lo = 0;
    std::uint64_t hi = m > 0 ? static_cast<std::uint64_t>(m) : 0;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi) / 2;
        if (x.index_of(static_cast<std::int64_t>(mid)) < v) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const auto p = static_cast<std::int64_t>(lo);
    return p < m && x.index_of(p) == v ? static_cast<std::int32_t>(p) : -1;
}

std::tuple<std::int32_t, std::int32_t> pick_count(std::int32_t codeptr, in_i64<"idxs"> idxs, std::int32_t natoms,
                                                  std::int32_t ptrb, std::int32_t atoms, std::int32_t terms,
                                                  wi32_in wi32)
{
    const operand x{.wi32 = wi32, .ptrb = ptrb, .codeptr = codeptr, .programs = natoms > 0};
    counters n{atoms, 0, terms};
    for (std::int64_t j = 0; j < idxs.size(); ++j) {
        count_copied(x, idxs[j], n);
    }
    return {n.atoms, n.terms};
}

std::tuple<std::int32_t, std::int32_t> lookup_count(std::int32_t codeptr, in_i64<"idxs"> idxs, std::int32_t natoms,
                                                    std::int32_t m, std::int32_t ptrb, std::int32_t atoms,
                                                    std::int32_t terms, std::int32_t sp, std::int32_t found,
                                                    wi32_in wi32, wi64_in wi64, xi32_out xi32)
{
    const operand x{.wi32 = wi32, .wi64 = wi64, .ptrb = ptrb, .codeptr = codeptr, .sp = sp, .programs = natoms > 0};
    xi32.need(found, idxs.size());
    counters n{atoms, 0, terms};
    for (std::int64_t j = 0; j < idxs.size(); ++j) {
        const std::int32_t p = find_stored(x, m, idxs[j]);
        xi32[at(found, j)] = p;
        if (p >= 0) {
            count_copied(x, p, n);
        }
    }
    return {n.atoms, n.terms};
}

// Result element j holds the terms of operand element element(j), none when
// it is negative; ptrb[j + 1] after it.
template <class Element>
std::tuple<std::int32_t, std::int32_t> pick_fill(const operand& x, result& r, std::int64_t n, Element element)
{
    for (std::int64_t j = 0; j < n; ++j) {
        const std::int64_t e = element(j);
        if (e >= 0) {
            copy_element(x, e, r);
        }
        r.end_element();
    }
    return {r.atoms, r.terms};
}

std::tuple<std::int32_t, std::int32_t> pick_positions(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    in_i64<"idxs"> idxs, std::int32_t terms, std::int32_t subj, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t natoms, std::int32_t rsubj, std::int32_t rptrb, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, 0, atoms, 0, terms};
    ri32.need(at(rptrb, 1), idxs.size());
    return pick_fill(x, r, idxs.size(), [&](std::int64_t j) { return idxs[j]; });
}

std::tuple<std::int32_t, std::int32_t> pick_found(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    in_i64<"idxs"> idxs, std::int32_t terms, std::int32_t subj, std::int32_t ptrb, std::int32_t rcconst,
    std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
    std::int32_t natoms, std::int32_t rsubj, std::int32_t rptrb, std::int32_t found, wf64_in wf64, wi32_in wi32,
    wi64_in wi64, xi32_in xi32)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, 0, atoms, 0, terms};
    xi32.need(found, idxs.size());
    ri32.need(at(rptrb, 1), idxs.size());
    return pick_fill(x, r, idxs.size(), [&](std::int64_t j) { return std::int64_t{xi32[at(found, j)]}; });
}

const kernel_entry table[] = {
    {method<operand_strides>, {419}},
    {method<slice_strides>, {422}},
    {method<slice_count>, {420}},
    {method<slice_fill>, {423}},
    {method<pick_count>, {415}},
    {method<lookup_count>, {417}},
    {method<pick_positions>, {416}},
    {method<pick_found>, {418}},
};

}  // namespace

const kernel_family selection_kernels{table};

}  // namespace fragments
