// Matrix entries moved between triplets (parallel row index, column index and
// value arrays), dense row-major blocks and 2-D arrays. A source set carries
// a trailing underscore (subi_, subj_, val_); the destination has none. An
// appending kernel writes from position `count` on and returns the new count.
// A value is nonzero when it compares below or above 0: 0.0, -0.0 and NaN are
// not. Destination lengths are checked against the counts before writing.
#include "families.h"

namespace fragments {
namespace {

bool nonzero(double x)
{
    return x < 0.0 || x > 0.0;
}

// r[ncol * subi[k] + subj[k]] = val[k] for every entry of subi; later
// duplicates overwrite earlier ones.
void scatter_to_block(std::int32_t ncol, out_f64<"r"> r, in_i32<"subi"> subi, in_i32<"subj"> subj,
                      in_f64<"val"> val)
{
    const std::int64_t n = subi.size();
    subj.need(n);
    val.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        r[std::int64_t{ncol} * subi[k] + subj[k]] = val[k];
    }
}

// Appends the nonzero entries of (subi_, subj_, val_) at count; returns the
// new count.
std::int32_t append_nonzeros(std::int32_t count, out_i32<"subi"> subi, in_i32<"subi_"> subi_,
                             out_i32<"subj"> subj, in_i32<"subj_"> subj_, out_f64<"val"> val,
                             in_f64<"val_"> val_)
{
    const std::int64_t n = val_.size();
    subi_.need(n);
    subj_.need(n);
    std::int64_t added = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        added += nonzero(val_[k]) ? 1 : 0;
    }
    subi.need(count, added);
    subj.need(count, added);
    val.need(count, added);
    for (std::int64_t k = 0; k < n; ++k) {
        const double x = val_[k];
        if (nonzero(x)) {
            val[count] = x;
            subj[count] = subj_[k];
            subi[count] = subi_[k];
            count = count + 1;
        }
    }
    return count;
}

// count plus the number of nonzero values.
std::int32_t count_nonzeros(std::int32_t count, in_f64<"val_"> val_)
{
    for (std::int64_t k = 0; k < val_.size(); ++k) {
        count = count + (nonzero(val_[k]) ? 1 : 0);
    }
    return count;
}

// True when flag came in true or one of the nent entries lies outside the
// m x n matrix.
bool any_outside(std::int32_t m, std::int32_t n, std::int64_t nent, bool flag, in_i32<"subi_"> subi_,
                 in_i32<"subj_"> subj_)
{
    subi_.need(nent);
    subj_.need(nent);
    for (std::int64_t k = 0; k < nent; ++k) {
        if (subi_[k] < 0 || subi_[k] >= m || subj_[k] < 0 || subj_[k] >= n) {
            flag = true;
        }
    }
    return flag;
}

// Appends the full pattern of an m x n block in row-major order at count;
// returns the new count.
std::int32_t full_pattern(std::int32_t m, std::int32_t n, std::int32_t count, out_i32<"subi"> subi,
                          out_i32<"subj"> subj)
{
    if (m <= 0 || n <= 0) {
        return count;
    }
    const std::int64_t total = std::int64_t{m} * n;
    subi.need(count, total);
    subj.need(count, total);
    std::int64_t pos = count;
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            subi[pos] = i;
            subj[pos] = j;
            ++pos;
        }
    }
    return static_cast<std::int32_t>(pos);
}

// newdata[i + j * step] = data[pos + i * n + j] for the m x n row-major block
// at pos (step = m turns it column-major). Returns pos + m * n (32-bit), or
// pos when the block is empty.
std::int32_t copy_block(in_f64<"data"> data, std::int32_t m, std::int32_t n, out_f64<"newdata"> newdata,
                        std::int32_t pos, std::int32_t step)
{
    if (m <= 0 || n <= 0) {
        return pos;
    }
    data.need(pos, std::int64_t{m} * n);
    // The destination positions form a range whose ends are its two corners.
    const std::int64_t last_col = std::int64_t{n - 1} * step;
    newdata.check_index(std::min<std::int64_t>(0, last_col));
    newdata.check_index(std::int64_t{m - 1} + std::max<std::int64_t>(0, last_col));
    for (std::int64_t i = 0; i < m; ++i) {
        for (std::int64_t j = 0; j < n; ++j) {
            newdata[i + j * step] = data[pos + i * n + j];
        }
    }
    return pos + m * n;
}

// The largest of maxi and the nent row indices, and of maxj and the column
// indices.
std::tuple<std::int32_t, std::int32_t> largest_indices(std::int32_t maxi, std::int32_t maxj,
                                                       std::int32_t nent, in_i32<"subi"> subi,
                                                       in_i32<"subj"> subj)
{
    subi.need(nent);
    subj.need(nent);
    for (std::int32_t k = 0; k < nent; ++k) {
        maxi = std::max(maxi, subi[k]);
        maxj = std::max(maxj, subj[k]);
    }
    return {maxi, maxj};
}

// Appends every element (i, k) of the first m rows and n columns of a 2-D
// array as a triplet, zeros included, row by row at count; returns the new
// count.
std::int32_t block_to_triplets(in_f64_2d<"data"> data, std::int32_t m, std::int32_t n,
                               std::int32_t count, out_i32<"subi"> subi, out_i32<"subj"> subj,
                               out_f64<"val"> val)
{
    if (m <= 0 || n <= 0) {
        return count;
    }
    const std::int64_t total = std::int64_t{m} * n;
    data.need(m, n);
    subi.need(count, total);
    subj.need(count, total);
    val.need(count, total);
    std::int64_t pos = count;
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t k = 0; k < n; ++k) {
            subi[pos] = i;
            subj[pos] = k;
            val[pos] = data(i, k);
            ++pos;
        }
    }
    return static_cast<std::int32_t>(pos);
}

// The diagonal positions (msubi[k], msubi[k]) of a block moved by (ioff,
// joff), written to subi and subj at pos .. pos + n - 1.
void shifted_diagonal(std::int64_t n, std::int64_t pos, in_i32<"msubi"> msubi, std::int32_t ioff,
                      std::int32_t joff, out_i32<"subi"> subi, out_i32<"subj"> subj)
{
    msubi.need(n);
    subi.need(pos, n);
    subj.need(pos, n);
    for (std::int64_t k = 0; k < n; ++k) {
        subi[pos + k] = msubi[k] + ioff;
        subj[pos + k] = msubi[k] + joff;
    }
}

const kernel_entry table[] = {
    {method<scatter_to_block>, {649}},
    {method<append_nonzeros>, {647}},
    {method<count_nonzeros>, {646}},
    {method<any_outside>, {645}},
    {method<full_pattern>, {644}},
    {method<copy_block>, {643}},
    {method<largest_indices>, {642, 641}},
    {method<block_to_triplets>, {640}},
    {method<shifted_diagonal>, {637}},
};

}  // namespace

const kernel_family triplet_kernels{table};

}  // namespace fragments
