// The breakpoint heap of the parametric primal-dual simplex: a binary
// max-heap over the n variables keyed by break_key.
//
// Slots are numbered from 1 (the children of slot k are 2k and 2k + 1);
// slots 1 .. break_next − 1 hold variable indices, slot 0 holds n, and
// break_pos[j] is the slot of j or 0 when j is not in the heap, so an empty
// heap has break_next = 1. Keys are upper bounds of the breakpoints: an
// update only raises a key, and the caller lowers the key of the top, or
// removes it, when it finds that the key exceeds the breakpoint. No key in
// the heap is 0.
//
// Every operation adds the work units it costs to work, so that the run's
// effort is counted independently of the machine. The keys have the run's
// number type K (double or double-double); a key is 0 only when it equals
// K(0) exactly, so a NaN or a double-double with a nonzero low part stays.
#ifndef ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_HEAP_H
#define ZOLMA_LO_PURIFY_PRIMALDUALSIMPLEX_HEAP_H

#include <cstdint>
#include <utility>
#include <vector>

template <class K>
struct pdsbreakheap {
  std::vector<K> break_key;
  std::vector<int32_t> break_heap, break_pos;
  // The key of the variable in each slot, beside break_key: a sift
  // compares slots, and reads them here in one array instead of through
  // the variables they hold.
  std::vector<K> slot_key;
  int64_t break_next = 1;
  int64_t work = 0;

  // An empty heap for n variables.
  void reset(int32_t n)
  {
    break_key.assign(static_cast<size_t>(n), K(0.0));
    break_heap.assign(static_cast<size_t>(n) + 1, 0);
    slot_key.assign(static_cast<size_t>(n) + 1, K(0.0));
    break_heap[0] = n;
    break_pos.assign(static_cast<size_t>(n), 0);
    break_next = 1;
  }

  bool empty() const { return break_next < 2; }
  int32_t top() const { return break_heap[1]; }
  bool contains(int32_t j) const { return break_pos[j] != 0; }
  const K &key(int32_t j) const { return break_key[j]; }
  // The heap as the pricing reads it: the key and slot of j, and the next
  // free slot.
  const K &heap_key(int32_t j) const { return break_key[j]; }
  int32_t heap_pos(int32_t j) const { return break_pos[j]; }
  int64_t heap_end() const { return break_next; }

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
    while (2 * k < break_next) {
      int64_t c = 2 * k;
      if (c + 1 < break_next && !(keyat(c + 1) < keyat(c))) ++c;
      if (!(keyat(c) > keyat(k))) return;
      swapslots(k, c);
      k = c;
      work += 192;
    }
  }

  // Files j with key x: 0 removes j, a key above the stored one raises
  // it, a lower one is left for the caller to find at the top, and a
  // variable not in the heap enters with a key other than 0.
  void pds_heapupdate(const K &x, int32_t j)
  {
    const int64_t at = break_pos[j];
    if (at != 0 && x == K(0.0)) {
      remove(j);
    } else if (at != 0) {
      if (x > break_key[j]) {
        work += 256;
        break_key[j] = x;
        slot_key[at] = x;
        pds_heapsift(at);
      } else {
        work += 128;
      }
    } else if (!(x == K(0.0))) {
      work += 256;
      const int64_t k = break_next++;
      break_heap[k] = j;
      break_pos[j] = static_cast<int32_t>(k);
      break_key[j] = x;
      slot_key[k] = x;
      pds_heapsift(k);
    } else {
      work += 64;
    }
  }

  // Takes j out of the heap: the element of the last occupied slot moves
  // into j's slot (nothing moves when that is j's own).
  void remove(int32_t j)
  {
    const int64_t at = break_pos[j];
    const int64_t last = --break_next;
    break_pos[j] = 0;
    if (at == last) {
      work += 192;
      return;
    }
    work += 384;
    break_heap[at] = break_heap[last];
    slot_key[at] = slot_key[last];
    break_pos[break_heap[at]] = static_cast<int32_t>(at);
    pds_heapsift(at);
  }

  // Lowers the key of j, which is in the heap, to x > 0.
  void lower(int32_t j, const K &x)
  {
    work += 192;
    break_key[j] = x;
    slot_key[break_pos[j]] = x;
    pds_heapsift(break_pos[j]);
  }

private:
  const K &keyat(int64_t k) const { return slot_key[k]; }
  void swapslots(int64_t a, int64_t b)
  {
    std::swap(break_heap[a], break_heap[b]);
    std::swap(slot_key[a], slot_key[b]);
    break_pos[break_heap[a]] = static_cast<int32_t>(a);
    break_pos[break_heap[b]] = static_cast<int32_t>(b);
  }
};

using pdsheap = pdsbreakheap<double>;

#endif
