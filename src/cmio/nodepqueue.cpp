// The node queue with its orderings (contracts in nodepqueue.h).
#include "cmio/include/nodepqueue.h"

#include <cmath>
#include <new>

#include "cmio/include/mioutil.h"

namespace {

// The seed-dependent key of a node for the last tie-break of ordering 0.
uint32_t tiekey(const ZLMI_node *n, int32_t seed)
{
  // Each field is added before another generator step, so depth and branchvar do not simply sum
  // up. The first two return values are dropped because only the advanced state matters.
  uint32_t s = static_cast<uint32_t>(seed) + static_cast<uint32_t>(n->depth);
  ZLMI_rand_lcg(&s);
  s += static_cast<uint32_t>(n->branchvar);
  ZLMI_rand_lcg(&s);
  s += static_cast<uint32_t>(n->branchdir + 1);
  return ZLMI_rand_lcg(&s);
}

// A result of -1 ranks a ahead of b, and 0 is returned only for the same node. Smaller bounds
// lead: 3 goes ahead of 5.
int32_t bybound(const ZLMI_node *a, const ZLMI_node *b, int32_t seed)
{
  if (a == b) return 0;
  // Non-finite bounds, NaN included, are settled here, so the comparisons below see finite numbers
  // only.
  if (!std::isfinite(a->bound)) return -1;
  if (!std::isfinite(b->bound)) return 1;
  if (a->bound != b->bound) return a->bound < b->bound ? -1 : 1;
  if (a->branchdir != b->branchdir) return a->branchdir > b->branchdir ? -1 : 1;
  // An estimate decides only if both are finite; otherwise the choice passes to the seeded key.
  if (std::isfinite(a->estimate) && std::isfinite(b->estimate) && a->estimate != b->estimate)
    return a->estimate < b->estimate ? -1 : 1;
  return tiekey(a, seed) < tiekey(b, seed) ? -1 : 1;
}

int32_t byestimate(const ZLMI_node *a, const ZLMI_node *b)
{
  if (a == b) return 0;
  if (std::isfinite(a->estimate) && std::isfinite(b->estimate) && a->estimate != b->estimate)
    return a->estimate < b->estimate ? -1 : 1;
  return a->branchdir > b->branchdir ? -1 : 1;
}

// Deeper nodes lead, then the larger preferred value. Unlike the other two orderings, distinct
// nodes can tie with 0 here.
int32_t bydepth(const ZLMI_node *a, const ZLMI_node *b)
{
  if (a->depth != b->depth) return a->depth > b->depth ? -1 : 1;
  if (a->preferred != b->preferred) return a->preferred > b->preferred ? -1 : 1;
  return 0;
}

// The ordering is a template argument because the single context pointer is already taken by the
// seed.
template <int32_t ordering>
int32_t compare(void *context, const void *a, const void *b)
{
  return ZLMI_nodepqueue_compare(static_cast<const ZLMI_node *>(a),
                                 static_cast<const ZLMI_node *>(b),
                                 *static_cast<const int32_t *>(context), ordering);
}

// Position callbacks; the context is the ordering's slot.
void setpos(void *context, void *e, int64_t p)
{
  // qpos is indexed by slot, not by ordering, so a node needs room only for the orderings in use.
  // As the positions live in the node, it can be in just one queue at a time.
  static_cast<ZLMI_node *>(e)->qpos[*static_cast<const int32_t *>(context)] = p;
}

int64_t getpos(void *context, const void *e)
{
  return static_cast<const ZLMI_node *>(e)->qpos[*static_cast<const int32_t *>(context)];
}

// The heap keeps pointers to the seed and slot inside *q, so the queue object must stay at its
// address as long as its heaps exist.
int32_t makeheap(ZLMI_nodepqueue *q, int32_t ordering)
{
  static constexpr ZLMI_pqueue_compare_f cmp[3] = {compare<0>, compare<1>, compare<2>};
  return ZLMI_pqueue_create(cmp[ordering], &q->seed, setpos, &q->slot[ordering], getpos,
                            &q->slot[ordering], &q->heaps[ordering]);
}

}  // namespace

int32_t ZLMI_nodepqueue_compare(const ZLMI_node *a, const ZLMI_node *b, int32_t seed,
                                int32_t ordering)
{
  switch (ordering) {
  case ZLMI_NODEORDER_BOUND: return bybound(a, b, seed);
  case ZLMI_NODEORDER_ESTIMATE: return byestimate(a, b);
  case ZLMI_NODEORDER_DEPTH: return bydepth(a, b);
  default: return 0;
  }
}

// Ordering 0 is built at once and takes slot 0; the other functions count on its heap being there.
// On failure *out is left null and 1 is returned.
int32_t ZLMI_nodepqueue_create(int32_t seed, ZLMI_nodepqueue **out)
{
  *out = nullptr;
  ZLMI_nodepqueue *q = new (std::nothrow) ZLMI_nodepqueue;
  if (!q) return 1;
  q->seed = seed;
  q->slot[0] = 0;
  q->numslots = 1;
  if (makeheap(q, 0)) {
    delete q;
    return 1;
  }
  *out = q;
  return 0;
}

void ZLMI_nodepqueue_free(ZLMI_nodepqueue **q)
{
  if (!q || !*q) return;
  // Emptying must come before the heaps are freed, since it works through heap 0. The nodes
  // themselves are not deleted here.
  ZLMI_nodepqueue_clear(*q);
  for (ZLMI_pqueue *&h : (*q)->heaps) ZLMI_pqueue_free(&h);
  delete *q;
  *q = nullptr;
}

// Allows one ordering besides 0. After adding 1, adding 1 again returns 0, while adding 2 returns
// 10.
int32_t ZLMI_nodepqueue_addordering(ZLMI_nodepqueue *q, int32_t ordering)
{
  if (ordering < 0 || ordering > 2) return 10;
  if (q->heaps[ordering]) return 0;
  if (q->numslots >= 2) return 10;
  q->slot[ordering] = q->numslots;
  if (makeheap(q, ordering)) {
    q->slot[ordering] = -1;
    return 1;
  }
  // The slot is counted only once the heap exists, so a failed creation does not use it up.
  ++q->numslots;
  // The nodes already queued enter the new ordering.
  ZLMI_pqueue *h0 = q->heaps[0];
  // Inserting into the new heap writes positions in its own slot only, so heap 0 keeps its order
  // during this walk.
  for (int64_t k = 0; k < h0->count; ++k)
    if (ZLMI_pqueue_insert(q->heaps[ordering], h0->elements[k])) return 1;
  return 0;
}

bool ZLMI_nodepqueue_hasordering(const ZLMI_nodepqueue *q, int32_t ordering)
{
  return ordering >= 0 && ordering <= 2 && q->heaps[ordering];
}

int32_t ZLMI_nodepqueue_getslot(const ZLMI_nodepqueue *q, int32_t ordering)
{
  return ordering >= 0 && ordering <= 2 ? q->slot[ordering] : -1;
}

// Heap 0 holds every queued node, so its count is the size of the queue.
int64_t ZLMI_nodepqueue_getsize(const ZLMI_nodepqueue *q) { return q->heaps[0]->count; }

ZLMI_node *ZLMI_nodepqueue_top(const ZLMI_nodepqueue *q, int32_t ordering)
{
  if (!ZLMI_nodepqueue_hasordering(q, ordering)) return nullptr;
  return static_cast<ZLMI_node *>(ZLMI_pqueue_top(q->heaps[ordering]));
}

ZLMI_node *ZLMI_nodepqueue_getelement(const ZLMI_nodepqueue *q, int32_t ordering, int64_t position)
{
  if (!ZLMI_nodepqueue_hasordering(q, ordering)) return nullptr;
  return static_cast<ZLMI_node *>(ZLMI_pqueue_getelement(q->heaps[ordering], position));
}

// A node enters all present heaps or, on failure, none. The fields the orderings compare must not
// change while it is queued; remove it, change it, then insert it again.
int32_t ZLMI_nodepqueue_insert(ZLMI_nodepqueue *q, ZLMI_node *node)
{
  for (int32_t k = 0; k < 3; ++k) {
    if (!q->heaps[k]) continue;
    if (ZLMI_pqueue_insert(q->heaps[k], node)) {
      // Takes the node back out of the heaps that had already accepted it.
      for (int32_t d = 0; d < k; ++d)
        if (q->heaps[d]) ZLMI_pqueue_remove(q->heaps[d], node);
      return 1;
    }
  }
  return 0;
}

void ZLMI_nodepqueue_remove(ZLMI_nodepqueue *q, ZLMI_node *node)
{
  for (ZLMI_pqueue *h : q->heaps)
    if (h) ZLMI_pqueue_remove(h, node);
}

// The chosen ordering only picks the node; it leaves all heaps, so the orderings keep holding the
// same set. Returns null if the ordering is absent.
ZLMI_node *ZLMI_nodepqueue_pop(ZLMI_nodepqueue *q, int32_t ordering)
{
  ZLMI_node *n = ZLMI_nodepqueue_top(q, ordering);
  if (n) ZLMI_nodepqueue_remove(q, n);
  return n;
}

// Draining by ordering 0 is enough, because each removal also takes the node out of the other
// heap.
void ZLMI_nodepqueue_clear(ZLMI_nodepqueue *q)
{
  while (ZLMI_node *n = ZLMI_nodepqueue_top(q, 0)) ZLMI_nodepqueue_remove(q, n);
}
