// Growable arrays and queues (see array.h), instantiated for integers and
// pointers.
#include "cmio/include/array.h"

#include <algorithm>
#include <new>

#include "cmio/include/miores.h"

// Keeps items in heap arrays that double when full, and makes a first-in first-out queue from two
// of them used as stacks. A push goes onto the in-array; a pop takes the last item of the
// out-array, which is refilled by turning the in-array over once it is empty. Running out of
// memory while creating or pushing comes back as a result code, and popping from an empty
// container returns false.
template <class T>
int32_t ZLMI_array_create(ZLMI_arrayof<T> **out)
{
  *out = new (std::nothrow) ZLMI_arrayof<T>;
  return *out ? ZLMI_RES_OK : ZLMI_RES_ERR_SPACE;
}

template <class T>
int32_t ZLMI_array_push(ZLMI_arrayof<T> *a, T item)
{
  if (a->count == a->capacity) {
    // The size is computed in 64 bits, so doubling past INT32_MAX is refused here instead of
    // overflowing. The count + 1 serves a capacity of 0, where doubling gains nothing: the room
    // grows 0, 1, 2, 4.
    const int64_t want = std::max<int64_t>(2 * int64_t{a->capacity}, int64_t{a->count} + 1);
    if (want > INT32_MAX) return ZLMI_RES_ERR_SPACE;
    T *items = new (std::nothrow) T[static_cast<size_t>(want)];
    if (!items) return ZLMI_RES_ERR_SPACE;
    std::copy(a->items, a->items + a->count, items);
    // Released only after the copy; a failure above returns with the array unchanged.
    delete[] a->items;
    a->items = items;
    a->capacity = static_cast<int32_t>(want);
  }
  a->items[a->count++] = item;
  return ZLMI_RES_OK;
}

template <class T>
bool ZLMI_array_pop(ZLMI_arrayof<T> *a, T *out)
{
  if (a->count == 0) return false;
  *out = a->items[--a->count];
  return true;
}

// A null *a is accepted, and *a ends null, so a repeated call does nothing.
template <class T>
void ZLMI_array_free(ZLMI_arrayof<T> **a)
{
  if (*a) delete[](*a)->items;
  delete *a;
  *a = nullptr;
}

template <class T>
int32_t ZLMI_queue_create(ZLMI_queueof<T> **out)
{
  *out = new (std::nothrow) ZLMI_queueof<T>;
  if (!*out) return ZLMI_RES_ERR_SPACE;
  if (int32_t r = ZLMI_array_create(&(*out)->in)) return r;
  return ZLMI_array_create(&(*out)->out);
}

template <class T>
int32_t ZLMI_queue_push(ZLMI_queueof<T> *q, T item)
{
  return ZLMI_array_push(q->in, item);
}

template <class T>
bool ZLMI_queue_empty(const ZLMI_queueof<T> *q)
{
  return q->in->count + q->out->count == 0;
}

template <class T>
void ZLMI_queue_free(ZLMI_queueof<T> **q)
{
  if (*q) {
    ZLMI_array_free(&(*q)->in);
    ZLMI_array_free(&(*q)->out);
  }
  delete *q;
  *q = nullptr;
}

namespace {

// The out-stack never holds more than the items pushed, so moving the
// in-stack over grows it to at most the in-stack's capacity: the moves
// reuse that room and cannot fail once it is reserved.
template <class T>
bool queuepop(ZLMI_queueof<T> *q, T *out)
{
  // Refilling before the out-array is empty would put newer items on top of older ones. After
  // pushes of 1, 2, 3 it holds 3, 2, 1 and gives 1; a 4 pushed next waits until 2 and 3 are gone.
  if (q->out->count == 0) {
    ZLMI_arrayof<T> *in = q->in, *o = q->out;
    if (in->count == 0) return false;
    if (o->capacity < in->count) {
      T *items = new (std::nothrow) T[static_cast<size_t>(in->capacity)];
      // Without room for the reversal the front item is taken directly.
      if (!items) {
        *out = in->items[0];
        // Shifting the rest down keeps the order, at a cost linear in the queue's length.
        std::copy(in->items + 1, in->items + in->count, in->items);
        --in->count;
        return true;
      }
      // The out-array is empty here, so nothing has to be copied.
      delete[] o->items;
      o->items = items;
      o->capacity = in->capacity;
    }
    T item{};
    while (ZLMI_array_pop(in, &item)) o->items[o->count++] = item;
  }
  return ZLMI_array_pop(q->out, out);
}

}  // namespace

bool ZLMI_intqueue_pop(ZLMI_intqueue *q, int32_t *out) { return queuepop(q, out); }

bool ZLMI_ptrqueue_pop(ZLMI_queue *q, void **out) { return queuepop(q, out); }

template int32_t ZLMI_array_create(ZLMI_arrayof<int32_t> **);
template int32_t ZLMI_array_push(ZLMI_arrayof<int32_t> *, int32_t);
template bool ZLMI_array_pop(ZLMI_arrayof<int32_t> *, int32_t *);
template void ZLMI_array_free(ZLMI_arrayof<int32_t> **);
template int32_t ZLMI_queue_create(ZLMI_queueof<int32_t> **);
template int32_t ZLMI_queue_push(ZLMI_queueof<int32_t> *, int32_t);
template bool ZLMI_queue_empty(const ZLMI_queueof<int32_t> *);
template void ZLMI_queue_free(ZLMI_queueof<int32_t> **);
template int32_t ZLMI_array_create(ZLMI_arrayof<void *> **);
template int32_t ZLMI_array_push(ZLMI_arrayof<void *> *, void *);
template bool ZLMI_array_pop(ZLMI_arrayof<void *> *, void **);
template void ZLMI_array_free(ZLMI_arrayof<void *> **);
template int32_t ZLMI_queue_create(ZLMI_queueof<void *> **);
template int32_t ZLMI_queue_push(ZLMI_queueof<void *> *, void *);
template bool ZLMI_queue_empty(const ZLMI_queueof<void *> *);
template void ZLMI_queue_free(ZLMI_queueof<void *> **);
