// The objective cutoff in bound propagation: once a solution of value z is
// known, only points with c'x <= cutoff can improve on it (the cutoff being
// z, lowered by one objective step for an objective that is integral on
// solutions), so the row c'x <= cutoff - cfix bounds every variable of the
// objective. A ZLMI_objprop holds that row over a propagation box and runs
// as the objective-cutoff stage of the propagation loop (conwatch.h).
//
// The row's minimal activity (finite part and count of infinite terms) is
// kept incrementally from the box's bound-changed events, so that a stage
// call that cannot tighten anything costs nothing: the row is looked at
// only when its activity moved since the last look, and then only when the
// slack cutoff - activity falls below the largest term |c_j| (u_j - l_j) of
// that look (domains only shrink during a propagation). A look recomputes
// the activity from the bounds before it proves infeasibility or tightens
// a bound, so the rounding drift of the incremental sums never decides a
// deduction. Its bound changes enter the box's trail without a reason row
// (like decisions), and a proof that the box is empty is not recorded as
// a row conflict: it holds only against the cutoff.
//
// The stage belongs to one box and the thread that propagates it; a
// problem with a quadratic objective has no such row (make answers no
// stage).
#ifndef ZOLMA_CMIO_OBJPROP_H
#define ZOLMA_CMIO_OBJPROP_H

#include <cstdint>
#include <limits>
#include <vector>

#include "cmio/include/conwatch.h"
#include "cmio/include/event.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_objprop {
  ZLMI_propbox *box = nullptr;  // not owned
  const ZLMI_settings *s = nullptr;
  std::vector<int32_t> ind;  // the variables with a nonzero objective coefficient
  double side = 0.0;         // cutoff minus the objective's constant
  // Minimal activity of c'x over the box: finite part, sum of the finite
  // terms' magnitudes, number of infinite terms.
  double finite = 0.0, magnitude = 0.0;
  int32_t ninf = 0;
  // The largest |c_j| (u_j - l_j) at the last look.
  double maxterm = std::numeric_limits<double>::infinity();
  bool moved = true;    // the activity moved since the last look
  int64_t looks = 0;    // looks at the row
  int64_t changes = 0;  // bounds tightened
  ZLMI_eventhandler *handler = nullptr;
};

// Makes the cutoff row over box for the given cutoff (of the minimized
// objective, constant included) and subscribes it to the box's lower and
// upper bound-changed events. *out stays null when the cutoff is not
// finite or the objective is quadratic. 1 when out of space (a partly made
// record is left in out for ZLMI_objprop_free). The record keeps s: it
// must outlive the record.
int32_t ZLMI_objprop_make(ZLMI_propbox *box, const ZLMI_settings &s, double cutoff,
                          ZLMI_objprop **out);
// Unsubscribes and frees; null accepted.
void ZLMI_objprop_free(ZLMI_objprop **op);
// The stage of the propagation loop for op (none for a null op).
ZLMI_propstage ZLMI_objprop_stage(ZLMI_objprop *op);
// One look at the row: sets *infeasible when the activity exceeds the side
// beyond the feasibility tolerance, else tightens the bounds of the
// objective's variables that the side limits. Nothing when *infeasible is
// set already. Answers a handler's error.
int32_t ZLMI_objprop_run(void *user, ZLMI_propbox *box, char *infeasible);

#endif
