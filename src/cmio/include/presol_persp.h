// The perspective reformulation of rotated quadratic cones whose tail a
// binary switches off. A cone 2 c x_1 >= x_2^2 (or 2 x_0 c >= x_2^2) with
// its member c fixed at a value c > 0 and x_2 continuous with a switch z (a
// binary such that x_2 = 0 whenever z = 0) becomes 2 t x_1 >= x_2^2 with a
// new variable t and the row t - c z = 0: at z = 1 it is the same cone, at
// z = 0 both leave x_2 = 0 and x_1 >= 0. The continuous relaxation is the
// tighter perspective of x_2^2 / (2 x_1) <= c.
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
// (owned by the caller, made by ZLMI_reform_clone; the new variables, named
// "perspective_<cone>", and rows follow the task's, and a start solution
// takes t = c z), and the number of cones reformulated in *count; *out stays
// null when no cone qualifies. Only tasks whose conic part is cones are
// looked at. A ZLMI_res_e.
int32_t ZLMI_presolve_perspective(zlmtaskt *task, zlmtaskt **out, int32_t *count);

#endif
