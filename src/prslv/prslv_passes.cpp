// The passes of the initial pass and the main loop under one call form.
#include "prslv/prslv_passes.h"

#include <algorithm>

#include "cpub/spmat.h"
#include "prslv/checkcon.h"
#include "prslv/prlog_util.h"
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
  // Until the duplicate-variable check is part of the library the groups
  // are found alone, without its reductions.
  int32_t m = p->numcon, n = p->numvar;
  *ngroups = 0;
  if (n == 0) return 0;
  prslv_scratch<int32_t> mask(p->bufenv1, m), pos(p->bufenv1, 3 * int64_t{n});
  prslv_scratch<int32_t> bucket(p->bufenv1, m, true);
  prslv_scratch<double> scale(p->bufenv1, 2 * int64_t{n});
  if (!mask.ok() || !pos.ok() || !bucket.ok() || !scale.ok()) return PRSLV_SPACE;
  for (int32_t i = 0; i < m; ++i) mask[i] = p->bkc[i] != BK_FR;
  int32_t cand = 0;
  for (int32_t j = 0; j < n; ++j)
    if (p->bkx[j] != BK_FX && work->varnz[j] >= 2) heads[cand++] = j;
  spmat_duplicates(settings->tol_dup_group, p->a, mask.get(), &cand, heads, link, pos.get(),
                   3 * int64_t{n}, bucket.get(), std::max(m, 1), scale.get(), 2 * int64_t{n});
  for (int32_t g = 0; g < cand; ++g)
    if (link[heads[g]] != n) heads[(*ngroups)++] = heads[g];
  return 0;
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
