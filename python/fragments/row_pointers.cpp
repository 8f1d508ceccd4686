// Row-pointer arrays: the compressed form in which the entries of row r
// occupy positions ptrb[r] .. ptrb[r+1] - 1. Four kernels are the steps of a
// counting sort that groups entries by row, applied in this order to a ptrb
// of rows + 1 zeros: count, running sum, scatter, shift back (after which the
// caller resets ptrb[0] to the first position). One kernel derives row
// pointers from sorted row indices, one checks that row pointers never
// decrease. Row indices read from `ii` that address outside `ptrb` raise the
// index error naming `ptrb`.
#include "families.h"

namespace fragments {
namespace {

// Counting: ptrb[ii[k] + 1] += 1 for the n entries.
void count_rows(in_i64<"ii"> ii, std::int32_t n, out_i64<"ptrb"> ptrb)
{
    ii.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t r = ii[k] + 1;
        ptrb[r] = ptrb[r] + 1;
    }
}

// Running sum in place over n rows: ptrb[k] += ptrb[k-1] for k = 1 .. n, so
// that ptrb[r] becomes the first position of row r.
void running_sum(out_i64<"ptrb"> ptrb, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    ptrb.need(std::int64_t{n} + 1);
    for (std::int64_t k = 1; k <= n; ++k) {
        ptrb[k] = ptrb[k] + ptrb[k - 1];
    }
}

// Scatter of n entries: subj[ptrb[r]] = idxs[k] with r = ii[k], then ptrb[r]
// advances; entries of one row keep their order, and ptrb[r] ends as the end
// of row r.
void scatter_rows(in_i64<"idxs"> idxs, in_i64<"ii"> ii, std::int32_t n, out_i64<"ptrb"> ptrb,
                  out_i64<"subj"> subj)
{
    idxs.need(n);
    ii.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int64_t r = ii[k];
        subj[ptrb[r]] = idxs[k];
        ptrb[r] = ptrb[r] + 1;
    }
}

// Shift back over n rows: ptrb[k] = ptrb[k-1] for k = n down to 1; ptrb[0]
// is left for the caller to reset.
void shift_back(out_i64<"ptrb"> ptrb, std::int32_t n)
{
    if (n <= 0) {
        return;
    }
    ptrb.need(std::int64_t{n} + 1);
    for (std::int64_t k = n; k >= 1; --k) {
        ptrb[k] = ptrb[k - 1];
    }
}

// Row pointers of n rows from row indices subi sorted ascending, scanning
// positions pos .. hi - 1: ptrb[i] = the first position whose row is not
// below i. Returns the position reached (the value of ptrb[n], not written).
std::int64_t pointers_from_sorted(std::int32_t n, std::int64_t hi, std::int64_t pos,
                                  out_i64<"ptrb"> ptrb, in_i32<"subi"> subi)
{
    ptrb.need(n);
    for (std::int32_t i = 0; i < n; ++i) {
        ptrb[i] = pos;
        while (pos < hi && subi[pos] == i) {
            ++pos;
        }
    }
    return pos;
}

// flag, and ptrb[k + 1] >= ptrb[k] for k < n.
bool is_nondecreasing(std::int32_t n, in_i64<"ptrb"> ptrb, bool flag)
{
    if (n <= 0) {
        return flag;
    }
    ptrb.need(std::int64_t{n} + 1);
    for (std::int32_t k = 0; flag && k < n; ++k) {
        flag = ptrb[k + 1] >= ptrb[k];
    }
    return flag;
}

const kernel_entry table[] = {
    {method<pointers_from_sorted>, {648}},
    {method<is_nondecreasing>, {617}},
    {method<shift_back>, {608}},
    {method<scatter_rows>, {607}},
    {method<running_sum>, {606}},
    {method<count_rows>, {605}},
};

}  // namespace

const kernel_family row_pointer_kernels{table};

}  // namespace fragments
