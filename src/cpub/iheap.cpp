// Binary max-heap over caller arrays (see iheap.h). Nothing allocates and
// nothing fails; the caller guarantees the item numbers index the keys.
#include "cpub/iheap.h"

void iheap_build(int32_t n, int32_t *heap, const int32_t *key)
{
  for (int32_t start = 1; start < n; ++start) {
    int32_t i = start;
    const int32_t item = heap[i];
    while (i > 0) {
      const int32_t parent = (i - 1) / 2;
      if (!(key[item] > key[heap[parent]])) break;
      heap[i] = heap[parent];
      i = parent;
    }
    heap[i] = item;
  }
}

int32_t iheap_pop(int32_t *count, int32_t *heap, const int32_t *key, int32_t *top)
{
  if (*count <= 0) return 0;
  *top = heap[0];
  const int32_t n = --*count;
  if (n == 0) return 1;
  const int32_t item = heap[n];
  int32_t i = 0;
  for (;;) {
    const int32_t left = 2 * i + 1;
    if (left >= n) break;
    int32_t child = left;
    if (left + 1 < n && key[heap[left + 1]] > key[heap[left]]) child = left + 1;
    if (!(key[item] < key[heap[child]])) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = item;
  return 1;
}
