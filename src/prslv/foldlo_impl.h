// The folding record's layout, shared by the folding (prslv/foldlo) and its
// analysis (prslv/foldlo_ana).
#ifndef ZOLMA_PRSLV_FOLDLO_IMPL_H
#define ZOLMA_PRSLV_FOLDLO_IMPL_H

#include <cstdint>
#include <vector>

#include "prslv/foldlo.h"
#include "prslv/foldpart.h"

struct foldlot {
  sysenvt *sys = nullptr;
  mathenvt *mathenv = nullptr;
  int32_t status = FOLDLO_STATUS_NOT_INVOKED;
  int32_t phase = 0;
  int32_t ipar[5] = {0, 0, 1, 0, 0};
  double dpar[3] = {1e-9, 0.8, 1e-12};
  int32_t istat[23] = {};
  int64_t lstat[8] = {};
  double dstat[11] = {};
  int32_t maxrows = 0, maxcols = 0;
  int64_t maxnz = 0;
  // The problem by columns (entry counts in colnz; the view's counts are
  // the refinement's active counts) and its row-wise copy.
  foldviewt cols, rows;
  foldvec<int32_t> colnz;
  foldvec<double> c, l, u, b;
  foldvec<uint8_t> mirror;
  foldpartt colpart, rowpart;
  foldsplitt work;
  foldvec<int32_t> colclass, rowclass;
  int64_t foldednz = -1;
};

// Describes a successful folding in the statistics int 6 to 22, 64-bit 3
// to 7 and double 7 and 8 (cell sizes, duplicate cells, kinds of blocks);
// changes neither partition. Requires status 8 and phase 1 with the
// row-wise copy present. Answers 0, 1 when memory ran out, 5 otherwise.
int32_t foldlo_analyze(foldlot *f);

#endif
