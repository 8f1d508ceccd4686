// Binary max-heap of item numbers ordered by an integer key array. The caller
// holds the heap (an array of item numbers, position 0 the top) and the keys
// (indexed by item number); the heap keeps no record. Keys compare as signed
// 32-bit integers. Popping until empty lists the items by decreasing key.
#ifndef ZOLMA_CPUB_IHEAP_H
#define ZOLMA_CPUB_IHEAP_H

#include <cstdint>

// Arranges heap[0..n) into a max-heap by sifting positions 1 .. n-1 up in
// turn; an item never rises above a parent with an equal key.
void iheap_build(int32_t n, int32_t *heap, const int32_t *key);

// Hands out the top item and lowers *count by one (the last item is sifted
// down from the root, towards the larger child, the left one on equal keys).
// Returns 1, or 0 when *count is 0 or below.
int32_t iheap_pop(int32_t *count, int32_t *heap, const int32_t *key, int32_t *top);

#endif
