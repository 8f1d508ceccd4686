// Services the orderings and the graph partitioner take from subsystems 1
// and 2: scratch allocator, timers and tick counts, exact work counter,
// sorts, random generator, parallel loop, file streams, duplicate-vector
// classes, the sparse vector-set record and the indexed bucket queue.
//
// LOCAL STAND-IN (temporary): the indexed bucket queue (pqueue) belongs to
// subsystem 2 and was not in the main line when the orderings were written.
// Namespace `ordshim` below holds a narrow local version with the owner's
// name and contract, to be replaced by the owner's header as it lands.
// Nothing outside src/order and tests/order sees it.
#ifndef ZOLMA_ORDER_ORDSVC_H
#define ZOLMA_ORDER_ORDSVC_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpub/bigint.h"
#include "cpub/bufenv.h"
#include "cpub/dupsub.h"
#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "cpub/sysfile.h"
#include "ivec/ivec.h"
#include "math/randomgen.h"
#include "misc/sort.h"

namespace ordshim {

// ---- indexed bucket queue (owner: subsystem 2, pqueue) --------------------
struct pqueue {
  sysenvt *env;
  int32_t n;
  int32_t nbuckets;
  int32_t *heads;
  int32_t *inqueue;
  int32_t *prio;
  int32_t *prev;
  int32_t *next;
  int32_t cursor;
  int32_t overflow;
};
inline void pqueue_init(sysenvt *env, int32_t n, int32_t nbuckets, int32_t *heads,
                        int32_t *flags, int32_t *prio, int32_t *prev, int32_t *next, pqueue *q) {
  *q = {env, n, nbuckets, heads, flags, prio, prev, next, 0, n};
  for (int32_t b = 0; b < nbuckets; ++b) heads[b] = n;
}
inline void pqueue_unlink(pqueue *q, int32_t e) {
  int32_t pr = q->prev[e], nx = q->next[e];
  if (pr != q->n)
    q->next[pr] = nx;
  else if (q->prio[e] < q->nbuckets)
    q->heads[q->prio[e]] = nx;
  else
    q->overflow = nx;
  if (nx != q->n) q->prev[nx] = pr;
  q->prio[e] = 0;
  q->prev[e] = q->next[e] = q->n;
  q->inqueue[e] = 0;
}
inline void pqueue_insert(pqueue *q, int32_t e, int32_t p) {
  if (p < 0) sysenv_fatal(q->env, __FILE__, __LINE__, "e: %d p: %d<0", e, p);
  q->cursor = std::min(q->cursor, p);
  if (q->inqueue[e]) pqueue_unlink(q, e);
  int32_t *head = p < q->nbuckets ? &q->heads[p] : &q->overflow;
  q->next[e] = *head;
  q->prev[e] = q->n;
  if (*head != q->n) q->prev[*head] = e;
  *head = e;
  q->prio[e] = p;
  q->inqueue[e] = 1;
}
inline void pqueue_remove(pqueue *q, int32_t e) { pqueue_unlink(q, e); }
inline int32_t pqueue_head(pqueue *q, int32_t p, int32_t *e) {
  if (p >= q->nbuckets || q->heads[p] == q->n) return 0;
  *e = q->heads[p];
  return 1;
}
inline int32_t pqueue_peekmin(pqueue *q, int32_t *e, int32_t *p) {
  for (int32_t b = q->cursor; b < q->nbuckets; ++b) {
    if (q->heads[b] != q->n) {
      q->cursor = b;
      *e = q->heads[b];
      *p = b;
      return 1;
    }
  }
  if (q->overflow == q->n) return 0;
  int32_t best = q->overflow;
  for (int32_t x = q->next[best]; x != q->n; x = q->next[x])
    if (q->prio[x] < q->prio[best]) best = x;
  if (q->prio[best] < q->cursor) sysenv_fatal(q->env, __FILE__, __LINE__, "p error");
  q->cursor = q->prio[best];
  *e = best;
  *p = q->prio[best];
  return 1;
}
inline int32_t pqueue_next(pqueue *q, int32_t e, int32_t *next) {
  if (q->next[e] == q->n) return 0;
  *next = q->next[e];
  return 1;
}

}  // namespace ordshim

using namespace ordshim;

// Scratch allocation with the call site, as the core does it.
#define ORD_BUFALLOC(b, count, type) \
  static_cast<type *>(bufenv_alloc(__FILE__, __LINE__, (b), sizeof(type) * (size_t)(count)))
#define ORD_BUFFREE(b, ptr) \
  bufenv_free(__FILE__, __LINE__, (b), reinterpret_cast<void **>(&(ptr)))

#endif
