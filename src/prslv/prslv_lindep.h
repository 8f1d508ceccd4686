// Linear dependency checks of presolve. Equality constraints that are
// linear combinations of other equality constraints are removed when their
// right-hand sides agree with the combination; one whose right-hand side
// disagrees proves the problem primal infeasible (a Farkas certificate in
// the caller's solution record). Two interchangeable checks: one on the
// dependency checker of the dense-algebra subsystem, one on the general
// sparse LU, which also looks for dependent free columns (fixed at zero, or
// a dual infeasibility ray).
//
// Answers: 0, 1 out of space, 12 the LU object could not be made, 3/4/5 a
// stop asked through the event function, 36 the reduction limit, or an
// unabsorbed code of the checker. A nonzero status of the statistics stops
// them with 0.
#ifndef ZOLMA_PRSLV_PRSLV_LINDEP_H
#define ZOLMA_PRSLV_PRSLV_LINDEP_H

#include <cstdint>

#include "prslv/prlog.h"

struct glut;

// The caller's event function: (handle, event code, statistics) → answer
// 0 go on, 1, 2, 3 stop. Events 46 and 47 bracket a check, 90 is a
// heartbeat. May be none.
typedef int32_t (*prslv_lindep_event)(void *handle, int32_t code, prslv_stats *stats);

// "Check for linear dependencies" on the dependency checker.
int32_t prslv_lindep(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, spmatt *acolt, stkbuft *stk, void *handle,
                     prslv_lindep_event fn);

// "Check linear independence" on the general sparse LU: the rows, then
// (when they left the problem undecided) the free columns.
int32_t prslv_lindep_glu(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, spmatt *acolt, void *handle,
                         prslv_lindep_event fn);
int32_t prslv_lindep_glu_rows(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work, const spmatt *acolt);
int32_t prslv_lindep_glu_cols(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work);
// The verdict on the rows that the factorization of nrows equality rows
// (rows[k]: the constraint of factored row k) left without a pivot.
int32_t prslv_lindep_glu_result(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, const spmatt *acolt,
                                int32_t nrows, const int32_t *rows, int32_t rank, glut *lu);

// Whether y over the rows, with the reduced costs s = -A'y over the active
// entries, is a Farkas certificate of p's primal infeasibility: each
// multiplier y_i, s_j takes the bound on its side (the lower one when
// positive, the upper one when negative), their dual objective exceeds tol,
// and the multipliers whose side has no bound stay within tols of it (the
// ray scaled to objective 1 is dual feasible to tols). A rank decision on
// badly scaled rows can leave y'b > 0 while the bound terms make the
// objective negative, or small beside what no bound absorbs: such a y
// proves nothing.
bool prslv_lindep_certholds(const prslv_settings *settings, const prslv *p, const double *y,
                            const double *s, double tol);

#endif
