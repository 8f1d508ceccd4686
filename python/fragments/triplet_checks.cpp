// Checks of sparse-matrix triplets (msubi, msubj): every entry inside the
// matrix (0 <= row < m, 0 <= column < n) and the entries strictly
// increasing by row, then column (an equal pair counts as out of order).
// The checks chain a truth value over several calls: a violation flag can
// only be raised, a validity flag only cleared. Also: the constant
// expression of a sparse matrix (one term per entry, all on one variable),
// the number of distinct leading indices of an ascending index list, and
// the 64-bit product of a run of extents. Every element access is checked.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

using msubi_in = in_i32<"msubi">;
using msubj_in = in_i32<"msubj">;

bool outside(std::int32_t i, std::int32_t j, std::int32_t m, std::int32_t n)
{
    return i < 0 || i >= m || j < 0 || j >= n;
}

// Whether entry k + 1 does not come strictly after entry k.
bool out_of_order(const msubi_in& msubi, const msubj_in& msubj, std::int64_t k)
{
    return msubi[k + 1] < msubi[k] || (msubi[k + 1] == msubi[k] && msubj[k] >= msubj[k + 1]);
}

bool any_out_of_order(const msubi_in& msubi, const msubj_in& msubj, std::int64_t count)
{
    bool found = false;
    for (std::int64_t k = 0; k + 1 < count; ++k) {
        found = found || out_of_order(msubi, msubj, k);
    }
    return found;
}

bool any_outside(const msubi_in& msubi, const msubj_in& msubj, std::int64_t count, std::int32_t m,
                 std::int32_t n)
{
    bool found = false;
    for (std::int64_t k = 0; k < count; ++k) {
        found = found || outside(msubi[k], msubj[k], m, n);
    }
    return found;
}

// flag, or the len(msubi) entries are not strictly increasing.
bool order_violated(bool flag, msubi_in msubi, msubj_in msubj)
{
    const std::int64_t count = msubi.size();
    msubj.need(count > 1 ? count : 0);
    return any_out_of_order(msubi, msubj, count) || flag;
}

// flag, or an entry lies outside the m x n matrix.
bool range_violated(bool flag, std::int32_t m, std::int32_t n, msubi_in msubi, msubj_in msubj)
{
    const std::int64_t count = msubi.size();
    msubj.need(count);
    return any_outside(msubi, msubj, count, m, n) || flag;
}

// flag, and every entry inside the m x n matrix, and strictly increasing.
bool triplets_valid(std::int32_t m, std::int32_t n, msubi_in msubi, msubj_in msubj, bool flag)
{
    const std::int64_t count = msubi.size();
    msubj.need(count);
    const bool outside_found = any_outside(msubi, msubj, count, m, n);
    const bool order_found = any_out_of_order(msubi, msubj, count);
    return flag && !outside_found && !order_found;
}

// The constant expression of a sparse matrix at its positions in f64, i32
// and i64: g values mcof[k] with the variable `variable`; when write_sp, h
// linear indices columns msubi[k] + msubj[k]; and, unless h < 0 without
// them, the element starts 0 .. h.
void matrix_constant_expression(std::int32_t fpos, out_f64<"f64"> f64, bool write_sp, out_i32<"i32"> i32,
                                out_i64<"i64"> i64, in_f64<"mcof"> mcof, std::int32_t columns, msubi_in msubi,
                                msubj_in msubj, std::int32_t h, std::int32_t varpos, std::int32_t g,
                                std::int32_t ptrpos, std::int32_t sppos, std::int64_t variable)
{
    mcof.need(g);
    f64.need(fpos, g);
    i64.need(varpos, g);
    for (std::int64_t k = 0; k < g; ++k) {
        f64[fpos + k] = mcof[k];
        i64[varpos + k] = variable;
    }
    if (write_sp && h > 0) {
        msubi.need(h);
        msubj.need(h);
        i64.need(sppos, h);
        for (std::int64_t k = 0; k < h; ++k) {
            i64[sppos + k] = std::int64_t{columns} * msubi[k] + msubj[k];
        }
    } else if (h < 0) {
        return;
    }
    i32.need(ptrpos, std::int64_t{h} + 1);
    for (std::int64_t k = 0; k <= h; ++k) {
        i32[ptrpos + k] = static_cast<std::int32_t>(k);
    }
}

// (range flag, order flag) over `count` entries. The order is checked only
// while no entry was found outside; without msubi or msubj the flags come
// back as passed.
std::tuple<bool, bool> check_triplets(bool range_flag, bool order_flag, std::int32_t m, std::int32_t n,
                                      std::int32_t count, msubi_in msubi, msubj_in msubj)
{
    if (!msubi.present() || !msubj.present()) {
        return {range_flag, order_flag};
    }
    msubi.need(count);
    msubj.need(count);
    range_flag = range_flag || any_outside(msubi, msubj, count, m, n);
    if (!range_flag) {
        order_flag = any_out_of_order(msubi, msubj, count) || order_flag;
    }
    return {range_flag, order_flag};
}

// (range flag, order flag) over `count` entries, both checks always run.
std::tuple<bool, bool> check_triplets_fully(bool range_flag, bool order_flag, std::int32_t m, std::int32_t n,
                                            std::int32_t count, msubi_in msubi, msubj_in msubj)
{
    msubi.need(count);
    msubj.need(count);
    range_flag = any_outside(msubi, msubj, count, m, n) || range_flag;
    order_flag = any_out_of_order(msubi, msubj, count) || order_flag;
    return {range_flag, order_flag};
}

// The number of distinct values list[k] div d along the ascending list of
// count entries at wi64[pos] (counted only when mode >= 2; otherwise 1);
// `empty` for an empty list.
std::int32_t count_leading_indices(std::int32_t count, std::int32_t pos, wi64_in wi64, std::int32_t empty,
                                   std::int32_t mode, std::int32_t d)
{
    if (count <= 0) {
        return empty;
    }
    std::int32_t result = 1;
    if (mode < 2) {
        return result;
    }
    wi64.need(pos, count);
    for (std::int64_t k = 1; k < count; ++k) {
        if (quotient<std::int64_t>(wi64[pos + k], d, "d") > quotient<std::int64_t>(wi64[pos + k - 1], d, "d")) {
            result = result + 1;
        }
    }
    return result;
}

// start times the n extents at wi32[pos], in 64 bits (wrapping).
std::int64_t extent_product(std::int32_t n, std::int64_t start, std::int32_t pos, wi32_in wi32)
{
    wi32.need(pos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        start = start * wi32[pos + k];
    }
    return start;
}

const kernel_entry table[] = {
    {method<matrix_constant_expression>, {498}},
    {method<order_violated>, {497}},
    {method<range_violated>, {496}},
    {method<triplets_valid>, {495}},
    {method<count_leading_indices>, {482}},
    {method<check_triplets>, {481}},
    {method<check_triplets_fully>, {472, 465, 460}},
    {method<extent_product>, {468}},
};

}  // namespace

const kernel_family triplet_check_kernels{table};

}  // namespace fragments
