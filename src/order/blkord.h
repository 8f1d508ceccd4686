// Maximum transversal and block ordering of rectangular patterns: rows and
// a candidate column set are rearranged (by swaps of positions, inverse maps
// kept in step) so that a square, structurally nonsingular block stands
// first; pairs tied by alternating paths to unmatched rows or columns are
// separated; a row set is split into connected blocks.
//
// Positions: rset/invrset order the rows (only positions below nrowc take
// part); cset holds the candidate columns and invcset, where kept, the
// number of columns minus a column's position (0: not in the set). The
// optional second column array receives the same swaps as cset. All errors
// are fatal internal errors.
#ifndef ZOLMA_ORDER_BLKORD_H
#define ZOLMA_ORDER_BLKORD_H

#include <cstdint>

#include "order/ordsvc.h"

int32_t blkord_greedymatch(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                           int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                           int64_t wsize, int32_t *work);
int32_t blkord_maxtran(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                       int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                       int64_t wsize, int32_t *work);
int32_t blkord_colsplit(sysenvt *sys, const spmatt *a, int32_t nrowc, int32_t *rset,
                        int32_t *invrset, int32_t csze, int32_t *cset, int32_t *cset2,
                        int32_t *maxtran, int64_t wsize, int32_t *work);
int32_t blkord_rowsplit(sysenvt *sys, int32_t ncols, const spmatt *arow, const spmatt *acol,
                        int32_t nrowc, int32_t *rset, int32_t *invrset, int32_t csze,
                        int32_t *cset, int32_t *cset2, int64_t wsize, int32_t *work,
                        int64_t invcsize, int32_t *invcset);
int32_t blkord_blocks(sysenvt *sys, int32_t ncols, const spmatt *arow, const spmatt *acol,
                      int32_t m, int32_t *rset, int32_t *invrset, int32_t csze, int32_t *cset,
                      int32_t *invcset, int32_t *blockrows, int32_t *blockcols);

#endif
