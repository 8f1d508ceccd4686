// The queue of open branch-and-bound nodes: the same set of nodes kept in up
// to two indexed heaps at once, one per ordering. Ordering 0 (best bound)
// is always present; ordering 1 (best estimate) or 2 (depth first) may be
// added. A node keeps its position in each heap in its two position slots,
// so a node taken by one ordering leaves the other in logarithmic time.
//
// Orderings (negative: a comes first):
//   0 best bound: a node without a finite bound first; smaller bound; the
//     up child before the down child; smaller estimate (both finite); then
//     a tie-break drawn from the seed, the depth, the branching variable
//     and the direction (never 0 for different nodes);
//   1 best estimate: smaller estimate (both finite); otherwise, or on equal
//     estimates, a first only when its direction is larger;
//   2 depth first: deeper first, then the preferred child; 0 on a full tie.
// The queue does not own its nodes. Out of space is result 1.
#ifndef ZOLMA_CMIO_NODEPQUEUE_H
#define ZOLMA_CMIO_NODEPQUEUE_H

#include <cstdint>

#include "cmio/include/miotree.h"
#include "cmio/include/zlmipqueue.h"

enum ZLMI_nodeorder_e : int32_t {
  ZLMI_NODEORDER_BOUND = 0,
  ZLMI_NODEORDER_ESTIMATE = 1,
  ZLMI_NODEORDER_DEPTH = 2,
};

struct ZLMI_nodepqueue {
  ZLMI_pqueue *heaps[3] = {nullptr, nullptr, nullptr};
  int32_t slot[3] = {-1, -1, -1};  // the node position slot of each ordering
  int32_t numslots = 0;
  int32_t seed = 0;
};

int32_t ZLMI_nodepqueue_create(int32_t seed, ZLMI_nodepqueue **out);
void ZLMI_nodepqueue_free(ZLMI_nodepqueue **q);
// Adds ordering 1 or 2 with the next slot (nothing when present); 1 when out
// of space, 10 when no slot is left.
int32_t ZLMI_nodepqueue_addordering(ZLMI_nodepqueue *q, int32_t ordering);
bool ZLMI_nodepqueue_hasordering(const ZLMI_nodepqueue *q, int32_t ordering);
int32_t ZLMI_nodepqueue_getslot(const ZLMI_nodepqueue *q, int32_t ordering);
int64_t ZLMI_nodepqueue_getsize(const ZLMI_nodepqueue *q);
ZLMI_node *ZLMI_nodepqueue_top(const ZLMI_nodepqueue *q, int32_t ordering);
ZLMI_node *ZLMI_nodepqueue_getelement(const ZLMI_nodepqueue *q, int32_t ordering, int64_t position);
// Inserts into every ordering; on out of space the node leaves the orderings
// already done and 1 is answered.
int32_t ZLMI_nodepqueue_insert(ZLMI_nodepqueue *q, ZLMI_node *node);
void ZLMI_nodepqueue_remove(ZLMI_nodepqueue *q, ZLMI_node *node);
// The top node of the ordering, taken out of every ordering; null when empty.
ZLMI_node *ZLMI_nodepqueue_pop(ZLMI_nodepqueue *q, int32_t ordering);
// Takes every node out (the owner frees them).
void ZLMI_nodepqueue_clear(ZLMI_nodepqueue *q);
// The ordering's comparison; 0 for an unknown ordering.
int32_t ZLMI_nodepqueue_compare(const ZLMI_node *a, const ZLMI_node *b, int32_t seed,
                                int32_t ordering);

#endif
