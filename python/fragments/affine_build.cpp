// Building affine expressions. An expression of several elements is given in
// row-pointer form: element r owns the terms ptrb[r] .. ptrb[r+1] - 1, each a
// variable index (subj) and a coefficient (cof), plus a constant bfix[r];
// a sparse expression also lists each element's row-major position in its
// shape (inst). A name with a leading `e` is an operand expression read by
// the kernel, with ne = len(einst) elements. A constant vector `a` of la
// entries is dense when la equals its length vlen, otherwise `sub` gives the
// position of each entry.
//
// These kernels push an expression onto the typed work arrays (i32, i64,
// f64), test and scale constants, and form the outer products of a constant
// vector with a vector of variables or with an expression. Coefficients and
// constants that are copied keep their bits. Every length is checked before
// anything is written.
#include "families.h"

namespace fragments {
namespace {

// Pushes an expression onto the typed arrays: its shape at i32[shapeofs ..],
// its element pointers at i32[ptrofs ..] (starting from 0), the variable
// index of each term at i64[idxofs ..] and its coefficient at f64[cofofs ..].
// Unless noconst, each element gets its constant as one more, last term with
// variable index 0, even when the constant is 0.
void push_expression(in_f64<"bfix"> bfix, std::int32_t cofofs, in_f64<"cof_v"> cof_v,
                     out_f64<"f64"> f64, out_i32<"i32"> i32, out_i64<"i64"> i64, std::int32_t naxes,
                     std::int32_t nrows, std::int32_t idxofs, std::int32_t ptrofs, in_i64<"ptrb"> ptrb,
                     in_i32<"shape"> shape, std::int32_t shapeofs, in_i64<"subj"> subj, bool noconst)
{
    const std::int64_t rows = std::max<std::int32_t>(nrows, 0);
    shape.need(naxes);
    i32.need(shapeofs, naxes);
    i32.need(ptrofs, rows + 1);
    ptrb.need(rows > 0 ? rows + 1 : 0);
    if (!noconst) {
        bfix.need(rows);
    }
    std::int64_t total = noconst ? 0 : rows;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t p0 = ptrb[r];
        const std::int64_t len = ptrb[r + 1] - p0;
        subj.need(p0, len);
        cof_v.need(p0, len);
        total += std::max<std::int64_t>(len, 0);
    }
    i64.need(idxofs, total);
    f64.need(cofofs, total);

    for (std::int32_t k = 0; k < naxes; ++k) {
        i32[std::int64_t{shapeofs} + k] = shape[k];
    }
    i32[ptrofs] = 0;
    std::int64_t w = 0;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t p0 = ptrb[r];
        const std::int64_t p1 = ptrb[r + 1];
        for (std::int64_t k = 0; k < p1 - p0; ++k) {
            i64[idxofs + w + k] = subj[p0 + k];
            f64[cofofs + w + k] = cof_v[p0 + k];
        }
        w += std::max<std::int64_t>(p1 - p0, 0);
        if (!noconst) {
            i64[idxofs + w] = 0;
            f64[cofofs + w] = bfix[r];
            ++w;
        }
        i32[ptrofs + r + 1] = static_cast<std::int32_t>(w);
    }
}

// flag, and the first n constants are all 0 (-0.0 counts as 0, NaN not).
bool all_constants_zero(in_f64<"bfix"> bfix, std::int32_t n, bool flag)
{
    bfix.need(n);
    for (std::int32_t k = 0; flag && k < n; ++k) {
        flag = bfix[k] == 0.0;
    }
    return flag;
}

// y[k] = alpha * x[k] for k < n.
template <class Out, class In>
void scale(Out y, double alpha, std::int32_t n, In x)
{
    y.need(n);
    x.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        y[k] = alpha * x[k];
    }
}

void scale_v(out_f64<"new_vval"> new_vval, double alpha, std::int32_t n, in_f64<"vval"> vval)
{
    scale(new_vval, alpha, n, vval);
}

void scale_u(out_f64<"new_uval"> new_uval, double alpha, std::int32_t n, in_f64<"uval"> uval)
{
    scale(new_uval, alpha, n, uval);
}

// The outer product of the constant vector a with a vector of n variables:
// every result element q holds one term, ptrb[q + 1] = q + 1 (ptrb[0] is the
// caller's). Not transposed, element q = i * la + j is a[j] times variable
// i; transposed, element q = i * n + j is a[i] times variable j. When a is
// sparse (la != vlen) each element's position in the result shape goes to
// inst: sub[j] + vlen * i (32-bit), respectively j + n * sub[i] (product
// 32-bit).
void outer_with_variables(in_f64<"a"> a, out_f64<"cof"> cof, std::int32_t vlen,
                          out_i64<"inst"> inst, out_i64<"ptrb"> ptrb, in_i32<"sub"> sub,
                          out_i64<"subj"> subj, bool transposed, std::int32_t n)
{
    const std::int64_t la = a.size();
    if (n <= 0 || la <= 0) {
        return;
    }
    const bool sparse = la != vlen;
    const std::int64_t total = la * n;
    ptrb.need(total + 1);
    subj.need(total);
    cof.need(total);
    if (sparse) {
        inst.need(total);
        sub.need(la);
    }
    const std::int64_t outer = transposed ? la : n;
    const std::int64_t inner = transposed ? n : la;
    for (std::int64_t i = 0; i < outer; ++i) {
        for (std::int64_t j = 0; j < inner; ++j) {
            const std::int64_t q = i * inner + j;
            const std::int64_t entry = transposed ? i : j;  // entry of a
            subj[q] = transposed ? j : i;
            cof[q] = a[entry];
            ptrb[q + 1] = q + 1;
            if (sparse) {
                inst[q] = transposed
                              ? j + static_cast<std::int32_t>(n * sub[entry])
                              : static_cast<std::int32_t>(sub[entry] + vlen * static_cast<std::int32_t>(i));
            }
        }
    }
}

// The constants of the outer product a (x) e: bfix[i * ne + j] = ebfix[j] *
// a[i]; nothing when bfix is None. einst gives only ne.
void outer_constants(in_f64<"a"> a, out_f64<"bfix"> bfix, in_f64<"ebfix"> ebfix, in_i64<"einst"> einst)
{
    const std::int64_t la = a.size();
    const std::int64_t ne = einst.size();
    if (!bfix.present() || la <= 0 || ne <= 0) {
        return;
    }
    bfix.need(la * ne);
    ebfix.need(ne);
    for (std::int64_t i = 0; i < la; ++i) {
        for (std::int64_t j = 0; j < ne; ++j) {
            bfix[i * ne + j] = ebfix[j] * a[i];
        }
    }
}

// Element positions and pointers of one row of a (x) e: result element
// count + k has position mult * einst[k] + sub[row] and the term count of
// operand element k. The positions are stored in einst itself, which holds
// the operand's ne positions: they fit only for count = 0 (each position is
// updated in place, read before it is overwritten); any other count is
// refused as too short for einst. Returns count + ne.
std::int64_t outer_row_positions(std::int32_t mult, out_i64<"einst"> einst, in_i64<"eptrb"> eptrb,
                                 std::int32_t row, std::int64_t count, out_i64<"ptrb"> ptrb,
                                 in_i32<"sub"> sub)
{
    const std::int64_t ne = einst.size();
    if (ne <= 0) {
        return count;
    }
    einst.need(count, ne);
    eptrb.need(ne + 1);
    ptrb.need(count, ne + 1);
    const std::int64_t f = sub[row];
    std::int64_t c = count;
    for (std::int64_t k = 0; k < ne; ++k) {
        einst[c] = std::int64_t{mult} * einst[k] + f;
        ptrb[c + 1] = ptrb[c] + eptrb[k + 1] - eptrb[k];
        ++c;
    }
    return c;
}

// The terms of one row of a (x) e: cof[pos + k] = ecof[k] * a[i] for k < n.
void scaled_row(in_f64<"a"> a, out_f64<"cof"> cof, in_f64<"ecof"> ecof, std::int32_t n, std::int32_t i,
                std::int64_t pos)
{
    if (n <= 0) {
        return;
    }
    ecof.need(n);
    cof.need(pos, n);
    const double ai = a[i];
    for (std::int32_t k = 0; k < n; ++k) {
        cof[pos + k] = ecof[k] * ai;
    }
}

// The outer product e (x) a of an expression with a constant vector, all
// parts in one call: result element q = i * la + j has position vlen *
// einst[i] + sub[j], the terms of operand element i scaled by a[j] (written
// from position 0 of subj and cof), and, when bfix is given, the constant
// a[j] * ebfix[i]; ptrb[0] is the caller's. The positions are stored in
// einst itself, which holds the operand's ne positions: they fit only for
// la = 1 (updated in place); a longer a is refused as too short for einst.
void outer_expression_constant(in_f64<"a"> a, out_f64<"bfix"> bfix, out_f64<"cof"> cof,
                               std::int32_t vlen, in_f64<"ebfix"> ebfix, in_f64<"ecof"> ecof,
                               out_i64<"einst"> einst, in_i64<"eptrb"> eptrb, in_i64<"esubj"> esubj,
                               out_i64<"ptrb"> ptrb, in_i32<"sub"> sub, out_i64<"subj"> subj)
{
    const std::int64_t ne = einst.size();
    const std::int64_t la = a.size();
    if (ne <= 0 || la <= 0) {
        return;
    }
    einst.need(ne * la);
    eptrb.need(ne + 1);
    sub.need(la);
    ptrb.need(ne * la + 1);
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < ne; ++i) {
        const std::int64_t len = eptrb[i + 1] - eptrb[i];
        esubj.need(eptrb[i], len);
        ecof.need(eptrb[i], len);
        total += la * std::max<std::int64_t>(len, 0);
    }
    subj.need(total);
    cof.need(total);
    if (bfix.present()) {
        bfix.need(ne * la);
        ebfix.need(ne);
    }

    std::int64_t t = 0;
    for (std::int64_t i = 0; i < ne; ++i) {
        const std::int64_t p0 = eptrb[i];
        const std::int64_t p1 = eptrb[i + 1];
        const std::int64_t position = std::int64_t{vlen} * einst[i];
        for (std::int64_t j = 0; j < la; ++j) {
            const std::int64_t q = i * la + j;
            einst[q] = position + sub[j];
            ptrb[q + 1] = ptrb[q] + (p1 - p0);
            for (std::int64_t s = p0; s < p1; ++s) {
                subj[t] = esubj[s];
                cof[t] = ecof[s] * a[j];
                ++t;
            }
        }
    }
    if (bfix.present()) {
        for (std::int64_t i = 0; i < ne; ++i) {
            for (std::int64_t j = 0; j < la; ++j) {
                bfix[i * la + j] = a[j] * ebfix[i];
            }
        }
    }
}

const kernel_entry table[] = {
    {method<push_expression>, {614}},
    {method<all_constants_zero>, {613}},
    {method<scale_v>, {621}},
    {method<scale_u>, {620}},
    {method<outer_with_variables>, {598}},
    {method<outer_constants>, {597}},
    {method<outer_row_positions>, {596}},
    {method<scaled_row>, {595}},
    {method<outer_expression_constant>, {594}},
};

}  // namespace

const kernel_family affine_build_kernels{table};

}  // namespace fragments
