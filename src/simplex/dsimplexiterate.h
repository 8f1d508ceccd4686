// One pass of the classic dual simplex: the start-up that turns what the
// caller hands over (a cold start, a basis given through status keys, or a
// basis whose factorization the LU still holds) into a consistent start,
// and the hand-over to the push loop and the main iteration loop.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXITERATE_H
#define ZOLMA_SIMPLEX_DSIMPLEXITERATE_H

#include <cstdint>

#include "simplex/dsimplexselect.h"

struct sysenvt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// The start by par->hotstart: 0 the slack basis (the LU is invalidated
// first); 1, or any kind while the LU holds a factorization, the basis of
// the status keys and of s.basis as given, whose values are put on the
// bounds their statuses name (exactly m basic items, else fatal); 4, 5 and
// 6 the heading rebuilt from the first m basic status keys, rows first,
// the other items placed on a bound (with 5 and 6 a column by its given
// duals slx - sux), the missing positions empty and filled by logicals in
// the factorization; 8 and 9 the arrays as they stand. Other kinds are
// fatal without a factorization, as is a status key outside 1 to 5. The
// basis is then factored (singular positions take logicals), the duals
// kept when the given ones (slc - suc, slx - sux) have the signs the
// statuses ask for (or stat->keepduals is set), else recomputed from the
// basis, and the dual crash of dsimplexcrash runs. When basic reduced
// costs are left (or with hotstart 8 and 9) the push loop takes them
// (dsimplexpush); then, unless the status is final or hotstart is 8 or 9,
// the main loop (dsimplex_select). With docallback the progress codes 58
// and 59 (53 and 54 when dualized) frame the set-up; a stop asked at its
// end ends the pass (trmcode). The set-up's time goes to the setup timer.
void dsimplex_iterate(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                      int32_t docallback, const dsimplexpasst &p, const dsimplexpasssolt &s,
                      lut *lu);

// Checks a certificate of primal infeasibility (*s.solsta 5) left by a run
// on p, whose bounds must be the caller's own: the push loop of a pass with
// zero costs (hotstart 8) takes the basic reduced costs of the certificate
// while the progress reports give the run's objective as the objective
// cut; when it does not end with a certificate, the reduced costs are split
// into bound duals and one more pass from this basis (hotstart 1, subrun
// 2) must end with one or reach the cut (trmcode 15). A confirmed
// certificate leaves prosta 4 and solsta 5; otherwise both become 0 with
// trmcode 7 unless another code is set. Any other solsta is left as it is.
// subrun and objcut_on are clear on return; trmcode 1 when the zero costs
// cannot be had.
void dsimplex_verify_infeasible(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                                const dsimplexpasst &p, const dsimplexpasssolt &s, lut *lu);

#endif
