// Classes of duplicate sparse vectors. Vector v (0 <= v < n) holds length[v]
// entries at positions starts[v] .. starts[v] + length[v] - 1 of an index
// array (int32, indexes in 0 .. m-1) and, for the refinement, of a value
// array.
//
// Classes come back in two caller arrays of n int32: list[0 .. classes)
// holds one member of each class (its head) and link[v] the next member of
// v's class, n ending the class. Vectors that were not candidates are not
// touched.
//
// dupsub_find puts the candidates with equal sequences of counted indexes
// into one class, by partition refinement in time linear in their entries;
// dupsub_refine splits classes further into vectors that are scalar
// multiples of each other within a tolerance. Failure: only the refinement
// can fail (its scratch memory), leaving the classes as they came in.
#ifndef ZOLMA_CPUB_DUPSUB_H
#define ZOLMA_CPUB_DUPSUB_H

#include <cstdint>

struct sysenvt;
struct bufenv;

// *classes holds on entry the number of candidates listed in list, on return
// the number of classes. mask (may be none): positions whose index has mask
// value 0 are skipped. cursor: n int32 of work; mark: m int32, all zero on
// entry and on return. The two work sizes are not read.
void dupsub_find(sysenvt *env, int32_t n, int32_t m, const int64_t *starts,
                 const int32_t *lengths, const int32_t *indexes, const int32_t *mask,
                 int32_t *classes, int32_t *list, int32_t *link, int64_t cursorsize,
                 int32_t *cursor, int64_t marksize, int32_t *mark);

// Splits the classes of dupsub_find by values: each member is scaled by its
// signed value of largest magnitude (the first one on ties), and members
// stay together while their scaled values, position by position, lie within
// tol of the smallest one of their run. 1, or 0 when the buffer environment
// cannot supply the work (classes, list and link unchanged). m and indexes
// are not read.
int32_t dupsub_refine(sysenvt *env, bufenv *buffers, double tol, int32_t n, int32_t m,
                      const int64_t *starts, const int32_t *lengths, const int32_t *indexes,
                      const double *values, int32_t *classes, int32_t *list, int32_t *link);

#endif
