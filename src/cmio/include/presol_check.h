// The check every mixed-integer solve makes of its problem before any
// presolve run, with presolve on or off: plainly inconsistent sides and
// bounds end the solve as infeasible; negligible coefficients leave the
// rows; rows without finite sides or without entries are cleared; the
// bounds of integer variables are rounded to integers.
#ifndef ZOLMA_CMIO_PRESOL_CHECK_H
#define ZOLMA_CMIO_PRESOL_CHECK_H

#include <cstdint>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

// Drops the negligible coefficients of linear row i, from its last entry to
// its first, leaving the entries of fixed variables: a coefficient a with
// |a| <= 0.001 on a variable with finite bounds l, u and
// n |a| (u - l) <= 0.01 times the feasibility tolerance (n the row's number
// of entries) goes, and the range of a x, [a l, a u] for a > 0, moves into
// the row's finite sides, so that every point the row allowed it allows
// still; any other coefficient within the zero tolerance goes without
// touching the sides. Only the row arrays change (the caller rebuilds the
// columns); answers whether an entry went.
bool ZLMI_con_droptinycoefs(ZLMI_prob *prob, int32_t i, const ZLMI_settings &s);

// The check, in this order, the first failure ending it:
// rows from the last to the first (rows with quadratic terms only for
// their sides): lower side above the upper side is infeasible; the
// negligible coefficients are dropped; a row with entries and both sides
// infinite is cleared; a row without entries is infeasible when its lower
// side is above 0 or its upper side below 0 (exact comparisons), otherwise
// cleared (both sides infinite);
// variables in order: lb > ub is infeasible; an integer variable's bounds
// become floor(ub + t) and ceil(lb - t), t the integrality tolerance, and
// are infeasible when they cross.
// Answers ZLMI_RES_OK, ZLMI_RES_TRM_MIO_INFEAS (the rows and variables
// handled before keep their changes) or ZLMI_RES_ERR_SPACE. The columns
// are rebuilt when a row changed.
int32_t ZLMI_presolve_checkprob(const ZLMI_settings &s, ZLMI_prob *prob);

#endif
