// The passes of the initial pass and the main loop under one call form.
#include "prslv/prslv_passes.h"

#include "prslv/checkcon.h"
#include "prslv/prslv_acc.h"

int32_t prslv_pass_improve_bounds(const prslv_settings *, int32_t, prslv *, prslv_sol *,
                                  prslv_stats *, prslv_work *, spmatt *, stkbuft *, void *,
                                  prslv_progressfunc)
{
  return 0;  // pass not built yet: bound improvement
}

int32_t prslv_pass_column(PRSLV_PASS_ARGS)
{
  return 0;  // pass not built yet: doubleton variable chains
}

int32_t prslv_pass_check_acc(PRSLV_PASS_ARGS)
{
  return prslv_check_acc(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_dupcon(PRSLV_PASS_ARGS)
{
  return 0;  // pass not built yet: duplicate constraints
}

int32_t prslv_pass_dupvar(PRSLV_PASS_ARGS)
{
  return 0;  // pass not built yet: duplicate variables
}

int32_t prslv_pass_lindep(PRSLV_PASS_ARGS)
{
  return 0;  // pass not built yet: linear dependency check
}

int32_t prslv_pass_fold_check(const prslv_settings *, prslv *, prslv_stats *, prslv_work *,
                              int32_t *found)
{
  *found = 0;  // pass not built yet: LP folding check (no folding is proposed)
  return 0;
}
