// Binary search over a byte-ordered table of names. The first and the last
// entry are tested directly; the search then halves the open range between
// them, so a hit on either end costs one comparison.
#include "zolma/messages/strtab.h"

#include <cstring>

int32_t strtab_bsearch(int32_t n, const char *const *table, const char *key)
{
  if (n <= 0 || !key) return -1;
  if (std::strcmp(key, table[0]) == 0) return 0;
  int32_t hi = n - 1;
  if (std::strcmp(key, table[hi]) == 0) return hi;
  if (n < 3) return -1;
  int32_t lo = 0;
  // Invariant: table[lo] < key < table[hi] whenever the key is present.
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = std::strcmp(key, table[mid]);
    if (c == 0) return mid;
    if (c > 0)
      lo = mid;
    else
      hi = mid;
  }
  return -1;
}
