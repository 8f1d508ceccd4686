// Repair search: a bounded depth-first search that makes a trial point
// (the target: a box of the variables, usually a point) meet the rows. It
// keeps an auxiliary domain, the global bounds narrowed by the search's
// decisions and their propagation. Each step picks a violated target row
// at random, picks a shift of one of its variables that reduces the
// violation (scored by the violation it adds to the variable's other rows),
// restricts the auxiliary domain to the side of the shift (the opposite
// side stacked as the alternative to come back to), propagates the
// domain, and pulls the target into it. The search stops when no row is
// violated, after 200 steps, at the work limit, or when the alternatives
// are used up; the target keeps the bounds the search left on it.
//
// Work counts bound changes by the length of the variable's column and row
// scans by the length of the row.
#ifndef ZOLMA_CMIO_REPAIR_H
#define ZOLMA_CMIO_REPAIR_H

#include <cstdint>
#include <vector>

#include "cmio/include/event.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct ZLMI_zlmi;

struct ZLMI_auxprob {
  const ZLMI_prob *prob = nullptr;
  const ZLMI_settings *s = nullptr;
  std::vector<double> alb, aub;  // the auxiliary domain
  ZLMI_proptrail atrail;         // its bound changes, in order
  // The target during a run and its bound changes; per row the target's
  // minimum and maximum activity and violation, the rows whose target
  // bounds changed since (each listed once), the violated count and the
  // total violation.
  std::vector<double> *tlb = nullptr, *tub = nullptr;
  std::vector<ZLMI_propentry> ttrail;
  // The target's events: its bound changes reach the target trail through
  // the bound handler (subscribed during each step), its modified rows the
  // list through the row handler (subscribed during a run).
  ZLMI_eventdispatcher target;
  ZLMI_eventhandler boundhandler, rowhandler;
  std::vector<double> minact, maxact, viol;
  std::vector<int32_t> modified;
  std::vector<char> mark;
  int32_t numviolated = 0;
  double total = 0.0;
  int64_t work = 0;
  uint32_t rand = 0;  // the settings' seed (-1 gives 0)
  int32_t steps = 0;
};

// Empties the record and takes the settings (seed, feasibility tolerance,
// minimum bound change), which must outlive it.
void ZLMI_auxprob_init(ZLMI_auxprob *rs, const ZLMI_settings &s);
// Takes the problem whose rows the search repairs (it must outlive the
// record) and the auxiliary domain glb, gub. May throw std::bad_alloc.
void ZLMI_auxprob_attach(ZLMI_auxprob *rs, const ZLMI_prob &prob, const double *glb,
                         const double *gub);
// Runs the search on the target box tlb, tub (finite bounds, integral for
// integer variables); worklimit -1 means none. satisfied tells whether the
// target's whole box meets every row within the feasibility tolerance. A
// run first undoes what the previous one left on the auxiliary domain. May
// throw std::bad_alloc.
void ZLMI_auxprob_repair(ZLMI_auxprob *rs, std::vector<double> *tlb, std::vector<double> *tub,
                         bool *satisfied, int64_t worklimit);
// Releases the record's arrays.
void ZLMI_auxprob_free(ZLMI_auxprob *rs);

// The pre-root repair heuristic: the point of each variable's value closest
// to zero within the global bounds is repaired (within a work limit of 200
// times the problem's size, at least 5e6) and, when it then meets the rows,
// offered (taken when it improves on the incumbent). A ZLMI_res_e.
int32_t ZLMI_auxprob_preroot(ZLMI_zlmi *o);

#endif
