// The LO layer's problem record in standard form
//   minimize cᵀx + cfix  subject to  A x = b,  blx ≤ x ≤ bux,
// with A stored by columns (and, where a user asks for it, also by rows)
// and, for every row, the column that serves as its slack (a column whose
// only nonzero lies in that row).
// One generic record for double and double-double values; the
// double-double record is made from a double one by lodata_to_dd and
// carries only the system environment of the header (its users take their
// environments from their own records and do not read the constant).
//
// Every vector is allocated through the system environment and owned by
// the record; creation gives null when an allocation of positive length
// fails (nothing is left behind), and the free functions accept a null
// handle or a partly built record.
#ifndef ZOLMA_LO_LODATA_H
#define ZOLMA_LO_LODATA_H

#include <cstdint>

#include "cpub/ddnum.h"

struct sysenvt;
struct mathenvt;
struct bufenv;

template <class T>
struct lodatat {
  sysenvt *sys;
  mathenvt *mathenv;
  bufenv *bufenv0;
  bufenv *bufenv1;
  int32_t numcon;
  int32_t numvar;
  T *c;
  T cfix;
  int32_t *acolnz;
  int64_t *acolptr;
  int32_t *acolsub;
  T *acolval;
  int32_t *arownz;
  int64_t *arowptr;
  int32_t *arowsub;
  T *arowval;
  T *b;
  T *blx;
  T *bux;
  int32_t *slackcol;
};

using lodata = lodatat<double>;
using lodata_dd = lodatat<ddnum>;

// n values through the system environment, not zeroed; null on failure.
double *lo_vec_alloc(sysenvt *sys, int64_t n);
ddnum *lo_vec_alloc_dd(sysenvt *sys, int64_t n);
// Releases *p when it is not null and sets it to null.
template <class T>
void lo_vec_free(sysenvt *sys, T **p);

// A record of the given sizes, vectors allocated and not filled; numcon,
// numvar and the contents are the caller's to set.
lodata *lodata_create(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz);
// The same without the row-wise copy (its four vectors stay null).
lodata *lodata_create_bycols(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz);
lodata_dd *lodata_create_dd(sysenvt *sys, int32_t numcon, int32_t numvar, int64_t nnz);
void lodata_free(lodata **rec);
void lodata_free_dd(lodata_dd **rec);
// Builds the row-wise copy from the columns (numcon, numvar and the
// column-wise vectors set), replacing one held before: within a row the
// entries follow in column order. False, with no row-wise copy left, when
// memory runs out.
bool lodata_buildrows(lodata *rec);
// A packed double-double copy of src (the starts are prefix sums of the
// counts), or null when memory runs out; the copy has a row-wise copy when
// src has one.
lodata_dd *lodata_to_dd(const lodata *src);

#endif
