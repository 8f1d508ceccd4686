// Single-row linear problems, solved directly without a basis factor:
//
//   minimize sum c_j x_j  subject to  sum x_j = e,  l_j <= x_j <= u_j,
//
// where each bound may be absent. Presolve settles a constraint with only
// singleton columns through it (the columns scaled by their coefficients,
// plus a slack for an inequality). The variables are sorted by cost; the
// cheapest go to their upper bounds and the dearest to their lower bounds
// from both ends until one is left to take up the rest of the right-hand
// side: it is basic and its cost is the row's dual value.
//
// This is the part of the simplex task layer that presolve needs; the
// layer's owner completes its module here.
#ifndef ZOLMA_SIMNG_SPESIM_H
#define ZOLMA_SIMNG_SPESIM_H

#include <cstdint>

struct sysenvt;
struct bufenv;

// Outcomes in status.
enum : uint32_t {
  SPESIM_OPTIMAL = 0,
  SPESIM_PRIMAL_INFEASIBLE = 1,  // y is -1 (activity too large) or +1 (too small)
  SPESIM_DUAL_INFEASIBLE = 2,    // unbounded below
  SPESIM_OUT_OF_SPACE = 4,
};
// Per-variable outcomes in vstatus.
enum : int32_t {
  SPESIM_AT_LOWER = 0,
  SPESIM_AT_UPPER = 1,
  SPESIM_BASIC = 2,
  SPESIM_FREE_AT_ZERO = 3,
};

// n >= 1 variables with costs c, bounds l and u read where the bit of j in
// haslo or hasup (words of 32 bits) is set; lower ends must not exceed upper
// ends by more than tolx (fatal otherwise). x, y and vstatus are defined on
// status 0; on status 1 only y. The work arrays come from bufenv.
void spesim_solve(sysenvt *sysenv, bufenv *buffers, double tolx, double tols, int32_t n,
                  const double *c, double e, const double *l, const double *u,
                  const uint32_t *haslo, const uint32_t *hasup, uint32_t *status, double *x,
                  double *y, int32_t *vstatus);

#endif
