// The perspective reformulation of cones whose members a binary switches
// off.
//
// A rotated cone 2 c x_1 >= x_2^2 (or 2 x_0 c >= x_2^2) with its member c
// fixed at a value c > 0 and x_2 continuous with a switch z (a binary such
// that x_2 = 0 whenever z = 0) becomes 2 t x_1 >= x_2^2 with a new variable
// t and the row t - c z = 0: at z = 1 it is the same cone, at z = 0 both
// leave x_2 = 0 and x_1 >= 0. The continuous relaxation is the tighter
// perspective of x_2^2 / (2 x_1) <= c.
//
// A primal exponential cone x_0 >= x_1 exp(x_2 / x_1) whose x_0 is tied by
// a row a x_0 - a x_1' + a_O y = 0 (both sides 0) to a copy x_1' of x_1 (a
// variable linked to x_1 by rows a u - a v = 0) and to a variable y with a
// switch z, so that x_0 = x_1 - k y with k = a_O / a: with a lower bound
// l > 0 of x_1 the cone is replaced by the one over t_1 = x_1 - l (1 - z)
// and t_2 = t_1 - k y, x_2; with a finite upper bound u of x_1 the cone
// over s_1 = u z, s_3 = s_1 - k y and s_2 = x_2 is added. Both hold at
// every point of the problem with z integer and both say x_2 <= 0 at z = 0.
//
// The switch of x is read from the rows of x's column with two entries, x
// and a binary z: each side of x is bounded by such a row (x <= d z, or
// x >= d z) or by x's own bound 0 on that side, with one z for both.
#ifndef ZOLMA_CMIO_PRESOL_PERSP_H
#define ZOLMA_CMIO_PRESOL_PERSP_H

#include <cstdint>

struct zlmtaskt;

// The switch of variable x of the task (a variable position), or -1; a
// ZLMI_res_e in *result.
int32_t ZLMI_var_getswitch(zlmtaskt *task, int32_t x, int32_t *result);

// The clone of the task with its qualifying cones reformulated, in *out
// (owned by the caller, made by ZLMI_reform_clone; the new free variables,
// named "perspective_<cone>" or "perspective_<cone>_<role>", each with its
// defining row, follow the task's, and a start solution gives them their
// defined values), and the number of cones reformulated in *count (the
// cones are visited from the last to the first); *out stays
// null when no cone qualifies. Only tasks whose conic part is cones are
// looked at. A ZLMI_res_e.
int32_t ZLMI_presolve_perspective(zlmtaskt *task, zlmtaskt **out, int32_t *count);

#endif
