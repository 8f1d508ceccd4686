// Blocks of bound values moved between dense two-dimensional arrays, flat
// value arrays and (row, column, value) triplet lists: weight pairs, matrices
// flattened row by row, index pairs, triplets scattered into dense row-major
// arrays, lower and upper triplet lists merged by key, and domain bounds
// scattered to the positions of listed multi-indices.
//
// Key order of triplets: by row, then by column, signed. The merge reads
// both lists as ascending and free of repeated keys; a key present in one
// list only takes +0.0 as its other value. Dense row-major position of
// (i, j) in a matrix of w columns: w i + j (64-bit). Lengths taken from a
// list's first array are checked against the other arrays of the list.
// Failures: the frame's; positions outside the written arrays raise the index
// error naming them.
#include "families.h"

namespace fragments {
namespace {

// a[2j] = alpha[j], a[2j + 1] = 1 - alpha[j] for j < n.
void weight_pairs(out_f64<"a"> a, in_f64<"alpha"> alpha, std::int32_t n)
{
    alpha.need(n);
    a.need(2 * std::int64_t{n});
    for (std::int32_t j = 0; j < n; ++j) {
        a[2 * std::int64_t{j}] = alpha[j];
        a[2 * std::int64_t{j} + 1] = 1.0 - alpha[j];
    }
}

// Copies the m x n block of each matrix row by row to its flat array from
// pos; returns pos + m n (pos when the block is empty).
template <class... Pairs>
std::int64_t flatten(std::int64_t pos, std::int32_t m, std::int32_t n, const Pairs&... pairs)
{
    if (m <= 0 || n <= 0) {
        return pos;
    }
    const std::int64_t count = std::int64_t{m} * n;
    ((pairs.first.need(m, n), pairs.second.need(pos, count)), ...);
    for (std::int32_t i = 0; i < m; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            ((pairs.second[pos + std::int64_t{i} * n + j] = pairs.first(i, j)), ...);
        }
    }
    return pos + count;
}

template <class Matrix, class Flat>
struct block_pair {
    const Matrix& first;
    const Flat& second;
};

std::int64_t flatten_matrix(out_f64<"a"> a, in_f64_2d<"alphas"> alphas, std::int64_t pos, std::int32_t m,
                            std::int32_t n)
{
    return flatten(pos, m, n, block_pair<decltype(alphas), decltype(a)>{alphas, a});
}

std::int32_t flatten_bounds(std::int32_t m, std::int32_t n, std::int32_t pos, in_f64_2d<"lb"> lb,
                            out_f64<"lval"> lval, in_f64_2d<"ub"> ub, out_f64<"uval"> uval)
{
    return static_cast<std::int32_t>(flatten(pos, m, n, block_pair<decltype(lb), decltype(lval)>{lb, lval},
                                             block_pair<decltype(ub), decltype(uval)>{ub, uval}));
}

// inst[k] = (msubi[k], msubj[k]) for every entry of msubi.
void pair_lists(out_i32_2d<"inst"> inst, in_i32<"msubi"> msubi, in_i32<"msubj"> msubj)
{
    const std::int64_t n = msubi.size();
    msubj.need(n);
    if (n > 0) {
        inst.need(n, 2);
    }
    for (std::int64_t k = 0; k < n; ++k) {
        inst(k, 0) = msubi[k];
        inst(k, 1) = msubj[k];
    }
}

// target[w subi[k] + subj[k]] = v[k] for every entry of subi; the later
// entry wins a place.
template <class Target>
void scatter_dense(std::int32_t w, const in_i32<"subi">& subi, const in_i32<"subj">& subj, const Target& target,
                   const in_f64<"v">& v)
{
    const std::int64_t n = subi.size();
    subj.need(n);
    v.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        target[std::int64_t{w} * subi[k] + subj[k]] = v[k];
    }
}

void scatter_upper(std::int32_t w, in_i32<"subi"> subi, in_i32<"subj"> subj, out_f64<"uval"> uval, in_f64<"v"> v)
{
    scatter_dense(w, subi, subj, uval, v);
}

void scatter_lower(std::int32_t w, out_f64<"lval"> lval, in_i32<"subi"> subi, in_i32<"subj"> subj, in_f64<"v"> v)
{
    scatter_dense(w, subi, subj, lval, v);
}

// ----- merging lower and upper triplets -------------------------------------------------

struct key_lists {
    const in_i32<"lsubi">& lsubi;
    const in_i32<"lsubj">& lsubj;
    const in_i32<"usubi">& usubi;
    const in_i32<"usubj">& usubj;
};

// Walks the union of the keys in key order: lower(a), upper(b) or both(a,
// b) for each merged row. Returns the number of rows.
template <class Lower, class Upper, class Both>
std::int64_t merge_keys(const key_lists& keys, Lower lower, Upper upper, Both both)
{
    const std::int64_t nl = keys.lsubi.size();
    const std::int64_t nu = keys.usubi.size();
    keys.lsubj.need(nl);
    keys.usubj.need(nu);
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t t = 0;
    for (; a < nl && b < nu; ++t) {
        const std::int32_t li = keys.lsubi[a];
        const std::int32_t ui = keys.usubi[b];
        int order = li < ui ? -1 : li > ui ? 1 : 0;
        if (order == 0) {
            const std::int32_t lj = keys.lsubj[a];
            const std::int32_t uj = keys.usubj[b];
            order = lj < uj ? -1 : lj > uj ? 1 : 0;
        }
        if (order < 0) {
            lower(t, a++);
        } else if (order > 0) {
            upper(t, b++);
        } else {
            both(t, a++, b++);
        }
    }
    for (; a < nl; ++a, ++t) {
        lower(t, a);
    }
    for (; b < nu; ++b, ++t) {
        upper(t, b);
    }
    return t;
}

// The merged list: keys to inst, lower values to lbv, upper values to ubv.
void merge_triplets(out_i32_2d<"inst"> inst, out_f64<"lbv"> lbv, in_i32<"lsubi"> lsubi, in_i32<"lsubj"> lsubj,
                    in_f64<"lval"> lval, out_f64<"ubv"> ubv, in_i32<"usubi"> usubi, in_i32<"usubj"> usubj,
                    in_f64<"uval"> uval)
{
    const key_lists keys{lsubi, lsubj, usubi, usubj};
    lval.need(lsubi.size());
    uval.need(usubi.size());
    const auto row = [&](std::int64_t t, std::int32_t i, std::int32_t j, double lo, double up) {
        inst(t, 0) = i;
        inst(t, 1) = j;
        lbv[t] = lo;
        ubv[t] = up;
    };
    merge_keys(
        keys, [&](std::int64_t t, std::int64_t a) { row(t, lsubi[a], lsubj[a], lval[a], 0.0); },
        [&](std::int64_t t, std::int64_t b) { row(t, usubi[b], usubj[b], 0.0, uval[b]); },
        [&](std::int64_t t, std::int64_t a, std::int64_t b) { row(t, usubi[b], usubj[b], lval[a], uval[b]); });
}

// start plus the number of merged rows.
std::int64_t count_merged(in_i32<"lsubi"> lsubi, in_i32<"lsubj"> lsubj, std::int64_t start, in_i32<"usubi"> usubi,
                          in_i32<"usubj"> usubj)
{
    const auto skip = [](auto...) {};
    return start + merge_keys(key_lists{lsubi, lsubj, usubi, usubj}, skip, skip, skip);
}

// ----- domain bounds ----------------------------------------------------------------------

// The 32-bit position of row r of domsp: the sum over its first n columns
// of weight(c) times the entry.
template <class Weight>
std::int32_t listed_position(const in_i32_2d<"domsp">& domsp, std::int64_t r, std::int32_t n, Weight weight)
{
    std::int32_t a = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        a = a + weight(c) * domsp(r, c);
    }
    return a;
}

// b[position of row r] = dombnd[r] for every row of domsp.
void scatter_domain(out_f64<"b"> b, in_f64<"dombnd"> dombnd, in_i32_2d<"domsp"> domsp, std::int32_t n,
                    in_i32<"stride"> stride)
{
    const std::int64_t rows = domsp.rows();
    if (rows <= 0) {
        return;
    }
    dombnd.need(rows);
    stride.need(n);
    domsp.need(rows, n);
    for (std::int64_t r = 0; r < rows; ++r) {
        b[listed_position(domsp, r, n, [&](std::int32_t c) { return stride[c]; })] = dombnd[r];
    }
}

// Lower and upper bounds: broadcast domlb[0] and domub[0] to n elements; or
// nothing when skipped; or copied densely when domsp is absent; or
// scattered to the listed multi-indices, with row-major strides of the shape
// kept in ri32 from element k.
void scatter_domain_bounds(out_f64<"bl"> bl, out_f64<"bu"> bu, bool skip, in_f64<"domlb"> domlb, bool broadcast,
                           in_i32_2d<"domsp"> domsp, in_f64<"domub"> domub, std::int32_t size, std::int32_t n,
                           in_i32<"ri32"> ri32, std::int32_t k)
{
    if (broadcast || (!skip && !domsp.present())) {
        const std::int64_t sources = broadcast ? 1 : n;
        if (n > 0) {
            domlb.need(sources);
            domub.need(sources);
            bl.need(n);
            bu.need(n);
        }
        for (std::int32_t t = 0; t < n; ++t) {
            bl[t] = domlb[broadcast ? 0 : t];
            bu[t] = domub[broadcast ? 0 : t];
        }
        return;
    }
    if (skip) {
        return;
    }
    scratch<std::int32_t> w(size, "size");
    w[size - 1] = 1;
    ri32.need(std::int64_t{k} + 1, size - 1);
    for (std::int32_t t = size - 2; t >= 0; --t) {
        w[t] = w[t + 1] * ri32[std::int64_t{k} + t + 1];
    }
    const std::int64_t m = domlb.size();
    domub.need(m);
    if (m > 0) {
        domsp.need(m, size);
    }
    for (std::int64_t r = 0; r < m; ++r) {
        const std::int32_t a = listed_position(domsp, r, size, [&](std::int32_t c) { return w[c]; });
        bl[a] = domlb[r];
        bu[a] = domub[r];
    }
}

const kernel_entry table[] = {
    {method<weight_pairs>, {294, 292}},
    {method<flatten_matrix>, {293, 291}},
    {method<pair_lists>, {289}},
    {method<flatten_bounds>, {288}},
    {method<scatter_upper>, {287}},
    {method<scatter_lower>, {286}},
    {method<merge_triplets>, {285}},
    {method<count_merged>, {284}},
    {method<scatter_domain>, {100}},
    {method<scatter_domain_bounds>, {82}},
};

}  // namespace

const kernel_family bound_block_kernels{table};

}  // namespace fragments
