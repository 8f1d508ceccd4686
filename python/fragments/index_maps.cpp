// Native index maps of multi-dimensional index sets: expansion of packed
// symmetric blocks, scatters of native indices through sparsity patterns,
// boxes cut out of dense and sparse index sets, and axis permutations.
//
// A native index names the model element an entry stands for; these kernels
// copy native indices without interpreting them, except the symmetric
// expansion, which writes their bitwise complement -x - 1. A sparsity pattern
// lists the row-major positions of a sparse set's stored entries, entry k of
// the native-index list belonging to entry k of the pattern. Boxes keep, on
// axis k, the indices first[k] <= i < last[k]; their walks step like an
// odometer whose axis 0 never wraps. Positions that the kernels state as
// 32-bit wrap. Failures: the frame's; positions outside the written array
// raise the index error naming it, zero extents the division error.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- symmetric expansion, scatters and widening ------------------------------------

// Expands packed lower triangles: nativeidxs is consumed in the order h < a,
// i < k, g < b, i <= j < n, t < e, and each value goes, complemented, to the
// position (h, j, g, i, t) and its mirror (h, i, g, j, t) under the strides
// s0 .. s3 (the last axis has stride 1), in 32-bit arithmetic.
void expand_symmetric(std::int32_t a, std::int32_t n, std::int32_t b, std::int32_t k, std::int32_t e,
                      in_i64<"nativeidxs"> nativeidxs, out_i64<"residxs"> residxs, std::int32_t s0,
                      std::int32_t s1, std::int32_t s2, std::int32_t s3)
{
    const std::int32_t columns = std::min(k, n);
    if (a <= 0 || columns <= 0 || b <= 0 || e <= 0) {
        return;
    }
    std::int64_t next = 0;
    for (std::int32_t h = 0; h < a; ++h) {
        for (std::int32_t i = 0; i < columns; ++i) {
            for (std::int32_t g = 0; g < b; ++g) {
                for (std::int32_t j = i; j < n; ++j) {
                    for (std::int32_t t = 0; t < e; ++t) {
                        const std::int64_t v = ~nativeidxs[next++];
                        residxs[h * s0 + j * s1 + g * s2 + i * s3 + t] = v;
                        residxs[h * s0 + i * s1 + g * s2 + j * s3 + t] = v;
                    }
                }
            }
        }
    }
}

// idxs[sparsity[k]] = basevar_nativeidxs[k] for k < count; a later entry at
// the same position wins.
template <class Sparsity>
void scatter_pattern(const in_i64<"basevar_nativeidxs">& basevar_nativeidxs, const out_i64<"idxs">& idxs,
                     const Sparsity& sparsity, std::int64_t count)
{
    basevar_nativeidxs.need(count);
    sparsity.need(count);
    for (std::int64_t k = 0; k < count; ++k) {
        idxs[sparsity[k]] = basevar_nativeidxs[k];
    }
}

void scatter_by_pattern(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"idxs"> idxs,
                        in_i64<"sparsity"> sparsity)
{
    scatter_pattern(basevar_nativeidxs, idxs, sparsity, sparsity.size());
}

void scatter_by_natives(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"idxs"> idxs,
                        in_i64<"sparsity"> sparsity)
{
    scatter_pattern(basevar_nativeidxs, idxs, sparsity, basevar_nativeidxs.size());
}

// nindex[m + sparsity[k]] = basevar_nativeidxs[k] for every entry of sparsity.
void scatter_at_offset(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"nindex"> nindex,
                       std::int32_t m, in_i64<"sparsity"> sparsity)
{
    const std::int64_t count = sparsity.size();
    basevar_nativeidxs.need(count);
    for (std::int64_t k = 0; k < count; ++k) {
        nindex[m + sparsity[k]] = basevar_nativeidxs[k];
    }
}

// nindex[m + k] = 0 for k < n.
void clear_run(std::int32_t n, out_i64<"nindex"> nindex, std::int32_t m)
{
    nindex.need(m, n);
    for (std::int32_t k = 0; k < n; ++k) {
        nindex[std::int64_t{m} + k] = 0;
    }
}

// r[k] = nativeidxs[k], widened with its sign.
void widen(in_i32<"nativeidxs"> nativeidxs, out_i64<"r"> r)
{
    r.need(nativeidxs.size());
    for (std::int64_t k = 0; k < nativeidxs.size(); ++k) {
        r[k] = nativeidxs[k];
    }
}

// ----- boxes ------------------------------------------------------------------------------

// Walks the box first <= index < last of a shape of nd axes in row-major
// order and writes out[i] = source[position of the i-th element] for i < m.
// Positions are 32-bit. Axis 0 never wraps: a walk longer than the box goes
// on into the rows after it. The three walk buffers are named after the
// count of axes, so a count below 1 raises the index error naming it.
template <class Source, class Out, class First, class Last>
void gather_box(const Source& source, const First& first, const Last& last, std::int32_t nd,
                const in_i32<"shape">& shape, const Out& out, std::int32_t m, const char* nd_name)
{
    first.need(nd);
    last.need(nd);
    shape.need(1, nd - 1);
    out.need(m);
    scratch<std::int32_t> span(nd, nd_name);
    scratch<std::int32_t> partial(nd, nd_name);
    scratch<std::int32_t> digit(nd, nd_name);
    const std::int32_t q = nd - 1;
    span[q] = 1;
    for (std::int32_t k = q; k >= 1; --k) {
        span[k - 1] = span[k] * shape[k];
    }
    std::int32_t base = 0;
    for (std::int32_t k = 0; k < nd; ++k) {
        base = base + first[k] * span[k];
    }
    for (std::int32_t k = 0; k < nd; ++k) {
        partial[k] = base;
        digit[k] = first[k];
    }
    for (std::int32_t i = 0; i < m; ++i) {
        out[i] = source[partial[q]];
        digit[q] = digit[q] + 1;
        partial[q] = partial[q] + span[q];
        std::int32_t t = q;
        while (t > 0 && digit[t] >= last[t]) {
            digit[t] = first[t];
            --t;
            digit[t] = digit[t] + 1;
            partial[t] = partial[t] + span[t];
        }
        for (std::int32_t u = t + 1; u <= q; ++u) {
            partial[u] = partial[t];
        }
    }
}

void dense_box(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, in_i32<"first"> first, in_i32<"last"> last,
               std::int32_t nd, in_i32<"shape"> shape, out_i64<"sliceidxs"> sliceidxs, std::int32_t n)
{
    gather_box(basevar_nativeidxs, first, last, nd, shape, sliceidxs, n, "nd");
}

void gather_box_slice(in_i32<"con_nativeidxs"> con_nativeidxs, in_i32<"firsta"> firsta,
                      in_i32<"lasta"> lasta, std::int32_t n, in_i32<"shape"> shape,
                      out_i32<"sliceidxs"> sliceidxs, std::int32_t m)
{
    gather_box(con_nativeidxs, firsta, lasta, n, shape, sliceidxs, m, "n");
}

std::int32_t box_count(in_i32<"firsta"> firsta, in_i32<"lasta"> lasta, std::int32_t n, std::int32_t factor)
{
    return box_product(factor, firsta, lasta, n);
}

// The multi-index of the stored position u in key (key[0] unreduced), and
// whether it lies inside the box; the test stops at the first axis outside.
bool decompose_inside(std::int64_t u, const out_i32<"key">& key, const in_i32<"first">& first,
                      const in_i32<"last">& last, std::int32_t nd, const in_i32<"shape">& shape)
{
    for (std::int32_t j = nd - 1; j >= 1; --j) {
        const std::int64_t e = shape[j];
        key[j] = static_cast<std::int32_t>(remainder(u, e, "shape"));
        u = quotient(u, e, "shape");
    }
    key[0] = static_cast<std::int32_t>(u);
    for (std::int32_t j = 0; j < nd; ++j) {
        if (key[j] < first[j] || key[j] >= last[j]) {
            return false;
        }
    }
    return true;
}

void check_box_arguments(const out_i32<"key">& key, const in_i32<"first">& first, const in_i32<"last">& last,
                         std::int32_t nd, const in_i32<"shape">& shape)
{
    key.need(nd);
    first.need(nd);
    last.need(nd);
    shape.need(1, nd - 1);
    if (nd < 1) {
        fail(fault::index, "nd");
    }
}

// count plus the number of stored elements inside the box.
std::int32_t count_in_box(in_i32<"first"> first, out_i32<"key"> key, in_i32<"last"> last, std::int32_t nd,
                          std::int32_t count, in_i32<"shape"> shape, in_i64<"sparsity"> sparsity)
{
    if (sparsity.size() == 0) {
        return count;
    }
    check_box_arguments(key, first, last, nd, shape);
    for (std::int64_t k = 0; k < sparsity.size(); ++k) {
        count = count + (decompose_inside(sparsity[k], key, first, last, nd, shape) ? 1 : 0);
    }
    return count;
}

// Lists the stored elements inside the box from pos on: their native
// indices into idxs and their row-major positions in sliceshape (relative to
// first) into sp. Returns the advanced pos.
std::int32_t list_in_box(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, in_i32<"first"> first, std::int32_t pos,
                         out_i64<"idxs"> idxs, out_i32<"key"> key, in_i32<"last"> last, std::int32_t nd,
                         in_i32<"shape"> shape, in_i32<"sliceshape"> sliceshape, out_i64<"sp"> sp,
                         in_i64<"sparsity"> sparsity)
{
    const std::int64_t nnz = sparsity.size();
    if (nnz == 0) {
        return pos;
    }
    check_box_arguments(key, first, last, nd, shape);
    sliceshape.need(nd);
    basevar_nativeidxs.need(nnz);
    for (std::int64_t k = 0; k < nnz; ++k) {
        if (!decompose_inside(sparsity[k], key, first, last, nd, shape)) {
            continue;
        }
        std::int32_t a = 0;
        for (std::int32_t j = 0; j < nd; ++j) {
            a = a * sliceshape[j] + key[j] - first[j];
        }
        idxs[pos] = basevar_nativeidxs[k];
        sp[pos] = a;
        pos = pos + 1;
    }
    return pos;
}

// ----- axis permutations ------------------------------------------------------------------

// curperm[k] = k for k < n.
template <class Perm>
void identity(Perm perm, std::int32_t n)
{
    perm.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        perm[k] = k;
    }
}

// Row-major strides of the permuted shape: pstrides[k-1] =
// shape[perm[k]] * pstrides[k], 64-bit, for k = nd-1 down to 1.
void permuted_strides(std::int32_t nd, in_i32<"perm"> perm, out_i64<"pstrides"> pstrides, in_i32<"shape"> shape)
{
    if (nd < 2) {
        return;
    }
    perm.need(1, nd - 1);
    pstrides.need(nd);
    for (std::int32_t k = nd - 1; k >= 1; --k) {
        pstrides[k - 1] = shape[perm[k]] * pstrides[k];
    }
}

// Calls emit(i, P(i)) for the row-major element numbers i < n of shape, P(i)
// being the element's position in the permuted array (32-bit).
template <class Emit>
void for_each_permuted(std::int32_t nd, std::int32_t n, const in_i32<"perm">& perm,
                       const in_i64<"pstrides">& pstrides, const in_i32<"shape">& shape, Emit emit)
{
    if (n <= 0) {
        return;
    }
    perm.need(nd);
    pstrides.need(nd);
    shape.need(nd);
    scratch<std::int32_t> c(nd, "perm");
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t r = i;
        for (std::int32_t k = nd - 1; k >= 0; --k) {
            c[k] = remainder(r, shape[k], "shape");
            r = quotient(r, shape[k], "shape");
        }
        std::int32_t p = 0;
        for (std::int32_t k = 0; k < nd; ++k) {
            p = p + c[perm[k]] * static_cast<std::int32_t>(pstrides[k]);
        }
        emit(i, p);
    }
}

void permuted_positions(std::int32_t nd, std::int32_t n, in_i32<"perm"> perm, in_i64<"pstrides"> pstrides,
                        out_i64<"ressp"> ressp, in_i32<"shape"> shape)
{
    ressp.need(n);
    for_each_permuted(nd, n, perm, pstrides, shape, [&](std::int32_t i, std::int32_t p) { ressp[i] = p; });
}

void permuted_scatter(in_i64<"nativeidxs"> nativeidxs, std::int32_t nd, std::int32_t n, in_i32<"perm"> perm,
                      in_i64<"pstrides"> pstrides, out_i64<"residxs"> residxs, in_i32<"shape"> shape)
{
    nativeidxs.need(n);
    for_each_permuted(nd, n, perm, pstrides, shape,
                      [&](std::int32_t i, std::int32_t p) { residxs[p] = nativeidxs[i]; });
}

const kernel_entry table[] = {
    {method<expand_symmetric>, {201}},
    {method<scatter_by_pattern>, {196, 195}},
    {method<scatter_by_natives>, {194}},
    {method<scatter_at_offset>, {192}},
    {method<clear_run>, {191}},
    {method<widen>, {203, 202, 197}},
    {method<dense_box>, {187}},
    {method<list_in_box>, {186}},
    {method<count_in_box>, {185}},
    {method<box_count>, {261}},
    {method<gather_box_slice>, {262}},
    {method<identity<out_i32<"curperm">>>, {239, 221, 66, 53}},
    {method<permuted_strides>, {207}},
    {method<permuted_positions>, {209}},
    {method<permuted_scatter>, {208}},
};

}  // namespace

const kernel_family index_map_kernels{table};

}  // namespace fragments
