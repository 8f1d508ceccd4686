// The affine conic constraint (ACC) stage of presolve and its tests by cone
// type. An ACC states that the vector of its members (variables, roots
// first, then the tail) lies in a cone: norm types (quadratic 6, rotated
// quadratic 7, power 10/11, geometric mean 12/13) and exponential types
// (8, 9).
//
// The tests find, from bounds and costs alone: infeasibility and
// ill-posedness certificates, roots that must be zero, members the cone
// alone constrains (fixed), ACCs forced to one boundary point, redundant
// ACCs and constraint bounds that an optimal dual makes active. Every
// finding goes to a recorder of prlogred.h. Answers: 0 (also when a finding
// decided the problem: the statistics' status is then set), 1 out of
// scratch space, or a recorder's code.
#ifndef ZOLMA_PRSLV_PRSLV_ACC_H
#define ZOLMA_PRSLV_PRSLV_ACC_H

#include <cstdint>

#include "prslv/prlog.h"

struct spmatt;
struct stkbuft;

// Stage "Check ACC".
int32_t prslv_check_acc(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stkbuf);

// The point of an exponential ACC k: flag 1 when member 0 has an upper
// bound and members 1, 2 are fixed; point = (bux0, blx1, blx2).
void prslv_exp_boxpoint(const prslv *p, int64_t k, int32_t *flag, double *point);
// Projection of x onto the dual cone of ACC k: polar = x - projection and
// its norm dist. 0, or 1 out of scratch space.
int32_t prslv_acc_dualproj(const prslv *p, int64_t k, const double *x, double *polar,
                           double *dist);

// Primal tests: roots (relaxed lower bounds, negative or zero roots, fixed
// roots, a zero tail) of norm ACCs; zero members of exponential ACCs; the
// forcing test of a norm ACC at its box point v (roots at their upper
// bounds, tail at their values nearest to zero).
int32_t prslv_acc_primal_fixings(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, prslv_work *work, int64_t k);
int32_t prslv_exp_zero_root(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int64_t k);
int32_t prslv_acc_primal_forcing(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                 prslv_stats *stats, prslv_work *work, int64_t k,
                                 const double *v);

// Quadratic and rotated quadratic ACCs whose root is pinned at zero by its
// bounds (fixings after the last ACC stage): each goes to its zero-root
// reduction, so that no cone at its apex reaches the optimizer.
int32_t prslv_acc_quad_zero_roots(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work);

// Dual tests of norm and exponential ACCs.
int32_t prslv_acc_dual_tests(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t k);
int32_t prslv_exp_dual_tests(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t k);
// Constraint i with implied dual values yl (lower side) and yu (upper
// side): fixed at the bound whose dual sign the objective cannot use.
int32_t prslv_row_dual_drop(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t i, int32_t uselower,
                            double yl, int32_t useupper, double yu);

#endif
