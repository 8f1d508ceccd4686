// The two steps of the duplicate-vector search, over any vector set that can
// tell the start and length of each vector: packed (starts and lengths, for
// dupsub) or ranged (begin and end, for the sparse vector set). Written once
// and instantiated for both in dupsub.cpp. Only the duplicate-search sources
// include this header.
#ifndef ZOLMA_CPUB_DUPSUB_CORE_H
#define ZOLMA_CPUB_DUPSUB_CORE_H

#include <cstdint>

struct sysenvt;

struct dupsub_packed {
  const int64_t *starts;
  const int32_t *lengths;
  int64_t start(int32_t v) const { return starts[v]; }
  int32_t length(int32_t v) const { return lengths[v]; }
};

struct dupsub_ranges {
  const int64_t *begin;
  const int64_t *end;
  int64_t start(int32_t v) const { return begin[v]; }
  int32_t length(int32_t v) const { return static_cast<int32_t>(end[v] - begin[v]); }
};

// Work of the value refinement, n entries each.
struct dupsub_splitwork {
  int32_t *pos;      // per vector: next position to read
  double *scale;     // per vector: 1 / signed largest considered value
  double *key;       // per member of the class being split
  int32_t *members;  // companion of the keys
  int32_t *stack;    // stack of the key sort
};

// Pattern refinement (see dupsub_find); mask may be none.
template <class Set>
void dupsub_partition(sysenvt *env, int32_t n, const Set &set, const int32_t *indexes,
                      const int32_t *mask, int32_t *classes, int32_t *list, int32_t *link,
                      int32_t *cursor, int32_t *mark);

// Value refinement (see dupsub_refine) of the classes of dupsub_partition,
// reading only the considered entries when a mask is given.
template <class Set>
void dupsub_split(sysenvt *env, double tol, int32_t n, const Set &set, const int32_t *indexes,
                  const int32_t *mask, const double *values, int32_t *classes, int32_t *list,
                  int32_t *link, const dupsub_splitwork &work);

#endif
