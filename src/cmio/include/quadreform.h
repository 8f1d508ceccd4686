// The quadratic reformulation of the mixed-integer optimizer. A task with a
// quadratic objective or quadratic constraints is turned into a clone whose
// remaining quadratic parts are convex (concave where they must be) and
// whose products of a bounded integer with another bounded variable are
// replaced by exact linear algebra: McCormick rows for binary factors, a
// binary expansion for general integers. A nonconvex form over bounded
// integers is made convex by moving a diagonal into linearized squares (an
// eigenvalue shift, a per-row SDP or an SDP relaxation of the whole task).
// At every point whose integer variables are integral the clone's objective
// and constraints equal the task's, and its first variables and rows are
// the task's.
//
// The reformulation gives up without error when it cannot help (a
// nonconvex part that no product can absorb, nothing linearizable): the
// task is then solved as given and its own convexity test reports.
#ifndef ZOLMA_CMIO_QUADREFORM_H
#define ZOLMA_CMIO_QUADREFORM_H

#include <chrono>
#include <cstdint>

#include "cmio/include/miosett.h"

struct zlmtaskt;

// The internal method code of a ZLM_IPAR_MIO_QCQO_REFORMULATION_METHOD
// value: FREE 0, NONE 1, LINEARIZATION 3, EIGEN_VAL_METHOD 4, DIAG_SDP 5,
// RELAX_SDP 6; values above 5 give 1.
int32_t ZLMI_quadreform_method(int32_t parameter);

// Reformulates the task with the method code (never 1). *newtask receives
// the clone, owned by the caller, or null when the task is to be used as it
// is; on an error after cloning it is set and the caller deletes it.
// start is the run's start, from which child solves get what is left of the
// time limit. A ZLMI_res_e.
int32_t ZLMI_quadreform(const ZLMI_settings &s, std::chrono::steady_clock::time_point start,
                        zlmtaskt *task, int32_t method, zlmtaskt **newtask);

// Whether the task's quadratic parts pass the conic conversion as they are
// (each convex or concave as its row requires, no quadratic equality or
// ranged row): 0 or the conversion's mapped error, which it has reported.
int32_t ZLMI_quadreform_checkgiven(zlmtaskt *task);

// Carries the outcome of a search on the reformulated task back to the
// task: the integer solution over the task's variables with the task's own
// row activities, and the mixed-integer information items. The objective
// and the feasibility are judged again on the task: a solution whose
// objective there differs from the reformulation's is no longer called
// optimal, one that violates the task's rows gets no status at all. Answers
// the result to report.
int32_t ZLMI_quadreform_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                                 int32_t result);

#endif
