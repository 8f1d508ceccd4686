// The superbasic elimination of the classic primal simplex: a start whose
// nonbasic items are not all at a bound (status key ZLM_SK_SUPBAS, for
// example a hot start from a point inside the bounds) is turned into a basic
// solution before the iteration runs.
//
// Items are numbered as everywhere in the classic simplex: below numcon a
// constraint activity (its column in the basis is -e_i), numcon + j
// variable j; the values satisfy A xx - xc = 0.
#ifndef ZOLMA_SIMPLEX_PSIMPLEXSB_H
#define ZOLMA_SIMPLEX_PSIMPLEXSB_H

#include <cstdint>

#include "simplex/dsimplex.h"

// Moves every superbasic item, one at a time, to a bound (a bound flip) or
// into the basis (a basis exchange) along the ratio test, so that the point
// stays as feasible as it is. The candidates are taken by increasing column
// count (a constraint activity counts 1); a free item within tolx of zero is
// left superbasic, as is one whose move is unbounded in the chosen
// direction (the iteration then finds the ray itself). The direction
// follows the reduced cost of the phase (the costs when the basic values
// meet their bounds, else the sum of the violations), towards the bound it
// is nearer to when the reduced cost is small; at most two passes are made.
//
// head (numcon entries, every one below numcon + numvar) names the basis;
// skc and skx must mark exactly its items basic. A singular basis is
// repaired with logicals first, the displaced items becoming superbasic at
// their values. Nonbasic items at a bound are put on it; the basic values
// are computed from the nonbasic ones. Each move counts as an iteration of
// stat->iter[2] (the limit is maxiter of the primal slot). On return 0 the
// keys, values and head describe the new point (xc and xx hold the basic
// values); on 1 (memory) or a failed factorization code nothing was
// written.
int32_t psimplex_removesuperbasics(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                   const simplexprobt *prob, int32_t *skc, int32_t *skx, double *xc,
                                   double *xx, int32_t *head);

#endif
