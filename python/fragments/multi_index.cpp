// Multi-indices and multi-index tables: offsets through per-axis strides,
// native indices along progressions and table rows, tables built from index
// vectors, table rows turned into linear positions (plainly, permuted, or
// range-checked), a stable counting pass over one axis, blocks with their
// last two axes swapped, odometer steps through boxes and shapes, bisection
// in sorted arrays, fills, and range extrema.
//
// A multi-index table is a 2-D int32 array, one row per element and one
// column per axis, read through both strides. The linear position of a row
// is the sum of entry times stride over the axes, widened to 64 bits.
// Failures: the frame's; positions outside an array raise the index error
// naming it.
#include "families.h"

namespace fragments {
namespace {

// ----- offsets, progressions and tables --------------------------------------------------

// base + sum of factors[k] * strides[k] for k < count, 64-bit.
template <class Factors>
std::int64_t strided_offset(std::int64_t base, const Factors& factors, const in_i64<"strides">& strides,
                            std::int64_t count)
{
    factors.need(count);
    strides.need(count);
    for (std::int64_t k = 0; k < count; ++k) {
        base = base + factors[k] * strides[k];
    }
    return base;
}

std::int64_t step_offset(in_i32<"step"> step, std::int64_t base, in_i64<"strides"> strides)
{
    return strided_offset(base, step, strides, step.size());
}

// The axes counted by step; its values are not read.
std::int64_t first_offset(in_i32<"firstidx"> firstidx, std::int64_t base, in_i32<"step"> step,
                          in_i64<"strides"> strides)
{
    return strided_offset(base, firstidx, strides, step.size());
}

// residxs[i] = basevar_nativeidxs[origin + i * stepsize] for i < n.
void gather_progression(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t n, out_i64<"residxs"> residxs,
                        std::int64_t origin, std::int64_t stepsize)
{
    residxs.need(n);
    for (std::int32_t i = 0; i < n; ++i) {
        residxs[i] = basevar_nativeidxs[origin + i * stepsize];
    }
}

// The linear position of row r of a table over its first m axes.
template <class Table, class Strides>
std::int64_t row_position(const Table& table, std::int64_t r, std::int64_t m, const Strides& strides)
{
    std::int64_t p = 0;
    for (std::int64_t c = 0; c < m; ++c) {
        p = p + std::int64_t{table(r, c)} * strides[c];
    }
    return p;
}

// idxs[r] = basevar_nativeidxs[position of row r] for every row of midxs.
void gather_table_rows(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"idxs"> idxs,
                       in_i32_2d<"midxs"> midxs, std::int32_t nd, in_i64<"strides"> strides)
{
    const std::int64_t rows = midxs.rows();
    if (rows <= 0) {
        return;
    }
    idxs.need(rows);
    midxs.need(rows, nd);
    strides.need(nd);
    for (std::int64_t r = 0; r < rows; ++r) {
        idxs[r] = basevar_nativeidxs[row_position(midxs, r, nd, strides)];
    }
}

// midxs[k, c] = column c's vector at k, for k below the length of the first.
template <class... Columns>
void table_from_columns(const out_i32_2d<"midxs">& midxs, const in_i32<"i0">& i0, const Columns&... columns)
{
    const std::int64_t n = i0.size();
    if (n <= 0) {
        return;
    }
    (columns.need(n), ...);
    midxs.need(n, 1 + sizeof...(Columns));
    for (std::int64_t k = 0; k < n; ++k) {
        std::int64_t c = 0;
        midxs(k, c++) = i0[k];
        ((midxs(k, c++) = columns[k]), ...);
    }
}

void table_of_two(in_i32<"i0"> i0, in_i32<"i1"> i1, out_i32_2d<"midxs"> midxs)
{
    table_from_columns(midxs, i0, i1);
}

void table_of_three(in_i32<"i0"> i0, in_i32<"i1"> i1, in_i32<"i2"> i2, out_i32_2d<"midxs"> midxs)
{
    table_from_columns(midxs, i0, i1, i2);
}

// index into row 0 of midx: element k lies k column strides from the start.
// Past the last column that place is an element of the first column when
// the row stride divides it (a one-column table of as many rows).
void table_row_of_index(in_i32<"index"> index, out_i32_2d<"midx"> midx)
{
    for (std::int64_t k = 0; k < index.size(); ++k) {
        std::int64_t r = 0;
        std::int64_t c = k;
        if (k >= midx.cols()) {
            const std::int64_t offset = k * midx.col_stride();
            const Py_ssize_t row = midx.row_stride();
            if (row == 0 || offset % row != 0) {
                fail(fault::index, "midx");
            }
            r = offset / row;
            c = 0;
        }
        midx(r, c) = index[k];
    }
}

// ----- linear positions of table rows ---------------------------------------------------------

void positions_of_rows(std::int32_t m, std::int32_t n, out_i64<"sp"> sp, in_i32_2d<"sparsity"> sparsity,
                       in_i64<"strides"> strides)
{
    if (n <= 0) {
        return;
    }
    sp.need(n);
    if (m > 0) {
        sparsity.need(n, m);
        strides.need(m);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        sp[i] = row_position(sparsity, i, m, strides);
    }
}

// sparsity[i] = position of row curperm[i] over m axes.
void positions_of_permuted_rows(in_i32<"curperm"> curperm, in_i32_2d<"midxs"> midxs, std::int32_t n, std::int32_t m,
                                out_i64<"sparsity"> sparsity, in_i32<"strides"> strides)
{
    if (n <= 0) {
        return;
    }
    sparsity.need(n);
    strides.need(m);
    for (std::int32_t i = 0; i < n; ++i) {
        sparsity[i] = m > 0 ? row_position(midxs, curperm[i], m, strides) : 0;
    }
}

// Positions of rows 0 .. n-1 of sp over all its axes, stopping at the first
// row with an entry outside [0, shape[c]); returns whether such a row was
// found or flag came in true.
bool positions_in_range(bool flag, std::int32_t n, in_i32<"shape"> shape, in_i32_2d<"sp"> sp,
                        out_i64<"sparsity"> sparsity, in_i32<"strides"> strides)
{
    const std::int64_t m = sp.cols();
    if (flag || n <= 0) {
        return flag;
    }
    if (m > 0) {
        shape.need(m);
        strides.need(m);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int64_t c = 0; c < m; ++c) {
            const std::int32_t x = sp(i, c);
            if (x < 0 || x >= shape[c]) {
                return true;
            }
        }
        sparsity[i] = row_position(sp, i, m, strides);
    }
    return false;
}

// One stable counting pass of the rows listed in curperm by their entry on
// axis t = b - a - 1 (extent shape[t]): ptr counts, then bucket starts,
// then tgtperm[ptr[v]++] = r.
void sort_rows_by_axis(in_i32<"curperm"> curperm, std::int32_t a, in_i32_2d<"midxs"> midxs, std::int32_t n,
                       std::int32_t b, out_i32<"ptr"> ptr, in_i32<"shape"> shape, out_i32<"tgtperm"> tgtperm)
{
    const std::int32_t t = b - a - 1;
    const std::int32_t h = shape[t];
    if (h >= 0) {
        ptr.need(std::int64_t{h} + 1);
        for (std::int64_t v = 0; v <= h; ++v) {
            ptr[v] = 0;
        }
    }
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t v = std::int64_t{midxs(k, t)} + 1;
        ptr[v] = ptr[v] + 1;
    }
    for (std::int64_t k = 1; k <= h; ++k) {
        ptr[k] = ptr[k] + ptr[k - 1];
    }
    curperm.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t r = curperm[k];
        const std::int32_t v = midxs(r, t);
        const std::int32_t w = ptr[v];
        tgtperm[w] = r;
        ptr[v] = w + 1;
    }
}

// The (d0, d1, d2) block read with its last two axes swapped into permidxs
// from pos; returns the position after it.
std::int32_t swap_last_axes(std::int32_t d1, std::int32_t d0, std::int32_t d2, in_i32<"nativeidxs"> nativeidxs,
                            std::int32_t pos, out_i32<"permidxs"> permidxs)
{
    if (d0 <= 0 || d1 <= 0 || d2 <= 0) {
        return pos;
    }
    const std::int64_t total = std::int64_t{d0} * d1 * d2;
    nativeidxs.need(total);
    permidxs.need(pos, total);
    std::int32_t w = pos;
    for (std::int32_t i = 0; i < d0; ++i) {
        for (std::int32_t j = 0; j < d2; ++j) {
            for (std::int32_t k = 0; k < d1; ++k) {
                permidxs[w] = nativeidxs[(std::int64_t{i} * d1 + k) * d2 + j];
                w = w + 1;
            }
        }
    }
    return w;
}

// ----- steps, searches, fills and extrema ---------------------------------------------------------

// One odometer step of ndidx through the box first <= digit < last; digit
// 0 is never reset, so ndidx[0] >= last[0] marks the box exhausted.
void box_step(in_i32<"first"> first, in_i32<"last"> last, out_i32<"ndidx", required> ndidx)
{
    const std::int64_t n = ndidx.size();
    ndidx[n - 1] = ndidx[n - 1] + 1;
    for (std::int64_t d = n - 1; d > 0 && ndidx[d] >= last[d]; --d) {
        ndidx[d] = first[d];
        ndidx[d - 1] = ndidx[d - 1] + 1;
    }
}

// One step of the reversed multi-index ii through dims, keeping st[t] the
// position of the digits from t on (st[0] the current position).
void shape_step(in_i32<"dims"> dims, out_i32<"ii"> ii, std::int32_t n, out_i64<"st"> st, in_i64<"strides"> strides)
{
    dims.need(n);
    ii.need(n);
    st.need(n);
    strides.need(n);
    ii[0] = ii[0] + 1;
    st[0] = st[0] + strides[n - 1];
    std::int32_t t = 0;
    while (t < n - 1 && ii[t] == dims[n - 1 - t]) {
        ii[t] = 0;
        ii[t + 1] = ii[t + 1] + 1;
        st[t + 1] = st[t + 1] + strides[n - 2 - t];
        ++t;
    }
    for (std::int32_t u = 0; u < t; ++u) {
        st[u] = st[t];
    }
}

// Bisection on an ascending values between positions lo < hi, whose own
// elements are never read. below(v) moves lo up to mid; else hi comes down.
// mid = (lo + hi) / 2 never wraps, so every step narrows the bracket.
template <class Below>
std::tuple<std::int32_t, std::int32_t> bisect(std::int32_t lo, std::int32_t hi, const in_i64<"values">& values,
                                              Below below)
{
    while (std::int64_t{lo} < std::int64_t{hi} - 1) {
        const auto mid = static_cast<std::int32_t>((std::int64_t{lo} + hi) / 2);
        if (below(values[mid])) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return {lo, hi};
}

// Ends with values[lo] < key <= values[hi].
std::tuple<std::int32_t, std::int32_t> bisect_lower(std::int32_t lo, std::int32_t hi, std::int64_t key,
                                                    in_i64<"values"> values)
{
    return bisect(lo, hi, values, [&](std::int64_t v) { return v < key; });
}

// Ends with values[lo] <= key < values[hi].
std::tuple<std::int32_t, std::int32_t> bisect_upper(std::int32_t lo, std::int32_t hi, std::int64_t key,
                                                    in_i64<"values"> values)
{
    return bisect(lo, hi, values, [&](std::int64_t v) { return !(key < v); });
}

// st[k] = v for k < n.
void fill_value(std::int32_t n, out_i64<"st"> st, std::int64_t v)
{
    st.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        st[k] = v;
    }
}

// res = (min, max) of vals1 over the positions idx[b .. e-1] (idx[b] always
// taken), then the same of vals2 into res[2], res[3] when vals2 is given.
template <class Res, class Vals1, class Vals2>
void range_extrema(std::int64_t b, const in_i64<"idx">& idx, std::int64_t e, const Res& res, const Vals1& vals1,
                   const Vals2& vals2)
{
    using value = typename Res::value_type;
    const auto extrema = [&](const auto& vals, std::int64_t at) {
        value low = vals[idx[b]];
        value high = low;
        for (std::int64_t k = b + 1; k < e; ++k) {
            const value v = vals[idx[k]];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        res[at] = low;
        res[at + 1] = high;
    };
    res.need(vals2.present() ? 4 : 2);
    extrema(vals1, 0);
    if (vals2.present()) {
        extrema(vals2, 2);
    }
}

void range_extrema_32(std::int64_t b, in_i64<"idx"> idx, std::int64_t e, out_i32<"res"> res,
                      in_i32<"vals1"> vals1, in_i32<"vals2"> vals2)
{
    range_extrema(b, idx, e, res, vals1, vals2);
}

void range_extrema_64(std::int64_t b, in_i64<"idx"> idx, std::int64_t e, out_i64<"res"> res,
                      in_i64<"vals1"> vals1, in_i64<"vals2"> vals2)
{
    range_extrema(b, idx, e, res, vals1, vals2);
}

const kernel_entry table[] = {
    {method<step_offset>, {182}},
    {method<first_offset>, {181}},
    {method<gather_progression>, {183}},
    {method<gather_table_rows>, {176}},
    {method<table_of_two>, {173}},
    {method<table_of_three>, {172}},
    {method<table_row_of_index>, {171}},
    {method<positions_of_rows>, {44}},
    {method<positions_in_range>, {64, 51}},
    {method<positions_of_permuted_rows>, {68, 55}},
    {method<sort_rows_by_axis>, {67, 54}},
    {method<swap_last_axes>, {59}},
    {method<box_step>, {112}},
    {method<shape_step>, {108}},
    {method<bisect_lower>, {111}},
    {method<bisect_upper>, {110}},
    {method<fill_value>, {109, 107, 106}},
    {method<range_extrema_32>, {105}},
    {method<range_extrema_64>, {104}},
};

}  // namespace

const kernel_family multi_index_kernels{table};

}  // namespace fragments
