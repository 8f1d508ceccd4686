// Index sets: lists of elements of a multi-dimensional array, each carrying
// one int32 value (nidxs); a sparse set also lists its elements' ascending
// int64 linear indices (sp), while element e of a dense set has index e.
//
// Selection keeps the elements inside a box (start and stop per dimension)
// or a linear range, renumbered relative to it, and appends their values to
// rnidxs and, for sparse sets, their relative indices to rsp, from a
// running count; the counting kernels return how many a selection takes.
// The position of an element in nd dimensions is index[i] = (s div
// stride[i]) mod shape[i], kept in the caller's scratch `index`.
//
// The transpose of a sparse m x c set is a counting sort on the column:
// counts per column, running sums into column starts, and the scatter of
// every entry to its slot with the transposed index column * m + row.
#include "families.h"

namespace fragments {
namespace {

// The box and the geometry of the array it cuts.
struct box {
    in_i32<"astart"> astart;
    in_i32<"astop"> astop;
    out_i32<"index"> index;
    in_i32<"shape"> shape;
    in_i64<"stride"> stride;
    std::int32_t nd = 0;

    // Whether the element of linear index s lies in the box; its position
    // is left in `index` (all nd entries, also after one falls outside).
    bool contains(std::int64_t s) const
    {
        bool inside = true;
        for (std::int64_t i = 0; i < nd; ++i) {
            const std::int64_t along = quotient(s, stride[i], "stride");
            const auto v = static_cast<std::int32_t>(remainder<std::int64_t>(along, shape[i], "shape"));
            index[i] = v;
            inside = inside && astart[i] <= v && v < astop[i];
        }
        return inside;
    }

    // The index relative to the box, with the box's strides rstride.
    std::int64_t relative(const in_i64<"rstride">& rstride) const
    {
        std::int64_t r = 0;
        for (std::int64_t i = 0; i < nd; ++i) {
            r += (std::int64_t{index[i]} - astart[i]) * rstride[i];
        }
        return r;
    }

    void need(std::int64_t n) const
    {
        if (n > 0 && nd > 0) {
            astart.need(nd);
            astop.need(nd);
            index.need(nd);
            shape.need(nd);
            stride.need(nd);
        }
    }
};

// count plus the elements of the sparse set inside the box.
std::int32_t count_in_box(in_i32<"astart"> astart, in_i32<"astop"> astop, std::int32_t count, out_i32<"index"> index,
                          std::int32_t nd, in_i32<"nidxs"> nidxs, in_i32<"shape"> shape, in_i64<"sp"> sp,
                          in_i64<"stride"> stride)
{
    const box b{astart, astop, index, shape, stride, nd};
    const std::int64_t n = nidxs.size();
    b.need(n);
    for (std::int64_t e = 0; e < n; ++e) {
        if (nd <= 0 || b.contains(sp[e])) {
            ++count;
        }
    }
    return count;
}

// Appends the sparse set's elements inside the box: their values to rnidxs
// and their relative indices to rsp, from `count`. Returns the new count.
std::int32_t select_in_box(in_i32<"astart"> astart, in_i32<"astop"> astop, out_i32<"index"> index,
                           std::int32_t count, std::int32_t nd, in_i32<"nidxs"> nidxs, out_i32<"rnidxs"> rnidxs,
                           out_i64<"rsp"> rsp, in_i64<"rstride"> rstride, in_i32<"shape"> shape, in_i64<"sp"> sp,
                           in_i64<"stride"> stride)
{
    const box b{astart, astop, index, shape, stride, nd};
    const std::int64_t n = nidxs.size();
    b.need(n);
    if (n > 0 && nd > 0) {
        rstride.need(nd);
    }
    for (std::int64_t e = 0; e < n; ++e) {
        if (nd > 0 && !b.contains(sp[e])) {
            continue;
        }
        rsp[count] = nd > 0 ? b.relative(rstride) : 0;
        rnidxs[count] = nidxs[e];
        ++count;
    }
    return count;
}

// Appends the dense set's elements inside the box (element e has index e):
// their values to rnidxs. Returns the new count.
std::int32_t select_in_box_dense(in_i32<"astart"> astart, in_i32<"astop"> astop, out_i32<"index"> index,
                                 std::int32_t count, std::int32_t nd, in_i32<"nidxs"> nidxs,
                                 out_i32<"rnidxs"> rnidxs, in_i32<"shape"> shape, in_i64<"stride"> stride)
{
    const box b{astart, astop, index, shape, stride, nd};
    const std::int64_t n = nidxs.size();
    b.need(n);
    for (std::int64_t e = 0; e < n; ++e) {
        if (nd <= 0 || b.contains(e)) {
            rnidxs[count] = nidxs[e];
            ++count;
        }
    }
    return count;
}

// count plus the entries of sp in [lo, hi).
std::int32_t count_in_range(std::int32_t count, in_i64<"sp"> sp, std::int32_t lo, std::int32_t hi)
{
    for (std::int64_t k = 0; k < sp.size(); ++k) {
        if (lo <= sp[k] && sp[k] < hi) {
            ++count;
        }
    }
    return count;
}

// Appends the entries of sp in [lo, hi): their values to rnidxs and s - lo
// to rsp, from `count`. Returns the new count.
std::int32_t select_in_range(std::int32_t count, in_i32<"nidxs"> nidxs, out_i32<"rnidxs"> rnidxs, out_i64<"rsp"> rsp,
                             in_i64<"sp"> sp, std::int32_t lo, std::int32_t hi)
{
    for (std::int64_t k = 0; k < sp.size(); ++k) {
        const std::int64_t s = sp[k];
        if (lo <= s && s < hi) {
            rnidxs[count] = nidxs[k];
            rsp[count] = s - lo;
            ++count;
        }
    }
    return count;
}

// Row-major strides of the box: rstride[i] = rstride[i+1] * rshape[i+1];
// rstride[nd-1] is the caller's.
void box_strides(std::int32_t nd, in_i32<"rshape"> rshape, out_i64<"rstride"> rstride)
{
    if (nd < 2) {
        return;
    }
    rshape.need(nd);
    rstride.need(nd);
    for (std::int64_t i = nd - 2; i >= 0; --i) {
        rstride[i] = rstride[i + 1] * rshape[i + 1];
    }
}

// ----- transpose of a sparse set -----------------------------------------------------------

// ptr[(s mod c) + 1] += 1 for every entry s of sp.
void count_columns(std::int32_t c, out_i32<"ptr"> ptr, in_i64<"sp"> sp)
{
    for (std::int64_t k = 0; k < sp.size(); ++k) {
        ptr[remainder<std::int64_t>(sp[k], c, "c") + 1] += 1;
    }
}

// ptr[j] += ptr[j - 1] for j = 1 .. n.
void column_starts(std::int32_t n, out_i32<"ptr"> ptr)
{
    if (n <= 0) {
        return;
    }
    ptr.need(std::int64_t{n} + 1);
    for (std::int64_t j = 1; j <= n; ++j) {
        ptr[j] = ptr[j] + ptr[j - 1];
    }
}

// Every entry to the next free slot of its column, with the index column *
// m + row and its value.
void scatter_transposed(std::int32_t m, std::int32_t c, in_i32<"nidxs"> nidxs, out_i32<"ptr"> ptr, in_i64<"sp"> sp,
                        out_i32<"tnidxs"> tnidxs, out_i64<"tsp"> tsp)
{
    for (std::int64_t k = 0; k < sp.size(); ++k) {
        const std::int64_t s = sp[k];
        const std::int64_t q = quotient<std::int64_t>(s, c, "c");
        const std::int64_t b = remainder<std::int64_t>(s, c, "c");
        const std::int32_t slot = ptr[b];
        tnidxs[slot] = nidxs[k];
        tsp[slot] = b * m + q;
        ptr[b] = slot + 1;
    }
}

const kernel_entry table[] = {
    {method<count_in_box>, {324}},
    {method<select_in_box>, {326}},
    {method<select_in_box_dense>, {323}},
    {method<count_in_range>, {330}},
    {method<select_in_range>, {331}},
    {method<box_strides>, {325}},
    {method<count_columns>, {327}},
    {method<column_starts>, {328, 307}},
    {method<scatter_transposed>, {329}},
};

}  // namespace

const kernel_family index_set_kernels{table};

}  // namespace fragments
