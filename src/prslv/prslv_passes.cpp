// The passes of the initial pass and the main loop under one call form.
#include "prslv/prslv_passes.h"

#include "prslv/checkcon.h"
#include "prslv/prslv_acc.h"
#include "prslv/prslv_colpass.h"
#include "prslv/prslv_dupcon.h"
#include "prslv/prslv_dupvar.h"
#include "prslv/prslv_improve.h"
#include "prslv/prslv_lindep.h"

int32_t prslv_pass_improve_bounds(const prslv_settings *settings, int32_t relax_mode, prslv *p,
                                  prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                                  spmatt *acolt, stkbuft *stkbuf, void *, prslv_progressfunc)
{
  return prslv_improve_bounds(settings, relax_mode, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_column(PRSLV_PASS_ARGS)
{
  return prslv_column_pass(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_check_acc(PRSLV_PASS_ARGS)
{
  return prslv_check_acc(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_dupcon(PRSLV_PASS_ARGS)
{
  return prslv_dupcon(settings, p, sol, stats, work, acolt, stkbuf);
}

int32_t prslv_pass_dupvar(PRSLV_PASS_ARGS)
{
  return prslv_dupvar(settings, p, sol, stats, work, acolt, nullptr, nullptr, nullptr, stkbuf);
}

int32_t prslv_pass_dupvar_groups(PRSLV_PASS_ARGS, int32_t *ngroups, int32_t *heads, int32_t *link)
{
  return prslv_dupvar(settings, p, sol, stats, work, acolt, ngroups, heads, link, stkbuf);
}

int32_t prslv_pass_lindep(PRSLV_PASS_ARGS)
{
  if (settings->lindep_new) return prslv_lindep_glu(settings, p, sol, stats, work, acolt, handle, fn);
  return prslv_lindep(settings, p, sol, stats, work, acolt, stkbuf, handle, fn);
}

int32_t prslv_pass_fold_check(const prslv_settings *, prslv *, prslv_stats *, prslv_work *,
                              int32_t *found)
{
  *found = 0;  // pass not built yet: LP folding check (no folding is proposed)
  return 0;
}
