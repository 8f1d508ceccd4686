// Problem compression of the classic simplex: fixed variables (and, when
// asked, free constraints) are taken out of a problem so that a simplex run
// works on the rest, and put back afterwards with their values and duals.
//
// Compression never shortens an array: it permutes every problem and
// solution array so that the kept items take positions 0 .. numcon'-1 (and
// 0 .. numvar'-1) in their previous order and the removed ones sit behind
// them. A removed fixed variable at value v is folded into the bounds of its
// constraints (b -= a v) and into cfix; the bounds it touched are saved and
// given back bit for bit by the uncompression.
//
// Two modes. Copy mode (the two copy handles given): the caller's
// column-wise (and row-wise) stores stay untouched and the kept part is
// extracted into two new stores in the new numbering. In-place mode (no copy
// handles): both caller stores are cut down to the kept part, the entries
// that leave (those of removed variables and those of kept variables in
// removed constraints) go to the record, and a kept variable's entry in a
// removed constraint moves that constraint's cost into the variable's
// (c_j += a cc_i); the uncompression rebuilds both stores from the record.
// A record is taken back in the mode it was made in.
//
// Calling order: simplex_compress, then one simplex_uncompress (or
// simplex_freecompression) on the record it made. Failure: 1 (out of space)
// from the compression, which then leaves no record and no copies; the
// arrays and the stores may already be changed and are not to be used again.
#ifndef ZOLMA_SIMPLEX_SIMPLEXCOMPRESS_H
#define ZOLMA_SIMPLEX_SIMPLEXCOMPRESS_H

#include <cstdint>
#include <vector>

struct sysenvt;
struct spmatt;
struct simplexstatt;

// The record that takes a compression back.
struct simplex_compression {
  int32_t numcon = 0, numvar = 0;  // counts before compression
  std::vector<int32_t> conmap;     // new position of each constraint
  std::vector<int32_t> varmap;     // new position of each variable
  // In-place mode: the entries taken out of the stores, in the uncompressed
  // numbering (variable, constraint, value); empty in copy mode.
  int64_t numrem = 0;
  std::vector<int32_t> remvar, remcon;
  std::vector<double> remval;
  int32_t numsaved = 0;  // constraints whose bounds were saved
  std::vector<int32_t> savedcon;
  std::vector<double> savedblc, savedbuc;
  int32_t method = 0;  // 0, the removed-entry method; any other is refused
};

// The arrays that compression permutes. Problem arrays are required; any
// solution array may be null.
struct simplex_comparrays {
  double *cc, *c;
  int32_t *bkc;
  double *blc, *buc;
  int32_t *bkx;
  double *blx, *bux;
  int32_t *skc, *skx;
  double *xc, *xx, *y, *slc, *suc, *slx, *sux;
};

// Removes the variables with bound key FX (except basic ones, by skx, when
// hotstart is set and allfixed is 0) and, with freecon, the free
// constraints. a holds the columns (numvar vectors), at the rows or null.
// *acopy and *atcopy receive the compressed stores (columns and rows);
// basis, when given, is a heading of *numcon entries renumbered to the
// compressed problem (k < numcon' constraint k, numcon' + j variable j); when
// constraints were removed it is emptied (every entry numcon' + numvar').
// Returns 0, or 1 when memory is short.
int32_t simplex_compress(sysenvt *sys, int32_t hotstart, int32_t *numcon, int32_t *numvar,
                         int32_t *basis, int32_t allfixed, int32_t freecon, double *cfix,
                         const spmatt *a, const spmatt *at, spmatt **acopy, spmatt **atcopy,
                         const simplex_comparrays &arr, simplex_compression **rec);

// Takes a compression back: arrays in their first order, bounds and cfix as
// before, removed items given their status (BS for a free constraint with
// dual -cc and the activity of its row at the returned values, the removed
// variables' included; FX for a fixed variable at its value with its reduced
// cost split into slx and sux). numvarc is the compressed number of
// variables; a and at are the caller's stores of compression time. The
// heading basis (may be null) is renumbered back, or emptied over all
// numcon entries when constraints were removed. With solsta 5 or 6 (a
// certificate) the values of removed items are scaled by 0 unless the
// primal (dual) unscaled flag is set. Destroys the copies and the record;
// nothing happens for a null record. A shortage of memory sets trmcode 1.
void simplex_uncompress(sysenvt *sys, simplexstatt *stat, int32_t primunscaled,
                        int32_t dualunscaled, int32_t numvarc, double *cfix, const spmatt *a,
                        const spmatt *at, spmatt **acopy, spmatt **atcopy, int32_t solsta,
                        const simplex_comparrays &arr, int32_t *basis, int32_t *numcon,
                        int32_t *numvar, simplex_compression **rec);

// In-place mode of simplex_compress: a and at (both required) are cut down
// to the kept part in the new numbering. When nothing is removed the record
// stays null and nothing changes.
int32_t simplex_compress(sysenvt *sys, int32_t hotstart, int32_t *numcon, int32_t *numvar,
                         int32_t *basis, int32_t allfixed, int32_t freecon, double *cfix, spmatt *a,
                         spmatt *at, const simplex_comparrays &arr, simplex_compression **rec);

// In-place mode of simplex_uncompress: a and at (the compressed stores) are
// rebuilt at the uncompressed dimensions from the record's entries.
void simplex_uncompress(sysenvt *sys, simplexstatt *stat, int32_t primunscaled,
                        int32_t dualunscaled, int32_t numvarc, double *cfix, spmatt *a, spmatt *at,
                        int32_t solsta, const simplex_comparrays &arr, int32_t *basis,
                        int32_t *numcon, int32_t *numvar, simplex_compression **rec);

// Frees the record (null afterwards); nothing for a null handle.
void simplex_freecompression(sysenvt *sys, simplex_compression **rec);

#endif
