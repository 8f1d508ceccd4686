// Constrained approximate minimum fill ordering of a symmetric graph and its
// entries: the core (nodes split into consecutive parts ordered one after
// the other), the entry that sets dense nodes aside, supervariable
// compression and expansion, component relabeling and a bucket sort.
//
// Graph input: per node i < ncol a list adj[adjstart[i] .. + adjlen[i]) that
// holds i itself and its neighbours in ascending order; the lists lie in the
// store in node order and the end of the last list is the room the ordering
// may use. Results: 0, or 1 when memory ran out (after "%s(%d): Out of
// space\n").
#ifndef ZOLMA_ORDER_SYMORDCORE_H
#define ZOLMA_ORDER_SYMORDCORE_H

#include <cstdint>

#include "order/symord.h"

enum { SYMORD_GONE = 0, SYMORD_VARIABLE = 1, SYMORD_ELEMENT = 2 };

// Orders nodes 0 .. ncol-1 part by part; nodes ncol .. nrow-1 are external
// (counted in degrees, never ordered). The input arrays are changed.
int32_t symord_computepermutationcore(sysenvt *sys, bufenv *buf, bufenv *buf2,
                                      const int32_t *iparam, int32_t nrow, int32_t ncol,
                                      int32_t npar, const int32_t *partsize, int32_t *adjlen,
                                      int64_t *adjstart, int32_t *adj, int32_t *weight,
                                      int32_t *perm, symord_stat *stat);

// Orders a plain symmetric graph with dense nodes set aside and placed last
// (ascending). The caller's arrays are not changed.
int32_t symord_computepermutation(sysenvt *sys, bufenv *buf, bufenv *buf2, const int32_t *iparam,
                                  int32_t n, const int32_t *adjlen, const int64_t *adjstart,
                                  const int32_t *adj, const int32_t *weight, int32_t *perm,
                                  symord_stat *stat);

// Merges columns with identical row patterns into supervariables. Results
// are allocated on the system environment and owned by the caller.
int32_t symord_compress(sysenvt *sys, bufenv *buf, bufenv *buf2, int32_t nrows, int32_t ncols,
                        const int32_t *colcnt, const int64_t *colstart, const int32_t *rowidx,
                        int32_t *nnode, int32_t *nvar, int32_t **cnt, int64_t **start,
                        int32_t **idx, int32_t **wgt, int32_t **head, int32_t **next);
int32_t symord_expandperm(sysenvt *sys, int32_t ncols, int32_t nvar, const int32_t *head,
                          const int32_t *next, const int32_t *cperm, int32_t *perm);
int32_t symord_splitcomponents(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *cnt,
                               const int64_t *start, const int32_t *idx, const int32_t *wgt,
                               int32_t *ncomp, int32_t *minweight, int32_t *maxweight,
                               int32_t *label);
int32_t symord_bucketsort(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *key,
                          int32_t *count, int32_t *order);

#endif
