// Duplicate variables: columns proportional to each other, a_k = m a_d. In
// the rest of the problem they act only through their combination, so
// their reduced costs are tied (s_k = g + m s_d, g = cx_k - m cx_d).
// Columns with equal cost ratio cx_j / piv_j are merged, a group whose
// cheaper member can grow without bound against a dearer one that can
// shrink without bound is dual infeasible, and members that can only sit
// at one bound are fixed there. All changes go through the reductions of
// prlogred.h; every entry answers 0 or the first nonzero code of one
// (1 out of space, 36 reduction limit). A nonzero status of the statistics
// stops them with 0.
#ifndef ZOLMA_PRSLV_PRSLV_DUPVAR_H
#define ZOLMA_PRSLV_PRSLV_DUPVAR_H

#include <cstdint>

#include "prslv/prlog.h"

// The pass "Checking for duplicate variables" over all columns (entries of
// free rows left out). With nheads it also hands back every group that
// still has two or more non-fixed members: heads[0 .. *nheads) and next
// links per column (numvar ends a group). acolt and stk may be none.
int32_t prslv_dupvar(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, const spmatt *acolt, int32_t *nheads, int32_t *heads,
                     int32_t *next, stkbuft *stk);
// The same over the count listed columns, every entry counted, no groups
// handed back.
int32_t prslv_dupvar_partial(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t count,
                             const int32_t *list, stkbuft *stk);
// One group: members[0 .. count) with piv[j] the coefficient of member j in
// the group's reference row (piv dense over the columns).
int32_t prslv_dupvar_group(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t count,
                           const int32_t *members, const double *piv);
// The singleton columns list[0 .. count) of one constraint with their
// coefficients vals[j] (dense over the columns); nfixed receives how many
// the dominance sweep fixed.
int32_t prslv_dupvar_rowsin(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t count,
                            const int32_t *list, const double *vals, int32_t *nfixed, stkbuft *stk);
// Singleton column k (coefficient a_k) against the singleton column d
// (a_d) of the same constraint, d free or unbounded in the direction that
// makes the comparison.
int32_t prslv_dupvar_sinpair(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t k, double a_k, int32_t d,
                             double a_d);

#endif
