// Integer arithmetic of the presolve's diophantine reduction.
//
// An equation c_z z + c_w w = b over integers z, w with integral data has
// integer solutions exactly when gcd(c_z, c_w) divides b; after dividing
// the equation by that divisor, every solution is z = p - c_w t,
// w = q + c_z t for an integer t, where (p, q) is any one solution.
#ifndef ZOLMA_CMIO_PRESOL_DIOPH_H
#define ZOLMA_CMIO_PRESOL_DIOPH_H

#include <cstdint>

// The greatest common divisor of |a| and |b| by the binary method;
// gcd(0, b) = |b| and gcd(a, 0) = |a|.
uint64_t ZLMI_gcd64(int64_t a, int64_t b);

// The integer nearest to v when v lies within 1e-15 of it and its magnitude
// is at most 2^63; false otherwise.
bool ZLMI_toint64(double v, int64_t *out);

// One solution of a p + b q = c for coprime nonzero a and b (of magnitude
// below 2^31), with 0 <= p < |b|; false when the solution's q does not fit
// into 64 bits.
bool ZLMI_exteuclid(int64_t a, int64_t b, int64_t c, int64_t *p, int64_t *q);

// The least denominator d <= maxden with a d within 1e-12 of an integer
// (relative to max(1, |a d|)), found among the convergents of a's continued
// fraction; false when there is none.
bool ZLMI_denominator(double a, int64_t maxden, int64_t *den);

#endif
