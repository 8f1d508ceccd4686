// Counting sorts and merges: pointer arrays of sparse matrices built by
// counting, triplets ordered by column and then by row, row-wise matrices
// transposed, sorted runs merged, duplicate (row, column) runs counted and
// summed, element orders sorted by one axis coordinate, blocks placed along
// an axis, grouping and transposition permutations, and parameter scatters.
//
// Each kernel is one pass of a sort that the caller strings together over
// arrays it keeps: clear, count (at bucket + 1, or row + 2 for the matrix
// pointer arrays), running sums, place (taking a bucket's next position and
// advancing it). Every sort is stable. The coordinate of a row-major position
// x along an axis of extent e and stride s is (x quot s) rem e, truncating.
// Failures: the frame's; buckets, positions and entry numbers outside their
// arrays raise the index error naming the array, zero divisors the division
// error naming the divisor.
#include "families.h"

namespace fragments {
namespace {

// ----- sparse pointer arrays and transposition ------------------------------------------

// ptr[index[e] + 2] += 1 for the first n entries.
template <class Ptr, class Index>
void count_at_plus_two(const Ptr& ptr, std::int64_t n, const Index& index)
{
    index.need(n);
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t b = std::int64_t{index[e]} + 2;
        ptr[b] = ptr[b] + 1;
    }
}

void count_rows(std::int64_t n, out_i64<"rptrb"> rptrb, in_i32<"subi"> subi)
{
    count_at_plus_two(rptrb, n, subi);
}

void count_columns(out_i64<"cptrb"> cptrb, std::int64_t n, in_i32<"subj"> subj)
{
    count_at_plus_two(cptrb, n, subj);
}

void count_columns_and_rows(out_i64<"cptrb"> cptrb, std::int64_t n, out_i64<"rptrb"> rptrb, in_i32<"subi"> subi,
                            in_i32<"subj"> subj)
{
    subi.need(n);
    subj.need(n);
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t c = std::int64_t{subj[e]} + 2;
        cptrb[c] = cptrb[c] + 1;
        const std::int64_t r = std::int64_t{subi[e]} + 2;
        rptrb[r] = rptrb[r] + 1;
    }
}

// Running sums over elements 2 .. m: element k += element k - 1.
template <class Ptr>
void prefix_from_two(const Ptr& ptr, std::int32_t m)
{
    if (m < 2) {
        return;
    }
    ptr.need(std::int64_t{m} + 1);
    for (std::int64_t k = 2; k <= m; ++k) {
        ptr[k] = ptr[k] + ptr[k - 1];
    }
}

void prefix_rows(std::int32_t m, out_i64<"rptrb"> rptrb)
{
    prefix_from_two(rptrb, m);
}

void prefix_columns(out_i64<"cptrb"> cptrb, std::int32_t m)
{
    prefix_from_two(cptrb, m);
}

// Entries into column order: cols[cptrb[c + 1]++] = e. The count is the low
// 32 bits of n.
void entries_by_column(out_i32<"cols"> cols, out_i64<"cptrb"> cptrb, std::int64_t n, in_i32<"subj"> subj)
{
    const auto count = static_cast<std::int32_t>(n);
    subj.need(count);
    for (std::int32_t e = 0; e < count; ++e) {
        const std::int64_t c = std::int64_t{subj[e]} + 1;
        const std::int64_t q = cptrb[c];
        cols[q] = e;
        cptrb[c] = q + 1;
    }
}

// Column order into row order: the entries of columns 0 .. m-1, in order,
// go to rows[rptrb[r + 1]++].
void columns_to_rows(in_i32<"cols"> cols, in_i64<"cptrb"> cptrb, std::int32_t m, out_i32<"rows"> rows,
                     out_i64<"rptrb"> rptrb, in_i32<"subi"> subi)
{
    if (m <= 0) {
        return;
    }
    cptrb.need(std::int64_t{m} + 1);
    for (std::int32_t j = 0; j < m; ++j) {
        for (std::int64_t q = cptrb[j]; q < cptrb[j + 1]; ++q) {
            const std::int32_t e = cols[q];
            const std::int64_t r = std::int64_t{subi[e]} + 1;
            const std::int64_t w = rptrb[r];
            rows[w] = e;
            rptrb[r] = w + 1;
        }
    }
}

// Transposes the row-wise matrix of m rows into column order; cptrb[c] is
// column c's insertion cursor, one past the column's last entry on return.
template <class SubI, class SubJ>
void transpose_by_cursor(out_i64<"cptrb"> cptrb, std::int32_t m, in_i64<"rptrb"> rptrb, in_i32<"subj"> subj,
                         SubI tsubi, SubJ tsubj, out_f64<"tval"> tval, in_f64<"val"> val)
{
    if (m <= 0) {
        return;
    }
    rptrb.need(std::int64_t{m} + 1);
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int64_t k = rptrb[i]; k < rptrb[i + 1]; ++k) {
            const std::int32_t c = subj[k];
            const std::int64_t q = cptrb[c];
            tsubi[q] = i;
            tsubj[q] = c;
            tval[q] = val[k];
            cptrb[c] = q + 1;
        }
    }
}

// ----- merges and duplicate triplets -----------------------------------------------------

// Merges the runs src[lo .. mid-1] and src[mid .. hi-1], each sorted by
// vals[item], into tgt from lo; on equal keys the second run goes first.
void merge_runs(std::int32_t lo, std::int32_t mid, std::int32_t hi, in_i32<"src"> src, out_i32<"tgt"> tgt,
                in_i32<"vals"> vals)
{
    std::int64_t l = lo;
    std::int64_t k = mid;
    std::int64_t j = lo;
    if (lo < mid && mid < hi) {
        while (l < mid && k < hi) {
            if (vals[src[l]] < vals[src[k]]) {
                tgt[j++] = src[l++];
            } else {
                tgt[j++] = src[k++];
            }
        }
    }
    while (l < mid) {
        tgt[j++] = src[l++];
    }
    while (k < hi) {
        tgt[j++] = src[k++];
    }
}

// Whether entries a and b of the triplet list have the same row and column.
bool same_pair(const in_i32<"subi">& subi, const in_i32<"subj">& subj, std::int64_t a, std::int64_t b)
{
    return subi[a] == subi[b] && subj[a] == subj[b];
}

// count plus the number of neighbours in the walk order rows whose (row,
// column) pairs differ.
std::int32_t count_distinct_pairs(std::int64_t n, std::int32_t count, in_i32<"rows"> rows, in_i32<"subi"> subi,
                                  in_i32<"subj"> subj)
{
    rows.need(n);
    for (std::int64_t t = 1; t < n; ++t) {
        count = count + (same_pair(subi, subj, rows[t - 1], rows[t]) ? 0 : 1);
    }
    return count;
}

// Walks rows from its second entry, summing each entry into the output entry
// count - 1 when their pairs agree, else appending it; returns the count.
std::int32_t sum_duplicate_pairs(std::int32_t count, std::int64_t n, in_i32<"rows"> rows, in_i32<"subi"> subi,
                                 in_i32<"subj"> subj, out_i32<"tsubi"> tsubi, out_i32<"tsubj"> tsubj,
                                 out_f64<"tval"> tval, in_f64<"val"> val)
{
    rows.need(n);
    for (std::int64_t t = 1; t < n; ++t) {
        const std::int32_t e = rows[t];
        const std::int64_t last = std::int64_t{count} - 1;
        if (tsubi[last] == subi[e] && tsubj[last] == subj[e]) {
            tval[last] = tval[last] + val[e];
        } else {
            tsubi[count] = subi[e];
            tsubj[count] = subj[e];
            tval[count] = val[e];
            count = count + 1;
        }
    }
    return count;
}

// ----- sorts by an axis coordinate ----------------------------------------------------------

// (x quot stride) rem extent, both divisors named for their errors.
template <class Extent, class Stride>
std::int64_t coordinate(std::int64_t x, const Stride& stride, const Extent& extent, std::int64_t axis)
{
    return remainder<std::int64_t>(quotient<std::int64_t>(x, stride[axis], Stride::name), extent[axis],
                                   Extent::name);
}

// ptr[0 .. m] = 0.
template <class Ptr>
void clear_buckets(const Ptr& ptr, std::int64_t m)
{
    if (m < 0) {
        return;
    }
    ptr.need(m + 1);
    for (std::int64_t k = 0; k <= m; ++k) {
        ptr[k] = 0;
    }
}

void clear_axis_buckets(std::int32_t j, out_i32<"ptr"> ptr, in_i32<"rshape", required> rshape)
{
    clear_buckets(ptr, rshape[j]);
}

void clear_counters(std::int32_t m, out_i32<"ptr"> ptr)
{
    clear_buckets(ptr, m);
}

// ptr[coordinate of sp[i] + 1] += 1 for i < n.
template <class Extent, class Stride, class Positions>
void count_coordinates(std::int32_t axis, const out_i32<"ptr">& ptr, std::int32_t n, const Extent& extent,
                       const Positions& sp, const Stride& stride)
{
    sp.need(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int64_t b = coordinate(sp[i], stride, extent, axis) + 1;
        ptr[b] = ptr[b] + 1;
    }
}

void count_axis(std::int32_t j, out_i32<"ptr"> ptr, std::int32_t n, in_i32<"rshape"> rshape, in_i64<"rsp"> rsp,
                in_i64<"s"> s)
{
    count_coordinates(j, ptr, n, rshape, rsp, s);
}

void count_by_coordinate(std::int32_t k, out_i32<"ptr"> ptr, std::int32_t n, in_i32<"rshape"> rshape,
                         in_i64<"rstrides"> rstrides, in_i64<"sp"> sp)
{
    count_coordinates(k, ptr, n, rshape, sp, rstrides);
}

// Bucket starts: ptr[t] += ptr[t - 1] for t = 1 .. rshape[j].
void prefix_axis(std::int32_t j, out_i32<"ptr"> ptr, in_i32<"rshape", required> rshape)
{
    const std::int32_t e = rshape[j];
    if (e <= 0) {
        return;
    }
    ptr.need(std::int64_t{e} + 1);
    for (std::int64_t t = 1; t <= e; ++t) {
        ptr[t] = ptr[t] + ptr[t - 1];
    }
}

// Places the elements listed in from into to by their coordinate:
// to[ptr[c]++] = d.
template <class From, class To, class Extent, class Stride, class Positions>
void place_by_coordinate(const From& from, std::int32_t axis, const out_i32<"ptr">& ptr, std::int32_t count,
                         const Extent& extent, const Positions& sp, const Stride& stride, const To& to)
{
    from.need(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t d = from[i];
        const std::int64_t c = coordinate(sp[d], stride, extent, axis);
        const std::int32_t w = ptr[c];
        to[w] = d;
        ptr[c] = w + 1;
    }
}

void place_axis(in_i32<"curperm"> curperm, std::int32_t j, out_i32<"ptr"> ptr, std::int32_t count,
                in_i32<"rshape"> rshape, in_i64<"rsp"> rsp, in_i64<"s"> s, out_i32<"tgtperm"> tgtperm)
{
    place_by_coordinate(curperm, j, ptr, count, rshape, rsp, s, tgtperm);
}

void distribute_by_coordinate(std::int32_t k, in_i32<"perm"> perm, out_i32<"perm2"> perm2, out_i32<"ptr"> ptr,
                              std::int32_t n, in_i32<"rshape"> rshape, in_i64<"rstrides"> rstrides, in_i64<"sp"> sp)
{
    place_by_coordinate(perm, k, ptr, n, rshape, sp, rstrides, perm2);
}

// perm[j] = j for j < n.
void identity_perm(out_i32<"perm"> perm, std::int32_t n)
{
    perm.need(n);
    for (std::int32_t j = 0; j < n; ++j) {
        perm[j] = j;
    }
}

// Places a block along an axis. mode != 0: every position's coordinate
// along the axis (l positions per step, block extent f = dimsizes[k], set
// extent g) rises by total; returns total + f. mode 0: the positions of a
// flattened block shift by total; returns total + itemsizes[k].
std::int64_t place_block(std::int32_t mode, std::int64_t l, std::int32_t g, in_i32<"dimsizes"> dimsizes,
                         std::int32_t k, in_i64<"itemsizes"> itemsizes, std::int32_t c, std::int32_t off,
                         std::int64_t total, out_i64<"sp"> sp)
{
    sp.need(off, c);
    if (mode == 0) {
        for (std::int32_t j = 0; j < c; ++j) {
            sp[std::int64_t{off} + j] = sp[std::int64_t{off} + j] + total;
        }
        return total + itemsizes[k];
    }
    const std::int64_t f = dimsizes[k];
    for (std::int32_t j = 0; j < c; ++j) {
        const std::int64_t x = sp[std::int64_t{off} + j];
        const std::int64_t outer = quotient(x, l * f, f == 0 ? "dimsizes" : "l");
        const std::int64_t along = remainder(quotient(x, l, "l"), f, "dimsizes");
        sp[std::int64_t{off} + j] = l * (outer * g + along + total) + remainder(x, l, "l");
    }
    return total + f;
}

// ----- grouping and transposition permutations, parameter gathers ---------------------------

// Stably groups perm[0 .. nv-1] by the group of its key val[perm[k]]: a key
// at (t, j, i) of the (d0, d1, d2) block falls in group t * d2 + i. ptrb
// ends as the groups' ends (ptrb[h] = nv for h = d0 * d2 groups).
void group_by_key(std::int32_t d0, std::int32_t d1, std::int32_t d2, out_i64<"perm"> perm, out_i64<"ptrb"> ptrb,
                  in_i64<"val"> val)
{
    const std::int64_t nv = val.size();
    const std::int32_t h = d0 * d2;
    const std::int64_t block = std::int64_t{d1} * d2;
    const auto group = [&](std::int64_t key) {
        const std::int64_t i = remainder<std::int64_t>(key, d2, "d2");
        return quotient(key, block, "d1") * d2 + i;
    };
    clear_buckets(ptrb, h);
    perm.need(nv);
    for (std::int64_t k = 0; k < nv; ++k) {
        const std::int64_t b = group(val[perm[k]]) + 1;
        ptrb[b] = ptrb[b] + 1;
    }
    for (std::int64_t i = 1; i <= h; ++i) {
        ptrb[i] = ptrb[i] + ptrb[i - 1];
    }
    scratch<std::int64_t> copy(perm.size(), "perm");
    for (std::int64_t k = 0; k < perm.size(); ++k) {
        copy[k] = perm[k];
    }
    for (std::int64_t k = 0; k < nv; ++k) {
        const std::int64_t v = copy[k];
        const std::int64_t b = group(val[v]);
        const std::int64_t w = ptrb[b];
        perm[w] = v;
        ptrb[b] = w + 1;
    }
}

// perm[(i d1 + k) d2 + j] = start + (i d2 + j) d1 + k: the numbering that
// swaps the last two axes of a (d0, d1, d2) block; then g[perm[t]] =
// ofs[t] for t < n when ofs is given. Returns start + d0 d1 d2.
std::int32_t transposition_numbering(std::int32_t d1, std::int32_t d0, std::int32_t d2, std::int32_t n,
                                     out_f64<"g"> g, std::int32_t start, in_f64<"ofs"> ofs, out_i32<"perm"> perm)
{
    std::int32_t c = start;
    if (d0 > 0 && d1 > 0 && d2 > 0) {
        perm.need(std::int64_t{d0} * d1 * d2);
        for (std::int32_t i = 0; i < d0; ++i) {
            for (std::int32_t j = 0; j < d2; ++j) {
                for (std::int32_t k = 0; k < d1; ++k) {
                    perm[(std::int64_t{i} * d1 + k) * d2 + j] = c;
                    c = c + 1;
                }
            }
        }
    }
    if (ofs.present()) {
        ofs.need(n);
        for (std::int32_t t = 0; t < n; ++t) {
            g[perm[t]] = ofs[t];
        }
    }
    return c;
}

// param_value[idxs[k]] = vals[k] for every entry of idxs.
void scatter_parameters(in_i32<"idxs"> idxs, out_f64<"param_value"> param_value, in_f64<"vals"> vals)
{
    vals.need(idxs.size());
    for (std::int64_t k = 0; k < idxs.size(); ++k) {
        param_value[idxs[k]] = vals[k];
    }
}

// res[k] = param_value[idxs[k]] for every entry of idxs.
void gather_parameters(in_i32<"idxs"> idxs, in_f64<"param_value"> param_value, out_f64<"res"> res)
{
    res.need(idxs.size());
    for (std::int64_t k = 0; k < idxs.size(); ++k) {
        res[k] = param_value[idxs[k]];
    }
}

const kernel_entry table[] = {
    {method<count_rows>, {124}},
    {method<count_columns>, {121}},
    {method<count_columns_and_rows>, {117, 113}},
    {method<prefix_rows>, {125, 118, 114}},
    {method<prefix_columns>, {122, 119, 115}},
    {method<entries_by_column>, {123}},
    {method<columns_to_rows>, {126}},
    {method<transpose_by_cursor<out_i32<"tsubi">, out_i32<"tsubj">>>, {120}},
    {method<transpose_by_cursor<out_i64<"tsubi">, out_i64<"tsubj">>>, {116}},
    {method<merge_runs>, {129}},
    {method<count_distinct_pairs>, {127}},
    {method<sum_duplicate_pairs>, {128}},
    {method<clear_axis_buckets>, {243, 222}},
    {method<count_axis>, {244, 223}},
    {method<prefix_axis>, {245, 224}},
    {method<place_axis>, {246, 225}},
    {method<clear_counters>, {305}},
    {method<identity_perm>, {304}},
    {method<count_by_coordinate>, {306}},
    {method<distribute_by_coordinate>, {308}},
    {method<place_block>, {301}},
    {method<group_by_key>, {103}},
    {method<transposition_numbering>, {96}},
    {method<scatter_parameters>, {102}},
    {method<gather_parameters>, {101}},
};

}  // namespace

const kernel_family sparse_sort_kernels{table};

}  // namespace fragments
