// Strides, shapes, linear indices and range checks of index lists.
//
// Shapes are int32 extents; strides and linear indices are int64, row-major
// (the last axis varies fastest): stride[k-1] = stride[k] * shape[k], the
// last stride being the caller's. A multi-index list is a 2-D int32 array,
// one multi-index per row, read through both of its strides.
//
// The checks take truth values and can only raise them: a range flag is set
// by an index outside its range, an order flag by a list that does not
// strictly increase, so one flag can be passed along several checks.
#include "families.h"

namespace fragments {
namespace {

// Row-major strides: s[i-1] = s[i] * shape[i] for i = n-1 down to 1; s[n-1]
// is the caller's.
void strides_from_shape(std::int32_t n, out_i64<"s"> s, in_i32<"shape"> shape)
{
    if (n <= 1) {
        return;
    }
    s.need(n);
    shape.need(n);
    for (std::int32_t i = n - 1; i >= 1; --i) {
        s[i - 1] = s[i] * std::int64_t{shape[i]};
    }
}

// res[r] += sum over k < n of vsub[r, k] * s[k], for every row r of vsub.
void add_linear_indices(std::int32_t n, out_i64<"res"> res, in_i64<"s"> s, in_i32_2d<"vsub"> vsub)
{
    if (n > 0 && vsub.rows() > 0) {
        vsub.need(vsub.rows(), n);
        s.need(n);
    }
    res.need(vsub.rows());
    for (std::int64_t r = 0; r < vsub.rows(); ++r) {
        std::int64_t sum = res[r];
        for (std::int32_t k = 0; k < n; ++k) {
            sum += std::int64_t{vsub(r, k)} * s[k];
        }
        res[r] = sum;
    }
}

// resshape[i] = shape[i] for i < n.
void copy_extents(std::int32_t n, out_i32<"resshape"> resshape, in_i32<"shape"> shape)
{
    resshape.need(n);
    shape.need(n);
    for (std::int32_t i = 0; i < n; ++i) {
        resshape[i] = shape[i];
    }
}

// resshape[k] += shapes[i][k] for every entry i >= 1 (32-bit, wrapping);
// entry 0 is the shape resshape was copied from. A None entry adds nothing.
void add_axis_extents(std::int32_t k, out_i32<"resshape"> resshape, in_i32_list<"shapes"> shapes)
{
    for (std::int64_t i = 1; i < shapes.size(); ++i) {
        if (shapes[i].present()) {
            resshape[k] = resshape[k] + shapes[i][k];
        }
    }
}

// Range flag raised by an entry outside [0, L), order flag by an entry not
// below the next one; every entry is range-tested.
std::tuple<bool, bool> check_sorted_below(bool range, bool order, in_i64<"msp"> msp, std::int64_t L)
{
    const std::int64_t n = msp.size();
    for (std::int64_t t = 0; t < n; ++t) {
        if (msp[t] < 0 || msp[t] >= L) {
            range = true;
        }
        if (t + 1 < n && msp[t] >= msp[t + 1]) {
            order = true;
        }
    }
    return {range, order};
}

// Order flag as above; range flag raised when the first entry is negative or
// the last exceeds L (L itself is accepted): the whole range of an
// increasing list.
std::tuple<bool, bool> check_sorted_up_to(bool range, bool order, std::int64_t L, in_i64<"vsub3"> vsub3)
{
    const std::int64_t n = vsub3.size();
    for (std::int64_t t = 0; t + 1 < n; ++t) {
        if (vsub3[t] >= vsub3[t + 1]) {
            order = true;
        }
    }
    if (n >= 1 && (vsub3[0] < 0 || vsub3[n - 1] > L)) {
        range = true;
    }
    return {range, order};
}

// flag, raised when an entry lies outside [0, L).
template <class List>
bool any_outside(const List& list, std::int64_t L, bool flag)
{
    for (std::int64_t t = 0; t < list.size(); ++t) {
        if (list[t] < 0 || list[t] >= L) {
            flag = true;
        }
    }
    return flag;
}

bool idxs_outside(in_i64<"idxs"> idxs, std::int64_t L, bool flag)
{
    return any_outside(idxs, L, flag);
}

bool sparsity_outside(bool flag, in_i64<"sparsity"> sparsity, std::int64_t L)
{
    return any_outside(sparsity, L, flag);
}

// flag, raised when idxs[r, k] lies outside [0, shape[k]) for some row r and
// column k < nd.
bool multi_indices_outside(in_i32_2d<"idxs"> idxs, std::int32_t nd, in_i32<"shape"> shape, bool flag)
{
    if (nd > 0 && idxs.rows() > 0) {
        idxs.need(idxs.rows(), nd);
        shape.need(nd);
    }
    for (std::int64_t r = 0; r < idxs.rows(); ++r) {
        for (std::int32_t k = 0; k < nd; ++k) {
            const std::int32_t v = idxs(r, k);
            if (v < 0 || v >= shape[k]) {
                flag = true;
            }
        }
    }
    return flag;
}

// this_idxs[r] = the row-major linear index of row r of idxs in `shape`
// (shape[0] takes no part); with nd <= 0 every row has index 0.
void multi_index_linear(in_i32_2d<"idxs"> idxs, std::int32_t nd, in_i32<"shape"> shape,
                        out_i64<"this_idxs"> this_idxs)
{
    if (idxs.rows() == 0) {
        return;
    }
    this_idxs.need(idxs.rows());
    if (nd > 0) {
        idxs.need(idxs.rows(), nd);
        shape.need(nd);
    }
    scratch<std::int64_t> stride(nd, "shape");
    if (nd > 0) {
        stride[nd - 1] = 1;
    }
    for (std::int64_t k = std::int64_t{nd} - 1; k >= 1; --k) {
        stride[k - 1] = stride[k] * shape[k];
    }
    for (std::int64_t r = 0; r < idxs.rows(); ++r) {
        std::int64_t sum = 0;
        for (std::int32_t k = 0; k < nd; ++k) {
            sum += std::int64_t{idxs(r, k)} * stride[k];
        }
        this_idxs[r] = sum;
    }
}

const kernel_entry table[] = {
    {method<strides_from_shape>, {455}},
    {method<add_linear_indices>, {456}},
    {method<copy_extents>, {450}},
    {method<add_axis_extents>, {451}},
    {method<check_sorted_below>, {466}},
    {method<check_sorted_up_to>, {452}},
    {method<idxs_outside>, {414}},
    {method<sparsity_outside>, {411}},
    {method<multi_indices_outside>, {412}},
    {method<multi_index_linear>, {413}},
};

}  // namespace

const kernel_family stacked_index_check_kernels{table};

}  // namespace fragments
