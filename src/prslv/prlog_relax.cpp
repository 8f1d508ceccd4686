// Dropped column bounds: the key of a column loses its lower and/or upper
// bound while the bound values stay in the arrays.
//
// Records (ints; doubles): RELAXCOLLOWER [j, old bkx]; [blx],
// RELAXCOLUPPER [j, old bkx]; [bux], RELAXCOLBOUNDS [j, old bkx]; [blx, bux].
// Dropping the lower bound turns FX and RA into UP and LO into FR; dropping
// the upper bound turns FX and RA into LO and UP into FR; dropping both
// applies the lower rule and then the upper rule.
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

int32_t droplowerkey(int32_t bk)
{
  if (bk == BK_FX || bk == BK_RA) return BK_UP;
  if (bk == BK_LO) return BK_FR;
  return bk;
}

int32_t dropupperkey(int32_t bk)
{
  if (bk == BK_FX || bk == BK_RA) return BK_LO;
  if (bk == BK_UP) return BK_FR;
  return bk;
}

}  // namespace

int32_t prslv_relaxcolbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                            const int32_t *rows, const double *vals, int32_t droplower,
                            int32_t dropupper, int32_t *refused)
{
  sysenvt *env = p->sysenv;
  int32_t bk = p->bkx[j];
  SYSENV_ASSERT(env, bk != BK_FX);
  if (refused) {
    *refused = 0;
    if (settings->keep_dual &&
        ((droplower && prslv_haslower(bk) && sol->slx[j] >= settings->tols) ||
         (dropupper && prslv_hasupper(bk) && sol->sux[j] >= settings->tols))) {
      *refused = 1;
      return PRSLV_OK;
    }
  }
  int32_t key = bk;
  if (droplower) key = droplowerkey(key);
  if (dropupper) key = dropupperkey(key);
  if (key == bk)
    sysenv_fatal(env, __FILE__, __LINE__, "No relaxing  rellow: %d relupr: %d", droplower,
                 dropupper);
  int32_t type = droplower && dropupper ? RELAXCOLBOUNDS
                 : droplower            ? RELAXCOLLOWER
                                        : RELAXCOLUPPER;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, type, 2, type == RELAXCOLBOUNDS ? 2 : 1, 0, 0,
                            &ints, &dbls);
  if (r) return r;
  if (type == RELAXCOLLOWER)
    stats->relaxed_lower += 1;
  else if (type == RELAXCOLUPPER)
    stats->relaxed_upper += 1;
  else
    stats->relaxed_ranged += 1;
  ints[0] = j;
  ints[1] = bk;
  if (type == RELAXCOLUPPER) {
    dbls[0] = p->bux[j];
  } else {
    dbls[0] = p->blx[j];
    if (type == RELAXCOLBOUNDS) dbls[1] = p->bux[j];
  }
  prslv_dumpvar(settings, p, 5, 0, PRSLV_DUMP_CURRENT, j, bk, p->blx[j], p->bux[j]);
  prslv_dumpvar(settings, p, 5, 0, PRSLV_DUMP_RELAXING, j, key, p->blx[j], p->bux[j]);
  prslv_updconact(settings, p, work, j, n, rows, vals, key, p->blx[j], p->bux[j]);
  prslv_putvarbound(settings, p, stats, j, p->cx[j], key, p->blx[j], p->bux[j]);
  if (work->varnz[j] == 1) prslv_marklist_add(&work->marks, j);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual) {
    if ((sol->skx[j] == ZLM_SK_LOW && !prslv_haslower(key)) ||
        (sol->skx[j] == ZLM_SK_UPR && !prslv_hasupper(key)))
      sol->skx[j] = ZLM_SK_UNK;
  }
  if (settings->update_dual) {
    if (key == BK_LO || key == BK_FR) sol->sux[j] = 0.0;
    if (key == BK_UP || key == BK_FR) sol->slx[j] = 0.0;
  }
  return PRSLV_OK;
}
