// The relaxation of a node: the task's problem with every variable
// continuous and the node's variable bounds, solved by a continuous
// optimizer of the library on a child task. This is the one door through
// which the search solves relaxations; another engine (a hot-started
// simplex) fits behind the same functions.
//
// Calling order: ZLMI_relax_create once, ZLMI_relax_solve per node,
// ZLMI_relax_free at the end. Values in and out are in the minimized sense
// of the optimizer's problem.
#ifndef ZOLMA_CMIO_MIORELAX_H
#define ZOLMA_CMIO_MIORELAX_H

#include <cstdint>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;
struct ZLMI_relax;

enum ZLMI_relaxsta_e : int32_t {
  ZLMI_RELAX_OPTIMAL = 0,    // solved: bound, x and reduced costs valid
  ZLMI_RELAX_INFEAS = 1,     // a certificate of primal infeasibility
  ZLMI_RELAX_UNBOUNDED = 2,  // a certificate of dual infeasibility
  ZLMI_RELAX_UNKNOWN = 3,    // no answer: stall, numerical trouble or a limit
};

struct ZLMI_relaxsol {
  int32_t status = ZLMI_RELAX_UNKNOWN;
  double bound = 0.0;   // a lower bound of the relaxation: the smaller of both objectives
  double objval = 0.0;  // primal objective
  std::vector<double> x;
  std::vector<double> redcost;  // reduced costs; empty when not meaningful
  bool hasbasis = false;        // the interior-point relaxation has no basis
  int64_t iterations = 0;
};

// Makes the relaxation of the task; a ZLMI_res_e.
int32_t ZLMI_relax_create(zlmtaskt *task, const ZLMI_prob &prob, const ZLMI_settings &s,
                          ZLMI_relax **out);
void ZLMI_relax_free(ZLMI_relax **relax);
// Switches the relaxation's feasibility tolerances to 1e-12 (precise) or
// back to the task's; a ZLMI_res_e.
int32_t ZLMI_relax_setprecise(ZLMI_relax *relax, bool precise);
// Solves the relaxation with the variable bounds lb, ub within timelimit
// seconds (negative: none); a ZLMI_res_e for failures of the library (out of
// memory), the outcome in sol.
int32_t ZLMI_relax_solve(ZLMI_relax *relax, const double *lb, const double *ub, double timelimit,
                         ZLMI_relaxsol *sol);

#endif
