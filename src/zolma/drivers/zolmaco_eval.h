// Evaluation of a stored solution of a task without quadratic terms (the
// conic form: legacy cones, affine conic constraints and semidefinite
// variables): activities and dual residuals, the products of the
// semidefinite constraint terms barA with a packed barX, the primal and
// dual objective values and the semidefinite violations. The solution code
// (zolmasol) calls these for every task that has no quadratic terms.
//
// Semidefinite values are packed: the lower triangle of each matrix
// variable column by column, variable j at its packed offset. Of every
// (row, matrix variable) pair of the barA and barC stores the most recent
// entry is the coefficient. Failures are reported and returned.
#ifndef ZOLMA_ZOLMA_ZOLMACO_EVAL_H
#define ZOLMA_ZOLMA_ZOLMACO_EVAL_H

#include <cstdint>

struct zlmtaskt;

// For defined solution type k with x = xx and y (each output may be null):
// act = A x + barA(barX) (barX of the interior type; zero for the others);
// y copied into ycopy (not for the integer type); rx = a c - A'y and
// barS = a barC - sum_i y_i barA_i (for the integer type rx = a c, barS
// untouched); for the interior type the ACC terms F_i' doty_i and their
// semidefinite parts are subtracted from rx and barS.
int32_t zolmaco_evalactivities(zlmtaskt *task, int32_t k, double *act, double a, double *ycopy,
                               double *rx, double *bars);
// y = a y + b barA(barX) over the constraints (the task has semidefinite
// variables).
int32_t zolmaco_addbarprod(zlmtaskt *task, double a, double *y, double b, const double *barx);
// rx -= A'dy and barS -= sum_i dy_i barA_i over the constraints (either
// output may be null).
int32_t zolmaco_subtransposed(zlmtaskt *task, const double *dy, double *rx, double *bars);
// sum_j <barC_j, barX_j>.
int32_t zolmaco_barcprod(zlmtaskt *task, const double *barx, double *value);
// The packed barC_j of every matrix variable j into barc (the total packed
// length).
int32_t zolmaco_barcpacked(zlmtaskt *task, double *barc);
// c'x + w cfix (+ <barC, barX> for the interior type), w the certificate
// weight of solution k.
int32_t zolmaco_primalobj(zlmtaskt *task, int32_t k, double *value);
// w cfix + the bound terms of the constraints and variables, plus, for the
// interior type, doty_i'(b_i - g_i) over the ACCs. Always 0.
int32_t zolmaco_dualobj(zlmtaskt *task, int32_t k, double *value);
// max(0, -lambda_min(barX_j)) and max(0, -lambda_min(s barS_j)) (s = -1
// when maximizing) for the listed matrix variables (all of them for a null
// list); for a type other than the interior one nothing is written.
int32_t zolmaco_pviolbarvar(zlmtaskt *task, int32_t k, int32_t num, const int32_t *list,
                            double *viol);
int32_t zolmaco_dviolbarvar(zlmtaskt *task, int32_t k, int32_t num, const int32_t *list,
                            double *viol);

#endif
