// Lists of native indexes and variable indexes: the usable entries counted
// and compacted, the largest entry found, lists appended, permuted and
// spread, order tested, and narrowed to int32.
//
// Native variable indexes below 0 name semidefinite elements, which a solver
// call cannot take; the counting and compacting pairs apply one test (>= 0,
// or > 0 where the entry 0 is dropped as well), so a count sizes exactly
// what its partner writes. Narrowing keeps the low 32 bits. Compact lists
// are written from a caller-given position, returned advanced. Lengths come
// from the list's view unless a count is given. Failures: the frame's;
// positions outside an array raise the index error naming it.
#include "families.h"
#include "shape_math.h"

namespace fragments {
namespace {

// ----- counting and compaction ----------------------------------------------------------

template <class List, class Keep>
std::int64_t count_kept(const List& list, Keep keep)
{
    std::int64_t count = 0;
    for (std::int64_t k = 0; k < list.size(); ++k) {
        count += keep(list[k]) ? 1 : 0;
    }
    return count;
}

bool at_least_zero(std::int64_t g)
{
    return g >= 0;
}

bool above_zero(std::int64_t g)
{
    return g > 0;
}

std::int32_t count_at_least_zero(in_i64<"nativeidxs"> nativeidxs, std::int32_t m)
{
    return static_cast<std::int32_t>(m + count_kept(nativeidxs, at_least_zero));
}

std::int32_t count_above_zero(std::int32_t m, in_i64<"idxs"> idxs)
{
    return static_cast<std::int32_t>(m + count_kept(idxs, above_zero));
}

// The entries >= 0 with their values, as (subj, val) pairs from c.
std::int32_t compact_with_values(std::int32_t c, in_i64<"nativeidxs"> nativeidxs, out_i32<"subj"> subj,
                                 out_f64<"val"> val, in_f64<"values"> values)
{
    const std::int64_t kept = count_kept(nativeidxs, at_least_zero);
    values.need(nativeidxs.size());
    subj.need(c, kept);
    val.need(c, kept);
    for (std::int64_t k = 0; k < nativeidxs.size(); ++k) {
        const std::int64_t g = nativeidxs[k];
        if (at_least_zero(g)) {
            subj[c] = static_cast<std::int32_t>(g);
            val[c] = values[k];
            c = c + 1;
        }
    }
    return c;
}

// The entries > 0, narrowed, into nativeidxs from c.
std::int32_t compact_above_zero(in_i64<"idxs"> idxs, std::int32_t c, out_i32<"nativeidxs"> nativeidxs)
{
    nativeidxs.need(c, count_kept(idxs, above_zero));
    for (std::int64_t k = 0; k < idxs.size(); ++k) {
        const std::int64_t g = idxs[k];
        if (above_zero(g)) {
            nativeidxs[c] = static_cast<std::int32_t>(g);
            c = c + 1;
        }
    }
    return c;
}

// The largest of m and nativeidxs[1 ..]; element 0 is not examined.
std::int32_t largest_after_first(std::int32_t m, in_i32<"nativeidxs"> nativeidxs)
{
    return max_range(m, nativeidxs, 1, nativeidxs.size());
}

// ----- copies, gathers and scatters ----------------------------------------------------------

// nindex[offset + k] = basevar_nativeidxs[k] for every entry.
void append_natives(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, out_i64<"nindex"> nindex, std::int32_t offset)
{
    const std::int64_t n = basevar_nativeidxs.size();
    nindex.need(offset, n);
    for (std::int64_t k = 0; k < n; ++k) {
        nindex[offset + k] = basevar_nativeidxs[k];
    }
}

// Appends a dense block: sparsity[offset2 + k] = k, then
// basevar_nativeidxs[offset1 + k] = thisnidxs[k].
void append_dense_block(out_i64<"basevar_nativeidxs"> basevar_nativeidxs, std::int32_t offset1,
                        out_i64<"sparsity"> sparsity, std::int32_t offset2, in_i64<"thisnidxs"> thisnidxs)
{
    const std::int64_t n = thisnidxs.size();
    basevar_nativeidxs.need(offset1, n);
    sparsity.need(offset2, n);
    for (std::int64_t k = 0; k < n; ++k) {
        sparsity[offset2 + k] = k;
        basevar_nativeidxs[offset1 + k] = thisnidxs[k];
    }
}

// out[k] = source[perm[k]] for k < n.
template <class Out, class Source>
void permute(std::int32_t n, const Out& out, const in_i64<"perm">& perm, const Source& source)
{
    perm.need(n);
    out.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        out[k] = source[perm[k]];
    }
}

void permute_natives(std::int32_t n, out_i64<"nidxs"> nidxs, in_i64<"perm"> perm, in_i64<"rnidxs"> rnidxs)
{
    permute(n, nidxs, perm, rnidxs);
}

void permute_positions(std::int32_t n, in_i64<"perm"> perm, in_i64<"rsp"> rsp, out_i64<"sp"> sp)
{
    permute(n, sp, perm, rsp);
}

void identity_positions(std::int32_t n, out_i64<"perm"> perm)
{
    perm.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        perm[k] = k;
    }
}

// spread_res[sparsity[k]] = res[k] for k below the length of
// basevar_nativeidxs; the later entry wins a position.
void spread_values(in_i64<"basevar_nativeidxs"> basevar_nativeidxs, in_f64<"res"> res, in_i64<"sparsity"> sparsity,
                   out_f64<"spread_res"> spread_res)
{
    const std::int64_t n = basevar_nativeidxs.size();
    res.need(n);
    sparsity.need(n);
    for (std::int64_t k = 0; k < n; ++k) {
        spread_res[sparsity[k]] = res[k];
    }
}

// ----- variable index lists ------------------------------------------------------------------

bool ascending_list(bool flag, std::int32_t n, in_i64<"varidxs"> varidxs)
{
    return strictly_ascending(flag, varidxs, n);
}

// varidxs32[k + 1] = low 32 bits of varidxs[k] for k < n.
void narrow_shifted(std::int32_t n, in_i64<"varidxs"> varidxs, out_i32<"varidxs32"> varidxs32)
{
    varidxs.need(n);
    varidxs32.need(1, n);
    for (std::int32_t k = 0; k < n; ++k) {
        varidxs32[std::int64_t{k} + 1] = static_cast<std::int32_t>(varidxs[k]);
    }
}

// Whether position t of the permuted order strictly increases on t - 1.
bool increases(const in_i64<"varidxs">& varidxs, const in_i64<"perm">& perm, std::int64_t t)
{
    return varidxs[perm[t - 1]] < varidxs[perm[t]];
}

// count plus the strict increases along the permuted order.
std::int32_t count_increases(std::int32_t n, std::int32_t count, in_i64<"perm"> perm, in_i64<"varidxs"> varidxs)
{
    perm.need(n);
    for (std::int32_t t = 1; t < n; ++t) {
        count = count + (increases(varidxs, perm, t) ? 1 : 0);
    }
    return count;
}

// Narrows the value at each strict increase along the permuted order (the
// test of the counting kernel above, so the count sizes the output) into
// varidxs32 from count; returns the advanced count.
std::int32_t narrow_increases(std::int32_t count, std::int32_t n, in_i64<"perm"> perm, in_i64<"varidxs"> varidxs,
                              out_i32<"varidxs32"> varidxs32)
{
    perm.need(n);
    for (std::int32_t t = 1; t < n; ++t) {
        if (increases(varidxs, perm, t)) {
            varidxs32[count] = static_cast<std::int32_t>(varidxs[perm[t]]);
            count = count + 1;
        }
    }
    return count;
}

const kernel_entry table[] = {
    {method<count_at_least_zero>, {21}},
    {method<compact_with_values>, {22}},
    {method<count_above_zero>, {13, 11}},
    {method<compact_above_zero>, {14, 12}},
    {method<largest_after_first>, {6, 5}},
    {method<append_natives>, {189}},
    {method<append_dense_block>, {188}},
    {method<permute_natives>, {165}},
    {method<permute_positions>, {166}},
    {method<identity_positions>, {152}},
    {method<spread_values>, {169, 168}},
    {method<ascending_list>, {247}},
    {method<narrow_shifted>, {248}},
    {method<count_increases>, {249}},
    {method<narrow_increases>, {250}},
};

}  // namespace

const kernel_family index_list_kernels{table};

}  // namespace fragments
