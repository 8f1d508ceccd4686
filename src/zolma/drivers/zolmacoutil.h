// Shared steps of the drivers that call the conic front end (the conic and
// the quadratic driver): the front end's settings from the task's
// parameters, and the part of an answer's objective error that one item
// brings.
#ifndef ZOLMA_ZOLMA_ZOLMACOUTIL_H
#define ZOLMA_ZOLMA_ZOLMACOUTIL_H

#include <cstdint>

struct zlmtaskt;
struct optsett;

// Defaults, then the task's parameters with the conic tolerances; a task
// with semidefinite variables is always solved in primal form.
void zolmaco_fillsettings(const zlmtaskt *task, optsett *sett);
// The same, with the quadratic problem class's six termination tolerances.
void zolmaqo_fillsettings(const zlmtaskt *task, optsett *sett);
// The factorization's ordering-method code of a ZLM_ORDER_METHOD_* value
// (0 automatic for any value without a code of its own).
int32_t zolmaco_ordermethod(int32_t value);

// The part of the objective's error that one row or variable of value v,
// bound key bk and bounds l, u brings with multiplier d (in the
// minimization form: d > 0 pushes towards the lower bound): above is what
// d (v - x*) can reach for any x* within the bounds, below what the
// value's violation past a bound costs. rounding is what d can be known
// to (the rounding of its own equation); size the largest magnitude of
// the answer's items of that kind.
struct zolmacobracketpartt {
  double above = 0.0, below = 0.0;
};
zolmacobracketpartt zolmaco_bracketpart(int32_t bk, double l, double u, double v, double d,
                                        double rounding, double size);

#endif
