// Rearranging the elements of one stacked expression into a new one:
// repetition along an axis, transposes of two-dimensional expressions, and
// general axis permutations. Every element carries its terms and their
// coefficient programs unchanged; an operand without programs (atom count
// 0) gives a result without programs.
//
// Linear indices are row-major; div truncates and mod keeps the sign of the
// dividend, in 64-bit arithmetic unless stated. A zero divisor (an extent,
// stride or column count) raises ValueError naming it.
#include "families.h"
#include "stacked.h"

namespace fragments {
namespace {

using namespace stacked;

// ----- repetition ---------------------------------------------------------------------------

// The operand repeated R times along axis a (extent g, result extent G): the
// shape with extent a set to G, then each block of g * Q elements that shares
// the indices before the axis written R times in a row. A sparse operand
// walks its stored elements in such blocks and computes each copy's index.
void repeat_along_axis(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t cof,
                       std::int32_t P, std::int32_t g, std::int32_t Q, std::int32_t a, bool sparse, std::int32_t R,
                       std::int32_t natoms, std::int32_t nd, std::int32_t nstored, std::int32_t subj,
                       std::int32_t ptrb, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
                       std::int32_t rcof, std::int32_t G, rf64_out rf64, ri32_out ri32, ri64_out ri64,
                       std::int32_t first_codeptr, std::int32_t rsubj, std::int32_t rptrb, std::int32_t rshape,
                       std::int32_t rsp, std::int32_t shape, std::int32_t sp, wf64_in wf64, wi32_in wi32,
                       wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, natoms >= 1};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    wi32.need(shape, nd);
    ri32.need(rshape, nd);
    for (std::int64_t k = 0; k < nd; ++k) {
        ri32[at(rshape, k)] = wi32[at(shape, k)];
    }
    ri32[at(rshape, a)] = G;
    r.begin(first_codeptr != 0);
    const std::int32_t block = g * Q;
    if (!sparse) {
        if (block <= 0 || R <= 0) {
            return;
        }
        for (std::int64_t p = 0; p < P; ++p) {
            for (std::int32_t rep = 0; rep < R; ++rep) {
                for (std::int64_t e = p * block; e < p * block + block; ++e) {
                    copy_element(x, e, r);
                    r.end_element();
                }
            }
        }
        return;
    }
    const std::int64_t M = block;
    const char* const M_name = g == 0 ? "g" : "Q";
    for (std::int64_t u = 0; u < nstored;) {
        const std::int64_t first = x.index_of(u);
        const std::int64_t end = first - remainder(first, M, M_name) + M;
        std::int64_t v = u + 1;
        while (v < nstored && x.index_of(v) < end) {
            ++v;
        }
        for (std::int32_t rep = 0; rep < R; ++rep) {
            for (std::int64_t w = u; w < v; ++w) {
                const std::int64_t s = x.index_of(w);
                const std::int64_t outer = quotient(s, M, M_name);
                const std::int64_t inner = remainder<std::int64_t>(s, Q, "Q");
                const std::int64_t k = remainder<std::int64_t>(quotient<std::int64_t>(s, Q, "Q"), g, "g");
                copy_element(x, w, r);
                r.end_element((k + std::int64_t{G} * outer + std::int32_t(g * rep)) * Q + inner);
            }
        }
        u = v;
    }
}

// ----- two-dimensional transposes ------------------------------------------------------------

// The dense operand of nr rows of nc elements as nc rows of nr elements:
// result element i * nr + j is operand element j * nc + i. ptrb[0] is
// written, codeptr[0] is the caller's.
void transpose_dense(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t nr,
                     std::int32_t nc, std::int32_t cof, std::int32_t subj, std::int32_t ptrb, std::int32_t natoms,
                     std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                     rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
                     wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms >= 1};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst};
    r.begin(false);
    if (nr <= 0) {
        return;
    }
    for (std::int64_t i = 0; i < nc; ++i) {
        for (std::int64_t j = 0; j < nr; ++j) {
            copy_element(x, j * nc + i, r);
            r.end_element();
        }
    }
}

// The sparse operand of m stored elements transposed: a counting sort by
// column in xi32 (counts at `counts`, nc + 1 entries; the permutation at
// `perm`), then the elements column by column, the index row * nc + column
// becoming column * nr + row. ptrb[0] is written, codeptr[0] is the caller's.
void transpose_sparse(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, std::int32_t nr,
                      std::int32_t nc, std::int32_t cof, std::int32_t subj, std::int32_t ptrb, std::int32_t sp,
                      std::int32_t natoms, std::int32_t m, std::int32_t perm, std::int32_t counts,
                      std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr, std::int32_t rcof,
                      rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
                      std::int32_t rsp, wf64_in wf64, wi32_in wi32, wi64_in wi64, xi32_out xi32)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, sp, natoms >= 1};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp};
    auto column = [&](std::int64_t v) { return remainder<std::int64_t>(x.index_of(v), nc, "nc"); };
    for (std::int64_t c = 0; c <= nc; ++c) {
        xi32[at(counts, c)] = 0;
    }
    for (std::int64_t v = 0; v < m; ++v) {
        xi32[at(counts, column(v) + 1)] += 1;
    }
    for (std::int64_t c = 0; c < nc; ++c) {
        xi32[at(counts, c + 1)] += xi32[at(counts, c)];
    }
    for (std::int64_t v = 0; v < m; ++v) {
        const std::int64_t slot = at(counts, column(v));
        xi32[at(perm, xi32[slot])] = static_cast<std::int32_t>(v);
        xi32[slot] += 1;
    }
    r.begin(false);
    for (std::int64_t k = 0; k < m; ++k) {
        const std::int64_t v = xi32[at(perm, k)];
        const std::int64_t s = x.index_of(v);
        copy_element(x, v, r);
        r.end_element(quotient<std::int64_t>(s, nc, "nc") + column(v) * nr);
    }
}

// ----- axis permutations ---------------------------------------------------------------------

// Result shape extent k = operand extent dperm[k].
void permute_shape(in_i32<"dperm"> dperm, std::int32_t nd, ri32_out ri32, std::int32_t rshape, std::int32_t shape,
                   wi32_in wi32)
{
    dperm.need(nd);
    ri32.need(rshape, nd);
    for (std::int64_t k = 0; k < nd; ++k) {
        ri32[at(rshape, k)] = wi32[at(shape, dperm[k])];
    }
}

// The dense operand with its axes permuted: result element r (result
// strides dstride) takes the operand element whose index along operand axis
// dperm[k] is r's index along result axis k (operand strides `stride`).
void permute_dense(std::int32_t cconst, std::int32_t code, std::int32_t codeptr, in_i32<"dperm"> dperm,
                   in_i64<"dstride"> dstride, std::int32_t cof, std::int32_t subj, std::int32_t ptrb,
                   std::int32_t natoms, std::int32_t nd, std::int32_t N, std::int32_t rcconst, std::int32_t rcode,
                   std::int32_t rcodeptr, std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64,
                   std::int32_t rsubj, std::int32_t rptrb, in_i64<"stride"> stride, wf64_in wf64, wi32_in wi32,
                   wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst};
    r.begin(natoms > 0);
    for (std::int64_t e = 0; e < N; ++e) {
        std::int64_t s = e;
        std::int64_t b = 0;
        for (std::int64_t k = 0; k < nd; ++k) {
            const std::int64_t d = quotient(s, dstride[k], "dstride");
            s = remainder(s, dstride[k], "dstride");
            b += d * stride[dperm[k]];
        }
        copy_element(x, b, r);
        r.end_element();
    }
}

// sp[v] = the result linear index of stored element v: its operand
// multi-index (strides `stride`) with the axes permuted, in the result shape
// (ri32 from `rshape`; extent 0 takes no part).
void permuted_indices(in_i32<"dperm"> dperm, std::int32_t wsp, std::int32_t nd, std::int32_t n, in_i32<"ri32"> ri32,
                      std::int32_t rshape, out_i64<"sp"> sp, in_i64<"stride"> stride, wi64_in wi64)
{
    if (n <= 0) {
        return;
    }
    dperm.need(nd);
    stride.need(nd);
    sp.need(n);
    scratch<std::int64_t> c(nd, "dperm");
    for (std::int64_t v = 0; v < n; ++v) {
        std::int64_t s = wi64[at(wsp, v)];
        for (std::int64_t k = 0; k < nd; ++k) {
            c[k] = quotient(s, stride[k], "stride");
            s = remainder(s, stride[k], "stride");
        }
        std::int64_t t = c[dperm[0]];
        for (std::int64_t k = 1; k < nd; ++k) {
            t = t * ri32[at(rshape, k)] + c[dperm[k]];
        }
        sp[v] = t;
    }
}

// Appends operand elements in the order perm at the running counters; result
// element h (positions counted from the ptrb and sp positions given) is
// stored element perm[h] with the index sp[perm[h]]. Returns (atoms,
// elements, terms).
std::tuple<std::int32_t, std::int32_t, std::int32_t> append_in_order(
    std::int32_t cconst, std::int32_t code, std::int32_t atoms, std::int32_t codeptr, std::int32_t cof,
    std::int32_t subj, std::int32_t ptrb, std::int32_t elements, std::int32_t terms, std::int32_t natoms,
    std::int32_t n, in_i64<"perm"> perm, std::int32_t rcconst, std::int32_t rcode, std::int32_t rcodeptr,
    std::int32_t rcof, rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
    std::int32_t rsp, in_i64<"sp"> sp, wf64_in wf64, wi32_in wi32, wi64_in wi64)
{
    const operand x{wi32, wi64, wf64, ptrb, subj, cof, codeptr, code, cconst, 0, natoms > 0};
    result r{ri32, ri64, rf64, rptrb, rsubj, rcof, rcodeptr, rcode, rcconst, rsp, atoms, elements, terms};
    for (std::int64_t h = 0; h < n; ++h) {
        const std::int64_t v = perm[h];
        copy_element(x, v, r);
        ri64[at(rsp, h)] = sp[v];
        ri32[at(rptrb, h + 1)] = r.terms;
        ++r.elements;
    }
    return {r.atoms, r.elements, r.terms};
}

const kernel_entry table[] = {
    {method<repeat_along_axis>, {432}},
    {method<transpose_dense>, {429}},
    {method<transpose_sparse>, {428}},
    {method<permute_shape>, {424}},
    {method<permute_dense>, {427}},
    {method<permuted_indices>, {425}},
    {method<append_in_order>, {426}},
};

}  // namespace

const kernel_family rearrangement_kernels{table};

}  // namespace fragments
