// The passes that the initial pass and the main loop run, behind one call
// form each: (settings, presolve object, solution, statistics, work record,
// acolt, stack buffer, progress handle and function). Each answers 0 or the
// pass's code. A pass that the library does not contain yet answers 0
// without changing anything (marked "pass not built yet" at its definition).
#ifndef ZOLMA_PRSLV_PRSLV_PASSES_H
#define ZOLMA_PRSLV_PRSLV_PASSES_H

#include <cstdint>

#include "prslv/prselim.h"

struct spmatt;
struct stkbuft;

#define PRSLV_PASS_ARGS                                                                    \
  const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,            \
      prslv_work *work, spmatt *acolt, stkbuft *stkbuf, void *handle, prslv_progressfunc fn

// Bound improvement with the given relaxation mode.
int32_t prslv_pass_improve_bounds(const prslv_settings *settings, int32_t relax_mode, prslv *p,
                                  prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                                  spmatt *acolt, stkbuft *stkbuf, void *handle,
                                  prslv_progressfunc fn);
int32_t prslv_pass_column(PRSLV_PASS_ARGS);
int32_t prslv_pass_check_acc(PRSLV_PASS_ARGS);
int32_t prslv_pass_dupcon(PRSLV_PASS_ARGS);
int32_t prslv_pass_dupvar(PRSLV_PASS_ARGS);
// The groups of parallel columns with two or more non-fixed members that
// the duplicate-variable check leaves (heads of numvar capacity, link: the
// next member, numvar after the last). 0, or 1 out of space.
int32_t prslv_pass_dupvar_groups(PRSLV_PASS_ARGS, int32_t *ngroups, int32_t *heads, int32_t *link);
// The dependency check of equality rows (the form on the general sparse LU
// when lindep_new is set).
int32_t prslv_pass_lindep(PRSLV_PASS_ARGS);
// The folding check of the linear optimizer: found = 1 when the problem has
// a symmetry to fold. 0, or 1 when out of space.
int32_t prslv_pass_fold_check(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                              prslv_work *work, int32_t *found);

#endif
