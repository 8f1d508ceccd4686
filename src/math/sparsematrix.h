// Compressed vector sets held by the caller in plain arrays: vector j has
// lengths[j] entries at positions starts[j] .. starts[j] + lengths[j] - 1 of
// the index (int32, in 0 .. dim-1) and value arrays. These routines never
// move a vector; they only reorder entries inside a vector's own positions.
//
// Each routine overwrites *work with a work figure: 4 per entry examined for
// the order check; 24 dim + 11 nvec + 320 per entry sorted for the sort, or
// 5 nvec when nothing needed sorting; 0 for the duplicate search.
//
// Failure: scratch memory from the buffer environments can be missing; the
// routine then returns 1 and the caller's arrays are unchanged.
#ifndef ZOLMA_MATH_SPARSEMATRIX_H
#define ZOLMA_MATH_SPARSEMATRIX_H

#include <cstdint>

struct sysenvt;
struct bufenv;

// 1 when the indices of every vector strictly increase (vectors of fewer
// than two entries count as sorted); stops at the first vector that fails.
// The buffer environment is not used.
int32_t sparsematrix_issorted(sysenvt *sysenv, bufenv *unused, int32_t nvec,
                              const int32_t *lengths, const int64_t *starts,
                              const int32_t *indices, int64_t *work);

// Sorts the entries of every vector by index, each value travelling with its
// index; entries with equal indices keep their relative order. 0, or 1 when
// scratch memory is missing.
int32_t sparsematrix_sortvecs(sysenvt *sysenv, bufenv *buffers, int32_t dim, int32_t nvec,
                              const int32_t *lengths, const int64_t *starts, int32_t *indices,
                              double *values, int64_t *work);

// Groups of duplicate vectors among all nvec: equal index patterns (the
// vectors must be sorted) and values proportional within tol. The groups
// come back as classes of the duplicate-class search: list[0 .. *ngroups)
// the first member of each group, next[v] the following one, nvec ending a
// group. 0, or 1 when scratch memory is missing.
int32_t sparsematrix_findduplicates(sysenvt *sysenv, bufenv *buffers1, bufenv *buffers2,
                                    double tol, int32_t dim, int32_t nvec,
                                    const int32_t *lengths, const int64_t *starts,
                                    const int32_t *indices, const double *values,
                                    int32_t *ngroups, int32_t *list, int32_t *next,
                                    int64_t *work);

#endif
