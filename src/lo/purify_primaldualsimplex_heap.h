// The breakpoint heap of the parametric primal-dual simplex: a binary
// max-heap over the n variables keyed by heap_key.
//
// Slots are numbered from 1 (the children of slot k are 2k and 2k + 1);
// slots 1 .. heap_end − 1 hold variable indices, slot 0 holds n, and
// heap_pos[j] is the slot of j or 0 when j is not in the heap, so an empty
// heap has heap_end = 1. Keys are upper bounds of the breakpoints: an
// update only raises a key, and the caller lowers the key of the top, or
// removes it, when it finds that the key exceeds the breakpoint. No key in
// the heap is 0.
//
// Every operation adds the work units it costs to work, so that the run's
// effort is counted independently of the machine.
#ifndef ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_HEAP_H
#define ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_HEAP_H

#include <cstdint>
#include <utility>
#include <vector>

struct pdsheap {
  std::vector<double> heap_key;
  std::vector<int32_t> heap, heap_pos;
  int64_t heap_end = 1;
  int64_t work = 0;

  // An empty heap for n variables.
  void reset(int32_t n)
  {
    heap_key.assign(static_cast<size_t>(n), 0.0);
    heap.assign(static_cast<size_t>(n) + 1, 0);
    heap[0] = n;
    heap_pos.assign(static_cast<size_t>(n), 0);
    heap_end = 1;
  }

  bool empty() const { return heap_end < 2; }
  int32_t top() const { return heap[1]; }
  bool contains(int32_t j) const { return heap_pos[j] != 0; }
  double key(int32_t j) const { return heap_key[j]; }

  // Restores the order around slot k: up while its key is strictly above
  // its parent's (an equal parent stops it), else down, where the right
  // child is taken when its key is not below the left one's and a child
  // only rises when its key is strictly greater.
  void pds_heapsift(int64_t k)
  {
    if (k >= 2 && keyat(k) > keyat(k / 2)) {
      work += 128;
      while (k >= 2 && keyat(k) > keyat(k / 2)) {
        swapslots(k, k / 2);
        k /= 2;
        work += 128;
      }
      return;
    }
    work += 192;
    while (2 * k < heap_end) {
      int64_t c = 2 * k;
      if (c + 1 < heap_end && !(keyat(c + 1) < keyat(c))) ++c;
      if (!(keyat(c) > keyat(k))) return;
      swapslots(k, c);
      k = c;
      work += 192;
    }
  }

  // Files j with key x: 0 removes j, a key above the stored one raises
  // it, a lower one is left for the caller to find at the top, and a
  // variable not in the heap enters with a key other than 0.
  void pds_heapupdate(double x, int32_t j)
  {
    const int64_t at = heap_pos[j];
    if (at != 0 && x == 0.0) {
      remove(j);
    } else if (at != 0) {
      if (x > heap_key[j]) {
        work += 256;
        heap_key[j] = x;
        pds_heapsift(at);
      } else {
        work += 128;
      }
    } else if (x != 0.0) {
      work += 256;
      const int64_t k = heap_end++;
      heap[k] = j;
      heap_pos[j] = static_cast<int32_t>(k);
      heap_key[j] = x;
      pds_heapsift(k);
    } else {
      work += 64;
    }
  }

  // Takes j out of the heap: the element of the last occupied slot moves
  // into j's slot (nothing moves when that is j's own).
  void remove(int32_t j)
  {
    const int64_t at = heap_pos[j];
    const int64_t last = --heap_end;
    heap_pos[j] = 0;
    if (at == last) {
      work += 192;
      return;
    }
    work += 384;
    heap[at] = heap[last];
    heap_pos[heap[at]] = static_cast<int32_t>(at);
    pds_heapsift(at);
  }

  // Lowers the key of j, which is in the heap, to x > 0.
  void lower(int32_t j, double x)
  {
    work += 192;
    heap_key[j] = x;
    pds_heapsift(heap_pos[j]);
  }

private:
  double keyat(int64_t k) const { return heap_key[heap[k]]; }
  void swapslots(int64_t a, int64_t b)
  {
    std::swap(heap[a], heap[b]);
    heap_pos[heap[a]] = static_cast<int32_t>(a);
    heap_pos[heap[b]] = static_cast<int32_t>(b);
  }
};

#endif
