// The check every mixed-integer solve makes of its problem before any
// presolve run, with presolve on or off: plainly inconsistent sides and
// bounds end the solve as infeasible; negligible coefficients leave the
// rows; rows without finite sides or without entries are cleared; the
// bounds of integer variables are rounded to integers.
#ifndef ZOLMA_CMIO_PRESOL_CHECK_H
#define ZOLMA_CMIO_PRESOL_CHECK_H

#include <cstdint>
#include <functional>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;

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

// The power cones of the task with more than three members, as power
// cones of three members and one weight, on a clone of the task (made by
// ZLMI_reform_clone and owned by the caller) in *out; *out stays null when
// no cone needs it. A power cone x_0^w_0 ... x_nl^(1 - S) >= |(x_nl+1, ...,
// x_m-1)| (S the sum of the weights w_0 ... w_nl-1) with two or more
// right-hand members first has its right-hand side moved into a quadratic
// cone r >= |(x_nl+1, ...)| and the new variable s (with the row s - r = 0)
// as its only right-hand member. With chains, a primal one with nl >= 2
// then becomes the chain a_nl^S x_nl^(1 - S) >= |h|, a_nl = b_nl,
// a_k^(P_k) x_k^(1 - P_k) >= |b_k+1| ... and x_0^(w_0 / (w_0 + w_1))
// x_1^(w_1 / (w_0 + w_1)) >= |b_2|, where every a_k carries the mean of
// x_0 ... x_k-1 with their weights scaled to sum 1. Geometric mean cones
// are power cones with equal weights. Cones of the task and affine conic
// rows over power domains (with their expressions as members) are split;
// the first piece takes the split cone's place, the others are appended.
// Dual power cones get the same split of the right-hand side, no chain. A
// task with semidefinite variables, and a cone without a right-hand member
// or with fewer than two left-hand members, are left as they are. The new
// variables are free and continuous, each new pair tied by its own row; a
// start solution of the task gives them the values that the members imply.
// *count receives the number of cones split. A ZLMI_res_e.
int32_t ZLMI_presolve_splitpowercones(zlmtaskt *task, bool chains, zlmtaskt **out, int32_t *count);

// Runs solve on the task, or, when the task has power cones with two or
// more right-hand members, on the clone with their right-hand sides split
// off (no chains), carrying the outcome back to the task
// (ZLMI_quadreform_takeback). The chains stay off in the search: where the
// integers fix the first left-hand members at 0, the tie a_k = b_k is 0
// without a bound saying so, and the interior-point relaxations of such
// nodes end as ill posed (no interior), where the whole cone with its
// members fixed solves; the search then finds no integer solution at all.
// A ZLMI_res_e.
int32_t ZLMI_presolve_withsplitcones(zlmtaskt *task, const ZLMI_settings &s,
                                     const std::function<int32_t(zlmtaskt *)> &solve);

#endif
