// Index maps of index sets in which two axes form a symmetric matrix: moves
// between plain row-major order and triangle-ordered layouts, off-diagonal
// element scales, one native index per unordered pair written at both mirrors,
// two-axis transposition, and the lower triangle kept in packed row order or
// expanded back into full squares.
//
// Triangle orders of a lower triangle of order n, entry (r, c) with c <= r:
// column order colpos = c (2n - c - 1) / 2 + r, row order rowpos =
// r (r + 1) / 2 + c. Five-axis index sets have extents d0 .. d4, axis 4
// fastest; axes 1 and 3 are the matrix axes. Positions the kernels state as
// 32-bit wrap, the others are 64-bit. Failures: the frame's; positions outside
// the arrays raise the index error naming the array, zero divisors the
// division error naming the divisor.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

std::int64_t colpos(std::int64_t r, std::int64_t c, std::int64_t n)
{
    return c * (2 * n - c - 1) / 2 + r;
}

std::int64_t rowpos(std::int64_t r, std::int64_t c)
{
    return r * (r + 1) / 2 + c;
}

// ----- triangle-ordered layouts -------------------------------------------------

// Moves afeidxs[start ...] from plain order into the triangle-ordered layout
// (the triangle of the other-axes combination f at s * f); rowwise selects the
// row-order index. Returns the advanced read position.
std::int32_t to_triangle_layout(in_i32<"afeidxs"> afeidxs, out_i32<"afetrilperm"> afetrilperm, std::int32_t s,
                                std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3,
                                std::int64_t d4, std::int32_t start, bool rowwise)
{
    std::int32_t c = start;
    // Rows r >= a exist only for a < d1 in the row-wise walk.
    const std::int64_t columns = rowwise ? std::min(d3, d1) : d3;
    if (d0 <= 0 || columns <= 0 || d2 <= 0 || d4 <= 0) {
        return c;
    }
    for (std::int64_t t = 0; t < d0; ++t) {
        for (std::int64_t a = 0; a < columns; ++a) {
            for (std::int64_t k = 0; k < d2; ++k) {
                const std::int64_t first = rowwise ? a : 0;
                const std::int64_t end = rowwise ? d1 : a + 1;
                for (std::int64_t r = first; r < end; ++r) {
                    const std::int64_t tri = rowwise ? rowpos(r, a) : colpos(a, r, d1);
                    for (std::int64_t q = 0; q < d4; ++q) {
                        afetrilperm[tri + s * ((t * d2 + k) * d4 + q)] = afeidxs[c];
                        c = c + 1;
                    }
                }
            }
        }
    }
    return c;
}

// Expands the triangle-ordered layout into the full square in plain order:
// entries (j, i) and (i, j) both take the stored entry (max, min). The flag
// selects the row-order index of the layout (as written by the rowwise move
// above), else the column-order index.
void from_triangle_layout(in_i32<"afeidxs"> afeidxs, std::int32_t s, std::int64_t d0, std::int64_t d1,
                          std::int64_t d2, std::int64_t d3, std::int64_t d4, out_i32<"pafeidxs"> pafeidxs,
                          bool rowwise)
{
    if (d0 <= 0 || d1 <= 0 || d2 <= 0 || d3 <= 0 || d4 <= 0) {
        return;
    }
    std::int32_t e = 0;
    for (std::int64_t t = 0; t < d0; ++t) {
        for (std::int64_t j = 0; j < d1; ++j) {
            for (std::int64_t k = 0; k < d2; ++k) {
                for (std::int64_t i = 0; i < d3; ++i) {
                    const std::int64_t hi = std::max(i, j);
                    const std::int64_t lo = std::min(i, j);
                    const std::int64_t p = rowwise ? rowpos(hi, lo) : colpos(hi, lo, d1);
                    for (std::int64_t q = 0; q < d4; ++q) {
                        pafeidxs[std::int64_t{e} + q] = afeidxs[p + s * ((t * d2 + k) * d4 + q)];
                    }
                    e = static_cast<std::int32_t>(e + d4);
                }
            }
        }
    }
}

// Walks the d0 * d2 * d4 column-ordered triangles from start and sets the
// scale of every off-diagonal element to x. Returns the position after the
// last triangle.
std::int32_t scale_off_diagonal(out_f64<"acon_elm_scale"> acon_elm_scale, in_i32<"aconidxs"> aconidxs,
                                std::int64_t d0, std::int64_t d1, std::int64_t d2, std::int64_t d3,
                                std::int64_t d4, std::int32_t start, double x)
{
    const std::int64_t triangles = d0 * d2 * d4;
    if (triangles <= 0 || d1 <= 0) {
        return start;
    }
    std::int32_t c = start;
    if (d3 <= 1) {
        // No off-diagonal positions: each triangle only advances by d1.
        return static_cast<std::int32_t>(c + triangles * d1);
    }
    // Columns a >= d3 - 1 hold only their diagonal element.
    const std::int64_t with_off_diagonal = std::min(d1, d3 - 1);
    for (std::int64_t tri = 0; tri < triangles; ++tri) {
        for (std::int64_t a = 0; a < with_off_diagonal; ++a) {
            c = c + 1;
            for (std::int64_t u = a + 1; u < d3; ++u) {
                acon_elm_scale[aconidxs[c]] = x;
                c = c + 1;
            }
        }
        c = static_cast<std::int32_t>(c + (d1 - with_off_diagonal));
    }
    return c;
}

// ----- symmetric pairs -------------------------------------------------------------

// dim[entry] *= shape[first] ... shape[end-1] (32-bit).
void fold_extents(const out_i32<"dim">& dim, std::int64_t entry, const in_i32<"shape">& shape, std::int64_t first,
                  std::int64_t end)
{
    if (first >= end) {
        return;
    }
    dim[entry] = product_range(dim[entry], shape, first, end);
}

void fold_before(std::int32_t b, out_i32<"dim"> dim, in_i32<"shape"> shape)
{
    fold_extents(dim, 0, shape, 0, b);
}

void fold_between(std::int32_t b, std::int32_t n, out_i32<"dim"> dim, in_i32<"shape"> shape)
{
    fold_extents(dim, 2, shape, std::int64_t{b} + 1, n);
}

void fold_after(std::int32_t b, out_i32<"dim"> dim, std::int32_t n, in_i32<"shape"> shape)
{
    fold_extents(dim, 4, shape, std::int64_t{b} + 1, n);
}

// One native index per unordered pair (a1, a3) of the pair axes, taken from
// nativeidxs[count ...] and written at (a0, a1, a2, a3, a4) and its mirror
// (a0, a3, a2, a1, a4). upper selects a3 >= a1, else a3 <= a1. Returns the
// advanced count.
std::int32_t symmetric_pairs(in_i32<"dim"> dim, std::int32_t count, in_i32<"nativeidxs"> nativeidxs,
                             out_i32<"nidxs"> nidxs, in_i32<"stride"> stride, bool upper)
{
    const std::int32_t d0 = dim[0];
    if (d0 <= 0) {
        return count;
    }
    const std::int32_t d1 = dim[1];
    const std::int32_t d2 = dim[2];
    const std::int32_t d4 = dim[4];
    if (d1 <= 0 || d2 <= 0 || d4 <= 0) {
        return count;
    }
    stride.need(5);
    for (std::int32_t a0 = 0; a0 < d0; ++a0) {
        for (std::int32_t a1 = 0; a1 < d1; ++a1) {
            for (std::int32_t a2 = 0; a2 < d2; ++a2) {
                const std::int32_t lo = upper ? a1 : 0;
                const std::int32_t hi = upper ? d1 - 1 : a1;
                for (std::int32_t a3 = lo; a3 <= hi; ++a3) {
                    for (std::int32_t a4 = 0; a4 < d4; ++a4) {
                        const std::int32_t v = nativeidxs[count];
                        const std::int32_t outer = stride[0] * a0 + stride[2] * a2 + stride[4] * a4;
                        nidxs[outer + stride[1] * a1 + stride[3] * a3] = v;
                        nidxs[outer + stride[1] * a3 + stride[3] * a1] = v;
                        count = count + 1;
                    }
                }
            }
        }
    }
    return count;
}

// ----- transposition and packed triangles -------------------------------------------

// Transposes an R x C variable: densely when sparsity is absent, else by a
// stable counting sort of the stored entries by column, writing their
// positions in the C x R result to sp.
void transpose_two_axes(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"idxs"> idxs,
                        in_i32<"shape"> shape, out_i64<"sp"> sp, in_i64<"sparsity"> sparsity)
{
    shape.need(2);
    const std::int64_t rows = shape[0];
    const std::int64_t cols = shape[1];
    if (!sparsity.present()) {
        if (rows <= 0 || cols <= 0) {
            return;
        }
        basevar_nativeidxs.need(rows * cols);
        idxs.need(rows * cols);
        for (std::int64_t c = 0; c < cols; ++c) {
            for (std::int64_t r = 0; r < rows; ++r) {
                idxs[c * rows + r] = basevar_nativeidxs[r * cols + c];
            }
        }
        return;
    }
    const std::int64_t nnz = sparsity.size();
    if (nnz == 0) {
        return;
    }
    basevar_nativeidxs.need(nnz);
    idxs.need(nnz);
    sp.need(nnz);
    scratch<std::int32_t> cnt(cols + 1, "shape");
    for (std::int64_t k = 0; k < nnz; ++k) {
        const std::int64_t c = remainder(sparsity[k], cols, "shape");
        cnt[1 + c] = cnt[1 + c] + 1;
    }
    for (std::int64_t c = 0; c < cols; ++c) {
        cnt[c + 1] = cnt[c + 1] + cnt[c];
    }
    for (std::int64_t k = 0; k < nnz; ++k) {
        const std::int64_t c = remainder(sparsity[k], cols, "shape");
        const std::int64_t r = quotient(sparsity[k], cols, "shape");
        const std::int32_t w = cnt[c];
        idxs[w] = basevar_nativeidxs[k];
        sp[w] = c * rows + r;
        cnt[c] = w + 1;
    }
}

// The matrix coordinates (r, c) of a stored position f.
struct pair_split {
    std::int64_t rdiv, rmod, cdiv, cmod;

    std::int64_t row(std::int64_t f) const
    {
        return remainder(quotient(f, rdiv, "rdiv"), rmod, "rmod");
    }
    std::int64_t col(std::int64_t f) const
    {
        return remainder(quotient(f, cdiv, "cdiv"), cmod, "cmod");
    }
    bool lower(std::int64_t f) const { return row(f) >= col(f); }
};

// count plus the number of stored elements in the lower triangle.
std::int32_t count_lower(std::int32_t rmod, std::int32_t cmod, std::int32_t count, std::int32_t rdiv,
                         std::int32_t cdiv, in_i64<"sparsity"> sparsity)
{
    const pair_split split{rdiv, rmod, cdiv, cmod};
    for (std::int64_t j = 0; j < sparsity.size(); ++j) {
        count = count + (split.lower(sparsity[j]) ? 1 : 0);
    }
    return count;
}

// Keeps the stored elements in the lower triangle from pos on, numbering the
// pair in packed row order: rsp = t tfac + k kfac + q qfac + rowpos(r, c)
// pfac. Writes the identity of np elements into perm; returns the advanced
// pos.
std::int32_t keep_lower(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t rmod, std::int32_t kmod,
                        std::int32_t cmod, std::int32_t qmod, std::int32_t pos, std::int32_t np,
                        out_i64<"perm"> perm, out_i64<"rnidxs"> rnidxs, std::int32_t tfac, std::int32_t pfac,
                        std::int32_t kfac, std::int32_t qfac, out_i64<"rsp"> rsp, std::int32_t tdiv,
                        std::int32_t rdiv, std::int32_t kdiv, std::int32_t cdiv, std::int32_t qdiv,
                        in_i64<"sparsity"> sparsity)
{
    const pair_split split{rdiv, rmod, cdiv, cmod};
    basevar_nativeidxs.need(sparsity.size());
    for (std::int64_t j = 0; j < sparsity.size(); ++j) {
        const std::int64_t f = sparsity[j];
        const std::int64_t r = split.row(f);
        const std::int64_t c = split.col(f);
        if (r < c) {
            continue;
        }
        const std::int64_t t = quotient<std::int64_t>(f, tdiv, "tdiv");
        const std::int64_t k = remainder<std::int64_t>(quotient<std::int64_t>(f, kdiv, "kdiv"), kmod, "kmod");
        const std::int64_t q = remainder<std::int64_t>(quotient<std::int64_t>(f, qdiv, "qdiv"), qmod, "qmod");
        rnidxs[pos] = basevar_nativeidxs[j];
        rsp[pos] = t * tfac + k * kfac + q * qfac + rowpos(r, c) * pfac;
        pos = pos + 1;
    }
    perm.need(np);
    for (std::int32_t i = 0; i < np; ++i) {
        perm[i] = i;
    }
    return pos;
}

// The lower triangle of a dense five-axis variable, blocks of d4 entries in
// the order t, rowpos(r, c), k. Returns the advanced pos.
std::int32_t dense_lower(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t d0, std::int32_t d1,
                         std::int32_t d2, std::int32_t d3, std::int32_t d4, std::int32_t pos,
                         out_i64<"nidxs"> nidxs)
{
    if (d0 <= 0 || d1 <= 0 || d2 <= 0 || d4 <= 0) {
        return pos;
    }
    for (std::int64_t t = 0; t < d0; ++t) {
        for (std::int64_t r = 0; r < d1; ++r) {
            for (std::int64_t c = 0; c <= r; ++c) {
                for (std::int64_t k = 0; k < d2; ++k) {
                    const std::int64_t src = (((t * d1 + r) * d2 + k) * d3 + c) * d4;
                    basevar_nativeidxs.need(src, d4);
                    nidxs.need(pos, d4);
                    for (std::int32_t q = 0; q < d4; ++q) {
                        nidxs[std::int64_t{pos} + q] = basevar_nativeidxs[src + q];
                    }
                    pos = pos + d4;
                }
            }
        }
    }
    return pos;
}

// Expands m packed lower triangles (s blocks apart) of order n, blocks of d
// entries, into full squares from pos. Returns the advanced pos.
std::int32_t packed_to_full(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t n, std::int32_t m,
                            std::int32_t s, std::int32_t d, out_i64<"nidxs"> nidxs, std::int32_t pos)
{
    if (m <= 0 || n <= 0 || d <= 0) {
        return pos;
    }
    for (std::int32_t f = 0; f < m; ++f) {
        for (std::int32_t r = 0; r < n; ++r) {
            for (std::int32_t c = 0; c < n; ++c) {
                const std::int32_t hi = std::max(r, c);
                const std::int32_t lo = std::min(r, c);
                const std::int32_t src = f * s + hi * (hi + 1) / 2 + lo;
                for (std::int32_t e = 0; e < d; ++e) {
                    nidxs[std::int64_t{pos} + e] = basevar_nativeidxs[src * d + e];
                }
                pos = pos + d;
            }
        }
    }
    return pos;
}

const kernel_entry table[] = {
    {method<to_triangle_layout>, {88}},
    {method<from_triangle_layout>, {89}},
    {method<scale_off_diagonal>, {87}},
    {method<fold_before>, {265}},
    {method<fold_between>, {266}},
    {method<fold_after>, {267}},
    {method<symmetric_pairs>, {269}},
    {method<transpose_two_axes>, {170}},
    {method<count_lower>, {163}},
    {method<keep_lower>, {164}},
    {method<dense_lower>, {159}},
    {method<packed_to_full>, {151}},
};

}  // namespace

const kernel_family symmetric_map_kernels{table};

}  // namespace fragments
