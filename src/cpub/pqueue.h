// Indexed bucket queue over caller arrays: elements 0 .. n-1 with
// non-negative priorities; priorities 0 .. B-1 have a bucket each and all
// higher ones share one overflow list. Lists are doubly linked, n marks their
// end and an empty bucket, and an element is put at the front of its list.
// A cursor keeps the lowest priority that may hold an element. A negative
// priority and an inconsistent overflow list are fatal errors.
#ifndef ZOLMA_CPUB_PQUEUE_H
#define ZOLMA_CPUB_PQUEUE_H

#include <cstdint>

struct sysenvt;

struct pqueuet {
  sysenvt *env;
  int32_t n;         // elements; also the end mark of a list
  int32_t nbuckets;  // B
  int32_t *heads;    // B bucket heads
  int32_t *queued;   // per element: 1 while queued
  int32_t *priority; // per element
  int32_t *prev;     // per element: previous element of its list, n for none
  int32_t *next;     // per element: next element of its list, n at the end
  int32_t cursor;    // the lowest priority that may hold an element
  int32_t overflow;  // head of the overflow list
};

// Fills the record over the caller's arrays (heads of B entries, the others
// of n entries); the flag array must be all zero.
void pqueue_init(sysenvt *env, int32_t n, int32_t nbuckets, int32_t *heads, int32_t *flags,
                 int32_t *priorities, int32_t *prev, int32_t *next, pqueuet *q);
// Queues e with priority p, moving it when it is already queued.
void pqueue_insert(pqueuet *q, int32_t e, int32_t p);
// Takes the queued element e out.
void pqueue_remove(pqueuet *q, int32_t e);
// 1 and the first element of bucket p; 0 when p is not a bucket or it is empty.
int32_t pqueue_head(const pqueuet *q, int32_t p, int32_t *e);
// 1 with an element of the lowest priority and that priority, without taking
// it out (the front of the lowest bucket; from the overflow list the first of
// least priority); 0 when the queue is empty.
int32_t pqueue_peekmin(pqueuet *q, int32_t *e, int32_t *p);
// 1 and the element after e in its list; 0 at the end.
int32_t pqueue_next(const pqueuet *q, int32_t e, int32_t *next);

#endif
