// Disjunctive constraints for the mixed-integer search. A disjunction
// "term 1 or term 2 or ..." of linear domains over affine expressions
// becomes, on a clone of the task:
// - one binary indicator z_l per term, with the term-choice row sum z_l = 1;
// - per affine expression F x + g of a term an auxiliary y = F x, made by
//   the defining row F x - y = 0;
// - per bound y >= b - g (or y <= b - g) the term's domain puts on y, the
//   big-M row y + d z_l >= L (or y + d z_l <= U), where L (U) bounds F x
//   over the variables' bounds and d = L - (b - g) (d = U - (b - g)): at
//   z_l = 1 it is the term's bound, at z_l = 0 it is implied by the bounds.
// A bound that the variables' bounds already imply needs no row. The search
// runs on the clone, and its outcome is carried back to the task.
#ifndef ZOLMA_CMIO_MIODJC_H
#define ZOLMA_CMIO_MIODJC_H

#include <cstdint>
#include <functional>
#include <vector>

#include "cmio/include/miosett.h"

struct zlmtaskt;

// A clone of the task for a reformulation, in *out: it shares the task's
// parallel-loop context (ZLMI_reform_drop lets go of it) and forwards its
// log and progress to the task's. start receives the task's integer start
// solution, empty when it has none. A ZLMI_res_e.
int32_t ZLMI_reform_clone(zlmtaskt *task, zlmtaskt **out, std::vector<double> *start);
// Deletes such a clone (null accepted) and empties the reference.
void ZLMI_reform_drop(zlmtaskt **clone);
// Append to a clone one row sub·val x with the bound key and values, or one
// column with the bounds (integer when asked; its index in *j). A ZLMI_res_e.
int32_t ZLMI_reform_appendrow(zlmtaskt *t, const std::vector<int32_t> &sub,
                              const std::vector<double> &val, int32_t bk, double bl, double bu);
int32_t ZLMI_reform_appendcol(zlmtaskt *t, int32_t bk, double bl, double bu, bool integer,
                              int32_t *j);
// Judges the task's integer solution, carried back from a reformulation, on
// num constraints of one kind: violations gives their violations, constants
// the values that size constraint k (its b; an ACC adds its terms),
// whose largest magnitude (at least 1) scales 10 times the feasibility
// tolerance. A violation beyond it turns the result
// into an unfinished one; without an integer solution the result stands.
int32_t ZLMI_reform_judge(zlmtaskt *task, const ZLMI_settings &s, int64_t num,
                          int32_t (*violations)(zlmtaskt *, int32_t, int64_t, const int64_t *,
                                                double *),
                          const std::function<int32_t(int64_t, std::vector<double> *)> &constants,
                          int32_t result);

// The task's disjunctions in turn as columns and rows appended to clone
// (a copy of the task's variables and rows): the indicators of a
// disjunction's terms, its term-choice row, and per affine expression the
// auxiliary, its defining row and its big-M rows, over the variables'
// bounds lb, ub. With the task's point x, start receives the start values
// of the new columns in their order: the auxiliaries at F x, and the
// indicator of the first term that x meets within the feasibility
// tolerance at 1, the others at 0. *unsupported is set (and the conversion
// stops) as ZLMI_djc_reformulate describes. May raise std::bad_alloc; a
// ZLMI_res_e.
int32_t miomain_convertdjcs(zlmtaskt *task, const ZLMI_settings &s, double bigmlimit,
                            const std::vector<double> &lb, const std::vector<double> &ub,
                            const std::vector<double> *x, zlmtaskt *clone,
                            std::vector<double> *start, bool *unsupported);

// The clone of the task with its disjunctions in rows, in *out (owned by the
// caller, its log and progress forwarded to the task's). *out stays null and
// *unsupported is set when a term's bound needs a big-M above bigmlimit (or
// an infinite one), or a term has a domain other than a linear one. A
// ZLMI_res_e.
int32_t ZLMI_djc_reformulate(zlmtaskt *task, const ZLMI_settings &s, double bigmlimit,
                             zlmtaskt **out, bool *unsupported);

// Carries the search's outcome on the clone back to the task and judges the
// solution on the task's own rows and disjunctions; a result that the
// task's solution does not bear out becomes an unfinished one.
int32_t ZLMI_djc_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                          int32_t result);

#endif
