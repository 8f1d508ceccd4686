// Symmetric orderings: the shared records (ordering parameters, statistics,
// the quotient-graph workspace of the minimum local fill orderings) and the
// symbolic routines that describe the Cholesky factor of a symmetric
// pattern without computing it (elimination tree, postorder, column counts,
// child lists, chains, components, tree statistics), plus pattern
// transposes, normal-matrix patterns and the graph file.
//
// Conventions: a node count n is the "none" value of every index chain;
// column-wise patterns are (count int32, start int64, rows int32); routines
// with scratch take a caller's int32 work array with a start offset and its
// end, and a short work array is a fatal internal error.
#ifndef ZOLMA_ORDER_SYMORD_H
#define ZOLMA_ORDER_SYMORD_H

#include <cstdint>

#include "order/ordsvc.h"

// Parameter array of the ordering core: seven int32 entries, all 0 by default.
enum {
  SYMORD_IPAR_ORDER_METHOD = 1,
  SYMORD_IPAR_NO_DENSE = 3,
  SYMORD_IPAR_PRINT_LEVEL = 5,
  SYMORD_IPAR_TIMING = 6,
  SYMORD_IPAR_COUNT = 7
};
typedef int32_t symord_iparam[SYMORD_IPAR_COUNT];

enum { SYMORD_STAT_NVAL = 19, SYMORD_STAT_NSEC = 28, SYMORD_STAT_NDENSE = 7 };

// Statistics of an ordering run: scalar results, and per timed section the
// accumulated ticks (atomic adds), the number of runs and a work estimate.
struct symord_stat {
  int64_t val[SYMORD_STAT_NVAL];
  int64_t ticks[SYMORD_STAT_NSEC];
  int64_t calls[SYMORD_STAT_NSEC];
  int64_t work[SYMORD_STAT_NSEC];
};

void symord_initiparam(int32_t *iparam);
void symord_initstat(sysenvt *sys, symord_stat *stat);

// Quotient-graph workspace of the minimum local fill orderings. Each node
// owns one contiguous region [ifir, ifir + isze) of the store, of which the
// first iuse entries are in use; iprv/inxt chain the nodes by region
// position (n ends the chain in both directions).
struct sgrapht {
  sysenvt *sysenv;
  bufenv *buf;
  int32_t maxn;
  int64_t maxnnz;
  int32_t n;
  int64_t nnz;
  int64_t ffree;
  int32_t *ilist;
  int64_t *ifir;
  int32_t *iuse;
  int32_t *isze;
  int32_t *inel;
  int32_t frow;
  int32_t lrow;
  int32_t *iprv;
  int32_t *inxt;
  int32_t printlevel;
  int32_t otype;
  int32_t nodense;
  symord_stat stat;
};

sgrapht *sgraph_create(sysenvt *sys, bufenv *buf, int32_t maxn, int64_t extra);
void sgraph_free(sgrapht **g);
void sgraph_init(sgrapht *g, int32_t n, const int32_t *deg);
void sgraph_addedge(sgrapht *g, int32_t i, int32_t j);
void sgraph_setprintlevel(sgrapht *g, int32_t level);
int64_t sgraph_worksize(const sgrapht *g);
int64_t sgraph_worksize_unconstrained(const sgrapht *g);

// Elimination tree from the upper entries (rows i < j) of each column.
void symord_etree(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                  const int32_t *row, int32_t *parent, int64_t off, int64_t wsize, int32_t *work);
// post[k] = the k-th node of a depth-first postorder (children by number).
void symord_postorder(sysenvt *sys, int32_t n, const int32_t *parent, int32_t *post, int64_t off,
                      int64_t wsize, int32_t *work);
// Column counts of L strictly below the diagonal, from the lower entries
// (rows i > j) of each column; post may be null (natural order).
void symord_colcounts(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                      const int32_t *row, const int32_t *parent, const int32_t *post,
                      int32_t *counts, int64_t off, int64_t wsize, int32_t *work);
void symord_symbolic(sysenvt *sys, int32_t n, const int32_t *lcnt, const int64_t *lstart,
                     const int32_t *lrow, const int32_t *ucnt, const int64_t *ustart,
                     const int32_t *urow, int32_t *parent, int32_t *counts, int64_t off,
                     int64_t wsize, int32_t *work);
void symord_symbolicflops(sysenvt *sys, int32_t n, const int32_t *lcnt, const int64_t *lstart,
                          const int32_t *lrow, const int32_t *ucnt, const int64_t *ustart,
                          const int32_t *urow, int32_t *parent, int64_t *nnzl, bigint *flops,
                          int64_t off, int64_t wsize, int32_t *work);
// Tree and counts of P A P^T from the full symmetric pattern of A (both
// triangles, diagonal allowed); perm[k] is the old column at new position k.
int32_t symord_symbolicperm(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                            const int32_t *row, const int32_t *perm, const int32_t *invperm,
                            int32_t *parent, int32_t *counts, int64_t off, int64_t wsize,
                            int32_t *work);
int32_t symord_symbolicinvperm(sysenvt *sys, int32_t n, const int32_t *cnt, const int64_t *start,
                               const int32_t *row, const int32_t *invperm, int32_t *parent,
                               int64_t *nnzl, bigint *flops, int64_t off, int64_t wsize,
                               int32_t *work);
// Child lists of a forest: counts, starts and children of every node
// (parent[i] == root marks a root).
void symord_treechildren(sysenvt *sys, int32_t n, int32_t root, const int32_t *parent,
                         int32_t *childcnt, int32_t *childstart, int32_t *childlist);
// Chain decomposition of an elimination forest: a child continues its
// parent's chain when its column count is one more than the parent's (the
// longest such child wins); chain[i] numbers the chains bottom-up. Returns
// 0, or 1 when the scratch arrays cannot be had.
int32_t symord_treechains(sysenvt *sys, bufenv *buf, int32_t n, const int32_t *parent,
                          const int32_t *childcnt, const int32_t *childstart,
                          const int32_t *childlist, const int32_t *colcounts, int32_t *chain);
int32_t symord_components(sysenvt *sys, int32_t n, bufenv *buf, const int32_t *cnt,
                          const int64_t *start, const int32_t *adj, int32_t *component);
// Number of roots and the longest root-to-leaf node count of a forest.
void symord_etreestats(sysenvt *sys, int32_t n, const int32_t *parent, int32_t *roots,
                       int32_t *height, int64_t off, int64_t wsize, int32_t *work);

// Row-wise pattern of a column-wise m x n pattern (rows by increasing column).
void symord_transposepattern(sysenvt *sys, int32_t m, int32_t n, const int32_t *cnt,
                             const int64_t *start, const int32_t *row, int32_t *rcnt,
                             int64_t *rstart, int32_t *rcol);
void symord_transposepatternskip(sysenvt *sys, int32_t m, int32_t n, const int32_t *cnt,
                                 const int64_t *start, const int32_t *row, int32_t *rcnt,
                                 int64_t *rstart, int32_t *rcol);
void symord_groupedtranspose(sysenvt *sys, int32_t g, int32_t n, const int32_t *cnt,
                             const int64_t *start, const int32_t *row, const int32_t *group,
                             int32_t *gcnt, int64_t *gstart, int32_t *gcol);

// A column-wise pattern and its row-wise transpose, as the product routines
// take them.
struct symord_pattern {
  const int32_t *cnt;
  const int64_t *start;
  const int32_t *idx;
};

// Strictly lower pattern of the normal matrix M = B B^T + C D^T + D C^T over
// n rows in an internal numbering (B the item lists, C and D the two halves
// of the pairs, each list ascending): counts per row, then the entries.
void symord_normalcount(sysenvt *sys, int32_t n, int32_t nb, int32_t nc, symord_pattern b,
                        symord_pattern bt, symord_pattern c, symord_pattern ct, symord_pattern d,
                        symord_pattern dt, int32_t *count, int64_t off, int64_t wend,
                        int32_t *work);
void symord_normalfill(sysenvt *sys, int32_t n, int32_t nb, int32_t nc, symord_pattern b,
                       symord_pattern bt, symord_pattern c, symord_pattern ct, symord_pattern d,
                       symord_pattern dt, const int32_t *count, int64_t *mstart, int32_t *midx,
                       int64_t off, int64_t wend, int32_t *work);

// Binary graph file: n, n weights, n counts, then the adjacency lists, all
// little-endian int32. Returns 0, or the file stream's error code.
int32_t symord_writegraph(sysenvt *sys, const char *filename, int32_t n, const int32_t *cnt,
                          const int64_t *start, const int32_t *adj, const int32_t *weight);
// Builds "sgb-<name>[suffix].sgb.zst" in buf, keeping only the letters,
// digits, '_' and '-' of the name. Returns the length written.
int32_t symord_graphfilename(const char *name, const char *suffix, int32_t bufsize, char *buf);

#endif
