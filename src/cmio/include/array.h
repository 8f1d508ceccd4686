// The small containers of the mixed-integer optimizer: a growable array and
// a first-in first-out queue made of two of them.
//
// An array starts empty (no items, count and capacity 0); a push that finds
// it full grows the capacity to the larger of twice the capacity and
// count + 1 (so 1, 2, 4, 8, ...) and appends. A queue pushes onto its
// in-stack and pops from the top of its out-stack; when the out-stack is
// empty, the whole in-stack is first moved over top first, which reverses
// it, so that items leave in the order they entered. Out of space is 1
// (ZLMI_RES_ERR_SPACE) and leaves the container unchanged.
//
// The containers come in two variants, of integers (positions of rows or
// variables) and of pointers.
#ifndef ZOLMA_CMIO_ARRAY_H
#define ZOLMA_CMIO_ARRAY_H

#include <cstdint>

template <class T>
struct ZLMI_arrayof {
  T *items = nullptr;
  int32_t count = 0, capacity = 0;
};

template <class T>
struct ZLMI_queueof {
  ZLMI_arrayof<T> *in = nullptr, *out = nullptr;
};

using ZLMI_array = ZLMI_arrayof<void *>;
using ZLMI_intarray = ZLMI_arrayof<int32_t>;
using ZLMI_queue = ZLMI_queueof<void *>;
using ZLMI_intqueue = ZLMI_queueof<int32_t>;

// Makes an empty array; 1 when out of space (out then null).
template <class T>
int32_t ZLMI_array_create(ZLMI_arrayof<T> **out);
// Appends item, growing the capacity as above; 1 when out of space.
template <class T>
int32_t ZLMI_array_push(ZLMI_arrayof<T> *a, T item);
// Removes the last item into out; false (out unchanged) when empty.
template <class T>
bool ZLMI_array_pop(ZLMI_arrayof<T> *a, T *out);
// Frees the items and the record (null accepted) and nulls the pointer.
template <class T>
void ZLMI_array_free(ZLMI_arrayof<T> **a);

// Makes an empty queue with its two stacks; 1 when out of space (out then
// holds what was built, for ZLMI_queue_free).
template <class T>
int32_t ZLMI_queue_create(ZLMI_queueof<T> **out);
template <class T>
int32_t ZLMI_queue_push(ZLMI_queueof<T> *q, T item);
template <class T>
bool ZLMI_queue_empty(const ZLMI_queueof<T> *q);
// Frees both stacks and the record (null accepted) and nulls the pointer.
template <class T>
void ZLMI_queue_free(ZLMI_queueof<T> **q);

// The front item of a queue into out; false, out unchanged, when empty.
bool ZLMI_intqueue_pop(ZLMI_intqueue *q, int32_t *out);
bool ZLMI_ptrqueue_pop(ZLMI_queue *q, void **out);

#endif
