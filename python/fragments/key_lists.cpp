// Lists of terms identified by 64-bit keys (instance numbers): sortedness and
// range tests, the number of distinct keys of a sorted list, and the merge
// that keeps one term per distinct key with the sum of its duplicates'
// coefficients. The caller sorts (directly, or through a permutation `perm`
// whose order makes the keys non-decreasing); these kernels never reorder.
//
// Merging: the destination entry at `pos` stands for the first source term,
// which is neither read nor written; each later term whose key is greater
// than its predecessor's starts a new entry at pos + 1, any other term adds
// its coefficient into the entry at pos. The merge returns the last position
// it wrote or added into. The counting kernels count exactly the entries the
// merges start, so count = 1 gives the merged length of a non-empty list.
#include "families.h"

namespace fragments {
namespace {

// The merge over the n source terms in the order given by `at` (t -> source
// position).
template <class Cof, class CofSrc, class Inst, class InstSrc, class Order>
std::int32_t merge_terms(Cof cof, CofSrc cof_, Inst inst, InstSrc inst_, std::int32_t pos,
                         std::int64_t n, Order at)
{
    for (std::int64_t t = 1; t < n; ++t) {
        const std::int64_t s = at(t);
        if (inst_[at(t - 1)] < inst_[s]) {
            pos = pos + 1;
            inst[pos] = inst_[s];
            cof[pos] = cof_[s];
        } else {
            cof[pos] = cof[pos] + cof_[s];
        }
    }
    return pos;
}

// Merges the sorted list (inst_, cof_) into (inst, cof) from pos on.
std::int32_t merge_sorted(out_f64<"cof"> cof, in_f64<"cof_"> cof_, out_i64<"inst"> inst,
                          in_i64<"inst_"> inst_, std::int32_t pos)
{
    const std::int64_t n = inst_.size();
    cof_.need(n);
    return merge_terms(cof, cof_, inst, inst_, pos, n, [](std::int64_t t) { return t; });
}

// Merges the list (inst_, cof_) taken in the order of perm.
std::int32_t merge_permuted(out_f64<"cof"> cof, in_f64<"cof_"> cof_, out_i64<"inst"> inst,
                            in_i64<"inst_"> inst_, std::int32_t pos, in_i64<"perm"> perm)
{
    const std::int64_t n = inst_.size();
    perm.need(n);
    return merge_terms(cof, cof_, inst, inst_, pos, n, [&](std::int64_t t) { return perm[t]; });
}

// count plus the number of keys greater than their predecessor.
std::int32_t count_distinct(in_i64<"inst_"> inst_, std::int32_t count)
{
    for (std::int64_t t = 1; t < inst_.size(); ++t) {
        count = count + (inst_[t - 1] < inst_[t] ? 1 : 0);
    }
    return count;
}

// count plus the number of keys greater than their predecessor in the order
// of perm.
std::int32_t count_distinct_permuted(in_i64<"inst_"> inst_, std::int32_t count, in_i64<"perm"> perm)
{
    const std::int64_t n = inst_.size();
    perm.need(n);
    for (std::int64_t t = 1; t < n; ++t) {
        count = count + (inst_[perm[t - 1]] < inst_[perm[t]] ? 1 : 0);
    }
    return count;
}

// flag, and the keys never decrease.
bool is_sorted(in_i64<"inst_"> inst_, bool flag)
{
    for (std::int64_t t = 1; flag && t < inst_.size(); ++t) {
        flag = inst_[t] >= inst_[t - 1];
    }
    return flag;
}

// True when flag came in true or one of the first n keys lies outside
// [0, bound).
bool any_key_outside(bool flag, in_i64<"inst_"> inst_, std::int32_t n, std::int64_t bound)
{
    inst_.need(n);
    for (std::int32_t k = 0; k < n; ++k) {
        if (inst_[k] < 0 || inst_[k] >= bound) {
            flag = true;
        }
    }
    return flag;
}

// flag, and the keys strictly increase with every key after the first in
// [0, bound) (the first takes part only in the comparison with the second).
bool is_increasing_within(in_i64<"inst"> inst, bool flag, std::int64_t bound)
{
    for (std::int64_t t = 1; flag && t < inst.size(); ++t) {
        const std::int64_t v = inst[t];
        flag = v >= 0 && v < bound && inst[t - 1] < v;
    }
    return flag;
}

const kernel_entry table[] = {
    {method<merge_permuted>, {636, 629}},
    {method<count_distinct_permuted>, {635, 628}},
    {method<merge_sorted>, {634, 627}},
    {method<count_distinct>, {633, 626}},
    {method<is_sorted>, {632, 625}},
    {method<any_key_outside>, {631}},
    {method<is_increasing_within>, {616}},
};

}  // namespace

const kernel_family key_list_kernels{table};

}  // namespace fragments
