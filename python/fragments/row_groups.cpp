// Strictly increasing lists of linear indices read as rows of a fixed row
// length: row = index div L, column = index mod L. A row group is a
// maximal run of list positions in one row. The kernels count the row
// groups, write one result element per row group (its row, and the element
// start taken from a source element-start array at the group's end), and
// multiply a sparse variable matrix X by a dense constant matrix D row group
// by row group. Every element access is checked; a zero row length raises
// the error naming it.
#include "families.h"
#include "work_stack.h"

namespace fragments {
namespace {

// start plus the number of row groups among the n entries of the list at
// wi64[pos].
std::int32_t count_row_groups(std::int64_t L, std::int32_t n, std::int32_t start, std::int32_t pos, wi64_in wi64)
{
    if (n <= 0) {
        return start;
    }
    auto list = [&](std::int64_t p) { return wi64[pos + p]; };
    std::int64_t p = 0;
    while (true) {
        start = start + 1;
        const std::int64_t next_row = L * (quotient(list(p), L, "L") + 1);
        std::int64_t q = p + 1;
        while (q < n && list(q) < next_row) {
            ++q;
        }
        if (q >= n) {
            return start;
        }
        p = q;
    }
}

// Writes g row groups from list position `first` on: result element i gets
// the row of its group (ri64, when write_rows) and the element start
// wi32[src + q] (ri32[rptr + i + 1]), q being the first position of the
// next group, h at the end of the list, or the next position once past it.
// Returns the position after the last group.
std::int32_t write_row_groups(std::int64_t L, std::int32_t h, std::int32_t src, bool write_rows, ri32_out ri32,
                              ri64_out ri64, std::int32_t g, std::int32_t rptr, std::int32_t rrow,
                              std::int32_t first, std::int32_t pos, wi32_in wi32, wi64_in wi64)
{
    auto list = [&](std::int64_t p) { return wi64[pos + p]; };
    std::int64_t p = first;
    for (std::int64_t i = 0; i < g; ++i) {
        const std::int64_t r = quotient(list(p), L, "L");
        if (write_rows) {
            ri64[rrow + i] = r;
        }
        std::int64_t q = p + 1;
        while (q < h && list(q) < (r + 1) * L) {
            ++q;
        }
        ri32[rptr + i + 1] = wi32[src + q];
        p = q;
    }
    return static_cast<std::int32_t>(p);
}

// X D for a sparse X (nnzx entries: linear indices at wi64[xindex], row
// length m, variables at wi64[xvar]) and a dense D (m x o, row-major in
// mcof): for each row group of X and each i < o, an element with linear
// index i + o r whose terms are the group's variables with coefficients
// D[column, i]. The whole result from element and term 0, ptrb[0] included.
void multiply_by_dense(in_f64<"mcof"> mcof, std::int32_t o, std::int32_t xvar, std::int32_t nnzx, std::int32_t rcof,
                       rf64_out rf64, ri32_out ri32, ri64_out ri64, std::int32_t rsubj, std::int32_t rptrb,
                       std::int32_t rsp, std::int32_t xindex, wi64_in wi64, std::int32_t m)
{
    ri32[rptrb] = 0;
    auto list = [&](std::int64_t p) { return wi64[xindex + p]; };
    std::int64_t elements = 0;
    std::int64_t terms = 0;
    for_each_run(nnzx, [&](std::int64_t p) { return quotient<std::int64_t>(list(p), m, "m"); },
                 [&](std::int64_t first, std::int64_t last) {
                     const std::int64_t r = quotient<std::int64_t>(list(first), m, "m");
                     for (std::int64_t i = 0; i < o; ++i) {
                         for (std::int64_t k = first; k <= last; ++k) {
                             ri64[rsubj + terms] = wi64[xvar + k];
                             rf64[rcof + terms] = mcof[i + o * remainder<std::int64_t>(list(k), m, "m")];
                             ++terms;
                         }
                         ri32[rptrb + elements + 1] = static_cast<std::int32_t>(terms);
                         ri64[rsp + elements] = i + o * r;
                         ++elements;
                     }
                 });
}

const kernel_entry table[] = {
    {method<write_row_groups>, {504}},
    {method<count_row_groups>, {501}},
    {method<multiply_by_dense>, {483}},
};

}  // namespace

const kernel_family row_group_kernels{table};

}  // namespace fragments
