// Doubly linked lists of integer nodes kept in two int32 arrays: node v's
// successor is next[v], its predecessor prev[v]; a negative entry means no
// neighbour (written as -1). A list is held by the caller as its head, and
// where needed its tail and node count, passed in and handed back. Walking n
// nodes from s visits s, next[s], next[next[s]], ...; the caller passes counts
// that stay within the list. A node index outside `next` or `prev` raises the
// index error naming that array.
#include "families.h"

namespace fragments {
namespace {

// next[i] = i + 1 and prev[i + 1] = i for first <= i < last - 1; the ends
// next[last - 1] and prev[first] are left as they are.
void chain(std::int64_t first, std::int64_t last, out_i32<"next"> next, out_i32<"prev"> prev)
{
    const std::int64_t links = last - 1 - first;
    next.need(first, links);
    prev.need(first + 1, links);
    for (std::int64_t i = first; i < last - 1; ++i) {
        next[i] = static_cast<std::int32_t>(i + 1);
        prev[i + 1] = static_cast<std::int32_t>(i);
    }
}

// Chains the nodes first .. last - 1 into one list.
void chain_range(std::int32_t first, std::int32_t last, out_i32<"next"> next, out_i32<"prev"> prev)
{
    chain(first, last, next, prev);
}

// Chains the nodes 0 .. n - 1 into one list.
void chain_all(std::int32_t n, out_i32<"next"> next, out_i32<"prev"> prev)
{
    chain(0, n, next, prev);
}

// The n-th node of the walk from start (start itself when n <= 1).
std::int32_t walk(std::int32_t start, in_i32<"next"> next, std::int32_t n)
{
    std::int32_t v = start;
    for (std::int32_t c = 1; c < n; ++c) {
        v = next[v];
    }
    return v;
}

// The n-th node of the walk from start and the largest of maxnode and the
// nodes visited after start.
std::tuple<std::int32_t, std::int32_t> walk_with_maximum(std::int32_t start, std::int32_t maxnode,
                                                         in_i32<"next"> next, std::int32_t n)
{
    std::int32_t v = start;
    std::int32_t m = maxnode;
    for (std::int32_t c = 1; c < n; ++c) {
        v = next[v];
        m = std::max(m, v);
    }
    return {v, m};
}

// Writes the n nodes of the walk from start to target[offset ..]; next of the
// last written node is not read.
void copy_segment(std::int32_t start, in_i32<"next"> next, std::int32_t n, std::int32_t offset,
                  out_i32<"target"> target)
{
    target.need(offset, n);
    std::int32_t v = start;
    for (std::int32_t c = 0; c < n; ++c) {
        target[std::int64_t{offset} + c] = v;
        if (c + 1 < n) {
            v = next[v];
        }
    }
}

// As copy_segment, and returns the node after the last written one (start
// when n <= 0).
std::int32_t copy_segment_follower(std::int32_t start, in_i32<"next"> next, std::int32_t n,
                                   std::int32_t offset, out_i32<"target"> target)
{
    target.need(offset, n);
    std::int32_t v = start;
    for (std::int32_t c = 0; c < n; ++c) {
        target[std::int64_t{offset} + c] = v;
        v = next[v];
    }
    return v;
}

// Moves the segment of n nodes from start (in the list headed by srchead) to
// the front of the destination list (dsthead, dsttail, dstcount). Returns the
// updated (dsthead, srchead, dsttail, dstcount). The source list's tail is not
// tracked: when the segment ended the source list no new tail is reported.
// Every node the move links is checked before anything is written.
std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>
move_segment_to_front(std::int32_t dsthead, std::int32_t srchead, std::int32_t start,
                      std::int32_t dsttail, out_i32<"next"> next, std::int32_t dstcount,
                      std::int32_t n, out_i32<"prev"> prev)
{
    std::int32_t d = start;
    for (std::int32_t c = 1; c < n; ++c) {
        d = next[d];
    }
    const std::int32_t e = prev[start];
    const std::int32_t f = next[d];
    if (e >= 0) {
        next.check_index(e);
    }
    if (f >= 0) {
        prev.check_index(f);
    }
    if (dsthead >= 0) {
        prev.check_index(dsthead);
    }

    if (e < 0) {
        srchead = f;
    } else {
        next[e] = f;
    }
    if (f >= 0) {
        prev[f] = e;
    }
    prev[start] = -1;
    next[d] = dsthead;
    if (dsthead >= 0) {
        prev[dsthead] = d;
    }
    dsthead = start;
    if (dsttail < 0) {
        dsttail = d;
    }
    dstcount = dstcount + n;
    return {dsthead, srchead, dsttail, dstcount};
}

const kernel_entry table[] = {
    {method<chain_range>, {656}},
    {method<walk>, {655}},
    {method<walk_with_maximum>, {654}},
    {method<copy_segment>, {653}},
    {method<copy_segment_follower>, {652}},
    {method<move_segment_to_front>, {651}},
    {method<chain_all>, {650}},
};

}  // namespace

const kernel_family linked_list_kernels{table};

}  // namespace fragments
