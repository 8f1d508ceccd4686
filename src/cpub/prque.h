// Bucket queue of elements 0 .. maxe-1 with priorities 0 .. maxp, kept in
// the caller's integer work space: a doubly linked list per priority (the
// most recently inserted element first), the lowest recorded priority, the
// number of queued elements and a scan cursor. An element that is not queued
// carries the priority maxp + 1; maxe marks the end of a list, an empty
// bucket and a cursor at none. Misuse (an element or priority out of range,
// a count gone negative, an inconsistent lowest priority) is fatal.
#ifndef ZOLMA_CPUB_PRQUE_H
#define ZOLMA_CPUB_PRQUE_H

#include <cstdint>

struct sysenvt;

struct prquet {
  sysenvt *env;
  int32_t notqueued;  // maxp + 1
  int32_t maxe;
  int32_t maxp;
  int32_t cursor;     // an element, or maxe
  int32_t *heads;     // maxp + 1 bucket heads
  int32_t *priority;  // per element, maxp + 1 when not queued
  int32_t *next;
  int32_t *prev;
  int32_t lowest;     // lowest recorded priority, maxp + 1 when none
  int32_t count;      // queued elements
};

// An empty record (null when memory is short); the work space is the caller's.
prquet *prque_create(sysenvt *env);
void prque_destroy(prquet **q);
// 1 when set up in work; 0 when work holds fewer than maxp + 3 maxe + 1
// entries (the record must then not be used).
int32_t prque_init(prquet *q, int32_t maxe, int32_t maxp, int64_t worksize, int32_t *work);
// (Re)queues e at the front of bucket p.
void prque_insert(prquet *q, int32_t e, int32_t p);
// Requeues e with its priority lowered by d.
void prque_decrease(prquet *q, int32_t e, int32_t d);
// Takes e out (nothing when it is not queued); a cursor on e moves on to the
// next element of the queue in priority order.
void prque_remove(prquet *q, int32_t e);
// As prque_remove without the count check; a cursor on e moves to the next
// element of its bucket.
void prque_unlink(prquet *q, int32_t e);
// 1 with the cursor on the first element of the lowest priority; 0 when empty.
int32_t prque_first(prquet *q);
// 1 with the cursor on the first element of bucket p; 0 when it is empty.
int32_t prque_headof(prquet *q, int32_t p);
// Moves the cursor to the next element of its bucket (to none at the end);
// 0 when the cursor was already at none.
int32_t prque_next(prquet *q);
// 1 with the cursor's element and its priority; 0 when the cursor is at none.
int32_t prque_current(const prquet *q, int32_t *e, int32_t *p);

#endif
