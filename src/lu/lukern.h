// Sparse triangular kernels of the lu solves (used only inside src/lu).
//
// Each kernel finds the nonzero pattern of its result by a depth-first
// search over the factor's vectors and then works along the reverse finish
// order; the L and U forward kernels give the search a budget of nrow/4
// entries and fall back to a plain sweep over the pivot order once it is
// spent. Work counts are returned as symbolic (search) and numeric parts.
#ifndef ZOLMA_LU_LUKERN_H
#define ZOLMA_LU_LUKERN_H

#include <cstdint>

#include "lu/lu.h"

// L kernels: in (by row, nonzero on inlist[0..n0)) is consumed into out with
// its list outlist (also the search stack, nrow entries); reach receives up to
// nrow entries; marks by row are 0 on entry and 1 on the output list on
// return.
void lu_lsolvekernel(lut *o, double tau, double *in, int32_t n0, const int32_t *inlist,
                     int32_t *reach, double *out, int32_t *outlen, int32_t *outlist,
                     int32_t *marks, int64_t *sym, int64_t *num);
void lu_lsolvedropkernel(lut *o, double *in, int32_t n0, const int32_t *inlist, int32_t *reach,
                         double *out, int32_t *outlen, int32_t *outlist, int32_t *marks,
                         int64_t *sym, int64_t *num);
// The transposed kernel keeps the results of magnitude above tau.
void lu_ltsolvekernel(lut *o, double tau, double *in, int32_t n0, const int32_t *inlist,
                      int32_t *reach, double *out, int32_t *outlen, int32_t *outlist,
                      int32_t *marks, int64_t *sym, int64_t *num);

// U⁻¹ on x (by row, nonzero on xlist, consumed) into y by column. iwork holds
// nrow entries (stack and finish list); marks by row are 0 on entry and on
// return. With acc (by row, zero on entry and return) the drop variant runs.
void lugslv_usolve(lut *o, double tau, double *x, int32_t xlen, const int32_t *xlist, double *y,
                   int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *marks, int64_t *sym,
                   int64_t *num);
void lugslv_usolvedrop(lut *o, double *x, int32_t xlen, const int32_t *xlist, double *y,
                       int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *marks, double *acc,
                       int64_t *sym, int64_t *num);

// U⁻ᵀ on c (by column, nonzero on clist, consumed) into y by row. iwork holds
// ncol entries; cmarks by column are 0 on entry and on return.
void lu_utsolvekernel(lut *o, double tau, double *c, int32_t clen, const int32_t *clist,
                      double *y, int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *cmarks,
                      int64_t *sym, int64_t *num);

#endif
